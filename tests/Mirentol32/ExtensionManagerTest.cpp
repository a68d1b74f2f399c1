// The extension manager on real plug-in libraries built for the tests (ShellTestPlugin.cpp).
#include "ShellFixture.h"

#include "ExtensionManager.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"
#include "TransmitterExtension.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace ShellTest;

namespace
{
// Shared by several plug-in files on purpose: two libraries of one device type are both listed,
// and the search by type then has to choose between them.
const QString kAlpha = QStringLiteral("TRANSMITTER-HART-Alpha");

// The plug-in files of the folder that are mapped into the process.
QStringList MappedFrom(const QString& folder)
{
    QStringList mapped;
    // The kernel writes one line per mapped segment, with the file's path at the end. Reading it
    // asks the process itself what is loaded, independent of what the manager says about its
    // entries.
    for (const QString& line : QString::fromUtf8(TestSupport::ReadFile(QStringLiteral("/proc/self/maps"))).split(QLatin1Char('\n')))
    {
        // The text from the folder to the end of the line is the library's full path. A library
        // has several segments and so several lines, hence the check for a path already taken.
        const int at = line.indexOf(folder);
        if (at >= 0 && !mapped.contains(line.mid(at)))
            mapped << line.mid(at);
    }
    return mapped;
}

// Keeps the manager's own order and cuts the folder off each path. The order test compares this
// list as it comes, so sorting in here would make that test meaningless.
QStringList ListedNames(const CExtensionManager& manager)
{
    QStringList names;
    for (const ExtensionEntry& entry : manager.GetEntries())
        names << entry.strPath.section(QLatin1Char('/'), -1);
    return names;
}
} // namespace

// Outside the anonymous namespace: the tests derive from it in the target's unity batches.
class ExtensionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder member already exists when this runs, since the fixture's members are
        // constructed before SetUp. The tests reach the manager through g_extensionManager only
        // after this line.
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        m_objects->App().SetDefaultLanguage(QStringLiteral("de"));
        m_objects->App().SetLanguage(QStringLiteral("de"));
    }
    void TearDown() override { m_objects.reset(); }

    // Must stay declared before m_objects: members are destroyed in reverse order, so the folder
    // outlives the process-wide objects that loaded libraries from it.
    ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
};

// Loads a folder with one file per case, then checks three sources against each other: the
// manager's list, the record lines the plug-ins write themselves, and the libraries mapped into
// the process.
TEST_F(ExtensionManagerTest, WhatIsListedAndWhatIsDropped)
{
    const QString plugin = QStringLiteral("ShellTestPlugin.so");
    struct File
    {
        const char* name;
        QString built; // empty: a text file
        QString type;
        bool listed;
    };
    // "DEBUG" in capitals drops a plug-in wherever it stands in the type, also within a word,
    // while "debug" in small letters is kept. Two files with the same type are both listed. A
    // missing DestroyExtension does not keep a plug-in out, a missing CreateExtension does. Four
    // files are therefore expected in the list.
    const File files[] = {
        {"alpha.so", plugin, kAlpha, true},
        {"twin.so", plugin, kAlpha, true},
        {"lower.so", plugin, QStringLiteral("TRANSMITTER-HART-debug"), true},
        {"debug-end.so", plugin, QStringLiteral("TRANSMITTER-HART-Beta DEBUG"), false},
        {"debug-start.so", plugin, QStringLiteral("DEBUG TRANSMITTER-HART-Beta"), false},
        {"debug-inside.so", plugin, QStringLiteral("TRANSMITTER-HART-XDEBUGX"), false},
        {"nodestroy.so", QStringLiteral("ShellTestPluginNoDestroy.so"), QStringLiteral("TRANSMITTER-HART-Gamma"), true},
        {"nocreate.so", QStringLiteral("ShellTestPluginNoCreate.so"), QString(), false},
        {"notalibrary.so", QString(), QString(), false},
    };
    QStringList expectedListed;
    for (const File& f : files)
    {
        if (f.built.isEmpty())
            m_folder.Write(QStringLiteral("Extensions/") + QLatin1String(f.name), "no library\n");
        else
            m_folder.AddPlugin(f.built, QLatin1String(f.name), f.type);
        if (f.listed)
            expectedListed << QLatin1String(f.name);
    }
    // A library under another extension is no plug-in.
    m_folder.AddPlugin(plugin, QStringLiteral("other.dll"));

    CExtensionManager& manager = *g_extensionManager;
    EXPECT_EQ(manager.Load(QString()), expectedListed.size()) << "the program folder's \"Extensions/\"";
    QStringList listed = ListedNames(manager);
    // Both sides are sorted because only the set of names matters here; the order has a test of
    // its own.
    listed.sort();
    expectedListed.sort();
    EXPECT_EQ(listed, expectedListed);
    for (const ExtensionEntry& entry : manager.GetEntries())
    {
        EXPECT_TRUE(entry.hModule && entry.pExtension);
        EXPECT_TRUE(entry.strPath.startsWith(m_folder.ExtensionsFolder()));
    }

    const QStringList record = m_folder.RecordLines();
    for (const char* debug : {"debug-end.so", "debug-start.so", "debug-inside.so"})
    {
        SCOPED_TRACE(debug);
        // The last line a dropped plug-in wrote is its destroy line although UnloadAll has not run
        // yet, so its extension object was released during Load.
        EXPECT_TRUE(record.filter(QLatin1String(debug)).last().startsWith(QLatin1String(debug) + QStringLiteral(" destroy")))
            << "released at once";
    }
    // Without a create function no extension object comes into being, so this library never writes
    // a line.
    EXPECT_TRUE(record.filter(QStringLiteral("nocreate.so")).isEmpty());
    const QStringList mapped = MappedFrom(m_folder.ExtensionsFolder());
    for (const char* dropped : {"debug-end.so", "nocreate.so", "notalibrary.so"})
        EXPECT_FALSE(mapped.contains(m_folder.ExtensionsFolder() + QLatin1String(dropped))) << dropped << " unloaded again";

    manager.UnloadAll();
    EXPECT_TRUE(manager.GetEntries().isEmpty());
    // Checked in the process's memory map because an emptied list alone would not show a library
    // handle that was left open.
    EXPECT_TRUE(MappedFrom(m_folder.ExtensionsFolder()).isEmpty())
        << "every library freed, also the one without DestroyExtension: "
        << qPrintable(MappedFrom(m_folder.ExtensionsFolder()).join(QLatin1Char(' ')));
    const QStringList after = m_folder.RecordLines();
    for (const char* name : {"alpha.so", "twin.so", "lower.so"})
        EXPECT_TRUE(after.filter(QLatin1String(name)).last().startsWith(QLatin1String(name) + QStringLiteral(" destroy words 11111")))
            << name;
    // This plug-in cannot record its release, so the memory map above is the evidence that its
    // library went away.
    EXPECT_TRUE(after.filter(QStringLiteral("nodestroy.so destroy")).isEmpty())
        << "a plug-in without DestroyExtension is freed by the host";
}

TEST_F(ExtensionManagerTest, FindByTypeIsExactAndTakesTheFirstListed)
{
    m_folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("alpha.so"), kAlpha);
    m_folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("twin.so"), kAlpha);
    m_folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("lower.so"), QStringLiteral("TRANSMITTER-HART-debug"));
    CExtensionManager& manager = *g_extensionManager;
    ASSERT_EQ(manager.Load(m_folder.ExtensionsFolder()), 3);

    const ExtensionEntry first = manager.FindByType(kAlpha);
    ASSERT_NE(first.pExtension, nullptr);
    // Walks the manager's list rather than naming a file, so this test holds whatever order Load
    // uses. The break matters: without it the second plug-in of the type would be compared as
    // well, and its different path would fail the test.
    for (const ExtensionEntry& entry : manager.GetEntries())
        if (entry.pExtension->GetDeviceType(0) == kAlpha)
        {
            EXPECT_EQ(first.strPath, entry.strPath) << "the first of the two in the folder's order";
            break;
        }
    EXPECT_NE(manager.FindByType(QStringLiteral("TRANSMITTER-HART-debug")).pExtension, nullptr);

    // Near misses of the type: other letter case, one character short, a trailing blank, and empty
    // text. None may match, and each answers an entry with null pointers and an empty path.
    for (const QString& miss : {QStringLiteral("transmitter-hart-alpha"), QStringLiteral("TRANSMITTER-HART-Alph"),
                                QStringLiteral("TRANSMITTER-HART-Alpha "), QString()})
    {
        const ExtensionEntry none = manager.FindByType(miss);
        EXPECT_EQ(none.hModule, nullptr) << qPrintable(miss);
        EXPECT_EQ(none.pExtension, nullptr);
        EXPECT_TRUE(none.strPath.isEmpty());
    }
}

TEST_F(ExtensionManagerTest, PluginsAreListedAndTriedByNameWhateverTheLetterCaseAndTheFolderOrder)
{
    // Written neither in the expected order nor against it, so no file system's own order (by
    // creation, its reverse, a hash) gives the expected one by chance.
    const QString kBeta = QStringLiteral("TRANSMITTER-HART-Beta");
    // The two names that sort first carry the other device type, so the search for kAlpha has to
    // pass over them and cannot succeed by just taking the first entry.
    const struct
    {
        const char* name;
        QString type;
    } files[] = {
        {"tavor_b.so", kAlpha}, {"Zeta.so", kAlpha}, {"beta.so", kBeta},
        {"TavorD.so", kAlpha},  {"alpha.so", kBeta}, {"TAVORBX.so", kAlpha},
    };
    for (const auto& f : files)
        m_folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QLatin1String(f.name), f.type);

    CExtensionManager& manager = *g_extensionManager;
    ASSERT_EQ(manager.Load(m_folder.ExtensionsFolder()), 6);
    // The sixth character decides among the three similar names: in upper case "B" (66) comes
    // before "D" (68) and "_" (95). Compared in lower case, "_" would come before "b" (98) and
    // tavor_b.so would move ahead of TAVORBX.so.
    EXPECT_EQ(ListedNames(manager), (QStringList{QStringLiteral("alpha.so"), QStringLiteral("beta.so"), QStringLiteral("TAVORBX.so"),
                                                 QStringLiteral("TavorD.so"), QStringLiteral("tavor_b.so"), QStringLiteral("Zeta.so")}))
        << "letters compared in upper case, so \"_\" comes after them";
    EXPECT_EQ(manager.FindByType(kAlpha).strPath, m_folder.ExtensionsFolder() + QStringLiteral("TAVORBX.so"))
        << "of the plug-ins of one device type the first by name is the one taken";
}

// Loads the same folder twice and reads from the plug-in's record in which order release and
// creation happened.
TEST_F(ExtensionManagerTest, LoadingAgainReleasesFirst)
{
    m_folder.AddPlugin(QStringLiteral("ShellTestPlugin.so"), QStringLiteral("alpha.so"), kAlpha);
    CExtensionManager& manager = *g_extensionManager;
    ASSERT_EQ(manager.Load(m_folder.ExtensionsFolder()), 1);
    ASSERT_EQ(manager.Load(m_folder.ExtensionsFolder()), 1);
    const QStringList record = m_folder.RecordLines();
    // Three lines from the first load, one destroy line, three lines from the second load. The
    // destroy line at index 3 and the create line at index 4 show that the old object is gone
    // before the new one is made.
    ASSERT_EQ(record.size(), 7);
    EXPECT_TRUE(record[3].startsWith(QLatin1String("alpha.so destroy"))) << "released before it is loaded again";
    EXPECT_EQ(record[4], QStringLiteral("alpha.so create ") + kAlpha);

    // A folder that does not exist answers 0 but still releases what was loaded before, so a
    // failed load leaves an empty list and not the previous plug-ins.
    EXPECT_EQ(manager.Load(m_folder.Path() + QStringLiteral("NoSuchFolder/")), 0);
    EXPECT_TRUE(manager.GetEntries().isEmpty());
    EXPECT_TRUE(m_folder.RecordLines().last().startsWith(QLatin1String("alpha.so destroy")));
}
