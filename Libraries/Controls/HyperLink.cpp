/*
 * Draws a label as a link and opens its target on the left press, without waiting for the release.
 * Moves switch hovering on and off through StartHover and EndHover, and m_bHover is true exactly
 * while this class holds the mouse grab.
 */
#include "HyperLink.h"

#include "DesktopOpen.h"

#include <QMouseEvent>
#include <QPainter>

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent)
{
    setMouseTracking(true);
}

CHyperLink::~CHyperLink()
{
    if (m_bHover)
        releaseMouse();
}

void CHyperLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(QColor::fromRgb(kLinkColour));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text());
}

void CHyperLink::StartHover()
{
    grabMouse();
    m_bHover = true;
    // Must be read before setCursor, which sets this attribute. An inherited cursor is later given
    // back by unsetCursor, so the label keeps following its parent.
    m_hadCursor = testAttribute(Qt::WA_SetCursor);
    m_previousCursor = cursor();
    setCursor(Qt::PointingHandCursor);
}

void CHyperLink::EndHover()
{
    if (!m_bHover)
        return;
    m_bHover = false;
    releaseMouse();
    if (m_hadCursor)
        setCursor(m_previousCursor);
    else
        unsetCursor();
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (inside && !m_bHover)
        StartHover();
    else if (!inside && m_bHover)
        EndHover();
    QLabel::mouseMoveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        QLabel::mousePressEvent(event);
        return;
    }
    // Gives the mouse back before another program may come to the front.
    EndHover();
    Controls::OpenWithDesktop(m_strTarget);
    event->accept();
}

void CHyperLink::hideEvent(QHideEvent* event)
{
    // A hidden label gets no move that would end the hover.
    EndHover();
    QLabel::hideEvent(event);
}
