// The main window's pages: switching, page data, refreshing after new data, the menu state and the
// window title.
#include "Mirentol32Dlg.h"

#include "ExternalProgramList.h"
#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"
#include "Resource.h"

#include "NormValues.h"
#include "PageMessages.h"
#include "ProgramSettings.h"
#include "ThreadDialog.h"
#include "TqsData.h"
#include "XMessageBox.h"

#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace
{
constexpr int IDS_PAGES_LOAD_FAILED = 102;      // "Die Daten konnten nicht geladen werden."
constexpr int IDS_PAGES_EXTERNAL_PROGRAMS = 151; // "&Externe Programme"
constexpr int IDS_PAGES_FUNCTIONS = 240;         // "&Funktionen"
constexpr int IDS_PAGES_CHANGE_LOG = 396;        // "Historie der Programmänderungen"

// Commands of menu 48 that the menu state touches.
constexpr UINT ID_PAGES_READ_RECORD = 32770;
constexpr UINT ID_PAGES_SAVE_RECORD = 32771;
constexpr UINT ID_PAGES_NEW_ORDER_FROM_EXISTING = 32801;
constexpr UINT ID_PAGES_DELETE_RECORD = 32783;
constexpr UINT ID_PAGES_SERIES_PRINT = 32795;
constexpr UINT ID_PAGES_RUN_SQL_SCRIPT = 32810;
constexpr UINT ID_PAGES_SCALE_TRANSMITTER_DONE = 32789;
constexpr UINT ID_PAGES_SCALE_TRANSMITTER_CONVERSION = 32790;
constexpr UINT ID_PAGES_EMAIL_SUPPORT = 32797;
constexpr UINT ID_PAGES_SHOW_CHANGE_LOG = 33204;

QString PagesText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }

// The first action of the menu (or of its popups) carrying the command.
QAction* FindMenuCommand(QMenu* menu, UINT id)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
    {
        if (QMenu* popup = action->menu())
        {
            if (QAction* found = FindMenuCommand(popup, id))
                return found;
        }
        else if (static_cast<UINT>(Platform::GetControlId(action)) == id && Platform::HasControlId(action))
        {
            return action;
        }
    }
    return nullptr;
}

// Menu entries leave their menus at once and are deleted once the event being handled is done: the
// command that rebuilds the menu may have come from one of them, whose menu is still at work.
void DropAction(QAction* action)
{
    if (!action)
        return;
    for (QObject* holder : action->associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(holder))
            widget->removeAction(action);
    action->deleteLater();
}

void RemoveMenuCommand(QMenu* menu, UINT id) { DropAction(FindMenuCommand(menu, id)); }

void EnableMenuCommand(QMenu* menu, UINT id, bool enable)
{
    if (QAction* action = FindMenuCommand(menu, id))
        action->setEnabled(enable);
}

// The first top-level popup whose title is the text; removed and deleted.
void RemoveTopLevelPopup(QMenuBar* bar, const QString& title)
{
    for (QAction* action : bar->actions())
        if (action->menu() && action->text() == title)
        {
            QMenu* popup = action->menu();
            bar->removeAction(action);
            popup->deleteLater();
            return;
        }
}
} // namespace

// ---- Switching --------------------------------------------------------------------------------------

void CMirentol32Dlg::ActivatePage(CDialogPage* page) { SwitchToPage(page); }

bool CMirentol32Dlg::SwitchToPage(CDialogPage* page, LPARAM leave)
{
    // The substance page is left and entered again when the operator goes between its two entries.
    if (page == m_pActivePage && page != &m_pageSubstance)
        return true;
    CDialogPage* old = m_pActivePage;
    if (old && Platform::SendMessage(old, PageMessage::Leave(), 0, leave) != 0)
    {
        m_logger.Debug("%s[%d] page %d refuses to be left", TRACE_FILE, __LINE__, old->GetDialogId());
        SyncToolBar();
        return false;
    }
    CMirentol32App* app = GetMirentol32App();
    if (old && app)
        app->NotePageLeft();
    m_pActivePage = page;
    if (!page)
    {
        if (old)
            old->hide();
        if (IsTransmitterPage(old))
            RetestProductionDb();
        return true;
    }
    if (Platform::SendMessage(page, PageMessage::Enter()) != 0)
    {
        // The old page, whose entries are stored, stays shown and active.
        m_logger.Debug("%s[%d] page %d refuses to be entered", TRACE_FILE, __LINE__, page->GetDialogId());
        m_pActivePage = old;
        SyncToolBar();
        return false;
    }
    if (old && old != page)
        old->hide();
    page->show();
    page->setFocus();
    if (app)
        app->NotePageEntered();
    SyncToolBar();
    if (IsTransmitterPage(old) || IsTransmitterPage(page))
        RetestProductionDb();
    // The automation dialog waits for the switch to be complete.
    CThreadDialog::PostToAllThreadDialogs(MessageId(MirentolMessage::UpdatedActiveDialog), 0, 0);
    return true;
}

void CMirentol32Dlg::SyncToolBar()
{
    for (const DynamicToolBarButton& button : std::as_const(m_toolBarButtons))
        if (button.pData && button.pData == m_pActivePage)
        {
            int id = button.nCommandId;
            if (m_pActivePage == &m_pageSubstance)
                id += MainWindowPages::GetRequestedSubstance(m_pageSubstance);
            m_toolBar.CheckButton(id, TRUE);
            return;
        }
}

void CMirentol32Dlg::UpdatePageData(int toControls, CDialogPage* page)
{
    if (!page)
        page = m_pActivePage;
    if (!page)
        return;
    if (toControls)
        page->setData();
    else
        page->getData();
}

void CMirentol32Dlg::TakeDocumentEntries()
{
    if (m_pActivePage && m_pActivePage != &m_pageConfig)
        m_pActivePage->getData();
}

QList<CDialogPage*> CMirentol32Dlg::PagesInButtonOrder() const
{
    QList<CDialogPage*> pages;
    for (const DynamicToolBarButton& button : m_toolBarButtons)
        if (auto* page = static_cast<CDialogPage*>(button.pData); page && !pages.contains(page))
            pages.append(page);
    return pages;
}

void CMirentol32Dlg::BroadcastToPages(UINT message, int post)
{
    if (message == 0)
        return;
    for (CDialogPage* page : PagesInButtonOrder())
    {
        if (post)
            Platform::PostMessage(page, message, 0, 0);
        else
            Platform::SendMessage(page, message, 0, 0);
    }
}

// ---- New data ---------------------------------------------------------------------------------------

int CMirentol32Dlg::OpenDocumentFile(const QString& path, bool* read)
{
    if (read)
        *read = false;
    if (!g_data)
        return 0;
    CMirentol32App* app = GetMirentol32App();
    const auto road = OneTableQuestion();
    if (app && !app->AgreeToDocumentGoing(IDS_SAVE_BEFORE_REPLACING))
        return 0;
    return ReplaceDocumentByFile(path, read);
}

int CMirentol32Dlg::ReplaceDocumentByFile(const QString& path, bool* read)
{
    if (read)
        *read = false;
    if (!g_data)
        return 0;
    CMirentol32App* app = GetMirentol32App();
    // The file is read once, into a document of its own: texts longer than the database keeps are
    // offered shortened before anything is replaced, and the document checked is the one taken
    // (a file written anew meanwhile changes nothing). Declined, nothing is replaced.
    CTqsData file;
    file.m_pUserUnits = g_data->m_pUserUnits;
    QString why;
    // A hand-over that arrives from the read on finds the document taken: it waits for this road.
    const auto offerAfter = qScopeGuard([this] { OfferWaitingHandOver(); });
    const QScopedValueRollback<bool> fileTaken(m_bDocumentFileRead, true);
    const bool fileRead = file.ReadXml(path, &why) != 0;
    if (fileRead && !AgreeToTextsTooLong(file))
        return 0;
    UpdatePageData(0, nullptr);
    MainWindowPages::ResetScaleEditor(m_pageScale);
    BroadcastToPages(PageMessage::BeforeDataLoaded(), 0);
    if (!fileRead)
    {
        m_logger.Error("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(why));
        MainMessageBox(IDS_PAGES_LOAD_FAILED, MB_OK | MB_ICONERROR);
        g_data->NewDocument(g_settings && g_settings->m_general.ConvertUnitLabels);
    }
    else
    {
        g_data->TakeContentFrom(file);
        // A choice the file leaves open below its device (the selection program's documents
        // carry neither indicator nor transmitter) goes on to the device record it names.
        MainWindowPages::ContinueDeviceChoice(m_pageDevice);
        if (read)
            *read = true;
    }
    RefreshPages(PageMessage::AfterDataLoaded());
    if (app)
        app->OnDocumentReplaced();
    UpdateTitle(path);
    return 1;
}

void CMirentol32Dlg::RefreshPages(UINT message)
{
    MainWindowPages::ClearResultMessages(m_pageResults);
    if (g_data)
        for (CalculationData& calculation : g_data->m_Calculations)
            UpdateNormValues(&calculation);
    UpdatePageData(1, nullptr);
    PostDeviceDisplayUpdate();
    m_statusBar.UpdateCalculationPane();
    m_statusBar.UpdateUserPane();
    BroadcastToPages(message, 0);
    // A document just loaded or made new holds no work of the operator yet.
    if (message == PageMessage::AfterDataLoaded() || message == PageMessage::DataNew())
        if (CMirentol32App* app = GetMirentol32App())
            app->MarkDocumentKept();
}

void CMirentol32Dlg::PostDeviceDisplayUpdate()
{
    Platform::PostMessage(&m_navigationBar, MessageId(MirentolMessage::UpdateDeviceDisplay), 0, 0);
}

int CMirentol32Dlg::UpdateNavigationBar(int deviceIndex, int showMessages)
{
    return m_navigationBar.SelectDevice(deviceIndex, showMessages);
}

void CMirentol32Dlg::ResetScaleEditor() { MainWindowPages::ResetScaleEditor(m_pageScale); }

void CMirentol32Dlg::ResetTransmitterPage() { MainWindowPages::ResetTransmitter(m_pageTransmitter); }

// ---- Menu and title ---------------------------------------------------------------------------------

QMenu* CMirentol32Dlg::NewPopup(const QString& title)
{
    auto* popup = new QMenu(title, m_pMenuBar);
    connect(popup, &QMenu::aboutToShow, this, [this, popup] { DisableCommandsWithoutHandler(popup); });
    return popup;
}

int CMirentol32Dlg::UpdateMenuState(int mayRead, int mayWrite)
{
    if (!m_pMenuBar || m_pMenuBar->actions().size() <= 2)
        return 0;

    // File: the production database's commands by the user's rights. The script command exists
    // for administrators only; once gone it stays away for the run.
    QMenu* file = m_pMenuBar->actions().first()->menu();
    for (UINT id : {ID_PAGES_READ_RECORD, ID_PAGES_NEW_ORDER_FROM_EXISTING, ID_PAGES_SERIES_PRINT})
        EnableMenuCommand(file, id, mayRead);
    for (UINT id : {ID_PAGES_SAVE_RECORD, ID_PAGES_DELETE_RECORD})
        EnableMenuCommand(file, id, mayWrite);
    if (!g_data || !g_data->HasAccessLevel(3))
        RemoveMenuCommand(file, ID_PAGES_RUN_SQL_SCRIPT);

    // The external programs, rebuilt in front of the last two popups.
    RemoveTopLevelPopup(m_pMenuBar, PagesText(IDS_PAGES_EXTERNAL_PROGRAMS));
    QMenu* programs = NewPopup(PagesText(IDS_PAGES_EXTERNAL_PROGRAMS));
    const int count = g_externalPrograms ? g_externalPrograms->GetCount() : 0;
    for (int i = 0; i < count; ++i)
    {
        QAction* action = programs->addAction(g_externalPrograms->GetAt(i).Name);
        const UINT id = ID_FIRST_EXTERNAL_PROGRAM + static_cast<UINT>(i);
        Platform::SetControlId(action, static_cast<int>(id));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id, 0); });
    }
    m_pMenuBar->insertMenu(m_pMenuBar->actions().at(m_pMenuBar->actions().size() - 2), programs);

    // The page functions: a command per page button, and the transmitter page's own commands while
    // it is active.
    RemoveTopLevelPopup(m_pMenuBar, PagesText(IDS_PAGES_FUNCTIONS));
    QMenu* functions = NewPopup(PagesText(IDS_PAGES_FUNCTIONS));
    for (const DynamicToolBarButton& button : std::as_const(m_toolBarButtons))
    {
        auto* page = static_cast<CDialogPage*>(button.pData);
        if (!page)
            continue;
        if (IsTransmitterPage(page) && m_pActivePage == page)
        {
            QMenu* own = functions->addMenu(button.strCaption);
            connect(own, &QMenu::aboutToShow, this, [this, own] { DisableCommandsWithoutHandler(own); });
            for (const DynamicToolBarButton& pageButton : MainWindowPages::TransmitterToolBarButtons(m_pageTransmitter))
            {
                if (!pageButton.pData)
                    continue;
                const UINT id = static_cast<UINT>(pageButton.nCommandId) | ID_TRANSMITTER_COMMAND_BIT;
                QAction* action = own->addAction(pageButton.strCaption);
                Platform::SetControlId(action, static_cast<int>(id));
                connect(action, &QAction::triggered, this, [this, id] { OnCommand(id, 0); });
            }
            continue;
        }
        QAction* action = functions->addAction(button.strCaption);
        const UINT id = static_cast<UINT>(button.nCommandId);
        Platform::SetControlId(action, static_cast<int>(id));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id, 0); });
    }
    m_pMenuBar->insertMenu(m_pMenuBar->actions().at(m_pMenuBar->actions().size() - 2), functions);

    // Help: the change history where the installation has one.
    QMenu* help = m_pMenuBar->actions().last()->menu();
    if (help)
    {
        for (QAction* action : help->actions())
            if (action->text() == PagesText(IDS_PAGES_CHANGE_LOG))
            {
                DropAction(action);
                break;
            }
        const CMirentol32App* app = GetMirentol32App();
        if (app && !app->GetChangeLogPath().isEmpty())
        {
            auto* action = new QAction(PagesText(IDS_PAGES_CHANGE_LOG), help);
            Platform::SetControlId(action, static_cast<int>(ID_PAGES_SHOW_CHANGE_LOG));
            connect(action, &QAction::triggered, this, [this] { OnCommand(ID_PAGES_SHOW_CHANGE_LOG, 0); });
            help->insertAction(FindMenuCommand(help, ID_PAGES_EMAIL_SUPPORT), action);
        }
    }

    if (IsWindowsVistaExactly())
    {
        QMenu* scale = m_pMenuBar->actions().at(m_pMenuBar->actions().size() - 2)->menu();
        RemoveMenuCommand(scale, ID_PAGES_SCALE_TRANSMITTER_DONE);
        RemoveMenuCommand(scale, ID_PAGES_SCALE_TRANSMITTER_CONVERSION);
    }

    m_pMenuBar->update();
    m_navigationBar.EnableRecordNavigation(mayRead);
    return 0;
}

void CMirentol32Dlg::UpdateTitle(const QString& path)
{
    QString title = PagesText(IDS_PROGRAM_NAME);
    if (!path.isEmpty())
    {
        QString name = path;
        // Only a folder separator after the first character makes a folder part.
        const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
        if (cut > 0)
            name = name.mid(cut + 1);
        const bool temporary = name.size() >= 4 && name.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive);
        const bool handOver = name.compare(QLatin1String(HandOverFileName), Qt::CaseInsensitive) == 0;
        if (!temporary && !handOver)
            title += QStringLiteral(" - ") + name;
    }
    setWindowTitle(title);
    update();
}
