// The substance selection on the default substance database: one calculation (unit conversion,
// limits, the four grid corners and the interpolation; aimed at under 2 ms), and opening the
// dialog with the full media list (aimed at under 100 ms).
#include "ControlsLanguage.h"
#include "SelectSubstanceDlg.h"
#include "SubstanceDb.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
CSubstanceDb& Database()
{
    // Never destroyed: at exit the Qt SQL module's globals go before a static database object.
    static CSubstanceDb& db = *new CSubstanceDb;
    if (!db.IsOpen() && !db.Open(QStringLiteral(MIRENTOL_DATA_BIN_DIR "/Messstoffdatenbank.mdb"), false))
        std::abort();
    return db;
}
} // namespace

// Nitrogen between grid points of temperature and pressure, given in °C and bar gauge.
static void BM_Calculate(benchmark::State& state)
{
    CSelectSubstanceDlg dialog;
    dialog.SetSubstanceDb(&Database());
    dialog.Prepare(QStringLiteral("Medium"), QStringLiteral("Stickstoff"), 2, 33.0, 1, 2.5, 2, 1, 100.0);
    dialog.Create();
    if (!dialog.IsOkEnabled())
        state.SkipWithError("no result for nitrogen");
    for (auto _ : state)
    {
        dialog.Calculate();
        benchmark::DoNotOptimize(dialog.m_strDensity);
    }
}
BENCHMARK(BM_Calculate)->Unit(benchmark::kMicrosecond);

// Both aggregate states listed, nothing searched, no calculation.
static void BM_OpenSelectionDialog(benchmark::State& state)
{
    Database();
    for (auto _ : state)
    {
        CSelectSubstanceDlg dialog;
        dialog.SetSubstanceDb(&Database());
        dialog.Prepare(QStringLiteral("Medium"), QString(), 3, 0.0, 1, 0.0, 2, 1, 100.0);
        dialog.Create();
        benchmark::DoNotOptimize(dialog.GetMediaList());
    }
}
BENCHMARK(BM_OpenSelectionDialog)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Controls::SetLanguage(QStringLiteral("de"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
