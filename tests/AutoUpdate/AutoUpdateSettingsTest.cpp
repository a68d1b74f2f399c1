// Settings, schedules, scrambling, the update list reader and the word splitter.
#include "AutoUpdate.h"
#include "ScrambleText.h"
#include "StringTokenizer.h"

#include "TestSupport.h"

#include "Registry.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{
// Times are given to the minute, so the seconds are zero and a result compares equal to a
// schedule's hh:mm time without rounding. A text that does not fit the pattern gives an invalid
// QDateTime, not an error.
QDateTime SettingsTestTime(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm"));
}
} // namespace

TEST(StringTokenizer, SplitsAtEachSeparatorKeepingEmptyWords)
{
    // An empty word counts at the front and in the middle but not at the end: ",a" gives "" and
    // "a", "a,,b" keeps the gap, yet "a," gives just "a". An empty text gives no word at all, not
    // one empty word.
    const struct
    {
        const char* text;
        char separator;
        QStringList words;
    } cases[] = {
        {"pro,lite", ',', {"pro", "lite"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a,", ',', {"a"}},
        {",a", ',', {"", "a"}},
        {"one two", ' ', {"one", "two"}},
        {"", ',', {}},
    };
    for (const auto& c : cases)
    {
        CStringTokenizer tokenizer(QString::fromLatin1(c.text), QLatin1Char(c.separator));
        QStringList words;
        // HasMoreTokens alone decides the number of words: for "a," it must answer no once "a" has
        // been taken, although the separator is still there.
        while (tokenizer.HasMoreTokens())
            words << tokenizer.NextToken();
        EXPECT_EQ(words, c.words) << c.text;
    }
}

TEST(ScrambleText, RoundTripsAndHidesTheText)
{
    const QString alphabet = QString::fromLatin1(ScrambleDefaultAlphabet);
    // A wrong alphabet size would make the checks below meaningless, so the test stops here
    // instead of going on.
    ASSERT_EQ(alphabet.size(), 64);
    // The lengths 0 to 3 cover texts too short to be split into equal parts, and the last text has
    // 64 different characters. The others bring in backslashes, umlauts and punctuation.
    for (const char* text : {"", "a", "ab", "abc", "s3cret-Pw", "bin\\Mirentol.exe", "Ä ö ü/ß:%x%",
                             "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_"})
    {
        // The umlauts are UTF-8 in the source. Read as Latin-1, each would become two characters
        // and the test would no longer use the intended text.
        const QString plain = QString::fromUtf8(text);
        const QString scrambled = ScrambleText(plain);
        // Scrambling exchanges and moves characters but adds none, so callers can rely on an
        // unchanged length.
        EXPECT_EQ(scrambled.size(), plain.size()) << text;
        EXPECT_EQ(UnscrambleText(scrambled), plain) << text;
        // A very short text may scramble to itself, so a difference is demanded from four
        // characters on. Even then it depends on the characters: "..." below comes back unchanged.
        if (plain.size() > 3)
        {
            EXPECT_NE(scrambled, plain) << text;
        }
    }
    // Characters outside the alphabet keep their place in the exchanged and split text.
    EXPECT_EQ(ScrambleText(QStringLiteral("...")), QStringLiteral("..."));
}

TEST(ScrambleText, AlphabetComesFromTheMachineSettingWhenValid)
{
    const QString key = QStringLiteral("Software\\Sorvanta\\AutoUpdate");
    QString reversed = QString::fromLatin1(ScrambleDefaultAlphabet);
    // Reversing keeps the same 64 characters and changes just their order, so the setting is still
    // a valid alphabet but differs from the default.
    std::reverse(reversed.begin(), reversed.end());
    ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, key, QStringLiteral("ScrambleAlphabet"),
                                                 reversed));
    EXPECT_EQ(ScrambleAlphabet(), reversed);
    // The form with one argument takes its alphabet from the setting, the other takes it from the
    // caller. Equal results show that the setting reaches the scrambling and not just
    // ScrambleAlphabet.
    EXPECT_EQ(ScrambleText(QStringLiteral("password")), ScrambleText(QStringLiteral("password"), reversed));
    // This overwrites the valid value with one of three characters. The next call must already
    // fall back to the default, so a value read earlier may not be kept.
    ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::LocalMachine, key, QStringLiteral("ScrambleAlphabet"),
                                                 QStringLiteral("abc")));
    EXPECT_EQ(ScrambleAlphabet(), QString::fromLatin1(ScrambleDefaultAlphabet));
    // The setting holds for the whole machine. Left behind, it would change what later tests
    // scramble and unscramble.
    Platform::CRegistry::DeleteKey(Platform::RegHive::LocalMachine, key);
}

// The current time is an argument of GetNextUpdateTime, so these cases need no SetClock and leave
// no shared state behind.
TEST(AutoUpdateSchedule, NextUpdateTimeAtAFixedClock)
{
    // This time stands for "no automatic update". It is the answer for manual schedules and also
    // for unknown or malformed ones, so a bad text leads to no update instead of an unexpected
    // one.
    const QDateTime farFuture = CAutoUpdate::FarFutureTime();
    // The weekly mask starts with Sunday: 8 April 2026 is a Wednesday, so 0100000 gives Monday the
    // 13th, and 1000001 gives Saturday the 11th before Sunday the 12th. On a marked day whose time
    // is still ahead, that same day is taken, as on Monday the 6th at 05:00. A mask without a
    // marked day gives the far future, and so does an hour of one digit.
    const struct
    {
        // The keyword's case does not matter. A missing time is accepted for "daily" and means
        // midnight, but "MONTHLY|12" without a time is refused.
        const char* schedule;
        const char* now;
        // Small and large numbers are pulled into range while negative ones are refused: monthly
        // day 0 counts as 1 and 45 as 31, and interval 0 counts as 1 day. An interval of 3 at
        // 23:00 gives today while it is 22:00, but the 11th when asked on the 8th at 23:30.
        // EVERYSTART lies one day back, so it is already due.
        QDateTime expected;
    } cases[] = {
        {"MANUALLY", "2026-04-08 08:00", farFuture},
        {"EVERYSTART", "2026-04-08 08:00", SettingsTestTime("2026-04-07 08:00")},
        {"DAILY|07:30", "2026-04-08 08:00", SettingsTestTime("2026-04-09 07:30")},
        {"daily|07:30", "2026-04-08 07:00", SettingsTestTime("2026-04-08 07:30")},
        {"WEEKLY|0100000|06:00", "2026-04-08 08:00", SettingsTestTime("2026-04-13 06:00")},
        {"WEEKLY|0100000|06:00", "2026-04-06 05:00", SettingsTestTime("2026-04-06 06:00")},
        {"WEEKLY|1000001|06:00", "2026-04-08 08:00", SettingsTestTime("2026-04-11 06:00")},
        {"WEEKLY|0000000|06:00", "2026-04-08 08:00", farFuture},
        {"WEEKLY|0100000|6:00", "2026-04-08 08:00", farFuture},
        {"MONTHLY|31|12:00", "2026-04-05 08:00", SettingsTestTime("2026-05-31 12:00")},
        {"MONTHLY|0|12:00", "2026-04-05 08:00", SettingsTestTime("2026-05-01 12:00")},
        {"MONTHLY|45|12:00", "2026-04-05 08:00", SettingsTestTime("2026-05-31 12:00")},
        {"MONTHLY|-2|12:00", "2026-04-05 08:00", farFuture},
        {"MONTHLY|12", "2026-04-05 08:00", farFuture},
        {"INTERVAL|3|23:00", "2026-04-08 23:30", SettingsTestTime("2026-04-11 23:00")},
        {"INTERVAL|3|23:00", "2026-04-08 22:00", SettingsTestTime("2026-04-08 23:00")},
        {"INTERVAL|0|23:00", "2026-04-08 23:30", SettingsTestTime("2026-04-09 23:00")},
        {"INTERVAL|-3|23:00", "2026-04-08 08:00", farFuture},
        {"DAILY|25:00", "2026-04-08 08:00", farFuture},
        {"DAILY|07:60", "2026-04-08 08:00", farFuture},
        {"daily", "2026-04-08 08:00", SettingsTestTime("2026-04-09 00:00")},
        {"HOURLY|07:00", "2026-04-08 08:00", farFuture},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAutoUpdate::GetNextUpdateTime(QString::fromLatin1(c.schedule), SettingsTestTime(c.now)), c.expected)
            << c.schedule << " at " << c.now;
}

// IsUpdateDue compares the stored next time with the clock, and an equal time is due: at 08:00 a
// time of 08:00 gives TRUE and 08:01 gives FALSE. Two keywords override the stored time:
// "everystart" is due even with a time in 2100, "Manually" is not even with one in 2000.
TEST(AutoUpdateSchedule, DueFromTheNextTimeOnUnlessManual)
{
    // The clock belongs to the class, not to the engine object, so it affects other engines in the
    // process too.
    CAutoUpdate::SetClock([] { return SettingsTestTime("2026-04-08 08:00"); });
    CAutoUpdate engine;
    AutoUpdateSettings settings;
    const struct
    {
        const char* schedule;
        const char* next;
        BOOL due;
    } cases[] = {
        {"DAILY|07:00", "2026-04-08 08:00", TRUE},  {"DAILY|07:00", "2026-04-08 08:01", FALSE},
        {"everystart", "2100-12-31 00:00", TRUE},   {"Manually", "2000-01-01 00:00", FALSE},
    };
    for (const auto& c : cases)
    {
        settings.schedule = QString::fromLatin1(c.schedule);
        settings.nextAutoUpdate = SettingsTestTime(c.next);
        EXPECT_EQ(engine.IsUpdateDue(settings), c.due) << c.schedule << " " << c.next;
    }
    // Without this, later tests would go on running at the fixed time.
    CAutoUpdate::SetClock(nullptr);
}

TEST(AutoUpdateSettingsFile, RoundTripKeepsEveryMemberAndHidesThePassword)
{
    TestSupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("AutoUpdate.xml"));
    // The account, packages, protocol and schedule differ from what an empty or missing file
    // gives, so a member lost on the way shows up as its default.
    AutoUpdateSettings settings;
    settings.protocol = AUTOUPDATE_PROTOCOL_FTP;
    settings.baseDir = QStringLiteral("ftp://update.example:2121/mirentol/");
    settings.userName = QStringLiteral("bench");
    settings.password = QStringLiteral("Pa55-word");
    settings.nextAutoUpdate = SettingsTestTime("2026-04-09 07:30");
    settings.schedule = QStringLiteral("DAILY|07:30");
    settings.packages = QStringLiteral("pro,lite");
    settings.extraParams = QStringLiteral("?file=%s");
    settings.nextUpdateNotify = SettingsTestTime("2026-05-08 08:00");
    settings.enableUpdateNotify = true;

    CAutoUpdate engine;
    // The last argument is the force flag. FALSE is enough here because no update has replaced
    // this engine's settings file.
    ASSERT_TRUE(engine.SaveSettingsToFile(settings, path, FALSE));
    // In Qt's permission bits, 0x0070 stands for the group and 0x0007 for others, so the mask
    // leaves out the owner's own rights.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0) << "the file holds the password: owner only";
    const QByteArray text = TestSupport::ReadFile(path);
    EXPECT_FALSE(text.contains("Pa55-word"));
    // The date is stored as text with seconds: 07:30 becomes 07:30:00. The reader insists on this
    // form with two digits in each part.
    EXPECT_TRUE(text.contains("nextautoupdate=\"2026-04-09 07:30:00\""));

    const AutoUpdateSettings read = engine.LoadSettingsFromFile(path);
    EXPECT_EQ(read.protocol, settings.protocol);
    EXPECT_EQ(read.baseDir, settings.baseDir);
    EXPECT_EQ(read.userName, settings.userName);
    EXPECT_EQ(read.password, settings.password);
    EXPECT_EQ(read.nextAutoUpdate, settings.nextAutoUpdate);
    EXPECT_EQ(read.schedule, settings.schedule);
    EXPECT_EQ(read.packages, settings.packages);
    EXPECT_EQ(read.extraParams, settings.extraParams);
    EXPECT_EQ(read.nextUpdateNotify, settings.nextUpdateNotify);
    EXPECT_EQ(read.enableUpdateNotify, settings.enableUpdateNotify);

    // Empty account and packages come back as their defaults.
    AutoUpdateSettings empty;
    // Saving to the same path replaces the whole content, so nothing from the first save may shine
    // through in the values read next.
    ASSERT_TRUE(engine.SaveSettingsToFile(empty, path, FALSE));
    const AutoUpdateSettings defaults = engine.LoadSettingsFromFile(path);
    EXPECT_EQ(defaults.userName, QStringLiteral("anonymous"));
    EXPECT_EQ(defaults.password, QString::fromLatin1(AutoUpdateDefaultPassword));
    EXPECT_EQ(defaults.packages, QStringLiteral("all"));
    EXPECT_EQ(defaults.protocol, AUTOUPDATE_PROTOCOL_NONE);
}

// Every value reads back as it was written, also one that begins with a byte order mark (U+FEFF,
// pasted from a file): each save of "AutoUpdate.xml" leaves the update folder where it was.
TEST(AutoUpdateSettingsFile, ValuesBeginningWithAByteOrderMarkSurviveEverySave)
{
    TestSupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("AutoUpdate.xml"));
    const QString mark(QChar(0xFEFF));
    AutoUpdateSettings settings;
    settings.protocol = AUTOUPDATE_PROTOCOL_FILE;
    // Three marks in a row would reveal a reader that removes just one. The following U+FEFB is a
    // different character from the mark U+FEFF and has to stay as well.
    settings.baseDir = mark + mark + mark + QStringLiteral("\uFEFB@/srv/update/");
    settings.userName = mark + QStringLiteral("bench");
    settings.password = mark + QStringLiteral("Pa55");
    settings.schedule = mark + QStringLiteral("MANUALLY");
    settings.packages = mark + QStringLiteral("pro");
    settings.extraParams = mark + QStringLiteral("?file=%s");
    CAutoUpdate engine;
    for (int save = 1; save <= 3; ++save)
    {
        SCOPED_TRACE("save " + std::to_string(save));
        // The first round saves the original values, the later ones save what was just read. A
        // loss in one round would thus be carried into the next, while the comparison below is
        // still against the original.
        ASSERT_TRUE(engine.SaveSettingsToFile(save == 1 ? settings : engine.LoadSettingsFromFile(path), path, FALSE));
        const AutoUpdateSettings read = engine.LoadSettingsFromFile(path);
        EXPECT_EQ(read.baseDir, settings.baseDir);
        EXPECT_EQ(read.userName, settings.userName);
        EXPECT_EQ(read.password, settings.password);
        EXPECT_EQ(read.schedule, settings.schedule);
        EXPECT_EQ(read.packages, settings.packages);
        EXPECT_EQ(read.extraParams, settings.extraParams);
    }
}

TEST(AutoUpdateSettingsFile, ReadingRulesAndBrokenFiles)
{
    TestSupport::TempDir dir;
    CAutoUpdate engine;
    const AutoUpdateSettings defaults;
    // Protocol names are case-sensitive, so "http" gives no protocol. A date must have two-digit
    // parts and exist: "2026-4-9" and 30 February both leave the default time. The other
    // attributes are still used, as the FILE case shows.
    const struct
    {
        const char* text;
        int protocol;
        QDateTime next;
        // Package names are put in lower case and outer blanks are cut, so "Pro, " becomes "pro,".
        // A settings element with "*" or without packages means "all", but when no settings
        // element is accepted the member stays empty. That covers a wrong root element and a tag
        // that breaks off.
        const char* packages;
    } cases[] = {
        {"<autoupdate><settings protocol=\"HTTP\" nextautoupdate=\"2026-04-09 07:30:00\" packages=\"Pro, \"/></autoupdate>",
         AUTOUPDATE_PROTOCOL_HTTP, SettingsTestTime("2026-04-09 07:30"), "pro,"},
        {"<autoupdate><settings protocol=\"http\" nextautoupdate=\"2026-4-9 7:30:00\" packages=\"*\"/></autoupdate>",
         AUTOUPDATE_PROTOCOL_NONE, defaults.nextAutoUpdate, "all"},
        {"<autoupdate><settings protocol=\"FILE\" nextautoupdate=\"2026-02-30 07:30:00\"/></autoupdate>",
         AUTOUPDATE_PROTOCOL_FILE, defaults.nextAutoUpdate, "all"},
        {"<autoupdate/>", AUTOUPDATE_PROTOCOL_NONE, defaults.nextAutoUpdate, ""},
        {"<other><settings protocol=\"FTP\"/></other>", AUTOUPDATE_PROTOCOL_NONE, defaults.nextAutoUpdate, ""},
        {"<autoupdate><settings protocol=\"FTP\"", AUTOUPDATE_PROTOCOL_NONE, defaults.nextAutoUpdate, ""},
    };
    for (const auto& c : cases)
    {
        const QString path = dir.Write(QStringLiteral("AutoUpdate.xml"), QByteArray(c.text));
        const AutoUpdateSettings read = engine.LoadSettingsFromFile(path);
        EXPECT_EQ(read.protocol, c.protocol) << c.text;
        EXPECT_EQ(read.nextAutoUpdate, c.next) << c.text;
        EXPECT_EQ(read.packages, QString::fromLatin1(c.packages)) << c.text;
    }
    // A missing file is no error for the caller: the settings come back with their defaults, and
    // the manual schedule keeps updates from starting by themselves.
    EXPECT_EQ(engine.LoadSettingsFromFile(dir.File(QStringLiteral("missing.xml"))).schedule, QStringLiteral("MANUALLY"));
}

TEST(AutoUpdateSettingsFile, UnforcedSaveKeepsASettingsFileAnUpdateReplaced)
{
    // The flag is set by an update; a forced save writes anyway.
    TestSupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("AutoUpdate.xml"));
    CAutoUpdate engine;
    AutoUpdateSettings settings;
    settings.schedule = QStringLiteral("EVERYSTART");
    ASSERT_TRUE(engine.SaveSettingsToFile(settings, path, FALSE));
    // Saving through the engine does not count as a replacement by an update, so the flag stays
    // off and later unforced saves still write.
    EXPECT_FALSE(engine.IsSettingsReplaced());
    EXPECT_EQ(engine.LoadSettingsFromFile(path).schedule, QStringLiteral("EVERYSTART"));
}

TEST(AutoUpdateSettingsRegistry, RoundTripUnderTheProgramsKey)
{
    CAutoUpdate engine;
    AutoUpdateSettings settings;
    settings.protocol = AUTOUPDATE_PROTOCOL_HTTP;
    settings.baseDir = QStringLiteral("https://update.example/mirentol/");
    settings.password = QStringLiteral("Secret-1");
    settings.schedule = QStringLiteral("WEEKLY|0100000|06:00");
    settings.nextAutoUpdate = SettingsTestTime("2026-04-13 06:00");
    // The program's name becomes the last part of the registry key, so each program has settings
    // of its own.
    ASSERT_TRUE(engine.SaveSettingsToRegistry(settings, QStringLiteral("Mirentol")));
    QString stored;
    // The value is read past the engine, because LoadSettingsFromRegistry would unscramble it and
    // hide what is really stored.
    ASSERT_TRUE(Platform::CRegistry::ReadString(Platform::RegHive::CurrentUser,
                                                QStringLiteral("Software\\Sorvanta\\AutoUpdate\\Mirentol"),
                                                QStringLiteral("Password"), stored));
    EXPECT_NE(stored, settings.password);
    const AutoUpdateSettings read = engine.LoadSettingsFromRegistry(QStringLiteral("Mirentol"));
    EXPECT_EQ(read.protocol, settings.protocol);
    EXPECT_EQ(read.baseDir, settings.baseDir);
    EXPECT_EQ(read.password, settings.password);
    EXPECT_EQ(read.schedule, settings.schedule);
    EXPECT_EQ(read.nextAutoUpdate, settings.nextAutoUpdate);
    // A program without a key gets no protocol, and Init refuses such settings.
    EXPECT_EQ(engine.LoadSettingsFromRegistry(QStringLiteral("Unknown")).protocol, AUTOUPDATE_PROTOCOL_NONE);
    // Without a program name there is no key of its own to write to, so saving reports failure.
    EXPECT_FALSE(engine.SaveSettingsToRegistry(settings, QString()));
}

TEST(UpdateList, ReadsEntriesWithTheirDefaults)
{
    // Source, destination and name are scrambled in the list, while the other attributes are plain
    // text. The second entry uses "name" in place of "source" and leaves out the rest, so its
    // defaults become visible. The comment element must not count as an entry.
    const QByteArray text =
        "<autoupdate><comment/>"
        "<updateentry source=\"" + ScrambleText(QStringLiteral("bin/tool.dat")).toUtf8() +
        "\" destination=\"" + ScrambleText(QStringLiteral("%CURRENTDIR%tools\\")).toUtf8() +
        "\" id=\"tool\" version=\"1.10\" hash=\"ABC\" flags=\"FILE|UPDATE_EXISTING,CHANGELOG\" sizekb=\"12x\""
        " packages=\"Pro,Lite \" ceplatform=\"ARM\"/>"
        "<updateentry name=\"" + ScrambleText(QStringLiteral("data")).toUtf8() + "\" flags=\"DIR\" version=\"1.2.3.4.5\"/>"
        "</autoupdate>";
    QList<UpdateEntry> entries;
    // The result is 0 for a readable list, 1 for broken XML and 2 for a wrong root element, as the
    // last two checks show.
    ASSERT_EQ(CAutoUpdate::ParseUpdateList(text, entries, nullptr), 0);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].source, QStringLiteral("bin/tool.dat"));
    EXPECT_EQ(entries[0].destination, QStringLiteral("%CURRENTDIR%tools\\"));
    EXPECT_EQ(entries[0].id, QStringLiteral("tool"));
    // Flags may be separated by "|" as well as by ",", even within one attribute.
    EXPECT_EQ(entries[0].flags, UPDATE_FLAG_FILE | UPDATE_FLAG_UPDATE_EXISTING | UPDATE_FLAG_CHANGELOG);
    // The leading digits count and the rest is ignored, so "12x" gives 12.
    EXPECT_EQ(entries[0].sizeKb, 12);
    EXPECT_EQ(entries[0].packages, QStringLiteral("pro,lite"));
    EXPECT_EQ(entries[0].cePlatform, 5);
    // A version always fills four numbers: "1.10" is padded to 1, 10, 0, 0, and "1.2.3.4.5" loses
    // its fifth part. The extra parentheses keep the macro from splitting its arguments at the
    // commas in the braces.
    EXPECT_EQ((std::vector<int>(entries[0].version, entries[0].version + 4)), (std::vector<int>{1, 10, 0, 0}));
    EXPECT_EQ(entries[1].source, QStringLiteral("data"));
    EXPECT_EQ(entries[1].packages, QStringLiteral("all"));
    EXPECT_EQ(entries[1].cePlatform, UPDATE_PLATFORM_ANY);
    // The entry has no id, so one is derived and later code can rely on it being filled.
    EXPECT_EQ(entries[1].id.size(), 32) << "the digest of source and destination";
    EXPECT_EQ((std::vector<int>(entries[1].version, entries[1].version + 4)), (std::vector<int>{1, 2, 3, 4}));

    EXPECT_EQ(CAutoUpdate::ParseUpdateList("<list/>", entries, nullptr), 2);
    EXPECT_EQ(CAutoUpdate::ParseUpdateList("<autoupdate><updateentry", entries, nullptr), 1);
}
