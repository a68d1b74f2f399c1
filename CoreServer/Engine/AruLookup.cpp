// The two lookups in an alpha-over-Ruppel table: alpha at a delta and a Ruppel number, and its
// inverse, the delta at which an alpha is reached.
#include "CoreTables.h"
#include "EngineMath.h"
#include "Mirentol32CoreBase.h"

#include <array>
#include <vector>

namespace
{
// The lookups call this on failures alone, so after a successful lookup the caller's variable
// still holds what it held before. Callers have to preset it to tell success from failure.
void SetError(int* errorCode, int code)
{
    if (errorCode)
        *errorCode = code;
}
} // namespace

// Null for an index outside the catalogue; the lookups then skip the device's own limits and go by
// the table's. The pointer refers into the cached vector and holds only until that vector changes.
const DeviceDataRecord* CMirentol32CoreBase::Device(int deviceIdx) const
{
    if (deviceIdx < 0 || deviceIdx >= static_cast<int>(g_DB.m_DeviceData.size()))
        return nullptr;
    return &g_DB.m_DeviceData[deviceIdx];
}

// Gives the table's index, or -1 when the device's own table is wanted but there is no such
// device. CheckRuppel turns a negative index into CORE_ERR_ARU_TABLE, so it must run before the
// index is used.
int CMirentol32CoreBase::SelectAruTable(int deviceIdx) const
{
    if (UseStandardARU != 0)
    {
        const DeviceDataRecord* device = Device(deviceIdx);
        return device ? device->AruTableIndex : -1;
    }
    return g_DB.FindAruTable(AlphaRuTable);
}

// Follows the same choice as SelectAruTable, so that the trace names the table the index stands
// for.
std::string CMirentol32CoreBase::AruTableName(int deviceIdx) const
{
    if (UseStandardARU == 0)
        return AlphaRuTable;
    const DeviceDataRecord* device = Device(deviceIdx);
    return device ? device->ARU_Table : std::string();
}

// Table selection, the Ruppel checks and the Ruppel bracket, common to both lookups. False with the
// error code set when the lookup cannot go on.
bool CMirentol32CoreBase::CheckRuppel(const char* operation, bool trace, int tableIdx, double& ru, int deviceIdx,
                                      int* errorCode, int& cLo, int& cHi)
{
    // A table of its header row alone has no rows.
    if (tableIdx < 0 || g_DB.m_ARU_Tables[tableIdx].y < 2 || g_DB.m_ARU_Tables[tableIdx].x < 2)
    {
        SetError(errorCode, CORE_ERR_ARU_TABLE);
        return false;
    }
    // Row 0 holds the Ruppel numbers from column 1 on, column 0 the deltas from row 1 on, and the
    // cells between them the alphas.
    const AruTable& table = g_DB.m_ARU_Tables[tableIdx];
    const DeviceDataRecord* device = Device(deviceIdx);
    if (device && ru < device->Ru_Min && OverrideRuMin == 0)
    {
        SetError(errorCode, CORE_ERR_RU_BELOW_DEVICE);
        return false;
    }
    if (device && ru > device->Ru_Max && OverrideRuMax == 0)
    {
        SetError(errorCode, CORE_ERR_RU_ABOVE_DEVICE);
        return false;
    }
    if (ru < table.At(0, 1))
    {
        // With the override the number is raised to the table's first one. ru is a reference, so
        // the later interpolation and the caller both see the raised value. There is no such
        // override above the table.
        if (OverrideRuTableMin == 0)
        {
            SetError(errorCode, CORE_ERR_RU_BELOW_TABLE);
            return false;
        }
        ru = table.At(0, 1);
    }
    if (ru > table.At(0, table.x - 1))
    {
        SetError(errorCode, CORE_ERR_RU_ABOVE_TABLE);
        return false;
    }
    // The negated comparison also holds for NaN, which passes all the range checks above: the
    // search then runs off the end and is reported as not bracketed.
    int c = 1;
    while (c < table.x && !(ru <= table.At(0, c)))
        ++c;
    if (c >= table.x)
    {
        SetError(errorCode, CORE_ERR_RU_NOT_BRACKETED);
        return false;
    }
    cHi = c;
    // With Ruppel numbers 100, 200, 400 in columns 1 to 3, 250 gives columns 2 and 3, while 200
    // gives column 2 twice. Equal indices tell the callers not to interpolate.
    cLo = (ru == table.At(0, c) || c == 1) ? c : c - 1;
    if (trace)
        m_Logger.Trace("%s[%d] %s(%s):RuIndexMin=%d RuIndexMax=%d", TRACE_FILE, __LINE__, operation,
                       DeviceName.c_str(), cLo, cHi);
    return true;
}

// A failure returns 0.0, so only the error code tells it from a result. ru may come back raised to
// the table's first Ruppel number.
double CMirentol32CoreBase::GetAlpha(double delta, double& ru, int deviceIdx, int* errorCode)
{
    const int tableIdx = SelectAruTable(deviceIdx);
    const bool trace = m_Logger.IsEnabled(LOG_TRACE);
    if (trace)
        m_Logger.Trace("%s[%d] GetAlpha(%s): tabIndex=%d %s Ru=%f delta=%f", TRACE_FILE, __LINE__, DeviceName.c_str(),
                       tableIdx, AruTableName(deviceIdx).c_str(), ru, delta);
    int cLo = 0;
    int cHi = 0;
    if (!CheckRuppel("GetAlpha", trace, tableIdx, ru, deviceIdx, errorCode, cLo, cHi))
        return 0.0;
    const DeviceDataRecord* device = Device(deviceIdx);
    // OverrideDeltaLimits lifts only the device's two limits; the table's own limits below still
    // apply.
    if (device && delta > device->D_Max_Max && OverrideDeltaLimits == 0)
    {
        SetError(errorCode, CORE_ERR_DELTA_ABOVE_DEVICE);
        return 0.0;
    }
    if (device && delta < device->D_Min && OverrideDeltaLimits == 0)
    {
        SetError(errorCode, CORE_ERR_DELTA_BELOW_DEVICE);
        return 0.0;
    }
    const AruTable& t = g_DB.m_ARU_Tables[tableIdx];
    if (t.y < 2 || delta < t.At(1, 0))
    {
        SetError(errorCode, CORE_ERR_DELTA_BELOW_TABLE);
        return 0.0;
    }
    if (delta > t.At(t.y - 1, 0))
    {
        SetError(errorCode, CORE_ERR_DELTA_ABOVE_TABLE);
        return 0.0;
    }
    // Finds the first row whose delta is not below the one sought, which needs the deltas to rise
    // down the table.
    int r = 1;
    while (r < t.y && !(delta <= t.At(r, 0)))
        ++r;
    if (r >= t.y)
    {
        SetError(errorCode, CORE_ERR_DELTA_NOT_BRACKETED);
        return 0.0;
    }
    const int rHi = r;
    const int rLo = (delta == t.At(r, 0) || r == 1) ? r : r - 1;
    if (trace)
    {
        m_Logger.Trace("%s[%d] FindAlpha:g_Data.m_ARU_Tables[tabIndex].y=%d", TRACE_FILE, __LINE__, t.y);
        m_Logger.Trace("%s[%d] GetAlpha(%s):alphaIndexMin=%d alphaIndexMax=%d", TRACE_FILE, __LINE__,
                       DeviceName.c_str(), rLo, rHi);
        m_Logger.Trace("%s[%d] GetAlpha(%s):deltaIndexMin=%f deltaIndexMax=%f", TRACE_FILE, __LINE__,
                       DeviceName.c_str(), t.At(rLo, 0), t.At(rHi, 0));
    }
    // Along delta in the two bracketing columns, then along the Ruppel number.
    auto alongDelta = [&](int column) {
        // A delta that meets a row exactly takes its cell as it is, which avoids interpolating
        // over an interval of zero width.
        if (rLo == rHi)
            return t.At(rLo, column);
        return Interpolate(delta, t.At(rLo, 0), t.At(rLo, column), t.At(rHi, 0), t.At(rHi, column));
    };
    const double a1 = alongDelta(cLo);
    const double a2 = cLo == cHi ? a1 : alongDelta(cHi);
    // Covers the single-column case too, where both Ruppel numbers would be the same.
    if (a1 == a2)
        return a1;
    return Interpolate(ru, t.At(0, cLo), a1, t.At(0, cHi), a2);
}

// Unlike GetAlpha, this direction does not test the resulting delta against the device's limits.
double CMirentol32CoreBase::GetDelta(double alpha, double& ru, int deviceIdx, int* errorCode)
{
    const int tableIdx = SelectAruTable(deviceIdx);
    const bool trace = m_Logger.IsEnabled(LOG_TRACE);
    if (trace)
        m_Logger.Trace("%s[%d] GetDelta(%s):tabIndex=%d %s Ru=%f alpha=%f", TRACE_FILE, __LINE__, DeviceName.c_str(),
                       tableIdx, AruTableName(deviceIdx).c_str(), ru, alpha);
    int cLo = 0;
    int cHi = 0;
    if (!CheckRuppel("GetDelta", trace, tableIdx, ru, deviceIdx, errorCode, cLo, cHi))
        return 0.0;
    const AruTable& t = g_DB.m_ARU_Tables[tableIdx];
    // The column of alphas at this Ruppel number; small tables stay on the stack.
    std::array<double, 64> small{};
    std::vector<double> large;
    double* v = small.data();
    if (t.y > static_cast<int>(small.size()))
    {
        large.resize(t.y);
        v = large.data();
    }
    // Row 0 is carried along only to keep the indices equal to the table's rows; its value is a
    // Ruppel number, and the search below starts at row 1.
    for (int k = 0; k < t.y; ++k)
    {
        v[k] = cLo == cHi ? t.At(k, cLo) : Interpolate(ru, t.At(0, cLo), t.At(k, cLo), t.At(0, cHi), t.At(k, cHi));
        if (trace)
            m_Logger.Trace("%s[%d] iValue[%d]=%f", TRACE_FILE, __LINE__, k, v[k]);
    }
    int k = 1;
    while (k < t.y && !(alpha <= v[k]))
        ++k;
    if (k >= t.y)
    {
        SetError(errorCode, CORE_ERR_ALPHA_ABOVE_TABLE);
        return 0.0;
    }
    const int kHi = k;
    // With alphas 0.5, 0.7, 0.9 in rows 1 to 3, 0.8 gives rows 2 and 3 and 0.5 gives row 1 twice.
    // 0.4 stops at row 1 with nothing below it, so kLo stays -1 and the lookup fails.
    int kLo = -1;
    if (alpha == v[k])
        kLo = k;
    else if (k > 1)
        kLo = k - 1;
    if (trace)
        m_Logger.Trace("%s[%d] GetDelta: alphaIndexMin=%d alphaIndexMax=%d", TRACE_FILE, __LINE__, kLo, kHi);
    if (kLo < 0)
    {
        SetError(errorCode, CORE_ERR_ALPHA_BELOW_TABLE);
        return 0.0;
    }
    if (kLo == kHi)
        return t.At(kLo, 0);
    // The axes are swapped against GetAlpha: alpha is the known position and delta the value read
    // off.
    return Interpolate(alpha, v[kLo], t.At(kLo, 0), v[kHi], t.At(kHi, 0));
}
