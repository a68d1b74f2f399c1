// The real TavorBX plug-in in the test host, against the simulated TavorBX transmitter on a
// pseudo-terminal: the host's document for a user of a given access level, the embedded program
// and substance databases, the plug-in's module with its pages and its link. Tests reach the pages
// as the host does, through the module's slots, and their controls by id.
#pragma once

#include "ControlId.h"
#include "DialogPage.h"
#include "PluginTestFixture.h"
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

class TavorBXPlugin : public PluginTestFixture
{
protected:
    TavorBXPlugin();
    void SetUp() override;
    void TearDown() override;
    void PrepareDevice() override;
    QByteArray BaseTable() const override;
    // The requests and events of a module's link start are taken.
    void LinkStarted() override;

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

    CTavorBXSimulatorProfile profile{simulator};
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswerer* previousAnswerer = nullptr;
    // The shipped codes by class (0, 1, 2, lock).
    CTavorBXSimulatorProfile::ProtectionCode codes[4];
};

template <typename T>
T* TavorBXPlugin::Control(int pageIndex, int id) const
{
    QWidget* page = Page(pageIndex);
    return page ? Platform::FindControl<T>(page, id) : nullptr;
}
} // namespace TavorBXTest
