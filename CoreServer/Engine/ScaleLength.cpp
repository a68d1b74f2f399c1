// Scale length: millimetres of scale between two flows, from the glass-length table.
#include "CoreTables.h"
#include "EngineMath.h"
#include "Mirentol32CoreBase.h"

// Finds the run of glass-length records for one device family, medium, cone and float, and hands
// it back as the index range first..last into m_ScaleLengthData, with the device's own length
// limits beside it. The four outputs start at -1 and the limits are filled last, so a caller must
// check them before using the range: an early return leaves at least last and both limits at -1.
void CMirentol32CoreBase::GetScaleLength(int deviceIdx, int isLiquid, int coneId, int floatId, int& first, int& last,
                                         double& minimum, double& maximum)
{
    first = -1;
    last = -1;
    minimum = -1.0;
    maximum = -1.0;
    const DeviceDataRecord* device = Device(deviceIdx);
    if (!device)
        return;
    const std::vector<ScaleLengthRecord>& data = g_DB.m_ScaleLengthData;
    const int count = static_cast<int>(data.size());
    // The medium is compared as a yes/no value, so an isLiquid of 1 matches a record holding any
    // other non-zero IsLiquid.
    auto inGroup = [&](const ScaleLengthRecord& r) {
        return r.DeviceFamily == device->DeviceFamily && (r.IsLiquid != 0) == (isLiquid != 0) && r.ConeId == coneId &&
               r.FloatId == floatId;
    };
    for (int i = 0; i < count && first < 0; ++i)
    {
        if (inGroup(data[i]))
            first = i;
    }
    if (first < 0)
        return;
    int next = first + 1;
    // The range covers one unbroken run. The table must therefore keep a group's records next to
    // each other: records of the same group after a gap are not reached.
    while (next < count && inGroup(data[next]))
        ++next;
    // With 10 records, a group at 4 to 7 stops at next = 8 and gives last = 7; a group at 6 to 9
    // stops at next = 10 and gives last = 9.
    if (next < count)
        last = next - 1;
    else if (first != count - 1)
        last = count - 1;
    else
        return; // a group of only the table's last record counts as not found
    if (m_Logger.IsEnabled(LOG_TRACE))
    {
        for (int i = first; i <= last; ++i)
            m_Logger.Trace("%s[%d] deviceFamilyId=%d\tconeId=%d\tfloatId=%d\tdelta=%f\tflow=%f\tmm=%f", TRACE_FILE,
                           __LINE__, data[i].DeviceFamily, data[i].ConeId, data[i].FloatId, data[i].DELTA, data[i].Q,
                           data[i].mm);
    }
    minimum = device->BrisaGL_min;
    maximum = device->BrisaGL_max;
}

// Turns a delta into millimetres by a straight line between the two neighbouring records. The
// range must come from GetScaleLength with valid ends, and DELTA must rise within it, because the
// first and last records serve as the bounds. With (10, 20 mm) and (20, 40 mm), a delta of 15
// gives 30 mm.
double CMirentol32CoreBase::InterpolateScaleLength(int first, int last, double delta, int* errorCode)
{
    const std::vector<ScaleLengthRecord>& data = g_DB.m_ScaleLengthData;
    if (delta > data[last].DELTA)
    {
        *errorCode = CORE_ERR_DELTA_ABOVE_GLASS;
        return 0.0;
    }
    if (delta < data[first].DELTA)
    {
        *errorCode = CORE_ERR_DELTA_BELOW_GLASS;
        return 0.0;
    }
    for (int i = first; i <= last; ++i)
    {
        if (delta == data[i].DELTA)
            return data[i].mm;
        // Index i - 1 stays inside the group: a delta below the first record has already returned
        // with an error, so this cannot hold for i == first.
        if (delta < data[i].DELTA)
            return Interpolate(delta, data[i - 1].DELTA, data[i - 1].mm, data[i].DELTA, data[i].mm);
    }
    return 0.0;
}

// Scales by QFactor first and then, for a volume flow, multiplies by a density to get a mass flow.
// A flow of 10 with QFactor 2 and rho 0.5 becomes 10.
void CMirentol32CoreBase::ToInternalFlow(double& flow) const
{
    flow *= QFactor;
    if (IsVolumeFlow != 0)
        flow *= IsStandardVolumeFlow != 0 ? rhoStandard : rho;
}

HRESULT CMirentol32CoreBase::CheckScaleLength2(int deviceDataId, int coneId, int floatId, double alphaM, double ru,
                                               double flowMin, double flowMax, double* pScaleLength, int* pErrorCode,
                                               int* pWarningCode, CVariant*)
{
    const int idx = g_DB.FindDeviceIndex(deviceDataId);
    if (idx < 0 || !pScaleLength || !pErrorCode || !pWarningCode)
        return E_INVALIDARG;
    *pErrorCode = 0;
    *pWarningCode = 0;
    *pScaleLength = 0.0;
    ToInternalFlow(flowMin);
    ToInternalFlow(flowMax);
    const double diameter = UseStandardFloat != 0 ? g_DB.m_DeviceData[idx].FloatDiameter : FloatDiameter;
    // A zero alphaM or diameter would divide by zero, so both alphas become 0 in that case.
    const double denominator = alphaM * diameter;
    const double alphaMin = denominator != 0.0 ? flowMin * 0.0887 / denominator : 0.0;
    const double alphaMax = denominator != 0.0 ? flowMax * 0.0887 / denominator : 0.0;

    // Each GetDelta call gets its own copy of ru, so the second call starts from the caller's
    // value whatever the first did to its argument.
    double ruMin = ru;
    const double deltaMin = GetDelta(alphaMin, ruMin, idx, pErrorCode);
    if (*pErrorCode != 0)
        return S_OK;
    double ruMax = ru;
    const double deltaMax = GetDelta(alphaMax, ruMax, idx, pErrorCode);
    if (*pErrorCode != 0)
        return S_OK;

    int first = -1;
    int last = -1;
    double minimum = -1.0;
    double maximum = -1.0;
    GetScaleLength(idx, IsLiquid, coneId, floatId, first, last, minimum, maximum);
    // Without a usable record range or with negative device limits the check ends with S_OK,
    // length 0 and error code 0.
    if (first < 0 || last < 0 || minimum < 0.0 || maximum < 0.0)
        return S_OK;
    const double lengthMin = InterpolateScaleLength(first, last, deltaMin, pErrorCode);
    if (*pErrorCode != 0)
        return S_OK;
    const double lengthMax = InterpolateScaleLength(first, last, deltaMax, pErrorCode);
    if (*pErrorCode != 0)
        return S_OK;
    *pScaleLength = lengthMax - lengthMin;
    // The override lifts only the lower limit; the upper one still applies. The length stays in
    // *pScaleLength together with the error: positions of 10 and 80 mm against a maximum of 60
    // give 70 and CORE_ERR_SCALE_ABOVE_DEVICE.
    if (*pScaleLength < minimum && OverrideScaleLengthLimits == 0)
        *pErrorCode = CORE_ERR_SCALE_BELOW_DEVICE;
    else if (*pScaleLength > maximum)
        *pErrorCode = CORE_ERR_SCALE_ABOVE_DEVICE;
    return S_OK;
}

HRESULT CMirentol32CoreBase::CheckScaleLength(int resultIdx, double flowMin, double flowMax, double* pScaleLength,
                                              int* pErrorCode, int* pWarningCode, CVariant* var)
{
    // The index and pointers are checked before m_Results is read; the device id itself is checked
    // in CheckScaleLength2.
    if (resultIdx < 0 || resultIdx >= static_cast<int>(m_Results.size()) || !pScaleLength || !pErrorCode ||
        !pWarningCode)
        return E_INVALIDARG;
    const CoreResult& r = m_Results[resultIdx];
    return CheckScaleLength2(r.dbId, r.ConeDbId, r.FloatDbId, r.AlphaMRaw, r.Ruppel, flowMin, flowMax, pScaleLength,
                             pErrorCode, pWarningCode, var);
}
