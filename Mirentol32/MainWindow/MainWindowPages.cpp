#include "MainWindowPages.h"

namespace MainWindowPages
{
void SetRequestedSubstance(CMainSubstancePage& page, int substance) { page.m_nRequestedSubstance = substance; }

int GetRequestedSubstance(const CMainSubstancePage& page) { return page.m_nRequestedSubstance; }

void ClearResultMessages(CMainResultsPage& page) { page.ClearResultMessages(); }

// The bare pages hold nothing that these would change.

void ResetScaleEditor(CMainScalePage&) {}

void ResetIndicatorSelection(CMainDevicePage&) {}

void ResetSelection(CMainDevicePage&) {}

void SaveUserDefinedDevices(CMainDevicePage&) {}

void ResetTransmitter(CMainTransmitterPage&) {}

QList<DynamicToolBarButton> TransmitterToolBarButtons(CMainTransmitterPage&) { return {}; }
} // namespace MainWindowPages
