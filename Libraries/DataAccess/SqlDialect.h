// The SQL dialect layer: statements are written once, in the Jet form the database code has always
// used, and run unchanged on SQLite files and on MariaDB servers.
//
// What the translation does (outside string literals and comments):
//   [name]          -> "name" on SQLite, `name` on MariaDB (a "]" inside is written "]]")
//   "text"          -> 'text' (Jet reads double quotes as a string literal, so do we)
//   TRUE / FALSE    -> (-1) / 0: booleans are stored the Jet way, -1 for true and 0 for false
//   DISTINCTROW     -> DISTINCT
//   AUTOINCREMENT   -> AUTO_INCREMENT on MariaDB ("[id] INTEGER PRIMARY KEY AUTOINCREMENT" serves both)
// Everything else (keywords, functions, "?" placeholders, 'literals') passes unchanged; write
// only what both engines accept (LIMIT n OFFSET m, INSTR, LENGTH, TRIM, ...).
//
// Column types in CREATE TABLE that both engines take and that read back as the Jet types:
// INTEGER (long), SMALLINT, BIGINT, DOUBLE, VARCHAR(n) and TEXT (text, memo), BOOLEAN (yes/no,
// stored -1/0), DATETIME, DATE, TIME, BLOB (long binary). Avoid the Jet names LONG, MEMO, YESNO:
// MariaDB reads LONG as a text type.
//
// Values are bound, never written into the text: BindValue turns a value into what is stored
// (a bool becomes -1 or 0; a date-time becomes the text "yyyy-MM-dd hh:mm:ss").
#pragma once

#include "DataLink.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class CSqlDialect
{
public:
    // The statement in the form the engine accepts; placeholders (optional) receives the number of
    // "?" placeholders in it.
    static QString Translate(const QString& sql, Platform::DataLinkEngine engine, int* placeholders = nullptr);
    // A value as it is bound on that engine.
    static QVariant BindValue(const QVariant& value, Platform::DataLinkEngine engine);
    // Session settings that make the engine read statements the same way (standard string
    // literals on MariaDB); false with the driver's message in error.
    static bool PrepareConnection(QSqlDatabase& db, Platform::DataLinkEngine engine, QString& error);
    // Engine of an open connection, from its driver.
    static Platform::DataLinkEngine EngineOf(const QSqlDatabase& db);
    // A statement with one placeholder, a name, that counts the tables and views of that name
    // (letter case aside) in the connection's database.
    static QString TableCountSql(Platform::DataLinkEngine engine);
    // What a statement's text does to the connection's transaction, read as the server reads it
    // (comments are none of its words; MariaDB's "/*! ... */" is): begins one ("START
    // TRANSACTION", "BEGIN [WORK]", SQLite's "BEGIN [DEFERRED|IMMEDIATE|EXCLUSIVE]", "XA START",
    // "ROLLBACK AND CHAIN"), commits it ("COMMIT", "END", "XA COMMIT"), commits it and begins the
    // next ("COMMIT AND CHAIN"), rolls it back ("ROLLBACK", "XA ROLLBACK", but not "ROLLBACK TO" a
    // savepoint), switches the session's autocommit off (every statement then begins a
    // transaction until the next commit) or on (which commits an open one), or none of these.
    // A statement that commits implicitly is none of these (CommitsOpenTransaction tells it); what
    // the text cannot show (a savepoint that begins a transaction) only the connection knows
    // (CSession::NoteServerTransaction).
    enum class Transaction
    {
        None,
        Begins,
        Commits,
        CommitsAndBegins,
        RollsBack,
        AutocommitOff,
        AutocommitOn
    };
    static Transaction TransactionEffect(const QString& sql);
    // Whether a statement of that effect commits an open transaction (so that a lost answer to it
    // leaves unknown whether the transaction was stored).
    static bool Commits(Transaction effect);
    // Whether a statement commits an open transaction on that engine, by its text or implicitly:
    // on MariaDB every statement that defines or locks (CREATE, ALTER, DROP, RENAME, TRUNCATE,
    // except of a TEMPORARY table; LOCK and UNLOCK TABLES; GRANT, REVOKE, SET PASSWORD; table
    // maintenance (ANALYZE, CHECK, OPTIMIZE, REPAIR TABLE, CACHE INDEX, LOAD INDEX INTO CACHE);
    // FLUSH, RESET) commits it before it runs, whether it then succeeds or not, and so does
    // "BEGIN" or "START TRANSACTION" inside it. On SQLite such statements are part of the
    // transaction.
    static bool CommitsOpenTransaction(const QString& sql, Platform::DataLinkEngine engine);
    // True for a plain identifier (letters, digits, "_", not starting with a digit): the only form
    // in which a table or column name that is not a literal of the code may be put into SQL text.
    static bool IsPlainIdentifier(const QString& name);
};
