#include "Session.h"

#include "DataSource.h"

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
