/*
 * Stores a line's end point, pen width and colour beside the base attributes and turns them into
 * one hit band. Constructor and reader both finish with UpdateHitRegion, which drops the cached
 * shape; BuildHitShape computes the band later.
 */
#include "ScaleLine.h"

#include "ScaleXmlValues.h"

#include <tinyxml.h>

CScaleLine::CScaleLine(int x, int y, int x2, int y2, COLORREF color, int penwidth)
    : CScaleObject("LINE"), m_x2(x2), m_y2(y2), m_penWidth(penwidth), m_color(color)
{
    m_x = x;
    m_y = y;
    UpdateHitRegion();
}

CScaleLine::~CScaleLine() = default;

BOOL CScaleLine::WriteXml(TiXmlElement& element) const
{
    CScaleObject::WriteXml(element);
    element.SetAttribute("x2", m_x2);
    element.SetAttribute("y2", m_y2);
    element.SetAttribute("penwidth", m_penWidth);
    element.SetAttribute("color", ScaleXml::ColorText(m_color).constData());
    return TRUE;
}

BOOL CScaleLine::ReadXml(const TiXmlElement* element)
{
    // The base checks the element's type first, so a refused element leaves the line unchanged.
    if (!CScaleObject::ReadXml(element))
        return FALSE;
    m_x2 = ScaleXml::Int(element, "x2");
    m_y2 = ScaleXml::Int(element, "y2");
    m_penWidth = ScaleXml::Int(element, "penwidth");
    m_color = ParseColor(element->Attribute("color"));
    UpdateHitRegion();
    return TRUE;
}

void CScaleLine::UpdateHitRegion()
{
    InvalidateHitShape();
}

QList<QPolygon> CScaleLine::BuildHitShape() const
{
    // These getters include the move offset, so a changed offset needs UpdateHitRegion too.
    return {SegmentBand(GetX(), GetY(), GetX2(), GetY2(), m_penWidth)};
}
