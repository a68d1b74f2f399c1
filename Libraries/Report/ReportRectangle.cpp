/*
 * Keeps a rectangle's size, border, fill and angle, reads and writes them as XML attributes, and
 * paints the result. GetCorners is the shared geometry: Draw and UpdateRegion both take its four
 * turned corners in definition units, convert them to device units for a scale and then to painter
 * coordinates. Read ends by building the outline at scale 1.0, so code that changes the size,
 * position, angle or fill directly has to call UpdateRegion itself to keep m_outline in step.
 */
#include "ReportRectangle.h"

#include "ReportValues.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

CReportRectangle::CReportRectangle() : CReportPlacedElement("rectangle") {}

BOOL CReportRectangle::Write(TiXmlElement* element) const
{
    if (!CReportPlacedElement::Write(element))
        return FALSE;
    SetReportAttribute(element, "width", m_width);
    SetReportAttribute(element, "height", m_height);
    SetReportAttribute(element, "borderwidth", m_borderWidth);
    SetReportAttribute(element, "bordercolor", FormatReportColor(m_borderColor));
    // The transparent marker has all bits set, so the colour formatter would write it as "#ffffff"
    // and it would come back as white; the keyword keeps the two apart.
    SetReportAttribute(element, "fillcolor",
                       m_fillColor == kTransparent ? QStringLiteral("TRANSPARENT")
                                                   : FormatReportColor(m_fillColor));
    // Stored in whole tenths of a degree: 12.5 degrees is written as 125, and Read divides by 10.0
    // again.
    SetReportAttribute(element, "angle", TruncToInt(std::round(m_angle * 10)));
    return TRUE;
}

BOOL CReportRectangle::Read(const TiXmlElement* element)
{
    if (!CReportPlacedElement::Read(element))
        return FALSE;
    m_width = ParseReportNumber(ReportAttribute(element, "width"));
    m_height = ParseReportNumber(ReportAttribute(element, "height"));
    m_borderWidth = ParseReportInteger(ReportAttribute(element, "borderwidth"));
    m_borderColor = ParseReportColor(ReportAttribute(element, "bordercolor"));
    const QString fill = ReportAttribute(element, "fillcolor");
    // With a single keyword and a default of -1, index 0 means the text is the keyword in some
    // letter case; other text is read as a colour.
    m_fillColor = ParseReportKeyword(fill, {QStringLiteral("TRANSPARENT")}, -1) == 0 ? kTransparent
                                                                                     : ParseReportColor(fill);
    m_angle = ParseReportInteger(ReportAttribute(element, "angle")) / 10.0;
    UpdateRegion(1.0);
    return TRUE;
}

std::array<QPoint, 4> CReportRectangle::GetCorners() const
{
    const QPoint topLeft(m_x, m_y);
    const int right = AddSat(m_x, m_width);
    const int bottom = AddSat(m_y, m_height);
    std::array<QPoint, 4> corners = {topLeft, QPoint(right, m_y), QPoint(right, bottom), QPoint(m_x, bottom)};
    // The top-left corner is the pivot and stays where it is, so turning starts at index 1.
    if (m_angle != 0)
        for (int i = 1; i < 4; ++i)
            RotatePoint(topLeft, corners[i], m_angle);
    return corners;
}

void CReportRectangle::Draw(QPainter* dc, double scale, BOOL markers, BOOL outline)
{
    if (!dc || !EvaluateCondition() || m_width <= 0 || m_height <= 0)
        return;
    const std::array<QPoint, 4> corners = GetCorners();
    QPoint device[4];
    QPolygon polygon;
    for (int i = 0; i < 4; ++i)
    {
        device[i] = QPoint(ToDeviceX(corners[i].x(), scale), ToDeviceY(corners[i].y(), scale));
        polygon << ToPainter(device[i].x(), device[i].y());
    }
    dc->save();
    if (m_fillColor != kTransparent)
    {
        // The fill is painted without a pen, since the border follows as its own line on top of
        // it.
        dc->setPen(Qt::NoPen);
        dc->setBrush(QColor(GetRValue(m_fillColor), GetGValue(m_fillColor), GetBValue(m_fillColor)));
        dc->drawPolygon(polygon, Qt::WindingFill);
    }
    // Truncation can bring a thin border to 0, so 1 is the least: width 2 at scale 0.25 gives 0.5,
    // then 0, then 1.
    dc->setPen(QPen(QColor(GetRValue(m_borderColor), GetGValue(m_borderColor), GetBValue(m_borderColor)),
                    std::max(1, TruncToInt(m_borderWidth * scale)), Qt::SolidLine, Qt::RoundCap,
                    Qt::RoundJoin));
    dc->setBrush(Qt::NoBrush);
    // From the bottom-left corner round to it again.
    dc->drawPolyline(QPolygon({polygon[3], polygon[0], polygon[1], polygon[2], polygon[3]}));
    dc->restore();
    if (markers)
        for (const QPoint& corner : device)
            DrawMarker(dc, corner);
    if (outline)
        DrawOutline(dc, scale);
}

void CReportRectangle::CopyTo(CReportElement* target) const
{
    // The cast is unchecked: the target must be a CReportRectangle, as it is when Clone calls
    // this.
    auto* rectangle = static_cast<CReportRectangle*>(target);
    rectangle->m_width = m_width;
    rectangle->m_height = m_height;
    rectangle->m_borderWidth = m_borderWidth;
    rectangle->m_borderColor = m_borderColor;
    rectangle->m_fillColor = m_fillColor;
    rectangle->m_angle = m_angle;
    CReportPlacedElement::CopyTo(target);
}

std::unique_ptr<CReportElement> CReportRectangle::Clone() const
{
    auto rectangle = std::make_unique<CReportRectangle>();
    CopyTo(rectangle.get());
    return rectangle;
}

void CReportRectangle::UpdateRegion(double scale)
{
    const std::array<QPoint, 4> corners = GetCorners();
    QPoint device[4];
    for (int i = 0; i < 4; ++i)
        device[i] = QPoint(ToDeviceX(corners[i].x(), scale), ToDeviceY(corners[i].y(), scale));
    // A filled rectangle is covered by its whole area, a transparent one just by bands along its
    // four sides, so its inside is not part of the outline.
    if (m_fillColor != kTransparent)
    {
        QPolygon polygon;
        for (const QPoint& p : device)
            polygon << ToPainter(p.x(), p.y());
        m_outline = QPainterPath();
        m_outline.addPolygon(polygon);
        m_outline.closeSubpath();
        return;
    }
    m_outline = QPainterPath();
    // Neighbouring bands overlap at the corners; under the default odd-even rule such overlaps
    // could cancel out and leave holes.
    m_outline.setFillRule(Qt::WindingFill);
    for (int i = 0; i < 4; ++i)
        m_outline.addPath(SegmentBand(device[i], device[(i + 1) % 4], m_borderWidth));
}

void CReportRectangle::Clamp(int left, int top, int right, int bottom)
{
    CReportPlacedElement::Clamp(left, top, right, bottom);
    ClampSize(m_x, m_y, m_width, m_height, left, top, right, bottom);
}
