// Serial ports: a small termios wrapper in place of the Windows communications port.
//
// "COM<n>" port numbers map to device paths through the registry store: HKLM
// "HARDWARE\DEVICEMAP\SERIALCOMM" value "COM<n>" holds the path (a bench maps it to /dev/ttyUSB0, a
// test to a pseudo-terminal); an unmapped number n means /dev/ttyS<n-1>.
//
// The port is opened non-blocking; every read and write is timed by the caller. On a
// pseudo-terminal the modem-line calls (RTS, DTR, line status) fail with ENOTTY: such a port is a
// port without modem lines, which is not a failure.
#pragma once

#include "PlatformExport.h"

#include <QString>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

struct termios;

namespace Platform
{
// Device path of port COM<portNumber>.
PLATFORM_EXPORT QString SerialDevicePath(int portNumber);
// Maps COM<portNumber> to a device path (empty path: remove the mapping); false when the registry
// store cannot be written.
PLATFORM_EXPORT bool SetSerialDevicePath(int portNumber, const QString& path);

// The system's text for an errno value, white space trimmed.
PLATFORM_EXPORT QString SystemErrorText(int error);

// How a port's settings reach its device: tcsetattr (0, or -1 with errno). A test stands in for a
// device driver that takes less than it is asked for; the port reads back what was taken.
using SerialSettingsWriterFunction = std::function<int(int fd, const termios& settings)>;
PLATFORM_EXPORT const SerialSettingsWriterFunction& SerialSettingsWriter();
// Installs a writer (none: tcsetattr again); the one installed before.
PLATFORM_EXPORT SerialSettingsWriterFunction InstallSerialSettingsWriter(SerialSettingsWriterFunction writer);

// How a port's output reaches its device: the writes, and the requests that ask for the modem lines
// (TIOCMGET) and switch them (TIOCMBIS, TIOCMBIC), the RS-485 mode (TIOCGRS485, TIOCSRS485), ask for
// the output still to be sent (TIOCOUTQ, TIOCSERGETLSR) and, while it is sent, for input that came
// meanwhile (FIONREAD), wait until the output has left the line (TCSBRK with 1, as tcdrain does; on
// a thread of its own) and discard output or input (TCFLSH with the queue as argument).
// Each returns as the system call does (-1 with errno). A test
// stands in for a device (a UART without RS-485 mode at the line's speed) and sees when RTS changes
// against the bytes on the line; an empty member: the system's call.
struct SerialOutputCalls
{
    std::function<ssize_t(int fd, const void* data, size_t length)> write;
    std::function<int(int fd, unsigned long request, void* argument)> control;
};
PLATFORM_EXPORT const SerialOutputCalls& SerialOutput();
// Installs the calls; the ones installed before.
PLATFORM_EXPORT SerialOutputCalls InstallSerialOutput(SerialOutputCalls calls);

class PLATFORM_EXPORT CSerialPort
{
public:
    // Parity and stop-bit codes as the port settings store them.
    enum Parity
    {
        NoParity = 0,
        OddParity = 1,
        EvenParity = 2,
        MarkParity = 3,
        SpaceParity = 4
    };
    enum StopBits
    {
        OneStopBit = 0,
        OneAndHalfStopBits = 1,
        TwoStopBits = 2
    };
    // Result of a modem-line call.
    enum class LineResult
    {
        Ok,
        NoModemLines, // the device has none (pseudo-terminal): nothing to do
        Failed
    };

    CSerialPort();
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the device exclusively for reading and writing; false with errno in *error (EBUSY also
    // while a drain's thread still keeps the descriptor the port had before).
    bool Open(const QString& path, int* error = nullptr);
    void Close();
    bool IsOpen() const { return m_fd.load() >= 0; }
    int Handle() const { return m_fd.load(); }
    const QString& Path() const { return m_path; }

    // Raw line with the given speed, data bits (5..8), parity and stop bits, receiver on, parity
    // checking on, no flow control; false with errno in *error (EINVAL for a speed the system does
    // not know, and for a setting the device did not take: the settings are read back). A device
    // without a line (a pseudo-terminal) may drop the parity.
    bool Configure(int baud, int dataBits, int parity, int stopBits, int* error = nullptr);

    // Discards unread input and/or unsent output (a pseudo-terminal has none of the latter: what
    // was written to it waits on the other side, which is left alone).
    bool Purge(bool input, bool output, int* error = nullptr);

    LineResult SetRts(bool on, int* error = nullptr);
    LineResult SetDtr(bool on, int* error = nullptr);
    // Lets the device raise RTS while it sends (RS-485 mode); NoModemLines when it cannot.
    LineResult SetRtsToggle(bool on, int* error = nullptr);
    // False once a modem-line call found the port without modem lines.
    bool HasModemLines() const { return m_hasModemLines; }

    // Writes all bytes, waiting at most timeoutMs for room in the output queue. Returns the bytes
    // written; fewer than length with *error = ETIMEDOUT on time-out, or with the errno of a failure.
    int Write(const uint8_t* data, int length, int timeoutMs, int* error = nullptr);
    // Waits until the output queue is empty (the bytes have left the port), at most timeoutMs;
    // true when empty. A device that cannot tell counts as empty.
    bool WaitOutputDrained(int timeoutMs);
    // How a wait for the line to drain ended.
    enum class DrainResult
    {
        Drained,   // the last byte has left (or the device cannot tell)
        Discarded, // the time was up: what had not left was discarded, which ended the wait
        Stopped,   // the caller stopped waiting: what had not left was discarded
        Hung,      // the device's wait did not end even when its output was discarded
        Failed     // the device refused (errno in *error)
    };
    // Waits until the last byte written has left the line, also from a hardware FIFO or a USB
    // adapter that the output queue does not count (tcdrain), at most timeoutMs. tcdrain knows no
    // time-out: it runs on a thread of its own, one at a time per port (a drain still waiting from
    // before is waited for first, within the same time). When the time is up, or stop() (asked
    // every few milliseconds) says so, what has not left is discarded; a stopped caller returns at
    // once, any other waits up to a second more for that to end the device's wait. A device whose
    // wait does not end (a USB adapter held by its flow control) is to be given up: its thread
    // keeps the descriptor, and with it the port, and closes it when it returns.
    DrainResult Drain(int timeoutMs, const std::function<bool()>& stop = {}, int* error = nullptr);
    // True while a drain's thread waits (it keeps the descriptor, also after Close).
    bool IsDraining() const;
    // Waits until no drain's thread waits any more, at most timeoutMs; true when none does.
    bool WaitForDrainEnd(int timeoutMs) const;
    // The time the given number of bytes take on the line as configured (start bit, data bits,
    // parity, stop bits), rounded up; 0 before Configure.
    int LineTimeMs(int bytes) const;
    // Waits until the last byte has left the transmitter or a byte has been received, at most
    // timeoutMs. Returns 1 for transmitter empty, 2 for a received byte, 0 on time-out with bytes
    // still queued, 3 when the device cannot tell and the whole time has passed.
    int WaitTransmitterEmpty(int timeoutMs);

    // Reads the bytes available (at most capacity), waiting at most timeoutMs for the first one.
    // Returns their number, 0 on time-out, -1 on failure with errno in *error; a device that has
    // gone (hang-up, unplugged) gives -1 with ENODEV or the device's error.
    int Read(uint8_t* buffer, int capacity, int timeoutMs, int* error = nullptr);

    // True for errors that mean the device itself is gone (hang-up, unplugged, closed).
    static bool IsVanishedError(int error);

private:
    struct DrainState;
    LineResult ModemLine(int bit, bool on, int* error);

    std::atomic<int> m_fd{-1};
    // The drain's thread and what it leaves; shared with the thread, which may outlive the port.
    std::shared_ptr<DrainState> m_drain;
    QString m_path;
    bool m_hasModemLines = true;
    int m_baud = 0;
    int m_bitsPerByte = 0;
};
} // namespace Platform
