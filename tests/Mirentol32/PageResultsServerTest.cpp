// The results page against the real core server, activated by the main window as at start-up,
// on the default program database: a catalogue device's rows equal those of the in-process
// engine for the same document.
#include "CalculationFixture.h"
#include "MainWindowFixture.h"

#include "CoreDatabase.h"
#include "Mirentol32CoreBase.h"
#include "PageResults.h"
#include "ProcessObjects.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"

class ResultsPageServer : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        g_CoreDb.Close();
        MainWindowFixture::TearDown();
    }

    // A 1:10 run of the document; the results.
    CalculationResults Run()
    {
        CPageResults& page = m_dlg->m_pageResults;
        CalculationData& calculation = g_data->m_Calculations[0];
        calculation.Results.Reset();
        page.SelectSeries(1);
        page.m_nSelectedScaleType = 1;
        EXPECT_EQ(page.RecalculateValues(), 1);
        return calculation.Results;
    }
};

TEST_F(ResultsPageServer, ACatalogueDeviceGivesTheRowsOfTheInProcessEngine)
{
    CreateWindow();
    ASSERT_NE(m_dlg->m_pCore, nullptr) << "the core server was not activated";
    ASSERT_EQ(g_substanceDb->Open(1), S_OK);
    ASSERT_EQ(g_tqsDb->Open(1), S_OK);
    // A liquid device of the catalogue: QR51-K64B-SL, up to 35 l/h of water.
    g_data->NewDocument(false);
    CalculationTest::SetCatalogueWater(*g_data);
    m_answerer.asked.clear();

    const CalculationResults served = Run();
    EXPECT_TRUE(AskedTexts().isEmpty()) << AskedTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(served.ResultData.size(), 10);
    EXPECT_GT(served.ResultData[0].Delta, served.ResultData[9].Delta);
    EXPECT_NEAR(served.ResultData[0].FlowSubstance, 30.0, 1e-6);
    EXPECT_GT(served.Ruppel[0], 0.0);
    EXPECT_DOUBLE_EQ(served.ResultData[0].OutputMa, 20.0);

    // The same document through the engine in this process, on the same catalogue.
    ASSERT_EQ(g_CoreDb.OpenFile(m_folder->File(QStringLiteral("TQS32DB.mdb"))), S_OK);
    std::unique_ptr<IMirentol32_CoreBase> engine = CreateMirentol32CoreBase();
    ASSERT_EQ(engine->UpdateDatabase(nullptr), S_OK);
    std::swap(engine, m_dlg->m_pCore);
    const CalculationResults local = Run();
    std::swap(engine, m_dlg->m_pCore);
    EXPECT_TRUE(AskedTexts().isEmpty()) << AskedTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(local.ResultData.size(), served.ResultData.size());
    for (int i = 0; i < served.ResultData.size(); ++i)
        EXPECT_EQ(local.ResultData[i], served.ResultData[i]) << "row " << i;
    EXPECT_EQ(local.Ruppel[0], served.Ruppel[0]);
    EXPECT_EQ(local.Ruppel[1], served.Ruppel[1]);
    EXPECT_EQ(local.qMax[0], served.qMax[0]);
    EXPECT_EQ(local.ErrorCode, served.ErrorCode);
    EXPECT_EQ(local.WarningCode, served.WarningCode);
    EXPECT_EQ(local.CoreScaleLength, served.CoreScaleLength);
}
