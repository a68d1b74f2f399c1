// The configuration page on the program's objects in a program folder: its lists, the four files
// it loads and saves, the database connections (new ones, our data-link dialog, the program's
// tables in empty SQLite and MariaDB databases), and the data-link writer behind the dialog.
#include "ShellFixture.h"

#include "AutoUpdate.h"
#include "AutoUpdateSettingsDlg.h"
#include "ControlsLanguage.h"
#include "DialogTemplate.h"
#include "DynamicRecordSetOleDb.h"
#include "DataLinkDlg.h"
#include "DataSource.h"
#include "DbTestFixture.h"
#include "DialogLayoutCheck.h"
#include "DoubleFormat.h"
#include "ExternalProgramList.h"
#include "GridCtrl.h"
#include "MainWindowFixture.h"
#include "Mirentol32App.h"
#include "NewDbConnectionDlg.h"
#include "PageConfig.h"
#include "ProcessObjects.h"
#include "ProgramSettings.h"
#include "TestSupport.h"
#include "TqsData.h"
#include "UserUnitList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

using namespace ShellTest;
using Platform::CDataLink;
using Platform::DataLinkEngine;
using Platform::DataLinkProperties;

namespace PageConfigTest
{
// Runs the action on the next modal dialog of class T as soon as it shows (other dialogs are left
// alone), as an operator would answer it.
template <class T> void AnswerModal(std::function<void(T*)> action)
{
    // The timer has no parent and outlives this call, since the dialog appears only later, inside
    // the event loop of the code that opens it. Call this before the step that opens the dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // Gives null when no modal dialog is open or when it is of another class; the next tick, 5
        // ms later, looks again.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, because the action may open a further modal dialog whose
        // event loop would let this timer fire again. The timer is still emitting its signal here,
        // so it is deleted later; Qt does not carry out that deletion in a nested event loop,
        // which keeps the captured action alive while it runs.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}
} // namespace PageConfigTest

using PageConfigTest::AnswerModal;

// Runs one CPageConfig on the program's process objects without the main window. The page is built
// only when Page() is first called, so a test can set the access level, the language or the
// settings beforehand. What the program asks the operator is recorded in m_answerer, and the tests
// compare those texts.
class ConfigPage : public testing::Test
{
protected:
    // The process objects come first, because the lines after them already go through
    // GetMirentol32App() and g_data. Level 3 is the highest one the tests use, so a test sees the
    // full auto login list and the button for creating tables unless it lowers the level itself.
    void SetUp() override
    {
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        Controls::SetLanguage(QStringLiteral("de"));
        GetMirentol32App()->SetLanguage(QStringLiteral("de"));
        g_data->NewDocument(false);
        g_data->m_UserName = QStringLiteral("einrichter");
        g_data->m_AccessLevel = 3;
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
    }
    // Undone from the page outwards. The page goes before the host it was built on, as a Qt parent
    // deletes its children and m_page owns the page as well; both go before the process objects
    // the page works with.
    void TearDown() override
    {
        m_page.reset();
        m_host.reset();
        m_scope.reset();
        Controls::SetLanguage(QString());
        // The application's language set the number locale: the next tests start from the C one.
        SetNumberLocale(QLocale::c());
        m_objects.reset();
    }
    // Builds the page on the first call and returns the same one until NewPage() or TearDown()
    // drops it. A failing Create() is reported as a test failure, but the page is returned all the
    // same, so the test goes on with it.
    CPageConfig& Page()
    {
        if (!m_page)
        {
            m_host = std::make_unique<QWidget>();
            m_page = std::make_unique<CPageConfig>(m_host.get());
            m_host->resize(m_page->size());
            EXPECT_TRUE(m_page->Create());
        }
        return *m_page;
    }
    // Only drops the page; the next call of Page() builds the new one, with the level and language
    // in force by then. Widgets fetched from the old page are gone afterwards and must be fetched
    // again.
    void NewPage()
    {
        m_page.reset();
        m_host.reset();
    }
    // The tests take 0 as success for both calls. Leave() gives another value when a file could
    // not be written, and the page then stays entered, so that Leave() can be called again with
    // the same entries.
    LRESULT Enter() { return Page().OnEnterDialog(0, 0); }
    LRESULT Leave() { return Page().OnLeaveDialog(0, 0); }
    // Null when the id names no combo box on the page. The helpers below use the result unchecked,
    // so they may only be given ids of lists.
    QComboBox* List(int id) { return Platform::FindControl<QComboBox>(&Page(), id); }
    QStringList Entries(int id)
    {
        QStringList texts;
        for (int i = 0; i < List(id)->count(); ++i)
            texts << List(id)->itemText(i);
        return texts;
    }
    // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the user.
    // It is emitted by hand here, so that the page handles the new entry as the operator's choice.
    void Choose(int id, int index)
    {
        List(id)->setCurrentIndex(index);
        emit List(id)->activated(index);
    }
    // The click runs its handler before it returns, together with any modal dialog the handler
    // opens. A test that expects such a dialog has to call AnswerModal first, or nobody answers it
    // and the click does not come back.
    void Click(int id) { Platform::FindControl<QAbstractButton>(&Page(), id)->click(); }
    QStringList AskedTexts() const
    {
        QStringList texts;
        for (const Platform::PromptRequest& r : m_answerer.asked)
            texts << r.text;
        return texts;
    }
    // Reads a saved file with the external xmllint instead of the program's own reader, so an
    // error made alike in writing and reading still shows. When xmllint cannot be started the
    // result is empty, and a comparison with an expected value fails. The line end after the
    // printed value is trimmed off.
    static QString Xpath(const QString& file, const QString& expression)
    {
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
        xmllint.waitForFinished();
        return QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed();
    }

    // Declared first, so the folder is there before SetUp() creates the process objects and is
    // removed after the other members are gone.
    ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    RecordingAnswerer m_answerer;
    // Declared after m_answerer, whose address it is given, so it would also end before the
    // answerer if TearDown() had not ended it already.
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CPageConfig> m_page;
};

// The number of entries grows with the level: level n offers n + 2 of them, the entry for switched
// off and the levels 0 to n. Level 0 gives two entries, level 3 all five.
TEST_F(ConfigPage, AutoLoginOffersNoLevelAboveTheUsersOwn)
{
    const struct
    {
        int level;
        QStringList entries;
    } cases[] = {
        {0, {"nicht aktiviert", "Normal"}},
        {1, {"nicht aktiviert", "Normal", "Experte"}},
        {2, {"nicht aktiviert", "Normal", "Experte", "TERVAN-Experte"}},
        {3, {"nicht aktiviert", "Normal", "Experte", "TERVAN-Experte", "TERVAN-Admin"}},
    };
    for (const auto& c : cases)
    {
        // The level has to be set before the page is built again. Building it is enough to fill
        // the list, as this test never enters the page.
        g_data->m_AccessLevel = c.level;
        NewPage();
        EXPECT_EQ(Entries(CPageConfig::IDC_AUTO_LOGIN), c.entries) << c.level;
        // Creating tables takes level 1.
        EXPECT_EQ(!Platform::FindControl(&Page(), CPageConfig::IDC_CREATE_TABLES)->isHidden(), c.level >= 1);
    }
}

// Goes both ways: stored values to the entries shown, then picked entries to the file. A stored
// value without an entry falls back to the first one, so 999 shows "Drucker", and the auto login
// values -1 and 7 both show "nicht aktiviert".
TEST_F(ConfigPage, SettingsShownAndSaved)
{
    const struct
    {
        int printer;
        const char* shown;
        int autologon;
        const char* loginShown;
    } cases[] = {{319, "EPS", 1, "Experte"}, {999, "Drucker", -1, "nicht aktiviert"}, {177, "Drucker", 7, "nicht aktiviert"}};
    for (const auto& c : cases)
    {
        g_settings->m_general.DefaultScalePrinter = c.printer;
        g_settings->m_general.AutoLogon = c.autologon;
        // Saved as well as set, so it makes no difference whether entering the page takes the
        // values from memory or from the file.
        ASSERT_TRUE(g_settings->Save(CProgramSettings::DefaultPath()));
        ASSERT_EQ(Enter(), 0);
        EXPECT_EQ(List(CPageConfig::IDC_SCALE_OUTPUT)->currentText(), QLatin1String(c.shown)) << c.printer;
        EXPECT_EQ(List(CPageConfig::IDC_AUTO_LOGIN)->currentText(), QLatin1String(c.loginShown)) << c.autologon;
    }
    // The default output is one of the devices the scale page offers: the laser modules are hidden.
    EXPECT_EQ(Entries(CPageConfig::IDC_SCALE_OUTPUT), QStringList({"Drucker", "EPS", "Plotter"}));
    EXPECT_EQ(List(CPageConfig::IDC_LANGUAGE)->currentText(), "Deutsch");

    // Index 2 of the output list is "Plotter", saved as 321. The auto login list begins with the
    // entry for switched off, so its index is the level plus one: index 2 is "Experte" and is
    // saved as 1.
    Choose(CPageConfig::IDC_SCALE_OUTPUT, 2);
    Choose(CPageConfig::IDC_AUTO_LOGIN, 2);
    Platform::FindControl<QAbstractButton>(&Page(), CPageConfig::IDC_AUTO_SELECT_SCALE)->setChecked(false);
    Platform::FindControl<QAbstractButton>(&Page(), CPageConfig::IDC_CONVERT_UNIT_LABELS)->setChecked(true);
    ASSERT_EQ(Leave(), 0);
    // A fresh object loads the file, so the values compared below have gone through the disk and
    // are not just those left in g_settings.
    CProgramSettings saved;
    ASSERT_TRUE(saved.Load(CProgramSettings::DefaultPath()));
    EXPECT_EQ(saved.m_general.DefaultScalePrinter, 321);
    EXPECT_EQ(saved.m_general.AutoLogon, 1);
    EXPECT_FALSE(saved.m_general.AutoSelectResultScale);
    EXPECT_TRUE(saved.m_general.ConvertUnitLabels);
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageConfig")));
    EXPECT_EQ(TestSupport::DialogLayoutProblems(&Page()), QStringList());
}

// A stored default output that the list does not offer (a hidden laser module) shows the first
// entry and is kept unless the operator picks an entry, with the keys of the list.
TEST_F(ConfigPage, AStoredDefaultOutputTheListDoesNotOfferIsKeptUntilAnotherIsPicked)
{
    // 177 and 403 both show the first entry, so the text shown cannot tell a kept value from a
    // picked one. Without a key 177 is saved again; Down and Up end on the same entry but count as
    // a choice and save 180. For 403 one Down moves from "Drucker" to "EPS", which saves 319.
    const struct
    {
        int stored;
        QList<Qt::Key> keys;
        int saved;
    } cases[] = {
        {177, {}, 177},
        {403, {}, 403},
        {177, {Qt::Key_Down, Qt::Key_Up}, 180}, // "Drucker" picked again
        {403, {Qt::Key_Down}, 319},
        {321, {}, 321},
        {319, {Qt::Key_Down}, 321},
    };
    // One page serves all rows, so entering it must also forget the choice of the row before: 321
    // without a key follows a row that picked 319 and must still come out as 321.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        g_settings->m_general.DefaultScalePrinter = c.stored;
        ASSERT_TRUE(g_settings->Save(CProgramSettings::DefaultPath()));
        ASSERT_EQ(Enter(), 0);
        QComboBox* list = List(CPageConfig::IDC_SCALE_OUTPUT);
        if (c.stored == 177 || c.stored == 403)
        {
            EXPECT_EQ(list->currentText(), QStringLiteral("Drucker"));
        }
        // A key on the closed list moves the entry and emits activated, as a choice by the user
        // does. Setting the index in code would not count as picking.
        for (Qt::Key key : c.keys)
            QTest::keyClick(list, key);
        ASSERT_EQ(Leave(), 0);
        CProgramSettings saved;
        ASSERT_TRUE(saved.Load(CProgramSettings::DefaultPath()));
        EXPECT_EQ(saved.m_general.DefaultScalePrinter, c.saved);
    }
}

// Each row stores settings in the file, enters a new page, changes them or leaves them alone,
// leaves, and then compares both the file and the dialog after entering again.
TEST_F(ConfigPage, AutoUpdateSettingsOfferNoFtpAndSurviveLeavingThePage)
{
    using Dlg = CAutoUpdateSettingsDlg;
    const QString file = CPageUpdateSettings::SettingsPath();
    // In the first row the folder is typed without a slash at its end and is saved with one:
    // "/srv/updates" becomes "/srv/updates/". The empty base of the second row stays empty. In the
    // last row typedBase is null, which is allowed only because chosenProtocol -1 skips the
    // typing.
    const struct
    {
        const char* name;
        int protocol;
        const char* base;
        const char* schedule;
        int chosenProtocol; // -1: the operator changes nothing
        const char* typedBase;
        int savedProtocol;
        const char* savedBase;
    } cases[] = {
        {"http to folder", AUTOUPDATE_PROTOCOL_HTTP, "http://updates.local/tqs/", "WEEKLY|0111110|07:30", AUTOUPDATE_PROTOCOL_FILE,
         "/srv/updates", AUTOUPDATE_PROTOCOL_FILE, "/srv/updates/"},
        {"folder switched off", AUTOUPDATE_PROTOCOL_FILE, "/srv/updates/", "EVERYSTART", AUTOUPDATE_PROTOCOL_NONE, "",
         AUTOUPDATE_PROTOCOL_NONE, ""},
        // A source the page does not offer is kept as it is when the operator leaves it alone.
        {"ftp left alone", AUTOUPDATE_PROTOCOL_FTP, "ftp://updates.local/", "MANUALLY", -1, nullptr,
         AUTOUPDATE_PROTOCOL_FTP, "ftp://updates.local/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AutoUpdateSettings stored;
        stored.protocol = c.protocol;
        stored.baseDir = QString::fromLatin1(c.base);
        stored.schedule = QString::fromLatin1(c.schedule);
        stored.userName = QStringLiteral("werk");
        stored.password = QStringLiteral("geheim");
        stored.packages = QStringLiteral("tqs,dpx");
        ASSERT_TRUE(CAutoUpdate().SaveSettingsToFile(stored, file, TRUE));

        NewPage();
        ASSERT_EQ(Enter(), 0);
        Dlg* dialog = Page().AutoUpdateSettingsDialog();
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->isHidden());
        auto* protocols = Controls::GetDlgItem<QComboBox>(dialog, Dlg::IDC_PROTOCOL);
        // The protocol of an entry is kept as its item data. The same three are expected in every
        // row, so the stored FTP protocol has no entry that could be selected.
        QList<int> offered;
        for (int i = 0; i < protocols->count(); ++i)
            offered << protocols->itemData(i).toInt();
        EXPECT_EQ(offered, QList<int>({AUTOUPDATE_PROTOCOL_NONE, AUTOUPDATE_PROTOCOL_FILE, AUTOUPDATE_PROTOCOL_HTTP}));
        EXPECT_EQ(Controls::GetDlgItemText(dialog, Dlg::IDC_REMOTE_PATH), stored.baseDir);
        // Inside its group.
        const QRect group = Platform::FindControl(&Page(), CPageConfig::IDC_AUTO_UPDATE_GROUP)->geometry();
        EXPECT_TRUE(group.contains(dialog->geometry())) << dialog->geometry().x() << "," << dialog->geometry().y();

        if (c.chosenProtocol >= 0)
        {
            // The protocol is changed first and the path typed afterwards, so whatever the dialog
            // does with the path field on a change of protocol cannot overwrite the typed text.
            protocols->setCurrentIndex(protocols->findData(c.chosenProtocol));
            emit protocols->activated(protocols->currentIndex());
            Controls::SetDlgItemText(dialog, Dlg::IDC_REMOTE_PATH, QString::fromLatin1(c.typedBase));
        }
        // Looks at the stored protocol, not at the chosen one. Only the first row meets it, and
        // its picture shows the dialog after the change to a folder.
        if (c.protocol == AUTOUPDATE_PROTOCOL_HTTP)
        {
            EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageConfigAutoUpdate")));
        }
        // A command that takes the page's entries (a save, a print) leaves it as it is.
        ASSERT_EQ(Page().getData(), 1);
        EXPECT_FALSE(dialog->isHidden());
        ASSERT_EQ(Leave(), 0);
        EXPECT_TRUE(dialog->isHidden());

        // Read back by another engine object than the one that stored the settings, so only the
        // file can carry the values here.
        const AutoUpdateSettings saved = CAutoUpdate().LoadSettingsFromFile(file);
        EXPECT_EQ(saved.protocol, c.savedProtocol);
        EXPECT_EQ(saved.baseDir, QString::fromLatin1(c.savedBase));
        EXPECT_EQ(saved.schedule, stored.schedule);
        // What the dialog does not show stays as it was.
        EXPECT_EQ(saved.userName, stored.userName);
        EXPECT_EQ(saved.password, stored.password);
        EXPECT_EQ(saved.packages, stored.packages);

        // Entering again shows what was saved.
        ASSERT_EQ(Enter(), 0);
        // -1 stands for no entry selected, which is how a kept FTP source shows. The page was left
        // but not rebuilt, so the list fetched before is still the one on the page.
        EXPECT_EQ(protocols->currentIndex() < 0 ? -1 : protocols->currentData().toInt(),
                  c.savedProtocol == AUTOUPDATE_PROTOCOL_FTP ? -1 : c.savedProtocol);
        EXPECT_EQ(Controls::GetDlgItemText(dialog, Dlg::IDC_REMOTE_PATH), QString::fromLatin1(c.savedBase));
    }
}

// The choice itself writes the settings file, as Leave() is not called here. The file then says
// "en" while the running program stays at "de" until it is started again.
TEST_F(ConfigPage, LanguageChangeIsSavedAndTakesEffectAfterARestart)
{
    ASSERT_EQ(Enter(), 0);
    Choose(CPageConfig::IDC_LANGUAGE, 1);
    ASSERT_EQ(AskedTexts(), QStringList({"Die neue Sprache wird erst aktiviert, wenn Sie das Programm beenden und neu "
                                         "starten."}));
    EXPECT_EQ(m_answerer.asked[0].caption, "MIRENTOL: Information");
    CProgramSettings saved;
    ASSERT_TRUE(saved.Load(CProgramSettings::DefaultPath()));
    EXPECT_EQ(saved.m_general.Language, "en");
    EXPECT_EQ(GetAppLanguage(), "de");
    // Back to the running language: nothing to tell.
    Choose(CPageConfig::IDC_LANGUAGE, 0);
    // The recorded texts were not cleared in between, so a count that is still 1 means the second
    // choice said nothing.
    EXPECT_EQ(m_answerer.asked.size(), 1);
}

// A file that cannot be written (a folder stands in its place) is named in an error box and keeps
// the operator on the page; the other files are written all the same, and once the place is free
// the page is left without a word.
TEST_F(ConfigPage, AFileThatCannotBeWrittenIsNamedAndKeepsThePage)
{
    // The four files the page writes when it is left, each blocked in turn. A folder in the file's
    // place stops the writing even for a user with all rights, whom a read-only mark on the file
    // would not stop.
    const QString paths[] = {CUserUnitList::DefaultPath(), CExternalProgramList::DefaultPath(),
                             CPageUpdateSettings::SettingsPath(), CProgramSettings::DefaultPath()};
    const QString box = QStringLiteral("Folgende Dateien konnten nicht geschrieben werden:\n\n%1\n\nDie Änderungen "
                                       "darin sind nicht gespeichert.");
    for (const QString& blocked : paths)
    {
        SCOPED_TRACE(blocked.toStdString());
        // All four are removed before each round, so a file found after Leave() was written during
        // this round.
        for (const QString& path : paths)
            QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(blocked));
        ASSERT_EQ(Enter(), 0);
        Choose(CPageConfig::IDC_SCALE_OUTPUT, 2);
        // Drops whatever was said while entering with a blocked file, so the one box expected
        // below comes from Leave().
        m_answerer.asked.clear();
        EXPECT_NE(Leave(), 0);
        EXPECT_EQ(AskedTexts(), QStringList{box.arg(blocked)});
        EXPECT_EQ(m_answerer.asked.value(0).caption, "MIRENTOL: Fehler");
        EXPECT_FALSE(Page().AutoUpdateSettingsDialog()->isHidden()) << "the page stays as it is";
        // isFile() is false for the folder in the blocked place and must be true for the other
        // three. As each file is blocked once, this holds whether the failing one is written early
        // or late.
        for (const QString& path : paths)
            EXPECT_EQ(QFileInfo(path).isFile(), path != blocked) << qPrintable(path);

        // The refused Leave() kept the page and its entries, so the second one can write them
        // without entering again.
        ASSERT_TRUE(QDir(blocked).removeRecursively());
        m_answerer.asked.clear();
        EXPECT_EQ(Leave(), 0);
        EXPECT_TRUE(m_answerer.asked.isEmpty()) << qPrintable(AskedTexts().join('\n'));
        EXPECT_TRUE(QFileInfo(blocked).isFile());
    }

    // A language whose setting cannot be written gives no restart notice.
    ASSERT_TRUE(QFile::remove(CProgramSettings::DefaultPath()));
    ASSERT_TRUE(QDir().mkpath(CProgramSettings::DefaultPath()));
    m_answerer.asked.clear();
    Choose(CPageConfig::IDC_LANGUAGE, 1);
    EXPECT_EQ(AskedTexts(), QStringList{box.arg(CProgramSettings::DefaultPath())});
    ASSERT_TRUE(QDir(CProgramSettings::DefaultPath()).removeRecursively());
}

// Fills both lists through their files, checks how the grids show them, adds rows good and bad,
// and reads the files written on leaving with xmllint.
TEST_F(ConfigPage, UserUnitsAndExternalProgramsRoundTripThroughTheirFiles)
{
    g_userUnits->RemoveAll();
    g_userUnits->AddUnit(QStringLiteral("Fass/h"), UNIT_GROUP_VOLUME_FLOW, 0.159, 0, 0);
    g_userUnits->AddUnit(QStringLiteral("Grad R"), UNIT_GROUP_TEMPERATURE, 0.5555555555555556, 255.3722, 0);
    g_userUnits->AddUnit(QStringLiteral("lb/ft3"), UNIT_GROUP_DENSITY, 16.0185, 0, 7);
    ASSERT_TRUE(g_userUnits->Save(CUserUnitList::DefaultPath()));
    g_externalPrograms->RemoveAll();
    g_externalPrograms->AddEntry(QStringLiteral("Editor"), QStringLiteral("/usr/bin/kate %1%"), QString(), 3);
    ASSERT_EQ(g_externalPrograms->Save(CExternalProgramList::DefaultPath()), 1);

    ASSERT_EQ(Enter(), 0);
    CGridCtrl* units = Page().UnitGrid();
    // The header row 0 and the three units, in the order in which they were added.
    ASSERT_EQ(units->GetRowCount(), 4);
    EXPECT_EQ(units->GetItemText(0, 1), "phys. Größe");
    EXPECT_EQ(units->GetItemText(1, 1), "Volumendurchfluss");
    // The grid shows numbers with the German decimal comma, while the file keeps the point: the
    // same factor is read as 0.159 from the XML below.
    EXPECT_EQ(units->GetItemText(1, 2), "0,159");
    EXPECT_EQ(units->GetItemText(1, 4), "keine Flags");
    EXPECT_EQ(units->GetItemText(2, 1), "Temperatur");
    // Flags 0 has a text of its own, and 7 is shown as the bare number. The other way round, the
    // text set in row 7 below is saved as flags 1.
    EXPECT_EQ(units->GetItemText(3, 4), "7");
    EXPECT_EQ(Page().ProgramGrid()->GetItemText(1, 1), "/usr/bin/kate %1%");

    // Rows that are left out: one without a name, one with factor and offset 0, one of an unknown
    // quantity; a row in English decimals is read as well.
    Click(CPageConfig::IDC_UNIT_ADD);
    // The grid had rows 0 to 3, so the click before this one appended row 4, which stays without a
    // name. This one appends row 5, which gets a name and nothing else, and the next two append
    // rows 6 and 7.
    Click(CPageConfig::IDC_UNIT_ADD);
    units->SetItemText(5, 0, QStringLiteral("leer"));
    Click(CPageConfig::IDC_UNIT_ADD);
    units->SetItemText(6, 0, QStringLiteral("unbekannt"));
    units->SetItemText(6, 1, QStringLiteral("Helligkeit"));
    units->SetItemText(6, 2, QStringLiteral("2"));
    Click(CPageConfig::IDC_UNIT_ADD);
    units->SetItemText(7, 0, QStringLiteral("mbar"));
    units->SetItemText(7, 1, QStringLiteral("Druck"));
    units->SetItemText(7, 2, QStringLiteral("0.001"));
    units->SetItemText(7, 4, QStringLiteral("mit Dichte multiplizieren"));
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageConfigUnits")));
    ASSERT_EQ(Leave(), 0);

    const QString file = CUserUnitList::DefaultPath();
    // Three units from the start and "mbar" from row 7 make four; rows 4, 5 and 6 did not reach
    // the file.
    EXPECT_EQ(Xpath(file, QStringLiteral("count(//Unit)")), "4");
    EXPECT_EQ(Xpath(file, QStringLiteral("string(/Mirentol32-Units/VolumeFlow/Unit/@ConversionFactor)")), "0.159");
    EXPECT_EQ(Xpath(file, QStringLiteral("string(/Mirentol32-Units/Temperature/Unit/@ConversionOffset)")), "255.3722");
    EXPECT_EQ(Xpath(file, QStringLiteral("string(/Mirentol32-Units/Density/Unit/@ConversionFlags)")), "7");
    EXPECT_EQ(Xpath(file, QStringLiteral("string(/Mirentol32-Units/Pressure/Unit/@ConversionFactor)")), "0.001");
    EXPECT_EQ(Xpath(file, QStringLiteral("string(/Mirentol32-Units/Pressure/Unit/@ConversionFlags)")), "1");
    // The program list was not edited, so this shows that leaving writes its entries back
    // unchanged, with the placeholder %1% still in the command.
    const QString programs = CExternalProgramList::DefaultPath();
    EXPECT_EQ(Xpath(programs, QStringLiteral("string(//ExternalProgram/@Command)")), "/usr/bin/kate %1%");
    EXPECT_EQ(Xpath(programs, QStringLiteral("string(//ExternalProgram/@Flags)")), "3");

    // Removing asks first.
    ASSERT_EQ(Enter(), 0);
    Page().ProgramGrid()->SelectRange(1, 0, 1, 3);
    Click(CPageConfig::IDC_PROGRAM_REMOVE);
    // The recorded texts were not cleared anywhere in this test. One question in total therefore
    // also means that the rows left out on leaving were dropped without a message.
    EXPECT_EQ(AskedTexts(), QStringList({"Wollen Sie das ausgewählte Programm wirklich\naus der Liste entfernen?"}));
    EXPECT_EQ(Page().ProgramGrid()->GetRowCount(), 1);
}

TEST_F(ConfigPage, AUnitNameTheDatabaseCannotKeepIsRefusedWhereItIsTyped)
{
    // A value's unit is kept in 16 characters: a user unit's name, its "* " included, must fit.
    g_userUnits->RemoveAll();
    ASSERT_EQ(Enter(), 0);
    CGridCtrl* units = Page().UnitGrid();
    Click(CPageConfig::IDC_UNIT_ADD);
    const int row = units->GetRowCount() - 1;
    // Quantity and factor make the row complete; a row of an unknown quantity, or with factor and
    // offset 0, would be left out of the list on leaving, whatever its name.
    units->SetItemText(row, 1, QStringLiteral("Volumendurchfluss"));
    units->SetItemText(row, 2, QStringLiteral("1"));
    const struct
    {
        // The limit counts the name with its mark: the first two come to exactly 16 characters,
        // the last to 18. A refused text gives the cell back what it held before, so the last row
        // expects the name typed in the row above it, and the rows must keep their order.
        const char* typed;
        const char* kept; // the cell's text afterwards
        bool refused;
    } cases[] = {
        {"Fass je Stunde", "Fass je Stunde", false},     // 14 characters and the "* "
        {"* Fass je Minute", "* Fass je Minute", false}, // typed with its mark
        {"Barrels per hour", "* Fass je Minute", true},  // 16 and the "* "
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        m_answerer.asked.clear();
        // The editor of the last edit is gone before the next opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        units->SetFocusCell(row, 0);
        units->OnEditCell(row, 0, QPoint(-1, -1), VK_LBUTTON);
        QApplication::processEvents();
        // findChild returns the first line edit it meets below the viewport. An editor left over
        // from the previous row could be taken for the new one, which is why its deletion was
        // carried out above.
        auto* edit = units->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(units->GetItemText(row, 0), QString::fromUtf8(c.kept));
        EXPECT_EQ(AskedTexts(), c.refused ? QStringList{QString::fromUtf8(
                                                "Der Einheitenname \"%1\" ist zu lang: Die Datenbank nimmt höchstens 16 "
                                                "Zeichen auf, das vorangestellte \"* \" mitgezählt.")
                                                                  .arg(QString::fromUtf8(c.typed))}
                                          : QStringList());
        if (c.refused)
        {
            ASSERT_EQ(m_answerer.asked.size(), 1);
            EXPECT_EQ(m_answerer.asked[0].caption, "MIRENTOL: Fehler");
        }
    }
    ASSERT_EQ(Leave(), 0);
    // The name was typed with its mark, and the mark is not put in front a second time.
    ASSERT_EQ(g_userUnits->GetCount(), 1);
    EXPECT_EQ(g_userUnits->GetUnit(0).UnitName, "* Fass je Minute");
}

// Units of "UserUnits.xml" whose names the database cannot keep (typed before names were limited)
// are said when the list is read: at start and each time the settings are entered.
class UserUnitsRead : public MainWindowFixture, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(UserUnitsRead, NamesTheDatabaseCannotKeepAreSaidWhenTheListIsRead)
{
    const bool german = QLatin1String(GetParam()) == QLatin1String("de");
    // The names are added without the mark and listed with it in the message. "Fass je Stunde"
    // comes to 16 characters and fits; "Barrels per hour" comes to 18 and "Kubikfuss je Minute" to
    // 21, so only these two are named.
    g_userUnits->RemoveAll();
    g_userUnits->AddUnit(QStringLiteral("Fass je Stunde"), UNIT_GROUP_VOLUME_FLOW, 0.159, 0, 0);
    g_userUnits->AddUnit(QStringLiteral("Barrels per hour"), UNIT_GROUP_VOLUME_FLOW, 0.159, 0, 0);
    g_userUnits->AddUnit(QStringLiteral("Kubikfuss je Minute"), UNIT_GROUP_VOLUME_FLOW, 1.699, 0, 0);
    ASSERT_TRUE(g_userUnits->Save(CUserUnitList::DefaultPath()));
    // Emptied in memory after saving, so the three units counted below can only have come from the
    // file that is read at start.
    g_userUnits->RemoveAll();
    const QString said =
        german ? QStringLiteral("Diese benutzerdefinierten Einheiten haben längere Namen, als die Datenbank aufnimmt "
                                "(höchstens 16 Zeichen, das vorangestellte \"* \" mitgezählt):\n\n"
                                "* Barrels per hour\n* Kubikfuss je Minute\n\nEin Dokument mit einer dieser Einheiten "
                                "kann nicht in der Produktionsdatenbank gespeichert werden. Bitte kürzen Sie die Namen "
                                "in den Einstellungen.")
               : QStringLiteral("These user-defined units have longer names than the database holds (at most 16 "
                                "characters, the leading \"* \" included):\n\n* Barrels per hour\n"
                                "* Kubikfuss je Minute\n\nA document with one of these units cannot be saved in the "
                                "production database. Please shorten the names in the settings.");

    CreateWindow(QString(), QLatin1String(GetParam()));
    // One box names all the long units together. They are reported but not dropped: the list still
    // holds all three.
    ASSERT_EQ(AskedTexts(), QStringList({said}));
    EXPECT_EQ(m_answerer.asked[0].caption, german ? QStringLiteral("MIRENTOL: Warnung") : QStringLiteral("MIRENTOL: Warning"));
    EXPECT_EQ(g_userUnits->GetCount(), 3);

    m_answerer.asked.clear();
    m_dlg->ActivatePage(&m_dlg->m_pageConfig);
    Settle();
    EXPECT_EQ(AskedTexts(), QStringList({said}));
}

INSTANTIATE_TEST_SUITE_P(Languages, UserUnitsRead, ::testing::Values("de", "en"));

// Takes a new connection through both dialogs to its file, its entry in the list and the settings,
// then tries a name whose file is already there.
TEST_F(ConfigPage, NewConnectionsGetTheirFileAndOurDataLinkDialog)
{
    // Each character that cannot stand in a file name is replaced by one underscore, so the length
    // stays the same: "x\y?z*" gives "x_y_z_".
    EXPECT_EQ(CPageConfig::ConnectionFileName(QStringLiteral("a/b:c")), "a_b_c");
    EXPECT_EQ(CPageConfig::ConnectionFileName(QStringLiteral("x\\y?z*")), "x_y_z_");
    ASSERT_EQ(Enter(), 0);
    EXPECT_EQ(Entries(CPageConfig::IDC_CONNECTION).first(), "keine Datenbankverbindung");

    const QString database = m_folder.File(QStringLiteral("Werk.db"));
    // Without this flag a data link dialog that never opened would go unnoticed, as the checks in
    // its action would simply not run.
    bool dataLinkShown = false;
    // The second dialog opens only after the first one is accepted, so its action is armed inside
    // the first one's, before the button is clicked. Both actions capture local variables by
    // reference, which holds because they run during the Click() below.
    AnswerModal<CNewDbConnectionDlg>([&](CNewDbConnectionDlg* d) {
        auto* edit = Platform::FindControl<QLineEdit>(d, CNewDbConnectionDlg::IDC_NAME);
        EXPECT_EQ(d->focusWidget(), edit);
        EXPECT_TRUE(TestSupport::SaveScreenshot(d, QStringLiteral("NewDbConnectionDlg")));
        EXPECT_EQ(TestSupport::DialogLayoutProblems(d), QStringList());
        edit->setText(QStringLiteral("a/b:c"));
        AnswerModal<CDataLinkDlg>([&](CDataLinkDlg* link) {
            dataLinkShown = true;
            Platform::FindControl<QLineEdit>(link, CDataLinkDlg::IDC_FILE)->setText(database);
            EXPECT_TRUE(TestSupport::SaveScreenshot(link, QStringLiteral("DataLinkDlg")));
            Platform::FindControl<QPushButton>(link, 1)->click();
        });
        Platform::FindControl<QPushButton>(d, 1)->click();
    });
    Click(CPageConfig::IDC_NEW_CONNECTION);
    EXPECT_TRUE(dataLinkShown);
    EXPECT_TRUE(QFile::exists(m_folder.File(QStringLiteral("a_b_c.udl"))));
    // From here on the connection goes by the base name of its file: the list and the settings
    // hold "a_b_c", not the text that was typed.
    EXPECT_EQ(List(CPageConfig::IDC_CONNECTION)->currentText(), "a_b_c");
    EXPECT_EQ(g_settings->m_general.DbConnection, "a_b_c");
    DataLinkProperties link;
    QString error;
    ASSERT_TRUE(CDataLink::ReadFile(m_folder.File(QStringLiteral("a_b_c.udl")), link, error)) << error.toStdString();
    EXPECT_EQ(link.engine, DataLinkEngine::SQLite);
    EXPECT_EQ(link.dataSource, database);

    // A connection whose file exists keeps it and says it could not be created.
    const QByteArray existing("[oledb]\r\nProvider=SQLite;Data Source=alt.db\r\n");
    m_folder.Write(QStringLiteral("Werk.udl"), existing);
    m_answerer.asked.clear();
    // No action waits for a data link dialog here, because none may open: the existing file has to
    // end the attempt right after the name was accepted.
    AnswerModal<CNewDbConnectionDlg>([](CNewDbConnectionDlg* d) {
        Platform::FindControl<QLineEdit>(d, CNewDbConnectionDlg::IDC_NAME)->setText(QStringLiteral("Werk"));
        Platform::FindControl<QPushButton>(d, 1)->click();
    });
    Click(CPageConfig::IDC_NEW_CONNECTION);
    EXPECT_EQ(AskedTexts(), QStringList({"Die Datenbankverbindung konnte nicht erstellt werden!"}));
    EXPECT_EQ(m_answerer.asked[0].caption, "MIRENTOL: Fehler");
    EXPECT_EQ(TestSupport::ReadFile(m_folder.File(QStringLiteral("Werk.udl"))), existing);
    EXPECT_EQ(g_settings->m_general.DbConnection, "a_b_c");
    // Filling the list leaves the process's folder alone.
    Page().FillConnectionList();
    EXPECT_NE(QDir::currentPath() + QLatin1Char('/'), m_folder.Path());
    // The file that was refused as a new connection is offered after the list is filled again,
    // since the list shows the files in the folder.
    EXPECT_TRUE(Entries(CPageConfig::IDC_CONNECTION).contains("Werk"));
}

// ---- Tables and data links on both engines -----------------------------------------------------------

class ConfigPageDatabase : public ConfigPage, public testing::WithParamInterface<DbTest::Engine>
{
protected:
    // A database that is not available skips the test on a developer's machine. Under CI the skip
    // is not taken, and the assertion after it makes the test fail, so a missing server cannot
    // pass there unnoticed.
    void SetUp() override
    {
        ConfigPage::SetUp();
        m_database = std::make_unique<DbTest::CTestDatabase>(GetParam());
        if (m_database->Skipped() && !DbTest::RunningUnderCi())
            GTEST_SKIP() << m_database->Error().toStdString();
        ASSERT_TRUE(m_database->IsReady()) << m_database->Error().toStdString();
    }
    // The page and the process objects go first, so the database outlives whatever connection they
    // still hold to it.
    void TearDown() override
    {
        ConfigPage::TearDown();
        m_database.reset();
    }
    std::unique_ptr<DbTest::CTestDatabase> m_database;
};

TEST_P(ConfigPageDatabase, CreatesTheTablesOnceInAnEmptyDatabase)
{
    m_database->WriteDataLink(m_folder.File(QStringLiteral("Leer.udl")));
    ASSERT_EQ(Enter(), 0);
    Page().FillConnectionList();
    // The entry is only made current, without the activated signal, so the button has to work on
    // what the list shows.
    List(CPageConfig::IDC_CONNECTION)->setCurrentText(QStringLiteral("Leer"));
    Click(CPageConfig::IDC_CREATE_TABLES);
    // The second click meets the tables the first one created and must answer with the warning
    // instead of creating them again.
    Click(CPageConfig::IDC_CREATE_TABLES);
    EXPECT_EQ(AskedTexts(),
              QStringList({"Die MIRENTOL-Datentabellen wurden erfolgreich erstellt.",
                           "In der Datenbank sind bereits MIRENTOL-Datentabellen enthalten.\nDie Änderungen werden "
                           "nicht durchgeführt."}));
    ASSERT_EQ(m_answerer.asked.size(), 2);
    EXPECT_EQ(m_answerer.asked[0].caption, "MIRENTOL: Information");
    EXPECT_EQ(m_answerer.asked[1].caption, "MIRENTOL: Warnung");

    // Chosen as the connection, the page's leaving finds the database usable.
    ASSERT_EQ(Leave(), 0);
    EXPECT_EQ(g_settings->m_general.DbConnection, "Leer");
    EXPECT_EQ(GetMirentol32App()->TestProductionDb(0), 1);

    // A connection that cannot be opened.
    m_folder.Write(QStringLiteral("Kaputt.udl"), "[oledb]\r\nProvider=SQLite;Data Source=fehlt/nicht.db\r\n");
    // The data source lies in a folder that is not there. SQLite can create a missing file but not
    // a missing folder, so opening it fails.
    Page().FillConnectionList();
    List(CPageConfig::IDC_CONNECTION)->setCurrentText(QStringLiteral("Kaputt"));
    m_answerer.asked.clear();
    Click(CPageConfig::IDC_CREATE_TABLES);
    EXPECT_EQ(AskedTexts(), QStringList({"Die angegebene Datenbankverbindung konnte nicht geöffnet werden."}));
}

TEST_P(ConfigPageDatabase, TablesThatStillLackAColumnAfterCreatingAreNamed)
{
    // One of the program's tables is there with a column too few: creating the tables keeps it as
    // it is, so the page says what the database still lacks.
    {
        // The block ends the record set, the session and the source, in this order, before the
        // page opens the same database.
        CDataSource source;
        ASSERT_EQ(source.OpenFromInitializationString(m_database->InitString()), S_OK) << qPrintable(source.GetErrorText());
        CSession session;
        ASSERT_EQ(session.Open(source), S_OK);
        CDynamicRecordSetOleDb rs;
        // The statement runs through the same Open() that serves queries. The table gets just
        // these four columns, so DeviceFamilyId is missing in it.
        ASSERT_TRUE(rs.Open(session, QStringLiteral("CREATE TABLE tqs_orders_device (BARC VARCHAR(9) NOT NULL, "
                                                    "KOMN VARCHAR(9) NOT NULL, POSI SMALLINT NOT NULL, Revision INT NOT NULL)")))
            << qPrintable(rs.GetErrorText());
    }
    m_database->WriteDataLink(m_folder.File(QStringLiteral("Alt.udl")));
    // The box speaks the program's language; the database's own words go to the trace log.
    const struct
    {
        const char* language;
        const char* text;
        const char* caption;
    } cases[] = {
        {"de",
         "Es gab einen Fehler beim Erstellen der MIRENTOL-Datentabellen.\nDie Tabellen wurden nicht erstellt.\n\n"
         "Der Tabelle tqs_orders_device fehlt die Spalte DeviceFamilyId.",
         "MIRENTOL: Fehler"},
        {"en",
         "There was an error creating the MIRENTOL data tables.\nThe tables were not created.\n\n"
         "The table tqs_orders_device lacks the column DeviceFamilyId.",
         "MIRENTOL: Error"},
    };
    // The program's language library beside it, as its start finds it.
    GetMirentol32App()->SetResourceBaseName(QStringLiteral("Mirentol"));
    GetMirentol32App()->SetDefaultLanguage(QStringLiteral("de"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        // The program's texts and those of the controls have a language each, so both are set
        // before NewPage() makes the page be built again in that language.
        ASSERT_EQ(GetMirentol32App()->SetLanguage(QLatin1String(c.language)), 0);
        Controls::SetLanguage(QLatin1String(c.language));
        NewPage();
        // Cleared before entering, so the single text expected below also shows that entering the
        // page said nothing.
        m_answerer.asked.clear();
        ASSERT_EQ(Enter(), 0);
        Page().FillConnectionList();
        List(CPageConfig::IDC_CONNECTION)->setCurrentText(QStringLiteral("Alt"));
        // The English round runs on the database the German one left behind. A creation that
        // failed must fail in the same way when repeated, and not report that the tables are
        // already there.
        Click(CPageConfig::IDC_CREATE_TABLES);
        EXPECT_EQ(AskedTexts(), QStringList({QString::fromUtf8(c.text)}));
        ASSERT_EQ(m_answerer.asked.size(), 1);
        EXPECT_EQ(m_answerer.asked[0].caption, c.caption);
    }
}

TEST_P(ConfigPageDatabase, DataLinksAreWrittenAndReadBackWithThePasswordKeptApart)
{
    DataLinkProperties test;
    QString error;
    ASSERT_TRUE(CDataLink::ParseInitString(m_database->InitString(), test, error, m_database->Folder()))
        << error.toStdString();
    const QString udl = m_folder.File(QStringLiteral("Server.udl"));
    // Creates an empty file, which the temporary object closes again at once. The dialog must be
    // able to load a link file without content and fill it on saving.
    ASSERT_TRUE(QFile(udl).open(QIODevice::WriteOnly));
    const QString optionFile = m_folder.File(QStringLiteral("conf/Server.my.cnf"));

    CDataLinkDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(udl));
    DataLinkProperties wanted = test;
    // The password is taken out of the link and typed into its field instead, so it reaches Save()
    // only through the dialog. SQLite has neither password nor option file, so both stay empty for
    // it.
    wanted.password.clear();
    wanted.optionFile = test.engine == DataLinkEngine::MySql ? optionFile : QString();
    dialog.SetLink(wanted);
    if (test.engine == DataLinkEngine::MySql)
        Platform::FindControl<QLineEdit>(&dialog, CDataLinkDlg::IDC_PASSWORD)->setText(test.password);
    ASSERT_TRUE(dialog.Save(error)) << error.toStdString();

    DataLinkProperties read;
    ASSERT_TRUE(CDataLink::ReadFile(udl, read, error)) << error.toStdString();
    EXPECT_EQ(read.engine, test.engine);
    EXPECT_EQ(read.dataSource, test.dataSource);
    EXPECT_EQ(read.port, test.port);
    EXPECT_EQ(read.database, test.database);
    EXPECT_EQ(read.user, test.user);
    EXPECT_EQ(read.optionFile, wanted.optionFile);
    EXPECT_TRUE(read.password.isEmpty());
    // Every text contains the empty string, so with an empty password the checks below would say
    // nothing about where it was written.
    if (test.engine == DataLinkEngine::MySql && !test.password.isEmpty())
    {
        QString why;
        const QString init = CDataLink::InitStringFromText(TestSupport::ReadFile(udl), why);
        EXPECT_FALSE(init.isEmpty());
        EXPECT_FALSE(init.contains(test.password));
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(optionFile).constData(), &info), 0);
        // The lowest nine bits are the permissions: 0600 lets the owner read and write the file
        // and gives the group and others nothing.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_TRUE(TestSupport::ReadFile(optionFile).contains(test.password.toUtf8()));
    }
    // The link opens the database, the password coming from the option file.
    CDataSource source;
    EXPECT_EQ(source.OpenFromFileName(udl), S_OK) << source.GetErrorText().toStdString();
}

MIRENTOL_DB_ENGINES(ConfigPageDatabase);

TEST(DataLinkOptionFile, PasswordReplacesTheClientGroupsOwnAndKeepsTheRest)
{
    TestSupport::TempDir dir;
    // The server's group has a password line too, and the group after [client] begins with the
    // same word. Only the line inside [client] may change; comments, other groups and their order
    // must come back byte for byte.
    const QString file = dir.Write(QStringLiteral("my.cnf"), "# mine\n[mysqld]\npassword=server\n[client]\nuser=u\n"
                                                             "password=alt\n[client-mariadb]\nport=3307\n");
    QString error;
    ASSERT_TRUE(CDataLink::WriteOptionFilePassword(file, QStringLiteral(" geheim#1"), error)) << error.toStdString();
    // The new value begins with a space and contains "#", which starts a comment in an option
    // file, so it is written in quotes. The value with a semicolon written to the second file
    // needs none.
    EXPECT_EQ(TestSupport::ReadFile(file), "# mine\n[mysqld]\npassword=server\n[client]\nuser=u\n"
                                           "password=\" geheim#1\"\n[client-mariadb]\nport=3307\n");
    // This file does not exist yet, so the writer has to create it together with its [client]
    // group.
    const QString fresh = dir.File(QStringLiteral("new.cnf"));
    ASSERT_TRUE(CDataLink::WriteOptionFilePassword(fresh, QStringLiteral("x;y"), error));
    EXPECT_EQ(TestSupport::ReadFile(fresh), "[client]\npassword=x;y\n");
    // Values with ";" and quotes survive the init string.
    DataLinkProperties link;
    link.engine = DataLinkEngine::MySql;
    link.dataSource = QStringLiteral("db.werk");
    // The semicolon separates the parts of an init string and the quote encloses them, so both
    // have to be escaped. The spaces around the user name must not be trimmed on the way.
    link.database = QStringLiteral("a;b\"c");
    link.user = QStringLiteral(" x ");
    DataLinkProperties read;
    ASSERT_TRUE(CDataLink::ParseInitString(CDataLink::BuildInitString(link), read, error));
    EXPECT_EQ(read.database, link.database);
    EXPECT_EQ(read.user, link.user);
    // No provider was set in the link, so this name was derived from the engine on the way through
    // the init string.
    EXPECT_EQ(read.provider, "MariaDB");
}
