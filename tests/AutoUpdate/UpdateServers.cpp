#include "UpdateServers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{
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
        m_process.setWorkingDirectory(folder);
        m_process.start(UpdateTestPython(), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                             QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("0")});
    }
    else
    {
        m_process.start(UpdateTestPython(),
                        {QStringLiteral("-u"), QStringLiteral("-c"), QString::fromLatin1(kFtpServerScript), folder,
                         QString::fromLatin1(kFtpUser), QString::fromLatin1(kFtpPassword)});
    }
    if (!m_process.waitForStarted(5000))
    {
        m_why = QStringLiteral("server not started: ") + m_process.errorString();
        return;
    }
    // "Serving HTTP on 127.0.0.1 port 40123 ..." or "PORT 40123".
    const QRegularExpression portLine(kind == Http ? QStringLiteral("port (\\d+)") : QStringLiteral("PORT (\\d+)"));
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000)
    {
        if (!m_process.waitForReadyRead(200) && m_process.state() != QProcess::Running)
            break;
        output += m_process.readAll();
        const auto match = portLine.match(QString::fromUtf8(output));
        if (match.hasMatch())
        {
            m_port = match.captured(1).toInt();
            return;
        }
    }
    m_why = QStringLiteral("server gave no port: ") + QString::fromUtf8(output + m_process.readAll());
}

CLocalUpdateServer::~CLocalUpdateServer()
{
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
