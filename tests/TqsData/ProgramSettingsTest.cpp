/*
 * Checks how CProgramSettings gets its defaults, writes them to an XML file and reads them back.
 * Load first matters for what it does with incomplete data: a missing file or one it rejects
 * leaves the defaults, a missing element keeps the defaults of its block, and a missing attribute
 * follows a rule of its own. Save must replace the file completely or not at all. The tests write
 * small files into a temporary folder, load them and compare single fields or whole blocks, and
 * the helpers at the top supply the XML frame and a set of changed values.
 */
#include "ProgramSettings.h"

#include "ProgramInfo.h"
#include "TestSupport.h"
#include "TraceLog.h"
#include "WinAppEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using TestSupport::FileSizeLimit;
using TestSupport::TempDir;

// Wraps the body in the root element that Load insists on. No XML declaration is added, which
// matches what Save writes.
QByteArray SettingsXml(const char* body)
{
    return QByteArray("<mirentol32-settings>") + body + "</mirentol32-settings>";
}

// Settings with every member away from its default.
CProgramSettings ChangedSettings()
{
    CProgramSettings s;
    // The order of the values is that of the struct's fields, so a new field in the middle shifts
    // the rest. The 4 is MinPavkLength and the 2 is AutoLogon. Values must stay inside the ranges
    // Load accepts, since the round trip test expects them back: an AutoLogon of 4, for instance,
    // would return as -1.
    s.m_general = {QStringLiteral("fr"),
                   QString::fromUtf8("/data/Prüfstand 2/Produktion.udl"),
                   403,
                   true,
                   4,
                   2,
                   false,
                   true,
                   true,
                   false,
                   true};
    s.m_fobaRenderer = {{101, -202, SETTINGS_ALIGN_CENTER, SETTINGS_ALIGN_TOP, 15000, 16000, 100}, false};
    s.m_gdiRenderer = {-5, 7};
    // The file name holds characters that XML has to escape, so a round trip fails if Save or Load
    // treats them as plain text.
    s.m_epsRenderer = {
        1, 2, SETTINGS_ALIGN_RIGHT, SETTINGS_ALIGN_CENTER, 3, 4, QStringLiteral("a & b <c> \"d\".eps"), true};
    HpglRendererSettings& h = s.m_hpglRenderer;
    h.XOffset = 11;
    h.YOffset = 12;
    h.XAlign = SETTINGS_ALIGN_CENTER;
    h.YAlign = SETTINGS_ALIGN_TOP;
    h.XSize = 13;
    h.YSize = 14;
    h.PenWidth = 35;
    h.EmulateThickPen = false;
    h.PenColors = {{1, RGB(255, 128, 0)}, {2, RGB(0, 0, 0)}, {7, RGB(1, 2, 255)}};
    h.ComPort = 3;
    h.Baud = 19200;
    h.Parity = 2;
    h.DataBits = 7;
    h.StopBits = 2;
    // The replacement "&lt" looks like the start of an entity. It survives only if the ampersand
    // itself is escaped when written.
    h.CharSubstitutions = {{QString::fromUtf8("ä"), QStringLiteral("ae")},
                           {QStringLiteral("<"), QStringLiteral("&lt")}};
    h.MaxDataBlockSize = 256;
    h.DataBlockDelay = -40;
    h.ExtraInitCommands = QStringLiteral("IN;SP1;");
    s.m_markusRenderer = {{1, 2, SETTINGS_ALIGN_LEFT, SETTINGS_ALIGN_CENTER, 3, 4, 1},
                          QStringLiteral("192.168.0.20:3000"),
                          QStringLiteral("/templates"),
                          QStringLiteral("/save"),
                          QStringLiteral("/load"),
                          false,
                          false};
    return s;
}

void ExpectSameSettings(const CProgramSettings& a, const CProgramSettings& b)
{
    // One check per block, none of them fatal, so a failure tells which blocks differ.
    EXPECT_TRUE(a.m_general == b.m_general);
    EXPECT_TRUE(a.m_fobaRenderer == b.m_fobaRenderer);
    EXPECT_TRUE(a.m_gdiRenderer == b.m_gdiRenderer);
    EXPECT_TRUE(a.m_epsRenderer == b.m_epsRenderer);
    EXPECT_TRUE(a.m_hpglRenderer == b.m_hpglRenderer);
    EXPECT_TRUE(a.m_markusRenderer == b.m_markusRenderer);
}

// "name=value" of every attribute of an element, in file order.
std::vector<std::string> Attributes(const TiXmlElement* e)
{
    // The list keeps the file order, so comparing it with an expected list checks the sequence as
    // well as the content, and also reveals attributes that should not be there.
    std::vector<std::string> list;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        list.push_back(std::string(a->Name()) + "=" + a->Value());
    return list;
}

// The test program's module stands in for the calibration program's (its string table has text 160).
const QString kModule = QStringLiteral("TqsDataTests");

TEST(ProgramSettings, DefaultsWithoutFile)
{
    TempDir dir;
    // Before the application object exists there are no resources: no text 160 yet.
    EXPECT_TRUE(CProgramSettings().m_general.DbConnection.isEmpty());
    // Must exist before the next settings object is built, because the constructor takes the
    // default connection text from the application's resources.
    CWinAppEx app(kModule);
    CProgramSettings s;
    // These changes show that a failed Load sets the object back to its defaults and does not
    // merely leave it alone.
    s.m_general.AutoLogon = 3;
    s.m_hpglRenderer.PenColors.insert(1, 5);
    EXPECT_FALSE(s.Load(dir.File(QStringLiteral("Mirentol32.cfg"))));
    const TqsGeneralSettings& g = s.m_general;
    EXPECT_EQ(g.DefaultScalePrinter, 180);
    EXPECT_EQ(g.AutoLogon, -1);
    EXPECT_EQ(g.MinPavkLength, 6);
    EXPECT_FALSE(g.EditMinMax);
    EXPECT_TRUE(g.AutoSelectResultScale);
    EXPECT_FALSE(g.EnableResetLinearization);
    EXPECT_FALSE(g.ConvertUnitLabels);
    EXPECT_TRUE(g.AutoCompleteDbLoading);
    EXPECT_FALSE(g.EnableDatabaseNavigation);
    // The module's text 160 while no database is connected.
    EXPECT_EQ(g.DbConnection, QStringLiteral("keine Datenbankverbindung"));
    // The extra parentheses are needed because the preprocessor would split the braced list at its
    // commas. The alignments 1 and 3 are the codes written to the file as RIGHT and BOTTOM.
    EXPECT_TRUE((s.m_fobaRenderer == FobaRendererSettings{{-8250, -9325, 1, 3, 17500, 17500, 8}, true}));
    EXPECT_TRUE((s.m_gdiRenderer == GdiRendererSettings{0, 0}));
    EXPECT_TRUE((s.m_epsRenderer == EpsRendererSettings{0, 0, 0, 3, 21000, 29700, QString(), false}));
    const HpglRendererSettings& h = s.m_hpglRenderer;
    EXPECT_EQ(h.XSize, 20000);
    EXPECT_EQ(h.YAlign, SETTINGS_ALIGN_BOTTOM);
    EXPECT_EQ(h.PenWidth, 50);
    EXPECT_TRUE(h.EmulateThickPen);
    EXPECT_TRUE(h.PenColors.isEmpty());
    EXPECT_EQ(h.ComPort, 1);
    EXPECT_EQ(h.Baud, 9600);
    EXPECT_EQ(h.Parity, 0);
    EXPECT_EQ(h.DataBits, 8);
    EXPECT_EQ(h.StopBits, 0);
    EXPECT_EQ(h.MaxDataBlockSize, 128);
    EXPECT_EQ(h.DataBlockDelay, 1000);
    EXPECT_TRUE(h.CharSubstitutions.isEmpty());
    EXPECT_TRUE((s.m_markusRenderer ==
                 MarkusRendererSettings{{-8250, -9325, 1, 3, 17500, 17500, 8}, {}, {}, {}, {}, true, true}));
}

// The user's language is the one the program speaks while none is chosen; the defaults choose
// none, so that no save writes the language of whoever used the bench first.
TEST(ProgramSettings, TheDefaultsChooseNoLanguageAndTheUsersIsFollowed)
{
    // The country and encoding parts are ignored, so de_AT gives German just as de_DE does. Other
    // languages and the plain C locale fall back to English.
    struct
    {
        const char* locale;
        const char* language;
    } const cases[] = {
        {"de_DE.UTF-8", "de"}, {"de_AT", "de"}, {"en_GB.UTF-8", "en"}, {"sv_SE", "en"}, {"C", "en"}};
    TempDir dir;
    for (const auto& c : cases)
    {
        // LC_ALL takes precedence over the other locale variables, so the test does not depend on
        // the settings of the machine it runs on.
        TestSupport::ScopedEnv env("LC_ALL", c.locale);
        CProgramSettings s;
        EXPECT_EQ(s.m_general.Language, QString()) << c.locale;
        EXPECT_EQ(CProgramSettings::UserLanguage(), QLatin1String(c.language)) << c.locale;
        const QString file = dir.File(QStringLiteral("Mirentol32.cfg"));
        // Loading a missing file must not fill in the user's language either, or the save that
        // follows would write it.
        EXPECT_FALSE(s.Load(dir.File(QStringLiteral("missing.cfg"))));
        ASSERT_TRUE(s.Save(file));
        EXPECT_FALSE(TestSupport::ReadFile(file).contains("language=")) << c.locale;
    }
}

TEST(ProgramSettings, EmptyPathMeansTheProgramFolder)
{
    TempDir dir;
    // Makes the temporary folder the program folder. Only the folder part of the path matters, as
    // no program file is created there.
    Platform::OverrideExecutablePath(dir.File(QStringLiteral("Mirentol")));
    CWinAppEx app(kModule);
    CProgramSettings s = ChangedSettings();
    // The results are kept in variables and the checked values come later, so that the path is
    // reset before any check can fail.
    const bool saved = s.Save(QString());
    CProgramSettings loaded;
    const bool read = loaded.Load(QString());
    Platform::OverrideExecutablePath(QString());
    EXPECT_TRUE(saved);
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("Mirentol32.cfg"))));
    EXPECT_TRUE(read);
    EXPECT_EQ(loaded.m_general.Language, QStringLiteral("fr"));
}

TEST(ProgramSettings, RoundTripOfEverySetting)
{
    TempDir dir;
    const QString file = dir.File(QStringLiteral("Mirentol32.cfg"));
    CProgramSettings written = ChangedSettings();
    ASSERT_TRUE(written.Save(file));
    CProgramSettings read;
    ASSERT_TRUE(read.Load(file));
    // minpavklength is never written: it comes back as 6.
    EXPECT_EQ(read.m_general.MinPavkLength, 6);
    // Brings the written settings into line with the one field that does not survive the file, so
    // that the rest can be compared as whole blocks.
    written.m_general.MinPavkLength = 6;
    ExpectSameSettings(read, written);

    // The defaults survive a round trip as well.
    CProgramSettings defaults;
    ASSERT_TRUE(defaults.Save(file));
    // Starting from changed values proves that Load overwrites them. This matters for switches
    // that Save leaves out while they have their default value: their absence must reset them.
    CProgramSettings again = ChangedSettings();
    ASSERT_TRUE(again.Load(file));
    ExpectSameSettings(again, defaults);
}

TEST(ProgramSettings, WrittenForms)
{
    TempDir dir;
    const QString file = dir.File(QStringLiteral("Mirentol32.cfg"));
    CProgramSettings s;
    s.m_general.Language = QStringLiteral("de");
    s.m_general.DbConnection = QStringLiteral("prod.udl");
    // A COLORREF keeps red in its lowest byte, whereas the text form starts with red. RGB(255,
    // 128, 0) is the number 0x0080FF but has to be written as #ff8000.
    s.m_hpglRenderer.PenColors = {{3, RGB(255, 128, 0)}};
    s.m_hpglRenderer.CharSubstitutions = {{QStringLiteral("~"), QStringLiteral("-")}};
    ASSERT_TRUE(s.Save(file));
    const QByteArray text = TestSupport::ReadFile(file);
    // The file has no XML declaration and starts directly with the root element.
    EXPECT_FALSE(text.startsWith("<?xml"));

    TiXmlDocument doc;
    doc.Parse(text.constData());
    const TiXmlElement* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "mirentol32-settings");
    EXPECT_EQ(root->NextSibling(), nullptr);
    // Fixes the order of the elements and of the attributes in each. Switches that still have
    // their default, such as editminmax or hidemodule, are missing from the lists on purpose.
    struct
    {
        const char* element;
        std::vector<std::string> attributes;
    } const expected[] = {
        {"tqs",
         {"language=de", "dbconnection=prod.udl", "defaultscaleprinter=180", "autologon=-1",
          "autoselectresultscale=TRUE", "autocompletedbloading=TRUE"}},
        {"fobarenderer",
         {"xoffset=-8250", "yoffset=-9325", "xalign=RIGHT", "yalign=BOTTOM", "xsize=17500", "ysize=17500",
          "laserwidth=8"}},
        {"gdirenderer", {"xoffset=0", "yoffset=0"}},
        {"epsrenderer",
         {"xoffset=0", "yoffset=0", "xalign=LEFT", "yalign=BOTTOM", "xsize=21000", "ysize=29700",
          "filename=", "alwaysshowsavedialog=FALSE"}},
        {"hpglrenderer",
         {"xoffset=0", "yoffset=0", "xalign=LEFT", "yalign=BOTTOM", "xsize=20000", "ysize=20000",
          "penwidth=50", "emulatethickpen=YES", "baud=9600", "parity=0", "databits=8", "stopbits=0",
          "comport=1", "maxdatablocksize=128", "datablockdelay=1000", "extrainitcommands="}},
        {"markusrenderer",
         {"xoffset=-8250", "yoffset=-9325", "xalign=RIGHT", "yalign=BOTTOM", "xsize=17500", "ysize=17500",
          "laserwidth=8",
          "laseraddress=", "templatepath=", "savepath=", "loadpath=", "deletefileafterjob=TRUE"}},
    };
    const TiXmlElement* e = root->FirstChildElement();
    for (const auto& block : expected)
    {
        ASSERT_NE(e, nullptr) << block.element;
        EXPECT_STREQ(e->Value(), block.element);
        EXPECT_EQ(Attributes(e), block.attributes) << block.element;
        e = e->NextSiblingElement();
    }
    // After the last expected block no further element may follow.
    EXPECT_EQ(e, nullptr);

    const TiXmlElement* hpgl = root->FirstChildElement("hpglrenderer");
    // Pens are written before character substitutions, and their attributes are in the order
    // index, then colour.
    const TiXmlElement* pen = hpgl->FirstChildElement();
    ASSERT_NE(pen, nullptr);
    EXPECT_STREQ(pen->Value(), "pen");
    EXPECT_EQ(Attributes(pen), (std::vector<std::string>{"penidx=3", "color=#ff8000"}));
    const TiXmlElement* sub = pen->NextSiblingElement();
    ASSERT_NE(sub, nullptr);
    EXPECT_STREQ(sub->Value(), "charsubstitution");
    EXPECT_EQ(Attributes(sub), (std::vector<std::string>{"original=~", "substitution=-"}));

    // Switches that are written only when they differ from their default.
    s.m_general.EditMinMax = s.m_general.EnableResetLinearization = true;
    s.m_general.ConvertUnitLabels = s.m_general.EnableDatabaseNavigation = true;
    s.m_general.AutoSelectResultScale = s.m_general.AutoCompleteDbLoading = false;
    s.m_fobaRenderer.HideModule = s.m_markusRenderer.HideModule = false;
    s.m_fobaRenderer.XAlign = SETTINGS_ALIGN_CENTER;
    s.m_fobaRenderer.YAlign = SETTINGS_ALIGN_TOP;
    s.m_hpglRenderer.EmulateThickPen = false;
    ASSERT_TRUE(s.Save(file));
    // Clearing deletes the parsed elements, so the pointers taken from the first file are no
    // longer valid. The root is fetched anew after parsing.
    doc.Clear();
    doc.Parse(TestSupport::ReadFile(file).constData());
    root = doc.RootElement();
    EXPECT_EQ(Attributes(root->FirstChildElement("tqs")),
              (std::vector<std::string>{"language=de", "dbconnection=prod.udl", "defaultscaleprinter=180",
                                        "editminmax=TRUE", "autologon=-1", "autoselectresultscale=FALSE",
                                        "enableresetlinearization=TRUE", "convertunitlabels=TRUE",
                                        "autocompletedbloading=FALSE", "enabledatabasenavigation=TRUE"}));
    const TiXmlElement* foba = root->FirstChildElement("fobarenderer");
    EXPECT_STREQ(foba->Attribute("xalign"), "CENTER");
    EXPECT_STREQ(foba->Attribute("yalign"), "TOP");
    EXPECT_STREQ(foba->Attribute("hidemodule"), "FALSE");
    EXPECT_STREQ(root->FirstChildElement("markusrenderer")->Attribute("hidemodule"), "FALSE");
    // This switch is written as YES or NO, unlike the others, which use TRUE and FALSE. The
    // reading rules differ in the same way.
    EXPECT_STREQ(root->FirstChildElement("hpglrenderer")->Attribute("emulatethickpen"), "NO");
}

// One attribute of one element read from a file of its own; the value is what the getter sees.
struct ReadRuleCase
{
    const char* body;
    // Takes the loaded settings and returns the field under test. The function type lets one table
    // hold getters for fields of different blocks.
    std::function<int(const CProgramSettings&)> get;
    int expected;
};

TEST(ProgramSettings, ReadRules)
{
    using S = const CProgramSettings&;
    // Each getter picks one field. Switches are turned into 0 or 1, so that they fit the integer
    // column of the table as well.
    const auto printer = [](S s) { return s.m_general.DefaultScalePrinter; };
    const auto autoLogon = [](S s) { return s.m_general.AutoLogon; };
    const auto minPavk = [](S s) { return s.m_general.MinPavkLength; };
    const auto fobaXSize = [](S s) { return s.m_fobaRenderer.XSize; };
    const auto fobaXOffset = [](S s) { return s.m_fobaRenderer.XOffset; };
    const auto fobaXAlign = [](S s) { return s.m_fobaRenderer.XAlign; };
    const auto fobaYAlign = [](S s) { return s.m_fobaRenderer.YAlign; };
    const auto fobaLaser = [](S s) { return s.m_fobaRenderer.LaserWidth; };
    const auto markusLaser = [](S s) { return s.m_markusRenderer.LaserWidth; };
    const auto baud = [](S s) { return s.m_hpglRenderer.Baud; };
    const auto parity = [](S s) { return s.m_hpglRenderer.Parity; };
    const auto dataBits = [](S s) { return s.m_hpglRenderer.DataBits; };
    const auto comPort = [](S s) { return s.m_hpglRenderer.ComPort; };
    const auto blockSize = [](S s) { return s.m_hpglRenderer.MaxDataBlockSize; };
    const auto blockDelay = [](S s) { return s.m_hpglRenderer.DataBlockDelay; };
    const auto thickPen = [](S s) { return int(s.m_hpglRenderer.EmulateThickPen); };
    const auto editMinMax = [](S s) { return int(s.m_general.EditMinMax); };
    const auto autoSelect = [](S s) { return int(s.m_general.AutoSelectResultScale); };
    const auto fobaHide = [](S s) { return int(s.m_fobaRenderer.HideModule); };
    const auto epsDialog = [](S s) { return int(s.m_epsRenderer.AlwaysShowSaveDialog); };
    const auto markusDelete = [](S s) { return int(s.m_markusRenderer.DeleteFileAfterJob); };
    const auto gdiYOffset = [](S s) { return s.m_gdiRenderer.YOffset; };

    // Numbers are read from the start of the text: " -7z" gives -7 and "x1" gives none. A value
    // outside its range mostly returns to the default, so baud 50 becomes 9600, but the block
    // delay is capped instead: 200000 and even 99999999999999 give 120000. What a missing
    // attribute means depends on the field. Without baud the default 9600 stays, without comport
    // the result is 0 although the default is 1, and without emulatethickpen the switch is off
    // although its default is on.
    const ReadRuleCase cases[] = {
        // intkeep
        {"<tqs/>", printer, 180},
        {"<tqs defaultscaleprinter=\"321\"/>", printer, 321},
        {"<tqs defaultscaleprinter=\"x1\"/>", printer, 180},
        {"<tqs defaultscaleprinter=\" -7z\"/>", printer, -7},
        {"<hpglrenderer/>", baud, 9600},
        {"<hpglrenderer baud=\"19200\"/>", baud, 19200},
        {"<hpglrenderer baud=\"50\"/>", baud, 9600},
        {"<hpglrenderer baud=\"fast\"/>", baud, 9600},
        {"<hpglrenderer parity=\"2\"/>", parity, 2},
        {"<hpglrenderer parity=\"\"/>", parity, 0},
        {"<hpglrenderer databits=\"11\"/>", dataBits, 8},
        {"<hpglrenderer databits=\"0\"/>", dataBits, 8},
        {"<hpglrenderer databits=\"7\"/>", dataBits, 7},
        {"<hpglrenderer maxdatablocksize=\"8\"/>", blockSize, 128},
        {"<hpglrenderer maxdatablocksize=\"16\"/>", blockSize, 16},
        {"<hpglrenderer datablockdelay=\"200000\"/>", blockDelay, 120000},
        {"<hpglrenderer datablockdelay=\"-40\"/>", blockDelay, -40},
        {"<hpglrenderer/>", blockDelay, 1000},
        {"<hpglrenderer datablockdelay=\"99999999999999\"/>", blockDelay, 120000},
        // autologon: 0 to 3 or -1
        {"<tqs autologon=\"5\"/>", autoLogon, -1},
        {"<tqs autologon=\"0\"/>", autoLogon, 0},
        {"<tqs autologon=\"3\"/>", autoLogon, 3},
        {"<tqs autologon=\"-2\"/>", autoLogon, -1},
        {"<tqs/>", autoLogon, -1},
        // minpavklength: 1 to 6
        {"<tqs minpavklength=\"0\"/>", minPavk, 6},
        {"<tqs minpavklength=\"9\"/>", minPavk, 6},
        {"<tqs minpavklength=\"4\"/>", minPavk, 4},
        {"<tqs minpavklength=\"\"/>", minPavk, 6},
        {"<tqs minpavklength=\"abc\"/>", minPavk, 6},
        // int0: missing gives 0, not the default
        {"<fobarenderer/>", fobaXSize, 0},
        {"<fobarenderer xsize=\"12abc\"/>", fobaXSize, 12},
        {"<fobarenderer xoffset=\"abc\"/>", fobaXOffset, 0},
        {"<fobarenderer xoffset=\"+77\"/>", fobaXOffset, 77},
        {"<fobarenderer xoffset=\"-5\"/>", fobaXOffset, -5},
        {"<gdirenderer/>", gdiYOffset, 0},
        {"<gdirenderer yoffset=\"-120\"/>", gdiYOffset, -120},
        {"<hpglrenderer/>", comPort, 0},
        {"<hpglrenderer comport=\"4\"/>", comPort, 4},
        // a block without its element keeps its defaults
        {"<tqs/>", fobaXSize, 17500},
        // laser width 1 to 100
        {"<fobarenderer laserwidth=\"100\"/>", fobaLaser, 100},
        {"<fobarenderer laserwidth=\"1\"/>", fobaLaser, 1},
        {"<fobarenderer laserwidth=\"101\"/>", fobaLaser, 8},
        {"<fobarenderer laserwidth=\"0\"/>", fobaLaser, 8},
        {"<fobarenderer laserwidth=\"\"/>", fobaLaser, 8},
        {"<markusrenderer/>", markusLaser, 8},
        {"<markusrenderer laserwidth=\"42\"/>", markusLaser, 42},
        // alignment codes
        {"<fobarenderer/>", fobaXAlign, SETTINGS_ALIGN_LEFT},
        {"<fobarenderer xalign=\"center\"/>", fobaXAlign, SETTINGS_ALIGN_CENTER},
        {"<fobarenderer xalign=\"Right\"/>", fobaXAlign, SETTINGS_ALIGN_RIGHT},
        {"<fobarenderer xalign=\"TOP\"/>", fobaXAlign, SETTINGS_ALIGN_LEFT},
        {"<fobarenderer/>", fobaYAlign, SETTINGS_ALIGN_BOTTOM},
        {"<fobarenderer yalign=\"Top\"/>", fobaYAlign, SETTINGS_ALIGN_TOP},
        {"<fobarenderer yalign=\"CENTER\"/>", fobaYAlign, SETTINGS_ALIGN_CENTER},
        {"<fobarenderer yalign=\"LEFT\"/>", fobaYAlign, SETTINGS_ALIGN_BOTTOM},
        // on-if-true
        {"<tqs editminmax=\"True\"/>", editMinMax, 1},
        {"<tqs editminmax=\"yes\"/>", editMinMax, 0},
        {"<tqs/>", editMinMax, 0},
        {"<epsrenderer alwaysshowsavedialog=\"TRUE\"/>", epsDialog, 1},
        {"<epsrenderer alwaysshowsavedialog=\"1\"/>", epsDialog, 0},
        // off-if-false
        {"<tqs autoselectresultscale=\"no\"/>", autoSelect, 1},
        {"<tqs autoselectresultscale=\"FaLsE\"/>", autoSelect, 0},
        {"<tqs/>", autoSelect, 1},
        {"<fobarenderer hidemodule=\"False\"/>", fobaHide, 0},
        {"<fobarenderer hidemodule=\"0\"/>", fobaHide, 1},
        {"<markusrenderer deletefileafterjob=\"false\"/>", markusDelete, 0},
        {"<markusrenderer/>", markusDelete, 1},
        // yes-no
        {"<hpglrenderer emulatethickpen=\"yes\"/>", thickPen, 1},
        {"<hpglrenderer emulatethickpen=\"true\"/>", thickPen, 0},
        {"<hpglrenderer/>", thickPen, 0},
    };
    TempDir dir;
    const QString file = dir.File(QStringLiteral("Mirentol32.cfg"));
    for (const ReadRuleCase& c : cases)
    {
        SCOPED_TRACE(c.body);
        QFile::remove(file);
        dir.Write(QStringLiteral("Mirentol32.cfg"), SettingsXml(c.body));
        // A fresh object for each case, so that no value can be left over from the case before.
        CProgramSettings s;
        ASSERT_TRUE(s.Load(file));
        EXPECT_EQ(c.get(s), c.expected);
    }
}

TEST(ProgramSettings, MissingTextsReadEmpty)
{
    TempDir dir;
    const QString file = dir.Write(
        QStringLiteral("Mirentol32.cfg"),
        SettingsXml("<tqs defaultscaleprinter=\"177\"/><markusrenderer laseraddress=\"10.0.0.2\"/>"));
    CProgramSettings s;
    ASSERT_TRUE(s.Load(file));
    // An attribute missing from an element that is present gives an empty text, while laseraddress
    // from the same file is read normally.
    EXPECT_TRUE(s.m_general.Language.isEmpty());
    EXPECT_TRUE(s.m_general.DbConnection.isEmpty());
    EXPECT_EQ(s.m_markusRenderer.LaserAddress, QStringLiteral("10.0.0.2"));
    EXPECT_TRUE(s.m_markusRenderer.TemplatePath.isEmpty());
}

TEST(ProgramSettings, PensAndSubstitutions)
{
    TempDir dir;
    // Each entry tests one rule. Pen numbers below 1 are dropped, and of two entries for pen 4 the
    // later one wins. A colour with too few digits becomes 0 but its pen stays. A substitution
    // needs an original character, yet may have no replacement, which then reads as empty text.
    const QString file = dir.Write(QStringLiteral("Mirentol32.cfg"), SettingsXml(R"(
        <hpglrenderer>
          <pen penidx="1" color="#FF8000"/>
          <pen penidx="2" color=" # ff8000"/>
          <pen penidx="3" color="#FF80"/>
          <pen penidx="0" color="#123456"/>
          <pen penidx="-1" color="#123456"/>
          <pen penidx="4" color="#000001"/>
          <pen penidx="4" color="#0000ff"/>
          <charsubstitution original="ä" substitution="ae"/>
          <charsubstitution original="" substitution="x"/>
          <charsubstitution original="ß"/>
        </hpglrenderer>)"));
    CProgramSettings s;
    ASSERT_TRUE(s.Load(file));
    // The map is constant, so looking up a pen with brackets returns a default value for a missing
    // one and does not insert it.
    const QMap<int, COLORREF> pens = s.m_hpglRenderer.PenColors;
    EXPECT_EQ(pens.keys(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(GetRValue(pens[1]), 255);
    EXPECT_EQ(GetGValue(pens[1]), 128);
    EXPECT_EQ(GetBValue(pens[1]), 0);
    // Pen 2 has blanks around the hash sign and still gives the same colour as pen 1.
    EXPECT_EQ(pens[2], pens[1]);
    EXPECT_EQ(pens[3], 0u);
    EXPECT_EQ(pens[4], RGB(0, 0, 255));
    const QMap<QString, QString> subs = s.m_hpglRenderer.CharSubstitutions;
    EXPECT_EQ(subs.size(), 2);
    EXPECT_EQ(subs.value(QString::fromUtf8("ä")), QStringLiteral("ae"));
    EXPECT_TRUE(subs.contains(QString::fromUtf8("ß")));
    EXPECT_TRUE(subs.value(QString::fromUtf8("ß")).isEmpty());

    // The colour was read in capitals and is written in small letters.
    ASSERT_TRUE(s.Save(file));
    EXPECT_TRUE(TestSupport::ReadFile(file).contains("color=\"#ff8000\""));

    // A second load from a shorter list keeps only what that file holds.
    dir.Write(
        QStringLiteral("Mirentol32.cfg"),
        SettingsXml("<hpglrenderer><charsubstitution original=\"o\" substitution=\"0\"/></hpglrenderer>"));
    // The maps are replaced, not merged: the earlier substitutions and the pens must be gone after
    // this load.
    ASSERT_TRUE(s.Load(file));
    EXPECT_EQ(s.m_hpglRenderer.CharSubstitutions,
              (QMap<QString, QString>{{QStringLiteral("o"), QStringLiteral("0")}}));
    EXPECT_TRUE(s.m_hpglRenderer.PenColors.isEmpty());
}

TEST(ProgramSettings, ParseSettingsColor)
{
    // Blanks and hash signs at the front and white space at the end are skipped, then exactly six
    // characters must remain, otherwise the colour is 0. A tab at the front is not skipped and
    // makes the text invalid. A character that is no hex digit counts as 0 in its place: in
    // "f-8g00" the pair "f-" is 0xF0 = 240 and "8g" is 0x80 = 128.
    struct
    {
        const char* text;
        COLORREF color;
    } const cases[] = {
        {"#FF8000", RGB(255, 128, 0)},
        {"# ff8000", RGB(255, 128, 0)},
        {"  ##ff8000 \t\r\n", RGB(255, 128, 0)},
        {"ff8000", RGB(255, 128, 0)},
        {"#0a0B0c", RGB(10, 11, 12)},
        {"#FF80", 0},
        {"#FF80000", 0},
        {"", 0},
        {"\t#ff8000", 0},
        {"#ffzz00", RGB(255, 0, 0)},
        {"#f-8g00", RGB(240, 128, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSettingsColor(QString::fromUtf8(c.text)), c.color) << c.text;
}

TEST(ProgramSettings, BadFilesLeaveTheDefaults)
{
    // The cases "cut short" and "unclosed" hold a readable language before the point where they
    // break. It must not be taken over, as a damaged file is rejected as a whole. The binary case
    // needs an explicit length because its first byte is zero, which would otherwise end the text.
    const struct
    {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"not XML", "Mirentol32 settings"},
        {"cut short", "<mirentol32-settings><tqs language=\"fr\" autologon=\"2\""},
        {"unclosed", "<mirentol32-settings><tqs language=\"fr\"/>"},
        {"other root", "<settings><tqs language=\"fr\" autologon=\"2\"/></settings>"},
        {"binary", QByteArray("\x00\x01\x02<mirentol32-settings/>", 24)},
    };
    TempDir dir;
    const QString file = dir.File(QStringLiteral("Mirentol32.cfg"));
    const CProgramSettings defaults;
    // Each rejected file is kept in a copy of its own; loaded again (the page filled again), the
    // same file is kept once.
    QStringList copies;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        dir.Write(QStringLiteral("Mirentol32.cfg"), c.content);
        // Changed settings make it visible that the failed Load restores the defaults.
        CProgramSettings s = ChangedSettings();
        EXPECT_FALSE(s.Load(file));
        ExpectSameSettings(s, defaults);
        // The second attempt on the same content must not create another copy, which the count
        // after the loop confirms.
        EXPECT_FALSE(s.Load(file));
        // The file is left as it was, and a copy beside it survives the next save.
        EXPECT_EQ(TestSupport::ReadFile(file), c.content);
        // Saving replaces the rejected file, so from here on its content exists only in the copy.
        EXPECT_TRUE(s.Save(file));
        // The first copy has no number and later ones count from 2: with one copy already in the
        // list the next name is Mirentol32.cfg_2.bad, and the sixth case ends at _6.
        copies << (copies.isEmpty() ? QStringLiteral("Mirentol32.cfg.bad")
                                    : QStringLiteral("Mirentol32.cfg_%1.bad").arg(copies.size() + 1));
        EXPECT_EQ(TestSupport::ReadFile(dir.File(copies.last())), c.content);
    }
    // An earlier file's copy stays as it was.
    EXPECT_EQ(QDir(dir.Path()).entryList({QStringLiteral("*.bad")}, QDir::Files).size(), copies.size());
    // Reading the copies again after the loop shows that none was overwritten by a later case.
    for (qsizetype i = 0; i < copies.size(); ++i)
        EXPECT_EQ(TestSupport::ReadFile(dir.File(copies[i])), cases[i].content) << qPrintable(copies[i]);
}

TEST(ProgramSettings, OneLogLineNamesTheBadFile)
{
    TempDir dir;
    CTraceLog* root = CTraceLog::GetInstance();
    const QByteArray log = QFile::encodeName(dir.File(QStringLiteral("settings.log")));
    // Without a log file the checks below could find nothing, so the test stops here if it cannot
    // be opened.
    ASSERT_EQ(root->OpenLogFile(log.constData(), 0, 0, 1, nullptr, 0, LOG_TRACE), 1) << "the trace log writes no file";
    // Each case states how many log lines may name its file and what such a line must contain. A
    // missing file is reported as well, while a good one leaves no line.
    const struct
    {
        const char* name;
        const char* content; // null: no file
        int lines;
        const char* problem;
    } cases[] = {
        {"broken.cfg", "<mirentol32-settings><tqs", 1, "line 1"},
        {"foreign.cfg", "<settings/>", 1, "kept in"},
        {"missing.cfg", nullptr, 1, "missing.cfg"},
        {"good.cfg", "<mirentol32-settings/>", 0, nullptr},
    };
    for (const auto& c : cases)
    {
        const QString file =
            c.content ? dir.Write(QLatin1String(c.name), c.content) : dir.File(QLatin1String(c.name));
        CProgramSettings s;
        // The return value is of no interest here, just the line that the call leaves in the log.
        s.Load(file);
    }
    // The log is closed before it is read, so that the file is complete.
    root->CloseLogFile();
    const QList<QByteArray> lines = TestSupport::ReadFile(QFile::decodeName(log)).split('\n');
    for (const auto& c : cases)
    {
        // The full path tells the cases apart, since the log collects the lines of all files
        // loaded above.
        const QByteArray path = QFile::encodeName(dir.File(QLatin1String(c.name)));
        int count = 0;
        for (const QByteArray& line : lines)
            if (line.contains(path))
            {
                ++count;
                EXPECT_TRUE(line.contains(c.problem)) << line.constData();
            }
        EXPECT_EQ(count, c.lines) << c.name;
    }
}

TEST(ProgramSettings, LegacyCodePageFileIsRead)
{
    // The bytes FC, DF and 80 do not form valid UTF-8 here. In Windows code page 1252 they are ü,
    // ß and the euro sign; the last one tells this code page from Latin-1, where 80 is a control
    // character. The literal is split after FC because the f that follows would be taken as
    // another hex digit.
    TempDir dir;
    // "Prüfstand" and "Maß" in the Windows Western code page, as older installations wrote them.
    const QString file = dir.Write(QStringLiteral("Mirentol32.cfg"),
                                   SettingsXml("<tqs language=\"de\" dbconnection=\"Pr\xFC"
                                               "fstand.udl\"/>"
                                               "<epsrenderer filename=\"Ma\xDF\x80.eps\"/>"));
    CProgramSettings s;
    ASSERT_TRUE(s.Load(file));
    EXPECT_EQ(s.m_general.DbConnection, QString::fromUtf8("Prüfstand.udl"));
    EXPECT_EQ(s.m_epsRenderer.FileName, QString::fromUtf8("Maß€.eps"));
    // Saved again, the file is UTF-8.
    ASSERT_TRUE(s.Save(file));
    // In UTF-8 the ü takes the two bytes C3 BC. The literal is split for the same reason as above.
    EXPECT_TRUE(TestSupport::ReadFile(file).contains("Pr\xC3\xBC"
                                                     "fstand.udl"));
}

TEST(ProgramSettings, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    const QString file = dir.File(QStringLiteral("Mirentol32.cfg"));
    CProgramSettings s = ChangedSettings();
    ASSERT_TRUE(s.Save(file));
    // Kept for comparison, because a save that fails must leave exactly these bytes.
    const QByteArray before = TestSupport::ReadFile(file);

    s.m_general.Language = QStringLiteral("de");
    {
        // The settings need far more than 64 bytes, so writing breaks off part of the way. The
        // limit is lifted at the end of the block, before the file is examined.
        FileSizeLimit limit(64);
        EXPECT_FALSE(s.Save(file));
    }
    EXPECT_EQ(TestSupport::ReadFile(file), before);
    // The old file must be the only one in the folder: a failed save may leave neither a partial
    // file nor a temporary one behind.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{QStringLiteral("Mirentol32.cfg")});

    // A folder that does not exist.
    EXPECT_FALSE(s.Save(dir.File(QStringLiteral("missing/Mirentol32.cfg"))));
    // The same object can be saved once the obstacle is gone, and the file then holds the language
    // changed before the failed attempts.
    EXPECT_TRUE(s.Save(file));
    CProgramSettings read;
    ASSERT_TRUE(read.Load(file));
    EXPECT_EQ(read.m_general.Language, QStringLiteral("de"));
}
} // namespace
