/*
 * Checks how the partner edition is recognised from files in the program folder and what the
 * resulting flag changes in the texts. DetectPartnerEdition looks at the package list in
 * "AutoUpdate.xml" and at a marker file, and may rewrite the list on the way. It returns its
 * decision, whereas the text functions follow the flag set by SetPartnerEdition, which is shared
 * by the whole process and has to be reset after a test.
 */
#include "PartnerEdition.h"

#include "CoreTexts.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{
// The protocol and server attributes are there so that a rewrite of the package list can be shown
// to leave its neighbours alone.
QByteArray AutoUpdateXml(const char* packages)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<autoupdate>\n  <settings protocol=\"1\" packages=\"") +
           packages + "\" server=\"http://updates.example\"/>\n</autoupdate>\n";
}

// Restores the module's flag after a test that sets it.
struct EditionScope
{
    ~EditionScope() { SetPartnerEdition(false); }
};
} // namespace

TEST(PartnerEdition, MarkersInTheProgramFolder)
{
    struct Case
    {
        const char* name;
        QByteArray autoUpdate; // empty: no "AutoUpdate.xml"
        bool markerFile;
        bool partner;
    };
    // A package counts regardless of case and also as part of a longer name, so both HADREL and
    // hadrel-extra turn the edition on. The word has no effect in a file that does not parse or on
    // an element other than settings; there the marker file alone decides.
    const Case cases[] = {
        {"no markers", {}, false, false},
        {"maker's packages only", AutoUpdateXml("tqs,dpx"), false, false},
        {"partner package in upper case among others", AutoUpdateXml("tqs,HADREL,dpx"), false, true},
        {"partner word inside a longer package name", AutoUpdateXml("tqs,hadrel-extra"), false, true},
        {"marker file alone", {}, true, true},
        {"marker file beside a maker's package list", AutoUpdateXml("tqs"), true, true},
        {"malformed file, marker decides (off)", "<autoupdate><settings packages=\"hadrel\"", false, false},
        {"malformed file, marker decides (on)", "<autoupdate><settings packages=\"tqs\"", true, true},
        {"settings element missing", "<autoupdate packages=\"hadrel\"/>", false, false},
        {"no packages attribute", "<autoupdate><settings protocol=\"0\"/></autoupdate>", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir folder;
        if (!c.autoUpdate.isEmpty())
            folder.Write(QStringLiteral("AutoUpdate.xml"), c.autoUpdate);
        // The mere presence of the marker file matters: here it has arbitrary content, in the next
        // test it is empty.
        if (c.markerFile)
            folder.Write(QLatin1String(kPartnerMarkerFile), "anything");
        EXPECT_EQ(DetectPartnerEdition(folder.Path()), c.partner);
        if (!c.autoUpdate.isEmpty())
        {
            EXPECT_EQ(TestSupport::ReadFile(folder.File(QStringLiteral("AutoUpdate.xml"))), c.autoUpdate)
                << "a file without the package list \"all\" stays untouched";
        }
    }
}

TEST(PartnerEdition, PackageListAllIsRewrittenInTheFile)
{
    for (const char* all : {"all", "ALL", "All"})
    {
        SCOPED_TRACE(all);
        TestSupport::TempDir folder;
        const QString path = folder.Write(QStringLiteral("AutoUpdate.xml"), AutoUpdateXml(all));
        // The trailing slash checks that the folder path is accepted with and without one.
        EXPECT_FALSE(DetectPartnerEdition(folder.Path() + QLatin1Char('/')));
        const QByteArray rewritten = TestSupport::ReadFile(path);
        EXPECT_TRUE(rewritten.contains("packages=\"tqs,dpx\"")) << rewritten.constData();
        EXPECT_TRUE(rewritten.contains("server=\"http://updates.example\"")) << "the other settings stay";
        EXPECT_TRUE(rewritten.contains("protocol=\"1\""));

        // The marker file still switches the edition on after the rewrite.
        folder.Write(QLatin1String(kPartnerMarkerFile), "");
        EXPECT_TRUE(DetectPartnerEdition(folder.Path()));
    }
}

TEST(PartnerEdition, RewriteThatCannotBeWrittenLeavesTheFileAndTheDecision)
{
    TestSupport::TempDir folder;
    const QString path = folder.Write(QStringLiteral("AutoUpdate.xml"), AutoUpdateXml("all"));
    {
        // Writes of more than a few bytes fail, as on a full disk.
        TestSupport::FileSizeLimit full(16);
        // The decision is false even though the rewrite cannot be stored. The limit ends with this
        // block, before the file is read back.
        EXPECT_FALSE(DetectPartnerEdition(folder.Path()));
    }
    EXPECT_EQ(TestSupport::ReadFile(path), AutoUpdateXml("all")) << "the old file is kept whole";
}

TEST(PartnerEdition, BrandedTextsFollowTheFlag)
{
    // Resets the flag even if an assertion leaves the test early.
    EditionScope scope;
    SetPartnerEdition(false);
    EXPECT_EQ(ApplyPartnerName(QStringLiteral("TERVAN-Admin")), QStringLiteral("TERVAN-Admin"));
    for (int code : {0, 4, 25})
        EXPECT_EQ(GetBrandedCoreErrorText(code, QStringLiteral("de")), GetCoreErrorText(code, QStringLiteral("de")));
    EXPECT_EQ(GetBrandedCoreWarningText(0x201, QStringLiteral("en")), GetCoreWarningText(0x201, QStringLiteral("en")));
    // A code without a text stays empty instead of gaining a name.
    EXPECT_TRUE(GetBrandedCoreErrorText(26, QStringLiteral("de")).isEmpty());

    SetPartnerEdition(true);
    const QString partner = QLatin1String(kPartnerCompanyName);
    // Both occurrences must be replaced, not just the first.
    EXPECT_EQ(ApplyPartnerName(QStringLiteral("TERVAN-Experte, TERVAN-Admin")),
              partner + QStringLiteral("-Experte, ") + partner + QStringLiteral("-Admin"));
    EXPECT_EQ(ApplyPartnerName(QStringLiteral("Tervan tervan")), QStringLiteral("Tervan tervan"))
        << "only the maker's name in capitals is replaced";
    EXPECT_EQ(GetBrandedCoreWarningText(0x3, QStringLiteral("fr")), GetCoreWarningText(0x3, QStringLiteral("fr")))
        << "the core's texts carry no maker's name";
}
