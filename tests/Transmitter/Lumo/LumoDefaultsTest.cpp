// The Lumo module's production defaults under the test host, which records every named value,
// with the embedded program and substance databases: the preconditions, the catalogue codes of
// special entries, the tag split, the serial-number message, the flow points with and without a
// unit conversion, the carried-over currents and the aggregate states.
#include "LumoTestSupport.h"

#include "DefaultsOrder.h"
#include "DefaultsPreconditions.h"
#include "DefaultsSelection.h"
#include "TqsData.h"

namespace LumoTest
{
namespace
{
QString LumoKey(const char* group, const QString& name)
{
    return QStringLiteral("Lumo.%1.%2").arg(QLatin1String(group), name);
}

QString LumoRowKey(const char* prefix, int index)
{
    return LumoKey("Linearization", QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(index, 2, 10, QLatin1Char('0')));
}
} // namespace

class LumoDefaults : public LumoFixture
{
protected:
    void SetUp() override
    {
        LumoFixture::SetUp();
        if (HasFatalFailure())
            return;
        CTqsData& data = host->m_data;
        PrepareDefaultsOrder(data, {{6, 5, 50, 10, 5}, QStringLiteral("Wasser"), PhysicalValueOf(1600, 2, 1600),
                                    {1600, 1200, 800, 400}});
        CalculationData& calculation = data.m_Calculations[0];
        SubstanceData& substance = calculation.Substance[0];
        substance.Aggregate = 1;
        substance.Temperature = PhysicalValueOf(20, 1, 293);
        substance.Pressure = PhysicalValueOf(2, 2, 2);
        substance.Density = PhysicalValueOf(1, 27, 1);
        substance.Viscosity = PhysicalValueOf(1, 3, 1);
        substance.CompressibilityFactor = 1;
        substance.PressureReference = 1;
        substance.DensityReference = 2;
        calculation.Substance[1].Aggregate = 1;
    }

    void SetFlowPoints(const std::vector<double>& points, const PhysicalValue& maximum)
    {
        SetDefaultsFlowPoints(host->m_data, points, maximum);
    }

    // The production defaults of calculation 0, with what the host received before cleared.
    BOOL Defaults(QString* error = nullptr) { return LoadDefaultsAfresh(*host, *module, error); }
};

MIRENTOL_PLUGIN_DEFAULTS_PRECONDITIONS_TEST(LumoDefaults, QStringLiteral("Die MIRENTOL-Daten sind nicht initialisiert."),
                                            QStringLiteral("Die angegebene Umrechnung ist nicht g\u00FCltig."));

MIRENTOL_PLUGIN_DEFAULTS_SELECTION_TEST(LumoDefaults, QStringLiteral("Lumo"), true,
                                        QStringLiteral("Nicht in den Transmitter \u00FCbernommen: "));

TEST_F(LumoDefaults, TheDeviceAndTheFluidReachTheDocumentInTheTransmittersUnits)
{
    CreateModule(3, false);
    QString error;
    ASSERT_TRUE(Defaults(&error)) << error.toStdString();
    const struct
    {
        const char* key;
        const char* value;
    } expected[] = {
        {"Lumo.Device.SerialNo", "4711.001"},
        {"Lumo.Device.DeviceType", "6"},
        {"Lumo.Device.Display", "4"},
        {"Lumo.Device.ConeSize", "5"},
        {"Lumo.Device.ConeType", "50"},
        {"Lumo.Device.FloatShape", "10"},
        {"Lumo.Device.FloatMaterial", "5"},
        {"Lumo.Device.TypeCode", "VX75"},
        {"Lumo.PocessConditions.SubstanceName", "Wasser"},
        {"Lumo.PocessConditions.Temperature", "20"},
        {"Lumo.PocessConditions.TemperatureUnit", "32"},
        {"Lumo.PocessConditions.Pressure", "2"},
        {"Lumo.PocessConditions.PressureUnit", "7"},
        {"Lumo.PocessConditions.PressureReference", "1"},
        {"Lumo.PocessConditions.Density", "1"},
        {"Lumo.PocessConditions.DensityUnit", "96"},
        {"Lumo.PocessConditions.DensityReference", "1"},
        {"Lumo.PocessConditions.Viscosity", "1"},
        {"Lumo.PocessConditions.ViscosityUnit", "55"},
        {"Lumo.PocessConditions.CompressibilityFactor", "1"},
        {"Lumo.PocessConditions.FlowType", "1"},
        {"Lumo.PocessConditions.FlowReference", "1"},
        {"Lumo.Linearization.FlowMax", "1600"},
        {"Lumo.Linearization.FlowUnit", "138"},
        {"Lumo.Linearization.FlowType", "1"},
        {"Lumo.Linearization.FlowReference", "1"},
        {"Lumo.Linearization.PressureReference", "1"},
        {"Lumo.Linearization.DensityReference", "1"},
        {"Lumo.Linearization.AggregateSubstance", "0"},
        {"Lumo.Linearization.AggregateReference", "0"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Received(QLatin1String(e.key)), QLatin1String(e.value)) << e.key;
    // What the host stored is what the pages show after the defaults.
    EXPECT_EQ(host->m_data.m_Devices[0].Transmitter.GetText(QStringLiteral("Lumo.Device.DeviceType")), QStringLiteral("6"));
}

TEST_F(LumoDefaults, SpecialCatalogueEntriesGoAsTheTransmittersSpecialCodes)
{
    CreateModule(3, false);
    // Type and material tables end at 253, cone and float tables go beyond 255.
    DeviceData& selection = host->m_data.m_DeviceData;
    selection.DeviceTypeId = 253;
    selection.ConeId = 65533;
    selection.FloatId = 65533;
    selection.FloatMaterialId = 253;
    ASSERT_TRUE(Defaults());
    EXPECT_EQ(Received(QStringLiteral("Lumo.Device.DeviceType")), QStringLiteral("253"));
    EXPECT_EQ(Received(QStringLiteral("Lumo.Device.ConeType")), QStringLiteral("65533"));
    EXPECT_EQ(Received(QStringLiteral("Lumo.Device.FloatShape")), QStringLiteral("65533"));
    EXPECT_EQ(Received(QStringLiteral("Lumo.Device.FloatMaterial")), QStringLiteral("253"));
    // Without the program database the ids go as they are.
    host->m_received.clear();
    module->SetProgramDb(nullptr);
    selection.DeviceTypeId = 999;
    ASSERT_TRUE(Defaults());
    EXPECT_EQ(Received(QStringLiteral("Lumo.Device.DeviceType")), QStringLiteral("999"));
    EXPECT_EQ(Received(QStringLiteral("Lumo.Device.TypeCode")), QString());
}

TEST_F(LumoDefaults, TheTagNumberSplitsIntoTagAndDescriptorAndTheSerialNumberMakesTheMessage)
{
    CreateModule(3, false);
    DeviceEntry& device = host->m_data.m_Devices[0];
    const QString message = QStringLiteral("Lumo.PocessConditions.Message");
    device.Transmitter.SetString(message, QStringLiteral("kept"));
    const struct
    {
        const char* tagNo; // nullptr: no "TAG_NO"
        const char* serial;
        const char* tag;
        const char* description;
        const char* message; // "<none>": not sent
    } cases[] = {
        {"FT-1001-COOLING-LOOP", "SN-77", "FT-1001-", "COOLING-LOOP", "S/N: SN-77"},
        {"FT-12", "", "FT-12", "", "<none>"},
        {nullptr, "", "", "", "<none>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tagNo ? c.tagNo : "none");
        device.Scale.Variables.remove(QStringLiteral("TAG_NO"));
        if (c.tagNo)
            device.Scale.Variables[QStringLiteral("TAG_NO")] = QLatin1String(c.tagNo);
        device.LifetimeSerialNo = QLatin1String(c.serial);
        ASSERT_TRUE(Defaults());
        EXPECT_EQ(Received(QStringLiteral("Lumo.PocessConditions.Tag")), QLatin1String(c.tag));
        EXPECT_EQ(Received(QStringLiteral("Lumo.PocessConditions.Description")), QLatin1String(c.description));
        EXPECT_EQ(Received(message), QLatin1String(c.message));
    }
    // The last case sent no message: the stored one is still there.
    EXPECT_EQ(device.Transmitter.GetText(message), QStringLiteral("S/N: SN-77"));
}

TEST_F(LumoDefaults, FlowPointsFollowTheRowsAndCurrentsAreCarriedOver)
{
    CreateModule(3, false);
    DeviceEntry& device = host->m_data.m_Devices[0];
    CTqsTransmitterData& values = device.Transmitter;
    // Currents as last read, at the record's ten marks and its rest point after them (the table
    // names no flow: it stands by the marks). Row 3 was not measured; the working copy's current
    // for it is another table's and goes nowhere.
    for (int i = 0; i <= 10; ++i)
        values.SetString(LumoRowKey("I", i), i == 3 ? QString() : QString::number(4 + i));
    values.SetString(QStringLiteral("TEMP.Linearization.I_03"), QStringLiteral("7.5"));
    values.TakeSnapshot();
    device.Scale.ScaleData[0].SktValues = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
    device.Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QStringLiteral("2"));
    // Ten rows in l/h, which the Lumo knows: the flows as they are.
    std::vector<double> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(1600.0 - 150.0 * i + 0.123456);
    SetFlowPoints(rows, PhysicalValueOf(1600.123456, 2, 1600.123456));
    ASSERT_TRUE(Defaults());
    EXPECT_EQ(Received(LumoRowKey("Q", 0)), QStringLiteral("1600.123456"));
    EXPECT_EQ(Received(LumoRowKey("Q", 9)), QStringLiteral("250.123456"));
    EXPECT_EQ(Received(LumoRowKey("Q", 10)), QStringLiteral("0"));
    for (int i : {11, 12})
    {
        EXPECT_EQ(Received(LumoRowKey("Q", i)), QString()) << i;
        EXPECT_EQ(Received(LumoRowKey("I", i)), QString()) << i;
    }
    EXPECT_EQ(Received(LumoRowKey("I", 0)), QStringLiteral("4"));
    EXPECT_EQ(Received(LumoRowKey("I", 3)), QString());
    EXPECT_EQ(Received(LumoRowKey("I", 10)), QStringLiteral("14"));
    EXPECT_EQ(Received(QStringLiteral("Lumo.Linearization.FlowUnit")), QStringLiteral("138"));

    // In ml/h, which the Lumo takes as l/h: the maximum converted, the rows scaled, five digits.
    // The record's scale has three marks now, its rest point after them.
    SetFlowPoints({1234567, 800000, 333333}, PhysicalValueOf(1234567, 10, 1234.567));
    device.Scale.ScaleData[0].SktValues = {100, 60, 20};
    ASSERT_TRUE(Defaults());
    EXPECT_EQ(Received(QStringLiteral("Lumo.Linearization.FlowMax")), QStringLiteral("1234.6"));
    EXPECT_EQ(Received(QStringLiteral("Lumo.Linearization.FlowUnit")), QStringLiteral("138"));
    EXPECT_EQ(Received(LumoRowKey("Q", 0)), QStringLiteral("1234.6"));
    EXPECT_EQ(Received(LumoRowKey("Q", 1)), QStringLiteral("800"));
    EXPECT_EQ(Received(LumoRowKey("Q", 2)), QStringLiteral("333.33"));
    EXPECT_EQ(Received(LumoRowKey("Q", 3)), QStringLiteral("0"));
    EXPECT_EQ(Received(LumoRowKey("I", 2)), QStringLiteral("6"));
    EXPECT_EQ(Received(LumoRowKey("I", 3)), QString()) << "the rest point's place holds no current of the table";
    EXPECT_EQ(Received(LumoRowKey("I", 4)), QString());
}

TEST_F(LumoDefaults, AGasGivesTheGaseousAggregateState)
{
    CreateModule(3, false);
    CalculationData& calculation = host->m_data.m_Calculations[0];
    const struct
    {
        int substance;
        int reference;
        const char* substanceIndex;
        const char* referenceIndex;
    } cases[] = {{2, 1, "1", "0"}, {1, 2, "0", "1"}, {3, 6, "1", "1"}};
    for (const auto& c : cases)
    {
        calculation.Substance[0].Aggregate = c.substance;
        calculation.Substance[1].Aggregate = c.reference;
        ASSERT_TRUE(Defaults());
        EXPECT_EQ(Received(QStringLiteral("Lumo.Linearization.AggregateSubstance")), QLatin1String(c.substanceIndex))
            << c.substance;
        EXPECT_EQ(Received(QStringLiteral("Lumo.Linearization.AggregateReference")), QLatin1String(c.referenceIndex))
            << c.reference;
    }
}
} // namespace LumoTest
