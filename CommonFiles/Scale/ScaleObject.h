// Base of the graphic objects of a reference scale (lines, circles, texts, symbols). Coordinates are
// whole hundredths of a millimetre with x to the right and y upwards; every position getter adds
// the move offset that the scale editor sets per device. Each object keeps the shape under which it
// counts as hit (bands around its segments, or a box) and turns it into a region on request.
#pragma once

#include "WinTypes.h"

#include <QList>
#include <QPolygon>
#include <QRegion>
#include <QString>

#include <cstdint>

class TiXmlElement;

// Pi as the scale geometry has always used it (angles in the files are degrees).
inline constexpr double kScalePi = 3.14159265359;

class CScaleObject
{
public:
    // Id of an object that its layer has not numbered yet.
    static constexpr uint16_t kNoId = 0xFFFF;

    virtual ~CScaleObject();
    CScaleObject(const CScaleObject&) = delete;
    CScaleObject& operator=(const CScaleObject&) = delete;

    // Position with the move offset; SetX and SetY set the position alone.
    int GetX() const { return m_x + m_xOffset; }
    int GetY() const { return m_y + m_yOffset; }
    void SetX(int x) { m_x = x; }
    void SetY(int y) { m_y = y; }
    // Position as stored, without the move offset.
    int GetStoredX() const { return m_x; }
    int GetStoredY() const { return m_y; }

    // "LINE", "CIRCLE", "TEXT", "SYMBOL" ("BASE" for the base itself).
    QString GetType() const { return m_type; }
    uint16_t GetId() const { return m_id; }
    void SetId(uint16_t id) { m_id = id; }
    int GetSortOrder() const { return m_sortOrder; }
    void SetSortOrder(int sortOrder) { m_sortOrder = sortOrder; }
    int GetAccessLevel() const { return m_accessLevel; }
    void SetAccessLevel(int level) { m_accessLevel = level; }
    int GetOffsetX() const { return m_xOffset; }
    int GetOffsetY() const { return m_yOffset; }
    // The editor's move offset; the owner rebuilds the hit region afterwards.
    void SetOffset(int dx, int dy)
    {
        m_xOffset = dx;
        m_yOffset = dy;
    }

    // Order by sortorder alone.
    bool operator<(const CScaleObject& other) const { return m_sortOrder < other.m_sortOrder; }
    bool operator>(const CScaleObject& other) const { return m_sortOrder > other.m_sortOrder; }

    // Writes "type", "sortorder", "x", "y", "accesslevel" into the element.
    virtual BOOL WriteXml(TiXmlElement& element) const;
    // FALSE without element or when its "type" is not this kind's (exact); otherwise reads
    // "sortorder", "x", "y" and "accesslevel" (0 when missing).
    virtual BOOL ReadXml(const TiXmlElement* element);
    // Takes the current values for the hit shape (and rebuilds a circle's point list); the shape
    // itself is built when it is first asked for.
    virtual void UpdateHitRegion() = 0;

    // The band around one segment: half-width penwidth / 2, at least 50.
    static QPolygon SegmentBand(int x1, int y1, int x2, int y2, int penwidth);
    static BOOL BuildSegmentRegion(QRegion& region, int x1, int y1, int x2, int y2, int penwidth);

    // The area that counts as a hit, built from the hit shape on first use after a change.
    const QRegion& GetHitRegion() const;
    // TRUE when the point lies in the hit shape (without building the region).
    BOOL HitTest(const QPoint& point) const;
    // The polygons whose union is the hit region (winding fill).
    const QList<QPolygon>& GetHitShape() const;

    // Colour of "#rrggbb": leading '#' and blanks, trailing white space and letter case do not
    // matter; any other length gives black; a character that is no hexadecimal digit counts as 0.
    static COLORREF ParseColor(const QString& text);
    static COLORREF ParseColor(const char* text);

protected:
    explicit CScaleObject(const char* type);
    // The kind's hit shape from its current values.
    virtual QList<QPolygon> BuildHitShape() const = 0;
    // Drops the shape (and the region); both are built anew on the next request.
    void InvalidateHitShape();

    int m_x = 0;
    int m_y = 0;

private:
    QString m_type;
    uint16_t m_id = kNoId;
    int m_sortOrder = -1;
    int m_accessLevel = 0;
    int m_xOffset = 0;
    int m_yOffset = 0;
    mutable QList<QPolygon> m_hitShape;
    mutable bool m_hitShapeValid = false;
    mutable QRegion m_hitRegion;
    mutable bool m_hitRegionValid = false;
};
