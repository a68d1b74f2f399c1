// The command "Datenbank-Skript ausführen" (32810): a file of SQL statements run against the
// substance database or the program database, as its header names them. The menu offers it only
// at access level 3, at which both databases are open for writing. No transaction surrounds the
// script: the statements before a failing one stay applied, unless the script begins its own.
// Whether the script's own transaction is open the connection tells after each statement,
// whatever the text hides it behind. A script that fails inside it, or ends without committing
// it, leaves it rolled back (autocommit switched off is switched on again), and the message says
// so; a commit whose answer the broken connection took is reported as of unknown outcome. A file
// whose end lacks its ";" is refused whole before any statement runs.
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
    StillOpen   // the rollback failed: the database discards it only with the connection
};

// Ends what a script left open on its connection: its transaction is rolled back, and autocommit
// that it switched off is switched on again (on MariaDB that would commit an open transaction, so
// it comes after the rollback). The rollback runs only while the session knows the transaction
// open, so never on a renewed connection.
ScriptTransactionEnd EndScriptTransaction(CSession& session, CTraceLogger& logger)
{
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
    for (const QString& statement : script.m_statements)
    {
        // The record set writes the line "Executing SQL: ..." to the trace log. A connection lost
        // inside a transaction the script began is not renewed under it: the statement fails, and
        // the message says why.
        const bool inTransaction = session->InStatementTransaction();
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
            // What the statement did to the transaction, as the connection knows it.
            session->NoteServerTransaction();
            continue;
        }
        QString fate;
        if (lost && inTransaction)
            fate = GetString(answerLost && CSqlDialect::Commits(CSqlDialect::TransactionEffect(statement))
                                 ? IDS_SQL_SCRIPT_COMMIT_UNKNOWN
                                 : IDS_SQL_SCRIPT_TRANSACTION_LOST);
        else if (!lost)
        {
            switch (EndScriptTransaction(*session, m_logger))
            {
            case ScriptTransactionEnd::RolledBack:
                fate = GetString(IDS_SQL_SCRIPT_ROLLED_BACK);
                break;
            case ScriptTransactionEnd::StillOpen:
                fate = GetString(IDS_SQL_SCRIPT_STILL_OPEN);
                break;
            case ScriptTransactionEnd::None:
                break;
            }
        }
        return fail(__LINE__, SqlScriptMessage("Failed executing SQL '%1' in database '%2'", statement,
                                               script.m_strDatabaseName) +
                                  (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason) +
                                  (fate.isEmpty() ? QString() : QStringLiteral("\n\n") + fate));
    }
    // A transaction the script began and did not commit stores nothing.
    switch (EndScriptTransaction(*session, m_logger))
    {
    case ScriptTransactionEnd::RolledBack:
        return fail(__LINE__, FillText(GetString(IDS_SQL_SCRIPT_NOT_COMMITTED), {path, script.m_strDatabaseName}));
    case ScriptTransactionEnd::StillOpen:
        return fail(__LINE__, FillText(GetString(IDS_SQL_SCRIPT_NOT_COMMITTED), {path, script.m_strDatabaseName}) +
                                  QStringLiteral("\n\n") + GetString(IDS_SQL_SCRIPT_STILL_OPEN));
    case ScriptTransactionEnd::None:
        break;
    }
    XMessageBox(m_pMainDlg,
                SqlScriptMessage("Successfully executed SQL from '%1' in database '%2'", path, script.m_strDatabaseName),
                GetString(IDS_PROGRAM_NAME), MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return 1;
}
