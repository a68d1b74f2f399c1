// Two programs of one user on one record, each a process of its own on one production database
// (the same computer, so that only the lock row's time tells their rows apart). The test's own
// program is the first; a second process runs the application's commands. A program takes a
// record whose lock row it did not write only after saying where it is held and the operator
// agreeing; the program whose row was taken over is told at its save (refused, its document kept
// in a file) and at its release (which removes nothing); a late release whose connection carried
// nothing for a while removes nothing of the row the other program wrote meanwhile.
#include "DocCommandsFixture.h"

#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "ProgramSettings.h"
#include "TqsData.h"

#include "ProgramInfo.h"
#include "ServerGate.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <iostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{
const TqsOrderKey kShared{QStringLiteral("100200"), QStringLiteral("300400"), 10, 0};

// What a command of the second program answered: its result and the texts it showed.
struct Answer
{
    int result = -2;
    QStringList asked;
};
} // namespace

// Runs only as the second program of the tests below. Commands on its input, one answer line each
// ("<result>\t<texts shown, joined by \x1f, their line ends as \x1e>"): "load yes|no" loads the shared record, answering a
// question so; "save <remarks>" stores the loaded record quietly with those remarks; "release"
// releases what the program holds.
TEST(TwoProgramsChild, Program)
{
    const QString link = qEnvironmentVariable("MIRENTOL_TEST_PROGRAM_LINK");
    if (link.isEmpty())
        GTEST_SKIP() << "runs only as the second program of the two-program tests";
    ShellTest::ShellFolder folder;
    ASSERT_TRUE(QFile::copy(link, folder.File(QStringLiteral("Produktion.udl"))));
    ShellTest::RecordingAnswerer answerer(true);
    Platform::CPromptAnswererScope scope(&answerer);
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    CMirentol32App& app = objects.App();
    g_settings->m_general.DbConnection = QStringLiteral("Produktion");
    g_data->NewDocument(false);
    g_data->m_UserName = qEnvironmentVariable("MIRENTOL_TEST_PROGRAM_USER");
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
    {
        const QString command = QString::fromStdString(line);
        answerer.asked.clear();
        answerer.answers.clear();
        int result = -1;
        if (command.startsWith(QLatin1String("load ")))
        {
            // The document before is nothing the operator wants kept: only the record's question.
            app.MarkDocumentKept();
            answerer.answers << (command.endsWith(QLatin1String("yes")) ? IDYES : IDNO);
            result = app.LoadRecord(kShared, 1);
        }
        else if (command.startsWith(QLatin1String("save ")))
        {
            g_data->m_Commission.Remarks = command.mid(5);
            result = app.SaveRecord(0);
        }
        else if (command == QLatin1String("release"))
        {
            app.UnlockLoadedRecord();
            result = 1;
        }
        QStringList texts;
        for (const Platform::PromptRequest& request : std::as_const(answerer.asked))
            texts << request.text;
        std::cout << result << '\t' << texts.join(QChar(0x1f)).replace(QLatin1Char('\n'), QChar(0x1e)).toStdString()
                  << std::endl;
    }
}

class TwoPrograms : public DocCommandsFixture
{
protected:
    void StartSecond(const QString& link)
    {
        m_second = std::make_unique<QProcess>();
        m_second->setProcessChannelMode(QProcess::SeparateChannels);
        TestSupport::StartSelf(*m_second, QStringLiteral("TwoProgramsChild.Program"),
                               {{QStringLiteral("MIRENTOL_TEST_PROGRAM_LINK"), link},
                                {QStringLiteral("MIRENTOL_TEST_PROGRAM_USER"), g_data->m_UserName},
                                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
                               false);
        ASSERT_TRUE(m_second->waitForStarted(10000));
        bool ready = false;
        while (!ready && (m_second->canReadLine() || m_second->waitForReadyRead(60000)))
            ready = m_second->readLine().trimmed() == "ready";
        ASSERT_TRUE(ready) << m_second->readAllStandardError().constData();
    }
    void TearDown() override
    {
        if (m_second)
        {
            m_second->closeWriteChannel();
            EXPECT_TRUE(m_second->waitForFinished(60000));
            EXPECT_EQ(m_second->exitCode(), 0) << m_second->readAllStandardError().constData();
        }
        DocCommandsFixture::TearDown();
    }
    Answer Second(const QByteArray& command)
    {
        m_second->write(command + '\n');
        while (!m_second->canReadLine())
            if (!m_second->waitForReadyRead(60000))
                return {};
        const QString line = QString::fromUtf8(m_second->readLine()).chopped(1);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        Answer answer;
        answer.result = line.left(tab).toInt();
        if (tab >= 0 && tab + 1 < line.size())
            answer.asked = line.mid(tab + 1).replace(QChar(0x1e), QLatin1Char('\n')).split(QChar(0x1f));
        return answer;
    }
    // The lock rows whole: "UserName|ComputerName|LockingTime", through the engine's own client.
    QStringList Rows() { return Cli(QStringLiteral("SELECT UserName, ComputerName, LockingTime FROM tqs_record_locks")); }
    QString StoredRemarks()
    {
        const QStringList remarks = Cli(QStringLiteral("SELECT Remarks FROM tqs_orders"));
        return remarks.size() == 1 ? remarks.first() : remarks.join(QStringLiteral(" / "));
    }
    // The documents beside the program that hold these remarks.
    QStringList FilesWith(const QString& remarks)
    {
        QStringList files;
        const QDir dir(ProgramFolder().Path());
        for (const QString& name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files))
            if (QString::fromUtf8(TestSupport::ReadFile(dir.filePath(name))).contains(remarks))
                files << name;
        return files;
    }

    std::unique_ptr<QProcess> m_second;
};

// The second program's load asks, naming the computer and the time of the row; "Nein" leaves the
// first program's row as it was. "Ja" makes the row the second's: the first program's save is
// refused and keeps its document in a file, its release (after the save, or at a new document
// without one) leaves the second's row, and the second saves and releases.
TEST_P(TwoPrograms, TheSecondAsksBeforeItTakesTheRecordAndTheFirstIsTold)
{
    ASSERT_TRUE(StoreOrder(kShared));
    StartSecond(Database().WriteDataLink(QStringLiteral("second.udl")));
    ASSERT_FALSE(HasFatalFailure());
    const QString me = g_data->m_UserName;
    const QString computer = GetLocalComputerName();
    const QString record = QStringLiteral("PA 100200, VK 300400, Pos. 0010, Rev. 0");

    for (const bool saveFirst : {true, false})
    {
        SCOPED_TRACE(saveFirst ? "the first program saves, then releases" : "the first program makes a new document");
        const QString stored = StoredRemarks();
        App().MarkDocumentKept();
        ASSERT_EQ(App().LoadRecord(kShared, 1), 1);
        ASSERT_EQ(TakeAsked(), QStringList());
        const QStringList first = Rows();
        ASSERT_EQ(first.size(), 1);
        ASSERT_TRUE(first[0].startsWith(me + QLatin1Char('|') + computer + QLatin1Char('|'))) << qPrintable(first[0]);
        g_data->m_Commission.Remarks = QStringLiteral("first program");

        const Answer no = Second("load no");
        EXPECT_EQ(no.result, 0);
        ASSERT_EQ(no.asked.size(), 1) << "one question, nothing more";
        EXPECT_TRUE(no.asked[0].startsWith(QStringLiteral("Der Datensatz %1 ist unter Ihrem Benutzernamen bereits in einem "
                                                          "anderen Programm in Bearbeitung.\nComputer: %2 (seit ")
                                               .arg(record, computer)))
            << qPrintable(no.asked[0]);
        EXPECT_EQ(Rows(), first) << "the first program's row as it was";

        const Answer yes = Second("load yes");
        EXPECT_EQ(yes.result, 1);
        EXPECT_EQ(yes.asked.size(), 1);
        const QStringList second = Rows();
        ASSERT_EQ(second.size(), 1);
        EXPECT_NE(second, first) << "the row is the second program's now";
        EXPECT_TRUE(second[0].startsWith(me + QLatin1Char('|') + computer + QLatin1Char('|'))) << qPrintable(second[0]);

        const QString takenOver = QStringLiteral("Der Datensatz %1 wurde von einem anderen Programm unter Ihrem "
                                                 "Benutzernamen übernommen.\nComputer: %2 (seit ")
                                      .arg(record, computer);
        if (saveFirst)
        {
            EXPECT_EQ(App().SaveRecord(1), 0);
            const QStringList asked = TakeAsked();
            ASSERT_EQ(asked.size(), 1) << qPrintable(asked.join(QStringLiteral("\n---\n")));
            EXPECT_TRUE(asked[0].startsWith(takenOver)) << qPrintable(asked[0]);
            EXPECT_TRUE(asked[0].contains(QStringLiteral("Die Daten wurden in die Datei"))) << qPrintable(asked[0]);
            EXPECT_EQ(StoredRemarks(), stored) << "the first program's save changed nothing";
            EXPECT_EQ(FilesWith(QStringLiteral("first program")).size(), 1) << "its document is kept beside it";
            EXPECT_EQ(Rows(), second);
            App().UnlockLoadedRecord();
            EXPECT_EQ(TakeAsked(), QStringList()) << "told once, at the save";
        }
        else
        {
            App().NewDocument(0);
            const QStringList asked = TakeAsked();
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked[0].startsWith(takenOver)) << qPrintable(asked[0]);
            EXPECT_TRUE(asked[0].endsWith(QStringLiteral(
                "Seine Sperre gehört jetzt dem anderen Programm; dieses Programm hat sie nicht aufgehoben.")))
                << qPrintable(asked[0]);
        }
        EXPECT_EQ(Rows(), second) << "the first program's release leaves the second's row";
        EXPECT_TRUE(App().m_LockedRecordKey.BARC.isEmpty());

        const QString remarks = saveFirst ? QStringLiteral("second program") : QStringLiteral("second program again");
        EXPECT_EQ(Second("save " + remarks.toUtf8()).result, 1);
        EXPECT_EQ(StoredRemarks(), remarks);
        EXPECT_EQ(Second("release").asked, QStringList());
        EXPECT_EQ(Rows(), QStringList());
        EXPECT_EQ(TakeAsked(), QStringList());
    }
}

// The first program's connection carries nothing while it ends (the release is tried again);
// meanwhile the second program takes the record over. When the connection carries again, the
// first program's release removes nothing of the second's row.
TEST_P(TwoPrograms, ALateReleaseRemovesNothingOfTheRowTheOtherProgramWrote)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server's connection carries nothing";
    ASSERT_TRUE(StoreOrder(kShared));
    StartSecond(Database().WriteDataLink(QStringLiteral("second.udl")));
    ASSERT_FALSE(HasFatalFailure());
    ServerGate gate(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
    ASSERT_GT(gate.Port(), 0);
    const QString through = LinkThrough(gate.Port(), QStringLiteral("Connect Timeout=2;"));
    ASSERT_FALSE(through.isEmpty());
    const QString programLink = ProgramFolder().File(QStringLiteral("Produktion.udl"));
    QFile::remove(programLink);
    ASSERT_TRUE(QFile::copy(through, programLink));

    ASSERT_EQ(App().LoadRecord(kShared, 1), 1);
    const QStringList first = Rows();
    ASSERT_EQ(first.size(), 1);
    gate.Shut();
    // Once the exit's release has found no answer, the second program takes the record over;
    // then the first program's connection carries again.
    QStringList second;
    bool tookOver = false;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (tookOver || LogLinesWith(QStringLiteral("the server not answering: the release is tried again")).isEmpty())
            return;
        tookOver = true;
        const Answer yes = Second("load yes");
        EXPECT_EQ(yes.result, 1);
        second = Rows();
        gate.Reopen();
    });
    watch.start();
    App().ExitInstance();
    watch.stop();
    ASSERT_TRUE(tookOver);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second, first);
    EXPECT_EQ(Rows(), second) << "the second program's row stays";
    EXPECT_FALSE(LogLinesWith(QStringLiteral("another program's row, not released")).isEmpty());
    EXPECT_EQ(Second("save second program").result, 1);
    EXPECT_EQ(StoredRemarks(), QStringLiteral("second program"));
}

MIRENTOL_DB_ENGINES(TwoPrograms);
