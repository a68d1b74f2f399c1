// The substance page on its own, on the program's process-wide objects and the default
// catalogues: which record it shows and writes, the change flags, the aggregate rule, read-only
// states, the lookups, the warnings, the keys, and its picture.
#include "CalculationFixture.h"
#include "ShellFixture.h"
#include "StandalonePageFixture.h"

#include "ControlsLanguage.h"
#include "DialogLayoutCheck.h"
#include "DisplayNumber.h"
#include "DoubleFormat.h"
#include "Mirentol32App.h"
#include "NormValues.h"
#include "MessageBeep.h"
#include "PageSubstance.h"
#include "ProcessObjects.h"
#include "ProgramSettings.h"
#include "SelectSubstanceDlg.h"
#include "SubstanceControls.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "UnitComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace ShellTest;
using Controls::GetDlgItemText;
using Controls::SetDlgItemText;
using SubstanceUi::SelectData;
using SubstanceUi::SelectedData;

class SubstancePage : public StandalonePage<CPageSubstance>
{
protected:
    void SetUp() override
    {
        StandalonePage::SetUp();
        // As at start-up: the data link beside the program names the program database, so the
        // substance database file serves.
        ASSERT_EQ(g_substanceDb->Open(1), S_OK) << g_substanceDb->GetErrorText().toStdString();
        g_data->NewDocument(false);
    }

    CPageSubstance& Page() { return GetPage(); }
    CalculationData& Calculation(int i = 0) { return g_data->m_Calculations[i]; }
    // The main window's activation of the page for "Substance" (0) or "Reference" (1).
    void Enter(int substance)
    {
        Page().m_nRequestedSubstance = substance;
        EXPECT_EQ(Page().OnEnterDialog(0, 0), 0);
    }
    QComboBox* List(int id) { return Platform::FindControl<QComboBox>(&Page(), id); }
    bool Shown(int id) { return !Platform::FindControl(&Page(), id)->isHidden(); }
    bool Enabled(int id) { return Platform::FindControl(&Page(), id)->isEnabled(); }
    // The operator confirms an entry of a list.
    void Choose(int id, int data)
    {
        QComboBox* list = List(id);
        const int index = SelectData(list, data);
        ASSERT_GE(index, 0) << id << " " << data;
        emit list->activated(index);
    }
    // Nitrogen at 20 °C and 5 bar absolute, 10 m³/h in operating state.
    void OperatingGas()
    {
        CalculationTest::SetNitrogen(Calculation(), 0, 2);
        Calculation().Substance[0].Formula = QStringLiteral("N2");
    }
};

TEST_F(SubstancePage, ShowsAndWritesTheRequestedRecord)
{
    OperatingGas();
    Enter(0);
    EXPECT_EQ(Text(389), "Stickstoff");
    EXPECT_EQ(Text(341), "1.2506");
    EXPECT_EQ(SelectedData(List(343)), 29);
    for (int id : {419, 421, 420, 422, 516, 495, 455, 498})
        EXPECT_TRUE(Shown(id)) << id;
    EXPECT_FALSE(Shown(CPageSubstance::IDC_FLOW_UNIT_LABEL));
    SetText(341, QStringLiteral("1.3"));
    SetText(419, QStringLiteral("12"));
    EXPECT_EQ(Leave(), 0);
    CalculationData& c = Calculation();
    EXPECT_EQ(c.Substance[0].Density.Value, 1.3);
    EXPECT_EQ(c.Flow[0].MaxFlow.Value, 12.0);
    // The reference flows over the same range in its own unit.
    EXPECT_EQ(c.Flow[1].MaxFlow.Value, 12.0);
    EXPECT_EQ(c.Flow[1].MinFlow, 1.0);
    EXPECT_EQ(c.Flow[1].MaxFlow.UnitIndex, 2);
    EXPECT_EQ(c.NeedsRecalculation, 1);
    EXPECT_EQ(c.IsModified, 1);
    // The I/O conversion follows the flow unit (m³/h of a gas).
    EXPECT_GT(c.IoConversionFactor, 0.0);

    // The reference: the flow unit with its label, no range, no clearing.
    c.NeedsRecalculation = 0;
    Enter(1);
    EXPECT_EQ(Text(389), "Wasser / Water");
    for (int id : {419, 421, 420, 422, 516, 495, 455, 498})
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_TRUE(Shown(CPageSubstance::IDC_FLOW_UNIT_LABEL));
    EXPECT_TRUE(Shown(418));
    EXPECT_TRUE(Enabled(418));
    // The request changes before the page is left: what was shown is written where it came from.
    Page().m_nRequestedSubstance = 0;
    EXPECT_EQ(Leave(), 0);
    EXPECT_EQ(c.Substance[0].Name, "Stickstoff");
    EXPECT_EQ(c.Substance[0].Density.Value, 1.3);
    EXPECT_EQ(c.Substance[1].Name, "Wasser / Water");
    EXPECT_EQ(c.NeedsRecalculation, 0);
    Enter(0);
    EXPECT_EQ(Text(389), "Stickstoff");
}

TEST_F(SubstancePage, OnlyDataOfTheCalculationSetTheFlags)
{
    OperatingGas();
    const struct
    {
        int id;
        const char* text;
        bool flags;
    } cases[] = {
        {389, "Stickstoff 5.0", false},
        {365, "N2 (rein)", false},
        {341, "1.3", true},
        {466, "25", true},
        {320, "0.95", true},
    };
    for (const auto& c : cases)
    {
        CalculationData& calculation = Calculation();
        calculation.NeedsRecalculation = 0;
        calculation.IsModified = 0;
        Enter(0);
        SetText(c.id, QString::fromUtf8(c.text));
        EXPECT_EQ(Leave(), 0);
        EXPECT_EQ(calculation.NeedsRecalculation, c.flags ? 1 : 0) << c.id;
        EXPECT_EQ(calculation.IsModified, c.flags ? 1 : 0) << c.id;
    }
    EXPECT_EQ(Calculation().Substance[0].Name, "Stickstoff 5.0");
    EXPECT_EQ(Calculation().Substance[0].Formula, "N2 (rein)");
}

TEST_F(SubstancePage, GasForTheFirstCalculationClearsTheDeviceChoice)
{
    const struct
    {
        int calculation;
        int requested;
        bool cleared;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.calculation) + "/" + std::to_string(c.requested));
        g_data->NewDocument(false);
        g_data->AddCalculation(&Calculation());
        g_data->m_CurrentCalculation = c.calculation;
        DeviceData& device = g_data->m_DeviceData;
        device.DeviceTypeId = 3;
        device.ConeSize = device.ConeId = device.FloatId = device.FloatMaterialId = 7;
        device.IndicatorId = device.OutputSignalId = device.DeviceDataId = 7;
        device.ConeName = QStringLiteral("K 15.1");
        Enter(c.requested);
        Choose(304, AGGREGATE_GAS);
        for (int id : {device.ConeSize, device.ConeId, device.FloatId, device.FloatMaterialId, device.IndicatorId,
                       device.OutputSignalId, device.DeviceDataId})
            EXPECT_EQ(id, c.cleared ? 0 : 7);
        EXPECT_EQ(device.DeviceTypeId, 3);
        EXPECT_EQ(device.ConeName, "K 15.1");
        // A standard reference follows the operating state: air for a gas.
        EXPECT_EQ(g_data->m_Calculations[c.calculation].Substance[1].Name,
                  c.requested == 0 ? "Luft / Air" : "Wasser / Water");
        EXPECT_TRUE(Shown(320));
        Leave();
    }
    // Without a current calculation the document stays as it is.
    g_data->m_CurrentCalculation = -1;
    g_data->m_DeviceData.ConeId = 7;
    Enter(0);
    EXPECT_FALSE(Enabled(304));
    Choose(304, AGGREGATE_GAS);
    EXPECT_EQ(g_data->m_DeviceData.ConeId, 7);
    EXPECT_EQ(Leave(), 0);
}

TEST_F(SubstancePage, CompressibilityFactorOutsideItsRangeWarns)
{
    OperatingGas();
    Enter(0);
    const struct
    {
        const char* text;
        bool warns;
    } cases[] = {{"0.29", true}, {"0.3", false}, {"1", false}, {"2.0", false}, {"2.01", true}, {"2,5", true}};
    for (const auto& c : cases)
    {
        m_answerer->asked.clear();
        SetText(320, QString::fromUtf8(c.text));
        Page().OnCompressibilityLeft();
        ASSERT_EQ(m_answerer->asked.size(), c.warns ? 1 : 0) << c.text;
        if (c.warns)
        {
            EXPECT_EQ(m_answerer->asked[0].text, "Der Kompressibilitätsfaktor sollte zwischen 0.3 und 2.0 liegen.");
            EXPECT_EQ(m_answerer->asked[0].caption, "MIRENTOL: Warnung");
        }
        // The value stays as entered.
        EXPECT_EQ(Page().m_currentSubstance.CompressibilityFactor, ParseDisplayNumber(QString::fromUtf8(c.text)));
    }
    // A liquid has no compressibility factor to check.
    Choose(304, AGGREGATE_LIQUID);
    m_answerer->asked.clear();
    SetText(320, QStringLiteral("0.1"));
    Page().OnCompressibilityLeft();
    EXPECT_TRUE(m_answerer->asked.isEmpty());
}

TEST_F(SubstancePage, LeavingWarnsOfADensityThatDoesNotFitTheState)
{
    OperatingGas();
    Calculation().Substance[0].Density.Value = 998.0; // kg/m³ of a liquid, for a gas
    Enter(0);
    EXPECT_EQ(Leave(), 0);
    ASSERT_EQ(m_answerer->asked.size(), 1);
    EXPECT_EQ(m_answerer->asked[0].text,
              "Die Dichte passt nicht zum Aggregatzustand des Messstoffes.\nBitte überprüfen Sie die Dichte.");
    m_answerer->asked.clear();
    Enter(1);
    EXPECT_EQ(Leave(), 0);
    EXPECT_TRUE(m_answerer->asked.isEmpty());
}

TEST_F(SubstancePage, ReadOnlyForLaterDevicesProtectedOrdersAndConversions)
{
    g_data->AddDevice(nullptr);
    const struct
    {
        int device;
        int writeProtected;
        int type;
        bool readOnly;
        bool substanceEditable;
    } cases[] = {
        {0, 0, 0, false, true}, {1, 0, 0, true, true}, {0, 1, 0, true, true}, {0, 0, 1, false, false}, {0, 0, 2, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.device) + " " + std::to_string(c.writeProtected) + " " + std::to_string(c.type));
        g_data->m_CurrentDevice = c.device;
        g_data->m_Commission.WriteProtected = c.writeProtected;
        Calculation().Type = c.type;
        Enter(0);
        EXPECT_EQ(Page().IsReadOnly() != 0, c.readOnly);
        const bool editable = !c.readOnly && c.substanceEditable;
        for (int id : {304, 343, 364, 418, 447, 446})
            EXPECT_EQ(Enabled(id), editable) << id;
        EXPECT_EQ(Platform::FindControl<QLineEdit>(&Page(), 341)->isReadOnly() || !Enabled(341), !editable);
        EXPECT_EQ(Shown(498), c.substanceEditable);
        Leave();
    }
}

TEST_F(SubstancePage, LookupTakesTheChosenMediumAtOperatingConditions)
{
    Enter(0);
    Choose(304, AGGREGATE_GAS);
    SetText(389, QStringLiteral("Stick"));
    SetText(466, QStringLiteral("20"));
    SetText(409, QStringLiteral("5"));
    Choose(412, PRESSURE_ABSOLUTE);
    Page().OnValueEditLeft();
    // The lookup's dialog: nitrogen found by name, its values taken.
    TestSupport::OnceModalShown([](QDialog* d) {
        auto* dialog = qobject_cast<CSelectSubstanceDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetStatusText(), "Berechnung erfolgreich");
        qobject_cast<QPushButton*>(Platform::FindControl(d, 1))->click();
    });
    Page().OnLookupByName();
    EXPECT_EQ(Text(389), "Stickstoff");
    EXPECT_EQ(Text(365), "N2");
    EXPECT_EQ(Text(341), "5.7545");
    EXPECT_EQ(SelectedData(List(343)), 29);
    // The table's density holds at 20 °C and 5 bar: it is the operating density.
    const SubstanceData& s = Page().m_currentSubstance;
    EXPECT_EQ(s.DensityReference, 2);
    EXPECT_NEAR(Page().m_dOperatingDensity, 0.0057545, 1e-9);
    EXPECT_NEAR(Page().m_dNormalDensity, 0.0057545 * 1.013 / 5.0 * 293.0 / 273.0 * 0.99863, 1e-6);
    EXPECT_EQ(Text(320), "0.99863");
    EXPECT_EQ(s.Concentration, 100.0);

    // By formula; a cancelled lookup changes nothing.
    SetText(365, QStringLiteral("CO"));
    TestSupport::OnceModalShown([](QDialog* d) {
        auto* dialog = qobject_cast<CSelectSubstanceDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        const QList<QTreeWidgetItem*> selected = dialog->GetMediaList()->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front()->text(1), "CO2");
        qobject_cast<QPushButton*>(Platform::FindControl(d, 2))->click();
    });
    Page().OnLookupByFormula();
    EXPECT_EQ(Text(389), "Stickstoff");
    EXPECT_EQ(Text(365), "CO");
}

TEST_F(SubstancePage, ClearingStartsOverWithWaterAsReference)
{
    OperatingGas();
    SetAirDefaults(&Calculation(), 1, false);
    Enter(0);
    qobject_cast<QPushButton*>(Platform::FindControl(&Page(), CPageSubstance::IDC_CLEAR))->click();
    EXPECT_EQ(Text(389), "");
    EXPECT_EQ(Text(341), "");
    EXPECT_EQ(Calculation().Substance[1].Name, "Wasser / Water");
    EXPECT_EQ(Page().m_currentSubstance.Name, "");
}

TEST_F(SubstancePage, ReturnAndDownMoveOnEscapeIsSwallowed)
{
    OperatingGas();
    Enter(0);
    m_host->show();
    auto* temperature = Platform::FindControl<QLineEdit>(&Page(), 466);
    temperature->setFocus();
    ASSERT_EQ(m_host->focusWidget(), temperature);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(temperature, &enter);
    EXPECT_NE(m_host->focusWidget(), temperature);
    EXPECT_EQ(m_host->focusWidget(), Platform::FindControl(&Page(), 468));
    // The Down arrow on a closed list moves on and keeps the selection.
    QComboBox* units = List(468);
    const int selected = units->currentIndex();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(units, &down);
    EXPECT_EQ(units->currentIndex(), selected);
    EXPECT_NE(m_host->focusWidget(), units);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&Page(), &escape);
    EXPECT_TRUE(Page().isVisible());
}

TEST_F(SubstancePage, AClickIntoAFilledFieldTakesTheWholeTextForTheNewValue)
{
    OperatingGas();
    Enter(0);
    m_host->show();
    QApplication::setActiveWindow(m_host.get());
    auto* temperature = Platform::FindControl<QLineEdit>(&Page(), 466);
    auto* maxFlow = Platform::FindControl<QLineEdit>(&Page(), 419);
    temperature->setFocus();
    if (QApplication::focusWidget() != temperature)
        GTEST_SKIP() << "no keyboard focus on this platform";
    maxFlow->setText(QStringLiteral("100"));
    // The click that gives the field the focus selects its text: the typed value replaces it.
    QTest::mouseClick(maxFlow, Qt::LeftButton, Qt::NoModifier, QPoint(maxFlow->width() / 2, maxFlow->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), maxFlow);
    EXPECT_EQ(maxFlow->selectedText(), QStringLiteral("100"));
    QTest::keyClicks(maxFlow, QStringLiteral("250"));
    EXPECT_EQ(maxFlow->text(), QStringLiteral("250"));
    // A click into the field that has the focus puts the caret there, to correct a digit.
    QTest::mouseClick(maxFlow, Qt::LeftButton, Qt::NoModifier, QPoint(maxFlow->width() - 4, maxFlow->height() / 2));
    EXPECT_TRUE(maxFlow->selectedText().isEmpty());
    QTest::keyClicks(maxFlow, QStringLiteral("0"));
    EXPECT_EQ(maxFlow->text(), QStringLiteral("2500"));
}

// The name and the formula go into columns of 64 and 32 characters of the production database:
// typing stops there, a paste that would go beyond goes in not at all (one beep, as in a grid
// cell), while a longer name of an older record is shown whole.
TEST_F(SubstancePage, NameAndFormulaStopAtTheWidthOfTheirColumnsWhereTheyAreTyped)
{
    OperatingGas();
    Enter(0);
    m_host->show();
    const QString typed = QString::fromUtf8("Äthylenglykol-Wasser-Gemisch ").repeated(4);
    const struct
    {
        int id;
        int width;
    } fields[] = {{389, 64}, {365, 32}};
    for (const auto& f : fields)
    {
        SCOPED_TRACE(f.id);
        auto* edit = Platform::FindControl<QLineEdit>(&Page(), f.id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        EXPECT_EQ(edit->text(), typed.left(f.width));
        // Pasted after a short text: what does not fit whole is refused whole, with one beep;
        // what fits goes in.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("N2 "));
        int beeps = 0;
        const auto previous = Controls::SetBeepHandler([&beeps](uint32_t) { ++beeps; });
        QApplication::clipboard()->setText(typed);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("N2 "));
        EXPECT_EQ(beeps, 1);
        QApplication::clipboard()->setText(typed.left(f.width - 3));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), (QStringLiteral("N2 ") + typed).left(f.width));
        EXPECT_EQ(beeps, 1);
        Controls::SetBeepHandler(previous);
    }
    ASSERT_EQ(Leave(), 0);
    EXPECT_EQ(Calculation().Substance[0].Name, (QStringLiteral("N2 ") + typed).left(64));
    EXPECT_EQ(Calculation().Substance[0].Formula, (QStringLiteral("N2 ") + typed).left(32));

    // A name stored before names were limited: shown whole, typing may shorten it but not
    // lengthen it, and leaving the page keeps what is shown.
    const QString stored = QStringLiteral("Stickstoff ").repeated(7);
    Calculation().Substance[0].Name = stored;
    Enter(0);
    auto* name = Platform::FindControl<QLineEdit>(&Page(), 389);
    EXPECT_EQ(name->text(), stored);
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("x"));
    EXPECT_EQ(name->text(), stored);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), stored.chopped(1));
    ASSERT_EQ(Leave(), 0);
    EXPECT_EQ(Calculation().Substance[0].Name, stored.chopped(1));
}

TEST_F(SubstancePage, PicturesOfBothEntries)
{
    g_settings->m_general.EditMinMax = true;
    OperatingGas();
    Enter(0);
    for (int id : {532, 533, 534, 535})
        EXPECT_TRUE(Shown(id)) << id;
    const QRect density = Platform::FindControl(&Page(), 341)->geometry();
    EXPECT_LT(density.right(), Platform::FindControl(&Page(), 534)->geometry().left());
    m_host->show();
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageSubstance")));
    EXPECT_EQ(TestSupport::DialogLayoutProblems(&Page()), QStringList());
    // The limit buttons open the limits dialog.
    bool opened = false;
    TestSupport::OnceModalShown([&opened](QDialog* d) {
        opened = Platform::FindControl(d, 555) != nullptr;
        qobject_cast<QPushButton*>(Platform::FindControl(d, 2))->click();
    });
    qobject_cast<QPushButton*>(Platform::FindControl(&Page(), 534))->click();
    EXPECT_TRUE(opened);
    // The group is titled after the substance shown.
    auto* group = Platform::FindControl<QGroupBox>(&Page(), CPageSubstance::IDC_SUBSTANCE_GROUP);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), QStringLiteral("Betriebsmessstoff"));
    Leave();
    Enter(1);
    EXPECT_EQ(group->title(), QStringLiteral("Referenzmessstoff"));
    EXPECT_TRUE(TestSupport::SaveScreenshot(&Page(), QStringLiteral("PageSubstanceReference")));
    EXPECT_EQ(TestSupport::DialogLayoutProblems(&Page()), QStringList());
}

// The units that the electric output signal of the document's device cannot carry show red in the
// page's unit lists, as the program database says; without an output signal none is red.
TEST_F(SubstancePage, UnitsTheOutputSignalCannotCarryAreRed)
{
    ASSERT_EQ(g_tqsDb->Open(1), S_OK) << g_tqsDb->GetErrorText().toStdString();
    OperatingGas();
    Enter(0);
    m_host->show();
    auto red = [this](int id) {
        auto* list = Platform::FindControl<CUnitComboBox>(&Page(), id);
        QStringList units;
        for (int i = 0; list && i < list->count(); ++i)
            if (list->IsUnitUnfitting(i))
                units << list->itemText(i);
        return units;
    };
    for (int id : {343, 487, 468, 411, 418})
        EXPECT_EQ(red(id), QStringList()) << id;

    // A TavorD output (its type carries degrees Celsius and kelvin, and five pressure units).
    g_data->m_DeviceData.OutputSignalId = 5;
    EXPECT_EQ(red(468), QStringList({QStringLiteral("°F"), QStringLiteral("°R")}));
    EXPECT_EQ(red(411), QStringList({QStringLiteral("MPa"), QStringLiteral("Pa"), QStringLiteral("kg/cm²"),
                                     QStringLiteral("atm"), QStringLiteral("mmHg"), QStringLiteral("mmWS"),
                                     QStringLiteral("inH2O")}));

    // The open list paints them in red, the others not.
    auto* temperature = Platform::FindControl<CUnitComboBox>(&Page(), 468);
    temperature->showPopup();
    Settle();
    QAbstractItemView* view = temperature->view();
    const QImage picture = view->viewport()->grab().toImage();
    auto redPixels = [&](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
            {
                const QColor c = picture.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 120 && c.blue() < 120;
            }
        return n;
    };
    for (int row = 0; row < temperature->count(); ++row)
        EXPECT_EQ(redPixels(row) > 0, temperature->IsUnitUnfitting(row)) << temperature->itemText(row).toStdString();
    EXPECT_TRUE(TestSupport::SaveScreenshot(view->window(), QStringLiteral("PageSubstanceUnfittingUnits")));
    temperature->hidePopup();
}
