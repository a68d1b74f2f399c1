// The division series a reference scale can take, shown as thumbnails in its owner's list so that
// the operator picks a division by its look. Entry i has key i: entry 0 is the manual division
// (twelve zeros, filled by the operator), entry 1 the percentage division 100, 90, ... 10 (read as
// percent of the maximum flow); both are never shown. The candidates of a flow range follow from
// key 2 on, largest value first, one list item each with its key as item data (Qt::UserRole).
#pragma once

#include "WinTypes.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <memory>
#include <vector>

class QListWidget;
struct FlowData;

class CScaleSelectionList
{
public:
    struct Entry
    {
        int key = 0;
        QList<double> series;
    };

    // Thumbnail background.
    static constexpr COLORREF kThumbnailBackground = RGB(210, 224, 255);

    CScaleSelectionList();
    virtual ~CScaleSelectionList();
    CScaleSelectionList(const CScaleSelectionList&) = delete;
    CScaleSelectionList& operator=(const CScaleSelectionList&) = delete;

    // Deletes every entry and makes the two fixed ones.
    virtual void Reset();
    // Deletes the entries from index 2 on (keepFixed) or all of them.
    void Clear(BOOL keepFixed);

    // The owner's list (not owned); Fill does nothing without one.
    void SetListView(QListWidget* list) { m_listView = list; }
    QListWidget* GetListView() const { return m_listView; }

    // Shows the candidate series from the record's minimum flow up to its maximum flow, one
    // thumbnail each, in the list in icon mode.
    void Fill(const FlowData& flow);
    // A new 24-bit picture of the entry's series, w x h pixels; a null image for an index outside
    // the entries or a size without pixels.
    QImage DrawThumbnail(int index, int width, int height) const;
    // The index of the first entry with the key; -1 when there is none.
    int FindItem(int key) const;
    // Where a thumbnail of the series, w x h pixels, writes the labels of its values (lines of
    // text textHeight pixels high, centred on the values' lines): one rectangle per value, an empty
    // one for a value whose label would overlap another. The largest and the smallest value keep
    // theirs; the others are written from the top down as long as they do not touch the label above.
    static QList<QRect> ThumbnailLabelRects(const QList<double>& series, int width, int height, int textHeight);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // The entry at the index; none outside the entries.
    Entry* GetEntry(int index) const;

private:
    QImage DrawThumbnailImage(int index, int width, int height, QImage::Format format) const;

    std::vector<std::unique_ptr<Entry>> m_entries;
    QListWidget* m_listView = nullptr;
};
