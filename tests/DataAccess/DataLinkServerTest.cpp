// Data links to the MariaDB test server: password from an option file, refusals that name the
// server and never the password, read-only sessions.
#include "DbTestFixture.h"

#include "DataLink.h"

#include <gtest/gtest.h>

namespace
{
// An unset variable gives an empty string, since qgetenv() returns an empty array for it.
QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The link carries no password: extra has to bring one, as Password= or through an option file.
// All values go in with a single arg() call, so a "%1" inside one of them is not replaced again.
QString ServerLink(const QString& extra)
{
    return QString("Provider=MariaDB;Data Source=%1;Port=%2;User ID=%3;Initial Catalog=%4;%5")
        .arg(Env("MIRENTOL_TEST_MYSQL_HOST"), Env("MIRENTOL_TEST_MYSQL_PORT"), Env("MIRENTOL_TEST_MYSQL_USER"),
             Env("MIRENTOL_TEST_MYSQL_DATABASE"), extra);
}
} // namespace

TEST(DataLinkServer, PasswordFromAnOptionFile)
{
    MIRENTOL_REQUIRE_SERVER();
    TestSupport::TempDir dir;
    dir.Write("client.cnf", ("[mirentol]\npassword=" + Env("MIRENTOL_TEST_MYSQL_PASSWORD") + "\n").toUtf8());
    // The option file is named without a folder, so it has to be found beside server.udl, and the
    // group has to match the [mirentol] header written above.
    dir.Write("server.udl", ("[oledb]\n" + ServerLink("Option File=client.cnf;Option Group=mirentol") + "\n").toUtf8());
    CDataSource source;
    ASSERT_EQ(source.OpenFromFileName(dir.File("server.udl")), S_OK) << source.GetErrorText().toStdString();
    CSession session;
    ASSERT_EQ(session.Open(source), S_OK);
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(session, "SELECT 1+1"));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetLong(1), 2);
}

TEST(DataLinkServer, WrongPasswordAndMissingDatabaseNameTheServer)
{
    MIRENTOL_REQUIRE_SERVER();
    CDataSource source;
    EXPECT_EQ(source.OpenFromInitializationString(ServerLink("Password=Falsch-0815;")), E_FAIL);
    EXPECT_TRUE(source.GetErrorText().contains(Env("MIRENTOL_TEST_MYSQL_HOST"))) << source.GetErrorText().toStdString();
    EXPECT_FALSE(source.GetErrorText().contains("Falsch-0815")) << source.GetErrorText().toStdString();
    // The right password this time, so that the missing database is what gets refused. The quotes
    // keep a semicolon in the password from ending the value.
    const QString noDb = QString("Provider=MariaDB;Data Source=%1;Port=%2;User ID=%3;Password=\"%4\";Initial Catalog=no_such_db")
                             .arg(Env("MIRENTOL_TEST_MYSQL_HOST"), Env("MIRENTOL_TEST_MYSQL_PORT"), Env("MIRENTOL_TEST_MYSQL_USER"),
                                  Env("MIRENTOL_TEST_MYSQL_PASSWORD"));
    EXPECT_EQ(source.OpenFromInitializationString(noDb), E_FAIL);
    EXPECT_TRUE(source.GetErrorText().contains("no_such_db")) << source.GetErrorText().toStdString();
    EXPECT_FALSE(source.GetErrorText().contains(Env("MIRENTOL_TEST_MYSQL_PASSWORD")));
}

class ServerSession : public DbTest::DbTestFixture
{
};

TEST_P(ServerSession, ReadOnlyLinksRefuseWritesAndSaySo)
{
    ASSERT_TRUE(Exec("CREATE TABLE [t] ([a] INTEGER)"));
    // The fixture's own session can write, so the refusal further down comes from Mode=Read.
    EXPECT_FALSE(Session().IsReadOnly());
    CDataSource source;
    ASSERT_EQ(source.OpenFromInitializationString(Database().InitString() + "Mode=Read;"), S_OK) << source.GetErrorText().toStdString();
    CSession session;
    // The link is read-only already, but a session reports it from Open() on.
    EXPECT_FALSE(session.IsReadOnly()) << "not open";
    ASSERT_EQ(session.Open(source), S_OK);
    EXPECT_TRUE(session.IsReadOnly());
    CDynamicRecordSetOleDb rs;
    EXPECT_FALSE(rs.Open(session, "INSERT INTO [t] VALUES (1)"));
    // The refused INSERT must leave the session and the record set fit for reading.
    EXPECT_TRUE(rs.Open(session, "SELECT [a] FROM [t]"));
}

MIRENTOL_DB_ENGINES(ServerSession);
