/*
 * Lays out a grid of numbered cells: Draw walks the rows that fit the height and, in each, the
 * columns from left to right, leaving the cell content to the column's DrawCell. The table owns
 * its columns and passes its page on to them. The first row is running state that is neither
 * written to XML nor read from it; Read sets it back to 0.
 */
#include "ReportTable.h"

#include "ReportValues.h"

#include <QPainter>

#include <tinyxml.h>

CReportTable::CReportTable() : CReportPlacedElement("table") {}

CReportTable::~CReportTable() = default;

BOOL CReportTable::Write(TiXmlElement* element) const
{
    if (!CReportPlacedElement::Write(element))
        return FALSE;
    SetReportAttribute(element, "width", m_width);
    SetReportAttribute(element, "height", m_height);
    SetReportAttribute(element, "rowheight", m_rowHeight);
    SetReportAttribute(element, "multipage", QString::fromLatin1(m_multipage ? "TRUE" : "FALSE"));
    SetReportAttribute(element, "name", m_name);
    for (const auto& column : m_columns)
    {
        auto* xml = new TiXmlElement("column");
        // The parent element owns the linked child from here on, so the new node is not deleted
        // here.
        element->LinkEndChild(xml);
        column->Write(xml);
    }
    return TRUE;
}

BOOL CReportTable::Read(const TiXmlElement* element)
{
    if (!CReportPlacedElement::Read(element))
        return FALSE;
    m_width = ParseReportNumber(ReportAttribute(element, "width"));
    m_height = ParseReportNumber(ReportAttribute(element, "height"));
    // A missing attribute gives 1, and smaller values are raised to 1 below, so the row count
    // never divides by 0.
    m_rowHeight = HasReportAttribute(element, "rowheight")
                      ? ParseReportNumber(ReportAttribute(element, "rowheight"))
                      : 1;
    if (m_rowHeight < 1)
        m_rowHeight = 1;
    m_multipage = ParseReportBool(ReportAttribute(element, "multipage"));
    m_name = ReportAttribute(element, "name");
    m_firstRow = 0;
    m_columns.clear();
    for (const TiXmlElement* e = element->FirstChildElement("column"); e; e = e->NextSiblingElement("column"))
    {
        std::unique_ptr<CReportPlacedElement> placed = CreateReportElement(e, m_page);
        // Ownership moves to the column list when the created element really is a column;
        // otherwise the element is destroyed at the end of this pass.
        if (auto* column = dynamic_cast<CReportColumn*>(placed.get()))
        {
            placed.release();
            m_columns.emplace_back(column);
        }
    }
    UpdateRegion(1.0);
    return TRUE;
}

QString CReportTable::GetColumnKey(const CReportColumn& column) const
{
    // Table "items" with column "price" gives "items.price". Both names go in with one arg call,
    // so a "%2" inside the table name is not taken for a placeholder.
    return m_name.isEmpty() ? column.m_name : QStringLiteral("%1.%2").arg(m_name, column.m_name);
}

void CReportTable::AddColumn(std::unique_ptr<CReportColumn> column)
{
    if (!column)
        return;
    // SetPage reaches just the columns present at that moment, so a later one needs the page here.
    column->SetPage(m_page);
    m_columns.push_back(std::move(column));
}

void CReportTable::SetPage(CReportPage* page)
{
    CReportPlacedElement::SetPage(page);
    for (const auto& column : m_columns)
        column->SetPage(page);
}

void CReportTable::Draw(QPainter* dc, double scale, BOOL markers, BOOL outline)
{
    if (!dc || !EvaluateCondition() || m_width <= 0 || m_height <= 0)
        return;
    // Rows that would start more than ten metres below the table are on no paper.
    constexpr double kLongestTable = 100000;
    const int rows = GetRowsPerPage();
    // The product is formed as a double because row number times height can exceed int. With a row
    // height of 1 the loop ends after row index 100000, however high the table is.
    for (int i = 0; i < rows && static_cast<double>(i) * m_rowHeight <= kLongestTable; ++i)
    {
        const int top = AddSat(m_y, TruncToInt(static_cast<double>(i) * m_rowHeight));
        // Variables are numbered from 1: with a first row of 20, the fifth line (i = 4) shows
        // number 25.
        const int row = AddSat(AddSat(m_firstRow, i), 1);
        int left = m_x;
        for (const auto& column : m_columns)
        {
            column->DrawCell(QRect(left, top, column->m_width, m_rowHeight), m_name, row, dc, scale, markers,
                             outline);
            left = AddSat(left, column->m_width);
        }
    }
    if (markers)
        DrawBoxMarkers(dc, ToDeviceX(m_x, scale), ToDeviceY(m_y, scale),
                       ToDeviceX(AddSat(m_x, m_width), scale), ToDeviceY(AddSat(m_y, m_height), scale));
    if (outline)
        DrawOutline(dc, scale);
}

void CReportTable::CopyTo(CReportElement* target) const
{
    auto* table = static_cast<CReportTable*>(target);
    table->m_width = m_width;
    table->m_height = m_height;
    table->m_rowHeight = m_rowHeight;
    table->m_multipage = m_multipage;
    table->m_name = m_name;
    table->m_firstRow = m_firstRow;
    // The target's old columns go first, then each column is cloned, so the two tables share none.
    table->m_columns.clear();
    for (const auto& column : m_columns)
        table->m_columns.push_back(CloneElement(*column));
    CReportPlacedElement::CopyTo(target);
}

std::unique_ptr<CReportElement> CReportTable::Clone() const
{
    auto table = std::make_unique<CReportTable>();
    CopyTo(table.get());
    return table;
}

void CReportTable::UpdateRegion(double scale)
{
    // The outline is the full table box, whatever the columns cover.
    SetOutlineBox(m_x, m_y, m_width, m_height, scale);
}

void CReportTable::Clamp(int left, int top, int right, int bottom)
{
    CReportPlacedElement::Clamp(left, top, right, bottom);
    ClampSize(m_x, m_y, m_width, m_height, left, top, right, bottom);
}
