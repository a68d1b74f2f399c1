// The cost of the core server's process boundary: one call's round trip over the socket, and a
// complete calculation as the calibration program runs it (28 inputs, init, one device, 20 result
// reads) over the socket and in-process, on the default program database.
#include "CoreDatabase.h"
#include "CoreProxy.h"
#include "CoreTables.h"
#include "Mirentol32CoreBase.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// A registry root and runtime folder of the benchmark's own, the server registered there, and a
// data link in a folder of its own to the default program database.
struct Environment
{
    // The destructor's body closes the connection before the members go, so the folder is removed
    // only after that.
    QTemporaryDir dir;
    // Stays false on every early return of the constructor. The benchmarks then skip themselves
    // with an error instead of running on half an environment.
    bool ready = false;
    int deviceId = -1;

    Environment()
    {
        // QCoreApplication keeps references to argc and argv, so both must live as long as it
        // does. The application is finished inside this constructor, hence before the static
        // Environment is; statics go in reverse order, so Environment is destroyed first.
        static int argc = 1;
        static char name[] = "CoreServerBench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        const QString root = dir.path();
        // The folders and variables must stand before the registry is written and the server is
        // started: the server process inherits the environment and so works in the same folders.
        QDir().mkpath(root + QStringLiteral("/registry"));
        QDir().mkpath(root + QStringLiteral("/runtime"));
        QDir().mkpath(root + QStringLiteral("/config"));
        ::setenv("MIRENTOL_REGISTRY_ROOT", QFile::encodeName(root + QStringLiteral("/registry")).constData(), 1);
        ::setenv("MIRENTOL_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")).constData(), 1);
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")).constData(), 1);
        const QString database = QStringLiteral(MIRENTOL_DEFAULT_PROGRAM_DB);
        if (!QFile::exists(database))
            return;
        QFile link(root + QStringLiteral("/TQS32DB.udl"));
        link.open(QIODevice::WriteOnly);
        link.write("[oledb]\nProvider=SQLite;Data Source=" + QFile::encodeName(database) + ";Mode=Read\n");
        link.close();
        // Tells where the link lies. It has to be written before OpenCoreDatabase below, which is
        // called without a path.
        Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, QStringLiteral("SOFTWARE\\TERVAN\\TQS32-Core"),
                                         QStringLiteral("Path"), root);
        // execute waits for the server to finish and gives a negative number when it cannot start
        // or crashes, so the one comparison covers these cases too.
        if (QProcess::execute(QStringLiteral(MIRENTOL_CORE_SERVER), {QStringLiteral("-RegServer")}) != 0)
            return;
        // The in-process side: the same catalogue, and a liquid device of it.
        CMirentol32CoreBase core;
        if (FAILED(g_CoreDb.OpenCoreDatabase()) || core.UpdateDatabase(nullptr) != S_OK)
            return;
        // The first match is taken and used by both calculation benchmarks, so they compare the
        // same work.
        for (const DeviceDataRecord& record : g_DB.m_DeviceData)
            if (record.Liquid != 0 && record.Standard == 0)
            {
                deviceId = record.Id;
                break;
            }
        // Without a liquid device that is not standard the id stays -1, and the environment counts
        // as not ready.
        ready = deviceId > 0;
    }
    // The connection goes while Qt still lives.
    ~Environment() { g_CoreDb.Close(); }
};

Environment& Env()
{
    // Built at the first call from a benchmark, so that its set-up is not run while the benchmarks
    // are being registered.
    static Environment environment;
    return environment;
}

std::unique_ptr<IMirentol32_CoreBase> Connect(benchmark::State& state)
{
    std::unique_ptr<IMirentol32_CoreBase> core;
    // Either a core with its database loaded comes back, or null with the state already marked as
    // skipped, so that a caller need only return. Loading here keeps it out of the timed loops.
    if (!Env().ready)
        state.SkipWithError("no default program database or server");
    else if (FAILED(CreateCoreInstance(core)) || FAILED(core->UpdateDatabase(nullptr)))
    {
        state.SkipWithError("activation failed");
        core.reset();
    }
    return core;
}

// The inputs the calibration program sends from its document for water.
void Calculate(IMirentol32_CoreBase& core, int deviceId)
{
    // One sequence makes 51 calls: this one, 28 inputs, the init, the calculation and 20 reads.
    // Over the socket the cost of the boundary therefore counts many times, and the difference
    // from the in-process run, divided by 51, gives a rough cost per call.
    core.ClearResults(nullptr);
    const std::pair<const char*, CVariant> inputs[] = {
        {"Language", "DE"},          {"IsLiquid", true},           {"IsVolumeFlow", true},
        {"IsStandardVolumeFlow", false}, {"Qmax", 1000.0},         {"QmaxTransformed", 1000.0},
        {"rho", 0.998},              {"IsRhoStandard", false},     {"eta", 1.0},
        {"p", 3.0},                  {"T", 293.15},                {"kappa", 1.4},
        {"QFactor", 1.0},            {"DeviceName", ""},           {"FloatId", -1},
        {"FloatMaterialId", -1},     {"ConeId", -1},               {"IsStandardSubstance", false},
        {"TypeDbId", -1},            {"UseStandardFloat", true},   {"UseStandardARU", true},
        {"DoTemperatureCorrection", false}, {"OverrideRuMin", false}, {"OverrideRuMax", false},
        {"OverrideDeltaLimits", false}, {"OverrideScaleLengthLimits", false}, {"WantErrors", true},
        {"MaxDeviation", -1.0}};
    for (const auto& [name, value] : inputs)
    {
        CVariant v = value;
        core.SetInputVariable(name, &v);
    }
    core.InitCalculation(nullptr);
    core.CalculateSingleDevice(deviceId, false, nullptr);
    // All reads take result 0, the one device calculated after the clearing.
    for (const char* name : {"Qmin", "Qmax", "DeviceName", "FloatName", "FloatMaterialName", "ConeName", "MaxMaxFlow",
                             "MaxMinFlow", "MinFlow", "MaxMaxDelta", "MaxMinDelta", "MinDelta", "MinDeviceScaleLength",
                             "MaxDeviceScaleLength", "Ruppel", "PressureDrop", "AlphaM", "ErrorCode", "WarningCode",
                             "Preferred"})
    {
        CVariant value;
        core.GetResultVariable(0, name, &value);
        benchmark::DoNotOptimize(value);
    }
}
} // namespace

static void BM_SocketRoundTrip(benchmark::State& state)
{
    auto core = Connect(state);
    if (!core)
        return;
    for (auto _ : state)
    {
        CVariant status;
        benchmark::DoNotOptimize(core->GetDatabaseStatus(&status));
    }
}
// Five repetitions with only the aggregates reported, such as mean and median, because a round
// trip between two processes varies with the scheduling.
BENCHMARK(BM_SocketRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_CalculationSequenceOverSocket(benchmark::State& state)
{
    auto core = Connect(state);
    if (!core)
        return;
    for (auto _ : state)
        Calculate(*core, Env().deviceId);
}
BENCHMARK(BM_CalculationSequenceOverSocket)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_CalculationSequenceInProcess(benchmark::State& state)
{
    if (!Env().ready)
    {
        state.SkipWithError("no default program database");
        return;
    }
    // Needs no UpdateDatabase of its own: the Environment constructor has loaded the global
    // catalogue in this process.
    CMirentol32CoreBase core;
    for (auto _ : state)
        Calculate(core, Env().deviceId);
}
BENCHMARK(BM_CalculationSequenceInProcess)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
