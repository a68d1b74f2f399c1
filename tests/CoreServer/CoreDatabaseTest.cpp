/*
 * Checks how the core finds and opens its database, loads it into the cache g_DB, and uses both
 * for calculations and result texts. The plain tests drive g_CoreDb over files written to a
 * temporary folder and close it themselves. Those on CoreEngineTest start from a loaded catalogue
 * and call Reload to load it again with further SQL statements. The connection, the cache and the
 * two activity counters are global, so a state that one test forces on them has to be undone
 * before other work can rely on them.
 */
#include "CoreFixture.h"
#include "ProgramInfo.h"
#include "Registry.h"

#include <QDir>
#include <QFile>

namespace
{
// Answers 1 when the cache is usable and 0 when it is not. The variant starts as text, so the type
// check proves that the call replaced it with an integer. A fresh core object is enough because
// the cache is shared.
int Status()
{
    CMirentol32CoreBase core;
    CVariant value("was text");
    core.GetDatabaseStatus(&value);
    EXPECT_EQ(value.GetType(), CVariant::Type::Int);
    return value.GetInt();
}
} // namespace

TEST(CoreDatabase, OpenAnswersTheFailureOfTheDatabase)
{
    TestSupport::TempDir dir;
    EXPECT_EQ(g_CoreDb.OpenFile(dir.File("none.mdb")), STG_E_FILENOTFOUND);
    // A file that exists but is no readable database gets another code than a missing one. The
    // ending .mdb does not matter, as the databases written below carry it too.
    EXPECT_EQ(g_CoreDb.OpenFile(dir.Write("jet.mdb", QByteArray("Standard Jet DB").repeated(200))), STG_E_INVALIDHEADER);

    struct Case
    {
        QStringList change;
        HRESULT expected;
    };
    // A required table that is missing altogether and one whose columns do not fit are told apart
    // by their codes.
    const Case cases[] = {
        {{"DROP TABLE TQS_BrisaGlassLength"}, DB_E_NOTABLE},
        {{"DROP TABLE TQS_DEVICE_FAMILIES",
          "CREATE TABLE TQS_DEVICE_FAMILIES (DeviceFamily INTEGER, VNumberMask TEXT, Output TEXT, SortOrder INTEGER)"},
         DB_E_PARAMNOTOPTIONAL},
        {{}, S_OK},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const QString path = dir.File(QStringLiteral("db%1.mdb").arg(++n));
        ASSERT_TRUE(CoreFixture::WriteDatabase(path, CoreFixture::CatalogueStatements() + c.change));
        EXPECT_EQ(g_CoreDb.OpenFile(path), c.expected) << c.change.join(';').toStdString();
        // A failed open must leave the connection closed, so IsOpen has to agree with the result
        // each time.
        EXPECT_EQ(g_CoreDb.IsOpen(), c.expected == S_OK);
    }
    // Relies on the successful case being the last one, which leaves its database open.
    EXPECT_EQ(g_CoreDb.GetRevision(), "1.0.4");
    g_CoreDb.Close();
}

TEST(CoreDatabase, OpensTheDatabaseBesideTheProgram)
{
    TestSupport::TempDir dir;
    QDir().mkpath(dir.File("Release"));
    // Places the program in a subfolder while the database is written one level above it, so the
    // search has to reach the parent of the program's folder.
    Platform::OverrideExecutablePath(dir.File("Release/Mirentol32_Core"));
    EXPECT_EQ(g_CoreDb.OpenCoreDatabase(), STG_E_FILENOTFOUND);
    ASSERT_TRUE(CoreFixture::WriteDatabase(dir.File("TQS32DB.mdb"), CoreFixture::CatalogueStatements()));
    EXPECT_EQ(g_CoreDb.OpenCoreDatabase(), S_OK);
    g_CoreDb.Close();

    // The data link in the folder of the registry value names another database.
    TestSupport::TempDir linked;
    // The added revision 9.9 marks this database. The one beside the program still exists and
    // would answer 1.0.4, so the revision shows which of the two was opened.
    ASSERT_TRUE(CoreFixture::WriteDatabase(linked.File("catalogue.db"),
                                           CoreFixture::CatalogueStatements() +
                                               QStringList{"INSERT INTO TQS_REVISIONS VALUES ('9.9', '2030-01-01')"}));
    // The data source is a bare file name, which is taken relative to the folder of the link file.
    linked.Write("TQS32DB.udl", "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                "Provider=SQLite;Data Source=catalogue.db\r\n");
    ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine,
                                                 QStringLiteral("SOFTWARE\\TERVAN\\TQS32-Core"), QStringLiteral("Path"),
                                                 linked.Path()));
    EXPECT_EQ(g_CoreDb.OpenCoreDatabase(), S_OK);
    EXPECT_EQ(g_CoreDb.GetRevision(), "9.9");
    // The registry value and the executable path would outlast this test and lead later opens to
    // folders of its own.
    Platform::CRegistry::DeleteValue(Platform::RegHive::LocalMachine, QStringLiteral("SOFTWARE\\TERVAN\\TQS32-Core"),
                                     QStringLiteral("Path"));
    Platform::OverrideExecutablePath(QString());
    g_CoreDb.Close();

    // Without a database the cache cannot be loaded and calculations are refused.
    CMirentol32CoreBase core;
    EXPECT_TRUE(FAILED(core.UpdateDatabase(nullptr)));
    EXPECT_EQ(Status(), 0);
}

TEST_F(CoreEngineTest, LoadsTheCacheInQueryOrder)
{
    EXPECT_EQ(Status(), 1);
    ASSERT_EQ(g_DB.m_DeviceData.size(), 8u);
    EXPECT_EQ(g_DB.m_DeviceData[0].Id, 1); // liquids first, preferred first
    EXPECT_EQ(g_DB.m_DeviceData[0].Liquid, -1);
    EXPECT_EQ(g_DB.m_DeviceData[0].BrisaGL_max, 120.0); // with the glass-length offset
    EXPECT_EQ(g_DB.m_DeviceData.back().Id, 4);          // the gas device last
    const DeviceDataRecord& horizontal = g_DB.m_DeviceData[g_DB.FindDeviceIndex(7)];
    EXPECT_EQ(horizontal.FloatMass, 1000.0);
    EXPECT_EQ(horizontal.FloatDensity, 1000.0);
    ASSERT_EQ(g_DB.m_ARU_Tables.size(), 2u);
    // x counts the delta column with the three Ru columns, and y counts the header row with the
    // four data rows.
    EXPECT_EQ(g_DB.m_ARU_Tables[0].x, 4);
    EXPECT_EQ(g_DB.m_ARU_Tables[0].y, 5);
    EXPECT_EQ(g_DB.m_ARU_Tables[1].TableName, "ARU_MISSING"); // listed without a table: empty
    EXPECT_EQ(g_DB.m_ARU_Tables[1].y, 0);
    EXPECT_EQ(g_DB.m_DeviceFamilies.size(), 8u);
    EXPECT_EQ(g_DB.m_ScaleLengthData.size(), 4u);
    EXPECT_EQ(m_core.UpdateDatabase(nullptr), S_OK); // a second load frees and reloads
    EXPECT_EQ(g_DB.m_DeviceData.size(), 8u);
}

TEST_F(CoreEngineTest, LoadsGridsAndCurvesOfAnySize)
{
    QString create = QStringLiteral("CREATE TABLE ARU_BIG (Delta REAL");
    QString header = QStringLiteral("INSERT INTO ARU_BIG VALUES (0");
    for (int c = 1; c <= 12; ++c)
    {
        // Grid columns are named by their number padded to three digits, "001" to "012" here.
        create += QStringLiteral(", \"%1\" REAL").arg(c, 3, 10, QLatin1Char('0'));
        // The header row holds the Ru values, here 1 to 12, behind a 0 in the delta column.
        header += QStringLiteral(", %1").arg(c);
    }
    QStringList extra = {create + ")", header + ")", "INSERT INTO TQS_ARU_TABLES VALUES ('ARU_BIG', '')",
                         "DELETE FROM TQS_TEMPERATURE_CORRECTION",
                         "INSERT INTO TQS_TEMPERATURE_CORRECTION VALUES (5, 30, 3), (2, 20, 2), (5, 10, 1), "
                         "(2, 10, 1), (5, 20, 2)"};
    for (int r = 1; r < 40; ++r)
    {
        QString row = QStringLiteral("INSERT INTO ARU_BIG VALUES (%1").arg(r);
        for (int c = 1; c <= 12; ++c)
            row += QStringLiteral(", %1").arg(r * c);
        extra << row + ")";
    }
    ASSERT_EQ(Reload(extra), S_OK);
    const AruTable& big = g_DB.m_ARU_Tables.back();
    EXPECT_EQ(big.x, 13);
    EXPECT_EQ(big.y, 40);
    // The row index comes first and both count from the header, so this is the last cell: 39 * 12
    // = 468.
    EXPECT_EQ(big.At(39, 12), 39.0 * 12);
    // The correction rows went in with types 5 and 2 mixed and deltas out of order. They come out
    // as one table for each type, types ascending and deltas sorted with their factors.
    ASSERT_EQ(g_DB.m_TC_Tables.size(), 2u);
    EXPECT_EQ(g_DB.m_TC_Tables[0].TemperatureCorrectionTypeId, 2);
    EXPECT_EQ(g_DB.m_TC_Tables[0].Delta, (std::vector<double>{10, 20}));
    EXPECT_EQ(g_DB.m_TC_Tables[1].Delta, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(g_DB.m_TC_Tables[1].CorrectionFactor, (std::vector<double>{1, 2, 3}));
}

TEST_F(CoreEngineTest, ARowWithoutIdEndsTheDeviceData)
{
    // The new row has Id 0 and comes fourth in load order. Loading stops there without an error,
    // so the devices behind it are missing although Reload returns S_OK.
    ASSERT_EQ(Reload({QLatin1String(
                  "INSERT INTO TQS_DEVICE_DATA VALUES (0, 0, -1, 1, 'V1Z', 11, 0, 21, 31, 100, 2, 0, 'ARU_A', 0, "
                  "70, 0, 50, 0, 15, 0.01, 1, 0, 0, 7, 1)")}),
              S_OK);
    ASSERT_EQ(g_DB.m_DeviceData.size(), 3u); // device 1, 'V1B?', 'V1H', then the row without Id
    EXPECT_EQ(g_DB.m_DeviceData[2].V_Number, "V1H");
}

TEST_F(CoreEngineTest, AMisnamedGridColumnLeavesTheCacheUnusable)
{
    // Grid columns have to be numbered without a gap, and here "003" stands where "002" is due.
    // One bad grid makes the whole cache unusable, not just that table.
    ASSERT_EQ(Reload({"CREATE TABLE ARU_BAD (Delta REAL, \"001\" REAL, \"003\" REAL)",
                      "INSERT INTO ARU_BAD VALUES (0, 1, 2)", "INSERT INTO TQS_ARU_TABLES VALUES ('ARU_BAD', '')"}),
              Mirentol32Core::E_DATABASE_LAYOUT);
    EXPECT_EQ(Status(), 0);
    Set("WantErrors", true);
    SetLiquid();
    // The call itself succeeds; the refusal is found in the ErrorCode of the result.
    EXPECT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);
    EXPECT_EQ(Int(0, "ErrorCode"), CORE_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Reload(), S_OK);
    EXPECT_EQ(Status(), 1);
}

TEST_F(CoreEngineTest, LoadingAndCalculatingExcludeEachOther)
{
    SetLiquid();
    Set("WantErrors", true);
    {
        std::lock_guard<std::mutex> guard(g_DatabaseLock);
        // Stands in for a calculation under way. The counters are shared between threads, so they
        // are changed under g_DatabaseLock, which is released again before the engine is called.
        ++g_ActiveCalculations;
    }
    EXPECT_EQ(m_core.UpdateDatabase(nullptr), E_ABORT);
    CVariant count;
    m_core.GetActiveCalculationsCount(&count);
    EXPECT_EQ(count, CVariant(int32_t(1)));
    {
        std::lock_guard<std::mutex> guard(g_DatabaseLock);
        --g_ActiveCalculations;
        // Changes over to a running update under a single lock, so there is no moment in which
        // both counters are zero.
        ++g_DatabaseUpdate;
    }
    // A running update shuts out a second update as well as calculations.
    EXPECT_EQ(m_core.UpdateDatabase(nullptr), E_ABORT);
    EXPECT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);
    EXPECT_EQ(Int(0, "ErrorCode"), CORE_ERR_UPDATE_RUNNING);
    EXPECT_EQ(Int(0, "IsStandardDevice"), 0);
    {
        std::lock_guard<std::mutex> guard(g_DatabaseLock);
        --g_DatabaseUpdate;
    }
    EXPECT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);
    EXPECT_EQ(Int(0, "ErrorCode"), 0);
    m_core.GetActiveCalculationsCount(&count);
    // Calculations take themselves out of the count when they end, including the refused one.
    EXPECT_EQ(count, CVariant(int32_t(0)));
}

TEST_F(CoreEngineTest, RevisionAndCatalogueNames)
{
    CVariant value;
    // The database version belongs to no result, so the index -1 works before anything has been
    // calculated.
    EXPECT_EQ(m_core.GetResultVariable(-1, "DbVersion", &value), S_OK);
    EXPECT_EQ(value.GetString(), "1.0.4");

    SetLiquid();
    Set("TypeDbId", int32_t(5));
    ASSERT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);
    const struct
    {
        const char* language;
        const char* cone;
        const char* material;
    } cases[] = {{"english", "Cone K11", "Stainless steel"},
                 {"GERMAN", "Konus K11", "Edelstahl"},
                 {"x' OR '1'='1", "", ""},
                 {"", "", ""}};
    for (const auto& c : cases)
    {
        // The language takes effect when a text is fetched, so one calculation serves all rows.
        // Its case is ignored, and an unknown name, with quotes or without, gives empty texts.
        Set("Language", c.language);
        EXPECT_EQ(Text(0, "ConeName"), c.cone);
        EXPECT_EQ(Text(0, "FloatMaterialId"), c.material);
    }
    Set("Language", "english");
    EXPECT_EQ(Text(0, "FloatName"), "Float S21");
    EXPECT_EQ(Int(0, "ConeSizeDbId"), 3);

    ASSERT_EQ(Reload({"DELETE FROM TQS_REVISIONS"}), S_OK);
    EXPECT_EQ(m_core.GetResultVariable(0, "DbVersion", &value), S_OK);
    EXPECT_EQ(value.GetString(), "?");
}

TEST_F(CoreEngineTest, NamesChooseIdsByTheirBeginning)
{
    const struct
    {
        const char* input;
        const char* name;
        // The id the name must resolve to, or -1 when no catalogue name begins with the input.
        int id;
    } cases[] = {{"ConeName", "Konus K1", 11}, // several start so: the first row
                 {"ConeId", "Konus K12", 12},
                 {"ConeName", "Kegel", -1},
                 {"ConeName", "' OR 1=1 --", -1},
                 {"FloatName", "Float", 21},
                 {"FloatMaterialName", "Stainless", 31}};
    for (const auto& c : cases)
    {
        m_core.ClearResults(nullptr);
        SetLiquid();
        EXPECT_EQ(Set(c.input, c.name), S_OK);
        // The chosen id filters the catalogue calculation.
        const HRESULT count = m_core.CalculateRaw(nullptr);
        if (c.id == -1)
        {
            EXPECT_EQ(count, 4) << c.name; // no such name: every device
            continue;
        }
        for (const CoreResult& r : Results())
        {
            // rfind with position 0 tests for a prefix. FloatMaterial has to be tried before the
            // plain float id, because both kinds of input begin with "Float".
            const int id = std::string(c.input).rfind("Cone", 0) == 0 ? r.ConeDbId
                           : std::string(c.input).rfind("FloatMaterial", 0) == 0 ? r.FloatMaterialDbId
                                                                                  : r.FloatDbId;
            EXPECT_EQ(id, c.id) << c.name;
        }
        EXPECT_EQ(count > 0, c.id != 12) << c.name; // the cone-12 device fails
    }
    // A float material by name also sets the language when none was given.
    m_core.ClearResults(nullptr);
    Set("FloatMaterialName", "Stainless");
    EXPECT_EQ(CMirentol32CoreBaseTestAccess::Language(m_core), "english");
    Set("Language", "german");
    // "Stainless" matches an English name, yet a language that was set explicitly stays as it is.
    Set("FloatMaterialName", "Stainless");
    EXPECT_EQ(CMirentol32CoreBaseTestAccess::Language(m_core), "german");
}
