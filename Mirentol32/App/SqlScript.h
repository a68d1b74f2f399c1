// A file of SQL statements for one of the program's two catalogue databases, as the command
// "Datenbank-Skript ausführen" reads it:
//
//   # database-name=units          (the substance database; "tqs": the program database)
//   # database-revision=12
//   UPDATE Medium SET Name='Wasser'
//     WHERE ID=1;
//
// A line whose first character other than a blank is "#" (outside quotes and comments) is a header
// or a comment: after the "#" (trimmed) "database-name=" and "database-revision=" name the target
// and the revision, keys compared without regard to case; the rest of the line after "=" is taken
// as it stands (a blank after "=" belongs to the value). Every ";" outside quotes and comments
// ends a statement (what follows on its line begins the next), and each statement goes to the
// database on its own, with its lines as the file holds them: a line break where the file has one,
// inside a quoted text too ("\r\n" reads as "\n"). A comment to the line's end, "#" or "-- " ("--"
// before a blank or the line's end), is left out and its line break stays; MariaDB reads both so,
// and SQLite never sees them. "--" before anything else (a=99--1) MariaDB reads as two minus signs
// and SQLite as a comment: such a script is refused. "/* */" stays in the statement; a statement
// of comments alone is none. Text after the last ";" is no statement: it is kept apart, not run.
//
// The text is read as the connected server reads it (Server): quoted texts by its SQL mode (a
// backslash escapes unless the mode has NO_BACKSLASH_ESCAPES; "..." is a name under ANSI_QUOTES),
// which the script's own "SET sql_mode" changes from the next statement on (to a quoted mode, to
// DEFAULT, to @@sql_mode, or to a user variable set so); "/*!NNNNN ... */" by the server's
// version (code up to it, a comment above it); on SQLite by SQLite's rules, where every "/* */" is
// a comment. The statements are sent as UTF-8: after a "SET NAMES" (or character_set_client) of
// another character set, or one the reader cannot know, a line with characters outside ASCII is
// refused. Refused before anything runs, naming the line: a text that reads differently under
// the modes a "SET sql_mode" the reader cannot follow may set; a form whose statements hold ";"
// of their own (DELIMITER and the other commands of the mysql client, compound statements: BEGIN
// ... END, IF, LOOP and the like, a stored program's body of statements).
#pragma once

#include "SqlDialect.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class CSqlScript
{
public:
    enum ParseResult
    {
        Parsed,
        MultipleNames,
        MultipleRevisions,
        UnclearComment,  // "--" before a character other than a blank (m_problemLine)
        UnsupportedForm, // a form whose statements hold ";" of their own (m_problem names it)
        UnreadableText   // text the reader cannot read as the server will (m_problem says why)
    };
    enum Target
    {
        NoTarget,
        SubstanceDatabase, // "units"
        ProgramDatabase    // "tqs"
    };
    // What the reader must know of the connected server to read the text as it does.
    struct Server
    {
        // None: read as the dialect's own text (for the header lines, before the target is known).
        Platform::DataLinkEngine engine = Platform::DataLinkEngine::None;
        unsigned long version = 0;  // MariaDB: as versioned comments give it (10.11.19: 101119)
        QString sqlMode;            // MariaDB: the session's SQL mode when the script begins
        QString defaultSqlMode;     // MariaDB: the server's own (what "SET sql_mode=DEFAULT" sets)
        QString clientCharset = QStringLiteral("utf8mb4"); // MariaDB: the one it takes statements in
    };
    struct Statement
    {
        QString text;  // from its first character to its ";", comments to the line's end left out
        int line = 0;  // the file's line (from 1) where the text begins
        SqlReading reading; // as the server reads it
        // Whether the reader knows the server's SQL mode for it; when not, every mode the server
        // may have reads the statement alike (reading holds one of them).
        bool modeKnown = true;
        bool operator==(const Statement&) const = default;
    };

    // Reads the script's text (UTF-8, else the Windows code page of older files).
    ParseResult Parse(const QByteArray& content, const Server& server);
    // The same without a server: read as the dialect's own text (for the header lines).
    ParseResult Parse(const QByteArray& content);
    // The database the name selects (any letter case); NoTarget for any other name.
    Target GetTarget() const;
    // The text of a line of the last parsed script (from 1), trimmed.
    QString LineText(int line) const;
    // The SQL mode flags as the server reads a mode's names: false when the mode cannot be read
    // so (a number).
    static bool ReadModeFlags(const QString& sqlMode, bool& noBackslashEscapes, bool& ansiQuotes);

    bool m_bHasName = false;
    bool m_bHasRevision = false;
    QString m_strDatabaseName;
    QString m_strRevision;
    QList<Statement> m_statements;
    // The text after the last ";" when it holds more than comments; empty when the script ends
    // with its last statement.
    QString m_unfinished;
    // Where Parse refused the script: the line (from 1) and its text, and for UnsupportedForm the
    // form, for UnreadableText why.
    int m_problemLine = 0;
    QString m_problemText;
    QString m_problem;

private:
    // One reading of the text; a mode the reader does not know is taken as assumption says
    // (bit 0: NO_BACKSLASH_ESCAPES, bit 1: ANSI_QUOTES).
    ParseResult Read(const Server& server, int assumption);
    // Notes a refusal of the script, unless one before it was noted.
    void Refuse(ParseResult result, int line, const QString& problem);

    QString m_text;
    QList<qsizetype> m_lineStarts;
    ParseResult m_refusal = Parsed;
    int m_unknownModeLine = 0; // the first statement after which the reader did not know the mode
};
