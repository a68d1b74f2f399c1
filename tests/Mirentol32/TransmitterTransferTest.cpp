// The values read from a transmitter on their way into the calibration document (the full transfer
// and the scale positions only), the conversion of another module's values after a read, and a
// scale's series through the production database and back.
#include "DoubleFormat.h"
#include "ProductionDbFixture.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "TqsTransmitterData.h"
#include "TransmitterTransfer.h"
#include "TransmitterValueConversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A document of three devices and one calculation with two result rows, and the values of the
// first device as "TavorDX" gives them.
class TransmitterTransfer_ : public testing::Test
{
protected:
    void SetUp() override
    {
        m_data.NewDocument(false);
        m_data.AddDevice(nullptr);
        m_data.AddDevice(nullptr);
        m_data.m_CurrentDevice = 0;
        m_data.m_Commission.PaNo = QStringLiteral("1");
        m_data.m_Commission.RevisionIndex = 7;
        InitResultRows(&Calculation().Results, 2);
        for (DeviceEntry& device : m_data.m_Devices)
        {
            device.TagNo = QStringLiteral("alt");
            device.Scale.ScaleData[0].SktValues = {1.0, 2.0};
            device.Scale.ScaleData[0].FlowValues = {10.0, 20.0};
            device.Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QStringLiteral("3"));
        }
    }
    CalculationData& Calculation() { return m_data.m_Calculations[m_data.m_CurrentCalculation]; }
    CTqsTransmitterData& Values(int device = 0) { return m_data.m_Devices[device].Transmitter; }
    void Set(const QString& key, const QString& value, int id = -1, int device = 0,
             const QString& model = QStringLiteral("TavorDX"))
    {
        const QString name = model + QLatin1Char('.') + key;
        Values(device).SetString(name, value);
        Values(device).SetTqsId(name, id);
    }
    bool Transfer(bool full, const QString& model = QStringLiteral("TavorDX"))
    {
        TransmitterTransfer::Options options;
        options.model = model;
        options.full = full;
        options.units = Units();
        return TransmitterTransfer::ToDocument(m_data, options);
    }
    const ScaleData& Scale(int device = 0) const { return m_data.m_Devices[device].Scale.ScaleData[0]; }
    // The unit tables of the substance database the build ships.
    CUnitTableReader* Units()
    {
        if (!m_units.IsOpen())
        {
            EXPECT_TRUE(m_units.Open(QStringLiteral(MIRENTOL_BIN_DIR "/Messstoffdatenbank.mdb"), false));
        }
        return &m_units;
    }
    // The calculation's flows in l/h of water, its maximum the given one.
    void InLitresAnHour(double maximum)
    {
        PhysicalValue& flow = Calculation().Flow[0].MaxFlow;
        flow.Value = maximum;
        flow.UnitIndex = 2;
        flow.ConversionFactor = 1.0;
        Calculation().Flow[0].FlowType = 2;
        Calculation().Flow[0].VolumeReference = 2;
    }
    QString ReferencePoint(int device = 0) const
    {
        return m_data.m_Devices[device].Scale.Variables.value(QStringLiteral("_RP1_SKT_"));
    }

    CTqsData m_data;
    CSubstanceDb m_units;
};

TEST(TransmitterTransferModel, IsTheLastPartOfTheDeviceTypeInTheMakersNames)
{
    const struct
    {
        const char* deviceType;
        bool partner;
        const char* model;
    } cases[] = {
        {"TRANSMITTER-HART-TavorDX HART 7", false, "TavorDX"},
        {"TRANSMITTER-HART-TavorDX_DEBUG", false, "TavorDX"},
        {"TRANSMITTER-HART-TavorD_DEBUG HART 5", false, "TavorD"},
        {"TRANSMITTER-HART-KelvoBX", true, "TavorBX"},
        {"TRANSMITTER-HART-KelvoB HART 5", true, "TavorB"},
        {"TRANSMITTER-HART-KelvoBX", false, "KelvoBX"},
        {"TRANSMITTER-HART-KelvoBXL", true, "KelvoBXL"},
        {"-TavorDX", false, ""},
        {"TavorDX", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransmitterTransfer::DocumentModel(QLatin1String(c.deviceType), c.partner), QLatin1String(c.model))
            << c.deviceType << " partner " << c.partner;
}

TEST_F(TransmitterTransfer_, SerialNumbersAndOrderMessagesNameTheOrderAndTheDevice)
{
    const struct
    {
        const char* key;
        const char* value;
        const char* paNo;
        int revisionIndex;
        int device;
        const char* lifetimeSerialNo; // of the first device
    } cases[] = {
        {"Device.SerialNo", "4711.0023", "4711", 3, 1, ""},
        {"Device.SerialNo", "99/4711.0033", "4711", 3, 2, ""},
        {"Device.SerialNo", "4711.002", "4711", 0, 1, ""},
        {"Device.SerialNo", "0023", "", 3, 1, ""},
        // Device 9 is not in the document: the first stays current.
        {"Device.SerialNo", "4711.0093", "4711", 3, 0, ""},
        {"Device.SerialNo", "A4711-22", "1", 7, 0, "A4711-22"},
        {"PocessConditions.Message", "PO:   4712.003", "4712", 7, 2, ""},
        {"PocessConditions.Message", "PO:4712", "4712", 7, 0, ""},
        {"PocessConditions.Message", "P/A: 4712.002", "1", 7, 0, ""},
        {"PocessConditions.Message", "Prozess 4", "1", 7, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        SetUp();
        Set(QLatin1String(c.key), QLatin1String(c.value));
        ASSERT_TRUE(Transfer(true));
        EXPECT_EQ(m_data.m_Commission.PaNo, QLatin1String(c.paNo));
        EXPECT_EQ(m_data.m_Commission.RevisionIndex, c.revisionIndex);
        EXPECT_EQ(m_data.m_CurrentDevice, c.device);
        EXPECT_EQ(m_data.m_Devices[0].LifetimeSerialNo, QLatin1String(c.lifetimeSerialNo));
    }
}

TEST_F(TransmitterTransfer_, TagAndDescriptionMakeTheTagNumberInEitherOrder)
{
    const std::vector<std::pair<const char*, const char*>> orders[] = {
        {{"PocessConditions.Tag", "FT-101"}, {"PocessConditions.Description", "Kuehlwasser1"}},
        {{"PocessConditions.Description", "Kuehlwasser1"}, {"PocessConditions.Tag", "FT-101"}},
    };
    for (const auto& order : orders)
    {
        SetUp();
        for (const auto& [key, value] : order)
            Set(QLatin1String(key), QLatin1String(value));
        ASSERT_TRUE(Transfer(true));
        EXPECT_EQ(m_data.m_Devices[0].TagNo, "FT-101Kuehlwass") << order.front().first;
    }
}

TEST_F(TransmitterTransfer_, TheSktSeriesGivesTheScalePositionsAndTheReferencePoint)
{
    const struct
    {
        std::vector<const char*> skt; // SKT_00, SKT_01, ...; empty texts are not read
        bool full;
        QList<double> positions;
        const char* referencePoint;
    } cases[] = {
        // The reference point is a number of the document: a point, whatever the display shows.
        {{"5", "15.5", "30", "45", "62.5"}, false, {5, 15.5, 30, 45}, "62.5"},
        {{"5", "15.5", "30", "45", "62.5"}, true, {5, 15.5, 30, 45}, "62.5"},
        {{"12"}, false, {}, "12"},
        // A gap in the series reads as 0; an empty last entry is no entry.
        {{"5", "", "30", ""}, false, {5, 0}, "30"},
        // No series (a device without a table): the positions and the reference point stay.
        {{}, false, {1, 2}, "3"},
        {{}, true, {1, 2}, "3"},
        {{"", ""}, false, {1, 2}, "3"},
    };
    SetDecimalSeparator(QLatin1Char(','));
    for (const auto& c : cases)
    {
        SetUp();
        for (size_t i = 0; i < c.skt.size(); ++i)
            Set(QString::asprintf("Linearization.SKT_%02d", int(i)), QLatin1String(c.skt[i]));
        Set(QStringLiteral("PocessConditions.Tag"), QStringLiteral("x"));
        // Without the flows the marks go onto the record's flows: here as many as the table has.
        if (!c.full && !c.skt.empty())
        {
            QList<double>& flows = m_data.m_Devices[0].Scale.ScaleData[0].FlowValues;
            flows.clear();
            for (qsizetype k = 0; k < c.positions.size(); ++k)
                flows << 10.0 * double(k + 1);
        }
        ASSERT_TRUE(Transfer(c.full));
        EXPECT_THAT(Scale().SktValues, ::testing::ElementsAreArray(c.positions)) << c.skt.size() << " full " << c.full;
        EXPECT_EQ(ReferencePoint(), QLatin1String(c.referencePoint)) << c.skt.size() << " full " << c.full;
    }
    SetDecimalSeparator(QLatin1Char('.'));

    // Without the flows, a table with another number of marks than the record has flows (a device
    // linearised elsewhere, or with fewer points) would put its marks against other flows: the
    // scale stays as it was, and the caller learns it. With the flows the table brings its own.
    for (const bool full : {false, true})
    {
        SCOPED_TRACE(full ? "full" : "scale positions only");
        SetUp();
        const char* marks[] = {"95", "60", "30", "3.5"};
        const char* flows[] = {"300", "200", "100", "0"};
        for (int i = 0; i < 4; ++i)
        {
            Set(QString::asprintf("Linearization.SKT_%02d", i), QLatin1String(marks[i]));
            Set(QString::asprintf("Linearization.Q_%02d", i), QLatin1String(flows[i]));
        }
        bool held = false;
        bool fits = true;
        TransmitterTransfer::Options partial;
        partial.model = QStringLiteral("TavorDX");
        partial.full = full;
        ASSERT_TRUE(TransmitterTransfer::ToDocument(m_data, partial, &held, &fits));
        EXPECT_TRUE(held);
        EXPECT_EQ(fits, full);
        EXPECT_EQ(Scale().SktValues, full ? QList<double>({95, 60, 30}) : QList<double>({1, 2}));
        EXPECT_EQ(Scale().FlowValues, full ? QList<double>({300, 200, 100}) : QList<double>({10, 20}));
        EXPECT_EQ(ReferencePoint(), full ? QStringLiteral("3.5") : QStringLiteral("3"));
    }

    // Without the flows, a table with as many marks as the record has flows brings them only where
    // its rows stand at the calculation's flows (20 and 10 l/h): one measured at other flows would
    // put its marks against the record's flows all the same.
    const struct
    {
        const char* name;
        const char* flows[3];
        bool fits;
    } tables[] = {
        {"at the calculation's flows", {"20", "10", "0"}, true},
        {"at other flows", {"300", "200", "0"}, false},
    };
    for (const auto& c : tables)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        InLitresAnHour(20);
        Calculation().Results.ResultData[0].FlowSubstance = 20;
        Calculation().Results.ResultData[1].FlowSubstance = 10;
        const char* marks[] = {"95", "60", "3.5"};
        Set(QStringLiteral("Linearization.FlowUnit"), QStringLiteral("138"));
        for (int i = 0; i < 3; ++i)
        {
            Set(QString::asprintf("Linearization.SKT_%02d", i), QLatin1String(marks[i]));
            Set(QString::asprintf("Linearization.Q_%02d", i), QLatin1String(c.flows[i]));
        }
        bool held = false;
        bool fits = !c.fits;
        TransmitterTransfer::Options partial;
        partial.model = QStringLiteral("TavorDX");
        partial.units = Units();
        ASSERT_TRUE(TransmitterTransfer::ToDocument(m_data, partial, &held, &fits));
        EXPECT_EQ(fits, c.fits);
        EXPECT_EQ(Scale().SktValues, c.fits ? QList<double>({95, 60}) : QList<double>({1, 2}));
        EXPECT_EQ(ReferencePoint(), c.fits ? QStringLiteral("3.5") : QStringLiteral("3"));
    }

    // An empty table in full: the flows and the result rows stay too, and the caller learns it.
    SetUp();
    for (int i = 0; i < 11; ++i)
    {
        Set(QString::asprintf("Linearization.Q_%02d", i), QString());
        Set(QString::asprintf("Linearization.SKT_%02d", i), QString());
    }
    bool heldTable = true;
    TransmitterTransfer::Options options;
    options.model = QStringLiteral("TavorDX");
    options.full = true;
    ASSERT_TRUE(TransmitterTransfer::ToDocument(m_data, options, &heldTable));
    EXPECT_FALSE(heldTable);
    EXPECT_EQ(Calculation().Results.ResultData.size(), 2);
    EXPECT_EQ(Scale().FlowValues, QList<double>({10, 20}));
    EXPECT_EQ(Scale().SktValues, QList<double>({1, 2}));
}

// "Transmitter -> TQS" for the scale positions: a row of the device's table gives its mark to the
// calculation's row of its flow (100, 80, 50, 10 l/h), read in the unit the table stores, wherever
// it stands; the table's rest point gives the rest point. A mark no row stands at stays. A table
// with a row at a flow the record lacks (another range, even one sharing a flow with it) or without
// its unit leaves the marks and the rest point as they are, and the caller learns it; so does a
// table whose maximum alone differs from the record's not (the end value decides nothing).
TEST_F(TransmitterTransfer_, WithoutTheFlowsEachMarkComesFromTheRowOfItsFlow)
{
    const struct
    {
        const char* name;
        const char* unit;
        const char* flowMax;
        const char* flows;
        const char* marks;
        bool fits;
        QList<double> scale;
        const char* restPoint;
    } cases[] = {
        {"the calculation's flows", "138", "100", "100|80|50|10|0", "96|77|48|9.5|2.5", true, {96, 77, 48, 9.5}, "2.5"},
        {"a middle row left out", "138", "100", "100|50|10|0", "96|48|9.5|2.5", true, {96, 72, 48, 9.5}, "2.5"},
        {"in cubic metres an hour", "19", "0.1", "0.1|0.08|0.05|0.01|0", "96|77|48|9.5|2.5", true, {96, 77, 48, 9.5},
         "2.5"},
        {"the end value changed, the rows the record's", "138", "110", "100|80|50|10|0", "96|77|48|9.5|2.5", true,
         {96, 77, 48, 9.5}, "2.5"},
        {"another range sharing a flow", "138", "125", "125|100|62.5|12.5|0", "96|77|48|9.5|2.5", false,
         {91, 72, 45, 9}, "3"},
        {"a table that does not state its unit", "", "100", "100|80|50|10|0", "96|77|48|9.5|2.5", false, {91, 72, 45, 9},
         "3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        InLitresAnHour(100);
        InitResultRows(&Calculation().Results, 4);
        const QList<double> calculated = {100, 80, 50, 10};
        for (int k = 0; k < 4; ++k)
            Calculation().Results.ResultData[k].FlowSubstance = calculated[k];
        m_data.m_Devices[0].Scale.ScaleData[0].FlowValues = calculated;
        m_data.m_Devices[0].Scale.ScaleData[0].SktValues = {91, 72, 45, 9};
        Set(QStringLiteral("Linearization.FlowUnit"), QLatin1String(c.unit));
        Set(QStringLiteral("Linearization.FlowMax"), QLatin1String(c.flowMax));
        const QStringList flows = QString::fromLatin1(c.flows).split(u'|');
        const QStringList marks = QString::fromLatin1(c.marks).split(u'|');
        for (int k = 0; k < 13; ++k)
        {
            Set(QString::asprintf("Linearization.Q_%02d", k), flows.value(k));
            Set(QString::asprintf("Linearization.SKT_%02d", k), marks.value(k));
        }
        // A working copy of the record's points: no part of the device's table.
        m_data.m_Devices[0].Transmitter.SetString(QStringLiteral("TEMP.Linearization.SKT_01"), QStringLiteral("50"));
        TransmitterTransfer::Options options;
        options.model = QStringLiteral("TavorDX");
        options.units = Units();
        bool held = false;
        bool fits = !c.fits;
        ASSERT_TRUE(TransmitterTransfer::ToDocument(m_data, options, &held, &fits));
        EXPECT_TRUE(held);
        EXPECT_EQ(fits, c.fits);
        EXPECT_EQ(Scale().SktValues, c.scale);
        EXPECT_EQ(Scale().FlowValues, calculated);
        EXPECT_EQ(ReferencePoint(), QLatin1String(c.restPoint));
    }
}

TEST_F(TransmitterTransfer_, ScalePositionsOnlyLeaveTheRestOfTheDocumentAlone)
{
    const struct
    {
        const char* key;
        const char* value;
        int id;
    } values[] = {
        {"Device.SerialNo", "4711.0023", -1},
        {"Device.DeviceType", "", 4},
        {"Device.ConeSize", "", 5},
        {"Device.ConeType", "", 6},
        {"Device.FloatShape", "", 7},
        {"Device.FloatMaterial", "", 8},
        {"PocessConditions.Tag", "FT-7", -1},
        {"PocessConditions.SubstanceName", "Stickstoff", -1},
        {"PocessConditions.Aggregate", "", 2},
        {"PocessConditions.Temperature", "293.15", -1},
        {"PocessConditions.TemperatureUnit", "", 3},
        {"PocessConditions.Pressure", "2.5", -1},
        {"PocessConditions.PressureUnitTxt", "psi", -1},
        {"PocessConditions.PressureReference", "", 2},
        {"PocessConditions.Density", "1.25", -1},
        {"PocessConditions.DensityReferrence", "", 1},
        {"PocessConditions.Viscosity", "0.0178", -1},
        {"PocessConditions.ViscosityUnitTxt", "cP", -1},
        {"PocessConditions.CompressibilityFactor", "0.98", -1},
        {"PocessConditions.FlowType", "", 1},
        {"PocessConditions.FlowReference", "", 1},
        {"Linearization.FlowMax", "250", -1},
        {"Linearization.FlowMin", "25", -1},
        {"Linearization.FlowUnit", "138", 2},
        {"Linearization.Q_00", "25", -1},
        {"Linearization.Q_01", "100", -1},
        {"Linearization.Q_02", "250", -1},
        {"Linearization.Q_03", "0", -1},
        {"Linearization.SKT_00", "10", -1},
        {"Linearization.SKT_01", "50", -1},
        {"Linearization.SKT_02", "90", -1},
        {"Linearization.SKT_03", "100", -1},
        {"Linearization.ScaleSelection", "2", -1},
        {"Linearization.ScaleDivisions", "", 4},
    };
    for (const auto& v : values)
        Set(QLatin1String(v.key), QLatin1String(v.value), v.id);
    // Values of another module are not read.
    Set(QStringLiteral("PocessConditions.Tag"), QStringLiteral("fremd"), -1, 0, QStringLiteral("TavorD"));

    // The record's calculation has the rows the device's table was written with, in l/h.
    InLitresAnHour(250);
    InitResultRows(&Calculation().Results, 3);
    for (int k = 0; k < 3; ++k)
        Calculation().Results.ResultData[k].FlowSubstance = QList<double>({25, 100, 250})[k];
    const CommissionData commission = m_data.m_Commission;
    const DeviceData device = m_data.m_DeviceData;
    const CalculationData calculation = Calculation();

    // 32776: only the scale positions and the reference point, onto the record's three flows.
    m_data.m_Devices[0].Scale.ScaleData[0].FlowValues = {10, 20, 30};
    ASSERT_TRUE(Transfer(false));
    EXPECT_EQ(m_data.m_Commission, commission);
    EXPECT_EQ(m_data.m_DeviceData, device);
    EXPECT_EQ(Calculation(), calculation);
    EXPECT_EQ(m_data.m_CurrentDevice, 0);
    EXPECT_EQ(m_data.m_Devices[0].TagNo, "alt");
    EXPECT_EQ(Scale().FlowValues, QList<double>({10, 20, 30}));
    EXPECT_EQ(Scale().SktValues, QList<double>({10, 50, 90}));
    EXPECT_EQ(ReferencePoint(), "100");

    // 32777: also the order, the device, the substance, the flow and the result rows, all of them
    // on the device the serial number names.
    ASSERT_TRUE(Transfer(true));
    EXPECT_EQ(m_data.m_Commission.PaNo, "4711");
    EXPECT_EQ(m_data.m_CurrentDevice, 1);
    const DeviceData& d = m_data.m_DeviceData;
    EXPECT_EQ((std::vector<int>{d.DeviceTypeId, d.ConeSize, d.ConeId, d.FloatId, d.FloatMaterialId}),
              (std::vector<int>{4, 5, 6, 7, 8}));
    const SubstanceData& s = Calculation().Substance[0];
    EXPECT_EQ(s.Name, "Stickstoff");
    EXPECT_EQ(s.Formula, "");
    EXPECT_EQ(s.Aggregate, 2);
    EXPECT_DOUBLE_EQ(s.Temperature.Value, 293.15);
    EXPECT_EQ(s.Temperature.UnitIndex, 3);
    EXPECT_DOUBLE_EQ(s.Pressure.Value, 2.5);
    EXPECT_EQ(s.Pressure.UnitName, "psi");
    EXPECT_EQ(s.PressureReference, 2);
    EXPECT_DOUBLE_EQ(s.Density.Value, 1.25);
    EXPECT_EQ(s.DensityReference, 1);
    EXPECT_DOUBLE_EQ(s.Viscosity.Value, 0.0178);
    EXPECT_EQ(s.Viscosity.UnitName, "cP");
    EXPECT_DOUBLE_EQ(s.CompressibilityFactor, 0.98);
    // A gas: the reference substance is air.
    EXPECT_EQ(Calculation().Substance[1].Aggregate & 1, 0);
    const FlowData& f = Calculation().Flow[0];
    EXPECT_EQ(f.FlowType, 1);
    EXPECT_EQ(f.VolumeReference, 1);
    EXPECT_DOUBLE_EQ(f.MaxFlow.Value, 250);
    EXPECT_EQ(f.MaxFlow.UnitIndex, 2);
    EXPECT_EQ(f.MaxFlow.UnitName, "l/h");
    EXPECT_DOUBLE_EQ(f.MinFlow, 25);
    EXPECT_EQ(Calculation().Results.ScaleType, 3);
    // Three rows from Q_00 to Q_02 (the trailing 0 dropped), on the new current device's scale.
    const QList<ResultRow>& rows = Calculation().Results.ResultData;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ((QList<double>{rows[0].FlowSubstance, rows[1].FlowSubstance, rows[2].FlowSubstance}),
              QList<double>({25, 100, 250}));
    EXPECT_EQ(Scale(1).FlowValues, QList<double>({25, 100, 250}));
    EXPECT_EQ(Scale(1).SktValues, QList<double>({10, 50, 90}));
    EXPECT_EQ(Scale(1).NumSubdivisions, 4);
    EXPECT_EQ(ReferencePoint(1), "100");
    EXPECT_EQ(m_data.m_Devices[1].TagNo, "FT-7");
}

TEST_F(TransmitterTransfer_, ADeviceChangeMidwayReadsNothingOfTheOtherDevice)
{
    // The first device's values name the second device early on; the second device holds fewer
    // values of its own, which the transfer must not read.
    Set(QStringLiteral("Device.SerialNo"), QStringLiteral("4711.0023"));
    Set(QStringLiteral("PocessConditions.Tag"), QStringLiteral("EINS"));
    Set(QStringLiteral("Linearization.Q_00"), QStringLiteral("40"));
    Set(QStringLiteral("Linearization.Q_01"), QStringLiteral("80"));
    Set(QStringLiteral("Linearization.SKT_00"), QStringLiteral("20"));
    Set(QStringLiteral("Linearization.SKT_01"), QStringLiteral("70"));
    Set(QStringLiteral("Linearization.SKT_02"), QStringLiteral("100"));
    Set(QStringLiteral("Device.DeviceType"), QString(), 1, 1);
    Set(QStringLiteral("PocessConditions.Tag"), QStringLiteral("ZWEI"), -1, 1);
    const CTqsTransmitterData secondBefore = Values(1);

    ASSERT_TRUE(Transfer(true));
    EXPECT_EQ(m_data.m_CurrentDevice, 1);
    EXPECT_EQ(m_data.m_DeviceData.DeviceTypeId, 0);
    EXPECT_EQ(m_data.m_Devices[1].TagNo, "EINS");
    EXPECT_EQ(m_data.m_Devices[0].TagNo, "alt");
    EXPECT_EQ(Scale(1).FlowValues, QList<double>({40, 80}));
    EXPECT_EQ(Scale(1).SktValues, QList<double>({20, 70}));
    EXPECT_EQ(ReferencePoint(1), "100");
    EXPECT_EQ(Scale(0).SktValues, QList<double>({1, 2}));
    EXPECT_TRUE(Values(1) == secondBefore);
}

TEST_F(TransmitterTransfer_, RefusesWithoutValuesDeviceOrCalculation)
{
    const struct
    {
        const char* name;
        std::function<void(CTqsData&)> spoil;
    } cases[] = {
        {"no values", [](CTqsData&) {}},
        {"no device", [](CTqsData& d) { d.m_CurrentDevice = -1; }},
        {"device beyond the list", [](CTqsData& d) { d.m_CurrentDevice = 3; }},
        {"no calculation", [](CTqsData& d) { d.m_CurrentCalculation = 1; }},
    };
    for (const auto& c : cases)
    {
        SetUp();
        if (std::string(c.name) != "no values")
            Set(QStringLiteral("Linearization.SKT_00"), QStringLiteral("5"));
        c.spoil(m_data);
        EXPECT_FALSE(Transfer(true)) << c.name;
        EXPECT_EQ(Scale().SktValues, QList<double>({1, 2})) << c.name;
    }
    // Values of any model are read when the module names none.
    SetUp();
    m_data.m_Devices[0].Scale.ScaleData[0].FlowValues.clear(); // a scale without flows yet
    Set(QStringLiteral("Linearization.SKT_00"), QStringLiteral("5"), -1, 0, QStringLiteral("Lumo"));
    ASSERT_TRUE(Transfer(false, QString()));
    EXPECT_EQ(ReferencePoint(), "5");
}

TEST(TransmitterValueConversion, RenamesTheOldModulesValuesAndFillsTheSeriesUp)
{
    auto names = [](const CTqsTransmitterData& values) {
        QStringList list;
        for (const TransmitterVariable& v : values.GetVariables())
            list << v.name;
        return list;
    };
    auto series = [](const char* model, const char* name, int first, int last) {
        QStringList list;
        for (int i = first; i <= last; ++i)
            list << QString::asprintf("%s.Linearization.%s_%02d", model, name, i);
        return list;
    };
    // Q_00 to Q_05 and SKT_00 to SKT_10 without I: Q up to 10 and I from 0 to 10 are added.
    CTqsTransmitterData values;
    values.SetString(QStringLiteral("Other.Device.Tag"), QStringLiteral("keep"));
    TransmitterVariable tag{QStringLiteral("TavorB.Device.Tag"), QStringLiteral("FT-1"), 17, TRANSMITTER_TYPE_INT};
    values.SetVariable(tag.name, tag);
    for (const QString& name : series("TavorB", "Q", 0, 5) + series("TavorB", "SKT", 0, 10))
        values.SetString(name, QStringLiteral("1.5"));
    const QStringList dropped = {".Device.HartSerialNo",      ".Device.HartSwVersion",
                                 ".Device.HartSwVersionMin",  ".Device.ElectronicRevision",
                                 ".Device.IOModuleStatus",    ".Device.IOModuleSoftwareVersion",
                                 ".Device.IOSerialNo",        ".Factory.Manufacturer",
                                 ".Factory.DeviceType",       ".Factory.SerialNo"};
    for (const QString& name : dropped)
        values.SetString(QStringLiteral("TavorB") + name, QStringLiteral("x"));
    // A value the new module had already is replaced where it stands.
    values.SetString(QStringLiteral("TavorDX.Linearization.Q_00"), QStringLiteral("9"));
    TransmitterValueConversion::Convert(values, QStringLiteral("TavorB"), QStringLiteral("TavorDX"));
    EXPECT_EQ(names(values), QStringList{QStringLiteral("Other.Device.Tag")} + series("TavorDX", "Q", 0, 0) +
                                 QStringList{QStringLiteral("TavorDX.Device.Tag")} + series("TavorDX", "Q", 1, 5) +
                                 series("TavorDX", "SKT", 0, 10) + series("TavorDX", "Q", 6, 10) +
                                 series("TavorDX", "I", 0, 10));
    TransmitterVariable converted;
    ASSERT_TRUE(values.Find(QStringLiteral("TavorDX.Device.Tag"), converted));
    EXPECT_EQ(converted, (TransmitterVariable{QStringLiteral("TavorDX.Device.Tag"), QStringLiteral("FT-1"), 17,
                                              TRANSMITTER_TYPE_INT}));
    ASSERT_TRUE(values.Find(QStringLiteral("TavorDX.Linearization.Q_00"), converted));
    EXPECT_EQ(converted.value, QStringLiteral("1.5"));
    ASSERT_TRUE(values.Find(QStringLiteral("TavorDX.Linearization.I_03"), converted));
    EXPECT_EQ(converted, (TransmitterVariable{QStringLiteral("TavorDX.Linearization.I_03"), QString(), -1,
                                              TRANSMITTER_TYPE_STRING}));

    // A highest index of 15 fills each series only up to 13.
    CTqsTransmitterData high;
    high.SetString(QStringLiteral("TavorB.Linearization.SKT_15"), QStringLiteral("9"));
    TransmitterValueConversion::Convert(high, QStringLiteral("TavorB"), QStringLiteral("TavorDX"));
    EXPECT_EQ(names(high), series("TavorDX", "SKT", 15, 15) + series("TavorDX", "Q", 0, 13) + series("TavorDX", "I", 0, 13));

    // Which groups are another module's: never the module's own nor its predecessor "TavorD".
    const struct
    {
        QStringList groups;
        QStringList others;
    } offers[] = {
        {{"TavorD", "TavorDX"}, {}},
        {{"TavorD", "TavorDX", "TavorB"}, {"TavorB"}},
        {{"Lumo", "TavorBX", "TavorB", "TavorDXL"}, {"Lumo", "TavorBX", "TavorB", "TavorDXL"}},
    };
    for (const auto& o : offers)
        EXPECT_EQ(TransmitterValueConversion::OtherModules(o.groups, QStringLiteral("TavorDX")), o.others)
            << o.groups.join(',').toStdString();
}

// ---- A scale's series through a save, a load and the transfer ------------------------------------

namespace
{
// A number of the document as text, with a decimal comma or point; none for an empty text.
std::optional<double> TransferSeriesNumber(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return QString(text).replace(u',', u'.').toDouble();
}

// The scale's marks and rest point of a device, as "marks / rest point".
std::string TransferSeriesOf(const DeviceEntry& device)
{
    QStringList marks;
    for (double mark : device.Scale.ScaleData[0].SktValues)
        marks << QString::number(mark);
    const std::optional<double> rest = TransferSeriesNumber(device.Scale.Variables.value(QStringLiteral("_RP1_SKT_")));
    return (marks.join(u' ') + QStringLiteral(" / ") + (rest ? QString::number(*rest) : QStringLiteral("none"))).toStdString();
}
} // namespace

// The operator's scale, saved in the production database of each engine, comes back in a new
// program with its marks and its rest point as they were, also where the record's points end in a
// rest point at 0, carry flows after the rest point (as benches saved them before), or are the only
// place of the marks (as an outside bench writes a record); its transmitter series is the marks
// and the rest point, no filled-in 0.0 after them, and no current nobody measured. "Transmitter ->
// TQS" without a read then takes the same marks and rest point back from that series.
class TransmitterTransferSeries : public ProductionDbFixture
{
};

TEST_P(TransmitterTransferSeries, MarksAndRestPointComeBackByOneRuleThroughSaveLoadAndTransfer)
{
    const struct
    {
        const char* name;
        QList<double> marks;
        const char* restPoint; // "_RP1_SKT_" of the scale; none when null
        // The record's marks and rest point live only in its calibration points.
        bool onlyInThePoints;
        // The record's points carry the calculation's flows after the rest point.
        bool flowsAfterTheRestPoint;
        const char* loaded;      // the scale after the load
        const char* series;      // the transmitter's SKT_00 to SKT_12 after the load
        const char* transferred; // the scale after "Transmitter -> TQS" without a read
        // The record of an earlier version: its transmitter values keep the series with "0.0"
        // filled in up to SKT_12, and its scale no flows.
        bool earlierFillIns = false;
    } cases[] = {
        {"a rest point at 0", {95, 75.5, 55, 37.5, 18}, "0", false, false, "95 75.5 55 37.5 18 / 0",
         "95.0|75.5|55.0|37.5|18.0|0.0|||||||", "95 75.5 55 37.5 18 / 0"},
        {"a rest point at 0, only in the points", {95, 75.5, 55, 37.5, 18}, "0", true, false, "95 75.5 55 37.5 18 / 0",
         "95.0|75.5|55.0|37.5|18.0|0.0|||||||", "95 75.5 55 37.5 18 / 0"},
        {"a rest point at 3.5", {95, 75.5, 55, 37.5, 18}, "3.5", false, false, "95 75.5 55 37.5 18 / 3.5",
         "95.0|75.5|55.0|37.5|18.0|3.5|||||||", "95 75.5 55 37.5 18 / 3.5"},
        {"the rest point alone, flows after it", {}, "3.5", false, true, " / 3.5", "3.5||||||||||||", " / 3.5"},
        // As an outside bench writes them: the last of several points is the rest point, a lone
        // point a mark.
        {"marks only in the points", {95, 75.5, 55, 37.5, 18, 2}, nullptr, true, false, "95 75.5 55 37.5 18 / 2",
         "95.0|75.5|55.0|37.5|18.0|2.0|||||||", "95 75.5 55 37.5 18 / 2"},
        {"a single mark only in the points", {50}, nullptr, true, false, "50 / none", "50.0||||||||||||", "50 / none"},
        {"an earlier version's fill-ins", {95, 75.5, 55, 37.5, 18}, "2", false, false, "95 75.5 55 37.5 18 / 2",
         "95.0|75.5|55.0|37.5|18.0|2.0|||||||", "95 75.5 55 37.5 18 / 2", true},
        {"an earlier version's fill-ins after a rest point at 0", {95, 75.5, 55, 37.5, 18}, "0", false, false,
         "95 75.5 55 37.5 18 / 0", "95.0|75.5|55.0|37.5|18.0|0.0|||||||", "95 75.5 55 37.5 18 / 0", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTqsData doc;
        doc.NewDocument(false);
        CTqsProductionDb::SetOrderKey(doc, TqsOrderKey{QStringLiteral("4711"), QStringLiteral("K-0815"), 3, 0});
        doc.m_UserName = QStringLiteral("tester");
        InitResultRows(&doc.m_Calculations[0].Results, 10);
        for (int k = 0; k < 10; ++k)
            doc.m_Calculations[0].Results.ResultData[k].FlowReference = 300.0 - 30 * k;
        DeviceEntry& device = doc.m_Devices[0];
        device.Scale.ScaleData[0].SktValues = c.marks;
        device.Scale.ScaleData[0].FlowValues.clear();
        for (qsizetype k = 0; k < c.marks.size(); ++k)
            device.Scale.ScaleData[0].FlowValues << 300.0 - 30 * k;
        if (c.restPoint)
            device.Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QLatin1String(c.restPoint));
        // A device whose table is empty: its values keep no linearisation.
        device.Transmitter.SetString(QStringLiteral("TavorDX.Device.SerialNo"), QStringLiteral("S1"));
        for (int k = 0; k < 13; ++k)
            for (const char* column : {"Q", "SKT", "I"})
                device.Transmitter.SetString(QString::asprintf("TavorDX.Linearization.%s_%02d", column, k), QString());
        if (c.earlierFillIns)
        {
            device.Scale.ScaleData[0].FlowValues.clear();
            for (int k = 0; k < 13; ++k)
            {
                const double skt = k < c.marks.size() ? c.marks[k] : k == c.marks.size() ? QString::fromLatin1(c.restPoint).toDouble() : 0.0;
                device.Transmitter.SetString(QString::asprintf("TavorDX.Linearization.SKT_%02d", k), QString::number(skt, 'f', 1));
                device.Transmitter.SetString(QString::asprintf("TavorDX.Linearization.I_%02d", k), QStringLiteral("0.0"));
            }
        }
        ASSERT_TRUE(Exec("DELETE FROM tqs_calibration_data"));
        ASSERT_EQ(Db().SaveOrder(&doc), SAVE_ORDER_OK) << qPrintable(Db().GetErrorText());
        if (c.onlyInThePoints)
        {
            ASSERT_TRUE(Exec("DELETE FROM tqs_scales_data"));
            if (!c.restPoint)
            {
                ASSERT_TRUE(Exec("DELETE FROM tqs_scales_variables WHERE VariableName LIKE '_RP%'"));
            }
        }
        if (c.flowsAfterTheRestPoint)
            for (int k = 1; k < 10; ++k)
            {
                ASSERT_TRUE(Exec("INSERT INTO tqs_calibration_data (BARC, KOMN, POSI, Revision, CalibrationRevision, DeviceNo, "
                                 "ScaleNo, DataNo, FlowValue, SktValue, IValue) VALUES ('4711', 'K-0815', 3, 0, 0, 0, 0, ?, ?, 0, 0)",
                                 {k, 300.0 - 30 * k}));
            }

        // A new program loads the record.
        CTqsData loaded;
        {
            CTqsProductionDb db;
            ASSERT_TRUE(SUCCEEDED(db.Open(DataLinkFile())));
            CTqsProductionDb::SetOrderKey(loaded, CTqsProductionDb::MakeOrderKey(doc));
            ASSERT_TRUE(db.LoadOrder(&loaded)) << qPrintable(db.GetErrorText());
        }
        const DeviceEntry& back = loaded.m_Devices[0];
        EXPECT_EQ(TransferSeriesOf(back), c.loaded);
        QStringList series;
        for (int k = 0; k < 13; ++k)
        {
            series << back.Transmitter.GetText(QString::asprintf("TavorDX.Linearization.SKT_%02d", k));
            EXPECT_EQ(back.Transmitter.GetText(QString::asprintf("TavorDX.Linearization.I_%02d", k)), QString()) << k;
        }
        EXPECT_EQ(series.join(u'|').toStdString(), c.series);

        // "Transmitter -> TQS" without a read: the series as the record gave it.
        if (!c.transferred)
            continue;
        TransmitterTransfer::Options options;
        options.model = QStringLiteral("TavorDX");
        bool heldTable = false;
        ASSERT_TRUE(TransmitterTransfer::ToDocument(loaded, options, &heldTable));
        EXPECT_TRUE(heldTable);
        EXPECT_EQ(TransferSeriesOf(loaded.m_Devices[0]), c.transferred);
    }
}

MIRENTOL_DB_ENGINES(TransmitterTransferSeries);
