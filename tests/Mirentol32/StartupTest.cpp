// Start-up and exit of the calibration program in this process, offscreen, on a program folder of
// its own with the default catalogues and test plug-ins; questions answered by the test.
#include "ShellFixture.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "PartnerEdition.h"
#include "ProcessObjects.h"
#include "TqsData.h"

#include "DialogLayoutCheck.h"
#include "ProgramInfo.h"
#include "XMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace ShellTest;

namespace
{
// Runs the program through RunProgram on a fresh ShellFolder and checks what the run left:
// questions, exit code, trace log, plug-in record and files. A test prepares the folder first and
// can hook in through RunOptions, with beforeStart for changes ahead of the start and whileShown
// for looking at the live application. Values seen in a hook are copied to locals, because they
// are compared after RunProgram has returned. The environment, the partner flag and the shutdown
// flag belong to the process and outlive a run, so the tests that change them put them back.
const QString kSubstanceDbFailed =
    QStringLiteral("Die Messstoff-Datenbank konnte nicht geöffnet werden.\nDas Programm wird beendet.");
const QString kProgramDbFailed =
    QStringLiteral("Die Programm-Datenbank konnte nicht geöffnet werden.\nDas Programm wird beendet.");
const QString kComFailed =
    QStringLiteral("Die COM-Umgebung konnte nicht initialisiert werden.\nDas Programm wird jetzt beendet.");

// Counts lines, not occurrences: a line that holds the text twice adds one. The match is a
// case-sensitive substring, so time stamps or other prefixes in a log line do not matter.
int CountLines(const QStringList& lines, const QString& text)
{
    int n = 0;
    for (const QString& line : lines)
        if (line.contains(text))
            ++n;
    return n;
}
} // namespace

TEST(Startup, HowEachStartEnds)
{
    struct Case
    {
        const char* name;
        // May be empty, as in the first case; the loop tests it before the call, since calling an
        // empty std::function throws.
        std::function<void(const ShellFolder&)> setUp;
        bool answerYes;
        // The texts of the boxes and questions, in order: a question of the language library when
        // it contains "Ressourcen-Bibliothek".
        QStringList asked;
        bool mainWindowShown;
    };
    const QString missing = QStringLiteral("Die Ressourcen-Bibliothek für die Sprache \"en\" konnte nicht geladen werden.");
    const QString wrongVersion = QStringLiteral("Die Ressourcen-Bibliothek für die Sprache \"en\" hat nicht die richtige Version.");
    const auto english = [](const ShellFolder& f) { f.WriteSettings(QStringLiteral("en")); };
    const auto englishWithoutLibrary = [](const ShellFolder& f) {
        f.WriteSettings(QStringLiteral("en"));
        f.Remove(QStringLiteral("Mirentol_en.rcc"));
    };
    // Returns a set-up function for one library file. The inner lambda keeps only the pointer,
    // which is enough because the callers pass string literals, and those live as long as the
    // process.
    const auto englishLibrary = [](const char* built) {
        return [built](const ShellFolder& f) {
            f.WriteSettings(QStringLiteral("en"));
            f.Remove(QStringLiteral("Mirentol_en.rcc"));
            // QFile::copy does not overwrite an existing file, hence the Remove before it. A
            // failing ASSERT here leaves only this lambda; the case itself still runs on and
            // reports its own mismatches.
            ASSERT_TRUE(QFile::copy(TestBinFolder() + QLatin1String(built), f.File(QStringLiteral("Mirentol_en.rcc"))));
        };
    };
    // The Yes and No pairs share one set-up and differ only in the answer, so they show that the
    // answer alone decides whether the main window appears. In the two database cases the answer
    // is Yes and the start ends all the same.
    const Case cases[] = {
        {"everything in place", nullptr, true, {}, true},
        {"English with its library", english, true, {}, true},
        {"language library missing, Yes goes on", englishWithoutLibrary, true, {missing}, true},
        {"language library missing, No ends", englishWithoutLibrary, false, {missing}, false},
        {"language library of another version, No ends", englishLibrary("MirentolOld_en.rcc"), false, {wrongVersion}, false},
        {"language library of another version, Yes goes on", englishLibrary("MirentolOld_en.rcc"), true, {wrongVersion},
         true},
        {"language library differing in the fourth version part only", englishLibrary("MirentolPatch_en.rcc"), true, {},
         true},
        {"German looks for no library", [](const ShellFolder& f) { f.Remove(QStringLiteral("Mirentol_en.rcc")); }, true,
         {}, true},
        {"substance database missing: one box, the program database never opened",
         [](const ShellFolder& f) {
             // Opening the program database would fail too and show its own box.
             f.Remove(QStringLiteral("Messstoffdatenbank.mdb"));
             // Both files go, as in the next case, so that an attempt to open the program database
             // would add kProgramDbFailed to the list. Finding kSubstanceDbFailed alone therefore
             // shows that the start stopped before that step.
             f.Remove(QStringLiteral("TQS32DB.udl"));
             f.Remove(QStringLiteral("TQS32DB.mdb"));
         },
         true, {kSubstanceDbFailed}, false},
        {"program database missing",
         [](const ShellFolder& f) {
             f.Remove(QStringLiteral("TQS32DB.udl"));
             f.Remove(QStringLiteral("TQS32DB.mdb"));
         },
         true, {kProgramDbFailed}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that files removed or replaced by one case do not reach
        // the next, and the log holds the lines of one run.
        ShellFolder folder;
        if (c.setUp)
            c.setUp(folder);
        RunOptions options;
        options.answerYes = c.answerYes;
        const ProgramRun run = RunProgram(folder, options);

        QStringList asked;
        for (const Platform::PromptRequest& request : run.asked)
        {
            // Reduces a text to the part the table lists. A library question keeps only its first
            // line (sections 0 to 0), dropping the rest of the box. The database errors keep two
            // lines (sections 0 to 1), which is the whole of kSubstanceDbFailed, as it contains
            // one line break.
            asked << request.text.section(QLatin1Char('\n'), 0, request.text.startsWith(QLatin1String("Die Ressourcen")) ? 0 : 1);
            if (request.text.contains(QLatin1String("Ressourcen-Bibliothek")))
            {
                EXPECT_EQ(request.caption, QStringLiteral("Warnung/Warning"));
                // Masked to the button set and the icon, so other style bits, such as the default
                // button, may change without failing the test.
                EXPECT_EQ(request.style & (MB_TYPEMASK | MB_ICONMASK), MB_YESNO | MB_ICONWARNING);
                // The box must carry the English wording too, because a user whose language could
                // not be loaded may not read German.
                EXPECT_TRUE(request.text.contains(QLatin1String("The ressource-library for language \"en\"")));
            }
            else
            {
                EXPECT_EQ(request.caption, QStringLiteral("MIRENTOL: Fehler"));
                EXPECT_EQ(request.style & MB_ICONMASK, MB_ICONERROR);
            }
        }
        // Comparing whole lists also fixes the number and order of the boxes; an extra box fails
        // the case just like a missing one.
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(run.mainWindowShown, c.mainWindowShown);
        // Holds for the failed starts too: a missing database or the answer No still gives exit
        // code 0.
        EXPECT_EQ(run.exitCode, 0);
        const QStringList log = folder.LogLines();
        EXPECT_EQ(CountLines(log, QStringLiteral("Cleaning up...")), 1) << "every ending path runs the clean-up";
        EXPECT_TRUE(log.last().contains(QLatin1String("TraceLog END")));
    }
}

// Puts a plain file where the runtime folder is expected, so it cannot be used as a directory. The
// start must then end with the COM box alone, before the main window.
TEST(Startup, RuntimeFolderNotPrivateEndsWithTheComBox)
{
    ShellFolder folder;
    // Kept to be put back after the run; otherwise later tests in this process would start with
    // the path of the plain file.
    const QByteArray old = qgetenv("MIRENTOL_RUNTIME_DIR");
    // A file where the runtime folder should be.
    const QString notAFolder = folder.Write(QStringLiteral("runtime"), "a file");
    RunOptions options;
    options.beforeStart = [&](CMirentol32App&) {
        ::setenv("MIRENTOL_RUNTIME_DIR", QFile::encodeName(notAFolder).constData(), 1);
    };
    const ProgramRun run = RunProgram(folder, options);
    ::setenv("MIRENTOL_RUNTIME_DIR", old.constData(), 1);

    // ASSERT rather than EXPECT, because the next line reads element 0 and must not be reached
    // with an empty list.
    ASSERT_EQ(run.asked.size(), 1);
    EXPECT_EQ(run.asked[0].text, kComFailed);
    EXPECT_FALSE(run.mainWindowShown);
}

TEST(Startup, WhatAFullStartLeaves)
{
    ShellFolder folder;
    // Filled on purpose: only a file that had content before can show that the start empties it.
    const QString hartLog = folder.Write(QStringLiteral("Hart.log"), "12:00:01 TX 82 26 ...\n12:00:02 RX 86 ...\n");
    folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("alpha.so"));
    QString userName;
    // Starts at a value other than the expected 0, so the check below fails if the hook never ran.
    int accessLevel = -1;
    RunOptions options;
    // Everything that needs the running program is read here. Once RunProgram has returned, the
    // application object is gone, as the last check of this test confirms.
    options.whileShown = [&](CMirentol32App& app) {
        userName = g_data->m_UserName;
        accessLevel = g_data->m_AccessLevel;
        EXPECT_EQ(app.GetHelpFilePath(), folder.File(QStringLiteral("MIRENTOL_de.html")));
        // For people to look at: the main window as the start leaves it.
        QWidget* window = app.m_pMainDlg;
        QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
        EXPECT_TRUE(window->grab().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/Mirentol32_MainWindow.png")));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("MIRENTOL"));
        EXPECT_EQ(app.m_bPartnerEdition, 0);
    };
    const ProgramRun run = RunProgram(folder, options);
    ASSERT_TRUE(run.mainWindowShown);
    EXPECT_TRUE(run.asked.isEmpty()) << qPrintable(run.asked.isEmpty() ? QString() : run.asked[0].text);
    // QFileInfo also reports size 0 for a file that does not exist, so this line alone would not
    // notice a deleted log; the next test checks existence separately.
    EXPECT_EQ(QFileInfo(hartLog).size(), 0) << "the HART log is emptied at every start";
    EXPECT_EQ(userName, Platform::UserName()) << "without a login the operating-system user works";
    EXPECT_EQ(accessLevel, 0);

    // The plug-in got the words 1 to 4 before the language, word 5 after the edition flag, and the
    // document and the settings were still there when it was released.
    EXPECT_EQ(folder.RecordLines(),
              QStringList({QStringLiteral("alpha.so create TRANSMITTER-HART-ShellTest"),
                           QStringLiteral("alpha.so language de words 11110"),
                           QStringLiteral("alpha.so edition 0 words 11110"),
                           QStringLiteral("alpha.so destroy words 11111 user %1 language de").arg(userName)}));
    // Read after the run, when the log is closed. The counts of 1 below also catch a start or exit
    // step that runs twice.
    const QStringList log = folder.LogLines();
    EXPECT_EQ(CountLines(log, QStringLiteral("released alpha.so")), 0)
        << "what a plug-in writes while it is released stays out of the closed log";
    EXPECT_EQ(CountLines(log, QStringLiteral("MIRENTOL\tRevision: ")), 1);
    EXPECT_EQ(CountLines(log, QStringLiteral("Exiting application")), 1);
    EXPECT_EQ(GetMirentol32App(), nullptr);
}

TEST(Startup, HartLogIsCreatedWhenMissing)
{
    ShellFolder folder;
    RunProgram(folder);
    // Checked on its own because the size comparison that follows would pass for a missing file as
    // well.
    EXPECT_TRUE(QFileInfo::exists(folder.File(QStringLiteral("Hart.log"))));
    EXPECT_EQ(QFileInfo(folder.File(QStringLiteral("Hart.log"))).size(), 0);
}

TEST(Startup, PartnerMarkerReachesTheApplicationAndThePlugIns)
{
    ShellFolder folder;
    // The marker is written empty: its presence under this name switches the edition, not its
    // content.
    folder.Write(QStringLiteral("OstraHadrel.app"), "");
    folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("alpha.so"));
    // Neither 0 nor 1, so a hook that was never called cannot pass for either edition.
    int flag = -1;
    bool branded = false;
    RunOptions options;
    options.whileShown = [&](CMirentol32App& app) {
        flag = app.m_bPartnerEdition;
        branded = IsPartnerEdition();
    };
    RunProgram(folder, options);
    // The shared flag does not end with the application object. It is cleared before the checks,
    // so later tests start from the normal edition whatever these find.
    SetPartnerEdition(false);
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(branded) << "the shared texts follow the application's flag";
    // The digits stand for the words 1 to 5, with 1 for a word already received. At 11110 the
    // plug-in has the first four, so the edition flag arrives before word 5.
    EXPECT_TRUE(folder.RecordLines().contains(QStringLiteral("alpha.so edition 1 words 11110")));
}

// Runs the same set of files through both endings: a normal one after the main window, and one
// where the missing substance database stops the start early.
TEST(Exit, TemporaryAndHandOverFilesAreDeletedOnEveryEnd)
{
    struct Case
    {
        const char* name;
        bool startFails;
    };
    for (const Case& c : {Case{"after the main window", false}, Case{"after a start that failed", true}})
    {
        SCOPED_TRACE(c.name);
        ShellFolder folder;
        if (c.startFails)
            folder.Remove(QStringLiteral("Messstoffdatenbank.mdb"));
        const QString first = folder.Write(QStringLiteral("TQS1.tmp"), "copy 1");
        // File gives only the path and nothing is written there. Placed between two existing
        // files, it shows that a failed deletion does not stop the list: TQS3.tmp must still go.
        const QString gone = folder.File(QStringLiteral("TQS2.tmp")); // already deleted by the user
        const QString last = folder.Write(QStringLiteral("TQS3.tmp"), "copy 3");
        const QString handOver = folder.Write(QStringLiteral("Dastrope_Transfer.xml"), "<Mirentol32/>");
        RunOptions options;
        // The hand-over file is deliberately not in this list; the program has to delete it by
        // itself.
        options.beforeStart = [&](CMirentol32App& app) { app.m_tempFiles = {first, gone, last}; };
        const ProgramRun run = RunProgram(folder, options);
        EXPECT_EQ(run.mainWindowShown, !c.startFails);
        // The path in gone is left out, as that file never existed and its absence would say
        // nothing.
        for (const QString& file : {first, last, handOver})
            EXPECT_FALSE(QFileInfo::exists(file)) << qPrintable(file);
    }
}

TEST(Exit, LogOutWhileTheMainWindowIsOpenCleansUpOnce)
{
    ShellFolder folder;
    // Only the path for now. The file is written once the window is shown, so nothing done during
    // the start can be what removes it.
    const QString handOver = folder.File(QStringLiteral("Dastrope_Transfer.xml"));
    bool cleanedBeforeClosing = false;
    RunOptions options;
    options.whileShown = [&](CMirentol32App& app) {
        folder.Write(QStringLiteral("Dastrope_Transfer.xml"), "<Mirentol32/>");
        // The desktop ends the session: the program gets SIGTERM.
        ::raise(SIGTERM);
        // The signal is handled from the event loop.
        for (int i = 0; i < 100 && !app.m_bExitDone; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Evaluated inside the hook, while the window is still open. After the run the ordinary
        // exit would have cleaned up too, and the two could no longer be told apart.
        cleanedBeforeClosing = app.m_bExitDone && !QFileInfo::exists(handOver);
    };
    const ProgramRun run = RunProgram(folder, options);
    EXPECT_TRUE(run.mainWindowShown);
    EXPECT_TRUE(cleanedBeforeClosing) << "the clean-up runs at once, before the process may be ended";
    EXPECT_EQ(g_bSystemShutdown, 1);
    const QStringList log = folder.LogLines();
    // Together the three counts describe both passes: the signal is reported once and the clean-up
    // runs once, while the exit line appears twice, first for the signal and then for the program
    // entry.
    EXPECT_EQ(CountLines(log, QStringLiteral("System Shutdown event received")), 1);
    EXPECT_EQ(CountLines(log, QStringLiteral("Cleaning up...")), 1);
    EXPECT_EQ(CountLines(log, QStringLiteral("Exiting application")), 2)
        << "the program entry's own exit afterwards only says that it exits";
    // The run left this process-wide flag at 1, as checked above; without the reset the next test
    // would begin in a session that is already ending.
    g_bSystemShutdown = 0;
    Platform::EndPrompts(false);
}

TEST(Startup, AutoUpdateStepShowsTheNoticeOrReportsItsFailure)
{
    {
        // No "AutoUpdate.xml": the notice once, and the file with the next notice 30 days ahead.
        ShellFolder folder;
        folder.Remove(QStringLiteral("AutoUpdate.xml"));
        QString noticeTitle;
        // Registered before the run because the notice is modal: the start waits in it, and
        // without the accept RunProgram would not get past it.
        TestSupport::OnceModalShown([&](QDialog* notice) {
            noticeTitle = notice->windowTitle();
            notice->accept();
        });
        const ProgramRun run = RunProgram(folder);
        EXPECT_EQ(noticeTitle, QStringLiteral("Update Hinweis"));
        EXPECT_TRUE(run.mainWindowShown);
        // The notice is a dialog of its own and not a recorded question, so the list stays empty
        // although the user saw something.
        EXPECT_TRUE(run.asked.isEmpty());
        const QByteArray written = TestSupport::ReadFile(folder.File(QStringLiteral("AutoUpdate.xml")));
        EXPECT_TRUE(written.contains("protocol=\"NONE\"")) << written.constData();
        EXPECT_FALSE(written.contains("nextupdatenotify=\"1900")) << written.constData();
    }
    {
        // A source without an update list: text 66, and the program starts all the same.
        ShellFolder folder;
        // The folder "no-source/" is named but not created here, so the list cannot be read. The
        // EVERYSTART schedule makes the step due in this very run.
        folder.Write(QStringLiteral("AutoUpdate.xml"),
                     "<autoupdate><settings protocol=\"FILE\" basedir=\"" +
                         QFile::encodeName(folder.File(QStringLiteral("no-source/"))) +
                         "\" schedule=\"EVERYSTART\"/></autoupdate>");
        const ProgramRun run = RunProgram(folder);
        ASSERT_EQ(run.asked.size(), 1);
        // Only the beginning of the message is compared, so whatever follows it in the box is free
        // to differ.
        EXPECT_TRUE(run.asked[0].text.startsWith(QStringLiteral("Das AutoUpdate konnte die Update-Liste vom Server nicht")));
        EXPECT_EQ(run.asked[0].caption, QStringLiteral("MIRENTOL: Fehler"));
        EXPECT_TRUE(run.mainWindowShown);
    }
}

// A bench whose settings never chose a language speaks the user's, start after start, also after
// the settings page was opened and left (which saves the settings file), and also a new bench
// folder without a settings file whose next user speaks another language.
TEST(Startup, ALanguageNeverChosenFollowsTheUsersAcrossStartsAndTheSettingsPage)
{
    const struct
    {
        const char* name;
        bool settingsFile;
        // Null and empty are different cases here: QString() writes no attribute at all, while
        // QStringLiteral("") writes one with an empty value. Both must count as a language never
        // chosen.
        QString settingsLanguage; // null: no attribute
        const char* lang[2];      // of the two starts
        const char* expected[2];
    } cases[] = {
        {"the file a new bench gets, German user", true, QString(), {"de_DE.UTF-8", "de_DE.UTF-8"}, {"de", "de"}},
        {"an empty language stored by an earlier save, German user", true, QStringLiteral(""), {"de_DE.UTF-8", "de_DE.UTF-8"}, {"de", "de"}},
        {"an empty language stored by an earlier save, English user", true, QStringLiteral(""), {"en_US.UTF-8", "en_US.UTF-8"}, {"en", "en"}},
        {"a French user: English, the program has no French", true, QString(), {"fr_FR.UTF-8", "fr_FR.UTF-8"}, {"en", "en"}},
        {"a bench folder without a settings file, a German user and then an English one", false, QString(),
         {"de_DE.UTF-8", "en_US.UTF-8"}, {"de", "en"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // LC_ALL overrides LC_MESSAGES, which overrides LANG, and an empty value counts as unset.
        // Emptying the first two makes LANG decide, whatever the machine running the test has set.
        const TestSupport::ScopedEnv all("LC_ALL", "");
        const TestSupport::ScopedEnv messages("LC_MESSAGES", "");
        // One folder for both starts, so the second start reads the settings file that the first
        // one saved.
        ShellFolder folder;
        if (c.settingsFile)
            folder.WriteSettings(c.settingsLanguage);
        else
            folder.Remove(QStringLiteral("Mirentol32.cfg"));
        QStringList languages;
        for (int start = 0; start < 2; ++start)
        {
            // Set anew for each start and scoped to the loop body, so the language can change
            // between the two starts of one case.
            const TestSupport::ScopedEnv lang("LANG", c.lang[start]);
            RunOptions options;
            options.whileShown = [&](CMirentol32App& app) {
                languages << app.GetLanguage();
                // The operator looks at the settings page and goes back to the order page.
                app.m_pMainDlg->ActivatePage(&app.m_pMainDlg->m_pageConfig);
                // Lets the events queued by opening the settings page be handled before the page
                // is left again.
                QCoreApplication::processEvents();
                app.m_pMainDlg->ActivatePage(&app.m_pMainDlg->m_pageOrder);
            };
            const ProgramRun run = RunProgram(folder, options);
            ASSERT_TRUE(run.mainWindowShown);
            EXPECT_TRUE(run.asked.isEmpty()) << qPrintable(run.asked.isEmpty() ? QString() : run.asked[0].text);
        }
        // The last case is the telling one. If the first start had saved its "de", the second
        // would also give "de" under en_US.UTF-8; the expected pair "de", "en" requires that
        // nothing was stored.
        EXPECT_EQ(languages, QStringList({QLatin1String(c.expected[0]), QLatin1String(c.expected[1])}));
        const QByteArray saved = TestSupport::ReadFile(folder.File(QStringLiteral("Mirentol32.cfg")));
        // Guards the next check: a file that was never saved would also lack the attribute, and
        // the test would pass without having tried the settings page.
        EXPECT_TRUE(saved.contains("<tqs ")) << "the settings page saved the file: " << saved.constData();
        EXPECT_FALSE(saved.contains("language=")) << saved.constData();
    }
}
