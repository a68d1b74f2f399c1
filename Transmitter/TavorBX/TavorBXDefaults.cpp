// The TavorBX module's production defaults: what the calibration program knows about the current
// device (its selection, the calculation, the scale and the order) sent in one pass as the
// device's named transmitter values, then every page reloads from the document.
#include "TavorBXModule.h"

#include "DoubleFormat.h"
#include "HartDefaults.h"
#include "HartPage.h"
#include "SubstanceDb.h"
#include "TqsData.h"

#include <cmath>

namespace
{
const QString kTavorBXModel = QStringLiteral("TavorBX");
const QString kTavorBXDevice = QStringLiteral("Device");
const QString kTavorBXProcess = QStringLiteral("PocessConditions");
const QString kTavorBXLinearization = QStringLiteral("Linearization");
constexpr int kTavorBXTagLength = 8;

QString TavorBXRowName(const char* column, int row)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(column)).arg(row, 2, 10, QLatin1Char('0'));
}
} // namespace

BOOL CTavorBXModule::LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb*)
{
    if (!CheckDefaults(calculationIndex, errorText))
        return FALSE;
    CTqsData& data = *m_hostData;
    const int deviceIndex = data.m_CurrentDevice;
    const DeviceEntry& device = data.m_Devices[deviceIndex];
    const CalculationData& calculation = data.m_Calculations[calculationIndex];
    const DeviceData& selection = data.m_DeviceData;
    CNamedValueEmitter sender(GetRolePage(HartPageRole::Device), kTavorBXModel);

    const QString special = QStringLiteral("M2Special");
    sender.Send(kTavorBXDevice, QStringLiteral("SerialNo"), device.LifetimeSerialNo);
    sender.Send(kTavorBXDevice, QStringLiteral("DeviceType"),
                LoadTableRecord(selection.DeviceTypeId, QStringLiteral("TQS_Type_Extra_Data"), QStringLiteral("Id"), special));
    sender.Send(kTavorBXDevice, QStringLiteral("Display"), selection.IndicatorId);
    sender.Send(kTavorBXDevice, QStringLiteral("ConeSize"), selection.ConeSize);
    sender.Send(kTavorBXDevice, QStringLiteral("ConeType"),
                LoadTableRecord(selection.ConeId, QStringLiteral("TQS_Cone_Extra_Data"), QStringLiteral("TQS_ID"), special));
    sender.Send(kTavorBXDevice, QStringLiteral("FloatShape"),
                LoadTableRecord(selection.FloatId, QStringLiteral("TQS_Float_Extra_Data"), QStringLiteral("TQS_ID"), special));
    sender.Send(kTavorBXDevice, QStringLiteral("FloatMaterial"),
                LoadTableRecord(selection.FloatMaterialId, QStringLiteral("TQS_FloatMaterial_Extra_Data"),
                                QStringLiteral("FloatMaterialId"), special));
    sender.Send(kTavorBXDevice, QStringLiteral("TypeCode"), TypeCodeText());

    // The operating fluid in the transmitter's units.
    const SubstanceData& substance = calculation.Substance[0];
    const FlowData& flow = calculation.Flow[0];
    CUnitTableReader* units = m_substanceDb;
    const auto convert = [&](const PhysicalValue& value, int reference, const char* table) {
        return CTqsData::ConvertUnit(value, reference, units, QLatin1String(table), kTavorBXModel, &flow, &substance);
    };
    const auto sendConverted = [&](const char* name, const PhysicalValue& converted) {
        sender.Send(kTavorBXProcess, QLatin1String(name), HartDefaultNumber(converted.Value));
        sender.Send(kTavorBXProcess, QLatin1String(name) + QStringLiteral("Unit"), converted.UnitIndex);
    };
    sender.Send(kTavorBXProcess, QStringLiteral("SubstanceName"), substance.Name);
    sendConverted("Temperature", convert(substance.Temperature, 0, "Key_MDB_Factor_UTemperature"));
    sendConverted("Pressure", convert(substance.Pressure, substance.PressureReference, "Key_MDB_Factor_UPressure"));
    const int pressureReference = TableIndex(CHartPage::TablePressureReference, substance.PressureReference);
    sender.Send(kTavorBXProcess, QStringLiteral("PressureReference"), pressureReference);
    sendConverted("Density", convert(substance.Density, substance.DensityReference, "Key_MDB_Factor_UDensity"));
    const int densityReference = TableIndex(CHartPage::TableDensityReference, substance.DensityReference);
    sender.Send(kTavorBXProcess, QStringLiteral("DensityReference"), densityReference);
    sendConverted("Viscosity", convert(substance.Viscosity, 0, "Key_MDB_Factor_UViscosity"));
    sender.Send(kTavorBXProcess, QStringLiteral("CompressibilityFactor"), HartDefaultNumber(substance.CompressibilityFactor));
    const int flowType = TableIndex(CHartPage::TableFlowType, flow.FlowType);
    const int flowReference = TableIndex(CHartPage::TableFlowReference, flow.VolumeReference);
    sender.Send(kTavorBXProcess, QStringLiteral("FlowType"), flowType);
    sender.Send(kTavorBXProcess, QStringLiteral("FlowReference"), flowReference);

    // The tag number of the scale: eight characters of tag, the rest as description.
    const QString tag = device.Scale.Variables.value(QStringLiteral("TAG_NO"));
    sender.Send(kTavorBXProcess, QStringLiteral("Tag"), tag.left(kTavorBXTagLength));
    sender.Send(kTavorBXProcess, QStringLiteral("Description"), tag.mid(kTavorBXTagLength));
    // The message carries the order and position that the device page shows again.
    sender.Send(kTavorBXProcess, QStringLiteral("Message"),
                QStringLiteral("P/A: %1").arg(data.GetDeviceCommissionNo(deviceIndex + 1)));

    // The upper range value in the transmitter's unit, and the ratio of the document's flows to it.
    const PhysicalValue& maximum = flow.MaxFlow;
    const PhysicalValue converted = convert(maximum, 0, "Key_MDB_Factor_UFlowRate");
    sender.Send(kTavorBXLinearization, QStringLiteral("FlowMax"), HartDefaultNumber(converted.Value, 5));
    sender.Send(kTavorBXLinearization, QStringLiteral("FlowUnit"), converted.UnitIndex);
    sender.Send(kTavorBXLinearization, QStringLiteral("FlowType"), flowType);
    sender.Send(kTavorBXLinearization, QStringLiteral("FlowReference"), flowReference);
    sender.Send(kTavorBXLinearization, QStringLiteral("PressureReference"), pressureReference);
    sender.Send(kTavorBXLinearization, QStringLiteral("DensityReference"), densityReference);
    sender.Send(kTavorBXLinearization, QStringLiteral("AggregateSubstance"),
                TableIndex(CHartPage::TableAggregate, (calculation.Substance[0].Aggregate & 2) ? 2 : 1));
    sender.Send(kTavorBXLinearization, QStringLiteral("AggregateReference"),
                TableIndex(CHartPage::TableAggregate, (calculation.Substance[1].Aggregate & 2) ? 2 : 1));

    const bool withRatio =
        converted.Value != 0.0 && RoundSignificant(std::fabs(maximum.Value - converted.Value), 4) > 0.0;
    const double ratio = withRatio ? maximum.Value / converted.Value : 0.0;
    QList<double> points;
    for (const ResultRow& row : calculation.Results.ResultData)
        points << row.FlowSubstance;
    for (const HartDefaultRow& row : FlowPointRows(points, converted.Value, withRatio, ratio))
        sender.Send(kTavorBXLinearization, TavorBXRowName("Q", row.index), row.text);
    QString restPoint = device.Scale.Variables.value(QStringLiteral("_RP1_SKT_"), QStringLiteral("0"));
    restPoint.replace(QLatin1Char(','), QLatin1Char('.'));
    const QList<double>& scale = device.Scale.ScaleData[0].SktValues;
    for (const HartDefaultRow& row : PackScaleRows(scale, restPoint))
        sender.Send(kTavorBXLinearization, TavorBXRowName("SKT", row.index), row.text);
    const CTqsTransmitterData& values = device.Transmitter;
    const auto current = [&values](int i) {
        const QString name = QStringLiteral("Linearization.") + TavorBXRowName("I", i);
        const QString stored = values.GetSnapshotValue(kTavorBXModel + QLatin1Char('.') + name);
        return stored.isEmpty() ? values.GetSnapshotValue(QStringLiteral("TEMP.") + name) : stored;
    };
    for (const HartDefaultRow& row : CurrentRows(static_cast<int>(calculation.Results.ResultData.size()), current))
        sender.Send(kTavorBXLinearization, TavorBXRowName("I", row.index), row.text);

    for (int i = 0; CHartPage* page = GetHartPage(i); ++i)
        page->setData();
    return TRUE;
}
