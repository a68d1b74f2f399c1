// The results page against a recording core: the calculation run with its series, errors, unit
// switch, damping and default series, the output currents, the message lines, the read-only
// rules, and its pictures.
#include "CalculationFixture.h"

#include "CoreTexts.h"
#include "DialogLayoutCheck.h"
#include "DoubleFormat.h"
#include "DynamicRecordSetOleDb.h"
#include "GridCtrl.h"
#include "HoverButton.h"
#include "Mirentol32Dlg.h"
#include "NormValues.h"
#include "PageResults.h"
#include "ProcessObjects.h"
#include "ProgramSettings.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "ValueTable4.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QLocale>

#include <cmath>
#include <functional>

using Controls::GetDlgItemText;

// Runs the window's own results page against the recording core, which notes each call and can be
// told to fail. The helpers read the grid, the labels and the recorded calls, so a test can
// compare what was asked, what was stored and what is shown.
class ResultsPage : public CalculationFixture
{
protected:
    void SetUp() override
    {
        CalculationFixture::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function. Without this check the
        // code below would go on with a window that may not exist.
        if (HasFatalFailure())
            return;
        // With the setting off, entering an ordinary page starts no calculation, so a test sees
        // only the calls of the run it starts. The tests of the automatic choice switch it on
        // themselves.
        g_settings->m_general.AutoSelectResultScale = false;
        m_page = &m_dlg->m_pageResults;
        m_page->setParent(m_dlg.get());
        ASSERT_TRUE(m_page->Create());
        m_page->resize(m_page->size());
    }

    CPageResults& Page() { return *m_page; }
    CGridCtrl& Grid() { return *m_page->Grid(); }
    int DataRows() { return Grid().GetRowCount() - Grid().GetFixedRowCount(); }
    // Rows are counted from 0 below the heading. Calls that go to Grid() directly have to add the
    // heading row themselves, as in i + 1.
    QString Cell(int row, int column) { return Grid().GetItemText(row + Grid().GetFixedRowCount(), column); }
    void Enter() { EXPECT_EQ(Page().OnEnterDialog(0, 0), 0); }
    // The flows (or deltas) the core was asked for, in one mode.
    std::vector<double> PointsAsked(const char* mode)
    {
        std::vector<double> points;
        // For these calls the recorded name is the mode and the value is the point. The order of
        // the calls is kept, so the tests can check the order of the rows too.
        for (const CRecordingCore::Call& call : m_core->CallsOf("CalculateSingleFlow"))
            if (call.name == mode)
                points.push_back(call.value.GetDouble());
        return points;
    }
    // Ticks or clears a check box as the operator does; Tick leaves it ticked.
    void Click(int id)
    {
        auto* box = Platform::FindControl<QAbstractButton>(&Page(), id);
        ASSERT_NE(box, nullptr) << id;
        // click() toggles the box and emits clicked(), so the page reacts and computes as it does
        // for the operator.
        box->click();
    }
    void Tick(int id)
    {
        // Clearing with setChecked() emits no clicked(), so only the click that follows counts as
        // the operator's. Thus the box ends up ticked whatever its state was before, and a test
        // can start the same run again.
        if (auto* box = Platform::FindControl<QAbstractButton>(&Page(), id))
            box->setChecked(false);
        Click(id);
    }
    const CalculationResults& Results() { return Calculation().Results; }
    QString Text(int id) { return GetDlgItemText(&Page(), id); }
    QString Line(int id) { return Platform::FindControl<CHoverButton>(&Page(), id)->GetText(); }
    bool Enabled(int id) { return Platform::FindControl(&Page(), id)->isEnabled(); }

    CPageResults* m_page = nullptr;
};

// Follows one run from the click to the end: the points sent to the core, the rows and stamps in
// the calculation, the grid and labels, and finally the packed table of the temperature
// correction.
TEST_F(ResultsPage, ATenPercentRunComputesBothSidesAndStampsTheCalculation)
{
    // Set by hand so that the run has something to clear; a flag that was 0 all along would prove
    // nothing.
    Calculation().NeedsRecalculation = 1;
    Enter();
    Click(CPageResults::IDC_TEN_PERCENT);
    ASSERT_EQ(Page().m_nSelectedScaleType, 1);
    const double N = Calculation().Flow[0].MaxFlow.NormValue;
    // Ten rows at 100 %, 90 %, ... 10 % of the normalised maximum flow.
    const std::vector<double> flows = PointsAsked("flow");
    // Ten calls for ten rows: with the same water on both sides the reference side still adds no
    // flow points of its own.
    ASSERT_EQ(flows.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(flows[i], N * (100 - 10 * i) / 100.0, 1e-9 * N) << i;
    ASSERT_EQ(Results().ResultData.size(), 10);
    const ResultRow& first = Results().ResultData[0];
    EXPECT_NEAR(first.FlowSubstance, 1000.0, 1e-6);
    // The density of the operating substance links flow and delta here: delta is the normalised
    // flow divided by 1000 times the normalised density.
    EXPECT_NEAR(first.Delta, N / (1000.0 * Calculation().Substance[0].Density.NormValue), 1e-9);
    // The same water on both sides: the reference flows equal the operating ones.
    EXPECT_NEAR(Results().ResultData[4].FlowReference, 600.0, 1e-6);
    // 4 .. 20 mA over the operating flow, the first row full scale.
    EXPECT_DOUBLE_EQ(first.OutputMa, 20.0);
    // The last row has a tenth of the first flow, so its current is 4 + 16 * 0.1 = 5.6 mA.
    EXPECT_DOUBLE_EQ(Results().ResultData[9].OutputMa, 5.6);
    // Device values of both substances, the stamps, the series.
    EXPECT_EQ(g_data->m_DeviceData.DeviceName, QStringLiteral("FAKE-1"));
    EXPECT_GT(Results().Ruppel[0], 0.0);
    EXPECT_GT(Results().Ruppel[1], 0.0);
    EXPECT_DOUBLE_EQ(Results().CoreScaleLength, 250.0);
    EXPECT_EQ(Results().ScaleType, 1);
    EXPECT_EQ(Calculation().NeedsRecalculation, 0);
    EXPECT_EQ(Calculation().SubstDbVersion, g_substanceDb->GetRevision());
    EXPECT_FALSE(Calculation().Version.isEmpty());
    // The grid and the labels show them.
    ASSERT_EQ(DataRows(), 10);
    // The columns follow the rows' values: operating flow, reference flow, output current. The
    // current has two decimals, while the flow of 1000 is written without any.
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1000"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("20.00"));
    EXPECT_EQ(Cell(9, 1), QStringLiteral("100"));
    EXPECT_TRUE(Text(CPageResults::IDC_PRESSURE_DROP).endsWith(QStringLiteral(" mBar")));
    EXPECT_TRUE(Text(CPageResults::IDC_QMAX).endsWith(Calculation().Flow[0].MaxFlow.UnitName));
    EXPECT_TRUE(Text(CPageResults::IDC_SCALE_LENGTH).endsWith(QStringLiteral(": 250.00")));
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(QLatin1Char('|')).toStdString();
    // One temperature correction of the whole table, its columns in their order.
    const auto packed = m_core->CallsOf("PerformCalculation");
    ASSERT_EQ(packed.size(), 1u);
    CVariant bytes = packed[0].value;
    ASSERT_EQ(bytes.GetType(), CVariant::Type::Bytes);
    // The table went to the core packed into bytes, so it is unpacked with the class that defines
    // its layout before the columns are compared.
    CValueTable4 table;
    table.FromVariant(&bytes);
    ASSERT_EQ(table.GetCount(), 10);
    for (int i = 0; i < 10; ++i)
    {
        const ResultRow& r = Results().ResultData[i];
        // Compared exactly and not with a tolerance, since the values are only packed and unpacked
        // and not computed again.
        EXPECT_EQ(table.m_column1[i], r.FlowSubstance);
        EXPECT_EQ(table.m_column2[i], r.FlowSubstanceCorrected);
        EXPECT_EQ(table.m_column3[i], r.FlowReferenceUncorrected);
        EXPECT_EQ(table.m_column4[i], 0.0);
    }
}

// Runs the same series in German and in English and looks into every cell for the separator of the
// other language. This also catches thousands separators: 1,000 in an English table would fail
// just like a decimal comma.
TEST_F(ResultsPage, TheTableAndItsLabelsWriteNumbersWithTheLanguagesSeparatorOnly)
{
    const struct
    {
        QLocale locale;
        QChar separator;
        QChar other;
    } languages[] = {{QLocale(QLocale::German, QLocale::Germany), QLatin1Char(','), QLatin1Char('.')},
                     {QLocale(QLocale::English, QLocale::UnitedStates), QLatin1Char('.'), QLatin1Char(',')}};
    for (const auto& language : languages)
    {
        SetNumberLocale(language.locale);
        // The locale has to be set before the run, because the run writes the cells. Tick() starts
        // one in each language although the box is already ticked the second time.
        Tick(CPageResults::IDC_TEN_PERCENT);
        ASSERT_EQ(DataRows(), 10);
        // Flows, current, delta, scale length and both alphas: one separator in every column.
        for (int row = 0; row < DataRows(); ++row)
            for (int column = 0; column < Grid().GetColumnCount(); ++column)
                EXPECT_FALSE(Cell(row, column).contains(language.other))
                    << language.separator.toLatin1() << " row " << row << " column " << column << ": "
                    << Cell(row, column).toStdString();
        // The last row's current is 5.6 mA and is written with two decimals: "5,60" in German and
        // "5.60" in English.
        EXPECT_EQ(Cell(9, 2), QStringLiteral("5") + language.separator + QStringLiteral("60"))
            << language.separator.toLatin1();
        EXPECT_TRUE(Text(CPageResults::IDC_SCALE_LENGTH).endsWith(QStringLiteral(": 250") + language.separator + QStringLiteral("00")))
            << Text(CPageResults::IDC_SCALE_LENGTH).toStdString();
        EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageResults_") + language.locale.bcp47Name()));
    }
    // The number locale outlives this test, and other tests compare texts such as "20.00", so it
    // is put back to the C locale.
    SetNumberLocale(QLocale::c());
}

// The operator may type the values in any order and leave gaps. They are sorted downwards before
// the run, so the gaps come after the positive values and the first zero ends the series.
TEST_F(ResultsPage, TheManualSeriesTakesTheTypedValuesLargestFirstUpToTheFirstZero)
{
    Enter();
    Click(CPageResults::IDC_MANUAL_INPUT);
    ASSERT_EQ(Page().m_nSelectedScaleType, 0);
    ASSERT_EQ(DataRows(), 12);
    // Every cell empty: twelve zeros. The device values are read, then the run stops.
    EXPECT_EQ(Page().RecalculateValues(), 0);
    // The device is calculated before the series is looked at. That is why the Ruppel value is
    // there although the run returned 0 and no flow point was asked for.
    EXPECT_EQ(m_core->CallsOf("CalculateSingleDevice").size(), 1u);
    EXPECT_TRUE(PointsAsked("flow").empty());
    EXPECT_GT(Results().Ruppel[0], 0.0);

    // The failed run left the grid empty: the series is shown again for typing.
    Page().TransferSeriesValues(TRUE);
    ASSERT_EQ(DataRows(), 12);
    // Drops the calls of the failed run, so that only the points of the next one are counted.
    m_core->Forget();
    // Sorted, the input gives 800, 500 and 300, with the empty cell and the -5 behind them. Three
    // points reach the core, and neither the gap after 500 nor the negative value cuts the series
    // short.
    const char* typed[] = {"500", "", "800", "-5", "300"};
    for (int i = 0; i < 5; ++i)
        Grid().SetItemText(i + 1, 0, QString::fromLatin1(typed[i]));
    EXPECT_EQ(Page().RecalculateValues(), 1);
    const double N = Calculation().Flow[0].MaxFlow.NormValue;
    const std::vector<double> flows = PointsAsked("flow");
    ASSERT_EQ(flows.size(), 3u);
    // The typed value is a share of the maximum flow of 1000, so 800 becomes 0.8 of its normalised
    // value.
    EXPECT_NEAR(flows[0], N * 0.8, 1e-9 * N);
    EXPECT_NEAR(flows[1], N * 0.5, 1e-9 * N);
    EXPECT_NEAR(flows[2], N * 0.3, 1e-9 * N);
    // The manual grid keeps twelve rows, the empty ones empty.
    ASSERT_EQ(DataRows(), 12);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("800"));
    EXPECT_EQ(Cell(3, 0), QString());
    EXPECT_EQ(Cell(3, 3), QString());
}

// Without a chosen series the run ends before the device is calculated, unlike the empty manual
// series, which still reads the device values.
TEST_F(ResultsPage, NoSeriesComputesNothing)
{
    Enter();
    Page().m_nSelectedScaleType = -1;
    EXPECT_EQ(Page().RecalculateValues(), 0);
    EXPECT_TRUE(m_core->calls.empty());
    EXPECT_EQ(DataRows(), 0);
    EXPECT_TRUE(Boxes().isEmpty());
    // A click into empty space of the list selects none.
    Page().OnSeriesListClick(-1);
    EXPECT_EQ(Page().m_nSelectedScaleType, -1);
    EXPECT_TRUE(m_core->calls.empty());
}

TEST_F(ResultsPage, ErrorsEmptyTheirRowsAndTheFirstErrorStays)
{
    // The scale-length check finds the scale too long: every reference column goes, with its text.
    m_core->ScaleLengthError = 24;
    Enter();
    Click(CPageResults::IDC_TEN_PERCENT);
    ASSERT_EQ(Results().ResultData.size(), 10);
    const QString tooLong = GetCoreErrorText(24, QStringLiteral("de"));
    EXPECT_EQ(tooLong, QStringLiteral("Skalenlänge zu groß"));
    for (int i = 0; i < 10; ++i)
    {
        const ResultRow& r = Results().ResultData[i];
        EXPECT_EQ(r.FlowReference, 0.0);
        EXPECT_EQ(r.FlowReferenceUncorrected, 0.0);
        EXPECT_EQ(r.AlphaReference, 0.0);
        EXPECT_EQ(Cell(i, 1), tooLong) << i;
        // The grid row is i + 1, because the heading takes row 0. The note colour marks a cell
        // that holds an error text in place of a number.
        EXPECT_EQ(Grid().GetItemTextColor(i + 1, 1), CPageResults::kNoteColour);
    }
    EXPECT_EQ(Results().ErrorCode, 24);
    EXPECT_TRUE(Line(CPageResults::IDC_MESSAGE).contains(tooLong));
    EXPECT_TRUE(Line(CPageResults::IDC_MESSAGE).contains(QStringLiteral("color='#ff0000'")));

    // Operating points above delta 0.75 fail: their notes name the error, the first error stays.
    m_core->ScaleLengthError = 0;
    // From now on single points fail instead of the whole reference side. The first row has a
    // delta above 0.75 and the last one does not, so both kinds are in one run.
    m_core->PointError = [](double delta) { return delta > 0.75 ? 11 : 0; };
    m_core->DeviceError = 0;
    // Failed points do not stop the run. It returns 1, and the points after them are computed.
    ASSERT_EQ(Page().RecalculateValues(), 1);
    // The 24 of the previous run is gone: each run starts without an error and then keeps the
    // first one it meets.
    EXPECT_EQ(Results().ErrorCode, 11);
    // There is one note for each row, empty where the point succeeded, so the notes can be read
    // with the row's index.
    EXPECT_EQ(Page().m_astrOperatingNotes.size(), 10);
    EXPECT_EQ(Page().m_astrOperatingNotes[0], GetCoreErrorText(11, QStringLiteral("de")));
    EXPECT_EQ(Page().m_astrOperatingNotes[9], QString());
    EXPECT_EQ(Grid().GetItemTextColor(1, 0), CPageResults::kNoteColour);
}

// A standard reference switches from l/h (2) to m³/h (7) from a first flow of 10000 on and back
// below 10; a unit that cannot be read, or that has no factor, leaves value and unit as they were.
TEST_F(ResultsPage, AStandardReferenceSwitchesItsUnitOnlyWhenTheNewUnitIsRead)
{
    const QString notSwitched = QStringLiteral("Die Durchflusseinheit %1 konnte nicht aus der Messstoff-Datenbank gelesen "
                                               "werden.\nDer Referenzdurchfluss bleibt in der Einheit \"%2\".");
    const struct
    {
        const char* name;
        // Always given in l/h, whatever unit the case starts in. The case "5 m³/h" therefore has
        // 5000 here and is read as 5 once the reference is in unit 7.
        double maxFlow;
        int unit;
        const char* change; // of the unit table before the run
        int unitAfter;
        // The first uncorrected reference flow in the unit after the run. 12000 l/h become 12 m³/h
        // after a switch and stay 12000 without one; 9999 lies just below the limit and does not
        // switch.
        double firstUncorrected;
        QString box;
    } cases[] = {
        {"12000 l/h", 12000.0, 2, "", 7, 12.0, QString()},
        {"9999 l/h", 9999.0, 2, "", 2, 9999.0, QString()},
        {"5 m³/h", 5000.0, 7, "", 2, 5000.0, QString()},
        {"m³/h not offered", 12000.0, 2, "Mirentol=0 WHERE ID=7", 2, 12000.0, notSwitched.arg(7).arg("l/h")},
        {"m³/h without factor", 12000.0, 2, "Factor_UFlowRate=0 WHERE ID=7", 2, 12000.0, notSwitched.arg(7).arg("l/h")},
        {"l/h not offered", 5000.0, 7, "Mirentol=0 WHERE ID=2", 7, 5.0, notSwitched.arg(2).arg("m³/h")},
        {"l/h without factor", 5000.0, 7, "Factor_UFlowRate=0 WHERE ID=2", 7, 5.0, notSwitched.arg(2).arg("m³/h")},
    };
    ASSERT_EQ(g_substanceDb->Open(0), S_OK);
    // Changes the unit table in the database itself, since the switch reads the new unit from
    // there. The argument is the SET part with its WHERE clause.
    const auto unitTable = [](const QString& set) {
        CDynamicRecordSetOleDb rs;
        ASSERT_TRUE(rs.Open(*g_substanceDb->GetSession(), QStringLiteral("UPDATE Key_MDB_Factor_UFlowRate SET ") + set))
            << set.toStdString();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Water(0, c.maxFlow);
        Water(1, c.maxFlow);
        // Puts the reference maximum into the unit the case starts with. The normalised values
        // depend on the unit and are worked out again right after it.
        ASSERT_EQ(g_substanceDb->ReadFlowRateUnit(c.unit, &Calculation().Flow[1].MaxFlow, true), 1);
        UpdateNormValues(&Calculation());
        // The standard flag makes the reference one whose unit may switch. Without it the flow
        // limits would have no effect.
        Calculation().Substance[1].Aggregate = AGGREGATE_LIQUID | AGGREGATE_STANDARD;
        Calculation().Results.Reset();
        m_core->Forget();
        ForgetBoxes();
        // The unit is spoilt only now, after the substances were set up, so that the run alone
        // meets the missing unit and not the preparation of the case.
        if (*c.change)
            unitTable(QString::fromUtf8(c.change));
        Enter();
        Tick(CPageResults::IDC_TEN_PERCENT);
        // Puts both units back before anything is compared. The expected unit is read from the
        // same table below, and the next case needs it whole.
        unitTable(QStringLiteral("Mirentol=-1, Factor_UFlowRate=CASE ID WHEN 7 THEN 1000 WHEN 2 THEN 1 "
                                 "ELSE Factor_UFlowRate END WHERE ID IN (2, 7)"));
        ASSERT_EQ(Results().ResultData.size(), 10);
        const PhysicalValue& referenceMax = Calculation().Flow[1].MaxFlow;
        PhysicalValue expected;
        ASSERT_EQ(g_substanceDb->ReadFlowRateUnit(c.unitAfter, &expected, true), 1);
        EXPECT_EQ(referenceMax.UnitIndex, c.unitAfter);
        EXPECT_EQ(referenceMax.UnitName, expected.UnitName);
        EXPECT_DOUBLE_EQ(referenceMax.ConversionFactor, expected.ConversionFactor);
        EXPECT_NEAR(Results().ResultData[0].FlowReferenceUncorrected, c.firstUncorrected, 1e-9);
        // The following rows come back in the unit the first one is in.
        EXPECT_NEAR(Results().ResultData[1].FlowReferenceUncorrected, c.firstUncorrected * 0.9, c.firstUncorrected * 1e-4);
        // Counts how often the core was told the conversion factor. A switch has to send the new
        // one, or the core would go on computing in the old unit while the page shows the new one.
        size_t qFactors = 0;
        for (const CRecordingCore::Call& call : m_core->CallsOf("SetInputVariable"))
            qFactors += call.name == "QFactor";
        // Twice by the inputs of the two passes, once more after a switch.
        EXPECT_EQ(qFactors, c.unitAfter != c.unit ? 3u : 2u);
        EXPECT_EQ(Boxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
    }
}

// What each failing step of the core does to a run: the computing calls and a standard device stop
// it with their box, a result that cannot be read and a refused "QFactor" warn and let it go on, a
// transmitter range that cannot be asked stops it without a box. A stopped run leaves the
// calculation needing a recalculation and the grid empty.
TEST_F(ResultsPage, EveryFailingCoreStepStopsOrWarnsAsItShould)
{
    const QString error = QStringLiteral("MIRENTOL: Fehler");
    const QString warning = QStringLiteral("MIRENTOL: Warnung");
    const QString flowFailed = QStringLiteral("Beim Berechnen des Durchflusses gab das Kernmodul einen Fehler zurück.");
    const QString tcFailed = QStringLiteral("Beim Berechnen der Temperaturkorrektur gab das Kernmodul einen Fehler zurück.");
    const QString ruppel = QStringLiteral("Die Ergebnisvariable \"Ruppel\" konnte nicht gelesen werden.");
    const QString outputRange = QStringLiteral("TQS_ElectricOutputSignal_Extra_Data");
    const struct
    {
        const char* name;
        // Puts one fault into the core or the database. The loop takes the faults of the core back
        // before each case, so exactly one is active at a time.
        std::function<void(CRecordingCore&)> arrange;
        int result;
        QStringList boxes; // caption, then text, for each box
        int referenceUnit; // after a run that went on
    } cases[] = {
        {"the device calculation fails", [](CRecordingCore& c) { c.failing = {"CalculateSingleDevice"}; }, 0,
         {error, flowFailed}, 0},
        {"a point's calculation fails", [](CRecordingCore& c) { c.failing = {"CalculateSingleFlow"}; }, 0,
         {error, flowFailed}, 0},
        {"the temperature filter fails", [](CRecordingCore& c) { c.failing = {"FilterResults"}; }, 0, {error, tcFailed}, 0},
        {"the table's temperature correction fails", [](CRecordingCore& c) { c.failing = {"PerformCalculation"}; }, 0,
         {error, tcFailed}, 0},
        {"Ruppel cannot be read on either side", [](CRecordingCore& c) { c.failing = {"GetResultVariable:Ruppel"}; }, 1,
         {warning, ruppel, warning, ruppel}, 7},
        {"the new unit's factor is refused",
         [](CRecordingCore& c) {
             // Only the factor 1000, that of m³/h, is refused. The factor 1 of l/h still goes
             // through in the inputs of both passes, so the run gets as far as the switch, warns
             // and stays in l/h.
             c.refuseInput = [](const std::string& name, const CVariant& value) {
                 return name == "QFactor" && value.GetDouble() == 1000.0;
             };
         },
         1, {warning, QStringLiteral("Der Eingabe Parameter 'QFactor' konnte nicht gesetzt werden.")}, 2},
        {"a standard device", [](CRecordingCore& c) { c.StandardDevice = true; }, 0,
         {warning, QStringLiteral("Das gewählte Gerät ist ein Standard-Gerät.\nEine Berechnung kann deshalb nicht "
                                  "durchgeführt werden.")},
         0},
        {"the transmitter's range cannot be asked",
         [&](CRecordingCore&) { ProgramSql(QStringLiteral("ALTER TABLE %1 RENAME TO Gone").arg(outputRange)); }, 0, {}, 0},
    };
    Enter();
    // A good run first, so that the grid holds ten rows and a stopped run can be seen to empty it.
    Tick(CPageResults::IDC_TEN_PERCENT);
    ASSERT_EQ(DataRows(), 10);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A standard reference whose first flow (12000 l/h) switches it to m³/h.
        Water(0, 12000.0);
        Water(1, 12000.0);
        Calculation().Substance[1].Aggregate = AGGREGATE_LIQUID | AGGREGATE_STANDARD;
        Calculation().Results.Reset();
        // Set before each run: a completed run must clear it and a stopped one must leave it at 1,
        // so that the calculation is still known to be out of date.
        Calculation().NeedsRecalculation = 1;
        m_core->failing.clear();
        m_core->refuseInput = nullptr;
        m_core->StandardDevice = false;
        ForgetBoxes();
        c.arrange(*m_core);
        EXPECT_EQ(Page().RecalculateValues(), c.result);
        QStringList boxes;
        for (const Platform::PromptRequest& box : m_answerer.asked)
            boxes << box.caption << box.text;
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(Calculation().NeedsRecalculation, c.result ? 0 : 1);
        EXPECT_EQ(DataRows(), c.result ? 10 : 0);
        if (c.result)
        {
            // Every row in the unit the reference maximum flow has.
            EXPECT_EQ(Calculation().Flow[1].MaxFlow.UnitIndex, c.referenceUnit);
            // The second row is 90 % of 12000 l/h, that is 10.8 in m³/h or 10800 in l/h. This
            // shows that the rows after the first use the same unit as the maximum flow.
            EXPECT_NEAR(Results().ResultData[1].FlowReferenceUncorrected, c.referenceUnit == 7 ? 10.8 : 10800.0, 1e-6);
        }
    }
    // The last case renamed the table of the output signals away. Being last, it could not disturb
    // another case, and the table gets its name back here.
    ProgramSql(QStringLiteral("ALTER TABLE Gone RENAME TO %1").arg(outputRange));
}

// With automatic damping the run picks the type from warning bit 0x20: 1 when it is set and 2 when
// it is not. A type chosen by hand is left as it is in both situations.
TEST_F(ResultsPage, DampingFollowsTheWarningUnlessChosenByHand)
{
    const struct
    {
        int manually;
        int warning;
        int damping;
    } cases[] = {{0, 0x20, 1}, {0, 0x00, 2}, {1, 0x20, 5}, {1, 0x00, 5}};
    Enter();
    Page().SelectSeries(1);
    for (const auto& c : cases)
    {
        g_data->m_DeviceData.DampingManually = c.manually;
        // 5 is a value that neither automatic choice gives, so the test can tell a kept type from
        // a chosen one. It is set again for each case because the run may overwrite it.
        g_data->m_DeviceData.DampingType = 5;
        m_core->DeviceWarning = c.warning;
        EXPECT_EQ(Page().RecalculateValues(), 1);
        EXPECT_EQ(g_data->m_DeviceData.DampingType, c.damping) << c.manually << " " << c.warning;
        EXPECT_EQ(Results().WarningCode, c.warning);
    }
}

// Among the computed series the one with the most values is wanted, as long as it has no more than
// the type's maximum of divisions. Entries 0 and 1 of the list are the manual and the ten-percent
// series and take no part.
TEST_F(ResultsPage, TheDefaultSeriesIsTheLongestWithinTheTypesDivisions)
{
    Enter();
    CScaleSelectionList& list = Page().SelectionList();
    ASSERT_GE(list.GetCount(), 5);
    // Gives the computed series the wanted lengths from entry 2 on. The remaining entries get 40
    // values, far over the limit of 10, so they can never be chosen.
    auto counts = [&](std::initializer_list<int> sizes) {
        int i = 2;
        for (int n : sizes)
            list.GetEntry(i++)->series = QList<double>(n, 1.0);
        for (; i < list.GetCount(); ++i)
            list.GetEntry(i)->series = QList<double>(40, 1.0);
    };
    ProgramSql(QStringLiteral("UPDATE TQS_Type_Extra_Data SET MaxScaleDivisions=10 WHERE Id=1"));
    // The sizes belong to entries 2, 3 and 4. 11 is over the limit of 10 and 9 beats 6, so entry 4
    // wins.
    counts({6, 11, 9});
    EXPECT_EQ(Page().ChooseDefaultSeries(), 4);
    // Two series of 9 values both fit, and the first of them is taken.
    counts({9, 9, 11});
    EXPECT_EQ(Page().ChooseDefaultSeries(), 2);
    // A type without a record, or with nothing that fits: the first computed series.
    counts({12, 12, 12});
    EXPECT_EQ(Page().ChooseDefaultSeries(), 2);
    // No record exists for type 99, so no limit is known. The sizes below gave entry 4 before and
    // now give entry 2.
    g_data->m_DeviceData.DeviceTypeId = 99;
    counts({6, 11, 9});
    EXPECT_EQ(Page().ChooseDefaultSeries(), 2);
}

// The automatic run needs the setting, an editable order, a calculation that is not converted and
// the first device. Each case takes one of these away and expects a core that was not called at
// all.
TEST_F(ResultsPage, EnteringChoosesAndRunsTheDefaultSeriesOnlyWhereAllowed)
{
    g_settings->m_general.AutoSelectResultScale = true;
    const struct
    {
        const char* what;
        std::function<void()> setUp;
        bool runs;
    } cases[] = {
        {"editable", [] {}, true},
        {"write-protected", [] { g_data->m_Commission.WriteProtected = 1; }, false},
        {"a converted calculation", [this] { Calculation().Type = 2; }, false},
        {"a later device", [] {
             g_data->AddDevice(nullptr);
             g_data->m_CurrentDevice = 1;
         }, false},
        {"setting off", [] { g_settings->m_general.AutoSelectResultScale = false; }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new document undoes the write protection, the calculation type and the second device
        // of the case before. The device data and both substances have to be filled in again after
        // it.
        g_data->NewDocument(false);
        g_data->m_AccessLevel = 3;
        g_data->m_DeviceData.DeviceTypeId = 1;
        g_data->m_DeviceData.DeviceDataId = 1;
        g_data->m_DeviceData.OutputSignalId = 2;
        Water(0);
        Water(1);
        // Must come before setUp(), because the last case switches the setting off there.
        g_settings->m_general.AutoSelectResultScale = true;
        c.setUp();
        m_core->Forget();
        Enter();
        EXPECT_EQ(!m_core->calls.empty(), c.runs);
        // The setting is no access rule: with it off the page computes nothing on entering but can
        // still be edited. The other cases without a run are read-only, and their calculate button
        // is disabled.
        EXPECT_EQ(Page().IsReadOnly() != 0, !c.runs && std::string(c.what) != "setting off");
        EXPECT_EQ(Enabled(CPageResults::IDC_CALCULATE), !Page().IsReadOnly());
        if (c.runs)
        {
            EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageResultsDefaultSeries")));
            // 0 is the manual series and 1 the ten-percent one, so a default series has a key of 2
            // or more.
            EXPECT_GE(Results().ScaleType, 2);
            EXPECT_FALSE(Results().ResultData.isEmpty());
            // Each list item carries the key of its series as user data, so the marked picture can
            // be compared with the series that was computed.
            EXPECT_EQ(Page().SeriesList()->currentItem()->data(Qt::UserRole).toInt(), Results().ScaleType);
        }
    }
}

TEST_F(ResultsPage, EnteringAfterAChangeSwitchesTheExtendedRangeOff)
{
    const struct
    {
        int needsRecalculation;
        int extended;
    } cases[] = {{1, 0}, {0, 1}};
    for (const auto& c : cases)
    {
        // Both cases start with the extended range on. It is switched off only when a
        // recalculation is pending, and the check box has to show the same state as the document.
        g_data->m_Security.OverrideDeltaLimits = 1;
        Calculation().NeedsRecalculation = c.needsRecalculation;
        Enter();
        EXPECT_EQ(g_data->m_Security.OverrideDeltaLimits, c.extended);
        EXPECT_EQ(Platform::FindControl<QAbstractButton>(&Page(), CPageResults::IDC_OVERRIDE_DELTA_LIMITS)->isChecked(),
                  c.extended != 0);
    }
}

TEST_F(ResultsPage, ATenPercentDeviceAlwaysShowsTheTenPercentSeries)
{
    g_data->m_DeviceData.TenPercentScale = 1;
    Enter();
    // Entering is enough here although the automatic choice is switched off in this fixture: the
    // device itself fixes the series. The list and both boxes are locked so that no other one can
    // be chosen.
    EXPECT_EQ(Results().ScaleType, 1);
    EXPECT_TRUE(Page().m_bTenPercentDivision);
    for (int id : {CPageResults::IDC_SERIES_LIST, CPageResults::IDC_MANUAL_INPUT, CPageResults::IDC_TEN_PERCENT})
        EXPECT_FALSE(Enabled(id)) << id;
    // Without a current calculation the page shows nothing and touches nothing.
    g_data->m_CurrentCalculation = -1;
    // With no current calculation there is nothing to read the values from, so the page has to
    // return early with an empty grid.
    EXPECT_EQ(Page().setData(), 1);
    EXPECT_EQ(DataRows(), 0);
}

TEST_F(ResultsPage, InputChecksWarnPerSubstanceWithItsOwnMaximumFlow)
{
    const struct
    {
        const char* what;
        std::function<void()> setUp;
        QStringList boxes;
        // 1 lets the calculation go on even when a box was shown, as for a missing density or
        // flow. 0 stops it, because without a transmitter or a calculation there is nothing to
        // compute with.
        int result;
    } cases[] = {
        {"complete", [] {}, {}, 1},
        {"no reference maximum flow", [this] { Calculation().Flow[1].MaxFlow.NormValue = 0; },
         {QStringLiteral("Im 'Referenzmessstoff' konnte der Wert für 'max. Durchfluss' nicht berechnet werden.\n"
                         "Bitte vervollständigen Sie die Daten.")},
         1},
        {"no operating density", [this] { Calculation().Substance[0].Density.NormValue = 0; },
         {QStringLiteral("Im 'Messstoff' konnte der Wert für 'Dichte' nicht berechnet werden.\n"
                         "Bitte vervollständigen Sie die Daten.")},
         1},
        {"no transmitter", [] { g_data->m_DeviceData.OutputSignalId = 0; },
         {QStringLiteral("Es ist noch kein Gerät ausgewählt worden.\nBitte konfigurieren Sie ein Gerät, bevor Sie die den Vorgang fortsetzen.")},
         0},
        {"no calculation", [] { g_data->m_CurrentCalculation = -1; },
         {QStringLiteral("Es ist keine Umrechnung ausgewählt.\nBitte wählen Sie zuerst eine Umrechnung aus.")}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case spoils one input, so all of them are put right before the next one. The
        // current calculation comes first, because Water() fills in the calculation's data.
        g_data->m_CurrentCalculation = 0;
        g_data->m_DeviceData.OutputSignalId = 2;
        Water(0);
        Water(1);
        ForgetBoxes();
        c.setUp();
        EXPECT_EQ(Page().CheckCalculationInputs(), c.result);
        EXPECT_EQ(Boxes(), c.boxes);
    }
}

// The current is 4 + 16 * flow / first flow, so the first row is full scale and also the divisor.
// The results are a local object here, and the document only supplies the transmitter.
TEST_F(ResultsPage, OutputCurrentsNeedAFirstFlowAndATransmitterRecord)
{
    CalculationResults results;
    // No rows, or a first flow of 0: no current, and nothing divided by 0.
    EXPECT_EQ(Page().LoadElectricOutputRange(&results), 1);
    InitResultRows(&results, 2);
    results.ResultData[1].FlowSubstance = 5.0;
    // The second row has a flow of 5, but the first one is still 0. The currents have to stay 0,
    // and the call still returns 1.
    EXPECT_EQ(Page().LoadElectricOutputRange(&results), 1);
    EXPECT_EQ(results.ResultData[1].OutputMa, 0.0);
    results.ResultData[0].FlowSubstance = 10.0;
    EXPECT_EQ(Page().LoadElectricOutputRange(&results), 1);
    EXPECT_DOUBLE_EQ(results.ResultData[0].OutputMa, 20.0);
    // Half of the first flow gives 4 + 16 * 5 / 10 = 12 mA.
    EXPECT_DOUBLE_EQ(results.ResultData[1].OutputMa, 12.0);
    // A transmitter without a record: every current 0.
    g_data->m_DeviceData.OutputSignalId = 99;
    EXPECT_EQ(Page().LoadElectricOutputRange(&results), 1);
    // The 20 mA of the call before must be overwritten, so that no current of another transmitter
    // is left in the rows.
    EXPECT_EQ(results.ResultData[0].OutputMa, 0.0);
}

TEST_F(ResultsPage, TheManualSeriesStoresAtMostTwelveValues)
{
    Enter();
    CScaleSelectionList& list = Page().SelectionList();
    ASSERT_GE(list.GetCount(), 3);
    QList<double> twenty;
    for (int i = 20; i >= 1; --i)
        twenty.append(i * 10.0);
    list.GetEntry(2)->series = twenty;
    // Both the list's choice and the page's series type are set, and the values are then brought
    // into the grid by hand, so all twenty rows stand there without a run.
    Page().SelectSeries(list.GetEntry(2)->key);
    Page().m_nSelectedScaleType = list.GetEntry(2)->key;
    Page().TransferSeriesValues(TRUE);
    ASSERT_EQ(DataRows(), 20);
    // Switching to manual input takes over the values that were shown, as a start for typing, but
    // the manual grid has only twelve rows.
    Click(CPageResults::IDC_MANUAL_INPUT);
    const QList<double> manual = list.GetEntry(0)->series;
    ASSERT_EQ(manual.size(), 12);
    EXPECT_EQ(manual.first(), 200.0);
    // The values fall from 200 in steps of 10, so the twelfth is 200 - 11 * 10 = 90. The eight
    // smallest are left out.
    EXPECT_EQ(manual.last(), 90.0);
    EXPECT_EQ(DataRows(), 12);
}

// Needs no window and no core, since both functions are called on the class and work on their
// arguments alone.
TEST(ResultsPageHtml, WarningCodesAndNotes)
{
    const QString de = QStringLiteral("de");
    // Builds the markup of one text. The separator between two texts is a piece of its own in
    // black, so it does not take on the colour of its neighbours.
    auto html = [](const QString& text, const char* colour) {
        return QStringLiteral("<font size='9pt' face='Arial' color='#%1'>%2</font>").arg(QLatin1String(colour), text);
    };
    const QString separator = html(QStringLiteral("; "), "000000");
    auto bit = [&](int b) { return GetCoreWarningBitText(b, de); };
    const struct
    {
        // The colour depends on the whole code and not on the single bit: 0x20 alone is yellowish,
        // but together with 0x10 it turns red too. The texts follow each other from the lowest bit
        // to the highest.
        int code;
        QString expected;
    } warnings[] = {
        {0, QString()},
        {0x20, html(bit(0x20), "aaaa00")},
        // Pressure too low and damping needed: both in the error colour.
        {0x30, html(bit(0x10), "ff0000") + separator + html(bit(0x20), "ff0000")},
        {0x01, html(bit(0x01), "ff0000")},
        {0x202, html(bit(0x02), "aaaa00") + separator + html(bit(0x200), "aaaa00")},
    };
    for (const auto& w : warnings)
        EXPECT_EQ(CPageResults::FormatWarningCodeHtml(w.code, de), w.expected) << w.code;

    const struct
    {
        // A value that is empty or reads as zero, "0.0" included, gives way to the note. Any other
        // value stays and the note follows it after a blank, as in "12.5 Fehler".
        const char* value;
        const char* note;
        const char* cell;
    } notes[] = {
        {"0", "Skalenlänge zu groß", "Skalenlänge zu groß"},
        {"", "Fehler", "Fehler"},
        {"0.0", "x", "x"},
        {"12.5", "Fehler", "12.5 Fehler"},
    };
    for (const auto& n : notes)
        EXPECT_EQ(CPageResults::NoteCellText(QString::fromUtf8(n.value), QString::fromUtf8(n.note)), QString::fromUtf8(n.cell))
            << n.value;
}

TEST_F(ResultsPage, TheChosenSeriesAloneIsFramedInBlue)
{
    // Window and page must both be shown and the events worked off before the picture is taken, or
    // the list would not have laid out its items yet.
    m_dlg->show();
    Page().show();
    Enter();
    Page().SelectSeries(3);
    QApplication::processEvents();
    QListWidget* list = Page().SeriesList();
    ASSERT_GE(list->count(), 2);
    const QImage picture = list->viewport()->grab().toImage();
    auto bluePixels = [&](int item) {
        // The item's rectangle may reach beyond the visible part of the list, so it is cut to the
        // picture before its pixels are read.
        const QRect rect = list->visualItemRect(list->item(item)) & picture.rect();
        int count = 0;
        // The loops include bottom() and right(), because in a QRect these are the last row and
        // column inside it.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += picture.pixelColor(x, y) == QColor(0, 0, 200);
        return count;
    };
    // The frame goes round the whole picture of series 3 (the list's second item).
    const int frame = bluePixels(1);
    // A line one pixel wide round the thumbnail has about 2 * (width + height) pixels. More than
    // that means all four sides were drawn; a frame cut off on one side would fall short.
    EXPECT_GT(frame, 2 * (list->iconSize().width() + list->iconSize().height()));
    EXPECT_EQ(bluePixels(0), 0);
}

TEST_F(ResultsPage, Pictures)
{
    // As the operator sees it: the page shown (the series list lays its thumbnails out when shown).
    m_dlg->show();
    Page().show();
    Enter();
    Click(CPageResults::IDC_TEN_PERCENT);
    QApplication::processEvents();
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageResults")));
    EXPECT_EQ(TestSupport::DialogLayoutProblems(&Page()), QStringList());

    // Errors and warnings in both message lines.
    m_core->ScaleLengthError = 24;
    // Together with the scale that is too long, the two warning bits fill the message lines with
    // an error and warnings at once.
    m_core->DeviceWarning = 0x30;
    Tick(CPageResults::IDC_OVERRIDE_DELTA_LIMITS);
    // Without the standard flag the reference keeps its unit in this run.
    Calculation().Substance[1].Aggregate = AGGREGATE_LIQUID;
    ASSERT_EQ(Page().RecalculateValues(), 1);
    EXPECT_TRUE(Line(CPageResults::IDC_MESSAGE).contains(QStringLiteral("Erweiterter Messbereich")));
    EXPECT_TRUE(Line(CPageResults::IDC_REF_MESSAGE).startsWith(QLatin1Char(' ')));
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageResultsErrors")));

    g_data->m_Commission.WriteProtected = 1;
    // The page takes over the write protection only on entering, so the flag alone would not
    // change the picture.
    Enter();
    EXPECT_TRUE(Page().IsReadOnly());
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageResultsReadOnly")));
}
