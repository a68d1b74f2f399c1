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

constexpr int kTavorDTagLength = 8;

// Counter units in the HART unit codes: litres, cubic metres, kilograms.
constexpr int kTavorDCounterLitres = 41;
constexpr int kTavorDCounterCubicMetres = 43;
constexpr int kTavorDCounterKilograms = 61;
} // namespace

BOOL CTavorDModule::LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb)
{
    const auto source = DefaultsSource(calculationIndex, errorText);
    if (!source)
        return FALSE;
    const auto& [data, deviceIndex, device, calculation] = *source;
    const SubstanceData& substance = calculation.Substance[0];
    const FlowData& flow = calculation.Flow[0];
    CNamedValueEmitter sender(GetRolePage(HartPageRole::Device), kTavorDModel);

    // The device; what the document lacks (no order, no serial number, nothing chosen) the device
    // keeps.
    sender.SendGiven(kTavorDDevice, QStringLiteral("ProductionOrder"), HartDefaultOrderPosition(data, deviceIndex));
    sender.SendGiven(kTavorDDevice, QStringLiteral("SerialNo"), device.LifetimeSerialNo);
    const DeviceData& selection = data.m_DeviceData;
    SendCatalogueCodes(sender, kTavorDDevice, selection);
    SendTypeCode(sender, kTavorDDevice, true);

    // The operating fluid in the transmitter's units.
    sender.SendGiven(kTavorDProcess, QStringLiteral("SubstanceName"), substance.Name);
    const FlowMeterReferences references = SendFluidConditions(sender, calculation, true);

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

    SendIoConversion(sender, calculation);
    if (productionDb)
        if (const QString pdTag = productionDb->GetPdTag(orderKey, deviceIndex); !pdTag.isEmpty())
            sender.Send(kTavorDProcess, QStringLiteral("PDTag"), pdTag);

    // The maximum flow in the transmitter's unit; a conversion that changes nothing in four
    // significant digits counts as none. One that ends at zero from a maximum (a volume flow
    // without its density) gives no range in the transmitter's unit: neither the maximum, its unit
    // nor a flow point is sent.
    const PhysicalValue& maximum = flow.MaxFlow;
    const PhysicalValue convertedMaximum =
        ConvertToTransmitter(maximum, 0, "Key_MDB_Factor_UFlowRate", calculation, kTavorDModel);
    const bool unconvertible = maximum.Value != 0.0 && convertedMaximum.Value == 0.0;
    const bool converted = RoundSignificant(std::fabs(maximum.Value - convertedMaximum.Value), 4) > 0.0 &&
                           convertedMaximum.Value != 0.0;
    const double flowMax = unconvertible ? 0.0 : converted ? convertedMaximum.Value : maximum.Value;
    const double ratio = converted ? maximum.Value / convertedMaximum.Value : unconvertible ? 0.0 : 1.0;
    const int flowUnit = convertedMaximum.UnitIndex;

    sender.SendCalculated(kTavorDOutput, QStringLiteral("FlowUnit"), flowMax, QString::number(flowUnit));
    int counterUnit = kTavorDCounterKilograms;
    if (flow.FlowType == 2)
        counterUnit = (substance.Aggregate & 1) ? kTavorDCounterLitres : kTavorDCounterCubicMetres;
    sender.Send(kTavorDOutput, QStringLiteral("CounterUnit"), counterUnit);

    const bool normReference = m_substanceDb && m_substanceDb->IsStandardVolumeReference(maximum.UnitIndex);
    SendLinearizationReferences(sender, calculation, flowMax, flowUnit, references, &normReference);

    // The thirteen rows, each with its flow, scale value (packed past unused places) and current.
    QList<double> points;
    for (const ResultRow& row : calculation.Results.ResultData)
        points << row.FlowSubstance;
    const std::vector<HartDefaultRow> flows = FlowPointRows(points, flowMax, converted || unconvertible, ratio);
    const std::vector<HartDefaultRow> scale = DeviceScaleRows(device);
    const std::vector<HartDefaultRow> currents = StoredCurrentRows(device, kTavorDModel, calculation, m_substanceDb);
    size_t scaleSend = 0;
    for (int i = 0; i < HartDefaultRowCount; ++i)
    {
        sender.SendRow(kTavorDLinearization, "Q", flows[static_cast<size_t>(i)]);
        // A value moved to a lower row goes there first; the row's own send closes it.
        while (scaleSend < scale.size())
        {
            const HartDefaultRow& row = scale[scaleSend++];
            sender.Send(kTavorDLinearization, HartDefaultRowName("SKT", row.index), row.text);
            if (row.index == i)
                break;
        }
        sender.Send(kTavorDLinearization, HartDefaultRowName("I", currents[static_cast<size_t>(i)].index),
                    currents[static_cast<size_t>(i)].text);
    }

    for (int role = 0; role < HartPageRoleCount; ++role)
        if (CHartPage* page = GetRolePage(static_cast<HartPageRole>(role)))
            page->setData();
    TellNotTransferred(sender);
    return TRUE;
}
