/*
 * Shows HTML text and opens the link that a left click begins and ends on. Painting hands the text
 * to the renderer, and the mouse handlers then ask that renderer which link lies under the point,
 * so after SetText they still see the old links until the next painting. While the mouse is
 * inside, the control holds the mouse grab, and Release undoes hover, press and grab together.
 */
#include "HoverButton.h"

#include "DesktopOpen.h"

#include "HtmlTextRenderer.h"

#include <QMouseEvent>
#include <QPainter>

CHoverButton::CHoverButton(QWidget* parent)
    : QWidget(parent), m_pRenderer(std::make_unique<CHtmlTextRenderer>())
{
    // Without tracking, moves arrive only while a button is held and hovering would go unnoticed.
    setMouseTracking(true);
}

CHoverButton::~CHoverButton()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void CHoverButton::SetText(const QString& text)
{
    m_strText = text;
    update();
}

void CHoverButton::SetBackgroundColor(COLORREF colour)
{
    m_crBackground = colour;
    m_bTransparent = false;
    update();
}

void CHoverButton::SetTransparent()
{
    m_bTransparent = true;
    update();
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_pRenderer->SetText(m_strText);
    QRect area = rect();
    if (!m_bTransparent)
        painter.fillRect(
            area, QColor(GetRValue(m_crBackground), GetGValue(m_crBackground), GetBValue(m_crBackground)));
    m_pRenderer->Draw(&painter, area);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    if (rect().contains(point))
    {
        // The grab keeps moves coming once the mouse is outside, which is how the else branch
        // learns that it left.
        if (QWidget::mouseGrabber() != this)
            grabMouse();
        m_nHoverLink = m_pRenderer->HitTestLink(point.x(), point.y());
        setCursor(m_nHoverLink >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    else
    {
        Release();
    }
}

void CHoverButton::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    m_nPressedLink = m_pRenderer->HitTestLink(point.x(), point.y());
    if (m_nPressedLink >= 0 && QWidget::mouseGrabber() != this)
        grabMouse();
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // Pressing on link 0 and releasing on link 1 opens nothing. Dragging out of the control and
    // back also opens nothing, as Release has set the pressed link to -1.
    if (m_nPressedLink >= 0 && m_pRenderer->HitTestLink(point.x(), point.y()) == m_nPressedLink)
        Controls::OpenWithDesktop(m_pRenderer->GetLink(m_nPressedLink).target);
    m_nPressedLink = -1;
}

void CHoverButton::hideEvent(QHideEvent* event)
{
    Release();
    QWidget::hideEvent(event);
}

// The mouse left the control: arrow cursor, capture released, no hover or pressed link.
void CHoverButton::Release()
{
    unsetCursor();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    m_nHoverLink = -1;
    m_nPressedLink = -1;
}
