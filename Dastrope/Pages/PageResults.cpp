#include "PageResults.h"

#include "DialogTemplate.h"
#include "Resource.h"

CPageResults::CPageResults(QWidget* parent) : CDastropePage(Dastrope::IDD_PAGE_RESULTS, parent)
{
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(355, 246)));
}
