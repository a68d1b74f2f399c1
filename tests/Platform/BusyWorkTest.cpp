// Work that keeps the windows alive: what a command run (several pieces of work in a row, no
// event loop between them) needs of the cancel request and of the work that waits for a free line.
#include "BusyWork.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <thread>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace
{
void Transaction(const std::function<void()>& meanwhile = {})
{
    if (meanwhile)
        QTimer::singleShot(0, meanwhile);
    Platform::BusyWork::Run([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
}
} // namespace

// A cancel asked for during the first transaction is still seen after it, and after the next;
// what waits for a free line runs neither inside the next transaction nor before the run ends.
TEST(BusyWork, ACommandRunSeesItsCancelAndWaitingWorkRunsAfterIt)
{
    QObject context;
    int ranWhileBusy = 0;
    int ran = 0;
    Transaction([&] {
        Platform::BusyWork::RequestCancel();
        Platform::BusyWork::WhenFree(&context, [&] {
            ++ran;
            if (Platform::BusyWork::IsBusy())
                ++ranWhileBusy;
        });
    });
    EXPECT_TRUE(Platform::BusyWork::IsCancelRequested()) << "between two transactions of the run";
    Transaction();
    EXPECT_TRUE(Platform::BusyWork::IsCancelRequested());
    EXPECT_EQ(ran, 0) << "the run has not ended yet";
    // The run has ended: the next turns of the event loop settle both.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(Platform::BusyWork::IsCancelRequested());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranWhileBusy, 0);
}

// With nothing in progress there is nothing to cancel: the next run is not stopped by it.
TEST(BusyWork, ACancelWithNothingInProgressStopsNothingLater)
{
    Platform::BusyWork::RequestCancel();
    Transaction();
    EXPECT_FALSE(Platform::BusyWork::IsCancelRequested());
}

// Runs only as a child of the test below (the application's end cannot be taken back in a test
// process that goes on): the application is asked to end while work runs, as when the session
// ends during a transaction. Its event loops then return at once; the GUI thread waits for the
// work without turning round idle.
TEST(BusyWorkChild, TheApplicationEndsWhileWorkRuns)
{
    if (!qEnvironmentVariableIsSet("MIRENTOL_TEST_BUSY_WORK_CHILD"))
        GTEST_SKIP() << "runs only as a child of BusyWork.TheEndOfTheApplicationLeavesNoIdleTurning";
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    rusage before{};
    ::getrusage(RUSAGE_THREAD, &before);
    bool done = false;
    Platform::BusyWork::Run([&done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        done = true;
    });
    rusage after{};
    ::getrusage(RUSAGE_THREAD, &after);
    const auto micros = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
    const long long used = micros(after.ru_utime) + micros(after.ru_stime) - micros(before.ru_utime) - micros(before.ru_stime);
    EXPECT_TRUE(done);
    // Waiting takes next to no processor time; turning round idle takes all of the 1.5 s.
    EXPECT_LT(used, 300000) << "the GUI thread used " << used / 1000 << " ms of processor time while it waited";
}

TEST(BusyWork, TheEndOfTheApplicationLeavesNoIdleTurning)
{
    QProcess child;
    TestSupport::StartSelf(child, QStringLiteral("BusyWorkChild.TheApplicationEndsWhileWorkRuns"),
                           {{QStringLiteral("MIRENTOL_TEST_BUSY_WORK_CHILD"), QStringLiteral("1")}}, false);
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}
