/*
 * Fills a test database with unit tables, media and property grids and makes it reachable for the
 * substance code. SetUp builds the catalogue in one transaction, writes the data link, sets the
 * registry folder and only then opens m_db, because opening depends on all three; TearDown closes
 * and releases in the opposite order. The Gas and Glycol functions fill the property tables and
 * can also serve as f for Bilinear, so stored and expected values share one source.
 */
#include "SubstanceFixture.h"

#include "Registry.h"
#include "Tqs32Db.h"

#include <QDir>

#include <cmath>

using Platform::CRegistry;
using Platform::RegHive;

namespace SubstanceFixture
{
// Neither t nor p enters linearly, so an interpolated value can differ from the function between
// grid points.
double GasDensity(double t, double p) { return 1.25 * p / 1.013 * 283.0 / (t + 273.0) * (1.0 + 0.001 * t * p); }
// Linear in t but quadratic in p: halfway between 5 and 10 the pressure term is 0.005625, while
// interpolation gives 0.00625.
double GasViscosity(double t, double p) { return 0.017 + 0.00005 * t + 0.0001 * p * p; }
// Linear in each argument when the other is fixed, so bilinear interpolation reproduces it up to
// rounding.
double GasCompressibility(double t, double p) { return 1.0 - 0.0005 * p + 0.00001 * t * p; }
double GlycolDensity(double c, double t) { return 1000.0 + 1.5 * c - 0.3 * t - 0.002 * c * t; }
double GlycolViscosity(double c, double t) { return 1.0 + 0.05 * c + 10.0 / (t + 5.0); }

// Finds the grid cell around the point on each axis, then blends f at its four corners. On false,
// result is left untouched.
bool Bilinear(const QList<double>& xs, const QList<double>& ys, double (*f)(double, double), double x, double y,
              double& result)
{
    // Both ends of a cell count as inside, so an inner grid value lands in the lower cell: 20 in
    // {10, 20, 40} gives i = 0 and a weight of 1. The grid must ascend, and one with fewer than
    // two values has no cell.
    const auto bracket = [](const QList<double>& grid, double v, int& i) {
        for (i = 0; i + 1 < grid.size(); ++i)
            if (v >= grid[i] && v <= grid[i + 1])
                return true;
        return false;
    };
    int i = 0;
    int j = 0;
    if (!bracket(xs, x, i) || !bracket(ys, y, j))
        return false;
    // The share of the way through the cell: 25 in {10, 20, 40} has i = 1 and tx = 5 / 20 = 0.25.
    // Equal neighbours in a grid could divide by zero here.
    const double tx = (x - xs[i]) / (xs[i + 1] - xs[i]);
    const double ty = (y - ys[j]) / (ys[j + 1] - ys[j]);
    // The four weights sum to 1; tx = 0.25 and ty = 0.5 give 0.375, 0.125, 0.375 and 0.125 in the
    // order written.
    result = (1 - tx) * (1 - ty) * f(xs[i], ys[j]) + tx * (1 - ty) * f(xs[i + 1], ys[j]) +
             (1 - tx) * ty * f(xs[i], ys[j + 1]) + tx * ty * f(xs[i + 1], ys[j + 1]);
    return true;
}

namespace
{
// Executes one statement through a record set that lives only for this call. ADD_FAILURE marks the
// test failed without leaving the function, so callers must check the result to stop.
bool Run(CSession& session, const QString& sql, const QVariantList& params = {})
{
    CDynamicRecordSetOleDb rs;
    if (rs.Open(session, sql, params))
        return true;
    ADD_FAILURE() << "SQL failed: " << sql.toStdString() << "\n" << rs.GetErrorText().toStdString();
    return false;
}
} // namespace

namespace
{
// The inserts below name no columns, so each row's values must follow the column order of its
// CREATE TABLE, and a new column needs a further placeholder and value.
bool CreateTables(CSession& session)
{
    const char* const tables[] = {
        "CREATE TABLE [Key_MDB_Factor_UTemperature] ([Id] INTEGER, [a] DOUBLE, [b] DOUBLE, [Dimension] VARCHAR(50), "
        "[Order_ID] INTEGER, [Mirentol] INTEGER)",
        "CREATE TABLE [Key_MDB_Factor_UPressure] ([ID] INTEGER, [a] DOUBLE, [Factor_UPress] DOUBLE, "
        "[Dimension] VARCHAR(50), [Order_ID] INTEGER, [Mirentol] INTEGER)",
        "CREATE TABLE [Key_MDB_Factor_UDensity] ([ID] INTEGER, [a] DOUBLE, [Factor_UDensity] DOUBLE, "
        "[Dimension] VARCHAR(50), [Aggregate] VARCHAR(50), [Order_ID] INTEGER, [Mirentol] INTEGER)",
        "CREATE TABLE [Key_MDB_Factor_UViscosity] ([ID] INTEGER, [a] DOUBLE, [Factor_UViscosity] DOUBLE, "
        "[Dimension] VARCHAR(50), [MultiDensity] INTEGER, [Order_ID] INTEGER, [Mirentol] INTEGER)",
        "CREATE TABLE [Key_MDB_Factor_UFlowRate] ([ID] INTEGER, [a] DOUBLE, [Factor_UFlowRate] DOUBLE, "
        "[Dimension] VARCHAR(50), [Aggregate] VARCHAR(50), [FlowType] VARCHAR(50), [Reference] VARCHAR(50), "
        "[IsStandardVolumeReference] INTEGER, [Order_ID] INTEGER, [Mirentol] INTEGER)",
        "CREATE TABLE [MDB_REVISIONS] ([Revision] VARCHAR(40), [RevisionDate] DATETIME)",
        "CREATE TABLE [Mas_Language] ([ID] INTEGER, [Description] VARCHAR(10))",
        "CREATE TABLE [Mas_MDB_Medium] ([ID] INTEGER, [Description] VARCHAR(80))",
        "CREATE TABLE [Key_MDB_Master] ([ID] INTEGER, [FK_Language] INTEGER, [FK_Medium] INTEGER, "
        "[FK_Aggregate] INTEGER, [Chem_Formel] VARCHAR(50))",
        "CREATE TABLE [Key_MDB_MinMaxValues] ([FK_Medium] INTEGER, [MinPress] DOUBLE, [MaxPress] DOUBLE, "
        "[MinCon] DOUBLE, [MaxCon] DOUBLE, [MinTemp] DOUBLE, [MaxTemp] DOUBLE, [FK_Aggregate] INTEGER, "
        "[Table_Name] VARCHAR(80))",
        "CREATE TABLE [MDB_GAS] ([temp] DOUBLE, [druck] DOUBLE, [dichte] DOUBLE, [viscos] DOUBLE, [kom_faktor] DOUBLE)",
        "CREATE TABLE [MDB_GLYKOL] ([gew_vol] DOUBLE, [temp] DOUBLE, [dichte] DOUBLE, [viscos] DOUBLE, "
        "[kom_faktor] DOUBLE)",
        "CREATE TABLE [MDB_WASSER] ([gew_vol] DOUBLE, [temp] DOUBLE, [dichte] DOUBLE, [viscos] DOUBLE, "
        "[kom_faktor] DOUBLE)",
    };
    for (const char* sql : tables)
        if (!Run(session, QString::fromUtf8(sql)))
            return false;

    const QString t = QStringLiteral("INSERT INTO [Key_MDB_Factor_UTemperature] VALUES (?, ?, ?, ?, ?, ?)");
    const QString p = QStringLiteral("INSERT INTO [Key_MDB_Factor_UPressure] VALUES (?, ?, ?, ?, ?, ?)");
    const QString d = QStringLiteral("INSERT INTO [Key_MDB_Factor_UDensity] VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QString v = QStringLiteral("INSERT INTO [Key_MDB_Factor_UViscosity] VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QString f = QStringLiteral("INSERT INTO [Key_MDB_Factor_UFlowRate] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString m = QStringLiteral("INSERT INTO [Key_MDB_MinMaxValues] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Order_ID rises through each unit table while the ids may not: the pressure rows carry ids 2,
    // 1, 6. Taken as a + b * x, 32 °F gives 255.22 + 17.78 = 273, the same as 0 °C.
    const QList<std::pair<QString, QVariantList>> rows = {
        // Temperatures: the °F offset is not a whole number; id 0 ends the list before "nach dem Ende".
        {t, {1, 273.0, 1.0, QString::fromUtf8("°C"), 1, -1}},
        {t, {2, 0.0, 1.0, QStringLiteral("K"), 2, -1}},
        {t, {3, 273.0 - 160.0 / 9.0, 5.0 / 9.0, QString::fromUtf8("°F"), 3, -1}},
        {t, {4, 0.0, 1.0, QStringLiteral("verborgen"), 4, 0}},
        {t, {0, 0.0, 0.0, QStringLiteral("Ende"), 5, -1}},
        {t, {5, 0.0, 1.0, QStringLiteral("nach dem Ende"), 6, -1}},
        {p, {2, 0.0, 1.0, QStringLiteral("bar"), 1, -1}},
        {p, {1, 0.0, 0.001, QStringLiteral("mbar"), 2, -1}},
        {p, {6, 0.0, 1e-5, QStringLiteral("Pa"), 3, -1}},
        {d, {27, 0.0, 1.0, QStringLiteral("kg/l"), QStringLiteral("L"), 1, -1}},
        {d, {29, 0.0, 0.001, QString::fromUtf8("kg/m³"), QStringLiteral("LG"), 2, -1}},
        {d, {40, 0.0, 0.001, QStringLiteral("g/l"), QStringLiteral("G"), 3, -1}},
        {d, {41, 0.0, 1.0, QString::fromUtf8("kg/dm³"), QStringLiteral("L"), 4, 0}},
        {v, {1, 0.0, 1.0, QStringLiteral("mPa.s"), 0, 1, -1}},
        {v, {5, 0.0, 1.0, QStringLiteral("cSt"), -1, 2, -1}},
        {v, {6, 0.0, 1.0, QString::fromUtf8("°Engler"), 0, 3, -1}},
        {v, {8, 0.0, 1.0, QStringLiteral("Redwood-Sekunden"), 0, 4, -1}},
        {v, {9, 0.0, 1.0, QStringLiteral("Engler wie Redwood"), -1, 5, -1}},
        {f, {2, 0.0, 1.0, QStringLiteral("l/h"), QStringLiteral("LG"), QStringLiteral("V"), QString(), 0, 1, -1}},
        {f, {7, 0.0, 1000.0, QString::fromUtf8("m³/h"), QStringLiteral("LG"), QStringLiteral("V"), QString(), 0, 2, -1}},
        {f, {33, 0.0, 931.74, QString::fromUtf8("Nm³/h"), QStringLiteral("G"), QStringLiteral("V"),
             QString::fromUtf8("20 °C, 1013 mbar (m³)"), -1, 3, -1}},
        {f, {74, 0.0, 1.0, QStringLiteral("kg/h"), QStringLiteral("LG"), QStringLiteral("M"), QString(), 0, 4, -1}},
        {f, {90, 0.0, 1.0 / 24.0, QStringLiteral("l/d"), QStringLiteral("L"), QStringLiteral("V"), QString(), 0, 5, 0}},
        {QStringLiteral("INSERT INTO [MDB_REVISIONS] VALUES (?, ?)"), {QStringLiteral("1.0"), QStringLiteral("2020-01-01 00:00:00")}},
        {QStringLiteral("INSERT INTO [MDB_REVISIONS] VALUES (?, ?)"), {QStringLiteral("1.1"), QStringLiteral("2021-06-01 00:00:00")}},
        {QStringLiteral("INSERT INTO [Mas_Language] VALUES (?, ?)"), {1, QStringLiteral("DE")}},
        {QStringLiteral("INSERT INTO [Mas_Language] VALUES (?, ?)"), {2, QStringLiteral("EN")}},
    };
    for (const auto& [sql, values] : rows)
        if (!Run(session, sql, values))
            return false;

    // Media: id, name, language, FK_Aggregate (3 and 6 liquid), formula, limits, table.
    struct Medium
    {
        int id;
        const char* name;
        int language;
        int aggregate;
        const char* formula;
        // Passed to the limits insert by position, so this order must stay that of the table's Min
        // and Max columns.
        double limits[6]; // MinPress, MaxPress, MinCon, MaxCon, MinTemp, MaxTemp
        const char* table;
    };
    // Ids 1 and 3 are the same substance in two languages and share MDB_WASSER. The gas limits
    // start at 1.0 while the grid starts at 1.013, so a pressure between them is within the limits
    // but outside Bilinear's range.
    const Medium media[] = {
        {1, "Wasser", 1, 3, "H2O", {0.8, 100.0, 100.0, 100.0, 10.0, 40.0}, "MDB_WASSER"},
        {2, "Wasserstoff", 1, 4, "H2", {1.0, 10.0, 100.0, 100.0, 10.0, 40.0}, "MDB_GAS"},
        {3, "Water", 2, 3, "H2O", {0.8, 100.0, 100.0, 100.0, 10.0, 40.0}, "MDB_WASSER"},
        {4, "Stickstoff", 1, 4, "N2", {1.0, 10.0, 100.0, 100.0, 10.0, 40.0}, "MDB_GAS"},
        {5, "Argon", 1, 4, "Ar", {0, 0, 0, 0, 0, 0}, "MDB_GAS"},
        {6, "Glykol", 1, 6, "C2H6O2", {0.8, 40.0, 20.0, 60.0, 10.0, 40.0}, "MDB_GLYKOL"},
        {7, "D'Olive-Öl", 1, 3, "C18H34O2", {0, 0, 0, 0, 0, 0}, "MDB_WASSER"},
        {8, "Phantom", 1, 4, "Xx", {0, 0, 0, 0, 0, 0}, "MDB_GAS; DROP TABLE Mas_Language"},
    };
    for (const Medium& medium : media)
    {
        // The one id links the three rows: name, master record and limits. The texts are bound as
        // parameters, so the apostrophe in medium 7 and the semicolon in medium 8 are stored as
        // plain text.
        if (!Run(session, QStringLiteral("INSERT INTO [Mas_MDB_Medium] VALUES (?, ?)"), {medium.id, QString::fromUtf8(medium.name)}) ||
            !Run(session, QStringLiteral("INSERT INTO [Key_MDB_Master] VALUES (?, ?, ?, ?, ?)"),
                 {medium.id, medium.language, medium.id, medium.aggregate, QString::fromUtf8(medium.formula)}) ||
            !Run(session, m,
                 {medium.id, medium.limits[0], medium.limits[1], medium.limits[2], medium.limits[3], medium.limits[4],
                  medium.limits[5], medium.aggregate, QString::fromUtf8(medium.table)}))
            return false;
    }

    for (double temperature : kGasTemperatures)
        for (double pressure : kGasPressures)
            if (!Run(session, QStringLiteral("INSERT INTO [MDB_GAS] VALUES (?, ?, ?, ?, ?)"),
                     {temperature, pressure, GasDensity(temperature, pressure), GasViscosity(temperature, pressure),
                      GasCompressibility(temperature, pressure)}))
                return false;
    for (double concentration : kGlycolConcentrations)
        for (double temperature : kGlycolTemperatures)
            if (!Run(session, QStringLiteral("INSERT INTO [MDB_GLYKOL] VALUES (?, ?, ?, ?, 1.0)"),
                     {concentration, temperature, GlycolDensity(concentration, temperature),
                      GlycolViscosity(concentration, temperature)}))
                return false;
    // Each row is temperature, density, viscosity. The concentration is 100.0 throughout, equal to
    // both concentration limits of media 1 and 3, so this table varies along one axis only.
    const double water[][3] = {{10.0, 999.7, 1.306}, {20.0, 998.2, 1.002}, {40.0, 992.2, 0.653}};
    for (const auto& row : water)
        if (!Run(session, QStringLiteral("INSERT INTO [MDB_WASSER] VALUES (100.0, ?, ?, ?, 1.0)"), {row[0], row[1], row[2]}))
            return false;
    return true;
}
} // namespace

bool CreateCatalogue(CSession& session)
{
    // One transaction: a file database writes it once.
    if (FAILED(session.StartTransaction()))
        return false;
    const bool created = CreateTables(session);
    // After a failed statement the result stays false even when the abort itself succeeds.
    if (FAILED(created ? session.Commit() : session.Abort()))
        return false;
    return created;
}

CDatabaseFolderSetting::CDatabaseFolderSetting(const QString& folder)
{
    // Where the native separator is a slash, toNativeSeparators leaves slashes in place; the
    // replace then stores backslashes on those platforms too, /tmp/a becoming \tmp\a.
    CRegistry::WriteString(RegHive::LocalMachine, Tqs32Db::RegistryKey, Tqs32Db::RegistryPathValue,
                           QDir::toNativeSeparators(folder).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

CDatabaseFolderSetting::~CDatabaseFolderSetting()
{
    // Removes the key rather than the single value. The constructor kept no earlier value, so none
    // is put back, and two of these objects should not overlap in time.
    CRegistry::DeleteKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\Tervan"));
}
} // namespace SubstanceFixture

void SubstanceCatalogue::SetUp()
{
    DbTestFixture::SetUp();
    // A skip or fatal failure in the base only leaves the base's SetUp, so it has to be checked
    // here before the session is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(SubstanceFixture::CreateCatalogue(Session()));
    const QString folder = Folder() + QStringLiteral("/Datenbank");
    QDir().mkpath(folder);
    Database().WriteDataLink(folder + QStringLiteral("/TQS32DB.udl"));
    // Must precede Open, which finds the data link through this registry folder; holding it in a
    // member keeps the setting for the whole test.
    m_folder = std::make_unique<SubstanceFixture::CDatabaseFolderSetting>(folder);
    ASSERT_EQ(m_db.Open(1), S_OK) << m_db.GetErrorText().toStdString();
}

// GoogleTest runs this even after SetUp has failed or skipped, so m_folder may be null, which
// reset accepts, and m_db may never have been opened.
void SubstanceCatalogue::TearDown()
{
    m_db.Close();
    m_folder.reset();
    DbTestFixture::TearDown();
}

MIRENTOL_DB_ENGINES(SubstanceCatalogue);
