// The tree list: columns and their positions, the rows' texts, how rows are drawn and that a click
// anywhere in a row selects it.
#include "TreeListCtrl.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
using C = CTreeListCtrl;

// A tree list drawn black on white, with fixed row colours.
struct Fixture
{
    Fixture()
    {
        QPalette palette = tree.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Highlight, QColor(0, 0, 160));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        tree.setPalette(palette);
        tree.resize(400, 200);
    }
    QImage Picture() { return tree.viewport()->grab().toImage(); }

    CTreeListCtrl tree;
};

// The horizontal extent of the dark (text) pixels within a row of the picture; empty when none.
QPair<int, int> InkExtent(const QImage& image, const QRect& row)
{
    int left = -1, right = -1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right() && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 110)
            {
                if (left < 0 || x < left)
                    left = x;
                right = qMax(right, x);
            }
    return {left, right};
}

// The texts of a row, from column 0 on, as far as it has any.
QStringList RowTexts(const CTreeListCtrl& tree, QTreeWidgetItem* item, int columns)
{
    QStringList texts;
    QString text;
    for (int i = 0; i < columns; ++i)
    {
        tree.GetItemText(item, i, text);
        texts.append(text);
    }
    return texts;
}
} // namespace

TEST(TreeListCtrl, ColumnsReplaceGrowAndKeepTheirPositions)
{
    CTreeListCtrl tree;
    EXPECT_EQ(tree.InsertColumn(0, C::LVCFMT_LEFT, 100), 0);
    EXPECT_EQ(tree.InsertColumn(1, C::LVCFMT_RIGHT, 80), 1);
    // Beyond the end: empty columns up to the index.
    EXPECT_EQ(tree.InsertColumn(3, C::LVCFMT_CENTER, 50), 3);
    ASSERT_EQ(tree.GetColumnCount(), 4);
    // At a used index: that column is replaced, the others stay.
    EXPECT_EQ(tree.InsertColumn(1, C::LVCFMT_CENTER, 60), 1);
    ASSERT_EQ(tree.GetColumnCount(), 4);
    EXPECT_EQ(tree.InsertColumn(-1, C::LVCFMT_LEFT, 10), -1);
    ASSERT_EQ(tree.GetColumnCount(), 4);

    // Column i runs from its start to start + width - 2, the next starts 2 further on.
    const struct
    {
        int width;
        uint32_t format;
        int left;
        int end;
    } expected[] = {{100, 0, 2, 100}, {60, 1, 102, 160}, {0, 0, 162, 160}, {50, 1, 162, 210}};
    for (int i = 0; i < 4; ++i)
    {
        const TreeListColumn& column = tree.GetColumn(i);
        EXPECT_EQ(column.nWidth, expected[i].width) << i;
        EXPECT_EQ(column.nFormat, expected[i].format) << i;
        EXPECT_EQ(column.rect.left(), expected[i].left) << i;
        EXPECT_EQ(column.rect.right() + 1, expected[i].end) << i;
    }
}

TEST(TreeListCtrl, RowTextsFollowColumnDeletion)
{
    CTreeListCtrl tree;
    for (int i = 0; i < 3; ++i)
        tree.InsertColumn(i, C::LVCFMT_LEFT, 60);
    QTreeWidgetItem* range = tree.InsertItem(QStringLiteral("DN 25"));
    // Items inserted the tree widget's own way get their row too.
    auto* child = new QTreeWidgetItem(range, QStringList{QStringLiteral("Konus 4")});
    EXPECT_EQ(RowTexts(tree, child, 3), (QStringList{"Konus 4", "", ""}));

    EXPECT_EQ(tree.SetItemText(range, 2, QStringLiteral("160 l/h")), 1);
    EXPECT_EQ(RowTexts(tree, range, 4), (QStringList{"DN 25", "", "160 l/h", ""}));
    EXPECT_EQ(tree.SetItemText(range, -1, QStringLiteral("x")), 0);
    EXPECT_EQ(tree.SetItemText(nullptr, 1, QStringLiteral("x")), 0);

    // Beyond the last column: nothing changes.
    EXPECT_EQ(tree.DeleteColumn(3), 0);
    EXPECT_EQ(tree.DeleteColumn(-1), 0);
    EXPECT_EQ(tree.GetColumnCount(), 3);
    EXPECT_EQ(RowTexts(tree, range, 3), (QStringList{"DN 25", "", "160 l/h"}));
    // The column's texts go with it; rows without a text there keep theirs.
    EXPECT_EQ(tree.DeleteColumn(1), 1);
    EXPECT_EQ(tree.GetColumnCount(), 2);
    EXPECT_EQ(RowTexts(tree, range, 2), (QStringList{"DN 25", "160 l/h"}));
    EXPECT_EQ(RowTexts(tree, child, 2), (QStringList{"Konus 4", ""}));

    // A removed item takes its row along (also its children's).
    QString text;
    delete range;
    QTreeWidgetItem* next = tree.InsertItem(QStringLiteral("DN 40"));
    EXPECT_EQ(tree.GetItemText(next, 1, text), 1);
    EXPECT_TRUE(text.isEmpty());
    tree.clear();
    EXPECT_EQ(tree.GetItemText(next, 0, text), 0) << "no row after clear";
}

TEST(TreeListCtrl, RowsWithoutColumnTextsDrawTheItemTextAcrossTheWholeRow)
{
    const QString longText = QStringLiteral("Durchflussbereich Wasser 20 °C bei 1,013 bar abs");
    const struct
    {
        const char* name;
        int columns;
        QString column1;
        bool cutAtColumn0;
    } cases[] = {
        {"no columns", 0, {}, false},
        {"only the item text", 3, {}, false},
        {"with a column text", 3, QStringLiteral("160"), true},
    };
    for (const auto& c : cases)
    {
        Fixture f;
        for (int i = 0; i < c.columns; ++i)
            f.tree.InsertColumn(i, i == 1 ? C::LVCFMT_RIGHT : C::LVCFMT_LEFT, 90);
        QTreeWidgetItem* item = f.tree.InsertItem(longText);
        if (!c.column1.isEmpty())
            f.tree.SetItemText(item, 1, c.column1);
        const QImage picture = f.Picture();
        const QRect row = f.tree.visualItemRect(item);
        const auto [left, right] = InkExtent(picture, QRect(0, row.top(), picture.width(), row.height()));
        ASSERT_GE(left, 0) << c.name;
        if (c.cutAtColumn0)
        {
            // Column 0 ends at 90, column 1 (right-aligned) at 180: the item text stops at its column.
            const auto column0 = InkExtent(picture, QRect(0, row.top(), 92, row.height()));
            const auto gap = InkExtent(picture, QRect(92, row.top(), 40, row.height()));
            EXPECT_LE(column0.second, 90) << c.name;
            EXPECT_EQ(gap.first, -1) << c.name;
            EXPECT_GT(right, 160) << c.name;
            EXPECT_LE(right, 180) << c.name;
        }
        else
        {
            EXPECT_GT(right, 200) << c.name << ": the text is cut at column 0";
        }
    }
}

TEST(TreeListCtrl, TheFocusedRowIsHighlightedAcrossTheRow)
{
    Fixture f;
    f.tree.InsertColumn(0, C::LVCFMT_LEFT, 120);
    f.tree.InsertColumn(1, C::LVCFMT_LEFT, 120);
    QTreeWidgetItem* first = f.tree.InsertItem(QStringLiteral("DN 15"));
    QTreeWidgetItem* second = f.tree.InsertItem(QStringLiteral("DN 25"));
    f.tree.SetItemText(second, 1, QStringLiteral("400 l/h"));
    f.tree.show();
    f.tree.activateWindow();
    f.tree.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.tree));
    f.tree.setCurrentItem(second);
    ASSERT_TRUE(f.tree.hasFocus());

    const QImage picture = f.Picture();
    const QRect secondRow = f.tree.visualItemRect(second);
    const QRect firstRow = f.tree.visualItemRect(first);
    const int nearRight = f.tree.viewport()->width() - 4;
    EXPECT_EQ(picture.pixel(nearRight, secondRow.center().y()), qRgb(0, 0, 160));
    EXPECT_EQ(picture.pixel(nearRight, firstRow.center().y()), qRgb(255, 255, 255));
}

TEST(TreeListCtrl, AClickRightOfTheTextSelectsTheRow)
{
    Fixture f;
    f.tree.InsertColumn(0, C::LVCFMT_LEFT, 100);
    f.tree.InsertColumn(1, C::LVCFMT_RIGHT, 100);
    QTreeWidgetItem* parent = f.tree.InsertItem(QStringLiteral("DN 25"));
    QTreeWidgetItem* child = f.tree.InsertItem(QStringLiteral("K 4"), parent);
    f.tree.InsertItem(QStringLiteral("DN 40"));
    f.tree.expandAll();
    f.tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.tree));

    const QRect childRow = f.tree.visualItemRect(child);
    for (const int x : {childRow.left() + 3, 190, f.tree.viewport()->width() - 3})
    {
        f.tree.setCurrentItem(parent);
        QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(x, childRow.center().y()));
        EXPECT_EQ(f.tree.currentItem(), child) << x;
        EXPECT_TRUE(child->isSelected()) << x;
    }
}
