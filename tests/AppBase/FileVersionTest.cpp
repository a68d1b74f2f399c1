/*
 * Checks reading a version from a program file and comparing versions. A file written with known
 * numbers is read back as four parts, as text and as one packed 64-bit value, and files without a
 * version must give zeros. The comparison is tried on packed values parsed from text.
 */
#include "ElfVersionFile.h"
#include "WinAppEx.h"

#include "FileVersion.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(FileVersion, ReadFromTheFilesNote)
{
    TestSupport::TempDir dir;
    const QString versioned = dir.File(QStringLiteral("Tool"));
    ASSERT_TRUE(WriteVersionedElf(versioned, 3, 2, 65535, 7));
    Platform::FileVersionParts parts;
    ASSERT_TRUE(Platform::ReadFileVersionParts(versioned, parts));
    EXPECT_EQ(parts.major, 3);
    EXPECT_EQ(parts.revision, 7);

    // The build embeds the version of its deliverables; this test program has one.
    CWinAppEx app(QStringLiteral("AppBaseTestModule"));
    EXPECT_EQ(app.GetFileVersion(QCoreApplication::applicationFilePath()), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(app.GetFileVersion(versioned), QStringLiteral("3.2.65535.7"));
    // The first part sits in the lowest 16 bits and the revision in the highest, so comparing
    // packed values as plain integers would let the revision decide first.
    EXPECT_EQ(ReadFileVersion(versioned), 3ull | 2ull << 16 | 65535ull << 32 | 7ull << 48);
    int major = -1, minor = -1, build = -1, revision = -1;
    GetFileVersionParts(versioned, major, minor, build, revision);
    EXPECT_EQ(major * 1000000 + minor * 10000 + build + revision, 3020000 + 65535 + 7);

    // No file name, no file, not an ELF file, an ELF file without note: 0.0.0.0.
    const QString text = dir.Write(QStringLiteral("notes.txt"), "1.2.3.4");
    for (const QString& none : {QString(), dir.File(QStringLiteral("missing")), text, QStringLiteral("/bin/true")})
    {
        EXPECT_EQ(ReadFileVersion(none), 0u) << none.toStdString();
        // An empty name is tried only with ReadFileVersion; here the text file takes its place.
        EXPECT_EQ(app.GetFileVersion(none.isEmpty() ? text : none), QStringLiteral("0.0.0.0"));
    }
}

TEST(FileVersion, Compare)
{
    const uint64_t v1234 = ParseVersionText(QStringLiteral("1.2.3.4"));
    const uint64_t v1239 = ParseVersionText(QStringLiteral("1.2.3.9"));
    const uint64_t v1244 = ParseVersionText(QStringLiteral("1.2.4.4"));
    const uint64_t v2 = ParseVersionText(QStringLiteral("2"));
    const struct
    {
        uint64_t a, b;
        int parts, expected;
    } table[] = {
        {v1239, v1234, 3, 0}, {v1239, v1234, 4, 1}, {v1234, v1239, 4, -1}, {v1244, v1234, 3, 1},
        {v1244, v1234, 2, 0}, {v2, v1234, 1, 1},    {v1234, v1234, 4, 0},  {v2, v1234, 0, 0},
        {v2, v1234, 5, 0},
    };
    for (const auto& row : table)
        EXPECT_EQ(CompareVersions(row.a, row.b, row.parts), row.expected) << row.parts;
}
