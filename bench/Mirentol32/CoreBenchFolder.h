// What the benchmarks against the core server share: a program folder with the catalogues and the
// core server, a registry root and runtime folder of the benchmark's own, and water as substance.
#pragma once

#include "../../tests/Support/ServerSandbox.h"
#include "NormValues.h"
#include "ProcessObjects.h"
#include "ProgramInfo.h"
#include "SubstanceDb.h"
#include "TqsData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

// A program folder with the catalogues and the core server, a registry root and runtime folder of
// the benchmark's own.
class ResultsBenchFolder
{
public:
    ResultsBenchFolder()
    {
        const QString root = m_dir.path();
        for (const char* folder : {"/registry", "/runtime", "/config", "/bin"})
            QDir().mkpath(root + QLatin1String(folder));
        ::setenv("MIRENTOL_REGISTRY_ROOT", QFile::encodeName(root + QStringLiteral("/registry")).constData(), 1);
        ::setenv("MIRENTOL_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")).constData(), 1);
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")).constData(), 1);
        const QString bin = QStringLiteral(MIRENTOL_BIN_DIR "/");
        m_ready = true;
        for (const char* name : {"TQS32DB.mdb", "TQS32DB.udl", "Messstoffdatenbank.mdb", "Mirentol32_Core", "libPlatform.so"})
            m_ready = QFile::copy(bin + QLatin1String(name), Path(QLatin1String(name))) && m_ready;
        QFile::setPermissions(Path(QStringLiteral("Mirentol32_Core")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::link(bin + QStringLiteral("Mirentol"), Path(QStringLiteral("Mirentol")));
        Platform::OverrideExecutablePath(Path(QStringLiteral("Mirentol")));
    }
    ~ResultsBenchFolder()
    {
        Platform::OverrideExecutablePath(QString());
        // The core server this benchmark started must not bring the runtime folder back.
        ServerSandbox::RemoveAfterServers(m_dir.path() + QStringLiteral("/runtime"), m_dir.path());
    }
    QString Path(const QString& name) const { return m_dir.path() + QStringLiteral("/bin/") + name; }
    bool IsReady() const { return m_ready; }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

// Water at 20 C in l/h, on both sides the reference a standard substance.
inline void ResultsBenchWater(CalculationData& c, int i, double maxFlow)
{
    SubstanceData& s = c.Substance[i];
    s.Aggregate = i == 0 ? AGGREGATE_LIQUID : AGGREGATE_LIQUID | AGGREGATE_STANDARD;
    g_substanceDb->ReadTemperatureUnit(1, &s.Temperature);
    s.Temperature.Value = 20;
    g_substanceDb->ReadPressureUnit(2, &s.Pressure);
    s.Pressure.Value = 1;
    g_substanceDb->ReadDensityUnit(29, &s.Density);
    s.Density.Value = 998.0;
    g_substanceDb->ReadViscosityUnit(1, &s.Viscosity);
    s.Viscosity.Value = 1.0;
    g_substanceDb->ReadFlowRateUnit(2, &c.Flow[i].MaxFlow, true);
    c.Flow[i].MaxFlow.Value = maxFlow;
    c.Flow[i].MinFlow = maxFlow / 10;
    c.Flow[i].FlowType = 2;
    c.Flow[i].VolumeReference = 2;
    UpdateNormValues(&c);
}

