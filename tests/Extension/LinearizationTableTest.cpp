// The linearisation table apart from its page: the percent conversions both ways, the order and
// range checks, the moves between the display, stored and device layouts (also a table whose
// points a hand-made gap separates), and the line graph that draws it.
#include "DoubleFormat.h"
#include "HartControl.h"
#include "LineGraph.h"
#include "LinearizationTable.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// A cell without window: the shown text and the control's text record.
class CTableTestCell : public CHartControl
{
public:
    void Redraw() override {}
    QString GetGuiValue() override { return m_value; }
    BOOL SetGuiValue(const QString& value) override
    {
        m_value = value;
        return TRUE;
    }
    void SetEditable(BOOL editable) override { m_editable = editable; }
    BOOL IsEditable() override { return m_editable; }
    QWidget* Widget() override { return nullptr; }

private:
    QString m_value;
    BOOL m_editable = TRUE;
};

class LinearizationTableTest : public ::testing::Test
{
protected:
    using Column = CLinearizationTable::Column;

    LinearizationTableTest()
    {
        table.SetEndValue(&endValue);
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            for (int column = 0; column < CLinearizationTable::ColumnCount; ++column)
            {
                CTableTestCell& cell = cells[row][column];
                cell.SetDataKey(QString::asprintf("key_%d_%02d", column, row));
                table.SetCell(row, static_cast<Column>(column), &cell);
            }
    }

    // Fills a row: SKT, Q, I (empty texts stay empty).
    void SetRow(int row, const QString& skt, const QString& q, const QString& current)
    {
        cells[row][CLinearizationTable::ColumnSkt].SetGuiValue(skt);
        cells[row][CLinearizationTable::ColumnQ].SetGuiValue(q);
        cells[row][CLinearizationTable::ColumnCurrent].SetGuiValue(current);
    }
    QString Text(int row, Column column) { return cells[row][column].GetGuiValue(); }
    // A column of rows 0 to 12 as one text for failure messages.
    QString ColumnText(Column column)
    {
        QStringList texts;
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            texts << Text(row, column);
        return texts.join(QLatin1Char('|'));
    }

    CTableTestCell endValue;
    CTableTestCell cells[CLinearizationTable::RowCount][CLinearizationTable::ColumnCount];
    CLinearizationTable table;
};

TEST_F(LinearizationTableTest, ConvertsFlowAndCurrentToPercentOfEndValueAndLoopRangeAndBack)
{
    const struct
    {
        const char* end;
        const char* q;
        const char* current;
        const char* qPercent;
        const char* currentPercent;
        const char* qBack;
        const char* currentBack;
        const char* iSoll;
    } cases[] = {
        {"100", "50", "12", "50.0", "50.0", "50.0", "12.00", "12.00"},
        // Below 4 mA the current is no negative percent; it comes back as the loop's 4 mA.
        {"100", "50", "3.5", "50.0", "0.0", "50.0", "4.00", "12.00"},
        {"250", "125,5", "20", "50.2", "100.0", "125.5", "20.00", "12.03"},
        // Without end value every flow becomes "-1.0": nothing of the row is sent or shown.
        {"0", "50", "12", "-1.0", "50.0", "", "", ""},
        {"100", "", "12", "-1.0", "50.0", "", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.end << " " << c.q << " " << c.current);
        endValue.SetGuiValue(QLatin1String(c.end));
        SetRow(0, QStringLiteral("90"), QLatin1String(c.q), QLatin1String(c.current));
        table.UpdateGraph();
        EXPECT_EQ(table.ISollText(0), QLatin1String(c.iSoll));
        table.ConvertTableToPercent(false);
        EXPECT_TRUE(table.IsPercent());
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnQ), QLatin1String(c.qPercent));
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnCurrent), QLatin1String(c.currentPercent));
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnSkt), QStringLiteral("90.0"));
        table.ConvertTableFromPercent(false);
        EXPECT_FALSE(table.IsPercent());
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnQ), QLatin1String(c.qBack));
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnCurrent), QLatin1String(c.currentBack));
    }
}

// The graph draws a current only where one stands in the row: a row whose current is still to be
// measured is no point at 0 mA, over its flow nor over its scale mark.
TEST_F(LinearizationTableTest, TheGraphDrawsNoCurrentNobodyMeasured)
{
    endValue.SetGuiValue(QStringLiteral("100"));
    SetRow(0, QStringLiteral("95"), QStringLiteral("100"), QStringLiteral("20.00"));
    SetRow(1, QStringLiteral("50"), QStringLiteral("50"), QString());
    SetRow(2, QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("0.0"));
    SetRow(12, QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("4.00"));
    table.UpdateGraph();
    const auto points = [](const std::vector<QPointF>& series) {
        QStringList texts;
        for (const QPointF& p : series)
            texts << QStringLiteral("%1/%2").arg(p.x()).arg(p.y());
        return texts.join(u' ');
    };
    EXPECT_EQ(points(table.CurrentOverFlow()), QStringLiteral("100/20 0/4"));
    EXPECT_EQ(points(table.CurrentOverSkt()), QStringLiteral("95/20 3/4"));
    // The rows keep their I(soll), measured or not.
    EXPECT_EQ(table.ISollText(1), QStringLiteral("12.00"));
}

TEST_F(LinearizationTableTest, TheSktColumnTakesPartInThePercentConversionsOnlyWhereTheFamilyHasIt)
{
    const struct
    {
        bool sktInPercent;
        // Row 0 (a point) and row 1 (no flow) as the device gives them, then shown.
        const char* shownSkt0;
        const char* shownSkt1;
        // Row 0's SKT in percent, and whether an edited SKT alone is a change of the table.
        const char* percentSkt0;
        bool sktEditChanges;
    } cases[] = {
        // An empty SKT of a valid row shows "0.0"; a row without flow loses its SKT.
        {true, "0.0", "", "0.0", true},
        {false, "", "37", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sktInPercent);
        table.SetSktInPercent(c.sktInPercent);
        endValue.SetGuiValue(QStringLiteral("100"));
        // Unused indices as the device answers them: a negative flow.
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            SetRow(row, QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("0"));
        SetRow(0, QString(), QStringLiteral("50"), QStringLiteral("50"));
        SetRow(1, QStringLiteral("37"), QStringLiteral("-1"), QStringLiteral("0"));
        table.ConvertTableFromPercent(true);
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnQ), QStringLiteral("50.0"));
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnCurrent), QStringLiteral("12.00"));
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnSkt), QLatin1String(c.shownSkt0));
        EXPECT_EQ(Text(1, CLinearizationTable::ColumnSkt), QLatin1String(c.shownSkt1));

        EXPECT_FALSE(table.ConvertTableToPercent(true));
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnSkt), QLatin1String(c.percentSkt0));
        table.ConvertTableFromPercent(false);
        cells[0][CLinearizationTable::ColumnSkt].SetGuiValue(QStringLiteral("88"));
        EXPECT_EQ(table.ConvertTableToPercent(true), c.sktEditChanges);
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnSkt), c.sktInPercent ? QStringLiteral("88.0") : QStringLiteral("88"));
    }
}

TEST_F(LinearizationTableTest, AnUnchangedTableComparesEqualWithTheDevicesValuesInEveryLanguage)
{
    for (QChar separator : {QLatin1Char('.'), QLatin1Char(',')})
    {
        SCOPED_TRACE(separator.toLatin1());
        SetDecimalSeparator(separator);
        auto local = [separator](const char* text) { return QString::fromLatin1(text).replace(QLatin1Char('.'), separator); };
        // As a read gives them: the rest point, one point, unused indices with a negative flow.
        endValue.SetGuiValue(local("250.5"));
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            SetRow(row, local("0.0"), local("-1.0"), local("0.0"));
        SetRow(0, local("0.0"), local("0.0"), local("0.0"));
        SetRow(1, local("87.5"), local("40.0"), local("62.5"));
        table.ReverseTable();
        table.ConvertTableFromPercent(true);
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnQ), local("100.2"));
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnCurrent), local("14.00"));
        EXPECT_EQ(Text(0, CLinearizationTable::ColumnSkt), local("87.5"));
        table.MoveLastPointToRestPoint();
        table.MoveRestPointUp();
        table.ReverseTable();
        EXPECT_FALSE(table.ConvertTableToPercent(true)) << ColumnText(CLinearizationTable::ColumnQ).toStdString();
        EXPECT_EQ(Text(1, CLinearizationTable::ColumnQ), local("40.0"));
        EXPECT_EQ(Text(5, CLinearizationTable::ColumnQ), local("-1.0"));
        table.ReverseTable();
        table.ConvertTableFromPercent(false);
    }
    SetDecimalSeparator(QLatin1Char('.'));
}

TEST_F(LinearizationTableTest, ChecksTheOrderOfEachColumnAndWarnsOnSktOutOfRange)
{
    const struct
    {
        std::vector<const char*> skt, q, current;
        const char* restSkt;
        bool sktOrder, sktRange, qOrder, currentOrder;
        const char* restQ = "";
        const char* restCurrent = "";
    } cases[] = {
        {{"100", "80", "80"}, {}, {}, "", false, true, true, true},
        {{"100", "80", "0"}, {}, {}, "", true, true, true, true},
        // The rest point's SKT is never compared.
        {{"100", "80"}, {}, {}, "95", true, true, true, true},
        {{"120", "80"}, {}, {}, "", true, false, true, true},
        {{"100", "-16"}, {}, {}, "", true, false, true, true},
        // A flow of 0 never fails itself, but the next one is compared with it.
        {{}, {"100", "0", "50"}, {}, "", true, true, false, true},
        {{}, {"100", "50", "0"}, {}, "", true, true, true, true},
        {{}, {}, {"20", "12", "12"}, "", true, true, true, false},
        {{}, {}, {"20", "12", "4"}, "", true, true, true, true},
        // Neighbours are compared after rounding: flows to 5, currents to 4 significant digits.
        {{}, {"123456", "123457"}, {}, "", true, true, false, true},
        {{}, {"100.004", "100.001"}, {}, "", true, true, false, true},
        {{}, {"100.05", "100.04"}, {}, "", true, true, true, true},
        {{}, {}, {"12.004", "12.001"}, "", true, true, true, false},
        {{}, {}, {"12.05", "12.04"}, "", true, true, true, true},
        // A zero never fails itself, also not after another zero, in any column.
        {{"100", "0", "0"}, {"100", "0", "0"}, {"20", "0", "0"}, "", true, true, true, true},
        // The rest point: its flow follows the order, its current is not checked, its SKT only for
        // the range; 114 is inside the range although the warning used to name 112.
        {{"100", "80"}, {"100", "50"}, {"20", "12"}, "114", true, true, true, true, "0", "19"},
        {{"100", "80"}, {"100", "50"}, {"20", "12"}, "116", true, false, true, true, "0", "4"},
        {{"100", "80"}, {"100", "50"}, {"20", "12"}, "0", true, true, false, true, "60", "4"},
    };
    for (const auto& c : cases)
    {
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            SetRow(row, QString(), QString(), QString());
        for (size_t i = 0; i < c.skt.size(); ++i)
            cells[i][CLinearizationTable::ColumnSkt].SetGuiValue(QLatin1String(c.skt[i]));
        for (size_t i = 0; i < c.q.size(); ++i)
            cells[i][CLinearizationTable::ColumnQ].SetGuiValue(QLatin1String(c.q[i]));
        for (size_t i = 0; i < c.current.size(); ++i)
            cells[i][CLinearizationTable::ColumnCurrent].SetGuiValue(QLatin1String(c.current[i]));
        cells[12][CLinearizationTable::ColumnSkt].SetGuiValue(QLatin1String(c.restSkt));
        cells[12][CLinearizationTable::ColumnQ].SetGuiValue(QLatin1String(c.restQ));
        cells[12][CLinearizationTable::ColumnCurrent].SetGuiValue(QLatin1String(c.restCurrent));
        SCOPED_TRACE((ColumnText(CLinearizationTable::ColumnSkt) + QStringLiteral(" / ") +
                     ColumnText(CLinearizationTable::ColumnQ) + QStringLiteral(" / ") +
                     ColumnText(CLinearizationTable::ColumnCurrent)).toStdString());
        const CLinearizationTable::CheckResult result = table.CheckTable(true, true, true);
        EXPECT_EQ(result.sktOrder, c.sktOrder);
        EXPECT_EQ(result.sktRange, c.sktRange);
        EXPECT_EQ(result.q, c.qOrder);
        EXPECT_EQ(result.current, c.currentOrder);
        EXPECT_EQ(result.Passed(), c.sktOrder && c.qOrder && c.currentOrder);
    }
}

TEST_F(LinearizationTableTest, TwelvePointsWithoutRestPointGiveTheTwelfthToTheRestRow)
{
    endValue.SetGuiValue(QStringLiteral("120"));
    for (int row = 0; row < 12; ++row)
        SetRow(row, QString::number(110 - row * 9), QString::number(120 - row * 10), QString::number(20 - row));
    table.MoveLastPointToRestPoint();
    EXPECT_EQ(Text(12, CLinearizationTable::ColumnQ), QStringLiteral("10"));
    EXPECT_EQ(Text(12, CLinearizationTable::ColumnSkt), QStringLiteral("11"));
    EXPECT_EQ(Text(12, CLinearizationTable::ColumnCurrent), QStringLiteral("9"));
    EXPECT_TRUE(Text(11, CLinearizationTable::ColumnQ).isEmpty());
    // The values moved, the keys stayed with their cells.
    EXPECT_EQ(cells[12][CLinearizationTable::ColumnQ].GetDataKey(), QStringLiteral("key_1_12"));
    // And back to the stored layout: the rest point is the last of the run again.
    table.MoveRestPointUp();
    EXPECT_EQ(Text(11, CLinearizationTable::ColumnQ), QStringLiteral("10"));
    EXPECT_TRUE(Text(12, CLinearizationTable::ColumnQ).isEmpty());
    EXPECT_EQ(cells[11][CLinearizationTable::ColumnQ].GetDataKey(), QStringLiteral("key_1_11"));
}

TEST_F(LinearizationTableTest, ADeviceTableOfThreePointsAndRestPointShowsThemFallingWithTheRestPointInItsRow)
{
    // As the device answers: the rest point at index 0, the points rising, unused indices negative.
    endValue.SetGuiValue(QStringLiteral("200"));
    const char* device[][3] = {{"0.0", "0.0", "0.0"}, {"20", "25", "25"}, {"55", "50", "50"}, {"98", "100", "100"}};
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        if (row < 4)
            SetRow(row, QLatin1String(device[row][0]), QLatin1String(device[row][1]), QLatin1String(device[row][2]));
        else
            SetRow(row, QStringLiteral("0.0"), QStringLiteral("-1.0"), QStringLiteral("0.0"));
    table.ReverseTable();
    table.ConvertTableFromPercent(true);
    table.MoveLastPointToRestPoint();
    const char* shown[][3] = {{"98.0", "200.0", "20.00"}, {"55.0", "100.0", "12.00"}, {"20.0", "50.0", "8.00"}};
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(Text(row, CLinearizationTable::ColumnSkt), QLatin1String(shown[row][0])) << row;
        EXPECT_EQ(Text(row, CLinearizationTable::ColumnQ), QLatin1String(shown[row][1])) << row;
        EXPECT_EQ(Text(row, CLinearizationTable::ColumnCurrent), QLatin1String(shown[row][2])) << row;
    }
    for (int row = 3; row < 12; ++row)
        EXPECT_TRUE(Text(row, CLinearizationTable::ColumnQ).isEmpty()) << row;
    EXPECT_EQ(Text(12, CLinearizationTable::ColumnQ), QStringLiteral("0.0"));
    EXPECT_EQ(Text(12, CLinearizationTable::ColumnCurrent), QStringLiteral("4.00"));
    EXPECT_EQ(table.ISollText(1), QStringLiteral("12.00"));
    // Unchanged, the table compares equal with what the device gave.
    table.MoveRestPointUp();
    table.ReverseTable();
    EXPECT_FALSE(table.ConvertTableToPercent(true));
    EXPECT_EQ(table.HighestPointIndex(), 3);
    EXPECT_EQ(Text(0, CLinearizationTable::ColumnQ), QStringLiteral("0.0"));
    EXPECT_EQ(Text(3, CLinearizationTable::ColumnQ), QStringLiteral("100.0"));
    // A changed current is a change of the table.
    table.ReverseTable();
    table.ConvertTableFromPercent(false);
    table.MoveLastPointToRestPoint();
    cells[1][CLinearizationTable::ColumnCurrent].SetGuiValue(QStringLiteral("12.40"));
    table.MoveRestPointUp();
    table.ReverseTable();
    EXPECT_TRUE(table.ConvertTableToPercent(true));
}

TEST_F(LinearizationTableTest, AGapBetweenValidRowsLeavesEveryPointOnceAfterReversing)
{
    endValue.SetGuiValue(QStringLiteral("100"));
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        SetRow(row, QString(), QString(), QString());
    SetRow(0, QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("20"));
    SetRow(1, QStringLiteral("60"), QStringLiteral("60"), QStringLiteral("14"));
    SetRow(2, QStringLiteral("50"), QStringLiteral("-5"), QStringLiteral("13")); // hand-made, invalid
    SetRow(3, QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("8"));
    // A current without its flow is no point at flow 0: the device would count its index.
    SetRow(4, QString(), QString(), QStringLiteral("6"));
    EXPECT_EQ(table.ReverseTable(), 3);
    const char* expected[] = {"20", "60", "100"};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Text(row, CLinearizationTable::ColumnQ), QLatin1String(expected[row]));
    int sent = 0;
    for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        sent += !Text(row, CLinearizationTable::ColumnQ).isEmpty() && !Text(row, CLinearizationTable::ColumnCurrent).isEmpty() &&
                CLinearizationTable::Number(Text(row, CLinearizationTable::ColumnQ)) >= 0;
    EXPECT_EQ(sent, 3) << ColumnText(CLinearizationTable::ColumnQ).toStdString();
}

// The three orders of one table, row by row as "SKT/Q/I" ("" for an empty row): the screen (RP in
// row 12), the document (compact, RP right after the last row) and the device (rising, RP at 0).
class LinearizationOrdersTest : public LinearizationTableTest
{
protected:
    using Rows = std::vector<const char*>;

    void Fill(const Rows& rows)
    {
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        {
            const QStringList parts = row < static_cast<int>(rows.size()) && *rows[static_cast<size_t>(row)]
                                          ? QString::fromLatin1(rows[static_cast<size_t>(row)]).split(QLatin1Char('/'))
                                          : QStringList{QString(), QString(), QString()};
            SetRow(row, parts[0], parts[1], parts[2]);
        }
    }
    // Rows 0 to 12 as texts; trailing empty rows left out.
    std::vector<std::string> Rows13()
    {
        std::vector<std::string> rows;
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
        {
            const QString text = Text(row, CLinearizationTable::ColumnSkt) + QLatin1Char('/') +
                                 Text(row, CLinearizationTable::ColumnQ) + QLatin1Char('/') +
                                 Text(row, CLinearizationTable::ColumnCurrent);
            rows.push_back(text == QLatin1String("//") ? std::string() : text.toStdString());
        }
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows;
    }
    static std::vector<std::string> Strings(const Rows& rows) { return {rows.begin(), rows.end()}; }
};

TEST_F(LinearizationOrdersTest, RowsMoveWholeBetweenScreenDocumentAndDevice)
{
    const struct
    {
        const char* name;
        Rows screen;
        Rows document;
        Rows device;
        // The screen after the device's table comes back (the screen again where nothing is dropped).
        Rows back;
        int tableIndex;
    } cases[] = {
        {"five points and RP",
         {"100/200/20", "80/150/16", "60/100/12", "40/50/8", "20/20/5.6", "", "", "", "", "", "", "", "0/0/4"},
         {"100/200/20", "80/150/16", "60/100/12", "40/50/8", "20/20/5.6", "0/0/4"},
         {"0/0/4", "20/20/5.6", "40/50/8", "60/100/12", "80/150/16", "100/200/20"},
         {"100/200/20", "80/150/16", "60/100/12", "40/50/8", "20/20/5.6", "", "", "", "", "", "", "", "0/0/4"},
         5},
        {"twelve points and RP: no free row, RP stays",
         {"110/120/20", "100/110/19", "90/100/18", "80/90/17", "70/80/16", "60/70/15", "50/60/14", "40/50/13",
          "30/40/12", "20/30/11", "10/20/10", "5/10/9", "0/0/4"},
         {"110/120/20", "100/110/19", "90/100/18", "80/90/17", "70/80/16", "60/70/15", "50/60/14", "40/50/13",
          "30/40/12", "20/30/11", "10/20/10", "5/10/9", "0/0/4"},
         {"0/0/4", "5/10/9", "10/20/10", "20/30/11", "30/40/12", "40/50/13", "50/60/14", "60/70/15", "70/80/16",
          "80/90/17", "90/100/18", "100/110/19", "110/120/20"},
         {"110/120/20", "100/110/19", "90/100/18", "80/90/17", "70/80/16", "60/70/15", "50/60/14", "40/50/13",
          "30/40/12", "20/30/11", "10/20/10", "5/10/9", "0/0/4"},
         12},
        // Flows set up for five rows, currents measured for three: the rest point's current must not
        // fill the first empty current cell. The four points stand first; a flow not yet measured
        // keeps its row below them (it is no point: the table index and the write end before it).
        // The device never holds such a row, so there is no way back to compare.
        {"flows without currents",
         {"100/200/20", "80/150/16", "60/100/12", "/50/", "/20/", "", "", "", "", "", "", "", "0/0/4"},
         {"100/200/20", "80/150/16", "60/100/12", "/50/", "/20/", "0/0/4"},
         {"0/0/4", "60/100/12", "80/150/16", "100/200/20", "/20/"},
         {},
         3},
        // An empty row between points closes up; no point is mixed with the rest point.
        {"empty row between points",
         {"100/200/20", "80/150/16", "", "40/50/8", "", "", "", "", "", "", "", "", "0/0/4"},
         {"100/200/20", "80/150/16", "40/50/8", "0/0/4"},
         {"0/0/4", "40/50/8", "80/150/16", "100/200/20"},
         {"100/200/20", "80/150/16", "40/50/8", "", "", "", "", "", "", "", "", "", "0/0/4"},
         3},
        {"only the rest point", {"", "", "", "", "", "", "", "", "", "", "", "", "0/0/4"}, {"0/0/4"}, {"0/0/4"},
         {"", "", "", "", "", "", "", "", "", "", "", "", "0/0/4"}, 0},
    };
    endValue.SetGuiValue(QStringLiteral("200"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fill(c.screen);
        table.MoveRestPointUp();
        EXPECT_EQ(Rows13(), Strings(c.document)) << "document";
        const int points = table.ReverseTable();
        EXPECT_EQ(Rows13(), Strings(c.device)) << "device";
        EXPECT_EQ(table.HighestPointIndex(points), c.tableIndex);
        // The data keys never move with the values.
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            EXPECT_EQ(cells[row][CLinearizationTable::ColumnQ].GetDataKey(), QString::asprintf("key_1_%02d", row));
        if (!c.back.empty())
        {
            table.ReverseTable();
            table.MoveLastPointToRestPoint();
            std::vector<std::string> back = Strings(c.back);
            while (!back.empty() && back.back().empty())
                back.pop_back();
            EXPECT_EQ(Rows13(), back) << "back";
        }

        // A write takes a copy before its moves and conversions and puts it back afterwards: the
        // screen as it was, the unmeasured flows included, every cell with its own text record.
        Fill(c.screen);
        std::vector<CHartControlTexts> records;
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            for (int column = 0; column < CLinearizationTable::ColumnCount; ++column)
            {
                cells[row][column].SetReadValueText(QString::asprintf("read %d %d", row, column));
                cells[row][column].SetAuxText(QString::asprintf("aux %d %d", row, column));
                records.push_back(cells[row][column].GetTexts());
            }
        const CLinearizationTable::Copy copy = table.TakeCopy();
        table.MoveRestPointUp();
        table.ReverseTable();
        table.ConvertTableToPercent(true);
        table.RestoreCopy(copy);
        std::vector<std::string> screen = Strings(c.screen);
        while (!screen.empty() && screen.back().empty())
            screen.pop_back();
        EXPECT_EQ(Rows13(), screen) << "restored";
        EXPECT_FALSE(table.IsPercent());
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            for (int column = 0; column < CLinearizationTable::ColumnCount; ++column)
                EXPECT_EQ(cells[row][column].GetTexts(), records[static_cast<size_t>(row * CLinearizationTable::ColumnCount + column)])
                    << row << " " << column;
    }
}

TEST_F(LinearizationOrdersTest, AStoredTableComesBackWithTheRestPointInItsRow)
{
    // As the document holds it under the keys 00 to 05, the rest point under 05.
    endValue.SetGuiValue(QStringLiteral("200"));
    Fill({"100/200/20", "80/150/16", "60/100/12", "40/50/8", "20/20/5.6", "0/0/4"});
    table.MoveLastPointToRestPoint();
    EXPECT_EQ(Rows13(), Strings({"100/200/20", "80/150/16", "60/100/12", "40/50/8", "20/20/5.6", "", "", "", "", "",
                                 "", "", "0/0/4"}));
    EXPECT_EQ(table.ISollText(12), QStringLiteral("4.00"));
    EXPECT_TRUE(table.ISollText(5).isEmpty());
    // A screen whose rest row is already given is left as it stands.
    cells[5][CLinearizationTable::ColumnQ].SetGuiValue(QStringLiteral("10"));
    table.MoveLastPointToRestPoint();
    EXPECT_EQ(Text(5, CLinearizationTable::ColumnQ), QStringLiteral("10"));
    EXPECT_EQ(Text(12, CLinearizationTable::ColumnCurrent), QStringLiteral("4"));
    // Cleared, the table stores an empty text under every key.
    Fill({});
    table.MoveRestPointUp();
    EXPECT_TRUE(Rows13().empty());
}

TEST_F(LinearizationTableTest, OnlyARowWithAFlowCanBeEditedAndItsFlowOnlyWithTheFlowLevel)
{
    const struct
    {
        const char* q;
        bool sktEditable, flowAccess, allRows;
        bool skt, flow, current, measure;
    } cases[] = {
        {"", true, true, false, false, false, false, false},
        {"50", true, true, false, true, true, true, true},
        // Below the flow level the flow stays read-only, the current can still be measured.
        {"50", true, false, false, true, false, true, true},
        {"50", false, false, false, false, false, true, true},
        {"50", false, true, false, false, true, true, true},
        // A level meter's service user opens every row.
        {"", true, false, true, true, true, true, true},
        {"", false, false, true, false, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "q '" << c.q << "' skt " << c.sktEditable << " flow " << c.flowAccess
                                        << " all " << c.allRows);
        table.SetSktEditable(c.sktEditable);
        SetRow(3, QStringLiteral("10"), QLatin1String(c.q), QStringLiteral("12"));
        const CLinearizationTable::RowAccess access = table.EditableCells(3, c.flowAccess, c.allRows);
        EXPECT_EQ(access.skt, c.skt);
        EXPECT_EQ(access.q, c.flow);
        EXPECT_EQ(access.current, c.current);
        EXPECT_EQ(access.measure, c.measure);
    }
}

TEST_F(LinearizationTableTest, RandomValidTablesSurviveDisplayStoredDeviceAndBack)
{
    std::mt19937 random(20261214);
    for (int round = 0; round < 200; ++round)
    {
        const int points = std::uniform_int_distribution<int>(1, 12)(random);
        const double end = std::uniform_int_distribution<int>(10, 50000)(random) / 10.0;
        endValue.SetGuiValue(QString::number(end));
        // Falling flows below the end value, falling currents from 20 mA, falling SKT; rest point 0.
        std::vector<double> q, current, skt;
        double nextQ = end, nextI = 20.0, nextSkt = 110.0;
        for (int i = 0; i < points; ++i)
        {
            q.push_back(RoundSignificant(nextQ, 4));
            current.push_back(std::round(nextI * 100) / 100);
            skt.push_back(std::round(nextSkt * 10) / 10);
            nextQ = q.back() * std::uniform_real_distribution<double>(0.3, 0.95)(random);
            nextI = current.back() - std::uniform_real_distribution<double>(0.5, 1.3)(random);
            nextSkt = skt.back() - std::uniform_real_distribution<double>(1.0, 8.0)(random);
        }
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            SetRow(row, QString(), QString(), QString());
        for (int i = 0; i < points; ++i)
            SetRow(i, QString::number(skt[i], 'f', 1), QString::number(q[i], 'g', 10), QString::number(current[i], 'f', 2));
        SetRow(12, QStringLiteral("0.0"), QStringLiteral("0"), QStringLiteral("4.00"));
        ASSERT_TRUE(table.CheckTable(true, true, true).Clean());

        // Out to the device ...
        table.MoveRestPointUp();
        table.ReverseTable();
        table.ConvertTableToPercent(false);
        QString device[CLinearizationTable::RowCount][CLinearizationTable::ColumnCount];
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            for (int column = 0; column < CLinearizationTable::ColumnCount; ++column)
                device[row][column] = Text(row, static_cast<Column>(column));
        // ... and in again as a read gives it: unused indices carry a negative flow.
        for (int row = 0; row < CLinearizationTable::RowCount; ++row)
            for (int column = 0; column < CLinearizationTable::ColumnCount; ++column)
                cells[row][column].SetGuiValue(row <= points ? device[row][column]
                                                             : (column == CLinearizationTable::ColumnQ ? QStringLiteral("-1.0")
                                                                                                       : QStringLiteral("0.0")));
        table.ReverseTable();
        table.ConvertTableFromPercent(true);
        table.MoveLastPointToRestPoint();

        SCOPED_TRACE(testing::Message() << "round " << round << " " << ColumnText(CLinearizationTable::ColumnQ).toStdString());
        for (int i = 0; i < points; ++i)
        {
            EXPECT_NEAR(CLinearizationTable::Number(Text(i, CLinearizationTable::ColumnQ)), q[i], std::abs(q[i]) * 2e-5 + 1e-9);
            EXPECT_NEAR(CLinearizationTable::Number(Text(i, CLinearizationTable::ColumnCurrent)), current[i], 0.0051);
            EXPECT_EQ(Text(i, CLinearizationTable::ColumnSkt), QString::number(skt[i], 'f', 1));
        }
        for (int row = points; row < 12; ++row)
            EXPECT_TRUE(Text(row, CLinearizationTable::ColumnQ).isEmpty()) << row;
        EXPECT_EQ(Text(12, CLinearizationTable::ColumnQ), QStringLiteral("0.0"));
        EXPECT_EQ(Text(12, CLinearizationTable::ColumnSkt), QStringLiteral("0.0"));
        if (HasFailure())
            break;
    }
}

TEST(LineGraphTest, RangesIncludeZeroAndEmptyRangesPaintWithoutFailing)
{
    CLineGraph graph;
    graph.resize(200, 120);
    graph.AddPoint(-5, 2);
    graph.AddPoint(-1, 7);
    const CLineGraph::Series* series = graph.GetSeries(0);
    EXPECT_EQ(series->maxX, 0);
    EXPECT_EQ(series->minX, -5);
    EXPECT_EQ(series->maxY, 7);
    // An index equal to the count, or a series that does not exist, changes nothing.
    graph.SetPoint(2, 9, 9);
    graph.SetPoint(5, 0, 9, 9);
    EXPECT_EQ(series->points.size(), 2u);
    EXPECT_EQ(graph.FindPoint(-1, 7), 1);
    EXPECT_EQ(graph.FindPoint(-1, 8), -1);
    graph.RemovePoint(0);
    EXPECT_EQ(series->minX, -1);

    // A second series with fixed ranges: empty x range, zero y maximum; both paint nothing of it.
    const int fixed = graph.AddSeries();
    graph.SetSeriesAutoScale(fixed, false);
    graph.AddPoint(fixed, 3, 4);
    EXPECT_EQ(graph.GetSeries(fixed)->maxX, 0);
    for (const auto& range : {std::pair<double, double>{0, 0}, std::pair<double, double>{0, 5}})
    {
        graph.SetSeriesMaxX(fixed, range.first);
        graph.SetSeriesMaxY(fixed, range.second);
        QImage image(graph.size(), QImage::Format_ARGB32);
        graph.render(&image);
        QPointF position;
        EXPECT_FALSE(CLineGraph::PlotPosition(*graph.GetSeries(fixed), QPointF(3, 4), position));
    }
    // With ranges, a point lands in proportion to them.
    graph.SetSeriesMaxX(fixed, 10);
    graph.SetSeriesMaxY(fixed, 8);
    QImage image(graph.size(), QImage::Format_ARGB32);
    graph.render(&image);
    const CLineGraph::Series* drawn = graph.GetSeries(fixed);
    QPointF position;
    ASSERT_TRUE(CLineGraph::PlotPosition(*drawn, QPointF(5, 4), position));
    EXPECT_NEAR(position.x(), std::trunc(drawn->plotWidth / 2), 1);
    EXPECT_NEAR(position.y(), std::trunc(drawn->plotHeight / 2), 1);
}
