/*
 * Checks that strings and data are found by number or name under a module's prefix, and how a
 * language library changes the lookup. The first test reads the module's own resources, which must
 * be there for PlatformTestModule. The second compiles a small library with Qt's rcc, loads it
 * over the same module and unloads it again, so its steps depend on their order.
 */
#include "ModuleResources.h"

#include "TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

using Platform::CModuleResources;

TEST(ModuleResources, StringsAndDataUnderTheModulePrefix)
{
    CModuleResources res("PlatformTestModule");
    QString text;
    ASSERT_TRUE(res.LoadString(160, text));
    EXPECT_EQ(text, "keine Datenbankverbindung");
    ASSERT_TRUE(res.LoadString(161, text));
    EXPECT_EQ(text, QString::fromUtf8("Zeile mit Ümlaut"));
    EXPECT_FALSE(res.LoadString(999, text));
    EXPECT_TRUE(res.HasData(49));
    EXPECT_EQ(res.LoadData(49).trimmed(), "<schema version=\"1\"/>");
    EXPECT_FALSE(res.HasData(50));
    EXPECT_TRUE(res.LoadData(50).isEmpty());
    // Data by name stays inside the module's data.
    EXPECT_EQ(res.LoadNamedData("logo"), "benannte Daten\n");
    // A number also serves as a name: "49" leads to the same data as the id 49.
    EXPECT_EQ(res.LoadNamedData("49"), res.LoadData(49));
    for (const char* outside : {"", "../strings.xml", "..", "."})
        EXPECT_TRUE(res.LoadNamedData(outside).isEmpty()) << outside;

    // The id 160 exists in PlatformTestModule, so finding nothing here shows that the prefix keeps
    // modules apart.
    CModuleResources other("OtherModule");
    EXPECT_FALSE(other.LoadString(160, text));
}

TEST(ModuleResources, LanguageLibraryReplacesTheStringTableWhileLoaded)
{
    TestSupport::TempDir dir;
    // The library holds string 160 only, with neither 161 nor any data, so the checks below can
    // tell a replaced table from a fallback.
    dir.Write("lib/PlatformTestModule/strings.xml",
              "<stringtable><string id=\"160\">no database connection</string></stringtable>");
    dir.Write("lib/version", "1.2.3.4\n");
    dir.Write("lib/lang.qrc", "<RCC><qresource prefix=\"/\"><file>PlatformTestModule/strings.xml</file>"
                              "<file>version</file></qresource></RCC>");
    const QString rcc = dir.File("PlatformTests_en.rcc");
    QProcess tool;
    tool.setWorkingDirectory(dir.File("lib"));
    // A candidate that cannot be started makes waitForFinished return false, and the loop goes on
    // to the next one, looked up in the path.
    for (const QString& candidate : {QStringLiteral("/usr/lib/qt6/libexec/rcc"), QStringLiteral("rcc")})
    {
        tool.start(candidate, {"-binary", "lang.qrc", "-o", rcc});
        if (tool.waitForFinished(20000) && tool.exitCode() == 0)
            break;
    }
    ASSERT_TRUE(QFile::exists(rcc)) << "the Qt resource compiler is needed for this test";

    // The version is read straight from the file, before any object has loaded the library.
    EXPECT_EQ(CModuleResources::ReadLanguageLibraryVersion(rcc), "1.2.3.4");
    CModuleResources res("PlatformTestModule");
    ASSERT_TRUE(res.LoadLanguageLibrary(rcc));
    EXPECT_EQ(res.LanguageLibraryVersion(), "1.2.3.4");
    QString text;
    ASSERT_TRUE(res.LoadString(160, text));
    EXPECT_EQ(text, "no database connection");
    // String 161 is in the module's own table, yet a loaded library gives no fallback for single
    // strings.
    EXPECT_FALSE(res.LoadString(161, text)) << "the library's table replaces the module's";
    EXPECT_TRUE(res.HasData(49)) << "data the library lacks still comes from the module";
    res.UnloadLanguageLibrary();
    // After unloading, 160 must come from the module's table again, in German.
    ASSERT_TRUE(res.LoadString(160, text));
    EXPECT_EQ(text, "keine Datenbankverbindung");
    EXPECT_FALSE(res.LoadLanguageLibrary(dir.File("missing.rcc")));
}
