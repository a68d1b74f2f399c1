// What the plug-in framework's tests share: the test program's own plug-in application object
// (carrying the TavorDX translations and command and enumeration tables), test pages that bind
// TavorDX commands to controls in every page role, a device module made of them, a fixture with
// that module against the simulated TavorDX transmitter, and helpers for modal dialogs and
// screenshots.
#pragma once

#include "ExtensionTestHost.h"
#include "HartCommunication.h"
#include "HartDeviceModule.h"
#include "HartPage.h"
#include "HartSimulator.h"
#include "TavorDXSimulatorProfile.h"
#include "TransmitterApp.h"

#include <QDialog>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class CHartControl;

namespace ExtensionTest
{
// The application object of the test program ("ExtensionTests" resources: 1544 to 1568).
CTransmitterApp& App();
// Folder of the TavorDX plug-in's resource files in the source tree.
QString ResourceFolder();

// The test program in German for the scope's life: texts, default locale and the number locale
// edits show (a comma as decimal separator); the language before comes back at the end.
class GermanNumbersScope
{
public:
    GermanNumbersScope();
    ~GermanNumbersScope();
    GermanNumbersScope(const GermanNumbersScope&) = delete;
    GermanNumbersScope& operator=(const GermanNumbersScope&) = delete;

private:
    QString m_language;
    QLocale m_locale;
};

// One field a test page shows: read and write command (-1 none), field, control kind, enumeration
// table of a combo box, document key, and for commands listed per limit switch the count and the
// index field.
struct TestField
{
    enum Kind
    {
        Edit,
        Combo,
        Check
    };
    TestField(int readCommand, int writeCommand, const QString& fieldName, Kind controlKind = Edit, int tableId = 0,
              const QString& key = QString(), int count = 1, const QString& index = QString())
        : read(readCommand), write(writeCommand), field(fieldName), kind(controlKind), table(tableId), dataKey(key),
          occurrences(count), indexField(index)
    {
    }
    int read = -1;
    int write = -1;
    QString field;
    Kind kind = Edit;
    int table = 0;
    QString dataKey;
    int occurrences = 1;
    QString indexField;
};

class CTestHartPage : public CHartPage
{
public:
    CTestHartPage(CHartDeviceModule* module, QWidget* parent, int dialogId, int titleId, std::vector<TestField> fields);

    // The control of field i (its occurrence k).
    CHartControl* Control(int field, int occurrence = 0) const;

protected:
    void FillComboBoxes() override;
    void BindDataControls() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    std::vector<TestField> m_fields;
    std::vector<std::vector<CHartControl*>> m_controls;
};

// Nine pages in the TavorDX roles: factory and debug need access level 3, the log page 2.
HartModuleProfile NinePageProfile();

// A test module against the simulated TavorDX transmitter: simulator and profile started, a port
// with fast timing, the host window and document, and the module with the nine test pages
// (created by CreateModule for a user access level).
class ModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the module for a logged-in user of that access level, its pages and its link.
    void CreateModule(int userLevel, bool initHart = true);
    CTestHartPage* Page(HartPageRole role) const;
    // Requests the device received since the last call, in order.
    std::vector<int> TakeRequests();

    CHartSimulator simulator{4};
    CTavorDXSimulatorProfile profile{simulator};
    std::unique_ptr<CHartCommunication> port;
    std::unique_ptr<CExtensionTestHost> host;
    std::unique_ptr<CHartDeviceModule> module;
    // The codes of the shipped protection file.
    CTavorDXSimulatorProfile::ProtectionCode codes[3];
    QString protectionFile;

private:
    size_t m_seen = 0;
};

// Runs the action on the next modal dialog that opens (then closes it unless the action did).
void OnNextModal(std::function<void(QDialog*)> action);
// Saves the widget's picture to build/screenshots/<name>.png; false when it cannot be saved.
bool SaveScreenshot(QWidget* widget, const QString& name);
} // namespace ExtensionTest
