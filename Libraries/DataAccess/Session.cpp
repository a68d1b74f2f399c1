/*
 * Ties a database connection to the state that decides whether it may be reopened after the server
 * ended it. Open takes the handle, the engine and the renewal object from the data source.
 * Transactions are tracked in two places: m_inTransaction for those begun through
 * StartTransaction, and flags in the renewal object for those begun by SQL text, which
 * NoteStatement infers from the statement and NoteServerTransaction reads from the engine.
 * MayRenew consults both. Most methods accept a session without a renewal object and then report
 * false or do nothing.
 */
#include "Session.h"

#include "ConnectionRenewal.h"
#include "DataSource.h"
#include "SqlDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace
{
// The SQLite connection under an open SQLite database; null for any other.
sqlite3* SqliteConnection(const QSqlDatabase& db)
{
    // Qt hands out the driver's native handle in a QVariant whose type name tells the engine. The
    // variant stores the pointer itself, so constData() is the address of a sqlite3* and is
    // dereferenced once.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}
} // namespace

HRESULT CSession::Open(const CDataSource& source)
{
    // Closing first means that a failed Open leaves an empty session, not the previous connection.
    Close();
    if (!source.IsOpen())
        return E_FAIL;
    m_db = source.GetDatabase();
    m_engine = source.GetEngine();
    m_renewal = source.GetRenewal();
    return S_OK;
}

void CSession::Close()
{
    m_db = QSqlDatabase();
    m_engine = Platform::DataLinkEngine::None;
    m_renewal.reset();
    m_inTransaction = false;
}

// A session whose connection is away still counts as open, so that callers go on to the statement
// or transaction that can renew it.
bool CSession::IsOpen() const { return m_db.isOpen() || IsAway(); }

HRESULT CSession::StartTransaction(bool readCommitted)
{
    m_error.clear();
    // A connection that the server ended is opened anew first, as it is for a statement: the
    // transaction then runs on the new one, not on whatever the next statement would renew.
    if (IsAway() && !Renew(m_error))
        return E_FAIL;
    if (!m_db.isOpen())
    {
        m_error = QStringLiteral("The session is not open");
        return E_FAIL;
    }
    // Returns an invalid QSqlError on success, which is what the isValid() tests below rely on.
    // The isolation level has to be set before the transaction begins; for engines other than
    // MySql readCommitted has no effect.
    const auto begin = [this, readCommitted] {
        // The level holds for the next transaction only: it is set again on a renewed connection.
        if (readCommitted && m_engine == Platform::DataLinkEngine::MySql)
        {
            QSqlQuery level(m_db);
            if (!level.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED")))
                return level.lastError();
        }
        return m_db.transaction() ? QSqlError() : m_db.lastError();
    };
    QSqlError error = begin();
    // Catches a connection whose loss shows up just now, through the error code. With a
    // transaction already under way there is no second try, because a new connection would not
    // contain its earlier work. A second failure of begin() is reported as it is.
    if (error.isValid() && m_renewal && !m_inTransaction && m_renewal->IsLost(error.nativeErrorCode()))
    {
        // Beginning changes nothing: on the renewed connection it is tried once more.
        QString why;
        if (!m_renewal->Renew(why))
        {
            m_error = why;
            return E_FAIL;
        }
        error = begin();
    }
    if (error.isValid())
    {
        m_error = error.text();
        return E_FAIL;
    }
    m_inTransaction = true;
    return S_OK;
}

HRESULT CSession::Commit()
{
    // The flag is cleared before the outcome is known, so after a failed commit the session no
    // longer counts as being in a transaction and this flag stops blocking MayRenew.
    m_inTransaction = false;
    m_error.clear();
    if (m_db.isOpen() && m_db.commit())
        return S_OK;
    m_error = m_db.isOpen() ? m_db.lastError().text() : QStringLiteral("The session is not open");
    return E_FAIL;
}

HRESULT CSession::Abort()
{
    m_inTransaction = false;
    m_error.clear();
    if (m_db.isOpen() && m_db.rollback())
        return S_OK;
    m_error = m_db.isOpen() ? m_db.lastError().text() : QStringLiteral("The session is not open");
    return E_FAIL;
}

// A renewal is allowed when no transaction of either kind is recorded, the connection is not held,
// and it is either known to be away or nativeError is a code that means loss. Renewing inside a
// transaction would let later statements run without the earlier ones.
bool CSession::MayRenew(const QString& nativeError) const
{
    return m_renewal && !m_inTransaction && !m_renewal->InTextTransaction() && !m_renewal->IsHeld() &&
           (m_renewal->IsAway() || m_renewal->IsLost(nativeError));
}

// Keeps the renewal object's flags in step with transaction control written as SQL text. The open
// transaction and the autocommit mode are separate flags, so a commit leaves a recorded
// autocommit-off in place.
void CSession::NoteStatement(const QString& sql)
{
    if (!m_renewal)
        return;
    const SqlReading reading = m_renewal->GetReading();
    switch (CSqlDialect::TransactionEffect(sql, reading))
    {
    case CSqlDialect::Transaction::Begins:
    // The commit is followed at once by a new transaction, so the flag ends up set, as for a plain
    // begin.
    case CSqlDialect::Transaction::CommitsAndBegins:
        m_renewal->SetTextTransaction(true);
        break;
    case CSqlDialect::Transaction::Commits:
    case CSqlDialect::Transaction::RollsBack:
        m_renewal->SetTextTransaction(false);
        break;
    case CSqlDialect::Transaction::AutocommitOff:
        m_renewal->SetAutocommitOff(true);
        break;
    case CSqlDialect::Transaction::AutocommitOn:
        m_renewal->SetAutocommitOff(false);
        break;
    case CSqlDialect::Transaction::None:
        // A statement that commits implicitly (a CREATE TABLE on MariaDB) ends the transaction.
        if (CSqlDialect::CommitsOpenTransaction(sql, reading))
            m_renewal->SetTextTransaction(false);
        break;
    }
}

// Replaces the inferred flags with what the engine itself reports. On false the flags keep their
// former values and *sqlMode is empty; on SQLite it stays empty on success too.
bool CSession::NoteServerTransaction(QString* sqlMode)
{
    if (sqlMode)
        sqlMode->clear();
    if (!m_renewal || !m_db.isOpen())
        return false;
    bool open = false;
    bool autocommitOff = false;
    switch (m_engine)
    {
    case Platform::DataLinkEngine::SQLite:
    {
        sqlite3* connection = SqliteConnection(m_db);
        if (!connection)
            return false;
        // SQLite leaves autocommit mode while a transaction is open, so 0 here means one is open.
        // autocommitOff stays false for this engine.
        open = sqlite3_get_autocommit(connection) == 0;
        break;
    }
    case Platform::DataLinkEngine::MySql:
    {
        // Asked on the connection as it stands: a connection that is gone is not renewed for it.
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("SELECT @@in_transaction, @@autocommit, @@SESSION.sql_mode")) || !query.next())
            return false;
        // A row of 1, 1 gives an open transaction with autocommit on; 0, 0 gives none open yet,
        // but autocommit off.
        open = query.value(0).toInt() != 0;
        autocommitOff = query.value(1).toInt() == 0;
        if (sqlMode)
            *sqlMode = query.value(2).toString();
        break;
    }
    default:
        return false;
    }
    m_renewal->SetTextTransaction(open);
    m_renewal->SetAutocommitOff(autocommitOff);
    return true;
}

bool CSession::InStatementTransaction() const { return m_renewal && m_renewal->InTextTransaction(); }

bool CSession::HasOpenStatementTransaction() const { return m_renewal && m_renewal->IsTextTransactionOpen(); }

bool CSession::IsAutocommitOff() const { return m_renewal && m_renewal->IsAutocommitOff(); }

// Resets both flags kept for SQL text; m_inTransaction is left untouched.
void CSession::NoteTransactionLost()
{
    if (!m_renewal)
        return;
    m_renewal->SetTextTransaction(false);
    m_renewal->SetAutocommitOff(false);
}

bool CSession::IsLost(const QString& nativeError) const { return m_renewal && m_renewal->IsLost(nativeError); }

bool CSession::IsAway() const { return m_db.isValid() && m_renewal && m_renewal->IsAway(); }

// Without a renewal object there is no stored reading, so one is built from the engine; SetReading
// is then without effect.
SqlReading CSession::GetReading() const { return m_renewal ? m_renewal->GetReading() : SqlReading::Program(m_engine); }

void CSession::SetReading(const SqlReading& reading)
{
    if (m_renewal)
        m_renewal->SetReading(reading);
}

void CSession::HoldConnection(bool hold)
{
    if (m_renewal)
        m_renewal->SetHeld(hold);
}

bool CSession::IsHeld() const { return m_renewal && m_renewal->IsHeld(); }

bool CSession::Renew(QString& why)
{
    if (!m_renewal)
    {
        why = QStringLiteral("The session is not open");
        return false;
    }
    return m_renewal->Renew(why);
}

bool CSession::IsReadOnly() const
{
    if (!m_db.isOpen())
        return false;
    switch (m_engine)
    {
    case Platform::DataLinkEngine::SQLite:
    {
        sqlite3* connection = SqliteConnection(m_db);
        // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name,
        // hence the comparison with 1.
        return connection && sqlite3_db_readonly(connection, "main") == 1;
    }
    case Platform::DataLinkEngine::MySql:
    {
        QSqlQuery query(m_db);
        // A failed query also gives false, so false does not prove that the session can write.
        return query.exec(QStringLiteral("SELECT @@tx_read_only")) && query.next() && query.value(0).toInt() != 0;
    }
    default:
        return false;
    }
}
