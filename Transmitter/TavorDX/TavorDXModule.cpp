#include "TavorDXModule.h"

#include "PageDevice.h"
#include "PageLog.h"
#include "PageOutputLimits.h"
#include "PageOutputValues.h"
#include "PageProcessConditions.h"
#include "PageTest.h"
#include "StatusBitmappingDialog.h"
#include "TavorDXApp.h"

CTavorDXModule::CTavorDXModule() : CHartDeviceModule(&TavorDXApp(), Profile()) {}

CTavorDXModule::~CTavorDXModule() = default;

TestPageProfile CTavorDXModule::TestProfile()
{
    TestPageProfile profile;
    profile.statusMapping = [](QWidget* parent, CHartDeviceModule* module) {
        CStatusBitmappingDialog dialog;
        dialog.Run(parent, module);
    };
    return profile;
}

HartModuleProfile CTavorDXModule::Profile()
{
    HartModuleProfile profile;
    profile.loggerName = "CTavorDXModule";
    profile.modelName = QStringLiteral("TavorDX");
    profile.baseTableId = BaseTable;
    profile.deviceTableId = DeviceTable;
    profile.deviceTypes = {0xBE, 0x00};
    profile.logUpdateMessage = QStringLiteral("TAVORDX_LOG_UPDATE");
    profile.linearizationStartedId = LinearizationStartedCheck;
    profile.readsIoModule = true;
    profile.protectionFileName = QStringLiteral("TavorDX.Protection.xml");
    profile.pages = {
        {HartPageRole::Device, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageDevice(module, parent); }},
        {HartPageRole::ProcessConditions, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageProcessConditions(module, parent);
         }},
        {HartPageRole::OutputValues, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageOutputValues(module, parent); }},
        {HartPageRole::OutputLimits, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageOutputLimits(module, parent); }},
        {HartPageRole::Test, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageTest(module, parent, CHartPage::StandardDescriptor(HartPageRole::Test), TestProfile());
         }},
        {HartPageRole::Log, 2,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLog(module, parent); }},
    };
    return profile;
}
