// Transactions against the simulated transmitter through the real serial code: identification,
// retries, faults survived, address learning and a port that vanishes.
#include "HartTestFixture.h"

#include "BusyWork.h"
#include "HartLogFile.h"
#include "NamedMutex.h"
#include "RegisteredMessages.h"
#include "SerialPort.h"
#include "TraceLogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <errno.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
class HartDriverLink : public HartLinkFixture
{
protected:
    void SetUp() override
    {
        HartLinkFixture::SetUp();
        CHartSimulator::Identity id;
        id.manufacturer = 0x26;
        id.deviceType = 0x07;
        id.deviceId[0] = 0x01;
        id.deviceId[1] = 0x02;
        id.deviceId[2] = 0x03;
        simulator.SetIdentity(id);
    }

    // Command 0 in a short frame, as the host does while it searches for the device.
    bool Identify()
    {
        CHartCommand c;
        driver->GetCommand(0, c);
        const bool ok = driver->SendCommand(&c, TRUE, 0, 3) != FALSE;
        if (!ok)
            ADD_FAILURE() << c.GetErrorText().toStdString() << " received: " << driver->ReceivedText().toStdString();
        return ok;
    }

    CHartCommand Get(int number)
    {
        CHartCommand c;
        EXPECT_TRUE(driver->GetCommand(number, c));
        return c;
    }
};

class HartDriverTavorDX : public HartDriverLink
{
protected:
    bool UseTavorDXTables() const override { return true; }
};
} // namespace

TEST_F(HartDriverLink, IdentifyThenReadLongFrame)
{
    ASSERT_TRUE(Identify());
    const BYTE expected[5] = {0x26, 0x07, 0x01, 0x02, 0x03};
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(port->m_longAddress), 5),
              QByteArray(reinterpret_cast<const char*>(expected), 5));
    simulator.SetFloat(3, QStringLiteral("PV Value"), 12.3456f);
    simulator.SetFloat(3, QStringLiteral("PV Current"), 4.0019f);
    simulator.SetValueText(3, QStringLiteral("PV Unit Code"), QStringLiteral("17"));
    CHartCommand c = Get(3);
    ASSERT_TRUE(driver->SendCommand(&c, FALSE, -1, 1)) << c.GetErrorText().toStdString();
    float pv = 0;
    ASSERT_TRUE(c.GetFloat(QStringLiteral("PV Value"), &pv));
    EXPECT_FLOAT_EQ(pv, 12.3456f);
    QString unit;
    c.GetValueText(QStringLiteral("PV Unit Code"), unit);
    EXPECT_EQ(unit, QStringLiteral("17"));
    const QByteArray request = simulator.LastRequest();
    EXPECT_EQ(request.toHex(' '), QByteArray("82 a6 07 01 02 03 03 00 20"));
    EXPECT_EQ(driver->consecutiveErrors.load(), 0);
}

TEST_F(HartDriverLink, PortNotOpen)
{
    port->CleanUpPort();
    // A read time-out far beyond what a busy machine adds: a driver that tried the closed port
    // and waited for an answer would take at least that long.
    port->m_rwTimeout = 30000;
    CHartCommand c = Get(1);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 3));
    EXPECT_LT(timer.elapsed(), port->m_rwTimeout) << "no read is waited for";
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("ERROR_NO_COM_PORT"));
    EXPECT_EQ(driver->consecutiveErrors.load(), 0);
    EXPECT_EQ(simulator.RequestCount(), 0);
}

TEST_F(HartDriverLink, ChecksumErrorThenSuccess)
{
    ASSERT_TRUE(Identify());
    simulator.ResetStatistics();
    simulator.InjectFault(CHartSimulator::Fault::BadChecksum);
    CHartCommand c = Get(1);
    ASSERT_TRUE(driver->SendCommand(&c, FALSE, -1, 3));
    EXPECT_EQ(simulator.RequestCount(), 2);
    EXPECT_TRUE(c.GetErrorText().isEmpty()) << "only what the second try added";
    EXPECT_EQ(driver->consecutiveErrors.load(), 0);
}

TEST_F(HartDriverLink, ThreeSilentTries)
{
    ASSERT_TRUE(Identify());
    const int before = driver->consecutiveErrors.load();
    simulator.ResetStatistics();
    simulator.InjectFault(CHartSimulator::Fault::Silence, 3);
    CHartCommand c = Get(1);
    EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 3));
    EXPECT_EQ(simulator.RequestCount(), 3);
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("ERROR_READ_NO_DATA"));
    EXPECT_EQ(driver->consecutiveErrors.load(), before + 1);
    // The device answers again: the counter returns to 0.
    EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 1));
    EXPECT_EQ(driver->consecutiveErrors.load(), 0);
}

TEST_F(HartDriverLink, AnswerLongerThanExpected)
{
    simulator.InjectFault(CHartSimulator::Fault::LongerAnswer);
    ASSERT_TRUE(Identify()) << "command 0 ignores excess bytes";
    EXPECT_EQ(port->m_longAddress[4], 0x03);
    simulator.InjectFault(CHartSimulator::Fault::LongerAnswer);
    CHartCommand c = Get(1);
    EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 1));
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("ERROR_READ_WRONG_SIZE"));
    EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 1));
}

TEST_F(HartDriverLink, FaultsRetriedUntilAnswered)
{
    ASSERT_TRUE(Identify());
    const CHartSimulator::Fault faults[] = {CHartSimulator::Fault::WrongAddress, CHartSimulator::Fault::ShortFrame,
                                            CHartSimulator::Fault::Silence, CHartSimulator::Fault::BadChecksum};
    for (auto fault : faults)
    {
        simulator.ResetStatistics();
        simulator.InjectFault(fault);
        CHartCommand c = Get(2);
        EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 2)) << static_cast<int>(fault);
        EXPECT_EQ(simulator.RequestCount(), 2) << static_cast<int>(fault);
        simulator.InjectFault(fault);
        EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 1)) << static_cast<int>(fault);
        EXPECT_EQ(c.GetErrorText(), QStringLiteral("ERROR_READ_NO_DATA"));
    }
}

TEST_F(HartDriverLink, ResponseCodes)
{
    ASSERT_TRUE(Identify());
    simulator.SetResponseCode(1, 8);
    CHartCommand c = Get(1);
    EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 1));
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("Update Failure"));
    EXPECT_TRUE(c.HasError());
    simulator.SetResponseCode(1, 16);
    simulator.ResetStatistics();
    EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 2));
    EXPECT_EQ(simulator.RequestCount(), 2) << "an ERROR level is repeated while tries remain";
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("Access Restricted"));
    simulator.SetResponseCode(1, 0);
    simulator.SetDeviceStatus(0x41);
    EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 1));
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("Primary_Variable_Out_of_Limits"));
}

TEST_F(HartDriverLink, PollingAddressAndPreambles)
{
    ASSERT_TRUE(Identify());
    CHartCommand c = Get(6);
    c.SetInt8(QStringLiteral("PollingAddress"), 3);
    ASSERT_TRUE(driver->SendCommand(&c, FALSE, -1, 1));
    EXPECT_EQ(port->m_pollingAddress, 3);
    // The device now answers short frames at address 3 only.
    CHartCommand zero = Get(0);
    EXPECT_TRUE(driver->SendCommand(&zero, TRUE, -1, 1));
    EXPECT_FALSE(driver->SendCommand(&zero, TRUE, 0, 1));
    CHartCommand preambles = Get(59);
    preambles.SetInt8(QStringLiteral("NumPreambles"), 7);
    ASSERT_TRUE(driver->SendCommand(&preambles, FALSE, -1, 1));
    EXPECT_EQ(port->m_responsePreambles, 7);
}

TEST_F(HartDriverLink, UniversalErrorCodesFailCommandsThatDoNotListThem)
{
    // A small table: command 42 lists no code, command 43 lists busy as a warning of its own.
    const QByteArray table = R"(<hartdriver><commands>
        <command id="0" description="Read Unique Identifier"/>
        <command id="42" description="Perform Master Reset"/>
        <command id="43" description="Set PV Zero"><response code="32" level="WARNING" text="Delayed Response"/></command>
        </commands></hartdriver>)";
    ASSERT_TRUE(simulator.LoadTables(table));
    ASSERT_TRUE(driver->LoadDriverDataFromText(table, QStringLiteral("en"), FALSE));
    const struct
    {
        int command;
        BYTE code;
        bool answered;
        const char* text;
    } cases[] = {
        {42, 16, false, "Undefined_Response 16"}, // access restricted
        {42, 32, false, "Undefined_Response 32"}, // busy
        {42, 64, false, "Undefined_Response 64"}, // command not implemented
        {42, 8, true, "Undefined_Response 8"},    // other codes a command does not list stay warnings
        {43, 32, true, "Delayed Response"},       // a listed code keeps its table's meaning
        {43, 16, false, "Undefined_Response 16"},
    };
    for (const auto& k : cases)
    {
        simulator.SetResponseCode(k.command, k.code);
        simulator.ResetStatistics();
        CHartCommand c = Get(k.command);
        EXPECT_EQ(driver->SendCommand(&c, TRUE, 0, 2) != FALSE, k.answered) << k.command << "/" << int(k.code);
        EXPECT_EQ(c.GetErrorText(), QString::fromLatin1(k.text)) << k.command << "/" << int(k.code);
        EXPECT_TRUE(c.HasError());
        EXPECT_EQ(simulator.RequestCount(), k.answered ? 1 : 2) << "a failed try is repeated while tries remain";
        simulator.SetResponseCode(k.command, 0);
    }
}

// A UART with modem lines at 1200 baud, with or without a mode that raises RTS while it sends
// (RS-485 mode), in front of the simulated transmitter's pseudo-terminal: each write leaves the
// line byte by byte, the output queue tells what is still to go except what sits in the hardware's
// FIFO (as an 8250's does, or a USB adapter's), the transmitter tells when it is empty (a USB
// adapter cannot), a drain (tcdrain) returns once the last byte has left, and every change of RTS
// is recorded against the bytes on the line.
class CModelledUart
{
public:
    using Clock = std::chrono::steady_clock;
    struct Frame
    {
        QByteArray bytes;
        Clock::time_point first; // the first byte begins to leave
        Clock::time_point last;  // the last byte has left
    };
    struct RtsChange
    {
        bool on;
        Clock::time_point at;
    };
    struct Kind
    {
        bool toggleMode;  // RS-485 mode
        int fifo;         // bytes in the hardware that the output queue does not count
        bool tellsEmpty;  // the transmitter-empty bit can be read
    };

    explicit CModelledUart(const Kind& kind) : m_kind(kind)
    {
        Platform::SerialOutputCalls calls;
        calls.write = [this](int fd, const void* data, size_t length) { return Write(fd, data, length); };
        calls.control = [this](int fd, unsigned long request, void* argument) { return Control(fd, request, argument); };
        m_previous = Platform::InstallSerialOutput(calls);
    }
    ~CModelledUart()
    {
        // A drain still waiting on this line ends before the line goes.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_drainEnded.wait(lock, [this] { return m_draining == 0; });
        Platform::InstallSerialOutput(m_previous);
    }

    std::vector<Frame> Frames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    std::vector<RtsChange> RtsChanges() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rts;
    }

private:
    static constexpr std::chrono::microseconds ByteTime{11 * 1000000 / 1200};

    ssize_t Write(int fd, const void* data, size_t length)
    {
        const ssize_t n = ::write(fd, data, length);
        if (n > 0)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const Clock::time_point start = std::max(Clock::now(), m_lineFree);
            m_lineFree = start + ByteTime * n;
            m_frames.push_back({QByteArray(static_cast<const char*>(data), static_cast<int>(n)), start, m_lineFree});
        }
        return n;
    }

    int Control(int fd, unsigned long request, void* argument)
    {
        if (request == TCSBRK && argument)
        {
            // tcdrain: back once the last byte has left the line.
            Clock::time_point lineFree;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                lineFree = m_lineFree;
                ++m_draining;
            }
            std::this_thread::sleep_until(lineFree);
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_draining;
            m_drainEnded.notify_all();
            return 0;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        switch (request)
        {
        case TIOCGRS485:
        case TIOCSRS485:
            if (!m_kind.toggleMode)
            {
                errno = ENOTTY;
                return -1;
            }
            if (request == TIOCGRS485)
                *static_cast<serial_rs485*>(argument) = m_rs485;
            else
                m_rs485 = *static_cast<serial_rs485*>(argument);
            return 0;
        case TIOCMBIS:
        case TIOCMBIC:
            if (*static_cast<int*>(argument) & TIOCM_RTS)
                m_rts.push_back({request == TIOCMBIS, now});
            return 0;
        case TIOCOUTQ:
        {
            // Bytes waiting behind the one in the transmitter and those in the FIFO.
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(m_lineFree - now);
            const int onTheLine = left.count() > 0 ? static_cast<int>((left + ByteTime - std::chrono::microseconds(1)) / ByteTime) : 0;
            *static_cast<int*>(argument) = std::max(0, onTheLine - 1 - m_kind.fifo);
            return 0;
        }
        case TIOCSERGETLSR:
            if (!m_kind.tellsEmpty)
            {
                errno = ENOTTY;
                return -1;
            }
            *static_cast<unsigned int*>(argument) = now >= m_lineFree ? TIOCSER_TEMT : 0;
            return 0;
        case FIONREAD:
            // A half-duplex line: nothing comes back while the request is still being sent (the
            // pseudo-terminal behind hands it to the transmitter at once).
            if (now < m_lineFree)
            {
                *static_cast<int*>(argument) = 0;
                return 0;
            }
            return ::ioctl(fd, request, argument);
        default:
            return ::ioctl(fd, request, argument);
        }
    }

    const Kind m_kind;
    Platform::SerialOutputCalls m_previous;
    mutable std::mutex m_mutex;
    std::condition_variable m_drainEnded;
    int m_draining = 0;
    serial_rs485 m_rs485{};
    Clock::time_point m_lineFree{};
    std::vector<Frame> m_frames;
    std::vector<RtsChange> m_rts;
};

// A modem that keys its carrier on RTS hears the request only while RTS is up: where the port does
// not raise it by itself (the setting, or a port without such a mode), the driver raises it before
// the first byte of each request, drops it once the last bit of the extra 0xFF behind the checksum
// has left, also where the hardware holds bytes that the output queue does not count; a port that
// does raise it is left alone.
TEST_F(HartDriverLink, RtsIsUpFromTheFirstByteOfEachRequestToItsLast)
{
    const struct
    {
        const char* name;
        int rtsByPort;
        CModelledUart::Kind uart;
        bool driverSwitches;
    } cases[] = {{"a UART without a mode that raises RTS, a 16-byte FIFO", 1, {false, 16, true}, true},
                 {"a USB adapter: a 64-byte buffer, no transmitter-empty bit", 1, {false, 64, false}, true},
                 {"a port that raises RTS, the setting says the driver does", 0, {true, 0, true}, true},
                 {"a port that raises RTS while it sends", 1, {true, 16, true}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        port->CleanUpPort();
        port->m_isNT = c.rtsByPort;
        CTraceLogCapture capture(LOG_INFO);
        CModelledUart uart(c.uart);
        ASSERT_TRUE(port->InitPort());
        EXPECT_EQ(port->DriverSwitchesRts() != FALSE, c.driverSwitches);
        ASSERT_TRUE(Identify());
        CHartCommand read = Get(1);
        ASSERT_TRUE(driver->SendCommand(&read, FALSE, -1, 1)) << read.GetErrorText().toStdString();
        const std::vector<CModelledUart::Frame> frames = uart.Frames();
        const std::vector<CModelledUart::RtsChange> rts = uart.RtsChanges();
        ASSERT_EQ(frames.size(), 2u);
        for (const CModelledUart::Frame& frame : frames)
        {
            const QByteArray& b = frame.bytes;
            qsizetype delimiter = 0;
            while (delimiter < b.size() && static_cast<BYTE>(b[delimiter]) == 0xFF)
                ++delimiter;
            ASSERT_GT(delimiter, 0) << "preambles";
            // The checksum covers delimiter to data; behind it the extra 0xFF, or nothing.
            const qsizetype checksumAt = b.size() - (c.driverSwitches ? 2 : 1);
            char sum = 0;
            for (qsizetype i = delimiter; i < checksumAt; ++i)
                sum = static_cast<char>(sum ^ b[i]);
            EXPECT_EQ(sum, b[checksumAt]) << b.toHex(' ').toStdString();
            if (!c.driverSwitches)
                continue;
            EXPECT_EQ(static_cast<BYTE>(b.back()), 0xFF) << b.toHex(' ').toStdString();
            // The last change before the first byte raised RTS; the next one drops it once the
            // last byte has left.
            const auto next = std::find_if(rts.begin(), rts.end(), [&](const auto& r) { return r.at > frame.first; });
            ASSERT_NE(next, rts.begin()) << "RTS was never raised before the request";
            EXPECT_TRUE(std::prev(next)->on) << "RTS up before the first byte";
            ASSERT_NE(next, rts.end()) << "RTS never dropped";
            EXPECT_FALSE(next->on);
            EXPECT_GE(next->at, frame.last) << "RTS dropped "
                                            << std::chrono::duration_cast<std::chrono::milliseconds>(frame.last - next->at).count()
                                            << " ms before the last byte of " << b.size() << " had left";
        }
        if (!c.driverSwitches)
        {
            EXPECT_TRUE(rts.empty()) << "the port's own RTS is left alone";
        }
        const QStringList lines = capture.Lines();
        const auto said = std::count_if(lines.begin(), lines.end(),
                                        [](const QString& l) { return l.contains(QLatin1String("cannot raise RTS while it sends")); });
        EXPECT_EQ(said, c.rtsByPort == 1 && c.driverSwitches ? 1 : 0) << "said once in the trace log when the port refuses";
        port->CleanUpPort();
    }
    port->m_isNT = 1;
    ASSERT_TRUE(port->InitPort());
}

// An answer that comes after the read has timed out belongs to no later request: the next try
// waits for the line to fall silent, drops it ("Hart.log" says how many bytes) and gets its own
// answer.
TEST_F(HartDriverLink, ALateAnswerIsDroppedBeforeTheNextTry)
{
    ASSERT_TRUE(Identify());
    TestModule module; // "Hart.log"
    module.InitHart(port.get());
    driver->SetModule(&module);
    // The late answer begins well after the read time-out and well within the silence the next
    // request waits for.
    port->m_gapTime = 800;
    simulator.SetTurnaroundMs(port->m_rwTimeout + 300);
    simulator.SetFloat(3, QStringLiteral("PV Value"), 1.5f);
    simulator.ResetStatistics();
    const qsizetype hartMark = TestSupport::ReadFile(CHartLogFile::DefaultPath()).size();
    CHartCommand c = Get(3);
    BOOL answered = FALSE;
    std::thread transaction([&] { answered = driver->SendCommand(&c, FALSE, -1, 2); });
    // The first answer is on its way with the old value; the second gets the new one at once.
    const bool first = simulator.WaitForRequests(1, 5000);
    simulator.SetFloat(3, QStringLiteral("PV Value"), 2.5f);
    simulator.SetTurnaroundMs(0);
    transaction.join();
    ASSERT_TRUE(first);
    ASSERT_TRUE(answered) << c.GetErrorText().toStdString();
    EXPECT_EQ(simulator.RequestCount(), 2);
    float pv = 0;
    ASSERT_TRUE(c.GetFloat(QStringLiteral("PV Value"), &pv));
    EXPECT_FLOAT_EQ(pv, 2.5f) << "its own answer, not the late one";
    const QStringList added = LinesAfter(CHartLogFile::DefaultPath(), hartMark);
    const QRegularExpression dropped(QStringLiteral("^line silent after \\d+ ms: ([1-9]\\d*) bytes of an earlier answer dropped$"));
    EXPECT_TRUE(std::any_of(added.begin(), added.end(), [&](const QString& l) { return dropped.match(l).hasMatch(); }))
        << added.join(QLatin1Char('\n')).toStdString();
    driver->SetModule(nullptr);
}

// A request the port cannot get onto the line in time fails as such, not as a request of which
// nothing was written. A port whose wait does not end even when the rest is discarded (a USB
// adapter held by its flow control) is given up: the transactions after it wait on no further
// drain, and the port opens again once it has let go.
TEST_F(HartDriverLink, ARequestThePortCannotGetOutFailsWithItsReason)
{
    ASSERT_TRUE(Identify());
    ASSERT_TRUE(port->DriverSwitchesRts()) << "the driver waits for the line to drain";
    CHartCommand c = Get(1);
    const int length = driver->BuildFrame(&c, FALSE, -1);
    // The driver speaks the table's language: English here.
    const QString reason = QStringLiteral("The request of %1 bytes had not left the port after ").arg(length);
    {
        SCOPED_TRACE("the rest is discarded");
        CStuckDrain line(port->Port(), CStuckDrain::EndsWhenDiscarded);
        EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 1));
        EXPECT_TRUE(c.GetErrorText().startsWith(reason)) << c.GetErrorText().toStdString();
        EXPECT_FALSE(c.GetErrorText().contains(QLatin1String("written="))) << c.GetErrorText().toStdString();
        EXPECT_FALSE(port->IsPortLost());
    }
    EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 1)) << c.GetErrorText().toStdString();
    {
        SCOPED_TRACE("the port does not let go");
        CStuckDrain line(port->Port(), CStuckDrain::Stuck);
        EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 3));
        EXPECT_TRUE(c.GetErrorText().startsWith(reason)) << c.GetErrorText().toStdString();
        EXPECT_TRUE(c.GetErrorText().endsWith(QLatin1String("ERROR_PORT_LOST"))) << c.GetErrorText().toStdString();
        EXPECT_TRUE(port->IsPortLost());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 1));
            EXPECT_EQ(c.GetErrorText(), QStringLiteral("ERROR_PORT_LOST")) << "not open again while the port holds on";
        }
        EXPECT_EQ(line.Drains(), 1) << "one wait on the port, not one for each transaction";
        line.LetGo();
        EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 1)) << c.GetErrorText().toStdString();
        EXPECT_TRUE(port->IsPortOpen());
    }
}

TEST_F(HartDriverLink, PortVanishesMidTransaction)
{
    ASSERT_TRUE(Identify());
    simulator.InjectFault(CHartSimulator::Fault::Vanish);
    // A lost port ends the transaction at once; one that waited out this read time-out hangs.
    port->m_rwTimeout = 30000;
    CHartCommand c = Get(1);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 3));
    EXPECT_LT(timer.elapsed(), port->m_rwTimeout) << "no hang";
    EXPECT_TRUE(c.GetErrorText().contains(QLatin1String("ERROR_PORT_LOST"))) << c.GetErrorText().toStdString();
    EXPECT_TRUE(port->IsPortLost());
    EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 1)) << "still gone";
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("ERROR_PORT_LOST"));
    ASSERT_TRUE(simulator.Replug());
    EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 1)) << c.GetErrorText().toStdString();
    EXPECT_TRUE(port->IsPortOpen());
    EXPECT_FALSE(port->IsPortLost());
}

TEST_F(HartDriverTavorDX, BusyRetried)
{
    ASSERT_TRUE(Identify());
    simulator.InjectFault(CHartSimulator::Fault::Busy);
    CHartCommand c = Get(12);
    EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 2));
    simulator.InjectFault(CHartSimulator::Fault::Busy);
    EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 1));
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("Busy"));
}

TEST_F(HartDriverTavorDX, PollingAddressAbove15)
{
    // Another device sits at address 4: it must not hear the frames meant for address 20.
    ASSERT_TRUE(Identify());
    CHartCommand c = Get(6);
    c.SetInt8(QStringLiteral("PollingAddress"), 20);
    c.SetInt8(QStringLiteral("Loop Current Mode"), 1);
    ASSERT_TRUE(driver->SendCommand(&c, FALSE, -1, 1)) << c.GetErrorText().toStdString();
    EXPECT_EQ(port->m_pollingAddress, 20);
    CHartCommand zero = Get(0);
    ASSERT_TRUE(driver->SendCommand(&zero, TRUE, -1, 1)) << zero.GetErrorText().toStdString();
    EXPECT_EQ(static_cast<BYTE>(simulator.LastRequest().at(1)), 0x94) << "primary master, address 20";
    EXPECT_FALSE(driver->SendCommand(&zero, TRUE, 4, 1)) << "address 4 is not the device";
    // An address beyond six bits is never sent.
    simulator.ResetStatistics();
    EXPECT_FALSE(driver->SendCommand(&zero, TRUE, 84, 1));
    EXPECT_EQ(zero.GetErrorText(), QStringLiteral("ERROR_PREPARE_REQUEST"));
    EXPECT_EQ(simulator.RequestCount(), 0);
}

TEST_F(HartDriverTavorDX, DeviceIdTakenFromTheAnswer)
{
    ASSERT_TRUE(Identify());
    CHartCommand c = Get(155);
    c.SetInt32(QStringLiteral("Electronic Module Serial"), 0x00ABCDEF);
    simulator.SetAnswerValue(155, QStringLiteral("Electronic Module Serial"), QString::number(0x00123456));
    ASSERT_TRUE(driver->SendCommand(&c, FALSE, -1, 1));
    EXPECT_EQ(port->m_longAddress[2], 0x12);
    EXPECT_EQ(port->m_longAddress[3], 0x34);
    EXPECT_EQ(port->m_longAddress[4], 0x56);
}

TEST_F(HartDriverTavorDX, ExtendedCommand523)
{
    ASSERT_TRUE(Identify());
    simulator.SetBytes(523, QStringLiteral("Data"), QByteArray("\x01\x02\x03", 3));
    CHartCommand c = Get(523);
    c.SetInt8(QStringLiteral("Starting Status Map Index"), 0x05);
    c.SetInt8(QStringLiteral("Number of Entries"), 0x10);
    ASSERT_TRUE(driver->SendCommand(&c, FALSE, -1, 1)) << c.GetErrorText().toStdString();
    QString data;
    c.GetValueText(QStringLiteral("Data"), data);
    EXPECT_EQ(data, QStringLiteral("01 02 03"));
    EXPECT_EQ(simulator.LastRequest().mid(6, 6).toHex(' '), QByteArray("1f 04 02 0b 05 10"));
}

// A transaction takes only the answer to its own request: another command number, or a read
// whose echoed index names another point, is no answer (the try fails and is repeated), and the
// trace log says why it was discarded.
TEST_F(HartDriverTavorDX, AnswersToAnotherRequestAreDiscarded)
{
    ASSERT_TRUE(Identify());
    AnswerPointsByIndex();
    const struct
    {
        const char* name;
        int command;
        std::function<void()> device; // what the device does wrong
        int wrongAnswers;             // answers it gives that way
        bool answered;
        const char* discarded;        // the trace line of a discarded answer
    } cases[] = {
        {"the device echoes another index", 146,
         [this] { simulator.SetAnswerValue(146, QStringLiteral("Index"), QStringLiteral("5")); }, 3, false,
         "answer discarded: command 146 answers 'Index' = 05, the request asked for 02"},
        {"one answer to another command, then the right one", 146,
         [this] { simulator.InjectFault(CHartSimulator::Fault::OtherCommand); }, 1, true,
         "answer discarded: it answers command 147, the request was command 146"},
        {"an extended command answered as another one", 523,
         [this] { simulator.InjectFault(CHartSimulator::Fault::OtherCommand, 3); }, 3, false,
         "answer discarded: it answers command 524, the request was command 523"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTraceLogCapture capture;
        simulator.ResetStatistics();
        c.device();
        CHartCommand command = Get(c.command);
        command.SetInt8(QString::fromLatin1(c.command == 146 ? "Index" : "Starting Status Map Index"), 2);
        const int errorsBefore = driver->consecutiveErrors.load();
        EXPECT_EQ(driver->SendCommand(&command, FALSE, -1, 3) != FALSE, c.answered) << command.GetErrorText().toStdString();
        EXPECT_EQ(simulator.RequestCount(), c.answered ? c.wrongAnswers + 1 : 3) << "each discarded answer is a failed try";
        EXPECT_FALSE(capture.Find(0, "warn", QString::fromLatin1(c.discarded)).isEmpty())
            << capture.Lines().join(QLatin1Char('\n')).toStdString();
        if (c.answered)
        {
            float x = 0;
            ASSERT_TRUE(command.GetFloat(QStringLiteral("x Value"), &x));
            EXPECT_FLOAT_EQ(x, 21.0f) << "the value of the point asked for";
            EXPECT_EQ(driver->consecutiveErrors.load(), 0);
        }
        else
        {
            EXPECT_EQ(command.GetErrorText(), QStringLiteral("ERROR_READ_NO_DATA"));
            EXPECT_EQ(driver->consecutiveErrors.load(), errorsBefore + 1);
        }
        simulator.ClearFaults();
        simulator.SetAnswerValue(146, QStringLiteral("Index"), QString());
    }
}

// A device that still owed an answer sends it before the answer to the request: it is passed over,
// and the request's own answer read, at its first try, whether it follows at once or after a pause
// longer than the gap time (another command's answer, or the same command's for another index).
TEST_F(HartDriverTavorDX, AnAnswerOwedFromBeforeIsPassedOverAndTheRequestGoesOnce)
{
    ASSERT_TRUE(Identify());
    AnswerPointsByIndex();
    simulator.SetFloat(1, QStringLiteral("PV Value"), 7.5f);
    const auto point = [this](int index) {
        CHartCommand c = Get(146);
        c.SetInt8(QStringLiteral("Index"), static_cast<BYTE>(index));
        return c;
    };
    for (const int turnaroundMs : {0, port->m_gapTime + 100})
    {
        SCOPED_TRACE(turnaroundMs);
        simulator.SetTurnaroundMs(turnaroundMs);
        // Another command's answer first.
        CHartCommand before = point(1);
        ASSERT_TRUE(driver->SendCommand(&before, FALSE, -1, 3)) << before.GetErrorText().toStdString();
        simulator.ResetStatistics();
        simulator.InjectFault(CHartSimulator::Fault::EarlierAnswerFirst);
        CHartCommand read = Get(1);
        ASSERT_TRUE(driver->SendCommand(&read, FALSE, -1, 3)) << read.GetErrorText().toStdString();
        float pv = 0;
        ASSERT_TRUE(read.GetFloat(QStringLiteral("PV Value"), &pv));
        EXPECT_FLOAT_EQ(pv, 7.5f);
        EXPECT_EQ(simulator.ReceivedCommands(), std::vector<int>{1}) << "sent once";
        // The same command's answer for another index first.
        before = point(3);
        ASSERT_TRUE(driver->SendCommand(&before, FALSE, -1, 3));
        simulator.ResetStatistics();
        simulator.InjectFault(CHartSimulator::Fault::EarlierAnswerFirst);
        CHartCommand second = point(2);
        ASSERT_TRUE(driver->SendCommand(&second, FALSE, -1, 3)) << second.GetErrorText().toStdString();
        float x = 0;
        ASSERT_TRUE(second.GetFloat(QStringLiteral("x Value"), &x));
        EXPECT_FLOAT_EQ(x, 21.0f) << "the value of the point asked for";
        EXPECT_EQ(simulator.ReceivedCommands(), std::vector<int>{146}) << "sent once";
        EXPECT_EQ(driver->consecutiveErrors.load(), 0);
    }
    simulator.SetTurnaroundMs(CHartSimulator::LinePacedRun() ? 20 : 0);
}

// A transaction at the line's pace takes most of a second. The GUI thread that asked for it goes
// on meanwhile (its timers fire, its windows paint), but nothing may start more work on top of it:
// a message posted meanwhile to a window waits until the line is free, then arrives once.
TEST_F(HartDriverLink, TheGuiThreadGoesOnWhileTheLineIsBusy)
{
    ASSERT_TRUE(Identify());
    simulator.SetPacing(true, 1200);
    port->m_rwTimeout = 700;
    port->m_gapTime = 250;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    MessageRecorder window;
    const QString probe = QStringLiteral("HART_TEST_LINE_BUSY_PROBE");
    bool busyMeanwhile = false;
    int deliveredMeanwhile = -1;
    QTimer::singleShot(20, [&] { Platform::PostMessage(&window, Platform::RegisterWindowMessage(probe), 7, 0); });
    QTimer::singleShot(120, [&] {
        busyMeanwhile = Platform::BusyWork::IsBusy();
        deliveredMeanwhile = window.Count(probe);
    });
    CHartCommand c = Get(1);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(driver->SendCommand(&c, FALSE, -1, 1)) << c.GetErrorText().toStdString();
    const qint64 elapsed = clock.elapsed();
    timer.stop();
    ASSERT_GT(elapsed, 200) << "the line's pace";
    EXPECT_GE(ticks, 3) << "the timer fired " << ticks << " times in " << elapsed << " ms";
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_EQ(deliveredMeanwhile, 0) << "the message waited";
    EXPECT_FALSE(Platform::BusyWork::IsBusy());
    QCoreApplication::processEvents();
    ASSERT_EQ(window.Count(probe), 1);
    EXPECT_EQ(window.Entries().front().wParam, 7u);
}

TEST_F(HartDriverLink, PacedLineTakesItsWireTime)
{
    ASSERT_TRUE(Identify());
    simulator.SetPacing(true, 1200);
    // The port's own timing: the first byte comes only after the request has crossed the line. The
    // read time-out is long, so that a driver that waited it out anywhere stands out however busy
    // the machine is; how close to the wire time a transaction comes is measured in the
    // benchmark (HartTransactionBench).
    port->m_rwTimeout = 30000;
    // A silence this long ends the answer; on a loaded test machine the simulator's thread can be
    // held back for more than the 60 ms a bench port uses between two bytes.
    port->m_gapTime = 250;
    port->m_rtsDelay = 30;
    CHartCommand c = Get(1);
    const int requestBytes = driver->BuildFrame(&c, FALSE, -1);
    const int answerBytes = 5 + 1 + 5 + 1 + 1 + 2 + c.GetResponseLength() + 1;
    const double wireMs = (requestBytes + answerBytes) * 11.0 * 1000.0 / 1200.0;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(driver->SendCommand(&c, FALSE, -1, 1));
    const qint64 elapsed = timer.elapsed();
    EXPECT_GE(elapsed, wireMs - 2) << "the simulator keeps the pace of the line";
    // A driver that waited out its read time-out anywhere would take at least that much longer.
    EXPECT_LT(elapsed, wireMs + port->m_rwTimeout) << "and the driver keeps up with it";
}

// At the line's pace each exchange the device sees begins with the first preamble byte of its own
// request, however the one before it ended (here with the extra 0xFF behind the checksum, as the
// driver sends it where it keys the modem itself), and the answer begins a turnaround after the
// request's last byte.
TEST_F(HartDriverLink, EachExchangeBeginsWithItsOwnRequest)
{
    ASSERT_TRUE(port->DriverSwitchesRts()) << "a pseudo-terminal cannot raise RTS while it sends";
    simulator.SetPacing(true, 1200);
    const int turnaroundMs = 20;
    simulator.SetTurnaroundMs(turnaroundMs);
    port->m_rwTimeout = 30000;
    port->m_gapTime = 250;
    using Clock = std::chrono::steady_clock;
    struct Sent
    {
        Clock::time_point handedOver;
        int requestBytes;
        int answerBytes;
    };
    std::vector<Sent> sent;
    // Short frames to polling address 0: the first request is the first the device hears.
    for (const int number : {1, 2, 3})
    {
        CHartCommand c = Get(number);
        const int requestBytes = driver->BuildFrame(&c, TRUE, 0);
        const Clock::time_point handedOver = Clock::now();
        ASSERT_TRUE(driver->SendCommand(&c, TRUE, 0, 1)) << number << ": " << c.GetErrorText().toStdString();
        sent.push_back({handedOver, requestBytes,
                        static_cast<int>(driver->ReceivedText().split(QLatin1Char(' '), Qt::SkipEmptyParts).size())});
    }
    const std::vector<CHartSimulator::Exchange> exchanges = simulator.Exchanges();
    ASSERT_EQ(exchanges.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CHartSimulator::Exchange& exchange = exchanges[i];
        EXPECT_GE(exchange.start, sent[i].handedOver)
            << "stamped "
            << std::chrono::duration_cast<std::chrono::milliseconds>(sent[i].handedOver - exchange.start).count()
            << " ms before the driver was given its request";
        const auto lineTime = simulator.ByteTime() * (sent[i].requestBytes + sent[i].answerBytes) +
                              std::chrono::milliseconds(turnaroundMs);
        EXPECT_GE(exchange.end - exchange.start, lineTime)
            << "the answer began "
            << std::chrono::duration_cast<std::chrono::microseconds>(lineTime - (exchange.end - exchange.start)).count()
            << " us early: the request had " << sent[i].requestBytes << " bytes";
    }
}

// Another thread's transaction that holds the modem until it is let go.
class CModemHeldElsewhere
{
public:
    CModemHeldElsewhere()
        : m_thread([this] {
              Platform::CNamedMutex modem(QStringLiteral("HartModemAccessMutex"));
              const bool locked = modem.Lock(1000);
              m_state = locked ? 1 : -1;
              while (locked && !m_letGo)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              if (locked)
                  modem.Unlock();
          })
    {
        while (m_state == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CModemHeldElsewhere()
    {
        LetGo();
        m_thread.join();
    }
    CModemHeldElsewhere(const CModemHeldElsewhere&) = delete;
    CModemHeldElsewhere& operator=(const CModemHeldElsewhere&) = delete;
    bool Held() const { return m_state == 1; }
    // The other transaction ends (the modem is free a moment later).
    void LetGo() { m_letGo = true; }

private:
    std::atomic<int> m_state{0};
    std::atomic<bool> m_letGo{false};
    std::thread m_thread;
};

TEST_F(HartDriverLink, ModemHeldByAnotherThread)
{
    ASSERT_TRUE(Identify());
    CModemHeldElsewhere other;
    ASSERT_TRUE(other.Held());
    CHartCommand c = Get(1);
    const int before = driver->consecutiveErrors.load();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 1));
    EXPECT_GE(timer.elapsed(), 2400);
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("ERROR_PORT_ACCESSED_BY_OTHER_THREAD"));
    EXPECT_EQ(driver->consecutiveErrors.load(), before) << "a busy modem is no failed transaction";
    other.LetGo();
    EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 1));
}

// Work cancelled while its transaction waits for the line (another thread's transaction holds the
// modem) sends nothing once the line is free: the command is not sent, and says why.
TEST_F(HartDriverLink, ATransactionCancelledWhileItWaitsForTheLineSendsNothing)
{
    ASSERT_TRUE(Identify());
    CModemHeldElsewhere other;
    ASSERT_TRUE(other.Held());
    // The program gives up on the work while the transaction waits (its event loop turns meanwhile),
    // and the other transaction ends.
    QTimer::singleShot(50, [&] {
        EXPECT_TRUE(Platform::BusyWork::IsBusy());
        Platform::BusyWork::RequestCancel();
        other.LetGo();
    });
    simulator.ResetStatistics();
    CHartCommand c = Get(1);
    EXPECT_FALSE(driver->SendCommand(&c, FALSE, -1, 1));
    EXPECT_EQ(simulator.RequestCount(), 0) << "sent after its work was cancelled";
    EXPECT_EQ(c.GetErrorText(), QStringLiteral("cancelled"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(Platform::BusyWork::IsCancelRequested()) << "the cancel ends with the work";
    EXPECT_TRUE(driver->SendCommand(&c, FALSE, -1, 1)) << c.GetErrorText().toStdString();
}
