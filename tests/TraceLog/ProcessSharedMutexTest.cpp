#include "ProcessSharedMutex.h"

#include "TraceLogTestSupport.h"

#include <QElapsedTimer>

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Platform::CProcessSharedMutex;
using LockResult = Platform::CProcessSharedMutex::LockResult;

namespace
{
// A child process that takes the mutex and dies holding it (the mapping stays, as with a crash).
int DieHolding(const char* name)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit((new CProcessSharedMutex(QString::fromLatin1(name)))->Lock(1000) == LockResult::Locked ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body in a child process and waits for it; the child's exit code.
template <typename Body>
int InChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(ProcessSharedMutex, ExcludesThreadsAndProcesses)
{
    CProcessSharedMutex a(QStringLiteral("Shared test"));
    ASSERT_TRUE(a.IsValid());
    ASSERT_EQ(a.Lock(0), LockResult::Locked);
    EXPECT_EQ(a.Lock(0), LockResult::Locked) << "the owner may take it again";
    a.Unlock();

    std::atomic<LockResult> got{LockResult::Locked};
    QElapsedTimer timer;
    timer.start();
    std::thread([&] { got = CProcessSharedMutex(QStringLiteral("Shared test")).Lock(100); }).join();
    EXPECT_EQ(got, LockResult::TimedOut);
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
    std::thread([this] { m_root->GetLogger("CWaiting", LOG_PARENT).Info("dropped"); }).join();
    EXPECT_GE(timer.elapsed(), 140);
    EXPECT_LT(timer.elapsed(), 2000);
    held.Unlock();
    m_root->GetLogger("CWaiting", LOG_PARENT).Info("written");
    EXPECT_EQ(Lines().mid(1), QStringList(QStringLiteral("written")));
}
