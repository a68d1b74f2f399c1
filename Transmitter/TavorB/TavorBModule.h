// The device module of the TavorB plug-in: the framework's device module with the TavorB pages
// (dialogs 3000 to 3006; factory and log from access level 1), command tables (1431 the universal
// table, 1432 the TavorB commands, which replace 3 and 48), device type 242, unlock and lock by the
// password command 220 and its own log-update message. The transmitter's linearisation has no
// start command of the module's.
#pragma once

#include "HartDeviceModule.h"
#include "HartPage.h"
#include "PageDevice.h"

class CTavorBModule : public CHartDeviceModule
{
public:
    static constexpr int BaseTable = 1431;
    static constexpr int DeviceTable = 1432;
    static constexpr BYTE DeviceType = 242;
    // The log page's dialog and edit.
    static constexpr int LogDialog = 3003;
    static constexpr int LogEdit = 1198;

    CTavorBModule();
    ~CTavorBModule() override;

    // The module's configuration.
    static HartModuleProfile Profile();
    // Dialog, title and icon of a page in TavorB's resources.
    static HartPageDescriptor Descriptor(HartPageRole role);
    // What the device page reads and writes.
    static DevicePageProfile DeviceProfile();
};
