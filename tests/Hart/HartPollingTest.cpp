// The polling thread: one per deliverable with references, timer commands in alternation, results
// and device events as posted messages, and the pause handshake.
#include "BusyWork.h"
#include "HartDriverBackgroundThread.h"
#include "HartDriverShared.h"
#include "HartLogFile.h"
#include "HartTestFixture.h"
#include "NamedMutex.h"
#include "SerialPort.h"
#include "TraceLogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
CHartDriverBackgroundThread* Thread()
{
    CHartDriverBackgroundThread* thread = nullptr;
    HartDriverShared::WithThread([&](CHartDriverBackgroundThread* t) { thread = t; });
    return thread;
}

class HartPolling : public HartLinkFixture
{
protected:
    void SetUp() override
    {
        HartLinkFixture::SetUp();
        polling = std::make_unique<CHartDriver>(port.get(), TRUE);
        ASSERT_TRUE(LoadTables(*polling));
        module.SetWindow(&moduleWindow);
        module.InitHart(port.get());
        polling->SetModule(&module);
        // Identify the device so that long frames reach it.
        CHartCommand zero;
        polling->GetCommand(0, zero);
        ASSERT_TRUE(polling->SendCommand(&zero, TRUE, 0, 1));
    }

    void TearDown() override
    {
        polling.reset();
        EXPECT_EQ(Thread(), nullptr) << "the last polling driver ends the thread";
        HartLinkFixture::TearDown();
    }

    std::vector<int> Commands(int from = 0) const
    {
        std::vector<int> all = simulator.ReceivedCommands();
        return std::vector<int>(all.begin() + std::min<size_t>(from, all.size()), all.end());
    }

    MessageRecorder notifyWindow;
    MessageRecorder moduleWindow;
    TestModule module;
    std::unique_ptr<CHartDriver> polling;
};

// A TavorDX device: its command 0 gives the type only as "Expanded Device Type" (17854).
class HartPollingTavorDX : public HartPolling
{
protected:
    bool UseTavorDXTables() const override { return true; }
    void SetUp() override
    {
        CHartSimulator::Identity id;
        id.manufacturer = 0x45;
        id.deviceType = 0xBE;
        simulator.SetIdentity(id);
        module.types = {0xBE};
        HartPolling::SetUp();
    }
};
} // namespace

TEST_F(HartPolling, OneThreadWithReferences)
{
    CHartDriverBackgroundThread* thread = Thread();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetHartDriver(), polling.get());
    auto second = std::make_unique<CHartDriver>(port.get(), TRUE);
    EXPECT_EQ(Thread(), thread) << "no second thread";
    EXPECT_EQ(thread->GetHartDriver(), polling.get()) << "the first driver stays";
    polling.reset();
    ASSERT_EQ(Thread(), thread) << "one reference is left";
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_EQ(thread->GetHartDriver(), second.get()) << "never a destroyed driver";
    polling = std::move(second);
}

TEST_F(HartPolling, TwoTimerCommandsAlternate)
{
    CHartCommand a, b;
    polling->GetCommand(1, a);
    polling->GetCommand(2, b);
    simulator.ResetStatistics();
    ASSERT_TRUE(polling->StartTimer(&a, &b, &notifyWindow, __LINE__, TRACE_FILE));
    ASSERT_TRUE(simulator.WaitForRequests(4, 3000));
    const std::vector<int> first = Commands();
    EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 4), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_TRUE(notifyWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), 4, 3000));
    // B fails: the next turn sends B again.
    polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    const int mark = simulator.RequestCount();
    simulator.SetResponseCode(2, 16);
    polling->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    ASSERT_TRUE(simulator.WaitForRequests(mark + 3, 3000));
    polling->StopTimer(__LINE__, TRACE_FILE);
    const std::vector<int> after = Commands(mark);
    const auto pos = std::find(after.begin(), after.end(), 2);
    ASSERT_NE(pos, after.end());
    ASSERT_NE(pos + 1, after.end());
    EXPECT_EQ(*(pos + 1), 2);
}

TEST_F(HartPolling, Command3PostsScaledValues)
{
    simulator.SetFloat(3, QStringLiteral("PV Value"), 12.3456f);
    simulator.SetFloat(3, QStringLiteral("PV Current"), 4.0019f);
    CHartCommand c;
    polling->GetCommand(3, c);
    ASSERT_TRUE(polling->StartTimer(&c, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), 1, 3000));
    polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    const auto entry = moduleWindow.Entries().front();
    EXPECT_EQ(static_cast<int32_t>(entry.wParam), 12345);
    EXPECT_EQ(entry.lParam, 4001);
    notifyWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), 1, 1000);
    EXPECT_GE(notifyWindow.Count(QStringLiteral("HART_TIMER_DATA_AVAILABLE")), 1);
    CHartCommand copy;
    ASSERT_TRUE(polling->ReadTimerCommand(&c, copy));
    float pv = 0;
    copy.GetFloat(QStringLiteral("PV Value"), &pv);
    EXPECT_FLOAT_EQ(pv, 12.3456f) << "the result is back in the caller's command";
    polling->StopTimer(__LINE__, TRACE_FILE);
}

TEST(HartPollingValues, ScaledValuesSaturate)
{
    EXPECT_EQ(HartScaledValue(12.3456f), 12345);
    EXPECT_EQ(HartScaledValue(-4.0019f), -4001);
    EXPECT_EQ(HartScaledValue(3.0e6f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(HartScaledValue(-3.0e6f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(HartScaledValue(std::numeric_limits<float>::infinity()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(HartScaledValue(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST_F(HartPolling, DeviceLostWrongModuleAndReconnect)
{
    CHartCommand c;
    polling->GetCommand(1, c);
    simulator.InjectFault(CHartSimulator::Fault::Silence, 3);
    // A device of another type answers the re-identification.
    CHartSimulator::Identity other = simulator.GetIdentity();
    module.types = {0x99};
    ASSERT_TRUE(polling->StartTimer(&c, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_DEVICE_LOST"), 1, 5000));
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_DEVICE_WRONG_MODULE"), 1, 3000));
    // Several more turns with the same wrong device: reported once.
    const int mark = simulator.RequestCount();
    ASSERT_TRUE(simulator.WaitForRequests(mark + 4, 3000));
    QCoreApplication::processEvents();
    EXPECT_EQ(moduleWindow.Count(QStringLiteral("HART_DEVICE_WRONG_MODULE")), 1);
    EXPECT_EQ(moduleWindow.Count(QStringLiteral("HART_DEVICE_LOST")), 1);
    for (const auto& e : moduleWindow.Entries())
    {
        if (e.name == QLatin1String("HART_DEVICE_WRONG_MODULE"))
        {
            EXPECT_EQ(e.wParam, other.deviceType);
        }
    }
    EXPECT_EQ(polling->consecutiveErrors.load(), 3);
    // Another module that rejects the device too: it hears about it once.
    polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    TestModule second;
    second.types = {0x98};
    second.SetWindow(&moduleWindow);
    polling->SetModule(&second);
    polling->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_DEVICE_WRONG_MODULE"), 2, 3000));
    // The module accepts the device now: reconnected with the polling address.
    polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    polling->SetModule(&module);
    module.types = {0x07};
    polling->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_DEVICE_RECONNECT"), 1, 3000));
    EXPECT_EQ(moduleWindow.Entries().back().wParam, 0u);
    ASSERT_TRUE(notifyWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), 1, 3000)) << "polling goes on";
    polling->StopTimer(__LINE__, TRACE_FILE);
}

TEST_F(HartPolling, PauseHandshake)
{
    CHartDriverBackgroundThread* thread = Thread();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(polling->IsTimerSuspended()) << "the loop starts paused";
    // The loop sits in its pause; a resume returns only once the loop has taken it up, a pause
    // only once the loop has stopped. How soon the pulse wakes the loop is measured in the
    // benchmark (HartTransactionBench, BM_ResumeAndPauseThePollingLoop).
    QThread::msleep(100);
    polling->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    EXPECT_EQ(thread->loopEcho.load(), 1);
    EXPECT_FALSE(polling->IsTimerSuspended());
    polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    EXPECT_EQ(thread->loopEcho.load(), 0);
    // A second pause changes nothing and waits for nothing: no other work of the GUI thread runs
    // inside it (as it would in the event loop that keeps the windows painting during a wait).
    bool ranInside = false;
    QTimer::singleShot(0, [&ranInside] { ranInside = true; });
    polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    EXPECT_FALSE(ranInside) << "a pause of a paused loop runs no event loop";
    EXPECT_EQ(thread->loopEcho.load(), 0) << "a second pause changes nothing";
    QCoreApplication::processEvents();
    EXPECT_TRUE(ranInside);
    EXPECT_TRUE(polling->IsTimerSuspended());
    // No transactions while paused.
    CHartCommand c;
    polling->GetCommand(1, c);
    polling->SetTimerCommand(&c, &notifyWindow);
    const int mark = simulator.RequestCount();
    QThread::msleep(100);
    EXPECT_EQ(simulator.RequestCount(), mark);
    // Stopping a paused timer still tells the module's window and clears the commands.
    polling->StopTimer(__LINE__, TRACE_FILE);
    EXPECT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), 1, 1000));
    EXPECT_FALSE(polling->HasTimerSlot(0));
}

TEST_F(HartPolling, ATimerCommandGivesNoReadingBeforeItsFirstAnswer)
{
    // The device does not answer the first turn: nothing to read yet, though a notice of an earlier
    // timer may still be on its way to the window.
    CHartCommand c;
    polling->GetCommand(1, c);
    simulator.InjectFault(CHartSimulator::Fault::Silence, 1);
    ASSERT_TRUE(polling->StartTimer(&c, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
    CHartCommand copy;
    EXPECT_FALSE(polling->ReadTimerCommand(&c, copy));
    ASSERT_TRUE(notifyWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), 1, 3000));
    EXPECT_TRUE(polling->ReadTimerCommand(&c, copy));
    // Set again while paused: its old values are no reading either.
    polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    polling->SetTimerCommand(&c, &notifyWindow);
    EXPECT_FALSE(polling->ReadTimerCommand(&c, copy));
    CHartCommand other;
    polling->GetCommand(2, other);
    EXPECT_TRUE(polling->ReadTimerCommand(&other, copy)) << "a command of no timer slot is copied as it is";
    polling->StopTimer(__LINE__, TRACE_FILE);
}

TEST_F(HartPolling, StartTimerNeedsWindowAndCommand)
{
    CHartCommand c;
    EXPECT_FALSE(polling->StartTimer(&c, nullptr, nullptr, __LINE__, TRACE_FILE));
    EXPECT_FALSE(polling->StartTimer(nullptr, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
    EXPECT_TRUE(polling->IsTimerSuspended());
}

// An unplugged modem: the loss is logged once, the port tried again at a slower pace than the
// polling turns without a line for each try, and its return logged once.
TEST_F(HartPolling, PortVanishesAndReturns)
{
    CHartCommand c;
    polling->GetCommand(1, c);
    ASSERT_TRUE(polling->StartTimer(&c, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
    ASSERT_TRUE(notifyWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), 1, 3000));
    CTraceLogCapture capture(LOG_TRACE);
    const qsizetype hartMark = TestSupport::ReadFile(CHartLogFile::DefaultPath()).size();
    QElapsedTimer unplugged;
    unplugged.start();
    simulator.Unplug();
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_DEVICE_LOST"), 1, 5000));
    EXPECT_TRUE(port->IsPortLost());
    // Some seconds unplugged: polling turns every ~0.5 s.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 2 * CHartCommunication::ReopenIntervalMs - 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 gone = unplugged.elapsed();
    const QStringList traced = capture.Lines();
    const QStringList logged = LinesAfter(CHartLogFile::DefaultPath(), hartMark);
    const auto count = [](const QStringList& lines, const char* text) {
        return std::count_if(lines.begin(), lines.end(), [text](const QString& l) { return l.contains(QLatin1String(text)); });
    };
    const auto errors = std::count_if(traced.begin(), traced.end(), [](const QString& l) { return l.contains(QLatin1String("[error]")); });
    EXPECT_LE(errors, 4) << "the loss, not every try:\n" << traced.filter(QStringLiteral("[error]")).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(traced, "has gone"), 1);
    EXPECT_EQ(count(logged, "ERROR_PORT_LOST"), 1) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_LE(count(traced, "still gone"), gone / CHartCommunication::ReopenIntervalMs + 1) << "tried again at the slower pace";
    EXPECT_GE(count(traced, "still gone"), 1) << "but tried again";

    ASSERT_TRUE(simulator.Replug());
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_DEVICE_RECONNECT"), 1, CHartCommunication::ReopenIntervalMs + 3000));
    const int before = notifyWindow.Count(QStringLiteral("HART_TIMER_DATA_AVAILABLE"));
    EXPECT_TRUE(notifyWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), before + 1, 3000)) << "polling goes on";
    EXPECT_TRUE(port->IsPortOpen());
    polling->StopTimer(__LINE__, TRACE_FILE);
    EXPECT_EQ(count(LinesAfter(CHartLogFile::DefaultPath(), hartMark), "is open again"), 1);
}

TEST_F(HartPollingTavorDX, ReidentifiesByExpandedDeviceType)
{
    CHartCommand zero;
    polling->GetCommand(0, zero);
    ASSERT_TRUE(polling->SendCommand(&zero, TRUE, 0, 1));
    WORD expanded = 0;
    ASSERT_TRUE(zero.GetInt16(QStringLiteral("Expanded Device Type"), &expanded));
    ASSERT_EQ(expanded, 17854);
    BYTE type = 0;
    ASSERT_TRUE(zero.GetDeviceType(&type));
    EXPECT_EQ(type, 0xBE);

    // The device goes silent and comes back: the module that lists 0xBE takes it back.
    CHartCommand c;
    polling->GetCommand(1, c);
    simulator.InjectFault(CHartSimulator::Fault::Silence, 3);
    ASSERT_TRUE(polling->StartTimer(&c, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_DEVICE_LOST"), 1, 5000));
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_DEVICE_RECONNECT"), 1, 3000));
    EXPECT_EQ(moduleWindow.Count(QStringLiteral("HART_DEVICE_WRONG_MODULE")), 0);

    // A module of another family hears the device's own type.
    polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    module.types = {0x99};
    polling->consecutiveErrors.store(3);
    polling->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    ASSERT_TRUE(moduleWindow.WaitFor(QStringLiteral("HART_DEVICE_WRONG_MODULE"), 1, 3000));
    polling->StopTimer(__LINE__, TRACE_FILE);
    for (const auto& e : moduleWindow.Entries())
    {
        if (e.name == QLatin1String("HART_DEVICE_WRONG_MODULE"))
        {
            EXPECT_EQ(e.wParam, 0xBEu);
        }
    }
}

// At the line's pace, a pause that comes while the polled answer is still arriving waits for it:
// the poll gets its reading, and the commands after the pause get their own answers (a read of
// the linearisation points by index), each at its first try.
TEST_F(HartPollingTavorDX, APauseLetsThePolledAnswerArriveWhole)
{
    simulator.SetPacing(true, 1200);
    simulator.SetTurnaroundMs(20);
    port->m_rwTimeout = 700;
    // A silence this long ends an answer; a loaded test machine can hold the simulator's thread
    // back for more than the 60 ms a bench port uses between two bytes.
    port->m_gapTime = 250;
    AnswerPointsByIndex();
    const qsizetype hartMark = TestSupport::ReadFile(CHartLogFile::DefaultPath()).size();
    CHartCommand poll;
    polling->GetCommand(3, poll);
    ASSERT_TRUE(polling->StartTimer(&poll, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
    const std::chrono::microseconds byte = simulator.ByteTime();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // A polled request has arrived; its answer of some 30 bytes follows the turnaround.
        const int mark = simulator.RequestCount();
        ASSERT_TRUE(simulator.WaitForRequests(mark + 1, 3000));
        std::this_thread::sleep_for(std::chrono::milliseconds(20) + 6 * byte);
        const int answersBefore = simulator.RequestCount();
        polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
        EXPECT_EQ(polling->consecutiveErrors.load(), 0) << "the polled answer came whole";
        for (int index = 0; index < 3; ++index)
        {
            CHartCommand point;
            ASSERT_TRUE(driver->GetCommand(146, point));
            point.SetInt8(QStringLiteral("Index"), static_cast<BYTE>(index));
            ASSERT_TRUE(driver->SendCommand(&point, FALSE, -1, 1)) << point.GetErrorText().toStdString();
            float x = 0;
            point.GetFloat(QStringLiteral("x Value"), &x);
            EXPECT_FLOAT_EQ(x, 10.0f * index + 1.0f) << "index " << index;
        }
        EXPECT_EQ(simulator.RequestCount(), answersBefore + 3) << "one request per point";
        polling->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    }
    // (The stop at the end may break a poll off: only the pauses are looked at.)
    polling->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    const QStringList added = LinesAfter(CHartLogFile::DefaultPath(), hartMark);
    polling->StopTimer(__LINE__, TRACE_FILE);
    EXPECT_FALSE(std::any_of(added.begin(), added.end(),
                             [](const QString& l) { return l.startsWith(QLatin1String("read stopped after ")); }))
        << "no read was cut off";
    EXPECT_TRUE(notifyWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), 2, 3000)) << "each poll gave its reading";
}

TEST_F(HartPolling, StopEndsTheReadOfABabblingDevice)
{
    // The port's own time-outs at the line's speed: a driver that waited out the 2047-byte read of
    // a device sending noise without end would take 19 s at 1200 baud, one that waited out the
    // polled transaction's time-out or the wait for the noise to end some seconds. A stop (the
    // timer stopped, the driver destroyed) breaks either off at once; only a pause waits for the
    // transaction. The bound is the port's read time-out, the goal of the benchmark
    // (HartTransactionBench, BM_StopPollingDuringNoise), where a stop takes milliseconds.
    port->m_rwTimeout = 700;
    // A silence this long ends an answer: on a busy machine the simulator's thread can be held
    // back for more than the 60 ms a bench port uses, which would split the noise into short
    // failed reads that end by themselves.
    port->m_gapTime = 1000;
    CHartCommand c;
    polling->GetCommand(1, c);
    const auto hartLines = [](qsizetype mark, const char* start) {
        const QStringList added = LinesAfter(CHartLogFile::DefaultPath(), mark);
        return std::any_of(added.begin(), added.end(), [start](const QString& l) { return l.startsWith(QLatin1String(start)); });
    };
    const struct
    {
        const char* what;
        bool destroy;          // the driver is destroyed, else its timer stopped
        bool waitingForSilence; // the loop waits for the noise to end before its next request
    } phases[] = {{"stopping the timer during the read of the noise", false, false},
                  {"stopping the timer during the wait for silence", false, true},
                  {"destroying the driver during the read of the noise", true, false},
                  {"destroying the driver during the wait for silence", true, true}};
    for (const auto& phase : phases)
    {
        SCOPED_TRACE(phase.what);
        if (!polling)
        {
            polling = std::make_unique<CHartDriver>(port.get(), TRUE);
            ASSERT_TRUE(LoadTables(*polling));
            polling->SetModule(&module);
        }
        simulator.ClearFaults();
        ASSERT_TRUE(polling->StartTimer(&c, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
        const int answered = notifyWindow.Count(QStringLiteral("HART_TIMER_DATA_AVAILABLE"));
        ASSERT_TRUE(notifyWindow.WaitFor(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), answered + 1, 5000));
        simulator.InjectFault(CHartSimulator::Fault::Babble);
        QElapsedTimer wait;
        wait.start();
        while (!simulator.IsBabbling() && wait.elapsed() < 3000)
            QThread::msleep(5);
        ASSERT_TRUE(simulator.IsBabbling());
        // Well into the noise, which never falls silent: only the stop can end the read.
        QThread::msleep(300);
        int requests = simulator.RequestCount();
        if (phase.waitingForSilence)
        {
            // A stopped read leaves the line to settle: polling again, the next request waits
            // for a silence that does not come.
            polling->StopTimer(__LINE__, TRACE_FILE);
            ASSERT_TRUE(polling->StartTimer(&c, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
            requests = simulator.RequestCount();
            QThread::msleep(300);
        }
        const int errorsBefore = polling->consecutiveErrors.load();
        const qsizetype hartMark = TestSupport::ReadFile(CHartLogFile::DefaultPath()).size();
        QElapsedTimer timer;
        timer.start();
        if (phase.destroy)
        {
            polling.reset();
            EXPECT_LT(timer.elapsed(), port->m_rwTimeout) << "the destructor breaks it off at once";
            EXPECT_EQ(Thread(), nullptr);
        }
        else
        {
            polling->StopTimer(__LINE__, TRACE_FILE);
            EXPECT_LT(timer.elapsed(), port->m_rwTimeout) << "the stop breaks it off at once";
            EXPECT_EQ(polling->consecutiveErrors.load(), errorsBefore) << "a broken-off read is no device failure";
            // (A driver being destroyed has let go of its module, and with it of "Hart.log", first.)
            EXPECT_TRUE(hartLines(hartMark, phase.waitingForSilence ? "wait for a silent line stopped" : "read stopped after"))
                << "Hart.log says why it ended:\n"
                << LinesAfter(CHartLogFile::DefaultPath(), hartMark).join(QLatin1Char('\n')).toStdString();
        }
        if (phase.waitingForSilence)
        {
            EXPECT_EQ(simulator.RequestCount(), requests) << "no request went out into the noise";
        }
        // The transaction has let go of the modem.
        Platform::CNamedMutex modem(QStringLiteral("HartModemAccessMutex"));
        EXPECT_TRUE(modem.Lock(0));
        modem.Unlock();
    }
    simulator.ClearFaults();
}

// Leaving a page stops the polling and breaks its read off at once, here 20 ms after the polled
// request was handed to the port, long before the device has heard all of it. The line's silence
// then shows nothing: the device answers after its turnaround all the same (here one longer than
// the gap time). The next commands wait for that answer and its end, so that none goes out while
// the device answers (a collision on a half-duplex line): each reaches the device once and gets its
// own answer.
TEST_F(HartPolling, AStopBeforeThePolledAnswerBeganLeavesTheLineToIt)
{
    using Clock = std::chrono::steady_clock;
    simulator.SetPacing(true, 1200);
    port->m_rwTimeout = 700;
    port->m_rtsDelay = 30;
    // A silence this long ends an answer: a loaded test machine can hold the simulator's thread
    // back for more than the 60 ms a bench port uses between two bytes.
    port->m_gapTime = 250;
    simulator.SetTurnaroundMs(port->m_gapTime + 50);
    // Each answer counts the requests of its command: a reading tells which request it answers.
    int ones = 0, twos = 0;
    simulator.SetRequestHook([&](int number, CHartCommand& answer, const std::function<CHartCommand&(int)>&) -> BYTE {
        if (number == 1)
            answer.SetFloat(QStringLiteral("PV Value"), static_cast<float>(++ones), FALSE);
        if (number == 2)
            answer.SetFloat(QStringLiteral("PV Current"), static_cast<float>(++twos), FALSE);
        return 0;
    });
    // When each request was handed to the port, seen through the port's seam.
    std::mutex mutex;
    std::condition_variable written;
    std::vector<Clock::time_point> requests;
    Platform::SerialOutputCalls calls;
    calls.write = [&](int fd, const void* data, size_t length) {
        const Clock::time_point at = Clock::now();
        const ssize_t n = ::write(fd, data, length);
        if (n > 1 && static_cast<const BYTE*>(data)[0] == 0xFF && static_cast<const BYTE*>(data)[1] == 0xFF)
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(at);
            written.notify_all();
        }
        return n;
    };
    struct Seam
    {
        Platform::SerialOutputCalls previous;
        ~Seam() { Platform::InstallSerialOutput(previous); }
    } seam{Platform::InstallSerialOutput(calls)};
    simulator.ResetStatistics();
    CHartCommand poll;
    polling->GetCommand(1, poll);
    ASSERT_TRUE(polling->StartTimer(&poll, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(written.wait_for(lock, std::chrono::seconds(3), [&] { return !requests.empty(); }));
        const Clock::time_point stopAt = requests.front() + std::chrono::milliseconds(20);
        lock.unlock();
        std::this_thread::sleep_until(stopAt);
    }
    polling->StopTimer(__LINE__, TRACE_FILE);

    const struct
    {
        int command;
        const char* field;
        float answer; // the request of its command it answers
    } commands[] = {{1, "PV Value", 2.0f}, {2, "PV Current", 1.0f}, {1, "PV Value", 3.0f}, {2, "PV Current", 2.0f}};
    for (const auto& c : commands)
    {
        CHartCommand command;
        ASSERT_TRUE(driver->GetCommand(c.command, command));
        ASSERT_TRUE(driver->SendCommand(&command, FALSE, -1, 3)) << command.GetErrorText().toStdString();
        float value = 0;
        ASSERT_TRUE(command.GetFloat(QString::fromLatin1(c.field), &value));
        EXPECT_FLOAT_EQ(value, c.answer) << "command " << c.command << " got the answer to another request";
    }
    EXPECT_EQ(simulator.ReceivedCommands(), (std::vector<int>{1, 1, 2, 1, 2})) << "each request reached the device once";
    const std::vector<CHartSimulator::Exchange> exchanges = simulator.Exchanges();
    ASSERT_EQ(exchanges.size(), 5u);
    ASSERT_EQ(requests.size(), 5u);
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_TRUE(requests[i] >= exchanges[i - 1].end)
            << "request " << i << " went out "
            << std::chrono::duration_cast<std::chrono::milliseconds>(exchanges[i - 1].end - requests[i]).count()
            << " ms before the device had ended its answer to the one before";
}

// The work that sends a request is stopped, by the program's cancel (an automation run that gives
// up) or by the session's end, before the request leaves: while it waits for the line to fall
// silent after a polled read that a page's leaving broke off, or between the tries of a device
// that does not answer. Nothing more of it reaches the device (the try on the line ends as it
// would), the command says that it was cancelled, and the device's failure is not counted. At the
// line's pace, through the port's seam: the requests handed to the port are counted.
TEST_F(HartPolling, AStopBeforeARequestLeavesSendsNothingMore)
{
    simulator.SetPacing(true, 1200);
    port->m_rwTimeout = 700;
    port->m_rtsDelay = 30;
    port->m_gapTime = 250;
    std::atomic<int> requests{0};
    Platform::SerialOutputCalls calls;
    calls.write = [&](int fd, const void* data, size_t length) {
        const ssize_t n = ::write(fd, data, length);
        if (n > 1 && static_cast<const BYTE*>(data)[0] == 0xFF && static_cast<const BYTE*>(data)[1] == 0xFF)
            ++requests;
        return n;
    };
    struct Seam
    {
        Platform::SerialOutputCalls previous;
        ~Seam() { Platform::InstallSerialOutput(previous); }
    } seam{Platform::InstallSerialOutput(calls)};
    const struct
    {
        const char* name;
        bool waitingForSilence; // else between a silent device's tries
        bool sessionEnds;       // else the program's cancel
    } cases[] = {{"the program's cancel while the request waits for a silent line", true, false},
                 {"the session's end while the request waits for a silent line", true, true},
                 {"the program's cancel between a silent device's tries", false, false},
                 {"the session's end between a silent device's tries", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto stop = [&] {
            if (c.sessionEnds)
                module.StopRuns();
            else
                Platform::BusyWork::RequestCancel();
        };
        simulator.ResetStatistics();
        requests = 0;
        QTimer trigger;
        trigger.setSingleShot(true);
        QObject::connect(&trigger, &QTimer::timeout, stop);
        if (c.waitingForSilence)
        {
            // The polled request is on the line when the page is left: its answer, a long
            // turnaround later (longer than the gap time, shorter than the read time-out from
            // the moment a pseudo-terminal takes the request whole), is waited out by the next
            // request, which is stopped meanwhile.
            simulator.SetTurnaroundMs(400);
            CHartCommand poll;
            polling->GetCommand(1, poll);
            ASSERT_TRUE(polling->StartTimer(&poll, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
            QElapsedTimer wait;
            wait.start();
            while (requests.load() == 0 && wait.elapsed() < 3000)
                QThread::msleep(1);
            ASSERT_EQ(requests.load(), 1);
            QThread::msleep(20);
            polling->StopTimer(__LINE__, TRACE_FILE);
            trigger.start(100);
        }
        else
        {
            // Stopped while the first try waits for its answer.
            simulator.SetTurnaroundMs(0);
            simulator.InjectFault(CHartSimulator::Fault::Silence, 100);
            trigger.setSingleShot(false);
            QObject::disconnect(&trigger, nullptr, nullptr, nullptr);
            QObject::connect(&trigger, &QTimer::timeout, [&] {
                if (requests.load() == 0)
                    return;
                trigger.stop();
                stop();
            });
            trigger.start(5);
        }
        const int before = requests.load();
        const int errors = polling->consecutiveErrors.load();
        CHartCommand command;
        polling->GetCommand(2, command);
        EXPECT_FALSE(polling->SendCommand(&command, FALSE, -1, 3));
        EXPECT_EQ(command.GetErrorText().toStdString(), "cancelled");
        EXPECT_EQ(requests.load() - before, c.waitingForSilence ? 0 : 1) << "requests after the stop";
        EXPECT_EQ(polling->consecutiveErrors.load(), errors) << "a stopped transaction is no device failure";
        // The work after the stop sends again, once, and gets its own answer.
        QCoreApplication::processEvents();
        module.AllowRuns();
        simulator.ClearFaults();
        ASSERT_FALSE(Platform::BusyWork::IsCancelRequested());
        const int sent = static_cast<int>(simulator.ReceivedCommands().size());
        CHartCommand next;
        polling->GetCommand(2, next);
        EXPECT_TRUE(polling->SendCommand(&next, FALSE, -1, 3)) << next.GetErrorText().toStdString();
        EXPECT_EQ(Commands(sent), std::vector<int>{2});
    }
}

// A stop while the port cannot get the polled request onto the line (its wait to drain does not
// end) does not wait for the port: it breaks the wait off as it breaks a read off, within the
// port's read time-out (the benchmark's goal is 700 ms also here: HartTransactionBench,
// BM_StopPollingDuringAStuckDrain), and a stop is no loss of the port.
TEST_F(HartPolling, AStopDoesNotWaitForAPortThatCannotSend)
{
    port->m_rwTimeout = 700;
    ASSERT_TRUE(port->DriverSwitchesRts()) << "the driver waits for the line to drain";
    CStuckDrain line(port->Port(), CStuckDrain::Stuck);
    CHartCommand c;
    polling->GetCommand(1, c);
    ASSERT_TRUE(polling->StartTimer(&c, nullptr, &notifyWindow, __LINE__, TRACE_FILE));
    ASSERT_TRUE(line.WaitForDrains(1, 3000));
    QElapsedTimer timer;
    timer.start();
    polling->StopTimer(__LINE__, TRACE_FILE);
    EXPECT_LT(timer.elapsed(), port->m_rwTimeout) << "the stop waited for the port";
    EXPECT_FALSE(port->IsPortLost());
    EXPECT_EQ(polling->consecutiveErrors.load(), 0) << "a stopped request is no device failure";
    line.LetGo();
}
