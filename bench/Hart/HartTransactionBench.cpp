// One transaction against the simulated transmitter at real 1200-baud line pacing, with the port's
// default timing. Budget: the wire time of request and answer plus the configured delays (RTS
// delay and gap time) plus 20 ms. Counters: wire and budget in ms, and the ratio of the measured
// time to wire time plus delays.
//
// Stopping the polling thread while the device answers with noise that never ends: the time
// StopTimer takes (the loop reads the noise) and the time the last polling driver's destruction
// takes (the loop, polling again, waits for the noise to end before its next request). Budget: the
// port's read time-out for each; a stop breaks either off at once (one that waited out the
// 2047-byte read would take about 19 s, one that waited out the transaction's time-out seconds).
//
// Stopping the polling thread while the port cannot get the polled request onto the line (its wait
// for the line to drain never ends, as a USB adapter's held by its flow control): the time
// StopTimer takes. Budget: the port's read time-out (700 ms); a stop that waited out the drain's
// bound and the second given to a discarded drain would take well over a second.
//
// Resuming the polling loop while it sits in its pause, and pausing a paused loop again: the
// time SuspendTimer takes for each. Budget: the resume well within the pause it cuts short (the
// pause less 100 ms), the second pause 50 ms (it waits for no echo at all).
#include "HartCommunication.h"
#include "HartDriverBackgroundThread.h"
#include "HartDriver.h"
#include "HartSimulator.h"
#include "SerialPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/ioctl.h>
#include <termios.h>

namespace
{
// The benchmark keeps its registry store and lock files in a folder of its own, never the user's.
QTemporaryDir& Sandbox()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mirentol-bench-XXXXXX"));
    static const bool ready = [] {
        QDir().mkpath(dir.path() + QStringLiteral("/registry"));
        QDir().mkpath(dir.path() + QStringLiteral("/runtime"));
        ::setenv("MIRENTOL_REGISTRY_ROOT", QFile::encodeName(dir.path() + QStringLiteral("/registry")).constData(), 1);
        ::setenv("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.path() + QStringLiteral("/runtime")).constData(), 1);
        return true;
    }();
    (void)ready;
    return dir;
}

// Starts the simulated device on port COM<portNumber> at real 1200-baud pacing and opens the
// port; false (the benchmark skipped with the reason) when either fails.
bool OpenPacedLink(benchmark::State& state, CHartSimulator& simulator, CHartCommunication& port, int portNumber)
{
    Sandbox();
    if (!simulator.LoadUniversalTable() || !simulator.Start())
    {
        state.SkipWithError("simulator did not start");
        return false;
    }
    simulator.SetPacing(true, 1200);
    port.m_portNumber = portNumber;
    if (!port.InitPort())
    {
        state.SkipWithError("port did not open");
        return false;
    }
    return true;
}

// Loads the universal command table into the driver and identifies the device with command 0 in
// a short frame; false (the benchmark skipped with the reason) when it does not answer.
bool Identify(benchmark::State& state, CHartDriver& driver, int attempts)
{
    driver.LoadDriverDataFromText(CHartSimulator::TableDocument(597), QStringLiteral("en"), FALSE);
    CHartCommand command;
    driver.GetCommand(0, command);
    if (driver.SendCommand(&command, TRUE, 0, attempts))
        return true;
    state.SkipWithError(("no device: " + command.GetErrorText().toStdString()).c_str());
    return false;
}

void Transaction(benchmark::State& state, int number)
{
    CHartSimulator simulator(4);
    CHartCommunication port;
    if (!OpenPacedLink(state, simulator, port, 4))
        return;
    CHartDriver driver(&port, FALSE);
    if (!Identify(state, driver, 1))
        return;
    CHartCommand command;
    driver.GetCommand(number, command);
    // Bytes on the wire: request frame, answer frame (5 preambles, long address, two status bytes).
    const int requestBytes = driver.BuildFrame(&command, FALSE, -1);
    const int answerBytes = 5 + 1 + 5 + 1 + 1 + 2 + command.GetResponseLength() + 1;
    const double byteMs = 11.0 * 1000.0 / 1200.0;
    const double wireMs = (requestBytes + answerBytes) * byteMs;
    const double delaysMs = port.m_rtsDelay + port.m_gapTime;
    double totalMs = 0;
    int64_t failures = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!driver.SendCommand(&command, FALSE, -1, 1))
            ++failures;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["wire_ms"] = wireMs;
    state.counters["budget_ms"] = wireMs + delaysMs + 20;
    state.counters["mean_ms"] = meanMs;
    state.counters["ratio"] = meanMs / (wireMs + delaysMs);
    state.counters["within_budget"] = meanMs <= wireMs + delaysMs + 20 ? 1 : 0;
    state.counters["failures"] = static_cast<double>(failures);
    port.CleanUpPort();
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_StopPollingDuringNoise(benchmark::State& state)
{
    CHartSimulator simulator(5);
    CHartCommunication port;
    if (!OpenPacedLink(state, simulator, port, 5))
        return;
    QObject window;
    double stopMs = 0, destroyMs = 0;
    for (auto _ : state)
    {
        // The answers the device still owes the last round end first.
        simulator.ClearFaults();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto driver = std::make_unique<CHartDriver>(&port, TRUE);
        if (!Identify(state, *driver, 3))
            return;
        CHartCommand command;
        driver->GetCommand(1, command);
        simulator.InjectFault(CHartSimulator::Fault::Babble);
        driver->StartTimer(&command, nullptr, &window, __LINE__, __FILE__);
        while (!simulator.IsBabbling())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto start = Clock::now();
        driver->StopTimer(__LINE__, __FILE__);
        const double stop = Ms(Clock::now() - start);
        // Polling again into the noise, then the driver goes while the thread reads.
        driver->StartTimer(&command, nullptr, &window, __LINE__, __FILE__);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        start = Clock::now();
        driver.reset();
        const double destroy = Ms(Clock::now() - start);
        stopMs += stop;
        destroyMs += destroy;
        state.SetIterationTime((stop + destroy) / 1000.0);
        QCoreApplication::processEvents();
    }
    simulator.ClearFaults();
    const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["stop_ms"] = stopMs / n;
    state.counters["destroy_ms"] = destroyMs / n;
    state.counters["budget_ms"] = port.m_rwTimeout;
    state.counters["within_budget"] = (stopMs / n < port.m_rwTimeout && destroyMs / n < port.m_rwTimeout) ? 1 : 0;
    port.CleanUpPort();
}
// A port whose wait for the line to drain does not end, not even when its output is discarded,
// until it is let go; every other call goes to the device.
class CStuckDrainLine
{
public:
    explicit CStuckDrainLine(Platform::CSerialPort& port) : m_port(port)
    {
        Platform::SerialOutputCalls calls;
        calls.control = [this](int fd, unsigned long request, void* argument) {
            if (request != TCSBRK || !argument)
                return ::ioctl(fd, request, argument);
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_drains;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_letGo; });
            return 0;
        };
        m_previous = Platform::InstallSerialOutput(calls);
    }
    ~CStuckDrainLine()
    {
        LetGo();
        Platform::InstallSerialOutput(m_previous);
    }
    CStuckDrainLine(const CStuckDrainLine&) = delete;
    CStuckDrainLine& operator=(const CStuckDrainLine&) = delete;
    // The drains from now on do not end.
    void Hold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = false;
    }
    // Waits until one more drain than before has begun.
    bool WaitForDrain(int before, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_drains > before; });
    }
    int Drains()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_drains;
    }
    void LetGo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_letGo = true;
            m_changed.notify_all();
        }
        m_port.WaitForDrainEnd(5000);
    }

private:
    Platform::CSerialPort& m_port;
    Platform::SerialOutputCalls m_previous;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_drains = 0;
    bool m_letGo = true;
};

void BM_StopPollingDuringAStuckDrain(benchmark::State& state)
{
    CHartSimulator simulator(7);
    CHartCommunication port;
    if (!OpenPacedLink(state, simulator, port, 7))
        return;
    if (!port.DriverSwitchesRts())
    {
        state.SkipWithError("the port switches RTS itself: the driver does not wait for it to drain");
        return;
    }
    QObject window;
    auto driver = std::make_unique<CHartDriver>(&port, TRUE);
    if (!Identify(state, *driver, 3))
        return;
    CHartCommand command;
    driver->GetCommand(1, command);
    double stopMs = 0;
    {
        CStuckDrainLine line(port.Port());
        for (auto _ : state)
        {
            line.Hold();
            const int before = line.Drains();
            driver->StartTimer(&command, nullptr, &window, __LINE__, __FILE__);
            if (!line.WaitForDrain(before, 5000))
            {
                state.SkipWithError("the polled request never waited for the port");
                break;
            }
            const auto start = Clock::now();
            driver->StopTimer(__LINE__, __FILE__);
            const double stop = Ms(Clock::now() - start);
            line.LetGo();
            stopMs += stop;
            state.SetIterationTime(stop / 1000.0);
            QCoreApplication::processEvents();
        }
    }
    driver.reset();
    const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["stop_ms"] = stopMs / n;
    state.counters["budget_ms"] = port.m_rwTimeout;
    state.counters["within_budget"] = stopMs / n < port.m_rwTimeout ? 1 : 0;
    port.CleanUpPort();
}

void BM_ResumeAndPauseThePollingLoop(benchmark::State& state)
{
    CHartSimulator simulator(6);
    CHartCommunication port;
    if (!OpenPacedLink(state, simulator, port, 6))
        return;
    CHartDriver driver(&port, TRUE);
    if (!Identify(state, driver, 3))
        return;
    double resumeMs = 0, repeatMs = 0;
    for (auto _ : state)
    {
        // Well into the loop's pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto start = Clock::now();
        driver.SuspendTimer(FALSE, __LINE__, __FILE__);
        const double resume = Ms(Clock::now() - start);
        driver.SuspendTimer(TRUE, __LINE__, __FILE__);
        start = Clock::now();
        driver.SuspendTimer(TRUE, __LINE__, __FILE__);
        const double repeat = Ms(Clock::now() - start);
        resumeMs += resume;
        repeatMs += repeat;
        state.SetIterationTime((resume + repeat) / 1000.0);
    }
    const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    const double resumeBudget = CHartDriverBackgroundThread::PauseMs - 100;
    state.counters["resume_ms"] = resumeMs / n;
    state.counters["repeat_pause_ms"] = repeatMs / n;
    state.counters["resume_budget_ms"] = resumeBudget;
    state.counters["repeat_budget_ms"] = 50;
    state.counters["within_budget"] = (resumeMs / n < resumeBudget && repeatMs / n < 50) ? 1 : 0;
    port.CleanUpPort();
}
void BM_Command3At1200Baud(benchmark::State& state) { Transaction(state, 3); }
void BM_Command48At1200Baud(benchmark::State& state) { Transaction(state, 48); }
} // namespace

BENCHMARK(BM_Command3At1200Baud)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Command48At1200Baud)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StopPollingDuringNoise)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StopPollingDuringAStuckDrain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResumeAndPauseThePollingLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
