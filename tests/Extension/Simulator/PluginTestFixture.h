// What every test of a real plug-in shares: the simulated transmitter on a pseudo-terminal, the port
// that identified it as the host's transmitter page does, the embedded program and substance
// databases, the test host with the plug-in "<name>.so" of the build's extension folder loaded, and
// the module the host makes through the plug-in's extension for a logged-in user of some level.
// A plug-in's fixture gives its simulator profile the plug-in's shipped codes (PrepareDevice), names
// the command table that identifies the device (BaseTable) and says what it clears around the
// start of a module's link (ModuleCreated, LinkStarted).
#pragma once

#include "DialogPage.h"
#include "ExtensionTestHost.h"
#include "HartCommunication.h"
#include "HartSimulator.h"
#include "LanguageCheck.h"
#include "Prompt.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TransmitterHartModule.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// Which plug-in a fixture loads and how the host lends it.
struct PluginTestSetup
{
    // The simulator's pseudo-terminal number.
    int simulatorNumber = 0;
    // The plug-in's module name: "<plugin>.so" in the extension folder.
    QString plugin;
    // The module name its device type gives, when it is not the plug-in's name.
    QString moduleName = QString();
    // The rectangle the host gives the module's pages.
    QSize pageSize = QSize(760, 600);
    // The language the host hands the plug-in.
    QString language = QStringLiteral("de");
};

class PluginTestFixture : public ::testing::Test
{
protected:
    explicit PluginTestFixture(const PluginTestSetup& setup);

    // The folder of the built programs with their embedded databases, and its plug-in folder.
    static QString BinFolder();
    static QString ExtensionsFolder();

    // Opens the databases, prepares the device, starts the link and loads the plug-in into a new
    // host.
    void SetUp() override;
    // Locks and destroys the module, unloads the plug-in, closes the port and stops the device.
    void TearDown() override;

    // The device's tables and the plug-in's shipped codes, before the simulator starts (may assert).
    virtual void PrepareDevice() = 0;
    // The table whose command 0 identifies the device.
    virtual QByteArray BaseTable() const = 0;
    // Around the start of the link of a module made by CreateModule: after its pages are made, and
    // after InitHart (or where it would have run).
    virtual void ModuleCreated() {}
    virtual void LinkStarted() {}

    // Replaces the module by the plug-in's module for a logged-in user of that access level, with
    // its pages and (unless not wanted) its link.
    void CreateModule(int userLevel, bool initHart = true);
    // Locks the device as the host does when it closes the module, then destroys the module.
    void DestroyModule();
    // What the plug-in says of itself: its device type in edition 0, in edition 1 and in 0 again,
    // interface and plug-in version "0.1.0.0", and the device types of its module (made for a user
    // of level 1 without the link).
    void ExpectIdentity(const QString& type, const QString& editionType, const std::vector<BYTE>& deviceTypes);
    // Shows the page in the host at the host's page size, as the transmitter page does.
    void ShowPage(CDialogPage* page);
    // The requests the device received since the last call, in order.
    std::vector<int> TakeRequests();
    // The module's write of the page, stopped as the program's end stops it once the device has
    // received that many rows of the linearisation table (command 147); the write's result. The
    // module's runs are allowed again afterwards.
    BOOL WriteStoppedAfterRows(CDialogPage* page, int rows);
    // Every page of the module of a user of that level after a read of the device, once the host's
    // page area has grown past the rectangle the pages were made in (the operator's window is
    // maximised): the problems of its HART controls (HartPageCheck), each with the page's name:
    // how they stand on the page, and what they show against what the device answered (but for
    // the controls that show a value converted on purpose, by dialog id).
    // The pictures go under "<shotPrefix><level>_<page index>".
    QStringList EveryPageAfterARead(int userLevel, const QString& shotPrefix,
                                    const std::map<int, QList<int>>& converted = {});
    // The linearisation table's rows of the families whose table the device holds as percentages
    // and codes (dialog 2002): the page shows them as flows, currents and scale values.
    static std::map<int, QList<int>> LinearizationTableCells();
    // The module's page of that dialog; null when it has none.
    CDialogPage* PageOfDialog(int dialogId) const;
    // The document's values of the current device as a loaded record brings them; then every page
    // hears of the load as the host tells it.
    void LoadRecord(const std::vector<std::pair<QString, QString>>& values);
    // A record that holds another transmitter's identity under "<model>.Factory.*": how many
    // commands 155 (the unique identifier) the factory page hands a write of a user of level 3
    // (-1: it refuses the write), in six cases: the record loaded before any read; loaded after a
    // read in which the device refused 190; loaded after a read; no record but a read, then a new
    // temperature coefficient typed on the factory page; the record loaded after a read, then the
    // coefficient typed; the record loaded before any read, then the coefficient typed.
    std::vector<int> IdentityWritesAroundALoad(const QString& model);
    // Another transmitter's record beside this device: a record that holds another serial number
    // (and, with dampingKey, another damping) than the device holds (in readCommand's readField),
    // written by a user of that level with the write of the device page. What goes wrong on three
    // roads: the record loaded after a read of the device and "Nein" said to the question (in
    // German), which must name both numbers: nothing but the read of the serial number may reach
    // the device, which keeps its number and damping; the same with "Yes" (in English): the device
    // takes the record's number and damping, as a replacement transmitter of the same meter does;
    // the record loaded first and the device read afterwards: the write asks nothing and sends
    // nothing. Empty when all is well.
    struct SerialNumberRoad
    {
        int userLevel;
        int readCommand;
        QString readField;
        QString held;
        QString record;
        QString dampingKey = QString();
    };
    QStringList SerialNumberWriteProblems(const SerialNumberRoad& road);
    // What goes wrong when an operator of level 3 types a factory value: after a read in which the
    // device refused 190, a corrected temperature coefficient typed on the factory page with the
    // keys and the write pressed: the write must be refused with a box of the factory page in the
    // host's language, nothing sent and the typed value kept; once the device is read, the
    // learning phase changed with a key and written,
    // the unchanged coefficient (the field coefficientField of 190, held by the device more exactly
    // than its text of seven digits) must come back as the device held it. Both for German and
    // English; empty when all is well.
    QStringList TypedFactoryValueProblems(const QString& model, const QString& coefficientField);
    // What goes wrong when an operator of level 3 loads a record with the model's values (all a
    // read gave, with a linearisation table under "<model>.Linearization.*"), types a temperature
    // coefficient on the factory page without a read and presses the write: it must be refused
    // once, by the factory page, nothing sent. Empty when all is well.
    QStringList LoadedRecordFactoryWriteProblems(const QString& model);
    // The temperature coefficient after a read of a user of level 3 (the simulated devices hold
    // 0.0021): as the factory page shows it (with a point for the display's separator) and as the
    // document keeps it under "<model>.Factory.TemperatureCoefficient".
    std::pair<QString, QString> TemperatureCoefficientAfterARead(const QString& model);
    // The host hands the plug-in this language ("de", "en") before the module is made.
    void UseLanguage(const QString& language);
    // The plug-in's texts of the language (its translations and German string table).
    TestSupport::LanguageTexts PluginTexts(const QString& language) const;
    // What a look at every page of the module in the texts' language finds (its title and icon, as
    // the host's button shows them, its texts and cut captions), each page shown as the host shows it; the
    // pictures are "Language_<plug-in>_<dialog id>_<language>".
    QStringList PageLanguageProblems(const TestSupport::LanguageTexts& texts);
    // The host hands the plug-in the language, makes its module for an administrator (every page)
    // and looks at every page, at the test page's refusal of a trim without a measured current and
    // at the messages shown meanwhile: what the look finds.
    QStringList ModuleLanguageProblems(const QString& language);
    // The test page's trim of the 4 mA point with the measured current left empty: a refusal
    // that says why, else what is wrong.
    QStringList TrimRefusalProblems(Platform::CDefaultButtonAnswerer& answerer);

    CHartSimulator simulator;
    std::unique_ptr<CHartCommunication> port;
    std::unique_ptr<CExtensionTestHost> host;
    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* module = nullptr;
    // The embedded catalogues, lent to the host.
    Tqs32Db programDb;
    CSubstanceDb substanceDb;

private:
    PluginTestSetup m_setup;
    size_t m_seen = 0;
};

// The test that a plug-in speaks the language the host hands it, in English and in German, on the
// plug-in's fixture: every page's title, caption, group title and button in that language, the
// captions with room for their texts, and the pictures of every page in build/screenshots.
#define MIRENTOL_PLUGIN_LANGUAGE_TEST(Fixture, Name)                                                    \
    class Name : public Fixture, public ::testing::WithParamInterface<const char*>                     \
    {                                                                                                  \
    };                                                                                                 \
    TEST_P(Name, EveryPageSpeaksTheHostsLanguage)                                                      \
    {                                                                                                  \
        const QStringList problems = ModuleLanguageProblems(QLatin1String(GetParam()));                \
        EXPECT_TRUE(problems.isEmpty()) << problems.size() << " problems:\n"                           \
                                        << problems.join(QLatin1Char('\n')).toStdString();             \
    }                                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Languages, Name, ::testing::Values("en", "de"))
