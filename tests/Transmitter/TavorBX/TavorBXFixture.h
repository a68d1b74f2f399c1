// The real TavorBX plug-in in the test host, against the simulated TavorBX transmitter on a
// pseudo-terminal: the host's document for a user of a given access level, the embedded program
// and substance databases, the plug-in's module with its pages and its link. Tests reach the pages
// as the host does, through the module's slots, and their controls by id.
#pragma once

#include "ControlId.h"
#include "DialogPage.h"
#include "ExtensionTestHost.h"
#include "HartCommunication.h"
#include "HartSimulator.h"
#include "Prompt.h"
#include "TavorBXSimulatorProfile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace TavorBXTest
{
// The pages of the module, in creation order (found by their titles).
enum PageIndex
{
    DevicePage = 0,
    ProcessConditionsPage,
    OutputValuesPage,
    OutputLimitsPage,
    TestPage,
    LinearizationPage,
    FactoryPage,
    LogPage
};

QString PluginPath();

class TavorBXPlugin : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The module for a logged-in user of that access level, its pages and (unless not wanted) its
    // link; the requests of the start are taken.
    void CreateModule(int userLevel, bool initHart = true);
    CDialogPage* Page(int index) const;
    // Whether the control shows on its page: a disabled combo box shows as its read-only twin.
    bool Shown(int pageIndex, int id) const;
    // The page's control of that id, as the Qt class it is.
    template <typename T>
    T* Control(int pageIndex, int id) const;
    QString Text(int pageIndex, int id) const;
    // The item data of a combo box's current entry (-1 without one).
    int Selected(int pageIndex, int id) const;
    // Types into an edit as an operator would (the edit's own filter applies).
    void Type(int pageIndex, int id, const QString& text);
    // Shows the page in the host as the transmitter page does.
    void ShowPage(int index);
    // Commands the device received since the last call.
    std::vector<int> TakeRequests();

    CHartSimulator simulator{6};
    CTavorBXSimulatorProfile profile{simulator};
    std::unique_ptr<CHartCommunication> port;
    std::unique_ptr<CExtensionTestHost> host;
    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* module = nullptr;
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswerer* previousAnswerer = nullptr;
    // The shipped codes by class (0, 1, 2, lock).
    CTavorBXSimulatorProfile::ProtectionCode codes[4];
    Tqs32Db programDb;
    CSubstanceDb substanceDb;

private:
    size_t m_seen = 0;
};

template <typename T>
T* TavorBXPlugin::Control(int pageIndex, int id) const
{
    QWidget* page = Page(pageIndex);
    return page ? Platform::FindControl<T>(page, id) : nullptr;
}
} // namespace TavorBXTest
