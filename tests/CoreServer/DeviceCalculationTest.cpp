/*
 * Checks the flow calculation for one device, for a device described by the inputs, for a single
 * flow or delta, and for whole families. Inputs are set by name, a calculation writes into the
 * engine's result list, and the tests read the results by index. The expected figures come from
 * the fixture's AlphaMRaw, Slope and Flow. A calculation that fails normally returns E_FAIL and
 * stores nothing; with WantErrors set, it returns S_OK and stores a result with its error code.
 */
#include "CoreFixture.h"

#include <limits>

using namespace CoreFixture;

TEST_F(CoreEngineTest, DeviceFlowsFollowTheFormulaByHand)
{
    for (double rhoValue : {0.8, 1.0, 1.2})
    {
        for (double etaValue : {0.8, 1.0, 2.0})
        {
            m_core.ClearResults(nullptr);
            SetLiquid(rhoValue, etaValue);
            Set("TypeDbId", int32_t(5));
            ASSERT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);

            // The chain by hand: density gives AlphaMRaw, viscosity over AlphaMRaw gives the
            // Ruppel number, the table's slope at that number turns delta into alpha, and alpha
            // with AlphaMRaw gives the flow. Device 1 has the deltas 15, 50 and 70 for its
            // minimum, lower maximum and upper maximum.
            const double am = AlphaMRaw(rhoValue);
            const double ru = 0.319 * etaValue / am;
            const double s = Slope(ru);
            EXPECT_DOUBLE_EQ(Number(0, "AlphaMRaw"), am);
            EXPECT_DOUBLE_EQ(Number(0, "Ruppel"), ru);
            EXPECT_NEAR(Number(0, "MaxMinAlpha"), 50 * s, 1e-12);
            EXPECT_NEAR(Number(0, "MaxMaxAlpha"), 70 * s, 1e-12);
            EXPECT_NEAR(Number(0, "MinAlpha"), 15 * s, 1e-12);
            EXPECT_NEAR(Number(0, "MaxMinFlow"), Flow(50 * s, am), 1e-9);
            EXPECT_NEAR(Number(0, "MaxMaxFlow"), Flow(70 * s, am), 1e-9);
            EXPECT_NEAR(Number(0, "MinFlow"), Flow(15 * s, am), 1e-9);
            EXPECT_EQ(Number(0, "MaxMinDelta"), 50.0);
            EXPECT_EQ(Number(0, "PressureDrop"), 100.0);
            EXPECT_EQ(Number(0, "rhoOperation"), rhoValue);
            EXPECT_EQ(Int(0, "ErrorCode"), 0);
            EXPECT_EQ(Int(0, "WarningCode"), 0);
            // The proposed range: turndown 10 from the device's lower maximum, held by its minimum.
            EXPECT_NEAR(Number(0, "Qmax"), Flow(50 * s, am), 1e-9);
            // A tenth of the flow at delta 50 would lie below the flow at delta 15, so Qmin is the
            // minimum flow and the real turndown is smaller than 10.
            EXPECT_NEAR(Number(0, "Qmin"), Flow(15 * s, am), 1e-9);
        }
    }
}

TEST_F(CoreEngineTest, StandardDeviceAnswersItsStandardFlow)
{
    SetLiquid();
    Set("IsVolumeFlow", true);
    Set("TypeDbId", int32_t(5));
    // Must come before the calculation, as it is here that the inputs are prepared from which the
    // engine tells the calibration substance.
    ASSERT_EQ(m_core.InitCalculation(nullptr), S_OK); // water at 20 C: the calibration substance
    ASSERT_EQ(m_core.CalculateSingleDevice(3, false, nullptr), S_OK);
    EXPECT_EQ(Int(0, "IsStandardDevice"), 1);
    EXPECT_EQ(Number(0, "MaxMaxFlow"), 250.0);
    EXPECT_EQ(Number(0, "MaxMinFlow"), 250.0);
    EXPECT_EQ(Number(0, "MinFlow"), 2.5);
    EXPECT_EQ(Number(0, "Qmax"), 250.0);
    // Turndown 10 from 250 gives 25; the minimum flow of 2.5 is lower and does not hold it, unlike
    // with device 1 above.
    EXPECT_EQ(Number(0, "Qmin"), 25.0);
    // The flows of a standard device are not derived from a delta and its alpha, so alpha stays 0.
    EXPECT_EQ(Number(0, "MaxMaxAlpha"), 0.0);
    EXPECT_EQ(Number(0, "PressureDrop"), 80.0);

    // Another fluid skips the standard device in the catalogue calculation.
    m_core.ClearResults(nullptr);
    // Only the density differs from the run above, and that is enough to make it another fluid.
    SetLiquid(0.9);
    m_core.InitCalculation(nullptr);
    m_core.CalculateRaw(nullptr);
    for (const CoreResult& r : Results())
        EXPECT_NE(r.dbId, 3);
}

TEST_F(CoreEngineTest, CustomDeviceTakesFloatAndTableFromTheInputs)
{
    SetLiquid();
    SetCustomFloat();
    // Number 999 is not in the device tables; the call succeeds because float and table come from
    // the inputs.
    ASSERT_EQ(m_core.CalculateSingleDevice(999, false, nullptr), S_OK);
    const double am = AlphaMRaw(1.0);
    // SetLiquid without arguments means density 1 and viscosity 1, so the viscosity drops out of
    // the formula.
    const double ru = 0.319 / am;
    EXPECT_DOUBLE_EQ(Number(0, "AlphaMRaw"), am);
    EXPECT_DOUBLE_EQ(Number(0, "Ruppel"), ru);
    // Without a catalogue device there is no delta range to calculate a maximum flow from, and no
    // cone to name.
    EXPECT_EQ(Number(0, "MaxMaxFlow"), 0.0);
    EXPECT_EQ(Int(0, "ConeDbId"), -1);

    // Flow to delta and back on the input table.
    const double flow = Flow(30 * Slope(ru), am);
    CVariant type("flow");
    ASSERT_EQ(m_core.CalculateSingleFlow(999, flow, &type), S_OK);
    // A flow lookup answers in MaxMinDelta and a delta lookup in MaxMinFlow, the same fields that
    // hold the lower maximum after a device calculation.
    EXPECT_NEAR(Number(0, "MaxMinDelta"), 30.0, 1e-9);
    CVariant delta("Delta");
    ASSERT_EQ(m_core.CalculateSingleFlow(999, 30.0, &delta), S_OK);
    EXPECT_NEAR(Number(0, "MaxMinFlow"), flow, 1e-9);
}

TEST_F(CoreEngineTest, CustomFloatLighterThanTheFluidIsInvalid)
{
    SetLiquid();
    // Lighter than the fluid, exactly as dense, and no density at all: a float has to be denser
    // than the fluid, and equality is not enough.
    for (double floatDensity : {0.9, 1.0, 0.0})
    {
        // Reset in each pass, because the previous one leaves it set and the first call would then
        // store the error instead of returning E_FAIL.
        Set("WantErrors", false);
        SetCustomFloat(floatDensity);
        EXPECT_EQ(m_core.CalculateSingleDevice(999, false, nullptr), E_FAIL);
        Set("WantErrors", true);
        ASSERT_EQ(m_core.CalculateSingleDevice(999, false, nullptr), S_OK);
        EXPECT_EQ(Int(0, "ErrorCode"), CORE_ERR_DENSITY);
        EXPECT_EQ(Results()[0].IsValid, 0);
        // Even a refused float has to leave finite numbers in the stored result, since clients can
        // read them along with the error code.
        EXPECT_TRUE(std::isfinite(Number(0, "AlphaMRaw")));
        EXPECT_TRUE(std::isfinite(Number(0, "Ruppel")));
    }
}

TEST_F(CoreEngineTest, AlphaMRawWithoutARealValueGivesTheRuppelCodes)
{
    // Device 1 (Ru 0.01 .. 1, table Ru 0.05 .. 0.2) and the gas device 4 (Ru 0.001 .. 10). Without
    // float mass or fluid density the Ruppel number is infinite; a density that gives no real
    // AlphaMRaw leaves it no number. A float not denser than the fluid is code 19 before both.
    struct Case
    {
        const char* what;
        int device;
        double rho;
        double floatMass;
        double floatDensity;
        // Lifts the device's upper Ruppel limit, so that the limit of the table is the next one to
        // answer.
        bool overrideRuMax;
        int code;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The order of the checks decides the code. Without float mass the Ruppel number is infinite
    // and exceeds the device's limit of 1 first; with that limit lifted it exceeds the table's
    // 0.2. A value that is no number compares false with both limits, so it passes them and ends
    // as not bracketed. Density 9 against a float of 8 gives the density code even with the limit
    // lifted.
    const Case cases[] = {
        {"no float mass", 1, 1.0, 0.0, 8.0, false, CORE_ERR_RU_ABOVE_DEVICE},
        {"no float mass, device limit lifted", 1, 1.0, 0.0, 8.0, true, CORE_ERR_RU_ABOVE_TABLE},
        {"fluid density 0", 1, 0.0, 20.0, 8.0, false, CORE_ERR_RU_ABOVE_DEVICE},
        {"negative fluid density", 1, -1.0, 20.0, 8.0, false, CORE_ERR_RU_NOT_BRACKETED},
        {"fluid density no number", 1, nan, 20.0, 8.0, false, CORE_ERR_RU_NOT_BRACKETED},
        {"float as dense as the fluid", 1, 8.0, 20.0, 8.0, false, CORE_ERR_DENSITY},
        {"float lighter than the fluid", 1, 9.0, 20.0, 8.0, true, CORE_ERR_DENSITY},
        {"gas at 0 bar", 4, 0.001293, 20.0, 8.0, false, CORE_ERR_RU_ABOVE_DEVICE},
    };
    for (const Case& c : cases)
    {
        m_core.ClearResults(nullptr);
        Set("WantErrors", true);
        Set("TypeDbId", int32_t(5));
        Set("UseStandardFloat", false);
        Set("FloatDiameter", 10.0);
        Set("FloatMass", c.floatMass);
        Set("FloatDensity", c.floatDensity);
        Set("OverrideRuMax", c.overrideRuMax);
        if (c.device == 4)
        {
            // A standard density at 0 bar: the operating density becomes 0.
            Set("IsLiquid", false);
            Set("IsRhoStandard", true);
            Set("rho", c.rho);
            Set("eta", 0.018);
            Set("T", 293.0);
            Set("p", 0.0);
            ASSERT_EQ(m_core.InitCalculation(nullptr), S_OK) << c.what;
            // Makes sure that the case really reaches the calculation with density 0.
            ASSERT_EQ(CMirentol32CoreBaseTestAccess::Rho(m_core), 0.0) << c.what;
        }
        else
        {
            SetLiquid();
            // Written straight into the engine after SetLiquid, which would otherwise overwrite
            // it, so that zero, negative and not-a-number densities arrive unchanged.
            CMirentol32CoreBaseTestAccess::Rho(m_core) = c.rho;
        }
        ASSERT_EQ(m_core.CalculateSingleDevice(c.device, false, nullptr), S_OK) << c.what;
        EXPECT_EQ(Int(0, "ErrorCode"), c.code) << c.what;
        EXPECT_EQ(Results()[0].IsValid, 0) << c.what;
        EXPECT_TRUE(std::isfinite(Number(0, "AlphaMRaw"))) << c.what;
    }
}

TEST_F(CoreEngineTest, UnknownDeviceWithTheDeviceTableIsCode3)
{
    SetLiquid();
    // The same number as in the custom device tests, but without SetCustomFloat it is looked up in
    // the device table.
    EXPECT_EQ(m_core.CalculateSingleDevice(999, false, nullptr), E_FAIL);
    Set("WantErrors", true);
    ASSERT_EQ(m_core.CalculateSingleDevice(999, false, nullptr), S_OK);
    EXPECT_EQ(Int(0, "ErrorCode"), CORE_ERR_DEVICE_NOT_FOUND);
    CVariant type("flow");
    ASSERT_EQ(m_core.CalculateSingleFlow(999, 10.0, &type), S_OK); // code 3 passes unconverted
    EXPECT_EQ(Int(0, "ErrorCode"), CORE_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Number(0, "MaxMinFlow"), 0.0);
}

TEST_F(CoreEngineTest, CatalogueCalculationSelectsFamilies)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> devices; // result names in order
        // The name input is also the engine's state while it follows output lists, so it can
        // differ from the name that was set.
        const char* nameAfter;
    };
    // The empty name takes every family and leaves X1? with its wildcard, whereas naming X1 gives
    // one result for each output variant. V3 leads to V3A and then V3B, so V3B is left as the
    // name; CY1 leads to the same two in reverse.
    const Case cases[] = {
        {"", {"V1A?", "V3A", "V3B", "X1?"}, ""},
        {"V1AB", {"V1A?"}, "V1AB"},
        {"V1", {"V1A?"}, "V1"}, // the mask's '?' places are not tested
        {"V3", {"V3A", "V3B"}, "V3B"},                // an output list: each family in turn
        {"CY1", {"V3B", "V3A"}, "V3A"},               // a list leading back to itself is not followed again
        {"X1", {"X1A", "X1B"}, "X1"},                 // output variants fill the device name
        {"Z9", {}, "Z9"},                             // no family: family 0 has no devices
    };
    for (const Case& c : cases)
    {
        m_core.ClearResults(nullptr);
        SetLiquid();
        // Set anew for each case, because the calculation before may have changed it.
        Set("DeviceName", c.name);
        const HRESULT count = m_core.CalculateRaw(nullptr);
        // Must stop the test on a mismatch, since the loop below indexes the results by the
        // expected count.
        ASSERT_EQ(count, static_cast<HRESULT>(c.devices.size())) << c.name;
        for (size_t i = 0; i < c.devices.size(); ++i)
            EXPECT_EQ(Results()[i].DeviceName, c.devices[i]) << c.name;
        // The name input ends as the last family followed.
        EXPECT_EQ(CMirentol32CoreBaseTestAccess::DeviceName(m_core), c.nameAfter) << c.name;
    }
}

TEST_F(CoreEngineTest, CatalogueCalculationKeepsErrorsOnRequest)
{
    SetLiquid();
    Set("DeviceName", "V1AA");
    Set("WantErrors", true);
    // The count includes the two results with an error code, which would be dropped without
    // WantErrors.
    ASSERT_EQ(m_core.CalculateRaw(nullptr), 3);
    EXPECT_EQ(Results()[0].errorCode, 0);
    EXPECT_EQ(Results()[1].errorCode, CORE_ERR_DENSITY);    // float 22 is too light
    EXPECT_EQ(Results()[2].errorCode, CORE_ERR_RU_BELOW_TABLE); // horizontal float, small Ru
    EXPECT_EQ(Results()[0].typeId, 5);
}

TEST_F(CoreEngineTest, SingleFlowConvertsFlowAndDelta)
{
    SetLiquid();
    Set("TypeDbId", int32_t(5));
    const double am = AlphaMRaw(1.0);
    const double s = Slope(0.319 / am);
    struct Case
    {
        const char* type;
        double argument;
        HRESULT hr;
        double delta, flow, scale;
    };
    // The scale length of device 1 is twice its delta, so delta 30 gives 60. Upper and lower case
    // in the type do not matter. An unknown type returns E_INVALIDARG but still stores the
    // device's own values, here its lower maximum at delta 50.
    const Case cases[] = {
        {"delta", 30.0, S_OK, 30.0, Flow(30 * s, am), 60.0},
        {"FLOW", Flow(40 * s, am), S_OK, 40.0, Flow(40 * s, am), 80.0},
        {"flow", Flow(25 * s, am), S_OK, 25.0, Flow(25 * s, am), 50.0},
        {"volume", 0.0, E_INVALIDARG, 50.0, Flow(50 * s, am), 100.0}, // stored with the device's values
    };
    for (const Case& c : cases)
    {
        CVariant type(c.type);
        ASSERT_EQ(m_core.CalculateSingleFlow(1, c.argument, &type), c.hr) << c.type;
        ASSERT_EQ(Results().size(), 1u);
        EXPECT_NEAR(Number(0, "MaxMinDelta"), c.delta, 1e-9) << c.type;
        EXPECT_NEAR(Number(0, "MaxMinFlow"), c.flow, 1e-9) << c.type;
        EXPECT_NEAR(Number(0, "MaxScaleLengthLength"), c.scale, 1e-9) << c.type;
    }

    // A failing lookup leaves the list alone, or is stored on request.
    CVariant delta("delta");
    // Device 1 ends at delta 70, so 75 is refused.
    EXPECT_EQ(m_core.CalculateSingleFlow(1, 75.0, &delta), E_FAIL);
    // Delta 50 is still the result of the last case in the table, which shows that the failing
    // call did not clear the list.
    EXPECT_NEAR(Number(0, "MaxMinDelta"), 50.0, 1e-9);
    Set("WantErrors", true);
    EXPECT_EQ(m_core.CalculateSingleFlow(1, 75.0, &delta), S_OK);
    EXPECT_EQ(Int(0, "ErrorCode"), CORE_ERR_DELTA_ABOVE_DEVICE);
}

TEST_F(CoreEngineTest, SingleDeviceAppendsOrReplaces)
{
    SetLiquid();
    ASSERT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);
    // The second argument appends to the list; without it the list is replaced, as the call for
    // device 6 shows by leaving one result of two.
    ASSERT_EQ(m_core.CalculateSingleDevice(5, true, nullptr), S_OK);
    ASSERT_EQ(Results().size(), 2u);
    EXPECT_EQ(m_core.CalculateSingleDevice(2, true, nullptr), E_FAIL); // invalid: not added
    EXPECT_EQ(Results().size(), 2u);
    ASSERT_EQ(m_core.CalculateSingleDevice(6, false, nullptr), S_OK);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].dbId, 6);
}
