// The TavorBX plug-in's production defaults in the test host, which stores every named value in
// the current device as the transmitter page does: the preconditions, the device, process and
// linearisation keys, the order message that the device page shows again, and the scale rows.
#include "TavorBXFixture.h"

#include "DefaultsOrder.h"
#include "DefaultsPreconditions.h"
#include "DefaultsSelection.h"
#include "TransmitterHartModule.h"

using namespace TavorBXTest;

class TavorBXDefaults : public TavorBXPlugin
{
protected:
    void SetUp() override
    {
        TavorBXPlugin::SetUp();
        if (HasFatalFailure())
            return;
        // A VX72 of order 4711, position 1, water in volume flow with four flow points.
        CTqsData& data = host->m_data;
        PrepareDefaultsOrder(data, {{5, 5, 41, 21, 1}, QStringLiteral("Wasser"), PhysicalValueOf(100, 2), {100, 80, 50, 10}});
        ASSERT_FALSE(data.m_Devices.isEmpty());
        data.m_CurrentDevice = 0;
        DeviceEntry& device = data.m_Devices[0];
        device.LifetimeSerialNo = QStringLiteral("A7654321");
        device.Scale.Variables[QStringLiteral("TAG_NO")] = QStringLiteral("FT-1001 COOLING LOOP");
        device.Scale.ScaleData[0].SktValues = {0, 5, 6};
        // A current of an earlier linearisation, as the document file kept it.
        device.Transmitter.SetString(QStringLiteral("TEMP.Linearization.I_01"), QStringLiteral("12.5"));
        device.Transmitter.TakeSnapshot();
    }

    QString Stored(const QString& key) const { return host->Stored(key); }
};

MIRENTOL_PLUGIN_DEFAULTS_PRECONDITIONS_TEST(TavorBXDefaults, QStringLiteral("Die MIRENTOL-Daten sind nicht initialisiert."),
                                            QStringLiteral("Die angegebene Umrechnung ist nicht g\u00FCltig."));

MIRENTOL_PLUGIN_DEFAULTS_SELECTION_TEST(TavorBXDefaults, QStringLiteral("TavorBX"), true,
                                        QStringLiteral("Nicht in den Transmitter \u00FCbernommen: "));

TEST_F(TavorBXDefaults, SendsTheDeviceProcessAndLinearisationKeysInOnePass)
{
    CreateModule(3, false);
    QString error;
    ASSERT_TRUE(module->LoadProductionDefaults(0, error, nullptr)) << error.toStdString();
    // Every value is text, every key the model's.
    ExpectEveryValueTextUnder(*host, QStringLiteral("TavorBX."));
    // key -> value in the document afterwards
    const struct
    {
        const char* key;
        const char* value;
    } keys[] = {
        {"TavorBX.Device.SerialNo", "A7654321"},
        {"TavorBX.Device.Display", "4"},
        {"TavorBX.Device.ConeSize", "5"},
        {"TavorBX.PocessConditions.SubstanceName", "Wasser"},
        {"TavorBX.PocessConditions.Tag", "FT-1001 "},
        {"TavorBX.PocessConditions.Description", "COOLING LOOP"},
        {"TavorBX.PocessConditions.Message", "P/A: 4711.001"},
        // Volume flow (2 in the document) is entry 1 of the flow types.
        {"TavorBX.PocessConditions.FlowType", "1"},
        {"TavorBX.PocessConditions.FlowReference", "1"},
        {"TavorBX.Linearization.FlowType", "1"},
        {"TavorBX.Linearization.AggregateSubstance", "0"},
        // The scale 0, 5, 6 without rest point: packed from row 0, the rest point 0 behind.
        {"TavorBX.Linearization.SKT_00", "5"},
        {"TavorBX.Linearization.SKT_01", "6"},
        {"TavorBX.Linearization.SKT_02", "0"},
        {"TavorBX.Linearization.SKT_03", ""},
        // Four flow points and the zero behind them.
        {"TavorBX.Linearization.Q_04", "0"},
        {"TavorBX.Linearization.Q_05", ""},
        // Currents kept from an earlier linearisation, row by row, up to the zero row.
        {"TavorBX.Linearization.I_01", "12.5"},
        {"TavorBX.Linearization.I_00", ""},
        {"TavorBX.Linearization.I_05", ""},
    };
    for (const auto& k : keys)
        EXPECT_EQ(Stored(QLatin1String(k.key)), QString::fromUtf8(k.value)) << k.key;
    // No key of the TavorDX kind.
    for (const TransmitterVariable& value : host->m_received)
    {
        EXPECT_FALSE(value.name.endsWith(QStringLiteral(".ProductionOrder"))) << value.name.toStdString();
        EXPECT_FALSE(value.name.endsWith(QStringLiteral(".NormReference"))) << value.name.toStdString();
    }
    // The device page shows the order and position of the message at once.
    EXPECT_EQ(Text(DevicePage, 1315), QStringLiteral("4711"));
    EXPECT_EQ(Text(DevicePage, 1308), QStringLiteral("001"));
}
