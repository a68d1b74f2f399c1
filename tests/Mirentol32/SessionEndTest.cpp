// The end of the session while the program waits in a box: the whole program in a child process,
// its boxes shown as an operator sees them, a record loaded under its lock and the hand-over
// question open. SIGTERM, SIGHUP and the session manager's order to end each close the box and end
// the program by its exit path, which releases the lock; the session manager's request to save
// (a checkpoint) ends nothing.
#include "DocCommandsFixture.h"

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
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace
{
const TqsOrderKey kSessionKey{QStringLiteral("470012"), QStringLiteral("815001"), 3, 0};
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
    ShellTest::ShellFolder folder;
    folder.Write(QStringLiteral("Mirentol32.cfg"), "<?xml version=\"1.0\"?>\n<mirentol32-settings><tqs language=\"de\" "
                                                   "autologon=\"1\" dbconnection=\"Produktion\"/></mirentol32-settings>\n");
    ASSERT_TRUE(QFile::copy(link, folder.File(QStringLiteral("Produktion.udl"))));
    CTqsData handOver;
    handOver.NewDocument(false);
    ASSERT_EQ(handOver.WriteXml(folder.File(QStringLiteral("Dastrope_Transfer.xml")), false, false), 1);

    // The boxes are windows, as on a bench: nobody answers them.
    Platform::CPromptAnswerer* testAnswerer = Platform::InstallPromptAnswerer(nullptr);
    CMessageBoxPromptAnswerer boxes;
    Platform::CPromptAnswerer* before = Platform::SetDefaultPromptAnswerer(&boxes);
    int exitCode = -1;
    {
        CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
        CMirentol32App& app = objects.App();
        int stage = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (stage == 0 && app.m_pMainDlg && app.m_pMainDlg->isVisible())
            {
                std::cout << "loaded " << app.LoadRecord(kSessionKey, 1) << std::endl;
                Platform::PostMessage(app.m_pMainDlg, MessageId(MirentolMessage::LoadDpxFile), 0, 0);
                stage = 1;
            }
            else if (stage == 1 && QApplication::activeModalWidget() &&
                     QApplication::activeModalWidget() != app.m_pMainDlg)
            {
                std::cout << "open" << std::endl;
                stage = 2;
                if (die)
                {
                    // A checkpoint (or a log-out that may still be cancelled) asks for the data.
                    alignas(QSessionManager) char manager[sizeof(QSessionManager)] = {};
                    emit qApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager));
                    QCoreApplication::processEvents();
                    const bool running = !app.m_bExitDone && QApplication::activeModalWidget() &&
                                         !app.m_LockedRecordKey.BARC.isEmpty();
                    std::cout << "checkpoint: " << (running ? "running" : "ended") << std::endl;
                    // The session manager's order to end reaches the application as a quit event.
                    QEvent quit(QEvent::Quit);
                    QCoreApplication::sendEvent(qApp, &quit);
                }
            }
        });
        driver.start(50);
        exitCode = RunMirentol32App(app);
    }
    std::cout << "exit " << exitCode << std::endl;
    Platform::SetDefaultPromptAnswerer(before);
    Platform::InstallPromptAnswerer(testAnswerer);
    Platform::EndPrompts(false);
    g_bSystemShutdown = 0;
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

MIRENTOL_DB_ENGINES(SessionEnd);
