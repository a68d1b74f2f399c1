/*
 * Assembles the configuration from which the framework's device module runs: tables, device types,
 * pages and the test page's mapping dialog. The constructor hands Profile() to the base class, and
 * Profile() in turn embeds TestProfile(); both are static because they run before the module
 * object exists.
 */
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
        // A new dialog for each call, so no codes carry over from an earlier one; it reads them
        // from the device after opening. It can live on the stack because Run returns only when
        // the modal dialog has ended.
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
        HartPageEntry::Make<CPageDevice>(HartPageRole::Device, 0),
        HartPageEntry::Make<CPageProcessConditions>(HartPageRole::ProcessConditions, 0),
        HartPageEntry::Make<CPageOutputValues>(HartPageRole::OutputValues, 0),
        HartPageEntry::Make<CPageOutputLimits>(HartPageRole::OutputLimits, 0),
        HartPageEntry::Make<CPageTest>(HartPageRole::Test, 0, TestProfile()),
        HartPageEntry::Make<CPageLinearization>(HartPageRole::Linearization, 0),
        HartPageEntry::Make<CPageFactory>(HartPageRole::Factory, 3),
        HartPageEntry::Make<CPageLog>(HartPageRole::Log, 2),
        HartPageEntry::Make<CPageDebug>(HartPageRole::Debug, 3),
    };
    return profile;
}
