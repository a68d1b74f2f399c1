/*
 * Runs the cyclic polling of a HART driver on a thread of its own: the loop sends the driver's
 * timer commands in turn, stores each answer in its slot and posts a message to the window that
 * wants it. After three failed transactions in a row it sends command 0 instead, until a device
 * answers that may be polled again. A pause is a handshake: mayLoopRun holds the request, and the
 * loop copies it to loopEcho at the start of a pass, where WaitForLoopEcho looks for it. The
 * driver mutex is held for a whole turn, so changing the driver waits for the transaction in
 * progress. The thread has to be started with Start, and it is joined when the last reference goes
 * or in the destructor.
 */
#include "HartDriverBackgroundThread.h"

#include "HartCommunication.h"
#include "HartDriver.h"
#include "HartDriverShared.h"
#include "RegisteredMessages.h"
#include "TransmitterHartModule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

using HartDriverShared::TraceAddress;

namespace
{
UINT Message(const char* name) { return Platform::RegisterWindowMessage(QString::fromLatin1(name)); }

// The polling thread object of the calling thread (null on every other thread).
thread_local const CHartDriverBackgroundThread* t_pollingThread = nullptr;

} // namespace

bool CHartDriverBackgroundThread::OnPollingThread() { return t_pollingThread != nullptr; }

bool CHartDriverBackgroundThread::CallerMustNotStart()
{
    // Null on other threads, so their requests are not held back here. A pause alone keeps a new
    // request from starting but does not break off one already on the line; that takes
    // CallerMustStop.
    const CHartDriverBackgroundThread* self = t_pollingThread;
    return self && (self->mayLoopRun.load() == 0 || CallerMustStop());
}

bool CHartDriverBackgroundThread::CallerMustStop()
{
    const CHartDriverBackgroundThread* self = t_pollingThread;
    return self && (self->m_endFlag.load() != 0 || self->m_interrupts.load() > 0);
}

BOOL CHartDriverBackgroundThread::SendPolled(CHartDriver* driver, CHartCommand& work, BOOL shortFrame)
{
    // The time-out is published for the length of the transaction so that WaitForLoopEcho can wait
    // as long as this one may still take. A single try keeps that time short and leaves repeating
    // to the next turn.
    HartDriverShared::SetPolledTransactionTimeout(driver->TransactionTimeoutMs(work, 1));
    const BOOL answered = driver->SendCommand(&work, shortFrame, -1, 1);
    HartDriverShared::SetPolledTransactionTimeout(-1);
    return answered;
}

void CHartDriverBackgroundThread::Interrupt(bool on)
{
    // A count, not a flag: overlapping callers each pair true with false, and reads go on only
    // when it is back at 0.
    if (on)
        ++m_interrupts;
    else
        --m_interrupts;
}

int32_t HartScaledValue(float value)
{
    const double scaled = static_cast<double>(value) * 1000.0;
    // NaN compares false with both limits below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(scaled))
        return 0;
    // Saturates before the cast, because converting a value outside int32_t is undefined:
    // 3000000.0 scales to 3000000000 and gives 2147483647.
    if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    // 12.3456 gives 12345, and -0.0005 gives 0.
    return static_cast<int32_t>(scaled); // truncated toward zero
}

CHartDriverBackgroundThread::CHartDriverBackgroundThread()
    : m_logger(CTraceLog::GetInstance()->GetLogger("CHartDriverBackgroundThread", LOG_PARENT))
{
    m_logger.Debug("%s[%d] CHartDriverBackgroundThread() 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
}

CHartDriverBackgroundThread::~CHartDriverBackgroundThread()
{
    m_logger.Debug("%s[%d] ~CHartDriverBackgroundThread() 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
    // The flag is set before the pulse so that a loop woken from its pause sees it and leaves.
    m_endFlag.store(1);
    HartDriverShared::LoopBreakEvent().Pulse();
    if (m_thread.joinable())
        m_thread.join();
}

BOOL CHartDriverBackgroundThread::Start()
{
    // A thread whose loop has ended stays joinable until it is joined, so a second start is
    // refused until then.
    if (m_thread.joinable())
        return FALSE;
    // Set before the thread exists; otherwise a wait for the echo right after the start would take
    // the loop for one that has ended.
    m_running.store(true);
    try
    {
        m_thread = std::thread([this] {
            t_pollingThread = this;
            if (InitInstance())
                Run();
            ExitInstance();
            {
                std::lock_guard<std::mutex> lock(m_echoMutex);
                m_running.store(false);
            }
            m_echoChanged.notify_all();
        });
    }
    catch (const std::system_error&)
    {
        // std::thread throws when the system cannot create a thread; the flag is taken back so
        // that no wait counts on a loop that does not run.
        m_running.store(false);
        return FALSE;
    }
    return TRUE;
}

BOOL CHartDriverBackgroundThread::InitInstance()
{
    m_logger.Debug("%s[%d] CHartDriverBackgroundThread::InitInstance 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
    return TRUE;
}

int CHartDriverBackgroundThread::ExitInstance()
{
    m_logger.Debug("%s[%d] CHartDriverBackgroundThread::ExitInstance 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
    return 0;
}

void CHartDriverBackgroundThread::SetHartDriver(CHartDriver* driver)
{
    m_logger.Debug("%s[%d] CHartDriverBackgroundThread::SetHartDriver 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
    // Blocks until the turn in progress is over, so on return the loop no longer uses the former
    // driver. Must not be called from within a turn: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_driverMutex);
    pHartDriver = driver;
}

CHartDriver* CHartDriverBackgroundThread::GetHartDriver() const
{
    std::lock_guard<std::mutex> lock(m_driverMutex);
    return pHartDriver;
}

void CHartDriverBackgroundThread::ReplaceHartDriver(CHartDriver* gone, CHartDriver* successor)
{
    std::lock_guard<std::mutex> lock(m_driverMutex);
    // Replaces only the driver that goes away; one set in the meantime stays.
    if (pHartDriver == gone)
        pHartDriver = successor;
}

BOOL CHartDriverBackgroundThread::IsLoopSuspended()
{
    m_logger.Debug("%s[%d] CHartDriverBackgroundThread::IsLoopSuspended 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
    // Tells what was asked for, not whether the loop has followed yet; that is what loopEcho
    // shows.
    return mayLoopRun.load() == 0 ? TRUE : FALSE;
}

int CHartDriverBackgroundThread::AddReference()
{
    m_logger.Debug("%s[%d] CHartDriverBackgroundThread::AddReference 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
    return ++m_references;
}

int CHartDriverBackgroundThread::EndThreadLoop()
{
    m_logger.Debug("%s[%d] CHartDriverBackgroundThread::EndThreadLoop 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
    // Only the last user ends the thread: with two references the first call leaves 1 and returns,
    // the second reaches 0 and stops the loop.
    --m_references;
    if (m_references < 1)
    {
        m_endFlag.store(1);
        HartDriverShared::LoopBreakEvent().Pulse();
        PulseUntil([this] { return !m_running.load(); }, EndTimeoutMs);
        // The object must not be freed while the thread runs: a turn still in a transaction is
        // waited for.
        if (m_thread.joinable())
            m_thread.join();
    }
    return m_references;
}

int CHartDriverBackgroundThread::Run()
{
    m_logger.Debug("%s[%d] CHartDriverBackgroundThread is starting 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
    int lastSeen = mayLoopRun.load();
    CHartCommand work;
    bool alternate = true;
    while (m_endFlag.load() == 0)
    {
        // Stays true when the turn had nothing to send or found no device; only then does the loop
        // pause. After a polled command the next turn follows at once.
        bool idle = true;
        const int mayRun = mayLoopRun.load();
        // The turn below goes by this same value, not by a fresh read. An echo of 0 therefore
        // promises that this pass sends nothing.
        StoreLoopEcho(mayRun);
        // The driver mutex is free here, which gives a thread waiting to change the driver its
        // chance between turns that follow without a pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Turn(mayRun, idle, alternate, work);
        // A pause or resume asked for during the turn is acknowledged at once, not after the pause.
        if (idle && m_endFlag.load() == 0 && mayLoopRun.load() == mayRun)
        {
            m_logger.Trace("%s[%d] pause START", TRACE_FILE, __LINE__);
            HartDriverShared::LoopBreakEvent().Wait(PauseMs);
            m_logger.Trace("%s[%d] pause END", TRACE_FILE, __LINE__);
        }
        const int now = mayLoopRun.load();
        if (now != lastSeen)
        {
            m_logger.Trace("%s[%d] loop changed from:%d to %d", TRACE_FILE, __LINE__, lastSeen, now);
            lastSeen = now;
        }
    }
    // A loop that has ended reports itself as suspended.
    mayLoopRun.store(0);
    m_logger.Debug("%s[%d] CHartDriverBackgroundThread is ending 0x%08X", TRACE_FILE, __LINE__, TraceAddress(this));
    return 0;
}

void CHartDriverBackgroundThread::StoreLoopEcho(int mayRun)
{
    {
        // Locked although loopEcho is atomic: a change between a waiter's test and its sleep would
        // otherwise be notified too early, and the waiter would miss it.
        std::lock_guard<std::mutex> lock(m_echoMutex);
        loopEcho.store(mayRun);
    }
    m_echoChanged.notify_all();
}

bool CHartDriverBackgroundThread::PulseUntil(const std::function<bool()>& done, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // With a time-out of 0 the condition is tested once and nothing is waited for.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_echoMutex);
    while (!done())
    {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        if (m_echoChanged.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(RepulseMs)), done))
            return true;
        // A pulse that came while the loop was busy, not yet in its pause, is lost: pulse again.
        lock.unlock();
        HartDriverShared::LoopBreakEvent().Pulse();
        lock.lock();
    }
    return true;
}

bool CHartDriverBackgroundThread::WaitForLoopEcho(int want, int timeoutMs)
{
    // A loop that has ended sends nothing more, so the first wait accepts it like the echo. That
    // wait takes the longer of the two times: with 500 ms asked and 3200 ms left for the
    // transaction, it lasts up to 3200 ms. Not for the polling thread itself, which cannot store
    // an echo while it waits here.
    const auto done = [this, want] { return loopEcho.load() == want || !m_running.load(); };
    // A transaction in progress ends as it would without the pause: the answer on its way arrives
    // whole, so that no later transaction reads its rest. Only when it outlasts its own time-out
    // (a device that does not stop sending) is its read broken off.
    if (PulseUntil(done, std::max(timeoutMs, HartDriverShared::PolledTransactionTimeLeft())))
        return true;
    if (loopEcho.load() != want && m_running.load())
    {
        m_logger.Warn("%s[%d] the polling transaction outlasts its time-out: its read is broken off", TRACE_FILE,
                      __LINE__);
        // Makes CallerMustStop true on the polling thread. It is taken back after the wait whether
        // or not the echo came, or every later polled read would be broken off too.
        Interrupt(true);
        PulseUntil(done, timeoutMs);
        Interrupt(false);
    }
    return loopEcho.load() == want;
}

void CHartDriverBackgroundThread::Turn(int mayRun, bool& idle, bool& alternate, CHartCommand& work)
{
    // Held through the transaction, so that the driver cannot be exchanged while its buffers and
    // port are in use.
    std::lock_guard<std::mutex> lock(m_driverMutex);
    CHartDriver* driver = pHartDriver;
    CHartCommunication* port = driver ? driver->pHartComm : nullptr;
    if (!(mayRun == 1 && driver && port && port->IsPortInUse()))
    {
        m_logger.Trace("%s[%d] skipping Loop mayLoopRun=%d pHartDriver=0x%08X pHartDriver->pHartComm=0x%08X "
                       "pHartDriver->pHartComm->m_port=0x%08X",
                       TRACE_FILE, __LINE__, mayRun, TraceAddress(driver), TraceAddress(port),
                       port ? static_cast<unsigned>(port->Port().Handle()) : 0u);
        return;
    }
    m_logger.Trace("%s[%d] entering Loop", TRACE_FILE, __LINE__);
    // Counts 0 to 2 go on polling; from 3 on the device is treated as lost and must identify
    // itself first.
    if (driver->consecutiveErrors.load() < 3)
        PollTimerCommand(driver, idle, alternate, work);
    else
        Reidentify(driver, idle, work);
}

void CHartDriverBackgroundThread::PollTimerCommand(CHartDriver* driver, bool& idle, bool& alternate, CHartCommand& work)
{
    // With both slots set the order is 0, 1, 0, 1; without a second command it is slot 0 each
    // time. The switch is made only after an answer, so a command that failed is sent again on the
    // next turn.
    const int slot = (!alternate && driver->HasTimerSlot(1)) ? 1 : 0;
    QPointer<QObject> notify;
    // The QPointer is null once the window has been destroyed; nothing is sent for a reader that
    // is gone.
    if (!driver->CopyTimerSlot(slot, work, notify) || !notify)
    {
        m_logger.Trace("%s[%d] pTimerCommand==0x%08x pTimerNotifyWnd=0x%08x", TRACE_FILE, __LINE__,
                       driver->HasTimerSlot(0) ? 1u : 0u, TraceAddress(notify.data()));
        return;
    }
    // Also for a try that will fail: failures then follow each other without the pause, and the
    // loss is noticed sooner.
    idle = false;
    CTransmitterHartModule* module = driver->GetModule();
    QObject* moduleWindow = module ? module->GetWindow() : nullptr;
    if (SendPolled(driver, work, FALSE))
    {
        // Stored before the notice is posted, because the window fetches the values with
        // ReadTimerCommand when the message arrives.
        driver->StoreTimerSlot(slot, work);
        m_lastWrongType = -1;
        Platform::PostMessage(notify.data(), Message("HART_TIMER_DATA_AVAILABLE"), 0, 0);
        // The module's window gets these two values in the message itself, as thousandths: 12.5
        // travels as 12500. A field that cannot be read is sent as 0.
        if (work.number == 3 && moduleWindow)
        {
            float pv = 0.0f, current = 0.0f;
            if (!work.GetFloat(QStringLiteral("PV Value"), &pv))
                pv = 0.0f;
            if (!work.GetFloat(QStringLiteral("PV Current"), &current))
                current = 0.0f;
            Platform::PostMessage(moduleWindow, Message("HART_TIMER_DATA_AVAILABLE"),
                                  static_cast<WPARAM>(static_cast<intptr_t>(HartScaledValue(pv))),
                                  static_cast<LPARAM>(HartScaledValue(current)));
        }
        alternate = !alternate;
    }
    else if (driver->consecutiveErrors.load() > 2)
    {
        // The next turn re-identifies, so this is posted once, at the failure that made the count
        // exceed 2.
        Platform::PostMessage(moduleWindow ? moduleWindow : notify.data(), Message("HART_DEVICE_LOST"), 0, 0);
    }
}

void CHartDriverBackgroundThread::Reidentify(CHartDriver* driver, bool& idle, CHartCommand& work)
{
    m_logger.Trace("%s[%d] consecutiveErrors=%d", TRACE_FILE, __LINE__, driver->consecutiveErrors.load());
    // Without an answer idle stays true, so the attempts are spaced by the loop's pause.
    if (!driver->GetCommand(0, work) || !SendPolled(driver, work, TRUE))
    {
        // No device answers: a device that answers later is a new one.
        m_lastWrongType = -1;
        return;
    }
    idle = false;
    BYTE deviceType = 0;
    if (!work.GetDeviceType(&deviceType))
        deviceType = 0;
    CTransmitterHartModule* module = driver->GetModule();
    QObject* target = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    if (module)
    {
        target = module->GetWindow();
        if (module->IsSupportedDeviceType(deviceType))
        {
            message = Message("HART_DEVICE_RECONNECT");
            wParam = driver->pHartComm->m_pollingAddress;
            m_lastWrongType = -1;
        }
        else
        {
            // The answer to command 0 was a success and ended the run of failures. Back at 3, the
            // next turn identifies again instead of sending timer commands to a device the module
            // does not support.
            driver->consecutiveErrors.store(3);
            m_logger.Trace("%s[%d] unsupported deviceType=%d", TRACE_FILE, __LINE__, deviceType);
            // Reported once per change of the device (or of the module that judges it), not on
            // every turn.
            if (m_lastWrongType != deviceType || m_lastWrongModule != module)
            {
                message = Message("HART_DEVICE_WRONG_MODULE");
                wParam = deviceType;
                // The reset value -1 matches no BYTE, so the first unsupported device after a
                // reset is always reported.
                m_lastWrongType = deviceType;
                m_lastWrongModule = module;
            }
        }
    }
    else
    {
        // Without a module nothing judges the device type: whichever device answers counts as
        // reconnected.
        target = driver->GetTimerNotifyWnd().data();
        message = Message("HART_DEVICE_RECONNECT");
        wParam = driver->pHartComm->m_pollingAddress;
    }
    // No message is set for an unsupported device that was already reported, and the target is
    // null when its window is gone.
    if (target && message)
        Platform::PostMessage(target, message, wParam, 0);
}
