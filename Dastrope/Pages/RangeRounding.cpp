/*
 * Picks maximum and minimum flows that are round numbers and still fit a device's range. Rounding
 * may pass a limit by a thousandth of that limit; beyond this the value is moved back in steps or
 * clamped. When a scale turns out too long or too short, PlanCorrection lays out a series of other
 * maximum flows and SearchCorrection tries them through a callback. The functions keep no state.
 */
#include "RangeRounding.h"

#include "DoubleFormat.h"

#include <algorithm>
#include <cmath>

namespace RangeRounding
{
// The ratio of maximum to minimum flow: a maximum of 500 goes with a minimum of 5 for family 75
// and of 50 for the others.
int FlowRatio(int familyId)
{
    return familyId == 75 ? 100 : 10;
}

bool IsExactMatch(double value, double desired)
{
    // The tolerance is relative: a desired 500 matches from 499 to 501.
    return std::fabs(value - desired) <= 0.002 * desired;
}

// Rounds the limit that the desired flow breaks; moving towards the inside by the steps s, s/2, s/5
// and, when none of them stays inside the range, with one more significant digit.
static double RangeRoundingRoundLimit(double limit, double tolerance, double otherLimit, bool fromAbove)
{
    int digits = 2;
    double qmax = RoundSignificant(limit, digits);
    const double s = SignificantStep(limit, 2);
    // Ends at once when rounding already went to the inside. For an upper limit of 1254 with 1250
    // as the other limit, 1300 is too high, a step of 100 would leave the range at 1200, and the
    // half step gives 1250.
    while ((fromAbove ? qmax - limit : limit - qmax) > tolerance)
    {
        bool moved = false;
        for (const double candidate : {s, s / 2.0, s / 5.0})
        {
            const double q = fromAbove ? qmax - candidate : qmax + candidate;
            if (fromAbove ? q >= otherLimit : q <= otherLimit)
            {
                qmax = q;
                moved = true;
                break;
            }
        }
        if (moved)
            continue;
        if (digits >= 10)
            break;
        // Starts again from the limit itself, as a finer rounding lies closer to it.
        ++digits;
        qmax = RoundSignificant(limit, digits);
    }
    return qmax;
}

double RoundMaxFlow(double desired, const DeviceRange& range)
{
    if (desired > range.maxMaxFlow)
        return RangeRoundingRoundLimit(range.maxMaxFlow, range.maxMaxFlow / 1000.0, range.maxMinFlow, true);
    // A desired flow inside the range is kept unrounded; one equal to the lower limit falls
    // through and is rounded.
    if (desired > range.maxMinFlow)
        return desired;
    return RangeRoundingRoundLimit(range.maxMinFlow, range.maxMinFlow / 1000.0, range.maxMaxFlow, false);
}

double CutMaxFlow(double maxMaxFlow)
{
    double qmax = RoundSignificant(maxMaxFlow, 3);
    const double step = SignificantStep(maxMaxFlow, 3);
    if (step <= 0.0)
        return qmax;
    // 1006 is rounded to 1010, which is 4 too high where about 1 is allowed, so one step of 10
    // gives 1000.
    while (qmax - maxMaxFlow > maxMaxFlow / 1000.0)
        qmax -= step;
    return qmax;
}

QString RangeText(const DeviceRange& range)
{
    return QStringLiteral("%1 ... %2")
        .arg(FormatSignificant(range.maxMinFlow, 3, true), FormatSignificant(range.maxMaxFlow, 3, true));
}

// With an upper limit of 500, 500.4 is kept as tolerated and 501 becomes 500; the lower limit
// works the same way.
LimitResult KeepInsideLimits(double qmax, const DeviceRange& range)
{
    const double tolMax = range.maxMaxFlow / 1000.0;
    const double tolMin = range.maxMinFlow / 1000.0;
    if (qmax > range.maxMaxFlow)
    {
        if (qmax - range.maxMaxFlow > tolMax)
            return {range.maxMaxFlow, LimitCheck::AboveClamped};
        return {qmax, LimitCheck::AboveTolerated};
    }
    if (qmax < range.maxMinFlow)
    {
        if (range.maxMinFlow - qmax > tolMin)
            return {range.maxMinFlow, LimitCheck::BelowClamped};
        return {qmax, LimitCheck::BelowTolerated};
    }
    return {qmax, LimitCheck::Inside};
}

double RoundedMinFlow(double qmax, double minFlow, int ratio)
{
    double qmin = ratio > 0 ? qmax / ratio : 0.0;
    // A maximum flow of 0 gives no start and no step: the loop below would never end.
    if (!(qmin > 0.0) || !std::isfinite(qmin))
        return minFlow;
    // The step is worked out anew each time because it grows with the value. A maximum of 120 at
    // ratio 10 starts at 12; for a minimum flow of 12.5 one step of 1 gives 13.
    while (minFlow - qmin > qmin / 1000.0)
        qmin += SignificantStep(qmin, 2);
    return qmin;
}

double CutMinFlow(double minFlow)
{
    return RoundSignificant(minFlow, 3);
}

CorrectionPlan PlanCorrection(int errorCode, double qmax, double maxDeviation)
{
    CorrectionPlan plan;
    // A deviation outside 0 to 100 percent is no usable bound, so the search may go down to a
    // hundredth or up to twice the flow.
    const bool wholeSpan = maxDeviation <= 0.0 || maxDeviation >= 100.0;
    if (errorCode == ScaleTooLong)
    {
        plan.down = true;
        plan.limit = wholeSpan ? qmax / 100.0 : qmax / 100.0 * (100.0 - maxDeviation);
        plan.step = SignificantStep(qmax, 3);
    }
    else if (errorCode == ScaleTooShort)
    {
        plan.limit = wholeSpan ? 2.0 * qmax : qmax / 100.0 * (100.0 + maxDeviation);
        plan.step = SignificantStep(qmax, 2);
    }
    else
        return plan;
    if (!(plan.step > 0.0))
        return plan;
    plan.valid = true;
    // For 500 and 10 percent, too long gives the limit 450, step 1 and 50 tries from 499; too
    // short gives 550, step 10 and 5 tries from 510.
    plan.tries = static_cast<int>(std::lround(std::fabs(qmax - plan.limit) / plan.step));
    plan.first = plan.down ? qmax - plan.step : qmax + plan.step;
    return plan;
}

CorrectionResult SearchCorrection(const CorrectionPlan& plan, const DeviceRange& range, int ratio,
                                  const ScaleCheck& check)
{
    CorrectionResult result;
    if (!plan.valid || ratio <= 0)
        return result;
    double q = plan.first;
    for (int t = 0; t < plan.tries; ++t)
    {
        const double qmin = q / ratio;
        const bool possible = q >= range.maxMinFlow && q <= range.maxMaxFlow && qmin >= range.minFlow;
        if (possible)
        {
            int error = 0;
            int warning = 0;
            // A check that fails to run is counted and the search goes on. The first candidate
            // without an error wins, which is the one nearest to the original flow; its warning is
            // handed on.
            if (!check(qmin, q, error, warning))
                ++result.failedChecks;
            else if (error == 0)
            {
                result.found = true;
                result.qmax = q;
                result.qmin = qmin;
                result.warning = warning;
                return result;
            }
        }
        // Clamped, so that the last step cannot pass the limit.
        q = plan.down ? std::max(q - plan.step, plan.limit) : std::min(q + plan.step, plan.limit);
    }
    return result;
}
} // namespace RangeRounding
