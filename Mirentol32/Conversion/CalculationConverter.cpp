/*
 * Converts a stored calculation to another substance and carries the devices' scales and
 * transmitter linearisation tables over to it. ConvertCalculation runs the whole sequence: it
 * copies the current calculation, asks for substance, flow range and scale, and only then writes
 * to the document. The quantity that links old and new is the delta: stored flows become deltas
 * under the base inputs, and those deltas become flows under the new ones. The steps share
 * m_newCalculation, the base index and two point tables with one entry per device. The calculation
 * core answers for whichever inputs SetCoreInputs gave it last, so the order of these calls
 * decides what a query means.
 */
#include "CalculationConverter.h"

#include "ChooseSktIdxDlg.h"
#include "DlgAdjustFlowRange.h"
#include "DlgScaleSelection.h"
#include "DlgSubstanceConversion.h"

#include "DoubleFormat.h"
#include "FileNumber.h"
#include "LinearizationSeries.h"
#include "MainWindowMessages.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "NormValues.h"
#include "PartnerEdition.h"
#include "ProcessObjects.h"
#include "RegisteredMessages.h"
#include "ScaleDivisionCalculator.h"
#include "ThreadDialog.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int IDS_CONVERTER_PROGRAM_NAME = 63;
constexpr int IDS_CONVERTER_ERROR = 92;
constexpr int IDS_CONVERTER_CORE_FAILED = 95;   // "Beim Berechnen des Durchflusses gab das Kernmodul ..."
constexpr int IDS_CONVERTER_RESULT_FAILED = 104; // "Die Ergebnisvariable "%s" konnte nicht gelesen werden."
constexpr int IDS_CONVERTER_FLOW = 131;          // "Durchfluss"
constexpr int IDS_CONVERTER_INFORMATION = 141;
constexpr int IDS_CONVERTER_DELTA = 210;         // "Delta"
constexpr int IDS_CONVERTER_WARNING = 290;
constexpr int IDS_CONVERTER_NEW_NAME = 339;      // "Umrechnung von %d"
constexpr int IDS_CONVERTER_DONE = 340;          // converted, stored under the name '%s'
constexpr int IDS_CONVERTER_INCOMPLETE = 391;    // not all scale data complete: go on?
constexpr uint32_t kConverterTaskModal = 0x2000;

// Parts of the variable names that mark the three columns of the linearisation table: flow, scale
// value and current. SeriesRow finds them in a name and reads the row number from its end.
const QLatin1String kConverterQ("Linearization.Q_");
const QLatin1String kConverterSkt("Linearization.SKT_");
const QLatin1String kConverterI("Linearization.I_");

// A text of the document as a number: its leading number, with a point or a comma.
double ConverterNumber(const QString& text)
{
    double value = 0.0;
    QString file = text.trimmed();
    file.replace(QLatin1Char(','), QLatin1Char('.'));
    LeadingFileNumber(file.toUtf8().constData(), value);
    return value;
}

// Pads the list with 0 up to the row, so the variables may come in any order. Row 3 set in an
// empty list gives four entries, the first three 0.
void ConverterSetRow(QList<double>& list, int row, double value)
{
    if (row < 0)
        return;
    while (list.size() <= row)
        list.append(0.0);
    list[row] = value;
}

// The document's limit overrides that the converter switches on for its own queries, given back
// as they were on every way out of the scope.
class CConverterLimitsOff
{
public:
    explicit CConverterLimitsOff(CTqsData* data) : m_pData(data)
    {
        if (!m_pData)
            return;
        // The whole structure is saved and later put back, so a change to any other field of
        // m_Security inside the scope is lost as well.
        m_saved = m_pData->m_Security;
        m_pData->m_Security.OverrideRuTableMin = 1;
        m_pData->m_Security.OverrideDeltaLimits = 1;
    }
    ~CConverterLimitsOff()
    {
        if (m_pData)
            m_pData->m_Security = m_saved;
    }
    CConverterLimitsOff(const CConverterLimitsOff&) = delete;
    CConverterLimitsOff& operator=(const CConverterLimitsOff&) = delete;

private:
    CTqsData* m_pData;
    SecurityData m_saved;
};

// The flow of -1 marks "no value", as ConvertTransmitterData tests it; a caller that reads only
// the scale value gets 0.
const ConversionPoint kConverterNoValue{-1.0, 0.0, 0.0, 0.0};
} // namespace

// Both names are registered as window messages and posted to the thread dialogs; a receiver must
// register exactly the same text to get the same message number.
const char* const CCalculationConverter::ConversionCompleteMessage = "IDC_CONVERSION_WIZARD_CONVERSION_COMPLETE";
const char* const CCalculationConverter::DestroyWizardMessage = "MESSAGE_DESTROY_WIZARD";

// The document is taken from g_data once, here. A converter that lives on while g_data is replaced
// still works on the earlier pointer.
CCalculationConverter::CCalculationConverter(CMirentol32Dlg* mainWindow)
    : m_logger(CTraceLog::GetInstance()->GetLogger("CCalculationConverter")), m_pMainWindow(mainWindow),
      m_pData(g_data)
{
    if (!m_pMainWindow)
        if (CMirentol32App* app = GetMirentol32App())
            m_pMainWindow = app->m_pMainDlg;
}

CCalculationConverter::~CCalculationConverter() { ClearPointTables(); }

QString CCalculationConverter::Text(int id) const { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }

uint32_t CCalculationConverter::MessageBox(const QString& text, int kindId, uint32_t style) const
{
    const QString caption = Text(IDS_CONVERTER_PROGRAM_NAME) + QLatin1String(": ") + Text(kindId);
    return XMessageBox(m_pMainWindow, text, caption, style | kConverterTaskModal);
}

// Falls back to German when no program language is set.
QString CCalculationConverter::CoreErrorText(int code)
{
    const QString language = GetAppLanguage();
    return GetBrandedCoreErrorText(code, language.isEmpty() ? QStringLiteral("de") : language);
}

// Points into the document's own list, so writing through it changes the stored calculation. Fetch
// it anew instead of keeping it: StoreNewCalculation adds to the same list. Null when the index is
// outside the list.
CalculationData* CCalculationConverter::BaseCalculation()
{
    if (!m_pData || m_baseIndex < 0 || m_baseIndex >= m_pData->m_Calculations.size())
        return nullptr;
    return &m_pData->m_Calculations[m_baseIndex];
}

// ---- The conversion ------------------------------------------------------------------------------

void CCalculationConverter::ConvertCalculation(int convertScale, int convertTransmitter)
{
    m_logger.SetLocation(__LINE__, TRACE_FILE)
        .Trace("ConvertCalculation: convertScale=%d convertTransmitter=%d", convertScale, convertTransmitter);
    m_convertScale = convertScale;
    m_convertTransmitter = convertTransmitter;
    if (!m_pMainWindow || !m_pMainWindow->m_pCore || !m_pData)
    {
        // Nothing can be converted: the wizard that started the conversion must not wait for it.
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("TQS-Core not initialised");
        Abort();
        return;
    }
    m_pMainWindow->UpdatePageData(0, nullptr);
    m_pMainWindow->UpdatePageData(1, nullptr);

    if (!CheckScales())
    {
        Abort();
        return;
    }
    m_baseIndex = GetBaseCalculationIndex();
    if (m_baseIndex < 0 || m_baseIndex >= m_pData->m_Calculations.size())
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Trace("no base calculation selected(%d)", m_baseIndex);
        Abort();
        return;
    }
    // The steps run in this order, and the first one that returns 0 ends the conversion. Each
    // builds on earlier ones: the point tables need the chosen substance and scale data index, the
    // adjustment needs the calculated range, and the new scale divides the adjusted range.
    const struct
    {
        int (CCalculationConverter::*step)();
        const char* failure;
    } steps[] = {{&CCalculationConverter::InitNewCalculation, "could not init new calculation"},
                 {&CCalculationConverter::ChooseNewSubstance, "no new substance selected"},
                 {&CCalculationConverter::ChooseScaleDataIdx, "user did not choose scale data idx"},
                 {nullptr, nullptr},
                 {&CCalculationConverter::CalculateNewFlowRange, "could not calculate new flow range"},
                 {&CCalculationConverter::AdjustFlowRange, "user did not adjust flow range"},
                 {&CCalculationConverter::ChooseNewScale, "user did not choose new scale"}};
    for (const auto& s : steps)
    {
        // The empty entry holds the place of ConvertLinearization, which returns nothing and so
        // cannot stop the sequence.
        if (!s.step)
        {
            ConvertLinearization();
            continue;
        }
        if (!(this->*s.step)())
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Trace("%s", s.failure);
            Abort();
            return;
        }
    }

    // From here on the document itself is written, and no later step can cancel. A new step that
    // may fail or ask the operator belongs before this line.
    MarkBaseCalculation();
    if (m_convertScale)
        ConvertScaleData(m_scaleDataIndex);
    if (m_convertTransmitter)
        ConvertTransmitterData();
    // The text is built before StoreNewCalculation, which resets m_newCalculation and with it the
    // name.
    const QString done = Text(IDS_CONVERTER_DONE).replace(QLatin1String("%s"), m_newCalculation.Name);
    StoreNewCalculation();
    // Has to follow StoreNewCalculation, which makes the new calculation the current one; before
    // that the index would still name the base.
    for (DeviceEntry& device : m_pData->m_Devices)
        device.Scale.ScaleData[m_scaleDataIndex].CalculationIdx = m_pData->m_CurrentCalculation;
    m_pMainWindow->UpdatePageData(1, nullptr);
    // The box comes before the message, so the dialogs hear of the completed conversion only after
    // the operator has closed it.
    MessageBox(done, IDS_CONVERTER_INFORMATION, MB_OK | MB_ICONINFORMATION);
    CThreadDialog::PostToAllThreadDialogs(Platform::RegisterWindowMessage(QLatin1String(ConversionCompleteMessage)),
                                          0, 0);
}

// A device counts as complete when its first scale data set begins with a scale value other than 0
// and is linked to a calculation. The first incomplete device raises the question, and the answer
// holds for the rest too. Without devices the result is 1 and nothing is asked.
int CCalculationConverter::CheckScales()
{
    if (!m_pData)
        return 0;
    for (const DeviceEntry& device : std::as_const(m_pData->m_Devices))
    {
        const ScaleData& set = device.Scale.ScaleData[0];
        if (!set.SktValues.isEmpty() && set.SktValues.first() != 0.0 && set.CalculationIdx >= 0)
            continue;
        return MessageBox(Text(IDS_CONVERTER_INCOMPLETE), IDS_CONVERTER_INFORMATION, MB_YESNO | MB_ICONINFORMATION) ==
                       static_cast<uint32_t>(IDYES)
                   ? 1
                   : 0;
    }
    return 1;
}

// The base is whatever calculation is current; -1 without a document, which ConvertCalculation's
// range check turns into an abort.
int CCalculationConverter::GetBaseCalculationIndex() const { return m_pData ? m_pData->m_CurrentCalculation : -1; }

int CCalculationConverter::InitNewCalculation()
{
    const CalculationData* base = BaseCalculation();
    if (base)
        m_newCalculation = *base;
    else
        m_newCalculation.Reset();
    // The copied results belong to the old substance; ApplyNewScale fills in new ones.
    m_newCalculation.Results.Reset();
    // The name counts from 1: base index 2 gives "Umrechnung von 3".
    m_newCalculation.Name = Text(IDS_CONVERTER_NEW_NAME).replace(QLatin1String("%d"), QString::number(m_baseIndex + 1));
    m_newCalculation.Type = 2;
    return 1;
}

// The dialog starts from the base's first substance and flow and works on its own members. They
// come back only on OK, so a cancel leaves m_newCalculation with the base's values.
int CCalculationConverter::ChooseNewSubstance()
{
    if (const CalculationData* base = BaseCalculation())
    {
        m_newCalculation.Substance[0] = base->Substance[0];
        m_newCalculation.Flow[0] = base->Flow[0];
    }
    else
    {
        m_newCalculation.Substance[0].Reset();
        m_newCalculation.Flow[0].Reset();
    }
    CDlgSubstanceConversion dialog(nullptr);
    dialog.m_currentSubstance = m_newCalculation.Substance[0];
    dialog.m_currentFlow = m_newCalculation.Flow[0];
    if (dialog.DoModal() != IDOK)
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Trace("user pressed cancel");
        return 0;
    }
    m_newCalculation.Substance[0] = dialog.m_currentSubstance;
    m_newCalculation.Flow[0] = dialog.m_currentFlow;
    return 1;
}

// Chooses which of the two scale data sets is converted. The operator is asked only when the
// second set of every device starts with a scale value other than 0; one device without it settles
// on set 0 for them all.
int CCalculationConverter::ChooseScaleDataIdx()
{
    m_scaleDataIndex = 0;
    if (!m_pData || m_pData->m_Devices.isEmpty())
        return 1;
    for (const DeviceEntry& device : std::as_const(m_pData->m_Devices))
    {
        const ScaleData& second = device.Scale.ScaleData[1];
        if (second.SktValues.isEmpty() || second.SktValues.first() == 0.0)
            return 1;
    }
    CChooseSktIdxDlg dialog(nullptr);
    const int index = dialog.ChooseIndex();
    // Any answer other than 0 or 1 counts as a cancel.
    if (index != 0 && index != 1)
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Trace("user abort in ChooseScaleDataIdx");
        return 0;
    }
    m_scaleDataIndex = index;
    return 1;
}

// Builds the point tables in two passes. With the base inputs in the core, each stored flow is
// turned into its delta; then the inputs are switched and each delta is turned into the flow the
// new substance has there. The scale value and current stay with their point, so the tables end up
// relating new flows to old positions.
void CCalculationConverter::ConvertLinearization()
{
    ClearPointTables();
    const CalculationData* base = BaseCalculation();
    if (!m_pData || !base)
        return;
    // Covers both passes and ends with the method, so the document's own limits are back before
    // the next step.
    CConverterLimitsOff limitsOff(m_pData);
    SetCoreInputs(1);

    // The stored point's delta under the base substance; 0 when the core cannot tell it.
    auto deltaOf = [this, base](double displayFlow) {
        const double normFlow = DisplayToNormFlow(displayFlow, &base->Flow[0], &base->Substance[0]);
        double delta = 0.0;
        int code = 0;
        // Two kinds of failure: a return of 0 means the core could not be asked or read, a code
        // other than 0 means it calculated and reported an error. Both give 0, and the loops below
        // leave such points out.
        if (!GetDelta(normFlow, &delta, &code))
            return 0.0;
        if (code != 0)
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("GetDelta [%f]: %s", normFlow, qUtf8Printable(CoreErrorText(code)));
            return 0.0;
        }
        return delta;
    };

    for (const DeviceEntry& device : std::as_const(m_pData->m_Devices))
    {
        if (m_convertScale)
        {
            const ScaleData& set = device.Scale.ScaleData[m_scaleDataIndex];
            ConversionPointTable table;
            for (int j = 0; j < set.FlowValues.size(); ++j)
            {
                const double delta = deltaOf(set.FlowValues[j]);
                const double skt = j < set.SktValues.size() ? set.SktValues[j] : 0.0;
                if (delta > 0.0)
                    table.append({0.0, delta, skt, 0.0});
            }
            // Appended even when it is empty: table i must belong to device i, as the later loops
            // use one index for both.
            m_scalePoints.append(table);
        }
        if (m_convertTransmitter)
        {
            QList<double> q;
            QList<double> skt;
            QList<double> current;
            // The variables are sorted into columns by the row number in their names, not by their
            // order in the list.
            for (const TransmitterVariable& v : device.Transmitter.GetVariables())
            {
                if (const int row = SeriesRow(v.name, kConverterQ); row >= 0)
                    ConverterSetRow(q, row, ConverterNumber(v.value));
                else if (const int sktRow = SeriesRow(v.name, kConverterSkt); sktRow >= 0)
                    ConverterSetRow(skt, sktRow, ConverterNumber(v.value));
                else if (const int iRow = SeriesRow(v.name, kConverterI); iRow >= 0)
                    ConverterSetRow(current, iRow, ConverterNumber(v.value));
            }
            ConversionPointTable table;
            for (int j = 0; j < q.size(); ++j)
            {
                const double delta = deltaOf(q[j]);
                // The flow column decides how many points there are; a missing scale value or
                // current is entered as 0. A current of 0 is later treated as not measured.
                if (delta > 0.0)
                    table.append({0.0, delta, j < skt.size() ? skt[j] : 0.0, j < current.size() ? current[j] : 0.0});
            }
            m_linearizationPoints.append(table);
        }
    }

    // Switches the core to the new calculation. All deltas must be known by now, since later
    // queries no longer answer for the base.
    SetCoreInputs(0);
    // The new flow of each point at its delta; 0 when the core cannot tell it.
    auto flowOf = [this](ConversionPoint& point) {
        double normFlow = 0.0;
        int code = 0;
        point.Flow = 0.0;
        if (!GetFlow(point.Delta, &normFlow, &code))
            return;
        if (code != 0)
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("GetFlow [%f]: %s", point.Delta, qUtf8Printable(CoreErrorText(code)));
            return;
        }
        point.Flow = NormToDisplayFlow(normFlow, &m_newCalculation.Flow[0], &m_newCalculation.Substance[0]);
    };
    for (int i = 0; i < m_scalePoints.size(); ++i)
    {
        for (ConversionPoint& point : m_scalePoints[i])
            flowOf(point);
        const QMap<QString, QString>& variables = m_pData->m_Devices[i].Scale.Variables;
        // Added after the loop above, so that this point keeps flow 0 and delta 0 without a query
        // to the core.
        if (const auto rp = variables.constFind(QStringLiteral("_RP1_SKT_")); rp != variables.constEnd())
            m_scalePoints[i].append({0.0, 0.0, ConverterNumber(*rp), 0.0});
    }
    for (ConversionPointTable& table : m_linearizationPoints)
        for (ConversionPoint& point : table)
            flowOf(point);
}

// Takes both ends of the base's range to their deltas and from there to flows of the new
// substance. An error code from the core does not stop the step: the messages are collected and
// shown together at the end, and the result is still 1. Only a query that fails outright, or
// inputs that cannot be set, returns 0.
int CCalculationConverter::CalculateNewFlowRange()
{
    const CalculationData* base = BaseCalculation();
    if (!m_pData || !base)
        return 0;
    const double maxNorm = base->Flow[0].MaxFlow.NormValue;
    // The minimum has no norm value of its own, so it is derived from its share of the maximum: a
    // maximum of 200 with norm value 1000 and a minimum of 20 gives 20 / 200 * 1000 = 100. A
    // maximum of 0 would divide by zero, so it gives 0.
    const double minNorm =
        base->Flow[0].MaxFlow.Value != 0.0 ? base->Flow[0].MinFlow / base->Flow[0].MaxFlow.Value * maxNorm : 0.0;
    QString lines;
    auto collect = [this, &lines](const char* which, int quantityId, int code) {
        if (code != 0)
            lines += QLatin1String(which) + Text(quantityId) + QLatin1String(": ") + CoreErrorText(code) +
                     QLatin1String("\n");
    };
    double newMaxNorm = 0.0;
    double newMinNorm = 0.0;
    {
        // The block limits the override to the queries; the document's limits are restored before
        // the message box below opens.
        CConverterLimitsOff limitsOff(m_pData);
        if (!SetCoreInputs(1))
            return 0;
        double deltaMax = 0.0;
        double deltaMin = 0.0;
        int code = 0;
        if (!GetDelta(maxNorm, &deltaMax, &code))
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error("could not get max delta");
            return 0;
        }
        collect("max. ", IDS_CONVERTER_DELTA, code);
        if (!GetDelta(minNorm, &deltaMin, &code))
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error("could not get min delta");
            return 0;
        }
        collect("min. ", IDS_CONVERTER_DELTA, code);
        if (!SetCoreInputs(0))
            return 0;
        if (!GetFlow(deltaMax, &newMaxNorm, &code))
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error("could not get max flow");
            return 0;
        }
        collect("max. ", IDS_CONVERTER_FLOW, code);
        if (!GetFlow(deltaMin, &newMinNorm, &code))
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error("could not get min flow");
            return 0;
        }
        collect("min. ", IDS_CONVERTER_FLOW, code);
    }
    FlowData& flow = m_newCalculation.Flow[0];
    // The norm value is set first because the display value is calculated from the flow it is
    // stored in. The minimum then follows by ratio: norm values 1500 and 150 with a display
    // maximum of 300 give 30.
    flow.MaxFlow.NormValue = newMaxNorm;
    flow.MaxFlow.Value = GetFlowDisplayValue(&flow, &m_newCalculation.Substance[0]);
    flow.MinFlow = newMaxNorm == 0.0 ? 0.0 : newMinNorm / newMaxNorm * flow.MaxFlow.Value;
    if (!lines.isEmpty())
    {
        while (lines.endsWith(QLatin1Char('\n')))
            lines.chop(1);
        MessageBox(Text(IDS_CONVERTER_CORE_FAILED) + QLatin1String("\n\n") + lines, IDS_CONVERTER_ERROR,
                   MB_OK | MB_ICONERROR);
    }
    return 1;
}

// Lets the operator change the calculated range. The norm value is derived again from the maximum
// entered, so the two stay in step; on cancel the range is left as it was.
int CCalculationConverter::AdjustFlowRange()
{
    FlowData& flow = m_newCalculation.Flow[0];
    CDlgAdjustFlowRange dialog(nullptr);
    dialog.SetRange(flow.MaxFlow.Value, flow.MinFlow, flow.MaxFlow.UnitName, this);
    if (dialog.DoModal() != IDOK)
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Trace("user abort in AdjustFlowRange");
        return 0;
    }
    flow.MaxFlow.Value = dialog.m_qMax;
    flow.MaxFlow.NormValue = GetFlowNormValue(&flow, &m_newCalculation.Substance[0]);
    flow.MinFlow = dialog.m_qMin;
    return 1;
}

int CCalculationConverter::ChooseNewScale()
{
    CDlgScaleSelection dialog(nullptr, this);
    if (dialog.DoModal() != IDOK)
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Trace("user abort in ChooseNewScale");
        return 0;
    }
    // Also 0 when the chosen scale yields no flows, which ends the conversion just as a cancel
    // does.
    return ApplyNewScale(dialog.m_nSelection);
}

// Gives the flows at the marks of a scale. Type 1 divides the maximum into ten equal steps from
// the top down: 250 gives 250, 225 and so on to 25, and the minimum plays no part. From type 2 on
// the flows are a series of the division calculator, type 2 being its series 0. Other types give
// an empty list.
QList<double> CCalculationConverter::DivisionFlows(int scaleType, double maxFlow, double minFlow)
{
    QList<double> flows;
    if (scaleType == 1)
    {
        for (int s = 10; s >= 1; --s)
            flows.append(RoundSignificant(maxFlow / 10.0 * s, 5));
        return flows;
    }
    if (scaleType < 2)
        return flows;
    CScaleDivisionCalculator calculator;
    const int count = calculator.Calculate(maxFlow, minFlow);
    // A series number beyond those calculated leaves the list empty, which ApplyNewScale rejects.
    if (scaleType - 2 < count)
        calculator.GetSeries(scaleType - 2, flows);
    return flows;
}

// Replaces the result rows of the new calculation with one row per scale mark and has the core
// calculate delta and alpha for each. The flow range must be final by now, as the marks are
// derived from it.
int CCalculationConverter::ApplyNewScale(int scaleType)
{
    const FlowData& flow = m_newCalculation.Flow[0];
    const QList<double> flows = DivisionFlows(scaleType, flow.MaxFlow.Value, flow.MinFlow);
    if (flows.isEmpty())
    {
        // Rows without flows would empty every scale and linearisation while the conversion
        // reported success.
        m_logger.SetLocation(__LINE__, TRACE_FILE)
            .Error("scale type %d gives no flows for %f - %f", scaleType, flow.MinFlow, flow.MaxFlow.Value);
        return 0;
    }
    CalculationResults& results = m_newCalculation.Results;
    results.ScaleType = scaleType;
    results.ResultData.clear();
    for (int i = 0; i < flows.size(); ++i)
        results.ResultData.append(ResultRow());
    // The core keeps these inputs after the method returns, and InterpolateAtDelta depends on that
    // when the scales and tables are converted.
    SetCoreInputs(0);
    for (int i = 0; i < flows.size(); ++i)
    {
        ResultRow& row = results.ResultData[i];
        row.FlowSubstance = flows[i];
        int code = 0;
        GetDeltaAndAlpha(DisplayToNormFlow(flows[i], &flow, &m_newCalculation.Substance[0]), &row, &code);
        // Later errors overwrite earlier ones, so the results keep the last code that was not 0; a
        // row without an error does not clear it.
        if (code != 0)
            results.ErrorCode = code;
    }
    if (m_pMainWindow)
        m_pMainWindow->m_pageResults.LoadElectricOutputRange(&results);
    return 1;
}

// Changes the stored base itself, not the copy: type 1 here, against type 2 for the conversion
// result in InitNewCalculation.
void CCalculationConverter::MarkBaseCalculation()
{
    if (CalculationData* base = BaseCalculation())
    {
        base->Type = 1;
        base->NeedsRecalculation = 0;
    }
}

// Replaces one scale data set of each device by the new scale's flows and the scale values read
// off the converted points. It needs the rows, flow and substance of m_newCalculation and must
// therefore run before StoreNewCalculation resets them.
void CCalculationConverter::ConvertScaleData(int scaleDataIndex)
{
    if (!m_pData || scaleDataIndex < 0 || scaleDataIndex > 1)
        return;
    for (int i = 0; i < m_pData->m_Devices.size(); ++i)
    {
        ConversionPointTable points;
        if (i < m_scalePoints.size())
            for (const ConversionPoint& point : std::as_const(m_scalePoints[i]))
                if (point.Delta > 0.0)
                    points.append(point);
        ScaleData& set = m_pData->m_Devices[i].Scale.ScaleData[scaleDataIndex];
        set.SktValues.clear();
        set.FlowValues.clear();
        // Left unlinked for the moment: the new calculation has no index until it is stored, and
        // ConvertCalculation enters it then.
        set.CalculationIdx = -1;
        for (const ResultRow& row : std::as_const(m_newCalculation.Results.ResultData))
        {
            set.FlowValues.append(row.FlowSubstance);
            // Where the points allow no interpolation the scale value becomes 0. Others are
            // rounded to four significant digits.
            set.SktValues.append(RoundSignificant(InterpolateAtDelta(row.Delta, points).Skt, 4));
        }
    }
}

// Rewrites the linearisation values of each device for the new rows. It changes only variables the
// document already has and adds none, so new rows beyond the existing variables are not stored.
// Like ConvertScaleData it must run before StoreNewCalculation.
void CCalculationConverter::ConvertTransmitterData()
{
    if (!m_pData)
        return;
    const QList<ResultRow>& rows = m_newCalculation.Results.ResultData;
    // Values of the document are file texts: a point as decimal separator.
    const QString zero = FormatSignificantPoint(0.0, 0, true);
    for (int i = 0; i < m_pData->m_Devices.size(); ++i)
    {
        const ConversionPointTable table = i < m_linearizationPoints.size() ? m_linearizationPoints[i] : ConversionPointTable();
        // A current comes only from the points whose current was measured: one nobody measured
        // (0) would pull the line towards 0 mA, and a new row without measured neighbours gets none.
        ConversionPointTable measured;
        for (const ConversionPoint& point : table)
            if (LinearizationSeries::IsRecordedCurrent(point.Current))
                measured.append(point);
        QList<ConversionPoint> p;
        QList<QString> currents;
        for (const ResultRow& row : rows)
        {
            // The scale value uses all points and the current only the measured ones, so a row can
            // have a scale value and yet no current.
            p.append(InterpolateAtDelta(row.Delta, table));
            const ConversionPoint current = InterpolateAtDelta(row.Delta, measured);
            currents.append(current.Flow < 0.0 || !std::isfinite(current.Current) || !LinearizationSeries::IsRecordedCurrent(current.Current)
                                ? QString()
                                : FormatSignificantPoint(current.Current, 4, true));
        }
        const int n = static_cast<int>(p.size());

        CTqsTransmitterData& values = m_pData->m_Devices[i].Transmitter;
        // A list held separately from the loop's target: SetVariable changes the transmitter data
        // while this list is being walked, and the free row's old texts are still read from it.
        const QList<TransmitterVariable> variables = values.GetVariables();
        // The first free row of the old table (flow 0): its scale value and current stay with the
        // row after the new points.
        int z = 100;
        // Finds the lowest such row. The starting value 100 means "none": SeriesRow reads at most
        // two digits, so no row can match it below.
        for (const TransmitterVariable& v : variables)
            if (const int row = SeriesRow(v.name, kConverterQ); row >= 0 && row < z && ConverterNumber(v.value) == 0.0)
                z = row;
        QString zSkt;
        QString zCurrent;
        for (const TransmitterVariable& v : variables)
        {
            if (SeriesRow(v.name, kConverterSkt) == z)
                zSkt = v.value;
            else if (SeriesRow(v.name, kConverterI) == z)
                zCurrent = v.value;
        }
        for (const TransmitterVariable& v : variables)
        {
            QString text;
            // With ten new rows, rows 0 to 9 take the new flows and every further row becomes
            // zero, which marks it as free.
            if (const int k = SeriesRow(v.name, kConverterQ); k >= 0)
                text = k < n ? FormatSignificantPoint(rows[k].FlowSubstance, 0, true) : zero;
            else if (const int kSkt = SeriesRow(v.name, kConverterSkt); kSkt >= 0)
                text = kSkt < n ? FormatSignificantPoint(p[kSkt].Skt, 4, true) : kSkt == n ? zSkt : zero;
            else if (const int kI = SeriesRow(v.name, kConverterI); kI >= 0)
                text = kI < n ? currents[kI] : kI == n && LinearizationSeries::IsRecordedCurrent(zCurrent) ? zCurrent : QString();
            else
                continue;
            // Starts from the existing variable so that its other properties are kept and only the
            // value changes.
            TransmitterVariable changed = v;
            changed.value = text;
            values.SetVariable(v.name, changed);
        }
        values.TakeSnapshot();
    }
}

// Relies on AddCalculation appending at the end, as the last index becomes the current
// calculation. The reset at the close means that everything needing the new name, rows or
// substance has to be done before this call.
void CCalculationConverter::StoreNewCalculation()
{
    if (!m_pData)
        return;
    m_newCalculation.NeedsRecalculation = 0;
    m_newCalculation.IsModified = 1;
    m_pData->AddCalculation(&m_newCalculation);
    m_pData->m_CurrentCalculation = static_cast<int>(m_pData->m_Calculations.size()) - 1;
    if (m_pMainWindow)
        MainWindowMessage::PostStatusRefresh(m_pMainWindow);
    m_newCalculation.Reset();
}

// Discards the unfinished calculation and tells the wizard to close. The point tables are left
// alone; ConvertLinearization clears them when it next runs.
void CCalculationConverter::Abort()
{
    m_newCalculation.Results.Reset();
    m_newCalculation.Reset();
    if (m_pMainWindow)
        m_pMainWindow->UpdatePageData(1, nullptr);
    CThreadDialog::PostToAllThreadDialogs(Platform::RegisterWindowMessage(QLatin1String(DestroyWizardMessage)), 0, 0);
}

// ---- Core access ---------------------------------------------------------------------------------

int CCalculationConverter::SetCoreInputs(int fromBase)
{
    // Gives the core the first substance and flow of the base (1) or of the new calculation (0).
    // Queries carry no substance of their own, so this choice holds until the next call.
    const CalculationData* source = fromBase ? BaseCalculation() : &m_newCalculation;
    if (!m_pMainWindow || !source || !m_pMainWindow->SetCalculationInputs(&source->Substance[0], &source->Flow[0]))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Trace("could not set inputs to TQS-Core");
        return 0;
    }
    return 1;
}

// Runs one calculation in the core and reads the named results into their targets. A return of 0
// means that a call failed, and where the core was reached a box has already been shown. A return
// of 1 means the answers were read, but the core's own error may still be in code, which callers
// must check separately.
int CCalculationConverter::QueryCore(const char* mode, double value, const QList<QPair<const char*, double*>>& doubles,
                                     int* code)
{
    IMirentol32_CoreBase* core = m_pMainWindow ? m_pMainWindow->m_pCore.get() : nullptr;
    if (!core || !m_pData)
        return 0;
    // The mode, "flow" or "delta", tells the core which quantity the value is.
    CVariant variant(mode);
    HRESULT hr = core->CalculateSingleFlow(m_pData->m_DeviceData.DeviceDataId, value, &variant);
    if (FAILED(hr))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("CalculateSingleFlow()=0x%08x", static_cast<unsigned>(hr));
        MessageBox(Text(IDS_CONVERTER_CORE_FAILED), IDS_CONVERTER_ERROR, MB_OK | MB_ICONERROR);
        return 0;
    }
    // Shows the failure and returns 0, so that the caller can pass the result straight on.
    auto readFailed = [this](const char* name, HRESULT result) {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("GetResultVariable(%s)=0x%08x", name, static_cast<unsigned>(result));
        MessageBox(Text(IDS_CONVERTER_RESULT_FAILED).replace(QLatin1String("%s"), QLatin1String(name)),
                   IDS_CONVERTER_WARNING, MB_OK | MB_ICONWARNING);
        return 0;
    };
    for (const auto& [name, target] : doubles)
    {
        CVariant result;
        hr = core->GetResultVariable(0, name, &result);
        if (FAILED(hr))
            return readFailed(name, hr);
        double number = 0.0;
        result.ToDouble(number);
        *target = number;
    }
    CVariant result;
    // Read last: if a result variable fails before this, code keeps the value the caller gave it,
    // which is why the wrappers below set it to 0 first.
    hr = core->GetResultVariable(0, "ErrorCode", &result);
    if (FAILED(hr))
        return readFailed("ErrorCode", hr);
    int32_t number = 0;
    result.ToInt(number);
    *code = number;
    return 1;
}

// Delta at a norm flow under the current core inputs. The outputs are cleared first, so a failed
// query leaves 0 and not an old value.
int CCalculationConverter::GetDelta(double normFlow, double* delta, int* code)
{
    *delta = 0.0;
    *code = 0;
    return QueryCore("flow", normFlow, {{"MaxMinDelta", delta}}, code);
}

// The reverse of GetDelta: the norm flow that belongs to a delta. Used after a change of inputs,
// the pair carries a flow from one substance to the other.
int CCalculationConverter::GetFlow(double delta, double* normFlow, int* code)
{
    *normFlow = 0.0;
    *code = 0;
    return QueryCore("delta", delta, {{"MaxMinFlow", normFlow}}, code);
}

// One core calculation supplies both values, so they belong to the same flow.
int CCalculationConverter::GetDeltaAndAlpha(double normFlow, ResultRow* row, int* code)
{
    row->Delta = 0.0;
    *code = 0;
    return QueryCore("flow", normFlow, {{"MaxMinDelta", &row->Delta}, {"MaxMinAlpha", &row->AlphaSubstance}}, code);
}

// ---- Point tables --------------------------------------------------------------------------------

void CCalculationConverter::ClearPointTables()
{
    m_scalePoints.clear();
    m_linearizationPoints.clear();
}

// Answers -1 for a name of another series. The key must have at least one character before it, so
// a name that starts with the key is refused too. The row is read from the last two characters: an
// ending of "_07" gives 7, while an ending that is no number, such as "_5", gives row 0.
int CCalculationConverter::SeriesRow(const QString& name, const QString& key)
{
    if (name.indexOf(key) < 1)
        return -1;
    bool ok = false;
    const int row = name.right(2).toInt(&ok);
    return ok && row >= 0 ? row : 0;
}

// Finds scale value and current at a flow on the line between its two neighbours. The table need
// not be sorted, but flows must not be negative, since -1 stands for "no lower neighbour". The
// delta of an interpolated point is 0. Example: points 100 with scale value 10 and 200 with 30
// give 10 + 20 / 100 * 50 = 20 at flow 150.
ConversionPoint CCalculationConverter::InterpolateAtFlow(double flow, const ConversionPointTable& table)
{
    constexpr double kNone = std::numeric_limits<double>::max();
    ConversionPoint lower{-1.0, 0.0, 0.0, 0.0};
    ConversionPoint upper{kNone, 0.0, 0.0, 0.0};
    for (const ConversionPoint& point : table)
    {
        // An exact hit needs no neighbours, so it works even in a table with a single point.
        if (point.Flow == flow)
            return point;
        if (point.Flow > flow && point.Flow < upper.Flow)
            upper = point;
        else if (point.Flow < flow && point.Flow > lower.Flow)
            lower = point;
    }
    // The slope comes from a and b, the starting point is from. The callers pass a and b with
    // different flows, so run is never 0.
    auto along = [flow](const ConversionPoint& from, const ConversionPoint& a, const ConversionPoint& b) {
        const double run = b.Flow - a.Flow;
        return ConversionPoint{flow, 0.0, from.Skt + (b.Skt - a.Skt) / run * (flow - from.Flow),
                               from.Current + (b.Current - a.Current) / run * (flow - from.Flow)};
    };
    const bool hasLower = lower.Flow >= 0.0;
    const bool hasUpper = upper.Flow < kNone;
    if (hasLower && hasUpper)
        return along(lower, lower, upper);
    if (hasUpper)
    {
        // Below the table: along the line through its two lowest points.
        ConversionPoint second{kNone, 0.0, 0.0, 0.0};
        for (const ConversionPoint& point : table)
            if (point.Flow > upper.Flow && point.Flow < second.Flow)
                second = point;
        // One point alone gives no slope.
        if (second.Flow >= kNone)
            return kConverterNoValue;
        // With points 100 / 10 and 200 / 30, flow 50 gives 10 + 0.2 * -50 = 0.
        return along(upper, upper, second);
    }
    if (hasLower)
    {
        // Above the table: along the line through its two highest points.
        ConversionPoint second{-1.0, 0.0, 0.0, 0.0};
        for (const ConversionPoint& point : table)
            if (point.Flow < lower.Flow && point.Flow > second.Flow)
                second = point;
        if (second.Flow <= -1.0)
            return kConverterNoValue;
        // Starts at the highest point: with the same two points, flow 250 gives 30 + 0.2 * 50 =
        // 40.
        return along(lower, second, lower);
    }
    // Reached with an empty table.
    return kConverterNoValue;
}

// The tables hold display flows of the new calculation, so the norm flow is converted with that
// same flow and substance before it is looked up.
ConversionPoint CCalculationConverter::InterpolateAtNormFlow(double normFlow, const ConversionPointTable& table) const
{
    return InterpolateAtFlow(NormToDisplayFlow(normFlow, &m_newCalculation.Flow[0], &m_newCalculation.Substance[0]),
                             table);
}

// The lookup goes through the flow, not the stored deltas: the core turns the delta into a flow,
// and the table is searched for that flow. The core must hold the new calculation's inputs, or the
// flow would belong to a different substance than the table.
ConversionPoint CCalculationConverter::InterpolateAtDelta(double delta, const ConversionPointTable& table)
{
    double normFlow = 0.0;
    int code = 0;
    if (!GetFlow(delta, &normFlow, &code))
        return kConverterNoValue;
    return InterpolateAtNormFlow(normFlow, table);
}
