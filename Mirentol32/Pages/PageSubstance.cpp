/*
 * Shows and edits one of the two substances of the document's current calculation, the operating
 * one (index 0) or the reference (index 1), together with its flow. setData copies both records
 * from the calculation into working copies, writes these to the controls and derives the
 * standardised values. While the page is open, leaving an edit or changing a list reads the
 * controls back into the working copies and converts again. getData finally copies them into the
 * calculation and brings the reference flow into line with the operating flow. Changing the state
 * of the fluid and clearing the substance are exceptions: they write to the document at once.
 */
#include "PageSubstance.h"

#include "DisplayNumber.h"
#include "NormValues.h"
#include "NumericEdit.h"
#include "ProcessObjects.h"
#include "ProductionColumns.h"
#include "ProgramSettings.h"
#include "SubstanceControls.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "UnitComboBox.h"
#include "UserUnitList.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

using namespace Controls;
using namespace WinStyle;
using namespace SubstanceUi;

namespace
{
// The group's titles: the operating and the reference substance.
constexpr int IDS_OPERATING_FLUID = 217;
constexpr int IDS_REFERENCE_FLUID = 214;
constexpr uint32_t kPageSubstanceList = CBS_DROPDOWNLIST | WS_TABSTOP;
constexpr uint32_t kPageSubstanceEdit = WS_TABSTOP | WS_BORDER;
// Standardised values are shown in sunken labels: the page's read-only switch leaves them alone.
constexpr uint32_t kPageSubstanceDisplay = 0x1000 | WS_GROUP;
constexpr uint32_t kPageSubstanceLabel = WS_GROUP;
// clang-format off
// Columns: labels 14, values 112 (the limit buttons at their right end), units 188, references 252,
// standardised values 312 and their state or unit 366; the viscosity, which has no reference,
// gives its unit list the reference's room. In the resource the limit buttons are hidden and the
// value edits reach over them.
const DialogItem kPageSubstanceTemplate[] = {
    {"BUTTON", CPageSubstance::IDC_SUBSTANCE_GROUP, "Betriebsmessstoff", 7, 4, 440, 160, BS_GROUPBOX},
    {"STATIC", -1, "Aggregatzustand:", 14, 20, 96, 8, kPageSubstanceLabel},
    {"COMBOBOX", 304, nullptr, 112, 18, 136, 100, kPageSubstanceList},
    {"STATIC", -1, "Messstoff:", 14, 36, 96, 8, kPageSubstanceLabel},
    {"CNumericEdit", 389, nullptr, 112, 34, 122, 12, kPageSubstanceEdit},
    {"BUTTON", 447, "?", 236, 34, 12, 12, WS_TABSTOP},
    {"STATIC", -1, "Chem. Formel:", 14, 52, 96, 8, kPageSubstanceLabel},
    {"CNumericEdit", 365, nullptr, 112, 50, 122, 12, kPageSubstanceEdit},
    {"BUTTON", 446, "?", 236, 50, 12, 12, WS_TABSTOP},
    {"STATIC", -1, "Referenz", 252, 68, 56, 8, kPageSubstanceLabel},
    {"STATIC", -1, "Standardisiert", 312, 68, 96, 8, kPageSubstanceLabel},
    {"STATIC", -1, "Dichte:", 14, 82, 96, 8, kPageSubstanceLabel},
    {"CNumericEdit", 341, nullptr, 112, 80, 74, 12, kPageSubstanceEdit},
    {"BUTTON", 534, "...", 174, 80, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", 343, nullptr, 188, 80, 60, 100, kPageSubstanceList},
    {"COMBOBOX", 344, nullptr, 252, 80, 56, 60, kPageSubstanceList},
    {"STATIC", 342, nullptr, 312, 80, 50, 12, kPageSubstanceDisplay},
    {"COMBOBOX", 345, nullptr, 366, 80, 70, 60, kPageSubstanceList},
    {"STATIC", -1, "Viskosität:", 14, 98, 96, 8, kPageSubstanceLabel},
    {"CNumericEdit", 485, nullptr, 112, 96, 74, 12, kPageSubstanceEdit},
    {"BUTTON", 535, "...", 174, 96, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", 487, nullptr, 188, 96, 90, 100, kPageSubstanceList},
    {"STATIC", 486, nullptr, 312, 96, 50, 12, kPageSubstanceDisplay},
    {"STATIC", -1, "mPa.s", 366, 98, 44, 8, kPageSubstanceLabel},
    {"STATIC", -1, "Temperatur:", 14, 114, 96, 8, kPageSubstanceLabel},
    {"CNumericEdit", 466, nullptr, 112, 112, 74, 12, kPageSubstanceEdit},
    {"BUTTON", 532, "...", 174, 112, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", 468, nullptr, 188, 112, 60, 100, kPageSubstanceList},
    {"STATIC", 467, nullptr, 312, 112, 50, 12, kPageSubstanceDisplay},
    {"STATIC", -1, "K", 366, 114, 44, 8, kPageSubstanceLabel},
    {"STATIC", -1, "Druck:", 14, 130, 96, 8, kPageSubstanceLabel},
    {"CNumericEdit", 409, nullptr, 112, 128, 74, 12, kPageSubstanceEdit},
    {"BUTTON", 533, "...", 174, 128, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", 411, nullptr, 188, 128, 60, 100, kPageSubstanceList},
    {"COMBOBOX", 412, nullptr, 252, 128, 56, 60, kPageSubstanceList},
    {"STATIC", 410, nullptr, 312, 128, 50, 12, kPageSubstanceDisplay},
    {"STATIC", -1, "bar abs.", 366, 130, 44, 8, kPageSubstanceLabel},
    {"STATIC", 322, "Kompr. Faktor:", 14, 146, 96, 8, kPageSubstanceLabel},
    {"CNumericEdit", 320, nullptr, 112, 144, 74, 12, kPageSubstanceEdit},
    {"STATIC", 321, nullptr, 312, 144, 50, 12, kPageSubstanceDisplay},

    {"BUTTON", -1, "Maximaldurchfluss", 7, 170, 440, 92, BS_GROUPBOX},
    {"STATIC", -1, "Durchflussart:", 14, 186, 96, 8, kPageSubstanceLabel},
    {"COMBOBOX", 364, nullptr, 112, 184, 136, 60, kPageSubstanceList},
    {"STATIC", 493, "Volumenreferenz:", 14, 202, 96, 8, kPageSubstanceLabel},
    {"COMBOBOX", 492, nullptr, 112, 200, 136, 60, kPageSubstanceList},
    {"BUTTON", 455, "Standarisierte Werte", 306, 205, 104, 47, BS_GROUPBOX},
    {"STATIC", 516, "maximaler Durchflusswert:", 14, 218, 96, 8, kPageSubstanceLabel},
    {"STATIC", 517, "Dfl. Einheit:", 14, 218, 96, 8, kPageSubstanceLabel},
    {"CNumericEdit", 419, nullptr, 112, 216, 74, 12, kPageSubstanceEdit},
    {"CUnitComboBox", 418, nullptr, 188, 216, 60, 100, kPageSubstanceList},
    {"STATIC", 420, nullptr, 312, 216, 50, 12, kPageSubstanceDisplay},
    {"STATIC", 456, " kg/h", 366, 218, 40, 8, kPageSubstanceLabel},
    {"STATIC", 495, "minimaler Durchflusswert:", 14, 234, 96, 8, kPageSubstanceLabel},
    {"CNumericEdit", 421, nullptr, 112, 232, 74, 12, kPageSubstanceEdit},
    {"STATIC", 422, nullptr, 312, 232, 50, 12, kPageSubstanceDisplay},
    {"STATIC", 457, " kg/h", 366, 234, 40, 8, kPageSubstanceLabel},

    {"BUTTON", 498, "Messstoffdaten löschen", 7, 268, 100, 14, WS_TABSTOP},
};
// clang-format on
const QSize kPageSubstanceSize(454, 288);

// The value edits and the controls that only the operating substance shows.
const int kPageSubstanceValueEdits[] = {466, 409, 341, 485, 421};
// The flow unit list 418 is not among these, so the reference substance can still choose its unit.
// The captions 516 and 517 share one place in the template (14, 218), which is why one of them has
// to be hidden.
const int kPageSubstanceOperatingOnly[] = {419, 421, 420, 422, 516, 495, 455, 456, 457};
// The constructor looks these up as labels and passes over an id it does not find, so a wrong id
// gives no error, just a display without its frame.
const int kPageSubstanceDisplays[] = {342, 486, 467, 410, 321, 420, 422};
} // namespace

// Document, settings and databases start out as the program's globals. The controls have to be
// created before the loops and DeclareMessageMap, which find them by id and quietly skip what does
// not exist yet.
CPageSubstance::CPageSubstance(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageSubstance")), m_pData(g_data),
      m_pSettings(g_settings)
{
    SetDatabases(g_substanceDb, g_userUnits);
    // The template is in dialog units, so the pixel size follows the page's font. 454 by 288 units
    // leaves 7 to the right of the group boxes (7 + 440 = 447) and 6 below the clear button (268 +
    // 14 = 282).
    resize(CDialogUnits(font()).ToPixels(kPageSubstanceSize));
    CreateControls(kPageSubstanceTemplate);
    // The limit buttons are hidden in the resource, as is the flow unit's label of the reference.
    for (int id : {532, 533, 534, 535, static_cast<int>(IDC_FLOW_UNIT_LABEL)})
        if (QWidget* control = Platform::FindControl(this, id))
            control->hide();
    for (int id : kPageSubstanceDisplays)
        if (auto* display = Platform::FindControl<QLabel>(this, id))
        {
            display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            display->setWordWrap(false);
        }
    DeclareMessageMap();
}

CPageSubstance::~CPageSubstance() = default;

void CPageSubstance::SetDatabases(CSubstanceDb* substanceDb, CUserUnitList* userUnits)
{
    SetSubstanceDb(substanceDb);
    SetUserUnits(userUnits);
}

void CPageSubstance::DeclareMessageMap()
{
    // The registered page messages are connected by the base, the substance lists once they are
    // attached (OnInitDialog); these are the buttons'.
    const struct
    {
        int id;
        void (CPageSubstance::*handler)();
    } buttons[] = {{IDC_LOOKUP_NAME, &CPageSubstance::OnLookupByName},
                   {IDC_LOOKUP_FORMULA, &CPageSubstance::OnLookupByFormula},
                   {IDC_CLEAR, &CPageSubstance::OnClearSubstance}};
    for (const auto& b : buttons)
        if (QPushButton* button = Platform::FindControl<QPushButton>(this, b.id))
            connect(button, &QPushButton::clicked, this, b.handler);
    // The four limit buttons share one dialog; the lambda drops the signal's argument and does not
    // say which button was pressed.
    for (int id : {532, 533, 534, 535})
        if (QPushButton* button = Platform::FindControl<QPushButton>(this, id))
            connect(button, &QPushButton::clicked, this, [this] { ShowMinMaxDialog(); });
    // Focus changes of the edits and the keys of every control pass the page's filter.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QComboBox*>(child))
            child->installEventFilter(this);
}

// The order matters: the lists are set up before entries are selected in them, and the liquid
// state is selected before OnAggregateChanged asks the list for its selection.
bool CPageSubstance::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    // Without an application object the German texts of the template stay.
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    AttachControls(this);
    ProductionColumns::LimitSubstanceTyping(*this);
    // The value edits reach from 112 to 186 and the limit buttons lie over them from 174 on, so
    // the buttons can be used only when the edits are made narrower.
    if (m_pSettings && m_pSettings->m_general.EditMinMax)
    {
        ShowValueFields(true);
        // The edits keep their new width when the page is laid out again.
        for (int id : {466, 409, 341, 485})
            AddAnchor(id, TOP_LEFT, TOP_LEFT);
    }
    SetUpLists();
    // The state of the fluid has a handler of its own because changing it replaces values and
    // resets choices; a unit or reference merely needs the values read and converted again.
    ConnectLists(this, [this] { OnAggregateChanged(); }, [this] { OnUnitOrReferenceChanged(); });
    // These selections are the starting state of an empty page; setData clears the controls and
    // writes the calculation's own values.
    SelectPressureType(PRESSURE_GAUGE);
    SelectFlowType(2);
    SelectFlowState(2);
    SelectDensityState(2);
    SelectAggregate(AGGREGATE_LIQUID);
    // The aggregate rule sees a change.
    m_currentSubstance.Aggregate = -1;
    // Liquid is compared with -1 here, so the call gets past its early return and applies the
    // rules for the selected state.
    OnAggregateChanged();
    // Name (389) and formula (365) are left out because they take text; the next loop includes
    // them, since selecting the content on focus suits both kinds of field.
    for (int id : {466, 409, 341, 485, 419, 421, 320})
        if (auto* edit = Platform::FindControl<CNumericEdit>(this, id))
            edit->SetNumericDecimal(true, true);
    for (int id : {466, 409, 341, 485, 419, 421, 320, 389, 365})
        if (auto* edit = Platform::FindControl<CNumericEdit>(this, id))
            edit->SetSelectOnFocus(true);
    SetDialogKeys(this, SwallowEscape);
    return true;
}

// Null without a document or when the index is outside the list, as with -1 for no calculation.
// The pointer leads into the document's own list, so writing through it changes the document;
// fetch it anew instead of keeping it, as a change to the list may move the entries.
CalculationData* CPageSubstance::CurrentCalculation() const
{
    if (!m_pData || m_pData->m_CurrentCalculation < 0 || m_pData->m_CurrentCalculation >= m_pData->m_Calculations.size())
        return nullptr;
    return &m_pData->m_Calculations[m_pData->m_CurrentCalculation];
}

bool CPageSubstance::ConvertUnitLabels() const
{
    return m_pSettings && m_pSettings->m_general.ConvertUnitLabels;
}

// Loads the requested substance, and returns 1 even when there is no calculation to show. User
// units are added before WriteControls so that a stored user unit can be found in its list.
int CPageSubstance::setData()
{
    // Lifts the lock a previous call may have set at its end; otherwise the page would stay locked
    // after a switch from a protected order to an open one.
    SetReadOnly(0);
    ClearControls();
    AddUserUnits();
    // If an edit of this page has the focus, its leave handler runs now, before the new records
    // are loaded, and not later on top of them.
    if (QWidget* aggregate = GetControl(AGGREGATE))
        aggregate->setFocus();
    const int index = m_pData ? m_pData->m_CurrentCalculation : -1;
    m_logger.Trace("setData: calculation=%d substance=%s", index, m_nRequestedSubstance == 1 ? "reference" : "substance");
    m_bKeepFlowUnit = m_nRequestedSubstance == 1 ? 1 : 0;
    bool editable = false;
    CalculationData* calculation = CurrentCalculation();
    if (calculation && (m_nRequestedSubstance == 0 || m_nRequestedSubstance == 1))
    {
        // Calculations of type 1 and 2 are shown without being editable. The flag also stays false
        // when there is no calculation, which disables the lookup buttons and hides the clear
        // button.
        editable = calculation->Type != 1 && calculation->Type != 2;
        const bool operating = m_nRequestedSubstance == 0;
        for (int id : kPageSubstanceOperatingOnly)
            if (QWidget* control = Platform::FindControl(this, id))
                control->setVisible(operating);
        if (QWidget* label = Platform::FindControl(this, IDC_FLOW_UNIT_LABEL))
            label->setVisible(!operating);
        // "Betriebsmessstoff" or "Referenzmessstoff", in the program's language.
        if (auto* group = Platform::FindControl<QGroupBox>(this, IDC_SUBSTANCE_GROUP); group && GetAppEx())
            group->setTitle(GetAppEx()->GetString(operating ? IDS_OPERATING_FLUID : IDS_REFERENCE_FLUID));
        // From here on the page works on copies, so typing does not touch the calculation's
        // substance and flow until getData.
        m_currentSubstance = calculation->Substance[m_nRequestedSubstance];
        m_currentFlow = calculation->Flow[m_nRequestedSubstance];
    }
    EnableControls(editable);
    for (int id : {IDC_LOOKUP_NAME, IDC_LOOKUP_FORMULA})
        if (QWidget* button = Platform::FindControl(this, id))
            button->setEnabled(editable);
    // Clearing also sets the reference substance to water, so the button is offered for the
    // operating substance alone.
    if (QWidget* clear = Platform::FindControl(this, IDC_CLEAR))
        clear->setVisible(editable && m_nRequestedSubstance == 0);
    m_nShownSubstance = m_nRequestedSubstance;
    WriteControls();
    // Reading back what was just written makes the converted values come from the same path as
    // after an edit.
    ReadControls(0);
    UpdateConvertedValues();
    // A later device of a series and a write-protected order are shown, not edited.
    if (m_pData && (m_pData->m_CurrentDevice > 0 || m_pData->m_Commission.WriteProtected))
        SetReadOnly(1);
    return 1;
}

// Takes the entries into the calculation and returns 1 in every case. ReadControls reports whether
// a recalculation is needed, but the copying and the steps after it run even when nothing changed.
int CPageSubstance::getData()
{
    // A pending focus change of an edit runs first; the focus then goes back to the field the
    // operator types into, since taking the entries leaves the page as it is.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // Null when the focus is not in a text field. This raw pointer is used again only while the
    // guarded pointer to the same widget is still set, because a handler run by the focus change
    // might delete the widget.
    auto* const typing = qobject_cast<QLineEdit*>(focused.data());
    const int cursor = typing ? typing->cursorPosition() : 0;
    // Qt returns -1 when no text is selected; the restoring code below uses this to tell a
    // selection from a bare cursor.
    const int selectionStart = typing ? typing->selectionStart() : -1;
    const int selectionLength = typing ? typing->selectionLength() : 0;
    if (QWidget* aggregate = GetControl(AGGREGATE))
    {
        aggregate->setFocus();
        // Only a control of this page gets the focus back; if the focus was elsewhere, it stays on
        // the aggregate list.
        if (focused && focused != aggregate && isAncestorOf(focused))
        {
            focused->setFocus();
            // Coming back selects nothing the operator did not select: the next key goes on
            // where the typing stood.
            if (typing && focused)
            {
                // The edits select their whole content on receiving the focus, so without this
                // step the next key would replace the entry. With "12.5", the cursor at 2 and no
                // selection, setCursorPosition drops the new selection and the next character goes
                // in after "12".
                if (selectionStart >= 0)
                    typing->setSelection(selectionStart, selectionLength);
                else
                    typing->setCursorPosition(cursor);
            }
        }
    }
    m_bKeepFlowUnit = m_nRequestedSubstance == 1 ? 1 : 0;
    // A changed name or formula alone needs no new calculation.
    const bool changed = ReadControls(1);
    CalculationData* calculation = CurrentCalculation();
    if (changed && calculation)
    {
        calculation->IsModified = 1;
        calculation->NeedsRecalculation = 1;
    }
    m_logger.Trace("getData: calculation=%d substance=%s", m_pData ? m_pData->m_CurrentCalculation : -1,
                   m_nShownSubstance == 1 ? "reference" : "substance");
    // Without a current calculation nothing of the document changes.
    if (!calculation || (m_nShownSubstance != 0 && m_nShownSubstance != 1))
        return 1;
    // The shown index counts here, not the requested one: if the request already names the other
    // substance, the entries still go back to the record they came from.
    CopySubstanceData(&calculation->Substance[m_nShownSubstance], m_currentSubstance);
    CopyFlowData(&calculation->Flow[m_nShownSubstance], m_currentFlow);
    // The maximum is taken over as a bare number: 100 in the operating flow's unit becomes 100 in
    // the reference flow's own unit, without conversion. The norm values therefore have to be
    // computed again afterwards.
    if (m_nShownSubstance == 0)
    {
        // The reference flows over the same range; its unit, type and volume reference stay.
        calculation->Flow[1].MaxFlow.Value = calculation->Flow[0].MaxFlow.Value;
        calculation->Flow[1].MinFlow = calculation->Flow[0].MinFlow;
        // Its norm values follow the new numbers.
        UpdateSubstanceNormValues(&calculation->Substance[1], &calculation->Flow[1], nullptr, nullptr);
    }
    // A calculation was found, so m_pData is not null. This call and the next come after the
    // copying so that they work on the new values.
    m_pData->ResetFlaggedResults(false);
    CTqsData::UpdateIoConversion(calculation, GetSubstanceDb(), QLatin1String(IoConversionModel));
    return 1;
}

// The density is compared with the state of the fluid only after the base has agreed to leave,
// which it signals with 0. The check cannot keep the operator on the page, as the base's result is
// returned whatever it finds.
LRESULT CPageSubstance::OnLeaveDialog(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CDialogPage::OnLeaveDialog(wParam, lParam);
    if (result == 0)
        CheckAggregateDensity(&m_currentSubstance, SubstanceUi::Text(SubstanceUi::IDS_DENSITY_AGGREGATE));
    return result;
}

// Applies the consequences of a new state of the fluid: standard values for this page, a reset of
// the device choice, and a matching standard reference. The state is a set of bits, a kind such as
// liquid plus a standard flag, and is therefore tested with &.
void CPageSubstance::OnAggregateChanged()
{
    const int selected = SelectedData(GetList(AGGREGATE));
    // The working copy still holds the previous state at this point. Choosing the same entry again
    // must end here, or it would wipe the device choice for nothing.
    if (selected == m_currentSubstance.Aggregate)
        return;
    m_bKeepFlowUnit = m_nRequestedSubstance == 1 ? 1 : 0;
    ApplyStandardSubstance(1);
    CalculationData* calculation = CurrentCalculation();
    if (calculation && m_nRequestedSubstance == 0 && m_pData->m_CurrentCalculation == 0)
    {
        // Another state of the fluid needs another device: the choice below the device type goes.
        DeviceData& device = m_pData->m_DeviceData;
        // The device record belongs to the document, not to a single calculation, so only the
        // operating substance of calculation 0 gets here; a change in a later calculation keeps
        // the chosen device.
        device.ConeSize = 0;
        device.ConeId = 0;
        device.FloatId = 0;
        device.FloatMaterialId = 0;
        device.IndicatorId = 0;
        device.OutputSignalId = 0;
        device.DeviceDataId = 0;
    }
    if (selected & AGGREGATE_STANDARD)
        if (QWidget* qmax = GetControl(QMAX))
            qmax->setFocus();
    // A reference without the standard flag was chosen individually and is kept. A standard one
    // follows the operating fluid: after a change from liquid to gas, a water reference becomes
    // air. This goes straight into the document's record, without waiting for getData.
    if (calculation && m_nRequestedSubstance == 0 && (calculation->Substance[1].Aggregate & AGGREGATE_STANDARD))
    {
        if (selected & AGGREGATE_LIQUID)
            SetWaterDefaults(calculation, 1, ConvertUnitLabels());
        else
            SetAirDefaults(calculation, 1, ConvertUnitLabels());
    }
}

// Reading comes first, because the conversion works on the working copies and would otherwise use
// the previous unit or reference.
void CPageSubstance::OnUnitOrReferenceChanged()
{
    ReadControls(0);
    UpdateConvertedValues();
}

// Also the common part of OnMaxFlowLeft and OnCompressibilityLeft, which add a step before or
// after it.
void CPageSubstance::OnValueEditLeft()
{
    ReadControls(0);
    UpdateConvertedValues();
}

void CPageSubstance::OnMaxFlowLeft()
{
    // A hidden minimum field means the reference substance is shown, where the maximum has no
    // field either. isHidden reports the control's own state, so a page that is merely covered by
    // another does not count as hidden.
    QWidget* qmin = GetControl(QMIN);
    if (!qmin || qmin->isHidden())
        return;
    // Runs before the controls are read, so that anything it writes to them is picked up by the
    // reading and conversion that follow.
    OnMaxFlowChanged();
    OnValueEditLeft();
}

// The entry is read first, so the range check sees the factor just typed and not the previous one.
void CPageSubstance::OnCompressibilityLeft()
{
    OnValueEditLeft();
    QWidget* edit = GetControl(COMPRESSIBILITY);
    // No warning for a field the operator cannot see and therefore could not correct.
    if (!edit || edit->isHidden())
        return;
    const double factor = m_currentSubstance.CompressibilityFactor;
    // The limits themselves are accepted: 0.3 and 2.0 pass, 0.29 brings the box. It is a warning
    // only, and the entry stays as typed.
    if (factor < 0.3 || factor > 2.0)
        ShowMessage(this, FormatDisplayMessage(SubstanceUi::Text(SubstanceUi::IDS_COMPRESSIBILITY_RANGE), {0.3, 2.0}),
                    Caption(SubstanceUi::IDS_WARNING), kWarningStyle);
}

void CPageSubstance::OnLookupByName()
{
    Lookup(QStringLiteral("Medium"), NAME);
}

void CPageSubstance::OnLookupByFormula()
{
    Lookup(QStringLiteral("Chem_Formel"), FORMULA);
}

// Serves both lookup buttons. Column and edit have to be passed as a matching pair: Medium with
// the name edit, Chem_Formel with the formula edit.
void CPageSubstance::Lookup(const QString& sortColumn, Control searchEdit)
{
    // The table's density holds at the entered temperature and pressure: an operating density.
    SearchSubstance(this, sortColumn, searchEdit, m_pData, 2);
}

// Of the document, only the reference substance is changed here; the operating record keeps its
// values until getData copies the page back.
void CPageSubstance::OnClearSubstance()
{
    ClearControls();
    if (CalculationData* calculation = CurrentCalculation())
        SetWaterDefaults(calculation, 1, ConvertUnitLabels());
    WriteControls();
    UpdateConvertedValues();
}

bool CPageSubstance::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    // Only direct children of the page are handled, the same set on which DeclareMessageMap
    // installed the filter; everything else goes to the base.
    if (!control || control->parentWidget() != this)
        return CDialogPage::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut)
    {
        if (LeavesControl(event))
        {
            const int id = Platform::GetControlId(control);
            // The maximum flow and the compressibility factor have handlers of their own and are
            // missing from the value list. Name, formula and the lists match no branch, so leaving
            // them converts nothing.
            if (id == 419)
                OnMaxFlowLeft();
            else if (id == 320)
                OnCompressibilityLeft();
            else if (std::find(std::begin(kPageSubstanceValueEdits), std::end(kPageSubstanceValueEdits), id) != std::end(kPageSubstanceValueEdits))
                OnValueEditLeft();
        }
        // False lets the control process the focus change itself as well, for instance to hide its
        // cursor.
        return false;
    }
    if (event->type() == QEvent::KeyPress)
    {
        // Return and the Down arrow go on to the next control, as Tab does; an open drop-down
        // takes its keys itself.
        if (MovesOnAsTab(control, static_cast<QKeyEvent*>(event)))
        {
            // The key is used up by returning true; passed on, Down would also change the entry of
            // a closed list that has the focus.
            focusNextChild();
            return true;
        }
    }
    return CDialogPage::eventFilter(watched, event);
}
