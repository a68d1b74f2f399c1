/*
 * Lists the output devices and shows the settings dialog of the one selected. OnInitDialog builds
 * the list and all five dialogs once; after that a selection runs from OnItemChanged through
 * ConfigOf to ShowConfig, which swaps dialogs by leave and enter messages. List and dialogs are
 * linked by string ids, with ScaleOutputDevices::All and m_configs read in parallel by index.
 * Whenever code moves the list selection, the list's signals are blocked, so that ShowConfig is
 * not entered again.
 */
#include "PageScaleConfig.h"

#include "ProcessObjects.h"
#include "ProgramSettings.h"
#include "PageMessages.h"
#include "RegisteredMessages.h"
#include "ScaleRendererEpsConfigDlg.h"
#include "ScaleRendererFobaConfigDlg.h"
#include "ScaleRendererGdiConfigDlg.h"
#include "ScaleRendererHpglConfigDlg.h"
#include "ScaleRendererMarkUsConfigDlg.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidget>

using Controls::BOTTOM_LEFT;
using Controls::BOTTOM_RIGHT;
using Controls::DialogItem;
using Controls::TOP_LEFT;

namespace
{
// clang-format off
const DialogItem kPageScaleConfigTemplate[] = {
    {"STATIC", CPageScaleConfig::IDC_PANEL, nullptr, 108, 4, 475, 295, 0},
};
// clang-format on
const QRect kPageScaleConfigListRect(4, 4, 100, 295);
const QSize kPageScaleConfigSize(587, 303);
} // namespace

CPageScaleConfig::CPageScaleConfig(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageScaleConfig")),
      m_pSettings(g_settings)
{
    const Controls::CDialogUnits units(font());
    resize(units.ToPixels(kPageScaleConfigSize));
    m_list = new QTreeWidget(this);
    Platform::SetControlId(m_list, IDC_OUTPUT_LIST);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setGeometry(units.ToPixels(kPageScaleConfigListRect));
    CreateControls(kPageScaleConfigTemplate);
    // The panel is never shown; it only supplies the rectangle and the anchors for the settings
    // dialogs laid over it.
    if (QWidget* panel = Platform::FindControl(this, IDC_PANEL))
        panel->hide();
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { OnItemChanged(); });
}

CPageScaleConfig::~CPageScaleConfig()
{
    // The shown dialog must get its leave message before the loop deletes it. The dialogs are also
    // Qt children of this page; deleting one removes it from its parent, so the base class does
    // not delete it a second time.
    ShowConfig(nullptr);
    for (CScaleRendererConfigDlg*& config : m_configs)
    {
        delete config;
        config = nullptr;
    }
}

void CPageScaleConfig::closeEvent(QCloseEvent* event)
{
    ShowConfig(nullptr);
    CDialogPage::closeEvent(event);
}

bool CPageScaleConfig::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);
    AddAnchor(m_list, TOP_LEFT, BOTTOM_LEFT);
    AddAnchor(IDC_PANEL, TOP_LEFT, BOTTOM_RIGHT);
    CWinAppEx* app = GetAppEx();
    auto text = [app](int id) { return app ? app->GetString(id) : QString(); };
    m_list->clear();
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({text(178)});
    m_list->header()->setStretchLastSection(true);
    {
        // Filling the list can change the current item, which would reach OnItemChanged before any
        // dialog exists.
        const QSignalBlocker block(m_list);
        for (int id : ScaleOutputDevices::Offered(m_pSettings))
        {
            // The item carries its string id because Offered decides which devices are listed: a
            // row number need not be an index into m_configs.
            auto* item = new QTreeWidgetItem(m_list, {text(id)});
            item->setData(0, Qt::UserRole, id);
        }
        m_list->setCurrentItem(nullptr);
    }
    QWidget* panel = Platform::FindControl(this, IDC_PANEL);
    const QRect area = panel ? panel->geometry() : QRect();
    // The slots must keep the order of ScaleOutputDevices::All, since StringIdOf and ConfigOf pair
    // m_configs[i] with All[i]. A dialog in another slot would open under the wrong list entry.
    m_configs[0] = new CScaleRendererGdiConfigDlg(m_pSettings, this);
    m_configs[1] = new CScaleRendererFobaConfigDlg(m_pSettings, this);
    m_configs[2] = new CScaleRendererEpsConfigDlg(m_pSettings, this);
    m_configs[3] = new CScaleRendererHpglConfigDlg(m_pSettings, this);
    m_configs[4] = new CScaleRendererMarkUsConfigDlg(m_pSettings, this);
    for (CScaleRendererConfigDlg* config : m_configs)
    {
        config->Create();
        config->setGeometry(area);
        config->hide();
        AddAnchor(config, TOP_LEFT, BOTTOM_RIGHT);
    }
    ShowConfig(nullptr);
    return true;
}

// Gives 0 for null or an unknown dialog, which SelectListItem takes as "leave the selection
// alone".
int CPageScaleConfig::StringIdOf(const CDialogPage* config) const
{
    for (int i = 0; i < 5; ++i)
        if (config && m_configs[i] == config)
            return ScaleOutputDevices::All[i];
    return 0;
}

CDialogPage* CPageScaleConfig::ConfigOf(int stringId) const
{
    for (int i = 0; i < 5; ++i)
        if (ScaleOutputDevices::All[i] == stringId)
            return m_configs[i];
    return nullptr;
}

void CPageScaleConfig::SelectListItem(CDialogPage* config)
{
    const int id = StringIdOf(config);
    if (id == 0)
        return;
    // ShowConfig calls this to put the selection back after a refusal; without the blocker that
    // would raise currentItemChanged and start another page switch.
    const QSignalBlocker block(m_list);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
            m_list->setCurrentItem(m_list->topLevelItem(i));
}

void CPageScaleConfig::OnItemChanged()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    if (CDialogPage* config = ConfigOf(item->data(0, Qt::UserRole).toInt()))
        ShowConfig(config);
}

void CPageScaleConfig::ShowConfig(CDialogPage* config)
{
    if (config == m_currentConfig)
        return;
    CDialogPage* old = m_currentConfig;
    // A non-zero answer refuses the switch: the old dialog stays, and the list, which already
    // points to the new device, is set back to it.
    if (old && Platform::SendMessage(old, PageMessage::Leave(), 0, 0) != 0)
    {
        SelectListItem(old);
        return;
    }
    if (!config)
    {
        if (old)
            old->hide();
        m_currentConfig = nullptr;
        return;
    }
    // The old dialog is hidden only after the new one has accepted, so a refusal never leaves the
    // panel area empty if a dialog was shown before.
    if (Platform::SendMessage(config, PageMessage::Enter(), 0, 0) != 0)
    {
        SelectListItem(old);
        return;
    }
    if (old)
        old->hide();
    config->show();
    config->setFocus();
    m_currentConfig = config;
    SelectListItem(config);
}

int CPageScaleConfig::setData()
{
    if (!m_currentConfig)
        return TRUE;
    return m_currentConfig->setData();
}

int CPageScaleConfig::getData() { return TRUE; }

void CPageScaleConfig::OnPageLeft()
{
    // The answer is ignored and m_currentConfig stays set, so the same dialog is still chosen when
    // the page is shown again.
    if (m_currentConfig)
        Platform::SendMessage(m_currentConfig, PageMessage::Leave(), 0, 0);
}
