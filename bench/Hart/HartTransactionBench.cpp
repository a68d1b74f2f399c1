// One transaction against the simulated transmitter at real 1200-baud line pacing, with the port's
// default timing. Budget: the wire time of request and answer plus the configured delays (RTS
// delay and gap time) plus 20 ms. Counters: wire and budget in ms, and the ratio of the measured
// time to wire time plus delays.
#include "HartCommunication.h"
#include "HartDriver.h"
#include "HartSimulator.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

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

void Transaction(benchmark::State& state, int number)
{
    Sandbox();
    CHartSimulator simulator(4);
    if (!simulator.LoadUniversalTable() || !simulator.Start())
    {
        state.SkipWithError("simulator did not start");
        return;
    }
    simulator.SetPacing(true, 1200);
    CHartCommunication port;
    port.m_portNumber = 4;
    if (!port.InitPort())
    {
        state.SkipWithError("port did not open");
        return;
    }
    CHartDriver driver(&port, FALSE);
    driver.LoadDriverDataFromText(CHartSimulator::TableDocument(597), QStringLiteral("en"), FALSE);
    CHartCommand command;
    driver.GetCommand(0, command);
    if (!driver.SendCommand(&command, TRUE, 0, 1))
    {
        state.SkipWithError("no device");
        return;
    }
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

void BM_Command3At1200Baud(benchmark::State& state) { Transaction(state, 3); }
void BM_Command48At1200Baud(benchmark::State& state) { Transaction(state, 48); }
} // namespace

BENCHMARK(BM_Command3At1200Baud)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Command48At1200Baud)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
