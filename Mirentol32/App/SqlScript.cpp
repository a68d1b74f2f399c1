#include "SqlScript.h"

#include "CodePage.h"

namespace
{
constexpr QLatin1StringView kSqlScriptNameKey("database-name=");
constexpr QLatin1StringView kSqlScriptRevisionKey("database-revision=");

// The line without a "--" comment: it runs to the line's end and must not reach the next line,
// which the statement joins without a break. A "--" inside a quoted text or name, or inside a
// "/* */" comment, is no comment of its own; quote tells whether the line starts inside one (the
// quote character, "*" inside a "/* */" comment, else 0) and is left as the line ends. A "/* */"
// comment stays in the statement (the server skips it), and so does MariaDB's "/*! */", whose
// text the server runs: quotes inside it count.
QString WithoutComment(const QString& line, QChar& quote)
{
    const auto at = [&line](qsizetype i) { return i < line.size() ? line[i] : QChar(); };
    for (qsizetype i = 0; i < line.size(); ++i)
    {
        const QChar c = line[i];
        if (quote == u'*')
        {
            if (c == u'*' && at(i + 1) == u'/')
            {
                quote = QChar();
                ++i;
            }
        }
        else if (!quote.isNull())
        {
            if (c == quote)
                quote = QChar();
        }
        else if (c == u'\'' || c == u'"' || c == u'`')
            quote = c;
        else if (c == u'[')
            quote = u']';
        else if (c == u'/' && at(i + 1) == u'*' && at(i + 2) != u'!' && !(at(i + 2) == u'M' && at(i + 3) == u'!'))
        {
            quote = u'*';
            ++i;
        }
        else if (c == u'-' && at(i + 1) == u'-')
            return line.left(i).trimmed();
    }
    return line;
}
} // namespace

CSqlScript::ParseResult CSqlScript::Parse(const QByteArray& content)
{
    *this = CSqlScript();
    const QString text = QString::fromUtf8(Platform::LegacyTextToUtf8(content));
    QString statement;
    QChar quote; // the statement goes on inside a quoted text or name
    for (const QString& rawLine : text.split(QLatin1Char('\n')))
    {
        QString line = rawLine.trimmed();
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
        line = WithoutComment(line, quote);
        if (line.isEmpty())
            continue;
        statement += line;
        if (quote.isNull() && line.endsWith(QLatin1Char(';')))
        {
            m_statements.append(statement);
            statement.clear();
        }
    }
    m_unfinished = statement;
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
