#include "SqlScript.h"

#include "CodePage.h"

namespace
{
constexpr QLatin1StringView kSqlScriptNameKey("database-name=");
constexpr QLatin1StringView kSqlScriptRevisionKey("database-revision=");
} // namespace

CSqlScript::ParseResult CSqlScript::Parse(const QByteArray& content)
{
    *this = CSqlScript();
    const QString text = QString::fromUtf8(Platform::LegacyTextToUtf8(content));
    QString statement;
    for (const QString& rawLine : text.split(QLatin1Char('\n')))
    {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#')))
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
        statement += line;
        if (line.endsWith(QLatin1Char(';')))
        {
            m_statements.append(statement);
            statement.clear();
        }
    }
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
