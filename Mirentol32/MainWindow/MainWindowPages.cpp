#include "MainWindowPages.h"

namespace MainWindowPages
{
void ResetScaleEditor(CMainScalePage& page)
{
    page.scaleEditor.ClearFields();
    page.scaleEditor.ResetScale();
}

QStringList ScaleRowFields(CMainScalePage& page, const QString& rowText)
{
    return page.scaleEditor.RowFieldNames(rowText);
}

void SetRequestedSubstance(CMainSubstancePage& page, int substance) { page.m_nRequestedSubstance = substance; }

int GetRequestedSubstance(const CMainSubstancePage& page) { return page.m_nRequestedSubstance; }

void ClearResultMessages(CMainResultsPage& page) { page.ClearResultMessages(); }

// The bare pages hold nothing that these would change.

void ContinueDeviceChoice(CMainDevicePage& page)
{
    if (page.IsCreated())
        page.ContinueArrivedChoice();
}

// The page's user-defined data go into the document as leaving the page stores them.
void SaveUserDefinedDevices(CMainDevicePage& page)
{
    if (page.IsCreated())
        page.getData();
}

void ResetTransmitter(CMainTransmitterPage& page) { page.ResetForNewDocument(); }

QList<DynamicToolBarButton> TransmitterToolBarButtons(CMainTransmitterPage& page) { return page.GetButtons(); }
} // namespace MainWindowPages
