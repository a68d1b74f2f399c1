// What the transmitter plug-in benchmarks share: the real plug-in in the test host, its module with
// all its pages for a user of a given level, on the link to the simulated transmitter at real
// 1200-baud line pacing; and the measurements, InitHart (goal: under 20 ms apart from the time
// its transactions keep the line busy), a ReadAll of every page (budget: the wire time of every
// request and answer, plus the port's delays, the device's turnaround and 20 ms per transaction),
// and a WriteAll from one page with the read after it (the same budget plus the run's own waits).
// Counters report the figures and whether the goal was kept; a benchmark never fails on time.
#pragma once

#include "ExtensionTestHost.h"
#include "HartCommunication.h"
#include "HartDriver.h"
#include "HartProtectionCodes.h"
#include "HartSimulator.h"
#include "../PacedRuns.h"
#include "TransmitterBenchApp.h"
#include "TransmitterHartModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace PluginBench
{
constexpr int TurnaroundMs = 20;
// One byte of 11 bits at 1200 baud.
constexpr double ByteMs = 11.0 * 1000.0 / 1200.0;

// Profile: the simulated transmitter's behaviour, made on the simulator.
template <class Profile>
struct Rig
{
    explicit Rig(int portNumber) : simulator(portNumber) {}

    // Gives the device the plug-in's shipped protection codes (codes), starts the simulator and
    // the link, identifies the device with command 0 of the base table, loads the plug-in
    // "<plugin>.so" and creates its module with all pages for a user of that level. Empty when
    // ready, else what failed.
    QString Start(const QString& plugin, const QByteArray& baseTable, int userLevel,
                  const std::function<bool(Profile&, const CHartProtectionCodes&)>& codes)
    {
        TransmitterBench::Sandbox();
        CHartProtectionCodes shipped;
        const QString file = protectionFile.isEmpty() ? plugin + QStringLiteral(".Protection.xml") : protectionFile;
        if (!shipped.Load(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/") + file) ||
            !codes(device, shipped))
            return QStringLiteral("no protection codes");
        if (!device.Apply() || !simulator.Start())
            return QStringLiteral("simulator did not start");
        simulator.SetPacing(true, 1200);
        simulator.SetTurnaroundMs(TurnaroundMs);
        port.m_portNumber = simulator.PortNumber();
        if (!port.InitPort())
            return QStringLiteral("port did not open");
        CHartDriver identify(&port, FALSE);
        identify.LoadDriverDataFromText(baseTable, QStringLiteral("en"), FALSE);
        CHartCommand command0;
        identify.GetCommand(0, command0);
        if (!identify.SendCommand(&command0, TRUE, 0, 3))
            return QStringLiteral("no device");
        host.m_data.m_UserName = QStringLiteral("bench");
        host.m_data.m_AccessLevel = userLevel;
        host.resize(760, 600);
        if (!host.Load(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/") + plugin + QStringLiteral(".so")) ||
            !(extension = host.FindHartExtension(plugin)) || !(module = extension->CreateModule(0)))
            return QStringLiteral("no plug-in module");
        module->CreatePages(&host, QRect(0, 0, 760, 600));
        PluginBench::LeaveUnattended(*module);
        return QString();
    }
    // Wire time and delays of the requests the device received since the last reset.
    void Line(double& wireMs, double& delaysMs)
    {
        CHartDriver* driver = module->GetDriver();
        const std::vector<int> sent = simulator.ReceivedCommands();
        wireMs = 0;
        for (int number : sent)
        {
            CHartCommand command;
            driver->GetCommand(number, command);
            const int requestBytes = driver->BuildFrame(&command, FALSE, -1);
            const int answerBytes = 5 + 1 + 5 + 1 + 1 + 2 + command.GetResponseLength() + 1;
            wireMs += (requestBytes + answerBytes) * ByteMs;
        }
        delaysMs = static_cast<double>(sent.size()) * (port.m_rtsDelay + port.m_gapTime + TurnaroundMs);
    }
    // The time the line was busy since the last reset, as the device saw it: each request from its
    // first byte to the last byte of the answer, then the port's gap time, by which the driver
    // knows the answer is complete. (The RTS delay runs while the request is still on the line.)
    double LineBusyMs() const
    {
        double ms = 0;
        for (const CHartSimulator::Exchange& exchange : simulator.Exchanges())
            ms += std::chrono::duration<double, std::milli>(exchange.end - exchange.start).count() + port.m_gapTime;
        return ms;
    }
    ~Rig()
    {
        if (module)
        {
            module->SetProtectionLevel();
            module->DestroyPages();
            extension->DestroyModule(module);
        }
        host.UnloadAll();
        port.CleanUpPort();
        simulator.Stop();
    }

    // The codes' file beside the plug-in when it is not named after it.
    QString protectionFile;
    CHartSimulator simulator;
    Profile device{simulator};
    CHartCommunication port;
    CExtensionTestHost host;
    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* module = nullptr;
};

// The overhead is the time InitHart took beyond the line's busy time, the worst of the iterations
// (the first starts with the polling paused, the others with it running).
template <class Profile>
void MeasureInitHart(benchmark::State& state, Rig<Profile>& rig)
{
    double overheadMs = 0, lineMs = 0;
    bool first = true;
    for (auto _ : state)
    {
        rig.simulator.ResetStatistics();
        const auto start = std::chrono::steady_clock::now();
        rig.module->InitHart(&rig.port);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        const double busy = rig.LineBusyMs();
        if (first || ms - busy > overheadMs)
        {
            overheadMs = ms - busy;
            lineMs = busy;
        }
        first = false;
    }
    state.counters["line_ms"] = lineMs;
    state.counters["overhead_ms"] = overheadMs;
    state.counters["within_20ms"] = overheadMs < 20.0 ? 1 : 0;
}

// The counters of a measured run: the mean time against the wire time and delays of the
// transactions, 20 ms per transaction and the fixed waits of the run (fixedMs).
inline void ReportBudget(benchmark::State& state, double totalMs, double wireMs, double delaysMs, double transactions,
                         int64_t failures, double fixedMs = 0)
{
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    const double budgetMs = wireMs + delaysMs + fixedMs + 20.0 * transactions;
    state.counters["transactions"] = transactions;
    state.counters["wire_ms"] = wireMs;
    state.counters["delays_ms"] = delaysMs;
    state.counters["mean_ms"] = meanMs;
    state.counters["budget_ms"] = budgetMs;
    state.counters["within_budget"] = meanMs <= budgetMs ? 1 : 0;
    state.counters["failures"] = static_cast<double>(failures);
}

template <class Profile>
void MeasureReadAll(benchmark::State& state, Rig<Profile>& rig)
{
    rig.module->InitHart(&rig.port);
    double totalMs = 0, wireMs = 0, delaysMs = 0, transactions = 0;
    int64_t failures = 0;
    for (auto _ : state)
    {
        rig.simulator.ResetStatistics();
        const auto start = std::chrono::steady_clock::now();
        if (!rig.module->ReadAll(rig.module->GetDevicePage()))
            ++failures;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
        rig.Line(wireMs, delaysMs);
        transactions = static_cast<double>(rig.simulator.ReceivedCommands().size());
    }
    ReportBudget(state, totalMs, wireMs, delaysMs, transactions, failures);
}

// A WriteAll from the page, with the read that follows it; prepare (untimed) makes each round's
// change. fixedMs: the run's own waits (the table check's 500 ms after a linearisation table).
// Counts the requests of the command number counted in "counted".
template <class Profile>
void MeasureWriteAll(benchmark::State& state, Rig<Profile>& rig, CDialogPage* page, const std::function<void(int64_t)>& prepare,
                     double fixedMs, int counted)
{
    double totalMs = 0, wireMs = 0, delaysMs = 0, transactions = 0, countedRequests = 0;
    int64_t failures = 0;
    int64_t round = 0;
    for (auto _ : state)
    {
        prepare(round++);
        rig.simulator.ResetStatistics();
        const auto begin = std::chrono::steady_clock::now();
        if (!rig.module->WriteAll(page))
            ++failures;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
        rig.Line(wireMs, delaysMs);
        const std::vector<int> sent = rig.simulator.ReceivedCommands();
        transactions = static_cast<double>(sent.size());
        countedRequests = static_cast<double>(std::count(sent.begin(), sent.end(), counted));
    }
    ReportBudget(state, totalMs, wireMs, delaysMs, transactions, failures, fixedMs);
    state.counters["counted_requests"] = countedRequests;
}
} // namespace PluginBench
