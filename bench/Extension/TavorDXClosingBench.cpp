// The closing of a table write cut short inside the table (after its second point), at real
// 1200-baud line pacing, as the end of a session or "Nein" runs it: the device gets back what the
// write sent since the opening (its conditions and the two rows of both series), then the close,
// its check and the protection. Budget: the wire time of the requests and answers a closing of
// exactly that needs (the table's state, the conditions, the rows the write sent, the close, the
// check, the protection), the port's delays and the device's turnaround per transaction, plus
// 10 %; the write-back of all thirteen rows of both series would take three times that. Counters:
// the closing's mean, its transactions, the budget and whether the mean kept it.
#include "HartCommunication.h"
#include "HartDeviceModule.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartSimulator.h"
#include "PageLinearization.h"
#include "SimulatedPercentTable.h"
#include "TavorDXSimulatorProfile.h"
#include "TqsData.h"
#include "TransmitterApp.h"
#include "../PacedRuns.h"

#include <QCheckBox>
#include <QWidget>

#include "TransmitterBenchApp.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace
{
constexpr int kClosingBenchPort = 8;
constexpr int kClosingBenchTurnaroundMs = 20;

HartModuleProfile ClosingBenchProfile()
{
    HartModuleProfile profile = HartModuleProfile::ForModel(QStringLiteral("TavorDX"), 1545, 1546, {0xBE, 0x00});
    profile.linearizationStartedId = CPageLinearization::IDC_START;
    profile.pages = {{HartPageRole::Linearization, 0, [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
                          return new CPageLinearization(module, parent,
                                                        CHartPage::StandardDescriptor(HartPageRole::Linearization),
                                                        LinearizationPageProfile());
                      }}};
    return profile;
}

void BM_ClosingAfterAWriteCutInsideTheTable(benchmark::State& state)
{
    TransmitterBench::Sandbox();
    CHartSimulator simulator(kClosingBenchPort);
    CTavorDXSimulatorProfile device(simulator);
    if (!device.Apply() || !simulator.Start())
    {
        state.SkipWithError("simulator did not start");
        return;
    }
    simulator.SetPacing(true, 1200);
    simulator.SetTurnaroundMs(kClosingBenchTurnaroundMs);
    // A device linearised before: 200 l/h, three points and the rest point.
    simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("200"));
    simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
    SetPercentTable(device, {{"0", "0", "2"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}});
    CHartCommunication port;
    port.m_portNumber = kClosingBenchPort;
    if (!port.InitPort())
    {
        state.SkipWithError("port did not open");
        return;
    }
    {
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
    auto module = std::make_unique<CHartDeviceModule>(&TransmitterBench::App(QStringLiteral("TavorDXClosingBench")),
                                                      ClosingBenchProfile());
    module->SetHostData(&document);
    PluginBench::LeaveUnattended(*module);
    module->CreatePages(&host, QRect(0, 0, 760, 560));
    module->InitHart(&port);
    auto* page = dynamic_cast<CPageLinearization*>(module->GetRolePage(HartPageRole::Linearization));
    if (!page || !module->ReadAll(page))
    {
        state.SkipWithError("the device's table was not read");
        return;
    }
    CHartDriver* driver = module->GetDriver();
    const double byteMs = 11.0 * 1000.0 / 1200.0;
    double totalMs = 0;
    double budgetMs = 0;
    int64_t transactions = 0;
    int64_t failures = 0;
    int measured = 0;
    for (auto _ : state)
    {
        // A new calibration, started and written until the device took its second point.
        const char* const q[] = {"200.0", "100.0", "50.0"};
        const char* const skt[] = {"98.0", "55.0", "20.0"};
        page->m_endValue->SetGuiValue(QStringLiteral("250.0"));
        for (int row = 0; row < 12; ++row)
        {
            page->m_q[row]->SetGuiValue(row < 3 ? QLatin1String(q[row]) : QString());
            page->m_skt[row]->SetGuiValue(row < 3 ? QLatin1String(skt[row]) : QString());
            page->m_current[row]->SetGuiValue(row < 3 ? QString::number(18.5 - 4.0 * row + 0.25 * (measured % 2), 'f', 2)
                                                      : QString());
        }
        page->m_q[12]->SetGuiValue(QStringLiteral("0.0"));
        page->m_skt[12]->SetGuiValue(QStringLiteral("2.0"));
        page->m_current[12]->SetGuiValue(QStringLiteral("4.00"));
        ++measured;
        if (!page->m_start->isChecked())
            page->OnBnClickedStart();
        std::atomic<int> points{0};
        CHartDeviceModule* running = module.get();
        simulator.SetRequestObserver([&, running](int number) {
            if (number == 147 && ++points == 2)
                running->StopRuns();
        });
        module->WriteAll(page);
        simulator.SetRequestObserver({});
        module->AllowRuns();

        simulator.ResetStatistics();
        const auto start = std::chrono::steady_clock::now();
        if (!module->EndInterruptedRun())
            ++failures;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        // The closing a write of two points needs: 142, 145, 147 and 169 for rows 0 and 1, 143,
        // 48 and 166.
        double wire = 0;
        const int needed[] = {142, 145, 147, 147, 169, 169, 143, 48, 166};
        for (int number : needed)
        {
            CHartCommand command;
            driver->GetCommand(number, command);
            wire += (driver->BuildFrame(&command, FALSE, -1) + 5 + 1 + 5 + 1 + 1 + 2 + command.GetResponseLength() + 1) * byteMs;
        }
        const int count = static_cast<int>(std::size(needed));
        budgetMs = (wire + count * (port.m_rtsDelay + port.m_gapTime + kClosingBenchTurnaroundMs)) * 1.1;
        transactions = static_cast<int64_t>(simulator.ReceivedCommands().size());
    }
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["mean_ms"] = meanMs;
    state.counters["transactions"] = static_cast<double>(transactions);
    state.counters["budget_ms"] = budgetMs;
    state.counters["within_budget"] = meanMs <= budgetMs ? 1 : 0;
    state.counters["failures"] = static_cast<double>(failures);
    module.reset();
    port.CleanUpPort();
    simulator.Stop();
}
} // namespace

BENCHMARK(BM_ClosingAfterAWriteCutInsideTheTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(3));
