/*
 * Lists the document's calculations and runs the commands that select, add, rename and delete
 * them. Activating a row and the context menu do not act directly: they post a page command to the
 * page itself, which comes back through the message map to OnCommand. The row position equals the
 * index in m_Calculations, so setData must rebuild the list after a change. Before the current
 * calculation changes or is copied, the active page is written into the document, so that values
 * just typed are not lost.
 */
#include "PageCalculation.h"

#include "MainWindowMessages.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "RenameConversionDlg.h"
#include "Resource.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

using namespace Controls;

namespace
{
constexpr int IDS_CALCULATION_NAME = 155;       // "Name"
constexpr int IDS_CALCULATION_NEW = 156;        // "Neue Umrechnung..."
constexpr int IDS_CALCULATION_NUMBER = 167;     // "Nummer"
constexpr int IDS_CALCULATION_DEFAULT = 230;    // "Umrechnung Nr. %d"
constexpr int IDS_CALCULATION_RENAME = 312;     // "Umrechnung umbenennen"
constexpr int IDS_CALCULATION_DELETE = 313;     // "Umrechnung löschen"
constexpr int IDS_CALCULATION_DELETE_ASK = 314; // "Wollen Sie die ausgewählte Umrechnung wirklich löschen?"
constexpr int IDS_CALCULATION_SELECT = 315;     // "Umrechnung auswählen"
const QSize kPageCalculationSize(269, 155);
} // namespace

CPageCalculation::CPageCalculation(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageCalculation")), m_pData(g_data)
{
    resize(CDialogUnits(font()).ToPixels(kPageCalculationSize));
    m_pList = new QTreeWidget(this);
    Platform::SetControlId(m_pList, IDC_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setItemsExpandable(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    PlaceControl(m_pList, CDialogUnits(font()).ToPixels(QRect(7, 7, 255, 141)));
    connect(m_pList, &QTreeWidget::itemActivated, this, [this] { OnItemActivated(); });
    connect(m_pList, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { OnRightClick(position); });
    // The result of OnCommand is dropped here: the sender gets 0 whether or not the command was
    // handled.
    m_messageMap.On(MainWindowMessage::PageCommand(), [this](WPARAM id, LPARAM argument) {
        OnCommand(static_cast<UINT>(id), argument);
        return LRESULT(0);
    });
}

CPageCalculation::~CPageCalculation() = default;

// The built-in German text stands in when there is no application object or its string is empty.
QString CPageCalculation::Text(int id, const char* fallback) const
{
    const CWinAppEx* app = GetAppEx();
    const QString text = app ? app->GetString(id) : QString();
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

bool CPageCalculation::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    m_pList->setHeaderLabels({Text(IDS_CALCULATION_NUMBER, "Nummer"), Text(IDS_CALCULATION_NAME, "Name")});
    m_pList->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    const CDialogUnits units(font());
    m_pList->header()->resizeSection(0, units.XToPixels(100) * 3 / 4);
    AddAnchor(m_pList, TOP_LEFT, BOTTOM_RIGHT);
    SetDialogKeys(this, EnterActsAsTab | SwallowEscape);
    return true;
}

// Rebuilds the rows in the order of m_Calculations and marks the current one. If
// m_CurrentCalculation is out of range, no row is marked here; without a document the list stays
// empty.
int CPageCalculation::setData()
{
    m_pList->clear();
    if (!m_pData)
        return 1;
    for (int i = 0; i < m_pData->m_Calculations.size(); ++i)
    {
        auto* item = new QTreeWidgetItem(m_pList, {QString::asprintf("%d", i), m_pData->m_Calculations[i].Name});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    }
    const int current = m_pData->m_CurrentCalculation;
    if (current >= 0 && current < m_pList->topLevelItemCount())
    {
        m_pList->setCurrentItem(m_pList->topLevelItem(current));
        m_pList->topLevelItem(current)->setSelected(true);
    }
    return 1;
}

// Gives the row that rename and delete work on, or -1 when the list has no current item. This can
// differ from the document's current calculation, since a click moves the mark without selecting
// the calculation.
int CPageCalculation::SelectionMark() const
{
    QTreeWidgetItem* item = m_pList->currentItem();
    return item ? m_pList->indexOfTopLevelItem(item) : -1;
}

// Offers only what makes sense for the row. With two calculations and number 0 current, row 1 gets
// new, rename, select and delete, row 0 the same without select; a single calculation gets new and
// rename, and the space below the rows gets new alone.
QList<CPageCalculation::MenuEntry> CPageCalculation::ContextMenuEntries(int row) const
{
    QList<MenuEntry> entries{{ID_NEW_CALCULATION, Text(IDS_CALCULATION_NEW, "Neue Umrechnung...")}};
    if (!m_pData || row < 0 || row >= m_pList->topLevelItemCount())
        return entries;
    entries.append({ID_RENAME_CALCULATION, Text(IDS_CALCULATION_RENAME, "Umrechnung umbenennen")});
    if (row != m_pData->m_CurrentCalculation)
        entries.append({ID_SELECT_CALCULATION, Text(IDS_CALCULATION_SELECT, "Umrechnung auswählen")});
    if (m_pData->m_Calculations.size() > 1)
        entries.append({ID_DELETE_CALCULATION, Text(IDS_CALCULATION_DELETE, "Umrechnung löschen")});
    return entries;
}

// The command is posted, so the rename dialog opens after the list has finished handling the
// activation.
void CPageCalculation::OnItemActivated()
{
    const int row = SelectionMark();
    if (m_pData && row >= 0 && row < m_pData->m_Calculations.size())
        Platform::PostMessage(this, MainWindowMessage::PageCommand(), ID_RENAME_CALCULATION, 0);
}

void CPageCalculation::OnRightClick(const QPoint& position)
{
    QTreeWidgetItem* item = m_pList->itemAt(position);
    const int row = item ? m_pList->indexOfTopLevelItem(item) : -1;
    // The selection mark moves to the clicked row.
    if (item)
        m_pList->setCurrentItem(item);
    // The mark was moved before the menu opens because rename and delete carry no row of their
    // own: they ask SelectionMark when the posted command arrives.
    QMenu menu(this);
    for (const MenuEntry& entry : ContextMenuEntries(row))
    {
        QAction* action = menu.addAction(entry.text);
        Platform::SetControlId(action, static_cast<int>(entry.id));
        const LPARAM argument = entry.id == ID_SELECT_CALCULATION ? row : 0;
        // The entry is captured by value, as the list it comes from is gone once the loop ends,
        // while the action can fire later in exec.
        connect(action, &QAction::triggered, this, [this, entry, argument] {
            Platform::PostMessage(this, MainWindowMessage::PageCommand(), entry.id, argument);
        });
    }
    menu.exec(m_pList->viewport()->mapToGlobal(position));
}

bool CPageCalculation::OnCommand(UINT id, LPARAM argument)
{
    switch (id)
    {
    case ID_SELECT_CALCULATION:
        SelectCalculation(static_cast<int>(argument));
        return true;
    case ID_NEW_CALCULATION:
        AddCalculation();
        return true;
    case ID_RENAME_CALCULATION:
        return RenameCalculation();
    case ID_DELETE_CALCULATION:
        return DeleteCalculation();
    default:
        return false;
    }
}

void CPageCalculation::UpdateActivePage(int toControls)
{
    if (CMirentol32App* app = GetMirentol32App(); app && app->m_pMainDlg)
        app->m_pMainDlg->UpdatePageData(toControls, nullptr);
}

void CPageCalculation::RefreshStatusBar()
{
    if (CMirentol32App* app = GetMirentol32App(); app && app->m_pMainDlg)
        MainWindowMessage::PostStatusRefresh(app->m_pMainDlg);
}

// The order matters: the active page is stored while the old calculation is still current, then
// the index moves, then the page is filled from the new one. Moving the index first would write
// the old page's values into the new calculation. An index out of range changes nothing.
void CPageCalculation::SelectCalculation(int index)
{
    if (!m_pData || index < 0 || index >= m_pData->m_Calculations.size())
        return;
    UpdateActivePage(0);
    m_pData->m_CurrentCalculation = index;
    m_logger.Info("calculation %d is current", index);
    RefreshStatusBar();
    setData();
    UpdateActivePage(1);
}

// Adds a calculation that starts with the substance and flow data of the current one. Storing the
// active page first makes the copy include what was just typed.
void CPageCalculation::AddCalculation()
{
    if (!m_pData)
        return;
    UpdateActivePage(0);
    const int base = m_pData->m_CurrentCalculation;
    const int n = m_pData->AddCalculation(nullptr);
    // This reference is taken after the list has grown, so growing cannot leave it pointing at a
    // moved element.
    CalculationData& added = m_pData->m_Calculations[n];
    // The name counts from 1: the calculation at index 1 is called "Umrechnung Nr. 2". The
    // placeholder is replaced as text, so a translation without %d is taken as it is.
    added.Name = Text(IDS_CALCULATION_DEFAULT, "Umrechnung Nr. %d").replace(QLatin1String("%d"), QString::number(n + 1));
    if (base >= 0 && base < m_pData->m_Calculations.size() && base != n)
    {
        const CalculationData& source = m_pData->m_Calculations[base];
        for (int i = 0; i < 2; ++i)
        {
            CopySubstanceData(&added.Substance[i], source.Substance[i]);
            CopyFlowData(&added.Flow[i], source.Flow[i]);
        }
    }
    m_logger.Info("calculation %d added from calculation %d", n, base);
    // The new calculation becomes current when this command arrives. Until then setData shows the
    // new row with the old calculation still marked.
    Platform::PostMessage(this, MainWindowMessage::PageCommand(), ID_SELECT_CALCULATION, n);
    setData();
}

bool CPageCalculation::RenameCalculation()
{
    const int row = SelectionMark();
    if (!m_pData || row < 0 || row >= m_pData->m_Calculations.size())
        return false;
    // The dialog works on a copy of the name, so cancelling leaves the calculation as it was. The
    // command counts as handled either way.
    CRenameConversionDlg dialog(this);
    dialog.m_strName = m_pData->m_Calculations[row].Name;
    if (dialog.DoModal() == 1)
    {
        m_pData->m_Calculations[row].Name = dialog.m_strName;
        setData();
        RefreshStatusBar();
    }
    return true;
}

// Returns false when no valid row is marked, and true in the other cases, also when the operator
// says no or the only calculation is kept.
bool CPageCalculation::DeleteCalculation()
{
    const int row = SelectionMark();
    if (!m_pData || row < 0 || row >= m_pData->m_Calculations.size())
        return false;
    // The last calculation stays: a document always has one.
    if (m_pData->m_Calculations.size() < 2)
        return true;
    CMirentol32App* app = GetMirentol32App();
    const QString question = Text(IDS_CALCULATION_DELETE_ASK, "Wollen Sie die ausgewählte Umrechnung wirklich löschen?");
    const uint32_t answer = app ? app->AppMessageBox(question, MB_YESNO | MB_ICONQUESTION)
                                : XMessageBox(this, question, QString(), MB_YESNO | MB_ICONQUESTION);
    // Only the low 16 bits are compared with the button id, so further bits in the answer do not
    // turn a yes into a no.
    if ((answer & 0xFFFF) == IDYES)
    {
        m_pData->RemoveCalculation(row);
        m_logger.Info("calculation %d deleted", row);
        setData();
        RefreshStatusBar();
    }
    return true;
}
