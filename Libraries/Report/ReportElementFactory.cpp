// The element factory of pages and table columns.
#include "ReportColumn.h"
#include "ReportHtmlText.h"
#include "ReportLine.h"
#include "ReportPicture.h"
#include "ReportRectangle.h"
#include "ReportTable.h"
#include "ReportText.h"

#include "CodePage.h"

#include <tinyxml.h>

// The new element chooses nothing itself: its class follows from the tag, and the caller owns the
// result. Null can mean a missing element, an unknown tag or a failed read, and the caller cannot
// tell which.
std::unique_ptr<CReportPlacedElement> CreateReportElement(const TiXmlElement* element, CReportPage* page)
{
    if (!element)
        return nullptr;
    // Folded to upper case once, so the names compared below must be written in upper case.
    const QString tag = Platform::DecodeUtf8(element->Value()).toUpper();
    std::unique_ptr<CReportPlacedElement> created;
    if (tag == QLatin1String("LINE"))
        created = std::make_unique<CReportLine>();
    else if (tag == QLatin1String("RECTANGLE"))
        created = std::make_unique<CReportRectangle>();
    else if (tag == QLatin1String("TEXT"))
        created = std::make_unique<CReportText>();
    else if (tag == QLatin1String("PICTURE"))
        created = std::make_unique<CReportPicture>();
    else if (tag == QLatin1String("HTMLTEXT"))
        created = std::make_unique<CReportHtmlText>();
    else if (tag == QLatin1String("TABLE"))
        created = std::make_unique<CReportTable>();
    else if (tag == QLatin1String("COLUMN"))
        created = std::make_unique<CReportColumn>();
    else
        return nullptr;
    // Comes before Read, so the element already knows its page while it takes in its attributes.
    created->SetPage(page);
    if (!created->Read(element))
        return nullptr;
    return created;
}
