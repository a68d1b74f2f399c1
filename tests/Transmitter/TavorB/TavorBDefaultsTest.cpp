// The TavorB plug-in's production defaults in the test host, which stores every named value in the
// current device as the transmitter page does: the preconditions, the device, process and
// linearisation keys, and the rows of flow points, scale values and currents.
#include "TavorBFixture.h"

#include "DefaultsOrder.h"
#include "DefaultsPreconditions.h"
#include "DefaultsSelection.h"
#include "TransmitterHartModule.h"

#include <utility>

using namespace TavorBTest;

class TavorBDefaults : public TavorBPlugin
{
protected:
    void SetUp() override
    {
        TavorBPlugin::SetUp();
        if (HasFatalFailure())
            return;
        // Device 1 of order 4711: cooling water, volume flow at operating conditions, gas as
        // reference, four flow points on a "1:10" scale with five subdivisions.
        CTqsData& data = host->m_data;
        PrepareDefaultsOrder(data, {{5, 5, 0, 0, 0}, QStringLiteral("K\u00FChlwasser"), PhysicalValueOf(100, 2, 100),
                                    {100, 80, 50, 10}});
        ASSERT_FALSE(data.m_Devices.isEmpty());
        data.m_CurrentDevice = 0;
        DeviceEntry& device = data.m_Devices[0];
        device.Scale.Variables[QStringLiteral("TAG_NO")] = QStringLiteral("FT-1001 COOLING LOOP");
        device.Scale.ScaleData[0].SktValues = {0, 5, 6};
        device.Scale.ScaleData[0].NumSubdivisions = 5;
        // A current of an earlier linearisation, as the document file kept it.
        device.Transmitter.SetString(QStringLiteral("TEMP.Linearization.I_01"), QStringLiteral("12.5"));
        device.Transmitter.TakeSnapshot();
        CalculationData& calculation = data.m_Calculations[0];
        calculation.Substance[0].Aggregate = 1;
        calculation.Substance[1].Aggregate = 2;
        calculation.Flow[0].MinFlow = 10;
        calculation.Results.ScaleType = 1;
    }

    void SetResults(const std::vector<double>& points)
    {
        SetDefaultsFlowPoints(host->m_data, points, host->m_data.m_Calculations[0].Flow[0].MaxFlow);
    }

    QString Stored(const QString& key) const { return host->Stored(key); }

    // The sends of one row kind, in order, as (row, text).
    std::vector<std::pair<int, QString>> Sent(const QString& prefix) const
    {
        std::vector<std::pair<int, QString>> sends;
        for (const TransmitterVariable& value : host->m_received)
            if (value.name.startsWith(prefix))
                sends.emplace_back(value.name.mid(prefix.size()).toInt(), value.value);
        return sends;
    }
};

MIRENTOL_PLUGIN_DEFAULTS_PRECONDITIONS_TEST(TavorBDefaults, QStringLiteral("Die MIRENTOL-Daten sind nicht initialisiert."),
                                            QStringLiteral("Die angegebene Umrechnung ist nicht g\u00FCltig."));

MIRENTOL_PLUGIN_DEFAULTS_SELECTION_TEST(TavorBDefaults, QStringLiteral("TavorB"), false,
                                        QStringLiteral("Nicht in den Transmitter \u00FCbernommen: "));

TEST_F(TavorBDefaults, SendsTheDeviceProcessAndLinearisationKeysInOnePass)
{
    CreateModule(3, false);
    QString error;
    ASSERT_TRUE(module->LoadProductionDefaults(0, error, nullptr)) << error.toStdString();
    ExpectEveryValueTextUnder(*host, QStringLiteral("TavorB."));
    const struct
    {
        const char* key;
        const char* value;
    } keys[] = {
        // The commission number of the device, as the device page splits it again.
        {"TavorB.Device.SerialNo", "4711.001"},
        {"TavorB.Device.Display", "4"},
        {"TavorB.Device.ConeSize", "5"},
        // Upper case with the umlaut spelt out.
        {"TavorB.PocessConditions.SubstanceName", "KUEHLWASSER"},
        // Liquid is entry 0, gas entry 1 of the aggregates.
        {"TavorB.PocessConditions.Aggregate", "0"},
        {"TavorB.PocessConditions.AggregateReference", "1"},
        {"TavorB.PocessConditions.Tag", "FT-1001 "},
        {"TavorB.PocessConditions.Description", "COOLING LOOP"},
        // Volume flow (2 in the document) is entry 1 of the flow types, operating conditions entry 1.
        {"TavorB.PocessConditions.FlowType", "1"},
        {"TavorB.PocessConditions.FlowReference", "1"},
        // Scale type 1 is the "1:10" scale (entry 10), five subdivisions entry 4.
        {"TavorB.Linearization.ScaleSelection", "10"},
        {"TavorB.Linearization.ScaleDivisions", "4"},
        // Four flow points, nothing behind them.
        {"TavorB.Linearization.Q_00", "100"},
        {"TavorB.Linearization.Q_03", "10"},
        {"TavorB.Linearization.Q_04", ""},
        // Currents kept from an earlier linearisation, up to the row behind the last point.
        {"TavorB.Linearization.I_00", ""},
        {"TavorB.Linearization.I_01", "12.5"},
        {"TavorB.Linearization.I_05", ""},
    };
    for (const auto& k : keys)
        EXPECT_EQ(Stored(QLatin1String(k.key)), QString::fromUtf8(k.value)) << k.key;
    // The unit texts go with the pressure, density and viscosity.
    for (const char* name : {"Pressure", "Density", "Viscosity"})
    {
        const QString key = QStringLiteral("TavorB.PocessConditions.%1UnitTxt").arg(QLatin1String(name));
        EXPECT_NE(Stored(key), QStringLiteral("<none>")) << name;
    }
    // The minimum flow keeps its share of the maximum in the transmitter's unit.
    const double maximum = Stored(QStringLiteral("TavorB.Linearization.FlowMax")).toDouble();
    const double minimum = Stored(QStringLiteral("TavorB.Linearization.FlowMin")).toDouble();
    ASSERT_GT(maximum, 0.0);
    EXPECT_NEAR(minimum / maximum, 0.1, 1e-9);
    // No key of the other models' kind.
    for (const TransmitterVariable& value : host->m_received)
    {
        EXPECT_FALSE(value.name.endsWith(QStringLiteral(".TypeCode"))) << value.name.toStdString();
        EXPECT_FALSE(value.name.endsWith(QStringLiteral(".Message"))) << value.name.toStdString();
    }
}

TEST_F(TavorBDefaults, PacksTheScaleValuesWithTheRestPointAsFarAsThereAreResults)
{
    using Sends = std::vector<std::pair<int, QString>>;
    const auto empties = [](int from, Sends sends) {
        for (int i = from; i < 13; ++i)
            sends.emplace_back(i, QString());
        return sends;
    };
    const struct
    {
        const char* name;
        QList<double> scale;
        const char* restPoint; // nullptr: no variable
        std::vector<double> results;
        Sends sends;
        std::vector<const char*> stored; // rows 0 to 4
    } cases[] = {
        // A zero first value: the rest point "0" follows the two values.
        {"zero first", {0, 5, 6}, nullptr, {100, 80, 50, 10},
         empties(4, {{0, ""}, {0, "5"}, {1, ""}, {1, "6"}, {2, ""}, {2, "0"}, {3, ""}}),
         {"5", "6", "0", "", ""}},
        // Values beyond the results are left out; the rest point still stands behind the scale.
        {"fewer results", {3, 4, 5, 6, 7}, "1.5", {100, 50},
         empties(6, {{0, "3"}, {1, "4"}, {2, ""}, {3, ""}, {4, ""}, {2, "1.5"}, {5, ""}}),
         {"3", "4", "1.5", "", ""}},
        // An order whose rest point is empty: nothing stands behind the scale (no SKT 0).
        {"empty rest point", {5, 6}, "", {100, 80, 50},
         empties(3, {{0, "5"}, {1, "6"}, {2, ""}}),
         {"5", "6", "", "", ""}},
    };
    for (const auto& c : cases)
    {
        CreateModule(3, false);
        DeviceEntry& device = host->m_data.m_Devices[0];
        device.Scale.ScaleData[0].SktValues = c.scale;
        device.Scale.Variables.remove(QStringLiteral("_RP1_SKT_"));
        if (c.restPoint)
            device.Scale.Variables[QStringLiteral("_RP1_SKT_")] = QLatin1String(c.restPoint);
        SetResults(c.results);
        host->m_received.clear();
        QString error;
        ASSERT_TRUE(module->LoadProductionDefaults(0, error, nullptr)) << c.name;
        EXPECT_EQ(Sent(QStringLiteral("TavorB.Linearization.SKT_")), c.sends) << c.name;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Stored(QStringLiteral("TavorB.Linearization.SKT_%1").arg(i, 2, 10, QLatin1Char('0'))),
                      QLatin1String(c.stored[static_cast<size_t>(i)]))
                << c.name << " row " << i;
    }
}
