// The substance controls on a dialog of their own (offscreen), with the default substance
// database and a user unit: water and air, lists by aggregate state and flow type, user units,
// change detection, the flow range, the limit buttons and the limits dialog.
#include "ControlsLanguage.h"
#include "DialogLayoutCheck.h"
#include "NormValues.h"
#include "Prompt.h"
#include "SubstanceControls.h"
#include "SubstanceDb.h"
#include "SubstanceDlgHelper.h"
#include "SubstanceMinMaxDlg.h"
#include "TqsData.h"
#include "UnitComboBox.h"
#include "UserUnitList.h"
#include "WinStyles.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Controls;
using namespace WinStyle;
using SubstanceUi::ItemData;
using SubstanceUi::SelectData;
using SubstanceUi::SelectedData;
using Helper = CSubstanceDlgHelper;

namespace
{
constexpr uint32_t kList = CBS_DROPDOWNLIST | WS_TABSTOP;
constexpr uint32_t kEdit = WS_TABSTOP | WS_BORDER;
// Without WS_TABSTOP the keyboard passes over these fields; they show derived numbers such as the
// standardised temperature in 467 and take no input.
constexpr uint32_t kDisplay = ES_READONLY | WS_BORDER;
// clang-format off
// Every control the helper knows; each value edit reaches over its limit button.
const DialogItem kControls[] = {
    {"COMBOBOX", 304, nullptr, 4, 4, 90, 80, kList},
    {"EDIT", 389, nullptr, 100, 4, 90, 12, kEdit},
    {"EDIT", 365, nullptr, 200, 4, 90, 12, kEdit},
    {"CNumericEdit", 466, nullptr, 4, 20, 72, 12, kEdit}, {"BUTTON", 532, "...", 64, 20, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", 468, nullptr, 80, 20, 50, 80, kList}, {"EDIT", 467, nullptr, 200, 20, 50, 12, kDisplay},
    {"CNumericEdit", 409, nullptr, 4, 36, 72, 12, kEdit}, {"BUTTON", 533, "...", 64, 36, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", 411, nullptr, 80, 36, 50, 80, kList}, {"COMBOBOX", 412, nullptr, 134, 36, 50, 60, kList},
    {"EDIT", 410, nullptr, 200, 36, 50, 12, kDisplay},
    {"CNumericEdit", 341, nullptr, 4, 52, 72, 12, kEdit}, {"BUTTON", 534, "...", 64, 52, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", 343, nullptr, 80, 52, 50, 80, kList}, {"COMBOBOX", 344, nullptr, 134, 52, 50, 60, kList},
    {"EDIT", 342, nullptr, 200, 52, 50, 12, kDisplay}, {"COMBOBOX", 345, nullptr, 254, 52, 50, 60, kList},
    {"CNumericEdit", 485, nullptr, 4, 68, 72, 12, kEdit}, {"BUTTON", 535, "...", 64, 68, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", 487, nullptr, 80, 68, 50, 80, kList}, {"EDIT", 486, nullptr, 200, 68, 50, 12, kDisplay},
    {"STATIC", 322, "Kompr. Faktor:", 4, 86, 60, 8, WS_GROUP}, {"CNumericEdit", 320, nullptr, 80, 84, 50, 12, kEdit},
    {"EDIT", 321, nullptr, 200, 84, 50, 12, kDisplay},
    {"COMBOBOX", 364, nullptr, 4, 100, 90, 60, kList},
    {"STATIC", 493, "Volumenreferenz:", 100, 102, 60, 8, WS_GROUP}, {"COMBOBOX", 492, nullptr, 164, 100, 50, 60, kList},
    {"CNumericEdit", 419, nullptr, 4, 116, 72, 12, kEdit}, {"CUnitComboBox", 418, nullptr, 80, 116, 50, 80, kList},
    {"EDIT", 420, nullptr, 200, 116, 50, 12, kDisplay},
    {"CNumericEdit", 421, nullptr, 4, 132, 72, 12, kEdit}, {"EDIT", 422, nullptr, 200, 132, 50, 12, kDisplay},
};
// clang-format on

QComboBox* List(QWidget* dialog, int id) { return qobject_cast<QComboBox*>(Platform::FindControl(dialog, id)); }
// Gives the text as the control shows it, so tests compare the helper's number formatting too and
// not just the value behind it.
QString Text(QWidget* dialog, int id) { return GetDlgItemText(dialog, id); }
} // namespace

// Puts a complete, hidden dialog with every control from kControls behind a helper, set up step by
// step the way an owner does it. The helper is handed the addresses of m_db, m_units and the
// controls of m_host. Members are destroyed in reverse order, so m_helper has to stay declared
// last: it then goes before the objects it was given.
class SubstanceControls : public testing::Test
{
protected:
    void SetUp() override
    {
        // The language is a setting outside the fixture and outlives it, hence the reset in
        // TearDown.
        Controls::SetLanguage(QStringLiteral("de"));
        // The path is joined from the macro and the literal at compile time. This form of Open
        // takes a file and answers true on success, unlike Open(int), whose success is S_OK, that
        // is zero.
        ASSERT_TRUE(m_db.Open(QStringLiteral(MIRENTOL_DATA_BIN_DIR "/Messstoffdatenbank.mdb"), false));
        m_userDensity = m_units.AddUnit(QStringLiteral("lb/gal"), UNIT_GROUP_DENSITY, 0.119826, 0.0, 0);
        // Later tests write the index as a literal 0, in the record's UnitIndex and in 0 |
        // USER_UNIT_BIT. Adding another unit ahead of this one would break them, and this check
        // says so at once.
        ASSERT_EQ(m_userDensity, 0);
        // One user unit per flow quantity: the flow list has to offer this one with volume flow
        // and the next one with mass flow.
        m_units.AddUnit(QStringLiteral("Fass/Tag"), UNIT_GROUP_VOLUME_FLOW, 6.62, 0.0, 0);
        m_units.AddUnit(QStringLiteral("Pfund/h"), UNIT_GROUP_MASS_FLOW, 0.4536, 0.0, 0);
        // The size is in dialog units and depends on the font. The table's rightmost control ends
        // at 254 + 50 = 304 and its last row at 132 + 12 = 144, so 310 x 150 holds them.
        m_host.resize(CDialogUnits(m_host.font()).ToPixels(QSize(310, 150)));
        CreateDialogControls(&m_host, kControls);
        m_helper.SetSubstanceDb(&m_db);
        m_helper.SetUserUnits(&m_units);
        // The controls must exist before this call. The result is the number of controls found, so
        // an entry missing from kControls fails here and not later in some unrelated test.
        ASSERT_EQ(m_helper.AttachControls(&m_host), Helper::CONTROL_COUNT);
        // The owners' set-up.
        m_helper.FillAggregates();
        ASSERT_EQ(m_helper.FillTemperatureUnits(), 1);
        ASSERT_EQ(m_helper.FillPressureUnits(), 1);
        m_helper.FillPressureTypes();
        m_helper.FillDensityStates();
        m_helper.FillOtherDensityStates();
        ASSERT_EQ(m_helper.FillViscosityUnits(), 1);
        m_helper.FillFlowTypes();
        m_helper.FillFlowStates();
        // Flow type and aggregate state are chosen before FillFlowUnits because the flow units on
        // offer depend on both.
        m_helper.SelectFlowType(2);
        m_helper.SelectAggregate(1);
        ASSERT_EQ(m_helper.FillFlowUnits(), 1);
        // No fill call above loads the density units; they come with the aggregate state, through
        // this call.
        m_helper.ApplyStandardSubstance(0);
    }
    // Without the reset, tests that run later in the same process would inherit German.
    void TearDown() override { Controls::SetLanguage(QString()); }

    // A liquid that the operator may edit, with its norm values up to date.
    CalculationData Liquid()
    {
        // The water defaults fill the whole record first. The aggregate state is then replaced,
        // since water itself would lock the fields, as WaterAndAirAreFilledAndLocked shows.
        CalculationData c;
        SetWaterDefaults(&c, 0, false);
        c.Substance[0].Aggregate = AGGREGATE_LIQUID;
        c.Substance[0].Name = QStringLiteral("Glykol 30%");
        c.Substance[0].Density.Value = 1.04;
        c.Flow[0].FlowType = 2;
        c.Flow[0].MaxFlow.Value = 500.0;
        c.Flow[0].MinFlow = 50.0;
        // Comes last because the norm values are derived from the values and units set above.
        UpdateNormValues(&c);
        return c;
    }
    // Loads the records into the helper and writes them to the controls. That also sets the state
    // against which ReadControls detects changes, so a test calls it again to start a fresh
    // comparison.
    void Show(const CalculationData& c)
    {
        m_helper.m_currentSubstance = c.Substance[0];
        m_helper.m_currentFlow = c.Flow[0];
        m_helper.WriteControls();
    }
    bool Enabled(int id) { return Platform::FindControl(&m_host, id)->isEnabled(); }
    // Asks isHidden and not isVisible: m_host itself is never shown, and isVisible would be false
    // for all its children whatever the helper did.
    bool Shown(int id) { return !Platform::FindControl(&m_host, id)->isHidden(); }

    CSubstanceDb m_db;
    CUserUnitList m_units;
    int m_userDensity = -1;
    QDialog m_host;
    CSubstanceDlgHelper m_helper;
};

// The one-call set-up has to match the single steps in SetUp, so a list added to one of them and
// forgotten in the other shows up as a differing count.
TEST_F(SubstanceControls, TheOwnersSetUpGivesEachUnitListItsQuantityAndFillsEveryListAsTheStepsDo)
{
    // A second dialog set up in one call against the fixture's, set up step by step.
    QDialog other;
    CreateDialogControls(&other, kControls);
    CSubstanceDlgHelper helper;
    helper.SetSubstanceDb(&m_db);
    helper.SetUserUnits(&m_units);
    ASSERT_EQ(helper.AttachControls(&other), Helper::CONTROL_COUNT);
    // Stands for the whole run of fill calls in SetUp; database, user units and controls must
    // already be in place.
    helper.SetUpLists();
    const struct
    {
        // Control id and the quantity number its unit list must carry after the set-up.
        int id;
        int quantity;
    } units[] = {{418, 1}, {468, 3}, {411, 4}, {343, 5}, {487, 6}};
    for (const auto& unit : units)
    {
        auto* list = Platform::FindControl<CUnitComboBox>(&other, unit.id);
        ASSERT_NE(list, nullptr) << unit.id;
        EXPECT_EQ(list->m_nUnitType, unit.quantity) << unit.id;
    }
    // The density units follow the aggregate state later (ApplyStandardSubstance).
    for (int id : {304, 468, 411, 412, 344, 345, 487, 364, 492})
    {
        EXPECT_GT(List(&other, id)->count(), 0) << id;
        EXPECT_EQ(List(&other, id)->count(), List(&m_host, id)->count()) << id;
    }
    // Just checked for not being empty: the number of flow units depends on state and flow type,
    // which SetUp chose explicitly for the fixture's dialog alone.
    EXPECT_GT(List(&other, 418)->count(), 0);
}

// Takes one dialog from air to an ordinary gas and on to water. The order matters: the gas must
// undo the locks that air set and keep air's values, and water must hide what the gases had shown.
TEST_F(SubstanceControls, WaterAndAirAreFilledAndLocked)
{
    QList<SubstanceUnit> densityUnits;
    // Read straight from the database, so that the list's filter is checked against the records
    // and not against the helper itself.
    ASSERT_TRUE(m_db.ReadUnitList(CSubstanceDb::UNIT_DENSITY, densityUnits));

    // State 6 is air and state 5, further down, is water, as the names they fill in show.
    m_helper.SelectAggregate(6);
    ASSERT_EQ(m_helper.ApplyStandardSubstance(1), 1);
    EXPECT_EQ(Text(&m_host, 389), "Luft / Air");
    EXPECT_EQ(Text(&m_host, 365), "");
    EXPECT_EQ(Text(&m_host, 466), "20");
    EXPECT_EQ(Text(&m_host, 409), "1.013");
    EXPECT_EQ(Text(&m_host, 341), "1.293");
    EXPECT_EQ(Text(&m_host, 485), "0.0181");
    EXPECT_EQ(SelectedData(List(&m_host, 412)), PRESSURE_ABSOLUTE);
    EXPECT_EQ(SelectedData(List(&m_host, 344)), 1);
    // Gas density units only, kg/m³ chosen; then the user's density unit.
    QComboBox* density = List(&m_host, 343);
    EXPECT_EQ(SelectedData(density), Helper::UNIT_DENSITY_GAS);
    for (int i = 0; i < density->count(); ++i)
    {
        // USER_UNIT_BIT makes the item data negative. Such an entry comes from the user unit list
        // and has no record among densityUnits, so it is skipped here and checked after the loop.
        const int id = ItemData(density, i);
        if (id < 0)
            continue;
        const auto unit = std::find_if(densityUnits.begin(), densityUnits.end(), [id](const SubstanceUnit& u) { return u.id == id; });
        ASSERT_NE(unit, densityUnits.end());
        EXPECT_TRUE(unit->aggregate.contains('G')) << unit->text.toStdString();
    }
    // User units stand behind the database units, which makes the one density unit the last entry.
    EXPECT_EQ(ItemData(density, density->count() - 1), m_userDensity | Helper::USER_UNIT_BIT);
    for (int id : {365, 466, 468, 409, 411, 412, 341, 343, 344, 485, 487, 320, 418, 532, 533, 534, 535})
        EXPECT_FALSE(Enabled(id)) << id;
    // The name stays open even for a locked substance; the formula field 365 does not.
    EXPECT_TRUE(Enabled(389));
    EXPECT_TRUE(Shown(320) && Shown(321) && Shown(322));
    EXPECT_TRUE(Shown(492) && Shown(493));
    // The norm values of air: 1.293 kg/m³ at normal conditions, 20 °C, 1.013 bar absolute.
    EXPECT_DOUBLE_EQ(m_helper.m_dNormalDensity, 0.001293);
    EXPECT_EQ(m_helper.m_currentSubstance.Temperature.NormValue, 293.0);
    EXPECT_DOUBLE_EQ(m_helper.m_currentSubstance.Pressure.NormValue, 1.013);
    EXPECT_EQ(Text(&m_host, 467), "293");

    // A gas of the operator's: everything editable again, the values as they were.
    m_helper.SelectAggregate(2);
    m_helper.ApplyStandardSubstance(1);
    for (int id : {365, 466, 468, 409, 341, 343, 485, 418, 532})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(Text(&m_host, 341), "1.293");

    // Water; on the reference the flow unit stays free.
    m_helper.m_bKeepFlowUnit = 1;
    m_helper.SelectAggregate(5);
    m_helper.ApplyStandardSubstance(1);
    EXPECT_EQ(Text(&m_host, 389), "Wasser / Water");
    EXPECT_EQ(Text(&m_host, 365), "H2O");
    EXPECT_EQ(SelectedData(List(&m_host, 343)), Helper::UNIT_DENSITY_LIQUID);
    EXPECT_EQ(SelectedData(List(&m_host, 412)), PRESSURE_GAUGE);
    EXPECT_TRUE(Enabled(418));
    // The negated chain demands that all five are hidden: compressibility factor, density
    // reference and volume reference belong to gases.
    EXPECT_FALSE(Shown(320) || Shown(322) || Shown(344) || Shown(492) || Shown(493));
    // Water's pressure is gauge, so its norm value includes the atmosphere; air's absolute 1.013
    // above was taken over unchanged.
    EXPECT_DOUBLE_EQ(m_helper.m_currentSubstance.Pressure.NormValue, 2.013);
}

// The volume reference needs both a gas state (2 or 6) and volume flow (2). Mass flow (1) drops it
// even for a gas, and brings the mass unit for every state tried.
TEST_F(SubstanceControls, FlowListsFollowStateAndFlowType)
{
    const struct
    {
        int aggregate;
        int flowType;
        bool reference; // the volume reference is offered
        int unit;       // the flow unit chosen for it
        QStringList userUnits;
    } cases[] = {
        {1, 2, false, Helper::UNIT_FLOW_LIQUID, {"* Fass/Tag"}},
        {2, 2, true, Helper::UNIT_FLOW_GAS, {"* Fass/Tag"}},
        {2, 1, false, Helper::UNIT_FLOW_MASS, {"* Pfund/h"}},
        {6, 2, true, Helper::UNIT_FLOW_GAS, {"* Fass/Tag"}},
        {5, 1, false, Helper::UNIT_FLOW_MASS, {"* Pfund/h"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.aggregate) + "/" + std::to_string(c.flowType));
        m_helper.SelectAggregate(c.aggregate);
        m_helper.SelectFlowType(c.flowType);
        m_helper.ApplyStandardSubstance(0);
        // State and flow type are selected first, then the handler runs by hand: selecting from
        // code does not count as the operator's choice.
        m_helper.OnFlowTypeChanged(0);
        EXPECT_EQ(Shown(492), c.reference);
        EXPECT_EQ(Shown(493), c.reference);
        // The hidden list has a defined selection too: 2 where no reference is offered, 1 where it
        // is.
        EXPECT_EQ(SelectedData(List(&m_host, 492)), c.reference ? 1 : 2);
        QComboBox* flow = List(&m_host, 418);
        EXPECT_EQ(SelectedData(flow), c.unit);
        QStringList users;
        for (int i = 0; i < flow->count(); ++i)
            if (ItemData(flow, i) < 0)
                users << flow->itemText(i);
        EXPECT_EQ(users, c.userUnits);
    }
}

// Every owner connects its lists through the helper: the aggregate state and the unit and reference
// lists reach the owner's handlers, the flow type the helper's own, which offers the mass units.
TEST_F(SubstanceControls, ConfirmedListsReachTheirHandlers)
{
    QStringList calls;
    m_helper.ConnectLists(
        &m_host, [&] { calls << QStringLiteral("aggregate"); }, [&] { calls << QStringLiteral("value"); });
    // Qt emits activated when the operator picks an entry, not when code changes the index.
    // Emitting it with the current index therefore plays a confirmation without altering the
    // selection.
    auto confirm = [&](int id) {
        QComboBox* list = List(&m_host, id);
        emit list->activated(list->currentIndex());
    };
    // A null call means that neither of the owner's handlers may run, as for the two density
    // reference lists.
    const struct
    {
        int id;
        const char* call;
    } lists[] = {{304, "aggregate"}, {468, "value"}, {411, "value"}, {343, "value"}, {412, "value"},
                 {492, "value"},     {418, "value"}, {487, "value"}, {344, nullptr},  {345, nullptr}};
    for (const auto& list : lists)
    {
        calls.clear();
        confirm(list.id);
        EXPECT_EQ(calls, list.call ? QStringList{QString::fromLatin1(list.call)} : QStringList()) << list.id;
    }
    calls.clear();
    // Selecting alone leaves the flow units as they were; the confirmation that follows makes the
    // helper's own handler refill them, without a call to the owner.
    m_helper.SelectFlowType(1);
    confirm(364);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(SelectedData(List(&m_host, 418)), Helper::UNIT_FLOW_MASS);
}

// Leaving a control is the focus going elsewhere in the owner; another window taking it (a message
// box of the owner itself) or an opened drop-down list is no leaving.
TEST(SubstanceControlsFocus, LeavingIsAFocusOutWithinTheOwner)
{
    // The reason decides, not just the event type: the same FocusOut leaves the control on Tab but
    // not when a popup or another window takes the focus.
    const struct
    {
        QEvent::Type type;
        Qt::FocusReason reason;
        bool leaves;
    } cases[] = {
        {QEvent::FocusOut, Qt::TabFocusReason, true},
        {QEvent::FocusOut, Qt::BacktabFocusReason, true},
        {QEvent::FocusOut, Qt::MouseFocusReason, true},
        {QEvent::FocusOut, Qt::OtherFocusReason, true},
        {QEvent::FocusOut, Qt::ActiveWindowFocusReason, false},
        {QEvent::FocusOut, Qt::PopupFocusReason, false},
        {QEvent::FocusIn, Qt::TabFocusReason, false},
    };
    for (const auto& c : cases)
    {
        const QFocusEvent event(c.type, c.reason);
        EXPECT_EQ(Helper::LeavesControl(&event), c.leaves) << int(c.type) << " " << int(c.reason);
    }
}

// A user unit has two forms: the list entry holds its index with USER_UNIT_BIT, while the record
// holds the plain index plus factor and starred name. Writing and reading must convert between
// them without loss.
TEST_F(SubstanceControls, UserUnitSurvivesWritingAndReading)
{
    CalculationData c = Liquid();
    PhysicalValue& density = c.Substance[0].Density;
    density.Value = 8.68;
    density.UnitIndex = 0;
    density.ConversionFactor = 0.119826;
    density.UnitName = QStringLiteral("* lb/gal");
    UpdateNormValues(&c);
    // The second round starts from the record that the first one read back, so a loss that appears
    // only after one pass is caught as well.
    for (int round = 0; round < 2; ++round)
    {
        Show(c);
        EXPECT_EQ(SelectedData(List(&m_host, 343)), m_userDensity | Helper::USER_UNIT_BIT);
        EXPECT_FALSE(m_helper.ReadControls(0));
        const PhysicalValue& read = m_helper.m_currentSubstance.Density;
        EXPECT_EQ(read.UnitIndex, 0);
        EXPECT_EQ(read.ConversionFactor, 0.119826);
        EXPECT_EQ(read.UnitName, "* lb/gal");
        // 8.68 lb/gal x 0.119826 is about 1.0401 kg/l; the tolerance allows for rounding in the
        // product.
        EXPECT_NEAR(read.NormValue, 8.68 * 0.119826, 1e-12);
        c.Substance[0] = m_helper.m_currentSubstance;
    }
    // The unit goes from the user unit list: the list does not slip onto a neighbouring unit, and
    // the record shows with the list's own choice.
    m_units.RemoveAll();
    // Emptying m_units does not touch the combo boxes; this call brings their user entries into
    // line with the list.
    m_helper.AddUserUnits();
    EXPECT_EQ(List(&m_host, 343)->currentIndex(), -1);
    Show(c);
    EXPECT_EQ(SelectedData(List(&m_host, 343)), Helper::UNIT_DENSITY_LIQUID);
}

TEST_F(SubstanceControls, ChangesCountAgainstWhatWasShown)
{
    const CalculationData c = Liquid();
    Show(c);
    // With 0 ReadControls reports a change anywhere in the record, with 1 just a change in data
    // that a calculation uses. Either way it takes the controls' contents into the current
    // records.
    EXPECT_FALSE(m_helper.ReadControls(0));
    EXPECT_EQ(m_helper.m_currentSubstance.Name, "Glykol 30%");
    // Only the name: a change of the record, but not of the data a calculation uses.
    SetDlgItemText(&m_host, 389, QStringLiteral("Glykol 30% (Kunde)"));
    EXPECT_TRUE(m_helper.ReadControls(0));
    EXPECT_FALSE(m_helper.ReadControls(1));
    const struct
    {
        int id;
        const char* text;
    } edits[] = {{341, "1.1"}, {466, "21"}, {409, "1,5"}, {419, "600"}, {421, "40"}};
    for (const auto& e : edits)
    {
        // Puts the original record back before each edit, so every field has to be detected by
        // itself and not through the edit before it.
        Show(c);
        SetDlgItemText(&m_host, e.id, QString::fromUtf8(e.text));
        EXPECT_TRUE(m_helper.ReadControls(1)) << e.id;
    }
    Show(c);
    // The number stays the same here; switching from gauge to absolute alone must count, since it
    // changes the norm pressure.
    SelectData(List(&m_host, 412), PRESSURE_ABSOLUTE);
    EXPECT_TRUE(m_helper.ReadControls(1));
    // Both decimal separators are read, whatever the language.
    Show(c);
    SetDlgItemText(&m_host, 409, QStringLiteral("1,5"));
    m_helper.ReadControls(1);
    EXPECT_EQ(m_helper.m_currentSubstance.Pressure.Value, 1.5);
    SetDlgItemText(&m_host, 409, QStringLiteral("1.5"));
    m_helper.ReadControls(1);
    EXPECT_EQ(m_helper.m_currentSubstance.Pressure.Value, 1.5);
}

TEST_F(SubstanceControls, FlowRange)
{
    Show(Liquid());
    SetDlgItemText(&m_host, 419, QStringLiteral("50"));
    m_helper.OnMaxFlowChanged();
    // The record came with q min 50, which would now equal q max. The handler replaces it with a
    // tenth of the new maximum: 50 / 10 = 5.
    EXPECT_EQ(Text(&m_host, 421), "5");
    SetDlgItemText(&m_host, 421, QString());
    m_helper.ReadControls(0);
    // An emptied q min is not read as 0; the value stays 5.
    EXPECT_EQ(m_helper.m_currentFlow.MinFlow, 5.0);
    // l/h of a liquid of 1.04 kg/l: the standardised flows in kg/h.
    SetDlgItemText(&m_host, 421, QStringLiteral("10"));
    m_helper.ReadControls(0);
    // 50 l/h x 1.04 kg/l = 52 kg/h, and for q min 10 x 1.04 = 10.4 kg/h.
    EXPECT_EQ(Text(&m_host, 420), "52");
    EXPECT_EQ(Text(&m_host, 422), "10.4");
    // No q max: the standardised q min has no number.
    SetDlgItemText(&m_host, 419, QStringLiteral("0"));
    m_helper.ReadControls(0);
    EXPECT_EQ(Text(&m_host, 422), "NaN");
}

TEST_F(SubstanceControls, LimitButtonsTakeTheirPlaceBesideTheEdits)
{
    // Both arrays run in parallel: the button at an index belongs to the edit at the same index.
    const int edits[] = {466, 409, 341, 485};
    const int buttons[] = {532, 533, 534, 535};
    m_helper.ShowValueFields(true);
    for (int i = 0; i < 4; ++i)
    {
        const QRect edit = Platform::FindControl(&m_host, edits[i])->geometry();
        const QRect button = Platform::FindControl(&m_host, buttons[i])->geometry();
        EXPECT_TRUE(Shown(buttons[i]));
        // QRect::right() is the last pixel inside the rectangle, so + 1 means that the two touch
        // without gap or overlap. In kControls the edit still covers the button: 4 + 72 = 76
        // against a button from 64 to 76.
        EXPECT_EQ(edit.right() + 1, button.left()) << edits[i];
    }
    m_helper.ShowValueFields(false);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(Shown(buttons[i]));
        // With the button hidden, the edit takes its place again up to the same right edge. The
        // hidden button keeps its geometry and so still serves as the measure.
        EXPECT_EQ(Platform::FindControl(&m_host, edits[i])->geometry().right(),
                  Platform::FindControl(&m_host, buttons[i])->geometry().right());
    }
}

TEST_F(SubstanceControls, LimitsDialogTakesTheMeanInTheChosenUnit)
{
    Show(Liquid());
    // 990 and 1010 kg/m³ give 1000 kg/m³; the liquid offers no density reference.
    bool looked = false;
    // Has to be arranged before ShowMinMaxDialog, which blocks until the dialog closes. The
    // callback works inside that modal loop and must end with a click on a button, or the test
    // would never return.
    TestSupport::OnceModalShown([&looked](QDialog* d) {
        looked = true;
        EXPECT_EQ(GetDlgItemText(d, 530), "");
        // In this dialog 342 is the maximum and 530 the minimum of the density, whereas on the
        // owner's dialog 342 is the read-only display. Both are empty because the record has no
        // limits yet.
        EXPECT_EQ(GetDlgItemText(d, 342), "");
        EXPECT_TRUE(Platform::FindControl(d, 344)->isHidden());
        SetDlgItemText(d, 530, QStringLiteral("990"));
        SetDlgItemText(d, 342, QStringLiteral("1010"));
        SelectData(qobject_cast<QComboBox*>(Platform::FindControl(d, 343)), Helper::UNIT_DENSITY_GAS);
        SetDlgItemText(d, 528, QStringLiteral("15")); // only a minimum
        EXPECT_TRUE(TestSupport::SaveScreenshot(d, QStringLiteral("SubstanceMinMaxDlg")));
        EXPECT_EQ(TestSupport::DialogLayoutProblems(d), QStringList());
        qobject_cast<QPushButton*>(Platform::FindControl(d, 1))->click();
    });
    EXPECT_EQ(m_helper.ShowMinMaxDialog(), 1);
    // The checks inside the callback count for nothing if it never ran; this flag proves that it
    // did.
    ASSERT_TRUE(looked);
    const SubstanceData& s = m_helper.m_currentSubstance;
    // The mean of both limits, (990 + 1010) / 2 = 1000, replaces the old 1.04, and the unit chosen
    // in the dialog goes with it.
    EXPECT_EQ(s.Density.Value, 1000.0);
    EXPECT_EQ(s.Density.MinRange, 990.0);
    EXPECT_EQ(s.Density.MaxRange, 1010.0);
    EXPECT_EQ(s.Density.UnitIndex, Helper::UNIT_DENSITY_GAS);
    EXPECT_EQ(Text(&m_host, 341), "1000");
    EXPECT_EQ(SelectedData(List(&m_host, 343)), Helper::UNIT_DENSITY_GAS);
    EXPECT_EQ(s.Temperature.MinRange, 15.0);
    // The missing maximum is stored as 0. With one limit there is no mean to take, so the
    // temperature keeps its 20 and does not become 15.
    EXPECT_EQ(s.Temperature.MaxRange, 0.0);
    EXPECT_EQ(s.Temperature.Value, 20.0);
    // The limits stay over later reads of the controls, and the dialog shows them again.
    m_helper.ReadControls(0);
    EXPECT_EQ(m_helper.m_currentSubstance.Density.MinRange, 990.0);

    // A user unit chosen here marks the value as carrying a user unit; cancel changes nothing.
    TestSupport::OnceModalShown([](QDialog* d) {
        EXPECT_EQ(GetDlgItemText(d, 530), "990");
        auto* units = qobject_cast<QComboBox*>(Platform::FindControl(d, 343));
        // SelectData gives the index found; a negative result would mean that the dialog's list
        // lacks the user's density unit.
        EXPECT_GE(SelectData(units, 0 | Helper::USER_UNIT_BIT), 0);
        SetDlgItemText(d, 342, QStringLiteral("9"));
        SetDlgItemText(d, 530, QStringLiteral("8"));
        qobject_cast<QPushButton*>(Platform::FindControl(d, 1))->click();
    });
    EXPECT_EQ(m_helper.ShowMinMaxDialog(), 1);
    EXPECT_EQ(m_helper.m_currentSubstance.Density.UnitIndex, 0);
    // (8 + 9) / 2 = 8.5, in lb/gal and not converted.
    EXPECT_EQ(m_helper.m_currentSubstance.Density.Value, 8.5);
    EXPECT_EQ(m_helper.m_currentSubstance.Density.UnitName, "* lb/gal");
    EXPECT_EQ(SelectedData(List(&m_host, 343)), 0 | Helper::USER_UNIT_BIT);

    // A copy, because the helper's own record is what the cancelled dialog could change.
    const SubstanceData before = m_helper.m_currentSubstance;
    TestSupport::OnceModalShown([](QDialog* d) {
        SetDlgItemText(d, 530, QStringLiteral("1"));
        qobject_cast<QPushButton*>(Platform::FindControl(d, 2))->click();
    });
    EXPECT_EQ(m_helper.ShowMinMaxDialog(), 0);
    EXPECT_EQ(m_helper.m_currentSubstance.Density.MinRange, before.Density.MinRange);

    // Without a record the dialog does not open.
    CSubstanceMinMaxDlg empty;
    // Nothing is arranged to close this dialog, so exec has to reject by itself; if it did open,
    // the test would hang here.
    EXPECT_EQ(empty.exec(), QDialog::Rejected);
}
