// The external programs' file "ExternalPrograms.xml": reading by version, keeping the list on a bad
// file, writing what xmllint accepts, and a failed write reported.
#include "ExternalProgramList.h"

#include "TestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace
{
// Builds a file around the given elements, which go in unescaped, so a caller can also pass
// unusual content. A null version leaves the attribute out, while "" writes an empty one; the
// version test needs both.
QByteArray ExternalProgramsFile(const char* version, const QByteArray& elements)
{
    QByteArray root = "<Mirentol32-ExternalPrograms";
    if (version)
        root += QByteArray(" Version=\"") + version + '"';
    return root + ">" + elements + "</Mirentol32-ExternalPrograms>";
}

// Three usable entries around one unknown element that must be skipped. Between them they cover a
// missing Flags, an empty Path, an empty Name, Flags that are no number and an attribute nobody
// reads.
const QByteArray kExternalProgramsThree =
    "<ExternalProgram Name=\"Editor\" Command=\"/usr/bin/editor %1%\" Path=\"/tmp\" Flags=\"3\"/>"
    "<ExternalProgram Name=\"Etikett\" Command=\"label\" Path=\"\"/>"
    "<Unknown Name=\"x\"/>"
    "<ExternalProgram Name=\"\" Command=\"viewer\" Flags=\"many\" Extra=\"ignored\"/>";

// The entry put in beforehand makes the outcomes of a load distinguishable by count: 1 means the
// list was left alone, 0 that it was emptied, 3 that the file's entries replaced it.
CExternalProgramList ExternalProgramsWithOne()
{
    CExternalProgramList list;
    EXPECT_EQ(list.AddEntry(QStringLiteral("Vorher"), QStringLiteral("before"), QString(), 7), 0);
    return list;
}
} // namespace

TEST(ExternalProgramList, ReadsEntriesInFileOrderWithMissingValuesEmpty)
{
    TestSupport::TempDir dir;
    const QString path = dir.Write(QStringLiteral("ExternalPrograms.xml"), ExternalProgramsFile("0.1", kExternalProgramsThree));
    CExternalProgramList list = ExternalProgramsWithOne();
    ASSERT_EQ(list.Load(path), 1);
    // Three and not four: loading replaces the earlier entry instead of appending to it.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0), (ExternalProgramEntry{QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor %1%"),
                                                   QStringLiteral("/tmp"), 3}));
    // No Flags reads as 0, text that is no number too; an empty Name is read as it stands.
    EXPECT_EQ(list.GetAt(1), (ExternalProgramEntry{QStringLiteral("Etikett"), QStringLiteral("label"), QString(), 0}));
    EXPECT_EQ(list.GetAt(2), (ExternalProgramEntry{QString(), QStringLiteral("viewer"), QString(), 0}));
    // Outside the list: an empty entry.
    EXPECT_EQ(list.GetAt(-1), ExternalProgramEntry());
    EXPECT_EQ(list.GetAt(3), ExternalProgramEntry());
}

// A version is accepted up to "0.1", compared character by character. "0.05" passes because "0" is
// below "1" at the third character; "0.10" is refused although the number is the same, because the
// longer text with the same beginning is the greater one. An empty or missing version is refused
// too, though empty text would sort lowest. A refused version empties the list.
TEST(ExternalProgramList, VersionsCompareAsText)
{
    const struct
    {
        const char* version; // null: no attribute
        int loaded;
        int count;
    } cases[] = {
        {"0.1", 1, 3}, {"0.05", 1, 3}, {"0.0", 1, 3}, {"0.2", 0, 0}, {"1.0", 0, 0}, {"0.10", 0, 0}, {"", 0, 0}, {nullptr, 0, 0},
    };
    TestSupport::TempDir dir;
    for (const auto& c : cases)
    {
        const QString path =
            dir.Write(QStringLiteral("ExternalPrograms.xml"), ExternalProgramsFile(c.version, kExternalProgramsThree));
        CExternalProgramList list = ExternalProgramsWithOne();
        EXPECT_EQ(list.Load(path), c.loaded) << (c.version ? c.version : "(none)");
        EXPECT_EQ(list.GetCount(), c.count) << (c.version ? c.version : "(none)");
    }
}

TEST(ExternalProgramList, AFileThatCannotBeReadLeavesTheListAsItWas)
{
    TestSupport::TempDir dir;
    // Tells two kinds of failure apart, both answering 0: a file that cannot be parsed leaves the
    // earlier entry in place, a well-formed file with a different root element removes it.
    const struct
    {
        const char* name;
        QByteArray content; // empty name: no file at all
        int count;          // entries afterwards
    } cases[] = {
        {"missing", QByteArray(), 1},
        {"malformed", "<Mirentol32-ExternalPrograms Version=\"0.1\"><ExternalProgram Name=\"a\"", 1},
        {"not XML", "Editor=/usr/bin/editor", 1},
        {"nested too deep", QByteArray("<a>").repeated(300), 1},
        // Parsed, but another kind of file: the list is emptied.
        {"other root", "<Programs Version=\"0.1\"><ExternalProgram Name=\"a\" Command=\"b\"/></Programs>", 0},
    };
    for (const auto& c : cases)
    {
        // Nothing writes this name, so the case without content gets a path where no file exists.
        QString path = dir.File(QStringLiteral("none.xml"));
        if (!c.content.isEmpty())
            path = dir.Write(QStringLiteral("bad.xml"), c.content);
        CExternalProgramList list = ExternalProgramsWithOne();
        EXPECT_EQ(list.Load(path), 0) << c.name;
        EXPECT_EQ(list.GetCount(), c.count) << c.name;
    }
}

// AddEntry answers the new entry's index, or -1 when it refuses. The first accepted entry gets
// index 0, so refused ones take up no place; an empty path is allowed. Load is more lenient, as it
// takes an entry with an empty name.
TEST(ExternalProgramList, AddRefusesEntriesWithoutNameOrCommand)
{
    CExternalProgramList list;
    EXPECT_EQ(list.AddEntry(QString(), QStringLiteral("cmd"), QString(), 0), -1);
    EXPECT_EQ(list.AddEntry(QStringLiteral("name"), QString(), QString(), 0), -1);
    EXPECT_EQ(list.AddEntry(QStringLiteral("a"), QStringLiteral("b"), QString(), 0), 0);
    EXPECT_EQ(list.AddEntry(QStringLiteral("c"), QStringLiteral("d"), QString(), 0), 1);
    EXPECT_EQ(list.GetCount(), 2);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ExternalProgramList, SavedFileIsValidXmlAndReadsBackTheSame)
{
    TestSupport::TempDir dir;
    CExternalProgramList list;
    // Texts that XML must escape, and a name beyond the menu's usual length.
    list.AddEntry(QStringLiteral("Ed <\"&'> itor"), QStringLiteral("\"/opt/my tools/ed\" --file %1%"),
                  QStringLiteral("/opt/my tools"), -2);
    list.AddEntry(QStringLiteral("Messstoffübersicht mit einem sehr langen Namen"), QStringLiteral("viewer"), QString(), 0);
    const QString path = dir.File(QStringLiteral("ExternalPrograms.xml"));
    ASSERT_EQ(list.Save(path), 1);

    // An independent parser checks the file, since reading it back with the same class could hide
    // an error made alike in writing and reading.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    ASSERT_TRUE(lint.waitForFinished(30000)) << "xmllint (package libxml2-utils) is needed";
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
    const QByteArray written = TestSupport::ReadFile(path);
    // The root element is the very first text, with no XML declaration before it. XML then takes
    // the file as UTF-8, so the "ü" in the second name has to be written in that encoding.
    EXPECT_TRUE(written.startsWith("<Mirentol32-ExternalPrograms Version=\"0.1\">")) << written.constData();

    CExternalProgramList again;
    ASSERT_EQ(again.Load(path), 1);
    ASSERT_EQ(again.GetCount(), 2);
    EXPECT_EQ(again.GetAt(0), list.GetAt(0));
    EXPECT_EQ(again.GetAt(1), list.GetAt(1));
}

// Provokes two failures, a write cut off by a size limit and a target folder that does not exist.
// Both must answer 0, and the first must leave the existing file byte for byte as it was.
TEST(ExternalProgramList, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    TestSupport::TempDir dir;
    const QByteArray old = ExternalProgramsFile("0.1", "<ExternalProgram Name=\"Alt\" Command=\"old\"/>");
    const QString path = dir.Write(QStringLiteral("ExternalPrograms.xml"), old);
    CExternalProgramList list;
    // Each command alone has more than 30 characters, so 50 entries far exceed the limit of 64 and
    // the write cannot fit.
    for (int i = 0; i < 50; ++i)
        list.AddEntry(QStringLiteral("Programm %1").arg(i), QStringLiteral("/usr/bin/program --long-argument %1").arg(i),
                      QString(), i);
    {
        // The limit lives only in this block, so the comparison and the second failure below run
        // without it.
        TestSupport::FileSizeLimit limit(64);
        EXPECT_EQ(list.Save(path), 0);
    }
    // A save that emptied the target before writing would leave a fragment here at best, so the
    // old content has to survive until the new one is complete.
    EXPECT_EQ(TestSupport::ReadFile(path), old);
    EXPECT_EQ(list.Save(dir.File(QStringLiteral("no folder/ExternalPrograms.xml"))), 0);
}
