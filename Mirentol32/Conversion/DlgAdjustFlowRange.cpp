/*
 * Runs the dialog in which the operator may replace the flow range computed for the new
 * calculation. SetRange hands over the range, its unit and the converter; DoModal then fills the
 * controls through OnInitDialog and starts the event loop, so SetRange has to come first. OK reads
 * both edits into m_qMax and m_qMin and closes only when CheckFlowRange and then CheckSktLimits
 * return 1; otherwise the dialog stays open for another entry. The converter supplies the
 * document, the new calculation and the point tables: without it both tests return 0 and OK does
 * not close the dialog.
 */
#include "DlgAdjustFlowRange.h"

#include "CalculationConverter.h"
#include "DialogTemplate.h"
#include "DoubleFormat.h"
#include "FillText.h"
#include "NormValues.h"
#include "NumericEdit.h"
#include "Scale.h"
#include "SubstanceControls.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace WinStyle;

namespace
{
// String table ids. AdjustText looks them up through the application object and gives an empty
// string when there is none.
constexpr int IDS_ADJUST_PROGRAM_NAME = 63;
constexpr int IDS_ADJUST_ERROR = 92;
constexpr int IDS_ADJUST_RANGE_REFUSED = 334; // "Der Eingegebene Messbereich ist nicht zulässig. ..."
constexpr int IDS_ADJUST_SCALE_MAX = 335;
constexpr int IDS_ADJUST_SCALE_MIN = 336;
constexpr int IDS_ADJUST_TRANSMITTER_MAX = 337;
constexpr int IDS_ADJUST_TRANSMITTER_MIN = 338;
constexpr int IDS_ADJUST_TICK_RU_MIN = 373; // the hint to tick check box 402
// The core's code of an Ru below the table's minimum.
constexpr int kAdjustRuBelowTableMin = 7;
constexpr uint32_t kAdjustTaskModal = 0x2000;

// clang-format off
const Controls::DialogItem kAdjustFlowRangeTemplate[] = {
    {"STATIC", -1, "Der Messbereich für den neuen Betriebsmessstoff wäre:", 7, 7, 276, 8, 0},
    {"STATIC", CDlgAdjustFlowRange::IDC_RANGE, nullptr, 17, 19, 266, 8, 0},
    {"STATIC", -1, "Bitte geben Sie hier einen neuen Messbereich ein, falls gewünscht:", 7, 35, 276, 8, 0},
    {"STATIC", -1, "q max:", 17, 51, 30, 8, 0},
    {"CNumericEdit", CDlgAdjustFlowRange::IDC_QMAX, nullptr, 50, 49, 70, 12, WS_TABSTOP | WS_BORDER},
    {"STATIC", CDlgAdjustFlowRange::IDC_QMAX_UNIT, nullptr, 124, 51, 70, 8, 0},
    {"STATIC", -1, "q min:", 17, 67, 30, 8, 0},
    {"CNumericEdit", CDlgAdjustFlowRange::IDC_QMIN, nullptr, 50, 65, 70, 12, WS_TABSTOP | WS_BORDER},
    {"STATIC", CDlgAdjustFlowRange::IDC_QMIN_UNIT, nullptr, 124, 67, 70, 8, 0},
    {"BUTTON", CDlgAdjustFlowRange::IDC_OVERRIDE_DELTA_LIMITS, "Deltagrenzen ignorieren", 7, 85, 276, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", CDlgAdjustFlowRange::IDC_OVERRIDE_RU_TABLE_MIN, "falls Ru kleiner als Ru-Min, dann mit Ru-Min weiterrechnen",
     7, 99, 276, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", 1, "OK", 179, 118, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", 2, "Abbrechen", 233, 118, 50, 14, WS_TABSTOP},
};
// clang-format on

QString AdjustText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }
} // namespace

CDlgAdjustFlowRange::CDlgAdjustFlowRange(QWidget* parent)
    : QDialog(parent), m_logger(CTraceLog::GetInstance()->GetLogger("CDlgAdjustFlowRange"))
{
    setWindowTitle(QStringLiteral("Messbereich anpassen"));
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(290, 139)));
    Controls::CreateDialogControls(this, kAdjustFlowRangeTemplate);
    // Connected to the override of accept, so a click on OK runs the range tests before the dialog
    // can close.
    if (auto* ok = Controls::GetDlgItem<QPushButton>(this, 1))
        connect(ok, &QPushButton::clicked, this, &CDlgAdjustFlowRange::accept);
    if (auto* cancel = Controls::GetDlgItem<QPushButton>(this, 2))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is emitted for the operator's clicks but not for setChecked, so UpdateCheckBoxes can
    // set the boxes without switching the flags again.
    for (int id : {IDC_OVERRIDE_DELTA_LIMITS, IDC_OVERRIDE_RU_TABLE_MIN})
        if (auto* box = Controls::GetDlgItem<QCheckBox>(this, id))
            connect(box, &QCheckBox::clicked, this, [this, id] { OnOverrideClicked(id); });
    // textChanged is emitted for text set by code as well as for typed text; OnInitDialog has to
    // allow for that.
    if (auto* edit = Controls::GetDlgItem<QLineEdit>(this, IDC_QMAX))
        connect(edit, &QLineEdit::textChanged, this, &CDlgAdjustFlowRange::OnQMaxChanged);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
}

CDlgAdjustFlowRange::~CDlgAdjustFlowRange() = default;

// Only stores the values. The controls take them over in OnInitDialog, which works once, so a call
// after that no longer changes what is shown. The converter is not owned and must outlive its use
// by the dialog.
void CDlgAdjustFlowRange::SetRange(double qMax, double qMin, const QString& unitName, CCalculationConverter* converter)
{
    m_qMax = qMax;
    m_qMin = qMin;
    m_strUnit = unitName;
    m_pConverter = converter;
}

void CDlgAdjustFlowRange::OnInitDialog()
{
    // DoModal calls this again when a caller has already done so; a second pass would overwrite
    // what has been entered in the edits.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    for (int id : {IDC_QMAX, IDC_QMIN})
        if (auto* edit = Controls::GetDlgItem<CNumericEdit>(this, id))
            edit->SetNumericDecimal(true, true);
    Controls::SetDlgItemText(this, IDC_RANGE,
                             FillText(QStringLiteral("%s - %s [%s]"),
                                      {FormatSignificant(m_qMin, 4, true), FormatSignificant(m_qMax, 4, true), m_strUnit}));
    // q max goes in before q min: writing it sets off OnQMaxChanged, which puts a tenth of it into
    // q min. The next line then replaces that proposal with the computed q min. In the opposite
    // order the computed value would be lost. accept reads these texts back, so the range taken
    // over is the formatted number.
    Controls::SetDlgItemText(this, IDC_QMAX, FormatSignificant(m_qMax, 4, true));
    Controls::SetDlgItemText(this, IDC_QMIN, FormatSignificant(m_qMin, 4, true));
    Controls::SetDlgItemText(this, IDC_QMAX_UNIT, m_strUnit);
    Controls::SetDlgItemText(this, IDC_QMIN_UNIT, m_strUnit);
    UpdateCheckBoxes();
}

// After IDOK m_qMax and m_qMin hold the accepted range. After IDCANCEL they may hold a refused
// entry, because accept stores the numbers before it tests them.
int CDlgAdjustFlowRange::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Takes the state of both boxes from the document, which holds the flags. The box for the delta
// limits is shown only with access level 1; without a document it is hidden and both boxes are
// unticked.
void CDlgAdjustFlowRange::UpdateCheckBoxes()
{
    const CTqsData* data = m_pConverter ? m_pConverter->Document() : nullptr;
    if (auto* box = Controls::GetDlgItem<QCheckBox>(this, IDC_OVERRIDE_DELTA_LIMITS))
    {
        box->setChecked(data && data->m_Security.OverrideDeltaLimits != 0);
        box->setVisible(data && data->HasAccessLevel(1));
    }
    if (auto* box = Controls::GetDlgItem<QCheckBox>(this, IDC_OVERRIDE_RU_TABLE_MIN))
        box->setChecked(data && data->m_Security.OverrideRuTableMin != 0);
}

// Switches the flag in the document, then sets the boxes from it, so a box cannot drift from its
// flag. Without a document the tick that the click has just set is taken away again.
void CDlgAdjustFlowRange::OnOverrideClicked(int id)
{
    CTqsData* data = m_pConverter ? m_pConverter->Document() : nullptr;
    if (data)
    {
        // A reference, so the switch below writes into the document itself: 0 becomes 1, and a
        // value other than 0 becomes 0.
        int& flag = id == IDC_OVERRIDE_DELTA_LIMITS ? data->m_Security.OverrideDeltaLimits
                                                     : data->m_Security.OverrideRuTableMin;
        flag = flag == 0 ? 1 : 0;
    }
    UpdateCheckBoxes();
}

// Runs at each change of q max and overwrites q min, also one typed by hand, so a q min of one's
// own has to be entered last. Typing 250 proposes 0.2, 2.5 and then 25. An empty, zero or negative
// q max clears q min.
void CDlgAdjustFlowRange::OnQMaxChanged(const QString& text)
{
    Q_UNUSED(text);
    const double qMax = SubstanceUi::ReadNumber(Platform::FindControl(this, IDC_QMAX));
    Controls::SetDlgItemText(this, IDC_QMIN, qMax > 0.0 ? FormatSignificant(qMax / 10.0, 4, true) : QString());
}

void CDlgAdjustFlowRange::accept()
{
    // Both tests work on the members, not on the edits, so the edits are read first. The second
    // test runs only when the first has passed, so one click on OK brings up the message of one
    // test at most.
    m_qMax = SubstanceUi::ReadNumber(Platform::FindControl(this, IDC_QMAX));
    m_qMin = SubstanceUi::ReadNumber(Platform::FindControl(this, IDC_QMIN));
    if (CheckFlowRange() && CheckSktLimits())
        QDialog::accept();
}

void CDlgAdjustFlowRange::ErrorBox(const QString& text)
{
    XMessageBox(this, text, AdjustText(IDS_ADJUST_PROGRAM_NAME) + QLatin1String(": ") + AdjustText(IDS_ADJUST_ERROR),
                MB_OK | MB_ICONERROR | kAdjustTaskModal);
}

// Sends each limit through the core in both directions: flow to delta, then that delta back to a
// flow. A call that returns false has failed and is logged here; a call that succeeds with a code
// other than 0 is a refusal, which is shown to the operator. The first limit that fails ends the
// test.
int CDlgAdjustFlowRange::CheckFlowRange()
{
    if (!m_pConverter)
        return 0;
    m_pConverter->SetCoreInputs(0);
    const CalculationData& calculation = m_pConverter->m_newCalculation;
    // q max is tested before q min. isMax selects the log text and decides whether the hint about
    // the check box may appear.
    const struct
    {
        double value;
        bool isMax;
    } limits[] = {{m_qMax, true}, {m_qMin, false}};
    for (const auto& limit : limits)
    {
        double delta = 0.0;
        int code = 0;
        // The entry is in the display unit of the new calculation, while the core works with the
        // norm flow, hence the conversion with the new flow and substance records.
        if (!m_pConverter->GetDelta(DisplayToNormFlow(limit.value, &calculation.Flow[0], &calculation.Substance[0]),
                                    &delta, &code))
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error(limit.isMax ? "could not get delta max" : "could not get delta min");
            return 0;
        }
        if (code != 0)
        {
            // The hint to tick the box for the Ru minimum is added only for q max and only for
            // code 7; other refusals show just the core's text.
            QString text = AdjustText(IDS_ADJUST_RANGE_REFUSED) + CCalculationConverter::CoreErrorText(code);
            if (limit.isMax && code == kAdjustRuBelowTableMin)
                text += QLatin1String("\n\n") + AdjustText(IDS_ADJUST_TICK_RU_MIN);
            ErrorBox(text);
            return 0;
        }
        double normFlow = 0.0;
        // The way back tests whether the core also accepts the delta it has just given. Only the
        // outcome counts here; the flow itself is not compared with the entry.
        if (!m_pConverter->GetFlow(delta, &normFlow, &code))
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error(limit.isMax ? "could not get flow max" : "could not get flow min");
            return 0;
        }
        if (code != 0)
        {
            ErrorBox(AdjustText(IDS_ADJUST_RANGE_REFUSED) + CCalculationConverter::CoreErrorText(code) +
                     QLatin1String(" (") + FormatSignificant(delta, 6, true) + QLatin1String(")"));
            return 0;
        }
    }
    return 1;
}

// Collects the violations of all devices before it reports, so the operator sees them in one box
// instead of one at each OK.
int CDlgAdjustFlowRange::CheckSktLimits()
{
    if (!m_pConverter || !m_pConverter->Document())
        return 0;
    m_pConverter->SetCoreInputs(0);
    const CTqsData& data = *m_pConverter->Document();
    QString lines;
    // q max is held against the upper SKT limit only and q min against the lower one only. A
    // negative Flow from the interpolation means there is no point to test, so that limit is
    // passed over. With sktMax 100 an SKT of 104 at q max adds a line naming 100, 104 and the
    // device; exactly 100 passes.
    auto test = [this, &lines](const ConversionPointTable& table, double sktMin, double sktMax, int maxId, int minId,
                               int device) {
        const ConversionPoint atMax = CCalculationConverter::InterpolateAtFlow(m_qMax, table);
        if (atMax.Flow >= 0.0 && atMax.Skt > sktMax)
            lines += FillText(AdjustText(maxId), {FormatSignificant(sktMax, 4, true), FormatSignificant(atMax.Skt, 4, true),
                                                 QString::number(device)});
        const ConversionPoint atMin = CCalculationConverter::InterpolateAtFlow(m_qMin, table);
        if (atMin.Flow >= 0.0 && atMin.Skt < sktMin)
            lines += FillText(AdjustText(minId), {FormatSignificant(sktMin, 4, true), FormatSignificant(atMin.Skt, 4, true),
                                                 QString::number(device)});
    };
    const QString language = GetAppLanguage();
    for (int i = 0; i < data.m_Devices.size(); ++i)
    {
        CScale scale;
        // GetAppFolder has to end with a separator, since "Scales/" is appended directly. A device
        // whose definition file does not load has no limits to test and adds no line.
        const QString path = GetAppFolder() + QStringLiteral("Scales/") + data.m_Devices[i].Scale.ScaleDefinitionFile +
                             QStringLiteral(".ska");
        if (!scale.Load(path, false, language))
            continue;
        // The limits of the first data set, whichever SKT series is converted.
        const double sktMin = scale.GetDataSet(0).sktMin;
        const double sktMax = scale.GetDataSet(0).sktMax;
        // The tables are indexed like the devices but may be shorter, hence the size tests.
        // Messages count devices from 1, so index 0 is named device 1. With both conversions on,
        // one device can add up to four lines.
        if (m_pConverter->m_convertScale && i < m_pConverter->m_scalePoints.size())
            test(m_pConverter->m_scalePoints[i], sktMin, sktMax, IDS_ADJUST_SCALE_MAX, IDS_ADJUST_SCALE_MIN, i + 1);
        if (m_pConverter->m_convertTransmitter && i < m_pConverter->m_linearizationPoints.size())
            test(m_pConverter->m_linearizationPoints[i], sktMin, sktMax, IDS_ADJUST_TRANSMITTER_MAX,
                 IDS_ADJUST_TRANSMITTER_MIN, i + 1);
    }
    if (lines.isEmpty())
        return 1;
    ErrorBox(AdjustText(IDS_ADJUST_RANGE_REFUSED) + lines);
    return 0;
}
