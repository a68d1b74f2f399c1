#include "TavorBXModule.h"

#include "PageLog.h"
#include "TavorBXApp.h"

CTavorBXModule::CTavorBXModule() : CHartDeviceModule(&TavorBXApp(), Profile()) {}

CTavorBXModule::~CTavorBXModule() = default;

DevicePageProfile CTavorBXModule::DeviceProfile()
{
    DevicePageProfile profile;
    profile.readCommands = {0, 12, 15, 148, 149, 158, 163, 170};
    profile.writeCommands = {6, 59, 150, 159, 164, 166, 171};
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.transmitterTypeField = QStringLiteral("Device Type");
    profile.serialNoRead = 149;
    profile.serialNoWrite = 150;
    profile.productionOrderRead = -1;
    profile.productionOrderWrite = -1;
    profile.orderFromMessage = true;
    profile.ioModule = false;
    profile.layoutOnly = true;
    profile.unlockedCommands.clear();
    return profile;
}

ProcessConditionsProfile CTavorBXModule::ProcessProfile()
{
    ProcessConditionsProfile profile;
    profile.longTag = false;
    profile.pdTag = false;
    profile.conversionFactor = false;
    profile.forwardsFactoryValues = false;
    profile.levelMeterFluidName = false;
    profile.flowTypeFromLinearization = false;
    profile.pressureReferenceField = QStringLiteral("Flags.Bit2");
    return profile;
}

FactoryPageProfile CTavorBXModule::FactoryProfile()
{
    FactoryPageProfile profile;
    profile.readsIdentity = false;
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.deviceTypeField = QStringLiteral("Device Type");
    profile.serialField = QStringLiteral("Device ID");
    profile.coefficientField = QStringLiteral("Temperature Compensation Coefficient");
    profile.functionId = 1262;
    profile.functionLabel = QStringLiteral("Magnetfeld");
    profile.functionField = QStringLiteral("Flag.Bit1");
    profile.functionTable = 1556;
    profile.functionKey = QStringLiteral("MagneticField");
    profile.resetLinearization = false;
    profile.protectedIdentity = false;
    profile.logDynamicVariables = true;
    return profile;
}

TestPageProfile CTavorBXModule::TestProfile()
{
    using Line = AdditionalStatusLine;
    TestPageProfile profile;
    profile.statusLines = {
        {"StatusByte 0", 0, "no Zero calibration", Line::Warnings},
        {"StatusByte 0", 1, "no FS calibration", Line::Warnings},
        {"StatusByte 0", 2, "no Temperature Compensation", Line::Errors},
        {"StatusByte 0", 3, "no Output Linearization", Line::Errors},
        {"StatusByte 0", 4, "Counter Value lost or Overflow", Line::Errors},
        {"StatusByte 0", 5, "FRAM Error", Line::Errors},
        {"StatusByte 0", 6, "ROM Error", Line::Errors},
        {"StatusByte 0", 7, "Restart of Device", Line::Errors},
        {"StatusByte 1", 0, "no Linearization Table valid", Line::Errors},
        {"StatusByte 1", 1, "new Linearization Table bad", Line::Errors},
        {"StatusByte 1", 2, "Linearization Table under configuration", Line::Errors},
        {"StatusByte 1", 3, "Conflict between Unit System and Unit Code", Line::Errors},
        {"StatusByte 1", 4, "too few Number of x y values", Line::Errors},
        {"StatusByte 1", 5, "x y values not increasing", Line::Errors},
        {"StatusByte 1", 6, "first x value not 0%", Line::Errors},
        {"StatusByte 1", 7, "last y value not 100%", Line::Errors},
        {"StatusByte 2", 0, "B1 active", Line::Warnings},
        {"StatusByte 2", 1, "B1 Flow >= limit", Line::Warnings},
        {"StatusByte 2", 2, "B1 Flow < limit", Line::Warnings},
        {"StatusByte 2", 3, "B1 Counter > limit", Line::Warnings},
        {"StatusByte 3", 0, "B2 active", Line::Warnings},
        {"StatusByte 3", 1, "B2 Flow >= limit", Line::Warnings},
        {"StatusByte 3", 2, "B2 Flow < limit", Line::Warnings},
        {"StatusByte 3", 3, "B2 Counter > limit", Line::Warnings},
        {"Reserved 1", 0, "Device is in Multidrop Mode", Line::Warnings},
        {"Reserved 1", 1, "Crystal failure", Line::Errors},
        {"Reserved 1", 2, "Reference voltage failure", Line::Errors},
        {"Reserved 1", 3, "Sensor A failure", Line::Errors},
        {"Reserved 1", 4, "Sensor B failure", Line::Errors},
        {"Reserved 1", 5, "Memory corruption detected", Line::Errors},
        {"Reserved 1", 6, "No prelinearization", Line::Warnings},
    };
    profile.hideStatusMapping = true;
    profile.acknowledgeResetOnly = true;
    return profile;
}

OutputValuesProfile CTavorBXModule::OutputProfile()
{
    OutputValuesProfile profile;
    profile.thirdVariable = false;
    profile.userUnits = false;
    profile.flowTypeUnits = false;
    profile.cutoffCommand = 135;
    return profile;
}

LinearizationPageProfile CTavorBXModule::LinearizationProfile()
{
    LinearizationPageProfile profile;
    profile.readsBefore = {142, 144};
    profile.tableReads = {146, 168};
    profile.readsAfter = {200, 202, 204};
    profile.writesBefore.clear();
    profile.tableWrites = {147, 169};
    profile.writesAfter = {201, 203, 145, 143, 167};
    profile.start = LinearizationStart::ResetThenOpen;
    profile.write = LinearizationWrite::ChangedOnly;
    profile.factoryStampLevel = 1;
    profile.magneticField = false;
    profile.displaySettings = false;
    profile.normReference = false;
    profile.pressureReferenceField = QStringLiteral("Flags.Bit2");
    profile.startWritesTable = false;
    profile.followsFlowType = false;
    profile.unitsByFlowType = false;
    profile.levelMeterRows = false;
    profile.startBoxFromConfigurationStatus = true;
    profile.leave = LinearizationLeave::FirstRowNeedsRestPoint;
    return profile;
}

HartModuleProfile CTavorBXModule::Profile()
{
    HartModuleProfile profile;
    profile.loggerName = "CTavorBXModule";
    profile.modelName = QStringLiteral("TavorBX");
    profile.baseTableId = BaseTable;
    profile.deviceTableId = DeviceTable;
    profile.deviceTypes = {121, 226};
    profile.logUpdateMessage = QStringLiteral("TAVORBX_LOG_UPDATE");
    profile.readsIoModule = false;
    // Command 48 reports the table in its second byte; the third holds limit switch B1.
    profile.tableStatusField = QStringLiteral("StatusByte 1");
    profile.tableStatusKeys = HartModuleProfile::ShortTableStatusKeys();
    profile.protectionFileName = QStringLiteral("TavorBX.Protection.xml");
    profile.unlock = HartUnlockKind::ProtectionClass;
    profile.startsLinearization = false;
    profile.pages = {
        {HartPageRole::Device, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageDevice(module, parent, CHartPage::StandardDescriptor(HartPageRole::Device), DeviceProfile());
         }},
        {HartPageRole::ProcessConditions, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageProcessConditions(module, parent,
                                               CHartPage::StandardDescriptor(HartPageRole::ProcessConditions),
                                               ProcessProfile());
         }},
        {HartPageRole::OutputValues, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             HartPageDescriptor descriptor = CHartPage::StandardDescriptor(HartPageRole::OutputValues);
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
        {HartPageRole::Test, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageTest(module, parent, CHartPage::StandardDescriptor(HartPageRole::Test), TestProfile());
         }},
        {HartPageRole::Linearization, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             auto* page = new CPageLinearization(module, parent,
                                                 CHartPage::StandardDescriptor(HartPageRole::Linearization),
                                                 LinearizationProfile());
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
        {HartPageRole::Log, 1,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLog(module, parent); }},
    };
    return profile;
}
