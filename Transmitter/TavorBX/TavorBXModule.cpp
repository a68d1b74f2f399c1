/*
 * Describes the transmitter to the shared device-module framework as data. The constructor hands
 * Profile() to the base class; Profile() names the command tables and device types and lists one
 * entry per page, with the page's settings coming from the static profile functions. Those
 * functions start from a framework preset and then change single settings, so the preset call has
 * to come first.
 */
#include "TavorBXModule.h"

#include "PageLog.h"
#include "TavorBXApp.h"

// Profile() runs before the base class is constructed, so it must stay static and touch no member.
CTavorBXModule::CTavorBXModule() : CHartDeviceModule(&TavorBXApp(), Profile()) {}

CTavorBXModule::~CTavorBXModule() = default;

DevicePageProfile CTavorBXModule::DeviceProfile()
{
    DevicePageProfile profile = DevicePageProfile::Hart5Identity();
    profile.readCommands = {0, 12, 15, 148, 149, 158, 163, 170};
    profile.writeCommands = {6, 59, 150, 159, 164, 166, 171};
    profile.serialNoRead = 149;
    profile.serialNoWrite = 150;
    // No command carries the production order here, hence -1 for both directions; orderFromMessage
    // is set instead.
    profile.productionOrderRead = -1;
    profile.productionOrderWrite = -1;
    profile.orderFromMessage = true;
    profile.ioModule = false;
    profile.layoutOnly = true;
    // Discards any entries the preset may have put in this list.
    profile.unlockedCommands.clear();
    return profile;
}

ProcessConditionsProfile CTavorBXModule::ProcessProfile()
{
    ProcessConditionsProfile profile = ProcessConditionsProfile::FluidDataOnly();
    profile.pressureReferenceField = QStringLiteral("Flags.Bit2");
    return profile;
}

FactoryPageProfile CTavorBXModule::FactoryProfile() { return FactoryPageProfile::MagneticField(); }

TestPageProfile CTavorBXModule::TestProfile()
{
    using Line = AdditionalStatusLine;
    // The shared lines stay in front and the seven device lines follow. Each names a field, a bit,
    // a text and a box: a byte of 0x11 has bits 0 and 4 set and so stands for the multidrop
    // warning and the sensor B error. Bit 7 gets no line here.
    TestPageProfile profile = TestPageProfile::ShortCommandSet("Counter Value lost or Overflow");
    // The device's own faults in the last byte.
    profile.statusLines.insert(profile.statusLines.end(),
                               {
                                   {"Reserved 1", 0, "Device is in Multidrop Mode", Line::Warnings},
                                   {"Reserved 1", 1, "Crystal failure", Line::Errors},
                                   {"Reserved 1", 2, "Reference voltage failure", Line::Errors},
                                   {"Reserved 1", 3, "Sensor A failure", Line::Errors},
                                   {"Reserved 1", 4, "Sensor B failure", Line::Errors},
                                   {"Reserved 1", 5, "Memory corruption detected", Line::Errors},
                                   {"Reserved 1", 6, "No prelinearization", Line::Warnings},
                               });
    return profile;
}

OutputValuesProfile CTavorBXModule::OutputProfile() { return OutputValuesProfile::ShortCommandSet(); }

LinearizationPageProfile CTavorBXModule::LinearizationProfile()
{
    LinearizationPageProfile profile = LinearizationPageProfile::ShortCommandSet();
    // Reads and writes run in parallel: 146 goes with 147 and 168 with 169, so change both lists
    // together.
    profile.tableReads = {146, 168};
    profile.tableWrites = {147, 169};
    return profile;
}

HartModuleProfile CTavorBXModule::Profile()
{
    HartModuleProfile profile =
        HartModuleProfile::ForModel(QStringLiteral("TavorBX"), BaseTable, DeviceTable, {121, 226});
    profile.readsIoModule = false;
    // Command 48 reports the table in its second byte; the third holds limit switch B1.
    profile.tableStatusField = QStringLiteral("StatusByte 1");
    profile.tableStatusKeys = HartModuleProfile::ShortTableStatusKeys();
    profile.unlock = HartUnlockKind::ProtectionClass;
    profile.startsLinearization = false;
    // The linearisation page's start box shows the device's open table; a closing clears it.
    profile.linearizationStartedId = CPageLinearization::IDC_START;
    // The number after the role is the access level. Make receives its page profile ready built,
    // while the lambdas build theirs when they are called to create the page; they are used where
    // the standard descriptor or the finished page needs a change. They capture nothing, so module
    // and parent arrive as arguments.
    profile.pages = {
        HartPageEntry::Make<CPageDevice>(HartPageRole::Device, 0, DeviceProfile()),
        HartPageEntry::Make<CPageProcessConditions>(HartPageRole::ProcessConditions, 0, ProcessProfile()),
        {HartPageRole::OutputValues, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             HartPageDescriptor descriptor = CHartPage::StandardDescriptor(HartPageRole::OutputValues);
             // The -1 takes out the second cyclic command; the rest of the standard descriptor
             // stays.
             descriptor.secondCyclic = -1;
             return new CPageOutputValues(module, parent, descriptor, OutputProfile());
         }},
        {HartPageRole::OutputLimits, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             HartPageDescriptor descriptor = CHartPage::StandardDescriptor(HartPageRole::OutputLimits);
             descriptor.firstCyclic = 3;
             descriptor.secondCyclic = -1;
             return new CPageOutputLimits(module, parent, descriptor, OutputLimitsProfile::CombinedSwitches());
         }},
        HartPageEntry::Make<CPageTest>(HartPageRole::Test, 0, TestProfile()),
        {HartPageRole::Linearization, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             auto* page = new CPageLinearization(module, parent,
                                                 CHartPage::StandardDescriptor(HartPageRole::Linearization),
                                                 LinearizationProfile());
             // Only the started text gets its own id; the other texts keep the defaults of the
             // structure.
             LinearizationTextIds texts;
             texts.started = 1059;
             page->SetTextIds(texts);
             return page;
         }},
        {HartPageRole::Factory, 1,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             HartPageDescriptor descriptor = CHartPage::StandardDescriptor(HartPageRole::Factory);
             descriptor.firstCyclic = 3;
             return new CPageFactory(module, parent, descriptor, FactoryProfile());
         }},
        HartPageEntry::Make<CPageLog>(HartPageRole::Log, 1),
    };
    return profile;
}
