/*
 * Configures the shared device-module framework for this transmitter. The constructor passes
 * Profile() to the base class, and Profile() gathers the table numbers, device types, absent
 * commands and page list; the other static functions each return the settings of one page. Some
 * begin with a HART 5 preset, others with a default-constructed profile, and a setting that is not
 * assigned keeps the value it had there.
 */
#include "TavorDModule.h"

#include "PageDebug.h"
#include "PageDevice.h"
#include "PageFactory.h"
#include "PageLinearization.h"
#include "PageLog.h"
#include "PageOutputLimits.h"
#include "PageOutputValues.h"
#include "PageProcessConditions.h"
#include "PageTest.h"
#include "TavorDApp.h"

// The base class receives the finished profile before any member exists, so Profile() cannot
// depend on the module object.
CTavorDModule::CTavorDModule() : CHartDeviceModule(&TavorDApp(), Profile()) {}

CTavorDModule::~CTavorDModule() = default;

DevicePageProfile CTavorDModule::DeviceProfile()
{
    DevicePageProfile profile = DevicePageProfile::Hart5Identity();
    // The assignment replaces the preset's list rather than adding to it, so each command the page
    // needs must appear here.
    profile.readCommands = {0, 15, 148, 149, 158, 163, 170, 172, 176, 179, 207};
    profile.loopCurrentMode = false;
    return profile;
}

ProcessConditionsProfile CTavorDModule::ProcessProfile()
{
    ProcessConditionsProfile profile = ProcessConditionsProfile::Hart5Identity();
    profile.longTag = false;
    return profile;
}

FactoryPageProfile CTavorDModule::FactoryProfile()
{
    FactoryPageProfile profile = FactoryPageProfile::Hart5Identity();
    // The manufacturer comes with the unique identifier; command 0 is not read.
    profile.readsIdentity = false;
    return profile;
}

OutputValuesProfile CTavorDModule::OutputProfile()
{
    OutputValuesProfile profile;
    profile.hart5Units = true;
    profile.userUnits = false;
    return profile;
}

OutputLimitsProfile CTavorDModule::OutputLimitsPageProfile()
{
    OutputLimitsProfile profile;
    // Both switches take their state from the same status byte.
    profile.switchStatusFields[0] = profile.switchStatusFields[1] = QStringLiteral("Reserved 0");
    profile.readsIoModule = true;
    return profile;
}

LinearizationPageProfile CTavorDModule::LinearizationProfile()
{
    LinearizationPageProfile profile;
    profile.readsIdentity = false;
    profile.readsIoModule = true;
    profile.startWritesTable = false;
    profile.unitsByFlowType = false;
    profile.startBoxFromOpenTable = true;
    return profile;
}

TestPageProfile CTavorDModule::TestProfile()
{
    using Box = AdditionalStatusLine::Box;
    // The first list renames fields; the second alters single lines and already uses the new
    // names, so "Reserved 1" there is the former "StatusByte 5". An entry with nullptr drops its
    // line, one with a text replaces the wording.
    TestPageProfile profile;
    // HART 5 command 48: the last two bytes are named "Reserved 0" and "Reserved 1"; no bit for a
    // flow outside the range or for the firmware of the I/O module; the modules carry TavorD's name.
    profile.statusLines = TestPageProfile::ChangedStatusLines(
        {{"StatusByte 4", "Reserved 0"}, {"StatusByte 5", "Reserved 1"}},
        {{"StatusByte 1", 7, nullptr, Box::Warnings},
         {"Reserved 1", 2, "extended module TavorD-IO detected", Box::Infos},
         {"Reserved 1", 3, "extended module TavorD-Fieldbus detected", Box::Infos},
         {"Reserved 1", 4, nullptr, Box::Infos}});
    profile.hideStatusMapping = true;
    return profile;
}

HartModuleProfile CTavorDModule::Profile()
{
    // The table numbers and type 226 are shared with the TavorBX module; 214 is the type that
    // differs.
    HartModuleProfile profile =
        HartModuleProfile::ForModel(QStringLiteral("TavorD"), BaseTable, DeviceTable, {214, 226});
    profile.linearizationStartedId = LinearizationStartedCheck;
    // The module-wide read stays off; the output-limits and linearisation profiles switch on their
    // own.
    profile.readsIoModule = false;
    // The same codes as the TavorDX transmitters.
    profile.protectionFileName = QStringLiteral("TavorDX.Protection.xml");
    // Binary input, display mode, device variables and status map of the output and linearisation
    // pages.
    profile.absentCommands = {132, 133, 231, 235, 247, 248, 523, 524, 525};
    // LoadProductionDefaults sends its values through the page with the Device role, so that entry
    // must remain.
    profile.pages = {
        HartPageEntry::Make<CPageDevice>(HartPageRole::Device, 0, DeviceProfile()),
        HartPageEntry::Make<CPageProcessConditions>(HartPageRole::ProcessConditions, 0, ProcessProfile()),
        HartPageEntry::Make<CPageOutputValues>(HartPageRole::OutputValues, 0, OutputProfile()),
        HartPageEntry::Make<CPageOutputLimits>(HartPageRole::OutputLimits, 0, OutputLimitsPageProfile()),
        HartPageEntry::Make<CPageTest>(HartPageRole::Test, 0, TestProfile()),
        HartPageEntry::Make<CPageLinearization>(HartPageRole::Linearization, 0, LinearizationProfile()),
        HartPageEntry::Make<CPageFactory>(HartPageRole::Factory, 3, FactoryProfile()),
        HartPageEntry::Make<CPageLog>(HartPageRole::Log, 2),
        HartPageEntry::Make<CPageDebug>(HartPageRole::Debug, 3),
    };
    return profile;
}
