/*
 * Opens one database connection from a data-link file, an init string or ready properties. The
 * first two only read their input into link properties and end in Open, which connects, sets up
 * the session and then stores the link and creates the shared renewal.
 */
#include "DataSource.h"

#include "SqlDialect.h"

using Platform::CDataLink;
using Platform::DataLinkProperties;

CDataSource::~CDataSource() { Close(); }

HRESULT CDataSource::OpenFromFileName(const QString& udlPath)
{
    Close();
    m_nativeError.clear();
    DataLinkProperties link;
    if (!CDataLink::ReadFile(udlPath, link, m_error))
        return E_FAIL;
    return Open(link);
}

HRESULT CDataSource::OpenFromInitializationString(const QString& initString, const QString& baseFolder)
{
    Close();
    m_nativeError.clear();
    DataLinkProperties link;
    if (!CDataLink::ParseInitString(initString, link, m_error, baseFolder))
        return E_FAIL;
    return Open(link);
}

HRESULT CDataSource::Open(const DataLinkProperties& link)
{
    Close();
    m_error.clear();
    m_nativeError.clear();
    if (!CDataLink::Open(link, m_db, m_error, &m_nativeError))
        return E_FAIL;
    QString why;
    if (!CSqlDialect::PrepareConnection(m_db, link.engine, why))
    {
        m_error = QStringLiteral("Cannot set up the session on %1: %2").arg(link.Describe(), why);
        // The connection is already open when its session set-up fails, so it is closed here
        // before the failure is returned.
        CDataLink::Close(m_db);
        return E_FAIL;
    }
    m_link = link;
    m_renewal = std::make_shared<CConnectionRenewal>(link, m_db);
    return S_OK;
}

void CDataSource::Close()
{
    m_renewal.reset();
    if (m_db.isValid())
        CDataLink::Close(m_db);
    m_link = DataLinkProperties();
}
