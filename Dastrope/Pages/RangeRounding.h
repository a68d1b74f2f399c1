// How the results page turns a device's possible range of maximum flows into the flow range the list
// shows: the maximum flow rounded to short numbers (or cut to three significant digits), kept inside
// the device's limits, the minimum flow that goes with it, and the search for a nearby maximum flow
// whose scale length fits the device. Nothing here talks to the core; the caller reads the values and
// hands the scale-length check in as a function.
#pragma once

#include <QString>

#include <functional>

namespace RangeRounding
{
// The possible range of one computed device, in the customer's flow unit.
struct DeviceRange
{
    double maxMinFlow = 0.0; // lowest maximum flow the device can have
    double maxMaxFlow = 0.0; // highest maximum flow the device can have
    double minFlow = 0.0;    // lowest flow the device can measure
};

// Span of the flow range: 1:100 for the family with Id 75, 1:10 for every other family.
int FlowRatio(int familyId);

// True when the value lies within 0.2 % of the desired maximum flow.
bool IsExactMatch(double value, double desired);

// The maximum flow with rounding on: the desired flow when it lies inside the range, else the limit
// it breaks rounded to as few significant digits as keep it within 1/1000 of that limit.
double RoundMaxFlow(double desired, const DeviceRange& range);

// With rounding off: the highest maximum flow cut down to three significant digits, and the text
// "min ... max" of the range to three significant digits.
double CutMaxFlow(double maxMaxFlow);
QString RangeText(const DeviceRange& range);

// What keeping a maximum flow inside the device's limits did.
enum class LimitCheck
{
    Inside,          // within the limits
    AboveTolerated,  // above the highest maximum flow by at most 1/1000 of it: kept
    AboveClamped,    // further above: the highest maximum flow is used
    BelowTolerated,  // below the lowest maximum flow by at most 1/1000 of it: kept
    BelowClamped     // further below: the lowest maximum flow is used
};
struct LimitResult
{
    double qmax = 0.0;
    LimitCheck check = LimitCheck::Inside;
};
LimitResult KeepInsideLimits(double qmax, const DeviceRange& range);

// The minimum flow with rounding on: from qmax / ratio upwards in steps of its second significant
// digit until it is no more than 1/1000 below the device's minimum flow. Without a positive start
// the device's minimum flow is taken as it is.
double RoundedMinFlow(double qmax, double minFlow, int ratio);
// Without rounding: the device's minimum flow to three significant digits.
double CutMinFlow(double minFlow);

// Error codes of the scale-length check that the correction works on.
constexpr int ScaleTooLong = 24;
constexpr int ScaleTooShort = 25;

// Where the correction of a too long (search downwards) or too short (upwards) scale looks.
struct CorrectionPlan
{
    bool valid = false;  // false for any other error code
    double limit = 0.0;  // lowest (too long) or highest (too short) candidate
    double step = 0.0;   // distance between candidates
    int tries = 0;
    double first = 0.0;  // first candidate
    bool down = false;
};
// maxDeviation in percent; 0 or less, or 100 or more, means down to 1 % of qmax or up to twice qmax.
CorrectionPlan PlanCorrection(int errorCode, double qmax, double maxDeviation);

// Checks the range qmin..qmax on the device; answers false when the check itself failed, else sets
// the check's error and warning codes.
using ScaleCheck = std::function<bool(double qmin, double qmax, int& error, int& warning)>;

struct CorrectionResult
{
    bool found = false;
    double qmax = 0.0;
    double qmin = 0.0;
    int warning = 0;  // warning bits of the passing check
    int failedChecks = 0;  // checks that could not run
};
// Walks the candidates of the plan. A candidate outside the device's range, or whose minimum flow lies
// below the device's minimum flow, is not checked; like a refused one it moves on by one step.
CorrectionResult SearchCorrection(const CorrectionPlan& plan, const DeviceRange& range, int ratio,
                                  const ScaleCheck& check);
} // namespace RangeRounding
