#include "HandOverChannel.h"

#include "ProgramInfo.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace Platform
{
namespace
{
const char kHandOverMagic[] = {'M', 'H', 'O'};
constexpr uint8_t kHandOverVersion = 1;
constexpr uint8_t kHandOverAccepted = 0;
// A request is a handful of bytes: more than this in one connection is no request.
constexpr size_t kHandOverMaxBuffered = 64;

bool HandOverCall(HandOver::Request request, std::string& reply, int timeoutMs)
{
    const QString path = HandOver::SocketPath();
    if (path.isEmpty())
        return false;
    std::unique_ptr<CLocalRpcChannel> channel = CLocalRpcChannel::Connect(path);
    if (!channel)
        return false;
    if (FAILED(channel->Call(HandOver::EncodeRequest(request), reply, timeoutMs)))
        return false;
    uint8_t status = 0xFF;
    CWireReader reader(reply);
    if (!reader.U8(status) || status != kHandOverAccepted)
        return false;
    reply.erase(0, 1);
    return true;
}
} // namespace

namespace HandOver
{
QString SocketPath()
{
    const QString folder = RuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/handover.sock");
}

std::string EncodeRequest(Request request)
{
    std::string payload(kHandOverMagic, sizeof kHandOverMagic);
    payload.push_back(static_cast<char>(kHandOverVersion));
    payload.push_back(static_cast<char>(request));
    return payload;
}

bool DecodeRequest(std::string_view payload, Request& request)
{
    if (payload.size() != sizeof kHandOverMagic + 2 ||
        payload.substr(0, sizeof kHandOverMagic) != std::string_view(kHandOverMagic, sizeof kHandOverMagic) ||
        static_cast<uint8_t>(payload[3]) != kHandOverVersion)
        return false;
    const auto kind = static_cast<uint8_t>(payload[4]);
    if (kind != RequestProgramFolder && kind != RequestLoad)
        return false;
    request = static_cast<Request>(kind);
    return true;
}
} // namespace HandOver

struct CHandOverListener::Connection
{
    int fd = -1;
    uint64_t serial = 0; // accept order
    bool dropping = false;
    std::string buffer;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;

    ~Connection()
    {
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

CHandOverListener::CHandOverListener(QObject* parent) : QObject(parent) {}

CHandOverListener::~CHandOverListener() { Close(); }

CLocalRpcListener::Result CHandOverListener::Listen(const QString& programFolder, std::function<void()> onLoad,
                                                    QString* why)
{
    Close();
    const QString path = HandOver::SocketPath();
    if (path.isEmpty())
    {
        if (why)
            RuntimeFolder(why);
        return CLocalRpcListener::Result::Failed;
    }
    const CLocalRpcListener::Result result = m_listener.Listen(path, why);
    if (result != CLocalRpcListener::Result::Listening)
        return result;
    m_programFolder = programFolder;
    m_onLoad = std::move(onLoad);
    m_notifier = new QSocketNotifier(m_listener.Descriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { AcceptWaiting(); });
    return result;
}

void CHandOverListener::Close()
{
    m_connections.clear();
    delete m_notifier;
    m_notifier = nullptr;
    m_listener.Close();
}

void CHandOverListener::AcceptWaiting()
{
    // Loads accepted while room was made; they run once the waiting connections are taken in.
    int loads = 0;
    while (true)
    {
        bool refused = false;
        const int fd = m_listener.Accept(&refused);
        if (fd < 0)
        {
            // Another user's connection was refused and closed: look for the next one. Otherwise
            // none is waiting (or the process has no descriptor left; the notifier comes again).
            if (refused)
                continue;
            break;
        }
        if (m_connections.size() >= static_cast<size_t>(HandOver::MaxConnections))
            loads += MakeRoom();
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->serial = ++m_acceptCount;
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection->notifier.get(), &QSocketNotifier::activated, this, [this, fd] { ReadFrom(fd); });
        connection->deadline = std::make_unique<QTimer>();
        connection->deadline->setSingleShot(true);
        connect(connection->deadline.get(), &QTimer::timeout, this, [this, fd] { Drop(fd); });
        connection->deadline->start(HandOver::RequestTimeoutMs);
        m_connections[fd] = std::move(connection);
    }
    for (; loads > 0 && m_onLoad; --loads)
        m_onLoad();
}

int CHandOverListener::MakeRoom()
{
    // A burst of senders is accepted faster than the event loop reads them: what has arrived on the
    // connections is read first, and each whole request answered. Only when none of them has sent
    // a whole request does the one that has waited longest go: connections that send nothing
    // cannot keep a sender's request out.
    int loads = 0;
    for (const auto& [fd, connection] : m_connections)
        if (!connection->dropping && Serve(fd))
            ++loads;
    std::erase_if(m_connections, [](const auto& entry) { return entry.second->dropping; });
    if (m_connections.size() >= static_cast<size_t>(HandOver::MaxConnections))
    {
        auto oldest = m_connections.begin();
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
            if (it->second->serial < oldest->second->serial)
                oldest = it;
        m_connections.erase(oldest);
    }
    return loads;
}

void CHandOverListener::Drop(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end() || it->second->dropping)
        return;
    Connection& connection = *it->second;
    connection.dropping = true;
    connection.notifier->setEnabled(false);
    connection.deadline->stop();
    // Not from inside the connection's own notifier call: it is deleted with the connection. By
    // then the connection may have made room for another one under the same descriptor.
    QTimer::singleShot(0, this, [this, fd, serial = connection.serial] {
        if (const auto found = m_connections.find(fd); found != m_connections.end() && found->second->serial == serial)
            m_connections.erase(found);
    });
}

void CHandOverListener::ReadFrom(int fd)
{
    if (Serve(fd) && m_onLoad)
        m_onLoad();
}

bool CHandOverListener::Serve(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end() || it->second->dropping)
        return false;
    Connection& connection = *it->second;
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return false;
    if (n <= 0 || connection.buffer.size() + static_cast<size_t>(n) > kHandOverMaxBuffered)
    {
        Drop(fd);
        return false;
    }
    connection.buffer.append(chunk, static_cast<size_t>(n));
    std::string payload;
    const FrameStatus status = TakeFrame(connection.buffer, payload);
    if (status == FrameStatus::Pending)
        return false;
    HandOver::Request request{};
    if (status != FrameStatus::Complete || !connection.buffer.empty() || !HandOver::DecodeRequest(payload, request))
    {
        Drop(fd);
        return false;
    }
    CWireWriter reply;
    reply.U8(kHandOverAccepted);
    if (request == HandOver::RequestProgramFolder)
        reply.Text(m_programFolder.toStdString());
    const std::string frame = MakeFrame(reply.Data());
    // The answer is a few bytes on a fresh socket: it goes out in one write or not at all.
    const bool answered = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    Drop(fd);
    return answered && request == HandOver::RequestLoad;
}

bool FindHandOverReceiver(QString& programFolder, int timeoutMs)
{
    std::string reply;
    if (!HandOverCall(HandOver::RequestProgramFolder, reply, timeoutMs))
        return false;
    std::string folder;
    CWireReader reader(reply);
    if (!reader.Text(folder) || !reader.AtEnd() || folder.empty())
        return false;
    programFolder = QString::fromStdString(folder);
    if (!programFolder.endsWith(QLatin1Char('/')))
        programFolder += QLatin1Char('/');
    return true;
}

bool SendHandOverLoad(int timeoutMs)
{
    std::string reply;
    return HandOverCall(HandOver::RequestLoad, reply, timeoutMs) && reply.empty();
}
} // namespace Platform
