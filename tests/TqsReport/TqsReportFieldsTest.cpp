// The protocol's variables: golden maps of the sample order in German and English and of its
// variations, compared name by name on both database engines; the output signal's current output;
// what a fill leaves in the map; the text wrapping; and a fill in one language while another thread
// works in the program's.
#include "TqsReportFixture.h"

#include "DoubleFormat.h"

#include <QSet>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using TqsReportFixture::VariableMap;

namespace
{
// One variation of the sample: what is changed, how it is filled, and the names whose value differs
// from the English golden map (an empty value: the name is not set).
struct FillCase
{
    const char* name;
    std::function<void(CTqsData&)> change;
    bool withDocument;
    int deviceIndex;
    int withZeroRow;
    VariableMap differences;
};

// Names of the tables that need a document or a device.
const QStringList kOrderNames = {
    "V_NUMBER", "REMARKS", "DEVICETYPE", "CONE_SIZE", "CONE_TYPE", "FLOAT_SHAPE_WITHOUT_DAMP_INFO", "FLOAT_SHAPE",
    "FLOAT_MATERIAL", "SERIAL_NO", "PA_NO", "VK_NO", "POS_NO", "REVISION", "DEVICE_IDX", "DEVICE_SERIAL",
    "CREATION_DATE", "CREATION_USER", "LAST_REVISION_DATE", "USER", "FLOAT_DENS", "FLOAT_DENS_UNIT",
    "FLOAT_DIAMETER", "FLOAT_MASS", "ALPHA_RU_TABLE", "IS_FLOAT_CUSTOM", "HasMA"};
const QStringList kDeviceNames = {"FlowTable.TavormA.1", "FlowTable.TavormA.2", "FlowTable.TavorSKT.3",
                                  "IS_DOUBLE_SCALE", "FlowTable.SKASKT.1", "FlowTable.SKASKT.2",
                                  "FlowTable.SKASKT.3", "TAG_NO", "LIFETIME_SERIAL_NO"};

VariableMap Unset(const QStringList& names, VariableMap map = {})
{
    for (const QString& name : names)
        map.insert(name, QString());
    return map;
}

// The sample's zero row after its three rows (with the transmitter's current there), besides map.
VariableMap WithZeroRow(const QString& current, VariableMap map = {})
{
    map.insert(VariableMap{{"FlowTable.SubstanceFlow.4", "0.00"},
                {"FlowTable.ReferenceFlow.4", "0.0000"},
                {"FlowTable.mA.4", "4.00"},
                {"FlowTable.TavormA.4", current},
                {"FlowTable.SKASKT.4", "0"},
                {"FlowTable.SKA2SKT.1", "2"}});
    return map;
}

// The transmitter's table of the model names its flows (Q_00, ...) in the unit of the code given.
void SetTableFlows(CTqsData& data, const char* model, const QStringList& flows, const char* unit)
{
    CTqsTransmitterData& values = data.m_Devices[0].Transmitter;
    const QString prefix = QLatin1String(model) + QStringLiteral(".Linearization.");
    values.SetString(prefix + QStringLiteral("FlowUnit"), QLatin1String(unit));
    for (int k = 0; k < flows.size(); ++k)
        values.SetString(prefix + QString::asprintf("Q_%02d", k), flows[k]);
}

CalculationData SecondCalculation()
{
    CalculationData c;
    TqsReportFixture::SetSampleCalculation(c);
    c.Results.ResultData = {ResultRow{}, ResultRow{}};
    c.Results.ResultData[0].FlowSubstance = 2.25;
    c.Results.ResultData[0].FlowReference = 2.2;
    c.Results.ResultData[1].FlowSubstance = 20.0;
    c.Results.ResultData[1].FlowReference = 19.5;
    return c;
}

void MakeGases(CTqsData& data)
{
    CalculationData& c = data.m_Calculations[0];
    SubstanceData& air = c.Substance[0];
    air.Name = QStringLiteral("Luft / Air");
    air.Formula.clear();
    air.Concentration = 50.0; // without a formula not shown
    air.Aggregate = AGGREGATE_GAS;
    air.DensityReference = 1;
    air.Density.NormValue = 1.293;
    air.Pressure.NormValue = 2.026;
    air.Temperature.NormValue = 273.0;
    air.CompressibilityFactor = 1.0;
    c.Flow[0].VolumeReference = 1;
    c.Flow[0].MaxFlow.UnitIndex = 31;
    SubstanceData& nitrogen = c.Substance[1];
    nitrogen.Name = QStringLiteral("Stickstoff / Nitrogen");
    nitrogen.Formula = QStringLiteral("N2");
    nitrogen.Aggregate = AGGREGATE_GAS;
    nitrogen.CompressibilityFactor = 0.99876;
    c.Flow[1].FlowType = 1; // mass flow: the volume reference is still named
    c.Flow[1].VolumeReference = 2;
}

const QList<FillCase>& Cases()
{
    static const QList<FillCase> cases = {
        {"AsSampled", nullptr, true, 0, 0, {}},
        {"NoDocument", nullptr, false, 0, 0,
         Unset(kOrderNames + kDeviceNames, {{"WARNING_CAPTION", "Please check:"}})},
        {"DeviceOutsideTheList", nullptr, true, 4, 0,
         Unset(kDeviceNames, {{"DEVICE_IDX", "005"}, {"DEVICE_SERIAL", "123450.005"}})},
        {"ZeroRow", nullptr, true, 0, 1, WithZeroRow("20.000")},
        {"NoResultRows",
         [](CTqsData& data) { data.m_Calculations[0].Results.ResultData.clear(); }, true, 0, 1,
         Unset({"FlowTable.SubstanceFlow.2", "FlowTable.SubstanceFlow.3", "FlowTable.ReferenceFlow.2",
                "FlowTable.ReferenceFlow.3", "FlowTable.Delta.1", "FlowTable.Delta.2", "FlowTable.Delta.3",
                "FlowTable.mA.2", "FlowTable.mA.3", "FlowTable.SubstanceAlpha.1", "FlowTable.SubstanceAlpha.2",
                "FlowTable.SubstanceAlpha.3", "FlowTable.ReferenceAlpha.1", "FlowTable.ReferenceAlpha.2",
                "FlowTable.ReferenceAlpha.3", "FlowTable.TavormA.2", "FlowTable.TavorSKT.3"},
               // The table names no flow: its rest point stands after the scale's three marks.
               {{"SUB_FLOW_RANGE", "?"},
                {"REF_FLOW_RANGE", "?"},
                {"FlowTable.TavormA.1", "20.000"},
                {"FlowTable.SubstanceFlow.1", "0"},
                {"FlowTable.ReferenceFlow.1", "0"},
                {"FlowTable.mA.1", "4.00"},
                {"FlowTable.SKASKT.4", "0"},
                {"FlowTable.SKA2SKT.1", "2"}})},
        {"DoubleScale",
         [](CTqsData& data) {
             const CalculationData second = SecondCalculation();
             data.AddCalculation(&second);
             ScaleData& scale = data.m_Devices[0].Scale.ScaleData[1];
             scale.CalculationIdx = 1;
             scale.FlowValues = {2.25, 20.0};
             scale.SktValues = {5.0, 50.0};
         },
         true, 0, 1,
         {{"IS_DOUBLE_SCALE", "1"},
          {"FlowTable.SKA2SKT.1", "5.0"},
          {"FlowTable.SKA2SKT.2", "50.0"},
          {"FlowTable.SKA2SKT.3", "2"},
          {"FlowTable.SubstanceFlow2.1", "2.25"},
          {"FlowTable.SubstanceFlow2.2", "20.00"},
          {"FlowTable.SubstanceFlow2.3", "0.00"},
          {"FlowTable.ReferenceFlow2.1", "2.2"},
          {"FlowTable.ReferenceFlow2.2", "19.5"},
          {"FlowTable.ReferenceFlow2.3", "0.0"},
          {"FlowTable.SubstanceFlow.4", "0.00"},
          {"FlowTable.ReferenceFlow.4", "0.0000"},
          {"FlowTable.mA.4", "4.00"},
          {"FlowTable.TavormA.4", "20.000"},
          {"FlowTable.SKASKT.4", "0"}}},
        // A second scale starting at 0, or naming no calculation of the document, prints no second columns.
        {"SecondScaleFromZero",
         [](CTqsData& data) {
             const CalculationData second = SecondCalculation();
             data.AddCalculation(&second);
             data.m_Devices[0].Scale.ScaleData[1] = ScaleData{1, -1, {0.0, 20.0}, {5.0, 50.0}};
         },
         true, 0, 0, {{"FlowTable.SKA2SKT.1", "5.0"}, {"FlowTable.SKA2SKT.2", "50.0"}}},
        {"SecondScaleWithoutCalculation",
         [](CTqsData& data) { data.m_Devices[0].Scale.ScaleData[1] = ScaleData{7, -1, {2.25, 20.0}, {5.0}}; }, true,
         0, 0, {{"IS_DOUBLE_SCALE", "1"}, {"FlowTable.SKA2SKT.1", "5.0"}}},
        {"OverrideDeltaLimitsAlone", [](CTqsData& data) { data.m_Security.OverrideDeltaLimits = 1; }, true, 0, 0,
         {{"WARNING_CAPTION", "Please check:"}, {"WARNING_MSG", "Extended measuring range"}}},
        {"ErrorAndWarnings",
         [](CTqsData& data) {
             data.m_Security.OverrideDeltaLimits = 1;
             data.m_Calculations[0].Results.ErrorCode = 3;
             data.m_Calculations[0].Results.WarningCode = 0x001 | 0x200;
         },
         true, 0, 0,
         {{"WARNING_CAPTION", "Please check:"},
          {"ERROR_MSG", "Invalid Device-ID during calculation"},
          {"WARNING_MSG", "Temperature too low\nPressure- and temperaturelimits could \nnot be checked\n"
                          "Extended measuring range"}}},
        {"GasesWithPlainDigits", MakeGases, true, 0, 0,
         {{"NORM_FLOW_REFERENCE", "0 °C, 1.013 bar"},
          {"SUB_NAME", "Luft / Air"},
          {"SUB_DENS_REF", "normal"},
          {"SUB_DENS_OPERATIONAL", "2.586"},
          {"SUB_FLOW_REF", "normal"},
          {"SUB_COMP_FACTOR_TXT", "Compr. factor"},
          {"SUB_COMP_FACTOR_SEP", ":"},
          {"SUB_COMP_FACTOR", "1.0"},
          {"REF_NAME", "Stickstoff / Nitroge..."},
          {"REF_DENS_REF", "operating"},
          {"REF_FLOW_TYPE", "Mass flow"},
          {"REF_FLOW_REF", "operating"},
          {"REF_COMP_FACTOR_TXT", "Compr. factor"},
          {"REF_COMP_FACTOR_SEP", ":"},
          {"REF_COMP_FACTOR", "0.9988"},
          {"FLOAT_DENS_UNIT", "g/cm3"}}},
        {"ModifiedByTheUser",
         [](CTqsData& data) {
             data.m_Calculations[0].IsModified = 1;
             data.m_DeviceData.DampingType = 2;
             data.m_DeviceData.UseStandardData = 1;
             data.m_DeviceData.OutputSignalId = 2; // no current output
         },
         true, 0, 0,
         Unset({"IS_FLOAT_CUSTOM", "HasMA"}, {{"LAST_REVISION_DATE", "{today}"},
                                                {"USER", "carl"},
                                                {"FLOAT_SHAPE", "Ball float"}})},
        // A current nobody measured (the 0.0 an earlier load filled in, under the model or under
        // "TEMP.") prints no current; a measured one beside it still does.
        {"CurrentsNobodyMeasured",
         [](CTqsData& data) {
             CTqsTransmitterData& values = data.m_Devices[0].Transmitter;
             values.SetString(QStringLiteral("TavorDX.Linearization.I_00"), QStringLiteral("0.0"));
             values.SetString(QStringLiteral("TEMP.Linearization.I_01"), QStringLiteral("0"));
             values.SetString(QStringLiteral("TavorDX.Linearization.I_02"), QStringLiteral("0.0"));
         },
         true, 0, 0, Unset({"FlowTable.TavormA.1"}, {{"FlowTable.TavormA.2", "5.700"}})},
        // The transmitter's table is printed against the flows its rows were measured at: a row
        // prints its current and mark on the calculation's row of its flow (1.5, 10, 100.25 l/h),
        // read in the unit the table stores, wherever it stands; its rest point on the zero row. A
        // table with a row at another flow (another range) prints none of its rows and no rest
        // point, nor does a table that does not state its unit; one written shorter or with a row
        // left out prints the rows it has.
        {"ATableAtOtherFlows",
         [](CTqsData& data) { SetTableFlows(data, "TavorDX", {"300.0", "200.0", "100.0", "0.0"}, "138"); }, true, 0, 1,
         Unset({"FlowTable.TavormA.1", "FlowTable.TavormA.2", "FlowTable.TavorSKT.3", "FlowTable.TavormA.4"},
               WithZeroRow(QString()))},
        {"ATableOfAnotherRangeSharingTwoFlows",
         [](CTqsData& data) { SetTableFlows(data, "TavorDX", {"1.5", "10.0", "50.0", "0.0"}, "138"); }, true, 0, 1,
         Unset({"FlowTable.TavormA.1", "FlowTable.TavormA.2", "FlowTable.TavorSKT.3", "FlowTable.TavormA.4"},
               WithZeroRow(QString()))},
        {"ATableThatDoesNotStateItsUnit",
         [](CTqsData& data) { SetTableFlows(data, "TavorDX", {"1.5", "10.0", "100,25", "0.0"}, ""); }, true, 0, 1,
         Unset({"FlowTable.TavormA.1", "FlowTable.TavormA.2", "FlowTable.TavorSKT.3", "FlowTable.TavormA.4"},
               WithZeroRow(QString()))},
        {"ATableThatFitsTheRows",
         [](CTqsData& data) { SetTableFlows(data, "TavorDX", {"1.5", "10.0", "100,25", "0.0"}, "138"); }, true, 0, 1,
         WithZeroRow("20.000")},
        {"ATableInCubicMetresAnHour",
         [](CTqsData& data) { SetTableFlows(data, "TavorDX", {"0.0015", "0.01", "0.10025", "0"}, "19"); }, true, 0, 1,
         WithZeroRow("20.000")},
        {"ATableWrittenShorter",
         [](CTqsData& data) {
             SetTableFlows(data, "TavorDX", {"1.5", "10.0", "0.0"}, "138");
             CTqsTransmitterData& values = data.m_Devices[0].Transmitter;
             values.SetString(QStringLiteral("TavorDX.Linearization.I_02"), QStringLiteral("4.02"));
             values.SetString(QStringLiteral("TavorDX.Linearization.SKT_02"), QStringLiteral("3.5"));
         },
         true, 0, 1,
         Unset({"FlowTable.TavorSKT.3"}, WithZeroRow("4.02", {{"FlowTable.TavorSKT.4", "3.5"}}))},
        // The operator left the middle row out: the device holds the two others and the rest point.
        {"ATableWithAMiddleRowLeftOut",
         [](CTqsData& data) {
             SetTableFlows(data, "TavorDX", {"1.5", "100.25", "0.0"}, "138");
             CTqsTransmitterData& values = data.m_Devices[0].Transmitter;
             values.SetString(QStringLiteral("TavorDX.Linearization.I_01"), QStringLiteral("19.900"));
             values.SetString(QStringLiteral("TavorDX.Linearization.SKT_01"), QStringLiteral("99"));
             values.SetString(QStringLiteral("TavorDX.Linearization.I_02"), QStringLiteral("4.02"));
             values.SetString(QStringLiteral("TavorDX.Linearization.SKT_02"), QStringLiteral("3.5"));
         },
         true, 0, 1,
         Unset({"FlowTable.TavormA.2"}, WithZeroRow("4.02", {{"FlowTable.TavormA.3", "19.900"},
                                                              {"FlowTable.TavorSKT.3", "99"},
                                                              {"FlowTable.TavorSKT.4", "3.5"}}))},
        // A TavorB keeps its set points falling, in the device's order, the rest point right after.
        {"ATavorBTable",
         [](CTqsData& data) {
             CTqsTransmitterData& values = data.m_Devices[0].Transmitter;
             values.Clear(true);
             SetTableFlows(data, "TavorB", {"100.25", "10.0", "1.5", "0.0"}, "138");
             const char* currents[] = {"20.00", "5.60", "4.24", "4.00"};
             const char* marks[] = {"100", "55.5", "10", "0"};
             for (int k = 0; k < 4; ++k)
             {
                 values.SetString(QString::asprintf("TavorB.Linearization.I_%02d", k), QLatin1String(currents[k]));
                 values.SetString(QString::asprintf("TavorB.Linearization.SKT_%02d", k), QLatin1String(marks[k]));
             }
         },
         true, 0, 1,
         WithZeroRow("4.00", {{"FlowTable.TavormA.1", "4.24"},
                              {"FlowTable.TavormA.2", "5.60"},
                              {"FlowTable.TavormA.3", "20.00"},
                              {"FlowTable.TavorSKT.1", "10"},
                              {"FlowTable.TavorSKT.2", "55.5"},
                              {"FlowTable.TavorSKT.3", "100"},
                              {"FlowTable.TavorSKT.4", "0"}})},
        // The model's table is read alone: a current its row lacks is none, whatever the working
        // copy holds for that row.
        {"TheModelsTableAlone",
         [](CTqsData& data) {
             data.m_Devices[0].Transmitter.SetString(QStringLiteral("TavorDX.Linearization.I_01"), QString());
         },
         true, 0, 0, Unset({"FlowTable.TavormA.2"})},
        // A table without flows stands where the calibration points put it: the scale's two marks,
        // then the rest point; the calculation's third row has no mark and no current.
        {"ATableWithoutFlowsHasItsRestPointAfterTheMarks",
         [](CTqsData& data) {
             data.m_Devices[0].Scale.ScaleData[0].SktValues = {10.0, 55.5};
             data.m_Devices[0].Transmitter.SetString(QStringLiteral("TavorDX.Linearization.I_02"), QStringLiteral("4.02"));
         },
         true, 0, 1,
         Unset({"FlowTable.TavorSKT.3", "FlowTable.SKASKT.4"},
               WithZeroRow("4.02", {{"FlowTable.TavorSKT.4", "87.5"}, {"FlowTable.SKASKT.3", "0"}}))},
        {"NoRevisionsUnknownOutputSignal",
         [](CTqsData& data) {
             SecurityData::ClearRevisions(&data.m_Security);
             data.m_DeviceData.OutputSignalId = 99;
         },
         true, 0, 0,
         // A record never stamped prints no date (not the empty date's day in 1899).
         {{"CREATION_DATE", ""},
          {"CREATION_USER", ""},
          {"LAST_REVISION_DATE", ""},
          {"USER", "carl"}}},
    };
    return cases;
}

// Every name any case expects, so that each comparison also sees the names that must stay unset.
QStringList AllNames()
{
    QSet<QString> names;
    for (const char* golden : {"document_de", "document_en"})
        for (const QString& name : TqsReportFixture::ReadGolden(QLatin1String(golden)).keys())
            names.insert(name);
    for (const FillCase& c : Cases())
        for (const QString& name : c.differences.keys())
            names.insert(name);
    names.insert(QStringLiteral("FlowTable.SubstanceFlow.0"));
    names.insert(QStringLiteral("FlowTable.TavormA.0"));
    QStringList sorted = names.values();
    sorted.sort();
    return sorted;
}

QString Placeholders(QString value)
{
    value.replace(QStringLiteral("{today}"),
                  TqsReportFixture::ProtocolDate(QDate::currentDate(), QStringLiteral("en")));
    return value;
}

void ExpectVariables(const CReportDocument& report, const VariableMap& expected, const char* what)
{
    for (const QString& name : AllNames())
        EXPECT_EQ(report.GetVariable(name), expected.value(name)) << what << ": " << qPrintable(name);
}
} // namespace

class TqsReportFields : public TqsReportDb
{
};

TEST_P(TqsReportFields, SampleInGermanAndEnglish)
{
    CTqsData data;
    TqsReportFixture::SetSampleDocument(data);
    for (const char* language : {"de", "en"})
    {
        CTqsReport report(&m_programDb, &m_substanceDb);
        report.FillFields(&data, &data.m_Calculations[0], 0, QLatin1String(language), 0);
        ExpectVariables(report, TqsReportFixture::ReadGolden(QStringLiteral("document_") + QLatin1String(language)),
                        language);
        EXPECT_EQ(report.GetRowCount(QStringLiteral("FlowTable.SubstanceFlow")), 3);
    }
    EXPECT_EQ(m_app->App().GetLanguage(), QStringLiteral("de")) << "the program's language stays";
}

TEST_P(TqsReportFields, VariationsOfTheSample)
{
    for (const FillCase& c : Cases())
    {
        CTqsData data;
        TqsReportFixture::SetSampleDocument(data);
        if (c.change)
            c.change(data);
        m_substanceDb.SetReplaceSuperscripts(QLatin1String(c.name) == QLatin1String("GasesWithPlainDigits"));
        CTqsReport report(&m_programDb, &m_substanceDb);
        report.FillFields(c.withDocument ? &data : nullptr, &data.m_Calculations[0], c.deviceIndex,
                          QStringLiteral("en"), c.withZeroRow);
        VariableMap expected = TqsReportFixture::ReadGolden(QStringLiteral("document_en"));
        for (auto it = c.differences.constBegin(); it != c.differences.constEnd(); ++it)
            if (it.value().isEmpty())
                expected.remove(it.key());
            else
                expected.insert(it.key(), Placeholders(it.value()));
        ExpectVariables(report, expected, c.name);
    }
}

// The output signal's current output: a record with a maximum current, a record without one, no
// record, and a query that cannot run.
TEST_P(TqsReportFields, CurrentOutputOfTheOutputSignal)
{
    CTqsData data;
    TqsReportFixture::SetSampleDocument(data);
    const struct
    {
        int outputSignal;
        const char* hasMA;
    } table[] = {{1, "1"}, {2, ""}, {99, "1"}, {-1, "1"}};
    for (const auto& row : table)
    {
        data.m_DeviceData.OutputSignalId = row.outputSignal;
        CTqsReport report(&m_programDb, &m_substanceDb);
        report.FillFields(&data, &data.m_Calculations[0], 0, QStringLiteral("de"), 0);
        EXPECT_EQ(report.GetVariable(QStringLiteral("HasMA")), QLatin1String(row.hasMA)) << row.outputSignal;
    }
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE [TQS_ElectricOutputSignal_Extra_Data]")));
    data.m_DeviceData.OutputSignalId = 2;
    CTqsReport report(&m_programDb, &m_substanceDb);
    report.FillFields(&data, &data.m_Calculations[0], 0, QStringLiteral("de"), 0);
    EXPECT_EQ(report.GetVariable(QStringLiteral("HasMA")), QStringLiteral("1")) << "a failing query";
    // An output-signal id is a number bound to the query, never SQL text: the table is still there
    // for the catalogue texts.
    EXPECT_EQ(report.GetVariable(QStringLiteral("DEVICETYPE")), QStringLiteral("Schwebekörper-Durchflussmesser"));
}

MIRENTOL_DB_ENGINES(TqsReportFields);

// A fill sets and removes only its own variables: the caller's stay, and a second fill keeps what
// the first set and the second does not touch.
TEST(TqsReportMap, FillsLeaveOtherVariables)
{
    TqsReportFixture::CTestApp app;
    CTqsData data;
    TqsReportFixture::SetSampleDocument(data);
    CTqsReport report;
    report.SetVariable(QStringLiteral("FlowTable.SubstanceFlow.9"), QStringLiteral("stale"));
    report.SetVariable(QStringLiteral("SUB_DENS_REF"), QStringLiteral("stale"));
    report.SetVariable(QStringLiteral("CUSTOMER"), QStringLiteral("Muster GmbH"));
    report.FillFields(&data, &data.m_Calculations[0], 0, QStringLiteral("de"), 0);
    EXPECT_EQ(report.GetVariable(QStringLiteral("FlowTable.SubstanceFlow.9")), QStringLiteral("stale"));
    EXPECT_EQ(report.GetVariable(QStringLiteral("CUSTOMER")), QStringLiteral("Muster GmbH"));
    EXPECT_EQ(report.GetVariable(QStringLiteral("SUB_DENS_REF")), QString()) << "set empty for a liquid: removed";
    EXPECT_EQ(report.GetVariable(QStringLiteral("DEVICETYPE")), QStringLiteral("?")) << "no program database";
    EXPECT_EQ(report.GetVariable(QStringLiteral("HasMA")), QStringLiteral("1"));
    EXPECT_EQ(report.GetVariable(QStringLiteral("FLOAT_DENS_UNIT")), QStringLiteral("g/cm³"));

    report.FillFields(nullptr, &data.m_Calculations[0], 0, QStringLiteral("de"), 0);
    EXPECT_EQ(report.GetVariable(QStringLiteral("PA_NO")), QStringLiteral("123450")) << "not filled without document";
    EXPECT_EQ(report.GetVariable(QStringLiteral("WARNING_CAPTION")), QStringLiteral("Bitte Prüfen:"));

    // Without a calculation nothing is filled; FillFromData takes the current calculation and device.
    CTqsReport empty;
    empty.FillFields(&data, nullptr, 0, QStringLiteral("de"), 0);
    EXPECT_EQ(empty.GetVariable(QStringLiteral("CALC_NAME")), QString());
    data.m_CurrentCalculation = -1;
    empty.FillFromData(&data, QStringLiteral("de"), 0);
    EXPECT_EQ(empty.GetVariable(QStringLiteral("CALC_NAME")), QString());
    data.m_CurrentCalculation = 0;
    data.AddDevice(nullptr);
    data.m_CurrentDevice = 1;
    empty.FillFromData(&data, QStringLiteral("en"), 1);
    EXPECT_EQ(empty.GetVariable(QStringLiteral("DEVICE_SERIAL")), QStringLiteral("123450.002"));
    EXPECT_EQ(empty.GetVariable(QStringLiteral("FlowTable.mA.4")), QStringLiteral("4.00"));
    EXPECT_EQ(empty.GetVariable(QStringLiteral("Language")), QStringLiteral("en"));
}

TEST(TqsReportWrapText, Lines)
{
    const QString fifty(50, QLatin1Char('x'));
    const QString forty(40, QLatin1Char('a'));
    const struct
    {
        QString text;
        int width;
        QString wrapped;
    } table[] = {
        {fifty, 40, QString(40, QLatin1Char('x')) + QLatin1Char('\n') + QString(10, QLatin1Char('x'))},
        {QStringLiteral("short text  \n "), 40, QStringLiteral("short text")},
        {QString(), 40, QString()},
        // A space at the width stays on the line: width + 1 characters before the line feed.
        {forty + QStringLiteral(" bbb"), 40, forty + QStringLiteral(" \nbbb")},
        // Broken at the last space within the width, which stays before the line feed.
        {QStringLiteral("Pressure too high and more words to wrap here"), 20,
         QStringLiteral("Pressure too high \nand more words to \nwrap here")},
        // A line feed of the text ends a line and starts the count anew.
        {QStringLiteral("one\n") + fifty, 40,
         QStringLiteral("one\n") + QString(40, QLatin1Char('x')) + QLatin1Char('\n') + QString(10, QLatin1Char('x'))},
        // The first character of a line is never looked at: a leading space does not break.
        {QStringLiteral(" abcdef"), 3, QStringLiteral(" ab\ncde\nf")},
        {QStringLiteral("abc def"), 0, QStringLiteral("abc def")},
        {QStringLiteral("abc def  "), -5, QStringLiteral("abc def")},
    };
    for (const auto& row : table)
        EXPECT_EQ(CTqsReport::WrapText(row.text, row.width), row.wrapped)
            << qPrintable(row.text) << " / " << row.width;
}

// A protocol filled in English while the program works in German: the filling thread sees English
// texts and numbers, the other thread German ones, all the time.
TEST(TqsReportLanguage, FillBesideAnotherThread)
{
    TqsReportFixture::CTestApp app;
    ASSERT_EQ(app.App().GetLanguage(), QStringLiteral("de"));
    CTqsData data;
    TqsReportFixture::SetSampleDocument(data);
    std::atomic<bool> done{false};
    std::atomic<int> germanMismatches{0};
    std::atomic<int> germanRounds{0};
    std::thread german([&] {
        while (!done.load())
        {
            if (FormatSignificant(1.5, -1, false) != QStringLiteral("1,5") ||
                GetAppString(134) != QStringLiteral("Massedurchfluss"))
                ++germanMismatches;
            ++germanRounds;
        }
    });
    // The fills run beside the other thread's rounds: on a busy machine it may start late.
    while (germanRounds.load() == 0)
        std::this_thread::yield();
    int englishMismatches = 0;
    for (int i = 0; i < 200; ++i)
    {
        CTqsReport report;
        report.FillFields(&data, &data.m_Calculations[0], 0, QStringLiteral("en"), 1);
        if (report.GetVariable(QStringLiteral("SUB_FLOW_RANGE")) != QStringLiteral("1.5 ... 100.25") ||
            report.GetVariable(QStringLiteral("SUB_FLOW_TYPE")) != QStringLiteral("Volume flow") ||
            report.GetVariable(QStringLiteral("FlowTable.mA.4")) != QStringLiteral("4.00"))
            ++englishMismatches;
    }
    done = true;
    german.join();
    EXPECT_EQ(englishMismatches, 0);
    EXPECT_EQ(germanMismatches.load(), 0) << "of " << germanRounds.load() << " rounds";
    EXPECT_GT(germanRounds.load(), 0);
    EXPECT_EQ(app.App().GetLanguage(), QStringLiteral("de"));
}
