/*
 * Checks how doubles are rounded to significant digits, printed with at most ten decimals,
 * compared with a tolerance, and lined up in a column that shares one count of decimals. Most
 * expectations are tables of hand-written cases; the unrounded text is also compared with what the
 * C run time prints, for chosen and pseudo-random values. The decimal separator is state shared by
 * the tests, so a test that changes it must put the point back, or later ones that expect a point
 * fail.
 */
#include "DoubleFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Restores the point as separator after a test that changes it.
class DecimalSeparatorGuard
{
public:
    ~DecimalSeparatorGuard() { SetDecimalSeparator(QLatin1Char('.')); }
};

// A digit count of -1 asks for no rounding to significant digits; the ten-decimal limit of the
// text still applies. With trim a whole number ends without ".0". The expected text is written
// with a point.
struct FormatCase
{
    double value;
    int digits;
    bool trim;
    const char* text;
};

TEST(FormatSignificant, Cases)
{
    // Rounding goes by the decimal as written: 2.675 and 1.005 are stored slightly below the half,
    // yet three digits give 2.68 and 1.01. Rounding can carry into a new digit, as 999.96 to 1000.
    // A negative value too small for ten decimals keeps its sign, so -1e-12 reads "-0.0".
    const FormatCase cases[] = {
        {12.0, -1, false, "12.0"},
        {12.0, -1, true, "12"},
        {12.5, -1, false, "12.5"},
        {12.5, -1, true, "12.5"},
        {1234.5678, 3, false, "1230.0"},
        {1234.5678, -1, false, "1234.5678"},
        {999.96, 3, true, "1000"},
        {999.96, 3, false, "1000.0"},
        {0.000012345, 2, false, "0.000012"},
        {1e-11, -1, false, "0.0"},
        {1e-11, -1, true, "0"},
        {-1e-12, -1, false, "-0.0"},
        {-1e-12, -1, true, "-0"},
        {0.0, 3, false, "0.0"},
        {-2.5, 1, true, "-3"},
        {2.675, 3, false, "2.68"},
        {1.005, 3, false, "1.01"},
        {0.1 + 0.2, -1, false, "0.3"},
        {1.0 / 3.0, -1, false, "0.3333333333"},
        {2.0 / 3.0, -1, false, "0.6666666667"},
        {-0.0456, 1, false, "-0.05"},
        {123456789012.0, 4, true, "123500000000"},
        {1e20, -1, true, "100000000000000000000"},
        {kNaN, -1, false, "NaN"},
        {kNaN, 3, true, "NaN"},
        {kInf, -1, false, "INF"},
        {kInf, 5, true, "INF"},
        {-kInf, -1, false, "-INF"},
        {-kInf, 2, true, "-INF"},
    };
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " N " << c.digits << " trim " << c.trim);
        EXPECT_EQ(FormatSignificant(c.value, c.digits, c.trim).toStdString(), c.text);
        // Both forms must give the same text here, which holds only while the shared separator is
        // the point.
        EXPECT_EQ(FormatSignificantPoint(c.value, c.digits, c.trim).toStdString(), c.text);
    }
}

// The display form is "%0.10f" of the rounded value in the "C" locale with the trailing zeros cut.
std::string ReferenceForm(double value, bool trim)
{
    // The largest double needs 309 digits before the point; with sign, point, ten decimals and the
    // terminator that is 322 characters, so 400 hold any finite value.
    char text[400];
    std::snprintf(text, sizeof text, "%0.10f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    // The format always prints a point, so the cutting of zeros ends there at the latest and
    // leaves those of the whole part: 100 becomes "100.", then "100" with trim or "100.0" without.
    if (s.back() == '.')
    {
        if (trim)
            s.pop_back();
        else
            s.push_back('0');
    }
    return s;
}

TEST(FormatSignificant, MatchesFixedTenDecimalsOfTheCRunTime)
{
    // Exact halves at the eleventh decimal (2^-11, 2^-20 multiples) and huge values included.
    const double fixed[] = {0.00048828125,
                            0.00146484375,
                            3.0000000000500000,
                            9.5367431640625e-07,
                            1e300,
                            -1.7976931348623157e308,
                            4.9e-324,
                            0.05,
                            0.15,
                            0.25,
                            123456.0000000005};
    for (double v : fixed)
        EXPECT_EQ(FormatSignificant(v, -1, false).toStdString(), ReferenceForm(v, false)) << v;
    // The fixed seed repeats the same values on each run with the same standard library, so a
    // mismatch can be reproduced.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // The range reaches below the tenth decimal, where the text becomes a signed zero, and up to
    // fifteen digits before the point.
    std::uniform_int_distribution<int> exponent(-14, 14);
    for (int i = 0; i < 20000; ++i)
    {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        const bool trim = (i & 1) != 0;
        // Stops at the first mismatch, so that one error does not report itself thousands of
        // times.
        ASSERT_EQ(FormatSignificant(v, -1, trim).toStdString(), ReferenceForm(v, trim)) << v;
    }
}

TEST(FormatSignificant, UsesTheModuleSeparatorButPointFormAlwaysAPoint)
{
    DecimalSeparatorGuard guard;
    EXPECT_EQ(GetDecimalSeparator(), QLatin1Char('.'));
    // The locale supplies only the decimal separator: 1234.5678 becomes "1234,5678" below, with no
    // grouping of thousands.
    SetNumberLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GetDecimalSeparator(), QLatin1Char(','));
    EXPECT_EQ(FormatSignificant(12.0, -1, false), QStringLiteral("12,0"));
    EXPECT_EQ(FormatSignificant(1234.5678, -1, true), QStringLiteral("1234,5678"));
    EXPECT_EQ(FormatSignificant(12.0, -1, true), QStringLiteral("12"));
    EXPECT_EQ(FormatSignificant(-1e-12, -1, false), QStringLiteral("-0,0"));
    EXPECT_EQ(FormatSignificant(kNaN, -1, false), QStringLiteral("NaN"));
    EXPECT_EQ(FormatSignificantPoint(1234.5678, -1, true), QStringLiteral("1234.5678"));
    CDoubleFormat column;
    column.AddValue(1.25, -1, true, true);
    EXPECT_EQ(column.Format(3.0), QStringLiteral("3,00"));
    SetNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatSignificant(12.5, -1, false), QStringLiteral("12.5"));
}

TEST(RoundSignificant, Cases)
{
    struct
    {
        double value;
        int digits;
        double expected;
    } const cases[] = {
        {0.00123456, 3, 0.00123}, {1.005, 3, 1.01},    {2.675, 3, 2.68},     {2.5, 1, 3.0},
        {-2.5, 1, -3.0},          {-0.0456, 1, -0.05}, {1234.5678, 3, 1230}, {999.96, 3, 1000},
        {0.000012345, 2, 1.2e-5}, {0.0, 3, 0.0},       {1000, 3, 1000},      {7.0, 10, 7.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " N " << c.digits);
        // The scale is built by repeated multiplication or division, so the last bit may differ.
        EXPECT_DOUBLE_EQ(RoundSignificant(c.value, c.digits), c.expected);
    }
    // Far from 1 the repeatedly built scale drifts by a few units in the last places.
    EXPECT_NEAR(RoundSignificant(1.5e-300, 1) / 2e-300, 1.0, 1e-13);
    // Dividing by the expected value makes the tolerance a relative one; neighbouring doubles near
    // 2e300 lie much too far apart for an absolute 1e-13.
    EXPECT_NEAR(RoundSignificant(1.5e300, 1) / 2e300, 1.0, 1e-13);
    EXPECT_TRUE(std::isnan(RoundSignificant(kNaN, 3)));
    EXPECT_EQ(RoundSignificant(kInf, 3), kInf);
    EXPECT_EQ(RoundSignificant(-kInf, 3), -kInf);
}

TEST(RoundSignificant, NoRoundingBelowOneDigitKeepsEveryBit)
{
    for (double v : {0.1 + 0.2, -1.0 / 3.0, 1e-310, -0.0, kInf})
        for (int digits : {0, -1, -100})
        {
            const double r = RoundSignificant(v, digits);
            // Compares the bytes because == takes -0.0 and 0.0 as equal and would miss a lost
            // sign.
            EXPECT_EQ(std::memcmp(&r, &v, sizeof v), 0) << v << " N " << digits;
        }
    EXPECT_TRUE(std::isnan(RoundSignificant(kNaN, -1)));
}

TEST(RoundSignificant, ExtremeDigitCountsEndQuickly)
{
    EXPECT_DOUBLE_EQ(RoundSignificant(1.25, 17), 1.25);
    // More digits than a double holds keep the value as it is (not infinity or NaN from a power
    // of ten beyond the double range), and end at once.
    for (double v : {1.25, -1.0 / 3.0, 4.9e-324, 1.7976931348623157e308})
        for (int digits : {18, 400, 2000000000})
            EXPECT_EQ(RoundSignificant(v, digits), v) << v << " N " << digits;
    // The last of so many digits would stand for a power of ten far below the smallest double, so
    // the step is 0.
    EXPECT_EQ(SignificantStep(1.25, 2000000000), 0.0);
}

TEST(SignificantStep, Cases)
{
    // The step is the place value of the last kept digit: 1234 with two digits keeps thousands and
    // hundreds, so 100. An exact power of ten counts with the decade below it, so 1000 gives 10,
    // like 999. The sign plays no part; zero, NaN, infinity and digit counts below one give 0.
    struct
    {
        double value;
        int digits;
        double expected;
    } const cases[] = {
        {1234, 2, 100}, {999, 2, 10},    {1000, 2, 10}, {0.0456, 1, 0.01}, {-1234, 2, 100},
        {5, 1, 1},      {0.5, 3, 0.001}, {0, 2, 0},     {1234, 0, 0},      {1234, -1, 0},
        {kNaN, 2, 0},   {kInf, 2, 0},    {-kInf, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SignificantStep(c.value, c.digits), c.expected) << c.value << " N " << c.digits;
}

TEST(IsNearlyEqual, Cases)
{
    // The tolerance grows with the values: at 1000 a difference of 0.9 passes and 1.1 does not, in
    // either order of the arguments. Next to zero nothing is left of it, so even 1e-300 differs.
    EXPECT_TRUE(IsNearlyEqual(1000, 1000.9));
    EXPECT_TRUE(IsNearlyEqual(1000.9, 1000));
    EXPECT_FALSE(IsNearlyEqual(1000, 1001.1));
    EXPECT_TRUE(IsNearlyEqual(-1000, -1000.9));
    EXPECT_TRUE(IsNearlyEqual(0, 0));
    EXPECT_FALSE(IsNearlyEqual(0, 1e-300));
    EXPECT_FALSE(IsNearlyEqual(kNaN, kNaN));
    EXPECT_FALSE(IsNearlyEqual(kNaN, 1.0));
    // A difference exactly as large as the tolerance still counts as equal; 0.5 is exact in
    // binary, so no rounding blurs the limit.
    EXPECT_TRUE(IsEqualWithin(1.0, 1.5, 0.5));
    EXPECT_FALSE(IsEqualWithin(1.0, 1.5, 0.49));
    EXPECT_FALSE(IsEqualWithin(1.0, kNaN, 1e300));
    EXPECT_FALSE(IsEqualWithin(1.0, 1.0, kNaN));
}

TEST(CDoubleFormat, CommonDecimalsOfAColumn)
{
    CDoubleFormat column;
    EXPECT_EQ(column.GetDecimals(), 0);
    // The result is the count of the added value alone, while GetDecimals gives that of the
    // column. Hence 3 and -7 return 0 below but leave the column at 2, and print as "3.00" and
    // "-7.00".
    EXPECT_EQ(column.AddValue(1.25, -1, true, true), 2);
    EXPECT_EQ(column.AddValue(3, -1, false, true), 0);
    EXPECT_EQ(column.AddValue(-7, -1, false, true), 0);
    EXPECT_EQ(column.GetDecimals(), 2);
    EXPECT_EQ(column.Format(1.25), QStringLiteral("1.25"));
    EXPECT_EQ(column.Format(3), QStringLiteral("3.00"));
    EXPECT_EQ(column.Format(-7), QStringLiteral("-7.00"));

    CDoubleFormat whole;
    for (double v : {5.0, -12.0, 0.0, -3.0})
        whole.AddValue(v, -1, v == 5.0, true);
    EXPECT_EQ(whole.GetDecimals(), 0);
    EXPECT_EQ(whole.Format(-12), QStringLiteral("-12"));

    // Without trim a whole number counts one decimal; force sets even a smaller number.
    CDoubleFormat forced;
    EXPECT_EQ(forced.AddValue(3, -1, false, false), 1);
    // Raises the column from 1 to 3 without force, because 0.125 needs more decimals than it had.
    forced.AddValue(0.125, -1, false, true);
    EXPECT_EQ(forced.GetDecimals(), 3);
    forced.AddValue(2.5, -1, true, true);
    EXPECT_EQ(forced.GetDecimals(), 1);
    EXPECT_EQ(forced.Format(0.125), QStringLiteral("0.1"));

    // Specials have no decimals; rounding first limits them.
    CDoubleFormat specials;
    EXPECT_EQ(specials.AddValue(kNaN, -1, true, false), 0);
    EXPECT_EQ(specials.AddValue(-kInf, -1, false, false), 0);
    // Rounded to three digits the third is 0.333, three decimals; unrounded it fills all ten,
    // which the next call adds to the column.
    EXPECT_EQ(specials.AddValue(1.0 / 3.0, 3, false, true), 3);
    EXPECT_EQ(specials.AddValue(1.0 / 3.0, -1, false, true), 10);
    EXPECT_EQ(specials.Format(2.0 / 3.0), QStringLiteral("0.6666666667"));
}
} // namespace
