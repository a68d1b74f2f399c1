// What the plug-in benchmarks at real line pacing share: the wire time of the transactions the
// simulated device received (request and answer frames at 11 bits per byte), the delays the port
// adds per transaction, and the two measurements with their goals as counters (the benchmark never
// fails on time): InitHart's own time apart from the line (goal under 20 ms), and a ReadAll of
// every page within its wire time plus delays plus 20 ms per transaction.
#pragma once

#include "HartCommunication.h"
#include "HartDriver.h"
#include "HartSimulator.h"
#include "TransmitterHartModule.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace PacedLinkBench
{
constexpr double ByteMs = 11.0 * 1000.0 / 1200.0;
constexpr double InitHartGoalMs = 20.0;
constexpr double PerTransactionMs = 20.0;

// Wire time and delays of the requests the device received since its statistics were reset.
inline void Line(CTransmitterHartModule& module, CHartSimulator& simulator, const CHartCommunication& port,
                 int turnaroundMs, double& wireMs, double& delaysMs)
{
    CHartDriver* driver = module.GetDriver();
    const std::vector<int> sent = simulator.ReceivedCommands();
    wireMs = 0;
    for (int number : sent)
    {
        CHartCommand command;
        if (!driver || !driver->GetCommand(number, command))
            continue;
        const int requestBytes = driver->BuildFrame(&command, FALSE, -1);
        // Preambles, delimiter, long address, command, count, two status bytes, data, checksum.
        const int answerBytes = 5 + 1 + 5 + 1 + 1 + 2 + command.GetResponseLength() + 1;
        wireMs += (requestBytes + answerBytes) * ByteMs;
    }
    delaysMs = static_cast<double>(sent.size()) * (port.m_rtsDelay + port.m_gapTime + turnaroundMs);
}

inline double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline void InitHart(benchmark::State& state, CTransmitterHartModule& module, CHartSimulator& simulator,
                     CHartCommunication& port, int turnaroundMs)
{
    double overheadMs = 0;
    for (auto _ : state)
    {
        simulator.ResetStatistics();
        const auto start = std::chrono::steady_clock::now();
        module.InitHart(&port);
        const double ms = Since(start);
        state.SetIterationTime(ms / 1000.0);
        double wire = 0, delays = 0;
        Line(module, simulator, port, turnaroundMs, wire, delays);
        overheadMs = ms - wire - delays;
    }
    state.counters["overhead_ms"] = overheadMs;
    state.counters["within_20ms"] = overheadMs < InitHartGoalMs ? 1 : 0;
}

inline void ReadAll(benchmark::State& state, CTransmitterHartModule& module, CHartSimulator& simulator,
                    CHartCommunication& port, int turnaroundMs)
{
    double totalMs = 0, wireMs = 0, delaysMs = 0, transactions = 0;
    int64_t failures = 0;
    for (auto _ : state)
    {
        simulator.ResetStatistics();
        const auto start = std::chrono::steady_clock::now();
        if (!module.ReadAll(module.GetDevicePage()))
            ++failures;
        const double ms = Since(start);
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
        Line(module, simulator, port, turnaroundMs, wireMs, delaysMs);
        transactions = static_cast<double>(simulator.ReceivedCommands().size());
    }
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    const double budgetMs = wireMs + delaysMs + PerTransactionMs * transactions;
    state.counters["transactions"] = transactions;
    state.counters["wire_ms"] = wireMs;
    state.counters["delays_ms"] = delaysMs;
    state.counters["mean_ms"] = meanMs;
    state.counters["budget_ms"] = budgetMs;
    state.counters["within_budget"] = meanMs <= budgetMs ? 1 : 0;
    state.counters["failures"] = static_cast<double>(failures);
}
} // namespace PacedLinkBench
