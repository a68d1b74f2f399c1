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
#include <QStringList>
#include <QStringView>
#include <QVariant>

// How the database reads a statement's text: where a quoted text or name ends, what is a comment,
// and which of MariaDB's versioned comments ("/*!40101 ... */") it reads as code. The program's own
// statements are read in the dialect's form (Program); a script's as the connected server reads
// them, by its SQL mode and its version.
struct SqlReading
{
    Platform::DataLinkEngine engine = Platform::DataLinkEngine::None;
    // MariaDB without NO_BACKSLASH_ESCAPES: a "\" inside a quoted text escapes the next character.
    bool backslashEscapes = false;
    // MariaDB with ANSI_QUOTES: "..." is a name, not a text.
    bool ansiQuotes = false;
    // The server's version as MariaDB compares it with a versioned comment's number (10.11.19:
    // 101119); 0 where it is not known, and every "/*! */" is read as code.
    unsigned long serverVersion = 0;
    // A script's text: on MariaDB its "..." go to the server as written (it reads them by its
    // mode). In the program's own statements they are Jet literals.
    bool script = false;

    static SqlReading Program(Platform::DataLinkEngine engine)
    {
        SqlReading reading;
        reading.engine = engine;
        return reading;
    }
    bool operator==(const SqlReading&) const = default;
};

// Reads a text piece by piece as the engine of a reading does. MariaDB: '...' and "..." with a
// doubled quote inside (and "\" escapes where the mode has them; "..." a name under ANSI_QUOTES),
// `...`, "#" and "-- " (two minus signs before a blank, a control character or the line's end) to
// the line's end, "/* */" without nesting, "/*!" and "/*M!" whose text is code unless its version
// (five or six digits) is above the server's (or, with "/*!", from 50700 to 99999), when it is a
// comment that may hold comments of its own. SQLite: the same quotes without escapes, "--" always
// a comment, every "/* */" a comment. On both, [...] is a Jet name with "]]" inside.
class CSqlLexer
{
public:
    enum class Piece
    {
        Word,        // letters, digits, "_" and "$" (a number with its decimal point)
        Other,       // one other character of code (a blank, an operator, ";")
        Quoted,      // a quoted text or name with its quotes: '...', "...", `...`, [...]
        LineComment, // "#" or "-- " to the line's end, the line break not included
        Comment,     // "/* */", also a versioned one that the server skips
        RunOpen,     // "/*!" or "/*M!" with its version: the server reads what follows as code
        RunClose,    // the "*/" that ends it
        Unclear      // read differently by the engines ("--" before a character other than a
                     // blank, with strictDashes) or not at all ("/*!" run inside "/*! */")
    };
    // hashComments: "#" starts a comment also where the engine does not know it (a script's
    // comments); strictDashes: "--" before anything but a blank is Unclear, as MariaDB reads it
    // as two minus signs and SQLite as a comment.
    CSqlLexer(QStringView text, const SqlReading& reading, bool hashComments = false, bool strictDashes = false);

    // Moves to the next piece; false at the text's end.
    bool Next();
    // Reads the pieces from here on so (a script's statement that changed the server's SQL mode
    // has run).
    void SetReading(const SqlReading& reading) { m_reading = reading; }
    Piece GetPiece() const { return m_piece; }
    qsizetype Begin() const { return m_begin; }
    qsizetype End() const { return m_end; }
    QStringView Text() const { return m_text.mid(m_begin, m_end - m_begin); }
    // A quoted piece or comment that ended before its closing characters (at the text's end).
    bool IsOpenAtEnd() const { return m_openAtEnd; }
    // Inside "/*! */" that the server reads as code (after its RunOpen, before its RunClose).
    bool InRun() const { return m_inRun; }
    // The text inside a quoted piece, its doubled quotes (and escapes, where the reading has
    // them) made single.
    static QString Unquote(QStringView quoted, const SqlReading& reading);

private:
    // The end of a quoted piece that starts at i; m_openAtEnd when it is not closed.
    qsizetype QuotedEnd(qsizetype i);
    // The end of a "/* */" comment whose text starts at i; nested: comments inside it are
    // comments of their own (one level).
    qsizetype CommentEnd(qsizetype i, bool nested);
    // Whether "\\" escapes the next character inside a piece quoted so.
    static bool EscapesIn(QChar quote, const SqlReading& reading);

    QStringView m_text;
    SqlReading m_reading;
    bool m_hashComments;
    bool m_strictDashes;
    Piece m_piece = Piece::Other;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    bool m_openAtEnd = false;
    bool m_inRun = false;
};

class CSqlDialect
{
public:
    // The statement in the form the engine accepts; placeholders (optional) receives the number of
    // "?" placeholders in it.
    static QString Translate(const QString& sql, Platform::DataLinkEngine engine, int* placeholders = nullptr);
    // The same for a text read so (a script's statement: its pieces as the server reads them;
    // "..." on MariaDB as written, since the server reads them by its mode).
    static QString Translate(const QString& sql, const SqlReading& reading, int* placeholders = nullptr);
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
    static Transaction TransactionEffect(const QString& sql, const SqlReading& reading);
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
    // On MariaDB also INSTALL and UNINSTALL (PLUGIN, SONAME), CHANGE MASTER, START and STOP of a
    // replica, and SHUTDOWN.
    static bool CommitsOpenTransaction(const QString& sql, Platform::DataLinkEngine engine);
    static bool CommitsOpenTransaction(const QString& sql, const SqlReading& reading);
    // The statement's words as the server reads them, upper case: comments are none (a versioned
    // comment the server runs is code), a quoted text or name is the word "'", "=" (also ":="),
    // ",", "(" and ")" are words of their own, and a ";" ends the statement.
    // literals, when given, receives the text of each quoted piece (Unquote), in order.
    static QStringList StatementWords(const QString& sql, const SqlReading& reading, QStringList* literals = nullptr);
    // True for a plain identifier (letters, digits, "_", not starting with a digit): the only form
    // in which a table or column name that is not a literal of the code may be put into SQL text.
    static bool IsPlainIdentifier(const QString& name);
};
