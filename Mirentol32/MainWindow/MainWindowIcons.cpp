/*
 * Draws the icons with QPainter, each on a grid of 32 x 32 units. Icon makes a transparent pixmap,
 * scales a painter from the grid to the pixmap's size and lets DrawMainWindowIcon pick the picture
 * by id. IconLines, IconSheet and IconDrop leave their pen and brush set, so a picture that goes
 * on after one of them sets its own or builds on what was left. Nothing is cached: a second call
 * draws again.
 */
#include "MainWindowIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

namespace
{
// The coordinates below are written for 32, so this cannot be changed alone: at 64 the scale would
// still be 1 and a picture would fill only the upper left quarter.
constexpr int kIconSize = 32;

const QColor kIconOutline(40, 48, 64);
const QColor kIconPaper(250, 250, 246);
const QColor kIconFolder(236, 190, 72);
const QColor kIconBlue(52, 112, 196);
const QColor kIconLiquid(64, 150, 230);
const QColor kIconGrey(150, 156, 166);
const QColor kIconGreen(64, 160, 96);
const QColor kIconRed(200, 64, 56);

// The last line lies at top + (count - 1) * step: the order sheet's 12, 5 and 4 give lines at 12,
// 16, 20, 24 and 28.
void IconLines(QPainter& p, int left, int top, int right, int count, int step)
{
    p.setPen(QPen(kIconGrey, 1.5));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

void IconSheet(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kIconOutline, 1.2));
    p.setBrush(kIconPaper);
    p.drawRoundedRect(r, 1.5, 1.5);
}

void IconDrop(QPainter& p, const QColor& colour)
{
    // One closed outline, clockwise from the tip at (16, 3) over the lowest point (16, 30) back to
    // the tip.
    QPainterPath drop;
    drop.moveTo(16, 3);
    drop.cubicTo(22, 12, 26, 17, 26, 21);
    drop.cubicTo(26, 27, 21, 30, 16, 30);
    drop.cubicTo(11, 30, 6, 27, 6, 21);
    drop.cubicTo(6, 17, 10, 12, 16, 3);
    p.setPen(QPen(kIconOutline, 1.2));
    p.setBrush(colour);
    p.drawPath(drop);
    p.setPen(QPen(QColor(255, 255, 255, 190), 2.0, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: this
    // runs from 180 to 250 degrees, a highlight at the drop's lower left.
    p.drawArc(QRectF(9, 16, 10, 10), 180 * 16, 70 * 16);
}

// The variable-area meter: a tapered glass tube with its float.
void IconMeter(QPainter& p, qreal scale)
{
    p.save();
    p.scale(scale, scale);
    QPolygonF tube({{11, 3}, {21, 3}, {19, 29}, {13, 29}});
    p.setPen(QPen(kIconOutline, 1.2));
    p.setBrush(QColor(214, 232, 246));
    p.drawPolygon(tube);
    p.setBrush(kIconOutline);
    p.drawRect(QRectF(9, 1.5, 14, 2.5));
    p.drawRect(QRectF(11, 28.5, 10, 2.5));
    p.setBrush(kIconRed);
    p.drawPolygon(QPolygonF({{12.5, 13}, {19.5, 13}, {16, 19}}));
    p.setPen(QPen(kIconOutline, 0.8));
    // The start of the ticks moves left with y, as the tube's right edge does: x is 21.01 at y = 7
    // and 19.89 at y = 23, the last tick.
    for (int y = 7; y <= 25; y += 4)
        p.drawLine(QPointF(21.5 - y * 0.07, y), QPointF(23.5 - y * 0.07, y));
    p.restore();
}

void DrawMainWindowIcon(QPainter& p, int id)
{
    switch (id)
    {
    case MainWindowIcons::IDI_LOAD:
    {
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(kIconFolder.darker(115));
        // The back of the folder has to come first, as the front flap is painted over it.
        p.drawPolygon(QPolygonF({{2, 7}, {11, 7}, {14, 10}, {28, 10}, {28, 27}, {2, 27}}));
        p.setBrush(kIconFolder);
        p.drawPolygon(QPolygonF({{2, 27}, {7, 14}, {31, 14}, {27, 27}}));
        p.setPen(QPen(kIconGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(18, 10), QPointF(18, 3));
        p.drawPolyline(QPolygonF({{14, 6}, {18, 2}, {22, 6}}));
        break;
    }
    case MainWindowIcons::IDI_SAVE:
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(kIconBlue);
        p.drawPolygon(QPolygonF({{3, 3}, {26, 3}, {29, 6}, {29, 29}, {3, 29}}));
        p.setBrush(kIconPaper);
        p.drawRect(QRectF(7, 3, 17, 10));
        p.setBrush(QColor(220, 224, 230));
        p.drawRect(QRectF(7, 18, 18, 11));
        p.setBrush(kIconOutline);
        p.drawRect(QRectF(18, 5, 3, 6));
        break;
    case MainWindowIcons::IDI_ORDER:
        IconSheet(p, QRectF(6, 4, 20, 26));
        p.setBrush(kIconGrey);
        p.drawRoundedRect(QRectF(11, 2, 10, 5), 1.5, 1.5);
        IconLines(p, 10, 12, 22, 5, 4);
        break;
    case MainWindowIcons::IDI_CALCULATION:
    {
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(QColor(90, 96, 110));
        p.drawRoundedRect(QRectF(6, 2, 20, 28), 2.5, 2.5);
        p.setBrush(QColor(190, 226, 190));
        p.drawRect(QRectF(9, 5, 14, 6));
        p.setBrush(kIconPaper);
        // Keys start at x 9, 14, 19 and y 14, 18, 22, 26; the last one ends at (22.5, 28.5),
        // inside the case.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                p.drawRect(QRectF(9 + column * 5, 14 + row * 4, 3.5, 2.5));
        break;
    }
    case MainWindowIcons::IDI_SUBSTANCE:
        IconDrop(p, kIconLiquid);
        break;
    case MainWindowIcons::IDI_REFERENCE:
        IconDrop(p, QColor(170, 200, 226));
        // IconDrop leaves its translucent white highlight pen, which would also colour the letter.
        p.setPen(QPen(kIconOutline, 2.0));
        p.setFont(QFont(QStringLiteral("Sans Serif"), 9, QFont::Bold));
        p.drawText(QRectF(6, 14, 20, 14), Qt::AlignCenter, QStringLiteral("R"));
        break;
    case MainWindowIcons::IDI_DEVICE:
    case MainWindowIcons::IDI_PROGRAM:
        IconMeter(p, 1.0);
        break;
    case MainWindowIcons::IDI_RESULTS:
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(kIconPaper);
        p.drawRect(QRectF(3, 3, 26, 26));
        p.setBrush(kIconBlue);
        p.drawRect(QRectF(7, 17, 4, 10));
        p.setBrush(kIconGreen);
        p.drawRect(QRectF(14, 10, 4, 17));
        p.setBrush(kIconRed);
        p.drawRect(QRectF(21, 6, 4, 21));
        break;
    case MainWindowIcons::IDI_SCALE:
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(QColor(244, 228, 170));
        p.drawRect(QRectF(10, 2, 12, 28));
        p.setPen(QPen(kIconOutline, 1.0));
        for (int i = 0; i < 13; ++i)
        {
            const qreal y = 4 + i * 2;
            // From the first line on, every fifth is long (i = 0, 5, 10) and the second after it
            // middling (2, 7, 12).
            p.drawLine(QPointF(10, y), QPointF(i % 5 == 0 ? 19 : i % 5 == 2 ? 16 : 14, y));
        }
        break;
    case MainWindowIcons::IDI_TRANSMITTER:
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(QColor(120, 130, 146));
        p.drawRoundedRect(QRectF(4, 12, 18, 17), 2, 2);
        p.setBrush(QColor(190, 226, 190));
        p.drawRect(QRectF(7, 15, 12, 5));
        p.setPen(QPen(kIconBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        for (int r = 5; r <= 13; r += 4)
            p.drawArc(QRectF(22 - r, 10 - r, 2 * r, 2 * r), 0, 90 * 16);
        break;
    case MainWindowIcons::IDI_PRINT:
        // Back to front: the casing hides the lower end of this sheet, and the second sheet lies
        // over the casing.
        IconSheet(p, QRectF(9, 2, 14, 12));
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(QColor(170, 176, 186));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
        IconSheet(p, QRectF(8, 19, 16, 11));
        IconLines(p, 11, 23, 21, 2, 3);
        break;
    case MainWindowIcons::IDI_CONFIG:
    {
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(kIconGrey);
        // With the origin in the middle, eight turns of 45 degrees place the teeth. Each reaches
        // from radius 14 to 8, so the disc of radius 10 drawn next covers its root.
        p.translate(16, 16);
        for (int i = 0; i < 8; ++i)
        {
            p.save();
            p.rotate(i * 45);
            p.drawRect(QRectF(-3, -14, 6, 6));
            p.restore();
        }
        p.drawEllipse(QPointF(0, 0), 10, 10);
        p.setBrush(kIconPaper);
        p.drawEllipse(QPointF(0, 0), 4, 4);
        // This drops the scale set by Icon too, so it must stay the last step of the picture.
        p.resetTransform();
        break;
    }
    case MainWindowIcons::IDI_HELP:
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(kIconBlue);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Sans Serif"), 15, QFont::Bold));
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case MainWindowIcons::IDI_RECORD_ADD:
    case MainWindowIcons::IDI_RECORD_REMOVE:
    {
        // An arrow pointing to the list the records go to: right to the chosen list, left back.
        const bool right = id == MainWindowIcons::IDI_RECORD_ADD;
        QPolygonF arrow(QList<QPointF>{{4, 12}, {16, 12}, {16, 5}, {28, 16}, {16, 27}, {16, 20}, {4, 20}});
        // Mirrors at the middle: x becomes 32 - x, so the tip moves from (28, 16) to (4, 16).
        if (!right)
            arrow = QTransform(-1, 0, 0, 1, 32, 0).map(arrow);
        p.setPen(QPen(kIconOutline, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(right ? kIconGreen : kIconBlue);
        p.drawPolygon(arrow);
        break;
    }
    case MainWindowIcons::IDI_SOFTWARE_HOUSE:
        p.setPen(QPen(kIconOutline, 1.2));
        p.setBrush(kIconGreen);
        p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Sans Serif"), 15, QFont::Bold));
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("S"));
        break;
    default:
        break;
    }
}
} // namespace

namespace MainWindowIcons
{
QIcon Icon(int id)
{
    // The record arrows sit on small buttons: drawn at half size.
    const int size = id == IDI_RECORD_ADD || id == IDI_RECORD_REMOVE ? kIconSize / 2 : kIconSize;
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap goes into the icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // 16 / 32 halves the grid for the record arrows; otherwise the factor is 1.
        painter.scale(qreal(size) / kIconSize, qreal(size) / kIconSize);
        DrawMainWindowIcon(painter, id);
    }
    return QIcon(pixmap);
}
} // namespace MainWindowIcons
