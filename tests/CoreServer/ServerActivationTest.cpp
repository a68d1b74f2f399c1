// The core server as the programs use it: activated on demand, one object per client, calls over
// the socket giving what the engine gives in-process, and the faults it must survive.
#include "ServerFixture.h"

#include "ComActivation.h"
#include "CoreActivation.h"
#include "CoreDatabase.h"
#include "CoreServiceModule.h"
#include "CoreWire.h"
#include "IMirentol32_CoreBase.h"
#include "LocalRpc.h"
#include "Mirentol32CoreBase.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <csignal>
#include <future>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Mirentol32Core;
using ServerFixture::ServerPid;
using ServerFixture::WaitForExit;

namespace
{
// The inputs of a liquid calculation on the small catalogue.
void SetLiquid(IMirentol32_CoreBase& core)
{
    core.ClearResults(nullptr);
    const std::pair<const char*, CVariant> inputs[] = {
        {"IsLiquid", true}, {"IsVolumeFlow", true}, {"Qmax", 100.0}, {"rho", 1.0}, {"eta", 1.0},
        {"p", 2.0},         {"T", 293.15},          {"DeviceName", "V1AA"}, {"WantErrors", true}};
    for (const auto& [name, value] : inputs)
    {
        CVariant v = value;
        ASSERT_EQ(core.SetInputVariable(name, &v), S_OK) << name;
    }
    CVariant none;
    ASSERT_EQ(core.InitCalculation(&none), S_OK);
}

// Everything a calculation answers, for comparing two objects.
std::vector<CVariant> Sequence(IMirentol32_CoreBase& core)
{
    std::vector<CVariant> answers;
    SetLiquid(core);
    CVariant var;
    const HRESULT count = core.CalculateRaw(&var);
    answers.push_back(CVariant(static_cast<int32_t>(count)));
    answers.push_back(var);
    for (int i = 0; i < count + 1; ++i)
        for (const char* name : {"Qmin", "Qmax", "DeviceName", "ErrorCode", "WarningCode", "Ruppel", "AlphaM", "FloatName"})
        {
            CVariant value;
            answers.push_back(CVariant(static_cast<int32_t>(core.GetResultVariable(i, name, &value))));
            answers.push_back(value);
        }
    double length = -1.0;
    int error = -1;
    int warning = -1;
    answers.push_back(CVariant(static_cast<int32_t>(core.CheckScaleLength(0, 10.0, 90.0, &length, &error, &warning, nullptr))));
    answers.insert(answers.end(), {CVariant(length), CVariant(error), CVariant(warning)});
    answers.push_back(CVariant(static_cast<int32_t>(core.CheckScaleLength(99, 10.0, 90.0, &length, &error, &warning, nullptr))));
    answers.push_back(CVariant(static_cast<int32_t>(core.CheckScaleLength(0, 10.0, 90.0, nullptr, &error, &warning, nullptr))));
    CVariant flow(50.0);
    answers.push_back(CVariant(static_cast<int32_t>(core.CalculateSingleFlow(1, 50.0, &flow))));
    answers.push_back(flow);
    return answers;
}
} // namespace

TEST_F(ServerTest, CallsOverTheSocketAnswerWhatTheEngineAnswersInProcess)
{
    auto remote = Activate();
    ASSERT_TRUE(remote);
    CVariant status(QStringLiteral("anything"));
    EXPECT_EQ(remote->GetDatabaseStatus(&status), S_OK);
    EXPECT_EQ(status, CVariant(0)) << "a fresh server has not loaded its cache";
    CVariant keep(QStringLiteral("keep"));
    ASSERT_EQ(remote->UpdateDatabase(&keep), S_OK);
    EXPECT_EQ(keep, CVariant(QStringLiteral("keep"))) << "a method that answers nothing leaves var alone";
    ASSERT_EQ(remote->GetDatabaseStatus(&status), S_OK);
    EXPECT_EQ(status, CVariant(1));

    ASSERT_EQ(g_CoreDb.OpenDataLink(ServerFixture::ProgramFolder() + QStringLiteral("/TQS32DB.udl")), S_OK);
    CMirentol32CoreBase local;
    ASSERT_EQ(local.UpdateDatabase(nullptr), S_OK);
    const std::vector<CVariant> expected = Sequence(local);
    const std::vector<CVariant> actual = Sequence(*remote);
    g_CoreDb.Close();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "answer " << i;
    EXPECT_EQ(expected[0], CVariant(3)) << "the sequence calculates three devices";
}

TEST_F(ServerTest, EachClientHasItsOwnObjectInOneProcessSharingOneCache)
{
    auto first = Activate();
    std::unique_ptr<IMirentol32_CoreBase> second;
    ASSERT_EQ(CreateCoreInstance(second, QString::fromLatin1(Clsid)), S_OK) << "activation by CLSID";
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ServerPid(*first), ServerPid(*second));

    ASSERT_EQ(first->UpdateDatabase(nullptr), S_OK);
    CVariant status;
    second->GetDatabaseStatus(&status);
    EXPECT_EQ(status, CVariant(1)) << "the cache is the process's";

    SetLiquid(*first);
    second->ClearResults(nullptr);
    ASSERT_EQ(first->CalculateRaw(nullptr), 3);
    CVariant name;
    EXPECT_EQ(first->GetResultVariable(0, "DeviceName", &name), S_OK);
    EXPECT_EQ(second->GetResultVariable(0, "DeviceName", &name), E_INVALIDARG) << "results belong to their object";
}

TEST_F(ServerTest, LocalServerEndsWithItsLastObjectAndTheNextActivationStartsAFreshOne)
{
    auto first = Activate();
    ASSERT_TRUE(first);
    const pid_t pid = ServerPid(*first);
    ASSERT_EQ(first->UpdateDatabase(nullptr), S_OK);
    first.reset();
    EXPECT_TRUE(WaitForExit(pid, 5000));
    EXPECT_FALSE(QFile::exists(ServerFixture::SocketPath())) << "the server removes its socket";

    auto next = Activate();
    ASSERT_TRUE(next);
    EXPECT_NE(ServerPid(*next), pid);
    CVariant status;
    next->GetDatabaseStatus(&status);
    EXPECT_EQ(status, CVariant(0)) << "a new process has an empty cache";
}

TEST_F(ServerTest, ServerKilledInsideACallGivesTheClientAFailureNotAHang)
{
    auto object = Activate();
    auto bystander = Activate();
    ASSERT_TRUE(object && bystander);
    const pid_t pid = ServerPid(*object);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    auto call = std::async(std::launch::async, [&] { return object->UpdateDatabase(nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(call.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "the call waits for the server";
    ::kill(pid, SIGKILL);
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(call.get(), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->ClearResults(nullptr), RPC_E_DISCONNECTED) << "later calls fail at once";
    EXPECT_EQ(bystander->ClearResults(nullptr), RPC_E_DISCONNECTED);
    ASSERT_TRUE(WaitForExit(pid, 5000));

    // The killed server left its socket file behind: it must not pass for a live server.
    ASSERT_TRUE(QFile::exists(ServerFixture::SocketPath()));
    auto fresh = Activate();
    ASSERT_TRUE(fresh);
    EXPECT_NE(ServerPid(*fresh), pid);
    EXPECT_EQ(fresh->UpdateDatabase(nullptr), S_OK);
}

TEST_F(ServerTest, ClientsStartingTheServerAtTheSameMomentEndWithOneServer)
{
    constexpr int kClients = 6;
    std::vector<std::unique_ptr<IMirentol32_CoreBase>> objects(kClients);
    std::vector<HRESULT> results(kClients, E_FAIL);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] { results[i] = CreateCoreInstance(objects[i]); });
    for (std::thread& thread : threads)
        thread.join();
    std::set<pid_t> servers;
    for (int i = 0; i < kClients; ++i)
    {
        ASSERT_EQ(results[i], S_OK) << "client " << i;
        servers.insert(ServerPid(*objects[i]));
        Track(ServerPid(*objects[i]));
    }
    EXPECT_EQ(servers.size(), 1u);

    // Two servers started by hand at once: the second finds the first and ends.
    objects.clear();
    for (pid_t pid : servers)
        ASSERT_TRUE(WaitForExit(pid, 5000));
    QProcess a;
    QProcess b;
    a.start(ServerFixture::ServerPath(), {QStringLiteral("-Embedding")});
    b.start(ServerFixture::ServerPath(), {QStringLiteral("-Embedding")});
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    Track(static_cast<pid_t>(a.processId()));
    Track(static_cast<pid_t>(b.processId()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (a.state() != QProcess::NotRunning && b.state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < deadline)
    {
        a.waitForFinished(20);
        b.waitForFinished(20);
    }
    ASSERT_TRUE(a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning) << "one of two servers ends at once";
    QProcess& loser = a.state() == QProcess::NotRunning ? a : b;
    EXPECT_EQ(loser.exitCode(), 0);
    auto client = Activate();
    ASSERT_TRUE(client);
    QProcess& winner = &loser == &a ? b : a;
    EXPECT_EQ(ServerPid(*client), static_cast<pid_t>(winner.processId()));
    client.reset();
    EXPECT_TRUE(winner.waitForFinished(5000));
}

TEST_F(ServerTest, MalformedTruncatedOrOversizedRequestsAreRefusedAndOtherClientsGoOn)
{
    auto bystander = Activate();
    ASSERT_TRUE(bystander);
    ASSERT_EQ(bystander->UpdateDatabase(nullptr), S_OK);
    const Platform::LocalRpcHello hello{QString::fromLatin1(Clsid), QString::fromLatin1(Iid)};

    struct Case
    {
        const char* what;
        bool helloFirst;
        std::string bytes;   // raw bytes sent after the hello
        const char* logged;  // part of the log line
    };
    const std::string unknownMethod = Platform::MakeFrame(std::string("\x12\x00", 2));
    const std::string truncated = Platform::MakeFrame(std::string("\x02\x01\x00\x00", 4));
    const std::string oversized("\xff\xff\xff\x7f", 4);
    auto request = [](int dispid) {
        CoreWire::Request r;
        r.dispid = dispid;
        return CoreWire::EncodeRequest(r);
    };
    std::string leftover = request(DISPID_ClearResults);
    leftover.push_back('x');
    const std::string cut = Platform::MakeFrame(request(DISPID_UpdateDatabase)).substr(0, 3);
    const Case cases[] = {
        {"unknown method", true, unknownMethod, "unknown method 18"},
        {"truncated parameters", true, truncated, "truncated or invalid parameters of GetResultVariable"},
        {"bytes left over", true, Platform::MakeFrame(leftover), "bytes left over"},
        {"oversized frame", true, oversized, "larger than"},
        {"connection ends inside a frame", true, cut, "ended inside a request"},
        {"malformed hello", false, Platform::MakeFrame("HELLO"), "malformed hello"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto channel = Platform::CLocalRpcChannel::Connect(ServerFixture::SocketPath());
        ASSERT_TRUE(channel);
        std::string reply;
        if (c.helloFirst)
        {
            ASSERT_EQ(channel->Call(hello.Encode(), reply, 5000), S_OK);
        }
        ASSERT_EQ(::send(channel->Descriptor(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.bytes.size()));
        if (c.bytes == cut)
            ::shutdown(channel->Descriptor(), SHUT_WR);
        char byte = 0;
        EXPECT_EQ(::recv(channel->Descriptor(), &byte, 1, 0), 0) << "the server closes the connection without answering";
        CVariant status;
        EXPECT_EQ(bystander->GetDatabaseStatus(&status), S_OK);
        EXPECT_EQ(status, CVariant(1)) << "the other client's object and the cache live on";
    }
    // Every refusal is in the server's log.
    bystander.reset();
    const QByteArray log = TestSupport::ReadFile(ServerFixture::LogPath());
    for (const Case& c : cases)
        EXPECT_TRUE(log.contains(c.logged)) << c.what;
}

namespace
{
// Whether the server closed the connection within the time (the peer's end shows as end of data).
bool ClosedByServer(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1)
        return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}
} // namespace

TEST_F(ServerTest, AConnectionThatSaysNoHelloIsDroppedAndKeepsNoServerAlive)
{
    auto object = Activate();
    ASSERT_TRUE(object);
    const pid_t pid = ServerPid(*object);
    // One connection says nothing at all, one stops inside its hello.
    auto silent = Platform::CLocalRpcChannel::Connect(ServerFixture::SocketPath());
    auto halfway = Platform::CLocalRpcChannel::Connect(ServerFixture::SocketPath());
    ASSERT_TRUE(silent && halfway);
    const std::string hello =
        Platform::MakeFrame(Platform::LocalRpcHello{QString::fromLatin1(Clsid), QString::fromLatin1(Iid)}.Encode());
    ASSERT_EQ(::send(halfway->Descriptor(), hello.data(), 6, MSG_NOSIGNAL), 6);
    object.reset();

    const int limit = static_cast<int>(CCoreServiceModule::HelloLimit.count());
    EXPECT_TRUE(ClosedByServer(silent->Descriptor(), 3 * limit));
    EXPECT_TRUE(ClosedByServer(halfway->Descriptor(), 3 * limit));
    EXPECT_TRUE(WaitForExit(pid, 3 * limit)) << "the server ends once its last object is gone";
    EXPECT_TRUE(TestSupport::ReadFile(ServerFixture::LogPath()).contains("said no hello within"));
}

TEST_F(ServerTest, UnfinishedRequestsHoldLimitedMemoryTheOldestAreDropped)
{
    auto keep = Activate();
    ASSERT_TRUE(keep);
    ASSERT_EQ(keep->UpdateDatabase(nullptr), S_OK);
    // Each client announces a request of the largest size and sends most of it, one after the
    // other: together they would hold more than the limit.
    std::string unfinished(4 + 900 * 1024, 'r');
    unfinished.replace(0, 4, std::string("\x00\x00\x10\x00", 4));
    const size_t each = unfinished.size();
    const size_t kept = CCoreServiceModule::PendingInputLimit / each;
    const size_t clients = kept + 6;
    std::vector<std::unique_ptr<Platform::CLocalRpcChannel>> channels;
    for (size_t i = 0; i < clients; ++i)
    {
        auto channel = Platform::CLocalRpcChannel::Connect(ServerFixture::SocketPath());
        ASSERT_TRUE(channel);
        std::string reply;
        ASSERT_EQ(channel->Call(Platform::LocalRpcHello{QString::fromLatin1(Clsid), QString::fromLatin1(Iid)}.Encode(), reply, 5000), S_OK);
        ASSERT_EQ(::send(channel->Descriptor(), unfinished.data(), unfinished.size(), MSG_NOSIGNAL), static_cast<ssize_t>(each));
        channels.push_back(std::move(channel));
    }
    // The oldest unfinished requests went, the newer ones wait on, and everybody else is served.
    for (size_t i = 0; i < clients - kept; ++i)
        EXPECT_TRUE(ClosedByServer(channels[i]->Descriptor(), 10000)) << "client " << i;
    for (size_t i = clients - kept; i < clients; ++i)
        EXPECT_FALSE(ClosedByServer(channels[i]->Descriptor(), 0)) << "client " << i;
    CVariant status;
    EXPECT_EQ(keep->GetDatabaseStatus(&status), S_OK);
    EXPECT_EQ(status, CVariant(1));
    channels.clear();
    keep.reset();
    EXPECT_TRUE(TestSupport::ReadFile(ServerFixture::LogPath()).contains("unfinished requests hold"));
}

TEST_F(ServerTest, ABrokenDataLinkIsToldAndTheDatabaseBesideTheServerServes)
{
    // The program folder's data link is broken; the catalogue lies beside the server.
    const QString folder = ServerFixture::ProgramFolder();
    const QByteArray goodLink = TestSupport::ReadFile(folder + "/TQS32DB.udl");
    ASSERT_FALSE(goodLink.isEmpty());
    ASSERT_TRUE(QFile::copy(folder + "/../catalogue.db", folder + "/TQS32DB.mdb"));
    TestSupport::TempDir scratch;
    QFile::remove(folder + "/TQS32DB.udl");
    ASSERT_TRUE(QFile::copy(scratch.Write("header-only.udl", "[oledb]\n"), folder + "/TQS32DB.udl"));
    auto object = Activate();
    ASSERT_TRUE(object);
    const pid_t pid = ServerPid(*object);
    EXPECT_EQ(object->UpdateDatabase(nullptr), S_OK);
    CVariant status;
    EXPECT_EQ(object->GetDatabaseStatus(&status), S_OK);
    EXPECT_EQ(status, CVariant(1));
    object.reset();
    EXPECT_TRUE(WaitForExit(pid, 5000));
    QFile::remove(folder + "/TQS32DB.udl");
    QFile::remove(folder + "/TQS32DB.mdb");
    ASSERT_TRUE(QFile::copy(scratch.Write("good.udl", goodLink), folder + "/TQS32DB.udl"));

    const QStringList warnings = QString::fromUtf8(TestSupport::ReadFile(ServerFixture::LogPath())).split('\n').filter("[warn]");
    const QStringList told = warnings.filter(folder + "/TQS32DB.udl").filter("holds no connection string").filter(folder + "/TQS32DB.mdb");
    EXPECT_EQ(told.size(), 1) << warnings.join('\n').toStdString();
}

TEST_F(ServerTest, WrongClassOrInterfaceIsAnsweredAndTheConnectionClosed)
{
    auto keep = Activate();
    ASSERT_TRUE(keep);
    const std::pair<Platform::LocalRpcHello, HRESULT> cases[] = {
        {{QStringLiteral("{00000000-0000-0000-0000-000000000001}"), QString::fromLatin1(Iid)}, REGDB_E_CLASSNOTREG},
        {{QString::fromLatin1(Clsid), QStringLiteral("{00000000-0000-0000-C000-000000000046}")}, E_NOINTERFACE},
        {{QString::fromLatin1(Clsid).toLower(), QString::fromLatin1(Iid).toUpper()}, S_OK},
    };
    for (const auto& [hello, expected] : cases)
    {
        auto channel = Platform::CLocalRpcChannel::Connect(ServerFixture::SocketPath());
        ASSERT_TRUE(channel);
        std::string reply;
        ASSERT_EQ(channel->Call(hello.Encode(), reply, 5000), S_OK);
        Platform::CWireReader reader(reply);
        int32_t hr = 0;
        ASSERT_TRUE(reader.I32(hr));
        EXPECT_EQ(hr, expected);
    }
}

TEST_F(ServerTest, AnotherUserCannotConnect)
{
    auto keep = Activate();
    ASSERT_TRUE(keep);
    const QString socketPath = ServerFixture::SocketPath();
    const QString folder = QFileInfo(socketPath).absolutePath();
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(socketPath).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The deciding rule, for machines where the test cannot switch user.
    EXPECT_TRUE(Platform::IsAllowedPeerUid(1000, 1000));
    EXPECT_FALSE(Platform::IsAllowedPeerUid(0, 1000));
    EXPECT_FALSE(Platform::IsAllowedPeerUid(1001, 1000));
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching to another user needs root";

    // A child process as user "nobody" tries to say hello: 0 when the server answered.
    auto tryAsNobody = [&](const QString& path) {
        const QByteArray encoded = QFile::encodeName(path);
        const std::string hello = Platform::MakeFrame(
            Platform::LocalRpcHello{QString::fromLatin1(Clsid), QString::fromLatin1(Iid)}.Encode());
        const pid_t child = ::fork();
        if (child == 0)
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(10);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, encoded.constData(), encoded.size());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(errno == EACCES ? 1 : 11);
            if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size()))
                ::_exit(2);
            char answer[8];
            ::_exit(::recv(fd, answer, sizeof answer, 0) > 0 ? 0 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(tryAsNobody(socketPath), 1) << "the folder keeps other users out";

    // Even with the folder and socket opened up by mistake, the peer check refuses the connection.
    const QByteArray root = QFile::encodeName(TestSupport::ProcessTempRoot());
    ASSERT_EQ(::chmod(root.constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(socketPath).constData(), 0666), 0);
    const int result = tryAsNobody(socketPath);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ::chmod(root.constData(), 0700);
    ::chmod(QFile::encodeName(socketPath).constData(), 0600);
    EXPECT_EQ(result, 2) << "the server closes another user's connection without an answer";
    CVariant status;
    EXPECT_EQ(keep->GetDatabaseStatus(&status), S_OK);
    EXPECT_TRUE(TestSupport::ReadFile(ServerFixture::LogPath()).contains("refused a connection of user 65534"));
}

TEST_F(ServerTest, ActivationRefusesARuntimeFolderOthersCanReach)
{
    TestSupport::TempDir dir;
    const QString open = dir.Path() + QStringLiteral("/open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    QString why;
    EXPECT_FALSE(Platform::IsPrivateFolder(open, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("open to other users")));
    ::chmod(QFile::encodeName(open).constData(), 0700);
    EXPECT_TRUE(Platform::IsPrivateFolder(open));
    const QString link = dir.Path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(open, link));
    EXPECT_FALSE(Platform::IsPrivateFolder(link)) << "a link may lead anywhere";
    if (::geteuid() == 0)
    {
        ASSERT_EQ(::chown(QFile::encodeName(open).constData(), 65534, 65534), 0);
        EXPECT_FALSE(Platform::IsPrivateFolder(open, &why));
        EXPECT_TRUE(why.contains(QStringLiteral("belongs to user 65534")));
    }
}

TEST_F(ServerTest, ClientRegistersTheServerAndRetriesAsTheProgramsDo)
{
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-UnregServer")}), 0);
    std::unique_ptr<IMirentol32_CoreBase> object;
    EXPECT_EQ(CreateCoreInstance(object), Platform::CO_E_CLASSSTRING);
    EXPECT_FALSE(object);
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-RegServer")}), 0);
    ASSERT_EQ(CreateCoreInstance(object), S_OK);
    Track(ServerPid(*object));
    EXPECT_EQ(object->UpdateDatabase(nullptr), S_OK);
}

TEST_F(ServerTest, DatabaseThatCannotBeOpenedEndsTheServerWithMinusOne)
{
    TestSupport::TempDir empty;
    ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, QStringLiteral("SOFTWARE\\TERVAN\\TQS32-Core"),
                                                 QStringLiteral("Path"), empty.Path()));
    QString errors;
    const int code = ServerFixture::RunServer({}, &errors);
    std::unique_ptr<IMirentol32_CoreBase> object;
    const auto started = std::chrono::steady_clock::now();
    const HRESULT hr = CreateCoreInstance(object);
    const auto took = std::chrono::steady_clock::now() - started;
    Platform::CRegistry::DeleteKey(Platform::RegHive::LocalMachine, QStringLiteral("SOFTWARE"));
    EXPECT_EQ(code, 255);
    EXPECT_TRUE(errors.contains(QStringLiteral("Could not open the Database!\nConfiguration-File not found!"))) << qPrintable(errors);
    EXPECT_EQ(hr, CO_E_SERVER_EXEC_FAILURE) << "activation fails";
    // The server's exit ends the wait: long before the start time (30 s) would.
    EXPECT_LT(took, std::chrono::milliseconds(Platform::ActivationOptions().startTimeoutMs * 2 / 3))
        << "without waiting out the start time";
    EXPECT_FALSE(QFile::exists(ServerFixture::SocketPath()));
}

TEST_F(ServerTest, AClientLearnsWhyTheServerItStartedEnded)
{
    // The server's database cannot be opened: the reason its box gives reaches the client that
    // started it, once.
    TestSupport::TempDir empty;
    ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, QStringLiteral("SOFTWARE\\TERVAN\\TQS32-Core"),
                                                 QStringLiteral("Path"), empty.Path()));
    std::unique_ptr<IMirentol32_CoreBase> object;
    int registrations = 0;
    const CoreActivation activation = ActivateCoreRegisteringOnce(object, [&](HRESULT, const QStringList& arguments) {
        ++registrations;
        EXPECT_EQ(ServerFixture::RunServer(arguments), 0);
    });
    const QString reason = Platform::TakeServerStartFailure(QLatin1String(Mirentol32Core::Clsid));
    Platform::CRegistry::DeleteKey(Platform::RegHive::LocalMachine, QStringLiteral("SOFTWARE"));
    EXPECT_EQ(activation.result, CO_E_SERVER_EXEC_FAILURE);
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(activation.serverReason, QStringLiteral("Could not open the Database!\nConfiguration-File not found!"));
    EXPECT_EQ(reason, QString()) << "taken once";
    EXPECT_EQ(CoreFailureMessage(QStringLiteral("Das Kernmodul fehlt."), activation.serverReason),
              QStringLiteral("Das Kernmodul fehlt.\n\nMirentol32-Core:\nCould not open the Database!\nConfiguration-File not found!"));
    EXPECT_EQ(CoreFailureMessage(QStringLiteral("Das Kernmodul fehlt."), QString()), QStringLiteral("Das Kernmodul fehlt."));

    // A server that serves leaves nothing behind for the next failure to be mistaken for.
    ASSERT_TRUE(Platform::WriteServerStartFailure(QLatin1String(Mirentol32Core::Clsid), QStringLiteral("an old reason")));
    std::unique_ptr<IMirentol32_CoreBase> served = Activate();
    EXPECT_EQ(Platform::TakeServerStartFailure(QLatin1String(Mirentol32Core::Clsid)), QString());
}

TEST_F(ServerTest, WithoutAppIdRegistrationTheServerEndsAtOnceWithFileNotFound)
{
    ASSERT_EQ(ServerFixture::RunServer({QStringLiteral("-UnregServer")}), 0);
    EXPECT_EQ(ServerFixture::RunServer({QStringLiteral("-Embedding")}), 2);
    EXPECT_FALSE(QFile::exists(ServerFixture::SocketPath()));
}

TEST_F(ServerTest, ClientsBeyondTheServersDescriptorLimitWaitTheirTurnWithoutSpinning)
{
    // A server with few descriptors: most of the clients below must wait in the listen queue.
    constexpr int kDescriptors = 24;
    QProcess server;
    server.setChildProcessModifier([] {
        rlimit limit{kDescriptors, kDescriptors};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(ServerFixture::ServerPath(), QStringList());
    ASSERT_TRUE(server.waitForStarted());
    const pid_t pid = static_cast<pid_t>(server.processId());
    Track(pid);
    for (int i = 0; i < 1000 && !Platform::CLocalRpcChannel::Connect(ServerFixture::SocketPath()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto first = Activate();
    ASSERT_TRUE(first);
    ASSERT_EQ(ServerPid(*first), pid);

    constexpr int kClients = 40;
    std::vector<std::unique_ptr<Platform::CLocalRpcChannel>> channels;
    for (int i = 0; i < kClients; ++i)
    {
        channels.push_back(Platform::CLocalRpcChannel::Connect(ServerFixture::SocketPath()));
        ASSERT_TRUE(channels.back()) << i;
    }
    auto cpuTicks = [pid] {
        const QByteArray stat = TestSupport::ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0LL;
    };
    const long long before = cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(cpuTicks() - before, ::sysconf(_SC_CLK_TCK) / 20) << "a paused server waits instead of spinning";
    // It has kept descriptors for its own work (the sanitizers' runtime needs some as well).
    int open = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System))
        open += entry.toInt() < kDescriptors;
    EXPECT_LE(open, kDescriptors - CCoreServiceModule::DescriptorReserve) << "descriptors the paused server holds";

    const std::string hello = Platform::LocalRpcHello{QString::fromLatin1(Clsid), QString::fromLatin1(Iid)}.Encode();
    for (int i = 0; i < kClients; ++i)
    {
        if (i >= 3)
            channels[i - 3].reset(); // one descriptor of the server comes free
        std::string reply;
        ASSERT_EQ(channels[i]->Call(hello, reply, 10000), S_OK) << "client " << i;
    }
    CVariant status;
    EXPECT_EQ(first->GetDatabaseStatus(&status), S_OK);
    EXPECT_TRUE(TestSupport::ReadFile(ServerFixture::LogPath()).contains("accepting paused"));
    channels.clear();
    first.reset();
    EXPECT_TRUE(server.waitForFinished(5000));
}

TEST_F(ServerTest, CallsOnOneObjectFromSeveralThreadsRunOneAtATime)
{
    auto core = Activate();
    ASSERT_TRUE(core);
    ASSERT_EQ(core->UpdateDatabase(nullptr), S_OK);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
            {
                CVariant value(static_cast<double>(t * 1000 + i));
                CVariant status;
                if (core->SetInputVariable("Qmax", &value) != S_OK || core->GetDatabaseStatus(&status) != S_OK ||
                    status != CVariant(1))
                    ++failures;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);

    // A request beyond the frame limit is not sent; the connection stays usable.
    CVariant huge(std::vector<uint8_t>(Platform::LocalRpc::MaxFrameSize + 1, 1));
    EXPECT_EQ(core->PerformCalculation("TemperatureCorrection", &huge), Platform::RPC_E_INVALID_DATA);
    CVariant status;
    EXPECT_EQ(core->GetDatabaseStatus(&status), S_OK);
}

TEST_F(ServerTest, RequestsSentAheadOfTheirAnswersAreAnsweredOneByOneInOrder)
{
    auto keep = Activate();
    ASSERT_TRUE(keep);
    auto channel = Platform::CLocalRpcChannel::Connect(ServerFixture::SocketPath());
    ASSERT_TRUE(channel);
    std::string reply;
    ASSERT_EQ(channel->Call(Platform::LocalRpcHello{QString::fromLatin1(Clsid), QString::fromLatin1(Iid)}.Encode(),
                            reply, 5000),
              S_OK);

    // A client that does not wait for its answers: pairs of "set a value, read it back", far more
    // than one read of the server takes, written while the answers are read.
    constexpr int kPairs = 5000;
    std::string stream;
    for (int i = 0; i < kPairs; ++i)
    {
        CoreWire::Request set;
        set.dispid = DISPID_SetInputVariable;
        set.flags = CoreWire::HasVar;
        set.text = "QmaxTransformed";
        set.var = CVariant(static_cast<double>(i));
        stream += Platform::MakeFrame(CoreWire::EncodeRequest(set));
        CoreWire::Request get;
        get.dispid = DISPID_GetResultVariable;
        get.flags = CoreWire::HasVar;
        get.text = "QmaxTransformed";
        stream += Platform::MakeFrame(CoreWire::EncodeRequest(get));
    }
    const int fd = channel->Descriptor();
    std::thread writer([&] {
        for (size_t sent = 0; sent < stream.size();)
        {
            const ssize_t n = ::send(fd, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    });
    std::string buffer;
    int answered = 0;
    bool ordered = true;
    // The answers as they come; what went wrong, or nothing.
    auto readAnswers = [&]() -> std::string {
        std::string payload;
        while (answered < 2 * kPairs)
        {
            const Platform::FrameStatus status = Platform::TakeFrame(buffer, payload);
            if (status == Platform::FrameStatus::Oversized)
                return "an oversized answer";
            if (status == Platform::FrameStatus::Pending)
            {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 10000) != 1)
                    return "answer " + std::to_string(answered) + " did not come";
                char chunk[65536];
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    return "the server closed the connection after " + std::to_string(answered) + " answers";
                buffer.append(chunk, static_cast<size_t>(n));
                continue;
            }
            CoreWire::Reply answer;
            if (!CoreWire::DecodeReply(payload, CoreWire::HasVar, answer))
                return "answer " + std::to_string(answered) + " does not match its request";
            ordered = ordered && answer.hr == S_OK &&
                      (answered % 2 == 0 || answer.var == CVariant(static_cast<double>(answered / 2)));
            ++answered;
        }
        return {};
    };
    const std::string failure = readAnswers();
    if (!failure.empty())
        ::shutdown(fd, SHUT_RDWR); // the writer stops too
    writer.join();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(buffer.empty()) << "one answer per request";
}
