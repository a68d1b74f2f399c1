// The TavorD production defaults under the test host, which records every named value: the whole
// key list in the order the transmitter page receives it, the packed scale values, the tag split
// into tag and description, the converted or unconverted maximum flow, the counter unit, and the
// preconditions.
#include "TavorDFixture.h"

#include "DefaultsFlowRange.h"
#include "DefaultsOrder.h"
#include "DefaultsPreconditions.h"
#include "DefaultsSelection.h"
#include "TqsData.h"

using namespace TavorDTest;

namespace
{
QString TavorDRow(const char* prefix, int row)
{
    return QStringLiteral("TavorD.Linearization.%1_%2").arg(QLatin1String(prefix)).arg(row, 2, 10, QLatin1Char('0'));
}
} // namespace

class TavorDDefaults : public TavorDFixture
{
protected:
    void SetUp() override
    {
        TavorDFixture::SetUp();
        if (HasFatalFailure())
            return;
        // An order position of a VX70 with a liquid in volume flow and four flow points.
        CTqsData& data = host->m_data;
        PrepareDefaultsOrder(data, {{4, 4, 20, 10, 1}, QStringLiteral("Wasser"), PhysicalValueOf(100, 2, 100), {100, 80, 50, 10}});
        data.m_Calculations[0].Substance[0].Aggregate = 1;
        // The I/O conversion factor a calculation gives: the maximum's conversion and the norm density.
        data.m_Calculations[0].Flow[0].MaxFlow.ConversionFactor = 1.0;
        data.m_Calculations[0].Substance[0].Density.NormValue = 0.9991;
        DeviceEntry& device = data.m_Devices[0];
        device.LifetimeSerialNo = QStringLiteral("SN-77");
        device.Scale.ScaleData[0].SktValues = {0, 12.5, 20};
        device.Scale.Variables[QStringLiteral("_RP1_SKT_")] = QStringLiteral("2,5");
        device.TagNo = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    }

    BOOL Defaults(QString* error = nullptr) { return LoadDefaultsAfresh(*host, *module, error); }
    QString Received(const QString& name) const { return host->Received(name); }
};

TEST_F(TavorDDefaults, EveryKeyInTheOrderTheTransmitterPageReceivesIt)
{
    CreateModule(3, false);
    ASSERT_TRUE(Defaults());
    QStringList expected;
    for (const char* name : {"ProductionOrder", "SerialNo", "DeviceType", "Display", "ConeSize", "ConeType",
                             "FloatShape", "FloatMaterial", "TypeCode"})
        expected << QStringLiteral("TavorD.Device.") + QLatin1String(name);
    for (const char* name : {"SubstanceName", "Temperature", "TemperatureUnit", "Pressure", "PressureUnit",
                             "PressureReference", "Density", "DensityUnit", "DensityReference", "Viscosity",
                             "ViscosityUnit", "CompressibilityFactor", "FlowType", "FlowReference", "Tag", "Description",
                             "IOVolumeFlowUnit", "IOMassFlowUnit", "IOConversionFactor"})
        expected << QStringLiteral("TavorD.PocessConditions.") + QLatin1String(name);
    expected << QStringLiteral("TavorD.OutputValues.FlowUnit") << QStringLiteral("TavorD.OutputValues.CounterUnit");
    for (const char* name : {"FlowMax", "FlowUnit", "FlowType", "FlowReference", "NormReference", "PressureReference",
                             "DensityReference", "AggregateSubstance", "AggregateReference"})
        expected << QStringLiteral("TavorD.Linearization.") + QLatin1String(name);
    // Rows 1 to 3 first bring the scale value of the row before (the zero of row 0 was skipped).
    for (int row = 0; row < 13; ++row)
    {
        expected << TavorDRow("Q", row);
        if (row >= 1 && row <= 3)
            expected << TavorDRow("SKT", row - 1);
        expected << TavorDRow("SKT", row) << TavorDRow("I", row);
    }
    QStringList names;
    for (const TransmitterVariable& v : host->m_received)
    {
        names << v.name;
        EXPECT_EQ(v.type, 3) << v.name.toStdString();
    }
    EXPECT_EQ(names, expected);

    const struct
    {
        const char* key;
        const char* value;
    } values[] = {
        {"TavorD.Device.ProductionOrder", "4711.001"},
        {"TavorD.Device.SerialNo", "SN-77"},
        {"TavorD.Device.TypeCode", "VX70 Digital display"},
        {"TavorD.PocessConditions.Tag", "ABCDEFGH"},
        {"TavorD.PocessConditions.Description", "IJKLMNOPQRST"},
        {"TavorD.OutputValues.CounterUnit", "41"},
        {"TavorD.Linearization.SKT_00", "12.5"},
        {"TavorD.Linearization.SKT_01", "20"},
        {"TavorD.Linearization.SKT_02", "2.5"},
        {"TavorD.Linearization.SKT_03", ""},
        {"TavorD.Linearization.Q_04", "0"},
        {"TavorD.Linearization.Q_05", ""},
    };
    for (const auto& v : values)
        EXPECT_EQ(Received(QLatin1String(v.key)), QLatin1String(v.value)) << v.key;
    // The pages show what the document now holds.
    EXPECT_EQ(Edit(0, 1357)->text(), QStringLiteral("SN-77"));
}

// The flow range in the transmitter's unit, with the order's norm density and without one.
TEST_F(TavorDDefaults, TheMaximumFlowInTheTransmittersUnitDecidesTheFlowPoints)
{
    CreateModule(3, false);
    ExpectTheFlowRangeInTheTransmittersUnit(*host, QStringLiteral("TavorD"), 0.9991, [this] { return Defaults(); });
}

TEST_F(TavorDDefaults, CounterUnitAndTagFollowFlowTypeAggregateAndTagSources)
{
    CreateModule(3, false);
    const struct
    {
        int flowType;
        int aggregate;
        const char* counter;
    } counters[] = {{2, 1, "41"}, {2, 2, "43"}, {1, 1, "61"}};
    for (const auto& c : counters)
    {
        host->m_data.m_Calculations[0].Flow[0].FlowType = c.flowType;
        host->m_data.m_Calculations[0].Substance[0].Aggregate = c.aggregate;
        ASSERT_TRUE(Defaults());
        EXPECT_EQ(Received(QStringLiteral("TavorD.OutputValues.CounterUnit")), QLatin1String(c.counter))
            << c.flowType << " " << c.aggregate;
    }
    // The scale's tag wins over the device's; with neither, no tag and no description.
    const struct
    {
        const char* scaleTag;
        const char* tagNo;
        const char* tag;
        const char* description;
    } tags[] = {{"FT-1", "ABCDEFGHIJ", "FT-1", ""}, {"", "ABCDEFGHIJ", "ABCDEFGH", "IJ"}, {"", "", "<none>", "<none>"}};
    DeviceEntry& device = host->m_data.m_Devices[0];
    for (const auto& t : tags)
    {
        device.Scale.Variables[QStringLiteral("TAG_NO")] = QLatin1String(t.scaleTag);
        device.TagNo = QLatin1String(t.tagNo);
        ASSERT_TRUE(Defaults());
        EXPECT_EQ(Received(QStringLiteral("TavorD.PocessConditions.Tag")), QLatin1String(t.tag)) << t.tagNo;
        EXPECT_EQ(Received(QStringLiteral("TavorD.PocessConditions.Description")), QLatin1String(t.description));
    }
}

MIRENTOL_PLUGIN_DEFAULTS_PRECONDITIONS_TEST(TavorDDefaults, QStringLiteral("The MIRENTOL-data are not initialised."),
                                            QStringLiteral("The actual calculation is not valid."));

MIRENTOL_PLUGIN_DEFAULTS_SELECTION_TEST(TavorDDefaults, QStringLiteral("TavorD"), true,
                                        QStringLiteral("Not transferred into the transmitter: "));
