// The TavorDX plug-in's defaults from production and host data under the test host, which records
// every named value, with the embedded program and substance databases: the preconditions, the
// packed scale values, the tag rules, the standard-volume flow units, the counter units and the
// flow points; then the road of a job against the simulated transmitter: read, defaults, exactly
// the differing values marked, a write of exactly their commands, the document saved and loaded.
#include "TavorDXPagesFixture.h"

#include "DefaultsFlowRange.h"
#include "DefaultsOrder.h"
#include "DefaultsPreconditions.h"
#include "DefaultsSelection.h"
#include "HartCommandHolder.h"
#include "HartControl.h"
#include "HartDefaults.h"
#include "Prompt.h"
#include "RecordingAnswerer.h"
#include "SimulatedPercentTable.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QLineEdit>

#include <map>
#include <set>

using namespace ExtensionTest;

namespace
{
const QString kDefaultsPlugin = QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorDX.so");

QString DefaultsRowKey(const char* prefix, int index)
{
    return QStringLiteral("TavorDX.Linearization.%1_%2").arg(QLatin1String(prefix)).arg(index, 2, 10, QLatin1Char('0'));
}
} // namespace

TEST(HartDefaultRows, ScaleValuesArePackedWithTheRestPointBehindThem)
{
    using Rows = std::vector<HartDefaultRow>;
    const struct
    {
        QList<double> values;
        QString restPoint;
        Rows sends; // the sends of the first rows; all later rows are sent empty
        int first;  // index of the first later row
    } cases[] = {
        {{10, 0, 30}, QStringLiteral("5"), {{0, "10"}, {1, ""}, {1, "30"}, {2, ""}, {2, "5"}, {3, ""}}, 4},
        // An empty rest point of the order stays empty.
        {{10, 20}, QString(), {{0, "10"}, {1, "20"}, {2, ""}}, 3},
        {{0, 0}, QStringLiteral("2.5"), {{0, ""}, {1, ""}, {0, "2.5"}, {2, ""}}, 3},
        {{}, QStringLiteral("7"), {{0, "7"}}, 1},
    };
    for (const auto& c : cases)
    {
        Rows expected = c.sends;
        for (int i = c.first; i < HartDefaultRowCount; ++i)
            expected.push_back({i, QString()});
        EXPECT_EQ(PackScaleRows(c.values, c.restPoint), expected) << c.values.size();
    }
}

TEST(HartDefaultRows, FlowPointsAndCurrentsFillTheirRows)
{
    const auto flow = FlowPointRows({100, 80, 50, 10}, 100, false, 0);
    ASSERT_EQ(flow.size(), 13u);
    const QStringList texts = {"100", "80", "50", "10", "0", "", "", "", "", "", "", "", ""};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(flow[static_cast<size_t>(i)], (HartDefaultRow{i, texts[i]})) << i;
    // With a factor the maximum stands in for point 0 and the others are divided, 5 digits.
    const auto converted = FlowPointRows({100, 80, 50}, 27.777777, true, 3.6);
    EXPECT_EQ(converted[0].text, QStringLiteral("27.778"));
    EXPECT_EQ(converted[1].text, QStringLiteral("22.222"));
    EXPECT_EQ(converted[3].text, QStringLiteral("0"));
    const auto currents = CurrentRows(2, [](int i) { return QString::number(4 + 8 * i); });
    EXPECT_EQ(currents[2].text, QStringLiteral("20"));
    EXPECT_EQ(currents[3].text, QString());
}

namespace
{
// A calculation whose rows have the given flows of the operating fluid in l/h, the first its
// maximum.
CalculationData CalculationWithFlows(const QList<double>& flows)
{
    CalculationData calculation;
    calculation.Flow[0].MaxFlow.Value = flows.value(0);
    calculation.Flow[0].MaxFlow.UnitIndex = 2;
    calculation.Flow[0].MaxFlow.ConversionFactor = 1.0;
    calculation.Flow[0].FlowType = 2;
    calculation.Flow[0].VolumeReference = 2;
    for (double flow : flows)
        calculation.Results.ResultData.append(ResultRow{flow});
    return calculation;
}

// The unit tables of the substance database the build ships.
class ShippedUnits : public CSubstanceDb
{
public:
    ShippedUnits() { EXPECT_TRUE(Open(ExtensionTest::BinFolder() + QStringLiteral("/Messstoffdatenbank.mdb"), false)); }
};

// The currents StoredCurrentRows sends into rows 0 to last.
QString SentCurrents(const DeviceEntry& device, const CalculationData& calculation, int last)
{
    ShippedUnits units;
    QStringList sent;
    for (const HartDefaultRow& row : StoredCurrentRows(device, QStringLiteral("TavorDX"), calculation, &units))
        if (row.index <= last)
            sent << row.text;
    return sent.join(u'|');
}
} // namespace

// The currents a record keeps go to the table only where they were measured: the 0.0 that an
// earlier load filled in (under the model or under "TEMP.") is sent as no current. A table is read
// from one place: the model's where it has one (the working copy's currents beside it count for
// nothing), else the working copy's. Both name no flow, so they stand by the record's five marks
// and its rest point after them.
TEST(HartDefaultRows, StoredCurrentsAreOnlyThoseMeasured)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored;
        const char* sent;
    } cases[] = {
        {"the model's table",
         {{"TavorDX.Linearization.I_00", "20.00"}, {"TavorDX.Linearization.I_01", "0.0"},
          {"TavorDX.Linearization.I_02", ""}, {"TEMP.Linearization.I_02", "12.5"}, {"TavorDX.Linearization.I_03", "0.0"},
          {"TEMP.Linearization.I_03", "0"}, {"TEMP.Linearization.I_04", "4,0"}, {"TavorDX.Linearization.I_05", "4.01"}},
         "0=20.00 1= 2= 3= 4= 5=4.01 6= 7= 8= 9= 10= 11= 12="},
        {"the working copy's alone",
         {{"TavorDX.Linearization.I_01", "0.0"}, {"TEMP.Linearization.I_02", "12.5"}, {"TEMP.Linearization.I_03", "0"},
          {"TEMP.Linearization.I_04", "4,0"}, {"TEMP.Linearization.I_05", "4.01"}},
         "0= 1= 2=12.5 3= 4=4,0 5=4.01 6= 7= 8= 9= 10= 11= 12="},
    };
    ShippedUnits units;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeviceEntry device;
        device.Scale.ScaleData[0].SktValues = {95, 75, 55, 35, 15};
        device.Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QStringLiteral("2"));
        for (const auto& [name, value] : c.stored)
            device.Transmitter.SetString(QLatin1String(name), QLatin1String(value));
        device.Transmitter.TakeSnapshot();
        QStringList sent;
        for (const HartDefaultRow& row : StoredCurrentRows(device, QStringLiteral("TavorDX"),
                                                           CalculationWithFlows({250, 200, 150, 100, 50}), &units))
            sent << QStringLiteral("%1=%2").arg(row.index).arg(row.text);
        EXPECT_EQ(sent.join(u' '), QLatin1String(c.sent));
    }
}

// A stored current goes to the table only against the flow it was measured at: the stored table's
// row at the flow of a calculation's row (here 200, 150, 100, 50 l/h), read in the unit the table
// stores, gives that row its current wherever the row stands. A table written shorter or with a row
// left out gives the rows it has and its rest point; a table with a row at a flow the calculation
// lacks (another range, a longer table, one at other flows) gives none, also not its rest point, and
// neither does a table without its unit. The end value decides nothing. A table that names no flow
// (its linearisation from the calibration points) stands where the points put it: the marks, then
// the rest point. The model's table is read alone.
TEST(HartDefaultRows, StoredCurrentsGoOnlyAgainstTheFlowsTheyWereMeasuredAt)
{
    const struct
    {
        const char* name;
        const char* flows; // Q_00, Q_01, ... of the stored table
        const char* currents;
        const char* unit;    // the stored table's unit code
        const char* flowMax; // the stored table's maximum
        const char* sent;    // rows 0 to 4
    } cases[] = {
        {"the calculation's flows", "200.0|150.0|100.0|50.0|0.0", "20.00|16.00|12.00|8.00|4.00", "138", "200",
         "20.00|16.00|12.00|8.00|4.00"},
        {"written shorter", "200.0|150.0|100.0|0.0", "20.00|16.00|12.00|4.00", "138", "200", "20.00|16.00|12.00||4.00"},
        {"its highest row left out", "150.0|100.0|50.0|0.0", "16.00|12.00|8.00|4.00", "138", "200",
         "|16.00|12.00|8.00|4.00"},
        {"a middle row left out", "200.0|100.0|50.0|0.0", "20.00|12.00|8.00|4.00", "138", "200",
         "20.00||12.00|8.00|4.00"},
        {"a flow after a row without one", "200.0||100.0|50.0|0.0", "20.00|16.00|12.00|8.00|4.00", "138", "200",
         "20.00||12.00|8.00|4.00"},
        {"as many rows at other flows", "210.0|160.0|110.0|60.0|0.0", "20.00|16.00|12.00|8.00|4.00", "138", "200", "||||"},
        {"a longer table", "250.0|200.0|150.0|100.0|50.0|0.0", "24.00|20.00|16.00|12.00|8.00|4.00", "138", "250", "||||"},
        {"another range at the calculation's fractions", "250.0|187.5|125.0|62.5|0.0", "20.00|16.00|12.00|8.00|4.00",
         "138", "250", "||||"},
        {"the end value changed, the rows the calculation's", "200.0|150.0|100.0|50.0|0.0",
         "20.00|16.00|12.00|8.00|4.00", "138", "220", "20.00|16.00|12.00|8.00|4.00"},
        {"in litres a minute", "3.3333|2.5|1.6667|0.83333|0", "20.00|16.00|12.00|8.00|4.00", "17", "3.3333",
         "20.00|16.00|12.00|8.00|4.00"},
        {"in cubic metres an hour", "0.2|0.15|0.1|0.05|0", "20.00|16.00|12.00|8.00|4.00", "19", "0.2",
         "20.00|16.00|12.00|8.00|4.00"},
        {"in kilograms an hour of the fluid (0.998 kg/l)", "199.6|149.7|99.8|49.9|0", "20.00|16.00|12.00|8.00|4.00", "75",
         "199.6", "20.00|16.00|12.00|8.00|4.00"},
        {"a table that does not state its unit", "200.0|150.0|100.0|50.0|0.0", "20.00|16.00|12.00|8.00|4.00", "", "200",
         "||||"},
        {"a row measured without its current", "200.0|150.0|100.0|50.0|0.0", "20.00||12.00|8.00|4.00", "138", "200",
         "20.00||12.00|8.00|4.00"},
        {"no flows", "", "20.00|16.00|12.00|8.00|4.00", "", "", "20.00|16.00|12.00|8.00|4.00"},
    };
    CalculationData calculation = CalculationWithFlows({200, 150, 100, 50});
    calculation.Substance[0].Aggregate = AGGREGATE_LIQUID;
    calculation.Substance[0].DensityReference = 2;
    calculation.Substance[0].Density.NormValue = 0.998;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeviceEntry device;
        device.Scale.ScaleData[0].SktValues = {95, 75, 55, 35};
        device.Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QStringLiteral("2"));
        const QStringList flows = QString::fromLatin1(c.flows).split(u'|');
        const QStringList currents = QString::fromLatin1(c.currents).split(u'|');
        device.Transmitter.SetString("TavorDX.Linearization.FlowUnit", QLatin1String(c.unit));
        device.Transmitter.SetString("TavorDX.Linearization.FlowMax", QLatin1String(c.flowMax));
        for (int k = 0; k < 13; ++k)
        {
            device.Transmitter.SetString(QString::asprintf("TavorDX.Linearization.Q_%02d", k), flows.value(k));
            device.Transmitter.SetString(QString::asprintf("TavorDX.Linearization.I_%02d", k), currents.value(k));
        }
        // A working copy of another table, a current for every row: the model's own table counts.
        for (int k = 0; k < 13; ++k)
            device.Transmitter.SetString(QString::asprintf("TEMP.Linearization.I_%02d", k), QStringLiteral("99.00"));
        device.Transmitter.TakeSnapshot();
        EXPECT_EQ(SentCurrents(device, calculation, 4), QLatin1String(c.sent));
    }
}

// A table without flows (the linearisation loaded from the calibration points) stands where the
// points put it: the scale's three marks at the calculation's first three rows, the rest point
// after them. The calculation's fourth row has no mark: it gets no current, the rest point's least
// of all.
TEST(HartDefaultRows, ATableWithoutFlowsHasItsRestPointAfterTheScalesMarks)
{
    DeviceEntry device;
    device.Scale.ScaleData[0].SktValues = {95, 75, 55};
    device.Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QStringLiteral("2"));
    const char* currents[] = {"20.00", "16.00", "12.00", "4.00"};
    for (int k = 0; k < 4; ++k)
    {
        device.Transmitter.SetString(QString::asprintf("TEMP.Linearization.I_%02d", k), QLatin1String(currents[k]));
        device.Transmitter.SetString(QString::asprintf("TEMP.Linearization.SKT_%02d", k),
                                     QString::number(QList<double>({95, 75, 55, 2})[k], 'f', 1));
    }
    device.Transmitter.TakeSnapshot();
    EXPECT_EQ(SentCurrents(device, CalculationWithFlows({200, 150, 100, 50}), 5), QStringLiteral("20.00|16.00|12.00||4.00|"));
}

class TavorDXPlugin : public TavorDXPagesFixture
{
protected:
    void SetUp() override
    {
        TavorDXPagesFixture::SetUp();
        if (HasFatalFailure())
            return;
        host->m_programDb = &programDb;
        host->m_substanceDb = &substanceDb;
        host->m_language = QStringLiteral("en");
        ASSERT_TRUE(host->Load(kDefaultsPlugin));
        extension = host->FindHartExtension(QStringLiteral("TavorDX HART 7"));
        ASSERT_NE(extension, nullptr);
        PrepareDocument();
    }
    void TearDown() override
    {
        if (made)
        {
            made->SetProtectionLevel();
            made->DestroyPages();
            extension->DestroyModule(made);
            made = nullptr;
        }
        TavorDXPagesFixture::TearDown();
    }

    // The plug-in's module with its pages for a user of that level, optionally on the link.
    void MakeModule(int userLevel, bool initHart)
    {
        host->m_data.m_UserName = QStringLiteral("tester");
        host->m_data.m_AccessLevel = userLevel;
        made = extension->CreateModule(0);
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->CreatePages(host.get(), QRect(0, 0, 760, 560)));
        if (initHart)
        {
            ASSERT_TRUE(made->InitHart(port.get()));
        }
        host->m_received.clear();
    }

    // An order position of a VX70 with a liquid in volume flow and four flow points, its density
    // with the norm value and the maximum with the conversion factor a calculation leaves; its
    // scale has a mark at each flow point and its rest point.
    void PrepareDocument()
    {
        PrepareDefaultsOrder(host->m_data,
                             {{4, 4, 20, 10, 1}, QStringLiteral("Wasser"), PhysicalValueOf(100, 2), {100, 80, 50, 10}});
        CalculationData& calculation = host->m_data.m_Calculations[0];
        calculation.Substance[0].Density = PhysicalValueOf(0.9982, calculation.Substance[0].Density.UnitIndex, 0.9982);
        calculation.Flow[0].MaxFlow.ConversionFactor = 1.0;
        host->m_data.m_Devices[0].Scale.ScaleData[0].SktValues = {96, 77, 48, 9.5};
        host->m_data.m_Devices[0].Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QStringLiteral("2.5"));
    }

    QString Received(const QString& name) const { return host->Received(name); }
    int ReceivedCount(const QString& name) const { return host->ReceivedCount(name); }
    // The production defaults of calculation 0; m_received keeps only what the defaults sent (the
    // pages first store their controls, which sends as many values as a getData of each).
    BOOL Defaults(QString* error = nullptr)
    {
        // What a read sent before is no part of it.
        host->m_received.clear();
        for (int i = 0; i < made->GetPageCount(); ++i)
            made->GetPage(i)->getData();
        const auto stored = static_cast<std::ptrdiff_t>(host->m_received.size());
        host->m_received.clear();
        QString text;
        const BOOL result = made->LoadProductionDefaults(0, text, nullptr);
        if (error)
            *error = text;
        if (result)
            host->m_received.erase(host->m_received.begin(), host->m_received.begin() + stored);
        return result;
    }

    // The currents measured on the bench for the four points and the rest point, typed into the
    // device's table after its read and kept by a save that takes that table into the record: the
    // table has points to write. The values as they then stand.
    CTqsTransmitterData TakeMeasuredCurrents()
    {
        CTqsTransmitterData& measured = host->m_data.m_Devices[0].Transmitter;
        const char* currents[] = {"20.00", "16.80", "12.00", "5.60", "4.00"};
        for (int i = 0; i < 5; ++i)
            measured.SetString(QString::asprintf("TavorDX.Linearization.I_%02d", i), QLatin1String(currents[i]));
        measured.TakeDeviceTable();
        measured.TakeSnapshot();
        return measured;
    }

    // The operator's road up to "TQS -> Transmitter": the module on the link for a user of level 3,
    // the device read, the bench's currents taken into its values.
    void ReadWithMeasuredCurrents()
    {
        MakeModule(3, true);
        ASSERT_TRUE(made->ReadAll(made->GetDevicePage()));
        TakeMeasuredCurrents();
    }

    // The record as loaded, its stored table given, beside a device with a table of its own; the
    // module on the link reads the device. The device's table as it then holds it.
    std::string ReadBesideRecordsTable(const char* unit, const char* flowMax, const char* flows, const char* currents);
    // A write with the table's opening, refused before its first command with one box that begins
    // with the words: the device holds its table as before.
    void ExpectWriteRefused(TestSupport::RecordingAnswerer& boxes, const std::string& before, const QString& words);

    CTransmitterExtension* extension = nullptr;
    CTransmitterHartModule* made = nullptr;
};

TEST_F(TavorDXPlugin, WithoutDeviceOrWithABadCalculationNothingIsSent)
{
    MakeModule(3, false);
    const QString noDevice = QStringLiteral("The Mirentol-data are not initialised.");
    const QString badCalculation = QStringLiteral("The actual calculation is not valid.");
    ExpectNoDefaultsWithoutDeviceOrCalculation(
        *host, [this](int calculation, QString& error) { return made->LoadProductionDefaults(calculation, error, nullptr); },
        noDevice, badCalculation);
    ExpectNoDefaultsWithoutDeviceOrCalculation(
        *host, [this](int calculation, QString& error) { return made->LoadHostDefaults(calculation, error, nullptr); },
        noDevice, badCalculation);
    host->m_data.m_CurrentDevice = 0;
    QString error;
    EXPECT_TRUE(Defaults(&error)) << error.toStdString();
    EXPECT_FALSE(host->m_received.empty());
}

TEST_F(TavorDXPlugin, ACatalogueChoiceTheRecordDoesNotHoldIsNotSent)
{
    MakeModule(3, false);
    ExpectOnlyTheChosenSelectionSent(*host, [this] { return Defaults(); }, QStringLiteral("TavorDX"), true,
                                     QStringLiteral("Not transferred into the transmitter: "));
}

TEST_F(TavorDXPlugin, ScaleValuesTagsAndCatalogueReachTheDocument)
{
    MakeModule(3, false);
    DeviceEntry& device = host->m_data.m_Devices[0];
    device.Scale.ScaleData[0].SktValues = {10, 0, 30};
    device.Scale.Variables[QStringLiteral("_RP1_SKT_")] = QStringLiteral("5");
    device.LifetimeSerialNo = QStringLiteral("SN-77");
    ASSERT_TRUE(Defaults());
    const CTqsTransmitterData& values = device.Transmitter;
    const QStringList skt = {"10", "30", "5", "", "", "", "", "", "", "", "", "", ""};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(values.GetText(DefaultsRowKey("SKT", i)), skt[i]) << i;
    const struct
    {
        const char* key;
        const char* value;
    } expected[] = {
        {"TavorDX.Device.ProductionOrder", "4711.001"},
        {"TavorDX.Device.SerialNo", "SN-77"},
        {"TavorDX.Device.DeviceType", "4"},
        {"TavorDX.Device.Display", "4"},
        {"TavorDX.Device.ConeSize", "4"},
        {"TavorDX.Device.FloatMaterial", "1"},
        {"TavorDX.Device.TypeCode", "VX70 Digital display"},
        {"TavorDX.PocessConditions.SubstanceName", "Wasser"},
        {"TavorDX.Linearization.Q_00", "100"},
        {"TavorDX.Linearization.Q_03", "10"},
        {"TavorDX.Linearization.Q_04", "0"},
        {"TavorDX.Linearization.Q_05", ""},
        {"TavorDX.OutputValues.CounterUnit", "41"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Received(QLatin1String(e.key)), QLatin1String(e.value)) << e.key;
}

TEST_F(TavorDXPlugin, TheTagComesFromTheOrderOrTheFirstKnownPlace)
{
    MakeModule(3, false);
    const QString tagKey = QStringLiteral("TavorDX.PocessConditions.Tag");
    const QString longKey = QStringLiteral("TavorDX.PocessConditions.LongTag");
    const struct
    {
        const char* name;
        bool orderField;   // "TAG_NO" present (empty)
        const char* tagNo; // the device's tag number
        const char* storedTag;
        const char* storedLongTag;
        const char* tag;     // sent, "<none>" for nothing
        const char* longTag; // sent, "<none>" for nothing
    } cases[] = {
        {"order field empty", true, "", "", "", "", "<none>"},
        {"order field wins", true, "FT-9", "", "", "", "<none>"},
        {"stored values", false, "", "FT-1001-ABCDEF", "LT-LONG", "FT-1001-", "LT-LONG"},
        {"only the tag", false, "TAG123456789", "", "", "TAG12345", "TAG123456789"},
        {"nothing", false, "", "", "", "<none>", "<none>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeviceEntry& device = host->m_data.m_Devices[0];
        device.Transmitter = CTqsTransmitterData();
        device.Scale.Variables.clear();
        if (c.orderField)
            device.Scale.Variables[QStringLiteral("TAG_NO")] = QString();
        device.TagNo = QLatin1String(c.tagNo);
        if (*c.storedTag)
            device.Transmitter.SetString(tagKey, QLatin1String(c.storedTag));
        if (*c.storedLongTag)
            device.Transmitter.SetString(longKey, QLatin1String(c.storedLongTag));
        made->GetPage(1)->setData(); // the page shows what the document holds before its getData
        host->m_received.clear();
        ASSERT_TRUE(Defaults());
        EXPECT_EQ(Received(tagKey), QLatin1String(c.tag));
        EXPECT_EQ(Received(longKey), QLatin1String(c.longTag));
    }
}

TEST_F(TavorDXPlugin, StandardVolumeUnitsAndCounterUnits)
{
    MakeModule(3, false);
    CalculationData& calculation = host->m_data.m_Calculations[0];
    const struct
    {
        const char* name;
        int flowType, volumeReference, aggregate, unit;
        const char* flowUnit;
        const char* counterUnit;
    } cases[] = {
        {"mass flow", 1, 2, 1, 74, nullptr, "61"},
        {"liquid volume", 2, 2, 1, 2, nullptr, "41"},
        {"gas at standard conditions", 2, 1, 2, 7, "121", "166"},
        {"gas at operating conditions", 2, 2, 2, 7, nullptr, "43"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        calculation.Flow[0].FlowType = c.flowType;
        calculation.Flow[0].VolumeReference = c.volumeReference;
        calculation.Substance[0].Aggregate = c.aggregate;
        calculation.Flow[0].MaxFlow.UnitIndex = c.unit;
        host->m_received.clear();
        QString error;
        ASSERT_TRUE(made->LoadHostDefaults(0, error, nullptr));
        EXPECT_EQ(Received(QStringLiteral("TavorDX.OutputValues.CounterUnit")), QLatin1String(c.counterUnit));
        if (c.flowUnit)
        {
            EXPECT_EQ(Received(QStringLiteral("TavorDX.OutputValues.FlowUnit")), QLatin1String(c.flowUnit));
            EXPECT_EQ(Received(QStringLiteral("TavorDX.Linearization.FlowUnit")), QLatin1String(c.flowUnit));
            // The I/O unit of a gas is that of m3/h (19): it survives as 121, sent a second time.
            EXPECT_EQ(ReceivedCount(QStringLiteral("TavorDX.PocessConditions.IOVolumeFlowUnit")), 2);
            EXPECT_EQ(Received(QStringLiteral("TavorDX.PocessConditions.IOVolumeFlowUnit")), QStringLiteral("121"));
        }
    }
}

// The flow range in the transmitter's unit, with the order's norm density and without one.
TEST_F(TavorDXPlugin, TheMaximumFlowInTheTransmittersUnitDecidesTheFlowPoints)
{
    MakeModule(3, false);
    ExpectTheFlowRangeInTheTransmittersUnit(*host, QStringLiteral("TavorDX"), 0.9982, [this] {
        QString error;
        return made->LoadHostDefaults(0, error, nullptr);
    });
}

namespace
{
// The HART controls of a page by their document key (a combo box, not its twin). The cells of the
// linearisation table are left out: the document holds the table with the rest point at the end of
// each column's run, the page shows it in its own row, so a cell's key names another row than the
// value it shows.
std::map<QString, CHartControl*> DefaultsDataControls(QWidget* page)
{
    static const QRegularExpression tableCell(QStringLiteral("\\.Linearization\\.(SKT|Q|I)_\\d\\d$"));
    std::map<QString, CHartControl*> controls;
    for (QWidget* widget : page->findChildren<QWidget*>())
    {
        auto* control = dynamic_cast<CHartControl*>(widget);
        if (!control || control->GetDataKey().isEmpty() || tableCell.match(control->GetDataKey()).hasMatch())
            continue;
        if (controls.count(control->GetDataKey()) && !qobject_cast<QComboBox*>(widget))
            continue;
        controls[control->GetDataKey()] = control;
    }
    return controls;
}

// The write command that carries a named value of the two pages.
int DefaultsWriteCommand(const QString& key)
{
    static const std::map<QString, int> commands = {
        {"Device.SerialNo", 173},           {"Device.TypeCode", 159},          {"Device.ProductionOrder", 150},
        {"Device.DeviceType", 164},         {"Device.Display", 164},           {"Device.ConeSize", 164},
        {"Device.ConeType", 164},           {"Device.FloatShape", 164},        {"Device.FloatMaterial", 164},
        {"Device.RodLength", 171},          {"Device.RodLengthUnit", 171},     {"Device.Connection", 171},
        {"PocessConditions.Tag", 18},       {"PocessConditions.Date", 18},     {"PocessConditions.Description", 18},
        {"PocessConditions.Message", 17},   {"PocessConditions.PDTag", 187},   {"PocessConditions.LongTag", 22},
        {"PocessConditions.SubstanceName", 157},
        {"PocessConditions.Temperature", 152}, {"PocessConditions.TemperatureUnit", 152},
        {"PocessConditions.Pressure", 152},    {"PocessConditions.PressureUnit", 152},
        {"PocessConditions.Density", 152},     {"PocessConditions.DensityUnit", 152},
        {"PocessConditions.Viscosity", 152},   {"PocessConditions.ViscosityUnit", 152},
        {"PocessConditions.CompressibilityFactor", 152},
        {"PocessConditions.IOVolumeFlowUnit", 193}, {"PocessConditions.IOMassFlowUnit", 193},
        {"PocessConditions.IOConversionFactor", 193},
        {"PocessConditions.FlowType", 0},          {"PocessConditions.FlowReference", 0},
        {"PocessConditions.PressureReference", 0}, {"PocessConditions.DensityReference", 0},
        {"OutputValues.FlowUnit", 44},             {"OutputValues.CounterUnit", 53},
    };
    const auto it = commands.find(key.mid(QStringLiteral("TavorDX.").size()));
    return it == commands.end() ? -1 : it->second;
}
} // namespace

TEST_F(TavorDXPlugin, TheRoadOfAJobMarksAndWritesExactlyTheDifferences)
{
    // The device as it comes to the bench: partly as the order wants it, partly not.
    simulator.SetValueText(149, QStringLiteral("Production Order"), QStringLiteral("4711.001"));
    simulator.SetValueText(172, QStringLiteral("Serial Number"), QStringLiteral("SN-OLD"));
    simulator.SetValueText(163, QStringLiteral("Meter Type"), QStringLiteral("4"));
    simulator.SetValueText(163, QStringLiteral("Indicator Type"), QStringLiteral("2"));
    simulator.SetValueText(163, QStringLiteral("Meter Size"), QStringLiteral("4"));
    simulator.SetValueText(163, QStringLiteral("Float Material"), QStringLiteral("1"));
    simulator.SetValueText(156, QStringLiteral("Operating Fluid"), QStringLiteral("WASSER"));
    host->m_data.m_Devices[0].LifetimeSerialNo = QStringLiteral("SN-77");
    host->m_data.m_Devices[0].TagNo = QStringLiteral("FT-2001");
    MakeModule(3, true);
    ASSERT_TRUE(made->ReadAll(made->GetDevicePage()));
    const CTqsTransmitterData read = TakeMeasuredCurrents();
    ASSERT_TRUE(Defaults());
    const CTqsTransmitterData defaults = host->m_data.m_Devices[0].Transmitter;

    // Marked as changed: exactly the controls whose document value the defaults changed.
    std::set<QString> changed, differing;
    std::set<int> expectedWrites;
    for (int i = 0; i < made->GetPageCount(); ++i)
        for (const auto& [key, control] : DefaultsDataControls(made->GetPage(i)))
        {
            if (control->GetState() == CHartControlTexts::StateChanged)
                changed.insert(key);
            if (read.GetText(key) != defaults.GetText(key))
            {
                differing.insert(key);
                // The flags of command 144 are only read on these pages.
                if (DefaultsWriteCommand(key) > 0)
                    expectedWrites.insert(DefaultsWriteCommand(key));
            }
        }
    EXPECT_EQ(changed, differing);
    for (const char* key : {"TavorDX.Device.SerialNo", "TavorDX.Device.Display", "TavorDX.PocessConditions.Tag",
                            "TavorDX.PocessConditions.SubstanceName"})
        EXPECT_TRUE(changed.count(QLatin1String(key))) << key;
    for (const char* key : {"TavorDX.Device.ProductionOrder", "TavorDX.Device.DeviceType", "TavorDX.Device.ConeSize"})
        EXPECT_FALSE(changed.count(QLatin1String(key))) << key;
    EXPECT_FALSE(expectedWrites.count(-1));

    // The write sends exactly their commands, then reads everything again. The defaults also set
    // the linearisation, which the device takes only while its table is open: the linearisation
    // page's own commands (conditions, points, stamp, closing status and its check) come along.
    profile.ClearEvents();
    // The order's serial number replaces the one the device came with once the operator agrees.
    TestSupport::RecordingAnswerer answers(false);
    answers.answers = {IDYES};
    Platform::CPromptAnswererScope scope(&answers);
    ASSERT_TRUE(made->StartLinearization(FALSE));
    EXPECT_TRUE(made->WriteAll(made->GetDevicePage()));
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("it holds \"SN-OLD\" and would get \"SN-77\".")))
        << answers.asked[0].text.toStdString();
    EXPECT_EQ(simulator.ValueText(172, QStringLiteral("Serial Number")).trimmed(), QStringLiteral("SN-77"));
    std::set<int> written;
    for (const auto& e : profile.Events())
    {
        if (e.command == 144)
            break;
        written.insert(e.command);
    }
    EXPECT_TRUE(written.count(143));
    for (int linearization : {48, 143, 145, 147, 167, 169, 201, 203})
        written.erase(linearization);
    // (The serial number the device held, asked before the write.)
    written.erase(172);
    EXPECT_EQ(written, expectedWrites);
    for (int i = 0; i < made->GetPageCount(); ++i)
        for (const auto& [key, control] : DefaultsDataControls(made->GetPage(i)))
        {
            if (DefaultsWriteCommand(key) > 0)
            {
                EXPECT_NE(control->GetState(), CHartControlTexts::StateChanged) << key.toStdString();
            }
        }

    // Saved and loaded again, the document and the pages show the same values.
    std::map<QString, QString> shown;
    for (int i = 0; i < made->GetPageCount(); ++i)
        for (const auto& [key, control] : DefaultsDataControls(made->GetPage(i)))
            shown[key] = control->GetGuiValue();
    const QString file = QDir(TestSupport::ProcessTempRoot()).filePath(QStringLiteral("road.xml"));
    QString error;
    ASSERT_EQ(host->m_data.WriteXml(file, false, true, &error), 1) << error.toStdString();
    const CTqsTransmitterData saved = host->m_data.m_Devices[0].Transmitter;
    host->m_data.NewDocument(false);
    for (int i = 0; i < 2; ++i)
        made->GetPage(i)->OnDataNew(0, 0);
    ASSERT_EQ(host->m_data.ReadXml(file, &error), 1) << error.toStdString();
    EXPECT_EQ(host->m_data.m_Devices[0].Transmitter.GetVariables(), saved.GetVariables());
    for (int i = 0; i < 2; ++i)
    {
        made->GetPage(i)->OnAfterDataLoaded(0, 0);
        for (const auto& [key, control] : DefaultsDataControls(made->GetPage(i)))
            EXPECT_EQ(control->GetGuiValue(), shown[key]) << key.toStdString();
    }
}

// A record without device selection on the same road: after the read, the defaults leave the
// device's catalogue codes and type code on the page unmarked, the note names them once, and the
// write sends neither the codes (164) nor the type code (159).
TEST_F(TavorDXPlugin, WithoutASelectionTheDevicesCodesStayUnmarkedAndUnwritten)
{
    DeviceData& selection = host->m_data.m_DeviceData;
    selection = DeviceData();
    MakeModule(3, true);
    ASSERT_TRUE(made->ReadAll(made->GetDevicePage()));
    const CTqsTransmitterData read = TakeMeasuredCurrents();
    TestSupport::RecordingAnswerer notes;
    {
        Platform::CPromptAnswererScope scope(&notes);
        ASSERT_TRUE(Defaults());
    }
    ASSERT_EQ(notes.asked.size(), 1);
    EXPECT_TRUE(notes.asked[0].text.startsWith(QStringLiteral("Not transferred into the transmitter: "))) << notes.asked[0].text.toStdString();
    const char* const withheld[] = {"DeviceType", "Display", "ConeSize", "ConeType", "FloatShape", "FloatMaterial", "TypeCode"};
    std::set<QString> keys;
    for (const char* name : withheld)
        keys.insert(QStringLiteral("TavorDX.Device.") + QLatin1String(name));
    int found = 0;
    for (int i = 0; i < made->GetPageCount(); ++i)
        for (const auto& [key, control] : DefaultsDataControls(made->GetPage(i)))
            if (keys.count(key))
            {
                ++found;
                EXPECT_NE(control->GetState(), CHartControlTexts::StateChanged) << key.toStdString();
                EXPECT_EQ(host->m_data.m_Devices[0].Transmitter.GetText(key), read.GetText(key)) << key.toStdString();
            }
    EXPECT_EQ(found, static_cast<int>(keys.size()));

    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    ASSERT_TRUE(made->StartLinearization(FALSE));
    EXPECT_TRUE(made->WriteAll(made->GetDevicePage()));
    EXPECT_TRUE(profile.EventsOf(164).empty());
    EXPECT_TRUE(profile.EventsOf(159).empty());
    EXPECT_FALSE(profile.EventsOf(147).empty()) << "the table was written";
}


// A record whose calculation gave a value no number, on the operator's road with the simulated
// transmitter: read, "TQS -> Transmitter", the bench's currents, the table to open with the write,
// written. The device came with other I/O units than the order's, so the write would carry the
// I/O conversion (193) with a factor; the fluid data (152) go with the order's temperature. The
// note of the transfer names what it held back; the write names what it would carry that nobody
// calculated and stops before its first command: the device holds what it held. A value the
// operator then enters is the operator's own and goes.
TEST_F(TavorDXPlugin, AValueTheCalculationDidNotGiveStopsTheWriteBeforeItsFirstCommand)
{
    const struct
    {
        const char* name;
        std::function<void(CalculationData&)> record;
        QStringList named; // the fields the write names
    } cases[] = {
        // The order's density lacks its norm value: the I/O conversion factor is none.
        {"without a norm density", [](CalculationData& calculation) { calculation.Substance[0].Density.NormValue = 0; },
         {"Conversion factor"}},
        // Not calculated since its fluid was emptied: no density, no viscosity, no factor.
        {"not calculated",
         [](CalculationData& calculation) {
             calculation.NeedsRecalculation = 1;
             calculation.Substance[0].Density = PhysicalValueOf(0, calculation.Substance[0].Density.UnitIndex);
             calculation.Substance[0].Viscosity = PhysicalValueOf(0, calculation.Substance[0].Viscosity.UnitIndex);
         },
         {"Density", "Viscosity", "Conversion factor"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PrepareDocument();
        CalculationData& calculation = host->m_data.m_Calculations[0];
        calculation.Substance[0].Temperature = PhysicalValueOf(15, calculation.Substance[0].Temperature.UnitIndex, 288);
        c.record(calculation);
        // The device as it comes to the bench, whatever the case before wrote.
        for (const char* field : {"Density Value", "Viscosity Value"})
            simulator.SetValueText(151, QLatin1String(field), QStringLiteral("1"));
        simulator.SetValueText(192, QStringLiteral("Factor"), QStringLiteral("1"));
        simulator.SetValueText(192, QStringLiteral("Mass Flow Unit"), QStringLiteral("73"));
        const auto deviceHolds = [this] {
            QStringList held;
            for (const char* field : {"Temperature Value", "Density Value", "Viscosity Value"})
                held << simulator.ValueText(151, QLatin1String(field));
            for (const char* field : {"Factor", "Mass Flow Unit"})
                held << simulator.ValueText(192, QLatin1String(field));
            return held.join(u'|').toStdString();
        };
        const std::string before = deviceHolds();
        ASSERT_NO_FATAL_FAILURE(ReadWithMeasuredCurrents());

        TestSupport::RecordingAnswerer boxes;
        Platform::CPromptAnswererScope scope(&boxes);
        ASSERT_TRUE(Defaults());
        ASSERT_EQ(boxes.asked.size(), 1) << "one note for the whole transfer";
        const QString note = boxes.asked[0].text;
        EXPECT_TRUE(note.contains(QStringLiteral("The calculation gave no value for these."))) << note.toStdString();
        for (const QString& field : c.named)
            EXPECT_TRUE(note.contains(field)) << field.toStdString() << " in " << note.toStdString();

        boxes.asked.clear();
        profile.ClearEvents();
        ASSERT_TRUE(made->OpenTableWithNextWrite());
        EXPECT_FALSE(made->WriteAll(made->GetDevicePage()));
        EXPECT_TRUE(profile.Events().empty()) << "nothing went to the device, the table's opening included";
        EXPECT_EQ(deviceHolds(), before);
        ASSERT_EQ(boxes.asked.size(), 1);
        const QString refusal = boxes.asked[0].text;
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Not written: "))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("Nothing was sent to the device."))) << refusal.toStdString();
        for (const QString& field : c.named)
            EXPECT_TRUE(refusal.contains(field)) << field.toStdString() << " in " << refusal.toStdString();

        // The operator enters the values the calculation did not give: they go.
        const std::map<QString, QString> entered = {{"TavorDX.PocessConditions.Density", "0.9982"},
                                                    {"TavorDX.PocessConditions.Viscosity", "1.002"},
                                                    {"TavorDX.PocessConditions.IOConversionFactor", "0.9982"}};
        for (int i = 0; i < made->GetPageCount(); ++i)
            for (const auto& [key, control] : DefaultsDataControls(made->GetPage(i)))
                if (const auto it = entered.find(key); it != entered.end())
                    if (auto* edit = dynamic_cast<QLineEdit*>(control))
                        edit->setText(it->second);
        boxes.asked.clear();
        ASSERT_TRUE(made->OpenTableWithNextWrite());
        EXPECT_TRUE(made->WriteAll(made->GetDevicePage()));
        for (const Platform::PromptRequest& box : boxes.asked)
            ADD_FAILURE() << box.text.toStdString();
        EXPECT_NEAR(simulator.ValueText(192, QStringLiteral("Factor")).toDouble(), 0.9982, 1e-6);
        EXPECT_FALSE(profile.EventsOf(147).empty()) << "the table was written";

        made->SetProtectionLevel();
        made->DestroyPages();
        extension->DestroyModule(made);
        made = nullptr;
    }
}

namespace
{
// A cell of the linearisation table by its document key ("TavorDX.Linearization.I_12": the rest
// point's current on the screen).
CHartControl* TableCell(CTransmitterHartModule* module, const QString& key)
{
    for (int i = 0; i < module->GetPageCount(); ++i)
        for (QWidget* widget : module->GetPage(i)->findChildren<QWidget*>())
            if (auto* cell = dynamic_cast<CHartControl*>(widget); cell && cell->GetDataKey() == key)
                return cell;
    return nullptr;
}

// The device's table: x/y percent from index 0 (the rest point) on, the unused indices left out.
QString HeldPoints(CTavorDXSimulatorProfile& profile)
{
    QStringList held;
    for (int index = 0; index < 13; ++index)
    {
        const double x = profile.IndexedValueText(146, index, QStringLiteral("x Value")).toDouble();
        if (x >= 0)
            held << QStringLiteral("%1/%2").arg(x).arg(profile.IndexedValueText(146, index, QStringLiteral("y Value")).toDouble());
    }
    return held.join(u' ');
}
} // namespace

// The record as it was loaded, its table as the device held it when the record was saved (unit
// code, maximum, flows, currents), beside a device that holds a table of its own, read.
std::string TavorDXPlugin::ReadBesideRecordsTable(const char* unit, const char* flowMax, const char* flows,
                                                  const char* currents)
{
    PrepareDocument();
    CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    values.Clear(true);
    values.SetString(QStringLiteral("TavorDX.Linearization.FlowUnit"), QLatin1String(unit));
    values.SetString(QStringLiteral("TavorDX.Linearization.FlowMax"), QLatin1String(flowMax));
    const QStringList q = QString::fromLatin1(flows).split(u'|');
    const QStringList i = QString::fromLatin1(currents).split(u'|');
    for (int k = 0; k < 13; ++k)
    {
        values.SetString(QString::asprintf("TavorDX.Linearization.Q_%02d", k), q.value(k));
        values.SetString(QString::asprintf("TavorDX.Linearization.I_%02d", k), i.value(k));
    }
    values.TakeSnapshot();
    SetPercentTable(profile, {{"0", "0", "0"}, {"50", "45", "50"}, {"100", "98", "100"}});
    const std::string held = HeldTable(profile);
    MakeModule(3, true);
    EXPECT_TRUE(made->ReadAll(made->GetDevicePage()));
    return held;
}

void TavorDXPlugin::ExpectWriteRefused(TestSupport::RecordingAnswerer& boxes, const std::string& before,
                                       const QString& words)
{
    boxes.asked.clear();
    profile.ClearEvents();
    ASSERT_TRUE(made->OpenTableWithNextWrite());
    EXPECT_FALSE(made->WriteAll(made->GetDevicePage()));
    EXPECT_TRUE(profile.Events().empty()) << "nothing went to the device, the table's opening included";
    EXPECT_EQ(HeldTable(profile), before);
    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_TRUE(boxes.asked[0].text.startsWith(words)) << boxes.asked[0].text.toStdString();
}

// "Ja" to the offer after a read: the record's stored table goes to the device only where it was
// measured at the calculation's flows (100, 80, 50, 10 l/h). A table with its middle row left out
// gives every other current: the write asks for that row alone, and once the operator leaves the
// row out again the device holds exactly the measured points. A table in m³/h whose end value the
// operator changed gives all its currents.
TEST_F(TavorDXPlugin, TheRecordsTableGoesToTheDeviceAtTheFlowsItWasMeasuredAt)
{
    const struct
    {
        const char* name;
        const char* unit;
        const char* flowMax;
        const char* flows;
        const char* currents;
        const char* sent;    // the currents the transfer puts into rows 0 to 4
        const char* refused; // the rows the write names as unmeasured; none: it goes
        const char* held;    // the device's table afterwards
    } cases[] = {
        {"a middle row left out", "138", "100", "100|50|10|0", "20.00|12.00|5.60|4.02", "20.00||12.00|5.60|4.02", "2",
         "0/0.125 10/10 50/50 100/100"},
        {"in cubic metres an hour, the end value changed", "19", "0.11", "0.1|0.08|0.05|0.01|0",
         "20.00|16.80|12.00|5.60|4.02", "20.00|16.80|12.00|5.60|4.02", nullptr, "0/0.125 10/10 50/50 80/80 100/100"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string before = ReadBesideRecordsTable(c.unit, c.flowMax, c.flows, c.currents);
        TestSupport::RecordingAnswerer boxes;
        Platform::CPromptAnswererScope scope(&boxes);
        ASSERT_TRUE(Defaults());
        QStringList sent;
        for (int k = 0; k < 5; ++k)
            sent << Received(QString::asprintf("TavorDX.Linearization.I_%02d", k));
        EXPECT_EQ(sent.join(u'|'), QLatin1String(c.sent));

        if (c.refused)
        {
            ASSERT_NO_FATAL_FAILURE(ExpectWriteRefused(
                boxes, before,
                QStringLiteral("Rows of the linearisation table with a flow but no calibrated current: ") +
                    QLatin1String(c.refused) + QStringLiteral(".")));
            // The operator leaves the row out again: its flow and mark go.
            const QString row = QString::asprintf("_%02d", QString::fromLatin1(c.refused).toInt() - 1);
            for (const char* column : {"TavorDX.Linearization.Q", "TavorDX.Linearization.SKT"})
            {
                CHartControl* cell = TableCell(made, QLatin1String(column) + row);
                ASSERT_NE(cell, nullptr);
                cell->SetGuiValue(QString());
            }
        }
        boxes.asked.clear();
        ASSERT_TRUE(made->OpenTableWithNextWrite());
        EXPECT_TRUE(made->WriteAll(made->GetDevicePage()));
        for (const Platform::PromptRequest& box : boxes.asked)
            ADD_FAILURE() << box.text.toStdString();
        EXPECT_EQ(HeldPoints(profile), QLatin1String(c.held));

        made->SetProtectionLevel();
        made->DestroyPages();
        extension->DestroyModule(made);
        made = nullptr;
    }
}

// The record's table of another range (125 l/h, at the calculation's fractions, so that its 100
// l/h row is one of the calculation's flows) gives no current, also not its rest point's: the
// write is refused before its first command. Once the operator has measured the four rows, the
// write still asks for the rest point ("RP"): another table's rest point current never goes. With
// the rest point measured, the device holds the new measurement alone.
TEST_F(TavorDXPlugin, AnotherRangesTableGivesNoCurrentNotEvenItsRestPoints)
{
    const std::string before = ReadBesideRecordsTable("138", "125", "125|100|62.5|12.5|0", "20.00|16.80|12.00|5.60|4.02");
    TestSupport::RecordingAnswerer boxes;
    Platform::CPromptAnswererScope scope(&boxes);
    ASSERT_TRUE(Defaults());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(Received(QString::asprintf("TavorDX.Linearization.I_%02d", k)), QString()) << k;
    ASSERT_NO_FATAL_FAILURE(ExpectWriteRefused(
        boxes, before, QStringLiteral("The linearisation table holds no point with a flow and a calibrated current.")));

    // The bench's currents of the four rows.
    const char* measured[] = {"19.80", "16.70", "11.90", "5.50"};
    for (int row = 0; row < 4; ++row)
    {
        CHartControl* cell = TableCell(made, QString::asprintf("TavorDX.Linearization.I_%02d", row));
        ASSERT_NE(cell, nullptr);
        cell->SetGuiValue(QLatin1String(measured[row]));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectWriteRefused(
        boxes, before, QStringLiteral("Rows of the linearisation table with a flow but no calibrated current: RP.")));

    CHartControl* restPoint = TableCell(made, QStringLiteral("TavorDX.Linearization.I_12"));
    ASSERT_NE(restPoint, nullptr);
    restPoint->SetGuiValue(QStringLiteral("4.04"));
    boxes.asked.clear();
    ASSERT_TRUE(made->OpenTableWithNextWrite());
    EXPECT_TRUE(made->WriteAll(made->GetDevicePage()));
    for (const Platform::PromptRequest& box : boxes.asked)
        ADD_FAILURE() << box.text.toStdString();
    EXPECT_EQ(HeldPoints(profile), QStringLiteral("0/0.25 10/9.375 50/49.375 80/79.375 100/98.75"));
}

// The same record without a norm density on a device whose I/O units are already the order's: no
// write carries the I/O conversion (193), so nothing nobody calculated goes, and the write goes
// with the table; the device keeps its factor.
TEST_F(TavorDXPlugin, AValueTheCalculationDidNotGiveThatNoCommandCarriesHoldsNoWrite)
{
    host->m_data.m_Calculations[0].Substance[0].Density.NormValue = 0;
    ASSERT_NO_FATAL_FAILURE(ReadWithMeasuredCurrents());
    TestSupport::RecordingAnswerer boxes;
    Platform::CPromptAnswererScope scope(&boxes);
    ASSERT_TRUE(Defaults());
    profile.ClearEvents();
    ASSERT_TRUE(made->OpenTableWithNextWrite());
    EXPECT_TRUE(made->WriteAll(made->GetDevicePage()));
    EXPECT_TRUE(profile.EventsOf(193).empty());
    EXPECT_DOUBLE_EQ(simulator.ValueText(192, QStringLiteral("Factor")).toDouble(), 1.0);
    EXPECT_FALSE(profile.EventsOf(147).empty()) << "the table was written";
}

// A record without a norm density holds the I/O conversion factor back, and the device keeps its
// own (1). The operator types a factor into its field, the very number the device holds: that is
// the operator's choice, and the write goes with it. What a transfer holds back belongs to the
// record it came from: another record loaded after a second transfer, whose own factor is the same
// number, is written with it; its writes are not judged by the record before.
TEST_F(TavorDXPlugin, AValueTheOperatorTypesIsChosenAndWhatATransferHoldsBackGoesWithItsRecord)
{
    host->m_data.m_Calculations[0].Substance[0].Density.NormValue = 0;
    simulator.SetValueText(192, QStringLiteral("Mass Flow Unit"), QStringLiteral("73"));
    ASSERT_NO_FATAL_FAILURE(ReadWithMeasuredCurrents());
    // Another record of the same order, kept as a file: its own factor is the device's 1.
    const QString another = QDir(TestSupport::ProcessTempRoot()).filePath(QStringLiteral("another.xml"));
    QString error;
    ASSERT_EQ(host->m_data.WriteXml(another, false, false, &error), 1) << error.toStdString();
    const QString factorKey = QStringLiteral("TavorDX.PocessConditions.IOConversionFactor");
    ASSERT_EQ(host->m_data.m_Devices[0].Transmitter.GetText(factorKey).toDouble(), 1.0);

    TestSupport::RecordingAnswerer boxes;
    Platform::CPromptAnswererScope scope(&boxes);
    ASSERT_TRUE(Defaults());
    ASSERT_EQ(boxes.asked.size(), 1);
    ASSERT_TRUE(boxes.asked[0].text.contains(QStringLiteral("Conversion factor"))) << boxes.asked[0].text.toStdString();
    QLineEdit* factor = nullptr;
    for (int i = 0; i < made->GetPageCount() && !factor; ++i)
        if (const auto controls = DefaultsDataControls(made->GetPage(i)); controls.count(factorKey))
            factor = dynamic_cast<QLineEdit*>(controls.at(factorKey));
    ASSERT_NE(factor, nullptr);
    factor->selectAll();
    QTest::keyClicks(factor, QStringLiteral("1"));
    boxes.asked.clear();
    profile.ClearEvents();
    ASSERT_TRUE(made->OpenTableWithNextWrite());
    EXPECT_TRUE(made->WriteAll(made->GetDevicePage()));
    for (const Platform::PromptRequest& box : boxes.asked)
        ADD_FAILURE() << box.text.toStdString();
    EXPECT_FALSE(profile.EventsOf(193).empty()) << "the factor typed went";
    EXPECT_DOUBLE_EQ(simulator.ValueText(192, QStringLiteral("Factor")).toDouble(), 1.0);
    EXPECT_FALSE(profile.EventsOf(147).empty()) << "the table was written";

    // A second transfer holds the factor back again; then the other record is loaded.
    ASSERT_TRUE(Defaults());
    ASSERT_EQ(host->m_data.ReadXml(another, &error), 1) << error.toStdString();
    host->m_data.m_Calculations[0].Substance[0].Density.NormValue = 0.9982;
    for (int i = 0; i < made->GetPageCount(); ++i)
        made->GetPage(i)->OnAfterDataLoaded(0, 0);
    ASSERT_EQ(factor->text().toDouble(), 1.0);
    // Nothing read since the load: the write sends what the record holds, whatever the device
    // refuses of it (its list of failures goes to the log).
    HartModuleServices services = made->GetServices();
    services.unattended = [] { return true; };
    made->SetServices(services);
    simulator.SetValueText(192, QStringLiteral("Factor"), QStringLiteral("0.5"));
    profile.ClearEvents();
    ASSERT_TRUE(made->OpenTableWithNextWrite());
    made->WriteAll(made->GetDevicePage());
    EXPECT_FALSE(profile.EventsOf(193).empty()) << "the record's own factor went, not refused for the record before";
    EXPECT_DOUBLE_EQ(simulator.ValueText(192, QStringLiteral("Factor")).toDouble(), 1.0);
}
