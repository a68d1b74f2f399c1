// One device that the core computed for the results page: what the core answered by name, the flow
// range the list shows, its rating colour and the scale length of that range. A plain record, copied
// by value; a DeviceDbId of -1 marks a result that is dropped.
#pragma once

#include "WinTypes.h"

#include <QString>

struct DeviceResult
{
    QString FamilyName; // the family's name, or the token of it that belongs to the mask
    QString DeviceName; // "DeviceName": the V-number
    QString ConeName;
    QString FloatName;
    QString FloatMaterialName;
    QString RangeText;      // the possible range of the maximum flow when it was not rounded
    int Rounded = 0;        // 1 when the range was rounded here
    int ExactMatch = 0;     // 1 when the core's own range was taken as it is
    COLORREF BackColor = 0; // row background, set by the list
    int FamilyId = 0;       // Id in the selection database
    int TypeId = 0;         // device type of the mask
    int ConeSizeId = 0;     // from the device variants, 0 when not found
    int ConeDbId = 0;
    int FloatDbId = 0;
    int FloatMaterialDbId = 0;
    int DeviceDbId = 0;
    double PressureDrop = 0.0; // mbar
    double RhoOperation = 0.0;
    double Qmin = 0.0; // the range the list shows, customer unit
    double Qmax = 0.0;
    double MaxMaxFlow = 0.0; // highest maximum flow of the device
    double MaxMinFlow = 0.0; // lowest maximum flow of the device
    double MinFlow = 0.0;    // lowest flow the device measures
    int ErrorCode = 0;
    int WarningCode = 0;               // bit 0x20: the float needs damping
    int Preferred = 0;                 // non-zero: standard device; 0: special device; negative: never listed
    double MinDeviceScaleLength = 0.0; // mm
    double MaxDeviceScaleLength = 0.0;
    double ScaleLength = 0.0; // of the checked range; 0 when no check ran
    int IsStandardDevice = 0;
    int CoreIndex = 0; // index in the core's result set
    double AlphaMRaw = 0.0;
    double Ruppel = 0.0;
};

// Warning bit of a float that needs damping.
constexpr int kDampingWarning = 0x20;
