// A straight line from (x, y) to the end point.
#pragma once

#include "ReportPlacedElement.h"

class CReportLine : public CReportPlacedElement
{
public:
    CReportLine();

    BOOL Write(TiXmlElement* element) const override;
    BOOL Read(const TiXmlElement* element) override;
    // Drawn at least one unit wide.
    void Draw(QPainter* dc, double scale, BOOL markers, BOOL outline) override;
    void CopyTo(CReportElement* target) const override;
    std::unique_ptr<CReportElement> Clone() const override;
    void UpdateRegion(double scale) override;
    void Offset(int dx, int dy) override;
    void Clamp(int left, int top, int right, int bottom) override;

    int m_endX = 0;
    int m_endY = 0;
    int m_penWidth = 0;
    COLORREF m_color = 0;
};
