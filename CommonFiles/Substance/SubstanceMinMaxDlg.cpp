/*
 * Lets the operator enter bounds for four quantities of a substance record and turns each complete
 * pair into a mean. A table of rows ties each quantity's two edits and unit list to a member of
 * the record. OnInitDialog walks that table to copy the record into the controls, and accept walks
 * it again to copy them back. Filling the lists and matching units is left to the helper the
 * opener lends, so both public pointers must be set before exec. The record is edited in place,
 * but from accept alone, so cancelling leaves it unchanged.
 */
#include "SubstanceMinMaxDlg.h"

#include "NumericEdit.h"
#include "SubstanceControls.h"
#include "SubstanceDlgHelper.h"
#include "TqsRecords.h"
#include "UnitComboBox.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QComboBox>
#include <QPushButton>

using namespace Controls;
using namespace WinStyle;
using namespace SubstanceUi;

namespace
{
// clang-format off
const DialogItem kSubstanceMinMaxTemplate[] = {
    {"STATIC", -1, "Min", 64, 7, 50, 8, WS_GROUP},
    {"STATIC", -1, "Max", 118, 7, 50, 8, WS_GROUP},
    {"STATIC", -1, "Dimension", 172, 7, 64, 8, WS_GROUP},
    {"STATIC", -1, "Referenz", 240, 7, 50, 8, WS_GROUP},
    {"STATIC", -1, "Dichte:", 7, 21, 54, 8, WS_GROUP},
    {"CNumericEdit", 530, nullptr, 64, 19, 50, 12, WS_TABSTOP | WS_BORDER},
    {"CNumericEdit", 342, nullptr, 118, 19, 50, 12, WS_TABSTOP | WS_BORDER},
    {"CUnitComboBox", 343, nullptr, 172, 19, 64, 100, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"COMBOBOX", 344, nullptr, 240, 19, 50, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"STATIC", -1, "Viskosität:", 7, 37, 54, 8, WS_GROUP},
    {"CNumericEdit", 531, nullptr, 64, 35, 50, 12, WS_TABSTOP | WS_BORDER},
    {"CNumericEdit", 486, nullptr, 118, 35, 50, 12, WS_TABSTOP | WS_BORDER},
    {"CUnitComboBox", 487, nullptr, 172, 35, 64, 100, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"STATIC", -1, "Temperatur:", 7, 53, 54, 8, WS_GROUP},
    {"CNumericEdit", 528, nullptr, 64, 51, 50, 12, WS_TABSTOP | WS_BORDER},
    {"CNumericEdit", 467, nullptr, 118, 51, 50, 12, WS_TABSTOP | WS_BORDER},
    {"CUnitComboBox", 468, nullptr, 172, 51, 64, 100, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"STATIC", -1, "Druck:", 7, 69, 54, 8, WS_GROUP},
    {"CNumericEdit", 529, nullptr, 64, 67, 50, 12, WS_TABSTOP | WS_BORDER},
    {"CNumericEdit", 410, nullptr, 118, 67, 50, 12, WS_TABSTOP | WS_BORDER},
    {"CUnitComboBox", 411, nullptr, 172, 67, 64, 100, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"COMBOBOX", 412, nullptr, 240, 67, 50, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"STATIC", 555, "Diese Funktion dient nur dazu aus den Min - Max-Werten einen Mittelwert zu bilden mit diesem "
                    "wird dann gerechnet.", 7, 87, 283, 18, WS_GROUP},
    {"BUTTON", 1, "OK", 176, 110, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", 2, "Abbrechen", 235, 110, 55, 14, WS_TABSTOP},
};
// clang-format on

// One row of the dialog: its edits, lists and the record's value.
struct SubstanceMinMaxRow
{
    // Handed to SelectUnitOf and ReadUnitSelection, so it must name the same quantity as the value
    // member of the row.
    CSubstanceDlgHelper::UnitKind kind;
    int minId;
    int maxId;
    int unitId;
    // Pointer to member, applied to m_pSubstance in both loops, so one loop body serves every
    // quantity.
    PhysicalValue SubstanceData::*value;
};
// The ids must match those in kSubstanceMinMaxTemplate. The maximum edits carry ids that the
// helper's slots use for its displays (342, 486, 410, 467); in this dialog they are input fields.
const SubstanceMinMaxRow kSubstanceMinMaxRows[] = {
    {CSubstanceDlgHelper::KIND_DENSITY, 530, 342, 343, &SubstanceData::Density},
    {CSubstanceDlgHelper::KIND_VISCOSITY, 531, 486, 487, &SubstanceData::Viscosity},
    {CSubstanceDlgHelper::KIND_PRESSURE, 529, 410, 411, &SubstanceData::Pressure},
    {CSubstanceDlgHelper::KIND_TEMPERATURE, 528, 467, 468, &SubstanceData::Temperature},
};
} // namespace

CSubstanceMinMaxDlg::CSubstanceMinMaxDlg(QWidget* parent)
    : CScrollableDialog(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CSubstanceMinMaxDlg"))
{
    setWindowTitle(QStringLiteral("Messstoff Eigenschaften - Mittelwertbildung"));
    // The size is in dialog units and scales with the font. The lowest and rightmost button ends
    // at 235 + 55 = 290 across and 110 + 14 = 124 down, so 297 by 131 leaves a margin of 7 on both
    // sides; a control added further out needs a larger size here.
    resize(CDialogUnits(font()).ToPixels(QSize(297, 131)));
    // Has to precede the loop below, which finds the buttons by id and silently connects nothing
    // when they do not exist yet.
    CreateControls(kSubstanceMinMaxTemplate);
    for (int id : {1, 2})
        if (auto* button = GetDlgItem<QPushButton>(this, id))
            connect(button, &QPushButton::clicked, this, id == 1 ? &CSubstanceMinMaxDlg::accept : &CSubstanceMinMaxDlg::reject);
}

CSubstanceMinMaxDlg::~CSubstanceMinMaxDlg() = default;

// Returns Rejected without running the dialog when either pointer is unset, so the opener sees the
// same result as after a cancel.
int CSubstanceMinMaxDlg::exec()
{
    if (!m_pSubstance || !m_pHelper)
        return QDialog::Rejected;
    return CScrollableDialog::exec();
}

bool CSubstanceMinMaxDlg::OnInitDialog()
{
    // Without an application object the German texts of the template stay as they are.
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    if (!m_pSubstance || !m_pHelper)
    {
        reject();
        return false;
    }
    auto* temperatureUnits = GetDlgItem<QComboBox>(this, IDC_TEMPERATURE_UNIT);
    auto* pressureUnits = GetDlgItem<QComboBox>(this, IDC_PRESSURE_UNIT);
    auto* densityUnits = GetDlgItem<QComboBox>(this, IDC_DENSITY_UNIT);
    auto* viscosityUnits = GetDlgItem<QComboBox>(this, IDC_VISCOSITY_UNIT);
    auto* pressureReference = GetDlgItem<QComboBox>(this, IDC_PRESSURE_REFERENCE);
    auto* densityReference = GetDlgItem<QComboBox>(this, IDC_DENSITY_REFERENCE);
    // Each unit list is told its quantity before the user-defined units are added further down.
    const struct
    {
        int id;
        int type;
    } quantities[] = {{IDC_TEMPERATURE_UNIT, 3}, {IDC_PRESSURE_UNIT, 4}, {IDC_DENSITY_UNIT, 5}, {IDC_VISCOSITY_UNIT, 6}};
    for (const auto& q : quantities)
        if (auto* list = GetDlgItem<CUnitComboBox>(this, q.id))
            list->m_nUnitType = q.type;
    m_pHelper->FillTemperatureUnits(temperatureUnits);
    m_pHelper->FillPressureUnits(pressureUnits);
    m_pHelper->FillPressureTypes(pressureReference);
    // No aggregate list is passed, so the helper falls back on its own attached one: the units
    // offered here follow the aggregate state selected in the owner's controls.
    m_pHelper->FillDensityUnits(densityUnits);
    m_pHelper->FillDensityStates(densityReference);
    m_pHelper->FillViscosityUnits(viscosityUnits);
    // Must run before the SelectUnitOf calls below, because a value with UnitIndex 0 is matched
    // against the user units in the list. The last argument is null as this dialog has no flow
    // list.
    m_pHelper->AddUserUnitsTo(temperatureUnits, pressureUnits, densityUnits, viscosityUnits, nullptr);

    for (const SubstanceMinMaxRow& row : kSubstanceMinMaxRows)
    {
        for (int id : {row.minId, row.maxId})
            if (auto* edit = GetDlgItem<CNumericEdit>(this, id))
                edit->SetNumericDecimal(true, true);
        const PhysicalValue& value = m_pSubstance->*row.value;
        // Two zero bounds count as not entered and leave the edits empty. Showing them as zeros
        // would make accept see two filled edits and replace the value with a mean of 0. If just
        // one bound is zero, both are shown, as with 0 and 10.
        if (value.MinRange != 0.0 || value.MaxRange != 0.0)
        {
            SetDlgItemText(this, row.minId, FormatNumber(value.MinRange));
            SetDlgItemText(this, row.maxId, FormatNumber(value.MaxRange));
        }
        // A unit that is not listed leaves the selection made while filling the list.
        m_pHelper->SelectUnitOf(row.kind, GetDlgItem<QComboBox>(this, row.unitId), value);
    }
    SelectData(densityReference, m_pSubstance->DensityReference);
    SelectData(pressureReference, m_pSubstance->PressureReference);
    // The density reference is offered where the substance controls offer it (a gas).
    if (QWidget* helperReference = m_pHelper->GetControl(CSubstanceDlgHelper::DENSITY_REFERENCE); helperReference && densityReference)
        densityReference->setVisible(!helperReference->isHidden());
    return true;
}

void CSubstanceMinMaxDlg::accept()
{
    if (!m_pSubstance || !m_pHelper)
    {
        reject();
        return;
    }
    for (const SubstanceMinMaxRow& row : kSubstanceMinMaxRows)
    {
        // A reference into the record, so the assignments below change the opener's data directly.
        PhysicalValue& value = m_pSubstance->*row.value;
        // The texts are read beside the numbers because the test below depends on whether an edit
        // is filled, not on its number. Bounds 0 and 10 give the value 5, while an empty minimum
        // with 10 keeps the previous value.
        const QString minText = GetDlgItemText(this, row.minId);
        const QString maxText = GetDlgItemText(this, row.maxId);
        // Both bounds are stored even if one edit is empty; the mean alone depends on both being
        // filled.
        value.MinRange = ReadNumber(Platform::FindControl(this, row.minId));
        value.MaxRange = ReadNumber(Platform::FindControl(this, row.maxId));
        if (!minText.isEmpty() && !maxText.isEmpty())
            value.Value = (value.MinRange + value.MaxRange) / 2.0;
        // A user unit carries no database id: the record marks it with UnitIndex 0.
        m_pHelper->ReadUnitSelection(row.kind, GetDlgItem<QComboBox>(this, row.unitId), &value);
    }
    // A density reference list hidden by OnInitDialog is still read, and its selection goes back
    // into the record. With nothing selected the stored reference stays.
    if (auto* list = GetDlgItem<QComboBox>(this, IDC_DENSITY_REFERENCE); list && list->currentIndex() >= 0)
        m_pSubstance->DensityReference = SelectedData(list);
    if (auto* list = GetDlgItem<QComboBox>(this, IDC_PRESSURE_REFERENCE); list && list->currentIndex() >= 0)
        m_pSubstance->PressureReference = SelectedData(list);
    // The numbers are logged in the units chosen per row, which the message does not name.
    m_logger.Debug("limits taken: density %g..%g, viscosity %g..%g, pressure %g..%g, temperature %g..%g",
                   m_pSubstance->Density.MinRange, m_pSubstance->Density.MaxRange, m_pSubstance->Viscosity.MinRange,
                   m_pSubstance->Viscosity.MaxRange, m_pSubstance->Pressure.MinRange, m_pSubstance->Pressure.MaxRange,
                   m_pSubstance->Temperature.MinRange, m_pSubstance->Temperature.MaxRange);
    // Comes last, so the record is complete by the time the dialog ends with OK.
    CScrollableDialog::accept();
}
