// The hand-over channel between the selection program and a running calibration program: a real
// listener in this process, senders in a second process and raw clients that misbehave.
#include "HandOverChannel.h"

#include "LocalRpc.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <future>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Platform::CHandOverListener;
using Platform::CLocalRpcListener;
namespace HandOver = Platform::HandOver;

namespace
{
// Runs the event loop until the condition holds or the time is up.
bool HandOverWaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return condition();
}

// A raw connection to the listener's socket; -1 when it cannot connect.
int HandOverRawConnect()
{
    const QByteArray path = QFile::encodeName(HandOver::SocketPath());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

TEST(HandOverChannel, RequestsDecodeStrictly)
{
    const struct
    {
        const char* name;
        std::string payload;
        bool accepted;
        HandOver::Request request;
    } cases[] = {
        {"program folder", HandOver::EncodeRequest(HandOver::RequestProgramFolder), true, HandOver::RequestProgramFolder},
        {"load", HandOver::EncodeRequest(HandOver::RequestLoad), true, HandOver::RequestLoad},
        {"empty", std::string(), false, {}},
        {"wrong magic", std::string("MHX\x01\x02", 5), false, {}},
        {"other version", std::string("MHO\x02\x02", 5), false, {}},
        {"unknown kind", std::string("MHO\x01\x03", 5), false, {}},
        {"kind 0", std::string("MHO\x01\x00", 5), false, {}},
        {"trailing byte", HandOver::EncodeRequest(HandOver::RequestLoad) + "x", false, {}},
        {"cut short", std::string("MHO\x01", 4), false, {}},
    };
    for (const auto& c : cases)
    {
        HandOver::Request request{};
        EXPECT_EQ(HandOver::DecodeRequest(c.payload, request), c.accepted) << c.name;
        if (c.accepted)
        {
            EXPECT_EQ(request, c.request) << c.name;
        }
    }
}

// Runs only as a child of the test below: the selection program's side in another process.
TEST(HandOverChannelChild, Sender)
{
    if (qEnvironmentVariableIsEmpty("HANDOVER_CHILD"))
        GTEST_SKIP() << "runs only as a child process of the hand-over test";
    QString folder;
    ASSERT_TRUE(Platform::FindHandOverReceiver(folder));
    EXPECT_EQ(folder, qEnvironmentVariable("HANDOVER_CHILD"));
    EXPECT_TRUE(Platform::SendHandOverLoad());
}

TEST(HandOverChannel, AnotherProcessFindsTheReceiverAndAsksItToLoad)
{
    CHandOverListener listener;
    int loads = 0;
    QString why;
    ASSERT_EQ(listener.Listen(QStringLiteral("/opt/bench/Mirentol"), [&] { ++loads; }, &why),
              CLocalRpcListener::Result::Listening)
        << qPrintable(why);
    // Only this user may come near the socket.
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(HandOver::SocketPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    QProcess child;
    TestSupport::StartSelf(child, QStringLiteral("HandOverChannelChild.Sender"),
                           {{QStringLiteral("HANDOVER_CHILD"), QStringLiteral("/opt/bench/Mirentol/")}});
    // The listener answers from this event loop while the child waits.
    ASSERT_TRUE(HandOverWaitFor([&] { return child.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(HandOverWaitFor([&] { return loads == 1; }));
    EXPECT_TRUE(HandOverWaitFor([&] { return listener.ConnectionCount() == 0; }));
}

TEST(HandOverChannel, OneProgramListensAndASecondFindsItServed)
{
    CHandOverListener first;
    ASSERT_EQ(first.Listen(QStringLiteral("/a/"), [] {}), CLocalRpcListener::Result::Listening);
    CHandOverListener second;
    EXPECT_EQ(second.Listen(QStringLiteral("/b/"), [] {}), CLocalRpcListener::Result::AlreadyServed);
    EXPECT_FALSE(second.IsListening());

    // Once the first one is gone the next program takes over.
    first.Close();
    EXPECT_EQ(second.Listen(QStringLiteral("/b/"), [] {}), CLocalRpcListener::Result::Listening);
}

TEST(HandOverChannel, NobodyListeningMeansNoReceiver)
{
    QString folder = QStringLiteral("unchanged");
    EXPECT_FALSE(Platform::FindHandOverReceiver(folder, 500));
    EXPECT_EQ(folder, QStringLiteral("unchanged"));
    EXPECT_FALSE(Platform::SendHandOverLoad(500));
}

TEST(HandOverChannel, MalformedOrSilentClientsNeverTriggerALoad)
{
    CHandOverListener listener;
    int loads = 0;
    ASSERT_EQ(listener.Listen(QStringLiteral("/x/"), [&] { ++loads; }), CLocalRpcListener::Result::Listening);

    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"unknown request", Platform::MakeFrame(std::string("MHO\x01\x07", 5))},
        {"two requests in one connection",
         Platform::MakeFrame(HandOver::EncodeRequest(HandOver::RequestLoad)) +
             Platform::MakeFrame(HandOver::EncodeRequest(HandOver::RequestLoad))},
        {"oversized frame", std::string("\xff\xff\xff\x7f", 4) + std::string(100, 'a')},
        {"garbage", std::string(200, '\x01')},
    };
    for (const auto& c : cases)
    {
        const int fd = HandOverRawConnect();
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()))
            << c.name;
        // The listener closes the connection without an answer: the end of the stream, or a reset
        // where the request was not read to its end.
        ssize_t got = -1;
        int error = 0;
        EXPECT_TRUE(HandOverWaitFor([&] {
            char byte = 0;
            got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            error = errno;
            return !(got < 0 && error == EAGAIN);
        })) << c.name;
        EXPECT_TRUE(got == 0 || (got < 0 && error == ECONNRESET)) << c.name << ": " << got << " " << error;
        ::close(fd);
    }
    EXPECT_EQ(loads, 0);

    // More silent connections than it serves at once: they cannot keep a sender out, and each is
    // dropped after the request time-out while its client still holds it open.
    ASSERT_TRUE(HandOverWaitFor([&] { return listener.ConnectionCount() == 0; }));
    std::vector<int> silent;
    for (int i = 0; i < HandOver::MaxConnections + 3; ++i)
        silent.push_back(HandOverRawConnect());
    EXPECT_TRUE(HandOverWaitFor([&] { return listener.ConnectionCount() == HandOver::MaxConnections; }))
        << listener.ConnectionCount();
    auto sent = std::async(std::launch::async, [] { return Platform::SendHandOverLoad(); });
    EXPECT_TRUE(HandOverWaitFor([&] { return loads == 1; }));
    EXPECT_TRUE(sent.get());
    EXPECT_TRUE(HandOverWaitFor([&] { return listener.ConnectionCount() == 0; }, HandOver::RequestTimeoutMs + 30000))
        << listener.ConnectionCount();
    for (int fd : silent)
        ::close(fd);
}

TEST(HandOverChannel, ABurstOfSendersIsAnsweredWhole)
{
    // Each sender connects and sends its request at once, far more of them than the listener serves
    // at a time: it takes them in faster than it reads, and still answers every request that came.
    CHandOverListener listener;
    int loads = 0;
    ASSERT_EQ(listener.Listen(QStringLiteral("/x/"), [&] { ++loads; }), CLocalRpcListener::Result::Listening);
    constexpr int kSenders = 200;
    auto burst = std::async(std::launch::async, [] {
        const std::string request = Platform::MakeFrame(HandOver::EncodeRequest(HandOver::RequestLoad));
        std::vector<int> senders;
        for (int i = 0; i < kSenders; ++i)
        {
            const int fd = HandOverRawConnect();
            if (fd >= 0 && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
                senders.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
        }
        int answered = 0;
        for (int fd : senders)
        {
            pollfd ready{fd, POLLIN, 0};
            char byte = 0;
            answered += ::poll(&ready, 1, 20000) == 1 && ::recv(fd, &byte, 1, 0) == 1;
            ::close(fd);
        }
        return answered;
    });
    EXPECT_TRUE(HandOverWaitFor([&] { return burst.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                60000));
    EXPECT_EQ(burst.get(), kSenders);
    EXPECT_EQ(loads, kSenders);
}
