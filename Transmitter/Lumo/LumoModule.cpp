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

CLumoModule::CLumoModule() : CHartDeviceModule(&LumoApp(), Profile()) {}

CLumoModule::~CLumoModule() = default;

HartModuleProfile CLumoModule::Profile()
{
    HartModuleProfile profile;
    profile.loggerName = "CLumoModule";
    profile.modelName = QStringLiteral("Lumo");
    profile.baseTableId = BaseTable;
    profile.deviceTableId = DeviceTable;
    profile.deviceTypes = {DeviceType};
    profile.logUpdateMessage = QStringLiteral("LUMO_LOG_UPDATE");
    profile.readsIoModule = false;
    profile.readsUnitSystem = false;
    profile.startsLinearization = false;
    // Logins 1 and 2 read the factory page, whose identifier and statistics need class 2.
    profile.readsAboveAccessClass = true;
    profile.protectionFileName = QStringLiteral("Lumo.Protection.xml");
    profile.tableStatusField = QStringLiteral("StatusByte 1");
    profile.tableStatusKeys = HartModuleProfile::ShortTableStatusKeys();
    profile.tableStatusLineEnd = QStringLiteral("\r\n");
    // Every page but the log page polls command 3 while it is shown; factory and log pages from
    // login level 1.
    const auto descriptor = [](HartPageRole role) {
        HartPageDescriptor d = CHartPage::StandardDescriptor(role);
        d.firstCyclic = role == HartPageRole::Log ? -1 : 3;
        d.secondCyclic = -1;
        return d;
    };
    profile.pages = {
        {HartPageRole::Device, 0,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageDevice(module, parent, descriptor(HartPageRole::Device), DeviceProfile());
         }},
        {HartPageRole::ProcessConditions, 0,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             ProcessConditionsProfile process;
             process.longTag = false;
             process.pdTag = false;
             process.conversionFactor = false;
             process.forwardsFactoryValues = false;
             process.levelMeterFluidName = false;
             process.flowTypeFromLinearization = false;
             process.pressureReferenceField = QStringLiteral("Flags.Bit2");
             process.flowTypeField = QStringLiteral("Flow Type");
             return new CPageProcessConditions(module, parent, descriptor(HartPageRole::ProcessConditions), process);
         }},
        {HartPageRole::OutputValues, 0,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             OutputValuesProfile output;
             output.thirdVariable = false;
             output.userUnits = false;
             output.flowTypeUnits = false;
             output.cutoffCommand = 135;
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
             auto* page = new CPageLinearization(module, parent, CHartPage::StandardDescriptor(HartPageRole::Linearization),
                                                 LinearizationProfile());
             LinearizationTextIds texts;
             texts.started = 1059;
             page->SetTextIds(texts);
             return page;
         }},
        {HartPageRole::Factory, 1,
         [descriptor](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             FactoryPageProfile factory;
             factory.readsIdentity = false;
             factory.manufacturerField = QStringLiteral("Manufacturer ID");
             factory.deviceTypeField = QStringLiteral("Device Type");
             factory.serialField = QStringLiteral("Device ID");
             factory.coefficientField = QStringLiteral("Temperature Compensation Coefficient");
             factory.functionId = MagneticFieldControl;
             factory.functionLabel = QStringLiteral("Magnetfeld");
             factory.functionField = QStringLiteral("Flag.Bit1");
             factory.functionTable = MagneticFieldTable;
             factory.functionKey = QStringLiteral("MagneticField");
             factory.resetLinearization = false;
             factory.protectedIdentity = false;
             factory.logDynamicVariables = true;
             return new CPageFactory(module, parent, descriptor(HartPageRole::Factory), factory);
         }},
        {HartPageRole::Log, 1,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLog(module, parent); }},
    };
    return profile;
}

LinearizationPageProfile CLumoModule::LinearizationProfile()
{
    LinearizationPageProfile profile;
    profile.readsBefore = {142, 144};
    profile.tableReads = {146};
    profile.readsAfter = {200, 202, 204};
    profile.writesBefore.clear();
    profile.tableWrites = {147};
    profile.writesAfter = {201, 203, 145, 143, 167};
    profile.start = LinearizationStart::ResetThenOpen;
    profile.write = LinearizationWrite::ChangedOnly;
    profile.factoryStampLevel = 1;
    profile.sktInPercent = false;
    profile.magneticField = false;
    profile.displaySettings = false;
    profile.normReference = false;
    profile.pressureReferenceField = QStringLiteral("Flags.Bit2");
    profile.flowTypeField = QStringLiteral("Flow Type");
    profile.unitField = QStringLiteral("Calibration Flow Unit Code");
    profile.flowAccessLevel = 2;
    profile.sktEditable = false;
    profile.startWritesTable = false;
    profile.followsFlowType = false;
    profile.unitsByFlowType = false;
    profile.levelMeterRows = false;
    profile.clearClearsFlows = true;
    profile.startBoxFromConfigurationStatus = true;
    profile.leave = LinearizationLeave::FirstRowNeedsRestPoint;
    return profile;
}

DevicePageProfile CLumoModule::DeviceProfile()
{
    DevicePageProfile profile;
    profile.readCommands = {0, 15, 148, 149, 158, 163};
    profile.writeCommands = {6, 59, 150, 159, 164, 166};
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.transmitterTypeField = QStringLiteral("Device Type");
    profile.serialNoRead = 149;
    profile.serialNoWrite = 150;
    profile.serialNumberChars = QStringLiteral("0123456789/.");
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

TestPageProfile CLumoModule::TestProfile()
{
    using Box = AdditionalStatusLine::Box;
    TestPageProfile profile;
    profile.statusLines = {
        {"StatusByte 0", 0, "no Zero calibration", Box::Warnings},
        {"StatusByte 0", 1, "no FS calibration", Box::Warnings},
        {"StatusByte 0", 2, "no Temperature Compensation", Box::Errors},
        {"StatusByte 0", 3, "no Output Linearization", Box::Errors},
        {"StatusByte 0", 4, "Counter Value lost", Box::Errors},
        {"StatusByte 0", 5, "FRAM Error", Box::Errors},
        {"StatusByte 0", 6, "ROM Error", Box::Errors},
        {"StatusByte 0", 7, "Restart of Device", Box::Errors},
        {"StatusByte 1", 0, "no Linearization Table valid", Box::Errors},
        {"StatusByte 1", 1, "new Linearization Table bad", Box::Errors},
        {"StatusByte 1", 2, "Linearization Table under configuration", Box::Errors},
        {"StatusByte 1", 3, "Conflict between Unit System and Unit Code", Box::Errors},
        {"StatusByte 1", 4, "too few Number of x y values", Box::Errors},
        {"StatusByte 1", 5, "x y values not increasing", Box::Errors},
        {"StatusByte 1", 6, "first x value not 0%", Box::Errors},
        {"StatusByte 1", 7, "last y value not 100%", Box::Errors},
        {"StatusByte 2", 0, "B1 active", Box::Warnings},
        {"StatusByte 2", 1, "B1 Flow >= limit", Box::Warnings},
        {"StatusByte 2", 2, "B1 Flow < limit", Box::Warnings},
        {"StatusByte 2", 3, "B1 Counter > limit", Box::Warnings},
        {"StatusByte 3", 0, "B2 active", Box::Warnings},
        {"StatusByte 3", 1, "B2 Flow >= limit", Box::Warnings},
        {"StatusByte 3", 2, "B2 Flow < limit", Box::Warnings},
        {"StatusByte 3", 3, "B2 Counter > limit", Box::Warnings},
    };
    profile.hideStatusMapping = true;
    profile.acknowledgeResetOnly = true;
    return profile;
}
