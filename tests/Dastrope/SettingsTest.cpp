// The settings file "Dastrope.cfg": the forms it is read in, what a save writes, and a save that
// cannot write.
#include "DastropeSettings.h"

#include "OutsideFiles.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using TestSupport::TempDir;

// Each row is run with a folder and a settings object of its own, so nothing read for one case can
// reach the next. A row states the complete result expected of Load(), including the fields its
// file does not mention, so a changed default shows up here too.
TEST(DastropeSettings, ReadsEachFormOfTheFile)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        bool loaded;
        // Compared only when loaded is true. For a refused file the test expects the language the
        // object already had before Load().
        QString language;
        // True when m_tqsPath must come out as the program folder plus "/Mirentol". The path
        // itself cannot stand in the table because the temporary folder is known only at run time.
        bool tqsPathIsDefault;
        bool editMinMax;
        bool convertUnitLabels;
        // These are the switches of m_filter, in the order Round, ShowScaleLength,
        // AutoCorrectLarge, AutoCorrectSmall, HideLarge, HideSmall.
        bool round, showScaleLength, autoLarge, autoSmall, hideLarge, hideSmall;
    };
    // The two groups of switches treat an unknown value in opposite ways. editminmax="1" stays
    // off, since that switch needs "true" in some mix of case, while showscalelength="no" and
    // hidesmallscalelengths="anything" stay on, since a filter switch goes off only for "false".
    // In the "filter element" row this gives Round off, ShowScaleLength on, AutoCorrectLarge off
    // and the other three on. A missing language attribute yields an empty string and does not
    // count as a failed load.
    const Case cases[] = {
        {"no language attribute", "<dastrope-settings><dpx tqspath=\"/opt/M\"/></dastrope-settings>", true, "", false,
         false, false, true, true, true, true, true, true},
        {"empty tqspath", "<dastrope-settings><dpx language=\"fr\" tqspath=\"\"/></dastrope-settings>", true, "fr", true,
         false, false, true, true, true, true, true, true},
        {"switches in lower case",
         "<dastrope-settings><dpx language=\"de\" editminmax=\"true\" convertunitlabels=\"True\"/></dastrope-settings>", true,
         "de", true, true, true, true, true, true, true, true, true},
        {"switch with another value", "<dastrope-settings><dpx language=\"de\" editminmax=\"1\"/></dastrope-settings>", true,
         "de", true, false, false, true, true, true, true, true, true},
        {"older form: the filter on dpx",
         "<dastrope-settings><dpx language=\"de\" roundresults=\"false\" showscalelength=\"no\"/></dastrope-settings>", true,
         "de", true, false, false, false, true, true, true, true, true},
        {"filter element",
         "<dastrope-settings><dpx language=\"de\"><filter roundresults=\"FALSE\" showscalelength=\"TRUE\" "
         "autocorrectlargescalelengths=\"false\" hidesmallscalelengths=\"anything\"/></dpx></dastrope-settings>",
         true, "de", true, false, false, false, true, false, true, true, true},
        {"another root", "<settings><dpx language=\"fr\"/></settings>", false, "", true, false, false, true, true, true,
         true, true, true},
        {"not XML", "dastrope", false, "", true, false, false, true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CDastropeSettings settings;
        // The folder has to be set before Load(), which takes no path: it decides where
        // "Dastrope.cfg" is looked for and what the default of m_tqsPath is.
        settings.SetProgramFolder(dir.Path());
        dir.Write(QStringLiteral("Dastrope.cfg"), c.file);
        // Taken before Load(), so that a refused file can be shown to leave the language as it
        // was, whatever value the object started with.
        const QString localeDefault = settings.m_language;
        EXPECT_EQ(settings.Load(), c.loaded);
        EXPECT_EQ(settings.m_language, c.loaded ? c.language : localeDefault);
        // Compares two truth values, not two paths. For the row with "/opt/M" the left side is
        // false, which is what that row expects.
        EXPECT_EQ(settings.m_tqsPath == dir.Path() + QStringLiteral("/Mirentol"), c.tqsPathIsDefault)
            << settings.m_tqsPath.toStdString();
        EXPECT_EQ(settings.m_editMinMax, c.editMinMax);
        EXPECT_EQ(settings.m_convertUnitLabels, c.convertUnitLabels);
        EXPECT_EQ(settings.m_filter.Round, c.round);
        EXPECT_EQ(settings.m_filter.ShowScaleLength, c.showScaleLength);
        EXPECT_EQ(settings.m_filter.AutoCorrectLarge, c.autoLarge);
        EXPECT_EQ(settings.m_filter.AutoCorrectSmall, c.autoSmall);
        EXPECT_EQ(settings.m_filter.HideLarge, c.hideLarge);
        EXPECT_EQ(settings.m_filter.HideSmall, c.hideSmall);
    }
}

TEST(DastropeSettings, AFileNestedTooDeepAPipeOrADeviceLeavesTheDefaults)
{
    // Nested 100,000 deep (plainly, or behind markup that hid the levels from the depth count) the file
    // overflowed the parser's stack at start; a pipe held the start up.
    for (TestSupport::OutsideFile kind : TestSupport::OutsideFileKinds(true))
    {
        TempDir dir;
        CDastropeSettings settings;
        settings.SetProgramFolder(dir.Path());
        const QString path = dir.File(QStringLiteral("Dastrope.cfg"));
        TestSupport::PlaceOutsideFile(kind, path);
        const QString localeDefault = settings.m_language;
        // Starts as true, so the check below can pass only if the lambda has run and Load() itself
        // returned false.
        bool loaded = true;
        EXPECT_TRUE(TestSupport::ReadsWithoutHelp(kind, path, [&] { loaded = settings.Load(); }))
            << TestSupport::OutsideFileName(kind);
        EXPECT_FALSE(loaded) << TestSupport::OutsideFileName(kind);
        EXPECT_EQ(settings.m_language, localeDefault);
        EXPECT_EQ(settings.m_tqsPath, dir.Path() + QStringLiteral("/Mirentol"));
    }
}

// Both fields are set before a Load() whose file mentions neither. A Load() that replaced m_filter
// with a fresh object, instead of setting its fields one by one, would lose them. The two values
// must differ from the defaults for this to show.
TEST(DastropeSettings, LoadKeepsTheUnkeptFilterFields)
{
    TempDir dir;
    CDastropeSettings settings;
    settings.SetProgramFolder(dir.Path());
    settings.m_filter.MaxDeviation = 7.5;
    settings.m_filter.ShowSpecial = true;
    dir.Write(QStringLiteral("Dastrope.cfg"), "<dastrope-settings><dpx language=\"de\"/></dastrope-settings>");
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.m_filter.MaxDeviation, 7.5);
    EXPECT_TRUE(settings.m_filter.ShowSpecial);
}

TEST(DastropeSettings, RoundTripWritesTheOlderFormAnewAndValidXml)
{
    TempDir dir;
    CDastropeSettings settings;
    settings.SetProgramFolder(dir.Path());
    // The contact holds &, <, > and the double quote next to umlauts. A Save() that did not escape
    // them again would break the attribute or bring back another text. roundresults stands on dpx
    // here, the older place, so the save has to move it.
    dir.Write(QStringLiteral("Dastrope.cfg"),
              "<dastrope-settings><dpx language=\"de\" roundresults=\"FALSE\" editminmax=\"TRUE\" "
              "salescontact=\"Müller &amp; Söhne &lt;Vertrieb&gt; &quot;Nord&quot;\"/></dastrope-settings>");
    ASSERT_TRUE(settings.Load());
    settings.m_emailRecipient = QStringLiteral("a@b.example; c@d.example");
    ASSERT_TRUE(settings.Save());
    const QByteArray written = TestSupport::ReadFile(dir.File(QStringLiteral("Dastrope.cfg")));
    // FALSE was carried over from the dpx element into a filter element. TRUE is the default, as
    // the file did not name showscalelength. The check also pins the order of the two attributes.
    EXPECT_TRUE(written.contains("<filter roundresults=\"FALSE\" showscalelength=\"TRUE\"")) << written.constData();
    EXPECT_FALSE(written.contains("<dpx language=\"de\" tqspath=\"\"")) << written.constData();
    EXPECT_TRUE(written.contains("editminmax=\"TRUE\""));
    // A switch that is off is left out of the file, not written as FALSE.
    EXPECT_FALSE(written.contains("convertunitlabels"));
    // Without a declaration an XML reader takes the bytes as UTF-8, so the umlauts have to be
    // written in that encoding.
    EXPECT_FALSE(written.startsWith("<?xml"));

    // A second object, so the values compared below come from the file and not from memory.
    CDastropeSettings again;
    again.SetProgramFolder(dir.Path());
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.m_salesContact, settings.m_salesContact);
    EXPECT_EQ(again.m_salesContact, QStringLiteral("Müller & Söhne <Vertrieb> \"Nord\""));
    EXPECT_EQ(again.m_emailRecipient, settings.m_emailRecipient);
    EXPECT_FALSE(again.m_filter.Round);
    EXPECT_TRUE(again.m_editMinMax);
    // Covers whatever ToXml() writes, including fields that have no check of their own above.
    EXPECT_EQ(again.ToXml(), settings.ToXml());

    // A parser independent of the program judges the file, as Save() and Load() could share the
    // same mistake and still agree.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        MIRENTOL_SKIP_OR_FAIL_UNDER_CI("xmllint is not installed");
    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), dir.File(QStringLiteral("Dastrope.cfg"))});
    // Stops here on a time-out or a failed start, because exitCode() means nothing for a process
    // that has not finished.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
}

// Saves without a Load() first, so this also fixes that a fresh object has both switches off.
TEST(DastropeSettings, BothSwitchesOffWriteNeither)
{
    TempDir dir;
    CDastropeSettings settings;
    settings.SetProgramFolder(dir.Path());
    ASSERT_TRUE(settings.Save());
    const QByteArray written = TestSupport::ReadFile(dir.File(QStringLiteral("Dastrope.cfg")));
    EXPECT_FALSE(written.contains("editminmax"));
    EXPECT_FALSE(written.contains("convertunitlabels"));
}

TEST(DastropeSettings, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    TempDir dir;
    CDastropeSettings settings;
    settings.SetProgramFolder(dir.Path());
    const QByteArray old = "<dastrope-settings><dpx language=\"fr\"/></dastrope-settings>";
    dir.Write(QStringLiteral("Dastrope.cfg"), old);
    // Makes the new contents far longer than the limit of 64 set below, so the write cannot
    // succeed.
    settings.m_salesContact = QString(4096, QLatin1Char('x'));
    {
        // The limit is confined to this block. The old file is read and the second save is tried
        // without it, so that save can fail only because of its folder.
        TestSupport::FileSizeLimit limit(64);
        EXPECT_FALSE(settings.Save());
    }
    // Opening the old file for writing in place would have emptied it before the failure. Equal
    // bytes show that it was not touched.
    EXPECT_EQ(TestSupport::ReadFile(dir.File(QStringLiteral("Dastrope.cfg"))), old);
    // A folder that does not exist cannot take the file either.
    EXPECT_FALSE(settings.Save(dir.File(QStringLiteral("missing/Dastrope.cfg"))));
}

// Case is ignored, but a name that merely contains a known one does not count: "GERMAN" gives
// "de", while "Swiss German" gives "en". Unknown names and the empty name fall back to "en".
TEST(DastropeSettings, LanguageFromTheLocaleName)
{
    const struct
    {
        const char* name;
        const char* code;
    } cases[] = {{"German", "de"}, {"GERMAN", "de"}, {"French", "fr"}, {"Swiss German", "en"}, {"English", "en"}, {"", "en"}};
    for (const auto& c : cases)
        EXPECT_EQ(CDastropeSettings::LanguageCodeFromName(QString::fromLatin1(c.name)), QLatin1String(c.code)) << c.name;
}
