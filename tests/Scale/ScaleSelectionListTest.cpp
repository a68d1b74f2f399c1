// The division list: its fixed entries, the candidates of a flow range as list items, and the
// thumbnails' geometry.
#include "ScaleSelectionList.h"
#include "SortDoubleArray.h"
#include "TqsRecords.h"

#include <QDir>
#include <QListWidget>

#include <gtest/gtest.h>

namespace
{
// Sets the two ends of the range and leaves the other fields at their defaults. The maximum is a
// record with a Value, the minimum a plain number.
FlowData SelectionFlow(double minFlow, double maxFlow)
{
    FlowData flow;
    flow.MaxFlow.Value = maxFlow;
    flow.MinFlow = minFlow;
    return flow;
}

QList<double> SeriesOf(const CScaleSelectionList& list, int key)
{
    // FindItem turns a key into a position and gives -1 for an unknown key. The empty list then
    // makes the caller's comparison fail instead of reading an entry at -1.
    const int index = list.FindItem(key);
    return index < 0 ? QList<double>() : list.GetEntry(index)->series;
}
} // namespace

TEST(ScaleSelectionList, FillShowsTheCandidatesBehindTheFixedEntries)
{
    QListWidget view;
    // A frame would take pixels from the 375 by 240 that the expected picture size is worked out
    // from.
    view.setFrameShape(QFrame::NoFrame);
    view.resize(375, 240);
    CScaleSelectionList list;
    // A new list already holds the two fixed entries, with keys 0 and 1.
    EXPECT_EQ(list.GetCount(), 2);
    // Without a view nothing happens.
    list.Fill(SelectionFlow(0, 100));
    EXPECT_EQ(list.GetCount(), 2);

    list.SetListView(&view);
    // Repeating the fill shows that it replaces the earlier candidates: if it appended, the view
    // would hold six items in the second round.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        list.Fill(SelectionFlow(0, 100));
        ASSERT_EQ(view.count(), 3);
        for (int i = 0; i < 3; ++i)
        {
            // The caption counts from 1, while the user data leads back to the list entry: the two
            // fixed entries come first, so the first picture belongs to entry 2.
            EXPECT_EQ(view.item(i)->text(), QString::number(i + 1));
            EXPECT_EQ(view.item(i)->data(Qt::UserRole).toInt(), i + 2);
            EXPECT_FALSE(view.item(i)->icon().isNull());
        }
        EXPECT_EQ(list.FindItem(4), 4);
        // The last of the three candidates divides 0 to 100 in steps of 25, largest value first.
        EXPECT_EQ(SeriesOf(list, 4), (QList<double>{100, 75, 50, 25, 0}));
        // The fixed entries survive every fill.
        EXPECT_EQ(list.FindItem(0), 0);
        EXPECT_EQ(list.FindItem(1), 1);
        // The manual entry has room for twelve values, all zero.
        EXPECT_EQ(SeriesOf(list, 0), QList<double>(12, 0.0));
        EXPECT_EQ(SeriesOf(list, 1), (QList<double>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}));
        EXPECT_EQ(list.FindItem(9), -1);
    }
    // (375 - 75) / 3 by 240 - 40, with 15 pixels between the pictures.
    EXPECT_EQ(view.iconSize(), QSize(100, 200));
    EXPECT_EQ(view.gridSize(), QSize(115, 215));
    EXPECT_EQ(view.viewMode(), QListView::IconMode);

    view.show();
    // Saving a picture does not create folders, so the folder has to exist first; mkpath also
    // succeeds when it is already there.
    QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
    EXPECT_TRUE(view.grab().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR) + "/ScaleSelectionList.png", "PNG"));

    // A range without candidates empties the view and keeps the fixed entries.
    list.Fill(SelectionFlow(100, 100));
    EXPECT_EQ(view.count(), 0);
    EXPECT_EQ(list.GetCount(), 2);
    // Clear with FALSE takes the fixed entries away too, which Fill never does here; Reset brings
    // them back.
    list.Clear(FALSE);
    EXPECT_EQ(list.GetCount(), 0);
    list.Reset();
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(ScaleSelectionList, ThumbnailDrawsOneLinePerValueFromTheTop)
{
    QListWidget view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(375, 240);
    CScaleSelectionList list;
    list.SetListView(&view);
    list.Fill(SelectionFlow(0, 100));

    // Entry 4 is the series 100, 75, 50, 25, 0 checked in the test above.
    const QImage picture = list.DrawThumbnail(4, 100, 200);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(100, 200));
    EXPECT_EQ(picture.depth(), 24);
    const QRgb background = qRgb(210, 224, 255);
    EXPECT_EQ(picture.pixel(1, 1), background);
    // l = trunc(v / 100 * 170) for 100, 75, 50, 25, 0: rows 200 - l - 15.
    const QList<int> rows = {15, 58, 100, 143, 185};
    // Checking each row, not just the five expected ones, also catches a line too many. For 75 the
    // length is trunc(127.5) = 127, which gives row 200 - 127 - 15 = 58.
    for (int y = 0; y < picture.height(); ++y)
    {
        const bool line = picture.pixel(20, y) != background;
        EXPECT_EQ(line, rows.contains(y)) << "row " << y;
    }
    // The labels stand at the right, beside their lines.
    bool labelInk = false;
    // The window surrounds row 15, the line of the value 100. The background is far lighter than
    // 100 in grey, so a single dark pixel is enough to prove a label.
    for (int x = 70; x < 85; ++x)
        for (int y = 8; y < 22; ++y)
            labelInk |= qGray(picture.pixel(x, y)) < 100;
    EXPECT_TRUE(labelInk);

    // Positions just before the first and just after the last entry give a null image.
    EXPECT_TRUE(list.DrawThumbnail(-1, 100, 200).isNull());
    EXPECT_TRUE(list.DrawThumbnail(list.GetCount(), 100, 200).isNull());
    // The fixed entries draw too (the manual one has only zeros: no lines but the background).
    EXPECT_FALSE(list.DrawThumbnail(1, 100, 200).isNull());
}

TEST(ScaleSelectionList, ThumbnailLabelsNeverOverlapAndKeepTheEnds)
{
    const QList<double> tenths = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
    // The last field is the number of values that get a label. At height 200 the tenths stand 170
    // / 10 = 17 rows apart, enough for 13 rows of text; at height 120 a step is at most 12 rows,
    // so neighbours cannot both be labelled.
    const struct
    {
        const char* thumbnail;
        QList<double> series;
        int height;
        int labelled;
    } cases[] = {
        {"roomy: every value", tenths, 200, 10},
        {"the results page's: every other value", tenths, 120, 5},
        {"tight", {1000, 990, 980, 970, 960, 500, 20, 10}, 120, 3},
        {"two close values: the top one", {100, 99}, 120, 1},
        {"one value", {42}, 120, 1},
    };
    // The text height is passed in, so the expected counts do not depend on an installed font.
    const int textHeight = 13;
    for (const auto& c : cases)
    {
        // The result has one rectangle per value in the order of the series; an empty one means
        // that the value goes without a label.
        const QList<QRect> rects = CScaleSelectionList::ThumbnailLabelRects(c.series, 100, c.height, textHeight);
        ASSERT_EQ(rects.size(), c.series.size()) << c.thumbnail;
        QList<int> centres;
        for (const QRect& rect : rects)
            if (!rect.isEmpty())
                centres.append(rect.center().y());
        EXPECT_EQ(centres.size(), c.labelled) << c.thumbnail;
        // The largest value always, the smallest wherever it does not touch the largest.
        EXPECT_FALSE(rects.first().isEmpty()) << c.thumbnail;
        // With a single label the last value is either the first one itself or too close to it, so
        // nothing can be asked of it.
        if (c.labelled > 1)
        {
            EXPECT_FALSE(rects.last().isEmpty()) << c.thumbnail;
        }
        // A line of text between the centres of neighbouring labels: no two of them overlap.
        for (int i = 1; i < centres.size(); ++i)
            EXPECT_GE(centres[i] - centres[i - 1], textHeight) << c.thumbnail << " label " << i;
    }
}

TEST(ScaleSelectionList, SortDoubleArrayBothWays)
{
    struct Case
    {
        QList<double> values;
        BOOL ascending;
        QList<double> sorted;
    };
    // Duplicates are kept, as the 1 in the second case shows, and the ten values would come out
    // wrong if they were compared as text, with 100 beside 10. An empty list and a single value
    // stay as they are.
    const Case cases[] = {
        {{3, 1, 2}, TRUE, {1, 2, 3}},
        {{3, 1, 2, 1}, FALSE, {3, 2, 1, 1}},
        {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, FALSE, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {{-0.5, 7.25, -3, 7.25, 0}, TRUE, {-3, -0.5, 0, 7.25, 7.25}},
        {{42}, FALSE, {42}},
        {{}, TRUE, {}},
    };
    for (const Case& c : cases)
    {
        // The sort works in place, so the case's own list is copied first.
        QList<double> values = c.values;
        SortDoubleArray(values, c.ascending);
        EXPECT_EQ(values, c.sorted);
    }
}
