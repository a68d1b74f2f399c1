// A rectangle, outlined and filled (or transparent), turned about its top-left corner.
#pragma once

#include "ReportPlacedElement.h"

#include <array>

class CReportRectangle : public CReportPlacedElement
{
public:
    static constexpr COLORREF kTransparent = 0xFFFFFFFFu;

    CReportRectangle();

    BOOL Write(TiXmlElement* element) const override;
    BOOL Read(const TiXmlElement* element) override;
    // Nothing for a width or height of 0 or less; the outline is at least one unit wide.
    void Draw(QPainter* dc, double scale, BOOL markers, BOOL outline) override;
    void CopyTo(CReportElement* target) const override;
    std::unique_ptr<CReportElement> Clone() const override;
    // Also recomputes the corners.
    void UpdateRegion(double scale) override;
    void Clamp(int left, int top, int right, int bottom) override;

    // Top-left, top-right, bottom-right, bottom-left in definition units, turned by the angle
    // (counter-clockwise on the page).
    std::array<QPoint, 4> GetCorners() const;

    int m_width = 0;
    int m_height = 0;
    int m_borderWidth = 0;
    COLORREF m_borderColor = 0;
    COLORREF m_fillColor = 0;
    // Degrees.
    double m_angle = 0;
};
