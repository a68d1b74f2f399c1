// Files named from outside: only a regular file is read, at once and never beyond the ceiling of
// its kind; what a definition names in its folder stays in that folder.
#include "FileAssociation.h"
#include "FileVersion.h"
#include "ModuleResources.h"
#include "OutsideFiles.h"
#include "RegularFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

using TestSupport::OutsideFile;

// Runs each kind of path through both ways of reading: the whole file with a ceiling of 10 bytes,
// and an opened stream without one. The ceiling is inclusive: ten bytes pass, eleven fail with
// EFBIG.
TEST(RegularFile, OnlyARegularFileWithinItsCeilingIsRead)
{
    TestSupport::TempDir dir;
    QDir().mkpath(dir.File(QStringLiteral("folder")));
    dir.Write(QStringLiteral("ten"), "0123456789");
    dir.Write(QStringLiteral("eleven"), "0123456789A");
    TestSupport::PlaceOutsideFile(OutsideFile::Pipe, dir.File(QStringLiteral("pipe")));
    TestSupport::PlaceOutsideFile(OutsideFile::EndlessDevice, dir.File(QStringLiteral("zero")));
    const struct
    {
        const char* name;
        bool read;
        const char* why;
        // The errno value expected with the reason; 0 goes with a successful read.
        int error;
    } cases[] = {
        {"ten", true, "", 0},
        {"eleven", false, "is larger than 10 bytes", EFBIG},
        {"pipe", false, "is not a regular file", EINVAL},
        {"zero", false, "is not a regular file", EINVAL},
        {"folder", false, "is not a regular file", EINVAL},
        {"missing", false, "does not exist", ENOENT},
    };
    for (const auto& c : cases)
    {
        const QString path = dir.File(QString::fromLatin1(c.name));
        // Filled beforehand so that a refusal is seen to empty the buffer: the expectation below
        // is an empty array, not the old content.
        QByteArray data = "stale";
        QString why;
        int error = 0;
        bool read = false;
        // The call runs inside ReadsWithoutHelp so that a reader stuck on the pipe counts as a
        // failure of its own, apart from a wrong result.
        EXPECT_TRUE(TestSupport::ReadsWithoutHelp(OutsideFile::Pipe, path, [&] {
            read = Platform::ReadWholeRegularFile(path, 10, data, &why, &error);
        })) << c.name;
        EXPECT_EQ(read, c.read) << c.name;
        EXPECT_EQ(why, QString::fromLatin1(c.why)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(data, c.read ? QByteArray("0123456789") : QByteArray()) << c.name;

        // A new object for each case, so no file left open by the previous one can affect the
        // result.
        QFile streamed;
        EXPECT_TRUE(TestSupport::ReadsWithoutHelp(OutsideFile::Pipe, path, [&] {
            read = Platform::OpenRegularFile(streamed, path);
        })) << c.name;
        // Opening has no size limit, so the eleven-byte file that was refused with EFBIG above is
        // accepted here. The pipe, the device, the folder and the missing path stay refused.
        EXPECT_EQ(read, c.read || c.error == EFBIG) << c.name;
        if (read)
        {
            // Comparing only the start lets one check serve both files, as the longer one begins
            // with the same ten bytes.
            EXPECT_TRUE(streamed.readAll().startsWith("0123456789")) << c.name;
        }
    }

    // The owner and the mode are those of the very file that was read.
    const QString own = dir.Write(QStringLiteral("own"), "codes");
    // Read and write for the owner plus read for the group is 0600 + 0040 = 0640, the mode
    // expected below.
    ASSERT_TRUE(QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    Platform::RegularFileStatus status;
    QByteArray data;
    // The reason and the error may be left out by passing null; the status is filled in all the
    // same. Its size is 5, the length of "codes".
    ASSERT_TRUE(Platform::ReadWholeRegularFile(own, Platform::MaxSettingsFileBytes, data, nullptr, nullptr, &status));
    EXPECT_EQ(status.owner, ::geteuid());
    EXPECT_EQ(status.mode, 0640u);
    EXPECT_EQ(status.size, 5);
}

// Puts a pipe and then a device at the path of each reader in turn. Each reader must come back by
// itself and report failure in its own way.
TEST(RegularFile, ReadersOfThePlatformLayerRefuseAPipeAndADevice)
{
    TestSupport::TempDir dir;
    const QString config = dir.File(QStringLiteral("config"));
    QDir().mkpath(config);
    const QByteArray folder = QFile::encodeName(config);
    // All four variables point at the test's folder, so the association look-up meets the planted
    // mimeapps.list and not the settings of whoever runs the test. The old values must stay
    // replaced until the last reader has run, so these objects live as long as the test.
    TestSupport::ScopedEnv configHome("XDG_CONFIG_HOME", folder.constData());
    TestSupport::ScopedEnv configDirs("XDG_CONFIG_DIRS", folder.constData());
    TestSupport::ScopedEnv dataHome("XDG_DATA_HOME", folder.constData());
    TestSupport::ScopedEnv dataDirs("XDG_DATA_DIRS", folder.constData());
    Platform::CModuleResources resources(QStringLiteral("PlatformTestModule"));
    const struct
    {
        const char* reader;
        QString path;
        // Turns each reader's own sign of failure into true: a false return for loading and for
        // the version parts, an empty result for the library version and the associated program.
        std::function<bool()> refused;
    } readers[] = {
        {"language library", dir.File(QStringLiteral("Prog_en.rcc")),
         [&] { return !resources.LoadLanguageLibrary(dir.File(QStringLiteral("Prog_en.rcc"))); }},
        {"language library's version", dir.File(QStringLiteral("Prog_en.rcc")),
         [&] {
             return Platform::CModuleResources::ReadLanguageLibraryVersion(dir.File(QStringLiteral("Prog_en.rcc")))
                 .isEmpty();
         }},
        {"file version", dir.File(QStringLiteral("program")),
         [&] {
             Platform::FileVersionParts parts;
             return !Platform::ReadFileVersionParts(dir.File(QStringLiteral("program")), parts);
         }},
        // Nothing else is associated: what counts is that the look-up comes back.
        {"mimeapps.list", config + QStringLiteral("/mimeapps.list"),
         [&] { return Platform::FindAssociatedProgram(QStringLiteral(".txt")).isEmpty(); }},
    };
    for (OutsideFile kind : {OutsideFile::Pipe, OutsideFile::EndlessDevice})
    {
        for (const auto& r : readers)
        {
            TestSupport::PlaceOutsideFile(kind, r.path);
            // Starts as false, so a reader that never finishes cannot pass as one that refused.
            bool refused = false;
            EXPECT_TRUE(TestSupport::ReadsWithoutHelp(kind, r.path, [&] { refused = r.refused(); }))
                << r.reader << " waits on " << TestSupport::OutsideFileName(kind);
            EXPECT_TRUE(refused) << r.reader << ", " << TestSupport::OutsideFileName(kind);
            // Frees the path for the next round; the first two readers use the same file name, and
            // both kinds are placed at the same paths.
            QFile::remove(r.path);
        }
    }
}

// Works on the text of the names, so none of these files has to exist. Backslashes count as
// separators, and an empty result means refused. Going up is allowed while the name stays inside:
// "Bilder/../logo.bmp" ends in /defs, but "Bilder/../../dev/zero" climbs one level above it.
// Absolute names and drive letters are refused, as are ".." alone and an empty name.
TEST(RegularFile, NamesStayInsideTheirFolder)
{
    const struct
    {
        const char* name;
        const char* folder;
        const char* path;
    } cases[] = {
        {"logo.bmp", "/defs/", "/defs/logo.bmp"},
        {"Bilder\\logo.bmp", "/defs", "/defs/Bilder/logo.bmp"},
        {"Bilder/../logo.bmp", "/defs/", "/defs/logo.bmp"},
        {"etc/passwd", "/", "/etc/passwd"},
        {"../logo.bmp", "/defs/", ""},
        {"Bilder/../../dev/zero", "/defs/", ""},
        {"..\\..\\dev\\zero", "/defs/", ""},
        {"/etc/passwd", "/defs/", ""},
        {"C:\\Windows\\logo.bmp", "/defs/", ""},
        {"..", "/defs/", ""},
        {"", "/defs/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::PathInsideFolder(QString::fromLatin1(c.name), QString::fromLatin1(c.folder)),
                  QString::fromLatin1(c.path))
            << c.name << " in " << c.folder;
    // An empty folder stands for the current directory.
    EXPECT_EQ(Platform::PathInsideFolder(QStringLiteral("a.bmp"), QString()), QDir::current().absoluteFilePath("a.bmp"));
}

// Unlike the test above, this one needs real files, since the outcome depends on where links lead.
TEST(RegularFile, LinksInAFolderLeadNowhereOutsideIt)
{
    TestSupport::TempDir dir;
    // The temporary folder may itself be reached through a link. The expected paths are built from
    // its resolved form because the function returns resolved paths.
    const QString root = QFileInfo(dir.Path()).canonicalFilePath();
    const QString defs = root + QStringLiteral("/defs");
    dir.Write(QStringLiteral("defs/a.bmp"), "a");
    dir.Write(QStringLiteral("defs/sub/b.bmp"), "b");
    dir.Write(QStringLiteral("outside.bmp"), "x");
    // QFile::link takes the target first and the link second. Two links lead from defs to an
    // existing file and folder outside, one stays inside, one names a missing target outside, and
    // the last leads to defs itself.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/outside.bmp"), defs + QStringLiteral("/out.bmp")));
    ASSERT_TRUE(QFile::link(root, defs + QStringLiteral("/away")));
    ASSERT_TRUE(QFile::link(defs + QStringLiteral("/sub/b.bmp"), defs + QStringLiteral("/in.bmp")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/gone.bmp"), defs + QStringLiteral("/dangling.bmp")));
    ASSERT_TRUE(QFile::link(defs, root + QStringLiteral("/linked-defs")));
    const struct
    {
        const char* name;
        QString folder;
        // The resolved path, or empty if refused. A name that does not exist is still accepted
        // when it would lie inside, as with missing.bmp. The dangling link is refused, although
        // its target does not exist either, because that target lies outside.
        QString path;
    } cases[] = {
        {"a.bmp", defs, defs + QStringLiteral("/a.bmp")},
        {"in.bmp", defs, defs + QStringLiteral("/sub/b.bmp")},
        {"missing.bmp", defs, defs + QStringLiteral("/missing.bmp")},
        // A folder reached through a link is the folder it leads to.
        {"sub\\b.bmp", root + QStringLiteral("/linked-defs/"), defs + QStringLiteral("/sub/b.bmp")},
        {"out.bmp", defs, QString()},
        {"away/outside.bmp", defs, QString()},
        {"dangling.bmp", defs, QString()},
        {"../outside.bmp", defs, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::RealPathInsideFolder(QString::fromLatin1(c.name), c.folder), c.path) << c.name;
}
