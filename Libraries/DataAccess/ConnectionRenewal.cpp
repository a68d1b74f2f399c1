/*
 * Reopens a lost database connection and spaces out the attempts while the server stays
 * unreachable. IsLost only classifies an error and Renew does not call it, so the caller has to
 * join the two. The outage state, with its last reason and the time of the last attempt, belongs
 * to each object, while the pause is shared by the whole process.
 */
#include "ConnectionRenewal.h"

#include "SqlDialect.h"

#include <atomic>

namespace
{
std::atomic<int> g_pauseMs{5000};
} // namespace

int CConnectionRenewal::GetPause() { return g_pauseMs.load(); }

// Zero or a negative value turns the pause off: elapsed() is never below 0, so each Renew tries at
// once.
void CConnectionRenewal::SetPause(int milliseconds) { g_pauseMs.store(milliseconds > 0 ? milliseconds : 0); }

CConnectionRenewal::CConnectionRenewal(const Platform::DataLinkProperties& link, const QSqlDatabase& db)
    : m_link(link), m_db(db), m_reading(SqlReading::Program(link.engine))
{
    if (CTraceLog* root = CTraceLog::GetInstance())
        m_logger = root->GetLogger("CDataSource", LOG_PARENT);
}

bool CConnectionRenewal::IsLost(const QString& nativeError) const
{
    return Platform::CDataLink::IsConnectionLost(m_link.engine, nativeError);
}

bool CConnectionRenewal::Renew(QString& why)
{
    const QString server = m_link.Describe();
    // Only a failed attempt sets m_away, so the first try after a loss is never held back.
    if (m_away && m_lastAttempt.isValid() && m_lastAttempt.elapsed() < GetPause())
    {
        why = QStringLiteral("The connection to %1 is gone and could not be opened anew %2 s ago (%3); the next attempt "
                             "follows at most %4 s later")
                  .arg(server)
                  .arg(m_lastAttempt.elapsed() / 1000)
                  .arg(m_reason)
                  .arg((GetPause() + 999) / 1000);
        // Rounded up to whole seconds: a pause of 1500 ms is reported as 2 s.
        return false;
    }
    if (!m_away)
        m_logger.SetLocation(__LINE__, TRACE_FILE).Warn("The connection to %s is gone: opening it anew", qUtf8Printable(server));
    QString error;
    const bool renewed =
        Platform::CDataLink::Reopen(m_link, m_db, error) && CSqlDialect::PrepareConnection(m_db, m_link.engine, error);
    // The pause runs from the end of the attempt, which may have waited for the connect time-out.
    m_lastAttempt.start();
    // Whatever transaction the old connection had went with it, and what its session had set.
    m_textTransaction = false;
    m_autocommitOff = false;
    m_reading = SqlReading::Program(m_link.engine);
    if (renewed)
    {
        if (m_away)
            m_logger.SetLocation(__LINE__, TRACE_FILE).Info("The connection to %s is open again", qUtf8Printable(server));
        m_away = false;
        m_reason.clear();
        return true;
    }
    // Reopen may have succeeded and only PrepareConnection failed; closing keeps a half-prepared
    // session from being used.
    m_db.close();
    // Tested before m_away is set below, so an outage logs this error once, not at every failed
    // attempt.
    if (!m_away)
        m_logger.SetLocation(__LINE__, TRACE_FILE)
            .Error("%s; the statements fail until it can be opened again, tried at most every %d s", qUtf8Printable(error),
                   (GetPause() + 999) / 1000);
    m_away = true;
    m_reason = error;
    why = error;
    return false;
}
