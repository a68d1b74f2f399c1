#include "Registry.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using Platform::CRegistry;
using Platform::RegHive;

TEST(Registry, KeysAndValueNamesCompareWithoutCaseAndKeepTheirSpelling)
{
    ASSERT_TRUE(CRegistry::WriteString(RegHive::LocalMachine, "SOFTWARE\\TERVAN\\TQS32-Core", "Path", "/opt/db"));
    QString value;
    ASSERT_TRUE(CRegistry::ReadString(RegHive::LocalMachine, "Software\\Tervan\\TQS32-Core", "PATH", value));
    EXPECT_EQ(value, "/opt/db");
    EXPECT_EQ(CRegistry::SubKeys(RegHive::LocalMachine, "software\\tervan"), QStringList{"TQS32-Core"});
    EXPECT_EQ(CRegistry::ValueNames(RegHive::LocalMachine, "SOFTWARE\\TERVAN\\TQS32-CORE"), QStringList{"Path"});
    // The hives are separate stores.
    EXPECT_FALSE(CRegistry::ReadString(RegHive::CurrentUser, "SOFTWARE\\TERVAN\\TQS32-Core", "Path", value));
}

TEST(Registry, TypedValuesSurviveTextThatLooksLikeTheFileFormat)
{
    const QString key = "Software\\Mirentol\\XMessageBox";
    const QString tricky = "[section]\nname=value\\n \\ end";
    ASSERT_TRUE(CRegistry::WriteString(RegHive::CurrentUser, key, "a=b", tricky));
    ASSERT_TRUE(CRegistry::WriteDword(RegHive::CurrentUser, key, "answer", 0xFFFFFFF0u));
    ASSERT_TRUE(CRegistry::WriteBinary(RegHive::CurrentUser, key, "blob", QByteArray("\0\1\2\xff", 4)));
    QString text;
    uint32_t number = 0;
    QByteArray blob;
    ASSERT_TRUE(CRegistry::ReadString(RegHive::CurrentUser, key, "a=b", text));
    ASSERT_TRUE(CRegistry::ReadDword(RegHive::CurrentUser, key, "answer", number));
    ASSERT_TRUE(CRegistry::ReadBinary(RegHive::CurrentUser, key, "blob", blob));
    EXPECT_EQ(text, tricky);
    EXPECT_EQ(number, 0xFFFFFFF0u);
    EXPECT_EQ(blob, QByteArray("\0\1\2\xff", 4));
    // A string is not a number.
    EXPECT_FALSE(CRegistry::ReadDword(RegHive::CurrentUser, key, "a=b", number));
}

TEST(Registry, DeleteKeyRemovesTheSubtreeOnly)
{
    CRegistry::WriteString(RegHive::ClassesRoot, "CLSID\\{1}\\LocalServer32", "", "/bin/core");
    CRegistry::WriteString(RegHive::ClassesRoot, "CLSID\\{1}", "AppID", "{2}");
    CRegistry::WriteString(RegHive::ClassesRoot, "CLSID\\{10}", "", "other");
    EXPECT_TRUE(CRegistry::DeleteKey(RegHive::ClassesRoot, "clsid\\{1}"));
    EXPECT_FALSE(CRegistry::KeyExists(RegHive::ClassesRoot, "CLSID\\{1}\\LocalServer32"));
    EXPECT_FALSE(CRegistry::KeyExists(RegHive::ClassesRoot, "CLSID\\{1}"));
    EXPECT_TRUE(CRegistry::KeyExists(RegHive::ClassesRoot, "CLSID\\{10}"));
    EXPECT_FALSE(CRegistry::DeleteKey(RegHive::ClassesRoot, "CLSID\\{1}"));
    EXPECT_TRUE(CRegistry::DeleteValue(RegHive::ClassesRoot, "CLSID\\{10}", ""));
    EXPECT_FALSE(CRegistry::ValueExists(RegHive::ClassesRoot, "CLSID\\{10}", ""));
}

TEST(Registry, WritersInSeveralProcessesLoseNothing)
{
    constexpr int kChildren = 4;
    constexpr int kValues = 25;
    for (int c = 0; c < kChildren; ++c)
    {
        if (fork() == 0)
        {
            for (int i = 0; i < kValues; ++i)
                CRegistry::WriteDword(RegHive::CurrentUser, "Software\\Race", QString("v%1_%2").arg(c).arg(i), i);
            _exit(0);
        }
    }
    for (int c = 0; c < kChildren; ++c)
    {
        int status = 0;
        wait(&status);
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(CRegistry::ValueNames(RegHive::CurrentUser, "Software\\Race").size(), kChildren * kValues);
}
