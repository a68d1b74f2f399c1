// The flow calculation of one device, and the three interface methods that drive it.
#include "CoreTables.h"
#include "EngineMath.h"
#include "Mirentol32CoreBase.h"

#include <algorithm>
#include <cmath>

namespace
{
// The calculation is registered in g_ActiveCalculations from construction to destruction.
class CActiveCalculation
{
public:
    // Only the lowering happens here; CalculateDevice raises the count itself. The destructor
    // covers every return, and a missed one would make each later load end with E_ABORT.
    ~CActiveCalculation()
    {
        std::lock_guard<std::mutex> guard(g_DatabaseLock);
        --g_ActiveCalculations;
    }
};
} // namespace

// Compares from the left, mask character by mask character. '?' accepts any character and even a
// missing one, '*' accepts the rest at once, and a name longer than the mask still matches: "V3?"
// accepts "V3", "V31" and "V315" but not "V4".
bool CMirentol32CoreBase::MatchVNumberMask(const std::string& mask, const std::string& name)
{
    for (size_t i = 0; i < mask.size(); ++i)
    {
        if (mask[i] == '?')
            continue;
        if (mask[i] == '*')
            return true;
        if (i >= name.size() || name[i] != mask[i])
            return false;
    }
    return true;
}

// Chooses the float that the calculation works with: the device's own if UseStandardFloat is set
// and the device exists, otherwise the one from the inputs. The three values are taken together,
// so a float is never mixed from both sources.
void CMirentol32CoreBase::FloatTriple(int deviceIdx, double& diameter, double& mass, double& density) const
{
    const DeviceDataRecord* device = Device(deviceIdx);
    if (UseStandardFloat != 0 && device)
    {
        diameter = device->FloatDiameter;
        mass = device->FloatMass;
        density = device->FloatDensity;
    }
    else
    {
        diameter = FloatDiameter;
        mass = FloatMass;
        density = FloatDensity;
    }
}

// Computes the root of rho * (1 - rho / density) * mass: rho 1, density 5 and mass 80 give the
// root of 64, which is 8. With a positive mass, a fluid denser than the float makes the product
// negative and the result no number; the caller has to deal with that.
double CMirentol32CoreBase::AlphaMRawOf(int deviceIdx) const
{
    double diameter = 0.0;
    double mass = 0.0;
    double density = 0.0;
    FloatTriple(deviceIdx, diameter, mass, density);
    return std::sqrt(rho * (1.0 - rho / density) * mass);
}

double CMirentol32CoreBase::CalcAlphaMRaw(int deviceIdx) const
{
    const double value = AlphaMRawOf(deviceIdx);
    // A fluid as dense as the float (or a float without density or mass) gives no real value.
    return std::isfinite(value) ? value : 0.0;
}

// Expects the alphaMRaw of the same device and float choice, since the diameter is fetched again
// here. Alpha 0.5, diameter 10 and alphaMRaw 0.887 give 4.435 / 0.0887 = 50. CalculateSingleFlow
// inverts this formula, so both must change together.
double CMirentol32CoreBase::CalcFlow(int deviceIdx, double alpha, double alphaMRaw) const
{
    double diameter = 0.0;
    double mass = 0.0;
    double density = 0.0;
    FloatTriple(deviceIdx, diameter, mass, density);
    return alpha * diameter * alphaMRaw / 0.0887;
}

// Calculates one device and reports problems through errorCode, not through a return code. After
// registering as active it takes one of three paths: a custom float without a device record, the
// stored flow of a standard device, or the full calculation with Ruppel number, physical limits,
// alphas and flows. The order matters, as each step uses what the one before has put into the
// result.
CoreResult CMirentol32CoreBase::CalculateDevice(int dbId, int typeId)
{
    CoreResult result;
    result.dbId = dbId;
    result.typeId = typeId;
    {
        std::lock_guard<std::mutex> guard(g_DatabaseLock);
        if (g_DatabaseUpdate > 0)
        {
            m_Logger.Warn("%s[%d] g_DatabaseUpdate>0", TRACE_FILE, __LINE__);
            result.errorCode = CORE_ERR_UPDATE_RUNNING;
            return result;
        }
        if (g_IsDatabaseInitialized == 0)
        {
            m_Logger.Error("%s[%d] g_IsDatabaseInitialized==0", TRACE_FILE, __LINE__);
            result.errorCode = CORE_ERR_NOT_INITIALIZED;
            return result;
        }
        // Raised under the same lock as the two tests, so no load can start in between. The
        // refusals above return before this and must not lower the count.
        ++g_ActiveCalculations;
    }
    // Declared after the block has released the lock; its destructor locks the same mutex, which
    // is not recursive.
    CActiveCalculation active;

    result.deviceIdx = g_DB.FindDeviceIndex(dbId);
    // An unknown Id is an error only if the table or the float is to come from the device; with
    // both taken from the inputs it means a custom device.
    if (result.deviceIdx == -1 && (UseStandardARU != 0 || UseStandardFloat != 0))
    {
        m_Logger.Error("%s[%d] result.deviceIdx<0", TRACE_FILE, __LINE__);
        result.errorCode = CORE_ERR_DEVICE_NOT_FOUND;
        return result;
    }

    if (result.deviceIdx == -1)
    {
        // Custom device: float and table from the inputs, no limits tested.
        result.IsStandardDevice = 0;
        result.AlphaMRaw = CalcAlphaMRaw(-1);
        result.rhoOperation = rho;
        result.ConeDbId = -1;
        result.FloatDbId = -1;
        result.FloatMaterialDbId = -1;
        // The negated comparisons also refuse values that are no number. The density test is
        // needed besides the first one: a negative float density gives a real root and would pass
        // it.
        if (!(result.AlphaMRaw > 0.0) || !(rho < FloatDensity))
        {
            m_Logger.Error("%s[%d] custom float: rho=%f rhoF=%f m=%f", TRACE_FILE, __LINE__, rho, FloatDensity,
                           FloatMass);
            result.AlphaMRaw = 0.0;
            result.errorCode = CORE_ERR_DENSITY;
            return result;
        }
        result.Ruppel = 0.319 * eta / result.AlphaMRaw;
        result.IsValid = 1;
        return result;
    }

    // The reference stays valid for the whole calculation, because no load can clear the vector
    // while this one is registered.
    const DeviceDataRecord& device = g_DB.m_DeviceData[result.deviceIdx];
    result.PressureDrop = device.PressureDrop;
    result.DeviceName = device.V_Number;
    result.ConeDbId = device.ConeId;
    result.FloatDbId = device.FloatId;
    result.FloatMaterialDbId = device.FloatMaterialId;
    result.rhoOperation = rho;

    if (IsStandardSubstance != 0 && device.Standard != 0 && QFactor == 1.0 && IsVolumeFlow != 0)
    {
        // Standard device with the standard substance: its standard flow is the answer.
        result.IsStandardDevice = 1;
        result.IsValid = 1;
        // The stored flow replaces the table lookup: a StandardVF of 100 gives 100 for both upper
        // flows, 1 for MinFlow, and 10 to 100 for Qmin to Qmax.
        result.MaxMaxFlow = device.StandardVF;
        result.MaxMinFlow = device.StandardVF;
        result.MinFlow = 0.01 * device.StandardVF;
        result.Qmax = device.StandardVF;
        result.Qmin = 0.1 * device.StandardVF;
        GetPhysicalLimits(result);
        return result;
    }

    result.IsStandardDevice = 0;
    // Without float mass or fluid density AlphaMRaw is 0 and the Ruppel number infinite, which the
    // device's Ru_Max (or the table's last column) refuses; a density that gives no real AlphaMRaw
    // makes it no number, which no column of the table brackets. A float not denser than the
    // fluid is refused with code 19 by the physical limits before any lookup.
    const double alphaMRaw = AlphaMRawOf(result.deviceIdx);
    result.AlphaMRaw = std::isfinite(alphaMRaw) ? alphaMRaw : 0.0;
    result.Ruppel = 0.319 * eta / alphaMRaw;
    // Must be set before the limits are checked, as GetPhysicalLimits gets its data through the
    // result.
    result.MaxMaxDelta = device.D_Max_Max;
    result.MaxMinDelta = device.D_Max_Min;
    result.MinDelta = device.D_Min;
    GetPhysicalLimits(result);
    if (result.errorCode != 0)
        return result;

    // The three lookups share one error code and stop at the first failure, so the alphas after it
    // stay 0 and no flow is computed.
    result.MaxMinAlpha = GetAlpha(result.MaxMinDelta, result.Ruppel, result.deviceIdx, &result.errorCode);
    if (result.errorCode != 0)
        return result;
    result.MaxMaxAlpha = GetAlpha(result.MaxMaxDelta, result.Ruppel, result.deviceIdx, &result.errorCode);
    if (result.errorCode != 0)
        return result;
    result.MinAlpha = GetAlpha(result.MinDelta, result.Ruppel, result.deviceIdx, &result.errorCode);
    if (result.errorCode != 0)
        return result;
    // An alpha of 0 would turn into a flow of 0 that looks like a real limit, so it is refused
    // even though the lookup reported no error.
    if (result.MaxMinAlpha == 0.0 || result.MaxMaxAlpha == 0.0 || result.MinAlpha == 0.0)
    {
        result.errorCode = CORE_ERR_ALPHA_ZERO;
        m_Logger.Error("%s[%d] deviceDataId=%d ru=%f, result.MaxMinAlpha=%f result.MaxMaxAlpha=%f result.MinAlpha=%f",
                       TRACE_FILE, __LINE__, dbId, result.Ruppel, result.MaxMinAlpha, result.MaxMaxAlpha,
                       result.MinAlpha);
        return result;
    }
    // Reached only when all three alphas are usable; every refusal above leaves IsValid at 0.
    result.IsValid = 1;
    result.MaxMaxFlow = CalcFlow(result.deviceIdx, result.MaxMaxAlpha, result.AlphaMRaw);
    result.MaxMinFlow = CalcFlow(result.deviceIdx, result.MaxMinAlpha, result.AlphaMRaw);
    result.MinFlow = CalcFlow(result.deviceIdx, result.MinAlpha, result.AlphaMRaw);
    return result;
}

// Finds token n, counted from 0, by skipping n delimiters from the start on each call. With ";/"
// the text "A;B/C" gives A, B, C and then false. An empty token also gives false, so a loop over
// "A;;B" ends after A; the exception is token 0 of an empty text, which is accepted as empty.
bool CMirentol32CoreBase::ExtractToken(const std::string& text, std::string& token, int n, const char* delimiters)
{
    token.clear();
    size_t start = 0;
    for (int i = 0; i < n; ++i)
    {
        const size_t found = text.find_first_of(delimiters, start);
        if (found == std::string::npos)
            return false;
        start = found + 1;
    }
    const size_t end = text.find_first_of(delimiters, start);
    token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!token.empty())
        return true;
    return n == 0 && text.empty();
}

// Calculates every device that fits the inputs and appends to m_Results without clearing it. The
// first family whose mask accepts DeviceName decides the family and type; if its output is a list,
// the method calls itself for each name in it. Success returns the number of results, not S_OK, so
// callers must test with FAILED.
HRESULT CMirentol32CoreBase::CalculateRaw(CVariant* var)
{
    m_Logger.Trace("%s[%d] CalculateRaw", TRACE_FILE, __LINE__);

    int family = 0;
    int typeId = 0;
    std::string output;
    const std::vector<DeviceFamilyRecord>& families = g_DB.m_DeviceFamilies;
    for (size_t i = 0; i < families.size(); ++i)
    {
        const DeviceFamilyRecord& record = families[i];
        if (record.DeviceFamily == 0 || !MatchVNumberMask(record.VNumberMask, DeviceName))
            continue;
        family = record.DeviceFamily;
        typeId = record.FK_Type;
        // Without a device name no output list is followed, and the family test further down is
        // skipped, so devices of all families are considered.
        output = DeviceName.empty() ? std::string() : record.Output;
        if (output.find(';') == std::string::npos)
            break;

        // An output list: calculate each named family in turn, results appended. A list that
        // leads back to a family on the way is a fault of the catalogue and is not followed again.
        const std::string familyKey = std::to_string(i);
        if (std::find(m_rawPath.begin(), m_rawPath.end(), familyKey) != m_rawPath.end())
        {
            m_Logger.Error("%s[%d] CalculateRaw: the output list of family %d (%s) leads back to itself", TRACE_FILE,
                           __LINE__, record.DeviceFamily, record.VNumberMask.c_str());
            // A count is a success code, so the calling level goes on with its next name.
            return static_cast<HRESULT>(m_Results.size());
        }
        // Holds only the families being expanded at the moment and is popped afterwards, so one
        // family may still appear in two separate branches.
        m_rawPath.push_back(familyKey);
        std::string token;
        HRESULT hr = S_OK;
        for (int n = 0; ExtractToken(output, token, n, ";/"); ++n)
        {
            // The nested call takes its name from this member, not from an argument.
            DeviceName = token;
            hr = CalculateRaw(var);
            if (FAILED(hr))
                break;
        }
        m_rawPath.pop_back();
        return FAILED(hr) ? hr : static_cast<HRESULT>(m_Results.size());
    }

    for (const DeviceDataRecord& record : g_DB.m_DeviceData)
    {
        // Both sides are reduced to true or false first, because the records store true as -1.
        if ((record.Liquid != 0) != (IsLiquid != 0))
            continue;
        if (IsStandardSubstance == 0 && record.Standard != 0)
            continue;
        // If a name was given but no mask accepted it, family is still 0 and no device of another
        // family passes.
        if (!DeviceName.empty() && record.DeviceFamily != family)
            continue;
        // A negative id in the inputs means that any cone, float or material fits.
        if ((ConeId >= 0 && ConeId != record.ConeId) || (FloatId >= 0 && FloatId != record.FloatId) ||
            (FloatMaterialId >= 0 && FloatMaterialId != record.FloatMaterialId))
            continue;
        m_Results.push_back(CalculateDevice(record.Id, typeId));
    }

    // Refused devices were appended as well and are filtered out here, before the ratio and
    // deviation filters. In a nested call m_Results already holds the results of earlier names.
    FilterResults("RemoveInvalid", nullptr);
    CVariant ratio(10.0);
    FilterResults("CheckRatio", &ratio);
    CVariant outputs(output);
    FilterResults("ExpandOutputFamilies", &outputs);
    // A negative MaxDeviation switches this filter off.
    if (MaxDeviation >= 0.0)
    {
        CVariant deviation(MaxDeviation);
        FilterResults("MaxDeviation", &deviation);
    }
    return static_cast<HRESULT>(m_Results.size());
}

// Calculates one operating point of a device. The text in var says what the number is, in upper or
// lower case: "flow" looks up the delta, "delta" looks up alpha and flow, and the point lands in
// the MaxMin fields. Any other text, or no var, returns E_INVALIDARG but still stores the device
// result. E_FAIL leaves m_Results untouched.
HRESULT CMirentol32CoreBase::CalculateSingleFlow(int iDeviceId, double flow, CVariant* var)
{
    const std::string type = var ? LowerCase(var->GetString()) : std::string();
    HRESULT hr = E_INVALIDARG;

    CoreResult result = CalculateDevice(iDeviceId, TypeDbId);
    if (result.IsValid == 0 && WantErrors == 0)
    {
        m_Logger.Error("%s[%d] result.IsValid==FALSE", TRACE_FILE, __LINE__);
        return E_FAIL;
    }
    // After these errors there is no basis for a lookup; the result is stored with its code and
    // the call succeeds.
    if (result.errorCode == CORE_ERR_NOT_INITIALIZED || result.errorCode == CORE_ERR_DEVICE_NOT_FOUND ||
        result.errorCode == CORE_ERR_DENSITY)
    {
        hr = S_OK;
    }
    else
    {
        // From here on the code is to speak of the requested point, not of the device's own delta
        // limits.
        result.errorCode = 0;
        double diameter = 0.0;
        double mass = 0.0;
        double density = 0.0;
        FloatTriple(result.deviceIdx, diameter, mass, density);
        if (type == "flow")
        {
            result.MaxMinFlow = flow;
            const double denominator = result.AlphaMRaw * diameter;
            // The inverse of CalcFlow: flow 50 with AlphaMRaw 0.887 and diameter 10 gives 4.435 /
            // 8.87 = 0.5. A zero denominator gives alpha 0 instead of a division by zero.
            const double alpha = denominator != 0.0 ? flow * 0.0887 / denominator : 0.0;
            result.MaxMinDelta = GetDelta(alpha, result.Ruppel, result.deviceIdx, &result.errorCode);
            result.MaxMinAlpha = alpha;
            hr = S_OK;
        }
        else if (type == "delta")
        {
            result.MaxMinDelta = flow;
            result.MaxMinAlpha = GetAlpha(flow, result.Ruppel, result.deviceIdx, &result.errorCode);
            result.MaxMinFlow = CalcFlow(result.deviceIdx, result.MaxMinAlpha, result.AlphaMRaw);
            hr = S_OK;
        }

        // The start values of -1 fail the test below, so the length is interpolated only when
        // usable rows and limits came back.
        int first = -1;
        int last = -1;
        double minimum = -1.0;
        double maximum = -1.0;
        GetScaleLength(result.deviceIdx, IsLiquid, result.ConeDbId, result.FloatDbId, first, last, minimum, maximum);
        if (first >= 0 && last >= 0 && minimum >= 0.0 && maximum > 0.0)
            result.MaxScaleLengthLength = InterpolateScaleLength(first, last, result.MaxMinDelta, &result.errorCode);

        if (result.errorCode != 0 && WantErrors == 0)
        {
            m_Logger.Error("%s[%d] result.errorCode==%d", TRACE_FILE, __LINE__, result.errorCode);
            return E_FAIL;
        }
    }
    // Cleared only after the last failure return, so a failed call keeps the earlier results.
    m_Results.clear();
    m_Results.push_back(std::move(result));
    return hr;
}

// Stores the whole range of one device, after the earlier results with append and in their place
// without it. As long as WantErrors is 0, a refused device returns E_FAIL before the list is
// touched.
HRESULT CMirentol32CoreBase::CalculateSingleDevice(int iDeviceId, bool append, CVariant*)
{
    CoreResult result = CalculateDevice(iDeviceId, TypeDbId);
    if (result.IsValid == 0 && WantErrors == 0)
    {
        m_Logger.Error("%s[%d] result.IsValid==FALSE", TRACE_FILE, __LINE__);
        return E_FAIL;
    }
    if (!append)
        m_Results.clear();
    m_Results.push_back(std::move(result));
    // With WantErrors set, refused results have to stay in the list so that the caller can read
    // their error codes.
    if (WantErrors == 0)
        FilterResults("RemoveInvalid", nullptr);
    CVariant ratio(10.0);
    FilterResults("CheckRatio", &ratio);
    return S_OK;
}
