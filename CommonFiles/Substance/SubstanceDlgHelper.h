// The substance and flow controls of a dialog: aggregate state, name, formula, temperature,
// pressure, density, viscosity and compressibility factor with their units and references, flow
// type, flow unit and flow range, and beside them the standardised values. The owner (the
// substance page, the new-substance dialog of the conversion) attaches the controls it has; the
// helper fills the lists from the substance database and the string table, shows a substance and a
// flow record, reads them back with change detection, fills and locks water and air, offers the
// user-defined units and opens the limits dialog. It creates and destroys no window.
//
// Set-up of an owner: attach the controls (AttachControls finds them by their ids), then
// SetUpLists and ConnectLists. Then
// the owner calls ApplyStandardSubstance when the aggregate selection changes to another value,
// WriteControls after putting a record into m_currentSubstance and m_currentFlow, ReadControls and
// UpdateConvertedValues when a value edit loses the focus or a unit or reference list's selection
// is confirmed, OnDensityStateChanged, OnFlowTypeChanged and ShowOtherDensity on their lists, and
// OnMaxFlowChanged when the q max edit loses the focus.
//
// Lists carry integers as item data (Qt::UserRole): unit lists the unit id of the substance
// database, followed by the user-defined units with their index in the user unit list with bit 31
// set (so a negative item data is a user unit).
#pragma once

#include "TqsRecords.h"
#include "TraceLog.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class CSubstanceDb;
class CTqsData;
class CUserUnitList;
class QComboBox;
class QEvent;
class QKeyEvent;
class QLineEdit;

class CSubstanceDlgHelper
{
public:
    // The control slots, in the order of their table; ControlIds gives each slot's dialog id.
    enum Control
    {
        AGGREGATE,             // 304 list
        NAME,                  // 389 edit
        FORMULA,               // 365 edit
        TEMPERATURE_UNIT,      // 468 list
        TEMPERATURE_DISPLAY,   // 467 in K
        TEMPERATURE,           // 466 edit
        PRESSURE_REFERENCE,    // 412 list: gauge, absolute, below atmosphere
        PRESSURE_UNIT,         // 411 list
        PRESSURE_DISPLAY,      // 410 in bar absolute
        PRESSURE,              // 409 edit
        DENSITY_STATE,         // 345 list: which density the display shows
        DENSITY_REFERENCE,     // 344 list: density entered at normal or operating state
        DENSITY_UNIT,          // 343 list
        DENSITY_DISPLAY,       // 342 in kg/l
        DENSITY,               // 341 edit
        VISCOSITY_UNIT,        // 487 list
        VISCOSITY_DISPLAY,     // 486 in mPa.s
        VISCOSITY,             // 485 edit
        FLOW_TYPE,             // 364 list: mass or volume flow
        FLOW_UNIT,             // 418 list
        QMAX_DISPLAY,          // 420 in the base unit
        QMAX,                  // 419 edit
        QMIN_DISPLAY,          // 422 in the base unit
        QMIN,                  // 421 edit
        FLOW_REFERENCE_LABEL,  // 493 "Volumenreferenz:"
        FLOW_REFERENCE,        // 492 list: normal or operating volume
        COMPRESSIBILITY_LABEL, // 322 "Kompr. Faktor:"
        COMPRESSIBILITY_DISPLAY, // 321
        COMPRESSIBILITY,       // 320 edit
        LIMITS_TEMPERATURE,    // 532 "..."
        LIMITS_PRESSURE,       // 533 "..."
        LIMITS_DENSITY,        // 534 "..."
        LIMITS_VISCOSITY,      // 535 "..."
        CONTROL_COUNT
    };
    static const int ControlIds[CONTROL_COUNT];

    // The kinds of unit: their user unit groups and their database readers.
    enum UnitKind
    {
        KIND_TEMPERATURE,
        KIND_PRESSURE,
        KIND_DENSITY,
        KIND_VISCOSITY,
        KIND_FLOW
    };

    // Default units of the lists.
    static constexpr int UNIT_DENSITY_LIQUID = 27;  // kg/l
    static constexpr int UNIT_DENSITY_GAS = 29;     // kg/m³
    static constexpr int UNIT_FLOW_LIQUID = 2;      // l/h
    static constexpr int UNIT_FLOW_GAS = 7;         // m³/h
    static constexpr int UNIT_FLOW_MASS = 74;       // kg/h
    static constexpr int USER_UNIT_BIT = int(0x80000000u);

    CSubstanceDlgHelper();
    virtual ~CSubstanceDlgHelper();
    CSubstanceDlgHelper(const CSubstanceDlgHelper&) = delete;
    CSubstanceDlgHelper& operator=(const CSubstanceDlgHelper&) = delete;

    // The substance database and the user unit list the lists are filled from (lent; none: no
    // units of that kind).
    void SetSubstanceDb(CSubstanceDb* db) { m_pSubstanceDb = db; }
    CSubstanceDb* GetSubstanceDb() const { return m_pSubstanceDb; }
    void SetUserUnits(CUserUnitList* units) { m_pUserUnits = units; }
    CUserUnitList* GetUserUnits() const { return m_pUserUnits; }

    void AttachControl(Control slot, QWidget* control);
    // Attaches every control of the dialog that carries a slot's id; the number attached.
    int AttachControls(QWidget* dialog);
    QWidget* GetControl(Control slot) const { return m_controls[slot]; }
    QComboBox* GetList(Control slot) const;
    QLineEdit* GetEdit(Control slot) const;

    // Once the controls are attached: each unit list learns its quantity (for the user-defined
    // units it offers), then FillAggregates, FillTemperatureUnits, FillPressureUnits,
    // FillPressureTypes, FillDensityStates, FillOtherDensityStates, FillViscosityUnits,
    // FillFlowTypes, FillFlowStates and FillFlowUnits in this order.
    void SetUpLists();
    // Whether a key pressed in one of the owner's controls moves on to the next control as Tab
    // does: Return, Enter and the Down arrow without modifiers, except in an open drop-down list.
    static bool MovesOnAsTab(QWidget* control, const QKeyEvent* key);
    // Whether an event of one of the owner's controls is the operator leaving it: a focus-out, but
    // not one to another window (a message box of the owner itself) or to a drop-down list.
    static bool LeavesControl(const QEvent* event);
    // Connects the attached lists, in the receiver's context: a confirmed aggregate state calls
    // aggregateChanged, a confirmed unit, pressure reference or volume reference valueChanged; the
    // density reference, the density shown and the flow type call OnDensityStateChanged,
    // ShowOtherDensity and OnFlowTypeChanged.
    void ConnectLists(QObject* receiver, const std::function<void()>& aggregateChanged,
                      const std::function<void()>& valueChanged);
    // The fixed lists (the attached one unless another is given); 1, or 0 without a list.
    int FillAggregates(QComboBox* list = nullptr);
    int FillPressureTypes(QComboBox* list = nullptr);
    int FillDensityStates(QComboBox* list = nullptr);
    int FillOtherDensityStates(QComboBox* list = nullptr);
    int FillFlowTypes(QComboBox* list = nullptr);
    int FillFlowStates(QComboBox* list = nullptr);
    // Unit lists from the database, first entry selected; 0 when the table cannot be read (after
    // an error box) or there is no list.
    int FillTemperatureUnits(QComboBox* list = nullptr);
    int FillPressureUnits(QComboBox* list = nullptr);
    int FillViscosityUnits(QComboBox* list = nullptr);
    // The density units of the aggregate state ("L" or "G"), with kg/l or kg/m³ selected.
    int FillDensityUnits(QComboBox* unitList = nullptr, QComboBox* aggregateList = nullptr);
    // The flow units of the aggregate state and flow type; the selection stays when the unit is
    // listed again, else the default (l/h, m³/h or kg/h, or the first).
    int FillFlowUnits();

    // Select the first entry with the item data: its index, or -1 with the selection left.
    int SelectAggregate(int value, QComboBox* list = nullptr);
    int SelectTemperatureUnit(int value, QComboBox* list = nullptr);
    int SelectPressureUnit(int value, QComboBox* list = nullptr);
    int SelectPressureType(int value, QComboBox* list = nullptr);
    int SelectDensityUnit(int value, QComboBox* list = nullptr);
    int SelectDensityState(int value, QComboBox* list = nullptr);
    int SelectOtherDensityState(int value, QComboBox* list = nullptr);
    int SelectViscosityUnit(int value, QComboBox* list = nullptr);
    int SelectFlowUnit(int value, QComboBox* list = nullptr);
    int SelectFlowType(int value, QComboBox* list = nullptr);
    int SelectFlowState(int value, QComboBox* list = nullptr);

    // Adapts the controls to the selected aggregate state (water and air filled and locked); 1
    // when a state was recognised.
    int ApplyStandardSubstance(int recompute);
    int OnDensityStateChanged(int recompute);
    int OnFlowTypeChanged(int recompute);
    void ShowOtherDensity();

    // Reads the controls into the current records; true when anything differs from the stored
    // ones (with ignoreNames a changed name or formula does not count).
    bool ReadControls(int ignoreNames);
    // Shows the current records and makes them the stored baseline; 1.
    int WriteControls();
    // Recomputes the norm values and shows the standardised values.
    void UpdateConvertedValues();
    void EnableControls(bool enable);
    void ClearControls();

    void RemoveUserUnits();
    void AddUserUnits();
    static void RemoveUserUnitsFrom(QComboBox* temperature, QComboBox* pressure, QComboBox* density,
                                    QComboBox* viscosity, QComboBox* flow);
    void AddUserUnitsTo(QComboBox* temperature, QComboBox* pressure, QComboBox* density, QComboBox* viscosity,
                        QComboBox* flow);

    // q min becomes q max / 10.
    void OnMaxFlowChanged();
    // Shows or hides the four limit buttons; each value edit then ends at its button's left edge
    // (shown) or right edge (hidden). A dialog that keeps its controls by anchors re-anchors the
    // edits afterwards.
    void ShowValueFields(bool show);
    // Edits the limits of the current substance; 1 when the dialog ended with OK.
    int ShowMinMaxDialog();
    // The substance search of the "?" buttons: the selection dialog over the owner, sorted by the
    // column ("Medium", "Chem_Formel") and started at the search edit's text; a chosen substance
    // fills the controls (its density as of the given reference state) and the current record.
    // A program with a template of its own for the dialog names it (0: the dialog's own). 1 when a
    // substance was chosen.
    int SearchSubstance(QWidget* owner, const QString& sortColumn, Control searchEdit, CTqsData* document,
                        int densityState, int dialogId = 0);

    // The unit of a list's selection into the value: a user unit of a fitting group (its
    // conversion, UnitIndex 0), else the database unit. False when nothing is selected or the unit
    // cannot be read (UnitIndex is then the id, the rest unchanged).
    bool ReadUnitSelection(UnitKind kind, QComboBox* list, PhysicalValue* value, int flowType = 2);
    // Selects the value's unit: its database id, or for UnitIndex 0 the equal user unit. -1 when
    // it is not listed (the selection stays).
    int SelectUnitOf(UnitKind kind, QComboBox* list, const PhysicalValue& value, int flowType = 2);

    // Current and stored records (the stored ones are the baseline of ReadControls).
    SubstanceData m_currentSubstance;
    SubstanceData m_storedSubstance;
    double m_dNormalDensity = 0.0;
    double m_dOperatingDensity = 0.0;
    FlowData m_currentFlow;
    FlowData m_storedFlow;
    // Set by the owner, cleared by ClearControls: a standard substance leaves the flow unit list
    // enabled.
    int m_bKeepFlowUnit = 0;

protected:
    CTraceLogger m_helperLogger;

private:
    QComboBox* ListOr(QComboBox* list, Control slot) const { return list ? list : GetList(slot); }
    int SelectIn(QComboBox* list, Control slot, int value) const;
    void SetVisible(Control slot, bool visible) const;
    void SetEnabled(Control slot, bool enabled) const;
    void SetText(Control slot, const QString& text) const;
    QString Text(Control slot) const;
    void FillStandardSubstance(bool water);

    QPointer<QWidget> m_controls[CONTROL_COUNT];
    CSubstanceDb* m_pSubstanceDb = nullptr;
    CUserUnitList* m_pUserUnits = nullptr;
};
