// The TavorD plug-in as the calibration program runs it: the library loaded by the test host (which
// lends its document and the embedded program and substance databases), its module and pages, and
// the simulated TavorD transmitter (device type 214, HART 5 tables) on a pseudo-terminal.
#pragma once

#include "DialogPage.h"
#include "PluginTestFixture.h"
#include "TavorDXSimulatorProfile.h"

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

class TavorDFixture : public PluginTestFixture
{
protected:
    TavorDFixture();
    void PrepareDevice() override;
    QByteArray BaseTable() const override;
    // A module's link starts with the requests and events before it taken; the values the host
    // received during the start are dropped.
    void ModuleCreated() override;
    void LinkStarted() override;

    // The module's page of that tab index and a control on it (null when missing).
    CDialogPage* Page(int index) const;
    QWidget* Control(int page, int id) const;
    QLineEdit* Edit(int page, int id) const;
    QComboBox* Combo(int page, int id) const;
    // Shows the page at the host's page size.
    void ShowPage(int index);
    // The value of a named transmitter value of the current device ("<none>" when missing).
    QString Stored(const QString& key) const;

    CTavorDXSimulatorProfile profile{simulator, TavorDModel()};
    CTavorDXSimulatorProfile::ProtectionCode codes[3];
};
} // namespace TavorDTest
