// What the Lumo plug-in's tests share: the real plug-in loaded into the test host, the simulated
// Lumo on a pseudo-terminal with the protection codes the plug-in ships, and a module made through
// the plug-in's extension for a logged-in user of a given level.
#pragma once

#include "DialogPage.h"
#include "LumoSimulatorProfile.h"
#include "PluginTestFixture.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Texts in the messages of failed expectations.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace LumoTest
{
// The plug-in and its protection codes in the build's extension folder.
QString PluginPath();
QString ProtectionFile();
// The folder of the built programs and their embedded databases.
QString BinFolder();

// Whether the commands come in the requests in this order (others may stand between them).
bool InOrder(const std::vector<int>& requests, const std::vector<int>& commands);

class LumoFixture : public PluginTestFixture
{
protected:
    LumoFixture();
    void PrepareDevice() override;
    QByteArray BaseTable() const override;
    // The requests of a module's link start are taken.
    void LinkStarted() override;

    // The page of the module at that index (null when there is none).
    CDialogPage* Page(int index) const;
    // The last value the host received under the name; "<none>" when none came.
    QString Received(const QString& name) const;
    int ReceivedCount(const QString& name) const;

    CLumoSimulatorProfile profile{simulator};
    // The shipped codes: unlock for classes 0, 1, 2, and the lock.
    CLumoSimulatorProfile::ProtectionCode classes[3];
    CLumoSimulatorProfile::ProtectionCode lock;
};
} // namespace LumoTest
