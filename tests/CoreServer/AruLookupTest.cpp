/*
 * Checks the two ARU table lookups of the core: GetAlpha turns a delta and an Ru into an alpha,
 * and GetDelta goes back from alpha to delta, both interpolating between rows and columns. The
 * table-driven tests run each case through Prepare, which resets the engine, sets the override or
 * table name and returns the device index for the lookup. Ru is passed by reference because a
 * lookup may raise it to the table's edge, and the error code is written on failure alone. The
 * remaining tests chain both lookups and look at tables without data rows.
 */
#include "CoreFixture.h"

namespace
{
struct LookupCase
{
    const char* what;
    bool device;        // device 1's limits and table, else the table "AlphaRuTable" without a device
    const char* table;  // "AlphaRuTable" for the case without a device
    const char* override_; // an override input to set, or null
    double key;         // delta for GetAlpha, alpha for GetDelta
    double ru;
    double expected;
    // 0 means that no error is expected. The lookup then leaves the caller's variable alone, so a
    // caller has to set it beforehand.
    int code;
    // Differs from ru where OverrideRuTableMin raised it to the table's lowest Ru, 0.05.
    double ruAfter;
};
} // namespace

class AruLookupTest : public CoreEngineTest
{
protected:
    int Prepare(const LookupCase& c)
    {
        // Takes back the override of the case before. Without it, OverrideDeltaLimits would still
        // be set when the next row expects code 21.
        m_core.ClearResults(nullptr);
        if (c.override_)
            Set(c.override_, true);
        if (!c.device)
        {
            Set("UseStandardARU", false);
            Set("AlphaRuTable", c.table);
        }
        // With -1 the device's own limits are skipped and the table's limits alone apply.
        return c.device ? g_DB.FindDeviceIndex(1) : -1;
    }
};

TEST_F(AruLookupTest, GetAlpha)
{
    // Each alpha in this table is delta times a factor of its Ru column: 0.010 at 0.05, 0.012 at
    // 0.1 and 0.016 at 0.2. Ru 0.15 lies midway, so the factor is 0.014 and delta 30 gives 0.42.
    // Device limits are checked before those of the table, so lifting one can bring up the other:
    // Ru 0.005 gives code 5, and with OverrideRuMin code 7.
    const LookupCase cases[] = {
        {"on a grid point", true, "", nullptr, 20, 0.1, 0.24, 0, 0.1},
        {"between rows", true, "", nullptr, 30, 0.1, 0.36, 0, 0.1},
        {"between columns", true, "", nullptr, 20, 0.075, 0.22, 0, 0.075},
        {"between both", true, "", nullptr, 30, 0.15, 30 * 0.014, 0, 0.15},
        {"Ru below the device", true, "", nullptr, 20, 0.005, 0, 5, 0.005},
        {"Ru below the device, lifted", true, "", "OverrideRuMin", 20, 0.005, 0, 7, 0.005},
        {"Ru above the device", true, "", nullptr, 20, 2.0, 0, 6, 2.0},
        {"Ru above the device, lifted", true, "", "OverrideRuMax", 20, 2.0, 0, 8, 2.0},
        {"Ru below the table", true, "", nullptr, 20, 0.04, 0, 7, 0.04},
        {"Ru below the table, raised", true, "", "OverrideRuTableMin", 20, 0.04, 0.20, 0, 0.05},
        {"Ru above the table", true, "", nullptr, 20, 0.25, 0, 8, 0.25},
        {"delta above the device", true, "", nullptr, 75, 0.1, 0, 20, 0.1},
        {"delta above the device, lifted", true, "", "OverrideDeltaLimits", 75, 0.1, 0.9, 0, 0.1},
        {"delta below the device", true, "", nullptr, 12, 0.1, 0, 21, 0.1},
        {"delta below the device, lifted", true, "", "OverrideDeltaLimits", 12, 0.1, 0.144, 0, 0.1},
        {"delta below the table", true, "", "OverrideDeltaLimits", 5, 0.1, 0, 10, 0.1},
        {"delta above the table", true, "", "OverrideDeltaLimits", 85, 0.1, 0, 11, 0.1},
        {"no device: no device limits", false, "ARU_A", nullptr, 75, 2.0, 0, 8, 2.0},
        {"no device, below the table", false, "ARU_A", nullptr, 5, 0.1, 0, 10, 0.1},
        {"no device, in the table", false, "ARU_A", nullptr, 80, 0.2, 1.28, 0, 0.2},
        {"table name in other case", false, "aru_a", nullptr, 20, 0.1, 0, 4, 0.1},
        {"table without rows", false, "ARU_MISSING", nullptr, 20, 0.1, 0, 4, 0.1},
    };
    for (const LookupCase& c : cases)
    {
        const int deviceIdx = Prepare(c);
        double ru = c.ru;
        int code = 99; // left alone on success
        EXPECT_NEAR(m_core.GetAlpha(c.key, ru, deviceIdx, &code), c.expected, 1e-12) << c.what;
        EXPECT_EQ(code, c.code == 0 ? 99 : c.code) << c.what;
        EXPECT_EQ(ru, c.ruAfter) << c.what;
        // The first call may have raised Ru, so the second starts from the case's value again.
        ru = c.ru;
        m_core.GetAlpha(c.key, ru, deviceIdx, nullptr); // a null code is allowed
    }
}

TEST_F(AruLookupTest, GetDelta)
{
    // The lookup runs backwards through the same factors: alpha 0.36 at Ru 0.1 is 0.36 / 0.012 =
    // 30. At that Ru the table spans alpha 0.12 (delta 10) to 0.96 (delta 80), so 0.1 and 1.0 fall
    // outside it.
    const LookupCase cases[] = {
        {"on a grid point", true, "", nullptr, 0.24, 0.1, 20, 0, 0.1},
        {"between rows", true, "", nullptr, 0.36, 0.1, 30, 0, 0.1},
        {"between columns", true, "", nullptr, 0.22, 0.075, 20, 0, 0.075},
        {"the first row's alpha", true, "", nullptr, 0.12, 0.1, 10, 0, 0.1},
        {"below the first row", true, "", nullptr, 0.1, 0.1, 0, 14, 0.1},
        {"above the last row", true, "", nullptr, 1.0, 0.1, 0, 15, 0.1},
        {"Ru above the table", true, "", nullptr, 0.24, 0.3, 0, 8, 0.3},
        {"Ru below the table, raised", true, "", "OverrideRuTableMin", 0.2, 0.02, 20, 0, 0.05},
        {"no device", false, "ARU_A", nullptr, 1.28, 0.2, 80, 0, 0.2},
        {"unknown table", false, "ARU_B", nullptr, 0.5, 0.1, 0, 4, 0.1},
    };
    for (const LookupCase& c : cases)
    {
        const int deviceIdx = Prepare(c);
        double ru = c.ru;
        int code = 99;
        EXPECT_NEAR(m_core.GetDelta(c.key, ru, deviceIdx, &code), c.expected, 1e-9) << c.what;
        EXPECT_EQ(code, c.code == 0 ? 99 : c.code) << c.what;
        EXPECT_EQ(ru, c.ruAfter) << c.what;
    }
}

TEST_F(AruLookupTest, GetDeltaInvertsGetAlpha)
{
    const int deviceIdx = g_DB.FindDeviceIndex(1);
    for (double ru : {0.05, 0.07, 0.1, 0.13, 0.2})
    {
        // The deltas stay inside the limits of device 1, which refuses 12 and 75, and the Ru
        // values stay inside the table.
        for (double delta : {15.0, 22.5, 41.0, 69.0})
        {
            // A copy, since both lookups take Ru by reference and must work with the same value.
            double r = ru;
            int code = 0;
            const double alpha = m_core.GetAlpha(delta, r, deviceIdx, &code);
            EXPECT_NEAR(m_core.GetDelta(alpha, r, deviceIdx, &code), delta, 1e-9);
            EXPECT_EQ(code, 0);
        }
    }
}

TEST_F(AruLookupTest, TablesWithoutDataRowsAreTablesWithoutRows)
{
    // A grid of its header row alone, and one listed without a table: both have no rows.
    ASSERT_EQ(Reload({"CREATE TABLE ARU_H (Delta REAL, [001] REAL, [002] REAL)", "INSERT INTO ARU_H VALUES (0, 0.05, 0.1)",
                      "INSERT INTO TQS_ARU_TABLES VALUES ('ARU_H', 'header only')"}),
              S_OK);
    for (const char* table : {"ARU_H", "ARU_MISSING"})
    {
        // Only the table name matters here; the lookups below pass their own key and Ru.
        Prepare({table, false, table, nullptr, 0, 0, 0, 0, 0});
        double ru = 0.1;
        int code = 99;
        EXPECT_EQ(m_core.GetAlpha(20, ru, -1, &code), 0.0);
        EXPECT_EQ(code, CORE_ERR_ARU_TABLE) << table;
        // Reset, so that the code seen next comes from GetDelta and is not left over from
        // GetAlpha.
        code = 99;
        EXPECT_EQ(m_core.GetDelta(0.2, ru, -1, &code), 0.0);
        EXPECT_EQ(code, CORE_ERR_ARU_TABLE) << table;
    }
}
