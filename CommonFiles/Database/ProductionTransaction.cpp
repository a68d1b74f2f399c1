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
    m_logger.SetLocation(line, TRACE_FILE).Error("%s FAILED: %s", what, qUtf8Printable(text));
}
