// Speed of the calculation engine on a generated catalogue of realistic size (40 device families,
// 1600 devices over 32 alpha-Ruppel tables of 13 columns and 40 rows, glass lengths and ranges) and
// on the default program database.
#include "CoreDatabase.h"
#include "CoreTables.h"
#include "Mirentol32CoreBase.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
// These constants shape the catalogue and also the item counts of the benchmarks, so both change
// together: 40 * 40 = 1600 devices with the ids 1 to 1600.
constexpr int kFamilies = 40;
constexpr int kDevicesPerFamily = 40;
constexpr int kTables = 32;
// The Delta column and the header row are not counted here: 12 + 1 = 13 columns and 39 + 1 = 40
// rows in the finished table.
constexpr int kColumns = 12;
constexpr int kRows = 39;

// A failing statement does not stop the generation: its text goes to stderr and the next statement
// runs.
void Exec(QSqlQuery& query, const QString& sql)
{
    if (!query.exec(sql))
        std::fprintf(stderr, "%s\n", sql.toUtf8().constData());
}

// Writes the catalogue; answers the database path.
QString Generate(const QString& folder)
{
    const QString path = folder + QStringLiteral("/TQS32DB.mdb");
    {
        // The connection has a name of its own, apart from Qt's default connection. The block ends
        // the life of the query and the database handle before removeDatabase, which must not find
        // the connection in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-writer"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // The last entry, BEGIN, opens one transaction for all the inserts below. Without it
        // SQLite would commit each insert by itself, which makes filling thousands of rows very
        // slow.
        for (const char* sql : {
                 "CREATE TABLE TQS_DEVICE_DATA (Id, Standard, Liquid, DeviceFamily, V_Number, ConeId, StandardVF, "
                 "FloatId, FloatMaterialId, PressureDrop, MinPressure, DampRequired, ARU_Table, D_Max_Max_Percent, "
                 "D_Max_Max, D_Max_Min_Percent, D_Max_Min, D_Min_Percent, D_Min, Ru_Min, Ru_Max, Prefer, "
                 "BrisaGlassLengthOffset, FlowUnit, BrisaGlassLengthId)",
                 "CREATE TABLE TQS_FLOAT_DATA (Float, FloatMaterial, FloatDiameter, FloatMass, FloatDensity, IsHorizontal)",
                 "CREATE TABLE TQS_Type_Extra_Data (Id, BrisaGL_min, BrisaGL_max)",
                 "CREATE TABLE TQS_ARU_TABLES (TableName, Description)",
                 "CREATE TABLE TQS_DEVICE_FAMILIES (DeviceFamily, VNumberMask, Output, FK_Type, SortOrder)",
                 "CREATE TABLE TQS_TEMPERATURE_CORRECTION (TemperatureCorrectionTypeId, Delta, CorrectionFactor)",
                 "CREATE TABLE TQS_BrisaGlassLength (DeviceFamily, IsLiquid, ConeId, FloatId, mm, DELTA, Q)",
                 "CREATE TABLE TQS_REVISIONS (Revision, RevisionDate)",
                 "CREATE TABLE TQS_DEVICE_VARIANTS (DeviceDataId, TypeId, ConeSizeId, FloatMaterialId)",
                 "CREATE TABLE TQS_Type_TP_Range (FK_Type, FK_PipeSize, FK_FloatMaterial, T_MinMin, T_MinMax, "
                 "T_MaxMin, T_MaxMax, P_MaxMin, P_MaxMax)",
                 "CREATE INDEX variants ON TQS_DEVICE_VARIANTS (DeviceDataId, TypeId)",
                 "CREATE INDEX ranges ON TQS_Type_TP_Range (FK_Type)", "BEGIN"})
            Exec(q, QLatin1String(sql));
        Exec(q, "INSERT INTO TQS_REVISIONS VALUES ('2.4.0', '2026-01-01')");
        Exec(q, "INSERT INTO TQS_Type_Extra_Data VALUES (1, 30, 250)");
        for (int t = 0; t < kTables; ++t)
        {
            // Names run from ARU_001 to ARU_032, padded to three digits. The device rows further
            // down build the same names, so the padding must stay equal in both places.
            const QString name = QStringLiteral("ARU_%1").arg(t + 1, 3, 10, QLatin1Char('0'));
            Exec(q, QStringLiteral("INSERT INTO TQS_ARU_TABLES VALUES ('%1', 'alpha over Ru')").arg(name));
            QString create = QStringLiteral("CREATE TABLE %1 (Delta REAL").arg(name);
            for (int c = 1; c <= kColumns; ++c)
                create += QStringLiteral(", \"%1\" REAL").arg(c, 3, 10, QLatin1Char('0'));
            Exec(q, create + QLatin1Char(')'));
            // Ru from 0.001 to 10, alpha rising with the float position and the Ruppel number.
            QString header = QStringLiteral("INSERT INTO %1 VALUES (0").arg(name);
            // The header row has Delta 0 and carries the Ruppel numbers, spaced evenly on a
            // logarithmic scale: c = 0 gives 0.001 * 10^0 = 0.001 and c = 11 gives 0.001 * 10^4 =
            // 10. Seventeen digits bring a double through the text unchanged.
            for (int c = 0; c < kColumns; ++c)
                header += QStringLiteral(", %1").arg(0.001 * std::pow(10.0, 4.0 * c / (kColumns - 1)), 0, 'g', 17);
            Exec(q, header + QLatin1Char(')'));
            for (int r = 1; r <= kRows; ++r)
            {
                const double delta = 2.5 * r;
                QString row = QStringLiteral("INSERT INTO %1 VALUES (%2").arg(name).arg(delta);
                // In the first table the row with delta 10 (r = 4) runs from 10 * 0.004 = 0.04 to
                // 10 * 0.015 = 0.15. The last factor raises each further table by 0.2 % of the
                // first one, so that no two tables are equal.
                for (int c = 0; c < kColumns; ++c)
                    row += QStringLiteral(", %1").arg(delta * (0.004 + 0.001 * c) * (1.0 + 0.002 * t), 0, 'g', 17);
                Exec(q, row + QLatin1Char(')'));
            }
        }
        int id = 0;
        for (int f = 1; f <= kFamilies; ++f)
        {
            // Families 4, 8 and so on up to 40 are not liquid. That leaves 30 of 40 families, or
            // 1200 of 1600 devices, which is where the factor 3 / 4 in the benchmarks comes from.
            const bool liquid = f % 4 != 0;
            Exec(q, QStringLiteral("INSERT INTO TQS_DEVICE_FAMILIES VALUES (%1, 'F%2*', '', %1, %1)").arg(f).arg(f, 2, 10, QLatin1Char('0')));
            Exec(q, QStringLiteral("INSERT INTO TQS_Type_TP_Range VALUES (%1, 0, 0, -40, -20, 120, 150, 16, 25)").arg(f));
            for (int d = 0; d < kDevicesPerFamily; ++d)
            {
                // The ids run on without a gap across the families; BM_CalculateSingleDevice
                // counts through them and relies on it.
                ++id;
                // Each family uses the cones 100 to 119 twice, with float diameters from 5 to 43.
                // The float id is different for every device, so each device has its own float
                // row.
                const int cone = 100 + d % 20;
                const int floatId = 1000 + id;
                const double diameter = 5.0 + 2.0 * (d % 20);
                Exec(q, QStringLiteral("INSERT INTO TQS_FLOAT_DATA VALUES (%1, 31, %2, %3, 8.0, 0)")
                            .arg(floatId).arg(diameter).arg(0.2 * diameter * diameter));
                // The chained arg calls fill the markers from the lowest number up, so their order
                // must follow the numbers. Device 41 is the first of family 2: it gets the number
                // F02-000, which fits the family's mask F02*, and the table 41 % 32 + 1 = 10, that
                // is ARU_010.
                Exec(q, QStringLiteral("INSERT INTO TQS_DEVICE_DATA VALUES (%1, 0, %2, %3, 'F%4-%5', %6, 0, %7, 31, "
                                       "100, 2, 0, 'ARU_%8', 0, 95, 0, 80, 0, 10, 0.0001, 100, %9, 10, 7, 1)")
                            .arg(id).arg(liquid ? -1 : 0).arg(f).arg(f, 2, 10, QLatin1Char('0')).arg(d, 3, 10, QLatin1Char('0'))
                            .arg(cone).arg(floatId).arg(id % kTables + 1, 3, 10, QLatin1Char('0')).arg(d % 3));
                Exec(q, QStringLiteral("INSERT INTO TQS_DEVICE_VARIANTS VALUES (%1, %2, %3, 31)").arg(id).arg(f).arg(cone));
                // Five points on a straight line for each device: Delta 0, 25, 50, 75 and 100 at
                // 0, 62.5, 125, 187.5 and 250 mm. The family, liquid flag, cone and float repeat
                // those of the device row.
                for (int g = 0; g <= 4; ++g)
                    Exec(q, QStringLiteral("INSERT INTO TQS_BrisaGlassLength VALUES (%1, %2, %3, %4, %5, %6, 0)")
                                .arg(f).arg(liquid ? -1 : 0).arg(cone).arg(floatId).arg(2.5 * g * 25).arg(g * 25));
            }
        }
        // Five points for each of six types, Delta 0 to 80 in steps of 20. The factor grows with
        // both: 0.1 for type 1 at Delta 0, 1.0 for type 6 at Delta 80.
        for (int t = 1; t <= 6; ++t)
            for (int k = 0; k < 5; ++k)
                Exec(q, QStringLiteral("INSERT INTO TQS_TEMPERATURE_CORRECTION VALUES (%1, %2, %3)").arg(t).arg(20 * k).arg(0.1 * (k + t)));
        // Ends the transaction begun with the tables. Closing the connection without it would
        // throw the whole catalogue away.
        Exec(q, "COMMIT");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-writer"));
    return path;
}

// Opens a catalogue and loads the cache, unless it is the one loaded.
bool Use(const QString& path)
{
    // The loaded catalogue is global, so one remembered path serves all benchmarks, and switching
    // between the generated and the default catalogue costs a load only when the path changes.
    static QString current;
    if (current == path)
        return true;
    // Forgotten before the attempt: when opening or loading fails, no path counts as loaded and
    // the next call tries again.
    current.clear();
    CMirentol32CoreBase core;
    // The file must be open before UpdateDatabase fills the cache from it. Only S_OK counts as
    // loaded; another success code is refused as well.
    if (FAILED(g_CoreDb.OpenFile(path)) || core.UpdateDatabase(nullptr) != S_OK)
        return false;
    current = path;
    return true;
}

void EnsureCatalogue()
{
    // The library may call a benchmark function several times while it looks for an iteration
    // count. The statics make sure that the catalogue is generated once and that its folder stays
    // until the process ends.
    static QTemporaryDir dir;
    static const QString path = Generate(dir.path());
    Use(path);
}

// The default program database built beside the programs; false when it is not there.
bool UseDefaultCatalogue() { return Use(QStringLiteral(MIRENTOL_DEFAULT_PROGRAM_DB)); }

void SetWater(CMirentol32CoreBase& core)
{
    // The order matters: old results go first, then the inputs are set, and InitCalculation comes
    // last, when all of them are there.
    core.ClearResults(nullptr);
    const std::pair<const char*, CVariant> inputs[] = {
        {"IsLiquid", true}, {"IsVolumeFlow", true}, {"Qmax", 1000.0}, {"rho", 0.998},
        {"eta", 1.0},       {"p", 3.0},             {"T", 293.0},     {"MaxDeviation", -1.0}};
    for (const auto& [name, value] : inputs)
    {
        // SetInputVariable is given a pointer to a variant that is not const, hence a copy of the
        // table's entry.
        CVariant v = value;
        core.SetInputVariable(name, &v);
    }
    core.InitCalculation(nullptr);
}
} // namespace

// The whole catalogue for one fluid, as the selection program asks for it.
static void BM_CalculateRaw(benchmark::State& state)
{
    EnsureCatalogue();
    CMirentol32CoreBase core;
    int64_t devices = 0;
    for (auto _ : state)
    {
        SetWater(core);
        benchmark::DoNotOptimize(core.CalculateRaw(nullptr));
        // 40 * 40 * 3 / 4 = 1200 for each pass, multiplied before it is divided, so nothing is
        // lost to integer division.
        devices += kFamilies * kDevicesPerFamily * 3 / 4; // the liquid devices
    }
    state.SetItemsProcessed(devices);
    state.counters["results"] = static_cast<double>(core.Results().size());
}
BENCHMARK(BM_CalculateRaw)->Unit(benchmark::kMillisecond);

// The same right after a reload: the temperature and pressure range of every device is read from
// the database once.
static void BM_CalculateRawFirstAfterLoad(benchmark::State& state)
{
    EnsureCatalogue();
    CMirentol32CoreBase core;
    int64_t devices = 0;
    for (auto _ : state)
    {
        // Inside the loop on purpose: every pass must start without the remembered queries, or
        // only the first one would measure the reading.
        g_CoreDb.ForgetQueries();
        SetWater(core);
        benchmark::DoNotOptimize(core.CalculateRaw(nullptr));
        devices += kFamilies * kDevicesPerFamily * 3 / 4;
    }
    state.SetItemsProcessed(devices);
}
BENCHMARK(BM_CalculateRawFirstAfterLoad)->Unit(benchmark::kMillisecond);

// One device, as the results page asks for it.
static void BM_CalculateSingleDevice(benchmark::State& state)
{
    EnsureCatalogue();
    CMirentol32CoreBase core;
    // Set once before the loop, so that the time is that of the single calculation without the
    // inputs.
    SetWater(core);
    int id = 0;
    for (auto _ : state)
    {
        // Steps through all devices and wraps: 0 becomes 1, 1599 becomes 1600, and 1600 becomes 1
        // again. The figure is thus an average over the catalogue and not the cost of one device.
        id = id % (kFamilies * kDevicesPerFamily) + 1;
        benchmark::DoNotOptimize(core.CalculateSingleDevice(id, false, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalculateSingleDevice);

static void BM_UpdateDatabase(benchmark::State& state)
{
    EnsureCatalogue();
    CMirentol32CoreBase core;
    // The database is already open from EnsureCatalogue, so a pass loads the cache again but does
    // not open the file.
    for (auto _ : state)
        benchmark::DoNotOptimize(core.UpdateDatabase(nullptr));
}
BENCHMARK(BM_UpdateDatabase)->Unit(benchmark::kMillisecond);

// The whole default catalogue for water, and its load.
static void BM_DefaultCatalogueCalculateRaw(benchmark::State& state)
{
    if (!UseDefaultCatalogue())
    {
        // A skipped benchmark must not enter its loop, hence the return. It shows up as an error
        // in the report while the other benchmarks run on.
        state.SkipWithError("no default program database");
        return;
    }
    CMirentol32CoreBase core;
    int64_t devices = 0;
    for (auto _ : state)
    {
        SetWater(core);
        benchmark::DoNotOptimize(core.CalculateRaw(nullptr));
        // The share of liquid devices is not known beforehand here, so it is counted in the cache:
        // records that are liquid and not marked as standard.
        for (const DeviceDataRecord& record : g_DB.m_DeviceData)
            devices += record.Liquid != 0 && record.Standard == 0 ? 1 : 0;
    }
    state.SetItemsProcessed(devices);
    // This is the size of the whole table, including the devices that the item count leaves out.
    state.counters["devices"] = static_cast<double>(g_DB.m_DeviceData.size());
    state.counters["results"] = static_cast<double>(core.Results().size());
}
BENCHMARK(BM_DefaultCatalogueCalculateRaw)->Unit(benchmark::kMicrosecond);

static void BM_DefaultCatalogueUpdateDatabase(benchmark::State& state)
{
    if (!UseDefaultCatalogue())
    {
        state.SkipWithError("no default program database");
        return;
    }
    CMirentol32CoreBase core;
    for (auto _ : state)
        benchmark::DoNotOptimize(core.UpdateDatabase(nullptr));
}
BENCHMARK(BM_DefaultCatalogueUpdateDatabase)->Unit(benchmark::kMillisecond);

// The program database's connection must close before the Qt application object goes.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken the library's own options out of argv; whatever is left is unknown.
    // This return comes before a benchmark could have opened the database, so there is nothing to
    // close.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // g_CoreDb is global and would outlive app, which is local to main, so it is closed by hand
    // here.
    g_CoreDb.Close();
    return 0;
}
