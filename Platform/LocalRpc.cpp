/*
 * Moves length-prefixed frames over Unix stream sockets, with a blocking client side and a
 * non-blocking server side. A client gets a channel from Connect, and each Call frames the request
 * with MakeFrame and reads one frame back. A server claims a path with Listen, takes peers of its
 * own user from Accept, and cuts requests with TakeFrame out of a buffer that its caller fills.
 * CWireWriter and CWireReader must handle the fields of a payload in the same order, since
 * integers, doubles and texts carry no type mark.
 */
#include "LocalRpc.h"

#include "LittleEndian.h"
#include "NamedMutex.h"
#include "ProgramInfo.h"

#include <QFile>
#include <QFileInfo>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform
{
namespace
{
constexpr char kHelloMagic[4] = {'M', 'R', 'P', 'C'};
constexpr int kBindLockTimeoutMs = 10000;

uint32_t FrameLength(const char* header) { return static_cast<uint32_t>(LittleEndian::Get(header, 4)); }

bool SocketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The >= keeps a byte for the terminating zero: of the 108 bytes sun_path has on Linux, a path
    // may fill 107. Listen passes sun_path to lstat, chmod and unlink as a C string, so that zero
    // must be there.
    if (encoded.isEmpty() || static_cast<size_t>(encoded.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    return true;
}

// Milliseconds left until a deadline (-1: no deadline).
int Remaining(std::chrono::steady_clock::time_point deadline, bool limited)
{
    // The result goes to poll, which waits without limit on a negative value and returns at once
    // on 0. A deadline that has passed must therefore give 0, not the negative difference.
    if (!limited)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Only the file name enters the lock's name: "handover.sock" gives "handover.sock.bind". Listen
// and Close must both take the name from here, or they would not exclude each other.
QString BindLockName(const QString& socketPath) { return QFileInfo(socketPath).fileName() + QStringLiteral(".bind"); }
} // namespace

void CWireWriter::I32(int32_t value) { LittleEndian::Put(m_data, static_cast<uint32_t>(value), 4); }

void CWireWriter::F64(double value) { LittleEndian::Put(m_data, std::bit_cast<uint64_t>(value), 8); }

void CWireWriter::Text(std::string_view text) { LittleEndian::PutBlob(m_data, text); }

// m_ok stays false after a failed read, so a caller can chain reads with || and test the result
// once, as LocalRpcHello::Decode does.
bool CWireReader::U8(uint8_t& value)
{
    if (!m_ok || m_data.empty())
        return Fail();
    value = static_cast<uint8_t>(m_data[0]);
    m_data.remove_prefix(1);
    return true;
}

bool CWireReader::I32(int32_t& value)
{
    uint64_t raw = 0;
    if (!m_ok || !LittleEndian::Take(m_data, 4, raw))
        return Fail();
    // The bytes FF FF FF FF arrive as 4294967295 in raw; the casts turn that back into -1.
    value = static_cast<int32_t>(static_cast<uint32_t>(raw));
    return true;
}

bool CWireReader::F64(double& value)
{
    uint64_t raw = 0;
    if (!m_ok || !LittleEndian::Take(m_data, 8, raw))
        return Fail();
    value = std::bit_cast<double>(raw);
    return true;
}

bool CWireReader::Text(std::string& text)
{
    if (!m_ok || !LittleEndian::TakeBlob(m_data, LocalRpc::MaxFrameSize, text))
        return Fail();
    return true;
}

bool CWireReader::Value(CVariant& value)
{
    if (!m_ok || !value.Deserialize(m_data, LocalRpc::MaxFrameSize))
        return Fail();
    return true;
}

std::string LocalRpcHello::Encode() const
{
    CWireWriter writer;
    // The magic goes out bare, without the length that Text writes. A hello with two empty texts
    // has 4 + 1 + 4 + 4 = 13 bytes.
    writer.Data().append(kHelloMagic, sizeof kHelloMagic);
    writer.U8(LocalRpc::ProtocolVersion);
    writer.Text(clsid.toStdString());
    writer.Text(iid.toStdString());
    return std::move(writer.Data());
}

bool LocalRpcHello::Decode(std::string_view payload)
{
    if (payload.size() < sizeof kHelloMagic || payload.substr(0, sizeof kHelloMagic) != std::string_view(kHelloMagic, 4))
        return false;
    CWireReader reader(payload.substr(sizeof kHelloMagic));
    uint8_t version = 0;
    std::string cls;
    std::string itf;
    // The reads follow the order of Encode. The version is tested before the texts, so the layout
    // of another version is not interpreted. The limit of 64 counts UTF-8 bytes, not characters.
    if (!reader.U8(version) || version != LocalRpc::ProtocolVersion || !reader.Text(cls) || !reader.Text(itf) ||
        !reader.AtEnd() || cls.size() > 64 || itf.size() > 64)
        return false;
    // Assigned only after every check has passed, so a refused hello leaves both fields as they
    // were.
    clsid = QString::fromStdString(cls);
    iid = QString::fromStdString(itf);
    return true;
}

CLocalRpcChannel::~CLocalRpcChannel() { Break(); }

void CLocalRpcChannel::Break()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // The -1 marks the channel as broken and keeps the destructor from closing the number again,
    // which may belong to another file by then.
    m_fd = -1;
}

std::unique_ptr<CLocalRpcChannel> CLocalRpcChannel::Connect(const QString& socketPath)
{
    sockaddr_un address;
    if (!SocketAddress(socketPath, address))
        return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<CLocalRpcChannel>(fd);
}

HRESULT CLocalRpcChannel::Call(std::string_view request, std::string& reply, int timeoutMs)
{
    if (m_fd < 0)
        return RPC_E_DISCONNECTED;
    // Refused before a byte is sent, so the channel stays usable, unlike after the failures
    // further down.
    if (request.size() > LocalRpc::MaxFrameSize)
        return RPC_E_INVALID_DATA;
    const bool limited = timeoutMs >= 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);

    // Both parts in one write: a request usually leaves in one segment.
    const std::string frame = MakeFrame(request);
    size_t sent = 0;
    while (sent < frame.size())
    {
        // The socket may take only part of the frame, and sent tells where to go on. Without
        // MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE, which ends the process by
        // default.
        const ssize_t n = ::send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        Break();
        return RPC_E_DISCONNECTED;
    }

    char header[LocalRpc::FrameHeaderSize];
    size_t received = 0;
    size_t length = 0;
    bool haveHeader = false;
    // One loop reads both parts, with received counting within the current one. The header 05 00
    // 00 00 sets length to 5, sizes reply to 5 and restarts received at 0. No recv asks for more
    // than the current part lacks, so nothing beyond the frame is consumed.
    while (true)
    {
        const size_t wanted = haveHeader ? length : sizeof header;
        if (received == wanted)
        {
            if (haveHeader)
                return S_OK;
            length = FrameLength(header);
            // Tested before reply is resized, because a 4-byte length can announce almost 4 GiB.
            if (length > LocalRpc::MaxFrameSize)
            {
                Break();
                return RPC_E_INVALID_DATA;
            }
            reply.resize(length);
            haveHeader = true;
            received = 0;
            if (length == 0)
                return S_OK;
            continue;
        }
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, Remaining(deadline, limited));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
        {
            // Frames carry no number that ties a reply to its request. If the channel stayed open,
            // a late answer would be taken for the reply to the next call.
            Break();
            return RPC_E_TIMEOUT;
        }
        char* target = haveHeader ? reply.data() + received : header + received;
        const ssize_t n = ::recv(m_fd, target, wanted - received, 0);
        if (n > 0)
        {
            received += static_cast<size_t>(n);
            continue;
        }
        // recv returns 0 when the peer has closed; errno says nothing then, and the call ends as
        // disconnected below.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        Break();
        return RPC_E_DISCONNECTED;
    }
}

// Plain equality makes no exception for root: a server running as user 1000 refuses a peer with
// uid 0.
bool IsAllowedPeerUid(uid_t peerUid, uid_t serverUid) { return peerUid == serverUid; }

bool PeerUid(int fd, uid_t& uid)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    uid = credentials.uid;
    return true;
}

pid_t PeerPid(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return -1;
    return credentials.pid;
}

bool IsPrivateFolder(const QString& folder, QString* why)
{
    // lstat does not follow links, so a link to a suitable folder fails the S_ISDIR test. Owner
    // and mode are looked at only after lstat has filled info. Mode 0750 leaves 050 after the mask
    // 077 and is refused; 0700 leaves 0 and passes.
    struct stat info{};
    QString problem;
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        problem = QStringLiteral("%1 does not exist").arg(folder);
    else if (!S_ISDIR(info.st_mode))
        problem = QStringLiteral("%1 is not a folder").arg(folder);
    else if (info.st_uid != ::geteuid())
        problem = QStringLiteral("%1 belongs to user %2").arg(folder).arg(info.st_uid);
    else if ((info.st_mode & 077) != 0)
        problem = QStringLiteral("%1 is open to other users (mode %2)").arg(folder).arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'));
    // On success *why becomes empty, so an older text does not linger there.
    if (why)
        *why = problem;
    return problem.isEmpty();
}

// One read can bring several frames, so call this until it no longer returns Complete. From 02 00
// 00 00 'a' 'b' 03 it takes "ab" and leaves 03 as the start of the next header. Pending and
// Oversized change neither buffer nor payload.
FrameStatus TakeFrame(std::string& buffer, std::string& payload)
{
    if (buffer.size() < LocalRpc::FrameHeaderSize)
        return FrameStatus::Pending;
    const uint32_t length = FrameLength(buffer.data());
    if (length > LocalRpc::MaxFrameSize)
        return FrameStatus::Oversized;
    if (buffer.size() < LocalRpc::FrameHeaderSize + length)
        return FrameStatus::Pending;
    payload.assign(buffer, LocalRpc::FrameHeaderSize, length);
    buffer.erase(0, LocalRpc::FrameHeaderSize + length);
    return FrameStatus::Complete;
}

std::string MakeFrame(std::string_view payload)
{
    std::string frame;
    frame.reserve(LocalRpc::FrameHeaderSize + payload.size());
    LittleEndian::Put(frame, payload.size(), 4);
    frame.append(payload);
    return frame;
}

CLocalRpcListener::~CLocalRpcListener() { Close(); }

CLocalRpcListener::Result CLocalRpcListener::Listen(const QString& socketPath, QString* why)
{
    // Gives up a socket this object already listens at; otherwise the probe below would reach it
    // and report AlreadyServed. Close takes the bind lock itself, so it has to run before the lock
    // is taken here.
    Close();
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return Result::Failed;
    };
    QString problem;
    if (!IsPrivateFolder(QFileInfo(socketPath).absolutePath(), &problem))
        return fail(problem);
    sockaddr_un address;
    if (!SocketAddress(socketPath, address))
        return fail(QStringLiteral("socket path too long: %1").arg(socketPath));

    // Held until the function returns. Between bind and listen a socket refuses connections, so
    // without the lock another starting server would take it for a stale file and unlink it.
    CNamedMutex bindLock(BindLockName(socketPath));
    CNamedMutexLock held(bindLock, kBindLockTimeoutMs);
    if (!held.IsLocked())
        return fail(QStringLiteral("lock %1 not taken").arg(bindLock.Name()));

    struct stat existing{};
    if (::lstat(address.sun_path, &existing) == 0)
    {
        if (!S_ISSOCK(existing.st_mode))
            return fail(QStringLiteral("%1 exists and is no socket").arg(socketPath));
        // The probing channel is closed at once, so the live server sees a connection that ends
        // without sending a frame.
        if (CLocalRpcChannel::Connect(socketPath))
            return Result::AlreadyServed;
        // Nobody answers: the file of a server that was killed.
        ::unlink(address.sun_path);
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // The mode is set before listen, so no connection can succeed while the file still has the
    // permissions the umask gave it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 64) != 0)
    {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return fail(QStringLiteral("cannot listen at %1: %2").arg(socketPath, QString::fromLocal8Bit(std::strerror(error))));
    }
    // Device and inode identify the file just bound; Close compares them with what it finds at the
    // path.
    struct stat own{};
    ::lstat(address.sun_path, &own);
    m_fd = fd;
    m_path = socketPath;
    m_device = own.st_dev;
    m_inode = own.st_ino;
    return Result::Listening;
}

int CLocalRpcListener::Accept(bool* refused, uid_t* refusedUid)
{
    if (refused)
        *refused = false;
    if (m_fd < 0)
        return -1;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return -1;
    // Stays 0 when the peer's credentials cannot be read, and refusedUid then reports 0 as well.
    uid_t uid = 0;
    if (!PeerUid(fd, uid) || !IsAllowedPeerUid(uid, ::geteuid()))
    {
        ::close(fd);
        if (refused)
            *refused = true;
        if (refusedUid)
            *refusedUid = uid;
        return -1;
    }
    return fd;
}

void CLocalRpcListener::Close()
{
    // Makes a repeated Close do nothing, such as the destructor's after an explicit one.
    if (m_fd < 0)
        return;
    {
        // The file goes before the socket closes, and only while it is still ours: a successor
        // may already have replaced it.
        CNamedMutex bindLock(BindLockName(m_path));
        CNamedMutexLock held(bindLock, kBindLockTimeoutMs);
        struct stat info{};
        const QByteArray path = QFile::encodeName(m_path);
        if (::lstat(path.constData(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode)
            ::unlink(path.constData());
    }
    ::close(m_fd);
    m_fd = -1;
}
} // namespace Platform
