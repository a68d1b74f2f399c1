// The TavorBX plug-in as the host drives it, against the simulated transmitter at real 1200-baud
// line pacing: InitHart of a module with all its pages (goal: under 20 ms apart from the wire
// time of its two transactions) and a ReadAll of every page (budget: the wire time of every
// request and answer, plus the port's delays, the device's turnaround and 20 ms per transaction).
// Counters report the figures and whether the goal was kept; the benchmark never fails on time.
#include "ExtensionTestHost.h"
#include "HartCommunication.h"
#include "HartDriver.h"
#include "HartProtectionCodes.h"
#include "HartSimulator.h"
#include "TavorBXSimulatorProfile.h"
#include "TransmitterBenchApp.h"
#include "TransmitterHartModule.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int kTavorBXBenchPort = 8;
constexpr int kTavorBXBenchTurnaroundMs = 20;
constexpr double kTavorBXBenchByteMs = 11.0 * 1000.0 / 1200.0;

// The simulated transmitter, the host with its document and the plug-in's module on the link.
struct TavorBXBenchRig
{
    CHartSimulator simulator{kTavorBXBenchPort};
    CTavorBXSimulatorProfile device{simulator};
    CHartCommunication port;
    CExtensionTestHost host;
    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* module = nullptr;

    QString Start(int userLevel)
    {
        TransmitterBench::Sandbox();
        CHartProtectionCodes codes;
        if (!codes.Load(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/TavorBX.Protection.xml")))
            return QStringLiteral("no protection codes");
        for (int unlockClass = 0; unlockClass < 4; ++unlockClass)
        {
            CHartProtectionCodes::Code code;
            if (unlockClass == CTavorBXSimulatorProfile::LockClass ? codes.GetLock(code) : codes.Get(unlockClass, code))
                device.SetProtectionCode(unlockClass, {code.protectionLevel, code.password});
        }
        if (!device.Apply() || !simulator.Start())
            return QStringLiteral("simulator did not start");
        simulator.SetPacing(true, 1200);
        simulator.SetTurnaroundMs(kTavorBXBenchTurnaroundMs);
        port.m_portNumber = kTavorBXBenchPort;
        if (!port.InitPort())
            return QStringLiteral("port did not open");
        CHartDriver identify(&port, FALSE);
        identify.LoadDriverDataFromText(CTavorBXSimulatorProfile::BaseTable(), QStringLiteral("en"), FALSE);
        CHartCommand command0;
        identify.GetCommand(0, command0);
        if (!identify.SendCommand(&command0, TRUE, 0, 3))
            return QStringLiteral("no device");
        host.m_data.m_UserName = QStringLiteral("bench");
        host.m_data.m_AccessLevel = userLevel;
        host.resize(760, 600);
        if (!host.Load(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/TavorBX.so")) ||
            !(extension = host.FindHartExtension(QStringLiteral("TavorBX"))) || !(module = extension->CreateModule(0)))
            return QStringLiteral("no plug-in module");
        module->CreatePages(&host, QRect(0, 0, 760, 600));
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
            wireMs += (requestBytes + answerBytes) * kTavorBXBenchByteMs;
        }
        delaysMs = static_cast<double>(sent.size()) * (port.m_rtsDelay + port.m_gapTime + kTavorBXBenchTurnaroundMs);
    }
    ~TavorBXBenchRig()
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
};

void BM_TavorBXInitHart(benchmark::State& state)
{
    TavorBXBenchRig rig;
    if (const QString error = rig.Start(3); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    double overheadMs = 0;
    for (auto _ : state)
    {
        rig.simulator.ResetStatistics();
        const auto start = std::chrono::steady_clock::now();
        rig.module->InitHart(&rig.port);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        double wire = 0, delays = 0;
        rig.Line(wire, delays);
        overheadMs = ms - wire - delays;
    }
    state.counters["overhead_ms"] = overheadMs;
    state.counters["within_20ms"] = overheadMs < 20.0 ? 1 : 0;
}

void BM_TavorBXReadAll(benchmark::State& state)
{
    TavorBXBenchRig rig;
    if (const QString error = rig.Start(3); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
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
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    const double budgetMs = wireMs + delaysMs + 20.0 * transactions;
    state.counters["transactions"] = transactions;
    state.counters["wire_ms"] = wireMs;
    state.counters["delays_ms"] = delaysMs;
    state.counters["mean_ms"] = meanMs;
    state.counters["budget_ms"] = budgetMs;
    state.counters["within_budget"] = meanMs <= budgetMs ? 1 : 0;
    state.counters["failures"] = static_cast<double>(failures);
}
} // namespace

BENCHMARK(BM_TavorBXInitHart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TavorBXReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
