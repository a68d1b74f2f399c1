/*
 * Edits a working copy of the result filter and writes it to the program's filter only after the
 * dialog was accepted. EditFilter loads the copy, runs the dialog modally and then compares the
 * copy with the program's filter. One table ties the check boxes to filter members, so wiring,
 * showing and reading run over the same list. Edits on screen lead to OnFilterChanged, which reads
 * the controls into a temporary filter to decide on the hint and leaves the copy alone.
 */
#include "FilterDialog.h"

#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "Resource.h"

#include "DialogTemplate.h"
#include "DoubleFormat.h"
#include "NumericEdit.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

using namespace Controls;
using namespace WinStyle;
using namespace Dastrope;

namespace
{
// "Bitte geben Sie einen Wert in folgendes Feld ein:" of the shared substance texts.
constexpr int IDS_FILTER_ENTER_VALUE = IDS_SUBSTANCE_TEXT_BASE + 237;
constexpr uint32_t kFilterCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// clang-format off
const DialogItem kFilterDialogTemplate[] = {
    {"STATIC", CFilterDialog::IDC_DEVIATION_LABEL,
     "Maximale Abweichung eines berechneten Gerätes vom gewünschten max. Durchfluss-Wert:", 7, 7, 256, 18, 0},
    {"CNumericEdit", CFilterDialog::IDC_MAX_DEVIATION, nullptr, 7, 27, 40, 12, WS_TABSTOP | WS_BORDER | ES_RIGHT},
    {"STATIC", CFilterDialog::IDC_DEVIATION_UNIT, "% (ein negativer Wert stellt den Filter ab)", 51, 29, 210, 8, 0},
    {"BUTTON", CFilterDialog::IDC_ROUND, "Messbereiche runden", 7, 46, 256, 10, kFilterCheck},
    {"BUTTON", CFilterDialog::IDC_SHOW_SCALE_LENGTH, "Skalenlänge anzeigen", 7, 59, 256, 10, kFilterCheck},
    {"BUTTON", CFilterDialog::IDC_SHOW_SPECIAL, "Sondergeräte anzeigen", 7, 72, 256, 10, kFilterCheck},
    {"BUTTON", CFilterDialog::IDC_CORRECT_LARGE, "zu große Skalenlängen automatisch korrigieren", 7, 85, 256, 10, kFilterCheck},
    {"BUTTON", CFilterDialog::IDC_CORRECT_SMALL, "zu kleine Skalenlängen automatisch korrigieren", 7, 98, 256, 10, kFilterCheck},
    {"BUTTON", CFilterDialog::IDC_HIDE_LARGE, "zu große Skalenlängen ausblenden", 7, 111, 256, 10, kFilterCheck},
    {"BUTTON", CFilterDialog::IDC_HIDE_SMALL, "zu kleine Skalenlängen ausblenden", 7, 124, 256, 10, kFilterCheck},
    {"STATIC", CFilterDialog::IDC_RECALCULATION_HINT,
     "Die vorgenommenen Änderungen werden das Neuberechnen der Ergebnisse auslösen.", 7, 140, 256, 18, 0},
    {"BUTTON", CFilterDialog::IDC_STANDARD_FILTER, "&Standardfilter einstellen", 7, 164, 90, 14, WS_TABSTOP},
    {"BUTTON", 1, "Anwenden", 159, 164, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", 2, "Abbrechen", 213, 164, 50, 14, WS_TABSTOP},
};
// clang-format on
const QSize kFilterDialogSize(270, 185);

// Pairs a check box with the filter member it edits, through a pointer to member.
struct FilterSwitch
{
    int id;
    bool CResultFilter::*flag;
};
// The constructor, ShowFilter and ReadFilter loop over this table. A new switch needs a row here
// and a control with the same id in the template; a row whose control is not found is skipped.
const FilterSwitch kFilterSwitches[] = {
    {CFilterDialog::IDC_ROUND, &CResultFilter::Round},
    {CFilterDialog::IDC_SHOW_SCALE_LENGTH, &CResultFilter::ShowScaleLength},
    {CFilterDialog::IDC_SHOW_SPECIAL, &CResultFilter::ShowSpecial},
    {CFilterDialog::IDC_CORRECT_LARGE, &CResultFilter::AutoCorrectLarge},
    {CFilterDialog::IDC_CORRECT_SMALL, &CResultFilter::AutoCorrectSmall},
    {CFilterDialog::IDC_HIDE_LARGE, &CResultFilter::HideLarge},
    {CFilterDialog::IDC_HIDE_SMALL, &CResultFilter::HideSmall},
};
} // namespace

// Blanks are trimmed and commas become points before the text is read in the C locale, whatever
// the system's language: " 2,5 " gives 2.5, while "1.000,5" becomes "1.000.5" and fails. On
// failure *value stays untouched.
bool ParseMaxDeviation(const QString& text, double* value)
{
    QString plain = text.trimmed();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return false;
    *value = number;
    return true;
}

CFilterDialog::CFilterDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ergebnis Filter"));
    resize(CDialogUnits(font()).ToPixels(kFilterDialogSize));
    // The controls must exist before the lookups, the translation and the connections below, which
    // find them by id.
    CreateDialogControls(this, kFilterDialogTemplate, std::size(kFilterDialogTemplate));
    m_deviation = GetDlgItem<CNumericEdit>(this, IDC_MAX_DEVIATION);
    m_hint = GetDlgItem<QLabel>(this, IDC_RECALCULATION_HINT);
    if (m_hint)
        m_hint->setWordWrap(true);
    if (auto* label = GetDlgItem<QLabel>(this, IDC_DEVIATION_LABEL))
        label->setWordWrap(true);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD_FILTER, this);
    // OnInitDialog: what may be typed, the filter shown, the hint set.
    if (m_deviation)
    {
        m_deviation->SetNumericDecimal(true, true);
        connect(m_deviation, &QLineEdit::textChanged, this, &CFilterDialog::OnFilterChanged);
    }
    for (const FilterSwitch& entry : kFilterSwitches)
        if (QCheckBox* box = Check(entry.id))
            connect(box, &QCheckBox::toggled, this, &CFilterDialog::OnFilterChanged);
    if (auto* ok = GetDlgItem<QPushButton>(this, 1))
    {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &CFilterDialog::OnOK);
    }
    if (auto* cancel = GetDlgItem<QPushButton>(this, 2))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (auto* standard = GetDlgItem<QPushButton>(this, IDC_STANDARD_FILTER))
        connect(standard, &QPushButton::clicked, this, &CFilterDialog::OnStandardFilter);
    // ShowFilter blocks the controls' signals, so the hint has to be set by an explicit
    // OnFilterChanged.
    m_filter = ProgramFilter();
    ShowFilter(m_filter);
    OnFilterChanged();
}

CFilterDialog::~CFilterDialog() = default;

// Looked up anew at each call, so settings created later are picked up. Without settings the
// dialogs share one static filter, which keeps accepted changes until the program ends.
CResultFilter& CFilterDialog::ProgramFilter()
{
    static CResultFilter standalone;
    return g_settings ? g_settings->m_filter : standalone;
}

QCheckBox* CFilterDialog::Check(int id) const
{
    return GetDlgItem<QCheckBox>(const_cast<CFilterDialog*>(this), id);
}

bool CFilterDialog::HintVisible() const
{
    // Asks isHidden and not isVisible, because isVisible is also false as long as the dialog
    // itself is not on screen.
    return m_hint && !m_hint->isHidden();
}

// Cancelling returns false with recalculate false and the program's filter untouched. Accepting
// returns false as well when nothing differs, so the caller can skip its update.
bool CFilterDialog::EditFilter(bool& recalculate)
{
    recalculate = false;
    // Loaded again at each run, because the copy may still hold the edits of a cancelled run.
    m_filter = ProgramFilter();
    ShowFilter(m_filter);
    OnFilterChanged();
    if (exec() != QDialog::Accepted)
        return false;
    CResultFilter& program = ProgramFilter();
    // Must be worked out before the assignment below; after it both filters are equal and the
    // difference is lost.
    recalculate = m_filter.RequiresRecalculation(program);
    if (!recalculate && m_filter == program)
        return false;
    program = m_filter;
    return true;
}

// Signals are blocked while the controls are filled, otherwise OnFilterChanged would judge a
// half-filled dialog. Callers run OnFilterChanged themselves afterwards.
void CFilterDialog::ShowFilter(const CResultFilter& filter)
{
    for (const FilterSwitch& entry : kFilterSwitches)
        if (QCheckBox* box = Check(entry.id))
        {
            const QSignalBlocker quiet(box);
            box->setChecked(filter.*entry.flag);
        }
    if (m_deviation)
    {
        const QSignalBlocker quiet(m_deviation);
        m_deviation->setText(FormatSignificant(filter.MaxDeviation, -1, true));
    }
}

// The switches are written before the deviation is checked, so they are in the filter even when
// the result is false. A missing deviation control counts as unreadable.
bool CFilterDialog::ReadFilter(CResultFilter& filter) const
{
    for (const FilterSwitch& entry : kFilterSwitches)
        if (QCheckBox* box = Check(entry.id))
            filter.*entry.flag = box->isChecked();
    double deviation = 0.0;
    if (!m_deviation || !ParseMaxDeviation(m_deviation->text(), &deviation))
        return false;
    filter.MaxDeviation = deviation;
    return true;
}

void CFilterDialog::OnFilterChanged()
{
    // Starts from the copy, so while the deviation is half typed or empty its last accepted value
    // stands in and the switches still count for the hint.
    CResultFilter shown = m_filter;
    ReadFilter(shown);
    if (m_hint)
        m_hint->setVisible(shown.RequiresRecalculation(ProgramFilter()));
}

void CFilterDialog::OnOK()
{
    // Read into a local filter first: with an unreadable deviation m_filter keeps its old state,
    // the dialog stays open and the focus goes back to the edit.
    CResultFilter read = m_filter;
    if (!ReadFilter(read))
    {
        const QString label = GetDlgItem<QLabel>(this, IDC_DEVIATION_LABEL)
                                  ? GetDlgItem<QLabel>(this, IDC_DEVIATION_LABEL)->text()
                                  : QString();
        XMessageBox(this, GetAppString(IDS_FILTER_ENTER_VALUE) + QLatin1Char('\n') + label,
                    GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(IDS_WARNING),
                    MB_OK | MB_ICONEXCLAMATION);
        if (m_deviation)
            m_deviation->setFocus();
        return;
    }
    m_filter = read;
    accept();
}

// Changes only the dialog's copy; the program's filter follows when the dialog is accepted, and
// cancelling still drops the defaults.
void CFilterDialog::OnStandardFilter()
{
    m_filter.SetDefaults(true);
    ShowFilter(m_filter);
    OnFilterChanged();
}
