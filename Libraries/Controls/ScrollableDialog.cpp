/*
 * Shows dialog content at no less than its design size and scrolls it when the window is smaller.
 * Create takes the current size as the design size, anchors the loose controls and does the first
 * layout; later a resize goes through OnSize and a scroll bar through ScrollBy. Both update the
 * scroll positions, then the bars, then the content, which is moved by laying it out in a
 * rectangle shifted by the negative scroll positions. ClientSize is the common measure of the room
 * left beside the bars.
 */
#include "ScrollableDialog.h"

#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>

#include <algorithm>

namespace
{
// Property that marks the scroll bars and the size grip, so that Create does not anchor them and
// they stay put when the content scrolls.
const char* const kFrameControl = "frameControl";

// The horizontal code names serve both directions; ScrollBy reads them the same way for the
// vertical bar. An unknown action becomes SB_ENDSCROLL, which leaves the position as it is.
int ScrollCodeOfAction(int action)
{
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepSub:
        return CScrollableDialog::SB_LINELEFT;
    case QAbstractSlider::SliderSingleStepAdd:
        return CScrollableDialog::SB_LINERIGHT;
    case QAbstractSlider::SliderPageStepSub:
        return CScrollableDialog::SB_PAGELEFT;
    case QAbstractSlider::SliderPageStepAdd:
        return CScrollableDialog::SB_PAGERIGHT;
    case QAbstractSlider::SliderToMinimum:
        return CScrollableDialog::SB_LEFT;
    case QAbstractSlider::SliderToMaximum:
        return CScrollableDialog::SB_RIGHT;
    case QAbstractSlider::SliderMove:
        return CScrollableDialog::SB_THUMBTRACK;
    default:
        return CScrollableDialog::SB_ENDSCROLL;
    }
}
} // namespace

CScrollableDialog::CScrollableDialog(QWidget* parent) : QDialog(parent) { Construct(); }

CScrollableDialog::CScrollableDialog(int dialogId, QWidget* parent) : QDialog(parent), m_nDialogId(dialogId)
{
    Construct();
}

CScrollableDialog::CScrollableDialog(const QString& templateName, QWidget* parent)
    : QDialog(parent), m_strTemplateName(templateName)
{
    Construct();
}

// The anchors go while the controls still exist; the base class deletes the child widgets only
// after this body.
CScrollableDialog::~CScrollableDialog() { m_layout.RemoveAllAnchors(); }

void CScrollableDialog::SetChildWindow()
{
    // With a parent the dialog is then no window of its own, and Create sets no minimum size and
    // hides the grip. Call it before Create, which tests this once for the minimum size.
    setWindowFlags(Qt::Widget);
}

void CScrollableDialog::Construct()
{
    m_pHScroll = new QScrollBar(Qt::Horizontal, this);
    m_pVScroll = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {m_pHScroll, m_pVScroll})
    {
        bar->setProperty(kFrameControl, true);
        bar->setSingleStep(5);
        bar->hide();
        const bool horizontal = bar == m_pHScroll;
        // Qt emits this signal after moving the slider but before taking over the value, so the
        // slider position is the requested one. Setting it back to the stored position makes the
        // bar end up where ScrollBy really went.
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar, horizontal](int action) {
            const int code = ScrollCodeOfAction(action);
            if (horizontal)
                OnHScroll(code, bar->sliderPosition());
            else
                OnVScroll(code, bar->sliderPosition());
            bar->setSliderPosition(horizontal ? m_nScrollPosX : m_nScrollPosY);
        });
        // Wheel and keyboard changes that bypass the actions.
        connect(bar, &QScrollBar::valueChanged, this, [this, horizontal](int value) {
            // Changes that UpdateScrollBars makes itself, or that are already stored, must not
            // scroll again.
            if (m_bInLayout || value == (horizontal ? m_nScrollPosX : m_nScrollPosY))
                return;
            if (horizontal)
                OnHScroll(SB_THUMBPOSITION, value);
            else
                OnVScroll(SB_THUMBPOSITION, value);
        });
    }
}

bool CScrollableDialog::IsFrameControl(const QWidget* widget)
{
    return widget && widget->property(kFrameControl).toBool();
}

int CScrollableDialog::CreateControls(const Controls::DialogItem* items, size_t count)
{
    return Controls::CreateDialogControls(this, items, count, &m_layout);
}

void CScrollableDialog::AddAnchor(QWidget* control, Controls::Anchor topLeft, Controls::Anchor bottomRight)
{
    m_layout.AddAnchor(control, topLeft, bottomRight);
}

void CScrollableDialog::AddAnchor(int id, Controls::Anchor topLeft, Controls::Anchor bottomRight)
{
    AddAnchor(Platform::FindControl(this, id), topLeft, bottomRight);
}

bool CScrollableDialog::Create()
{
    if (m_bCreated)
        return true;
    // The size at this moment becomes the design size, so the dialog has to have its intended size
    // before Create or the first show. A Qt layout can only enlarge it.
    m_sizeDesign = size();
    if (layout())
        m_sizeDesign = m_sizeDesign.expandedTo(layout()->minimumSize());
    m_layout.SetDesignSize(m_sizeDesign);
    // Controls placed without an anchor keep their place relative to the content's top left.
    for (QObject* child : children())
    {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!layout() && widget && !widget->isWindow() && !IsFrameControl(widget) && !m_layout.HasAnchor(widget))
            m_layout.AddAnchor(widget, Controls::TOP_LEFT, Controls::TOP_LEFT);
    }
    // A top-level window cannot be made smaller than its design, so the scroll bars matter chiefly
    // for an embedded dialog.
    if (isWindow())
        setMinimumSize(m_sizeDesign);
    m_pGrip = new QSizeGrip(this);
    m_pGrip->setProperty(kFrameControl, true);
    m_pGrip->setVisible(isWindow());
    // Set before OnInitDialog and the first layout, because ClientSize ignores the bars and the
    // scroll handlers do nothing until then.
    m_bCreated = true;
    const bool ok = OnInitDialog();
    // The first layout runs even when OnInitDialog returned false; the result is only passed on.
    const QSize client = ClientSize();
    OnSize(client.width(), client.height());
    return ok;
}

bool CScrollableDialog::OnInitDialog() { return true; }

QSize CScrollableDialog::ClientSize() const
{
    const QSize full = size();
    if (!m_bCreated)
        return full;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool horizontal = false;
    bool vertical = false;
    // A bar that appears narrows the other direction, which can make the other bar appear.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int cx = full.width() - (vertical ? extent : 0);
        const int cy = full.height() - (horizontal ? extent : 0);
        horizontal = cx < m_sizeDesign.width();
        vertical = cy < m_sizeDesign.height();
    }
    return QSize(full.width() - (vertical ? extent : 0), full.height() - (horizontal ? extent : 0));
}

CScrollableDialog::ScrollInfo CScrollableDialog::GetScrollInfo(Qt::Orientation orientation) const
{
    const bool horizontal = orientation == Qt::Horizontal;
    const QScrollBar* bar = horizontal ? m_pHScroll : m_pVScroll;
    const QSize client = ClientSize();
    ScrollInfo info;
    // Asks whether the bar would show with the dialog, so the answer also holds while the dialog
    // itself is hidden.
    info.visible = bar->isVisibleTo(this);
    info.maximum = horizontal ? m_sizeDesign.width() : m_sizeDesign.height();
    info.page = horizontal ? client.width() : client.height();
    info.position = horizontal ? m_nScrollPosX : m_nScrollPosY;
    return info;
}

QRect CScrollableDialog::GetAnchoringRect() const
{
    const QSize client = ClientSize();
    if (client.width() >= m_sizeDesign.width() && client.height() >= m_sizeDesign.height())
        return QRect(QPoint(0, 0), client);
    // A direction that is too small keeps the design size, the other one fills the client. With a
    // design of 400 x 300, a client of 500 x 200 and a vertical position of 20 the rectangle
    // starts at (0, -20) and measures 500 x 300.
    return QRect(-m_nScrollPosX, -m_nScrollPosY, std::max(client.width(), m_sizeDesign.width()),
                 std::max(client.height(), m_sizeDesign.height()));
}

void CScrollableDialog::OnSize(int cx, int cy)
{
    // A grown window pulls the content back so that no gap opens at its end: design height 300,
    // client height 274 and position 50 give 26. Where the content fits, the result is 0.
    m_nScrollPosX = std::max(0, std::min(m_nScrollPosX, m_sizeDesign.width() - cx));
    m_nScrollPosY = std::max(0, std::min(m_nScrollPosY, m_sizeDesign.height() - cy));
    UpdateScrollBars(cx, cy);
    if (m_pGrip)
        m_pGrip->setVisible(isWindow() && !isMaximized());
    ScrollContent();
}

void CScrollableDialog::UpdateScrollBars(int cx, int cy)
{
    // Setting range and value emits valueChanged; the flag keeps the handler from Construct from
    // scrolling in response.
    m_bInLayout = true;
    const struct
    {
        QScrollBar* bar;
        int client;
        int design;
        // A reference, so that resetting it below changes the member itself although the array is
        // const.
        int& position;
    } directions[] = {{m_pHScroll, cx, m_sizeDesign.width(), m_nScrollPosX},
                      {m_pVScroll, cy, m_sizeDesign.height(), m_nScrollPosY}};
    for (const auto& d : directions)
    {
        if (d.client < d.design)
        {
            // The range comes before the value, since the bar limits a value to its current range.
            d.bar->setRange(0, d.design + 1 - d.client);
            d.bar->setPageStep(d.client);
            d.bar->setValue(d.position);
            d.bar->show();
        }
        else
        {
            d.position = 0;
            d.bar->hide();
        }
    }
    m_bInLayout = false;
    ArrangeFrame();
}

void CScrollableDialog::ArrangeFrame()
{
    const QSize client = ClientSize();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_pHScroll->setGeometry(0, client.height(), client.width(), extent);
    m_pVScroll->setGeometry(client.width(), 0, extent, client.height());
    // Scrolled content can reach under the bars, so they are kept on top.
    m_pHScroll->raise();
    m_pVScroll->raise();
    if (m_pGrip)
    {
        const QSize grip = m_pGrip->sizeHint();
        m_pGrip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
        m_pGrip->raise();
    }
}

void CScrollableDialog::ScrollContent()
{
    const QRect anchoring = GetAnchoringRect();
    // Controls with anchors and a Qt layout are both served; Create adds no anchors of its own
    // when there is a layout.
    m_layout.ArrangeLayout(anchoring);
    if (layout())
        layout()->setGeometry(anchoring);
}

bool CScrollableDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // The layout has just placed its items in the window's rectangle: back to the scrolled one.
    if (event->type() == QEvent::LayoutRequest && m_bCreated && layout())
        ScrollContent();
    return handled;
}

int CScrollableDialog::ScrollBy(Qt::Orientation orientation, int code, int position)
{
    const bool horizontal = orientation == Qt::Horizontal;
    const QSize client = ClientSize();
    const int current = horizontal ? m_nScrollPosX : m_nScrollPosY;
    // The same end as the bar's range in UpdateScrollBars: a design of 400 and a client of 394
    // give 7.
    const int maximum = horizontal ? m_sizeDesign.width() + 1 - client.width()
                                   : m_sizeDesign.height() + 1 - client.height();
    int next = current;
    switch (code)
    {
    case SB_LINELEFT:
        next = std::max(current - 5, 0);
        break;
    case SB_LINERIGHT:
        next = std::min(current + 5, maximum);
        break;
    case SB_PAGELEFT:
        // The position normally does not exceed maximum, so a page step goes right to the start,
        // as SB_PAGERIGHT goes right to the end.
        next = std::max(current - maximum, 0);
        break;
    case SB_PAGERIGHT:
        next = maximum;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Taken as given: the bar delivers a position within its range, and any other caller has
        // to keep to 0..maximum.
        next = position;
        break;
    case SB_LEFT:
        next = 0;
        break;
    case SB_RIGHT:
        next = maximum;
        break;
    default:
        break;
    }
    if (next != current)
    {
        (horizontal ? m_nScrollPosX : m_nScrollPosY) = next;
        // Also puts the position back to 0 in a direction whose content fits, so it has to run
        // before the content is placed.
        UpdateScrollBars(client.width(), client.height());
        ScrollContent();
    }
    return next;
}

void CScrollableDialog::OnHScroll(int code, int position)
{
    if (m_bCreated)
        ScrollBy(Qt::Horizontal, code, position);
}

void CScrollableDialog::OnVScroll(int code, int position)
{
    if (m_bCreated)
        ScrollBy(Qt::Vertical, code, position);
}

void CScrollableDialog::done(int result)
{
    // QDialog's accept and reject end here, so Enter or Escape in an embedded dialog does not hide
    // it.
    if (isWindow())
        QDialog::done(result);
}

void CScrollableDialog::showEvent(QShowEvent* event)
{
    // A dialog nobody created explicitly is created on its first show; the result of OnInitDialog
    // is not looked at here.
    if (!m_bCreated)
        Create();
    QDialog::showEvent(event);
}

void CScrollableDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Sizes before Create need no layout, as Create reads the size itself.
    if (!m_bCreated)
        return;
    const QSize client = ClientSize();
    OnSize(client.width(), client.height());
}

void CScrollableDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Repeats the choice made in OnSize for a state change that brings no new size.
    if (event->type() == QEvent::WindowStateChange && m_bCreated && m_pGrip)
        m_pGrip->setVisible(isWindow() && !isMaximized());
}
