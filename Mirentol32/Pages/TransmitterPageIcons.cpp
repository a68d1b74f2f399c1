/*
 * Paints the tool bar pictures in code and keeps each finished icon by its number. Icon answers
 * from its cache or paints a transparent pixmap through DrawTransmitterPageIcon, which puts
 * housing, sheet and arrow together at given horizontal positions. The painting helpers leave
 * their pen and brush set on the shared painter, so every drawing step has to choose its own.
 */
#include "TransmitterPageIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace
{
const QColor kTransmitterIconOutline(40, 48, 64);
const QColor kTransmitterIconPaper(250, 250, 246);
const QColor kTransmitterIconBlue(52, 112, 196);
const QColor kTransmitterIconGreen(64, 160, 96);
const QColor kTransmitterIconRed(200, 64, 56);
const QColor kTransmitterIconHousing(150, 156, 166);

// The transmitter's housing with its display, at the left or the right of the picture.
void TransmitterIconHousing(QPainter& p, qreal left)
{
    p.setPen(QPen(kTransmitterIconOutline, 1.0));
    p.setBrush(kTransmitterIconHousing);
    p.drawRoundedRect(QRectF(left, 2.5, 11, 11), 2, 2);
    p.setBrush(QColor(200, 230, 200));
    p.drawRect(QRectF(left + 2, 5, 7, 4));
}

// The document: a sheet with lines.
void TransmitterIconSheet(QPainter& p, qreal left)
{
    p.setPen(QPen(kTransmitterIconOutline, 1.0));
    p.setBrush(kTransmitterIconPaper);
    p.drawRect(QRectF(left, 1.5, 9, 13));
    p.setPen(QPen(kTransmitterIconHousing, 1.0));
    for (int y = 5; y <= 11; y += 3)
        p.drawLine(QPointF(left + 2, y), QPointF(left + 7, y));
}

void TransmitterIconArrow(QPainter& p, qreal from, qreal to, const QColor& colour)
{
    p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(from, 8), QPointF(to, 8));
    const qreal head = to > from ? -3.5 : 3.5;
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({{to + (to > from ? 1.5 : -1.5), 8}, {to + head, 4.5}, {to + head, 11.5}}));
}

void DrawTransmitterPageIcon(QPainter& p, int id)
{
    switch (id)
    {
    case TransmitterPageIcons::IDI_PROTOCOL:
        // Two plugs joined by a line.
        p.setPen(QPen(kTransmitterIconOutline, 1.0));
        p.setBrush(kTransmitterIconBlue);
        p.drawRect(QRectF(4, 4.5, 6, 7));
        p.drawRect(QRectF(22, 4.5, 6, 7));
        p.setPen(QPen(kTransmitterIconOutline, 1.5, Qt::DashLine));
        p.drawLine(QPointF(10, 8), QPointF(22, 8));
        break;
    case TransmitterPageIcons::IDI_TO_TRANSMITTER:
        TransmitterIconSheet(p, 1.5);
        TransmitterIconArrow(p, 12, 18, kTransmitterIconBlue);
        TransmitterIconHousing(p, 20);
        break;
    case TransmitterPageIcons::IDI_TO_DOCUMENT:
        TransmitterIconHousing(p, 1);
        TransmitterIconArrow(p, 13, 19, kTransmitterIconGreen);
        TransmitterIconSheet(p, 21.5);
        break;
    case TransmitterPageIcons::IDI_HART_INIT:
    {
        // A wave over the line.
        TransmitterIconHousing(p, 20);
        QPainterPath wave;
        wave.moveTo(1, 8);
        // Five waves start at x = 1, 5, 9, 13 and 17, each where the one before ended, so the
        // curve runs to 21 and crosses the housing's left edge at 20.
        for (int x = 1; x < 18; x += 4)
        {
            wave.quadTo(x + 1, 3, x + 2, 8);
            wave.quadTo(x + 3, 13, x + 4, 8);
        }
        p.setPen(QPen(kTransmitterIconRed, 1.5));
        // The housing leaves its display brush set; without this the open path would be filled.
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        break;
    }
    case TransmitterPageIcons::IDI_READ:
        TransmitterIconHousing(p, 2);
        TransmitterIconArrow(p, 15, 28, kTransmitterIconGreen);
        break;
    case TransmitterPageIcons::IDI_WRITE:
        TransmitterIconArrow(p, 3, 16, kTransmitterIconRed);
        TransmitterIconHousing(p, 19);
        break;
    default:
        break;
    }
}
} // namespace

namespace TransmitterPageIcons
{
QIcon Icon(int id)
{
    static QHash<int, QIcon> icons;
    if (const auto found = icons.constFind(id); found != icons.constEnd())
        return *found;
    QPixmap pixmap(32, 16);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        DrawTransmitterPageIcon(p, id);
    }
    const QIcon icon(pixmap);
    // A number without a picture is kept too, as a transparent icon.
    icons.insert(id, icon);
    return icon;
}
} // namespace TransmitterPageIcons
