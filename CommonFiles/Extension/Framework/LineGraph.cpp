/*
 * Keeps the series with their points and ranges, and paints them in two passes. Adding, setting or
 * removing a point refreshes the ranges; the next paint turns these into scale factors for the
 * whole list and only then draws the axes and the polylines. PlotPosition therefore works with the
 * factors of the last paint, not of the last change. The constructor puts in series 0 and no
 * method removes a series, so front() needs no test for an empty list.
 */
#include "LineGraph.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace
{
// Millimetre tenths per pixel of the screen the control paints on.
double LineGraphTenthsPerPixel(const QWidget* widget)
{
    const double dpi = widget->logicalDpiX() > 0 ? widget->logicalDpiX() : 96.0;
    // An inch is 254 tenths of a millimetre, so at 96 dpi a pixel is about 2.65 units wide.
    return 254.0 / dpi;
}
} // namespace

CLineGraph::CLineGraph(QWidget* parent) : QWidget(parent)
{
    m_series.emplace_back();
    setMinimumSize(60, 40);
}

CLineGraph::~CLineGraph() = default;

int CLineGraph::AddSeries()
{
    m_series.emplace_back();
    return static_cast<int>(m_series.size()) - 1;
}

// The pointer leads into the vector: an AddSeries may move the elements, so it must not be kept
// across one.
const CLineGraph::Series* CLineGraph::GetSeries(int series) const
{
    return series >= 0 && series < SeriesCount() ? &m_series[static_cast<size_t>(series)] : nullptr;
}

CLineGraph::Series* CLineGraph::Find(int series)
{
    return series >= 0 && series < SeriesCount() ? &m_series[static_cast<size_t>(series)] : nullptr;
}

void CLineGraph::ClearSeries(int series)
{
    if (Series* s = Find(series))
        s->points.clear();
}

void CLineGraph::SetSeriesAutoScale(int series, bool autoScale)
{
    if (Series* s = Find(series))
        s->autoScale = autoScale;
}

// A range set by hand lasts only while the series' auto scale is off; otherwise the next
// UpdateRanges overwrites it.
void CLineGraph::SetSeriesMinX(int series, double value)
{
    if (Series* s = Find(series))
        s->minX = value;
}

void CLineGraph::SetSeriesMaxX(int series, double value)
{
    if (Series* s = Find(series))
        s->maxX = value;
}

void CLineGraph::SetSeriesMaxY(int series, double value)
{
    if (Series* s = Find(series))
        s->maxY = value;
}

void CLineGraph::SetSeriesColors(int series, const QColor& line, const QColor& marker)
{
    if (Series* s = Find(series))
    {
        s->lineColour = line;
        s->markerColour = marker;
    }
}

void CLineGraph::AddPoint(int series, double x, double y)
{
    Series* s = Find(series);
    if (!s)
        return;
    s->points.emplace_back(x, y);
    UpdateRanges();
}

void CLineGraph::SetPoint(int series, int index, double x, double y)
{
    Series* s = Find(series);
    if (!s || index < 0 || index >= static_cast<int>(s->points.size()))
        return;
    s->points[static_cast<size_t>(index)] = QPointF(x, y);
    UpdateRanges();
}

void CLineGraph::RemovePoint(int series, int index)
{
    Series* s = Find(series);
    if (!s || index < 0 || index >= static_cast<int>(s->points.size()))
        return;
    s->points.erase(s->points.begin() + index);
    UpdateRanges();
}

int CLineGraph::FindPoint(double x, double y) const
{
    // The comparison is exact, without a tolerance: the caller has to pass the same doubles that
    // were stored, not values read back from rounded text.
    const std::vector<QPointF>& points = m_series.front().points;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].x() == x && points[i].y() == y)
            return static_cast<int>(i);
    return -1;
}

void CLineGraph::UpdateRanges()
{
    for (Series& s : m_series)
    {
        if (!s.autoScale)
            continue;
        // Starting from 0 keeps the origin in the range: points with x from 4 to 20 give 0 to 20,
        // and a negative x moves minX below 0. A negative y extends nothing, as y has no minimum.
        s.minX = s.maxX = s.maxY = 0;
        s.pointCount = static_cast<int>(s.points.size());
        for (const QPointF& p : s.points)
        {
            s.maxX = std::max(s.maxX, p.x());
            s.minX = std::min(s.minX, p.x());
            s.maxY = std::max(s.maxY, p.y());
        }
    }
}

bool CLineGraph::PlotPosition(const Series& series, const QPointF& point, QPointF& position)
{
    // The factors alone do not tell that a series cannot be scaled, since paintEvent sets them to
    // 0 for an empty range; the ranges are therefore tested as well.
    if (!std::isfinite(series.factorX) || !std::isfinite(series.factorY) || series.maxX == series.minX ||
        series.maxY == 0)
        return false;
    // With minX 0 and factorX 40, a point at x = 10.01 comes to 400.4 and is cut to 400 units.
    position = QPointF(std::trunc((point.x() - series.minX) * series.factorX), std::trunc(point.y() * series.factorY));
    return std::isfinite(position.x()) && std::isfinite(position.y());
}

void CLineGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setClipRect(rect());
    // Tenths of a millimetre with y upwards from the lower left corner.
    const double pixel = LineGraphTenthsPerPixel(this);
    painter.translate(0, height());
    // The negative y scale turns the axis upwards; together with the shift to the lower edge, all
    // that follows is drawn in tenths of a millimetre.
    painter.scale(1.0 / pixel, -1.0 / pixel);
    const double width01 = width() * pixel;
    const double height01 = height() * pixel;
    for (Series& s : m_series)
    {
        // One percent stays free at the right and upper edge, so that the greatest values do not
        // fall on the border.
        s.plotWidth = width01 * 0.99;
        s.plotHeight = height01 * 0.99;
        // An empty range gets the factor 0 in place of a division by zero.
        s.factorX = s.maxX != s.minX ? s.plotWidth / (s.maxX - s.minX) : 0;
        s.factorY = s.maxY != 0 ? s.plotHeight / s.maxY : 0;
    }
    const Series& axes = m_series.front();
    QPen axisPen(Qt::black, 1);
    // A cosmetic pen keeps its width of one pixel whatever the painter's scale.
    axisPen.setCosmetic(true);
    painter.setPen(axisPen);
    painter.drawLine(QPointF(0, std::trunc(axes.plotHeight)), QPointF(0, 1));
    painter.drawLine(QPointF(0, 1), QPointF(std::trunc(axes.plotWidth), 1));
    for (int i = 1; i <= 10; ++i)
    {
        const double x = std::trunc(axes.plotWidth / 10 * i);
        const double y = std::trunc(axes.plotHeight / 10 * i);
        painter.drawLine(QPointF(x, 0), QPointF(x, 10));
        painter.drawLine(QPointF(0, y), QPointF(10, y));
    }
    for (const Series& s : m_series)
    {
        std::vector<QPointF> positions;
        for (const QPointF& p : s.points)
        {
            QPointF position;
            // One point without a position drops the whole series: the size comparison after the
            // loop then fails, and no partial line is drawn.
            if (!PlotPosition(s, p, position))
                break;
            positions.push_back(position);
        }
        if (positions.size() != s.points.size() || positions.empty())
            continue;
        // This pen is not cosmetic, so its width is in drawing units: 5 is half a millimetre.
        painter.setPen(QPen(s.lineColour, 5));
        QPainterPath path(positions.front());
        for (size_t i = 1; i < positions.size(); ++i)
            path.lineTo(positions[i]);
        painter.drawPath(path);
        painter.setPen(QPen(s.markerColour, 4));
        for (const QPointF& p : positions)
        {
            painter.drawLine(QPointF(p.x() - 10, p.y()), QPointF(p.x() + 10, p.y()));
            painter.drawLine(QPointF(p.x(), p.y() - 10), QPointF(p.x(), p.y() + 10));
        }
    }
}
