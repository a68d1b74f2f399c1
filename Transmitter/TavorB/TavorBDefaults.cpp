// The TavorB module's production defaults: the current device's selection, the calculation's
// operating fluid in the transmitter's units, the scale and the currents of an earlier
// linearisation, sent in one pass as the device's named transmitter values; then every page
// reloads from the document.
#include "TavorBModule.h"

#include "HartDefaults.h"
#include "HartPage.h"
#include "SubstanceDb.h"
#include "TqsData.h"

namespace
{
const QString kTavorBModel = QStringLiteral("TavorB");
// The transmitter's column in the unit tables.
const QString kTavorBColumn = QStringLiteral("TavorII");
const QString kTavorBDevice = QStringLiteral("Device");
const QString kTavorBProcess = QStringLiteral("PocessConditions");
const QString kTavorBLinearization = QStringLiteral("Linearization");
constexpr int kTavorBTagLength = 8;
} // namespace

BOOL CTavorBModule::LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb*)
{
    const auto source = DefaultsSource(calculationIndex, errorText);
    if (!source)
        return FALSE;
    const auto& [data, deviceIndex, device, calculation] = *source;
    const DeviceData& selection = data.m_DeviceData;
    CNamedValueEmitter sender(GetRolePage(HartPageRole::Device), kTavorBModel);

    // What the document lacks (no order, nothing chosen) the device keeps.
    sender.SendGiven(kTavorBDevice, QStringLiteral("SerialNo"), HartDefaultOrderPosition(data, deviceIndex));
    SendCatalogueCodes(sender, kTavorBDevice, selection);

    // The operating fluid in the transmitter's units, with unit code and unit text.
    const SubstanceData& substance = calculation.Substance[0];
    const SubstanceData& reference = calculation.Substance[1];
    const FlowData& flow = calculation.Flow[0];
    CUnitTableReader* units = m_substanceDb;
    const auto convert = [&](const PhysicalValue& value, int referenceKind, const char* table) {
        return CTqsData::ConvertUnit(value, referenceKind, units, QLatin1String(table), kTavorBColumn, &flow, &substance);
    };
    const auto sendConverted = [&](const char* name, const PhysicalValue& converted, bool withText) {
        // A density or viscosity of 0 is none the calculation gave: the device keeps its value and unit.
        if (converted.Value == 0.0 && (qstrcmp(name, "Density") == 0 || qstrcmp(name, "Viscosity") == 0))
        {
            sender.NotCalculated(kTavorBProcess, QLatin1String(name));
            return;
        }
        sender.Send(kTavorBProcess, QLatin1String(name), HartDefaultNumber(converted.Value));
        sender.Send(kTavorBProcess, QLatin1String(name) + QStringLiteral("Unit"), converted.UnitIndex);
        if (withText)
            sender.Send(kTavorBProcess, QLatin1String(name) + QStringLiteral("UnitTxt"), converted.UnitName);
    };
    const auto aggregate = [this](const SubstanceData& each) {
        return TableIndex(TableAggregate, (each.Aggregate & 2) ? 2 : 1);
    };
    sender.SendGiven(kTavorBProcess, QStringLiteral("SubstanceName"), ToUpperAscii(substance.Name));
    sender.Send(kTavorBProcess, QStringLiteral("Aggregate"), aggregate(substance));
    sender.Send(kTavorBProcess, QStringLiteral("AggregateReference"), aggregate(reference));
    sendConverted("Temperature", convert(substance.Temperature, 0, "Key_MDB_Factor_UTemperature"), false);
    sendConverted("Pressure", convert(substance.Pressure, substance.PressureReference, "Key_MDB_Factor_UPressure"), true);
    sender.Send(kTavorBProcess, QStringLiteral("PressureReference"),
                TableIndex(TablePressureReference, substance.PressureReference));
    sendConverted("Density", convert(substance.Density, substance.DensityReference, "Key_MDB_Factor_UDensity"), true);
    sender.Send(kTavorBProcess, QStringLiteral("DensityReference"),
                TableIndex(TableDensityReference, substance.DensityReference));
    sendConverted("Viscosity", convert(substance.Viscosity, 0, "Key_MDB_Factor_UViscosity"), true);
    sender.Send(kTavorBProcess, QStringLiteral("CompressibilityFactor"), HartDefaultNumber(substance.CompressibilityFactor));
    sender.Send(kTavorBProcess, QStringLiteral("FlowType"), TableIndex(TableFlowType, flow.FlowType));
    sender.Send(kTavorBProcess, QStringLiteral("FlowReference"), TableIndex(TableFlowReference, flow.VolumeReference));

    // The scale's tag number: eight characters of tag, the rest as description.
    const QString tag = device.Scale.Variables.value(QStringLiteral("TAG_NO"));
    sender.Send(kTavorBProcess, QStringLiteral("Tag"), tag.left(kTavorBTagLength));
    sender.Send(kTavorBProcess, QStringLiteral("Description"), tag.mid(kTavorBTagLength));

    // The flow range in the transmitter's flow unit; the minimum keeps the maximum's unit and its
    // share of the norm value. Without a maximum (none calculated yet, or none the transmitter's
    // unit can take: a volume flow without its norm density) the range goes whole or not at all:
    // neither its unit, its minimum nor a flow point is sent, and the device keeps its range.
    const PhysicalValue maximum = convert(flow.MaxFlow, 0, "Key_MDB_Factor_UFlowRate");
    PhysicalValue minimumFlow = flow.MaxFlow;
    minimumFlow.Value = flow.MinFlow;
    minimumFlow.NormValue = flow.MaxFlow.Value != 0.0 ? flow.MinFlow / flow.MaxFlow.Value * flow.MaxFlow.NormValue : 0.0;
    const PhysicalValue minimum = convert(minimumFlow, 0, "Key_MDB_Factor_UFlowRate");
    const bool withRange = maximum.Value != 0.0;
    sender.SendCalculated(kTavorBLinearization, QStringLiteral("FlowMax"), maximum.Value, HartDefaultNumber(maximum.Value));
    if (withRange)
    {
        sender.Send(kTavorBLinearization, QStringLiteral("FlowMin"), HartDefaultNumber(minimum.Value));
        sender.Send(kTavorBLinearization, QStringLiteral("FlowUnit"), maximum.UnitIndex);
    }
    else
    {
        sender.NotCalculated(kTavorBLinearization, QStringLiteral("FlowMin"));
        sender.NotCalculated(kTavorBLinearization, QStringLiteral("FlowUnit"));
    }
    sender.Send(kTavorBLinearization, QStringLiteral("ScaleSelection"),
                TableIndex(TableScaleSelection, calculation.Results.ScaleType));
    sender.Send(kTavorBLinearization, QStringLiteral("ScaleDivisions"),
                TableIndex(TableScaleDivisions, device.Scale.ScaleData[0].NumSubdivisions));

    // Thirteen rows: the flow points of the results, the scale values packed with the rest point
    // (only as far as there are results), the currents of an earlier linearisation.
    const QList<ResultRow>& results = calculation.Results.ResultData;
    const int resultCount = static_cast<int>(results.size());
    for (int i = 0; i < HartDefaultRowCount; ++i)
        sender.SendRow(kTavorBLinearization, "Q",
                       {i, i < resultCount ? HartDefaultNumber(results[i].FlowSubstance) : QString(),
                        withRange || i >= resultCount});
    QList<double> scale = device.Scale.ScaleData[0].SktValues;
    for (int i = resultCount; i < scale.size(); ++i)
        scale[i] = 0.0;
    const QString restPoint = device.Scale.Variables.value(QStringLiteral("_RP1_SKT_"), QStringLiteral("0"));
    for (const HartDefaultRow& row : PackScaleRows(scale, restPoint))
        sender.Send(kTavorBLinearization, HartDefaultRowName("SKT", row.index), row.text);
    for (const HartDefaultRow& row : StoredCurrentRows(device, kTavorBModel, calculation, m_substanceDb))
        sender.Send(kTavorBLinearization, HartDefaultRowName("I", row.index), row.text);

    for (int i = 0; CHartPage* page = GetHartPage(i); ++i)
        page->setData();
    TellNotTransferred(sender);
    return TRUE;
}
