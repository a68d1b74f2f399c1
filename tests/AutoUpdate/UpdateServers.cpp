/*
 * Runs throwaway Python servers as child processes for the update tests and stops them again. A
 * constructor launches the interpreter, then UpdateServerPort reads the child's output until it
 * names its port, so construction blocks until the port is known or the start has failed. Failure
 * throws nothing: the port stays 0 and m_why holds the reason, so callers check Started() before
 * they use BaseUrl(). The servers bind port 0, which makes the system pick a free one, so tests
 * running side by side do not collide.
 */
#include "UpdateServers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{
// Run with python -c, so sys.argv[1] to [3] are the folder, the user and the password. The
// permissions 'elr' allow changing folder, listing and reading, but no writing. The port line has
// to go out before serve_forever, which blocks.
const char* const kFtpServerScript = R"(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elr')
handler = FTPHandler
handler.authorizer = authorizer
handler.permit_foreign_addresses = False
handler.auth_failed_timeout = 0
server = FTPServer(('127.0.0.1', 0), handler)
print('PORT %d' % server.address[1], flush=True)
server.serve_forever()
)";

const char* const kHttpsServerScript = R"(
import sys, ssl, http.server
certificate, key, plain = sys.argv[1], sys.argv[2], sys.argv[3]
class Handler(http.server.BaseHTTPRequestHandler):
    def redirect(self, target):
        self.send_response(302)
        self.send_header('Location', target)
        self.send_header('Content-Length', '0')
        self.end_headers()
    def do_GET(self):
        if self.path.startswith('/plain/'):
            self.redirect(plain + self.path[len('/plain/'):])
        elif self.path.startswith('/secure/'):
            self.redirect('/files/' + self.path[len('/secure/'):])
        elif self.path.startswith('/files/'):
            body = b'<autoupdate/>'
            self.send_response(200)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()
    def log_message(self, *arguments):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print('PORT %d' % server.server_address[1], flush=True)
server.serve_forever()
)";

// Waits for the started server to name its port in a line of its output; 0 when it does not (why
// then says why).
int UpdateServerPort(QProcess& process, const QString& pattern, QString& why)
{
    if (!process.waitForStarted(5000))
    {
        why = QStringLiteral("server not started: ") + process.errorString();
        return 0;
    }
    const QRegularExpression portLine(pattern);
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000)
    {
        // 200 ms without output is no failure in itself; the wait is given up early only when the
        // child has ended.
        if (!process.waitForReadyRead(200) && process.state() != QProcess::Running)
            break;
        // Output is collected over the reads, because other text may come before the port line.
        output += process.readAll();
        const auto match = portLine.match(QString::fromUtf8(output));
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    // With the channels merged, the reason includes the child's error text, such as a Python
    // traceback.
    why = QStringLiteral("server gave no port: ") + QString::fromUtf8(output + process.readAll());
    return 0;
}
} // namespace

QString UpdateTestPython()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                  : QStringLiteral("python3");
}

CLocalUpdateServer::CLocalUpdateServer(Kind kind, const QString& folder) : m_kind(kind)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (kind == Http)
    {
        // http.server serves its current directory, so the folder is passed as the working
        // directory.
        m_process.setWorkingDirectory(folder);
        // -u turns off Python's output buffering; otherwise the line with the port could stay in
        // the buffer, as the output goes to a pipe.
        m_process.start(UpdateTestPython(), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                             QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("0")});
    }
    else
    {
        m_process.start(UpdateTestPython(),
                        {QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(kFtpServerScript), folder,
                         QString::fromLatin1(kFtpUser), QString::fromLatin1(kFtpPassword)});
    }
    // "Serving HTTP on 127.0.0.1 port 40123 ..." or "PORT 40123".
    m_port = UpdateServerPort(m_process, kind == Http ? QStringLiteral("port (\\d+)") : QStringLiteral("PORT (\\d+)"), m_why);
}

CLocalUpdateServer::~CLocalUpdateServer()
{
    // A polite end first, a kill after 3 seconds. The last wait lets the child end before its
    // QProcess is destroyed.
    if (m_process.state() != QProcess::NotRunning)
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
        {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString CLocalUpdateServer::BaseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(m_kind == Http ? QStringLiteral("http") : QStringLiteral("ftp")).arg(m_port);
}

CRedirectingHttpsServer::CRedirectingHttpsServer(const QString& plainBase)
{
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes leaves the key without a passphrase, so the server can load it unattended. The
    // address stands in subjectAltName because TLS clients compare the host of the URL with it.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), Certificate(),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished also fails when openssl cannot be started. The early return leaves m_port at
    // 0, so Started() is false.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
    {
        m_why = QStringLiteral("no certificate (openssl): ") + openssl.errorString() + QString::fromUtf8(openssl.readAll());
        return;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(UpdateTestPython(), {QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(kHttpsServerScript),
                                         Certificate(), key, plainBase});
    m_port = UpdateServerPort(m_process, QStringLiteral("PORT (\\d+)"), m_why);
}

CRedirectingHttpsServer::~CRedirectingHttpsServer()
{
    if (m_process.state() != QProcess::NotRunning)
    {
        // Nothing needs an orderly shutdown here, so the child is killed at once.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString CRedirectingHttpsServer::BaseUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_port); }

QString CRedirectingHttpsServer::Certificate() const { return m_dir.filePath(QStringLiteral("certificate.pem")); }
