// The calculation converter against the recording core, whose flow at a delta is Scale x rho x
// delta: with flows in kg/h a stored point of flow q under the base substance (rho b) sits at the
// delta q / (Scale x rho b) and takes the flow q x rho n / rho b under the new substance (rho n), so
// every expected value follows from the two densities.
#include "ConversionFixture.h"

#include "CalculationConverter.h"
#include "DoubleFormat.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "ScaleSelectionList.h"
#include "TqsData.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>

#include <cmath>
#include <set>

using ConverterPoints = QList<ConversionPoint>;

// Shared helpers for the converter tests. Expected deltas and flows come from the densities alone,
// apart from the converter's own code, so a mistake there cannot repeat itself in the expected
// values.
class CalculationConverter_ : public ConversionFixture
{
protected:
    // A converter with its base (the first calculation) and the new substance, as the steps before
    // the point tables leave it.
    void Prepare(CCalculationConverter& converter, int scale, int transmitter, double density = 800.0)
    {
        // The new substance goes in last, so that nothing InitNewCalculation puts into the new
        // record can replace it.
        converter.m_convertScale = scale;
        converter.m_convertTransmitter = transmitter;
        converter.m_baseIndex = 0;
        converter.InitNewCalculation();
        NewSubstance(converter.m_newCalculation.Substance[0], converter.m_newCalculation.Flow[0], density);
    }
    double DeltaOf(double baseFlow) const { return baseFlow / (m_core->Scale * BaseRho()); }
    // The core's scale cancels out between the two substances, which leaves the ratio of the
    // densities: at half the base density, 100 kg/h becomes 50 kg/h at the same delta.
    double NewFlowOf(double baseFlow, double density = 800.0) const { return baseFlow * NewRho(density) / BaseRho(); }
    // Writes the document to one file in the test's own folder and returns its bytes, so that two
    // states can be compared as a whole. The checks are EXPECT because googletest's ASSERT macros
    // need a function that returns void.
    QByteArray Serialised()
    {
        const QString path = m_folder->File(QStringLiteral("document.xml"));
        EXPECT_EQ(g_data->WriteXml(path, false, false), 1);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
};

// A flow that is in the table returns its point whole. Another flow gets SKT and current from the
// straight line through two points, with a delta of 0. Without a hit and with fewer than two
// points there is no line, which is reported as flow -1.
TEST(CalculationConverterInterpolation, ScaleValueAndCurrentAtAFlow)
{
    // The points are out of order, so neighbours must be found by flow and not by position. At 30,
    // halfway between 20 and 40, SKT is (200 + 300) / 2 = 250. At 5 the line from 10 to 20 rises
    // 10 per unit of flow: 100 - 5 x 10 = 50. At 50 the line from 20 to 40 rises 5: 300 + 10 x 5 =
    // 350.
    const ConverterPoints table{{40.0, 4.0, 300.0, 60.0}, {10.0, 1.0, 100.0, 20.0}, {20.0, 2.0, 200.0, 40.0}};
    const ConversionPoint none{-1.0, 0.0, 0.0, 0.0};
    const struct
    {
        const char* what;
        double flow;
        ConverterPoints table;
        ConversionPoint expected;
    } cases[] = {
        {"exact hit keeps the point", 20.0, table, {20.0, 2.0, 200.0, 40.0}},
        {"inside", 30.0, table, {30.0, 0.0, 250.0, 50.0}},
        {"below: along the two lowest", 5.0, table, {5.0, 0.0, 50.0, 10.0}},
        {"above: along the two highest", 50.0, table, {50.0, 0.0, 350.0, 70.0}},
        {"one point, other flow", 20.0, {{10.0, 1.0, 100.0, 20.0}}, none},
        {"one point, its flow", 10.0, {{10.0, 1.0, 100.0, 20.0}}, {10.0, 1.0, 100.0, 20.0}},
        {"empty table", 10.0, {}, none},
        {"zero-flow point counts below", 5.0, {{0.0, 0.0, 2.0, 0.0}, {10.0, 1.0, 12.0, 0.0}}, {5.0, 0.0, 7.0, 0.0}},
    };
    for (const auto& c : cases)
    {
        const ConversionPoint p = CCalculationConverter::InterpolateAtFlow(c.flow, c.table);
        EXPECT_DOUBLE_EQ(p.Flow, c.expected.Flow) << c.what;
        EXPECT_DOUBLE_EQ(p.Delta, c.expected.Delta) << c.what;
        EXPECT_DOUBLE_EQ(p.Skt, c.expected.Skt) << c.what;
        EXPECT_DOUBLE_EQ(p.Current, c.expected.Current) << c.what;
    }
}

// Checks both tables that ConvertLinearization builds for each device: a stored point keeps delta,
// SKT and current, and its flow alone changes, by rho n / rho b.
TEST_F(CalculationConverter_, PointsKeepTheirDeltaAndTakeTheNewSubstancesFlow)
{
    // The currents follow 4 + 16 x q / 100, for example 13.6 mA at q 60. The last entry has flow 0
    // and must not turn up in the table; device 1 gets no entries here, hence its empty second
    // table.
    SetLinearization(0, {100.0, 60.0, 20.0, 0.0}, {90.0, 50.0, 10.0, 0.0}, {20.0, 13.6, 7.2, 4.0});
    // This value gives device 1 a rest point: SKT 5 is expected as one more scale point behind the
    // others, with flow, delta and current 0.
    g_data->m_Devices[1].Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QStringLiteral("5"));
    // The core gives a code for the point at q 75: it is left out, as the zero-flow point is.
    const double refused = DeltaOf(75.0);
    // The delta is matched within 1e-12, as the converter reaches it by its own arithmetic and the
    // last bits may differ from DeltaOf.
    m_core->PointError = [refused](double delta) { return std::abs(delta - refused) < 1e-12 ? 3 : 0; };
    CCalculationConverter converter(m_dlg.get());
    Prepare(converter, 1, 1);
    converter.ConvertLinearization();

    auto point = [this](double q, double skt, double current) {
        return ConversionPoint{NewFlowOf(q), DeltaOf(q), skt, current};
    };
    const ConverterPoints scale{point(100, 100, 0), point(50, 50, 0), point(25, 25, 0)};
    ConverterPoints scaleWithRestPoint = scale;
    scaleWithRestPoint.append({0.0, 0.0, 5.0, 0.0});
    const struct
    {
        const char* what;
        const QList<ConverterPoints>& tables;
        QList<ConverterPoints> expected;
    } cases[] = {
        {"scale", converter.m_scalePoints, {scale, scaleWithRestPoint}},
        {"linearisation", converter.m_linearizationPoints,
         {{point(100, 90, 20), point(60, 50, 13.6), point(20, 10, 7.2)}, {}}},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(c.tables.size(), c.expected.size()) << c.what;
        for (int i = 0; i < c.tables.size(); ++i)
        {
            ASSERT_EQ(c.tables[i].size(), c.expected[i].size()) << c.what << " device " << i;
            for (int j = 0; j < c.tables[i].size(); ++j)
            {
                // Flow and delta are the results of multiplications and divisions and get a
                // margin; SKT and current are taken over as stored and must match.
                EXPECT_NEAR(c.tables[i][j].Flow, c.expected[i][j].Flow, 1e-9) << c.what << " " << i << "/" << j;
                EXPECT_NEAR(c.tables[i][j].Delta, c.expected[i][j].Delta, 1e-12) << c.what << " " << i << "/" << j;
                EXPECT_DOUBLE_EQ(c.tables[i][j].Skt, c.expected[i][j].Skt) << c.what << " " << i << "/" << j;
                EXPECT_DOUBLE_EQ(c.tables[i][j].Current, c.expected[i][j].Current) << c.what << " " << i << "/" << j;
            }
        }
    }
    // The limits were off for the queries and are the document's own again.
    for (const CRecordingCore::Call& call : m_core->CallsOf("SetInputVariable"))
    {
        // Setting these two variables to true switches the limits off; a false would mean the core
        // was queried with a limit still active.
        if (call.name == "OverrideDeltaLimits" || call.name == "OverrideRuTableMin")
        {
            EXPECT_TRUE(call.value.GetBool()) << call.name;
        }
    }
    EXPECT_EQ(g_data->m_Security.OverrideDeltaLimits, 0);
    EXPECT_EQ(g_data->m_Security.OverrideRuTableMin, 0);
}

// The range 10 to 100 kg/h of the base is turned into deltas, and the flows at these deltas under
// the new density form the new range. If a core call fails, the result is 0 and the range keeps
// the base's values.
TEST_F(CalculationConverter_, NewFlowRangeFollowsTheDeltasOfTheBaseRange)
{
    const struct
    {
        const char* what;
        double density;
        std::set<std::string> failing;
        int result;
    } cases[] = {
        {"oil", 800.0, {}, 1},
        {"no flow under the new substance: q min 0 too", 0.0, {}, 1},
        {"core fails", 800.0, {"CalculateSingleFlow"}, 0},
        {"delta not readable", 800.0, {"GetResultVariable:MaxMinDelta"}, 0},
    };
    for (const auto& c : cases)
    {
        m_core->failing = c.failing;
        // The two flags start with different values, so that setting both to a fixed value or
        // exchanging them instead of restoring them would show at the end of the round.
        g_data->m_Security.OverrideRuTableMin = 0;
        g_data->m_Security.OverrideDeltaLimits = 1;
        CCalculationConverter converter(m_dlg.get());
        Prepare(converter, 1, 0, c.density);
        EXPECT_EQ(converter.CalculateNewFlowRange(), c.result) << c.what;
        const FlowData& flow = converter.m_newCalculation.Flow[0];
        // Untouched after a failure; else the base range's deltas under the new density.
        const double factor = c.result ? NewRho(c.density) / BaseRho() : 1.0;
        EXPECT_NEAR(flow.MaxFlow.Value, 100.0 * factor, 1e-9) << c.what;
        EXPECT_NEAR(flow.MinFlow, 10.0 * factor, 1e-9) << c.what;
        // Restored on every path.
        EXPECT_EQ(g_data->m_Security.OverrideRuTableMin, 0) << c.what;
        EXPECT_EQ(g_data->m_Security.OverrideDeltaLimits, 1) << c.what;
    }
    EXPECT_TRUE(Boxes().filter(QStringLiteral("Kernmodul")).size() >= 1);
}

// A code returned for a point is not a failed call, so CalculateNewFlowRange reports it and still
// returns 1. The code hangs on the delta alone, whatever the substance, and is expected under two
// headings of a single box: the maximum delta and the maximum flow.
TEST_F(CalculationConverter_, CoreCodesOfTheRangeAreShownOnceAndTheConversionGoesOn)
{
    const double maxDelta = DeltaOf(100.0);
    m_core->PointError = [maxDelta](double delta) { return std::abs(delta - maxDelta) < 1e-12 ? 7 : 0; };
    CCalculationConverter converter(m_dlg.get());
    Prepare(converter, 1, 0);
    ForgetBoxes();
    EXPECT_EQ(converter.CalculateNewFlowRange(), 1);
    const QStringList boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Beim Berechnen des Durchflusses"))) << boxes[0].toStdString();
    const QString text7 = CCalculationConverter::CoreErrorText(7);
    EXPECT_EQ(boxes[0].count(QStringLiteral("max. Delta: ") + text7), 1) << boxes[0].toStdString();
    EXPECT_EQ(boxes[0].count(QStringLiteral("max. Durchfluss: ") + text7), 1) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("min. "))) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].endsWith(QLatin1Char('\n')));
}

// A key with flows makes ApplyNewScale build one result row for each flow; a key without flows
// makes it return 0 and leave the results as they were.
TEST_F(CalculationConverter_, EveryKeyOfTheDivisionListGivesItsFlows)
{
    CCalculationConverter converter(m_dlg.get());
    Prepare(converter, 1, 0);
    // A range whose division list offers three series (keys 2 to 4), the most the division
    // calculator finds for any range.
    FlowData& flow = converter.m_newCalculation.Flow[0];
    QListWidget view;
    CScaleSelectionList list;
    list.SetListView(&view);
    // Which series exist depends on the range, so a maximum that offers three of them is searched
    // for. After the break, flow and list both stand at the range found, and the expected flows
    // below rely on that.
    for (double maxFlow : {50.0, 12.0, 10.0})
    {
        flow.MaxFlow.Value = maxFlow;
        flow.MinFlow = maxFlow / 10.0;
        list.Fill(flow);
        if (list.GetCount() - 1 >= 4)
            break;
    }
    const int lastKey = list.GetCount() - 1;
    // This must stop the test, since seriesOf uses the entry found for a key without testing it.
    ASSERT_EQ(lastKey, 4) << "no range offers three series";
    const double tenth = flow.MaxFlow.Value / 10.0;
    auto seriesOf = [&list](int key) { return list.GetEntry(list.FindItem(key))->series; };
    const struct
    {
        const char* what;
        int key;
        QList<double> flows;
    } cases[] = {
        {"ten-part division", 1, {10 * tenth, 9 * tenth, 8 * tenth, 7 * tenth, 6 * tenth, 5 * tenth, 4 * tenth, 3 * tenth, 2 * tenth, tenth}},
        {"first series", 2, seriesOf(2)},
        {"second series", 3, seriesOf(3)},
        {"last series of the list", lastKey, seriesOf(lastKey)},
        {"key 5, without a series", 5, {}},
        {"manual division", 0, {}},
    };
    EXPECT_EQ(CCalculationConverter::DivisionFlows(1, 50.0, 5.0), QList<double>({50, 45, 40, 35, 30, 25, 20, 15, 10, 5}));
    for (const auto& c : cases)
    {
        // Gives each key the same start: scale type -1 and a single empty row, which a key with
        // flows must replace and a key without flows must leave.
        converter.m_newCalculation.Results.Reset();
        converter.m_newCalculation.Results.ResultData.append(ResultRow{});
        EXPECT_EQ(converter.ApplyNewScale(c.key), c.flows.isEmpty() ? 0 : 1) << c.what;
        const CalculationResults& results = converter.m_newCalculation.Results;
        if (c.flows.isEmpty())
        {
            EXPECT_EQ(results.ResultData.size(), 1) << c.what << ": nothing changed";
            EXPECT_EQ(results.ScaleType, -1) << c.what;
            continue;
        }
        EXPECT_EQ(results.ScaleType, c.key) << c.what;
        ASSERT_EQ(results.ResultData.size(), c.flows.size()) << c.what;
        for (int i = 0; i < c.flows.size(); ++i)
        {
            const ResultRow& row = results.ResultData[i];
            EXPECT_DOUBLE_EQ(row.FlowSubstance, c.flows[i]) << c.what << " " << i;
            // These flows already belong to the new substance, so the delta is worked out with the
            // new density; DeltaOf would use the base's.
            EXPECT_NEAR(row.Delta, c.flows[i] / (m_core->Scale * NewRho()), 1e-12) << c.what << " " << i;
            EXPECT_NEAR(row.AlphaSubstance, 0.5 + 0.1 * row.Delta, 1e-12) << c.what << " " << i;
        }
        EXPECT_GT(results.ResultData.first().OutputMa, results.ResultData.last().OutputMa) << c.what;
    }
}

// The old table has six points with flow and its first free entry at 6 (SKT 3.5, 3.8 mA). Behind
// the three new rows that free entry is expected at 3, while the old points 3 to 5 and the second
// free entry are cleared.
TEST_F(CalculationConverter_, LinearisationTakesTheNewRowsAndKeepsTheFirstFreeEntry)
{
    SetLinearization(0, {100, 90, 80, 70, 60, 50, 0, 0}, {95, 85, 75, 65, 55, 45, 3.5, 1}, {20, 19, 18, 17, 16, 15, 3.8, 2});
    CCalculationConverter converter(m_dlg.get());
    Prepare(converter, 0, 1);
    converter.SetCoreInputs(0);
    // Three new rows at flows 30, 20, 10 (kg/h) over a table with SKT = 2 x flow, current 4 + flow / 10
    // where it was measured; the point at 20 has no measured current and takes no part in the
    // currents (it would pull them towards 0 mA).
    for (double f : {30.0, 20.0, 10.0})
    {
        ResultRow row;
        row.FlowSubstance = f;
        row.Delta = f / (m_core->Scale * NewRho());
        converter.m_newCalculation.Results.ResultData.append(row);
    }
    // SKT at 30 lies halfway between 40 and 80, which gives 60; at 10 the line from flow 5 gives
    // 10 + 5 x 2 = 20. The currents use the points at 40 and 5 alone, a slope of 3.5 / 35 = 0.1 mA
    // per kg/h, so flow 30 gets 4.5 + 25 x 0.1 = 7. The second device has no points.
    converter.m_linearizationPoints = {{{40.0, 1.0, 80.0, 8.0}, {20.0, 1.0, 40.0, 0.0}, {5.0, 1.0, 10.0, 4.5}}, {}};
    converter.ConvertTransmitterData();
    const struct
    {
        const char* key;
        const char* expected;
    } cases[] = {
        {"Q_00", "30"},   {"Q_01", "20"},    {"Q_02", "10"},  {"Q_03", "0"},   {"Q_05", "0"}, {"Q_07", "0"},
        {"SKT_00", "60"}, {"SKT_01", "40"},  {"SKT_02", "20"}, {"SKT_03", "3.5"}, {"SKT_04", "0"}, {"SKT_07", "0"},
        // After the first free entry no current: nobody measured one there.
        {"I_00", "7"},    {"I_01", "6"},     {"I_02", "5"},   {"I_03", "3.8"}, {"I_04", ""}, {"I_07", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Value(0, QLatin1String(c.key)), QLatin1String(c.expected)) << c.key;
        // The value has to reach the transmitter's snapshot as well, or the two would disagree
        // after a conversion.
        EXPECT_EQ(g_data->m_Devices[0].Transmitter.GetSnapshotValue(QStringLiteral("TavorDX.Linearization.") +
                                                                    QLatin1String(c.key)),
                  QLatin1String(c.expected))
            << c.key << " in the snapshot";
    }
}

// The two commands: scale only (32792) and scale with transmitter (32789).
class CalculationConverterCommand : public CalculationConverter_, public testing::WithParamInterface<int>
{
};

// Runs a whole command with the dialogs answered by the driver. The new calculation is appended
// and becomes the current one, the base stays first with its type, and the scales of the devices
// are refilled and refer to the new index.
TEST_P(CalculationConverterCommand, ConvertsScalesAndPointsThemToTheNewCalculation)
{
    const int transmitter = GetParam();
    SetLinearization(1, {100, 50, 0}, {100, 50, 0}, {20, 12, 4});
    AnswerDialogs(1);
    CCalculationConverter converter(m_dlg.get());
    converter.ConvertCalculation(1, transmitter);

    EXPECT_EQ(m_driver->shown, QStringList({QStringLiteral("CDlgSubstanceConversion"), QStringLiteral("CDlgAdjustFlowRange"),
                                            QStringLiteral("CDlgScaleSelection")}));
    ASSERT_EQ(g_data->m_Calculations.size(), 2);
    const CalculationData& made = g_data->m_Calculations[1];
    EXPECT_EQ(made.Name, QStringLiteral("Umrechnung von 1"));
    EXPECT_EQ(made.Type, 2);
    EXPECT_EQ(made.NeedsRecalculation, 0);
    EXPECT_EQ(made.IsModified, 1);
    EXPECT_EQ(g_data->m_Calculations[0].Type, 1);
    EXPECT_EQ(g_data->m_CurrentCalculation, 1);
    // The flow range dialog's q max as its edit shows it: four significant digits.
    const double maxFlow = RoundSignificant(NewFlowOf(100.0), 4);
    EXPECT_DOUBLE_EQ(made.Flow[0].MaxFlow.Value, maxFlow);
    QList<double> flows;
    for (int s = 10; s >= 1; --s)
        flows.append(RoundSignificant(maxFlow / 10.0 * s, 5));
    for (int i = 0; i < g_data->m_Devices.size(); ++i)
    {
        const ScaleData& set = g_data->m_Devices[i].Scale.ScaleData[0];
        EXPECT_EQ(set.CalculationIdx, 1) << "device " << i;
        EXPECT_EQ(set.FlowValues, flows) << "device " << i;
        // The old scale ran SKT = q: the new mark at flow f sits at f x rho b / rho n.
        EXPECT_EQ(set.SktValues, QList<double>({100, 90, 80, 70, 60, 50, 40, 30, 20, 10})) << "device " << i;
    }
    // Without the transmitter the entries set at the start of the test must still be there: 100 as
    // first flow and 0 as third SKT. With it they hold the top mark of the new scale and the SKT
    // 80 of its third mark.
    EXPECT_EQ(Value(1, QStringLiteral("Q_00")), transmitter ? FormatSignificantPoint(flows[0], 0, true) : QStringLiteral("100"));
    EXPECT_EQ(Value(1, QStringLiteral("SKT_02")), transmitter ? QStringLiteral("80") : QStringLiteral("0"));
    EXPECT_TRUE(Boxes().last().contains(QStringLiteral("'Umrechnung von 1'"))) << Boxes().last().toStdString();
    EXPECT_EQ(WizardMessages(), QStringList{QStringLiteral("IDC_CONVERSION_WIZARD_CONVERSION_COMPLETE")});
}

// The number goes in as the second argument of ConvertCalculation: 0 converts the scale alone, 1
// the transmitter too.
INSTANTIATE_TEST_SUITE_P(Commands, CalculationConverterCommand, testing::Values(0, 1));

TEST_F(CalculationConverter_, AbandonedConversionLeavesTheDocumentAndClosesTheWizard)
{
    // Each way out before the document changes; the flow range dialog's two boxes are the only
    // change that stays.
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        bool flagsSwitched;
    } cases[] = {
        {"new substance cancelled", [this] { m_driver->steps.remove(QStringLiteral("CDlgSubstanceConversion")); }, false},
        {"SKT series cancelled",
         [] {
             // The second SKT series is what brings up the choice between series, which ends
             // cancelled here.
             for (DeviceEntry& device : g_data->m_Devices)
                 device.Scale.ScaleData[1].SktValues = {10.0, 5.0};
         },
         false},
        {"flow range cancelled after both boxes were clicked",
         [this] {
             // The clicks change the document at once and rejecting the dialog does not take them
             // back, so this case expects both flags at 1 afterwards.
             m_driver->steps[QStringLiteral("CDlgAdjustFlowRange")] = [](QDialog* dialog) {
                 for (int id : {CDlgAdjustFlowRange::IDC_OVERRIDE_DELTA_LIMITS, CDlgAdjustFlowRange::IDC_OVERRIDE_RU_TABLE_MIN})
                     Platform::FindControl<QCheckBox>(dialog, id)->click();
                 dialog->reject();
             };
         },
         true},
        {"division cancelled", [this] { m_driver->steps.remove(QStringLiteral("CDlgScaleSelection")); }, false},
        {"division without flows", [this] { AnswerDialogs(99); }, false},
        {"incomplete scales not continued",
         [this] {
             g_data->m_Devices[1].Scale.ScaleData[0].SktValues.clear();
             // Questions are answered with no from here on. The member is assigned in place, so
             // the prompt scope made in SetUp, which holds its address, goes on asking it.
             m_answerer = TestSupport::RecordingAnswerer(false);
         },
         false},
        {"no core", [this] { m_dlg->m_pCore.reset(); }, false},
        {"no current calculation", [] { g_data->m_CurrentCalculation = -1; }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh document, window and core, while googletest calls SetUp once for
        // the whole test. The answerer is replaced between the two calls, when no scope points to
        // it, so that a no from an earlier case does not last.
        TearDown();
        m_answerer = TestSupport::RecordingAnswerer();
        SetUp();
        AnswerDialogs(1);
        c.arrange();
        // Taken after arrange, so that the changes the case makes itself count as part of the
        // starting state.
        const QByteArray before = Serialised();
        const int calculations = static_cast<int>(g_data->m_Calculations.size());
        CCalculationConverter converter(m_dlg.get());
        converter.ConvertCalculation(1, 1);
        EXPECT_EQ(WizardMessages(), QStringList{QStringLiteral("MESSAGE_DESTROY_WIZARD")});
        EXPECT_EQ(g_data->m_Calculations.size(), calculations);
        EXPECT_EQ(g_data->m_Security.OverrideDeltaLimits, c.flagsSwitched ? 1 : 0);
        EXPECT_EQ(g_data->m_Security.OverrideRuTableMin, c.flagsSwitched ? 1 : 0);
        // The flags have just been checked on their own; they go back to 0 so that the comparison
        // shows any other change to the document.
        g_data->m_Security.OverrideDeltaLimits = 0;
        g_data->m_Security.OverrideRuTableMin = 0;
        EXPECT_EQ(Serialised(), before);
    }
}
