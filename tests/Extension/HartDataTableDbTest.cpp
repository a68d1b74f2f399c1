// Enumeration tables from databases, on SQLite and MariaDB: the unit-table query with its
// placeholders, the program database's queries with the language bound as a value, names that
// could change a query refused, and the unit texts of the substance database.
#include "DbTestFixture.h"
#include "HartDataTable.h"
#include "SubstanceDb.h"
#include "TestSupport.h"

#include <QFile>

#include <algorithm>

using DbTest::DbTestFixture;

namespace
{
// The device-type query of the device page, as the plug-in passes it.
const QString kDeviceTypes = QStringLiteral(
    "SELECT TQS_Type.TQS_ID, Mas_Type.Description FROM ((TQS_Type INNER JOIN TQS_Type_Extra_Data ON TQS_Type.TQS_ID = "
    "TQS_Type_Extra_Data.Id) INNER JOIN Mas_Language ON TQS_Type.FK_Language = Mas_Language.ID) INNER JOIN Mas_Type ON "
    "TQS_Type.FK_Description = Mas_Type.ID WHERE (((Mas_Language.Description)=\"$LANGUAGE\") AND "
    "((TQS_Type_Extra_Data.[$DEVICE_TYPE])=True))");

// Flattens a table into sorted (code, "text|extradata") pairs, so one comparison covers all three
// parts of an entry. An entry with code 19, text "m³/h" and extra data "TQSID=7" becomes {19,
// "m³/h|TQSID=7"}.
std::vector<std::pair<int, QString>> Entries(const CHartDataTable& table)
{
    std::vector<std::pair<int, QString>> entries;
    for (int i = 0; i < table.GetCount(); ++i)
        entries.emplace_back(table.GetAt(i).idx, table.GetAt(i).text + QLatin1Char('|') + table.GetAt(i).extradata);
    // Pairs order by code first, then by text. Expected lists must be written in that order: 19,
    // 131, 138 below, although the rows go in as 138, 19, 131.
    std::sort(entries.begin(), entries.end());
    return entries;
}
} // namespace

// Gives each test a session holding one unit table and the four tables that kDeviceTypes joins.
// The expected entries in the tests follow from exactly these rows, so a changed row changes them
// too.
class HartDataTableDb : public DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the statements below would run on a session that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Exec("CREATE TABLE [Key_MDB_Factor_UFlowRate] ([ID] INTEGER PRIMARY KEY, [Dimension] VARCHAR(40), "
                         "[TavorDX] INTEGER)"));
        // The code -1 of "gal/s" is the row that a condition on the code has to drop; the other
        // three have codes the tests expect back.
        const struct
        {
            int id;
            const char* dimension;
            int code;
        } units[] = {{2, "l/h", 138}, {7, "m\u00B3/h", 19}, {9, "m\u00B3/min", 131}, {11, "gal/s", -1}};
        for (const auto& u : units)
            ASSERT_TRUE(Exec("INSERT INTO [Key_MDB_Factor_UFlowRate] ([ID], [Dimension], [TavorDX]) VALUES (?, ?, ?)",
                             {u.id, QString::fromUtf8(u.dimension), u.code}));
        ASSERT_TRUE(Exec("CREATE TABLE [Mas_Language] ([ID] INTEGER PRIMARY KEY, [Description] VARCHAR(10))"));
        ASSERT_TRUE(Exec("CREATE TABLE [Mas_Type] ([ID] INTEGER PRIMARY KEY, [Description] VARCHAR(40))"));
        ASSERT_TRUE(Exec("CREATE TABLE [TQS_Type] ([TQS_ID] INTEGER, [FK_Language] INTEGER, [FK_Description] INTEGER)"));
        ASSERT_TRUE(Exec("CREATE TABLE [TQS_Type_Extra_Data] ([Id] INTEGER PRIMARY KEY, [TavorDX] BOOLEAN)"));
        ASSERT_TRUE(Exec("INSERT INTO [Mas_Language] ([ID], [Description]) VALUES (1, 'DE'), (2, 'EN')"));
        ASSERT_TRUE(Exec("INSERT INTO [Mas_Type] ([ID], [Description]) VALUES (1, 'VX70'), (2, 'VX70 (en)'), (3, 'KL10')"));
        // Type 12 has a row for each language, with a different text in each, so the result shows
        // which language was applied. Type 13 exists in language 1 only.
        ASSERT_TRUE(Exec("INSERT INTO [TQS_Type] ([TQS_ID], [FK_Language], [FK_Description]) VALUES "
                         "(12, 1, 1), (12, 2, 2), (13, 1, 3)"));
        // Type 13 lacks the TavorDX flag. A query that ignored the flag would give "KL10" as a
        // second entry for "de".
        ASSERT_TRUE(Exec("INSERT INTO [TQS_Type_Extra_Data] ([Id], [TavorDX]) VALUES (12, ?), (13, ?)", {true, false}));
    }

    bool IsSkipped() const { return ::testing::Test::IsSkipped(); }
};

TEST_P(HartDataTableDb, UnitTablesGiveTheTransmittersCodesOnly)
{
    CHartDataTable table;
    // The entry's code is read from the TavorDX column, while the ID column ends up in the extra
    // data as TQSID. $IDX_FIELD stands for the code column: row 11 has an ID above 0 and is still
    // left out for its code -1.
    ASSERT_TRUE(table.LoadFromDatabase(&Session(), nullptr, QStringLiteral("Key_MDB_Factor_UFlowRate"), QStringLiteral("ID"),
                                       QStringLiteral("TavorDX"), QStringLiteral("Dimension"),
                                       QStringLiteral("[$TABLE].[$IDX_FIELD]>=0"), FALSE));
    EXPECT_EQ(Entries(table), (std::vector<std::pair<int, QString>>{{19, QStringLiteral("m\u00B3/h|TQSID=7")},
                                                                   {131, QStringLiteral("m\u00B3/min|TQSID=9")},
                                                                   {138, QStringLiteral("l/h|TQSID=2")}}));
    // Appending adds; a name that would reach outside its brackets is refused and changes nothing.
    ASSERT_TRUE(table.LoadFromDatabase(&Session(), nullptr, QStringLiteral("Key_MDB_Factor_UFlowRate"), QStringLiteral("ID"),
                                       QStringLiteral("TavorDX"), QStringLiteral("Dimension"), QString(), TRUE));
    // Without a condition all four rows come, "gal/s" included, and they join the three already
    // there: 3 + 4 = 7. Appending does not drop the entries that now occur twice.
    EXPECT_EQ(table.GetCount(), 7);
    EXPECT_FALSE(table.LoadFromDatabase(&Session(), nullptr, QStringLiteral("Key_MDB_Factor_UFlowRate]; DROP TABLE [Mas_Type"),
                                        QStringLiteral("ID"), QStringLiteral("TavorDX"), QStringLiteral("Dimension"), QString(), TRUE));
    EXPECT_EQ(table.GetCount(), 7);
    // With FALSE for append, a load that fails still empties the table, so no old entries pass for
    // the result of the new load.
    EXPECT_FALSE(table.LoadFromDatabase(&Session(), nullptr, QStringLiteral("NoSuchTable"), QStringLiteral("ID"),
                                        QStringLiteral("TavorDX"), QStringLiteral("Dimension"), QString(), FALSE));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_FALSE(table.LoadFromDatabase(nullptr, nullptr, QStringLiteral("Key_MDB_Factor_UFlowRate"), QStringLiteral("ID"),
                                        QStringLiteral("TavorDX"), QStringLiteral("Dimension"), QString(), FALSE));
}

TEST_P(HartDataTableDb, TheLanguageIsAValueOfTheQuery)
{
    // The database stores "DE" and "EN"; "de" and "En" must match them regardless of case.
    const struct
    {
        const char* language;
        std::vector<std::pair<int, QString>> entries;
    } cases[] = {
        {"de", {{12, QStringLiteral("VX70|TQSID=12")}}},
        {"En", {{12, QStringLiteral("VX70 (en)|TQSID=12")}}},
        {"fr", {}},
        // A language that tries to open the condition finds nothing instead of everything.
        {"DE\" OR \"1\"=\"1", {}},
        {"DE' OR '1'='1", {}},
    };
    for (const auto& c : cases)
    {
        CHartDataTable table;
        // A language without rows is a successful load with an empty table, not an error, so "fr"
        // must return true as well.
        ASSERT_TRUE(table.Load(&Session(), kDeviceTypes, QStringLiteral("TavorDX"), QString::fromUtf8(c.language), FALSE))
            << c.language;
        // For "de" the join reaches types 12 and 13 through language 1, and the flag leaves only
        // 12 with the text "VX70".
        EXPECT_EQ(Entries(table), c.entries) << c.language;
    }
    CHartDataTable table;
    // The device type becomes a column name, which cannot be bound as a value the way the language
    // is. A name with a closing bracket is therefore refused, and the load fails.
    EXPECT_FALSE(table.Load(&Session(), kDeviceTypes, QStringLiteral("TavorDX]=1 OR [TavorDX"), QStringLiteral("de"), FALSE));
    EXPECT_FALSE(table.Load(nullptr, kDeviceTypes, QStringLiteral("TavorDX"), QStringLiteral("de"), FALSE));
}

// The TEST_P bodies above run only for parameters their fixture is instantiated with; without this
// line they would check nothing.
MIRENTOL_DB_ENGINES(HartDataTableDb);

TEST(HartDataTableUnits, UnitTextsComeInTheSubstanceDatabasesForm)
{
    // Declared before the database object and therefore destroyed after it, when the database
    // object no longer exists.
    TestSupport::TempDir folder;
    // The test opens a copy, so whatever opening does to the file leaves the one in the binary
    // folder as it was.
    const QString copy = folder.File(QStringLiteral("Messstoffdatenbank.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIRENTOL_BIN_DIR "/Messstoffdatenbank.mdb"), copy));
    CSubstanceDb substances;
    ASSERT_TRUE(substances.Open(copy, false));
    // Has to be set before the load, which receives the substance database as its second argument
    // and takes the form of the unit texts from it. The tests above pass null there and get "m³/h"
    // unchanged.
    substances.SetReplaceSuperscripts(true);
    CHartDataTable table;
    ASSERT_TRUE(table.LoadFromDatabase(substances.GetSession(), &substances, QStringLiteral("Key_MDB_Factor_UFlowRate"),
                                       QStringLiteral("ID"), QStringLiteral("TavorDX"), QStringLiteral("dimension"),
                                       QStringLiteral("[$TABLE].[$IDX_FIELD]>=0"), FALSE));
    // Keeps the loop below from passing on an empty or nearly empty table.
    ASSERT_GT(table.GetCount(), 10);
    bool cubic = false;
    for (int i = 0; i < table.GetCount(); ++i)
    {
        // 0xB3 is the superscript three.
        EXPECT_FALSE(table.GetAt(i).text.contains(QChar(0xB3))) << table.GetAt(i).text.toStdString();
        cubic = cubic || table.GetAt(i).text == QStringLiteral("m3/h");
    }
    // The missing superscript alone would also hold if such units were left out; finding "m3/h"
    // shows that they arrive rewritten.
    EXPECT_TRUE(cubic);
}
