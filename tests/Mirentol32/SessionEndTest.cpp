// The end of the session while the program waits in a box: the whole program in a child process,
// its boxes shown as an operator sees them, a record loaded under its lock and the hand-over
// question open. SIGTERM, SIGHUP and the session manager's order to end each close the box and end
// the program by its exit path, which releases the lock; the session manager's request to save
// (a checkpoint) ends nothing.
#include "DocCommandsFixture.h"
#include "OtherBench.h"
#include "StoppableServer.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"

#include "MessageVocabulary.h"
#include "TqsData.h"
#include "TqsDataXml.h"
#include "TqsProductionDb.h"

#include "ProgramInfo.h"
#include "Prompt.h"
#include "RecordingAnswerer.h"
#include "TestSupport.h"
#include "RegisteredMessages.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>

namespace
{
const TqsOrderKey kSessionKey{QStringLiteral("470012"), QStringLiteral("815001"), 3, 0};
// Another position of the same order.
const TqsOrderKey kOtherSessionKey{QStringLiteral("470012"), QStringLiteral("815001"), 4, 0};
// The file a copy of the record takes beside an XML file of its order's name.
const QString kSessionCopyName = QStringLiteral("470012_815001_0003_2.xml");

// The whole program in a child of the test: its settings and the production database's data link
// in a program folder of its own (prepare adds files there), its boxes shown as windows, as on a
// bench, that nobody answers; drive runs on its event loops every 50 ms. Prints "exit <code>" when
// the program has ended; after (when given) then looks at the program folder.
void RunProgramInChild(const QString& link, const std::function<void(ShellTest::ShellFolder&)>& prepare,
                       const std::function<void(CMirentol32App&)>& drive,
                       const std::function<void(ShellTest::ShellFolder&)>& after = {})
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
    if (after)
        after(folder);
    Platform::SetDefaultPromptAnswerer(before);
    Platform::InstallPromptAnswerer(testAnswerer);
    Platform::EndPrompts(false);
    g_bSystemShutdown = 0;
}

// The child test of that name started with these variables, without a window system, and the lines
// it prints: WaitFor reads them until one is there (true), the child ended or the time ran out.
struct ChildProgram
{
    ChildProgram(const QString& test, QList<QPair<QString, QString>> variables)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        variables.append({QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")});
        TestSupport::StartSelf(process, test, variables, false);
        started = process.waitForStarted(10000);
    }
    bool WaitFor(const char* line, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!output.contains(line) && process.state() == QProcess::Running && clock.elapsed() < ms &&
               process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, ms - clock.elapsed()))))
            output += process.readAllStandardOutput();
        return output.contains(line);
    }
    // The time since the order to end, taken once the program was waited for; a program still
    // running then is stopped. Its last lines go to output.
    qint64 Ended(const QElapsedTimer& sinceOrder)
    {
        const qint64 ms = sinceOrder.elapsed();
        if (process.state() != QProcess::NotRunning)
        {
            process.kill();
            process.waitForFinished(10000);
        }
        output += process.readAllStandardOutput();
        return ms;
    }
    QProcess process;
    QByteArray output;
    bool started = false;
};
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

// Runs only as a child of the tests below. Prints "folder <path>" (the program folder, where a
// kept copy goes), loads the record under its lock (prints "loaded <result>" and "revisions <n>"),
// changes it, and once the file that MIRENTOL_TEST_SESSION_GO names exists saves it as the
// automation does (prints "saving", then "saved <result>"); prints "exit <code>" when the program
// has ended, then what its folder keeps of the record: "copy <file>: <revisions> <last revision's
// user> <remarks>" for each copy (", named in the log" when the trace log names it) or "copy none",
// and "folder seen".
// With MIRENTOL_TEST_SESSION_OPERATORS_FILE the operator saved the record as an XML file of its
// order's name beside the program before (prints "operator's file kept" when it is there as it
// was). MIRENTOL_TEST_SESSION_BOUND_MS gives the session's end another bound.
TEST(SessionEndChild, ProgramSavingARecord)
{
    const QString link = qEnvironmentVariable("MIRENTOL_TEST_SESSION_SAVE_LINK");
    if (link.isEmpty())
        GTEST_SKIP() << "runs only as a child of the session-end test";
    const QString go = qEnvironmentVariable("MIRENTOL_TEST_SESSION_GO");
    if (const int bound = qEnvironmentVariableIntValue("MIRENTOL_TEST_SESSION_BOUND_MS"); bound > 0)
        CMirentol32App::SetEndOfSessionBound(bound);
    const QString copyName = CMirentol32App::OrderFileName(kSessionKey.BARC, kSessionKey.KOMN, kSessionKey.POSI);
    QByteArray operatorsFile;
    if (qEnvironmentVariableIsSet("MIRENTOL_TEST_SESSION_OPERATORS_FILE"))
    {
        CTqsData saved;
        saved.NewDocument(false);
        CTqsProductionDb::SetOrderKey(saved, kSessionKey);
        saved.m_Commission.Remarks = QStringLiteral("vom Bediener gespeichert");
        operatorsFile = CTqsDataXml::Write(saved, false);
    }
    const auto keepOperatorsFile = [&](ShellTest::ShellFolder& folder) {
        if (!operatorsFile.isEmpty())
            folder.Write(copyName, operatorsFile);
    };
    const auto printCopies = [&](ShellTest::ShellFolder& folder) {
        const QStringList logged = folder.LogLines();
        bool any = false;
        for (const QString& file : QDir(folder.Path()).entryList({copyName.chopped(4) + QLatin1Char('*')}, QDir::Files, QDir::Name))
        {
            const QString path = folder.File(file);
            if (!operatorsFile.isEmpty() && file == copyName && TestSupport::ReadFile(path) == operatorsFile)
            {
                std::cout << "operator's file kept" << std::endl;
                continue;
            }
            any = true;
            CTqsData copy;
            if (copy.ReadXml(path) != 1)
            {
                std::cout << "copy " << qPrintable(file) << ": unreadable" << std::endl;
                continue;
            }
            std::cout << "copy " << qPrintable(file) << ": " << copy.m_Security.Revisions.size() << ' '
                      << qPrintable(copy.GetLastRevisionUser()) << ' ' << qPrintable(copy.m_Commission.Remarks)
                      << (logged.filter(path).isEmpty() ? "" : ", named in the log") << std::endl;
        }
        if (!any)
            std::cout << "copy none" << std::endl;
        std::cout << "folder seen" << std::endl;
    };
    int stage = 0;
    RunProgramInChild(link, keepOperatorsFile, [&](CMirentol32App& app) {
        if (stage == 0 && app.m_pMainDlg && app.m_pMainDlg->isVisible())
        {
            stage = 1;
            std::cout << "folder " << qPrintable(GetAppFolder()) << std::endl;
            std::cout << "loaded " << app.LoadRecord(kSessionKey, 1) << std::endl;
            std::cout << "revisions " << g_data->m_Security.Revisions.size() << std::endl;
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
    }, printCopies);
}

// Runs only as a child of the test below. Loads the record under its lock (prints "loaded <result>"),
// and once the file that MIRENTOL_TEST_SESSION_GO names exists loads another one (prints "loading",
// then "loaded again <result>"); prints "exit <code>" when the program has ended.
TEST(SessionEndChild, ProgramLoadingARecord)
{
    const QString link = qEnvironmentVariable("MIRENTOL_TEST_SESSION_LOAD_LINK");
    if (link.isEmpty())
        GTEST_SKIP() << "runs only as a child of the session-end test";
    const QString go = qEnvironmentVariable("MIRENTOL_TEST_SESSION_GO");
    int stage = 0;
    RunProgramInChild(link, {}, [&](CMirentol32App& app) {
        if (stage == 0 && app.m_pMainDlg && app.m_pMainDlg->isVisible())
        {
            stage = 1;
            std::cout << "loaded " << app.LoadRecord(kSessionKey, 1) << std::endl;
        }
        else if (stage == 1 && QFile::exists(go))
        {
            stage = 2;
            std::cout << "loading" << std::endl;
            std::cout << "loaded again " << app.LoadRecord(kOtherSessionKey, 1) << std::endl;
        }
    });
}

// Runs only as a child of the test below. Loads the record under its lock (prints "loaded <result>"),
// changes it, and once the file that MIRENTOL_TEST_SESSION_GO names exists closes the main window as
// "Datei" -> "Beenden" does, answering "Nein" to the question whether to save (prints "exiting");
// prints "exit <code>" when the program has ended, then "copy kept" or "copy none" for the file
// beside the program that unsaved work goes to.
TEST(SessionEndChild, ProgramExitingWithoutSaving)
{
    const QString link = qEnvironmentVariable("MIRENTOL_TEST_SESSION_EXIT_LINK");
    if (link.isEmpty())
        GTEST_SKIP() << "runs only as a child of the session-end test";
    const QString go = qEnvironmentVariable("MIRENTOL_TEST_SESSION_GO");
    TestSupport::RecordingAnswerer operatorSays;
    operatorSays.answers << IDNO;
    int stage = 0;
    RunProgramInChild(
        link, {},
        [&](CMirentol32App& app) {
            if (stage == 0 && app.m_pMainDlg && app.m_pMainDlg->isVisible())
            {
                stage = 1;
                std::cout << "loaded " << app.LoadRecord(kSessionKey, 1) << std::endl;
                g_data->m_Commission.Remarks = QStringLiteral("verworfen");
                app.m_pMainDlg->UpdatePageData(1, nullptr);
                app.MarkWorkUnsaved();
            }
            else if (stage == 1 && QFile::exists(go))
            {
                stage = 2;
                Platform::InstallPromptAnswerer(&operatorSays);
                std::cout << "exiting" << std::endl;
                app.m_pMainDlg->close();
            }
        },
        [](ShellTest::ShellFolder& folder) {
            const bool kept =
                QFile::exists(folder.File(CMirentol32App::OrderFileName(kSessionKey.BARC, kSessionKey.KOMN, kSessionKey.POSI)));
            std::cout << (kept ? "copy kept" : "copy none") << std::endl;
        });
}

class SessionEnd : public DocCommandsFixture
{
};

// The operator exits without saving while another session holds the lock table (LOCK TABLES), and
// the session ends (SIGTERM) during the exit's release: the release goes on within the end's bound
// and removes the lock row once the table is free, and the work the operator dropped is not kept.
TEST_P(SessionEnd, TheEndDuringTheExitsReleaseReleasesAndKeepsNothingDropped)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server holds a table for another session";
    ASSERT_TRUE(StoreOrder(kSessionKey));
    const QString link = Database().WriteDataLink(QStringLiteral("session.udl"));
    const QString go = Folder() + QStringLiteral("/go");
    ChildProgram child(QStringLiteral("SessionEndChild.ProgramExitingWithoutSaving"),
                       {{QStringLiteral("MIRENTOL_TEST_SESSION_EXIT_LINK"), link}, {QStringLiteral("MIRENTOL_TEST_SESSION_GO"), go}});
    ASSERT_TRUE(child.started);
    ASSERT_TRUE(child.WaitFor("loaded 1\n", 60000)) << child.output.constData() << child.process.readAllStandardError().constData();
    EXPECT_EQ(LockRows().size(), 1) << "the program holds the record";
    {
        HeldTable held(link, QStringLiteral("tqs_record_locks"));
        ASSERT_TRUE(held.IsHolding());
        QFile(go).open(QIODevice::WriteOnly);
        EXPECT_TRUE(child.WaitFor("exiting\n", 60000)) << child.output.constData();
        QThread::msleep(1500);
        ::kill(static_cast<pid_t>(child.process.processId()), SIGTERM);
        QThread::msleep(3000);
    }
    if (!child.process.waitForFinished(CMirentol32App::EndOfSessionBound() + 30000))
    {
        child.process.kill();
        child.process.waitForFinished(10000);
    }
    child.output += child.process.readAllStandardOutput();
    EXPECT_TRUE(child.output.contains("exit 0\n")) << child.output.constData() << child.process.readAllStandardError().constData();
    EXPECT_TRUE(child.output.contains("copy none\n")) << "the dropped work is not kept\n" << child.output.constData();
    EXPECT_EQ(LockRows(), QStringList()) << "no lock of the ended program is left";
}

// The session ends (SIGTERM) while the operator has changed the record loaded, beside an XML file of
// the record's order name that the operator saved: the work is kept in a file of its own, named in
// the trace log, and the operator's file stays as it was.
TEST_P(SessionEnd, TheEndKeepsUnsavedWorkBesideTheOperatorsFileOfTheOrder)
{
    if (GetEngine() != DbTest::Engine::SQLite)
        GTEST_SKIP() << "what lies beside the program does not depend on the engine";
    ASSERT_TRUE(StoreOrder(kSessionKey));
    ChildProgram child(QStringLiteral("SessionEndChild.ProgramSavingARecord"),
                       {{QStringLiteral("MIRENTOL_TEST_SESSION_SAVE_LINK"), Database().WriteDataLink(QStringLiteral("session.udl"))},
                        {QStringLiteral("MIRENTOL_TEST_SESSION_GO"), Folder() + QStringLiteral("/never")},
                        {QStringLiteral("MIRENTOL_TEST_SESSION_OPERATORS_FILE"), QStringLiteral("1")}});
    ASSERT_TRUE(child.started);
    // The record loaded, with its revisions: the program then holds the operator's change.
    const QRegularExpression loadedLine(QStringLiteral("loaded 1\nrevisions (\\d+)\n"));
    QRegularExpressionMatch loaded;
    QElapsedTimer clock;
    clock.start();
    while (!(loaded = loadedLine.match(QString::fromUtf8(child.output))).hasMatch() &&
           child.process.state() == QProcess::Running && clock.elapsed() < 60000)
    {
        child.process.waitForReadyRead(1000);
        child.output += child.process.readAllStandardOutput();
    }
    ASSERT_TRUE(loaded.hasMatch()) << child.output.constData() << child.process.readAllStandardError().constData();
    const QString revisions = loaded.captured(1);
    ::kill(static_cast<pid_t>(child.process.processId()), SIGTERM);
    QElapsedTimer sinceOrder;
    sinceOrder.start();
    EXPECT_TRUE(child.process.waitForFinished(CMirentol32App::EndOfSessionBound() + 30000));
    child.Ended(sinceOrder);
    const qsizetype exit = child.output.indexOf("exit 0\n");
    ASSERT_GE(exit, 0) << child.output.constData();
    const QString folder = QString::fromUtf8(child.output.mid(exit + 7, child.output.indexOf("folder seen\n") - exit - 7));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^operator's file kept\ncopy %1: %2 \\S* beim Abmelden, named in the log\n$")
                                       .arg(QRegularExpression::escape(kSessionCopyName), revisions))
                    .match(folder)
                    .hasMatch())
        << qPrintable(folder);
    EXPECT_EQ(LockRows(), QStringList()) << "no lock of the ended program is left";
}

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

// A program that saves a record (SessionEndChild.ProgramSavingARecord) while another bench writes
// it, and the order to end 1.5 s into the save's wait. The operator saved the record as an XML
// file of its order's name beside the program before ("XML-Datei speichern" proposes that name).
class SessionEndDuringASave : public SessionEnd
{
protected:
    struct Run
    {
        QByteArray output;
        bool ended = false;
        // From the order to end to the program's end.
        qint64 endMs = 0;
        // The program's copy of the record 1 s after the order to end: its revisions, or -1.
        int copyRevisionsMeanwhile = -1;
        // The loaded record's revisions.
        int loadedRevisions = -1;
        // What the child printed of the program folder after the program's end.
        QByteArray FolderAtTheEnd() const
        {
            const qsizetype at = output.indexOf("exit 0\n");
            const qsizetype end = output.indexOf("folder seen\n", at);
            return at < 0 || end < 0 ? QByteArray() : output.mid(at + 7, end - at - 7);
        }
    };
    // releaseAfterOrder: the other bench lets go 1 s after the order to end (the save then goes
    // on); otherwise only once the save has given up. boundMs: the end's bound (0: the program's).
    Run SaveAndEnd(bool releaseAfterOrder, int boundMs)
    {
        Run run;
        const QString link = Database().WriteDataLink(QStringLiteral("session.udl"));
        const QString go = Folder() + QStringLiteral("/go");
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        TestSupport::StartSelf(child, QStringLiteral("SessionEndChild.ProgramSavingARecord"),
                               {{QStringLiteral("MIRENTOL_TEST_SESSION_SAVE_LINK"), link},
                                {QStringLiteral("MIRENTOL_TEST_SESSION_GO"), go},
                                {QStringLiteral("MIRENTOL_TEST_SESSION_BOUND_MS"), QString::number(boundMs)},
                                {QStringLiteral("MIRENTOL_TEST_SESSION_OPERATORS_FILE"), QStringLiteral("1")},
                                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
                               false);
        if (!child.waitForStarted(10000))
            return run;
        const auto waitFor = [&](const char* line, int ms) {
            QElapsedTimer clock;
            clock.start();
            while (!run.output.contains(line) && child.state() == QProcess::Running && clock.elapsed() < ms &&
                   child.waitForReadyRead(static_cast<int>(std::max<qint64>(1, ms - clock.elapsed()))))
                run.output += child.readAllStandardOutput();
            return run.output.contains(line);
        };
        const auto valueAfter = [&run](const char* key) {
            const qsizetype at = run.output.indexOf(QByteArray(key) + ' ');
            if (at < 0)
                return QString();
            const qsizetype from = at + qsizetype(qstrlen(key)) + 1;
            return QString::fromUtf8(run.output.mid(from, run.output.indexOf('\n', from) - from));
        };
        // The loaded record's revisions: the line after "loaded", once it is whole.
        EXPECT_TRUE(waitFor("loaded ", 60000)) << run.output.constData() << child.readAllStandardError().constData();
        QElapsedTimer whole;
        whole.start();
        while (!QRegularExpression(QStringLiteral("\nrevisions \\d+\n")).match(QString::fromUtf8(run.output)).hasMatch() &&
               child.state() == QProcess::Running && whole.elapsed() < 10000 && child.waitForReadyRead(1000))
            run.output += child.readAllStandardOutput();
        EXPECT_TRUE(run.output.contains("loaded 1\n")) << run.output.constData();
        run.loadedRevisions = valueAfter("revisions").toInt();
        // The order's name is the operator's file: the copy takes the next.
        const QString copy = valueAfter("folder") + kSessionCopyName;
        EXPECT_EQ(LockRows().size(), 1) << "the program holds the record";
        QElapsedTimer sinceOrder;
        {
            // Another bench writes the record; the program's save waits for it.
            OtherBench other(link, kSessionKey);
            EXPECT_TRUE(other.IsHolding());
            QFile(go).open(QIODevice::WriteOnly);
            EXPECT_TRUE(waitFor("saving\n", 60000)) << run.output.constData();
            QThread::msleep(1500);
            ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
            sinceOrder.start();
            QThread::msleep(1000);
            CTqsData kept;
            if (QFile::exists(copy) && kept.ReadXml(copy) == 1)
                run.copyRevisionsMeanwhile = static_cast<int>(kept.m_Security.Revisions.size());
            if (!releaseAfterOrder)
                waitFor("saved ", 120000);
            other.Release();
        }
        run.ended = child.waitForFinished(120000);
        run.endMs = sinceOrder.elapsed();
        if (!run.ended)
        {
            child.kill();
            child.waitForFinished(10000);
        }
        run.output += child.readAllStandardOutput();
        EXPECT_TRUE(run.output.contains("exit 0\n")) << run.output.constData() << child.readAllStandardError().constData();
        return run;
    }
    QString StoredRemarks()
    {
        CTqsProductionDb db;
        CTqsData stored;
        CTqsProductionDb::SetOrderKey(stored, kSessionKey);
        return SUCCEEDED(db.Open(Database().WriteDataLink(QStringLiteral("session.udl")))) && db.LoadOrder(&stored)
                   ? stored.m_Commission.Remarks
                   : QStringLiteral("(not loaded)");
    }
};

// The session ends while a save waits for another bench that lets go soon: the work is kept beside
// the program before the wait (a kill meanwhile loses nothing) in a file of its own, the end waits
// for the save, which stores the record (the copy then goes again), takes no lock again and leaves
// none. The operator's file of the order's name stays as it was, under its name.
TEST_P(SessionEndDuringASave, ASaveInProgressIsWaitedForAndLeavesNoLock)
{
    ASSERT_TRUE(StoreOrder(kSessionKey));
    const Run run = SaveAndEnd(true, 0);
    EXPECT_TRUE(run.ended) << run.output.constData();
    EXPECT_EQ(run.copyRevisionsMeanwhile, run.loadedRevisions + 1) << "kept with the attempt's entry before the wait";
    EXPECT_TRUE(run.output.contains("saved 1\n")) << run.output.constData();
    // The folder after the end: the record is stored.
    EXPECT_EQ(run.FolderAtTheEnd(), "operator's file kept\ncopy none\n") << run.output.constData();
    EXPECT_TRUE(LockRows().isEmpty()) << "no lock of the ended program is left";
    EXPECT_EQ(StoredRemarks(), QStringLiteral("beim Abmelden"));
}

// The session ends while a save waits for another bench that holds the record past the server's
// lock-wait time: the save is given up within the end's bound (here 24 s), the end releases the
// record's lock and the program ends within the bound; the work stays kept beside the program as a
// refused save keeps it, with the revision entry of the attempt, in one file of its own beside the
// operator's, which stays as it was.
TEST_P(SessionEndDuringASave, ASaveWaitingPastTheLockWaitTimeEndsWithinTheBound)
{
    ASSERT_TRUE(StoreOrder(kSessionKey));
    const QString before = StoredRemarks();
    constexpr int kBoundMs = 24000;
    const Run run = SaveAndEnd(false, kBoundMs);
    EXPECT_TRUE(run.ended) << run.output.constData();
    EXPECT_LE(run.endMs, kBoundMs) << "the end took " << run.endMs << " ms";
    EXPECT_EQ(run.copyRevisionsMeanwhile, run.loadedRevisions + 1) << "kept with the attempt's entry before the wait";
    EXPECT_TRUE(run.output.contains("saved 0\n")) << run.output.constData();
    EXPECT_EQ(run.FolderAtTheEnd(), QStringLiteral("operator's file kept\ncopy %1: %2 %3 beim Abmelden, named in the log\n")
                                        .arg(kSessionCopyName)
                                        .arg(run.loadedRevisions + 1)
                                        .arg(Platform::UserName())
                                        .toUtf8())
        << run.output.constData();
    EXPECT_TRUE(LockRows().isEmpty()) << "no lock of the ended program is left";
    EXPECT_EQ(StoredRemarks(), before);
}

MIRENTOL_DB_ENGINES(SessionEndDuringASave);

// The session ends while a load waits for a server that stopped answering in the middle of a
// statement (and answers again a few seconds later): the load is given up at once (it waits for no
// time-out of its own once the server answers), the program ends within the end's bound and
// releases the lock of the record it held; nothing is left locked.
TEST_P(SessionEnd, ALoadInProgressEndsWithinTheBoundAndLeavesNoLock)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server stops answering";
    StoppableServer server(Folder() + QLatin1Char('/'), &kSessionKey);
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    const QString link = server.Link();
    ASSERT_TRUE(StoreRecordAt(link, kOtherSessionKey));
    ASSERT_TRUE(AddSerialNumberTable(link));
    const QString go = Folder() + QStringLiteral("/go");
    ChildProgram program(QStringLiteral("SessionEndChild.ProgramLoadingARecord"),
                         {{QStringLiteral("MIRENTOL_TEST_SESSION_LOAD_LINK"), link}, {QStringLiteral("MIRENTOL_TEST_SESSION_GO"), go}});
    ASSERT_TRUE(program.started);
    QProcess& child = program.process;
    QByteArray& output = program.output;
    const auto waitFor = [&program](const char* line, int ms) { return program.WaitFor(line, ms); };
    ASSERT_TRUE(waitFor("loaded 1\n", 60000)) << output.constData() << child.readAllStandardError().constData();
    EXPECT_EQ(LockRowsOf(link).size(), 1) << "the program holds the record";
    QElapsedTimer sinceOrder;
    {
        HeldTable held(link, QStringLiteral("seriennummern"));
        ASSERT_TRUE(held.IsHolding());
        QFile(go).open(QIODevice::WriteOnly);
        EXPECT_TRUE(waitFor("loading\n", 60000)) << output.constData();
        // The load waits for the table; then the server stops answering, and the session ends.
        QThread::msleep(1500);
        server.Stop();
        QThread::msleep(500);
        ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
        sinceOrder.start();
        QThread::msleep(3000);
        server.Resume();
        EXPECT_TRUE(child.waitForFinished(CMirentol32App::EndOfSessionBound() + 30000));
    }
    const qint64 endMs = program.Ended(sinceOrder);
    EXPECT_LE(endMs, CMirentol32App::EndOfSessionBound()) << "the end took " << endMs << " ms";
    // The stopped read waits for no time-out of its own: it ends as the server answers again.
    EXPECT_LT(endMs, CMirentol32App::ReadTimeoutSeconds * 1000) << "the end took " << endMs << " ms";
    EXPECT_TRUE(output.contains("loaded again 0\n")) << output.constData();
    EXPECT_TRUE(output.contains("exit 0\n")) << output.constData() << child.readAllStandardError().constData();
    EXPECT_EQ(LockRowsOf(link), QStringList()) << "no lock of the ended program is left";
}
MIRENTOL_DB_ENGINES(SessionEnd);

// The program's production database on a server of the test's own, which the test stops and
// resumes.
class SessionEndOnAStoppedServer : public DocCommandsFixture
{
protected:
    void SetUp() override
    {
        DocCommandsFixture::SetUp();
        if (GetEngine() != DbTest::Engine::MariaDB)
            GTEST_SKIP() << "only a server stops answering";
        m_server = std::make_unique<StoppableServer>(Folder() + QLatin1Char('/'), &kSessionKey);
        if (m_server->Skipped())
            MIRENTOL_REQUIRE_SERVER();
        ASSERT_EQ(m_server->Problem(), "");
    }
    std::unique_ptr<StoppableServer> m_server;
};

// The server stops answering while the program holds a record, and the session ends: the first
// release finds no answer within its connection's time-out. The release is tried again within the
// end's bound, and the lock row goes once the server answers again.
TEST_P(SessionEndOnAStoppedServer, TheLockIsReleasedOnceTheServerAnswersAgainWithinTheBound)
{
    const QString link = m_server->Link();
    ChildProgram program(QStringLiteral("SessionEndChild.ProgramLoadingARecord"),
                         {{QStringLiteral("MIRENTOL_TEST_SESSION_LOAD_LINK"), link},
                          {QStringLiteral("MIRENTOL_TEST_SESSION_GO"), Folder() + QStringLiteral("/never")}});
    ASSERT_TRUE(program.started);
    ASSERT_TRUE(program.WaitFor("loaded 1\n", 60000)) << program.output.constData();
    ASSERT_EQ(LockRowsOf(link).size(), 1) << "the program holds the record";
    m_server->Stop();
    ::kill(static_cast<pid_t>(program.process.processId()), SIGTERM);
    QElapsedTimer sinceOrder;
    sinceOrder.start();
    // Longer than a connection's time-out, well within the end's bound.
    QThread::msleep(9000);
    m_server->Resume();
    EXPECT_TRUE(program.process.waitForFinished(CMirentol32App::EndOfSessionBound() + 30000));
    const qint64 endMs = program.Ended(sinceOrder);
    EXPECT_LE(endMs, CMirentol32App::EndOfSessionBound()) << "the end took " << endMs << " ms";
    EXPECT_TRUE(program.output.contains("exit 0\n")) << program.output.constData();
    EXPECT_EQ(LockRowsOf(link), QStringList()) << "no lock of the ended program is left";
}
MIRENTOL_DB_ENGINES(SessionEndOnAStoppedServer);
