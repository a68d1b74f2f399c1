// A plotter on a pseudo-terminal mapped to a COM number, for the tests of the plotter output.
#pragma once

#include "SerialPort.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace ScaleTest
{
// A plotter on a pseudo-terminal mapped to a COM number: it keeps every byte it receives and, when
// asked, goes away after a number of bytes (the master side is closed).
class CPtyPlotter
{
public:
    explicit CPtyPlotter(int port, int vanishAfter = -1) : m_port(port), m_vanishAfter(vanishAfter)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
            ::ptsname_r(m_master, name, sizeof name) != 0)
            return;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // Raw from the start: a label's ETX must not reach the line discipline as a control key.
        m_keeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        ::tcgetattr(m_keeper, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_keeper, TCSANOW, &tio);
        m_ok = Platform::SetSerialDevicePath(port, QString::fromLatin1(name));
        m_thread = std::thread([this] { Read(); });
    }
    ~CPtyPlotter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_keeper >= 0)
            ::close(m_keeper);
        if (m_master >= 0)
            ::close(m_master);
        Platform::SetSerialDevicePath(m_port, QString());
    }
    bool Ok() const { return m_ok; }
    QByteArray Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void Read()
    {
        while (!m_stop && m_master >= 0)
        {
            pollfd entry{m_master, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, n);
            if (m_vanishAfter >= 0 && m_received.size() >= m_vanishAfter)
            {
                // Unplugged: the device is gone for good.
                ::close(m_keeper);
                m_keeper = -1;
                ::close(m_master);
                m_master = -1;
            }
        }
    }

    int m_port;
    int m_vanishAfter;
    int m_master = -1;
    int m_keeper = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_received;
};
} // namespace ScaleTest
