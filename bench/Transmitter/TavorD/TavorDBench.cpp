// The TavorD plug-in as the host drives it, against the simulated TavorD transmitter at real
// 1200-baud line pacing: InitHart of a module with all its pages (both command tables, every page's
// command copies) and a ReadAll of every page (goals and budget in PluginBenchRig.h).
#include "PluginBenchRig.h"
#include "TavorDXSimulatorProfile.h"

namespace
{
constexpr int kTavorDBenchPort = 10;

CTavorDXSimulatorProfile::Model TavorDBenchModel()
{
    return CTavorDXSimulatorProfile::TavorDModel(QStringLiteral(MIRENTOL_HART_TABLES));
}

// The TavorDX behaviour with TavorD's tables and identity.
struct TavorDBenchDevice : CTavorDXSimulatorProfile
{
    explicit TavorDBenchDevice(CHartSimulator& simulator) : CTavorDXSimulatorProfile(simulator, TavorDBenchModel()) {}
};

QString StartTavorDBench(PluginBench::Rig<TavorDBenchDevice>& rig)
{
    // TavorD takes the codes of the TavorDX transmitters.
    rig.protectionFile = QStringLiteral("TavorDX.Protection.xml");
    return rig.Start(QStringLiteral("TavorD"), TavorDBenchModel().baseTable, 3,
                     [](TavorDBenchDevice& device, const CHartProtectionCodes& codes) {
                         CHartProtectionCodes::Code level1, level2, lock;
                         if (!codes.Get(1, level1) || !codes.Get(2, level2) || !codes.Get(0, lock))
                             return false;
                         device.SetProtectionCodes({level1.protectionLevel, level1.password},
                                                   {level2.protectionLevel, level2.password},
                                                   {lock.protectionLevel, lock.password});
                         return true;
                     });
}

void BM_TavorDInitHart(benchmark::State& state)
{
    PluginBench::Rig<TavorDBenchDevice> rig(kTavorDBenchPort);
    if (const QString error = StartTavorDBench(rig); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PluginBench::MeasureInitHart(state, rig);
}

void BM_TavorDReadAll(benchmark::State& state)
{
    PluginBench::Rig<TavorDBenchDevice> rig(kTavorDBenchPort);
    if (const QString error = StartTavorDBench(rig); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PluginBench::MeasureReadAll(state, rig);
}
} // namespace

BENCHMARK(BM_TavorDInitHart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(3));
BENCHMARK(BM_TavorDReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(2));
