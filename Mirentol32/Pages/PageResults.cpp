/*
 * Runs the flow calculation for the document's current calculation through the core and shows its
 * results as a grid, value labels and message lines. RecalculateValues leads a run: the operating
 * side turns the chosen series into result rows, the reference side takes the delta of those rows
 * to find the flow of the second substance, and the output currents follow. The order is fixed,
 * because the core keeps inputs and results between calls and later steps read what earlier ones
 * stored. m_nSelectedScaleType names the series: 0 manual, 1 ten percent, larger keys from the
 * list, -1 none.
 */
#include "PageResults.h"

#include "CoreTexts.h"
#include "DisplayNumber.h"
#include "DoubleFormat.h"
#include "DynamicRecordSetOleDb.h"
#include "FillText.h"
#include "GridCell.h"
#include "GridCtrl.h"
#include "HoverButton.h"
#include "IMirentol32_CoreBase.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "PartnerEdition.h"
#include "ProcessObjects.h"
#include "ProgramSettings.h"
#include "Resource.h"
#include "SortDoubleArray.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "ValueTable4.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>

using namespace Controls;
using namespace WinStyle;

namespace
{
// Texts of the page.
constexpr int IDS_RESULTS_CORE_FLOW_FAILED = 95;
constexpr int IDS_RESULTS_CORE_TC_FAILED = 96;
constexpr int IDS_RESULTS_RESULT_NOT_READ = 104;
constexpr int IDS_RESULTS_INPUT_NOT_SET = 110;
constexpr int IDS_RESULTS_NO_CALCULATION = 111;
constexpr int IDS_RESULTS_VALUE_MISSING = 123;
constexpr int IDS_RESULTS_STANDARD_DEVICE = 128;
constexpr int IDS_RESULTS_MAX_FLOW = 150;
constexpr int IDS_RESULTS_DENSITY = 83;
constexpr int IDS_RESULTS_VISCOSITY = 287;
constexpr int IDS_RESULTS_PRESSURE = 174;
constexpr int IDS_RESULTS_OPERATING_SUBSTANCE = 242;
constexpr int IDS_RESULTS_REFERENCE_SUBSTANCE = 205;
constexpr int IDS_RESULTS_EXTENDED_RANGE = 239;
constexpr int IDS_RESULTS_SCALE_LENGTH = 374;

// Catalogue entries whose names the operator types.
constexpr int kPageResultsSpecialEntry = 253;
// 65533, which cones and float shapes use where the other choices use 253.
constexpr int kPageResultsSpecialShape = 0xFFFD;
// Values of the manual series.
constexpr int kPageResultsManualValues = 12;
// Core error codes of the scale-length check.
constexpr int kPageResultsScaleTooLong = 24;
constexpr int kPageResultsScaleTooShort = 25;
// Flow-rate units of the reference's switch (the smaller and the larger unit of one quantity).
constexpr int kPageResultsSmallFlowUnit = 2;
constexpr int kPageResultsLargeFlowUnit = 7;

constexpr uint32_t kPageResultsCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr uint32_t kPageResultsButton = WS_TABSTOP;
constexpr uint32_t kPageResultsValue = SS_RIGHT | WS_GROUP;
constexpr uint32_t kPageResultsLabel = WS_GROUP;

// clang-format off
const DialogItem kPageResultsTemplate[] = {
    {"STATIC", -1, "Betriebsmessstoff", 3, 2, 140, 8, kPageResultsLabel},
    {"STATIC", 426, "Referenzmessstoff", 303, 2, 140, 8, kPageResultsLabel, TOP_CENTER},
    {"STATIC", 386, nullptr, 297, 0, 1, 86, 0x11, TOP_CENTER},
    {"STATIC", -1, "Ruppel 10*E-3:", 3, 16, 52, 8, kPageResultsLabel},
    {"STATIC", 441, nullptr, 57, 16, 83, 8, kPageResultsValue},
    {"STATIC", 444, nullptr, 152, 16, 142, 8, 0, TOP_LEFT, TOP_CENTER},
    {"STATIC", 432, "Ruppel 10*E-3:", 303, 16, 52, 8, kPageResultsLabel, TOP_CENTER},
    {"STATIC", 431, nullptr, 357, 16, 83, 8, kPageResultsValue, TOP_CENTER},
    {"STATIC", -1, "Alpha/M:", 3, 27, 52, 8, kPageResultsLabel},
    {"STATIC", 438, nullptr, 57, 27, 83, 8, kPageResultsValue},
    {"STATIC", 425, "Alpha/M:", 303, 27, 52, 8, kPageResultsLabel, TOP_CENTER},
    {"STATIC", 424, nullptr, 357, 27, 83, 8, kPageResultsValue, TOP_CENTER},
    {"STATIC", -1, "q max:", 3, 38, 52, 8, kPageResultsLabel},
    {"STATIC", 439, nullptr, 57, 38, 83, 8, kPageResultsValue},
    {"STATIC", 428, "q max:", 303, 38, 52, 8, kPageResultsLabel, TOP_CENTER},
    {"STATIC", 427, nullptr, 357, 38, 83, 8, kPageResultsValue, TOP_CENTER},
    {"STATIC", -1, "q min:", 3, 49, 52, 8, kPageResultsLabel},
    {"STATIC", 440, nullptr, 57, 49, 83, 8, kPageResultsValue},
    {"STATIC", 430, "q min:", 303, 49, 52, 8, kPageResultsLabel, TOP_CENTER},
    {"STATIC", 429, nullptr, 357, 49, 83, 8, kPageResultsValue, TOP_CENTER},
    {"STATIC", 553, "Druckverlust:", 3, 60, 52, 8, kPageResultsLabel},
    {"STATIC", 445, nullptr, 57, 60, 83, 8, kPageResultsValue},
    {"STATIC", -1, "Umrechnung:", 3, 73, 52, 8, kPageResultsLabel},
    {"CHoverButton", 465, nullptr, 57, 73, 239, 11, 0, TOP_LEFT, TOP_CENTER},
    {"CHoverButton", 434, nullptr, 357, 73, 241, 11, 0, TOP_CENTER, TOP_RIGHT},
    {"BUTTON", 380, nullptr, 3, 84, 294, 102, BS_GROUPBOX, TOP_LEFT, BOTTOM_CENTER},
    {"LISTBOX", 443, nullptr, 303, 84, 294, 102, WS_TABSTOP | WS_BORDER, TOP_CENTER, BOTTOM_RIGHT},
    {"BUTTON", 382, "&Manuelle Eingabe", 3, 196, 78, 15, kPageResultsCheck, BOTTOM_LEFT},
    {"BUTTON", 301, "1:10 &Teilung", 84, 196, 66, 15, kPageResultsCheck, BOTTOM_LEFT},
    {"BUTTON", 433, "&Berechnen", 167, 196, 50, 15, kPageResultsButton, BOTTOM_LEFT},
    {"BUTTON", 414, "&Drucken", 223, 196, 50, 15, kPageResultsButton, BOTTOM_LEFT},
    {"BUTTON", 442, "&Speichern", 278, 196, 50, 15, kPageResultsButton, BOTTOM_LEFT},
    {"BUTTON", 402, "falls Ru kleiner als Ru-Min, dann mit Ru-Min weiterrechnen", 336, 189, 97, 26, kPageResultsCheck, BOTTOM_LEFT},
    {"BUTTON", 401, "Ru-Min ignorieren", 437, 188, 78, 10, kPageResultsCheck, BOTTOM_LEFT},
    {"BUTTON", 400, "Ru-Max ignorieren", 437, 199, 78, 10, kPageResultsCheck, BOTTOM_LEFT},
    {"BUTTON", 403, "Deltagrenzen ign.", 437, 209, 78, 10, kPageResultsCheck, BOTTOM_LEFT},
    {"BUTTON", 404, "zu kleine Skalenlänge ign.", 520, 188, 78, 22, kPageResultsCheck, BOTTOM_LEFT},
};
// clang-format on
const QSize kPageResultsSize(600, 220);

// The grid's columns in index order: heading, width (0: the grid's default), flow heading with unit
// (0 none, 1 the operating, 2 the reference maximum flow's unit).
struct PageResultsColumn
{
    int heading;
    int width;
    int unitOf;
};
// Rows stand in the order of PageResultsColumnRole, because a role is used directly as the index:
// role 4, the scale length, finds text 374 and width 100. A new column needs its place in both.
// unitOf less 1 is the index into the calculation's Flow, so 2 takes the unit of Flow[1].
const PageResultsColumn kPageResultsColumns[CPageResults::COLUMN_COUNT] = {
    {217, 135, 1}, {214, 135, 2}, {211, 65, 0}, {210, 85, 0}, {374, 100, 0},
    {209, 90, 0},  {208, 95, 0},  {216, 0, 1},  {215, 0, 2},
};
// The two roles from ROLE_FLOW_CORRECTED on are the ones that need access level 1. They have to
// stay last: OnInitDialog and FormatResultCells use ROLE_FLOW_CORRECTED as the end of the ordinary
// columns, and the column numbers of the others would shift if a hidden one stood before them.
enum PageResultsColumnRole
{
    ROLE_FLOW = 0,
    ROLE_REFERENCE = 1,
    ROLE_OUTPUT = 2,
    ROLE_DELTA = 3,
    ROLE_SCALE_LENGTH = 4,
    ROLE_ALPHA = 5,
    ROLE_REFERENCE_ALPHA = 6,
    ROLE_FLOW_CORRECTED = 7,
    ROLE_REFERENCE_UNCORRECTED = 8
};

// A check box whose caption runs over several lines: the caption broken between words so that
// each line fits the box beside its indicator.
void PageResultsWrapCaption(QAbstractButton* box)
{
    if (!box)
        return;
    // The room left for text is the box without its indicator, the gap beside it and two spare
    // pixels.
    const int width = box->width() - box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
                      box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) - 2;
    const QFontMetrics metrics(box->font());
    QStringList lines;
    for (const QString& word : box->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
    {
        // A word joins the last line while the joined text still fits, otherwise it opens a new
        // line. A single word wider than the box gets a line of its own and is not split.
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines.append(word);
    }
    box->setText(lines.join(QLatin1Char('\n')));
}

QString PageResultsText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }

QString PageResultsCaption(int kindId)
{
    return PageResultsText(IDS_PROGRAM_NAME) + QLatin1String(": ") + PageResultsText(kindId);
}

// A fixed-point number of the table or a label, with the language's decimal separator as the flows
// have it.
QString PageResultsFormat(const char* format, double value)
{
    return FormatDisplayMessage(QString::fromLatin1(format), {value});
}

// Draws the selected thumbnail with a blue frame and a highlighted caption instead of the list's
// own selection colour; every other thumbnail gets a white frame that wipes an earlier one.
class PageResultsSeriesDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The item's own picture and caption: the frame goes round the picture.
        QStyleOptionViewItem plain(option);
        initStyleOption(&plain, index);
        const bool selected = option.state & QStyle::State_Selected;
        // The base class would draw its own selection colour and focus mark for these states, so
        // they are taken out of the copy; the selected flag was saved before.
        plain.state &= ~QStyle::State_Selected;
        plain.state &= ~QStyle::State_HasFocus;
        if (selected)
        {
            // The caption in the highlight colours.
            plain.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
            plain.backgroundBrush = QBrush();
        }
        // The base drawing has to come first, because the highlight, the repeated caption and the
        // frame are painted over it.
        QStyledItemDelegate::paint(painter, plain, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &plain, widget);
        if (selected)
        {
            QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &plain, widget);
            painter->fillRect(text, option.palette.color(QPalette::Highlight));
            painter->setPen(option.palette.color(QPalette::HighlightedText));
            painter->drawText(text, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
        }
        // The pen is two pixels wide and centred on the line, so moving the rectangle in by one
        // pixel keeps the frame within the picture's area.
        icon.adjust(1, 1, -1, -1);
        painter->setPen(QPen(selected ? QColor(0, 0, 200) : QColor(Qt::white), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(icon);
    }
};
} // namespace

// Creates the controls, then connects them, since DeclareMessageMap looks them up by id. The
// document, settings and databases start as the program's own. The group box with the grid's id is
// a placeholder whose place the grid takes in OnInitDialog, so it is hidden until then.
CPageResults::CPageResults(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageResults")), m_pData(g_data),
      m_pSettings(g_settings), m_pProgramDb(g_tqsDb), m_pSubstanceDb(g_substanceDb)
{
    resize(CDialogUnits(font()).ToPixels(kPageResultsSize));
    CreateControls(kPageResultsTemplate);
    if (QWidget* frame = Platform::FindControl(this, IDC_GRID))
        frame->hide();
    if (QListWidget* list = SeriesList())
    {
        // A list does not take ownership of its delegate; the list given as parent is what deletes
        // it.
        list->setItemDelegate(new PageResultsSeriesDelegate(list));
        list->setWordWrap(false);
        // Mouse events of an item view arrive at its viewport, so a filter on the list itself
        // would not see the clicks.
        list->viewport()->installEventFilter(this);
    }
    DeclareMessageMap();
}

CPageResults::~CPageResults() = default;

void CPageResults::DeclareMessageMap()
{
    // clicked is emitted for the operator's clicks but not for setChecked. That is why
    // UpdateData(0) can set the boxes without starting a handler, and why SelectSeries calls the
    // two check box handlers itself.
    const struct
    {
        int id;
        void (CPageResults::*handler)();
    } buttons[] = {{IDC_CALCULATE, &CPageResults::OnCalculate},
                   {IDC_MANUAL_INPUT, &CPageResults::OnManualInput},
                   {IDC_TEN_PERCENT, &CPageResults::OnTenPercentDivision},
                   {IDC_PRINT, &CPageResults::OnPrint},
                   {IDC_SAVE, &CPageResults::OnSave}};
    for (const auto& b : buttons)
        if (auto* button = Platform::FindControl<QAbstractButton>(this, b.id))
            connect(button, &QAbstractButton::clicked, this, b.handler);
}

QListWidget* CPageResults::SeriesList() const { return Platform::FindControl<QListWidget>(this, IDC_SERIES_LIST); }

bool CPageResults::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    // The breaks are worked out from the captions and widths the boxes have at this moment; a
    // caption set later would need wrapping again.
    for (int id : {IDC_OVERRIDE_RU_TABLE_MIN, IDC_OVERRIDE_SCALE_LENGTH})
        PageResultsWrapCaption(Platform::FindControl<QAbstractButton>(this, id));
    // The grid takes the place of the hidden group box.
    if (!m_pGrid)
        if (QWidget* frame = Platform::FindControl(this, IDC_GRID))
        {
            // The geometry is copied before the frame is deleted, and the frame goes before the
            // grid is created because both use the same id. Later searches for IDC_GRID then find
            // the grid.
            const QRect area = frame->geometry();
            delete frame;
            m_pGrid = new CGridCtrl;
            if (m_pGrid->Create(CGridRect::FromQRect(area), this, IDC_GRID))
            {
                m_pGrid->setFocusPolicy(Qt::StrongFocus);
                m_pGrid->show();
                AddAnchor(m_pGrid, TOP_LEFT, BOTTOM_CENTER);
            }
        }
    m_selectionList.SetListView(SeriesList());
    // A role's column number is the role itself, or -1 when it is not shown. Without access level
    // 1 the roles 0 to 6 keep 0 to 6 while 7 and 8 become -1. ShowResults builds its headings from
    // this table, so it is filled first.
    if (m_pData)
        for (int i = 0; i < COLUMN_COUNT; ++i)
            m_aColumns[i] = i < ROLE_FLOW_CORRECTED ? i : (m_pData->HasAccessLevel(1) ? i : -1);
    ShowResults();
    ShowOverrideOptions(m_pData && m_pData->HasAccessLevel(1));
    for (int id : {465, 434})
        if (auto* line = Platform::FindControl<CHoverButton>(this, id))
        {
            // The message lines take the page's button colour as background, so that they look
            // like labels and not like buttons.
            const QColor face = palette().color(QPalette::Button);
            line->SetBackgroundColor(RGB(face.red(), face.green(), face.blue()));
        }
    SetDialogKeys(this, EnterActsAsTab | SwallowEscape);
    return true;
}

bool CPageResults::eventFilter(QObject* watched, QEvent* event)
{
    QListWidget* list = SeriesList();
    if (list && watched == list->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && list->isEnabled())
    {
        QListWidgetItem* item = list->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A click beside the thumbnails is passed on as -1, which takes the choice of a series
        // back.
        OnSeriesListClick(item ? list->row(item) : -1);
    }
    return CDialogPage::eventFilter(watched, event);
}

// ---- Helpers ---------------------------------------------------------------------------------------

CalculationData* CPageResults::CurrentCalculation() const
{
    // Null without a document or when the current index lies outside the list, so callers have to
    // test the result before they use it.
    if (!m_pData || m_pData->m_CurrentCalculation < 0 || m_pData->m_CurrentCalculation >= m_pData->m_Calculations.size())
        return nullptr;
    // Points into the document's list. A change to the list can move its elements, so the pointer
    // must be fetched again after a step that may add or remove calculations.
    return &m_pData->m_Calculations[m_pData->m_CurrentCalculation];
}

CMirentol32Dlg* CPageResults::MainWindow() const
{
    // The window set for the page comes first, then the nearest main window among its parents, and
    // last the one the application knows. The result can still be null.
    if (m_pMainWindow)
        return m_pMainWindow;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<CMirentol32Dlg*>(w))
            return window;
    CMirentol32App* app = GetMirentol32App();
    return app ? app->m_pMainDlg : nullptr;
}

IMirentol32_CoreBase* CPageResults::Core() const
{
    CMirentol32Dlg* window = MainWindow();
    // Null without a main window or without a core in it. The callers either stop there or treat
    // it like a failed core call.
    return window ? window->m_pCore.get() : nullptr;
}

bool CPageResults::IsTenPercentScale() const { return m_pData && m_pData->m_DeviceData.TenPercentScale != 0; }

QString CPageResults::Language() const
{
    const QString language = GetAppLanguage();
    return language.isEmpty() ? QStringLiteral("de") : language;
}

void CPageResults::PageMessage(const QString& text, int kindId)
{
    XMessageBox(this, text, PageResultsCaption(kindId), MB_OK | (kindId == IDS_ERROR ? MB_ICONERROR : MB_ICONWARNING));
}

void CPageResults::PageMessage(int textId, int kindId) { PageMessage(PageResultsText(textId), kindId); }

// Moves the seven check boxes into their members when save is set, and the members into the boxes
// when it is 0. A missing box ends the exchange with 0, with the boxes before it in the table
// already exchanged. The handlers call it with 1 before they look at a member.
int CPageResults::UpdateData(int save)
{
    const struct
    {
        int id;
        int* member;
    } boxes[] = {{IDC_OVERRIDE_RU_MIN, &m_bOverrideRuMin},
                 {IDC_OVERRIDE_RU_MAX, &m_bOverrideRuMax},
                 {IDC_OVERRIDE_RU_TABLE_MIN, &m_bOverrideRuTableMin},
                 {IDC_OVERRIDE_DELTA_LIMITS, &m_bOverrideDeltaLimits},
                 {IDC_OVERRIDE_SCALE_LENGTH, &m_bOverrideSmallScaleLength},
                 {IDC_MANUAL_INPUT, &m_bManualInput},
                 {IDC_TEN_PERCENT, &m_bTenPercentDivision}};
    for (const auto& b : boxes)
    {
        auto* box = Platform::FindControl<QAbstractButton>(this, b.id);
        if (!box)
            return 0;
        if (save)
            *b.member = box->isChecked() ? 1 : 0;
        else
            box->setChecked(*b.member != 0);
    }
    return 1;
}

void CPageResults::EnableSeriesControls(bool list, bool manual, bool tenPercent)
{
    const struct
    {
        int id;
        bool enable;
    } controls[] = {{IDC_SERIES_LIST, list}, {IDC_MANUAL_INPUT, manual}, {IDC_TEN_PERCENT, tenPercent}};
    for (const auto& c : controls)
        if (QWidget* control = Platform::FindControl(this, c.id))
            control->setEnabled(c.enable);
}

void CPageResults::SetMessageLine(int id, const QString& html)
{
    if (auto* line = Platform::FindControl<CHoverButton>(this, id))
    {
        line->SetText(html);
        // A line too long for its one row can be read whole in its tip.
        QString plain = html;
        // Takes the tags out so that the tip shows bare text: "<font color='#000000'>Text</font>"
        // becomes "Text".
        line->setToolTip(plain.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).trimmed());
        line->update();
    }
}

// Reads one named value of the core's last calculation. A failure is logged and shown to the
// operator but does not stop the run; the name of the value takes the place of %s in the message.
CVariant CPageResults::ReadResult(const char* name)
{
    CVariant value;
    IMirentol32_CoreBase* core = Core();
    // A missing core counts as a failed call, so both cases go through the same log entry and
    // message.
    const HRESULT hr = core ? core->GetResultVariable(0, name, &value) : E_FAIL;
    if (FAILED(hr))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("GetResultVariable(%s)=0x%08x", name, static_cast<unsigned>(hr));
        PageMessage(PageResultsText(IDS_RESULTS_RESULT_NOT_READ).replace(QLatin1String("%s"), QLatin1String(name)), IDS_WARNING);
        // A value the read did not give counts as 0.
        return CVariant();
    }
    return value;
}

// Gives 0 both for a value that could not be read and for one that is not a number, so a 0 here
// does not prove that the core calculated 0.
double CPageResults::ReadDouble(const char* name)
{
    double number = 0.0;
    return ReadResult(name).ToDouble(number) ? number : 0.0;
}

int CPageResults::ReadInt(const char* name)
{
    int32_t number = 0;
    return ReadResult(name).ToInt(number) ? number : 0;
}

// Called between a core calculation and the reading of its values, since it works on the results
// the core holds. A failure brings a warning and the run goes on, unlike in CorrectTemperature.
void CPageResults::ConvertToCustom()
{
    CVariant value;
    IMirentol32_CoreBase* core = Core();
    const HRESULT hr = core ? core->ConvertToCustom(&value) : E_FAIL;
    if (SUCCEEDED(hr))
        return;
    m_logger.SetLocation(__LINE__, TRACE_FILE).Error("ConvertToCustom()=0x%08x", static_cast<unsigned>(hr));
    PageMessage(IDS_CONVERT_FAILED, IDS_WARNING);
}

// Changes the results the core holds, so a value needed without the correction must be read before
// this call. On false the caller ends the run; the message has been shown by then.
bool CPageResults::CorrectTemperature()
{
    CVariant value;
    IMirentol32_CoreBase* core = Core();
    const HRESULT hr = core ? core->FilterResults("TemperatureCorrection", &value) : E_FAIL;
    if (SUCCEEDED(hr))
        return true;
    m_logger.SetLocation(__LINE__, TRACE_FILE).Error("TemperatureCorrection()=0x%08x", static_cast<unsigned>(hr));
    PageMessage(IDS_RESULTS_CORE_TC_FAILED, IDS_ERROR);
    return false;
}

// Puts the members into the document's security data, from which setData fills them again.
// UpdateData(1) has to come before it, otherwise the state the boxes had earlier would be stored.
void CPageResults::StoreOverrides()
{
    if (!m_pData)
        return;
    SecurityData& security = m_pData->m_Security;
    security.OverrideRuMin = m_bOverrideRuMin;
    security.OverrideRuMax = m_bOverrideRuMax;
    security.OverrideRuTableMin = m_bOverrideRuTableMin;
    security.OverrideDeltaLimits = m_bOverrideDeltaLimits;
    security.OverrideSmallScaleLength = m_bOverrideSmallScaleLength;
}

// ---- The calculation run -------------------------------------------------------------------------

int CPageResults::RecalculateValues()
{
    UpdateData(1);
    // The typed values stand in the grid alone until now, and SetupResultColumns below empties the
    // grid. They have to be taken into the manual series before that.
    if (m_nSelectedScaleType == 0)
        TransferSeriesValues(FALSE);
    SetupResultColumns();
    StoreOverrides();
    m_logger.Trace("RecalculateValues: DeviceDataId=%d", m_pData ? m_pData->m_DeviceData.DeviceDataId : 0);
    if (!CheckCalculationInputs())
        return 0;
    CalculationData* calculation = CurrentCalculation();
    // The run starts with cleared codes. From here on the first error that occurs stays in
    // ErrorCode, while the warnings of the operating side are gathered bit by bit.
    calculation->Results.ErrorCode = 0;
    calculation->Results.WarningCode = 0;
    // The reference side needs the rows and deltas of the operating side, so a failed operating
    // side leaves it out.
    if (!CalculateOperatingSide() || !CalculateReferenceSide())
        return 0;
    // The passes may have changed the document's calculations: look the current one up again.
    calculation = CurrentCalculation();
    if (!calculation || !LoadElectricOutputRange(&calculation->Results))
        return 0;
    CMirentol32App* app = GetMirentol32App();
    // Records which program, core and database versions the results come from, so that they can be
    // told apart from results of other versions.
    calculation->Version = GetAppEx() ? GetAppEx()->GetFileVersion() : QString();
    calculation->CoreVersion = app ? app->m_strCoreVersion : QString();
    calculation->DbVersion = app ? app->m_strDbVersion : QString();
    calculation->SubstDbVersion = m_pSubstanceDb ? m_pSubstanceDb->GetRevision() : QString();
    calculation->Results.ScaleType = m_nSelectedScaleType;
    // Cleared at the end of a complete run only: each earlier return leaves the mark as it was,
    // and the calculation still counts as due.
    calculation->NeedsRecalculation = 0;
    ShowResults();
    return 1;
}

// A missing calculation or device ends the run here. Missing flow or substance values are only
// told to the operator, one message for each, and the run goes on.
int CPageResults::CheckCalculationInputs()
{
    CalculationData* calculation = CurrentCalculation();
    if (!calculation)
    {
        PageMessage(IDS_RESULTS_NO_CALCULATION, IDS_WARNING);
        return 0;
    }
    const DeviceData& device = m_pData->m_DeviceData;
    // Two kinds of device pass: one with a device data record, or one with user-defined data,
    // whose UseStandardData is not 1. Both also need an output signal. Record 0 with user-defined
    // data and signal 3 passes; record 12 with signal 0 does not.
    if (!((device.DeviceDataId > 0 || device.UseStandardData != 1) && device.OutputSignalId > 0))
    {
        PageMessage(IDS_NO_DEVICE_CHOSEN, IDS_WARNING);
        return 0;
    }
    const QString format = PageResultsText(IDS_RESULTS_VALUE_MISSING);
    for (int side = 0; side < 2; ++side)
    {
        const SubstanceData& substance = calculation->Substance[side];
        // Each substance is checked with its own maximum flow.
        const struct
        {
            double value;
            int label;
        } values[] = {{calculation->Flow[side].MaxFlow.NormValue, IDS_RESULTS_MAX_FLOW},
                      {substance.Density.NormValue, IDS_RESULTS_DENSITY},
                      {substance.Viscosity.NormValue, IDS_RESULTS_VISCOSITY},
                      {substance.Pressure.NormValue, IDS_RESULTS_PRESSURE}};
        const QString who = PageResultsText(side == 0 ? IDS_RESULTS_OPERATING_SUBSTANCE : IDS_RESULTS_REFERENCE_SUBSTANCE);
        for (const auto& v : values)
            if (v.value == 0.0)
            {
                QString text = format;
                // The text has two places marked %s. The first search fills in the substance, and
                // the second search then finds the place left for the name of the value.
                text.replace(text.indexOf(QLatin1String("%s")), 2, who);
                text.replace(text.indexOf(QLatin1String("%s")), 2, PageResultsText(v.label));
                PageMessage(text, IDS_WARNING);
            }
    }
    return 1;
}

// Fills the results from the operating substance in three steps: the values of the device as a
// whole, one row for each flow of the series, and the check of the scale length over the smallest
// and largest flow. 0 ends the run; an error code of the core is stored in the results and does
// not.
int CPageResults::CalculateOperatingSide()
{
    const int seriesIndex = m_selectionList.FindItem(m_nSelectedScaleType);
    CScaleSelectionList::Entry* series = m_selectionList.GetEntry(seriesIndex);
    // Without an entry for the selected series there is nothing to calculate.
    if (!series)
        return 0;
    m_astrOperatingNotes.clear();
    CalculationData* calculation = CurrentCalculation();
    CMirentol32Dlg* window = MainWindow();
    if (!calculation || !window)
        return 0;
    // The same maximum flow twice: V in the unit the operator sees, N as the norm value handed to
    // the core. Their ratio converts the values of the series.
    const double V = calculation->Flow[0].MaxFlow.Value;
    const double N = calculation->Flow[0].MaxFlow.NormValue;
    // -1 stands for "no row yet", so the first row sets both limits.
    double smallest = -1.0;
    double largest = -1.0;
    // Gives the core the operating substance and its flow. The calls below rely on these inputs
    // until CalculateReferenceSide replaces them.
    if (!window->SetCalculationInputs(&calculation->Substance[0], &calculation->Flow[0]))
        return 0;
    IMirentol32_CoreBase* core = Core();
    if (!core)
        return 0;
    DeviceData& device = m_pData->m_DeviceData;
    CalculationResults& results = calculation->Results;
    // Reset completely, keeping the codes the run started with.
    ResetResults(&results, false);

    CVariant value;
    HRESULT hr = core->CalculateSingleDevice(device.DeviceDataId, false, &value);
    if (FAILED(hr))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("CalculateSingleDevice()=0x%08X", static_cast<unsigned>(hr));
        PageMessage(IDS_RESULTS_CORE_FLOW_FAILED, IDS_ERROR);
        return 0;
    }
    ConvertToCustom();
    // The device values are corrected only for a device with a data record; the rows further down
    // are corrected in either case.
    if (device.DeviceDataId > 0 && !CorrectTemperature())
        return 0;
    device.DeviceName = ReadResult("DeviceName").ToQString();
    // Index 0 of these pairs belongs to the operating side; CalculateReferenceSide fills index 1.
    results.Ruppel[0] = ReadDouble("Ruppel");
    results.AlphaM[0] = ReadDouble("AlphaM");
    results.qMin[0] = ReadDouble("MinFlow");
    results.qMax[0] = ReadDouble("MaxMaxFlow");
    results.WasTemperatureCorrectionApplied = ReadInt("WasTemperatureCorrectionApplied") != 0 ? 1 : 0;
    results.PressureDrop = ReadDouble("PressureDrop");
    const int error = ReadInt("ErrorCode");
    // The first error of the run is kept, so later ones cannot hide where the trouble began.
    if (results.ErrorCode == 0)
        results.ErrorCode = error;
    results.WarningCode |= ReadInt("WarningCode");
    // While the damping is not set by hand, the core's warning bit 0x20 decides it: type 1 when
    // the bit is set, type 2 when it is clear. A damping chosen by hand stays as it is.
    if (device.DampingManually == 0)
        device.DampingType = (results.WarningCode & 0x20) ? 1 : 2;
    // A standard device ends the run after the warning; no rows are made for it.
    if (ReadInt("IsStandardDevice") != 0)
    {
        PageMessage(IDS_RESULTS_STANDARD_DEVICE, IDS_WARNING);
        return 0;
    }

    const QList<double> values = series->series;
    // A series without values still gives a valid result, which then holds the device values and
    // no rows.
    if (values.isEmpty())
        return 1;
    auto flowOf = [&](double v) {
        // Without an operating maximum flow no value has a flow.
        if (V == 0.0)
            return 0.0;
        // Turns a series value into a norm flow. With V = 200 and N = 50, the value 100 of the
        // manual or a list series gives 100 / 200 * 50 = 25. The values of series 1 are
        // percentages, so there 50 gives 50 / 100 * 50 = 25.
        switch (m_nSelectedScaleType)
        {
        case 0: return N * (v / V * 100.0) / 100.0;
        case 1: return N / 100.0 * v;
        default: return v / V * N;
        }
    };
    // Counts the values up to the first one without a flow; what stands behind it gets no row. The
    // series 100, 50, 0, 0 gives two rows. This needs the empty values at the end, which the
    // sorting of the manual series has to ensure.
    int count = 0;
    while (count < values.size() && flowOf(values[count]) != 0.0)
        ++count;
    // Also reached when the operating maximum flow is 0, because flowOf then gives 0 for the first
    // value already.
    if (count == 0)
        return 0;

    InitResultRows(&results, count);
    for (int row = 0; row < count; ++row)
    {
        ResultRow& r = results.ResultData[row];
        // Tells the core that the number handed over is a flow; the reference side says "delta"
        // instead. It is set anew for each row, since the core gets the variant by pointer.
        value = CVariant("flow");
        hr = core->CalculateSingleFlow(device.DeviceDataId, flowOf(values[row]), &value);
        if (FAILED(hr))
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error("CalculateSingleFlow()=0x%08x", static_cast<unsigned>(hr));
            PageMessage(IDS_RESULTS_CORE_FLOW_FAILED, IDS_ERROR);
            return 0;
        }
        ConvertToCustom();
        // Read before the temperature correction. The same result is read again after
        // CorrectTemperature for FlowSubstanceCorrected, so the two reads must not change places.
        r.FlowSubstance = ReadDouble("MaxMinFlow");
        if (smallest == -1.0 || r.FlowSubstance < smallest)
            smallest = r.FlowSubstance;
        if (largest == -1.0 || r.FlowSubstance > largest)
            largest = r.FlowSubstance;
        r.Delta = ReadDouble("MaxMinDelta");
        r.AlphaSubstance = ReadDouble("MaxMinAlpha");
        r.ScaleLength = ReadDouble("MaxScaleLengthLength");
        // The current needs the full-scale flow, so LoadElectricOutputRange works it out once the
        // rows are complete.
        r.OutputMa = 0.0;
        if (!CorrectTemperature())
            return 0;
        r.FlowSubstanceCorrected = ReadDouble("MaxMinFlow");
        const int e = ReadInt("ErrorCode");
        if (results.ErrorCode == 0)
            results.ErrorCode = e;
        // A faulty row does not stop the run, its text goes into its cell instead. An entry is
        // added for rows without an error too, which keeps the index of a note equal to the index
        // of its row.
        m_astrOperatingNotes.append(e != 0 ? GetBrandedCoreErrorText(e, Language()) : QString());
    }

    // A device with one of the special entries is left out of the scale-length check.
    // CoreScaleLength then stays as ResetResults left it.
    const bool special = device.DeviceTypeId == kPageResultsSpecialEntry || device.ConeSize == kPageResultsSpecialEntry ||
                         device.FloatMaterialId == kPageResultsSpecialEntry || device.ConeId == kPageResultsSpecialShape ||
                         device.FloatId == kPageResultsSpecialShape;
    if (!special && smallest >= 0.0 && largest >= 0.0)
    {
        double length = 0.0;
        int scaleError = 0;
        int scaleWarning = 0;
        value.Clear();
        // Checks the scale over the flows found above. If the call itself fails, the operator is
        // warned and the rows stay valid; an error it reports is stored unless an earlier one is
        // there. CalculateReferenceSide looks for the two scale-length codes among them.
        hr = core->CheckScaleLength(0, smallest, largest, &length, &scaleError, &scaleWarning, &value);
        if (FAILED(hr))
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error("GetResultVariable(%s)=0x%08x", "CheckScaleLength", static_cast<unsigned>(hr));
            PageMessage(PageResultsText(IDS_RESULTS_RESULT_NOT_READ).replace(QLatin1String("%s"), QLatin1String("CheckScaleLength")),
                        IDS_WARNING);
        }
        else
        {
            results.CoreScaleLength = length;
            if (scaleError != 0 && results.ErrorCode == 0)
                results.ErrorCode = scaleError;
        }
    }
    return 1;
}

bool CPageResults::SwitchReferenceUnit(int unitId, PhysicalValue& value)
{
    const PhysicalValue before = value;
    // CalculateReferenceSide divides by the new factor or multiplies by the old one, so a unit is
    // accepted only when it was read and neither factor is 0.
    if (m_pSubstanceDb->ReadFlowRateUnit(unitId, &value, true) && value.ConversionFactor != 0.0 &&
        before.ConversionFactor != 0.0)
        return true;
    // The read may have changed part of the value. Putting the copy back means that false leaves
    // the caller's value as it was.
    value = before;
    m_logger.SetLocation(__LINE__, TRACE_FILE)
        .Error("flow unit %d not switched to: the reference flow stays in unit %d '%s'", unitId, before.UnitIndex,
               qUtf8Printable(before.UnitName));
    PageMessage(FillText(PageResultsText(IDS_UNIT_NOT_SWITCHED), {QString::number(unitId), before.UnitName}), IDS_WARNING);
    return false;
}

// Finds the reference flow that belongs to each operating row: the row's delta goes into the core
// with the reference substance set, and the flow comes back. Then come one temperature correction
// over the whole table and the device values for index 1. It needs the rows of
// CalculateOperatingSide.
int CPageResults::CalculateReferenceSide()
{
    m_strReferenceMessage.clear();
    m_astrReferenceNotes.clear();
    CalculationData* calculation = CurrentCalculation();
    CMirentol32Dlg* window = MainWindow();
    if (!calculation || !window)
        return 0;
    // Replaces the operating inputs in the core, so nothing of the operating side can be
    // calculated after this without setting them again.
    if (!window->SetCalculationInputs(&calculation->Substance[1], &calculation->Flow[1]))
        return 0;
    IMirentol32_CoreBase* core = Core();
    if (!core)
        return 0;
    const int deviceId = m_pData->m_DeviceData.DeviceDataId;
    CalculationResults& results = calculation->Results;
    const bool standardReference = (calculation->Substance[1].Aggregate & AGGREGATE_STANDARD) != 0;
    PhysicalValue& referenceMax = calculation->Flow[1].MaxFlow;
    CVariant value;
    HRESULT hr = S_OK;
    for (int row = 0; row < results.ResultData.size(); ++row)
    {
        ResultRow& r = results.ResultData[row];
        // Leaves a row without reference values. It adds a note even when the text is empty, so
        // that the notes keep step with the rows.
        auto empty = [&](const QString& note) {
            r.FlowReference = 0.0;
            r.FlowReferenceUncorrected = 0.0;
            r.AlphaReference = 0.0;
            m_astrReferenceNotes.append(note);
        };
        // Without a positive delta there is nothing to hand to the core; the reference cells get
        // zeros and no text.
        if (r.Delta <= 0.0)
        {
            empty(QString());
            continue;
        }
        value = CVariant("delta");
        hr = core->CalculateSingleFlow(deviceId, r.Delta, &value);
        if (FAILED(hr))
        {
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error("CalculateSingleFlow()=0x%08x", static_cast<unsigned>(hr));
            PageMessage(IDS_RESULTS_CORE_FLOW_FAILED, IDS_ERROR);
            return 0;
        }
        ConvertToCustom();
        const int e = ReadInt("ErrorCode");
        if (results.ErrorCode == 0)
            results.ErrorCode = e;
        if (e != 0)
        {
            empty(GetBrandedCoreErrorText(e, Language()));
            continue;
        }
        // Looks at the stored code, not at the one of this row. Once a scale-length error has been
        // kept, for example from the check on the operating side, the rows get its text in place
        // of a flow.
        if (results.ErrorCode == kPageResultsScaleTooLong || results.ErrorCode == kPageResultsScaleTooShort)
        {
            empty(GetBrandedCoreErrorText(results.ErrorCode, Language()));
            continue;
        }
        // Rounded to four significant digits: 12.3456 becomes 12.35.
        r.FlowReferenceUncorrected = RoundSignificant(ReadDouble("MaxMinFlow"), 4);
        // The unit may change for a standard reference only, and the first row alone decides, so
        // that the table keeps one unit. The first row carries the largest flow.
        if (row == 0 && standardReference && m_pSubstanceDb)
        {
            // 0 means no switch. Unit 2 gives way to unit 7 from 10000 on, and unit 7 to unit 2
            // below 10. With a factor of 1000, 12000 in unit 2 becomes 12 in unit 7; 9999 stays
            // where it is.
            int target = 0;
            if (referenceMax.UnitIndex == kPageResultsSmallFlowUnit && r.FlowReferenceUncorrected >= 10000.0)
                target = kPageResultsLargeFlowUnit;
            else if (referenceMax.UnitIndex == kPageResultsLargeFlowUnit && r.FlowReferenceUncorrected < 10.0)
                target = kPageResultsSmallFlowUnit;
            // The new unit is read into a copy, and the core must take its factor for the following
            // rows: the value and the unit change together, or neither does.
            PhysicalValue switchedMax = referenceMax;
            if (target != 0 && SwitchReferenceUnit(target, switchedMax))
            {
                value = CVariant(switchedMax.ConversionFactor);
                // When the core refuses the factor, the first row and the document both stay in
                // the old unit, and the following rows are calculated in it as well.
                hr = core->SetInputVariable("QFactor", &value);
                if (FAILED(hr))
                {
                    m_logger.SetLocation(__LINE__, TRACE_FILE).Error("SetInputVariable(%s)=0x%08x", "QFactor", static_cast<unsigned>(hr));
                    PageMessage(PageResultsText(IDS_RESULTS_INPUT_NOT_SET).replace(QLatin1String("%s"), QLatin1String("QFactor")),
                                IDS_WARNING);
                }
                else
                {
                    // From the small unit the value is divided by the large unit's factor; back from
                    // the large unit it is multiplied by the factor it had.
                    if (target == kPageResultsLargeFlowUnit)
                        r.FlowReferenceUncorrected /= switchedMax.ConversionFactor;
                    else
                        r.FlowReferenceUncorrected *= referenceMax.ConversionFactor;
                    // Writes into the document's calculation, so the headings and labels drawn by
                    // ShowResults carry the new unit.
                    referenceMax = switchedMax;
                }
            }
        }
        r.AlphaReference = ReadDouble("MaxMinAlpha");
        m_astrReferenceNotes.append(QString());
    }

    // One temperature correction over the whole table.
    CValueTable4 table;
    // One line for each row: operating flow, corrected operating flow and uncorrected reference
    // flow go in, and the core puts the corrected reference flow into the fourth column. The table
    // travels to the core and back in the same variant.
    table.SetSize(results.ResultData.size());
    for (int row = 0; row < table.GetCount(); ++row)
    {
        const ResultRow& r = results.ResultData[row];
        table.m_column1[row] = r.FlowSubstance;
        table.m_column2[row] = r.FlowSubstanceCorrected;
        table.m_column3[row] = r.FlowReferenceUncorrected;
        table.m_column4[row] = 0.0;
    }
    value = table.ToSafeArray();
    hr = core->PerformCalculation("TemperatureCorrection", &value);
    if (FAILED(hr))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("TemperatureCorrection()=0x%08x", static_cast<unsigned>(hr));
        PageMessage(IDS_RESULTS_CORE_TC_FAILED, IDS_ERROR);
        return 0;
    }
    table.FromVariant(&value);
    // Bounded by both counts, since the table that came back need not have as many lines as there
    // are rows. A row with a note text keeps its reference flow of 0, so that the correction does
    // not put a number beside the error.
    for (int row = 0; row < results.ResultData.size() && row < table.GetCount(); ++row)
        if (row < m_astrReferenceNotes.size() && m_astrReferenceNotes[row].isEmpty())
            results.ResultData[row].FlowReference = RoundSignificant(table.m_column4[row], 4);
    table.Clear();

    value.Clear();
    // Comes after the rows, so the core already has the factor of a unit switched there when it
    // calculates the values of the reference side.
    hr = core->CalculateSingleDevice(deviceId, false, &value);
    if (FAILED(hr))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("CalculateSingleDevice()=0x%08X", static_cast<unsigned>(hr));
        PageMessage(IDS_RESULTS_CORE_FLOW_FAILED, IDS_ERROR);
        return 0;
    }
    ConvertToCustom();
    results.Ruppel[1] = ReadDouble("Ruppel");
    results.AlphaM[1] = ReadDouble("AlphaM");
    results.qMin[1] = ReadDouble("MinFlow");
    results.qMax[1] = ReadDouble("MaxMaxFlow");
    const int e = ReadInt("ErrorCode");
    if (results.ErrorCode == 0)
        results.ErrorCode = e;
    QString message;
    if (e != 0)
        message = FormatErrorHtml(GetBrandedCoreErrorText(e, Language()));
    const int w = ReadInt("WarningCode");
    // Reference warnings go into the reference's own line; WarningCode of the results keeps those
    // of the operating side.
    if (w != 0)
    {
        if (!message.isEmpty())
            message += HtmlSeparator();
        message += FormatWarningCodeHtml(w, Language());
    }
    // A standard reference shows no message, though its error has been stored in the results
    // above.
    m_strReferenceMessage = standardReference ? QString() : QLatin1String(" ") + message;
    SetMessageLine(IDC_REF_MESSAGE, m_strReferenceMessage);
    return 1;
}

// Works out the output current of each row from the mA range of the output signal. A failed query
// ends the run with 0, whereas a signal without a range counts as done.
int CPageResults::LoadElectricOutputRange(CalculationResults* results)
{
    if (!results || !m_pData)
        return 0;
    const QString sql = QStringLiteral("SELECT mA_Min, mA_Max FROM TQS_ElectricOutputSignal_Extra_Data WHERE TQS_ID=?");
    CDynamicRecordSetOleDb rs;
    if (!m_pProgramDb || !rs.Open(*m_pProgramDb->GetSession(), sql, {m_pData->m_DeviceData.OutputSignalId}))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE)
            .Log(rs.FailureLevel(), "g_tqsDb OpenSql=%s result=0x%08X", qUtf8Printable(sql), static_cast<unsigned>(rs.m_hr));
        return 0;
    }
    // No record for the signal is not a failure of the run: the currents become 0 and the other
    // results remain valid.
    if (!rs.MoveNext())
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE)
            .Error("no mA range for output signal %d: the output currents are cleared", m_pData->m_DeviceData.OutputSignalId);
        for (ResultRow& row : results->ResultData)
            row.OutputMa = 0.0;
        return 1;
    }
    const double minimum = rs.GetDouble(1);
    const double maximum = rs.GetDouble(2);
    // The first row's flow (the largest of every series) is full scale; without it no current
    // can be told.
    const double fullScale = results->ResultData.isEmpty() ? 0.0 : results->ResultData.first().FlowSubstance;
    // Linear between the two ends. With 4 to 20 mA and a full scale of 100, a flow of 50 gives 4 +
    // 50 / 100 * 16 = 12 mA, and the first row gives 20 mA.
    for (ResultRow& row : results->ResultData)
        row.OutputMa = fullScale == 0.0 ? 0.0 : minimum + row.FlowSubstance / fullScale * (maximum - minimum);
    return 1;
}

// Picks the list series with the most values that the device type's MaxScaleDivisions still
// permits, and gives its key. Key 2 is the answer when the type has no limit above 0, when the
// query fails or when no series fits.
int CPageResults::ChooseDefaultSeries()
{
    int result = 2;
    int maximum = 0;
    QString sql = QStringLiteral("SELECT TQS_Type_Extra_Data.MaxScaleDivisions FROM TQS_Type_Extra_Data \t\t\t   WHERE TQS_Type_Extra_Data.Id=?");
    sql.remove(QLatin1Char('\t')).remove(QLatin1Char('\n'));
    CDynamicRecordSetOleDb rs;
    if (m_pProgramDb && m_pData && rs.Open(*m_pProgramDb->GetSession(), sql, {m_pData->m_DeviceData.DeviceTypeId}))
    {
        if (rs.MoveNext() && rs.GetLong(1, 1) > 0)
            maximum = rs.GetLong(1, 1);
    }
    else
        m_logger.SetLocation(__LINE__, TRACE_FILE).Error("open failed= %s", qUtf8Printable(sql));
    if (maximum < 1)
        return 2;
    int best = 0;
    // Starts at the third entry, since the manual and ten-percent series are not proposed. A limit
    // of 10 and series of 5, 8, 12 and 8 values give the first one with 8: 12 is too many, and an
    // equal count does not replace the earlier find.
    for (int i = 2; i < m_selectionList.GetCount(); ++i)
    {
        const CScaleSelectionList::Entry* entry = m_selectionList.GetEntry(i);
        const int n = entry ? static_cast<int>(entry->series.size()) : 0;
        if (n <= maximum && n > best)
        {
            best = n;
            result = entry->key;
        }
    }
    return result;
}

// ---- Page protocol -------------------------------------------------------------------------------

int CPageResults::setData()
{
    ClearValueLabels();
    if (m_pData)
    {
        const SecurityData& security = m_pData->m_Security;
        m_bOverrideRuMin = security.OverrideRuMin;
        m_bOverrideRuMax = security.OverrideRuMax;
        m_bOverrideRuTableMin = security.OverrideRuTableMin;
        m_bOverrideDeltaLimits = security.OverrideDeltaLimits;
        m_bOverrideSmallScaleLength = security.OverrideSmallScaleLength;
    }
    if (!UpdateData(0))
        return 0;
    bool readOnly = false;
    if (m_pData)
    {
        // Read-only for a write-protected order, for a device after the first one, and when the
        // document holds a calculation of type 1 or 2, even if another one is current.
        readOnly = m_pData->m_Commission.WriteProtected != 0 || m_pData->m_CurrentDevice > 0;
        for (const CalculationData& c : m_pData->m_Calculations)
            if (c.Type == 1 || c.Type == 2)
                readOnly = true;
    }
    SetReadOnly(readOnly ? 1 : 0);
    // Results stay legible on a read-only page.
    for (int id : {441, 438, 439, 440, 445, 431, 424, 427, 429, 444, 465, 434})
        if (QWidget* label = Platform::FindControl(this, id))
            label->setEnabled(true);
    CalculationData* calculation = CurrentCalculation();
    // A device with a ten-percent scale has no choice of series. Setting ScaleType to 1 here also
    // keeps the automatic choice below from running, because that needs -1.
    if (IsTenPercentScale())
    {
        if (calculation)
            calculation->Results.ScaleType = 1;
        m_bManualInput = 0;
        m_bTenPercentDivision = 1;
        UpdateData(0);
        EnableSeriesControls(false, false, false);
    }
    // The entries come from the operating flow and have to be there before ChooseDefaultSeries
    // counts their values or SelectSeries looks for a key in the list.
    if (calculation)
        m_selectionList.Fill(calculation->Flow[0]);
    const bool autoSelect = !m_pSettings || m_pSettings->m_general.AutoSelectResultScale;
    // The automatic choice is for a calculation that has no series yet. It needs a writable page,
    // a chosen device or output signal, and the setting, which counts as on when there are no
    // settings.
    if (calculation && calculation->Results.ScaleType == -1 && !readOnly && autoSelect &&
        (m_pData->m_DeviceData.DeviceDataId > 0 || m_pData->m_DeviceData.OutputSignalId > 0))
    {
        m_nSelectedScaleType = ChooseDefaultSeries();
        calculation->Results.ScaleType = m_nSelectedScaleType;
        SelectSeries(m_nSelectedScaleType);
        if (!m_bSelectingSeries)
        {
            // Puts the values of the series into the grid first. If the run then stops early,
            // ShowResults below still brings the display in line with what the results hold.
            TransferSeriesValues(TRUE);
            RecalculateValues();
        }
    }
    ShowResults();
    return 1;
}

// Takes over the overrides alone; the results were written into the document by the run itself.
int CPageResults::getData()
{
    if (!UpdateData(1))
        return 0;
    StoreOverrides();
    return 1;
}

LRESULT CPageResults::OnEnterDialog(WPARAM, LPARAM)
{
    m_logger.Debug("CPageResults::OnEnterDialog");
    // When the calculation is due again, the override of the delta limits is taken back, so the
    // operator has to tick it anew. This has to come before setData, which copies the document's
    // overrides into the boxes.
    if (const CalculationData* calculation = CurrentCalculation();
        calculation && calculation->NeedsRecalculation && m_pData->m_Security.OverrideDeltaLimits)
        m_pData->m_Security.OverrideDeltaLimits = 0;
    // The message's answer is the reverse of setData's: 0 for success.
    return setData() ? 0 : 1;
}

LRESULT CPageResults::OnAfterDataLoaded(WPARAM, LPARAM)
{
    // The reference message lives in the page and not in the document, so the text of the document
    // shown before has to be removed when another one is loaded.
    m_strReferenceMessage.clear();
    SetMessageLine(IDC_REF_MESSAGE, m_strReferenceMessage);
    return 0;
}

// ---- Display -------------------------------------------------------------------------------------

void CPageResults::ClearValueLabels()
{
    for (int id : {441, 438, 439, 440, 445, 431, 424, 427, 429})
        SetDlgItemText(this, id, QString());
    // Empties the two lines on the screen only. The texts kept in the members stay, and
    // ShowResults puts the reference message back from there.
    SetMessageLine(IDC_MESSAGE, QString());
    SetMessageLine(IDC_REF_MESSAGE, QString());
}

void CPageResults::ClearResultMessages()
{
    // Unlike ClearValueLabels this drops the kept texts and the notes of the rows as well, so a
    // later ShowResults cannot bring them back.
    m_astrOperatingNotes.clear();
    m_astrReferenceNotes.clear();
    m_strOperatingMessage.clear();
    m_strReferenceMessage.clear();
    SetMessageLine(IDC_MESSAGE, QString());
    SetMessageLine(IDC_REF_MESSAGE, QString());
}

void CPageResults::SetupResultColumns()
{
    if (!m_pGrid)
        return;
    // Takes the rows away together with the columns. Typed values that are still needed must have
    // been read by TransferSeriesValues(FALSE) before.
    m_pGrid->DeleteAllItems();
    m_pGrid->SetFixedRowCount(1);
    const CalculationData* calculation = CurrentCalculation();
    for (int role = 0; role < COLUMN_COUNT; ++role)
    {
        // Hidden roles are passed over. As they are the last ones, the columns inserted here get
        // the numbers that m_aColumns holds.
        if (m_aColumns[role] < 0)
            continue;
        const PageResultsColumn& column = kPageResultsColumns[role];
        QString heading = PageResultsText(column.heading);
        if (column.unitOf && calculation)
            heading = QStringLiteral("%1 [%2]").arg(heading, calculation->Flow[column.unitOf - 1].MaxFlow.UnitName);
        m_pGrid->InsertColumn(heading, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
}

// Works on the rows that are there at the time of the call, so it has to run after the rows were
// inserted; a row added later would lack alignment and edit state.
void CPageResults::FormatResultCells()
{
    if (!m_pGrid)
        return;
    // The widths of the column table, wide enough for their headings in this font.
    for (int role = 0; role < COLUMN_COUNT; ++role)
        if (m_aColumns[role] >= 0 && kPageResultsColumns[role].width > 0)
        {
            const int column = m_aColumns[role];
            // The heading's width in the present font plus 8 pixels of margin; the larger of this
            // and the table's width is used, so a long unit name is not cut off.
            const int heading = m_pGrid->GetTextExtent(0, column, m_pGrid->GetItemText(0, column)).width() + 8;
            m_pGrid->SetColumnWidth(column, std::max(kPageResultsColumns[role].width, heading));
        }
    const bool manual = m_nSelectedScaleType == 0;
    for (int row = m_pGrid->GetFixedRowCount(); row < m_pGrid->GetRowCount(); ++row)
        for (int role = 0; role < ROLE_FLOW_CORRECTED; ++role)
        {
            const int column = m_aColumns[role];
            if (column < 0)
                continue;
            m_pGrid->SetItemFormat(row, column, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            UINT state = m_pGrid->GetItemState(row, column);
            // The flow cells of the manual series on a writable page are the only ones open for
            // typing. The other bits of the cell's state are kept.
            const bool editable = role == ROLE_FLOW && manual && !IsReadOnly();
            state = editable ? (state & ~GVIS_READONLY) : (state | GVIS_READONLY);
            m_pGrid->SetItemState(row, column, state);
            if (role == ROLE_FLOW)
                if (auto* cell = dynamic_cast<CGridCell*>(m_pGrid->GetCell(row, column)))
                {
                    cell->SetNumericMode(TRUE);
                    cell->SetDecimalMode(TRUE);
                }
        }
}

QString CPageResults::NoteCellText(const QString& value, const QString& note)
{
    // A value of "0" and the note "Text" join to "0 Text"; dropping the leading blanks, zeros and
    // separators leaves "Text". An empty value likewise leaves the note alone.
    QString text = value + QLatin1Char(' ') + note;
    int strip = 0;
    while (strip < text.size() && QStringLiteral(" 0.,").contains(text[strip]))
        ++strip;
    return text.mid(strip);
}

// Draws the current calculation anew from the document: series choice, grid, labels and message
// lines. It calculates nothing, so it serves after a run as well as for a document just opened.
// Without a chosen series the page stays empty.
void CPageResults::ShowResults()
{
    SetupResultColumns();
    ClearValueLabels();
    SetDlgItemText(this, IDC_SCALE_LENGTH, QString());
    CalculationData* calculation = CurrentCalculation();
    if (!calculation || calculation->Results.ScaleType == -1)
        return;
    SelectSeries(calculation->Results.ScaleType);
    const CalculationResults& results = calculation->Results;
    const bool manual = m_nSelectedScaleType == 0;
    // Before the first run the grid shows the values of the series as a preview, and the controls
    // for choosing a series are open unless the device or the page forbids it.
    if (results.ResultData.isEmpty())
    {
        TransferSeriesValues(TRUE);
        const bool enable = !IsTenPercentScale() && !IsReadOnly();
        EnableSeriesControls(enable, enable, enable);
        m_bManualInput = 0;
        m_bTenPercentDivision = IsTenPercentScale() ? 1 : 0;
        UpdateData(0);
    }
    else if (m_pGrid)
    {
        // SelectSeries above may have filled the grid with the plain series values through the
        // check box handlers, so the grid is emptied again before the result rows go in.
        SetupResultColumns();
        for (int i = 0; i < results.ResultData.size(); ++i)
        {
            const ResultRow& r = results.ResultData[i];
            const int row = m_pGrid->InsertRow(QString());
            // In the manual series a row without a flow is an unused one and is left blank, not
            // filled with zeros.
            const bool noFlow = manual && r.FlowSubstance <= 0.0;
            auto set = [&](int role, const QString& text) {
                if (m_aColumns[role] >= 0)
                    m_pGrid->SetItemText(row, m_aColumns[role], text);
            };
            // The notes come from the last run of this page, not from the document, and can be
            // fewer than the rows; hence the check of the index.
            const QString operatingNote = i < m_astrOperatingNotes.size() ? m_astrOperatingNotes[i] : QString();
            const QString referenceNote = i < m_astrReferenceNotes.size() ? m_astrReferenceNotes[i] : QString();
            QString flow = noFlow ? QString() : FormatSignificant(r.FlowSubstance, 10, true);
            if (!operatingNote.isEmpty() && m_aColumns[ROLE_FLOW] >= 0)
            {
                flow = NoteCellText(flow, operatingNote);
                m_pGrid->SetItemTextColor(row, m_aColumns[ROLE_FLOW], kNoteColour);
            }
            set(ROLE_FLOW, flow);
            QString reference = (manual && r.FlowReference <= 0.0) ? QString() : FormatSignificant(r.FlowReference, 0, true);
            if (!referenceNote.isEmpty() && m_aColumns[ROLE_REFERENCE] >= 0)
            {
                reference = NoteCellText(reference, referenceNote);
                m_pGrid->SetItemTextColor(row, m_aColumns[ROLE_REFERENCE], kNoteColour);
            }
            set(ROLE_REFERENCE, reference);
            set(ROLE_OUTPUT, noFlow ? QString() : PageResultsFormat("%01.02f", r.OutputMa));
            set(ROLE_DELTA, noFlow ? QString() : PageResultsFormat("%01.04f", r.Delta));
            set(ROLE_SCALE_LENGTH, noFlow ? QString() : PageResultsFormat("%.02f", r.ScaleLength));
            set(ROLE_ALPHA, noFlow ? QString() : PageResultsFormat("%01.05f", r.AlphaSubstance));
            set(ROLE_REFERENCE_ALPHA, noFlow ? QString() : PageResultsFormat("%01.05f", r.AlphaReference));
            set(ROLE_FLOW_CORRECTED, r.FlowSubstanceCorrected == 0.0 ? QString() : FormatSignificant(r.FlowSubstanceCorrected, 0, true));
            set(ROLE_REFERENCE_UNCORRECTED,
                r.FlowReferenceUncorrected == 0.0 ? QString() : FormatSignificant(r.FlowReferenceUncorrected, 0, true));
        }
        // The manual grid is filled up to twelve rows so that further values can be typed.
        // FormatResultCells comes after this, because it opens the flow cells of the new rows too.
        if (manual)
            while (m_pGrid->GetRowCount() - m_pGrid->GetFixedRowCount() < kPageResultsManualValues)
                m_pGrid->InsertRow(QString());
        FormatResultCells();
    }

    // Copies with names of their own, because the table below keeps references to the unit texts.
    const QString operatingUnit = calculation->Flow[0].MaxFlow.UnitName;
    const QString referenceUnit = calculation->Flow[1].MaxFlow.UnitName;
    SetDlgItemText(this, IDC_RUPPEL, FormatSignificant(results.Ruppel[0], 5, true));
    SetDlgItemText(this, IDC_REF_RUPPEL, FormatSignificant(results.Ruppel[1], 5, true));
    SetDlgItemText(this, IDC_ALPHA_M, FormatSignificant(results.AlphaM[0], 5, true));
    SetDlgItemText(this, IDC_REF_ALPHA_M, FormatSignificant(results.AlphaM[1], 5, true));
    const struct
    {
        int id;
        double value;
        const QString& unit;
    } flows[] = {{IDC_QMIN, results.qMin[0], operatingUnit},
                 {IDC_REF_QMIN, results.qMin[1], referenceUnit},
                 {IDC_QMAX, results.qMax[0], operatingUnit},
                 {IDC_REF_QMAX, results.qMax[1], referenceUnit}};
    // A limit of 0 leaves its label empty, as ClearValueLabels set it.
    for (const auto& f : flows)
        if (f.value != 0.0)
            SetDlgItemText(this, f.id, FormatSignificant(f.value, 5, true) + QLatin1Char(' ') + f.unit);
    SetDlgItemText(this, IDC_PRESSURE_DROP, FormatSignificant(results.PressureDrop, 5, true) + QLatin1String(" mBar"));

    // The operating line is put together in a fixed order: the error, the warnings, then the note
    // on the extended range. A separator goes in only when something already stands before it.
    QString message;
    if (results.ErrorCode != 0)
        message = FormatErrorHtml(GetBrandedCoreErrorText(results.ErrorCode, Language()));
    const QString warnings = FormatWarningCodeHtml(results.WarningCode, Language());
    if (!warnings.isEmpty())
    {
        if (!message.isEmpty())
            message += HtmlSeparator();
        message += warnings;
    }
    if (m_pData && m_pData->m_Security.OverrideDeltaLimits)
    {
        if (!message.isEmpty())
            message += HtmlSeparator();
        message += FormatWarningHtml(PageResultsText(IDS_RESULTS_EXTENDED_RANGE));
    }
    m_strOperatingMessage = message;
    SetMessageLine(IDC_MESSAGE, m_strOperatingMessage);
    SetMessageLine(IDC_REF_MESSAGE, m_strReferenceMessage);
    // A length of 0 means that no check result is stored, as with the special entries, and the
    // label stays empty.
    if (results.CoreScaleLength != 0.0)
        SetDlgItemText(this, IDC_SCALE_LENGTH,
                       QStringLiteral("%1 : %2").arg(PageResultsText(IDS_RESULTS_SCALE_LENGTH), PageResultsFormat("%.02f", results.CoreScaleLength)));
}

// Works in two directions. With fill set the values of the selected series go into an emptied
// grid; without it the typed flows go from the grid into the manual series, and for another series
// nothing happens.
void CPageResults::TransferSeriesValues(BOOL fill)
{
    const int q = m_selectionList.FindItem(m_nSelectedScaleType);
    CScaleSelectionList::Entry* entry = m_selectionList.GetEntry(q);
    if (fill)
    {
        const CalculationData* calculation = CurrentCalculation();
        const double M = calculation ? calculation->Flow[0].MaxFlow.Value : 0.0;
        SetupResultColumns();
        if (entry && m_pGrid && m_aColumns[ROLE_FLOW] >= 0)
            for (double v : entry->series)
            {
                const int row = m_pGrid->InsertRow(QString());
                QString text;
                if (v > 0.0)
                {
                    // The entry at index 1 holds percentages and is shown as flows: with a maximum
                    // of 250, the value 40 appears as 250 / 100 * 40 = 100. Without a maximum flow
                    // the cell stays empty.
                    if (q == 1)
                        text = M > 0.0 ? FormatSignificant(M / 100.0 * v, 0, true) : QString();
                    else
                        text = FormatSignificant(v, 0, true);
                }
                m_pGrid->SetItemText(row, m_aColumns[ROLE_FLOW], text);
            }
        FormatResultCells();
        return;
    }
    if (m_nSelectedScaleType != 0 || !entry || !m_pGrid)
        return;
    // The manual series holds twelve values: rows beyond them are not taken.
    QList<double> values(kPageResultsManualValues, 0.0);
    // Rows missing from the grid leave their values at the 0 they start with.
    const int rows = m_pGrid->GetRowCount() - m_pGrid->GetFixedRowCount();
    for (int r = 0; r < rows && r < kPageResultsManualValues; ++r)
    {
        // The grid shows numbers with the language's decimal separator.
        QString cell = m_pGrid->GetItemText(r + m_pGrid->GetFixedRowCount(), m_aColumns[ROLE_FLOW]).trimmed();
        // strtod expects a point in the C locale, so with a comma as separator "12,5" becomes
        // "12.5".
        cell.replace(GetDecimalSeparator(), QLatin1Char('.'));
        const QByteArray text = cell.toUtf8();
        // Reads the number at the start of the cell and ignores text behind it; an empty cell
        // gives 0.
        values[r] = std::strtod(text.constData(), nullptr);
    }
    entry->series = values;
    // The typed order cannot be kept: the operating pass stops at the first value without a flow,
    // and the first row serves as full scale.
    SortManualSeries(q);
}

void CPageResults::SortManualSeries(int index)
{
    if (CScaleSelectionList::Entry* entry = m_selectionList.GetEntry(index))
        SortDoubleArray(entry->series, FALSE);
}

// Brings the boxes and the list in line with a series key. While m_bSelectingSeries is 1 the
// handlers it calls only update the display; without the flag they would call SelectSeries again
// and start a run.
void CPageResults::SelectSeries(int key)
{
    m_bSelectingSeries = 1;
    QListWidget* list = SeriesList();
    if (list)
    {
        list->clearSelection();
        list->setCurrentItem(nullptr);
    }
    if (key == 0)
    {
        m_bManualInput = 1;
        m_bTenPercentDivision = 0;
        // OnManualInput begins by reading the boxes back, so the new state has to be in the box
        // before the call. The same holds for the ten-percent branch.
        UpdateData(0);
        OnManualInput();
    }
    else if (key == 1)
    {
        m_bManualInput = 0;
        m_bTenPercentDivision = 1;
        UpdateData(0);
        OnTenPercentDivision();
    }
    else
    {
        // The list items carry their series key as user data, since the row number in the list is
        // not the key.
        if (list)
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->data(Qt::UserRole).toInt() == key)
                {
                    list->setCurrentRow(i);
                    list->item(i)->setSelected(true);
                    break;
                }
        m_bManualInput = 0;
        m_bTenPercentDivision = 0;
        const bool enable = !IsReadOnly();
        EnableSeriesControls(enable, enable, enable);
        UpdateData(0);
    }
    m_bSelectingSeries = 0;
}

// Runs for a click and from within SelectSeries. On a click that ticks the box, the flows in the
// grid become the manual series, and SelectSeries(0) then enters this handler a second time with
// the flag set. No calculation starts here, so the operator can type first.
void CPageResults::OnManualInput()
{
    UpdateData(1);
    const bool readOnly = IsReadOnly();
    // While manual input is on, the list and the ten-percent box are locked, but the box itself
    // stays open so that it can be unticked.
    EnableSeriesControls(!m_bManualInput && !readOnly, !readOnly, !m_bManualInput && !readOnly);
    if (m_bManualInput)
    {
        m_nSelectedScaleType = 0;
        if (!m_bSelectingSeries)
        {
            TransferSeriesValues(FALSE);
            SelectSeries(0);
        }
    }
    else
        m_nSelectedScaleType = -1;
    // Shows the manual values in the order they were sorted into, with the cells open for typing.
    TransferSeriesValues(TRUE);
}

// Like OnManualInput, but a click that ticks the box also starts a run, since the ten-percent
// values need no typing. When SelectSeries calls it, only the values are shown.
void CPageResults::OnTenPercentDivision()
{
    UpdateData(1);
    const bool readOnly = IsReadOnly();
    EnableSeriesControls(!m_bTenPercentDivision && !readOnly, !m_bTenPercentDivision && !readOnly, !readOnly);
    if (m_bTenPercentDivision)
    {
        m_nSelectedScaleType = 1;
        if (m_bSelectingSeries)
            TransferSeriesValues(TRUE);
        else
        {
            SelectSeries(1);
            RecalculateValues();
        }
    }
    else
    {
        m_nSelectedScaleType = -1;
        TransferSeriesValues(TRUE);
    }
    // Has to come last: the lines above may have opened the controls, and a device with a
    // ten-percent scale allows no other series.
    if (IsTenPercentScale())
        EnableSeriesControls(false, false, false);
}

void CPageResults::OnSeriesListClick(int itemIndex)
{
    // The manual series takes precedence; the box has to be unticked before a thumbnail can be
    // chosen.
    if (m_bManualInput)
        return;
    QListWidget* list = SeriesList();
    QListWidgetItem* item = list && itemIndex >= 0 ? list->item(itemIndex) : nullptr;
    m_nSelectedScaleType = item ? item->data(Qt::UserRole).toInt() : -1;
    if (m_bSelectingSeries)
        return;
    // Puts the plain values into the grid before the run, so they are on the screen if the run
    // stops with a message.
    TransferSeriesValues(TRUE);
    if (CurrentCalculation())
        RecalculateValues();
}

// Hides the boxes without changing them: UpdateData still exchanges hidden boxes, so overrides
// stored in a document remain in force.
void CPageResults::ShowOverrideOptions(BOOL show)
{
    for (int id : {401, 400, 402, 403, 404})
        if (QWidget* box = Platform::FindControl(this, id))
            box->setVisible(show != 0);
}

void CPageResults::OnCalculate() { RecalculateValues(); }

void CPageResults::OnPrint()
{
    if (CMirentol32App* app = GetMirentol32App())
        app->OnFilePrint();
}

void CPageResults::OnSave()
{
    if (CMirentol32App* app = GetMirentol32App())
        app->OnFileSaveDispatch();
}

// ---- Message lines -------------------------------------------------------------------------------

QString CPageResults::FormatHtml(const QString& text, COLORREF colour)
{
    // Each colour part becomes two hex digits: RGB(0, 0, 200) gives #0000c8. The text is appended
    // outside the format, so a percent sign in it is not taken for a placeholder.
    return QString::asprintf("<font size='%s' face='Arial' color='#%02x%02x%02x'>", "9pt", GetRValue(colour),
                             GetGValue(colour), GetBValue(colour)) +
           text + QLatin1String("</font>");
}

QString CPageResults::HtmlSeparator() { return FormatHtml(QStringLiteral("; "), RGB(0, 0, 0)); }

QString CPageResults::FormatWarningCodeHtml(int warningCode, const QString& language)
{
    // Empty for no warning, which lets ShowResults tell that no separator is needed.
    if (warningCode == 0)
        return QString();
    // Temperature or pressure out of range weigh as errors.
    const bool asError = (warningCode & (0x01 | 0x08 | 0x10 | 0x80)) != 0;
    QString html;
    // Goes through the ten bits from 0x1 to 0x200, lowest first. 0x22 gives the texts for 0x02 and
    // 0x20 as warnings; 0x21 contains 0x01, so both of its texts are shown as errors, because the
    // weight is decided once for the whole code.
    for (int bit = 0x1; bit <= 0x200; bit <<= 1)
    {
        if (!(warningCode & bit))
            continue;
        if (!html.isEmpty())
            html += HtmlSeparator();
        const QString text = GetBrandedCoreWarningText(static_cast<unsigned>(bit), language);
        html += asError ? FormatErrorHtml(text) : FormatWarningHtml(text);
    }
    return html;
}
