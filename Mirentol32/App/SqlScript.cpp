#include "SqlScript.h"

#include "CodePage.h"

namespace
{
constexpr QLatin1StringView kSqlScriptNameKey("database-name=");
constexpr QLatin1StringView kSqlScriptRevisionKey("database-revision=");

// Whether "--" at i starts a comment as both engines read it: MariaDB only when a blank or a
// control character (or the line's end) follows, SQLite always; "--" before anything else
// (a=99--1: a=99 - -1 on MariaDB) the two read differently.
bool DashesStartComment(const QString& line, qsizetype i)
{
    return i + 2 >= line.size() || line[i + 2].isSpace() || line[i + 2].category() == QChar::Other_Control;
}
} // namespace

CSqlScript::ParseResult CSqlScript::Parse(const QByteArray& content)
{
    *this = CSqlScript();
    const QString text = QString::fromUtf8(Platform::LegacyTextToUtf8(content));
    QString statement;
    // Where the text stands: in code (0), inside a quoted text or name (its closing character) or
    // inside a "/* */" comment ("*"). Inside MariaDB's "/*! */" the server reads code, and so does
    // the reader (runCode); its "*/" ends it.
    QChar quote;
    bool runCode = false;
    int lineNumber = 0;
    for (const QString& rawLine : text.split(QLatin1Char('\n')))
    {
        ++lineNumber;
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (quote.isNull() && line.startsWith(QLatin1Char('#')))
        {
            const QString rest = line.mid(1).trimmed();
            if (rest.startsWith(kSqlScriptNameKey, Qt::CaseInsensitive))
            {
                if (m_bHasName)
                    return MultipleNames;
                m_bHasName = true;
                m_strDatabaseName = rest.mid(kSqlScriptNameKey.size());
            }
            else if (rest.startsWith(kSqlScriptRevisionKey, Qt::CaseInsensitive))
            {
                if (m_bHasRevision)
                    return MultipleRevisions;
                m_bHasRevision = true;
                m_strRevision = rest.mid(kSqlScriptRevisionKey.size());
            }
            continue;
        }
        const auto at = [&line](qsizetype i) { return i < line.size() ? line[i] : QChar(); };
        for (qsizetype i = 0; i < line.size(); ++i)
        {
            const QChar c = line[i];
            if (quote == u'*')
            {
                statement += c;
                if (c == u'*' && at(i + 1) == u'/')
                {
                    statement += u'/';
                    quote = QChar();
                    ++i;
                }
                continue;
            }
            if (!quote.isNull())
            {
                statement += c;
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'#' || (c == u'-' && at(i + 1) == u'-'))
            {
                // A comment to the line's end ("#" on MariaDB, "-- " on both engines) is left
                // out: the next line is joined to the statement without a break, and must not
                // be read as the comment's rest.
                if (c == u'-' && !DashesStartComment(line, i))
                {
                    m_unclearLine = lineNumber;
                    m_unclearText = line;
                    return UnclearComment;
                }
                while (statement.endsWith(u' ') || statement.endsWith(u'\t'))
                    statement.chop(1);
                break;
            }
            statement += c;
            if (c == u'\'' || c == u'"' || c == u'`')
                quote = c;
            else if (c == u'[')
                quote = u']';
            else if (c == u'/' && at(i + 1) == u'*')
            {
                statement += u'*';
                ++i;
                if (at(i + 1) == u'!' || (at(i + 1) == u'M' && at(i + 2) == u'!'))
                    runCode = true;
                else
                    quote = u'*';
            }
            else if (runCode && c == u'*' && at(i + 1) == u'/')
            {
                statement += u'/';
                ++i;
                runCode = false;
            }
            else if (c == u';' && !runCode)
            {
                // Every ";" ends a statement, also one that more text follows on its line: each
                // statement goes to the database on its own, and its own answer is read.
                const QString complete = statement.trimmed();
                if (complete != QLatin1String(";"))
                    m_statements.append(complete);
                statement.clear();
            }
        }
    }
    m_unfinished = statement.trimmed();
    return Parsed;
}

CSqlScript::Target CSqlScript::GetTarget() const
{
    if (m_strDatabaseName.compare(QLatin1String("units"), Qt::CaseInsensitive) == 0)
        return SubstanceDatabase;
    if (m_strDatabaseName.compare(QLatin1String("tqs"), Qt::CaseInsensitive) == 0)
        return ProgramDatabase;
    return NoTarget;
}
