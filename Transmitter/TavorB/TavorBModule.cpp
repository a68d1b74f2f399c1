/*
 * Gives the framework's device module what is particular to TavorB: the module profile, the
 * resource ids of its pages and the status texts of its test page. The constructor hands Profile()
 * to the base class, and the profile carries a list of page factories that the framework calls
 * later with the module and a parent widget. Those factories come back to Descriptor() and
 * TestProfile() for their data. The three functions are static and keep no state.
 */
#include "TavorBModule.h"

#include "PageLog.h"
#include "PageTest.h"
#include "TavorBApp.h"
#include "TavorBDevicePage.h"
#include "TavorBFactoryPage.h"
#include "TavorBLinearizationPage.h"
#include "TavorBOutputPage.h"
#include "TavorBProcessPage.h"

// Profile() runs before the base class is constructed, so it has to stay static and must not
// depend on the module object.
CTavorBModule::CTavorBModule() : CHartDeviceModule(&TavorBApp(), Profile()) {}

CTavorBModule::~CTavorBModule() = default;

HartPageDescriptor CTavorBModule::Descriptor(HartPageRole role)
{
    // Starts from the framework's descriptor for the role, so whatever is not overwritten below
    // keeps its standard value.
    HartPageDescriptor descriptor = CHartPage::StandardDescriptor(role);
    switch (role)
    {
    case HartPageRole::Device: descriptor.dialogId = 3000; descriptor.titleId = 1014; descriptor.iconId = 1007; break;
    case HartPageRole::ProcessConditions: descriptor.dialogId = 3005; descriptor.titleId = 1049; descriptor.iconId = 1012; break;
    case HartPageRole::OutputValues: descriptor.dialogId = 3004; descriptor.titleId = 1048; descriptor.iconId = 1011; break;
    case HartPageRole::Test: descriptor.dialogId = 3006; descriptor.titleId = 1050; descriptor.iconId = 1013; break;
    case HartPageRole::Linearization: descriptor.dialogId = 3002; descriptor.titleId = 1045; descriptor.iconId = 1009; break;
    case HartPageRole::Factory: descriptor.dialogId = 3001; descriptor.titleId = 1046; descriptor.iconId = 1008; break;
    case HartPageRole::Log: descriptor.dialogId = LogDialog; descriptor.titleId = 1047; descriptor.iconId = LogIcon; break;
    // A role without a case keeps the standard dialog, title and icon, but still gets the polling
    // commands set below.
    default: break;
    }
    // Every TavorB page polls the dynamic variables (command 3) while it is shown.
    descriptor.firstCyclic = role == HartPageRole::Log ? -1 : 3;
    // One polled command is enough for a page, so the second slot holds the same -1 that the log
    // page has in both.
    descriptor.secondCyclic = -1;
    return descriptor;
}

TestPageProfile CTavorBModule::TestProfile()
{
    using Line = AdditionalStatusLine;
    TestPageProfile profile;
    // Each row names a status field, a bit in it, the text to show and the list it goes to. Bits 0
    // and 1 are listed as warnings and bits 2 to 7 as errors, so every bit of the byte has exactly
    // one row.
    profile.statusLines = {
        {"StatusByte 0", 0, "no TK correction", Line::Warnings},
        {"StatusByte 0", 1, "no ADC full scale", Line::Warnings},
        {"StatusByte 0", 2, "no ADC zero scale", Line::Errors},
        {"StatusByte 0", 3, "Internal timeout", Line::Errors},
        {"StatusByte 0", 4, "Internal checksum error", Line::Errors},
        {"StatusByte 0", 5, "No linearization", Line::Errors},
        {"StatusByte 0", 6, "Initialization failed", Line::Errors},
        {"StatusByte 0", 7, "Critical error", Line::Errors},
    };
    profile.hideStatusMapping = true;
    return profile;
}

HartModuleProfile CTavorBModule::Profile()
{
    // ForModel fills a whole profile from the model name, the two command tables and the device
    // type. The assignments below replace some of its values, so they have to follow this call.
    HartModuleProfile profile =
        HartModuleProfile::ForModel(QStringLiteral("TavorB"), BaseTable, DeviceTable, {DeviceType});
    profile.databaseColumn = QStringLiteral("TavorII");
    profile.readsUnitSystem = false;
    profile.readsIoModule = false;
    profile.unlock = HartUnlockKind::Password;
    profile.startsLinearization = false;
    // Its table is written without a configuration to open or close.
    profile.opensTableConfiguration = false;
    // The fluid, its references and the flow unit are the device's own commands.
    profile.absentCommands = {144, 151, 152, 156, 157};
    // The device's command 48 has only "StatusByte 0": the table check finds no bits and says so
    // in the log.
    profile.tableStatusField = QStringLiteral("StatusByte 1");
    profile.tableStatusKeys = HartModuleProfile::ShortTableStatusKeys();
    profile.tableStatusLineEnd = QStringLiteral("\r\n");
    // Each entry holds the role, the access level from which the page is made, its factory and,
    // for factory and log, the level from which it is counted for the host. The factories capture
    // nothing and fetch their descriptor when they are called, so the profile can be copied and
    // outlive this function.
    profile.pages = {
        {HartPageRole::Device, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CTavorBDevicePage(module, parent, Descriptor(HartPageRole::Device));
         }},
        {HartPageRole::ProcessConditions, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CTavorBProcessPage(module, parent, Descriptor(HartPageRole::ProcessConditions));
         }},
        {HartPageRole::OutputValues, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CTavorBOutputPage(module, parent, Descriptor(HartPageRole::OutputValues));
         }},
        {HartPageRole::Test, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             // The test page is the framework's own class, so its buttons can be hidden only after
             // it has been constructed. The result of the lookup is tested, so an id without a
             // control is skipped.
             auto* page = new CPageTest(module, parent, Descriptor(HartPageRole::Test), TestProfile());
             // The transmitter has no restart, default values or acknowledging of errors.
             for (int id : {CPageTest::IDC_RESTART, CPageTest::IDC_SET_DEFAULTS, CPageTest::IDC_CLEAR_ERRORS})
                 if (QWidget* button = Platform::FindControl(page, id))
                     button->hide();
             return page;
         }},
        {HartPageRole::Linearization, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CTavorBLinearizationPage(module, parent, Descriptor(HartPageRole::Linearization));
         }},
        {HartPageRole::Factory, 1,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CTavorBFactoryPage(module, parent, Descriptor(HartPageRole::Factory));
         },
         FullCountLevel},
        {HartPageRole::Log, 1,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             // The log page takes its ids directly instead of a descriptor. Descriptor() uses the
             // same LogDialog and LogIcon constants for this role, so both ways give the same
             // resources.
             return new CPageLog(module, parent, LogDialog, LogEdit, LogIcon);
         },
         FullCountLevel},
    };
    return profile;
}
