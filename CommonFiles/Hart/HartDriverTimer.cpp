// The driver's side of the polling protocol: timer commands, notify window and the pause switch.
#include "HartDriver.h"

#include "BusyWork.h"

#include "HartDriverBackgroundThread.h"
#include "HartDriverShared.h"
#include "RegisteredMessages.h"
#include "TransmitterHartModule.h"

using HartDriverShared::TraceAddress;

BOOL CHartDriver::StartTimer(CHartCommand* command, CHartCommand* secondCommand, QObject* notifyWnd, int line,
                             const char* sourceFile)
{
    if (!notifyWnd)
    {
        m_logger.Debug("Kein pNotifyWnd angegeben");
        return FALSE;
    }
    if (!command)
    {
        m_logger.Debug("Kein pCommand angegeben");
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        pTimerNotifyWnd = notifyWnd;
        pTimerCommand[0] = command;
        pTimerCommand[1] = secondCommand;
        m_timerAnswered[0] = m_timerAnswered[1] = false;
    }
    SuspendTimer(FALSE, line, sourceFile);
    return TRUE;
}

void CHartDriver::SuspendTimer(BOOL suspend, int line, const char* caller) { ChangeLoop(suspend, false, line, caller); }

void CHartDriver::ChangeLoop(BOOL suspend, bool breakRead, int line, const char* caller)
{
    const char* file = caller ? caller : "";
    m_logger.Trace("%s[%d] SuspendTimer(%s) [0x%08X] START", file, line, suspend ? "TRUE" : "FALSE", TraceAddress(this));
    const char* outcome = "NULL";
    const int want = suspend ? 0 : 1;
    const auto apply = [&] {
        HartDriverShared::WithThread([&](CHartDriverBackgroundThread* thread) {
            if (!thread)
                return;
            if (thread->mayLoopRun.load() != want)
            {
                // A stop breaks the read in progress off at once; a pause lets it end.
                if (breakRead)
                    thread->Interrupt(true);
                thread->mayLoopRun.store(want);
                HartDriverShared::LoopBreakEvent().Pulse();
                // Returns when the loop has begun a turn with the new state: a paused loop sends
                // nothing more, a resumed one is polling again.
                thread->WaitForLoopEcho(want, CHartDriverBackgroundThread::EchoTimeoutMs);
                if (breakRead)
                    thread->Interrupt(false);
            }
            outcome = thread->loopEcho.load() == (suspend ? 1 : 0) ? "FAILED" : "OK";
        });
    };
    // Only a change of the loop's state waits (a pause for the polled transaction to end): the
    // windows go on painting meanwhile. Without a loop, or with one already in that state, nothing
    // is waited for and no other work of the GUI thread runs in between.
    bool changes = false;
    HartDriverShared::WithThread(
        [&](CHartDriverBackgroundThread* thread) { changes = thread && thread->mayLoopRun.load() != want; });
    if (changes)
        Platform::BusyWork::Run(apply);
    else
        apply();
    m_logger.Debug("%s[%d] SuspendTimer(%s) %s [0x%08X] END", file, line, suspend ? "TRUE" : "FALSE", outcome,
                   TraceAddress(this));
}

BOOL CHartDriver::IsTimerSuspended() const
{
    BOOL suspended = TRUE;
    HartDriverShared::WithThread([&](CHartDriverBackgroundThread* thread) {
        if (thread)
            suspended = thread->IsLoopSuspended();
    });
    return suspended;
}

void CHartDriver::SetTimerCommand(CHartCommand* command, QObject* notifyWnd)
{
    const bool wasRunning = !IsTimerSuspended();
    if (wasRunning)
        SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        pTimerNotifyWnd = notifyWnd;
        pTimerCommand[0] = command;
        pTimerCommand[1] = nullptr;
        m_timerAnswered[0] = m_timerAnswered[1] = false;
    }
    if (wasRunning)
        SuspendTimer(FALSE, __LINE__, TRACE_FILE);
}

void CHartDriver::StopTimer(int line, const char* caller)
{
    if (IsTimerSuspended())
        m_logger.Warn("Timer is already suspended!");
    else
        ChangeLoop(TRUE, true, line, caller);
    if (CTransmitterHartModule* module = m_module.load())
        if (QObject* window = module->GetWindow())
            Platform::PostMessage(window, Platform::RegisterWindowMessage(QStringLiteral("HART_TIMER_DATA_AVAILABLE")), 0, 0);
    SetTimerCommand(nullptr, nullptr);
}

BOOL CHartDriver::ReadTimerCommand(const CHartCommand* command, CHartCommand& copy) const
{
    if (!command)
        return FALSE;
    std::lock_guard<std::mutex> lock(m_timerMutex);
    for (int slot = 0; slot < 2; ++slot)
        if (command == pTimerCommand[slot] && !m_timerAnswered[slot])
            return FALSE;
    copy.CopyFrom(*command);
    return TRUE;
}

BOOL CHartDriver::CopyTimerSlot(int slot, CHartCommand& out, QPointer<QObject>& notifyWnd) const
{
    std::lock_guard<std::mutex> lock(m_timerMutex);
    if (slot < 0 || slot > 1 || !pTimerCommand[slot])
        return FALSE;
    out.CopyFrom(*pTimerCommand[slot]);
    notifyWnd = pTimerNotifyWnd;
    return TRUE;
}

BOOL CHartDriver::HasTimerSlot(int slot) const
{
    std::lock_guard<std::mutex> lock(m_timerMutex);
    return (slot >= 0 && slot <= 1 && pTimerCommand[slot]) ? TRUE : FALSE;
}

void CHartDriver::StoreTimerSlot(int slot, const CHartCommand& result)
{
    std::lock_guard<std::mutex> lock(m_timerMutex);
    if (slot >= 0 && slot <= 1 && pTimerCommand[slot] && pTimerCommand[slot]->number == result.number)
    {
        pTimerCommand[slot]->CopyFrom(result);
        m_timerAnswered[slot] = true;
    }
}

QPointer<QObject> CHartDriver::GetTimerNotifyWnd() const
{
    std::lock_guard<std::mutex> lock(m_timerMutex);
    return pTimerNotifyWnd;
}
