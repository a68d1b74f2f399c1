/*
 * Couples the controls of a substance dialog to the members m_currentSubstance and m_currentFlow.
 * AttachControls binds the widgets to slots, SetUpLists and ConnectLists prepare the lists,
 * WriteControls shows the data and ReadControls takes it back. WriteControls also keeps stored
 * copies, against which ReadControls decides whether something changed. UpdateConvertedValues
 * derives the base-unit values and shows them beside the entries. Lists are read by item data, not
 * by row: a positive unit id comes from the substance database, a negative one is an index into
 * the user units. A slot may stay empty, as dialogs carry different sets of controls.
 */
#include "SubstanceDlgHelper.h"

#include "DoubleFormat.h"
#include "NormValues.h"
#include "SelectSubstanceDlg.h"
#include "SubstanceControls.h"
#include "SubstanceDb.h"
#include "SubstanceMinMaxDlg.h"
#include "TqsData.h"
#include "UnitComboBox.h"
#include "UserUnitList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

using namespace SubstanceUi;

// Indexed by the Control slot, so the ids must stand in exactly the order of that enumeration. A
// new slot needs its id at the same position here, or AttachControls binds the later slots to
// wrong widgets.
const int CSubstanceDlgHelper::ControlIds[CONTROL_COUNT] = {304, 389, 365, 468, 467, 466, 412, 411, 410, 409, 345,
                                                            344, 343, 342, 341, 487, 486, 485, 364, 418, 420, 419,
                                                            422, 421, 493, 492, 322, 321, 320, 532, 533, 534, 535};

namespace
{
// The user unit groups a unit kind takes (flow: volume 1 or mass 2).
bool GroupFits(CSubstanceDlgHelper::UnitKind kind, int group)
{
    // Flow takes both flow groups because the kind alone does not tell volume from mass. The flow
    // type is therefore not checked here; AddUserUnitsTo has already offered just the units of the
    // chosen type.
    switch (kind)
    {
    case CSubstanceDlgHelper::KIND_TEMPERATURE:
        return group == UNIT_GROUP_TEMPERATURE;
    case CSubstanceDlgHelper::KIND_PRESSURE:
        return group == UNIT_GROUP_PRESSURE;
    case CSubstanceDlgHelper::KIND_DENSITY:
        return group == UNIT_GROUP_DENSITY;
    case CSubstanceDlgHelper::KIND_VISCOSITY:
        return group == UNIT_GROUP_VISCOSITY;
    case CSubstanceDlgHelper::KIND_FLOW:
        return group == UNIT_GROUP_VOLUME_FLOW || group == UNIT_GROUP_MASS_FLOW;
    }
    return false;
}

// The user unit group under which a value of the kind is looked up.
int GroupOf(CSubstanceDlgHelper::UnitKind kind, int flowType)
{
    switch (kind)
    {
    case CSubstanceDlgHelper::KIND_TEMPERATURE:
        return UNIT_GROUP_TEMPERATURE;
    case CSubstanceDlgHelper::KIND_PRESSURE:
        return UNIT_GROUP_PRESSURE;
    case CSubstanceDlgHelper::KIND_DENSITY:
        return UNIT_GROUP_DENSITY;
    case CSubstanceDlgHelper::KIND_VISCOSITY:
        return UNIT_GROUP_VISCOSITY;
    case CSubstanceDlgHelper::KIND_FLOW:
        // Flow type 1 is mass; any other value, also 0 for a type not yet set, is looked up as
        // volume.
        return flowType == 1 ? UNIT_GROUP_MASS_FLOW : UNIT_GROUP_VOLUME_FLOW;
    }
    return 0;
}

// The aggregate is a set of bits: 1 liquid, 2 gas, and 4 more for the standard substance, so 5 is
// standard water and still gives "L", while 6 is standard air and gives "G". A value without the
// liquid bit, 0 included, counts as gas.
QString AggregateLetter(int aggregate)
{
    return (aggregate & AGGREGATE_LIQUID) ? QStringLiteral("L") : QStringLiteral("G");
}

// Gives 1 when the list was filled and 0 when the dialog has no such list. Clearing first lets a
// list be filled again without double entries, but drops its selection.
int FillFixed(QComboBox* list, std::initializer_list<std::pair<QString, int>> entries)
{
    if (!list)
        return 0;
    list->clear();
    for (const auto& [text, data] : entries)
        list->addItem(text, data);
    return 1;
}
} // namespace

CSubstanceDlgHelper::CSubstanceDlgHelper() : m_helperLogger(CTraceLog::GetInstance()->GetLogger("CSubstanceDlgHelper"))
{
}

CSubstanceDlgHelper::~CSubstanceDlgHelper() = default;

// A slot outside the range is ignored. Passing null detaches the slot, which the other methods
// treat like a control the dialog does not have.
void CSubstanceDlgHelper::AttachControl(Control slot, QWidget* control)
{
    if (slot >= 0 && slot < CONTROL_COUNT)
        m_controls[slot] = control;
}

// Rebinds the whole table: a slot whose id is not found in the dialog becomes null, even if
// AttachControl had set it before. The result is the number of controls found.
int CSubstanceDlgHelper::AttachControls(QWidget* dialog)
{
    int attached = 0;
    for (int slot = 0; slot < CONTROL_COUNT; ++slot)
    {
        m_controls[slot] = Platform::FindControl(dialog, ControlIds[slot]);
        attached += m_controls[slot] ? 1 : 0;
    }
    return attached;
}

// Null when the slot is empty or holds another kind of widget. The slot is not range-checked here,
// so pass real slots, not CONTROL_COUNT.
QComboBox* CSubstanceDlgHelper::GetList(Control slot) const
{
    return qobject_cast<QComboBox*>(m_controls[slot].data());
}

QLineEdit* CSubstanceDlgHelper::GetEdit(Control slot) const
{
    return qobject_cast<QLineEdit*>(m_controls[slot].data());
}

void CSubstanceDlgHelper::SetVisible(Control slot, bool visible) const
{
    if (QWidget* control = m_controls[slot])
        control->setVisible(visible);
}

void CSubstanceDlgHelper::SetEnabled(Control slot, bool enabled) const
{
    if (QWidget* control = m_controls[slot])
        control->setEnabled(enabled);
}

void CSubstanceDlgHelper::SetText(Control slot, const QString& text) const
{
    SetControlText(m_controls[slot], text);
}

QString CSubstanceDlgHelper::Text(Control slot) const
{
    return ControlText(m_controls[slot]);
}

int CSubstanceDlgHelper::SelectIn(QComboBox* list, Control slot, int value) const
{
    return SelectData(ListOr(list, slot), value);
}

// --- Fixed lists ---------------------------------------------------------------------------------

bool CSubstanceDlgHelper::MovesOnAsTab(QWidget* control, const QKeyEvent* key)
{
    const bool forward = key->modifiers() == Qt::NoModifier &&
                         (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Down);
    auto* combo = qobject_cast<QComboBox*>(control);
    // While the drop-down is open, Return and Down belong to the choice in it and must not move
    // the focus on.
    return forward && !(combo && combo->view() && combo->view()->isVisible());
}

// Losing the focus to another window or to a popup such as the drop-down list is no real leaving,
// since the focus comes back to the same control. The type test has to come first, as the cast to
// QFocusEvent is valid for focus events alone.
bool CSubstanceDlgHelper::LeavesControl(const QEvent* event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void CSubstanceDlgHelper::ConnectLists(QObject* receiver, const std::function<void()>& aggregateChanged,
                                       const std::function<void()>& valueChanged)
{
    // The signal "activated" comes from a choice by the user and not from setCurrentIndex, so
    // filling and selecting in code does not start the handlers. Slots are looked up now, so the
    // controls must be attached before. The handler is copied into the connection because the
    // caller's function object may be gone by then.
    auto connectList = [&](Control slot, const std::function<void()>& handler) {
        if (QComboBox* list = GetList(slot))
            QObject::connect(list, &QComboBox::activated, receiver, [handler] { handler(); });
    };
    connectList(AGGREGATE, aggregateChanged);
    for (Control slot : {TEMPERATURE_UNIT, PRESSURE_UNIT, DENSITY_UNIT, PRESSURE_REFERENCE, FLOW_REFERENCE, FLOW_UNIT,
                         VISCOSITY_UNIT})
        connectList(slot, valueChanged);
    // These three handlers hold this object's pointer while the connection lives as long as the
    // receiver and the list, so the helper must outlive them. The density reference changes the
    // data and forces a new reading; the density state merely picks which computed density is
    // displayed.
    connectList(DENSITY_REFERENCE, [this] { OnDensityStateChanged(1); });
    connectList(DENSITY_STATE, [this] { ShowOtherDensity(); });
    connectList(FLOW_TYPE, [this] { OnFlowTypeChanged(1); });
}

void CSubstanceDlgHelper::SetUpLists()
{
    const struct
    {
        Control slot;
        int quantity;
    } units[] = {{FLOW_UNIT, 1}, {TEMPERATURE_UNIT, 3}, {PRESSURE_UNIT, 4}, {DENSITY_UNIT, 5}, {VISCOSITY_UNIT, 6}};
    // A plain QComboBox in the slot is passed over; the quantity number exists in CUnitComboBox
    // alone.
    for (const auto& unit : units)
        if (auto* list = dynamic_cast<CUnitComboBox*>(m_controls[unit.slot].data()))
            list->m_nUnitType = unit.quantity;
    // Aggregates and flow types must be filled before FillFlowUnits, which filters by the
    // selections of both lists. The density units are not filled here but in
    // ApplyStandardSubstance, once the aggregate is known.
    FillAggregates();
    FillTemperatureUnits();
    FillPressureUnits();
    FillPressureTypes();
    FillDensityStates();
    FillOtherDensityStates();
    FillViscosityUnits();
    FillFlowTypes();
    FillFlowStates();
    FillFlowUnits();
}

// The numbers are bit sets that the rest of the class tests with AGGREGATE_LIQUID, AGGREGATE_GAS
// and AGGREGATE_STANDARD: 5 is 1 + 4 and 6 is 2 + 4. They are also stored as the substance's
// Aggregate, so they must not be renumbered.
int CSubstanceDlgHelper::FillAggregates(QComboBox* list)
{
    return FillFixed(ListOr(list, AGGREGATE), {{SubstanceUi::Text(IDS_LIQUID), 1},
                                               {SubstanceUi::Text(IDS_GAS), 2},
                                               {SubstanceUi::Text(IDS_LIQUID_STANDARD), 5},
                                               {SubstanceUi::Text(IDS_GAS_STANDARD), 6}});
}

int CSubstanceDlgHelper::FillPressureTypes(QComboBox* list)
{
    return FillFixed(ListOr(list, PRESSURE_REFERENCE), {{SubstanceUi::Text(IDS_GAUGE), PRESSURE_GAUGE},
                                                        {SubstanceUi::Text(IDS_ABSOLUTE), PRESSURE_ABSOLUTE},
                                                        {SubstanceUi::Text(IDS_BELOW_ATMOSPHERE), PRESSURE_BELOW_ATMOSPHERE}});
}

// State of the density as the user enters it: 1 normal, 2 operating. The same numbers serve the
// density state and flow reference lists.
int CSubstanceDlgHelper::FillDensityStates(QComboBox* list)
{
    return FillFixed(ListOr(list, DENSITY_REFERENCE),
                     {{SubstanceUi::Text(IDS_DENSITY_NORMAL), 1}, {SubstanceUi::Text(IDS_DENSITY_OPERATING), 2}});
}

// Picks the state of the converted density in DENSITY_DISPLAY, not of the entered one. The texts
// begin with the base unit kg/l because the display always uses it, whatever unit is entered.
int CSubstanceDlgHelper::FillOtherDensityStates(QComboBox* list)
{
    return FillFixed(ListOr(list, DENSITY_STATE),
                     {{QStringLiteral("kg/l ") + SubstanceUi::Text(IDS_DENSITY_NORMAL), 1},
                      {QStringLiteral("kg/l ") + SubstanceUi::Text(IDS_DENSITY_OPERATING), 2}});
}

// Flow type 1 is mass and 2 is volume. The user unit groups are numbered on their own; use GroupOf
// to get from one to the other.
int CSubstanceDlgHelper::FillFlowTypes(QComboBox* list)
{
    return FillFixed(ListOr(list, FLOW_TYPE),
                     {{SubstanceUi::Text(IDS_MASS_FLOW), 1}, {SubstanceUi::Text(IDS_VOLUME_FLOW), 2}});
}

int CSubstanceDlgHelper::FillFlowStates(QComboBox* list)
{
    return FillFixed(ListOr(list, FLOW_REFERENCE),
                     {{SubstanceUi::Text(IDS_FLOW_NORMAL), 1}, {SubstanceUi::Text(IDS_FLOW_OPERATING), 2}});
}

// --- Unit lists ----------------------------------------------------------------------------------

int CSubstanceDlgHelper::FillTemperatureUnits(QComboBox* list)
{
    list = ListOr(list, TEMPERATURE_UNIT);
    if (!list || !FillUnitList(list, m_pSubstanceDb, CSubstanceDb::UNIT_TEMPERATURE, QStringLiteral("Temperature")))
        return 0;
    // The first unit of the table's order becomes the choice; an empty list is left without one. A
    // result of 0 means there is no list or the unit table could not be read.
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    return 1;
}

int CSubstanceDlgHelper::FillPressureUnits(QComboBox* list)
{
    list = ListOr(list, PRESSURE_UNIT);
    if (!list || !FillUnitList(list, m_pSubstanceDb, CSubstanceDb::UNIT_PRESSURE, QStringLiteral("Pressure")))
        return 0;
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    return 1;
}

int CSubstanceDlgHelper::FillViscosityUnits(QComboBox* list)
{
    list = ListOr(list, VISCOSITY_UNIT);
    if (!list || !FillUnitList(list, m_pSubstanceDb, CSubstanceDb::UNIT_VISCOSITY, QStringLiteral("Viscosity")))
        return 0;
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    return 1;
}

// Offers the units that fit the aggregate: with gas chosen the letter is "G", so a unit marked for
// both "L" and "G" stays and one marked "L" alone is dropped. Unlike FillFlowUnits this forgets
// the former choice and goes back to the default unit of the aggregate.
int CSubstanceDlgHelper::FillDensityUnits(QComboBox* unitList, QComboBox* aggregateList)
{
    unitList = ListOr(unitList, DENSITY_UNIT);
    aggregateList = ListOr(aggregateList, AGGREGATE);
    if (!unitList || !aggregateList)
        return 0;
    const int aggregate = SelectedData(aggregateList);
    const QString letter = AggregateLetter(aggregate);
    if (!FillUnitList(unitList, m_pSubstanceDb, CSubstanceDb::UNIT_DENSITY, QStringLiteral("Density"),
                      [&letter](const SubstanceUnit& unit) { return unit.aggregate.contains(letter); }))
        return 0;
    unitList->setCurrentIndex(-1);
    SelectData(unitList, (aggregate & AGGREGATE_LIQUID) ? UNIT_DENSITY_LIQUID : UNIT_DENSITY_GAS);
    return 1;
}

// A unit must fit both the aggregate and the flow type: gas with volume flow needs "G" in its
// aggregate and "V" in its flow type. The refill takes in database units alone, so AddUserUnits
// has to follow where user units are wanted.
int CSubstanceDlgHelper::FillFlowUnits()
{
    QComboBox* list = GetList(FLOW_UNIT);
    QComboBox* aggregateList = GetList(AGGREGATE);
    QComboBox* typeList = GetList(FLOW_TYPE);
    if (!list || !aggregateList || !typeList)
        return 0;
    const int aggregate = SelectedData(aggregateList);
    const bool volume = SelectedData(typeList) == 2;
    const QString aggregateLetter = AggregateLetter(aggregate);
    const QString flowLetter = volume ? QStringLiteral("V") : QStringLiteral("M");
    // Read before the refill, which replaces the rows. The data and not the row is remembered,
    // since the same unit may stand elsewhere in the newly filtered list.
    const int remembered = SelectedData(list);
    if (!FillUnitList(list, m_pSubstanceDb, CSubstanceDb::UNIT_FLOW_RATE, QStringLiteral("Flow"),
                      [&](const SubstanceUnit& unit) {
                          return unit.aggregate.contains(aggregateLetter) && unit.flowType.contains(flowLetter);
                      }))
        return 0;
    list->setCurrentIndex(-1);
    if (remembered != 0)
        SelectData(list, remembered);
    // Reached when nothing was chosen before or the former unit does not fit any more. The default
    // follows flow type and aggregate, for example UNIT_FLOW_GAS for a gas volume flow; if the
    // table does not offer it, the first row is taken.
    if (list->count() > 0 && list->currentIndex() < 0)
    {
        const int defaultId = !volume ? UNIT_FLOW_MASS : (aggregate & AGGREGATE_LIQUID) ? UNIT_FLOW_LIQUID : UNIT_FLOW_GAS;
        if (SelectData(list, defaultId) < 0)
            list->setCurrentIndex(0);
    }
    return 1;
}

// --- Selection -----------------------------------------------------------------------------------

int CSubstanceDlgHelper::SelectAggregate(int value, QComboBox* list) { return SelectIn(list, AGGREGATE, value); }
// For the unit lists the value is a database id, or for a user unit its index with USER_UNIT_BIT
// set.
int CSubstanceDlgHelper::SelectTemperatureUnit(int value, QComboBox* list) { return SelectIn(list, TEMPERATURE_UNIT, value); }
int CSubstanceDlgHelper::SelectPressureUnit(int value, QComboBox* list) { return SelectIn(list, PRESSURE_UNIT, value); }
int CSubstanceDlgHelper::SelectPressureType(int value, QComboBox* list) { return SelectIn(list, PRESSURE_REFERENCE, value); }
int CSubstanceDlgHelper::SelectDensityUnit(int value, QComboBox* list) { return SelectIn(list, DENSITY_UNIT, value); }
// The names are close: this one sets the state of the entered density (DENSITY_REFERENCE),
// SelectOtherDensityState the state of the displayed one (DENSITY_STATE).
int CSubstanceDlgHelper::SelectDensityState(int value, QComboBox* list) { return SelectIn(list, DENSITY_REFERENCE, value); }
int CSubstanceDlgHelper::SelectOtherDensityState(int value, QComboBox* list) { return SelectIn(list, DENSITY_STATE, value); }
int CSubstanceDlgHelper::SelectViscosityUnit(int value, QComboBox* list) { return SelectIn(list, VISCOSITY_UNIT, value); }
int CSubstanceDlgHelper::SelectFlowUnit(int value, QComboBox* list) { return SelectIn(list, FLOW_UNIT, value); }
int CSubstanceDlgHelper::SelectFlowType(int value, QComboBox* list) { return SelectIn(list, FLOW_TYPE, value); }
int CSubstanceDlgHelper::SelectFlowState(int value, QComboBox* list) { return SelectIn(list, FLOW_REFERENCE, value); }

// --- Aggregate state, density state, flow type ---------------------------------------------------

int CSubstanceDlgHelper::ApplyStandardSubstance(int recompute)
{
    // Runs for any aggregate, not just the standard substances: it adapts visibility and reference
    // states, rebuilds the flow and density units and then either fills in water or air or frees
    // the controls. It gives 0 when there is no aggregate list or the choice is neither liquid nor
    // gas.
    QComboBox* aggregateList = GetList(AGGREGATE);
    if (!aggregateList)
        return 0;
    const int aggregate = SelectedData(aggregateList);
    const int flowType = SelectedData(GetList(FLOW_TYPE), 1);
    if (aggregate & AGGREGATE_LIQUID)
    {
        // For a liquid the compressibility and the normal state play no part, so their controls
        // are hidden and both density and flow are set to operating conditions (2).
        for (Control slot : {COMPRESSIBILITY, COMPRESSIBILITY_DISPLAY, COMPRESSIBILITY_LABEL})
            SetVisible(slot, false);
        SetEnabled(DENSITY_STATE, false);
        for (Control slot : {DENSITY_REFERENCE, FLOW_REFERENCE, FLOW_REFERENCE_LABEL})
            SetVisible(slot, false);
        SelectDensityState(2);
        SelectFlowState(2);
    }
    else if (aggregate & AGGREGATE_GAS)
    {
        for (Control slot : {COMPRESSIBILITY, COMPRESSIBILITY_DISPLAY, COMPRESSIBILITY_LABEL})
            SetVisible(slot, true);
        SetEnabled(DENSITY_STATE, true);
        SetVisible(DENSITY_REFERENCE, true);
        // Reference conditions belong to a gas volume; a mass flow does not depend on them, so the
        // choice is hidden for flow type 1.
        SetVisible(FLOW_REFERENCE, flowType != 1);
        SetVisible(FLOW_REFERENCE_LABEL, flowType != 1);
        SelectDensityState(1);
        SelectFlowState(1);
    }
    else
        return 0;
    // The display starts with the operating density. For a gas this is the counterpart of the
    // entered normal density.
    SelectOtherDensityState(2);
    // Dropping the selection keeps FillFlowUnits from carrying the unit over from the former
    // aggregate, so the default of the new one is taken.
    if (QComboBox* flowUnits = GetList(FLOW_UNIT))
        flowUnits->setCurrentIndex(-1);
    FillFlowUnits();
    FillDensityUnits();
    // Must come after both refills, which leave the lists with database units alone.
    AddUserUnits();
    if (aggregate & AGGREGATE_STANDARD)
        FillStandardSubstance((aggregate & AGGREGATE_LIQUID) != 0);
    else
    {
        // Undoes the locking by FillStandardSubstance. When the aggregate list itself is disabled,
        // the owner has locked the dialog, and it must stay locked.
        if (aggregateList->isEnabled())
            EnableControls(true);
        // Brings back the flow unit of the data, which the refill replaced by the default, if a
        // maximum flow is entered. It needs m_currentFlow as it was, so it has to stand before
        // ReadControls, which resets it.
        if (ReadNumber(GetEdit(QMAX)) != 0.0)
            SelectUnitOf(KIND_FLOW, GetList(FLOW_UNIT), m_currentFlow.MaxFlow, flowType);
    }
    if (recompute)
    {
        ReadControls(0);
        UpdateConvertedValues();
    }
    return 1;
}

// Expects the density units already filtered for the aggregate, otherwise the unit selected here
// may not be in the list. Water gets its density at operating conditions (2), air at normal
// conditions (1). The flow values are left alone.
void CSubstanceDlgHelper::FillStandardSubstance(bool water)
{
    SetText(NAME, water ? QStringLiteral("Wasser / Water") : QStringLiteral("Luft / Air"));
    SetText(FORMULA, water ? QStringLiteral("H2O") : QString());
    SetText(TEMPERATURE, FormatNumber(20.0));
    SelectTemperatureUnit(1);
    SetText(PRESSURE, FormatNumber(water ? 1.0 : 1.013));
    SelectPressureUnit(2);
    SelectPressureType(water ? PRESSURE_GAUGE : PRESSURE_ABSOLUTE);
    SetText(DENSITY, FormatNumber(water ? 1.0 : 1.293));
    SelectDensityUnit(water ? UNIT_DENSITY_LIQUID : UNIT_DENSITY_GAS);
    SelectDensityState(water ? 2 : 1);
    SetText(VISCOSITY, FormatNumber(water ? 1.0 : 0.0181));
    SelectViscosityUnit(1);
    SetText(COMPRESSIBILITY, FormatNumber(1.0));
    // The name stays as editable as it was; the flow unit stays free only when the owner keeps it.
    for (Control slot : {FORMULA, TEMPERATURE, TEMPERATURE_UNIT, PRESSURE, PRESSURE_UNIT, PRESSURE_REFERENCE, DENSITY,
                         DENSITY_UNIT, DENSITY_REFERENCE, VISCOSITY, VISCOSITY_UNIT, COMPRESSIBILITY, LIMITS_TEMPERATURE,
                         LIMITS_PRESSURE, LIMITS_DENSITY, LIMITS_VISCOSITY})
        SetEnabled(slot, false);
    // With m_bKeepFlowUnit set the flow unit remains selectable; ClearControls resets the flag.
    if (!m_bKeepFlowUnit)
        SetEnabled(FLOW_UNIT, false);
}

// Called when the reference of the entered density changes. The result 0 means a missing list or,
// with recompute, that the controls equal the stored data.
int CSubstanceDlgHelper::OnDensityStateChanged(int recompute)
{
    QComboBox* stateList = GetList(DENSITY_STATE);
    QComboBox* referenceList = GetList(DENSITY_REFERENCE);
    QComboBox* aggregateList = GetList(AGGREGATE);
    if (!stateList || !referenceList || !aggregateList)
        return 0;
    // For a gas the display shows the opposite state: a density entered as normal (1) is displayed
    // as operating (2) and the other way round. This has to precede the reading, which refreshes
    // the display by this list.
    if (SelectedData(aggregateList) & AGGREGATE_GAS)
        SelectOtherDensityState(SelectedData(referenceList) == 2 ? 1 : 2);
    if (recompute)
    {
        if (!ReadControls(0))
            return 0;
        UpdateConvertedValues();
    }
    return 1;
}

// Adapts the flow reference and the units to a changed flow type. As in OnDensityStateChanged, 0
// may simply mean that nothing differs from the stored data.
int CSubstanceDlgHelper::OnFlowTypeChanged(int recompute)
{
    QComboBox* typeList = GetList(FLOW_TYPE);
    QComboBox* aggregateList = GetList(AGGREGATE);
    if (!typeList || !aggregateList)
        return 0;
    // Only a gas volume flow has selectable reference conditions and starts at normal (1). A
    // liquid, or a gas mass flow, is set to operating (2) and the choice is hidden.
    const bool reference = (SelectedData(aggregateList) & AGGREGATE_GAS) && SelectedData(typeList) == 2;
    SelectFlowState(reference ? 1 : 2);
    SetVisible(FLOW_REFERENCE, reference);
    SetVisible(FLOW_REFERENCE_LABEL, reference);
    FillFlowUnits();
    AddUserUnits();
    if (recompute)
    {
        if (!ReadControls(0))
            return 0;
        UpdateConvertedValues();
    }
    return 1;
}

// Uses the two densities from the last UpdateConvertedValues and does not read the entry again. An
// empty entry shows an empty text and not a 0.
void CSubstanceDlgHelper::ShowOtherDensity()
{
    QLineEdit* edit = GetEdit(DENSITY);
    QComboBox* stateList = GetList(DENSITY_STATE);
    if (!edit || !m_controls[DENSITY_DISPLAY] || !stateList)
        return;
    if (edit->text().isEmpty())
        SetText(DENSITY_DISPLAY, QString());
    else
        SetText(DENSITY_DISPLAY, FormatSignificant(SelectedData(stateList) == 1 ? m_dNormalDensity : m_dOperatingDensity,
                                                   4, true));
}

// --- Reading and writing -------------------------------------------------------------------------

bool CSubstanceDlgHelper::ReadUnitSelection(UnitKind kind, QComboBox* list, PhysicalValue* value, int)
{
    if (!list || !value || list->currentIndex() < 0)
        return false;
    const int data = SelectedData(list);
    // User units carry USER_UNIT_BIT, which makes the data negative. Clearing the bit gives the
    // index back: the entry for index 3 holds 3 | USER_UNIT_BIT and leads to GetUnit(3).
    if (data < 0)
    {
        const UserUnit unit = m_pUserUnits ? m_pUserUnits->GetUnit(data & ~USER_UNIT_BIT) : UserUnit();
        if (!GroupFits(kind, unit.group))
            return false;
        value->ConversionFactor = unit.ConversionFactor;
        value->ConversionOffset = unit.ConversionOffset;
        value->ConversionFlags = unit.ConversionFlags;
        value->UnitName = unit.UnitName;
        // An index of 0 marks a user unit; SelectUnitOf then finds it again by name and conversion
        // and not by id.
        value->UnitIndex = 0;
        return true;
    }
    // Without a database the chosen id is still kept, but false tells that name and conversion
    // were not filled in.
    if (!m_pSubstanceDb)
    {
        value->UnitIndex = data;
        return false;
    }
    switch (kind)
    {
    case KIND_TEMPERATURE:
        return m_pSubstanceDb->ReadTemperatureUnit(data, value) != 0;
    case KIND_PRESSURE:
        return m_pSubstanceDb->ReadPressureUnit(data, value) != 0;
    case KIND_DENSITY:
        return m_pSubstanceDb->ReadDensityUnit(data, value) != 0;
    case KIND_VISCOSITY:
        return m_pSubstanceDb->ReadViscosityUnit(data, value) != 0;
    case KIND_FLOW:
        // True restricts the lookup to the flow units offered to the program, the same ones the
        // list shows.
        return m_pSubstanceDb->ReadFlowRateUnit(data, value, true) != 0;
    }
    return false;
}

// Counterpart of ReadUnitSelection. A positive index is a database id and is looked up directly;
// otherwise the user unit must match in name, group, factor, offset and flags. If none does, the
// result is -1 and the list keeps its selection.
int CSubstanceDlgHelper::SelectUnitOf(UnitKind kind, QComboBox* list, const PhysicalValue& value, int flowType)
{
    if (!list)
        return -1;
    if (value.UnitIndex > 0)
        return SelectData(list, value.UnitIndex);
    if (!m_pUserUnits)
        return -1;
    const int index = m_pUserUnits->FindUnit(value.UnitName, GroupOf(kind, flowType), value.ConversionFactor,
                                             value.ConversionOffset, value.ConversionFlags);
    return index < 0 ? -1 : SelectData(list, index | USER_UNIT_BIT);
}

// Rebuilds the current data from the controls and tells whether it differs from the copies
// WriteControls stored. Fields without a control fall back to their reset values, except those
// carried over from the copy below. With ignoreNames set, name and formula are still read but do
// not count as a change.
bool CSubstanceDlgHelper::ReadControls(int ignoreNames)
{
    // Concentration and limits come from the lookup and the limits dialog, never from the controls.
    const SubstanceData kept = m_currentSubstance;
    SubstanceData& s = m_currentSubstance;
    FlowData& f = m_currentFlow;
    s.Reset();
    s.Concentration = kept.Concentration;
    s.Temperature.MinRange = kept.Temperature.MinRange;
    s.Temperature.MaxRange = kept.Temperature.MaxRange;
    s.Pressure.MinRange = kept.Pressure.MinRange;
    s.Pressure.MaxRange = kept.Pressure.MaxRange;
    s.Density.MinRange = kept.Density.MinRange;
    s.Density.MaxRange = kept.Density.MaxRange;
    s.Viscosity.MinRange = kept.Viscosity.MinRange;
    s.Viscosity.MaxRange = kept.Viscosity.MaxRange;
    f.Reset();

    bool changed = false;
    if (m_controls[NAME])
    {
        s.Name = Text(NAME);
        changed |= !ignoreNames && s.Name != m_storedSubstance.Name;
    }
    if (m_controls[FORMULA])
    {
        s.Formula = Text(FORMULA);
        changed |= !ignoreNames && s.Formula != m_storedSubstance.Formula;
    }
    if (m_controls[COMPRESSIBILITY])
    {
        s.CompressibilityFactor = ReadNumber(m_controls[COMPRESSIBILITY]);
        changed |= !IsNearlyEqual(s.CompressibilityFactor, m_storedSubstance.CompressibilityFactor);
    }
    const struct
    {
        Control edit;
        PhysicalValue* value;
    } values[] = {{DENSITY, &s.Density}, {VISCOSITY, &s.Viscosity}, {PRESSURE, &s.Pressure},
                  {TEMPERATURE, &s.Temperature}, {QMAX, &f.MaxFlow}};
    for (const auto& v : values)
        if (m_controls[v.edit])
            v.value->Value = ReadNumber(m_controls[v.edit]);
    const struct
    {
        Control list;
        int* field;
        int stored;
    } choices[] = {{DENSITY_REFERENCE, &s.DensityReference, m_storedSubstance.DensityReference},
                   {PRESSURE_REFERENCE, &s.PressureReference, m_storedSubstance.PressureReference},
                   {FLOW_REFERENCE, &f.VolumeReference, m_storedFlow.VolumeReference},
                   {FLOW_TYPE, &f.FlowType, m_storedFlow.FlowType},
                   {AGGREGATE, &s.Aggregate, m_storedSubstance.Aggregate}};
    for (const auto& c : choices)
    {
        QComboBox* list = GetList(c.list);
        // A list without a selection leaves the reset value in place and does not count as a
        // change by itself.
        if (!list || list->currentIndex() < 0)
            continue;
        *c.field = SelectedData(list);
        changed |= *c.field != c.stored;
    }
    // An empty minimum means a tenth of the maximum: 500 gives 50. This has to follow the loop
    // that reads the maximum flow.
    if (QLineEdit* qmin = GetEdit(QMIN))
        f.MinFlow = qmin->text().isEmpty() ? f.MaxFlow.Value / 10.0 : ReadNumber(qmin);

    // The results are not checked: where no unit can be read, the value keeps its number and the
    // reset conversion.
    ReadUnitSelection(KIND_DENSITY, GetList(DENSITY_UNIT), &s.Density);
    ReadUnitSelection(KIND_PRESSURE, GetList(PRESSURE_UNIT), &s.Pressure);
    ReadUnitSelection(KIND_TEMPERATURE, GetList(TEMPERATURE_UNIT), &s.Temperature);
    ReadUnitSelection(KIND_FLOW, GetList(FLOW_UNIT), &f.MaxFlow, f.FlowType);
    ReadUnitSelection(KIND_VISCOSITY, GetList(VISCOSITY_UNIT), &s.Viscosity);

    // Refreshes the displays even when nothing has changed. OnDensityStateChanged and
    // OnFlowTypeChanged count on this, as they return early on an unchanged result.
    UpdateConvertedValues();

    changed |= !PhysicalValuesEqual(s.Temperature, m_storedSubstance.Temperature);
    changed |= !PhysicalValuesEqual(s.Pressure, m_storedSubstance.Pressure);
    changed |= !PhysicalValuesEqual(s.Density, m_storedSubstance.Density);
    changed |= !PhysicalValuesEqual(s.Viscosity, m_storedSubstance.Viscosity);
    changed |= !PhysicalValuesEqual(f.MaxFlow, m_storedFlow.MaxFlow);
    changed |= !IsNearlyEqual(f.MinFlow, m_storedFlow.MinFlow);
    return changed;
}

// Shows the current data and makes it the new base for the comparison in ReadControls. The stored
// copies are taken first, before the conversions are computed again.
int CSubstanceDlgHelper::WriteControls()
{
    CopySubstanceData(&m_storedSubstance, m_currentSubstance);
    CopyFlowData(&m_storedFlow, m_currentFlow);
    const SubstanceData& s = m_currentSubstance;
    const FlowData& f = m_currentFlow;

    // The order matters: the aggregate and the flow type decide which units the lists hold, so
    // both come before any unit is selected. The 0 keeps the two calls from reading the
    // half-filled controls back into the current data that is still to be shown.
    SelectAggregate(s.Aggregate);
    ApplyStandardSubstance(0);
    SelectFlowType(f.FlowType);
    OnFlowTypeChanged(0);

    // Comes after ApplyStandardSubstance, so the data's own values replace those filled in for
    // water or air.
    SetText(NAME, s.Name);
    SetText(FORMULA, s.Formula);
    SetText(COMPRESSIBILITY, FormatNumber(s.CompressibilityFactor));
    // An empty edit stays empty for a value of 0 (nothing was entered).
    const auto show = [this](Control slot, double value, bool alsoWhen) {
        if (QLineEdit* edit = GetEdit(slot); edit && (!edit->text().isEmpty() || value != 0.0 || alsoWhen))
            edit->setText(FormatNumber(value));
    };
    show(DENSITY, s.Density.Value, false);
    show(VISCOSITY, s.Viscosity.Value, false);
    show(QMAX, f.MaxFlow.Value, false);
    // With a density given, 0 is a real pressure or temperature and is shown: density 1.2 at 0
    // degrees writes the 0. With no density an empty edit stays empty.
    show(PRESSURE, s.Pressure.Value, s.Density.Value != 0.0);
    show(TEMPERATURE, s.Temperature.Value, s.Density.Value != 0.0);
    show(QMIN, f.MinFlow, false);

    SelectUnitOf(KIND_DENSITY, GetList(DENSITY_UNIT), s.Density);
    SelectUnitOf(KIND_VISCOSITY, GetList(VISCOSITY_UNIT), s.Viscosity);
    SelectUnitOf(KIND_PRESSURE, GetList(PRESSURE_UNIT), s.Pressure);
    SelectUnitOf(KIND_TEMPERATURE, GetList(TEMPERATURE_UNIT), s.Temperature);
    SelectUnitOf(KIND_FLOW, GetList(FLOW_UNIT), f.MaxFlow, f.FlowType);

    // Set last because ApplyStandardSubstance and OnFlowTypeChanged have put in their own defaults
    // for these states.
    SelectDensityState(s.DensityReference);
    SelectPressureType(s.PressureReference);
    SelectFlowState(f.VolumeReference);
    UpdateConvertedValues();
    return 1;
}

// Computes from the current data, not from the edits, so call ReadControls first when the user has
// typed. It also renews the normal and operating density that ShowOtherDensity uses.
void CSubstanceDlgHelper::UpdateConvertedValues()
{
    SubstanceData& s = m_currentSubstance;
    FlowData& f = m_currentFlow;
    UpdateSubstanceNormValues(&s, &f, &m_dNormalDensity, &m_dOperatingDensity);
    const auto show = [this](Control edit, Control display, const QString& text) {
        if (!m_controls[edit] || !m_controls[display])
            return;
        // An empty entry gets an empty display, so that a value never entered does not appear as
        // 0.
        SetText(display, Text(edit).isEmpty() ? QString() : text);
    };
    show(COMPRESSIBILITY, COMPRESSIBILITY_DISPLAY, FormatSignificant(s.CompressibilityFactor, 6, true));
    QComboBox* stateList = GetList(DENSITY_STATE);
    // A dialog without the state list shows the normal density.
    const bool normal = !stateList || SelectedData(stateList) == 1;
    show(DENSITY, DENSITY_DISPLAY, FormatSignificant(normal ? m_dNormalDensity : m_dOperatingDensity, 4, true));
    show(VISCOSITY, VISCOSITY_DISPLAY, FormatSignificant(s.Viscosity.NormValue, 6, true));
    show(PRESSURE, PRESSURE_DISPLAY, FormatSignificant(s.Pressure.NormValue, 6, true));
    show(TEMPERATURE, TEMPERATURE_DISPLAY, FormatSignificant(s.Temperature.NormValue, 6, true));
    show(QMAX, QMAX_DISPLAY, FormatSignificant(f.MaxFlow.NormValue, 6, true));
    // The minimum has no unit of its own and shares that of the maximum, so it is scaled by the
    // same ratio: minimum 1, maximum 10 with a converted value of 10000 gives 1000.
    show(QMIN, QMIN_DISPLAY, FormatSignificant(f.MinFlow / f.MaxFlow.Value * f.MaxFlow.NormValue, 6, true));
}

// Reaches every attached control, including the aggregate list and the displays.
void CSubstanceDlgHelper::EnableControls(bool enable)
{
    for (const QPointer<QWidget>& control : m_controls)
        if (control)
            control->setEnabled(enable);
}

// Empties the current data and the entries but leaves list selections and the stored copies, so
// ReadControls still compares with the last WriteControls. The emptied edits also let
// WriteControls leave a value of 0 blank.
void CSubstanceDlgHelper::ClearControls()
{
    m_currentSubstance.Reset();
    m_currentFlow.Reset();
    for (Control slot : {NAME, FORMULA, TEMPERATURE, PRESSURE, DENSITY, VISCOSITY, QMAX, QMIN})
        SetText(slot, QString());
    m_bKeepFlowUnit = 0;
}

// --- User units ----------------------------------------------------------------------------------

void CSubstanceDlgHelper::RemoveUserUnitsFrom(QComboBox* temperature, QComboBox* pressure, QComboBox* density,
                                              QComboBox* viscosity, QComboBox* flow)
{
    for (QComboBox* list : {temperature, pressure, density, viscosity, flow})
    {
        if (!list)
            continue;
        // Goes backwards because removing a row moves the following ones up; going forwards would
        // skip the row after a removed one.
        for (int i = list->count() - 1; i >= 0; --i)
            if (ItemData(list, i) < 0)
                list->removeItem(i);
    }
}

void CSubstanceDlgHelper::RemoveUserUnits()
{
    RemoveUserUnitsFrom(GetList(TEMPERATURE_UNIT), GetList(PRESSURE_UNIT), GetList(DENSITY_UNIT),
                        GetList(VISCOSITY_UNIT), GetList(FLOW_UNIT));
}

// Replaces the user units in the given lists, any of which may be null, and keeps the selections.
// Safe to repeat, since the old user units are removed first.
void CSubstanceDlgHelper::AddUserUnitsTo(QComboBox* temperature, QComboBox* pressure, QComboBox* density,
                                         QComboBox* viscosity, QComboBox* flow)
{
    QComboBox* const lists[] = {temperature, pressure, density, viscosity, flow};
    bool hadSelection[5];
    int selected[5];
    // Keeps the selected data and not the row, as removing and adding units shifts the rows. The
    // fixed order of the five lists is used again below, with flow at index 4.
    for (int i = 0; i < 5; ++i)
    {
        hadSelection[i] = lists[i] && lists[i]->currentIndex() >= 0;
        selected[i] = hadSelection[i] ? SelectedData(lists[i]) : -1;
    }
    RemoveUserUnitsFrom(temperature, pressure, density, viscosity, flow);
    // A removed user unit leaves its list without a selection (not on a neighbouring unit) until
    // it is chosen again below.
    for (int i = 0; i < 5; ++i)
        if (hadSelection[i] && selected[i] < 0)
            lists[i]->setCurrentIndex(-1);
    if (m_pUserUnits)
    {
        // The flow type comes from the attached control even when other lists are passed in.
        // Without that control no user flow units are added, as volume and mass cannot be told
        // apart.
        QComboBox* typeList = GetList(FLOW_TYPE);
        const int flowType = SelectedData(typeList);
        for (int index = 0; index < m_pUserUnits->GetCount(); ++index)
        {
            const UserUnit unit = m_pUserUnits->GetUnit(index);
            QComboBox* list = nullptr;
            switch (unit.group)
            {
            case UNIT_GROUP_VOLUME_FLOW:
                list = flow && typeList && flowType == 2 ? flow : nullptr;
                break;
            case UNIT_GROUP_MASS_FLOW:
                list = flow && typeList && flowType == 1 ? flow : nullptr;
                break;
            case UNIT_GROUP_TEMPERATURE:
                list = temperature;
                break;
            case UNIT_GROUP_PRESSURE:
                list = pressure;
                break;
            case UNIT_GROUP_DENSITY:
                list = density;
                break;
            case UNIT_GROUP_VISCOSITY:
                list = viscosity;
                break;
            default:
                break;
            }
            // The data is the unit's position in the user list, so the lists must be rebuilt with
            // AddUserUnits when units are inserted, removed or moved there.
            if (list)
                list->addItem(unit.UnitName, index | USER_UNIT_BIT);
        }
    }
    // A user unit that is no longer offered, such as a volume unit after a switch to mass flow, is
    // not found and leaves its list without a selection.
    for (int i = 0; i < 4; ++i)
        if (hadSelection[i])
            SelectData(lists[i], selected[i]);
    if (hadSelection[4])
        SelectFlowUnit(selected[4], flow);
}

void CSubstanceDlgHelper::AddUserUnits()
{
    AddUserUnitsTo(GetList(TEMPERATURE_UNIT), GetList(PRESSURE_UNIT), GetList(DENSITY_UNIT), GetList(VISCOSITY_UNIT),
                   GetList(FLOW_UNIT));
}

// --- Flow range, limit buttons -------------------------------------------------------------------

void CSubstanceDlgHelper::OnMaxFlowChanged()
{
    // Proposes a tenth of the maximum as the minimum, 200 giving 20, and overwrites a minimum
    // already typed. The current data and the displays do not change until the controls are read
    // again.
    QLineEdit* qmax = GetEdit(QMAX);
    QLineEdit* qmin = GetEdit(QMIN);
    if (qmax && qmin)
        qmin->setText(FormatNumber(ReadNumber(qmax) / 10.0));
}

void CSubstanceDlgHelper::ShowValueFields(bool show)
{
    const struct
    {
        Control button;
        Control edit;
    } pairs[] = {{LIMITS_TEMPERATURE, TEMPERATURE}, {LIMITS_PRESSURE, PRESSURE}, {LIMITS_DENSITY, DENSITY},
                 {LIMITS_VISCOSITY, VISCOSITY}};
    for (const auto& p : pairs)
    {
        QWidget* button = m_controls[p.button];
        if (!button)
            continue;
        button->setVisible(show);
        if (QWidget* edit = m_controls[p.edit])
        {
            QRect rect = edit->geometry();
            // The edit gives way to the button or takes over its space. With a button from 180 to
            // 199 the right edge of the edit is 179 when shown and 199 when hidden. It is measured
            // from the button and not from the edit's present width, so repeated calls do not
            // shift it.
            rect.setRight(show ? button->geometry().left() - 1 : button->geometry().right());
            edit->setGeometry(rect);
        }
    }
}

int CSubstanceDlgHelper::ShowMinMaxDialog()
{
    // The dialog works directly on m_currentSubstance, so what the user has typed must be in there
    // first.
    ReadControls(0);
    QWidget* parent = m_controls[AGGREGATE] ? m_controls[AGGREGATE]->window() : nullptr;
    CSubstanceMinMaxDlg dialog(parent);
    dialog.m_pSubstance = &m_currentSubstance;
    dialog.m_pHelper = this;
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // Shows the accepted limits' substance and stores it as the new base of comparison, so a later
    // ReadControls reports just what changes after this point.
    WriteControls();
    return 1;
}

int CSubstanceDlgHelper::SearchSubstance(QWidget* owner, const QString& sortColumn, Control searchEdit,
                                         CTqsData* document, int densityState, int dialogId)
{
    using namespace SubstanceUi;
    CSelectSubstanceDlg dialog(owner, dialogId > 0 ? dialogId : CSelectSubstanceDlg::IDD);
    dialog.SetSubstanceDb(GetSubstanceDb());
    dialog.SetDocument(document);
    // The search starts from the current data without reading the controls; the search text alone
    // comes straight from its edit. The caller must have called ReadControls if newly typed
    // conditions are to count.
    UpdateConvertedValues();
    SubstanceData& s = m_currentSubstance;
    // An aggregate not set yet is taken from the list, so that the search has one to go by.
    if (s.Aggregate == 0)
        s.Aggregate = SelectedData(GetList(AGGREGATE));
    if (dialog.Select(sortColumn, ControlText(GetControl(searchEdit)), s.Aggregate, s.Temperature.Value,
                      s.Temperature.UnitIndex, s.Pressure.Value, s.Pressure.UnitIndex, s.PressureReference,
                      s.Concentration) != CSelectSubstanceDlg::SELECT_CHOSEN)
        return 0;
    SetControlText(GetControl(NAME), dialog.m_strMedium);
    SetControlText(GetControl(FORMULA), dialog.m_strFormula);
    // The aggregate comes before the values because ApplyStandardSubstance rebuilds the unit lists
    // and, for a standard substance, writes water or air values that the found ones must replace.
    SelectAggregate(dialog.m_nAggregate);
    ApplyStandardSubstance(1);
    SetControlText(GetControl(TEMPERATURE), FormatNumber(dialog.m_dTemperature));
    SelectTemperatureUnit(dialog.m_nTemperatureUnit);
    SetControlText(GetControl(PRESSURE), FormatNumber(dialog.m_dPressure));
    SelectPressureUnit(dialog.m_nPressureUnit);
    SelectPressureType(dialog.m_nPressureReference);
    SetControlText(GetControl(VISCOSITY), dialog.m_strViscosity);
    // The found texts carry no unit of their own, so the viscosity is entered in unit 1 and the
    // density in UNIT_DENSITY_GAS, whatever the aggregate.
    SelectViscosityUnit(1);
    SetControlText(GetControl(DENSITY), dialog.m_strDensity);
    SelectDensityUnit(UNIT_DENSITY_GAS);
    SelectDensityState(densityState);
    SetControlText(GetControl(COMPRESSIBILITY), dialog.m_strCompressibility);
    ReadControls(0);
    // Must follow ReadControls, which has no control for the concentration and carries the former
    // one over.
    m_currentSubstance.Concentration = dialog.m_dConcentration;
    UpdateConvertedValues();
    return 1;
}
