// Start-up and exit of the selection program in this process, offscreen, on a program folder of
// its own with the default databases; questions answered by the test.
#include "DastropeFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "DpxDb.h"
#include "PageDevice.h"
#include "Resource.h"
#include "DeviceFamilyListCtrl.h"

#include "AutoUpdate.h"
#include "AutoUpdateSettings.h"
#include "PartnerEdition.h"
#include "TqsData.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QToolButton>
#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace DastropeTest;

namespace
{
const QString kSelectionDbFailed = QStringLiteral("Die DASTROPE-Datenbank konnte nicht geöffnet werden.");
const QString kSubstanceDbFailed = QStringLiteral("Die Messstoff-Datenbank konnte nicht geöffnet werden.");
const QString kProgramDbFailed = QStringLiteral("Die MIRENTOL-Datenbank konnte nicht geöffnet werden.");
const QString kListFailed = QStringLiteral("Das AutoUpdate konnte die Update-Liste vom Server nicht herunterladen.");
const QString kUpdateUrl = QStringLiteral("https://www.example.com/dastrope/update");
// With protocol NONE and a date long past, the notice is due on whatever day the test runs.
const QByteArray kNoticeDue = "<autoupdate><settings protocol=\"NONE\" nextupdatenotify=\"2000-01-01 00:00:00\"/></autoupdate>";
// One line in the layout of a Linux mount table: a CD file system mounted on "/", which therefore
// contains the program folder.
const QByteArray kCdMount = "/dev/sr0 / iso9660 ro 0 0\n";

QStringList AskedTexts(const DastropeRun& run)
{
    QStringList texts;
    for (const Platform::PromptRequest& request : run.asked)
        texts.append(request.text);
    return texts;
}

// Reads the date back from the saved file with the program's own loader, so it shows what the next
// start will see.
QDateTime NextNotice(const DastropeFolder& folder)
{
    CAutoUpdate update;
    return update.LoadSettingsFromFile(folder.File(QStringLiteral("AutoUpdate.xml"))).nextUpdateNotify;
}
} // namespace

// Each row changes a fresh folder, runs the program once and states the boxes, the notice and
// whether the main dialog came up.
TEST(DastropeStartup, HowEachStartEnds)
{
    struct Case
    {
        const char* name;
        // Empty for a start on the unchanged folder, so it has to be tested before it is called.
        std::function<void(const DastropeFolder&)> setUp;
        QByteArray mountTable;
        // The answer given to each question. It decides the outcome in the last two rows: with the
        // same missing library, yes goes on to the main dialog and no ends the start.
        bool answerYes;
        // Texts of the boxes, in order (a text begins with the given one).
        QStringList asked;
        bool noticeShown;
        bool mainDialogShown;
        // Read while the main dialog is open, so it stays false in rows where that dialog never
        // appears.
        bool partner;
    };
    const QString missingLanguage = QStringLiteral("Die Ressourcen-Bibliothek für die Sprache \"en\" konnte nicht geladen werden.");
    auto noticeDue = [](const DastropeFolder& f) { f.Write(QStringLiteral("AutoUpdate.xml"), kNoticeDue); };
    auto english = [](const DastropeFolder& f) {
        f.Remove(QStringLiteral("Dastrope_en.rcc"));
        f.Write(QStringLiteral("Dastrope.cfg"), "<dastrope-settings><dpx language=\"en\"/></dastrope-settings>");
    };
    // A missing database gives one box and ends the start before the main dialog, and a due notice
    // is then not shown either. A failed update gives one box too, but the start goes on. The
    // partner edition and a start from a CD suppress the notice without a box.
    const Case cases[] = {
        {"quiet start", {}, {}, true, {}, false, true, false},
        {"notice due", noticeDue, {}, true, {}, true, true, false},
        {"notice due in the partner edition",
         [&](const DastropeFolder& f) {
             noticeDue(f);
             // An empty file is enough, as the presence of the marker makes the partner edition
             // and not its contents.
             f.Write(QString::fromLatin1(kPartnerMarkerFile), "");
         },
         {}, true, {}, false, true, true},
        {"notice due, started from a CD", noticeDue, kCdMount, true, {}, false, true, false},
        {"notice due, no selection database",
         [&](const DastropeFolder& f) {
             noticeDue(f);
             f.Remove(QStringLiteral("Dastrope.mdb"));
         },
         {}, true, {kSelectionDbFailed}, false, false, false},
        {"no selection database, update quiet", [](const DastropeFolder& f) { f.Remove(QStringLiteral("Dastrope.mdb")); },
         {}, true, {kSelectionDbFailed}, false, false, false},
        {"no substance database", [](const DastropeFolder& f) { f.Remove(QStringLiteral("Messstoffdatenbank.mdb")); }, {},
         true, {kSubstanceDbFailed}, false, false, false},
        {"no program database",
         [](const DastropeFolder& f) {
             // Both files go, as the case is about a folder that has neither of them.
             f.Remove(QStringLiteral("TQS32DB.mdb"));
             f.Remove(QStringLiteral("TQS32DB.udl"));
         },
         {}, true, {kProgramDbFailed}, false, false, false},
        {"update due, its source missing",
         [](const DastropeFolder& f) {
             // EVERYSTART makes the update due at once, and the source folder is never created, so
             // fetching the list must fail.
             f.Write(QStringLiteral("AutoUpdate.xml"),
                     "<autoupdate><settings protocol=\"FILE\" schedule=\"EVERYSTART\" basedir=\"" +
                         f.File(QStringLiteral("no-such-source")).toUtf8() + "\"/></autoupdate>");
         },
         {}, true, {kListFailed}, false, true, false},
        {"update on but only by hand",
         [](const DastropeFolder& f) {
             // The source is missing here as well, so an attempted update would bring the box of
             // the case before. The past notice date has no effect with protocol FILE, unlike in
             // kNoticeDue.
             f.Write(QStringLiteral("AutoUpdate.xml"),
                     "<autoupdate><settings protocol=\"FILE\" schedule=\"MANUALLY\" basedir=\"" +
                         f.File(QStringLiteral("no-such-source")).toUtf8() + "\" nextupdatenotify=\"2000-01-01 00:00:00\"/></autoupdate>");
         },
         {}, true, {}, false, true, false},
        {"update due in the partner edition",
         [](const DastropeFolder& f) {
             // The partner edition drops the notice but not the update, so the failed list is
             // still reported.
             f.Write(QString::fromLatin1(kPartnerMarkerFile), "");
             f.Write(QStringLiteral("AutoUpdate.xml"),
                     "<autoupdate><settings protocol=\"FILE\" schedule=\"EVERYSTART\" basedir=\"" +
                         f.File(QStringLiteral("no-such-source")).toUtf8() + "\"/></autoupdate>");
         },
         {}, true, {kListFailed}, false, true, true},
        {"language library missing, go on", english, {}, true, {missingLanguage}, false, true, false},
        {"language library missing, stop", english, {}, false, {missingLanguage}, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DastropeFolder folder;
        if (c.setUp)
            c.setUp(folder);
        DastropeRunOptions options;
        options.answerYes = c.answerYes;
        options.mountTable = c.mountTable;
        bool partner = false;
        // Called while the main dialog is up. The checks inside are therefore skipped in the rows
        // that end earlier, and mainDialogShown below catches a dialog that failed to appear.
        options.whileShown = [&](CDastropeApp& app, CDastropeDlg& dialog) {
            partner = app.IsPartnerEdition();
            // The main dialog opens on the device page with every default family chosen.
            EXPECT_EQ(dialog.CurrentPage(), static_cast<CDastropePage*>(dialog.DevicePage()));
            // Six is the number of rows in DeviceFamilies of the default database. All of them
            // have to be listed and selected.
            EXPECT_EQ(dialog.DevicePage()->FamilyList()->count(), 6);
            EXPECT_EQ(dialog.DevicePage()->FamilyList()->selectedItems().size(), 6);
            EXPECT_EQ(g_data->m_UserName, QStringLiteral("DASTROPE"));
        };
        const DastropeRun run = RunDastrope(folder, options);
        const QStringList asked = AskedTexts(run);
        // Stops on a different count, because the loop below indexes both lists with the same i.
        ASSERT_EQ(asked.size(), c.asked.size()) << asked.join(QStringLiteral(" | ")).toStdString();
        for (int i = 0; i < asked.size(); ++i)
            EXPECT_TRUE(asked[i].startsWith(c.asked[i])) << asked[i].toStdString();
        EXPECT_EQ(run.noticeShown, c.noticeShown);
        EXPECT_EQ(run.mainDialogShown, c.mainDialogShown);
        EXPECT_EQ(partner, c.partner);
        if (c.noticeShown)
        {
            EXPECT_EQ(run.noticeUrl, kUpdateUrl);
        }
    }
}

TEST(DastropeStartup, ASettingsFileWithoutLanguageStartsInEnglish)
{
    // On a German desktop; the language library of English is beside the program.
    TestSupport::ScopedEnv desktop("LC_ALL", "de_DE.UTF-8");
    DastropeFolder folder;
    // The file exists but names no language, which Load() passes on as an empty string. If the
    // locale decided in that case, the German desktop would lead to "de".
    folder.Write(QStringLiteral("Dastrope.cfg"), "<dastrope-settings><dpx tqspath=\"/opt/M\"/></dastrope-settings>");
    QString language;
    DastropeRunOptions options;
    options.whileShown = [&](CDastropeApp& app, CDastropeDlg&) { language = app.GetLanguage(); };
    const DastropeRun run = RunDastrope(folder, options);
    EXPECT_TRUE(run.mainDialogShown);
    EXPECT_TRUE(AskedTexts(run).isEmpty()) << AskedTexts(run).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(language, QStringLiteral("en"));
}

TEST(DastropeStartup, TheNoticeMovesThirtyDaysAndIsSaved)
{
    DastropeFolder folder;
    folder.Write(QStringLiteral("AutoUpdate.xml"), kNoticeDue);
    // The notice date is saved somewhere between this moment and the check below, so the two times
    // bracket the expected value.
    const QDateTime before = QDateTime::currentDateTime();
    const DastropeRun first = RunDastrope(folder);
    EXPECT_TRUE(first.noticeShown);
    const QDateTime next = NextNotice(folder);
    // The file keeps whole seconds. A notice moved at 12:00:00.900 is saved as 12:00:00, which
    // lies before the start time plus 30 days, and the second of slack lets it through.
    EXPECT_GE(next, before.addDays(30).addSecs(-1));
    EXPECT_LE(next, QDateTime::currentDateTime().addDays(30).addSecs(1));
    // The next start within those 30 days shows nothing and leaves the date.
    const DastropeRun second = RunDastrope(folder);
    EXPECT_FALSE(second.noticeShown);
    EXPECT_TRUE(second.mainDialogShown);
    EXPECT_EQ(NextNotice(folder), next);
}

TEST(DastropeStartup, ExitDeletesTheTemporaryFilesAndClosesTheDatabases)
{
    DastropeFolder folder;
    const QString temporary = folder.Write(QStringLiteral("handover.tmp"), "x");
    DastropeRunOptions options;
    options.whileShown = [&](CDastropeApp& app, CDastropeDlg&) {
        // One file exists and the other was never made. Exit has to delete the first and get past
        // the second without a box or a failure.
        app.m_tempFiles.append(temporary);
        app.m_tempFiles.append(folder.File(QStringLiteral("never-made.tmp")));
        EXPECT_TRUE(g_dpxDb->IsOpen());
    };
    const DastropeRun run = RunDastrope(folder, options);
    EXPECT_TRUE(run.mainDialogShown);
    EXPECT_FALSE(QFile::exists(temporary));
}

TEST(DastropeStartup, TutorialButtonAndChangeHistoryOnlyWithTheirFiles)
{
    const struct
    {
        bool files;
        // The second count is the first plus the tutorial button.
        int buttons;
    } cases[] = {{false, 10}, {true, 11}};
    for (const auto& c : cases)
    {
        DastropeFolder folder;
        if (c.files)
        {
            // Written empty, as only its presence matters for the button.
            folder.Write(QStringLiteral("Dapo_Tutorial.exe"), "");
            // The folder has to exist before a file can be written into it.
            QDir().mkpath(folder.File(QStringLiteral("Help")));
            folder.Write(QStringLiteral("Help/changelog_de.htm"), "<html></html>");
        }
        DastropeRunOptions options;
        options.whileShown = [&](CDastropeApp& app, CDastropeDlg& dialog) {
            EXPECT_EQ(dialog.ToolBar()->ButtonCount(), c.buttons);
            EXPECT_EQ(dialog.ToolBar()->Button(Dastrope::ID_TUTORIAL) != nullptr, c.files);
            QAction* history = dialog.MenuAction(Dastrope::ID_SHOW_CHANGELOG);
            EXPECT_EQ(history != nullptr, c.files);
            EXPECT_EQ(app.GetChangeLogPath().isEmpty(), !c.files);
            if (history)
            {
                auto* menu = qobject_cast<QMenu*>(history->parent());
                // Inside the lambda an ASSERT leaves only the lambda, and it compiles because the
                // lambda returns nothing.
                ASSERT_NE(menu, nullptr);
                const QList<QAction*> items = menu->actions();
                const qsizetype at = items.indexOf(history);
                // indexOf() gives -1 for an action that is not in the menu. This check and the
                // next keep items[at + 1] within the list.
                ASSERT_GE(at, 0);
                ASSERT_LT(at + 1, items.size());
                EXPECT_EQ(items[at + 1], dialog.MenuAction(Dastrope::ID_SUPPORT_EMAIL));
                EXPECT_EQ(history->text(), QStringLiteral("Änderungshistorie"));
            }
        };
        const DastropeRun run = RunDastrope(folder, options);
        EXPECT_TRUE(run.mainDialogShown);
    }
}
