#include "ProductionTransaction.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace
{
// SQLite's answer while another connection holds the lock (SQLITE_BUSY, SQLITE_LOCKED).
bool IsBusy(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}
} // namespace

CProductionTransaction::CProductionTransaction(CSession& session, CTraceLogger& logger, Reads reads,
                                               const std::function<void()>& onWait, const std::atomic<bool>* stop)
    : m_session(session), m_logger(logger)
{
    m_active = Begin(reads, onWait, stop);
}

bool CProductionTransaction::Begin(Reads reads, const std::function<void()>& onWait, const std::atomic<bool>* stop)
{
    if (m_session.GetEngine() != Platform::DataLinkEngine::SQLite || !m_session.IsOpen())
    {
        // A connection that the server ended is renewed here, before the transaction begins.
        if (SUCCEEDED(m_session.StartTransaction(reads == Reads::Committed)))
            return true;
        LogFailure(__LINE__, "StartTransaction", m_session.GetErrorText());
        return false;
    }
    // A reading transaction reads the file as its first read finds it, while another program may
    // be writing (its changes come with its commit, which waits for the read to end).
    if (reads == Reads::ReadOnly)
    {
        QSqlQuery begin(m_session.GetDatabase());
        if (begin.exec(QStringLiteral("BEGIN DEFERRED")))
            return true;
        LogFailure(__LINE__, "StartTransaction", begin.lastError().text());
        return false;
    }
    // Each attempt waits the connection's busy time-out; a long save of another bench may need a
    // few of them.
    const QDeadlineTimer deadline(WriteLockWaitMs);
    for (bool told = false;; told = true)
    {
        QSqlQuery begin(m_session.GetDatabase());
        if (begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return true;
        const QSqlError error = begin.lastError();
        if (!IsBusy(error) || deadline.hasExpired() || (stop && stop->load()))
        {
            LogFailure(__LINE__, "StartTransaction", error.text());
            return false;
        }
        if (!told && onWait)
            onWait();
        QThread::msleep(20);
    }
}

CProductionTransaction::~CProductionTransaction() { Rollback(); }

bool CProductionTransaction::Commit()
{
    if (!m_active)
        return false;
    if (SUCCEEDED(m_session.Commit()))
    {
        m_active = false;
        return true;
    }
    LogFailure(__LINE__, "Commit");
    // A server error is the server's answer: the transaction was not committed. A client error
    // (numbers 2000 to 2999: the connection lost, the server gone) means the answer never came.
    const QSqlError error = m_session.GetDatabase().lastError();
    bool isNumber = false;
    const int number = error.nativeErrorCode().toInt(&isNumber);
    m_outcomeUnknown = m_session.GetEngine() == Platform::DataLinkEngine::MySql && isNumber && number >= 2000 && number < 3000;
    if (m_outcomeUnknown)
        m_logger.SetLocation(__LINE__, TRACE_FILE)
            .Error("Commit: the connection to the server broke before it answered (%s): whether the changes were "
                   "stored is unknown; reload and check them",
                   qUtf8Printable(error.text()));
    Rollback();
    return false;
}

void CProductionTransaction::Rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (FAILED(m_session.Abort()))
        LogFailure(__LINE__, "Abort");
}

void CProductionTransaction::LogFailure(int line, const char* what, const QString& text)
{
    const QString cause = !text.isEmpty()      ? text
                          : m_session.IsOpen() ? m_session.GetDatabase().lastError().text()
                                               : QStringLiteral("session not open");
    // The first failure is the cause; a failing rollback after it adds nothing to that.
    if (m_error.isEmpty())
        m_error = cause;
    m_logger.SetLocation(line, TRACE_FILE).Error("%s FAILED: %s", what, qUtf8Printable(cause));
}
