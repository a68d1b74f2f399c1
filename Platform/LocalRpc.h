// Calls between processes of one user over a local (Unix) socket: the framing, a strict reader and
// a writer of the little-endian values inside a frame, the client's channel and the server's
// listener. The COM-style activation (ComActivation.h) and the core server's proxy and stub build
// on it.
//
// A frame is a 4-byte little-endian length followed by that many bytes; a length above
// MaxFrameSize is never read nor sent. The first frame of a connection is the client's hello
// (class and interface it wants), answered by the server with an HRESULT; every later frame is a
// request answered by exactly one reply.
//
// Who may connect: the socket lives in the user's runtime folder, which must be the user's own and
// closed to everybody else (0700), the socket file itself is 0600, and the server also checks the
// peer's user id of every connection (SO_PEERCRED) and drops any other user's.
#pragma once

#include "PlatformExport.h"
#include "Variant.h"
#include "WinTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Platform
{
constexpr HRESULT RPC_E_TIMEOUT = static_cast<HRESULT>(0x8001011Fu);
constexpr HRESULT RPC_E_INVALID_DATA = static_cast<HRESULT>(0x8001010Fu);

namespace LocalRpc
{
// Largest frame a peer may send (1 MiB): a request or reply of the core is a few hundred bytes, the
// largest (a temperature-correction table) a few kilobytes.
constexpr size_t MaxFrameSize = 1u << 20;
constexpr size_t FrameHeaderSize = 4;
// The version of the hello; a server refuses a hello of another version.
constexpr uint8_t ProtocolVersion = 1;
} // namespace LocalRpc

// Appends values to a frame's payload.
class PLATFORM_EXPORT CWireWriter
{
public:
    void U8(uint8_t value) { m_data.push_back(static_cast<char>(value)); }
    void I32(int32_t value);
    void F64(double value);
    void Text(std::string_view text);
    void Value(const CVariant& value) { value.Serialize(m_data); }
    std::string& Data() { return m_data; }

private:
    std::string m_data;
};

// Reads the values of a payload front to back. Every read fails (and keeps failing) once the data
// ends early or a value is out of its bounds; AtEnd tells whether everything was consumed.
class PLATFORM_EXPORT CWireReader
{
public:
    explicit CWireReader(std::string_view data) : m_data(data) {}
    bool U8(uint8_t& value);
    bool I32(int32_t& value);
    bool F64(double& value);
    bool Text(std::string& text);
    bool Value(CVariant& value);
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_ok && m_data.empty(); }

private:
    bool Fail() { return m_ok = false; }
    std::string_view m_data;
    bool m_ok = true;
};

// The hello that opens a connection.
struct PLATFORM_EXPORT LocalRpcHello
{
    QString clsid;
    QString iid;

    std::string Encode() const;
    // Strict: magic, version, two texts, nothing after them.
    bool Decode(std::string_view payload);
};

// The client's end of a connection. One call at a time (the caller serialises); the socket is
// closed with the object.
class PLATFORM_EXPORT CLocalRpcChannel
{
public:
    explicit CLocalRpcChannel(int fd) : m_fd(fd) {}
    ~CLocalRpcChannel();
    CLocalRpcChannel(const CLocalRpcChannel&) = delete;
    CLocalRpcChannel& operator=(const CLocalRpcChannel&) = delete;

    // Connects to a server's socket; null when nobody listens there (a stale socket file included).
    static std::unique_ptr<CLocalRpcChannel> Connect(const QString& socketPath);

    // Sends one frame and waits for the answer frame: S_OK, RPC_E_DISCONNECTED when the server went
    // away (before or during the call; the channel stays broken), RPC_E_TIMEOUT after timeoutMs
    // (negative: no limit; the channel is broken then too), RPC_E_INVALID_DATA for an answer
    // longer than MaxFrameSize or a request too long to send.
    HRESULT Call(std::string_view request, std::string& reply, int timeoutMs = -1);
    bool IsBroken() const { return m_fd < 0; }
    int Descriptor() const { return m_fd; }

private:
    void Break();
    int m_fd;
};

// Whether a connection's peer may use a server of this user: only the same user id.
PLATFORM_EXPORT bool IsAllowedPeerUid(uid_t peerUid, uid_t serverUid);
// The peer's user id of a connected local socket (SO_PEERCRED); false when the system cannot tell.
PLATFORM_EXPORT bool PeerUid(int fd, uid_t& uid);
// The peer's process id of a connected local socket; -1 when the system cannot tell.
PLATFORM_EXPORT pid_t PeerPid(int fd);
// A folder fit for the sockets of this user: a real folder (no link) owned by the effective user
// and closed to group and others. why says what is wrong otherwise.
PLATFORM_EXPORT bool IsPrivateFolder(const QString& folder, QString* why = nullptr);

// Frame I/O on a non-blocking socket, for servers that poll many connections: reads what is there
// into buffer and cuts complete frames off its front.
enum class FrameStatus
{
    Complete,  // payload holds one frame
    Pending,   // more bytes are needed
    Oversized, // the header announces more than MaxFrameSize
};
PLATFORM_EXPORT FrameStatus TakeFrame(std::string& buffer, std::string& payload);
// The frame header followed by the payload (which must not exceed MaxFrameSize).
PLATFORM_EXPORT std::string MakeFrame(std::string_view payload);

// The server's listening socket at one path. Binding and removing the socket file are serialised
// between processes by a named lock, so two servers started at the same moment end with one
// listening (the second finds the first alive), a stale file left by a killed server is replaced,
// and a server that ends removes only its own file.
class PLATFORM_EXPORT CLocalRpcListener
{
public:
    enum class Result
    {
        Listening,
        AlreadyServed, // another live server listens at the path
        Failed
    };

    CLocalRpcListener() = default;
    ~CLocalRpcListener();
    CLocalRpcListener(const CLocalRpcListener&) = delete;
    CLocalRpcListener& operator=(const CLocalRpcListener&) = delete;

    Result Listen(const QString& socketPath, QString* why = nullptr);
    // Accepts one waiting connection (non-blocking, close-on-exec) and checks its peer: the new
    // descriptor, or -1 when the peer is refused (refused tells so) or accept failed (errno says
    // why: EAGAIN when none waits, EMFILE when the process has no descriptor left).
    int Accept(bool* refused = nullptr, uid_t* refusedUid = nullptr);
    // Removes the socket file (when it is still this listener's) and stops listening.
    void Close();
    int Descriptor() const { return m_fd; }
    const QString& Path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
} // namespace Platform
