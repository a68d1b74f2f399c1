// The TavorD plug-in as the calibration program runs it: the library loaded by the test host (which
// lends its document and the embedded program and substance databases), its module and pages, and
// the simulated TavorD transmitter (device type 214, HART 5 tables) on a pseudo-terminal.
#pragma once

#include "DialogPage.h"
#include "ExtensionTestHost.h"
#include "HartCommunication.h"
#include "HartSimulator.h"
#include "TavorDXSimulatorProfile.h"
#include "TransmitterHartModule.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

class QComboBox;
class QLineEdit;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace TavorDTest
{
// The command tables of the TavorD transmitter and its identity (manufacturer 69, type 214).
CTavorDXSimulatorProfile::Model TavorDModel();

class TavorDFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The plug-in's module with its pages for a user of that access level, on the link unless
    // initHart is false; the requests before it was made are taken.
    void CreateModule(int userLevel, bool initHart = true);
    void DestroyModule();
    // The module's page of that tab index and a control on it (null when missing).
    CDialogPage* Page(int index) const;
    QWidget* Control(int page, int id) const;
    QLineEdit* Edit(int page, int id) const;
    QComboBox* Combo(int page, int id) const;
    // Shows the page at the host's page size.
    void ShowPage(int index);
    // The requests the device received since the last call, in order.
    std::vector<int> TakeRequests();
    // The value of a named transmitter value of the current device ("<none>" when missing).
    QString Stored(const QString& key) const;

    CHartSimulator simulator{7};
    CTavorDXSimulatorProfile profile{simulator, TavorDModel()};
    CTavorDXSimulatorProfile::ProtectionCode codes[3];
    std::unique_ptr<CHartCommunication> port;
    std::unique_ptr<CExtensionTestHost> host;
    Tqs32Db programDb;
    CSubstanceDb substanceDb;
    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* module = nullptr;

private:
    size_t m_seen = 0;
};
} // namespace TavorDTest
