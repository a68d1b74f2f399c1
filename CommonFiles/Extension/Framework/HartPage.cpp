#include "HartPage.h"

#include "DialogTemplate.h"
#include "HartCheckButton.h"
#include "HartComboBox.h"
#include "HartDeviceModule.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "MessageBeep.h"
#include "WinStyles.h"
#include "XMessageBox.h"
#include "WinAppEx.h"

#include <QImage>
#include <QPixmap>

#include <map>

CHartPage::CHartPage(int dialogId, CHartDeviceModule* module, QWidget* parent)
    : CDialogPage(dialogId, parent), m_module(module)
{
    RegisterControlClasses();
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);
}

CHartPage::~CHartPage() = default;

void CHartPage::RegisterControlClasses()
{
    static const bool registered = [] {
        Controls::RegisterControlClass(QStringLiteral("CHartEdit"), [](uint32_t style, const QString& caption, QWidget* parent) {
            auto* edit = new CHartEdit(parent);
            edit->setText(caption);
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
    if (const CWinAppEx* app = GetAppEx(); app && app->GetResources().HasData(iconId))
    {
        QImage image;
        if (image.loadFromData(app->GetResources().LoadData(iconId)))
            m_pageInfo.hIcon = QIcon(QPixmap::fromImage(image.scaled(32, 16, Qt::KeepAspectRatio)));
    }
    m_pageInfo.bCheckGroup = 1;
    m_pageInfo.bDropDown = 0;
    m_pageInfo.bSeparator = 0;
}

CHartDriver* CHartPage::GetDriver() const { return m_module ? m_module->GetDriver() : nullptr; }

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

QString CHartPage::GetPageName(const QString&) { return HartText(m_titleId); }

CTqsData* CHartPage::GetTqsData() { return m_module ? m_module->m_hostData : nullptr; }

bool CHartPage::OnInitDialog()
{
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(GetDialogId(), this);
    for (CHartComboBox* combo : findChildren<CHartComboBox*>())
        combo->CreateReadOnlyEdit(this);
    for (int id : {IDC_SEPARATOR_1, IDC_SEPARATOR_2})
        if (QWidget* line = Platform::FindControl(this, id))
            AddAnchor(line, Controls::TOP_LEFT, Controls::TOP_RIGHT);
    FillComboBoxes();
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
    ClearDataBoundControls();
    BindDataControls();
    SetEditFilters();
    return true;
}

void CHartPage::MapCommandFields()
{
    if (!ListsMatch())
    {
        Controls::MessageBeep(MB_ICONERROR);
        return;
    }
    for (const bool readList : {true, false})
    {
        std::map<int, int> occurrences;
        const int count = readList ? GetReadCount() : GetWriteCount();
        for (int i = 0; i < count; ++i)
        {
            CHartCommand* command = readList ? GetReadCommand(i) : GetWriteCommand(i);
            HartBindingList* bindings = readList ? GetReadBindings(i) : GetWriteBindings(i);
            if (!command || !bindings)
                continue;
            bindings->clear();
            BindCommandFields(*command, *bindings, readList, occurrences[command->number]++);
        }
    }
}

void CHartPage::BindCommandFields(CHartCommand&, HartBindingList&, bool, int) {}

void CHartPage::Bind(HartBindingList& bindings, CHartControl* control, const QString& fieldName, int keepEditable)
{
    bindings.push_back({control, QString(), fieldName, keepEditable});
}

void CHartPage::BindFixed(HartBindingList& bindings, const QString& fieldName, const QString& value)
{
    bindings.push_back({nullptr, value, fieldName, 0});
}

int CHartPage::setData()
{
    if (!m_module)
        return FALSE;
    LoadToGui(GetTqsData());
    ApplyAccessLevel(GetTqsData(), this);
    return TRUE;
}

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
    if (CHartDriver* driver = GetDriver(); driver && !StartTimerCommand(this, driver, __LINE__, TRACE_FILE))
    {
        const HartTextIds& ids = GetHartTextIds();
        XMessageBox(this, HartText(ids.noCyclicData), HartText(ids.error), MB_OK | MB_ICONERROR);
    }
    return 0;
}

LRESULT CHartPage::OnLeaveDialog(WPARAM wParam, LPARAM lParam)
{
    CDialogPage::OnLeaveDialog(wParam, lParam);
    if (CHartDriver* driver = GetDriver())
        StopTimerCommand(driver, __LINE__, TRACE_FILE);
    return 0;
}

LRESULT CHartPage::OnAfterDataLoaded(WPARAM, LPARAM)
{
    ClearControlStatus();
    setData();
    return 0;
}

LRESULT CHartPage::OnDataNew(WPARAM, LPARAM)
{
    ClearControlStatus();
    setData();
    return 0;
}
