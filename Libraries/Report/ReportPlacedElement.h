// Base of the drawing elements of a page: a position on the page, the conversion of definition
// coordinates into drawing units, the display condition against the document's variables, and the
// designer aids (corner markers, outline).
//
// Drawing units are those of the printed page: tenths of a millimetre from the top-left corner of
// the printable area, y upwards (so they are 0 or negative on the page): ToDeviceX and ToDeviceY
// give them. The painter itself counts y downwards; ToPainter turns a point in drawing units into
// painter coordinates.
#pragma once

#include "ReportElement.h"

#include <QPainterPath>
#include <QPoint>

class CReportDocument;
class CReportPage;

class CReportPlacedElement : public CReportElement
{
public:
    explicit CReportPlacedElement(const char* typeName);
    ~CReportPlacedElement() override;

    BOOL Write(TiXmlElement* element) const override;
    BOOL Read(const TiXmlElement* element) override;
    void CopyTo(CReportElement* target) const override;

    // Rebuilds the outline region for a drawing scale.
    virtual void UpdateRegion(double scale);
    // Moves the element.
    virtual void Offset(int dx, int dy);
    // Keeps the element inside a rectangle (elements with a size also fill or shorten it).
    virtual void Clamp(int left, int top, int right, int bottom);
    // The page the element lies on (tables and columns pass it on to their parts).
    virtual void SetPage(CReportPage* page) { m_page = page; }
    CReportPage* GetPage() const { return m_page; }
    // The page's document, or none.
    CReportDocument* GetDocument() const;

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    void SetPosition(int x, int y)
    {
        m_x = x;
        m_y = y;
    }

    // Definition coordinate to drawing unit: with a page, the page's border is added, y turned
    // upwards, and the value scaled and rounded (y = 10 gives -9 at scale 1).
    int ToDeviceX(int x, double scale) const;
    int ToDeviceY(int y, double scale) const;
    static QPoint ToPainter(int deviceX, int deviceY) { return QPoint(deviceX, -deviceY); }

    // Whether the element is drawn: terms joined by " AND " and " OR " from left to right without
    // precedence; a term is a variable name (true when its value is non-empty, "!" negates) or a
    // comparison name op value (op one of != == >= > <= <), numeric when both sides are numbers.
    BOOL EvaluateCondition() const;
    BOOL EvaluateTerm(const QString& term) const;
    // Digits, at most one decimal point, and a sign at the first position only; empty is 0.
    static BOOL IsNumber(const QString& text);

    const QPainterPath& GetOutline() const { return m_outline; }

protected:
    // Below low: low; else above high: high.
    static int ClampValue(int value, int low, int high)
    {
        return value < low ? low : (value > high ? high : value);
    }
    // Shared by the elements with a width and a height.
    static void ClampSize(int x, int y, int& width, int& height, int left, int top, int right, int bottom);
    // The designer aids: a marker at a point in drawing units, and the outline region's frame.
    void DrawMarker(QPainter* dc, const QPoint& devicePoint) const;
    // Markers at the four corners of a box in drawing units.
    void DrawBoxMarkers(QPainter* dc, int left, int top, int right, int bottom) const;
    // The outline of a box in definition units.
    void SetOutlineBox(int x, int y, int width, int height, double scale);
    void DrawOutline(QPainter* dc, double scale);
    // A region band around a segment in drawing units (outline aid of lines).
    static QPainterPath SegmentBand(const QPoint& from, const QPoint& to, int width);

    CReportPage* m_page = nullptr;
    int m_x = 0;
    int m_y = 0;
    // The outline of the designer aid, in painter coordinates.
    QPainterPath m_outline;
    COLORREF m_highlightColor;
};

// The element for an XML element of a page or column, read; none for a tag that is not one of
// line, rectangle, text, picture, htmltext, table and column in lower case, or when reading fails.
std::unique_ptr<CReportPlacedElement> CreateReportElement(const TiXmlElement* element, CReportPage* page);
