// The device module of the TavorDX plug-in: the framework's device module with the TavorDX pages,
// command tables (1545, 1546), device types 0xBE and 0x00 and log-update message.
#pragma once

#include "HartDeviceModule.h"

class CTavorDXModule : public CHartDeviceModule
{
public:
    static constexpr int BaseTable = 1545;
    static constexpr int DeviceTable = 1546;
    static constexpr int LinearizationStartedCheck = 1375;

    CTavorDXModule();
    ~CTavorDXModule() override;

    // The module's configuration (the pages as far as they exist).
    static HartModuleProfile Profile();
};
