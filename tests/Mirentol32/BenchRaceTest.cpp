// Two benches, each a process of its own with its own user, load and save one order many rounds at
// once through the application's commands. Each round both load at the same moment: exactly one
// gets the record and its lock, the other gets a new document; the other's store of the same key
// is refused while the lock is held, and the holder's quiet save asks nothing.
#include "DocCommandsFixture.h"

#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "ProgramSettings.h"
#include "TqsData.h"

#include "ProgramInfo.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{
const TqsOrderKey kRaceKey{QStringLiteral("470011"), QStringLiteral("815000"), 7, 0};

long long RaceClockNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
} // namespace

// Runs only as a bench of the race below. Commands on its input, one answer line each:
// "load <start>" (at that moment of the monotonic clock): "<LoadRecord result> <boxes>";
// "intrude <round>": stores its document under the raced key: "<SaveRecord result> <boxes>";
// "save <round>": stores the loaded document quietly and releases it: "<SaveRecord result> <boxes>".
TEST(BenchRaceChild, Bench)
{
    const QString link = qEnvironmentVariable("MIRENTOL_TEST_RACE_LINK");
    if (link.isEmpty())
        GTEST_SKIP() << "runs only as a bench of the two-bench race";
    const QString user = qEnvironmentVariable("MIRENTOL_TEST_RACE_USER");
    ShellTest::ShellFolder folder;
    ASSERT_TRUE(QFile::copy(link, folder.File(QStringLiteral("Produktion.udl"))));
    ShellTest::RecordingAnswerer answerer(true);
    Platform::CPromptAnswererScope scope(&answerer);
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    CMirentol32App& app = objects.App();
    g_settings->m_general.DbConnection = QStringLiteral("Produktion");
    g_data->NewDocument(false);
    g_data->m_UserName = user;
    std::cout << "ready" << std::endl;
    std::string command;
    long long argument = 0;
    while (std::cin >> command >> argument)
    {
        answerer.asked.clear();
        int result = -1;
        if (command == "load")
        {
            while (RaceClockNow() < argument)
            {
            }
            result = app.LoadRecord(kRaceKey, 1);
        }
        else if (command == "intrude")
        {
            g_data->NewDocument(false);
            CTqsProductionDb::SetOrderKey(*g_data, kRaceKey);
            g_data->m_Commission.Remarks = QStringLiteral("intruder %1").arg(argument);
            result = app.SaveRecord(0);
        }
        else if (command == "save")
        {
            g_data->m_Commission.Remarks = QStringLiteral("%1 %2").arg(user).arg(argument);
            result = app.SaveRecord(0);
            app.UnlockLoadedRecord();
        }
        std::cout << result << ' ' << answerer.asked.size() << std::endl;
    }
}

class BenchRace : public DocCommandsFixture
{
protected:
    struct Bench
    {
        std::unique_ptr<QProcess> process;
        QString user;
    };

    void StartBench(Bench& bench, const QString& user)
    {
        bench.user = user;
        bench.process = std::make_unique<QProcess>();
        bench.process->setProcessChannelMode(QProcess::SeparateChannels);
        TestSupport::StartSelf(*bench.process, QStringLiteral("BenchRaceChild.Bench"),
                               {{QStringLiteral("MIRENTOL_TEST_RACE_LINK"), m_link},
                                {QStringLiteral("MIRENTOL_TEST_RACE_USER"), user},
                                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
                               false);
        ASSERT_TRUE(bench.process->waitForStarted(10000));
        bool ready = false;
        while (!ready && (bench.process->canReadLine() || bench.process->waitForReadyRead(60000)))
            ready = bench.process->readLine().trimmed() == "ready";
        ASSERT_TRUE(ready) << bench.process->readAllStandardError().constData();
    }
    static void Send(Bench& bench, const QByteArray& line) { bench.process->write(line + '\n'); }
    // The answer: the command's result and the number of boxes it showed.
    static std::pair<int, int> Answer(Bench& bench)
    {
        while (!bench.process->canReadLine())
            if (!bench.process->waitForReadyRead(60000))
                return {-2, -2};
        const QList<QByteArray> words = bench.process->readLine().trimmed().split(' ');
        return {words.value(0).toInt(), words.value(1).toInt()};
    }

    QStringList RaceColumn(const QString& sql)
    {
        QStringList values;
        CDynamicRecordSetOleDb rs;
        EXPECT_TRUE(rs.Open(Session(), sql, {}));
        while (rs.MoveNext())
            values << rs.GetString(1);
        return values;
    }
    QStringList RaceLockHolders() { return RaceColumn(QStringLiteral("SELECT UserName FROM tqs_record_locks")); }
    QStringList RaceRemarks() { return RaceColumn(QStringLiteral("SELECT Remarks FROM tqs_orders")); }

    QString m_link;
};

TEST_P(BenchRace, OneHolderEachRound)
{
    constexpr int kRounds = 100;
    ASSERT_TRUE(StoreOrder(kRaceKey));
    m_link = Database().WriteDataLink(QStringLiteral("race.udl"));
    Bench benches[2];
    StartBench(benches[0], QStringLiteral("bank-a"));
    StartBench(benches[1], QStringLiteral("bank-b"));
    ASSERT_FALSE(HasFatalFailure());
    int wins[2] = {0, 0};
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        // Both load at once, 20 ms from now; every other round the second bench starts 2 ms
        // earlier, well inside the time a load takes, so that either may win.
        const long long start = RaceClockNow() + 20'000'000LL;
        Send(benches[0], "load " + QByteArray::number(start));
        Send(benches[1], "load " + QByteArray::number(round % 2 ? start - 2'000'000LL : start));
        const std::pair<int, int> loads[2] = {Answer(benches[0]), Answer(benches[1])};
        ASSERT_EQ(loads[0].first + loads[1].first, 1) << "exactly one bench holds the record";
        const int holder = loads[0].first == 1 ? 0 : 1;
        Bench& holding = benches[holder];
        Bench& other = benches[1 - holder];
        ++wins[holder];
        EXPECT_EQ(loads[holder].second, 0);
        EXPECT_EQ(loads[1 - holder].second, 1) << "the other bench is told who holds it";
        ASSERT_EQ(RaceLockHolders(), QStringList{holding.user});

        Send(other, "intrude " + QByteArray::number(round));
        const std::pair<int, int> intrusion = Answer(other);
        EXPECT_EQ(intrusion.first, 0) << "no store over the record the other bench holds";

        Send(holding, "save " + QByteArray::number(round));
        EXPECT_EQ(Answer(holding), std::make_pair(1, 0)) << "the quiet save of its own record asks nothing";
        ASSERT_EQ(RaceRemarks(), QStringList{QStringLiteral("%1 %2").arg(holding.user).arg(round)});
    }
    for (Bench& bench : benches)
    {
        bench.process->closeWriteChannel();
        EXPECT_TRUE(bench.process->waitForFinished(60000));
        EXPECT_EQ(bench.process->exitCode(), 0) << bench.process->readAllStandardError().constData();
    }
    // The engine's own client sees what the benches left: the last store, and no lock.
    EXPECT_TRUE(LockRows().isEmpty());
    EXPECT_EQ(Cli(QStringLiteral("SELECT Remarks FROM tqs_orders")).size(), 1);
    EXPECT_EQ(wins[0] + wins[1], kRounds);
}

MIRENTOL_DB_ENGINES(BenchRace);
