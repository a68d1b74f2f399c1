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
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageOutputValues(module, parent); }},
        {HartPageRole::OutputLimits, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageOutputLimits(module, parent); }},
        {HartPageRole::Test, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageTest(module, parent); }},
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
