// The switches of Mirentol32_Core: registration as local server or service and its removal, and
// the service's life under the service manager (its notify socket and SIGTERM).
#include "ServerFixture.h"

#include "CoreRegistration.h"
#include "IMirentol32_CoreBase.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <csignal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Mirentol32Core;
using CoreRegistration::Switch;
using Platform::CRegistry;
using Platform::RegHive;

// In these rows the text after the last dash or slash is compared as a whole and without regard to
// case. "-Service -UnregServer" therefore gives UnregServer, while "-RegServer extra" leaves
// "RegServer extra", which matches no switch.
TEST(ServerSwitches, TheWholeRestAfterADashOrSlashDecides)
{
    const std::pair<const char*, Switch> cases[] = {
        {"-RegServer", Switch::RegServer},
        {"/regserver", Switch::RegServer},
        {"-REGSERVER", Switch::RegServer},
        {"/UnregServer", Switch::UnregServer},
        {"-service", Switch::Service},
        {"-RegServer extra", Switch::None},
        {"-Service -UnregServer", Switch::UnregServer},
        {"-UnregServer -Service", Switch::Service},
        {"-Embedding", Switch::None},
        {"", Switch::None},
        {"RegServer", Switch::None},
        {"--RegServer", Switch::RegServer},
        {"x/-RegServer", Switch::RegServer},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(CoreRegistration::ParseSwitch(QString::fromLatin1(line)), expected) << line;
}

// A quote or backslash gets a backslash before it, and "%" and "$" are doubled because systemd
// would otherwise expand them in ExecStart. A path with a line break cannot stand in one unit line
// and gives an empty string.
TEST(ServerSwitches, UnitCommandLineQuotesTheExecutable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/mirentol/bin/Mirentol32_Core", "\"/opt/mirentol/bin/Mirentol32_Core\""},
        {"/opt/Mirentol 2/Mirentol32_Core", "\"/opt/Mirentol 2/Mirentol32_Core\""},
        {"/a\"b\\c/x", "\"/a\\\"b\\\\c/x\""},
        {"/100%/$HOME/x", "\"/100%%/$$HOME/x\""},
        {"/a\nb", ""},
    };
    for (const auto& [path, quoted] : cases)
        EXPECT_EQ(CoreRegistration::QuoteUnitWord(QString::fromLatin1(path)), QString::fromLatin1(quoted)) << path;
    EXPECT_TRUE(CoreRegistration::ServiceUnitText(QStringLiteral("/opt/M 2/Mirentol32_Core"))
                    .contains(QStringLiteral("ExecStart=\"/opt/M 2/Mirentol32_Core\"\n")));
}

namespace
{
const QString kAppIdKey = QStringLiteral("AppID\\") + QLatin1String(AppId);
const QString kClassKey = QStringLiteral("CLSID\\") + QLatin1String(Clsid);

QString Value(const QString& key, const QString& name = QString())
{
    QString value;
    return CRegistry::ReadString(RegHive::ClassesRoot, key, name, value) ? value : QStringLiteral("<none>");
}

// A stand-in for the service manager's command: records its arguments; "start" starts the server.
struct ServiceManagerStub
{
    TestSupport::TempDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // Puts a script named "systemctl" first on the PATH. Calls have the form "--user start
    // <unit>", so the verb is the script's second argument. The server is started in its own
    // session and in the background, so the script returns at once while the server runs on,
    // detached from the caller's streams.
    ServiceManagerStub()
    {
        const QString script = dir.Write(
            QStringLiteral("systemctl"),
            QStringLiteral("#!/bin/sh\necho \"$*\" >> \"%1\"\n"
                           "if [ \"$2\" = start ]; then setsid \"%2\" </dev/null >/dev/null 2>&1 & fi\nexit 0\n")
                .arg(dir.File(QStringLiteral("calls")), ServerFixture::ServerPath())
                .toUtf8());
        QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The PATH is changed in two places: in this copy, for the servers that a test starts with
        // it, and in the test process itself, because Activate takes no environment and the
        // command is looked up from here.
        environment.insert(QStringLiteral("PATH"), dir.Path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        ::setenv("PATH", QFile::encodeName(environment.value(QStringLiteral("PATH"))).constData(), 1);
    }
    ~ServiceManagerStub() { ::setenv("PATH", QFile::encodeName(m_path).constData(), 1); }
    // One line per call, in the order of the calls, with the arguments joined by spaces.
    QString Calls() const { return QString::fromUtf8(TestSupport::ReadFile(dir.File(QStringLiteral("calls")))); }

private:
    // Initialised before the constructor body runs, so it holds the PATH from before the change,
    // which the destructor puts back.
    QString m_path = qEnvironmentVariable("PATH");
};

// The datagram socket a service manager hands to a notify service.
struct NotifySocket
{
    TestSupport::TempDir dir;
    QString path = dir.File(QStringLiteral("notify"));
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);

    NotifySocket()
    {
        // Zeroed first, so that the path copied in below is followed by a terminating zero.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), encoded.size());
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // After 10 seconds without a message recv fails and Next returns an empty string. The
        // loops that wait for a certain message depend on this to end when it does not come.
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~NotifySocket() { ::close(fd); }
    // Takes one datagram per call and cuts it at 512 bytes. One message may carry several lines,
    // so callers search the text instead of comparing it whole.
    std::string Next()
    {
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, n) : std::string();
    }
};
} // namespace

// SetUp has already run "-RegServer", so the test begins by reading what that run wrote.
TEST_F(ServerTest, RegServerWritesTheKeysAndUnregServerRemovesThem)
{
    const std::tuple<QString, QString, QString> values[] = {
        {kAppIdKey, QString(), QStringLiteral("Mirentol32_Core")},
        {QStringLiteral("AppID\\Mirentol32_Core.EXE"), QStringLiteral("AppID"), QLatin1String(AppId)},
        {QLatin1String(ProgId), QString(), QStringLiteral("Mirentol32_CoreBase Class")},
        {QLatin1String(ProgId) + QStringLiteral("\\CLSID"), QString(), QLatin1String(Clsid)},
        {QLatin1String(VersionIndependentProgId) + QStringLiteral("\\CurVer"), QString(), QLatin1String(ProgId)},
        {kClassKey, QStringLiteral("AppID"), QLatin1String(AppId)},
        {kClassKey + QStringLiteral("\\LocalServer32"), QString(), ServerFixture::ServerPath()},
        {kClassKey + QStringLiteral("\\ProgID"), QString(), QLatin1String(ProgId)},
        {kClassKey + QStringLiteral("\\VersionIndependentProgID"), QString(), QLatin1String(VersionIndependentProgId)},
        {kClassKey + QStringLiteral("\\TypeLib"), QString(), QLatin1String(LibId)},
    };
    for (const auto& [key, name, value] : values)
        EXPECT_EQ(Value(key, name), value) << qPrintable(key);
    // This key is a bare marker without a value to compare, so only its existence is tested; it
    // cannot be a row of the table above.
    EXPECT_TRUE(CRegistry::KeyExists(RegHive::ClassesRoot, kClassKey + QStringLiteral("\\Programmable")));
    // LocalService is what makes an AppID a service registration, so a plain "-RegServer" must
    // leave it out.
    EXPECT_FALSE(CRegistry::ValueExists(RegHive::ClassesRoot, kAppIdKey, QStringLiteral("LocalService")));

    // Another server's AppID stays, and so does the key "AppID" with it.
    CRegistry::WriteString(RegHive::ClassesRoot, QStringLiteral("AppID\\{11111111-2222-3333-4444-555555555555}"), QString(),
                           QStringLiteral("Other"));
    EXPECT_EQ(ServerFixture::RunServer({QStringLiteral("/UNREGSERVER")}), 0);
    for (const auto& [key, name, value] : values)
        EXPECT_FALSE(CRegistry::KeyExists(RegHive::ClassesRoot, key)) << qPrintable(key);
    EXPECT_EQ(Value(QStringLiteral("AppID\\{11111111-2222-3333-4444-555555555555}")), QStringLiteral("Other"));
    // The loop above covers only the "CurVer" key below this one; this line checks that the parent
    // is gone as well.
    EXPECT_FALSE(CRegistry::KeyExists(RegHive::ClassesRoot, QLatin1String(VersionIndependentProgId)));

    // A switch followed by more text is none: the process starts as a server (and, with its
    // registration gone, ends at once with "file not found").
    EXPECT_EQ(ServerFixture::RunServer({QStringLiteral("-RegServer"), QStringLiteral("now")}), 2);
}

TEST_F(ServerTest, ServiceSwitchInstallsTheServiceAndRegServerTakesItBack)
{
    // Has to exist before the first "-Service" run, because that run calls "systemctl", and
    // without the stub the call would reach the user's real service manager.
    ServiceManagerStub manager;
    const QString unit = CoreRegistration::ServiceUnitPath();
    // Checked before "-Service" runs, since that run writes the unit; a wrong path ends the test
    // while nothing has been written.
    ASSERT_TRUE(unit.startsWith(TestSupport::ProcessTempRoot())) << "never the real configuration folder";

    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-Service")}, nullptr, manager.environment), 0);
    EXPECT_EQ(Value(kAppIdKey, QStringLiteral("LocalService")), QStringLiteral("Mirentol32_Core"));
    EXPECT_EQ(Value(kAppIdKey, QStringLiteral("ServiceParameters")), QStringLiteral("-Service"));
    // The service registration keeps the LocalServer32 path; LocalService stands beside it and
    // does not replace it.
    EXPECT_EQ(Value(kClassKey + QStringLiteral("\\LocalServer32")), ServerFixture::ServerPath());
    const QString text = QString::fromUtf8(TestSupport::ReadFile(unit));
    EXPECT_TRUE(text.contains(QStringLiteral("ExecStart=\"%1\"\n").arg(ServerFixture::ServerPath()))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Type=notify")));
    EXPECT_TRUE(manager.Calls().contains(QStringLiteral("--user daemon-reload")));

    // Registering as a local server on top of a service registration has to undo the service part:
    // both AppID values and the unit file go, and the running service is told to stop.
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-RegServer")}, nullptr, manager.environment), 0);
    EXPECT_FALSE(CRegistry::ValueExists(RegHive::ClassesRoot, kAppIdKey, QStringLiteral("LocalService")));
    EXPECT_FALSE(CRegistry::ValueExists(RegHive::ClassesRoot, kAppIdKey, QStringLiteral("ServiceParameters")));
    EXPECT_FALSE(QFile::exists(unit));
    EXPECT_TRUE(manager.Calls().contains(QStringLiteral("--user stop Mirentol32_Core.service")));
}

// Plays the service manager by hand: the test starts the process itself, gives it a notify socket
// and follows it from READY=1 to STOPPING=1. In between, objects come and go while the process
// stays.
TEST_F(ServerTest, ServiceOutlivesItsObjectsAndEndsOnTheStopControl)
{
    ServiceManagerStub manager;
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-Service")}, nullptr, manager.environment), 0);
    NotifySocket notify;
    QProcess service;
    QProcessEnvironment environment = manager.environment;
    // This variable makes the process run as a service. Without it the same registered server
    // behaves as a local server, as the next test shows.
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), notify.path);
    service.setProcessEnvironment(environment);
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(ServerFixture::ServerPath(), QStringList());
    ASSERT_TRUE(service.waitForStarted());
    const pid_t pid = static_cast<pid_t>(service.processId());
    // Tracked by hand because the process was not started through Activate. When Activate later
    // finds the same pid, Track drops the duplicate.
    Track(pid);
    std::string message;
    // Skips messages that are not the ready notice. An empty message means the 10 seconds are
    // over; it ends the loop, and the assertion below then fails.
    do
        message = notify.Next();
    while (!message.empty() && message.find("READY=1") == std::string::npos);
    ASSERT_NE(message.find("READY=1"), std::string::npos);

    auto object = Activate();
    ASSERT_TRUE(object);
    // Equal pids show that the activation reached the running service and did not start a second
    // server.
    EXPECT_EQ(ServerFixture::ServerPid(*object), pid);
    // Fills the server's cache. The status read after this object is gone shows whether the cache
    // outlived it.
    ASSERT_EQ(object->UpdateDatabase(nullptr), S_OK);
    object.reset();
    EXPECT_FALSE(service.waitForFinished(1500)) << "releasing every object leaves a service running";

    ::kill(pid, SIGHUP); // an unknown control changes nothing
    // The default action of SIGHUP ends a process, so still running here means that the server
    // handles the signal itself.
    EXPECT_FALSE(service.waitForFinished(300));
    auto again = Activate();
    ASSERT_TRUE(again);
    CVariant status;
    again->GetDatabaseStatus(&status);
    EXPECT_EQ(status, CVariant(1)) << "the service's cache lives as long as the service";
    // Released before SIGTERM, so the stop is tested on a service that holds no object of this
    // test.
    again.reset();

    ::kill(pid, SIGTERM);
    do
        message = notify.Next();
    while (!message.empty() && message.find("STOPPING=1") == std::string::npos);
    EXPECT_NE(message.find("STOPPING=1"), std::string::npos);
    ASSERT_TRUE(service.waitForFinished(5000));
    // An unhandled SIGTERM would show as CrashExit, so a normal exit with code 0 means that the
    // server went through its own shutdown.
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-UnregServer")}, nullptr, manager.environment), 0);
}

TEST_F(ServerTest, ServiceRegisteredServerIsStartedThroughTheServiceManager)
{
    ServiceManagerStub manager;
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-Service")}, nullptr, manager.environment), 0);
    // The stub starts the server without a notify socket: it runs as a local server, as a
    // service-registered server started by hand does.
    auto object = Activate();
    ASSERT_TRUE(object);
    EXPECT_TRUE(manager.Calls().contains(QStringLiteral("--user start Mirentol32_Core.service")));
    // Read while the proxy still exists, because the pid comes from its connection and is needed
    // after the reset.
    const pid_t pid = ServerFixture::ServerPid(*object);
    object.reset();
    // Unlike the service with a notify socket, this process has to end by itself once its last
    // object is released.
    EXPECT_TRUE(ServerFixture::WaitForExit(pid, 5000));
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-UnregServer")}, nullptr, manager.environment), 0);
}

TEST_F(ServerTest, ServiceThatCannotOpenItsDatabaseShowsNothingAndEndsWithMinusOne)
{
    ServiceManagerStub manager;
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-Service")}, nullptr, manager.environment), 0);
    TestSupport::TempDir empty;
    // Points the server at a folder without a data link or database, so that opening the database
    // fails.
    ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\TERVAN\\TQS32-Core"),
                                       QStringLiteral("Path"), empty.Path()));
    NotifySocket notify;
    QProcessEnvironment environment = manager.environment;
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), notify.path);
    QString errors;
    // An exit status keeps only the low eight bits, so the server's -1 arrives here as 255.
    EXPECT_EQ(ServerFixture::RunServer({}, &errors, environment), 255);
    EXPECT_TRUE(errors.isEmpty()) << "no box for a service: " << qPrintable(errors);
    // Started by hand, the same server tells why.
    EXPECT_EQ(ServerFixture::RunServer({}, &errors, manager.environment), 255);
    EXPECT_TRUE(errors.contains(QStringLiteral("Mirentol32-Core: Could not open the Database!")));
    // TearDown deletes keys below ClassesRoot only. Left in place, this path would keep later
    // tests of the process from opening their database.
    CRegistry::DeleteKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE"));
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-UnregServer")}, nullptr, manager.environment), 0);
}
