// A whole calibration document as one order revision: the order, device and security rows, the
// revisions, the calculations with their physical values and results, and the devices with their
// scales and transmitter values.
#include "DoubleFormat.h"
#include "LinearizationSeries.h"
#include "ProductionTransaction.h"
#include "SqlDialect.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include <QSet>

#include <mutex>

namespace
{
// The record set's getters take a QString column name; the column literals in this code are plain
// ASCII, so the Latin-1 conversion keeps them unchanged.
const QString Name(const char* column) { return QString::fromLatin1(column); }

// Blanks at both ends are dropped, so a column that holds only blanks reads as empty text, and
// leading or trailing blanks of a saved text do not survive a load. The order key is read without
// this helper, see LoadOrderRows.
QString Trimmed(const CDynamicRecordSetOleDb& rs, const char* column) { return rs.GetStringByName(Name(column)).trimmed(); }
int Long(const CDynamicRecordSetOleDb& rs, const char* column) { return rs.GetLongByName(Name(column)); }
double Double(const CDynamicRecordSetOleDb& rs, const char* column) { return rs.GetDoubleByName(Name(column)); }

// A revision date as the document holds it: wall-clock time without a zone.
QDateTime WallClock(const QDateTime& t)
{
    // An invalid time is turned into the one empty value that revision dates use, so an entry
    // without a usable date still holds a defined value.
    if (!t.isValid())
        return EmptyRevisionDate();
    return RevisionDate(t.date(), t.time());
}

// Counterpart of TransmitterType: the two must know the same words, or a variable changes its type
// between a save and the next load. A type code without a case of its own is stored as STRING.
const char* TransmitterTypeText(int type)
{
    switch (type)
    {
    case TRANSMITTER_TYPE_INT:
        return "INT";
    case TRANSMITTER_TYPE_DOUBLE:
        return "DOUBLE";
    default:
        return "STRING";
    }
}

// The comparison is exact and case-sensitive: "INT" and "DOUBLE" come back as their types, while
// anything else, such as "int" or an empty column, is read as a string.
int TransmitterType(const QString& text)
{
    if (text == QLatin1String("INT"))
        return TRANSMITTER_TYPE_INT;
    if (text == QLatin1String("DOUBLE"))
        return TRANSMITTER_TYPE_DOUBLE;
    return TRANSMITTER_TYPE_STRING;
}

// The SKT places of a transmitter's table after its series (the "0.0" that an earlier version
// filled in and a save kept) hold no mark: they come back empty, read by the rule that every
// reader of a series uses. A value other than 0 stays as it was stored.
void ForgetSktFillIns(DeviceEntry& device)
{
    // Runs on a device whose scale variables and transmitter variables are both loaded, because
    // the length of the series is worked out from all of them together. Working on the reference
    // changes the device itself.
    CTqsTransmitterData& values = device.Transmitter;
    const QString stem = QStringLiteral("Linearization.SKT_");
    QSet<QString> prefixes;
    // A table's names may carry text before the stem: "X.Linearization.SKT_03" yields the prefix
    // "X.", a name that begins with the stem yields an empty one. The set makes each table come up
    // once, however many rows it has.
    for (const TransmitterVariable& v : values.GetVariables())
        if (const qsizetype at = v.name.indexOf(stem); at >= 0)
            prefixes.insert(v.name.left(at));
    // The first reference point is the scale's, not the transmitter's, so the same value serves
    // each prefix. A device without that variable passes an empty text here.
    const std::optional<double> restPoint =
        LinearizationSeries::SeriesNumber(device.Scale.Variables.value(QStringLiteral("_RP1_SKT_")));
    for (const QString& prefix : std::as_const(prefixes))
    {
        // The reader asks for names without a prefix; the lambda puts the prefix of the current
        // table in front, so tables with different prefixes go through the same rule.
        const LinearizationSeries::SktSeries series = LinearizationSeries::ReadTableSkts(
            [&](const QString& name) { return values.GetText(prefix + QStringLiteral("Linearization.") + name); }, restPoint);
        // Number of rows that belong to the series: ten marks and a rest point give 11, so rows 00
        // to 10 are left alone and only rows from 11 on can be cleared. Without a rest point the
        // limit would be 10.
        const qsizetype length = series.marks.size() + (series.restPoint ? 1 : 0);
        // The loop goes over its own list because SetVariable changes the transmitter's variables
        // while it runs.
        const QList<TransmitterVariable> all = values.GetVariables();
        for (TransmitterVariable v : all)
        {
            // Only names with exactly two characters after the stem are table rows; "SKT_7" or
            // "SKT_123" under this prefix is passed over.
            if (!v.name.startsWith(prefix + stem) || v.name.size() != prefix.size() + stem.size() + 2)
                continue;
            bool isRow = false;
            const int row = v.name.right(2).toInt(&isRow);
            // A row is cleared only if its suffix is a number, it lies behind the series and its
            // value reads as 0. Text that SeriesNumber cannot read counts as 1.0 and so stays:
            // with a length of 11, "0.0" in row 12 is cleared, "3.5" in row 12 and "0.0" in row 04
            // are not.
            if (!isRow || row < length || LinearizationSeries::SeriesNumber(v.value).value_or(1.0) != 0.0)
                continue;
            // Only the value goes. The variable is written back under its name with its type, so
            // the table keeps its full set of rows.
            v.value.clear();
            values.SetVariable(v.name, v);
        }
    }
}

// Values that live only in memory: "TEMP." and "Linearization." names, in any case.
bool IsMemoryOnlyVariable(const QString& name)
{
    // The lengths 5 and 14 are those of the two literals and must change with them. Only the start
    // of a name counts: "temp.x" is held back from a save, while "X.Linearization.I_01" has text
    // in front and is stored.
    return name.left(5).compare(QLatin1String("TEMP."), Qt::CaseInsensitive) == 0 ||
           name.left(14).compare(QLatin1String("Linearization."), Qt::CaseInsensitive) == 0;
}
} // namespace

// ---- Save ----------------------------------------------------------------------------------------

int CTqsProductionDb::SaveOrder(CTqsData* data)
{
    if (!data)
        return SAVE_ORDER_NO_DOCUMENT;
    // The key is taken once, so that each repeated attempt deletes, writes and logs the same
    // revision.
    const TqsOrderKey key = MakeOrderKey(*data);
    // Checked before a transaction begins, so a document with neither a BARC nor a KOMN with a
    // position other than 0 touches no rows.
    if (!CheckPrimaryKeys(__LINE__, key))
        return SAVE_ORDER_KEY_INCOMPLETE;
    // A save that the server ends for another bench's locks has stored nothing: it is repeated
    // whole, without the revision entry the ended attempt added. A save that stored nothing leaves
    // the document with the revisions the database holds; one whose commit may have landed keeps
    // its entry.
    const QList<RevisionEntry> revisions = data->m_Security.Revisions;
    // The list is put back at the start of each attempt because SaveOrderRows appends an entry to
    // the document itself. With three entries before the save, the second attempt starts from
    // three again and writes four rows, not five.
    const int result = WriteRepeated("save", key, SAVE_ORDER_FAILED, [&] {
        data->m_Security.Revisions = revisions;
        return SaveOrderOnce(*data, key);
    });
    // This also covers a revision that another user holds; there no entry was added yet and the
    // assignment changes nothing.
    if (result != SAVE_ORDER_OK && result != SAVE_ORDER_OUTCOME_UNKNOWN)
        data->m_Security.Revisions = revisions;
    return result;
}

// One attempt: begin the transaction, settle the lock row, delete the old rows, insert the new
// ones, store the calibration points, commit. SaveOrder may run it several times, so whatever it
// leaves in the document must be undone there or be harmless when repeated.
int CTqsProductionDb::SaveOrderOnce(CTqsData& data, const TqsOrderKey& key)
{
    // The old rows of the revision go and the new ones come in one transaction: whatever fails,
    // the stored revision stays as it was. The saving user's own lock of the revision goes with
    // them; a revision that another user holds is not stored.
    m_Error.clear();
    // Each return before Commit relies on this object's end to undo the deletes and inserts made
    // so far, so it has to live until the last step of the attempt.
    CProductionTransaction transaction(m_Session, m_Logger, CProductionTransaction::Reads::Committed, m_WaitObserver,
                                       &m_StopRequested);
    if (!transaction.IsActive())
    {
        m_Error = transaction.ErrorText();
        return SAVE_ORDER_FAILED;
    }
    QString holder;
    // The result is -1 for a failed statement, 0 for a row that is not the saver's, and 1 when no
    // row existed or the saver's own was removed. The call must come after the transaction has
    // begun, since its write to the lock row holds other benches off only until that transaction
    // ends. The user name decides ownership only when no m_SaveLock is set.
    switch (ReleaseLockForSave(key, data.m_UserName, holder))
    {
    case -1:
        return SAVE_ORDER_FAILED;
    case 0:
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Warn("Record %s locked already by user %s: not saved", qUtf8Printable(DescribeKey(key, 1)), qUtf8Printable(holder));
        return SAVE_ORDER_LOCKED;
    default:
        break;
    }
    // Deleting comes first because the new rows carry the same key as the old ones. The false
    // leaves tqs_record_locks out: ReleaseLockForSave has already dealt with that row. For a
    // revision that was never stored the deletes simply match nothing, so a first save and a later
    // one take the same path.
    if (!DeleteOrderRows(key, false) || !SaveOrderRows(data, key))
        return SAVE_ORDER_FAILED;
    // Runs within the same transaction and after the order's own rows, so the points are committed
    // together with the order they belong to.
    SaveCalibrationPoints(data);
    // A point that the server refused for another bench's locks ended the whole transaction.
    if (m_Conflict)
        return SAVE_ORDER_FAILED;
    // A failed commit has two meanings. When NoteCommitFailure reports that the commit may still
    // have landed, the caller gets SAVE_ORDER_OUTCOME_UNKNOWN and SaveOrder keeps the new revision
    // entry; otherwise the save counts as failed and the entry is taken back.
    if (!transaction.Commit())
        return NoteCommitFailure(transaction) ? SAVE_ORDER_OUTCOME_UNKNOWN : SAVE_ORDER_FAILED;
    // A step that the save went on after may have left a message; a successful save must not hand
    // it to the caller.
    m_Error.clear();
    // The snapshots are taken only after the commit, because they stand for the state the database
    // holds. LoadDeviceRows takes them at the matching point of a load. Taken earlier, a save that
    // fails would leave unsaved values looking stored.
    for (DeviceEntry& device : data.m_Devices)
        device.Transmitter.TakeSnapshot();
    return SAVE_ORDER_OK;
}

// Writes the three single-row tables first, then the lists. The key is handed to InsertRow apart
// from the values, so the column texts name only the remaining columns, and each value list must
// follow its column text position by position. The first failed insert ends the method, and
// SaveOrderOnce then leaves without a commit.
bool CTqsProductionDb::SaveOrderRows(CTqsData& data, const TqsOrderKey& key)
{
    const CommissionData& c = data.m_Commission;
    // WriteProtected is reduced to 0 or 1, since IsWriteProtected accepts only a stored 1: a
    // document value of 5 is written as 1 and is still seen as protected.
    if (!InsertRow(__LINE__, "tqs_orders", "YearIdx, RevisionIdx, Remarks, WriteProtected", key,
                   {static_cast<int>(c.YearIdx), static_cast<int>(c.RevisionIndex), BindText(c.Remarks), c.WriteProtected ? 1 : 0}))
        return false;

    const DeviceData& d = data.m_DeviceData;
    // Several columns have other names than the fields: DeviceFamily holds the device type,
    // FloatShape the float, DisplayType the indicator, TransmitterType the output signal and
    // AruTable the alpha-Ru table. LoadOrderRows maps them back the same way, so a new column
    // needs its place here in both lists and a line there.
    if (!InsertRow(__LINE__, "tqs_orders_device",
                   "DeviceFamilyId, DeviceFamilyName, ConeSizeId, ConeSizeName, ConeTypeId, ConeTypeName, FloatShapeId, "
                   "FloatShapeName, FloatMaterialId, FloatMaterialName, DisplayTypeId, DisplayTypeName, TransmitterTypeId, "
                   "TransmitterTypeName, DeviceDataId, TenPercentScale, UseStandardData, AruTable, FloatDiameter, FloatMass, "
                   "FloatDensity, PressureDrop, IsFloatHorizontal, DampingManually, DampingType, DampingTypeName, "
                   "DoTemperatureCorrection",
                   key,
                   {d.DeviceTypeId, BindText(d.DeviceTypeName), d.ConeSize, BindText(d.ConeSizeName), d.ConeId,
                    BindText(d.ConeName), d.FloatId, BindText(d.FloatName), d.FloatMaterialId, BindText(d.FloatMaterialName),
                    d.IndicatorId, BindText(d.IndicatorName), d.OutputSignalId, BindText(d.OutputSignalName), d.DeviceDataId,
                    d.TenPercentScale, d.UseStandardData, BindText(d.AlphaRuTable), BindDouble(d.FloatDiameter),
                    BindDouble(d.FloatMass), BindDouble(d.FloatDensity), BindDouble(d.PressureDrop), d.IsFloatHorizontal,
                    d.DampingManually, d.DampingType, BindText(d.DampingTypeName), d.DoTemperatureCorrection}))
        return false;

    const SecurityData& s = data.m_Security;
    if (!InsertRow(__LINE__, "tqs_orders_security",
                   "OverrideRuMin, OverrideRuMax, OverrideRuTableMin, OverrideDeltaLimits, OverrideSmallScaleLength", key,
                   {s.OverrideRuMin, s.OverrideRuMax, s.OverrideRuTableMin, s.OverrideDeltaLimits, s.OverrideSmallScaleLength}))
        return false;

    // The entry for this save is added before the rows are built, so it is stored with the older
    // ones. This is the change to the document that SaveOrder takes back when nothing was stored.
    data.AddRevision(nullptr);
    QList<QVariantList> revisions;
    // RevisionNo is the position in the list, counted from 0; the load sorts by it and so gets the
    // same order back.
    for (int i = 0; i < data.m_Security.Revisions.size(); ++i)
    {
        const RevisionEntry& r = data.m_Security.Revisions[i];
        // A date that is not valid stays empty.
        revisions.append({i, BindText(r.User), r.Date, BindText(r.Version)});
    }
    // The chain stops at the first part that fails, so later tables are not attempted in a
    // transaction that will not be committed.
    return InsertRows(__LINE__, "tqs_orders_revisions", "RevisionNo, RevisionName, RevisionDate, RevisionVersion", key, revisions) &&
           SaveCalculationRows(data.m_Calculations, key) && SaveDeviceRows(data.m_Devices, key);
}

// The order of the ten values must match PhysicalValueColumns, with which SaveCalculationRows
// inserts them. The first one is the number by which the flow and substance rows refer to this
// value.
QVariantList CTqsProductionDb::PhysicalValueRow(int valueId, const PhysicalValue& value)
{
    return {valueId,
            BindDouble(value.Value),
            BindDouble(value.MinRange),
            BindDouble(value.MaxRange),
            BindDouble(value.NormValue),
            value.UnitIndex,
            BindDouble(value.ConversionFactor),
            BindDouble(value.ConversionOffset),
            value.ConversionFlags,
            BindText(value.UnitName)};
}

// Collects the rows of all calculations in memory and then writes one batch per table, so the
// number of insert calls does not grow with the number of calculations.
bool CTqsProductionDb::SaveCalculationRows(const QList<CalculationData>& calculations, const TqsOrderKey& key)
{
    // The physical values of each revision are numbered from 1: per calculation and substance the
    // maximum flow, then temperature, pressure, density and viscosity.
    QList<QVariantList> calcRows, flowRows, substanceRows, valueRows, resultRows, resultValueRows;
    int nextValueId = 1;
    for (int i = 0; i < calculations.size(); ++i)
    {
        const CalculationData& calc = calculations[i];
        // CalculationNo is the list position. LoadOrderRows looks up the dependent rows by
        // position as well, so the numbers have to run from 0 without a gap.
        calcRows.append({i, BindText(calc.Name), calc.Type, BindText(calc.Version), BindText(calc.CoreVersion), BindText(calc.DbVersion),
                         BindText(calc.SubstDbVersion), BindDouble(calc.IoConversionFactor), calc.IoMassFlowUnitId,
                         calc.IoVolumeFlowUnitId});
        for (int j = 0; j < 2; ++j)
        {
            // Each side of a calculation uses five numbers. The first calculation takes 1 to 5 for
            // side 0 and 6 to 10 for side 1; the second one starts at 11.
            const int v = nextValueId;
            const FlowData& flow = calc.Flow[j];
            flowRows.append({i, j, v, flow.FlowType, flow.VolumeReference, BindDouble(flow.MinFlow)});
            const SubstanceData& sub = calc.Substance[j];
            // The references v + 1 to v + 4 stand for temperature, pressure, density and viscosity
            // and must agree with the order in which the values are appended below. A swap would
            // store without an error and load, say, a pressure as a density.
            substanceRows.append({i, j, BindText(sub.Name), BindText(sub.Formula), BindDouble(sub.Concentration), sub.Aggregate, v + 1,
                                  v + 2, sub.PressureReference, v + 3, sub.DensityReference, v + 4,
                                  BindDouble(sub.CompressibilityFactor)});
            valueRows << PhysicalValueRow(v, flow.MaxFlow) << PhysicalValueRow(v + 1, sub.Temperature)
                      << PhysicalValueRow(v + 2, sub.Pressure) << PhysicalValueRow(v + 3, sub.Density)
                      << PhysicalValueRow(v + 4, sub.Viscosity);
            nextValueId = v + 5;
        }
        const CalculationResults& r = calc.Results;
        // In the pairs, index 0 is the side of the substance and index 1 that of the reference, as
        // the column names say; LoadCalculationRows relies on the same order.
        resultRows.append({i, BindDouble(r.Ruppel[0]), BindDouble(r.Ruppel[1]), BindDouble(r.AlphaM[0]), BindDouble(r.AlphaM[1]),
                           BindDouble(r.qMin[0]), BindDouble(r.qMin[1]), BindDouble(r.qMax[0]), BindDouble(r.qMax[1]), r.ScaleType,
                           r.ErrorCode, r.WarningCode, r.WasTemperatureCorrectionApplied, BindDouble(r.PressureDrop)});
        // ResultNo keeps the order of the result rows, which the load restores by sorting on it.
        for (int k = 0; k < r.ResultData.size(); ++k)
        {
            const ResultRow& row = r.ResultData[k];
            resultValueRows.append({i, k, BindDouble(row.FlowSubstance), BindDouble(row.FlowSubstanceCorrected),
                                    BindDouble(row.FlowReference), BindDouble(row.FlowReferenceUncorrected), BindDouble(row.Delta),
                                    BindDouble(row.AlphaSubstance), BindDouble(row.AlphaReference), BindDouble(row.OutputMa),
                                    BindDouble(row.ScaleLength)});
        }
    }
    if (!InsertRows(__LINE__, "tqs_orders_calculations",
                    "CalculationNo, CalculationName, CalculationType, ProgramVersion, CoreVersion, DbVersion, SubstDbVersion, "
                    "IoConversionFactor, IoMassFlowUnitId, IoVolumeFlowUnitId",
                    key, calcRows) ||
        !InsertRows(__LINE__, "tqs_orders_flow_data", "CalculationNo, FlowNo, FlowValueId, FlowType, VolumeReference, MinFlow", key,
                    flowRows) ||
        !InsertRows(__LINE__, "tqs_orders_physical_data",
                    "CalculationNo, SubstanceNo, SubstanceName, SubstanceFormula, Concentration, Aggregate, TemperatureId, "
                    "PressureId, PressureReference, DensityId, DensityReference, ViscosityId, CompressibilityFactor",
                    key, substanceRows))
        return false;
    // Kept apart from the other batches so that a failure of the physical values gets its own line
    // in the log.
    if (!InsertRows(__LINE__, "tqs_orders_physical_values", PhysicalValueColumns, key, valueRows))
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Error("SetPhysicalValue FAILED");
        return false;
    }
    return InsertRows(__LINE__, "tqs_orders_result_data",
                      "CalculationNo, RuppelSubstance, RuppelReference, AlphaMSubstance, AlphaMReference, qMinSubstance, "
                      "qMinReference, qMaxSubstance, qMaxReference, ScaleType, TQS_ErrorCode, TQS_WarningCode, "
                      "WasTemperatureCorrectionApplied, PressureDrop",
                      key, resultRows) &&
           InsertRows(__LINE__, "tqs_orders_result_values",
                      "CalculationNo, ResultNo, FlowSubstance, FlowSubstanceCorrected, FlowReference, FlowReferenceUncorrected, "
                      "Delta, AlphaSubstance, AlphaReference, MA, ScaleLength",
                      key, resultValueRows);
}

// Works like SaveCalculationRows: one pass over the devices fills a list per table, then the
// batches are written. DeviceNo is the position in the list, and LoadDevices counts on that
// numbering.
bool CTqsProductionDb::SaveDeviceRows(const QList<DeviceEntry>& devices, const TqsOrderKey& key)
{
    QList<QVariantList> deviceRows, scaleRows, layerRows, setRows, dataRows, variableRows, propertyRows, transmitterRows;
    for (int deviceNo = 0; deviceNo < devices.size(); ++deviceNo)
    {
        const DeviceEntry& device = devices[deviceNo];
        const ScaleSettings& scale = device.Scale;
        deviceRows.append({deviceNo, BindText(device.TagNo)});
        scaleRows.append({deviceNo, BindText(scale.ScaleDefinitionFile), scale.ScaleDefinitionId, scale.AutoSelectSubdivisions});
        for (const ScaleLayer& layer : scale.Layers)
            layerRows.append({deviceNo, layer.LayerId, layer.IsVisible, layer.IsPrintable});
        // Both scales are written even when they hold no points, because LoadDeviceRows asks for a
        // row for scale 0 and scale 1 and gives up without one.
        for (int scaleNo = 0; scaleNo < 2; ++scaleNo)
        {
            const ScaleData& set = scale.ScaleData[scaleNo];
            setRows.append({deviceNo, scaleNo, set.CalculationIdx, set.NumSubdivisions});
            // The two lists go pairwise; should one be longer, its values are kept with 0 beside them.
            const qsizetype points = std::max(set.FlowValues.size(), set.SktValues.size());
            // value(k) yields 0 past the end of a list instead of failing. Five flow values with
            // three SKT values give five rows, the last two with an SktValue of 0, and after a
            // load both lists have five entries.
            for (qsizetype k = 0; k < points; ++k)
                dataRows.append({deviceNo, scaleNo, static_cast<int>(k), BindDouble(set.FlowValues.value(k)),
                                 BindDouble(set.SktValues.value(k))});
        }
        // The rows need no number of their own: the load puts them back by name, so their order
        // carries no meaning.
        for (auto it = scale.Variables.constBegin(); it != scale.Variables.constEnd(); ++it)
            variableRows.append({deviceNo, BindText(it.key()), BindText(it.value())});
        for (const ScaleProperty& property : scale.Properties)
        {
            // A negative id marks a property that belongs to no layer or object. The load uses -1
            // for "no group yet", so such a property must not reach the table.
            if (property.LayerId < 0 || property.ObjectId < 0)
                continue;
            // An item without a name or value is not stored. A property whose items are all like
            // that leaves no row and is therefore absent after the next load.
            for (const ScalePropertyItem& item : property.Items)
                if (!item.Name.isEmpty() && !item.Value.isEmpty())
                    propertyRows.append({deviceNo, property.LayerId, property.ObjectId, BindText(item.Name), BindText(item.Value)});
        }
        for (const TransmitterVariable& v : device.Transmitter.GetRecordVariables())
        {
            if (IsMemoryOnlyVariable(v.name))
            {
                m_Logger.SetLocation(__LINE__, TRACE_FILE)
                    .Trace("Skipping TEMP Variable '%s'=%s", qUtf8Printable(v.name), qUtf8Printable(v.value));
                continue;
            }
            // The type is stored as a word rather than a number, so the stored rows do not depend
            // on the numeric values of the type constants.
            transmitterRows.append({deviceNo, BindText(v.name), BindText(v.value), QString::fromLatin1(TransmitterTypeText(v.type))});
        }
    }
    // The devices go in ahead of the rows that refer to them by DeviceNo. Any failed batch makes
    // the whole save fail, since SaveOrderOnce then returns before its commit.
    return InsertRows(__LINE__, "tqs_devices", "DeviceNo, TagNo", key, deviceRows) &&
           InsertRows(__LINE__, "tqs_scales", "DeviceNo, ScaleDefinitionFile, ScaleDefinitionId, AutoSelectSubdivisions", key, scaleRows) &&
           InsertRows(__LINE__, "tqs_scales_layers", "DeviceNo, LayerId, IsVisible, IsPrintable", key, layerRows) &&
           InsertRows(__LINE__, "tqs_scales_scales", "DeviceNo, ScaleNo, CalculationIdx, NumSubdivisions", key, setRows) &&
           InsertRows(__LINE__, "tqs_scales_data", "DeviceNo, ScaleNo, DataNo, FlowValue, SktValue", key, dataRows) &&
           InsertRows(__LINE__, "tqs_scales_variables", "DeviceNo, VariableName, VariableValue", key, variableRows) &&
           InsertRows(__LINE__, "tqs_scales_properties", "DeviceNo, LayerId, ObjectId, PropertyName, PropertyValue", key, propertyRows) &&
           InsertRows(__LINE__, "tqs_transmitters_variables", "DeviceNo, VariableName, VariableValue, VariableType", key, transmitterRows);
}

// ---- Load ----------------------------------------------------------------------------------------

bool CTqsProductionDb::LoadOrder(CTqsData* data)
{
    if (!data)
        return false;
    // The key is copied before the document is reset, so the queries do not depend on what the
    // reset leaves in the commission data.
    const TqsOrderKey key = MakeOrderKey(*data);
    if (!CheckPrimaryKeys(__LINE__, key))
        return false;
    // Up to here a refused load leaves the document as it was. From here on its former content is
    // gone, and a load that returns false may leave it partly filled, so the caller has to look at
    // the result.
    data->Reset(false);
    // One read transaction: a save on another bench lands before or after the whole load. Without
    // it each statement would read its own moment, so a load whose transaction did not begin
    // reads nothing.
    m_Error.clear();
    CProductionTransaction transaction(m_Session, m_Logger, CProductionTransaction::Reads::ReadOnly);
    if (!transaction.IsActive())
    {
        m_Error = transaction.ErrorText();
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Error("Record %s not loaded: its read transaction did not begin (%s)", qUtf8Printable(DescribeKey(key, 1)),
                   qUtf8Printable(m_Error));
        return false;
    }
    // The marks that only the calibration points carry and the transmitter's linearisation belong
    // to the record: a load that could not read them is no load.
    if (!LoadOrderRows(*data, key) || !LoadDevices(*data, key) || LoadCalibrationPoints(*data) == 0)
        return false;
    // Nothing was written, so a rollback is enough to end the read transaction and loses nothing.
    transaction.Rollback();
    // Comes last, when the physical values with their unit names are in the document.
    data->RegisterUserUnits();
    return true;
}

// QueryRow is used for tables that hold one row per revision, so a missing row fails the load.
// Query is used for lists, where no rows are a valid answer and leave the list empty. One record
// set serves the statements one after another, so a row's values must be copied before the next
// statement.
bool CTqsProductionDb::LoadOrderRows(CTqsData& data, const TqsOrderKey& key)
{
    const SqlPiece where = BuildKeyWhere(key, 1);
    CDynamicRecordSetOleDb rs;

    if (!QueryRow(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders WHERE %1").arg(where.sql), where.params))
        return false;
    CommissionData& c = data.m_Commission;
    // The key texts are taken from the stored row and not trimmed, unlike the other texts, so that
    // the document holds the key as the database has it and later statements find the same rows.
    c.PaNo = rs.GetStringByName(Name("BARC"));
    c.VkNo = rs.GetStringByName(Name("KOMN"));
    // The position is narrowed to 16 bits, so the column must stay within 0 to 65535. YearIdx
    // below has only 8 bits and a range of 0 to 255.
    c.PositionNo = static_cast<uint16_t>(Long(rs, "POSI"));
    c.Revision = Long(rs, "Revision");
    c.YearIdx = static_cast<uint8_t>(Long(rs, "YearIdx"));
    c.RevisionIndex = static_cast<uint16_t>(Long(rs, "RevisionIdx"));
    c.Remarks = Trimmed(rs, "Remarks");
    c.WriteProtected = Long(rs, "WriteProtected");

    if (!QueryRow(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders_device WHERE %1").arg(where.sql), where.params))
        return false;
    DeviceData& d = data.m_DeviceData;
    d.DeviceTypeId = Long(rs, "DeviceFamilyId");
    d.DeviceTypeName = Trimmed(rs, "DeviceFamilyName");
    d.ConeSize = Long(rs, "ConeSizeId");
    d.ConeSizeName = Trimmed(rs, "ConeSizeName");
    d.ConeId = Long(rs, "ConeTypeId");
    d.ConeName = Trimmed(rs, "ConeTypeName");
    d.FloatId = Long(rs, "FloatShapeId");
    d.FloatName = Trimmed(rs, "FloatShapeName");
    d.FloatMaterialId = Long(rs, "FloatMaterialId");
    d.FloatMaterialName = Trimmed(rs, "FloatMaterialName");
    d.IndicatorId = Long(rs, "DisplayTypeId");
    d.IndicatorName = Trimmed(rs, "DisplayTypeName");
    d.OutputSignalId = Long(rs, "TransmitterTypeId");
    d.OutputSignalName = Trimmed(rs, "TransmitterTypeName");
    d.DeviceDataId = Long(rs, "DeviceDataId");
    d.TenPercentScale = Long(rs, "TenPercentScale");
    d.UseStandardData = Long(rs, "UseStandardData");
    d.AlphaRuTable = Trimmed(rs, "AruTable");
    d.FloatDiameter = Double(rs, "FloatDiameter");
    d.FloatMass = Double(rs, "FloatMass");
    d.FloatDensity = Double(rs, "FloatDensity");
    d.PressureDrop = Double(rs, "PressureDrop");
    d.IsFloatHorizontal = rs.GetBoolByName(Name("IsFloatHorizontal"));
    d.DampingManually = Long(rs, "DampingManually");
    d.DampingType = Long(rs, "DampingType");
    d.DampingTypeName = Trimmed(rs, "DampingTypeName");
    d.DoTemperatureCorrection = rs.GetBoolByName(Name("DoTemperatureCorrection"));

    if (!QueryRow(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders_security WHERE %1").arg(where.sql), where.params))
        return false;
    SecurityData& s = data.m_Security;
    s.OverrideRuMin = Long(rs, "OverrideRuMin");
    s.OverrideRuMax = Long(rs, "OverrideRuMax");
    s.OverrideRuTableMin = Long(rs, "OverrideRuTableMin");
    s.OverrideDeltaLimits = Long(rs, "OverrideDeltaLimits");
    s.OverrideSmallScaleLength = Long(rs, "OverrideSmallScaleLength");

    if (!Query(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders_revisions WHERE %1 ORDER BY RevisionNo").arg(where.sql), where.params))
        return false;
    // The entries are appended, not assigned, so this relies on the reset in LoadOrder having
    // emptied the list.
    while (rs.MoveNext())
        s.Revisions.append(RevisionEntry{Trimmed(rs, "RevisionName"), WallClock(rs.GetDateTimeByName(Name("RevisionDate"))),
                                         Trimmed(rs, "RevisionVersion")});

    if (!Query(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders_calculations WHERE %1 ORDER BY CalculationNo").arg(where.sql),
               where.params))
        return false;
    while (rs.MoveNext())
    {
        CalculationData calc;
        // The stored results are loaded along with the calculation, so it starts as neither
        // changed nor due for a new calculation.
        calc.NeedsRecalculation = 0;
        calc.IsModified = 0;
        calc.Name = Trimmed(rs, "CalculationName");
        calc.Type = Long(rs, "CalculationType");
        // Only the types 0 to 2 are accepted; a stored 7 becomes 0, so the rest of the program
        // does not meet an unknown type.
        if (calc.Type < 0 || calc.Type > 2)
            calc.Type = 0;
        calc.Version = Trimmed(rs, "ProgramVersion");
        calc.CoreVersion = Trimmed(rs, "CoreVersion");
        calc.DbVersion = Trimmed(rs, "DbVersion");
        calc.SubstDbVersion = Trimmed(rs, "SubstDbVersion");
        calc.IoConversionFactor = Double(rs, "IoConversionFactor");
        calc.IoMassFlowUnitId = Long(rs, "IoMassFlowUnitId");
        calc.IoVolumeFlowUnitId = Long(rs, "IoVolumeFlowUnitId");
        data.m_Calculations.append(calc);
    }
    rs.Close();

    // The physical values of the revision, read at once and handed out by their numbers.
    QHash<int, PhysicalValue> values;
    // No sort order is needed, as the rows are looked up by ValueId. Reading them in one statement
    // saves ten lookups in the database for each calculation.
    if (!Query(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders_physical_values WHERE %1").arg(where.sql), where.params))
        return false;
    while (rs.MoveNext())
        values.insert(Long(rs, "ValueId"), ReadPhysicalValue(rs));
    rs.Close();

    // The position i serves as CalculationNo, which matches because the save numbers the
    // calculations from 0 and the list was read in that order. This runs after the record set is
    // closed, since each call issues statements of its own.
    for (int i = 0; i < data.m_Calculations.size(); ++i)
        if (!LoadCalculationRows(data.m_Calculations[i], i, key, values))
            return false;
    // Without calculations there is nothing to select, and the index stays as the reset left it.
    if (!data.m_Calculations.isEmpty())
        data.m_CurrentCalculation = 0;
    return true;
}

// Fills one calculation in place: flow and substance for both sides, then the result row and its
// value rows. The physical values come from the table that LoadOrderRows has read beforehand. A
// missing row or number ends the load, because a calculation with gaps would look like a complete
// one.
bool CTqsProductionDb::LoadCalculationRows(CalculationData& calc, int calculationNo, const TqsOrderKey& key,
                                           const QHash<int, PhysicalValue>& values)
{
    const SqlPiece where = BuildKeyWhere(key, 1);
    // Parameters are bound by position: the four key values come first, then the calculation
    // number, and the loop below adds the side as the sixth. Each list is a copy, so the added
    // side does not pile up from one pass to the next.
    const QVariantList calcParams = QVariantList(where.params) << calculationNo;
    // An unknown number is logged and returns false without touching the target; the caller then
    // gives up the load instead of going on with a default value.
    const auto getValue = [&](int id, PhysicalValue& value) {
        const auto found = values.constFind(id);
        if (found != values.constEnd())
        {
            value = found.value();
            return true;
        }
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Error("GetPhysicalValue FAILED");
        return false;
    };
    CDynamicRecordSetOleDb rs;
    for (int j = 0; j < 2; ++j)
    {
        // The same parameters serve both statements of this pass, since FlowNo and SubstanceNo are
        // both the side j.
        const QVariantList params = QVariantList(calcParams) << j;
        if (!QueryRow(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders_flow_data WHERE %1 AND CalculationNo=? AND FlowNo=?").arg(where.sql),
                      params))
            return false;
        FlowData& flow = calc.Flow[j];
        // The number is read while the row is still open; the value itself is fetched after the
        // record set is closed.
        const int flowValueId = Long(rs, "FlowValueId");
        flow.FlowType = Long(rs, "FlowType");
        flow.VolumeReference = Long(rs, "VolumeReference");
        flow.MinFlow = Double(rs, "MinFlow");
        rs.Close();
        if (!getValue(flowValueId, flow.MaxFlow))
            return false;

        if (!QueryRow(__LINE__, rs,
                      QStringLiteral("SELECT * FROM tqs_orders_physical_data WHERE %1 AND CalculationNo=? AND SubstanceNo=?").arg(where.sql),
                      params))
            return false;
        SubstanceData& sub = calc.Substance[j];
        sub.Name = Trimmed(rs, "SubstanceName");
        sub.Formula = Trimmed(rs, "SubstanceFormula");
        sub.Concentration = Double(rs, "Concentration");
        sub.Aggregate = Long(rs, "Aggregate");
        sub.PressureReference = Long(rs, "PressureReference");
        sub.DensityReference = Long(rs, "DensityReference");
        sub.CompressibilityFactor = Double(rs, "CompressibilityFactor");
        // The four numbers are collected before the record set is closed. Their order here,
        // temperature, pressure, density, viscosity, is the one in which they are handed out
        // below.
        const int ids[4] = {Long(rs, "TemperatureId"), Long(rs, "PressureId"), Long(rs, "DensityId"), Long(rs, "ViscosityId")};
        rs.Close();
        if (!getValue(ids[0], sub.Temperature) || !getValue(ids[1], sub.Pressure) || !getValue(ids[2], sub.Density) ||
            !getValue(ids[3], sub.Viscosity))
            return false;
    }

    if (!QueryRow(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_orders_result_data WHERE %1 AND CalculationNo=?").arg(where.sql), calcParams))
        return false;
    CalculationResults& r = calc.Results;
    r.Ruppel[0] = Double(rs, "RuppelSubstance");
    r.Ruppel[1] = Double(rs, "RuppelReference");
    r.AlphaM[0] = Double(rs, "AlphaMSubstance");
    r.AlphaM[1] = Double(rs, "AlphaMReference");
    r.qMin[0] = Double(rs, "qMinSubstance");
    r.qMin[1] = Double(rs, "qMinReference");
    r.qMax[0] = Double(rs, "qMaxSubstance");
    r.qMax[1] = Double(rs, "qMaxReference");
    r.ScaleType = Long(rs, "ScaleType");
    r.ErrorCode = Long(rs, "TQS_ErrorCode");
    r.WarningCode = Long(rs, "TQS_WarningCode");
    r.WasTemperatureCorrectionApplied = Long(rs, "WasTemperatureCorrectionApplied");
    r.PressureDrop = Double(rs, "PressureDrop");

    if (!Query(__LINE__, rs,
               QStringLiteral("SELECT * FROM tqs_orders_result_values WHERE %1 AND CalculationNo=? ORDER BY ResultNo").arg(where.sql),
               calcParams))
        return false;
    // Emptied first, so that the list holds the stored rows and nothing else.
    r.ResultData.clear();
    while (rs.MoveNext())
    {
        ResultRow row;
        row.FlowSubstance = Double(rs, "FlowSubstance");
        row.FlowSubstanceCorrected = Double(rs, "FlowSubstanceCorrected");
        row.FlowReference = Double(rs, "FlowReference");
        row.FlowReferenceUncorrected = Double(rs, "FlowReferenceUncorrected");
        row.Delta = Double(rs, "Delta");
        row.AlphaSubstance = Double(rs, "AlphaSubstance");
        row.AlphaReference = Double(rs, "AlphaReference");
        row.OutputMa = Double(rs, "MA");
        row.ScaleLength = Double(rs, "ScaleLength");
        r.ResultData.append(row);
    }
    return true;
}

// Answers from m_KnownTables when it can and otherwise asks the database once. Names are kept in
// lower case, so different spellings share an entry. A table that is created or dropped after the
// first answer is not noticed while the entry exists.
bool CTqsProductionDb::HasTable(const QString& name)
{
    const QString key = name.toLower();
    const auto known = m_KnownTables.constFind(key);
    if (known != m_KnownTables.constEnd())
        return known.value();
    CDynamicRecordSetOleDb rs;
    // How tables are counted depends on the database engine, so the dialect supplies the statement
    // and the name is bound as its one parameter.
    if (!rs.Open(m_Session, CSqlDialect::TableCountSql(m_Session.GetEngine()), {name}) || !rs.MoveNext())
    {
        // A failed look returns false but leaves no entry, so the next call asks again.
        // HasOrderSystemTable uses the absence of the entry to tell a failure from a real "no".
        NoteFailure(rs);
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Log(rs.FailureLevel(), "Looking for the table %s failed: %s", qUtf8Printable(name), qUtf8Printable(rs.GetErrorText()));
        return false;
    }
    // Columns are counted from 1 here; the statement returns a number of tables, and 0 is
    // remembered as "not there".
    const bool found = rs.GetLong(1) > 0;
    m_KnownTables.insert(key, found);
    return found;
}

bool CTqsProductionDb::HasOrderSystemTable(const QString& table, const char* withoutIt)
{
    const QString key = table.toLower();
    // Must be read before HasTable, which adds the entry itself. Only a call that has just
    // obtained the first definite "no" goes on to the message; a later call finds the entry and
    // stays silent.
    const bool asked = m_KnownTables.contains(key);
    const bool found = HasTable(table);
    // A failed look is not an answer and was logged as an error.
    if (!found && !asked && m_KnownTables.contains(key))
    {
        // Said once per database, table and process: a bench's own database has no order system.
        static std::mutex lock;
        // m_KnownTables belongs to one object, so it cannot limit the message to once per process.
        // This set is shared by all objects, and the mutex guards it when several threads ask at
        // the same time.
        static QSet<QString> told;
        const QString database = m_DataSource.GetProperties().Describe();
        const std::lock_guard<std::mutex> guard(lock);
        // The line break keeps the database text and the table name apart, so two different pairs
        // cannot join to the same entry.
        if (!told.contains(database + QLatin1Char('\n') + table))
        {
            told.insert(database + QLatin1Char('\n') + table);
            m_Logger.SetLocation(__LINE__, TRACE_FILE)
                .Info("%s has no table %s of the order system: %s", qUtf8Printable(database), qUtf8Printable(table),
                      withoutIt);
        }
    }
    return found;
}

bool CTqsProductionDb::HasSerialNumberTable()
{
    return HasOrderSystemTable(QStringLiteral("seriennummern"), "the devices' lifetime serial numbers stay empty");
}

bool CTqsProductionDb::HasErpOrderData()
{
    return HasOrderSystemTable(QStringLiteral("allgemeineauftragsdaten"),
                               "the scale's conversions from the order system's data are not offered");
}

// Counts the devices first and then loads each one by its number. The numbers run from 0 because
// the save uses list positions, so the count alone is enough to address them.
bool CTqsProductionDb::LoadDevices(CTqsData& data, const TqsOrderKey& key)
{
    const SqlPiece where = BuildKeyWhere(key, 1);
    int count = 0;
    {
        // The record set lives only in this block, so it is closed before the statements for the
        // single devices begin.
        CDynamicRecordSetOleDb rs;
        if (!Query(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_devices WHERE %1 ORDER BY DeviceNo").arg(where.sql), where.params))
            return false;
        while (rs.MoveNext())
            ++count;
    }
    for (int d = 0; d < count; ++d)
    {
        // The new entry is addressed by the index that AddDevice returns and fetched anew in each
        // pass; a reference kept from an earlier pass could become invalid when the list grows.
        const int index = data.AddDevice(nullptr);
        if (!LoadDeviceRows(data.m_Devices[index], d, key))
            return false;
    }
    return true;
}

// The order of the steps matters: the scale's variables have to be in place before
// ForgetSktFillIns looks for the reference point, and the snapshot has to come last. Apart from
// the serial number, a failed statement fails the load.
bool CTqsProductionDb::LoadDeviceRows(DeviceEntry& device, int deviceNo, const TqsOrderKey& key)
{
    const SqlPiece where = BuildKeyWhere(key, 1);
    const QVariantList params = QVariantList(where.params) << deviceNo;
    CDynamicRecordSetOleDb rs;

    if (!QueryRow(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_devices WHERE %1 AND DeviceNo=?").arg(where.sql), params))
        return false;
    device.TagNo = Trimmed(rs, "TagNo");

    // The lifetime serial number comes from the order system; none found leaves it empty.
    const SqlPiece order = BuildKeyWhere(key, 0);
    // The serial number belongs to the order and not to a revision, so the key goes in without
    // one. NUMM counts from 1 while the devices count from 0: device 0 asks for NUMM 1. Open is
    // called directly and its failure only ends this condition, so the load goes on with an empty
    // number.
    if (HasSerialNumberTable() &&
        rs.Open(m_Session, QStringLiteral("SELECT SENR FROM seriennummern WHERE %1 AND NUMM=?").arg(order.sql),
                QVariantList(order.params) << deviceNo + 1) &&
        rs.MoveNext())
        device.LifetimeSerialNo = rs.GetString(1).trimmed();

    ScaleSettings& scale = device.Scale;
    if (!QueryRow(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_scales WHERE %1 AND DeviceNo=?").arg(where.sql), params))
        return false;
    scale.ScaleDefinitionFile = Trimmed(rs, "ScaleDefinitionFile");
    scale.ScaleDefinitionId = Long(rs, "ScaleDefinitionId");
    scale.AutoSelectSubdivisions = Long(rs, "AutoSelectSubdivisions");

    if (!Query(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_scales_layers WHERE %1 AND DeviceNo=? ORDER BY LayerId").arg(where.sql), params))
        return false;
    while (rs.MoveNext())
        scale.Layers.append(ScaleLayer{Long(rs, "LayerId"), Long(rs, "IsVisible"), Long(rs, "IsPrintable")});

    for (int scaleNo = 0; scaleNo < 2; ++scaleNo)
    {
        ScaleData& set = scale.ScaleData[scaleNo];
        const QVariantList scaleParams = QVariantList(params) << scaleNo;
        if (!QueryRow(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_scales_scales WHERE %1 AND DeviceNo=? AND ScaleNo=?").arg(where.sql),
                      scaleParams))
            return false;
        set.CalculationIdx = Long(rs, "CalculationIdx");
        set.NumSubdivisions = Long(rs, "NumSubdivisions");
        if (!Query(__LINE__, rs,
                   QStringLiteral("SELECT * FROM tqs_scales_data WHERE %1 AND DeviceNo=? AND ScaleNo=? ORDER BY DataNo").arg(where.sql),
                   scaleParams))
            return false;
        while (rs.MoveNext())
        {
            // Each row fills both lists, so after a load they have the same length and belong
            // together by index.
            set.FlowValues.append(Double(rs, "FlowValue"));
            set.SktValues.append(Double(rs, "SktValue"));
        }
    }

    if (!Query(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_scales_variables WHERE %1 AND DeviceNo=?").arg(where.sql), params))
        return false;
    const QChar separator = GetDecimalSeparator();
    while (rs.MoveNext())
    {
        const QString name = Trimmed(rs, "VariableName");
        QString value = Trimmed(rs, "VariableValue");
        // The reference points are numbers in the display form of the module's language.
        if ((name == QLatin1String("_RP1_SKT_") || name == QLatin1String("_RP2_SKT_")) && !value.isEmpty())
        {
            // Both possible separators are turned into the wanted one, so it does not matter how
            // the value was stored: with a comma as separator, "12.5" and "12,5" both become
            // "12,5". Other variables keep their text as stored.
            value.replace(QLatin1Char('.'), separator);
            value.replace(QLatin1Char(','), separator);
        }
        scale.Variables.insert(name, value);
    }

    if (!Query(__LINE__, rs,
               QStringLiteral("SELECT * FROM tqs_scales_properties WHERE %1 AND DeviceNo=? ORDER BY LayerId, ObjectId, PropertyName")
                   .arg(where.sql),
               params))
        return false;
    // Turns the flat rows back into properties. Because of the sort order, the items of one layer
    // and object follow each other: rows for (1,5), (1,5) and (2,1) become one property with two
    // items and one with a single item.
    ScaleProperty current;
    // The ids of -1 mean that no group has begun, so the first change of group adds nothing. A
    // group without usable items is dropped as well.
    const auto flush = [&]() {
        if (current.LayerId != -1 && current.ObjectId != -1 && !current.Items.isEmpty())
            scale.Properties.append(current);
    };
    while (rs.MoveNext())
    {
        const int layerId = Long(rs, "LayerId");
        const int objectId = Long(rs, "ObjectId");
        if (layerId != current.LayerId || objectId != current.ObjectId)
        {
            flush();
            current = ScaleProperty();
            current.LayerId = layerId;
            current.ObjectId = objectId;
        }
        const QString name = Trimmed(rs, "PropertyName");
        const QString value = Trimmed(rs, "PropertyValue");
        // The same rule as in the save: an item needs both a name and a value.
        if (!name.isEmpty() && !value.isEmpty())
            current.Items.append(ScalePropertyItem{name, value});
    }
    // The loop stores a group only when the next one begins, so the last group has to be added
    // here.
    flush();

    if (!Query(__LINE__, rs, QStringLiteral("SELECT * FROM tqs_transmitters_variables WHERE %1 AND DeviceNo=? ORDER BY VariableName").arg(where.sql),
               params))
        return false;
    while (rs.MoveNext())
    {
        TransmitterVariable v;
        v.name = Trimmed(rs, "VariableName");
        v.value = Trimmed(rs, "VariableValue");
        v.type = TransmitterType(Trimmed(rs, "VariableType"));
        // The table has no column for tqsid, so each loaded variable starts with -1.
        v.tqsid = -1;
        // A linearisation current nobody measured (a 0 that an earlier load filled in and a save
        // kept) comes back empty.
        if (v.name.indexOf(QLatin1String("Linearization.I_")) > 0 && !LinearizationSeries::IsRecordedCurrent(v.value))
            v.value.clear();
        device.Transmitter.SetVariable(v.name, v);
    }
    // Runs after the loop because the length of the series can be told only when all rows are
    // present, and before the snapshot, so that the cleared values count as the loaded state and
    // not as a change.
    ForgetSktFillIns(device);
    device.Transmitter.TakeSnapshot();
    return true;
}
