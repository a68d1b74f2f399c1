/*
 * Shows text too wide for its rectangle in a frameless window laid over it. Show works in the
 * parent's coordinates, decides whether a tip is needed, stores the text, colours and hover area,
 * and places the window on the screen; paintEvent draws from that stored state. Leaving the hover
 * area, a button or a key hides the tip, and the event is posted on to the widget beneath or to
 * the parent.
 */
#include "GridTitleTip.h"

#include "GridCellBase.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

CGridTitleTip::CGridTitleTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      m_dwDblClickMsecs(QApplication::doubleClickInterval())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

BOOL CGridTitleTip::Create(QWidget* pParentWnd)
{
    // A repeated call keeps the first parent until DestroyWindow clears the flag.
    if (m_bCreated)
        return TRUE;
    m_pParentWnd = pParentWnd;
    m_bCreated = TRUE;
    return TRUE;
}

void CGridTitleTip::DestroyWindow()
{
    // The parent pointer stays, so a later Show can create the tip again with it.
    m_bCreated = FALSE;
    Hide();
}

void CGridTitleTip::Show(CGridRect rectTitle, const QString& strTitle, int xoffset, const CGridRect* lpHoverRect,
                         const QFont* lpLogFont, COLORREF crTextClr, COLORREF crBackClr)
{
    if (!m_bCreated)
        Create(m_pParentWnd);
    // A visible tip is left as it is: Hide must come before another text can be shown.
    if (!m_pParentWnd || rectTitle.IsRectEmpty() || isVisible())
        return;

    CGridRect hover = lpHoverRect ? *lpHoverRect : rectTitle;
    // Takes in the pixel just past the right and bottom edges, where the grid line runs.
    hover.right++;
    hover.bottom++;
    // No focus widget means that no window of the application has the keyboard, and then no tip
    // appears.
    if (!QApplication::focusWidget())
        return;

    const QString text = QLatin1Char(' ') + strTitle + QLatin1Char(' ');
    const QFont font = lpLogFont ? *lpLogFont : m_pParentWnd->font();
    const int width = QFontMetrics(font).horizontalAdvance(text);
    CGridRect display = rectTitle;
    display.left = rectTitle.left + xoffset;
    display.right = display.left + width + xoffset;
    // The offset counts on both sides. For a title from 0 to 100 and an offset of 5, a text 80
    // wide ends at 90, within 95, and needs no tip; one 90 wide ends at 100 and gets one.
    if (display.right <= rectTitle.right - xoffset)
        return;

    const QPoint topLeft = m_pParentWnd->mapToGlobal(QPoint(display.left, display.top));
    // The hover rectangle in the tip's own coordinates.
    m_rectHover = QRect(hover.left - display.left, hover.top - display.top, hover.Width(), hover.Height());
    m_rectHoverInParent = QRect(hover.left, hover.top, hover.Width(), hover.Height());
    m_strText = text;
    // An invalid colour stands for the default, which paintEvent replaces with the palette's tool
    // tip colour at drawing time.
    m_crText = crTextClr == CLR_DEFAULT ? QColor() : GridColor(crTextClr);
    m_crBack = crBackClr == CLR_DEFAULT ? QColor() : GridColor(crBackClr);
    setFont(font);
    setGeometry(QRect(topLeft, QSize(display.Width(), display.Height())));
    // Shown, not grabbing: a grab would keep every click of the display from its window for as
    // long as the tip stayed up.
    show();
    raise();
}

void CGridTitleTip::Hide()
{
    m_rectHoverInParent = QRect();
    hide();
}

void CGridTitleTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_crBack.isValid() ? m_crBack : palette().toolTipBase().color());
    painter.setPen(m_crText.isValid() ? m_crText : palette().toolTipText().color());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strText);
}

void CGridTitleTip::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QPoint point = pEvent->position().toPoint();
    if (m_rectHover.contains(point))
        return;
    // Hidden before the lookup, so that widgetAt finds the widget beneath and not the tip.
    Hide();
    const QPoint global = mapToGlobal(point);
    QWidget* target = QApplication::widgetAt(global);
    if (!target || target == this)
        target = m_pParentWnd;
    if (!target)
        return;
    QMouseEvent* move = new QMouseEvent(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton,
                                        pEvent->buttons(), pEvent->modifiers());
    // The event queue takes ownership of the posted event and deletes it after delivery.
    QApplication::postEvent(target, move);
}

void CGridTitleTip::ForwardButton(QMouseEvent* pEvent, bool bDoubleClick)
{
    const QPoint global = mapToGlobal(pEvent->position().toPoint());
    Hide();
    QWidget* target = QApplication::widgetAt(global);
    if (!target || target == this)
        target = m_pParentWnd;
    if (!target)
        return;
    // The position is converted to the target's own coordinates, since the tip and the target have
    // different origins.
    auto* press = new QMouseEvent(bDoubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress,
                                  target->mapFromGlobal(global), global, pEvent->button(), pEvent->buttons(),
                                  pEvent->modifiers());
    QApplication::postEvent(target, press);
}

void CGridTitleTip::mousePressEvent(QMouseEvent* pEvent)
{
    bool doubleClick = false;
    if (pEvent->button() == Qt::LeftButton)
    {
        const quint64 now = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
        doubleClick = m_dwLastLButtonDown != 0xFFFFFFFFu && now - m_dwLastLButtonDown <= quint64(m_dwDblClickMsecs);
        m_dwLastLButtonDown = now;
    }
    ForwardButton(pEvent, doubleClick);
}

void CGridTitleTip::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // Qt has already recognised the double click here, so no time is compared.
    ForwardButton(pEvent, true);
}

void CGridTitleTip::leaveEvent(QEvent* pEvent)
{
    Hide();
    QWidget::leaveEvent(pEvent);
}

void CGridTitleTip::keyPressEvent(QKeyEvent* pEvent)
{
    Hide();
    // Keys go to the parent, whatever widget lies under the pointer.
    if (m_pParentWnd)
        QApplication::postEvent(m_pParentWnd, new QKeyEvent(pEvent->type(), pEvent->key(), pEvent->modifiers(),
                                                            pEvent->text()));
}
