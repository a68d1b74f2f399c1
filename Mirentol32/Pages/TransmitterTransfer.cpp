#include "TransmitterTransfer.h"

#include "DoubleFormat.h"
#include "FileNumber.h"
#include "LinearizationSeries.h"
#include "NormValues.h"
#include "TqsData.h"

#include <QHash>

#include <functional>
#include <optional>

namespace TransmitterTransfer
{
QString DocumentModel(const QString& deviceType, bool partnerEdition)
{
    const int dash = deviceType.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0)
        return QString();
    QString model = deviceType.mid(dash + 1);
    const QString debug = QStringLiteral("_DEBUG");
    if (const int at = model.indexOf(debug); at > 0)
        model.remove(at, debug.size());
    model = model.section(QLatin1Char(' '), 0, 0);
    if (partnerEdition)
    {
        if (model == QLatin1String("KelvoBX"))
            return QStringLiteral("TavorBX");
        if (model == QLatin1String("KelvoB"))
            return QStringLiteral("TavorB");
    }
    return model;
}

namespace
{
// What one transfer works on: the document, the device the writes go to, the calculation and the
// values gathered for after the loop.
struct TransferState
{
    CTqsData& data;
    const Options& options;
    int device;
    CalculationData& calculation;
    QList<double> q;
    QString tag;
    int displayId = 0;

    DeviceEntry& Device() { return data.m_Devices[device]; }
    SubstanceData& Substance() { return calculation.Substance[0]; }
    FlowData& Flow() { return calculation.Flow[0]; }
    // A device number of the document (1 for the first) becomes the target of later writes.
    void ChooseDevice(int number)
    {
        if (number - 1 >= 0 && number - 1 < data.m_Devices.size())
        {
            device = number - 1;
            data.m_CurrentDevice = device;
        }
    }
};

int TransferInt(const QString& text)
{
    int value = 0;
    LeadingFileInt(text.toUtf8().constData(), value);
    return value;
}

double TransferNumber(const QString& text)
{
    double value = 0.0;
    LeadingFileNumber(text.toUtf8().constData(), value);
    return value;
}

// The number in the last two characters of a series key ("Linearization.Q_07" gives 7).
int TransferRow(const QString& key) { return TransferInt(key.right(2)); }

void TransferSetRow(QList<double>& list, int row, double value)
{
    if (row < 0)
        return;
    while (list.size() <= row)
        list.append(0.0);
    list[row] = value;
}

// "Device.SerialNo": "[x/]PA.DDDR" names the order, the device and its revision; any other text is
// the device's own serial number.
void TransferSerialNo(TransferState& s, const TransmitterVariable& v)
{
    QString text = v.value;
    if (text.isEmpty() || !text.at(0).isDigit())
    {
        s.Device().LifetimeSerialNo = text;
        return;
    }
    if (const int slash = text.indexOf(QLatin1Char('/')); slash >= 0)
        text = text.mid(slash + 1);
    QString rest;
    if (const int dot = text.indexOf(QLatin1Char('.')); dot >= 0)
    {
        s.data.m_Commission.PaNo = text.left(dot);
        rest = text.mid(dot + 1);
    }
    else
    {
        s.data.m_Commission.PaNo.clear();
        rest = text;
    }
    if (rest.size() > 3)
    {
        s.data.m_Commission.RevisionIndex = static_cast<uint16_t>(TransferInt(rest.right(1)));
        rest.chop(1);
    }
    else
        s.data.m_Commission.RevisionIndex = 0;
    s.ChooseDevice(TransferInt(rest));
}

// "PocessConditions.Message": "PO: PA.DDD" names the order and the device.
void TransferOrderMessage(TransferState& s, const TransmitterVariable& v)
{
    if (!v.value.startsWith(QLatin1String("PO:")))
        return;
    QString text = v.value.mid(3);
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    const int dot = text.indexOf(QLatin1Char('.'));
    s.data.m_Commission.PaNo = dot >= 0 ? text.left(dot) : text;
    if (dot >= 0)
        s.ChooseDevice(TransferInt(text.mid(dot + 1)));
}

void TransferAggregate(TransferState& s, const TransmitterVariable& v)
{
    s.Substance().Aggregate = v.tqsid;
    if (v.tqsid & 1)
        SetWaterDefaults(&s.calculation, 1, s.options.plainUnitDigits);
    else
        SetAirDefaults(&s.calculation, 1, s.options.plainUnitDigits);
}

// "Linearization.FlowUnit": the maximum's unit by its catalogue id. A value kept without its id (a
// record loaded again) names its unit by the model's code. The unit comes with its conversion, so
// that the maximum's norm value is computed in the unit it now has.
void TransferFlowUnit(TransferState& s, const TransmitterVariable& v)
{
    int id = v.tqsid;
    bool isCode = false;
    const int code = v.value.trimmed().toInt(&isCode);
    if (id <= 0 && isCode && s.options.units)
        if (const FlowRateUnit* unit = LinearizationSeries::FlowUnits::Read(s.options.units)
                                           .OfCode(v.name.section(QLatin1Char('.'), 0, 0), code))
            id = unit->id;
    PhysicalValue& maximum = s.Flow().MaxFlow;
    maximum.UnitIndex = id;
    if (id > 0 && s.options.units)
        s.options.units->ReadFlowRateUnit(id, &maximum, false);
}

using TransferTarget = std::function<void(TransferState&, const TransmitterVariable&)>;

// The keys of the full transfer, spelled as the modules store them.
const QHash<QString, TransferTarget>& TransferKeys()
{
    static const QHash<QString, TransferTarget> keys = [] {
        QHash<QString, TransferTarget> k;
        k.insert(QStringLiteral("Device.SerialNo"), TransferSerialNo);
        k.insert(QStringLiteral("Device.DeviceType"),
                 [](TransferState& s, const TransmitterVariable& v) { s.data.m_DeviceData.DeviceTypeId = v.tqsid; });
        k.insert(QStringLiteral("Device.Display"), [](TransferState& s, const TransmitterVariable& v) {
            s.data.m_DeviceData.IndicatorId = v.tqsid;
            s.displayId = v.tqsid;
        });
        k.insert(QStringLiteral("Device.ConeSize"),
                 [](TransferState& s, const TransmitterVariable& v) { s.data.m_DeviceData.ConeSize = v.tqsid; });
        k.insert(QStringLiteral("Device.ConeType"),
                 [](TransferState& s, const TransmitterVariable& v) { s.data.m_DeviceData.ConeId = v.tqsid; });
        k.insert(QStringLiteral("Device.FloatShape"),
                 [](TransferState& s, const TransmitterVariable& v) { s.data.m_DeviceData.FloatId = v.tqsid; });
        k.insert(QStringLiteral("Device.FloatMaterial"),
                 [](TransferState& s, const TransmitterVariable& v) { s.data.m_DeviceData.FloatMaterialId = v.tqsid; });
        k.insert(QStringLiteral("PocessConditions.Tag"),
                 [](TransferState& s, const TransmitterVariable& v) { s.tag.prepend(v.value); });
        k.insert(QStringLiteral("PocessConditions.Message"), TransferOrderMessage);
        k.insert(QStringLiteral("PocessConditions.Description"),
                 [](TransferState& s, const TransmitterVariable& v) { s.tag.append(v.value); });
        k.insert(QStringLiteral("PocessConditions.Aggregate"), TransferAggregate);
        k.insert(QStringLiteral("Linearization.AggregateSubstance"), TransferAggregate);
        k.insert(QStringLiteral("PocessConditions.AggregateReference"),
                 [](TransferState& s, const TransmitterVariable& v) { s.calculation.Substance[1].Aggregate = v.tqsid; });
        k.insert(QStringLiteral("PocessConditions.SubstanceName"), [](TransferState& s, const TransmitterVariable& v) {
            s.Substance().Name = v.value;
            s.Substance().Formula.clear();
        });
        // The physical values: value, unit index and unit name.
        const struct
        {
            const char* name;
            PhysicalValue SubstanceData::*member;
        } physical[] = {{"Temperature", &SubstanceData::Temperature},
                        {"Pressure", &SubstanceData::Pressure},
                        {"Density", &SubstanceData::Density},
                        {"Viscosity", &SubstanceData::Viscosity}};
        for (const auto& p : physical)
        {
            const QString base = QStringLiteral("PocessConditions.") + QLatin1String(p.name);
            const auto member = p.member;
            k.insert(base, [member](TransferState& s, const TransmitterVariable& v) {
                (s.Substance().*member).Value = TransferNumber(v.value);
            });
            k.insert(base + QStringLiteral("Unit"), [member](TransferState& s, const TransmitterVariable& v) {
                (s.Substance().*member).UnitIndex = v.tqsid;
            });
            if (member != &SubstanceData::Temperature)
                k.insert(base + QStringLiteral("UnitTxt"), [member](TransferState& s, const TransmitterVariable& v) {
                    (s.Substance().*member).UnitName = v.value;
                });
        }
        k.insert(QStringLiteral("PocessConditions.PressureReference"),
                 [](TransferState& s, const TransmitterVariable& v) { s.Substance().PressureReference = v.tqsid; });
        k.insert(QStringLiteral("PocessConditions.DensityReferrence"),
                 [](TransferState& s, const TransmitterVariable& v) { s.Substance().DensityReference = v.tqsid; });
        k.insert(QStringLiteral("PocessConditions.CompressibilityFactor"),
                 [](TransferState& s, const TransmitterVariable& v) {
                     s.Substance().CompressibilityFactor = TransferNumber(v.value);
                 });
        k.insert(QStringLiteral("PocessConditions.FlowType"),
                 [](TransferState& s, const TransmitterVariable& v) { s.Flow().FlowType = v.tqsid; });
        k.insert(QStringLiteral("PocessConditions.FlowReference"),
                 [](TransferState& s, const TransmitterVariable& v) { s.Flow().VolumeReference = v.tqsid; });
        k.insert(QStringLiteral("Linearization.FlowMax"),
                 [](TransferState& s, const TransmitterVariable& v) { s.Flow().MaxFlow.Value = TransferNumber(v.value); });
        k.insert(QStringLiteral("Linearization.FlowMin"),
                 [](TransferState& s, const TransmitterVariable& v) { s.Flow().MinFlow = TransferNumber(v.value); });
        k.insert(QStringLiteral("Linearization.FlowUnit"), TransferFlowUnit);
        k.insert(QStringLiteral("Linearization.ScaleSelection"), [](TransferState& s, const TransmitterVariable& v) {
            s.calculation.Results.ScaleType = TransferInt(v.value) + 1;
        });
        k.insert(QStringLiteral("Linearization.ScaleDivisions"), [](TransferState& s, const TransmitterVariable& v) {
            s.Device().Scale.ScaleData[0].NumSubdivisions = v.tqsid;
        });
        return k;
    }();
    return keys;
}
} // namespace

bool ToDocument(CTqsData& data, const Options& options, bool* heldTable, bool* fitsRecord)
{
    const int device = data.m_CurrentDevice;
    const int calculation = data.m_CurrentCalculation;
    if (device < 0 || device >= data.m_Devices.size() || data.m_Devices[device].Transmitter.IsEmpty() ||
        calculation < 0 || calculation >= data.m_Calculations.size())
        return false;

    // The values of the device current now; the writes follow the device the values name.
    const QList<TransmitterVariable> values = data.m_Devices[device].Transmitter.GetVariables();
    TransferState s{data, options, device, data.m_Calculations[calculation], {}, {}, 0};
    const QString q = QStringLiteral("Linearization.Q_");
    for (const TransmitterVariable& v : values)
    {
        const int dot = v.name.indexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        if (!options.model.isEmpty() && v.name.left(dot) != options.model)
            continue;
        const QString key = v.name.mid(dot + 1);
        if (options.full)
        {
            const auto& keys = TransferKeys();
            if (const auto target = keys.constFind(key); target != keys.constEnd())
                (*target)(s, v);
            else if (key.startsWith(q))
                TransferSetRow(s.q, TransferRow(key), TransferNumber(v.value));
        }
    }

    ScaleData& scale = s.Device().Scale.ScaleData[0];
    if (options.full)
    {
        if (s.displayId > 0)
        {
            data.m_DeviceData.OutputSignalId = 3;
            data.ApplyDefaultScaleDefinition(options.programDb);
        }
        while (!s.q.isEmpty() && s.q.last() == 0.0)
            s.q.removeLast();
        if (!s.q.isEmpty())
        {
            QList<ResultRow>& rows = s.calculation.Results.ResultData;
            if (rows.size() != s.q.size())
                InitResultRows(&s.calculation.Results, static_cast<int>(s.q.size()));
            scale.FlowValues.clear();
            for (int j = 0; j < s.q.size() && j < rows.size(); ++j)
            {
                rows[j].FlowSubstance = s.q[j];
                scale.FlowValues.append(s.q[j]);
            }
        }
        s.Device().TagNo = s.tag.left(15);
        UpdateNormValues(&s.calculation);
    }
    // The module's SKT series is the scale positions followed by the reference point, read as every
    // series is: a device's table ends in its rest point, also one at 0; values without the table's
    // flows are read as the record's calibration points, with the record's rest point. The table is
    // the model's, all of it.
    const LinearizationSeries::StoredTable table = LinearizationSeries::TableOf(values, options.model, false);
    const auto rows = table.Rows();
    DeviceEntry& target = s.Device();
    const LinearizationSeries::SktSeries series = LinearizationSeries::ReadTableSkts(
        rows, LinearizationSeries::SeriesNumber(target.Scale.Variables.value(QStringLiteral("_RP1_SKT_"))));
    // A series without a rest point (a record's lone mark) holds its marks all the same.
    const bool held = series.restPoint || !series.marks.isEmpty();
    const auto takeRestPoint = [&target](const std::optional<double>& restPoint) {
        if (restPoint)
            target.Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), FormatSignificantPoint(*restPoint, 0, true));
    };
    bool fits = true;
    const QList<ResultRow>& calculated = s.calculation.Results.ResultData;
    if (options.full || calculated.isEmpty())
    {
        // The record's flows are the table's own, or it has none the marks could stand at.
        if (held)
        {
            scale.SktValues = series.marks;
            takeRestPoint(series.restPoint);
        }
    }
    else if (const LinearizationSeries::TableCurrents paired = LinearizationSeries::ReadTableCurrents(
                 table, LinearizationSeries::CalculationFlows(s.calculation),
                 LinearizationSeries::UnitsFor(table, options.units), LinearizationSeries::PointsOf(target));
             paired.namesFlows)
    {
        // Each mark from the row at its flow; a mark no row stands at stays as it was.
        fits = paired.fits;
        if (held && fits)
        {
            for (qsizetype k = 0; k < calculated.size(); ++k)
                if (paired.AtFlow(k))
                    if (const auto skt = LinearizationSeries::SeriesNumber(rows(LinearizationSeries::TableRowName("SKT", paired.rowAt[k]))))
                    {
                        while (scale.SktValues.size() <= k)
                            scale.SktValues.append(0.0);
                        scale.SktValues[k] = *skt;
                    }
            takeRestPoint(LinearizationSeries::SeriesNumber(rows(LinearizationSeries::TableRowName("SKT", paired.restRow))));
        }
    }
    else
    {
        // A table without flows stands by its places: only as many marks as the scale has fit it.
        fits = scale.FlowValues.isEmpty() || series.marks.size() == scale.FlowValues.size();
        if (held && fits)
        {
            scale.SktValues = series.marks;
            takeRestPoint(series.restPoint);
        }
    }
    if (heldTable)
        *heldTable = held;
    if (fitsRecord)
        *fitsRecord = !held || fits;
    return true;
}
} // namespace TransmitterTransfer
