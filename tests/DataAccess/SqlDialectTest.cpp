#include "SqlDialect.h"

#include <QDateTime>

#include <gtest/gtest.h>

using Platform::DataLinkEngine;

TEST(SqlDialect, TranslatesJetFormOutsideLiteralsAndComments)
{
    struct Case
    {
        const char* jet;
        const char* sqlite;
        const char* mysql;
    };
    const Case cases[] = {
        {"SELECT [T].[Name] FROM [T] WHERE [Flag]=TRUE", "SELECT \"T\".\"Name\" FROM \"T\" WHERE \"Flag\"=(-1)",
         "SELECT `T`.`Name` FROM `T` WHERE `Flag`=(-1)"},
        {"UPDATE t SET a=false WHERE b=-TRUE", "UPDATE t SET a=0 WHERE b=-(-1)", "UPDATE t SET a=0 WHERE b=-(-1)"},
        {"SELECT DISTINCTROW a FROM t", "SELECT DISTINCT a FROM t", "SELECT DISTINCT a FROM t"},
        // Jet reads double quotes as a string literal.
        {"WHERE m=\"V12\" OR m=\"it's \"\"x\"\"\"", "WHERE m='V12' OR m='it''s \"x\"'", "WHERE m='V12' OR m='it''s \"x\"'"},
        // Literals, comments and qualified names stay as they are.
        {"SELECT 'TRUE [x] \"y\"' -- TRUE [z]\n, t.true, TRUEISH", "SELECT 'TRUE [x] \"y\"' -- TRUE [z]\n, t.true, TRUEISH",
         "SELECT 'TRUE [x] \"y\"' -- TRUE [z]\n, t.true, TRUEISH"},
        {"SELECT /* FALSE */ 'a''b', ? FROM [we`ird]", "SELECT /* FALSE */ 'a''b', ? FROM \"we`ird\"",
         "SELECT /* FALSE */ 'a''b', ? FROM `we``ird`"},
        {"SELECT [a]]b] FROM t", "SELECT \"a]b\" FROM t", "SELECT `a]b` FROM t"},
        {"CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT)", "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT)",
         "CREATE TABLE t (id INTEGER PRIMARY KEY AUTO_INCREMENT)"},
        // Unterminated pieces end the text without reading past it.
        {"SELECT 'open", "SELECT 'open", "SELECT 'open"},
        {"SELECT [open", "SELECT \"open\"", "SELECT `open`"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CSqlDialect::Translate(c.jet, DataLinkEngine::SQLite).toStdString(), c.sqlite) << c.jet;
        EXPECT_EQ(CSqlDialect::Translate(c.jet, DataLinkEngine::MySql).toStdString(), c.mysql) << c.jet;
    }
}

// A script's statement is translated as the server reads it: its quoted pieces by the server's
// SQL mode, its versioned comments by the server's version; "..." goes to MariaDB as written.
TEST(SqlDialect, TranslatesAScriptAsTheServerReadsIt)
{
    SqlReading escapes;
    escapes.engine = DataLinkEngine::MySql;
    escapes.backslashEscapes = true;
    escapes.serverVersion = 101119;
    escapes.script = true;
    SqlReading ansi = escapes;
    ansi.backslashEscapes = false;
    ansi.ansiQuotes = true;
    SqlReading sqlite;
    sqlite.engine = DataLinkEngine::SQLite;
    sqlite.script = true;
    const struct
    {
        SqlReading reading;
        const char* script;
        const char* sent;
    } cases[] = {
        {escapes, "UPDATE t SET s='it\\'s TRUE', b=TRUE, c=\"x\\\" TRUE\"", "UPDATE t SET s='it\\'s TRUE', b=(-1), c=\"x\\\" TRUE\""},
        {ansi, "UPDATE t SET \"s\\\"=TRUE, [b]='c:\\'", "UPDATE t SET \"s\\\"=(-1), `b`='c:\\'"},
        {escapes, "SELECT /*!40101 TRUE */, /*!999999 TRUE */, /*!50700 TRUE */, /*M!50700 FALSE */",
         "SELECT /*!40101 (-1) */, /*!999999 TRUE */, /*!50700 TRUE */, /*M!50700 0 */"},
        {escapes, "SELECT 1 # TRUE\n, TRUE", "SELECT 1 # TRUE\n, (-1)"},
        {sqlite, "UPDATE t SET s=\"a\"\"b\" /*!40101 TRUE */, c='d\\'", "UPDATE t SET s='a\"b' /*!40101 TRUE */, c='d\\'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSqlDialect::Translate(QString::fromUtf8(c.script), c.reading).toStdString(), c.sent) << c.script;
    // What the statement does to the transaction is read so too.
    EXPECT_EQ(CSqlDialect::TransactionEffect(QStringLiteral("/*!999999 START TRANSACTION */ SELECT 1"), escapes),
              CSqlDialect::Transaction::None);
    EXPECT_EQ(CSqlDialect::TransactionEffect(QStringLiteral("/*!40101 START TRANSACTION */"), escapes),
              CSqlDialect::Transaction::Begins);
}

TEST(SqlDialect, BindsBooleansTheJetWayAndDatesAsText)
{
    for (DataLinkEngine engine : {DataLinkEngine::SQLite, DataLinkEngine::MySql})
    {
        EXPECT_EQ(CSqlDialect::BindValue(true, engine), QVariant(-1));
        EXPECT_EQ(CSqlDialect::BindValue(false, engine), QVariant(0));
        EXPECT_EQ(CSqlDialect::BindValue(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)), engine).toString(), "2024-02-29 13:05:07");
        EXPECT_EQ(CSqlDialect::BindValue(QDate(2024, 2, 29), engine).toString(), "2024-02-29");
        EXPECT_EQ(CSqlDialect::BindValue(QString("x"), engine), QVariant(QString("x")));
    }
}

TEST(SqlDialect, PlainIdentifiers)
{
    for (const char* good : {"TQS_Type", "Mas_Language", "a1", "_x"})
        EXPECT_TRUE(CSqlDialect::IsPlainIdentifier(good)) << good;
    for (const char* bad : {"", "1a", "a b", "a;DROP", "a]", "T\xc3\xa4"})
        EXPECT_FALSE(CSqlDialect::IsPlainIdentifier(QString::fromUtf8(bad))) << bad;
}

// What a statement's text does to the connection's transaction, which the renewal of a lost
// connection must know: read as the server reads it, whatever comments stand around its words.
TEST(SqlDialect, TransactionEffectOfAStatement)
{
    using T = CSqlDialect::Transaction;
    const struct
    {
        const char* sql;
        T effect;
    } cases[] = {
        {"START TRANSACTION;", T::Begins},
        {"  start transaction read only", T::Begins},
        {"BEGIN", T::Begins},
        {"begin work;", T::Begins},
        {"BEGIN IMMEDIATE TRANSACTION", T::Begins},
        {"BEGIN NOT ATOMIC SELECT 1; END", T::None},
        {"COMMIT;", T::Commits},
        {"commit work", T::Commits},
        {"COMMIT AND CHAIN", T::CommitsAndBegins},
        {"COMMIT AND NO CHAIN", T::Commits},
        {"ROLLBACK", T::RollsBack},
        {"ROLLBACK TO SAVEPOINT a", T::None},
        {"ROLLBACK TRANSACTION TO a", T::None},
        {"ROLLBACK AND CHAIN", T::Begins},
        {"END TRANSACTION", T::Commits},
        {"SET autocommit=0", T::AutocommitOff},
        {"SET SESSION autocommit = OFF;", T::AutocommitOff},
        {"set @@autocommit=1", T::AutocommitOn},
        {"SET @@session.autocommit = ON", T::AutocommitOn},
        {"SET NAMES utf8mb4", T::None},
        {"INSERT INTO started (a) VALUES (1)", T::None},
        {"UPDATE t SET commit=1", T::None},
        {"", T::None},
        // Comments are none of the statement's words, wherever they stand.
        {"/* new units */START TRANSACTION;", T::Begins},
        {"/* new\nunits */ START TRANSACTION", T::Begins},
        {"-- the units\nBEGIN", T::Begins},
        {"# the units\nBEGIN;", T::Begins},
        {"BEGIN /* the units */;", T::Begins},
        {"BEGIN -- the units", T::Begins},
        {"START/**/TRANSACTION", T::Begins},
        {"/* 'quoted' */ COMMIT", T::Commits},
        {"COMMIT /* done */ AND /* on */ CHAIN", T::CommitsAndBegins},
        {"SELECT 1 /* START TRANSACTION */", T::None},
        {"/* COMMIT */ INSERT INTO a VALUES (1)", T::None},
        {"INSERT INTO a VALUES ('START TRANSACTION')", T::None},
        // MariaDB runs the text of "/*! */".
        {"/*!40101 SET autocommit=0 */;", T::AutocommitOff},
        {"/*M!100100 START TRANSACTION */", T::Begins},
        // "NO RELEASE" keeps the chain; "RELEASE" changes nothing of the transaction.
        {"COMMIT AND CHAIN NO RELEASE", T::CommitsAndBegins},
        {"COMMIT WORK AND NO CHAIN NO RELEASE;", T::Commits},
        {"COMMIT RELEASE", T::Commits},
        {"ROLLBACK AND CHAIN NO RELEASE", T::Begins},
        // Autocommit among other assignments; a global one is not the session's.
        {"SET autocommit = 0, unique_checks = 0", T::AutocommitOff},
        {"SET NAMES utf8mb4, autocommit=0;", T::AutocommitOff},
        {"SET sql_mode='', @@local.autocommit:=0", T::AutocommitOff},
        {"SET autocommit=0, autocommit=1", T::AutocommitOn},
        {"SET GLOBAL autocommit=0", T::None},
        {"SET @@global.autocommit=0", T::None},
        {"SET autocommit=FALSE", T::AutocommitOff},
        // An XA transaction is open from its start to its commit or rollback.
        {"XA START 'units'", T::Begins},
        {"xa begin 'units', 'b', 1", T::Begins},
        {"XA END 'units'", T::None},
        {"XA PREPARE 'units'", T::None},
        {"XA COMMIT 'units' ONE PHASE", T::Commits},
        {"XA ROLLBACK 'units'", T::RollsBack},
        {"XA RECOVER", T::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSqlDialect::TransactionEffect(QString::fromUtf8(c.sql)), c.effect) << c.sql;
}

// Whether a statement commits the transaction open before it, so that a lost answer to it leaves
// unknown whether the transaction was stored: on MariaDB also a definition or a lock before it
// runs, on SQLite only a commit.
TEST(SqlDialect, StatementsThatCommitAnOpenTransaction)
{
    using Platform::DataLinkEngine;
    const struct
    {
        const char* sql;
        DataLinkEngine engine;
        bool commits;
    } cases[] = {
        {"COMMIT;", DataLinkEngine::SQLite, true},
        {"SET autocommit=1", DataLinkEngine::MySql, true},
        {"/* new table */ CREATE TABLE a (b INTEGER);", DataLinkEngine::MySql, true},
        {"CREATE TABLE a (b INTEGER);", DataLinkEngine::SQLite, false},
        {"alter table a add c integer", DataLinkEngine::MySql, true},
        {"DROP TABLE a", DataLinkEngine::MySql, true},
        {"TRUNCATE TABLE a", DataLinkEngine::MySql, true},
        {"LOCK TABLES a WRITE", DataLinkEngine::MySql, true},
        // Table upkeep: the server commits before it checks or loads; explaining a query does not.
        {"CHECK TABLE a", DataLinkEngine::MySql, true},
        {"analyze table a", DataLinkEngine::MySql, true},
        {"ANALYZE SELECT * FROM a", DataLinkEngine::MySql, false},
        {"CACHE INDEX a IN hot", DataLinkEngine::MySql, true},
        {"LOAD INDEX INTO CACHE a", DataLinkEngine::MySql, true},
        {"SET PASSWORD FOR bench = PASSWORD('x')", DataLinkEngine::MySql, true},
        {"SET @a = 1", DataLinkEngine::MySql, false},
        {"START TRANSACTION", DataLinkEngine::MySql, true},
        {"BEGIN WORK", DataLinkEngine::MySql, true},
        // A temporary table is the connection's own: it stays inside the transaction.
        {"CREATE TEMPORARY TABLE a (b INTEGER)", DataLinkEngine::MySql, false},
        {"CREATE OR REPLACE TEMPORARY TABLE a (b INTEGER)", DataLinkEngine::MySql, false},
        {"DROP TEMPORARY TABLE a", DataLinkEngine::MySql, false},
        // Also table upkeep kept out of the binary log, plug-ins, replication and the server's end.
        {"ANALYZE LOCAL TABLE a", DataLinkEngine::MySql, true},
        {"analyze no_write_to_binlog table a, b", DataLinkEngine::MySql, true},
        {"INSTALL PLUGIN p SONAME 'p.so'", DataLinkEngine::MySql, true},
        {"INSTALL SONAME 'p'", DataLinkEngine::MySql, true},
        {"UNINSTALL PLUGIN p", DataLinkEngine::MySql, true},
        {"uninstall soname 'p'", DataLinkEngine::MySql, true},
        {"START SLAVE", DataLinkEngine::MySql, true},
        {"STOP REPLICA 'other'", DataLinkEngine::MySql, true},
        {"START ALL SLAVES", DataLinkEngine::MySql, true},
        {"CHANGE MASTER TO MASTER_HOST='h'", DataLinkEngine::MySql, true},
        {"SHUTDOWN", DataLinkEngine::MySql, true},
        {"INSTALL PLUGIN p SONAME 'p.so'", DataLinkEngine::SQLite, false},
        {"ROLLBACK AND CHAIN", DataLinkEngine::MySql, false},
        {"INSERT INTO a SELECT * FROM created", DataLinkEngine::MySql, false},
        {"UPDATE a SET b='CREATE TABLE'", DataLinkEngine::MySql, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSqlDialect::CommitsOpenTransaction(QString::fromUtf8(c.sql), c.engine), c.commits) << c.sql;
}
