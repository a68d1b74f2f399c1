/*
 * Stores, draws and edits a straight line between two points on a report page. Read fills the end
 * point, pen width and colour, and Draw converts both ends to drawing units before handing them to
 * the painter. The start point and the page link live in the base class, so the methods that copy,
 * move or clamp treat the end point here and leave the start to the base.
 */
#include "ReportLine.h"

#include "ReportValues.h"

#include <QPainter>

#include <algorithm>

CReportLine::CReportLine() : CReportPlacedElement("line") {}

BOOL CReportLine::Write(TiXmlElement* element) const
{
    if (!CReportPlacedElement::Write(element))
        return FALSE;
    SetReportAttribute(element, "x2", m_endX);
    SetReportAttribute(element, "y2", m_endY);
    SetReportAttribute(element, "penwidth", m_penWidth);
    SetReportAttribute(element, "color", FormatReportColor(m_color));
    return TRUE;
}

BOOL CReportLine::Read(const TiXmlElement* element)
{
    if (!CReportPlacedElement::Read(element))
        return FALSE;
    m_endX = ParseReportNumber(ReportAttribute(element, "x2"));
    m_endY = ParseReportNumber(ReportAttribute(element, "y2"));
    m_penWidth = ParseReportInteger(ReportAttribute(element, "penwidth"));
    m_color = ParseReportColor(ReportAttribute(element, "color"));
    UpdateRegion(1.0);
    return TRUE;
}

void CReportLine::Draw(QPainter* dc, double scale, BOOL markers, BOOL outline)
{
    if (!dc || !EvaluateCondition())
        return;
    const QPoint from(ToDeviceX(m_x, scale), ToDeviceY(m_y, scale));
    const QPoint to(ToDeviceX(m_endX, scale), ToDeviceY(m_endY, scale));
    dc->save();
    // The scaled width is cut to a whole number and kept at 1 or more: width 3 at scale 0.1 gives
    // 0.3, then 0, then 1.
    dc->setPen(QPen(QColor(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)),
                    std::max(1, TruncToInt(m_penWidth * scale)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    dc->drawLine(ToPainter(from.x(), from.y()), ToPainter(to.x(), to.y()));
    dc->restore();
    if (markers)
    {
        DrawMarker(dc, from);
        DrawMarker(dc, to);
    }
    if (outline)
        DrawOutline(dc, scale);
}

void CReportLine::CopyTo(CReportElement* target) const
{
    auto* line = static_cast<CReportLine*>(target);
    line->m_endX = m_endX;
    line->m_endY = m_endY;
    line->m_penWidth = m_penWidth;
    line->m_color = m_color;
    // The base comes last because it calls UpdateRegion on the target, which needs the end point
    // and pen width already copied.
    CReportPlacedElement::CopyTo(target);
}

std::unique_ptr<CReportElement> CReportLine::Clone() const
{
    auto line = std::make_unique<CReportLine>();
    CopyTo(line.get());
    return line;
}

void CReportLine::UpdateRegion(double scale)
{
    m_outline = SegmentBand(QPoint(ToDeviceX(m_x, scale), ToDeviceY(m_y, scale)),
                            QPoint(ToDeviceX(m_endX, scale), ToDeviceY(m_endY, scale)), m_penWidth);
}

void CReportLine::Offset(int dx, int dy)
{
    CReportPlacedElement::Offset(dx, dy);
    m_endX = AddSat(m_endX, dx);
    m_endY = AddSat(m_endY, dy);
}

void CReportLine::Clamp(int left, int top, int right, int bottom)
{
    // The two ends are clamped separately, so the slope can change: (0, 0) to (300, 100) with
    // right = 200 becomes (0, 0) to (200, 100).
    CReportPlacedElement::Clamp(left, top, right, bottom);
    m_endX = ClampValue(m_endX, left, right);
    m_endY = ClampValue(m_endY, top, bottom);
}
