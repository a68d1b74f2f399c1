// A reference scale comes back as it was saved. On the main window, as the operator works: a
// document whose device has a scale is opened, saved and opened again while "Skala" is shown, and
// "Skala" is entered after a load; the page keeps showing the scale definition and every point,
// looking at it is no unsaved work, and the saved file and record keep the points. On a production
// database of each engine the record goes through two saves and comes back in a new main window;
// so does a scale after "Transmitter -> TQS" from the simulated TavorDX whose table is empty.
#include "DocCommandsFixture.h"
#include "MainWindowFixture.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "NavigationBar.h"
#include "Resource.h"

#include "DialogLayoutCheck.h"
#include "DoubleFormat.h"
#include "DocumentFileDialog.h"
#include "DynamicRecordSetOleDb.h"
#include "ExtensionManager.h"
#include "GridCtrl.h"
#include "HartCommunication.h"
#include "HartSimulator.h"
#include "PageScale.h"
#include "PageTransmitter.h"
#include "PageTransmitterProtocol.h"
#include "SimulatedPercentTable.h"
#include "StoppableServer.h"
#include "TavorDXSimulatorProfile.h"
#include "TestSupport.h"
#include "TransmitterHartModule.h"
#include "Tqs32Db.h"
#include "NormValues.h"
#include "TqsData.h"
#include "TqsReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <utility>

namespace
{
// Commands of the main window's tool bar.
constexpr int kScaleRecordLoadButton = 32779;
constexpr int kScaleRecordSaveButton = 32780;
constexpr int kScaleRecordOrderButton = 16129;
constexpr int kScaleRecordScaleButton = 16135;

// The scale the operator set up: flows and SKT values of the first data set, its tag number and the
// rest point's SKT.
const QList<double> kScaleRecordFileFlows = {100.0, 55.0, 10.0};
const QList<double> kScaleRecordFileSkts = {95.0, 50.0, 5.0};
const QString kScaleRecordTagNo = QStringLiteral("FIC-4711");
const QString kScaleRecordRestPointSkt = QStringLiteral("3.5");

void ScaleRecordPutDefinition(const QString& programFolder)
{
    ASSERT_TRUE(QDir().mkpath(programFolder + QStringLiteral("Scales")));
    const QString target = programFolder + QStringLiteral("Scales/VX_Zeiger.ska");
    if (!QFileInfo::exists(target))
    {
        ASSERT_TRUE(QFile::copy(ShellTest::BinFolder() + QStringLiteral("Scales/VX_Zeiger.ska"), target));
    }
}

// The operator's click on a button of a tool bar.
void ScaleRecordClickToolBar(CDynamicToolBar& bar, int commandId)
{
    for (int i = 0; i < bar.GetButtonCount(); ++i)
    {
        TBBUTTON button;
        if (bar.GetButton(i, &button) && button.idCommand == commandId)
        {
            QToolButton* widget = bar.GetButtonWidget(i);
            ASSERT_NE(widget, nullptr) << commandId;
            QTest::mouseClick(widget, Qt::LeftButton);
            for (int k = 0; k < 5; ++k)
                QApplication::processEvents();
            return;
        }
    }
    ADD_FAILURE() << "no button " << commandId;
}

// What the scale editor shows: the chosen definition, conversion and subdivisions, every filled
// cell of the flow and SKT values, every field that has a value, and the marks the preview draws.
QStringList ScaleRecordShown(CPageScaleScale& editor)
{
    QStringList shown;
    for (int id : {CPageScaleScale::IDC_SCALE_FILE, CPageScaleScale::IDC_CONVERSION1, CPageScaleScale::IDC_SUBDIVISION1})
        shown << QStringLiteral("%1 %2").arg(id).arg(Platform::FindControl<QComboBox>(&editor, id)->currentText());
    CGridCtrl& values = *editor.GetValueGrid();
    for (int r = 1; r < values.GetRowCount(); ++r)
        for (int c = 0; c < values.GetColumnCount(); ++c)
            if (!values.GetItemText(r, c).isEmpty())
                shown << QStringLiteral("%1/%2 %3").arg(r).arg(c).arg(values.GetItemText(r, c));
    CGridCtrl& fields = *editor.GetFieldGrid();
    for (int r = 1; r < fields.GetRowCount(); ++r)
        if (!fields.GetItemText(r, 2).isEmpty())
            shown << fields.GetItemText(r, 0) + QLatin1Char('=') + fields.GetItemText(r, 2);
    int marks = 0;
    for (const ScalePoint& point : editor.GetScale().GetDataSet(0).points)
        marks += point.q >= 0 ? 1 : 0;
    shown << QStringLiteral("marks %1").arg(marks);
    return shown;
}

// The scale data of the first device: definition, flows, SKT values, tag number and rest point.
QStringList ScaleRecordOf(const CTqsData& doc)
{
    if (doc.m_Devices.isEmpty())
        return {QStringLiteral("no device")};
    const ScaleSettings& scale = doc.m_Devices[0].Scale;
    QStringList held = {scale.ScaleDefinitionFile};
    const ScaleData& set = scale.ScaleData[0];
    for (qsizetype k = 0; k < std::max(set.FlowValues.size(), set.SktValues.size()); ++k)
        held << QStringLiteral("%1|%2").arg(set.FlowValues.value(k, -1)).arg(set.SktValues.value(k, -1));
    // The rest point is kept in the form the page shows it (a decimal comma on a German bench).
    QString restPoint = scale.Variables.value(QStringLiteral("_RP1_SKT_"));
    held << scale.Variables.value(QStringLiteral("TAG_NO")) << restPoint.replace(u',', u'.');
    return held;
}

QStringList ScaleRecordExpected()
{
    QStringList held = {QStringLiteral("VX_Zeiger")};
    for (int k = 0; k < kScaleRecordFileFlows.size(); ++k)
        held << QStringLiteral("%1|%2").arg(kScaleRecordFileFlows[k]).arg(kScaleRecordFileSkts[k]);
    return held << kScaleRecordTagNo << kScaleRecordRestPointSkt;
}

QStringList ScaleRecordInFile(const QString& path)
{
    CTqsData saved;
    if (!saved.ReadXml(path))
        return {QStringLiteral("not read")};
    return ScaleRecordOf(saved);
}
} // namespace

// The smallest road, without a database: an XML document whose device has its scale definition and
// three points is opened and "Skala" shown; checking for unsaved work, saving, leaving the page and
// saving again, opening it again while the page is shown: the page shows the scale whole, the file
// keeps every point, and nothing counts as unsaved.
TEST_F(MainWindowFixture, AScaleShownStaysWholeThroughOpensAndSaves)
{
    ASSERT_NO_FATAL_FAILURE(ScaleRecordPutDefinition(m_folder->Path()));
    const QString file = m_folder->File(QStringLiteral("Skala.xml"));
    {
        CTqsData document;
        document.NewDocument(false);
        document.m_Commission.VkNo = QStringLiteral("081700");
        ScaleSettings& scale = document.m_Devices[0].Scale;
        scale.ScaleDefinitionFile = QStringLiteral("VX_Zeiger");
        scale.ScaleData[0].NumSubdivisions = 5;
        scale.ScaleData[0].FlowValues = kScaleRecordFileFlows;
        scale.ScaleData[0].SktValues = kScaleRecordFileSkts;
        scale.Variables[QStringLiteral("TAG_NO")] = kScaleRecordTagNo;
        scale.Variables[QStringLiteral("_RP1_SKT_")] = kScaleRecordRestPointSkt;
        ASSERT_EQ(document.WriteXml(file, false, false), 1);
    }
    CreateWindow();
    const QString saved = m_folder->File(QStringLiteral("Gespeichert.xml"));
    const DocumentFileAnswerer previous =
        InstallDocumentFileAnswerer([&](const DocumentFileRequest& request) { return request.save ? saved : file; });
    CPageScaleScale& editor = m_dlg->m_pageScale.scaleEditor;
    const QStringList shown = {"444 VX_Zeiger", "314 nur Skala", "461 5",           "1/0 100,0",
                               "1/1 95,0",      "2/0 55,0",      "2/1 50,0",        "3/0 10,0",
                               "3/1 5,0",       "TAG_NO=FIC-4711", "_RP1_SKT_=3,5", "marks 3"};

    ScaleRecordClickToolBar(m_dlg->m_toolBar, kScaleRecordLoadButton);
    ScaleRecordClickToolBar(m_dlg->m_toolBar, kScaleRecordScaleButton);
    EXPECT_EQ(ScaleRecordShown(editor), shown);
    EXPECT_FALSE(App().HasUnsavedWork()) << "looking at the scale is no change";
    EXPECT_EQ(ScaleRecordShown(editor), shown) << "the check for unsaved work leaves the page as it is";

    ScaleRecordClickToolBar(m_dlg->m_toolBar, kScaleRecordSaveButton);
    EXPECT_EQ(ScaleRecordShown(editor), shown) << "after the save";
    EXPECT_EQ(ScaleRecordInFile(saved), ScaleRecordExpected());
    EXPECT_FALSE(App().HasUnsavedWork());

    ScaleRecordClickToolBar(m_dlg->m_toolBar, kScaleRecordOrderButton);
    EXPECT_EQ(ScaleRecordOf(*g_data), ScaleRecordExpected()) << "the page left";
    ScaleRecordClickToolBar(m_dlg->m_toolBar, kScaleRecordSaveButton);
    EXPECT_EQ(ScaleRecordInFile(saved), ScaleRecordExpected()) << "saved again after the page was left";

    ScaleRecordClickToolBar(m_dlg->m_toolBar, kScaleRecordScaleButton);
    EXPECT_EQ(ScaleRecordShown(editor), shown) << "entered again";
    ScaleRecordClickToolBar(m_dlg->m_toolBar, kScaleRecordLoadButton);
    EXPECT_EQ(ScaleRecordShown(editor), shown) << "opened while shown";
    EXPECT_FALSE(App().HasUnsavedWork());
    EXPECT_EQ(ScaleRecordOf(*g_data), ScaleRecordExpected());
    EXPECT_EQ(AskedTexts().filter(QStringLiteral("gespeichert werden")), QStringList());
    InstallDocumentFileAnswerer(previous);
}

// ---- Through the production database -----------------------------------------------------------

namespace
{
const TqsOrderKey kScaleRecordKey{QStringLiteral("471100"), QStringLiteral("081800"), 1, 0};
constexpr int kScaleRecordXmlOpenCommand = 57601;
// The flows of the calculation and the SKT values the operator types for them.
const QList<double> kScaleRecordFlows = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
const QList<double> kScaleRecordSkts = {100, 92, 83, 74, 64, 53, 42, 31, 20, 10};

// The calculation's result rows with the flows, calculated.
void ScaleRecordFlowRows(CalculationData& calculation)
{
    InitResultRows(&calculation.Results, kScaleRecordFlows.size());
    for (int r = 0; r < kScaleRecordFlows.size(); ++r)
        calculation.Results.ResultData[r].FlowSubstance = kScaleRecordFlows[r];
    calculation.NeedsRecalculation = 0;
}

// The calculation of an order for the transmitter: water in l/h with its density, the result rows'
// flows and the largest as the maximum.
void ScaleTransferFlows(CalculationData& calculation)
{
    SetWaterDefaults(&calculation, 0, false);
    ScaleRecordFlowRows(calculation);
    calculation.Flow[0].MaxFlow.Value = kScaleRecordFlows.first();
    UpdateNormValues(&calculation);
}

// Keys go to whatever has the keyboard, as the operator's do.
void ScaleRecordType(const QString& text)
{
    QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
    QApplication::processEvents();
}
void ScaleRecordPress(Qt::Key key)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
    QApplication::processEvents();
}
void ScaleRecordClickCell(CGridCtrl& grid, int row, int column)
{
    CGridRect rect;
    ASSERT_TRUE(grid.GetCellRect(row, column, &rect)) << row << "/" << column;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left + 4, rect.top + 4));
    QApplication::processEvents();
}
int ScaleRecordFieldRow(CGridCtrl& fields, const QString& name)
{
    for (int r = 1; r < fields.GetRowCount(); ++r)
        if (fields.GetItemText(r, 0) == name)
            return r;
    return -1;
}
// The operator chooses an entry of a list of the editor.
void ScaleRecordChoose(CPageScaleScale& editor, int id, const QString& text)
{
    auto* combo = Platform::FindControl<QComboBox>(&editor, id);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
} // namespace

class ScaleRecord : public DocWindowFixture
{
protected:
    // Rows of a query on the test's database, columns joined by "|" (numbers as numbers).
    QStringList Rows(const QString& sql)
    {
        CDynamicRecordSetOleDb rs;
        QStringList rows;
        EXPECT_TRUE(rs.Open(Session(), sql, {kScaleRecordKey.KOMN})) << qPrintable(sql);
        while (rs.MoveNext())
        {
            QStringList columns;
            for (DBORDINAL c = 1; c <= rs.GetColumnCount(); ++c)
                columns << QString::number(rs.GetDouble(c));
            rows << columns.join(QLatin1Char('|'));
        }
        return rows;
    }
    CPageScaleScale& Editor() { return m_dlg->m_pageScale.scaleEditor; }
    void Click(int commandId) { ScaleRecordClickToolBar(m_dlg->m_toolBar, commandId); }
    // The bench: a user with both rights on the records, the scale definition in "Scales".
    void PrepareBench()
    {
        CreateUserTable();
        AddUserRow(g_data->m_UserName, QStringLiteral("experte"), 1, 1);
        ASSERT_NO_FATAL_FAILURE(ScaleRecordPutDefinition(ProgramFolder().Path()));
    }
    // A new main window opens the order file (a new document under the record's key, as fill makes
    // it) with the menu's XML open.
    void OpenOrder(const std::function<void(CTqsData&)>& fill)
    {
        const QString order = ProgramFolder().File(QStringLiteral("Auftrag.xml"));
        {
            CTqsData document;
            document.NewDocument(false);
            CTqsProductionDb::SetOrderKey(document, kScaleRecordKey);
            fill(document);
            ASSERT_EQ(document.WriteXml(order, false, false), 1);
        }
        ASSERT_NO_FATAL_FAILURE(CreateWindow());
        QApplication::setActiveWindow(m_dlg.get());
        const DocumentFileAnswerer previous = InstallDocumentFileAnswerer([&](const DocumentFileRequest&) { return order; });
        m_dlg->OnCommand(kScaleRecordXmlOpenCommand, 0);
        InstallDocumentFileAnswerer(previous);
        ASSERT_EQ(g_data->m_Commission.VkNo, kScaleRecordKey.KOMN);
    }
    // The tool bar's "Speichern" stores the record in the database.
    void Save()
    {
        TakeAsked();
        Click(kScaleRecordSaveButton);
        EXPECT_EQ(TakeAsked().filter(QStringLiteral("erfolgreich gespeichert")).size(), 1);
    }
    // A new program on a fresh document loads the record.
    void LoadInANewProgram()
    {
        DestroyWindow();
        App().UnlockLoadedRecord();
        g_data->NewDocument(false);
        ASSERT_NO_FATAL_FAILURE(CreateWindow());
        ASSERT_EQ(App().LoadRecord(kScaleRecordKey, 1), 1);
    }
};

// An order with a calculation: the operator chooses the scale definition and the conversion on
// "Skala", types the SKT values, the tag number and the rest point, saves twice while the page is
// shown, and loads the record in a new main window on a fresh document, with "Skala" entered after
// the load and shown during a second load. The page shows the same scale throughout, nothing
// counts as unsaved, and document and database hold every point.
TEST_P(ScaleRecord, ComesBackAsItWasSavedInANewProgram)
{
    ASSERT_NO_FATAL_FAILURE(PrepareBench());
    ASSERT_NO_FATAL_FAILURE(OpenOrder([](CTqsData& document) {
        CalculationData& calculation = document.m_Calculations[0];
        calculation.Name = QStringLiteral("Standard-Umrechnung");
        ScaleRecordFlowRows(calculation);
        document.m_Devices[0].Scale.AutoSelectSubdivisions = 0;
    }));

    // The operator sets up the scale.
    Click(kScaleRecordScaleButton);
    ASSERT_NO_FATAL_FAILURE(ScaleRecordChoose(Editor(), CPageScaleScale::IDC_SCALE_FILE, QStringLiteral("VX_Zeiger")));
    ASSERT_NO_FATAL_FAILURE(ScaleRecordChoose(Editor(), CPageScaleScale::IDC_CONVERSION1, QStringLiteral("Standard-Umrechnung")));
    CGridCtrl& values = *Editor().GetValueGrid();
    ASSERT_EQ(values.GetItemText(1, 0), QStringLiteral("100,0"));
    ASSERT_NO_FATAL_FAILURE(ScaleRecordClickCell(values, 1, 1));
    for (double skt : kScaleRecordSkts)
    {
        ScaleRecordType(QString::number(skt));
        ScaleRecordPress(Qt::Key_Return);
    }
    ScaleRecordPress(Qt::Key_Escape);
    CGridCtrl& fields = *Editor().GetFieldGrid();
    const struct
    {
        const char* name;
        const char* typed;
    } typedFields[] = {{"TAG_NO", "FIC-4711"}, {"_RP1_SKT_", "3,5"}};
    for (const auto& f : typedFields)
    {
        const int row = ScaleRecordFieldRow(fields, QLatin1String(f.name));
        ASSERT_GT(row, 0) << f.name;
        ASSERT_NO_FATAL_FAILURE(ScaleRecordClickCell(fields, row, 2));
        ScaleRecordType(QLatin1String(f.typed));
        ScaleRecordPress(Qt::Key_Return);
        ScaleRecordPress(Qt::Key_Escape);
    }
    const QStringList typed = ScaleRecordShown(Editor());
    for (const char* entry : {"10/1 10", "TAG_NO=FIC-4711", "_RP1_SKT_=3,5", "marks 10"})
        ASSERT_TRUE(typed.contains(QLatin1String(entry))) << entry << ": " << typed.join(u' ').toStdString();
    QStringList expected = {QStringLiteral("VX_Zeiger")};
    for (int k = 0; k < kScaleRecordFlows.size(); ++k)
        expected << QStringLiteral("%1|%2").arg(kScaleRecordFlows[k]).arg(kScaleRecordSkts[k]);
    expected << QStringLiteral("FIC-4711") << QStringLiteral("3.5");

    // Two saves while "Skala" is shown: the first stores the record, the second overwrites it. The
    // page shows what it showed, the typed values now in the form of the values it loads.
    QStringList shown = typed;
    for (QString& entry : shown)
        if (entry.contains(u'/') && !entry.contains(u','))
            entry += QStringLiteral(",0");
    for (int save = 1; save <= 2; ++save)
    {
        SCOPED_TRACE(save);
        ASSERT_NO_FATAL_FAILURE(Save());
        EXPECT_EQ(ScaleRecordShown(Editor()), shown);
        EXPECT_FALSE(App().HasUnsavedWork());
        EXPECT_EQ(ScaleRecordOf(*g_data), expected);
    }
    QStringList stored;
    for (int k = 0; k < kScaleRecordFlows.size(); ++k)
        stored << QStringLiteral("%1|%2|%3").arg(k).arg(kScaleRecordFlows[k]).arg(kScaleRecordSkts[k]);
    EXPECT_EQ(Rows(QStringLiteral("SELECT DataNo, FlowValue, SktValue FROM tqs_scales_data WHERE KOMN=? AND DeviceNo=0 "
                                  "AND ScaleNo=0 ORDER BY DataNo")),
              stored);
    // Each save is a calibration revision (0, then 1) with the SKT values and the rest point last.
    QStringList points;
    for (int revision = 0; revision <= 1; ++revision)
    {
        for (int k = 0; k < kScaleRecordSkts.size(); ++k)
            points << QStringLiteral("%1|%2|%3").arg(revision).arg(k).arg(kScaleRecordSkts[k]);
        points << QStringLiteral("%1|%2|3.5").arg(revision).arg(kScaleRecordSkts.size());
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT CalibrationRevision, DataNo, SktValue FROM tqs_calibration_data WHERE KOMN=? "
                                  "AND DeviceNo=0 AND ScaleNo=0 ORDER BY CalibrationRevision, DataNo")),
              points);

    // A new program on a fresh document: "Skala" entered after the load, then a load while it shows.
    ASSERT_NO_FATAL_FAILURE(LoadInANewProgram());
    EXPECT_EQ(ScaleRecordOf(*g_data), expected);
    Click(kScaleRecordScaleButton);
    EXPECT_EQ(ScaleRecordShown(Editor()), shown);
    EXPECT_FALSE(App().HasUnsavedWork());
    EXPECT_TRUE(TestSupport::SaveScreenshot(&m_dlg->m_pageScale, QStringLiteral("ScaleRecordReloaded")));
    ASSERT_EQ(App().LoadRecord(kScaleRecordKey, 1), 1);
    EXPECT_EQ(ScaleRecordShown(Editor()), shown);
    EXPECT_FALSE(App().HasUnsavedWork());
    Click(kScaleRecordOrderButton);
    EXPECT_FALSE(App().HasUnsavedWork());
    EXPECT_EQ(ScaleRecordOf(*g_data), expected);
    App().UnlockLoadedRecord();
}

namespace
{
// The layers of each device: the first prints no border and hides its symbols, the second shows
// and prints everything.
const QList<ScaleLayer> kScaleRecordLayers[2] = {{{1, 1, 0}, {2, 1, 1}, {3, 1, 1}, {4, 0, 0}},
                                                 {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}}};

// The layer grid as shown: "name visible printable" for each row.
QStringList ScaleRecordLayersShown(CPageScaleScale& editor)
{
    CGridCtrl& grid = *editor.GetLayerGrid();
    QStringList rows;
    for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r)
        rows << QStringLiteral("%1 %2 %3").arg(grid.GetItemText(r, 0), grid.GetItemText(r, 1), grid.GetItemText(r, 2));
    return rows;
}

QStringList ScaleRecordLayersOf(const CTqsData& doc)
{
    QStringList layers;
    for (int d = 0; d < doc.m_Devices.size(); ++d)
        for (const ScaleLayer& layer : doc.m_Devices[d].Scale.Layers)
            layers << QStringLiteral("%1|%2|%3|%4").arg(d).arg(layer.LayerId).arg(layer.IsVisible).arg(layer.IsPrintable);
    return layers;
}
} // namespace

// Two devices whose scales show and print different layers: stepping between them on "Skala" with
// the navigation bar shows each device's own layers, a layer switched off on the second device
// stays its own, and the record keeps each device's choice through a save and a load.
TEST_P(ScaleRecord, EachDeviceKeepsItsOwnLayersWhenSwitchedOnTheScale)
{
    ASSERT_NO_FATAL_FAILURE(PrepareBench());
    // The bench knows the definition by its id in the program database.
    ASSERT_EQ(g_tqsDb->Open(1), S_OK);
    ASSERT_NO_FATAL_FAILURE(OpenOrder([](CTqsData& document) {
        document.AddDevice(nullptr);
        for (int d = 0; d < 2; ++d)
        {
            ScaleSettings& scale = document.m_Devices[d].Scale;
            scale.ScaleDefinitionFile = QStringLiteral("VX_Zeiger");
            scale.ScaleDefinitionId = 3;
            scale.ScaleData[0].NumSubdivisions = 5;
            scale.ScaleData[0].FlowValues = kScaleRecordFileFlows;
            scale.ScaleData[0].SktValues = kScaleRecordFileSkts;
            scale.Variables[QStringLiteral("_RP1_SKT_")] = kScaleRecordRestPointSkt;
            scale.Layers = kScaleRecordLayers[d];
        }
    }));
    ASSERT_EQ(g_data->m_Devices.size(), 2);

    const QStringList first = {"Umrandung Ja Nein", "Skalenbogen Ja Ja", "Beschriftung Ja Ja", "Symbole Nein Nein",
                               "Skalenstriche 1 Ja Ja", "Skalenstriche 2 Ja Ja"};
    const QStringList second = {"Umrandung Ja Ja", "Skalenbogen Ja Ja", "Beschriftung Ja Ja", "Symbole Ja Ja",
                                "Skalenstriche 1 Ja Ja", "Skalenstriche 2 Ja Ja"};
    QStringList switched = second;
    switched[3] = QStringLiteral("Symbole Nein Ja");
    auto step = [this](int id) {
        auto* button = Platform::FindControl<QAbstractButton>(&m_dlg->m_navigationBar, id);
        ASSERT_TRUE(button && button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    };
    Click(kScaleRecordScaleButton);
    EXPECT_EQ(ScaleRecordLayersShown(Editor()), first);
    ASSERT_NO_FATAL_FAILURE(step(CNavigationBar::IDC_NEXT_DEVICE));
    ASSERT_EQ(g_data->m_CurrentDevice, 1);
    EXPECT_EQ(ScaleRecordLayersShown(Editor()), second) << "the second device's own layers";
    // The operator hides the symbols of the second device (a double click on "ja").
    CGridCtrl& layers = *Editor().GetLayerGrid();
    CGridRect cell;
    ASSERT_TRUE(layers.GetCellRect(layers.GetFixedRowCount() + 3, 1, &cell));
    QTest::mouseDClick(layers.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left + 4, cell.top + 4));
    Settle();
    EXPECT_EQ(ScaleRecordLayersShown(Editor()), switched);
    ASSERT_NO_FATAL_FAILURE(step(CNavigationBar::IDC_PREVIOUS_DEVICE));
    EXPECT_EQ(ScaleRecordLayersShown(Editor()), first);
    ASSERT_NO_FATAL_FAILURE(step(CNavigationBar::IDC_NEXT_DEVICE));
    EXPECT_EQ(ScaleRecordLayersShown(Editor()), switched);

    const QStringList expected = {"0|1|1|0", "0|2|1|1", "0|3|1|1", "0|4|0|0",
                                  "1|1|1|1", "1|2|1|1", "1|3|1|1", "1|4|0|1"};
    ASSERT_NO_FATAL_FAILURE(Save());
    EXPECT_EQ(ScaleRecordLayersOf(*g_data), expected);
    EXPECT_EQ(Rows(QStringLiteral("SELECT DeviceNo, LayerId, IsVisible, IsPrintable FROM tqs_scales_layers WHERE KOMN=? "
                                  "ORDER BY DeviceNo, LayerId")),
              expected);

    ASSERT_NO_FATAL_FAILURE(LoadInANewProgram());
    EXPECT_EQ(ScaleRecordLayersOf(*g_data), expected);
    Click(kScaleRecordScaleButton);
    EXPECT_EQ(ScaleRecordLayersShown(Editor()), first);
    ASSERT_NO_FATAL_FAILURE(step(CNavigationBar::IDC_NEXT_DEVICE));
    EXPECT_EQ(ScaleRecordLayersShown(Editor()), switched);
    Click(kScaleRecordOrderButton);
    EXPECT_FALSE(App().HasUnsavedWork());
    EXPECT_EQ(ScaleRecordLayersOf(*g_data), expected);
    App().UnlockLoadedRecord();
}

// A scale whose label rows gather the substances of two calculations: a second row longer than
// the record keeps is refused by every save, naming the fields the operator shortens (the
// substance page's "Messstoff"), not the composed label nobody typed: "Speichern" on "Skala" and
// on the order page (where "Skala" was left), and the "Ja" of "Laden", of "Neu" and of the exit.
TEST_P(ScaleRecord, ALabelRowTooLongNamesTheFieldsToShorten)
{
    ASSERT_NO_FATAL_FAILURE(PrepareBench());
    for (const QString& name : QDir(ShellTest::BinFolder() + QStringLiteral("Scales")).entryList({"Brisa_Kunde.ska", "*.sym"}))
        ASSERT_TRUE(QFile::copy(ShellTest::BinFolder() + QStringLiteral("Scales/") + name,
                                ProgramFolder().File(QStringLiteral("Scales/") + name)));
    ASSERT_EQ(g_tqsDb->Open(1), S_OK);
    const TqsOrderKey stored{kScaleRecordKey.BARC, QStringLiteral("081801"), 1, 0};
    ASSERT_TRUE(StoreOrder(stored));
    ASSERT_NO_FATAL_FAILURE(OpenOrder([](CTqsData& document) {
        CalculationData& first = document.m_Calculations[0];
        ScaleRecordFlowRows(first);
        first.Name = QStringLiteral("Kuehlkreis");
        first.Substance[0].Name = QStringLiteral("Ethylenglykol-Wasser-Gemisch 40 %, Kuehlkreis Halle 3, Linie A 1");
        CalculationData second = first;
        second.Name = QStringLiteral("Heizkreis");
        second.Substance[0].Name = QStringLiteral("Propylenglykol-Wasser-Gemisch 35 %, Heizkreis Halle 3, Linie B 2");
        document.m_Calculations.append(second);
        ScaleSettings& scale = document.m_Devices[0].Scale;
        scale.ScaleDefinitionFile = QStringLiteral("Brisa_Kunde");
        scale.ScaleDefinitionId = 2;
        scale.ScaleData[0].CalculationIdx = 0;
        scale.ScaleData[1].CalculationIdx = 1;
    }));
    // The operator chooses the two calculations of the scale: their substances (of the 64 characters
    // the record keeps of a substance) go into the second row together.
    Click(kScaleRecordScaleButton);
    ASSERT_NO_FATAL_FAILURE(ScaleRecordChoose(Editor(), CPageScaleScale::IDC_CONVERSION1, QStringLiteral("Kuehlkreis")));
    ASSERT_NO_FATAL_FAILURE(ScaleRecordChoose(Editor(), CPageScaleScale::IDC_CONVERSION2, QStringLiteral("Heizkreis")));
    const struct
    {
        const char* name;
        std::function<void()> go;
    } roads[] = {
        {"Speichern on Skala", [this] { Click(kScaleRecordSaveButton); }},
        {"Speichern on the order page",
         [this] {
             Click(kScaleRecordOrderButton);
             Click(kScaleRecordSaveButton);
         }},
        {"Neu, Ja", [this] { m_dlg->OnCommand(57600, 0); }},
        {"Laden, Ja",
         [this, stored] {
             ChooseRecordWhenAsked(stored);
             Click(kScaleRecordLoadButton);
         }},
        {"the exit, Ja", [this] { EXPECT_FALSE(m_dlg->close()); }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        TakeAsked();
        Answerer().answers = {IDYES};
        road.go();
        Settle();
        const QStringList asked = TakeAsked();
        const QStringList refused = asked.filter(QStringLiteral("ist zu lang für die Datenbank"));
        ASSERT_EQ(refused.size(), 1) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(refused[0].contains(QStringLiteral("„Messstoff“"))) << refused[0].toStdString();
        EXPECT_FALSE(refused[0].contains(QStringLiteral("Skalenbeschriftung"))) << refused[0].toStdString();
        // Nothing replaced the document the save refused.
        EXPECT_EQ(g_data->m_Commission.VkNo, kScaleRecordKey.KOMN);
        EXPECT_TRUE(App().HasUnsavedWork());
    }
    App().UnlockLoadedRecord();
}

MIRENTOL_DB_ENGINES(ScaleRecord);

// ---- With the transmitter ---------------------------------------------------------------------------

namespace
{
constexpr int kScaleTransferPort = 13;
// The controls of the plug-in's linearisation page: the start box, the first Q(soll), I(cal.) and
// measure button (row 1; the rest point's are those of row 13).
namespace ScaleTransferIds
{
constexpr int Start = 1375;
constexpr int FirstQ = 1317;
constexpr int FirstCurrent = 1213;
constexpr int FirstMeasure = 1271;
} // namespace ScaleTransferIds
constexpr int kScaleTransferTransmitterButton = 16136;
const QString kScaleTransferNoTable = QStringLiteral("Der Transmitter enthält keine Linearisierungstabelle.");
} // namespace

// The same with the TavorDX plug-in and the simulated transmitter on a pseudo-terminal, whose
// linearisation table is empty as a new device's.
class ScaleTransfer : public ScaleRecord
{
protected:
    void SetUp() override
    {
        ScaleRecord::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir().mkpath(ProgramFolder().ExtensionsFolder());
        for (const char* name : {"TavorDX.so", "TavorDX.Protection.xml"})
            ASSERT_TRUE(QFile::copy(ShellTest::BinFolder() + QStringLiteral("Extensions/") + QLatin1String(name),
                                    ProgramFolder().ExtensionsFolder() + QLatin1String(name)))
                << name;
        ASSERT_EQ(g_extensionManager->Load(ProgramFolder().ExtensionsFolder()), 1);
        // A transmitter of the family: it takes the protection codes the plug-in ships.
        m_profile.SetProtectionCodes({1, 0x4B2E91D7}, {2, 0x6F03A85C}, {0, 0x1D74C3E9});
        ASSERT_TRUE(m_profile.Apply());
        ASSERT_TRUE(m_simulator.Start());
        ASSERT_NO_FATAL_FAILURE(PrepareBench());
    }
    void TearDown() override
    {
        DestroyWindow();
        m_simulator.Stop();
        ScaleRecord::TearDown();
    }

    // The transmitter page: the operator chooses the module; the link starts and the device is
    // read, and the offer to write the document's data into it is answered (with No by default).
    // asked, when given, takes the boxes and questions up to then.
    void ReadTheTransmitter(uint32_t offer = IDNO, QStringList* asked = nullptr)
    {
        CPageTransmitterProtocol& protocol = m_dlg->m_pageTransmitter.GetProtocolPage();
        protocol.m_hartComm.m_portNumber = kScaleTransferPort;
        protocol.m_hartComm.m_rwTimeout = 250;
        protocol.m_hartComm.m_gapTime = 15;
        protocol.m_hartComm.m_rtsDelay = 5;
        CHartSimulator::ApplyLineTimeouts(protocol.m_hartComm);
        protocol.m_settleMs = 0;
        Click(kScaleTransferTransmitterButton);
        auto* modules = Platform::FindControl<QComboBox>(&protocol, CPageTransmitterProtocol::IDC_MODULE);
        ASSERT_TRUE(modules);
        const int tavor = modules->findText(QStringLiteral("TavorDX HART 7"));
        ASSERT_GE(tavor, 0);
        Answerer().answers = {offer};
        modules->setCurrentIndex(tavor);
        emit modules->activated(tavor);
        QElapsedTimer clock;
        clock.start();
        while (!m_dlg->m_pageTransmitter.HasReadSinceLoad() && clock.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(m_dlg->m_pageTransmitter.HasReadSinceLoad());
        Settle();
        const QStringList taken = TakeAsked();
        EXPECT_EQ(taken.filter(QStringLiteral("Daten aus MIRENTOL in den Transmitter übernehmen?")).size(), 1);
        if (asked)
            *asked = taken;
    }

    // The order with the calculation's flows (the largest the end value) and the scale the operator
    // set up for them.
    // more fills in what else the record holds.
    void OpenOrderWithItsScale(const std::function<void(CTqsData&)>& more = {})
    {
        OpenOrder([&more](CTqsData& document) {
            ScaleTransferFlows(document.m_Calculations[0]);
            ScaleSettings& scale = document.m_Devices[0].Scale;
            scale.ScaleDefinitionFile = QStringLiteral("VX_Zeiger");
            scale.AutoSelectSubdivisions = 0;
            scale.ScaleData[0].NumSubdivisions = 5;
            scale.ScaleData[0].FlowValues = kScaleRecordFlows;
            scale.ScaleData[0].SktValues = kScaleRecordSkts;
            scale.Variables[QStringLiteral("TAG_NO")] = kScaleRecordTagNo;
            scale.Variables[QStringLiteral("_RP1_SKT_")] = kScaleRecordRestPointSkt;
            if (more)
                more(document);
        });
    }
    // One record's device selection on the operator's road: the order opened, the device read,
    // "Ja" to the offer, "Linearisierung starten", "Daten schreiben", No to the read after it.
    struct SelectionCase
    {
        const char* name;
        // Device type, indicator, cone size, cone, float and float material of the record.
        int type, indicator, coneSize, cone, floatShape, floatMaterial;
        // The fields the box names as not transferred (none: no box).
        const char* notTransferred;
        // The request of command 164 (none: not sent), and what the device holds after the write.
        const char* sent164;
        const char* held;
    };
    void TqsToTransmitterSelection(const SelectionCase& c)
    {
        SCOPED_TRACE(c.name);
        // The device takes the device page's order and type data at the bench user's level: only
        // the program keeps it from codes nobody chose.
        for (int command : {150, 164, 171})
            m_profile.SetProtectedCommand(command, 0);
        // The bench's program database: the catalogue lists and the type code's texts.
        ASSERT_EQ(g_tqsDb->Open(1), S_OK);
        const QStringList meter = {QStringLiteral("Meter Type"), QStringLiteral("Indicator Type"),
                                   QStringLiteral("Meter Size"), QStringLiteral("Cone Type"),
                                   QStringLiteral("Float Type"), QStringLiteral("Float Material")};
        const auto deviceHolds = [&] {
            QStringList held;
            for (const QString& field : meter)
                held << m_simulator.ValueText(163, field);
            return held.join(u'|') + QStringLiteral(" \"") + m_simulator.ValueText(158, QStringLiteral("Type Coding")) +
                   QLatin1Char('"');
        };
        ASSERT_EQ(deviceHolds(), QStringLiteral("4|4|4|20|10|1 \"VX70-DN15\""));
        ASSERT_NO_FATAL_FAILURE(OpenOrder([&c](CTqsData& document) {
            ScaleTransferFlows(document.m_Calculations[0]);
            DeviceData& selection = document.m_DeviceData;
            selection.DeviceTypeId = c.type;
            selection.IndicatorId = c.indicator;
            selection.ConeSize = c.coneSize;
            selection.ConeId = c.cone;
            selection.FloatId = c.floatShape;
            selection.FloatMaterialId = c.floatMaterial;
            DeviceEntry& device = document.m_Devices[0];
            device.Scale.ScaleData[0].FlowValues = kScaleRecordFlows;
            device.Scale.ScaleData[0].SktValues = kScaleRecordSkts;
            device.Scale.Variables[QStringLiteral("TAG_NO")] = kScaleRecordTagNo;
            device.Scale.Variables[QStringLiteral("_RP1_SKT_")] = kScaleRecordRestPointSkt;
            // The currents measured for the points and the rest point: the table can be written.
            for (int row = 0; row <= kScaleRecordFlows.size(); ++row)
                device.Transmitter.SetString(
                    QString::asprintf("TavorDX.Linearization.I_%02d", row),
                    FormatSignificantPoint(4.0 + 16.0 * (row < kScaleRecordFlows.size() ? kScaleRecordFlows[row] : 0.0) / 100.0,
                                           2, true));
        }));
        QStringList asked;
        ASSERT_NO_FATAL_FAILURE(ReadTheTransmitter(IDYES, &asked));
        const QStringList told = asked.filter(QStringLiteral("Nicht in den Transmitter übernommen"));
        if (c.notTransferred)
        {
            ASSERT_EQ(told.size(), 1) << asked.join(u'\n').toStdString();
            EXPECT_TRUE(told[0].contains(QStringLiteral(": %1.").arg(QString::fromUtf8(c.notTransferred)))) << told[0].toStdString();
        }
        else
            EXPECT_EQ(told, QStringList());
        // What nobody chose keeps the device's value in the document.
        const CTqsTransmitterData& values = g_data->m_Devices[0].Transmitter;
        const int chosen[] = {c.type, c.indicator, c.coneSize, c.cone, c.floatShape, c.floatMaterial};
        const char* keys[] = {"DeviceType", "Display", "ConeSize", "ConeType", "FloatShape", "FloatMaterial"};
        const QStringList before = deviceHolds().section(u' ', 0, 0).split(u'|');
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Device.") + QLatin1String(keys[k])),
                      chosen[k] > 0 ? QString::number(chosen[k]) : before[k])
                << keys[k];

        // "Linearisierung starten", then "Daten schreiben"; No to the offer after the read that follows.
        CDialogPage* linearization = ModulePageWith(ScaleTransferIds::Start);
        ASSERT_NO_FATAL_FAILURE(ShowModulePage(linearization));
        auto* start = Platform::FindControl<QCheckBox>(linearization, ScaleTransferIds::Start);
        ASSERT_TRUE(start);
        if (!start->isChecked())
            start->click();
        Settle();
        m_profile.ClearEvents();
        TakeAsked();
        Answerer().answers = {IDNO};
        ScaleRecordClickToolBar(m_dlg->m_pageTransmitter.GetToolBar(), CPageTransmitter::ID_WRITE);
        Settle();
        const QStringList written = TakeAsked();
        EXPECT_EQ(written.filter(QStringLiteral("Daten aus dem Transmitter nach MIRENTOL übernehmen?")).size(), 1)
            << written.join(u'\n').toStdString();
        EXPECT_FALSE(m_profile.EventsOf(147).empty()) << "the table was written";
        QStringList sent;
        for (const auto& event : m_profile.EventsOf(164))
        {
            QStringList fields;
            for (const QString& field : meter)
                fields << event.request.at(field);
            sent << fields.join(u'|');
        }
        EXPECT_EQ(sent, c.sent164 ? QStringList{QLatin1String(c.sent164)} : QStringList());
        if (!c.type)
        {
            EXPECT_TRUE(m_profile.EventsOf(159).empty()) << "no type code without a device type";
        }
        EXPECT_EQ(deviceHolds(), QString::fromUtf8(c.held));
    }
    // The module's page that holds a control of that id (the linearisation page: its start box).
    CDialogPage* ModulePageWith(int controlId)
    {
        CTransmitterHartModule* module = m_dlg->m_pageTransmitter.GetModule();
        for (int i = 0; module && i < module->GetPageCount(); ++i)
            if (CDialogPage* page = module->GetPage(i); page && Platform::FindControl<QWidget>(page, controlId))
                return page;
        return nullptr;
    }
    // The module's page shown through its tool-bar button.
    void ShowModulePage(CDialogPage* page)
    {
        ASSERT_TRUE(page);
        ScaleRecordClickToolBar(m_dlg->m_pageTransmitter.GetToolBar(), page->GetPageInfo().nCommandId);
        Settle();
        ASSERT_EQ(m_dlg->m_pageTransmitter.GetCurrentPage(), page);
    }
    // The device's table from the rest point up: "x/y" in percent, up to the first unused index.
    QString DeviceTable() const
    {
        QStringList points;
        for (int index = 0; index < 13; ++index)
        {
            const QString x = m_profile.IndexedValueText(146, index, QStringLiteral("x Value")).replace(u',', u'.');
            if (x.isEmpty() || x.toDouble() < 0)
                break;
            points << x + QLatin1Char('/') + m_profile.IndexedValueText(146, index, QStringLiteral("y Value")).replace(u',', u'.');
        }
        return points.join(u';');
    }

    CHartSimulator m_simulator{kScaleTransferPort};
    CTavorDXSimulatorProfile m_profile{m_simulator};
};

// A device whose table is empty holds no scale: "Transmitter -> TQS" says so and leaves the marks
// and the rest point as the operator set them. "Skala" shows them, and the record keeps them through
// a save and a load in a new program: every flow with its mark, the rest point as the rest point.
TEST_P(ScaleTransfer, ADeviceWithoutATableLeavesTheMarksThroughASaveAndALoad)
{
    ASSERT_NO_FATAL_FAILURE(OpenOrderWithItsScale());
    QStringList expected = {QStringLiteral("VX_Zeiger")};
    for (int k = 0; k < kScaleRecordFlows.size(); ++k)
        expected << QStringLiteral("%1|%2").arg(kScaleRecordFlows[k]).arg(kScaleRecordSkts[k]);
    expected << kScaleRecordTagNo << kScaleRecordRestPointSkt;
    ASSERT_EQ(ScaleRecordOf(*g_data), expected);

    ASSERT_NO_FATAL_FAILURE(ReadTheTransmitter());
    ScaleRecordClickToolBar(m_dlg->m_pageTransmitter.GetToolBar(), CPageTransmitter::ID_TO_DOCUMENT);
    const QStringList asked = TakeAsked();
    EXPECT_EQ(asked.filter(kScaleTransferNoTable).size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_EQ(ScaleRecordOf(*g_data), expected);

    Click(kScaleRecordScaleButton);
    const QStringList shown = ScaleRecordShown(Editor());
    for (const char* entry : {"1/0 100,0", "1/1 100,0", "10/1 10,0", "_RP1_SKT_=3,5", "marks 10"})
        EXPECT_TRUE(shown.contains(QLatin1String(entry))) << entry << ": " << shown.join(u' ').toStdString();
    EXPECT_EQ(ScaleRecordOf(*g_data), expected);

    ASSERT_NO_FATAL_FAILURE(Save());
    QStringList stored;
    for (int k = 0; k < kScaleRecordFlows.size(); ++k)
        stored << QStringLiteral("%1|%2|%3").arg(k).arg(kScaleRecordFlows[k]).arg(kScaleRecordSkts[k]);
    EXPECT_EQ(Rows(QStringLiteral("SELECT DataNo, FlowValue, SktValue FROM tqs_scales_data WHERE KOMN=? AND DeviceNo=0 "
                                  "AND ScaleNo=0 ORDER BY DataNo")),
              stored);
    QStringList points;
    for (int k = 0; k < kScaleRecordSkts.size(); ++k)
        points << QStringLiteral("%1|%2").arg(k).arg(kScaleRecordSkts[k]);
    points << QStringLiteral("%1|3.5").arg(kScaleRecordSkts.size());
    const QStringList calibration = Rows(QStringLiteral("SELECT DataNo, SktValue FROM tqs_calibration_data WHERE KOMN=? "
                                                        "AND DeviceNo=0 AND ScaleNo=0 ORDER BY DataNo"));
    EXPECT_EQ(calibration.mid(0, points.size()), points);

    ASSERT_NO_FATAL_FAILURE(LoadInANewProgram());
    EXPECT_EQ(ScaleRecordOf(*g_data), expected);
    Click(kScaleRecordScaleButton);
    EXPECT_EQ(ScaleRecordShown(Editor()), shown);
    App().UnlockLoadedRecord();
}

// The record of a device whose table was empty, saved twice with no current measured and loaded
// in a new program: its currents stay empty, and nothing stored changes. Written into the device
// as the operator does it ("Ja" to the offer after the read, then "Daten schreiben" on
// "Linearisierung"), the table is refused until it is started, then refused as one without a
// point: no point (147) reaches the device, which keeps its empty table. Measured in part, only
// the measured rows go to the device, and the device read back holds them and nothing else.
TEST_P(ScaleTransfer, AReloadedRecordWithoutCurrentsWritesNoUnmeasuredPointIntoTheDevice)
{
    // The device takes the device page's order data at the bench user's level too: the write
    // fails for nothing but its table.
    for (int command : {150, 164, 171})
        m_profile.SetProtectedCommand(command, 0);
    ASSERT_NO_FATAL_FAILURE(OpenOrderWithItsScale());
    ASSERT_NO_FATAL_FAILURE(ReadTheTransmitter());
    ScaleRecordClickToolBar(m_dlg->m_pageTransmitter.GetToolBar(), CPageTransmitter::ID_TO_DOCUMENT);
    EXPECT_EQ(TakeAsked().filter(kScaleTransferNoTable).size(), 1);
    ASSERT_NO_FATAL_FAILURE(Save());
    ASSERT_NO_FATAL_FAILURE(Save());
    const QString storedSql = QStringLiteral(
        "SELECT CalibrationRevision, DataNo, FlowValue, SktValue, IValue FROM tqs_calibration_data WHERE KOMN=? AND DeviceNo=0 "
        "AND ScaleNo=0 ORDER BY CalibrationRevision, DataNo");
    const QStringList stored = Rows(storedSql);
    ASSERT_EQ(stored.size(), 2 * (kScaleRecordSkts.size() + 1));
    for (const QString& point : stored)
        EXPECT_TRUE(point.endsWith(QLatin1String("|0"))) << "no current measured: " << point.toStdString();

    ASSERT_NO_FATAL_FAILURE(LoadInANewProgram());
    EXPECT_EQ(Rows(storedSql), stored) << "the load changes nothing stored";
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(g_data->m_Devices[0].Transmitter.GetText(QString::asprintf("TavorDX.Linearization.I_%02d", k)), QString()) << k;

    // The device is read, and "Ja" writes the record's data into the pages.
    ASSERT_NO_FATAL_FAILURE(ReadTheTransmitter(IDYES));
    Settle();
    TakeAsked();
    CDialogPage* linearization = ModulePageWith(ScaleTransferIds::Start);
    ASSERT_NO_FATAL_FAILURE(ShowModulePage(linearization));
    auto cell = [linearization](int first, int row) {
        return Platform::FindControl<QLineEdit>(linearization, first + row)->text();
    };
    for (int row = 0; row < kScaleRecordFlows.size(); ++row)
    {
        EXPECT_FALSE(cell(ScaleTransferIds::FirstQ, row).isEmpty()) << row;
        EXPECT_EQ(cell(ScaleTransferIds::FirstCurrent, row), QString()) << "I(cal.) of row " << row + 1;
    }
    EXPECT_EQ(cell(ScaleTransferIds::FirstCurrent, 12), QString()) << "I(cal.) of the rest point";
    EXPECT_TRUE(TestSupport::SaveScreenshot(linearization, QStringLiteral("ReloadedRecordWithoutCurrents")));

    // "Daten schreiben": first refused for the table not started, then as one without a point.
    const auto write = [this] {
        m_profile.ClearEvents();
        TakeAsked();
        ScaleRecordClickToolBar(m_dlg->m_pageTransmitter.GetToolBar(), CPageTransmitter::ID_WRITE);
        Settle();
        return TakeAsked();
    };
    EXPECT_EQ(write().filter(QStringLiteral("Linearisierung starten")).size(), 1);
    EXPECT_TRUE(m_profile.EventsOf(147).empty());
    auto* start = Platform::FindControl<QCheckBox>(linearization, ScaleTransferIds::Start);
    ASSERT_TRUE(start);
    start->click();
    Settle();
    ASSERT_TRUE(start->isChecked());
    EXPECT_EQ(write().filter(QStringLiteral("keinen Punkt mit Durchfluss und kalibriertem Strom")).size(), 1);
    EXPECT_TRUE(m_profile.EventsOf(147).empty()) << "no point reaches the device";
    EXPECT_EQ(DeviceTable(), QString()) << "the device's table stays empty";

    // Measured on the bench with the measure buttons, the full flow and the rest point first.
    const auto measure = [&](int row, const QString& current) {
        ASSERT_TRUE(m_simulator.SetValueText(3, QStringLiteral("PV Current"), current));
        auto* button = Platform::FindControl<QPushButton>(linearization, ScaleTransferIds::FirstMeasure + row);
        ASSERT_TRUE(button && button->isEnabled()) << row;
        button->click();
        Settle();
        EXPECT_EQ(cell(ScaleTransferIds::FirstCurrent, row).replace(u',', u'.'), current);
    };
    ASSERT_NO_FATAL_FAILURE(measure(0, QStringLiteral("20.00")));
    ASSERT_NO_FATAL_FAILURE(measure(12, QStringLiteral("4.00")));
    // Measured in part: the table would reach the device shorter than the record's rows, and the
    // record and the protocol would take its points back by their places, against other flows.
    // Nothing goes out, and the box names the rows still to measure.
    EXPECT_EQ(write().filter(QStringLiteral("ohne kalibrierten Strom: 2, 3, 4, 5, 6, 7, 8, 9, 10.")).size(), 1);
    EXPECT_TRUE(m_profile.EventsOf(147).empty()) << "no point reaches the device";
    EXPECT_EQ(DeviceTable(), QString());

    // Every row measured (the current in proportion to the flow): the whole table goes out.
    QStringList expectedCurrents;
    QStringList expectedPoints;
    for (int row = 0; row < kScaleRecordFlows.size(); ++row)
    {
        const QString current = QString::number(4.0 + 16.0 * kScaleRecordFlows[row] / kScaleRecordFlows.first(), 'f', 2);
        expectedCurrents << current;
        if (row > 0)
        {
            ASSERT_NO_FATAL_FAILURE(measure(row, current));
        }
        const QString percent = QString::number(100.0 * kScaleRecordFlows[row] / kScaleRecordFlows.first(), 'f', 1);
        expectedPoints.prepend(percent + QLatin1Char('/') + percent);
    }
    expectedPoints.prepend(QStringLiteral("0.0/0.0"));
    // The write, and the read that follows every write; "Ja" to "Transmitter -> TQS" after it.
    Answerer().answers = {IDYES};
    EXPECT_EQ(write().filter(QStringLiteral("Daten aus dem Transmitter nach MIRENTOL übernehmen?")).size(), 1);
    Settle();
    QStringList sent;
    for (const auto& point : m_profile.EventsOf(147))
        sent << QString(point.request.at(QStringLiteral("x Value")) + QLatin1Char('/') + point.request.at(QStringLiteral("y Value")))
                    .replace(u',', u'.');
    EXPECT_EQ(sent.join(u';'), expectedPoints.join(u';'));
    EXPECT_EQ(DeviceTable(), expectedPoints.join(u';'));
    EXPECT_FALSE(m_profile.EventsOf(146).empty()) << "the device read back";

    // The record takes the device's table back: each flow of the calculation with its own
    // current, in the rows the protocol prints them by.
    const CTqsTransmitterData& values = g_data->m_Devices[0].Transmitter;
    for (int row = 0; row < kScaleRecordFlows.size(); ++row)
    {
        EXPECT_DOUBLE_EQ(values.GetText(QString::asprintf("TavorDX.Linearization.Q_%02d", row)).toDouble(), kScaleRecordFlows[row])
            << row;
        EXPECT_EQ(QString::number(values.GetText(QString::asprintf("TavorDX.Linearization.I_%02d", row)).toDouble(), 'f', 2),
                  expectedCurrents[row])
            << row;
    }
    App().UnlockLoadedRecord();
}

// "Ja" to "Daten aus MIRENTOL in den Transmitter übernehmen?" takes the record's device selection
// into the transmitter only as far as somebody chose it. A record without a selection, and one
// handed over without indicator and float material, leave those values as the device holds them:
// a box names them, the document keeps the values read, and the write that follows sends no
// catalogue code nobody chose (no command 164 at all without a selection, no type code without a
// device type). The chosen codes are written as before, and the device read back holds them, with
// its own values where the record had none. (One case a test: each reads and writes the device.)
TEST_P(ScaleTransfer, TqsToTransmitterWithoutSelectionWritesNoCatalogueCode)
{
    TqsToTransmitterSelection({"no selection", 0, 0, 0, 0, 0, 0,
                               "Gerätetyp, Anzeige, Nennweite (Konus), Konustyp (Konus), Form (Schwebekörper), "
                               "Werkstoff (Schwebekörper), Typcode",
                               nullptr, "4|4|4|20|10|1 \"VX70-DN15\""});
}

TEST_P(ScaleTransfer, TqsToTransmitterWithAPartialSelectionWritesOnlyTheChosenCodes)
{
    TqsToTransmitterSelection({"a hand-over without indicator and float material", 5, 0, 5, 21, 11, 0,
                               "Anzeige, Werkstoff (Schwebekörper)", "5|4|5|21|11|1", "5|4|5|21|11|1 \"VX72\""});
}

TEST_P(ScaleTransfer, TqsToTransmitterWithAFullSelectionWritesItsCodes)
{
    TqsToTransmitterSelection({"a selection in full", 6, 2, 6, 22, 12, 3, nullptr, "6|2|6|22|12|3",
                               "6|2|6|22|12|3 \"VX75 ZEIGERANZEIGE\""});
    EXPECT_TRUE(TestSupport::SaveScreenshot(m_dlg.get(), QStringLiteral("TqsToTransmitterSelection")));
}

namespace
{
// The currents measured for this meter at the record's flows and at its rest point.
QString ScaleTransferMeasured(int row)
{
    return row < kScaleRecordFlows.size() ? QString::number(4.05 + 16.0 * kScaleRecordFlows[row] / 100.0, 'f', 2)
                                          : QStringLiteral("4.02");
}
// Another calibration, as a device linearised elsewhere holds it: 250 l/h at the same fractions,
// with currents and marks of its own, from its rest point up (x percent, y percent, SKT).
const std::vector<std::array<const char*, 3>> kScaleTransferOtherTable = {
    {"0.0", "0.0", "2.0"},    {"10.0", "20.0", "9.0"},  {"20.0", "31.0", "18.0"}, {"30.0", "40.0", "27.0"},
    {"40.0", "49.0", "36.0"}, {"50.0", "57.0", "45.0"}, {"60.0", "65.0", "54.0"}, {"70.0", "73.0", "63.0"},
    {"80.0", "81.0", "72.0"}, {"90.0", "90.0", "81.0"}, {"100.0", "100.0", "90.0"}};
} // namespace

// A record whose table was measured for its meter and saved is loaded beside a device that holds
// another calibration (250 l/h, its own currents and marks). The read after the link puts the
// device's table on the pages; "Nein" to writing the record's data into the device; "Speichern"
// asks whether the record takes the device's table, naming both: "Nein" keeps the record's
// measured table, its calibration rows and its certificate as they were, while the pages go on
// showing the device's. A second save with "Ja" stores the device's table as the record's.
TEST_P(ScaleTransfer, ARecordLoadedBesideAnotherCalibrationKeepsItsMeasurementsThroughASave)
{
    ASSERT_NO_FATAL_FAILURE(OpenOrderWithItsScale([](CTqsData& document) {
        // The table as it was written into this meter's transmitter and measured.
        CTqsTransmitterData& values = document.m_Devices[0].Transmitter;
        values.SetString(QStringLiteral("TavorDX.Linearization.FlowMax"), QStringLiteral("100"));
        values.SetString(QStringLiteral("TavorDX.Linearization.FlowUnit"), QStringLiteral("138"));
        for (int row = 0; row <= kScaleRecordFlows.size(); ++row)
        {
            const bool rest = row == kScaleRecordFlows.size();
            values.SetString(QString::asprintf("TavorDX.Linearization.Q_%02d", row),
                             rest ? QStringLiteral("0") : QString::number(kScaleRecordFlows[row]));
            values.SetString(QString::asprintf("TavorDX.Linearization.SKT_%02d", row),
                             rest ? kScaleRecordRestPointSkt : QString::number(kScaleRecordSkts[row]));
            values.SetString(QString::asprintf("TavorDX.Linearization.I_%02d", row), ScaleTransferMeasured(row));
        }
    }));
    ASSERT_NO_FATAL_FAILURE(Save());
    // What the record holds: each mark's SKT and current, the rest point's last.
    QStringList measured;
    for (int row = 0; row <= kScaleRecordFlows.size(); ++row)
        measured << QStringLiteral("%1|%2|%3")
                        .arg(row)
                        .arg(row < kScaleRecordSkts.size() ? QString::number(kScaleRecordSkts[row]) : kScaleRecordRestPointSkt,
                             QString::number(ScaleTransferMeasured(row).toDouble()));
    const auto calibration = [this](int revision) {
        return Rows(QStringLiteral("SELECT DataNo, SktValue, IValue FROM tqs_calibration_data WHERE KOMN=? AND DeviceNo=0 AND "
                                   "ScaleNo=0 AND CalibrationRevision=%1 ORDER BY DataNo")
                        .arg(revision));
    };
    ASSERT_EQ(calibration(0), measured) << "the record as measured";
    const auto storedTable = [this] {
        CDynamicRecordSetOleDb rs;
        QStringList rows;
        EXPECT_TRUE(rs.Open(Session(),
                            QStringLiteral("SELECT VariableName, VariableValue FROM tqs_transmitters_variables WHERE KOMN=? "
                                           "AND (VariableName='TavorDX.Linearization.FlowMax' OR VariableName LIKE "
                                           "'TavorDX.Linearization.I!_%' ESCAPE '!') ORDER BY VariableName"),
                            {kScaleRecordKey.KOMN}));
        while (rs.MoveNext())
            if (const QString value = rs.GetString(2).trimmed(); !value.isEmpty())
                rows << rs.GetString(1).trimmed().section(u'.', -1) + QLatin1Char('=') +
                            QString::number(value.toDouble());
        return rows;
    };
    const QStringList recordTable = storedTable();
    ASSERT_EQ(recordTable.size(), kScaleRecordFlows.size() + 2) << recordTable.join(u' ').toStdString();
    ASSERT_TRUE(recordTable.contains(QStringLiteral("FlowMax=100")));

    // The device on the bench holds another calibration.
    SetPercentTable(m_profile, kScaleTransferOtherTable);
    m_simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("250"));
    m_simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
    const std::string deviceTable = HeldTable(m_profile);
    ASSERT_NO_FATAL_FAILURE(LoadInANewProgram());
    ASSERT_NO_FATAL_FAILURE(ReadTheTransmitter(IDNO));
    const CTqsTransmitterData& values = g_data->m_Devices[0].Transmitter;
    ASSERT_EQ(values.GetText(QStringLiteral("TavorDX.Linearization.FlowMax")).toDouble(), 250.0) << "the pages show the device's";

    // "Speichern": "Nein" to taking the device's table, "Ja" to overwriting the record.
    TakeAsked();
    Answerer().answers = {IDNO, IDYES};
    Click(kScaleRecordSaveButton);
    QStringList asked = TakeAsked();
    const QStringList question = asked.filter(QStringLiteral("Der Transmitter hält eine andere Linearisierungstabelle"));
    ASSERT_EQ(question.size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(question[0].contains(QStringLiteral("Transmitter: Endwert 250, 11 gemessene Ströme\nDatensatz: Endwert 100, "
                                                    "11 gemessene Ströme")))
        << question[0].toStdString();
    EXPECT_EQ(asked.filter(QStringLiteral("erfolgreich gespeichert")).size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_EQ(calibration(1), measured) << "the calibration rows keep the currents measured for this meter";
    EXPECT_EQ(storedTable(), recordTable) << "the record's transmitter values keep its table";
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Linearization.FlowMax")).toDouble(), 250.0) << "the pages still show the device's";
    CTqsReport certificate(g_tqsDb, g_substanceDb);
    certificate.FillFromData(g_data, QStringLiteral("de"), 1);
    for (int row = 0; row <= kScaleRecordFlows.size(); ++row)
        EXPECT_EQ(certificate.GetVariable(QStringLiteral("FlowTable.TavormA.%1").arg(row + 1)).toDouble(),
                  ScaleTransferMeasured(row).toDouble())
            << "certificate row " << row + 1;
    EXPECT_FALSE(App().HasUnsavedWork()) << "the record is as stored";
    EXPECT_EQ(HeldTable(m_profile), deviceTable) << "nothing went to the device";

    // "Ja" the second time: the record takes the device's table.
    Answerer().answers = {IDYES, IDYES};
    Click(kScaleRecordSaveButton);
    asked = TakeAsked();
    EXPECT_EQ(asked.filter(QStringLiteral("Der Transmitter hält eine andere Linearisierungstabelle")).size(), 1)
        << asked.join(u'\n').toStdString();
    EXPECT_EQ(asked.filter(QStringLiteral("erfolgreich gespeichert")).size(), 1) << asked.join(u'\n').toStdString();
    const QStringList taken = storedTable();
    EXPECT_TRUE(taken.contains(QStringLiteral("FlowMax=250"))) << taken.join(u' ').toStdString();
    EXPECT_TRUE(taken.contains(QStringLiteral("I_00=20"))) << taken.join(u' ').toStdString();
    Click(kScaleRecordSaveButton);
    EXPECT_EQ(TakeAsked().filter(QStringLiteral("Der Transmitter hält eine andere Linearisierungstabelle")), QStringList())
        << "the record holds the device's table now";
    App().UnlockLoadedRecord();
}

// The exit while another page is shown and the module holds a started, unwritten table asks
// before anything else: "Ja" keeps the program and shows the transmitter page, the device's table
// still opened; "Nein" closes the device's table as it was before the start, and the program ends.
TEST_P(ScaleTransfer, TheExitFromAnotherPageAsksAboutAStartedTableAndClosesItAsItWasBefore)
{
    ASSERT_NO_FATAL_FAILURE(OpenOrderWithItsScale());
    ASSERT_NO_FATAL_FAILURE(ReadTheTransmitter());
    CTransmitterHartModule* module = m_dlg->m_pageTransmitter.GetModule();
    ASSERT_NE(module, nullptr);
    const std::string before = HeldTable(m_profile);
    Click(kScaleRecordOrderButton);
    ASSERT_EQ(m_dlg->GetActivePage(), &m_dlg->m_pageOrder);
    ASSERT_TRUE(module->StartLinearization(FALSE));
    ASSERT_TRUE(m_profile.IsTableConfigurationOpen());
    TakeAsked();
    const QString question = QStringLiteral("Zur\u00fcck zur Seite?");

    Answerer().answers = {IDYES};
    EXPECT_FALSE(m_dlg->close());
    QStringList asked = TakeAsked();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.first().contains(question)) << asked.join(u'\n').toStdString();
    EXPECT_EQ(asked.size(), 1) << "nothing asked after the way back";
    EXPECT_EQ(m_dlg->GetActivePage(), &m_dlg->m_pageTransmitter);
    EXPECT_TRUE(m_profile.IsTableConfigurationOpen());

    Answerer().answers = {IDNO};
    m_dlg->close();
    asked = TakeAsked();
    EXPECT_EQ(asked.filter(question).size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_FALSE(m_profile.IsTableConfigurationOpen());
    EXPECT_EQ(HeldTable(m_profile), before) << "the table as before the start, valid as it came";
}

// Another session locks the order system's tag table while the document's data go into the
// transmitter: the server is there but does not answer in the read's time. The operator hears
// once that the order system's tags were not read and the record's go to the device; the rights
// and the connection stay.
TEST_P(ScaleTransfer, TagsTheServerDoesNotAnswerInTimeAreNamedAndTheConnectionStays)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server holds a table for another session";
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE TagNummern (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, NUMM INT, "
                                    "TAGN VARCHAR(40))")));
    ASSERT_NO_FATAL_FAILURE(OpenOrderWithItsScale());
    ASSERT_EQ(g_bCanReadData, 1);
    const int mayWrite = g_bCanWriteData;
    class ::HeldTable held(ProgramFolder().File(QStringLiteral("Produktion.udl")), QStringLiteral("TagNummern"));
    ASSERT_TRUE(held.IsHolding());
    QStringList asked;
    ASSERT_NO_FATAL_FAILURE(ReadTheTransmitter(IDYES, &asked));
    Settle();
    asked += TakeAsked();
    const QStringList told = asked.filter(QStringLiteral("Die TAG-Nummer, der PD-Tag und der Long-Tag des Auftragssystems"));
    ASSERT_EQ(told.size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_EQ(told[0], QStringLiteral("Die TAG-Nummer, der PD-Tag und der Long-Tag des Auftragssystems konnten nicht gelesen "
                                      "werden; der Transmitter erhält die Tags des Datensatzes.\nDer Datenbankserver antwortet "
                                      "nicht rechtzeitig: Er ist beschäftigt, oder eine Tabelle ist gesperrt. Die "
                                      "Datenbankanbindung bleibt bestehen.\nBitte versuchen Sie es gleich noch einmal."));
    EXPECT_EQ(App().m_bProductionDbAvailable, 1);
    EXPECT_EQ(g_bCanReadData, 1);
    EXPECT_EQ(g_bCanWriteData, mayWrite);
}

// A table started and written in part (the write cut short inside the table): "Neu" asks about
// the table first, with what "Nein" will do; "Nein" closes it at once and a box says what the
// device holds, also when the save question that follows is then cancelled. The linearisation
// page and the document's values of the device hold the table the device holds afterwards, not
// the one that did not reach it.
TEST_P(ScaleTransfer, NeuAsksAboutTheStartedTableFirstAndNeinClosesItAtOnce)
{
    // A device linearised earlier: 150 l/h, three points and the rest point.
    SetPercentTable(m_profile, {{"0", "0", "3"}, {"30", "28.5", "31"}, {"65", "61.25", "66"}, {"100", "100", "97"}});
    m_simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("150"));
    m_simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
    m_simulator.SetValueText(142, QStringLiteral("Table Status"), QStringLiteral("1"));
    const auto held = [this] { return QString::fromStdString(HeldTable(m_profile)).replace(u',', u'.'); };
    ASSERT_NO_FATAL_FAILURE(OpenOrderWithItsScale());
    ASSERT_NO_FATAL_FAILURE(ReadTheTransmitter());
    CDialogPage* linearization = ModulePageWith(ScaleTransferIds::Start);
    ASSERT_NO_FATAL_FAILURE(ShowModulePage(linearization));
    const auto cell = [&](int id) { return Platform::FindControl<QLineEdit>(linearization, id)->text(); };
    const QString shownCurrent = cell(ScaleTransferIds::FirstCurrent);
    const QString documentCurrent = g_data->m_Devices[0].Transmitter.GetText(QStringLiteral("TavorDX.Linearization.I_00"));
    const QString before = held();

    // Started, new currents measured, the write cut short after its second point.
    auto* start = Platform::FindControl<QCheckBox>(linearization, ScaleTransferIds::Start);
    ASSERT_TRUE(start);
    start->click();
    Settle();
    ASSERT_TRUE(start->isChecked());
    for (int row = 0; row < 3; ++row)
        Platform::FindControl<QLineEdit>(linearization, ScaleTransferIds::FirstCurrent + row)
            ->setText(QString::number(19.25 - 4.0 * row, 'f', 2));
    CTransmitterHartModule* module = m_dlg->m_pageTransmitter.GetModule();
    std::atomic<int> points{0};
    m_simulator.SetRequestObserver([&, module](int number) {
        if (number == 147 && ++points == 2)
            module->StopRuns();
    });
    TakeAsked();
    EXPECT_FALSE(module->WriteAll(linearization));
    m_simulator.SetRequestObserver({});
    module->AllowRuns();
    ASSERT_NE(held(), before);

    TakeAsked();
    Answerer().answers = {IDNO, IDOK, IDCANCEL};
    m_dlg->OnCommand(57600, 0);
    Settle();
    const QStringList asked = TakeAsked();
    ASSERT_EQ(asked.size(), 3) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Zur\u00fcck zur Seite? (Nein: Die Tabelle des Transmitters wird geschlossen, "
                                                 "wie sie vor dem Start war.)")))
        << asked[0].toStdString();
    EXPECT_EQ(asked[1], QStringLiteral("Die Tabelle des Transmitters (HART ID 66051) wurde geschlossen, wie sie vor dem Start war: Er "
                                       "h\u00e4lt wieder seine fr\u00fchere Tabelle, g\u00fcltig."));
    EXPECT_EQ(asked[2], App().GetString(IDS_SAVE_BEFORE_REPLACING));
    EXPECT_EQ(held(), before) << "closed at once, as it was before the start";
    EXPECT_EQ(g_data->m_Commission.VkNo, kScaleRecordKey.KOMN) << "the cancelled save question keeps the order";
    EXPECT_EQ(cell(ScaleTransferIds::FirstCurrent), shownCurrent) << "the page shows the device's table";
    EXPECT_EQ(g_data->m_Devices[0].Transmitter.GetText(QStringLiteral("TavorDX.Linearization.I_00")), documentCurrent);
    App().UnlockLoadedRecord();
}

// A table "Nein" could not close (the device fell silent) is asked about once per road: "Neu", the
// exit and "Laden" each ask the table question once, say once that the table could not be closed,
// and go on to their own question; nothing reached the device, which holds its table under
// configuration as the box said.
TEST_P(ScaleTransfer, ATableNeinCouldNotCloseIsAskedAboutOncePerRoad)
{
    // Another order to load.
    const TqsOrderKey stored{kScaleRecordKey.BARC, QStringLiteral("081801"), 1, 0};
    ASSERT_TRUE(StoreOrder(stored));
    ASSERT_NO_FATAL_FAILURE(OpenOrderWithItsScale());
    ASSERT_NO_FATAL_FAILURE(ReadTheTransmitter());
    CDialogPage* linearization = ModulePageWith(ScaleTransferIds::Start);
    ASSERT_NO_FATAL_FAILURE(ShowModulePage(linearization));
    CTransmitterHartModule* module = m_dlg->m_pageTransmitter.GetModule();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->StartLinearization(FALSE));
    const std::string held = HeldTable(m_profile);
    ASSERT_TRUE(m_profile.IsTableConfigurationOpen());
    m_simulator.Unplug();
    const QString question = QStringLiteral("Zur\u00fcck zur Seite? (Nein: Die Tabelle des Transmitters wird geschlossen, "
                                            "wie sie vor dem Start war.)");
    const QString notClosed = QStringLiteral("Die Tabelle des Transmitters (HART ID 66051) konnte nicht geschlossen werden");
    const struct
    {
        const char* name;
        std::function<void()> go;
        // The answer to the road's own question that follows (the save question).
        uint32_t then;
    } roads[] = {
        {"Neu", [this] { m_dlg->OnCommand(57600, 0); }, IDCANCEL},
        {"the exit", [this] { EXPECT_FALSE(m_dlg->close()); }, IDCANCEL},
        {"Laden",
         [this, stored] {
             ChooseRecordWhenAsked(stored);
             Click(kScaleRecordLoadButton);
         },
         IDNO},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        TakeAsked();
        // "Nein" to the table question, the road's own answer to its save question, OK to boxes.
        Answerer().whenAsked = [&](const Platform::PromptRequest& request) {
            if ((request.style & MB_TYPEMASK) == MB_YESNO && request.text.contains(question))
                Answerer().answers = {IDNO};
            else if ((request.style & MB_TYPEMASK) == MB_YESNOCANCEL)
                Answerer().answers = {road.then};
        };
        road.go();
        Settle();
        Answerer().whenAsked = {};
        // (The silent device did not take its protection either: said in a box of its own.)
        QStringList asked;
        for (const QString& text : TakeAsked())
            if (!text.startsWith(QStringLiteral("Der Transmitter hat seinen Schutz nicht angenommen")))
                asked << text;
        EXPECT_EQ(asked.filter(question).size(), 1) << asked.join(u'\n').toStdString();
        EXPECT_EQ(asked.filter(notClosed).size(), 1) << asked.join(u'\n').toStdString();
        ASSERT_GE(asked.size(), 3) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[0].contains(question)) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked[1].startsWith(notClosed)) << asked.join(u'\n').toStdString();
        EXPECT_FALSE(asked[2].contains(QStringLiteral("Zur\u00fcck zur Seite?"))) << asked.join(u'\n').toStdString();
    }
    EXPECT_EQ(g_data->m_Commission.VkNo, stored.KOMN) << "the last road went on";
    ASSERT_TRUE(m_simulator.Replug());
    EXPECT_TRUE(m_profile.IsTableConfigurationOpen());
    EXPECT_EQ(HeldTable(m_profile), held) << "nothing reached the device";
    App().UnlockLoadedRecord();
}

MIRENTOL_DB_ENGINES(ScaleTransfer);
