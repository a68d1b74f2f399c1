// One page of a report definition: a template as read from the definition, or a printable copy made
// by pagination (with the first rows of its multipage tables set).
#pragma once

#include "ReportElement.h"
#include "ReportPlacedElement.h"

#include <vector>

class CReportDocument;

class CReportPage : public CReportElement
{
public:
    explicit CReportPage(CReportDocument* document = nullptr);
    ~CReportPage() override;

    BOOL Write(TiXmlElement* element) const override;
    BOOL Read(const TiXmlElement* element) override;
    // Fills the page rectangle with the background colour and draws the elements in order.
    void Draw(QPainter* dc, double scale, BOOL markers, BOOL outline) override;
    void CopyTo(CReportElement* target) const override;
    std::unique_ptr<CReportElement> Clone() const override;

    // A4 portrait, no borders, no elements.
    void Reset();
    // How many printed copies the page needs for the rows of its multipage tables (at least 1).
    int GetPhysicalPageCount() const;
    // Sets the first row of each multipage table for copy j (from 0).
    void SetSubPage(int j);

    CReportDocument* GetDocument() const { return m_document; }
    void SetDocument(CReportDocument* document) { m_document = document; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // 0 portrait, 1 landscape.
    int GetOrientation() const { return m_orientation; }
    int GetLeftBorder() const { return m_leftBorder; }
    int GetTopBorder() const { return m_topBorder; }
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }

    const std::vector<std::unique_ptr<CReportPlacedElement>>& GetElements() const { return m_elements; }
    void AddElement(std::unique_ptr<CReportPlacedElement> element);
    // Takes an element off the page, to drop it or to place it on another page; none when it is
    // not on this page.
    std::unique_ptr<CReportPlacedElement> TakeElement(const CReportPlacedElement* element);

private:
    std::vector<std::unique_ptr<CReportPlacedElement>> m_elements;
    CReportDocument* m_document;
    int m_width = 2100;
    int m_height = 2970;
    int m_orientation = 0;
    int m_leftBorder = 0;
    int m_topBorder = 0;
    COLORREF m_backgroundColor = RGB(255, 255, 255);
};
