// The device module's skeleton as the sister families configure it: a write whose run the
// linearisation-table check stopped, the protection codes with a level-0 pair and a lock pair of
// its own or with password-command codes, and a family that unlocks by password command on a
// transmitter without one.
#include "ExtensionTestSupport.h"

#include "HartEdit.h"
#include "HartProtectionCodes.h"
#include "Prompt.h"
#include "TestSupport.h"

#include <sys/stat.h>

using namespace ExtensionTest;

class DeviceModuleCycle : public ModuleFixture
{
};

TEST_F(DeviceModuleCycle, AWriteStoppedByTheTableCheckFailsAfterItsReadBack)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    TakeRequests();
    // The linearisation page's write closes a table the device then refuses.
    CTestHartPage* linearization = Page(HartPageRole::Linearization);
    linearization->Control(0)->SetGuiValue(QStringLiteral("12.5"));
    CHartCommand* write = linearization->FindCommand(135, FALSE);
    ASSERT_NE(write, nullptr);
    write->m_checkAfterSuccess = 1;
    profile.SetTableCheckResult(0x01);
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_FALSE(module->WriteAll(module->GetDevicePage()));
    const std::vector<int> sent = TakeRequests();
    // The command went, the device's status was asked, and the pages were read again.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), 135);
    EXPECT_NE(std::find(sent.begin(), sent.end(), 48), sent.end());
    EXPECT_NE(std::find(sent.begin() + 1, sent.end(), 134), sent.end());
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Linearisation failed!")));
    // Without the stop the same write succeeds.
    profile.SetTableCheckResult(0x00);
    linearization->Control(0)->SetGuiValue(QStringLiteral("13.5"));
    write->m_checkAfterSuccess = 1;
    EXPECT_TRUE(module->WriteAll(module->GetDevicePage()));
}

TEST_F(DeviceModuleCycle, AFamilyUnlockingByPasswordSendsNothingWithoutThatCommand)
{
    host->m_data.m_UserName = QStringLiteral("tester");
    host->m_data.m_AccessLevel = 3;
    HartModuleProfile passwordProfile = NinePageProfile();
    passwordProfile.unlock = HartUnlockKind::Password;
    module = std::make_unique<CHartDeviceModule>(&App(), passwordProfile);
    module->SetHostData(&host->m_data);
    module->SetProtectionFile(protectionFile);
    module->CreatePages(host.get(), QRect(0, 0, 600, 400));
    TakeRequests();
    ASSERT_TRUE(module->InitHart(port.get()));
    module->SetProtectionLevel();
    // The TavorDX tables have no command 220, and 166 is not this family's.
    for (int command : TakeRequests())
    {
        EXPECT_NE(command, 166);
        EXPECT_NE(command, 220);
    }
    EXPECT_TRUE(module->GetDriver()->IsTimerSuspended());
    module.reset();
}

TEST(HartProtectionCodesOfFamilies, ALevelZeroPairALockPairAndPasswordCodesAreKeptApart)
{
    TestSupport::TempDir folder;
    const struct
    {
        const char* name;
        QByteArray content;
        bool loads;
        // Codes for level 0, 1 and 2 and the lock: protection level and password, -1 for none.
        int level0;
        int level1;
        int lock;
        int unlockPassword;
        int lockPassword;
    } cases[] = {
        // The TavorDX form: level 0 takes the lock pair.
        {"three.xml",
         "<protection><unlock level=\"1\" protectionlevel=\"1\" password=\"0x11\"/><unlock level=\"2\" "
         "protectionlevel=\"2\" password=\"0x22\"/><lock protectionlevel=\"0\" password=\"0x33\"/></protection>",
         true, 0x33, 0x11, 0x33, -1, -1},
        // Three unlock pairs and a fourth level that locks with the level-0 password.
        {"four.xml",
         "<protection><unlock level=\"1\" protectionlevel=\"1\" password=\"0x11\"/><unlock level=\"2\" "
         "protectionlevel=\"2\" password=\"0x22\"/><unlock level=\"0\" protectionlevel=\"0\" password=\"0x33\"/>"
         "<lock protectionlevel=\"3\" password=\"0x33\"/></protection>",
         true, 0x33, 0x11, 0x33, -1, -1},
        // Password-command codes alone.
        {"password.xml", "<protection><password unlock=\"0x1234\" lock=\"0xBEEF\"/></protection>", true, -1, -1, -1,
         0x1234, 0xBEEF},
        {"widepassword.xml", "<protection><password unlock=\"0x12345\" lock=\"1\"/></protection>", false, -1, -1, -1, -1,
         -1},
        {"halfpassword.xml", "<protection><password unlock=\"0x1234\"/></protection>", false, -1, -1, -1, -1, -1},
        {"level3.xml",
         "<protection><unlock level=\"3\" protectionlevel=\"3\" password=\"1\"/><unlock level=\"1\" "
         "protectionlevel=\"1\" password=\"0x11\"/><unlock level=\"2\" protectionlevel=\"2\" password=\"0x22\"/>"
         "<lock protectionlevel=\"0\" password=\"0x33\"/></protection>",
         false, -1, -1, -1, -1, -1},
    };
    for (const auto& c : cases)
    {
        const QString path = folder.Write(QString::fromLatin1(c.name), c.content);
        ::chmod(QFile::encodeName(path).constData(), 0600);
        CHartProtectionCodes codes;
        QString error;
        ASSERT_EQ(codes.Load(path, &error) != FALSE, c.loads) << c.name << " " << error.toStdString();
        if (!c.loads)
        {
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            continue;
        }
        CHartProtectionCodes::Code code;
        EXPECT_EQ(codes.Get(0, code) != FALSE, c.level0 >= 0) << c.name;
        if (c.level0 >= 0)
        {
            EXPECT_EQ(code.password, static_cast<uint32_t>(c.level0)) << c.name;
            ASSERT_TRUE(codes.Get(1, code));
            EXPECT_EQ(code.password, static_cast<uint32_t>(c.level1)) << c.name;
            ASSERT_TRUE(codes.GetLock(code));
            EXPECT_EQ(code.password, static_cast<uint32_t>(c.lock)) << c.name;
        }
        CHartProtectionCodes::Passwords passwords;
        EXPECT_EQ(codes.GetPasswords(passwords) != FALSE, c.unlockPassword >= 0) << c.name;
        if (c.unlockPassword >= 0)
        {
            EXPECT_EQ(passwords.unlock, c.unlockPassword);
            EXPECT_EQ(passwords.lock, c.lockPassword);
        }
    }
    // The fourth level differs from the level-0 pair it shares the password with.
    CHartProtectionCodes four;
    ASSERT_TRUE(four.Load(folder.File(QStringLiteral("four.xml"))));
    CHartProtectionCodes::Code level0, lock;
    ASSERT_TRUE(four.Get(0, level0));
    ASSERT_TRUE(four.GetLock(lock));
    EXPECT_EQ(level0.protectionLevel, 0);
    EXPECT_EQ(lock.protectionLevel, 3);
}
