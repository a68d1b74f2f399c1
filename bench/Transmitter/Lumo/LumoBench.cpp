// The Lumo plug-in as the host drives it, against the simulated Lumo at real 1200-baud line
// pacing: InitHart (the 166 unlock of the user's access class) and a ReadAll of every page, the
// factory page's address and flow-log reads included (goals and budget in PluginBenchRig.h).
#include "LumoSimulatorProfile.h"
#include "PluginBenchRig.h"

namespace
{
constexpr int kLumoBenchPort = 9;

QString StartLumoBench(PluginBench::Rig<CLumoSimulatorProfile>& rig)
{
    return rig.Start(QStringLiteral("Lumo"), CLumoSimulatorProfile::TableDocument(1545), 3,
                     [](CLumoSimulatorProfile& device, const CHartProtectionCodes& codes) {
                         CLumoSimulatorProfile::ProtectionCode classes[3];
                         CHartProtectionCodes::Code code;
                         for (int c = 0; c < 3; ++c)
                         {
                             if (!codes.Get(c, code))
                                 return false;
                             classes[c] = {code.protectionLevel, code.password};
                         }
                         if (!codes.GetLock(code))
                             return false;
                         device.SetProtectionCodes(classes, {code.protectionLevel, code.password});
                         return true;
                     });
}

void BM_LumoInitHart(benchmark::State& state)
{
    PluginBench::Rig<CLumoSimulatorProfile> rig(kLumoBenchPort);
    if (const QString error = StartLumoBench(rig); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PluginBench::MeasureInitHart(state, rig);
}

void BM_LumoReadAll(benchmark::State& state)
{
    PluginBench::Rig<CLumoSimulatorProfile> rig(kLumoBenchPort);
    if (const QString error = StartLumoBench(rig); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PluginBench::MeasureReadAll(state, rig);
}
} // namespace

BENCHMARK(BM_LumoInitHart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LumoReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
