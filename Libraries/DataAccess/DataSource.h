// The data source: one open database connection, from a data-link file (".udl"), an init string
// or data-link properties (see DataLink.h for the providers). Sessions opened on it share the
// connection; close them before the data source.
//
//     CDataSource source;
//     if (FAILED(source.OpenFromFileName(folder + "TQS32DB.udl")))
//         show(source.GetErrorText());          // names the file or server, never the password
//     CSession session;
//     session.Open(source);
//     CDynamicRecordSetOleDb rs;
//     rs.Open(session, "SELECT [Name] FROM [TQS_Type] WHERE [TQS_ID]=?", {id});
#pragma once

#include "ConnectionRenewal.h"
#include "DataLink.h"
#include "WinTypes.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class CDataSource
{
public:
    CDataSource() = default;
    ~CDataSource();
    CDataSource(const CDataSource&) = delete;
    CDataSource& operator=(const CDataSource&) = delete;

    // Opens from a data-link file. S_OK, or E_FAIL with GetErrorText naming the file or server.
    HRESULT OpenFromFileName(const QString& udlPath);
    // Opens from an init string ("Provider=...;Data Source=...;..."); a relative file path is taken
    // relative to baseFolder.
    HRESULT OpenFromInitializationString(const QString& initString, const QString& baseFolder = QString());
    HRESULT Open(const Platform::DataLinkProperties& link);
    // Closes the connection; safe when nothing is open.
    void Close();

    // Open, or gone with its server and being renewed.
    bool IsOpen() const { return m_db.isOpen() || (m_renewal && m_renewal->IsAway()); }
    // What the last failed open said (empty after a success).
    const QString& GetErrorText() const { return m_error; }
    // The server's own code of the last refused connection ("1045" a refused login, "1040" no
    // connection left); empty after a success and where the server gave none.
    const QString& GetNativeError() const { return m_nativeError; }
    const Platform::DataLinkProperties& GetProperties() const { return m_link; }
    Platform::DataLinkEngine GetEngine() const { return m_link.engine; }
    // The connection (invalid while closed); it belongs to the thread that opened it.
    const QSqlDatabase& GetDatabase() const { return m_db; }
    // The renewal that the sessions on this data source share; none while closed.
    const std::shared_ptr<CConnectionRenewal>& GetRenewal() const { return m_renewal; }

private:
    QSqlDatabase m_db;
    std::shared_ptr<CConnectionRenewal> m_renewal;
    Platform::DataLinkProperties m_link;
    QString m_error;
    QString m_nativeError;
};
