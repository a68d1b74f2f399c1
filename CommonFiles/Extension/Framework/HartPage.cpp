/*
 * Builds and runs the common part of a transmitter page, from construction through window set-up
 * to the moves of data between document and controls. The module passed to the constructor leads
 * to the profile, the driver, the document and the substance database; it may be null, and the
 * accessors then return null or a default. OnInitDialog prepares the controls and calls the hooks
 * of the derived page, while MapCommandFields lets that page bind command fields to controls.
 * Entering the page starts the cyclic commands and leaving it stops them. Loaded or new data
 * passes through setData, which fills the controls and then applies the access level.
 */
#include "HartPage.h"

#include "DialogTemplate.h"
#include "HartCheckButton.h"
#include "HartComboBox.h"
#include "HartDataTable.h"
#include "SubstanceDb.h"
#include "HartDeviceModule.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "MessageBeep.h"
#include "WinStyles.h"
#include "XMessageBox.h"
#include "WinAppEx.h"

#include "TqsData.h"
#include "TransmitterApp.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <map>

CHartPage::CHartPage(int dialogId, CHartDeviceModule* module, QWidget* parent)
    : CDialogPage(dialogId, parent), m_module(module)
{
    RegisterControlClasses();
    // The set of absent commands comes from the module's profile, so a page without a module sets
    // none.
    if (module)
        SetAbsentCommands(module->GetProfile().absentCommands);
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);
}

// Delegates to the constructor above, so control classes, absent commands and dialog keys are set
// before the descriptor's values are applied.
CHartPage::CHartPage(const HartPageDescriptor& descriptor, CHartDeviceModule* module, QWidget* parent)
    : CHartPage(descriptor.dialogId, module, parent)
{
    SetPageDescriptor(descriptor.pageNumber, descriptor.iconId);
    SetTitleId(descriptor.titleId);
    SetTimerCommands(descriptor.firstCyclic, descriptor.secondCyclic);
}

CHartPage::~CHartPage() = default;

// Each row follows the field order of HartPageDescriptor: dialog, title, page number, icon, first
// and second cyclic command. OutputLimits, for example, opens dialog 2004 with title 1047 and has
// command 48 as its first cyclic command and 3 as its second. A role outside the list gets the
// struct's defaults: zero ids and -1 for both cyclic commands.
HartPageDescriptor CHartPage::StandardDescriptor(HartPageRole role)
{
    switch (role)
    {
    case HartPageRole::Device: return {2000, 1017, 123, 1008, 3, -1};
    case HartPageRole::ProcessConditions: return {2006, 1049, 127, 1015, 3, -1};
    case HartPageRole::OutputValues: return {2005, 1048, 125, 1014, 3, 191};
    case HartPageRole::OutputLimits: return {2004, 1047, 126, 1013, 48, 3};
    case HartPageRole::Test: return {2007, 1050, 124, 1016, 3, -1};
    case HartPageRole::Linearization: return {2002, 1045, 128, 1011, 3, -1};
    case HartPageRole::Factory: return {2001, 1044, 130, 1009, 191, -1};
    case HartPageRole::Log: return {2003, 1046, 129, 1012, -1, -1};
    case HartPageRole::Debug: return {2008, 1060, 131, 1009, 191, -1};
    }
    return {};
}

// A profile that names no column falls back to the model name, so the result is not empty even
// without a module.
QString CHartPage::DatabaseColumn() const
{
    const QString column = m_module ? m_module->GetProfile().databaseColumn : QString();
    return column.isEmpty() ? ModelName() : column;
}

QString CHartPage::ModelName() const
{
    const QString name = m_module ? m_module->GetProfile().modelName : QString();
    return name.isEmpty() ? QStringLiteral("TavorDX") : name;
}

// With model "TavorDX", group "A" and name "B" the key is "TavorDX.A.B"; an empty group drops its
// dot too and gives "TavorDX.B". FieldName compares whole keys, so both sides must build them the
// same way.
QString CHartPage::DataKey(const QString& group, const QString& name) const
{
    return group.isEmpty() ? ModelName() + QLatin1Char('.') + name
                           : ModelName() + QLatin1Char('.') + group + QLatin1Char('.') + name;
}

// The cast also yields null when the module's application is of another type, so callers check the
// result and not just the module.
CTransmitterApp* CHartPage::GetTransmitterApp() const
{
    return m_module ? dynamic_cast<CTransmitterApp*>(m_module->GetApplication()) : nullptr;
}

QLabel* CHartPage::NewLabel(int id, const QString& text)
{
    auto* label = new QLabel(text, this);
    Platform::SetControlId(label, id);
    return label;
}

QLabel* CHartPage::NewHeading(int id, const QString& text)
{
    QLabel* label = NewLabel(id, text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

CHartEdit* CHartPage::NewEdit(int id, bool readOnly)
{
    auto* edit = new CHartEdit(this);
    edit->setReadOnly(readOnly);
    Platform::SetControlId(edit, id);
    return edit;
}

CHartComboBox* CHartPage::NewCombo(int id)
{
    auto* combo = new CHartComboBox(this);
    QSizePolicy policy = combo->sizePolicy();
    // Qt layouts give up the space of a hidden widget by default; without this the neighbouring
    // cells would shift whenever the combo box is hidden.
    policy.setRetainSizeWhenHidden(true);
    combo->setSizePolicy(policy);
    Platform::SetControlId(combo, id);
    return combo;
}

QGroupBox* CHartPage::NewGroup(int id, const QString& title)
{
    auto* group = new QGroupBox(title, this);
    Platform::SetControlId(group, id);
    return group;
}

QFrame* CHartPage::NewSeparator(int id)
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    Platform::SetControlId(line, id);
    return line;
}

void CHartPage::FillFromResourceTable(CHartComboBox* combo, int tableId)
{
    // Without an application or a combo box there is nothing to load from or fill, and the list
    // stays as it was.
    CTransmitterApp* app = GetTransmitterApp();
    if (!app || !combo)
        return;
    CHartDataTable table;
    table.LoadFromResource(app->GetResources(), tableId, app->GetLanguage(), FALSE);
    table.FillComboBox(combo);
}

void CHartPage::FillFromUnitTable(CHartComboBox* combo, const QString& table, const QString& condition)
{
    if (!combo || !m_module || !m_module->m_substanceDb)
        return;
    // The base condition keeps rows whose index field is not negative. A further condition is
    // joined with AND and narrows the choice; it needs its own brackets if it contains an OR,
    // which binds more weakly in SQL.
    QString where = QStringLiteral("[$TABLE].[$IDX_FIELD]>=0");
    if (!condition.isEmpty())
        where += QStringLiteral(" AND ") + condition;
    CHartDataTable units;
    LoadUnitTable(units, table, where);
    units.FillComboBox(combo);
}

BOOL CHartPage::LoadUnitTable(CHartDataTable& units, const QString& table, const QString& where, BOOL append,
                              const QString& idColumn)
{
    // The table is emptied before the database is checked, so a load that fails for lack of a
    // database leaves no old units behind. With append set, the earlier rows stay in either case.
    if (!append)
        units.Clear();
    if (!m_module || !m_module->m_substanceDb)
        return FALSE;
    return units.LoadFromDatabase(m_module->m_substanceDb->GetSession(), m_module->m_substanceDb, table, idColumn,
                                  DatabaseColumn(), QStringLiteral("Dimension"),
                                  where.isEmpty() ? QStringLiteral("[$TABLE].[$IDX_FIELD]>=0") : where, append);
}

void CHartPage::ShowControls(std::initializer_list<int> ids, bool show)
{
    for (int id : ids)
    {
        // An id the page does not have is skipped. A combo box goes through its own ShowWindow
        // instead of setVisible, because its read-only twin has to be taken into account.
        QWidget* widget = Platform::FindControl(this, id);
        if (auto* combo = qobject_cast<CHartComboBox*>(widget))
            combo->ShowWindow(show ? CHartComboBox::SW_SHOW : CHartComboBox::SW_HIDE);
        else if (widget)
            widget->setVisible(show);
    }
}

// The index must lie within the device list; with two devices 0 and 1 are accepted, while -1 and 2
// give null. The result points into the document, so it stays owned there and must not be kept
// across a change of the device list.
CTqsTransmitterData* CHartPage::CurrentDeviceValues()
{
    CTqsData* document = GetTqsData();
    if (!document || document->m_CurrentDevice < 0 || document->m_CurrentDevice >= document->m_Devices.size())
        return nullptr;
    return &document->m_Devices[document->m_CurrentDevice].Transmitter;
}

void CHartPage::RegisterControlClasses()
{
    // The initialiser of a static local runs once per process, so the first page registers the
    // classes and later pages pass straight through.
    static const bool registered = [] {
        Controls::RegisterControlClass(QStringLiteral("CHartEdit"), [](uint32_t style, const QString& caption, QWidget* parent) {
            auto* edit = new CHartEdit(parent);
            edit->setText(caption);
            // The template's read-only style bit becomes the state of the edit; the caption has
            // already been set as its text.
            edit->setReadOnly(style & WinStyle::ES_READONLY);
            return edit;
        });
        Controls::RegisterControlClass(QStringLiteral("CHartComboBox"),
                                       [](uint32_t, const QString&, QWidget* parent) { return new CHartComboBox(parent); });
        Controls::RegisterControlClass(QStringLiteral("CHartCheckButton"), [](uint32_t, const QString& caption, QWidget* parent) {
            return new CHartCheckButton(Platform::StripMnemonic(caption), parent);
        });
        return true;
    }();
    (void)registered;
}

void CHartPage::SetPageDescriptor(int pageNumber, int iconId)
{
    m_pageInfo.nCommandId = pageNumber;
    m_pageInfo.strText.clear();
    // The page number is set in any case; without an application, icon data or a readable image
    // hIcon keeps its former value.
    if (const CWinAppEx* app = GetAppEx(); app && app->GetResources().HasData(iconId))
    {
        QImage image;
        // The image is fitted into 32 by 16 pixels without distortion, so a square of 64 by 64
        // becomes 16 by 16.
        if (image.loadFromData(app->GetResources().LoadData(iconId)))
            m_pageInfo.hIcon = QIcon(QPixmap::fromImage(image.scaled(32, 16, Qt::KeepAspectRatio)));
    }
    m_pageInfo.bCheckGroup = 1;
    m_pageInfo.bDropDown = 0;
    m_pageInfo.bSeparator = 0;
}

CHartDriver* CHartPage::GetDriver() const { return m_module ? m_module->GetDriver() : nullptr; }

// The search covers the whole tree of children, so it also meets the twins in group boxes and
// panels. They are gathered first and left out of the result; the remaining widgets count if they
// are also a CHartControl.
QList<CHartControl*> CHartPage::HartControls() const
{
    QList<CHartControl*> controls;
    QList<QWidget*> twins;
    for (CHartComboBox* combo : findChildren<CHartComboBox*>())
        twins << combo->GetReadOnlyEdit();
    for (QWidget* widget : findChildren<QWidget*>())
        if (auto* control = dynamic_cast<CHartControl*>(widget); control && !twins.contains(widget))
            controls << control;
    return controls;
}

namespace
{
// Where a layout holds the widget (itself or in a layout inside it): in the grid cell of index
// when a grid holds it, else only found.
struct HartGridCell
{
    bool found = false;
    QGridLayout* grid = nullptr;
    int index = -1;
};

// Searches depth first and stops at the first hit. A null layout or an absent widget gives the
// default cell with found false and no grid.
HartGridCell FindGridCell(QLayout* layout, const QWidget* widget)
{
    for (int i = 0; layout && i < layout->count(); ++i)
    {
        QLayoutItem* item = layout->itemAt(i);
        HartGridCell cell;
        if (item->widget() == widget)
            cell.found = true;
        else if (item->layout())
            cell = FindGridCell(item->layout(), widget);
        if (!cell.found)
            continue;
        // The innermost grid around the widget wins. If the widget sits in a plain row layout that
        // is item 4 of a grid, the row reports it as found without a grid, and the grid then
        // returns its own index 4. Layouts further out pass that result on unchanged.
        if (!cell.grid)
            if (auto* grid = qobject_cast<QGridLayout*>(layout))
                return {true, grid, i};
        return cell;
    }
    return {};
}

// A control's text as a name: without its mnemonic and a closing colon.
QString HartPlainText(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    // The text is trimmed before this test so that blanks after the colon do not hide it, and
    // again afterwards for a blank before it: "&Form : " becomes "Form".
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}
} // namespace

// Looks up the control by its key, finds its grid cell and reads the labels around it. If several
// controls share the key, the last in the list is used. The heading and row label of a table take
// precedence over the label to the left.
QString CHartPage::FieldName(const QString& dataKey) const
{
    QWidget* field = nullptr;
    for (CHartControl* control : GetDataBoundControls())
        if (control->GetDataKey() == dataKey)
            field = dynamic_cast<QWidget*>(control);
    if (!field || !field->parentWidget())
        return QString();
    const HartGridCell cell = FindGridCell(field->parentWidget()->layout(), field);
    if (!cell.grid)
        return QString();
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    cell.grid->getItemPosition(cell.index, &row, &column, &rowSpan, &columnSpan);
    // A cell of a table: its column's heading and its row's label ("Q(soll) 3").
    if (row > 0)
        if (QLayoutItem* head = cell.grid->itemAtPosition(0, column))
            if (auto* heading = qobject_cast<QLabel*>(head->widget()); heading && !HartPlainText(heading->text()).isEmpty())
                for (int c = 0; c < cell.grid->columnCount(); ++c)
                    if (QLayoutItem* item = cell.grid->itemAtPosition(row, c))
                        if (auto* label = qobject_cast<QLabel*>(item->widget()); label && !HartPlainText(label->text()).isEmpty())
                            return HartPlainText(heading->text()) + QLatin1Char(' ') + HartPlainText(label->text());
    // Walks left from the field and takes the nearest label with a text, skipping blank labels and
    // other widgets. A label to the right of the field, such as a unit, is not considered.
    QString name;
    for (int c = column - 1; c >= 0 && name.isEmpty(); --c)
        if (QLayoutItem* item = cell.grid->itemAtPosition(row, c))
            if (auto* label = qobject_cast<QLabel*>(item->widget()))
                name = HartPlainText(label->text());
    if (name.isEmpty())
        return QString();
    // The nearest group box decides, even when it has no title; boxes further out are not asked.
    // The walk ends at the page itself.
    for (QWidget* parent = field->parentWidget(); parent && parent != this; parent = parent->parentWidget())
        if (auto* group = qobject_cast<QGroupBox*>(parent))
        {
            if (const QString title = HartPlainText(group->title()); !title.isEmpty())
                name += QStringLiteral(" (") + title + QLatin1Char(')');
            break;
        }
    return name;
}

// The language argument is not used; the title is looked up through its text id.
QString CHartPage::GetPageName(const QString&) { return HartText(m_titleId); }

CTqsData* CHartPage::GetTqsData() { return m_module ? m_module->m_hostData : nullptr; }

bool CHartPage::OnInitDialog()
{
    // Translation comes before the measuring below, since the widths must fit the translated
    // texts.
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(GetDialogId(), this);
    // A translated label keeps room for the whole of its text: the advance of its widest line, or
    // its glyphs where an overhanging last letter reaches further.
    for (QLabel* label : findChildren<QLabel*>())
        if (!label->wordWrap())
        {
            const QFontMetrics metrics = label->fontMetrics();
            int width = 0;
            // Each line is measured by itself, so a label with lines of 40 and 60 pixels needs 60
            // and not their sum.
            for (const QString& line : label->text().split(QLatin1Char('\n')))
                width = std::max({width, metrics.horizontalAdvance(line), metrics.boundingRect(line).width()});
            label->setMinimumWidth(width);
        }
    // The twin lives beside its combo box, also inside a group box or panel of the layout.
    for (CHartComboBox* combo : findChildren<CHartComboBox*>())
        combo->CreateReadOnlyEdit(combo->parentWidget() ? combo->parentWidget() : this);
    // A page placed from a template anchors its lines; in a page with a layout they stretch anyway.
    if (!layout())
        for (int id : {IDC_SEPARATOR_1, IDC_SEPARATOR_2})
            if (QWidget* line = Platform::FindControl(this, id))
                AddAnchor(line, Controls::TOP_LEFT, Controls::TOP_RIGHT);
    FillComboBoxes();
    // The twins exist by now and the tip window is created before its address goes to the
    // controls. HartControls leaves the twins out, so they get no tips or translator from this
    // loop.
    m_toolTip.Create(this);
    for (CHartControl* control : HartControls())
    {
        control->SetToolTip(&m_toolTip);
        control->SetTranslator(GetAppEx());
    }
    const HartTextIds& ids = GetHartTextIds();
    SetReadErrorFormat(HartText(ids.readError));
    SetWriteErrorFormat(HartText(ids.writeError));
    SetGuiParent(parentWidget());
    // BindDataControls starts from an empty list, so a repeated set-up does not pile up entries.
    ClearDataBoundControls();
    BindDataControls();
    SetEditFilters();
    return true;
}

void CHartPage::MapCommandFields()
{
    // Read and write lists that do not match are not mapped at all: an error tone sounds and the
    // bindings stay as they were.
    if (!ListsMatch())
    {
        Controls::MessageBeep(MB_ICONERROR);
        return;
    }
    for (const bool readList : {true, false})
    {
        // The counter starts afresh for each list, and a new number begins at 0. For the commands
        // 48, 3, 48 the occurrences passed on are 0, 0 and 1.
        std::map<int, int> occurrences;
        const int count = readList ? GetReadCount() : GetWriteCount();
        for (int i = 0; i < count; ++i)
        {
            CHartCommand* command = readList ? GetReadCommand(i) : GetWriteCommand(i);
            HartBindingList* bindings = readList ? GetReadBindings(i) : GetWriteBindings(i);
            if (!command || !bindings)
                continue;
            // Emptied first, because BindCommandFields appends and a second mapping would
            // otherwise double the bindings.
            bindings->clear();
            BindCommandFields(*command, *bindings, readList, occurrences[command->number]++);
        }
    }
}

void CHartPage::BindCommandFields(CHartCommand&, HartBindingList&, bool, int) {}

// For occurrence 1 the index is 2: a read copy gets it set directly in the command, a write copy
// gets a binding with the text "2". The read index is cast to a byte, so occurrences up to 254
// fit.
void CHartPage::BindRequestIndex(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence,
                                 const QString& indexField)
{
    if (readList)
        command.SetInt8(indexField, static_cast<BYTE>(occurrence + 1));
    else
        BindFixed(bindings, indexField, QString::asprintf("%d", occurrence + 1));
}

void CHartPage::Bind(HartBindingList& bindings, CHartControl* control, const QString& fieldName, int keepEditable)
{
    bindings.push_back({control, QString(), fieldName, keepEditable});
}

// The null control marks a fixed value; ControlsWrittenBy skips such bindings.
void CHartPage::BindFixed(HartBindingList& bindings, const QString& fieldName, const QString& value)
{
    bindings.push_back({nullptr, value, fieldName, 0});
}

int CHartPage::setData()
{
    if (!m_module)
        return FALSE;
    LoadToGui(GetTqsData());
    // The access level follows the load, so that it acts on a page that already shows the new
    // values.
    ApplyAccessLevel(GetTqsData(), this);
    return TRUE;
}

// The counterpart of setData: it collects the values of the controls into the document and returns
// FALSE without a module.
int CHartPage::getData()
{
    if (!m_module)
        return FALSE;
    SaveToData(GetTqsData());
    return TRUE;
}

LRESULT CHartPage::OnEnterDialog(WPARAM wParam, LPARAM lParam)
{
    CDialogPage::OnEnterDialog(wParam, lParam);
    // A page without a driver starts nothing and shows no message. If the start fails, the user is
    // told, but the page is still entered.
    if (CHartDriver* driver = GetDriver(); driver && !StartTimerCommand(this, driver, __LINE__, TRACE_FILE))
    {
        const HartTextIds& ids = GetHartTextIds();
        XMessageBox(this, HartText(ids.noCyclicData), HartText(ids.error), MB_OK | MB_ICONERROR);
    }
    return 0;
}

// Ends what OnEnterDialog started, after the base class has handled the leaving.
LRESULT CHartPage::OnLeaveDialog(WPARAM wParam, LPARAM lParam)
{
    CDialogPage::OnLeaveDialog(wParam, lParam);
    if (CHartDriver* driver = GetDriver())
        StopTimerCommand(driver, __LINE__, TRACE_FILE);
    return 0;
}

// The result is FALSE in every case, so a write can return this call directly.
BOOL CHartPage::RefuseUnreadWrite()
{
    const HartTextIds& ids = GetHartTextIds();
    XMessageBox(this, HartText(ids.deviceNotRead), HartText(ids.error), MB_OK | MB_ICONERROR);
    return FALSE;
}

LRESULT CHartPage::OnAfterDataLoaded(WPARAM, LPARAM)
{
    // What a transfer held back belonged to the record before.
    if (m_module)
        m_module->ForgetNotCalculated();
    // The status marks belong to the values shown so far, so they are cleared before setData
    // brings in the new ones.
    ClearControlStatus();
    setData();
    return 0;
}

// Takes the same steps as OnAfterDataLoaded, since held-back values and marks of the former record
// mean nothing for a new one.
LRESULT CHartPage::OnDataNew(WPARAM, LPARAM)
{
    if (m_module)
        m_module->ForgetNotCalculated();
    ClearControlStatus();
    setData();
    return 0;
}

// Commands are compared by address, not by number, so of several copies of one command just the
// given one counts. The bindings must have been filled by MapCommandFields before. A control bound
// to two fields appears twice, and a null command gives an empty list.
std::vector<CHartControl*> CHartPage::ControlsWrittenBy(const CHartCommand* command)
{
    std::vector<CHartControl*> controls;
    for (int i = 0; i < GetWriteCount(); ++i)
        if (command && GetWriteCommand(i) == command)
            if (const HartBindingList* bindings = GetWriteBindings(i))
                for (const HartControlBinding& binding : *bindings)
                    if (binding.control)
                        controls.push_back(binding.control);
    return controls;
}
