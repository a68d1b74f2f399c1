// The TavorBX plug-in as the host drives it, against the simulated transmitter at real 1200-baud
// line pacing: InitHart of a module with all its pages and a ReadAll of every page (goals and
// budget in PluginBenchRig.h).
#include "PluginBenchRig.h"
#include "TavorBXSimulatorProfile.h"

namespace
{
// Both benchmarks below build their own rig on this one port, so two of them cannot share it at
// the same time.
constexpr int kTavorBXBenchPort = 8;

// An empty result means the rig is up; any other text is the reason, which the callers report
// instead of measuring.
QString StartTavorBXBench(PluginBench::Rig<CTavorBXSimulatorProfile>& rig)
{
    return rig.Start(QStringLiteral("TavorBX"), CTavorBXSimulatorProfile::BaseTable(), 3,
                     [](CTavorBXSimulatorProfile& device, const CHartProtectionCodes& codes) {
                         // Classes 0 to 3 are tried in turn, the lock class through its own
                         // lookup. A class without a code is skipped and the start still succeeds.
                         for (int unlockClass = 0; unlockClass < 4; ++unlockClass)
                         {
                             CHartProtectionCodes::Code code;
                             if (unlockClass == CTavorBXSimulatorProfile::LockClass ? codes.GetLock(code)
                                                                                     : codes.Get(unlockClass, code))
                                 device.SetProtectionCode(unlockClass, {code.protectionLevel, code.password});
                         }
                         return true;
                     });
}

void BM_TavorBXInitHart(benchmark::State& state)
{
    PluginBench::Rig<CTavorBXSimulatorProfile> rig(kTavorBXBenchPort);
    if (const QString error = StartTavorBXBench(rig); !error.isEmpty())
    {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return must follow.
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PluginBench::MeasureInitHart(state, rig);
}

void BM_TavorBXReadAll(benchmark::State& state)
{
    PluginBench::Rig<CTavorBXSimulatorProfile> rig(kTavorBXBenchPort);
    if (const QString error = StartTavorBXBench(rig); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PluginBench::MeasureReadAll(state, rig);
}
} // namespace

// With manual time the library reports the durations the measuring code sets, and the fixed
// iteration count stops it from choosing its own.
BENCHMARK(BM_TavorBXInitHart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(3));
BENCHMARK(BM_TavorBXReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(PluginBench::PacedIterations(2));
