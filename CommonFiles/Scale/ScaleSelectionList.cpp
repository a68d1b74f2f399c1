/*
 * Keeps the series of scale values to choose from and shows the calculated ones as thumbnails in a
 * list widget. Reset makes the two fixed entries, a manual series of zeros and the percent series;
 * Fill puts the candidates of CScaleDivisionCalculator behind them and draws one icon each. Key
 * and index of an entry are the same as long as the fixed entries are present, and Fill relies on
 * that. Drawing takes the first value of a series as the largest.
 */
#include "ScaleSelectionList.h"

#include "DoubleFormat.h"
#include "ScaleDivisionCalculator.h"
#include "ScaleXmlValues.h"
#include "SortDoubleArray.h"
#include "TqsRecords.h"

#include <QFontMetrics>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

namespace
{
// Entries that every list has, in front of the candidates.
constexpr int kSelectionFixedEntries = 2;
constexpr int kManualSeriesValues = 12;

// The pixel row of a value's line in a thumbnail whose top line is the largest value, top (rows grow
// downwards).
int ThumbnailRow(double value, double top, int height)
{
    // Leaves 15 pixels free above and below. At a height of 200 the largest value lands on row 200
    // - 170 - 15 = 15, half of it on row 100 and zero on row 185.
    return height - ScaleXml::Trunc(value / top * (height - 30)) - 15;
}

// The list's client area: inside its frame, without the scroll bars it shows.
QSize SelectionListClientSize(const QListWidget& list)
{
    QSize size = list.contentsRect().size();
    // isVisibleTo also gives the right answer while the list itself is not yet on the screen.
    if (list.verticalScrollBar()->isVisibleTo(&list))
        size.rwidth() -= list.verticalScrollBar()->sizeHint().width();
    if (list.horizontalScrollBar()->isVisibleTo(&list))
        size.rheight() -= list.horizontalScrollBar()->sizeHint().height();
    return size;
}
} // namespace

CScaleSelectionList::CScaleSelectionList()
{
    CScaleSelectionList::Reset();
}

CScaleSelectionList::~CScaleSelectionList()
{
    Clear(FALSE);
}

void CScaleSelectionList::Reset()
{
    Clear(FALSE);
    auto manual = std::make_unique<Entry>();
    manual->key = 0;
    manual->series = QList<double>(kManualSeriesValues, 0.0);
    m_entries.push_back(std::move(manual));

    auto percent = std::make_unique<Entry>();
    percent->key = 1;
    for (int value = 10; value <= 100; value += 10)
        percent->series.append(value);
    // The order matters: the thumbnail code scales by the first value.
    SortDoubleArray(percent->series, FALSE);
    m_entries.push_back(std::move(percent));
}

void CScaleSelectionList::Clear(BOOL keepFixed)
{
    // The minimum keeps the resize from adding null entries when fewer than two exist. Pointers
    // that GetEntry gave for dropped entries become invalid.
    const size_t keep = keepFixed ? std::min<size_t>(kSelectionFixedEntries, m_entries.size()) : 0;
    for (size_t i = keep; i < m_entries.size(); ++i)
        m_entries[i]->series.clear();
    m_entries.resize(keep);
}

CScaleSelectionList::Entry* CScaleSelectionList::GetEntry(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}

int CScaleSelectionList::FindItem(int key) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<size_t>(i)]->key == key)
            return i;
    return -1;
}

void CScaleSelectionList::Fill(const FlowData& flow)
{
    // Without a list widget the earlier candidates stay as they are.
    if (!m_listView)
        return;
    QListWidget& list = *m_listView;
    list.setViewMode(QListView::IconMode);
    list.setMovement(QListView::Static);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);

    Clear(TRUE);
    list.clear();

    CScaleDivisionCalculator calculator;
    const int count = calculator.Calculate(flow.MaxFlow.Value, flow.MinFlow);
    for (int i = 0; i < count; ++i)
    {
        auto entry = std::make_unique<Entry>();
        // The first candidate gets key 2, right behind the fixed entries. The same number serves
        // below as the index for drawing and as the item's data.
        entry->key = i + kSelectionFixedEntries;
        calculator.GetSeries(i, entry->series);
        m_entries.push_back(std::move(entry));
    }

    const QSize client = SelectionListClientSize(list);
    // Three columns: a client width of 675 gives pictures of 200 in grid cells of 215, together
    // 645. Below 78 the width is 0 or less, the picture comes back null and the item has no icon.
    const int width = (client.width() - 75) / 3;
    const int height = client.height() - 40;
    list.setIconSize(QSize(width, height));
    list.setGridSize(QSize(width + 15, height + 15));

    list.setUpdatesEnabled(false);
    for (int i = 0; i < count; ++i)
    {
        // The same picture in the screen's own pixel format, which the list shows without converting.
        const QImage thumbnail = DrawThumbnailImage(i + kSelectionFixedEntries, width, height, QImage::Format_RGB32);
        // The user sees numbers from 1 on, while the item's data holds the key from 2 on.
        auto* item = new QListWidgetItem(QString::number(i + 1));
        if (!thumbnail.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
        item->setData(Qt::UserRole, i + kSelectionFixedEntries);
        list.addItem(item);
    }
    list.setUpdatesEnabled(true);
}

QImage CScaleSelectionList::DrawThumbnail(int index, int width, int height) const
{
    return DrawThumbnailImage(index, width, height, QImage::Format_RGB888);
}

QImage CScaleSelectionList::DrawThumbnailImage(int index, int width, int height, QImage::Format format) const
{
    const Entry* entry = GetEntry(index);
    if (!entry || width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, format);
    if (image.isNull())
        return image;
    image.fill(QColor(GetRValue(kThumbnailBackground), GetGValue(kThumbnailBackground), GetBValue(kThumbnailBackground)));
    if (entry->series.isEmpty())
        return image;

    QPainter painter(&image);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(Qt::black);
    const double top = entry->series.first();
    // Close values would write their labels over one another: some of them stay without one.
    const QList<QRect> labels = ThumbnailLabelRects(entry->series, width, height, painter.fontMetrics().height());
    int labelWidth = 0;
    for (qsizetype i = 0; i < entry->series.size(); ++i)
    {
        const double value = entry->series[i];
        const int y = ThumbnailRow(value, top, height);
        const QString label = FormatSignificant(value, -1, false);
        // A value whose label was dropped still gets its line.
        if (!labels[i].isEmpty())
            painter.drawText(labels[i], Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, label);
        // The first label sets the right end of all lines. With a width of 200 and a label of 30
        // pixels they run from 15 to 150, and that label starts at 155.
        if (i == 0)
            labelWidth = painter.fontMetrics().horizontalAdvance(label) + 5;
        painter.drawLine(15, y, width - labelWidth - 15, y);
    }
    return image;
}

QList<QRect> CScaleSelectionList::ThumbnailLabelRects(const QList<double>& series, int width, int height,
                                                      int textHeight)
{
    QList<QRect> rects(series.size());
    if (series.isEmpty())
        return rects;
    const double top = series.first();
    QList<int> rows;
    for (double value : series)
        rows.append(ThumbnailRow(value, top, height));
    // From the top down, a label where it keeps a line of text from the last one written.
    QList<int> kept;
    // Needs rows that do not decrease, hence a series with the largest value first. That value's
    // label is kept in every case.
    for (int i = 0; i < rows.size(); ++i)
        if (kept.isEmpty() || rows[i] - rows[kept.last()] >= textHeight)
            kept.append(i);
    // The smallest value's label takes the place of those just above it that it would touch.
    const int last = int(rows.size()) - 1;
    // With a text height of 12, the rows 15, 20, 40 and 50 first keep 15 and 40; 50 is too close
    // to 40, so 40 is dropped and 50 takes its place. The first label is not removed, so a last
    // value too close to it stays without one.
    if (kept.last() != last)
    {
        while (kept.size() > 1 && rows[last] - rows[kept.last()] < textHeight)
            kept.removeLast();
        if (rows[last] - rows[kept.last()] >= textHeight)
            kept.append(last);
    }
    // The 30 pixel high rectangle is centred on the line; the others stay empty, which tells the
    // drawing code to skip the label.
    for (int i : kept)
        rects[i] = QRect(0, rows[i] - 15, width - 15, 30);
    return rects;
}
