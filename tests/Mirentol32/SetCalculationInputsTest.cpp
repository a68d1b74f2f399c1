// The main window's preparation of a core calculation, call by call against a recording core:
// which inputs go in which order with which types, the boxes of a refusing core, and the silent
// end without a core.
#include "CalculationFixture.h"

#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "TqsData.h"

#include <algorithm>
#include <vector>

namespace
{
// Every input in its order; the gas-only one and the custom block marked.
const struct
{
    const char* name;
    char kind; // a always, g gas only, c custom data only
} kCalculationInputOrder[] = {
    {"WantErrors", 'a'},        {"IsVolumeFlow", 'a'},        {"IsStandardVolumeFlow", 'a'}, {"IsLiquid", 'a'},
    {"QmaxTransformed", 'a'},   {"rho", 'a'},                 {"IsRhoStandard", 'a'},        {"eta", 'a'},
    {"QFactor", 'a'},           {"p", 'a'},                   {"T", 'a'},                    {"kappa", 'g'},
    {"UseStandardFloat", 'a'},  {"UseStandardARU", 'a'},      {"AlphaRuTable", 'c'},         {"FloatDensity", 'c'},
    {"FloatDiameter", 'c'},     {"FloatMass", 'c'},           {"IsFloatHorizontal", 'c'},    {"TC_FloatId", 'c'},
    {"TC_FloatMaterialId", 'c'}, {"DoTemperatureCorrection", 'c'}, {"OverrideRuTableMin", 'a'}, {"OverrideRuMin", 'a'},
    {"OverrideRuMax", 'a'},     {"OverrideDeltaLimits", 'a'}, {"OverrideScaleLengthLimits", 'a'}, {"TypeDbId", 'a'},
};

std::vector<std::string> ExpectedSequence(bool gas, bool custom)
{
    std::vector<std::string> sequence{"ClearResults"};
    for (const auto& input : kCalculationInputOrder)
        if (input.kind == 'a' || (input.kind == 'g' && gas) || (input.kind == 'c' && custom))
            sequence.push_back(std::string("SetInputVariable ") + input.name);
    sequence.push_back("InitCalculation");
    return sequence;
}
} // namespace

class CalculationInputs : public CalculationFixture
{
protected:
    int Send() { return m_dlg->SetCalculationInputs(&Calculation().Substance[0], &Calculation().Flow[0]); }
    CVariant Sent(const char* name)
    {
        for (const CRecordingCore::Call& call : m_core->CallsOf("SetInputVariable"))
            if (call.name == name)
                return call.value;
        ADD_FAILURE() << name << " not sent";
        return CVariant();
    }
};

TEST_F(CalculationInputs, SendsTheInputsOfTheDeviceDataAndSubstanceInOrder)
{
    const struct
    {
        const char* what;
        int deviceDataId;
        int useStandardData;
        bool gas;
    } cases[] = {
        {"catalogue device, liquid", 1, 1, false},
        {"catalogue device, gas", 1, 1, true},
        {"custom data without a catalogue record", 0, 0, false},
        {"custom data, gas", 7, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_core->Forget();
        ForgetBoxes();
        g_data->m_DeviceData.DeviceDataId = c.deviceDataId;
        g_data->m_DeviceData.UseStandardData = c.useStandardData;
        if (c.gas)
            Nitrogen(0);
        else
            Water(0);
        EXPECT_EQ(Send(), 1);
        EXPECT_EQ(m_core->Sequence(), ExpectedSequence(c.gas, c.useStandardData == 0));
        EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(QLatin1Char('|')).toStdString();
        // The values of the document, unconverted, with their types.
        const CalculationData& calculation = Calculation();
        EXPECT_EQ(Sent("QmaxTransformed"), CVariant(calculation.Flow[0].MaxFlow.NormValue));
        EXPECT_EQ(Sent("QFactor"), CVariant(calculation.Flow[0].MaxFlow.ConversionFactor));
        EXPECT_EQ(Sent("rho"), CVariant(calculation.Substance[0].Density.NormValue));
        EXPECT_EQ(Sent("IsLiquid"), CVariant(!c.gas));
        EXPECT_EQ(Sent("IsStandardVolumeFlow"), CVariant(c.gas)); // nitrogen in normal m3/h
        EXPECT_EQ(Sent("UseStandardARU"), CVariant(c.useStandardData == 1));
        EXPECT_EQ(Sent("TypeDbId"), CVariant(static_cast<int32_t>(1)));
        if (c.gas)
        {
            EXPECT_EQ(Sent("kappa"), CVariant(0.9986));
        }
        // The empty VARIANT goes to the two calls without a value.
        EXPECT_TRUE(m_core->CallsOf("ClearResults").front().value.IsEmpty());
        EXPECT_TRUE(m_core->CallsOf("InitCalculation").front().value.IsEmpty());
    }
}

TEST_F(CalculationInputs, CustomFloatValuesAndFlagsArriveWithTheirTypes)
{
    DeviceData& device = g_data->m_DeviceData;
    device.UseStandardData = 0;
    device.AlphaRuTable = QStringLiteral("ARU_7");
    device.FloatDiameter = 12.5;
    device.FloatMass = 21.0;
    device.FloatDensity = 7.9;
    device.IsFloatHorizontal = 1;
    device.DoTemperatureCorrection = 1;
    device.FloatId = 42;
    device.FloatMaterialId = 3;
    g_data->m_Security.OverrideRuMin = 1;
    g_data->m_Security.OverrideSmallScaleLength = 1;
    g_data->m_Security.OverrideRuTableMin = 0;
    ASSERT_EQ(Send(), 1);
    const struct
    {
        const char* name;
        CVariant value;
    } expected[] = {
        {"WantErrors", CVariant(true)},
        {"AlphaRuTable", CVariant("ARU_7")},
        {"FloatDiameter", CVariant(12.5)},
        {"FloatMass", CVariant(21.0)},
        {"FloatDensity", CVariant(7.9)},
        {"IsFloatHorizontal", CVariant(true)},
        {"DoTemperatureCorrection", CVariant(true)},
        {"TC_FloatId", CVariant(static_cast<int32_t>(42))},
        {"TC_FloatMaterialId", CVariant(static_cast<int32_t>(3))},
        {"UseStandardFloat", CVariant(false)},
        {"OverrideRuMin", CVariant(true)},
        {"OverrideScaleLengthLimits", CVariant(true)},
        {"OverrideRuTableMin", CVariant(false)},
    };
    for (const auto& e : expected)
    {
        EXPECT_EQ(Sent(e.name), e.value) << e.name;
        // A true flag reaches the engine as the value 1.
        int32_t number = -1;
        if (e.value.GetType() == CVariant::Type::Bool)
        {
            ASSERT_TRUE(Sent(e.name).ToInt(number));
            EXPECT_EQ(number, e.value.GetBool() ? 1 : 0) << e.name;
        }
    }
}

TEST_F(CalculationInputs, BoxesAndResultsOfARefusingOrMissingCore)
{
    // No device chosen while the catalogue's data are to be used: one box, no call at all.
    g_data->m_DeviceData.DeviceDataId = 0;
    EXPECT_EQ(Send(), 0);
    EXPECT_TRUE(m_core->calls.empty());
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes()[0].startsWith(QStringLiteral("Es ist noch kein Gerät ausgewählt worden.")));
    EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("MIRENTOL: Warnung"));

    // One refused input: one box naming it, every other input still sent, success.
    g_data->m_DeviceData.DeviceDataId = 1;
    g_data->m_DeviceData.UseStandardData = 0;
    Nitrogen(0);
    ForgetBoxes();
    m_core->Forget();
    m_core->refusedInputs = {"rho"};
    EXPECT_EQ(Send(), 1);
    EXPECT_EQ(m_core->CallsOf("SetInputVariable").size(), 28u);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Der Eingabe Parameter 'rho' konnte nicht gesetzt werden.")});

    // A core that cannot be reset goes on; one that cannot initialise gives an error box and 0.
    m_core->refusedInputs.clear();
    m_core->failing = {"ClearResults", "InitCalculation"};
    ForgetBoxes();
    EXPECT_EQ(Send(), 0);
    ASSERT_EQ(Boxes().size(), 2);
    EXPECT_EQ(Boxes()[0], QStringLiteral("Das Kernmodul konnte nicht zurückgesetzt werden."));
    EXPECT_TRUE(Boxes()[1].startsWith(QStringLiteral("Beim Initialisieren der Umrechnung")));
    EXPECT_EQ(m_answerer.asked[1].caption, QStringLiteral("MIRENTOL: Fehler"));

    // Without a core, or without a substance: 0, and nothing is shown.
    ForgetBoxes();
    EXPECT_EQ(m_dlg->SetCalculationInputs(nullptr, &Calculation().Flow[0]), 0);
    m_dlg->m_pCore.reset();
    m_core = nullptr;
    EXPECT_EQ(Send(), 0);
    EXPECT_TRUE(Boxes().isEmpty());
}
