/*
 * Edits the substance and flow records of a conversion through the controls of dialog 306, using
 * the list, field and search handling of CSubstanceDlgHelper. The constructor builds the controls;
 * OnInitDialog then attaches the helper to them, fills the lists and shows the records. A new list
 * choice, a value field being left or a finished search changes m_currentSubstance and
 * m_currentFlow. These changes run inside KeepingRange, because the flow range has no fields here
 * and would otherwise not survive them. The key handling makes Return move through the fields
 * instead of closing the dialog.
 */
#include "DlgSubstanceConversion.h"

#include "ControlId.h"
#include "DialogTemplate.h"
#include "NumericEdit.h"
#include "ProcessObjects.h"
#include "ProductionColumns.h"
#include "SubstanceControls.h"
#include "UnitComboBox.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>

using namespace Controls;
using namespace WinStyle;

namespace
{
constexpr uint32_t kSubstConvList = CBS_DROPDOWNLIST | WS_TABSTOP;
constexpr uint32_t kSubstConvEdit = WS_TABSTOP | WS_BORDER;
constexpr uint32_t kSubstConvDisplay = 0x1000 | WS_GROUP; // sunken
constexpr uint32_t kSubstConvLabel = WS_GROUP;
// clang-format off
// Columns: labels 14, values 86, units 160, references 224, standardised values 296 and their
// state or unit 350; the viscosity, which has no reference, gives its unit list the reference's
// room.
const DialogItem kSubstConvTemplate[] = {
    {"BUTTON", -1, "neuer Betriebsmessstoff", 7, 4, 416, 160, BS_GROUPBOX},
    {"STATIC", -1, "Aggregatzustand:", 14, 20, 70, 8, kSubstConvLabel},
    {"COMBOBOX", 304, nullptr, 86, 18, 134, 100, kSubstConvList},
    {"STATIC", -1, "Name:", 14, 36, 70, 8, kSubstConvLabel},
    {"CNumericEdit", 389, nullptr, 86, 34, 120, 12, kSubstConvEdit},
    {"BUTTON", CDlgSubstanceConversion::IDC_SEARCH_NAME, "?", 208, 34, 12, 12, WS_TABSTOP},
    {"STATIC", -1, "Formel:", 14, 52, 70, 8, kSubstConvLabel},
    {"CNumericEdit", 365, nullptr, 86, 50, 120, 12, kSubstConvEdit},
    {"BUTTON", CDlgSubstanceConversion::IDC_SEARCH_FORMULA, "?", 208, 50, 12, 12, WS_TABSTOP},
    {"STATIC", -1, "Dimension", 160, 68, 60, 8, kSubstConvLabel},
    {"STATIC", -1, "Referenz", 224, 68, 56, 8, kSubstConvLabel},
    {"BUTTON", -1, "Standarisierte Werte", 288, 60, 130, 100, BS_GROUPBOX},
    {"STATIC", -1, "Dichte:", 14, 82, 70, 8, kSubstConvLabel},
    {"CNumericEdit", 341, nullptr, 86, 80, 70, 12, kSubstConvEdit},
    {"CUnitComboBox", 343, nullptr, 160, 80, 60, 100, kSubstConvList},
    {"COMBOBOX", 344, nullptr, 224, 80, 56, 60, kSubstConvList},
    {"STATIC", 342, nullptr, 294, 80, 50, 12, kSubstConvDisplay},
    {"COMBOBOX", 345, nullptr, 346, 80, 68, 60, kSubstConvList},
    {"STATIC", -1, "Viskosität:", 14, 98, 70, 8, kSubstConvLabel},
    {"CNumericEdit", 485, nullptr, 86, 96, 70, 12, kSubstConvEdit},
    {"CUnitComboBox", 487, nullptr, 160, 96, 90, 100, kSubstConvList},
    {"STATIC", 486, nullptr, 294, 96, 50, 12, kSubstConvDisplay},
    {"STATIC", -1, " mPa.s", 346, 98, 42, 8, kSubstConvLabel},
    {"STATIC", -1, "Temperatur:", 14, 114, 70, 8, kSubstConvLabel},
    {"CNumericEdit", 466, nullptr, 86, 112, 70, 12, kSubstConvEdit},
    {"CUnitComboBox", 468, nullptr, 160, 112, 60, 100, kSubstConvList},
    {"STATIC", 467, nullptr, 294, 112, 50, 12, kSubstConvDisplay},
    {"STATIC", -1, " K", 346, 114, 42, 8, kSubstConvLabel},
    {"STATIC", -1, "Druck:", 14, 130, 70, 8, kSubstConvLabel},
    {"CNumericEdit", 409, nullptr, 86, 128, 70, 12, kSubstConvEdit},
    {"CUnitComboBox", 411, nullptr, 160, 128, 60, 100, kSubstConvList},
    {"COMBOBOX", 412, nullptr, 224, 128, 56, 60, kSubstConvList},
    {"STATIC", 410, nullptr, 294, 128, 50, 12, kSubstConvDisplay},
    {"STATIC", -1, " bar abs.", 346, 130, 42, 8, kSubstConvLabel},
    {"STATIC", 322, "Kompr. Faktor:", 14, 146, 70, 8, kSubstConvLabel},
    {"CNumericEdit", 320, nullptr, 86, 144, 70, 12, kSubstConvEdit},
    {"STATIC", 321, nullptr, 294, 144, 50, 12, kSubstConvDisplay},

    {"BUTTON", -1, "Durchfluss", 7, 168, 416, 64, BS_GROUPBOX},
    {"STATIC", -1, "Durchflussart:", 14, 184, 70, 8, kSubstConvLabel},
    {"COMBOBOX", 364, nullptr, 86, 182, 134, 60, kSubstConvList},
    {"STATIC", 493, "Volumenreferenz:", 14, 200, 70, 8, kSubstConvLabel},
    {"COMBOBOX", 492, nullptr, 86, 198, 134, 60, kSubstConvList},
    {"STATIC", -1, "Durchflusseinheit:", 14, 216, 70, 8, kSubstConvLabel},
    {"CUnitComboBox", 418, nullptr, 86, 214, 70, 100, kSubstConvList},

    {"BUTTON", 1, "&Weiter", 319, 240, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", 2, "&Abbrechen", 373, 240, 50, 14, WS_TABSTOP},
};
// clang-format on
const QSize kSubstConvSize(430, 262);
// Temperature, pressure, density, viscosity and compressibility factor. These edits take decimal
// numbers and are evaluated when the focus leaves them. The name (389) and formula (365) edits are
// not listed, since they hold text.
const int kSubstConvValueEdits[] = {466, 409, 341, 485, 320};
// The sunken fields with the standardised values, in the order density, viscosity, temperature,
// pressure and compressibility factor.
const int kSubstConvDisplays[] = {342, 486, 467, 410, 321};
} // namespace

CDlgSubstanceConversion::CDlgSubstanceConversion(QWidget* parent) : QDialog(parent)
{
    // The helper gets the substance database and the user's units before OnInitDialog sets up its
    // lists.
    SetSubstanceDb(g_substanceDb);
    SetUserUnits(g_userUnits);
    setWindowTitle(QStringLiteral("Neuer Betriebsmessstoff für die Umrechnung"));
    resize(CDialogUnits(font()).ToPixels(kSubstConvSize));
    CreateDialogControls(this, kSubstConvTemplate);
    for (int id : kSubstConvDisplays)
        if (auto* display = Platform::FindControl<QLabel>(this, id))
        {
            display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    if (auto* ok = GetDlgItem<QPushButton>(this, 1))
    {
        // Push buttons in a QDialog are auto-default unless told otherwise. With that off, moving
        // the focus to this button does not turn it into the dialog's default button.
        ok->setAutoDefault(false);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    if (auto* cancel = GetDlgItem<QPushButton>(this, 2))
    {
        cancel->setAutoDefault(false);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    if (auto* button = GetDlgItem<QPushButton>(this, IDC_SEARCH_NAME))
        connect(button, &QPushButton::clicked, this, [this] { SearchSubstance(QStringLiteral("Medium"), NAME); });
    if (auto* button = GetDlgItem<QPushButton>(this, IDC_SEARCH_FORMULA))
        connect(button, &QPushButton::clicked, this,
                [this] { SearchSubstance(QStringLiteral("Chem_Formel"), FORMULA); });
    // Only direct children get the filter, which matches the parent test in eventFilter. Buttons
    // are left out; their unhandled keys reach keyPressEvent.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QComboBox*>(child))
            child->installEventFilter(this);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
}

CDlgSubstanceConversion::~CDlgSubstanceConversion() = default;

// The caller's records have to be in place before this runs. It works only once, so records
// exchanged later are not shown by calling it again. The helper must be attached before the lists
// are set up, and the lists must be filled before WriteControls can select entries in them.
void CDlgSubstanceConversion::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // The controls carry the helper's ids; the flow range and the limit buttons have none here.
    AttachControls(this);
    ProductionColumns::LimitSubstanceTyping(*this);
    SetUpLists();
    ConnectLists(this, [this] { OnAggregateChanged(); }, [this] { OnValueChanged(); });
    for (int id : kSubstConvValueEdits)
        if (auto* edit = Platform::FindControl<CNumericEdit>(this, id))
        {
            edit->SetNumericDecimal(true, true);
            edit->SetSelectOnFocus(true);
        }
    WriteControls();
    // Evaluates the fields once at the start, so the standardised values belong to the records
    // shown before anything is typed.
    OnValueChanged();
}

int CDlgSubstanceConversion::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Saves q max and q min, runs the change and puts both numbers back. With 100 and 10 in the
// record, a change that resets it still ends with 100 and 10, now read in the unit chosen at that
// point. A change that returns false gets no restoring, so it must have left the range alone.
void CDlgSubstanceConversion::KeepingRange(const std::function<bool()>& change)
{
    // The range has no controls here: whatever the fields do to the flow record, q max and q min
    // keep their numbers, and their norm values follow the new substance and unit.
    const double maxFlow = m_currentFlow.MaxFlow.Value;
    const double minFlow = m_currentFlow.MinFlow;
    if (!change())
        return;
    m_currentFlow.MaxFlow.Value = maxFlow;
    m_currentFlow.MinFlow = minFlow;
    // Comes after the restoring: run earlier, it would derive the norm values from the range the
    // change left behind.
    UpdateConvertedValues();
}

void CDlgSubstanceConversion::OnAggregateChanged()
{
    const int aggregate = SubstanceUi::SelectedData(GetList(AGGREGATE));
    // Choosing the same state again must not empty the fields, so the handler stops before
    // ClearControls.
    if (aggregate == m_currentSubstance.Aggregate)
        return;
    // Clearing the fields resets the flow record too.
    KeepingRange([this] {
        // Clearing comes first, otherwise it would wipe out the standard substance just applied
        // for the new state.
        ClearControls();
        ApplyStandardSubstance(1);
        return true;
    });
}

void CDlgSubstanceConversion::OnValueChanged()
{
    // Returns true whatever the fields contained, so the range is restored after each reading.
    KeepingRange([this] {
        ReadControls(0);
        return true;
    });
}

// Passes the helper's result on to KeepingRange, so a search that returns false leads to no new
// calculation. Name and formula searches differ only in the sort column and the edit they start
// from.
void CDlgSubstanceConversion::SearchSubstance(const QString& sortColumn, Control searchEdit)
{
    // The selection dialog gives the density at the entered temperature and pressure: an
    // operating density.
    KeepingRange([&] { return CSubstanceDlgHelper::SearchSubstance(this, sortColumn, searchEdit, g_data, 2); });
}

// Handles two events of the edits and lists: leaving a value edit evaluates the fields, and
// certain keys move the focus on. Other events go to the base class.
bool CDlgSubstanceConversion::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || control->parentWidget() != this)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut)
    {
        const int id = Platform::GetControlId(control);
        // Two conditions: LeavesControl must count this as really leaving the control, and the
        // control must be one of the value edits. Leaving a list or the name field evaluates
        // nothing here.
        if (LeavesControl(event) && std::find(std::begin(kSubstConvValueEdits), std::end(kSubstConvValueEdits), id) !=
                                        std::end(kSubstConvValueEdits))
            OnValueChanged();
        // The event is not consumed, since the control needs its own focus-out handling, such as
        // removing the cursor.
        return false;
    }
    if (event->type() == QEvent::KeyPress)
    {
        // Return and the Down arrow move on as Tab does, except in an open drop-down list.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (MovesOnAsTab(control, key))
        {
            focusNextChild();
            return true;
        }
        // Swallowed here for the edits and lists; keyPressEvent does the same for keys that arrive
        // from elsewhere, for example from a focused button.
        if (key->key() == Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Receives the keys the focused control has not used. QDialog itself would reject the dialog on
// Escape and click the default button on Return, so neither key may reach the base class.
void CDlgSubstanceConversion::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the dialog; Return moves on.
    if (event->key() == Qt::Key_Escape)
    {
        event->accept();
        return;
    }
    // Qt reports the main Return key and the keypad's Enter as different keys; both move on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    {
        focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
