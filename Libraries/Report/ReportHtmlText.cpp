/*
 * Places a block of HTML in a fixed box on a report page. Read and Write carry the box, font name
 * and markup; Draw fills in the document's variables and leaves the layout to the HTML renderer.
 */
#include "ReportHtmlText.h"

#include "HtmlTextRenderer.h"
#include "ReportDocument.h"
#include "ReportValues.h"

#include <QFont>
#include <QPainter>

CReportHtmlText::CReportHtmlText() : CReportPlacedElement("htmltext") {}

BOOL CReportHtmlText::Write(TiXmlElement* element) const
{
    if (!CReportPlacedElement::Write(element))
        return FALSE;
    SetReportAttribute(element, "width", m_width);
    SetReportAttribute(element, "height", m_height);
    SetReportAttribute(element, "fontname", m_fontName);
    SetReportElementText(element, m_html);
    return TRUE;
}

BOOL CReportHtmlText::Read(const TiXmlElement* element)
{
    if (!CReportPlacedElement::Read(element))
        return FALSE;
    m_width = ParseReportNumber(ReportAttribute(element, "width"));
    m_height = ParseReportNumber(ReportAttribute(element, "height"));
    m_fontName = ReportAttribute(element, "fontname");
    m_html = ReportElementText(element);
    // Needs the position read by the base class and the size read above.
    UpdateRegion(1.0);
    return TRUE;
}

void CReportHtmlText::Draw(QPainter* dc, double scale, BOOL markers, BOOL outline)
{
    CReportDocument* document = GetDocument();
    if (!dc || !EvaluateCondition() || !document || m_width <= 0 || m_height <= 0)
        return;
    dc->save();
    QFont font;
    // Without a usable font the painter keeps its current one.
    if (document->SelectFont(dc, m_fontName, font, scale))
        dc->setFont(font);
    // Variables are replaced but escape sequences are not touched, so backslashes reach the
    // renderer as written.
    CHtmlTextRenderer renderer(document->ReplaceVariables(m_html));
    // The size is taken from the converted edges, so the text box and the markers agree after
    // rounding. The differences are formed as doubles, which cannot overflow as int subtraction
    // could.
    const int left = ToDeviceX(m_x, scale);
    const int top = ToDeviceY(m_y, scale);
    const int right = ToDeviceX(AddSat(m_x, m_width), scale);
    const int bottom = ToDeviceY(AddSat(m_y, m_height), scale);
    // The painter counts y downwards: the box from its top-left corner down.
    QRect box(ToPainter(left, top), QSize(TruncToInt(static_cast<double>(right) - left),
                                          TruncToInt(static_cast<double>(top) - bottom)));
    renderer.SetPhysicalResolution(TRUE);
    renderer.SetScale(scale);
    renderer.Draw(dc, box, FALSE);
    dc->restore();
    // Drawn after restore(), so the designer aids do not inherit the font set for the text.
    if (markers)
        DrawBoxMarkers(dc, left, top, right, bottom);
    if (outline)
        DrawOutline(dc, scale);
}

void CReportHtmlText::CopyTo(CReportElement* target) const
{
    // The cast is unchecked: the target must be an existing CReportHtmlText.
    auto* html = static_cast<CReportHtmlText*>(target);
    html->m_fontName = m_fontName;
    html->m_html = m_html;
    html->m_width = m_width;
    html->m_height = m_height;
    CReportPlacedElement::CopyTo(target);
}

std::unique_ptr<CReportElement> CReportHtmlText::Clone() const
{
    auto html = std::make_unique<CReportHtmlText>();
    CopyTo(html.get());
    return html;
}

void CReportHtmlText::UpdateRegion(double scale)
{
    SetOutlineBox(m_x, m_y, m_width, m_height, scale);
}

void CReportHtmlText::Clamp(int left, int top, int right, int bottom)
{
    // The position is clamped first because the size is then limited from that position.
    CReportPlacedElement::Clamp(left, top, right, bottom);
    ClampSize(m_x, m_y, m_width, m_height, left, top, right, bottom);
}
