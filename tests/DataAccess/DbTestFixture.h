// An empty database for each test, on SQLite or on the MariaDB test server.
//
// Parameterised tests derive from DbTestFixture and are instantiated over both engines:
//
//     class MyTest : public DbTest::DbTestFixture {};
//     TEST_P(MyTest, Works) { ASSERT_TRUE(Exec("CREATE TABLE [t] ([a] INTEGER)")); ... }
//     MIRENTOL_DB_ENGINES(MyTest);
//
// SQLite: a new file in a temporary folder. MariaDB: a new database on the server that the
// environment names (MIRENTOL_TEST_MYSQL_HOST, _PORT, _USER, _PASSWORD; scripts/servers/mariadb
// starts one), dropped after the test. Without a configured server the MariaDB cases are skipped
// with a message; under CI (CI=true or MIRENTOL_CI=1) a missing server is a failure.
//
// Each test also gets a data-link file for its database (DataLinkFile) and a temporary folder
// (Folder) for its own files.
#pragma once

#include "DataSource.h"
#include "DynamicRecordSetOleDb.h"
#include "Session.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>

namespace DbTest
{
enum class Engine
{
    SQLite,
    MariaDB
};

// Name of an engine for test names ("SQLite", "MariaDB").
std::string EngineName(const ::testing::TestParamInfo<Engine>& info);
// The text as UTF-16 LE with a byte-order mark, the form the usual editors give data-link files.
QByteArray Utf16LeWithBom(const QString& text);
// True when the environment names a MariaDB test server.
bool ServerConfigured();
// True under CI, where a missing server fails the server tests.
bool RunningUnderCi();

// An empty database of its own, created on construction and removed on destruction.
class CTestDatabase
{
public:
    explicit CTestDatabase(Engine engine);
    ~CTestDatabase();
    CTestDatabase(const CTestDatabase&) = delete;
    CTestDatabase& operator=(const CTestDatabase&) = delete;

    // False when the database could not be created; Error says why, Skipped whether the reason
    // is only that no server is configured.
    bool IsReady() const { return m_ready; }
    bool Skipped() const { return m_skipped; }
    const QString& Error() const { return m_error; }

    Engine GetEngine() const { return m_engine; }
    // A temporary folder for the test's files (the SQLite database lives in it too).
    const QString& Folder() const { return m_dir.Path(); }
    // Init string of the database (with the password of the test server).
    const QString& InitString() const { return m_initString; }
    // Writes a data-link file for the database (UTF-16 LE with byte-order mark) and returns its
    // path; name is relative to Folder unless absolute.
    QString WriteDataLink(const QString& name = QStringLiteral("test.udl")) const;

private:
    Engine m_engine;
    TestSupport::TempDir m_dir;
    QString m_initString;
    QString m_serverDatabase;
    QString m_error;
    bool m_ready = false;
    bool m_skipped = false;
};

// A MariaDB server of the test's own, for what cannot be set on the shared test server (binary
// logging, the lock-wait time): scripts/servers/mariadb with extra server options, started when
// constructed (a few seconds) and stopped when destroyed. Uses the programs of the shared test
// server; where none is configured it is not ready and Skipped is set.
class CPrivateServer
{
public:
    explicit CPrivateServer(const QStringList& serverOptions);
    ~CPrivateServer();
    CPrivateServer(const CPrivateServer&) = delete;
    CPrivateServer& operator=(const CPrivateServer&) = delete;

    bool IsReady() const { return !m_stop.isEmpty(); }
    bool Skipped() const { return m_skipped; }
    const QString& Error() const { return m_error; }
    // The init string (with the password) of a new database on the server; empty when it could
    // not be made (Error says why).
    QString NewDatabase();
    // The server's process (for a test that stops it, as a host that hangs); 0 when unknown.
    qint64 ServerPid() const;

private:
    QString m_serverInit;
    QString m_stop;
    QString m_error;
    bool m_skipped = false;
};

class DbTestFixture : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    Engine GetEngine() const { return GetParam(); }
    CTestDatabase& Database() { return *m_database; }
    CDataSource& Source() { return m_source; }
    CSession& Session() { return m_session; }
    const QString& Folder() const { return m_database->Folder(); }
    // A data-link file for the test's database.
    QString DataLinkFile() const { return m_database->WriteDataLink(); }
    // A data-link file for the test's database through a stand-in on the given port of this
    // computer in place of the server (with more of an init string, such as "Connect
    // Timeout=3;"); empty when it could not be written.
    QString LinkThrough(int port, const QString& more = QString()) const;

    // Runs one statement on the test's session; false (with the message added to the test's
    // output) when it fails.
    bool Exec(const QString& sql, const QVariantList& params = {});
    // MariaDB: what a server does to a connection idle beyond its wait_timeout (8 hours by
    // default), or to every connection when it restarts: every connection to the test's database
    // but the test's own is ended (KILL CONNECTION). The number ended; -1 when that failed.
    int EndOtherConnections();

private:
    std::unique_ptr<CTestDatabase> m_database;
    CDataSource m_source;
    CSession m_session;
};
} // namespace DbTest

// In a test or SetUp that needs the MariaDB test server: skips without one (fails under CI).
#define MIRENTOL_REQUIRE_SERVER()                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!::DbTest::ServerConfigured())                                                         \
        {                                                                                          \
            if (::DbTest::RunningUnderCi())                                                        \
                FAIL() << "MariaDB tests need the test server under CI (MIRENTOL_TEST_MYSQL_HOST)"; \
            GTEST_SKIP() << "MariaDB: no test server configured (MIRENTOL_TEST_MYSQL_HOST is not set; " \
                            "start one with scripts/servers/mariadb start)";                       \
        }                                                                                          \
    } while (false)

// Runs a DbTestFixture test suite on SQLite and on MariaDB.
#define MIRENTOL_DB_ENGINES(suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                                       \
                             ::testing::Values(::DbTest::Engine::SQLite, ::DbTest::Engine::MariaDB), \
                             ::DbTest::EngineName)
