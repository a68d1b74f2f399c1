// Geometry of the grid: cell origins and rectangles, hit tests, visibility, scroll bars and scrolling.
#include "GridCellCombo.h"
#include "GridTestSupport.h"

#include "GridCellBase.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

TEST_F(GridFixture, CellRectanglesAndHitTests)
{
    Build(20, 10, 1, 1);
    struct RectCase
    {
        int row, col;
        bool ok;
        CGridRect rect;
    };
    const RectCase rects[] = {
        {0, 0, true, {0, 0, 59, 19}},
        {0, 3, true, {180, 0, 239, 19}},
        {2, 1, true, {60, 40, 119, 59}},
        {20, 0, false, {}},
        {0, -1, false, {}},
    };
    for (const RectCase& c : rects)
    {
        CGridRect rect;
        EXPECT_EQ(bool(grid->GetCellRect(c.row, c.col, &rect)), c.ok) << c.row << "," << c.col;
        if (c.ok)
        {
            EXPECT_EQ(rect, c.rect) << c.row << "," << c.col;
        }
    }

    struct HitCase
    {
        QPoint point;
        bool allowFixed;
        CGridCellId expected;
    };
    const HitCase hits[] = {
        {{0, 0}, true, {0, 0}},
        {{59, 19}, true, {0, 0}},
        {{60, 20}, true, {1, 1}},
        {{125, 45}, true, {2, 2}},
        {{30, 45}, true, {2, 0}},
        {{30, 45}, false, {2, -1}},
        {{-1, 5}, true, {0, -1}},
        {{700, 45}, true, {2, -1}},
    };
    for (const HitCase& c : hits)
        EXPECT_EQ(grid->HitTestCell(c.point, c.allowFixed), c.expected) << c.point.x() << "," << c.point.y();

    // After scrolling one row and one column the scrollable cells shift, the fixed ones stay.
    grid->OnVScroll(CGridCtrl::SB_LINEDOWN);
    grid->OnHScroll(CGridCtrl::SB_LINEDOWN);
    EXPECT_EQ(grid->GetTopLeftScrollCell(), CGridCellId(2, 2));
    EXPECT_EQ(grid->HitTestCell(QPoint(65, 25)), CGridCellId(2, 2));
    EXPECT_EQ(grid->HitTestCell(QPoint(5, 25)), CGridCellId(2, 0));
    CGridRect rect;
    EXPECT_FALSE(grid->GetCellRect(1, 1, &rect)) << "scrolled out at the top left";
    EXPECT_FALSE(grid->IsCellVisible(1, 5));
    EXPECT_TRUE(grid->IsCellVisible(0, 0));
}

TEST_F(GridFixture, ScrollBarsFollowTheContent)
{
    // 15 rows of 20 pixels fill exactly 300 pixels: no vertical bar.
    Build(15, 3, 1, 1, QSize(400, 300));
    EXPECT_FALSE(grid->IsVerticalScrollBarShown());
    EXPECT_FALSE(grid->IsHorizontalScrollBarShown());
    EXPECT_EQ(grid->GetScrollMax(CGridCtrl::SB_VERT), 0);

    // One pixel more shows the bar, which narrows the visible width.
    grid->SetRowHeight(14, 21);
    grid->UpdateScrollBars();
    EXPECT_TRUE(grid->IsVerticalScrollBarShown());
    EXPECT_EQ(grid->GetScrollMax(CGridCtrl::SB_VERT), 300 - 20);
    QApplication::processEvents();
    EXPECT_LT(grid->viewport()->width(), 400);

    // All rows hidden: no scrolling at all.
    for (int row = 0; row < grid->GetRowCount(); row++)
        grid->SetRowHeight(row, 0);
    grid->UpdateScrollBars();
    EXPECT_FALSE(grid->IsVerticalScrollBarShown());
    EXPECT_EQ(grid->GetScrollMax(CGridCtrl::SB_VERT), 0);
}

TEST_F(GridFixture, LineScrollingStopsAtTheEnd)
{
    Build(40, 3, 1, 1, QSize(300, 200));
    ASSERT_TRUE(grid->IsVerticalScrollBarShown());
    for (int i = 0; i < 100; i++)
        grid->OnVScroll(CGridCtrl::SB_LINEDOWN);
    const int last = grid->GetScrollPosition(CGridCtrl::SB_VERT);
    const CGridCellRange visible = grid->GetVisibleScrollRange();
    EXPECT_EQ(visible.GetMaxRow(), 39);
    grid->OnVScroll(CGridCtrl::SB_LINEDOWN);
    EXPECT_EQ(grid->GetScrollPosition(CGridCtrl::SB_VERT), last);
    grid->OnVScroll(CGridCtrl::SB_TOP);
    EXPECT_EQ(grid->GetTopLeftScrollCell(), CGridCellId(1, 1));
    grid->OnVScroll(CGridCtrl::SB_PAGEDOWN);
    EXPECT_EQ(grid->GetScrollPosition(CGridCtrl::SB_VERT), 200 - 20);
}

TEST_F(GridFixture, EnsureVisibleScrollsToTheCell)
{
    Build(60, 30, 1, 1, QSize(300, 200));
    grid->SetColumnWidth(12, 0);
    grid->EnsureVisible(45, 20);
    EXPECT_TRUE(grid->IsCellVisible(45, 20));
    CGridRect rect;
    ASSERT_TRUE(grid->GetCellRect(45, 20, &rect));
    EXPECT_LE(rect.right, grid->viewport()->width());
    EXPECT_LE(rect.bottom, grid->viewport()->height());
    grid->EnsureVisible(2, 2);
    EXPECT_EQ(grid->GetTopLeftScrollCell(), CGridCellId(2, 2));
    EXPECT_TRUE(grid->IsCellVisible(2, 2));
}

TEST_F(GridFixture, PaintingDrawsCellsAndGridLines)
{
    Build(10, 5, 1, 1, QSize(320, 220));
    grid->SetItemBackColor(2, 2, RGB(255, 0, 0));
    const QImage image = grid->RenderToImage();
    ASSERT_FALSE(image.isNull());
    // Inside cell (2, 2): its own background.
    EXPECT_EQ(image.pixelColor(150, 50), QColor(255, 0, 0));
    // The grid line at the right edge of column 1 and the bottom edge of row 2.
    const QColor line = GridColor(grid->GetGridLineColor());
    EXPECT_EQ(image.pixelColor(119, 70), line);
    EXPECT_EQ(image.pixelColor(70, 59), line);
    // Right of the last column: the grid background.
    EXPECT_EQ(image.pixelColor(310, 100), GridColor(grid->GetGridBackgroundColor()));

    grid->SetRedraw(FALSE);
    EXPECT_FALSE(grid->RedrawCell(2, 2));
    grid->SetRedraw(TRUE, TRUE);
    EXPECT_TRUE(grid->RedrawCell(2, 2));

    // A screenshot for a look by eye, when asked for.
    if (const QByteArray path = qgetenv("GRID_SCREENSHOT"); !path.isEmpty())
    {
        grid->SetItemText(0, 1, QStringLiteral("Durchfluss"));
        grid->SetItemText(0, 2, QStringLiteral("Skala mm"));
        grid->SetItemText(3, 3, QStringLiteral("a rather long text that does not fit"));
        grid->SetCellType(4, 2, RUNTIME_GRIDCELL_CLASS(CGridCellCombo));
        grid->SetItemState(7, 3, GVIS_FOCUSED);
        grid->SetSortColumn(1);
        grid->SelectRange(5, 1, 6, 3);
        grid->SetFocusCell(5, 2);
        grid->RenderToImage().save(QString::fromLocal8Bit(path));
    }
}

// A right-aligned value with its note that does not fit its cell keeps the value in sight: the
// line is drawn from its start and cut at its end, never from the left.
TEST(GridDrawText, ALineTooLongForItsCellKeepsItsStart)
{
    const QString value = QStringLiteral("1250");
    const QString line = value + QStringLiteral(" Delta-Max ausserhalb der Skalenlängen Tabelle");
    const CGridRect cell(0, 0, 120, 20);
    const auto draw = [&cell](const QString& text, DWORD format) {
        QImage image(cell.Width(), cell.Height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        GridDrawText(&painter, cell, text, format);
        return image;
    };
    ASSERT_GT(QFontMetrics(QApplication::font()).horizontalAdvance(line), cell.Width());
    const int valueWidth = QFontMetrics(QApplication::font()).horizontalAdvance(value);
    const QImage valueAlone = draw(value, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    for (DWORD alignment : {DWORD(DT_RIGHT), DWORD(DT_CENTER), DWORD(DT_LEFT)})
    {
        const QImage drawn = draw(line, alignment | DT_SINGLELINE | DT_VCENTER);
        EXPECT_EQ(drawn.copy(0, 0, valueWidth, cell.Height()), valueAlone.copy(0, 0, valueWidth, cell.Height()))
            << "alignment " << alignment;
    }
}

// A line that fits its cell's width keeps its alignment in a row lower than its font too: the row
// cuts it at top and bottom, and only a line wider than its cell is drawn from its start.
TEST(GridDrawText, ALineOfALowRowKeepsItsPlace)
{
    const QString text = QStringLiteral("1250");
    const QFontMetrics metrics(QApplication::font());
    const int width = 120;
    ASSERT_LT(metrics.horizontalAdvance(text), width);
    // The first and last pixel columns that the text inks.
    const auto inked = [&](int height, DWORD format) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            GridDrawText(&painter, CGridRect(0, 0, width, height), text, format);
        }
        int first = -1;
        int last = -1;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return std::pair(first, last);
    };
    for (DWORD alignment : {DWORD(DT_RIGHT), DWORD(DT_CENTER), DWORD(DT_LEFT)})
    {
        const DWORD format = alignment | DT_SINGLELINE | DT_VCENTER;
        const auto high = inked(metrics.height() + 6, format);
        const auto low = inked(metrics.height() / 2, format);
        ASSERT_GE(high.first, 0) << "alignment " << alignment;
        EXPECT_EQ(low, high) << "alignment " << alignment;
    }
}
