// The real TavorB plug-in in the test host, against the simulated TavorB transmitter on a
// pseudo-terminal: the host's document for a user of a given access level, the embedded program
// and substance databases, the plug-in's module with its pages and its link.
#pragma once

#include "ControlId.h"
#include "DialogPage.h"
#include "PluginTestFixture.h"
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

class TavorBPlugin : public PluginTestFixture
{
protected:
    TavorBPlugin();
    void SetUp() override;
    void TearDown() override;
    void PrepareDevice() override;
    QByteArray BaseTable() const override;
    // The events of a module's link start are dropped.
    void LinkStarted() override;

    // The page with that German title; null without one.
    CDialogPage* Page(const QString& title) const;
    // Picks the entry with that item data in the page's list as the operator does.
    static void Pick(CDialogPage* page, int id, int data);

    CTavorBSimulatorProfile profile{simulator};
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswerer* previousAnswerer = nullptr;
    // The codes the plug-in ships.
    uint16_t unlockCode = 0;
    uint16_t lockCode = 0;
};
} // namespace TavorBTest
