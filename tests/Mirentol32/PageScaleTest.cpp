// The scale page, its output configuration and the scale editor, driven as an operator would on a
// document of three devices and two calculations: the sub-page switch, the master device, the
// fields and standard variables, the flow and SKT values, the layers and object properties, and
// the outputs (EPS read by Ghostscript, a job taken by the scripted marking controller, a PDF
// print), with pictures of every page.
#include "ShellFixture.h"

#include "ControlsLanguage.h"
#include "DialogLayoutCheck.h"
#include "LanguageCheck.h"
#include "MessageBeep.h"
#include "DocumentFileDialog.h"
#include "DoubleFormat.h"
#include "FobaDocument.h"
#include "PdfTools.h"
#include "GridCtrl.h"
#include "MarkUsPeer.h"
#include "PageScale.h"
#include "ProcessObjects.h"
#include "PrinterSettings.h"
#include "ProgramSettings.h"
#include "PtyPlotter.h"
#include "TqsReport.h"
#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScalePanel.h"
#include "ScaleRendererHpgl.h"
#include "ScaleRendererMarkUs.h"
#include "ScaleTestSupport.h"
#include "SerialDriverScope.h"
#include "ScaleText.h"
#include "TqsData.h"
#include "WinAppEx.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ShellTest;

// A page that refuses to be entered (its setData fails).
class RefusingScalePage : public CDialogPage
{
public:
    // The id is just a number for the page, and there is no parent, so a test can keep this page
    // on its stack without a widget deleting it a second time.
    RefusingScalePage() : CDialogPage(999, nullptr) {}
    int setData() override { return 0; }
};

// Fixture for the tests of the scale page. SetUp prepares the global document, a private folder of
// scale definitions and recorded answers to prompts; Page() builds the page on first use. A test
// may therefore change g_data and g_settings first, then call Enter(), act as the operator through
// Choose() and Type(), and compare the document, the grids and the questions kept in m_answerer.
// Values typed on the page and values in the document meet at entering and leaving, so the order
// of these calls matters.
class ScalePageTest : public testing::Test
{
protected:
    // The process objects are made first and the document is filled last, because MakeDocument
    // writes through g_data. The prompt and file dialog answers are in place before that, so
    // nothing can stop the run by waiting for an operator.
    void SetUp() override
    {
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        // The tests compare German list entries and messages word for word, such as "nur Skala",
        // so the language is fixed here and does not depend on the machine.
        Controls::SetLanguage(QStringLiteral("de"));
        // The C locale gives a decimal point, which expectations like "95.0" and typed values like
        // "1.5" rely on.
        SetNumberLocale(QLocale::c());
        // The folder must exist before the copying, as QFile::copy creates no directories. The
        // tests work on copies because some of them write into the folder: OnSave leaves
        // "Neue-Skala.skl" there and another test adds "Zeilen.ska".
        QDir().mkpath(m_folder.File(QStringLiteral("Scales")));
        for (const QString& name : QDir(BinFolder() + QStringLiteral("Scales")).entryList(QDir::Files))
            QFile::copy(BinFolder() + QStringLiteral("Scales/") + name, ScaleFolder() + name);
        // Prompts get the answer No and are kept in "asked". A test that needs other answers
        // installs its own answerer in an inner scope.
        m_answerer = std::make_unique<RecordingAnswerer>(false);
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(m_answerer.get());
        // File dialogs are cancelled unless a test answers them.
        m_previousFiles = InstallDocumentFileAnswerer([](const DocumentFileRequest&) { return QString(); });
        MakeDocument();
    }
    void TearDown() override
    {
        // The page goes before its host. The host is its Qt parent and would delete the page as a
        // child, after which m_page would delete it again.
        m_page.reset();
        m_host.reset();
        // Ends the scope before the answerer it points to is destroyed with the fixture's members.
        m_scope.reset();
        InstallDocumentFileAnswerer(m_previousFiles);
        Controls::SetLanguage(QString());
        // The process objects go last, after the page that worked on them.
        m_objects.reset();
    }

    // The path ends in a slash because callers append a file name to it directly.
    QString ScaleFolder() const { return m_folder.File(QStringLiteral("Scales/")); }

    // Order 4711, two calculations with five flows each, three devices; device 0 uses "VX_Zeiger".
    void MakeDocument()
    {
        CTqsData& d = *g_data;
        // The new document brings calculation 0 and device 0 along. One AddCalculation and two
        // AddDevice calls below therefore make two calculations and three devices.
        d.NewDocument(false);
        d.m_Commission.PaNo = QStringLiteral("4711");
        d.m_Commission.VkNo = QStringLiteral("4711");
        d.m_Calculations[0].Name = QStringLiteral("Wasser");
        d.AddCalculation(&d.m_Calculations[0]);
        d.m_Calculations[1].Name = QStringLiteral("Luft");
        for (int c = 0; c < 2; ++c)
        {
            InitResultRows(&d.m_Calculations[c].Results, 5);
            // Calculation 0 gets the flows 100, 80, 60, 40, 20 and calculation 1 gets twice that:
            // 200, 160, 120, 80, 40. The different numbers show which calculation a flow was taken
            // from.
            for (int r = 0; r < 5; ++r)
                d.m_Calculations[c].Results.ResultData[r].FlowSubstance = (c + 1) * (100 - 20 * r);
        }
        d.AddDevice(nullptr);
        d.AddDevice(nullptr);
        // Device 0 is the master, from which the later devices take file, calculation and flows.
        // Tests of later devices change this index before they enter the page.
        d.m_CurrentDevice = 0;
        ScaleSettings& s = d.m_Devices[0].Scale;
        s.ScaleDefinitionFile = QStringLiteral("VX_Zeiger");
        // No id is recorded, so the definition goes by its file name. An id the bench does not
        // know, like 4711 in a later test, makes the page complain on entry.
        s.ScaleDefinitionId = -1;
        s.AutoSelectSubdivisions = 0;
        // An index into m_Calculations; -1 means no calculation, which the page shows as "nur
        // Skala".
        s.ScaleData[0].CalculationIdx = 0;
        s.ScaleData[0].NumSubdivisions = 5;
        // The same five flows as the results of calculation 0. Flows and SKT values belong
        // together by position: 100 with 95, 80 with 75 and so on. Both lists fall strictly and
        // the SKT values lie between 0 and 100, so CheckValues has nothing to object to.
        s.ScaleData[0].FlowValues = {100, 80, 60, 40, 20};
        s.ScaleData[0].SktValues = {95, 75, 55, 35, 15};
        s.Variables[QStringLiteral("TAG_NO")] = QStringLiteral("FIC-100");
        s.Variables[QStringLiteral("MEDIUM")] = QStringLiteral("Wasser");
        s.Variables[QStringLiteral("KOM_NO")] = QStringLiteral("4711.001");
        // The tag is kept in two places, the device and its TAG_NO variable. They agree here, and
        // a test that wants another tag sets both.
        d.m_Devices[0].TagNo = QStringLiteral("FIC-100");
        for (int device : {1, 2})
            d.m_Devices[device].Scale.AutoSelectSubdivisions = 0;
    }

    CPageScale& Page()
    {
        // Created on the first call, so that a test can still set up settings, documents and
        // definition files before it. After m_page and m_host are reset, the next call builds a
        // new page with a new editor.
        if (!m_page)
        {
            m_host = std::make_unique<QWidget>();
            m_page = std::make_unique<CPageScale>(m_host.get());
            // Done before Create, so the editor already works with the test's copies when its
            // window is made.
            m_page->scaleEditor.SetScaleFolder(ScaleFolder());
            m_host->resize(m_page->size());
            // EXPECT and not ASSERT, since the fatal form needs a function that returns void.
            EXPECT_TRUE(m_page->Create());
            // A child widget counts as visible only while its parents are shown. Without this line
            // the isVisible checks in the tests would fail.
            m_host->show();
        }
        return *m_page;
    }
    CPageScaleScale& Editor() { return Page().scaleEditor; }
    // Zero means the page accepted being entered. Leave() below hands back the raw result instead
    // of checking it, because one test expects a refusal, which is any value other than zero.
    void Enter() { EXPECT_EQ(Page().OnEnterDialog(0, 0), 0); }
    LRESULT Leave() { return Page().OnLeaveDialog(0, 0); }
    QComboBox* Combo(int id) { return Platform::FindControl<QComboBox>(&Editor(), id); }
    CGridCtrl& Values() { return *Editor().GetValueGrid(); }
    CGridCtrl& Fields() { return *Editor().GetFieldGrid(); }
    // The field grid's value of a variable; "<none>" when the grid has no such row.
    QString Field(const QString& name)
    {
        // Row 0 holds the headings, so the search starts at 1. Column 0 has the variable's name
        // and column 2 its value, and Type() is called with the same column 2.
        for (int r = 1; r < Fields().GetRowCount(); ++r)
            if (Fields().GetItemText(r, 0) == name)
                return Fields().GetItemText(r, 2);
        // The marker keeps a missing row apart from a row whose value is empty; some tests expect
        // an empty field.
        return QStringLiteral("<none>");
    }
    int FieldRow(const QString& name)
    {
        // Gives the row for Type(), or -1. Callers check for a result above 0, since row 0 is the
        // heading.
        for (int r = 1; r < Fields().GetRowCount(); ++r)
            if (Fields().GetItemText(r, 0) == name)
                return r;
        return -1;
    }
    // The operator selects an entry of a list.
    void Choose(int id, const QString& text)
    {
        QComboBox* combo = Combo(id);
        const int index = combo->findText(text);
        // A missing entry ends this helper but not the test that called it, so the checks after it
        // still run and may fail as a consequence.
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // Qt emits "activated" only when a user picks an entry, not for setCurrentIndex. The
        // signal is sent by hand so that the page reacts as it would to an operator.
        emit combo->activated(index);
    }
    // The operator types into a cell of a grid and leaves it.
    static void Type(CGridCtrl& grid, int row, int column, const QString& text) { grid.OnEndEditCell(row, column, text); }
    // The first text object of a layer of the scale (layer id, object id).
    std::pair<int, int> FirstText()
    {
        // Layers whose name begins with an underscore are skipped: they are generated and
        // read-only, and these tests need an object that can be edited. The result holds ids, not
        // positions, because SetSelection and FindObject take ids. {-1, -1} means there is no such
        // text.
        CScale& scale = Editor().GetScale();
        for (int l = 0; l < scale.GetLayerCount(); ++l)
            for (int o = 0; o < scale.GetLayer(l)->GetObjectCount(); ++o)
                if (scale.GetLayer(l)->GetObjectAt(o)->GetType() == QLatin1String("TEXT") &&
                    !scale.GetLayer(l)->GetName().startsWith(u'_'))
                    return {scale.GetLayer(l)->GetId(), scale.GetLayer(l)->GetObjectAt(o)->GetId()};
        return {-1, -1};
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // page goes before its host, the prompt scope before its answerer, and the process objects
    // after all of these.
    ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    std::unique_ptr<RecordingAnswerer> m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CPageScale> m_page;
    // The file dialog answerer found in SetUp; TearDown puts it back so that the next test does
    // not inherit this one.
    DocumentFileAnswerer m_previousFiles;
};

// Goes from the editor to the output configuration, tries a page that refuses, and returns to the
// editor. After each step the current sub-page and the checked tool button must agree.
TEST_F(ScalePageTest, FirstEntryShowsTheEditorAndARefusedSwitchKeepsThePage)
{
    Enter();
    EXPECT_EQ(Page().GetCurrentSubPage(), &Editor());
    EXPECT_TRUE(Page().GetToolBar().IsButtonChecked(CPageScale::ID_SCALE_EDITOR));
    EXPECT_TRUE(Editor().isVisible());

    Page().OnCommand(CPageScale::ID_OUTPUT_CONFIG);
    EXPECT_EQ(Page().GetCurrentSubPage(), &Page().outputConfig);
    EXPECT_TRUE(Page().GetToolBar().IsButtonChecked(CPageScale::ID_OUTPUT_CONFIG));
    EXPECT_FALSE(Editor().isVisible());
    // Leaving the editor wrote its inputs back and emptied the scale.
    EXPECT_EQ(Editor().GetScale().GetLayerCount(), 0);
    // Emptying the scale on leaving must not reach the document, because the way back below loads
    // the definition again from this name.
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleDefinitionFile, QStringLiteral("VX_Zeiger"));

    // A sub-page that refuses to be entered leaves the shown one shown and marked.
    RefusingScalePage refusing;
    // The refusal comes from setData returning 0. The switch must then have no effect at all,
    // neither on the current page nor on the button.
    Page().ShowSubPage(&refusing);
    EXPECT_EQ(Page().GetCurrentSubPage(), &Page().outputConfig);
    EXPECT_TRUE(Page().GetToolBar().IsButtonChecked(CPageScale::ID_OUTPUT_CONFIG));
    Page().OnCommand(CPageScale::ID_SCALE_EDITOR);
    EXPECT_EQ(Page().GetCurrentSubPage(), &Editor());
    // The layers that were gone after leaving are back, so entering loads the scale anew.
    EXPECT_GT(Editor().GetScale().GetLayerCount(), 0);
}

TEST_F(ScalePageTest, ConfigurationListsTheOutputsAndShowsTheChosenSettings)
{
    // One laser module is shown and the other hidden, which is why the list has four entries below
    // and "Plotter" is at index 3. The settings are made before the page exists.
    g_settings->m_fobaRenderer.HideModule = false;
    g_settings->m_markusRenderer.HideModule = true;
    Enter();
    Page().OnCommand(CPageScale::ID_OUTPUT_CONFIG);
    CPageScaleConfig& config = Page().outputConfig;
    QTreeWidget* list = config.GetList();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(3)->text(0), QStringLiteral("Plotter"));
    // No settings page is shown until the operator picks an entry, so callers of GetCurrentConfig
    // must reckon with null.
    EXPECT_EQ(config.GetCurrentConfig(), nullptr);
    list->setCurrentItem(list->topLevelItem(2));
    ASSERT_NE(config.GetCurrentConfig(), nullptr);
    EXPECT_EQ(config.GetCurrentConfig()->GetDialogId(), 304);
    EXPECT_TRUE(config.GetCurrentConfig()->isVisible());
    // Kept to check that the page shown first is hidden, and not merely covered, once another
    // entry is chosen.
    CDialogPage* eps = config.GetCurrentConfig();
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(config.GetCurrentConfig()->GetDialogId(), 23);
    EXPECT_FALSE(eps->isVisible());
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageScaleConfig")));
}

TEST_F(ScalePageTest, EnteringLoadsTheMastersScaleAndShowsItsValues)
{
    Enter();
    EXPECT_EQ(Combo(CPageScaleScale::IDC_SCALE_FILE)->currentText(), QStringLiteral("VX_Zeiger"));
    EXPECT_EQ(Combo(CPageScaleScale::IDC_CONVERSION1)->currentText(), QStringLiteral("Wasser"));
    EXPECT_EQ(Combo(CPageScaleScale::IDC_SUBDIVISION1)->currentText(), QStringLiteral("5"));
    // This definition has one data set, so the list for a second calculation is switched off and
    // the value grid has two columns, flow and SKT.
    EXPECT_FALSE(Combo(CPageScaleScale::IDC_CONVERSION2)->isEnabled());
    EXPECT_EQ(Values().GetColumnCount(), 2);
    EXPECT_EQ(Values().GetItemText(1, 0), QStringLiteral("100.0"));
    EXPECT_EQ(Values().GetItemText(1, 1), QStringLiteral("95.0"));
    EXPECT_NE(Values().GetItemState(1, 0) & GVIS_READONLY, 0u) << "flows come from the calculation";
    EXPECT_NE(Editor().GetScale().FindLayer(QStringLiteral("_DYNAMIC1_")), nullptr);
    // The layer is empty in a definition and is filled from the values. More than five objects for
    // five values show that it was really drawn.
    EXPECT_GT(Editor().GetScale().FindLayer(QStringLiteral("_DYNAMIC1_"))->GetObjectCount(), 5);
    EXPECT_EQ(Field(QStringLiteral("TAG_NO")), QStringLiteral("FIC-100"));
    EXPECT_EQ(Field(QStringLiteral("MEDIUM")), QStringLiteral("Wasser"));
    // Choosing the calculation fills the standard variables.
    Choose(CPageScaleScale::IDC_CONVERSION1, QStringLiteral("Wasser"));
    EXPECT_EQ(Editor().GetScale().GetVariableText(QStringLiteral("KOM_NO")), QStringLiteral("4711.001"));
    // The labels generated from the flows are variables of the scale too, but the operator must
    // not see or overtype them in the field grid.
    for (int r = 1; r < Fields().GetRowCount(); ++r)
        EXPECT_FALSE(Fields().GetItemText(r, 0).startsWith(QLatin1String("Q1_"))) << "flow labels stay hidden";

    // "nur Skala": the flows become editable and the device keeps no calculation.
    Choose(CPageScaleScale::IDC_CONVERSION1, QStringLiteral("nur Skala"));
    EXPECT_TRUE(Editor().IsOnlyScale());
    EXPECT_EQ(Values().GetItemState(1, 0) & GVIS_READONLY, 0u);
    // The choice is stored at once, without leaving the page. -1 stands for no calculation.
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].CalculationIdx, -1);

    SCOPED_TRACE("picture");
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageScale")));
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Editor(), QStringLiteral("PageScaleScale")));
    // The problems come as a list of texts; joining them puts all of them into one failure
    // message.
    const QStringList problems = TestSupport::DialogLayoutProblems(&Editor());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// Nothing on the editor is cut, neither the calculation's name in its list nor a heading of the
// values, with one data set or with two (four columns, the grid scrolls).
TEST_F(ScalePageTest, TheEditorsListsAndHeadingsShowWhole)
{
    // A longer name than "Wasser", to put the width of the list to the test.
    g_data->m_Calculations[0].Name = QStringLiteral("Standard-Umrechnung");
    for (const char* file : {"VX_Zeiger", "VX_Zeiger_GK"})
    {
        SCOPED_TRACE(file);
        Enter();
        Choose(CPageScaleScale::IDC_SCALE_FILE, QLatin1String(file));
        // Each data set takes two columns, flow and SKT: "VX_Zeiger" has one set and shows 2
        // columns, "VX_Zeiger_GK" has two sets and shows 4.
        EXPECT_EQ(Values().GetColumnCount(), QLatin1String(file) == QLatin1String("VX_Zeiger") ? 2 : 4);
        EXPECT_EQ(TestSupport::ClippedCaptions(&Editor()), QStringList());
        EXPECT_EQ(Leave(), 0);
    }
}

TEST_F(ScalePageTest, LaterDevicesTakeTheMastersFileCalculationsAndFlowsButNotTheirSkt)
{
    // The three devices' data are set up to differ. Device 1 starts with another definition, which
    // the master's must replace, and with a tag of blanks, which counts as no tag. Device 2 has a
    // tag with blanks around it, which must be trimmed.
    g_data->m_Devices[1].Scale.ScaleDefinitionFile = QStringLiteral("Brisa_Standard");
    g_data->m_Devices[1].TagNo = QStringLiteral("  ");
    g_data->m_Devices[2].TagNo = QStringLiteral(" LIC-7 ");
    for (int device : {1, 2})
    {
        // The device is changed while the page is left. Entering then loads the new device, and
        // leaving at the end of the round writes to the same one.
        g_data->m_CurrentDevice = device;
        Enter();
        const ScaleSettings& s = g_data->m_Devices[device].Scale;
        EXPECT_EQ(s.ScaleDefinitionFile, QStringLiteral("VX_Zeiger"));
        EXPECT_EQ(Combo(CPageScaleScale::IDC_SCALE_FILE)->currentText(), QStringLiteral("VX_Zeiger"));
        // Only the master chooses the definition, so a later device cannot change it here.
        EXPECT_FALSE(Combo(CPageScaleScale::IDC_SCALE_FILE)->isEnabled());
        EXPECT_EQ(s.ScaleData[0].CalculationIdx, 0);
        EXPECT_EQ(s.ScaleData[0].NumSubdivisions, 5);
        EXPECT_EQ(s.ScaleData[0].FlowValues, (QList<double>{100, 80, 60, 40, 20}));
        // The SKT values are not taken over from the master, so the list stays empty and so does
        // the grid's column below.
        EXPECT_TRUE(s.ScaleData[0].SktValues.isEmpty());
        EXPECT_EQ(Values().GetItemText(1, 1), QString());
        // The suffix is the device's position counted from 1 and filled to three digits: device 1
        // gives "4711.002" and device 2 gives "4711.003".
        EXPECT_EQ(s.Variables.value(QStringLiteral("KOM_NO")), QStringLiteral("4711.%1").arg(device + 1, 3, 10, QChar(u'0')));
        // The blank tag of device 1 falls back to the master's "FIC-100"; device 2 keeps its own,
        // trimmed to "LIC-7".
        EXPECT_EQ(s.Variables.value(QStringLiteral("TAG_NO")), device == 1 ? QStringLiteral("FIC-100") : QStringLiteral("LIC-7"));
        EXPECT_EQ(s.Variables.value(QStringLiteral("MEDIUM")), QStringLiteral("Wasser"));
        EXPECT_EQ(Leave(), 0);
    }
}

TEST_F(ScalePageTest, ClearInputsAnsweredNoChangesNothing)
{
    Enter();
    // A full copy, so the comparison below covers the whole of the settings and not just the
    // values on the page.
    const ScaleSettings before = g_data->m_Devices[0].Scale;
    Editor().OnClearInputs();
    ASSERT_EQ(m_answerer->asked.size(), 1);
    EXPECT_TRUE(m_answerer->asked[0].text.startsWith(QStringLiteral("Diese Aktion löscht")));
    EXPECT_EQ(g_data->m_Devices[0].Scale, before);
    EXPECT_EQ(Values().GetItemText(1, 1), QStringLiteral("95.0"));
}

TEST_F(ScalePageTest, ValueEditsAreCheckedStoredAndApplied)
{
    Enter();
    Choose(CPageScaleScale::IDC_CONVERSION1, QStringLiteral("nur Skala"));
    // Forgets what was asked so far, so that the count below belongs to the edit alone.
    m_answerer->asked.clear();
    Type(Values(), 2, 1, QStringLiteral("96"));
    ASSERT_EQ(m_answerer->asked.size(), 1);
    EXPECT_EQ(m_answerer->asked[0].text, QStringLiteral("Die SKT-Werte müssen stetig absteigend sein!\n"));
    // The message does not undo the entry. Row 2 is index 1 of the list, where 96 now stands
    // although it is above the 95 before it.
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].SktValues[1], 96.0);
    m_answerer->asked.clear();
    Type(Values(), 2, 1, QStringLiteral("75"));
    // 75 lies between 95 and 55, so the list falls again and the page is silent.
    EXPECT_TRUE(m_answerer->asked.isEmpty());
    // A row with a flow but no SKT is stored with skt 0 and gives no point.
    Type(Values(), 6, 0, QStringLiteral("10"));
    // The grid row sets the place in the list: row 6 is the sixth entry, so a list of five has
    // grown by one.
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].FlowValues.size(), 6);
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].SktValues.last(), 0.0);
    // A flow of -1 marks a place that gives no point on the scale. The document keeps the typed
    // 10, so the two must not be confused.
    EXPECT_EQ(Editor().GetScale().GetDataSet(0).points[5].q, -1.0);
}

// CheckValues on the grid as typed: flows, SKT values, their range (0 to 100).
TEST_F(ScalePageTest, CheckValuesTable)
{
    Enter();
    Choose(CPageScaleScale::IDC_CONVERSION1, QStringLiteral("nur Skala"));
    // Values must fall strictly, so the equal flows 8 and 8 fail, and so does 90 after 80. An
    // empty flow between two filled ones counts as a break in the order. When both columns are out
    // of order, one message names both. An SKT of 120 falls strictly but leaves the range of 0 to
    // 100. An empty grid passes.
    struct Case
    {
        QStringList flows;
        QStringList skts;
        bool ok;
        QString message;
    } cases[] = {
        {{"10", "8", "8"}, {"90", "80", "70"}, false, "Die Q-Werte müssen stetig absteigend sein!\n"},
        {{"100", "80", "60"}, {"100", "80", "90"}, false, "Die SKT-Werte müssen stetig absteigend sein!\n"},
        {{"10", "", "8"}, {"90", "80", "70"}, false, "Die Q-Werte müssen stetig absteigend sein!\n"},
        {{"10", "8", "8"}, {"90", "95", "70"}, false,
         "Die Q-Werte müssen stetig absteigend sein!\nDie SKT-Werte müssen stetig absteigend sein!\n"},
        {{"10", "8"}, {"120", "80"}, false, "SKT-Werte ausserhalb des gültigen Bereichs (min=0.0 max=100.0)."},
        {{}, {}, true, ""},
        {{"10", "8", "6"}, {"90", "80", "70"}, true, ""},
    };
    for (const Case& c : cases)
    {
        // Empties every row first; otherwise the rows of a longer case would still stand below
        // those of a shorter one and be checked with them.
        for (int r = 1; r <= CPageScaleScale::kValueRows; ++r)
            for (int col = 0; col < 2; ++col)
                Values().SetItemText(r, col, QString());
        for (int r = 0; r < c.flows.size(); ++r)
        {
            Values().SetItemText(r + 1, 0, c.flows[r]);
            Values().SetItemText(r + 1, 1, c.skts[r]);
        }
        m_answerer->asked.clear();
        // Called directly on cells set with SetItemText, so no edit has checked or stored them
        // before.
        EXPECT_EQ(Editor().CheckValues(TRUE) != 0, c.ok) << c.flows.join(u',').toStdString();
        if (c.message.isEmpty())
            EXPECT_TRUE(m_answerer->asked.isEmpty());
        else
        {
            ASSERT_EQ(m_answerer->asked.size(), 1);
            EXPECT_EQ(m_answerer->asked[0].text, c.message);
        }
    }
}

// Stored SKT values of 0 are shown empty, unless one is the last of the list after a non-zero one
// (or within the first two rows).
TEST_F(ScalePageTest, StoredZeroSktDisplayTable)
{
    // In 50, 0, 0 the middle zero is not the last and the last one follows a zero, so both are
    // blank. In 50, 30, 0 the last follows 30 and is shown as "0.0". A single 0 is last and in the
    // first rows, so it is shown too, and the rows beyond the list are blank.
    struct Case
    {
        QList<double> skts;
        QStringList shown;
    } cases[] = {
        {{50, 0, 0}, {"50.0", "", ""}},
        {{50, 30, 0}, {"50.0", "30.0", "0.0"}},
        {{0}, {"0.0", "", ""}},
    };
    for (const Case& c : cases)
    {
        // The values are put into the document while the page is left. Changed after Enter() they
        // would not be in the grid, and leaving could write the grid's values over them.
        g_data->m_Devices[0].Scale.ScaleData[0].SktValues = c.skts;
        // One flow for each SKT value, to keep the two lists the same length.
        g_data->m_Devices[0].Scale.ScaleData[0].FlowValues = QList<double>(c.skts.size(), 1.0);
        Enter();
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(Values().GetItemText(r + 1, 1), c.shown[r]) << r;
        EXPECT_EQ(Leave(), 0);
    }
}

TEST_F(ScalePageTest, MoveOffsetIsStoredInHundredthsAndShownAgain)
{
    Enter();
    const auto [layerId, objectId] = FirstText();
    ASSERT_GE(layerId, 0);
    Editor().GetScale().SetSelection(layerId, objectId);
    // The message carries both ids in one number, the layer in the upper 16 bits and the object in
    // the lower: layer 1 with object 5 is 0x10005. A value of -1 means that nothing was hit.
    Editor().OnObjectSelected(0, (layerId << 16) | objectId);
    CGridCtrl& properties = *Editor().GetPropertyGrid();
    ASSERT_TRUE(properties.isVisible());
    int row = -1;
    for (int r = 1; r < properties.GetRowCount(); ++r)
        if (properties.GetItemText(r, 0) == QLatin1String("_X_OFFSET_"))
            row = r;
    ASSERT_GT(row, 0);
    CScaleObject* text = Editor().GetScale().FindObject(layerId, objectId);
    // The position without the offset. GetX() adds the offset to it, so this one must stay the
    // same through the edits below.
    const int x = text->GetStoredX();
    Type(properties, row, 2, QStringLiteral("1.5"));
    EXPECT_EQ(g_data->m_Devices[0].Scale.GetProperty(layerId, objectId, QStringLiteral("_X_OFFSET_")), QStringLiteral("150"));
    // 1.5 mm are 150 hundredths, added to the stored position and not written into it.
    EXPECT_EQ(text->GetX(), x + 150);
    EXPECT_EQ(text->GetStoredX(), x) << "the read-only position does not drift";
    // 0.29 mm are 29 hundredths, not 28.
    Type(properties, row, 2, QStringLiteral("0.29"));
    // In floating point 0.29 * 100 is slightly less than 29, so cutting off the fraction would
    // give 28. The value has to be rounded.
    EXPECT_EQ(g_data->m_Devices[0].Scale.GetProperty(layerId, objectId, QStringLiteral("_X_OFFSET_")), QStringLiteral("29"));
    // Back to 1.5 before leaving, since the second half of the test expects this value after
    // entering again.
    Type(properties, row, 2, QStringLiteral("1.5"));
    EXPECT_EQ(Leave(), 0);

    Enter();
    Editor().GetScale().SetSelection(layerId, objectId);
    Editor().OnObjectSelected(0, (layerId << 16) | objectId);
    EXPECT_EQ(Editor().GetPropertyValue(QStringLiteral("_X_OFFSET_")), QStringLiteral("1.50"));
    // The object is looked up again by its ids. Leaving emptied the scale, so the pointer from
    // before no longer belongs to anything. The offset is added once to the freshly loaded
    // position.
    EXPECT_EQ(Editor().GetScale().FindObject(layerId, objectId)->GetX(), x + 150);

    // A double click on empty space hides the grid and its label.
    Editor().OnObjectSelected(0, -1);
    EXPECT_FALSE(properties.isVisible());
    EXPECT_FALSE(Platform::FindControl(&Editor(), CPageScaleScale::IDC_PROPERTIES_LABEL)->isVisible());
}

TEST_F(ScalePageTest, DynamicLayersAreReadOnlyAndTheirOutputFlagIsNeverStored)
{
    Enter();
    CScale& scale = Editor().GetScale();
    CScaleLayer* dynamic = scale.FindLayer(QStringLiteral("_DYNAMIC1_"));
    ASSERT_NE(dynamic, nullptr);
    // Stays -1 until a line is found; the loop condition stops at the first one.
    int lineId = -1;
    for (int o = 0; o < dynamic->GetObjectCount() && lineId < 0; ++o)
        if (dynamic->GetObjectAt(o)->GetType() == QLatin1String("LINE"))
            lineId = dynamic->GetObjectAt(o)->GetId();
    ASSERT_GE(lineId, 0);
    scale.SetSelection(dynamic->GetId(), lineId);
    Editor().OnObjectSelected(0, (dynamic->GetId() << 16) | lineId);
    CGridCtrl& properties = *Editor().GetPropertyGrid();
    // Checks the value column of each row, since a single editable row would let the operator
    // change an object that is generated from the values.
    for (int r = 1; r < properties.GetRowCount(); ++r)
        EXPECT_NE(properties.GetItemState(r, 2) & GVIS_READONLY, 0u) << properties.GetItemText(r, 0).toStdString();

    CGridCtrl& layers = *Editor().GetLayerGrid();
    int row = -1;
    // The layer grid shows a readable name in place of "_DYNAMIC1_", so the row has to be found by
    // that text.
    for (int r = 1; r < layers.GetRowCount(); ++r)
        if (layers.GetItemText(r, 0) == QStringLiteral("Skalenstriche 1"))
            row = r;
    ASSERT_GT(row, 0);
    // Column 2 switches the output flag; column 1, used further down, switches visibility.
    Editor().OnLayerDblClk(row, 2);
    EXPECT_FALSE(scale.FindLayer(QStringLiteral("_DYNAMIC1_"))->IsPrintable());
    // The flag changes in the loaded scale, but the document's list of layers must hold no entry
    // for a dynamic layer.
    for (const ScaleLayer& stored : g_data->m_Devices[0].Scale.Layers)
        EXPECT_NE(stored.LayerId, dynamic->GetId());
    // An ordinary layer's flags reach the document.
    Editor().OnLayerDblClk(1, 1);
    EXPECT_FALSE(g_data->m_Devices[0].Scale.Layers.isEmpty());
    // The visible flag of the layer in row 1 was switched off and stored at once, without leaving
    // the page.
    EXPECT_EQ(g_data->m_Devices[0].Scale.Layers[0].IsVisible, 0);
}

// ComposeRows on a scale of its own: a 30 mm wide ROW1 text and characters of 2 mm.
TEST_F(ScalePageTest, ComposeRowsTable)
{
    Enter();
    // ROW1 holds 3000 / 200 = 15 characters. In the second case A takes 8; B with 16 cannot fit
    // and goes to row 2; C still fits behind A, as "aaaaaaaa cc" has 11. Without a ROW1 text in
    // the scale everything goes to row 2. An empty variable is left out together with its
    // separating blank.
    struct Case
    {
        bool withRowText;
        QString variables; // name=value, in row order
        QString row1;
        QString row2;
    } cases[] = {
        {false, "A=aaaa;B=bb", "", "aaaa bb"},
        {true, "A=aaaaaaaa;B=bbbbbbbbbbbbbbbb;C=cc", "aaaaaaaa cc", "bbbbbbbbbbbbbbbb"},
        {true, "A=aaaa;B=;C=cc", "aaaa cc", ""},
    };
    for (const Case& c : cases)
    {
        QByteArray variables;
        QByteArray rows;
        int n = 0;
        for (const QString& pair : c.variables.split(u';'))
        {
            const QStringList nv = pair.split(u'=');
            // One text object for each variable, placed below the other by 1000 * n, so that
            // SetVariable finds a text to fill.
            variables += "<scaleobject type=\"TEXT\" x=\"0\" y=\"" + QByteArray::number(1000 * n) +
                         "\" width=\"3000\" height=\"400\" textsize=\"300\" variable=\"" + nv[0].toLatin1() +
                         "\" text=\"" + nv[1].toUtf8() + "\"/>";
            rows += "<variable>" + nv[0].toLatin1() + "</variable>";
            ++n;
        }
        // ROW1 exists as a text object in some cases only, because its width is what decides how
        // much fits into the first row.
        if (c.withRowText)
            variables += "<scaleobject type=\"TEXT\" x=\"0\" y=\"9000\" width=\"3000\" height=\"400\" textsize=\"300\" "
                         "variable=\"ROW1\" text=\"\"/>";
        const QByteArray xml = "<scale width=\"10000\" height=\"10000\"><dynamicdata><rowdata charwidth=\"200\">" +
                               rows + "</rowdata></dynamicdata><layer id=\"1\" name=\"L\">" + variables + "</layer></scale>";
        CScale& scale = Editor().GetScale();
        // The editor's own scale is reused for each case, so the objects of the case before must
        // go first.
        scale.Reset(true);
        ASSERT_TRUE(ScaleTest::ReadScaleText(scale, xml));
        // The part before "=" is the name and the part after it the value; "B=" gives an empty
        // value.
        for (const QString& pair : c.variables.split(u';'))
            scale.SetVariable(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        QString row1;
        QString row2;
        Editor().ComposeRows(row1, row2, nullptr);
        EXPECT_EQ(row1, c.row1) << c.variables.toStdString();
        EXPECT_EQ(row2, c.row2) << c.variables.toStdString();
    }
}

// The standard variables in their order, with a stand-in for the report fields.
TEST_F(ScalePageTest, StandardVariablesTable)
{
    // Installed before Enter(), since entering already builds the standard variables. This call
    // creates the page but does not enter it.
    Editor().SetReportFiller([](CTqsReport& report, const CTqsData*, const CalculationData* calculation, int,
                                const QString&) {
        // The report decorates its texts with asterisks and blanks. They must be gone from the
        // variables: "** VX70 *" becomes "VX70", and "kg/l* " becomes the unit in "1.25 kg/l".
        report.SetVariable(QStringLiteral("DEVICETYPE"), QStringLiteral("** VX70 *"));
        report.SetVariable(QStringLiteral("SUB_DENS_VAL"), QStringLiteral("1.25"));
        report.SetVariable(QStringLiteral("SUB_DENS_UNI"), QStringLiteral("kg/l* "));
        // The unit's own name, as the report writes it (58: standard cubic feet per minute).
        report.SetVariable(QStringLiteral("SUB_FLOW_UNI"), calculation->Flow[0].MaxFlow.UnitIndex == 58
                                                               ? QStringLiteral("SCFM")
                                                               : QStringLiteral("l/h"));
    });
    Enter();
    QMap<QString, QString> map;
    QStringList names;
    Editor().BuildStandardVariables(map, &names);
    // The order is part of the expectation, so the names are collected in a list: a QMap would
    // hand them back sorted by name.
    EXPECT_EQ(names.join(u','), QStringLiteral("TYPE,CONE_NO,FLOAT_SHAPE,KOM_NO,VISCOSITY,MEDIUM,TAG_NO,DENSITY,"
                                               "PRESSURE,TEMPERATURE,FLOW_DIM,YEAR,RP1,RP2"));
    EXPECT_EQ(map.value(QStringLiteral("TYPE")), QStringLiteral("VX70"));
    EXPECT_EQ(map.value(QStringLiteral("TAG_NO")), QStringLiteral("FIC-100"));
    EXPECT_EQ(map.value(QStringLiteral("DENSITY")), QStringLiteral("1.25 kg/l"));
    EXPECT_EQ(map.value(QStringLiteral("FLOW_DIM")), QStringLiteral("l/h"));

    // With the three settings made below, the units' names no longer come from the report but
    // follow from the unit index and state the normal conditions. The number 1.25 still comes from
    // the report. The first case turns "1.25 kg/l" into "1.25 kg/Nm3" and the flow unit into
    // "Nm3/h".
    struct Case
    {
        int densityUnit;
        int flowUnit;
        QString density;
        QString flowDim;
    } cases[] = {
        {29, 7, "1.25 kg/Nm3", "Nm3/h"},
        {40, 57, "1.25 kg/Nm3 (20 °C)", "Nl/h (20 °C)"},
        {29, 55, "1.25 kg/Nm3", "Nl/min (20 °C)"},
        {29, 33, "1.25 kg/Nm3", "Nm3/h (20 °C)"},
        {29, 53, "1.25 kg/Nm3", "Nm3/min (20 °C)"},
        // A normal-volume unit that does not name its conditions: the report's unit.
        {29, 58, "1.25 kg/Nm3", "SCFM"},
    };
    // A reference into the document. Device 0 uses calculation 0, so changes made here are seen by
    // the next BuildStandardVariables without entering again.
    CalculationData& calculation = g_data->m_Calculations[0];
    calculation.Substance[0].Aggregate = 2;
    calculation.Substance[0].DensityReference = 1;
    calculation.Flow[0].VolumeReference = 1;
    for (const Case& c : cases)
    {
        calculation.Substance[0].Density.UnitIndex = c.densityUnit;
        calculation.Flow[0].MaxFlow.UnitIndex = c.flowUnit;
        // The list of names is optional; null is passed when only the values matter. The map is
        // reused and its entries are overwritten.
        Editor().BuildStandardVariables(map, nullptr);
        EXPECT_EQ(map.value(QStringLiteral("DENSITY")), c.density) << c.densityUnit;
        EXPECT_EQ(map.value(QStringLiteral("FLOW_DIM")), c.flowDim) << c.flowUnit;
    }
}

TEST_F(ScalePageTest, SaveWritesTheScaleThatLoadsBackEqual)
{
    Enter();
    // The file gets the default name "Neue-Skala.skl" in the scale folder, so it does not replace
    // the ".ska" definition that was loaded.
    Editor().OnSave();
    const QString saved = ScaleFolder() + QStringLiteral("Neue-Skala.skl");
    ASSERT_TRUE(QFile::exists(saved));
    // A separate scale reads the file, so what is compared comes from the file and not from the
    // editor's memory.
    CScale back;
    ASSERT_TRUE(back.Load(saved, false, QStringLiteral("de")));
    const CScale& scale = Editor().GetScale();
    EXPECT_EQ(back.GetWidth(), scale.GetWidth());
    EXPECT_EQ(back.GetHeight(), scale.GetHeight());
    EXPECT_EQ(back.GetLanguage(), scale.GetLanguage());
    // Fatal on a mismatch, since the loop below uses the editor's layer count to index the scale
    // that was read back.
    ASSERT_EQ(back.GetLayerCount(), scale.GetLayerCount());
    for (int l = 0; l < scale.GetLayerCount(); ++l)
    {
        EXPECT_EQ(back.GetLayer(l)->GetName(), scale.GetLayer(l)->GetName());
        EXPECT_EQ(back.GetLayer(l)->GetObjectCount(), scale.GetLayer(l)->GetObjectCount());
    }

    // A folder that cannot take the file: the operator is told.
    m_answerer->asked.clear();
    // The directory does not exist, so the file cannot be created there, whatever the rights of
    // the user running the test.
    Editor().SetScaleFolder(m_folder.File(QStringLiteral("missing/folder")));
    Editor().OnSave();
    ASSERT_FALSE(m_answerer->asked.isEmpty());
    EXPECT_TRUE(m_answerer->asked[0].text.contains(QStringLiteral("Neue-Skala.skl")));
}

TEST_F(ScalePageTest, OutputToEpsFileIsReadByGhostscript)
{
    // The placeholders are replaced on output: [VK] by the order number 4711 and [NR] by 1, which
    // gives "scale_4711_1.eps".
    g_settings->m_epsRenderer.FileName = m_folder.File(QStringLiteral("scale_[VK]_[NR].eps"));
    g_settings->m_general.DefaultScalePrinter = 319;
    Enter();
    // Shows that the setting 319 made above selected the EPS entry, before anything is sent to it.
    EXPECT_EQ(Combo(CPageScaleScale::IDC_OUTPUT_DEVICE)->currentText(), QStringLiteral("EPS"));
    Editor().OnOutput();
    const QString file = m_folder.File(QStringLiteral("scale_4711_1.eps"));
    ASSERT_TRUE(QFile::exists(file));
    QByteArray output;
    int exitCode = -1;
    // The bbox device runs the whole drawing and reports its extent, so a syntax error in the file
    // shows up as an exit code or a missing box. NOPAUSE and BATCH let Ghostscript finish without
    // waiting for a key.
    ASSERT_TRUE(ScaleTest::RunTool(QStringLiteral("gs"),
                                   {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                    QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=bbox"), file},
                                   output, exitCode));
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("%%HiResBoundingBox")) << output.toStdString();
    EXPECT_TRUE(m_answerer->asked.isEmpty());
}

TEST_F(ScalePageTest, OutputToTheMarkingControllerIsTakenByThePeer)
{
    ScaleTest::CMarkUsPeer peer;
    ScaleTest::CMarkUsPeer::Script script;
    // The controller's answer to a job it has taken. The second half of the test replaces it with
    // a refusal.
    script.reply = {{"LOADJOB:1\r\n", 0}};
    // The peer must be listening before the output is started, because the page connects to it
    // during OnOutput.
    ASSERT_TRUE(peer.Start(script)) << "no loopback address with a free port 3000";
    const QString jobs = m_folder.File(QStringLiteral("jobs"));
    QDir().mkpath(jobs);
    MarkusRendererSettings& s = g_settings->m_markusRenderer;
    s.HideModule = false;
    s.LaserAddress = peer.Address();
    s.TemplatePath = ScaleFolder();
    // SavePath is where the program writes the job. LoadPath is the folder named to the controller
    // in the request, which may see the same files under another path.
    s.SavePath = jobs;
    s.LoadPath = QStringLiteral("D:\\Jobs");
    g_settings->m_general.DefaultScalePrinter = 403;
    Enter();
    Editor().GetMarkUsRenderer().SetSocketTimeouts(2000, 2000);
    Editor().OnOutput();
    // value(0) gives an empty request when nothing was asked, so the failure text can be built
    // without reading past the end of the list.
    EXPECT_TRUE(m_answerer->asked.isEmpty()) << m_answerer->asked.value(0).text.toStdString();
    ASSERT_FALSE(peer.Requests().isEmpty());
    // The colon and the backslashes of the path are escaped with a backslash each: D:\Jobs is sent
    // as D\:\\Jobs, followed by an escaped separator before the file's name.
    EXPECT_TRUE(peer.Requests().last().startsWith("LOADJOB:D\\:\\\\Jobs\\\\"));

    // A refusing controller: message 404 with its reason.
    script.reply = {{"LOADJOB:-5\r\n", 0}};
    peer.SetScript(script);
    Editor().OnOutput();
    ASSERT_EQ(m_answerer->asked.size(), 1);
    EXPECT_TRUE(m_answerer->asked[0].text.startsWith(QStringLiteral("Die Ausgabe über die Foba-MarkUs-Schnittstelle")));
    // The controller sends only the code -5; the page must turn it into words for the operator.
    EXPECT_TRUE(m_answerer->asked[0].text.contains(QStringLiteral("System is busy")));
}

TEST_F(ScalePageTest, TheLaserOutputSaysOneThing)
{
    // Here the laser program's interface never starts; a scale with a "*" in a text is refused before.
    g_settings->m_fobaRenderer.HideModule = false;
    g_settings->m_general.DefaultScalePrinter = 177;
    const struct
    {
        const char* tag;
        const char* message;
    } cases[] = {{"FIC-100", "Die Foba-Schnittstelle konnte nicht initialisiert werden."},
                 {"FIC*100", "Der Text 'FIC*100' enthält das Zeichen '*'"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        // The variable and the device's tag are set together, as the tag is the source of the
        // standard variable TAG_NO.
        g_data->m_Devices[0].Scale.Variables[QStringLiteral("TAG_NO")] = QString::fromLatin1(c.tag);
        g_data->m_Devices[0].TagNo = QString::fromLatin1(c.tag);
        Enter();
        // Cleared after entering, so that only messages of the output are counted.
        m_answerer->asked.clear();
        Editor().OnOutput();
        // Exactly one message in each case: the refused text must not be followed by a second one
        // about the interface.
        ASSERT_EQ(m_answerer->asked.size(), 1);
        EXPECT_TRUE(m_answerer->asked[0].text.startsWith(QString::fromUtf8(c.message)))
            << m_answerer->asked[0].text.toStdString();
        // Left at the end of the round, so that the next Enter() loads the tag changed in the
        // document.
        Leave();
    }
}

TEST_F(ScalePageTest, APlotterPortThatKeepsOtherSettingsGetsNothing)
{
    ScaleTest::CPtyPlotter plotter(46);
    ASSERT_TRUE(plotter.Ok());
    // Temporary files made during the output land in the test's own folder.
    TestSupport::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(m_folder.Path()).constData());
    HpglRendererSettings& s = g_settings->m_hpglRenderer;
    s.ComPort = 46;
    // Seven data bits are asked for, while the driver installed below keeps eight. The output has
    // to notice the difference and stop before sending.
    s.DataBits = 7;
    s.DataBlockDelay = 0;
    g_settings->m_general.DefaultScalePrinter = 321;
    Enter();
    {
        // The driver is in force for this one output only and is taken away at the end of the
        // block.
        TestSupport::SerialDriverScope driver(TestSupport::KeepEightDataBits);
        Editor().OnOutput();
    }
    // The question about the border comes before the port is tried, so it is asked even though
    // nothing can be sent. It is answered No, so the single send that follows gives a single
    // message.
    ASSERT_EQ(m_answerer->asked.size(), 2);
    EXPECT_EQ(m_answerer->asked[0].text, QStringLiteral("Wollen Sie die Umrandung zuerst plotten?"));
    EXPECT_TRUE(m_answerer->asked[1].text.startsWith(QStringLiteral("Die Daten konnten nicht zum Plotter übertragen werden!")));
    // Bytes pass through the line with some delay. Looking at once could miss data that was sent
    // after all.
    QThread::msleep(100);
    EXPECT_TRUE(plotter.Received().isEmpty()) << plotter.Received().size();
}

TEST_F(ScalePageTest, PrintGoesWhereTheProtocolsGoOrTheDialogOffersAPrinterOrAPdfFile)
{
    g_settings->m_general.DefaultScalePrinter = 180;
    Enter();
    // The print set-up chose a PDF file: the scale goes there, as the protocols do, unasked.
    auto pdfPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdfPrinter->setOutputFormat(QPrinter::PdfFormat);
    pdfPrinter->setOutputFileName(m_folder.File(QStringLiteral("print.pdf")));
    // Ownership of the printer passes to the settings, so the test must not use pdfPrinter after
    // this line.
    CPrinterSettings::SetDefault(std::move(pdfPrinter));
    Editor().OnOutput();
    // Taken away again, which is also the starting point of the second half: no printer is set.
    CPrinterSettings::SetDefault(nullptr);
    EXPECT_TRUE(m_answerer->asked.isEmpty()) << m_answerer->asked.value(0).text.toStdString();
    QFile pdf(m_folder.File(QStringLiteral("print.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The signature at the start of a PDF file proves that a document was written and not just an
    // empty file created.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // Reading the words needs external tools. Where they are missing, the check of the signature
    // has to do.
    if (PdfTools::Available())
    {
        QStringList words;
        for (const QList<PdfTools::Word>& page : PdfTools::Words(pdf.fileName()))
            for (const PdfTools::Word& word : page)
                words << word.text;
        EXPECT_TRUE(words.contains(QStringLiteral("FIC-100"))) << words.join(QLatin1Char(' ')).toStdString();
    }

    // No printer set and none in the system: the print dialog asks (offering the system's
    // printers and a PDF file) instead of the printer failing unasked; confirmed with neither
    // chosen, the printer cannot print.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    // Reached only on a machine without a default printer. Elsewhere a real sheet could be
    // printed.
    Editor().OnOutput();
    // The print dialog passes through the same answerer as the message boxes, so it appears here
    // as the first entry with its title as the text.
    ASSERT_EQ(m_answerer->asked.size(), 2);
    EXPECT_EQ(m_answerer->asked[0].text, QStringLiteral("Drucken"));
    EXPECT_EQ(m_answerer->asked[1].text, QStringLiteral("Der Drucker konnte nicht initialisiert werden."));
}

TEST_F(ScalePageTest, PlotterOutputIsReadByHp2xx)
{
    ScaleTest::CPtyPlotter plotter(45);
    ASSERT_TRUE(plotter.Ok());
    TestSupport::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(m_folder.Path()).constData());
    HpglRendererSettings& s = g_settings->m_hpglRenderer;
    s.ComPort = 45;
    s.DataBlockDelay = 0;
    g_settings->m_general.DefaultScalePrinter = 321;
    Enter();
    // Without a border layer there would be no question about plotting it first, and the count of
    // one below would not hold.
    ASSERT_TRUE(Editor().GetScale().HasScaleBorder());
    // "Nein" to the border question: the whole scale is plotted once.
    Editor().OnOutput();
    ASSERT_EQ(m_answerer->asked.size(), 1);
    EXPECT_EQ(m_answerer->asked[0].text, QStringLiteral("Wollen Sie die Umrandung zuerst plotten?"));
    // What the renderer made is the yardstick: the line must deliver it byte for byte.
    const QByteArray expected = Editor().GetHpglRenderer().GetDocument();
    QByteArray received;
    // The data arrive bit by bit. The loop looks every 20 ms until the expected number of bytes is
    // there, and gives up after 100 looks, about 2 seconds.
    for (int i = 0; i < 100 && received.size() < expected.size(); ++i)
    {
        QThread::msleep(20);
        received = plotter.Received();
    }
    EXPECT_EQ(received, expected);
    const QString file = m_folder.Write(QStringLiteral("plot.hgl"), received);
    const QString svg = m_folder.File(QStringLiteral("plot.svg"));
    QByteArray output;
    int exitCode = -1;
    ASSERT_TRUE(ScaleTest::RunTool(QStringLiteral("hp2xx"), {QStringLiteral("-m"), QStringLiteral("svg"), QStringLiteral("-f"), svg, file},
                                   output, exitCode));
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    QFile drawing(svg);
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    // A drawing with nothing in it would also convert without an error, so a number of strokes is
    // required as well.
    EXPECT_GT(drawing.readAll().count("<path "), 10);
}

namespace
{
// Answers each question whose text begins with a scripted start with its answer, others with
// their default button, and keeps them all.
class ScriptedAnswerer : public Platform::CPromptAnswerer
{
public:
    explicit ScriptedAnswerer(QList<std::pair<QString, uint32_t>> script) : m_script(std::move(script)) {}
    uint32_t Answer(const Platform::PromptRequest& request) override
    {
        // Recorded before the answer is chosen, so questions that match no entry of the script can
        // be checked too. The first matching entry wins, so a longer start must stand before a
        // shorter one that it begins with.
        asked.append(request);
        for (const auto& [start, answer] : m_script)
            if (request.text.startsWith(start))
                return answer;
        return static_cast<uint32_t>(request.defaultId);
    }
    QList<Platform::PromptRequest> asked;

private:
    QList<std::pair<QString, uint32_t>> m_script;
};

// Stands in for the laser program: each object made is numbered; an object fails the method it is
// told to fail (0: none) and notes the calls it took.
struct FobaStandIn
{
    // Keeps a reference to its owner, so the owner must outlive every document made by its
    // factory.
    struct Document : IFobaDocument
    {
        Document(FobaStandIn& owner, int failing) : m_owner(owner), m_failing(failing) {}
        HRESULT LoadCommands(const QString& commands, long, short& result) override
        {
            // Set even when the call is going to fail. The failure is told by the returned HRESULT
            // alone.
            result = 1;
            // The first number is the count of objects made so far, which is this object's own
            // number as long as no newer one exists. The second stands for the method: 17 for
            // LoadCommands, 2 for Run. The call is noted before it may fail, so failed calls are
            // in the list as well.
            m_owner.calls.append(QStringLiteral("%1: 17").arg(m_owner.made));
            m_owner.texts.append(commands);
            return m_failing == kDispIdLoadCommands ? RPC_E_DISCONNECTED : S_OK;
        }
        HRESULT Run(short) override
        {
            m_owner.calls.append(QStringLiteral("%1: 2").arg(m_owner.made));
            return m_failing == kDispIdRun ? RPC_E_DISCONNECTED : S_OK;
        }
        FobaStandIn& m_owner;
        int m_failing;
    };

    // The methods the objects fail, in the order the objects are made; later objects fail none.
    explicit FobaStandIn(QList<int> failing) : m_failing(std::move(failing))
    {
        // The factory holds this object's address, so the object must stay where it is while the
        // factory is installed. The count is read before it is raised: the first object takes
        // entry 0 of the list and gets the number 1.
        IFobaDocument::SetFactory([this](std::unique_ptr<IFobaDocument>& document) {
            const int failing = made < m_failing.size() ? m_failing[made] : 0;
            ++made;
            document = std::make_unique<Document>(*this, failing);
            return S_OK;
        });
    }
    // Takes the factory away before the object it refers to is gone.
    ~FobaStandIn() { IFobaDocument::SetFactory(nullptr); }

    int made = 0;
    QStringList calls;
    QStringList texts;

private:
    QList<int> m_failing;
};

// A sub-page that may be entered but refuses to be left while it keeps the focus.
class KeepingScalePage : public CDialogPage
{
public:
    explicit KeepingScalePage(QWidget* parent) : CDialogPage(998, parent) {}
    int setData() override { return TRUE; }
    // FALSE is the refusal: the page's entries cannot be taken, so the switch to another page must
    // not happen.
    int getData() override { return keep ? FALSE : TRUE; }
    bool keep = true;
};

// The first object of a kind in a layer of the scale that is not dynamic (layer id, object id).
std::pair<int, int> FirstObject(CScale& scale, const char* type)
{
    for (int l = 0; l < scale.GetLayerCount(); ++l)
        for (int o = 0; o < scale.GetLayer(l)->GetObjectCount(); ++o)
            if (scale.GetLayer(l)->GetObjectAt(o)->GetType() == QLatin1String(type) &&
                !scale.GetLayer(l)->GetName().startsWith(u'_'))
                return {scale.GetLayer(l)->GetId(), scale.GetLayer(l)->GetObjectAt(o)->GetId()};
    return {-1, -1};
}
} // namespace

TEST_F(ScalePageTest, AFailedLaserCallIsSaidAndTheNextOutputStartsTheLaserProgramAgain)
{
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(m_folder.Path()).constData());
    g_settings->m_fobaRenderer.HideModule = false;
    g_settings->m_general.DefaultScalePrinter = 177;
    // The laser program went away after its start: the first object answers every call
    // "disconnected", at the first method or (started again) at the second.
    for (const int failing : {IFobaDocument::kDispIdLoadCommands, IFobaDocument::kDispIdRun})
    {
        SCOPED_TRACE(failing);
        // The first object fails at the method of this round and the second fails nowhere. The
        // object lives for one round, while the page's renderer may still hold a document that
        // refers to it, so the page has to be given up before the round ends.
        FobaStandIn laser({failing});
        Enter();
        m_answerer->asked.clear();
        Editor().OnOutput();
        ASSERT_EQ(m_answerer->asked.size(), 1);
        EXPECT_TRUE(m_answerer->asked[0].text.contains(QStringLiteral("Methode %1").arg(failing)))
            << m_answerer->asked[0].text.toStdString();
        // RPC_E_DISCONNECTED as a number. Its presence shows that the result of the call itself
        // reaches the operator.
        EXPECT_TRUE(m_answerer->asked[0].text.contains(QStringLiteral("0x80010108"))) << "the error is named";

        // The next output makes a new object, which takes both calls; nothing is said.
        Editor().OnOutput();
        // Still one message in total, so the second output was silent.
        EXPECT_EQ(m_answerer->asked.size(), 1) << m_answerer->asked.last().text.toStdString();
        EXPECT_EQ(laser.made, 2);
        // Only the last two calls are compared, since the calls before them depend on the round:
        // "1: 17" when LoadCommands fails, "1: 17" and "1: 2" when Run does.
        EXPECT_EQ(laser.calls.mid(laser.calls.size() - 2), (QStringList{"2: 17", "2: 2"}));
        EXPECT_EQ(Leave(), 0);
        // The next round on a page of its own (the page keeps its renderer, and that its object).
        m_page.reset();
        m_host.reset();
    }
}

TEST_F(ScalePageTest, ADefinitionThisBenchLacksIsSaidAndTheDevicesScaleDataStay)
{
    // More data than the page can show without a definition: row texts, layer flags and a second
    // data set. If leaving stored the empty page, the comparison would notice the loss.
    const ScaleSettings kept = [] {
        ScaleSettings s = g_data->m_Devices[0].Scale;
        s.Variables[QStringLiteral("ROW1")] = QStringLiteral("Wasser 20 °C");
        s.Variables[QStringLiteral("_RP1_SKT_")] = QStringLiteral("3");
        s.Layers = {ScaleLayer{1, 0, 1}, ScaleLayer{3, 1, 0}};
        s.ScaleData[1].CalculationIdx = 1;
        s.ScaleData[1].FlowValues = {25, 20, 10};
        s.ScaleData[1].SktValues = {90, 70, 30};
        return s;
    }();
    const struct
    {
        const char* file;
        int id;
        const char* said;
    } cases[] = {
        // The file is not in the bench's "Scales" folder.
        {"Fremd_Skala", -1, "Die Skalendefinitionsdatei \"Fremd_Skala.ska\" dieses Geräts gibt es an diesem Prüfplatz nicht"},
        // The file is there, but the bench knows it under another id (or none).
        {"VX_Zeiger", 4711, "Die Skalendefinition \"VX_Zeiger\" dieses Geräts ist an diesem Prüfplatz nicht unter der ID 4711"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        ScaleSettings& device = g_data->m_Devices[0].Scale;
        // Each case starts from the same settings. "device" is a reference into the document, so
        // it shows what saving and leaving have written.
        device = kept;
        device.ScaleDefinitionFile = QString::fromLatin1(c.file);
        device.ScaleDefinitionId = c.id;
        // Copied after file and id are set, as these two must also survive unchanged.
        ScaleSettings expected = device;
        m_answerer->asked.clear();
        Enter();
        ASSERT_EQ(m_answerer->asked.size(), 1);
        EXPECT_TRUE(m_answerer->asked[0].text.startsWith(QString::fromUtf8(c.said))) << m_answerer->asked[0].text.toStdString();
        // The list shows no entry at all; another definition preselected here would be stored as
        // the device's own on leaving.
        EXPECT_EQ(Combo(CPageScaleScale::IDC_SCALE_FILE)->currentIndex(), -1);

        // Saving and leaving write back what the page shows and keep the rest as it was.
        Editor().OnSave();
        // Saving takes the page's entries first, so it is tested apart from leaving.
        EXPECT_EQ(device, expected);
        EXPECT_EQ(Leave(), 0);
        EXPECT_EQ(device, expected);

        // A definition chosen from the list is the device's from then on.
        Enter();
        Choose(CPageScaleScale::IDC_SCALE_FILE, QStringLiteral("VX_Digital"));
        EXPECT_EQ(Leave(), 0);
        EXPECT_EQ(device.ScaleDefinitionFile, QStringLiteral("VX_Digital"));
        // Choosing a definition is a real change, so the protection tested above ends:
        // "VX_Digital" has one data set and the flows of the second one are dropped.
        EXPECT_TRUE(device.ScaleData[1].FlowValues.isEmpty()) << "a scale of one data set keeps no second";
    }
}

// A field typed in the grid goes to the device and the scale; one of the row variables recomposes
// ROW1 and ROW2 (ROW1 is 30 mm wide, a character 2 mm): each text goes into the first row it fits.
TEST_F(ScalePageTest, ATypedFieldReachesDeviceAndScaleAndRecomposesTheRows)
{
    auto text = [](const char* variable, int y, int width) {
        return QByteArray("<scaleobject type=\"TEXT\" x=\"0\" y=\"") + QByteArray::number(y) + "\" width=\"" +
               QByteArray::number(width) + "\" height=\"300\" textsize=\"250\" fontname=\"Arial\" variable=\"" +
               variable + "\" friendlyname_de=\"" + variable + "\" text=\"\"/>";
    };
    // The definition is written before the page is first used, so the editor finds it in its
    // folder like the others.
    QFile file(ScaleFolder() + QStringLiteral("Zeilen.ska"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<scale width=\"5000\" height=\"3000\" language=\"german\"><layer id=\"1\" name_de=\"Text\">" +
               text("MEDIUM", 0, 3000) + text("TAG_NO", 500, 3000) + text("ROW1", 1000, 3000) +
               text("ROW2", 1500, 3000) +
               "</layer><layer id=\"2\" name_de=\"_DYNAMIC1_\"/><dynamicdata><scaledata1 type=\"LINE\" "
               "linealign=\"TOP\" textposx=\"CENTER\" textposy=\"TOP\"><linebase xmin=\"0\" ymin=\"2500\" "
               "xmax=\"5000\" ymax=\"2500\" sktmin=\"0\" sktmax=\"100\"/><bigline length=\"300\" width=\"20\"/>"
               "<mediumline length=\"200\" width=\"15\"/><smallline length=\"100\" width=\"10\"/><qtext "
               "textsize=\"200\" fontname=\"Arial\" align=\"CENTER\"/></scaledata1><rowdata charwidth=\"200\">"
               "<variable>MEDIUM</variable><variable>DENSITY</variable></rowdata></dynamicdata></scale>");
    // Closing flushes the text to the disk, where the next lines read it by name.
    file.close();
    // Reads the new definition on its own first. A mistake in the text above then shows here and
    // not as a puzzling failure of the page. Row variables are counted from 0, so DENSITY is
    // number 1.
    CScale check;
    ASSERT_TRUE(check.Load(file.fileName(), false, QStringLiteral("de")));
    ASSERT_EQ(check.GetRowVariable(1), QStringLiteral("DENSITY"));
    g_data->m_Devices[0].Scale.ScaleDefinitionFile = QStringLiteral("Zeilen");
    // Gives a density of "1.25 kg/l", nine characters, which is the second text to be placed in
    // the rows.
    Editor().SetReportFiller([](CTqsReport& report, const CTqsData*, const CalculationData*, int, const QString&) {
        report.SetVariable(QStringLiteral("SUB_DENS_VAL"), QStringLiteral("1.25"));
        report.SetVariable(QStringLiteral("SUB_DENS_UNI"), QStringLiteral("kg/l"));
    });
    Enter();
    ASSERT_EQ(Combo(CPageScaleScale::IDC_SCALE_FILE)->currentText(), QStringLiteral("Zeilen"));
    // A reference into the document, so it follows the edits below.
    const QMap<QString, QString>& device = g_data->m_Devices[0].Scale.Variables;
    // The text as the scale's object holds it. It is searched among the objects and not read from
    // the variables, because the object is what gets drawn.
    auto printed = [this](const char* variable) {
        for (int l = 0; l < Editor().GetScale().GetLayerCount(); ++l)
            for (const auto& object : Editor().GetScale().GetLayer(l)->GetObjects())
                if (auto* t = dynamic_cast<const CScaleText*>(object.get()); t && t->GetVariable() == QLatin1String(variable))
                    return t->GetText();
        return QStringLiteral("<none>");
    };
    // ROW1 takes 3000 / 200 = 15 characters. "Glykol" with a blank uses 7, and the 9 of the
    // density make 16, so the density moves to ROW2. "Ethylenglykol 30 %" has 18 and goes to ROW2
    // itself, which leaves ROW1 free for the density. The cases build on each other: the rows
    // expected for TAG_NO are those of the edit before it.
    const struct
    {
        const char* name;
        const char* value;
        const char* row1;
        const char* row2;
    } cases[] = {
        // "Glykol" fits (7 characters of 15), the density then does not.
        {"MEDIUM", "Glykol", "Glykol", "1.25 kg/l"},
        // Not a row variable: the rows stay.
        {"TAG_NO", "FIC-200", "Glykol", "1.25 kg/l"},
        // Too long for ROW1: the density, after it, still fits there.
        {"MEDIUM", "Ethylenglykol 30 %", "1.25 kg/l", "Ethylenglykol 30 %"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const QString name = QString::fromLatin1(c.name);
        ASSERT_GT(FieldRow(name), 0);
        Type(Fields(), FieldRow(name), 2, QString::fromUtf8(c.value));
        EXPECT_EQ(device.value(name), QString::fromUtf8(c.value));
        EXPECT_EQ(printed(c.name), QString::fromUtf8(c.value));
        // The row texts have to agree in the field grid, on the drawn scale and in the device.
        for (const auto& [row, expected] : {std::pair{"ROW1", c.row1}, std::pair{"ROW2", c.row2}})
        {
            const QString want = QString::fromUtf8(expected);
            EXPECT_EQ(Field(QString::fromLatin1(row)), want) << row;
            EXPECT_EQ(printed(row), want) << row;
            if (name != QLatin1String("TAG_NO"))
            {
                EXPECT_EQ(device.value(QString::fromLatin1(row)), want) << row;
            }
        }
    }
}

// A field's value goes into the device's variables in the production database, a column of 128
// characters: typing stops there, a longer pasted value is refused with a beep, and a longer value
// of an older record is shown whole and kept.
TEST_F(ScalePageTest, AFieldsValueStopsAtTheWidthOfItsColumnWhereItIsTyped)
{
    // 24 characters six times are 144, more than the 128 of the column.
    const QString stored = QStringLiteral("FIC-100 Zulauf Behälter ").repeated(6);
    g_data->m_Devices[0].Scale.Variables[QStringLiteral("TAG_NO")] = stored;
    Enter();
    const int row = FieldRow(QStringLiteral("TAG_NO"));
    ASSERT_GT(row, 0);
    EXPECT_EQ(Field(QStringLiteral("TAG_NO")), stored);
    CGridCtrl& fields = Fields();
    // Opens the cell's real editor with F2, lets the caller use it and closes it with Enter.
    // Type() would not do here, because it hands the finished text to the grid and so passes by
    // the limit on typing.
    auto edit = [&fields, row](const std::function<void(QLineEdit*)>& keys) {
        // An editor closed before is deleted later by the event loop. It must be gone now, or
        // findChild could return the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fields.SetFocusCell(row, 2);
        fields.setFocus();
        QTest::keyClick(&fields, Qt::Key_F2);
        QApplication::processEvents();
        auto* editor = fields.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        keys(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    };
    // The older value opens whole and stays whole when nothing is typed.
    edit([](QLineEdit*) {});
    EXPECT_EQ(Field(QStringLiteral("TAG_NO")), stored);
    EXPECT_EQ(g_data->m_Devices[0].Scale.Variables.value(QStringLiteral("TAG_NO")), stored);

    // Typed over it: the first 128 characters.
    const QString typed = QString::fromUtf8("Füllstand Tank 7, Zulauf von der Pumpe über den Wärmetauscher ").repeated(3);
    edit([&typed](QLineEdit* editor) {
        editor->selectAll();
        // The text has 62 * 3 = 186 characters, sent one key at a time so that the limit is met in
        // the middle of typing. The first key replaces the selected old value.
        for (QChar ch : typed)
        {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &key);
        }
    });
    EXPECT_EQ(Field(QStringLiteral("TAG_NO")), typed.left(128));
    EXPECT_EQ(g_data->m_Devices[0].Scale.Variables.value(QStringLiteral("TAG_NO")), typed.left(128));

    // Pasted into the cell: refused whole, with a beep.
    int beeps = 0;
    // The handler counts in a local variable, so the previous one is put back right after the
    // paste, before the checks.
    const auto previousBeep = Controls::SetBeepHandler([&beeps](uint32_t) { ++beeps; });
    QApplication::clipboard()->setText(typed);
    fields.SetFocusCell(row, 2);
    fields.SelectRange(row, 2, row, 2);
    // The key goes to the grid and not to an open cell editor, so this is the grid's own paste,
    // which takes the value whole or not at all.
    QTest::keyClick(&fields, Qt::Key_V, Qt::ControlModifier);
    Controls::SetBeepHandler(previousBeep);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Field(QStringLiteral("TAG_NO")), typed.left(128));
    EXPECT_EQ(g_data->m_Devices[0].Scale.Variables.value(QStringLiteral("TAG_NO")), typed.left(128));
}

TEST_F(ScalePageTest, ChoosingADefinitionKeepsTheTypedFlowsAndSktValues)
{
    ScaleSettings& s = g_data->m_Devices[0].Scale;
    // No calculation and no values: the page opens as "nur Skala", where the flows can be typed.
    s.ScaleData[0].CalculationIdx = -1;
    s.ScaleData[0].FlowValues.clear();
    s.ScaleData[0].SktValues.clear();
    Enter();
    ASSERT_TRUE(Editor().IsOnlyScale());
    const QStringList flows{"50.0", "30.0", "10.0"};
    const QStringList skts{"90.0", "60.0", "20.0"};
    for (int r = 0; r < flows.size(); ++r)
    {
        // The SKT value is typed before its flow. The other way round the row would for a moment
        // be stored with an SKT of 0.
        Type(Values(), r + 1, 1, skts[r]);
        Type(Values(), r + 1, 0, flows[r]);
    }
    Choose(CPageScaleScale::IDC_SCALE_FILE, QStringLiteral("VX_Digital"));
    // Proves that the other definition was really loaded; otherwise the values below would be kept
    // for the simple reason that nothing happened.
    EXPECT_EQ(Editor().GetScale().GetWidth(), 12000) << "VX_Digital is loaded";
    for (int r = 0; r < flows.size(); ++r)
    {
        EXPECT_EQ(Values().GetItemText(r + 1, 0), flows[r]) << r;
        EXPECT_EQ(Values().GetItemText(r + 1, 1), skts[r]) << r;
        // The new scale must have the values as points too, not just the grid.
        EXPECT_EQ(Editor().GetScale().GetDataSet(0).points[r].q, flows[r].toDouble()) << r;
    }
    EXPECT_EQ(s.ScaleData[0].FlowValues, (QList<double>{50, 30, 10}));
    EXPECT_EQ(s.ScaleData[0].SktValues, (QList<double>{90, 60, 20}));
}

TEST_F(ScalePageTest, ClearInputsAnsweredYesEmptiesTheDevicesInputs)
{
    RecordingAnswerer yes(true);
    // Takes the place of the fixture's answerer until the end of the test. "yes" is declared
    // first, so it outlives the scope that refers to it.
    Platform::CPromptAnswererScope scope(&yes);
    Enter();
    ASSERT_EQ(Field(QStringLiteral("TAG_NO")), QStringLiteral("FIC-100"));
    Editor().OnClearInputs();
    ASSERT_EQ(yes.asked.size(), 1);
    const ScaleSettings& s = g_data->m_Devices[0].Scale;
    EXPECT_TRUE(s.Variables.isEmpty());
    for (const ScaleData& data : s.ScaleData)
    {
        EXPECT_TRUE(data.FlowValues.isEmpty());
        EXPECT_TRUE(data.SktValues.isEmpty());
    }
    // The page shows the emptied device; the choices stay.
    EXPECT_EQ(Field(QStringLiteral("TAG_NO")), QString());
    EXPECT_EQ(Values().GetItemText(1, 1), QString());
    // Clearing removes what was typed, but the chosen calculation remains.
    EXPECT_EQ(s.ScaleData[0].CalculationIdx, 0);
    EXPECT_EQ(Leave(), 0);
    // Leaving writes the page back. The field shown empty must not return to the device as an
    // entry with an empty value.
    EXPECT_FALSE(s.Variables.contains(QStringLiteral("TAG_NO")));
}

// Taking the editor's entries (a save, a print, the check for unsaved work) leaves the page as it
// is; only leaving the page empties it. An emptied editor (left, or reset for another document)
// puts nothing into the document, neither its empty grids nor its lists.
TEST_F(ScalePageTest, TakingTheEntriesKeepsThePageAndAnEmptiedPageStoresNothing)
{
    Enter();
    const QString shown = Values().GetItemText(1, 1);
    ASSERT_EQ(shown, QStringLiteral("95.0"));
    // The same call that leaving relies on, made here alone: it stores the entries and must not
    // clear the page.
    EXPECT_EQ(Page().getData(), TRUE);
    EXPECT_EQ(Values().GetItemText(1, 1), shown);
    EXPECT_EQ(Combo(CPageScaleScale::IDC_SCALE_FILE)->currentText(), QStringLiteral("VX_Zeiger"));
    EXPECT_EQ(Field(QStringLiteral("TAG_NO")), QStringLiteral("FIC-100"));

    // Two ways to an emptied editor: after "left" the page is no longer entered, after the reset
    // it still is.
    const struct
    {
        const char* name;
        std::function<void()> empty;
    } cases[] = {
        {"left", [this] { EXPECT_EQ(Leave(), 0); }},
        {"reset for another document", [this] { Editor().ResetScale(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Enter();
        c.empty();
        EXPECT_EQ(Values().GetItemText(1, 1), QString());
        // Copied after the editor was emptied. The next line makes sure that emptying itself has
        // not already stored empty lists.
        const ScaleSettings before = g_data->m_Devices[0].Scale;
        ASSERT_EQ(before.ScaleData[0].SktValues, (QList<double>{95, 75, 55, 35, 15}));
        // Taking the entries of an emptied editor succeeds, so it does not block a save, but
        // writes nothing.
        EXPECT_EQ(Editor().getData(), TRUE);
        EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].SktValues, before.ScaleData[0].SktValues);
        EXPECT_TRUE(g_data->m_Devices[0].Scale == before);
    }
}

TEST_F(ScalePageTest, ASubPageThatRefusesToBeLeftKeepsItsPlace)
{
    Enter();
    // Created with new and given to the page as its parent, which deletes it. It must not be a
    // local object, since the page shows it as its own child.
    auto* keeping = new KeepingScalePage(&Page());
    Page().ShowSubPage(keeping);
    ASSERT_EQ(Page().GetCurrentSubPage(), keeping);
    for (const int command : {CPageScale::ID_SCALE_EDITOR, CPageScale::ID_OUTPUT_CONFIG})
    {
        // Both commands have to fail in the same way: the refusing page stays shown and the button
        // of the wanted page is not checked.
        Page().OnCommand(command);
        EXPECT_EQ(Page().GetCurrentSubPage(), keeping) << command;
        EXPECT_TRUE(keeping->isVisible());
        EXPECT_FALSE(Editor().isVisible());
        EXPECT_FALSE(Page().GetToolBar().IsButtonChecked(command)) << command;
    }
    // The scale page in turn refuses to be left.
    EXPECT_NE(Leave(), 0);
    // With the refusal lifted the same command succeeds, which shows that the failed attempts left
    // nothing in the way.
    keeping->keep = false;
    Page().OnCommand(CPageScale::ID_SCALE_EDITOR);
    EXPECT_EQ(Page().GetCurrentSubPage(), &Editor());
    EXPECT_FALSE(keeping->isVisible());
}

// The plotter's border pass answered "Ja": first the border layers alone, then (after OK) the whole
// scale, each as the same output without the pass would send it; Cancel ends after the border.
// Every layer's output flag is as before, also when sending failed.
TEST_F(ScalePageTest, PlotterBorderPassPlotsTheBorderLayersAlone)
{
    ScaleTest::CPtyPlotter plotter(47);
    ASSERT_TRUE(plotter.Ok());
    TestSupport::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(m_folder.Path()).constData());
    HpglRendererSettings& settings = g_settings->m_hpglRenderer;
    settings.ComPort = 47;
    settings.DataBlockDelay = 0;
    g_settings->m_general.DefaultScalePrinter = 321;
    Enter();
    CScale& scale = Editor().GetScale();
    ASSERT_TRUE(scale.HasScaleBorder());
    // One layer that is not output anyway.
    scale.FindLayer(QStringLiteral("_DYNAMIC1_"))->SetPrintable(FALSE);
    // The flags before any output. One of them is off, so setting all flags on afterwards would
    // not pass for restoring them.
    QList<BOOL> printable;
    for (int l = 0; l < scale.GetLayerCount(); ++l)
        printable.append(scale.GetLayer(l)->IsPrintable());
    auto flags = [&scale] {
        QList<BOOL> now;
        for (int l = 0; l < scale.GetLayerCount(); ++l)
            now.append(scale.GetLayer(l)->IsPrintable());
        return now;
    };
    // What reaches the plotter from one output, once the line is quiet.
    qsizetype taken = 0;
    // Received() returns everything since the start, so "taken" marks where the last output ended
    // and only the new part is returned. Calls must follow the outputs one by one, or two outputs
    // would come back as one.
    auto plotted = [&plotter, &taken] {
        QByteArray all = plotter.Received();
        // Ends after several looks of 20 ms without new bytes. New bytes set the count back, so a
        // pause within a plot does not cut it short.
        for (int quiet = 0; quiet < 5; ++quiet)
        {
            QThread::msleep(20);
            const QByteArray now = plotter.Received();
            if (now.size() != all.size())
                quiet = 0;
            all = now;
        }
        const QByteArray part = all.mid(taken);
        taken = all.size();
        return part;
    };
    // Runs one output with the two answers given and returns the questions as short names in the
    // order asked. A text that is not known is returned whole, so that it can be read in the
    // failure.
    auto output = [this](uint32_t border, uint32_t placed) {
        ScriptedAnswerer answers({{QStringLiteral("Wollen Sie die Umrandung"), border},
                                  {QStringLiteral("Die Umrandung wurde geplottet"), placed}});
        Platform::CPromptAnswererScope scope(&answers);
        Editor().OnOutput();
        QStringList asked;
        for (const Platform::PromptRequest& r : answers.asked)
            asked << (r.text.startsWith(QStringLiteral("Wollen Sie die Umrandung"))        ? QStringLiteral("border?")
                      : r.text.startsWith(QStringLiteral("Die Umrandung wurde geplottet")) ? QStringLiteral("placed")
                      : r.text.startsWith(QStringLiteral("Die Daten konnten nicht"))       ? QStringLiteral("not sent")
                                                                                           : r.text);
        return asked;
    };

    // The same outputs without the pass, for comparison: the whole scale, and the border alone.
    EXPECT_EQ(output(IDNO, IDOK), QStringList{"border?"});
    const QByteArray whole = plotted();
    // Leaves only the border layers on, so that a plain output gives the border alone as the
    // yardstick for the first pass.
    for (int l = 0; l < scale.GetLayerCount(); ++l)
        scale.GetLayer(l)->SetPrintable(scale.GetLayer(l)->IsScaleBorder());
    output(IDNO, IDOK);
    const QByteArray border = plotted();
    // Puts the flags back from the list, as the outputs that follow have to start from the
    // original state.
    for (int l = 0; l < scale.GetLayerCount(); ++l)
        scale.GetLayer(l)->SetPrintable(printable[l]);
    ASSERT_FALSE(border.isEmpty());
    // If both plots were the same, the checks below could not tell one pass from the other.
    ASSERT_GT(whole.size(), border.size());

    EXPECT_EQ(output(IDYES, IDOK), (QStringList{"border?", "placed"}));
    // Byte for byte, so the two passes are complete plots one after the other with nothing between
    // them.
    EXPECT_EQ(plotted(), border + whole);
    EXPECT_EQ(flags(), printable);

    EXPECT_EQ(output(IDYES, IDCANCEL), (QStringList{"border?", "placed"}));
    EXPECT_EQ(plotted(), border);
    EXPECT_EQ(flags(), printable);

    // A line that cannot take the settings: each send fails and says so.
    settings.DataBits = 7;
    {
        TestSupport::SerialDriverScope driver(TestSupport::KeepEightDataBits);
        // A failed border pass does not end the output: the operator is still asked about it, and
        // the answer OK starts the second pass, which fails as well.
        EXPECT_EQ(output(IDYES, IDOK), (QStringList{"border?", "not sent", "placed", "not sent"}));
    }
    EXPECT_TRUE(plotted().isEmpty());
    EXPECT_EQ(flags(), printable);
}

// A line or circle edited in the property grid: what is shown includes the device's move offset,
// what is stored does not, so that an edit of another row moves nothing.
TEST_F(ScalePageTest, AnEditedLineOrCircleIsStoredWithoutTheMoveOffset)
{
    // Entered once just to find the ids of the objects. The offsets are then written to the
    // document while the page is left, as entering is what applies them.
    Enter();
    const auto line = FirstObject(Editor().GetScale(), "LINE");
    const auto circle = FirstObject(Editor().GetScale(), "CIRCLE");
    ASSERT_GE(line.first, 0);
    ASSERT_GE(circle.first, 0);
    EXPECT_EQ(Leave(), 0);
    // The offsets are in hundredths: 1 mm in x and -0.5 mm in y. The differing signs reveal an
    // offset that is added where it should be taken off.
    for (const auto& [layerId, objectId] : {line, circle})
    {
        g_data->m_Devices[0].Scale.SetProperty(layerId, objectId, QStringLiteral("_X_OFFSET_"), QStringLiteral("100"));
        g_data->m_Devices[0].Scale.SetProperty(layerId, objectId, QStringLiteral("_Y_OFFSET_"), QStringLiteral("-50"));
    }
    Enter();
    CGridCtrl& properties = *Editor().GetPropertyGrid();
    const struct
    {
        std::pair<int, int> object;
        const char* otherRow; // a row whose edit must leave the points where they are
        const char* xRow;
        const char* yRow;
    } cases[] = {{line, "_PENWIDTH_", "_X1_", "_Y1_"}, {circle, "_RADIUS_", "_X_", "_Y_"}};
    for (const auto& c : cases)
    {
        const auto [layerId, objectId] = c.object;
        CScaleObject* object = Editor().GetScale().FindObject(layerId, objectId);
        SCOPED_TRACE(object->GetType().toStdString());
        Editor().GetScale().SetSelection(layerId, objectId);
        Editor().OnObjectSelected(0, (layerId << 16) | objectId);
        ASSERT_TRUE(properties.isVisible());
        auto row = [&properties](const char* key) {
            for (int r = 1; r < properties.GetRowCount(); ++r)
                if (properties.GetItemText(r, 0) == QLatin1String(key))
                    return r;
            return -1;
        };
        const QPoint stored(object->GetStoredX(), object->GetStoredY());
        EXPECT_EQ(object->GetX(), stored.x() + 100);
        // Stored coordinates are hundredths and the grid shows millimetres with two decimals, here
        // with the offset included.
        EXPECT_EQ(Editor().GetPropertyValue(QLatin1String(c.xRow)), QString::asprintf("%.02f", (stored.x() + 100) / 100.0));

        Type(properties, row(c.otherRow), 2, QStringLiteral("0.40"));
        EXPECT_EQ(QPoint(object->GetStoredX(), object->GetStoredY()), stored);
        // An edit that stored the shown position would add the offset each time, so a second one
        // makes such a drift visible.
        Type(properties, row(c.otherRow), 2, QStringLiteral("0.40"));
        EXPECT_EQ(QPoint(object->GetStoredX(), object->GetStoredY()), stored) << "no drift on a second edit";

        Type(properties, row(c.xRow), 2, QStringLiteral("12.34"));
        Type(properties, row(c.yRow), 2, QStringLiteral("5.00"));
        EXPECT_EQ(QPoint(object->GetX(), object->GetY()), QPoint(1234, 500));
        // The typed position is where the object is to appear, and the offset is taken off for
        // storing: 1234 - 100 = 1134 and 500 - (-50) = 550.
        EXPECT_EQ(QPoint(object->GetStoredX(), object->GetStoredY()), QPoint(1134, 550));
    }
    auto* edited = dynamic_cast<CScaleLine*>(Editor().GetScale().FindObject(line.first, line.second));
    ASSERT_NE(edited, nullptr);
    // The 0.40 typed above did arrive, as 40 hundredths. Without this, edits that were ignored
    // would also have left the points in place.
    EXPECT_EQ(edited->GetPenWidth(), 40);
    auto* round = dynamic_cast<CScaleCircle*>(Editor().GetScale().FindObject(circle.first, circle.second));
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->GetRadius(), 40);
}

// The value grid under an operator's hands, in German and English: arriving by Tab it starts at the
// first SKT cell (the flows come from the calculation), and the SKT values are typed with Enter after
// each one, every value stored as it is left.
class ScaleValueKeys : public ScalePageTest, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        // The fixture's set-up chooses German, so the language of this run is set after it.
        ScalePageTest::SetUp();
        // The program's language with its library, as at start-up.
        Controls::SetLanguage(QLatin1String(GetParam()));
        GetAppEx()->InitFramework();
        GetAppEx()->SetLanguage(QLatin1String(GetParam()));
    }
    // Handling one event may post others, hence several rounds. Deferred deletions are sent
    // separately, because processEvents does not carry them out; without them findChild would
    // still see a cell editor that is closed.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Without a widget the key goes to whatever has the focus, the grid or the cell editor it has
    // opened. The test thus follows the same path as real keys.
    static void Key(int key)
    {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key));
        Settle();
    }
    static void TypeKeys(const QString& text)
    {
        QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
        Settle();
    }
};

TEST_P(ScaleValueKeys, SktValuesAreTypedWithEnterAfterEachOne)
{
    Enter();
    // A widget gets the keyboard focus only in the active window, so the host is activated before
    // the grid is focused.
    QApplication::setActiveWindow(m_host.get());
    Settle();
    CGridCtrl& grid = Values();
    grid.setFocus(Qt::TabFocusReason);
    // Row 1, column 1 is the first SKT cell. Column 0 holds the flows, which are read-only while a
    // calculation is chosen.
    ASSERT_EQ(grid.GetFocusCell(), CGridCellId(1, 1));
    // Typing opens the cell and Enter stores it and opens the one below, so the loop needs no
    // moves of its own.
    for (const char* value : {"90", "70", "50", "30"})
    {
        TypeKeys(QString::fromLatin1(value));
        Key(Qt::Key_Return);
    }
    ASSERT_NE(grid.viewport()->findChild<QLineEdit*>(), nullptr) << "the fifth row is open for typing";
    TypeKeys(QStringLiteral("10"));
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Editor(), QStringLiteral("GridWalk_ScaleValues_%1").arg(QLatin1String(GetParam()))));
    Key(Qt::Key_Return);
    // Enter after the fifth value has opened row 6. Escape closes it without an entry, so the
    // focus rests there but the list stays at five values.
    Key(Qt::Key_Escape);
    EXPECT_EQ(grid.viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(grid.GetFocusCell(), CGridCellId(6, 1));
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].SktValues, (QList<double>{90, 70, 50, 30, 10}));
    // No warning on the way either. After each step the mix of new and old values still falls: 90,
    // 75, 55, 35, 15, then 90, 70, 55, 35, 15, and so on.
    EXPECT_TRUE(m_answerer->asked.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Languages, ScaleValueKeys, ::testing::Values("de", "en"));
