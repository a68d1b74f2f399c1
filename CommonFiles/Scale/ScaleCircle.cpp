/*
 * Turns an arc, given by centre, radius and two angles, into a polyline and into bands for
 * hit-testing. UpdateHitRegion derives m_points from the geometry, and BuildHitShape lays one band
 * along each piece of it. The constructor and ReadXml rebuild the points themselves. The setters
 * in the header only store a value, so UpdateHitRegion has to follow them before the points match
 * again.
 */
#include "ScaleCircle.h"

#include "ScaleXmlValues.h"

#include <tinyxml.h>

#include <cmath>

CScaleCircle::CScaleCircle(int x, int y, int radius, double alpha1, double alpha2, COLORREF color, int penwidth)
    : CScaleObject("CIRCLE"), m_radius(radius), m_alpha1(alpha1), m_alpha2(alpha2), m_penWidth(penwidth),
      m_color(color)
{
    m_x = x;
    m_y = y;
    UpdateHitRegion();
}

CScaleCircle::~CScaleCircle() = default;

BOOL CScaleCircle::WriteXml(TiXmlElement& element) const
{
    CScaleObject::WriteXml(element);
    element.SetAttribute("radius", m_radius);
    element.SetAttribute("alpha1", ScaleXml::FormatReal(m_alpha1).constData());
    element.SetAttribute("alpha2", ScaleXml::FormatReal(m_alpha2).constData());
    element.SetAttribute("penwidth", m_penWidth);
    element.SetAttribute("color", ScaleXml::ColorText(m_color).constData());
    return TRUE;
}

BOOL CScaleCircle::ReadXml(const TiXmlElement* element)
{
    if (!CScaleObject::ReadXml(element))
        return FALSE;
    m_radius = ScaleXml::Int(element, "radius");
    m_alpha1 = ScaleXml::Double(element, "alpha1");
    m_alpha2 = ScaleXml::Double(element, "alpha2");
    m_penWidth = ScaleXml::Int(element, "penwidth");
    m_color = ParseColor(element->Attribute("color"));
    UpdateHitRegion();
    return TRUE;
}

QPoint CScaleCircle::PointAt(double degrees) const
{
    const double t = degrees * kScalePi / 180.0;
    return QPoint(ScaleXml::Add(GetX(), ScaleXml::Trunc(std::cos(t) * m_radius)),
                  ScaleXml::Add(GetY(), ScaleXml::Trunc(std::sin(t) * m_radius)));
}

void CScaleCircle::UpdateHitRegion()
{
    // Whole degrees of the two angles, the remainder keeping its sign (-90 stays -90).
    auto wholeDegrees = [](double alpha) { return static_cast<int>(ScaleXml::Trunc(alpha) % 360); };
    int a1 = wholeDegrees(m_alpha1);
    int a2 = wholeDegrees(m_alpha2);
    // An arc from 90 to 450 has 90 as the remainder of both angles, so the walk below would end at
    // once; it is stored as 0 to 360 instead.
    if (ScaleXml::RoundHalfUp(m_alpha2 - m_alpha1) == 360 && m_alpha1 != 0.0)
    {
        m_alpha1 = 0.0;
        m_alpha2 = 360.0;
        a1 = 0;
        a2 = 360;
    }
    // An end angle of 360 leaves the remainder 0, which for an arc from 0 would equal a1 and give
    // no points in between.
    if (a2 == 0 && m_alpha2 != 0.0)
        a2 = 360;
    // A walk upwards from a1 meets a negative a2 only from below it; otherwise both angles are
    // brought into 0..360 first, which keeps the arc from alpha1 counter-clockwise to alpha2.
    if (a2 < 0 && a2 < a1)
    {
        // For -30 to -60 this gives 330 and 300: the walk runs to 360, restarts at 0 and stops at
        // 300. Unshifted, it would never meet -60 and never end.
        if (a1 < 0)
            a1 += 360;
        a2 += 360;
    }

    m_points.clear();
    const int span = ((a2 - a1) % 360 + 360) % 360;
    m_points.reserve((span == 0 && a1 != a2 ? 360 : span) / 3 + 4);
    m_points.append(PointAt(m_alpha1));
    for (int r = a1; r != a2; r = r >= 360 ? 0 : r + 1)
        if (r % 3 == 0)
            m_points.append(PointAt(r));
    m_points.append(PointAt(m_alpha2));
    InvalidateHitShape();
}

QList<QPolygon> CScaleCircle::BuildHitShape() const
{
    QList<QPolygon> shape;
    // Both end points are always appended, so there are at least two points and one band.
    shape.reserve(m_points.size() - 1);
    for (qsizetype i = 1; i < m_points.size(); ++i)
        shape.append(SegmentBand(m_points[i - 1].x(), m_points[i - 1].y(), m_points[i].x(), m_points[i].y(),
                                 m_penWidth));
    return shape;
}
