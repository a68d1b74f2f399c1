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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace ShellTest;

namespace
{
// The statements a reading gives, each as "line: text".
QStringList Read(const CSqlScript& script)
{
    QStringList read;
    for (const CSqlScript::Statement& statement : script.m_statements)
        read << QString::number(statement.line) + QStringLiteral(": ") + statement.text;
    return read;
}
} // namespace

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
         CSqlScript::Parsed, "Units", CSqlScript::SubstanceDatabase, {"3: DELETE FROM a;"}},
        {"program database", "#database-name=tqs\nDELETE FROM a;\r\nDELETE FROM b;\r\n", CSqlScript::Parsed, "tqs",
         CSqlScript::ProgramDatabase, {"2: DELETE FROM a;", "3: DELETE FROM b;"}},
        {"blank after the equals sign", "# database-name= units\nDELETE FROM a;\n", CSqlScript::Parsed, " units",
         CSqlScript::NoTarget, {"2: DELETE FROM a;"}},
        {"two name lines", "# database-name=tqs\n# database-name=tqs\nDELETE FROM a;\n", CSqlScript::MultipleNames,
         "tqs", CSqlScript::ProgramDatabase, {}},
        {"two revision lines", "# database-revision=1\n# database-revision=2\n", CSqlScript::MultipleRevisions, "",
         CSqlScript::NoTarget, {}},
        {"no final semicolon", "# database-name=tqs\nDELETE FROM a;\nDELETE FROM b\n", CSqlScript::Parsed, "tqs",
         CSqlScript::ProgramDatabase, {"2: DELETE FROM a;"}},
        // A statement keeps its lines as the file holds them, inside a quoted text too.
        {"statement over lines, its line breaks kept",
         "\xef\xbb\xbf# database-name=tqs\r\n  UPDATE a SET x=1  \r\n   WHERE y=2;\r\n# a comment\r\n\r\n"
         "INSERT INTO a (s) VALUES ('two\r\n  lines');\r\n",
         CSqlScript::Parsed, "tqs", CSqlScript::ProgramDatabase,
         {"2: UPDATE a SET x=1  \n   WHERE y=2;", "6: INSERT INTO a (s) VALUES ('two\n  lines');"}},
        {"no name", "DELETE FROM a;\n", CSqlScript::Parsed, "", CSqlScript::NoTarget, {"1: DELETE FROM a;"}},
        {"a comment ends at its line's end, its line break stays",
         "# database-name=tqs\nUPDATE a SET x='y' -- one row only\nWHERE y=2;\n-- a line of its own\n"
         "UPDATE a SET x='--', \"c--d\"=[e--f]; -- after the end\nDELETE FROM b;--\nUPDATE a SET x=2--\n0;\n",
         CSqlScript::Parsed, "tqs", CSqlScript::ProgramDatabase,
         {"2: UPDATE a SET x='y' \nWHERE y=2;", "5: UPDATE a SET x='--', \"c--d\"=[e--f];", "6: DELETE FROM b;",
          "7: UPDATE a SET x=2\n0;"}},
        {"a quoted text over two lines holds no comment",
         "# database-name=tqs\nUPDATE a SET x='one -- \ntwo' -- gone\n;\n", CSqlScript::Parsed, "tqs",
         CSqlScript::ProgramDatabase, {"2: UPDATE a SET x='one -- \ntwo' \n;"}},
        // What stands in a block comment is comment: its quote opens no text, its "--" cuts
        // nothing, its ";" ends no statement, its "#" starts no header.
        {"a block comment over lines stays with the statement after it",
         "# database-name=tqs\n/* it's the new units -- all of them;\n# database-name=units */\nSTART TRANSACTION;\n"
         "DELETE FROM a /* all */;\n/* only a comment */;\n",
         CSqlScript::Parsed, "tqs", CSqlScript::ProgramDatabase,
         {"2: /* it's the new units -- all of them;\n# database-name=units */\nSTART TRANSACTION;",
          "5: DELETE FROM a /* all */;"}},
        // A comment to the line's end never reaches into the next line, and every ";" ends a
        // statement of its own.
        {"comments to the line's end, statements on one line",
         "# database-name=tqs\nUPDATE a SET x=1 # note; not the end\nWHERE y=2;DELETE FROM b;  # done\n"
         "BEGIN; -- units\nDELETE FROM c; DELETE FROM d WHERE e='#;';\n",
         CSqlScript::Parsed, "tqs", CSqlScript::ProgramDatabase,
         {"2: UPDATE a SET x=1 \nWHERE y=2;", "3: DELETE FROM b;", "4: BEGIN;", "5: DELETE FROM c;",
          "5: DELETE FROM d WHERE e='#;';"}},
        // Without a server MariaDB's "/*! */" is code: its quotes are quotes.
        {"a comment the server runs",
         "# database-name=tqs\n/*!40101 SET @a='x;\n--y' */;\n", CSqlScript::Parsed, "tqs", CSqlScript::ProgramDatabase,
         {"2: /*!40101 SET @a='x;\n--y' */;"}},
        // "--" before anything but a blank: MariaDB reads a=99 - -1, SQLite a comment.
        {"two minus signs before a digit", "# database-name=tqs\nUPDATE a SET x=1;\nUPDATE a SET x=99--1\n;\n",
         CSqlScript::UnclearComment, "tqs", CSqlScript::ProgramDatabase, {"2: UPDATE a SET x=1;", "3: UPDATE a SET x=99--1\n;"}},
    };
    for (const auto& c : cases)
    {
        CSqlScript script;
        EXPECT_EQ(script.Parse(QByteArray(c.text)), c.result) << c.name;
        EXPECT_EQ(script.m_strDatabaseName, QString::fromUtf8(c.database)) << c.name;
        EXPECT_EQ(script.GetTarget(), c.target) << c.name;
        if (c.result != CSqlScript::MultipleNames && c.result != CSqlScript::MultipleRevisions)
        {
            EXPECT_EQ(Read(script), c.statements) << c.name;
        }
    }
    // What follows the last ";" is kept apart, as a statement would be; comments alone are none.
    CSqlScript unfinished;
    unfinished.Parse(QByteArray("# database-name=tqs\nDELETE FROM a;\nDELETE FROM b -- all\n WHERE c=1\n"));
    EXPECT_EQ(Read(unfinished), QStringList({QStringLiteral("2: DELETE FROM a;")}));
    EXPECT_EQ(unfinished.m_unfinished, QStringLiteral("DELETE FROM b \n WHERE c=1"));
    unfinished.Parse(QByteArray("# database-name=tqs\nDELETE FROM a;\n-- the end\n/* the end */\n"));
    EXPECT_TRUE(unfinished.m_unfinished.isEmpty());

    // Text of the Windows code page of older files is read as such.
    CSqlScript legacy;
    legacy.Parse(QByteArray("# database-name=units\nUPDATE m SET n='Wei\xdf';\n"));
    EXPECT_EQ(Read(legacy), QStringList({QStringLiteral("2: UPDATE m SET n='Weiß';")}));
}

// A script is read as the connected server reads it: MariaDB by its SQL mode, as the script's own
// "SET sql_mode" leaves it, and by its version; SQLite by its rules. What the reader cannot read
// so, and the forms whose statements hold ";" of their own, are refused, naming the line.
TEST(SqlScriptFormat, ReadsTheTextAsTheServerDoes)
{
    using Platform::DataLinkEngine;
    const CSqlScript::Server mariaDb{DataLinkEngine::MySql, 101119,
                                     QStringLiteral("STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES"),
                                     QStringLiteral("STRICT_TRANS_TABLES")};
    const CSqlScript::Server sqlite{DataLinkEngine::SQLite, 0, QString(), QString()};
    const QString compound = QStringLiteral("a compound statement (BEGIN ... END)");
    const QString program = QStringLiteral("a stored program whose body holds statements of its own (BEGIN ... END)");
    const struct
    {
        const char* name;
        CSqlScript::Server server;
        const char* text;
        CSqlScript::ParseResult result;
        QStringList statements; // Parsed: the statements; else the refused line and why
    } cases[] = {
        // A dump turns backslash escapes on (its mode lacks NO_BACKSLASH_ESCAPES) and sets the
        // mode back at its end; MySQL's own comments from 50700 on are none of MariaDB's.
        {"a dump's mode", mariaDb,
         "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n/*!50717 SELECT 'x;' */;\n"
         "UPDATE a SET s='it\\'s' # note\nWHERE b=1;\n/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\nUPDATE a SET s='c:\\';\n",
         CSqlScript::Parsed,
         {"1: /*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;",
          "3: UPDATE a SET s='it\\'s' \nWHERE b=1;", "5: /*!40101 SET SQL_MODE=@OLD_SQL_MODE */;",
          "6: UPDATE a SET s='c:\\';"}},
        {"versioned comments by the server's version", mariaDb,
         "UPDATE a SET s='x' /*!999999 it's */ # first row\nWHERE b=1;\nSELECT /*M!50800 'y;' */ 1;\n"
         "SELECT /*!101120 ';' */ 1;\n",
         CSqlScript::Parsed,
         {"1: UPDATE a SET s='x' /*!999999 it's */ \nWHERE b=1;", "3: SELECT /*M!50800 'y;' */ 1;",
          "4: SELECT /*!101120 ';' */ 1;"}},
        {"names in double quotes", mariaDb,
         "SET sql_mode='ANSI';\nUPDATE a SET \"s\\\"=1;\nSET sql_mode=DEFAULT;\nUPDATE a SET s=\"x\\\";\";\n",
         CSqlScript::Parsed,
         {"1: SET sql_mode='ANSI';", "2: UPDATE a SET \"s\\\"=1;", "3: SET sql_mode=DEFAULT;",
          "4: UPDATE a SET s=\"x\\\";\";"}},
        {"a mode the reader cannot follow, then a backslash", mariaDb,
         "SET sql_mode=CONCAT(@@sql_mode, ',ANSI');\nUPDATE a SET s='plain';\nUPDATE a SET s='c:\\temp';\n",
         CSqlScript::UnreadableText, {"3"}},
        // "GLOBAL" holds for the assignments after it: the session keeps its mode, and DEFAULT
        // sets the server's as the script left it.
        {"the server's own mode, then DEFAULT", mariaDb,
         "SET GLOBAL max_connections=100, sql_mode='ANSI_QUOTES';\nUPDATE a SET s='c:\\';\nSET sql_mode=DEFAULT;\n"
         "UPDATE a SET \"s\"='it\\'s';\n",
         CSqlScript::Parsed,
         {"1: SET GLOBAL max_connections=100, sql_mode='ANSI_QUOTES';", "2: UPDATE a SET s='c:\\';",
          "3: SET sql_mode=DEFAULT;", "4: UPDATE a SET \"s\"='it\\'s';"}},
        // A dump sets UTF-8 and sets the client's character set back at its end; after another
        // one, text outside ASCII is refused (the line in the words counts the header).
        {"a dump's character sets", mariaDb,
         "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n/*!40101 SET NAMES utf8 */;\n"
         "UPDATE a SET s='Wärme';\n/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\nUPDATE a SET s='Öl';\n",
         CSqlScript::Parsed,
         {"1: /*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;", "2: /*!40101 SET NAMES utf8 */;",
          "3: UPDATE a SET s='Wärme';", "4: /*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;",
          "5: UPDATE a SET s='Öl';"}},
        {"another character set", mariaDb,
         "SET NAMES 'latin1';\nUPDATE a SET s='plain';\nSET character_set_client=utf8mb4;\nUPDATE a SET s='Öl';\n"
         "SET CHARACTER SET cp1252;\nUPDATE a\n  SET s='Öl';\n",
         CSqlScript::UnreadableText,
         {"7", "line 6 sets a character set not known to be UTF-8, in which this command sends the statements, and "
               "this line holds characters outside ASCII"}},
        {"a character set the reader cannot know", mariaDb,
         "SET character_set_client=DEFAULT;\nUPDATE a SET s='Öl';\n", CSqlScript::UnreadableText, {"2"}},
        // A query may set a variable (INTO, :=): the mode taken from it is not known.
        {"a mode from a variable a query set", mariaDb,
         "SET @m='NO_BACKSLASH_ESCAPES';\nSELECT '' INTO @m;\nSET sql_mode=@m;\nUPDATE a SET s='c:\\';\n",
         CSqlScript::UnreadableText, {"4"}},
        {"a mode the reader cannot follow, nothing that depends on it", mariaDb,
         "EXECUTE IMMEDIATE 'SET sql_mode=''''';\nUPDATE a SET s='plain';\n", CSqlScript::Parsed,
         {"1: EXECUTE IMMEDIATE 'SET sql_mode=''''';", "2: UPDATE a SET s='plain';"}},
        // SQLite knows no escapes, and every "/* */" is a comment.
        {"SQLite's rules", sqlite, "/*!40101 SET NAMES utf8 */;\nUPDATE a SET s='c:\\' /*!40101 it's */;\n",
         CSqlScript::Parsed, {"2: UPDATE a SET s='c:\\' /*!40101 it's */;"}},
        {"DELIMITER", mariaDb, "DELETE FROM a;\nDELIMITER //\nCREATE PROCEDURE p() BEGIN SELECT 1; END //\n",
         CSqlScript::UnsupportedForm, {"2", "DELIMITER, a command of the mysql client"}},
        {"a command of the client", mariaDb, "DELETE FROM a;\n\\d //\n", CSqlScript::UnsupportedForm,
         {"2", "the command '\\d' of the mysql client"}},
        {"an anonymous block", mariaDb, "DELETE FROM a;\nBEGIN NOT ATOMIC\n  SELECT 1;\nEND;\n",
         CSqlScript::UnsupportedForm, {"2", compound}},
        {"a label", mariaDb, "here: LOOP\n  LEAVE here;\nEND LOOP;\n", CSqlScript::UnsupportedForm, {"1", compound}},
        {"IF", mariaDb, "IF 1 THEN\n  SELECT 1;\nEND IF;\n", CSqlScript::UnsupportedForm, {"1", compound}},
        {"a procedure's body", mariaDb,
         "CREATE OR REPLACE DEFINER=CURRENT_USER PROCEDURE p(IN x INT)\nBEGIN\n  SELECT x;\nEND;\n",
         CSqlScript::UnsupportedForm, {"1", program}},
        {"a trigger's body", sqlite,
         "CREATE TRIGGER IF NOT EXISTS t AFTER INSERT ON a FOR EACH ROW BEGIN\n  UPDATE b SET c=1;\nEND;\n",
         CSqlScript::UnsupportedForm, {"1", program}},
        {"a trigger of one statement", mariaDb,
         "CREATE TRIGGER IF NOT EXISTS t BEFORE INSERT ON a FOR EACH ROW SET NEW.s = CASE WHEN NEW.b > 0 THEN "
         "IF(NEW.c, 'x', 'y') ELSE REPEAT('z', 2) END;\nBEGIN WORK;\n",
         CSqlScript::Parsed,
         {"1: CREATE TRIGGER IF NOT EXISTS t BEFORE INSERT ON a FOR EACH ROW SET NEW.s = CASE WHEN NEW.b > 0 THEN "
          "IF(NEW.c, 'x', 'y') ELSE REPEAT('z', 2) END;",
          "2: BEGIN WORK;"}},
    };
    for (const auto& c : cases)
    {
        CSqlScript script;
        EXPECT_EQ(script.Parse(QByteArray("# database-name=tqs\n") + c.text, c.server), c.result) << c.name;
        if (c.result == CSqlScript::Parsed)
        {
            // The header is line 1.
            QStringList expected;
            for (const QString& statement : c.statements)
            {
                const qsizetype colon = statement.indexOf(u':');
                expected << QString::number(statement.left(colon).toInt() + 1) + statement.mid(colon);
            }
            EXPECT_EQ(Read(script), expected) << c.name;
            EXPECT_TRUE(script.m_unfinished.isEmpty()) << c.name;
        }
        else
        {
            EXPECT_EQ(script.m_problemLine, c.statements.value(0).toInt() + 1) << c.name;
            if (c.statements.size() > 1)
            {
                EXPECT_EQ(script.m_problem, c.statements[1]) << c.name;
            }
        }
    }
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
    // The box names the first statement that did not run by its line and text.
    EXPECT_EQ(shown, QStringList({"MIRENTOL: Fehler | Failed executing SQL 'INSERT INTO no_such_table (a) VALUES (2);' "
                                  "in database 'tqs'\nno such table: no_such_table Unable to execute statement\n\n"
                                  "Die Anweisungen ab Zeile 3 („INSERT INTO no_such_table (a) VALUES (2);“) wurden nicht "
                                  "ausgeführt, die Anweisungen davor sind gespeichert."}));
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList({"1"}));
}

TEST_F(SqlScriptCommand, AnEndWithoutItsSemicolonRefusesTheWholeScriptBeforeItsFirstStatement)
{
    // A file copied in part: nothing of it runs, not even its complete statements.
    const QStringList shown = Run("# database-name=tqs\nCREATE TABLE script_check (a INTEGER);\n"
                                  "INSERT INTO script_check (a) VALUES (1);\nINSERT INTO script_check (a)\n VALUES (2)\n");
    EXPECT_EQ(shown, QStringList({"MIRENTOL: Fehler | The SQL file '" + m_path +
                                  "' ends with a statement that lacks its closing ';': "
                                  "'INSERT INTO script_check (a)\n VALUES (2)'. Nothing of the file was run."}));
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
    // another connection's locks (of rows and of tables) no longer than 2 s: its database's
    // message when it could not.
    QString OtherBenchWrites(const QString& sql)
    {
        CDataSource source;
        CSession session;
        if (source.OpenFromInitializationString(Database().InitString()) != S_OK || session.Open(source) != S_OK)
            return QStringLiteral("not opened");
        CDynamicRecordSetOleDb rs;
        const QString wait = GetEngine() == DbTest::Engine::MariaDB ? QStringLiteral("SET SESSION innodb_lock_wait_timeout = 2, "
                                                                                     "lock_wait_timeout = 2")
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
QString RolledBack(int line, const QString& first)
{
    return QStringLiteral("Die Transaktion, die das Skript offen hatte, wurde zurückgenommen: Die Anweisungen ab Zeile %1 "
                          "(„%2“) sind nicht gespeichert, die Anweisungen davor bleiben gespeichert.")
        .arg(line)
        .arg(first);
}
QString ServerUndid(int line, const QString& first)
{
    return QStringLiteral("Die Verbindung zur Datenbank brach innerhalb der Transaktion ab, die das Skript offen hatte: "
                          "Der Server hat die Anweisungen ab Zeile %1 („%2“) zurückgenommen, die Anweisungen davor "
                          "bleiben gespeichert.")
        .arg(line)
        .arg(first);
}
// Outside a transaction: the statements before the one in that line are stored.
QString NotRun(int line, const QString& first)
{
    return QStringLiteral("Die Anweisungen ab Zeile %1 („%2“) wurden nicht ausgeführt, die Anweisungen davor sind "
                          "gespeichert.")
        .arg(line)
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
        int line;
        const char* first;
    } cases[] = {
        {"START TRANSACTION;\n", "COMMIT;\n", 2, "START TRANSACTION;"},
        {"/* new units */\nSTART TRANSACTION;\n", "COMMIT;\n", 2, "/* new units */\nSTART TRANSACTION;"},
        {"BEGIN /* the units */;\n", "COMMIT AND CHAIN NO RELEASE;\nCOMMIT;\n", 2, "BEGIN /* the units */;"},
        {"SET autocommit=0;\n", "COMMIT;\nSET autocommit=1;\n", 3, insert},
        {"XA START 'units';\n", "XA END 'units';\nXA COMMIT 'units' ONE PHASE;\n", 2, "XA START 'units';"},
        {"/*!40101 SET autocommit=0 */;\n", "COMMIT;\n", 3, insert},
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
        EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\n") + ServerUndid(c.line, c.first))) << shown[0].toStdString();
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
    const auto notCommitted = [this](int line, const QString& first) {
        return QStringLiteral("Das Skript „%1“ endet innerhalb einer Transaktion, ohne sie abzuschließen (COMMIT). Sie "
                              "wurde zurückgenommen: Die Anweisungen ab Zeile %2 („%3“) sind nicht in der Datenbank „tqs“ "
                              "gespeichert, die Anweisungen davor bleiben gespeichert.")
            .arg(m_folder.File(QStringLiteral("script.sql")), QString::number(line), first);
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
         false, 0, failed, QStringLiteral("\n\n") + RolledBack(2, "BEGIN;"), {"5"}},
        {"begun by START TRANSACTION", "START TRANSACTION;\nUPDATE script_check SET a=6 WHERE a=5;\n"
                                       "INSERT INTO no_such_table (a) VALUES (1);\nCOMMIT;\n",
         true, 0, failed, QStringLiteral("\n\n") + RolledBack(2, "START TRANSACTION;"), {"5"}},
        {"begun behind a comment", "/* the new units */\nBEGIN;\nUPDATE script_check SET a=6 WHERE a=5;\n"
                                   "INSERT INTO no_such_table (a) VALUES (1);\nCOMMIT;\n",
         false, 0, failed, QStringLiteral("\n\n") + RolledBack(2, "/* the new units */\nBEGIN;"), {"5"}},
        {"no commit at the end", "INSERT INTO script_check (a) VALUES (1);\nBEGIN;\n"
                                 "UPDATE script_check SET a=6 WHERE a=5;\n",
         false, 0, notCommitted(3, "BEGIN;"), notCommitted(3, "BEGIN;"), {"1", "5"}},
        {"autocommit switched off", "SET autocommit=0;\nUPDATE script_check SET a=6 WHERE a=5;\n"
                                    "INSERT INTO no_such_table (a) VALUES (1);\n",
         true, 0, failed, QStringLiteral("\n\n") + RolledBack(3, "UPDATE script_check SET a=6 WHERE a=5;"), {"5"}},
        {"autocommit switched off, the work committed", "SET autocommit=0;\nUPDATE script_check SET a=6 WHERE a=5;\nCOMMIT;\n",
         true, 1, QStringLiteral("Successfully executed SQL"), QStringLiteral("in database 'tqs'"), {"6"}},
        // With autocommit off every statement after a commit begins the next transaction: only
        // that one is rolled back.
        {"autocommit switched off, a read after the commit",
         "SET autocommit=0;\nUPDATE script_check SET a=6 WHERE a=5;\nCOMMIT;\nSELECT COUNT(*) FROM script_check;\n", true, 0,
         notCommitted(5, "SELECT COUNT(*) FROM script_check;"), notCommitted(5, "SELECT COUNT(*) FROM script_check;"), {"6"}},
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
                                         : QStringLiteral("\n\n") + RolledBack(2, "BEGIN;")))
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
                                                 "zurückgenommen (etwa nach einer Verklemmung): Die Anweisungen ab Zeile 2 "
                                                 "(„START TRANSACTION;“) sind nicht gespeichert, die Anweisungen davor bleiben "
                                                 "gespeichert.")))
        << shown[0].toStdString();
    EXPECT_EQ(Values(g_tqsDb->GetSession(), QStringLiteral("script_check")), QStringList{"6"});

    // A statement after XA PREPARE fails: the prepared branch is rolled back, its locks with it.
    EXPECT_EQ(Run("XA START 'units';\nUPDATE script_check SET a=7 WHERE a=6;\nXA END 'units';\nXA PREPARE 'units';\n"
                  "UPDATE script_check SET a=8;\n",
                  shown),
              0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\n") + RolledBack(2, "XA START 'units';"))) << shown[0].toStdString();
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
        EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\nDie Verbindung zur Datenbank brach während der Anweisung in Zeile 4 "
                                                     "(„%1“) ab, "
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
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n\n") + RolledBack(2, "XA START 'units';"))) << shown[0].toStdString();
    ExpectNoPreparedBranch();
    EXPECT_EQ(OtherBenchWrites(QStringLiteral("INSERT INTO script_check (a) VALUES (3)")), QString());
    EXPECT_EQ(Values(&Session(), QStringLiteral("script_check")), QStringList{"3"});
}

// Outside a transaction the server stores a statement as it runs it: a statement whose answer
// was lost with the connection may be stored, and the box says that nobody knows and asks to
// check before the script runs again; nothing after it runs.
TEST_P(SqlScriptOnServer, ALostAnswerOutsideATransactionIsNotKnownToBeStored)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server's answer can be lost";
    const char* const lost = "INSERT INTO script_check (a) VALUES (2);";
    CommitAnswerCutter cutter(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"),
                              "INSERT INTO script_check (a) VALUES (2)");
    ASSERT_GT(cutter.Port(), 0);
    OpenProgramDatabase(LinkThrough(cutter.Port()));
    QStringList shown;
    EXPECT_EQ(Run(QByteArray("INSERT INTO script_check (a) VALUES (1);\n") + lost + "\nINSERT INTO script_check (a) VALUES (3);\n",
                  shown),
              0);
    EXPECT_TRUE(cutter.Cut());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Failed executing SQL '%1' in database 'tqs'\n").arg(lost)))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(
        QStringLiteral("\n\nDie Verbindung zur Datenbank brach während der Anweisung in Zeile 3 („%1“) ab. Ob der Server sie "
                       "ausgeführt und gespeichert hat, ist nicht bekannt; die Anweisungen davor sind gespeichert, die "
                       "Anweisungen nach ihr wurden nicht ausgeführt.\nBitte prüfen Sie in der Datenbank, ob ihre "
                       "Änderungen vorhanden sind, bevor Sie das Skript noch einmal ausführen: Ein zweiter Lauf würde sie "
                       "ein zweites Mal anwenden.")
            .arg(lost)))
        << shown[0].toStdString();
    g_tqsDb->Close();
    EXPECT_EQ(Values(&Session(), QStringLiteral("script_check")), QStringList({"1", "2"})) << "what the server did store";
}

namespace
{
// The rows of script_text, "a:s" in the order of a.
QStringList TextRows(CSession* session)
{
    CDynamicRecordSetOleDb rs;
    QStringList rows;
    if (!rs.Open(*session, QStringLiteral("SELECT a, s FROM script_text ORDER BY a")))
        return {QStringLiteral("no table")};
    while (rs.MoveNext())
        rows << QString::number(rs.GetLong(1)) + u':' + rs.GetString(2);
    return rows;
}
} // namespace

// A script reaches the database as its file is written and as the connected server reads it: a
// statement keeps its line breaks (inside a quoted text too), quotes and versioned comments are
// read by the server's SQL mode (as the script sets it) and version, what the reader cannot read
// so or cannot send statement by statement is refused before anything runs, and the box names the
// first statement that is not stored by its line. The program's own statements are read by the
// connection's SQL mode again afterwards.
TEST_P(SqlScriptOnServer, AScriptReachesTheServerAsItsFileIsWritten)
{
    const QString path = m_folder.File(QStringLiteral("script.sql"));
    const QString success = "Successfully executed SQL from '" + path + "' in database 'tqs'";
    const QString nothingRun = QStringLiteral("Nothing of the file was run.");
    const QStringList before{"1:one", "2:two", "5:five", "20:twenty"};
    const auto plus = [&before](const QStringList& rows) {
        QStringList all = before + rows;
        std::sort(all.begin(), all.end(), [](const QString& x, const QString& y) { return x.section(u':', 0, 0).toInt() < y.section(u':', 0, 0).toInt(); });
        return all;
    };
    const auto failed = [](const QString& statement) {
        return QStringLiteral("Failed executing SQL '%1' in database 'tqs'\n").arg(statement);
    };
    const auto unsupported = [&path](const QString& form, int line, const QString& text) {
        return QStringLiteral("The SQL file '%1' cannot be run statement by statement: line %2 uses %3: '%4'. This "
                              "command sends each statement up to its ';' on its own and runs no statement that holds a "
                              "';' of its own; run such a file with the database's own client. Nothing of the file was "
                              "run.")
            .arg(path, QString::number(line), form, text);
    };
    struct Expected
    {
        QString begins; // the box
        QString ends;
        QStringList rows;
    };
    const QString broken = QStringLiteral("UPDATE script_text SET s='changed' WHERE a=2\n0;");
    const QString ansi = QStringLiteral("SET sql_mode='ANSI_QUOTES';");
    const QString concat = QStringLiteral("SET sql_mode=CONCAT(@@sql_mode, ',ANSI_QUOTES');");
    const struct
    {
        const char* name;
        const char* script;
        Expected mariaDb;
        std::optional<Expected> sqlite; // where SQLite reads the text otherwise
    } cases[] = {
        // A comment to the line's end leaves its line break: the condition stays two lines.
        {"a condition broken after two minus signs", "UPDATE script_text SET s='changed' WHERE a=2--\n0;\n",
         {failed(broken), "\n\n" + NotRun(2, broken), before}, std::nullopt},
        {"a minus sign at a line's end", "UPDATE script_text SET a=2 -\n- 1 WHERE a=5;\n",
         {success, success, {"1:one", "2:two", "3:five", "20:twenty"}}, std::nullopt},
        {"a quoted text over two lines", "INSERT INTO script_text (a, s) VALUES (7, 'two\n  lines');\n",
         {success, success, plus({"7:two\n  lines"})}, std::nullopt},
        // A dump's mode turns backslash escapes on; MySQL's own comments (50700 to 99999) are
        // none on MariaDB, a statement of comments alone is none. SQLite knows no escapes.
        {"a dump's mode",
         "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
         "/*!50717 SELECT COUNT(*) INTO @found FROM no_such_table */;\n"
         "UPDATE script_text SET s='it\\'s' # the first row only\nWHERE a=1;\n"
         "INSERT INTO script_text (a, s) VALUES (8, 'back\\\\slash');\n/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n",
         {success, success, {"1:it's", "2:two", "5:five", "8:back\\slash", "20:twenty"}},
         Expected{"The SQL file '" + path + "' ends with a statement that lacks its closing ';'", nothingRun, before}},
        {"an apostrophe in a comment the server skips",
         "UPDATE script_text SET s='first' /*!999999 it's */ # only one row: it's the first\nWHERE a=1;\n",
         {success, success, {"1:first", "2:two", "5:five", "20:twenty"}}, std::nullopt},
        // Under ANSI_QUOTES "..." is a name.
        {"a name in double quotes", "SET sql_mode='ANSI_QUOTES';\nUPDATE script_text SET \"s\"='named' WHERE a=1;\n",
         {success, success, {"1:named", "2:two", "5:five", "20:twenty"}},
         Expected{failed(ansi), "\n\n" + NotRun(2, ansi), before}},
        // A variable that a query set (INTO, :=) holds a mode the reader cannot know: what follows
        // runs as it reads alike under every mode, and is never stopped halfway for it.
        {"a mode from a variable a query set",
         "SET @mode='NO_BACKSLASH_ESCAPES';\nINSERT INTO script_text (a, s) VALUES (30, 'before');\n"
         "SELECT 'ANSI_QUOTES' INTO @mode;\nSET sql_mode=@mode;\nUPDATE script_text SET \"s\"='named' WHERE a=1;\n",
         {success, success, {"1:named", "2:two", "5:five", "20:twenty", "30:before"}},
         Expected{failed(QStringLiteral("SET @mode='NO_BACKSLASH_ESCAPES';")),
                  "\n\n" + NotRun(2, QStringLiteral("SET @mode='NO_BACKSLASH_ESCAPES';")), before}},
        // The statements go as UTF-8: after another character set only ASCII reads as written, and
        // the program's own text is sent as UTF-8 again afterwards.
        {"a character set other than UTF-8",
         "INSERT INTO script_text (a, s) VALUES (31, 'before');\nSET NAMES latin1;\n"
         "UPDATE script_text SET s='Wärme' WHERE a=1;\n",
         {"The SQL file '" + path + "' cannot be read in line 4 as the database will read it: line 3 sets a character "
                                    "set not known to be UTF-8, in which this command sends the statements, and this "
                                    "line holds characters outside ASCII. Line 4: 'UPDATE script_text SET s='Wärme' WHERE "
                                    "a=1;'. Nothing of the file was run.",
          nothingRun, before},
         Expected{failed(QStringLiteral("SET NAMES latin1;")), "\n\n" + NotRun(3, QStringLiteral("SET NAMES latin1;")),
                  plus({"31:before"})}},
        {"a character set other than UTF-8 for ASCII text",
         "SET NAMES latin1;\nINSERT INTO script_text (a, s) VALUES (32, 'plain');\n",
         {success, success, plus({"32:plain"})},
         Expected{failed(QStringLiteral("SET NAMES latin1;")), "\n\n" + NotRun(2, QStringLiteral("SET NAMES latin1;")),
                  before}},
        {"a mode the reader cannot follow",
         "SET sql_mode=CONCAT(@@sql_mode, ',ANSI_QUOTES');\nUPDATE script_text SET s='c:\\temp' WHERE a=1;\n",
         {"The SQL file '" + path + "' cannot be read in line 3 as the database will read it: the SQL mode that line 2 "
                                    "sets is not known before the script runs, and this line reads differently under "
                                    "the modes it may be. Line 3: 'UPDATE script_text SET s='c:\\temp' WHERE a=1;'. "
                                    "Nothing of the file was run.",
          nothingRun, before},
         Expected{failed(concat), "\n\n" + NotRun(2, concat), before}},
        {"DELIMITER",
         "INSERT INTO script_text (a, s) VALUES (9, 'before');\nDELIMITER //\n"
         "CREATE TRIGGER script_text_insert AFTER INSERT ON script_text FOR EACH ROW BEGIN\n"
         "  UPDATE script_text SET s='trigger' WHERE a=1;\nEND //\nDELIMITER ;\n",
         {unsupported(QStringLiteral("DELIMITER, a command of the mysql client"), 3, QStringLiteral("DELIMITER //")),
          nothingRun, before},
         std::nullopt},
        {"a body of statements",
         "INSERT INTO script_text (a, s) VALUES (9, 'before');\n"
         "CREATE TRIGGER script_text_insert AFTER INSERT ON script_text FOR EACH ROW BEGIN\n"
         "  UPDATE script_text SET s='trigger' WHERE a=1;\nEND;\n",
         {unsupported(QStringLiteral("a stored program whose body holds statements of its own (BEGIN ... END)"), 3,
                      QStringLiteral("CREATE TRIGGER script_text_insert AFTER INSERT ON script_text FOR EACH ROW BEGIN")),
          nothingRun, before},
         std::nullopt},
        // Three transactions of the same first words: the box names the third by its line.
        {"the third transaction fails",
         "BEGIN;\nINSERT INTO script_text (a, s) VALUES (11, 'first');\nCOMMIT;\n"
         "BEGIN;\nINSERT INTO script_text (a, s) VALUES (12, 'second');\nCOMMIT;\n"
         "BEGIN;\nINSERT INTO script_text (a, s) VALUES (13, 'third');\nINSERT INTO no_such_table (a) VALUES (1);\nCOMMIT;\n",
         {failed(QStringLiteral("INSERT INTO no_such_table (a) VALUES (1);")), "\n\n" + RolledBack(8, QStringLiteral("BEGIN;")),
          plus({"11:first", "12:second"})},
         std::nullopt},
        // A dump locks its tables: what a failing script locked is unlocked, named locks too.
        {"locks of a failing script",
         "LOCK TABLES script_text WRITE;\nSELECT GET_LOCK('script_units', 0);\n"
         "INSERT INTO script_text (a, s) VALUES (40, 'locked');\nINSERT INTO no_such_table (a) VALUES (1);\nUNLOCK TABLES;\n",
         {failed(QStringLiteral("INSERT INTO no_such_table (a) VALUES (1);")),
          "\n\n" + NotRun(5, QStringLiteral("INSERT INTO no_such_table (a) VALUES (1);")), plus({"40:locked"})},
         Expected{failed(QStringLiteral("LOCK TABLES script_text WRITE;")),
                  "\n\n" + NotRun(2, QStringLiteral("LOCK TABLES script_text WRITE;")), before}},
        // INSTALL commits the open transaction on MariaDB before it fails (SQLite does not know it).
        {"a statement that commits before it fails",
         "BEGIN;\nUPDATE script_text SET s='kept' WHERE a=1;\nINSTALL PLUGIN no_such_plugin SONAME 'no_such_plugin.so';\n"
         "COMMIT;\n",
         {failed(QStringLiteral("INSTALL PLUGIN no_such_plugin SONAME 'no_such_plugin.so';")),
          QStringLiteral("\n\nDie Anweisung schließt die offene Transaktion des Skripts ab, bevor sie ausgeführt wird: Die "
                         "Anweisungen vor ihr sind gespeichert."),
          {"1:kept", "2:two", "5:five", "20:twenty"}},
         Expected{failed(QStringLiteral("INSTALL PLUGIN no_such_plugin SONAME 'no_such_plugin.so';")),
                  "\n\n" + RolledBack(2, QStringLiteral("BEGIN;")), before}},
    };
    OpenProgramDatabase();
    ASSERT_TRUE(Exec("CREATE TABLE script_text (a INTEGER, s VARCHAR(60))"));
    const bool server = GetEngine() == DbTest::Engine::MariaDB;
    const auto mode = [] {
        CDynamicRecordSetOleDb rs;
        return rs.Open(*g_tqsDb->GetSession(), QStringLiteral("SELECT @@SESSION.sql_mode")) && rs.MoveNext()
                   ? rs.GetString(1)
                   : QString();
    };
    const QString programMode = server ? mode() : QString();
    if (server)
    {
        ASSERT_TRUE(programMode.contains(QStringLiteral("NO_BACKSLASH_ESCAPES"))) << programMode.toStdString();
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Expected& expected = !server && c.sqlite ? *c.sqlite : c.mariaDb;
        ASSERT_TRUE(Exec("DELETE FROM script_text"));
        for (const char* row : {"(1, 'one')", "(2, 'two')", "(5, 'five')", "(20, 'twenty')"})
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO script_text (a, s) VALUES %1").arg(QLatin1String(row))));
        QStringList shown;
        EXPECT_EQ(Run(c.script, shown), expected.begins == success ? 1 : 0);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(expected.begins)) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].endsWith(expected.ends)) << shown[0].toStdString();
        EXPECT_EQ(TextRows(g_tqsDb->GetSession()), expected.rows);
        // Another bench writes the table at once; what the script set for its session ended with it.
        EXPECT_EQ(OtherBenchWrites(QStringLiteral("UPDATE script_text SET s=s")), QString());
        if (server)
        {
            EXPECT_EQ(mode(), programMode) << "the program's statements are read by the connection's mode again";
            CDynamicRecordSetOleDb write;
            ASSERT_TRUE(write.Open(*g_tqsDb->GetSession(), QStringLiteral("UPDATE script_text SET s='Wärme' WHERE a=20")));
            EXPECT_TRUE(TextRows(&Session()).contains(QStringLiteral("20:Wärme")))
                << "the program's own text reaches the server as it is";
            CDynamicRecordSetOleDb free;
            ASSERT_TRUE(free.Open(Session(), QStringLiteral("SELECT IS_FREE_LOCK('script_units')")) && free.MoveNext());
            EXPECT_EQ(free.GetLong(1), 1) << "a named lock of the script stays";
        }
        Exec("DROP TRIGGER IF EXISTS script_text_insert");
    }
}

MIRENTOL_DB_ENGINES(SqlScriptOnServer);
