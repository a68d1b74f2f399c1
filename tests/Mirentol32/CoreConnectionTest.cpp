// The main window's connection to the real core server: registered by the window itself when the
// first activation fails, the versions read, and the registration removed again when the window
// goes.
#include "MainWindowFixture.h"

#include "Mirentol32App.h"

#include "ComActivation.h"
#include "CoreProxy.h"
#include "IMirentol32_CoreBase.h"
#include "ProgramInfo.h"
#include "Registry.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

namespace
{
// The path is relative to the classes root; CoreRegistered judges the registration by this one
// key.
const QString kCoreClassKey = QStringLiteral("CLSID\\") + QLatin1String(Mirentol32Core::Clsid);

bool CoreRegistered()
{
    return Platform::CRegistry::KeyExists(Platform::RegHive::ClassesRoot, kCoreClassKey);
}

// The server is a process of its own and ends some time after the last reference is gone, so this
// polls: at most 500 times 10 ms, about 5 seconds, and less if it ends sooner.
bool CoreWaitForExit(pid_t pid)
{
    for (int i = 0; i < 500 && Platform::IsProcessAlive(pid); ++i)
        QThread::msleep(10);
    return !Platform::IsProcessAlive(pid);
}
} // namespace

// Every test starts without the CLSID and AppID keys and removes them afterwards, so a
// registration left by one test cannot decide the next.
class CoreConnection : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Platform::CRegistry::DeleteKey(Platform::RegHive::ClassesRoot, QStringLiteral("CLSID"));
        Platform::CRegistry::DeleteKey(Platform::RegHive::ClassesRoot, QStringLiteral("AppID"));
    }
    void TearDown() override
    {
        // The base goes first, because the end of a window may itself unregister the core; the
        // keys are deleted once that is over.
        MainWindowFixture::TearDown();
        Platform::CRegistry::DeleteKey(Platform::RegHive::ClassesRoot, QStringLiteral("CLSID"));
        Platform::CRegistry::DeleteKey(Platform::RegHive::ClassesRoot, QStringLiteral("AppID"));
    }
};

TEST_F(CoreConnection, AnUnregisteredCoreIsRegisteredUsedAndUnregisteredAgain)
{
    ASSERT_FALSE(CoreRegistered());
    CreateWindow();
    // A fatal check, since the lines below go through this pointer.
    ASSERT_NE(m_dlg->m_pCore, nullptr) << "the second activation works";
    // This flag decides what the window's end does: with 1 the registration is removed again, with
    // 0, as in the next test, it stays.
    EXPECT_EQ(m_dlg->m_bCoreRegisteredHere, 1);
    EXPECT_TRUE(CoreRegistered()) << "\"-RegServer\" ran";
    EXPECT_TRUE(m_answerer.asked.isEmpty());
    // "TQS(exe) 1.2.3.4; " comes as its four numbers.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(App().m_strCoreVersion).hasMatch())
        << qPrintable(App().m_strCoreVersion);
    EXPECT_NE(App().m_strDbVersion, QStringLiteral("?"));
    EXPECT_NE(App().m_strDbVersion, QStringLiteral("0.0.0.0"));

    // Connected already: nothing happens again, the versions stay.
    const QString version = App().m_strCoreVersion;
    EXPECT_EQ(m_dlg->ConnectCore(), 1);
    EXPECT_EQ(App().m_strCoreVersion, version);

    // The process id is not part of the core's interface, so the concrete proxy is needed.
    auto* proxy = dynamic_cast<CCoreProxy*>(m_dlg->m_pCore.get());
    ASSERT_NE(proxy, nullptr);
    // Read now, because the proxy is gone once the window is destroyed.
    const pid_t server = proxy->ServerProcessId();
    g_bSystemShutdown = 1;
    m_dlg->close();
    m_dlg.reset();
    EXPECT_FALSE(CoreRegistered()) << "\"-UnregServer\" ran at the window's end";
    EXPECT_TRUE(CoreWaitForExit(server)) << "the server ends with its last object";
    // Keeps a server that failed the expectation above from running on after the test.
    if (Platform::IsProcessAlive(server))
        ::kill(server, SIGKILL);
}

// The counterpart of the test above: the server registers itself before a window exists, so the
// window finds a working registration and has nothing to undo.
TEST_F(CoreConnection, ARegisteredCoreStaysRegistered)
{
    QProcess registration;
    registration.start(m_folder->File(QStringLiteral("Mirentol32_Core")), {QStringLiteral("-RegServer")});
    ASSERT_TRUE(registration.waitForFinished(30000));
    ASSERT_TRUE(CoreRegistered());
    CreateWindow();
    ASSERT_NE(m_dlg->m_pCore, nullptr);
    EXPECT_EQ(m_dlg->m_bCoreRegisteredHere, 0);
    const pid_t server = dynamic_cast<CCoreProxy*>(m_dlg->m_pCore.get())->ServerProcessId();
    g_bSystemShutdown = 1;
    m_dlg->close();
    m_dlg.reset();
    EXPECT_TRUE(CoreRegistered());
    // Staying registered does not keep the process alive: it still ends with its last object.
    EXPECT_TRUE(CoreWaitForExit(server));
}

TEST_F(CoreConnection, WithoutACoreTheProgramRunsOnAfterItsBox)
{
    // No server in the program folder: the registration cannot run, the second activation fails.
    m_folder->Remove(QStringLiteral("Mirentol32_Core"));
    CreateWindow();
    EXPECT_EQ(m_dlg->m_pCore, nullptr);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(m_answerer.asked.size(), 1);
    EXPECT_EQ(m_answerer.asked[0].text, App().GetString(109));
    EXPECT_EQ(App().m_strCoreVersion, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(App().m_strDbVersion, QStringLiteral("0.0.0.0"));
    EXPECT_NE(m_dlg->GetActivePage(), nullptr) << "the window works without the core";
}

TEST_F(CoreConnection, ACoreThatCannotOpenItsDatabaseGivesItsReasonInTheBox)
{
    // The core finds no program database beside it: it ends, and the box tells why.
    m_folder->Remove(QStringLiteral("TQS32DB.udl"));
    // Both files are removed, since the core could otherwise still find its database or the link
    // to it.
    m_folder->Remove(QStringLiteral("TQS32DB.mdb"));
    CreateWindow();
    EXPECT_EQ(m_dlg->m_pCore, nullptr);
    ASSERT_EQ(m_answerer.asked.size(), 1);
    // The core's own reason follows text 109 after an empty line; with no server at all, the box
    // holds text 109 alone.
    EXPECT_EQ(m_answerer.asked[0].text, App().GetString(109) + QStringLiteral("\n\nMirentol32-Core:\nCould not open the "
                                                                              "Database!\nConfiguration-File not found!"));
    EXPECT_NE(m_dlg->GetActivePage(), nullptr) << "the window works without the core";
}
