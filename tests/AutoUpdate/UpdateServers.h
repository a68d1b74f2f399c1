// Local peers of the update tests: an HTTP server (python3 -m http.server) and an FTP server
// (pyftpdlib, with user and password) on loopback ports of their own, each serving one folder.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class CLocalUpdateServer
{
public:
    enum Kind
    {
        Http,
        Ftp
    };
    // Starts the server on the folder; Started() tells whether it runs (Why() says why not).
    CLocalUpdateServer(Kind kind, const QString& folder);
    ~CLocalUpdateServer();
    CLocalUpdateServer(const CLocalUpdateServer&) = delete;
    CLocalUpdateServer& operator=(const CLocalUpdateServer&) = delete;

    bool Started() const { return m_port > 0; }
    const QString& Why() const { return m_why; }
    int Port() const { return m_port; }
    // The base location of the folder ("http://127.0.0.1:port/", "ftp://127.0.0.1:port/").
    QString BaseUrl() const;

    static constexpr const char* kFtpUser = "updater";
    static constexpr const char* kFtpPassword = "s3cret-Pw";

private:
    Kind m_kind;
    QProcess m_process;
    int m_port = 0;
    QString m_why;
};

// An HTTPS server on a loopback port with a certificate of its own (made with openssl, the
// authority a test hands the engine): "/files/<name>" answers a small update list,
// "/secure/<name>" redirects to "/files/<name>" on itself, "/plain/<name>" to <plainBase><name>.
class CRedirectingHttpsServer
{
public:
    explicit CRedirectingHttpsServer(const QString& plainBase);
    ~CRedirectingHttpsServer();
    CRedirectingHttpsServer(const CRedirectingHttpsServer&) = delete;
    CRedirectingHttpsServer& operator=(const CRedirectingHttpsServer&) = delete;

    bool Started() const { return m_port > 0; }
    const QString& Why() const { return m_why; }
    // "https://127.0.0.1:port/"
    QString BaseUrl() const;
    // The certificate that the server's is checked against.
    QString Certificate() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_why;
};

// The Python interpreter with the system's packages (pyftpdlib comes from Debian).
QString UpdateTestPython();
