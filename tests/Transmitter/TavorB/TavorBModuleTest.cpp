// The TavorB plug-in's extension and device module as the host drives them: identity, the two
// command tables with the device's own attributes, the password unlock and lock, the device's
// 3-byte floats and byte-reversed coefficients on the line, the pages by access level, the table
// check and the test page's status bits.
#include "TavorBFixture.h"

#include "DialogLayoutCheck.h"
#include "HartDriver.h"
#include "PageTest.h"
#include "TraceLogCapture.h"
#include "TransmitterHartModule.h"
#include "WinAppEx.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace TavorBTest;

TEST_F(TavorBPlugin, ReportsItsDeviceTypeByEditionAndAcceptsOnlyTheTavorII)
{
    ExpectIdentity(QStringLiteral("TRANSMITTER-HART-TavorB"), QStringLiteral("TRANSMITTER-HART-KelvoB"), {242});
    // A fatal assertion inside ExpectIdentity ends only that helper, so the test has to stop
    // itself here before it goes on to use module.
    if (HasFatalFailure())
        return;
    for (int type : {121, 190, 226, 230})
        EXPECT_FALSE(module->IsSupportedDeviceType(type)) << type;
}

TEST_F(TavorBPlugin, TracesEachModuleItMakesAndDestroys)
{
    CTraceLogCapture capture(LOG_DEBUG);
    ASSERT_TRUE(capture.IsOpen());
    // The mark is taken before the module is made, so the lines looked for are those logged by
    // this one create and destroy.
    const qsizetype mark = capture.Mark();
    CreateModule(0, false);
    extension->DestroyModule(module);
    // The pointer would still hold the old address after DestroyModule; clearing it keeps later
    // code from using a destroyed module.
    module = nullptr;
    // Each entry pairs a log level with a fragment of text. The create and destroy fragments begin
    // at the closing bracket and stop at "0x", so the values inside the brackets and after "0x"
    // are not pinned.
    ExpectLogLines(capture, mark,
                   {{"info", "#TavorB\tRevision: 2079\tDate:04/12/19 09:26:12"},
                    {"debug", "TavorBExtension["},
                    {"debug", "] CreateModule(0x"},
                    {"debug", "] DestroyModule(0x"}});
}

// The major number sits in the lowest 16 bits and the revision in the highest, so the packed value
// suits an equality check but does not sort by release. The ull suffixes are needed because shifts
// by 32 and 48 do not fit a 32-bit int.
TEST_F(TavorBPlugin, CarriesTheFileVersionOfItsRelease)
{
    // 4.1.0.2078: major, minor, build and revision in 16 bits each.
    EXPECT_EQ(ReadFileVersion(PluginPath()), 4ull | 1ull << 16 | 0ull << 32 | 2078ull << 48);
}

TEST_F(TavorBPlugin, MakesFactoryAndLogPagesFromLevelOneButCountsThemOnlyAtLevelThree)
{
    const QStringList all = {QStringLiteral("Ger\u00E4t"), QStringLiteral("Prozessbedingungen"),
                             QStringLiteral("Ausgangsgr\u00F6\u00DFen"), QStringLiteral("Test"), QStringLiteral("Linearisierung"),
                             QStringLiteral("Factory"), QStringLiteral("Log")};
    // Level 0 goes without the last two names, Factory and Log, which leaves five pages.
    const QStringList first = all.mid(0, all.size() - 2);
    const struct
    {
        int userLevel;
        QStringList made;
        // The count can be lower than the number of pages made: at levels 1 and 2 seven pages
        // exist but five are counted, so indexes 5 and 6 still give a page.
        int counted;
    } levels[] = {{0, first, 5}, {1, all, 5}, {2, all, 5}, {3, all, 7}};
    for (const auto& l : levels)
    {
        CreateModule(l.userLevel, false);
        QStringList made;
        // The loop runs until GetPage gives null instead of up to GetPageCount, since the count
        // would hide the two extra pages at levels 1 and 2.
        for (int i = 0; CDialogPage* page = module->GetPage(i); ++i)
            made << page->GetPageName(QStringLiteral("de"));
        EXPECT_EQ(made, l.made) << l.userLevel;
        EXPECT_EQ(module->GetPageCount(), l.counted) << l.userLevel;
        // The first index past the pages made, 5 at level 0 and 7 at the others, must give null
        // from both getters; the loop above relies on that to end.
        EXPECT_EQ(module->GetPage(static_cast<int>(l.made.size())), nullptr) << l.userLevel;
        EXPECT_EQ(module->GetPageInfo(static_cast<int>(l.made.size())), nullptr) << l.userLevel;
    }
}

TEST_F(TavorBPlugin, ChecksNoTableBitsItsCommand48LacksAndSaysSoInTheLog)
{
    CTraceLogCapture capture(LOG_DEBUG);
    ASSERT_TRUE(capture.IsOpen());
    CreateModule(3);
    const qsizetype mark = capture.Mark();
    // Even a device that reports every bit of its one status byte passes.
    ASSERT_TRUE(simulator.SetValueText(48, QStringLiteral("StatusByte 0"), QStringLiteral("255")));
    // True here means that nothing speaks against the table, not that it was examined; the log
    // line expected next is what tells the two apart.
    EXPECT_TRUE(module->CheckLinearizationTable(nullptr));
    ExpectLogLines(capture, mark, {{"info", "linearisation table not checked: command 48 has no 'StatusByte 1'"}});
    // The whole list is compared, so a second 48 or any other recorded command would fail the
    // test.
    EXPECT_EQ(profile.Commands(), (std::vector<int>{48}));
}

TEST_F(TavorBPlugin, LoadsTheUniversalTableWithTheDevicesOwnCommandsOnTop)
{
    CreateModule(1);
    CHartDriver* driver = module->GetDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetCommandNumbers().size(), 50u);
    // 3 and 48 are the device's: three variables, one status byte.
    const struct
    {
        int number;
        size_t fields;
        int responseLength;
    } replaced[] = {{3, 3, 9}, {48, 1, 1}};
    // For command 3 the 9 response bytes over three fields leave three bytes for each value, in
    // keeping with the device's short floats.
    for (const auto& r : replaced)
    {
        CHartCommand command;
        ASSERT_TRUE(driver->GetCommand(r.number, command)) << r.number;
        EXPECT_EQ(command.GetFields().size(), r.fields) << r.number;
        EXPECT_EQ(command.GetResponseLength(), r.responseLength) << r.number;
    }
    // The guarded service commands carry two bytes before the byte count; the writes are stored by
    // 200, which runs only after a success; 217 waits for the new curve.
    const struct
    {
        int number;
        int guardBytes;
        int level;
        // -1 stands for no follow-up; otherwise this is the command to send once the write has
        // succeeded.
        int storedBy;
        int extraWait;
        int responseLength;
    } attributes[] = {
        {194, 2, 2, -1, 0, 3},   {197, 2, 2, -1, 0, 0},    {198, 2, 2, -1, 0, 0},    {199, 2, 2, -1, 0, 0},
        {200, 0, 0, -1, 500, 0}, {201, 0, 0, -1, 0, 34},   {202, 0, 0, -1, 0, 7},    {203, 0, 0, -1, 0, 56},
        {204, 0, 0, -1, 0, 30},  {205, 0, 0, -1, 0, 27},   {206, 0, 0, -1, 0, 52},   {208, 0, 0, -1, 0, 84},
        {209, 0, 1, 200, 0, 34}, {210, 0, 0, 200, 0, 7},   {211, 0, 2, 200, 0, 56},  {212, 0, 1, 200, 0, 30},
        {213, 0, 2, 200, 0, 27}, {214, 0, 0, 200, 0, 52},  {215, 0, 0, 200, 0, 52},  {216, 0, 0, 200, 0, 84},
        {217, 0, 0, -1, 2000, 0}, {220, 0, 0, -1, 0, 2},
    };
    // Reads and writes pair up eight numbers apart with equal response lengths: 201 and 209 both
    // have 34, 203 and 211 both 56, 208 and 216 both 84. A changed length on one side usually has
    // to be matched on the other.
    for (const auto& a : attributes)
    {
        CHartCommand command;
        ASSERT_TRUE(driver->GetCommand(a.number, command)) << a.number;
        EXPECT_EQ(command.GetInsertBytes().size(), a.guardBytes) << a.number;
        EXPECT_EQ(command.minaccesslevel, a.level) << a.number;
        EXPECT_EQ(command.sendaftersuccess, a.storedBy) << a.number;
        EXPECT_EQ(command.extrawait, a.extraWait) << a.number;
        EXPECT_EQ(command.GetResponseLength(), a.responseLength) << a.number;
    }
    CHartCommand store;
    ASSERT_TRUE(driver->GetCommand(200, store));
    EXPECT_FALSE(store.executeifpreviousfailed);
}

TEST_F(TavorBPlugin, UnlocksWithTheConfiguredPasswordAndLocksAgain)
{
    // With equal codes the checks below could not tell a lock from a second unlock.
    ASSERT_NE(unlockCode, lockCode);
    CreateModule(2, false);
    // The module was created with false, so the connection is made here, and the single event that
    // follows shows that InitHart itself sends the unlock.
    ASSERT_TRUE(module->InitHart(port.get()));
    std::vector<CTavorBSimulatorProfile::Event> events = profile.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].command, 220);
    EXPECT_EQ(events[0].responseCode, 0);
    EXPECT_TRUE(profile.IsUnlocked());
    // Without the clear, the unlock would still be in the list and the count of one for the lock
    // would fail.
    profile.ClearEvents();
    module->SetProtectionLevel();
    events = profile.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].command, 220);
    const QByteArray lock = events[0].request.at(QStringLiteral("Password"));
    ASSERT_EQ(lock.size(), 2);
    // The password travels high byte first. The casts to BYTE matter because QByteArray holds
    // char, which may be signed: a byte of 0x90 would otherwise widen to a negative number and
    // spoil the combined value.
    EXPECT_EQ((static_cast<BYTE>(lock[0]) << 8) | static_cast<BYTE>(lock[1]), lockCode);
    EXPECT_FALSE(profile.IsUnlocked());
}

TEST_F(TavorBPlugin, ExchangesThreeByteFloatsAndReversedCoefficientsWithTheDevice)
{
    CreateModule(3);
    CHartDriver* driver = module->GetDriver();
    CHartCommand write;
    ASSERT_TRUE(driver->GetCommand(216, write));
    ASSERT_TRUE(write.SetValueText(QStringLiteral("m01"), QStringLiteral("12.345")));
    ASSERT_TRUE(write.SetValueText(QStringLiteral("m02"), QStringLiteral("-2.5")));
    ASSERT_TRUE(write.SetValueText(QStringLiteral("m03"), QStringLiteral("100")));
    ASSERT_TRUE(write.SetRevInt16(QStringLiteral("x01"), 258));
    // As a WORD, -15 is 0xFFF1, which goes out low byte first as F1 FF; 258 is 0x0102 and goes out
    // as 02 01.
    ASSERT_TRUE(write.SetRevInt16(QStringLiteral("b01"), static_cast<WORD>(-15)));
    ASSERT_TRUE(driver->SendCommand(&write, FALSE, -1, 3));
    const auto events = profile.Events();
    ASSERT_FALSE(events.empty());
    // The write must be the last event recorded, with no 200 behind it, although the command table
    // names 200 as its follow-up.
    ASSERT_EQ(events.back().command, 216);
    const struct
    {
        const char* field;
        // The first byte is the exponent with a bias of 127, then come a sign bit and 15 fraction
        // bits. For 85 48 00 the exponent is 133 - 127 = 6 and the fraction 0x4800 / 32768 =
        // 0.5625, so 1.5625 * 64 = 100. In 80 A0 00 the top bit of A0 is the sign: -(1.25 * 2) =
        // -2.5.
        QByteArray sent;
    } wire[] = {{"m01", QByteArray::fromHex("824585")}, {"m02", QByteArray::fromHex("80a000")},
                {"m03", QByteArray::fromHex("854800")}, {"x01", QByteArray::fromHex("0201")},
                {"b01", QByteArray::fromHex("f1ff")}};
    for (const auto& w : wire)
        EXPECT_EQ(events.back().request.at(QLatin1String(w.field)).toHex(), w.sent.toHex()) << w.field;

    CHartCommand read;
    ASSERT_TRUE(driver->GetCommand(208, read));
    ASSERT_TRUE(driver->SendCommand(&read, FALSE, -1, 3));
    WORD x01 = 0;
    WORD b01 = 0;
    ASSERT_TRUE(read.GetInt16(QStringLiteral("x01"), &x01));
    ASSERT_TRUE(read.GetInt16(QStringLiteral("b01"), &b01));
    // Read high byte first, the bytes 02 01 would give 513, so 258 shows that the reversal is
    // undone on the way back.
    EXPECT_EQ(x01, 258);
    EXPECT_EQ(static_cast<int16_t>(b01), -15);
    const struct
    {
        const char* field;
        const char* text;
    } back[] = {{"m01", "12.344971"}, {"m02", "-2.5"}, {"m03", "100.0"}};
    // 12.345 loses digits because only 15 fraction bits are kept: 0x4585 is 17797, and (1 + 17797
    // / 32768) * 8 = 12.344971. The other two values fit exactly and return unchanged.
    for (const auto& b : back)
    {
        QString text;
        ASSERT_TRUE(read.GetValueText(QLatin1String(b.field), text)) << b.field;
        EXPECT_EQ(text, QLatin1String(b.text)) << b.field;
    }
}

TEST_F(TavorBPlugin, ShowsTheDevicePageAndReadsTheDeviceForIt)
{
    // Level 1 is the lowest at which the Log page is made, which the check on that page below
    // needs.
    CreateModule(1);
    CDialogPage* device = Page(QStringLiteral("Ger\u00E4t"));
    ASSERT_NE(device, nullptr);
    EXPECT_NE(Page(QStringLiteral("Log")), nullptr);
    EXPECT_TRUE(module->ReadAll(device));
    const std::vector<int> commands = profile.Commands();
    // Only the presence of these commands is asked for; their order and any further commands are
    // left open.
    for (int number : {0, 201, 202, 204})
        EXPECT_NE(std::find(commands.begin(), commands.end(), number), commands.end()) << number;
    ShowPage(device);
    TestSupport::SaveScreenshot(device, QStringLiteral("TavorBDevicePage"));
}

TEST_F(TavorBPlugin, TheTestPageTellsTheBitsOfItsOneStatusByte)
{
    const struct
    {
        const char* status;
        const char* warnings;
        const char* errors;
    } cases[] = {{"0", "Alle Tests waren erfolgreich", ""},
                 {"3", "no TK correction\nno ADC full scale\n", ""},
                 {"132", "", "no ADC zero scale\nCritical error\n"}};
    CreateModule(1);
    CDialogPage* test = Page(QStringLiteral("Test"));
    ASSERT_NE(test, nullptr);
    // All cases run on the same page, so each read must also replace the text of the one before:
    // after status 3 the warnings have to be empty again for 132, which is 128 + 4 and gives two
    // error lines.
    for (const auto& c : cases)
    {
        ASSERT_TRUE(simulator.SetValueText(48, QStringLiteral("StatusByte 0"), QLatin1String(c.status)));
        ASSERT_TRUE(module->ReadAll(test));
        const auto* warnings = Platform::FindControl<QPlainTextEdit>(test, CPageTest::IDC_WARNINGS);
        const auto* errors = Platform::FindControl<QPlainTextEdit>(test, CPageTest::IDC_ERRORS);
        ASSERT_TRUE(warnings && errors);
        EXPECT_EQ(warnings->toPlainText(), QString::fromUtf8(c.warnings)) << c.status;
        EXPECT_EQ(errors->toPlainText(), QString::fromUtf8(c.errors)) << c.status;
    }
    // No device functions the transmitter lacks, no infos box and no status mapping.
    ShowPage(test);
    for (int id : {CPageTest::IDC_RESTART, CPageTest::IDC_SET_DEFAULTS, CPageTest::IDC_CLEAR_ERRORS,
                   CPageTest::IDC_STATUS_BITMAPPING, CPageTest::IDC_INFOS})
        EXPECT_FALSE(Platform::FindControl<QWidget>(test, id)->isVisible()) << id;
    // Qt reports a control as visible only when its parents are shown too. This check therefore
    // proves that the page is on screen and that the controls above are hidden themselves, which
    // is why ShowPage has to come first.
    EXPECT_TRUE(Platform::FindControl<QWidget>(test, CPageTest::IDC_SELFTEST)->isVisible());
    TestSupport::SaveScreenshot(test, QStringLiteral("TavorBTestPage"));
}

TEST_F(TavorBPlugin, EveryPageShowsEachOfItsValuesAtLevelsZeroAndThree)
{
    // The dates of a two-digit year show in this century (process conditions and linearisation).
    const std::map<int, QList<int>> dates = {{3005, {1142}}, {3002, {1264}}};
    // The helper returns a list of texts, and an empty one means nothing to report. Comparing with
    // an empty list instead of calling isEmpty prints the entries on a failure.
    for (int level : {0, 3})
        EXPECT_EQ(EveryPageAfterARead(level, QStringLiteral("TavorB_Level"), dates), QStringList()) << level;
}
