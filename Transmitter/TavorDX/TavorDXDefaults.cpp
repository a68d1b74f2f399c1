// The TavorDX module's defaults: what the calibration program already knows about the current
// device (its selection and order data, the production and program databases, the calculation)
// sent as the device's named transmitter values before the transmitter is configured.
#include "TavorDXModule.h"

#include "DoubleFormat.h"
#include <cmath>
#include "HartDefaults.h"
#include "HartPage.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TqsProductionDb.h"
#include "WinAppEx.h"

namespace
{
const QString kTavorDXModel = QStringLiteral("TavorDX");
const QString kDevice = QStringLiteral("Device");
const QString kProcess = QStringLiteral("PocessConditions");
const QString kOutput = QStringLiteral("OutputValues");
const QString kLinearization = QStringLiteral("Linearization");

// Applies to Tag only; LongTag is sent uncut.
constexpr int kTavorDXTagLength = 8;

// Standard-volume flow units with a fixed transmitter code, and the base code of the I/O unit
// that becomes that code.
const struct
{
    int unitId;
    int flowUnit;
    int ioBase;
} kStandardFlowUnits[] = {
    {2, 122, 138}, {3, 175, 17}, {6, 176, 24}, {7, 121, 19}, {9, 182, 131}, {88, 183, 28}, {89, 181, 29},
};

} // namespace

// The sending sits between two page loops: getData runs on the pages before the first value goes
// out, setData after the last. Both loops end at the first index for which GetHartPage gives null.
// If CheckDefaults refuses, the method returns before a page is touched or a value sent.
BOOL CTavorDXModule::LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb)
{
    if (!CheckDefaults(calculationIndex, errorText))
        return FALSE;
    for (int i = 0; CHartPage* page = GetHartPage(i); ++i)
        page->getData();
    CTqsData& data = *m_hostData;
    const int deviceIndex = data.m_CurrentDevice;
    const DeviceEntry& device = data.m_Devices[deviceIndex];
    const CalculationData& calculation = data.m_Calculations[calculationIndex];
    CNamedValueEmitter sender(GetRolePage(HartPageRole::Device), kTavorDXModel);

    // What the document lacks (no order, no serial number, nothing chosen) the device keeps.
    sender.SendGiven(kDevice, QStringLiteral("ProductionOrder"), HartDefaultOrderPosition(data, deviceIndex));
    sender.SendGiven(kDevice, QStringLiteral("SerialNo"), device.LifetimeSerialNo);
    const DeviceData& selection = data.m_DeviceData;
    SendCatalogueCodes(sender, kDevice, selection);
    SendTypeCode(sender, kDevice, true);

    const SubstanceData& substance = calculation.Substance[0];
    sender.SendGiven(kProcess, QStringLiteral("SubstanceName"), substance.Name);
    sender.Send(kProcess, QStringLiteral("CompressibilityFactor"), HartDefaultNumber(substance.CompressibilityFactor));

    // The tag: the order's field when it has one (even empty), else the first one known.
    const CTqsTransmitterData& values = device.Transmitter;
    const QString tagKey = sender.Key(kProcess, QStringLiteral("Tag"));
    const QString longTagKey = sender.Key(kProcess, QStringLiteral("LongTag"));
    const QString pdTagKey = sender.Key(kProcess, QStringLiteral("PDTag"));
    // Without a database the key stays a default one and is not used, since the lookups that take
    // it are guarded by productionDb.
    const TqsOrderKey orderKey = productionDb ? CTqsProductionDb::MakeOrderKey(data) : TqsOrderKey();
    QString tag;
    bool tagKnown = false;
    // A TAG_NO that is present but empty counts as known, so an empty tag is sent. The fallback
    // asks TagNo, then the production database, then the stored transmitter value; if all are
    // empty the tag is unknown and none is sent.
    if (device.Scale.Variables.contains(QStringLiteral("TAG_NO")))
    {
        tag = device.Scale.Variables.value(QStringLiteral("TAG_NO"));
        tagKnown = true;
    }
    else
    {
        tag = device.TagNo;
        if (tag.isEmpty() && productionDb)
            tag = productionDb->GetTagNumber(orderKey, deviceIndex);
        if (tag.isEmpty())
            tag = values.GetText(tagKey);
        tagKnown = !tag.isEmpty();
    }
    QString longTag;
    if (productionDb)
    {
        // With a database, a PDTag goes out only if it has text. Without one, the stored value is
        // passed on together with its tqsid whenever Find knows it.
        const QString pdTag = productionDb->GetPdTag(orderKey, deviceIndex);
        if (!pdTag.isEmpty())
            sender.SendKey(pdTagKey, pdTag);
        longTag = productionDb->GetLongTag(orderKey, deviceIndex);
    }
    else
    {
        longTag = values.GetText(longTagKey);
        TransmitterVariable pdTag;
        if (values.Find(pdTagKey, pdTag))
            sender.SendKey(pdTagKey, pdTag.value, pdTag.tqsid);
    }
    // The fallback takes the whole tag, before it is cut for Tag. From "FIC-1001-A" LongTag gets
    // all ten characters and Tag gets "FIC-1001".
    if (longTag.isEmpty())
        longTag = tag;
    if (!longTag.isEmpty())
        sender.SendKey(longTagKey, longTag);
    if (tagKnown)
        sender.SendKey(tagKey, tag.left(kTavorDXTagLength));

    // Passes on only what is already stored for the device; a name that Find does not know sends
    // nothing.
    for (const char* name : {"UserUnitName", "UserUnitFactor"})
    {
        TransmitterVariable unit;
        if (values.Find(sender.Key(kLinearization, QLatin1String(name)), unit))
            sender.SendKey(unit.name, unit.value, unit.tqsid);
    }

    for (const HartDefaultRow& row : DeviceScaleRows(device))
        sender.Send(kLinearization, HartDefaultRowName("SKT", row.index), row.text);
    for (const HartDefaultRow& row : StoredCurrentRows(device, kTavorDXModel, calculation, m_substanceDb))
        sender.Send(kLinearization, HartDefaultRowName("I", row.index), row.text);

    SendHostDefaults(sender, calculation);
    for (int i = 0; CHartPage* page = GetHartPage(i); ++i)
        page->setData();
    TellNotTransferred(sender);
    return TRUE;
}

// Sends only the part that depends on the calculation, without the page loops and database lookups
// of LoadProductionDefaults.
BOOL CTavorDXModule::LoadHostDefaults(int calculationIndex, QString& errorText, void*)
{
    if (!CheckDefaults(calculationIndex, errorText))
        return FALSE;
    CNamedValueEmitter sender(GetRolePage(HartPageRole::Device), kTavorDXModel);
    SendHostDefaults(sender, m_hostData->m_Calculations[calculationIndex]);
    TellNotTransferred(sender);
    return TRUE;
}

// Settles the flow range first, because the linearization references and the flow points at the
// end need the flowMax, flowUnit and factor found here. Only the calculation's first substance and
// first flow are used.
void CTavorDXModule::SendHostDefaults(CNamedValueEmitter& sender, const CalculationData& calculation)
{
    const SubstanceData& substance = calculation.Substance[0];
    const FlowData& flow = calculation.Flow[0];
    // The compressibility factor went with the production data.
    const FlowMeterReferences references = SendFluidConditions(sender, calculation, false);
    int ioVolumeUnit = SendIoConversion(sender, calculation);

    const PhysicalValue& maximum = flow.MaxFlow;
    const bool normReference = m_substanceDb && m_substanceDb->IsStandardVolumeReference(maximum.UnitIndex);
    int flowUnit = 0;
    bool converted = true;
    PhysicalValue convertedMaximum = maximum;
    // A unit found in the table gets its code directly and skips the conversion. For unit 3
    // flowUnit becomes 175; an I/O unit of 17 is then replaced by 175, a different one such as 24
    // by 0, and if it was 0 nothing is sent. The unit ids are unique, so at most one row applies
    // and the I/O unit is replaced only once.
    if (flow.VolumeReference == 1)
        for (const auto& standard : kStandardFlowUnits)
            if (standard.unitId == maximum.UnitIndex)
            {
                flowUnit = standard.flowUnit;
                converted = false;
                if (ioVolumeUnit != 0)
                {
                    ioVolumeUnit = ioVolumeUnit == standard.ioBase ? standard.flowUnit : 0;
                    sender.Send(kProcess, QStringLiteral("IOVolumeFlowUnit"), ioVolumeUnit);
                }
            }
    if (converted)
    {
        convertedMaximum = ConvertToTransmitter(maximum, 0, "Key_MDB_Factor_UFlowRate", calculation, kTavorDXModel);
        flowUnit = convertedMaximum.UnitIndex;
    }
    double flowMax = maximum.Value;
    double factor = 0.0;
    // A conversion that ends at zero from a maximum (a volume flow without its density) gives no
    // range in the transmitter's unit: neither the maximum, its unit nor a flow point is sent.
    const bool unconvertible = converted && !normReference && maximum.Value != 0.0 && convertedMaximum.Value == 0.0;
    // A factor is needed when the conversion changed the number: a maximum of 120 that converts to
    // 2 gives flowMax 2 and factor 120 / 2 = 60. The test against zero protects that division. The
    // unconvertible case sets withFactor too, but leaves factor at 0.
    const bool withFactor = unconvertible || (converted && !normReference &&
                                              RoundSignificant(std::fabs(maximum.Value - convertedMaximum.Value), 4) > 0.0 &&
                                              convertedMaximum.Value != 0.0);
    if (unconvertible)
        flowMax = 0.0;
    else if (withFactor)
    {
        flowMax = convertedMaximum.Value;
        factor = maximum.Value / convertedMaximum.Value;
    }

    sender.SendCalculated(kOutput, QStringLiteral("FlowUnit"), flowMax, QString::number(flowUnit));
    // The default holds unless FlowType is 2. Then bit 0 of Aggregate decides before the volume
    // reference does: set, it gives 41 even with VolumeReference 1; clear, VolumeReference 1 gives
    // 166 and others 43.
    int counterUnit = 61;
    if (flow.FlowType == 2)
        counterUnit = (substance.Aggregate & 1) ? 41 : (flow.VolumeReference == 1 ? 166 : 43);
    sender.Send(kOutput, QStringLiteral("CounterUnit"), counterUnit);

    SendLinearizationReferences(sender, calculation, flowMax, flowUnit, references, &normReference);

    QList<double> points;
    for (const ResultRow& row : calculation.Results.ResultData)
        points << row.FlowSubstance;
    // The points come straight from the results while flowMax may already be converted; withFactor
    // and factor tell FlowPointRows how the two relate.
    for (const HartDefaultRow& row : FlowPointRows(points, flowMax, withFactor, factor))
        sender.SendRow(kLinearization, "Q", row);
}
