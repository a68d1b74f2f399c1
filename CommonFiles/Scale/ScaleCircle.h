// A circle or an arc of a scale: centre (x, y), radius, and the arc from alpha1 to alpha2 (degrees,
// counter-clockwise from +x). The polyline of the arc is kept for drawing and hit-testing.
#pragma once

#include "ScaleObject.h"

#include <QList>
#include <QPoint>

class CScaleCircle : public CScaleObject
{
public:
    CScaleCircle(int x, int y, int radius, double alpha1, double alpha2, COLORREF color, int penwidth);
    ~CScaleCircle() override;

    int GetRadius() const { return m_radius; }
    void SetRadius(int radius) { m_radius = radius; }
    double GetAlpha1() const { return m_alpha1; }
    double GetAlpha2() const { return m_alpha2; }
    void SetAlpha1(double alpha) { m_alpha1 = alpha; }
    void SetAlpha2(double alpha) { m_alpha2 = alpha; }
    int GetPenWidth() const { return m_penWidth; }
    void SetPenWidth(int width) { m_penWidth = width; }
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    // The polyline of the arc as the last UpdateHitRegion made it.
    const QList<QPoint>& GetPoints() const { return m_points; }

    // Base attributes, then "radius", "alpha1", "alpha2" (six decimals), "penwidth", "color".
    BOOL WriteXml(TiXmlElement& element) const override;
    BOOL ReadXml(const TiXmlElement* element) override;
    // Rebuilds the polyline: the start point, every whole degree divisible by 3 on the way from the
    // start to the end angle, and the end point. An arc of 360 degrees that does not start at 0 is
    // stored as the full circle 0 to 360.
    void UpdateHitRegion() override;

protected:
    QList<QPolygon> BuildHitShape() const override;

private:
    QPoint PointAt(double degrees) const;

    int m_radius = 0;
    double m_alpha1 = 0.0;
    double m_alpha2 = 360.0;
    int m_penWidth = 1;
    COLORREF m_color = 0;
    QList<QPoint> m_points;
};
