/*
 * Plays the selection core from tables a test fills beforehand. Setting the "DeviceId" input picks
 * a mask, CalculateRaw reports how many results are listed under that mask, and GetResultVariable
 * then reads them by index and name. The mask is shared state, so it has to be set before
 * calculating and stay unchanged while results are read.
 */
#include "FakeSelectionCore.h"

HRESULT CFakeSelectionCore::Call(const std::string& method)
{
    // Recorded before the failure lookup, so a call that is told to fail still shows up in the
    // sequence.
    sequence.push_back(method);
    return failing.count(method) ? E_FAIL : S_OK;
}

HRESULT CFakeSelectionCore::SetInputVariable(const std::string& szVar, CVariant* var)
{
    sequence.push_back("=" + szVar);
    // A refused input leaves both the stored inputs and the mask as they were, though the attempt
    // is already in the sequence.
    if (failing.count("SetInputVariable:" + szVar))
        return E_FAIL;
    inputs[szVar] = *var;
    if (szVar == "DeviceId")
        m_mask = var->GetString();
    return S_OK;
}

HRESULT CFakeSelectionCore::ClearResults(CVariant*)
{
    // Only the inputs and the mask go; the results listed by the test stay for the next
    // calculation. Both are cleared even when the call is set to fail.
    inputs.clear();
    m_mask.clear();
    return Call("ClearResults");
}

HRESULT CFakeSelectionCore::CalculateRaw(CVariant*)
{
    const HRESULT hr = Call("CalculateRaw");
    if (FAILED(hr))
        return hr;
    const auto found = results.find(m_mask);
    // The count travels as a non-negative HRESULT, which FAILED treats as success: two listed
    // results return 2. An unlisted mask returns S_OK, which is 0, the same as an empty list.
    return found == results.end() ? S_OK : static_cast<HRESULT>(found->second.size());
}

const CFakeSelectionCore::Values* CFakeSelectionCore::Result(int index) const
{
    const auto found = results.find(m_mask);
    // The negative check must precede the cast to size_t below, where -1 would turn into a huge
    // index.
    if (found == results.end() || index < 0 || index >= static_cast<int>(found->second.size()))
        return nullptr;
    return &found->second[static_cast<size_t>(index)];
}

HRESULT CFakeSelectionCore::GetResultVariable(int iIdx, const std::string& szVar, CVariant* var)
{
    if (failing.count("GetResultVariable:" + szVar))
        return E_FAIL;
    // The two version texts need no calculation, so they are answered before the index is looked
    // at.
    if (szVar == "Version")
    {
        *var = CVariant(version);
        return S_OK;
    }
    if (szVar == "DbVersion")
    {
        *var = CVariant(dbVersion);
        return S_OK;
    }
    const Values* result = Result(iIdx);
    if (!result)
        return E_INVALIDARG;
    const auto value = result->find(szVar);
    if (value == result->end())
        return E_FAIL;
    *var = value->second;
    return S_OK;
}

HRESULT CFakeSelectionCore::CheckScaleLength(int resultIdx, double flowMin, double flowMax,
                                             double* pScaleLength, int* pErrorCode, int* pWarningCode,
                                             CVariant*)
{
    sequence.push_back("CheckScaleLength");
    // Without a function set by the test, any flow range gets length 120 with no error or warning.
    const ScaleCheck answer = check ? check(resultIdx, flowMin, flowMax) : ScaleCheck{S_OK, 120.0, 0, 0};
    *pScaleLength = answer.length;
    *pErrorCode = answer.error;
    *pWarningCode = answer.warning;
    return answer.hr;
}

HRESULT CFakeSelectionCore::CheckScaleLength2(int deviceDataId, int, int, double, double, double flowMin,
                                              double flowMax, double* pScaleLength, int* pErrorCode,
                                              int* pWarningCode, CVariant*)
{
    // Counted here instead of being added to the sequence.
    ++checks2;
    const ScaleCheck answer = check2 ? check2(deviceDataId, flowMin, flowMax) : ScaleCheck{S_OK, 120.0, 0, 0};
    *pScaleLength = answer.length;
    *pErrorCode = answer.error;
    *pWarningCode = answer.warning;
    return answer.hr;
}

CFakeSelectionCore::Values FakeDeviceResult(int deviceDbId, const std::string& deviceName, double maxMinFlow,
                                            double maxMaxFlow, double minFlow)
{
    // Device 104 with flows 50, 200 and 4 gets cone "K104", float "SK104", Qmax 200 and Qmin 4;
    // the 50 appears only as MaxMinFlow.
    return {{"DeviceDbId", CVariant(deviceDbId)},
            {"IsStandardDevice", CVariant(false)},
            {"DeviceName", CVariant(deviceName)},
            {"ConeName", CVariant("K" + std::to_string(deviceDbId))},
            {"ConeDbId", CVariant(int32_t(10))},
            {"FloatName", CVariant("SK" + std::to_string(deviceDbId))},
            {"FloatDbId", CVariant(int32_t(20))},
            {"FloatMaterialName", CVariant("1.4404")},
            {"FloatMaterialDbId", CVariant(int32_t(1))},
            {"MaxMinFlow", CVariant(maxMinFlow)},
            {"MaxMaxFlow", CVariant(maxMaxFlow)},
            {"MinFlow", CVariant(minFlow)},
            {"AlphaMRaw", CVariant(0.8)},
            {"Ruppel", CVariant(120.0)},
            {"Qmax", CVariant(maxMaxFlow)},
            {"Qmin", CVariant(minFlow)},
            {"PressureDrop", CVariant(12.5)},
            {"rhoOperation", CVariant(998.2)},
            {"ErrorCode", CVariant(int32_t(0))},
            {"WarningCode", CVariant(int32_t(0))},
            {"Preferred", CVariant(int32_t(1))},
            {"MinDeviceScaleLength", CVariant(40.0)},
            {"MaxDeviceScaleLength", CVariant(250.0)}};
}
