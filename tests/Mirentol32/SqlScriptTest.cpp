// SQL scripts for the catalogue databases: the file format as a table of scripts, and the command
// run against the program's open catalogue databases with its messages.
#include "ShellFixture.h"

#include "DbTestFixture.h"
#include "CommitAnswerCutter.h"

#include "ControlsLanguage.h"
#include "DocumentFileDialog.h"
#include "DynamicRecordSetOleDb.h"
#include "Mirentol32App.h"
#include "OutsideFiles.h"
#include "ProcessObjects.h"
#include "Registry.h"
#include "SqlScript.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace ShellTest;

TEST(SqlScriptFormat, ReadsHeadersAndStatements)
{
    const struct
    {
        const char* name;
        const char* text;
        CSqlScript::ParseResult result;
        const char* database;
        CSqlScript::Target target;
        QStringList statements;
    } cases[] = {
        {"key and name in any case", "# DATABASE-NAME=Units\n# Database-Revision=12\nDELETE FROM a;\n",
         CSqlScript::Parsed, "Units", CSqlScript::SubstanceDatabase, {"DELETE FROM a;"}},
        {"program database", "#database-name=tqs\nDELETE FROM a;\r\nDELETE FROM b;\r\n", CSqlScript::Parsed, "tqs",
         CSqlScript::ProgramDatabase, {"DELETE FROM a;", "DELETE FROM b;"}},
        {"blank after the equals sign", "# database-name= units\nDELETE FROM a;\n", CSqlScript::Parsed, " units",
         CSqlScript::NoTarget, {"DELETE FROM a;"}},
        {"two name lines", "# database-name=tqs\n# database-name=tqs\nDELETE FROM a;\n", CSqlScript::MultipleNames,
         "tqs", CSqlScript::ProgramDatabase, {}},
        {"two revision lines", "# database-revision=1\n# database-revision=2\n", CSqlScript::MultipleRevisions, "",
         CSqlScript::NoTarget, {}},
        {"no final semicolon", "# database-name=tqs\nDELETE FROM a;\nDELETE FROM b\n", CSqlScript::Parsed, "tqs",
         CSqlScript::ProgramDatabase, {"DELETE FROM a;"}},
        {"statement over two lines, joined without a blank",
         "# database-name=tqs\n  UPDATE a SET x=1  \n   WHERE y=2;\n# a comment\n\n", CSqlScript::Parsed, "tqs",
         CSqlScript::ProgramDatabase, {"UPDATE a SET x=1WHERE y=2;"}},
        {"no name", "DELETE FROM a;\n", CSqlScript::Parsed, "", CSqlScript::NoTarget, {"DELETE FROM a;"}},
        {"a comment ends at its line's end",
         "# database-name=tqs\nUPDATE a SET x='y' -- one row only\nWHERE y=2;\n-- a line of its own\n"
         "UPDATE a SET x='--', \"c--d\"=[e--f]; -- after the end\nDELETE FROM b;--\n",
         CSqlScript::Parsed, "tqs", CSqlScript::ProgramDatabase,
         {"UPDATE a SET x='y'WHERE y=2;", "UPDATE a SET x='--', \"c--d\"=[e--f];", "DELETE FROM b;"}},
        {"a quoted text over two lines holds no comment",
         "# database-name=tqs\nUPDATE a SET x='one -- \ntwo' -- gone\n;\n", CSqlScript::Parsed, "tqs",
         CSqlScript::ProgramDatabase, {"UPDATE a SET x='one --two';"}},
        // What stands in a block comment is comment: its quote opens no text, its "--" cuts
        // nothing, its ";" ends no statement, its "#" starts no header.
        {"a block comment over lines stays with the statement after it",
         "# database-name=tqs\n/* it's the new units -- all of them;\n# database-name=units */\nSTART TRANSACTION;\n"
         "DELETE FROM a /* all */;\n",
         CSqlScript::Parsed, "tqs", CSqlScript::ProgramDatabase,
         {"/* it's the new units -- all of them;# database-name=units */START TRANSACTION;", "DELETE FROM a /* all */;"}},
        // A comment to the line's end never reaches into the next line, and every ";" ends a
        // statement of its own.
        {"comments to the line's end, statements on one line",
         "# database-name=tqs\nUPDATE a SET x=1 # note; not the end\nWHERE y=2;DELETE FROM b;  # done\n"
         "BEGIN; -- units\nDELETE FROM c; DELETE FROM d WHERE e='#;';\n",
         CSqlScript::Parsed, "tqs", CSqlScript::ProgramDatabase,
         {"UPDATE a SET x=1WHERE y=2;", "DELETE FROM b;", "BEGIN;", "DELETE FROM c;", "DELETE FROM d WHERE e='#;';"}},
        // MariaDB runs what "/*! */" holds: its quotes are quotes.
        {"a comment the server runs",
         "# database-name=tqs\n/*!40101 SET @a='x;\n--y' */;\n", CSqlScript::Parsed, "tqs", CSqlScript::ProgramDatabase,
         {"/*!40101 SET @a='x;--y' */;"}},
        // "--" before anything but a blank: MariaDB reads a=99 - -1, SQLite a comment.
        {"two minus signs before a digit", "# database-name=tqs\nUPDATE a SET x=1;\nUPDATE a SET x=99--1\n;\n",
         CSqlScript::UnclearComment, "tqs", CSqlScript::ProgramDatabase, {}},
    };
    for (const auto& c : cases)
    {
        CSqlScript script;
        EXPECT_EQ(script.Parse(QByteArray(c.text)), c.result) << c.name;
        EXPECT_EQ(script.m_strDatabaseName, QString::fromUtf8(c.database)) << c.name;
        EXPECT_EQ(script.GetTarget(), c.target) << c.name;
        if (c.result == CSqlScript::Parsed)
        {
            EXPECT_EQ(script.m_statements, c.statements) << c.name;
        }
    }
    // What follows the last ";" is kept apart, joined as a statement would be.
    CSqlScript unfinished;
    unfinished.Parse(QByteArray("# database-name=tqs\nDELETE FROM a;\nDELETE FROM b -- all\n WHERE c=1\n"));
    EXPECT_EQ(unfinished.m_statements, QStringList({QStringLiteral("DELETE FROM a;")}));
    EXPECT_EQ(unfinished.m_unfinished, QStringLiteral("DELETE FROM bWHERE c=1"));
    unfinished.Parse(QByteArray("# database-name=tqs\nDELETE FROM a;\n-- the end\n"));
    EXPECT_TRUE(unfinished.m_unfinished.isEmpty());

    // Text of the Windows code page of older files is read as such.
    CSqlScript legacy;
    legacy.Parse(QByteArray("# database-name=units\nUPDATE m SET n='Wei\xdf';\n"));
    EXPECT_EQ(legacy.m_statements, QStringList({QStringLiteral("UPDATE m SET n='Weiß';")}));
}

namespace
{
// The column a of a table, in order ("no table" when it cannot be read).
QStringList Values(CSession* session, const QString& table)
{
    CDynamicRecordSetOleDb rs;
    QStringList values;
    if (!rs.Open(*session, QStringLiteral("SELECT a FROM %1 ORDER BY a").arg(table)))
        return {QStringLiteral("no table")};
    while (rs.MoveNext())
        values << QString::number(rs.GetLong(1));
    return values;
}
} // namespace

class SqlScriptCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        Controls::SetLanguage(QStringLiteral("de"));
        // As at start-up for access level 3: both catalogue databases open for writing.
        ASSERT_EQ(g_tqsDb->Open(0), S_OK) << g_tqsDb->GetErrorText().toStdString();
        ASSERT_EQ(g_substanceDb->Open(0), S_OK) << g_substanceDb->GetErrorText().toStdString();
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
        m_before = InstallDocumentFileAnswerer([this](const DocumentFileRequest& request) {
            m_request = request;
            return m_path;
        });
    }
    void TearDown() override
    {
        InstallDocumentFileAnswerer(m_before);
        m_scope.reset();
        Controls::SetLanguage(QString());
        m_objects.reset();
    }
    // Runs the command on a script file with this text; the messages it showed.
    QStringList Run(const QByteArray& text)
    {
        m_path = m_folder.Write(QStringLiteral("script.sql"), text);
        m_answerer.asked.clear();
        GetMirentol32App()->OnCmdMsg(32810);
        QStringList shown;
        for (const Platform::PromptRequest& r : m_answerer.asked)
            shown << r.caption + QStringLiteral(" | ") + r.text;
        return shown;
    }
    ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    RecordingAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
    DocumentFileAnswerer m_before;
    DocumentFileRequest m_request;
    QString m_path;
};

TEST_F(SqlScriptCommand, RunsTheStatementsOnTheNamedDatabase)
{
    const QStringList shown = Run("# database-name=tqs\n# database-revision=7\n"
                                  "CREATE TABLE script_check (a INTEGER);\n"
                                  "INSERT INTO script_check (a)\n VALUES (1);\nINSERT INTO script_check (a) VALUES (2);\n");
    EXPECT_EQ(m_request.defaultExtension, "sql");
    EXPECT_EQ(m_request.filter, "SQL files (*.sql)|*.sql|All files (*.*)|*.*||");
    EXPECT_FALSE(m_request.save);
    EXPECT_EQ(shown, QStringList({"MIRENTOL | Successfully executed SQL from '" + m_path + "' in database 'tqs'"}));
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList({"1", "2"}));

    // A comment at a line's end does not swallow the condition on the next line.
    Run("# database-name=tqs\nUPDATE script_check SET a=(a*10) -- the first row only\n WHERE a=1;\n");
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList({"2", "10"}));

    // "units" in any case names the substance database.
    Run("#Database-Name=Units\nCREATE TABLE unit_check (a INTEGER);\nINSERT INTO unit_check (a) VALUES (5);\n");
    EXPECT_EQ(Values(g_substanceDb->GetSession(), QStringLiteral("unit_check")), QStringList({"5"}));
}

TEST_F(SqlScriptCommand, AFailingStatementStopsTheScriptAndKeepsWhatRanBefore)
{
    ASSERT_EQ(Run("# database-name=tqs\nCREATE TABLE script_check (a INTEGER);\n").size(), 1);
    const QStringList shown = Run("# database-name=tqs\nINSERT INTO script_check (a) VALUES (1);\n"
                                  "INSERT INTO no_such_table (a) VALUES (2);\nINSERT INTO script_check (a) VALUES (3);\n");
    // The database's reason follows on a line of its own.
    EXPECT_EQ(shown, QStringList({"MIRENTOL: Fehler | Failed executing SQL 'INSERT INTO no_such_table (a) VALUES (2);' "
                                  "in database 'tqs'\nno such table: no_such_table Unable to execute statement"}));
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList({"1"}));
}

TEST_F(SqlScriptCommand, AnEndWithoutItsSemicolonRefusesTheWholeScriptBeforeItsFirstStatement)
{
    // A file copied in part: nothing of it runs, not even its complete statements.
    const QStringList shown = Run("# database-name=tqs\nCREATE TABLE script_check (a INTEGER);\n"
                                  "INSERT INTO script_check (a) VALUES (1);\nINSERT INTO script_check (a)\n VALUES (2)\n");
    EXPECT_EQ(shown, QStringList({"MIRENTOL: Fehler | The SQL file '" + m_path +
                                  "' ends with a statement that lacks its closing ';': "
                                  "'INSERT INTO script_check (a)VALUES (2)'. Nothing of the file was run."}));
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList({"no table"}));
}

TEST_F(SqlScriptCommand, RefusesScriptsBeforeAnyStatementRuns)
{
    const struct
    {
        QByteArray text;
        QString message;
    } cases[] = {
        {"# database-name=tqs\n# database-name=tqs\nCREATE TABLE refused (a INTEGER);\n",
         "The SQL file '%1' contains multiple database name entries"},
        {"# database-name=tqs\n# database-revision=1\n# database-revision=1\nCREATE TABLE refused (a INTEGER);\n",
         "The SQL file '%1' contains multiple database revision entries"},
        {"# database-name= units\nCREATE TABLE refused (a INTEGER);\n",
         "The SQL file '%1' contains an invalid database name ' units'"},
        {"CREATE TABLE refused (a INTEGER);\n", "The SQL file '%1' contains an invalid database name ''"},
    };
    for (const auto& c : cases)
    {
        const QStringList shown = Run(c.text);
        EXPECT_EQ(shown, QStringList({"MIRENTOL: Fehler | " + c.message.arg(m_path)})) << c.text.toStdString();
    }
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("refused")), QStringList({"no table"}));

    // A file that cannot be read, and a cancelled file dialog.
    m_path = m_folder.File(QStringLiteral("missing.sql"));
    m_answerer.asked.clear();
    GetMirentol32App()->OnRunSqlScript();
    ASSERT_EQ(m_answerer.asked.size(), 1);
    EXPECT_EQ(m_answerer.asked[0].text, "Could not open the SQL file '" + m_path + "'");
    // Nor is a pipe or a device: neither holds the program up.
    m_path = m_folder.File(QStringLiteral("outside.sql"));
    TestSupport::ExpectEachRefused("the SQL script", m_path, false, [this](const QString& path) {
        m_answerer.asked.clear();
        GetMirentol32App()->OnRunSqlScript();
        return m_answerer.asked.size() == 1 && m_answerer.asked[0].text == "Could not open the SQL file '" + path + "'";
    });
    m_path.clear();
    m_answerer.asked.clear();
    GetMirentol32App()->OnRunSqlScript();
    EXPECT_TRUE(m_answerer.asked.isEmpty());
}

// Scripts on the program database of each engine: the database of the test, opened as the program
// opens its catalogue at access level 3 (through "TQS32DB.udl" in the folder the registry names).
class SqlScriptOnServer : public DbTest::DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTest::DbTestFixture::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, Tqs32Db::RegistryKey,
                                                     Tqs32Db::RegistryPathValue, m_folder.Path()));
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        Controls::SetLanguage(QStringLiteral("de"));
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
        ASSERT_TRUE(Exec("CREATE TABLE script_check (a INTEGER)"));
    }
    void TearDown() override
    {
        if (g_tqsDb)
            g_tqsDb->Close();
        m_scope.reset();
        m_objects.reset();
        Controls::SetLanguage(QString());
        Platform::CRegistry::DeleteValue(Platform::RegHive::LocalMachine, Tqs32Db::RegistryKey, Tqs32Db::RegistryPathValue);
        DbTest::DbTestFixture::TearDown();
    }
    // Opens the program database through this data link (the test's database when empty).
    void OpenProgramDatabase(const QString& link = QString())
    {
        const QString udl = m_folder.File(QStringLiteral("TQS32DB.udl"));
        if (link.isEmpty())
            Database().WriteDataLink(udl);
        else
        {
            QFile::remove(udl);
            ASSERT_TRUE(QFile::copy(link, udl));
        }
        ASSERT_EQ(g_tqsDb->Open(0), S_OK) << g_tqsDb->GetErrorText().toStdString();
    }
    // Runs a script on the program database: its result and the boxes it showed.
    int Run(const QByteArray& text, QStringList& shown)
    {
        const QString path = m_folder.Write(QStringLiteral("script.sql"), "# database-name=tqs\n" + text);
        m_answerer.asked.clear();
        const int result = GetMirentol32App()->RunSqlScript(path);
        shown.clear();
        for (const Platform::PromptRequest& r : m_answerer.asked)
            shown << r.text;
        return result;
    }
    // Another bench writes the rows of script_check on a connection of its own, waiting for
    // another connection's locks no longer than 2 s: its database's message when it could not.
    QString OtherBenchWrites(const QString& sql)
    {
        CDataSource source;
        CSession session;
        if (source.OpenFromInitializationString(Database().InitString()) != S_OK || session.Open(source) != S_OK)
            return QStringLiteral("not opened");
        CDynamicRecordSetOleDb rs;
        const QString wait = GetEngine() == DbTest::Engine::MariaDB ? QStringLiteral("SET SESSION innodb_lock_wait_timeout = 2")
                                                                     : QStringLiteral("PRAGMA busy_timeout = 2000");
        if (!rs.Open(session, wait))
            return rs.GetErrorText();
        rs.Close();
        return rs.Open(session, sql) ? QString() : rs.GetErrorText();
    }
    // Ends the script's connection (KILL CONNECTION) while the script waits in "SELECT SLEEP(3)"
    // (with kill false: only waits until it does); false when it found no such statement.
    bool KillTheSleepingScript(bool kill = true)
    {
        CDataSource source;
        CSession session;
        if (source.OpenFromInitializationString(Database().InitString()) != S_OK || session.Open(source) != S_OK)
            return false;
        for (int i = 0; i < 100; ++i)
        {
            CDynamicRecordSetOleDb rs;
            if (rs.Open(session, "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT SLEEP(3)%'") &&
                rs.MoveNext())
            {
                const QString id = rs.GetString(1);
                rs.Close();
                if (!kill)
                    return true;
                return rs.Open(session, QStringLiteral("KILL CONNECTION %1").arg(id));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The server holds no prepared XA branch (one left by a failed case is rolled back, so that
    // it holds no lock beyond the test).
    void ExpectNoPreparedBranch()
    {
        CDynamicRecordSetOleDb recover;
        ASSERT_TRUE(recover.Open(Session(), QStringLiteral("XA RECOVER")));
        const bool prepared = recover.MoveNext();
        recover.Close();
        EXPECT_FALSE(prepared) << "a prepared branch stays on the server";
        if (prepared)
            Exec("XA ROLLBACK 'units'");
    }

    ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    RecordingAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
};

namespace
{
// The box's words for the script's transaction, from the first statement that is not stored.
QString RolledBack(const QString& first)
{
    return QStringLiteral("Die Transaktion, die das Skript offen hatte, wurde zurückgenommen: Die Anweisungen ab „%1“ "
                          "sind nicht gespeichert, die Anweisungen davor bleiben gespeichert.")
        .arg(first);
}
QString ServerUndid(const QString& first)
{
    return QStringLiteral("Die Verbindung zur Datenbank brach innerhalb der Transaktion ab, die das Skript offen hatte: "
                          "Der Server hat die Anweisungen ab „%1“ zurückgenommen, die Anweisungen davor bleiben "
                          "gespeichert.")
        .arg(first);
}
const QString kCheckBeforeRerun = QStringLiteral("Ob der Server die Transaktion gespeichert hat, ist nicht bekannt.\n"
                                                 "Bitte prüfen Sie in der Datenbank, ob die Änderungen des Skripts "
                                                 "vorhanden sind, bevor Sie es noch einmal ausführen: Ein zweiter Lauf "
                                                 "würde sie ein zweites Mal anwenden.");
} // namespace

// The server ends the script's connection while its transaction runs, however the script began
// it: the script stops with the reason, nothing of the transaction stays, and no statement after
// the loss runs on alone in a new connection.
TEST_P(SqlScriptOnServer, AConnectionLostInsideTheScriptsTransactionStopsIt)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server ends connections";
    // first: the first statement that the server undid (under autocommit switched off, the
    // first that ran after it).
    const char* const insert = "INSERT INTO script_check (a) VALUES (1);";
    const struct
    {
        const char* begin;
        const char* end;
        const char* first;
    } cases[] = {
        {"START TRANSACTION;\n", "COMMIT;\n", "START TRANSACTION;"},
        {"/* new units */\nSTART TRANSACTION;\n", "COMMIT;\n", "/* new units */START TRANSACTION;"},
        {"BEGIN /* the units */;\n", "COMMIT AND CHAIN NO RELEASE;\nCOMMIT;\n", "BEGIN /* the units */;"},
        {"SET autocommit=0;\n", "COMMIT;\nSET autocommit=1;\n", insert},
        {"XA START 'units';\n", "XA END 'units';\nXA COMMIT 'units' ONE PHASE;\n", "XA START 'units';"},
        {"/*!40101 SET autocommit=0 */;\n", "COMMIT;\n", insert},
    };
    OpenProgramDatabase();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.begin);
        ASSERT_TRUE(Exec("DELETE FROM script_check"));
        std::atomic<bool> killed{false};
        std::thread server([&] { killed = KillTheSleepingScript(); });
        QStringList shown;
        EXPECT_EQ(Run(QByteArray(c.begin) + "INSERT INTO script_check (a) VALUES (1);\nSELECT SLEEP(3);\n"
                                            "INSERT INTO script_check (a) VALUES (2);\n" + c.end,
                      shown),
                  0);
        server.join();
        ASSERT_TRUE(killed.load());
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith("Failed executing SQL 'SELECT SLEEP(3);' in database 'tqs'\n"
                                        "The connection to the database was lost inside a transaction"))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\n") + ServerUndid(c.first))) << shown[0].toStdString();
        EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList{}) << "nothing of the script stays";
    }
}

// A script that fails inside the transaction it began, or ends without committing it, leaves it
// rolled back and says so: another bench's write of the same rows lands at once (on a server the
// transaction's row locks are gone, on SQLite the file's write lock), and the catalogue
// connection commits by itself again.
TEST_P(SqlScriptOnServer, AScriptsOwnTransactionIsNeverLeftOpen)
{
    const QString failed = QStringLiteral("Failed executing SQL 'INSERT INTO no_such_table (a) VALUES (1);' in database 'tqs'\n");
    // The script ends inside a transaction: what is not stored, from its first statement on.
    const auto notCommitted = [this](const QString& first) {
        return QStringLiteral("Das Skript „%1“ endet innerhalb einer Transaktion, ohne sie abzuschließen (COMMIT). Sie "
                              "wurde zurückgenommen: Die Anweisungen ab „%2“ sind nicht in der Datenbank „tqs“ "
                              "gespeichert, die Anweisungen davor bleiben gespeichert.")
            .arg(m_folder.File(QStringLiteral("script.sql")), first);
    };
    const bool server = GetEngine() == DbTest::Engine::MariaDB;
    const struct
    {
        const char* name;
        const char* script;
        bool serverOnly;
        int result;
        QString begins;  // the box
        QString ends;
        QStringList stored; // before the other bench writes
    } cases[] = {
        {"a failing statement inside", "BEGIN;\nUPDATE script_check SET a=6 WHERE a=5;\n"
                                       "INSERT INTO no_such_table (a) VALUES (1);\nCOMMIT;\n",
         false, 0, failed, QStringLiteral("\n\n") + RolledBack("BEGIN;"), {"5"}},
        {"begun by START TRANSACTION", "START TRANSACTION;\nUPDATE script_check SET a=6 WHERE a=5;\n"
                                       "INSERT INTO no_such_table (a) VALUES (1);\nCOMMIT;\n",
         true, 0, failed, QStringLiteral("\n\n") + RolledBack("START TRANSACTION;"), {"5"}},
        {"begun behind a comment", "/* the new units */\nBEGIN;\nUPDATE script_check SET a=6 WHERE a=5;\n"
                                   "INSERT INTO no_such_table (a) VALUES (1);\nCOMMIT;\n",
         false, 0, failed, QStringLiteral("\n\n") + RolledBack("/* the new units */BEGIN;"), {"5"}},
        {"no commit at the end", "INSERT INTO script_check (a) VALUES (1);\nBEGIN;\n"
                                 "UPDATE script_check SET a=6 WHERE a=5;\n",
         false, 0, notCommitted("BEGIN;"), notCommitted("BEGIN;"), {"1", "5"}},
        {"autocommit switched off", "SET autocommit=0;\nUPDATE script_check SET a=6 WHERE a=5;\n"
                                    "INSERT INTO no_such_table (a) VALUES (1);\n",
         true, 0, failed, QStringLiteral("\n\n") + RolledBack("UPDATE script_check SET a=6 WHERE a=5;"), {"5"}},
        {"autocommit switched off, the work committed", "SET autocommit=0;\nUPDATE script_check SET a=6 WHERE a=5;\nCOMMIT;\n",
         true, 1, QStringLiteral("Successfully executed SQL"), QStringLiteral("in database 'tqs'"), {"6"}},
        // With autocommit off every statement after a commit begins the next transaction: only
        // that one is rolled back.
        {"autocommit switched off, a read after the commit",
         "SET autocommit=0;\nUPDATE script_check SET a=6 WHERE a=5;\nCOMMIT;\nSELECT COUNT(*) FROM script_check;\n", true, 0,
         notCommitted("SELECT COUNT(*) FROM script_check;"), notCommitted("SELECT COUNT(*) FROM script_check;"), {"6"}},
    };
    OpenProgramDatabase();
    for (const auto& c : cases)
    {
        if (c.serverOnly && !server)
            continue;
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Exec("DELETE FROM script_check"));
        ASSERT_TRUE(Exec("INSERT INTO script_check (a) VALUES (5)"));
        QStringList shown;
        EXPECT_EQ(Run(c.script, shown), c.result);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(c.begins)) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(c.ends)) << shown[0].toStdString();
        EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), c.stored);
        // Another bench writes the rows the script's transaction wrote.
        EXPECT_EQ(OtherBenchWrites(QStringLiteral("UPDATE script_check SET a=(a+100)")), QString());
        QStringList moved;
        for (const QString& value : c.stored)
            moved << QString::number(value.toInt() + 100);
        EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), moved);
        // What the program writes on the catalogue connection afterwards is committed at once.
        CDynamicRecordSetOleDb insert;
        ASSERT_TRUE(insert.Open(*g_tqsDb->GetSession(), QStringLiteral("INSERT INTO script_check (a) VALUES (7)")));
        insert.Close();
        EXPECT_EQ(OtherBenchWrites(QStringLiteral("DELETE FROM script_check WHERE a=7")), QString());
        EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), moved);
    }
}

// The server commits the script's transaction, but its answer is lost with the connection (as
// when the connection is killed right after the commit): the message does not call the
// transaction undone, it says that its outcome is unknown and what to check before the script
// runs again; nothing after the commit runs.
TEST_P(SqlScriptOnServer, ALostCommitAnswerLeavesTheOutcomeUnknown)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server's answer can be lost";
    CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
    ASSERT_GT(cutter.Port(), 0);
    OpenProgramDatabase(LinkThrough(cutter.Port()));
    QStringList shown;
    EXPECT_EQ(Run("START TRANSACTION;\nINSERT INTO script_check (a) VALUES (1);\nCOMMIT;\n"
                  "INSERT INTO script_check (a) VALUES (2);\n",
                  shown),
              0);
    EXPECT_TRUE(cutter.Cut());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Failed executing SQL 'COMMIT;' in database 'tqs'\n")) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains("undid")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(
        QStringLiteral("\n\nDie Verbindung zur Datenbank brach ab, während die Transaktion des Skripts abgeschlossen wurde "
                       "(COMMIT). Ob der Server sie gespeichert hat, ist nicht bekannt.\nBitte prüfen Sie in der Datenbank, "
                       "ob die Änderungen des Skripts vorhanden sind, bevor Sie es noch einmal ausführen: Ein zweiter Lauf "
                       "würde sie ein zweites Mal anwenden.")))
        << shown[0].toStdString();
    g_tqsDb->Close();
    CDynamicRecordSetOleDb rs;
    ASSERT_TRUE(rs.Open(Session(), QStringLiteral("SELECT a FROM script_check")));
    ASSERT_TRUE(rs.MoveNext()) << "the server did commit";
    EXPECT_EQ(rs.GetLong(1), 1);
    EXPECT_FALSE(rs.MoveNext());
}

// What the script's text says is what the database does, on either engine: a comment to the
// line's end ends there, every statement on a line runs and its answer is read, and a text that
// the engines would read differently runs nowhere.
TEST_P(SqlScriptOnServer, AScriptRunsAsItsTextReads)
{
    const QString path = m_folder.File(QStringLiteral("script.sql"));
    const QString success = "Successfully executed SQL from '" + path + "' in database 'tqs'";
    const struct
    {
        const char* name;
        const char* script;
        int result;
        QString box; // its beginning
        QStringList stored;
    } cases[] = {
        {"a note before the condition", "UPDATE script_check SET a=(a*10) # the first row only\n WHERE a=1;\n", 1, success,
         {"2", "10"}},
        {"notes after statements", "BEGIN; # the new rows\nINSERT INTO script_check (a) VALUES (3);\nCOMMIT; # done\n"
                                   "INSERT INTO script_check (a) VALUES (4);\n",
         1, success, {"1", "2", "3", "4"}},
        {"two minus signs before a digit", "UPDATE script_check SET a=3 WHERE a=2;\nUPDATE script_check SET a=99--1 WHERE a=1;\n",
         0,
         "The SQL file '" + path + "' has '--' without a blank after it in line 3: 'UPDATE script_check SET a=99--1 WHERE "
                                   "a=1;'. MariaDB reads it as two minus signs, SQLite as the start of a comment; write "
                                   "'-- ' for a comment. Nothing of the file was run.",
         {"1", "2"}},
        {"two statements on a line", "UPDATE script_check SET a=3 WHERE a=2; INSERT INTO no_such_table (a) VALUES (1);\n", 0,
         "Failed executing SQL 'INSERT INTO no_such_table (a) VALUES (1);' in database 'tqs'\n", {"1", "3"}},
        {"two statements on a line inside a transaction",
         "BEGIN;\nUPDATE script_check SET a=3 WHERE a=2; INSERT INTO no_such_table (a) VALUES (1);\nCOMMIT;\n", 0,
         "Failed executing SQL 'INSERT INTO no_such_table (a) VALUES (1);' in database 'tqs'\n", {"1", "2"}},
    };
    OpenProgramDatabase();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Exec("DELETE FROM script_check"));
        ASSERT_TRUE(Exec("INSERT INTO script_check (a) VALUES (1)"));
        ASSERT_TRUE(Exec("INSERT INTO script_check (a) VALUES (2)"));
        QStringList shown;
        EXPECT_EQ(Run(c.script, shown), c.result);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(c.box)) << shown[0].toStdString();
        EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), c.stored);
    }
}

// A transaction that the server ended by itself while the script's statement failed: a
// definition commits it before it runs on MariaDB (on SQLite it is part of it and rolled back
// with it), a deadlock rolls it back, and a prepared XA branch, which outlives the connection,
// is rolled back by its name. The box says which, and what is stored is what the server holds.
TEST_P(SqlScriptOnServer, TheBoxSaysWhatTheServerDidWithTheScriptsTransaction)
{
    const bool server = GetEngine() == DbTest::Engine::MariaDB;
    OpenProgramDatabase();
    ASSERT_TRUE(Exec("INSERT INTO script_check (a) VALUES (5)"));
    const QString definition = QStringLiteral("CREATE TABLE script_check (a INTEGER);");
    QStringList shown;
    EXPECT_EQ(Run("BEGIN;\nUPDATE script_check SET a=6 WHERE a=5;\n" + definition.toUtf8() + "\nCOMMIT;\n", shown), 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Failed executing SQL '" + definition + "'")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(server ? QStringLiteral("\n\nDie Anweisung schließt die offene Transaktion des Skripts "
                                                          "ab, bevor sie ausgeführt wird: Die Anweisungen vor ihr sind "
                                                          "gespeichert.")
                                         : QStringLiteral("\n\n") + RolledBack("BEGIN;")))
        << shown[0].toStdString();
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList{server ? "6" : "5"});
    if (!server)
        return;

    // Another bench holds a row the script's transaction wants and waits for one the script holds;
    // its transaction is the larger, so the server rolls back the script's.
    ASSERT_TRUE(Exec("CREATE TABLE other_check (a INTEGER)"));
    ASSERT_TRUE(Exec("INSERT INTO other_check (a) VALUES (1)"));
    std::atomic<bool> waited{false};
    std::thread bench([&] {
        CDataSource source;
        CSession session;
        if (source.OpenFromInitializationString(Database().InitString()) != S_OK || session.Open(source) != S_OK)
            return;
        const auto exec = [&session](const QString& sql) {
            CDynamicRecordSetOleDb rs;
            return rs.Open(session, sql);
        };
        if (!KillTheSleepingScript(false))
            return;
        exec(QStringLiteral("START TRANSACTION"));
        exec(QStringLiteral("UPDATE other_check SET a=2"));
        exec(QStringLiteral("INSERT INTO other_check (a) VALUES (3), (4), (5), (6)"));
        waited = exec(QStringLiteral("UPDATE script_check SET a=8"));
        exec(QStringLiteral("ROLLBACK"));
    });
    EXPECT_EQ(Run("START TRANSACTION;\nUPDATE script_check SET a=7 WHERE a=6;\nSELECT SLEEP(3);\n"
                  "UPDATE other_check SET a=9;\nCOMMIT;\n",
                  shown),
              0);
    bench.join();
    EXPECT_TRUE(waited.load()) << "the other bench's write went through once the script's transaction was gone";
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Failed executing SQL 'UPDATE other_check SET a=9;' in database 'tqs'\nDeadlock"))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\nDer Server hat die Transaktion, die das Skript offen hatte, selbst "
                                                 "zurückgenommen (etwa nach einer Verklemmung): Die Anweisungen ab „START "
                                                 "TRANSACTION;“ sind nicht gespeichert, die Anweisungen davor bleiben "
                                                 "gespeichert.")))
        << shown[0].toStdString();
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList{"6"});

    // A statement after XA PREPARE fails: the prepared branch is rolled back, its locks with it.
    EXPECT_EQ(Run("XA START 'units';\nUPDATE script_check SET a=7 WHERE a=6;\nXA END 'units';\nXA PREPARE 'units';\n"
                  "UPDATE script_check SET a=8;\n",
                  shown),
              0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\n") + RolledBack("XA START 'units';"))) << shown[0].toStdString();
    ExpectNoPreparedBranch();
    EXPECT_EQ(OtherBenchWrites(QStringLiteral("UPDATE script_check SET a=(a+100)")), QString());
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList{"106"});
}

// The answer to a statement that commits the script's open transaction implicitly (a definition,
// a second START TRANSACTION) is lost with the connection: the server may have stored the
// transaction, so the box does not call it undone. The answer to XA PREPARE is lost: the branch,
// which outlives the connection, is rolled back by its name on the connection opened anew.
TEST_P(SqlScriptOnServer, ALostAnswerSaysWhatMayBeStored)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server's answer can be lost";
    const struct
    {
        const char* word;
        const char* statement;
        QStringList stored;
    } cases[] = {
        {"CREATE", "CREATE TABLE other_check (a INTEGER);", {"1"}},
        {"START TRANSACTION", "START TRANSACTION;", {"1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word);
        ASSERT_TRUE(Exec("DELETE FROM script_check"));
        CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"), c.word);
        ASSERT_GT(cutter.Port(), 0);
        OpenProgramDatabase(LinkThrough(cutter.Port()));
        QStringList shown;
        EXPECT_EQ(Run("BEGIN;\nINSERT INTO script_check (a) VALUES (1);\n" + QByteArray(c.statement) +
                          "\nINSERT INTO script_check (a) VALUES (2);\nCOMMIT;\n",
                      shown),
                  0);
        EXPECT_TRUE(cutter.Cut());
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\nDie Verbindung zur Datenbank brach während der Anweisung „%1“ ab, "
                                                     "die die offene Transaktion des Skripts abschließt, bevor sie "
                                                     "ausgeführt wird. ")
                                          .arg(c.statement) +
                                      kCheckBeforeRerun))
            << shown[0].toStdString();
        g_tqsDb->Close();
        EXPECT_EQ(Values(&Session(), QStringLiteral("script_check")), c.stored) << "what the server did store";
    }

    CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"), "XA PREPARE");
    ASSERT_GT(cutter.Port(), 0);
    OpenProgramDatabase(LinkThrough(cutter.Port()));
    ASSERT_TRUE(Exec("DELETE FROM script_check"));
    QStringList shown;
    EXPECT_EQ(Run("XA START 'units';\nINSERT INTO script_check (a) VALUES (1);\nXA END 'units';\nXA PREPARE 'units';\n"
                  "XA COMMIT 'units';\n",
                  shown),
              0);
    EXPECT_TRUE(cutter.Cut());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\n") + RolledBack("XA START 'units';"))) << shown[0].toStdString();
    ExpectNoPreparedBranch();
    EXPECT_EQ(OtherBenchWrites(QStringLiteral("INSERT INTO script_check (a) VALUES (3)")), QString());
    EXPECT_EQ(Values(&Session(), QStringLiteral("script_check")), QStringList{"3"});
}

MIRENTOL_DB_ENGINES(SqlScriptOnServer);
