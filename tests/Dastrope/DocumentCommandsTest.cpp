// The main dialog's document commands with the stand-in core: saving needs a chosen, rounded row;
// a saved document carries the chosen range as the operating flow range, passes xmllint and the
// document reader, and loading it restores the range, preselects its device and chooses the
// families that build its device type; failures say so.
#include "ResultsFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DeviceFamilyListCtrl.h"
#include "FilterDialog.h"
#include "PageConfiguration.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "PageSubstance.h"
#include "Resource.h"
#include "ResultListCtrl.h"

#include "DastropeSettings.h"
#include "DesktopFolders.h"
#include "DialogTemplate.h"
#include "DialogLayoutCheck.h"
#include "FakeMailProgram.h"
#include "HandOverChannel.h"
#include "OutsideFiles.h"
#include "PdfTools.h"
#include "PrinterSettings.h"
#include "TestSupport.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TqsReport.h"
#include "WinAppEx.h"
#include "AutoUpdateSettingsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>

#include <unistd.h>

using namespace DastropeTest;

namespace
{
// Takes the addresses the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};
} // namespace

class DastropeDocumentCommands : public ResultsFixture
{
protected:
    void SetUp() override
    {
        ResultsFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_main = std::make_unique<CDastropeDlg>();
        GetDastropeApp()->m_pMainDlg = m_main.get();
        m_answerer.asked.clear();
    }
    void TearDown() override
    {
        if (GetDastropeApp())
            GetDastropeApp()->m_pMainDlg = nullptr;
        m_main.reset();
        ResultsFixture::TearDown();
    }
    // Lists one result on the main dialog's results page and chooses it (or not).
    void ListResult(bool rounded, bool choose)
    {
        DeviceResult r;
        r.DeviceDbId = 104;
        r.DeviceName = QStringLiteral("VX75-K10");
        r.FamilyId = 2;
        r.TypeId = 6;
        r.ConeDbId = 11;
        r.FloatDbId = 12;
        r.FloatMaterialDbId = 13;
        r.Preferred = 1;
        r.Rounded = rounded ? 1 : 0;
        r.RangeText = rounded ? QString() : QStringLiteral("50 ... 200");
        r.Qmin = 12;
        r.Qmax = 120;
        r.PressureDrop = 33.5;
        CResultListCtrl& list = *m_main->ResultsPage()->ResultList();
        list.Results() = {r};
        m_main->ResultsPage()->UpdateResultList(CResultFilter());
        if (choose)
            list.SetSelectionMark(0);
    }

    // A selection saved as "Auswahl.xml" and a file that cannot be read, "kaputt.xml"; the core.
    CFakeSelectionCore* WriteSavedAndBrokenFiles()
    {
        ListResult(true, true);
        EXPECT_TRUE(m_main->SaveAsXml(m_folder->File(QStringLiteral("Auswahl.xml")), true));
        m_folder->Write(QStringLiteral("kaputt.xml"), "<Mirentol32><Order>");
        auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
        EXPECT_NE(core, nullptr);
        return core;
    }
    void Press(unsigned int command) { PressToolButton(*m_main, command); }
    void PickFile(const QString& name) { PickFileOnce(m_folder->Path(), name); }
    // Picks a file in each of the next file dialogs, one after the other.
    void PickFiles(QStringList names)
    {
        if (names.isEmpty())
            return;
        const QString name = names.takeFirst();
        TestSupport::OnceModalShown(
            [this, name, names](QDialog* d)
            {
                auto* files = qobject_cast<QFileDialog*>(d);
                ASSERT_NE(files, nullptr);
                PickFiles(names);
                files->setDirectory(m_folder->Path());
                files->selectFile(name);
                QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
            });
    }
    // Replaces the text of a field of a page by keys, as the sales office types it (a new line by
    // Return), and lets what the keys started run.
    void Type(QWidget* page, int id, const QString& text)
    {
        QWidget* field = Platform::FindControl(page, id);
        ASSERT_NE(field, nullptr) << id;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i)
        {
            if (i > 0)
                QTest::keyClick(field, Qt::Key_Return);
            for (const QChar ch : lines[i])
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        QApplication::processEvents();
    }
    void TypeOnFluidPage(int id, const QString& text) { Type(m_main->SubstancePage(), id, text); }
    // The roads on which the selection goes: the exit, "Neu" and a load.
    enum class Road
    {
        Exit,
        New,
        Load
    };
    // Takes the road, the question before the selection goes answered with the answer and the file
    // dialogs that open with the files (the file to load, the file a "Yes" saves into); the
    // questions asked.
    QList<Platform::PromptRequest> TakeRoad(Road road, int answer, const QStringList& files)
    {
        TestSupport::RecordingAnswerer asked(false);
        asked.answers = {static_cast<uint32_t>(answer)};
        const Platform::CPromptAnswererScope scope(&asked);
        PickFiles(files);
        switch (road)
        {
        case Road::Exit:
            m_main->close();
            break;
        case Road::New:
            m_main->MenuAction(Dastrope::ID_FILE_NEW)->trigger();
            break;
        case Road::Load:
            Press(Dastrope::ID_FILE_LOAD_XML);
            break;
        }
        QApplication::processEvents();
        return asked.asked;
    }
    QString FluidPageText(int id) { return Controls::GetDlgItemText(m_main->SubstancePage(), id); }
    CResultListCtrl& List() { return *m_main->ResultsPage()->ResultList(); }
    // The row of a device in the results page's list, -1 when it is not listed.
    int RowOf(int deviceDbId)
    {
        for (int row = 0; row < List().RowCount(); ++row)
            if (List().Results()[List().ItemData(row)].DeviceDbId == deviceDbId)
                return row;
        return -1;
    }
    // The V-numbers of the list's rows, in their order.
    QStringList ListedDevices()
    {
        QStringList names;
        for (int row = 0; row < List().RowCount(); ++row)
            names << List().CellText(row, CResultListCtrl::COL_DEVICE);
        return names;
    }
    // Chooses a listed device with the mouse.
    void ClickDevice(int deviceDbId)
    {
        const int row = RowOf(deviceDbId);
        ASSERT_GE(row, 0) << deviceDbId << " is listed";
        const QModelIndex cell = List().model()->index(row, List().ColumnOf(CResultListCtrl::COL_DEVICE));
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(cell).center());
        QApplication::processEvents();
        ASSERT_EQ(List().SelectionMark(), row);
    }
    // Clicks a family of the device page's list, with Ctrl as the operator adds or takes one away.
    void ClickFamily(int familyId)
    {
        CDeviceFamilyListCtrl* families = m_main->DevicePage()->FamilyList();
        for (int row = 0; row < families->count(); ++row)
            if (families->item(row)->data(Qt::UserRole).toInt() == familyId)
            {
                families->scrollToItem(families->item(row));
                QTest::mouseClick(families->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  families->visualItemRect(families->item(row)).center());
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no family " << familyId;
    }
    QList<int> ChosenFamilies()
    {
        QList<int> ids;
        CDeviceFamilyListCtrl* families = m_main->DevicePage()->FamilyList();
        for (int row = 0; row < families->count(); ++row)
            if (families->item(row)->isSelected())
                ids << families->item(row)->data(Qt::UserRole).toInt();
        return ids;
    }
    // Whether save, print, e-mail and the hand-over can be pressed: one character each, "1" or "0"
    // (tool bar and menu agree).
    QString ResultCommandsEnabled()
    {
        QString state;
        const unsigned int commands[] = {Dastrope::ID_FILE_SAVE_XML, Dastrope::ID_FILE_PRINT,
                                         Dastrope::ID_SEND_EMAIL, Dastrope::ID_HANDOVER};
        for (const unsigned int command : commands)
        {
            const bool button = m_main->ToolBar()->IsButtonEnabled(command);
            const QAction* item = m_main->MenuAction(command);
            EXPECT_TRUE(!item || item->isEnabled() == button) << command;
            state += button ? QLatin1Char('1') : QLatin1Char('0');
        }
        return state;
    }
    // The customer's task typed on the fluid page (with or without the customer and the reference,
    // which no file holds), its list computed on the results page (the core serves two VX75 devices
    // and a VX70) and the device chosen there with the mouse.
    void ChooseDeviceForTypedTask(int deviceDbId, bool withCustomer = true)
    {
        auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
        ASSERT_NE(core, nullptr);
        core->results["VX75*"] = {FakeDeviceResult(103, "VX75-K9", 50, 200, 4),
                                  FakeDeviceResult(104, "VX75-K10", 150, 300, 15)};
        core->results["VX70*"] = {FakeDeviceResult(201, "VX70-A", 100, 400, 10)};
        Press(Dastrope::ID_PAGE_SUBSTANCE);
        ASSERT_EQ(m_main->CurrentPage(), m_main->SubstancePage());
        TypeOnFluidPage(CPageSubstance::IDC_CUSTOMER,
                        withCustomer ? QStringLiteral("Stadtwerke Nord\nKesselhaus 3") : QString());
        TypeOnFluidPage(CPageSubstance::IDC_REFERENCE,
                        withCustomer ? QStringLiteral("Anfrage 4711") : QString());
        TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, QStringLiteral("FT-999"));
        TypeOnFluidPage(CPageSubstance::IDC_TEMPERATURE, QStringLiteral("20"));
        TypeOnFluidPage(CPageSubstance::IDC_PRESSURE, QStringLiteral("1"));
        TypeOnFluidPage(CPageSubstance::IDC_DENSITY, QStringLiteral("1"));
        TypeOnFluidPage(CPageSubstance::IDC_VISCOSITY, QStringLiteral("1"));
        TypeOnFluidPage(CPageSubstance::IDC_MAX_FLOW, QStringLiteral("250"));
        Press(Dastrope::ID_PAGE_RESULTS);
        ASSERT_EQ(m_main->CurrentPage(), m_main->ResultsPage())
            << TakeBoxes().join(QLatin1Char('|')).toStdString();
        ClickDevice(deviceDbId);
        TakeBoxes();
    }

    // "Neu" after the selection before, its question answered with the answer; then the device
    // chosen for the typed task (without customer and reference) and saved whole into the file.
    void NewSelectionSavedAs(const QString& file, uint32_t answer)
    {
        {
            TestSupport::RecordingAnswerer drop(false);
            drop.answers = {answer};
            const Platform::CPromptAnswererScope scope(&drop);
            m_main->show();
            m_main->MenuAction(Dastrope::ID_FILE_NEW)->trigger();
            QApplication::processEvents();
        }
        ChooseDeviceForTypedTask(104, false);
        PickFile(file);
        Press(Dastrope::ID_FILE_SAVE_XML);
        ASSERT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + file) << "saved whole";
    }

    // The report definition as the build ships it, in the program folder.
    void ShipReportDefinition()
    {
        ASSERT_TRUE(QDir().mkpath(m_folder->File(QStringLiteral("Reports"))));
        ASSERT_TRUE(QFile::copy(BinFolder() + QStringLiteral("Reports/Dastrope_Report.xml"),
                                m_folder->File(QStringLiteral("Reports/Dastrope_Report.xml"))));
    }
    // Prints with the tool bar's button into the PDF file named, on a page without margins (the
    // definition's places are the page's); its words, page after page (none when nothing was
    // printed).
    QList<PdfTools::Word> PrintToPdf(const QString& name)
    {
        const QString pdf = m_folder->File(name);
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        CPrinterSettings::SetDefault(std::move(printer));
        Press(Dastrope::ID_FILE_PRINT);
        CPrinterSettings::SetDefault(nullptr);
        QList<PdfTools::Word> words;
        if (QFile::exists(pdf))
            for (const QList<PdfTools::Word>& page : PdfTools::Words(pdf))
                words += page;
        return words;
    }
    static QString Text(const QList<PdfTools::Word>& words)
    {
        QStringList texts;
        for (const PdfTools::Word& word : words)
            texts << word.text;
        return texts.join(QLatin1Char(' '));
    }

    std::unique_ptr<CDastropeDlg> m_main;
};

TEST_F(DastropeDocumentCommands, SavingNeedsAChosenRoundedRowAndAWritableFile)
{
    struct Case
    {
        const char* what;
        bool rounded, choose;
        const char* file;
        int textId;
    };
    const Case cases[] = {
        {"no row chosen", true, false, "a.xml", 151},
        {"range not rounded", false, true, "a.xml", 148},
        {"folder missing", true, true, "missing/a.xml", 57615},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ListResult(c.rounded, c.choose);
        const QString path = m_folder->File(QString::fromLatin1(c.file));
        EXPECT_FALSE(m_main->SaveAsXml(path, true));
        EXPECT_FALSE(QFile::exists(path));
        const QStringList boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(GetAppString(c.textId)));
        EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE"));
    }
    EXPECT_EQ(g_data->m_Calculations[0].Results.ResultData.size(), 2) << "a failed write keeps the two rows";
}

TEST_F(DastropeDocumentCommands, SaveThenLoadRestoresTheChosenRange)
{
    ListResult(true, true);
    g_data->m_UserName = QStringLiteral("DASTROPE");
    const QString path = m_folder->File(QStringLiteral("Auswahl.xml"));
    ASSERT_TRUE(m_main->SaveAsXml(path, true)) << TakeBoxes().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Auswahl.xml"));
    const CalculationResults& inMemory = g_data->m_Calculations[0].Results;
    ASSERT_EQ(inMemory.ResultData.size(), 2) << "the selection stays usable";
    EXPECT_EQ(inMemory.ResultData[1].FlowSubstance, 120.0);

    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    ASSERT_TRUE(lint.waitForFinished(10000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    // The file as the document reader sees it: the range as the operating flow, no rows.
    CTqsData reread;
    reread.m_pUserUnits = g_userUnits;
    ASSERT_EQ(reread.ReadXml(path), 1);
    EXPECT_DOUBLE_EQ(reread.m_Calculations[0].Flow[0].MinFlow, 12.0);
    EXPECT_DOUBLE_EQ(reread.m_Calculations[0].Flow[0].MaxFlow.Value, 120.0);
    EXPECT_TRUE(reread.m_Calculations[0].Results.ResultData.isEmpty());
    EXPECT_DOUBLE_EQ(reread.m_Calculations[0].Results.PressureDrop, 33.5);
    EXPECT_EQ(reread.m_DeviceData.DeviceDataId, 104);
    ASSERT_EQ(reread.m_Security.Revisions.size(), 1);
    EXPECT_EQ(reread.m_Security.Revisions[0].User, QStringLiteral("DASTROPE"));

    m_main->OnFileNew();
    m_core->results["VX75*"] = {FakeDeviceResult(104, "VX75-K10", 50, 200, 4)};
    ASSERT_TRUE(m_main->LoadFromXml(path));
    QApplication::processEvents();
    const CalculationData& loaded = g_data->m_Calculations[0];
    ASSERT_EQ(loaded.Results.ResultData.size(), 2);
    EXPECT_EQ(loaded.Results.ResultData[0].FlowSubstance, 12.0);
    EXPECT_EQ(loaded.Results.ResultData[1].FlowSubstance, 120.0);
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Auswahl.xml"));
    EXPECT_EQ(m_main->CurrentPage(), m_main->ResultsPage());
    // Type 6 is built by the family "5;6" only.
    CDeviceFamilyListCtrl* families = m_main->DevicePage()->FamilyList();
    for (int row = 0; row < families->count(); ++row)
        EXPECT_EQ(families->item(row)->isSelected(), families->item(row)->data(Qt::UserRole).toInt() == 2)
            << row;
    EXPECT_EQ(g_selectedVNumberMasks, QStringList{QStringLiteral("VX72*;VX75*")});
}

// A file that cannot be read replaces nothing: the one message, and the open selection as it was,
// its document, its chosen device and the title naming its file.
TEST_F(DastropeDocumentCommands, EveryRefusedFileSaysSoOnceAndReplacesNothing)
{
    ListResult(true, true);
    ASSERT_TRUE(m_main->SaveAsXml(m_folder->File(QStringLiteral("alt.xml")), true));
    CTqsData open;
    open.CopyContentFrom(*g_data);
    const auto refusedOnce = [&](const QString& path, const std::string& what)
    {
        bool loaded = true;
        loaded = m_main->LoadFromXml(path);
        EXPECT_FALSE(loaded) << what;
        EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(184)}) << "one message: " << what;
        EXPECT_TRUE(g_data->HasSameContent(open)) << what;
        EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - alt.xml")) << what;
        EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("1111")) << what;
        EXPECT_EQ(List().SelectionMark(), 0) << what;
    };
    for (const char* content : {"<Mirentol32><Order>", "<Kalibrierung/>", ""})
        refusedOnce(m_folder->Write(QStringLiteral("kaputt.xml"), content), content);
    refusedOnce(m_folder->File(QStringLiteral("fehlt.xml")), "a missing file");
    // Nor a document nested far too deep, a pipe or a device under the document's name.
    for (TestSupport::OutsideFile kind : TestSupport::OutsideFileKinds(true))
    {
        const QString path = m_folder->File(QStringLiteral("fremd.xml"));
        TestSupport::PlaceOutsideFile(kind, path);
        EXPECT_TRUE(TestSupport::ReadsWithoutHelp(
            kind, path, [&] { refusedOnce(path, TestSupport::OutsideFileName(kind)); }))
            << TestSupport::OutsideFileName(kind);
    }

    // A document the reader takes, but without a calculation: nothing to select, refused.
    const QString saved = m_folder->File(QStringLiteral("gespeichert.xml"));
    ASSERT_TRUE(m_main->SaveAsXml(saved, false));
    open.CopyContentFrom(*g_data);
    QString text = QString::fromUtf8(TestSupport::ReadFile(saved));
    text.remove(QRegularExpression(QStringLiteral("<Calculation[ >].*</Calculation>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    ASSERT_FALSE(text.contains(QStringLiteral("<Calculation")));
    const QString withoutCalculation = m_folder->Write(QStringLiteral("ohne.xml"), text.toUtf8());
    CTqsData reader;
    ASSERT_EQ(reader.ReadXml(withoutCalculation), 1) << "the reader takes it";
    EXPECT_TRUE(reader.m_Calculations.isEmpty());
    refusedOnce(withoutCalculation, "no calculation");
}

// The customer's data typed on the fluid page, the families chosen, the list of the task and the
// device chosen in it; then a saved selection cut short (a copy that broke off) and a note that is no
// XML are loaded: one message each, and everything typed and chosen stays as it was, on the pages
// and in the document, and the next list of the task is the list it was.
TEST_F(DastropeDocumentCommands, ARefusedLoadKeepsEverythingTypedAndTheTasksList)
{
    m_main->show();
    CTqsData other;
    other.NewDocument(false);
    const QString whole = m_folder->File(QStringLiteral("Auswahl.xml"));
    ASSERT_TRUE(other.WriteXml(whole, true, false));
    const QByteArray file = TestSupport::ReadFile(whole);
    m_folder->Write(QStringLiteral("abgebrochen.xml"), file.left(file.size() * 2 / 3));
    m_folder->Write(QStringLiteral("notiz.xml"), "Anfrage Stadtwerke Nord: bitte zurückrufen\n");

    // Every family but the QR99, chosen with the mouse.
    ASSERT_EQ(ChosenFamilies(), QList<int>({1, 2, 3}));
    ClickFamily(3);
    ASSERT_EQ(ChosenFamilies(), QList<int>({1, 2}));
    ChooseDeviceForTypedTask(104);
    const QStringList listed = ListedDevices();
    ASSERT_EQ(listed.size(), 3);
    const QString count = Controls::GetDlgItemText(m_main->ResultsPage(), CPageResults::IDC_RESULT_COUNT);
    const QString title = m_main->windowTitle();
    CTqsData open;
    open.CopyContentFrom(*g_data);

    for (const char* name : {"abgebrochen.xml", "notiz.xml"})
    {
        SCOPED_TRACE(name);
        PickFile(QString::fromLatin1(name));
        Press(Dastrope::ID_FILE_LOAD_XML);
        EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(184)});
        EXPECT_EQ(m_main->CurrentPage(), m_main->ResultsPage());
        EXPECT_EQ(ListedDevices(), listed);
        EXPECT_EQ(List().SelectionMark(), RowOf(104));
        EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("1111"));
        EXPECT_EQ(m_main->windowTitle(), title);
        EXPECT_TRUE(g_data->HasSameContent(open));
        EXPECT_EQ(g_data->m_Devices.first().TagNo, QStringLiteral("FT-999"));
    }
    // The pages show what was typed and chosen, and the task lists what it listed.
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    EXPECT_EQ(FluidPageText(CPageSubstance::IDC_CUSTOMER), QStringLiteral("Stadtwerke Nord\nKesselhaus 3"));
    EXPECT_EQ(FluidPageText(CPageSubstance::IDC_REFERENCE), QStringLiteral("Anfrage 4711"));
    EXPECT_EQ(FluidPageText(CPageSubstance::IDC_TAG_NO), QStringLiteral("FT-999"));
    EXPECT_EQ(FluidPageText(CPageSubstance::IDC_MAX_FLOW), QStringLiteral("250"));
    Press(Dastrope::ID_PAGE_DEVICE);
    EXPECT_EQ(ChosenFamilies(), QList<int>({1, 2}));
    Press(Dastrope::ID_PAGE_RESULTS);
    EXPECT_EQ(ListedDevices(), listed);
    EXPECT_EQ(Controls::GetDlgItemText(m_main->ResultsPage(), CPageResults::IDC_RESULT_COUNT), count);
    EXPECT_EQ(List().SelectionMark(), RowOf(104)) << "the device chosen stays chosen for its task";
    EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 104);
    EXPECT_TRUE(TakeBoxes().isEmpty());
}

TEST_F(DastropeDocumentCommands, LoadingOnTheResultsPageSelectsTheSavedDevice)
{
    ListResult(true, true);
    const QString path = m_folder->File(QStringLiteral("Auswahl.xml"));
    ASSERT_TRUE(m_main->SaveAsXml(path, true));
    auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
    ASSERT_NE(core, nullptr);
    core->results["VX75*"] = {FakeDeviceResult(103, "VX75-K9", 50, 200, 4), FakeDeviceResult(104, "VX75-K10", 50, 200, 4)};
    ASSERT_TRUE(m_main->SetActivePage(m_main->ResultsPage()));
    QApplication::processEvents();
    ASSERT_EQ(m_main->CurrentPage(), m_main->ResultsPage());

    ASSERT_TRUE(m_main->LoadFromXml(path));
    QApplication::processEvents();
    CResultListCtrl& list = *m_main->ResultsPage()->ResultList();
    const int row = list.SelectionMark();
    ASSERT_GE(row, 0) << "the saved device is chosen again";
    EXPECT_EQ(list.Results()[list.ItemData(row)].DeviceDbId, 104);
    EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 104);
    EXPECT_TRUE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_FILE_SAVE_XML));
    EXPECT_TRUE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_HANDOVER));
}

// Settings typed on their page, then a file loaded, or one that cannot be read: what was typed
// stays on the page and in "Dastrope.cfg", as leaving the page for another one keeps it.
TEST_F(DastropeDocumentCommands, ALoadKeepsWhatWasTypedOnTheSettingsPage)
{
    g_settings->SetProgramFolder(m_folder->Path());
    g_settings->m_language = QStringLiteral("de");
    m_main->show();
    CFakeSelectionCore* core = WriteSavedAndBrokenFiles();
    ASSERT_NE(core, nullptr);
    core->results["VX75*"] = {FakeDeviceResult(104, "VX75-K10", 50, 200, 4)};
    CPageConfiguration* page = m_main->ConfigurationPage();
    const auto type = [this, page](int id, const QString& text) { Type(page, id, text); };
    const struct
    {
        const char* file;
        bool loads;
        const char* language;
    } loads[] = {{"Auswahl.xml", true, "en"}, {"kaputt.xml", false, "fr"}};
    for (const auto& load : loads)
    {
        SCOPED_TRACE(load.file);
        Press(Dastrope::ID_PAGE_CONFIGURATION);
        ASSERT_EQ(m_main->CurrentPage(), page);
        const QString file = QString::fromLatin1(load.file);
        const QString path = QStringLiteral("/opt/werk/") + file + QStringLiteral("/Mirentol");
        const QString mail = QStringLiteral("vertrieb@") + file;
        const QString contact = QStringLiteral("Frau Beispiel\nTel. ") + file;
        const QString extra = QStringLiteral("Angebot ") + file + QStringLiteral("\nfreibleibend");
        type(CPageConfiguration::IDC_TQS_PATH, path);
        type(CPageConfiguration::IDC_EMAIL, mail);
        type(CPageConfiguration::IDC_CONTACT, contact);
        type(CPageConfiguration::IDC_EXTRA_TEXT, extra);
        auto* plainDigits = Controls::GetDlgItem<QCheckBox>(page, CPageConfiguration::IDC_PLAIN_UNIT_DIGITS);
        const bool digits = !plainDigits->isChecked();
        QTest::mouseClick(plainDigits, Qt::LeftButton);
        // The next language of the list; its notice says it takes effect at the next start.
        page->LanguageList()->setFocus();
        QTest::keyClick(page->LanguageList(), Qt::Key_Down);
        EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(213)});

        // While the file is read and its refusal told, the page shows what was typed, its
        // auto-update settings too.
        QStringList shownWhileAsked;
        TestSupport::RecordingAnswerer watch(true);
        watch.whenAsked = [&](const Platform::PromptRequest& request) {
            m_answerer.asked.append(request);
            shownWhileAsked << Controls::GetDlgItemText(page, CPageConfiguration::IDC_EMAIL)
                            << (page->AutoUpdateDialog()->isVisible() ? "auto update shown" : "auto update hidden");
        };
        {
            const Platform::CPromptAnswererScope scope(&watch);
            PickFile(file);
            Press(Dastrope::ID_FILE_LOAD_XML);
        }
        EXPECT_EQ(TakeBoxes(), load.loads ? QStringList() : QStringList{GetAppString(184)});
        const QStringList shown = load.loads ? QStringList() : QStringList({mail, QStringLiteral("auto update shown")});
        EXPECT_EQ(shownWhileAsked, shown);
        EXPECT_EQ(m_main->CurrentPage(), load.loads ? static_cast<CDastropePage*>(m_main->ResultsPage()) : page);
        Press(Dastrope::ID_PAGE_CONFIGURATION);
        EXPECT_EQ(Controls::GetDlgItemText(page, CPageConfiguration::IDC_TQS_PATH), path);
        EXPECT_EQ(Controls::GetDlgItemText(page, CPageConfiguration::IDC_EMAIL), mail);
        EXPECT_EQ(Controls::GetDlgItemText(page, CPageConfiguration::IDC_CONTACT), contact);
        EXPECT_EQ(Controls::GetDlgItemText(page, CPageConfiguration::IDC_EXTRA_TEXT), extra);
        EXPECT_EQ(plainDigits->isChecked(), digits);
        EXPECT_EQ(page->LanguageCode(), QLatin1String(load.language));
        // Kept for good: the file holds what was typed.
        CDastropeSettings stored;
        stored.SetProgramFolder(m_folder->Path());
        ASSERT_TRUE(stored.Load());
        EXPECT_EQ(stored.m_tqsPath, path);
        EXPECT_EQ(stored.m_emailRecipient, mail);
        EXPECT_EQ(stored.m_salesContact, contact);
        EXPECT_EQ(stored.m_reportExtraText, extra);
        EXPECT_EQ(stored.m_convertUnitLabels, digits);
        EXPECT_EQ(stored.m_language, QLatin1String(load.language));
        TakeBoxes();
    }
}

// A loaded document names its device; when the list of its task does not hold that device, a new
// selection or a document that could not be read forgets it: a later list that holds it (as a
// special device the filter hides) neither shows nor chooses it, and nothing can be saved.
TEST_F(DastropeDocumentCommands, ANewOrRefusedDocumentForgetsTheDeviceALoadedOneNamed)
{
    m_main->show();
    CFakeSelectionCore* core = WriteSavedAndBrokenFiles();
    ASSERT_NE(core, nullptr);
    CResultListCtrl& list = *m_main->ResultsPage()->ResultList();
    const struct
    {
        const char* road;
        std::function<void()> take;
    } roads[] = {
        {"File, New", [this] { m_main->MenuAction(Dastrope::ID_FILE_NEW)->trigger(); }},
        {"a file that cannot be read",
         [this]
         {
             PickFile(QStringLiteral("kaputt.xml"));
             Press(Dastrope::ID_FILE_LOAD_XML);
         }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.road);
        // The loaded document's own list holds another device only. The selection of the road
        // before goes unsaved.
        core->results["VX75*"] = {FakeDeviceResult(103, "VX75-K9", 50, 200, 4)};
        {
            TestSupport::RecordingAnswerer dropChanges(false);
            dropChanges.answers = {IDNO};
            const Platform::CPromptAnswererScope scope(&dropChanges);
            PickFile(QStringLiteral("Auswahl.xml"));
            Press(Dastrope::ID_FILE_LOAD_XML);
        }
        ASSERT_EQ(m_main->CurrentPage(), m_main->ResultsPage());
        ASSERT_EQ(list.RowCount(), 1);
        ASSERT_EQ(list.SelectionMark(), -1);

        road.take();
        // The same task once more, whose list now holds the device as a special one.
        SetWaterTask();
        CFakeSelectionCore::Values special = FakeDeviceResult(104, "VX75-K10", 50, 200, 4);
        special["Preferred"] = CVariant(int32_t(0));
        core->results["VX75*"] = {FakeDeviceResult(103, "VX75-K9", 50, 200, 4), special};
        Press(Dastrope::ID_PAGE_DEVICE);
        Press(Dastrope::ID_PAGE_RESULTS);
        ASSERT_EQ(m_main->CurrentPage(), m_main->ResultsPage());
        EXPECT_EQ(list.RowCount(), 1) << "the special device stays hidden";
        EXPECT_EQ(list.SelectionMark(), -1);
        EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 0);
        EXPECT_FALSE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_FILE_SAVE_XML));
        EXPECT_FALSE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_HANDOVER));
        TakeBoxes();
    }
}

TEST_F(DastropeDocumentCommands, TheSaveDialogAsksBeforeItReplacesAFileItsExtensionNames)
{
    ListResult(true, true);
    const QString existing = m_folder->Write(QStringLiteral("auswahl.xml"), "alt");
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes})
    {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "replace" : "keep");
        QString question;
        bool stillOpen = false;
        TestSupport::OnceModalShown([&](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            files->setDirectory(m_folder->Path());
            files->selectFile(QStringLiteral("auswahl"));
            TestSupport::OnceModalShown([&](QDialog* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(message, nullptr);
                question = message->text();
                message->button(answer)->click();
            });
            QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
            stillOpen = files->isVisible();
            if (stillOpen)
                files->reject();
        });
        EXPECT_EQ(m_main->SaveAsXml(QString(), true), answer == QMessageBox::Yes);
        EXPECT_TRUE(question.contains(QStringLiteral("auswahl.xml"))) << question.toStdString();
        EXPECT_EQ(stillOpen, answer == QMessageBox::No);
        EXPECT_EQ(TestSupport::ReadFile(existing) == "alt", answer == QMessageBox::No);
    }
    EXPECT_FALSE(QFile::exists(m_folder->File(QStringLiteral("auswahl"))));
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - auswahl.xml"));
}

TEST_F(DastropeDocumentCommands, TheUpdatePageIsAnAddressForTheBrowser)
{
    UrlCatcher browser;
    m_main->OnCommand(Dastrope::ID_UPDATE_WEBPAGE);
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://update.example/de"))});
    EXPECT_TRUE(TakeBoxes().isEmpty());
}

TEST_F(DastropeDocumentCommands, TheTemporaryCopyIsPrivate)
{
    // Without a chosen device no copy is made, and no empty file stays behind (in a temporary
    // folder of this test's own).
    const QString temporary = m_folder->File(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    ListResult(true, false);
    EXPECT_TRUE(m_main->SaveTemporaryDocument().isEmpty());
    EXPECT_EQ(QDir(temporary).entryList(QDir::Files), QStringList());
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
    TakeBoxes();

    ListResult(true, true);
    const QString path = m_main->SaveTemporaryDocument();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("TQS_")));
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(GetDastropeApp()->m_tempFiles.contains(path)) << "deleted at exit";
    QFile::remove(path);
}

TEST_F(DastropeDocumentCommands, NewStartsOverOnTheDevicePage)
{
    ListResult(true, true);
    ASSERT_TRUE(m_main->SaveAsXml(m_folder->File(QStringLiteral("alt.xml")), true));
    ASSERT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - alt.xml"));
    m_main->OnFileNew();
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE"));
    EXPECT_EQ(m_main->CurrentPage(), m_main->DevicePage());
    EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 0);
    EXPECT_EQ(g_data->m_UserName, QStringLiteral("DASTROPE"));
    EXPECT_TRUE(g_selectedFamilies.isEmpty());
    CDeviceFamilyListCtrl* families = m_main->DevicePage()->FamilyList();
    EXPECT_EQ(families->selectedItems().size(), families->count());

    m_main->OnHelp();
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(57414)}) << "no help file in the folder";
}

// ---- What the operator typed and chose ---------------------------------------------------------------

namespace
{
QString SavedTag(const QString& path)
{
    CTqsData saved;
    if (saved.ReadXml(path) != 1 || saved.m_Devices.isEmpty())
        return QStringLiteral("(not read)");
    return saved.m_Devices.first().TagNo;
}
} // namespace

// A change typed after a save marks the title, and the exit, "Neu" and a load ask once whether to
// save it: Yes saves it into the file then asked for and goes on, No goes on without it, Cancel stays
// with everything typed. Without a change nobody is asked.
TEST_F(DastropeDocumentCommands, AChangeAfterASaveIsAskedForOnceBeforeTheSelectionGoes)
{
    m_main->show();
    // Another selection to load, without a customer: the file holds all of it.
    ChooseDeviceForTypedTask(103, false);
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, QStringLiteral("FT-ANDERS"));
    Press(Dastrope::ID_PAGE_RESULTS);
    PickFile(QStringLiteral("Anderes.xml"));
    Press(Dastrope::ID_FILE_SAVE_XML);
    ASSERT_EQ(SavedTag(m_folder->File(QStringLiteral("Anderes.xml"))), QStringLiteral("FT-ANDERS"));
    // Saved: nothing to ask, also not after the pages were gone through.
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    Press(Dastrope::ID_PAGE_DEVICE);
    Press(Dastrope::ID_PAGE_RESULTS);
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Anderes.xml"));
    m_main->MenuAction(Dastrope::ID_FILE_NEW)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(TakeBoxes().isEmpty());
    ASSERT_EQ(m_main->CurrentPage(), m_main->DevicePage());

    const struct
    {
        const char* name;
        Road road;
        int question;
    } roads[] = {{"exit", Road::Exit, 248}, {"Neu", Road::New, 249}, {"load", Road::Load, 249}};
    int n = 0;
    for (const auto& road : roads)
        for (const int answer : {IDCANCEL, IDNO, IDYES})
        {
            SCOPED_TRACE(std::string(road.name) + (answer == IDYES  ? ", yes"
                                                   : answer == IDNO ? ", no"
                                                                    : ", cancel"));
            ++n;
            const QString saved = QStringLiteral("Angebot%1.xml").arg(n);
            const QString savedOnYes = QStringLiteral("Geaendert%1.xml").arg(n);
            {
                // A new selection after the one before, whatever is left of it.
                TestSupport::RecordingAnswerer drop(false);
                drop.answers = {IDNO};
                const Platform::CPromptAnswererScope scope(&drop);
                m_main->show();
                m_main->MenuAction(Dastrope::ID_FILE_NEW)->trigger();
                QApplication::processEvents();
            }
            ChooseDeviceForTypedTask(104);
            PickFile(saved);
            Press(Dastrope::ID_FILE_SAVE_XML);
            // Saved; the customer and the reference typed, which the file does not hold, keep the
            // mark.
            ASSERT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + saved + QLatin1Char('*'));
            Press(Dastrope::ID_PAGE_SUBSTANCE);
            TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, QStringLiteral("FT-1000"));
            EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + saved + QLatin1Char('*'));

            QStringList files;
            if (road.road == Road::Load)
                files << QStringLiteral("Anderes.xml");
            if (answer == IDYES)
                files << savedOnYes;
            QStringList questions;
            for (const Platform::PromptRequest& request : TakeRoad(road.road, answer, files))
                questions << request.text;
            // The customer and reference typed are named as not kept in the file.
            EXPECT_EQ(questions, QStringList{GetAppString(road.question) + QStringLiteral("\n\n") +
                                             GetAppString(Dastrope::IDS_CUSTOMER_NOT_IN_FILE)})
                << "asked once";
            EXPECT_EQ(SavedTag(m_folder->File(saved)), QStringLiteral("FT-999"));
            EXPECT_EQ(QFile::exists(m_folder->File(savedOnYes)), answer == IDYES);
            if (answer == IDYES)
            {
                EXPECT_EQ(SavedTag(m_folder->File(savedOnYes)), QStringLiteral("FT-1000"));
            }
            if (answer == IDCANCEL)
            {
                // Everything typed stays, still marked as changed.
                EXPECT_TRUE(m_main->isVisible());
                EXPECT_EQ(m_main->CurrentPage(), m_main->SubstancePage());
                EXPECT_EQ(FluidPageText(CPageSubstance::IDC_TAG_NO), QStringLiteral("FT-1000"));
                EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + saved + QLatin1Char('*'));
            }
            else if (road.road == Road::Exit)
            {
                EXPECT_FALSE(m_main->isVisible()) << "the program ends";
            }
            else if (road.road == Road::New)
            {
                EXPECT_EQ(m_main->CurrentPage(), m_main->DevicePage());
                EXPECT_EQ(g_data->m_Devices.first().TagNo, QString());
                EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE"));
            }
            else
            {
                EXPECT_EQ(g_data->m_Devices.first().TagNo, QStringLiteral("FT-ANDERS"));
                EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Anderes.xml"));
            }
            TakeBoxes();
        }
}

// The customer and the reference, which no file holds, are work all the same, also after a save:
// typed alone they mark the title, "Speichern" writes the selection and leaves the mark, and before
// the selection goes (the exit, "Neu", a load) one question says that the file does not keep them:
// nothing is left to save, so "OK" goes on without them and "Cancel" stays with them. (Together with
// a change of the selection, the question asks to save it and names them too: see above.)
TEST_F(DastropeDocumentCommands, ATypedCustomerOrReferenceStaysWorkAfterASave)
{
    m_main->show();
    ChooseDeviceForTypedTask(104, false);
    PickFile(QStringLiteral("Anderes.xml"));
    Press(Dastrope::ID_FILE_SAVE_XML);
    ASSERT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Anderes.xml"));
    const struct
    {
        const char* name;
        int field;
        const char* text;
        Road road;
        int question;
    } cases[] = {{"customer, exit", CPageSubstance::IDC_CUSTOMER, "Stadtwerke Süd\nPostfach 12", Road::Exit,
                  Dastrope::IDS_TEXTS_LOST_ON_EXIT},
                 {"reference, exit", CPageSubstance::IDC_REFERENCE, "Angebot 2026/119", Road::Exit,
                  Dastrope::IDS_TEXTS_LOST_ON_EXIT},
                 {"customer, Neu", CPageSubstance::IDC_CUSTOMER, "Stadtwerke Süd\nPostfach 12", Road::New,
                  Dastrope::IDS_TEXTS_LOST_ON_REPLACING},
                 {"reference, load", CPageSubstance::IDC_REFERENCE, "Angebot 2026/119", Road::Load,
                  Dastrope::IDS_TEXTS_LOST_ON_REPLACING}};
    int n = 0;
    for (const auto& c : cases)
        for (const int answer : {IDCANCEL, IDOK})
        {
            SCOPED_TRACE(std::string(c.name) + (answer == IDOK ? ", OK" : ", cancel"));
            ++n;
            const QString file = QStringLiteral("Angebot_%1.xml").arg(n);
            ASSERT_NO_FATAL_FAILURE(NewSelectionSavedAs(file, IDNO));
            Press(Dastrope::ID_PAGE_SUBSTANCE);
            TypeOnFluidPage(c.field, QString::fromUtf8(c.text));
            EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + file + QLatin1Char('*'));
            // Saved again into the same file, which the save dialog asks to replace.
            TestSupport::OnceModalShown(
                [this, file](QDialog* d)
                {
                    auto* files = qobject_cast<QFileDialog*>(d);
                    ASSERT_NE(files, nullptr);
                    TestSupport::OnceModalShown(
                        [](QDialog* box)
                        {
                            auto* replace = qobject_cast<QMessageBox*>(box);
                            ASSERT_NE(replace, nullptr);
                            replace->button(QMessageBox::Yes)->click();
                        });
                    files->setDirectory(m_folder->Path());
                    files->selectFile(file);
                    QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
                });
            Press(Dastrope::ID_FILE_SAVE_XML);
            EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + file + QLatin1Char('*'))
                << "the file does not hold them";
            EXPECT_EQ(SavedTag(m_folder->File(file)), QStringLiteral("FT-999"));

            const QList<Platform::PromptRequest> asked =
                TakeRoad(c.road, answer,
                         c.road == Road::Load ? QStringList{QStringLiteral("Anderes.xml")} : QStringList());
            ASSERT_EQ(asked.size(), 1) << "asked once";
            EXPECT_EQ(asked.first().text, GetAppString(Dastrope::IDS_CUSTOMER_NOT_IN_FILE) +
                                              QStringLiteral("\n\n") + GetAppString(c.question));
            EXPECT_EQ(asked.first().style & MB_TYPEMASK, static_cast<uint32_t>(MB_OKCANCEL));
            EXPECT_TRUE(TakeBoxes().isEmpty()) << "nothing else is asked or told";
            if (answer == IDCANCEL)
            {
                EXPECT_TRUE(m_main->isVisible());
                EXPECT_EQ(FluidPageText(c.field), QString::fromUtf8(c.text));
                EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + file + QLatin1Char('*'));
            }
            else if (c.road == Road::Exit)
                EXPECT_FALSE(m_main->isVisible()) << "the program ends";
            else if (c.road == Road::New)
                EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE"));
            else
                EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Anderes.xml"));
            TakeBoxes();
        }
}

// When only the customer and the reference would go, the question's Cancel leads where its words
// say, "back to the customer and reference", from whatever page the question came up on: the fluid
// page shows them, the focus in the field of the one typed (the customer's when both are), both as
// typed and still work that no file holds. The settings page it leaves keeps what was typed on it.
TEST_F(DastropeDocumentCommands, CancelLeadsBackToTheCustomerAndReference)
{
    g_settings->SetProgramFolder(m_folder->Path());
    // The file a load would take.
    ASSERT_NO_FATAL_FAILURE(NewSelectionSavedAs(QStringLiteral("Anderes.xml"), IDOK));
    const struct
    {
        const char* name;
        unsigned int page; // where the question comes up
        Road road;
        const char* customer;
        const char* reference;
    } cases[] = {
        {"results page, exit", Dastrope::ID_PAGE_RESULTS, Road::Exit, "Stadtwerke Süd\nPostfach 12", "Angebot 7"},
        {"settings page, exit", Dastrope::ID_PAGE_CONFIGURATION, Road::Exit, "Stadtwerke Süd", ""},
        {"results page, Neu", Dastrope::ID_PAGE_RESULTS, Road::New, "", "Angebot 2026/119"},
        {"settings page, load", Dastrope::ID_PAGE_CONFIGURATION, Road::Load, "Stadtwerke Süd", "Angebot 7"},
        {"device page, Neu", Dastrope::ID_PAGE_DEVICE, Road::New, "Stadtwerke Süd", ""},
        {"fluid page, exit", Dastrope::ID_PAGE_SUBSTANCE, Road::Exit, "", "Angebot 7"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++n;
        const QString file = QStringLiteral("Kunde_%1.xml").arg(n);
        ASSERT_NO_FATAL_FAILURE(NewSelectionSavedAs(file, IDOK));
        Press(Dastrope::ID_PAGE_SUBSTANCE);
        TypeOnFluidPage(CPageSubstance::IDC_CUSTOMER, QString::fromUtf8(c.customer));
        TypeOnFluidPage(CPageSubstance::IDC_REFERENCE, QString::fromUtf8(c.reference));
        Press(c.page);
        const QString contact = QStringLiteral("Vertrieb Nord %1").arg(n);
        if (c.page == Dastrope::ID_PAGE_CONFIGURATION)
            Type(m_main->ConfigurationPage(), CPageConfiguration::IDC_CONTACT, contact);
        TakeBoxes();

        const QList<Platform::PromptRequest> asked = TakeRoad(
            c.road, IDCANCEL, c.road == Road::Load ? QStringList{QStringLiteral("Anderes.xml")} : QStringList());
        ASSERT_EQ(asked.size(), 1) << "asked once";
        EXPECT_EQ(asked.first().text, GetAppString(Dastrope::IDS_CUSTOMER_NOT_IN_FILE) + QStringLiteral("\n\n") +
                                          GetAppString(c.road == Road::Exit ? Dastrope::IDS_TEXTS_LOST_ON_EXIT
                                                                            : Dastrope::IDS_TEXTS_LOST_ON_REPLACING));
        EXPECT_TRUE(TakeBoxes().isEmpty()) << "nothing else is asked or told";
        EXPECT_TRUE(m_main->isVisible());
        EXPECT_EQ(m_main->CurrentPage(), m_main->SubstancePage()) << "back to the customer and reference";
        EXPECT_TRUE(m_main->ToolBar()->IsButtonChecked(Dastrope::ID_PAGE_SUBSTANCE));
        QWidget* field = Platform::FindControl(
            m_main->SubstancePage(), *c.customer ? CPageSubstance::IDC_CUSTOMER : CPageSubstance::IDC_REFERENCE);
        EXPECT_EQ(m_main->focusWidget(), field);
        EXPECT_EQ(FluidPageText(CPageSubstance::IDC_CUSTOMER), QString::fromUtf8(c.customer));
        EXPECT_EQ(FluidPageText(CPageSubstance::IDC_REFERENCE), QString::fromUtf8(c.reference));
        EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + file + QLatin1Char('*'));
        if (c.page == Dastrope::ID_PAGE_CONFIGURATION)
        {
            EXPECT_EQ(g_settings->m_salesContact, contact);
            EXPECT_TRUE(QString::fromUtf8(TestSupport::ReadFile(m_folder->File(QStringLiteral("Dastrope.cfg"))))
                            .contains(contact));
        }
    }
}

// A change without a device chosen for the task as it stands cannot be saved: the question before
// the selection goes says so and offers what can be done, OK going on without the change and Cancel
// staying with it (to choose a device and save).
TEST_F(DastropeDocumentCommands, WithoutAChosenDeviceTheQuestionOffersWhatCanBeDone)
{
    const struct
    {
        const char* name;
        Road road;
        int question;
    } roads[] = {{"exit", Road::Exit, Dastrope::IDS_NO_DEVICE_BEFORE_EXIT},
                 {"Neu", Road::New, Dastrope::IDS_NO_DEVICE_BEFORE_REPLACING},
                 {"load", Road::Load, Dastrope::IDS_NO_DEVICE_BEFORE_REPLACING}};
    m_main->show();
    ChooseDeviceForTypedTask(103, false);
    PickFile(QStringLiteral("Anderes.xml"));
    Press(Dastrope::ID_FILE_SAVE_XML);
    for (const auto& road : roads)
        for (const int answer : {IDCANCEL, IDOK})
        {
            SCOPED_TRACE(std::string(road.name) + (answer == IDOK ? ", OK" : ", cancel"));
            {
                TestSupport::RecordingAnswerer drop(false);
                drop.answers = {IDOK};
                const Platform::CPromptAnswererScope scope(&drop);
                m_main->show();
                m_main->MenuAction(Dastrope::ID_FILE_NEW)->trigger();
                QApplication::processEvents();
            }
            // A task typed, no list computed for it yet.
            Press(Dastrope::ID_PAGE_SUBSTANCE);
            TypeOnFluidPage(CPageSubstance::IDC_MAX_FLOW, QStringLiteral("250"));
            ASSERT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE*"));
            const QList<Platform::PromptRequest> asked = TakeRoad(
                road.road, answer, road.road == Road::Load ? QStringList{QStringLiteral("Anderes.xml")} : QStringList());
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked.first().text, GetAppString(road.question));
            EXPECT_EQ(asked.first().style & MB_TYPEMASK, static_cast<uint32_t>(MB_OKCANCEL));
            EXPECT_TRUE(TakeBoxes().isEmpty()) << "no refusal follows";
            if (answer == IDCANCEL)
            {
                EXPECT_TRUE(m_main->isVisible());
                EXPECT_EQ(m_main->CurrentPage(), m_main->SubstancePage());
                EXPECT_EQ(FluidPageText(CPageSubstance::IDC_MAX_FLOW), QStringLiteral("250"));
                EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE*"));
            }
            else if (road.road == Road::Exit)
                EXPECT_FALSE(m_main->isVisible());
            else if (road.road == Road::New)
                EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE"));
            else
                EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Anderes.xml"));
        }
}

// A load whose "Yes" saves the change into the very file being loaded shows that file as the save
// left it: the change under the file's name, unmarked, and a later save keeps it.
TEST_F(DastropeDocumentCommands, ALoadWhoseYesSavesIntoTheLoadedFileShowsTheSavedSelection)
{
    m_main->show();
    ChooseDeviceForTypedTask(104);
    PickFile(QStringLiteral("Angebot.xml"));
    Press(Dastrope::ID_FILE_SAVE_XML);
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, QStringLiteral("FT-1000"));
    ASSERT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Angebot.xml*"));

    TestSupport::RecordingAnswerer asked(false);
    asked.answers = {IDYES};
    {
        const Platform::CPromptAnswererScope scope(&asked);
        // The file to load, then the same file for the save, which asks whether to replace it.
        TestSupport::OnceModalShown([this](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            TestSupport::OnceModalShown([this](QDialog* save) {
                auto* saveFiles = qobject_cast<QFileDialog*>(save);
                ASSERT_NE(saveFiles, nullptr);
                saveFiles->setDirectory(m_folder->Path());
                saveFiles->selectFile(QStringLiteral("Angebot.xml"));
                TestSupport::OnceModalShown([](QDialog* box) {
                    auto* replace = qobject_cast<QMessageBox*>(box);
                    ASSERT_NE(replace, nullptr);
                    replace->button(QMessageBox::Yes)->click();
                });
                QMetaObject::invokeMethod(saveFiles, "accept", Qt::DirectConnection);
            });
            files->setDirectory(m_folder->Path());
            files->selectFile(QStringLiteral("Angebot.xml"));
            QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
        });
        Press(Dastrope::ID_FILE_LOAD_XML);
    }
    ASSERT_EQ(asked.asked.size(), 1);
    EXPECT_EQ(SavedTag(m_folder->File(QStringLiteral("Angebot.xml"))), QStringLiteral("FT-1000"));
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Angebot.xml"));
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    EXPECT_EQ(FluidPageText(CPageSubstance::IDC_TAG_NO), QStringLiteral("FT-1000"));
    EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Angebot.xml"));
}

// A selection that the session's end kept without a device chosen loads as it was kept: the
// families and the float material chosen on the device page, the fluid page's entries, the task's
// list when the task is whole and otherwise the fluid page to go on with it; no message, and nothing
// to ask until something changes.
TEST_F(DastropeDocumentCommands, AKeptSelectionWithoutADeviceLoadsAsItWasKept)
{
    const struct
    {
        const char* name;
        const char* density; // empty: the task is not whole
        bool results;
    } cases[] = {{"the task whole", "1", true}, {"the task not whole", "", false}};
    auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
    ASSERT_NE(core, nullptr);
    core->results["VX75*"] = {FakeDeviceResult(104, "VX75-K10", 150, 300, 15)};
    m_main->show();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            TestSupport::RecordingAnswerer drop(false);
            drop.answers = {IDNO};
            const Platform::CPromptAnswererScope scope(&drop);
            m_main->MenuAction(Dastrope::ID_FILE_NEW)->trigger();
            QApplication::processEvents();
        }
        ASSERT_EQ(m_main->CurrentPage(), m_main->DevicePage());
        // Family 3 taken away, a float material of the other two chosen.
        ClickFamily(3);
        ASSERT_EQ(ChosenFamilies(), (QList<int>{1, 2}));
        QComboBox* materials = m_main->DevicePage()->FloatMaterials();
        for (int index = materials->count() - 1; index > 0; --index)
        {
            materials->setCurrentIndex(index);
            g_data->m_DeviceData.FloatMaterialId = materials->currentData().toInt();
            if (m_main->DevicePage()->ValidateSelection())
                break;
        }
        TakeBoxes();
        const int material = materials->currentData().toInt();
        ASSERT_NE(material, 0);
        Press(Dastrope::ID_PAGE_SUBSTANCE);
        TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, QStringLiteral("FT-OHNE"));
        for (const auto& [id, value] : {std::pair{CPageSubstance::IDC_TEMPERATURE, "20"},
                                        {CPageSubstance::IDC_PRESSURE, "1"},
                                        {CPageSubstance::IDC_DENSITY, c.density},
                                        {CPageSubstance::IDC_VISCOSITY, "1"},
                                        {CPageSubstance::IDC_MAX_FLOW, "250"}})
            TypeOnFluidPage(id, QLatin1String(value));
        ASSERT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE*"));
        const QString kept = m_main->KeepChangedSelection();
        ASSERT_TRUE(kept.startsWith(m_folder->KeptFolder())) << kept.toStdString();
        TakeBoxes();

        // Another selection in between.
        {
            TestSupport::RecordingAnswerer drop(false);
            drop.answers = {IDNO};
            const Platform::CPromptAnswererScope scope(&drop);
            m_main->MenuAction(Dastrope::ID_FILE_NEW)->trigger();
            QApplication::processEvents();
        }
        ASSERT_EQ(ChosenFamilies(), (QList<int>{1, 2, 3}));
        ASSERT_TRUE(m_main->LoadFromXml(kept));
        QApplication::processEvents();
        EXPECT_EQ(TakeBoxes(), QStringList()) << "no message";
        EXPECT_EQ(ChosenFamilies(), (QList<int>{1, 2}));
        EXPECT_EQ(materials->currentData().toInt(), material);
        EXPECT_EQ(m_main->CurrentPage(), c.results ? static_cast<CDastropePage*>(m_main->ResultsPage())
                                                   : static_cast<CDastropePage*>(m_main->SubstancePage()));
        if (c.results)
        {
            EXPECT_EQ(ListedDevices(), (QStringList{QStringLiteral("VX75-K10")})) << "the list of its task";
        }
        EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + QFileInfo(kept).fileName());
        Press(Dastrope::ID_PAGE_SUBSTANCE);
        EXPECT_EQ(FluidPageText(CPageSubstance::IDC_TAG_NO), QStringLiteral("FT-OHNE"));
        EXPECT_EQ(FluidPageText(CPageSubstance::IDC_MAX_FLOW), QStringLiteral("250"));
        EXPECT_EQ(FluidPageText(CPageSubstance::IDC_DENSITY), QLatin1String(c.density));
        EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - ") + QFileInfo(kept).fileName());
    }
}

// Where the user's own folder cannot be made, the session's end keeps the selection beside the program,
// in files of its own that only the user can read, and never over a file nor through a link that
// another program (or user) put where its names would go: the selection and its texts under the
// next name stem that is free for both.
TEST_F(DastropeDocumentCommands, WithoutTheUsersFolderTheProgramFolderKeepsTheSelectionForTheUserOnly)
{
    const QString blocked =
        m_folder->Write(QStringLiteral("no-folder"), "a file where the user's folder would be");
    const TestSupport::ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(blocked).constData());
    const QString target = m_folder->Write(QStringLiteral("target.txt"), "unchanged");
    QStringList taken;
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second <= 3; ++second)
    {
        const QString stem = QStringLiteral("Dastrope_Kept_") +
                             now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        ASSERT_TRUE(QFile::link(target, m_folder->File(stem + QStringLiteral("_1.xml"))));
        taken << m_folder->Write(stem + QStringLiteral("_2.txt"), "another's");
    }
    m_main->show();
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, QStringLiteral("FT-PROG"));
    TypeOnFluidPage(CPageSubstance::IDC_CUSTOMER, QStringLiteral("Stadtwerke Nord"));
    const QString kept = m_main->KeepChangedSelection();
    ASSERT_EQ(QFileInfo(kept).absolutePath() + QLatin1Char('/'), m_folder->Path()) << kept.toStdString();
    EXPECT_TRUE(kept.endsWith(QLatin1String("_3.xml"))) << kept.toStdString();
    EXPECT_EQ(TestSupport::ReadFile(target), QByteArray("unchanged"));
    for (const QString& file : std::as_const(taken))
    {
        EXPECT_EQ(TestSupport::ReadFile(file), QByteArray("another's")) << file.toStdString();
        EXPECT_FALSE(QFile::exists(file.chopped(4) + QStringLiteral(".xml")))
            << "no selection is left without its texts";
    }
    for (const QString& file : {kept, KeptStem(kept) + QStringLiteral(".txt")})
    {
        EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions())
            << file.toStdString();
        EXPECT_EQ(QFileInfo(file).ownerId(), ::getuid()) << file.toStdString();
    }
    EXPECT_EQ(SavedTag(kept), QStringLiteral("FT-PROG"));
    EXPECT_TRUE(TestSupport::ReadFile(KeptStem(kept) + QStringLiteral(".txt")).contains("Stadtwerke Nord"));
}

// An exit cancelled on the settings page leaves the page as it was, its update settings shown. (A
// change of the selection is asked for; when only the customer and the reference would go, Cancel
// leads back to them instead: CancelLeadsBackToTheCustomerAndReference.)
TEST_F(DastropeDocumentCommands, AnExitCancelledOnTheSettingsPageLeavesItWhole)
{
    m_main->show();
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, QStringLiteral("FT-101"));
    Press(Dastrope::ID_PAGE_CONFIGURATION);
    auto* update = m_main->findChild<CAutoUpdateSettingsDlg*>();
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(update->isVisible());
    ASSERT_EQ(TakeRoad(Road::Exit, IDCANCEL, {}).size(), 1);
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(update->isVisible()) << "the update settings are shown again";
}

// The device chosen on the results page stays chosen on the other pages: save, print, e-mail and the
// hand-over act on it there, as long as the task it was chosen for stands; a flow or families
// other than its list's grey them, and the task as it was gives them back.
TEST_F(DastropeDocumentCommands, TheCommandsFollowTheChosenDeviceOnEveryPage)
{
    if (!PdfTools::Available())
        return;
    ShipReportDefinition();
    m_main->show();
    EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("0000")) << "nothing chosen yet";
    ChooseDeviceForTypedTask(104);
    EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("1111"));
    for (const unsigned int page :
         {Dastrope::ID_PAGE_CONFIGURATION, Dastrope::ID_PAGE_SUBSTANCE, Dastrope::ID_PAGE_DEVICE})
    {
        SCOPED_TRACE(page);
        Press(page);
        ASSERT_NE(m_main->CurrentPage(), m_main->ResultsPage());
        EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("1111"));
        // Printed there: the chosen device, no message.
        const QString text = Text(PrintToPdf(QStringLiteral("Auswahl_%1.pdf").arg(page)));
        EXPECT_TRUE(TakeBoxes().isEmpty());
        EXPECT_TRUE(text.contains(QStringLiteral("VX75-K10"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("FT-999"))) << text.toStdString();
    }

    // Another flow typed: the device was chosen for another task.
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    TypeOnFluidPage(CPageSubstance::IDC_MAX_FLOW, QStringLiteral("260"));
    EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("0000"));
    Press(Dastrope::ID_FILE_SAVE_XML);
    EXPECT_TRUE(TakeBoxes().isEmpty()) << "greyed";
    TypeOnFluidPage(CPageSubstance::IDC_MAX_FLOW, QStringLiteral("250"));
    EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("1111"));
    // A family taken away, and given back.
    Press(Dastrope::ID_PAGE_DEVICE);
    ClickFamily(1);
    EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("0000"));
    ClickFamily(1);
    EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("1111"));
    PickFile(QStringLiteral("Auswahl.xml"));
    Press(Dastrope::ID_FILE_SAVE_XML);
    EXPECT_EQ(SavedTag(m_folder->File(QStringLiteral("Auswahl.xml"))), QStringLiteral("FT-999"));
    CTqsData saved;
    ASSERT_EQ(saved.ReadXml(m_folder->File(QStringLiteral("Auswahl.xml"))), 1);
    EXPECT_EQ(saved.m_DeviceData.DeviceDataId, 104);
    EXPECT_EQ(saved.m_DeviceData.FloatMaterialId, 1)
        << "the chosen device's float material, not the page's choice";
    // The results page lists the task with the device chosen.
    Press(Dastrope::ID_PAGE_RESULTS);
    EXPECT_EQ(List().SelectionMark(), RowOf(104));
    EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("1111"));
    EXPECT_TRUE(TakeBoxes().isEmpty());
}

// A saved device is chosen again in the next list of the task it was saved for, and only there: a
// list of another flow, or one that the filter now hides it from, neither chooses nor shows it.
TEST_F(DastropeDocumentCommands, ASavedDeviceIsChosenAgainForItsTaskOnly)
{
    m_main->show();
    auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
    ASSERT_NE(core, nullptr);
    // The device saved is a special one, listed while the filter shows special devices.
    g_settings->m_filter.ShowSpecial = true;
    ChooseDeviceForTypedTask(104, false);
    CFakeSelectionCore::Values special = FakeDeviceResult(104, "VX75-K10", 150, 300, 15);
    special["Preferred"] = CVariant(int32_t(0));
    core->results["VX75*"] = {FakeDeviceResult(103, "VX75-K9", 50, 200, 4), special};
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    Press(Dastrope::ID_PAGE_RESULTS);
    ClickDevice(104);
    PickFile(QStringLiteral("Auswahl.xml"));
    Press(Dastrope::ID_FILE_SAVE_XML);
    ASSERT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE - Auswahl.xml"));

    // The results page's filter dialog: its switch for special devices turned over, and applied.
    const auto switchSpecialDevices = [this]
    {
        bool shown = false;
        TestSupport::OnceModalShown(
            [&shown](QDialog* d)
            {
                shown = true;
                auto* filter = qobject_cast<CFilterDialog*>(d);
                ASSERT_NE(filter, nullptr);
                Controls::GetDlgItem<QAbstractButton>(filter, CFilterDialog::IDC_SHOW_SPECIAL)->click();
                Controls::GetDlgItem<QAbstractButton>(filter, IDOK)->click();
            });
        QTest::mouseClick(Controls::GetDlgItem<QPushButton>(m_main->ResultsPage(), CPageResults::IDC_FILTER),
                          Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(shown);
    };
    // The filter hides special devices again.
    switchSpecialDevices();
    ASSERT_FALSE(g_settings->m_filter.ShowSpecial);
    EXPECT_EQ(RowOf(104), -1) << "hidden, as the filter says";
    EXPECT_EQ(List().SelectionMark(), -1);
    EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("0000"));

    // Shown again and saved again; then another flow's list, which holds it too.
    switchSpecialDevices();
    ClickDevice(104);
    PickFile(QStringLiteral("Auswahl2.xml"));
    Press(Dastrope::ID_FILE_SAVE_XML);
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    TypeOnFluidPage(CPageSubstance::IDC_MAX_FLOW, QStringLiteral("260"));
    Press(Dastrope::ID_PAGE_RESULTS);
    ASSERT_GE(RowOf(104), 0);
    EXPECT_EQ(List().SelectionMark(), -1) << "nobody chose it for this flow";
    EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 0);
    EXPECT_EQ(ResultCommandsEnabled(), QStringLiteral("0000"));
    // Nor the flow saved for, once another flow's list was made.
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    TypeOnFluidPage(CPageSubstance::IDC_MAX_FLOW, QStringLiteral("250"));
    Press(Dastrope::ID_PAGE_RESULTS);
    EXPECT_EQ(List().SelectionMark(), -1);
    TakeBoxes();
}

// ---- Hand-over ----------------------------------------------------------------------------------------

namespace
{
bool HandOverWaitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
    {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return done();
}
} // namespace

TEST_F(DastropeDocumentCommands, TheHandOverGoesIntoTheRunningCalibrationProgramsFolder)
{
    ListResult(true, true);
    g_settings->m_tqsPath = QStringLiteral("/opt/bench/Mirentol");
    TestSupport::TempDir calibration;
    // The calibration program's end on a thread of its own, as another process would serve it.
    QThread thread;
    auto* context = new QObject;
    context->moveToThread(&thread);
    thread.start();
    std::atomic<bool> loaded{false};
    Platform::CHandOverListener* listener = nullptr;
    QMetaObject::invokeMethod(
        context,
        [&]()
        {
            listener = new Platform::CHandOverListener;
            listener->Listen(calibration.Path() + QLatin1Char('/'), [&loaded]() { loaded = true; });
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(listener && listener->IsListening());

    m_main->TransferToCalibration();
    EXPECT_TRUE(HandOverWaitFor([&]() { return loaded.load(); })) << "the load request arrived";
    const QString file = calibration.File(QStringLiteral("Dastrope_Transfer.xml"));
    CTqsData handedOver;
    handedOver.m_pUserUnits = g_userUnits;
    ASSERT_EQ(handedOver.ReadXml(file), 1);
    EXPECT_EQ(handedOver.m_DeviceData.DeviceDataId, 104);
    EXPECT_DOUBLE_EQ(handedOver.m_Calculations[0].Flow[0].MaxFlow.Value, 120.0);
    EXPECT_TRUE(TakeBoxes().isEmpty());

    QMetaObject::invokeMethod(
        context,
        [&]()
        {
            delete listener;
            context->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

TEST_F(DastropeDocumentCommands, WithoutOneTheProgramStartsWithATemporaryCopy)
{
    ListResult(true, true);
    // A calibration program in a folder with a blank that notes its arguments, one a line.
    ASSERT_TRUE(QDir().mkpath(m_folder->File(QStringLiteral("Mirentol Werk"))));
    const QString record = m_folder->File(QStringLiteral("arguments.txt"));
    const QString program =
        m_folder->Write(QStringLiteral("Mirentol Werk/Mirentol"),
                        "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + record.toUtf8() +
                            ".part\"\nmv \"" + record.toUtf8() + ".part\" \"" + record.toUtf8() + "\"\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    g_settings->m_tqsPath = program;
    m_main->TransferToCalibration();
    ASSERT_TRUE(HandOverWaitFor([&]() { return QFile::exists(record); }));
    const QStringList arguments =
        QString::fromUtf8(TestSupport::ReadFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_TRUE(QFileInfo(arguments[0]).fileName().startsWith(QStringLiteral("TQS_")));
    EXPECT_TRUE(QFile::exists(arguments[0]));
    EXPECT_EQ(arguments[1], QStringLiteral("DPX"));
    EXPECT_TRUE(TakeBoxes().isEmpty());
    QFile::remove(arguments[0]);

    struct Case
    {
        QString path;
        int textId;
    };
    for (const Case& c : {Case{QString(), 173}, Case{QStringLiteral("Mirentol"), 173},
                          Case{m_folder->File(QStringLiteral("fehlt/Mirentol")), 140}})
    {
        g_settings->m_tqsPath = c.path;
        m_main->TransferToCalibration();
        EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(c.textId)}) << c.path.toStdString();
    }
    for (const QString& file : GetDastropeApp()->m_tempFiles)
        QFile::remove(file);
}

// ---- Report -------------------------------------------------------------------------------------------

TEST_F(DastropeDocumentCommands, ThePrinterSetUpChoosesWhereTheReportGoes)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer of this machine would print the report";
    ShipReportDefinition();
    TestSupport::DesktopFolders desktop;
    const QString documents = desktop.Write(QStringLiteral("documents/.keep"), "").section(QLatin1Char('/'), 0, -2);
    desktop.Write(QStringLiteral("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    CPrinterSettings::SetDefault(nullptr);
    ListResult(true, true);

    // The set-up's dialog is answered with OK: without a printer the prints go into a PDF file.
    m_main->OnCommand(Dastrope::ID_FILE_PRINT_SETUP);
    ASSERT_EQ(m_answerer.asked.size(), 1);
    EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("DASTROPE"));
    ASSERT_NE(CPrinterSettings::GetDefault(), nullptr);
    const QString pdf = documents + QStringLiteral("/DASTROPE.pdf");
    EXPECT_EQ(CPrinterSettings::Describe(*CPrinterSettings::GetDefault()), pdf);
    m_answerer.asked.clear();
    m_main->PrintReport();
    EXPECT_TRUE(m_answerer.asked.isEmpty()) << "the chosen printer prints without a question";
    EXPECT_TRUE(QFile::exists(pdf));
    CPrinterSettings::SetDefault(nullptr);
}

TEST_F(DastropeDocumentCommands, ThePrintedReportNamesCustomerAndDeviceInTheProgramsLanguage)
{
    if (!PdfTools::Available())
        return;
    ShipReportDefinition();
    SetWaterDefaults(&g_data->m_Calculations[0], 0, false);
    // Asked for 100 l/h; the chosen device's range ends at 120 l/h.
    g_data->m_Calculations[0].Flow[0].MaxFlow.Value = 100.0;
    g_settings->m_reportExtraText = QStringLiteral("Lieferung ab Lager");
    g_settings->m_salesContact = QStringLiteral("Frau Beispiel");
    // As the fluid page keeps them: customer, reference and the tag line.
    g_data->m_Commission.Customer = QStringLiteral("Meier GmbH\r\nWerk Süd\r\nAnfrage 12\r\nTag-Nr: FT-7");
    g_data->m_Devices.first().TagNo = QStringLiteral("FT-7");

    m_main->show();
    EXPECT_FALSE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_FILE_PRINT)) << "nothing chosen yet";
    Press(Dastrope::ID_FILE_PRINT);
    EXPECT_TRUE(TakeBoxes().isEmpty());

    ListResult(true, true);
    const struct
    {
        const char* language;
        std::vector<const char*> words;   // the program's words: the labels and fixed texts
        std::vector<const char*> foreign; // the other language's
    } cases[] = {
        {"de",
         {"Geräteauswahl", "Kundendaten", "Kunde:", "Referenz:", "Tag-Nr:", "V-Nummer:", "Gerätetyp:",
          "Nennweite:", "Schwebekörper:", "Werkstoff:", "Temperatur:", "Druck:", "Dichte:", "Viskosität:",
          "Messbereich:", "Hinweise", "Vertrieb", "bar über", "Volumendurchfluss"},
         {"Device", "Customer", "Reference", "Cone", "Float", "Material", "Temperature", "Pressure",
          "Density", "Remarks", "Sales", "gauge", "Volume flow"}},
        {"en",
         {"Device selection", "Customer data", "Customer:", "Reference:", "Tag no.:", "V-number:",
          "Device type:", "Pipe size:", "Float:", "Material:", "Temperature:", "Pressure:", "Density:",
          "Viscosity:", "Flow range:", "Remarks", "Sales contact", "bar gauge", "Volume flow"},
         {"Gerät", "Kunde", "Referenz", "Konus", "Schwebekörper", "Werkstoff", "Temperatur:", "Druck",
          "Dichte", "Hinweise", "Vertrieb", "über", "Volumendurchfluss"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        const QString language = QLatin1String(c.language);
        GetDastropeApp()->SetLanguage(language);
        ASSERT_EQ(GetAppLanguage(), language);
        const QString pdf = m_folder->File(QStringLiteral("Auswahl_%1.pdf").arg(language));
        const QString text = Text(PrintToPdf(QFileInfo(pdf).fileName()));
        ASSERT_TRUE(QFile::exists(pdf));
        // The chosen device by its number, the customer's data, the task and the two texts.
        for (const char* part : {"VX75-K10", "Meier GmbH Werk Süd", "Anfrage 12", "FT-7",
                                 "Lieferung ab Lager", "Frau Beispiel", "120", "l/h"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("FT-7")), 1) << "the tag line is no part of the reference";
        // The full scale is the device's end value, not the flow asked for.
        const QString fullScale = GetAppString(243, language) + QStringLiteral(": ");
        EXPECT_TRUE(text.contains(
            QRegularExpression(QRegularExpression::escape(fullScale) + QStringLiteral("120[.,]0 l/h"))))
            << text.toStdString();
        EXPECT_FALSE(text.contains(fullScale + QStringLiteral("100"))) << text.toStdString();
        // The date in the sheet's language, whatever the desktop's, and in a form no customer
        // reads as another day: the month by its name, the year in four digits, no "3/4/27".
        const QDate today = QDate::currentDate();
        const bool german = language == QLatin1String("de");
        const QString month = QLocale(german ? QLocale::German : QLocale::English).monthName(today.month());
        const QString date = (german ? QStringLiteral("%1. %2 %3") : QStringLiteral("%1 %2 %3"))
                                 .arg(QString::number(today.day()), month, QString::number(today.year()));
        EXPECT_TRUE(text.contains(date)) << date.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\b\\d{1,2}/\\d{1,2}/\\d{2,4}\\b"))))
            << text.toStdString();
        for (const char* part : c.words)
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
        for (const char* part : c.foreign)
            EXPECT_FALSE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
        const QString deviceType =
            g_tqsDb->GetTranslation(QStringLiteral("TQS_Type"), QStringLiteral("Mas_Type"), 6, language);
        ASSERT_FALSE(deviceType.isEmpty());
        ASSERT_NE(deviceType, QStringLiteral("?"));
        EXPECT_TRUE(text.contains(deviceType.section(QLatin1Char(' '), 0, 0)))
            << deviceType.toStdString() << "\n"
            << text.toStdString();
        EXPECT_TRUE(TakeBoxes().isEmpty());
        // The printed page, for people to look at.
        QLabel page;
        page.setPixmap(QPixmap::fromImage(PdfTools::RenderPage(pdf, 1, 60)));
        page.resize(page.pixmap().size());
        SaveScreenshot(&page, QStringLiteral("Dastrope_Report_%1").arg(language));
    }
}

// A tag number as long as the field takes (64 characters), typed on the fluid page, is printed whole
// on the sheet in both languages: inside its box, which wraps, and nothing it prints stands on
// another text.
TEST_F(DastropeDocumentCommands, ALongTagIsPrintedWholeOnTheSheet)
{
    if (!PdfTools::Available())
        return;
    ShipReportDefinition();
    m_main->show();
    const QRectF box = PdfTools::DefinitionBox(m_folder->File(QStringLiteral("Reports/Dastrope_Report.xml")),
                                               QStringLiteral("$TAG_NO"));
    ASSERT_FALSE(box.isEmpty());
    ChooseDeviceForTypedTask(104);
    for (const QString& tag : TestSupport::LongTagNumbers())
    {
        ASSERT_EQ(tag.size(), 64);
        Press(Dastrope::ID_PAGE_SUBSTANCE);
        TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, tag);
        ASSERT_EQ(FluidPageText(CPageSubstance::IDC_TAG_NO), tag) << "the field takes it whole";
        for (const char* language : {"de", "en"})
        {
            SCOPED_TRACE(std::string(language) + ": " + tag.toStdString());
            GetDastropeApp()->SetLanguage(QLatin1String(language));
            const QString pdf =
                QStringLiteral("Tag_%1_%2.pdf").arg(language).arg(tag.size() + tag.count(QLatin1Char(' ')));
            const QList<PdfTools::Word> page = PrintToPdf(pdf);
            EXPECT_TRUE(TakeBoxes().isEmpty());
            const QList<PdfTools::Word> words = PdfTools::WordsSpelling(page, tag);
            ASSERT_FALSE(words.isEmpty()) << Text(page).toStdString();
            for (const PdfTools::Word& word : words)
                EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(word.box))
                    << word.text.toStdString() << " is cut: it stands outside the box";
            EXPECT_EQ(PdfTools::OverlappingWords(page), QStringList());
            EXPECT_EQ(PdfTools::PageSizes(m_folder->File(pdf)).size(), 1);
            QLabel shown;
            shown.setPixmap(QPixmap::fromImage(PdfTools::RenderPage(m_folder->File(pdf), 1, 60)));
            shown.resize(shown.pixmap().size());
            SaveScreenshot(
                &shown, QStringLiteral("Dastrope_Report_long_tag_%1%2")
                            .arg(QLatin1String(language), tag.contains(QLatin1Char(' ')) ? "" : "_unbroken"));
        }
    }
}

// A six-line customer address and a long reference (one of 74 characters, one as long as the field
// takes) print whole, in both languages: each word inside its box's columns and between its label and
// the next one, as the boxes wrap and grow with their lines; nothing stands on another text, and the
// sheet stays one page.
TEST_F(DastropeDocumentCommands, ALongReferenceAndASixLineCustomerArePrintedWhole)
{
    if (!PdfTools::Available())
        return;
    ShipReportDefinition();
    m_main->show();
    const QString definition = m_folder->File(QStringLiteral("Reports/Dastrope_Report.xml"));
    const QRectF customerBox = PdfTools::DefinitionBox(definition, QStringLiteral("$CUSTOMER"));
    const QRectF referenceBox = PdfTools::DefinitionBox(definition, QStringLiteral("$CUSTOMER_REFERENCE"));
    ASSERT_FALSE(customerBox.isEmpty());
    ASSERT_FALSE(referenceBox.isEmpty());
    // The tag's row below them, its box left empty: the room the customer's texts take is not
    // taken from the row its label still stands in. The band of the device's heading stands above
    // the heading's text.
    const QRectF tagLabelBox = PdfTools::DefinitionBox(definition, QStringLiteral("$TEXT_TAG_NO:"));
    const QRectF headingBox = PdfTools::DefinitionBox(definition, QStringLiteral("$TEXT_DEVICE"));
    ASSERT_FALSE(tagLabelBox.isEmpty());
    ASSERT_FALSE(headingBox.isEmpty());
    QFile definitionFile(definition);
    ASSERT_TRUE(definitionFile.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch band =
        QRegularExpression(QStringLiteral("<rectangle x=\"\\d+\" y=\"(\\d+)\"[^>]*/>\\s*"
                                          "<text x=\"\\d+\" y=\"(\\d+)\"[^>]*>\\$TEXT_DEVICE</text>"))
            .match(QString::fromUtf8(definitionFile.readAll()));
    ASSERT_TRUE(band.hasMatch());
    // In the definition's own proportion: the band's top as the heading box's top gives it.
    const double bandTop = headingBox.top() * band.captured(1).toDouble() / band.captured(2).toDouble();
    // How far the band may come up: to the label's bottom, no further.
    const double bandMayRise = bandTop - tagLabelBox.bottom();
    ChooseDeviceForTypedTask(104);
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, QString());
    ASSERT_EQ(FluidPageText(CPageSubstance::IDC_TAG_NO), QString());
    const QString customer = QStringLiteral("Stadtwerke Nordhafen GmbH\nAbteilung Wasserversorgung\n"
                                            "z. Hd. Frau Dr. Müller-Lüdenscheidt\nKesselhausstraße 117\n"
                                            "PostfachNr. 4711\n12345 Großstadt-Süd");
    QString longest;
    for (int n = 1; longest.size() < 360; ++n)
        longest += QStringLiteral("Position %1 Kesselhaus-Erweiterung; ").arg(n);
    longest.truncate(360);
    const QString references[] = {QStringLiteral("Anfrage 12 2026/118-Ä, Ihr Zeichen WV-Nord/Kesselhaus 3, Ersatz für VX75-K9"),
                                  longest.trimmed()};
    for (const QString& reference : references)
    {
        Press(Dastrope::ID_PAGE_SUBSTANCE);
        TypeOnFluidPage(CPageSubstance::IDC_CUSTOMER, customer);
        TypeOnFluidPage(CPageSubstance::IDC_REFERENCE, reference);
        ASSERT_EQ(FluidPageText(CPageSubstance::IDC_REFERENCE), reference) << "the field takes it whole";
        for (const char* language : {"de", "en"})
        {
            SCOPED_TRACE(std::string(language) + ", a reference of " + std::to_string(reference.size()));
            GetDastropeApp()->SetLanguage(QLatin1String(language));
            const QString pdf = QStringLiteral("Kunde_%1_%2.pdf").arg(QLatin1String(language)).arg(reference.size());
            const QList<PdfTools::Word> page = PrintToPdf(pdf);
            EXPECT_TRUE(TakeBoxes().isEmpty());
            const QList<PdfTools::Word> referenceLabel =
                PdfTools::WordsSpelling(page, GetAppString(236, QLatin1String(language)) + QLatin1Char(':'));
            const QList<PdfTools::Word> tagLabel =
                PdfTools::WordsSpelling(page, GetAppString(237, QLatin1String(language)) + QLatin1Char(':'));
            ASSERT_FALSE(referenceLabel.isEmpty()) << Text(page).toStdString();
            ASSERT_FALSE(tagLabel.isEmpty()) << Text(page).toStdString();
            const struct
            {
                const char* name;
                QString text;
                QRectF columns;
                double below;
                double above;
            } boxes[] = {{"customer", customer, customerBox, customerBox.top(), referenceLabel.first().box.top()},
                         {"reference", reference, referenceBox, referenceLabel.first().box.top(),
                          tagLabel.first().box.top()}};
            for (const auto& box : boxes)
            {
                const QList<PdfTools::Word> words = PdfTools::WordsSpelling(page, box.text);
                ASSERT_FALSE(words.isEmpty()) << box.name << " not whole: " << Text(page).toStdString();
                for (const PdfTools::Word& word : words)
                {
                    EXPECT_GE(word.box.left(), box.columns.left() - 1) << box.name << ": " << word.text.toStdString();
                    EXPECT_LE(word.box.right(), box.columns.right() + 1) << box.name << ": " << word.text.toStdString();
                    EXPECT_GE(word.box.top(), box.below - 1) << box.name << ": " << word.text.toStdString();
                    EXPECT_LE(word.box.bottom(), box.above + 1) << box.name << ": " << word.text.toStdString();
                }
            }
            EXPECT_EQ(PdfTools::OverlappingWords(page), QStringList());
            // The heading is the first of its words below the tag's label (the title starts with it too).
            const QList<QList<PdfTools::Word>> headings =
                PdfTools::PlacesSpelling(page, GetAppString(179, QLatin1String(language)));
            const auto heading = std::find_if(headings.begin(), headings.end(), [&](const QList<PdfTools::Word>& words)
                                              { return words.first().box.top() > tagLabel.first().box.top(); });
            ASSERT_NE(heading, headings.end()) << Text(page).toStdString();
            const double rose =
                (headingBox.top() - tagLabelBox.top()) - (heading->first().box.top() - tagLabel.first().box.top());
            EXPECT_LE(rose, bandMayRise + 1) << "the band of the device's heading is drawn over the tag's label";
            const QList<QSizeF> sizes = PdfTools::PageSizes(m_folder->File(pdf));
            ASSERT_EQ(sizes.size(), 1);
            for (const PdfTools::Word& word : page)
                EXPECT_LE(word.box.bottom(), sizes.first().height()) << word.text.toStdString() << " is off the page";
            EXPECT_TRUE(Text(page).contains(QStringLiteral("Core"))) << "the footer is printed";
            QLabel shown;
            shown.setPixmap(QPixmap::fromImage(PdfTools::RenderPage(m_folder->File(pdf), 1, 60)));
            shown.resize(shown.pixmap().size());
            SaveScreenshot(&shown, QStringLiteral("Dastrope_Report_customer_%1_%2")
                                       .arg(QLatin1String(language))
                                       .arg(reference.size()));
        }
    }
}

namespace
{
// A word of a printed sheet with the page it is on (from 0).
struct SheetWord
{
    int page = 0;
    PdfTools::Word word;
};

// The words of the sheet's body, page after page: below the head's rule and above the foot's.
QList<SheetWord> BodyWords(const QList<QList<PdfTools::Word>>& pages, double headRule, double footRule)
{
    QList<SheetWord> words;
    for (int page = 0; page < pages.size(); ++page)
        for (const PdfTools::Word& word : pages[page])
            if (word.box.top() >= headRule && word.box.bottom() <= footRule)
                words.append(SheetWord{page, word});
    return words;
}

// Where words in a row, from a place on, spell the text (blanks and line breaks left out): the index
// of its first word and of the word after its last; -1 when they do not.
std::pair<int, int> Spelling(const QList<SheetWord>& words, const QString& text, int from)
{
    QString wanted = text;
    wanted.remove(QRegularExpression(QStringLiteral("\\s")));
    for (int first = std::max(from, 0); first < words.size(); ++first)
    {
        QString spelt;
        int next = first;
        while (next < words.size() && spelt.size() < wanted.size())
            spelt += words[next++].word.text;
        if (spelt == wanted)
            return {first, next};
    }
    return {-1, -1};
}

// The first pages of a printed sheet as screenshots "<name>_<page>", for people to look at.
void SavePrintedPages(const QString& pdf, int pages, const QString& name)
{
    for (int page = 1; page <= pages; ++page)
    {
        QLabel shown;
        shown.setPixmap(QPixmap::fromImage(PdfTools::RenderPage(pdf, page, 60)));
        shown.resize(shown.pixmap().size());
        SaveScreenshot(&shown, name + QStringLiteral("_%1").arg(page));
    }
}

// The rules of a report definition, in points on a page printed without margins, from the top.
QList<double> DefinitionRules(const QString& definition)
{
    QFile file(definition);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<double> rules;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<line x=\"\\d+\" y=\"(\\d+)\" x2=\"\\d+\" y2=\"\\1\""))
            .globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext())
        rules << it.next().captured(1).toDouble() * PdfTools::kPointsPerMm / 10.0;
    std::sort(rules.begin(), rules.end());
    return rules;
}
} // namespace

// Everything typed for the sheet prints whole, however long it is: a customer of 18 to 90 lines, a
// reference of 600 characters, a tag as long as the field takes, the settings' extra text and sales
// contact of many lines. What the page does not hold goes on to the next one, which repeats the head
// and the foot; a box longer than a page goes on over several. Each text's words are read back in
// their order, each inside its box's columns and between its label (or heading) and the next one,
// nothing in the head or the foot or on another word, on every page. A section that a page holds
// stands on one page with its heading, and a warning with its caption.
TEST_F(DastropeDocumentCommands, EverythingTypedGoesOnToTheNextPageWhole)
{
    if (!PdfTools::Available())
        return;
    ShipReportDefinition();
    m_main->show();
    const QString definition = m_folder->File(QStringLiteral("Reports/Dastrope_Report.xml"));
    const QList<double> rules = DefinitionRules(definition);
    ASSERT_GE(rules.size(), 2);
    const double headRule = rules.first();
    const double footRule = rules.last();
    ChooseDeviceForTypedTask(104);
    QString reference;
    for (int n = 1; reference.size() < 600; ++n)
        reference += QStringLiteral("Position %1 Kesselhaus-Erweiterung; ").arg(n);
    reference = reference.left(600).trimmed();
    const QString tag = TestSupport::LongTagNumbers().first();
    QStringList extra;
    for (int n = 1; n <= 10; ++n)
        extra << QStringLiteral("Lieferbedingung %1: ab Werk, seemäßig verpackt").arg(n);
    QStringList contact;
    for (int n = 1; n <= 8; ++n)
        contact << QStringLiteral("Ansprechpartner Zeile %1, Telefon 0203 %2").arg(n).arg(4711 + n);
    g_settings->m_reportExtraText = extra.join(QLatin1Char('\n'));
    g_settings->m_salesContact = contact.join(QLatin1Char('\n'));

    const struct
    {
        int lines;
        const char* language;
        bool warned; // the chosen device comes with a warning
    } cases[] = {
        {18, "de", false}, {22, "en", false}, {30, "de", false}, {90, "en", false}, {26, "de", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.language) + ", a customer of " + std::to_string(c.lines) + " lines" +
                     (c.warned ? ", warned" : ""));
        const QString language = QLatin1String(c.language);
        if (c.warned)
        {
            auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
            ASSERT_NE(core, nullptr);
            CFakeSelectionCore::Values warned = FakeDeviceResult(104, "VX75-K10", 150, 300, 15);
            warned["WarningCode"] = CVariant(int32_t(1));
            core->results["VX75*"] = {FakeDeviceResult(103, "VX75-K9", 50, 200, 4), warned};
            Press(Dastrope::ID_PAGE_SUBSTANCE);
            TypeOnFluidPage(CPageSubstance::IDC_MAX_FLOW, QStringLiteral("251"));
            TypeOnFluidPage(CPageSubstance::IDC_MAX_FLOW, QStringLiteral("250"));
            Press(Dastrope::ID_PAGE_RESULTS);
            ClickDevice(104);
            TakeBoxes();
        }
        QStringList lines;
        for (int n = 1; n <= c.lines; ++n)
            lines << QStringLiteral("Zeile %1 Stadtwerke Nordhafen Abteilung %2").arg(n).arg(100 + n);
        const QString customer = lines.join(QLatin1Char('\n'));
        Press(Dastrope::ID_PAGE_SUBSTANCE);
        TypeOnFluidPage(CPageSubstance::IDC_CUSTOMER, customer);
        TypeOnFluidPage(CPageSubstance::IDC_REFERENCE, reference);
        TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, tag);
        ASSERT_EQ(FluidPageText(CPageSubstance::IDC_REFERENCE), reference);
        GetDastropeApp()->SetLanguage(language);
        const QString pdf = m_folder->File(QStringLiteral("Seiten_%1_%2.pdf").arg(language).arg(c.lines));
        PrintToPdf(QFileInfo(pdf).fileName());
        EXPECT_TRUE(TakeBoxes().isEmpty());
        const QList<QList<PdfTools::Word>> pages = PdfTools::Words(pdf);
        const QList<QSizeF> sizes = PdfTools::PageSizes(pdf);
        SavePrintedPages(pdf, std::min<int>(pages.size(), 4),
                         QStringLiteral("Dastrope_Report_pages_%1_%2").arg(language).arg(c.lines));
        ASSERT_GE(pages.size(), 2) << "the sheet goes on";
        ASSERT_EQ(sizes.size(), pages.size());
        for (int page = 0; page < pages.size(); ++page)
        {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            EXPECT_EQ(PdfTools::OverlappingWords(pages[page]), QStringList());
            // The head and the foot on every page.
            EXPECT_FALSE(PdfTools::WordsSpelling(pages[page], GetAppString(233, language)).isEmpty());
            EXPECT_FALSE(PdfTools::WordsSpelling(pages[page], QStringLiteral("Core")).isEmpty());
            for (const PdfTools::Word& word : pages[page])
                EXPECT_LE(word.box.bottom(), sizes[page].height())
                    << word.text.toStdString() << " is off the page";
        }
        const QList<SheetWord> body = BodyWords(pages, headRule, footRule);
        const auto label = [&language](int id, bool colon)
        { return GetAppString(id, language) + (colon ? QStringLiteral(":") : QString()); };
        const struct
        {
            const char* name;
            QString text;
            QString box;    // the definition's box of the text
            QString before; // its label or heading
            QString after;  // the label or heading after it; none: the foot
        } texts[] = {
            {"customer", customer, QStringLiteral("$CUSTOMER"), label(235, true), label(236, true)},
            {"reference", reference, QStringLiteral("$CUSTOMER_REFERENCE"), label(236, true),
             label(237, true)},
            {"tag", tag, QStringLiteral("$TAG_NO"), label(237, true), label(179, false)},
            {"extra text", extra.join(QLatin1Char(' ')), QStringLiteral("$REPORT_EXTRA_TEXT"),
             label(245, false), label(246, false)},
            {"sales contact", contact.join(QLatin1Char(' ')), QStringLiteral("$SALES_CONTACT"),
             label(246, false), QString()},
        };
        // Where a word stands on the sheet, page after page, from the top.
        const auto at = [](const SheetWord& word) { return std::pair{word.page, word.word.box.top()}; };
        for (const auto& t : texts)
        {
            SCOPED_TRACE(t.name);
            const QRectF columns = PdfTools::DefinitionBox(definition, t.box);
            ASSERT_FALSE(columns.isEmpty());
            const auto [first, end] = Spelling(body, t.text, 0);
            ASSERT_GE(first, 0) << "not whole";
            // Its label, and the first label or heading after it on the sheet.
            const auto [labelAt, labelEnd] = Spelling(body, t.before, 0);
            ASSERT_GE(labelAt, 0);
            std::optional<SheetWord> after;
            for (int from = 0; !t.after.isEmpty() && from < body.size(); ++from)
            {
                const auto [nextAt, nextEnd] = Spelling(body, t.after, from);
                if (nextAt < 0)
                    break;
                if (at(body[nextAt]) > at(body[labelAt]) && (!after || at(body[nextAt]) < at(*after)))
                    after = body[nextAt];
                from = nextAt;
            }
            ASSERT_TRUE(t.after.isEmpty() || after);
            for (int i = first; i < end; ++i)
            {
                const SheetWord& word = body[i];
                EXPECT_GE(word.word.box.left(), columns.left() - 1) << word.word.text.toStdString();
                EXPECT_LE(word.word.box.right(), columns.right() + 1) << word.word.text.toStdString();
                // (A label stands a little lower than the first line of its box.)
                const SheetWord& label = body[labelAt];
                EXPECT_TRUE(word.page > label.page ||
                            (word.page == label.page && word.word.box.top() >= label.word.box.top() - 2))
                    << word.word.text.toStdString() << " above its label";
                EXPECT_TRUE(!after || word.page < after->page ||
                            (word.page == after->page && word.word.box.bottom() <= after->word.box.top() + 1))
                    << word.word.text.toStdString() << " below the next label";
            }
        }
        // A section that a page holds stands whole on one page: its heading with all its rows, and
        // the warnings' caption with the warning it announces.
        const struct
        {
            const char* name;
            QString heading;
            QStringList rows;
        } sections[] = {
            {"device", GetAppString(179, language),
             {label(57349, true), label(238, true), label(57350, true), label(183, true), label(57351, true),
              label(239, true)}},
            {"fluid", GetAppString(133, language),
             {label(133, true), label(20245, true), label(20174, true), label(240, true), label(241, true)}},
            {"flow", GetAppString(242, language), {label(180, true), label(243, true), label(244, true)}},
        };
        for (const auto& section : sections)
        {
            SCOPED_TRACE(section.name);
            const int heading = Spelling(body, section.heading, 0).first;
            ASSERT_GE(heading, 0);
            for (const QString& row : section.rows)
            {
                const int rowAt = Spelling(body, row, heading).first;
                ASSERT_GE(rowAt, 0) << row.toStdString();
                EXPECT_EQ(body[rowAt].page, body[heading].page)
                    << row.toStdString() << " away from its heading";
            }
        }
        const auto [caption, warning] = Spelling(body, GetAppString(4410, language), 0);
        EXPECT_EQ(caption >= 0, c.warned);
        if (caption >= 0)
        {
            ASSERT_LT(warning, body.size());
            EXPECT_EQ(body[warning].page, body[caption].page) << "the warning away from its caption";
        }
    }
}

// A backslash typed on the fluid page is the operator's own character, not the start of an escape
// sequence: a customer of 60 lines with a path in it ("C:\temp\neu"), a reference and a tag with
// backslashes print as typed, and the customer, longer than a page, is broken between its lines all
// the same: every line on the sheet in its order, between the head and the foot of its page, on
// the pages that follow, wherever the path stands in it.
TEST_F(DastropeDocumentCommands, TypedBackslashesPrintAsTypedAndALongCustomerGoesOnWhole)
{
    if (!PdfTools::Available())
        return;
    ShipReportDefinition();
    m_main->show();
    const QString definition = m_folder->File(QStringLiteral("Reports/Dastrope_Report.xml"));
    const QList<double> rules = DefinitionRules(definition);
    ASSERT_GE(rules.size(), 2);
    ChooseDeviceForTypedTask(104);
    const QString reference = QStringLiteral("\\\\server\\Angebote\\'2026'\\n.pdf");
    const QString tag = QStringLiteral("FT\\101\\t");
    const struct
    {
        const char* language;
        int pathLine; // the customer's line that holds the path
    } cases[] = {{"de", 1}, {"en", 34}, {"de", 60}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.language) + ", the path in line " + std::to_string(c.pathLine));
        const QString language = QLatin1String(c.language);
        QStringList lines;
        for (int n = 1; n <= 60; ++n)
            lines << (n == c.pathLine ? QStringLiteral("Ablage C:\\temp\\neu")
                                      : QStringLiteral("Zeile %1 Stadtwerke Nordhafen Abteilung %2").arg(n).arg(100 + n));
        Press(Dastrope::ID_PAGE_SUBSTANCE);
        TypeOnFluidPage(CPageSubstance::IDC_CUSTOMER, lines.join(QLatin1Char('\n')));
        TypeOnFluidPage(CPageSubstance::IDC_REFERENCE, reference);
        TypeOnFluidPage(CPageSubstance::IDC_TAG_NO, tag);
        ASSERT_EQ(FluidPageText(CPageSubstance::IDC_REFERENCE), reference);
        GetDastropeApp()->SetLanguage(language);
        const QString pdf = m_folder->File(QStringLiteral("Pfad_%1_%2.pdf").arg(language).arg(c.pathLine));
        PrintToPdf(QFileInfo(pdf).fileName());
        EXPECT_TRUE(TakeBoxes().isEmpty());
        const QList<QList<PdfTools::Word>> pages = PdfTools::Words(pdf);
        ASSERT_GE(pages.size(), 2) << "the customer goes on";
        SavePrintedPages(pdf, std::min<int>(pages.size(), 3),
                         QStringLiteral("Dastrope_Report_backslashes_%1_%2").arg(language).arg(c.pathLine));
        const QList<SheetWord> body = BodyWords(pages, rules.first(), rules.last());
        int from = 0;
        for (const QString& line : lines)
        {
            const auto [first, end] = Spelling(body, line, from);
            ASSERT_GE(first, 0) << line.toStdString() << " is not on the sheet in its place";
            from = end;
        }
        EXPECT_GE(Spelling(body, QStringLiteral("C:\\temp\\neu"), 0).first, 0);
        EXPECT_GE(Spelling(body, reference, 0).first, 0) << "the reference as typed";
        EXPECT_GE(Spelling(body, tag, 0).first, 0) << "the tag as typed";
    }
}

// ---- E-mail -------------------------------------------------------------------------------------------

// The mail commands hand their mail to a stand-in "xdg-email" that the application's session finds.
class DastropeMailCommands : public DastropeDocumentCommands
{
protected:
    void SetUp() override
    {
        DastropeDocumentCommands::SetUp();
        const char* message = "INSERT INTO Messages (\"Key\", Language, Message) VALUES (?, ?, ?)";
        Exec(QString::fromLatin1(message), {"Email_Recipient", "de", "vertrieb@example.com"});
        Exec(QString::fromLatin1(message), {"Email_Subject", "de", "Anfrage"});
        Exec(QString::fromLatin1(message), {"Email_Body", "de", "Sehr geehrte Damen und Herren,\\n\\n<DPX_DATA>\\nGruss"});
        Exec(QString::fromLatin1(message), {"Support_Email", "en", "support@example.com"});
    }
    void InstallMailProgram(bool installed)
    {
        m_mailProgram.reset(); // its search path goes back before the next one sets its own
        m_mailProgram = std::make_unique<FakeMailProgram>(installed);
        GetDastropeApp()->m_mapiSession.Logoff();
        GetDastropeApp()->m_mapiSession.Unload();
        GetDastropeApp()->m_mapiSession.Load();
    }
    void TearDown() override
    {
        DastropeDocumentCommands::TearDown();
        m_mailProgram.reset();
    }
    // The value after an option of a recorded call.
    static QString Option(const QStringList& arguments, const char* option)
    {
        const qsizetype at = arguments.indexOf(QString::fromLatin1(option));
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    }

    std::unique_ptr<FakeMailProgram> m_mailProgram;
};

TEST_F(DastropeMailCommands, TheChosenDeviceGoesToTheSalesOfficeWithItsDocumentAndData)
{
    InstallMailProgram(true);
    SetWaterDefaults(&g_data->m_Calculations[0], 0, false);
    g_data->m_Calculations[0].Flow[0].MaxFlow.Value = 120.0;

    EXPECT_FALSE(m_main->SendAsEmail());
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(151)}) << "nothing chosen yet";
    ListResult(false, true);
    EXPECT_FALSE(m_main->SendAsEmail());
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(148)}) << "a range neither rounded nor taken";
    EXPECT_TRUE(m_mailProgram->Calls().isEmpty());

    // The settings' recipient first, else the sales office of the database's texts.
    const struct
    {
        const char* recipient;
        const char* address;
    } cases[] = {{"Verkauf Nord <nord@example.com>", "nord@example.com"}, {"", "vertrieb@example.com"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.recipient);
        g_settings->m_emailRecipient = QString::fromUtf8(c.recipient);
        ListResult(true, true);
        EXPECT_TRUE(m_main->SendAsEmail()) << TakeBoxes().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(TakeBoxes().isEmpty());
        const QStringList arguments = m_mailProgram->Calls().last();
        EXPECT_EQ(arguments.last(), QString::fromLatin1(c.address)) << qPrintable(arguments.join('|'));
        EXPECT_EQ(Option(arguments, "--subject"), QStringLiteral("Anfrage"));
        // The data replace the body's placeholder: device, fluid and the chosen range.
        const QString body = Option(arguments, "--body");
        EXPECT_FALSE(body.contains(QLatin1String("<DPX_DATA>")));
        EXPECT_TRUE(body.startsWith(QStringLiteral("Sehr geehrte Damen und Herren,\n\nVX75"))) << qPrintable(body);
        EXPECT_TRUE(body.endsWith(QStringLiteral("\n\n\nGruss"))) << qPrintable(body);
        EXPECT_TRUE(body.contains(QStringLiteral("\nWasser"))) << qPrintable(body);
        EXPECT_TRUE(body.contains(QStringLiteral("\n12,0 ... 120,0 l/h Volumendurchfluss \n120,0 l/h\n"))) << qPrintable(body);
        // The attachment is a private copy of the chosen device's document.
        const QString attachment = Option(arguments, "--attach");
        ASSERT_TRUE(GetDastropeApp()->m_tempFiles.contains(attachment));
        EXPECT_TRUE(QFileInfo(attachment).fileName().startsWith(QStringLiteral("TQS_")));
        EXPECT_TRUE(TestSupport::ReadFile(attachment).contains("Mirentol32"));
    }
    for (const QString& file : GetDastropeApp()->m_tempFiles)
        QFile::remove(file);
}

// Saving the chosen device, mailing it or handing it over gives the file the device's range as its
// task, so that a reload lists that range's devices; the open selection keeps the flow that was
// typed: the fluid page shows it, and the results page lists that flow's devices again with the
// saved one chosen.
TEST_F(DastropeMailCommands, WritingTheChosenDeviceKeepsTheTypedFlow)
{
    InstallMailProgram(true);
    const QString record = m_folder->File(QStringLiteral("handed-over.txt"));
    g_settings->m_tqsPath = WriteNotingCalibrationProgram(*m_folder, record);
    auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
    ASSERT_NE(core, nullptr);
    // The device chosen cannot be set as low as the flow asked for: its range ends above it.
    core->results["VX75*"] = {FakeDeviceResult(103, "VX75-K9", 50, 200, 4), FakeDeviceResult(104, "VX75-K10", 150, 300, 15)};
    CResultListCtrl& list = *m_main->ResultsPage()->ResultList();
    auto* flow = Controls::GetDlgItem<QLineEdit>(m_main->SubstancePage(), CPageSubstance::IDC_MAX_FLOW);
    ASSERT_NE(flow, nullptr);
    const auto rowOf = [&list](int deviceDbId) {
        for (int row = 0; row < list.RowCount(); ++row)
            if (list.Results()[list.ItemData(row)].DeviceDbId == deviceDbId)
                return row;
        return -1;
    };
    m_main->show();

    // The customer's flow, typed on the fluid page; its list; the device chosen with the mouse.
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    flow->setFocus();
    QTest::keyClick(flow, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(flow, QStringLiteral("100"));
    Press(Dastrope::ID_PAGE_RESULTS);
    ASSERT_EQ(m_main->CurrentPage(), m_main->ResultsPage()) << TakeBoxes().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(core->inputs["QmaxTransformed"].GetDouble(), 100.0);
    ASSERT_EQ(list.RowCount(), 2);
    const QModelIndex cell = list.model()->index(rowOf(104), list.ColumnOf(CResultListCtrl::COL_DEVICE));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(cell).center());
    ASSERT_EQ(list.SelectionMark(), rowOf(104));
    const DeviceResult chosen = list.Results()[list.ItemData(rowOf(104))];
    ASSERT_NE(chosen.Qmax, 100.0) << "a range that ends elsewhere than the flow asked for";
    TakeBoxes();

    const struct
    {
        const char* road;
        std::function<QString()> write; // the written document
    } roads[] = {
        {"Speichern",
         [this]
         {
             PickFile(QStringLiteral("Angebot.xml"));
             Press(Dastrope::ID_FILE_SAVE_XML);
             return m_folder->File(QStringLiteral("Angebot.xml"));
         }},
        {"Email",
         [this]
         {
             Press(Dastrope::ID_SEND_EMAIL);
             return m_mailProgram->Calls().isEmpty() ? QString() : Option(m_mailProgram->Calls().last(), "--attach");
         }},
        {"MIRENTOL",
         [this, &record]
         {
             QFile::remove(record);
             Press(Dastrope::ID_HANDOVER);
             if (!WaitForFile(record))
                 return QString();
             return QString::fromUtf8(TestSupport::ReadFile(record)).trimmed();
         }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.road);
        ASSERT_EQ(list.SelectionMark(), rowOf(104));
        const QString file = road.write();
        ASSERT_FALSE(file.isEmpty());
        EXPECT_TRUE(TakeBoxes().isEmpty());
        CTqsData written;
        written.m_pUserUnits = g_userUnits;
        ASSERT_EQ(written.ReadXml(file), 1) << file.toStdString();
        EXPECT_DOUBLE_EQ(written.m_Calculations[0].Flow[0].MinFlow, chosen.Qmin);
        EXPECT_DOUBLE_EQ(written.m_Calculations[0].Flow[0].MaxFlow.Value, chosen.Qmax);
        EXPECT_EQ(written.m_DeviceData.DeviceDataId, 104);

        Press(Dastrope::ID_PAGE_SUBSTANCE);
        EXPECT_EQ(flow->text(), QStringLiteral("100"));
        Press(Dastrope::ID_PAGE_RESULTS);
        EXPECT_EQ(core->inputs["QmaxTransformed"].GetDouble(), 100.0);
        EXPECT_EQ(list.RowCount(), 2);
        EXPECT_EQ(list.SelectionMark(), rowOf(104)) << "the saved device is chosen again";
        EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 104);
        EXPECT_TRUE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_FILE_SAVE_XML));
        EXPECT_TRUE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_HANDOVER));
        EXPECT_TRUE(TakeBoxes().isEmpty());
    }
    for (const QString& file : GetDastropeApp()->m_tempFiles)
        QFile::remove(file);
}

// The enquiry names the fluid as it was typed, its whole name and its formula, which the printed
// sheet's box cuts to its width.
TEST_F(DastropeMailCommands, TheEnquiryNamesTheFluidWhole)
{
    InstallMailProgram(true);
    m_main->show();
    Press(Dastrope::ID_PAGE_SUBSTANCE);
    TypeOnFluidPage(CPageSubstance::IDC_NAME, QStringLiteral("Ethylenglykol-Wasser-Gemisch Kühlkreis 2"));
    TypeOnFluidPage(CPageSubstance::IDC_FORMULA, QStringLiteral("C2H6O2/H2O"));
    ChooseDeviceForTypedTask(104);
    Press(Dastrope::ID_SEND_EMAIL);
    EXPECT_TRUE(TakeBoxes().isEmpty());
    ASSERT_FALSE(m_mailProgram->Calls().isEmpty());
    const QString body = Option(m_mailProgram->Calls().last(), "--body");
    EXPECT_TRUE(body.contains(QStringLiteral("\nEthylenglykol-Wasser-Gemisch Kühlkreis 2 (C2H6O2/H2O)\n")))
        << qPrintable(body);
    for (const QString& file : GetDastropeApp()->m_tempFiles)
        QFile::remove(file);
}

TEST_F(DastropeMailCommands, ABodyWithoutPlaceholderGetsTheDataAfterTwoLineFeeds)
{
    CTqsReport report(g_tqsDb, g_substanceDb);
    report.SetVariable(QStringLiteral("DEVICETYPE"), QStringLiteral("VX75"));
    report.SetVariable(QStringLiteral("SUB_NAME"), QStringLiteral("Wasser"));
    report.SetVariable(QStringLiteral("SUB_TEMP_VAL"), QStringLiteral("20"));
    report.SetVariable(QStringLiteral("SUB_TEMP_UNI"), QStringLiteral("°C"));
    const QString plain = CDastropeDlg::MailDataText(report);
    EXPECT_TRUE(plain.startsWith(QStringLiteral("VX75\n"))) << qPrintable(plain);
    EXPECT_TRUE(plain.contains(QStringLiteral("\n\nWasser\n20 °C\n"))) << qPrintable(plain);
    EXPECT_TRUE(plain.endsWith(QStringLiteral("\n\n"))) << "an empty line ends the data";
    // With a warning its three lines and an empty line come first.
    report.SetVariable(QStringLiteral("WARNING_CAPTION"), QStringLiteral("Bitte Prüfen:"));
    report.SetVariable(QStringLiteral("WARNING_MSG"), QStringLiteral("Druckverlust hoch"));
    const QString warned = CDastropeDlg::MailDataText(report);
    EXPECT_EQ(warned, QStringLiteral("Bitte Prüfen:\n\nDruckverlust hoch\n\n") + plain);
}

TEST_F(DastropeMailCommands, SupportMailAndTheBoxesWhenNoMailGoesOut)
{
    InstallMailProgram(true);
    GetDastropeApp()->m_strCoreVersion = QStringLiteral("3.2.1");
    GetDastropeApp()->m_strDbVersion = QStringLiteral("17");
    m_main->OnCommand(Dastrope::ID_SUPPORT_EMAIL);
    EXPECT_TRUE(TakeBoxes().isEmpty());
    ASSERT_EQ(m_mailProgram->Calls().size(), 1);
    const QStringList arguments = m_mailProgram->Calls().first();
    EXPECT_EQ(Option(arguments, "--subject"), QStringLiteral("DASTROPE - Support request"));
    const QString body = Option(arguments, "--body");
    EXPECT_TRUE(body.startsWith(QStringLiteral("DASTROPE Version "))) << qPrintable(body);
    EXPECT_TRUE(body.contains(QStringLiteral("\nCore Version 3.2.1\nCore DB Version 17\nSubstance DB Version ")))
        << qPrintable(body);
    EXPECT_EQ(arguments.last(), QStringLiteral("support@example.com"));
    EXPECT_TRUE(Option(arguments, "--attach").isEmpty());

    const struct
    {
        const char* what;
        bool installed;
        int exitCode;
        int textId;
    } cases[] = {{"no mail program", false, 0, 203}, {"the mail program refuses", true, 1, 205}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        InstallMailProgram(c.installed);
        if (c.exitCode)
            m_mailProgram->SetExitCode(c.exitCode);
        m_main->OnSupportEmail();
        EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(c.textId)});
    }
}

#include "DocumentCommandsTest.moc"
