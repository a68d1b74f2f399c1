// The device page on the default catalogue: filling the type list with its pictures (aimed at under
// 150 ms) and one cascade level, the cone sizes of a type with everything it selects by itself
// (aimed at under 20 ms each level, on SQLite).
#include "ControlsLanguage.h"
#include "PageDevice.h"
#include "ProgramInfo.h"
#include "Tqs32Db.h"
#include "TqsData.h"

#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
struct DevicePageBenchWorld
{
    // Never destroyed: at exit the Qt SQL module's globals go before a static database object.
    Tqs32Db& db = *new Tqs32Db;
    CTqsData data;

    explicit DevicePageBenchWorld(const QString& registry)
    {
        ::setenv("MIRENTOL_REGISTRY_ROOT", qPrintable(registry), 1);
        Platform::OverrideExecutablePath(QStringLiteral(MIRENTOL_BIN_DIR "/Mirentol"));
        Controls::SetLanguage(QStringLiteral("de"));
        if (db.Open(1) != S_OK)
            std::abort();
        data.NewDocument(false);
        data.m_AccessLevel = 1;
    }
};

DevicePageBenchWorld& World()
{
    // The registry folder (with the store's lock file) goes at exit; the world itself stays.
    static QTemporaryDir registry;
    static DevicePageBenchWorld& world = *new DevicePageBenchWorld(registry.path());
    return world;
}

struct DevicePageBenchPage
{
    QWidget host;
    CPageDevice page{&host};
    DevicePageBenchPage()
    {
        page.SetDocument(&World().data);
        page.SetProgramDb(&World().db);
        page.Create();
    }
};
} // namespace

static void BM_FillDeviceTypeList(benchmark::State& state)
{
    DevicePageBenchPage p;
    for (auto _ : state)
    {
        p.page.FillDeviceTypeList();
        benchmark::DoNotOptimize(p.page.DeviceTypeList()->count());
    }
    if (p.page.DeviceTypeList()->count() == 0)
        state.SkipWithError("no device types");
}
BENCHMARK(BM_FillDeviceTypeList)->Unit(benchmark::kMillisecond);

// The type activated: cone sizes filled, and down the chain as far as single entries go.
static void BM_CascadeFromType(benchmark::State& state)
{
    DevicePageBenchPage p;
    p.page.DeviceTypeList()->setCurrentRow(0);
    for (auto _ : state)
        p.page.OnDeviceTypeActivated();
    if (p.page.CascadeList(DeviceCatalogue::ConeSizeLevel)->count() == 0)
        state.SkipWithError("no cone sizes");
}
BENCHMARK(BM_CascadeFromType)->Unit(benchmark::kMillisecond);

// Each level on its own: the first entry of the level chosen (and whatever it selects below).
static void BM_CascadeLevel(benchmark::State& state)
{
    DevicePageBenchPage p;
    const auto level = static_cast<DeviceCatalogue::Level>(state.range(0));
    p.page.DeviceTypeList()->setCurrentRow(0);
    p.page.OnDeviceTypeActivated();
    for (int l = 0; l < level; ++l)
    {
        QComboBox* list = p.page.CascadeList(static_cast<DeviceCatalogue::Level>(l));
        if (list->count() == 0)
        {
            state.SkipWithError("the chain ends above this level");
            return;
        }
        if (list->currentIndex() < 0)
        {
            list->setCurrentIndex(0);
            emit list->activated(0);
        }
    }
    QComboBox* list = p.page.CascadeList(level);
    if (list->count() == 0)
    {
        state.SkipWithError("no entries");
        return;
    }
    for (auto _ : state)
    {
        list->setCurrentIndex(0);
        emit list->activated(0);
    }
}
BENCHMARK(BM_CascadeLevel)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
