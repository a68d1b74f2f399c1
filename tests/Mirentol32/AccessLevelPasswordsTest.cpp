// The level passwords as settings: the shipped ones while nothing is set, a replaced one, and a
// setting that cannot be read, which lets no password through for its level.
#include "AccessLevelPasswords.h"

#include "Registry.h"
#include "TraceLogCapture.h"

#include <gtest/gtest.h>

namespace
{
void SetLevelPassword(int level, const QString& text)
{
    const QString key = QString::fromLatin1(CAccessLevelPasswords::RegistryKey);
    const QString name = QStringLiteral("Level%1").arg(level);
    if (text.isNull())
        Platform::CRegistry::DeleteValue(Platform::RegHive::LocalMachine, key, name);
    else
        ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, key, name, text));
}
} // namespace

TEST(AccessLevelPasswords, SettingsReplaceTheShippedPasswords)
{
    for (int level = 1; level <= 3; ++level)
        SetLevelPassword(level, QString());
    struct Case
    {
        const char* password;
        int level;
    };
    const Case shipped[] = {{"brandtoke", 1}, {"7mwr5836", 2}, {"halyx47", 3}, {"Halyx47", 0}, {"", 0}, {"halyx47 ", 0}};
    for (const Case& c : shipped)
        EXPECT_EQ(CAccessLevelPasswords::LevelOfPassword(QString::fromUtf8(c.password)), c.level) << c.password;

    // Level 2 gets a password of its own; level 3's setting is damaged.
    SetLevelPassword(2, CAccessLevelPasswords::MakeHash(QStringLiteral("Prüfstand-2"), 1000));
    SetLevelPassword(3, QStringLiteral("pbkdf2-sha256$1000$zz$00"));
    CTraceLogCapture capture;
    const Case replaced[] = {{"Prüfstand-2", 2}, {"7mwr5836", 0}, {"halyx47", 0}, {"brandtoke", 1}};
    for (const Case& c : replaced)
        EXPECT_EQ(CAccessLevelPasswords::LevelOfPassword(QString::fromUtf8(c.password)), c.level) << c.password;
    EXPECT_FALSE(capture.Lines().filter(QStringLiteral("level 3 cannot be read")).isEmpty());
    for (const QString& line : capture.Lines())
        EXPECT_FALSE(line.contains(QLatin1String("halyx47")) || line.contains(QStringLiteral("Prüfstand"))) << qPrintable(line);

    // The stored text holds no password, and two hashes of one password differ by their salt.
    const QString first = CAccessLevelPasswords::MakeHash(QStringLiteral("geheim"), 1000);
    EXPECT_FALSE(first.contains(QLatin1String("geheim")));
    EXPECT_NE(first, CAccessLevelPasswords::MakeHash(QStringLiteral("geheim"), 1000));
    EXPECT_TRUE(CAccessLevelPasswords::Matches(QStringLiteral("geheim"), first));
    EXPECT_FALSE(CAccessLevelPasswords::Matches(QStringLiteral("Geheim"), first));
    EXPECT_FALSE(CAccessLevelPasswords::Matches(QStringLiteral("geheim"), QStringLiteral("pbkdf2-sha256$99999999999$00$00")));
    for (int level = 1; level <= 3; ++level)
        SetLevelPassword(level, QString());
}
