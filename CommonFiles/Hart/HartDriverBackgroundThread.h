// The worker thread that keeps a HART device under observation while a plug-in's pages are open:
// it sends the driver's cyclic timer command (one, or two in alternation), posts each result to the
// window that asked for it, notices a lost device from the driver's count of consecutive failures,
// identifies a device again with command 0 and lets the module judge its type. Everything it learns
// leaves it as a posted registered message.
//
// One thread per deliverable (each plug-in library has its own), started by the first driver built
// with polling and shared by reference count. It is paused and resumed through the driver's
// SuspendTimer handshake: the flag mayLoopRun, a pulse of the named event
// "CHartDriverBackgroundThread::loopBreakEvent" and the loop echo the thread stores at the start of
// every turn.
#pragma once

#include "HartCommand.h"
#include "TraceLog.h"
#include "WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CHartDriver;

class CHartDriverBackgroundThread
{
public:
    static constexpr int PauseMs = 500;
    // How long the driver waits for the loop to acknowledge a pause or resume (at least: a
    // transaction in progress is waited for up to its own time-out), and for the thread to end.
    static constexpr int EchoTimeoutMs = 3450;
    static constexpr int EndTimeoutMs = 6000;
    static constexpr const char* LoopBreakEventName = "CHartDriverBackgroundThread::loopBreakEvent";

    CHartDriverBackgroundThread();
    ~CHartDriverBackgroundThread();
    CHartDriverBackgroundThread(const CHartDriverBackgroundThread&) = delete;
    CHartDriverBackgroundThread& operator=(const CHartDriverBackgroundThread&) = delete;

    // Starts the thread (the loop begins paused: mayLoopRun is 0).
    BOOL Start();
    BOOL InitInstance();
    int ExitInstance();
    int Run();

    void SetHartDriver(CHartDriver* driver);
    CHartDriver* GetHartDriver() const;
    // The driver the loop works through is going away: the loop stops using it (after the turn in
    // progress) and goes on with the successor, which may be null.
    void ReplaceHartDriver(CHartDriver* gone, CHartDriver* successor);

    BOOL IsLoopSuspended();
    int AddReference();
    // Releases one reference; at zero ends the loop and waits until the thread has ended.
    int EndThreadLoop();
    BOOL IsRunning() const { return m_running.load() ? TRUE : FALSE; }

    // True on the thread of a polling loop.
    static bool OnPollingThread();
    // True on a polling thread whose loop has been asked to pause or end, or whose driver is going
    // away: it sends no new request (false on every other thread).
    static bool CallerMustNotStart();
    // True on a polling thread that is stopped: its loop ends, its driver goes away, or a pause
    // has waited out the transaction's own time-out. Only then does a transaction of that thread
    // break off its read; a pause lets the answer on its way arrive (false on every other thread).
    static bool CallerMustStop();
    // While held, the loop's transaction in progress breaks off its read (a driver leaving the
    // thread waits for the turn in progress).
    void Interrupt(bool on);

    // Waits until the loop echoes want (it began a turn with mayLoopRun at want), at most timeoutMs,
    // and pulses the loop's event again while it waits: a pulse that came while the loop was busy
    // would otherwise be lost and leave the loop in its pause. True when the echo came; false
    // at once when the thread has ended.
    bool WaitForLoopEcho(int want, int timeoutMs);

    // 1 when the loop may send; written by the driver's SuspendTimer only.
    std::atomic<int> mayLoopRun{0};
    // mayLoopRun as the thread saw it at the start of its last turn.
    std::atomic<int> loopEcho{0};

private:
    // How often a waiter pulses the loop's event again while it waits.
    static constexpr int RepulseMs = 10;

    // Stores the echo at the start of a turn and wakes the waiters.
    void StoreLoopEcho(int mayRun);
    // Waits until done() holds (checked under m_echoMutex), at most timeoutMs, pulsing the loop's
    // event every RepulseMs; true when it held.
    bool PulseUntil(const std::function<bool()>& done, int timeoutMs);
    void Turn(int mayRun, bool& idle, bool& alternate, CHartCommand& work);
    void PollTimerCommand(CHartDriver* driver, bool& idle, bool& alternate, CHartCommand& work);
    void Reidentify(CHartDriver* driver, bool& idle, CHartCommand& work);
    // One try of the command as the loop sends it, with its own time-out published meanwhile
    // (a pause waits for the transaction that long); TRUE when the device answered.
    static BOOL SendPolled(CHartDriver* driver, CHartCommand& work, BOOL shortFrame);

    CTraceLogger m_logger;
    mutable std::mutex m_driverMutex; // held while a turn uses the driver
    CHartDriver* pHartDriver = nullptr;
    std::atomic<int> m_endFlag{0};
    std::atomic<int> m_interrupts{0};
    int m_references = 1;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    // Guards the changes of loopEcho and m_running that the waiters of WaitForLoopEcho and
    // EndThreadLoop are woken for.
    std::mutex m_echoMutex;
    std::condition_variable m_echoChanged;
    // Device type and judging module last reported as "HART_DEVICE_WRONG_MODULE" (-1: none since
    // the device changed).
    int m_lastWrongType = -1;
    const void* m_lastWrongModule = nullptr;
};

// Saturates a value times 1000 to the 32-bit range (NaN gives 0), as posted with command 3.
int32_t HartScaledValue(float value);
