// Division series of flow ranges, the step a series uses and the subdivisions of a step.
#include "ScaleDivisionCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// GetSeries must accept the index, but the list it fills may still be empty.
QList<double> Series(const CScaleDivisionCalculator& calculator, int n)
{
    QList<double> values;
    EXPECT_TRUE(calculator.GetSeries(n, values));
    return values;
}

// The size check has to be an ASSERT, since the loop indexes both lists. It leaves only this
// helper, so the caller goes on with its next series.
void ExpectValues(const QList<double>& actual, const QList<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << "series of " << actual.size() << " values";
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "value " << i;
}

struct RangeCase
{
    const char* name;
    double maximum;
    double minimum;
    QList<QList<double>> series;
};
} // namespace

TEST(ScaleDivisionCalculator, CandidateSeriesOfAFlowRange)
{
    const double third = 1.0 / 3.0;
    const double thirtieth = 1.0 / 30.0;
    // The series come in order of growing step, and both ends of the range are kept even when they
    // are off the grid. From 160 to 16 with step 25, the values are 160, then 150 down to 25, then
    // 16.
    const RangeCase cases[] = {
        {"100 to 0",
         100,
         0,
         {{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}, {100, 80, 60, 40, 20, 0}, {100, 75, 50, 25, 0}}},
        {"2.5 to 0.25",
         2.5,
         0.25,
         {{2.5, 2.25, 2.0, 1.75, 1.5, 1.25, 1.0, 0.75, 0.5, 0.25}, {2.5, 2.0, 1.5, 1.0, 0.5, 0.25}}},
        {"160 to 16",
         160,
         16,
         {{160, 140, 120, 100, 80, 60, 40, 20, 16},
          {160, 150, 125, 100, 75, 50, 25, 16},
          {160, 150, 100, 50, 16}}},
        // The whole-making stops at the repeating fraction: factor 10, then 100.
        {"one third to one thirtieth",
         third,
         thirtieth,
         {{third, 0.3, 0.25, 0.2, 0.15, 0.1, 0.05, thirtieth}, {third, 0.3, 0.2, 0.1, thirtieth}}},
        // A range of 0.5 after scaling has no unit.
        {"10 to 9.5", 10, 9.5, {}},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CScaleDivisionCalculator calculator;
        ASSERT_EQ(calculator.Calculate(c.maximum, c.minimum), c.series.size());
        for (int n = 0; n < c.series.size(); ++n)
            ExpectValues(Series(calculator, n), c.series[n]);
        // Indexes past the number of series found, up to kSeriesCount, are still valid and give an
        // empty list.
        for (int n = static_cast<int>(c.series.size()); n < CScaleDivisionCalculator::kSeriesCount; ++n)
            EXPECT_TRUE(Series(calculator, n).isEmpty());
    }
}

TEST(ScaleDivisionCalculator, RangesWithoutAUnitGiveNoSeries)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The ranges are, in turn, empty, reversed, not a number at either end, and infinite. In the
    // last pair both ends are minus infinity, so their difference is not a number either.
    const std::pair<double, double> ranges[] = {{0, 0}, {5, 10}, {nan, 0}, {100, nan}, {inf, 0}, {-inf, -2 * inf}};
    for (const auto& [maximum, minimum] : ranges)
    {
        CScaleDivisionCalculator calculator;
        // A good range comes first so that there are series to clear.
        calculator.Calculate(100, 0);
        EXPECT_EQ(calculator.Calculate(maximum, minimum), 0) << maximum << " to " << minimum;
        EXPECT_TRUE(Series(calculator, 0).isEmpty()) << "earlier series are cleared";
    }
}

TEST(ScaleDivisionCalculator, SeriesAccessAndSearch)
{
    CScaleDivisionCalculator calculator;
    ASSERT_EQ(calculator.Calculate(100, 0), 3);
    EXPECT_EQ(calculator.CalculateForMax(100), calculator.Calculate(100, 10));

    // Both calls in the comparison above replace the stored series, and the order in which they
    // run is not fixed. The range is therefore calculated again before the series are read.
    calculator.Calculate(100, 0);
    // The list starts with values to show that GetSeries empties it even when it refuses the
    // index. Index 5 is accepted although this range has only three series.
    QList<double> out{1, 2, 3};
    EXPECT_FALSE(calculator.GetSeries(8, out));
    EXPECT_TRUE(out.isEmpty());
    out = {1};
    EXPECT_FALSE(calculator.GetSeries(-1, out));
    EXPECT_TRUE(out.isEmpty());
    out = {1};
    EXPECT_TRUE(calculator.GetSeries(5, out));
    EXPECT_TRUE(out.isEmpty());

    // A value 0.0005 off still matches and one 0.002 off does not, so lists with small rounding
    // differences are found again.
    const QList<double> close{100, 90.0005, 80, 70, 60, 50, 40, 30, 20, 10, 0};
    const QList<double> off{100, 90.002, 80, 70, 60, 50, 40, 30, 20, 10, 0};
    const QList<double> empty;
    EXPECT_EQ(calculator.FindSeries(&close), 0);
    EXPECT_EQ(calculator.FindSeries(&off), -1);
    EXPECT_EQ(calculator.FindSeries(&empty), -1);
    EXPECT_EQ(calculator.FindSeries(nullptr), -1);
    const QList<double> quarter{100, 75, 50, 25, 0};
    EXPECT_EQ(calculator.FindSeries(&quarter), 2);

    // The outputs start at -1 so that a call which leaves them untouched would be noticed. An
    // index without a series gives step 0 and factor 1.
    int step = -1;
    double factor = -1;
    calculator.GetStepInfo(2, step, factor);
    EXPECT_EQ(step, 25);
    EXPECT_EQ(factor, 1.0);
    calculator.GetStepInfo(9, step, factor);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(factor, 1.0);
}

TEST(ScaleDivisionCalculator, StepOfASeries)
{
    struct Case
    {
        QList<double> series;
        int step;
        double factor;
    };
    // The real step is step divided by factor: 250 with factor 100 means 2.5, and 100 with factor
    // 1000 means 0.1. In 100, 80, 70, 50 the first interval is skipped, leaving 10 and 20 once
    // each, so 20 wins. A list of two values has only that skipped interval, hence step 0.
    const Case cases[] = {
        {{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}, 10, 1},
        // 100 three times, 50 once: the steps with a fraction take two more decimals.
        {{0.5, 0.4, 0.3, 0.2, 0.1, 0.05}, 100, 1000},
        {{12.5, 10, 7.5}, 250, 100},
        // The first interval (off the grid) is not counted.
        {{160, 150, 125, 100, 75, 50, 25, 16}, 25, 1},
        // Equal tallies: the larger step wins.
        {{100, 80, 70, 50}, 20, 1},
        {{10, 5}, 0, 1},
        {{10}, 0, 1},
        {{}, 0, 1},
    };
    for (const Case& c : cases)
    {
        int step = -1;
        double factor = -1;
        CScaleDivisionCalculator::GetSeriesStep(&c.series, step, factor);
        EXPECT_EQ(step, c.step) << c.series.size() << " values from " << (c.series.isEmpty() ? 0 : c.series[0]);
        EXPECT_EQ(factor, c.factor);
    }
    int step = -1;
    double factor = -1;
    CScaleDivisionCalculator::GetSeriesStep(nullptr, step, factor);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(factor, 1.0);
}

TEST(ScaleDivisionCalculator, SubdivisionsOfAStep)
{
    // The parts come out as round values: a step of 20 in 4 parts gives 5 each, and 250 in 5 parts
    // gives 50. Steps such as 3 or 4, as well as zero and negative ones, give 1, meaning no
    // subdivision.
    const std::pair<int, int> cases[] = {{1, 5},  {10, 5}, {100, 5}, {2, 4}, {20, 4}, {25, 5}, {250, 5},
                                         {5, 5},  {50, 5}, {3, 1},   {4, 1}, {0, 1},  {-5, 1}, {125, 5}};
    for (const auto& [step, subdivisions] : cases)
        EXPECT_EQ(CScaleDivisionCalculator::SubdivisionsForStep(step), subdivisions) << "step " << step;
}
