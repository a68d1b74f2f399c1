// One transaction on the production database's session for the span of a scope: started on
// construction, rolled back on destruction unless committed. Writes of several rows (a save, a
// delete) run inside one, so a failure part-way leaves the stored rows as they were, and so do
// reads of several tables (a load), so that they see one moment. A connection that its server
// ended is opened anew before the transaction begins; a transaction that could not begin is none
// (IsActive false, ErrorText why), and its user stops rather than run its statements outside.
//
// On SQLite, where one writer at a time holds the whole file, the transaction takes the write lock
// when it begins and waits for it while other benches write (up to WriteLockWaitMs): a
// transaction that took it only at its first write could be refused there at once, however long
// the connection would wait, when another bench's writer waits for this one's reads to end.
//
// On a server a transaction reads a snapshot taken at its first read, and its locking statements
// lock the gaps between rows as well (REPEATABLE READ). A transaction that writes new rows beside
// other benches' new rows asks for committed reads instead: it then locks only the rows it finds,
// so that two benches writing neighbouring keys do not wait for each other's gaps.
#pragma once

#include "Session.h"
#include "TraceLog.h"

#include <atomic>
#include <functional>

class CProductionTransaction
{
public:
    // How long a transaction waits for SQLite's write lock while other benches hold it.
    static constexpr int WriteLockWaitMs = 30000;

    enum class Reads
    {
        Snapshot,  // the server's default: one snapshot for the whole transaction
        Committed, // each statement reads what is committed; no gap locks (READ COMMITTED)
        // One snapshot, and the transaction only reads (a load): on SQLite it takes no write lock,
        // so it neither waits for other benches' writes nor holds them up while it reads.
        ReadOnly
    };

    // onWait, when given, is called once when the transaction has to wait for another writer (on
    // SQLite, for the file's write lock); stop, when given and set meanwhile, ends that wait (the
    // transaction does not begin).
    CProductionTransaction(CSession& session, CTraceLogger& logger, Reads reads = Reads::Snapshot,
                           const std::function<void()>& onWait = {}, const std::atomic<bool>* stop = nullptr);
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
    bool Begin(Reads reads, const std::function<void()>& onWait, const std::atomic<bool>* stop);
    void LogFailure(int line, const char* what, const QString& text = QString());

    CSession& m_session;
    CTraceLogger& m_logger;
    bool m_active = false;
    bool m_outcomeUnknown = false;
    QString m_error;
};
