// The TavorB linearisation table: the moves between screen and device order, the rows that keep a
// table from the device, and the segment coefficients of a table as the device takes them.
#include "HartConversions.h"
#include "TavorBLinearizationTable.h"

#include <gtest/gtest.h>

using namespace TavorBLinearization;

namespace
{
// A table in screen order: the given columns from row 0, the rest point in row 12.
Table TavorBScreenTable(const QStringList& skt, const QStringList& q, const QStringList& current, const QString& restSkt,
                  const QString& restCurrent)
{
    Table table;
    for (int row = 0; row < skt.size(); ++row)
        table.At(ColumnSkt, row) = skt[row];
    for (int row = 0; row < q.size(); ++row)
        table.At(ColumnQ, row) = q[row];
    for (int row = 0; row < current.size(); ++row)
        table.At(ColumnCurrent, row) = current[row];
    table.At(ColumnSkt, RestPointRow) = restSkt;
    table.At(ColumnQ, RestPointRow) = QStringLiteral("0.0");
    table.At(ColumnCurrent, RestPointRow) = restCurrent;
    return table;
}

QStringList TavorBTenths()
{
    QStringList q;
    for (int k = 10; k >= 1; --k)
        q << QString::number(10 * k) + QStringLiteral(".0");
    return q;
}

} // namespace

TEST(TavorBLinearizationTable, GoesToDeviceOrderAndBackUnchanged)
{
    const QStringList skt{"95", "85", "75", "65", "55", "45", "35", "25", "15", "5"};
    const QStringList current{"19.9", "18.3", "16.7", "15.1", "13.5", "11.9", "10.3", "8.7", "7.1", "5.5"};
    QStringList eleven = TavorBTenths();
    eleven << QStringLiteral("5.0");
    const struct
    {
        const char* name;
        Table screen;
        int setPoints;
    } cases[] = {
        {"ten points measured", TavorBScreenTable(skt, TavorBTenths(), current, "0.0", "4.1"), 10},
        {"eleven points", TavorBScreenTable(skt + QStringList{"2"}, eleven, current + QStringList{"4.9"}, "0.0", "4.1"), 11},
        {"measured in part, no rest point yet", TavorBScreenTable(skt.mid(0, 4), TavorBTenths(), current.mid(0, 5), "", ""), 10},
        {"only the rest point", TavorBScreenTable({}, TavorBTenths(), {}, "0.0", "4.1"), 10},
        {"no set points", TavorBScreenTable({}, {}, {}, "1", "4.0"), 0},
        {"a value left beyond the set points", TavorBScreenTable(skt, TavorBTenths().mid(0, 8), current, "0.0", "4.1"), 8},
    };
    for (const auto& c : cases)
    {
        Table device = c.screen;
        ApplyMoves(device, ScreenToDeviceMoves(device, c.setPoints));
        // The rest point stands right after the last set point, with no flow.
        if (c.setPoints < RestPointRow)
        {
            EXPECT_EQ(device.At(ColumnQ, c.setPoints), QStringLiteral("0.0")) << c.name;
            EXPECT_EQ(device.At(ColumnCurrent, c.setPoints), c.screen.At(ColumnCurrent, RestPointRow)) << c.name;
            EXPECT_EQ(PointCount(device), c.setPoints) << c.name;
        }
        Table back = device;
        ApplyMoves(back, DeviceToScreenMoves(c.setPoints));
        if (std::string(c.name) == "a value left beyond the set points")
        {
            // The rest point comes back; what stood beyond the set points does not.
            for (const Column column : {ColumnSkt, ColumnQ, ColumnCurrent})
                EXPECT_EQ(back.At(column, RestPointRow), c.screen.At(column, RestPointRow)) << c.name;
            EXPECT_TRUE(back.At(ColumnSkt, 8).isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(back, c.screen) << c.name;
    }
}

TEST(TavorBLinearizationTable, ReadOutOfTheDeviceTakesTheRestPointFromBehindTheLastSetPoint)
{
    // Ten set points and the rest point as the device reads them out; field 13 holds no point.
    Table device;
    const QStringList q = TavorBTenths();
    for (int row = 0; row < 10; ++row)
    {
        device.At(ColumnSkt, row) = QString::number(100 - 10 * row) + QStringLiteral(".0");
        device.At(ColumnQ, row) = q[row];
        device.At(ColumnCurrent, row) = QStringLiteral("%1").arg(20.0 - 1.6 * row, 0, 'f', 2);
    }
    device.At(ColumnSkt, 10) = QStringLiteral("0.0");
    device.At(ColumnQ, 10) = QStringLiteral("0.0");
    device.At(ColumnCurrent, 10) = QStringLiteral("4.02");
    device.At(ColumnSkt, RestPointRow) = QStringLiteral("0.0");
    ApplyMoves(device, DeviceToScreenMoves(10));
    EXPECT_EQ(device.At(ColumnSkt, RestPointRow), QStringLiteral("0.0"));
    EXPECT_EQ(device.At(ColumnCurrent, RestPointRow), QStringLiteral("4.02"));
    EXPECT_TRUE(device.At(ColumnSkt, 10).isEmpty());
    EXPECT_TRUE(device.At(ColumnCurrent, 10).isEmpty());
    EXPECT_EQ(device.At(ColumnSkt, 9), QStringLiteral("10.0"));
}

TEST(TavorBLinearizationTable, NamesTheRowsThatKeepATableFromTheDevice)
{
    const QStringList skt{"95", "85", "75", "65"};
    const QStringList current{"19.9", "18.3", "16.7", "15.1"};
    const QStringList q{"100.0", "80.0", "60.0", "40.0"};
    Table gapInSkt = TavorBScreenTable(skt, q, current, "0", "4.1");
    gapInSkt.At(ColumnSkt, 1).clear();
    Table unmeasured = TavorBScreenTable(skt, q, current, "0", "");
    unmeasured.At(ColumnCurrent, 2).clear();
    Table beyond = TavorBScreenTable(skt, q, current, "0", "4.1");
    beyond.At(ColumnCurrent, 6) = QStringLiteral("7.0");
    const struct
    {
        const char* name;
        Table table;
        bool skt;
        bool currents;
        QStringList rows;
    } cases[] = {
        {"complete", TavorBScreenTable(skt, q, current, "0", "4.1"), true, true, {}},
        {"SKT with a gap", gapInSkt, true, false, {"2"}},
        {"SKT of the first rows only", TavorBScreenTable(skt.mid(0, 2), q, current, "", "4.1"), true, false, {}},
        {"SKT not written", gapInSkt, false, true, {}},
        {"currents not all measured", unmeasured, false, true, {"3", "RP"}},
        {"a current beyond the set points", beyond, false, true, {"7"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gaps(c.table, 4, c.skt, c.currents), c.rows) << c.name;
}

TEST(TavorBLinearizationTable, GivesTheSegmentsOfTheRisingTableAsTheDeviceTakesThem)
{
    // "1:10" of 100: targets 20.00 down to 5.60 and 4.00 at the rest point; the device's currents
    // 0.1 mA above at the rest point and 0.1 mA below at every set point.
    Table device;
    const QStringList q = TavorBTenths();
    for (int row = 0; row < 10; ++row)
    {
        device.At(ColumnQ, row) = q[row];
        device.At(ColumnCurrent, row) = QStringLiteral("%1").arg(20.0 - 1.6 * row - 0.1, 0, 'f', 2);
    }
    device.At(ColumnQ, 10) = QStringLiteral("0.0");
    device.At(ColumnCurrent, 10) = QStringLiteral("4.10");
    QStringList equal;
    const std::vector<TavorBValues::Segment> segments = Segments(device, 100, equal);
    EXPECT_TRUE(equal.isEmpty());
    ASSERT_EQ(segments.size(), static_cast<size_t>(SegmentCount));
    // From the rest point (4.10 measured, 4.00 target) to 10 (5.50, 5.60).
    EXPECT_EQ(segments[0].deviceX, 3072);
    EXPECT_EQ(segments[0].deviceB, -15);
    BYTE m[3] = {};
    FloatToFloat24(segments[0].deviceM, &m[0], &m[1], &m[2]);
    EXPECT_EQ(m[0], 0x7B);
    EXPECT_EQ(m[1], 0x12);
    EXPECT_EQ(m[2], 0x49);
    // Every further segment meets the target at its upper point; none is left past the table.
    for (int s = 1; s < 10; ++s)
    {
        const double measured = 20.0 - 1.6 * (9 - s) - 0.1;
        const double target = 20.0 - 1.6 * (9 - s);
        EXPECT_NEAR(4.0 + segments[s].b + (measured - 4.0) * segments[s].m, target, 1e-9) << s;
    }
    EXPECT_EQ(segments[10].deviceX, 0);
    EXPECT_EQ(segments[10].deviceM, 0.0f);

    // Two neighbours with the same current: no segments, both rows named.
    device.At(ColumnCurrent, 3) = device.At(ColumnCurrent, 4);
    EXPECT_TRUE(Segments(device, 100, equal).empty());
    EXPECT_EQ(equal, (QStringList{"4", "5"}));
    device.At(ColumnCurrent, 3) = QStringLiteral("14.2");
    device.At(ColumnCurrent, 10) = device.At(ColumnCurrent, 9);
    EXPECT_TRUE(Segments(device, 100, equal).empty());
    EXPECT_EQ(equal, (QStringList{"10", "RP"}));
}
