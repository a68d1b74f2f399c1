// A file of SQL statements for one of the program's two catalogue databases, as the command
// "Datenbank-Skript ausführen" reads it:
//
//   # database-name=units          (the substance database; "tqs": the program database)
//   # database-revision=12
//   UPDATE Medium SET Name='Wasser'
//     WHERE ID=1;
//
// Every line is trimmed and empty lines are skipped. A line starting with "#" is a header or a
// comment: after the "#" (trimmed again) "database-name=" and "database-revision=" name the target
// and the revision, keys compared without regard to case; the rest of the line after "=" is taken
// as it stands (a blank after "=" belongs to the value). Other lines are appended to the current
// statement as they are, with nothing between them, and every ";" outside quotes and comments
// closes it (the ";" stays; what follows on the line begins the next statement): each statement
// goes to the database on its own. A comment to the line's end, "#" or "-- " ("--" followed by a
// blank or the line's end), is left out before the line is appended, so that it never reaches
// into the next line; MariaDB reads both so, and SQLite never sees them. "--" before anything
// else (a=99--1) MariaDB reads as two minus signs and SQLite as a comment: such a script is
// refused. A "/* */" comment may span lines and stays in the statement: what stands in it
// (quotes, "--", "#", ";") is comment. MariaDB runs the text of "/*! */", and so it is read as
// code, except that a ";" in it ends no statement. Text after the last ";" is no statement: it is
// kept apart, not run.
#pragma once

#include <QByteArray>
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
        UnclearComment // "--" before a character other than a blank (m_unclearLine)
    };
    enum Target
    {
        NoTarget,
        SubstanceDatabase, // "units"
        ProgramDatabase    // "tqs"
    };

    // Reads the script's text (UTF-8, else the Windows code page of older files).
    ParseResult Parse(const QByteArray& content);
    // The database the name selects (any letter case); NoTarget for any other name.
    Target GetTarget() const;

    bool m_bHasName = false;
    bool m_bHasRevision = false;
    QString m_strDatabaseName;
    QString m_strRevision;
    QStringList m_statements;
    // The text after the last ";" (lines joined as for a statement); empty when the script ends
    // with its last statement.
    QString m_unfinished;
    // Where Parse found a "--" that the two engines would read differently: the line's number
    // (from 1) and its text.
    int m_unclearLine = 0;
    QString m_unclearText;
};
