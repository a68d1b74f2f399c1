/*
 * Holds the page format and the owned, ordered list of elements of one report page, and carries
 * both through XML, drawing and copying. The list order is the drawing order, so later elements
 * cover earlier ones. Elements point back to their page for its borders and document, so the
 * methods that add, take or copy an element also set that link. For long tables,
 * GetPhysicalPageCount tells how many copies are needed and SetSubPage then moves the tables of
 * one copy to their rows.
 */
#include "ReportPage.h"

#include "ReportDocument.h"
#include "ReportTable.h"
#include "ReportValues.h"

#include <QPainter>

#include <algorithm>
#include <climits>

#include <tinyxml.h>

CReportPage::CReportPage(CReportDocument* document) : CReportElement("page"), m_document(document) {}

CReportPage::~CReportPage() = default;

// Keeps the document and the background colour; Read and CopyTo set the colour themselves after
// calling this.
void CReportPage::Reset()
{
    m_elements.clear();
    m_width = 2100;
    m_height = 2970;
    m_orientation = 0;
    m_leftBorder = 0;
    m_topBorder = 0;
}

BOOL CReportPage::Write(TiXmlElement* element) const
{
    if (!CReportElement::Write(element))
        return FALSE;
    SetReportAttribute(element, "width", m_width);
    SetReportAttribute(element, "height", m_height);
    SetReportAttribute(element, "orientation",
                       QString::fromLatin1(m_orientation == 1 ? "LANDSCAPE" : "PORTRAIT"));
    SetReportAttribute(element, "backgroundcolor", FormatReportColor(m_backgroundColor, true));
    SetReportAttribute(element, "leftborder", m_leftBorder);
    SetReportAttribute(element, "topborder", m_topBorder);
    for (const auto& child : m_elements)
    {
        auto* xml = new TiXmlElement(child->GetTypeName().toUtf8().constData());
        // The parent XML node owns the new node from here on, so it must not be deleted here.
        element->LinkEndChild(xml);
        child->Write(xml);
    }
    return TRUE;
}

BOOL CReportPage::Read(const TiXmlElement* element)
{
    Reset();
    if (!CReportElement::Read(element))
        return FALSE;
    m_width = ParseReportNumber(ReportAttribute(element, "width"));
    m_height = ParseReportNumber(ReportAttribute(element, "height"));
    m_orientation = ParseReportKeyword(ReportAttribute(element, "orientation"),
                                       {QStringLiteral("PORTRAIT"), QStringLiteral("LANDSCAPE")}, 0);
    const QString background = ReportAttribute(element, "backgroundcolor");
    // A definition without a background colour gets a white page.
    m_backgroundColor = background.isEmpty() ? RGB(255, 255, 255) : ParseReportColor(background);
    m_leftBorder = ParseReportNumber(ReportAttribute(element, "leftborder"));
    m_topBorder = ParseReportNumber(ReportAttribute(element, "topborder"));
    // A child that yields no element is skipped and does not make the page fail.
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (auto placed = CreateReportElement(child, this))
            m_elements.push_back(std::move(placed));
    return TRUE;
}

void CReportPage::Draw(QPainter* dc, double scale, BOOL, BOOL outline)
{
    if (!dc)
        return;
    const int width = TruncToInt(scale * m_width + 0.5);
    // The half is added to a negative number before truncation, so the height moves towards 0:
    // 2970 at scale 1 gives -2969.
    const int height = TruncToInt(scale * -m_height + 0.5);
    const QColor background(GetRValue(m_backgroundColor), GetGValue(m_backgroundColor),
                            GetBValue(m_backgroundColor));
    // From (0, 0) in drawing units (y upwards) to (width, height); the painter counts y downwards.
    dc->fillRect(QRect(QPoint(0, 0), QSize(width, -height)).normalized(), background);
    for (const auto& element : m_elements)
        element->Draw(dc, scale, FALSE, outline);
}

void CReportPage::CopyTo(CReportElement* target) const
{
    auto* page = static_cast<CReportPage*>(target);
    // Reset drops the target's elements first, so the target must be a different page from this
    // one.
    page->Reset();
    CReportElement::CopyTo(page);
    page->m_document = m_document;
    page->m_width = m_width;
    page->m_height = m_height;
    page->m_orientation = m_orientation;
    page->m_leftBorder = m_leftBorder;
    page->m_topBorder = m_topBorder;
    page->m_backgroundColor = m_backgroundColor;
    for (const auto& element : m_elements)
    {
        auto copy = CloneElement(*element);
        // The clone still names the source page; without this it would take its borders and
        // document from there.
        copy->SetPage(page);
        page->m_elements.push_back(std::move(copy));
    }
}

std::unique_ptr<CReportElement> CReportPage::Clone() const
{
    auto page = std::make_unique<CReportPage>();
    CopyTo(page.get());
    return page;
}

void CReportPage::AddElement(std::unique_ptr<CReportPlacedElement> element)
{
    if (!element)
        return;
    element->SetPage(this);
    m_elements.push_back(std::move(element));
}

std::unique_ptr<CReportPlacedElement> CReportPage::TakeElement(const CReportPlacedElement* element)
{
    // Elements are compared by address only, so the pointer passed in is not dereferenced.
    const auto it = std::find_if(m_elements.begin(), m_elements.end(),
                                 [element](const auto& own) { return own.get() == element; });
    if (it == m_elements.end())
        return nullptr;
    // Ownership is moved out before the erase, which would otherwise destroy the element.
    std::unique_ptr<CReportPlacedElement> taken = std::move(*it);
    m_elements.erase(it);
    taken->SetPage(nullptr);
    return taken;
}

int CReportPage::GetPhysicalPageCount() const
{
    if (!m_document)
        return 1;
    int count = 1;
    for (const auto& element : m_elements)
    {
        const auto* table = dynamic_cast<const CReportTable*>(element.get());
        if (!table || !table->IsMultipage() || table->GetRowHeight() <= 0)
            continue;
        const int rowsPerPage = table->GetRowsPerPage();
        // A table lower than one row shows no rows: it needs no further pages.
        if (rowsPerPage <= 0)
            continue;
        for (const auto& column : table->GetColumns())
        {
            const int rows = m_document->GetRowCount(table->GetColumnKey(*column));
            // Rows are divided by rows per page, rounding up, and the largest result over all the
            // columns wins: 25 rows at 10 per page give (25 + 9) / 10 = 3. The sum is formed in
            // long long so that it can't overflow.
            if (rows > 0)
                count = static_cast<int>(std::max<long long>(
                    count, (static_cast<long long>(rows) + rowsPerPage - 1) / rowsPerPage));
        }
    }
    return count;
}

// Each multipage table advances by its own rows per page: with 10 rows, copy j = 2 starts at row
// 20. The tables themselves are changed, so a page used as a template should be cloned first. The
// product is formed in long long and capped at INT_MAX.
void CReportPage::SetSubPage(int j)
{
    for (const auto& element : m_elements)
    {
        auto* table = dynamic_cast<CReportTable*>(element.get());
        if (table && table->IsMultipage() && table->GetRowHeight() > 0)
            table->SetFirstRow(static_cast<int>(
                std::min<long long>(static_cast<long long>(j) * table->GetRowsPerPage(), INT_MAX)));
    }
}
