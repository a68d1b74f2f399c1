// The lines of the HART stack that service staff search for, each checked in the trace log (and in
// "Hart.log" where the driver writes it there) after the action that writes it.
#include "HartLogFile.h"
#include "HartTestFixture.h"
#include "TraceLogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Runs a table of actions against the simulated device and checks after each that the expected
// lines were logged. SetUp ties the fixture's port and driver to a module and identifies the
// device with command 0. Send looks a command up, lets the caller fill in its fields and sends it.
// For each case the test notes where both logs end, runs the action and searches only what was
// added. The cases share one simulator and port and run in table order, so a response code or
// status set by one is put back before the next.
class HartLogTexts : public HartLinkFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the port and driver used below come from it.
        HartLinkFixture::SetUp();
        ASSERT_TRUE(capture.IsOpen());
        module.InitHart(port.get());
        module.m_driver = driver.get();
        driver->SetModule(&module);
        ASSERT_TRUE(Send(0, TRUE, 0, 1));
    }

    void TearDown() override
    {
        // The module belongs to this class and is destroyed before the base fixture's members, so
        // the driver has to let go of it while both still exist.
        driver->SetModule(nullptr);
        HartLinkFixture::TearDown();
    }

    bool Send(int number, BOOL shortFrame = FALSE, int address = -1, int tries = 1,
              const std::function<void(CHartCommand&)>& prepare = {})
    {
        CHartCommand c;
        EXPECT_TRUE(driver->GetCommand(number, c));
        // Calling an empty std::function would throw, and most callers pass none.
        if (prepare)
            prepare(c);
        // Many actions are meant to fail, so they ignore this result and are judged by their log
        // lines. With the default of one try, a failed command is not repeated.
        return driver->SendCommand(&c, shortFrame, address, tries) != FALSE;
    }

    CTraceLogCapture capture;
    TestModule module;
};
} // namespace

TEST_F(HartLogTexts, EachActionWritesItsLine)
{
    struct Line
    {
        const char* level;
        const char* text;
        // False means only that Hart.log is not looked at, not that the line must be missing
        // there.
        bool inHartLog;
    };
    struct Case
    {
        const char* action;
        // Kept as a function so that nothing runs while the table is built, before the log
        // positions are noted.
        std::function<void()> run;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"a transaction",
         [&] { Send(1); },
         {{"info", "1. Try: Command 001 Read Primary Variable", true},
          {"info", "TX: FF FF FF FF FF 82 A6 07 01 02 03 01 00", true},
          {"info", "RD: FF FF FF FF FF 86 A6 07 01 02 03 01", true},
          {"info", "1. Try OK: Command 001 Read Primary Variable", true}}},
        {"a bad checksum",
         [&] {
             simulator.InjectFault(CHartSimulator::Fault::BadChecksum);
             Send(1);
         },
         {{"error", "expected checksum 0x", false}, {"error", "ERROR_BAD_CHECKSUM", true}, {"error", "ERROR_READ_NO_DATA", true}}},
        {"an answer longer than the command",
         [&] {
             // Command 1 defines 5 bytes and this answer brings 10 more, which is an error.
             simulator.InjectFault(CHartSimulator::Fault::LongerAnswer);
             Send(1);
         },
         {{"error", "ERROR_READ_WRONG_SIZE expected=5, received=15", true}, {"error", "\t1: PV Value[4] req=0 res=1", true}}},
        {"command 0 with more data than it defines",
         [&] {
             // The same 10 extra bytes, 22 instead of 12, are tolerated for command 0 and logged
             // only as information.
             simulator.InjectFault(CHartSimulator::Fault::LongerAnswer);
             Send(0, TRUE, 0);
         },
         {{"info", "expected 12 bytes for command 0 but received 22 bytes. ignoring excess bytes", true}}},
        {"a polling address by request",
         [&] {
             // SetUp already used address 0; with the port moved to 5 first, a request to 0 is a
             // change that gets logged.
             port->m_pollingAddress = 5;
             Send(0, TRUE, 0);
         },
         {{"info", "new polling address '0' by request", true}}},
        {"a polling address written to the device",
         [&] {
             Send(6, FALSE, -1, 1, [](CHartCommand& c) { c.SetInt8(QStringLiteral("PollingAddress"), 3); });
         },
         {{"info", "new polling address '3' from field 'PollingAddress'", true}}},
        {"a warning response code",
         [&] {
             // Code 8 is logged as a warning, unlike 64 in the next case, which is logged as an
             // error.
             simulator.SetResponseCode(1, 8);
             Send(1);
             simulator.SetResponseCode(1, 0);
         },
         {{"warn", "Update Failure", true}}},
        {"a command the device does not implement",
         [&] {
             simulator.SetResponseCode(2, 64);
             Send(2);
             simulator.SetResponseCode(2, 0);
         },
         {{"error", "Undefined_Response 64", true}}},
        {"a device status",
         [&] {
             // 0x41 sets two status bits, and the log line names both, including the one that a
             // command's own error text leaves out.
             simulator.SetDeviceStatus(0x41);
             Send(1);
             simulator.SetDeviceStatus(0);
         },
         {{"error", "Primary_Variable_Out_of_Limits; Configuration_Changed", true}}},
        {"stopping a timer that is not running",
         [&] { driver->StopTimer(__LINE__, TRACE_FILE); },
         {{"warn", "Timer is already suspended!", false}}},
        {"a command run with a failure",
         [&] {
             CHartCommand a, b;
             driver->GetCommand(1, a);
             driver->GetCommand(2, b);
             a.executionpriority = 2;
             b.executionpriority = 1;
             // Command 1 fails with code 16, and this setting makes command 2 be skipped after it.
             // The skipped command still counts in "Executed 2 command(s)".
             b.executeifpreviousfailed = FALSE;
             simulator.SetResponseCode(1, 16);
             module.m_commandList = {&a, &b};
             module.ExecuteCommands(FALSE, FALSE, TRUE, nullptr, 1);
             // The list holds pointers to the local commands, which are gone once this action
             // returns.
             module.m_commandList.clear();
             simulator.SetResponseCode(1, 0);
         },
         {{"trace", "Executing 2 command(s)", false},
          {"error", "Access Restricted", true},
          {"warn", "Skipped CMD 2 because previous command failed", false},
          {"trace", "Executed 2 command(s) in", false}}},
        {"polling drivers coming and going",
         [&] {
             // Both drivers share one polling thread: the second adds a reference, and the thread
             // ends with the last driver, when both go out of scope here.
             auto first = std::make_unique<CHartDriver>(port.get(), TRUE);
             auto second = std::make_unique<CHartDriver>(port.get(), TRUE);
         },
         {{"trace", "1 STARTING CHartDriverBackgroundThread", false},
          {"trace", "2 STARTING CHartDriverBackgroundThread 0x", false},
          {"trace", "Adding reference CHartDriverBackgroundThread 0x", false},
          {"debug", "~CHartDriver [0x", false},
          {"debug", "CHartDriverBackgroundThread is ending 0x", false}}},
        {"a port that is not open",
         [&] {
             port->CleanUpPort();
             Send(1);
             // A failed ASSERT leaves only this lambda, not the test. The port is opened again so
             // that it is left as it was found.
             ASSERT_TRUE(port->InitPort());
         },
         {{"error", "ERROR_NO_COM_PORT", true}}},
    };
    const QString hartLog = CHartLogFile::DefaultPath();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        // Both positions are taken before the action, because several cases send command 1 and
        // would otherwise find the lines of an earlier one.
        const qsizetype traceMark = capture.Mark();
        const qsizetype hartMark = TestSupport::ReadFile(hartLog).size();
        c.run();
        const QStringList hartLines = LinesAfter(hartLog, hartMark);
        for (const Line& line : c.lines)
        {
            ExpectLogLines(capture, traceMark, {{line.level, line.text}});
            if (line.inHartLog)
            {
                const QString text = QString::fromLatin1(line.text);
                // A part of the line is enough: the "TX:" text, for one, stops before the
                // checksum.
                EXPECT_TRUE(std::any_of(hartLines.begin(), hartLines.end(),
                                        [&](const QString& l) { return l.contains(text); }))
                    << "Hart.log: " << line.text;
            }
        }
    }
}
