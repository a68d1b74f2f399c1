/*
 * Measures turning doubles into text with a limited number of significant digits, and the rounding
 * alone. Each benchmark walks the same value table in a circle, one value per iteration, so its
 * time is an average over large, small and whole numbers.
 */
#include "DoubleFormat.h"

#include <benchmark/benchmark.h>

namespace
{
// Typical measured and calculated values of a calibration: flows, densities, temperatures.
constexpr double kValues[] = {1234.5678, 0.000012345, 998.2071, 293.15, 12.0, 1.013, 0.0456, 16000.0};
constexpr int kCount = sizeof kValues / sizeof kValues[0];

void BM_FormatSignificant(benchmark::State& state)
{
    // The digit count comes from the registration: one run with -1, one with 4.
    const int digits = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state)
    {
        QString text = FormatSignificant(kValues[i], digits, true);
        benchmark::DoNotOptimize(text);
        // Wraps from index 7 back to 0, as the table holds eight values.
        i = (i + 1) % kCount;
    }
}
BENCHMARK(BM_FormatSignificant)->Arg(-1)->Arg(4);

void BM_FormatSignificantPoint(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        QString text = FormatSignificantPoint(kValues[i], 6, false);
        benchmark::DoNotOptimize(text);
        i = (i + 1) % kCount;
    }
}
BENCHMARK(BM_FormatSignificantPoint);

void BM_RoundSignificant(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(RoundSignificant(kValues[i], 4));
        i = (i + 1) % kCount;
    }
}
BENCHMARK(BM_RoundSignificant);
} // namespace
