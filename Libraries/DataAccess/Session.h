// A session on an open data source: what record sets run their SQL on. Copies of the connection
// handle are cheap; the session is valid until it or its data source is closed.
#pragma once

#include "DataLink.h"
#include "SqlDialect.h"
#include "WinTypes.h"

#include <QSqlDatabase>

#include <memory>

class CConnectionRenewal;
class CDataSource;

class CSession
{
public:
    CSession() = default;
    ~CSession() { Close(); }

    // S_OK, or E_FAIL when the data source is not open.
    HRESULT Open(const CDataSource& source);
    void Close();
    // Open (also while its connection is gone with the server and being renewed).
    bool IsOpen() const;

    // Transactions, for writes that must not leave half a record and reads that must see one
    // moment: S_OK or E_FAIL (GetErrorText says why). A connection that its server ended is opened
    // anew before the transaction begins, as before a statement (ConnectionRenewal.h); a server
    // that stays away fails it with the reason. With readCommitted a server's transaction reads
    // what is committed at each statement (READ COMMITTED) instead of one snapshot.
    HRESULT StartTransaction(bool readCommitted = false);
    HRESULT Commit();
    HRESULT Abort();
    // Why the last StartTransaction, Commit or Abort failed.
    const QString& GetErrorText() const { return m_error; }

    // The rule for a connection that its server ended (ConnectionRenewal.h): whether a statement
    // that failed with this native error code (or could not run on a connection known to be gone)
    // may renew the connection and run once more: never inside a transaction, whether it was begun
    // here or by a statement's text.
    bool MayRenew(const QString& nativeError) const;
    // A statement ran on the session: a transaction that its text begins or ends is noted, also
    // one that it commits implicitly (CSqlDialect::CommitsOpenTransaction).
    void NoteStatement(const QString& sql);
    // Asks the connection whether a transaction is open on it (SQLite: the file's autocommit state;
    // MariaDB: @@in_transaction and @@autocommit, on the connection as it stands, never renewed for
    // it) and notes that as NoteStatement notes a text, for statements whose text may not show
    // what they do (a script's). False when the connection could not tell: what the texts said
    // stands.
    // sqlMode, when given, receives the session's SQL mode on a server (as it stands after the
    // statement), empty on SQLite.
    bool NoteServerTransaction(QString* sqlMode = nullptr);
    // True while a transaction begun by a statement's text is open (autocommit switched off by one
    // counts as such). Each on its own: HasOpenStatementTransaction, a transaction is open now (begun
    // by a text, or by a statement while autocommit is off); IsAutocommitOff, a statement switched
    // the session's autocommit off.
    bool InStatementTransaction() const;
    bool HasOpenStatementTransaction() const;
    bool IsAutocommitOff() const;
    // A statement found the connection gone inside a transaction begun by a statement's text: that
    // transaction went with the connection (the statement fails, and its caller learns of it).
    void NoteTransactionLost();
    // True when a statement that failed with this native error code failed because the connection
    // is gone (a server's connection only).
    bool IsLost(const QString& nativeError) const;
    // True while the connection is gone with its server (the last renewal failed).
    bool IsAway() const;
    // How the connection reads a statement's text: the program's own form (SqlReading::Program),
    // unless a caller sets another for its statements (a script's, as the server reads it by the
    // mode the script gave it), until it sets the program's again or the connection is renewed.
    // Record sets translate a text, and the session notes what it does to the transaction, by it.
    SqlReading GetReading() const;
    void SetReading(const SqlReading& reading);
    // While held, a connection that breaks is not opened anew under a statement, outside a
    // transaction too: the statement fails with the reason, and the one after the hold renews it.
    // A script's statements run on the one connection whose session its text set up (its mode,
    // its variables), or not at all.
    void HoldConnection(bool hold);
    bool IsHeld() const;
    // Opens the connection anew (paced): true when it is open again; false with why.
    bool Renew(QString& why);

    // True when nothing can be written through the session: an SQLite database opened read-only
    // (the data link's "Mode=Read", or a file that this user may not write), a MariaDB session
    // that is read only (the data link's "Mode=Read"). False when the session is not open. A
    // server that refuses writes for want of privileges shows it only when a write fails.
    bool IsReadOnly() const;

    Platform::DataLinkEngine GetEngine() const { return m_engine; }
    QSqlDatabase& GetDatabase() { return m_db; }

private:
    QSqlDatabase m_db;
    Platform::DataLinkEngine m_engine = Platform::DataLinkEngine::None;
    std::shared_ptr<CConnectionRenewal> m_renewal;
    bool m_inTransaction = false;
    QString m_error;
};
