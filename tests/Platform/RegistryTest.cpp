/*
 * Checks a registry kept in one text file per hive, through static calls that name hive, key and
 * value. The first tests write and read back through those calls alone, covering case, types,
 * subtree deletion and several processes at once. The later ones handle the hive file directly:
 * they compare its bytes after each write, or make it unreadable and expect writes to fail without
 * touching it. Tests share the hives within a run, so each uses its own keys or tidies up where
 * leftovers would matter.
 */
#include "Registry.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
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
    // Asked for in lower case, the answer still carries the spelling used when the key was
    // written.
    EXPECT_EQ(CRegistry::SubKeys(RegHive::LocalMachine, "software\\tervan"), QStringList{"TQS32-Core"});
    EXPECT_EQ(CRegistry::ValueNames(RegHive::LocalMachine, "SOFTWARE\\TERVAN\\TQS32-CORE"), QStringList{"Path"});
    // The hives are separate stores.
    EXPECT_FALSE(CRegistry::ReadString(RegHive::CurrentUser, "SOFTWARE\\TERVAN\\TQS32-Core", "Path", value));
}

TEST(Registry, TypedValuesSurviveTextThatLooksLikeTheFileFormat)
{
    const QString key = "Software\\Mirentol\\XMessageBox";
    // Holds a real line break, a section header, an equals sign and also a backslash followed by
    // the letter n. Stored without escaping, it would read back as a new section with its own
    // value, and the last pair could turn into a second line break.
    const QString tricky = "[section]\nname=value\\n \\ end";
    ASSERT_TRUE(CRegistry::WriteString(RegHive::CurrentUser, key, "a=b", tricky));
    ASSERT_TRUE(CRegistry::WriteDword(RegHive::CurrentUser, key, "answer", 0xFFFFFFF0u));
    // The length is given because the data starts with a zero byte; without it QByteArray would
    // stop there and be empty.
    ASSERT_TRUE(CRegistry::WriteBinary(RegHive::CurrentUser, key, "blob", QByteArray("\0\1\2\xff", 4)));
    QString text;
    uint32_t number = 0;
    QByteArray blob;
    ASSERT_TRUE(CRegistry::ReadString(RegHive::CurrentUser, key, "a=b", text));
    ASSERT_TRUE(CRegistry::ReadDword(RegHive::CurrentUser, key, "answer", number));
    ASSERT_TRUE(CRegistry::ReadBinary(RegHive::CurrentUser, key, "blob", blob));
    EXPECT_EQ(text, tricky);
    // 0xFFFFFFF0 is above the largest signed 32-bit number, so this fails if the text form goes
    // through a signed conversion that clips it.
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
    // The first call removed the key, so a second one has nothing to delete and must say so.
    EXPECT_FALSE(CRegistry::DeleteKey(RegHive::ClassesRoot, "CLSID\\{1}"));
    // An empty name addresses the value written above with an empty name; it can be deleted like a
    // named one.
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
            // Names differ between children, from v0_0 to v3_24, so no child overwrites another's
            // value. Results are not checked here: a failed or lost write shows up as a missing
            // name in the final count.
            for (int i = 0; i < kValues; ++i)
                CRegistry::WriteDword(RegHive::CurrentUser, "Software\\Race", QString("v%1_%2").arg(c).arg(i), i);
            // Leaves the child at once, so it neither runs on into the remaining tests nor runs
            // the parent's exit handlers.
            _exit(0);
        }
    }
    for (int c = 0; c < kChildren; ++c)
    {
        int status = 0;
        // Takes the children in whatever order they end. All must be gone before the names are
        // counted, and a status of 0 means a normal exit with code 0.
        wait(&status);
        EXPECT_EQ(status, 0);
    }
    // 4 children with 25 values each give 100 names. Fewer would mean that one process wrote back
    // a state read before another's change.
    EXPECT_EQ(CRegistry::ValueNames(RegHive::CurrentUser, "Software\\Race").size(), kChildren * kValues);
}

namespace
{
// The marker text stands in for a file that cannot be opened, so the comparison fails visibly
// instead of matching an empty expectation.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Creates the parent folder first, as the hive may not have been written yet. A failed ASSERT_TRUE
// leaves only this helper, which has to return void for it.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
} // namespace

TEST(Registry, AWriteChangesOnlyWhatItWritesAndHandWrittenKeysAreFound)
{
    // A hive as a service engineer leaves it: keys with single backslashes (and one in the older
    // doubled form), a comment, a line the store does not know, a value that is not UTF-8, a
    // Windows line end, a path with backslashes, no line end at the very end.
    const QString file = CRegistry::HiveFile(RegHive::LocalMachine);
    // The bytes \xfc and \xe4 are Latin-1 letters and not valid UTF-8. Decoding the whole file and
    // encoding it again would alter them, and the byte comparison below would show it.
    const QByteArray before = "; Pruefstand 3, geaendert von Hr. M\xfcller\n"
                              "[SOFTWARE\\Tervan\\TQS32-Core]\n"
                              "Path=sz:/opt/tqs\n"
                              "Bemerkung=sz:M\xfcller \xe4ndert\r\n"
                              "eine Zeile ohne Form\n"
                              "Laufwerk=sz:C:\\Programme\\Tervan\n"
                              "\n"
                              "[HARDWARE\\\\DEVICEMAP\\\\SERIALCOMM]\n"
                              "COM1=sz:/dev/ttyUSB0";
    WriteBytes(file, before);

    QString value;
    ASSERT_TRUE(CRegistry::ReadString(RegHive::LocalMachine, "SOFTWARE\\TERVAN\\TQS32-Core", "Path", value));
    EXPECT_EQ(value, "/opt/tqs");
    ASSERT_TRUE(CRegistry::ReadString(RegHive::LocalMachine, "SOFTWARE\\Tervan\\TQS32-Core", "Laufwerk", value));
    EXPECT_EQ(value, "C:\\Programme\\Tervan") << "a backslash before an ordinary letter stands for itself";
    ASSERT_TRUE(CRegistry::ReadString(RegHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", "COM1", value));
    EXPECT_EQ(value, "/dev/ttyUSB0");
    EXPECT_EQ(CRegistry::SubKeys(RegHive::LocalMachine, "SOFTWARE\\Tervan"), QStringList{"TQS32-Core"});

    // The steps run in order on the same file, so each expected text includes what the earlier
    // steps did. After the third, for example, the Path line is gone but Neu=dword:7 from the
    // second is still there.
    const struct
    {
        const char* what;
        std::function<bool()> write;
        // The complete file after the step, derived from the starting bytes. For the new key, the
        // first added line end closes the unfinished COM1 line and the second leaves a blank line
        // before the header.
        QByteArray after;
    } steps[] = {
        {"a value changed in place",
         [] { return CRegistry::WriteString(RegHive::LocalMachine, "software\\tervan\\tqs32-core", "PATH", "/srv/tqs"); },
         QByteArray(before).replace("Path=sz:/opt/tqs", "Path=sz:/srv/tqs")},
        {"a new value below the key's last value",
         [] { return CRegistry::WriteDword(RegHive::LocalMachine, "SOFTWARE\\Tervan\\TQS32-Core", "Neu", 7); },
         QByteArray(before)
             .replace("Path=sz:/opt/tqs", "Path=sz:/srv/tqs")
             .replace("Laufwerk=sz:C:\\Programme\\Tervan\n", "Laufwerk=sz:C:\\Programme\\Tervan\nNeu=dword:7\n")},
        {"a value removed",
         [] { return CRegistry::DeleteValue(RegHive::LocalMachine, "SOFTWARE\\Tervan\\TQS32-Core", "Path"); },
         QByteArray(before)
             .replace("Path=sz:/opt/tqs\n", "")
             .replace("Laufwerk=sz:C:\\Programme\\Tervan\n", "Laufwerk=sz:C:\\Programme\\Tervan\nNeu=dword:7\n")},
        {"a new key at the end",
         [] { return CRegistry::WriteString(RegHive::LocalMachine, "SOFTWARE\\Tervan\\Mirentol", "Sprache", "de"); },
         QByteArray(before)
             .replace("Path=sz:/opt/tqs\n", "")
             .replace("Laufwerk=sz:C:\\Programme\\Tervan\n", "Laufwerk=sz:C:\\Programme\\Tervan\nNeu=dword:7\n") +
             "\n\n[SOFTWARE\\Tervan\\Mirentol]\nSprache=sz:de\n"},
    };
    for (const auto& step : steps)
    {
        // Stops at the first write that fails, since the later expectations build on it.
        ASSERT_TRUE(step.write()) << step.what;
        EXPECT_EQ(ReadBytes(file), step.after) << step.what;
    }
    // Clears both trees so that these keys do not show up in other tests that use this hive.
    CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE");
    CRegistry::DeleteKey(RegHive::LocalMachine, "HARDWARE");
}

TEST(Registry, AHiveThatCannotBeReadIsNeverWrittenOver)
{
    // A pipe in place of the hive: refused at once, never waited on, left as it is.
    const QString file = CRegistry::HiveFile(RegHive::CurrentUser);
    // mkfifo fails if the path exists, so a hive left by earlier tests has to go first.
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    QString value;
    EXPECT_FALSE(CRegistry::ReadString(RegHive::CurrentUser, "Software\\Mirentol", "Sprache", value));
    EXPECT_FALSE(CRegistry::WriteString(RegHive::CurrentUser, "Software\\Mirentol", "Sprache", "de"));
    EXPECT_FALSE(CRegistry::DeleteKey(RegHive::CurrentUser, "Software"));
    // Something is still there and it is not a regular file, so no write has replaced the pipe
    // with a new hive.
    EXPECT_TRUE(QFileInfo(file).isFile() == false && QFileInfo::exists(file));
    // Removes the pipe, which would otherwise block further use of this hive.
    QFile::remove(file);

    // A hive its user may write but not read (mode 0200): one write used to wipe every other value
    // and report success. Root reads any file, so this runs as another user.
    if (!TestSupport::NobodyAvailable())
        GTEST_SKIP() << "a hive that cannot be read needs a user other than root";
    // mkdtemp fills in the X characters in place, so this must be a writable array; afterwards it
    // holds the real path.
    char pattern[] = "/tmp/mirentol-hive-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const QString root = QString::fromLocal8Bit(pattern);
    // mkdtemp makes the folder with mode 0700 for its creator, so the other user could not enter
    // it without becoming its owner.
    ASSERT_EQ(::chown(pattern, TestSupport::NobodyUid, TestSupport::NobodyUid), 0);
    const int result = TestSupport::RunAsNobody([&] {
        ::setenv("MIRENTOL_REGISTRY_ROOT", pattern, 1);
        // Asked for after the root has been set, so that the path lies in the new folder.
        const QString hive = CRegistry::HiveFile(RegHive::LocalMachine);
        if (!CRegistry::WriteString(RegHive::LocalMachine, "SOFTWARE\\Tervan\\TQS32-Core", "Path", "/opt/tqs") ||
            !CRegistry::WriteString(RegHive::LocalMachine, "SOFTWARE\\Tervan\\TQS32-Core", "DatabasePassword", "geheim"))
            return 2;
        // Taken before the mode changes, because afterwards this user cannot read the file either.
        const QByteArray kept = ReadBytes(hive);
        if (::chmod(QFile::encodeName(hive).constData(), 0200) != 0)
            return 3;
        if (CRegistry::WriteString(RegHive::LocalMachine, "SOFTWARE\\Tervan\\TQS32-Core", "Path", "/srv/tqs"))
            return 4; // reported success
        if (CRegistry::CreateKey(RegHive::LocalMachine, "SOFTWARE\\Neu") || CRegistry::DeleteKey(RegHive::LocalMachine, "SOFTWARE"))
            return 5;
        ::chmod(QFile::encodeName(hive).constData(), 0600);
        // The mode had to go back to 0600 first; otherwise ReadBytes would return its marker text
        // and the result would be 6 even with all values kept.
        return ReadBytes(hive) == kept ? 0 : 6; // every value still there
    });
    QDir(root).removeRecursively();
    EXPECT_EQ(result, 0) << "2: no hive, 3: no chmod, 4: the write succeeded, 5: another write succeeded, 6: values lost";
}
