// A stand-in for the network between a program and its MariaDB server: passes every connection
// on to the server until it is shut, then ends the connections it carries (the server gone) and
// takes new ones without ever answering, as a server host that went away leaves a client waiting
// for its greeting until the connect time-out. It counts the connections that programs opened
// through it, so a test sees how often they tried.
#pragma once

#include "LoopbackListener.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class ServerGate
{
public:
    ServerGate(const QByteArray& host, const QByteArray& port)
    {
        if (!LoopbackListener::Resolve(host, port, m_upstream) || (m_listener = LoopbackListener::Listen(16, m_port)) < 0)
            return;
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            return;
        m_thread = std::thread([this] { Run(); });
    }
    ~ServerGate()
    {
        m_stop = true;
        Wake();
        if (m_thread.joinable())
            m_thread.join();
        for (const auto& [client, server] : m_pairs)
        {
            ::close(client);
            if (server >= 0)
                ::close(server);
        }
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    ServerGate(const ServerGate&) = delete;
    ServerGate& operator=(const ServerGate&) = delete;

    int Port() const { return m_port; }
    // Connections opened through the gate so far.
    int Connections() const { return m_connections.load(); }
    // The server goes away: the connections end, new ones get no answer.
    void Shut()
    {
        m_shut = true;
        WaitForTurn();
    }
    // The server is back for new connections.
    void Reopen()
    {
        m_shut = false;
        WaitForTurn();
    }

private:
    void Wake() const
    {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    // Until the gate's thread has taken the last change in.
    void WaitForTurn()
    {
        const int turn = ++m_asked;
        Wake();
        while (m_done.load() < turn && m_thread.joinable())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    void Run()
    {
        char buffer[65536];
        bool shut = false;
        while (!m_stop)
        {
            const int asked = m_asked.load();
            if (m_shut != shut)
            {
                shut = m_shut;
                if (shut)
                {
                    // Passing connections end; held ones stay held.
                    for (auto& [client, server] : m_pairs)
                        if (server >= 0)
                        {
                            ::shutdown(client, SHUT_RDWR);
                            ::close(server);
                            server = -2;
                        }
                }
            }
            std::erase_if(m_pairs, [](const std::pair<int, int>& p) {
                if (p.second != -2)
                    return false;
                ::close(p.first);
                return true;
            });
            m_done = asked;
            std::vector<pollfd> waiting{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (const auto& [client, server] : m_pairs)
            {
                waiting.push_back({client, POLLIN, 0});
                waiting.push_back({server, static_cast<short>(server >= 0 ? POLLIN : 0), 0});
            }
            if (::poll(waiting.data(), waiting.size(), 1000) <= 0)
                continue;
            if (waiting[1].revents)
            {
                char c;
                [[maybe_unused]] const ssize_t n = ::read(m_wake[0], &c, 1);
            }
            for (size_t i = 0; i < m_pairs.size(); ++i)
            {
                auto& [client, server] = m_pairs[i];
                const pollfd& fromClient = waiting[2 + 2 * i];
                const pollfd& fromServer = waiting[3 + 2 * i];
                bool open = true;
                if (fromClient.revents)
                {
                    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                    open = n > 0 && (server < 0 || ::send(server, buffer, n, MSG_NOSIGNAL) == n);
                }
                if (open && server >= 0 && fromServer.revents)
                {
                    const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                    open = n > 0 && ::send(client, buffer, n, MSG_NOSIGNAL) == n;
                }
                if (!open)
                {
                    if (server >= 0)
                        ::close(server);
                    server = -2;
                }
            }
            if (waiting[0].revents)
            {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                ++m_connections;
                int server = -1; // held: nothing is passed on
                if (!shut)
                {
                    server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    if (::connect(server, reinterpret_cast<const sockaddr*>(&m_upstream), sizeof m_upstream) != 0)
                    {
                        ::close(server);
                        server = -2;
                    }
                }
                m_pairs.emplace_back(client, server);
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    sockaddr_in m_upstream{};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_shut{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_asked{0};
    std::atomic<int> m_done{0};
    // Client and server sockets of each connection; server -1 while held, -2 when ended.
    std::vector<std::pair<int, int>> m_pairs;
    std::thread m_thread;
};
