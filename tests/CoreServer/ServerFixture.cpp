/*
 * Lays out a runnable program folder around a copy of the built server, runs and watches server
 * processes, and supplies set-up and tear-down for the server tests. The folder comes into being
 * on the first call that needs a path in it, and later calls share it. SetUp registers the server
 * by running it, Activate records the process id behind the proxy it obtains, and TearDown waits
 * for the recorded processes before it deletes the unit file and the registry keys.
 */
#include "ServerFixture.h"

#include "ComActivation.h"
#include "CoreFixture.h"
#include "CoreRegistration.h"
#include "IMirentol32_CoreBase.h"
#include "Registry.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/socket.h>

namespace
{
// Built once per test process, removed at its end.
struct ProgramFolderFixture
{
    TestSupport::TempDir dir;
    QString program;

    ProgramFolderFixture()
    {
        // Services write their unit below the configuration folder: never the real one.
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(TestSupport::ProcessTempRoot() + QStringLiteral("/config")).constData(), 1);
        program = dir.Path() + QStringLiteral("/bin");
        QDir().mkpath(program);
        const QString built = QStringLiteral(MIRENTOL_CORE_SERVER);
        const QString builtFolder = QFileInfo(built).absolutePath();
        QFile::copy(built, program + QStringLiteral("/Mirentol32_Core"));
        QFile::copy(builtFolder + QStringLiteral("/libPlatform.so"), program + QStringLiteral("/libPlatform.so"));
        QFile(program + QStringLiteral("/Mirentol32_Core")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        dir.Write(QStringLiteral("bin/Mirentol32_Core.logcfg"), "[Settings]\nLogLevel=trace\nFlushBuffers=1\nAppendToLogFile=1\n");
        CoreFixture::WriteDatabase(dir.File(QStringLiteral("catalogue.db")), CoreFixture::CatalogueStatements());
        // The data source is relative: seen from "bin", "../catalogue.db" is the database written
        // just above into the parent folder.
        dir.Write(QStringLiteral("bin/TQS32DB.udl"),
                  "[oledb]\n; Everything after this line is an OLE DB initstring\nProvider=SQLite;Data Source=../catalogue.db\n");
    }
};

ProgramFolderFixture& Program()
{
    static ProgramFolderFixture folder;
    return folder;
}
} // namespace

namespace ServerFixture
{
QString ProgramFolder() { return Program().program; }
QString ServerPath() { return ProgramFolder() + QStringLiteral("/Mirentol32_Core"); }
QString LogPath() { return ProgramFolder() + QStringLiteral("/Mirentol32_Core.log"); }
QString SocketPath() { return Platform::LocalServerSocketPath(QString::fromLatin1(Mirentol32Core::Clsid)); }

// A process that cannot be started also gives -2, because waitForFinished returns false for it
// too; -3 stands for an end by crash or signal. After -2, errorOutput keeps its former content.
int RunServer(const QStringList& arguments, QString* errorOutput, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ServerPath(), arguments);
    if (!process.waitForFinished(30000))
    {
        process.kill();
        process.waitForFinished();
        return -2;
    }
    if (errorOutput)
        *errorOutput = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
}

pid_t ServerPid(IMirentol32_CoreBase& proxy)
{
    auto* core = dynamic_cast<CCoreProxy*>(&proxy);
    return core ? core->ServerProcessId() : -1;
}

// Polls every 10 ms against the steady clock, so a change of the system time does not alter the
// wait. A timeout of 0 returns false without looking at the process.
bool WaitForExit(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (!Platform::IsProcessAlive(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace ServerFixture

void ServerTest::SetUp()
{
    ASSERT_TRUE(QFileInfo::exists(ServerFixture::ServerPath()));
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-RegServer")}), 0);
}

void ServerTest::TearDown()
{
    for (pid_t pid : m_servers)
        if (!ServerFixture::WaitForExit(pid, 3000))
        {
            ADD_FAILURE() << "server " << pid << " still runs after the test";
            ::kill(pid, SIGKILL);
            ServerFixture::WaitForExit(pid, 3000);
        }
    // Also reached after an ASSERT has ended a test before its own "-UnregServer" run, so the unit
    // file does not pass into the next test.
    QFile::remove(CoreRegistration::ServiceUnitPath());
    Platform::CRegistry::DeleteKey(Platform::RegHive::ClassesRoot, QStringLiteral("AppID"));
    Platform::CRegistry::DeleteKey(Platform::RegHive::ClassesRoot, QStringLiteral("CLSID"));
}

// May return null after recording the failure, so callers check the pointer before they use it.
std::unique_ptr<IMirentol32_CoreBase> ServerTest::Activate()
{
    std::unique_ptr<IMirentol32_CoreBase> object;
    const HRESULT hr = CreateCoreInstance(object);
    EXPECT_EQ(hr, S_OK);
    if (object)
        Track(ServerFixture::ServerPid(*object));
    return object;
}

void ServerTest::Track(pid_t pid)
{
    // An unknown pid (-1) must stay out: TearDown could pass it to kill, which takes -1 as every
    // process it may signal. Two objects of one server give the same pid, which is kept once.
    if (pid > 0 && std::find(m_servers.begin(), m_servers.end(), pid) == m_servers.end())
        m_servers.push_back(pid);
}
