// The device module of the TavorBX plug-in: the framework's device module with the TavorBX pages
// (eight, factory and log from access level 1), command tables (1545 the universal table, 1546
// the TavorBX commands), device types 121 and 226, unlock by protection class (command 166) and
// log-update message. The transmitter has no linearisation start command.
#pragma once

#include "HartDeviceModule.h"
#include "PageDevice.h"
#include "PageFactory.h"
#include "PageLinearization.h"
#include "PageOutputLimits.h"
#include "PageOutputValues.h"
#include "PageProcessConditions.h"
#include "PageTest.h"

class CTavorBXModule : public CHartDeviceModule
{
public:
    static constexpr int BaseTable = 1545;
    static constexpr int DeviceTable = 1546;

    CTavorBXModule();
    ~CTavorBXModule() override;

    // The module's configuration.
    static HartModuleProfile Profile();
    // What the device page reads and writes.
    static DevicePageProfile DeviceProfile();
    // The process-conditions page: fluid data and identification only, pressure reference in bit 2.
    static ProcessConditionsProfile ProcessProfile();
    // The factory page: identifier with the magnetic field, no reset of the linearisation, the
    // set-default button for the class of command 139, the flow log of command 3.
    static FactoryPageProfile FactoryProfile();
    // The test page: the transmitter's status bits, acknowledge by command 167 alone, no status
    // mapping.
    static TestPageProfile TestProfile();
    // The output-values page: flow and counter only, every unit once, cutoff with command 135.
    static OutputValuesProfile OutputProfile();
    // The linearisation page: the table of 146/147 and 168/169, opened by the page itself (167,
    // then 143), written only when changed, conditions without display, norm reference and magnetic
    // field, every flow unit of the transmitter, the start box following the device's state.
    static LinearizationPageProfile LinearizationProfile();

    // The device, process-condition and linearisation values of the current device from the
    // document, its scale and the calculation, sent in one pass (TavorBXDefaults.cpp).
    BOOL LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb) override;
};
