// The device module of the Lumo plug-in: the framework's device module with the Lumo pages, its
// command tables (1545, 1546), device type 230, log-update message and linearisation-table status.
#pragma once

#include "HartDeviceModule.h"

struct DevicePageProfile;
struct LinearizationPageProfile;
struct TestPageProfile;

class CLumoModule : public CHartDeviceModule
{
public:
    static constexpr int BaseTable = 1545;
    static constexpr int DeviceTable = 1546;
    static constexpr BYTE DeviceType = 230;
    // "Please enter a valid serial number."
    static constexpr int SerialNumberRequiredText = 1060;

    CLumoModule();
    ~CLumoModule() override;

    // The module's configuration.
    static HartModuleProfile Profile();
    static DevicePageProfile DeviceProfile();
    // The test page's status lines: errors and warnings of command 48's status bytes 0 to 3.
    static TestPageProfile TestProfile();
    // The linearisation page: the table without SKT in the device, started with 167 and 143, written
    // only when changed; flows editable from access class 2.
    static LinearizationPageProfile LinearizationProfile();

    // The transmitter values of the current device pre-filled from the document, the program and
    // substance databases and the calculation (LumoDefaults.cpp).
    BOOL LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb) override;
    // The Lumo never asks the host to go on by itself.
    BOOL CanProceed() override { return FALSE; }
};
