/*
 * Paints a tree whose rows carry several columns of text, kept beside the items in m_itemTexts
 * under the item's pointer. The model's signals create and drop these rows of texts, so insertions
 * need no call of their own, while the column methods keep widths, positions and texts in step.
 * drawRow lets the tree draw its branches, then fills the rest of the row and writes the texts
 * itself. Mouse presses right of an item's text are moved onto it before the tree handles them.
 */
#include "TreeListCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace
{
// The tree draws its branches and indentation; the row's texts are drawn by the control.
class CNoTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Left empty so that the tree does not draw the item's text beneath the one drawRow writes.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

// Takes the stored format of a column, not the LVCFMT values; 0 and unknown values align left.
Qt::Alignment ColumnAlignment(uint32_t format)
{
    switch (format)
    {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// Gap between the row's edges and its texts.
constexpr int kTextMargin = 2;
} // namespace

CTreeListCtrl::CTreeListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformRowHeights(true);
    setItemDelegate(new CNoTextDelegate(this));
    // Every insertion gives the item its row of texts; a removed item takes its row along.
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last)
            {
                for (int row = first; row <= last; ++row)
                    AddRows(itemFromIndex(model()->index(row, 0, parent)));
            });
    // Handled before the removal, while the items can still be reached through their indexes.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last)
            {
                for (int row = first; row <= last; ++row)
                    RemoveRows(itemFromIndex(model()->index(row, 0, parent)));
            });
    // Clearing the tree resets the model without reporting single rows, so all texts are dropped
    // together; otherwise keys of deleted items would remain.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_itemTexts.clear(); });
}

CTreeListCtrl::~CTreeListCtrl()
{
    // The tree widget removes its items after this part of the object is gone.
    disconnect(model(), nullptr, this, nullptr);
}

// Goes down through the children because an item inserted with a ready subtree is reported as one
// row only.
void CTreeListCtrl::AddRows(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_itemTexts.insert(item, QStringList{item->text(0)});
    for (int i = 0; i < item->childCount(); ++i)
        AddRows(item->child(i));
}

void CTreeListCtrl::RemoveRows(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_itemTexts.remove(item);
    for (int i = 0; i < item->childCount(); ++i)
        RemoveRows(item->child(i));
}

QTreeWidgetItem* CTreeListCtrl::InsertItem(const QString& text, QTreeWidgetItem* parent,
                                           QTreeWidgetItem* after)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    if (parent)
    {
        // A sibling not found under this parent gives -1, and the item goes last. A sibling at
        // index 2 puts the new item at 3.
        const int index = after ? parent->indexOfChild(after) : -1;
        parent->insertChild(index >= 0 ? index + 1 : parent->childCount(), item);
    }
    else
    {
        const int index = after ? indexOfTopLevelItem(after) : -1;
        insertTopLevelItem(index >= 0 ? index + 1 : topLevelItemCount(), item);
    }
    return item;
}

int CTreeListCtrl::InsertColumn(int index, int format, int width)
{
    if (index < 0)
        return -1;
    TreeListColumn column;
    column.nWidth = width;
    // Right and centre have swapped numbers here: LVCFMT_RIGHT is 1 but stored as 2, LVCFMT_CENTER
    // is 2 but stored as 1. The value cannot simply be copied.
    column.nFormat = format == LVCFMT_RIGHT ? 2 : format == LVCFMT_CENTER ? 1 : 0;
    // Index 3 in an empty list first appends four empty columns, then replaces the last of them.
    while (m_columns.size() <= index)
        m_columns.append(TreeListColumn());
    m_columns[index] = column;
    RecalcColumnPositions();
    viewport()->update();
    return index;
}

int CTreeListCtrl::DeleteColumn(int index)
{
    if (index < 0 || index >= m_columns.size())
        return 0;
    m_columns.removeAt(index);
    // Texts after the removed index move one place left together with their columns; shorter rows
    // stay as they are.
    for (QStringList& texts : m_itemTexts)
        if (index < texts.size())
            texts.removeAt(index);
    RecalcColumnPositions();
    viewport()->update();
    return 1;
}

// Each column starts its own width after the one before and leaves two pixels free at its end.
// Widths 100 and 50 give the extents 2 to 99 and 102 to 149. A width of 0 gives an empty extent,
// which drawRow skips.
void CTreeListCtrl::RecalcColumnPositions()
{
    int start = 2;
    for (TreeListColumn& column : m_columns)
    {
        const int end = start + column.nWidth - 2;
        column.rect = QRect(QPoint(start, 0), QPoint(end - 1, 0));
        start = end + 2;
    }
}

int CTreeListCtrl::SetItemText(QTreeWidgetItem* item, int column, const QString& text)
{
    if (!item || column < 0)
        return 0;
    // Creates the row of texts if the item has none yet.
    QStringList& texts = m_itemTexts[item];
    while (texts.size() <= column)
        texts.append(QString());
    texts[column] = text;
    // The item's rectangle is widened by the viewport's width, so that the columns to its right
    // are repainted too.
    viewport()->update(visualItemRect(item).adjusted(0, 0, viewport()->width(), 0));
    return 1;
}

// On 0 the caller's text is left unchanged.
int CTreeListCtrl::GetItemText(QTreeWidgetItem* item, int column, QString& text) const
{
    const auto it = m_itemTexts.constFind(item);
    if (it == m_itemTexts.constEnd())
        return 0;
    text = column >= 0 && column < it->size() ? it->at(column) : QString();
    return 1;
}

void CTreeListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // The tree's own drawing: indentation and branches, no text.
    QTreeWidget::drawRow(painter, option, index);

    const QTreeWidgetItem* item = itemFromIndex(index);
    // Only the current row of a focused control is highlighted; a selected row without focus is
    // painted like the others.
    const bool focused = (hasFocus() || viewport()->hasFocus()) && currentIndex() == index;
    int columnsWidth = 0;
    for (const TreeListColumn& column : m_columns)
        columnsWidth += column.nWidth;
    const QRect itemRect = visualRect(index);
    // Starts at the item's indentation, so the branches drawn by the tree stay visible. The
    // corners are inclusive, hence the -1: columns of 150 in a viewport of 400 end at 399.
    QRect row(QPoint(itemRect.left(), option.rect.top()),
              QPoint(qMax(columnsWidth, viewport()->width()) - 1, option.rect.bottom()));

    const QPalette& palette = option.palette;
    painter->save();
    if (focused)
    {
        painter->fillRect(row, palette.highlight());
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = row;
        focus.backgroundColor = palette.highlight().color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
        painter->setPen(palette.color(QPalette::HighlightedText));
    }
    else
    {
        // Also covers what the tree has painted in this area, such as its own selection
        // background.
        painter->fillRect(row, palette.base());
        painter->setPen(palette.color(QPalette::Text));
    }
    painter->setFont(option.font);

    const QFontMetrics& metrics = option.fontMetrics;
    auto drawText = [&](int left, int right, const QString& text, Qt::Alignment alignment)
    {
        const QRect area(QPoint(left, row.top()), QPoint(right, row.bottom()));
        // A column narrower than its indentation or without width has no room for text.
        if (area.width() <= 0)
            return;
        painter->drawText(area, alignment | Qt::AlignBottom | Qt::TextSingleLine,
                          metrics.elidedText(text, Qt::ElideRight, area.width()));
    };

    // Must outlive the call's expressions, as texts refers to it when the item has no row.
    static const QStringList kNoTexts;
    const auto it = item ? m_itemTexts.constFind(const_cast<QTreeWidgetItem*>(item)) : m_itemTexts.constEnd();
    const QStringList& texts = it != m_itemTexts.constEnd() ? *it : kNoTexts;
    // Looks for text from the second column on. Without any, the item's text may use the whole row
    // instead of being cut at the first column's end.
    bool columnTexts = false;
    for (int i = 1; i < texts.size() && i < m_columns.size() && !columnTexts; ++i)
        columnTexts = !texts[i].isEmpty();
    if (columnTexts)
    {
        for (int i = 0; i < texts.size() && i < m_columns.size(); ++i)
        {
            if (texts[i].isEmpty())
                continue;
            const TreeListColumn& column = m_columns[i];
            // The first column follows the indentation while its right edge stays fixed: with an
            // edge at 99 and a row starting at 40, the text gets 42 to 99. Deeper items thus have
            // less room.
            const int left = i == 0 ? row.left() + kTextMargin : column.rect.left();
            drawText(left, column.rect.right(), texts[i], ColumnAlignment(column.nFormat));
        }
    }
    else if (item)
    {
        drawText(row.left() + kTextMargin, row.right(), item->text(0), Qt::AlignLeft);
    }
    painter->restore();
}

// For an item starting at 20 with a text 50 wide, the text ends at 72; a click at 300 is moved to
// (20 + 72) / 2 = 46. Points further left stay unchanged, so the branches still react to clicks.
QPoint CTreeListCtrl::RowClickPoint(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    const QTreeWidgetItem* item = itemFromIndex(index);
    if (!item)
        return point;
    const QRect itemRect = visualRect(index);
    const int textRight = itemRect.left() + kTextMargin + fontMetrics().horizontalAdvance(item->text(0));
    if (point.x() <= textRight)
        return point;
    return QPoint((itemRect.left() + textRight) / 2, point.y());
}

QMouseEvent CTreeListCtrl::MovedToRow(const QMouseEvent* event) const
{
    return QMouseEvent(event->type(), RowClickPoint(event->position().toPoint()), event->globalPosition(),
                       event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
}

void CTreeListCtrl::mousePressEvent(QMouseEvent* event)
{
    QMouseEvent moved = MovedToRow(event);
    QTreeWidget::mousePressEvent(&moved);
    // The tree has handled a copy, so its acceptance is carried back to the event that Qt goes on
    // with.
    event->setAccepted(moved.isAccepted());
}

void CTreeListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QMouseEvent moved = MovedToRow(event);
    QTreeWidget::mouseDoubleClickEvent(&moved);
    event->setAccepted(moved.isAccepted());
}
