// The real TavorB plug-in in the test host, against the simulated TavorB transmitter on a
// pseudo-terminal: the host's document for a user of a given access level, the embedded program
// and substance databases, the plug-in's module with its pages and its link.
#pragma once

#include "ControlId.h"
#include "DialogPage.h"
#include "ExtensionTestHost.h"
#include "HartCommunication.h"
#include "HartSimulator.h"
#include "Prompt.h"
#include "TavorBSimulatorProfile.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace TavorBTest
{
QString PluginPath();

class TavorBPlugin : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The module for a logged-in user of that access level, its pages and (unless not wanted) its
    // link; the requests of the start are taken.
    void CreateModule(int userLevel, bool initHart = true);
    // The page with that German title; null without one.
    CDialogPage* Page(const QString& title) const;
    // Shows the page in the host as the transmitter page does.
    void ShowPage(CDialogPage* page);

    CHartSimulator simulator{7};
    CTavorBSimulatorProfile profile{simulator};
    std::unique_ptr<CHartCommunication> port;
    std::unique_ptr<CExtensionTestHost> host;
    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* module = nullptr;
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswerer* previousAnswerer = nullptr;
    // The codes the plug-in ships.
    uint16_t unlockCode = 0;
    uint16_t lockCode = 0;
    Tqs32Db programDb;
    CSubstanceDb substanceDb;
};
} // namespace TavorBTest
