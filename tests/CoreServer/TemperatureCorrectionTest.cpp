/*
 * Checks the warnings for physical limits and the temperature correction of the calculation
 * engine: the coefficient curve, the factor for a device or a custom float, the result filter and
 * the packed value table. The tests set the fluid through SetLiquid and Set, call a single step
 * through the test access class or a public call of the core, and compare the outcome with figures
 * worked out by hand. The core and the global database are shared by the cases of a test, so the
 * loops over fluid states clear the results before each case, and tests that need other catalogue
 * rows reload the database.
 */
#include "CoreFixture.h"

#include <climits>
#include <cstring>

namespace
{
using Access = CMirentol32CoreBaseTestAccess;

// A value table of rows (x', x, y, answer).
CVariant Table(const std::vector<std::array<double, 4>>& rows, int32_t declared = INT32_MIN, size_t cut = 0)
{
    // INT32_MIN stands for "declare the real number of rows". Other values go into the header as
    // they are, which lets a test build a table whose count is wrong.
    const int32_t count = declared != INT32_MIN ? declared : static_cast<int32_t>(rows.size());
    // The layout is a 4-byte count and then 32 bytes per row (four doubles) without padding, so
    // two rows take 68 bytes. The doubles start at offset 4 and may be misaligned, hence memcpy.
    std::vector<uint8_t> bytes(4 + 32 * rows.size());
    std::memcpy(bytes.data(), &count, 4);
    for (size_t i = 0; i < rows.size(); ++i)
        std::memcpy(bytes.data() + 4 + 32 * i, rows[i].data(), 32);
    // Drops bytes from the end to make a truncated table: with cut 1, two rows leave 67 bytes
    // under a count of 2.
    bytes.resize(bytes.size() - cut);
    return CVariant(std::move(bytes));
}

// The reverse of Table. The value must hold at least the 4-byte count; an empty table is a count
// of 0 and gives no rows.
std::vector<std::array<double, 4>> Rows(const CVariant& table)
{
    const std::vector<uint8_t>& bytes = table.GetBytes();
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(bytes.size(), 4 + 32 * static_cast<size_t>(count));
    std::vector<std::array<double, 4>> rows(count);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(rows[i].data(), bytes.data() + 4 + 32 * i, 32);
    return rows;
}

// A result of a device for a type with the physical limits applied, as the calculation does it.
CoreResult Limits(CMirentol32CoreBase& core, int device, int type)
{
    CoreResult r;
    r.dbId = device;
    r.typeId = type;
    r.deviceIdx = g_DB.FindDeviceIndex(device);
    r.PressureDrop = g_DB.m_DeviceData[r.deviceIdx].PressureDrop;
    r.FloatMaterialDbId = g_DB.m_DeviceData[r.deviceIdx].FloatMaterialId;
    Access::GetPhysicalLimits(core, r);
    return r;
}
} // namespace

TEST_F(CoreEngineTest, PhysicalLimitsWarnings)
{
    struct Case
    {
        const char* what;
        int device;
        int type;
        double t, p, rho;
        int warnings;
        int code;
    };
    // Device 1 (type 5): 253 .. 273 K lower limits, 373 .. 423 K upper limits, 10 and 16 bar
    // gauge, minimum pressure 2 * 100 mbar.
    const Case cases[] = {
        {"inside every limit", 1, 5, 293, 2.0, 1.0, 0, 0},
        {"below the absolute minimum", 1, 5, 250, 2.0, 1.0, 0x1, 0},
        {"below the warning limit", 1, 5, 263, 2.0, 1.0, 0x2, 0},
        {"above the warning limit", 1, 5, 400, 2.0, 1.0, 0x4, 0},
        {"above the absolute maximum", 1, 5, 430, 2.0, 1.0, 0x8, 0},
        {"pressure above the warning limit", 1, 5, 293, 12.0, 1.0, 0x40, 0},
        {"pressure above the maximum", 1, 5, 293, 18.0, 1.0, 0x80, 0},
        {"pressure below the minimum", 1, 5, 293, 1.1, 1.0, 0x10, 0},
        {"no range for the type", 1, 9, 293, 2.0, 1.0, 0x200, 0},
        {"float too light", 2, 5, 293, 2.0, 1.0, 0x200, 19},
        {"dense fluid within half a kg/l of the float", 1, 5, 293, 2.0, 7.6, 0, 19},
    };
    for (const Case& c : cases)
    {
        m_core.ClearResults(nullptr);
        // Comes before T and p, so that the temperature and pressure of the case are the last ones
        // written.
        SetLiquid(c.rho);
        Set("T", c.t);
        Set("p", c.p);
        const CoreResult r = Limits(m_core, c.device, c.type);
        EXPECT_EQ(r.WarningCode, c.warnings) << c.what;
        EXPECT_EQ(r.errorCode, c.code) << c.what;
    }
}

TEST_F(CoreEngineTest, EmptyRangeCellsAreLimitsTheTypeDoesNotHave)
{
    // The range row of device 1 (type 5, pipe size 3, material 31) with some cells left empty: an
    // empty cell limits nothing; read as 0 it would flag every fluid above 0 C or 0 bar gauge.
    struct Case
    {
        const char* what;
        const char* emptied;
        double t, p;
        int warnings;
    };
    const Case cases[] = {
        {"no temperature limits, warm fluid", "T_MinMin=NULL, T_MinMax=NULL, T_MaxMin=NULL, T_MaxMax=NULL", 293, 2.0, 0},
        {"no upper temperature limits", "T_MaxMin=NULL, T_MaxMax=NULL", 400, 2.0, 0},
        {"no upper temperature limits, lower ones hold", "T_MaxMin=NULL, T_MaxMax=NULL", 250, 2.0, 0x1},
        {"no lower temperature limits", "T_MinMin=NULL, T_MinMax=NULL", 250, 2.0, 0},
        {"no absolute maximum, the warning holds", "T_MaxMax=NULL", 430, 2.0, 0x4},
        {"no pressure limits", "P_MaxMin=NULL, P_MaxMax=NULL", 293, 18.0, 0},
    };
    for (const Case& c : cases)
    {
        // Each Reload starts from the complete range row. The third case depends on that: it
        // expects the lower limit of 253 K to hold although the first case emptied it.
        ASSERT_EQ(Reload({QString("UPDATE TQS_Type_TP_Range SET %1 WHERE FK_PipeSize=3").arg(c.emptied)}), S_OK);
        m_core.ClearResults(nullptr);
        SetLiquid();
        Set("T", c.t);
        Set("p", c.p);
        EXPECT_EQ(Limits(m_core, 1, 5).WarningCode, c.warnings) << c.what;
    }
}

TEST_F(CoreEngineTest, RangeOfAVariantTableThatCannotBeReadIsNoRange)
{
    // Standard device 3 without a variant row takes the type's own range; when the variant table
    // cannot be read at all, there is no range (the type's is not a substitute for an error).
    const struct
    {
        const char* what;
        QStringList extra;
        QStringList removed;
        int warnings;
    } cases[] = {
        {"no variant row", {"DELETE FROM TQS_DEVICE_VARIANTS WHERE DeviceDataId=3"}, {}, 0},
        {"variant table missing", {}, {"TQS_DEVICE_VARIANTS"}, 0x200},
    };
    for (const auto& c : cases)
    {
        // The reload reports success even with the variant table missing; the failure shows only
        // when the range is looked up, as 0x200.
        ASSERT_EQ(Reload(c.extra, c.removed), S_OK) << c.what;
        m_core.ClearResults(nullptr);
        SetLiquid();
        Set("T", 400.0); // above the variant's warning limit (373 K), inside the type's (473 K)
        EXPECT_EQ(Limits(m_core, 3, 5).WarningCode, c.warnings) << c.what;
    }
}

TEST_F(CoreEngineTest, PressureTestsSkippedForCalibrationAirAndDampingRule)
{
    ASSERT_EQ(Reload({"UPDATE TQS_DEVICE_DATA SET DampRequired=-1 WHERE Id=4"}), S_OK);
    // The two pressures separate the rules. At 1.013 the fluid counts as calibration air and the
    // pressure test is skipped; at 1.1 the test runs and adds 0x10, so 0x220 becomes 0x230.
    for (double p : {1.013, 1.1})
    {
        m_core.ClearResults(nullptr);
        Set("IsLiquid", false);
        Set("IsRhoStandard", true);
        Set("rho", 0.001293);
        Set("eta", 0.018);
        Set("T", 293.0);
        Set("p", p);
        Set("WantErrors", true);
        m_core.InitCalculation(nullptr);
        ASSERT_EQ(m_core.CalculateSingleDevice(4, false, nullptr), S_OK);
        // 0x200: no range for the type; 0x20: damping always required (-1).
        EXPECT_EQ(Int(0, "WarningCode"), p == 1.013 ? 0x220 : 0x230) << p;
    }
}

// The coefficient is interpolated linearly between curve points: 25 lies halfway between 10
// (0.005) and 40 (0.01) and gives 0.0075, and 50 lies a quarter of the way from 40 to 80 (0.02)
// and gives 0.0125. Below the first point its value is kept, so 5 gives 0.005. Above the last
// point the result is 0 with code 18, and a type without a curve gives 0 with code 16.
TEST_F(CoreEngineTest, TemperatureCorrectionCurves)
{
    const struct
    {
        int type;
        double delta;
        double expected;
        int code;
    } cases[] = {{2, 10, 0.005, 0},    {2, 40, 0.01, 0},   {2, 25, 0.0075, 0}, {2, 50, 0.0125, 0},
                 {2, 5, 0.005, 0},     {2, 80, 0.02, 0},   {2, 90, 0.0, 18},   {3, 10, 0.0, 16}};
    for (const auto& c : cases)
    {
        int code = 0;
        EXPECT_NEAR(Access::LookupTcCoefficient(c.type, c.delta, &code), c.expected, 1e-15) << c.delta;
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(CoreEngineTest, TemperatureCorrectionFactors)
{
    struct Case
    {
        const char* what;
        int device; // 0: custom float from the inputs
        double t;
        double delta;
        double factor;
        int warnings;
    };
    // The curve factor is 1 / (1 - coefficient * (T - 293)). At 333 K and delta 50 that is 1 / (1
    // - 0.0125 * 40) = 2. At 393 K and delta 40 the divisor is 1 - 0.01 * 100 = 0, so the factor
    // stays 1 and 0x100 is set. The horizontal float of device 7 follows straight lines in T
    // instead: 43 K below the reference gives 1 - 43 * 0.0005.
    const Case cases[] = {
        {"reference temperature", 1, 293, 40, 1.0, 0},
        {"band edge 323 is corrected", 1, 323, 40, 1.0 / (1.0 - 0.01 * 30), 0},
        {"band edge 262, below 273 K", 1, 262, 40, 1.0, 0},
        {"below 273 K", 1, 250, 40, 1.0, 0},
        {"hot", 1, 333, 40, 1.0 / 0.6, 0},
        {"hot, between curve points", 1, 333, 50, 2.0, 0},
        {"the curve would divide by zero", 1, 393, 40, 1.0, 0x100},
        {"horizontal float, cold", 7, 250, 40, 1 - 43 * 0.0005, 0},
        {"horizontal float, very hot", 7, 400, 40, 1 + 107 * 0.00034, 0},
        {"custom float", 0, 333, 40, 1.0 / 0.6, 0},
    };
    for (const Case& c : cases)
    {
        m_core.ClearResults(nullptr);
        SetLiquid();
        Set("T", c.t);
        CoreResult r;
        if (c.device)
            r.deviceIdx = g_DB.FindDeviceIndex(c.device);
        else
        {
            Set("UseStandardFloat", false);
            Set("FloatMass", 20.0);
            Set("FloatDensity", 8.0);
            Set("TC_FloatMaterialId", int32_t(31));
            Set("DoTemperatureCorrection", true);
        }
        EXPECT_NEAR(Access::ApplyTemperatureCorrection(m_core, r, c.delta), c.factor, 1e-12) << c.what;
        EXPECT_EQ(r.WarningCode, c.warnings) << c.what;
    }

    // A custom float without material, or with a float that is not corrected.
    m_core.ClearResults(nullptr);
    Set("T", 333.0);
    // The device index stays at its default, as in the custom float case above. With no material
    // the factor is 1 and 0x100 reports it.
    CoreResult custom;
    EXPECT_EQ(Access::ApplyTemperatureCorrection(m_core, custom, 40), 1.0);
    EXPECT_EQ(custom.WarningCode, 0x100);
    Set("TC_FloatMaterialId", int32_t(31));
    Set("TC_FloatId", int32_t(22));
    // A fresh result is needed because the warning bits of the previous one are still set. A float
    // exempt from correction also gives 1, but without a warning.
    CoreResult uncorrected;
    EXPECT_EQ(Access::ApplyTemperatureCorrection(m_core, uncorrected, 40), 1.0);
    EXPECT_EQ(uncorrected.WarningCode, 0);
}

TEST_F(CoreEngineTest, TemperatureCorrectionFilter)
{
    SetLiquid();
    Set("T", 333.0);
    Set("TypeDbId", int32_t(5));
    ASSERT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);
    // Has to be a copy, because the filter changes the stored flows that the checks below compare
    // with it.
    const CoreResult before = Results()[0];
    CVariant none;
    EXPECT_EQ(m_core.FilterResults("TemperatureCorrection", &none), 1);
    const CoreResult& after = Results()[0];
    // Factors at delta 50 (coefficient 0.0125), 15 (0.0175/3) and 70 (0.0175) for 40 K.
    EXPECT_NEAR(after.MaxMinFlow, before.MaxMinFlow / 2.0, 1e-9);
    // The bracket is the coefficient in percent at delta 15: 0.5 + 0.5 / 30 * 5 = 0.5833, so 40 K
    // takes about 23.3 percent off the flow.
    EXPECT_NEAR(after.MinFlow, before.MinFlow * (1 - 40 * (0.5 + 0.5 / 30 * 5) / 100), 1e-9);
    EXPECT_NEAR(after.MaxMaxFlow, before.MaxMaxFlow * (1 - 40 * 0.0175), 1e-9);
    EXPECT_EQ(Int(0, "WasTemperatureCorrectionApplied"), 1);
    EXPECT_DOUBLE_EQ(Number(0, "TcFactor"), 2.0);

    m_core.ClearResults(nullptr);
    SetLiquid();
    ASSERT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);
    const double flow = Results()[0].MaxMinFlow;
    // The filter name is matched without regard to case, a null argument is accepted, and the
    // return value is 1 even when no flow changes.
    EXPECT_EQ(m_core.FilterResults("temperaturecorrection", nullptr), 1); // 293 K: nothing to do
    EXPECT_EQ(Results()[0].MaxMinFlow, flow);
}

TEST_F(CoreEngineTest, TemperatureCorrectionTable)
{
    // x' = x + 0.5; y grows by 2 per unit of x from the third row on.
    CVariant table = Table({{1.5, 1, 0, 9}, {2.5, 2, 0, 9}, {3.5, 3, 5, 9}, {4.5, 4, 7, 9}, {5.5, 5, 9, 9}});
    ASSERT_EQ(m_core.PerformCalculation("TemperatureCorrection", &table), S_OK);
    const auto rows = Rows(table);
    ASSERT_EQ(rows.size(), 5u);
    // The answer is y moved from x to x' along the slope between neighbouring rows: the third row
    // gives 5 + 2 * 0.5 = 6, and the last one continues the slope before it, 9 + 2 * 0.5 = 10. The
    // first two rows, whose y is 0, get -1.
    const double expected[] = {-1, -1, 6, 8, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(rows[i][3], expected[i]) << i;
    EXPECT_EQ(rows[2][2], 5.0); // the other columns come back as sent

    CVariant single = Table({{1.5, 1, 3, 9}});
    ASSERT_EQ(m_core.PerformCalculation("temperaturecorrection", &single), S_OK);
    // A single row has no neighbour to take a slope from, so its answer column keeps the 9 that
    // was sent.
    EXPECT_EQ(Rows(single)[0][3], 9.0);

    CVariant same = Table({{2, 2, 4, 0}, {2, 2, 4, 0}}); // equal neighbours: the row's own y
    ASSERT_EQ(m_core.PerformCalculation("temperaturecorrection", &same), S_OK);
    EXPECT_EQ(Rows(same)[1][3], 4.0);

    // The declared count must fit the bytes; refused tables come back untouched.
    for (CVariant bad : {Table({{1, 1, 1, 1}, {2, 2, 2, 2}}, 3), Table({{1, 1, 1, 1}}, -5),
                         Table({{1, 1, 1, 1}, {2, 2, 2, 2}}, INT32_MIN, 1), CVariant(std::vector<uint8_t>{1, 0})})
    {
        // The call works on its argument in place, so a copy is needed to show that a refusal
        // changes nothing. The refused tables are a count of 3 over 68 bytes (100 would be
        // needed), a negative count, a last row one byte short, and two bytes that cannot even
        // hold the count.
        const CVariant copy = bad;
        EXPECT_EQ(m_core.PerformCalculation("temperaturecorrection", &bad), E_INVALIDARG);
        EXPECT_EQ(bad, copy);
    }
    CVariant text("x");
    // The table is a valid one here, so the refusal comes from the unknown calculation name.
    EXPECT_EQ(m_core.PerformCalculation("other", &table), E_INVALIDARG);
    EXPECT_EQ(m_core.PerformCalculation("temperaturecorrection", nullptr), E_INVALIDARG);
    EXPECT_EQ(m_core.PerformCalculation("temperaturecorrection", &text), S_OK); // no table: an empty one
    // The text has been replaced by a table with a count of 0, which Rows can read.
    EXPECT_TRUE(Rows(text).empty());
}
