// One transaction on the production database's session for the span of a scope: started on
// construction, rolled back on destruction unless committed. Writes of several rows (a save, a
// delete) run inside one, so a failure part-way leaves the stored rows as they were.
#pragma once

#include "Session.h"
#include "TraceLog.h"

class CProductionTransaction
{
public:
    CProductionTransaction(CSession& session, CTraceLogger& logger);
    ~CProductionTransaction();
    CProductionTransaction(const CProductionTransaction&) = delete;
    CProductionTransaction& operator=(const CProductionTransaction&) = delete;

    // False when the transaction could not be started (logged at error).
    bool IsActive() const { return m_active; }
    // True when committed; a failing commit is logged and rolled back.
    bool Commit();
    // After a failed Commit: true when the server's answer to it was lost with the connection, so
    // that the transaction may or may not have been committed (logged at error as such); false
    // when the server refused it (nothing was stored).
    bool OutcomeUnknown() const { return m_outcomeUnknown; }
    // Rolls back now; nothing when not active.
    void Rollback();
    // What the database said when starting, committing or rolling back failed.
    const QString& ErrorText() const { return m_error; }

private:
    void LogFailure(int line, const char* what);

    CSession& m_session;
    CTraceLogger& m_logger;
    bool m_active = false;
    bool m_outcomeUnknown = false;
    QString m_error;
};
