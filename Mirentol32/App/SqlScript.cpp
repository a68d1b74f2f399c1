#include "SqlScript.h"

#include "CodePage.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <optional>

using Platform::DataLinkEngine;

namespace
{
constexpr QLatin1StringView kSqlScriptNameKey("database-name=");
constexpr QLatin1StringView kSqlScriptRevisionKey("database-revision=");

// A statement's words with the text of its quoted pieces: each word "'" stands for the next
// literal.
struct ReadWords
{
    QStringList literals; // before words, which fills it
    QStringList words;
    ReadWords(const QString& text, const SqlReading& reading)
        : words(CSqlDialect::StatementWords(text, reading, &literals))
    {
    }
};

// What a statement opens that the server ends only after statements of its own: the name of the
// form, empty for none. A stored program's body is counted open while it began more blocks
// (BEGIN, IF, CASE, LOOP, WHILE, REPEAT, FOR ... DO) than it ended (END).
QString CompoundForm(const QString& text, const SqlReading& reading)
{
    const QStringList words = CSqlDialect::StatementWords(text, reading);
    const QString first = words.value(0);
    if (first == QLatin1String("DELIMITER"))
        return QStringLiteral("DELIMITER, a command of the mysql client");
    if (first.size() > 1 && first[0] == u'\\' && first[1].isLetter())
        return QStringLiteral("the command '%1' of the mysql client").arg(first.left(2).toLower());
    static const QStringList blocks{QStringLiteral("IF"),     QStringLiteral("CASE"),  QStringLiteral("LOOP"),
                                    QStringLiteral("REPEAT"), QStringLiteral("WHILE"), QStringLiteral("FOR")};
    const QString compound = QStringLiteral("a compound statement (BEGIN ... END)");
    if (first.contains(u':') || blocks.contains(first) ||
        (first == QLatin1String("BEGIN") && CSqlDialect::TransactionEffect(text, reading) != CSqlDialect::Transaction::Begins))
        return compound;
    if (first != QLatin1String("CREATE"))
        return QString();
    // CREATE [OR REPLACE] [DEFINER=...] [AGGREGATE] PROCEDURE|FUNCTION|TRIGGER|EVENT|PACKAGE, or
    // SQLite's CREATE [TEMP] TRIGGER: the kind stands before the first "(".
    static const QStringList programs{QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("TRIGGER"),
                                      QStringLiteral("EVENT"), QStringLiteral("PACKAGE")};
    const qsizetype parenthesis = words.indexOf(QStringLiteral("("));
    const auto kind = std::find_if(words.begin() + 1, parenthesis < 0 ? words.end() : words.begin() + parenthesis,
                                   [](const QString& word) { return programs.contains(word); });
    if (kind == (parenthesis < 0 ? words.end() : words.begin() + parenthesis))
        return QString();
    static const QStringList notLoops{QStringLiteral("EACH"), QStringLiteral("UPDATE"), QStringLiteral("SHARE"),
                                      QStringLiteral("SYSTEM_TIME"), QStringLiteral("PORTION")};
    int open = 0;
    for (qsizetype k = 0; k < words.size(); ++k)
    {
        const QString& word = words[k];
        const QString next = words.value(k + 1);
        if (word == QLatin1String("END"))
            --open;
        else if (k > 0 && words[k - 1] == QLatin1String("END"))
            continue; // END IF, END LOOP, ...
        else if (word == QLatin1String("BEGIN") || word == QLatin1String("CASE"))
            ++open;
        else if (word == QLatin1String("IF") && next != QLatin1String("(") && next != QLatin1String("NOT") &&
                 next != QLatin1String("EXISTS"))
            ++open;
        else if ((word == QLatin1String("LOOP") || word == QLatin1String("WHILE") || word == QLatin1String("REPEAT")) &&
                 next != QLatin1String("("))
            ++open;
        else if (word == QLatin1String("FOR") && !notLoops.contains(next) && words.indexOf(QStringLiteral("DO"), k) > k)
            ++open;
    }
    return open > 0 ? QStringLiteral("a stored program whose body holds statements of its own (BEGIN ... END)")
                    : QString();
}

// The SQL mode as a script's statements leave it, the server's own (what DEFAULT sets), the
// character set the server takes the statements' text in, and the user variables that hold one
// of them (a variable, a mode or a character set the reader cannot know is empty).
struct ModeState
{
    std::optional<QString> mode;
    std::optional<QString> defaultMode;
    std::optional<QString> clientCharset;
    QHash<QString, std::optional<QString>> variables;

    // Follows a statement that the server ran: "SET sql_mode" (also among other assignments, in
    // the order the server takes them, "GLOBAL" or "SESSION" before one holding for those after it)
    // and "SET @v" change it, "SET NAMES", "SET CHARACTER SET" and "SET character_set_client" the
    // character set. Any other statement may set the user variables it names (SELECT ...
    // INTO @v, @v := ...): their values are no longer known. EXECUTE runs a text the reader does
    // not see, and CALL a procedure's: after them the mode and the character set (EXECUTE) and
    // the variables are not known.
    void Follow(const QString& text, const SqlReading& reading)
    {
        const ReadWords read(text, reading);
        const QStringList& words = read.words;
        const QString first = words.value(0);
        if (first == QLatin1String("EXECUTE") || first == QLatin1String("CALL"))
        {
            if (first == QLatin1String("EXECUTE"))
            {
                mode.reset();
                clientCharset.reset();
            }
            for (std::optional<QString>& value : variables)
                value.reset();
            return;
        }
        if (first != QLatin1String("SET") || words.value(1) == QLatin1String("STATEMENT"))
        {
            for (const QString& word : words)
                ForgetIfVariable(word);
            return;
        }
        // The assignments, split at the commas outside parentheses, each word with its literal.
        QList<QList<std::pair<QString, QString>>> assignments(1);
        int depth = 0;
        qsizetype literal = 0;
        for (qsizetype k = 1; k < words.size(); ++k)
        {
            const QString& word = words[k];
            if (word == QLatin1String("(") || word == QLatin1String(")"))
                depth += word == QLatin1String("(") ? 1 : -1;
            if (word == QLatin1String(",") && depth == 0)
            {
                assignments.append(QList<std::pair<QString, QString>>());
                continue;
            }
            assignments.last().append(
                std::pair<QString, QString>(word, word == QLatin1String("'") ? read.literals.value(literal++) : QString()));
        }
        bool global = false; // the scope of an assignment that names none
        for (QList<std::pair<QString, QString>> part : assignments)
        {
            if (!part.isEmpty() && (part[0].first == QLatin1String("SESSION") || part[0].first == QLatin1String("LOCAL")))
            {
                global = false;
                part.removeFirst();
            }
            else if (!part.isEmpty() && part[0].first == QLatin1String("GLOBAL"))
            {
                global = true;
                part.removeFirst();
            }
            // SET NAMES x [COLLATE y], SET CHARACTER SET x, SET CHARSET x (DEFAULT: the server's).
            const qsizetype charsetAt = part.value(0).first == QLatin1String("NAMES") ||
                                                part.value(0).first == QLatin1String("CHARSET")
                                            ? 1
                                        : part.value(0).first == QLatin1String("CHARACTER") &&
                                                part.value(1).first == QLatin1String("SET")
                                            ? 2
                                            : 0;
            if (charsetAt > 0)
            {
                clientCharset = part.value(charsetAt).first == QLatin1String("DEFAULT")
                                    ? std::nullopt
                                    : Value(part.mid(charsetAt, 1), true);
                continue;
            }
            // A variable that an expression of the value sets (@v := ...) is no longer known.
            for (qsizetype k = 2; k + 1 < part.size(); ++k)
                if (part[k + 1].first == QLatin1String("="))
                    ForgetIfVariable(part[k].first);
            if (part.size() < 3 || part[1].first != QLatin1String("="))
                continue;
            QString name = part[0].first;
            const std::optional<QString> value = Value(part.mid(2), name.endsWith(QLatin1String("CHARACTER_SET_CLIENT")));
            bool toGlobal = global;
            if (name.startsWith(QLatin1String("@@")))
            {
                name = name.mid(2);
                // "@@name" is the session's, whatever scope an assignment before it named.
                toGlobal = name.startsWith(QLatin1String("GLOBAL."));
                for (const char* scope : {"SESSION.", "LOCAL.", "GLOBAL."})
                    if (name.startsWith(QLatin1String(scope)))
                        name = name.mid(static_cast<qsizetype>(qstrlen(scope)));
            }
            else if (name.startsWith(u'@'))
            {
                variables.insert(name.mid(1), value);
                continue;
            }
            if (name == QLatin1String("CHARACTER_SET_CLIENT") && !toGlobal)
                clientCharset = value;
            if (name != QLatin1String("SQL_MODE"))
                continue;
            if (toGlobal)
                defaultMode = value;
            else
                mode = value;
        }
    }

    // Whether the server takes the statements' text as UTF-8, in which they are sent.
    bool TakesUtf8() const
    {
        static const QStringList utf8{QStringLiteral("UTF8"), QStringLiteral("UTF8MB3"), QStringLiteral("UTF8MB4")};
        return clientCharset && utf8.contains(clientCharset->toUpper());
    }

    void ForgetIfVariable(const QString& word)
    {
        if (word.startsWith(u'@') && !word.startsWith(QLatin1String("@@")))
            variables.insert(word.mid(1), std::nullopt);
    }

    // What a value of an assignment sets a mode or a character set (charset: a name stands for
    // itself) to, when the reader can tell.
    std::optional<QString> Value(const QList<std::pair<QString, QString>>& value, bool charset = false) const
    {
        if (value.size() != 1)
            return std::nullopt;
        const QString& word = value[0].first;
        if (word == QLatin1String("'"))
            return value[0].second;
        if (word == QLatin1String("@@CHARACTER_SET_CLIENT") || word == QLatin1String("@@SESSION.CHARACTER_SET_CLIENT") ||
            word == QLatin1String("@@LOCAL.CHARACTER_SET_CLIENT"))
            return clientCharset;
        if (charset && !word.startsWith(u'@'))
            return word == QLatin1String("DEFAULT") ? std::nullopt : std::optional<QString>(word);
        if (word == QLatin1String("@@SQL_MODE") || word == QLatin1String("@@SESSION.SQL_MODE") ||
            word == QLatin1String("@@LOCAL.SQL_MODE"))
            return mode;
        if (word == QLatin1String("DEFAULT") || word == QLatin1String("@@GLOBAL.SQL_MODE"))
            return defaultMode;
        if (word.startsWith(u'@') && !word.startsWith(QLatin1String("@@")))
            return variables.value(word.mid(1));
        return std::nullopt;
    }
};
} // namespace

bool CSqlScript::ReadModeFlags(const QString& sqlMode, bool& noBackslashEscapes, bool& ansiQuotes)
{
    // The combined modes that hold ANSI_QUOTES.
    static const QStringList quoting{QStringLiteral("ANSI_QUOTES"), QStringLiteral("ANSI"),  QStringLiteral("DB2"),
                                     QStringLiteral("MAXDB"),       QStringLiteral("MSSQL"), QStringLiteral("ORACLE"),
                                     QStringLiteral("POSTGRESQL")};
    noBackslashEscapes = false;
    ansiQuotes = false;
    for (const QString& part : sqlMode.split(u','))
    {
        const QString name = part.trimmed().toUpper();
        bool number = false;
        name.toULongLong(&number);
        if (number)
            return false;
        noBackslashEscapes = noBackslashEscapes || name == QLatin1String("NO_BACKSLASH_ESCAPES");
        ansiQuotes = ansiQuotes || quoting.contains(name);
    }
    return true;
}

void CSqlScript::Refuse(ParseResult result, int line, const QString& problem)
{
    if (m_refusal != Parsed)
        return;
    m_refusal = result;
    m_problemLine = line;
    m_problemText = LineText(line);
    m_problem = problem;
}

QString CSqlScript::LineText(int line) const
{
    if (line < 1 || line > m_lineStarts.size())
        return QString();
    const qsizetype begin = m_lineStarts[line - 1];
    const qsizetype end = line < m_lineStarts.size() ? m_lineStarts[line] - 1 : m_text.size();
    return m_text.mid(begin, end - begin).trimmed();
}

CSqlScript::ParseResult CSqlScript::Parse(const QByteArray& content) { return Parse(content, Server()); }

CSqlScript::ParseResult CSqlScript::Parse(const QByteArray& content, const Server& server)
{
    *this = CSqlScript();
    // Lines end at "\n"; "\r\n" reads as one (as a text file does), a byte-order mark as nothing.
    m_text = QString::fromUtf8(Platform::LegacyTextToUtf8(content));
    if (m_text.startsWith(QChar(0xFEFF)))
        m_text.remove(0, 1);
    m_text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lineStarts.append(0);
    for (qsizetype i = 0; i < m_text.size(); ++i)
        if (m_text[i] == u'\n')
            m_lineStarts.append(i + 1);

    const ParseResult result = Read(server, 0);
    if (result == MultipleNames || result == MultipleRevisions || m_unknownModeLine == 0)
        return result;
    // A mode the reader does not know: the text must read alike under every mode it may be.
    for (int assumption = 1; assumption < 4; ++assumption)
    {
        CSqlScript other;
        other.m_text = m_text;
        other.m_lineStarts = m_lineStarts;
        other.Read(server, assumption);
        // Alike: the same statements, whose words and quoted texts the server reads the same.
        const auto alike = [](const Statement& one, const Statement& two) {
            if (one.text != two.text || one.line != two.line)
                return false;
            const ReadWords first(one.text, one.reading);
            const ReadWords second(two.text, two.reading);
            return first.words == second.words && first.literals == second.literals;
        };
        qsizetype k = 0;
        while (k < m_statements.size() && k < other.m_statements.size() && alike(m_statements[k], other.m_statements[k]))
            ++k;
        int line = 0;
        if (k < m_statements.size() || k < other.m_statements.size())
            line = std::min(k < m_statements.size() ? m_statements[k].line : INT_MAX,
                            k < other.m_statements.size() ? other.m_statements[k].line : INT_MAX);
        else if (m_unfinished != other.m_unfinished || m_refusal != other.m_refusal || m_problemLine != other.m_problemLine)
            line = std::min(m_problemLine > 0 ? m_problemLine : INT_MAX, other.m_problemLine > 0 ? other.m_problemLine : INT_MAX);
        if (line == 0)
            continue;
        if (line == INT_MAX)
            line = m_lineStarts.size();
        if (m_refusal == Parsed || line <= m_problemLine)
        {
            m_refusal = Parsed;
            Refuse(UnreadableText, line,
                   QStringLiteral("the SQL mode that line %1 sets is not known before the script runs, and this "
                                  "line reads differently under the modes it may be")
                       .arg(m_unknownModeLine));
        }
        break;
    }
    return m_refusal;
}

CSqlScript::ParseResult CSqlScript::Read(const Server& server, int assumption)
{
    const bool mariaDb = server.engine == DataLinkEngine::MySql;
    SqlReading reading;
    reading.engine = server.engine;
    reading.serverVersion = server.version;
    reading.script = server.engine != DataLinkEngine::None;
    ModeState state;
    bool modeKnown = true;
    // The reading from the mode on.
    const auto takeMode = [&] {
        if (!mariaDb)
            return;
        bool noEscapes = (assumption & 1) != 0;
        bool ansiQuotes = (assumption & 2) != 0;
        modeKnown = state.mode && ReadModeFlags(*state.mode, noEscapes, ansiQuotes);
        if (!modeKnown)
        {
            noEscapes = (assumption & 1) != 0;
            ansiQuotes = (assumption & 2) != 0;
        }
        reading.backslashEscapes = !noEscapes;
        reading.ansiQuotes = ansiQuotes;
    };
    state.mode = server.sqlMode;
    state.defaultMode = server.defaultSqlMode;
    state.clientCharset = server.clientCharset;
    int charsetLine = 0; // the statement after which the server may take the text otherwise than as UTF-8
    takeMode();

    const auto lineOf = [this](qsizetype position) {
        return static_cast<int>(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position) - m_lineStarts.begin());
    };
    CSqlLexer lexer(m_text, reading, true, true);
    QString statement;
    int line = 0;
    bool code = false; // the statement holds more than comments
    while (lexer.Next())
    {
        const QStringView piece = lexer.Text();
        switch (lexer.GetPiece())
        {
        case CSqlLexer::Piece::Unclear:
            if (piece.startsWith(u'-'))
                Refuse(UnclearComment, lineOf(lexer.Begin()), QString());
            else
                Refuse(UnreadableText, lineOf(lexer.Begin()),
                       QStringLiteral("a versioned comment that the server runs stands inside another one"));
            statement += piece;
            break;
        case CSqlLexer::Piece::LineComment:
        {
            // Left out, its line break stays. A line of its own that starts with "#" may be a
            // header line.
            const int at = lineOf(lexer.Begin());
            if (piece[0] != u'#' || !m_text.mid(m_lineStarts[at - 1], lexer.Begin() - m_lineStarts[at - 1]).trimmed().isEmpty())
                break;
            const QString rest = piece.mid(1).trimmed().toString();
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
            break;
        }
        case CSqlLexer::Piece::Other:
            if (piece[0] == u';' && !lexer.InRun())
            {
                // Every ";" ends a statement, also one that more text follows on its line: each
                // statement goes to the database on its own, and its own answer is read.
                statement += u';';
                if (code)
                {
                    const Statement read{statement, line, reading, modeKnown};
                    const QString form = CompoundForm(statement, reading);
                    if (!form.isEmpty())
                        Refuse(UnsupportedForm, line, form);
                    // The statements go to the server as UTF-8: after a character set other than
                    // UTF-8 only text in ASCII reads as the file holds it.
                    const auto notAscii = std::find_if(statement.cbegin(), statement.cend(),
                                                       [](QChar c) { return c.unicode() > 0x7F; });
                    if (charsetLine > 0 && notAscii != statement.cend())
                        Refuse(UnreadableText,
                               line + static_cast<int>(QStringView(statement.cbegin(), notAscii).count(u'\n')),
                               QStringLiteral("line %1 sets a character set not known to be UTF-8, in which this "
                                              "command sends the statements, and this line holds characters outside ASCII")
                                   .arg(charsetLine));
                    m_statements.append(read);
                    // The server reads the next statement by the mode this one leaves.
                    if (mariaDb)
                    {
                        state.Follow(statement, reading);
                        if (!state.TakesUtf8())
                            charsetLine = charsetLine > 0 ? charsetLine : line;
                        else
                            charsetLine = 0;
                        const bool before = modeKnown;
                        takeMode();
                        if (before && !modeKnown && m_unknownModeLine == 0)
                            m_unknownModeLine = line;
                        lexer.SetReading(reading);
                    }
                }
                statement.clear();
                line = 0;
                code = false;
                break;
            }
            if (statement.isEmpty() && piece[0].isSpace())
                break;
            code = code || !piece[0].isSpace();
            if (line == 0)
                line = lineOf(lexer.Begin());
            statement += piece;
            break;
        case CSqlLexer::Piece::Word:
        case CSqlLexer::Piece::Quoted:
            code = true;
            [[fallthrough]];
        default:
            if (line == 0)
                line = lineOf(lexer.Begin());
            statement += piece;
            break;
        }
    }
    if (code)
    {
        m_unfinished = statement.trimmed();
        const QString form = CompoundForm(m_unfinished, reading);
        if (!form.isEmpty())
            Refuse(UnsupportedForm, line, form);
    }
    return m_refusal;
}

CSqlScript::Target CSqlScript::GetTarget() const
{
    if (m_strDatabaseName.compare(QLatin1String("units"), Qt::CaseInsensitive) == 0)
        return SubstanceDatabase;
    if (m_strDatabaseName.compare(QLatin1String("tqs"), Qt::CaseInsensitive) == 0)
        return ProgramDatabase;
    return NoTarget;
}
