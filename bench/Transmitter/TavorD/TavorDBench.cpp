// The TavorD plug-in as the host drives it, against the simulated TavorD transmitter at real
// 1200-baud line pacing: InitHart of a module with all its pages (both command tables, every page's
// command copies; goal under 20 ms apart from the line) and a ReadAll of every page (within the
// wire time, the port's delays and 20 ms per transaction).
#include "ExtensionTestHost.h"
#include "PacedLinkBench.h"
#include "SimulatedLink.h"
#include "TavorDXSimulatorProfile.h"
#include "TransmitterBenchApp.h"

#include <QFile>

namespace
{
constexpr int kTavorDBenchPort = 9;
constexpr int kTavorDBenchTurnaroundMs = 20;

QByteArray TavorDBenchTable(const char* name)
{
    QFile file(QStringLiteral(MIRENTOL_HART_TABLES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The simulated transmitter, the host with its document and the plug-in's module on the link.
struct TavorDBenchRig
{
    CHartSimulator simulator{kTavorDBenchPort};
    CTavorDXSimulatorProfile device{simulator, Model()};
    std::unique_ptr<CHartCommunication> port;
    CExtensionTestHost host;
    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* module = nullptr;

    static CTavorDXSimulatorProfile::Model Model()
    {
        CTavorDXSimulatorProfile::Model model;
        model.baseTable = TavorDBenchTable("HartUniversal.xml");
        model.deviceTable = TavorDBenchTable("TavorDDevice.xml");
        model.manufacturer = 69;
        model.deviceType = 214;
        model.tableWritesNeedConfiguration = true;
        return model;
    }
    QString Start(int userLevel)
    {
        TransmitterBench::Sandbox();
        CTavorDXSimulatorProfile::ProtectionCode codes[3];
        QString error;
        if (!SimulatedLink::LoadProtectionCodes(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/TavorDX.Protection.xml"), codes,
                                                &error))
            return error;
        port = SimulatedLink::Start(simulator, device, codes, Model().baseTable, &error);
        if (!port)
            return error;
        simulator.SetPacing(true, 1200);
        simulator.SetTurnaroundMs(kTavorDBenchTurnaroundMs);
        host.m_data.m_UserName = QStringLiteral("bench");
        host.m_data.m_AccessLevel = userLevel;
        host.resize(760, 600);
        if (!host.Load(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/TavorD.so")) ||
            !(extension = host.FindHartExtension(QStringLiteral("TavorD"))) || !(module = extension->CreateModule(0)))
            return QStringLiteral("no plug-in module");
        module->CreatePages(&host, QRect(0, 0, 760, 600));
        return QString();
    }
    ~TavorDBenchRig()
    {
        if (module)
        {
            module->SetProtectionLevel();
            module->DestroyPages();
            extension->DestroyModule(module);
        }
        host.UnloadAll();
        if (port)
            port->CleanUpPort();
        simulator.Stop();
    }
};

void BM_TavorDInitHart(benchmark::State& state)
{
    TavorDBenchRig rig;
    if (const QString error = rig.Start(3); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    PacedLinkBench::InitHart(state, *rig.module, rig.simulator, *rig.port, kTavorDBenchTurnaroundMs);
}

void BM_TavorDReadAll(benchmark::State& state)
{
    TavorDBenchRig rig;
    if (const QString error = rig.Start(3); !error.isEmpty())
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    rig.module->InitHart(rig.port.get());
    PacedLinkBench::ReadAll(state, *rig.module, rig.simulator, *rig.port, kTavorDBenchTurnaroundMs);
}
} // namespace

BENCHMARK(BM_TavorDInitHart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TavorDReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
