// The serial port on a pseudo-terminal: settings that its driver did not take are read back and
// refused (a port without a line may drop the parity); a purge discards the unread input and never
// what was sent; a drain is waited for no longer than asked.
#include "SerialPort.h"

#include "SerialDriverScope.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace Platform
{
// A drain's result by its name in a failure's message.
void PrintTo(CSerialPort::DrainResult result, std::ostream* os)
{
    static const char* const names[] = {"Drained", "Discarded", "Stopped", "Hung", "Failed"};
    *os << names[static_cast<int>(result)];
}
} // namespace Platform

namespace
{
// A pseudo-terminal: the port side by its path, the other side kept open.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0 &&
            ::ptsname_r(m_master, name, sizeof name) == 0)
            m_path = QString::fromLatin1(name);
    }
    ~PseudoTerminal()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const QString& Path() const { return m_path; }
    int Master() const { return m_master; }

private:
    int m_master = -1;
    QString m_path;
};
} // namespace

TEST(SerialPort, SettingsTheDeviceDidNotTakeAreRefused)
{
    using Port = Platform::CSerialPort;
    const struct
    {
        const char* what;
        std::function<void(termios&)> driver;
        int baud, dataBits, parity, stopBits;
        bool taken;
    } cases[] = {
        {"all taken", [](termios&) {}, 9600, 8, Port::NoParity, Port::OneStopBit, true},
        {"two stop bits taken", [](termios&) {}, 1200, 8, Port::NoParity, Port::TwoStopBits, true},
        {"7 data bits kept at 8", TestSupport::KeepEightDataBits, 9600, 7, Port::NoParity, Port::OneStopBit, false},
        {"one stop bit kept", [](termios& t) { t.c_cflag &= ~CSTOPB; }, 9600, 8, Port::NoParity, Port::TwoStopBits,
         false},
        {"speed kept at 1200",
         [](termios& t) {
             ::cfsetispeed(&t, B1200);
             ::cfsetospeed(&t, B1200);
         },
         9600, 8, Port::NoParity, Port::OneStopBit, false},
        // A pseudo-terminal has no line to keep a parity on (the HART modem's 8 odd 1 on the simulator).
        {"parity dropped without a line", [](termios& t) { t.c_cflag &= ~(PARENB | PARODD); }, 1200, 8,
         Port::OddParity, Port::OneStopBit, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PseudoTerminal terminal;
        ASSERT_FALSE(terminal.Path().isEmpty());
        Port port;
        ASSERT_TRUE(port.Open(terminal.Path()));
        TestSupport::SerialDriverScope driver(c.driver);
        int error = 0;
        EXPECT_EQ(port.Configure(c.baud, c.dataBits, c.parity, c.stopBits, &error), c.taken);
        if (!c.taken)
        {
            EXPECT_EQ(error, EINVAL);
        }
    }
    // A device that refuses outright: its error.
    PseudoTerminal terminal;
    Port port;
    ASSERT_TRUE(port.Open(terminal.Path()));
    const Platform::SerialSettingsWriterFunction previous =
        Platform::InstallSerialSettingsWriter([](int, const termios&) {
            errno = EIO;
            return -1;
        });
    int error = 0;
    EXPECT_FALSE(port.Configure(9600, 8, Port::NoParity, Port::OneStopBit, &error));
    EXPECT_EQ(error, EIO);
    Platform::InstallSerialSettingsWriter(previous);
    EXPECT_TRUE(port.Configure(9600, 8, Port::NoParity, Port::OneStopBit, &error));
}

TEST(SerialPort, APurgeDiscardsUnreadInputAndNothingThatWasSent)
{
    PseudoTerminal terminal;
    // As the plotter sends: each block on a port opened and purged for it, then closed.
    const uint8_t block[] = {'P', 'A', '1', ';'};
    for (int i = 0; i < 50; ++i)
    {
        Platform::CSerialPort port;
        ASSERT_TRUE(port.Open(terminal.Path()));
        ASSERT_TRUE(port.Purge(true, true));
        ASSERT_TRUE(port.Configure(9600, 8, Platform::CSerialPort::NoParity, Platform::CSerialPort::OneStopBit));
        ASSERT_EQ(port.Write(block, 4, 1000), 4);
        port.WaitOutputDrained(1000);
    }
    QByteArray received;
    char buffer[512];
    for (pollfd p{terminal.Master(), POLLIN, 0}; ::poll(&p, 1, 200) > 0;)
    {
        const ssize_t n = ::read(terminal.Master(), buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    EXPECT_EQ(received, QByteArray("PA1;").repeated(50));
    // The plotter's answer nobody read goes.
    Platform::CSerialPort port;
    ASSERT_TRUE(port.Open(terminal.Path()));
    ASSERT_EQ(::write(terminal.Master(), "stale", 5), 5);
    ::usleep(50000);
    ASSERT_TRUE(port.Purge(true, true));
    uint8_t in[16];
    EXPECT_EQ(port.Read(in, sizeof in, 100), 0);
}

// Waiting for the last byte to leave the line ends with the device's drain, and a device that does
// not drain at all is waited for no longer than asked: what it still holds is discarded, which is
// what ends its wait. A device that fails to drain has not drained.
TEST(SerialPort, ADrainIsWaitedForAtMostTheTimeGiven)
{
    using Result = Platform::CSerialPort::DrainResult;
    PseudoTerminal terminal;
    Platform::CSerialPort port;
    ASSERT_TRUE(port.Open(terminal.Path()));
    enum Device
    {
        Drains,
        NeverDrains,
        Fails
    };
    const struct
    {
        const char* what;
        Device device;
        Result result;
        int error;
        std::vector<intptr_t> flushes;
    } cases[] = {{"a device that drains", Drains, Result::Drained, 0, {}},
                 {"a device that never drains", NeverDrains, Result::Discarded, 0, {TCOFLUSH}},
                 {"a device that fails", Fails, Result::Failed, EIO, {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::mutex mutex;
        std::condition_variable discarded;
        std::vector<intptr_t> flushes;
        Platform::SerialOutputCalls calls;
        calls.control = [&](int fd, unsigned long request, void* argument) -> int {
            std::unique_lock<std::mutex> lock(mutex);
            switch (request)
            {
            case TIOCMGET: *static_cast<int*>(argument) = TIOCM_DTR; return 0; // a UART with modem lines
            case TCFLSH:
                flushes.push_back(reinterpret_cast<intptr_t>(argument));
                discarded.notify_all();
                return 0;
            case TCSBRK:
                if (c.device == NeverDrains)
                    discarded.wait(lock, [&] { return !flushes.empty(); });
                if (c.device == Fails)
                {
                    errno = EIO;
                    return -1;
                }
                return 0;
            default: return ::ioctl(fd, request, argument);
            }
        };
        const Platform::SerialOutputCalls previous = Platform::InstallSerialOutput(calls);
        int error = 0;
        const Result drained = port.Drain(50, {}, &error);
        // The drain's thread has left the calls before they go.
        EXPECT_TRUE(port.WaitForDrainEnd(1000));
        Platform::InstallSerialOutput(previous);
        EXPECT_EQ(drained, c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(flushes, c.flushes) << "the output is discarded";
    }
}

// A device whose drain never ends, not even when its output is discarded (a USB adapter held by its
// flow control): one thread waits for it, however often the port is asked to drain; it keeps the
// port's descriptor after the port is closed, so that nothing else gets the number while the drain
// uses it (the output is discarded through that descriptor), and the port opens again only once the
// drain has let go.
TEST(SerialPort, ADrainThatNeverEndsKeepsOneThreadAndThePortsDescriptor)
{
    using Result = Platform::CSerialPort::DrainResult;
    PseudoTerminal terminal;
    Platform::CSerialPort port;
    ASSERT_TRUE(port.Open(terminal.Path()));
    const int descriptor = port.Handle();
    struct stat tty{};
    ASSERT_EQ(::fstat(descriptor, &tty), 0);
    std::mutex mutex;
    std::condition_variable changed;
    int drains = 0;
    bool letGo = false;
    // The devices the output was discarded on (by their descriptor at the time).
    std::vector<dev_t> flushedOn;
    Platform::SerialOutputCalls calls;
    calls.control = [&](int fd, unsigned long request, void* argument) -> int {
        std::unique_lock<std::mutex> lock(mutex);
        switch (request)
        {
        case TIOCMGET: *static_cast<int*>(argument) = TIOCM_DTR; return 0;
        case TCFLSH:
        {
            struct stat on{};
            flushedOn.push_back(::fstat(fd, &on) == 0 ? on.st_rdev : 0);
            return 0;
        }
        case TCSBRK:
            ++drains;
            changed.notify_all();
            changed.wait(lock, [&] { return letGo; });
            return 0;
        default: return ::ioctl(fd, request, argument);
        }
    };
    const Platform::SerialOutputCalls previous = Platform::InstallSerialOutput(calls);
    // Let go however the test ends, and wait for the thread before the calls and the locals go.
    const auto release = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            letGo = true;
        }
        changed.notify_all();
        port.WaitForDrainEnd(5000);
        Platform::InstallSerialOutput(previous);
    };
    struct Cleanup
    {
        std::function<void()> run;
        ~Cleanup() { run(); }
    } cleanup{release};

    EXPECT_EQ(port.Drain(50), Result::Hung) << "given up a second after its output was discarded";
    EXPECT_TRUE(port.IsDraining());
    // Asked again: the drain still waiting is waited for, no second thread.
    EXPECT_EQ(port.Drain(50), Result::Hung);
    // A caller that stops does not wait for the drain.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Drain(5000, [] { return true; }), Result::Stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(drains, 1) << "one thread waits on the device";
        ASSERT_FALSE(flushedOn.empty());
        for (dev_t device : flushedOn)
            EXPECT_EQ(device, tty.st_rdev) << "discarded on the port's own descriptor";
    }

    // Closed while the drain waits: the descriptor stays the drain's until it returns.
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(::fcntl(descriptor, F_GETFD), -1) << "closed under the drain";
    int error = 0;
    EXPECT_FALSE(port.Open(terminal.Path(), &error));
    EXPECT_EQ(error, EBUSY);

    {
        std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
    }
    changed.notify_all();
    ASSERT_TRUE(port.WaitForDrainEnd(5000));
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "closed once the drain returned";
    EXPECT_TRUE(port.Open(terminal.Path(), &error)) << error;
}
