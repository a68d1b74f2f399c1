// The settings dialog (record and controls per schedule and protocol, child and modal form), the
// update notice, and the start-up calling order with its messages, notice and hand-over.
#include "AutoUpdate.h"
#include "AutoUpdateSettingsDlg.h"
#include "AutoUpdateStartup.h"
#include "ScrambleText.h"
#include "UpdateNotifyDlg.h"

#include "DialogLayoutCheck.h"
#include "TestSupport.h"

#include "DialogTemplate.h"
#include "HoverButton.h"
#include "WinAppEx.h"

#include "ControlId.h"
#include "Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using Dlg = CAutoUpdateSettingsDlg;

class AutoUpdateSettingsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_page.resize(400, 400);
        // A fixed Wednesday, 8 April 2026 at 08:00, makes the computed next update times
        // predictable. The clock is static, so TearDown puts the default back.
        CAutoUpdate::SetClock([] { return AutoUpdateTime(2026, 4, 8, 8, 0); });
    }
    void TearDown() override { CAutoUpdate::SetClock(nullptr); }

    std::unique_ptr<Dlg> Child(const char* language = "en", BOOL showProtocol = TRUE, BOOL showPath = TRUE)
    {
        CAutoUpdate engine;
        // The engine ends with this function while the dialog lives on, so the dialog must not
        // depend on it. The page is the Qt parent, but the caller's pointer is the owner: it has
        // to go before m_page, which holds for locals of a test body.
        std::unique_ptr<Dlg> dialog(
            engine.CreateSettingsDialog(QString::fromLatin1(language), &m_page, TRUE, showProtocol, showPath));
        return dialog;
    }
    // Asks whether the control would be visible once the dialog is, so the answer does not depend
    // on the page being shown.
    static bool Shown(Dlg& dialog, int id) { return Platform::FindControl(&dialog, id)->isVisibleTo(&dialog); }
    static QComboBox* Combo(Dlg& dialog, int id) { return Controls::GetDlgItem<QComboBox>(&dialog, id); }

    QWidget m_page;
};

TEST_F(AutoUpdateSettingsDialog, ShowsTheRecordPerSchedule)
{
    auto dialog = Child();
    ASSERT_TRUE(dialog);
    m_page.show();
    const struct
    {
        const char* schedule;
        // The data value of the schedule entry, not its position in the list; -1 stands for no
        // selection.
        int item;
        // The complete set of visible controls: the loop below also checks that the others in the
        // range are hidden.
        QList<int> shown;
        const char* time;
        const char* number;
        const char* numberLabel;
    } cases[] = {
        {"MANUALLY", 1, {}, "", "", ""},
        {"EVERYSTART", 2, {}, "", "", ""},
        {"DAILY|07:30", 3, {Dlg::IDC_TIME}, "07:30", "", ""},
        {"WEEKLY|1000001|07:15", 4, {Dlg::IDC_TIME, 1010, 1011, 1012, 1013, 1014, 1015, 1016}, "07:15", "", ""},
        {"MONTHLY|15|12:00", 5, {Dlg::IDC_TIME, Dlg::IDC_NUMBER}, "12:00", "15", "Day:"},
        {"INTERVAL|3|23:00", 6, {Dlg::IDC_TIME, Dlg::IDC_NUMBER}, "23:00", "3", "Interval:"},
        {"HOURLY|x", -1, {}, "", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.schedule);
        AutoUpdateSettings settings;
        settings.protocol = AUTOUPDATE_PROTOCOL_HTTP;
        settings.schedule = QString::fromLatin1(c.schedule);
        // One dialog takes all the records in turn, so leftovers would be noticed. After
        // INTERVAL|3|23:00 the unreadable HOURLY|x must leave both the time and the number empty.
        dialog->SetSettings(settings);
        QComboBox* schedule = Combo(*dialog, Dlg::IDC_SCHEDULE);
        // Without a selection currentData is invalid and toInt would give 0, so that state is
        // mapped to -1 explicitly.
        EXPECT_EQ(schedule->currentIndex() < 0 ? -1 : schedule->currentData().toInt(), c.item);
        for (int id = Dlg::IDC_TIME; id <= Dlg::IDC_SUNDAY; ++id)
        {
            // The label's visibility is not part of the table; its text is compared further down
            // where a case names one.
            if (id == Dlg::IDC_NUMBER_LABEL)
                continue;
            EXPECT_EQ(Shown(*dialog, id), c.shown.contains(id)) << id;
        }
        EXPECT_EQ(Controls::GetDlgItemText(dialog.get(), Dlg::IDC_TIME), QString::fromLatin1(c.time));
        EXPECT_EQ(Controls::GetDlgItemText(dialog.get(), Dlg::IDC_NUMBER), QString::fromLatin1(c.number));
        if (*c.numberLabel)
        {
            EXPECT_EQ(Controls::GetDlgItemText(dialog.get(), Dlg::IDC_NUMBER_LABEL), QString::fromLatin1(c.numberLabel));
        }
        if (c.item == 4)
        {
            // First and last marks: Sunday and Saturday.
            EXPECT_TRUE(Controls::GetDlgItem<QCheckBox>(dialog.get(), Dlg::IDC_SUNDAY)->isChecked());
            EXPECT_TRUE(Controls::GetDlgItem<QCheckBox>(dialog.get(), 1015)->isChecked());
            // Monday must stay unmarked, which shows that the marks are assigned to the right days
            // and not merely counted.
            EXPECT_FALSE(Controls::GetDlgItem<QCheckBox>(dialog.get(), Dlg::IDC_MONDAY)->isChecked());
            TestSupport::SaveScreenshot(&m_page, QStringLiteral("AutoUpdateSettingsDlg_child_weekly"));
            EXPECT_EQ(TestSupport::DialogLayoutProblems(dialog.get()), QStringList());
        }
        // Taken back unchanged, the schedule text is the same.
        if (c.item > 0)
        {
            // Left out for the unreadable schedule, for which no selected entry exists to build a
            // text from.
            EXPECT_EQ(dialog->GetSettings().schedule, settings.schedule);
        }
    }
}

TEST_F(AutoUpdateSettingsDialog, TakesControlsIntoTheRecord)
{
    auto dialog = Child("de");
    ASSERT_TRUE(dialog);
    m_page.show();
    const struct
    {
        int protocol;
        const char* typed;
        // For HTTP and FILE, backslashes become slashes and one closing slash is added unless it
        // is already there. With protocol NONE the text stays as typed, and an empty path stays
        // empty instead of turning into a lone slash.
        const char* stored;
    } paths[] = {
        {AUTOUPDATE_PROTOCOL_HTTP, "http:\\\\server\\updates", "http://server/updates/"},
        {AUTOUPDATE_PROTOCOL_FILE, "/srv\\updates", "/srv/updates/"},
        {AUTOUPDATE_PROTOCOL_FILE, "/srv/updates/", "/srv/updates/"},
        {AUTOUPDATE_PROTOCOL_NONE, "as\\typed", "as\\typed"},
        {AUTOUPDATE_PROTOCOL_HTTP, "", ""},
    };
    for (const auto& p : paths)
    {
        AutoUpdateSettings settings;
        settings.protocol = p.protocol;
        // The protocol of the record decides how the typed path is rewritten, so it is set anew
        // before each path is entered.
        dialog->SetSettings(settings);
        Controls::SetDlgItemText(dialog.get(), Dlg::IDC_REMOTE_PATH, QString::fromLatin1(p.typed));
        EXPECT_EQ(dialog->GetSettings().baseDir, QString::fromLatin1(p.stored)) << p.typed;
    }

    // Changing the schedule gives a new next update time; changing only the protocol keeps it.
    AutoUpdateSettings settings;
    settings.protocol = AUTOUPDATE_PROTOCOL_HTTP;
    settings.schedule = QStringLiteral("DAILY|07:30");
    // A date far beyond the fixed clock makes a recalculation visible: DAILY|07:30 would otherwise
    // give 9 April 2026.
    settings.nextAutoUpdate = AutoUpdateTime(2030, 1, 1);
    dialog->SetSettings(settings);
    QComboBox* protocol = Combo(*dialog, Dlg::IDC_PROTOCOL);
    // The cast makes findData compare with an int, the type in which the list entries are read
    // elsewhere in these tests.
    protocol->setCurrentIndex(protocol->findData(int(AUTOUPDATE_PROTOCOL_FILE)));
    AutoUpdateSettings taken = dialog->GetSettings();
    EXPECT_EQ(taken.protocol, AUTOUPDATE_PROTOCOL_FILE);
    EXPECT_EQ(taken.nextAutoUpdate, AutoUpdateTime(2030, 1, 1));
    QComboBox* schedule = Combo(*dialog, Dlg::IDC_SCHEDULE);
    // Picking an entry in the list must rearrange the controls by itself, without another
    // SetSettings. Entry 4 is the weekly schedule, which shows the day boxes and hides the number.
    schedule->setCurrentIndex(schedule->findData(4));
    EXPECT_TRUE(Shown(*dialog, Dlg::IDC_MONDAY));
    EXPECT_FALSE(Shown(*dialog, Dlg::IDC_NUMBER));
    Controls::SetDlgItemText(dialog.get(), Dlg::IDC_TIME, QStringLiteral("06:00"));
    Controls::GetDlgItem<QCheckBox>(dialog.get(), Dlg::IDC_MONDAY)->setChecked(true);
    taken = dialog->GetSettings();
    // The seven marks begin with Sunday, so Monday alone is the second one.
    EXPECT_EQ(taken.schedule, QStringLiteral("WEEKLY|0100000|06:00"));
    // The clock stands on Wednesday 8 April, so the next Monday is 13 April, at the time typed
    // above. The 2030 date has been replaced because the schedule text changed.
    EXPECT_EQ(taken.nextAutoUpdate, AutoUpdateTime(2026, 4, 13, 6, 0));
    schedule->setCurrentIndex(schedule->findData(6));
    // The dialog was created with "de", so labels that change with the schedule have to come in
    // German too, not only the fixed ones.
    EXPECT_EQ(Controls::GetDlgItemText(dialog.get(), Dlg::IDC_NUMBER_LABEL), QStringLiteral("Intervall:"));
    EXPECT_EQ(Controls::GetDlgItemText(dialog.get(), Dlg::IDC_SCHEDULE_LABEL), QStringLiteral("Update-Plan:"));
    TestSupport::SaveScreenshot(&m_page, QStringLiteral("AutoUpdateSettingsDlg_child_de_interval"));
}

TEST_F(AutoUpdateSettingsDialog, ProtocolTheListDoesNotOfferIsKept)
{
    auto dialog = Child();
    ASSERT_TRUE(dialog);
    dialog->SetFtpAllowed(FALSE);
    QComboBox* protocol = Combo(*dialog, Dlg::IDC_PROTOCOL);
    // With FTP disallowed the list holds none, FILE and HTTP.
    EXPECT_EQ(protocol->count(), 3);
    EXPECT_EQ(protocol->itemText(0), QStringLiteral("none"));
    EXPECT_EQ(protocol->itemData(1).toInt(), int(AUTOUPDATE_PROTOCOL_FILE));
    AutoUpdateSettings settings;
    settings.protocol = AUTOUPDATE_PROTOCOL_FTP;
    settings.baseDir = QStringLiteral("ftp://server/updates/");
    dialog->SetSettings(settings);
    // The record's protocol has no entry in the list, so nothing is selected. GetSettings must
    // then return the protocol it was given and not treat the missing selection as "none", or
    // merely opening the page would switch updates off.
    EXPECT_EQ(protocol->currentIndex(), -1);
    EXPECT_EQ(dialog->GetSettings().protocol, AUTOUPDATE_PROTOCOL_FTP) << "leaving the page keeps FTP";
    protocol->setCurrentIndex(protocol->findData(int(AUTOUPDATE_PROTOCOL_HTTP)));
    EXPECT_EQ(dialog->GetSettings().protocol, AUTOUPDATE_PROTOCOL_HTTP) << "another pick is taken";
}

TEST_F(AutoUpdateSettingsDialog, HiddenRowsTakeNoRoom)
{
    auto full = Child("en", TRUE, TRUE);
    // Both dialogs sit on the same page with the same language and differ only in the two row
    // switches, so the smaller height comes from the hidden rows.
    auto bare = Child("en", FALSE, FALSE);
    ASSERT_TRUE(full && bare);
    EXPECT_FALSE(Shown(*bare, Dlg::IDC_PROTOCOL));
    EXPECT_FALSE(Shown(*bare, Dlg::IDC_REMOTE_PATH));
    EXPECT_LT(bare->height(), full->height());
    EXPECT_EQ(bare->parentWidget(), &m_page);
    EXPECT_FALSE(bare->isWindow()) << "a child inside the page";
    bare->EnableDialog(FALSE);
    EXPECT_FALSE(bare->isEnabled());
    // Tried on the other dialog, because disabling the whole of the first one disables its
    // controls too and would hide a failure here.
    full->EnableRemotePath(FALSE);
    EXPECT_FALSE(Platform::FindControl(full.get(), Dlg::IDC_REMOTE_PATH)->isEnabled());
}

TEST_F(AutoUpdateSettingsDialog, ModalFormSavesOnlyWithItsButton)
{
    CAutoUpdate engine;
    std::unique_ptr<Dlg> dialog(engine.CreateSettingsDialog(QStringLiteral("fr"), nullptr, FALSE, TRUE, TRUE));
    ASSERT_TRUE(dialog);
    AutoUpdateSettings settings;
    settings.protocol = AUTOUPDATE_PROTOCOL_FILE;
    settings.baseDir = QStringLiteral("/srv/updates/");
    settings.schedule = QStringLiteral("EVERYSTART");
    dialog->SetSettings(settings);
    bool stayedOpen = false;
    // Must be registered before DoModal, which does not return until the dialog is closed. The
    // checks therefore run inside the callback, while the dialog is open.
    TestSupport::OnceModalShown(
        [&](QDialog* shown)
        {
            // The dialog was requested in "fr", yet English texts are expected.
            EXPECT_EQ(shown->windowTitle(), QStringLiteral("AutoUpdate Settings"));
            EXPECT_EQ(Controls::GetDlgItemText(shown, Dlg::IDC_SAVE).remove(QLatin1Char('&')), QStringLiteral("Save"));
            TestSupport::SaveScreenshot(shown, QStringLiteral("AutoUpdateSettingsDlg_modal"));
            EXPECT_EQ(TestSupport::DialogLayoutProblems(shown), QStringList());
            auto* path = Controls::GetDlgItem<QLineEdit>(shown, Dlg::IDC_REMOTE_PATH);
            path->setFocus();
            path->setText(QStringLiteral("/srv/new"));
            // QDialog by default accepts or rejects on these keys. A key the line edit does not
            // consume travels up to the dialog, so sending it to the focused control tests the
            // real path; the line edit stands in when no control has the focus.
            for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)})
            {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : path, &press);
            }
            // Noted before the click below, since saving closes the dialog.
            stayedOpen = shown->isVisible();
            Controls::GetDlgItem<QPushButton>(shown, Dlg::IDC_SAVE)->click();
        });
    EXPECT_EQ(dialog->DoModal(), 1);
    EXPECT_TRUE(stayedOpen) << "Return and Escape do not close it";
    // The path typed in the modal form gets its closing slash just as in the child form.
    EXPECT_EQ(dialog->GetSettings().baseDir, QStringLiteral("/srv/new/"));
}

TEST(UpdateNotice, ShowsTheProgramAndTheLink)
{
    CUpdateNotifyDlg notice;
    notice.m_strUrl = QStringLiteral("https://www.penlovar.example/download");
    ASSERT_TRUE(notice.CreateWindowOnly());
    notice.show();
    const QString text = notice.GetTextControl()->GetText();
    EXPECT_TRUE(text.contains(QStringLiteral("<b>MIRENTOL</b>")));
    EXPECT_TRUE(text.contains(QStringLiteral("href='https://www.penlovar.example/download'")));
    // A remaining dollar sign would mean that a placeholder in the text was not replaced.
    EXPECT_FALSE(text.contains(QLatin1Char('$')));
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("Update Hinweis"));
    TestSupport::SaveScreenshot(&notice, QStringLiteral("UpdateNotifyDlg"));
    EXPECT_EQ(TestSupport::DialogLayoutProblems(&notice), QStringList());
}

// Answers every question with its default button and keeps the texts.
class CStartupAnswerer : public Platform::CPromptAnswerer
{
public:
    uint32_t Answer(const Platform::PromptRequest& request) override
    {
        asked << request.text;
        return 1;
    }
    // Tests that expect an undisturbed start check that this list is empty, and the failure test
    // looks up the reported text in it.
    QStringList asked;
};

class AutoUpdateStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_dir.Path() + QStringLiteral("/prog/");
        QDir().mkpath(m_folder);
        QDir().mkpath(m_dir.Path() + QStringLiteral("/src"));
        CAutoUpdate::SetProgramFolder(m_folder);
        CAutoUpdate::SetClock([] { return AutoUpdateTime(2026, 4, 8, 8, 0); });
        // The former answerer is kept and put back in TearDown, which runs before the members are
        // destroyed, so no pointer to m_answerer stays installed after the test.
        m_previous = Platform::InstallPromptAnswerer(&m_answerer);
    }
    void TearDown() override
    {
        Platform::InstallPromptAnswerer(m_previous);
        CAutoUpdate::SetProgramFolder(QString());
        CAutoUpdate::SetClock(nullptr);
    }
    void Settings(const char* schedule, const QString& base)
    {
        AutoUpdateSettings settings;
        settings.protocol = AUTOUPDATE_PROTOCOL_FILE;
        settings.baseDir = base;
        settings.schedule = QString::fromLatin1(schedule);
        // One week before the fixed clock, so a stored schedule such as DAILY is due on the first
        // run.
        settings.nextAutoUpdate = AutoUpdateTime(2026, 4, 1);
        CAutoUpdate().SaveSettingsToFile(settings, m_folder + QStringLiteral("AutoUpdate.xml"), TRUE);
    }
    // Reads the file back through a new engine, so the tests see what was really saved and not
    // what an engine still has in memory.
    AutoUpdateSettings Stored() { return CAutoUpdate().LoadSettingsFromFile(m_folder + QStringLiteral("AutoUpdate.xml")); }
    void List(const QByteArray& entries)
    {
        m_dir.Write(QStringLiteral("src/AutoUpdateList.xml"), "<autoupdate>" + entries + "</autoupdate>");
    }
    // True means that the updater has taken over, as in the last test; false means that the start
    // goes on, even after a failed update.
    bool Run() { return RunStartupAutoUpdate(m_app, kMirentolAutoUpdateTexts, nullptr, nullptr, m_folder); }

    TestSupport::TempDir m_dir;
    QString m_folder;
    CWinAppEx m_app{QStringLiteral("AutoUpdateTestModule")};
    CStartupAnswerer m_answerer;
    Platform::CPromptAnswerer* m_previous = nullptr;
};

TEST_F(AutoUpdateStartup, SwitchedOffShowsTheNoticeEvery30Days)
{
    int notices = 0;
    for (int run = 0; run < 2; ++run)
    {
        // No settings file exists yet, so the first run has to show the notice. The handler is
        // registered for that run only; a notice in the second run would find nobody to accept it.
        if (run == 0)
            TestSupport::OnceModalShown([&](QDialog* shown) { ++notices; shown->accept(); });
        EXPECT_FALSE(Run());
    }
    EXPECT_EQ(notices, 1);
    const AutoUpdateSettings stored = Stored();
    EXPECT_EQ(stored.protocol, AUTOUPDATE_PROTOCOL_NONE);
    // Thirty days after the fixed clock: 8 April 08:00 becomes 8 May 08:00. The second run still
    // happens on 8 April and therefore stays quiet.
    EXPECT_EQ(stored.nextUpdateNotify, AutoUpdateTime(2026, 5, 8, 8, 0));
    EXPECT_TRUE(m_answerer.asked.isEmpty());
}

TEST_F(AutoUpdateStartup, DueUpdateInstallsAndStoresTheNextTime)
{
    Settings("DAILY|06:00", m_dir.Path() + QStringLiteral("/src/"));
    m_dir.Write(QStringLiteral("src/new.dat"), "new");
    // The entry names no destination, so the file lands in the program folder under its source
    // name.
    List("<updateentry source=\"" + ScrambleText(QStringLiteral("new.dat")).toUtf8() + "\" flags=\"FILE\" hash=\"" +
         QCryptographicHash::hash("new", QCryptographicHash::Md5).toHex() + "\"/>");
    EXPECT_FALSE(Run());
    EXPECT_EQ(TestSupport::ReadFile(m_folder + QStringLiteral("new.dat")), "new");
    // At 08:00 today's 06:00 has already passed, so the next time is tomorrow, 9 April, and not a
    // later slot counted from the old date of 1 April.
    EXPECT_EQ(Stored().nextAutoUpdate, AutoUpdateTime(2026, 4, 9, 6, 0));
    EXPECT_TRUE(m_answerer.asked.isEmpty());
    // Not due again before then: nothing is fetched.
    QFile::remove(m_folder + QStringLiteral("new.dat"));
    EXPECT_FALSE(Run());
    // The clock has not moved, so the stored time still lies ahead and the deleted file must not
    // come back.
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("new.dat")));
}

TEST_F(AutoUpdateStartup, FailuresAreReportedAndStartUpGoesOn)
{
    const struct
    {
        const char* name;
        const char* base;
        QByteArray list;
        // The number of the string resource that the message must show. A list that cannot be
        // loaded and an entry that fails have different texts.
        int textId;
    } cases[] = {
        {"no list", "/nonexistent/updates/", QByteArray(), 66},
        {"an entry fails", "src", "<updateentry source=\"" + ScrambleText(QStringLiteral("gone.dat")).toUtf8() + "\" flags=\"FILE\"/>", 64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The answerer lives as long as the fixture, so without this the second case would also
        // count the message of the first.
        m_answerer.asked.clear();
        // The word "src" stands for the source folder of this test, whose path is known only at
        // run time; other values are used as they are. EVERYSTART makes each case due regardless
        // of the time stored by the one before.
        Settings("EVERYSTART", QString::fromLatin1(c.base) == QLatin1String("src") ? m_dir.Path() + QStringLiteral("/src/")
                                                                                   : QString::fromLatin1(c.base));
        List(c.list);
        EXPECT_FALSE(Run());
        // Stops the test here if the message is missing, since the next line reads the first
        // element.
        ASSERT_EQ(m_answerer.asked.size(), 1);
        EXPECT_EQ(m_answerer.asked[0], m_app.GetString(c.textId));
    }
}

TEST_F(AutoUpdateStartup, LockedProgramHandsOverToTheUpdater)
{
    Settings("EVERYSTART", m_dir.Path() + QStringLiteral("/src/"));
    const QString program = m_folder + QStringLiteral("Runner");
    QFile::copy(QStringLiteral("/bin/sleep"), program);
    // The owner gets write permission, so replacing the file is refused because the program is
    // running and not because of its mode. Linux does not allow a running executable to be opened
    // for writing.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess running;
    // Thirty seconds keep the file locked well beyond the update run; the process is killed as
    // soon as Run returns.
    running.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted(5000));
    m_dir.Write(QStringLiteral("src/Runner"), "#!/bin/sh\n");
    List("<updateentry id=\"runner\" source=\"" + ScrambleText(QStringLiteral("Runner")).toUtf8() +
         "\" flags=\"FILE|UPDATE_EXISTING|IGNORE_VERSION\" hash=\"" +
         QCryptographicHash::hash("#!/bin/sh\n", QCryptographicHash::Md5).toHex() + "\"/>");
    const QString record = m_dir.File(QStringLiteral("started"));
    // A small script plays the updater and writes its second argument to a file, which is how the
    // test learns what it was started with.
    m_dir.Write(QStringLiteral("prog/AutoUpdate"), "#!/bin/sh\necho \"$2\" > \"" + record.toUtf8() + "\"\n");
    QFile::setPermissions(m_folder + QStringLiteral("AutoUpdate"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(Run());
    running.kill();
    running.waitForFinished(5000);
    // The locked entry is handed over by its id and not by its file name, one per line with a
    // Windows line end.
    EXPECT_EQ(TestSupport::ReadFile(m_folder + QStringLiteral("SharedFiles.tmp")), "runner\r\n");
    // The script runs as a process of its own and may finish after Run returns, so the test polls
    // for its output up to 100 times 50 ms, about five seconds.
    for (int i = 0; i < 100 && TestSupport::ReadFile(record).isEmpty(); ++i)
        QThread::msleep(50);
    // The updater is told which program to start again: the program folder plus the name of the
    // running executable without its extension. Trimming removes the line end that echo adds.
    EXPECT_EQ(TestSupport::ReadFile(record).trimmed(),
              (m_folder + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()).toUtf8());
    EXPECT_TRUE(m_answerer.asked.isEmpty());
}
