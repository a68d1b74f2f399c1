// The command "Datenbank-Skript ausführen" (32810): a file of SQL statements run against the
// substance database or the program database, as its header names them. The menu offers it only
// at access level 3, at which both databases are open for writing. No transaction surrounds the
// script: the statements before a failing one stay applied, unless the script begins its own.
// Whether a transaction is open the connection tells after each statement, whatever the text
// hides it behind, and so the command knows from which statement on the script's work is not yet
// stored (a commit, also an implicit one such as a CREATE TABLE on MariaDB, stores what came
// before). A script that fails inside a transaction, or ends without committing it, leaves it
// rolled back (autocommit switched off is switched on again, a prepared XA branch rolled back
// too), and the message names the first statement that is not stored; a transaction that the
// server rolled back by itself (a deadlock) is named as such; a commit whose answer the broken
// connection took is reported as of unknown outcome. A file whose end lacks its ";", or whose
// text the engines would read differently, is refused whole before any statement runs.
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

    // Lines end at "\n"; a "\r" before it goes with the blanks that every line loses.
    QByteArray content;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, content))
        return fail(__LINE__, SqlScriptMessage("Could not open the SQL file '%1'", path));

    CSqlScript script;
    switch (script.Parse(content))
    {
    case CSqlScript::MultipleNames:
        return fail(__LINE__, SqlScriptMessage("The SQL file '%1' contains multiple database name entries", path));
    case CSqlScript::MultipleRevisions:
        return fail(__LINE__,
                    SqlScriptMessage("The SQL file '%1' contains multiple database revision entries", path));
    case CSqlScript::UnclearComment:
        return fail(__LINE__, SqlScriptMessage("The SQL file '%1' has '--' without a blank after it in line %2: '%3'. "
                                               "MariaDB reads it as two minus signs, SQLite as the start of a comment; "
                                               "write '-- ' for a comment. Nothing of the file was run.",
                                               path, QString::number(script.m_unclearLine))
                                  .arg(script.m_unclearText));
    case CSqlScript::Parsed:
        break;
    }

    CSession* session = nullptr;
    switch (script.GetTarget())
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
                                               script.m_strDatabaseName));
    // A last statement without its ";" may be cut short (a file copied in part): the script is
    // refused whole, before anything of it runs.
    if (!script.m_unfinished.isEmpty())
        return fail(__LINE__, SqlScriptMessage("The SQL file '%1' ends with a statement that lacks its closing ';': "
                                               "'%2'. Nothing of the file was run.",
                                               path, script.m_unfinished));

    m_logger.Info("%s[%d] SQL file '%s' for database '%s', revision '%s': %d statements", TRACE_FILE, __LINE__,
                  qUtf8Printable(path), qUtf8Printable(script.m_strDatabaseName), qUtf8Printable(script.m_strRevision),
                  static_cast<int>(script.m_statements.size()));
    // The script's work is stored up to the statement before pending (none pending: all of it);
    // xaBranch names a branch that the script prepared and has not ended.
    session->NoteServerTransaction();
    qsizetype pending = -1;
    QString xaBranch;
    const auto firstNotStored = [&script, &pending](qsizetype failing) {
        return script.m_statements.value(pending >= 0 ? std::min(pending, failing) : failing);
    };
    for (qsizetype i = 0; i < script.m_statements.size(); ++i)
    {
        const QString& statement = script.m_statements[i];
        // The record set writes the line "Executing SQL: ..." to the trace log. A connection lost
        // inside a transaction the script began is not renewed under it: the statement fails, and
        // the message says why.
        const bool inTransaction = session->InStatementTransaction();
        const bool openBefore = session->HasOpenStatementTransaction();
        const CSqlDialect::Transaction effect = CSqlDialect::TransactionEffect(statement);
        const bool commits = CSqlDialect::CommitsOpenTransaction(statement, session->GetEngine());
        CDynamicRecordSetOleDb command;
        const bool executed = command.Open(*session, statement);
        const HRESULT hr = command.m_hr;
        const QString reason = command.GetErrorText();
        const bool lost = !executed && (command.IsConnectionGone() || session->IsLost(command.GetNativeError()));
        // The statement reached the server and its answer went with the connection.
        const bool answerLost = lost && !command.IsConnectionGone();
        command.Close();
        if (executed && SUCCEEDED(hr))
        {
            // What the statement did to the transaction, as the connection knows it: a statement
            // after which none is open stored all before it (or rolled it back, as the script
            // asked); "BEGIN" inside an open one committed that first (on MariaDB; SQLite refuses
            // it), "ROLLBACK AND CHAIN" did not.
            session->NoteServerTransaction();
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
        QString fate;
        const auto ended = [&](ScriptTransactionEnd end) {
            switch (end)
            {
            case ScriptTransactionEnd::RolledBack:
                return FillText(GetString(IDS_SQL_SCRIPT_ROLLED_BACK), {firstNotStored(i)});
            case ScriptTransactionEnd::StillOpen:
                return GetString(IDS_SQL_SCRIPT_STILL_OPEN);
            case ScriptTransactionEnd::XaPrepared:
                return FillText(GetString(IDS_SQL_SCRIPT_XA_PREPARED), {xaBranch, xaBranch, xaBranch});
            case ScriptTransactionEnd::None:
                break;
            }
            return QString();
        };
        if (lost && inTransaction)
        {
            if (answerLost && commits)
                fate = CSqlDialect::Commits(effect) ? GetString(IDS_SQL_SCRIPT_COMMIT_UNKNOWN)
                                                    : FillText(GetString(IDS_SQL_SCRIPT_IMPLICIT_UNKNOWN), {statement});
            else if (!xaBranch.isEmpty() || (answerLost && !PreparedXaBranch(statement).isEmpty()))
            {
                // A prepared branch outlives the connection (also one whose XA PREPARE lost its
                // answer): it is rolled back by its name on the connection opened anew.
                if (xaBranch.isEmpty())
                    xaBranch = PreparedXaBranch(statement);
                fate = ended(EndScriptTransaction(*session, m_logger, xaBranch));
            }
            else
                fate = FillText(GetString(IDS_SQL_SCRIPT_TRANSACTION_LOST), {firstNotStored(i)});
        }
        else if (!lost)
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
                    fate = FillText(GetString(IDS_SQL_SCRIPT_SERVER_ROLLED_BACK), {firstNotStored(i)});
                EndScriptTransaction(*session, m_logger, QString());
            }
            else
                fate = ended(EndScriptTransaction(*session, m_logger, xaBranch));
        }
        return fail(__LINE__, SqlScriptMessage("Failed executing SQL '%1' in database '%2'", statement,
                                               script.m_strDatabaseName) +
                                  (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason) +
                                  (fate.isEmpty() ? QString() : QStringLiteral("\n\n") + fate));
    }
    // A transaction the script began and did not commit stores nothing of what ran in it.
    const auto notCommitted = [&] {
        return FillText(GetString(IDS_SQL_SCRIPT_NOT_COMMITTED),
                        {path, firstNotStored(script.m_statements.size() - 1), script.m_strDatabaseName});
    };
    switch (EndScriptTransaction(*session, m_logger, xaBranch))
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
