/*
 * Keeps the deliverable's one polling thread and the list of drivers that use it. The first driver
 * attached creates and starts the thread, a later one adds a reference, and a detach hands the
 * loop to another driver before giving its reference back. g_threadMutex guards the pointer and
 * the list together. The deadline of the polled transaction is an atomic outside that mutex, so it
 * can be read while another thread holds the mutex for a long wait.
 */
#include "HartDriverShared.h"

#include "HartDriver.h"
#include "HartDriverBackgroundThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <vector>

namespace HartDriverShared
{
namespace
{
// Recursive, so that a function run by WithThread can call back into these functions on the same
// thread without locking itself out.
std::recursive_mutex g_threadMutex;
// Steady-clock time (ms) by which the polled transaction in progress ends at the latest; 0: none.
std::atomic<long long> g_polledDeadline{0};

long long SteadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
CHartDriverBackgroundThread* g_thread = nullptr;
// Drivers holding a reference to the thread, in the order they were built.
std::vector<CHartDriver*>& PollingDrivers()
{
    static auto* drivers = new std::vector<CHartDriver*>();
    return *drivers;
}
} // namespace

Platform::CNamedMutex& ModemMutex()
{
    static auto* mutex = new Platform::CNamedMutex(QStringLiteral("HartModemAccessMutex"));
    return *mutex;
}

Platform::CNamedEvent& LoopBreakEvent()
{
    static auto* event =
        new Platform::CNamedEvent(QString::fromLatin1(CHartDriverBackgroundThread::LoopBreakEventName), true, false);
    return *event;
}

void AttachPollingDriver(CHartDriver* driver, CTraceLogger& logger)
{
    std::lock_guard<std::recursive_mutex> lock(g_threadMutex);
    PollingDrivers().push_back(driver);
    if (g_thread)
    {
        g_thread->AddReference();
        logger.Trace("Adding reference CHartDriverBackgroundThread 0x%08X", TraceAddress(g_thread));
        return;
    }
    logger.Trace("1 STARTING CHartDriverBackgroundThread");
    auto* thread = new CHartDriverBackgroundThread();
    thread->SetHartDriver(driver);
    if (!thread->Start())
    {
        delete thread;
        return;
    }
    g_thread = thread;
    logger.Trace("2 STARTING CHartDriverBackgroundThread 0x%08X", TraceAddress(g_thread));
}

void DetachPollingDriver(CHartDriver* driver)
{
    std::lock_guard<std::recursive_mutex> lock(g_threadMutex);
    auto& drivers = PollingDrivers();
    const auto it = std::find(drivers.begin(), drivers.end(), driver);
    if (it == drivers.end())
        return;
    drivers.erase(it);
    if (!g_thread)
        return;
    // The loop must never work through a destroyed driver: it goes on with the oldest driver left.
    g_thread->Interrupt(true);
    // Waits for the turn in progress, which the interrupt keeps short; the interrupt is lifted
    // afterwards so that the successor's reads are not broken off.
    g_thread->ReplaceHartDriver(driver, drivers.empty() ? nullptr : drivers.front());
    g_thread->Interrupt(false);
    if (g_thread->EndThreadLoop() < 1)
    {
        delete g_thread;
        g_thread = nullptr;
    }
}

int PolledTransactionTimeLeft()
{
    const long long deadline = g_polledDeadline.load();
    if (deadline == 0)
        return 0;
    return static_cast<int>(std::clamp<long long>(deadline - SteadyNowMs(), 0, INT_MAX));
}

void SetPolledTransactionTimeout(int timeoutMs)
{
    // A negative timeout stores the marker 0. A timeout of 500 set at clock 10000 stores 10500,
    // which leaves 300 at 10200 and 0 from 10500 on.
    g_polledDeadline.store(timeoutMs < 0 ? 0 : SteadyNowMs() + timeoutMs);
}

void WithThread(const std::function<void(CHartDriverBackgroundThread*)>& fn)
{
    std::lock_guard<std::recursive_mutex> lock(g_threadMutex);
    fn(g_thread);
}
} // namespace HartDriverShared
