// The serial port object: "Hart.cfg", opening and closing, port mapping and statistics.
#include "HartCommunication.h"
#include "HartSimulator.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "TraceLogCapture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

// Tests the serial port object without real hardware: its default settings, reading and writing
// them as XML, the preamble average, the mapping of port numbers to device paths, and opening and
// closing. The settings tests write small files into a temporary folder and compare the members
// after loading. The opening tests use a simulator on the same port number or map the number to a
// path that cannot serve as a port. The path mapping is not part of the port object, so tests that
// change it put it back.
TEST(HartCommunication, Defaults)
{
    CHartCommunication port;
    EXPECT_EQ(port.Name(), QStringLiteral("HartCommunication_Port"));
    EXPECT_EQ(port.m_portNumber, 1);
    EXPECT_EQ(port.m_baud, 1200);
    EXPECT_EQ(port.m_parity, 1);
    EXPECT_EQ(port.m_dataBits, 8);
    EXPECT_EQ(port.m_stopBits, 0);
    EXPECT_EQ(port.m_preambleCount, 5);
    EXPECT_EQ(port.m_rwTimeout, 700);
    EXPECT_EQ(port.m_rtsDelay, 30);
    EXPECT_EQ(port.m_gapTime, 60);
    EXPECT_EQ(port.m_isPrimaryMaster, 1);
    EXPECT_EQ(port.m_responsePreambles, 5);
    EXPECT_FALSE(port.IsPortOpen());
    EXPECT_EQ(port.m_cancelUsers, QStringLiteral("kelpy;morvax"));
}

// A timeouts element brings fallbacks of its own: zero, negative or absent attributes become 300,
// 30 and 20. Without the element the values 700, 30 and 60 of a new object stay. Only the word
// false, in any case, makes a secondary master; an empty attribute does not.
TEST(HartCommunication, SettingsFile)
{
    TestSupport::TempDir dir;
    struct Case
    {
        const char* what;
        const char* xml;
        BOOL result;
        int rw, rts, gap, master;
    } cases[] = {
        {"replaced timeouts", "<hartconfig><timeouts rwtimeout='0' rtsdelay='-5'/></hartconfig>", TRUE, 300, 30, 20, 1},
        {"no timeouts", "<hartconfig><port number='4'/></hartconfig>", TRUE, 700, 30, 60, 1},
        {"secondary master", "<hartconfig><misc isprimarymaster='fAlSe'/></hartconfig>", TRUE, 700, 30, 60, 0},
        {"empty master", "<hartconfig><misc isprimarymaster=''/></hartconfig>", TRUE, 700, 30, 60, 1},
        {"other root", "<config><timeouts rwtimeout='5'/></config>", FALSE, 700, 30, 60, 1},
    };
    for (const auto& c : cases)
    {
        CHartCommunication port;
        // The case with the other root shows the order: loading fails, yet this 1 has become 700
        // again, so the reset happens before the root is judged.
        port.m_rwTimeout = 1; // loading resets first
        const QString path = dir.Write(QStringLiteral("Hart.cfg"), c.xml);
        EXPECT_EQ(port.LoadSettings(path), c.result) << c.what;
        EXPECT_EQ(port.m_rwTimeout, c.rw) << c.what;
        EXPECT_EQ(port.m_rtsDelay, c.rts) << c.what;
        EXPECT_EQ(port.m_gapTime, c.gap) << c.what;
        EXPECT_EQ(port.m_isPrimaryMaster, c.master) << c.what;
    }
    // Here the file cannot be read or parsed at all, and unlike with a wrong root the settings are
    // not even reset.
    CHartCommunication unchanged;
    unchanged.m_baud = 9600;
    EXPECT_FALSE(unchanged.LoadSettings(dir.File(QStringLiteral("missing.cfg"))));
    EXPECT_FALSE(unchanged.LoadSettings(dir.Write(QStringLiteral("broken.cfg"), "<hartconfig><port")));
    EXPECT_EQ(unchanged.m_baud, 9600) << "a missing or broken file changes nothing";
}

// A value outside its range is replaced by the default of a new object and logged as an error,
// while LoadSettings still returns TRUE. For the timeouts that means 700, 30 and 60, not the
// fallbacks of an incomplete element.
TEST(HartCommunication, SettingsOutsideTheirRangeAreRefused)
{
    TestSupport::TempDir dir;
    CTraceLogCapture capture;
    const struct
    {
        const char* xml;
        int port, rw, rts, gap, preambles;
        const char* line; // the error line; none when everything is in range
    } cases[] = {
        {"<hartconfig><port number='256'/><timeouts rwtimeout='60000' rtsdelay='60000' gaptime='60000'/>"
         "<preamble size='255'/></hartconfig>",
         256, 60000, 60000, 60000, 255, nullptr},
        {"<hartconfig><port number='0'/></hartconfig>", 1, 700, 30, 60, 5, "port number 0 lies outside 1 to 256: refused, 1 is used"},
        {"<hartconfig><port number='257' baud='9600'/></hartconfig>", 1, 700, 30, 60, 5, "port number 257 lies outside 1 to 256"},
        {"<hartconfig><port number='-3'/></hartconfig>", 1, 700, 30, 60, 5, "port number -3 lies outside"},
        {"<hartconfig><port number='99999999999'/></hartconfig>", 1, 700, 30, 60, 5, "port number 2147483647 lies outside"},
        {"<hartconfig><timeouts rwtimeout='2147483647' rtsdelay='40' gaptime='50'/></hartconfig>", 1, 700, 40, 50, 5,
         "rwtimeout 2147483647 lies outside 1 to 60000: refused, 700 is used"},
        {"<hartconfig><timeouts rwtimeout='800' rtsdelay='60001' gaptime='50'/></hartconfig>", 1, 800, 30, 50, 5,
         "rtsdelay 60001 lies outside 1 to 60000: refused, 30 is used"},
        {"<hartconfig><timeouts rwtimeout='800' rtsdelay='40' gaptime='100000'/></hartconfig>", 1, 800, 40, 60, 5,
         "gaptime 100000 lies outside 1 to 60000: refused, 60 is used"},
        {"<hartconfig><preamble size='2147483647'/></hartconfig>", 1, 700, 30, 60, 5,
         "preamble size 2147483647 lies outside 0 to 255: refused, 5 is used"},
    };
    for (const auto& c : cases)
    {
        CHartCommunication port;
        const QString path = dir.Write(QStringLiteral("Hart.cfg"), c.xml);
        // Taken before loading, so that the search below sees only the lines of this case and not
        // those of earlier ones.
        const qsizetype mark = capture.Mark();
        EXPECT_TRUE(port.LoadSettings(path)) << c.xml;
        EXPECT_EQ(port.m_portNumber, c.port) << c.xml;
        EXPECT_EQ(port.m_rwTimeout, c.rw) << c.xml;
        EXPECT_EQ(port.m_rtsDelay, c.rts) << c.xml;
        EXPECT_EQ(port.m_gapTime, c.gap) << c.xml;
        EXPECT_EQ(port.m_preambleCount, c.preambles) << c.xml;
        if (c.line)
        {
            EXPECT_FALSE(capture.Find(mark, "error", QString::fromLatin1(c.line)).isEmpty())
                << c.xml << "\n" << capture.Lines(mark).join(QLatin1Char('\n')).toStdString();
        }
        else
        {
            EXPECT_TRUE(capture.Find(mark, "error", QStringLiteral("lies outside")).isEmpty()) << c.xml;
        }
    }
    // The other values of a file with a refused one are taken as they stand.
    CHartCommunication port;
    ASSERT_TRUE(port.LoadSettings(dir.Write(QStringLiteral("Hart.cfg"), "<hartconfig><port number='257' baud='9600'/></hartconfig>")));
    EXPECT_EQ(port.m_baud, 9600);
}

// The values differ from the defaults wherever the first test states them, so a setting that is
// not saved or not loaded comes back as its default and fails the comparison.
TEST(HartCommunication, SaveAndLoadAgain)
{
    TestSupport::TempDir dir;
    CHartCommunication a;
    a.m_portNumber = 12;
    a.m_parity = 2;
    a.m_baud = 9600;
    a.m_dataBits = 7;
    a.m_stopBits = 2;
    a.m_preambleCount = 9;
    a.m_showPreambles = 0;
    a.m_rwTimeout = 999;
    a.m_rtsDelay = 44;
    a.m_gapTime = 33;
    a.m_isPrimaryMaster = 0;
    a.m_isNT = 0;
    a.m_cancelUsers = QStringLiteral("anna;bert");
    const QString path = dir.File(QStringLiteral("Hart.cfg"));
    ASSERT_TRUE(a.SaveSettings(path));
    const QByteArray text = TestSupport::ReadFile(path);
    EXPECT_FALSE(text.startsWith("<?xml")) << "no declaration";
    // Fixes the written form as well, names and order of the attributes included. A round trip
    // alone would not notice if saving and loading changed together.
    EXPECT_TRUE(text.contains("<preamble value=\"255\" size=\"9\" show=\"0\""));
    CHartCommunication b;
    ASSERT_TRUE(b.LoadSettings(path));
    EXPECT_EQ(b.m_portNumber, 12);
    EXPECT_EQ(b.m_parity, 2);
    EXPECT_EQ(b.m_baud, 9600);
    EXPECT_EQ(b.m_dataBits, 7);
    EXPECT_EQ(b.m_stopBits, 2);
    EXPECT_EQ(b.m_preambleCount, 9);
    EXPECT_EQ(b.m_showPreambles, 0);
    EXPECT_EQ(b.m_rwTimeout, 999);
    EXPECT_EQ(b.m_rtsDelay, 44);
    EXPECT_EQ(b.m_gapTime, 33);
    EXPECT_EQ(b.m_isPrimaryMaster, 0);
    EXPECT_EQ(b.m_isNT, 0);
    EXPECT_EQ(b.m_cancelUsers, QStringLiteral("anna;bert"));
}

TEST(HartCommunication, PreambleStatistics)
{
    CHartCommunication port;
    // Without any count the average is 0, so nothing is divided by zero.
    EXPECT_EQ(port.GetAveragePreambles(), 0);
    port.AddPreambleCount(5);
    port.AddPreambleCount(6);
    // The average of 5 and 6 is 5.5 and is rounded to 6, not cut to 5.
    EXPECT_EQ(port.GetAveragePreambles(), 6);
    port.ResetStatistics();
    EXPECT_EQ(port.GetAveragePreambles(), 0);
}

TEST(HartCommunication, PortMapping)
{
    // Port numbers start at 1 and the device names at 0, so port 12 is ttyS11.
    EXPECT_EQ(Platform::SerialDevicePath(12), QStringLiteral("/dev/ttyS11"));
    ASSERT_TRUE(Platform::SetSerialDevicePath(12, QStringLiteral("/dev/ttyUSB0")));
    EXPECT_EQ(Platform::SerialDevicePath(12), QStringLiteral("/dev/ttyUSB0"));
    // An empty path removes the mapping and brings the standard name back, which later tests rely
    // on.
    Platform::SetSerialDevicePath(12, QString());
    EXPECT_EQ(Platform::SerialDevicePath(12), QStringLiteral("/dev/ttyS11"));
}

TEST(HartCommunication, OpenCloseAndReopen)
{
    CHartSimulator simulator(5);
    ASSERT_TRUE(simulator.LoadUniversalTable());
    // The simulator has to run before InitPort, as it provides the other end of port 5.
    ASSERT_TRUE(simulator.Start());
    CHartCommunication port;
    port.m_portNumber = 5;
    ASSERT_TRUE(port.InitPort());
    EXPECT_TRUE(port.IsPortOpen());
    EXPECT_FALSE(port.InitPort()) << "already open";
    EXPECT_TRUE(port.IsPortOpen()) << "and stays open";
    CHartCommunication second;
    second.m_portNumber = 5;
    EXPECT_FALSE(second.InitPort()) << "the port is not shared";
    port.CleanUpPort();
    EXPECT_FALSE(port.IsPortOpen());
    // Closing must release the port completely, or this second opening would fail like that of the
    // other object.
    EXPECT_TRUE(port.InitPort());
    port.CleanUpPort();
    // Closing a port that is already closed is allowed.
    port.CleanUpPort();
}

TEST(HartCommunication, PortThatCannotBeOpened)
{
    TestSupport::TempDir dir;
    // A path inside the new temporary folder cannot exist, so the result does not depend on the
    // serial ports of the machine.
    Platform::SetSerialDevicePath(7, dir.File(QStringLiteral("nothing-here")));
    CHartCommunication port;
    port.m_portNumber = 7;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(port.InitPort());
    // Only a lower limit is checked, a little below four waits of 100 ms, so a slow machine cannot
    // make the test fail.
    EXPECT_GE(timer.elapsed(), 350) << "four attempts about 100 ms apart";
    EXPECT_FALSE(port.IsPortOpen());
    // A file that is no terminal is refused too.
    Platform::SetSerialDevicePath(7, dir.Write(QStringLiteral("plain"), "x"));
    EXPECT_FALSE(port.InitPort());
    // Reached even after a failed check, because EXPECT does not leave the test.
    Platform::SetSerialDevicePath(7, QString());
}
