/*
 * Runs the calculation core for each mask of the chosen families and shows the devices found as
 * rows to choose from. OnInitDialog connects the core; OnEnterPage starts CalculateResults, which
 * sends the inputs, lets FillResultList turn each core result into a DeviceResult, corrects scale
 * lengths if the filter asks for it and passes on to UpdateResultList. The results themselves live
 * in the list control. Choosing a row writes that device into g_data. The page keeps the task its
 * list was made for, so that ChosenResult and the preselection can tell when the list no longer
 * fits the current inputs.
 */
#include "PageResults.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "DeviceFamilyListCtrl.h"
#include "DpxDb.h"
#include "FilterDialog.h"
#include "PageDevice.h"
#include "RangeRounding.h"
#include "Resource.h"
#include "ResultListCtrl.h"
#include "TextToken.h"

#include "CodePage.h"
#include "CoreActivation.h"
#include "DialogTemplate.h"
#include "DynamicRecordSetOleDb.h"
#include "HoverButton.h"
#include "IMirentol32_CoreBase.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cmath>

using namespace Controls;
using namespace WinStyle;
using namespace Dastrope;

namespace
{
// Some of these texts are used as printf formats. The four count texts get two integers, results
// first and hidden rows second; IDS_INPUT_FAILED and IDS_RESULT_FAILED get one C string, the
// variable's name. A translation has to keep the placeholders and their order.
constexpr int IDS_RESULTS_COUNT = 202;
constexpr int IDS_RESULT_COUNT_ONE = 230;
constexpr int IDS_RESULT_COUNT_ONE_HIDDEN = 231;
constexpr int IDS_RESULT_COUNT_ONE_ONE = 232;
constexpr int IDS_LEGEND_GREEN = 215;
constexpr int IDS_LEGEND_YELLOW = 216;
constexpr int IDS_LEGEND_RED = 217;
constexpr int IDS_CORE_FAILED = 57347;
constexpr int IDS_INPUT_FAILED = 57357;
constexpr int IDS_CALCULATE_RAW_FAILED = 57358;
constexpr int IDS_RESULT_FAILED = 57359;
constexpr int IDS_CONVERT_FAILED = 57360;
constexpr int IDS_ROUND_FAILED = 57361;
constexpr int IDS_CLEAR_FAILED = 57363;
constexpr int IDS_INIT_FAILED = 57614;

// clang-format off
const DialogItem kPageResultsTemplate[] = {
    {"STATIC", CPageResults::IDC_SPECIAL_ICON, nullptr, 7, 5, 10, 10, 0},
    {"STATIC", CPageResults::IDC_SPECIAL_TEXT, "Spezial nur wählen, wenn kein Standard verfügbar.", 21, 7, 240, 8, 0},
    {"BUTTON", CPageResults::IDC_FILTER, "Ergebnis Filter", 288, 4, 60, 14, WS_TABSTOP},
    {"STATIC", CPageResults::IDC_RESULT_COUNT, nullptr, 7, 216, 80, 27, 0},
};
// clang-format on
const QSize kPageResultsSize(355, 246);
const QRect kPageResultsList(7, 21, 341, 191);
// The legend, one quarter of the width each from 25 % on.
const QRect kPageResultsLegend[] = {QRect(89, 216, 88, 26), QRect(177, 216, 88, 26), QRect(266, 216, 82, 26)};
// The legend arrays are read with one index, 0 for green, 1 for yellow and 2 for red, and the
// constructor and OnInitDialog list the buttons in the same order. A change to one array has to be
// made in all of them.
const COLORREF kPageResultsLegendColour[] = {CResultListCtrl::kGreen, CResultListCtrl::kYellow,
                                             CResultListCtrl::kRed};
const int kPageResultsLegendText[] = {IDS_LEGEND_GREEN, IDS_LEGEND_YELLOW, IDS_LEGEND_RED};
const int kPageResultsLegendId[] = {CPageResults::IDC_LEGEND_GREEN, CPageResults::IDC_LEGEND_YELLOW,
                                    CPageResults::IDC_LEGEND_RED};

// A static inside the function is built at first use, so it is ready whenever SetCoreCreator or
// InitCore asks for it. It is an empty function until one is set.
CPageResults::CoreCreator& PageResultsCoreCreator()
{
    static CPageResults::CoreCreator creator;
    return creator;
}

// The wait cursor for the time of a run.
class PageResultsWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so a run started inside another one nests correctly.
    // Restoring in the destructor covers the early returns of CalculateResults; copying is
    // forbidden because a copy would restore once too often.
    PageResultsWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~PageResultsWaitCursor() { QApplication::restoreOverrideCursor(); }
    PageResultsWaitCursor(const PageResultsWaitCursor&) = delete;
    PageResultsWaitCursor& operator=(const PageResultsWaitCursor&) = delete;
};

QString PageResultsLanguage()
{
    return GetAppLanguage().toLower();
}
} // namespace

// Takes effect at the next InitCore, so it has to be called before the page is initialised. The
// creator is shared by all instances of the page.
void CPageResults::SetCoreCreator(CoreCreator creator)
{
    PageResultsCoreCreator() = std::move(creator);
}

CPageResults::CPageResults(QWidget* parent)
    : CDastropePage(IDD_PAGE_RESULTS, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageResults"))
{
    const CDialogUnits units(font());
    resize(units.ToPixels(kPageResultsSize));
    CreateControls(kPageResultsTemplate);
    m_list = new CResultListCtrl(this);
    Platform::SetControlId(m_list, IDC_RESULT_LIST);
    PlaceControl(m_list, units.ToPixels(kPageResultsList));
    CHoverButton** legends[] = {&m_legendGreen, &m_legendYellow, &m_legendRed};
    for (int i = 0; i < 3; ++i)
    {
        *legends[i] = new CHoverButton(this);
        Platform::SetControlId(*legends[i], kPageResultsLegendId[i]);
        PlaceControl(*legends[i], units.ToPixels(kPageResultsLegend[i]));
    }
    m_count = GetDlgItem<QLabel>(this, IDC_RESULT_COUNT);
    if (m_count)
    {
        m_count->setWordWrap(true);
        m_count->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // As small as the legend beside it.
        QFont small = m_count->font();
        small.setPointSizeF(8.0);
        m_count->setFont(small);
    }
    if (auto* icon = GetDlgItem<QLabel>(this, IDC_SPECIAL_ICON))
        icon->setPixmap(CResultListCtrl::SpecialImage().scaled(icon->size(), Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation));
}

CPageResults::~CPageResults()
{
    UnregisterTemporaryCore();
}

QString CPageResults::ProgramCaption(int kindId) const
{
    return GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(kindId);
}

// Returns a reference to the live settings, so a change made in the filter dialog is seen by the
// next call. Without settings a default filter is used, and callers need no null check.
const CResultFilter& CPageResults::Filter() const
{
    static const CResultFilter defaults;
    return g_settings ? g_settings->m_filter : defaults;
}

// The list control owns the results, and its rows point into them by index (ItemData). Changing
// the container without refilling the list puts the two out of step.
QList<DeviceResult>& CPageResults::Results()
{
    return m_list->Results();
}

bool CPageResults::OnInitDialog()
{
    PageResultsWaitCursor wait;
    CDastropePage::OnInitDialog();
    AddAnchor(m_list, TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(IDC_SPECIAL_ICON, TOP_LEFT, TOP_LEFT);
    AddAnchor(IDC_SPECIAL_TEXT, TOP_LEFT, TOP_LEFT);
    AddAnchor(IDC_FILTER, TOP_RIGHT, TOP_RIGHT);
    // Anchors are percentages of the page: the count takes the first quarter of the width and each
    // legend field one of the others, which matches the template, where 89 of 355 units is about
    // 25 %.
    AddAnchor(IDC_RESULT_COUNT, BOTTOM_LEFT, Anchor{25, 100});
    AddAnchor(m_legendGreen, Anchor{25, 100}, Anchor{50, 100});
    AddAnchor(m_legendYellow, Anchor{50, 100}, Anchor{75, 100});
    AddAnchor(m_legendRed, Anchor{75, 100}, Anchor{100, 100});
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD_PAGE_RESULTS, this);
    if (auto* filter = GetDlgItem<QPushButton>(this, IDC_FILTER))
        connect(filter, &QPushButton::clicked, this, &CPageResults::OnFilterButton);
    connect(m_list, &CResultListCtrl::resultSelected, this, &CPageResults::OnResultChanged);
    connect(m_list, &CResultListCtrl::resultRightClicked, this, &CPageResults::OnResultRightClick);
    // The columns fill the room beside the vertical scroll bar, also after it came or went.
    connect(m_list, &CResultListCtrl::viewportResized, this, &CPageResults::ResizeColumns);
    m_list->SetupColumns(Filter());
    CHoverButton* legends[] = {m_legendGreen, m_legendYellow, m_legendRed};
    for (int i = 0; i < 3; ++i)
    {
        legends[i]->SetBackgroundColor(kPageResultsLegendColour[i]);
        legends[i]->SetText(QStringLiteral("<font size='8pt' face='Arial'> ") +
                            GetAppString(kPageResultsLegendText[i]) + QStringLiteral("</font>"));
    }
    // The core reads the program database itself: this program lets it go meanwhile.
    if (g_tqsDb)
        g_tqsDb->Close();
    InitCore();
    // The database was closed for the time of InitCore, in which the core also updates it, and is
    // opened again here whether or not the core could be started.
    if (g_tqsDb && FAILED(g_tqsDb->Open(1)))
    {
        XMessageBox(this, GetAppString(IDS_PROGRAM_DB_FAILED), ProgramCaption(IDS_ERROR),
                    MB_OK | MB_ICONERROR);
        // The exit is queued because QCoreApplication::exit does nothing while no event loop runs;
        // queued, it is carried out once the loop handles events.
        QMetaObject::invokeMethod(
            qApp, []() { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
    // No result exists yet, so the commands that need a chosen device start disabled.
    if (CDastropeApp* app = GetDastropeApp(); app && app->GetMainDialog())
        app->GetMainDialog()->EnableResultCommands(false);
    return true;
}

// ---- Core connection -------------------------------------------------------------------------------

void CPageResults::InitCore()
{
    // An earlier core is released before a new one is requested, and the flag starts at 0 so that
    // only a registration made by this call is undone later.
    m_core.reset();
    m_bCoreRegisteredHere = 0;
    CDastropeApp* app = GetDastropeApp();
    // These values stay if the activation fails. WriteChosenDevice copies both versions into the
    // document.
    if (app)
        app->m_strCoreVersion = app->m_strDbVersion = QStringLiteral("0.0.0.0");
    // The lambda is the fallback for a core that cannot be created: it logs the reason and runs
    // the server program with the given arguments, waiting for its end so that the registration is
    // finished before the core is tried again.
    const CoreActivation activation = ActivateCoreRegisteringOnce(
        m_core,
        [this, app](HRESULT hr, const QStringList& arguments)
        {
            m_logger.Warn("%s[%d] Could not initialize TQS-Core 0x%08X", TRACE_FILE, __LINE__,
                          static_cast<unsigned>(hr));
            const QString server = CoreServerProgram(GetAppFolder());
            m_logger.Warn("%s[%d] Trying to temporaryly register module '%s'", TRACE_FILE, __LINE__,
                          qUtf8Printable(server));
            if (app)
                app->RunAndWait(server, arguments, true);
        },
        PageResultsCoreCreator());
    // Noted before the result is checked: if the server was registered but the core still fails,
    // the destructor has to remove the registration all the same.
    if (activation.registered)
        m_bCoreRegisteredHere = 1;
    if (FAILED(activation.result))
    {
        m_logger.Error("%s[%d] Could not initialize TQS-Core 0x%08X %s", TRACE_FILE, __LINE__,
                       static_cast<unsigned>(activation.result), qUtf8Printable(activation.serverReason));
        XMessageBox(this, CoreFailureMessage(GetAppString(IDS_CORE_FAILED), activation.serverReason),
                    ProgramCaption(IDS_ERROR), MB_OK | MB_ICONERROR);
        return;
    }
    if (activation.registered)
        m_logger.Info("%s[%d] Temporary module initialized successfully.", TRACE_FILE, __LINE__);
    CVariant value;
    const QString version = SUCCEEDED(m_core->GetResultVariable(0, "Version", &value))
                                ? CoreVersionText(value.ToQString())
                                : QStringLiteral("?");
    m_logger.Trace("%s[%d] Found TQS-Core version %s", TRACE_FILE, __LINE__, qUtf8Printable(version));
    // The same variant serves several calls, so it is emptied before each use. The database is
    // updated before its version is read, so "DbVersion" describes the state the calculations will
    // use.
    value.Clear();
    m_core->UpdateDatabase(&value);
    value.Clear();
    const QString dbVersion = SUCCEEDED(m_core->GetResultVariable(0, "DbVersion", &value))
                                  ? value.ToQString()
                                  : QStringLiteral("?");
    if (app)
    {
        app->m_strCoreVersion = version;
        app->m_strDbVersion = dbVersion;
    }
}

// Undoes only what InitCore did: a core that was already registered on the machine stays
// registered. The flag is cleared before the server runs, so a second call does nothing.
void CPageResults::UnregisterTemporaryCore()
{
    // The core object must be gone before its server is unregistered, hence the reset comes first,
    // also when nothing is to be unregistered.
    m_core.reset();
    if (!m_bCoreRegisteredHere)
        return;
    m_bCoreRegisteredHere = 0;
    const QString server = CoreServerProgram(GetAppFolder());
    m_logger.Info("%s[%d] Unregistering temporary module '%s'", TRACE_FILE, __LINE__, qUtf8Printable(server));
    if (CDastropeApp* app = GetDastropeApp())
        app->RunAndWait(server, {QStringLiteral("-UnregServer")}, true);
}

// Takes ownership and destroys the core held before. The registration flag is left alone, so a
// server registered by InitCore is still unregistered at the end.
void CPageResults::SetCore(std::unique_ptr<IMirentol32_CoreBase> core)
{
    m_core = std::move(core);
}

// A device id other than 0 limits the next run to that device and switches SetSubstanceInputs to
// the standard substance. It has to be set before the page is entered; OnLeavePage sets it back to
// 0.
void CPageResults::SetStandardDevice(int deviceId, const QString& deviceName)
{
    m_standardDeviceId = deviceId;
    m_standardDeviceName = deviceName;
}

// ---- Page protocol -----------------------------------------------------------------------------------

int CPageResults::OnEnterPage()
{
    if (g_data)
    {
        CDastropeApp* app = GetDastropeApp();
        CDastropeDlg* dialog = app ? app->GetMainDialog() : nullptr;
        // Choosing a result overwrites the document's float material with that of the chosen
        // device. It is taken from the device page again before each run; otherwise a second run
        // would be narrowed to the material of the last choice.
        if (dialog && dialog->DevicePage())
            g_data->m_DeviceData.FloatMaterialId =
                dialog->DevicePage()->FloatMaterials()->currentData().toInt();
    }
    CalculateResults();
    ResizeColumns();
    return 0;
}

int CPageResults::OnLeavePage(int)
{
    // Bound to the list's task, which names the standard device still.
    const int row = m_list->SelectionMark();
    // Sorted or filtered rows do not match the order of the results, so a row is turned into a
    // result index through ItemData before Results() is read.
    const int index = m_list->ItemData(row);
    if (row >= 0 && index >= 0 && index < Results().size())
        Preselect(Results()[index].DeviceDbId, true);
    // A preselection made in a standard-device run keeps the task of that run. An ordinary run
    // afterwards has another task, so UpdateResultList drops it there.
    SetStandardDevice(0, QString());
    return 0;
}

// Escape is used up without effect and Enter moves the focus on. In a Qt dialog these keys would
// otherwise close the dialog or press its default button.
bool CPageResults::PreTranslateKey(QKeyEvent* event, QWidget*)
{
    if (event->key() == Qt::Key_Escape)
        return true;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    {
        focusNextChild();
        return true;
    }
    return false;
}

void CPageResults::OnSize(int cx, int cy)
{
    CDastropePage::OnSize(cx, cy);
    if (m_list)
        ResizeColumns();
}

namespace
{
// Widens the columns towards their targets with at most `room` pixels: each gets all it lacks when
// the room suffices, else its share by what it lacks. The room left.
int PageResultsGrow(std::vector<int>& widths, const std::vector<int>& targets, int room)
{
    long long lacking = 0;
    for (size_t i = 0; i < widths.size(); ++i)
        lacking += std::max(0, targets[i] - widths[i]);
    if (room <= 0 || lacking <= 0)
        return room;
    // Example with widths 40 and 60, targets 100 and 90 and room 45: the columns lack 60 and 30,
    // together 90. 45 is given, so the first gets 60*45/90 = 30 and the second 30*45/90 = 15. A
    // column already at or above its target lacks 0 and is not narrowed.
    const long long given = std::min<long long>(lacking, room);
    long long left = given;
    for (size_t i = 0; i < widths.size(); ++i)
    {
        const int more = static_cast<int>(std::max(0, targets[i] - widths[i]) * given / lacking);
        widths[i] += more;
        // The division rounds down, so "left" never falls below 0. Three columns lacking 10 each
        // with room 10 get 3 each, which leaves 1 for the loop below; the first column ends with
        // 4.
        left -= more;
    }
    // Rounding leaves a few pixels: one each to the columns that still lack some.
    for (size_t i = 0; i < widths.size() && left > 0; ++i)
        if (widths[i] < targets[i])
        {
            ++widths[i];
            --left;
        }
    // 0 is returned as long as the room does not cover everything lacking; otherwise it is the
    // surplus for the next stage.
    return static_cast<int>(room - given + left);
}
} // namespace

void CPageResults::ResizeColumns()
{
    // Without design widths there is nothing to share the room by.
    if (m_list->DesignWidthSum() <= 0)
        return;
    // Every cell shows whole: device numbers, cones, pipe sizes, floats with their damping note and
    // materials are what the user chooses by; and every title word shows whole: a title wraps
    // between its words (or after a hyphen) only. In a window narrower than cells and title words
    // need the list scrolls sideways. The room beside the vertical scroll bar beyond that (the list
    // refits the columns when the bar comes or goes) brings the columns to their design widths,
    // then the titles onto one line, and what is left goes to every column by its design width.
    const int available = m_list->viewport()->width();
    // The header never makes a section narrower than this.
    const int minimum = m_list->horizontalHeader()->minimumSectionSize();
    std::vector<int> columns;
    std::vector<int> widths;
    std::vector<int> designs;
    std::vector<int> titles;
    int used = 0;
    for (int logical = 0; logical < CResultListCtrl::LOGICAL_COLUMNS; ++logical)
    {
        const int column = m_list->ColumnOf(logical);
        // A logical column that is not shown has no position and takes no part in the sums.
        if (column < 0)
            continue;
        // The picture column has a fixed width: it uses up room but is kept out of the vectors, so
        // it gets no share of the rest.
        if (logical == CResultListCtrl::COL_IMAGE)
        {
            const int image = std::max(CResultListCtrl::kImageColumnWidth, minimum);
            m_list->setColumnWidth(column, image);
            used += image;
            continue;
        }
        columns.push_back(column);
        // The smallest width allowed: the widest cell, the narrowest wrapping of the title and the
        // header's own minimum. The vectors grow together, so one index means the same column in
        // all four.
        widths.push_back(
            std::max({m_list->CellWidth(logical), m_list->NarrowestTitleWidth(logical), minimum}));
        designs.push_back(std::max(m_list->DesignWidth(logical), minimum));
        titles.push_back(m_list->TitleWidth(logical));
        used += widths.back();
    }
    // May be negative in a narrow window. PageResultsGrow then returns it unchanged and the last
    // stage is skipped, so the columns keep their smallest widths and the list scrolls.
    int room = available - used;
    room = PageResultsGrow(widths, designs, room);
    std::vector<int> titled(widths.size());
    // The targets for the titles must not lie below the widths reached so far, so a column whose
    // title already fits on one line lacks nothing.
    for (size_t i = 0; i < widths.size(); ++i)
        titled[i] = std::max(widths[i], titles[i]);
    room = PageResultsGrow(widths, titled, room);
    if (room > 0 && !widths.empty())
    {
        long long designSum = 0;
        for (int design : designs)
            designSum += design;
        // Example with design widths 100 and 50 and room 10: the shares are 100*10/150 = 6 and
        // 50*10/150 = 3, and the 1 pixel left goes to the column with the highest position. The
        // widths then fill the viewport exactly, with no gap at the right edge.
        int left = room;
        for (size_t i = 0; i < widths.size(); ++i)
        {
            const int more = static_cast<int>(designs[i] * static_cast<long long>(room) / designSum);
            widths[i] += more;
            left -= more;
        }
        // The column shown last takes what the rounding left.
        widths[static_cast<size_t>(std::max_element(columns.begin(), columns.end()) - columns.begin())] +=
            left;
    }
    for (size_t i = 0; i < columns.size(); ++i)
        m_list->setColumnWidth(columns[i], widths[i]);
    // Title wrapping depends on the final widths, so it is fitted last.
    m_list->FitTitles();
}

// ---- The run -----------------------------------------------------------------------------------------

void CPageResults::WarnInput(const char* name, bool programCaption)
{
    XMessageBox(this, QString::asprintf(GetAppString(IDS_INPUT_FAILED).toUtf8().constData(), name),
                programCaption ? ProgramCaption(IDS_WARNING) : GetAppString(IDS_WARNING),
                MB_OK | MB_ICONEXCLAMATION);
}

// A refused input is logged and shown by name, and false is returned. It does not stop the
// calculation by itself; CalculateResults ends early only when InitCalculation or CalculateRaw
// fails.
bool CPageResults::SetInput(const char* name, CVariant value, bool programCaption)
{
    const HRESULT hr = m_core->SetInputVariable(name, &value);
    if (SUCCEEDED(hr))
        return true;
    m_logger.Error("%s[%d] SetInputVariable(%s)=0x%08x", TRACE_FILE, __LINE__, name,
                   static_cast<unsigned>(hr));
    WarnInput(name, programCaption);
    return false;
}

// Called for each mask, since the inputs are sent again for every run of the core. Pressure,
// temperature, density and viscosity go over as NormValue, not in the unit the user typed; the
// flow's conversion factor is sent beside them.
void CPageResults::SetSubstanceInputs()
{
    if (!m_core || !g_data)
        return;
    const CalculationData& calculation = g_data->m_Calculations[0];
    const SubstanceData& substance = calculation.Substance[0];
    const FlowData& flow = calculation.Flow[0];
    // Only the lowest bit of Aggregate tells liquid from not liquid; the other bits are ignored,
    // so 1 and 3 both count as liquid. CurrentTask uses the same test.
    SetInput("IsLiquid", CVariant((substance.Aggregate & 1) != 0));
    SetInput("p", CVariant(substance.Pressure.NormValue));
    SetInput("T", CVariant(substance.Temperature.NormValue));
    SetInput("IsVolumeFlow", CVariant(flow.FlowType == 2));
    SetInput("QFactor", CVariant(flow.MaxFlow.ConversionFactor));
    // For a standard device the core is told to use the standard substance, so density, viscosity,
    // compressibility and float material are not sent.
    if (m_standardDeviceId != 0)
        SetInput("IsStandardSubstance", CVariant(true));
    else
    {
        // 0 stands for any float material; in that case the variable is not sent at all.
        if (g_data->m_DeviceData.FloatMaterialId > 0)
            SetInput("FloatMaterialDbId",
                     CVariant(static_cast<int32_t>(g_data->m_DeviceData.FloatMaterialId)));
        SetInput("IsStandardVolumeFlow", CVariant(flow.VolumeReference == 1));
        SetInput("rho", CVariant(substance.Density.NormValue));
        SetInput("IsRhoStandard", CVariant(substance.DensityReference == 1));
        SetInput("eta", CVariant(substance.Viscosity.NormValue));
        SetInput("kappa", CVariant(substance.CompressibilityFactor));
    }
    SetInput("WantErrors", CVariant(true));
    // Language and the wish for error results are sent in both cases.
    SetInput("Language", CVariant(GetAppLanguage()));
}

// Brings the page to the state "nothing calculated": empty results, counts at 0, commands updated
// and no device in the document. CalculateResults calls it first, so each of its early returns
// leaves no result of an earlier run behind.
void CPageResults::ShowNoResults()
{
    CDastropeApp* app = GetDastropeApp();
    m_list->SetupColumns(Filter());
    // The flow unit of the task; a task without one (a new document) gets no empty brackets.
    const QString unit = g_data ? g_data->m_Calculations[0].Flow[0].MaxFlow.UnitName : QString();
    const QString inUnit = unit.isEmpty() ? QString() : QStringLiteral(" [") + unit + QLatin1Char(']');
    m_list->SetColumnTitle(CResultListCtrl::COL_QMIN, GetAppString(57353) + inUnit);
    m_list->SetColumnTitle(CResultListCtrl::COL_QMAX, GetAppString(57354) + inUnit);
    Results().clear();
    m_nResultCount = m_nHiddenRows = 0;
    if (m_count)
        m_count->clear();
    if (app && app->GetMainDialog())
        app->GetMainDialog()->UpdateResultCommands();
    if (!g_data)
        return;
    DeviceData& device = g_data->m_DeviceData;
    // The ids of the last chosen device are cleared, because that device may not be among the new
    // results. WriteChosenDevice sets them again at the next choice.
    device.DeviceDataId = device.ConeSize = device.ConeId = device.FloatId = 0;
}

void CPageResults::CalculateResults()
{
    PageResultsWaitCursor wait;
    ShowNoResults();
    if (!g_data || !m_core)
        return;
    CDastropeApp* app = GetDastropeApp();

    const CalculationData& calculation = g_data->m_Calculations[0];
    const SubstanceData& substance = calculation.Substance[0];
    const FlowData& flow = calculation.Flow[0];
    // 0 counts as "not entered" for these values. The check stands before the core is touched, so
    // an incomplete task gives one message instead of one per mask.
    if (substance.Temperature.NormValue == 0.0 || substance.Pressure.NormValue == 0.0 ||
        substance.Density.NormValue == 0.0 || substance.Viscosity.NormValue == 0.0 ||
        flow.MaxFlow.NormValue == 0.0 || flow.MaxFlow.ConversionFactor == 0.0)
    {
        XMessageBox(this, GetAppString(IDS_SUBSTANCE_INCOMPLETE), ProgramCaption(IDS_ERROR),
                    MB_OK | MB_ICONERROR);
        return;
    }

    const bool standard = m_standardDeviceId != 0;
    const QString separators = QStringLiteral(";/");
    for (int f = 0; f < g_selectedFamilies.size(); ++f)
    {
        // Masks, type ids and names are parallel lists within a family. With the masks "A;B", the
        // type ids "3;4" and the name "X/Y", j = 1 gives B, 4 and Y. Both separators are accepted
        // in each of them; the loop ends when the masks run out.
        const QString masks = g_selectedVNumberMasks.value(f);
        const QString typeIds = g_selectedTypeIds.value(f);
        const SelectedFamily& family = g_selectedFamilies[f];
        QString mask;
        for (int j = 0; GetToken(masks, mask, j, separators); ++j)
        {
            QString typeToken;
            GetToken(typeIds, typeToken, j, separators);
            CVariant none;
            // The core keeps results between calls. They are cleared for each mask so that the
            // indexes 0 to n-1 read below belong to this mask alone.
            if (FAILED(m_core->ClearResults(&none)))
                XMessageBox(this, GetAppString(IDS_CLEAR_FAILED), GetAppString(IDS_WARNING),
                            MB_OK | MB_ICONEXCLAMATION);
            SetInput("DeviceId", CVariant(mask));
            SetSubstanceInputs();
            if (!standard)
            {
                // The desired flow, the allowed deviation and the table override matter only for a
                // free search, not when one given standard device is looked up.
                SetInput("QmaxTransformed", CVariant(flow.MaxFlow.NormValue));
                SetInput("MaxDeviation", CVariant(Filter().MaxDeviation));
                SetInput("OverrideRuTableMin", CVariant(true), true);
            }
            none.Clear();
            HRESULT hr = m_core->InitCalculation(&none);
            if (FAILED(hr))
            {
                m_logger.Error("%s[%d] InitCalculation=0x%08x", TRACE_FILE, __LINE__,
                               static_cast<unsigned>(hr));
                XMessageBox(this, GetAppString(IDS_INIT_FAILED), ProgramCaption(IDS_ERROR),
                            MB_OK | MB_ICONERROR);
                // A failed run shows nothing rather than a part: results already collected from
                // earlier masks are dropped, and the list is refilled so that it matches the empty
                // container.
                Results().clear();
                UpdateResultList(Filter());
                return;
            }
            none.Clear();
            hr = m_core->CalculateRaw(&none);
            if (FAILED(hr))
            {
                m_logger.Error("%s[%d] CalculateRaw=0x%08x", TRACE_FILE, __LINE__, static_cast<unsigned>(hr));
                XMessageBox(this, GetAppString(IDS_CALCULATE_RAW_FAILED), ProgramCaption(IDS_ERROR),
                            MB_OK | MB_ICONERROR);
                Results().clear();
                UpdateResultList(Filter());
                return;
            }
            // A successful HRESULT carries the number of results in its low 16 bits: 0x00000005
            // means 5 results. Failure codes have been sorted out above, so their bits are not
            // mistaken for a count.
            const int n = static_cast<int>(static_cast<unsigned>(hr) & 0xFFFFu);
            // Conversion comes before rounding, because the values have to be round in the user's
            // unit. A failure in either step is reported, but the results are still read.
            if (n > 0 && !standard)
            {
                none.Clear();
                if (FAILED(m_core->ConvertToCustom(&none)))
                    XMessageBox(this, GetAppString(IDS_CONVERT_FAILED), GetAppString(IDS_WARNING),
                                MB_OK | MB_ICONEXCLAMATION);
                none.Clear();
                if (FAILED(m_core->RoundResults(&none)))
                    XMessageBox(this, GetAppString(IDS_ROUND_FAILED), GetAppString(IDS_WARNING),
                                MB_OK | MB_ICONEXCLAMATION);
            }
            QString name;
            GetToken(family.Name, name, j, separators);
            for (int k = 0; k < n; ++k)
            {
                const DeviceResult result = FillResultList(k, family.Id, name, typeToken.toInt());
                // FillResultList marks a device to be left out with the DeviceDbId -1. A negative
                // "Preferred" from the core excludes it as well.
                if (result.DeviceDbId >= 0 && result.Preferred >= 0)
                    Results().append(result);
            }
        }
    }
    // Has to run after all masks are read and before the list is filled, as it changes flows,
    // scale lengths and error codes that the rows show.
    if (Filter().AutoCorrectLarge || Filter().AutoCorrectSmall)
        AutoCorrectScaleLengths();
    UpdateResultList(Filter());
    if (Results().isEmpty())
        XMessageBox(
            this, app ? app->GetMessageText(QStringLiteral("No_Device_found"), GetAppLanguage()) : QString(),
            GetAppString(IDS_WARNING), MB_OK | MB_ICONEXCLAMATION);
}

void CPageResults::UpdateResultList(const CResultFilter& filter)
{
    // Stored first, because Preselect copies this task. The preselection in turn has to be settled
    // before FillList, as it is the only choice that outlasts the refill.
    m_listTask = CurrentTask();
    // A preselection set for no list yet is for this one; one of another task is not used.
    if (g_preselectedDeviceId > 0 && (g_preselectedDeviceId != m_preselectedFor || !m_preselectedTask))
        Preselect(g_preselectedDeviceId, true);
    else if (g_preselectedDeviceId > 0 && *m_preselectedTask != m_listTask)
        Preselect(0, false);
    m_nResultCount = static_cast<int>(Results().size());
    m_nHiddenRows = m_list->FillList(filter);
    // If the filter hides every row only because special devices are switched off, the list is
    // filled again with them. With 4 results, all special, the first pass hides 4 and the second
    // none. The change is made in a copy, so the user's setting stays as it is.
    if (m_nHiddenRows == m_nResultCount && m_nResultCount > 0 && !filter.ShowSpecial)
    {
        CResultFilter withSpecial = filter;
        withSpecial.ShowSpecial = true;
        m_nHiddenRows = m_list->FillList(withSpecial);
    }
    if (m_count)
        m_count->setText(ResultCountText());
    // Other rows may need other widths.
    ResizeColumns();
    // The refill keeps no choice but the preselected one.
    if (CDastropeApp* app = GetDastropeApp(); app && app->GetMainDialog())
        app->GetMainDialog()->UpdateResultCommands();
}

QString CPageResults::ResultCountText() const
{
    return ResultCountText(m_nResultCount, m_nHiddenRows, GetAppLanguage());
}

// The numbers of results and hidden rows pick one of four texts: 1 and 1 gives
// IDS_RESULT_COUNT_ONE_ONE, 1 and 3 IDS_RESULT_COUNT_ONE, 4 and 1 IDS_RESULT_COUNT_ONE_HIDDEN, 4
// and 0 IDS_RESULTS_COUNT. Zero takes the plural form.
QString CPageResults::ResultCountText(int results, int hidden, const QString& language)
{
    // One result, one hidden device: each count with its own word.
    const int id = results == 1 ? (hidden == 1 ? IDS_RESULT_COUNT_ONE_ONE : IDS_RESULT_COUNT_ONE)
                                : (hidden == 1 ? IDS_RESULT_COUNT_ONE_HIDDEN : IDS_RESULTS_COUNT);
    return QString::asprintf(GetAppString(id, language).toUtf8().constData(), results, hidden);
}

// ---- Reading one result ------------------------------------------------------------------------------

bool CPageResults::ReadResult(int k, const char* name, CVariant& value)
{
    // Emptied before the call as well, so the variant holds nothing from its last use when the
    // core fills it. A missing core is handled like a failed read.
    value.Clear();
    const HRESULT hr = m_core ? m_core->GetResultVariable(k, name, &value) : E_POINTER;
    if (SUCCEEDED(hr))
        return true;
    // A failed read never carries a value over from an earlier one.
    value.Clear();
    m_logger.Error("%s[%d] GetResultVariable(%s)=0x%08x", TRACE_FILE, __LINE__, name,
                   static_cast<unsigned>(hr));
    XMessageBox(this, QString::asprintf(GetAppString(IDS_RESULT_FAILED).toUtf8().constData(), name),
                GetAppString(IDS_WARNING), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

int CPageResults::ReadInt(int k, const char* name)
{
    CVariant value;
    int32_t number = 0;
    // A value that is no number is tried as a truth value, with true as -1 as in COM's
    // VARIANT_BOOL. A failed read gives 0.
    if (ReadResult(k, name, value) && !value.ToInt(number))
        number = value.GetBool() ? -1 : 0;
    return number;
}

double CPageResults::ReadDouble(int k, const char* name)
{
    CVariant value;
    double number = 0.0;
    // Set back to 0 because a failed conversion need not leave the number untouched.
    if (ReadResult(k, name, value) && !value.ToDouble(number))
        number = 0.0;
    return number;
}

QString CPageResults::ReadText(int k, const char* name)
{
    CVariant value;
    std::string text;
    if (ReadResult(k, name, value) && value.ToText(text))
        return Platform::DecodeUtf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return {};
}

void CPageResults::WarnCheckFailed(HRESULT hr)
{
    m_logger.Error("%s[%d] GetResultVariable(%s)=0x%08x", TRACE_FILE, __LINE__, "CheckScaleLength",
                   static_cast<unsigned>(hr));
    XMessageBox(this,
                QString::asprintf(GetAppString(IDS_RESULT_FAILED).toUtf8().constData(), "CheckScaleLength"),
                ProgramCaption(IDS_WARNING), MB_OK | MB_ICONEXCLAMATION);
}

DeviceResult CPageResults::FillResultList(int k, int familyId, const QString& familyName, int typeId)
{
    DeviceResult r;
    r.DeviceDbId = ReadInt(k, "DeviceDbId");
    // With a standard device set, any other device is dropped at once, which saves the many reads
    // that follow. -1 is the mark CalculateResults filters by.
    if (m_standardDeviceId != 0 && r.DeviceDbId != m_standardDeviceId)
    {
        r.DeviceDbId = -1;
        return r;
    }
    {
        CVariant standard;
        // The core may deliver the flag as a Bool or as an integer; in the second form only -1
        // counts as true. A failed read counts as not standard.
        r.IsStandardDevice = ReadResult(k, "IsStandardDevice", standard) &&
                                     (standard.GetType() == CVariant::Type::Bool ? standard.GetBool()
                                                                                 : standard.GetInt() == -1)
                                 ? 1
                                 : 0;
    }
    r.FamilyName = familyName;
    r.FamilyId = familyId;
    r.CoreIndex = k;
    r.DeviceName = ReadText(k, "DeviceName");
    // The standard device's name is its model's mask without the "*": the V-numbers of that model
    // begin with it.
    if (!m_standardDeviceName.isEmpty() && !r.DeviceName.startsWith(m_standardDeviceName))
    {
        r.DeviceDbId = -1;
        return r;
    }
    r.ConeName = ReadText(k, "ConeName");
    r.ConeDbId = ReadInt(k, "ConeDbId");
    r.FloatName = ReadText(k, "FloatName");
    r.FloatDbId = ReadInt(k, "FloatDbId");
    r.FloatMaterialName = ReadText(k, "FloatMaterialName");
    r.FloatMaterialDbId = ReadInt(k, "FloatMaterialDbId");
    r.MaxMinFlow = ReadDouble(k, "MaxMinFlow");
    r.MaxMaxFlow = ReadDouble(k, "MaxMaxFlow");
    r.MinFlow = ReadDouble(k, "MinFlow");
    r.AlphaMRaw = ReadDouble(k, "AlphaMRaw");
    r.Ruppel = ReadDouble(k, "Ruppel");

    // The limits have to be read before this point, as all rounding below works on this range. The
    // desired flow is the value in the user's unit, since the results were converted to that unit.
    const RangeRounding::DeviceRange range{r.MaxMinFlow, r.MaxMaxFlow, r.MinFlow};
    const double desired = g_data ? g_data->m_Calculations[0].Flow[0].MaxFlow.Value : 0.0;
    // A thousandth of each limit, used here only for the log texts: a limit of 250 gives 0.25.
    const double tolMax = r.MaxMaxFlow / 1000.0;
    const double tolMin = r.MaxMinFlow / 1000.0;
    // The core's own maximum flow is taken when it is the desired one.
    const double coreQmax = ReadDouble(k, "Qmax");
    if (RangeRounding::IsExactMatch(coreQmax, desired))
    {
        r.ExactMatch = 1;
        r.Qmax = coreQmax;
        r.RangeText.clear();
    }
    else if (Filter().Round)
    {
        // The maximum flow comes from one of three ways: the core's own value if it matches the
        // desired one, a rounded value near the desired one, or, with rounding off, the device's
        // upper limit cut to fewer digits together with a text naming the range.
        r.Qmax = RangeRounding::RoundMaxFlow(desired, range);
        r.Rounded = 1;
    }
    else
    {
        r.RangeText = RangeRounding::RangeText(range);
        r.Qmax = RangeRounding::CutMaxFlow(r.MaxMaxFlow);
        r.Rounded = 0;
    }

    // Kept for the log only, as the next lines may replace Qmax by a limit.
    const double proposed = r.Qmax;
    // Rounding can push the flow slightly past what the device allows. "Clamped" means that the
    // limit was used instead and is logged as an error; "Tolerated" means that the breach was
    // small enough to stay and is a warning.
    const RangeRounding::LimitResult limited = RangeRounding::KeepInsideLimits(r.Qmax, range);
    r.Qmax = limited.qmax;
    switch (limited.check)
    {
    case RangeRounding::LimitCheck::AboveClamped:
        m_logger.Error("%s[%d] failed to round device %d max max flow %f, using %f", TRACE_FILE, __LINE__,
                       r.DeviceDbId, proposed, r.MaxMaxFlow);
        break;
    case RangeRounding::LimitCheck::AboveTolerated:
        m_logger.Warn("%s[%d] rounding device %d max max flow %f resulted in limit breach (%f), but within "
                      "max deviation %f",
                      TRACE_FILE, __LINE__, r.DeviceDbId, proposed, r.MaxMaxFlow, tolMax);
        break;
    case RangeRounding::LimitCheck::BelowClamped:
        m_logger.Error("%s[%d] failed to round device %d max min flow %f, using %f", TRACE_FILE, __LINE__,
                       r.DeviceDbId, proposed, r.MaxMinFlow);
        break;
    case RangeRounding::LimitCheck::BelowTolerated:
        m_logger.Warn("%s[%d] rounding device %d min max flow %f resulted in limit breach (%f), but within "
                      "max deviation %f",
                      TRACE_FILE, __LINE__, r.DeviceDbId, proposed, r.MaxMinFlow, tolMin);
        break;
    case RangeRounding::LimitCheck::Inside:
        break;
    }

    if (r.ExactMatch)
        r.Qmin = ReadDouble(k, "Qmin");
    else
    {
        r.MinFlow = ReadDouble(k, "MinFlow");
        r.Qmin = Filter().Round
                     ? RangeRounding::RoundedMinFlow(r.Qmax, r.MinFlow, RangeRounding::FlowRatio(familyId))
                     : RangeRounding::CutMinFlow(r.MinFlow);
    }

    r.PressureDrop = ReadDouble(k, "PressureDrop");
    r.RhoOperation = ReadDouble(k, "rhoOperation");
    r.ErrorCode = ReadInt(k, "ErrorCode");
    r.WarningCode = ReadInt(k, "WarningCode");
    r.Preferred = ReadInt(k, "Preferred");
    r.MinDeviceScaleLength = ReadDouble(k, "MinDeviceScaleLength");
    r.MaxDeviceScaleLength = ReadDouble(k, "MaxDeviceScaleLength");
    r.ScaleLength = 0.0;

    // The scale is checked only for a definite range, an exact or a rounded one. With rounding off
    // the length stays 0 and the error code is the one read from the core.
    if ((r.ExactMatch || r.Rounded) && m_core)
    {
        double length = 0.0;
        int error = 0;
        int warning = 0;
        CVariant none;
        const HRESULT hr = m_core->CheckScaleLength(k, r.Qmin, r.Qmax, &length, &error, &warning, &none);
        if (FAILED(hr))
            WarnCheckFailed(hr);
        else
        {
            r.ScaleLength = length;
            // These two codes remove the device from the results. Of the others only "too long"
            // and "too short" are taken over, as AutoCorrectScaleLengths looks for them later; any
            // other code leaves the ErrorCode read above.
            if (error == 22 || error == 23)
            {
                r.DeviceDbId = -1;
                return r;
            }
            if (error == RangeRounding::ScaleTooLong || error == RangeRounding::ScaleTooShort)
                r.ErrorCode = error;
        }
    }
    // Needed by GetConeSizeId, which looks up the cone size by type, cone, float and float
    // material; all four must be set before the call.
    r.TypeId = typeId;
    GetConeSizeId(r);
    return r;
}

bool CPageResults::GetConeSizeId(DeviceResult& result)
{
    // Starts at 0, so a closed database, a failed query and a combination without an entry all end
    // with 0 and false. Only the first row is used.
    result.ConeSizeId = 0;
    if (!g_tqsDb || !g_tqsDb->GetSession()->IsOpen())
        return false;
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(*g_tqsDb->GetSession(),
                 QStringLiteral("SELECT DISTINCT ConeSizeId FROM TQS_DEVICE_VARIANTS WHERE TypeId=? AND "
                                "ConeId=? AND FloatId=? "
                                "AND FloatMaterialId=?"),
                 {result.TypeId, result.ConeDbId, result.FloatDbId, result.FloatMaterialDbId}))
    {
        m_logger.Log(rs.FailureLevel(), "%s[%d] OpenSql=%s result=0x%08X", TRACE_FILE, __LINE__,
                     qUtf8Printable(rs.m_strSQL), static_cast<unsigned>(rs.m_hr));
        return false;
    }
    if (rs.MoveNext())
        result.ConeSizeId = rs.GetLongByName(QStringLiteral("ConeSizeId"));
    return result.ConeSizeId != 0;
}

void CPageResults::AutoCorrectScaleLengths()
{
    const CResultFilter& filter = Filter();
    if (!m_core || !(filter.AutoCorrectLarge || filter.AutoCorrectSmall))
        return;
    for (DeviceResult& r : Results())
    {
        // Each direction has its own switch: a scale that is too long is corrected only with
        // AutoCorrectLarge, one that is too short only with AutoCorrectSmall. Other results are
        // left as they are.
        if (!((r.ErrorCode == RangeRounding::ScaleTooLong && filter.AutoCorrectLarge) ||
              (r.ErrorCode == RangeRounding::ScaleTooShort && filter.AutoCorrectSmall)))
            continue;
        const RangeRounding::CorrectionPlan plan =
            RangeRounding::PlanCorrection(r.ErrorCode, r.Qmax, filter.MaxDeviation);
        const RangeRounding::DeviceRange range{r.MaxMinFlow, r.MaxMaxFlow, r.MinFlow};
        double length = 0.0;
        // The search proposes pairs of minimum and maximum flow within the filter's MaxDeviation
        // and the device's range and has each judged by the lambda. False from the lambda means
        // that the core could not judge the pair.
        const RangeRounding::CorrectionResult found =
            RangeRounding::SearchCorrection(plan, range, RangeRounding::FlowRatio(r.FamilyId),
                                            [&](double qmin, double qmax, int& error, int& warning)
                                            {
                                                CVariant none;
                                                // Names the device by its ids and raw values instead
                                                // of a result index. The list now mixes results of
                                                // several masks, while the core's indexes count
                                                // within the run of one mask, whose results are
                                                // cleared before the next.
                                                const HRESULT hr = m_core->CheckScaleLength2(
                                                    r.DeviceDbId, r.ConeDbId, r.FloatDbId, r.AlphaMRaw,
                                                    r.Ruppel, qmin, qmax, &length, &error, &warning, &none);
                                                if (FAILED(hr))
                                                {
                                                    WarnCheckFailed(hr);
                                                    return false;
                                                }
                                                return true;
                                            });
        if (!found.found)
            continue;
        // Flows, length and error change together and only on success, so a device without a
        // solution keeps its old range and its error. The length is the one written by the last
        // trial.
        r.Qmax = found.qmax;
        r.Qmin = found.qmin;
        r.ScaleLength = length;
        r.ErrorCode = 0;
        // Added to the warnings already there, so that an earlier one, such as the damping
        // warning, is not lost.
        r.WarningCode |= found.warning;
    }
}

// ---- Selection ---------------------------------------------------------------------------------------

void CPageResults::OnResultChanged(int row)
{
    CDastropeApp* app = GetDastropeApp();
    CDastropeDlg* dialog = app ? app->GetMainDialog() : nullptr;
    const int index = m_list->ItemData(row);
    // Also reached when the selection is removed. The document is then left as it is and only the
    // commands are updated.
    if (row < 0 || index < 0 || index >= Results().size() || !g_data)
    {
        if (dialog)
            dialog->UpdateResultCommands();
        return;
    }
    // The user's own choice replaces a waiting preselection; otherwise the next refill would jump
    // back to the old device.
    g_preselectedDeviceId = 0;
    WriteChosenDevice(Results()[index]);
    if (dialog)
        dialog->UpdateResultCommands();
}

void CPageResults::WriteChosenDevice(const DeviceResult& r)
{
    if (!g_data)
        return;
    CDastropeApp* app = GetDastropeApp();
    DeviceData& device = g_data->m_DeviceData;
    device.DeviceTypeId = r.TypeId;
    device.ConeSize = r.ConeSizeId;
    device.ConeId = r.ConeDbId;
    device.FloatId = r.FloatDbId;
    device.FloatMaterialId = r.FloatMaterialDbId;
    device.DeviceDataId = r.DeviceDbId;
    device.PressureDrop = r.PressureDrop;
    device.DeviceName = r.DeviceName;
    device.DampingManually = FALSE;
    // The damping warning is turned into the device's damping type, and its bit is taken out of
    // the stored warning code below, so it is not reported a second time as a warning.
    device.DampingType = (r.WarningCode & kDampingWarning) ? 1 : 2;
    device.UseStandardData = 1;
    CalculationData& calculation = g_data->m_Calculations[0];
    CalculationResults& results = calculation.Results;
    // Everything from an earlier calculation is removed first; the new rows hold just the two ends
    // of the range, the minimum flow first.
    results.Reset();
    results.ErrorCode = r.ErrorCode;
    results.WarningCode = r.WarningCode & ~kDampingWarning;
    ResultRow low;
    low.FlowSubstance = r.Qmin;
    ResultRow high;
    high.FlowSubstance = r.Qmax;
    results.ResultData = {low, high};
    results.PressureDrop = r.PressureDrop;
    // The versions of program, core and databases are stored with the result, so a saved document
    // tells what it was calculated with.
    calculation.Version = app ? app->GetFileVersion() : QString();
    calculation.CoreVersion = app ? app->m_strCoreVersion : QString();
    calculation.DbVersion = app ? app->m_strDbVersion : QString();
    calculation.SubstDbVersion = g_substanceDb ? g_substanceDb->GetRevision() : QString();
}

// Collects everything that decides which results come out, so that two tasks can be compared. An
// input added to SetSubstanceInputs or CalculateResults has to be added here too, or an outdated
// list would pass as current.
SelectionTask CPageResults::CurrentTask() const
{
    SelectionTask task;
    CDastropeApp* app = GetDastropeApp();
    const CDastropeDlg* dialog = app ? app->GetMainDialog() : nullptr;
    if (const CPageDevice* devices = dialog ? dialog->DevicePage() : nullptr)
    {
        // What the device page shows, also before it was left and published it.
        const CDeviceFamilyListCtrl* list = devices->FamilyList();
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->isSelected())
                task.families.append(list->item(row)->data(Qt::UserRole).toInt());
        // Read from the device page, because WriteChosenDevice puts the chosen device's material
        // into the document. Taken from there, the task would seem to change with the choice
        // itself.
        task.floatMaterial = devices->FloatMaterials()->currentData().toInt();
    }
    else
    {
        for (const SelectedFamily& family : std::as_const(g_selectedFamilies))
            task.families.append(family.Id);
        task.floatMaterial = g_data ? g_data->m_DeviceData.FloatMaterialId : 0;
    }
    if (g_data && !g_data->m_Calculations.isEmpty())
    {
        const SubstanceData& substance = g_data->m_Calculations[0].Substance[0];
        const FlowData& flow = g_data->m_Calculations[0].Flow[0];
        task.liquid = (substance.Aggregate & 1) != 0;
        task.pressure = substance.Pressure.NormValue;
        task.temperature = substance.Temperature.NormValue;
        task.volumeFlow = flow.FlowType == 2;
        task.flowFactor = flow.MaxFlow.ConversionFactor;
        task.standardVolumeFlow = flow.VolumeReference == 1;
        task.density = substance.Density.NormValue;
        task.standardDensity = substance.DensityReference == 1;
        task.viscosity = substance.Viscosity.NormValue;
        task.compressibility = substance.CompressibilityFactor;
        task.maxFlow = flow.MaxFlow.NormValue;
    }
    task.filter = Filter();
    task.standardDeviceId = m_standardDeviceId;
    task.standardDeviceName = m_standardDeviceName;
    return task;
}

const DeviceResult* CPageResults::ChosenResult() const
{
    // Returns null when no row is chosen or when the inputs have changed since the list was made,
    // so a device of an old task is not used for a new one. The pointer leads into the list's
    // results and ends with their next change.
    const int index = m_list->ItemData(m_list->SelectionMark());
    if (index < 0 || index >= m_list->Results().size() || m_listTask != CurrentTask())
        return nullptr;
    return &m_list->Results()[index];
}

// Sets the shared id and the page's own note of it together. UpdateResultList compares the two: if
// they differ, the id was set elsewhere and is bound to the next list. With an id of 0 or without
// a shown list no task is kept.
void CPageResults::Preselect(int deviceId, bool forListShown)
{
    g_preselectedDeviceId = deviceId;
    m_preselectedFor = deviceId;
    m_preselectedTask.reset();
    if (deviceId > 0 && forListShown)
        m_preselectedTask = m_listTask;
}

void CPageResults::OnResultRightClick(int row)
{
    const int index = m_list->ItemData(row);
    // Uses the row clicked, not the row chosen, so showing a description leaves the chosen device
    // alone.
    if (index < 0 || index >= Results().size() || !g_dpxDb)
        return;
    const QString path = ResolveFamilyDescriptionPath(
        g_dpxDb->GetFamilyDescription(Results()[index].FamilyId, PageResultsLanguage()), GetAppFolder());
    m_logger.Debug("%s[%d] ShowFile: %s", TRACE_FILE, __LINE__, qUtf8Printable(path));
    if (CDastropeApp* app = GetDastropeApp())
        app->ShowFile(path);
}

void CPageResults::OnFilterButton()
{
    bool recalculate = false;
    CFilterDialog dialog(this);
    if (!dialog.EditFilter(recalculate))
        return;
    if (g_settings)
        g_settings->Save();
    // A changed filter needs the core again only if the dialog says so; otherwise the results at
    // hand are just shown anew under the new filter. The settings are saved in both cases, but not
    // when the dialog was cancelled.
    if (recalculate)
        OnEnterPage();
    else
        UpdateResultList(Filter());
}
