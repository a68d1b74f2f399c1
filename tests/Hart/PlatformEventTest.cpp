// The platform's named event, which paces the polling loop: set, reset, pulse and names.
#include "NamedEvent.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Platform::CNamedEvent;

TEST(NamedEvent, ManualResetStaysSet)
{
    // The flags ask for manual reset and for a start unsignalled, so the first wait fails at once.
    CNamedEvent event(QStringLiteral("test.manual"), true, false);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0)) << "a manual-reset event stays signalled";
    event.Reset();
    EXPECT_FALSE(event.Wait(10));
    CNamedEvent initially(QStringLiteral("test.initial"), true, true);
    EXPECT_TRUE(initially.Wait(0));
}

TEST(NamedEvent, AutomaticResetReleasesOne)
{
    CNamedEvent event(QStringLiteral(""), false, false);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    // The first wait took the signal with it.
    EXPECT_FALSE(event.Wait(0));
}

TEST(NamedEvent, SameNameIsOneEvent)
{
    CNamedEvent a(QStringLiteral("test.shared"), true, false);
    CNamedEvent b(QStringLiteral("test.shared"), false, true); // the first object decides
    // Had b's own arguments counted, it would start signalled and this wait would succeed.
    EXPECT_FALSE(b.Wait(0));
    a.Set();
    EXPECT_TRUE(b.Wait(0));
    // A second success shows that a's manual reset applies, not the automatic reset b asked for.
    EXPECT_TRUE(b.Wait(0));
}

TEST(NamedEvent, PulseWakesWaitersAndLeavesItReset)
{
    CNamedEvent event(QStringLiteral("test.pulse"), true, false);
    std::atomic<int> woken{0};
    std::thread waiters[2];
    // The 30 s limit only matters if the pulse is missed; woken then stays below 2.
    for (auto& t : waiters)
        t = std::thread([&] { woken += event.Wait(30000) ? 1 : 0; });
    // A pulse releases only threads already waiting, so both get time to reach Wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QElapsedTimer timer;
    timer.start();
    event.Pulse();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_LT(timer.elapsed(), 20000) << "woken by the pulse, long before their waits end";
    EXPECT_FALSE(event.Wait(0)) << "a pulse without waiters leaves nothing behind";
}
