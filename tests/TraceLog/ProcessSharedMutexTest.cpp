/*
 * Tests a named mutex between threads, forked children and a separately started process, and then
 * what the trace logger does with a line when that mutex is held or abandoned. InChild turns a
 * check into a child's exit code, where 0 means success, and DieHolding uses it to leave a mutex
 * locked by a dead process. The logger tests lock the name "Prog" themselves to get in the
 * logger's way. Holder is the other half of SameNameInAnotherProgramRun and does nothing in a
 * normal run.
 */
#include "ProcessSharedMutex.h"

#include "TraceLogTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Platform::CProcessSharedMutex;
using LockResult = Platform::CProcessSharedMutex::LockResult;

namespace
{
// Runs body in a child process and waits for it; the child's exit code.
template <typename Body>
int InChild(Body body)
{
    // The child leaves through _exit, so it neither runs the exit handlers nor flushes the output
    // buffers it inherited from the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives -1, which cannot be mistaken for an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child process that takes the mutex and dies holding it (the mapping stays, as with a crash).
int DieHolding(const char* name)
{
    // The object is never deleted, so no destructor can release the lock before the process ends.
    // Exit code 0 confirms that the lock really was taken.
    return InChild([name] {
        return (new CProcessSharedMutex(QString::fromLatin1(name)))->Lock(1000) == LockResult::Locked ? 0 : 1;
    });
}
} // namespace

TEST(ProcessSharedMutex, ExcludesThreadsAndProcesses)
{
    CProcessSharedMutex a(QStringLiteral("Shared test"));
    ASSERT_TRUE(a.IsValid());
    ASSERT_EQ(a.Lock(0), LockResult::Locked);
    EXPECT_EQ(a.Lock(0), LockResult::Locked) << "the owner may take it again";
    // Two successful Lock calls need two Unlock calls: after this one the mutex is still held,
    // which the thread and the child below rely on.
    a.Unlock();

    // Starts with the value that would be wrong, so TimedOut can only come from the thread.
    std::atomic<LockResult> got{LockResult::Locked};
    QElapsedTimer timer;
    timer.start();
    std::thread([&] { got = CProcessSharedMutex(QStringLiteral("Shared test")).Lock(100); }).join();
    EXPECT_EQ(got, LockResult::TimedOut);
    // Allows 10 ms less than the requested 100 ms for timer tolerance.
    EXPECT_GE(timer.elapsed(), 90);
    EXPECT_EQ(InChild([] { return CProcessSharedMutex(QStringLiteral("Shared test")).Lock(50) == LockResult::TimedOut ? 0 : 1; }), 0);

    a.Unlock();
    EXPECT_EQ(InChild([] {
                  CProcessSharedMutex m(QStringLiteral("Shared test"));
                  return m.Lock(1000) == LockResult::Locked ? 0 : 1;
              }),
              0);
}

TEST(ProcessSharedMutex, HolderThatDiesLeavesItAbandonedOnce)
{
    // Opened before the child runs, so the parent has the mutex in hand when its holder dies.
    CProcessSharedMutex m(QStringLiteral("Abandoned test"));
    ASSERT_EQ(DieHolding("Abandoned test"), 0);
    EXPECT_EQ(m.Lock(1000), LockResult::Abandoned);
    EXPECT_EQ(m.Lock(0), LockResult::Locked) << "repaired and free again";
    m.Unlock();
}

TEST_F(TraceLogFixture, LineMeetingAnAbandonedMutexIsDropped)
{
    ASSERT_EQ(Open("[Settings]\nLogFormat=$MESSAGE\n"), 1);
    // The mutex is named after the executable's file name.
    ASSERT_EQ(DieHolding("Prog"), 0);
    CTraceLogger logger = m_root->GetLogger("CAbandoned", LOG_PARENT);
    // This line meets the abandoned state and is lost; the next one finds the mutex usable again.
    logger.Info("dropped");
    logger.Info("written");
    EXPECT_EQ(Lines().mid(1), QStringList(QStringLiteral("written")));
}

TEST_F(TraceLogFixture, LineWaitingLongerThan150msIsDropped)
{
    ASSERT_EQ(Open("[Settings]\nLogFormat=$MESSAGE\n"), 1);
    CProcessSharedMutex held(QStringLiteral("Prog"));
    ASSERT_EQ(held.Lock(0), LockResult::Locked);
    QElapsedTimer timer;
    timer.start();
    // The line must come from another thread: this one owns the mutex and could simply take it
    // again, so nothing would wait.
    std::thread([this] { m_root->GetLogger("CWaiting", LOG_PARENT).Info("dropped"); }).join();
    EXPECT_GE(timer.elapsed(), 140);
    // The holder lets go only after the line has given up: a logger that waited for it would hang.
    EXPECT_LT(timer.elapsed(), 30000);
    held.Unlock();
    m_root->GetLogger("CWaiting", LOG_PARENT).Info("written");
    EXPECT_EQ(Lines().mid(1), QStringList(QStringLiteral("written")));
}

// Runs only as a child of the test below: holds the mutex until its input closes.
TEST(ProcessSharedMutexChild, Holder)
{
    const QByteArray name = qgetenv("SHARED_MUTEX_CHILD_NAME");
    if (name.isEmpty())
        GTEST_SKIP() << "runs only as a child process";
    CProcessSharedMutex m(QString::fromUtf8(name));
    ASSERT_EQ(m.Lock(1000), LockResult::Locked);
    std::fputs("locked\n", stdout);
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait for a line that never arrives.
    std::fflush(stdout);
    char c;
    // Blocks until end of input or an error; bytes that do arrive are ignored.
    while (::read(0, &c, 1) > 0)
    {
    }
    m.Unlock();
}

TEST(ProcessSharedMutex, SameNameInAnotherProgramRun)
{
    QProcess child;
    TestSupport::StartSelf(child, QStringLiteral("ProcessSharedMutexChild.Holder"),
                           {{QStringLiteral("SHARED_MUTEX_CHILD_NAME"), QStringLiteral("Prog run")}}, false);
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    // Output comes in pieces and may hold other test output too, so it is collected until the
    // marker appears or 10 seconds pass without news.
    while (!out.contains("locked\n") && child.waitForReadyRead(10000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("locked\n")) << out.constData();
    CProcessSharedMutex m(QStringLiteral("Prog run"));
    EXPECT_EQ(m.Lock(50), LockResult::TimedOut) << "a separately started process holds it";
    // Closing the channel ends the child's read loop. Waiting for its exit makes sure it has
    // unlocked before the mutex is tried again.
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(m.Lock(1000), LockResult::Locked);
    m.Unlock();
}
