#include "TransmitterHartModule.h"

#include "BusyWork.h"

#include "HartCommunication.h"
#include "HartDriver.h"
#include "DynamicRecordSetOleDb.h"
#include "ProgramInfo.h"
#include "Tqs32Db.h"


#include <QScopedValueRollback>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
constexpr int MaxFollowUpDepth = 32;

int CountFollowUps(const std::vector<CHartCommand*>& list)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](const CHartCommand* c) {
        return c && c->sendaftersuccess >= 0;
    }));
}
} // namespace

CTransmitterModuleInterface::CTransmitterModuleInterface() = default;

CTransmitterModuleInterface::~CTransmitterModuleInterface() = default;

void CTransmitterModuleInterface::SetLanguage(const QString&) {}

void CTransmitterModuleInterface::SetRecordText(const QString& text, CWinAppEx* application)
{
    if (application)
        m_recordText = text;
}

CTransmitterHartModule::CTransmitterHartModule()
    : m_logger(CTraceLog::GetInstance()->GetLogger("CTransmitterHartModule", LOG_PARENT))
{
}

CTransmitterHartModule::~CTransmitterHartModule() { ReleaseMergedCopies(); }

BOOL CTransmitterHartModule::LoadHostDefaults(int, QString& errorText, void*)
{
    errorText = QStringLiteral("NOT IMPLEMENTED!");
    return FALSE;
}

void CTransmitterHartModule::WriteLog(const QString& line) { m_hartLog.WriteLine(line); }

bool CTransmitterHartModule::WasStopped(const CHartCommand& command) const
{
    return m_driver && command.HasError() && command.GetErrorText() == m_driver->GetMessageText(QStringLiteral("ERROR_CANCELLED"));
}

bool CTransmitterHartModule::IsStopRequested() const
{
    if (PassesStops())
        return false;
    if (m_runsStopped.load())
        return true;
    IHartProgress* progress = m_runProgress.load();
    return progress && progress->IsCancelled();
}

QStringList CTransmitterHartModule::CancelUsers() const
{
    const QString setting = m_port ? m_port->m_cancelUsers : QString::fromLatin1(CHartCommunication::DefaultCancelUsers);
    QStringList users;
    for (const QString& name : setting.split(QLatin1Char(';')))
        if (!name.trimmed().isEmpty())
            users << name.trimmed();
    return users;
}

void CTransmitterHartModule::DumpCommandList(const std::vector<CHartCommand*>& list, int level, const char* title)
{
    if (!m_logger.IsEnabled(level))
        return;
    const QByteArray stars(47, '*');
    m_logger.Log(level, "%s", stars.constData());
    if (title)
        m_logger.Log(level, "%s", title);
    m_logger.Log(level, "DUMP commandList size=%d", static_cast<int>(list.size()));
    m_logger.Log(level, "#      CMD    Prio.  Command");
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
    {
        CHartCommand* c = list[i];
        if (!c)
        {
            m_logger.Log(level, "%3d    NULL", i);
            continue;
        }
        const QByteArray dump = c->Dump(TRUE, TRUE, FALSE).replace(QLatin1Char('\t'), QLatin1Char(' ')).toUtf8();
        m_logger.Log(level, "%3d    %3d    %5d    %s", i, c->number, c->executionpriority, dump.constData());
    }
    m_logger.Log(level, "%s", stars.constData());
}

void CTransmitterHartModule::ReleaseMergedCopies()
{
    m_optimisedList.clear();
    m_mergedCopies.clear();
    m_mergedSources.clear();
}

void CTransmitterHartModule::BuildOptimisedList()
{
    ReleaseMergedCopies();
    std::vector<CHartCommand*> work;
    for (CHartCommand* c : m_commandList)
        if (c)
            work.push_back(c);
    if (work.size() <= 1)
    {
        m_optimisedList = work;
        return;
    }
    std::vector<CHartCommand*> rest;
    // A protection command is never merged: it stands between the commands it opens the device for.
    for (CHartCommand* c : work)
        (c->m_mergeable && c->m_protectionRole == HART_PROTECTION_NONE ? rest : m_optimisedList).push_back(c);
    work.swap(rest);

    CHartCommand definition;
    while (!work.empty())
    {
        CHartCommand* head = work.front();
        work.erase(work.begin());
        const int def = (m_driver && m_driver->GetCommand(head->number, definition)) ? definition.executionpriority : 0;
        std::unique_ptr<CHartCommand> merged;
        std::vector<CHartCommand*> sources{head};
        for (auto it = work.begin(); it != work.end();)
        {
            CHartCommand* entry = *it;
            if (entry->number != head->number)
            {
                ++it;
                continue;
            }
            CHartCommand* target = merged ? merged.get() : head;
            int priority = target->executionpriority;
            if (target->executionpriority == def && entry->executionpriority != def)
                priority = entry->executionpriority;
            else if (target->executionpriority != def && entry->executionpriority != def)
            {
                ++it; // both carry their own priority: kept apart
                continue;
            }
            // Merge into a copy, so that the page's own command stays as it was.
            CHartCommand candidate(*target);
            if (candidate.CopyFieldValues(entry, TRUE, TRUE, TRUE))
            {
                candidate.executionpriority = priority;
                merged = std::make_unique<CHartCommand>(candidate);
                sources.push_back(entry);
                it = work.erase(it);
            }
            else
                ++it;
        }
        if (merged)
        {
            m_optimisedList.push_back(merged.get());
            m_mergedSources.push_back(sources);
            m_mergedCopies.push_back(std::move(merged));
        }
        else
            m_optimisedList.push_back(head);
    }
}

void CTransmitterHartModule::CopyBackMergedResults()
{
    // Each command that went into a merged transaction takes that transaction's values; commands
    // that ran on their own keep their own results.
    for (size_t i = 0; i < m_mergedCopies.size(); ++i)
        for (CHartCommand* original : m_mergedSources[i])
        {
            original->CopyFieldValues(m_mergedCopies[i].get(), FALSE, FALSE, FALSE);
            original->ClearErrors();
            original->AddError(m_mergedCopies[i]->GetErrorText(), m_mergedCopies[i]->HasError());
            original->m_lineOutcome = m_mergedCopies[i]->m_lineOutcome;
        }
}

int CTransmitterHartModule::ExecuteCommands(BOOL showProgress, BOOL optimise, BOOL reading, int* total, int tries)
{
    // A cancel belongs to the run that it stopped, never to an earlier one.
    m_runCancelled = false;
    if (!m_driver)
    {
        if (total)
            *total = 0;
        return static_cast<int>(m_commandList.size());
    }
    // A run is one piece of work from its first command to its last: a turn of the event loop
    // inside it (the progress dialog's) must not start another run on the merged copies and the
    // lists of this one.
    if (m_running)
    {
        m_logger.Error("%s[%d] a command run is in progress: %d command(s) refused", TRACE_FILE, __LINE__,
                       static_cast<int>(m_commandList.size()));
        if (total)
            *total = 0;
        return static_cast<int>(m_commandList.size());
    }
    const QScopedValueRollback<bool> running(m_running, true);
    // A run of its own (not the closing, which passes the stops) may leave the device open again.
    if (!PassesStops())
        m_bClosedAfterRun = false;
    // Between its transactions the program stays busy: a cancel asked for during one is seen
    // after it, and what waits for a free line runs after the run.
    const Platform::BusyWork::CScope busy;
    bool resume = false;
    if (!m_driver->IsTimerSuspended())
    {
        m_driver->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
        resume = true;
    }
    if (m_services.busy)
        m_services.busy(true);
    DumpCommandList(m_commandList, LOG_TRACE, "initial commands");
    std::vector<CHartCommand*> run;
    if (optimise)
    {
        BuildOptimisedList();
        DumpCommandList(m_optimisedList, LOG_TRACE, "after optimize");
        run = m_optimisedList;
    }
    else
        run = m_commandList;

    const int n = static_cast<int>(run.size());
    const int extras = CountFollowUps(run);
    std::unique_ptr<IHartProgress> progress;
    if (showProgress && n + extras >= 3 && m_services.createProgress)
    {
        progress = m_services.createProgress();
        if (progress)
        {
            const QString user = m_services.loggedInUser ? m_services.loggedInUser() : QString();
            const BOOL mayCancel = CancelUsers().contains(user) ? TRUE : FALSE;
            // The read that closes a write is part of the write: its window says so in both lines.
            const bool showsRead = reading && !m_bWriting;
            const QString title = m_driver->GetMessageText(showsRead ? QStringLiteral("Progress Title Read")
                                                                     : QStringLiteral("Progress Title Write"));
            const QString text = m_driver->GetMessageText(showsRead ? QStringLiteral("Progress Text Read")
                                                                    : QStringLiteral("Progress Text Write"));
            if (!progress->Create(title, text, n - 1, mayCancel))
                progress.reset();
        }
    }
    if (n > 1)
    {
        // Highest priority first; commands of equal priority keep their order.
        std::stable_sort(run.begin(), run.end(), [](const CHartCommand* a, const CHartCommand* b) {
            const int pa = a ? a->executionpriority : INT32_MIN;
            const int pb = b ? b->executionpriority : INT32_MIN;
            return pa > pb;
        });
        DumpCommandList(run, LOG_DEBUG, "after sort");
    }
    m_logger.Trace("%s[%d] Executing %d command(s)", TRACE_FILE, __LINE__, n);
    // While the run goes, its progress window's cancel stops the driver before its next request
    // as well (a further try of the command in progress, its follow-up, the table check).
    m_runProgress = progress.get();
    // The program asks the run to stop (its automation run ends, or the program itself), or the
    // operator in the progress window.
    const auto mustStop = [this] { return !PassesStops() && (Platform::BusyWork::IsCancelRequested() || IsStopRequested()); };
    const auto start = std::chrono::steady_clock::now();
    bool previousSucceeded = true;
    bool cancelled = false;
    bool stopped = false;
    // A command that failed with m_stopRunOnFailure ended the run: it went out, the rest did not.
    bool failedToStop = false;
    int failures = 0;
    int i = 0;
    // The last unlock the run sent with no restore taken by the device since: the device may stand
    // open above the user's class (-1: none).
    int openedBy = -1;
    for (; i < n && !cancelled && !stopped; ++i)
    {
        // The run stops before its next command when the program asks for it.
        if (!PassesStops() && (Platform::BusyWork::IsCancelRequested() || m_runsStopped))
        {
            m_logger.Warn("%s[%d] run cancelled after %d of %d command(s)", TRACE_FILE, __LINE__, i, n);
            cancelled = true;
            m_runCancelled = true;
            break;
        }
        CHartCommand* command = run[i];
        const BYTE role = command ? command->m_protectionRole : BYTE(HART_PROTECTION_NONE);
        // A restore closes what its unlock opened, whatever became of the commands between them.
        if (previousSucceeded || (command && command->executeifpreviousfailed) || role == HART_PROTECTION_RESTORE)
        {
            // An unlock that left for the line may have been taken, answered or not.
            if (role == HART_PROTECTION_UNLOCK)
                openedBy = i;
            const BOOL ok = ExecuteCommand(command, tries);
            if (ok && role == HART_PROTECTION_RESTORE)
                openedBy = -1;
            // A command that a stop kept from the line, or from its further tries or its
            // follow-up, did not go through whole: the run ends as cancelled, with it.
            if (!ok && command && WasStopped(*command))
            {
                m_logger.Warn("%s[%d] run cancelled in command %d, the %d. of %d", TRACE_FILE, __LINE__, command->number,
                              i + 1, n);
                cancelled = true;
                m_runCancelled = true;
                break;
            }
            if (ok && command->m_checkAfterSuccess)
            {
                // The device took the command: its verdict is asked and shown even when the
                // operator cancelled in the progress window meanwhile (the rest of the run stays
                // unsent then). The program's own stop leaves it unsent.
                m_runProgress = nullptr;
                if (!mustStop())
                    Platform::BusyWork::Sleep(500);
                // The check is a request of its own: a stop before it leaves the rest of the run
                // unsent, this command sent.
                stopped = mustStop() || !CheckLinearizationTable(command);
                m_runProgress = progress.get();
                if (stopped && mustStop())
                {
                    m_logger.Warn("%s[%d] run cancelled after %d of %d command(s), before the table check", TRACE_FILE,
                                  __LINE__, i + 1, n);
                    stopped = false;
                    cancelled = true;
                    m_runCancelled = true;
                    ++i;
                    break;
                }
            }
            if (!ok)
            {
                if (command && command->m_stopRunOnFailure)
                {
                    cancelled = true;
                    failedToStop = true;
                    break;
                }
                ++failures;
            }
            previousSucceeded = ok != FALSE;
        }
        else
        {
            m_logger.Warn("%s[%d] Skipped CMD %d because previous command failed", TRACE_FILE, __LINE__,
                          command ? command->number : -1);
            previousSucceeded = true;
        }
        if (progress)
        {
            progress->SetPos(i);
            // A cancel clicked during the last command stops nothing more: the run was whole.
            if (progress->IsCancelled() && i + 1 < n)
            {
                m_logger.Warn("%s[%d] run cancelled in its progress window after %d of %d command(s)", TRACE_FILE,
                              __LINE__, i + 1, n);
                cancelled = true;
                m_runCancelled = true;
            }
        }
    }
    m_runProgress = nullptr;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    m_logger.Trace("%s[%d] Executed %d command(s) in %d ms = %.01f ms/cmd", TRACE_FILE, __LINE__, n,
                   static_cast<int>(elapsed), n > 0 ? static_cast<double>(elapsed) / n : 0.0);
    if (progress)
        progress->Close();
    // What a run that ended early (a cancel, a stop, a failed command that ends the run, a table
    // check that stopped it) left unsent did not reach the device and was not read: it counts as
    // sent and read by nobody, whatever its value area and errors still hold from an earlier run.
    const int firstUnsent = failedToStop ? i + 1 : i;
    if (cancelled || stopped)
        for (int k = firstUnsent; k < n; ++k)
            if (CHartCommand* command = run[k])
            {
                command->ClearErrors();
                command->AddError(m_driver->GetMessageText(QStringLiteral("ERROR_CANCELLED")), TRUE);
            }
    if (cancelled)
        failures += n - i;
    else if (stopped)
        failures = -1;
    // An unlock is followed by its restore whatever stopped the run; a restore the device did not
    // take in the run gets one more request. The run's first restore after the unlock goes.
    if (openedBy >= 0)
    {
        const auto restore = std::find_if(run.begin() + openedBy + 1, run.end(), [](const CHartCommand* c) {
            return c && c->m_protectionRole == HART_PROTECTION_RESTORE;
        });
        if (restore == run.end())
            m_logger.Error("%s[%d] command %d opened the device and the run holds no restore after it", TRACE_FILE,
                           __LINE__, run[openedBy] ? run[openedBy]->number : -1);
        else
        {
            const CPassStops restoring(*this);
            const BOOL taken = ExecuteCommand(*restore, tries);
            // Counted as unsent or failed above, it went after all (a run that a table check
            // stopped stays -1).
            if (taken && failures > 0)
                --failures;
            NoteRestoreAfterCut(**restore, taken);
        }
    }
    if (optimise)
    {
        CopyBackMergedResults();
        ReleaseMergedCopies();
    }
    if (total)
        *total = n;
    if (m_services.busy)
        m_services.busy(false);
    if (resume)
        m_driver->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    return failures;
}

void CTransmitterHartModule::NoteRestoreAfterCut(CHartCommand& restore, BOOL taken)
{
    if (taken)
        m_logger.Info("%s[%d] the device's protection restored after the run (command %d)", TRACE_FILE, __LINE__,
                      restore.number);
    else
        m_logger.Error("%s[%d] the device did not take the restore of its protection after the run (command %d: %s): "
                       "it may be left open",
                       TRACE_FILE, __LINE__, restore.number, qUtf8Printable(restore.GetErrorText()));
}

BOOL CTransmitterHartModule::ExecuteCommand(CHartCommand* command, int tries)
{
    // Follow-up chains are bounded, so that a table whose commands name each other cannot recurse
    // without end.
    static thread_local int depth = 0;
    if (!command || !m_driver)
        return FALSE;
    if (!m_driver->SendCommand(command, FALSE, -1, tries < 1 ? 3 : tries))
    {
        m_logger.Trace("SendCommand=%d", 0);
        return FALSE;
    }
    m_logger.Trace("SendCommand=%d", 1);
    if (command->extrawait > 0)
    {
        m_logger.Debug("%s[%d] waiting extra %d ms before executing next command", TRACE_FILE, __LINE__,
                       command->extrawait);
        Platform::BusyWork::Sleep(command->extrawait);
    }
    if (command->sendaftersuccess >= 0)
    {
        CHartCommand next;
        if (!m_driver->GetCommand(command->sendaftersuccess, next))
        {
            m_logger.Error("%s[%d] no CMD %d in driver", TRACE_FILE, __LINE__, command->sendaftersuccess);
            return FALSE;
        }
        if (depth >= MaxFollowUpDepth)
        {
            m_logger.Error("%s[%d] follow-up chain of CMD %d too long", TRACE_FILE, __LINE__, command->number);
            return FALSE;
        }
        m_logger.Debug("%s[%d] sending extra CMD %d after success", TRACE_FILE, __LINE__, command->sendaftersuccess);
        // The follow-up completes what the device already executed (a value taken into its
        // working memory is stored by it): it goes out like a try of the command itself, whatever
        // stop came meanwhile.
        const CPassStops completes(*this);
        ++depth;
        const BOOL ok = ExecuteCommand(&next, 3);
        --depth;
        // A follow-up that a stop kept from the line leaves the command not done whole.
        if (!ok && WasStopped(next))
        {
            command->ClearErrors();
            command->AddError(next.GetErrorText(), TRUE);
        }
        return ok;
    }
    return TRUE;
}

BOOL CTransmitterHartModule::IsSupportedDeviceType(int deviceType)
{
    const BYTE* types = nullptr;
    int count = 0;
    if (!GetSupportedDeviceTypes(&types, &count) || !types)
        return FALSE;
    for (int i = 0; i < count; ++i)
        if (types[i] == (deviceType & 0xFF))
            return TRUE;
    return FALSE;
}

QString CTransmitterHartModule::ToUpperAscii(const QString& text)
{
    QString upper = text.toUpper();
    upper.replace(QChar(0x00C4), QLatin1String("AE"));
    upper.replace(QChar(0x00D6), QLatin1String("OE"));
    upper.replace(QChar(0x00DC), QLatin1String("UE"));
    upper.replace(QChar(0x00DF), QLatin1String("SS"));
    upper.replace(QChar(0x1E9E), QLatin1String("SS"));
    return upper;
}

int CTransmitterHartModule::LoadTableRecord(int id, const QString& table, const QString& idColumn,
                                            const QString& flagColumn)
{
    if (!m_programDb || !m_programDb->GetSession() || !m_programDb->GetSession()->IsOpen())
        return id;
    // Table and column names are the plug-in's own and go into brackets; a name that would break
    // out of them is refused. The id is bound.
    for (const QString& name : {table, idColumn})
        if (name.isEmpty() || name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')))
            return id;
    CSession& session = *m_programDb->GetSession();
    CDynamicRecordSetOleDb row;
    QString sql = QStringLiteral("SELECT * FROM [$TABLE] WHERE [$TABLE].[$TQSID_FIELD]=?");
    sql.replace(QLatin1String("$TABLE"), table).replace(QLatin1String("$TQSID_FIELD"), idColumn);
    if (!row.Open(session, sql, {id}) || !row.MoveNext() || !row.GetBoolByName(flagColumn))
        return id;
    row.Close();
    CDynamicRecordSetOleDb largest;
    if (!largest.Open(session, QStringLiteral("SELECT * FROM [%1] ORDER BY [%2] DESC").arg(table, idColumn)) ||
        !largest.MoveNext())
        return 0xFFFD;
    return largest.GetLongByName(idColumn) <= 255 ? 253 : 0xFFFD;
}

BOOL CTransmitterHartModule::LookupText(CHartCommand* command, QString& pageName, QString& fieldNames)
{
    pageName.clear();
    fieldNames.clear();
    BOOL found = FALSE;
    const int pages = GetPageCount();
    for (int index = 0; index < pages; ++index)
    {
        CDialogPage* page = GetPage(index);
        IHartCommandHolder* holder = GetPageInfo(index);
        if (!holder)
            continue;
        const auto& reads = holder->GetReadCommands();
        const auto& writes = holder->GetWriteCommands();
        if (std::find(reads.begin(), reads.end(), command) == reads.end() &&
            std::find(writes.begin(), writes.end(), command) == writes.end())
            continue;
        if (page && m_services.pageName)
            pageName = m_services.pageName(page);
        for (const QString& name : holder->GetBoundFieldNames(command))
            fieldNames += name + QStringLiteral(", ");
        if (fieldNames.endsWith(QLatin1String(", ")))
            fieldNames.chop(2);
        found = TRUE;
    }
    return found;
}
