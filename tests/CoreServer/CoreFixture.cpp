/*
 * Writes the small catalogue as SQL statements into an SQLite file and runs the calculation core
 * on it. A reload passes through three stages: the statements go into a new file, the global
 * g_CoreDb opens that file, and UpdateDatabase on m_core loads its tables into the core's cache.
 * The set helpers then fill m_core's inputs by name, and the read helpers fetch results by index
 * and name, reporting a wrong type as a test failure. Because g_CoreDb outlives a single test, it
 * is closed before each reload and after each test.
 */
#include "CoreFixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
// Device columns in the order of the inserts below.
const char* const kDeviceColumns =
    "INSERT INTO TQS_DEVICE_DATA (Id, Standard, Liquid, DeviceFamily, V_Number, ConeId, StandardVF, FloatId, "
    "FloatMaterialId, PressureDrop, MinPressure, DampRequired, ARU_Table, D_Max_Max_Percent, D_Max_Max, "
    "D_Max_Min_Percent, D_Max_Min, D_Min_Percent, D_Min, Ru_Min, Ru_Max, Prefer, BrisaGlassLengthOffset, FlowUnit, "
    "BrisaGlassLengthId) VALUES ";
} // namespace

// The order of the list matters: tables are created before rows go in. Callers run the statements
// one at a time, append their own after them, or pick some out by the table name in the text, so a
// statement should keep to one table. Yes/no columns such as Standard, Liquid and IsHorizontal
// hold -1 for yes and 0 for no.
QStringList CoreFixture::CatalogueStatements()
{
    // Each device row is this head plus one bracket of 25 values, so a column added to the head
    // needs a value in all eight rows. The row of device 1 ends in 1, 20, 7, 1: Prefer 1,
    // BrisaGlassLengthOffset 20, FlowUnit 7, BrisaGlassLengthId 1.
    const QString device = QLatin1String(kDeviceColumns);
    return {
        "CREATE TABLE TQS_DEVICE_DATA (Id INTEGER, Standard INTEGER, Liquid INTEGER, DeviceFamily INTEGER, "
        "V_Number TEXT, ConeId INTEGER, StandardVF REAL, FloatId INTEGER, FloatMaterialId INTEGER, PressureDrop REAL, "
        "MinPressure REAL, DampRequired REAL, ARU_Table TEXT, D_Max_Max_Percent REAL, D_Max_Max REAL, "
        "D_Max_Min_Percent REAL, D_Max_Min REAL, D_Min_Percent REAL, D_Min REAL, Ru_Min REAL, Ru_Max REAL, "
        "Prefer INTEGER, BrisaGlassLengthOffset INTEGER, FlowUnit INTEGER, BrisaGlassLengthId INTEGER)",
        "CREATE TABLE TQS_FLOAT_DATA ([Float] INTEGER, FloatMaterial INTEGER, FloatDiameter REAL, FloatMass REAL, "
        "FloatDensity REAL, IsHorizontal INTEGER)",
        "CREATE TABLE TQS_Type_Extra_Data (Id INTEGER, BrisaGL_min REAL, BrisaGL_max REAL)",
        "CREATE TABLE TQS_ARU_TABLES (TableName TEXT, Description TEXT)",
        "CREATE TABLE TQS_DEVICE_FAMILIES (DeviceFamily INTEGER, VNumberMask TEXT, Output TEXT, FK_Type INTEGER, "
        "SortOrder INTEGER)",
        "CREATE TABLE TQS_TEMPERATURE_CORRECTION (TemperatureCorrectionTypeId INTEGER, Delta REAL, "
        "CorrectionFactor REAL)",
        "CREATE TABLE TQS_BrisaGlassLength (DeviceFamily INTEGER, IsLiquid INTEGER, ConeId INTEGER, FloatId INTEGER, "
        "mm REAL, DELTA REAL, Q REAL)",
        "CREATE TABLE TQS_REVISIONS (Revision TEXT, RevisionDate TEXT)",
        "CREATE TABLE TQS_DEVICE_VARIANTS (DeviceDataId INTEGER, TypeId INTEGER, ConeSizeId INTEGER, "
        "FloatMaterialId INTEGER)",
        "CREATE TABLE TQS_Type_TP_Range (FK_Type INTEGER, FK_PipeSize INTEGER, FK_FloatMaterial INTEGER, "
        "T_MinMin REAL, T_MinMax REAL, T_MaxMin REAL, T_MaxMax REAL, P_MaxMin REAL, P_MaxMax REAL)",
        "CREATE TABLE TQS_FloatMaterial_Extra_Data (FloatMaterialId INTEGER, TemperatureCorrectionTypeId INTEGER)",
        "CREATE TABLE TQS_Float_Extra_Data (TQS_ID INTEGER, TemperatureCorrection INTEGER)",
        "CREATE TABLE Mas_Language (ID INTEGER, Description TEXT)",
        "CREATE TABLE Mas_Cone (ID INTEGER, Description TEXT)",
        "CREATE TABLE TQS_Cone (TQS_ID INTEGER, FK_Description INTEGER, FK_Language INTEGER)",
        "CREATE TABLE Mas_Float (ID INTEGER, Description TEXT)",
        "CREATE TABLE TQS_Float (TQS_ID INTEGER, FK_Description INTEGER, FK_Language INTEGER)",
        "CREATE TABLE Mas_FloatMaterial (ID INTEGER, Description TEXT)",
        "CREATE TABLE TQS_FloatMaterial (TQS_ID INTEGER, FK_Description INTEGER, FK_Language INTEGER)",
        "CREATE TABLE TQS_Pipesize_Float (FK_Float INTEGER, FK_Pipesize INTEGER)",
        "CREATE TABLE ARU_A (Delta REAL, [001] REAL, [002] REAL, [003] REAL)",

        // Floats: 21 steel (D 10, m 20, rhoF 8), 22 light (rhoF 1.2), 23 horizontal.
        "INSERT INTO TQS_FLOAT_DATA VALUES (21, 31, 10, 20, 8, 0), (22, 32, 10, 5, 1.2, 0), (23, 31, 10, 7, 7, -1)",
        "INSERT INTO TQS_Type_Extra_Data VALUES (1, 20, 100), (2, 0, 0)",
        // Liquid devices of family 1 (1: normal, 2: float too light, 3: standard, 7: horizontal float),
        // a gas device of family 2, devices of the output families 3 and 4 and of family 12.
        device + "(1, 0, -1, 1, 'V1A?', 11, 0, 21, 31, 100, 2, 0, 'ARU_A', 0, 70, 0, 50, 0, 15, 0.01, 1, 1, 20, 7, 1)",
        device + "(2, 0, -1, 1, 'V1B?', 12, 0, 22, 32, 100, 2, 0, 'ARU_A', 0, 70, 0, 50, 0, 15, 0.01, 1, 0, 0, 7, 1)",
        device + "(3, -1, -1, 1, 'V1S', 11, 250, 21, 31, 80, 2, 0, 'ARU_A', 0, 70, 0, 50, 0, 15, 0.01, 1, 0, 0, 7, 1)",
        device + "(4, 0, 0, 2, 'V2A1', 11, 0, 21, 31, 100, 2, 0, 'ARU_A', 0, 70, 0, 50, 0, 15, 0.001, 10, 0, 0, 2, 2)",
        device + "(5, 0, -1, 3, 'V3A', 13, 0, 21, 31, 100, 2, 0, 'ARU_A', 0, 70, 0, 50, 0, 15, 0.01, 1, 0, 0, 7, 2)",
        device + "(6, 0, -1, 4, 'V3B', 13, 0, 21, 31, 100, 2, 0, 'ARU_A', 0, 70, 0, 50, 0, 15, 0.01, 1, 0, 0, 7, 2)",
        device + "(7, 0, -1, 1, 'V1H', 11, 0, 23, 31, 100, 2, 0, 'ARU_A', 0, 70, 0, 50, 0, 15, 0.0001, 1, 0, 0, 7, 1)",
        device + "(8, 0, -1, 12, 'X1?', 11, 0, 21, 31, 100, 2, 0, 'ARU_A', 0, 70, 0, 50, 0, 15, 0.01, 1, 0, 0, 7, 2)",
        "INSERT INTO TQS_ARU_TABLES VALUES ('ARU_A', 'alpha over Ru'), ('ARU_MISSING', 'listed without a table')",
        // Ru 0.05, 0.1, 0.2 in the header row; alpha = delta times 0.010, 0.012, 0.016.
        "INSERT INTO ARU_A VALUES (0, 0.05, 0.1, 0.2), (10, 0.10, 0.12, 0.16), (20, 0.20, 0.24, 0.32), "
        "(40, 0.40, 0.48, 0.64), (80, 0.80, 0.96, 1.28)",
        "INSERT INTO TQS_DEVICE_FAMILIES VALUES (1, 'V1?""?', '', 5, 1), (3, 'V3A', '', 7, 2), (4, 'V3B', '', 8, 3), "
        "(9, 'V3', 'V3A;V3B', 9, 4), (2, 'V2*', '', 6, 5), (10, 'CY1', 'CY;V3A', 0, 6), (11, 'CY', 'CY1;V3B', 0, 7), "
        "(12, 'X1', 'X1A/X1B', 5, 8)",
        "INSERT INTO TQS_TEMPERATURE_CORRECTION VALUES (2, 10, 0.5), (2, 40, 1.0), (2, 80, 2.0)",
        "INSERT INTO TQS_BrisaGlassLength VALUES (1, -1, 11, 21, 20, 10, 1), (1, -1, 11, 21, 80, 40, 2), "
        "(1, -1, 11, 21, 160, 80, 3), (99, -1, 1, 1, 5, 10, 1)",
        "INSERT INTO TQS_REVISIONS VALUES ('1.0.3', '2024-01-01'), ('1.0.4', '2025-02-01')",
        "INSERT INTO TQS_DEVICE_VARIANTS VALUES (1, 5, 3, 31), (3, 5, 3, 31)",
        "INSERT INTO TQS_Type_TP_Range VALUES (5, 3, 31, -20, 0, 100, 150, 10, 16), (5, 0, 0, -50, -40, 200, 250, 40, 60)",
        "INSERT INTO TQS_FloatMaterial_Extra_Data VALUES (31, 2), (32, 0)",
        "INSERT INTO TQS_Float_Extra_Data VALUES (21, -1), (22, 0), (23, -1), (24, -1)",
        "INSERT INTO Mas_Language VALUES (1, 'German'), (2, 'English')",
        "INSERT INTO Mas_Cone VALUES (1, 'Konus K11'), (2, 'Cone K11'), (7, 'Konus K12')",
        "INSERT INTO TQS_Cone VALUES (11, 1, 1), (11, 2, 2), (12, 7, 1)",
        "INSERT INTO Mas_Float VALUES (3, 'Schwimmer S21'), (4, 'Float S21')",
        "INSERT INTO TQS_Float VALUES (21, 3, 1), (21, 4, 2)",
        "INSERT INTO Mas_FloatMaterial VALUES (5, 'Edelstahl'), (6, 'Stainless steel')",
        "INSERT INTO TQS_FloatMaterial VALUES (31, 5, 1), (31, 6, 2)",
        "INSERT INTO TQS_Pipesize_Float VALUES (21, 3)",
    };
}

// Expects a path where no catalogue exists yet, since CREATE TABLE fails on a table that is
// already there. A failure is reported in the running test and also returned, so the caller can
// stop before opening a half-written database.
bool CoreFixture::WriteDatabase(const QString& path, const QStringList& statements)
{
    bool ok = true;
    {
        // The handle lives in an inner block because Qt wants no QSqlDatabase or QSqlQuery left on
        // a connection when that connection is removed by name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture-writer"));
        db.setDatabaseName(path);
        ok = db.open();
        EXPECT_TRUE(ok) << db.lastError().text().toStdString();
        // The loop goes on after a failed statement, so one run reports every statement that
        // fails; ok stays false once it has been cleared.
        for (const QString& sql : statements)
        {
            QSqlQuery query(db);
            if (!query.exec(sql))
            {
                ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
                ok = false;
            }
        }
        db.close();
    }
    // Frees the fixed connection name for the next call, after the block has destroyed the
    // handles.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture-writer"));
    return ok;
}

// A fatal failure here makes GoogleTest skip the test body, so no test runs on a catalogue that
// did not load. ClearResults then gives m_core its default inputs.
void CoreEngineTest::SetUp()
{
    ASSERT_EQ(Reload(), S_OK);
    m_core.ClearResults(nullptr);
}

// Runs before the members are destroyed, so the database is closed while m_dir still exists.
void CoreEngineTest::TearDown() { g_CoreDb.Close(); }

// Returns E_FAIL when the file could not be written and the failing code when it could not be
// opened; otherwise UpdateDatabase decides. A test can therefore check how loading reacts to a
// damaged catalogue.
HRESULT CoreEngineTest::Reload(const QStringList& extra, const QStringList& removeTables)
{
    g_CoreDb.Close();
    static int s_generation = 0;
    // The counter is static and grows over all tests in the process, so a second reload within one
    // test gets a new file instead of meeting the tables of the first. The content is SQLite in
    // spite of the ending.
    m_path = m_dir.File(QStringLiteral("TQS32DB-%1.mdb").arg(++s_generation));
    QStringList statements = CoreFixture::CatalogueStatements();
    for (const QString& table : removeTables)
        statements.append(QStringLiteral("DROP TABLE %1").arg(table));
    // The extra statements come after the drops, so a test can remove a table and create it again
    // with other columns or rows.
    statements.append(extra);
    if (!CoreFixture::WriteDatabase(m_path, statements))
        return E_FAIL;
    const HRESULT hr = g_CoreDb.OpenFile(m_path);
    if (FAILED(hr))
        return hr;
    return m_core.UpdateDatabase(nullptr);
}

// SetInputVariable takes a pointer to a variant that is not const, hence the copy. The result is
// passed on unchecked: a misspelt name shows up only where the caller compares it with S_OK.
HRESULT CoreEngineTest::Set(const char* name, const CVariant& value)
{
    CVariant copy = value;
    return m_core.SetInputVariable(name, &copy);
}

// T is in kelvin, so 293 stands for 20 °C. Inputs not named here keep their values.
void CoreEngineTest::SetLiquid(double rhoValue, double etaValue)
{
    Set("IsLiquid", true);
    Set("rho", rhoValue);
    Set("eta", etaValue);
    Set("T", 293.0);
    Set("p", 2.0);
}

// Both standard switches must be off for the table and float given here to count. With density 8
// the float equals float 21 of the catalogue, so for rho 1 AlphaMRaw gives the square root of
// 0.875 * 20 = 17.5, about 4.183. IsFloatHorizontal is left as it was.
void CoreEngineTest::SetCustomFloat(double floatDensity)
{
    Set("UseStandardARU", false);
    Set("UseStandardFloat", false);
    Set("AlphaRuTable", "ARU_A");
    Set("FloatDiameter", 10.0);
    Set("FloatMass", 20.0);
    Set("FloatDensity", floatDensity);
}

// The type check is strict: a result delivered as an integer fails the test even if its value is
// right. The checks do not end the test, so the value is returned after a failure too.
double CoreEngineTest::Number(int index, const char* name)
{
    CVariant value;
    EXPECT_EQ(m_core.GetResultVariable(index, name, &value), S_OK) << name;
    EXPECT_EQ(value.GetType(), CVariant::Type::Double) << name;
    return value.GetDouble();
}

// Looser than Number, it accepts whatever ToInt can convert. The odd start value makes a number
// that was never filled in easy to spot in a failure message.
int CoreEngineTest::Int(int index, const char* name)
{
    CVariant value;
    EXPECT_EQ(m_core.GetResultVariable(index, name, &value), S_OK) << name;
    int32_t number = -12345;
    EXPECT_TRUE(value.ToInt(number)) << name;
    return number;
}

// Strict about the type like Number: a number is not turned into text here.
std::string CoreEngineTest::Text(int index, const char* name)
{
    CVariant value;
    EXPECT_EQ(m_core.GetResultVariable(index, name, &value), S_OK) << name;
    EXPECT_EQ(value.GetType(), CVariant::Type::String) << name;
    return value.GetString();
}
