/*
 * Turns a calculation, with the order and device data around it, into the named text variables of
 * a printed protocol in the language asked for. FillFields packs the records, the language and the
 * decimal separator into a Fill and runs the fill steps on it, which write their results through
 * SetVariable. FillFromData is the short way in for the current calculation and device. Steps that
 * need the order data or the device leave their variables alone where these are missing. The flow
 * table and the scales share one CDoubleFormat, and row numbers in variable names count from 1,
 * with the optional zero row behind the last result row.
 */
#include "TqsReport.h"

#include "CoreTexts.h"
#include "DynamicRecordSetOleDb.h"
#include "LanguageLocale.h"
#include "LinearizationSeries.h"
#include "DoubleFormat.h"
#include "NormValues.h"
#include "PartnerEdition.h"
#include "ProgramEnvironment.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "WinAppEx.h"

#include <QDate>
#include <QLocale>

#include <charconv>
#include <initializer_list>
#include <utility>

namespace
{
// Texts of the program's string table that the protocol prints.
constexpr int kCompressibilityTextId = 75; // "Kompr. Faktor"
constexpr int kDensityNormalTextId = 84;   // "normal"
constexpr int kDensityOperatingTextId = 85; // "betrieb"
constexpr int kMassFlowTextId = 134;        // "Massedurchfluss"
constexpr int kVolumeFlowTextId = 135;      // "Volumendurchfluss"
constexpr int kPressureAbsoluteTextId = 175; // "abs."
constexpr int kPressureGaugeTextId = 176;   // "über"
constexpr int kCheckCaptionTextId = 206;    // "Bitte Prüfen:"
constexpr int kExtendedRangeTextId = 239;   // "Erweiterter Messbereich"
constexpr int kPressureBelowTextId = 241;   // "unter"
constexpr int kVolumeNormalTextId = 288;    // "normal"
constexpr int kVolumeOperatingTextId = 289; // "betrieb"
constexpr int kWithDampingTextId = 386;     // "mit Dämpfung"

// Width of the position number in the order and serial numbers.
constexpr int kPositionWidth = 4;
// Lines of the warning texts are wrapped at this width.
constexpr int kWarningWidth = 40;
// Longest substance name shown before it is cut and "..." follows.
constexpr int kSubstanceNameLength = 20;
// Operating flows are rounded to this many significant digits before their decimals are found.
constexpr int kFlowDigits = 10;

// Keys under which a scale's variables hold the reading for the zero row; FillScales looks them
// up.
const QLatin1String kScale1ZeroVariable("_RP1_SKT_");
const QLatin1String kScale2ZeroVariable("_RP2_SKT_");

// A date of the protocol in its language (a German sheet carries a German date whatever the
// desktop's own language), in a form that no reader takes for another day: the day, the month's
// name and the year in four digits ("4 March 2027", "4. März 2027"), where a short form such as
// "3/4/27" reads as 3 April to some customers and as 4 March to others. Nothing for the empty date
// of a record never stamped (a protocol says nothing rather than a day in 1899).
QString ReportDate(const QDate& date, const QString& language)
{
    if (!date.isValid() || date == EmptyRevisionDate().date())
        return QString();
    const QLocale locale = GetLanguageLocale(language);
    return locale.toString(date, locale.language() == QLocale::German ? QStringLiteral("d. MMMM yyyy")
                                                                      : QStringLiteral("d MMMM yyyy"));
}

// The decimal point of a protocol's number texts in its language.
QChar ReportDecimalPoint(const QString& language)
{
    // A locale may give its decimal point as a text, of which the first character is used; an
    // empty one falls back to the point.
    const QString point = GetLanguageLocale(language).decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

// Aggregate is a set of bits, so a substance may count as gas and as liquid at once, or as
// neither. Callers that treat the two differently have to choose which one they ask for.
bool IsGas(const SubstanceData& substance) { return (substance.Aggregate & AGGREGATE_GAS) != 0; }
bool IsLiquid(const SubstanceData& substance) { return (substance.Aggregate & AGGREGATE_LIQUID) != 0; }
} // namespace

// What one fill works with: the records, the language and the number texts in that language.
namespace
{
CTqsReport::TextSource& TqsReportTextSource()
{
    // One source for the whole process, created at the first call, so that it can be set before
    // any report exists.
    static CTqsReport::TextSource source;
    return source;
}
} // namespace

// Applies to all reports from the next text on. A source that tests as false brings back the
// program's own texts, see Fill::Text.
void CTqsReport::SetTextSource(TextSource source) { TqsReportTextSource() = std::move(source); }

// Lives only for one FillFields call and owns none of the records it points to. The calculation is
// always there; data is null for a fill without order data, and device is null when there is no
// data or the index is outside its list. FillFields sets the members by position, so their order
// here must match the list there.
struct CTqsReport::Fill
{
    const CTqsData* data;
    const CalculationData& calculation;
    const DeviceEntry* device;
    int deviceIndex;
    QString language;
    bool withZeroRow;
    QChar separator;

    QString Text(int id) const
    {
        // The installed source comes first, then the application's string table in the protocol's
        // language. Without an application object ProgramText is asked, which is given no
        // language.
        if (const TextSource& source = TqsReportTextSource())
            return source(id, language);
        return GetAppEx() ? GetAppString(id, language) : ProgramText(id);
    }
    // The text of the value's entry in a list of value and text id; "?" for any other value.
    QString Choice(int value, std::initializer_list<std::pair<int, int>> texts) const
    {
        for (const auto& [key, id] : texts)
            if (key == value)
                return Text(id);
        return QStringLiteral("?");
    }
    QString WithSeparator(QString text) const
    {
        // Replaces every point in the text, so it may only be given plain numbers without
        // grouping: "1234.5" becomes "1234,5" on a German sheet.
        if (separator != QLatin1Char('.'))
            text.replace(QLatin1Char('.'), separator);
        return text;
    }
    // FormatSignificant in the protocol's language: digits -1 keeps every digit.
    QString Number(double value, int digits = -1) const
    {
        return WithSeparator(FormatSignificantPoint(value, digits, false));
    }
    // "%.<decimals>f" in the protocol's language.
    QString Fixed(double value, int decimals) const
    {
        // The largest double has 309 digits before the point; with sign and point that makes 311
        // characters, which leaves room for 41 decimals.
        char text[352];
        // std::to_chars ignores the C locale and always writes a point, which WithSeparator can
        // then replace. It writes no terminator, so the length is taken from the returned pointer.
        // If the buffer is too short, the number is printed with all its digits instead.
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
        if (result.ec != std::errc())
            return Number(value);
        return WithSeparator(QString::fromLatin1(text, result.ptr - text));
    }
};

// Either database may be null. Without the program database, catalogue texts become "?" and a
// current output is assumed; without the substance database, the norm flow reference stays empty
// and the density unit is printed as it is.
CTqsReport::CTqsReport(Tqs32Db* programDb, CSubstanceDb* substanceDb)
    : m_programDb(programDb), m_substanceDb(substanceDb),
      m_logger(CTraceLog::GetInstance()->GetLogger("CTqsReport", LOG_PARENT))
{
}

void CTqsReport::FillFields(const CTqsData* data, const CalculationData* calculation, int deviceIndex,
                            const QString& language, int withZeroRow)
{
    if (!calculation)
    {
        m_logger.Warn("%s[%d] no calculation to fill the protocol from", TRACE_FILE, __LINE__);
        return;
    }
    const QString point = GetLanguageLocale(language).decimalPoint();
    // A device found here implies that data is not null. FillScales relies on this when it follows
    // the second scale to its calculation. With an index outside the list the fill goes on without
    // a device.
    const DeviceEntry* device =
        data && deviceIndex >= 0 && deviceIndex < data->m_Devices.size() ? &data->m_Devices[deviceIndex] : nullptr;
    const Fill fill{data,     *calculation,         device,
                    deviceIndex, language, withZeroRow != 0, point.isEmpty() ? QChar(u'.') : point.front()};
    m_logger.Debug("%s[%d] filling '%s', device %d, language %s%s", TRACE_FILE, __LINE__,
                   qUtf8Printable(calculation->Name), deviceIndex, qUtf8Printable(language),
                   fill.withZeroRow ? ", with zero row" : "");
    // Handed from the flow table on to the scales, so FillFlowTable has to run before FillScales.
    CDoubleFormat decimals;
    FillHeader(fill);
    FillOrder(fill);
    FillNormFlowReference(fill);
    FillSubstances(fill);
    FillFloat(fill);
    FillFlows(fill);
    FillMessages(fill);
    FillCompressibility(fill);
    FillFlowTable(fill, decimals);
    FillLinearization(fill);
    FillScales(fill, decimals);
}

void CTqsReport::FillFromData(const CTqsData* data, const QString& language, int withZeroRow)
{
    // The index of the current calculation may point nowhere, in which case nothing is filled. The
    // device index is passed on as it is, because FillFields checks it.
    if (!data || data->m_CurrentCalculation < 0 || data->m_CurrentCalculation >= data->m_Calculations.size())
        return;
    FillFields(data, &data->m_Calculations[data->m_CurrentCalculation], data->m_CurrentDevice, language, withZeroRow);
}

void CTqsReport::FillHeader(const Fill& fill)
{
    const CalculationData& c = fill.calculation;
    SetVariable(QStringLiteral("Language"), fill.language);
    SetVariable(QStringLiteral("CALC_PROG_VERSION"), c.Version);
    SetVariable(QStringLiteral("CALC_CORE_VERSION"), c.CoreVersion);
    SetVariable(QStringLiteral("CALC_DB_VERSION"), c.DbVersion);
    SetVariable(QStringLiteral("CALC_SUBST_DB_VERSION"), c.SubstDbVersion);
    SetVariable(QStringLiteral("CALC_NAME"), c.Name);
    // The day of the fill, not the day of the calculation.
    SetVariable(QStringLiteral("DATE"), ReportDate(QDate::currentDate(), fill.language));
}

void CTqsReport::FillOrder(const Fill& fill)
{
    if (!fill.data)
        return;
    const CTqsData& data = *fill.data;
    const CommissionData& order = data.m_Commission;
    const DeviceData& d = data.m_DeviceData;
    // Order, device and revision fields come from the data as a whole, not from the calculation
    // being printed.
    SetVariable(QStringLiteral("V_NUMBER"), d.DeviceName);
    SetVariable(QStringLiteral("REMARKS"), order.Remarks);
    SetVariable(QStringLiteral("DEVICETYPE"), CatalogueText(fill, d.DeviceTypeId, d.DeviceTypeName, "TQS_Type", "Mas_Type"));
    SetVariable(QStringLiteral("CONE_SIZE"), CatalogueText(fill, d.ConeSize, d.ConeSizeName, "TQS_Pipesize", "Mas_Pipesize"));
    SetVariable(QStringLiteral("CONE_TYPE"), CatalogueText(fill, d.ConeId, d.ConeName, "TQS_Cone", "Mas_Cone"));
    const QString floatShape = CatalogueText(fill, d.FloatId, d.FloatName, "TQS_Float", "Mas_Float");
    SetVariable(QStringLiteral("FLOAT_SHAPE_WITHOUT_DAMP_INFO"), floatShape);
    // The damping text is added for damping type 1 only. The variable set just before always
    // carries the bare shape, for sheets that show the damping elsewhere.
    SetVariable(QStringLiteral("FLOAT_SHAPE"),
                d.DampingType == 1 ? floatShape + QLatin1Char(' ') + fill.Text(kWithDampingTextId) : floatShape);
    SetVariable(QStringLiteral("FLOAT_MATERIAL"),
                CatalogueText(fill, d.FloatMaterialId, d.FloatMaterialName, "TQS_FloatMaterial", "Mas_FloatMaterial"));
    // Padded with zeros but never cut: position 7 gives "0007", position 12345 stays "12345". With
    // the order number 4711 the serial number reads "4711.0007".
    const QString position = QStringLiteral("%1").arg(order.PositionNo, kPositionWidth, 10, QLatin1Char('0'));
    SetVariable(QStringLiteral("SERIAL_NO"), order.VkNo + QLatin1Char('.') + position);
    SetVariable(QStringLiteral("PA_NO"), order.PaNo);
    SetVariable(QStringLiteral("VK_NO"), order.VkNo);
    SetVariable(QStringLiteral("POS_NO"), position);
    SetVariable(QStringLiteral("REVISION"), QString::number(order.Revision));
    // The index counts from 0 and the printed number from 1, so the first device is "001".
    // GetDeviceCommissionNo is given the number counted from 1 as well.
    SetVariable(QStringLiteral("DEVICE_IDX"), QStringLiteral("%1").arg(fill.deviceIndex + 1, 3, 10, QLatin1Char('0')));
    SetVariable(QStringLiteral("DEVICE_SERIAL"), data.GetDeviceCommissionNo(fill.deviceIndex + 1));
    const RevisionEntry first = data.GetFirstRevision();
    SetVariable(QStringLiteral("CREATION_DATE"), ReportDate(first.Date.date(), fill.language));
    SetVariable(QStringLiteral("CREATION_USER"), first.User);
    // A modified calculation is no longer the state of the last revision, so it is printed with
    // today's date and the data's current user in place of those of that revision.
    const bool modified = fill.calculation.IsModified != 0;
    SetVariable(
        QStringLiteral("LAST_REVISION_DATE"),
        ReportDate(modified ? QDate::currentDate() : data.GetLastRevision().Date.date(), fill.language));
    SetVariable(QStringLiteral("USER"), modified ? data.m_UserName : data.GetLastRevisionUser());
}

void CTqsReport::FillNormFlowReference(const Fill& fill)
{
    const SubstanceData& substance = fill.calculation.Substance[0];
    const FlowData& flow = fill.calculation.Flow[0];
    QString reference;
    // Only a gas measured as volume flow (type 2) at normal conditions (reference 1) needs its
    // norm named; FillFlows prints the same codes as texts. In all other cases the variable is set
    // to an empty text. The unit of the maximum flow selects the reference.
    if (IsGas(substance) && flow.FlowType == 2 && flow.VolumeReference == 1 && m_substanceDb)
        reference = m_substanceDb->GetFlowRateReference(flow.MaxFlow.UnitIndex);
    SetVariable(QStringLiteral("NORM_FLOW_REFERENCE"), reference);
}

void CTqsReport::FillSubstances(const Fill& fill)
{
    const CalculationData& c = fill.calculation;
    for (int i = 0; i < 2; ++i)
    {
        const SubstanceData& s = c.Substance[i];
        // Index 0 is the operating side and index 1 the reference side, in the substances as in
        // the flows and in the results' Ruppel and AlphaM.
        const QString side = i == 0 ? QStringLiteral("SUB_") : QStringLiteral("REF_");
        SetVariable(side + QStringLiteral("NAME"), DisplayName(fill, s));
        // Temperature, pressure, density and viscosity are printed with every digit they hold; the
        // operating density is limited to 4 significant digits and the values from the results to
        // 5.
        SetVariable(side + QStringLiteral("TEMP_VAL"), fill.Number(s.Temperature.Value));
        SetVariable(side + QStringLiteral("TEMP_UNI"), s.Temperature.UnitName);
        SetVariable(side + QStringLiteral("PRESS_VAL"), fill.Number(s.Pressure.Value));
        SetVariable(side + QStringLiteral("PRESS_UNI"), s.Pressure.UnitName);
        SetVariable(side + QStringLiteral("PRESS_REF"),
                    fill.Choice(s.PressureReference, {{PRESSURE_GAUGE, kPressureGaugeTextId},
                                                      {PRESSURE_ABSOLUTE, kPressureAbsoluteTextId},
                                                      {PRESSURE_BELOW_ATMOSPHERE, kPressureBelowTextId}}));
        SetVariable(side + QStringLiteral("DENS_VAL"), fill.Number(s.Density.Value));
        SetVariable(side + QStringLiteral("DENS_UNI"), s.Density.UnitName);
        // A liquid gets no density reference. The test asks for the liquid bit, so a substance
        // with both bits is treated as a liquid here, while the flow and compressibility fields
        // treat it as a gas.
        SetVariable(side + QStringLiteral("DENS_REF"),
                    IsLiquid(s) ? QString()
                                : fill.Choice(s.DensityReference, {{1, kDensityNormalTextId}, {2, kDensityOperatingTextId}}));
        SetVariable(side + QStringLiteral("DENS_OPERATIONAL"), fill.Number(GetOperatingDensity(&s), 4));
        // The variable carries no side in its name and belongs to the calculation as a whole, so
        // it is set in the first pass only.
        if (i == 0)
            SetVariable(QStringLiteral("TEMPKORR"),
                        c.Results.WasTemperatureCorrectionApplied ? QStringLiteral("1") : QStringLiteral("0"));
        SetVariable(side + QStringLiteral("VISC_VAL"), fill.Number(s.Viscosity.Value));
        SetVariable(side + QStringLiteral("VISC_UNI"), s.Viscosity.UnitName);
        SetVariable(side + QStringLiteral("RUPPEL"), fill.Number(c.Results.Ruppel[i], 5));
        SetVariable(side + QStringLiteral("ALPHAM"), fill.Number(c.Results.AlphaM[i], 5));
    }
    SetVariable(QStringLiteral("PRESSURE_DROP"), fill.Number(c.Results.PressureDrop, 5));
}

void CTqsReport::FillFloat(const Fill& fill)
{
    if (!fill.data)
        return;
    const DeviceData& d = fill.data->m_DeviceData;
    SetVariable(QStringLiteral("FLOAT_DENS"), fill.Number(d.FloatDensity));
    // The density is printed without conversion next to this fixed unit, so FloatDensity has to be
    // held in g/cm³. The substance database only changes how the unit is written.
    const QString unit = QStringLiteral("g/cm³");
    SetVariable(QStringLiteral("FLOAT_DENS_UNIT"), m_substanceDb ? m_substanceDb->FormatUnitText(unit) : unit);
    SetVariable(QStringLiteral("FLOAT_DIAMETER"), fill.Number(d.FloatDiameter));
    SetVariable(QStringLiteral("FLOAT_MASS"), fill.Number(d.FloatMass));
    SetVariable(QStringLiteral("ALPHA_RU_TABLE"), d.AlphaRuTable);
    // "1" or an empty text, never "0", unlike TEMPKORR and IS_DOUBLE_SCALE.
    SetVariable(QStringLiteral("IS_FLOAT_CUSTOM"), d.UseStandardData == 0 ? QStringLiteral("1") : QString());
}

void CTqsReport::FillFlows(const Fill& fill)
{
    const CalculationData& c = fill.calculation;
    const QList<ResultRow>& rows = c.Results.ResultData;
    // Shared by both sides for the fields below; codes other than 1 and 2 print as "?".
    auto volumeReference = [&fill](int reference) {
        return fill.Choice(reference, {{1, kVolumeNormalTextId}, {2, kVolumeOperatingTextId}});
    };
    for (int i = 0; i < 2; ++i)
    {
        const FlowData& flow = c.Flow[i];
        const QString side = i == 0 ? QStringLiteral("SUB_") : QStringLiteral("REF_");
        SetVariable(side + QStringLiteral("FLOW_MAX"), fill.Number(flow.MaxFlow.Value));
        QString range = QStringLiteral("?");
        if (!rows.isEmpty())
        {
            // Takes the first and the last row as they stand, not the smallest and largest flow:
            // rows running from 10 to 100 give "10 ... 100". Without result rows the range stays
            // "?".
            const double first = i == 0 ? rows.first().FlowSubstance : rows.first().FlowReference;
            const double last = i == 0 ? rows.last().FlowSubstance : rows.last().FlowReference;
            range = fill.Number(first) + QStringLiteral(" ... ") + fill.Number(last);
        }
        SetVariable(side + QStringLiteral("FLOW_RANGE"), range);
        SetVariable(side + QStringLiteral("FLOW_UNI"), flow.MaxFlow.UnitName);
        SetVariable(side + QStringLiteral("FLOW_TYPE"),
                    fill.Choice(flow.FlowType, {{1, kMassFlowTextId}, {2, kVolumeFlowTextId}}));
    }
    // The operating side names its volume reference for a gas measured as volume flow; the
    // reference side for any gas.
    SetVariable(QStringLiteral("SUB_FLOW_REF"), IsGas(c.Substance[0]) && c.Flow[0].FlowType == 2
                                                    ? volumeReference(c.Flow[0].VolumeReference)
                                                    : QString());
    SetVariable(QStringLiteral("REF_FLOW_REF"),
                IsGas(c.Substance[1]) ? volumeReference(c.Flow[1].VolumeReference) : QString());
}

void CTqsReport::FillMessages(const Fill& fill)
{
    const CalculationResults& results = fill.calculation.Results;
    const bool overridden = fill.data && fill.data->m_Security.OverrideDeltaLimits;
    // The caption also appears when there is no order data, even if both message texts then stay
    // empty.
    const bool check = results.ErrorCode != 0 || results.WarningCode != 0 || !fill.data || overridden;
    SetVariable(QStringLiteral("WARNING_CAPTION"), check ? fill.Text(kCheckCaptionTextId) : QString());
    SetVariable(QStringLiteral("ERROR_MSG"),
                results.ErrorCode != 0 ? GetBrandedCoreErrorText(results.ErrorCode, fill.language) : QString());
    QString warning;
    if (results.WarningCode != 0)
        warning = WrapText(GetBrandedCoreWarningText(static_cast<unsigned int>(results.WarningCode), fill.language),
                           kWarningWidth);
    // The note on the extended range is added after the wrapping, on a line of its own below any
    // warning, and is not wrapped itself.
    if (overridden)
    {
        if (!warning.isEmpty())
            warning += QLatin1Char('\n');
        warning += fill.Text(kExtendedRangeTextId);
    }
    SetVariable(QStringLiteral("WARNING_MSG"), warning);
}

void CTqsReport::FillCompressibility(const Fill& fill)
{
    for (int i = 0; i < 2; ++i)
    {
        const SubstanceData& s = fill.calculation.Substance[i];
        const QString side = i == 0 ? QStringLiteral("SUB_") : QStringLiteral("REF_");
        // For anything but a gas, label, colon and value are all set to empty texts, so that no
        // lone colon is left on the sheet.
        const bool gas = IsGas(s);
        SetVariable(side + QStringLiteral("COMP_FACTOR_TXT"), gas ? fill.Text(kCompressibilityTextId) : QString());
        SetVariable(side + QStringLiteral("COMP_FACTOR_SEP"), gas ? QStringLiteral(":") : QString());
        SetVariable(side + QStringLiteral("COMP_FACTOR"), gas ? fill.Number(s.CompressibilityFactor, 4) : QString());
    }
}

// Fills one pair of flow columns in two passes each: the first finds the decimals over all rows,
// the second prints every row with them, so that the points line up. With 2 decimals, 12.5 is
// printed as "12.50". Both names must contain "%1", which takes the row number. FillFlowTable uses
// it for the main table and FillScales for the second scale.
void CTqsReport::FillFlowColumns(const Fill& fill, const QList<ResultRow>& rows, const QString& substanceName,
                                 const QString& referenceName, CDoubleFormat& decimals)
{
    const qsizetype n = rows.size();
    for (int column = 0; column < 2; ++column)
    {
        const QString& name = column == 0 ? substanceName : referenceName;
        auto flowOf = [column](const ResultRow& row) { return column == 0 ? row.FlowSubstance : row.FlowReference; };
        // One number of decimals for the column: the first row sets it, the others widen it.
        for (qsizetype k = 0; k < n; ++k)
        {
            const double flow = flowOf(rows[k]);
            // Only the operating flow is rounded, and only for finding the decimals:
            // 12.3000000000001 counts as 12.3 and does not widen the column by its last digits.
            // The value printed below comes from the row itself.
            decimals.AddValue(column == 0 ? RoundSignificant(flow, kFlowDigits) : flow, -1, k == 0, true);
        }
        for (qsizetype k = 0; k < n; ++k)
            SetVariable(name.arg(k + 1), fill.Fixed(flowOf(rows[k]), decimals.GetDecimals()));
        // For n rows the zero row is number n + 1. Without any rows AddValue is never called for
        // the column, and the zero takes the decimals that the object already holds.
        if (fill.withZeroRow)
            SetVariable(name.arg(n + 1), fill.Fixed(0.0, decimals.GetDecimals()));
    }
}

void CTqsReport::FillFlowTable(const Fill& fill, CDoubleFormat& decimals)
{
    const QList<ResultRow>& rows = fill.calculation.Results.ResultData;
    FillFlowColumns(fill, rows, QStringLiteral("FlowTable.SubstanceFlow.%1"), QStringLiteral("FlowTable.ReferenceFlow.%1"),
                    decimals);
    for (qsizetype k = 0; k < rows.size(); ++k)
    {
        const ResultRow& row = rows[k];
        const QString number = QString::number(k + 1);
        SetVariable(QStringLiteral("FlowTable.Delta.") + number, fill.Fixed(row.Delta, 4));
        SetVariable(QStringLiteral("FlowTable.mA.") + number, fill.Fixed(row.OutputMa, 2));
        SetVariable(QStringLiteral("FlowTable.SubstanceAlpha.") + number, fill.Fixed(row.AlphaSubstance, 4));
        SetVariable(QStringLiteral("FlowTable.ReferenceAlpha.") + number, fill.Fixed(row.AlphaReference, 4));
    }
    // The zero row shows 4.00 mA, the lower end of a 4 to 20 mA signal. Delta and the alpha values
    // get no entry for this row.
    if (fill.withZeroRow)
        SetVariable(QStringLiteral("FlowTable.mA.%1").arg(rows.size() + 1), fill.Fixed(4.0, 2));
}

void CTqsReport::FillLinearization(const Fill& fill)
{
    if (!fill.device)
        return;
    // The report rows follow the calculation, not the transmitter's table, which may have fewer
    // rows or another order.
    const qsizetype n = fill.calculation.Results.ResultData.size();
    // A current and a mark are printed only against the flow they were measured at: the row of the
    // transmitter's table at the flow of the calculation's row (in the unit the table stores,
    // wherever the row stands; a table written shorter or with a row left out prints the rows it
    // has, one linearised elsewhere none), its rest point on the zero row where a row of it counts.
    const LinearizationSeries::StoredTable stored =
        LinearizationSeries::TableOf(fill.device->Transmitter.GetRecordVariables(), QString(), true);
    const LinearizationSeries::TableCurrents table = LinearizationSeries::ReadTableCurrents(
        stored, LinearizationSeries::CalculationFlows(fill.calculation),
        LinearizationSeries::UnitsFor(stored, m_substanceDb), LinearizationSeries::PointsOf(*fill.device));
    // Row k of the calculation is report row k + 1; the zero row is row n + 1.
    const auto print = [this, &stored](qsizetype reportRow, int tableRow, const QString& current) {
        // An empty current or reading sets no variable, so the two columns can be filled
        // independently of each other.
        if (!current.isEmpty())
            SetVariable(QStringLiteral("FlowTable.TavormA.%1").arg(reportRow), current);
        // The reading comes from the table's own row, whose number can differ from the report row
        // it is printed in.
        const QString skt = stored.Row(LinearizationSeries::TableRowName("SKT", tableRow));
        if (!skt.isEmpty())
            SetVariable(QStringLiteral("FlowTable.TavorSKT.%1").arg(reportRow), skt);
    };
    // rowAt and atFlows run parallel to the calculation's rows. If calculation row 2 (counted from
    // 0) is found in table row 5, the variables ending in ".3" get the values of table row 5. Rows
    // without a match are passed over, and the numbers of the others do not move up.
    for (qsizetype k = 0; k < n; ++k)
        if (table.AtFlow(k))
            print(k + 1, table.rowAt[k], table.atFlows[k]);
    // A negative restRow means that the table has no rest point to print.
    if (fill.withZeroRow && table.restRow >= 0)
        print(n + 1, table.restRow, table.atRestPoint);
}

void CTqsReport::FillScales(const Fill& fill, CDoubleFormat& decimals)
{
    if (fill.device)
    {
        const ScaleSettings& scale = fill.device->Scale;
        const ScaleData& second = scale.ScaleData[1];
        // A second scale counts as present when its first flow value is not 0; an empty list means
        // a single scale.
        const bool doubleScale = !second.FlowValues.isEmpty() && second.FlowValues.first() != 0.0;
        SetVariable(QStringLiteral("IS_DOUBLE_SCALE"), doubleScale ? QStringLiteral("1") : QStringLiteral("0"));
        const struct
        {
            const char* pattern;
            QLatin1String zeroVariable;
        } scales[2] = {{"FlowTable.SKASKT.%1", kScale1ZeroVariable}, {"FlowTable.SKA2SKT.%1", kScale2ZeroVariable}};
        for (int i = 0; i < 2; ++i)
        {
            const QList<double>& readings = scale.ScaleData[i].SktValues;
            const QString pattern = QString::fromLatin1(scales[i].pattern);
            // Readings are numbered by their own list, so reading k stands beside result row k
            // only if both lists have the same order.
            for (qsizetype k = 0; k < readings.size(); ++k)
                SetVariable(pattern.arg(k + 1), fill.Number(readings[k], 4));
            // The zero row follows the last reading: with 10 readings it is row 11. It meets the
            // zero row of the flow table only if there are as many readings as result rows. The
            // value is a stored text and is printed as it stands, without a change of the decimal
            // point.
            const auto zero = scale.Variables.constFind(QString(scales[i].zeroVariable));
            if (fill.withZeroRow && zero != scale.Variables.constEnd())
                SetVariable(pattern.arg(readings.size() + 1), zero.value());
        }
        // The second scale names its calculation by index in the data's list. An index outside the
        // list leaves out the second pair of flow columns but keeps the readings set above.
        const int second_calculation = second.CalculationIdx;
        if (doubleScale && second_calculation >= 0 && second_calculation < fill.data->m_Calculations.size())
            FillFlowColumns(fill, fill.data->m_Calculations[second_calculation].Results.ResultData,
                            QStringLiteral("FlowTable.SubstanceFlow2.%1"), QStringLiteral("FlowTable.ReferenceFlow2.%1"),
                            decimals);
    }
    // Set only when there is a current output; otherwise the variable is not touched and no "0" is
    // written.
    if (fill.data && HasCurrentOutput(fill.data->m_DeviceData.OutputSignalId))
        SetVariable(QStringLiteral("HasMA"), QStringLiteral("1"));
    if (fill.device)
    {
        SetVariable(QStringLiteral("TAG_NO"), fill.device->TagNo);
        SetVariable(QStringLiteral("LIFETIME_SERIAL_NO"), fill.device->LifetimeSerialNo);
    }
}

QString CTqsReport::CatalogueText(const Fill& fill, int id, const QString& name, const char* table,
                                  const char* langTable)
{
    // A name stored with the device wins over the catalogue id and is marked with asterisks, as in
    // "*** Special ***", so that it stands out from catalogue entries. Only without such a name is
    // the id translated through the two tables.
    if (!name.isEmpty())
        return QStringLiteral("*** %1 ***").arg(name);
    if (!m_programDb)
        return QStringLiteral("?");
    return m_programDb->GetTranslation(QLatin1String(table), QLatin1String(langTable), id, fill.language);
}

// Name "Ammonia" with formula "NH3" gives "Ammonia (NH3)"; without a name the formula stands alone
// and without brackets. A concentration other than 100 follows with up to 4 significant digits and
// " %". It depends on the formula: a substance that has only a name is printed without it.
QString CTqsReport::SubstanceName(const SubstanceData& substance, const QString& language)
{
    QString name = substance.Name;
    if (!substance.Formula.isEmpty())
    {
        const bool named = !name.isEmpty();
        if (named)
            name += QStringLiteral(" (");
        name += substance.Formula;
        if (named)
            name += QLatin1Char(')');
        if (substance.Concentration != 100.0)
        {
            QString concentration = FormatSignificantPoint(substance.Concentration, 4, false);
            name += QLatin1Char(' ') + concentration.replace(QLatin1Char('.'), ReportDecimalPoint(language)) +
                    QStringLiteral(" %");
        }
    }
    return name;
}

QString CTqsReport::DisplayName(const Fill& fill, const SubstanceData& substance)
{
    QString name = SubstanceName(substance, fill.language);
    // 20 characters are kept whole; 21 become 20 and "...", 23 in all. The cut is made on the
    // finished text, so it can fall into the formula or the concentration.
    if (name.size() > kSubstanceNameLength)
        name = name.left(kSubstanceNameLength) + QStringLiteral("...");
    return name;
}

bool CTqsReport::HasCurrentOutput(int outputSignalId)
{
    // An output signal whose record cannot be read counts as a current output.
    if (!m_programDb)
        return true;
    CDynamicRecordSetOleDb rs;
    // The signal's id is bound to the "?" of the query rather than written into its text.
    if (!rs.Open(*m_programDb->GetSession(),
                 QStringLiteral("SELECT * FROM [TQS_ElectricOutputSignal_Extra_Data] WHERE [TQS_ID]=?"), {outputSignalId}))
    {
        m_logger.Log(rs.FailureLevel(), "%s[%d] Open FAILED 0x%08X\n%s", TRACE_FILE, __LINE__,
                     static_cast<unsigned>(rs.m_hr), qUtf8Printable(rs.m_strSQL));
        return true;
    }
    const bool found = rs.MoveNext();
    // A signal without a record counts as a current output too; one with a record counts if its
    // mA_Max is above 0.
    const bool current = !found || rs.GetLongByName(QStringLiteral("mA_Max"), 1) > 0;
    rs.Close();
    return current;
}

// Breaks the text at the last space that fits and keeps line breaks already in it. With width 10,
// "alpha beta gamma" becomes "alpha beta ", a line break and "gamma": the space at index 10 stays
// at the end of the first line.
QString CTqsReport::WrapText(const QString& text, int width)
{
    QString result;
    if (width < 1)
        result = text;
    // A width below 1 returns the text unwrapped apart from the trimming at the end. The loop must
    // not run for it, since a cut at width 0 would remove nothing and never finish.
    QString rest = width < 1 ? QString() : text;
    int i = 0;
    int lastSpace = -1;
    while (!rest.isEmpty())
    {
        if (rest.size() < width)
        {
            result += rest;
            break;
        }
        bool lineEnded = false;
        while (i < width)
        {
            ++i;
            // A rest of exactly width characters is scanned as well, and i then reaches one past
            // its end; the empty character stands in there and matches neither test.
            const QChar c = i < rest.size() ? rest[i] : QChar();
            if (c == QLatin1Char(' '))
                lastSpace = i;
            else if (c == QLatin1Char('\n'))
            {
                // A line break in the text ends the line early, and the scan starts afresh behind
                // it, so the width is counted from the new line.
                result += rest.left(i + 1);
                rest.remove(0, i + 1);
                i = 0;
                lastSpace = -1;
                lineEnded = true;
                break;
            }
        }
        if (lineEnded)
            continue;
        // Without a space the line is cut after width characters; a space at the width stays on it.
        if (lastSpace < 0)
            lastSpace = width - 1;
        // At least one character is removed in each pass, because lastSpace is at least 0 here, so
        // the loop comes to an end. With width 10 and no space, "abcdefghijkl" is cut into
        // "abcdefghij" and "kl".
        result += rest.left(lastSpace + 1) + QLatin1Char('\n');
        rest.remove(0, lastSpace + 1);
        i = 0;
        lastSpace = -1;
    }
    // Trims spaces and line breaks at the very end only; a space kept before an inner break
    // remains.
    qsizetype end = result.size();
    while (end > 0 && result[end - 1].isSpace())
        --end;
    result.truncate(end);
    return result;
}
