/*
 * Runs the core server: a single poll loop accepts local socket connections, reads framed
 * requests, runs them on the connection's own calculation object and sends the replies. A
 * connection starts with a hello naming class and interface; the object created for it counts as a
 * lock, and outside a service the process ends some time after the last lock is gone. Signals
 * reach the same loop through a pipe, so they are handled between requests. Init comes first, then
 * Start, which wraps Run in status reports when a service manager started the process. The
 * remaining methods install and remove the service unit and the registration.
 */
#include "CoreServiceModule.h"

#include "AtomicFile.h"
#include "ComActivation.h"
#include "ConsolePrompt.h"
#include "CoreLog.h"
#include "CoreRegistration.h"
#include "CoreWire.h"
#include "EventLog.h"
#include "ProgramInfo.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Mirentol32Core;

namespace
{
// The most one recv takes, and also the capacity above which CountInput frees an emptied input
// buffer.
constexpr size_t kReadChunk = 64 * 1024;

// The self-pipe that carries signals into the loop.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where few functions are allowed; write is one of them. errno is restored
// because the interrupted code may be about to test it. The pipe does not block, so a full one
// loses the byte instead of hanging the process.
extern "C" void OnSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

// The descriptors the process may still open: the limit less those open below it (descriptors
// inherited above the limit take no number a new one could get).
size_t FreeDescriptors()
{
    rlimit limit{};
    // An unknown, unlimited or huge limit counts as INT_MAX, which keeps the arithmetic below in
    // range.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    const auto numbers = static_cast<long long>(limit.rlim_cur);
    long long open = 0;
    // The listing's own descriptor counts too, which errs on the safe side.
    for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
    {
        bool number = false;
        const long long fd = entry.toLongLong(&number);
        // With a limit of 1024 and the descriptors 0 to 9 and 2000 listed, ten are counted and
        // 1014 remain.
        open += number && fd < numbers;
    }
    return static_cast<size_t>(std::max(0LL, numbers - open));
}

void InstallSignalHandlers()
{
    // The pipe is made once and kept for a further Run. If it cannot be made, the signals keep
    // their default action, and poll skips the negative descriptor.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls such as recv resume by themselves. poll is not among them: it returns
    // EINTR, which the loop allows for.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}
} // namespace

// State of one client. Bytes collect in the input until a frame is complete, and the reply leaves
// through the output. A null object means that the hello is still to come, which is how
// HandleFrame tells it from a request.
struct CCoreServiceModule::Connection
{
    // Owned by the connection and closed in CloseConnection.
    int fd = -1;
    std::string input;
    // The unsent rest of a reply. While it is not empty, the loop waits for writing only and no
    // further request is run.
    std::string output;
    std::unique_ptr<IMirentol32_CoreBase> object;
    // Set with a refused hello, so that the client still receives the HRESULT before the
    // connection closes.
    bool closeWhenFlushed = false;
    int id = 0;
    // Start of the time allowed for the hello.
    std::chrono::steady_clock::time_point connected;
    // Since when the input holds an unfinished request, and how many of its bytes are booked.
    std::chrono::steady_clock::time_point pendingSince;
    // This connection's share of m_pendingInput. The two must change together, because closing
    // subtracts this number from the total.
    size_t counted = 0;
    // Closed by a limit: closed for good at the next sweep.
    bool dropped = false;
};

CCoreServiceModule::CCoreServiceModule() : m_logger(CoreLogger("Mirentol32_Core")) {}

CCoreServiceModule::~CCoreServiceModule()
{
    while (!m_connections.empty())
        CloseConnection(m_connections.size() - 1);
}

void CCoreServiceModule::Init(ObjectFactory factory)
{
    m_factory = std::move(factory);
    m_serviceName = QString::fromLatin1(ServiceName);
    // Only an assumption, which Start takes back when there is no notify socket.
    m_service = true;
    m_status = ServiceStatus();
}

void CCoreServiceModule::Start()
{
    if (m_service)
    {
        // The service manager of a notify service hands its socket over; a process started by
        // hand has none and runs as a local server.
        m_notifySocket = qEnvironmentVariable("NOTIFY_SOCKET");
        ::unsetenv("NOTIFY_SOCKET");
        // From here on m_service also decides whether the process may end when idle and whether
        // events go to the event log or to standard output.
        if (m_notifySocket.isEmpty())
            m_service = false;
    }
    if (m_service)
        ServiceMain();
    else
        Run();
}

void CCoreServiceModule::ServiceMain()
{
    m_status.currentState = SERVICE_START_PENDING;
    SetServiceState(SERVICE_START_PENDING);
    // Cleared before Run, which sets it to 1 when it cannot serve.
    m_status.win32ExitCode = 0;
    m_status.checkPoint = 0;
    m_status.waitHint = 0;
    Run();
    SetServiceState(SERVICE_STOPPED);
    LogServiceEvent("Dienst angehalten");
}

void CCoreServiceModule::Run()
{
    InstallSignalHandlers();
    QString why;
    // Captures the reason by reference, so it must be called after the failing step has filled it
    // in.
    const auto cannotServe = [this, &why] {
        m_logger.Error("%s[%d] cannot serve the class: %s", TRACE_FILE, __LINE__, qPrintable(why));
        std::fprintf(stderr, "Mirentol32_Core: %s\n", qPrintable(why));
        m_status.win32ExitCode = 1;
    };
    // The socket goes into the runtime folder only once that folder has passed its check.
    if (Platform::RuntimeFolder(&why).isEmpty())
        return cannotServe();
    const QString socketPath = Platform::LocalServerSocketPath(QString::fromLatin1(Clsid));
    switch (m_listener.Listen(socketPath, &why))
    {
    case Platform::CLocalRpcListener::Result::Listening:
        break;
    case Platform::CLocalRpcListener::Result::AlreadyServed:
        // Not a failure: unlike the Failed case, it leaves the exit code alone.
        m_logger.Info("%s[%d] another server already serves %s; ending", TRACE_FILE, __LINE__,
                      qPrintable(socketPath));
        return;
    case Platform::CLocalRpcListener::Result::Failed:
        return cannotServe();
    }
    // Counted after the signal pipe and the listening socket are open, so both are already
    // deducted. However tight the limit, one connection stays allowed.
    const size_t free = FreeDescriptors();
    m_connectionLimit = free > static_cast<size_t>(DescriptorReserve) ? free - DescriptorReserve : 1;
    LogServiceEvent("Dienst gestartet");
    // READY is sent only now that the socket listens, so whatever waits for the service finds it
    // able to take connections.
    if (m_service)
        SetServiceState(SERVICE_RUNNING);
    // A server started on demand may end even if no client ever comes. One started by hand gets
    // its time limit from Unlock, after its last object is gone.
    m_idleLimited = !m_service && m_startedByActivation;
    m_idleDeadline = std::chrono::steady_clock::now() + UnusedStartLimit;

    m_quit = false;
    std::vector<pollfd> polls;
    while (!m_quit)
    {
        // Marking and sweeping come before the poll list is built, so entry i + 2 belongs to
        // connection i for the whole round.
        const int helloWait = MarkSilentConnections();
        CloseDroppedConnections();
        polls.clear();
        polls.push_back({g_signalPipe[0], POLLIN, 0});
        // While accepting is paused no events are asked for; otherwise the queued connections
        // would make every poll return at once and the loop would spin.
        polls.push_back({m_listener.Descriptor(), static_cast<short>(m_acceptPaused ? 0 : POLLIN), 0});
        // Either reading or writing, never both: a client that does not fetch its reply is not
        // read from, so its requests cannot pile up here.
        for (const auto& connection : m_connections)
            polls.push_back({connection->fd, static_cast<short>(connection->output.empty() ? POLLIN : POLLOUT), 0});
        int timeout = -1;
        if (m_idleLimited && m_lockCount == 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_idleDeadline -
                                                                                     std::chrono::steady_clock::now());
            // The cast rounds down, so one is added: 12.7 ms left give 13, and poll wakes after
            // the deadline instead of just before it.
            timeout = left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
        }
        // The nearer deadline wins, and -1 stands for none: with no idle limit and 500 ms left for
        // a hello, the wait is 500.
        if (helloWait >= 0 && (timeout < 0 || helloWait < timeout))
            timeout = helloWait;
        const int ready = ::poll(polls.data(), polls.size(), timeout);
        // After EINTR the round goes on without reading anything; the signal's byte is in the pipe
        // and is found by the next poll.
        if (ready < 0 && errno != EINTR)
        {
            m_logger.Error("%s[%d] poll failed: %s", TRACE_FILE, __LINE__, std::strerror(errno));
            break;
        }
        if (ready > 0)
        {
            if (polls[0].revents)
                HandleSignals();
            // Connections first (their indexes match polls from 2 on), from the back so that
            // closing one leaves the others' indexes alone.
            for (size_t i = m_connections.size(); i-- > 0;)
            {
                const short events = polls[i + 2].revents;
                if (!events)
                    continue;
                Connection& connection = *m_connections[i];
                // Handling another connection in this round may have dropped this one. It is still
                // in the vector, because removing it there would shift the indexes.
                if (connection.dropped)
                    continue;
                bool keep = true;
                // Hang-up and error are answered by reading: recv then delivers the remaining
                // bytes, the end or the error.
                if (events & POLLOUT)
                    keep = FlushConnection(connection);
                else if (events & (POLLIN | POLLHUP | POLLERR))
                    keep = ReadConnection(connection);
                // Must follow every read or flush, as both change the input; the limit check and a
                // later close rely on the booked size.
                CountInput(connection);
                if (m_pendingInput > PendingInputLimit)
                    LimitPendingInput();
                // Closes after a failure, after being dropped by the limit, or once a refusal has
                // been sent in full.
                if (!keep || connection.dropped || (connection.closeWhenFlushed && connection.output.empty()))
                    CloseConnection(i);
            }
            CloseDroppedConnections();
            // Comes after the walk, because new connections are appended and have no entry in this
            // round's poll list.
            if (polls[1].revents)
                AcceptConnections();
        }
        if (m_idleLimited && m_lockCount == 0 && std::chrono::steady_clock::now() >= m_idleDeadline)
        {
            // A client that connected in the meantime keeps the server.
            AcceptConnections();
            // Connections that have not said hello yet count here as well, although they hold no
            // lock.
            if (m_connections.empty())
            {
                m_logger.Trace("%s[%d] no object left: ending", TRACE_FILE, __LINE__);
                m_quit = true;
            }
            else
                m_idleDeadline = std::chrono::steady_clock::now() + LastReleaseGrace;
        }
    }
    // Closed first, so that no new client can arrive while the remaining ones are being closed.
    m_listener.Close();
    while (!m_connections.empty())
        CloseConnection(m_connections.size() - 1);
}

// Empties the pipe, one byte per signal. SIGTERM and SIGINT become control 1, which stops the
// server; SIGHUP, number 1, becomes 129, which is only logged.
void CCoreServiceModule::HandleSignals()
{
    unsigned char signal = 0;
    while (::read(g_signalPipe[0], &signal, 1) == 1)
    {
        if (signal == SIGTERM || signal == SIGINT)
            ServiceControlHandler(1);
        else
            ServiceControlHandler(128 + signal);
    }
}

void CCoreServiceModule::ServiceControlHandler(int control)
{
    switch (control)
    {
    case 1:
        Stop();
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        break;
    default:
        LogServiceEvent("Fehlerhafte Dienstanforderung");
        break;
    }
}

// Only sets the flag: the current round still finishes, including requests already reported by
// poll, and then Run leaves its loop.
void CCoreServiceModule::Stop()
{
    m_logger.Trace("%s[%d] stop requested", TRACE_FILE, __LINE__);
    if (m_service)
        SetServiceState(SERVICE_STOP_PENDING);
    m_quit = true;
}

// Takes waiting connections until Accept yields no descriptor or the limit is reached. A pause set
// here lasts until CloseConnection lifts it.
void CCoreServiceModule::AcceptConnections()
{
    static int nextId = 0;
    while (true)
    {
        if (m_connections.size() >= m_connectionLimit)
        {
            // The remaining descriptors are the server's own: waiting connections stay queued until
            // one of ours closes.
            m_logger.Error("%s[%d] too many connections (%zu): accepting paused", TRACE_FILE, __LINE__,
                           m_connections.size());
            m_acceptPaused = true;
            return;
        }
        bool refused = false;
        uid_t uid = 0;
        const int fd = m_listener.Accept(&refused, &uid);
        if (refused)
        {
            m_logger.Warn("%s[%d] refused a connection of user %u", TRACE_FILE, __LINE__, static_cast<unsigned>(uid));
            // Goes on with the next one, so a refused peer does not hold up those queued behind
            // it.
            continue;
        }
        if (fd < 0)
        {
            if (errno == EMFILE || errno == ENFILE)
            {
                // No descriptor left: waiting connections stay queued until one of ours closes.
                m_logger.Error("%s[%d] too many connections (%zu): accepting paused", TRACE_FILE, __LINE__,
                               m_connections.size());
                m_acceptPaused = true;
            }
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->id = ++nextId;
        connection->connected = std::chrono::steady_clock::now();
        m_connections.push_back(std::move(connection));
    }
}

// One recv per report from poll, so a client that sends a lot cannot keep the loop to itself; the
// next poll reports what is left.
bool CCoreServiceModule::ReadConnection(Connection& connection)
{
    char buffer[kReadChunk];
    const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // Zero is the client's regular end, a negative number an error. Either way nothing more will
    // come, so an unfinished request in the input is lost and gets logged.
    if (n <= 0)
    {
        if (!connection.input.empty())
            m_logger.Error("%s[%d] connection %d ended inside a request (%zu bytes): refused", TRACE_FILE, __LINE__,
                           connection.id, connection.input.size());
        return false;
    }
    connection.input.append(buffer, static_cast<size_t>(n));
    return ServeInput(connection);
}

// Runs complete frames from the input until one is missing bytes, a reply could not be sent whole,
// or the connection is to close. Returning false makes the loop close the connection.
bool CCoreServiceModule::ServeInput(Connection& connection)
{
    // One request after the other: while an answer waits for the socket, the next request waits
    // in the input.
    std::string payload;
    while (connection.output.empty() && !connection.closeWhenFlushed)
    {
        switch (Platform::TakeFrame(connection.input, payload))
        {
        case Platform::FrameStatus::Pending:
            return true;
        case Platform::FrameStatus::Oversized:
            m_logger.Error("%s[%d] connection %d announced a request larger than %zu bytes: refused, connection closed",
                           TRACE_FILE, __LINE__, connection.id, Platform::LocalRpc::MaxFrameSize);
            return false;
        case Platform::FrameStatus::Complete:
            if (!HandleFrame(connection, payload) || !SendOutput(connection))
                return false;
            break;
        }
    }
    return true;
}

// The first accepted frame is the hello, every later one a request. Malformed data returns false
// and closes without an answer, while a refused hello and a failed call return true and send an
// HRESULT.
bool CCoreServiceModule::HandleFrame(Connection& connection, const std::string& payload)
{
    if (!connection.object)
    {
        Platform::LocalRpcHello hello;
        if (!hello.Decode(payload))
        {
            m_logger.Error("%s[%d] connection %d: malformed hello refused, connection closed", TRACE_FILE, __LINE__,
                           connection.id);
            return false;
        }
        HRESULT hr = S_OK;
        if (hello.clsid.compare(QLatin1String(Clsid), Qt::CaseInsensitive) != 0)
            hr = REGDB_E_CLASSNOTREG;
        else if (hello.iid.compare(QLatin1String(Iid), Qt::CaseInsensitive) != 0)
            hr = E_NOINTERFACE;
        else
        {
            // From now on the connection's frames are read as requests.
            connection.object = m_factory();
            if (!connection.object)
                hr = E_OUTOFMEMORY;
        }
        // One lock per object; CloseConnection gives it back by testing for the object, so the two
        // must stay paired.
        if (SUCCEEDED(hr))
            Lock();
        else
        {
            m_logger.Warn("%s[%d] connection %d asked for class %s interface %s: 0x%08x", TRACE_FILE, __LINE__,
                          connection.id, qPrintable(hello.clsid), qPrintable(hello.iid), static_cast<unsigned>(hr));
            connection.closeWhenFlushed = true;
        }
        Platform::CWireWriter writer;
        writer.I32(hr);
        connection.output = Platform::MakeFrame(writer.Data());
        return true;
    }

    CoreWire::Request request;
    std::string why;
    if (!CoreWire::DecodeRequest(payload, request, why))
    {
        m_logger.Error("%s[%d] connection %d: malformed request refused (%s), connection closed", TRACE_FILE,
                       __LINE__, connection.id, why.c_str());
        return false;
    }
    CoreWire::Reply reply;
    // An exception becomes a reply to this client, and the loop goes on serving the others.
    // bad_alloc is caught first because it derives from std::exception and would otherwise be
    // reported as E_UNEXPECTED.
    try
    {
        CoreWire::Dispatch(*connection.object, request, reply);
    }
    catch (const std::bad_alloc&)
    {
        m_logger.Error("%s[%d] connection %d: out of memory in %s", TRACE_FILE, __LINE__, connection.id,
                       CoreWire::MethodName(request.dispid));
        // Filled in the order of Reply's fields. The request's flags and values are returned, so
        // the client's check of the flags holds for a failed call too.
        reply = CoreWire::Reply{E_OUTOFMEMORY, request.flags, std::move(request.var), request.scaleLength,
                                request.errorCode, request.warningCode};
    }
    catch (const std::exception& error)
    {
        m_logger.Error("%s[%d] connection %d: %s failed: %s", TRACE_FILE, __LINE__, connection.id,
                       CoreWire::MethodName(request.dispid), error.what());
        reply = CoreWire::Reply{E_UNEXPECTED, request.flags, std::move(request.var), request.scaleLength,
                                request.errorCode, request.warningCode};
    }
    connection.output = Platform::MakeFrame(CoreWire::EncodeReply(reply));
    return true;
}

// Returning true does not mean that all was sent: when the socket is full, the rest stays in the
// output and the loop waits for POLLOUT. False means that the connection is to be closed.
bool CCoreServiceModule::SendOutput(Connection& connection)
{
    while (!connection.output.empty())
    {
        const ssize_t n = ::send(connection.fd, connection.output.data(), connection.output.size(), MSG_NOSIGNAL);
        if (n > 0)
        {
            connection.output.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        return false; // the client went away
    }
    return true;
}

// Requests that arrived during the wait already lie in the input and raise no new POLLIN, so they
// have to be served right after the flush.
bool CCoreServiceModule::FlushConnection(Connection& connection)
{
    return SendOutput(connection) && ServeInput(connection);
}

void CCoreServiceModule::CountInput(Connection& connection)
{
    // LimitPendingInput has already taken a dropped connection off the books; it must not be
    // booked again.
    if (connection.dropped)
        return;
    // The age starts when the booked size leaves zero. Further bytes do not renew it, so a client
    // that sends a request in tiny pieces still grows old.
    if (connection.counted == 0 && !connection.input.empty())
        connection.pendingSince = std::chrono::steady_clock::now();
    // A buffer that held a large request gives its memory back once the request is served.
    if (connection.input.empty() && connection.input.capacity() > kReadChunk)
        std::string().swap(connection.input);
    // Replaces the old share by the new one: a total of 1000 with 200 booked and 350 now held
    // becomes 1150. Subtracting first keeps the unsigned total from passing below zero.
    m_pendingInput = m_pendingInput - connection.counted + connection.input.size();
    connection.counted = connection.input.size();
}

// Drops the connections with the oldest unfinished input until the rest fits the limit. It only
// marks them, since Run calls it while walking the connections by index.
void CCoreServiceModule::LimitPendingInput()
{
    while (m_pendingInput > PendingInputLimit)
    {
        Connection* oldest = nullptr;
        for (const auto& connection : m_connections)
            if (!connection->dropped && connection->counted > 0 && (!oldest || connection->pendingSince < oldest->pendingSince))
                oldest = connection.get();
        if (!oldest)
            return;
        m_logger.Error("%s[%d] unfinished requests hold %zu bytes, more than %zu: connection %d (the oldest, %zu bytes) closed",
                       TRACE_FILE, __LINE__, m_pendingInput, PendingInputLimit, oldest->id, oldest->counted);
        oldest->dropped = true;
        // The share is taken off here and set to zero, so that CloseConnection does not subtract
        // it a second time.
        m_pendingInput -= oldest->counted;
        oldest->counted = 0;
        // Swapping frees the memory at once; clear() would empty the string but could keep its
        // buffer.
        std::string().swap(oldest->input);
    }
}

// Marks connections whose time for the hello is over and returns the milliseconds until the next
// such deadline, or -1 if no connection is waiting for one. Run uses the result as a bound for its
// poll.
int CCoreServiceModule::MarkSilentConnections()
{
    const auto now = std::chrono::steady_clock::now();
    int wait = -1;
    for (const auto& connection : m_connections)
    {
        if (connection->object || connection->closeWhenFlushed || connection->dropped)
            continue;
        const auto deadline = connection->connected + HelloLimit;
        if (now >= deadline)
        {
            m_logger.Warn("%s[%d] connection %d said no hello within %lld ms: closed", TRACE_FILE, __LINE__, connection->id,
                          static_cast<long long>(HelloLimit.count()));
            connection->dropped = true;
            continue;
        }
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
        // Connections with 300 and 120 ms left give 301 and 121, so the wait is 121.
        wait = wait < 0 ? left : std::min(wait, left);
    }
    return wait;
}

void CCoreServiceModule::CloseDroppedConnections()
{
    for (size_t i = m_connections.size(); i-- > 0;)
        if (m_connections[i]->dropped)
            CloseConnection(i);
}

// Takes the entry out of the vector, destroys the object, closes the descriptor and releases the
// lock last, so the idle time starts when the object is really gone. Later connections move down
// by one index, which is why callers walk from the back.
void CCoreServiceModule::CloseConnection(size_t index)
{
    std::unique_ptr<Connection> connection = std::move(m_connections[index]);
    m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(index));
    m_pendingInput -= connection->counted;
    const bool hadObject = connection->object != nullptr;
    // A descriptor is about to become free, so the next round asks the listener for connections
    // again.
    m_acceptPaused = false;
    connection->object.reset();
    ::close(connection->fd);
    if (hadObject)
        Unlock();
}

int CCoreServiceModule::Lock() { return ++m_lockCount; }

// The last object's end starts the grace time, but never in a service. A client that comes in the
// meantime need not reset anything, because Run looks at the deadline only while the lock count is
// zero.
int CCoreServiceModule::Unlock()
{
    const int count = --m_lockCount;
    if (count == 0 && !m_service)
    {
        m_idleLimited = true;
        m_idleDeadline = std::chrono::steady_clock::now() + LastReleaseGrace;
    }
    return count;
}

// Sends one datagram of newline-separated assignments, the form systemd expects from a notify
// service. Without a socket name it does nothing and returns false.
bool CCoreServiceModule::Notify(const char* text)
{
    if (m_notifySocket.isEmpty())
        return false;
    QByteArray path = QFile::encodeName(m_notifySocket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the closing zero byte of an ordinary path.
    if (path.size() >= static_cast<int>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), path.size());
    if (address.sun_path[0] == '@')
        address.sun_path[0] = '\0'; // an abstract socket
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Covers only the bytes in use, because in an abstract name every byte counts, zeros included:
    // "@ab" adds three to the offset of sun_path.
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    const bool sent = ::sendto(fd, text, std::strlen(text), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), size) >= 0;
    ::close(fd);
    return sent;
}

void CCoreServiceModule::SetServiceState(int state)
{
    m_status.currentState = state;
    switch (state)
    {
    case SERVICE_RUNNING:
        Notify("READY=1\nSTATUS=running");
        break;
    case SERVICE_STOP_PENDING:
        Notify("STOPPING=1\nSTATUS=stop pending");
        break;
    case SERVICE_START_PENDING:
        Notify("STATUS=start pending");
        break;
    default:
        Notify("STATUS=stopped");
        break;
    }
}

// Takes printf-style arguments; a text longer than 255 bytes is cut off and still ends in a zero.
void CCoreServiceModule::LogServiceEvent(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (m_service)
        Platform::ReportEvent(m_serviceName, Platform::EventType::Information, QString::fromUtf8(text));
    else
    {
        std::fprintf(stdout, "%s\n", text);
        std::fflush(stdout);
    }
}

void CCoreServiceModule::MessageBox(const QString& text)
{
    // The switches run without a service around them: the box goes to the prompt interface, and
    // the text to the trace log.
    ShowErrorBox(text, m_serviceName);
    m_logger.Error("%s[%d] %s", TRACE_FILE, __LINE__, qPrintable(text));
}

bool CCoreServiceModule::IsServiceInstalled() const { return QFileInfo::exists(CoreRegistration::ServiceUnitPath()); }

bool CCoreServiceModule::InstallService()
{
    // An existing unit is kept unchanged, even if it names another executable; RegisterAppId
    // therefore uninstalls first.
    if (IsServiceInstalled())
        return true;
    const QString unitPath = CoreRegistration::ServiceUnitPath();
    const QString executable = Platform::ExecutablePath();
    // Stops at the first step that fails: the path is checked before a folder or file is created,
    // and the folder must exist before the file.
    if (CoreRegistration::QuoteUnitWord(executable).isEmpty() || !QDir().mkpath(QFileInfo(unitPath).absolutePath()) ||
        !Platform::WriteFileAtomically(unitPath, CoreRegistration::ServiceUnitText(executable).toUtf8()))
    {
        MessageBox(QStringLiteral("Erstellen des Dienstes nicht möglich"));
        return false;
    }
    // The service manager reads the new unit; without one it is read when first started.
    Platform::RunUserServiceManager({QStringLiteral("daemon-reload")});
    return true;
}

// A missing unit counts as success. The service is stopped while its unit still exists, and the
// reload afterwards lets the manager drop the removed one.
bool CCoreServiceModule::UninstallService()
{
    if (!IsServiceInstalled())
        return true;
    Platform::RunUserServiceManager({QStringLiteral("stop"), m_serviceName + QStringLiteral(".service")});
    if (!QFile::remove(CoreRegistration::ServiceUnitPath()))
    {
        MessageBox(QStringLiteral("Löschen des Dienstes nicht möglich"));
        return false;
    }
    Platform::RunUserServiceManager({QStringLiteral("daemon-reload")});
    return true;
}

HRESULT CCoreServiceModule::RegisterAppId(bool asService)
{
    // Done for both kinds of registration: a local server must not keep a unit, and a service
    // needs a fresh one with the current path.
    UninstallService();
    HRESULT hr = CoreRegistration::RegisterAppIdKeys();
    if (FAILED(hr))
    {
        m_logger.Error("%s[%d] could not write registry key CLASSES_ROOT/AppId/%s", TRACE_FILE, __LINE__, AppId);
        return hr;
    }
    const QString appKey = QStringLiteral("AppID\\") + QLatin1String(AppId);
    // These two values mark a registration as a service, so they are cleared before being written
    // again only when that is asked for.
    Platform::CRegistry::DeleteValue(Platform::RegHive::ClassesRoot, appKey, QStringLiteral("LocalService"));
    Platform::CRegistry::DeleteValue(Platform::RegHive::ClassesRoot, appKey, QStringLiteral("ServiceParameters"));
    if (asService)
    {
        if (!Platform::CRegistry::WriteString(Platform::RegHive::ClassesRoot, appKey, QStringLiteral("LocalService"),
                                              m_serviceName) ||
            !Platform::CRegistry::WriteString(Platform::RegHive::ClassesRoot, appKey,
                                              QStringLiteral("ServiceParameters"), QStringLiteral("-Service")))
            return E_ACCESSDENIED;
        InstallService();
    }
    return CoreRegistration::RegisterClassKeys(Platform::ExecutablePath());
}

// Takes back what RegisterAppId set up. LocalService and ServiceParameters need no step of their
// own, since they are values of the AppID key that goes first.
HRESULT CCoreServiceModule::UnregisterServer()
{
    CoreRegistration::UnregisterAppIdKeys();
    UninstallService();
    CoreRegistration::UnregisterClassKeys();
    return S_OK;
}
