// The eight page slots of the main window, and what the main window asks of each page beyond the
// page protocol. A slot whose page is not built yet holds a bare page of its template's size.
//
// To give a slot its page: include the page's header, name its class in the slot's line below and
// fill the slot's operations in MainWindowPages.cpp.
#pragma once

#include "BarePage.h"
#include "DynamicToolBar.h"
#include "PageCalculation.h"
#include "PageConfig.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "PageOrder.h"
#include "PageScale.h"
#include "PageSubstance.h"
#include "PageTransmitter.h"

#include <QList>

class CTqsData;

using CMainOrderPage = CPageOrder;
using CMainCalculationPage = CPageCalculation;
using CMainDevicePage = CPageDevice;
using CMainConfigPage = CPageConfig;
using CMainResultsPage = CPageResults;
using CMainScalePage = CPageScale;
using CMainTransmitterPage = CPageTransmitter;

using CMainSubstancePage = CPageSubstance;

namespace MainWindowPages
{
// Substance page: which substance the next entry shows (0 the operating substance, 1 the reference
// substance); the main window sets it before it activates the page.
void SetRequestedSubstance(CMainSubstancePage& page, int substance);
int GetRequestedSubstance(const CMainSubstancePage& page);

// Results page: empties its per-row error and warning texts of the last calculation.
void ClearResultMessages(CMainResultsPage& page);

// Scale page: empties the scale editor's fields and resets its scale.
void ResetScaleEditor(CMainScalePage& page);
// Scale page: the fields whose texts make up a composed row of the scale shown (none: not known).
QStringList ScaleRowFields(CMainScalePage& page, const QString& rowText);

// Device page: shows a document that arrived from a file, its choice gone on from a level the file
// leaves open to the device record it names; keeps the user-defined entries of its device list.
void ContinueDeviceChoice(CMainDevicePage& page);
void SaveUserDefinedDevices(CMainDevicePage& page);

// Transmitter page: unloads its module for a new document.
void ResetTransmitter(CMainTransmitterPage& page);

// Transmitter page: the buttons of its own tool bar (the page's commands in the menu "&Funktionen"
// while it is active).
QList<DynamicToolBarButton> TransmitterToolBarButtons(CMainTransmitterPage& page);
} // namespace MainWindowPages
