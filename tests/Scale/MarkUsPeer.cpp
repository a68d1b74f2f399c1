/*
 * Plays a scripted TCP server on a background thread. Start binds the listener and only then
 * launches the thread, which handles one client after another: it copies the current script,
 * stores the request, sends the reply pieces and holds the connection. The test thread changes the
 * script and reads the requests under the same mutex. An atomic stop flag, checked between waits,
 * ends the thread.
 */
#include "MarkUsPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace ScaleTest
{
CMarkUsPeer::CMarkUsPeer() = default;

// The thread is joined before the listener is closed because Serve still polls it. The join can
// last as long as the wait in progress, such as a piece's whole pause or the two seconds allowed
// for a request.
CMarkUsPeer::~CMarkUsPeer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

bool CMarkUsPeer::Start(const Script& script)
{
    m_script = script;
    const int first = 2 + static_cast<int>(::getpid() % 200);
    for (int i = 0; i < 50 && m_listener < 0; ++i)
    {
        // The process id picks the starting number: id 1234 gives 36, and the 50 tries run from 36
        // to 85.
        const int n = 2 + (first - 2 + i) % 250;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(3000);
        address.sin_addr.s_addr = htonl((127u << 24) | static_cast<unsigned>(n));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0)
        {
            m_listener = fd;
            m_address = QStringLiteral("127.0.0.%1").arg(n);
        }
        else
            ::close(fd);
    }
    if (m_listener < 0)
        return false;
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void CMarkUsPeer::SetScript(const Script& script)
{
    std::lock_guard lock(m_mutex);
    m_script = script;
}

QList<QByteArray> CMarkUsPeer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void CMarkUsPeer::Serve()
{
    while (!m_stop)
    {
        pollfd entry{m_listener, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Working on a copy keeps the mutex free during the pauses; a SetScript call in
        // mid-connection takes effect with the next client.
        Script script;
        {
            std::lock_guard lock(m_mutex);
            script = m_script;
        }
        if (!script.closeAtOnce)
        {
            QByteArray request;
            char buffer[512];
            // A close, an error or two seconds of silence also end the reading, so the stored
            // request may be incomplete or empty.
            while (!request.contains('\n') && !m_stop)
            {
                pollfd in{fd, POLLIN, 0};
                if (::poll(&in, 1, 2000) <= 0)
                    break;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            {
                std::lock_guard lock(m_mutex);
                m_requests.append(request);
            }
            // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
            // could end the test process.
            for (const Piece& piece : script.reply)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseBeforeMs));
                // A client that has gone ends the reply, and so does the end of the test.
                if (m_stop ||
                    ::send(fd, piece.bytes.constData(), static_cast<size_t>(piece.bytes.size()), MSG_NOSIGNAL) < 0)
                    break;
            }
            // Silent until the hold ends, the client goes or the test ends.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(script.holdMs);
            // Data arriving during the hold is read and dropped; only a close or an error ends it
            // early.
            while (!m_stop && std::chrono::steady_clock::now() < until)
            {
                pollfd gone{fd, POLLIN, 0};
                if (::poll(&gone, 1, 10) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
                    break;
            }
        }
        ::close(fd);
    }
}
} // namespace ScaleTest
