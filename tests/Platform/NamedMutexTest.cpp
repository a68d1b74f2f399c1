/*
 * Checks that mutexes opened under one name act as a single lock across objects, threads and
 * processes, while different names stay independent. Ownership belongs to the thread, so
 * contention comes from a second thread or a forked child. These helpers report back through an
 * atomic or a pipe before the test goes on.
 */
#include "NamedMutex.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Platform::CNamedMutex;

TEST(NamedMutex, OwnerMayTakeItAgainOtherThreadsWait)
{
    CNamedMutex a("HartModemAccessMutex");
    CNamedMutex b("HartModemAccessMutex");
    ASSERT_TRUE(a.Lock(0));
    EXPECT_TRUE(b.Lock(0)) << "same thread, same name: recursive like a Windows mutex";
    EXPECT_TRUE(b.Unlock());

    // Starts as true, so the check below passes only if the thread stored a failed Lock.
    std::atomic<bool> got{true};
    QElapsedTimer timer;
    timer.start();
    std::thread([&] { got = CNamedMutex("HartModemAccessMutex").Lock(100); }).join();
    EXPECT_FALSE(got);
    EXPECT_GE(timer.elapsed(), 90);

    EXPECT_TRUE(a.Unlock());
    EXPECT_FALSE(a.Unlock()) << "not owned any more";
    std::thread([&] {
        CNamedMutex m("HartModemAccessMutex");
        got = m.Lock(100);
        m.Unlock();
    }).join();
    EXPECT_TRUE(got);
}

TEST(NamedMutex, ExcludesOtherProcessesAndIsFreedWhenTheHolderDies)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        CNamedMutex m("Mirentol");
        const char ok = m.Lock(1000) ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause(); // hold it until killed
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has reported, so the attempt below meets a mutex that is already
    // held.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    CNamedMutex m("Mirentol");
    EXPECT_FALSE(m.Lock(150));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(m.Lock(1000)) << "a crashed holder must not leave the mutex taken";
    m.Unlock();
    close(ready[0]);
    close(ready[1]);
}

TEST(NamedMutex, NamesThatLookAlikeAreDistinct)
{
    EXPECT_NE(CNamedMutex::LockFilePath("a/b"), CNamedMutex::LockFilePath("a_b"));
    CNamedMutex a("a/b");
    ASSERT_TRUE(a.Lock(0));
    std::atomic<bool> got{false};
    // On this thread a shared lock would succeed as well, by recursion, so the attempt needs
    // another thread.
    std::thread([&] {
        CNamedMutex b("a_b");
        got = b.Lock(0);
        b.Unlock();
    }).join();
    EXPECT_TRUE(got);
    a.Unlock();
}
