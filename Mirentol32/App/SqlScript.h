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
// statement as they are, with nothing between them, and a line ending with ";" closes it (the ";"
// stays). A "--" comment ends at its line's end: it is left out before the line is appended (a
// "--" inside quotes is text). A "/* */" comment may span lines and stays in the statement: what
// stands in it (quotes, "--", a ";" at a line's end, a "#" at a line's start) is comment. Text
// after the last ";" is no statement: it is kept apart, not run.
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
        MultipleRevisions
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
};
