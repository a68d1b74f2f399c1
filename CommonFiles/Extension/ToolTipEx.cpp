/*
 * Sizes, places and draws a tip window and takes it away again on user input. Create has to run
 * before Show. Show measures the text, places the window and installs the tip as an event filter
 * on the application; hideEvent removes that filter, whichever way the window was hidden. In
 * between, eventFilter passes the events to RelayEvent and watches the owner's window itself.
 * m_watching keeps the filter from being installed twice.
 */
#include "ToolTipEx.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "HtmlTextRenderer.h"

#include <QImage>

CToolTipEx::CToolTipEx() : QWidget(nullptr)
{
    // Read once, at construction; without a screen the rectangle stays empty.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_desktop = screen->geometry();
}

CToolTipEx::~CToolTipEx()
{
    if (m_watching)
        qApp->removeEventFilter(this);
}

BOOL CToolTipEx::Create(QWidget* parent)
{
    if (m_created)
        return FALSE;
    // The tip stands over the control under the cursor: it must not take the pointer from it, or
    // the control would see the mouse leave and hide the tip again at once.
    setParent(parent ? parent->window() : nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                        Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    setGeometry(0, 0, 10, 10);
    m_created = true;
    return TRUE;
}

QSize CToolTipEx::MeasureText(const QString& text) const
{
    // Measured on an image of the window's resolution with the window's font.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    // QImage counts in dots per metre: 96 dpi gives 96 / 0.0254, cut to 3779.
    device.setDotsPerMeterX(static_cast<int>(logicalDpiX() / 0.0254));
    device.setDotsPerMeterY(static_cast<int>(logicalDpiY() / 0.0254));
    QPainter painter(&device);
    painter.setFont(font());
    CHtmlTextRenderer renderer(text);
    // Goes in with the wrap width and comes back from Draw with the size the text took.
    QRect rect(0, 0, WrapWidth, 2 * WrapWidth);
    renderer.Draw(&painter, rect, TRUE);
    return rect.size();
}

// On a desktop 1920 wide, a text of 100 x 20 at (1900, 500) needs 112 x 32 with its margins. It
// would end at 2012, so x becomes 1808, and y is 500 - 32 = 468. A tip as wide as the desktop or
// wider is not moved left.
QRect CToolTipEx::PlaceTip(const QSize& textSize, const QPoint& placement, const QRect& desktop)
{
    const int width = textSize.width() + 2 * Margin;
    const int height = textSize.height() + 2 * Margin;
    int x = placement.x();
    int y = placement.y() - height;
    // Computed from the width, because QRect::right() lies one pixel further left.
    const int desktopRight = desktop.x() + desktop.width();
    if (x < 0)
        x = 0;
    else if (x + width > desktopRight && width < desktop.width())
        x = desktopRight - width;
    if (y < 0)
        y = 0;
    return QRect(x, y, width, height);
}

void CToolTipEx::Show(int cursorX, int cursorY, int placementX, int placementY, const QString& text)
{
    if (!m_created)
        return;
    m_cursor = QPoint(cursorX, cursorY);
    m_placement = QPoint(placementX, placementY);
    m_text = text;
    setGeometry(PlaceTip(MeasureText(text), m_placement, m_desktop));
    show();
    raise();
    update();
    if (!m_watching)
    {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void CToolTipEx::Hide()
{
    if (m_created)
        hide();
}

void CToolTipEx::hideEvent(QHideEvent* event)
{
    if (m_watching)
    {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    QWidget::hideEvent(event);
}

void CToolTipEx::RelayEvent(const QEvent* event)
{
    if (!event || !m_created)
        return;
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
        Hide();
        break;
    case QEvent::MouseMove:
    {
        const QPoint at = static_cast<const QMouseEvent*>(event)->globalPosition().toPoint();
        // Either axis counts by itself: shown at (100, 100), the tip stays at (103, 97) and goes
        // at (104, 100).
        if (std::abs(at.x() - m_cursor.x()) > MoveTolerance || std::abs(at.y() - m_cursor.y()) > MoveTolerance)
            Hide();
        break;
    }
    default:
        break;
    }
}

bool CToolTipEx::eventFilter(QObject* watched, QEvent* event)
{
    if (!isVisible())
        return false;
    RelayEvent(event);
    // The pointer outside the owner's window sends it no more moves: the tip goes when the pointer
    // leaves the window, when the window is maximised, restored or minimised, and when another
    // window becomes the active one.
    if (watched && watched == parentWidget())
    {
        switch (event->type())
        {
        case QEvent::Leave:
        case QEvent::WindowStateChange:
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            Hide();
            break;
        default:
            break;
        }
    }
    return false;
}

void CToolTipEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::ToolTipBase));
    painter.setPen(colours.color(QPalette::ToolTipText));
    // The outline reaches one pixel beyond the given width and height, so the rectangle is made
    // smaller to keep it in the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // One pixel less than the margin: a text measured 100 wide has a window of 112 and an area of
    // 102, enough not to wrap differently from its measurement.
    QRect area = rect().adjusted(Margin - 1, Margin - 1, -(Margin - 1), -(Margin - 1));
    painter.setFont(font());
    CHtmlTextRenderer renderer(m_text);
    renderer.Draw(&painter, area, FALSE);
}
