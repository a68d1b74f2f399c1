// The sources' failures: status codes, empty and broken transfers, a wrong account.
#include "AutoUpdate.h"
#include "UpdateServers.h"

#include "TestSupport.h"
#include "TraceLogCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

// A peer that promises a longer body than it sends and then hangs up.
class CBrokenHttpPeer
{
public:
    // The script binds to port 0, so the system picks a free port, which the script then prints.
    // The constructor waits for that line, at most five seconds for the start and five for the
    // output. If anything fails, the port stays 0.
    CBrokenHttpPeer()
    {
        // Python's error messages arrive in the same stream. They end the wait early and do not
        // match the pattern, so a failed start also leaves the port at 0.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // The switch -u turns off Python's output buffering. Each reply announces 50000 bytes but
        // delivers 2000 before the connection closes.
        m_process.start(UpdateTestPython(), {QStringLiteral("-u"), QStringLiteral("-c"), QStringLiteral(R"(
import socket
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(4)
print('PORT %d' % s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept(); c.recv(65536)
    c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 50000\r\nConnection: close\r\n\r\n' + b'x' * 2000)
    c.close()
)")});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
        {
            const auto match = QRegularExpression(QStringLiteral("PORT (\\d+)")).match(QString::fromUtf8(m_process.readAll()));
            if (match.hasMatch())
                m_port = match.captured(1).toInt();
        }
    }
    ~CBrokenHttpPeer()
    {
        // The script loops forever, so it has to be killed. Waiting afterwards lets the process
        // end before its QProcess object is destroyed.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    int Port() const { return m_port; }

private:
    QProcess m_process;
    // 0 means that no peer is running, and the test checks for it before building an address.
    int m_port = 0;
};

class AutoUpdateSources : public ::testing::Test
{
protected:
    AutoUpdateSettings Http(const CLocalUpdateServer& server) const
    {
        AutoUpdateSettings settings;
        settings.protocol = AUTOUPDATE_PROTOCOL_HTTP;
        settings.baseDir = server.BaseUrl();
        return settings;
    }
    // The password is a parameter so that a correct and a wrong login differ in nothing else.
    AutoUpdateSettings Ftp(const CLocalUpdateServer& server, const char* password) const
    {
        AutoUpdateSettings settings;
        settings.protocol = AUTOUPDATE_PROTOCOL_FTP;
        settings.baseDir = server.BaseUrl();
        settings.userName = QString::fromLatin1(CLocalUpdateServer::kFtpUser);
        settings.password = QString::fromLatin1(password);
        return settings;
    }
    // The folder the local servers deliver from. GoogleTest creates a new fixture for each test,
    // so files of one test are not seen by another.
    TestSupport::TempDir m_source;
};

TEST_F(AutoUpdateSources, HttpStatusOtherThan200GivesNothing)
{
    CLocalUpdateServer server(CLocalUpdateServer::Http, m_source.Path());
    if (!server.Started())
        MIRENTOL_SKIP_OR_FAIL_UNDER_CI("no local HTTP server: " << server.Why().toStdString());
    // The file is written after the server has started, which works because the folder's content
    // is looked up on request.
    m_source.Write(QStringLiteral("a b.txt"), "spaced");
    CTraceLogCapture capture;
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("AutoUpdateSourcesTest", LOG_PARENT);
    CAutoUpdate engine;
    engine.SetTraceLog(&logger);
    ASSERT_TRUE(engine.Init(Http(server)));
    // The mark is set after Init, so the comparison below sees just the lines of the failed
    // request.
    const qsizetype mark = capture.Mark();
    // Failure is reported as an empty path. The body that a server may send with a 404 must not be
    // taken for the file.
    EXPECT_TRUE(engine.GetHttpFile(QStringLiteral("missing.txt"), 0).isEmpty());
    ExpectLogLines(capture, mark, {{"error", "CAutoUpdate::GetHttpFile httpStatusCode = 404"}});
    // A name with a blank and folders: fetched, stored under a flat name in the private folder.
    const QString local = engine.GetHttpFile(QStringLiteral("a b.txt"), 0);
    ASSERT_FALSE(local.isEmpty());
    EXPECT_TRUE(engine.IsTemporaryFile(local));
    EXPECT_EQ(TestSupport::ReadFile(local), "spaced");
    // The inner QFileInfo gives the folder of the fetched file, and the mask checks that group and
    // others have no rights there.
    EXPECT_EQ(QFileInfo(QFileInfo(local).absolutePath()).permissions() & 0x0077, 0) << "a private folder";
    EXPECT_FALSE(QFileInfo(local).absoluteFilePath().contains(QStringLiteral("/tmp/a b.txt")));
}

TEST_F(AutoUpdateSources, HttpTemplateCarriesTheFileName)
{
    // The extra parameters as a path template: base without its slash, then the template.
    QDir().mkpath(m_source.File(QStringLiteral("files")));
    m_source.Write(QStringLiteral("files/list.xml"), "<autoupdate/>");
    CLocalUpdateServer server(CLocalUpdateServer::Http, m_source.Path());
    if (!server.Started())
        MIRENTOL_SKIP_OR_FAIL_UNDER_CI("no local HTTP server: " << server.Why().toStdString());
    AutoUpdateSettings settings = Http(server);
    settings.baseDir += QStringLiteral("files/");
    // The template replaces the plain joining of base and name: ".../files/" loses its slash, "%s"
    // becomes the name, and the result is ".../files/list.xml?version=3".
    settings.extraParams = QStringLiteral("/%s?version=3");
    CAutoUpdate engine;
    ASSERT_TRUE(engine.Init(settings));
    EXPECT_EQ(TestSupport::ReadFile(engine.GetHttpFile(QStringLiteral("list.xml"), 0)), "<autoupdate/>");
}

TEST_F(AutoUpdateSources, TransferBrokenOffMidwayFailsAndLeavesNoFile)
{
    CBrokenHttpPeer peer;
    if (peer.Port() == 0)
        MIRENTOL_SKIP_OR_FAIL_UNDER_CI("no local peer");
    AutoUpdateSettings settings;
    settings.protocol = AUTOUPDATE_PROTOCOL_HTTP;
    settings.baseDir = QStringLiteral("http://127.0.0.1:%1/").arg(peer.Port());
    CAutoUpdate engine;
    ASSERT_TRUE(engine.Init(settings));
    // The peer's status is 200, so the status alone cannot reveal the failure. The 2000 bytes
    // received must not be handed on as a complete file.
    EXPECT_TRUE(engine.GetHttpFile(QStringLiteral("part.bin"), 49).isEmpty());
}

TEST_F(AutoUpdateSources, FtpEmptyFileAndWrongPassword)
{
    // An empty file transfers without an FTP error, yet the engine treats it as a failure and
    // returns no path.
    m_source.Write(QStringLiteral("empty.dat"), QByteArray());
    m_source.Write(QStringLiteral("AutoUpdateList.xml"), "<autoupdate/>");
    CLocalUpdateServer server(CLocalUpdateServer::Ftp, m_source.Path());
    if (!server.Started())
        MIRENTOL_SKIP_OR_FAIL_UNDER_CI("no local FTP server (python3-pyftpdlib): " << server.Why().toStdString());
    CTraceLogCapture capture;
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("AutoUpdateSourcesTest", LOG_PARENT);
    {
        CAutoUpdate engine;
        engine.SetTraceLog(&logger);
        ASSERT_TRUE(engine.Init(Ftp(server, CLocalUpdateServer::kFtpPassword)));
        const qsizetype mark = capture.Mark();
        EXPECT_TRUE(engine.GetFtpFile(QStringLiteral("empty.dat"), 0).isEmpty());
        ExpectLogLines(capture, mark, {{"error", "CAutoUpdate::GetFtpFile Datei 'empty.dat' war leer"}});
        // The list loads with the right password, so the failure at the end of the test comes from
        // the account and not from the server or the file.
        EXPECT_TRUE(engine.LoadUpdateList());
        EXPECT_FALSE(capture.Lines(mark).join(QLatin1Char('\n')).contains(QLatin1String(CLocalUpdateServer::kFtpPassword)))
            << "the password is never logged";
    }
    CAutoUpdate engine;
    // Init succeeds even with a wrong password, so callers learn of a refused login just when they
    // load the list.
    ASSERT_TRUE(engine.Init(Ftp(server, "wrong")));
    EXPECT_FALSE(engine.LoadUpdateList());
}

TEST_F(AutoUpdateSources, AnHttpsSourceIsFollowedOnlyToHttps)
{
    // The plain server holds a list as well: a redirect to it would deliver one.
    m_source.Write(QStringLiteral("AutoUpdateList.1.0.0.0.xml"), "<autoupdate/>");
    CLocalUpdateServer plain(CLocalUpdateServer::Http, m_source.Path());
    if (!plain.Started())
        MIRENTOL_SKIP_OR_FAIL_UNDER_CI("no local HTTP server: " << plain.Why().toStdString());
    CRedirectingHttpsServer secure(plain.BaseUrl());
    if (!secure.Started())
        MIRENTOL_SKIP_OR_FAIL_UNDER_CI("no local HTTPS server: " << secure.Why().toStdString());
    // The test server's certificate is made known for the whole class, not for one engine.
    CAutoUpdate::SetCertificateAuthorities(secure.Certificate());
    // The destructor also runs when an ASSERT leaves the test early, so the test certificate
    // cannot remain set for later tests.
    struct Restore
    {
        ~Restore() { CAutoUpdate::SetCertificateAuthorities(QString()); }
    } restore;
    CTraceLogCapture capture;
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("AutoUpdateSourcesTest", LOG_PARENT);
    const struct
    {
        // The rule depends on where the source starts: a source on HTTPS may not be led to plain
        // HTTP, but one that is configured with plain HTTP from the start still loads.
        QString base;
        bool loaded;
    } cases[] = {
        {secure.BaseUrl() + QStringLiteral("secure/"), true},
        {secure.BaseUrl() + QStringLiteral("plain/"), false},
        {plain.BaseUrl(), true},
    };
    for (const auto& c : cases)
    {
        AutoUpdateSettings settings;
        settings.protocol = AUTOUPDATE_PROTOCOL_HTTP;
        settings.baseDir = c.base;
        CAutoUpdate engine;
        engine.SetTraceLog(&logger);
        ASSERT_TRUE(engine.Init(settings));
        const qsizetype mark = capture.Mark();
        // LoadUpdateList returns a BOOL, and comparing it with FALSE turns it into a bool that
        // fits the expected value.
        EXPECT_EQ(engine.LoadUpdateList() != FALSE, c.loaded) << c.base.toStdString();
        // Refused as a protocol not allowed (libcurl's code 1), not as a failed connection.
        if (!c.loaded)
        {
            EXPECT_TRUE(capture.Lines(mark).join(QLatin1Char('\n')).contains(CAutoUpdate::GetErrorText(1)))
                << capture.Lines(mark).join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST(AutoUpdateInit, UnknownProtocolsAreRefused)
{
    // Besides "none", the values 4 and -1 test numbers outside the known protocols. After a
    // refused Init, loading the list must fail as well instead of using a half-prepared source.
    for (int protocol : {int(AUTOUPDATE_PROTOCOL_NONE), 4, -1})
    {
        AutoUpdateSettings settings;
        settings.protocol = protocol;
        CAutoUpdate engine;
        EXPECT_FALSE(engine.Init(settings)) << protocol;
        EXPECT_FALSE(engine.LoadUpdateList()) << protocol;
    }
}

TEST(AutoUpdateDestinations, MacrosAndProgramFolder)
{
    TestSupport::TempDir dir;
    // A last folder named "Release" is cut off, so the program folder is the one above it, with a
    // slash at its end.
    CAutoUpdate::SetProgramFolder(dir.Path() + QStringLiteral("/Release"));
    CAutoUpdate engine;
    const QString program = dir.Path() + QLatin1Char('/');
    EXPECT_EQ(CAutoUpdate::GetProgramFolder(), program);
    // Without a destination the source's own folders are kept and a leading slash is dropped. With
    // one, just the file name is used: "sub/tool.dat" to "%CURRENTDIR%tools\" gives
    // "tools/tool.dat". %FILE% brings its own slash if none precedes it, so "x%FILE%" becomes
    // "x/tool.dat". %SYSTEM% stays in the result unexpanded.
    const struct
    {
        const char* source;
        const char* destination;
        QString expected;
    } cases[] = {
        {"bin\\tool.dat", "", program + QStringLiteral("bin/tool.dat")},
        {"/bin/tool.dat", "", program + QStringLiteral("bin/tool.dat")},
        {"sub/tool.dat", "%CURRENTDIR%tools\\", program + QStringLiteral("tools/tool.dat")},
        {"sub/tool.dat", "%CURRENTDIR%x%FILE%", program + QStringLiteral("x/tool.dat")},
        {"sub/tool.dat", "%SYSTEM%%FILE%", QStringLiteral("%SYSTEM%/tool.dat")},
        {"tool.dat", "%CURRENTDIR%", program + QStringLiteral("tool.dat")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine.ExpandDestination(QString::fromLatin1(c.source), QString::fromLatin1(c.destination)), c.expected)
            << c.source << " " << c.destination;
    // The folder is shared by the whole class, and the temporary one is gone after this test, so
    // it must not stay set.
    CAutoUpdate::SetProgramFolder(QString());
}
