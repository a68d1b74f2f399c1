#include "ProductionTransaction.h"

#include <QSqlError>

CProductionTransaction::CProductionTransaction(CSession& session, CTraceLogger& logger)
    : m_session(session), m_logger(logger)
{
    m_active = SUCCEEDED(m_session.StartTransaction());
    if (!m_active)
        LogFailure(__LINE__, "StartTransaction");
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

void CProductionTransaction::LogFailure(int line, const char* what)
{
    const QString text = m_session.IsOpen() ? m_session.GetDatabase().lastError().text() : QStringLiteral("session not open");
    // The first failure is the cause; a failing rollback after it adds nothing to that.
    if (m_error.isEmpty())
        m_error = text;
    m_logger.SetLocation(line, TRACE_FILE).Error("%s FAILED: %s", what, qUtf8Printable(text));
}
