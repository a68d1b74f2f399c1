/*
 * Holds one table column, stores it as XML and draws its cells. DrawCell lends the column the
 * position, size, table and row of one cell, calls Draw and puts the old state back. Draw works on
 * a clone of the content, so the stored element keeps its placeholder for the next row. Since the
 * members describe the current cell during drawing, a column cannot draw two cells at the same
 * time.
 */
#include "ReportColumn.h"

#include "ReportHtmlText.h"
#include "ReportLine.h"
#include "ReportPicture.h"
#include "ReportRectangle.h"
#include "ReportText.h"
#include "ReportValues.h"

#include <QPainter>

#include <tinyxml.h>

namespace
{
const QLatin1String kColumnVariable("COLUMN_VARIABLE");
} // namespace

CReportColumn::CReportColumn() : CReportPlacedElement("column") {}

CReportColumn::~CReportColumn() = default;

QString CReportColumn::CellKey(const QString& tableName, const QString& columnName, int row)
{
    if (tableName.isEmpty())
        return QStringLiteral("%1.%2").arg(columnName).arg(row);
    return QStringLiteral("%1.%2.%3").arg(tableName, columnName).arg(row);
}

BOOL CReportColumn::Write(TiXmlElement* element) const
{
    if (!CReportPlacedElement::Write(element))
        return FALSE;
    // The height is not written with the width, since DrawCell takes it from each cell.
    SetReportAttribute(element, "width", m_width);
    SetReportAttribute(element, "name", m_name);
    // The sides go top, left, bottom, right, for the spacing as well; Read parses them in the same
    // order, so both must change together.
    SetReportAttribute(element, "borderthickness",
                       FormatReportFourSides(m_borderTop, m_borderLeft, m_borderBottom, m_borderRight));
    SetReportAttribute(element, "bordercolor", FormatReportColor(m_borderColor));
    SetReportAttribute(element, "showborderalways",
                       QString::fromLatin1(m_showBorderAlways ? "TRUE" : "FALSE"));
    SetReportAttribute(element, "cellspacing",
                       FormatReportFourSides(m_spacingTop, m_spacingLeft, m_spacingBottom, m_spacingRight));
    if (m_content)
    {
        auto* content = new TiXmlElement(m_content->GetTypeName().toUtf8().constData());
        // TinyXML's LinkEndChild takes ownership of the node, which is why it is created with a
        // plain new. Its tag is the content's type name, and Read hands this first child to
        // CreateReportElement.
        element->LinkEndChild(content);
        m_content->Write(content);
    }
    return TRUE;
}

BOOL CReportColumn::Read(const TiXmlElement* element)
{
    if (!CReportPlacedElement::Read(element))
        return FALSE;
    m_width = ParseReportNumber(ReportAttribute(element, "width"));
    m_name = ReportAttribute(element, "name");
    // Cleared first so that no side can keep a thickness from an earlier Read.
    m_borderLeft = m_borderTop = m_borderRight = m_borderBottom = 0;
    ParseReportFourSides(ReportAttribute(element, "borderthickness"), m_borderTop, m_borderLeft,
                         m_borderBottom, m_borderRight);
    m_borderColor = ParseReportColor(ReportAttribute(element, "bordercolor"));
    m_showBorderAlways = ParseReportBool(ReportAttribute(element, "showborderalways"));
    m_spacingLeft = m_spacingTop = m_spacingRight = m_spacingBottom = 0;
    ParseReportFourSides(ReportAttribute(element, "cellspacing"), m_spacingTop, m_spacingLeft,
                         m_spacingBottom, m_spacingRight);
    m_content = CreateReportElement(element->FirstChildElement(), m_page);
    // Needs the position and width read above, so it comes last.
    UpdateRegion(1.0);
    return TRUE;
}

void CReportColumn::SetContent(std::unique_ptr<CReportPlacedElement> content)
{
    // Takes ownership and destroys the previous content; a null pointer leaves the column without
    // content. New content is put on the column's page at once, so the order of SetContent and
    // SetPage does not matter.
    m_content = std::move(content);
    if (m_content)
        m_content->SetPage(m_page);
}

void CReportColumn::SetPage(CReportPage* page)
{
    CReportPlacedElement::SetPage(page);
    if (m_content)
        m_content->SetPage(page);
}

void CReportColumn::DrawCell(const QRect& cell, const QString& tableName, int row, QPainter* dc, double scale,
                             BOOL markers, BOOL outline)
{
    const int x = m_x;
    const int y = m_y;
    const int width = m_width;
    const int height = m_height;
    // From here the members describe the inner area, without spacing. A cell at left 50, 100 wide,
    // with 5 of spacing on each side gives m_x 55 and m_width 90; Draw adds the spacing again for
    // the border, which runs from 50 to 150.
    m_x = AddSat(cell.left(), m_spacingLeft);
    m_y = AddSat(cell.top(), m_spacingTop);
    m_width = AddSat(AddSat(cell.width(), -m_spacingLeft), -m_spacingRight);
    m_height = AddSat(AddSat(cell.height(), -m_spacingTop), -m_spacingBottom);
    m_currentTable = tableName;
    m_currentRow = row;
    Draw(dc, scale, markers, outline);
    // The definition's geometry must come back, as Write, CopyTo and UpdateRegion read the same
    // members.
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_currentTable.clear();
    m_currentRow = 0;
}

void CReportColumn::Draw(QPainter* dc, double scale, BOOL markers, BOOL outline)
{
    // A condition that fails suppresses the whole cell, including a border that m_showBorderAlways
    // would otherwise show.
    if (!dc || !EvaluateCondition())
        return;
    bool hasContent = false;
    if (m_content)
    {
        // Outside DrawCell the table is empty and the row 0, so a column named "Price" gets the
        // key "Price.0".
        const QString key = CellKey(m_currentTable, m_name, m_currentRow);
        // Moving, clamping and replacing text would otherwise change the definition and carry over
        // into the next cell.
        auto cell = CloneElement(*m_content);
        // Content coordinates count from the top-left corner of the cell's inner area.
        cell->Offset(m_x, m_y);
        // The limits are in the coordinates that Offset has just moved the clone into, so clamping
        // has to follow it.
        cell->Clamp(m_x, m_y, AddSat(m_x, m_width), AddSat(m_y, m_height));
        // Decides whether the cell counts as filled for its border. Lines, rectangles and pictures
        // always do; texts do when something is left after the replacement, which puts in the key
        // and not the value behind it. Other types are drawn without counting.
        if (dynamic_cast<CReportLine*>(cell.get()) || dynamic_cast<CReportRectangle*>(cell.get()) ||
            dynamic_cast<CReportPicture*>(cell.get()))
            hasContent = true;
        else if (auto* text = dynamic_cast<CReportText*>(cell.get()))
        {
            text->m_text.replace(kColumnVariable, key);
            hasContent = !text->m_text.isEmpty();
        }
        else if (auto* html = dynamic_cast<CReportHtmlText*>(cell.get()))
        {
            html->m_html.replace(kColumnVariable, key);
            hasContent = !html->m_html.isEmpty();
        }
        // The region must follow the final position and text, so it is computed after all changes
        // to the clone.
        cell->UpdateRegion(scale);
        cell->Draw(dc, scale, markers, outline);
    }
    // The border runs round the whole cell, spacing included.
    const int left = ToDeviceX(AddSat(m_x, -m_spacingLeft), scale);
    const int top = ToDeviceY(AddSat(m_y, -m_spacingTop), scale);
    const int right = ToDeviceX(AddSat(AddSat(m_x, m_width), m_spacingRight), scale);
    const int bottom = ToDeviceY(AddSat(AddSat(m_y, m_height), m_spacingBottom), scale);
    if (hasContent || m_showBorderAlways)
    {
        const QColor color(GetRValue(m_borderColor), GetGValue(m_borderColor), GetBValue(m_borderColor));
        const auto side = [&](int width, const QPoint& from, const QPoint& to)
        {
            // A QPen of width 0 still draws a one-pixel line, so a side without thickness has to
            // be skipped.
            if (width <= 0)
                return;
            dc->setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            dc->drawLine(ToPainter(from.x(), from.y()), ToPainter(to.x(), to.y()));
        };
        // Keeps the border's pen from reaching the markers, the outline and later cells.
        dc->save();
        side(m_borderLeft, QPoint(left, bottom), QPoint(left, top));
        side(m_borderRight, QPoint(right, bottom), QPoint(right, top));
        side(m_borderTop, QPoint(left, top), QPoint(right, top));
        side(m_borderBottom, QPoint(left, bottom), QPoint(right, bottom));
        dc->restore();
    }
    if (markers)
        DrawBoxMarkers(dc, left, top, right, bottom);
    if (outline)
        DrawOutline(dc, scale);
}

void CReportColumn::CopyTo(CReportElement* target) const
{
    // The cast is unchecked: the target must be a CReportColumn. A new field has to be added here
    // as well, because Clone relies on this method alone. The current table and row are left out,
    // as they matter only during DrawCell.
    auto* column = static_cast<CReportColumn*>(target);
    column->m_width = m_width;
    column->m_height = m_height;
    column->m_name = m_name;
    column->m_borderLeft = m_borderLeft;
    column->m_borderTop = m_borderTop;
    column->m_borderRight = m_borderRight;
    column->m_borderBottom = m_borderBottom;
    column->m_borderColor = m_borderColor;
    column->m_showBorderAlways = m_showBorderAlways;
    column->m_spacingLeft = m_spacingLeft;
    column->m_spacingTop = m_spacingTop;
    column->m_spacingRight = m_spacingRight;
    column->m_spacingBottom = m_spacingBottom;
    // Each column owns its content, so the copy gets its own clone; a column without content
    // clears the target's.
    column->m_content = m_content ? CloneElement(*m_content) : nullptr;
    CReportPlacedElement::CopyTo(target);
}

std::unique_ptr<CReportElement> CReportColumn::Clone() const
{
    auto column = std::make_unique<CReportColumn>();
    CopyTo(column.get());
    return column;
}

void CReportColumn::UpdateRegion(double scale)
{
    SetOutlineBox(m_x, m_y, m_width, m_height, scale);
}

void CReportColumn::Clamp(int left, int top, int right, int bottom)
{
    CReportPlacedElement::Clamp(left, top, right, bottom);
    // Receives m_x and m_y as the base class's Clamp leaves them, so it has to run second.
    ClampSize(m_x, m_y, m_width, m_height, left, top, right, bottom);
}
