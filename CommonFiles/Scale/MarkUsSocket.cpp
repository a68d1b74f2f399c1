/*
 * Opens a non-blocking TCP socket, connects it and trades one job request for one reply, cutting
 * its waits into slices of at most 50 ms so that Qt events run in between. The calls build on each
 * other: Create supplies the descriptor in m_fd, Connect may replace it by one of another address
 * family, and LoadJob sends and reads on it. The name lookup runs on a detached thread that shares
 * a small locked record with the waiting caller. LoadJob checks the reply step by step; a failing
 * step goes through Fail, which adds to m_errorText and the log, while m_lastError holds the
 * system's error number.
 */
#include "MarkUsSocket.h"

#include "ScaleTexts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Longest reply kept, as the controller's protocol allows.
constexpr int kMarkUsReplyCapacity = 1024;
// How often the window gets its events while waiting.
constexpr int kMarkUsPollSliceMs = 50;

// Statuses are compared as text, not as numbers. The success status "1" is not listed because
// LoadJob handles it before it searches here.
const char* const kMarkUsStatusTexts[][2] = {
    {"-1", "The system is turned off, currently offline, or failed to start"},
    {"-2", "File not found - the specified Job file does not exist"},
    {"-3", "The type associated with the request does not support the operation."},
    {"-4", "A command parameter value is out of range (too large or too small)."},
    {"-5", "System is busy - A new job cannot be loaded while another job is processed"},
    {"-6", ""},
    {"-100", "An undefined internal error has occurred."},
};

// Atomic, so the hook can be exchanged while another thread reads it; LookUp takes one copy and
// hands that to its thread.
std::atomic<CMarkUsSocket::NameLookup> g_markUsNameLookup{nullptr};

int SystemNameLookup(const char* host, const char* service, const addrinfo* hints, addrinfo** result)
{
    return ::getaddrinfo(host, service, hints, result);
}

// One name lookup on a thread of its own. The client waits for it only until its deadline; a
// lookup that ends later frees its own answer.
struct PendingLookup
{
    // Held whenever done, abandoned or found is touched, so that exactly one side ends up owning
    // the address list.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // Set by the waiting side when it gives up. It and done are never both true, as each side
    // checks the other's flag under the lock first.
    bool abandoned = false;
    addrinfo* found = nullptr;
};
} // namespace

void CMarkUsSocket::SetNameLookup(NameLookup lookup) { g_markUsNameLookup = lookup; }

CMarkUsSocket::CMarkUsSocket() : m_log(CTraceLog::GetInstance()->GetLogger("CMarkUsSocket", LOG_PARENT)) {}

CMarkUsSocket::~CMarkUsSocket()
{
    Close();
}

BOOL CMarkUsSocket::Create()
{
    // A repeated Create would otherwise leak the earlier descriptor.
    Close();
    // Non-blocking mode lets connect, send and recv return at once, so that all waiting happens in
    // WaitFor. IPv4 is tried when the system gives no IPv6 socket.
    m_fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
    {
        m_lastError = errno;
        return FALSE;
    }
    return TRUE;
}

void CMarkUsSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // -1 marks "no socket" and makes a second Close harmless; the system may already have given
    // the old number to another file.
    m_fd = -1;
}

void CMarkUsSocket::SetTimeouts(int connectMs, int replyMs, int pauseMs)
{
    m_connectTimeoutMs = connectMs;
    m_replyTimeoutMs = replyMs;
    m_pauseMs = pauseMs;
}

int CMarkUsSocket::WaitFor(short events, int timeoutMs)
{
    // A negative time is raised to 0, because QDeadlineTimer takes -1 as "never expires".
    QDeadlineTimer deadline(std::max(0, timeoutMs));
    for (;;)
    {
        pollfd entry{m_fd, events, 0};
        // With 120 ms left the slices are about 50, 50 and 20 ms. Once the time is up the slice is
        // 0 and poll only looks, so a socket that is ready is still noticed.
        const int slice = static_cast<int>(std::min<qint64>(kMarkUsPollSliceMs, deadline.remainingTime()));
        const int ready = ::poll(&entry, 1, slice);
        // An interrupted poll (EINTR) is no failure; it falls through to the deadline check and
        // polls again. On -1 errno is still that of poll, which ReceiveReply relies on.
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready > 0)
            return ready;
        if (deadline.hasExpired())
            return 0;
        // Timer and paint handlers run inside this call, in the middle of a Connect or LoadJob.
        // Without an application object there are no events to handle.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

addrinfo* CMarkUsSocket::LookUp(const QByteArray& host, const QByteArray& service, const QDeadlineTimer& deadline)
{
    // Shared ownership keeps the record alive for whichever side ends last, since the thread may
    // outlive this call and even the socket object.
    auto pending = std::make_shared<PendingLookup>();
    NameLookup lookup = g_markUsNameLookup.load();
    if (!lookup)
        lookup = SystemNameLookup;
    try
    {
        // Everything is captured by value and "this" is left out, because the detached thread must
        // not depend on the caller's objects.
        std::thread([pending, host, service, lookup] {
            addrinfo hints{};
            // Without a socket type getaddrinfo can list the same address once for each type, and
            // Connect would try it repeatedly.
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* found = nullptr;
            if (lookup(host.constData(), service.constData(), &hints, &found) != 0)
                found = nullptr;
            std::lock_guard<std::mutex> lock(pending->mutex);
            if (pending->abandoned)
            {
                // The caller has gone, so nobody else would free the list.
                if (found)
                    ::freeaddrinfo(found);
                return;
            }
            pending->found = found;
            pending->done = true;
            pending->finished.notify_all();
        }).detach();
    }
    catch (const std::system_error&)
    {
        return nullptr; // no thread to be had
    }
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(pending->mutex);
            const auto slice = std::chrono::milliseconds(std::min<qint64>(kMarkUsPollSliceMs, deadline.remainingTime()));
            pending->finished.wait_for(lock, slice, [&pending] { return pending->done; });
            // Tested before the deadline, so an answer that arrives in the last slice still
            // counts. The list now belongs to the caller, who frees it; it is null when the lookup
            // failed.
            if (pending->done)
                return pending->found;
            if (deadline.hasExpired())
            {
                pending->abandoned = true;
                return nullptr;
            }
        }
        // The lock is released by now, so the thread can deliver its answer while event handlers
        // run.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

BOOL CMarkUsSocket::Connect(const QString& address, int port)
{
    if (m_fd < 0)
        return FALSE;
    // The name lookup counts against the connect time-out: a resolver that does not answer must not
    // hold the operator.
    QDeadlineTimer deadline(std::max(0, m_connectTimeoutMs));
    const QByteArray host = address.trimmed().toUtf8();
    addrinfo* found = host.isEmpty() ? nullptr : LookUp(host, QByteArray::number(port), deadline);
    if (!found)
    {
        // LookUp returns null for both an unknown name and a time-out; only the deadline tells
        // them apart.
        m_lastError = deadline.hasExpired() ? ETIMEDOUT : EHOSTUNREACH;
        if (!host.isEmpty())
            m_log.Error("%s[%d] the marking controller's name '%s' %s", TRACE_FILE, __LINE__, host.constData(),
                        m_lastError == ETIMEDOUT ? "was not found in time" : "is unknown");
        return FALSE;
    }
    bool connected = false;
    // Tries the addresses in the resolver's order until one accepts. All of them share the one
    // deadline, so a silent first address can use up the time of the rest.
    for (addrinfo* entry = found; entry && !connected && !deadline.hasExpired(); entry = entry->ai_next)
    {
        // The socket of Create may be of the other family: take one that fits this address.
        int domain = AF_UNSPEC;
        socklen_t length = sizeof domain;
        ::getsockopt(m_fd, SOL_SOCKET, SO_DOMAIN, &domain, &length);
        if (domain != entry->ai_family)
        {
            const int fd = ::socket(entry->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                continue;
            ::close(m_fd);
            m_fd = fd;
        }
        if (::connect(m_fd, entry->ai_addr, entry->ai_addrlen) == 0)
        {
            connected = true;
            break;
        }
        // EINPROGRESS is the normal answer of a non-blocking connect; other errors rule out this
        // address at once.
        if (errno != EINPROGRESS)
        {
            m_lastError = errno;
            continue;
        }
        const int ready = WaitFor(POLLOUT, static_cast<int>(deadline.remainingTime()));
        // Stays the result when the wait ends without the socket becoming ready.
        int error = ETIMEDOUT;
        if (ready > 0)
        {
            // poll reports a refused connection as ready too, so only SO_ERROR tells whether the
            // connect succeeded (0) or why it failed.
            length = sizeof error;
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        }
        connected = error == 0;
        if (!connected)
        {
            m_lastError = error;
            // A socket whose connect failed cannot try again: start over with a fresh one.
            const int family = entry->ai_family;
            ::close(m_fd);
            m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        }
    }
    ::freeaddrinfo(found);
    if (!connected && m_fd >= 0 && deadline.hasExpired() && m_lastError == 0)
        m_lastError = ETIMEDOUT;
    return connected && m_fd >= 0 ? TRUE : FALSE;
}

QByteArray CMarkUsSocket::EscapePath(const QString& path)
{
    QByteArray escaped = path.toLatin1();
    // Backslashes must go first, or those added for the colons would be doubled as well. "C:\a"
    // becomes "C:\\a" and then "C\:\\a".
    escaped.replace("\\", "\\\\");
    escaped.replace(":", "\\:");
    return escaped;
}

bool CMarkUsSocket::StatusText(const QString& status, QString& text)
{
    for (const auto& entry : kMarkUsStatusTexts)
    {
        if (status == QLatin1String(entry[0]))
        {
            text = QString::fromLatin1(entry[1]);
            return true;
        }
    }
    return false;
}

void CMarkUsSocket::AddError(const QString& text, bool append)
{
    if (!append || m_errorText.isEmpty())
        m_errorText = text;
    else
        m_errorText += u'\n' + text;
}

void CMarkUsSocket::Fail(const QString& message)
{
    AddError(message, true);
    m_log.Error("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(message));
}

int CMarkUsSocket::ReceiveReply(QByteArray& buffer, const QDeadlineTimer& deadline, bool& expired)
{
    buffer.clear();
    expired = false;
    for (;;)
    {
        // Until the first bytes the whole time left; after them a short pause ends the reply, but
        // never beyond the deadline: a controller sending a byte now and then cannot hold the
        // program.
        const qint64 left = deadline.remainingTime();
        // With 28000 ms left and the default pause of 300 ms, the wait after the first bytes is
        // 300 ms; with 120 ms left it is 120 ms.
        const int waitMs = static_cast<int>(buffer.isEmpty() ? left : std::min<qint64>(m_pauseMs, left));
        const int ready = WaitFor(POLLIN, waitMs);
        if (ready < 0)
        {
            m_lastError = errno;
            // Bytes received before the failure are handed on as the reply, and LoadJob judges
            // whether they are usable.
            return buffer.isEmpty() ? -1 : static_cast<int>(buffer.size());
        }
        if (ready == 0)
        {
            // Nothing (more) in time. A reply cut off by the deadline is no reply.
            expired = !buffer.isEmpty() && deadline.hasExpired();
            break;
        }
        char chunk[kMarkUsReplyCapacity];
        // Stays above 0, because the loop ends as soon as the buffer is full.
        const qsizetype room = kMarkUsReplyCapacity - buffer.size();
        const ssize_t n = ::recv(m_fd, chunk, static_cast<size_t>(room), 0);
        if (n < 0)
        {
            // A socket reported as ready may still have nothing to read; the loop then waits again
            // within the same deadline.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            m_lastError = errno;
            return buffer.isEmpty() ? -1 : static_cast<int>(buffer.size());
        }
        if (n == 0)
            break; // the controller closed the connection
        buffer.append(chunk, n);
        if (buffer.contains('\n') || buffer.contains('\r') || buffer.size() >= kMarkUsReplyCapacity)
            break;
        // Needed although the wait is limited: a poll with no time left still reports waiting
        // data, so a steady sender could otherwise go on until the buffer is full.
        if (deadline.hasExpired())
        {
            expired = true;
            break;
        }
    }
    return static_cast<int>(buffer.size());
}

bool CMarkUsSocket::LoadJob(const QString& jobPath)
{
    const QByteArray command = QByteArray(kCommand) + ':' + EscapePath(jobPath);
    const QByteArray request = command + "\r\n";
    const QString commandText = QString::fromLatin1(command);
    // The request and the whole reply within the reply time-out.
    const QDeadlineTimer deadline(std::max(0, m_replyTimeoutMs));

    qsizetype sent = 0;
    while (m_fd >= 0 && sent < request.size())
    {
        // send may take only part of the request, so sent advances until all is out. MSG_NOSIGNAL
        // turns a connection closed by the controller into an error; otherwise SIGPIPE would by
        // default end the program.
        const ssize_t n = ::send(m_fd, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += n;
            continue;
        }
        if (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) &&
                                      WaitFor(POLLOUT, static_cast<int>(deadline.remainingTime())) > 0)))
            continue;
        m_lastError = n < 0 ? errno : ETIMEDOUT;
        break;
    }
    if (m_fd < 0 || sent < request.size())
    {
        if (m_fd < 0)
            m_lastError = EBADF;
        QString message = ScaleString(kTextMarkUsBadReply);
        message.replace(QLatin1String("LENGTH"), QString::number(-1));
        message.replace(QLatin1String("RESPONSE"), QString());
        Fail(message);
        return false;
    }

    QByteArray received;
    bool expired = false;
    const int n = ReceiveReply(received, deadline, expired);
    const qsizetype zero = received.indexOf('\0');
    const QString text = QString::fromLatin1(zero >= 0 ? received.left(zero) : received);
    // Also catches -1 for a failed read and 0 for silence, where expired stays false. n counts the
    // received bytes, including those after a zero byte that text leaves out.
    if (n < 4 || expired)
    {
        QString message = ScaleString(kTextMarkUsBadReply);
        message.replace(QLatin1String("LENGTH"), QString::number(n));
        message.replace(QLatin1String("RESPONSE"), text);
        Fail(message);
        return false;
    }
    QString reply = text;
    // Removes the line end, so that "LOADJOB:1" CR LF leaves the status "1" and not "1" CR.
    while (!reply.isEmpty() && reply.back().isSpace())
        reply.chop(1);
    const qsizetype colon = reply.indexOf(u':');
    if (colon < 0)
    {
        QString message = ScaleString(kTextMarkUsNoDelimiter);
        message.replace(QLatin1String("DELIMITER"), QStringLiteral(":"));
        message.replace(QLatin1String("RESPONSE"), reply);
        Fail(message);
        return false;
    }
    const QString receivedCommand = reply.left(colon);
    if (receivedCommand != QLatin1String(kCommand))
    {
        QString message = ScaleString(kTextMarkUsOtherCommand);
        message.replace(QLatin1String("EXPECTED_COMMAND"), QLatin1String(kCommand));
        message.replace(QLatin1String("RECEIVED_COMMAND"), receivedCommand);
        message.replace(QLatin1String("RESPONSE"), reply);
        Fail(message);
        return false;
    }
    // 8 is the length of "LOADJOB" plus the colon; the check above guarantees that the colon is at
    // index 7. The number has to follow kCommand if that changes.
    const QString status = reply.mid(8);
    // Tested before the status is compared, so "1;2" is reported as having too many parts.
    if (status.contains(u';'))
    {
        QString message = ScaleString(kTextMarkUsTooManyParts);
        message.replace(QLatin1String("COMMAND"), commandText);
        message.replace(QLatin1String("RESPONSE"), status);
        Fail(message);
        return false;
    }
    if (status == QLatin1String("1"))
    {
        m_log.Debug("received success response %s for command '%s'", qUtf8Printable(status), qUtf8Printable(commandText));
        return true;
    }
    QString statusText;
    QString message;
    if (StatusText(status, statusText))
    {
        message = ScaleString(kTextMarkUsCommandFailed);
        message.replace(QLatin1String("COMMAND"), commandText);
        message.replace(QLatin1String("ERROR"), statusText);
    }
    else
    {
        message = ScaleString(kTextMarkUsUnknownStatus);
        message.replace(QLatin1String("COMMAND"), commandText);
        message.replace(QLatin1String("STATUS"), status);
    }
    Fail(message);
    return false;
}
