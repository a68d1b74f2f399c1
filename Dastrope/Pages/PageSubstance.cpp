/*
 * Builds the page from a table of controls and moves customer, fluid and flow data between these
 * controls and the first calculation of the global document. The helper holds the working copy:
 * OnEnterPage loads it and fills the controls, an edit that loses the focus refreshes it, and
 * OnLeavePage stores it and then checks it. In the calculation, index 0 is the entered fluid and
 * flow, index 1 the water or air reference set up on leaving. OnInitDialog has to attach the
 * controls to the helper before any of this can work. The document can be null or hold no
 * calculation.
 */
#include "PageSubstance.h"

#include "BrisaStdFlowrangeDlg.h"
#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "PageResults.h"
#include "Resource.h"

#include "DialogTemplate.h"
#include "NormValues.h"
#include "NumericEdit.h"
#include "PageDevice.h"
#include "ProductionColumnLimits.h"
#include "SubstanceControls.h"
#include "SubstanceDb.h"
#include "TqsData.h"
#include "UnitComboBox.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace Controls;
using namespace WinStyle;
using namespace Dastrope;

namespace
{
constexpr uint32_t kPageSubstanceEdit = WS_TABSTOP | WS_BORDER;
// No free text can be typed into a list of this style, so units, references and states come from
// the list entries only.
constexpr uint32_t kPageSubstanceList = CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL;
constexpr uint32_t kPageSubstanceDisplay = SS_RIGHT;
// clang-format off
const DialogItem kPageSubstanceTemplate[] = {
    {"BUTTON", 1085, "Kundendaten", 7, 4, 486, 62, BS_GROUPBOX},
    {"STATIC", -1, "Kunde:", 14, 18, 40, 8, 0},
    {"EDIT", CPageSubstance::IDC_CUSTOMER, nullptr, 58, 16, 200, 44, kPageSubstanceEdit | ES_MULTILINE | WS_VSCROLL},
    {"STATIC", CPageSubstance::IDC_TAG_LABEL, "Tag-Nr:", 270, 18, 46, 8, 0},
    {"CNumericEdit", CPageSubstance::IDC_TAG_NO, nullptr, 320, 16, 100, 12, kPageSubstanceEdit},
    {"STATIC", -1, "Referenz:", 270, 34, 46, 8, 0},
    {"EDIT", CPageSubstance::IDC_REFERENCE, nullptr, 320, 32, 166, 12, kPageSubstanceEdit},

    {"BUTTON", 1113, "Betriebsmessstoff", 7, 70, 486, 156, BS_GROUPBOX},
    {"STATIC", -1, "Aggregatzustand:", 14, 84, 96, 8, 0},
    {"COMBOBOX", CPageSubstance::IDC_AGGREGATE, nullptr, 112, 82, 136, 100, kPageSubstanceList},
    {"STATIC", -1, "Name:", 14, 100, 96, 8, 0},
    {"CNumericEdit", CPageSubstance::IDC_NAME, nullptr, 112, 98, 122, 12, kPageSubstanceEdit},
    {"BUTTON", CPageSubstance::IDC_SELECT_BY_NAME, "?", 236, 98, 12, 12, WS_TABSTOP},
    {"STATIC", -1, "Formel:", 14, 116, 96, 8, 0},
    {"CNumericEdit", CPageSubstance::IDC_FORMULA, nullptr, 112, 114, 122, 12, kPageSubstanceEdit},
    {"BUTTON", CPageSubstance::IDC_SELECT_BY_FORMULA, "?", 236, 114, 12, 12, WS_TABSTOP},
    {"STATIC", -1, "Dimension", 188, 134, 60, 8, 0},
    {"STATIC", -1, "Referenz", 252, 134, 56, 8, 0},
    {"STATIC", -1, "Dichte:", 14, 148, 96, 8, 0},
    {"CNumericEdit", CPageSubstance::IDC_DENSITY, nullptr, 112, 146, 74, 12, kPageSubstanceEdit},
    {"BUTTON", 534, "...", 174, 146, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", CPageSubstance::IDC_DENSITY_UNIT, nullptr, 188, 146, 60, 100, kPageSubstanceList},
    {"COMBOBOX", CPageSubstance::IDC_DENSITY_REFERENCE, nullptr, 252, 146, 56, 60, kPageSubstanceList},
    {"STATIC", -1, "Viskosität:", 14, 164, 96, 8, 0},
    {"CNumericEdit", CPageSubstance::IDC_VISCOSITY, nullptr, 112, 162, 74, 12, kPageSubstanceEdit},
    {"BUTTON", 535, "...", 174, 162, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", CPageSubstance::IDC_VISCOSITY_UNIT, nullptr, 188, 162, 90, 100, kPageSubstanceList},
    {"STATIC", -1, "Temperatur:", 14, 180, 96, 8, 0},
    {"CNumericEdit", CPageSubstance::IDC_TEMPERATURE, nullptr, 112, 178, 74, 12, kPageSubstanceEdit},
    {"BUTTON", 532, "...", 174, 178, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", CPageSubstance::IDC_TEMPERATURE_UNIT, nullptr, 188, 178, 60, 100, kPageSubstanceList},
    {"STATIC", -1, "Druck:", 14, 196, 96, 8, 0},
    {"CNumericEdit", CPageSubstance::IDC_PRESSURE, nullptr, 112, 194, 74, 12, kPageSubstanceEdit},
    {"BUTTON", 533, "...", 174, 194, 12, 12, WS_TABSTOP},
    {"CUnitComboBox", CPageSubstance::IDC_PRESSURE_UNIT, nullptr, 188, 194, 60, 100, kPageSubstanceList},
    {"COMBOBOX", CPageSubstance::IDC_PRESSURE_REFERENCE, nullptr, 252, 194, 56, 60, kPageSubstanceList},
    {"STATIC", CPageSubstance::IDC_COMPRESSIBILITY_LABEL, "Kompr. Faktor:", 14, 212, 96, 8, 0},
    {"CNumericEdit", CPageSubstance::IDC_COMPRESSIBILITY, nullptr, 112, 210, 74, 12, kPageSubstanceEdit},
    {"BUTTON", 1109, "Standarisierte Werte", 318, 124, 170, 98, BS_GROUPBOX},
    {"STATIC", CPageSubstance::IDC_DENSITY_DISPLAY, "0,0", 326, 146, 60, 12, kPageSubstanceDisplay},
    {"COMBOBOX", CPageSubstance::IDC_DENSITY_DISPLAY_STATE, nullptr, 390, 146, 92, 60, kPageSubstanceList},
    {"STATIC", CPageSubstance::IDC_VISCOSITY_DISPLAY, "0,0", 326, 162, 60, 12, kPageSubstanceDisplay},
    {"STATIC", 1114, " mPa.s", 390, 164, 60, 8, 0},
    {"STATIC", CPageSubstance::IDC_TEMPERATURE_DISPLAY, "0,0", 326, 178, 60, 12, kPageSubstanceDisplay},
    {"STATIC", 1115, " K", 390, 180, 60, 8, 0},
    {"STATIC", CPageSubstance::IDC_PRESSURE_DISPLAY, "0,0", 326, 194, 60, 12, kPageSubstanceDisplay},
    {"STATIC", 1116, " bar abs.", 390, 196, 60, 8, 0},
    {"STATIC", CPageSubstance::IDC_COMPRESSIBILITY_DISPLAY, "0,0", 326, 210, 60, 12, kPageSubstanceDisplay},

    {"BUTTON", 1110, "Maximaldurchfluss", 7, 230, 486, 60, BS_GROUPBOX},
    {"STATIC", -1, "Durchflussart:", 14, 244, 96, 8, 0},
    {"COMBOBOX", CPageSubstance::IDC_FLOW_TYPE, nullptr, 112, 242, 136, 60, kPageSubstanceList},
    {"STATIC", CPageSubstance::IDC_FLOW_REFERENCE_LABEL, "Volumenreferenz:", 14, 260, 96, 8, 0},
    {"COMBOBOX", CPageSubstance::IDC_FLOW_REFERENCE, nullptr, 112, 258, 136, 60, kPageSubstanceList},
    {"STATIC", -1, "maximaler Durchflusswert:", 14, 276, 96, 8, 0},
    {"CNumericEdit", CPageSubstance::IDC_MAX_FLOW, nullptr, 112, 274, 74, 12, kPageSubstanceEdit},
    {"CUnitComboBox", CPageSubstance::IDC_FLOW_UNIT, nullptr, 188, 274, 60, 100, kPageSubstanceList},
    {"BUTTON", CPageSubstance::IDC_MAX_FLOW_GROUP, "Standarisierte Werte", 318, 240, 170, 46, BS_GROUPBOX},
    {"STATIC", CPageSubstance::IDC_MAX_FLOW_DISPLAY, "0,0", 326, 262, 60, 12, kPageSubstanceDisplay},
    {"STATIC", CPageSubstance::IDC_MAX_FLOW_DISPLAY_UNIT, " kg/h", 390, 264, 60, 8, 0},

    {"BUTTON", CPageSubstance::IDC_CLEAR, "Messstoffdaten &löschen", 7, 294, 100, 14, WS_TABSTOP},
    {"BUTTON", CPageSubstance::IDC_STANDARD_RANGES, "Standard Messbereich", 112, 294, 100, 14, WS_TABSTOP},
};
// clang-format on
const QSize kPageSubstanceSize(500, 311);

// The edits that hold numbers. OnInitDialog switches them to decimal input and lists the same six
// again for the event filter, so a new value field has to go into both places.
const int kPageSubstanceValueEdits[] = {CPageSubstance::IDC_DENSITY, CPageSubstance::IDC_VISCOSITY,
                                        CPageSubstance::IDC_TEMPERATURE, CPageSubstance::IDC_PRESSURE,
                                        CPageSubstance::IDC_COMPRESSIBILITY, CPageSubstance::IDC_MAX_FLOW};
// The labels for the converted values; the constructor gives them a sunken frame so that they
// stand out from the plain captions.
const int kPageSubstanceDisplays[] = {CPageSubstance::IDC_DENSITY_DISPLAY, CPageSubstance::IDC_VISCOSITY_DISPLAY,
                                      CPageSubstance::IDC_TEMPERATURE_DISPLAY, CPageSubstance::IDC_PRESSURE_DISPLAY,
                                      CPageSubstance::IDC_COMPRESSIBILITY_DISPLAY, CPageSubstance::IDC_MAX_FLOW_DISPLAY};
// The model families with standard flow ranges.
const char* const kPageSubstanceStandardFamilies[] = {"Brisa20", "Brisa21", "Brisa90"};
} // namespace

// The reference line is written even when it is empty, so that SplitCustomerText does not take the
// customer's last line for the reference.
QString JoinCustomerText(const QString& customer, const QString& reference, const QString& tagLabel,
                         const QString& tagNo)
{
    // For "ACME", "R1", the label "Tag-Nr:" and the tag "7" this gives ACME, R1 and "Tag-Nr: 7" on
    // three lines; with an empty tag number the text ends after R1.
    QString text = customer + QLatin1String("\r\n") + reference;
    if (!tagNo.isEmpty())
        text += QLatin1String("\r\n") + tagLabel + QLatin1Char(' ') + tagNo;
    return text;
}

// Works from the end of the text, because the customer may have several lines of its own while
// reference and tag line take one each. Both output pointers must be valid.
void SplitCustomerText(const QString& text, const QString& tagLabel, QString* customer, QString* reference)
{
    // Only the line feed is searched for, so texts with and without carriage returns are both
    // split; the trimming removes a carriage return left at the end of the customer.
    qsizetype lastFeed = text.lastIndexOf(QLatin1Char('\n'));
    if (lastFeed < 0)
    {
        *customer = text.trimmed();
        // A text of a single line is all customer. The reference is cleared so that the caller's
        // string does not keep an old value.
        reference->clear();
        return;
    }
    QString rest = text;
    QString ref = rest.mid(lastFeed + 1);
    // An empty label has to be excluded, since every string starts with the empty string and the
    // reference would then be dropped as a tag line. For ACME, R1 and "Tag-Nr: 7" the last line
    // matches and is cut off, the next search finds the feed before R1, and the results are "ACME"
    // and "R1".
    if (!tagLabel.isEmpty() && ref.startsWith(tagLabel))
    {
        // The tag line goes (with the carriage return before it); the reference is the line before
        // it, which may be empty. Without a line before it all of the rest is the customer.
        rest = rest.left(lastFeed);
        if (rest.endsWith(QLatin1Char('\r')))
            rest.chop(1);
        lastFeed = rest.lastIndexOf(QLatin1Char('\n'));
        ref = lastFeed < 0 ? QString() : rest.mid(lastFeed + 1);
        // Moves the cut to the end of the rest, so that the extraction of the customer below takes
        // the whole of it.
        if (lastFeed < 0)
            lastFeed = rest.size();
    }
    *customer = rest.left(lastFeed).trimmed();
    *reference = ref.trimmed();
}

// Works on the normalised values only (K, bar absolute), so the units chosen on the page play no
// part. The four flags are independent; OnLeavePage decides which of them is reported first.
SubstanceCheck CheckSubstanceForResults(const SubstanceData& s, const FlowData& flow)
{
    SubstanceCheck check;
    check.incomplete = s.Temperature.NormValue == 0.0 || s.Pressure.NormValue <= 0.0 || s.Density.NormValue <= 0.0 ||
                       s.Viscosity.NormValue <= 0.0;
    // A conversion factor of 0 or less means that the flow has no usable unit, so a number alone
    // does not count as an entered flow.
    check.flowMissing = flow.MaxFlow.NormValue <= 0.0 || flow.MaxFlow.ConversionFactor <= 0.0;
    // Both bounds belong to the range: exactly 73 K and 673 K pass. A temperature of 0 K sets this
    // flag as well as the one for incomplete data.
    check.temperatureOutOfRange = s.Temperature.NormValue < CPageSubstance::kMinTemperatureK ||
                                  s.Temperature.NormValue > CPageSubstance::kMaxTemperatureK;
    // There is no lower bound here, because a pressure of 0 or less already counts as incomplete.
    check.pressureOutOfRange = s.Pressure.NormValue > CPageSubstance::kMaxPressureBarAbs;
    return check;
}

CPageSubstance::CPageSubstance(QWidget* parent)
    : CDastropePage(IDD_PAGE_SUBSTANCE, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageSubstance"))
{
    // The size is given in dialog units like the template's coordinates, and the page's font turns
    // it into pixels.
    resize(CDialogUnits(font()).ToPixels(kPageSubstanceSize));
    CreateControls(kPageSubstanceTemplate);
    // The four "..." buttons lie over the right end of their value edits (the edit from 112 to
    // 186, the button from 174 to 186), so they start hidden.
    for (int id : {532, 533, 534, 535})
        if (QWidget* control = Platform::FindControl(this, id))
            control->hide();
    for (int id : kPageSubstanceDisplays)
        if (auto* display = Platform::FindControl<QLabel>(this, id))
        {
            display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
}

CPageSubstance::~CPageSubstance() = default;

QString CPageSubstance::Caption(int kindId) const
{
    return GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(kindId);
}

QString CPageSubstance::ControlText(int id) const
{
    // The call needs a non-const widget; the text is only read, so the method can stay const.
    return GetDlgItemText(const_cast<CPageSubstance*>(this), id);
}

void CPageSubstance::SetControlText(int id, const QString& text)
{
    SetDlgItemText(this, id, text);
}

// Returns a pointer into the document's own container, or null without a document or without a
// calculation. Fetch it anew for each use instead of keeping it, since a change to the container
// may leave it dangling.
CalculationData* CPageSubstance::Calculation() const
{
    if (!g_data || g_data->m_Calculations.isEmpty())
        return nullptr;
    return &g_data->m_Calculations[0];
}

bool CPageSubstance::OnInitDialog()
{
    CDastropePage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD_PAGE_SUBSTANCE, this);
    // Name, formula and tag number use the same edit class but hold text, so they are not in this
    // list.
    for (int id : kPageSubstanceValueEdits)
        if (auto* edit = Platform::FindControl<CNumericEdit>(this, id))
            edit->SetNumericDecimal(true, true);

    using H = CSubstanceDlgHelper;
    // The helper knows the controls by its own slots and not by their ids. This table joins the
    // two, and a control without a row here is out of the helper's reach.
    const struct
    {
        H::Control slot;
        int id;
    } roles[] = {
        {H::AGGREGATE, IDC_AGGREGATE},
        {H::NAME, IDC_NAME},
        {H::FORMULA, IDC_FORMULA},
        {H::TEMPERATURE_UNIT, IDC_TEMPERATURE_UNIT},
        {H::TEMPERATURE_DISPLAY, IDC_TEMPERATURE_DISPLAY},
        {H::TEMPERATURE, IDC_TEMPERATURE},
        {H::PRESSURE_REFERENCE, IDC_PRESSURE_REFERENCE},
        {H::PRESSURE_UNIT, IDC_PRESSURE_UNIT},
        {H::PRESSURE_DISPLAY, IDC_PRESSURE_DISPLAY},
        {H::PRESSURE, IDC_PRESSURE},
        {H::DENSITY_STATE, IDC_DENSITY_DISPLAY_STATE},
        {H::DENSITY_REFERENCE, IDC_DENSITY_REFERENCE},
        {H::DENSITY_UNIT, IDC_DENSITY_UNIT},
        {H::DENSITY_DISPLAY, IDC_DENSITY_DISPLAY},
        {H::DENSITY, IDC_DENSITY},
        {H::VISCOSITY_UNIT, IDC_VISCOSITY_UNIT},
        {H::VISCOSITY_DISPLAY, IDC_VISCOSITY_DISPLAY},
        {H::VISCOSITY, IDC_VISCOSITY},
        {H::FLOW_TYPE, IDC_FLOW_TYPE},
        {H::FLOW_UNIT, IDC_FLOW_UNIT},
        {H::QMAX_DISPLAY, IDC_MAX_FLOW_DISPLAY},
        {H::QMAX, IDC_MAX_FLOW},
        {H::FLOW_REFERENCE_LABEL, IDC_FLOW_REFERENCE_LABEL},
        {H::FLOW_REFERENCE, IDC_FLOW_REFERENCE},
        {H::COMPRESSIBILITY_LABEL, IDC_COMPRESSIBILITY_LABEL},
        {H::COMPRESSIBILITY_DISPLAY, IDC_COMPRESSIBILITY_DISPLAY},
        {H::COMPRESSIBILITY, IDC_COMPRESSIBILITY},
        {H::LIMITS_TEMPERATURE, 532},
        {H::LIMITS_PRESSURE, 533},
        {H::LIMITS_DENSITY, 534},
        {H::LIMITS_VISCOSITY, 535},
    };
    m_helper.SetSubstanceDb(g_substanceDb);
    m_helper.SetUserUnits(g_userUnits);
    for (const auto& role : roles)
        m_helper.AttachControl(role.slot, Platform::FindControl(this, role.id));
    // With this setting the four quantities can be given as limits too; the click handlers
    // connected below open the dialog for them.
    if (g_settings && g_settings->m_editMinMax)
    {
        m_helper.ShowValueFields(true);
        for (int id : {IDC_TEMPERATURE, IDC_PRESSURE, IDC_DENSITY, IDC_VISCOSITY})
            AddAnchor(id, TOP_LEFT, TOP_LEFT);
    }
    // The calibration program saves the document that it takes over: the texts that go into its
    // columns stop at their widths here already.
    ProductionColumns::LimitSubstanceTyping(m_helper);
    ProductionColumns::LimitTyping(GetDlgItem<CNumericEdit>(this, IDC_TAG_NO), ProductionColumns::TagNo);
    for (int id : {IDC_TAG_NO, IDC_NAME, IDC_FORMULA})
        GetDlgItem<CNumericEdit>(this, id)->SetSelectOnFocus(false);
    // The lists are set up before the selections that follow, as an entry can only be selected
    // once its list has it. The start state is a liquid at gauge pressure.
    m_helper.SetUpLists();
    m_helper.SelectPressureType(PRESSURE_GAUGE);
    m_helper.SelectFlowType(2);
    m_helper.SelectFlowState(1);
    m_helper.SelectAggregate(AGGREGATE_LIQUID);
    // No aggregate has been handled yet, so the comparison in OnAggregateChanged fails and the
    // standard substance is applied for the preselected liquid.
    m_nLastAggregate = -1;
    OnAggregateChanged();

    // The message map.
    m_helper.ConnectLists(this, [this] { OnAggregateChanged(); }, [this] { UpdateSubstanceValues(); });
    // The two "?" buttons share one handler; the database column passed to it decides whether the
    // name or the formula is searched for.
    connect(GetDlgItem<QPushButton>(this, IDC_SELECT_BY_NAME), &QPushButton::clicked, this,
            [this] { OnSelectSubstance(QStringLiteral("Medium")); });
    connect(GetDlgItem<QPushButton>(this, IDC_SELECT_BY_FORMULA), &QPushButton::clicked, this,
            [this] { OnSelectSubstance(QStringLiteral("Chem_Formel")); });
    for (int id : {532, 533, 534, 535})
        if (auto* button = GetDlgItem<QPushButton>(this, id))
            connect(button, &QPushButton::clicked, this, [this] { m_helper.ShowMinMaxDialog(); });
    connect(GetDlgItem<QPushButton>(this, IDC_CLEAR), &QPushButton::clicked, this, &CPageSubstance::OnClearSubstance);
    connect(GetDlgItem<QPushButton>(this, IDC_STANDARD_RANGES), &QPushButton::clicked, this,
            &CPageSubstance::OnStandardRanges);
    // These edits are converted when they lose the focus and not at each key, so a half-typed
    // number is not evaluated.
    for (int id : {IDC_TEMPERATURE, IDC_PRESSURE, IDC_DENSITY, IDC_MAX_FLOW, IDC_VISCOSITY, IDC_COMPRESSIBILITY})
        if (QWidget* edit = Platform::FindControl(this, id))
            edit->installEventFilter(this);
    return true;
}

// Sees the events of the six value edits registered in OnInitDialog. The compressibility factor
// goes through its own handler, which updates the values as well and then checks the range.
bool CPageSubstance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched->isWidgetType())
    {
        const int id = Platform::GetControlId(static_cast<QWidget*>(watched));
        if (id == IDC_COMPRESSIBILITY)
            OnCompressibilityKillFocus();
        else
            UpdateSubstanceValues();
    }
    // The event is passed on and not consumed, because the edit itself still has to handle the
    // loss of focus.
    return CDastropePage::eventFilter(watched, event);
}

// Lets the user walk through the fields with Enter or Down. A result of true means that the key is
// used up here, false that it takes its normal way.
bool CPageSubstance::PreTranslateKey(QKeyEvent* event, QWidget* focus)
{
    switch (event->key())
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The customer field has several lines, so Enter has to reach it as a line break.
        if (Platform::GetControlId(focus) == IDC_CUSTOMER)
            return false; // the customer's lines
        focusNextChild();
        return true;
    case Qt::Key_Down:
        focusNextChild();
        return true;
    // Escape is used up without any action, so it cannot close a dialog from this page.
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

void CPageSubstance::UpdateSubstanceValues()
{
    // The controls are read first, because the conversion works on the helper's data and would
    // otherwise show the results of the previous input.
    m_helper.ReadControls(0);
    m_helper.UpdateConvertedValues();
}

// Replaces the fluid data by those of a standard substance, but only when the aggregate has really
// changed; selecting the same entry again leaves typed values alone. OnEnterPage and
// OnSelectSubstance set the remembered aggregate themselves for the same reason.
void CPageSubstance::OnAggregateChanged()
{
    const int aggregate = SubstanceUi::SelectedData(m_helper.GetList(CSubstanceDlgHelper::AGGREGATE), 1);
    if (aggregate == m_nLastAggregate)
        return;
    m_nLastAggregate = aggregate;
    m_helper.ApplyStandardSubstance(1);
    // A standard fluid brings its own data, so the focus jumps to the maximum flow, the next value
    // the user has to enter.
    if (aggregate & AGGREGATE_STANDARD)
        if (QWidget* flow = Platform::FindControl(this, IDC_MAX_FLOW))
            flow->setFocus();
}

// Fills the page from the document. OnClearSubstance and OnStandardRanges call it too, after
// changing the document, to show the new state.
int CPageSubstance::OnEnterPage()
{
    m_helper.ClearControls();
    m_helper.EnableControls(true);
    for (int id : {IDC_MAX_FLOW, IDC_MAX_FLOW_GROUP, IDC_MAX_FLOW_DISPLAY, IDC_MAX_FLOW_DISPLAY_UNIT})
        if (QWidget* control = Platform::FindControl(this, id))
            control->show();
    if (CalculationData* calculation = Calculation())
    {
        // These are copies: edits on the page reach the document only through OnLeavePage.
        m_helper.m_currentSubstance = calculation->Substance[0];
        m_helper.m_currentFlow = calculation->Flow[0];
    }
    m_helper.WriteControls();
    // Reading back what was just written brings the helper's data in line with the controls before
    // the converted values are worked out.
    m_helper.ReadControls(0);
    m_helper.UpdateConvertedValues();
    // Remembers the loaded aggregate, so that a later change event with the same state does not
    // replace the loaded fluid by a standard one.
    m_nLastAggregate = SubstanceUi::SelectedData(m_helper.GetList(CSubstanceDlgHelper::AGGREGATE), 1);
    if (g_data)
    {
        // The tag number comes from the first device and not from the customer text, whose tag
        // line is dropped by the split. The tag label is read from the page, as it is when
        // OnLeavePage joins the text.
        SetControlText(IDC_TAG_NO, g_data->m_Devices.isEmpty() ? QString() : g_data->m_Devices.first().TagNo);
        QString customer;
        QString reference;
        SplitCustomerText(g_data->m_Commission.Customer, ControlText(IDC_TAG_LABEL), &customer, &reference);
        SetControlText(IDC_CUSTOMER, customer);
        SetControlText(IDC_REFERENCE, reference);
    }
    // The chosen families, as the device page shows them now.
    if (auto* main = qobject_cast<CDastropeDlg*>(window()); main && main->DevicePage())
        main->DevicePage()->GetSelectedFamilyNames();
    // A mask string can name several families, separated by ";" or "/". "Brisa20/Brisa90" gives
    // two tokens that both match, while "Brisa200" does not, since the whole token is compared.
    // One match is enough.
    bool standard = false;
    for (const QString& masks : std::as_const(g_selectedVNumberMasks))
        for (const QString& token : masks.split(QRegularExpression(QStringLiteral("[;/]"))))
            for (const char* family : kPageSubstanceStandardFamilies)
                standard = standard || token == QLatin1String(family);
    if (QWidget* button = Platform::FindControl(this, IDC_STANDARD_RANGES))
        button->setVisible(standard);
    return 0;
}

// Stores the page first and checks it afterwards, so the document has the input even when the
// checks fail. Returns 0 to let the user go on and 1 to stay. A wParam of 2 stores without
// checking, which OnStandardRanges uses.
int CPageSubstance::OnLeavePage(int wParam)
{
    m_helper.ReadControls(0);
    m_helper.UpdateConvertedValues();
    CalculationData* calculation = Calculation();
    if (!calculation)
        return 0;
    calculation->Substance[0] = m_helper.m_currentSubstance;
    calculation->Flow[0] = m_helper.m_currentFlow;
    // The reference flow starts as a copy of the entered one; its volume reference and flow type
    // are then replaced by those of the water or air side.
    calculation->Flow[1] = m_helper.m_currentFlow;
    const bool plainUnits = g_settings && g_settings->m_convertUnitLabels;
    // The aggregate is a set of bits, so it is tested with a mask: a standard liquid still counts
    // as a liquid. Everything without the liquid bit gets air as its reference.
    if (m_helper.m_currentSubstance.Aggregate & AGGREGATE_LIQUID)
    {
        SetWaterDefaults(calculation, 1, plainUnits);
        calculation->Flow[1].VolumeReference = 2;
    }
    else
    {
        SetAirDefaults(calculation, 1, plainUnits);
        calculation->Flow[1].VolumeReference = 1;
    }
    calculation->Flow[1].FlowType = 2;
    if (g_substanceDb)
        g_substanceDb->ReadFlowRateUnit(2, &calculation->Flow[1].MaxFlow, true);
    if (g_data)
    {
        // The tag number is stored twice, as a line of the customer text and in the first device;
        // OnEnterPage reads it from the device.
        g_data->m_Commission.Customer = JoinCustomerText(ControlText(IDC_CUSTOMER), ControlText(IDC_REFERENCE),
                                                         ControlText(IDC_TAG_LABEL), ControlText(IDC_TAG_NO));
        if (!g_data->m_Devices.isEmpty())
            g_data->m_Devices.first().TagNo = ControlText(IDC_TAG_NO);
    }
    if (wParam == 2)
        return 0;

    const SubstanceCheck check = CheckSubstanceForResults(calculation->Substance[0], calculation->Flow[0]);
    QString text;
    // Missing data are reported before the range checks. A temperature of 0 K is also below 73 K,
    // but the user gets only the message about incomplete data.
    if (check.incomplete)
        text = GetAppString(IDS_SUBSTANCE_INCOMPLETE);
    if (check.flowMissing)
        text += QLatin1Char('\n') + GetAppString(IDS_ENTER_FLOW);
    if (!text.isEmpty())
    {
        XMessageBox(this, text, Caption(IDS_ERROR), MB_OK | MB_ICONERROR);
        return 1;
    }
    CDastropeApp* app = GetDastropeApp();
    const QString language = GetAppLanguage();
    // Without an application object the key itself serves as the message, so the box is never
    // empty.
    auto message = [&](const char* key) {
        return app ? app->GetMessageText(QLatin1String(key), language) : QString::fromLatin1(key);
    };
    // The text is still empty here, as the return above has taken the other case. Temperature and
    // pressure can both add a paragraph, and the contact line then closes the message once.
    if (check.temperatureOutOfRange)
        text += message("Temperature_out_of_range") + QLatin1String("\n\n");
    if (check.pressureOutOfRange)
        text += message("Pressure_out_of_range") + QLatin1String("\n\n");
    if (!text.isEmpty())
    {
        text += message("Contact_for_out_of_range_data");
        XMessageBox(this, text, Caption(IDS_WARNING), MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    const SubstanceData& s = m_helper.m_currentSubstance;
    // Compares the density with the chosen state in both directions: a gas with the density of a
    // liquid is reported, and so is a liquid with that of a gas. This is a warning only, and the
    // user goes on to the next page.
    if (s.Density.NormValue > 0.0 && IsLiquidDensity(s.Density.NormValue) != ((s.Aggregate & AGGREGATE_LIQUID) != 0))
        XMessageBox(app ? static_cast<QWidget*>(app->GetMainDialog()) : this, GetAppString(IDS_DENSITY_AGGREGATE),
                    Caption(IDS_WARNING), MB_OK | MB_ICONEXCLAMATION | 0x2000);
    return 0;
}

void CPageSubstance::OnSelectSubstance(const QString& column)
{
    // The table's density holds at the entered temperature and pressure: an operating density, so
    // that neither the page nor the core converts it once more as a normal one.
    const CSubstanceDlgHelper::Control search =
        column == QLatin1String("Medium") ? CSubstanceDlgHelper::NAME : CSubstanceDlgHelper::FORMULA;
    // The search may have changed the aggregate along with the fluid. Remembering it keeps the
    // next change event from putting a standard substance over the picked one.
    if (m_helper.SearchSubstance(this, column, search, g_data, 2, IDD_SELECT_SUBSTANCE))
        m_nLastAggregate = SubstanceUi::SelectedData(m_helper.GetList(CSubstanceDlgHelper::AGGREGATE), 1);
}

// Clears fluid and flow in the document and then reloads the page from it. The customer text and
// the devices in the document are not touched.
void CPageSubstance::OnClearSubstance()
{
    if (CalculationData* calculation = Calculation())
    {
        calculation->Substance[0].Reset();
        // Set after the reset, which would overwrite it, so that the page shows a liquid again as
        // it does at the start.
        calculation->Substance[0].Aggregate = AGGREGATE_LIQUID;
        calculation->Flow[0].Reset();
    }
    OnEnterPage();
}

void CPageSubstance::OnStandardRanges()
{
    if (XMessageBox(this, GetAppString(IDS_STANDARD_RANGES_QUESTION), Caption(IDS_STANDARD_RANGES),
                    MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    // Stores the current input without the checks, because the fluid is replaced next and need not
    // be complete. Without this step the reload below would lose what was typed for customer,
    // reference and tag number.
    OnLeavePage(2);
    if (CalculationData* calculation = Calculation())
    {
        const bool plainUnits = g_settings && g_settings->m_convertUnitLabels;
        // The aggregate just stored decides between water and air. Here the defaults go to index
        // 0, the entered fluid itself, and not to the reference at index 1.
        if (calculation->Substance[0].Aggregate & AGGREGATE_LIQUID)
        {
            SetWaterDefaults(calculation, 0, plainUnits);
        }
        else
        {
            SetAirDefaults(calculation, 0, plainUnits);
            calculation->Substance[0].Aggregate = AGGREGATE_GAS;
            // The entered and the normalised pressure get the same number, which fits only an
            // absolute pressure, so the reference is set to absolute as well.
            calculation->Substance[0].Pressure.Value = 1.2;
            calculation->Substance[0].Pressure.NormValue = 1.2;
            calculation->Substance[0].PressureReference = PRESSURE_ABSOLUTE;
        }
    }
    OnEnterPage();
    // The ranges come from the results page's core; the dialog belongs to the main dialog.
    CDastropeApp* app = GetDastropeApp();
    // Without a main dialog or a results page the range dialog gets a null core.
    CDastropeDlg* dialog = app ? app->GetMainDialog() : nullptr;
    CBrisaStdFlowrangeDlg ranges(dialog && dialog->ResultsPage() ? dialog->ResultsPage()->Core() : nullptr, dialog);
    ranges.exec();
}

void CPageSubstance::OnCompressibilityKillFocus()
{
    // Updates first, so that the factor tested below is the one just typed.
    UpdateSubstanceValues();
    QWidget* edit = Platform::FindControl(this, IDC_COMPRESSIBILITY);
    const double factor = m_helper.m_currentSubstance.CompressibilityFactor;
    // 0.3 and 2.0 themselves are accepted. A hidden field is not checked, since the user could not
    // correct it; a value outside the range is reported but kept. The translated text serves as
    // the format string, so each translation needs two floating-point placeholders, the lower
    // limit first.
    if (edit && edit->isVisible() && (factor < 0.3 || factor > 2.0))
        XMessageBox(this, QString::asprintf(GetAppString(IDS_COMPRESSIBILITY_RANGE).toUtf8().constData(), 0.3, 2.0),
                    Caption(IDS_WARNING), MB_OK | MB_ICONEXCLAMATION);
}
