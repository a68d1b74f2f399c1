// The selection database's reads, the application's helpers and the main dialog with its device
// and substance pages on a selection database of three families: pictures, the float check, the
// description path, the fluid's checks when the page is left; screenshots of the dialog and pages.
#include "SelectionFixture.h"

#include "DastropeAboutDlg.h"
#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "DeviceFamilyListCtrl.h"
#include "DpxDb.h"
#include "PageConfiguration.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "PageSubstance.h"
#include "Resource.h"

#include "DialogLayoutCheck.h"
#include "FakeSelectionCore.h"
#include "PartnerEdition.h"
#include "SelectSubstanceDlg.h"
#include "SubstanceDlgHelper.h"
#include "TqsData.h"
#include "UnitComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace DastropeTest;
using TestSupport::DialogLayoutProblems;
using TestSupport::SaveScreenshot;

// Adds helpers for reading the recorded prompts and for setting the family selection. The answerer
// collects prompts from SetUp onwards, so a test that counts them for one step clears
// m_answerer.asked first.
class DastropeSelection : public SelectionFixture
{
protected:
    // Returns a copy in the order of asking, which stays as it is when the answerer's record is
    // cleared later.
    QStringList AskedTexts() const
    {
        QStringList texts;
        for (const Platform::PromptRequest& request : m_answerer.asked)
            texts.append(request.text);
        return texts;
    }
    // Sets the state of each row, not just the listed ones, so an empty list deselects everything.
    // Rows count from 0 while the fixture's family ids count from 1: row 2 is family 3.
    static void SelectOnly(CPageDevice* page, const QList<int>& rows)
    {
        QListWidget* list = page->FamilyList();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(rows.contains(i));
    }
};

// Family 3 has an empty German name and there is no French column, so both requests end at the
// English name. An id without a row gives an empty text instead.
TEST_F(DastropeSelection, FamilyTextsFallBackToEnglishAndRefuseOddColumns)
{
    EXPECT_EQ(g_dpxDb->GetFamilyName(1, QStringLiteral("de")), QStringLiteral("VX70"));
    EXPECT_EQ(g_dpxDb->GetFamilyName(3, QStringLiteral("de")), QStringLiteral("Unknown QR"));
    EXPECT_EQ(g_dpxDb->GetFamilyName(3, QStringLiteral("fr")), QStringLiteral("Unknown QR"));
    EXPECT_EQ(g_dpxDb->GetFamilyName(99, QStringLiteral("de")), QString());
    EXPECT_EQ(g_dpxDb->GetFamilyTip(2, QStringLiteral("de")), QStringLiteral("<b>VX72</b> en"));
    // Read as stored: the two masks of family 2 come back in one text, still joined by the
    // semicolon.
    EXPECT_EQ(g_dpxDb->GetDeviceFamilyField(QStringLiteral("VNumberMask"), 2), QStringLiteral("VX72*;VX75*"));
    // Column names from outside: only plain names, language codes of two lower-case letters.
    for (const char* column : {"Id] FROM [Messages] --", "en_name; DROP TABLE Messages", "", "1x"})
        EXPECT_EQ(g_dpxDb->GetDeviceFamilyField(QString::fromLatin1(column), 1), QString()) << column;
    // Unlike a refused column name, a refused language code does not give an empty text; the
    // family's name still comes back.
    for (const char* language : {"DE", "d", "de_name FROM DeviceFamilies --", "d'"})
        EXPECT_EQ(g_dpxDb->GetFamilyName(1, QString::fromLatin1(language)), QStringLiteral("VX70")) << language;
}

// The stored two-character sequences for line feed, tab and carriage return become control
// characters, while the unknown \x keeps its backslash. The quotes in the first key must reach the
// query as data for its row to be found.
TEST_F(DastropeSelection, MessageTextsResolveEscapesAndKeepQuotesOutOfTheSql)
{
    CDastropeApp& app = m_objects->App();
    const QString fallback = QStringLiteral("kein Statustext verfügbar");
    EXPECT_EQ(app.GetMessageText(QStringLiteral("Two \"quoted\" words"), QStringLiteral("de")),
              QStringLiteral("Eins\nZwei\tDrei\rVier \\x"));
    EXPECT_EQ(app.GetMessageText(QStringLiteral("Update_URL"), QStringLiteral("de")), QStringLiteral("https://update.example/de"));
    // A key that would close the literal finds nothing and gives the default text.
    EXPECT_EQ(app.GetMessageText(QStringLiteral("x\") OR (\"1\"=\"1"), QStringLiteral("de")), fallback);
    // The key exists in German only. Messages do not fall back to another language as family names
    // do; the default text comes instead.
    EXPECT_EQ(app.GetMessageText(QStringLiteral("Update_URL"), QStringLiteral("fr")), fallback);
    EXPECT_EQ(app.GetMessageText(QStringLiteral("Maker"), QStringLiteral("de")), QStringLiteral("TERVAN und Tervan und tervan"));
    // The partner edition replaces the maker's name in the spellings TERVAN and Tervan, and the
    // all lower-case one stays. The flag sits in the application object that the fixture builds
    // anew for each test, so it is not set back here.
    app.m_bPartnerEdition = 1;
    const QString partner = QString::fromLatin1(kPartnerCompanyName);
    EXPECT_EQ(app.GetMessageText(QStringLiteral("Maker"), QStringLiteral("de")),
              partner + QStringLiteral(" und ") + partner + QStringLiteral(" und tervan"));
    // A failing query: the default text as it stands.
    g_dpxDb->Close();
    EXPECT_EQ(app.GetMessageText(QStringLiteral("Maker"), QStringLiteral("de")), fallback);
}

// An unknown material and an unknown language both give a question mark, not an empty text; the
// last case shows that a valid id does not help when the language is refused.
TEST_F(DastropeSelection, FloatMaterialNames)
{
    CDastropeApp& app = m_objects->App();
    EXPECT_EQ(app.GetFloatMaterialName(QStringLiteral("de"), 5), QStringLiteral("Titan Grade 2"));
    EXPECT_EQ(app.GetFloatMaterialName(QStringLiteral("de"), 4711), QStringLiteral("?"));
    EXPECT_EQ(app.GetFloatMaterialName(QStringLiteral("' OR 1=1 --"), 5), QStringLiteral("?"));
}

TEST_F(DastropeSelection, DevicePageListsEveryFamilyAndWarnsOfABrokenPicture)
{
    // The list is filled and the pictures are loaded while the dialog is built, so the warning
    // about family 2 is already recorded when the constructor returns.
    CDastropeDlg dialog;
    CPageDevice* page = dialog.DevicePage();
    QListWidget* list = page->FamilyList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("VX70"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Unknown QR"));
    EXPECT_TRUE(list->item(0)->data(Qt::UserRole + 1).toBool());
    EXPECT_FALSE(list->item(1)->data(Qt::UserRole + 1).toBool());
    // The page starts with all families chosen, which is why the tests below set their own
    // selection first.
    EXPECT_EQ(list->selectedItems().size(), 3);
    EXPECT_EQ(list->iconSize(), QSize(123, 222));
    // A cell is larger than the icon by 20 across (143 - 123) and 30 down (252 - 222).
    EXPECT_EQ(list->gridSize(), QSize(143, 252));
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::CrossCursor);
    // Nothing was cleared since SetUp, so the count covers the start of the program as well: the
    // two families with a readable picture raise no prompt, and neither does the start.
    const QStringList asked = AskedTexts();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Die Graphik für das Gerät konnte nicht geladen werden!\nVX72/VX75"));
    // The float-material filter is there but hidden, on "Alle", without material 253.
    EXPECT_FALSE(page->FloatMaterials()->isVisibleTo(page));
    EXPECT_EQ(page->FloatMaterials()->itemData(0).toInt(), 0);
    for (int i = 0; i < page->FloatMaterials()->count(); ++i)
        EXPECT_NE(page->FloatMaterials()->itemData(i).toInt(), 253);
    EXPECT_GT(page->FloatMaterials()->count(), 5);

    // The electric-output button chooses the families with an mA output.
    SelectOnly(page, {1});
    page->OnElectricOutput();
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
    EXPECT_TRUE(list->item(2)->isSelected());
    // Leaving publishes the chosen families in three parallel lists.
    EXPECT_EQ(page->OnLeavePage(0), 0);
    // The same index means the same family in each list. Row 1 is not chosen, so family 3 moves up
    // to index 1, with its mask and type id at index 1 of the other two lists. The size is
    // asserted because indexing follows.
    ASSERT_EQ(g_selectedFamilies.size(), 2);
    EXPECT_EQ(g_selectedFamilies[1].Name, QStringLiteral("Unknown QR"));
    EXPECT_EQ(g_selectedFamilies[1].Id, 3);
    EXPECT_EQ(g_selectedVNumberMasks, (QStringList{QStringLiteral("VX70*"), QStringLiteral("QR99*")}));
    EXPECT_EQ(g_selectedTypeIds, (QStringList{QStringLiteral("4"), QStringLiteral("9")}));
}

// A family passes when one of its masks allows the material, and every chosen family has to pass.
// Material 0 stands for any, and an empty selection passes too.
TEST_F(DastropeSelection, ValidateSelectionNamesTheFloatMaterialsThatFit)
{
    CDastropeDlg dialog;
    CPageDevice* page = dialog.DevicePage();
    m_answerer.asked.clear();
    // The part that is the same in each message; the cases hold only the list that follows it.
    const QString intro = QStringLiteral("Dieses Programm unterstützt für die von Ihnen gewählten \nGeräte nur die folgenden "
                                         "Schwebekörper-Werkstoffe:\n\n");
    // Row 1 has the masks VX72* and VX75*. VX72 allows material 1, VX75 allows 1 and 5, so 5
    // passes through the second mask and 2 fails on both. The report then lists each mask without
    // its star, with its materials. With material 6 row 0 passes and only the masks of row 1 are
    // reported. A mask without known materials, as in row 2, does not block.
    const struct
    {
        const char* name;
        int material;
        QList<int> rows;
        bool valid;
        QString report; // empty: no message
    } cases[] = {
        {"any material", 0, {1}, true, {}},
        {"nothing chosen", 2, {}, true, {}},
        {"first mask fits", 1, {1}, true, {}},
        {"second mask fits", 5, {1}, true, {}},
        {"unknown mask passes", 2, {2}, true, {}},
        {"no mask fits",
         2,
         {1},
         false,
         QStringLiteral("\nVX72:\n\tEdelstahl 1.4404\n\nVX75:\n\tEdelstahl 1.4404\n\tTitan Grade 2\n")},
        {"one family fits, another not", 6, {0, 1}, false, QStringLiteral("\nVX72:\n\tEdelstahl 1.4404\n\nVX75:\n\tEdelstahl 1.4404\n\tTitan Grade 2\n")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_answerer.asked.clear();
        SelectOnly(page, c.rows);
        // The material is set in the document and not through the page's combo box, which is
        // hidden; ValidateSelection takes it from there.
        g_data->m_DeviceData.FloatMaterialId = c.material;
        EXPECT_EQ(page->ValidateSelection(), c.valid);
        const QStringList asked = AskedTexts();
        if (c.report.isEmpty())
        {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(QStringLiteral("|")).toStdString();
        }
        else
        {
            // Two masks of one family, or several families, still make a single prompt.
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0], intro + c.report) << asked[0].toStdString();
            EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("Achtung"));
        }
    }
}

TEST_F(DastropeSelection, DescriptionPathOfAFamily)
{
    const QString folder = QStringLiteral("/opt/bench/");
    // The placeholder becomes the program folder plus Data/, whether or not a separator follows
    // it: the second, third and fourth cases differ only in that. Backslashes turn into slashes, a
    // fragment after # is kept, and a web address passes unchanged. An empty entry gives
    // about:blank, so the result is never empty here.
    const struct
    {
        const char* stored;
        const char* path;
    } cases[] = {
        {"", "about:blank"},
        {"%DPX_DATA%\\docs\\vx70.pdf", "/opt/bench/Data/docs/vx70.pdf"},
        {"%DPX_DATA%/docs/vx70.pdf", "/opt/bench/Data/docs/vx70.pdf"},
        {"%DPX_DATA%vx70.pdf", "/opt/bench/Data/vx70.pdf"},
        {"C:\\Docs\\a.htm#part", "C:/Docs/a.htm#part"},
        {"https://www.example.com/vx70.pdf", "https://www.example.com/vx70.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveFamilyDescriptionPath(QString::fromUtf8(c.stored), folder), QString::fromUtf8(c.path)) << c.stored;
    // The stored paths of the fixture: German, else English, else none.
    EXPECT_EQ(g_dpxDb->GetFamilyDescription(1, QStringLiteral("de")), QStringLiteral("%DPX_DATA%\\docs\\vx70.pdf"));
    // The database read hands the path out as stored; placeholder and backslashes are dealt with
    // only by ResolveFamilyDescriptionPath. Family 3 has no German path and gets the English one.
    EXPECT_EQ(g_dpxDb->GetFamilyDescription(3, QStringLiteral("de")), QStringLiteral("Data/qr.htm#top"));
    EXPECT_EQ(g_dpxDb->GetFamilyDescription(2, QStringLiteral("de")), QString());
}

TEST(DastropeShowFile, TypeAndTargetOfEachPath)
{
    const struct
    {
        const char* path;
        bool ok;
        const char* type;
        const char* target;
    } cases[] = {
        {"about:blank", true, ".html", "about:blank"},
        {"/opt/Data/vx70.pdf", true, ".pdf", "/opt/Data/vx70.pdf"},
        {"/opt/Data/VX70.PDF", true, ".PDF", "/opt/Data/VX70.PDF"},
        {"/opt/Help/index.htm", true, ".htm", "file:///opt/Help/index.htm"},
        {"/opt/Help/index.html", true, ".html", "file:///opt/Help/index.html"},
        {"/opt/Help/index.htm#chapter", true, ".htm", "file:///opt/Help/index.htm#chapter"},
        {"/opt/Help/index.html#a.b", true, ".b", "/opt/Help/index.html#a.b"},
        {"/opt/v1.2/readme", true, ".2/readme", "/opt/v1.2/readme"},
        {"/opt/Help/readme", false, "", ""},
        {"readme", false, "", ""},
        {".profile", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases)
    {
        const ShowFileTarget target = ResolveShowFileTarget(QString::fromUtf8(c.path));
        EXPECT_EQ(target.ok, c.ok) << c.path;
        // A refused path is judged by ok alone; its type and target are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(target.type, QString::fromUtf8(c.type)) << c.path;
        EXPECT_EQ(target.target, QString::fromUtf8(c.target)) << c.path;
    }
}

TEST(DastropeCdRom, FolderOnAnOpticalDisc)
{
    // Laid out like the Linux mount table: device, mount point, file system type, options. A space
    // in a mount point is written there as the octal escape \040, so the reader has to decode it
    // before comparing it with a folder.
    const QByteArray mounts = "/dev/sda1 / ext4 rw 0 0\n"
                              "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                              "/dev/sr1 /media/dvd\\040disc udf ro 0 0\n"
                              "tmpfs /media/cdrom/overlay tmpfs rw 0 0\n";
    // The deepest mount point that holds the folder decides: /media/cdrom/overlay/x/ lies below
    // the disc but on the tmpfs, so it does not count. The match has to end at a path separator,
    // which keeps /media/cdromX apart from /media/cdrom, and a folder without its closing slash is
    // still found.
    const struct
    {
        const char* folder;
        bool onCd;
    } cases[] = {
        {"/media/cdrom/Dastrope/", true},  {"/media/cdrom", true},         {"/media/dvd disc/bin/", true},
        {"/media/cdromX/Dastrope/", false}, {"/media/cdrom/overlay/x/", false}, {"/opt/Dastrope/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFolderOnCdRom(QString::fromUtf8(c.folder), mounts), c.onCd) << c.folder;
    // Without a mount table no folder counts as being on a disc.
    EXPECT_FALSE(IsFolderOnCdRom(QStringLiteral("/media/cdrom/"), QByteArray()));
}

// One text holds customer, reference and tag number, separated by \r\n. The split drops a closing
// line that begins with the tag label, takes the last remaining line as the reference and leaves
// the rest to the customer. A single line is all customer.
TEST(DastropeSubstanceText, CustomerTextSplitAndJoin)
{
    const QString tag = QStringLiteral("Tag-Nr:");
    // In the third case below, four lines lose the tag line, Anfrage 12 becomes the reference and
    // two lines stay with the customer. In the fourth the empty line keeps the place of the
    // reference; without it the customer would be followed directly by the tag line.
    const struct
    {
        const char* text;
        const char* customer;
        const char* reference;
    } split[] = {
        {"Meier GmbH", "Meier GmbH", ""},
        {"Meier GmbH\r\nAnfrage 12", "Meier GmbH", "Anfrage 12"},
        {"Meier GmbH\r\nHalle 3\r\nAnfrage 12\r\nTag-Nr: FT-101", "Meier GmbH\r\nHalle 3", "Anfrage 12"},
        {"Meier GmbH\r\n\r\nTag-Nr: FT-101", "Meier GmbH", ""},
        {"  Meier  \r\n  Ref  ", "Meier", "Ref"},
        {"", "", ""},
    };
    for (const auto& c : split)
    {
        QString customer;
        QString reference;
        SplitCustomerText(QString::fromUtf8(c.text), tag, &customer, &reference);
        EXPECT_EQ(customer, QString::fromUtf8(c.customer)) << c.text;
        EXPECT_EQ(reference, QString::fromUtf8(c.reference)) << c.text;
    }
    // An empty tag number adds no line, not even the bare label.
    EXPECT_EQ(JoinCustomerText(QStringLiteral("Meier"), QStringLiteral("Ref"), tag, QString()), QStringLiteral("Meier\r\nRef"));
    const QString joined = JoinCustomerText(QStringLiteral("Meier\r\nHalle 3"), QStringLiteral("Ref"), tag, QStringLiteral("FT-1"));
    EXPECT_EQ(joined, QStringLiteral("Meier\r\nHalle 3\r\nRef\r\nTag-Nr: FT-1"));
    QString customer;
    QString reference;
    // Splitting the joined text gives back the same customer and reference, including a customer
    // of two lines. The tag number is not returned.
    SplitCustomerText(joined, tag, &customer, &reference);
    EXPECT_EQ(customer, QStringLiteral("Meier\r\nHalle 3"));
    EXPECT_EQ(reference, QStringLiteral("Ref"));
}

// The limits themselves are still in range: 73 K, 673 K and 600 bar pass, while 72.9, 673.1 and
// 600.1 do not. Temperature and pressure are judged independently, so the last case sets both
// flags.
TEST(DastropeSubstanceText, OperatingRangeBoundaries)
{
    const struct
    {
        double kelvin;
        double barAbs;
        bool temperatureOut;
        bool pressureOut;
    } cases[] = {
        {73.0, 1.0, false, false}, {72.9, 1.0, true, false},  {673.0, 600.0, false, false},
        {673.1, 1.0, true, false}, {293.0, 600.1, false, true}, {50.0, 700.0, true, true},
    };
    for (const auto& c : cases)
    {
        SubstanceData s;
        s.Temperature.NormValue = c.kelvin;
        s.Pressure.NormValue = c.barAbs;
        // Density, viscosity and a flow are filled in so that the check finds the data complete
        // and only the range flags vary.
        s.Density.NormValue = 1.0;
        s.Viscosity.NormValue = 1.0;
        FlowData flow;
        flow.MaxFlow.NormValue = 100.0;
        flow.MaxFlow.ConversionFactor = 1.0;
        const SubstanceCheck check = CheckSubstanceForResults(s, flow);
        EXPECT_FALSE(check.incomplete);
        EXPECT_FALSE(check.flowMissing);
        EXPECT_EQ(check.temperatureOutOfRange, c.temperatureOut) << c.kelvin;
        EXPECT_EQ(check.pressureOutOfRange, c.pressureOut) << c.barAbs;
    }
    // Both shortcomings are reported together; a missing flow is not hidden by an incomplete
    // substance.
    SubstanceData empty;
    FlowData noFlow;
    const SubstanceCheck check = CheckSubstanceForResults(empty, noFlow);
    EXPECT_TRUE(check.incomplete);
    EXPECT_TRUE(check.flowMissing);
}

// Data goes from the document into the controls in OnEnterPage and back in OnLeavePage, so the
// test changes the document before entering. OnLeavePage takes the direction, here 2 for back and
// 0 for on to the results, and returns 0 to let go or 1 to stay.
TEST_F(DastropeSelection, SubstancePageChecksOnlyOnTheWayToTheResults)
{
    CDastropeDlg dialog;
    CPageSubstance* page = dialog.SubstancePage();
    CalculationData& calculation = g_data->m_Calculations[0];
    // Water at 20 °C without a flow.
    SetWaterDefaults(&calculation, 0, false);
    calculation.Substance[0].Aggregate = AGGREGATE_LIQUID;
    calculation.Flow[0].MaxFlow.Value = 0.0;
    // The customer text carries the reference and the tag number as well. The tag matches the
    // device's TagNo, so that leaving the page can put the same text together again.
    g_data->m_Commission.Customer = QStringLiteral("Meier GmbH\r\nAnfrage 12\r\nTag-Nr: FT-7");
    g_data->m_Devices.first().TagNo = QStringLiteral("FT-7");
    ASSERT_TRUE(dialog.SetActivePage(page));
    page->OnEnterPage();
    EXPECT_EQ(Controls::GetDlgItem<QLineEdit>(page, CPageSubstance::IDC_REFERENCE)->text(), QStringLiteral("Anfrage 12"));
    m_answerer.asked.clear();
    // Back to the devices: no check.
    EXPECT_EQ(page->OnLeavePage(2), 0);
    EXPECT_TRUE(m_answerer.asked.isEmpty());
    // Index 1 of the same calculation holds water as well, although the test filled only index 0.
    EXPECT_EQ(g_data->m_Calculations[0].Substance[1].Name, QStringLiteral("Wasser / Water"));
    EXPECT_EQ(g_data->m_Calculations[0].Flow[1].VolumeReference, 2);
    // On to the results: the flow is missing.
    EXPECT_EQ(page->OnLeavePage(0), 1);
    ASSERT_EQ(m_answerer.asked.size(), 1);
    // Only the end of the message is compared, as other text stands before it.
    EXPECT_TRUE(m_answerer.asked[0].text.endsWith(QStringLiteral("Bitte geben Sie einen Durchflusswert ein.")))
        << m_answerer.asked[0].text.toStdString();
    EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("DASTROPE: Fehler"));
    // With a flow but at 700 K: the selection database's texts, and the page stays.
    auto* flow = Controls::GetDlgItem<QLineEdit>(page, CPageSubstance::IDC_MAX_FLOW);
    flow->setText(QStringLiteral("100"));
    auto* temperature = Controls::GetDlgItem<QLineEdit>(page, CPageSubstance::IDC_TEMPERATURE);
    m_answerer.asked.clear();
    calculation.Substance[0] = g_data->m_Calculations[0].Substance[0];
    SetWaterDefaults(&g_data->m_Calculations[0], 0, false);
    g_data->m_Calculations[0].Substance[0].Aggregate = AGGREGATE_LIQUID;
    // 426.85 °C is 700 K (426.85 + 273.15), above the limit of 673 K.
    g_data->m_Calculations[0].Substance[0].Temperature.Value = 426.85;
    g_data->m_Calculations[0].Flow[0].MaxFlow.Value = 100.0;
    page->OnEnterPage();
    EXPECT_FALSE(temperature->text().isEmpty());
    EXPECT_EQ(page->OnLeavePage(0), 1);
    ASSERT_EQ(m_answerer.asked.size(), 1) << AskedTexts().join(QStringLiteral("|")).toStdString();
    // The range message and the contact line are joined by a blank line. The pressure is in range,
    // so its text is left out. The caption is a warning here, where the missing flow above was an
    // error, but both keep the page.
    EXPECT_EQ(m_answerer.asked[0].text, QStringLiteral("Temperatur ausserhalb\n\nBitte Vertrieb fragen"));
    EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("DASTROPE: Achtung"));
    // At 20 °C it goes on.
    g_data->m_Calculations[0].Substance[0].Temperature.Value = 20.0;
    // Entering again loads the new temperature into its field; otherwise leaving would write the
    // old 426.85 back.
    page->OnEnterPage();
    m_answerer.asked.clear();
    EXPECT_EQ(page->OnLeavePage(0), 0) << AskedTexts().join(QStringLiteral("|")).toStdString();
    EXPECT_TRUE(m_answerer.asked.isEmpty());
    EXPECT_EQ(g_data->m_Devices.first().TagNo, QStringLiteral("FT-7"));
    // The page has put customer, reference and tag number together again, with the same \r\n
    // separators as at the start.
    EXPECT_EQ(g_data->m_Commission.Customer, QStringLiteral("Meier GmbH\r\nAnfrage 12\r\nTag-Nr: FT-7"));
}

TEST_F(DastropeSelection, MainDialogButtonsMenuAndScreenshots)
{
    CDastropeDlg dialog;
    // A set size and a normal window state keep the screenshots at one size.
    dialog.resize(1100, 760);
    dialog.setWindowState(Qt::WindowNoState);
    dialog.show();
    QApplication::processEvents();
    // Ten buttons without the tutorial; page buttons form the checked group.
    EXPECT_EQ(dialog.ToolBar()->ButtonCount(), 10);
    EXPECT_TRUE(dialog.ToolBar()->IsButtonChecked(Dastrope::ID_PAGE_DEVICE));
    // MenuAction gives nullptr for a command without a menu entry, so this is how an absent entry
    // is recognised.
    EXPECT_EQ(dialog.MenuAction(Dastrope::ID_SHOW_CHANGELOG), nullptr);
    EXPECT_NE(dialog.MenuAction(Dastrope::ID_SUPPORT_EMAIL), nullptr);
    EXPECT_FALSE(dialog.ToolBar()->IsButtonEnabled(Dastrope::ID_FILE_SAVE_XML)) << "no device chosen at the start";
    // One call switches toolbar and menu together, so both are looked at.
    dialog.EnableResultCommands(false);
    EXPECT_FALSE(dialog.ToolBar()->IsButtonEnabled(Dastrope::ID_HANDOVER));
    EXPECT_FALSE(dialog.ToolBar()->IsButtonEnabled(Dastrope::ID_FILE_SAVE_XML));
    EXPECT_FALSE(dialog.MenuAction(Dastrope::ID_FILE_SAVE_XML)->isEnabled());
    dialog.EnableResultCommands(true);
    EXPECT_TRUE(dialog.ToolBar()->IsButtonEnabled(Dastrope::ID_HANDOVER));
    EXPECT_TRUE(SaveScreenshot(&dialog, QStringLiteral("Dastrope_MainDialog_Devices")));

    // The results button on the device page: the device page is asked and lets go (any material).
    dialog.OnCommand(Dastrope::ID_PAGE_RESULTS);
    EXPECT_EQ(dialog.CurrentPage(), static_cast<CDastropePage*>(dialog.ResultsPage()));
    EXPECT_TRUE(dialog.ToolBar()->IsButtonChecked(Dastrope::ID_PAGE_RESULTS));
    EXPECT_TRUE(SaveScreenshot(&dialog, QStringLiteral("Dastrope_MainDialog_Results")));
    // Back follows the order of the pages and not the path taken: the results were reached
    // straight from the device page, yet the page before them is the substance page.
    dialog.OnBack();
    EXPECT_EQ(dialog.CurrentPage(), static_cast<CDastropePage*>(dialog.SubstancePage()));
    QApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(&dialog, QStringLiteral("Dastrope_MainDialog_Substance")));
    EXPECT_TRUE(SaveScreenshot(dialog.SubstancePage(), QStringLiteral("Dastrope_PageSubstance")));
    // Its lists speak in this program's own texts.
    const struct
    {
        int id;
        QStringList entries;
    } lists[] = {
        {CPageSubstance::IDC_AGGREGATE,
         {QStringLiteral("flüssig"), QStringLiteral("gasförmig"), QStringLiteral("flüssig (Standard)"),
          QStringLiteral("gasförmig (Standard)")}},
        {CPageSubstance::IDC_PRESSURE_REFERENCE, {QStringLiteral("über"), QStringLiteral("abs."), QStringLiteral("unter")}},
        {CPageSubstance::IDC_DENSITY_REFERENCE, {QStringLiteral("normal"), QStringLiteral("betrieb")}},
        {CPageSubstance::IDC_FLOW_TYPE, {QStringLiteral("Massedurchfluss"), QStringLiteral("Volumendurchfluss")}},
        {CPageSubstance::IDC_FLOW_REFERENCE, {QStringLiteral("normal"), QStringLiteral("betrieb")}},
    };
    // Each list is compared as a whole, so a missing, additional or reordered entry fails as well.
    for (const auto& list : lists)
    {
        auto* combo = Controls::GetDlgItem<QComboBox>(dialog.SubstancePage(), list.id);
        ASSERT_NE(combo, nullptr) << list.id;
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        EXPECT_EQ(entries, list.entries) << list.id;
    }
    // The hand-over button shows no page.
    dialog.OnCommand(Dastrope::ID_HANDOVER);
    EXPECT_EQ(dialog.CurrentPage(), static_cast<CDastropePage*>(dialog.SubstancePage()));
    dialog.OnCommand(Dastrope::ID_PAGE_CONFIGURATION);
    EXPECT_EQ(dialog.CurrentPage(), static_cast<CDastropePage*>(dialog.ConfigurationPage()));
    EXPECT_TRUE(SaveScreenshot(&dialog, QStringLiteral("Dastrope_MainDialog_Configuration")));
    dialog.OnCommand(Dastrope::ID_PAGE_DEVICE);
    EXPECT_TRUE(SaveScreenshot(dialog.DevicePage(), QStringLiteral("Dastrope_PageDevice")));
    // Each page at its design size holds its controls.
    QStringList problems;
    {
        // Separate pages are used because those in the dialog follow its size of 1100 by 760. They
        // live only in this block, so that their windows are gone before the keyboard checks below
        // need the focus.
        CPageSubstance substance;
        CPageDevice device;
        for (CDastropePage* page : {static_cast<CDastropePage*>(&substance), static_cast<CDastropePage*>(&device)})
        {
            page->Create();
            page->resize(page->GetDesignSize());
            page->show();
            // Showing the page and handling its events settles the geometry of the controls before
            // it is measured.
            QApplication::processEvents();
            problems += DialogLayoutProblems(page);
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();

    // Return moves on like Tab, Escape leaves the dialog open.
    dialog.OnCommand(Dastrope::ID_PAGE_SUBSTANCE);
    QApplication::processEvents();
    auto* tag = Controls::GetDlgItem<QLineEdit>(dialog.SubstancePage(), CPageSubstance::IDC_TAG_NO);
    // Keyboard focus needs an active window, and activation arrives through the event loop. The
    // assertion on the focus below makes sure that the key press starts from the tag field.
    dialog.activateWindow();
    tag->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(dialog.focusWidget(), tag);
    QTest::keyClick(tag, Qt::Key_Return);
    EXPECT_NE(dialog.focusWidget(), tag);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());

    CDastropeAboutDlg about(&dialog);
    // Shown with show and not exec, which would block the test until somebody closed the dialog.
    about.show();
    EXPECT_TRUE(SaveScreenshot(&about, QStringLiteral("Dastrope_About")));
    dialog.close();
}

// In a single-line field Return moves the focus on, so the second word lands in another control;
// in a multi-line field it stays and starts a new line.
TEST_F(DastropeSelection, ReturnInAMultiLineEditStartsANewLine)
{
    CDastropeDlg dialog;
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    // The order matters: the step from the settings to the substance page is what stores the
    // contact and the extra text checked at the end, and the customer comes before the tag number
    // so that TagNo is still empty when it is checked.
    const struct
    {
        const char* what;
        unsigned int page;
        int id;
        bool newLine;
    } cases[] = {
        {"e-mail", Dastrope::ID_PAGE_CONFIGURATION, CPageConfiguration::IDC_EMAIL, false},
        {"contact", Dastrope::ID_PAGE_CONFIGURATION, CPageConfiguration::IDC_CONTACT, true},
        {"extra text", Dastrope::ID_PAGE_CONFIGURATION, CPageConfiguration::IDC_EXTRA_TEXT, true},
        {"customer", Dastrope::ID_PAGE_SUBSTANCE, CPageSubstance::IDC_CUSTOMER, true},
        {"tag number", Dastrope::ID_PAGE_SUBSTANCE, CPageSubstance::IDC_TAG_NO, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        dialog.OnCommand(c.page);
        QApplication::processEvents();
        QWidget* edit = Platform::FindControl(dialog.CurrentPage(), c.id);
        ASSERT_NE(edit, nullptr);
        // Either kind of edit may already hold text from the settings or the document, so it is
        // emptied before typing.
        if (auto* multi = qobject_cast<QPlainTextEdit*>(edit))
            multi->clear();
        else
            qobject_cast<QLineEdit*>(edit)->clear();
        edit->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(dialog.focusWidget(), edit);
        QTest::keyClicks(edit, QStringLiteral("Zeile1"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Typed into whichever control has the focus after Return, as a user's keys would be.
        QTest::keyClicks(dialog.focusWidget(), QStringLiteral("Zeile2"));
        // Both kinds of edit are read through one function; toPlainText gives line breaks as \n,
        // which is why the expected text has no \r.
        auto text = [](QWidget* control) {
            if (auto* multi = qobject_cast<QPlainTextEdit*>(control))
                return multi->toPlainText();
            return qobject_cast<QLineEdit*>(control)->text();
        };
        EXPECT_EQ(dialog.focusWidget() == edit, c.newLine);
        EXPECT_EQ(text(edit), c.newLine ? QStringLiteral("Zeile1\nZeile2") : QStringLiteral("Zeile1"));
        if (c.id == CPageSubstance::IDC_CUSTOMER)
        {
            // Both lines are the customer's; the tag number stays as it was.
            EXPECT_EQ(dialog.SubstancePage()->OnLeavePage(2), 0);
            // The break typed by the user stays a plain \n, while the \r\n behind the second line
            // is the separator in front of the reference. This difference keeps both lines with
            // the customer.
            EXPECT_TRUE(g_data->m_Commission.Customer.startsWith(QStringLiteral("Zeile1\nZeile2\r\n")))
                << g_data->m_Commission.Customer.toStdString();
            EXPECT_TRUE(g_data->m_Devices.first().TagNo.isEmpty());
        }
    }
    // Leaving the settings (for the substance page) stored both lines of the contact and of the
    // extra text.
    EXPECT_EQ(g_settings->m_salesContact, QStringLiteral("Zeile1\nZeile2"));
    EXPECT_EQ(g_settings->m_reportExtraText, QStringLiteral("Zeile1\nZeile2"));
    dialog.close();
}

TEST_F(DastropeSelection, AGasFromTheSubstanceDatabaseIsTakenAtOperatingConditions)
{
    // Nitrogen at 20 °C and 5 bar gauge, 10 m³/h at normal conditions: some 12.5 kg/h.
    CDastropeDlg dialog;
    CPageSubstance* page = dialog.SubstancePage();
    ASSERT_TRUE(dialog.SetActivePage(page));
    QApplication::processEvents(); // the page is entered
    CSubstanceDlgHelper& helper = page->Helper();
    // Selections made through the helper are followed by a direct call of the change handler, here
    // and for the flow type below.
    helper.SelectAggregate(AGGREGATE_GAS);
    page->OnAggregateChanged();
    // Only the beginning of the name is entered; the selection has to bring back the full name
    // Stickstoff.
    Controls::GetDlgItem<QLineEdit>(page, CPageSubstance::IDC_NAME)->setText(QStringLiteral("Stick"));
    Controls::GetDlgItem<QLineEdit>(page, CPageSubstance::IDC_TEMPERATURE)->setText(QStringLiteral("20"));
    helper.SelectTemperatureUnit(1);
    Controls::GetDlgItem<QLineEdit>(page, CPageSubstance::IDC_PRESSURE)->setText(QStringLiteral("5"));
    helper.SelectPressureUnit(2);
    helper.SelectPressureType(PRESSURE_GAUGE);
    helper.SelectFlowType(2);
    // The flow type is settled before a flow unit is picked, since a volume unit such as m³/h
    // belongs to the volume flow.
    helper.OnFlowTypeChanged(0);
    helper.SelectFlowState(1);
    Controls::GetDlgItem<QLineEdit>(page, CPageSubstance::IDC_MAX_FLOW)->setText(QStringLiteral("10"));
    ASSERT_GE(helper.SelectFlowUnit(7), 0) << "m³/h";
    page->UpdateSubstanceValues();
    // Registered beforehand, because OnSelectSubstance runs a modal dialog and does not return
    // until it is closed. The callback checks the status and then closes the dialog by its button.
    TestSupport::OnceModalShown([](QDialog* d) {
        auto* select = qobject_cast<CSelectSubstanceDlg*>(d);
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(select->GetStatusText(), QStringLiteral("Berechnung erfolgreich"));
        qobject_cast<QPushButton*>(Platform::FindControl(d, 1))->click();
    });
    page->OnSelectSubstance(QStringLiteral("Medium"));
    EXPECT_EQ(Controls::GetDlgItem<QLineEdit>(page, CPageSubstance::IDC_NAME)->text(), QStringLiteral("Stickstoff"));
    // The table's density at 20 °C and 5 bar gauge is the operating density.
    EXPECT_EQ(Controls::GetDlgItem<QComboBox>(page, CPageSubstance::IDC_DENSITY_REFERENCE)->currentData().toInt(), 2);
    // Leaving the page writes the controls into the document and computes the norm values that are
    // read below.
    ASSERT_EQ(page->OnLeavePage(0), 0) << AskedTexts().join(QStringLiteral("|")).toStdString();
    const CalculationData& calculation = g_data->m_Calculations[0];
    EXPECT_EQ(calculation.Substance[0].DensityReference, 2);
    // Nitrogen has about 1.25 kg/m³ at normal conditions, so 10 m³/h give 12.5 kg/h. Multiplying
    // the normal volume by the operating density, near 6.9 kg/m³ at this pressure, would give
    // about 69, so the result shows that the two references are kept apart.
    EXPECT_NEAR(calculation.Flow[0].MaxFlow.NormValue, 12.5, 0.1);
    // The core is told so.
    dialog.OnNext();
    ASSERT_EQ(dialog.CurrentPage(), static_cast<CDastropePage*>(dialog.ResultsPage()));
    QApplication::processEvents();
    // The cast gives null if the results page works with another core. The count is checked before
    // the value is read, because operator[] would add a missing input with a default value.
    auto* core = dynamic_cast<CFakeSelectionCore*>(dialog.ResultsPage()->Core());
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->inputs.count("IsRhoStandard"), 1u);
    EXPECT_FALSE(core->inputs["IsRhoStandard"].GetBool());
    // The core gets the operating density in the norm unit, the same number as in the document,
    // and the flag above tells it not to take it for a standard density.
    EXPECT_NEAR(core->inputs["rho"].GetDouble(), calculation.Substance[0].Density.NormValue, 1e-12);
}

// The fluid page's unit lists show in red the units that the output signal of the document's device
// cannot carry, as the program database says; without an output signal none is red.
TEST_F(DastropeSelection, UnitsTheOutputSignalCannotCarryAreRed)
{
    CDastropeDlg dialog;
    CPageSubstance* page = dialog.SubstancePage();
    ASSERT_TRUE(dialog.SetActivePage(page));
    QApplication::processEvents();
    // Collects the texts of the red units in list order, so the comparisons below fix the order as
    // well.
    auto red = [page](int id) {
        auto* list = Controls::GetDlgItem<CUnitComboBox>(page, id);
        QStringList units;
        for (int i = 0; list && i < list->count(); ++i)
            if (list->IsUnitUnfitting(i))
                units << list->itemText(i);
        return units;
    };
    const int lists[] = {CPageSubstance::IDC_DENSITY_UNIT, CPageSubstance::IDC_VISCOSITY_UNIT,
                         CPageSubstance::IDC_TEMPERATURE_UNIT, CPageSubstance::IDC_PRESSURE_UNIT,
                         CPageSubstance::IDC_FLOW_UNIT};
    // The new document has no output signal, so this is the state without any restriction.
    for (int id : lists)
        EXPECT_EQ(red(id), QStringList()) << id;
    // A TavorD output: degrees Celsius and kelvin only.
    g_data->m_DeviceData.OutputSignalId = 5;
    // The page is neither entered again nor refreshed after the change of the signal, so the list
    // has to look at the document's current output signal when it is asked.
    EXPECT_EQ(red(CPageSubstance::IDC_TEMPERATURE_UNIT), QStringList({QStringLiteral("°F"), QStringLiteral("°R")}));
    g_data->m_DeviceData.OutputSignalId = 0;
    dialog.close();
}
