// The TavorBX plug-in as the host drives it, against the simulated transmitter at real 1200-baud
// line pacing: InitHart of a module with all its pages (goal: under 20 ms apart from the wire
// time of its two transactions) and a ReadAll of every page (budget: the wire time of every
// request and answer, plus the port's delays, the device's turnaround and 20 ms per transaction).
// Counters report the figures and whether the goal was kept; the benchmark never fails on time.
#include "ExtensionTestHost.h"
#include "HartCommunication.h"
#include "HartDriver.h"
#include "HartProtectionCodes.h"
#include "HartSimulator.h"
#include "PacedLinkBench.h"
#include "TavorBXSimulatorProfile.h"
#include "TransmitterBenchApp.h"
#include "TransmitterHartModule.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kTavorBXBenchPort = 8;
constexpr int kTavorBXBenchTurnaroundMs = 20;

// The simulated transmitter, the host with its document and the plug-in's module on the link.
struct TavorBXBenchRig
{
    CHartSimulator simulator{kTavorBXBenchPort};
    CTavorBXSimulatorProfile device{simulator};
    CHartCommunication port;
    CExtensionTestHost host;
    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* module = nullptr;

    QString Start(int userLevel)
    {
        TransmitterBench::Sandbox();
        CHartProtectionCodes codes;
        if (!codes.Load(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/TavorBX.Protection.xml")))
            return QStringLiteral("no protection codes");
        for (int unlockClass = 0; unlockClass < 4; ++unlockClass)
        {
            CHartProtectionCodes::Code code;
            if (unlockClass == CTavorBXSimulatorProfile::LockClass ? codes.GetLock(code) : codes.Get(unlockClass, code))
                device.SetProtectionCode(unlockClass, {code.protectionLevel, code.password});
        }
        if (!device.Apply() || !simulator.Start())
            return QStringLiteral("simulator did not start");
        simulator.SetPacing(true, 1200);
        simulator.SetTurnaroundMs(kTavorBXBenchTurnaroundMs);
        port.m_portNumber = kTavorBXBenchPort;
        if (!port.InitPort())
            return QStringLiteral("port did not open");
        CHartDriver identify(&port, FALSE);
        identify.LoadDriverDataFromText(CTavorBXSimulatorProfile::BaseTable(), QStringLiteral("en"), FALSE);
        CHartCommand command0;
        identify.GetCommand(0, command0);
        if (!identify.SendCommand(&command0, TRUE, 0, 3))
            return QStringLiteral("no device");
        host.m_data.m_UserName = QStringLiteral("bench");
        host.m_data.m_AccessLevel = userLevel;
        host.resize(760, 600);
        if (!host.Load(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/TavorBX.so")) ||
            !(extension = host.FindHartExtension(QStringLiteral("TavorBX"))) || !(module = extension->CreateModule(0)))
            return QStringLiteral("no plug-in module");
        module->CreatePages(&host, QRect(0, 0, 760, 600));
        return QString();
    }
    ~TavorBXBenchRig()
    {
        if (module)
        {
            module->SetProtectionLevel();
            module->DestroyPages();
            extension->DestroyModule(module);
        }
        host.UnloadAll();
        port.CleanUpPort();
        simulator.Stop();
    }
};

void BM_TavorBXInitHart(benchmark::State& state)
{
    TavorBXBenchRig rig;
    if (const QString error = rig.Start(3); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PacedLinkBench::InitHart(state, *rig.module, rig.simulator, rig.port, kTavorBXBenchTurnaroundMs);
}

void BM_TavorBXReadAll(benchmark::State& state)
{
    TavorBXBenchRig rig;
    if (const QString error = rig.Start(3); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    rig.module->InitHart(&rig.port);
    PacedLinkBench::ReadAll(state, *rig.module, rig.simulator, rig.port, kTavorBXBenchTurnaroundMs);
}
} // namespace

BENCHMARK(BM_TavorBXInitHart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TavorBXReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
