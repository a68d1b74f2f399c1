// Work that keeps the windows alive: what a command run (several pieces of work in a row, no
// event loop between them) needs of the cancel request and of the work that waits for a free line.
#include "BusyWork.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <thread>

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
