/*
 * Stands in for the calculation core by logging calls and computing results from a few formulas. A
 * call is logged before its failure is decided, so refused and failed calls show up in the log
 * too. Inputs are kept until ClearResults; a device or flow calculation reads them and replaces
 * the one shared result map. FilterResults and ConvertToCustom then change that map in place, and
 * GetResultVariable reads it, so results must be fetched before the next calculation.
 */
#include "RecordingCore.h"

#include "ValueTable4.h"

HRESULT CRecordingCore::Record(const std::string& method, const std::string& name, CVariant value)
{
    calls.push_back({method, name, std::move(value)});
    return Fails(method) ? E_FAIL : S_OK;
}

double CRecordingCore::Input(const char* name, double fallback) const
{
    // An input that is missing or does not convert to a number yields the fallback, not what a
    // failed conversion may leave in value.
    const auto it = inputs.find(name);
    double value = fallback;
    if (it != inputs.end() && it->second.ToDouble(value))
        return value;
    return fallback;
}

std::vector<CRecordingCore::Call> CRecordingCore::CallsOf(const std::string& method) const
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.method == method)
            out.push_back(c);
    return out;
}

std::vector<std::string> CRecordingCore::Sequence() const
{
    std::vector<std::string> out;
    for (const Call& c : calls)
        out.push_back(c.method == "SetInputVariable" ? c.method + " " + c.name : c.method);
    return out;
}

HRESULT CRecordingCore::SetInputVariable(const std::string& szVar, CVariant* var)
{
    // Record's return value is not used here: refusal depends on refusedInputs and refuseInput
    // alone. A refused input keeps its earlier value.
    Record("SetInputVariable", szVar, var ? *var : CVariant());
    if (refusedInputs.count(szVar) || (refuseInput && refuseInput(szVar, var ? *var : CVariant())))
        return E_INVALIDARG;
    if (var)
        inputs[szVar] = *var;
    return S_OK;
}

HRESULT CRecordingCore::ClearResults(CVariant* var)
{
    Record("ClearResults", std::string(), var ? *var : CVariant());
    // A failing clear leaves inputs and results as they were.
    if (Fails("ClearResults"))
        return E_FAIL;
    // As the engine: every input back to its default.
    inputs.clear();
    m_results.clear();
    return S_OK;
}

HRESULT CRecordingCore::InitCalculation(CVariant* var) { return Record("InitCalculation", std::string(), var ? *var : CVariant()); }

HRESULT CRecordingCore::GetResultVariable(int, const std::string& szVar, CVariant* var)
{
    Record("GetResultVariable", szVar);
    // The key carries the result's name, so a test can fail one result while the others stay
    // readable.
    if (Fails("GetResultVariable:" + szVar) || !var)
        return E_FAIL;
    const auto it = m_results.find(szVar);
    if (it == m_results.end())
        return E_FAIL;
    *var = it->second;
    return S_OK;
}

HRESULT CRecordingCore::ConvertToCustom(CVariant*)
{
    if (Record("ConvertToCustom") != S_OK)
        return E_FAIL;
    // Mass flows (kg/h) back into the user's unit: a volume flow through the density.
    const double factor = Input("QFactor", 1.0) * (Input("IsVolumeFlow", 0.0) != 0.0 ? Input("rho", 1.0) : 1.0);
    // Only the flows present are converted, and a zero factor leaves them alone. With QFactor 2, a
    // volume flow and rho 5 the factor is 10, so 1000 becomes 100; a second call would divide
    // again.
    for (const char* name : {"MaxMinFlow", "MinFlow", "MaxMaxFlow"})
        if (auto it = m_results.find(name); it != m_results.end() && factor != 0.0)
            it->second = CVariant(it->second.GetDouble() / factor);
    return S_OK;
}

HRESULT CRecordingCore::CalculateSingleDevice(int iDeviceId, bool, CVariant*)
{
    if (Record("CalculateSingleDevice", std::string(), CVariant(static_cast<int32_t>(iDeviceId))) != S_OK)
        return E_FAIL;
    const double rho = Input("rho", 1.0);
    m_results.clear();
    m_results["DeviceName"] = CVariant("FAKE-1");
    m_results["Ruppel"] = CVariant(Ruppel * rho);
    m_results["AlphaM"] = CVariant(AlphaM * rho);
    // With Scale 1000 and rho 2 the range runs from 200 to 2000, the upper end being the flow at
    // delta 1.
    m_results["MinFlow"] = CVariant(Scale * rho * 0.1);
    m_results["MaxMaxFlow"] = CVariant(Scale * rho);
    m_results["PressureDrop"] = CVariant(PressureDrop);
    m_results["WasTemperatureCorrectionApplied"] = CVariant(TcFactor != 1.0);
    m_results["ErrorCode"] = CVariant(static_cast<int32_t>(DeviceError));
    m_results["WarningCode"] = CVariant(static_cast<int32_t>(DeviceWarning));
    m_results["IsStandardDevice"] = CVariant(StandardDevice);
    return S_OK;
}

HRESULT CRecordingCore::CalculateSingleFlow(int, double flow, CVariant* var)
{
    const std::string mode = var ? var->GetString() : std::string();
    if (Record("CalculateSingleFlow", mode, CVariant(flow)) != S_OK)
        return E_FAIL;
    const double k = Scale * Input("rho", 1.0);
    // Any mode but "flow", a null var included, takes the argument as delta. With k 2000, a flow
    // of 500 gives delta 0.25, alpha 0.525 and scale length 25.
    const double delta = mode == "flow" ? flow / k : flow;
    m_results.clear();
    m_results["MaxMinFlow"] = CVariant(mode == "flow" ? flow : k * delta);
    m_results["MaxMinDelta"] = CVariant(delta);
    m_results["MaxMinAlpha"] = CVariant(0.5 + 0.1 * delta);
    m_results["MaxScaleLengthLength"] = CVariant(100.0 * delta);
    m_results["ErrorCode"] = CVariant(static_cast<int32_t>(PointError ? PointError(delta) : 0));
    return S_OK;
}

HRESULT CRecordingCore::FilterResults(const std::string& szFilterType, CVariant*)
{
    if (Record("FilterResults", szFilterType) != S_OK)
        return E_FAIL;
    // Other filter types are only logged. The factor is applied again on each call.
    if (szFilterType == "TemperatureCorrection")
        if (auto it = m_results.find("MaxMinFlow"); it != m_results.end())
            it->second = CVariant(it->second.GetDouble() * TcFactor);
    return S_OK;
}

HRESULT CRecordingCore::PerformCalculation(const std::string& szCalculationType, CVariant* var)
{
    if (Record("PerformCalculation", szCalculationType, var ? *var : CVariant()) != S_OK)
        return E_FAIL;
    CValueTable4 table;
    table.FromVariant(var);
    // A row with 50, 200 and 3 gives 12; a zero in column 1 gives 0 instead of a division by zero.
    for (int i = 0; i < table.GetCount(); ++i)
        table.m_column4[i] = table.m_column1[i] != 0.0 ? table.m_column3[i] * table.m_column2[i] / table.m_column1[i] : 0.0;
    if (var)
        *var = table.ToSafeArray();
    return S_OK;
}

HRESULT CRecordingCore::CheckScaleLength(int, double flowMin, double flowMax, double* pScaleLength, int* pErrorCode,
                                         int* pWarningCode, CVariant*)
{
    // A call has room for one value, so both limits go into the name as text with six decimals:
    // "10.000000 100.000000".
    calls.push_back({"CheckScaleLength", std::to_string(flowMin) + " " + std::to_string(flowMax), CVariant()});
    if (Fails("CheckScaleLength"))
        return E_FAIL;
    if (pScaleLength)
        *pScaleLength = ScaleLength;
    // A scale-length error is reported here while the method still returns S_OK.
    if (pErrorCode)
        *pErrorCode = ScaleLengthError;
    if (pWarningCode)
        *pWarningCode = 0;
    return S_OK;
}
