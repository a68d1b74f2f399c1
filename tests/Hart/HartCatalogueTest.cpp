// HART codes of catalogue entries from the program database, on SQLite and on MariaDB.
#include "DbTestFixture.h"
#include "HartTestFixture.h"
#include "Registry.h"
#include "Tqs32Db.h"

#include <QDir>

#include <gtest/gtest.h>

using Platform::CRegistry;
using Platform::RegHive;

namespace
{
// Checks how a test module turns the id of a catalogue row into a HART code, as a test
// parameterized by database engine. SetUp builds two small tables, writes the data link file into
// a folder named in the registry and opens the program database. The test then asks for codes
// before and after that database is handed to the module. TearDown closes the database and deletes
// the registry key again.
class HartCatalogue : public DbTest::DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        // A skip or fatal failure inside the base SetUp only leaves that function, so it has to be
        // asked for here before the tables are created.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* sql : {"CREATE TABLE [TQS_Float] ([TQS_ID] INTEGER, [TavorDX] INTEGER)",
                                "CREATE TABLE [TQS_Cone] ([TQS_ID] INTEGER, [TavorDX] INTEGER)",
                                "INSERT INTO [TQS_Float] VALUES (7, 0), (8, -1), (300, 0)",
                                "INSERT INTO [TQS_Cone] VALUES (7, 0), (8, -1), (20, 0)"})
            ASSERT_TRUE(Exec(QString::fromLatin1(sql)));
        QDir().mkpath(Folder() + "/Datenbank");
        Database().WriteDataLink(Folder() + "/Datenbank/TQS32DB.udl");
        ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, Tqs32Db::RegistryKey, Tqs32Db::RegistryPathValue,
                                           Folder() + "/Datenbank/"));
        ASSERT_EQ(m_db.Open(1), S_OK) << m_db.GetErrorText().toStdString();
    }
    void TearDown() override
    {
        m_db.Close();
        CRegistry::DeleteKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\Tervan"));
        DbTestFixture::TearDown();
    }

    int Code(int id, const QString& table)
    {
        return module.LoadTableRecord(id, table, QStringLiteral("TQS_ID"), QStringLiteral("TavorDX"));
    }

    // Declared before the module that gets its address, so it is destroyed after it.
    Tqs32Db m_db;
    TestModule module;
};
} // namespace

TEST_P(HartCatalogue, LoadTableRecord)
{
    if (IsSkipped())
        return;
    EXPECT_EQ(Code(8, QStringLiteral("TQS_Float")), 8) << "without a program database the id is the code";
    module.SetProgramDb(&m_db);
    EXPECT_EQ(Code(7, QStringLiteral("TQS_Float")), 7) << "an entry without the flag";
    // Row 8 is flagged in both tables. TQS_Float also holds id 300, which does not fit one byte,
    // and its code is 65533 instead of 253.
    EXPECT_EQ(Code(8, QStringLiteral("TQS_Float")), 65533) << "flagged, ids beyond one byte";
    EXPECT_EQ(Code(8, QStringLiteral("TQS_Cone")), 253) << "flagged, one-byte ids";
    EXPECT_EQ(Code(99, QStringLiteral("TQS_Cone")), 99) << "no row";
    EXPECT_EQ(Code(8, QStringLiteral("TQS_Cone]; DROP TABLE [TQS_Cone")), 8) << "a name that leaves its brackets";
    EXPECT_EQ(Code(8, QStringLiteral("Missing")), 8);
    // Without the table the answer would be 8, as for the missing one above.
    EXPECT_EQ(Code(8, QStringLiteral("TQS_Cone")), 253) << "the table is still there";
}

MIRENTOL_DB_ENGINES(HartCatalogue);
