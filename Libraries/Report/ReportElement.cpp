/*
 * Carries the sort order and display condition that report elements share through XML and copying,
 * as the base step for derived classes.
 */
#include "ReportElement.h"

#include "ReportValues.h"

#include "CodePage.h"

#include <tinyxml.h>

CReportElement::CReportElement(const char* typeName) : m_typeName(QString::fromLatin1(typeName)) {}

CReportElement::~CReportElement() = default;

BOOL CReportElement::Write(TiXmlElement* element) const
{
    if (!element)
        return FALSE;
    SetReportAttribute(element, "sortorder", m_sortOrder);
    SetReportAttribute(element, "displaycondition", m_displayCondition);
    return TRUE;
}

BOOL CReportElement::Read(const TiXmlElement* element)
{
    // The comparison is case-sensitive: "HtmlText" does not match the type "htmltext". A failed
    // read changes neither field.
    if (!element || Platform::DecodeUtf8(element->Value()) != m_typeName)
        return FALSE;
    m_sortOrder = ParseReportInteger(ReportAttribute(element, "sortorder"));
    m_displayCondition = ReportAttribute(element, "displaycondition");
    return TRUE;
}

void CReportElement::Draw(QPainter*, double, BOOL, BOOL) {}

void CReportElement::CopyTo(CReportElement* target) const
{
    if (!target)
        return;
    target->m_sortOrder = m_sortOrder;
    target->m_displayCondition = m_displayCondition;
}

std::unique_ptr<CReportElement> CReportElement::Clone() const
{
    // This makes a plain base object, so derived classes must override Clone; CloneElement casts
    // the result without a check.
    auto element = std::make_unique<CReportElement>(m_typeName.toLatin1().constData());
    CopyTo(element.get());
    return element;
}
