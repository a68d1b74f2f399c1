// The production database's schema: the resource, its reading, the creation statements, and the
// check of a live database on both engines.
#include "ProductionDbFixture.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{
// The order is part of the expectation: the resource test compares entry i with the i-th table
// read from the schema. tqs_calibration_data is not in this list because CreateTables makes it in
// addition to the schema's tables, so the tests count and drop it by name.
const char* const kSchemaTables[] = {
    "tqs_orders",          "tqs_orders_device",          "tqs_orders_security",     "tqs_orders_revisions",
    "tqs_orders_calculations", "tqs_orders_physical_data", "tqs_orders_physical_values", "tqs_orders_flow_data",
    "tqs_orders_result_data", "tqs_orders_result_values", "tqs_scales",              "tqs_scales_layers",
    "tqs_devices",         "tqs_scales_scales",          "tqs_scales_data",         "tqs_scales_variables",
    "tqs_scales_properties", "tqs_transmitters_variables", "tqs_record_locks",
};

// Each call writes the same file name, and opening with WriteOnly truncates it, so a later schema
// replaces the earlier one in the directory. The QFile closes in its destructor, so the text is on
// disk before the caller loads the returned path.
QString WriteSchema(const TestSupport::TempDir& dir, const char* xml)
{
    const QString path = dir.File("schema.xml");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(xml);
    return path;
}
} // namespace

TEST(ProductionSchema, ResourceHoldsTheNineteenTablesWithTheKeyColumnsFirst)
{
    CTqsProductionDb db;
    const auto& tables = db.GetTables();
    // A fatal assertion, since the loop below indexes kSchemaTables by the position in tables.
    ASSERT_EQ(tables.size(), std::size(kSchemaTables));
    for (size_t i = 0; i < tables.size(); ++i)
    {
        EXPECT_EQ(tables[i].Name, QString::fromLatin1(kSchemaTables[i]));
        // Also fatal, as the next lines read Fields[0] to Fields[3]. The third column is checked
        // here by type only; its name POSI is covered by the key clause, which is compared as an
        // open prefix so that tables may add further key columns.
        ASSERT_GE(tables[i].Fields.size(), 4u);
        EXPECT_EQ(tables[i].Fields[0].Name, "BARC");
        EXPECT_EQ(tables[i].Fields[1].Name, "KOMN");
        EXPECT_EQ(tables[i].Fields[2].Type, DBTYPE_I2);
        EXPECT_EQ(tables[i].Fields[3].Name, "Revision");
        EXPECT_TRUE(tables[i].KeyDefinitions.startsWith("PRIMARY KEY (BARC, KOMN, POSI, Revision"));
    }
    // The whole text pins how a statement is put together: the length goes into the definition's
    // placeholder, giving VARCHAR(9), and the key clause follows the last column.
    EXPECT_EQ(CTqsProductionDb::BuildCreateStatement(tables[0]),
              "CREATE TABLE tqs_orders (BARC VARCHAR(9) NOT NULL, KOMN VARCHAR(9) NOT NULL, POSI SMALLINT NOT NULL, "
              "Revision INT NOT NULL, YearIdx SMALLINT, RevisionIdx SMALLINT, Remarks TEXT, WriteProtected INT, "
              "PRIMARY KEY (BARC, KOMN, POSI, Revision))");
    const TableDefinition& locks = tables.back();
    EXPECT_EQ(locks.Fields.back().Name, "LockingTime");
    EXPECT_EQ(locks.Fields.back().Type, DBTYPE_DBTIMESTAMP);
}

TEST(ProductionSchema, ReadsTypeNamesLengthsAndKeyClauses)
{
    struct Case
    {
        // Type names are matched without regard to case, so dbtype_r8 gives 5. VARCHAR and the
        // empty name are no known type names and fall back to 129, the value of DBTYPE_STR.
        const char* name;
        uint16_t type;
    } cases[] = {{"DBTYPE_I2", 2}, {"dbtype_r8", 5}, {"DBTYPE_WSTR", 130}, {"DBTYPE_DBTIMESTAMP", 135},
                 {"DBTYPE_STR", 129}, {"VARCHAR", 129}, {"", 129}, {"DBTYPE_BYTES", 128}};
    for (const Case& c : cases)
        EXPECT_EQ(CTqsProductionDb::ParseTypeName(c.name), c.type) << c.name;

    TestSupport::TempDir dir;
    CTqsProductionDb db;
    EXPECT_FALSE(db.LoadSchemaFile(dir.File("missing.xml")));
    EXPECT_EQ(db.GetTables().size(), std::size(kSchemaTables)); // a failed load keeps the schema
    EXPECT_FALSE(db.ParseSchema(nullptr));
    // Covers the lenient paths of the reader: an element other than table is passed over, a
    // missing length counts as 0, and "12x" yields its leading digits, 12. The empty key clause
    // must leave no trailing comma in the statement.
    const char* const schema = R"xml(<dbstructure><other/>
        <table name="t1" keydefinitions="">
          <field name="a" definition="VARCHAR(%d) NOT NULL" type="dbtype_str"/>
          <field name="b" definition="CHAR(%d)" length="12x" type="DBTYPE_I4"/>
        </table></dbstructure>)xml";
    ASSERT_TRUE(db.LoadSchemaFile(WriteSchema(dir, schema)));
    ASSERT_EQ(db.GetTables().size(), 1u);
    const TableDefinition& t = db.GetTables()[0];
    EXPECT_EQ(t.Fields[0].Length, 0);
    EXPECT_EQ(t.Fields[1].Length, 12);
    EXPECT_EQ(t.Fields[1].Type, DBTYPE_I4);
    EXPECT_EQ(CTqsProductionDb::BuildCreateStatement(t), "CREATE TABLE t1 (a VARCHAR(0) NOT NULL, b CHAR(12))");
}

// With an empty table list both calls succeed although no database was opened, and the calibration
// points table is not asked for either.
TEST(ProductionSchema, AModuleWithoutTheSchemaChecksAndCreatesNothing)
{
    CTqsProductionDb db;
    db.ClearSchema();
    EXPECT_TRUE(db.CheckTables());
    EXPECT_TRUE(db.CreateTables());
}

class ProductionSchemaDb : public ProductionDbFixture
{
protected:
    void SetUp() override
    {
        // Cleared before the base set-up runs, so that these tests begin without the tables and
        // can create them themselves.
        m_createTables = false;
        ProductionDbFixture::SetUp();
    }
};

TEST_P(ProductionSchemaDb, CreatesWhatIsMissingAndAcceptsWhatTheEngineReports)
{
    EXPECT_FALSE(Db().CheckTables());
    ASSERT_TRUE(Db().CreateTables());
    EXPECT_TRUE(Db().CheckTables());
    for (const char* table : kSchemaTables)
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_calibration_data"), 0);

    // A second creation leaves the tables alone; a table that went missing is created again.
    ASSERT_TRUE(Exec("INSERT INTO tqs_orders (BARC, KOMN, POSI, Revision) VALUES ('1', '2', 3, 0)"));
    // One table from the schema and the one outside it are dropped, so both ways of creating a
    // table are repeated.
    ASSERT_TRUE(Exec("DROP TABLE tqs_record_locks"));
    ASSERT_TRUE(Exec("DROP TABLE tqs_calibration_data"));
    EXPECT_FALSE(Db().CheckTables());
    EXPECT_TRUE(Db().CreateTables());
    EXPECT_TRUE(Db().CheckTables());
    // The row inserted above is still there, so the second CreateTables did not rebuild
    // tqs_orders.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqs_orders"), 1);
}

TEST_P(ProductionSchemaDb, CheckComparesNamesExactlyAndTypesByKind)
{
    // Texts may come back as wide texts or long texts, dates as any date type; extra columns count
    // for nothing.
    ASSERT_TRUE(Exec("CREATE TABLE t_kinds (a VARCHAR(5), b TEXT, c DATE, d DATETIME, e INT, extra DOUBLE)"));
    TestSupport::TempDir dir;
    const char* const schemas[] = {
        R"xml(<dbstructure><table name="t_kinds">
             <field name="a" type="DBTYPE_STR"/><field name="b" type="DBTYPE_STR"/>
             <field name="c" type="DBTYPE_DATE"/><field name="d" type="DBTYPE_DBTIMESTAMP"/>
             <field name="e" type="DBTYPE_I4"/></table></dbstructure>)xml",
        R"xml(<dbstructure><table name="t_kinds"><field name="A" type="DBTYPE_STR"/></table></dbstructure>)xml",
        R"xml(<dbstructure><table name="t_kinds"><field name="e" type="DBTYPE_I2"/></table></dbstructure>)xml",
        R"xml(<dbstructure><table name="t_kinds"><field name="a" type="DBTYPE_I4"/></table></dbstructure>)xml",
        R"xml(<dbstructure><table name="t_missing"><field name="a" type="DBTYPE_I4"/></table></dbstructure>)xml",
        R"xml(<dbstructure><table name="t_kinds;drop"><field name="a" type="DBTYPE_STR"/></table></dbstructure>)xml",
    };
    // In schema order: matching kinds pass despite the extra column; then "A" against column a, I2
    // against an INT, I4 against a VARCHAR, an absent table and a table name containing a
    // semicolon each fail.
    const bool expected[] = {true, false, false, false, false, false};
    for (size_t i = 0; i < std::size(schemas); ++i)
    {
        ASSERT_TRUE(Db().LoadSchemaFile(WriteSchema(dir, schemas[i])));
        // Schema files do not carry the calibration points table, but the check looks at it after
        // the file's tables: it is there for each round, so only the file's tables decide.
        ASSERT_TRUE(Exec("CREATE TABLE tqs_calibration_data (BARC VARCHAR(9), KOMN VARCHAR(9), POSI SMALLINT, Revision INT, "
                         "CalibrationRevision INT, DeviceNo INT, ScaleNo INT, DataNo INT, FlowValue DOUBLE, SktValue DOUBLE, "
                         "IValue DOUBLE)"));
        EXPECT_EQ(Db().CheckTables(), expected[i]) << schemas[i];
        // Dropped again because the next round's plain CREATE TABLE would fail on an existing
        // table.
        ASSERT_TRUE(Exec("DROP TABLE tqs_calibration_data"));
    }
}

// Integer sizes count as different kinds: POSI is INT here, while the schema declares DBTYPE_I2,
// which is created as SMALLINT.
TEST_P(ProductionSchemaDb, AKeyColumnOfAnotherIntegerSizeFailsTheCheck)
{
    ASSERT_TRUE(Db().CreateTables());
    ASSERT_TRUE(Exec("DROP TABLE tqs_orders_device"));
    ASSERT_TRUE(Exec("CREATE TABLE tqs_orders_device (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, Revision INT)"));
    EXPECT_FALSE(Db().CheckTables());
}

// The TEST_P cases above need this instantiation to run; it supplies the engines as their
// parameter.
MIRENTOL_DB_ENGINES(ProductionSchemaDb);
