// Physical limits of a device for the operating conditions, and the temperature correction of
// its flows.
#include "CoreDatabase.h"
#include "CoreTables.h"
#include "EngineMath.h"
#include "Mirentol32CoreBase.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

// PerformTemperatureCorrection copies the count and the doubles straight between the byte array
// and memory, with no byte swapping, so the host's byte order must be that of the table.
static_assert(std::endian::native == std::endian::little, "the value table is little-endian");

namespace
{
// The band around the reference temperature in which no correction is made.
bool WithoutCorrection(double t) { return t > 262.0 && t < 323.0; }

// DBL_MIN marks an unset limit in the range fields ending in Min, DBL_MAX in those ending in Max.
// DBL_MIN is the smallest positive normal double, not a large negative number, so a plain
// comparison without this test would treat it as a limit near 0.
bool IsSetLow(double value) { return value != DBL_MIN; }
bool IsSetHigh(double value) { return value != DBL_MAX; }
} // namespace

// Looks for a row of the device itself first. Only when that query ran and found none, and the
// device is a standard one, does it fall back to the limits of its type and float material.
bool CMirentol32CoreBase::LoadTpRange(const CoreResult& result, TpRange& range)
{
    // Clears what the caller's range held before, so old limits cannot survive a lookup that finds
    // nothing.
    range = TpRange();
    switch (g_CoreDb.QueryDeviceTpRange(result.dbId, result.typeId, range))
    {
    case CCoreDatabase::RangeLookup::Found: return true;
    case CCoreDatabase::RangeLookup::NotOpened: return false; // logged by the query
    case CCoreDatabase::RangeLookup::NoRow: break;
    }
    const DeviceDataRecord* device = Device(g_DB.FindDeviceIndex(result.dbId));
    if (!device || device->Standard == 0)
        return false;
    return g_CoreDb.QueryTypeTpRange(result.typeId, result.FloatMaterialDbId, range);
}

// Compares the operating temperature, pressure and density with the device's limits. Warnings are
// added as bits to WarningCode, so several can stand together, while errorCode holds one value and
// is replaced. A missing range adds its own warning and the remaining checks still run.
void CMirentol32CoreBase::GetPhysicalLimits(CoreResult& result)
{
    TpRange range;
    if (!LoadTpRange(result, range))
    {
        m_Logger.Error("%s[%d] ERROR GetPhysicalLimits: result.dbId==%d result.typeId==%d", TRACE_FILE, __LINE__,
                       result.dbId, result.typeId);
        result.WarningCode |= CORE_WARN_NO_TP_RANGE;
    }
    // The outer limit decides that there is a warning, the inner one how severe it is. With
    // T_MinMax 260 and T_MinMin 250, a T of 255 gives BELOW_WARN and 245 gives BELOW_MIN; with
    // T_MinMin unset it stays at BELOW_WARN. The upper side works the same way.
    if (IsSetHigh(range.T_MinMax) && T < range.T_MinMax)
        result.WarningCode |= IsSetLow(range.T_MinMin) && T < range.T_MinMin ? CORE_WARN_T_BELOW_MIN : CORE_WARN_T_BELOW_WARN;
    else if (IsSetLow(range.T_MaxMin) && T > range.T_MaxMin)
        result.WarningCode |= IsSetHigh(range.T_MaxMax) && T > range.T_MaxMax ? CORE_WARN_T_ABOVE_MAX : CORE_WARN_T_ABOVE_WARN;

    const DeviceDataRecord* device = Device(result.deviceIdx);
    if (!device)
        return;
    // A MinPressure of 2 and a PressureDrop of 50 give a minP of 0.1. It is compared with pg, the
    // pressure in excess of 1.013, and not with p.
    const double minP = device->MinPressure * result.PressureDrop * 0.001;
    const double pg = p - 1.013;
    const bool calibrationConditions =
        T >= 292.999 && T <= 293.001 &&
        ((IsLiquid == 1 && rhoStandard == 1.0 && eta == 1.0 && p >= 2.0129 && p <= 2.0131) ||
         (IsLiquid != 1 && p >= 1.0129 && p <= 1.0131 && rhoStandard >= 0.001292999 && rhoStandard <= 0.001293001));
    // A DampRequired of -1 warns at every pressure, a positive value only while pg is below it,
    // and 0 not at all.
    if (device->DampRequired == -1.0 || (device->DampRequired > 0.0 && pg < device->DampRequired))
        result.WarningCode |= CORE_WARN_DAMPING;
    const bool standardGas = IsStandardSubstance != 0 &&
                             (device->Standard != 0 || (device->DeviceFamily >= 7 && device->DeviceFamily <= 12));
    // Liquids get the pressure checks in every case; a gas skips them at calibration conditions or
    // when it is a standard substance on a qualifying device.
    if (IsLiquid != 0 || !(calibrationConditions || standardGas))
    {
        if (pg < minP)
            result.WarningCode |= CORE_WARN_P_BELOW_MIN;
        if (IsSetHigh(range.P_MaxMax) && pg > range.P_MaxMax)
            result.WarningCode |= CORE_WARN_P_ABOVE_MAX;
        else if (IsSetLow(range.P_MaxMin) && pg > range.P_MaxMin)
            result.WarningCode |= CORE_WARN_P_ABOVE_WARN;
    }
    const double floatDensity = UseStandardFloat != 0 ? device->FloatDensity : FloatDensity;
    // The float must be denser than the medium by at least 0.5: with a float density of 8.0, a rho
    // of 7.6 is refused because 8.1 exceeds it.
    if (rho + 0.5 > floatDensity)
        result.errorCode = CORE_ERR_DENSITY;
}

// Reads the correction curve of the given type at delta; the stored factors are percentages, hence
// the division by 100. Failure answers 0.0 and sets *errorCode if a pointer was given. In the
// caller's formula a coefficient of 0 yields a factor of 1.
double CMirentol32CoreBase::LookupTcCoefficient(int typeId, double delta, int* errorCode)
{
    for (const TcTable& table : g_DB.m_TC_Tables)
    {
        if (table.TemperatureCorrectionTypeId != typeId)
            continue;
        const std::vector<double>& d = table.Delta;
        const std::vector<double>& f = table.CorrectionFactor;
        size_t j = 0;
        // Finds the first point at or above delta. The negated comparison also lets a NaN run to
        // the end, where it is reported like a delta above the curve, as is an empty curve.
        while (j < d.size() && !(delta <= d[j]))
            ++j;
        if (j >= d.size())
        {
            if (errorCode)
                *errorCode = CORE_ERR_TC_DELTA_ABOVE;
            return 0.0;
        }
        const size_t hi = j;
        // Below the first point the first factor is held, not extrapolated. For points (10, 0.1)
        // and (20, 0.2), delta 5 gives 0.001 and delta 15 gives 0.0015.
        const size_t lo = (delta == d[j] || j == 0) ? j : j - 1;
        if (lo == hi)
            return f[lo] / 100.0;
        return Interpolate(delta, d[lo], f[lo], d[hi], f[hi]) / 100.0;
    }
    if (errorCode)
        *errorCode = CORE_ERR_TC_TYPE;
    return 0.0;
}

// Answers the factor by which the caller divides a flow; 1.0 means no change. Codes are written
// into the result passed in, so the caller chooses whether they count by passing the real result
// or a copy.
double CMirentol32CoreBase::ApplyTemperatureCorrection(CoreResult& result, double delta)
{
    if (WithoutCorrection(T))
        return 1.0;
    const DeviceDataRecord* device = Device(result.deviceIdx);
    // Without a device record the material can come only from the TC_ inputs; material values 0
    // and 253 are not accepted there, which leaves a warning and no correction.
    if (!device && (TC_FloatMaterialId == 0 || TC_FloatMaterialId == 253))
    {
        result.WarningCode |= CORE_WARN_NO_TC;
        return 1.0;
    }
    int doCorrection = 0;
    int material = 0;
    if (!device)
    {
        m_Logger.Trace("%s[%d] temperatureCorrection 'special' floatId=%d materialId=%d", TRACE_FILE, __LINE__,
                       TC_FloatId, TC_FloatMaterialId);
        // These float ids are not looked up in the database; the client's own
        // DoTemperatureCorrection input decides instead.
        if (TC_FloatId < 1 || TC_FloatId == 65533)
            doCorrection = DoTemperatureCorrection;
        else
            g_CoreDb.GetFloatCorrectionSetting(TC_FloatId, doCorrection);
        material = TC_FloatMaterialId;
    }
    else
    {
        m_Logger.Trace("%s[%d] temperatureCorrection 'standard' floatId=%d materialId=%d", TRACE_FILE, __LINE__,
                       device->FloatId, device->FloatMaterialId);
        g_CoreDb.GetFloatCorrectionSetting(device->FloatId, doCorrection);
        material = device->FloatMaterialId;
    }
    int type = 0;
    g_CoreDb.GetMaterialCorrectionType(material, type);
    m_Logger.Trace("%s[%d] doTemperatureCorrection=%d temperatureCorrectionId=%d", TRACE_FILE, __LINE__, doCorrection,
                   type);
    // A result that already carries an error is left uncorrected, even if the error came from an
    // earlier step.
    if (doCorrection == 0 || type == 0 || result.errorCode != 0)
        return 1.0;

    double diameter = 0.0;
    double mass = 0.0;
    double density = 0.0;
    FloatTriple(result.deviceIdx, diameter, mass, density);
    double factor = 1.0;
    // A mass and density of exactly 1000 select the fixed-rate formula; other floats use the curve
    // of their material type.
    if (!(mass == 1000.0 && density == 1000.0))
    {
        // Temperatures between 262 and 323 have already returned, so after this test only 323 and
        // above reach the curve.
        if (T <= 273.0)
            return 1.0;
        const double c = LookupTcCoefficient(type, delta, &result.errorCode);
        // With c = 0.0015 and T = 393 the divisor is 1 - 0.15 = 0.85 and the factor about 1.176.
        factor = 1.0 / (1.0 - c * (T - 293.0));
    }
    else
    {
        // The rate per degree is lower outside 213 to 373: T = 333 gives 1 + 40 * 0.0005 = 1.02, T
        // = 393 gives 1 + 100 * 0.00034 = 1.034, and T = 253 gives 0.98.
        const double k = (T > 373.0 || T < 213.0) ? 0.00034 : 0.0005;
        factor = T < 273.0 ? 1.0 - std::fabs(T - 293.0) * k : 1.0 + std::fabs(T - 293.0) * k;
    }
    // Callers divide by the factor, so zero, negative and non-finite values must not leave here.
    // With c = 0.01 and T = 393 the divisor is 0 and the factor infinite.
    if (!std::isfinite(factor) || !(factor > 0.0))
    {
        // The curve gives no usable factor at this temperature: no correction.
        m_Logger.Error("%s[%d] temperature correction factor %f at T=%f", TRACE_FILE, __LINE__, factor, T);
        result.WarningCode |= CORE_WARN_NO_TC;
        return 1.0;
    }
    return factor;
}

// Corrects the flows of the result list in place and answers the number of results, corrected or
// not. Because the flows are overwritten, a further run divides them again.
HRESULT CMirentol32CoreBase::FilterTemperatureCorrection()
{
    if (WithoutCorrection(T))
        return static_cast<HRESULT>(m_Results.size());
    for (CoreResult& r : m_Results)
    {
        // The real result is passed here, so a warning or error from this lookup stays with it and
        // stops its correction below.
        r.TcFactor = ApplyTemperatureCorrection(r, r.MaxMinDelta);
        if ((r.WarningCode & CORE_WARN_NO_TC) != 0 || r.errorCode != 0)
            continue;
        r.MaxMinFlow /= r.TcFactor;
        r.WasTemperatureCorrectionApplied = r.TcFactor != 1.0 ? 1 : 0;
        if (Device(r.deviceIdx))
        {
            // The codes of the two outer lookups land in the copy and leave the result's own codes
            // alone. An error at MinDelta stays in the copy, so the next call then answers 1.0.
            CoreResult copy = r;
            r.MinFlow /= ApplyTemperatureCorrection(copy, r.MinDelta);
            r.MaxMaxFlow /= ApplyTemperatureCorrection(copy, r.MaxMaxDelta);
        }
    }
    return static_cast<HRESULT>(m_Results.size());
}

HRESULT CMirentol32CoreBase::PerformCalculation(const std::string& szCalculationType, CVariant* var)
{
    if (LowerCase(szCalculationType) != "temperaturecorrection" || !var)
        return E_INVALIDARG;
    return PerformTemperatureCorrection(var);
}

// The value table: a 32-bit count, then per row four doubles x', x, y and the answer.
HRESULT CMirentol32CoreBase::PerformTemperatureCorrection(CVariant* var)
{
    // A value that is not a byte array keeps count at 0 and is answered with an empty table of
    // four bytes.
    int32_t count = 0;
    std::vector<double> table;
    if (var->GetType() == CVariant::Type::Bytes)
    {
        const std::vector<uint8_t>& bytes = var->GetBytes();
        if (bytes.size() < 4)
            return E_INVALIDARG;
        std::memcpy(&count, bytes.data(), 4);
        // A row takes 32 bytes, so 3 rows need 100 bytes. The product is formed in 64 bits so that
        // a large count cannot wrap around and pass. Surplus bytes are accepted but do not return
        // in the answer.
        if (count < 0 || bytes.size() < 4 + 32 * static_cast<uint64_t>(count))
        {
            m_Logger.Error("%s[%d] tcData: %d rows declared in %d bytes", TRACE_FILE, __LINE__, count,
                           static_cast<int>(bytes.size()));
            return E_INVALIDARG;
        }
        table.resize(static_cast<size_t>(count) * 4);
        if (!table.empty())
            std::memcpy(table.data(), bytes.data() + 4, table.size() * sizeof(double));
    }
    auto x1 = [&](int i) -> double { return table[i * 4 + 0]; };
    auto x = [&](int i) -> double { return table[i * 4 + 1]; };
    auto y = [&](int i) -> double { return table[i * 4 + 2]; };
    auto answer = [&](int i) -> double& { return table[i * 4 + 3]; };

    int i0 = 0;
    // Only the zero rows at the start are marked with -1; a zero y further down is interpolated
    // like other values.
    while (i0 < count && y(i0) == 0.0)
        answer(i0++) = -1.0;
    // Interpolation needs two rows from i0 on. A single remaining row keeps the answer value it
    // came with.
    if (i0 >= count - 1)
        m_Logger.Info("%s[%d] no valid flow values for temperature correction", TRACE_FILE, __LINE__);
    else
    {
        // Each row from the neighbour: the first usable row forward, every later row backward.
        auto interpolate = [&](int i, int neighbour) {
            // Evaluates at x' the line through the row and its neighbour: points (10, 100) and
            // (20, 200) with x' = 12 give 120.
            double value = Interpolate(x1(i), x(i), y(i), x(neighbour), y(neighbour));
            // Two identical points define no line. If x' lies on that same point, its y is the
            // answer; otherwise the non-finite value stays.
            if (!std::isfinite(value) && y(neighbour) == y(i) && x(neighbour) == x(i) && x1(i) == x(i))
                value = y(i);
            answer(i) = value;
        };
        interpolate(i0, i0 + 1);
        for (int i = i0 + 1; i < count; ++i)
            interpolate(i, i - 1);
    }

    // The answer has the layout of the input, so the client reads the fourth double of each row.
    // *var is replaced only now, after the rows were copied out of it.
    std::vector<uint8_t> bytes(4 + table.size() * sizeof(double));
    std::memcpy(bytes.data(), &count, 4);
    if (!table.empty())
        std::memcpy(bytes.data() + 4, table.data(), table.size() * sizeof(double));
    *var = CVariant(std::move(bytes));
    return S_OK;
}
