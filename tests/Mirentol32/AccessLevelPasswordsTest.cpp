// The level passwords: the shipped ones while the administrator set none; the operator's own
// settings (the registry store, a file of his) never replace them; the administrator's file does,
// and a damaged line in it locks its level. Root's files need root: as another user the
// administrator's part is skipped.
#include "AccessLevelPasswords.h"

#include "Registry.h"
#include "TestSupport.h"
#include "TraceLogCapture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
void SetRegistryPassword(int level, const QString& text)
{
    const QString key = QString::fromLatin1(CAccessLevelPasswords::RegistryKey);
    const QString name = QStringLiteral("Level%1").arg(level);
    if (text.isNull())
        Platform::CRegistry::DeleteValue(Platform::RegHive::LocalMachine, key, name);
    else
        ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, key, name, text));
}

struct Case
{
    const char* password;
    int level;
};

void ExpectLevels(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(CAccessLevelPasswords::LevelOfPassword(QString::fromUtf8(c.password)), c.level) << c.password;
}

// The file with the text, root's or the given user's, of the given mode.
void WriteLevelFile(const QString& path, const QByteArray& text, uid_t owner, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chmod(name.constData(), mode), 0);
    if (::geteuid() == 0)
    {
        ASSERT_EQ(::chown(name.constData(), owner, static_cast<gid_t>(-1)), 0);
    }
}

struct LevelFileScope
{
    explicit LevelFileScope(const QString& path) { CAccessLevelPasswords::SetFile(path); }
    ~LevelFileScope() { CAccessLevelPasswords::SetFile(QString()); }
};
} // namespace

TEST(AccessLevelPasswords, OnlyTheAdministratorReplacesTheShippedPasswords)
{
    TestSupport::TempDir dir;
    const QString file = dir.File(QStringLiteral("LevelPasswords"));
    LevelFileScope scope(file);
    for (int level = 1; level <= 3; ++level)
        SetRegistryPassword(level, QString());
    ExpectLevels({{"brandtoke", 1}, {"7mwr5836", 2}, {"halyx47", 3}, {"Halyx47", 0}, {"", 0}, {"halyx47 ", 0}});

    // A level-0 operator writes the hash of a password of his choosing where he can: into the
    // registry store, and into a file of his own where the administrator's would be.
    const QString chosen = CAccessLevelPasswords::MakeHash(QStringLiteral("mein-admin"), 1000);
    {
        CTraceLogCapture capture;
        SetRegistryPassword(3, chosen);
        ExpectLevels({{"mein-admin", 0}, {"halyx47", 3}});
        EXPECT_FALSE(capture.Lines().filter(QStringLiteral("in the registry store is ignored")).isEmpty());
        SetRegistryPassword(3, QString());
    }
    {
        CTraceLogCapture capture;
        WriteLevelFile(file, "Level3=" + chosen.toLatin1() + "\n", TestSupport::NobodyUid, 0644);
        // A file that others than root could have written grants nothing, not even the shipped
        // passwords it was meant to replace.
        ExpectLevels({{"mein-admin", 0}, {"halyx47", 0}, {"brandtoke", 0}});
        EXPECT_FALSE(capture.Lines().filter(QStringLiteral("no level password is accepted")).isEmpty());
        for (const QString& line : capture.Lines())
            EXPECT_FALSE(line.contains(QLatin1String("halyx47")) || line.contains(QLatin1String("mein-admin"))) << qPrintable(line);
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "the administrator's file belongs to root: only the operator's part ran";

    // Root's file, writable by the group: refused just the same.
    WriteLevelFile(file, "Level3=" + chosen.toLatin1() + "\n", 0, 0664);
    ExpectLevels({{"mein-admin", 0}, {"halyx47", 0}});

    // The administrator's file: level 2 gets a password of its own, level 3's line is damaged and
    // locks the level, level 1 keeps the shipped one.
    CTraceLogCapture capture;
    WriteLevelFile(file,
                   "# set by the administrator\nlevel2 = " +
                       CAccessLevelPasswords::MakeHash(QStringLiteral("Prüfstand-2"), 1000).toUtf8() +
                       "\nLevel3=pbkdf2-sha256$1000$zz$00\n",
                   0, 0644);
    ExpectLevels({{"Prüfstand-2", 2}, {"7mwr5836", 0}, {"halyx47", 0}, {"brandtoke", 1}});
    EXPECT_FALSE(capture.Lines().filter(QStringLiteral("level 3 cannot be read")).isEmpty());
    for (const QString& line : capture.Lines())
        EXPECT_FALSE(line.contains(QLatin1String("halyx47")) || line.contains(QStringLiteral("Prüfstand"))) << qPrintable(line);
}

TEST(AccessLevelPasswords, HashesAreSaltedAndMatchExactly)
{
    const QString first = CAccessLevelPasswords::MakeHash(QStringLiteral("geheim"), 1000);
    EXPECT_FALSE(first.contains(QLatin1String("geheim")));
    EXPECT_NE(first, CAccessLevelPasswords::MakeHash(QStringLiteral("geheim"), 1000));
    EXPECT_TRUE(CAccessLevelPasswords::Matches(QStringLiteral("geheim"), first));
    EXPECT_FALSE(CAccessLevelPasswords::Matches(QStringLiteral("Geheim"), first));
    EXPECT_FALSE(CAccessLevelPasswords::Matches(QStringLiteral("geheim"), QStringLiteral("pbkdf2-sha256$99999999999$00$00")));
}
