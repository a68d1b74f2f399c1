// A straight line of a scale from (x, y) to (x2, y2).
#pragma once

#include "ScaleObject.h"

class CScaleLine : public CScaleObject
{
public:
    CScaleLine(int x, int y, int x2, int y2, COLORREF color, int penwidth);
    ~CScaleLine() override;

    // End point with the move offset.
    int GetX2() const { return m_x2 + GetOffsetX(); }
    int GetY2() const { return m_y2 + GetOffsetY(); }
    void SetX2(int x2) { m_x2 = x2; }
    void SetY2(int y2) { m_y2 = y2; }
    int GetStoredX2() const { return m_x2; }
    int GetStoredY2() const { return m_y2; }
    int GetPenWidth() const { return m_penWidth; }
    void SetPenWidth(int width) { m_penWidth = width; }
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }

    // Base attributes, then "x2", "y2", "penwidth", "color".
    BOOL WriteXml(TiXmlElement& element) const override;
    BOOL ReadXml(const TiXmlElement* element) override;
    void UpdateHitRegion() override;

protected:
    QList<QPolygon> BuildHitShape() const override;

private:
    int m_x2 = 0;
    int m_y2 = 0;
    int m_penWidth = 1;
    COLORREF m_color = 0;
};
