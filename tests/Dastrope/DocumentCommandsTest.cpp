// The main dialog's document commands with the stand-in core: saving needs a chosen, rounded row;
// a saved document carries the chosen range as the operating flow range, passes xmllint and the
// document reader, and loading it restores the range, preselects its device and chooses the
// families that build its device type; failures say so.
#include "ResultsFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DeviceFamilyListCtrl.h"
#include "PageConfiguration.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "PageSubstance.h"
#include "ResultListCtrl.h"
#include "Resource.h"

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

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>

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
        list.FillList(CResultFilter());
        if (choose)
            list.SetSelectionMark(0);
    }

    // A selection saved as "Auswahl.xml" and a file that cannot be read, "kaputt.xml"; the core.
    CFakeSelectionCore* WriteSavedAndBrokenFiles()
    {
        ListResult(true, true);
        EXPECT_TRUE(m_main->SaveAsXml(m_folder->File(QStringLiteral("Auswahl.xml")), false));
        m_folder->Write(QStringLiteral("kaputt.xml"), "<Mirentol32><Order>");
        auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
        EXPECT_NE(core, nullptr);
        return core;
    }
    void Press(unsigned int command) { PressToolButton(*m_main, command); }
    void PickFile(const QString& name) { PickFileOnce(m_folder->Path(), name); }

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

    g_data->NewDocument(false);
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

TEST_F(DastropeDocumentCommands, AnUnreadableFileGivesANewDocument)
{
    for (const char* content : {"<Mirentol32><Order>", "<Kalibrierung/>", ""})
    {
        const QString path = m_folder->Write(QStringLiteral("kaputt.xml"), content);
        // A chosen device of a file read before.
        ListResult(true, true);
        m_main->setWindowTitle(QStringLiteral("DASTROPE - alt.xml"));
        ASSERT_TRUE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_FILE_SAVE_XML));
        EXPECT_FALSE(m_main->LoadFromXml(path));
        EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(184)}) << "one message: " << content;
        EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 0);
        // Nothing is chosen now: neither save nor hand-over, and the old file is no longer named.
        EXPECT_EQ(m_main->windowTitle(), QStringLiteral("DASTROPE"));
        EXPECT_FALSE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_FILE_SAVE_XML));
        EXPECT_FALSE(m_main->MenuAction(Dastrope::ID_FILE_SAVE_XML)->isEnabled());
        EXPECT_FALSE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_HANDOVER));
        EXPECT_EQ(m_main->ResultsPage()->ResultList()->SelectionMark(), -1);
    }
    EXPECT_FALSE(m_main->LoadFromXml(m_folder->File(QStringLiteral("fehlt.xml"))));
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(184)});
    // Nor a document nested far too deep, a pipe or a device under the document's name.
    for (TestSupport::OutsideFile kind : TestSupport::OutsideFileKinds(true))
    {
        const QString path = m_folder->File(QStringLiteral("fremd.xml"));
        TestSupport::PlaceOutsideFile(kind, path);
        bool loaded = true;
        EXPECT_TRUE(TestSupport::ReadsWithoutHelp(kind, path, [&] { loaded = m_main->LoadFromXml(path); }))
            << TestSupport::OutsideFileName(kind);
        EXPECT_FALSE(loaded) << TestSupport::OutsideFileName(kind);
        EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(184)}) << TestSupport::OutsideFileName(kind);
    }

    // A document the reader takes, but without a calculation: nothing to select, refused.
    ListResult(true, true);
    const QString saved = m_folder->File(QStringLiteral("gespeichert.xml"));
    ASSERT_TRUE(m_main->SaveAsXml(saved, false));
    QString text = QString::fromUtf8(TestSupport::ReadFile(saved));
    text.remove(QRegularExpression(QStringLiteral("<Calculation[ >].*</Calculation>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    ASSERT_FALSE(text.contains(QStringLiteral("<Calculation")));
    const QString withoutCalculation = m_folder->Write(QStringLiteral("ohne.xml"), text.toUtf8());
    CTqsData reader;
    reader.m_pUserUnits = g_userUnits;
    ASSERT_EQ(reader.ReadXml(withoutCalculation), 1) << "the reader takes it";
    EXPECT_TRUE(reader.m_Calculations.isEmpty());
    EXPECT_FALSE(m_main->LoadFromXml(withoutCalculation));
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(184)});
    EXPECT_EQ(g_data->m_Calculations.size(), 1) << "a new document";
}

TEST_F(DastropeDocumentCommands, LoadingOnTheResultsPageSelectsTheSavedDevice)
{
    ListResult(true, true);
    const QString path = m_folder->File(QStringLiteral("Auswahl.xml"));
    ASSERT_TRUE(m_main->SaveAsXml(path, false));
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

// A file that cannot be read while the results page is in front: its one message, and the page
// shows the new document's empty list without asking for fluid data nobody was about to enter.
TEST_F(DastropeDocumentCommands, ARefusedLoadOnTheResultsPageSaysSoOnce)
{
    m_main->show();
    m_folder->Write(QStringLiteral("kaputt.xml"), "<Mirentol32><Order>");
    auto* core = dynamic_cast<CFakeSelectionCore*>(m_main->ResultsPage()->Core());
    ASSERT_NE(core, nullptr);
    core->results["VX75*"] = {FakeDeviceResult(103, "VX75-K9", 50, 200, 4)};
    Press(Dastrope::ID_PAGE_RESULTS);
    ASSERT_EQ(m_main->CurrentPage(), m_main->ResultsPage());
    CResultListCtrl& list = *m_main->ResultsPage()->ResultList();
    ASSERT_EQ(list.RowCount(), 1) << TakeBoxes().join(QLatin1Char('|')).toStdString();
    TakeBoxes();
    ASSERT_EQ(list.ColumnTitle(CResultListCtrl::COL_QMIN), GetAppString(57353) + QStringLiteral(" [l/h]"));

    PickFile(QStringLiteral("kaputt.xml"));
    Press(Dastrope::ID_FILE_LOAD_XML);
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(184)});
    EXPECT_EQ(m_main->CurrentPage(), m_main->ResultsPage());
    EXPECT_EQ(list.RowCount(), 0) << "nothing of the document before";
    EXPECT_FALSE(m_main->ToolBar()->IsButtonEnabled(Dastrope::ID_FILE_SAVE_XML));
    // The new document has no flow unit yet: the titles name none, and show no empty brackets.
    EXPECT_EQ(list.ColumnTitle(CResultListCtrl::COL_QMIN), GetAppString(57353));
    EXPECT_EQ(list.ColumnTitle(CResultListCtrl::COL_QMAX), GetAppString(57354));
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
    // Replaces a field's text by keys, as the sales office types it (a new line by Return).
    const auto type = [page](int id, const QString& text) {
        QWidget* field = Platform::FindControl(page, id);
        ASSERT_NE(field, nullptr) << id;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i)
        {
            if (i > 0)
                QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, lines[i]);
        }
    };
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
        // The loaded document's own list holds another device only.
        core->results["VX75*"] = {FakeDeviceResult(103, "VX75-K9", 50, 200, 4)};
        PickFile(QStringLiteral("Auswahl.xml"));
        Press(Dastrope::ID_FILE_LOAD_XML);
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
    m_main->setWindowTitle(QStringLiteral("DASTROPE - alt.xml"));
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
    ASSERT_TRUE(QDir().mkpath(m_folder->File(QStringLiteral("Reports"))));
    ASSERT_TRUE(QFile::copy(BinFolder() + QStringLiteral("Reports/Dastrope_Report.xml"),
                            m_folder->File(QStringLiteral("Reports/Dastrope_Report.xml"))));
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
    ASSERT_TRUE(QDir().mkpath(m_folder->File(QStringLiteral("Reports"))));
    ASSERT_TRUE(QFile::copy(BinFolder() + QStringLiteral("Reports/Dastrope_Report.xml"),
                            m_folder->File(QStringLiteral("Reports/Dastrope_Report.xml"))));
    SetWaterDefaults(&g_data->m_Calculations[0], 0, false);
    // Asked for 100 l/h; the chosen device's range ends at 120 l/h.
    g_data->m_Calculations[0].Flow[0].MaxFlow.Value = 100.0;
    g_settings->m_reportExtraText = QStringLiteral("Lieferung ab Lager");
    g_settings->m_salesContact = QStringLiteral("Frau Beispiel");
    // As the fluid page keeps them: customer, reference and the tag line.
    g_data->m_Commission.Customer = QStringLiteral("Meier GmbH\r\nWerk Süd\r\nAnfrage 12\r\nTag-Nr: FT-7");
    g_data->m_Devices.first().TagNo = QStringLiteral("FT-7");

    m_main->show();
    Press(Dastrope::ID_FILE_PRINT);
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(151)}) << "nothing chosen yet";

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
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        CPrinterSettings::SetDefault(std::move(printer));
        Press(Dastrope::ID_FILE_PRINT);
        CPrinterSettings::SetDefault(nullptr);
        ASSERT_TRUE(QFile::exists(pdf));
        QStringList words;
        for (const QList<PdfTools::Word>& page : PdfTools::Words(pdf))
            for (const PdfTools::Word& word : page)
                words << word.text;
        const QString text = words.join(QLatin1Char(' '));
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
