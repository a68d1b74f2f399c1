#include "SerialPort.h"

#include "Registry.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace Platform
{
namespace
{
const QString kSerialMapKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");

QString PortName(int portNumber) { return QStringLiteral("COM%1").arg(portNumber); }

bool SpeedOf(int baud, speed_t& speed)
{
    static const struct
    {
        int baud;
        speed_t speed;
    } table[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
                 {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
                 {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                 {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& entry : table)
        if (entry.baud == baud)
        {
            speed = entry.speed;
            return true;
        }
    return false;
}

void SetError(int* error, int value)
{
    if (error)
        *error = value;
}

int WriteSettingsToDevice(int fd, const termios& settings) { return ::tcsetattr(fd, TCSANOW, &settings); }

SerialSettingsWriterFunction& InstalledSerialSettingsWriter()
{
    static SerialSettingsWriterFunction writer = WriteSettingsToDevice;
    return writer;
}

SerialOutputCalls& InstalledSerialOutput()
{
    static SerialOutputCalls calls;
    return calls;
}

ssize_t WriteToDevice(int fd, const void* data, size_t length)
{
    const SerialOutputCalls& calls = InstalledSerialOutput();
    return calls.write ? calls.write(fd, data, length) : ::write(fd, data, length);
}

int ControlDevice(int fd, unsigned long request, void* argument)
{
    const SerialOutputCalls& calls = InstalledSerialOutput();
    return calls.control ? calls.control(fd, request, argument) : ::ioctl(fd, request, argument);
}

// A device without modem lines and line settings of its own (a pseudo-terminal).
bool WithoutLine(int fd)
{
    int lines = 0;
    return ControlDevice(fd, TIOCMGET, &lines) != 0 && (errno == ENOTTY || errno == EINVAL);
}

// tcflush through the installed calls.
int FlushDevice(int fd, int queue) { return ControlDevice(fd, TCFLSH, reinterpret_cast<void*>(static_cast<intptr_t>(queue))); }

using Clock = std::chrono::steady_clock;

// How often a drain's waiter asks whether its caller stops.
constexpr std::chrono::milliseconds kDrainStopCheck{10};
// How long a drain whose output was discarded is given to end before it is given up.
constexpr std::chrono::milliseconds kDrainGiveUp{1000};

// Ends the port's exclusive mode and closes the descriptor.
void CloseDescriptor(int fd)
{
    // The exclusive mode belongs to the terminal, not to the descriptor: end it, so that the next
    // opener is not refused while another descriptor keeps the terminal open.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}
} // namespace

QString SerialDevicePath(int portNumber)
{
    QString path;
    if (CRegistry::ReadString(RegHive::LocalMachine, kSerialMapKey, PortName(portNumber), path) && !path.isEmpty())
        return path;
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

bool SetSerialDevicePath(int portNumber, const QString& path)
{
    if (path.isEmpty())
    {
        CRegistry::DeleteValue(RegHive::LocalMachine, kSerialMapKey, PortName(portNumber));
        return true;
    }
    return CRegistry::WriteString(RegHive::LocalMachine, kSerialMapKey, PortName(portNumber), path);
}

const SerialSettingsWriterFunction& SerialSettingsWriter() { return InstalledSerialSettingsWriter(); }

SerialSettingsWriterFunction InstallSerialSettingsWriter(SerialSettingsWriterFunction writer)
{
    if (!writer)
        writer = WriteSettingsToDevice;
    return std::exchange(InstalledSerialSettingsWriter(), std::move(writer));
}

const SerialOutputCalls& SerialOutput() { return InstalledSerialOutput(); }

SerialOutputCalls InstallSerialOutput(SerialOutputCalls calls) { return std::exchange(InstalledSerialOutput(), std::move(calls)); }

QString SystemErrorText(int error)
{
    char buffer[256] = {};
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text).trimmed();
}

// The drain's thread of a port: at most one waits at a time. It owns the descriptor from the moment
// the port is closed while it waits (closeWhenDone) and closes it when it returns.
struct CSerialPort::DrainState
{
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    bool closeWhenDone = false;
    int result = 0;
    int error = 0;
};

CSerialPort::CSerialPort() : m_drain(std::make_shared<DrainState>()) {}

CSerialPort::~CSerialPort() { Close(); }

bool CSerialPort::Open(const QString& path, int* error)
{
    if (IsOpen() || IsDraining())
    {
        SetError(error, EBUSY);
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        SetError(error, errno);
        return false;
    }
    if (!::isatty(fd))
    {
        ::close(fd);
        SetError(error, ENOTTY);
        return false;
    }
    // Not shared: a second opener gets EBUSY, as with a Windows port opened without sharing. The
    // terminal's exclusive mode keeps other programs out; the lock also holds for privileged
    // openers, which the exclusive mode lets through.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        SetError(error, errno == EWOULDBLOCK ? EBUSY : errno);
        ::close(fd);
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY)
    {
        SetError(error, errno);
        ::close(fd);
        return false;
    }
    m_path = path;
    m_hasModemLines = true;
    m_fd.store(fd);
    return true;
}

void CSerialPort::Close()
{
    const int fd = m_fd.exchange(-1);
    if (fd < 0)
        return;
    {
        // A drain's thread still waits on the descriptor: it closes it when it returns, so that
        // the number is never taken by another file while the drain goes on using it.
        std::lock_guard<std::mutex> lock(m_drain->mutex);
        if (m_drain->running)
        {
            m_drain->closeWhenDone = true;
            return;
        }
    }
    CloseDescriptor(fd);
}

bool CSerialPort::Configure(int baud, int dataBits, int parity, int stopBits, int* error)
{
    const int fd = Handle();
    if (fd < 0)
    {
        SetError(error, EBADF);
        return false;
    }
    speed_t speed;
    if (!SpeedOf(baud, speed) || dataBits < 5 || dataBits > 8 || parity < NoParity || parity > SpaceParity ||
        stopBits < OneStopBit || stopBits > TwoStopBits)
    {
        SetError(error, EINVAL);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
    {
        SetError(error, errno);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | HUPCL);
    tio.c_cflag |= CLOCAL | CREAD;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= sizes[dataBits - 5];
    // POSIX has no one-and-a-half stop bits; like the hardware, anything but one means two.
    if (stopBits != OneStopBit)
        tio.c_cflag |= CSTOPB;
    switch (parity)
    {
    case OddParity: tio.c_cflag |= PARENB | PARODD; break;
    case EvenParity: tio.c_cflag |= PARENB; break;
    case MarkParity: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case SpaceParity: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | PARMRK);
    if (parity != NoParity)
        tio.c_iflag |= INPCK;
    // One byte minimum: a read without data then says EAGAIN, and 0 means the line has hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // A device takes what it can and says so only when it took nothing at all: what it did take
    // is read back, and a port that would send in another framing than asked is refused before
    // anything is sent.
    const int failure = SerialSettingsWriter()(fd, tio) != 0 ? errno : 0;
    if (failure != 0 && failure != EINVAL)
    {
        SetError(error, failure);
        return false;
    }
    termios applied{};
    if (::tcgetattr(fd, &applied) != 0)
    {
        SetError(error, errno);
        return false;
    }
    const tcflag_t framing = CSIZE | CSTOPB | CREAD | CLOCAL;
    const tcflag_t parityBits = PARENB | PARODD | CMSPAR;
    const speed_t input = ::cfgetispeed(&applied);
    bool taken = (applied.c_cflag & framing) == (tio.c_cflag & framing) && ::cfgetospeed(&applied) == speed &&
                 (input == speed || input == B0);
    if ((applied.c_cflag & parityBits) != (tio.c_cflag & parityBits))
    {
        // A pseudo-terminal has no line and so no parity: it drops it, which is no failure there.
        taken = taken && WithoutLine(fd) && !(applied.c_cflag & PARENB);
    }
    else if (failure != 0)
    {
        taken = false; // refused, though what it refused does not show
    }
    if (!taken)
    {
        SetError(error, failure != 0 ? failure : EINVAL);
        return false;
    }
    m_baud = baud;
    m_bitsPerByte = 1 + dataBits + (parity != NoParity ? 1 : 0) + (stopBits != OneStopBit ? 2 : 1);
    return true;
}

int CSerialPort::LineTimeMs(int bytes) const
{
    if (m_baud <= 0 || bytes <= 0)
        return 0;
    const long long bits = static_cast<long long>(bytes) * m_bitsPerByte;
    return static_cast<int>((bits * 1000 + m_baud - 1) / m_baud);
}

bool CSerialPort::Purge(bool input, bool output, int* error)
{
    const int fd = Handle();
    if (fd < 0)
    {
        SetError(error, EBADF);
        return false;
    }
    // What a pseudo-terminal was given has left it at once: discarding its output would discard
    // what the other side has not read yet.
    if (output && WithoutLine(fd))
        output = false;
    if (!input && !output)
        return true;
    const int which = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    if (FlushDevice(fd, which) != 0)
    {
        SetError(error, errno);
        return false;
    }
    return true;
}

CSerialPort::LineResult CSerialPort::ModemLine(int bit, bool on, int* error)
{
    const int fd = Handle();
    if (fd < 0)
    {
        SetError(error, EBADF);
        return LineResult::Failed;
    }
    if (!m_hasModemLines)
        return LineResult::NoModemLines;
    if (ControlDevice(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return LineResult::Ok;
    if (errno == ENOTTY || errno == EINVAL)
    {
        m_hasModemLines = false;
        return LineResult::NoModemLines;
    }
    SetError(error, errno);
    return LineResult::Failed;
}

CSerialPort::LineResult CSerialPort::SetRts(bool on, int* error) { return ModemLine(TIOCM_RTS, on, error); }

CSerialPort::LineResult CSerialPort::SetDtr(bool on, int* error) { return ModemLine(TIOCM_DTR, on, error); }

CSerialPort::LineResult CSerialPort::SetRtsToggle(bool on, int* error)
{
    const int fd = Handle();
    if (fd < 0)
    {
        SetError(error, EBADF);
        return LineResult::Failed;
    }
    serial_rs485 rs485{};
    if (ControlDevice(fd, TIOCGRS485, &rs485) != 0)
    {
        if (errno == ENOTTY || errno == EINVAL)
            return LineResult::NoModemLines;
        SetError(error, errno);
        return LineResult::Failed;
    }
    if (on)
        rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    else
        rs485.flags &= ~SER_RS485_ENABLED;
    rs485.flags &= ~SER_RS485_RTS_AFTER_SEND;
    if (ControlDevice(fd, TIOCSRS485, &rs485) != 0)
    {
        if (errno == ENOTTY || errno == EINVAL)
            return LineResult::NoModemLines;
        SetError(error, errno);
        return LineResult::Failed;
    }
    return LineResult::Ok;
}

int CSerialPort::Write(const uint8_t* data, int length, int timeoutMs, int* error)
{
    const int fd = Handle();
    if (fd < 0)
    {
        SetError(error, EBADF);
        return 0;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int written = 0;
    while (written < length)
    {
        const ssize_t n = WriteToDevice(fd, data + written, static_cast<size_t>(length - written));
        if (n > 0)
        {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
        {
            SetError(error, errno);
            return written;
        }
        pollfd p{fd, POLLOUT, 0};
        const int left = RemainingMs(deadline);
        if (left == 0)
        {
            SetError(error, ETIMEDOUT);
            return written;
        }
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR)
        {
            SetError(error, errno);
            return written;
        }
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        {
            SetError(error, ENODEV);
            return written;
        }
    }
    return written;
}

bool CSerialPort::WaitOutputDrained(int timeoutMs)
{
    const int fd = Handle();
    if (fd < 0)
        return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int pending = 0;
        if (ControlDevice(fd, TIOCOUTQ, &pending) != 0 || pending <= 0)
            return true;
        if (RemainingMs(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

CSerialPort::DrainResult CSerialPort::Drain(int timeoutMs, const std::function<bool()>& stop, int* error)
{
    const int fd = Handle();
    if (fd < 0)
    {
        SetError(error, EBADF);
        return DrainResult::Failed;
    }
    const std::shared_ptr<DrainState> state = m_drain;
    std::unique_lock<std::mutex> lock(state->mutex);
    // Waits until the thread has returned (true), the time is up or the caller stops.
    bool stopped = false;
    const auto waitUntil = [&](Clock::time_point deadline) {
        while (state->running)
        {
            if (stop && stop())
            {
                stopped = true;
                return false;
            }
            const Clock::time_point now = Clock::now();
            if (now >= deadline)
                return false;
            state->ended.wait_until(lock, std::min(deadline, now + kDrainStopCheck));
        }
        return true;
    };
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    // One drain at a time: one that a stopped caller left behind is waited for first.
    if (!waitUntil(deadline))
    {
        FlushDevice(fd, TCOFLUSH);
        return stopped ? DrainResult::Stopped : DrainResult::Hung;
    }
    // The thread keeps the calls installed now, which may be changed while it waits.
    const SerialOutputCalls calls = InstalledSerialOutput();
    state->running = true;
    try
    {
        std::thread([state, fd, calls] {
            int result = 0;
            int failure = 0;
            do
            {
                void* const untilSent = reinterpret_cast<void*>(static_cast<intptr_t>(1));
                result = calls.control ? calls.control(fd, TCSBRK, untilSent) : ::ioctl(fd, TCSBRK, untilSent);
                failure = result == 0 ? 0 : errno;
            } while (result != 0 && failure == EINTR);
            std::lock_guard<std::mutex> done(state->mutex);
            state->result = result;
            state->error = failure;
            state->running = false;
            if (state->closeWhenDone)
            {
                state->closeWhenDone = false;
                CloseDescriptor(fd);
            }
            state->ended.notify_all();
        }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to wait on: the device is taken as drained, as one that cannot tell.
        state->running = false;
        return DrainResult::Drained;
    }
    if (waitUntil(deadline))
    {
        // A device that cannot tell counts as drained.
        if (state->result == 0 || state->error == ENOTTY || state->error == EINVAL)
            return DrainResult::Drained;
        SetError(error, state->error);
        return DrainResult::Failed;
    }
    // Discarding what has not left ends the device's wait. The descriptor is the port's own: the
    // port does not close it while the thread waits.
    FlushDevice(fd, TCOFLUSH);
    if (stopped)
        return DrainResult::Stopped;
    if (waitUntil(Clock::now() + kDrainGiveUp))
        return DrainResult::Discarded;
    return stopped ? DrainResult::Stopped : DrainResult::Hung;
}

bool CSerialPort::IsDraining() const
{
    std::lock_guard<std::mutex> lock(m_drain->mutex);
    return m_drain->running;
}

bool CSerialPort::WaitForDrainEnd(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_drain->mutex);
    return m_drain->ended.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                   [this] { return !m_drain->running; });
}

int CSerialPort::WaitTransmitterEmpty(int timeoutMs)
{
    const int fd = Handle();
    if (fd < 0)
        return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool unknown = false;
    for (;;)
    {
        int available = 0;
        if (ControlDevice(fd, FIONREAD, &available) == 0 && available > 0)
            return 2;
        int pending = 0;
        const bool queued = ControlDevice(fd, TIOCOUTQ, &pending) == 0 && pending > 0;
        if (!queued && !unknown)
        {
            unsigned int lsr = 0;
            if (ControlDevice(fd, TIOCSERGETLSR, &lsr) != 0)
                unknown = true; // the device cannot tell (USB adapter, pseudo-terminal)
            else if (lsr & TIOCSER_TEMT)
                return 1;
        }
        if (RemainingMs(deadline) == 0)
            return queued ? 0 : (unknown ? 3 : 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int CSerialPort::Read(uint8_t* buffer, int capacity, int timeoutMs, int* error)
{
    const int fd = Handle();
    if (fd < 0)
    {
        SetError(error, EBADF);
        return -1;
    }
    if (capacity <= 0)
        return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(capacity));
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
        {
            // End of file on a terminal: it has been hung up.
            SetError(error, ENODEV);
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
        {
            SetError(error, errno);
            return -1;
        }
        const int left = RemainingMs(deadline);
        if (left == 0)
            return 0;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, left);
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            SetError(error, errno);
            return -1;
        }
        if (r == 0)
            return 0;
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
        {
            SetError(error, (p.revents & POLLNVAL) ? EBADF : ENODEV);
            return -1;
        }
    }
}

bool CSerialPort::IsVanishedError(int error)
{
    return error == ENODEV || error == ENXIO || error == EIO || error == EBADF || error == EPIPE || error == ENOENT;
}
} // namespace Platform
