// Reading the device and process-conditions pages of the TavorDX plug-in from the simulated
// transmitter at real 1200-baud line pacing, as a user of access level 2 does (ten commands on
// the process-conditions page). Budget: the wire time of every request and answer frame that
// went over the line, plus the port's configured delays (RTS delay and gap time) per transaction
// and the device's turnaround, plus 10 %. Counters: wire, delays, mean and budget in ms, the ratio
// of the mean to wire time plus delays, and whether the mean kept the budget.
#include "HartCommunication.h"
#include "HartDeviceModule.h"
#include "HartDriver.h"
#include "HartSimulator.h"
#include "PageDevice.h"
#include "PageProcessConditions.h"
#include "TavorDXSimulatorProfile.h"
#include "TqsData.h"
#include "TransmitterApp.h"
#include "../PacedRuns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "TransmitterBenchApp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int kPagesBenchPort = 7;
constexpr int kPagesBenchTurnaroundMs = 20;

HartModuleProfile PagesBenchProfile()
{
    HartModuleProfile profile;
    profile.loggerName = "CTavorDXModule";
    profile.modelName = QStringLiteral("TavorDX");
    profile.baseTableId = 1545;
    profile.deviceTableId = 1546;
    profile.deviceTypes = {0xBE, 0x00};
    profile.logUpdateMessage = QStringLiteral("TAVORDX_LOG_UPDATE");
    profile.pages = {
        {HartPageRole::Device, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageDevice(module, parent); }},
        {HartPageRole::ProcessConditions, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageProcessConditions(module, parent);
         }},
    };
    return profile;
}

void BM_ReadDeviceAndProcessConditionsPages(benchmark::State& state)
{
    TransmitterBench::Sandbox();
    CHartSimulator simulator(kPagesBenchPort);
    CTavorDXSimulatorProfile device(simulator);
    if (!device.Apply() || !simulator.Start())
    {
        state.SkipWithError("simulator did not start");
        return;
    }
    simulator.SetPacing(true, 1200);
    simulator.SetTurnaroundMs(kPagesBenchTurnaroundMs);
    CHartCommunication port;
    port.m_portNumber = kPagesBenchPort;
    if (!port.InitPort())
    {
        state.SkipWithError("port did not open");
        return;
    }
    {
        // The host's transmitter page identifies the device first.
        CHartDriver identify(&port, FALSE);
        identify.LoadDriverDataFromText(CHartSimulator::TableDocument(1545), QStringLiteral("en"), FALSE);
        CHartCommand command0;
        identify.GetCommand(0, command0);
        if (!identify.SendCommand(&command0, TRUE, 0, 3))
        {
            state.SkipWithError("no device");
            return;
        }
    }
    CTqsData document;
    document.NewDocument(false);
    document.m_UserName = QStringLiteral("bench");
    document.m_AccessLevel = 2;
    QWidget host;
    host.resize(760, 560);
    auto module = std::make_unique<CHartDeviceModule>(&TransmitterBench::App(QStringLiteral("TavorDXPagesBench")), PagesBenchProfile());
    module->SetHostData(&document);
    // A list of failed commands counts as failures below.
    PluginBench::LeaveUnattended(*module);
    module->CreatePages(&host, QRect(0, 0, 760, 560));
    module->InitHart(&port);
    CHartDriver* driver = module->GetDriver();

    double totalMs = 0, wireMs = 0, delaysMs = 0;
    int64_t failures = 0;
    const double byteMs = 11.0 * 1000.0 / 1200.0;
    for (auto _ : state)
    {
        simulator.ResetStatistics();
        const auto start = std::chrono::steady_clock::now();
        if (!module->ReadAll(module->GetDevicePage()))
            ++failures;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
        // What went over the line: every request and its answer (5 preambles, long address, two
        // status bytes), and per transaction the configured delays.
        double wire = 0;
        const std::vector<int> sent = simulator.ReceivedCommands();
        for (int number : sent)
        {
            CHartCommand command;
            driver->GetCommand(number, command);
            const int requestBytes = driver->BuildFrame(&command, FALSE, -1);
            const int answerBytes = 5 + 1 + 5 + 1 + 1 + 2 + command.GetResponseLength() + 1;
            wire += (requestBytes + answerBytes) * byteMs;
        }
        wireMs = wire;
        delaysMs = static_cast<double>(sent.size()) * (port.m_rtsDelay + port.m_gapTime + kPagesBenchTurnaroundMs);
    }
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["wire_ms"] = wireMs;
    state.counters["delays_ms"] = delaysMs;
    state.counters["mean_ms"] = meanMs;
    state.counters["budget_ms"] = (wireMs + delaysMs) * 1.1;
    state.counters["ratio"] = wireMs + delaysMs > 0 ? meanMs / (wireMs + delaysMs) : 0;
    state.counters["within_budget"] = meanMs <= (wireMs + delaysMs) * 1.1 ? 1 : 0;
    state.counters["failures"] = static_cast<double>(failures);
    module.reset();
    port.CleanUpPort();
    simulator.Stop();
}
} // namespace

BENCHMARK(BM_ReadDeviceAndProcessConditionsPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(3));
