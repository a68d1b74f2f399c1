// The engine on both database engines: the small catalogue written through the record set's
// dialect into SQLite and into a MariaDB database, read through a data link.
#include "CoreFixture.h"
#include "DbTestFixture.h"

using namespace CoreFixture;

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

MIRENTOL_DB_ENGINES(CoreEngineOnBothEngines);
