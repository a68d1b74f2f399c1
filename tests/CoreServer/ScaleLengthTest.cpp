#include "CoreFixture.h"

using namespace CoreFixture;

TEST_F(CoreEngineTest, ScaleLengthBetweenTwoFlows)
{
    SetLiquid();
    const double am = AlphaMRaw(1.0);
    const double ru = 0.319 / am;
    const double s = Slope(ru);
    auto flowAt = [&](double delta) { return Flow(delta * s, am); };
    struct Case
    {
        const char* what;
        double deltaMin, deltaMax;
        bool override_;
        double length;
        int code;
    };
    // Glass length of device 1: 2 mm per unit of delta; limits 20 and 120 mm.
    const Case cases[] = {
        {"inside the limits", 20, 40, false, 40, 0},
        {"between grid points", 15, 62.5, false, 95, 0},
        {"too short", 20, 25, false, 10, 25},
        {"too short, allowed", 20, 25, true, 10, 0},
        {"too long, whatever the override", 10, 80, true, 140, 24},
        {"reversed flows", 40, 20, false, -40, 25},
    };
    for (const Case& c : cases)
    {
        Set("OverrideScaleLengthLimits", c.override_);
        double length = -1;
        int code = -1;
        int warning = -1;
        EXPECT_EQ(m_core.CheckScaleLength2(1, 11, 21, am, ru, flowAt(c.deltaMin), flowAt(c.deltaMax), &length, &code,
                                           &warning, nullptr),
                  S_OK)
            << c.what;
        EXPECT_NEAR(length, c.length, 1e-9) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(warning, 0);
    }

    double length = -1;
    int code = -1;
    int warning = -1;
    // A flow beyond the table is the lookup's code.
    EXPECT_EQ(m_core.CheckScaleLength2(1, 11, 21, am, ru, flowAt(20), flowAt(90), &length, &code, &warning, nullptr),
              S_OK);
    EXPECT_EQ(code, CORE_ERR_ALPHA_ABOVE_TABLE);
    // No glass-length data for this cone: length 0, no code.
    EXPECT_EQ(m_core.CheckScaleLength2(1, 12, 21, am, ru, flowAt(20), flowAt(40), &length, &code, &warning, nullptr),
              S_OK);
    EXPECT_EQ(length, 0.0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_core.CheckScaleLength2(999, 11, 21, am, ru, 1, 2, &length, &code, &warning, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_core.CheckScaleLength2(1, 11, 21, am, ru, 1, 2, nullptr, &code, &warning, nullptr), E_INVALIDARG);

    // Through a result: its device, cone, float, alpha factor and Ruppel number.
    EXPECT_EQ(m_core.CheckScaleLength(0, flowAt(20), flowAt(40), &length, &code, &warning, nullptr), E_INVALIDARG);
    ASSERT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);
    EXPECT_EQ(m_core.CheckScaleLength(0, flowAt(20), flowAt(40), &length, &code, &warning, nullptr), S_OK);
    EXPECT_NEAR(length, 40.0, 1e-9);
    EXPECT_EQ(m_core.CheckScaleLength(1, flowAt(20), flowAt(40), &length, &code, &warning, nullptr), E_INVALIDARG);

    // Flows in the client's unit: volume flow in a unit of a tenth.
    Set("IsVolumeFlow", true);
    Set("QFactor", 10.0);
    EXPECT_EQ(m_core.CheckScaleLength(0, flowAt(20) / 10, flowAt(40) / 10, &length, &code, &warning, nullptr), S_OK);
    EXPECT_NEAR(length, 40.0, 1e-9);
}

TEST_F(CoreEngineTest, GlassLengthGroupOfOnlyTheLastRecordIsNotFound)
{
    ASSERT_EQ(Reload({"INSERT INTO TQS_FLOAT_DATA VALUES (1, 31, 10, 20, 8, 0)",
                      "INSERT INTO TQS_DEVICE_DATA VALUES (9, 0, -1, 99, 'V99', 1, 0, 1, 31, 100, 2, 0, 'ARU_A', 0, "
                      "70, 0, 50, 0, 15, 0.01, 1, 0, 0, 7, 1)"}),
              S_OK);
    SetLiquid();
    const double am = AlphaMRaw(1.0);
    const double ru = 0.319 / am;
    double length = -1;
    int code = -1;
    int warning = -1;
    EXPECT_EQ(m_core.CheckScaleLength2(9, 1, 1, am, ru, Flow(20 * Slope(ru), am), Flow(40 * Slope(ru), am), &length,
                                       &code, &warning, nullptr),
              S_OK);
    EXPECT_EQ(length, 0.0);
    EXPECT_EQ(code, 0);
}
