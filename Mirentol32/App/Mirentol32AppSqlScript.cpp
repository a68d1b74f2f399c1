// The command "Datenbank-Skript ausführen" (32810): a file of SQL statements run against the
// substance database or the program database, as its header names them. The menu offers it only
// at access level 3, at which both databases are open for writing. The file is read as the
// database reads it (SqlScript.h): the server is asked once per script for its SQL mode and
// version, and a file that the reader cannot read so, or whose statements hold ";" of their own,
// is refused whole before any statement runs, as is one whose end lacks its ";". The statements
// run on the one connection whose session they set up (one that breaks is not opened anew under
// them), each with its lines as the file holds them; before each, the server's mode must be the
// one the text read it by. No transaction surrounds the script: the statements before a failing
// one stay applied, unless the script begins its own. Whether a transaction is open the connection
// tells after each statement, whatever the text hides it behind, and so the command knows from
// which statement on the script's work is not yet stored (a commit, also an implicit one such as a
// CREATE TABLE on MariaDB, stores what came before). A script that fails inside a transaction, or
// ends without committing it, leaves it rolled back (autocommit switched off is switched on again,
// a prepared XA branch rolled back too); a transaction that the server rolled back by itself (a
// deadlock) is named as such; a statement whose answer the broken connection took, a commit or
// one outside a transaction, is reported as of unknown outcome, to be checked before a rerun. The
// box names the first statement that is not stored by its line and its text. A SQL mode and
// character sets the script set are set back afterwards, and table or named locks it left are
// released.
#include "Mirentol32App.h"

#include "DocumentFileDialog.h"
#include "FillText.h"
#include "ProcessObjects.h"
#include "Resource.h"
#include "SqlScript.h"

#include "DynamicRecordSetOleDb.h"
#include "SqlDialect.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"

#include "RegularFile.h"
#include "XMessageBox.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace
{
// The messages of the command are English and not translated.
QString SqlScriptMessage(const char* format, const QString& first)
{
    return QString::fromLatin1(format).arg(first);
}
QString SqlScriptMessage(const char* format, const QString& first, const QString& second)
{
    return QString::fromLatin1(format).arg(first, second);
}

// What was left of the script's own transaction when it ended.
enum class ScriptTransactionEnd
{
    None,       // none was open
    RolledBack, // rolled back now (or with the connection, which broke meanwhile)
    StillOpen,  // the rollback failed: the database discards it only with the connection
    XaPrepared  // a prepared XA branch could not be rolled back: it outlives the connection
};

// The XA branch of "XA PREPARE xid" (the text after those words, as the server reads it); empty
// for any other statement.
QString PreparedXaBranch(const QString& statement)
{
    static const QRegularExpression prepare(QStringLiteral("^XA\\s+PREPARE\\s+(.*?)\\s*;?$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = prepare.match(statement);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Ends what a script left open on its connection: its transaction is rolled back, and autocommit
// that it switched off is switched on again (on MariaDB that would commit an open transaction, so
// it comes after the rollback). The rollback runs only while the session knows the transaction
// open, so never on a renewed connection; a prepared XA branch (xaBranch), which outlives its
// connection, is rolled back by its name, also on a renewed one.
ScriptTransactionEnd EndScriptTransaction(CSession& session, CTraceLogger& logger, const QString& xaBranch)
{
    if (!xaBranch.isEmpty())
    {
        // XAER_NOTA (1397): the server holds no such branch, or a connection still holds it (the
        // lost one, until the server notices its end): while the server lists any prepared
        // branch, the rollback is tried again for up to 3 s.
        for (int attempt = 0;; ++attempt)
        {
            CDynamicRecordSetOleDb rollback;
            if (rollback.Open(session, QStringLiteral("XA ROLLBACK ") + xaBranch))
                break;
            CDynamicRecordSetOleDb recover;
            if (rollback.GetNativeError() == QLatin1String("1397") && recover.Open(session, QStringLiteral("XA RECOVER")) &&
                !recover.MoveNext())
                break;
            if (attempt == 30)
            {
                logger.Error("%s[%d] the script's prepared XA branch %s could not be rolled back: %s", TRACE_FILE,
                             __LINE__, qUtf8Printable(xaBranch), qUtf8Printable(rollback.GetErrorText()));
                return ScriptTransactionEnd::XaPrepared;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        session.NoteServerTransaction();
        return ScriptTransactionEnd::RolledBack;
    }
    session.NoteServerTransaction();
    const bool autocommitOff = session.IsAutocommitOff();
    ScriptTransactionEnd end = ScriptTransactionEnd::None;
    if (session.HasOpenStatementTransaction())
    {
        end = ScriptTransactionEnd::RolledBack;
        CDynamicRecordSetOleDb rollback;
        if (!rollback.Open(session, QStringLiteral("ROLLBACK")) && !session.IsLost(rollback.GetNativeError()) &&
            !rollback.IsConnectionGone())
        {
            logger.Error("%s[%d] the script's transaction could not be rolled back: %s", TRACE_FILE, __LINE__,
                         qUtf8Printable(rollback.GetErrorText()));
            end = ScriptTransactionEnd::StillOpen;
        }
    }
    if (end != ScriptTransactionEnd::StillOpen && autocommitOff && session.InStatementTransaction() &&
        session.GetEngine() == Platform::DataLinkEngine::MySql)
    {
        CDynamicRecordSetOleDb autocommit;
        if (!autocommit.Open(session, QStringLiteral("SET autocommit=1")))
            logger.Error("%s[%d] autocommit could not be switched on again: %s", TRACE_FILE, __LINE__,
                         qUtf8Printable(autocommit.GetErrorText()));
    }
    session.NoteServerTransaction();
    return end;
}
// The character sets of a session on a server (client, connection, results, collation of the
// connection; the results' empty for NULL), as a script may change them; empty when it does not
// answer.
QStringList SessionCharsets(CSession& session)
{
    CDynamicRecordSetOleDb ask;
    if (!ask.Open(session, QStringLiteral("SELECT @@character_set_client, @@character_set_connection, "
                                          "@@character_set_results, @@collation_connection")) ||
        !ask.MoveNext())
        return QStringList();
    return QStringList{ask.GetString(1), ask.GetString(2), ask.GetString(3), ask.GetString(4)};
}

// What the reader must know of the server of the script's database (SQLite: nothing): its SQL
// mode (the session's, and its own for DEFAULT), the character set it takes statements in
// (charsets: the session's, SessionCharsets) and its version. False with why when it does not
// answer.
bool AskScriptServer(CSession& session, CSqlScript::Server& server, QStringList& charsets, QString& why)
{
    server = CSqlScript::Server();
    server.engine = session.GetEngine();
    if (server.engine != Platform::DataLinkEngine::MySql)
        return true;
    CDynamicRecordSetOleDb ask;
    if (!ask.Open(session, QStringLiteral("SELECT @@SESSION.sql_mode, @@GLOBAL.sql_mode, VERSION()")) || !ask.MoveNext())
    {
        why = ask.GetErrorText();
        return false;
    }
    server.sqlMode = ask.GetString(1);
    server.defaultSqlMode = ask.GetString(2);
    // "10.11.19-MariaDB-..." is 101119 as a versioned comment reads it.
    static const QRegularExpression version(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = version.match(ask.GetString(3));
    if (!match.hasMatch())
    {
        why = QStringLiteral("the version '%1' is not one of MariaDB").arg(ask.GetString(3));
        return false;
    }
    server.version = match.captured(1).toULong() * 10000 + match.captured(2).toULong() * 100 + match.captured(3).toULong();
    charsets = SessionCharsets(session);
    if (charsets.isEmpty())
    {
        why = QStringLiteral("its character sets could not be read");
        return false;
    }
    server.clientCharset = charsets[0];
    return true;
}
} // namespace

void CMirentol32App::OnRunSqlScript()
{
    DocumentFileRequest request;
    request.defaultExtension = QStringLiteral("sql");
    request.filter = QStringLiteral("SQL files (*.sql)|*.sql|All files (*.*)|*.*||");
    const QString path = AskDocumentFile(m_pMainDlg, request);
    if (path.isEmpty())
        return;
    RunSqlScript(path);
}

int CMirentol32App::RunSqlScript(const QString& path)
{
    const auto fail = [this](int line, const QString& text) {
        m_logger.Error("%s[%d] %s", TRACE_FILE, line, qUtf8Printable(text));
        AppMessageBox(text, MB_OK | MB_ICONERROR);
        return 0;
    };

    QByteArray content;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, content))
        return fail(__LINE__, SqlScriptMessage("Could not open the SQL file '%1'", path));

    // Why the reader refused the script.
    const auto refused = [&](const CSqlScript& script, CSqlScript::ParseResult result) {
        const QString line = QString::number(script.m_problemLine);
        switch (result)
        {
        case CSqlScript::MultipleNames:
            return SqlScriptMessage("The SQL file '%1' contains multiple database name entries", path);
        case CSqlScript::MultipleRevisions:
            return SqlScriptMessage("The SQL file '%1' contains multiple database revision entries", path);
        case CSqlScript::UnclearComment:
            return SqlScriptMessage("The SQL file '%1' has '--' without a blank after it in line %2: '%3'. "
                                    "MariaDB reads it as two minus signs, SQLite as the start of a comment; "
                                    "write '-- ' for a comment. Nothing of the file was run.",
                                    path, line)
                .arg(script.m_problemText);
        case CSqlScript::UnsupportedForm:
            return SqlScriptMessage("The SQL file '%1' cannot be run statement by statement: line %2 uses %3: '%4'. "
                                    "This command sends each statement up to its ';' on its own and runs no statement "
                                    "that holds a ';' of its own; run such a file with the database's own client. "
                                    "Nothing of the file was run.",
                                    path, line)
                .arg(script.m_problem, script.m_problemText);
        case CSqlScript::UnreadableText:
            return SqlScriptMessage("The SQL file '%1' cannot be read in line %2 as the database will read it: %3. "
                                    "Line %2: '%4'. Nothing of the file was run.",
                                    path, line)
                .arg(script.m_problem, script.m_problemText);
        case CSqlScript::Parsed:
            break;
        }
        return QString();
    };
    // The header lines name the database; the text is read as its server reads it once it is
    // known.
    CSqlScript header;
    const CSqlScript::ParseResult headerResult = header.Parse(content);
    if (headerResult == CSqlScript::MultipleNames || headerResult == CSqlScript::MultipleRevisions)
        return fail(__LINE__, refused(header, headerResult));

    CSession* session = nullptr;
    switch (header.GetTarget())
    {
    case CSqlScript::SubstanceDatabase:
        session = g_substanceDb ? g_substanceDb->GetSession() : nullptr;
        break;
    case CSqlScript::ProgramDatabase:
        session = g_tqsDb ? g_tqsDb->GetSession() : nullptr;
        break;
    case CSqlScript::NoTarget:
        break;
    }
    if (!session)
        return fail(__LINE__, SqlScriptMessage("The SQL file '%1' contains an invalid database name '%2'", path,
                                               header.m_strDatabaseName));

    // How the server reads the text (its SQL mode and version), asked once per script.
    CSqlScript::Server server;
    QStringList charsets;
    QString why;
    if (!AskScriptServer(*session, server, charsets, why))
        return fail(__LINE__, SqlScriptMessage("The SQL file '%1' was not run: the database could not be asked how it "
                                               "reads the file (its SQL mode and version): %2. Nothing of the file "
                                               "was run.",
                                               path, why));
    CSqlScript script;
    const CSqlScript::ParseResult result = script.Parse(content, server);
    if (result != CSqlScript::Parsed)
        return fail(__LINE__, refused(script, result));
    if (script.m_strDatabaseName != header.m_strDatabaseName)
        return fail(__LINE__, SqlScriptMessage("The SQL file '%1' names its database as '%2' when read as the database "
                                               "reads it. Nothing of the file was run.",
                                               path, script.m_strDatabaseName));
    // A last statement without its ";" may be cut short (a file copied in part): the script is
    // refused whole, before anything of it runs.
    if (!script.m_unfinished.isEmpty())
        return fail(__LINE__, SqlScriptMessage("The SQL file '%1' ends with a statement that lacks its closing ';': "
                                               "'%2'. Nothing of the file was run.",
                                               path, script.m_unfinished));

    m_logger.Info("%s[%d] SQL file '%s' for database '%s', revision '%s': %d statements", TRACE_FILE, __LINE__,
                  qUtf8Printable(path), qUtf8Printable(script.m_strDatabaseName), qUtf8Printable(script.m_strRevision),
                  static_cast<int>(script.m_statements.size()));
    // The statements run on the one connection whose session they set up: one that breaks is not
    // opened anew under them. Each is read as the script's text says the server reads it.
    session->HoldConnection(true);
    const auto releaseConnection = [session] {
        session->SetReading(SqlReading::Program(session->GetEngine()));
        session->HoldConnection(false);
    };
    // What the script set for its session on a server ends with it, where the connection is still
    // there: the program's own statements are read by the SQL mode the connection had, and table
    // locks (LOCK TABLES, a global read lock) and named locks (GET_LOCK) that the script took and
    // did not release would hold other benches up for as long as the program runs. The character
    // sets it set ("SET NAMES") are set back too: the program's text is sent and read as UTF-8.
    bool tableLocks = false;
    bool namedLocks = false;
    const auto endScriptSession = [&] {
        QString mode;
        if (server.engine != Platform::DataLinkEngine::MySql || !session->NoteServerTransaction(&mode))
            return;
        const auto run = [&](const QString& sql, const char* what) {
            CDynamicRecordSetOleDb command;
            if (!command.Open(*session, sql))
                m_logger.Error("%s[%d] %s: %s", TRACE_FILE, __LINE__, what, qUtf8Printable(command.GetErrorText()));
        };
        if (tableLocks)
            run(QStringLiteral("UNLOCK TABLES"), "the tables the script locked could not be unlocked");
        if (namedLocks)
            run(QStringLiteral("SELECT RELEASE_ALL_LOCKS()"), "the named locks the script took could not be released");
        if (mode != server.sqlMode)
            run(QStringLiteral("SET SESSION sql_mode = '%1'").arg(QuoteSqlText(server.sqlMode)),
                "the SQL mode the script changed could not be set back");
        if (SessionCharsets(*session) != charsets)
        {
            const auto quoted = [](const QString& name) {
                return name.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + QuoteSqlText(name) + QLatin1Char('\'');
            };
            run(QStringLiteral("SET character_set_client = %1, character_set_connection = %2, character_set_results = "
                               "%3, collation_connection = %4")
                    .arg(quoted(charsets[0]), quoted(charsets[1]), quoted(charsets[2]), quoted(charsets[3])),
                "the character sets the script changed could not be set back");
        }
    };
    // The script's work is stored up to the statement before pending (none pending: all of it);
    // xaBranch names a branch that the script prepared and has not ended.
    session->NoteServerTransaction();
    qsizetype pending = -1;
    QString xaBranch;
    // The server's SQL mode as the connection told it after the last statement; empty when it
    // could not tell (a statement on a connection gone fails anyway).
    std::optional<QString> serverMode = server.sqlMode;
    // The first statement that is not stored, by its line and text.
    const auto notStored = [&script](qsizetype index) {
        const CSqlScript::Statement& statement = script.m_statements[index];
        return QStringList{QString::number(statement.line), statement.text};
    };
    const auto firstNotStored = [&](qsizetype failing) {
        return notStored(pending >= 0 ? std::min(pending, failing) : failing);
    };
    for (qsizetype i = 0; i < script.m_statements.size(); ++i)
    {
        const CSqlScript::Statement& current = script.m_statements[i];
        const QString& statement = current.text;
        // The server reads the statement by the mode its session has now: one that the reader did
        // not follow stops the script before it.
        bool noEscapes = false;
        bool ansiQuotes = false;
        const bool readAlike = server.engine != Platform::DataLinkEngine::MySql || !current.modeKnown || !serverMode ||
                               (CSqlScript::ReadModeFlags(*serverMode, noEscapes, ansiQuotes) &&
                                noEscapes == !current.reading.backslashEscapes && ansiQuotes == current.reading.ansiQuotes);
        // The record set writes the line "Executing SQL: ..." to the trace log. A connection lost
        // inside a transaction the script began is not renewed under it: the statement fails, and
        // the message says why.
        session->SetReading(current.reading);
        const bool inTransaction = session->InStatementTransaction();
        const bool openBefore = session->HasOpenStatementTransaction();
        const CSqlDialect::Transaction effect = CSqlDialect::TransactionEffect(statement, current.reading);
        const bool commits = CSqlDialect::CommitsOpenTransaction(statement, current.reading);
        CDynamicRecordSetOleDb command;
        const bool executed = readAlike && command.Open(*session, statement);
        const HRESULT hr = command.m_hr;
        const QString reason = readAlike ? command.GetErrorText()
                                         : QStringLiteral("The database reads the statement by the SQL mode '%1', not by "
                                                          "the one the script's text set before it; it was not run.")
                                               .arg(serverMode.value_or(QString()));
        const bool lost = readAlike && !executed && (command.IsConnectionGone() || session->IsLost(command.GetNativeError()));
        // The statement reached the server and its answer went with the connection.
        const bool answerLost = lost && command.IsAnswerLost();
        command.Close();
        if (executed && SUCCEEDED(hr))
        {
            const QStringList words = CSqlDialect::StatementWords(statement, current.reading);
            tableLocks = tableLocks || words.value(0) == QLatin1String("LOCK") ||
                         (words.value(0) == QLatin1String("FLUSH") && words.contains(QStringLiteral("LOCK")));
            namedLocks = namedLocks || words.contains(QStringLiteral("GET_LOCK"));
            // What the statement did to the transaction, as the connection knows it: a statement
            // after which none is open stored all before it (or rolled it back, as the script
            // asked); "BEGIN" inside an open one committed that first (on MariaDB; SQLite refuses
            // it), "ROLLBACK AND CHAIN" did not.
            QString modeNow;
            serverMode.reset();
            if (session->NoteServerTransaction(&modeNow))
                serverMode = modeNow;
            if (!session->HasOpenStatementTransaction())
                pending = -1;
            else if (!openBefore || pending < 0 || (effect == CSqlDialect::Transaction::Begins && commits))
                pending = i;
            else if (effect == CSqlDialect::Transaction::CommitsAndBegins)
                pending = i + 1;
            if (!PreparedXaBranch(statement).isEmpty())
                xaBranch = PreparedXaBranch(statement);
            else if (effect == CSqlDialect::Transaction::Commits || effect == CSqlDialect::Transaction::RollsBack)
                xaBranch.clear();
            continue;
        }
        releaseConnection();
        QString fate;
        const auto ended = [&](ScriptTransactionEnd end) {
            switch (end)
            {
            case ScriptTransactionEnd::RolledBack:
                return FillText(GetString(IDS_SQL_SCRIPT_ROLLED_BACK), firstNotStored(i));
            case ScriptTransactionEnd::StillOpen:
                return GetString(IDS_SQL_SCRIPT_STILL_OPEN);
            case ScriptTransactionEnd::XaPrepared:
                return FillText(GetString(IDS_SQL_SCRIPT_XA_PREPARED), {xaBranch, xaBranch, xaBranch});
            case ScriptTransactionEnd::None:
                // Outside a transaction every statement before this one is stored.
                return FillText(GetString(IDS_SQL_SCRIPT_NOT_RUN), notStored(i));
            }
            return QString();
        };
        if (lost && inTransaction)
        {
            if (answerLost && commits)
                fate = CSqlDialect::Commits(effect) ? GetString(IDS_SQL_SCRIPT_COMMIT_UNKNOWN)
                                                    : FillText(GetString(IDS_SQL_SCRIPT_IMPLICIT_UNKNOWN), notStored(i));
            else if (!xaBranch.isEmpty() || (answerLost && !PreparedXaBranch(statement).isEmpty()))
            {
                // A prepared branch outlives the connection (also one whose XA PREPARE lost its
                // answer): it is rolled back by its name on the connection opened anew.
                if (xaBranch.isEmpty())
                    xaBranch = PreparedXaBranch(statement);
                fate = ended(EndScriptTransaction(*session, m_logger, xaBranch));
            }
            else
                fate = FillText(GetString(IDS_SQL_SCRIPT_TRANSACTION_LOST), firstNotStored(i));
        }
        else if (answerLost)
        {
            // Outside a transaction the server stores a statement as it runs it: whether it ran,
            // its lost answer would have said.
            fate = FillText(GetString(IDS_SQL_SCRIPT_ANSWER_UNKNOWN), notStored(i));
        }
        else if (lost)
            fate = FillText(GetString(IDS_SQL_SCRIPT_NOT_RUN), notStored(i));
        else
        {
            session->NoteServerTransaction();
            if (openBefore && !session->HasOpenStatementTransaction() && xaBranch.isEmpty())
            {
                // The transaction ended although the statement failed: a statement that commits
                // implicitly did so before it ran; any other was rolled back with it by the
                // server (a deadlock).
                if (commits)
                    fate = GetString(IDS_SQL_SCRIPT_COMMITTED_BEFORE);
                else if (effect != CSqlDialect::Transaction::RollsBack)
                    fate = FillText(GetString(IDS_SQL_SCRIPT_SERVER_ROLLED_BACK), firstNotStored(i));
                EndScriptTransaction(*session, m_logger, QString());
            }
            else
                fate = ended(EndScriptTransaction(*session, m_logger, xaBranch));
        }
        endScriptSession();
        return fail(__LINE__, SqlScriptMessage("Failed executing SQL '%1' in database '%2'", statement,
                                               script.m_strDatabaseName) +
                                  (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason) +
                                  (fate.isEmpty() ? QString() : QStringLiteral("\n\n") + fate));
    }
    releaseConnection();
    // A transaction the script began and did not commit stores nothing of what ran in it.
    const auto notCommitted = [&] {
        return FillText(GetString(IDS_SQL_SCRIPT_NOT_COMMITTED),
                        QStringList{path} + firstNotStored(script.m_statements.size() - 1) +
                            QStringList{script.m_strDatabaseName});
    };
    const ScriptTransactionEnd end = EndScriptTransaction(*session, m_logger, xaBranch);
    endScriptSession();
    switch (end)
    {
    case ScriptTransactionEnd::RolledBack:
        return fail(__LINE__, notCommitted());
    case ScriptTransactionEnd::StillOpen:
        return fail(__LINE__, notCommitted() + QStringLiteral("\n\n") + GetString(IDS_SQL_SCRIPT_STILL_OPEN));
    case ScriptTransactionEnd::XaPrepared:
        return fail(__LINE__, notCommitted() + QStringLiteral("\n\n") +
                                  FillText(GetString(IDS_SQL_SCRIPT_XA_PREPARED), {xaBranch, xaBranch, xaBranch}));
    case ScriptTransactionEnd::None:
        break;
    }
    XMessageBox(m_pMainDlg,
                SqlScriptMessage("Successfully executed SQL from '%1' in database '%2'", path, script.m_strDatabaseName),
                GetString(IDS_PROGRAM_NAME), MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return 1;
}
