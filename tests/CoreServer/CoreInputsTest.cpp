/*
 * Checks how the core accepts, stores and resets its inputs, what InitCalculation derives from
 * them and how results are read back by name and index. The tests run on the freshly loaded
 * catalogue of CoreEngineTest and set inputs, calculate, then compare with values worked out by
 * hand. Inputs and results belong to one calculation object, while the loaded tables are shared
 * between objects, which the last test covers.
 */
#include "CoreFixture.h"

// Two kinds of refusal are kept apart: E_FAIL for an unknown name or a value out of range,
// E_INVALIDARG for a null pointer or a value of the wrong type. Names are case-sensitive, so
// isliquid is unknown.
TEST_F(CoreEngineTest, InputNamesAreExactAndValuesChecked)
{
    EXPECT_EQ(Set("isliquid", true), E_FAIL);
    EXPECT_EQ(Set("NoSuchInput", 1.0), E_FAIL);
    EXPECT_EQ(m_core.SetInputVariable("rho", nullptr), E_INVALIDARG);
    EXPECT_EQ(Set("rho", "x"), E_INVALIDARG);       // no number
    EXPECT_EQ(Set("DeviceName", 5.0), E_INVALIDARG); // a text input needs a text
    EXPECT_EQ(Set("rho", " 0.5 "), S_OK);           // a number sent as text is read in the C locale
    EXPECT_EQ(CMirentol32CoreBaseTestAccess::Rho(m_core), 0.5);

    EXPECT_EQ(Set("kappa", 0.0), E_FAIL); // stored all the same
    EXPECT_EQ(Set("kappa", 1.4), S_OK);
    EXPECT_EQ(Set("QFactor", 0.0), E_FAIL);
    EXPECT_EQ(Set("QFactor", 2.0), S_OK);

    // The setter receives a pointer it could write through, so the caller's variant is compared
    // after a successful call.
    CVariant untouched(3.5);
    EXPECT_EQ(m_core.SetInputVariable("Qmax", &untouched), S_OK);
    EXPECT_EQ(untouched, CVariant(3.5));
}

// Both orders matter: a flag set last has to replace the mass and density already given, and a
// flag set first has to keep later ones out. The expected value is the square root of (1 - 1/1000)
// * 1000 = 999, about 31.61; mass 5 and density 2 would give about 1.58.
TEST_F(CoreEngineTest, AHorizontalFloatKeepsItsMassAndDensity)
{
    // A custom horizontal float computes with mass and density 1000, whatever follows.
    for (bool horizontalFirst : {true, false})
    {
        // Clears the horizontal flag of the first round; without this the second round would not
        // test setting it last.
        m_core.ClearResults(nullptr);
        SetLiquid();
        Set("UseStandardFloat", false);
        Set("UseStandardARU", false);
        Set("AlphaRuTable", "ARU_A");
        Set("FloatDiameter", 10.0);
        if (horizontalFirst)
            Set("IsFloatHorizontal", true);
        Set("FloatMass", 5.0);
        Set("FloatDensity", 2.0);
        if (!horizontalFirst)
            Set("IsFloatHorizontal", true);
        // The catalogue has no device 999; the calculation still succeeds because table and float
        // come from the inputs.
        ASSERT_EQ(m_core.CalculateSingleDevice(999, false, nullptr), S_OK);
        EXPECT_DOUBLE_EQ(Number(0, "AlphaMRaw"), CoreFixture::AlphaMRaw(1.0, 1000.0, 1000.0));
    }
}

TEST_F(CoreEngineTest, ClearResultsRestoresEveryDefault)
{
    SetLiquid();
    Set("IsStandardSubstance", true);
    Set("IsVolumeFlow", true);
    Set("UseStandardFloat", false);
    Set("WantErrors", true);
    Set("ConeDbId", int32_t(12));
    // Leaves a result in the list, so the check for an empty list below has something to prove.
    ASSERT_EQ(m_core.CalculateSingleDevice(3, false, nullptr), S_OK);
    m_core.ClearResults(nullptr);
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(CMirentol32CoreBaseTestAccess::IsStandardSubstance(m_core), 0);
    // With the defaults back, the catalogue calculation of a liquid finds every valid device.
    SetLiquid();
    // The catalogue holds seven liquid devices, of which four come back with default inputs. An
    // input left over from above, such as cone 12, which only device 2 has, could change this
    // count.
    EXPECT_EQ(m_core.CalculateRaw(nullptr), 4);
}

TEST_F(CoreEngineTest, InitCalculationDerivesDensitiesAndFlow)
{
    // Standard density brought to operating conditions, with 1.013 bar and 273 K as the standard
    // state: the factor is about 1.1037, giving about 0.001427.
    const double rhoOperating = 0.001293 * (1.2 / 1.013) * (273.0 / 293.0);
    struct Case
    {
        const char* what;
        bool liquid;
        bool rhoStandard;
        bool volumeFlow;
        double rho, eta, p, t;
        // Zero means that the core converts the flow itself; any other value here is expected to
        // become Qmax as it stands, as in the row with 50.
        double qmaxTransformed;
        HRESULT hr;
        double expectRho, expectRhoStandard, expectQmax;
        int expectStandard;
    };
    // The air row with volume flow expects 100 / 0.001293 * rhoOperating, about 110.37. In the row
    // with operating density the conversion runs backwards: 0.002 * 1.013 / 2.026 = 0.001. A
    // liquid just 0.002 K off the calibration temperature no longer counts as standard. The two
    // failing rows would divide by zero pressure or temperature; they expect rho and Qmax
    // unchanged and rhoStandard still 0.
    const Case cases[] = {
        {"calibration liquid", true, false, false, 1.0, 1.0, 2.0, 293.0, 0.0, S_OK, 1.0, 1.0, 100.0, 1},
        {"liquid a little warmer", true, false, false, 1.0, 1.0, 2.0, 293.002, 0.0, S_OK, 1.0, 1.0, 100.0, 0},
        {"calibration air", false, true, false, 0.001293, 0.018, 1.2, 293.0, 0.0, S_OK, rhoOperating, 0.001293, 100.0, 1},
        {"air, standard density, operating volume flow", false, true, true, 0.001293, 0.018, 1.2, 293.0, 0.0, S_OK,
         rhoOperating, 0.001293, 100.0 / 0.001293 * rhoOperating, 1},
        {"air, operating density", false, false, false, 0.002, 0.018, 2.026, 273.0, 0.0, S_OK, 0.002, 0.001, 100.0, 0},
        {"flow converted by the client", false, true, true, 0.001293, 0.018, 1.2, 293.0, 50.0, S_OK, rhoOperating,
         0.001293, 50.0, 1},
        {"gas without pressure", false, false, false, 0.002, 0.018, 0.0, 293.0, 0.0, E_FAIL, 0.002, 0.0, 100.0, 0},
        {"gas at 0 K", false, true, false, 0.001293, 0.018, 1.2, 0.0, 0.0, E_FAIL, 0.001293, 0.0, 100.0, 0},
    };
    for (const Case& c : cases)
    {
        // InitCalculation overwrites rho and Qmax with derived values, so each row starts from the
        // defaults and sets its inputs again.
        m_core.ClearResults(nullptr);
        Set("IsLiquid", c.liquid);
        Set("IsRhoStandard", c.rhoStandard);
        Set("IsVolumeFlow", c.volumeFlow);
        Set("rho", c.rho);
        Set("eta", c.eta);
        Set("p", c.p);
        Set("T", c.t);
        Set("Qmax", 100.0);
        Set("QmaxTransformed", c.qmaxTransformed);
        EXPECT_EQ(m_core.InitCalculation(nullptr), c.hr) << c.what;
        EXPECT_NEAR(CMirentol32CoreBaseTestAccess::Rho(m_core), c.expectRho, 1e-15) << c.what;
        EXPECT_NEAR(CMirentol32CoreBaseTestAccess::RhoStandard(m_core), c.expectRhoStandard, 1e-15) << c.what;
        EXPECT_NEAR(CMirentol32CoreBaseTestAccess::Qmax(m_core), c.expectQmax, 1e-9) << c.what;
        EXPECT_EQ(CMirentol32CoreBaseTestAccess::IsStandardSubstance(m_core), c.expectStandard) << c.what;
        if (c.volumeFlow && c.qmaxTransformed == 0.0)
        {
            CVariant value;
            // The converted flow can be read although no device has been calculated yet.
            EXPECT_EQ(m_core.GetResultVariable(0, "QmaxTransformed", &value), S_OK);
            EXPECT_NEAR(value.GetDouble(), c.expectQmax, 1e-9);
        }
    }
}

TEST_F(CoreEngineTest, ResultNamesAndIndexes)
{
    // The preset text shows that a failed read leaves the caller's variant alone.
    CVariant value("caller's");
    EXPECT_EQ(m_core.GetResultVariable(0, "Qmin", &value), E_INVALIDARG);
    EXPECT_EQ(value, CVariant("caller's"));
    // With an empty result list an unknown name still gives E_FAIL, not the E_INVALIDARG of a bad
    // index.
    EXPECT_EQ(m_core.GetResultVariable(0, "NoSuchResult", &value), E_FAIL);
    // Version does not depend on a result, so even index 7 is accepted on an empty list.
    EXPECT_EQ(m_core.GetResultVariable(7, "Version", &value), S_OK);
    EXPECT_EQ(value.GetString().rfind("TQS(exe) ", 0), 0u);
    EXPECT_EQ(value.GetString().substr(value.GetString().size() - 2), "; ");

    SetLiquid();
    Set("TypeDbId", int32_t(5));
    ASSERT_EQ(m_core.CalculateSingleDevice(1, false, nullptr), S_OK);
    EXPECT_EQ(m_core.GetResultVariable(1, "Qmin", &value), E_INVALIDARG);
    EXPECT_EQ(m_core.GetResultVariable(-1, "Qmin", &value), E_INVALIDARG);
    EXPECT_EQ(m_core.GetResultVariable(0, "IsStandardDevice", &value), S_OK);
    EXPECT_EQ(value, CVariant(false));
    EXPECT_EQ(m_core.GetResultVariable(0, "ErrorCode", &value), S_OK);
    EXPECT_EQ(value, CVariant(int32_t(0)));
    EXPECT_EQ(Text(0, "DeviceName"), "V1A?");
    EXPECT_EQ(Int(0, "DeviceDbId"), 1);
    EXPECT_EQ(Int(0, "Preferred"), 1);
    EXPECT_EQ(Int(0, "StandardVolumeFlowUnit"), 7);
    EXPECT_EQ(Number(0, "MinDeviceScaleLength"), 20.0);
    EXPECT_EQ(Number(0, "MaxDeviceScaleLength"), 120.0);
    // AlphaM is the reciprocal of the factor in CoreFixture::Flow: 0.0887 / (10 * 4.183), about
    // 0.00212.
    EXPECT_DOUBLE_EQ(Number(0, "AlphaM"), 0.0887 / (10.0 * CoreFixture::AlphaMRaw(1.0)));
    EXPECT_EQ(Number(0, "TcFactor"), 1.0);
}

TEST_F(CoreEngineTest, TwoObjectsKeepTheirOwnInputsAndShareTheCache)
{
    CMirentol32CoreBase other;
    other.ClearResults(nullptr);
    SetLiquid();
    CVariant gas(false);
    other.SetInputVariable("IsLiquid", &gas);
    EXPECT_EQ(m_core.CalculateRaw(nullptr), 4);
    EXPECT_EQ(other.CalculateRaw(nullptr), 0); // the gas device needs a density
    // Loading the shared cache again through one object must leave the results of the other in
    // place.
    EXPECT_EQ(other.UpdateDatabase(nullptr), S_OK);
    EXPECT_EQ(Results().size(), 4u);
    CVariant status;
    m_core.GetDatabaseStatus(&status);
    EXPECT_EQ(status, CVariant(int32_t(1)));
}
