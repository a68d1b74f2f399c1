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

CTavorDModule::CTavorDModule() : CHartDeviceModule(&TavorDApp(), Profile()) {}

CTavorDModule::~CTavorDModule() = default;

DevicePageProfile CTavorDModule::DeviceProfile()
{
    DevicePageProfile profile;
    profile.readCommands = {0, 15, 148, 149, 158, 163, 170, 172, 176, 179, 207};
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.transmitterTypeField = QStringLiteral("Device Type");
    profile.loopCurrentMode = false;
    return profile;
}

ProcessConditionsProfile CTavorDModule::ProcessProfile()
{
    ProcessConditionsProfile profile;
    profile.longTag = false;
    profile.factoryManufacturerField = QStringLiteral("Manufacturer ID");
    profile.factoryDeviceTypeField = QStringLiteral("Device Type");
    return profile;
}

FactoryPageProfile CTavorDModule::FactoryProfile()
{
    FactoryPageProfile profile;
    profile.manufacturerField = QStringLiteral("Manufacturer ID");
    profile.deviceTypeField = QStringLiteral("Device Type");
    return profile;
}

OutputValuesProfile CTavorDModule::OutputProfile()
{
    OutputValuesProfile profile;
    profile.hart5Units = true;
    profile.userUnits = false;
    return profile;
}

TestPageProfile CTavorDModule::TestProfile()
{
    using Box = AdditionalStatusLine::Box;
    TestPageProfile profile;
    profile.statusLines = {
        {"StatusByte 0", 0, "ROM Error", Box::Errors},
        {"StatusByte 0", 1, "FRAM Error", Box::Errors},
        {"StatusByte 0", 2, "Memory corruption detected", Box::Errors},
        {"StatusByte 0", 3, "Crystal failure", Box::Errors},
        {"StatusByte 0", 4, "invalid Drift between Digital and Reference voltage", Box::Errors},
        {"StatusByte 0", 5, "Sensor A failure", Box::Errors},
        {"StatusByte 0", 6, "Sensor B failure", Box::Errors},
        {"StatusByte 0", 7, "Temperature Sensor failure", Box::Errors},
        {"StatusByte 1", 0, "Internal communication failed", Box::Warnings},
        {"StatusByte 1", 1, "Electronic Temperature out of range (-40\u00B0...+85\u00B0C)", Box::Warnings},
        {"StatusByte 1", 2, "Primary variable out of upper limit (1,5 x FS)", Box::Warnings},
        {"StatusByte 1", 3, "No pre linearization", Box::Warnings},
        {"StatusByte 1", 4, "no Temperature Compensation", Box::Warnings},
        {"StatusByte 1", 5, "no Output Linearization", Box::Warnings},
        {"StatusByte 1", 6, "Temperature out of limits (-45\u00B0...+125\u00B0C)", Box::Warnings},
        {"StatusByte 2", 0, "no Linearization Table valid", Box::Warnings},
        {"StatusByte 2", 1, "new Linearization Table bad, use old Table", Box::Warnings},
        {"StatusByte 2", 2, "Linearization Table under configuration", Box::Warnings},
        {"StatusByte 2", 3, "Conflict between unit system and unit code", Box::Warnings},
        {"StatusByte 2", 4, "too few Number of x y values", Box::Warnings},
        {"StatusByte 2", 5, "x y values not monotonous increasing", Box::Warnings},
        {"StatusByte 2", 6, "x value for first table index is not 0%", Box::Warnings},
        {"StatusByte 2", 7, "y value for last table index is not 100%", Box::Warnings},
        {"StatusByte 3", 0, "no Zero Calibration of analog current output", Box::Warnings},
        {"StatusByte 3", 1, "no FS Calibration of analog current outpu", Box::Warnings},
        {"StatusByte 3", 2, "Totalizer Value lost or Overflow", Box::Warnings},
        {"StatusByte 3", 3, "restart of device", Box::Warnings},
        {"StatusByte 3", 4, "loop test by local push-button activated", Box::Warnings},
        {"StatusByte 3", 5, "local transmitter configuration activated", Box::Warnings},
        {"Reserved 0", 0, "Binary Output B1 (IO Module) is activated", Box::Infos},
        {"Reserved 0", 1, "PV >= PV switch point limit", Box::Infos},
        {"Reserved 0", 2, "PV < (PV switch point limit-PV switch point hysteresis)", Box::Infos},
        {"Reserved 0", 3, "SV >= SV switch point limit", Box::Infos},
        {"Reserved 0", 4, "Binary Output B2 (IO Module) is activated", Box::Infos},
        {"Reserved 0", 5, "PV >= PV switch point limit", Box::Infos},
        {"Reserved 0", 6, "PV < (PV switch point limit-PV switch point hysteresis)", Box::Infos},
        {"Reserved 0", 7, "SV >= SV switch point limit", Box::Infos},
        {"Reserved 1", 0, "Binary Input B3 (IO Module) is activated", Box::Infos},
        {"Reserved 1", 1, "Device is in Multi drop Mode", Box::Infos},
        {"Reserved 1", 2, "extended module TavorD-IO detected", Box::Infos},
        {"Reserved 1", 3, "extended module TavorD-Fieldbus detected", Box::Infos},
    };
    profile.hideStatusMapping = true;
    return profile;
}

HartModuleProfile CTavorDModule::Profile()
{
    HartModuleProfile profile;
    profile.loggerName = "CTavorDModule";
    profile.modelName = QStringLiteral("TavorD");
    profile.baseTableId = BaseTable;
    profile.deviceTableId = DeviceTable;
    profile.deviceTypes = {214, 226};
    profile.logUpdateMessage = QStringLiteral("TAVORD_LOG_UPDATE");
    profile.linearizationStartedId = LinearizationStartedCheck;
    profile.readsIoModule = false;
    // The same codes as the TavorDX transmitters.
    profile.protectionFileName = QStringLiteral("TavorDX.Protection.xml");
    // Binary input, display mode, device variables and status map of the output and linearisation
    // pages.
    profile.absentCommands = {132, 133, 231, 235, 247, 248, 523, 524, 525};
    profile.pages = {
        {HartPageRole::Device, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageDevice(module, parent, CHartPage::StandardDescriptor(HartPageRole::Device), DeviceProfile());
         }},
        {HartPageRole::ProcessConditions, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageProcessConditions(
                 module, parent, CHartPage::StandardDescriptor(HartPageRole::ProcessConditions), ProcessProfile());
         }},
        {HartPageRole::OutputValues, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageOutputValues(module, parent, CHartPage::StandardDescriptor(HartPageRole::OutputValues),
                                          OutputProfile());
         }},
        {HartPageRole::OutputLimits, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageOutputLimits(module, parent); }},
        {HartPageRole::Test, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageTest(module, parent, CHartPage::StandardDescriptor(HartPageRole::Test), TestProfile());
         }},
        {HartPageRole::Linearization, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLinearization(module, parent); }},
        {HartPageRole::Factory, 3,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageFactory(module, parent, CHartPage::StandardDescriptor(HartPageRole::Factory), FactoryProfile());
         }},
        {HartPageRole::Log, 2,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLog(module, parent); }},
        {HartPageRole::Debug, 3,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageDebug(module, parent); }},
    };
    return profile;
}
