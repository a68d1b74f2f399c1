// The device module of the TavorDX plug-in: the framework's device module with the TavorDX pages,
// command tables (1545, 1546), device types 0xBE and 0x00 and log-update message.
#pragma once

#include "HartDeviceModule.h"
#include "PageTest.h"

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
    // The test page's status lines and its status mapping dialog.
    static TestPageProfile TestProfile();

    // The transmitter values of the current device pre-filled from the document, the production
    // and program databases and the calculation (TavorDXDefaults.cpp).
    BOOL LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb) override;
    BOOL LoadHostDefaults(int calculationIndex, QString& errorText, void* reserved) override;
    // The host asks for the process values after it converted another module's values.
    BOOL HasHostDefaults() override { return TRUE; }

private:
    // The host's part of the defaults (fluid, I/O conversion, flow range, flow points), sent
    // through the sender of the step that asked for them, so that one note names all it held back.
    void SendHostDefaults(CNamedValueEmitter& sender, const CalculationData& calculation);
};
