// CMirentol32Dlg::SetCalculationInputs: the core server prepared for one flow calculation of the
// document (its device data, its limit overrides and one substance/flow pair).
#include "Mirentol32Dlg.h"

#include "Resource.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include "ProcessObjects.h"

namespace
{
constexpr int IDS_CORE_RESET_FAILED = 97;     // "Das Kernmodul konnte nicht zurückgesetzt werden."
constexpr int IDS_CORE_INPUT_FAILED = 110;    // "Der Eingabe Parameter '%s' konnte nicht gesetzt werden."
constexpr int IDS_CORE_INIT_FAILED = 106;     // "Beim Initialisieren der Umrechnung ..."

// Without an application object this gives an empty text, so a box raised then still opens, only
// without words.
QString CalculationInputsText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }

QString CalculationInputsCaption(int kindId)
{
    return CalculationInputsText(IDS_PROGRAM_NAME) + QLatin1String(": ") + CalculationInputsText(kindId);
}

// A flag travels as a boolean: the low 16 bits of the field, nonzero as 1.
CVariant CalculationInputFlag(int field) { return CVariant(static_cast<int16_t>(field & 0xFFFF) != 0); }
} // namespace

// Static and without side effects: it reads only its three arguments, neither g_data nor the core,
// so the list can be examined without a server. It holds 19 inputs for a liquid on standard data;
// a gas adds one and a device with its own data adds eight, 28 at most.
QList<CMirentol32Dlg::CalculationInput> CMirentol32Dlg::CalculationInputs(const CTqsData& data,
                                                                         const SubstanceData& substance,
                                                                         const FlowData& flow)
{
    const DeviceData& device = data.m_DeviceData;
    const SecurityData& security = data.m_Security;
    // Aggregate is a set of bits, so gas and liquid are each tested with their own mask and not by
    // comparing the whole value.
    const bool gas = (substance.Aggregate & AGGREGATE_GAS) != 0;
    const bool custom = device.UseStandardData == 0;
    QList<CalculationInput> inputs;
    // Only the pointer to the name is stored, so names must outlive the list; the string literals
    // used here do.
    auto add = [&](const char* name, CVariant value) { inputs.append({name, std::move(value)}); };
    add("WantErrors", CVariant(true));
    // Only 2 means volume; every other FlowType goes out as false, which the trace in
    // SetCalculationInputs words as mass.
    add("IsVolumeFlow", CVariant(flow.FlowType == 2));
    add("IsStandardVolumeFlow", CVariant(flow.VolumeReference == 1));
    add("IsLiquid", CVariant((substance.Aggregate & AGGREGATE_LIQUID) != 0));
    // The NormValue members are what the core receives; the factor for the flow travels separately
    // as QFactor.
    add("QmaxTransformed", CVariant(flow.MaxFlow.NormValue));
    add("rho", CVariant(substance.Density.NormValue));
    add("IsRhoStandard", CVariant(substance.DensityReference == 1));
    add("eta", CVariant(substance.Viscosity.NormValue));
    add("QFactor", CVariant(flow.MaxFlow.ConversionFactor));
    add("p", CVariant(substance.Pressure.NormValue));
    add("T", CVariant(substance.Temperature.NormValue));
    if (gas)
        add("kappa", CVariant(substance.CompressibilityFactor));
    // Both switches come from the same field, so float and ARU data are either both standard or
    // both the device's own.
    add("UseStandardFloat", CalculationInputFlag(device.UseStandardData));
    add("UseStandardARU", CalculationInputFlag(device.UseStandardData));
    if (custom)
    {
        add("AlphaRuTable", CVariant(device.AlphaRuTable));
        add("FloatDensity", CVariant(device.FloatDensity));
        add("FloatDiameter", CVariant(device.FloatDiameter));
        add("FloatMass", CVariant(device.FloatMass));
        add("IsFloatHorizontal", CalculationInputFlag(device.IsFloatHorizontal));
        add("TC_FloatId", CVariant(static_cast<int32_t>(device.FloatId)));
        add("TC_FloatMaterialId", CVariant(static_cast<int32_t>(device.FloatMaterialId)));
        add("DoTemperatureCorrection", CalculationInputFlag(device.DoTemperatureCorrection));
    }
    // The overrides are sent for standard and custom devices alike, and also when they are off, so
    // the core is told false explicitly.
    add("OverrideRuTableMin", CalculationInputFlag(security.OverrideRuTableMin));
    add("OverrideRuMin", CalculationInputFlag(security.OverrideRuMin));
    add("OverrideRuMax", CalculationInputFlag(security.OverrideRuMax));
    add("OverrideDeltaLimits", CalculationInputFlag(security.OverrideDeltaLimits));
    add("OverrideScaleLengthLimits", CalculationInputFlag(security.OverrideSmallScaleLength));
    add("TypeDbId", CVariant(static_cast<int32_t>(device.DeviceTypeId)));
    return inputs;
}

int CMirentol32Dlg::SetCalculationInputs(const SubstanceData* substance, const FlowData* flow)
{
    if (!g_data)
        return 0;
    const DeviceData& device = g_data->m_DeviceData;
    // A missing device record matters only with standard data: DeviceDataId 0 with UseStandardData
    // 1 stops here, while 0 with UseStandardData 0 goes on, because the device's own values are
    // sent then.
    if (device.DeviceDataId < 1 && device.UseStandardData == 1)
    {
        XMessageBox(this, CalculationInputsText(IDS_NO_DEVICE_CHOSEN), CalculationInputsCaption(IDS_WARNING),
                    MB_OK | MB_ICONWARNING);
        return 0;
    }
    // Tested after the device, so the operator is told about a missing device even when there is
    // no core. The trace below dereferences both pointers and must stay behind this check.
    if (!m_pCore || !substance || !flow)
        return 0;

    m_logger.Trace(" ");
    // The trace repeats the comparisons of CalculationInputs instead of reading its list, so a
    // changed rule there has to be changed here too.
    m_logger.Trace("flowType: %s", flow->FlowType == 2 ? "volume" : "mass");
    m_logger.Trace("volume reference: %s", flow->VolumeReference == 1 ? "normal" : "operational");
    m_logger.Trace("aggregate: %s", (substance->Aggregate & AGGREGATE_LIQUID) ? "liquid" : "gaseous");
    m_logger.Trace("density: %f", substance->Density.NormValue);
    m_logger.Trace("density reference: %s", substance->DensityReference == 1 ? "normal" : "operational");
    m_logger.Trace("viscosity: %f %f", substance->Viscosity.Value, substance->Viscosity.NormValue);
    m_logger.Trace("qFactor: %f", flow->MaxFlow.ConversionFactor);
    m_logger.Trace("pressure: %f", substance->Pressure.NormValue);
    m_logger.Trace("temperature: %f", substance->Temperature.NormValue);
    m_logger.Trace("compressibilityFactor: %f", substance->CompressibilityFactor);
    m_logger.Trace("is standard substance: %s", (substance->Aggregate & AGGREGATE_STANDARD) ? "yes" : "no");

    CVariant value;
    // A failure here is logged and shown but does not end the preparation; the inputs are still
    // sent.
    HRESULT hr = m_pCore->ClearResults(&value);
    if (FAILED(hr))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("ClearResults()=0x%08x", static_cast<unsigned>(hr));
        XMessageBox(this, CalculationInputsText(IDS_CORE_RESET_FAILED), CalculationInputsCaption(IDS_WARNING),
                    MB_OK | MB_ICONWARNING);
    }
    for (const CalculationInput& input : CalculationInputs(*g_data, *substance, *flow))
    {
        // The core gets the address of a copy, so the list's entry still holds the value that the
        // log prints after a failure.
        value = input.value;
        hr = m_pCore->SetInputVariable(input.name, &value);
        if (SUCCEEDED(hr))
            continue;
        const char* name = input.name;
        // The log's format must match the type of its argument, hence one call per kind of value;
        // booleans and integers share the default branch as a number.
        switch (input.value.GetType())
        {
        case CVariant::Type::Double:
            m_logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("SetInputVariable(%s)=%f=0x%08x", name, input.value.GetDouble(), static_cast<unsigned>(hr));
            break;
        case CVariant::Type::String:
            m_logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("SetInputVariable(%s)=%s=0x%08x", name, input.value.GetString().c_str(), static_cast<unsigned>(hr));
            break;
        default:
        {
            int32_t number = 0;
            input.value.ToInt(number);
            m_logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("SetInputVariable(%s)=%d=0x%08x", name, number, static_cast<unsigned>(hr));
            break;
        }
        }
        // Each rejected input gets its own box with its name in place of %s, and the loop then
        // goes on with the next one.
        XMessageBox(this, CalculationInputsText(IDS_CORE_INPUT_FAILED).replace(QLatin1String("%s"), QLatin1String(name)),
                    CalculationInputsCaption(IDS_WARNING), MB_OK | MB_ICONWARNING);
    }
    // The variant still holds the last input, TypeDbId, and is emptied before it is handed to the
    // next call.
    value.Clear();
    hr = m_pCore->InitCalculation(&value);
    // The return value depends on this call alone: an input rejected above has been reported by
    // then but does not turn the result into 0.
    if (SUCCEEDED(hr))
        return 1;
    m_logger.SetLocation(__LINE__, TRACE_FILE).Error("InitCalculation()=0x%08x", static_cast<unsigned>(hr));
    XMessageBox(this, CalculationInputsText(IDS_CORE_INIT_FAILED), CalculationInputsCaption(IDS_ERROR),
                MB_OK | MB_ICONERROR);
    return 0;
}
