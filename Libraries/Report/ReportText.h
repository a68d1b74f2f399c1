// A text box: the text with its variables inserted and its escape sequences turned into characters,
// in a named font, aligned and optionally wrapped, turned about its top-left corner.
#pragma once

#include "ReportPlacedElement.h"

#include <array>

class CReportText : public CReportPlacedElement
{
public:
    CReportText();

    BOOL Write(TiXmlElement* element) const override;
    BOOL Read(const TiXmlElement* element) override;
    // Nothing without a document or for a width or height below 1; clipped to the box.
    void Draw(QPainter* dc, double scale, BOOL markers, BOOL outline) override;
    void CopyTo(CReportElement* target) const override;
    std::unique_ptr<CReportElement> Clone() const override;
    void UpdateRegion(double scale) override;
    void Clamp(int left, int top, int right, int bottom) override;

    // "\n", "\t", "\r", "\b", "\f", "\v", "\'", "\"", "\?" and "\\" (in this order) as the characters
    // they stand for.
    static QString UnescapeText(const QString& text);
    // Top-left, top-right, bottom-right, bottom-left in drawing units for a scale, turned by the
    // angle (counter-clockwise on the page).
    std::array<QPoint, 4> GetCorners(double scale) const;

    QString m_text;
    bool m_wordWrap = false;
    // 0 left, 1 right, 2 centre.
    int m_alignment = 0;
    // Degrees.
    double m_angle = 0;
    int m_width = 0;
    int m_height = 0;
    QString m_fontName;
    COLORREF m_color = 0;
};
