#include "PageConfiguration.h"

#include "DialogTemplate.h"
#include "Resource.h"

CPageConfiguration::CPageConfiguration(QWidget* parent) : CDastropePage(Dastrope::IDD_PAGE_CONFIGURATION, parent)
{
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(355, 246)));
}
