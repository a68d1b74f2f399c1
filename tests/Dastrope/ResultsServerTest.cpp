// The results page against the real core server on the default databases, as the program runs it:
// the server is registered by the page when the first activation fails and unregistered when the
// page goes; a water and an air task give rated lists whose ranges lie within the devices' limits.
// Each test ends once the server it used has ended.
#include "DastropeFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "DeviceFamilyListCtrl.h"
#include "DpxDb.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "RangeRounding.h"
#include "Resource.h"
#include "ResultListCtrl.h"

#include "ComActivation.h"
#include "CoreProxy.h"
#include "DialogLayoutCheck.h"
#include "NormValues.h"
#include "Registry.h"
#include "ServerSandbox.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "WinAppEx.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace DastropeTest;
using TestSupport::SaveScreenshot;

class DastropeResultsServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<DastropeFolder>();
        for (const char* name : {"Mirentol32_Core", "libPlatform.so"})
            ASSERT_TRUE(QFile::copy(BinFolder() + QLatin1String(name), m_folder->File(QLatin1String(name))))
                << name;
        CPageResults::SetCoreCreator({});
        ForgetRegistration();
        m_scope = std::make_unique<Platform::CPromptAnswererScope>(&m_answerer);
        m_objects = std::make_unique<CDastropeObjects>(false);
        CDastropeApp& app = m_objects->App();
        app.SetDefaultLanguage(QStringLiteral("de"));
        app.InitFramework();
        app.SetLanguage(QStringLiteral("de"));
        g_data->m_pUserUnits = g_userUnits;
        g_data->NewDocument(false);
        ASSERT_GE(g_substanceDb->Open(1), 0);
        ASSERT_GE(g_tqsDb->Open(1), 0);
        ASSERT_GE(g_dpxDb->Open(QString()), 0) << g_dpxDb->GetErrorText().toStdString();
        // Every family of the default selection database.
        for (const DeviceFamilyRecord& family : g_dpxDb->ReadFamilies())
        {
            g_selectedFamilies.append({g_dpxDb->GetFamilyName(family.Id, QStringLiteral("de")), family.Id});
            g_selectedVNumberMasks.append(family.VNumberMask);
            g_selectedTypeIds.append(family.TypeId);
        }
        ASSERT_FALSE(g_selectedFamilies.isEmpty());
    }
    void TearDown() override
    {
        m_objects.reset();
        m_scope.reset();
        ForgetRegistration();
        // The server stays a moment after its last object went, for a client that comes right
        // after: the next test starts once it has gone, so that its page reaches a server started
        // from its own folder, not this one.
        EXPECT_TRUE(ServerSandbox::WaitForServerEnd(
            Platform::LocalServerSocketPath(QLatin1String(Mirentol32Core::Clsid))))
            << "the core server ends after its last object";
        m_folder.reset();
    }
    static void ForgetRegistration()
    {
        Platform::CRegistry::DeleteKey(Platform::RegHive::ClassesRoot, QStringLiteral("CLSID"));
        Platform::CRegistry::DeleteKey(Platform::RegHive::ClassesRoot, QStringLiteral("AppID"));
    }
    static bool CoreRegistered()
    {
        return Platform::CRegistry::KeyExists(
            Platform::RegHive::ClassesRoot, QStringLiteral("CLSID\\") + QLatin1String(Mirentol32Core::Clsid));
    }
    QStringList Boxes() const
    {
        QStringList texts;
        for (const Platform::PromptRequest& request : m_answerer.asked)
            texts << request.text;
        return texts;
    }
    // A task of the fluid page: water or air at their standard conditions, a maximum flow.
    struct Task
    {
        const char* what;
        bool air;
        double flow;
    };
    static constexpr Task kTasks[] = {{"water 100 l/h", false, 100.0}, {"air 4 m3/h", true, 4.0}};
    // Puts the task into the document's calculation and forgets the boxes so far.
    CalculationData& SetTask(const Task& task)
    {
        CalculationData& calculation = g_data->m_Calculations[0];
        if (task.air)
            SetAirDefaults(&calculation, 0, false);
        else
            SetWaterDefaults(&calculation, 0, false);
        calculation.Flow[0].MaxFlow.Value = task.flow;
        UpdateNormValues(&calculation);
        m_answerer.asked.clear();
        return calculation;
    }
    // Every listed result keeps the device's limits and the family's span.
    void ExpectRangesWithinLimits(const CPageResults& page)
    {
        const QList<DeviceResult>& results = const_cast<CPageResults&>(page).Results();
        for (const DeviceResult& r : results)
        {
            SCOPED_TRACE(r.DeviceName.toStdString());
            EXPECT_GT(r.DeviceDbId, 0);
            EXPECT_GE(r.Preferred, 0);
            EXPECT_FALSE(r.DeviceName.isEmpty());
            EXPECT_GE(r.Qmax, r.MaxMinFlow * 0.999);
            EXPECT_LE(r.Qmax, r.MaxMaxFlow * 1.001);
            EXPECT_GE(r.Qmin, r.MinFlow * 0.999);
            if (r.Rounded)
            {
                EXPECT_GE(r.Qmin, r.Qmax / RangeRounding::FlowRatio(r.FamilyId) * 0.999)
                    << "the span is kept";
            }
            EXPECT_LT(r.Qmin, r.Qmax);
            EXPECT_TRUE(r.ErrorCode != 22 && r.ErrorCode != 23);
        }
    }

    std::unique_ptr<DastropeFolder> m_folder;
    std::unique_ptr<CDastropeObjects> m_objects;
    Platform::CDefaultButtonAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
};

TEST_F(DastropeResultsServer, WaterAndAirGiveRatedListsWithinTheDevicesLimits)
{
    ASSERT_FALSE(CoreRegistered());
    auto page = std::make_unique<CPageResults>();
    page->Create();
    ASSERT_NE(page->Core(), nullptr) << Boxes().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(page->CoreRegisteredHere());
    EXPECT_TRUE(CoreRegistered()) << "the page registered the server";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(GetDastropeApp()->m_strCoreVersion)
                    .hasMatch())
        << GetDastropeApp()->m_strCoreVersion.toStdString();
    EXPECT_NE(GetDastropeApp()->m_strDbVersion, QStringLiteral("?"));
    EXPECT_TRUE(g_tqsDb->GetSession()->IsOpen()) << "the program database is open again";

    for (const Task& task : kTasks)
    {
        SCOPED_TRACE(task.what);
        CalculationData& calculation = SetTask(task);
        page->CalculateResults();
        EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(QLatin1Char('|')).toStdString();
        ASSERT_FALSE(page->Results().isEmpty());
        EXPECT_GT(page->ResultList()->RowCount(), 0);
        ExpectRangesWithinLimits(*page);
        bool exactOrRounded = false;
        for (const DeviceResult& r : page->Results())
            exactOrRounded = exactOrRounded || r.ExactMatch || r.Rounded;
        EXPECT_TRUE(exactOrRounded);

        // The first row into the document.
        CResultListCtrl& list = *page->ResultList();
        list.SetSelectionMark(0);
        const DeviceResult& chosen = page->Results()[list.ItemData(0)];
        EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, chosen.DeviceDbId);
        EXPECT_EQ(g_data->m_DeviceData.DeviceName, chosen.DeviceName);
        ASSERT_EQ(calculation.Results.ResultData.size(), 2);
        EXPECT_EQ(calculation.Results.ResultData[0].FlowSubstance, chosen.Qmin);
        EXPECT_EQ(calculation.Results.ResultData[1].FlowSubstance, chosen.Qmax);
        EXPECT_EQ(calculation.CoreVersion, GetDastropeApp()->m_strCoreVersion);
    }

    auto* proxy = dynamic_cast<CCoreProxy*>(page->Core());
    ASSERT_NE(proxy, nullptr);
    page.reset();
    EXPECT_FALSE(CoreRegistered()) << "the page's end unregistered the server";
}

TEST_F(DastropeResultsServer, WithoutAServerThePageStaysUsable)
{
    m_folder->Remove(QStringLiteral("Mirentol32_Core"));
    CPageResults page;
    page.Create();
    EXPECT_EQ(page.Core(), nullptr);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0], GetAppString(57347));
    EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("DASTROPE: Fehler"));
    EXPECT_EQ(GetDastropeApp()->m_strCoreVersion, QStringLiteral("0.0.0.0"));
    m_answerer.asked.clear();
    SetWaterDefaults(&g_data->m_Calculations[0], 0, false);
    g_data->m_Calculations[0].Flow[0].MaxFlow.Value = 100;
    UpdateNormValues(&g_data->m_Calculations[0]);
    page.OnEnterPage();
    EXPECT_TRUE(Boxes().isEmpty()) << "a run without core ends at once";
    EXPECT_EQ(page.ResultList()->RowCount(), 0);
}

TEST_F(DastropeResultsServer, ACoreThatCannotOpenItsDatabaseGivesItsReasonInTheBox)
{
    // The core finds no program database beside it (the page says so of its own afterwards).
    m_folder->Remove(QStringLiteral("TQS32DB.udl"));
    m_folder->Remove(QStringLiteral("TQS32DB.mdb"));
    CPageResults page;
    page.Create();
    EXPECT_EQ(page.Core(), nullptr);
    ASSERT_FALSE(Boxes().isEmpty());
    EXPECT_EQ(Boxes()[0], GetAppString(57347) + QStringLiteral("\n\nMirentol32-Core:\nCould not open the Database!\n"
                                                                "Configuration-File not found!"));
    // The program would end now; the quit it posted must not end the dialogs of later tests in this
    // process.
    QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
}

// Every family of the default selection database names its description document in each
// language, and that document is shipped beside the program.
TEST(DastropeFamilyDocuments, EveryDefaultFamilyNamesAShippedFile)
{
    int families = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("family-documents"));
        db.setDatabaseName(BinFolder() + QStringLiteral("Dastrope.mdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery query(QStringLiteral("SELECT Id, de_desc, en_desc, fr_desc FROM DeviceFamilies"), db);
        while (query.next())
        {
            ++families;
            for (int column = 1; column <= 3; ++column)
            {
                const QString stored = query.value(column).toString();
                EXPECT_TRUE(stored.startsWith(QStringLiteral("%DPX_DATA%/"))) << stored.toStdString();
                const QString file = ResolveFamilyDescriptionPath(stored, BinFolder());
                EXPECT_TRUE(file.startsWith(BinFolder() + QStringLiteral("Data/"))) << file.toStdString();
                EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("family-documents"));
    EXPECT_GE(families, 6);
    for (const char* language : {"de", "en", "fr"})
        EXPECT_TRUE(QFile::exists(BinFolder() + QStringLiteral("Help/Dastrope_Help_") +
                                  QLatin1String(language) + QStringLiteral(".htm")))
            << language;
}

// The list as a user meets it: the main dialog at 1024 x 740 and maximised, the default catalogue's
// devices (special ones too, beside the standard device of the same size) for a water and an air
// task, in German and in English: every cell shows whole, the damping note of a float included.
TEST_F(DastropeResultsServer, TheCataloguesNamesShowWholeInTheUsersWindow)
{
    g_settings->m_filter.ShowSpecial = true;
    for (const char* language : {"de", "en"})
    {
        SCOPED_TRACE(language);
        CDastropeApp& app = *GetDastropeApp();
        app.SetLanguage(QLatin1String(language));
        CDastropeDlg dialog;
        app.m_pMainDlg = &dialog;
        dialog.resize(1024, 740);
        dialog.show();
        dialog.DevicePage()->SelectAllFamilies();
        ASSERT_TRUE(dialog.SetActivePage(dialog.ResultsPage()));
        QApplication::processEvents();
        CResultListCtrl& list = *dialog.ResultsPage()->ResultList();
        bool damped = false;
        for (const Task& task : kTasks)
        {
            SCOPED_TRACE(task.what);
            SetTask(task);
            dialog.ResultsPage()->OnEnterPage();
            ASSERT_GT(list.RowCount(), 0) << Boxes().join(QLatin1Char('|')).toStdString();
            for (int row = 0; row < list.RowCount(); ++row)
                damped = damped || list.CellText(row, CResultListCtrl::COL_FLOAT)
                                       .endsWith(GetAppString(175, QLatin1String(language)));
            for (const QSize size : {QSize(1024, 740), QSize(1600, 900)})
            {
                dialog.resize(size);
                QApplication::processEvents();
                const QStringList cut = CutResultCells(list);
                EXPECT_TRUE(cut.isEmpty()) << size.width() << " x " << size.height() << ":\n"
                                           << cut.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << size.width() << " wide";
                SaveScreenshot(&dialog, QStringLiteral("Dastrope_Results_%1_%2_%3")
                                            .arg(task.air ? QStringLiteral("air") : QStringLiteral("water"))
                                            .arg(size.width())
                                            .arg(QLatin1String(language)));
            }
        }
        EXPECT_TRUE(damped) << "a float that needs damping is among them";
        app.m_pMainDlg = nullptr;
    }
}

// A selection saved and loaded again is the task its document carries. Water asked for at 100 l/h
// with a Brisa 21 device chosen whose range ends below that: the saved document's flow is that end
// value, and loading it lists exactly the devices that its fluid and flow give when they pass the
// fluid page unchanged, with the saved device chosen again. A file whose norm value still names the
// flow asked for (as files were written before) is read as the task of its values.
TEST_F(DastropeResultsServer, AReloadedSelectionListsTheDevicesOfItsOwnTask)
{
    const auto findFamily = []()
    {
        for (const DeviceFamilyRecord& family : g_dpxDb->ReadFamilies())
            if (family.VNumberMask == QStringLiteral("Brisa21"))
                return family.Id;
        return 0;
    };
    const int brisa21 = findFamily();
    ASSERT_GT(brisa21, 0);
    CDastropeApp& app = *GetDastropeApp();
    CDastropeDlg dialog;
    app.m_pMainDlg = &dialog;
    dialog.setWindowState(Qt::WindowNoState);
    dialog.resize(1024, 740);
    dialog.show();
    QApplication::processEvents();
    const auto press = [&dialog](unsigned int command) { PressToolButton(dialog, command); };
    const auto pickFile = [this](const QString& name) { PickFileOnce(m_folder->Path(), name); };
    CResultListCtrl& list = *dialog.ResultsPage()->ResultList();
    // The rows as the list shows them: device and range.
    const auto shown = [&list]()
    {
        QStringList rows;
        for (int row = 0; row < list.RowCount(); ++row)
            rows << list.CellText(row, CResultListCtrl::COL_DEVICE) + QLatin1Char(' ') +
                        list.CellText(row, CResultListCtrl::COL_QMIN) + QStringLiteral(" ... ") +
                        list.CellText(row, CResultListCtrl::COL_QMAX);
        return rows;
    };
    const auto chosen = [&list]()
    {
        const int row = list.SelectionMark();
        return row < 0 ? QString() : list.CellText(row, CResultListCtrl::COL_DEVICE);
    };

    // Brisa 21 alone, by a click on its picture; water at 100 l/h through the fluid page.
    CDeviceFamilyListCtrl& families = *dialog.DevicePage()->FamilyList();
    QListWidgetItem* item = nullptr;
    for (int row = 0; row < families.count(); ++row)
        if (families.item(row)->data(Qt::UserRole).toInt() == brisa21)
            item = families.item(row);
    ASSERT_NE(item, nullptr);
    families.scrollToItem(item);
    QTest::mouseClick(families.viewport(), Qt::LeftButton, {}, families.visualItemRect(item).center());
    ASSERT_EQ(families.selectedItems(), QList<QListWidgetItem*>{item});
    SetTask(kTasks[0]);
    press(Dastrope::ID_PAGE_SUBSTANCE);
    press(Dastrope::ID_PAGE_RESULTS);
    ASSERT_EQ(dialog.CurrentPage(), dialog.ResultsPage()) << Boxes().join(QLatin1Char('|')).toStdString();
    int row = 0;
    while (row < list.RowCount() &&
           list.CellText(row, CResultListCtrl::COL_DEVICE) != QStringLiteral("QR52-D15A-AL"))
        ++row;
    ASSERT_LT(row, list.RowCount()) << shown().join(QLatin1Char('\n')).toStdString();
    const QModelIndex cell = list.model()->index(row, list.ColumnOf(CResultListCtrl::COL_DEVICE));
    list.scrollTo(cell);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(cell).center());
    ASSERT_EQ(chosen(), QStringLiteral("QR52-D15A-AL"));
    const double end = g_data->m_Calculations[0].Results.ResultData.value(1).FlowSubstance;
    ASSERT_LT(end, 100.0) << "the device's range ends below the flow asked for";

    pickFile(QStringLiteral("Auswahl.xml"));
    press(Dastrope::ID_FILE_SAVE_XML);
    const QString saved = m_folder->File(QStringLiteral("Auswahl.xml"));
    ASSERT_TRUE(QFile::exists(saved)) << Boxes().join(QLatin1Char('|')).toStdString();
    CTqsData file;
    file.m_pUserUnits = g_userUnits;
    ASSERT_EQ(file.ReadXml(saved), 1);
    const PhysicalValue& flow = file.m_Calculations[0].Flow[0].MaxFlow;
    EXPECT_DOUBLE_EQ(flow.Value, end);
    EXPECT_NEAR(flow.NormValue,
                GetFlowNormValue(&file.m_Calculations[0].Flow[0], &file.m_Calculations[0].Substance[0]), 1e-9)
        << "the norm value is the saved flow's";

    // The file as it was written before: the end value, but the norm value of the flow asked for.
    QString text = QString::fromUtf8(TestSupport::ReadFile(saved));
    const QRegularExpression maxFlow(QStringLiteral("(<MaxFlow [^>]*NormValue=\")[^\"]*\""));
    ASSERT_TRUE(maxFlow.match(text).hasMatch());
    text.replace(maxFlow, QStringLiteral("\\1100.0\""));
    m_folder->Write(QStringLiteral("Alt.xml"), text.toUtf8());

    for (const char* name : {"Auswahl.xml", "Alt.xml"})
    {
        SCOPED_TRACE(name);
        m_answerer.asked.clear();
        pickFile(QLatin1String(name));
        press(Dastrope::ID_FILE_LOAD_XML);
        ASSERT_EQ(dialog.CurrentPage(), dialog.ResultsPage()) << Boxes().join(QLatin1Char('|')).toStdString();
        const QStringList loaded = shown();
        EXPECT_EQ(chosen(), QStringLiteral("QR52-D15A-AL")) << "the saved device is chosen again";
        // Through the fluid page, unchanged, and back: the list of the document's task.
        press(Dastrope::ID_PAGE_SUBSTANCE);
        press(Dastrope::ID_PAGE_RESULTS);
        ASSERT_EQ(dialog.CurrentPage(), dialog.ResultsPage());
        EXPECT_EQ(loaded.join(QLatin1Char('\n')).toStdString(),
                  shown().join(QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(QLatin1Char('|')).toStdString();
    }
    app.m_pMainDlg = nullptr;
}
