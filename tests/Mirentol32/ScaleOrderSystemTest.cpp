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
#include "StoppableServer.h"

#include <QComboBox>

#include <memory>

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

    // The order system's table of general order data, with the columns given.
    bool CreateOrderSystemTable(const QString& columns = QStringLiteral(", EHMB VARCHAR(20)"))
    {
        return Exec(QStringLiteral("DROP TABLE IF EXISTS allgemeineauftragsdaten")) &&
               Exec(QStringLiteral("CREATE TABLE allgemeineauftragsdaten (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, "
                                   "MEDI VARCHAR(80), TEMP DOUBLE, EHTE VARCHAR(20), DRUC DOUBLE, EHDR VARCHAR(20), "
                                   "DICH DOUBLE, EHBD VARCHAR(20), VISK DOUBLE, EHBV VARCHAR(20), MMAX DOUBLE%1)")
                        .arg(columns));
    }
    // The document's order in the order system: water, in litres per hour.
    bool AddOrderRow()
    {
        const CTqsData& d = *g_data;
        return Exec(QStringLiteral("INSERT INTO allgemeineauftragsdaten (BARC, KOMN, POSI, MEDI, TEMP, EHTE, DRUC, EHDR, DICH, "
                                   "EHBD, VISK, EHBV, MMAX, EHMB) VALUES ('%1', '%2', %3, 'Wasser   Water', 20, '°C', 2, "
                                   "'bar', 998, 'kg/m3', 1, 'mPa s', 400, 'l/h')")
                        .arg(d.m_Commission.PaNo, d.m_Commission.VkNo)
                        .arg(d.m_Commission.PositionNo));
    }

    // The scale page, entered on the document.
    struct ShownPage
    {
        QWidget host;
        CPageScale page{&host};
    };
    std::unique_ptr<ShownPage> EnterPage()
    {
        auto shown = std::make_unique<ShownPage>();
        shown->page.scaleEditor.SetScaleFolder(ShellTest::BinFolder() + QStringLiteral("Scales/"));
        shown->host.resize(shown->page.size());
        EXPECT_TRUE(shown->page.Create());
        shown->host.show();
        EXPECT_EQ(shown->page.OnEnterDialog(0, 0), 0);
        return shown;
    }
    // The operator chooses an entry of the first conversion list.
    static void Choose(CPageScale& page, const QString& entry)
    {
        auto* list = Platform::FindControl<QComboBox>(&page.scaleEditor, CPageScaleScale::IDC_CONVERSION1);
        ASSERT_TRUE(list);
        const int i = list->findText(entry);
        ASSERT_GE(i, 0) << qPrintable(entry);
        list->setCurrentIndex(i);
        emit list->activated(i);
    }
    static QString Shown(CPageScale& page, const char* name)
    {
        return page.scaleEditor.GetScale().GetVariableText(QString::fromLatin1(name));
    }
};

// The words of the box that says the scale's fields of the order system were not read.
const QString kErpValuesLeftOut =
    QStringLiteral("Die Werte des Auftragssystems für die Skalenfelder MEDIUM, TEMPERATURE, PRESSURE, DENSITY, VISCOSITY, "
                   "FLOW_DIM konnten nicht gelesen werden und fehlen auf der Skala.\n");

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

// The order system's values of the scale's fields: shown where the order has them, "?" without a
// word where it has no row, and where their read fails (a table the database refuses to read) the
// operator hears once per choice what is missing, however often the page builds its fields, and
// the connection stays.
TEST_P(ScaleOrderSystem, ItsValuesThatCannotBeReadAreNamedOncePerChoice)
{
    g_data->m_Devices[0].Scale.ScaleData[0].CalculationIdx = CPageScaleScale::kErpOffset;
    const QString erp = QStringLiteral("ERP LN: Ethanol");
    const struct
    {
        const char* name;
        std::function<bool()> arrange;
        const char* medium;
        const char* flowDim;
        bool told;
    } cases[] = {
        {"a row", [&] { return CreateOrderSystemTable() && AddOrderRow(); }, "Wasser", "l/h", false},
        {"no row", [&] { return CreateOrderSystemTable(); }, "?", "?", false},
        // The unit of the maximum flow is not there to read: nothing of the order is taken.
        {"a read refused", [&] { return CreateOrderSystemTable(QString()) && Exec(QStringLiteral(
                                     "INSERT INTO allgemeineauftragsdaten (BARC, KOMN, POSI, MEDI) VALUES ('471100', '081500', 0, 'Wasser')")); },
         "?", "?", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.arrange());
        TakeAsked();
        // The order system's data chosen twice on the page, as the operator does.
        std::unique_ptr<ShownPage> shown = EnterPage();
        QStringList asked = TakeAsked();
        for (int choice = 0; choice < 2; ++choice)
        {
            Choose(shown->page, QStringLiteral("Ethanol"));
            Choose(shown->page, erp);
            EXPECT_EQ(Shown(shown->page, "MEDIUM"), QLatin1String(c.medium));
            EXPECT_EQ(Shown(shown->page, "FLOW_DIM"), QLatin1String(c.flowDim));
            asked += TakeAsked();
        }
        shown->page.OnLeaveDialog(0, 0);
        // Told on each of the two choices, once each.
        ASSERT_EQ(asked.size(), c.told ? 2 : 0) << qPrintable(asked.join(QStringLiteral("\n----\n")));
        for (const QString& box : asked)
            EXPECT_TRUE(box.startsWith(kErpValuesLeftOut) && box.size() > kErpValuesLeftOut.size()) << qPrintable(box);
        EXPECT_EQ(App().m_bProductionDbAvailable, 1);
        EXPECT_EQ(g_bCanReadData, 1);
    }
}

// Another session locks the order system's table while the page reads the values of the
// operator's choice: the server is there but does not answer in the read's time. The operator
// hears it once, in the words of a slow server, and the page waits for the server once, however
// often it builds its fields for that choice; the rights and the connection stay, and the next
// choice, with the table free again, shows the values.
TEST_P(ScaleOrderSystem, ValuesTheServerDoesNotAnswerInTimeAreNamedAndTheConnectionStays)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server holds a table for another session";
    ASSERT_TRUE(CreateOrderSystemTable() && AddOrderRow());
    g_data->m_Devices[0].Scale.ScaleData[0].CalculationIdx = CPageScaleScale::kErpOffset;
    ASSERT_EQ(App().TestProductionDb(1), 1);
    ASSERT_EQ(g_bCanReadData, 1);
    const int mayWrite = g_bCanWriteData;
    TakeAsked();
    std::unique_ptr<ShownPage> shown = EnterPage();
    EXPECT_EQ(TakeAsked(), QStringList());
    auto held = std::make_unique<HeldTable>(ProgramFolder().File(QStringLiteral("Produktion.udl")),
                                            QStringLiteral("allgemeineauftragsdaten"));
    ASSERT_TRUE(held->IsHolding());
    Choose(shown->page, QStringLiteral("Ethanol"));
    Choose(shown->page, QStringLiteral("ERP LN: Ethanol"));
    EXPECT_EQ(Shown(shown->page, "MEDIUM"), QStringLiteral("?"));
    EXPECT_EQ(TakeAsked(), QStringList{kErpValuesLeftOut + QStringLiteral(
                                           "Der Datenbankserver antwortet nicht rechtzeitig: Er ist beschäftigt, oder eine "
                                           "Tabelle ist gesperrt. Die Datenbankanbindung bleibt bestehen.\nBitte versuchen "
                                           "Sie es gleich noch einmal.")});
    // Asked once: the page's further builds of the same choice did not wait for the server again.
    EXPECT_EQ(LogLinesWith(QStringLiteral("did not answer within")).size(), 1);
    EXPECT_EQ(App().m_bProductionDbAvailable, 1);
    EXPECT_EQ(g_bCanReadData, 1);
    EXPECT_EQ(g_bCanWriteData, mayWrite);

    held.reset();
    Choose(shown->page, QStringLiteral("Ethanol"));
    Choose(shown->page, QStringLiteral("ERP LN: Ethanol"));
    EXPECT_EQ(Shown(shown->page, "MEDIUM"), QStringLiteral("Wasser"));
    EXPECT_EQ(Shown(shown->page, "FLOW_DIM"), QStringLiteral("l/h"));
    EXPECT_EQ(TakeAsked(), QStringList());
    shown->page.OnLeaveDialog(0, 0);
}

MIRENTOL_DB_ENGINES(ScaleOrderSystem);
