// The scale page's conversions from the factory order system's data ("ERP LN: ..."), on a real
// production database of each engine: offered where the database holds the order system's table
// of general order data, and on a bench's own database without it neither offered nor asked for.
#include "DocCommandsFixture.h"

#include "Mirentol32App.h"
#include "PageScale.h"
#include "PageScaleScale.h"
#include "TqsData.h"

#include "ControlsLanguage.h"
#include "ProgramInfo.h"

#include <QComboBox>

#include <gtest/gtest.h>

class ScaleOrderSystem : public DocCommandsFixture
{
protected:
    void SetUp() override
    {
        DocCommandsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Controls::SetLanguage(QStringLiteral("de"));
        // A user who may read the production records, as the conversions from the order system need.
        CreateUserTable();
        AddUserRow(Platform::UserName(), QStringLiteral("admin"), 1, 1);
        CTqsData& d = *g_data;
        d.m_Commission.PaNo = QStringLiteral("471100");
        d.m_Commission.VkNo = QStringLiteral("081500");
        d.m_Calculations[0].Name = QStringLiteral("Ethanol");
        DeviceEntry& device = d.m_Devices[0];
        device.Scale.ScaleDefinitionFile = QStringLiteral("VX_Zeiger");
        device.Scale.ScaleDefinitionId = -1;
        device.Scale.AutoSelectSubdivisions = 0;
    }
    void TearDown() override
    {
        Controls::SetLanguage(QString());
        DocCommandsFixture::TearDown();
    }

    // The entries of the first conversion list as the scale page shows them when it is entered,
    // and the one it shows chosen.
    QStringList Conversions(QString* chosen = nullptr)
    {
        QWidget host;
        CPageScale page(&host);
        page.scaleEditor.SetScaleFolder(ShellTest::BinFolder() + QStringLiteral("Scales/"));
        host.resize(page.size());
        EXPECT_TRUE(page.Create());
        host.show();
        EXPECT_EQ(page.OnEnterDialog(0, 0), 0);
        QStringList entries;
        auto* list = Platform::FindControl<QComboBox>(&page.scaleEditor, CPageScaleScale::IDC_CONVERSION1);
        EXPECT_TRUE(list);
        for (int i = 0; list && i < list->count(); ++i)
            entries << list->itemText(i);
        if (chosen && list)
            *chosen = list->currentText();
        page.OnLeaveDialog(0, 0);
        return entries;
    }
};

TEST_P(ScaleOrderSystem, ItsConversionsAreOfferedOnlyWhereItsTableIs)
{
    const QStringList own = {QStringLiteral("nur Skala"), QStringLiteral("Ethanol")};
    const QStringList withOrderSystem = own + QStringList{QStringLiteral("ERP LN: Ethanol")};
    // A bench's own database: the calculation, not the order system's data.
    EXPECT_EQ(Conversions(), own);

    // A record that chose the order system's data on a bench that has them keeps its choice here,
    // however often the page is looked at, and nothing is asked of the missing table.
    DeviceEntry& device = g_data->m_Devices[0];
    device.Scale.ScaleData[0].CalculationIdx = CPageScaleScale::kErpOffset;
    for (int look = 0; look < 2; ++look)
    {
        QString chosen;
        EXPECT_EQ(Conversions(&chosen), withOrderSystem);
        EXPECT_EQ(chosen, QStringLiteral("ERP LN: Ethanol"));
        EXPECT_EQ(device.Scale.ScaleData[0].CalculationIdx, CPageScaleScale::kErpOffset);
    }
    for (const QString& line : LogLinesWith(QStringLiteral("allgemeineauftragsdaten")))
        EXPECT_TRUE(line.contains(QLatin1String("[info]")) && line.contains(QLatin1String("has no table"))) << qPrintable(line);
    // Said once per database and process (a server's database may have been named before).
    const qsizetype said = LogLinesWith(QStringLiteral("has no table allgemeineauftragsdaten")).size();
    EXPECT_EQ(said, GetEngine() == DbTest::Engine::SQLite ? 1 : said);
    EXPECT_LE(said, 1);

    // With the order system's table its data are offered to every record.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE allgemeineauftragsdaten (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, "
                                    "MEDI VARCHAR(80), TEMP DOUBLE, EHTE VARCHAR(20), DRUC DOUBLE, EHDR VARCHAR(20), "
                                    "DICH DOUBLE, EHBD VARCHAR(20), VISK DOUBLE, EHBV VARCHAR(20), MMAX DOUBLE, "
                                    "EHMB VARCHAR(20))")));
    device.Scale.ScaleData[0].CalculationIdx = 0;
    QString chosen;
    EXPECT_EQ(Conversions(&chosen), withOrderSystem);
    EXPECT_EQ(chosen, QStringLiteral("Ethanol"));
}

MIRENTOL_DB_ENGINES(ScaleOrderSystem);
