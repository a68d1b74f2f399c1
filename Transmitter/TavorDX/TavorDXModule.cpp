#include "TavorDXModule.h"

#include "PageDebug.h"
#include "PageDevice.h"
#include "PageFactory.h"
#include "PageLinearization.h"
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
    HartModuleProfile profile =
        HartModuleProfile::ForModel(QStringLiteral("TavorDX"), BaseTable, DeviceTable, {0xBE, 0x00});
    profile.linearizationStartedId = LinearizationStartedCheck;
    profile.readsIoModule = true;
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
        {HartPageRole::Linearization, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLinearization(module, parent); }},
        {HartPageRole::Factory, 3,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageFactory(module, parent); }},
        {HartPageRole::Log, 2,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLog(module, parent); }},
        {HartPageRole::Debug, 3,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageDebug(module, parent); }},
    };
    return profile;
}
