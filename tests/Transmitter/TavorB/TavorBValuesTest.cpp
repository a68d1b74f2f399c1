// The TavorB value forms: serial number parts, the date century, the low-flow cut-off, the scale
// factor and the linearisation segments as the device takes them.
#include "HartConversions.h"
#include "TavorBValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TavorBValues;

// Parsing and composing are checked as a pair. The digits after the dot hold a three-digit
// position, with the revision directly behind it: "0073" gives "007" and "3". A shorter position
// is filled with zeros on the left, so "52" becomes "052" with no revision. Missing parts come
// back empty.
TEST(TavorBSerialNumber, SplitsIntoOrderPositionAndRevisionAndComposesBack)
{
    const struct
    {
        const char* text;
        const char* order;
        const char* position;
        const char* revision;
    } cases[] = {
        {"5/123456.0073", "123456", "007", "3"},
        {"7/123456.52", "123456", "052", ""},
        {"7/123456.", "123456", "", ""},
        {"123456.12A", "123456", "012", ""},
        {"9/", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases)
    {
        const SerialParts parts = ParseSerialNumber(QLatin1String(c.text));
        EXPECT_EQ(parts.productionOrder.toStdString(), c.order) << c.text;
        EXPECT_EQ(parts.position.toStdString(), c.position) << c.text;
        EXPECT_EQ(parts.revision.toStdString(), c.revision) << c.text;
    }
    const SerialParts parts{QStringLiteral("123456"), QStringLiteral("007"), QStringLiteral("3")};
    // The old number gives only its leading year digit. Order, position and revision come from the
    // parts, so nothing of "999.1" survives.
    EXPECT_EQ(ComposeSerialNumber(QStringLiteral("5/999.1"), parts, 2026), QStringLiteral("5/123456.0073"));
    // Without a year digit of its own the current year's last digit leads.
    EXPECT_EQ(ComposeSerialNumber(QString(), parts, 2026), QStringLiteral("6/123456.0073"));
    // An old text without a slash has no year digit to keep, so 2027 gives the 7.
    EXPECT_EQ(ComposeSerialNumber(QStringLiteral("123"), SerialParts{QStringLiteral("123456"), QStringLiteral("052"), {}}, 2027),
              QStringLiteral("7/123456.052"));
}

// The limit is 1950 itself: 1949 becomes 2049, while 1950 stays. Text that is no full date, such
// as "1905" or an empty string, passes through unchanged.
TEST(TavorBDate, MovesYearsBeforeNineteenFiftyOnACentury)
{
    const struct
    {
        const char* shown;
        const char* fixed;
    } cases[] = {{"01.02.1949", "01.02.2049"}, {"05.06.1905", "05.06.2005"}, {"05.06.1950", "05.06.1950"},
                 {"31.12.2019", "31.12.2019"}, {"1905", "1905"},             {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(FixDateCentury(QLatin1String(c.shown)).toStdString(), c.fixed) << c.shown;
}

// 100 percent corresponds to 32768, and the result is rounded: 10 percent is 3276.8, sent as 3277,
// and 2.5 percent is 819.2, sent as 819. At 200 percent the value would be 65536, one more than 16
// bits hold, so 199.9 (65503) still passes and 200 is refused.
TEST(TavorBCutoff, TakesBothSeparatorsAndRefusesWhatTheFieldCannotHold)
{
    const struct
    {
        const char* percent;
        bool ok;
        // Compared only where ok is true; for refused input the test leaves the output value open.
        int cutoff;
    } cases[] = {{"10.0", true, 3277}, {"10,0", true, 3277}, {"2.5", true, 819},  {"2,5", true, 819},
                 {"0", true, 0},       {"5", true, 1638},    {"199.9", true, 65503}, {"200", false, 0},
                 {"-1", false, 0},     {"abc", false, 0},    {"", false, 0}};
    for (const auto& c : cases)
    {
        uint16_t cutoff = 12345;
        EXPECT_EQ(CutoffFromPercent(QLatin1String(c.percent), cutoff), c.ok) << c.percent;
        if (c.ok)
        {
            EXPECT_EQ(cutoff, c.cutoff) << c.percent;
        }
    }
    // The rounded value must show the percentage that was typed: 3277 / 32768 is 10.0006 percent
    // and 819 / 32768 is 2.4994 percent, shown with one decimal.
    EXPECT_EQ(CutoffPercentText(3277), QStringLiteral("10.0"));
    EXPECT_EQ(CutoffPercentText(819), QStringLiteral("2.5"));
}

TEST(TavorBScaleFactor, IsTheFlowPerCurrentUnitWithTenDecimals)
{
    // 100 / 32768 is 0.0030517578125, cut to ten decimals; whole results carry no trailing zeros.
    EXPECT_EQ(ScaleFactorText(100), QStringLiteral("0.0030517578"));
    EXPECT_EQ(ScaleFactorText(32768), QStringLiteral("1"));
    EXPECT_EQ(ScaleFactorText(0), QStringLiteral("0"));
}

TEST(TavorBSegments, GiveTheDeviceSlopeOffsetAndUpperCurrent)
{
    // From the rest point (4.10 mA measured, 4.00 target) to the first set point (5.50, 5.60).
    Segment segment;
    ASSERT_TRUE(CalculateSegment(4.10, 5.50, 4.00, 5.60, segment));
    // The slope is target span over measured span: (5.60 - 4.00) / (5.50 - 4.10) = 1.6 / 1.4.
    EXPECT_NEAR(segment.m, 1.142857, 1e-6);
    // The offset counts from 4 mA: at 4.10 measured the slope adds 0.1 * 1.142857, which b must
    // cancel to reach the target of 4.00.
    EXPECT_NEAR(segment.b, -0.114286, 1e-6);
    // The upper measured current above 4 mA, with the 16 mA span as 32768: 1.5 / 16 * 32768 =
    // 3072.
    EXPECT_DOUBLE_EQ(segment.x, 3072.0);
    EXPECT_EQ(segment.deviceX, 3072);
    EXPECT_EQ(segment.deviceB, -15);
    // The device's slope is m / 16.
    EXPECT_NEAR(segment.deviceM, 0.0714286, 1e-7);
    BYTE bytes[3] = {};
    FloatToFloat24(segment.deviceM, &bytes[0], &bytes[1], &bytes[2]);
    EXPECT_EQ(bytes[0], 0x7B);
    EXPECT_EQ(bytes[1], 0x12);
    EXPECT_EQ(bytes[2], 0x49);
    // The line meets the target current at both ends of the segment.
    for (const auto& [measured, target] : {std::pair{4.10, 4.00}, std::pair{5.50, 5.60}})
        EXPECT_NEAR(4.0 + segment.b + (measured - 4.0) * segment.m, target, 1e-9) << measured;
    // Equal measured currents leave no span to divide by, so there is no slope to give.
    EXPECT_FALSE(CalculateSegment(5.5, 5.5, 4.0, 5.6, segment));
}

TEST(TavorBSegments, RefuseEqualCurrentsAndGapsNamingTheRows)
{
    const auto row = [](double measured, double target) { return Row{true, measured, target}; };
    const Row empty{};
    const struct
    {
        const char* name;
        std::vector<Row> rows;
        // Row numbers counted from 1: a pair as "2/3", a gap as the empty row itself.
        QStringList bad;
        // One less than the rows, unused ones at the end included; a single bad row or pair leaves
        // no segments at all.
        size_t segments;
    } cases[] = {
        {"full", {row(4.1, 4.0), row(5.5, 5.6), row(20.0, 20.0)}, {}, 2},
        {"unused rows at the end", {row(4.1, 4.0), row(5.5, 5.6), empty, empty}, {}, 3},
        {"equal currents", {row(4.1, 4.0), row(5.5, 5.6), row(5.5, 7.2)}, {QStringLiteral("2/3")}, 0},
        {"gap", {row(4.1, 4.0), empty, row(5.5, 5.6)}, {QStringLiteral("2")}, 0},
    };
    for (const auto& c : cases)
    {
        QStringList bad;
        const std::vector<Segment> segments = CalculateSegments(c.rows, bad);
        EXPECT_EQ(bad, c.bad) << c.name;
        EXPECT_EQ(segments.size(), c.segments) << c.name;
    }
    // A segment that reaches an unused row is all zero.
    QStringList bad;
    const std::vector<Segment> segments = CalculateSegments({row(4.1, 4.0), row(5.5, 5.6), empty}, bad);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].deviceX, 0);
    EXPECT_EQ(segments[1].deviceM, 0.0f);
}

TEST(TavorBSetPoints, FollowTheScaleAndGiveTargetCurrentsFromFourToTwenty)
{
    // The tenths run from full scale down to 10; the rest point at zero is not among them.
    const std::vector<double> tenths = SetPoints(100, -1, TenthsSelection);
    ASSERT_EQ(tenths.size(), 10u);
    const double targets[] = {20.00, 18.40, 16.80, 15.20, 13.60, 12.00, 10.40, 8.80, 7.20, 5.60};
    for (size_t i = 0; i < tenths.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(tenths[i], 100.0 - 10.0 * static_cast<double>(i)) << i;
        // Target current is 4 + 16 * flow / full scale, so 90 of 100 gives 18.40. Comparing at two
        // decimals keeps floating-point noise out.
        EXPECT_EQ(QString::number(TargetCurrent(tenths[i], 100), 'f', 2), QString::number(targets[i], 'f', 2)) << i;
    }
    // The rest point.
    EXPECT_EQ(QString::number(TargetCurrent(0, 100), 'f', 2), QStringLiteral("4.00"));
    // -1 marks a current that cannot be given: a full scale of zero or a negative flow.
    EXPECT_EQ(TargetCurrent(10, 0), -1);
    EXPECT_EQ(TargetCurrent(-1, 100), -1);
    // A scale series runs from qmax down to qmin; no range or no such series gives none.
    const std::vector<double> first = SetPoints(100, 10, 0);
    ASSERT_FALSE(first.empty());
    EXPECT_DOUBLE_EQ(first.front(), 100.0);
    // The small tolerance lets a last point that should equal qmin differ by rounding.
    EXPECT_GE(first.back(), 10.0 - 1e-9);
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_LT(first[i], first[i - 1]) << i;
    EXPECT_TRUE(SetPoints(0, 0, TenthsSelection).empty());
    EXPECT_TRUE(SetPoints(100, 10, 8).empty());
}
