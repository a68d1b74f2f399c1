// Composing the frame of a skinned 1280 x 800 window off screen, with caption text and buttons
// (goal: under 2 ms), and its window shape.
#include "SkinManager.h"

#include <benchmark/benchmark.h>

// Times two CSkinManager calls, composing a window frame and building the window region, on one
// skin that both benchmarks share. A function-local static loads that skin on the first call, so
// the load stays outside the timed loops and runs once per process. A null from FindSkin is cached
// as well, which is why each benchmark checks the pointer and skips with an error before it
// dereferences the skin.
static const SkinDefinition* SkinBenchXpBlue()
{
    static const SkinDefinition* skin = [] {
        const Platform::CModuleResources module(QStringLiteral("SkinBenchModule"));
        CSkinManager* manager = CSkinManager::GetInstance();
        manager->LoadSkinResource(QStringLiteral("XpBlue"), 51, 50, module);
        return manager->FindSkin(QStringLiteral("XpBlue"));
    }();
    return skin;
}

static void BM_ComposeFrame1280x800(benchmark::State& state)
{
    const SkinDefinition* skin = SkinBenchXpBlue();
    if (!skin)
    {
        state.SkipWithError("XpBlue did not load");
        return;
    }
    SkinnedWindow entry;
    entry.pinButtons = entry.rollupButton = true;
    const SkinWindowStyle style;
    for (auto _ : state)
    {
        QImage frame = CSkinManager::ComposeFrame(*skin, entry, style, QSize(1280, 800),
                                                  QStringLiteral("Mirentol - Auftrag 4711"), QIcon());
        // Passing the pixel pointer on keeps the compiler from dropping the composition as unused;
        // constBits() does so without the deep copy bits() may make.
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ComposeFrame1280x800)->Unit(benchmark::kMicrosecond);

static void BM_WindowRegion1280x800(benchmark::State& state)
{
    const SkinDefinition* skin = SkinBenchXpBlue();
    if (!skin)
    {
        state.SkipWithError("XpBlue did not load");
        return;
    }
    SkinnedWindow entry;
    for (auto _ : state)
    {
        QRegion region = CSkinManager::GetInstance()->WindowRegion(*skin, entry, 1272, 767);
        benchmark::DoNotOptimize(region.rectCount());
    }
}
BENCHMARK(BM_WindowRegion1280x800)->Unit(benchmark::kMicrosecond);
