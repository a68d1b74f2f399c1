/*
 * Holds the attributes common to all scale objects, their XML form and a cached hit area. Polygons
 * are built on first request and the region is built from them, while a hit test needs the
 * polygons alone. Plain setters leave both caches as they are, so UpdateHitRegion has to follow a
 * change of position or offset.
 */
#include "ScaleObject.h"

#include "ScaleXmlValues.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

CScaleObject::CScaleObject(const char* type) : m_type(QString::fromLatin1(type)) {}

CScaleObject::~CScaleObject() = default;

// Neither id nor move offset is written; an object read back has no id until a layer numbers it.
BOOL CScaleObject::WriteXml(TiXmlElement& element) const
{
    element.SetAttribute("type", m_type.toUtf8().constData());
    element.SetAttribute("sortorder", m_sortOrder);
    element.SetAttribute("x", m_x);
    element.SetAttribute("y", m_y);
    element.SetAttribute("accesslevel", m_accessLevel);
    return TRUE;
}

BOOL CScaleObject::ReadXml(const TiXmlElement* element)
{
    if (!element)
        return FALSE;
    const char* type = element->Attribute("type");
    // A missing type compares as empty text. The test precedes all assignments, so a refused
    // element changes nothing.
    if (m_type != QLatin1String(type ? type : ""))
        return FALSE;
    m_sortOrder = ScaleXml::Int(element, "sortorder");
    m_x = ScaleXml::Int(element, "x");
    m_y = ScaleXml::Int(element, "y");
    m_accessLevel = ScaleXml::Int(element, "accesslevel");
    return TRUE;
}

QPolygon CScaleObject::SegmentBand(int x1, int y1, int x2, int y2, int penwidth)
{
    using ScaleXml::Add;
    // A pen width of 30 still gives 50 to each side, 140 gives 70.
    const int h = std::max(penwidth / 2, 50);
    QPolygon band(4);
    // Horizontal segments need corners of their own, because the slanted case widens the band
    // along x only. From (0, 0) to (1000, 0) with h = 50 the rectangle spans -50 to 1050 and -50
    // to 50. A segment of length zero takes the else branch and becomes a square.
    if (y1 == y2)
    {
        if (x1 < x2)
        {
            band.setPoint(0, Add(x1, -h), Add(y1, h));
            band.setPoint(1, Add(x2, h), Add(y1, h));
            band.setPoint(2, Add(x2, h), Add(y1, -h));
            band.setPoint(3, Add(x1, -h), Add(y1, -h));
        }
        else
        {
            band.setPoint(0, Add(x1, h), Add(y1, h));
            band.setPoint(1, Add(x2, -h), Add(y1, h));
            band.setPoint(2, Add(x2, -h), Add(y1, -h));
            band.setPoint(3, Add(x1, h), Add(y1, -h));
        }
        return band;
    }
    const bool rightwards = x1 < x2;
    const int sx = rightwards ? -h : h;
    const int sy = y1 < y2 ? -h : h;
    // The signs lengthen the band by h in y beyond both ends: (0, 0) to (1000, 1000) gives (-50,
    // -50), (50, -50), (1050, 1050) and (950, 1050).
    band.setPoint(0, Add(x1, sx), Add(y1, sy));
    band.setPoint(1, Add(x1, -sx), Add(y1, sy));
    band.setPoint(2, Add(x2, -sx), Add(y2, -sy));
    band.setPoint(3, Add(x2, sx), Add(y2, -sy));
    return band;
}

BOOL CScaleObject::BuildSegmentRegion(QRegion& region, int x1, int y1, int x2, int y2, int penwidth)
{
    region = QRegion(SegmentBand(x1, y1, x2, y2, penwidth), Qt::WindingFill);
    return TRUE;
}

void CScaleObject::InvalidateHitShape()
{
    m_hitShapeValid = false;
    m_hitRegionValid = false;
    m_hitShape.clear();
    m_hitRegion = QRegion();
}

// The reference points into the cache, so its content changes with the next invalidation.
const QList<QPolygon>& CScaleObject::GetHitShape() const
{
    if (!m_hitShapeValid)
    {
        m_hitShape = BuildHitShape();
        m_hitShapeValid = true;
    }
    return m_hitShape;
}

const QRegion& CScaleObject::GetHitRegion() const
{
    if (!m_hitRegionValid)
    {
        QRegion region;
        for (const QPolygon& polygon : GetHitShape())
            region = region.united(QRegion(polygon, Qt::WindingFill));
        m_hitRegion = region;
        m_hitRegionValid = true;
    }
    return m_hitRegion;
}

BOOL CScaleObject::HitTest(const QPoint& point) const
{
    const QList<QPolygon>& shape = GetHitShape();
    return std::any_of(shape.cbegin(), shape.cend(),
                       [&point](const QPolygon& polygon) { return polygon.containsPoint(point, Qt::WindingFill); });
}

COLORREF CScaleObject::ParseColor(const QString& text)
{
    return ParseColor(text.toUtf8().constData());
}

COLORREF CScaleObject::ParseColor(const char* text)
{
    if (!text)
        return 0;
    const char* first = text;
    while (*first == '#' || *first == ' ')
        ++first;
    const char* last = first + std::strlen(first);
    // The cast is needed because isspace is undefined for negative char values. The loop stops at
    // first, so a text of blanks ends with length 0 and gives black.
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1])))
        --last;
    if (last - first != 6)
        return 0;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    int parts[3];
    for (int i = 0; i < 3; ++i)
    {
        const int high = nibble(first[2 * i]);
        const int low = nibble(first[2 * i + 1]);
        // Each digit counts alone: "FF" gives 255, while "1G" gives 16.
        parts[i] = (high < 0 ? 0 : high * 16) + (low < 0 ? 0 : low);
    }
    return RGB(parts[0], parts[1], parts[2]);
}
