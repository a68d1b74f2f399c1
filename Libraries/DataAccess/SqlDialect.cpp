/*
 * Rewrites Jet-style SQL for SQLite or MariaDB and works out what a statement does to an open
 * transaction. Both jobs rest on one lexer: Translate rebuilds the text piece by piece, while
 * StatementWords reduces it to upper-case words that TransactionEffect and CommitsOpenTransaction
 * compare. The SqlReading handed down decides where quotes and comments end, so a statement must
 * be translated and judged with the same reading. The lexer carries its position and its
 * versioned-comment state from one Next to the following one; the dialect functions keep nothing
 * between calls.
 */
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
// "$" continues a word but does not start one: "a$b" is one word, while a leading "$" is a piece
// of its own.
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// A quote character inside the name is doubled so that it cannot end the name early: on SQLite the
// name a"b is written as "a""b".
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

// The lexer keeps a view, so the text must outlive it. "#" starts a comment for any engine but
// SQLite, None included; the argument matters only for SQLite. This is settled here, and
// SetReading does not change it.
CSqlLexer::CSqlLexer(QStringView text, const SqlReading& reading, bool hashComments, bool strictDashes)
    : m_text(text), m_reading(reading), m_hashComments(hashComments || reading.engine != DataLinkEngine::SQLite),
      m_strictDashes(strictDashes)
{
}

// Each piece begins where the one before ended, so the pieces joined together give the whole text
// back. Translate depends on this to copy what it does not change. At the end of the text the
// piece kind keeps its last value, so test the return value first.
bool CSqlLexer::Next()
{
    m_begin = m_end;
    m_openAtEnd = false;
    const qsizetype n = m_text.size();
    const qsizetype i = m_begin;
    if (i >= n)
        return false;
    // Past the end this yields a null character, which matches none of the marks tested below, so
    // looking ahead needs no bounds checks.
    const auto at = [this, n](qsizetype k) { return k < n ? m_text[k] : QChar(); };
    const auto piece = [this](Piece kind, qsizetype end) {
        m_piece = kind;
        m_end = end;
        return true;
    };
    const QChar c = m_text[i];
    const QChar next = at(i + 1);
    // A quoted text is taken whole, so a ";", "?" or comment mark inside it never reaches the
    // tests below as code.
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[')
        return piece(Piece::Quoted, QuotedEnd(i));
    if ((c == u'#' && m_hashComments) || (c == u'-' && next == u'-'))
    {
        if (c == u'-')
        {
            // MariaDB reads "--" as a comment only before a blank, a control character or the
            // line's end; SQLite (and the dialect's own text) always.
            const QChar after = at(i + 2);
            const bool blank = i + 2 >= n || after.isSpace() || after.category() == QChar::Other_Control;
            // This comes before the engine test because strictDashes asks for Unclear on SQLite as
            // well as on MariaDB.
            if (!blank && m_strictDashes)
                return piece(Piece::Unclear, i + 2);
            // Only the first minus is consumed, and the second is examined again. In "--- x" the
            // first minus is therefore code and the remaining "-- x" is a comment.
            if (!blank && m_reading.engine == DataLinkEngine::MySql)
                return piece(Piece::Other, i + 1);
        }
        const qsizetype lineEnd = m_text.indexOf(u'\n', i);
        return piece(Piece::LineComment, lineEnd < 0 ? n : lineEnd);
    }
    if (c == u'/' && next == u'*')
    {
        qsizetype j = i + 2;
        const bool mariaDbOnly = at(j) == u'M' && at(j + 1) == u'!';
        if (mariaDbOnly)
            ++j;
        if (m_reading.engine != DataLinkEngine::SQLite && at(j) == u'!')
        {
            ++j;
            // A version of five digits (a sixth when one follows): the server runs the text when
            // it is not above its own, except that "/*!" with a version from 50700 to 99999
            // (another server's) is a comment. Without a version the text is code.
            qsizetype digits = 0;
            while (digits < 5 && at(j + digits).isDigit())
                ++digits;
            bool runs = true;
            if (digits == 5)
            {
                if (at(j + 5).isDigit())
                    ++digits;
                const unsigned long version = m_text.mid(j, digits).toULong();
                runs = m_reading.serverVersion == 0 ||
                       (version <= m_reading.serverVersion && (version < 50700 || version > 99999 || mariaDbOnly));
                j += digits;
            }
            if (!runs)
                return piece(Piece::Comment, CommentEnd(i + 2, true));
            if (m_inRun)
                return piece(Piece::Unclear, j);
            m_inRun = true;
            return piece(Piece::RunOpen, j);
        }
        return piece(Piece::Comment, CommentEnd(i + 2, false));
    }
    if (m_inRun && c == u'*' && next == u'/')
    {
        m_inRun = false;
        return piece(Piece::RunClose, i + 2);
    }
    // A period belongs to a word only if the word starts with a digit: "1.5" is one piece, "t.id"
    // is three. Translate relies on that split to recognise qualified names.
    if (IsWordStart(c) || c.isDigit())
    {
        qsizetype j = i + 1;
        while (j < n && (IsWordChar(m_text[j]) || (c.isDigit() && m_text[j] == u'.')))
            ++j;
        return piece(Piece::Word, j);
    }
    return piece(Piece::Other, i + 1);
}

// Takes the index of the opening quote and returns the index just past the closing one, or the
// text's length when it is not closed.
qsizetype CSqlLexer::QuotedEnd(qsizetype i)
{
    const qsizetype n = m_text.size();
    const QChar open = m_text[i];
    const QChar close = open == u'[' ? QChar(u']') : open;
    const bool escapes = EscapesIn(open, m_reading);
    qsizetype j = i + 1;
    while (j < n)
    {
        const QChar c = m_text[j];
        // The escaped character is skipped unseen, so a backslash before a quote keeps the text
        // open. The jump may pass the end, which then counts as not closed.
        if (escapes && c == u'\\')
        {
            j += 2;
            continue;
        }
        if (c == close)
        {
            // A doubled closing quote is content: in 'it''s' the scan steps over both inner quotes
            // and stops at the last one.
            if (j + 1 < n && m_text[j + 1] == close)
            {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    m_openAtEnd = true;
    return n;
}

qsizetype CSqlLexer::CommentEnd(qsizetype i, bool nested)
{
    const qsizetype n = m_text.size();
    qsizetype j = i;
    while (j < n)
    {
        // The inner call passes false, so nesting stops at one level. An inner comment that is not
        // closed returns the text's length, which ends this loop as well and leaves the whole
        // comment open.
        if (nested && m_text[j] == u'/' && j + 1 < n && m_text[j + 1] == u'*')
        {
            j = CommentEnd(j + 2, false);
            continue;
        }
        if (m_text[j] == u'*' && j + 1 < n && m_text[j + 1] == u'/')
            return j + 2;
        ++j;
    }
    m_openAtEnd = true;
    return n;
}

// Backtick names and [...] never have escapes. SqlReading::Program leaves backslashEscapes false,
// which holds on a MariaDB connection only after PrepareConnection has set NO_BACKSLASH_ESCAPES.
bool CSqlLexer::EscapesIn(QChar quote, const SqlReading& reading)
{
    return reading.engine == DataLinkEngine::MySql && reading.backslashEscapes &&
           (quote == u'\'' || (quote == u'"' && !reading.ansiQuotes));
}

// Expects a piece with its opening quote, and the reading it was lexed with. If the closing quote
// is absent, everything after the opening one is returned.
QString CSqlLexer::Unquote(QStringView quoted, const SqlReading& reading)
{
    QString text;
    if (quoted.isEmpty())
        return text;
    const QChar open = quoted[0];
    const QChar close = open == u'[' ? QChar(u']') : open;
    const bool escapes = EscapesIn(open, reading);
    const qsizetype n = quoted.size();
    for (qsizetype j = 1; j < n; ++j)
    {
        const QChar c = quoted[j];
        // A backslash that is the very last character has nothing to escape and is kept as it is.
        if (escapes && c == u'\\' && j + 1 < n)
        {
            const QChar escaped = quoted[++j];
            switch (escaped.unicode())
            {
            case u'n':
                text += u'\n';
                break;
            case u't':
                text += u'\t';
                break;
            case u'r':
                text += u'\r';
                break;
            case u'0':
                text += QChar(0);
                break;
            case u'b':
                text += u'\b';
                break;
            case u'Z':
                text += QChar(0x1A);
                break;
            case u'%':
            case u'_':
                // Kept with its backslash, for LIKE.
                text += u'\\';
                text += escaped;
                break;
            // Any other escaped character stands for itself, which covers escaped quotes and the
            // doubled backslash.
            default:
                text += escaped;
            }
            continue;
        }
        if (c == close)
        {
            if (j + 1 < n && quoted[j + 1] == close)
            {
                text += close;
                ++j;
                continue;
            }
            break;
        }
        text += c;
    }
    return text;
}

QString CSqlDialect::Translate(const QString& sql, DataLinkEngine engine, int* placeholders)
{
    return Translate(sql, SqlReading::Program(engine), placeholders);
}

// Copies the pieces in order and replaces those that the engine would read differently. Comments
// and versioned marks are passed on, so the server still decides about them itself.
QString CSqlDialect::Translate(const QString& sql, const SqlReading& reading, int* placeholders)
{
    // "..." is a Jet literal in the program's own text, and in a script on SQLite (which would
    // read a name there); MariaDB reads a script's "..." by its mode, as written.
    const bool jetLiterals = !reading.script || reading.engine != DataLinkEngine::MySql;
    int marks = 0;
    QString out;
    out.reserve(sql.size() + 16);
    CSqlLexer lexer(sql, reading);
    while (lexer.Next())
    {
        const QStringView piece = lexer.Text();
        switch (lexer.GetPiece())
        {
        case CSqlLexer::Piece::Quoted:
            if (piece[0] == u'"' && jetLiterals)
            {
                // The content is unquoted first and then quoted anew, since the character to
                // double changes: "it's" becomes 'it''s', and "a""b" becomes 'a"b'.
                out += u'\'';
                out += CSqlLexer::Unquote(piece, reading).replace(u'\'', QLatin1String("''"));
                out += u'\'';
            }
            else if (piece[0] == u'[')
                AppendIdentifier(out, CSqlLexer::Unquote(piece, reading), reading.engine);
            else
                out += piece;
            break;
        case CSqlLexer::Piece::Word:
        {
            // A word directly after a period is a column or table name, so t.TRUE stays as
            // written. A blank between the two defeats this test.
            const bool qualified = lexer.Begin() > 0 && sql.at(lexer.Begin() - 1) == u'.';
            // The parentheses keep the minus sign apart from what precedes it: x-TRUE becomes
            // x-(-1), where x--1 would start a comment on SQLite.
            if (!qualified && piece.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("(-1)");
            else if (!qualified && piece.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                out += u'0';
            else if (!qualified && piece.compare(QLatin1String("DISTINCTROW"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("DISTINCT");
            else if (!qualified && reading.engine == DataLinkEngine::MySql &&
                     piece.compare(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("AUTO_INCREMENT");
            else
                out += piece;
            break;
        }
        // Placeholders are counted here alone, so a "?" in a literal, a name or a comment does not
        // count, while one in a versioned comment that runs does.
        case CSqlLexer::Piece::Other:
            if (piece[0] == u'?')
                ++marks;
            out += piece;
            break;
        default:
            // Comments, and the marks of a versioned comment whose text is code.
            out += piece;
            break;
        }
    }
    if (placeholders)
        *placeholders = marks;
    return out;
}

// The result does not depend on the engine. An invalid date or time becomes a null of text type,
// and types without a case pass through unchanged.
QVariant CSqlDialect::BindValue(const QVariant& value, DataLinkEngine)
{
    // Dates and times travel as text in the form both engines store and compare
    // ("yyyy-MM-dd hh:mm:ss"), so no driver converts them between time zones.
    const QVariant nullText = QVariant(QMetaType(QMetaType::QString));
    switch (value.typeId())
    {
    // This has to match what Translate writes for TRUE and FALSE, or a bound value would not equal
    // the same value in a statement's text.
    case QMetaType::Bool:
        return QVariant(value.toBool() ? -1 : 0);
    case QMetaType::QDateTime:
    {
        const QDateTime t = value.toDateTime();
        // The format has no fraction, so milliseconds are dropped: 10:15:30.750 is bound as
        // 10:15:30.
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

// The setting lasts for the session, so each newly opened connection needs it before the program's
// statements run. Engines other than MariaDB need nothing and succeed at once; error is written
// only on failure.
bool CSqlDialect::PrepareConnection(QSqlDatabase& db, DataLinkEngine engine, QString& error)
{
    if (engine != DataLinkEngine::MySql)
        return true;
    // Backslashes in literals are plain characters, as in standard SQL, SQLite and Jet.
    QSqlQuery q(db);
    // The mode is appended to the current one, so the server's other SQL modes stay in force.
    if (!q.exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')")))
    {
        error = q.lastError().text();
        return false;
    }
    return true;
}

QString CSqlDialect::TableCountSql(DataLinkEngine engine)
{
    // information_schema.TABLES lists views too, so no type test is needed here. sqlite_master
    // also holds indexes and triggers, which is why the other statement filters by type.
    // DATABASE() keeps tables of other schemas out of the count.
    if (engine == DataLinkEngine::MySql)
        return QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                              "AND LOWER(TABLE_NAME) = LOWER(?)");
    return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'view') AND LOWER(name) = LOWER(?)");
}

// Goes by the driver's name alone, without a query. An unknown driver gives None, for which
// PrepareConnection does nothing.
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
    // The empty test must come first, because at(0) needs a character. Names longer than 64
    // characters are refused.
    if (name.isEmpty() || name.size() > 64 || !IsWordStart(name.at(0)))
        return false;
    // IsWordStart and isLetterOrNumber accept letters of any alphabet; the limit of 0x7F narrows
    // them to ASCII. "$" is refused here although the lexer takes it into a word.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 0x7F)
            return false;
    return true;
}

// A word here may span several lexer pieces, since operators and periods are joined to it. "SET
// @@session.autocommit=0" gives SET, @@SESSION.AUTOCOMMIT, = and 0.
QStringList CSqlDialect::StatementWords(const QString& sql, const SqlReading& reading, QStringList* literals)
{
    QStringList words;
    QString word;
    // Does nothing while no word is pending, so runs of blanks or comments add no empty entries.
    const auto endWord = [&] {
        if (!word.isEmpty())
            words.append(word.toUpper());
        word.clear();
    };
    CSqlLexer lexer(sql, reading);
    bool assigned = false; // ":=" was read as "=": its "=" follows
    while (lexer.Next())
    {
        const QStringView piece = lexer.Text();
        switch (lexer.GetPiece())
        {
        case CSqlLexer::Piece::Word:
            word += piece;
            break;
        case CSqlLexer::Piece::Quoted:
            endWord();
            // The mark holds the position without the content, so a name such as [COMMIT] cannot
            // be mistaken for the keyword.
            words.append(QStringLiteral("'"));
            if (literals)
                literals->append(CSqlLexer::Unquote(piece, reading));
            break;
        case CSqlLexer::Piece::Other:
        {
            const QChar c = piece[0];
            const bool equalsOfAssignment = assigned && c == u'=';
            assigned = false;
            // Only the first statement is read: what follows the ";" adds neither words nor
            // literals, and a leading ";" gives an empty list.
            if (c == u';')
            {
                endWord();
                return words;
            }
            if (equalsOfAssignment)
                break;
            // ":=" arrives as two pieces. The "=" word is added at the colon, and assigned makes
            // the next piece drop the real "=", so both spellings give one word.
            if (c == u':' && lexer.End() < sql.size() && sql.at(lexer.End()) == u'=')
            {
                endWord();
                words.append(QStringLiteral("="));
                assigned = true;
            }
            else if (c == u'=' || c == u',' || c == u'(' || c == u')')
            {
                endWord();
                words.append(QString(c));
            }
            else if (c.isSpace())
                endWord();
            else
                word += c;
            break;
        }
        default:
            // Comments, and the marks of a versioned comment whose text is code.
            endWord();
            break;
        }
    }
    endWord();
    return words;
}

namespace
{
// "AND CHAIN" after COMMIT or ROLLBACK: the next transaction begins at once ("AND NO CHAIN" and
// "NO RELEASE" change nothing of that).
bool Chains(const QStringList& words)
{
    // The two words must be neighbours, so the NO in "AND NO CHAIN" prevents a match.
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
    // Starts behind the word SET.
    qsizetype i = 1;
    while (i < words.size())
    {
        // Commas inside parentheses split as well. "SET sql_mode = CONCAT(a, b), autocommit = 0"
        // gives three parts, of which only the last has the three-word form tested below.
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
        // Only a plain name, "=" and value are understood. A longer expression changes nothing,
        // and neither does a quoted value, which arrives as the word "'".
        if (part.size() == 3 && part[1] == QLatin1String("="))
        {
            QString name = part[0];
            // The bare "@@" must stay last: tried first, it would turn @@SESSION.AUTOCOMMIT into
            // SESSION.AUTOCOMMIT, which matches nothing.
            for (const char* prefix : {"@@SESSION.", "@@LOCAL.", "@@"})
                if (name.startsWith(QLatin1String(prefix)))
                {
                    name = name.mid(static_cast<qsizetype>(qstrlen(prefix)));
                    break;
                }
            // Tests the word as written, because the loop above has already taken the "@@" off
            // name.
            global = global || part[0].startsWith(QLatin1String("@@GLOBAL."));
            if (!global && name == QLatin1String("AUTOCOMMIT"))
            {
                const QString& value = part[2];
                // An unrecognised value keeps the effect found so far. "SET autocommit = 0,
                // autocommit = 1" ends as AutocommitOn.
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
    // The default reading names no engine: "#" starts a comment, versioned comments are read as
    // code and backslashes are plain.
    return TransactionEffect(sql, SqlReading());
}

CSqlDialect::Transaction CSqlDialect::TransactionEffect(const QString& sql, const SqlReading& reading)
{
    const QStringList words = StatementWords(sql, reading);
    // Blank text, comments alone or a leading ";" leave no words, and first() must not be called
    // on an empty list.
    if (words.isEmpty())
        return Transaction::None;
    const QString& first = words.first();
    // value() gives an empty string when there is no second word, so one-word statements need no
    // length check.
    const QString second = words.value(1);
    if (first == QLatin1String("START"))
        return second == QLatin1String("TRANSACTION") ? Transaction::Begins : Transaction::None;
    if (first == QLatin1String("BEGIN"))
    {
        // MariaDB's "BEGIN NOT ATOMIC" opens a compound statement, no transaction.
        static const QStringList forms{QStringLiteral("WORK"), QStringLiteral("TRANSACTION"), QStringLiteral("DEFERRED"),
                                       QStringLiteral("IMMEDIATE"), QStringLiteral("EXCLUSIVE")};
        // One word outside the list is enough to make it no transaction. A bare BEGIN skips the
        // loop and begins one.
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
        // With AND CHAIN the old transaction is discarded but a new one is open afterwards, so the
        // state to note is Begins. COMMIT has a separate value for this case because Commits must
        // still see that something was stored.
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
    return CommitsOpenTransaction(sql, SqlReading::Program(engine));
}

// Tells what the statement would do to an open transaction, not whether one is open; the caller
// has to know that. The explicit effect is judged first, then MariaDB's implicit commits.
bool CSqlDialect::CommitsOpenTransaction(const QString& sql, const SqlReading& reading)
{
    const Transaction effect = TransactionEffect(sql, reading);
    if (Commits(effect))
        return true;
    // Engine None ends here too, so implicit commits are reported for MariaDB only.
    if (reading.engine != DataLinkEngine::MySql)
        return false;
    const QStringList words = StatementWords(sql, reading);
    const QString first = words.value(0);
    // XA START and ROLLBACK AND CHAIN also count as Begins, but they do not commit the transaction
    // before them, so the first word decides.
    if (effect == Transaction::Begins)
        return first == QLatin1String("START") || first == QLatin1String("BEGIN");
    static const QStringList defining{QStringLiteral("CREATE"),  QStringLiteral("ALTER"),    QStringLiteral("DROP"),
                                      QStringLiteral("RENAME"),  QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),
                                      QStringLiteral("REVOKE"),  QStringLiteral("OPTIMIZE"), QStringLiteral("REPAIR"),
                                      QStringLiteral("FLUSH"),   QStringLiteral("RESET"),    QStringLiteral("CACHE"),
                                      QStringLiteral("INSTALL"), QStringLiteral("UNINSTALL"), QStringLiteral("SHUTDOWN")};
    const QString second = words.value(1);
    if (defining.contains(first))
    {
        // CREATE [OR REPLACE] TEMPORARY TABLE and DROP TEMPORARY TABLE stay inside the transaction.
        const QString kind = second == QLatin1String("OR") ? words.value(3) : second;
        // In CREATE OR REPLACE TEMPORARY TABLE the kind is word 3 counting from zero; without OR
        // REPLACE it is word 1. Other defining statements commit whatever their second word is.
        return !((first == QLatin1String("CREATE") || first == QLatin1String("DROP")) && kind == QLatin1String("TEMPORARY"));
    }
    // Table upkeep ("ANALYZE SELECT" only explains a query; LOCAL and NO_WRITE_TO_BINLOG only keep
    // it out of the binary log), LOCK/UNLOCK TABLES, LOAD INDEX INTO CACHE, SET PASSWORD, and the
    // replication commands (CHANGE MASTER, START and STOP of a replica, "ALL SLAVES" included).
    const bool upkeepWord = second == QLatin1String("LOCAL") || second == QLatin1String("NO_WRITE_TO_BINLOG");
    // Steps over the binary log option: in "ANALYZE LOCAL TABLE t" the object is word 2, in
    // "ANALYZE TABLE t" word 1.
    const QString object = upkeepWord ? words.value(2) : second;
    const bool ofTables = object == QLatin1String("TABLES") || object == QLatin1String("TABLE");
    static const QStringList replicas{QStringLiteral("SLAVE"), QStringLiteral("REPLICA"), QStringLiteral("ALL")};
    // START SLAVE gets this far because TransactionEffect sees a beginning only in START
    // TRANSACTION. OPTIMIZE and REPAIR are absent here since the list above has already settled
    // them.
    return ((first == QLatin1String("ANALYZE") || first == QLatin1String("CHECK") || first == QLatin1String("LOCK") ||
             first == QLatin1String("UNLOCK")) &&
            ofTables) ||
           (first == QLatin1String("LOAD") && second == QLatin1String("INDEX")) ||
           (first == QLatin1String("SET") && second == QLatin1String("PASSWORD")) ||
           (first == QLatin1String("CHANGE") && second == QLatin1String("MASTER")) ||
           ((first == QLatin1String("START") || first == QLatin1String("STOP")) && replicas.contains(second));
}
