#include "Session.h"

#include "ConnectionRenewal.h"
#include "DataSource.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

HRESULT CSession::Open(const CDataSource& source)
{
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

bool CSession::IsOpen() const { return m_db.isOpen() || IsAway(); }

HRESULT CSession::StartTransaction()
{
    if (!m_db.isOpen() || !m_db.transaction())
        return E_FAIL;
    m_inTransaction = true;
    return S_OK;
}

HRESULT CSession::Commit()
{
    m_inTransaction = false;
    return m_db.isOpen() && m_db.commit() ? S_OK : E_FAIL;
}

HRESULT CSession::Abort()
{
    m_inTransaction = false;
    return m_db.isOpen() && m_db.rollback() ? S_OK : E_FAIL;
}

bool CSession::MayRenew(const QString& nativeError) const
{
    return m_renewal && !m_inTransaction && (m_renewal->IsAway() || m_renewal->IsLost(nativeError));
}

bool CSession::IsAway() const { return m_db.isValid() && m_renewal && m_renewal->IsAway(); }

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
        const QVariant handle = m_db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return false;
        sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
        return connection && sqlite3_db_readonly(connection, "main") == 1;
    }
    case Platform::DataLinkEngine::MySql:
    {
        QSqlQuery query(m_db);
        return query.exec(QStringLiteral("SELECT @@tx_read_only")) && query.next() && query.value(0).toInt() != 0;
    }
    default:
        return false;
    }
}
