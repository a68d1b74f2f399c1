// The four dialogs of a conversion: their look, the new substance's keys and records, the SKT
// series, the flow range's proposal, core checks and SKT limits, and the division's buttons.
#include "ConversionFixture.h"

#include "CalculationConverter.h"
#include "ChooseSktIdxDlg.h"
#include "DialogLayoutCheck.h"
#include "DlgAdjustFlowRange.h"
#include "DlgScaleSelection.h"
#include "DlgSubstanceConversion.h"
#include "DoubleFormat.h"
#include "LanguageCheck.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "TqsData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cmath>

// The converter is a member because the dialogs work with a pointer to it and it must outlive
// them. PrepareConverter replaces it, so a dialog made before such a call must not be used after
// it.
class ConversionDialogs : public ConversionFixture
{
protected:
    void SetUp() override
    {
        ConversionFixture::SetUp();
        // The dialogs here are driven by the tests themselves.
        if (m_driver)
            qApp->removeEventFilter(m_driver.get());
    }
    // A converter whose point tables and new range stand as the flow range dialog finds them.
    void PrepareConverter(int scale, int transmitter)
    {
        // Follows the order of a real conversion: the new substance is in place before the point
        // tables and the range are worked out, as both depend on its density.
        m_converter = std::make_unique<CCalculationConverter>(m_dlg.get());
        m_converter->m_convertScale = scale;
        m_converter->m_convertTransmitter = transmitter;
        m_converter->m_baseIndex = 0;
        m_converter->InitNewCalculation();
        NewSubstance(m_converter->m_newCalculation.Substance[0], m_converter->m_newCalculation.Flow[0]);
        m_converter->ConvertLinearization();
        ASSERT_EQ(m_converter->CalculateNewFlowRange(), 1);
    }
    std::unique_ptr<CCalculationConverter> m_converter;
};

// Shows each of the four dialogs once, saves a picture of it and checks for layout problems and
// cut-off captions.
TEST_F(ConversionDialogs, LookAndLayout)
{
    PrepareConverter(1, 1);
    CDlgSubstanceConversion substance(nullptr);
    // The records are set before OnInitDialog, which fills the controls from them.
    substance.m_currentSubstance = Calculation().Substance[0];
    substance.m_currentFlow = Calculation().Flow[0];
    substance.OnInitDialog();
    CChooseSktIdxDlg series(nullptr);
    CDlgAdjustFlowRange range(nullptr);
    const FlowData& flow = m_converter->m_newCalculation.Flow[0];
    range.SetRange(flow.MaxFlow.Value, flow.MinFlow, flow.MaxFlow.UnitName, m_converter.get());
    range.OnInitDialog();
    // A range with three series to show.
    CCalculationConverter rounded(m_dlg.get());
    // A second converter with nothing but a range of 1 to 10, so that the division dialog has
    // series to show while the range in m_converter stays as the range dialog was given it.
    rounded.m_newCalculation.Flow[0] = flow;
    rounded.m_newCalculation.Flow[0].MaxFlow.Value = 10.0;
    rounded.m_newCalculation.Flow[0].MinFlow = 1.0;
    CDlgScaleSelection division(nullptr, &rounded);
    division.OnInitDialog();
    const struct
    {
        QDialog* dialog;
        const char* name;
    } dialogs[] = {{&substance, "DlgSubstanceConversion"},
                   {&series, "ChooseSktIdxDlg"},
                   {&range, "DlgAdjustFlowRange"},
                   {&division, "DlgScaleSelection"}};
    for (const auto& d : dialogs)
    {
        d.dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(TestSupport::SaveScreenshot(d.dialog, QLatin1String(d.name))) << d.name;
        EXPECT_EQ(TestSupport::DialogLayoutProblems(d.dialog).join(QLatin1Char('|')).toStdString(), "") << d.name;
        EXPECT_EQ(TestSupport::ClippedCaptions(d.dialog), QStringList()) << d.name;
        d.dialog->hide();
    }
    // The base range is shown as minimum - maximum with the unit, each number with four
    // significant digits.
    EXPECT_EQ(Controls::GetDlgItemText(&range, CDlgAdjustFlowRange::IDC_RANGE),
              QStringLiteral("%1 - %2 [kg/h]")
                  .arg(FormatSignificant(flow.MinFlow, 4, true), FormatSignificant(flow.MaxFlow.Value, 4, true)));
}

TEST_F(ConversionDialogs, NewSubstanceKeysAndRecords)
{
    CDlgSubstanceConversion dialog(nullptr);
    dialog.m_currentSubstance = Calculation().Substance[0];
    dialog.m_currentFlow = Calculation().Flow[0];
    dialog.OnInitDialog();
    dialog.show();
    QApplication::processEvents();
    auto* density = Platform::FindControl<QLineEdit>(&dialog, 341);
    ASSERT_TRUE(density);
    density->setFocus();
    QApplication::processEvents();
    density->setText(QStringLiteral("850"));
    // Return moves on like Tab and reads the edit into the record; Escape does not close.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key is sent straight to the edit. Losing the focus is what shows that Return moved on,
    // and the record must have the new density by then.
    QApplication::sendEvent(density, &ret);
    QApplication::processEvents();
    EXPECT_FALSE(density->hasFocus());
    EXPECT_DOUBLE_EQ(dialog.m_currentSubstance.Density.Value, 850.0);
    // The norm value is a thousandth of the number entered: 850 becomes 0.85. It must be updated
    // together with the value.
    EXPECT_NEAR(dialog.m_currentSubstance.Density.NormValue, 0.85, 1e-12);
    EXPECT_TRUE(dialog.isVisible()) << "Return keeps the dialog open";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    // The flow range is not the dialog's: q max stays as it came.
    EXPECT_DOUBLE_EQ(dialog.m_currentFlow.MaxFlow.Value, 100.0);

    // The name and the formula go into columns of 64 and 32 characters: typing stops there.
    const QString typed = QStringLiteral("Kohlendioxid in Stickstoff, ").repeated(4);
    // The typed text has 4 x 28 = 112 characters, more than either field takes, so both limits are
    // reached.
    const struct
    {
        int id;
        int width;
    } fields[] = {{389, 64}, {365, 32}};
    for (const auto& f : fields)
    {
        auto* edit = Platform::FindControl<QLineEdit>(&dialog, f.id);
        ASSERT_TRUE(edit) << f.id;
        // With the old text selected, the first key replaces it and the result starts with the
        // typed text.
        edit->selectAll();
        for (QChar ch : typed)
        {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &key);
        }
        EXPECT_EQ(edit->text(), typed.left(f.width)) << f.id;
    }
}

// Another aggregate empties the substance fields, but the range (which has no fields here) stays:
// the converter must never hand the core a maximum flow of 0.
TEST_F(ConversionDialogs, AnAggregateChangeKeepsTheRange)
{
    const struct
    {
        const char* name;
        int aggregate;
    } cases[] = {{"gas", AGGREGATE_GAS},
                 {"water", AGGREGATE_LIQUID | AGGREGATE_STANDARD},
                 {"air", AGGREGATE_GAS | AGGREGATE_STANDARD}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDlgSubstanceConversion dialog(nullptr);
        dialog.m_currentSubstance = Calculation().Substance[0];
        dialog.m_currentFlow = Calculation().Flow[0];
        dialog.OnInitDialog();
        auto* aggregate = Platform::FindControl<QComboBox>(&dialog, 304);
        ASSERT_TRUE(aggregate);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // test emits the signal itself to run the dialog's reaction.
        aggregate->setCurrentIndex(aggregate->findData(c.aggregate));
        emit aggregate->activated(aggregate->currentIndex());
        EXPECT_EQ(dialog.m_currentSubstance.Aggregate, c.aggregate);
        EXPECT_DOUBLE_EQ(dialog.m_currentFlow.MaxFlow.Value, 100.0);
        EXPECT_DOUBLE_EQ(dialog.m_currentFlow.MinFlow, 10.0);
        EXPECT_EQ(dialog.m_currentFlow.MaxFlow.UnitName, QStringLiteral("kg/h"));
        // The norm value is checked as well as the number, since a range emptied and filled again
        // could show 100 and still have a norm value of 0.
        EXPECT_NEAR(dialog.m_currentFlow.MaxFlow.NormValue, 100.0, 1e-9) << "a mass flow in kg/h";
    }
}

TEST_F(ConversionDialogs, SearchTakesTheMediumAtOperatingConditionsAndKeepsTheRange)
{
    // Nitrogen at 20 C and 5 bar absolute, 10 m3/h: the table's density holds at these conditions,
    // so it is an operating density whatever state the gas showed before.
    CalculationData gas = Calculation();
    // SetNitrogen leaves the density reference at 1, so the 2 expected after the search shows that
    // the dialog changed it.
    CalculationTest::SetNitrogen(gas, 0, 1);
    CDlgSubstanceConversion dialog(nullptr);
    dialog.m_currentSubstance = gas.Substance[0];
    dialog.m_currentFlow = gas.Flow[0];
    dialog.OnInitDialog();
    dialog.show();
    Controls::SetDlgItemText(&dialog, 389, QStringLiteral("Stick"));
    // Has to be arranged before the click: the search opens a modal dialog, and the click returns
    // only when that one is closed. Button 1 accepts the entry offered.
    TestSupport::OnceModalShown([](QDialog* d) { Platform::FindControl<QPushButton>(d, 1)->click(); });
    Platform::FindControl<QPushButton>(&dialog, CDlgSubstanceConversion::IDC_SEARCH_NAME)->click();
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, 389), QStringLiteral("Stickstoff"));
    EXPECT_EQ(dialog.m_currentSubstance.DensityReference, 2);
    EXPECT_NEAR(dialog.m_dOperatingDensity, 0.0057545, 1e-9);
    EXPECT_DOUBLE_EQ(dialog.m_currentFlow.MaxFlow.Value, 10.0);
    EXPECT_DOUBLE_EQ(dialog.m_currentFlow.MinFlow, 1.0);
}

TEST_F(ConversionDialogs, SktSeriesChoice)
{
    const struct
    {
        const char* what;
        int entry; // -1: cancel
        int expected;
    } cases[] = {{"first", 0, 0}, {"second", 1, 1}, {"cancelled", -1, -1}};
    for (const auto& c : cases)
    {
        CChooseSktIdxDlg dialog(nullptr);
        const int entry = c.entry;
        // ChooseIndex runs the dialog modally and does not return until it closes. The timer of 0
        // ms fires once that event loop runs and then makes the choice; a rejected dialog gives
        // -1.
        QTimer::singleShot(0, &dialog, [&dialog, entry] {
            if (entry < 0)
                return dialog.reject();
            Platform::FindControl<QComboBox>(&dialog, CChooseSktIdxDlg::IDC_INDEX)->setCurrentIndex(entry);
            Platform::FindControl<QPushButton>(&dialog, 1)->click();
        });
        EXPECT_EQ(dialog.ChooseIndex(), c.expected) << c.what;
    }
}

// A new q max at once sets q min to a tenth of it, 250 giving 25. An empty, zero or negative q max
// empties q min; the cases run on one dialog, so the old proposal must really be cleared.
TEST_F(ConversionDialogs, FlowRangeProposesATenthOfQMax)
{
    PrepareConverter(1, 0);
    CDlgAdjustFlowRange dialog(nullptr);
    dialog.SetRange(80.0, 8.0, QStringLiteral("kg/h"), m_converter.get());
    dialog.OnInitDialog();
    const struct
    {
        const char* qMax;
        const char* qMin;
    } cases[] = {{"250", "25"}, {"", ""}, {"0", ""}, {"12,5", "1.25"}, {"-3", ""}};
    for (const auto& c : cases)
    {
        Controls::SetDlgItemText(&dialog, CDlgAdjustFlowRange::IDC_QMAX, QLatin1String(c.qMax));
        QString expected = QLatin1String(c.qMin);
        // The edit shows the decimal separator in use, while the table is written with a point.
        // The input 12,5 shows that a comma is read as well.
        expected.replace(QLatin1Char('.'), GetDecimalSeparator());
        EXPECT_EQ(Controls::GetDlgItemText(&dialog, CDlgAdjustFlowRange::IDC_QMIN), expected) << c.qMax;
    }
}

// CheckFlowRange asks the core about both ends of the range and returns 0 with one box as soon as
// an end draws a code. The hint about the Ru limit is expected only for code 7 at q max.
TEST_F(ConversionDialogs, FlowRangeCheckedByTheCoreUnderTheNewSubstance)
{
    PrepareConverter(1, 0);
    const QString hint = QStringLiteral("Bitte aktivieren Sie 'falls Ru kleiner als Ru-Min");
    const struct
    {
        const char* what;
        double codeAtFlow; // the flow (kg/h) whose delta carries the code
        int code;
        bool hint;
    } cases[] = {
        {"code 7 for q max", 60.0, 7, true},
        {"code 7 for q min", 6.0, 7, false},
        {"another code for q max", 60.0, 3, false},
    };
    for (const auto& c : cases)
    {
        // The range typed in belongs to the new substance, so the delta that carries the code is
        // worked out with the new density.
        const double delta = c.codeAtFlow / (m_core->Scale * NewRho());
        const int code = c.code;
        m_core->PointError = [delta, code](double d) { return std::abs(d - delta) < 1e-12 ? code : 0; };
        CDlgAdjustFlowRange dialog(nullptr);
        dialog.SetRange(60.0, 6.0, QStringLiteral("kg/h"), m_converter.get());
        ForgetBoxes();
        EXPECT_EQ(dialog.CheckFlowRange(), 0) << c.what;
        const QStringList boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1) << c.what;
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Der Eingegebene Messbereich ist nicht zulässig.\n\nUrsache:\n") +
                                        CCalculationConverter::CoreErrorText(c.code)))
            << boxes[0].toStdString();
        EXPECT_EQ(boxes[0].contains(hint), c.hint) << c.what;
    }
    // With no codes left, the same range must pass with result 1 and without a box.
    m_core->PointError = nullptr;
    CDlgAdjustFlowRange dialog(nullptr);
    dialog.SetRange(60.0, 6.0, QStringLiteral("kg/h"), m_converter.get());
    ForgetBoxes();
    EXPECT_EQ(dialog.CheckFlowRange(), 1);
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(ConversionDialogs, SktLimitsOfEveryDevicesScaleDefinition)
{
    // Device 1's definition allows SKT 0 to 200; "Klein" 20 to 50. The old marks ran SKT = q, so a
    // new flow f lies at SKT f x rho b / rho n on both point tables.
    WriteScaleDefinition(QStringLiteral("Klein"), 20.0, 50.0);
    const struct
    {
        const char* what;
        int scale;
        int transmitter;
        QString definition; // of device 2
        double maxSkt;      // where q max and q min lie
        double minSkt;
        QStringList lines;
    } cases[] = {
        {"scale above the limit of device 2", 1, 0, QStringLiteral("Klein"), 100.0, 30.0,
         {QStringLiteral("Skalen-SKT-Max=50 überschritten (100) für Gerät 2")}},
        {"transmitter above and below", 0, 1, QStringLiteral("Klein"), 100.0, 10.0,
         {QStringLiteral("Transmitter-SKT-Max=50 überschritten (100) für Gerät 2"),
          QStringLiteral("Transmitter-SKT-Min=20 unterschritten (10) für Gerät 2")}},
        {"definition missing: device skipped", 1, 1, QStringLiteral("Fehlt"), 100.0, 10.0, {}},
        {"within the limits", 1, 0, QStringLiteral("Umrechnung"), 100.0, 10.0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The points must be stored before PrepareConverter, which builds the tables that
        // CheckSktLimits reads.
        for (int device : {0, 1})
            SetLinearization(device, {100, 50, 25}, {100, 50, 25}, {20, 12, 8});
        g_data->m_Devices[1].Scale.ScaleDefinitionFile = c.definition;
        PrepareConverter(c.scale, c.transmitter);
        // The flow that lies at one unit of SKT. Multiplying by it places q max and q min at the
        // SKT wanted: 100 x perSkt is the flow at SKT 100, above the 50 of the small definition
        // and below the 200 of device 1.
        const double perSkt = NewRho() / BaseRho();
        CDlgAdjustFlowRange dialog(nullptr);
        // Hands over the converter and the unit; the zeros are replaced by the two members set
        // below.
        dialog.SetRange(0.0, 0.0, QStringLiteral("kg/h"), m_converter.get());
        dialog.m_qMax = c.maxSkt * perSkt;
        dialog.m_qMin = c.minSkt * perSkt;
        ForgetBoxes();
        EXPECT_EQ(dialog.CheckSktLimits(), c.lines.isEmpty() ? 1 : 0);
        const QStringList boxes = Boxes();
        if (c.lines.isEmpty())
        {
            EXPECT_TRUE(boxes.isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1);
        // The lines name the device counted from 1, and each line ends with a break, the last one
        // too.
        EXPECT_EQ(boxes[0], QStringLiteral("Der Eingegebene Messbereich ist nicht zulässig.\n\nUrsache:\n") +
                                c.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
}

// The boxes write to the document's security flags as they are clicked, without waiting for OK.
// The box for the delta limits is hidden at access level 0 and visible at 1 and 3.
TEST_F(ConversionDialogs, FlowRangeBoxesSwitchTheDocumentAtOnce)
{
    PrepareConverter(1, 0);
    const struct
    {
        int level;
        bool deltaVisible;
    } cases[] = {{0, false}, {1, true}, {3, true}};
    for (const auto& c : cases)
    {
        g_data->m_AccessLevel = c.level;
        g_data->m_Security.OverrideDeltaLimits = 0;
        g_data->m_Security.OverrideRuTableMin = 1;
        CDlgAdjustFlowRange dialog(nullptr);
        dialog.SetRange(80.0, 8.0, QStringLiteral("kg/h"), m_converter.get());
        dialog.OnInitDialog();
        // isVisible is true only while the window itself is shown, so the dialog must be open for
        // the check to tell the levels apart.
        dialog.show();
        auto* delta = Platform::FindControl<QCheckBox>(&dialog, CDlgAdjustFlowRange::IDC_OVERRIDE_DELTA_LIMITS);
        auto* ruMin = Platform::FindControl<QCheckBox>(&dialog, CDlgAdjustFlowRange::IDC_OVERRIDE_RU_TABLE_MIN);
        EXPECT_EQ(delta->isVisible(), c.deltaVisible) << c.level;
        EXPECT_TRUE(ruMin->isChecked());
        ruMin->click();
        EXPECT_EQ(g_data->m_Security.OverrideRuTableMin, 0);
        EXPECT_FALSE(ruMin->isChecked());
        // click works on a hidden button too, so the flag changes at level 0 as well; visibility
        // alone is what the level decides here.
        delta->click();
        EXPECT_EQ(g_data->m_Security.OverrideDeltaLimits, 1);
        EXPECT_TRUE(delta->isChecked());
    }
}

TEST_F(ConversionDialogs, DivisionNeedsAChoice)
{
    PrepareConverter(1, 0);
    m_converter->m_newCalculation.Flow[0].MaxFlow.Value = 50.0;
    m_converter->m_newCalculation.Flow[0].MinFlow = 5.0;
    CDlgScaleSelection dialog(nullptr, m_converter.get());
    dialog.OnInitDialog();
    dialog.show();
    QApplication::processEvents();
    auto* next = Platform::FindControl<QPushButton>(&dialog, 1);
    auto* tenPart = Platform::FindControl<QCheckBox>(&dialog, CDlgScaleSelection::IDC_TEN_PART);
    auto* list = Platform::FindControl<QListWidget>(&dialog, CDlgScaleSelection::IDC_SERIES_LIST);
    ASSERT_TRUE(next && tenPart && list);
    ASSERT_GT(list->count(), 0);
    // The position is valid only after the list has been shown and laid out. With a single entry
    // the first one serves instead of the second.
    const QPoint second = list->visualItemRect(list->item(list->count() > 1 ? 1 : 0)).center();
    const int secondKey = list->item(list->count() > 1 ? 1 : 0)->data(Qt::UserRole).toInt();
    // The steps build on each other: ticking the ten-part box chooses key 1 and locks the list,
    // clearing it takes the choice back, and a click beside the entries drops the series chosen
    // before. The button to go on is enabled only while a key is chosen.
    const struct
    {
        const char* what;
        std::function<void()> act;
        int selection;
        bool listEnabled;
    } steps[] = {
        {"nothing chosen", [] {}, -1, true},
        {"ten-part ticked", [tenPart] { tenPart->click(); }, 1, false},
        {"ten-part cleared", [tenPart] { tenPart->click(); }, -1, true},
        {"series clicked", [&dialog, second] { dialog.OnListClicked(second); }, secondKey, true},
        {"empty space clicked", [&dialog] { dialog.OnListClicked(QPoint(-5, -5)); }, -1, true},
    };
    for (const auto& s : steps)
    {
        s.act();
        EXPECT_EQ(dialog.m_nSelection, s.selection) << s.what;
        EXPECT_EQ(next->isEnabled(), s.selection >= 0) << s.what;
        EXPECT_EQ(list->isEnabled(), s.listEnabled) << s.what;
    }
    // The last step left no choice (-1), so accept must refuse to close, even when it is called
    // without the button.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "OK without a choice keeps the dialog open";
    // A double click chooses the entry and accepts in one go, so the key must be set by the time
    // the dialog closes.
    dialog.OnListDoubleClicked(second);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_nSelection, secondKey);
}
