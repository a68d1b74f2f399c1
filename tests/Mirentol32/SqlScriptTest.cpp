// SQL scripts for the catalogue databases: the file format as a table of scripts, and the command
// run against the program's open catalogue databases with its messages.
#include "ShellFixture.h"

#include "DbTestFixture.h"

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

// A script on a program database on a server, which ends the script's connection while its
// transaction runs: the script stops with the reason, and nothing of the transaction stays; no
// statement after the loss runs on alone in a new connection.
class SqlScriptOnServer : public DbTest::DbTestFixture
{
};

TEST_P(SqlScriptOnServer, AConnectionLostInsideTheScriptsTransactionStopsIt)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server ends connections";
    ASSERT_TRUE(Exec("CREATE TABLE script_check (a INTEGER)"));
    ShellFolder folder;
    Database().WriteDataLink(folder.File(QStringLiteral("TQS32DB.udl")));
    // The program database's folder, as the installation names it, for this test only.
    struct PathValue
    {
        ~PathValue()
        {
            Platform::CRegistry::DeleteValue(Platform::RegHive::LocalMachine, Tqs32Db::RegistryKey, Tqs32Db::RegistryPathValue);
        }
    } pathValue;
    ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, Tqs32Db::RegistryKey,
                                                 Tqs32Db::RegistryPathValue, folder.Path()));
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    ASSERT_EQ(g_tqsDb->Open(0), S_OK) << g_tqsDb->GetErrorText().toStdString();
    RecordingAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    const QString path = folder.Write(QStringLiteral("script.sql"), "# database-name=tqs\nSTART TRANSACTION;\n"
                                                                    "INSERT INTO script_check (a) VALUES (1);\n"
                                                                    "SELECT SLEEP(3);\n"
                                                                    "INSERT INTO script_check (a) VALUES (2);\nCOMMIT;\n");
    // The server ends the connection while the script waits in its third statement.
    const QString init = Database().InitString();
    std::atomic<bool> killed{false};
    std::thread server([&] {
        CDataSource source;
        CSession session;
        if (source.OpenFromInitializationString(init) != S_OK || session.Open(source) != S_OK)
            return;
        for (int i = 0; i < 100 && !killed.load(); ++i)
        {
            CDynamicRecordSetOleDb rs;
            if (rs.Open(session, "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT SLEEP(3)%'") &&
                rs.MoveNext())
            {
                const QString id = rs.GetString(1);
                rs.Close();
                killed = rs.Open(session, QStringLiteral("KILL CONNECTION %1").arg(id));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_EQ(GetMirentol32App()->RunSqlScript(path), 0);
    server.join();
    ASSERT_TRUE(killed.load());
    ASSERT_EQ(answerer.asked.size(), 1);
    EXPECT_TRUE(answerer.asked[0].text.startsWith("Failed executing SQL 'SELECT SLEEP(3);' in database 'tqs'\n"
                                                  "The connection to the database was lost inside a transaction"))
        << answerer.asked[0].text.toStdString();
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList{}) << "nothing of the script stays";
    g_tqsDb->Close();
}

MIRENTOL_DB_ENGINES(SqlScriptOnServer);
