// What the Lumo plug-in's tests share: the real plug-in loaded into the test host, the simulated
// Lumo on a pseudo-terminal with the protection codes the plug-in ships, and a module made through
// the plug-in's extension for a logged-in user of a given level.
#pragma once

#include "ExtensionTestHost.h"
#include "HartCommunication.h"
#include "HartSimulator.h"
#include "LumoSimulatorProfile.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "DialogPage.h"
#include "TransmitterHartModule.h"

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

class LumoFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The module of the plug-in for a user of that login level, its pages and (unless told
    // otherwise) its link to the simulated transmitter.
    void CreateModule(int userLevel, bool initHart = true);
    // Requests the device received since the last call, in order.
    std::vector<int> TakeRequests();
    // The page of the module at that index (null when there is none).
    CDialogPage* Page(int index) const;
    // The last value the host received under the name; "<none>" when none came.
    QString Received(const QString& name) const;
    int ReceivedCount(const QString& name) const;

    CHartSimulator simulator{11};
    CLumoSimulatorProfile profile{simulator};
    std::unique_ptr<CHartCommunication> port;
    std::unique_ptr<CExtensionTestHost> host;
    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* module = nullptr;
    // The shipped codes: unlock for classes 0, 1, 2, and the lock.
    CLumoSimulatorProfile::ProtectionCode classes[3];
    CLumoSimulatorProfile::ProtectionCode lock;
    // The embedded catalogues, lent to the host.
    Tqs32Db programDb;
    CSubstanceDb substanceDb;

private:
    size_t m_seen = 0;
};
} // namespace LumoTest
