/*
 * Builds the program's shared objects through CProcessObjects and checks their order, their
 * lifetime and the modem lock they share with other programs. A callback writes down each object
 * as it is built or taken down, and the globals are looked at during and after that time. For the
 * lock, the test starts its own binary again as a child that runs a single test. The child says
 * "held" on its output once it has the lock and gives it up when its input is closed, so the
 * parent decides when the lock becomes free.
 */
#include "ShellFixture.h"

#include "ExtensionManager.h"
#include "HartDriverShared.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "NamedMutex.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

using namespace ShellTest;

// The shared objects come up in the fixed order, the trace log before the application, and go in
// reverse: the log first, then the extension manager while everything it lent is still there.
TEST(ProcessObjects, BuiltInOrderAndDestroyedInReverse)
{
    ShellFolder folder;
    folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("alpha.so"));
    QStringList events;
    // Declared outside the inner block, like the event list, because the callback still writes to
    // both while the objects are destroyed at the end of that block.
    bool lentObjectsAliveAtRelease = false;
    {
        CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile, [&](const char* object, bool built) {
            events << QLatin1String(built ? "+" : "-") + QLatin1String(object);
            if (!built && QLatin1String(object) == QLatin1String("extension manager"))
                lentObjectsAliveAtRelease = g_data && g_tqsDb && g_substanceDb && g_settings && g_userUnits &&
                                            GetMirentol32App();
        });
        EXPECT_EQ(GetMirentol32App(), &objects.App());
        EXPECT_EQ(g_extensionManager->Load(folder.ExtensionsFolder()), 1);
    }
    // The two message entries, the HART lock and the later message entries report only their
    // building. The trace log leaves first although it was built before the application; the rest
    // follow in exact reverse.
    EXPECT_EQ(events, QStringList({QStringLiteral("+messages 1"), QStringLiteral("+HART lock and event"),
                                   QStringLiteral("+messages 3"), QStringLiteral("+trace log"),
                                   QStringLiteral("+application"), QStringLiteral("+document"),
                                   QStringLiteral("+user units"), QStringLiteral("+substance database"),
                                   QStringLiteral("+program database"), QStringLiteral("+external programs"),
                                   QStringLiteral("+settings"),
                                   QStringLiteral("+extension manager"), QStringLiteral("+messages 6"),
                                   QStringLiteral("+messages 10"), QStringLiteral("-trace log"),
                                   QStringLiteral("-extension manager"), QStringLiteral("-settings"),
                                   QStringLiteral("-external programs"), QStringLiteral("-program database"),
                                   QStringLiteral("-substance database"),
                                   QStringLiteral("-user units"), QStringLiteral("-document"),
                                   QStringLiteral("-application")}));
    EXPECT_TRUE(lentObjectsAliveAtRelease);
    // Read after the block has ended, so the plug-in's last recorded line must be its destruction.
    EXPECT_TRUE(folder.RecordLines().last().startsWith(QLatin1String("alpha.so destroy words 11111")));
    EXPECT_EQ(g_data, nullptr);
    EXPECT_EQ(g_extensionManager, nullptr);
    EXPECT_EQ(GetMirentol32App(), nullptr);
}

// Runs only as the child of the test below: holds the HART modem lock until its input closes.
TEST(ProcessObjectsChild, HoldModemLock)
{
    // In an ordinary run of all tests the variable is not set and this test is skipped; only the
    // parent sets it.
    if (qEnvironmentVariableIsEmpty("MIRENTOL_TEST_HOLD_MODEM_LOCK"))
        GTEST_SKIP() << "runs only as a child process of the modem lock test";
    Platform::CNamedMutex lock(QStringLiteral("HartModemAccessMutex"));
    ASSERT_TRUE(lock.Lock(5000));
    std::printf("held\n");
    // Output into a pipe is buffered in blocks. Without the flush the parent would wait for "held"
    // while this process waits for its input to close.
    std::fflush(stdout);
    std::string line;
    // Returns at the end of input too, which is what the parent causes by closing its write
    // channel.
    std::getline(std::cin, line);
    lock.Unlock();
}

// The lock the program makes at start is the one a second program of the desktop holds.
TEST(ProcessObjects, ModemLockIsSharedWithASecondProgram)
{
    ShellFolder folder;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    TestSupport::StartSelf(child, QStringLiteral("ProcessObjectsChild.HoldModemLock"),
                           {{QStringLiteral("MIRENTOL_TEST_HOLD_MODEM_LOCK"), QStringLiteral("1")}}, false);
    ASSERT_TRUE(child.waitForStarted(10000));
    // The child's own test output comes first.
    bool held = false;
    // Lines already buffered are taken before waiting, because waitForReadyRead() reports only new
    // data. Ten seconds without any output end the loop with held still false.
    while (!held && (child.canReadLine() || child.waitForReadyRead(10000)))
        held = child.readLine().trimmed() == "held";
    ASSERT_TRUE(held);

    // Built only once the child has the lock, so the program has to meet a lock that is already
    // taken.
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    Platform::CNamedMutex& modem = HartDriverShared::ModemMutex();
    EXPECT_EQ(modem.Name(), QStringLiteral("HartModemAccessMutex"));
    EXPECT_FALSE(modem.Lock(200)) << "the other program holds the modem";
    child.closeWriteChannel();
    EXPECT_TRUE(modem.Lock(10000)) << "free once the other program let it go";
    modem.Unlock();
    ASSERT_TRUE(child.waitForFinished(10000));
    // Zero means the child's own assertions held as well.
    EXPECT_EQ(child.exitCode(), 0);
}
