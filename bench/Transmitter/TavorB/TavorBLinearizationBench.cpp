// The TavorB plug-in writing a measured linearisation table as the operator does (WriteAll from
// the linearisation page: SKT values, currents, coefficients, range, scale, date, linearisation
// information, the new curve made valid, then the read-back), against the simulated transmitter
// at real 1200-baud line pacing. Budget: the wire time of every request and answer, the port's
// delays, the device's turnaround, the command table's extra waits (Store Data, the new curve) and
// 20 ms per transaction.
#include "PluginBenchRig.h"
#include "TavorBSimulatorProfile.h"

#include "ControlId.h"
#include "DialogPage.h"

#include <QComboBox>
#include <QLineEdit>

namespace
{
constexpr int kTavorBBenchPort = 12;
// The page's cells (the framework's linearisation ids).
constexpr int kTavorBBenchSktFirst = 1361;
constexpr int kTavorBBenchCurrentFirst = 1213;
constexpr int kTavorBBenchInitialValue = 1262;
constexpr int kTavorBBenchScaleDivisions = 1302;

// The device started for recording, with range 100 and scale "1:10".
void TavorBBenchStartedDevice(CHartSimulator& simulator)
{
    const struct
    {
        int command;
        const char* field;
        const char* value;
    } values[] = {{203, "Upper Flow Range", "100"}, {203, "Lower Flow Range", "10"}, {204, "Scale Selection", "10"},
                  {204, "Scale Graduation", "2"},    {202, "Linearization Flag", "0"},  {202, "Low Flow Cutoff", "0"}};
    for (const auto& v : values)
        simulator.SetValueText(v.command, QLatin1String(v.field), QLatin1String(v.value));
}

void BM_TavorBLinearizationWrite(benchmark::State& state)
{
    PluginBench::Rig<CTavorBSimulatorProfile> rig(kTavorBBenchPort);
    const QString error = rig.Start(QStringLiteral("TavorB"), CTavorBSimulatorProfile::BaseTable(), 2,
                                    [](CTavorBSimulatorProfile& device, const CHartProtectionCodes& codes) {
                                        CHartProtectionCodes::Passwords passwords;
                                        if (!codes.GetPasswords(passwords))
                                            return false;
                                        device.SetPasswords(passwords.unlock, passwords.lock);
                                        return true;
                                    });
    if (!error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    rig.module->InitHart(&rig.port);
    CDialogPage* page = nullptr;
    for (int i = 0; CDialogPage* each = rig.module->GetPage(i); ++i)
        if (each->GetPageName(QStringLiteral("de")) == QLatin1String("Linearisierung"))
            page = each;
    CHartDriver* driver = rig.module->GetDriver();
    if (!page || !driver)
    {
        state.SkipWithError("no linearisation page");
        return;
    }
    double totalMs = 0, wireMs = 0, delaysMs = 0, waitsMs = 0, transactions = 0;
    int64_t failures = 0;
    int round = 0;
    for (auto _ : state)
    {
        // Outside the time: the device started, read, and a newly measured table.
        TavorBBenchStartedDevice(rig.simulator);
        if (!rig.module->ReadAll(page))
            ++failures;
        const double shift = 0.01 * (++round % 5);
        for (int row = 0; row < 10; ++row)
        {
            if (auto* skt = Platform::FindControl<QLineEdit>(page, kTavorBBenchSktFirst + row))
                skt->setText(QString::number(95 - 10 * row));
            if (auto* current = Platform::FindControl<QLineEdit>(page, kTavorBBenchCurrentFirst + row))
                current->setText(QString::asprintf("%.2f", 20.0 - 1.6 * row - 0.1 + shift));
        }
        if (auto* skt = Platform::FindControl<QLineEdit>(page, kTavorBBenchSktFirst + 12))
            skt->setText(QStringLiteral("0"));
        if (auto* current = Platform::FindControl<QLineEdit>(page, kTavorBBenchCurrentFirst + 12))
            current->setText(QString::asprintf("%.2f", 4.1 + shift));

        // A new initial value and sub-graduation: the range and the scale go as well.
        if (auto* initial = Platform::FindControl<QLineEdit>(page, kTavorBBenchInitialValue))
            initial->setText(QStringLiteral("20"));
        if (auto* divisions = Platform::FindControl<QComboBox>(page, kTavorBBenchScaleDivisions))
            divisions->setCurrentIndex(divisions->findData(4));

        rig.simulator.ResetStatistics();
        const auto start = std::chrono::steady_clock::now();
        if (!rig.module->WriteAll(page))
            ++failures;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
        rig.Line(wireMs, delaysMs);
        const std::vector<int> sent = rig.simulator.ReceivedCommands();
        transactions = static_cast<double>(sent.size());
        waitsMs = 0;
        for (int number : sent)
        {
            CHartCommand command;
            if (driver->GetCommand(number, command))
                waitsMs += command.extrawait;
        }
    }
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    const double budgetMs = wireMs + delaysMs + waitsMs + 20.0 * transactions;
    state.counters["transactions"] = transactions;
    state.counters["wire_ms"] = wireMs;
    state.counters["delays_ms"] = delaysMs;
    state.counters["waits_ms"] = waitsMs;
    state.counters["mean_ms"] = meanMs;
    state.counters["budget_ms"] = budgetMs;
    state.counters["within_budget"] = meanMs <= budgetMs ? 1 : 0;
    state.counters["failures"] = static_cast<double>(failures);
}
} // namespace

BENCHMARK(BM_TavorBLinearizationWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(2));
