// Refilling the unit lists of the TavorDX output-values page from the default substance database,
// as the linearisation page asks for whenever the operator changes the flow type: one run per flow
// type (volume flow at standard and at operating reference, mass flow, level). Budget 10 ms.
// Counters: mean and budget in ms, whether the mean kept it, and the entries of the flow unit list.
#include "HartComboBox.h"
#include "HartDeviceModule.h"
#include "PageOutputValues.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "TransmitterApp.h"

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
constexpr double kUnitListsBudgetMs = 10.0;

void BM_FillUnitCombos(benchmark::State& state)
{
    TransmitterBench::Sandbox();
    const int flowType = static_cast<int>(state.range(0));
    const int flowReference = static_cast<int>(state.range(1));
    CSubstanceDb substances;
    QString error;
    if (!substances.Open(QStringLiteral(MIRENTOL_BIN_DIR "/Messstoffdatenbank.mdb"), false, &error))
    {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    CTqsData document;
    document.NewDocument(false);
    HartModuleProfile profile;
    profile.modelName = QStringLiteral("TavorDX");
    profile.loggerName = "CTavorDXModule";
    CHartDeviceModule module(&TransmitterBench::App(QStringLiteral("TavorDXOutputValuesBench")), profile);
    module.SetHostData(&document);
    module.SetSubstanceDb(&substances);
    QWidget host;
    CPageOutputValues page(&module, &host);
    double totalMs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        page.FillUnitCombos(flowType, flowReference, FALSE);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
    state.counters["mean_ms"] = meanMs;
    state.counters["budget_ms"] = kUnitListsBudgetMs;
    state.counters["within_budget"] = meanMs <= kUnitListsBudgetMs ? 1 : 0;
    state.counters["flow_units"] = page.m_flowUnit->count();
}
} // namespace

BENCHMARK(BM_FillUnitCombos)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
