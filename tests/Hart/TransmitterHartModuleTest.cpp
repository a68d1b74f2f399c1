// The module base: command runs (skip, stop, check, merge, follow-ups, priorities, progress),
// "Hart.log", catalogue codes and the lookup of a failed command's page.
#include "HartLogFile.h"
#include "HartTestFixture.h"
#include "TestSupport.h"


#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// The run takes its progress object as a unique_ptr and may have destroyed it by the time a test
// looks, so what happened is written to a Record that the fixture keeps.
class FakeProgress : public IHartProgress
{
public:
    // A maximum of -1 means that Create has not run. Tests reset the record between runs with
    // "progress = {}", which assigns in place, so a reference held by a FakeProgress stays valid.
    struct Record
    {
        bool created = false;
        bool closed = false;
        QString title;
        int maximum = -1;
        BOOL cancel = FALSE;
        std::vector<int> positions;
        // Number of reported positions after which the run sees a cancel; -1 leaves the cancel to
        // the clicked flag alone.
        int cancelAt = -1;
    };
    // clicked: the operator's cancel, asked also on the transaction's thread.
    FakeProgress(Record& r, const std::atomic<bool>& clicked) : m_r(r), m_clicked(clicked) {}
    BOOL Create(const QString& title, const QString&, int maximum, BOOL showCancel) override
    {
        m_r.created = true;
        m_r.title = title;
        m_r.maximum = maximum;
        m_r.cancel = showCancel;
        return TRUE;
    }
    // The values are kept for inspection, but IsCancelled needs just their number.
    void SetPos(int position) override { m_r.positions.push_back(position); }
    BOOL IsCancelled() override
    {
        // The test for cancelAt >= 0 must stay: without it the default of -1 would count as a
        // cancel at once, since 0 > -1. With cancelAt 0 the answer is false before the first
        // SetPos and true after it, because then 1 > 0.
        return m_clicked.load() || (m_r.cancelAt >= 0 && static_cast<int>(m_r.positions.size()) > m_r.cancelAt);
    }
    void Close() override { m_r.closed = true; }

private:
    Record& m_r;
    const std::atomic<bool>& m_clicked;
};

// Stands in for a page that holds commands. GetBoundFieldNames ignores which command it is asked
// about, so a test that needs different names per command must use separate holders.
class FakeHolder : public IHartCommandHolder
{
public:
    // The lists are returned by reference and hold plain pointers, so the commands a test puts in
    // must live as long as the holder is asked.
    const std::vector<CHartCommand*>& GetReadCommands() const override { return reads; }
    const std::vector<CHartCommand*>& GetWriteCommands() const override { return writes; }
    QStringList GetBoundFieldNames(const CHartCommand*) const override { return fields; }
    std::vector<CHartCommand*> reads, writes;
    QStringList fields;
};

// Connects a module to the simulated line of the base fixture and captures what the module shows.
// A test adds commands, sets their flags, runs them and compares the requests the simulator
// received.
class ModuleRun : public HartLinkFixture
{
protected:
    void SetUp() override
    {
        // The base has to set up first, because the port, driver and simulator used below belong
        // to it.
        HartLinkFixture::SetUp();
        module.InitHart(port.get());
        module.m_driver = driver.get();
        HartModuleServices services;
        // Both services capture the fixture and read progress, clicked and user when they are
        // called, so a test may change the user or reset the record after SetUp and the next run
        // sees it.
        services.createProgress = [this] { return std::make_unique<FakeProgress>(progress, clicked); };
        services.loggedInUser = [this] { return user; };
        module.SetServices(services);
        CHartCommand zero;
        driver->GetCommand(0, zero);
        // Command 0 is the HART identification of the device. Without its success the tests'
        // commands would have no device to address, so a failure ends the setup here.
        ASSERT_TRUE(driver->SendCommand(&zero, TRUE, 0, 1));
        // Forgets command 0, so the lists of received commands in the tests begin with the tests'
        // own requests.
        simulator.ResetStatistics();
    }

    // Copies a command from the driver's table and queues it. The module gets a plain pointer
    // while owned keeps the object alive, so owned[i] is the command of the i-th Add call and both
    // lists must be cleared together.
    CHartCommand* Add(int number)
    {
        auto c = std::make_unique<CHartCommand>();
        // A fatal ASSERT cannot be used in a function that returns a value, so an unknown number
        // is reported here and the test goes on.
        EXPECT_TRUE(driver->GetCommand(number, *c));
        module.m_commandList.push_back(c.get());
        owned.push_back(std::move(c));
        return owned.back().get();
    }

    TestModule module;
    FakeProgress::Record progress;
    // Atomic because it is written while a request reaches the simulator and read by IsCancelled,
    // which may run on the transaction's thread.
    std::atomic<bool> clicked{false};
    QString user = QStringLiteral("operator");
    std::vector<std::unique_ptr<CHartCommand>> owned;
};
} // namespace

// Without a driver the result is the length of the list: three entries give three failures, and
// the null pointers show that none of them is dereferenced.
TEST_F(ModuleRun, WithoutDriverEverythingFails)
{
    TestModule bare;
    bare.m_commandList = {nullptr, nullptr, nullptr};
    int total = -1;
    EXPECT_EQ(bare.ExecuteCommands(TRUE, TRUE, TRUE, &total, 1), 3);
    EXPECT_FALSE(bare.ExecuteCommand(nullptr, 1));
}

// The run goes by descending priority, not by the order of the Add calls: 44 (9500), 12 (120), 2
// (20), 1 (10), 48 (-10).
TEST_F(ModuleRun, SkipAfterFailureAndPriorities)
{
    CHartCommand* a = Add(1);  // priority 10, fails
    CHartCommand* b = Add(2);  // priority 20: runs first
    CHartCommand* c = Add(44); // priority 9500: runs before both
    CHartCommand* d = Add(48); // priority -10: skipped after the failure of 1
    CHartCommand* e = Add(12); // priority 120
    (void)a, (void)b, (void)c, (void)e;
    // With this flag off, 48 is left out because the command sent just before it, 1, fails.
    d->executeifpreviousfailed = FALSE;
    simulator.SetResponseCode(1, 16);
    int total = 0;
    // The skipped 48 is not a failure, so the result is 1, while total still counts all five
    // listed commands.
    EXPECT_EQ(module.ExecuteCommands(FALSE, FALSE, TRUE, &total, 1), 1);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(simulator.ReceivedCommands(), (std::vector<int>{44, 12, 2, 1}));
    EXPECT_FALSE(progress.created) << "no progress without show";
}

// A skipped command does not count as a failed predecessor. Command 1 fails, so 2 is skipped; 12
// then runs although its own flag is off too, and the result counts the failure of 1 alone.
TEST_F(ModuleRun, SkipOnlyTheNextCommand)
{
    Add(1)->executionpriority = 3;
    Add(2)->executionpriority = 2;
    Add(12)->executionpriority = 1;
    for (auto& c : owned)
        c->executeifpreviousfailed = FALSE;
    simulator.SetResponseCode(1, 16);
    EXPECT_EQ(module.ExecuteCommands(FALSE, FALSE, TRUE, nullptr, 1), 1);
    EXPECT_EQ(simulator.ReceivedCommands(), (std::vector<int>{1, 12}));
}

TEST_F(ModuleRun, StopOnFailure)
{
    const int numbers[] = {1, 2, 3, 12, 13};
    // Counting down from 5 makes the commands run in the order of the array, so owned[i] is also
    // the i-th to be sent.
    int priority = 5;
    for (int n : numbers)
        Add(n)->executionpriority = priority--;
    owned[0]->executeifpreviousfailed = TRUE;
    simulator.SetResponseCode(1, 16);
    simulator.SetResponseCode(3, 16);
    // owned[2] is command 3. Command 1 fails as well but lacks this flag, which is why the run
    // goes on after it and ends after 3.
    owned[2]->m_stopRunOnFailure = 1;
    // Command 2 follows the failed 1 and must run all the same, or the run would not show that a
    // plain failure lets it continue.
    owned[1]->executeifpreviousfailed = TRUE;
    // 1 fails (1), 2 runs, 3 fails and stops: failures 1 + the three not run (3, 12, 13).
    EXPECT_EQ(module.ExecuteCommands(FALSE, FALSE, TRUE, nullptr, 1), 4);
    EXPECT_EQ(simulator.ReceivedCommands(), (std::vector<int>{1, 2, 3}));
}

// A refused check after a successful command ends the run with -1 instead of a number of failures,
// so callers must treat a negative result separately. Command 2 is not sent.
TEST_F(ModuleRun, CheckAfterSuccessStops)
{
    Add(1)->executionpriority = 2;
    Add(2)->executionpriority = 1;
    owned[0]->m_checkAfterSuccess = 1;
    module.checkResult = FALSE;
    EXPECT_EQ(module.ExecuteCommands(FALSE, FALSE, TRUE, nullptr, 1), -1);
    EXPECT_EQ(module.checks, 1);
    EXPECT_EQ(simulator.ReceivedCommands(), (std::vector<int>{1}));
}

// Two mergeable commands of the same number share a transaction as long as they set different
// fields; one value set on both sides forces separate transactions.
TEST_F(ModuleRun, MergesMergeableCommands)
{
    CHartCommand* a = Add(53);
    CHartCommand* b = Add(53);
    a->m_mergeable = b->m_mergeable = 1;
    // One command sets the variable, the other the unit. The fields do not overlap, so a single
    // request 53 can carry both values.
    a->SetInt8(QStringLiteral("Variable Code"), 1);
    b->SetInt8(QStringLiteral("Unit Code"), 32);
    EXPECT_EQ(module.ExecuteCommands(FALSE, TRUE, FALSE, nullptr, 1), 0);
    EXPECT_EQ(simulator.ReceivedCommands(), (std::vector<int>{53}));
    EXPECT_EQ(simulator.ValueText(53, QStringLiteral("Unit Code")), QStringLiteral("32"));
    EXPECT_EQ(simulator.ValueText(53, QStringLiteral("Variable Code")), QStringLiteral("1"));
    BYTE v = 0;
    // The second command never set this field itself, so the 1 can only have come back from the
    // shared transaction.
    b->GetInt8(QStringLiteral("Variable Code"), &v);
    EXPECT_EQ(v, 1) << "each merged command takes the transaction's values";

    // Both set the same field: two transactions, and each keeps its own value.
    module.m_commandList.clear();
    // The module's list is emptied before this, because it holds plain pointers to the commands
    // destroyed here.
    owned.clear();
    simulator.ResetStatistics();
    CHartCommand* c = Add(53);
    CHartCommand* d = Add(53);
    c->m_mergeable = d->m_mergeable = 1;
    // In one transaction either 7 or 8 would be lost, so the two commands have to go out one after
    // the other.
    c->SetInt8(QStringLiteral("Unit Code"), 7);
    d->SetInt8(QStringLiteral("Unit Code"), 8);
    EXPECT_EQ(module.ExecuteCommands(FALSE, TRUE, FALSE, nullptr, 1), 0);
    EXPECT_EQ(simulator.ReceivedCommands(), (std::vector<int>{53, 53}));
    c->GetInt8(QStringLiteral("Unit Code"), &v);
    EXPECT_EQ(v, 7);
    d->GetInt8(QStringLiteral("Unit Code"), &v);
    EXPECT_EQ(v, 8);
}

TEST_F(ModuleRun, FollowUpsAndProgress)
{
    // The follow-up is sent directly after its command succeeds, ahead of the rest of the list,
    // and is not itself an entry of the list.
    Add(1)->sendaftersuccess = 2;
    // Priority 0 is below the 10 of command 1, which puts 3 at the end and leaves the follow-up 2
    // between them.
    Add(3)->executionpriority = 0;
    EXPECT_EQ(module.ExecuteCommands(TRUE, FALSE, TRUE, nullptr, 1), 0);
    EXPECT_EQ(simulator.ReceivedCommands(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(progress.created) << "two commands and a follow-up";
    EXPECT_TRUE(progress.closed);
    // The follow-up helps decide whether the window appears, yet the maximum is 1 although three
    // requests go out.
    EXPECT_EQ(progress.maximum, 1);
    EXPECT_EQ(progress.title, QStringLiteral("Reading data from HART® device..."));
    EXPECT_FALSE(progress.cancel) << "the operator may not cancel";

    progress = {};
    // With -1 there is no follow-up, which leaves two transactions, too few for the window.
    owned[0]->sendaftersuccess = -1;
    EXPECT_EQ(module.ExecuteCommands(TRUE, FALSE, TRUE, nullptr, 1), 0);
    EXPECT_FALSE(progress.created) << "two commands show no progress";

    // Commands 1 and 3 still succeed, so the one failure is the follow-up that could not be found.
    owned[0]->sendaftersuccess = 999;
    EXPECT_EQ(module.ExecuteCommands(FALSE, FALSE, TRUE, nullptr, 1), 1) << "a follow-up not in the table fails";
}

// Whether the progress window offers a cancel depends on the logged-in user. Three commands are
// listed because two would not open the window.
TEST_F(ModuleRun, CancelUsersFromTheSetting)
{
    for (int n : {1, 2, 3})
        Add(n);
    user = QStringLiteral("kelpy");
    module.ExecuteCommands(TRUE, FALSE, FALSE, nullptr, 1);
    EXPECT_TRUE(progress.cancel) << "default list";
    EXPECT_EQ(progress.title, QStringLiteral("Sending data to HART® device..."));
    // Names are separated by semicolons, and the blank after one does not belong to the next name:
    // the second user is recognised below.
    port->m_cancelUsers = QStringLiteral("anna; bert");
    progress = {};
    module.ExecuteCommands(TRUE, FALSE, FALSE, nullptr, 1);
    EXPECT_FALSE(progress.cancel);
    user = QStringLiteral("bert");
    progress = {};
    // Cancels as soon as the first position is reported. One request has gone out by then, and the
    // two commands left over are the returned 2.
    progress.cancelAt = 0;
    simulator.ResetStatistics();
    int total = 0;
    EXPECT_EQ(module.ExecuteCommands(TRUE, FALSE, FALSE, &total, 1), 2) << "cancelled after the first command";
    EXPECT_TRUE(progress.cancel);
    EXPECT_EQ(simulator.RequestCount(), 1);
}

// A stop in the middle of a command of a run reaches the line before the run's next request: the
// operator's cancel in the progress window while a silent device's first try waits for its answer
// (no further try), or the program's end while a command whose follow-up or table check is still
// to come is on the line (neither goes out). The run ends as cancelled with that command: nothing
// after it is sent, and what it did not send counts as cancelled, not as failed by the device.
TEST_F(ModuleRun, AStopInTheMiddleOfACommandSendsNothingMore)
{
    // The driver asks its module for the stop, as a plug-in's does.
    driver->SetModule(&module);
    // What is still to come for the first command when the stop arrives, and by which of the two
    // ways it arrives.
    enum class Rest
    {
        FurtherTries,
        FollowUp,
        TableCheck,
        TableCheckAfterCancel
    };
    // What completes a command the device executed still goes: its follow-up (a store of what
    // it took), and after the operator's cancel the device's verdict on a table it closed.
    const struct
    {
        const char* name;
        Rest rest;
        // The requests the simulator must have received by the end of the run, the follow-up
        // included where it still goes out.
        std::vector<int> sent;
        int checks;
    } cases[] = {{"the progress window's cancel between a silent device's tries", Rest::FurtherTries, {1}, 0},
                 {"the program's end before the command's follow-up", Rest::FollowUp, {1, 13}, 0},
                 {"the program's end before the table check after the command", Rest::TableCheck, {1}, 0},
                 {"the progress window's cancel before the table check after the command", Rest::TableCheckAfterCancel,
                  {1}, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        module.m_commandList.clear();
        owned.clear();
        progress = {};
        clicked = false;
        // Lifts the StopRuns of an earlier case, which would otherwise reach into this one.
        module.AllowRuns();
        module.checks = 0;
        simulator.ClearFaults();
        simulator.ResetStatistics();
        CHartCommand* first = Add(1);
        // The first command must be the first on the line, because the observer triggers the stop
        // on its number and the other two must still be waiting.
        first->executionpriority = 3;
        Add(2)->executionpriority = 2;
        Add(12)->executionpriority = 1;
        switch (c.rest)
        {
        case Rest::FurtherTries: simulator.InjectFault(CHartSimulator::Fault::Silence, 100); break;
        case Rest::FollowUp: first->sendaftersuccess = 13; break;
        case Rest::TableCheck:
        case Rest::TableCheckAfterCancel: first->m_checkAfterSuccess = 1; break;
        }
        // The stop comes as the first command's request reaches the device.
        simulator.SetRequestObserver([&](int number) {
            // A follow-up reaches the observer too; the stop belongs to the first command alone.
            if (number != 1)
                return;
            // The operator's cancel goes through the progress object, the program's end through
            // the module itself. Both are raised while the run is still inside ExecuteCommands.
            if (c.rest == Rest::FurtherTries || c.rest == Rest::TableCheckAfterCancel)
                clicked = true;
            else
                module.StopRuns();
        });
        int total = 0;
        const int failures = module.ExecuteCommands(TRUE, FALSE, TRUE, &total, 3);
        // The observer refers to this pass's loop variable and must be gone before the next pass.
        simulator.SetRequestObserver({});
        EXPECT_EQ(simulator.ReceivedCommands(), c.sent) << "nothing of the run after the command on the line";
        EXPECT_TRUE(module.WasRunCancelled());
        EXPECT_EQ(module.checks, c.checks) << "table checks";
        // In three of the cases the device executed the first command, so 2 and 12 are the two not
        // sent. With a silent device the first command is incomplete as well, which makes three.
        const bool firstWhole = c.rest != Rest::FurtherTries;
        EXPECT_EQ(failures, firstWhole ? 2 : 3) << "the commands not sent whole";
        EXPECT_EQ(first->GetErrorText().toStdString(), firstWhole ? "" : "cancelled");
        // Starts at 1 because the first command's text depends on the case and was compared above.
        for (size_t i = 1; i < owned.size(); ++i)
            EXPECT_EQ(owned[i]->GetErrorText().toStdString(), "cancelled") << owned[i]->number;
    }
    module.AllowRuns();
    // Takes the module out of the driver again, so that no later use of the driver calls into this
    // fixture's module.
    driver->SetModule(nullptr);
}

// An empty list still has to leave the driver's polling timer running at the end, and total is set
// to 0 rather than left at -1.
TEST_F(ModuleRun, EmptyRunPausesAndResumesPolling)
{
    CHartDriver polling(port.get(), TRUE);
    polling.LoadDriverDataFromText(CHartSimulator::TableDocument(597), QStringLiteral("en"), FALSE);
    module.m_driver = &polling;
    polling.SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    int total = -1;
    EXPECT_EQ(module.ExecuteCommands(TRUE, TRUE, TRUE, &total, 1), 0);
    EXPECT_EQ(total, 0);
    EXPECT_FALSE(polling.IsTimerSuspended()) << "resumed";
    EXPECT_FALSE(progress.created);
    polling.SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    // The polling driver is local to this test, so the module must get the fixture's driver back
    // before it goes out of scope.
    module.m_driver = driver.get();
}

// Device types are compared by their low byte: 0x1BE matches the listed 0xBE. Type 0 is accepted
// because 0x00 is in the list, not as a wildcard, as 0x07 shows.
TEST_F(ModuleRun, DeviceTypesAndTexts)
{
    module.types = {0xBE, 0x00};
    EXPECT_TRUE(module.IsSupportedDeviceType(0x1BE));
    EXPECT_TRUE(module.IsSupportedDeviceType(0));
    EXPECT_FALSE(module.IsSupportedDeviceType(0x07));
    // Umlauts and the sharp s become two letters each, so the result can be longer than the input.
    EXPECT_EQ(CTransmitterHartModule::ToUpperAscii(QStringLiteral("Größe Übel äö")), QStringLiteral("GROESSE UEBEL AEOE"));
    QString error;
    EXPECT_FALSE(module.LoadHostDefaults(0, error, nullptr));
    EXPECT_EQ(error, QStringLiteral("NOT IMPLEMENTED!"));
}

TEST_F(ModuleRun, LookupText)
{
    CHartCommand* a = Add(1);
    CHartCommand other;
    FakeHolder first, second;
    // The first holder lists a different command, so the search has to go on to the second and
    // look at its write commands too.
    first.reads = {&other};
    second.writes = {a};
    second.fields = {QStringLiteral("PV Unit Code"), QStringLiteral("PV Value")};
    module.holders = {&first, &second};
    // Starts from the services already set, so replacing pageName keeps the others from SetUp.
    HartModuleServices services = module.GetServices();
    services.pageName = [](CDialogPage*) { return QStringLiteral("never called without a page"); };
    module.SetServices(services);
    QString page, fields;
    EXPECT_TRUE(module.LookupText(a, page, fields));
    EXPECT_EQ(fields, QStringLiteral("PV Unit Code, PV Value"));
    EXPECT_TRUE(page.isEmpty());
    // The copy has the same number and contents but another address. The lookup fails and also
    // clears the field names left by the successful one.
    CHartCommand copy(*a);
    EXPECT_FALSE(module.LookupText(&copy, page, fields)) << "identity, not number";
    EXPECT_TRUE(fields.isEmpty());
}

// Two log objects write to the same file from two threads. Even without any prefix a line has at
// least 28 characters, so 400 lines are at least 11200 bytes and overflow the 2000-byte limit
// several times.
TEST(HartLog, WritesWholeLinesAndCaps)
{
    TestSupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("Hart.log"));
    CHartLogFile a(path, 2000), b(path, 2000);
    ASSERT_TRUE(a.IsOpen());
    std::thread first([&] {
        for (int i = 0; i < 200; ++i)
            a.WriteLine(QStringLiteral("first %1 ").arg(i) + QString(20, QLatin1Char('a')));
    });
    std::thread second([&] {
        for (int i = 0; i < 200; ++i)
            b.WriteLine(QStringLiteral("second %1 ").arg(i) + QString(20, QLatin1Char('b')));
    });
    first.join();
    second.join();
    const QByteArray current = TestSupport::ReadFile(path);
    const QByteArray old = TestSupport::ReadFile(path + QStringLiteral(".1"));
    EXPECT_LE(current.size(), 2000);
    EXPECT_LE(old.size(), 2000);
    EXPECT_FALSE(old.isEmpty()) << "the full file moved aside";
    for (const QByteArray& text : {current, old})
        for (const QByteArray& line : text.split('\n'))
        {
            if (!line.isEmpty())
            {
                // The closing run of 20 equal letters shows that the line was not cut by the size
                // limit or mixed with text of the other thread. Lines lost through repeated moves
                // are not looked for.
                EXPECT_TRUE(line.endsWith(QByteArray(20, 'a')) || line.endsWith(QByteArray(20, 'b'))) << line.constData();
            }
        }
    EXPECT_TRUE(current.contains("second 199") || current.contains("first 199"));
}

TEST_F(ModuleRun, DriverLogReachesHartLog)
{
    const QString path = CHartLogFile::DefaultPath();
    // The log is at its default path and may hold lines of earlier runs, so just the part after
    // the old size is examined.
    const qint64 before = TestSupport::ReadFile(path).size();
    // The driver's lines reach the log through its module, which is why it is attached for this
    // one command.
    driver->SetModule(&module);
    CHartCommand c;
    driver->GetCommand(1, c);
    ASSERT_TRUE(driver->SendCommand(&c, FALSE, -1, 1));
    driver->SetModule(nullptr);
    const QByteArray added = TestSupport::ReadFile(path).mid(before);
    EXPECT_TRUE(added.contains("1. Try: Command 001 Read Primary Variable:")) << added.constData();
    // A HART request starts with preamble bytes FF, here five, followed by the start byte 82 of a
    // master's frame with a long address.
    EXPECT_TRUE(added.contains("TX: FF FF FF FF FF 82"));
    EXPECT_TRUE(added.contains("RD: "));
    EXPECT_TRUE(added.contains("1. Try OK: Command 001"));
}
