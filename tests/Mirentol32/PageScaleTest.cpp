// The scale page, its output configuration and the scale editor, driven as an operator would on a
// document of three devices and two calculations: the sub-page switch, the master device, the
// fields and standard variables, the flow and SKT values, the layers and object properties, and
// the outputs (EPS read by Ghostscript, a job taken by the scripted marking controller, a PDF
// print), with pictures of every page.
#include "ShellFixture.h"

#include "ControlsLanguage.h"
#include "DialogLayoutCheck.h"
#include "DocumentFileDialog.h"
#include "DoubleFormat.h"
#include "PdfTools.h"
#include "GridCtrl.h"
#include "MarkUsPeer.h"
#include "PageScale.h"
#include "ProcessObjects.h"
#include "PrinterSettings.h"
#include "ProgramSettings.h"
#include "PtyPlotter.h"
#include "TqsReport.h"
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
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace ShellTest;

// A page that refuses to be entered (its setData fails).
class RefusingScalePage : public CDialogPage
{
public:
    RefusingScalePage() : CDialogPage(999, nullptr) {}
    int setData() override { return 0; }
};

class ScalePageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_objects = std::make_unique<CProcessObjects>(CProcessObjects::TraceLogEnd::CloseFile);
        Controls::SetLanguage(QStringLiteral("de"));
        SetNumberLocale(QLocale::c());
        QDir().mkpath(m_folder.File(QStringLiteral("Scales")));
        for (const QString& name : QDir(BinFolder() + QStringLiteral("Scales")).entryList(QDir::Files))
            QFile::copy(BinFolder() + QStringLiteral("Scales/") + name, ScaleFolder() + name);
        m_answerer = std::make_unique<RecordingAnswerer>(false);
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(m_answerer.get());
        // File dialogs are cancelled unless a test answers them.
        m_previousFiles = InstallDocumentFileAnswerer([](const DocumentFileRequest&) { return QString(); });
        MakeDocument();
    }
    void TearDown() override
    {
        m_page.reset();
        m_host.reset();
        m_scope.reset();
        InstallDocumentFileAnswerer(m_previousFiles);
        Controls::SetLanguage(QString());
        m_objects.reset();
    }

    QString ScaleFolder() const { return m_folder.File(QStringLiteral("Scales/")); }

    // Order 4711, two calculations with five flows each, three devices; device 0 uses "VX_Zeiger".
    void MakeDocument()
    {
        CTqsData& d = *g_data;
        d.NewDocument(false);
        d.m_Commission.PaNo = QStringLiteral("4711");
        d.m_Commission.VkNo = QStringLiteral("4711");
        d.m_Calculations[0].Name = QStringLiteral("Wasser");
        d.AddCalculation(&d.m_Calculations[0]);
        d.m_Calculations[1].Name = QStringLiteral("Luft");
        for (int c = 0; c < 2; ++c)
        {
            InitResultRows(&d.m_Calculations[c].Results, 5);
            for (int r = 0; r < 5; ++r)
                d.m_Calculations[c].Results.ResultData[r].FlowSubstance = (c + 1) * (100 - 20 * r);
        }
        d.AddDevice(nullptr);
        d.AddDevice(nullptr);
        d.m_CurrentDevice = 0;
        ScaleSettings& s = d.m_Devices[0].Scale;
        s.ScaleDefinitionFile = QStringLiteral("VX_Zeiger");
        s.ScaleDefinitionId = -1;
        s.AutoSelectSubdivisions = 0;
        s.ScaleData[0].CalculationIdx = 0;
        s.ScaleData[0].NumSubdivisions = 5;
        s.ScaleData[0].FlowValues = {100, 80, 60, 40, 20};
        s.ScaleData[0].SktValues = {95, 75, 55, 35, 15};
        s.Variables[QStringLiteral("TAG_NO")] = QStringLiteral("FIC-100");
        s.Variables[QStringLiteral("MEDIUM")] = QStringLiteral("Wasser");
        s.Variables[QStringLiteral("KOM_NO")] = QStringLiteral("4711.001");
        d.m_Devices[0].TagNo = QStringLiteral("FIC-100");
        for (int device : {1, 2})
            d.m_Devices[device].Scale.AutoSelectSubdivisions = 0;
    }

    CPageScale& Page()
    {
        if (!m_page)
        {
            m_host = std::make_unique<QWidget>();
            m_page = std::make_unique<CPageScale>(m_host.get());
            m_page->scaleEditor.SetScaleFolder(ScaleFolder());
            m_host->resize(m_page->size());
            EXPECT_TRUE(m_page->Create());
            m_host->show();
        }
        return *m_page;
    }
    CPageScaleScale& Editor() { return Page().scaleEditor; }
    void Enter() { EXPECT_EQ(Page().OnEnterDialog(0, 0), 0); }
    LRESULT Leave() { return Page().OnLeaveDialog(0, 0); }
    QComboBox* Combo(int id) { return Platform::FindControl<QComboBox>(&Editor(), id); }
    CGridCtrl& Values() { return *Editor().GetValueGrid(); }
    CGridCtrl& Fields() { return *Editor().GetFieldGrid(); }
    // The field grid's value of a variable; "<none>" when the grid has no such row.
    QString Field(const QString& name)
    {
        for (int r = 1; r < Fields().GetRowCount(); ++r)
            if (Fields().GetItemText(r, 0) == name)
                return Fields().GetItemText(r, 2);
        return QStringLiteral("<none>");
    }
    int FieldRow(const QString& name)
    {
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
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // The operator types into a cell of a grid and leaves it.
    static void Type(CGridCtrl& grid, int row, int column, const QString& text) { grid.OnEndEditCell(row, column, text); }
    // The first text object of a layer of the scale (layer id, object id).
    std::pair<int, int> FirstText()
    {
        CScale& scale = Editor().GetScale();
        for (int l = 0; l < scale.GetLayerCount(); ++l)
            for (int o = 0; o < scale.GetLayer(l)->GetObjectCount(); ++o)
                if (scale.GetLayer(l)->GetObjectAt(o)->GetType() == QLatin1String("TEXT") &&
                    !scale.GetLayer(l)->GetName().startsWith(u'_'))
                    return {scale.GetLayer(l)->GetId(), scale.GetLayer(l)->GetObjectAt(o)->GetId()};
        return {-1, -1};
    }

    ShellFolder m_folder;
    std::unique_ptr<CProcessObjects> m_objects;
    std::unique_ptr<RecordingAnswerer> m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CPageScale> m_page;
    DocumentFileAnswerer m_previousFiles;
};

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
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleDefinitionFile, QStringLiteral("VX_Zeiger"));

    // A sub-page that refuses to be entered leaves the shown one shown and marked.
    RefusingScalePage refusing;
    Page().ShowSubPage(&refusing);
    EXPECT_EQ(Page().GetCurrentSubPage(), &Page().outputConfig);
    EXPECT_TRUE(Page().GetToolBar().IsButtonChecked(CPageScale::ID_OUTPUT_CONFIG));
    Page().OnCommand(CPageScale::ID_SCALE_EDITOR);
    EXPECT_EQ(Page().GetCurrentSubPage(), &Editor());
    EXPECT_GT(Editor().GetScale().GetLayerCount(), 0);
}

TEST_F(ScalePageTest, ConfigurationListsTheOutputsAndShowsTheChosenSettings)
{
    g_settings->m_fobaRenderer.HideModule = false;
    g_settings->m_markusRenderer.HideModule = true;
    Enter();
    Page().OnCommand(CPageScale::ID_OUTPUT_CONFIG);
    CPageScaleConfig& config = Page().outputConfig;
    QTreeWidget* list = config.GetList();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(3)->text(0), QStringLiteral("Plotter"));
    EXPECT_EQ(config.GetCurrentConfig(), nullptr);
    list->setCurrentItem(list->topLevelItem(2));
    ASSERT_NE(config.GetCurrentConfig(), nullptr);
    EXPECT_EQ(config.GetCurrentConfig()->GetDialogId(), 304);
    EXPECT_TRUE(config.GetCurrentConfig()->isVisible());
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
    EXPECT_FALSE(Combo(CPageScaleScale::IDC_CONVERSION2)->isEnabled());
    EXPECT_EQ(Values().GetColumnCount(), 2);
    EXPECT_EQ(Values().GetItemText(1, 0), QStringLiteral("100.0"));
    EXPECT_EQ(Values().GetItemText(1, 1), QStringLiteral("95.0"));
    EXPECT_NE(Values().GetItemState(1, 0) & GVIS_READONLY, 0u) << "flows come from the calculation";
    EXPECT_NE(Editor().GetScale().FindLayer(QStringLiteral("_DYNAMIC1_")), nullptr);
    EXPECT_GT(Editor().GetScale().FindLayer(QStringLiteral("_DYNAMIC1_"))->GetObjectCount(), 5);
    EXPECT_EQ(Field(QStringLiteral("TAG_NO")), QStringLiteral("FIC-100"));
    EXPECT_EQ(Field(QStringLiteral("MEDIUM")), QStringLiteral("Wasser"));
    // Choosing the calculation fills the standard variables.
    Choose(CPageScaleScale::IDC_CONVERSION1, QStringLiteral("Wasser"));
    EXPECT_EQ(Editor().GetScale().GetVariableText(QStringLiteral("KOM_NO")), QStringLiteral("4711.001"));
    for (int r = 1; r < Fields().GetRowCount(); ++r)
        EXPECT_FALSE(Fields().GetItemText(r, 0).startsWith(QLatin1String("Q1_"))) << "flow labels stay hidden";

    // "nur Skala": the flows become editable and the device keeps no calculation.
    Choose(CPageScaleScale::IDC_CONVERSION1, QStringLiteral("nur Skala"));
    EXPECT_TRUE(Editor().IsOnlyScale());
    EXPECT_EQ(Values().GetItemState(1, 0) & GVIS_READONLY, 0u);
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].CalculationIdx, -1);

    SCOPED_TRACE("picture");
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageScale")));
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Editor(), QStringLiteral("PageScaleScale")));
    const QStringList problems = TestSupport::DialogLayoutProblems(&Editor());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST_F(ScalePageTest, LaterDevicesTakeTheMastersFileCalculationsAndFlowsButNotTheirSkt)
{
    g_data->m_Devices[1].Scale.ScaleDefinitionFile = QStringLiteral("Brisa_Standard");
    g_data->m_Devices[1].TagNo = QStringLiteral("  ");
    g_data->m_Devices[2].TagNo = QStringLiteral(" LIC-7 ");
    for (int device : {1, 2})
    {
        g_data->m_CurrentDevice = device;
        Enter();
        const ScaleSettings& s = g_data->m_Devices[device].Scale;
        EXPECT_EQ(s.ScaleDefinitionFile, QStringLiteral("VX_Zeiger"));
        EXPECT_EQ(Combo(CPageScaleScale::IDC_SCALE_FILE)->currentText(), QStringLiteral("VX_Zeiger"));
        EXPECT_FALSE(Combo(CPageScaleScale::IDC_SCALE_FILE)->isEnabled());
        EXPECT_EQ(s.ScaleData[0].CalculationIdx, 0);
        EXPECT_EQ(s.ScaleData[0].NumSubdivisions, 5);
        EXPECT_EQ(s.ScaleData[0].FlowValues, (QList<double>{100, 80, 60, 40, 20}));
        EXPECT_TRUE(s.ScaleData[0].SktValues.isEmpty());
        EXPECT_EQ(Values().GetItemText(1, 1), QString());
        EXPECT_EQ(s.Variables.value(QStringLiteral("KOM_NO")), QStringLiteral("4711.%1").arg(device + 1, 3, 10, QChar(u'0')));
        EXPECT_EQ(s.Variables.value(QStringLiteral("TAG_NO")), device == 1 ? QStringLiteral("FIC-100") : QStringLiteral("LIC-7"));
        EXPECT_EQ(s.Variables.value(QStringLiteral("MEDIUM")), QStringLiteral("Wasser"));
        EXPECT_EQ(Leave(), 0);
    }
}

TEST_F(ScalePageTest, ClearInputsAnsweredNoChangesNothing)
{
    Enter();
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
    m_answerer->asked.clear();
    Type(Values(), 2, 1, QStringLiteral("96"));
    ASSERT_EQ(m_answerer->asked.size(), 1);
    EXPECT_EQ(m_answerer->asked[0].text, QStringLiteral("Die SKT-Werte müssen stetig absteigend sein!\n"));
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].SktValues[1], 96.0);
    m_answerer->asked.clear();
    Type(Values(), 2, 1, QStringLiteral("75"));
    EXPECT_TRUE(m_answerer->asked.isEmpty());
    // A row with a flow but no SKT is stored with skt 0 and gives no point.
    Type(Values(), 6, 0, QStringLiteral("10"));
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].FlowValues.size(), 6);
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].SktValues.last(), 0.0);
    EXPECT_EQ(Editor().GetScale().GetDataSet(0).points[5].q, -1.0);
}

// CheckValues on the grid as typed: flows, SKT values, their range (0 to 100).
TEST_F(ScalePageTest, CheckValuesTable)
{
    Enter();
    Choose(CPageScaleScale::IDC_CONVERSION1, QStringLiteral("nur Skala"));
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
        for (int r = 1; r <= CPageScaleScale::kValueRows; ++r)
            for (int col = 0; col < 2; ++col)
                Values().SetItemText(r, col, QString());
        for (int r = 0; r < c.flows.size(); ++r)
        {
            Values().SetItemText(r + 1, 0, c.flows[r]);
            Values().SetItemText(r + 1, 1, c.skts[r]);
        }
        m_answerer->asked.clear();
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
        g_data->m_Devices[0].Scale.ScaleData[0].SktValues = c.skts;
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
    Editor().OnObjectSelected(0, (layerId << 16) | objectId);
    CGridCtrl& properties = *Editor().GetPropertyGrid();
    ASSERT_TRUE(properties.isVisible());
    int row = -1;
    for (int r = 1; r < properties.GetRowCount(); ++r)
        if (properties.GetItemText(r, 0) == QLatin1String("_X_OFFSET_"))
            row = r;
    ASSERT_GT(row, 0);
    CScaleObject* text = Editor().GetScale().FindObject(layerId, objectId);
    const int x = text->GetStoredX();
    Type(properties, row, 2, QStringLiteral("1.5"));
    EXPECT_EQ(g_data->m_Devices[0].Scale.GetProperty(layerId, objectId, QStringLiteral("_X_OFFSET_")), QStringLiteral("150"));
    EXPECT_EQ(text->GetX(), x + 150);
    EXPECT_EQ(text->GetStoredX(), x) << "the read-only position does not drift";
    // 0.29 mm are 29 hundredths, not 28.
    Type(properties, row, 2, QStringLiteral("0.29"));
    EXPECT_EQ(g_data->m_Devices[0].Scale.GetProperty(layerId, objectId, QStringLiteral("_X_OFFSET_")), QStringLiteral("29"));
    Type(properties, row, 2, QStringLiteral("1.5"));
    EXPECT_EQ(Leave(), 0);

    Enter();
    Editor().GetScale().SetSelection(layerId, objectId);
    Editor().OnObjectSelected(0, (layerId << 16) | objectId);
    EXPECT_EQ(Editor().GetPropertyValue(QStringLiteral("_X_OFFSET_")), QStringLiteral("1.50"));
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
    int lineId = -1;
    for (int o = 0; o < dynamic->GetObjectCount() && lineId < 0; ++o)
        if (dynamic->GetObjectAt(o)->GetType() == QLatin1String("LINE"))
            lineId = dynamic->GetObjectAt(o)->GetId();
    ASSERT_GE(lineId, 0);
    scale.SetSelection(dynamic->GetId(), lineId);
    Editor().OnObjectSelected(0, (dynamic->GetId() << 16) | lineId);
    CGridCtrl& properties = *Editor().GetPropertyGrid();
    for (int r = 1; r < properties.GetRowCount(); ++r)
        EXPECT_NE(properties.GetItemState(r, 2) & GVIS_READONLY, 0u) << properties.GetItemText(r, 0).toStdString();

    CGridCtrl& layers = *Editor().GetLayerGrid();
    int row = -1;
    for (int r = 1; r < layers.GetRowCount(); ++r)
        if (layers.GetItemText(r, 0) == QStringLiteral("Skalenstriche 1"))
            row = r;
    ASSERT_GT(row, 0);
    Editor().OnLayerDblClk(row, 2);
    EXPECT_FALSE(scale.FindLayer(QStringLiteral("_DYNAMIC1_"))->IsPrintable());
    for (const ScaleLayer& stored : g_data->m_Devices[0].Scale.Layers)
        EXPECT_NE(stored.LayerId, dynamic->GetId());
    // An ordinary layer's flags reach the document.
    Editor().OnLayerDblClk(1, 1);
    EXPECT_FALSE(g_data->m_Devices[0].Scale.Layers.isEmpty());
    EXPECT_EQ(g_data->m_Devices[0].Scale.Layers[0].IsVisible, 0);
}

// ComposeRows on a scale of its own: a 30 mm wide ROW1 text and characters of 2 mm.
TEST_F(ScalePageTest, ComposeRowsTable)
{
    Enter();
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
            variables += "<scaleobject type=\"TEXT\" x=\"0\" y=\"" + QByteArray::number(1000 * n) +
                         "\" width=\"3000\" height=\"400\" textsize=\"300\" variable=\"" + nv[0].toLatin1() +
                         "\" text=\"" + nv[1].toUtf8() + "\"/>";
            rows += "<variable>" + nv[0].toLatin1() + "</variable>";
            ++n;
        }
        if (c.withRowText)
            variables += "<scaleobject type=\"TEXT\" x=\"0\" y=\"9000\" width=\"3000\" height=\"400\" textsize=\"300\" "
                         "variable=\"ROW1\" text=\"\"/>";
        const QByteArray xml = "<scale width=\"10000\" height=\"10000\"><dynamicdata><rowdata charwidth=\"200\">" +
                               rows + "</rowdata></dynamicdata><layer id=\"1\" name=\"L\">" + variables + "</layer></scale>";
        CScale& scale = Editor().GetScale();
        scale.Reset(true);
        ASSERT_TRUE(ScaleTest::ReadScaleText(scale, xml));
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
    Editor().SetReportFiller([](CTqsReport& report, const CTqsData*, const CalculationData*, int, const QString&) {
        report.SetVariable(QStringLiteral("DEVICETYPE"), QStringLiteral("** VX70 *"));
        report.SetVariable(QStringLiteral("SUB_DENS_VAL"), QStringLiteral("1.25"));
        report.SetVariable(QStringLiteral("SUB_DENS_UNI"), QStringLiteral("kg/l* "));
        report.SetVariable(QStringLiteral("SUB_FLOW_UNI"), QStringLiteral("l/h"));
    });
    Enter();
    QMap<QString, QString> map;
    QStringList names;
    Editor().BuildStandardVariables(map, &names);
    EXPECT_EQ(names.join(u','), QStringLiteral("TYPE,CONE_NO,FLOAT_SHAPE,KOM_NO,VISCOSITY,MEDIUM,TAG_NO,DENSITY,"
                                               "PRESSURE,TEMPERATURE,FLOW_DIM,YEAR,RP1,RP2"));
    EXPECT_EQ(map.value(QStringLiteral("TYPE")), QStringLiteral("VX70"));
    EXPECT_EQ(map.value(QStringLiteral("TAG_NO")), QStringLiteral("FIC-100"));
    EXPECT_EQ(map.value(QStringLiteral("DENSITY")), QStringLiteral("1.25 kg/l"));
    EXPECT_EQ(map.value(QStringLiteral("FLOW_DIM")), QStringLiteral("l/h"));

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
    };
    CalculationData& calculation = g_data->m_Calculations[0];
    calculation.Substance[0].Aggregate = 2;
    calculation.Substance[0].DensityReference = 1;
    calculation.Flow[0].VolumeReference = 1;
    for (const Case& c : cases)
    {
        calculation.Substance[0].Density.UnitIndex = c.densityUnit;
        calculation.Flow[0].MaxFlow.UnitIndex = c.flowUnit;
        Editor().BuildStandardVariables(map, nullptr);
        EXPECT_EQ(map.value(QStringLiteral("DENSITY")), c.density) << c.densityUnit;
        EXPECT_EQ(map.value(QStringLiteral("FLOW_DIM")), c.flowDim) << c.flowUnit;
    }
}

TEST_F(ScalePageTest, SaveWritesTheScaleThatLoadsBackEqual)
{
    Enter();
    Editor().OnSave();
    const QString saved = ScaleFolder() + QStringLiteral("Neue-Skala.skl");
    ASSERT_TRUE(QFile::exists(saved));
    CScale back;
    ASSERT_TRUE(back.Load(saved, false, QStringLiteral("de")));
    const CScale& scale = Editor().GetScale();
    EXPECT_EQ(back.GetWidth(), scale.GetWidth());
    EXPECT_EQ(back.GetHeight(), scale.GetHeight());
    EXPECT_EQ(back.GetLanguage(), scale.GetLanguage());
    ASSERT_EQ(back.GetLayerCount(), scale.GetLayerCount());
    for (int l = 0; l < scale.GetLayerCount(); ++l)
    {
        EXPECT_EQ(back.GetLayer(l)->GetName(), scale.GetLayer(l)->GetName());
        EXPECT_EQ(back.GetLayer(l)->GetObjectCount(), scale.GetLayer(l)->GetObjectCount());
    }

    // A folder that cannot take the file: the operator is told.
    m_answerer->asked.clear();
    Editor().SetScaleFolder(m_folder.File(QStringLiteral("missing/folder")));
    Editor().OnSave();
    ASSERT_FALSE(m_answerer->asked.isEmpty());
    EXPECT_TRUE(m_answerer->asked[0].text.contains(QStringLiteral("Neue-Skala.skl")));
}

TEST_F(ScalePageTest, OutputToEpsFileIsReadByGhostscript)
{
    g_settings->m_epsRenderer.FileName = m_folder.File(QStringLiteral("scale_[VK]_[NR].eps"));
    g_settings->m_general.DefaultScalePrinter = 319;
    Enter();
    EXPECT_EQ(Combo(CPageScaleScale::IDC_OUTPUT_DEVICE)->currentText(), QStringLiteral("EPS"));
    Editor().OnOutput();
    const QString file = m_folder.File(QStringLiteral("scale_4711_1.eps"));
    ASSERT_TRUE(QFile::exists(file));
    QByteArray output;
    int exitCode = -1;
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
    script.reply = {{"LOADJOB:1\r\n", 0}};
    ASSERT_TRUE(peer.Start(script)) << "no loopback address with a free port 3000";
    const QString jobs = m_folder.File(QStringLiteral("jobs"));
    QDir().mkpath(jobs);
    MarkusRendererSettings& s = g_settings->m_markusRenderer;
    s.HideModule = false;
    s.LaserAddress = peer.Address();
    s.TemplatePath = ScaleFolder();
    s.SavePath = jobs;
    s.LoadPath = QStringLiteral("D:\\Jobs");
    g_settings->m_general.DefaultScalePrinter = 403;
    Enter();
    Editor().GetMarkUsRenderer().SetSocketTimeouts(2000, 2000);
    Editor().OnOutput();
    EXPECT_TRUE(m_answerer->asked.isEmpty()) << m_answerer->asked.value(0).text.toStdString();
    ASSERT_FALSE(peer.Requests().isEmpty());
    EXPECT_TRUE(peer.Requests().last().startsWith("LOADJOB:D\\:\\\\Jobs\\\\"));

    // A refusing controller: message 404 with its reason.
    script.reply = {{"LOADJOB:-5\r\n", 0}};
    peer.SetScript(script);
    Editor().OnOutput();
    ASSERT_EQ(m_answerer->asked.size(), 1);
    EXPECT_TRUE(m_answerer->asked[0].text.startsWith(QStringLiteral("Die Ausgabe über die Foba-MarkUs-Schnittstelle")));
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
        g_data->m_Devices[0].Scale.Variables[QStringLiteral("TAG_NO")] = QString::fromLatin1(c.tag);
        g_data->m_Devices[0].TagNo = QString::fromLatin1(c.tag);
        Enter();
        m_answerer->asked.clear();
        Editor().OnOutput();
        ASSERT_EQ(m_answerer->asked.size(), 1);
        EXPECT_TRUE(m_answerer->asked[0].text.startsWith(QString::fromUtf8(c.message)))
            << m_answerer->asked[0].text.toStdString();
        Leave();
    }
}

TEST_F(ScalePageTest, APlotterPortThatKeepsOtherSettingsGetsNothing)
{
    ScaleTest::CPtyPlotter plotter(46);
    ASSERT_TRUE(plotter.Ok());
    TestSupport::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(m_folder.Path()).constData());
    HpglRendererSettings& s = g_settings->m_hpglRenderer;
    s.ComPort = 46;
    s.DataBits = 7;
    s.DataBlockDelay = 0;
    g_settings->m_general.DefaultScalePrinter = 321;
    Enter();
    {
        TestSupport::SerialDriverScope driver(TestSupport::KeepEightDataBits);
        Editor().OnOutput();
    }
    ASSERT_EQ(m_answerer->asked.size(), 2);
    EXPECT_EQ(m_answerer->asked[0].text, QStringLiteral("Wollen Sie die Umrandung zuerst plotten?"));
    EXPECT_TRUE(m_answerer->asked[1].text.startsWith(QStringLiteral("Die Daten konnten nicht zum Plotter übertragen werden!")));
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
    CPrinterSettings::SetDefault(std::move(pdfPrinter));
    Editor().OnOutput();
    CPrinterSettings::SetDefault(nullptr);
    EXPECT_TRUE(m_answerer->asked.isEmpty()) << m_answerer->asked.value(0).text.toStdString();
    QFile pdf(m_folder.File(QStringLiteral("print.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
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
    Editor().OnOutput();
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
    ASSERT_TRUE(Editor().GetScale().HasScaleBorder());
    // "Nein" to the border question: the whole scale is plotted once.
    Editor().OnOutput();
    ASSERT_EQ(m_answerer->asked.size(), 1);
    EXPECT_EQ(m_answerer->asked[0].text, QStringLiteral("Wollen Sie die Umrandung zuerst plotten?"));
    const QByteArray expected = Editor().GetHpglRenderer().GetDocument();
    QByteArray received;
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
    EXPECT_GT(drawing.readAll().count("<path "), 10);
}

// The value grid under an operator's hands, in German and English: arriving by Tab it starts at the
// first SKT cell (the flows come from the calculation), and the SKT values are typed with Enter after
// each one, every value stored as it is left.
class ScaleValueKeys : public ScalePageTest, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        ScalePageTest::SetUp();
        // The program's language with its library, as at start-up.
        Controls::SetLanguage(QLatin1String(GetParam()));
        GetAppEx()->InitFramework();
        GetAppEx()->SetLanguage(QLatin1String(GetParam()));
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
    QApplication::setActiveWindow(m_host.get());
    Settle();
    CGridCtrl& grid = Values();
    grid.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(grid.GetFocusCell(), CGridCellId(1, 1));
    for (const char* value : {"90", "70", "50", "30"})
    {
        TypeKeys(QString::fromLatin1(value));
        Key(Qt::Key_Return);
    }
    ASSERT_NE(grid.viewport()->findChild<QLineEdit*>(), nullptr) << "the fifth row is open for typing";
    TypeKeys(QStringLiteral("10"));
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Editor(), QStringLiteral("GridWalk_ScaleValues_%1").arg(QLatin1String(GetParam()))));
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(grid.viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(grid.GetFocusCell(), CGridCellId(6, 1));
    EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].SktValues, (QList<double>{90, 70, 50, 30, 10}));
    EXPECT_TRUE(m_answerer->asked.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Languages, ScaleValueKeys, ::testing::Values("de", "en"));
