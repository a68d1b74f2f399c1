// The device module of the TavorB plug-in: the framework's device module with the TavorB pages
// (dialogs 3000 to 3006; factory and log made from access level 1 but counted for the host only
// at level 3), command tables (1431 the universal
// table, 1432 the TavorB commands, which replace 3 and 48), device type 242, unlock and lock by the
// password command 220 and its own log-update message. The transmitter's linearisation has no
// start command of the module's.
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"
#include "PageTest.h"

class CTavorBModule : public CHartDeviceModule
{
public:
    static constexpr int BaseTable = 1431;
    static constexpr int DeviceTable = 1432;
    static constexpr BYTE DeviceType = 242;
    // The log page's dialog and edit.
    static constexpr int LogDialog = 3003;
    static constexpr int LogEdit = 1198;
    static constexpr int LogIcon = 1010;
    // The access level from which the host is told of the factory and log pages.
    static constexpr int FullCountLevel = 3;

    // The enumerations the production defaults look values up in.
    static constexpr int TableAggregate = 1433;
    static constexpr int TableDensityReference = 1434;
    static constexpr int TableFlowReference = 1435;
    static constexpr int TableFlowType = 1436;
    static constexpr int TablePressureReference = 1439;
    static constexpr int TableScaleDivisions = 1440;
    static constexpr int TableScaleSelection = 1441;

    CTavorBModule();
    ~CTavorBModule() override;

    // Sends the device, process-condition and linearisation values of the current device and
    // calculation to the host as named values, then every page reloads from the document.
    BOOL LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb) override;

    // The module's configuration.
    static HartModuleProfile Profile();
    // Dialog, title and icon of a page in TavorB's resources.
    static HartPageDescriptor Descriptor(HartPageRole role);
    // The status bits of the test page.
    static TestPageProfile TestProfile();
};
