// The device module of the TavorD plug-in: the framework's device module with the TavorD pages, its
// HART 5 command tables (1545, 1546), device types 214 and 226 and log-update message. The
// transmitter has no I/O-module flag, no long tag, loop current modes, device variables, binary
// input or display modes; one defaults operation fills every named value.
#pragma once

#include "HartDeviceModule.h"
#include "PageDevice.h"
#include "PageFactory.h"
#include "PageLinearization.h"
#include "PageOutputLimits.h"
#include "PageOutputValues.h"
#include "PageProcessConditions.h"
#include "PageTest.h"

class CTavorDModule : public CHartDeviceModule
{
public:
    static constexpr int BaseTable = 1545;
    static constexpr int DeviceTable = 1546;
    static constexpr int LinearizationStartedCheck = 1375;

    CTavorDModule();
    ~CTavorDModule() override;

    // The module's configuration (the pages as far as they exist) and the pages' HART 5 forms.
    static HartModuleProfile Profile();
    static DevicePageProfile DeviceProfile();
    static ProcessConditionsProfile ProcessProfile();
    static FactoryPageProfile FactoryProfile();
    static OutputValuesProfile OutputProfile();
    // HART 5 linearisation: no command 0, its own I/O-module read, a table written only when
    // changed, every unit of the transmitter.
    static LinearizationPageProfile LinearizationProfile();
    // The switches' states in "Reserved 0" of command 48; the page's own I/O-module read.
    static OutputLimitsProfile OutputLimitsPageProfile();
    // The HART 5 layout of command 48 in the test page's boxes, without status mapping.
    static TestPageProfile TestProfile();

    // The transmitter values of the current device pre-filled from the document, the production
    // and program databases and the calculation (TavorDDefaults.cpp).
    BOOL LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb) override;

    // The list's command of that number framed by an unlock to the class and a restore of the
    // user's own class; FALSE (nothing added) without such a command or without command 166.
    BOOL WrapWithProtectionLevel(int level, int commandNumber, std::vector<CHartCommand*>& list)
    {
        return AddProtectionCommands(level, commandNumber, list);
    }
    void ReleaseTemporaryCommands() { ClearProtectionCommands(); }
};
