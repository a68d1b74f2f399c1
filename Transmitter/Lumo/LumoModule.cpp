/*
 * Builds the configuration from which the framework runs the Lumo's module and pages. Each profile
 * function starts from a shared preset and overrides the entries in which this device differs. The
 * constructor hands the module profile to the base class; its page table holds factory callbacks,
 * and the page profiles are built inside these, when a page is made. Changing a page profile
 * therefore affects pages made afterwards, not those that already exist.
 */
#include "LumoModule.h"

#include "LumoApp.h"
#include "PageDevice.h"
#include "PageFactory.h"
#include "PageLinearization.h"
#include "PageLog.h"
#include "PageOutputLimits.h"
#include "PageOutputValues.h"
#include "PageProcessConditions.h"
#include "PageTest.h"

// Profile() runs before the base class is constructed, so it has to stay static and use no member
// of the module. LumoApp() makes the application object here if nothing has asked for it yet.
CLumoModule::CLumoModule() : CHartDeviceModule(&LumoApp(), Profile()) {}

CLumoModule::~CLumoModule() = default;

HartModuleProfile CLumoModule::Profile()
{
    HartModuleProfile profile =
        HartModuleProfile::ForModel(QStringLiteral("Lumo"), BaseTable, DeviceTable, {DeviceType});
    profile.readsIoModule = false;
    profile.readsUnitSystem = false;
    profile.startsLinearization = false;
    // The linearisation page's start box shows the device's open table; a closing clears it.
    profile.linearizationStartedId = CPageLinearization::IDC_START;
    // Logins 1 and 2 read the factory page, whose identifier and statistics need class 2.
    profile.readsAboveAccessClass = true;
    profile.tableStatusField = QStringLiteral("StatusByte 1");
    profile.tableStatusKeys = HartModuleProfile::ShortTableStatusKeys();
    profile.tableStatusLineEnd = QStringLiteral("\r\n");
    // Every page but the log page polls command 3 while it is shown; factory and log pages from
    // login level 1.
    const auto descriptor = [](HartPageRole role) {
        HartPageDescriptor d = CHartPage::StandardDescriptor(role);
        d.firstCyclic = role == HartPageRole::Log ? -1 : 3;
        // -1 stands for no command, so a second cyclic command from the standard descriptor is
        // dropped.
        d.secondCyclic = -1;
        return d;
    };
    // The callbacks outlive this function inside the returned profile, so they capture descriptor
    // by value; a captured reference would dangle.
    profile.pages = {
        {HartPageRole::Device, 0,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageDevice(module, parent, descriptor(HartPageRole::Device), DeviceProfile());
         }},
        {HartPageRole::ProcessConditions, 0,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             // The preset is changed in a local copy. The part after the dot in Flags.Bit2 picks a
             // single bit of the field Flags.
             ProcessConditionsProfile process = ProcessConditionsProfile::FluidDataOnly();
             process.pressureReferenceField = QStringLiteral("Flags.Bit2");
             process.flowTypeField = QStringLiteral("Flow Type");
             return new CPageProcessConditions(module, parent, descriptor(HartPageRole::ProcessConditions), process);
         }},
        {HartPageRole::OutputValues, 0,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             OutputValuesProfile output = OutputValuesProfile::ShortCommandSet();
             // LinearizationProfile names the same field for its unit; if the field is renamed in
             // the command table, both places have to follow.
             output.calibrationUnitField = QStringLiteral("Calibration Flow Unit Code");
             return new CPageOutputValues(module, parent, descriptor(HartPageRole::OutputValues), output);
         }},
        {HartPageRole::OutputLimits, 0,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageOutputLimits(module, parent, descriptor(HartPageRole::OutputLimits),
                                          OutputLimitsProfile::CombinedSwitches());
         }},
        {HartPageRole::Test, 0,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageTest(module, parent, descriptor(HartPageRole::Test), TestProfile());
         }},
        {HartPageRole::Linearization, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             // Kept under its concrete type because the text ids are set after construction. Only
             // the started text is replaced; the other ids keep the defaults of
             // LinearizationTextIds.
             auto* page = new CPageLinearization(module, parent, CHartPage::StandardDescriptor(HartPageRole::Linearization),
                                                 LinearizationProfile());
             LinearizationTextIds texts;
             texts.started = 1059;
             page->SetTextIds(texts);
             return page;
         }},
        {HartPageRole::Factory, 1,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageFactory(module, parent, descriptor(HartPageRole::Factory), FactoryPageProfile::MagneticField());
         }},
        HartPageEntry::Make<CPageLog>(HartPageRole::Log, 1),
    };
    return profile;
}

LinearizationPageProfile CLumoModule::LinearizationProfile()
{
    LinearizationPageProfile profile = LinearizationPageProfile::ShortCommandSet();
    // The table is read with 146 alone and written with 147 alone, whatever commands the preset
    // lists.
    profile.tableReads = {146};
    profile.tableWrites = {147};
    profile.sktInPercent = false;
    profile.flowTypeField = QStringLiteral("Flow Type");
    profile.unitField = QStringLiteral("Calibration Flow Unit Code");
    profile.flowAccessLevel = 2;
    profile.sktEditable = false;
    profile.clearClearsFlows = true;
    return profile;
}

DevicePageProfile CLumoModule::DeviceProfile()
{
    DevicePageProfile profile = DevicePageProfile::Hart5Identity();
    profile.readCommands = {0, 15, 148, 149, 158, 163};
    profile.writeCommands = {6, 59, 150, 159, 164, 166};
    // 149 and 150 also stand in the read and write lists above; a changed command number has to be
    // changed in both places.
    profile.serialNoRead = 149;
    profile.serialNoWrite = 150;
    profile.serialNumberChars = QStringLiteral("0123456789/.");
    // -1 stands for no command: the production order is not transferred by itself but taken from
    // the serial number, as orderFromSerialNumber says.
    profile.productionOrderRead = -1;
    profile.productionOrderWrite = -1;
    profile.orderFromSerialNumber = true;
    profile.serialNumberRequiredText = SerialNumberRequiredText;
    profile.notUsedEntries = false;
    profile.levelMeter = false;
    profile.ioModule = false;
    profile.unlockedCommands = {};
    profile.identificationHeading = QStringLiteral("Hersteller Identifikation");
    profile.meterHeading = QStringLiteral("Geräteausführung");
    return profile;
}

TestPageProfile CLumoModule::TestProfile() { return TestPageProfile::ShortCommandSet("Counter Value lost"); }
