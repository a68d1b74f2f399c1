// A connection that the server ended, as the record set and the session meet it: a transaction
// begun afterwards begins on the renewed connection, one begun by a statement's text is not
// renewed under it, and an outage is logged once however many statements fail meanwhile.
#include "ConnectionRenewal.h"
#include "DbTestFixture.h"
#include "ServerGate.h"
#include "TraceLogCapture.h"

#include <gtest/gtest.h>

namespace
{
class ConnectionRenewal : public DbTest::DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GetEngine() != DbTest::Engine::MariaDB)
            GTEST_SKIP() << "only a server ends connections";
        ASSERT_TRUE(Exec("CREATE TABLE kept (n INT)"));
        ASSERT_EQ(m_source.OpenFromInitializationString(Database().InitString()), S_OK);
        ASSERT_EQ(m_session.Open(m_source), S_OK);
    }
    void TearDown() override
    {
        m_session.Close();
        m_source.Close();
        DbTestFixture::TearDown();
    }
    // The server ends the connection of the session under test (as after its wait_timeout).
    void EndItsConnection()
    {
        CDynamicRecordSetOleDb id;
        ASSERT_TRUE(id.Open(m_session, "SELECT CONNECTION_ID()") && id.MoveNext());
        const QString number = id.GetString(1);
        id.Close();
        ASSERT_TRUE(Exec(QStringLiteral("KILL CONNECTION %1").arg(number)));
    }
    QStringList Kept()
    {
        CDynamicRecordSetOleDb rs;
        QStringList values;
        if (rs.Open(Session(), "SELECT n FROM kept ORDER BY n"))
            while (rs.MoveNext())
                values << rs.GetString(1);
        return values;
    }

    CDataSource m_source;
    CSession m_session;
};

// The transaction begins on the renewed connection, and what runs in it stays in it.
TEST_P(ConnectionRenewal, ATransactionBeginsOnTheRenewedConnection)
{
    EndItsConnection();
    ASSERT_EQ(m_session.StartTransaction(), S_OK) << m_session.GetErrorText().toStdString();
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(m_session, "INSERT INTO kept VALUES (1)")) << rs.GetErrorText().toStdString();
    EXPECT_TRUE(Kept().isEmpty()) << "not committed yet";
    ASSERT_EQ(m_session.Abort(), S_OK);
    EXPECT_TRUE(Kept().isEmpty());

    // Read committed, as a save asks: the level holds on a renewed connection as well.
    EndItsConnection();
    ASSERT_EQ(m_session.StartTransaction(true), S_OK) << m_session.GetErrorText().toStdString();
    ASSERT_TRUE(rs.Open(m_session, "INSERT INTO kept VALUES (2)"));
    ASSERT_TRUE(rs.Open(m_session, "SELECT trx_isolation_level FROM information_schema.INNODB_TRX "
                                   "WHERE trx_mysql_thread_id = CONNECTION_ID()") &&
                rs.MoveNext());
    EXPECT_EQ(rs.GetString(1), QStringLiteral("READ COMMITTED"));
    rs.Close();
    ASSERT_EQ(m_session.Commit(), S_OK);
    EXPECT_EQ(Kept(), QStringList{"2"});
}

// A transaction that a statement began (a script's "START TRANSACTION") went with the connection:
// the statement that finds it gone fails and says so, nothing runs on alone in a new connection;
// the statement after it renews the connection.
TEST_P(ConnectionRenewal, ATransactionBegunByAStatementIsNotRenewedUnderIt)
{
    const struct
    {
        const char* begin;
        const char* end;
    } cases[] = {{"START TRANSACTION", "COMMIT"}, {"BEGIN", "COMMIT"}, {"SET autocommit=0", "SET autocommit=1"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.begin);
        ASSERT_TRUE(Exec("DELETE FROM kept"));
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(m_session, c.begin));
        ASSERT_TRUE(rs.Open(m_session, "INSERT INTO kept VALUES (1)"));
        EndItsConnection();
        EXPECT_FALSE(rs.Open(m_session, "INSERT INTO kept VALUES (2)"));
        EXPECT_TRUE(rs.GetErrorText().contains("inside a transaction")) << rs.GetErrorText().toStdString();
        EXPECT_TRUE(Kept().isEmpty()) << "the server undid the first, the second did not run alone";
        ASSERT_TRUE(rs.Open(m_session, "INSERT INTO kept VALUES (3)")) << rs.GetErrorText().toStdString();
        EXPECT_EQ(Kept(), QStringList{"3"});
    }
    // A transaction that its statement ended is no reason to keep a lost connection.
    ASSERT_TRUE(Exec("DELETE FROM kept"));
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(m_session, "START TRANSACTION"));
    ASSERT_TRUE(rs.Open(m_session, "INSERT INTO kept VALUES (4)"));
    ASSERT_TRUE(rs.Open(m_session, "COMMIT"));
    EndItsConnection();
    ASSERT_TRUE(rs.Open(m_session, "SELECT COUNT(*) FROM kept") && rs.MoveNext()) << rs.GetErrorText().toStdString();
    EXPECT_EQ(rs.GetLong(1), 1);
}

// While the server stays away every statement fails at once; the trace log says the outage once
// (the renewal's lines), the failing statements are debug lines.
TEST_P(ConnectionRenewal, AnOutageIsLoggedOnce)
{
    ServerGate gate(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
    ASSERT_GT(gate.Port(), 0);
    const QString link = LinkThrough(gate.Port(), QStringLiteral("Connect Timeout=1;"));
    ASSERT_FALSE(link.isEmpty());
    CDataSource source;
    ASSERT_EQ(source.OpenFromFileName(link), S_OK) << source.GetErrorText().toStdString();
    CSession session;
    ASSERT_EQ(session.Open(source), S_OK);
    CTraceLogCapture capture(LOG_DEBUG);
    ASSERT_TRUE(capture.IsOpen());
    gate.Shut();
    CDynamicRecordSetOleDb rs;
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_FALSE(rs.Open(session, "SELECT n FROM kept"));
        EXPECT_TRUE(rs.IsConnectionGone());
    }
    const QStringList lines = capture.Lines();
    EXPECT_EQ(lines.filter("[error]").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("[error]").filter("tried at most every").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("[debug]").filter("Executing SQL failed").size(), 20) << lines.join('\n').toStdString();
}
} // namespace

MIRENTOL_DB_ENGINES(ConnectionRenewal);
