// The main dialog's document commands with the stand-in core: saving needs a chosen, rounded row;
// a saved document carries the chosen range as the operating flow range, passes xmllint and the
// document reader, and loading it restores the range, preselects its device and chooses the
// families that build its device type; failures say so.
#include "ResultsFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DeviceFamilyListCtrl.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "ResultListCtrl.h"

#include "TqsData.h"
#include "WinAppEx.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace DastropeTest;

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
        g_data->m_DeviceData.DeviceDataId = 77;
        EXPECT_FALSE(m_main->LoadFromXml(path));
        EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(184)}) << "one message: " << content;
        EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 0);
    }
    EXPECT_FALSE(m_main->LoadFromXml(m_folder->File(QStringLiteral("fehlt.xml"))));
    EXPECT_EQ(TakeBoxes(), QStringList{GetAppString(184)});
}

TEST_F(DastropeDocumentCommands, TheTemporaryCopyIsPrivate)
{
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
