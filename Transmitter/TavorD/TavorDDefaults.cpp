// The TavorD module's defaults: what the calibration program knows about the current device (its
// selection and order data, the production and program databases, the calculation) sent as the
// device's named transmitter values, in one operation, before the transmitter is configured.
#include "TavorDModule.h"

#include "DoubleFormat.h"
#include "HartDefaults.h"
#include "HartPage.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "TqsProductionDb.h"

#include <cmath>

namespace
{
const QString kTavorDModel = QStringLiteral("TavorD");
const QString kTavorDDevice = QStringLiteral("Device");
const QString kTavorDProcess = QStringLiteral("PocessConditions");
const QString kTavorDOutput = QStringLiteral("OutputValues");
const QString kTavorDLinearization = QStringLiteral("Linearization");

constexpr int kTavorDTableAggregate = 1547;
constexpr int kTavorDTableDensityReference = 1548;
constexpr int kTavorDTableFlowReference = 1549;
constexpr int kTavorDTableFlowType = 1550;
constexpr int kTavorDTablePressureReference = 1553;
constexpr int kTavorDTagLength = 8;

// Counter units in the HART unit codes: litres, cubic metres, kilograms.
constexpr int kTavorDCounterLitres = 41;
constexpr int kTavorDCounterCubicMetres = 43;
constexpr int kTavorDCounterKilograms = 61;

QString TavorDRowName(const char* prefix, int row)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(row, 2, 10, QLatin1Char('0'));
}
} // namespace

BOOL CTavorDModule::LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb)
{
    if (!CheckDefaults(calculationIndex, errorText))
        return FALSE;
    CTqsData& data = *m_hostData;
    const int deviceIndex = data.m_CurrentDevice;
    const DeviceEntry& device = data.m_Devices[deviceIndex];
    const CalculationData& calculation = data.m_Calculations[calculationIndex];
    const SubstanceData& substance = calculation.Substance[0];
    const FlowData& flow = calculation.Flow[0];
    CUnitTableReader* units = m_substanceDb;
    CNamedValueEmitter sender(GetRolePage(HartPageRole::Device), kTavorDModel);

    // The device.
    sender.Send(kTavorDDevice, QStringLiteral("ProductionOrder"), data.GetDeviceCommissionNo(deviceIndex + 1));
    sender.Send(kTavorDDevice, QStringLiteral("SerialNo"), device.LifetimeSerialNo);
    const DeviceData& selection = data.m_DeviceData;
    SendCatalogueCodes(sender, kTavorDDevice, selection);
    sender.Send(kTavorDDevice, QStringLiteral("TypeCode"), TypeCodeText());

    // The operating fluid in the transmitter's units.
    sender.Send(kTavorDProcess, QStringLiteral("SubstanceName"), substance.Name);
    const auto convert = [&](const PhysicalValue& value, int reference, const char* table) {
        return CTqsData::ConvertUnit(value, reference, units, QLatin1String(table), kTavorDModel, &flow, &substance);
    };
    const auto sendConverted = [&](const char* name, const PhysicalValue& converted) {
        sender.Send(kTavorDProcess, QLatin1String(name), HartDefaultNumber(converted.Value));
        sender.Send(kTavorDProcess, QLatin1String(name) + QStringLiteral("Unit"), converted.UnitIndex);
    };
    sendConverted("Temperature", convert(substance.Temperature, 0, "Key_MDB_Factor_UTemperature"));
    sendConverted("Pressure", convert(substance.Pressure, substance.PressureReference, "Key_MDB_Factor_UPressure"));
    const int pressureReference = TableIndex(kTavorDTablePressureReference, substance.PressureReference);
    sender.Send(kTavorDProcess, QStringLiteral("PressureReference"), pressureReference);
    sendConverted("Density", convert(substance.Density, substance.DensityReference, "Key_MDB_Factor_UDensity"));
    const int densityReference = TableIndex(kTavorDTableDensityReference, substance.DensityReference);
    sender.Send(kTavorDProcess, QStringLiteral("DensityReference"), densityReference);
    sendConverted("Viscosity", convert(substance.Viscosity, 0, "Key_MDB_Factor_UViscosity"));
    sender.Send(kTavorDProcess, QStringLiteral("CompressibilityFactor"), HartDefaultNumber(substance.CompressibilityFactor));
    const int flowType = TableIndex(kTavorDTableFlowType, flow.FlowType);
    const int flowReference = TableIndex(kTavorDTableFlowReference, flow.VolumeReference);
    sender.Send(kTavorDProcess, QStringLiteral("FlowType"), flowType);
    sender.Send(kTavorDProcess, QStringLiteral("FlowReference"), flowReference);

    // The tag: the scale's field, the device's tag number, the production database's, in turn;
    // eight characters of tag, the rest is the description.
    const TqsOrderKey orderKey = productionDb ? CTqsProductionDb::MakeOrderKey(data) : TqsOrderKey();
    QString tag = device.Scale.Variables.value(QStringLiteral("TAG_NO"));
    if (tag.isEmpty())
        tag = device.TagNo;
    if (tag.isEmpty() && productionDb)
        tag = productionDb->GetTagNumber(orderKey, deviceIndex);
    if (!tag.isEmpty())
    {
        sender.Send(kTavorDProcess, QStringLiteral("Tag"), tag.left(kTavorDTagLength));
        sender.Send(kTavorDProcess, QStringLiteral("Description"), tag.mid(kTavorDTagLength));
    }

    double ioFactor = 0.0;
    int ioMassUnit = 0;
    int ioVolumeUnit = 0;
    CTqsData::ComputeIoConversion(&calculation, units, kTavorDModel, &ioFactor, &ioMassUnit, &ioVolumeUnit);
    sender.Send(kTavorDProcess, QStringLiteral("IOVolumeFlowUnit"), ioVolumeUnit);
    sender.Send(kTavorDProcess, QStringLiteral("IOMassFlowUnit"), ioMassUnit);
    sender.Send(kTavorDProcess, QStringLiteral("IOConversionFactor"), HartDefaultNumber(ioFactor));
    if (productionDb)
        if (const QString pdTag = productionDb->GetPdTag(orderKey, deviceIndex); !pdTag.isEmpty())
            sender.Send(kTavorDProcess, QStringLiteral("PDTag"), pdTag);

    // The maximum flow in the transmitter's unit; a conversion that changes nothing in four
    // significant digits (or ends at zero) counts as none.
    const PhysicalValue& maximum = flow.MaxFlow;
    const PhysicalValue convertedMaximum = convert(maximum, 0, "Key_MDB_Factor_UFlowRate");
    const bool converted = RoundSignificant(std::fabs(maximum.Value - convertedMaximum.Value), 4) > 0.0 &&
                           convertedMaximum.Value != 0.0;
    const double flowMax = converted ? convertedMaximum.Value : maximum.Value;
    const double ratio = converted ? maximum.Value / convertedMaximum.Value : 1.0;
    const int flowUnit = convertedMaximum.UnitIndex;

    sender.Send(kTavorDOutput, QStringLiteral("FlowUnit"), flowUnit);
    int counterUnit = kTavorDCounterKilograms;
    if (flow.FlowType == 2)
        counterUnit = (substance.Aggregate & 1) ? kTavorDCounterLitres : kTavorDCounterCubicMetres;
    sender.Send(kTavorDOutput, QStringLiteral("CounterUnit"), counterUnit);

    sender.Send(kTavorDLinearization, QStringLiteral("FlowMax"), HartDefaultNumber(flowMax, 5));
    sender.Send(kTavorDLinearization, QStringLiteral("FlowUnit"), flowUnit);
    sender.Send(kTavorDLinearization, QStringLiteral("FlowType"), flowType);
    sender.Send(kTavorDLinearization, QStringLiteral("FlowReference"), flowReference);
    const bool normReference = units && units->IsStandardVolumeReference(maximum.UnitIndex);
    sender.Send(kTavorDLinearization, QStringLiteral("NormReference"),
                normReference ? QStringLiteral("1") : QStringLiteral("0"));
    sender.Send(kTavorDLinearization, QStringLiteral("PressureReference"), pressureReference);
    sender.Send(kTavorDLinearization, QStringLiteral("DensityReference"), densityReference);
    sender.Send(kTavorDLinearization, QStringLiteral("AggregateSubstance"),
                TableIndex(kTavorDTableAggregate, (calculation.Substance[0].Aggregate & 2) ? 2 : 1));
    sender.Send(kTavorDLinearization, QStringLiteral("AggregateReference"),
                TableIndex(kTavorDTableAggregate, (calculation.Substance[1].Aggregate & 2) ? 2 : 1));

    // The thirteen rows, each with its flow, scale value (packed past unused places) and current.
    QList<double> points;
    for (const ResultRow& row : calculation.Results.ResultData)
        points << row.FlowSubstance;
    const std::vector<HartDefaultRow> flows = FlowPointRows(points, flowMax, converted, ratio);
    QString restPoint = device.Scale.Variables.value(QStringLiteral("_RP1_SKT_"), QStringLiteral("0"));
    restPoint.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::vector<HartDefaultRow> scale = PackScaleRows(device.Scale.ScaleData[0].SktValues, restPoint);
    const CTqsTransmitterData& values = device.Transmitter;
    const auto current = [&values](int i) {
        const QString name = TavorDRowName("Linearization.I", i);
        const QString stored = values.GetSnapshotValue(kTavorDModel + QLatin1Char('.') + name);
        return stored.isEmpty() ? values.GetSnapshotValue(QStringLiteral("TEMP.") + name) : stored;
    };
    const std::vector<HartDefaultRow> currents = CurrentRows(static_cast<int>(points.size()), current);
    size_t scaleSend = 0;
    for (int i = 0; i < HartDefaultRowCount; ++i)
    {
        sender.Send(kTavorDLinearization, TavorDRowName("Q", flows[static_cast<size_t>(i)].index),
                    flows[static_cast<size_t>(i)].text);
        // A value moved to a lower row goes there first; the row's own send closes it.
        while (scaleSend < scale.size())
        {
            const HartDefaultRow& row = scale[scaleSend++];
            sender.Send(kTavorDLinearization, TavorDRowName("SKT", row.index), row.text);
            if (row.index == i)
                break;
        }
        sender.Send(kTavorDLinearization, TavorDRowName("I", currents[static_cast<size_t>(i)].index),
                    currents[static_cast<size_t>(i)].text);
    }

    for (int role = 0; role < HartPageRoleCount; ++role)
        if (CHartPage* page = GetRolePage(static_cast<HartPageRole>(role)))
            page->setData();
    return TRUE;
}
