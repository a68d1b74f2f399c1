// The end of the session while the program waits in a box: the whole program in a child process,
// its boxes shown as an operator sees them, a record loaded under its lock and the hand-over
// question open. SIGTERM, SIGHUP and the session manager's order to end each close the box and end
// the program by its exit path, which releases the lock; the session manager's request to save
// (a checkpoint) ends nothing.
#include "DocCommandsFixture.h"
#include "OtherBench.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"

#include "MessageVocabulary.h"
#include "TqsData.h"

#include "Prompt.h"
#include "RegisteredMessages.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>

namespace
{
const TqsOrderKey kSessionKey{QStringLiteral("470012"), QStringLiteral("815001"), 3, 0};

// The whole program in a child of the test: its settings and the production database's data link
// in a program folder of its own (prepare adds files there), its boxes shown as windows, as on a
// bench, that nobody answers; drive runs on its event loops every 50 ms. Prints "exit <code>" when
// the program has ended.
void RunProgramInChild(const QString& link, const std::function<void(ShellTest::ShellFolder&)>& prepare,
                       const std::function<void(CMirentol32App&)>& drive)
{
    ShellTest::ShellFolder folder;
    folder.Write(QStringLiteral("Mirentol32.cfg"), "<?xml version=\"1.0\"?>\n<mirentol32-settings><tqs language=\"de\" "
                                                   "autologon=\"1\" dbconnection=\"Produktion\"/></mirentol32-settings>\n");
    ASSERT_TRUE(QFile::copy(link, folder.File(QStringLiteral("Produktion.udl"))));
    if (prepare)
        prepare(folder);
    Platform::CPromptAnswerer* testAnswerer = Platform::InstallPromptAnswerer(nullptr);
    CMessageBoxPromptAnswerer boxes;
    Platform::CPromptAnswerer* before = Platform::SetDefaultPromptAnswerer(&boxes);
    int exitCode = -1;
    {
        CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
        CMirentol32App& app = objects.App();
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] { drive(app); });
        driver.start(50);
        exitCode = RunMirentol32App(app);
    }
    std::cout << "exit " << exitCode << std::endl;
    Platform::SetDefaultPromptAnswerer(before);
    Platform::InstallPromptAnswerer(testAnswerer);
    Platform::EndPrompts(false);
    g_bSystemShutdown = 0;
}
} // namespace

// Runs only as a child of the test below. Prints "loaded <result>" once the record is loaded under
// its lock, "open" once the hand-over question shows, and "exit <code>" when the program has ended.
// With MIRENTOL_TEST_SESSION_END=die it then plays the session manager itself: a checkpoint first
// ("checkpoint: running" when the program went on), then the order to end.
TEST(SessionEndChild, ProgramWithABoxOpen)
{
    const QString link = qEnvironmentVariable("MIRENTOL_TEST_SESSION_LINK");
    if (link.isEmpty())
        GTEST_SKIP() << "runs only as a child of the session-end test";
    const bool die = qEnvironmentVariable("MIRENTOL_TEST_SESSION_END") == QLatin1String("die");
    const auto handOver = [](ShellTest::ShellFolder& folder) {
        CTqsData document;
        document.NewDocument(false);
        ASSERT_EQ(document.WriteXml(folder.File(QStringLiteral("Dastrope_Transfer.xml")), false, false), 1);
    };
    int stage = 0;
    RunProgramInChild(link, handOver, [&](CMirentol32App& app) {
        if (stage == 0 && app.m_pMainDlg && app.m_pMainDlg->isVisible())
        {
            std::cout << "loaded " << app.LoadRecord(kSessionKey, 1) << std::endl;
            Platform::PostMessage(app.m_pMainDlg, MessageId(MirentolMessage::LoadDpxFile), 0, 0);
            stage = 1;
        }
        else if (stage == 1 && QApplication::activeModalWidget() && QApplication::activeModalWidget() != app.m_pMainDlg)
        {
            std::cout << "open" << std::endl;
            stage = 2;
            if (die)
            {
                // A checkpoint (or a log-out that may still be cancelled) asks for the data.
                alignas(QSessionManager) char manager[sizeof(QSessionManager)] = {};
                emit qApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager));
                QCoreApplication::processEvents();
                const bool running =
                    !app.m_bExitDone && QApplication::activeModalWidget() && !app.m_LockedRecordKey.BARC.isEmpty();
                std::cout << "checkpoint: " << (running ? "running" : "ended") << std::endl;
                // The session manager's order to end reaches the application as a quit event.
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
            }
        }
    });
}

// Runs only as a child of the test below. Loads the record under its lock (prints "loaded
// <result>"), changes it, and once the file that MIRENTOL_TEST_SESSION_GO names exists saves it as
// the automation does (prints "saving", then "saved <result>"); prints "exit <code>" when the
// program has ended.
TEST(SessionEndChild, ProgramSavingARecord)
{
    const QString link = qEnvironmentVariable("MIRENTOL_TEST_SESSION_SAVE_LINK");
    if (link.isEmpty())
        GTEST_SKIP() << "runs only as a child of the session-end test";
    const QString go = qEnvironmentVariable("MIRENTOL_TEST_SESSION_GO");
    int stage = 0;
    RunProgramInChild(link, {}, [&](CMirentol32App& app) {
        if (stage == 0 && app.m_pMainDlg && app.m_pMainDlg->isVisible())
        {
            stage = 1;
            std::cout << "loaded " << app.LoadRecord(kSessionKey, 1) << std::endl;
            // The operator's change, as the page shows it.
            g_data->m_Commission.Remarks = QStringLiteral("beim Abmelden");
            app.m_pMainDlg->UpdatePageData(1, nullptr);
        }
        else if (stage == 1 && QFile::exists(go))
        {
            stage = 2;
            std::cout << "saving" << std::endl;
            std::cout << "saved " << app.SaveRecord(0) << std::endl;
        }
    });
}

class SessionEnd : public DocCommandsFixture
{
};

TEST_P(SessionEnd, ABoxOpenDoesNotKeepTheProgramFromEnding)
{
    ASSERT_TRUE(StoreOrder(kSessionKey));
    const QString link = Database().WriteDataLink(QStringLiteral("session.udl"));
    const struct
    {
        const char* name;
        const char* end;
        int signal;
    } cases[] = {
        {"SIGTERM", "signal", SIGTERM},
        {"SIGHUP", "signal", SIGHUP},
        {"the session manager's order", "die", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        TestSupport::StartSelf(child, QStringLiteral("SessionEndChild.ProgramWithABoxOpen"),
                               {{QStringLiteral("MIRENTOL_TEST_SESSION_LINK"), link},
                                {QStringLiteral("MIRENTOL_TEST_SESSION_END"), QLatin1String(c.end)},
                                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
                               false);
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        while (!output.contains("open\n") && child.state() == QProcess::Running && child.waitForReadyRead(120000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("loaded 1\n")) << output.constData() << child.readAllStandardError().constData();
        ASSERT_TRUE(output.contains("open\n")) << output.constData() << child.readAllStandardError().constData();
        if (c.signal)
        {
            EXPECT_EQ(LockRows().size(), 1) << "the program holds the record";
            ::kill(static_cast<pid_t>(child.processId()), c.signal);
        }
        const bool ended = child.waitForFinished(60000);
        if (!ended)
        {
            child.kill();
            child.waitForFinished(10000);
        }
        output += child.readAllStandardOutput();
        EXPECT_TRUE(ended) << "the program still waits in its box\n" << output.constData();
        EXPECT_TRUE(output.contains("exit 0\n")) << output.constData() << child.readAllStandardError().constData();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_TRUE(LockRows().isEmpty()) << "the lock goes with the program";
        if (!c.signal)
        {
            EXPECT_TRUE(output.contains("checkpoint: running\n")) << output.constData();
        }
    }
}

// The session ends while a save waits for another bench: the end waits for the save (the save's
// own bound), then keeps what is unsaved and releases the lock. Nothing is lost, and no lock of
// this bench is left behind for other benches to find.
TEST_P(SessionEnd, ASaveInProgressIsWaitedForAndLeavesNoLock)
{
    ASSERT_TRUE(StoreOrder(kSessionKey));
    const QString link = Database().WriteDataLink(QStringLiteral("session.udl"));
    const QString go = Folder() + QStringLiteral("/go");
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    TestSupport::StartSelf(child, QStringLiteral("SessionEndChild.ProgramSavingARecord"),
                           {{QStringLiteral("MIRENTOL_TEST_SESSION_SAVE_LINK"), link},
                            {QStringLiteral("MIRENTOL_TEST_SESSION_GO"), go},
                            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
                           false);
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray output;
    const auto waitFor = [&](const char* line) {
        while (!output.contains(line) && child.state() == QProcess::Running && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        return output.contains(line);
    };
    ASSERT_TRUE(waitFor("loaded 1\n")) << output.constData() << child.readAllStandardError().constData();
    EXPECT_EQ(LockRows().size(), 1) << "the program holds the record";
    {
        // Another bench writes the record; the program's save waits for it.
        OtherBench other(link, kSessionKey);
        ASSERT_TRUE(other.IsHolding());
        QFile(go).open(QIODevice::WriteOnly);
        ASSERT_TRUE(waitFor("saving\n")) << output.constData();
        QThread::msleep(1500);
        ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
        QThread::msleep(1000);
        other.Release();
    }
    const bool ended = child.waitForFinished(90000);
    if (!ended)
    {
        child.kill();
        child.waitForFinished(10000);
    }
    output += child.readAllStandardOutput();
    EXPECT_TRUE(ended) << output.constData();
    EXPECT_TRUE(output.contains("saved 1\n")) << output.constData() << child.readAllStandardError().constData();
    EXPECT_TRUE(output.contains("exit 0\n")) << output.constData();
    EXPECT_TRUE(LockRows().isEmpty()) << "no lock of the ended program is left";
    CTqsProductionDb db;
    CTqsData stored;
    CTqsProductionDb::SetOrderKey(stored, kSessionKey);
    ASSERT_TRUE(SUCCEEDED(db.Open(link)) && db.LoadOrder(&stored));
    EXPECT_EQ(stored.m_Commission.Remarks, QStringLiteral("beim Abmelden"));
}

MIRENTOL_DB_ENGINES(SessionEnd);
