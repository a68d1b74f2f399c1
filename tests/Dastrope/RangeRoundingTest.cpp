// The flow range the results page shows for a computed device: rounding of the maximum flow, the
// limits it must keep, the minimum flow that goes with it and the search for a scale that fits.
#include "RangeRounding.h"
#include "ResultRating.h"
#include "ResultFilter.h"

#include <QList>

#include <gtest/gtest.h>

using namespace RangeRounding;

struct MaxFlowCase
{
    const char* name;
    // The flow asked for. Where it lies against the two limits decides which way the rounding
    // goes.
    double desired;
    // Lower limit of the maximum flow. A desired flow equal to it is treated as below, while one
    // equal to the upper limit is treated as inside.
    double maxMinFlow;
    double maxMaxFlow;
    double expected;
};

TEST(DastropeRangeRounding, MaxFlowWithRoundingOn)
{
    // Worked numbers: 127 to two digits is 130, above the limit, so one step of 10 down gives 120.
    // With 125.5 as lower limit 120 is too small, and fifths of the step lead from 130 over 128 to
    // 126. Between 126.8 and 127 these miss as well, and a third digit gives 127. From below,
    // 12.34 becomes 12, which is too small, and one step of 1 gives 13.
    const MaxFlowCase cases[] = {
        {"desired inside is taken exactly", 37.3, 10.0, 100.0, 37.3},
        {"desired on the upper limit is inside", 100.0, 10.0, 100.0, 100.0},
        {"above: two digits already below the limit", 500.0, 20.0, 123.4, 120.0},
        {"above: two digits round up, one step down", 500.0, 20.0, 127.0, 120.0},
        {"above: narrow range takes fifth steps", 500.0, 125.5, 127.0, 126.0},
        {"above: no step fits, one more digit", 500.0, 126.8, 127.0, 127.0},
        {"below: climbs by the second digit", 5.0, 12.34, 100.0, 13.0},
        {"below: small values climb by their second digit", 0.5, 1.234, 10.0, 1.3},
        {"desired on the lower limit counts as below", 20.0, 20.0, 100.0, 20.0},
        {"below: narrow range takes a fifth step, then more digits", 1.0, 12.34, 12.37, 12.34},
        {"empty device range", 5.0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RoundMaxFlow(c.desired, {c.maxMinFlow, c.maxMaxFlow, 0.0}), c.expected, 1e-9) << c.name;
}

TEST(DastropeRangeRounding, MaxFlowAndRangeTextWithRoundingOff)
{
    const struct
    {
        // The two digits after the point decide the outcome. 123.76 rounds to 124, which is 0.24
        // too high while 1/1000 of the limit is about 0.12, so it drops to 123. 123.96 also rounds
        // to 124 but exceeds the limit by only 0.04, so 124 stays.
        double maxMaxFlow;
        double expected;
    } cases[] = {
        {123.46, 123.0},  // three digits already below
        {123.76, 123.0},  // rounded up too far: one step down
        {123.96, 124.0},  // rounded up within 1/1000: kept
        {0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CutMaxFlow(c.maxMaxFlow), c.expected, 1e-9) << c.maxMaxFlow;

    // The text is made of the first two members of the range, each cut to three digits. The third
    // does not appear in it.
    EXPECT_EQ(RangeText({1.2345, 123.46, 0.0}), QStringLiteral("1.23 ... 123"));
    // Three significant digits, not three decimals: 0.012345 keeps its leading zeros and becomes
    // 0.0123.
    EXPECT_NEAR(CutMinFlow(0.012345), 0.0123, 1e-12);
}

TEST(DastropeRangeRounding, MaxFlowIsKeptInsideTheDeviceLimits)
{
    // The tolerance is 1/1000 of the limit concerned, so it differs at the two ends. 2002 is still
    // accepted, while 2002.5 is set back to 2000; 999 is accepted, while 998.5 is raised to 1000.
    const DeviceRange range{1000.0, 2000.0, 0.0};  // tolerances 1 and 2
    const struct
    {
        double qmax;
        // A tolerated flow comes back as it was and is not moved onto the limit. Only the clamped
        // cases change the value, and the check result tells the two apart.
        double expected;
        LimitCheck check;
    } cases[] = {
        {1500.0, 1500.0, LimitCheck::Inside},
        {2000.0, 2000.0, LimitCheck::Inside},
        {2002.0, 2002.0, LimitCheck::AboveTolerated},
        {2002.5, 2000.0, LimitCheck::AboveClamped},
        {999.0, 999.0, LimitCheck::BelowTolerated},
        {998.5, 1000.0, LimitCheck::BelowClamped},
    };
    for (const auto& c : cases)
    {
        const LimitResult r = KeepInsideLimits(c.qmax, range);
        // Compared exactly: the flow is either passed through or replaced by the limit itself, so
        // no arithmetic can blur it.
        EXPECT_EQ(r.qmax, c.expected) << c.qmax;
        EXPECT_EQ(r.check, c.check) << c.qmax;
    }
}

TEST(DastropeRangeRounding, MinFlowFollowsTheRatioOfTheFamily)
{
    // Family 75 is the one with the wide ratio. Its neighbour 74 and the id 0 get the ordinary
    // ratio of 10.
    EXPECT_EQ(FlowRatio(75), 100);
    EXPECT_EQ(FlowRatio(74), 10);
    EXPECT_EQ(FlowRatio(0), 10);

    const struct
    {
        const char* name;
        double qmax;
        // The device's minimum, which the rounded minimum flow may undercut by 1/1000 at most.
        // 10.005 allows about 0.01 below, so 10.0 is enough.
        double minFlow;
        int familyId;
        // The start is the maximum flow divided by the ratio, and it climbs in steps of its second
        // digit. 100 / 10 gives 10, then 11, 12 and 13, the first value not below 12.3. For family
        // 75, 100 / 100 gives 1.0, which climbs by 0.1 to 1.3 for a minimum of 1.25. A start of 0
        // has no second digit to climb by, hence the separate case.
        double expected;
    } cases[] = {
        {"a tenth already above the device's minimum", 100.0, 5.0, 1, 10.0},
        {"climbs to the device's minimum", 100.0, 12.3, 1, 13.0},
        {"within 1/1000 below the minimum is enough", 100.0, 10.005, 1, 10.0},
        {"family 75: a hundredth", 100.0, 0.5, 75, 1.0},
        {"family 75: climbs by the second digit", 100.0, 1.25, 75, 1.3},
        {"no maximum flow: the device's minimum, no endless loop", 0.0, 3.0, 1, 3.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RoundedMinFlow(c.qmax, c.minFlow, FlowRatio(c.familyId)), c.expected, 1e-9) << c.name;
}

// A distance of 1 from 500, which is 0.2 %, still matches on either side, and 1.5, which is 0.3 %,
// does not.
TEST(DastropeRangeRounding, ExactMatchToleranceEdges)
{
    const struct
    {
        double value;
        bool match;
    } cases[] = {{500.0, true}, {501.0, true}, {499.0, true}, {501.5, false}, {498.5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsExactMatch(c.value, 500.0), c.match) << c.value;
}

// A scale that is too long is searched downwards in steps of 1/1000 of the flow, one that is too
// short upwards in steps of 1/100. With 1000 and 25 % this gives 250 steps of 1 down to 750, or 25
// steps of 10 up to 1250. The first candidate is already one step away from the flow that failed.
TEST(DastropeRangeRounding, CorrectionPlans)
{
    const struct
    {
        const char* name;
        int error;
        // In percent. A value that sets no usable bound is replaced by the widest span: downwards
        // 0 and 100 both lead to 1 % of the flow, upwards a negative value leads to twice the
        // flow.
        double maxDeviation;
        bool valid;
        bool down;
        double limit;
        double step;
        int tries;
        double first;
    } cases[] = {
        {"too long, 25 %", ScaleTooLong, 25.0, true, true, 750.0, 1.0, 250, 999.0},
        {"too long, no deviation: down to 1 %", ScaleTooLong, 0.0, true, true, 10.0, 1.0, 990, 999.0},
        {"too long, 100 %: down to 1 %", ScaleTooLong, 100.0, true, true, 10.0, 1.0, 990, 999.0},
        {"too short, 25 %", ScaleTooShort, 25.0, true, false, 1250.0, 10.0, 25, 1010.0},
        {"too short, negative: up to twice", ScaleTooShort, -5.0, true, false, 2000.0, 10.0, 100, 1010.0},
        {"float above the table is no correction", 22, 25.0, false, false, 0.0, 0.0, 0, 0.0},
        {"no error", 0, 25.0, false, false, 0.0, 0.0, 0, 0.0},
    };
    for (const auto& c : cases)
    {
        const CorrectionPlan p = PlanCorrection(c.error, 1000.0, c.maxDeviation);
        EXPECT_EQ(p.valid, c.valid) << c.name;
        // A plan that is not valid carries no numbers to rely on, so the rest is compared only for
        // valid ones.
        if (!c.valid)
            continue;
        EXPECT_EQ(p.down, c.down) << c.name;
        EXPECT_NEAR(p.limit, c.limit, 1e-9) << c.name;
        EXPECT_NEAR(p.step, c.step, 1e-9) << c.name;
        EXPECT_EQ(p.tries, c.tries) << c.name;
        EXPECT_NEAR(p.first, c.first, 1e-9) << c.name;
    }
}

// A scale-length check that records the ranges it was asked about.
class RecordingScaleCheck
{
public:
    // Gets the maximum flow and sets error and warning. Returning false means that the check could
    // not run, which is different from a scale that does not fit.
    std::function<bool(double, int&, int&)> answer;
    QList<QPair<double, double>> asked;

    // The function captures this, so the object must outlive the search. The range is recorded
    // before answer runs, so answer already finds the current call counted in asked.
    ScaleCheck Function()
    {
        return [this](double qmin, double qmax, int& error, int& warning) {
            asked.append({qmin, qmax});
            return answer(qmax, error, warning);
        };
    }
};

TEST(DastropeRangeRounding, CorrectionSearch)
{
    // Too long: the first candidate that passes wins and brings its warnings.
    {
        RecordingScaleCheck check;
        check.answer = [](double q, int& error, int& warning) {
            // The small margin absorbs the rounding of repeated steps, so that the candidate 995
            // is not missed by a hair.
            error = q <= 995.0 + 1e-9 ? 0 : ScaleTooLong;
            warning = 4;
            return true;
        };
        const CorrectionResult r =
            SearchCorrection(PlanCorrection(ScaleTooLong, 1000.0, 25.0), {500.0, 1200.0, 10.0}, 10, check.Function());
        ASSERT_TRUE(r.found);
        // The candidates are 999, 998, 997, 996 and 995, so the fifth passes. The minimum flow is
        // the candidate divided by the ratio of 10, which gives 99.5.
        EXPECT_NEAR(r.qmax, 995.0, 1e-9);
        EXPECT_NEAR(r.qmin, 99.5, 1e-9);
        EXPECT_EQ(r.warning, 4);
        EXPECT_EQ(check.asked.size(), 5);
    }
    // Too short: candidates below the device's range are skipped and the search moves on past them.
    {
        RecordingScaleCheck check;
        check.answer = [](double q, int& error, int&) {
            error = q >= 150.0 - 1e-9 ? 0 : ScaleTooShort;
            return true;
        };
        // A deviation of 0 does not stop the upward search: it may go up to twice 120, so 150 is
        // within reach.
        const CorrectionResult r =
            SearchCorrection(PlanCorrection(ScaleTooShort, 120.0, 0.0), {140.0, 1000.0, 1.0}, 10, check.Function());
        ASSERT_TRUE(r.found);
        EXPECT_NEAR(r.qmax, 150.0, 1e-9);
        // Only 140 and 150 reach the check. 130 would lie below the device's lower limit of 140.
        ASSERT_EQ(check.asked.size(), 2);
        EXPECT_NEAR(check.asked.front().second, 140.0, 1e-9);
        EXPECT_NEAR(check.asked.front().first, 14.0, 1e-9);
    }
    // A candidate whose minimum flow lies below the device's minimum is not checked.
    {
        RecordingScaleCheck check;
        check.answer = [](double, int& error, int&) {
            error = 0;
            return true;
        };
        // The third number of the range is the device's minimum flow. 130 / 10 = 13 would lie
        // below 13.5, while 140 / 10 = 14 does not, so 140 is the first candidate checked and it
        // passes at once.
        const CorrectionResult r =
            SearchCorrection(PlanCorrection(ScaleTooShort, 120.0, 0.0), {100.0, 1000.0, 13.5}, 10, check.Function());
        ASSERT_TRUE(r.found);
        EXPECT_NEAR(r.qmax, 140.0, 1e-9);
        EXPECT_EQ(check.asked.size(), 1);
    }
    // A check that cannot run is counted and the search goes on.
    {
        RecordingScaleCheck check;
        // The first call finds one entry in asked and returns false; the next one returns true.
        // The error of 0 set by the first call must not count as a fit.
        check.answer = [&check](double, int& error, int&) {
            error = 0;
            return check.asked.size() > 1;
        };
        const CorrectionResult r =
            SearchCorrection(PlanCorrection(ScaleTooLong, 1000.0, 25.0), {500.0, 1200.0, 10.0}, 10, check.Function());
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.failedChecks, 1);
        // 999 was lost to the check that could not run, so the second candidate wins.
        EXPECT_NEAR(r.qmax, 998.0, 1e-9);
    }
    // Nothing fits: every try is made and no candidate leaves the searched span.
    {
        RecordingScaleCheck check;
        check.answer = [](double, int& error, int&) {
            error = ScaleTooLong;
            return true;
        };
        const CorrectionPlan plan = PlanCorrection(ScaleTooLong, 1000.0, 25.0);
        // The wide limits and the minimum flow of 0 exclude no candidate, so the number of checks
        // can be compared with the tries of the plan: 250, from 999 down to 750.
        const CorrectionResult r = SearchCorrection(plan, {1.0, 1200.0, 0.0}, 10, check.Function());
        EXPECT_FALSE(r.found);
        EXPECT_EQ(check.asked.size(), plan.tries);
        for (const auto& range : check.asked)
            EXPECT_GE(range.second, plan.limit - 1e-9);
    }
}

// An error code other than 0 makes the result bad whatever the warning says. Without an error the
// bits decide, and the serious ones are tested first: 0x2 | 0x8 is bad although 0x2 alone is only
// doubtful.
TEST(DastropeResultRating, ErrorsAndWarningBits)
{
    const struct
    {
        int error;
        int warning;
        int rating;
    } cases[] = {
        {0, 0, ResultRating::Good},
        {24, 0, ResultRating::Bad},
        {25, 0x2, ResultRating::Bad},
        {0, 0x1, ResultRating::Bad},
        {0, 0x80, ResultRating::Bad},
        {0, 0x2, ResultRating::Doubtful},
        {0, 0x200, ResultRating::Doubtful},
        {0, 0x2 | 0x8, ResultRating::Bad},  // a serious bit outweighs a minor one
        {0, 0x100, ResultRating::Good},     // a bit of neither mask
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultRating::Rate(c.error, c.warning), c.rating) << c.error << " " << c.warning;
}

TEST(DastropeResultFilter, WhichChangesNeedANewCalculation)
{
    const struct
    {
        const char* name;
        // Has to set a value that differs from the default. The comparison at the end of the loop
        // fails for a change that leaves the filter equal, so such a row cannot pass unnoticed.
        std::function<void(CResultFilter&)> change;
        bool recalculate;
    } cases[] = {
        {"nothing", [](CResultFilter&) {}, false},
        {"rounding", [](CResultFilter& f) { f.Round = false; }, true},
        {"scale length shown", [](CResultFilter& f) { f.ShowScaleLength = false; }, true},
        {"maximum deviation", [](CResultFilter& f) { f.MaxDeviation = 12.5; }, true},
        {"correct too long", [](CResultFilter& f) { f.AutoCorrectLarge = false; }, true},
        {"correct too short", [](CResultFilter& f) { f.AutoCorrectSmall = false; }, true},
        {"special devices", [](CResultFilter& f) { f.ShowSpecial = true; }, false},
        {"hide too long", [](CResultFilter& f) { f.HideLarge = false; }, false},
        {"hide too short", [](CResultFilter& f) { f.HideSmall = false; }, false},
    };
    const CResultFilter program;
    for (const auto& c : cases)
    {
        CResultFilter edited;
        c.change(edited);
        EXPECT_EQ(edited.RequiresRecalculation(program), c.recalculate) << c.name;
        // Asked in both directions, because the answer must not depend on which of the two filters
        // is the edited one.
        EXPECT_EQ(program.RequiresRecalculation(edited), c.recalculate) << c.name;
        EXPECT_EQ(edited == program, std::string(c.name) == "nothing") << c.name;
    }
}
