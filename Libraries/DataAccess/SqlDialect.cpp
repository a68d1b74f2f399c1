#include "SqlDialect.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

using Platform::DataLinkEngine;

namespace
{
bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Scans a quoted piece that starts at start (its opening character) and ends with close, a doubled
// close standing for one. Returns the index after it (the end of the text when it is not closed);
// content, when given, receives the text inside with doubled closes made single.
int ScanQuoted(const QString& sql, int start, QChar close, QString* content)
{
    const int n = sql.size();
    int j = start + 1;
    while (j < n)
    {
        if (sql.at(j) == close)
        {
            if (j + 1 < n && sql.at(j + 1) == close)
            {
                if (content)
                    *content += close;
                j += 2;
                continue;
            }
            return j + 1;
        }
        if (content)
            *content += sql.at(j);
        ++j;
    }
    return n;
}

void AppendIdentifier(QString& out, const QString& name, DataLinkEngine engine)
{
    const QChar quote = engine == DataLinkEngine::MySql ? QLatin1Char('`') : QLatin1Char('"');
    out += quote;
    for (const QChar c : name)
    {
        if (c == quote)
            out += quote;
        out += c;
    }
    out += quote;
}
} // namespace

QString CSqlDialect::Translate(const QString& sql, DataLinkEngine engine, int* placeholders)
{
    int marks = 0;
    QString out;
    out.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    while (i < n)
    {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\''))
        {
            // A standard literal, '' inside: copied as it stands.
            const int j = ScanQuoted(sql, i, QLatin1Char('\''), nullptr);
            out += QStringView(sql).mid(i, j - i);
            i = j;
        }
        else if (c == QLatin1Char('"'))
        {
            // A Jet string literal: "" inside stands for one quote.
            QString text;
            i = ScanQuoted(sql, i, QLatin1Char('"'), &text);
            out += QLatin1Char('\'');
            out += text.replace(QLatin1Char('\''), QLatin1String("''"));
            out += QLatin1Char('\'');
        }
        else if (c == QLatin1Char('['))
        {
            QString name;
            i = ScanQuoted(sql, i, QLatin1Char(']'), &name);
            AppendIdentifier(out, name, engine);
        }
        else if (c == QLatin1Char('`'))
        {
            const int end = sql.indexOf(QLatin1Char('`'), i + 1);
            const int j = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        }
        else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-'))
        {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int j = end < 0 ? n : end;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        }
        else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*'))
        {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int j = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        }
        else if (IsWordStart(c) || c.isDigit())
        {
            int j = i + 1;
            while (j < n && (IsWordChar(sql.at(j)) || (c.isDigit() && sql.at(j) == QLatin1Char('.'))))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            const bool qualified = i > 0 && sql.at(i - 1) == QLatin1Char('.');
            if (!qualified && word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("(-1)");
            else if (!qualified && word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                out += QLatin1Char('0');
            else if (!qualified && word.compare(QLatin1String("DISTINCTROW"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("DISTINCT");
            else if (!qualified && engine == DataLinkEngine::MySql && word.compare(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("AUTO_INCREMENT");
            else
                out += word;
            i = j;
        }
        else
        {
            if (c == QLatin1Char('?'))
                ++marks;
            out += c;
            ++i;
        }
    }
    if (placeholders)
        *placeholders = marks;
    return out;
}

QVariant CSqlDialect::BindValue(const QVariant& value, DataLinkEngine)
{
    // Dates and times travel as text in the form both engines store and compare
    // ("yyyy-MM-dd hh:mm:ss"), so no driver converts them between time zones.
    const QVariant nullText = QVariant(QMetaType(QMetaType::QString));
    switch (value.typeId())
    {
    case QMetaType::Bool:
        return QVariant(value.toBool() ? -1 : 0);
    case QMetaType::QDateTime:
    {
        const QDateTime t = value.toDateTime();
        return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) : nullText;
    }
    case QMetaType::QDate:
    {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : nullText;
    }
    case QMetaType::QTime:
    {
        const QTime t = value.toTime();
        return t.isValid() ? QVariant(t.toString(QStringLiteral("hh:mm:ss"))) : nullText;
    }
    default:
        return value;
    }
}

bool CSqlDialect::PrepareConnection(QSqlDatabase& db, DataLinkEngine engine, QString& error)
{
    if (engine != DataLinkEngine::MySql)
        return true;
    // Backslashes in literals are plain characters, as in standard SQL, SQLite and Jet.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')")))
    {
        error = q.lastError().text();
        return false;
    }
    return true;
}

QString CSqlDialect::TableCountSql(DataLinkEngine engine)
{
    if (engine == DataLinkEngine::MySql)
        return QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                              "AND LOWER(TABLE_NAME) = LOWER(?)");
    return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'view') AND LOWER(name) = LOWER(?)");
}

DataLinkEngine CSqlDialect::EngineOf(const QSqlDatabase& db)
{
    const QString driver = db.driverName();
    if (driver == QLatin1String("QSQLITE"))
        return DataLinkEngine::SQLite;
    if (driver == QLatin1String("QMYSQL") || driver == QLatin1String("QMARIADB"))
        return DataLinkEngine::MySql;
    return DataLinkEngine::None;
}

bool CSqlDialect::IsPlainIdentifier(const QString& name)
{
    if (name.isEmpty() || name.size() > 64 || !IsWordStart(name.at(0)))
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 0x7F)
            return false;
    return true;
}

namespace
{
// The words of a statement as the server reads them, upper case: comments are blanks ("--" and
// "#" to the line's end, "/* */"), except a MariaDB comment "/*! */" or "/*M! */", whose text the
// server runs (after the version number it may start with); a quoted text or name is one word
// "'"; "=" (also ":="), "," and "(" ")" are words of their own; a ";" ends the statement.
QStringList StatementWords(const QString& sql)
{
    QStringList words;
    QString word;
    const auto endWord = [&] {
        if (!word.isEmpty())
            words.append(word.toUpper());
        word.clear();
    };
    const int n = sql.size();
    bool inRunComment = false; // inside "/*! ... */": its text counts
    int i = 0;
    while (i < n)
    {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c.isSpace())
        {
            endWord();
            ++i;
        }
        else if ((c == QLatin1Char('-') && next == QLatin1Char('-')) || c == QLatin1Char('#'))
        {
            endWord();
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        }
        else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
        {
            endWord();
            int j = i + 2;
            if (j < n && sql.at(j) == QLatin1Char('M') && j + 1 < n && sql.at(j + 1) == QLatin1Char('!'))
                ++j;
            if (j < n && sql.at(j) == QLatin1Char('!'))
            {
                ++j;
                while (j < n && sql.at(j).isDigit())
                    ++j;
                inRunComment = true;
                i = j;
                continue;
            }
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        }
        else if (inRunComment && c == QLatin1Char('*') && next == QLatin1Char('/'))
        {
            endWord();
            inRunComment = false;
            i += 2;
        }
        else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('['))
        {
            endWord();
            i = ScanQuoted(sql, i, c == QLatin1Char('[') ? QLatin1Char(']') : c, nullptr);
            words.append(QStringLiteral("'"));
        }
        else if (c == QLatin1Char(':') && next == QLatin1Char('='))
        {
            endWord();
            words.append(QStringLiteral("="));
            i += 2;
        }
        else if (c == QLatin1Char('=') || c == QLatin1Char(',') || c == QLatin1Char('(') || c == QLatin1Char(')'))
        {
            endWord();
            words.append(QString(c));
            ++i;
        }
        else if (c == QLatin1Char(';'))
            break;
        else
        {
            word += c;
            ++i;
        }
    }
    endWord();
    return words;
}

// "AND CHAIN" after COMMIT or ROLLBACK: the next transaction begins at once ("AND NO CHAIN" and
// "NO RELEASE" change nothing of that).
bool Chains(const QStringList& words)
{
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        if (words[i] == QLatin1String("AND") && words[i + 1] == QLatin1String("CHAIN"))
            return true;
    return false;
}

// What "SET" does to autocommit: each assignment in turn (a later one wins), "SESSION", "LOCAL",
// "@@", "@@SESSION." and "@@LOCAL." name the session's own value; a "GLOBAL" one is not the
// connection's.
CSqlDialect::Transaction AutocommitAssignments(const QStringList& words)
{
    using T = CSqlDialect::Transaction;
    T effect = T::None;
    qsizetype i = 1;
    while (i < words.size())
    {
        qsizetype end = words.indexOf(QStringLiteral(","), i);
        if (end < 0)
            end = words.size();
        QStringList part = words.mid(i, end - i);
        bool global = false;
        if (!part.isEmpty() && (part[0] == QLatin1String("SESSION") || part[0] == QLatin1String("LOCAL")))
            part.removeFirst();
        else if (!part.isEmpty() && part[0] == QLatin1String("GLOBAL"))
        {
            global = true;
            part.removeFirst();
        }
        if (part.size() == 3 && part[1] == QLatin1String("="))
        {
            QString name = part[0];
            for (const char* prefix : {"@@SESSION.", "@@LOCAL.", "@@"})
                if (name.startsWith(QLatin1String(prefix)))
                {
                    name = name.mid(static_cast<qsizetype>(qstrlen(prefix)));
                    break;
                }
            global = global || part[0].startsWith(QLatin1String("@@GLOBAL."));
            if (!global && name == QLatin1String("AUTOCOMMIT"))
            {
                const QString& value = part[2];
                if (value == QLatin1String("0") || value == QLatin1String("OFF") || value == QLatin1String("FALSE"))
                    effect = T::AutocommitOff;
                else if (value == QLatin1String("1") || value == QLatin1String("ON") || value == QLatin1String("TRUE"))
                    effect = T::AutocommitOn;
            }
        }
        i = end + 1;
    }
    return effect;
}
} // namespace

CSqlDialect::Transaction CSqlDialect::TransactionEffect(const QString& sql)
{
    const QStringList words = StatementWords(sql);
    if (words.isEmpty())
        return Transaction::None;
    const QString& first = words.first();
    const QString second = words.value(1);
    if (first == QLatin1String("START"))
        return second == QLatin1String("TRANSACTION") ? Transaction::Begins : Transaction::None;
    if (first == QLatin1String("BEGIN"))
    {
        // MariaDB's "BEGIN NOT ATOMIC" opens a compound statement, no transaction.
        static const QStringList forms{QStringLiteral("WORK"), QStringLiteral("TRANSACTION"), QStringLiteral("DEFERRED"),
                                       QStringLiteral("IMMEDIATE"), QStringLiteral("EXCLUSIVE")};
        for (qsizetype i = 1; i < words.size(); ++i)
            if (!forms.contains(words[i]))
                return Transaction::None;
        return Transaction::Begins;
    }
    if (first == QLatin1String("XA"))
    {
        // "XA END" and "XA PREPARE" leave the transaction open; "XA RECOVER" reads.
        if (second == QLatin1String("START") || second == QLatin1String("BEGIN"))
            return Transaction::Begins;
        if (second == QLatin1String("COMMIT"))
            return Transaction::Commits;
        if (second == QLatin1String("ROLLBACK"))
            return Transaction::RollsBack;
        return Transaction::None;
    }
    if (first == QLatin1String("COMMIT") || first == QLatin1String("END"))
        return Chains(words) ? Transaction::CommitsAndBegins : Transaction::Commits;
    if (first == QLatin1String("ROLLBACK"))
    {
        // "ROLLBACK [WORK|TRANSACTION] TO [SAVEPOINT] name" ends no transaction.
        if (words.contains(QStringLiteral("TO")))
            return Transaction::None;
        return Chains(words) ? Transaction::Begins : Transaction::RollsBack;
    }
    if (first == QLatin1String("SET"))
        return AutocommitAssignments(words);
    return Transaction::None;
}

bool CSqlDialect::Commits(Transaction effect)
{
    return effect == Transaction::Commits || effect == Transaction::CommitsAndBegins || effect == Transaction::AutocommitOn;
}

bool CSqlDialect::CommitsOpenTransaction(const QString& sql, DataLinkEngine engine)
{
    const Transaction effect = TransactionEffect(sql);
    if (Commits(effect))
        return true;
    if (engine != DataLinkEngine::MySql)
        return false;
    const QStringList words = StatementWords(sql);
    const QString first = words.value(0);
    if (effect == Transaction::Begins)
        return first == QLatin1String("START") || first == QLatin1String("BEGIN");
    static const QStringList defining{QStringLiteral("CREATE"), QStringLiteral("ALTER"),   QStringLiteral("DROP"),
                                      QStringLiteral("RENAME"), QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),
                                      QStringLiteral("REVOKE"), QStringLiteral("OPTIMIZE"), QStringLiteral("REPAIR"),
                                      QStringLiteral("FLUSH"),  QStringLiteral("RESET"),    QStringLiteral("CACHE")};
    const QString second = words.value(1);
    if (defining.contains(first))
    {
        // CREATE [OR REPLACE] TEMPORARY TABLE and DROP TEMPORARY TABLE stay inside the transaction.
        const QString kind = second == QLatin1String("OR") ? words.value(3) : second;
        return !((first == QLatin1String("CREATE") || first == QLatin1String("DROP")) && kind == QLatin1String("TEMPORARY"));
    }
    const bool ofTables = second == QLatin1String("TABLES") || second == QLatin1String("TABLE");
    // Table upkeep ("ANALYZE SELECT" only explains a query), LOCK/UNLOCK TABLES, LOAD INDEX INTO
    // CACHE and SET PASSWORD.
    return ((first == QLatin1String("ANALYZE") || first == QLatin1String("CHECK") || first == QLatin1String("LOCK") ||
             first == QLatin1String("UNLOCK")) &&
            ofTables) ||
           (first == QLatin1String("LOAD") && second == QLatin1String("INDEX")) ||
           (first == QLatin1String("SET") && second == QLatin1String("PASSWORD"));
}
