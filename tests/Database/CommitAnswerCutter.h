// A stand-in for the way between a production database and its MariaDB server that loses the
// server's answer to a commit (or to another statement).
#pragma once

#include "LoopbackListener.h"

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <cstring>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

// Stands between the production database and its MariaDB server: passes everything on until a
// client's COMMIT, hands that to the server, waits for the server's answer and then breaks that
// connection instead of passing the answer on, as a server killed right after it committed would.
class CommitAnswerCutter
{
public:
    // word: the statement whose answer is lost (by its first words).
    CommitAnswerCutter(const QByteArray& host, const QByteArray& port, std::string word = "COMMIT") : m_word(std::move(word))
    {
        if (!LoopbackListener::Resolve(host, port, m_upstream) || (m_listener = LoopbackListener::Listen(1, m_port)) < 0)
            return;
        m_thread = std::thread([this] { Run(); });
    }
    ~CommitAnswerCutter()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            for (const int client : m_clients)
                ::shutdown(client, SHUT_RDWR);
        }
        for (std::thread& pass : m_passes)
            pass.join();
        for (const int client : m_clients)
            ::close(client);
        ::close(m_listener);
    }
    int Port() const { return m_port; }
    bool Cut() const { return m_cut; }
    // Connections opened through the cutter so far.
    int Connections() const { return m_connections.load(); }

private:
    // Takes the program's connections (a program may open more than one) until the cutter ends.
    void Run()
    {
        for (;;)
        {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 60000) != 1 || (waiting.revents & (POLLERR | POLLHUP)))
                return;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            ++m_connections;
            const std::lock_guard<std::mutex> guard(m_lock);
            m_clients.push_back(client);
            m_passes.emplace_back([this, client] { Pass(client); });
        }
    }

    // Passes one connection on until its COMMIT has been answered.
    void Pass(int client)
    {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(server, reinterpret_cast<const sockaddr*>(&m_upstream), sizeof m_upstream) != 0)
        {
            ::shutdown(client, SHUT_RDWR);
            ::close(server);
            return;
        }
        std::string fromClient;
        char buffer[65536];
        for (bool open = true; open;)
        {
            pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(both, 2, 60000) <= 0)
                break;
            if (both[1].revents)
            {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                open = n > 0 && ::send(client, buffer, n, MSG_NOSIGNAL) == n;
            }
            if (open && both[0].revents)
            {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                open = n > 0;
                if (open)
                    fromClient.append(buffer, n);
                // Whole packets: three bytes of length, the sequence number, the payload; a
                // command is the first packet of its exchange.
                while (open && fromClient.size() >= 4)
                {
                    const size_t length = static_cast<unsigned char>(fromClient[0]) | static_cast<unsigned char>(fromClient[1]) << 8 |
                                          static_cast<unsigned char>(fromClient[2]) << 16;
                    if (fromClient.size() < 4 + length)
                        break;
                    const std::string packet = fromClient.substr(0, 4 + length);
                    fromClient.erase(0, 4 + length);
                    // A statement goes as text (COM_QUERY) or, with bound values, prepared first
                    // (COM_STMT_PREPARE): either answer can be lost.
                    const bool commit = packet[3] == 0 && length >= 1 + m_word.size() && (packet[4] == 0x03 || packet[4] == 0x16) &&
                                        ::strncasecmp(packet.data() + 5, m_word.c_str(), m_word.size()) == 0;
                    open = ::send(server, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size());
                    if (open && commit)
                    {
                        // The server's answer arrives here and goes no further.
                        pollfd answer{server, POLLIN, 0};
                        m_cut = ::poll(&answer, 1, 30000) == 1 && ::recv(server, buffer, sizeof buffer, 0) > 0;
                        open = false;
                    }
                }
            }
        }
        ::shutdown(client, SHUT_RDWR);
        ::close(server);
    }

    int m_listener = -1;
    int m_port = 0;
    std::string m_word;
    sockaddr_in m_upstream{};
    std::atomic<bool> m_cut{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<int> m_clients;
    std::vector<std::thread> m_passes;
};
