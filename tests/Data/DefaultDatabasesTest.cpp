// Consistency of the default databases the build puts beside the programs: every table and column
// that the programs read exists, every reference resolves, the alpha-Ruppel tables have the shape
// the flow calculation needs, and spot values match the published physical data.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
// Runs SQL against three SQLite files beside the built programs and turns each data rule into a
// test assertion. One connection per file is opened for the whole suite, and the program database
// also attaches the other two, so one statement can join across files. Many tests phrase a rule as
// a query for the rows that break it and expect an empty result, while others load rows and
// recompute or compare the values in C++. The helpers report a failed statement as a test failure,
// so the empty result of a broken query cannot pass as a clean one.
const QString kBinDir = QStringLiteral(MIRENTOL_DATA_BIN_DIR);
const QString kReadme = QStringLiteral(MIRENTOL_DATA_README);

using Row = std::vector<QVariant>;

// Holds no members of its own: the state shared by the tests is Qt's global registry of named
// connections, where each connection is named after its database file. The helpers are static
// because the suite setup and teardown need them without a fixture object.
class DefaultDatabases : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The three connections must be registered
    // before the attach query, which looks up the program database by its connection name.
    static void SetUpTestSuite()
    {
        Open(QStringLiteral("TQS32DB.mdb"));
        Open(QStringLiteral("Messstoffdatenbank.mdb"));
        Open(QStringLiteral("Dastrope.mdb"));
        // Cross references from the program database into the other two.
        QSqlQuery attach(QSqlDatabase::database(QStringLiteral("TQS32DB.mdb"), false));
        // An attached alias belongs to this one connection. Statements that use the prefixes mdb.
        // or dpx. therefore have to run through Program(); Substance() and Selection() address
        // their tables without a prefix.
        ASSERT_TRUE(attach.exec(QStringLiteral("ATTACH DATABASE '%1' AS mdb").arg(Path("Messstoffdatenbank.mdb"))))
            << attach.lastError().text().toStdString();
        ASSERT_TRUE(attach.exec(QStringLiteral("ATTACH DATABASE '%1' AS dpx").arg(Path("Dastrope.mdb"))))
            << attach.lastError().text().toStdString();
    }

    // Undoes the setup by closing each connection and then taking it out of the registry.
    static void TearDownTestSuite()
    {
        for (const char* name : {"TQS32DB.mdb", "Messstoffdatenbank.mdb", "Dastrope.mdb"})
        {
            // The handle returned here is a temporary that is gone at the end of the statement.
            // Keeping it in a variable would leave it alive during removeDatabase, and Qt then
            // warns that the connection is still in use.
            QSqlDatabase::database(QString::fromLatin1(name), false).close();
            QSqlDatabase::removeDatabase(QString::fromLatin1(name));
        }
    }

    // Gives the full path of a database file, used for the ATTACH statements, which take a file
    // path and not a connection name.
    static QString Path(const char* file) { return kBinDir + QLatin1Char('/') + QString::fromLatin1(file); }

    // Registers and opens one database under its bare file name, the same string that Db() later
    // looks up.
    static void Open(const QString& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), file);
        db.setDatabaseName(kBinDir + QLatin1Char('/') + file);
        // Has to be set before open() to take effect. Read-only keeps a test from changing the
        // default data, and SQLite does not create an empty database when the file is absent.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // Checked ahead of open() so that an absent file is reported with its full path and not
        // just with the driver's error text.
        ASSERT_TRUE(QFile::exists(db.databaseName())) << db.databaseName().toStdString();
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    // Passing false returns the connection as it stands and does not try to open it. A name that
    // was never registered gives an invalid handle, on which the next query fails and is reported
    // by Rows().
    static QSqlDatabase Db(const QString& file) { return QSqlDatabase::database(file, false); }
    static QSqlDatabase Program() { return Db(QStringLiteral("TQS32DB.mdb")); }
    static QSqlDatabase Substance() { return Db(QStringLiteral("Messstoffdatenbank.mdb")); }
    static QSqlDatabase Selection() { return Db(QStringLiteral("Dastrope.mdb")); }

    // Runs a statement and copies the whole result into memory, so callers can index rows freely
    // and compare neighbours. Cells are addressed by their position in the select list, which
    // means that reordering the columns of a query also requires changing the indexes that read
    // it.
    static std::vector<Row> Rows(const QSqlDatabase& db, const QString& sql)
    {
        std::vector<Row> rows;
        QSqlQuery q(db);
        // The rows are read once from front to back, so Qt need not cache them for backward
        // navigation.
        q.setForwardOnly(true);
        if (!q.exec(sql))
        {
            // ADD_FAILURE marks the test as failed but lets it go on. The empty result returned
            // next would otherwise look like success to the tests that expect no rows.
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return rows;
        }
        while (q.next())
        {
            Row row;
            for (int i = 0; i < q.record().count(); ++i)
                row.push_back(q.value(i));
            rows.push_back(row);
        }
        return rows;
    }

    // Returns the first cell of the first row and ignores further rows, so a query with ORDER BY
    // ... DESC yields the value of the topmost entry. Without a row it records a failure and
    // returns an invalid QVariant, which converts to 0 or to an empty string.
    static QVariant Scalar(const QSqlDatabase& db, const QString& sql)
    {
        const auto rows = Rows(db, sql);
        if (rows.empty() || rows[0].empty())
        {
            ADD_FAILURE() << "no row: " << sql.toStdString();
            return {};
        }
        return rows[0][0];
    }

    // Lists the column names in table order and in lower case, so callers must compare against
    // lower-case names. SQLite returns no rows and no error for an unknown table, hence an empty
    // list means that the table does not exist.
    static QStringList Columns(const QSqlDatabase& db, const QString& table)
    {
        QStringList names;
        for (const Row& r : Rows(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
            names << r[1].toString().toLower();
        return names;
    }
};

// The README lists, per database file, every table with the columns the programs read.
TEST_F(DefaultDatabases, EveryTableAndColumnOfTheReadmeExists)
{
    // The README is parsed line by line, so its layout is part of the contract: a heading selects
    // the database and the table rows after it belong to that database until the next heading.
    QFile readme(kReadme);
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text)) << kReadme.toStdString();
    const QRegularExpression heading(QStringLiteral("^## (\\S+\\.mdb)"));
    // Matches a Markdown row such as "| `SomeTable` | `ColA`, `ColB` | ...". The first group is
    // the table name, and the second is the whole next cell, up to the following pipe.
    const QRegularExpression tableRow(QStringLiteral("^\\| `(\\w+)` \\| ([^|]+) \\|"));
    // Applied to the column cell only. Each text between backticks counts as one column name, so
    // plain words in the cell are ignored.
    const QRegularExpression name(QStringLiteral("`([^`]+)`"));
    QString database;
    int tables = 0;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n')))
    {
        if (const auto h = heading.match(line); h.hasMatch())
        {
            // The captured file name doubles as the connection name that Db() expects below.
            database = h.captured(1);
            continue;
        }
        // Lines that are no table row, and rows ahead of the first database heading, are skipped.
        const auto row = tableRow.match(line);
        if (database.isEmpty() || !row.hasMatch())
            continue;
        const QString table = row.captured(1);
        SCOPED_TRACE((database + QLatin1Char(' ') + table).toStdString());
        const QStringList existing = Columns(Db(database), table);
        // A missing table ends the test here, since checking its columns one by one would only
        // repeat the same failure. A missing column, in contrast, is noted and the loop carries
        // on.
        ASSERT_FALSE(existing.isEmpty()) << "missing table";
        auto it = name.globalMatch(row.captured(2));
        int columns = 0;
        while (it.hasNext())
        {
            const QString column = it.next().captured(1);
            EXPECT_TRUE(existing.contains(column.toLower())) << "missing column " << column.toStdString();
            ++columns;
        }
        // A matching row without a single backticked column fails, so a change in how the cell is
        // written cannot turn the column check into a no-op.
        EXPECT_GT(columns, 0);
        ++tables;
    }
    // Guards the parser itself: if the README's layout changed and the patterns matched nothing,
    // the loop would do no checks and the test would pass without this lower bound.
    EXPECT_GE(tables, 50);
}

// Every query below counts rows whose reference does not resolve.
TEST_F(DefaultDatabases, EveryReferenceResolves)
{
    // Collects all statements first and runs them in one loop at the end. Each selects the
    // offending key, so a new rule needs only one more string that returns nothing when the data
    // are right.
    QStringList orphans;
    // These kinds share a naming scheme: TQS_x holds one row per entry and language, and Mas_x the
    // master rows that FK_Description refers to. The loop builds the same statements for each by
    // inserting the name.
    for (const char* kind : {"Type", "Pipesize", "Cone", "Float", "FloatMaterial", "Indicator", "ElectricOutputSignal"})
    {
        const QString k = QString::fromLatin1(kind);
        // With LEFT JOIN and IS NULL a row is reported both when its key has no partner and when
        // the key itself is NULL.
        orphans << QStringLiteral("SELECT t.TQS_ID FROM TQS_%1 t LEFT JOIN Mas_%1 m ON m.ID = t.FK_Description "
                                  "WHERE m.ID IS NULL").arg(k)
                << QStringLiteral("SELECT t.TQS_ID FROM TQS_%1 t LEFT JOIN Mas_Language l ON l.ID = t.FK_Language "
                                  "WHERE l.ID IS NULL").arg(k)
                // one name per language for every entry
                << QStringLiteral("SELECT TQS_ID FROM TQS_%1 GROUP BY TQS_ID HAVING COUNT(DISTINCT FK_Language) <> "
                                  "(SELECT COUNT(*) FROM Mas_Language)").arg(k);
        // The electric output signals are left out here because both directions of their extra
        // data check are in the fixed list below.
        if (k != QLatin1String("ElectricOutputSignal"))
        {
            // The extra data tables name their key column differently: Id for Type,
            // FloatMaterialId for FloatMaterial and TQS_ID for the others.
            const QString extraId = k == QLatin1String("Type") ? QStringLiteral("Id")
                                    : k == QLatin1String("FloatMaterial") ? QStringLiteral("FloatMaterialId")
                                                                          : QStringLiteral("TQS_ID");
            // Checks both directions: extra data without an entry, and an entry without extra
            // data. Together they make the two tables cover the same set of ids.
            orphans << QStringLiteral("SELECT e.%2 FROM TQS_%1_Extra_Data e WHERE e.%2 NOT IN (SELECT TQS_ID FROM TQS_%1)")
                           .arg(k, extraId)
                    << QStringLiteral("SELECT TQS_ID FROM TQS_%1 WHERE TQS_ID NOT IN (SELECT %2 FROM TQS_%1_Extra_Data)")
                           .arg(k, extraId);
        }
    }
    // Rules that do not follow the common scheme. In TQS_Type_TP_Range a pipe size or float
    // material of 0 marks a general row and is exempt from the lookup, as is a temperature
    // correction type of 0. TQS_DEVICE_DATA is the centre of most of these checks: a device needs
    // its float data, glass lengths and at least one variant, and each variant must repeat the
    // device's own cone, float, material and phase.
    orphans
        << "SELECT t.TQS_ID FROM TQS_Pipesize t LEFT JOIN Mas_Pipesize_DPX m ON m.ID = t.FK_Description WHERE m.ID IS NULL"
        << "SELECT TQS_ID FROM TQS_ElectricOutputSignal WHERE TQS_ID NOT IN "
           "(SELECT TQS_ID FROM TQS_ElectricOutputSignal_Extra_Data)"
        << "SELECT Id FROM TQS_DEVICE_DATA WHERE DeviceFamily NOT IN (SELECT DeviceFamily FROM TQS_DEVICE_FAMILIES)"
        << "SELECT Id FROM TQS_DEVICE_DATA WHERE ConeId NOT IN (SELECT TQS_ID FROM TQS_Cone)"
        << "SELECT Id FROM TQS_DEVICE_DATA WHERE FloatId NOT IN (SELECT TQS_ID FROM TQS_Float)"
        << "SELECT Id FROM TQS_DEVICE_DATA WHERE FloatMaterialId NOT IN (SELECT TQS_ID FROM TQS_FloatMaterial)"
        << "SELECT Id FROM TQS_DEVICE_DATA WHERE ARU_Table NOT IN (SELECT TableName FROM TQS_ARU_TABLES)"
        << "SELECT Id FROM TQS_DEVICE_DATA WHERE BrisaGlassLengthId NOT IN (SELECT Id FROM TQS_Type_Extra_Data)"
        << "SELECT d.Id FROM TQS_DEVICE_DATA d LEFT JOIN TQS_FLOAT_DATA f ON f.Float = d.FloatId AND "
           "f.FloatMaterial = d.FloatMaterialId WHERE f.Float IS NULL"
        << "SELECT Id FROM TQS_DEVICE_DATA WHERE FlowUnit NOT IN (SELECT ID FROM mdb.Key_MDB_Factor_UFlowRate)"
        << "SELECT d.Id FROM TQS_DEVICE_DATA d WHERE NOT EXISTS (SELECT 1 FROM TQS_BrisaGlassLength g WHERE "
           "g.DeviceFamily = d.DeviceFamily AND g.IsLiquid = d.Liquid AND g.ConeId = d.ConeId AND g.FloatId = d.FloatId)"
        << "SELECT d.Id FROM TQS_DEVICE_DATA d WHERE NOT EXISTS (SELECT 1 FROM TQS_DEVICE_VARIANTS v WHERE "
           "v.DeviceDataId = d.Id)"
        << "SELECT TypeId FROM TQS_DEVICE_VARIANTS WHERE TypeId NOT IN (SELECT TQS_ID FROM TQS_Type)"
        << "SELECT ConeSizeId FROM TQS_DEVICE_VARIANTS WHERE ConeSizeId NOT IN (SELECT TQS_ID FROM TQS_Pipesize)"
        << "SELECT IndicatorId FROM TQS_DEVICE_VARIANTS WHERE IndicatorId NOT IN (SELECT TQS_ID FROM TQS_Indicator)"
        << "SELECT EosId FROM TQS_DEVICE_VARIANTS WHERE EosId NOT IN (SELECT TQS_ID FROM TQS_ElectricOutputSignal)"
        // a variant names the same cone, float, material and phase as its device data
        << "SELECT v.DeviceDataId FROM TQS_DEVICE_VARIANTS v LEFT JOIN TQS_DEVICE_DATA d ON d.Id = v.DeviceDataId "
           "WHERE d.Id IS NULL OR d.ConeId <> v.ConeId OR d.FloatId <> v.FloatId OR "
           "d.FloatMaterialId <> v.FloatMaterialId OR d.Liquid <> v.IsLiquid"
        // the float's pipe size is the variant's cone size
        << "SELECT v.FloatId FROM TQS_DEVICE_VARIANTS v WHERE NOT EXISTS (SELECT 1 FROM TQS_Pipesize_Float p "
           "WHERE p.FK_Float = v.FloatId AND p.FK_Pipesize = v.ConeSizeId)"
        // a complete choice of the device page names exactly one device
        << "SELECT TypeId FROM TQS_DEVICE_VARIANTS GROUP BY IsLiquid, TypeId, ConeSizeId, ConeId, FloatId, "
           "FloatMaterialId, IndicatorId, EosId HAVING COUNT(*) > 1"
        << "SELECT DeviceFamily FROM TQS_DEVICE_FAMILIES WHERE FK_Type NOT IN (SELECT TQS_ID FROM TQS_Type)"
        << "SELECT Float FROM TQS_FLOAT_DATA WHERE Float NOT IN (SELECT TQS_ID FROM TQS_Float)"
        << "SELECT FloatMaterial FROM TQS_FLOAT_DATA WHERE FloatMaterial NOT IN (SELECT TQS_ID FROM TQS_FloatMaterial)"
        << "SELECT FloatMaterialId FROM TQS_FloatMaterial_Extra_Data WHERE TemperatureCorrectionTypeId <> 0 AND "
           "TemperatureCorrectionTypeId NOT IN (SELECT TemperatureCorrectionTypeId FROM TQS_TEMPERATURE_CORRECTION)"
        << "SELECT DeviceFamily FROM TQS_BrisaGlassLength WHERE DeviceFamily NOT IN "
           "(SELECT DeviceFamily FROM TQS_DEVICE_FAMILIES) OR ConeId NOT IN (SELECT TQS_ID FROM TQS_Cone) OR "
           "FloatId NOT IN (SELECT TQS_ID FROM TQS_Float)"
        << "SELECT FK_Type FROM TQS_Type_TP_Range WHERE FK_Type NOT IN (SELECT TQS_ID FROM TQS_Type) OR "
           "(FK_PipeSize <> 0 AND FK_PipeSize NOT IN (SELECT TQS_ID FROM TQS_Pipesize)) OR "
           "(FK_FloatMaterial <> 0 AND FK_FloatMaterial NOT IN (SELECT TQS_ID FROM TQS_FloatMaterial))"
        // every device type with variants has a general temperature and pressure range
        << "SELECT DISTINCT TypeId FROM TQS_DEVICE_VARIANTS WHERE TypeId NOT IN "
           "(SELECT FK_Type FROM TQS_Type_TP_Range WHERE FK_PipeSize = 0 AND FK_FloatMaterial = 0)"
        << "SELECT FK_Float FROM TQS_Pipesize_Float WHERE FK_Float NOT IN (SELECT TQS_ID FROM TQS_Float) OR "
           "FK_Pipesize NOT IN (SELECT TQS_ID FROM TQS_Pipesize)"
        << "SELECT FK_Indicator FROM TQS_Indicator_Scales WHERE FK_Indicator NOT IN (SELECT TQS_ID FROM TQS_Indicator) "
           "OR FK_SDFName NOT IN (SELECT ID FROM TQS_SDF_Name)"
        << "SELECT TQS_ID FROM TQS_ElectricOutputSignal_Extra_Data WHERE TQS_ID NOT IN "
           "(SELECT TQS_ID FROM TQS_ElectricOutputSignal)"
        << "SELECT UnitId FROM TQS_ElectricOutputSignal_FlowUnits WHERE UnitId NOT IN (SELECT ID FROM mdb.Key_MDB_Factor_UFlowRate)"
        << "SELECT UnitId FROM TQS_ElectricOutputSignal_TemperatureUnits WHERE UnitId NOT IN "
           "(SELECT Id FROM mdb.Key_MDB_Factor_UTemperature)"
        << "SELECT UnitId FROM TQS_ElectricOutputSignal_PressureUnits WHERE UnitId NOT IN "
           "(SELECT ID FROM mdb.Key_MDB_Factor_UPressure)"
        << "SELECT UnitId FROM TQS_ElectricOutputSignal_DensityUnits WHERE UnitId NOT IN "
           "(SELECT ID FROM mdb.Key_MDB_Factor_UDensity)"
        << "SELECT UnitId FROM TQS_ElectricOutputSignal_ViscosityUnits WHERE UnitId NOT IN "
           "(SELECT ID FROM mdb.Key_MDB_Factor_UViscosity)"
        << "SELECT m.ID FROM mdb.Key_MDB_Master m WHERE m.FK_Language NOT IN (SELECT ID FROM mdb.Mas_Language) OR "
           "m.FK_Medium NOT IN (SELECT ID FROM mdb.Mas_MDB_Medium)"
        << "SELECT m.ID FROM mdb.Key_MDB_Master m WHERE m.FK_Medium NOT IN (SELECT FK_Medium FROM mdb.Key_MDB_MinMaxValues)"
        << "SELECT FK_Medium FROM mdb.Key_MDB_MinMaxValues WHERE FK_Medium NOT IN (SELECT ID FROM mdb.Mas_MDB_Medium) "
           "OR Table_Name NOT IN (SELECT name FROM mdb.sqlite_master WHERE type = 'table')";
    // EXPECT is used so that each statement runs even after an earlier one failed, and the SQL
    // text in the message tells which rule was broken.
    for (const QString& sql : orphans)
        EXPECT_TRUE(Rows(Program(), sql).empty()) << sql.toStdString();
}

// The unit tables' conversion targets for the transmitter models stay inside their own table,
// and a model that does not know a unit always has one to convert into.
TEST_F(DefaultDatabases, UnitConversionTargetsResolve)
{
    // Pairs each unit table with its id column. The spelling differs between tables, but SQLite
    // compares column names without regard to case.
    const std::vector<std::pair<QString, QString>> tables = {
        {"Key_MDB_Factor_UTemperature", "Id"}, {"Key_MDB_Factor_UPressure", "ID"},
        {"Key_MDB_Factor_UDensity", "ID"},     {"Key_MDB_Factor_UViscosity", "ID"},
        {"Key_MDB_Factor_UFlowRate", "ID"},    {"Key_MDB_Factor_UMass", "Id"},
        {"Key_MDB_Factor_UVolume", "Id"}};
    for (const auto& [table, id] : tables)
    {
        // For each model a unit row has two columns: the model name holds the unit's code in that
        // model, and the name with _UM holds the id of the unit to convert into. A negative code
        // means that the model does not know the unit, and a target of 0 means none is given. A
        // row with code -1 and target 0 is therefore reported, while code -1 with target 2 passes
        // if the table has a unit 2.
        for (const char* model : {"TavorDX", "TavorD", "TavorBX", "TavorB", "TavorII", "Lumo"})
        {
            SCOPED_TRACE((table + QLatin1Char(' ') + QLatin1String(model)).toStdString());
            const QString m = QString::fromLatin1(model);
            EXPECT_TRUE(Rows(Substance(), QStringLiteral("SELECT %2 FROM %1 WHERE %3_UM <> 0 AND %3_UM NOT IN "
                                                         "(SELECT %2 FROM %1)").arg(table, id, m))
                            .empty());
            // level units (no flow type) are only offered, never converted
            EXPECT_TRUE(Rows(Substance(), QStringLiteral("SELECT * FROM %1 WHERE %2 < 0 AND %2_UM <= 0").arg(table, m)
                                              + (table.endsWith(QLatin1String("FlowRate")) ? " AND FlowType IS NOT NULL" : ""))
                            .empty());
            // codes of one model are unique, so a code names one unit
            EXPECT_TRUE(Rows(Substance(), QStringLiteral("SELECT %2 FROM %1 WHERE %2 >= 0 GROUP BY %2 HAVING COUNT(*) > 1")
                                              .arg(table, m))
                            .empty());
        }
    }
}

// Alpha-Ruppel tables: first row Delta 0 with ascending Ruppel numbers; deltas ascending; alpha
// positive, growing with delta and never growing with the Ruppel number.
TEST_F(DefaultDatabases, AlphaRuppelTablesHaveThePhysicalShape)
{
    // In these tables the row with Delta 0 is a header holding the Ruppel number of each column.
    // The other rows hold a delta in the first column and the alpha values after it.
    const auto tables = Rows(Program(), QStringLiteral("SELECT TableName FROM TQS_ARU_TABLES"));
    ASSERT_GE(tables.size(), 10u);
    for (const Row& t : tables)
    {
        const QString name = t[0].toString();
        SCOPED_TRACE(name.toStdString());
        const QStringList columns = Columns(Program(), name);
        ASSERT_GE(columns.size(), 10);
        EXPECT_EQ(columns[0], QStringLiteral("delta"));
        // Column k must be named with three digits, so k = 1 expects "001" and k = 12 expects
        // "012". Their order in the table is thereby fixed as well, which matters because values
        // are read by position.
        for (int k = 1; k < columns.size(); ++k)
            EXPECT_EQ(columns[k], QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')));
        // Sorting by Delta puts the header row first, since its 0 is below the other deltas. Code
        // that reads the grid relies on row 0 being the header.
        const auto rows = Rows(Program(), QStringLiteral("SELECT * FROM %1 ORDER BY Delta").arg(name));
        ASSERT_GE(rows.size(), 10u);
        EXPECT_EQ(rows[0][0].toDouble(), 0.0);
        // Starts at 2 because column 0 is Delta, which leaves column 1 as the first Ruppel number
        // and column 2 as the first with a left neighbour. Equal neighbours fail too, as
        // interpolation divides by their difference.
        for (size_t c = 2; c < rows[0].size(); ++c)
            EXPECT_LT(rows[0][c - 1].toDouble(), rows[0][c].toDouble()) << "Ru column " << c;
        for (size_t r = 1; r < rows.size(); ++r)
        {
            // The first data row has only the header above it, so it is compared with 1.0 instead;
            // later rows must exceed the delta of the row above.
            EXPECT_GT(rows[r][0].toDouble(), r > 1 ? rows[r - 1][0].toDouble() : 1.0) << "row " << r;
            for (size_t c = 1; c < rows[r].size(); ++c)
            {
                const double alpha = rows[r][c].toDouble();
                EXPECT_GT(alpha, 0.0);
                // Row 1 is skipped because the row above it holds Ruppel numbers and not alphas.
                if (r > 1)
                {
                    EXPECT_GT(alpha, rows[r - 1][c].toDouble()) << "row " << r << " column " << c;
                }
                // Equality is allowed along a row, so alpha may stay flat over several Ruppel
                // numbers. It must still grow strictly from one delta to the next.
                if (c > 1)
                {
                    EXPECT_LE(alpha, rows[r][c - 1].toDouble()) << "row " << r << " column " << c;
                }
            }
        }
    }
}

// The delta limits of every device lie inside its alpha-Ruppel table, its glass-length group and
// its material's temperature-correction curve; flows and float data are physical.
TEST_F(DefaultDatabases, DeviceDataFitTheirTables)
{
    // Smallest and largest delta of each alpha-Ruppel table, keyed by table name.
    std::map<QString, std::pair<double, double>> tableRange;
    for (const Row& t : Rows(Program(), QStringLiteral("SELECT TableName FROM TQS_ARU_TABLES")))
    {
        // The condition Delta > 0 leaves out the header row. With it included the minimum would be
        // 0, and the lower limit check below would lose its meaning.
        const auto r = Rows(Program(), QStringLiteral("SELECT MIN(Delta), MAX(Delta) FROM %1 WHERE Delta > 0")
                                           .arg(t[0].toString()));
        tableRange[t[0].toString()] = {r[0][0].toDouble(), r[0][1].toDouble()};
    }
    // The cells are read by number below: 0 to 6 are the device's id, table, delta limits and
    // flows, 7 to 9 the float's density, mass and diameter, 10 the phase, 11 and 12 the Ruppel
    // limits, 13 and 14 the smallest and largest delta of the glass-length group, and 15 the
    // largest delta of the correction curve.
    const auto devices = Rows(Program(), QStringLiteral(
        "SELECT d.Id, d.ARU_Table, d.D_Min, d.D_Max_Min, d.D_Max_Max, d.Q_Min, d.Q_Max_Max, f.FloatDensity, "
        "f.FloatMass, f.FloatDiameter, d.Liquid, d.Ru_Min, d.Ru_Max, "
        "(SELECT MIN(DELTA) FROM TQS_BrisaGlassLength g WHERE g.DeviceFamily = d.DeviceFamily AND "
        "g.IsLiquid = d.Liquid AND g.ConeId = d.ConeId AND g.FloatId = d.FloatId), "
        "(SELECT MAX(DELTA) FROM TQS_BrisaGlassLength g WHERE g.DeviceFamily = d.DeviceFamily AND "
        "g.IsLiquid = d.Liquid AND g.ConeId = d.ConeId AND g.FloatId = d.FloatId), "
        "(SELECT MAX(c.Delta) FROM TQS_TEMPERATURE_CORRECTION c JOIN TQS_FloatMaterial_Extra_Data x ON "
        "x.TemperatureCorrectionTypeId = c.TemperatureCorrectionTypeId WHERE x.FloatMaterialId = d.FloatMaterialId) "
        "FROM TQS_DEVICE_DATA d JOIN TQS_FLOAT_DATA f ON f.Float = d.FloatId AND f.FloatMaterial = d.FloatMaterialId"));
    ASSERT_GE(devices.size(), 100u);
    QSet<QString> ranges;
    for (const Row& d : devices)
    {
        SCOPED_TRACE(("device " + d[0].toString()).toStdString());
        // A table name that is not in the map yields the pair 0, 0, and the check of the upper
        // delta limit then fails for that device.
        const auto range = tableRange[d[1].toString()];
        const double dMin = d[2].toDouble(), dMaxMin = d[3].toDouble(), dMaxMax = d[4].toDouble();
        // Together the four checks demand: table minimum <= D_Min < D_Max_Min <= D_Max_Max <=
        // table maximum. A lookup at any of the device's limits thus stays within the rows of its
        // table.
        EXPECT_LE(range.first, dMin);
        EXPECT_LT(dMin, dMaxMin);
        EXPECT_LE(dMaxMin, dMaxMax);
        EXPECT_LE(dMaxMax, range.second);
        // The glass-length group may begin below D_Min, but the next check requires it to end
        // exactly at D_Max_Max.
        EXPECT_LE(d[13].toDouble(), dMin);
        EXPECT_DOUBLE_EQ(d[14].toDouble(), dMaxMax);
        // The curve may reach beyond the device's largest delta. A material without curve rows
        // gives NULL, which reads as 0 and fails here.
        EXPECT_GE(d[15].toDouble(), dMaxMax);
        EXPECT_GT(d[5].toDouble(), 0.0);
        // The largest flow must be more than five times the smallest: with Q_Min 10, a Q_Max_Max
        // of 50 fails and 51 passes.
        EXPECT_GT(d[6].toDouble(), 5.0 * d[5].toDouble());
        // a float that the standard liquid (1 kg/l) or gas lifts without the density error
        const double fluid = d[10].toInt() == -1 ? 1.0 : 0.0012;
        // The margin of 0.5 means a float for liquids must be denser than 1.5 kg/l and one for gas
        // denser than 0.5012 kg/l.
        EXPECT_GT(d[7].toDouble(), fluid + 0.5);
        EXPECT_GT(d[8].toDouble(), 0.0);
        EXPECT_GT(d[9].toDouble(), 0.0);
        EXPECT_LT(d[11].toDouble(), d[12].toDouble());
        // Only liquid devices are collected. The set keeps each text of Q_Min and Q_Max_Max once,
        // so devices that share a range count as one towards the lower bound of 60.
        if (d[10].toInt() == -1)
            ranges.insert(d[5].toString() + QLatin1Char('-') + d[6].toString());
    }
    // a selection over all families finds tens of liquid candidates with distinct ranges
    EXPECT_GE(ranges.size(), 60);
}

// The catalogue flows of a device are the engine's flows for the standard substance: alpha read
// bilinearly from the device's table at its delta limits, Q = alpha * D * sqrt(rho (1 - rho/rhoF) m)
// / 0.0887 in kg/h, shown per litre of water or per normal litre of air in the device's unit.
TEST_F(DefaultDatabases, CatalogueFlowsFollowFromTheAlphaRuppelTables)
{
    // One grid per table, laid out as g[0][c] for the Ruppel numbers, g[r][0] for the deltas and
    // g[r][c] for alpha. The ORDER BY is what puts the header into g[0].
    std::map<QString, std::vector<std::vector<double>>> grids;
    for (const Row& t : Rows(Program(), QStringLiteral("SELECT TableName FROM TQS_ARU_TABLES")))
        for (const Row& r : Rows(Program(), QStringLiteral("SELECT * FROM %1 ORDER BY Delta").arg(t[0].toString())))
        {
            std::vector<double> values;
            for (const QVariant& v : r)
                values.push_back(v.toDouble());
            grids[t[0].toString()].push_back(values);
        }
    // Interpolates alpha first along delta in two neighbouring columns and then between these
    // along the Ruppel number. A delta below the first data row gets that row's values, and a
    // Ruppel number below the first column gets that column's.
    const auto lookup = [](const std::vector<std::vector<double>>& g, double delta, double ru) {
        size_t c = 1;
        // Stops at the first column whose Ruppel number is not below ru, or at the last column.
        // Here c is the upper neighbour.
        while (c + 1 < g[0].size() && ru > g[0][c])
            ++c;
        // On an exact hit, or in the first column, lower and upper neighbour are the same column
        // and no interpolation along the Ruppel number takes place.
        const size_t cLo = (ru == g[0][c] || c == 1) ? c : c - 1;
        size_t r = 1;
        while (r + 1 < g.size() && delta > g[r][0])
            ++r;
        const size_t rLo = (delta == g[r][0] || r == 1) ? r : r - 1;
        const auto alongDelta = [&](size_t col) {
            // When both rows are the same, the value is taken directly, since the slope would be 0
            // divided by 0. Otherwise, between delta 1.2 with alpha 0.40 and delta 1.3 with alpha
            // 0.60, a delta of 1.25 gives 0.40 + 0.20 / 0.10 * 0.05 = 0.50.
            return rLo == r ? g[r][col] : g[rLo][col] + (g[r][col] - g[rLo][col]) / (g[r][0] - g[rLo][0]) * (delta - g[rLo][0]);
        };
        const double a1 = alongDelta(cLo), a2 = alongDelta(c);
        // Equal values cover the case cLo == c, where the difference of the Ruppel numbers in the
        // divisor would be 0, and also a flat stretch of the table.
        return a1 == a2 ? a1 : a1 + (a2 - a1) / (g[0][c] - g[0][cLo]) * (ru - g[0][cLo]);
    };
    // Read by position again: 3 to 5 are the float's diameter, mass and density, 6 the horizontal
    // flag, then come D_Max_Max, D_Min, the flow unit, Q_Max_Max and Q_Min.
    const auto devices = Rows(Program(), QStringLiteral(
        "SELECT d.Id, d.ARU_Table, d.Liquid, f.FloatDiameter, f.FloatMass, f.FloatDensity, f.IsHorizontal, d.D_Max_Max, "
        "d.D_Min, d.FlowUnit, d.Q_Max_Max, d.Q_Min FROM TQS_DEVICE_DATA d JOIN TQS_FLOAT_DATA f ON f.Float = d.FloatId "
        "AND f.FloatMaterial = d.FloatMaterialId"));
    ASSERT_FALSE(devices.empty());
    for (const Row& d : devices)
    {
        SCOPED_TRACE(("device " + d[0].toString()).toStdString());
        const bool liquid = d[2].toInt() == -1;
        // Densities are in kg/l. Air is scaled from 0 C to 20 C by 273 / 293, which gives about
        // 0.001205, while the normal density 0.001293 is used further down to express the result
        // in normal litres.
        const double rho = liquid ? 1.0 : 0.001293 * 273.0 / 293.0;
        const double eta = liquid ? 1.0 : 0.0181;
        const bool horizontal = d[6].toInt() == -1;
        // A horizontal device uses 1000 for both mass and density in place of the float's own
        // data. For water this makes amr = sqrt(1 * (1 - 0.001) * 1000) = 31.61 and ru = 0.319 /
        // 31.61 = 0.0101.
        const double mass = horizontal ? 1000.0 : d[4].toDouble();
        const double rhoFloat = horizontal ? 1000.0 : d[5].toDouble();
        const double amr = std::sqrt(rho * (1.0 - rho / rhoFloat) * mass);
        // The Ruppel number depends on the substance and the float but not on delta, so one value
        // serves both limits of the device.
        const double ru = 0.319 * eta / amr;
        const auto& grid = grids[d[1].toString()];
        // The lookup would extrapolate beyond the last column, so the number has to lie within the
        // header first. A violation ends the test, as the flows computed from it would say
        // nothing.
        ASSERT_GE(ru, grid[0][1]);
        ASSERT_LE(ru, grid[0].back());
        // Mass in kg of one displayed unit: per litre of water or normal litre of air, times 1000
        // for unit 7, whose factor is 1000 litres. Air in unit 7 gives 1.293, so 12.93 kg/h is
        // shown as 10.
        const double perUnit = (liquid ? 1.0 : 0.001293) * (d[9].toInt() == 7 ? 1000.0 : 1.0);
        // Pairs each delta with its catalogue flow: D_Max_Max with Q_Max_Max and D_Min with Q_Min.
        for (const auto& [delta, shown] : {std::pair{d[7].toDouble(), d[10].toDouble()},
                                           std::pair{d[8].toDouble(), d[11].toDouble()}})
        {
            const double flow = lookup(grid, delta, ru) * d[3].toDouble() * amr / 0.0887 / perUnit;
            // The tolerance is relative at 0.06 percent, so a catalogue flow of 1000 may differ by
            // 0.6 and one of 10 by 0.006.
            EXPECT_NEAR(flow, shown, 0.0006 * shown) << "delta " << delta;
        }
    }
}

// Checks that curves read by delta have one value per delta. Because the queries already sort, it
// is enough to compare each row with the one before it.
TEST_F(DefaultDatabases, GlassLengthsAndCorrectionCurvesAscend)
{
    const auto groups = Rows(Program(), QStringLiteral(
        "SELECT DeviceFamily, IsLiquid, ConeId, FloatId, mm, DELTA FROM TQS_BrisaGlassLength "
        "ORDER BY DeviceFamily, IsLiquid, ConeId, FloatId, DELTA"));
    ASSERT_FALSE(groups.empty());
    for (size_t i = 1; i < groups.size(); ++i)
    {
        const bool sameGroup = groups[i][0] == groups[i - 1][0] && groups[i][1] == groups[i - 1][1] &&
                               groups[i][2] == groups[i - 1][2] && groups[i][3] == groups[i - 1][3];
        // The first row of a new group may start at a smaller delta or length than the previous
        // group ended with, so it is not compared.
        if (!sameGroup)
            continue;
        // The rows come sorted by DELTA, so this strict comparison catches a delta that occurs
        // twice. The next one checks that the length in mm really grows along with it.
        EXPECT_LT(groups[i - 1][5].toDouble(), groups[i][5].toDouble()) << "row " << i;
        EXPECT_LT(groups[i - 1][4].toDouble(), groups[i][4].toDouble()) << "row " << i;
    }
    const auto curves = Rows(Program(), QStringLiteral(
        "SELECT TemperatureCorrectionTypeId, Delta FROM TQS_TEMPERATURE_CORRECTION ORDER BY 1, 2"));
    ASSERT_FALSE(curves.empty());
    for (size_t i = 1; i < curves.size(); ++i)
    {
        // Only points of the same correction type are compared. They are sorted by Delta as well,
        // so what fails here is a repeated delta.
        if (curves[i][0] == curves[i - 1][0])
        {
            EXPECT_LT(curves[i - 1][1].toDouble(), curves[i][1].toDouble());
        }
    }
    // a PTFE float expands more than its steel cone: the gap closes when warm, so the flow at a
    // float position falls (a positive coefficient)
    EXPECT_GT(Scalar(Program(), QStringLiteral("SELECT MIN(CorrectionFactor) FROM TQS_TEMPERATURE_CORRECTION "
                                               "WHERE TemperatureCorrectionTypeId = 3")).toDouble(), 0.0);
}

// Yes/No columns hold -1 or 0 only.
TEST_F(DefaultDatabases, YesNoColumnsHoldMinusOneOrZero)
{
    // The prefixes dpx. and mdb. reach the attached databases, which lets the whole list run
    // through the program connection. A new yes/no column needs only an entry here. Code that
    // tests for -1, as the device checks above do with Liquid, would take a stored 1 for a no.
    const std::vector<std::pair<QString, QStringList>> program = {
        {"TQS_DEVICE_DATA", {"Standard", "Liquid", "SpecialCone"}},
        {"TQS_FLOAT_DATA", {"IsHorizontal"}},
        {"TQS_DEVICE_VARIANTS", {"IsLiquid", "TenPercent"}},
        {"TQS_BrisaGlassLength", {"IsLiquid"}},
        {"TQS_Type_Extra_Data", {"GUI", "M2Special", "TavorDX", "TavorD", "TavorBX", "TavorII", "Lumo"}},
        {"TQS_Float_Extra_Data", {"TemperatureCorrection", "M2Special", "TavorDX", "Lumo"}},
        {"TQS_FloatMaterial_Extra_Data", {"M2Special", "TavorDX", "TavorII", "Lumo"}},
        {"TQS_Cone_Extra_Data", {"M2Special", "TavorBX"}},
        {"TQS_Pipesize_Extra_Data", {"M2Special", "TavorD"}},
        {"TQS_Indicator_Extra_Data", {"M2Special", "TavorDX"}},
        {"dpx.DeviceFamilies", {"EL_output"}},
        {"mdb.Key_MDB_Factor_UFlowRate", {"Mirentol", "IsStandardVolumeReference", "IsNormVolume",
                                          "TavorDX_UM_SKIP_CONVERSION"}},
        {"mdb.Key_MDB_Factor_UViscosity", {"Mirentol", "MultiDensity"}},
        {"mdb.Key_MDB_Factor_UTemperature", {"Mirentol"}},
        {"mdb.Key_MDB_Factor_UVolume", {"IsNormVolume"}}};
    for (const auto& [table, columns] : program)
        for (const QString& column : columns)
            EXPECT_EQ(Scalar(Program(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 NOT IN (-1, 0)")
                                            .arg(table, column)).toInt(), 0)
                << table.toStdString() << "." << column.toStdString();
    // both values occur where the programs choose by them
    EXPECT_GT(Scalar(Program(), "SELECT COUNT(*) FROM TQS_DEVICE_DATA WHERE Liquid = -1").toInt(), 50);
    // Together with the line above this makes sure that neither phase is nearly absent; a column
    // filled with a single valid value would pass the loop but not these bounds.
    EXPECT_GT(Scalar(Program(), "SELECT COUNT(*) FROM TQS_DEVICE_DATA WHERE Liquid = 0").toInt(), 50);
    EXPECT_GT(Scalar(Program(), "SELECT COUNT(*) FROM TQS_DEVICE_DATA WHERE Standard = -1").toInt(), 10);
}

// Compares single spots with known physical values and then checks the structure of the property
// tables as a whole.
TEST_F(DefaultDatabases, PropertyTablesMatchPublishedValues)
{
    // water at 20 C: 0.9982 kg/l, 1.002 mPa s
    const auto water = Rows(Substance(), QStringLiteral(
        "SELECT dichte, viscos FROM MDB_WASSER WHERE gew_vol = 100 AND temp = 20"));
    // Exactly one row must match before its cells are indexed; none or two would mean a gap or a
    // repeated key in the table.
    ASSERT_EQ(water.size(), 1u);
    // The water table stores dichte in kg/m3, so it is divided by 1000 to compare in kg/l.
    EXPECT_NEAR(water[0][0].toDouble() / 1000.0, 0.9982, 0.00005);
    EXPECT_NEAR(water[0][1].toDouble(), 1.002, 0.0005);
    // air at 0 C and 1.013 bar: 1.293 kg/m3
    const auto air = Rows(Substance(), QStringLiteral("SELECT dichte, viscos, kom_faktor FROM MDB_LUFT "
                                                      "WHERE temp = 0 AND druck = 1.013"));
    ASSERT_EQ(air.size(), 1u);
    EXPECT_NEAR(air[0][0].toDouble(), 1.293, 0.0005);
    EXPECT_NEAR(air[0][1].toDouble(), 0.01716, 0.0002);
    EXPECT_NEAR(air[0][2].toDouble(), 0.9994, 0.0002);

    // the media query of the selection dialog, for every language
    for (const char* lang : {"DE", "EN", "FR"})
        EXPECT_EQ(Rows(Substance(), QStringLiteral(
                           "SELECT Key_MDB_Master.*, Mas_MDB_Medium.Description AS Medium FROM (Key_MDB_Master LEFT JOIN "
                           "Mas_Language ON Key_MDB_Master.FK_Language = Mas_Language.ID) LEFT JOIN Mas_MDB_Medium ON "
                           "Key_MDB_Master.FK_Medium = Mas_MDB_Medium.ID WHERE Mas_Language.Description = '%1' "
                           "ORDER BY Mas_MDB_Medium.Description").arg(QLatin1String(lang))).size(), 12u);

    // every property table is a full grid of positive values
    for (const Row& m : Rows(Substance(), QStringLiteral("SELECT DISTINCT Table_Name, FK_Aggregate FROM Key_MDB_MinMaxValues")))
    {
        const QString table = m[0].toString();
        // The aggregates 3 and 6 mark tables keyed by gew_vol and temp. The others are keyed by
        // temp and druck, and the statement below gets its column names accordingly.
        const bool liquid = m[1].toInt() == 3 || m[1].toInt() == 6;
        const QString k1 = liquid ? QStringLiteral("gew_vol") : QStringLiteral("temp");
        const QString k2 = liquid ? QStringLiteral("temp") : QStringLiteral("druck");
        const auto counts = Rows(Substance(), QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT %2), COUNT(DISTINCT %3), "
                                                             "MIN(dichte), MIN(viscos), MIN(kom_faktor) FROM %1")
                                                  .arg(table, k1, k2));
        SCOPED_TRACE(table.toStdString());
        // A full grid has as many rows as the product of its distinct keys: 5 concentrations at 10
        // temperatures need 50 rows, and one missing point leaves 49.
        EXPECT_EQ(counts[0][0].toInt(), counts[0][1].toInt() * counts[0][2].toInt());
        // Testing the minimum covers the whole column. It also catches an empty table, which would
        // pass the count check as 0 = 0 * 0 but has a NULL minimum that reads as 0.
        EXPECT_GT(counts[0][3].toDouble(), 0.0);
        EXPECT_GT(counts[0][4].toDouble(), 0.0);
        EXPECT_GT(counts[0][5].toDouble(), 0.0);
    }
    // Scalar takes the first row, which after the descending sort is the revision with the latest
    // date. The expected text has to be updated together with the data.
    EXPECT_EQ(Scalar(Substance(), "SELECT Revision FROM MDB_REVISIONS ORDER BY RevisionDate DESC").toString(),
              QStringLiteral("2.4.1"));
}

// The unit ids the programs use, with factors and offsets in the norm units (kelvin with 273,
// bar, kg/l, mPa s, l/h and kg/h).
TEST_F(DefaultDatabases, UnitIdsAndFactors)
{
    // One conversion to verify: the unit with this id in the table, the name of its factor column,
    // and a pair of values that must correspond.
    struct Case
    {
        const char* table;
        const char* factor;
        int id;
        double value;      // a value in the unit ...
        double norm;       // ... and in the norm unit
    };
    // Converts a gas volume at 20 C to the volume at 0 C, about 0.9317. A flow of 1 in unit 55 is
    // thus expected as 60 * 0.9317 = 55.9 in the norm unit, where the 60 turns minutes into hours.
    const double std20 = 273.0 / 293.0;
    const Case cases[] = {
        {"Key_MDB_Factor_UTemperature", "b", 1, 20.0, 293.0},
        {"Key_MDB_Factor_UTemperature", "b", 2, 293.0, 293.0},
        {"Key_MDB_Factor_UTemperature", "b", 3, 68.0, 293.0},
        {"Key_MDB_Factor_UTemperature", "b", 4, 527.67, 293.0},
        {"Key_MDB_Factor_UPressure", "Factor_UPress", 2, 1.0, 1.0},
        {"Key_MDB_Factor_UPressure", "Factor_UPress", 1, 1013.0, 1.013},
        {"Key_MDB_Factor_UPressure", "Factor_UPress", 3, 14.5037738, 1.0},
        {"Key_MDB_Factor_UDensity", "Factor_UDensity", 27, 0.9982, 0.9982},
        {"Key_MDB_Factor_UDensity", "Factor_UDensity", 29, 1.293, 0.001293},
        {"Key_MDB_Factor_UDensity", "Factor_UDensity", 40, 273.0, 0.293},
        {"Key_MDB_Factor_UViscosity", "Factor_UViscosity", 1, 1.002, 1.002},
        {"Key_MDB_Factor_UViscosity", "Factor_UViscosity", 3, 1.002, 1.002},
        {"Key_MDB_Factor_UFlowRate", "Factor_UFlowRate", 2, 100.0, 100.0},
        {"Key_MDB_Factor_UFlowRate", "Factor_UFlowRate", 7, 1.0, 1000.0},
        {"Key_MDB_Factor_UFlowRate", "Factor_UFlowRate", 74, 5.0, 5.0},
        {"Key_MDB_Factor_UFlowRate", "Factor_UFlowRate", 57, 293.0, 273.0},
        {"Key_MDB_Factor_UFlowRate", "Factor_UFlowRate", 55, 1.0, 60.0 * std20},
        {"Key_MDB_Factor_UFlowRate", "Factor_UFlowRate", 33, 1.0, 1000.0 * std20},
        {"Key_MDB_Factor_UFlowRate", "Factor_UFlowRate", 53, 1.0, 60000.0 * std20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.table)).arg(c.id).toStdString());
        // The first arg call fills the table and factor names in one pass and the second the id.
        // Column a is the offset that is added after the multiplication.
        const auto r = Rows(Substance(), QStringLiteral("SELECT %2, a FROM %1 WHERE ID = %3")
                                             .arg(QLatin1String(c.table), QLatin1String(c.factor)).arg(c.id));
        ASSERT_EQ(r.size(), 1u);
        // Norm value = value * factor + offset, so 20 with factor 1 and offset 273 gives 293. The
        // tolerance is relative for norm values above 1 and fixed at 1e-7 below that, which keeps
        // it meaningful for a value as small as 0.001293.
        EXPECT_NEAR(c.value * r[0][0].toDouble() + r[0][1].toDouble(), c.norm, 1e-7 * std::max(1.0, c.norm));
    }
    // flow types, aggregates and references of the units the programs pick by id
    EXPECT_EQ(Scalar(Substance(), "SELECT FlowType || Aggregate FROM Key_MDB_Factor_UFlowRate WHERE ID = 2").toString(),
              QStringLiteral("VLG"));
    EXPECT_EQ(Scalar(Substance(), "SELECT FlowType FROM Key_MDB_Factor_UFlowRate WHERE ID = 74").toString(),
              QStringLiteral("M"));
    // The count reaches 4 only if each of the four ids exists and meets both conditions.
    EXPECT_EQ(Scalar(Substance(), "SELECT COUNT(*) FROM Key_MDB_Factor_UFlowRate WHERE ID IN (33, 53, 55, 57) AND "
                                  "IsStandardVolumeReference = -1 AND Reference <> ''").toInt(), 4);
    EXPECT_EQ(Scalar(Substance(), "SELECT Aggregate FROM Key_MDB_Factor_UDensity WHERE ID = 29").toString(),
              QStringLiteral("LG"));
    // only standard-volume units carry the standard codes of the TavorDX linearisation
    EXPECT_EQ(Scalar(Substance(), "SELECT COUNT(*) FROM Key_MDB_Factor_UFlowRate WHERE IsNormVolume = -1 AND "
                                  "TavorDX NOT IN (121, 122, 123, 175, 176, 178, 179, 180, 181, 182, 183, 184, 185, "
                                  "186, 187, 188, 189, 190)").toInt(), 0);
    // the viscosity scales are found by their texts
    for (const char* scale : {"Engler", "Saybold", "Redwood"})
        EXPECT_EQ(Scalar(Substance(), QStringLiteral("SELECT COUNT(*) FROM Key_MDB_Factor_UViscosity WHERE "
                                                     "Dimension LIKE '%%1%'").arg(QLatin1String(scale))).toInt(), 1);
}

// Device families: the masks that the selection program sends and the output lists of the model
// families name families of the program database.
TEST_F(DefaultDatabases, FamilyMasksResolve)
{
    // The known family masks serve as the reference set, first for the output lists of the same
    // table and then for the masks in the selection database.
    QSet<QString> masks;
    std::map<QString, QString> outputs;
    for (const Row& r : Rows(Program(), QStringLiteral("SELECT VNumberMask, Output FROM TQS_DEVICE_FAMILIES")))
    {
        masks.insert(r[0].toString());
        outputs[r[0].toString()] = r[1].toString();
    }
    // An output list may name several families separated by ";" or "/", so "A;B/C" is checked as
    // A, B and C. Empty parts are dropped, which lets a family without outputs pass.
    for (const auto& [mask, output] : outputs)
        for (const QString& token : output.split(QRegularExpression(QStringLiteral("[;/]")), Qt::SkipEmptyParts))
            EXPECT_TRUE(masks.contains(token)) << mask.toStdString() << " -> " << token.toStdString();

    // Type names are stored once per language, so the ids are reduced to a set before the lookup.
    QSet<int> types;
    for (const Row& r : Rows(Program(), QStringLiteral("SELECT DISTINCT TQS_ID FROM TQS_Type")))
        types.insert(r[0].toInt());
    const auto families = Rows(Selection(), QStringLiteral("SELECT Id, VNumberMask, TypeId, en_name, de_name, fr_name, "
                                                           "Picture FROM DeviceFamilies ORDER BY Id"));
    ASSERT_GE(families.size(), 6u);
    for (const Row& f : families)
    {
        SCOPED_TRACE(f[1].toString().toStdString());
        const QRegularExpression sep(QStringLiteral("[;/]"));
        // Empty parts are kept here, unlike in the output lists, so a trailing separator or an
        // empty mask produces an empty token that must itself be a known mask.
        for (const QString& token : f[1].toString().split(sep))
            EXPECT_TRUE(masks.contains(token)) << token.toStdString();
        // The type ids are a list in text form. A token that is not a number converts to 0 and
        // then passes only if a type 0 exists.
        for (const QString& token : f[2].toString().split(sep))
            EXPECT_TRUE(types.contains(token.toInt())) << token.toStdString();
        for (int i = 3; i <= 5; ++i)
            EXPECT_FALSE(f[i].toString().isEmpty());
    }
    // the standard flow-range dialog finds the three model families by name
    for (const char* model : {"Brisa20", "Brisa21", "Brisa90"})
        EXPECT_EQ(Rows(Selection(), QStringLiteral("SELECT Id, TypeId FROM DeviceFamilies WHERE VNumberMask = '%1'")
                                        .arg(QLatin1String(model))).size(), 1u);
}

// Pictures: a 123 x 222 bitmap behind the object header, readable within the bytes the pages read.
TEST_F(DefaultDatabases, PicturesAreBitmapsOfTheListSize)
{
    // Gathers the pictures from both databases, from the program database only those of types with
    // GUI set, so that one loop can check them alike.
    std::vector<QByteArray> pictures;
    for (const Row& r : Rows(Program(), QStringLiteral("SELECT Picture FROM TQS_Type_Extra_Data WHERE GUI = -1")))
        pictures.push_back(r[0].toByteArray());
    for (const Row& r : Rows(Selection(), QStringLiteral("SELECT Picture FROM DeviceFamilies")))
        pictures.push_back(r[0].toByteArray());
    ASSERT_GE(pictures.size(), 13u);
    for (const QByteArray& blob : pictures)
    {
        ASSERT_LE(blob.size(), 109224);
        // Searches for the two-letter signature that starts a bitmap. Position 0 fails as well as
        // -1 for not found, since an object header must come first.
        const int bm = blob.indexOf("BM");
        ASSERT_GT(bm, 0) << "object header expected before the bitmap";
        // Makes sure that the reads below, which reach at most 26 bytes past the start of the
        // bitmap, stay inside the blob.
        ASSERT_GE(blob.size() - bm, 58);
        // Assembles a little-endian 32-bit number byte by byte, independent of alignment and of
        // the machine's byte order: 7B 00 00 00 gives 123. The top byte is made unsigned before
        // the shift because as an int a value from 0x80 up would reach the sign bit.
        const auto le32 = [&](int at) {
            const auto* p = reinterpret_cast<const unsigned char*>(blob.constData() + at);
            return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        };
        // The bitmap's file header takes 14 bytes, and the info header behind it starts with its
        // own size, 40, followed by width and height.
        const int info = bm + 14;
        EXPECT_EQ(le32(info), 40);
        EXPECT_EQ(le32(info + 4), 123);
        EXPECT_EQ(le32(info + 8), 222);
        // The file size stored at offset 2 must equal the bytes left in the blob, so the picture
        // is neither cut short nor followed by other data.
        EXPECT_EQ(le32(bm + 2), blob.size() - bm);
    }
}

// Checks the texts that are looked up by key and language, and the data link file beside the
// databases.
TEST_F(DefaultDatabases, SelectionMessagesAndDataLink)
{
    // Each of these keys must occur exactly once for each language, so a missing translation and a
    // duplicate both fail. Key is quoted in the SQL because it is also a keyword there.
    for (const char* key : {"Update_URL", "Email_Recipient", "Email_Subject", "Email_Body", "No_Device_found",
                            "Temperature_out_of_range", "Pressure_out_of_range", "Contact_for_out_of_range_data",
                            "Choose_Max_Flow", "No_1-10_Flowrange"})
        for (const char* lang : {"de", "en", "fr"})
            EXPECT_EQ(Rows(Selection(), QStringLiteral("SELECT Message FROM Messages WHERE \"Key\" = '%1' AND "
                                                       "Language = '%2'").arg(QLatin1String(key), QLatin1String(lang)))
                          .size(), 1u) << key << " " << lang;
    // For these two keys only the English entry is required.
    for (const char* key : {"Email_Recipient_PRT", "Support_Email"})
        EXPECT_EQ(Rows(Selection(), QStringLiteral("SELECT Message FROM Messages WHERE \"Key\" = '%1' AND "
                                                   "Language = 'en'").arg(QLatin1String(key))).size(), 1u) << key;
    // Looks for a backslash followed by the letter n as two characters in the stored text, not for
    // a real line break.
    EXPECT_TRUE(Scalar(Selection(), "SELECT Message FROM Messages WHERE \"Key\" = 'Email_Body' AND Language = 'en'")
                    .toString().contains(QLatin1String("\\n")));

    // The data link must open with its section name and refer to the database by bare file name,
    // without a directory in front.
    QFile udl(kBinDir + QStringLiteral("/TQS32DB.udl"));
    ASSERT_TRUE(udl.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(udl.readAll());
    EXPECT_TRUE(text.startsWith(QLatin1String("[oledb]")));
    EXPECT_TRUE(text.contains(QLatin1String("Data Source=TQS32DB.mdb")));
    // Sorted by date and, for equal dates, by revision. Only the presence of a text is required,
    // not a certain number.
    EXPECT_FALSE(Scalar(Program(), "SELECT Revision FROM TQS_REVISIONS ORDER BY RevisionDate DESC, Revision DESC")
                     .toString().isEmpty());
}
}  // namespace
