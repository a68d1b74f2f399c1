// A box of HTML text (the subset of CHtmlTextRenderer) with its variables inserted, drawn in a named
// base font.
#pragma once

#include "ReportPlacedElement.h"

class CReportHtmlText : public CReportPlacedElement
{
public:
    CReportHtmlText();

    BOOL Write(TiXmlElement* element) const override;
    BOOL Read(const TiXmlElement* element) override;
    // Nothing without a document or for a width or height of 0 or less.
    void Draw(QPainter* dc, double scale, BOOL markers, BOOL outline) override;
    void CopyTo(CReportElement* target) const override;
    std::unique_ptr<CReportElement> Clone() const override;
    void UpdateRegion(double scale) override;
    void Clamp(int left, int top, int right, int bottom) override;

    QString m_fontName;
    QString m_html;
    int m_width = 0;
    int m_height = 0;
};
