// The engine on both database engines: the small catalogue written through the record set's
// dialect into SQLite and into a MariaDB database, read through a data link.
#include "CoreFixture.h"
#include "DbTestFixture.h"
#include "ServerGate.h"
#include "TraceLogCapture.h"

#include "ConnectionRenewal.h"

#include <QFile>
#include <QThread>

using namespace CoreFixture;

namespace
{
// Device 1 of the small catalogue for water at 20 °C and 2 bar: its first result.
CoreResult CalculateDeviceOne(CMirentol32CoreBase& core)
{
    core.ClearResults(nullptr);
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, CVariant>>{
             {"rho", 1.0}, {"eta", 1.0}, {"T", 293.0}, {"p", 2.0}, {"TypeDbId", int32_t(5)}, {"Language", "english"}})
    {
        CVariant v = value;
        EXPECT_EQ(core.SetInputVariable(name, &v), S_OK) << name;
    }
    EXPECT_EQ(core.CalculateSingleDevice(1, false, nullptr), S_OK);
    return core.Results().empty() ? CoreResult() : core.Results()[0];
}
} // namespace

class CoreEngineOnBothEngines : public DbTest::DbTestFixture
{
protected:
    void TearDown() override
    {
        g_CoreDb.Close();
        DbTest::DbTestFixture::TearDown();
    }
};

TEST_P(CoreEngineOnBothEngines, LoadsCalculatesAndLooksUp)
{
    for (const QString& sql : CatalogueStatements())
        ASSERT_TRUE(Exec(sql)) << sql.toStdString();
    // A device number in small letters sorts among the others, not after them.
    ASSERT_TRUE(Exec("INSERT INTO TQS_DEVICE_DATA (Id, Standard, Liquid, DeviceFamily, V_Number, ConeId, StandardVF, "
                     "FloatId, FloatMaterialId, ARU_Table, D_Max_Max, D_Max_Min, D_Min, Ru_Min, Ru_Max, Prefer, "
                     "BrisaGlassLengthOffset, BrisaGlassLengthId) "
                     "VALUES (9, 0, -1, 99, 'v1c', 12, 0, 21, 31, 'ARU_A', 70, 50, 15, 0.01, 1, 0, 0, 1)"));
    Session().Close();
    Source().Close();
    ASSERT_EQ(g_CoreDb.OpenDataLink(DataLinkFile()), S_OK) << g_CoreDb.GetErrorText().toStdString();
    EXPECT_EQ(g_CoreDb.GetRevision(), "1.0.4");

    CMirentol32CoreBase core;
    ASSERT_EQ(core.UpdateDatabase(nullptr), S_OK);
    ASSERT_EQ(g_DB.m_DeviceData.size(), 9u);
    EXPECT_EQ(g_DB.m_DeviceData[0].Id, 1);
    std::vector<std::string> numbers;
    for (const DeviceDataRecord& d : g_DB.m_DeviceData)
        if (d.Liquid != 0 && d.Prefer == 0 && d.StandardVF == 0)
            numbers.push_back(d.V_Number);
    EXPECT_EQ(numbers, (std::vector<std::string>{"V1B?", "v1c", "V1H", "V3A", "V3B", "X1?"}));
    EXPECT_EQ(g_DB.m_ARU_Tables[0].y, 5);

    core.ClearResults(nullptr);
    const std::pair<const char*, CVariant> inputs[] = {{"rho", 1.0},  {"eta", 1.0},         {"T", 293.0},
                                                       {"p", 2.0},    {"TypeDbId", int32_t(5)}, {"Language", "english"},
                                                       {"ConeName", "Cone K"}};
    for (const auto& [name, value] : inputs)
    {
        CVariant v = value;
        EXPECT_EQ(core.SetInputVariable(name, &v), S_OK) << name;
    }
    ASSERT_EQ(core.CalculateSingleDevice(1, false, nullptr), S_OK);
    const double am = AlphaMRaw(1.0);
    const double s = Slope(0.319 / am);
    EXPECT_NEAR(core.Results()[0].MaxMinFlow, Flow(50 * s, am), 1e-9);
    EXPECT_EQ(core.Results()[0].WarningCode, 0); // the range of the device variant was found
    CVariant name;
    ASSERT_EQ(core.GetResultVariable(0, "ConeName", &name), S_OK);
    EXPECT_EQ(name.GetString(), "Cone K11");
    EXPECT_EQ(core.CalculateRaw(nullptr), 3); // appended: cone 11 chosen by its name, devices 1 and 8
}

TEST_P(CoreEngineOnBothEngines, ALookupThatFailedIsAskedAgain)
{
    for (const QString& sql : CatalogueStatements())
        ASSERT_TRUE(Exec(sql)) << sql.toStdString();
    ASSERT_EQ(g_CoreDb.OpenDataLink(DataLinkFile()), S_OK) << g_CoreDb.GetErrorText().toStdString();
    // The range and correction tables are gone for a moment (a table being rebuilt).
    ASSERT_TRUE(Exec("DROP TABLE TQS_Type_TP_Range"));
    ASSERT_TRUE(Exec("DROP TABLE TQS_FloatMaterial_Extra_Data"));
    TpRange range;
    int type = -1;
    EXPECT_EQ(g_CoreDb.QueryDeviceTpRange(1, 5, range), CCoreDatabase::RangeLookup::NotOpened);
    EXPECT_FALSE(g_CoreDb.GetMaterialCorrectionType(31, type));
    for (const QString& sql : CatalogueStatements())
    {
        if (sql.contains("TQS_Type_TP_Range") || sql.contains("TQS_FloatMaterial_Extra_Data"))
        {
            ASSERT_TRUE(Exec(sql)) << sql.toStdString();
        }
    }
    // A failure is no answer: asked again, the tables answer.
    EXPECT_EQ(g_CoreDb.QueryDeviceTpRange(1, 5, range), CCoreDatabase::RangeLookup::Found);
    EXPECT_EQ(range.T_MaxMax, 150 + 273);
    EXPECT_TRUE(g_CoreDb.GetMaterialCorrectionType(31, type));
    EXPECT_EQ(type, 2);
}

TEST_P(CoreEngineOnBothEngines, OutlivesAServerThatEndsItsConnection)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server ends a connection";
    for (const QString& sql : CatalogueStatements())
        ASSERT_TRUE(Exec(sql)) << sql.toStdString();
    ASSERT_EQ(g_CoreDb.OpenDataLink(DataLinkFile()), S_OK) << g_CoreDb.GetErrorText().toStdString();
    // What a server does to a connection idle beyond its wait_timeout (8 hours by default): it
    // ends the connection. Every connection to the database but the test's own is ended.
    const auto endCoreConnection = [this] {
        ASSERT_GT(EndOtherConnections(), 0);
        g_CoreDb.ForgetQueries();
    };
    CMirentol32CoreBase core;
    const auto calculate = [&core] { return CalculateDeviceOne(core); };
    ASSERT_EQ(core.UpdateDatabase(nullptr), S_OK);
    const CoreResult before = calculate();
    EXPECT_EQ(before.WarningCode, 0);

    endCoreConnection();
    EXPECT_EQ(core.UpdateDatabase(nullptr), S_OK);
    ASSERT_EQ(g_DB.m_DeviceData.size(), 8u);
    endCoreConnection();
    TpRange range;
    EXPECT_EQ(g_CoreDb.QueryDeviceTpRange(1, 5, range), CCoreDatabase::RangeLookup::Found);
    EXPECT_EQ(range.T_MaxMax, 150 + 273);
    endCoreConnection();
    int type = -1;
    EXPECT_TRUE(g_CoreDb.GetMaterialCorrectionType(31, type));
    EXPECT_EQ(type, 2);
    endCoreConnection();
    int flag = -1;
    EXPECT_TRUE(g_CoreDb.GetFloatCorrectionSetting(21, flag));
    EXPECT_EQ(flag, 1);
    endCoreConnection();
    EXPECT_EQ(g_CoreDb.GetConeName(11, "english"), "Cone K11");
    endCoreConnection();
    const CoreResult after = calculate();
    EXPECT_EQ(after.WarningCode, before.WarningCode);
    EXPECT_EQ(after.errorCode, before.errorCode);
    EXPECT_EQ(after.MaxMinFlow, before.MaxMinFlow);
    EXPECT_EQ(after.MaxMaxFlow, before.MaxMaxFlow);
}

TEST_P(CoreEngineOnBothEngines, AServerThatIsAwayIsTriedOncePerPauseAndNoClientWaitsForIt)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server goes away";
    for (const QString& sql : CatalogueStatements())
        ASSERT_TRUE(Exec(sql)) << sql.toStdString();
    // The core reaches the server through a gate that can take the server away: then a connection
    // gets no answer until its connect time-out, as from a server host that is down.
    ServerGate gate(qgetenv("MIRENTOL_TEST_MYSQL_HOST"), qgetenv("MIRENTOL_TEST_MYSQL_PORT"));
    ASSERT_GT(gate.Port(), 0);
    const QString link = Folder() + "/gate.udl";
    QFile file(link);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(DbTest::Utf16LeWithBom(QStringLiteral("[oledb]\r\n%1Data Source=127.0.0.1;Port=%2;Connect Timeout=2;\r\n")
                                          .arg(Database().InitString())
                                          .arg(gate.Port())));
    file.close();
    const int pause = CConnectionRenewal::GetPause();
    CConnectionRenewal::SetPause(2000);
    ASSERT_EQ(g_CoreDb.OpenDataLink(link), S_OK) << g_CoreDb.GetErrorText().toStdString();
    CMirentol32CoreBase first;
    CMirentol32CoreBase second;
    ASSERT_EQ(first.UpdateDatabase(nullptr), S_OK);
    const CoreResult before = CalculateDeviceOne(first);
    ASSERT_EQ(before.WarningCode, 0); // the device's range was read from the database
    const int opened = gate.Connections();

    CTraceLogCapture capture(LOG_INFO);
    ASSERT_TRUE(capture.IsOpen());
    gate.Shut();
    g_CoreDb.ForgetQueries();
    // The first client's statement finds the connection gone and tries once to open it anew; the
    // second client, served right after, finds the server still away and is not held for another
    // try: its statements fail at once with the reason.
    const CoreResult away = CalculateDeviceOne(first);
    EXPECT_NE(away.WarningCode, 0) << "the range could not be read";
    EXPECT_EQ(gate.Connections(), opened + 1);
    CalculateDeviceOne(second);
    EXPECT_EQ(g_CoreDb.GetConeName(11, "english"), "");
    EXPECT_EQ(gate.Connections(), opened + 1) << "no second attempt within the pause";
    const QStringList lines = capture.Lines();
    EXPECT_EQ(lines.filter("[warn]").filter("is gone: opening it anew").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("[error]").filter("tried at most every 2 s").size(), 1) << lines.join('\n').toStdString();
    // The statements that fail meanwhile are no error lines of their own: one line per outage.
    EXPECT_TRUE(lines.filter("[error]").filter("OpenSql").isEmpty()) << lines.join('\n').toStdString();

    // The server is back; after the pause the next statement opens the connection, and what failed
    // meanwhile was not remembered as missing.
    gate.Reopen();
    QThread::msleep(2100);
    const CoreResult back = CalculateDeviceOne(second);
    EXPECT_EQ(gate.Connections(), opened + 2);
    EXPECT_EQ(back.WarningCode, before.WarningCode);
    EXPECT_EQ(back.MaxMinFlow, before.MaxMinFlow);
    EXPECT_EQ(g_CoreDb.GetConeName(11, "english"), "Cone K11");
    ExpectLogLines(capture, 0, {{"info", "is open again"}});
    CConnectionRenewal::SetPause(pause);
}

MIRENTOL_DB_ENGINES(CoreEngineOnBothEngines);
