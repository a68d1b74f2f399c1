#include "Session.h"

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
    return S_OK;
}

void CSession::Close()
{
    m_db = QSqlDatabase();
    m_engine = Platform::DataLinkEngine::None;
}

HRESULT CSession::StartTransaction() { return IsOpen() && m_db.transaction() ? S_OK : E_FAIL; }
HRESULT CSession::Commit() { return IsOpen() && m_db.commit() ? S_OK : E_FAIL; }
HRESULT CSession::Abort() { return IsOpen() && m_db.rollback() ? S_OK : E_FAIL; }

bool CSession::IsReadOnly() const
{
    if (!IsOpen())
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
