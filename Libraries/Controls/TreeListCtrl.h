// A tree whose rows carry further text columns: the item's own text is the first column, more
// columns follow at fixed widths and alignments, and every row is painted by the control across
// its full width. There is no header row. A click anywhere in a row selects that row's item.
//
// Each item gets its row of texts when it is inserted (element 0: the item's text at that time),
// however it is inserted; SetItemText and GetItemText address them by column.
#pragma once

#include <QHash>
#include <QList>
#include <QMouseEvent>
#include <QRect>
#include <QStringList>
#include <QTreeWidget>

#include <cstdint>

struct TreeListColumn
{
    int nWidth = 0;
    // Horizontal extent of the column's text in client coordinates (left and right).
    QRect rect;
    // 0 left, 1 centred, 2 right.
    uint32_t nFormat = 0;
};

class CTreeListCtrl : public QTreeWidget
{
    Q_OBJECT

public:
    // Column formats as list-view columns give them.
    static constexpr int LVCFMT_LEFT = 0;
    static constexpr int LVCFMT_RIGHT = 1;
    static constexpr int LVCFMT_CENTER = 2;

    explicit CTreeListCtrl(QWidget* parent = nullptr);
    ~CTreeListCtrl() override;

    // An item with its text under the parent (none: at the top level), after the given sibling
    // (none: as last).
    QTreeWidgetItem* InsertItem(const QString& text, QTreeWidgetItem* parent = nullptr,
                                QTreeWidgetItem* after = nullptr);

    // Stores a column at the index (replacing one there; beyond the end the columns grow with
    // empty ones up to it); returns the index, -1 for a negative one.
    int InsertColumn(int index, int format, int width);
    // Removes the column and every row's text at its index: 1, or 0 for an index outside.
    int DeleteColumn(int index);
    int GetColumnCount() const { return int(m_columns.size()); }
    const TreeListColumn& GetColumn(int index) const { return m_columns.at(index); }

    // A row's text of a column (the row grows as needed): 1, or 0 without item or for a negative
    // column.
    int SetItemText(QTreeWidgetItem* item, int column, const QString& text);
    // 0 when the row has no texts; otherwise the text (empty beyond the row's texts) and 1.
    int GetItemText(QTreeWidgetItem* item, int column, QString& text) const;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RecalcColumnPositions();
    void AddRows(QTreeWidgetItem* item);
    void RemoveRows(QTreeWidgetItem* item);
    // The point moved onto the item's text when it lies right of it on the item's row.
    QPoint RowClickPoint(const QPoint& point) const;
    QMouseEvent MovedToRow(const QMouseEvent* event) const;

    QHash<QTreeWidgetItem*, QStringList> m_itemTexts;
    QList<TreeListColumn> m_columns;
};
