/*
 * Shows families as an icon grid with a delegate that paints the selection itself. The constructor
 * sets the grid and turns on mouse tracking; viewportEvent then passes viewport events to the tip
 * window, once there is one, and answers tooltip requests through OnToolNeedText. Whoever fills
 * the list must store the family id in an item's Qt::UserRole, because the tip text is looked up
 * by it.
 */
#include "DeviceFamilyListCtrl.h"

#include "DpxDb.h"
#include "ToolTipEx.h"
#include "WinAppEx.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace
{
// Draws the frame around an item's picture: blue (0, 0, 200) for a chosen family, white otherwise.
class CDeviceFamilyFrameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        // The flag is remembered before it is cleared: with State_Selected left in, the style
        // would tint the picture as well.
        const bool selected = option.state & QStyle::State_Selected;
        plain.state &= ~QStyle::State_Selected;
        plain.state &= ~QStyle::State_HasFocus;
        if (selected)
        {
            plain.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
            plain.backgroundBrush = option.palette.brush(QPalette::Highlight);
        }
        // The picture's rectangle: centred at the top of the cell.
        const QRect icon(option.rect.x() + (option.rect.width() - CDeviceFamilyListCtrl::kImageWidth) / 2,
                         option.rect.y() + 2, CDeviceFamilyListCtrl::kImageWidth, CDeviceFamilyListCtrl::kImageHeight);
        painter->save();
        if (selected)
        {
            // The name in the highlight colours, the picture on white.
            const QRect text(option.rect.x(), icon.bottom() + 3, option.rect.width(), option.rect.bottom() - icon.bottom() - 3);
            // With a cell 252 high at y 0 the picture ends at 2 + 222 - 1 = 223, so the band
            // starts at 226 and is 251 - 223 - 3 = 25 high.
            painter->fillRect(text, option.palette.brush(QPalette::Highlight));
        }
        painter->restore();
        // Must come after the band, or the fill would cover the name. The frame follows last, on
        // top of the picture's edge.
        QStyledItemDelegate::paint(painter, plain, index);
        painter->save();
        painter->setPen(QPen(selected ? QColor(0, 0, 200) : QColor(Qt::white), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(icon.adjusted(-1, -1, 1, 1));
        painter->restore();
    }
};
} // namespace

CDeviceFamilyListCtrl::CDeviceFamilyListCtrl(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(kImageWidth, kImageHeight));
    setGridSize(QSize(kSpacingX, kSpacingY));
    setWordWrap(true);
    setUniformItemSizes(true);
    // The view does not take ownership of a delegate; the parent passed here deletes it.
    setItemDelegate(new CDeviceFamilyFrameDelegate(this));
    viewport()->setCursor(Qt::CrossCursor);
    // Moves without a pressed button now reach viewportEvent too.
    setMouseTracking(true);
}

CDeviceFamilyListCtrl::~CDeviceFamilyListCtrl() = default;

// Also false while there is no selection database. The tip window is made at the first hit and
// reused afterwards.
bool CDeviceFamilyListCtrl::OnToolNeedText(const QPoint& viewportPoint, const QPoint& screenPoint)
{
    const QListWidgetItem* hit = itemAt(viewportPoint);
    if (!hit || !g_dpxDb)
        return false;
    const int familyId = hit->data(Qt::UserRole).toInt();
    const QString text = g_dpxDb->GetFamilyTip(familyId, GetAppLanguage().toLower());
    if (!m_toolTip)
    {
        // Owned by the list's window from Create on.
        m_toolTip = new CToolTipEx;
        m_toolTip->Create(this);
    }
    m_toolTip->Show(screenPoint.x(), screenPoint.y(), screenPoint.x(), screenPoint.y(), text);
    return true;
}

bool CDeviceFamilyListCtrl::viewportEvent(QEvent* event)
{
    if (m_toolTip)
        m_toolTip->RelayEvent(event);
    if (event->type() == QEvent::ToolTip)
    {
        auto* help = static_cast<QHelpEvent*>(event);
        if (!OnToolNeedText(help->pos(), help->globalPos()) && m_toolTip)
            m_toolTip->Hide();
        // Consumed even without a tip, so Qt's own tooltip handling does not run.
        return true;
    }
    return QListWidget::viewportEvent(event);
}

void CDeviceFamilyListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
    {
        if (QListWidgetItem* hit = itemAt(event->position().toPoint()))
            emit familyRightClicked(row(hit));
        // The base class never sees a right press, so it leaves the selection as it was.
        return;
    }
    QListWidget::mousePressEvent(event);
}
