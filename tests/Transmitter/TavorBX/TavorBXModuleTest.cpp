// The TavorBX plug-in's extension and device module as the host drives them: identity, command
// tables, pages by access level, the unlock and lock of the parameter protection, reads and writes
// over the pages with the read-back and the "nothing to send" note, and the log kept across page
// rebuilds.
#include "TavorBXFixture.h"

#include "HartDriver.h"
#include "HartProtectionCodes.h"
#include "TestSupport.h"
#include "TransmitterHartModule.h"
#include "XMessageBox.h"

#include <QPlainTextEdit>

#include <dlfcn.h>

using namespace TavorBXTest;

TEST_F(TavorBXPlugin, ReportsItsDeviceTypeByEditionAndAcceptsItsTwoTransmitters)
{
    ExpectIdentity(QStringLiteral("TRANSMITTER-HART-TavorBX"), QStringLiteral("TRANSMITTER-HART-KelvoBX"), {121, 226});
    if (HasFatalFailure())
        return;
    // A TavorDX transmitter (190) is somebody else's.
    for (int type : {121, 226})
        EXPECT_TRUE(module->IsSupportedDeviceType(type)) << type;
    for (int type : {190, 214, 242})
        EXPECT_FALSE(module->IsSupportedDeviceType(type)) << type;
}

TEST_F(TavorBXPlugin, LoadsTheUniversalTableAndItsFortyCommands)
{
    CreateModule(1);
    CHartDriver* driver = module->GetDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetCommandNumbers().size(), 67u);
    // Command 3 is the universal one: current, PV and SV, no third variable.
    CHartCommand command3;
    ASSERT_TRUE(driver->GetCommand(3, command3));
    EXPECT_EQ(command3.GetFields().size(), 5u);
    // The device's own commands keep their attributes.
    const struct
    {
        int number;
        int level;
        int priority;
    } attributes[] = {{145, 0, 1000}, {147, 0, 990}, {143, 0, 975}, {154, 0, 930}, {155, 2, 155}, {139, 2, 139}};
    for (const auto& a : attributes)
    {
        CHartCommand command;
        ASSERT_TRUE(driver->GetCommand(a.number, command)) << a.number;
        EXPECT_EQ(command.minaccesslevel, a.level) << a.number;
        // The stack keeps priorities ten times over.
        EXPECT_EQ(command.executionpriority, a.priority * 10) << a.number;
    }
    CHartCommand command155;
    ASSERT_TRUE(driver->GetCommand(155, command155));
    EXPECT_EQ(command155.updateidfield, QStringLiteral("Device ID"));
}

TEST_F(TavorBXPlugin, ShowsTheFactoryAndLogPagesFromAccessLevelOne)
{
    const QStringList everybody = {QStringLiteral("Ger\u00E4t"), QStringLiteral("Prozessbedingungen"),
                                   QStringLiteral("Ausgangsgr\u00F6\u00DFen"), QStringLiteral("Ausgangsgrenzen"),
                                   QStringLiteral("Test"), QStringLiteral("Linearisierung")};
    const QStringList level1 = everybody + QStringList{QStringLiteral("Factory"), QStringLiteral("Log")};
    for (int userLevel : {0, 1, 2, 3})
    {
        CreateModule(userLevel, false);
        const QStringList& expected = userLevel >= 1 ? level1 : everybody;
        ASSERT_EQ(module->GetPageCount(), expected.size()) << userLevel;
        for (int i = 0; i < expected.size(); ++i)
        {
            ASSERT_NE(module->GetPage(i), nullptr);
            EXPECT_EQ(module->GetPage(i)->GetPageName(QStringLiteral("de")), expected[i]) << userLevel;
            EXPECT_NE(module->GetPageInfo(i), nullptr);
        }
        // Beyond the pages of the user's level there is none.
        EXPECT_EQ(module->GetPage(expected.size()), nullptr);
        EXPECT_EQ(module->GetPageInfo(expected.size()), nullptr);
        EXPECT_EQ(module->GetPage(-1), nullptr);
        EXPECT_EQ(module->GetDevicePage(), module->GetPage(0));
    }
}

TEST_F(TavorBXPlugin, UnlocksForTheUsersClassAndLocksWithTheFourthLevel)
{
    // user access level -> transmitter class -> the pair sent
    const struct
    {
        int userLevel;
        int unlockClass;
    } users[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
    for (const auto& u : users)
    {
        CreateModule(u.userLevel, false);
        profile.ClearEvents();
        ASSERT_TRUE(module->InitHart(port.get()));
        const auto events = profile.Events();
        ASSERT_EQ(events.size(), 3u) << u.userLevel;
        // The unit system first (no I/O module read), the table's state, then the unlock.
        EXPECT_EQ(events[0].command, 144);
        EXPECT_EQ(events[1].command, 142);
        EXPECT_EQ(events[2].command, 166);
        EXPECT_EQ(events[2].request.at(QStringLiteral("Protection Level")),
                  QString::number(codes[u.unlockClass].protectionLevel));
        EXPECT_EQ(events[2].responseCode, 0) << u.userLevel;
        EXPECT_EQ(profile.UnlockedClass(), u.unlockClass);

        profile.ClearEvents();
        module->SetProtectionLevel();
        const auto lock = profile.EventsOf(166);
        ASSERT_EQ(lock.size(), 1u);
        EXPECT_EQ(lock[0].request.at(QStringLiteral("Protection Level")),
                  QString::number(codes[CTavorBXSimulatorProfile::LockClass].protectionLevel));
        EXPECT_EQ(lock[0].responseCode, 0);
        EXPECT_EQ(profile.UnlockedClass(), CTavorBXSimulatorProfile::LockClass);
        EXPECT_TRUE(module->GetDriver()->IsTimerSuspended());
    }
    // The fourth level byte is none of the three unlock levels, and shares the level-0 password.
    for (int unlockClass = 0; unlockClass < 3; ++unlockClass)
        EXPECT_NE(codes[CTavorBXSimulatorProfile::LockClass].protectionLevel, codes[unlockClass].protectionLevel);
    EXPECT_EQ(codes[CTavorBXSimulatorProfile::LockClass].password, codes[0].password);
}

TEST_F(TavorBXPlugin, HasNoLinearisationStartAndSendsNothingForIt)
{
    CreateModule(3);
    EXPECT_FALSE(module->StartLinearization(TRUE));
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_TRUE(answerer.asked.isEmpty());
}

TEST_F(TavorBXPlugin, ReadsAndWritesOnlyForItsOwnPages)
{
    CreateModule(3);
    // No page, or the log page: a beep and nothing sent.
    EXPECT_FALSE(module->ReadAll(nullptr));
    EXPECT_FALSE(module->WriteAll(nullptr));
    EXPECT_FALSE(module->ReadAll(Page(LogPage)));
    EXPECT_FALSE(module->WriteAll(Page(LogPage)));
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(TavorBXPlugin, AWriteWithoutChangesOnlyTellsSo)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Page(DevicePage)));
    TakeRequests();
    answerer.asked.clear();
    EXPECT_FALSE(module->WriteAll(Page(DevicePage)));
    EXPECT_TRUE(TakeRequests().empty());
    ASSERT_EQ(answerer.asked.size(), 1);
    EXPECT_TRUE(answerer.asked[0].text.startsWith(QStringLiteral("Da keine \u00C4nderungen gefunden wurden")))
        << answerer.asked[0].text.toStdString();
    EXPECT_EQ(answerer.asked[0].caption, QStringLiteral("Hinweis"));
    EXPECT_EQ(answerer.asked[0].style & MB_ICONMASK, static_cast<uint32_t>(MB_ICONINFORMATION));
}

TEST_F(TavorBXPlugin, KeepsTheLogTextWhenThePagesAreRebuilt)
{
    CreateModule(1);
    auto* log = Control<QPlainTextEdit>(LogPage, 1259);
    ASSERT_NE(log, nullptr);
    module->WriteLog(QStringLiteral("kept across the rebuild"));
    ShowPage(LogPage);
    Page(LogPage)->OnEnterDialog(0, 0);
    ASSERT_TRUE(log->toPlainText().contains(QStringLiteral("kept across the rebuild")));
    module->DestroyPages();
    ASSERT_TRUE(module->CreatePages(host.get(), QRect(0, 0, 760, 600)));
    log = Control<QPlainTextEdit>(LogPage, 1259);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("kept across the rebuild")));
}

TEST_F(TavorBXPlugin, EveryPageShowsEachOfItsValuesAtLevelsZeroAndThree)
{
    const std::map<int, QList<int>> tableCells = LinearizationTableCells();
    for (int level : {0, 3})
        EXPECT_EQ(EveryPageAfterARead(level, QStringLiteral("TavorBX_Level"), tableCells), QStringList()) << level;
}
