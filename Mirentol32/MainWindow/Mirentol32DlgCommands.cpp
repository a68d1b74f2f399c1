// The main window's commands and notifications: help, the about box, the page buttons, the external
// programs, the transmitter page's commands, the calculation drop-down, the status message, the two
// view commands and the hand-over from the selection program.
#include "Mirentol32Dlg.h"

#include "AboutDlg.h"
#include "ExternalProgramList.h"
#include "FillText.h"
#include "HandOverTexts.h"
#include "MainWindowMessages.h"
#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"
#include "Resource.h"

#include "DesktopOpen.h"
#include "TqsData.h"
#include "XMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr int IDS_COMMANDS_CALCULATION_NAMED = 229;   // "Umrechnung: %s"
constexpr int IDS_COMMANDS_CALCULATION_NUMBERED = 230; // "Umrechnung Nr. %d"
constexpr int IDS_COMMANDS_NEW_CALCULATION = 156;      // "Neue Umrechnung..."
constexpr int IDS_COMMANDS_HAND_OVER_QUESTION = 310;   // the selection program handed data over: take it?
constexpr int IDS_COMMANDS_COPY_NOT_WRITTEN = 4410;    // the document's copy for a program not written
constexpr int IDS_COMMANDS_PROGRAM_NOT_STARTED = 4411; // an external program not started
constexpr int IDS_COMMANDS_HELP_NOT_OPENED = 4412;     // the help file not opened

const char* const kCommandsTag_Help = "Help";
const char* const kCommandsTag_Substance = "Substance";
const char* const kCommandsTag_Reference = "Reference";
// Stands for the temporary copy of the document in an external program's command.
const char* const kCommandsDocumentPlaceholder = "%1%";

QString CommandsText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }

// An error of a command, under the program's error caption ("MIRENTOL: Fehler").
void CommandsError(QWidget* owner, int textId, const QString& name)
{
    const QString text = CommandsText(textId).replace(QLatin1String("%s"), name);
    if (CMirentol32App* app = GetMirentol32App())
        app->AppMessageBox(text, MB_OK | MB_ICONERROR);
    else
        XMessageBox(owner, text, CommandsText(IDS_PROGRAM_NAME), MB_OK | MB_ICONERROR);
}

// A new, empty file of this user only in the temporary folder: "TQS" and six characters, ".tmp".
QString CreateDocumentCopyFile()
{
    QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/TQSXXXXXX.tmp"));
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return QString();
    ::close(fd);
    return QFile::decodeName(name);
}
} // namespace

BOOL CMirentol32Dlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    const auto id = static_cast<UINT>(wParam);
    if (id == ID_HELP_CONTENTS)
        ShowHelpContents();
    if (id == ID_APP_ABOUT)
    {
        CAboutDlg about(this);
        about.DoModal();
    }
    if (id >= ID_FIRST_PAGE_BUTTON && id <= ID_LAST_PAGE_BUTTON)
    {
        for (const DynamicToolBarButton& button : std::as_const(m_toolBarButtons))
        {
            if (static_cast<UINT>(button.nCommandId) != id)
                continue;
            auto* page = static_cast<CDialogPage*>(button.pData);
            if (button.strText.isEmpty())
            {
                ActivatePage(page);
            }
            else if (button.strText == QLatin1String(kCommandsTag_Help))
            {
                ShowHelpContents();
            }
            else if (button.strText == QLatin1String(kCommandsTag_Substance) ||
                     button.strText == QLatin1String(kCommandsTag_Reference))
            {
                const int previous = MainWindowPages::GetRequestedSubstance(m_pageSubstance);
                MainWindowPages::SetRequestedSubstance(
                    m_pageSubstance, button.strText == QLatin1String(kCommandsTag_Reference) ? 1 : 0);
                // Refused: the substance page shows what it showed before, and its button says so.
                if (!SwitchToPage(&m_pageSubstance))
                {
                    MainWindowPages::SetRequestedSubstance(m_pageSubstance, previous);
                    SyncToolBar();
                }
            }
            break;
        }
    }
    if (id >= ID_FIRST_EXTERNAL_PROGRAM)
    {
        const UINT index = id - ID_FIRST_EXTERNAL_PROGRAM;
        if (g_externalPrograms && index < static_cast<UINT>(g_externalPrograms->GetCount()))
            StartExternalProgram(static_cast<int>(index));
    }
    if ((id & ID_TRANSMITTER_COMMAND_BIT) && IsTransmitterPage(m_pActivePage))
        Platform::PostMessage(m_pActivePage, MainWindowMessage::PageCommand(), id & ~ID_TRANSMITTER_COMMAND_BIT, 0);
    return OnCmdMsg(id);
}

BOOL CMirentol32Dlg::OnCmdMsg(UINT id)
{
    switch (id)
    {
    case ID_VIEW_NAVIGATIONBAR:
        OnViewNavigationBar();
        return TRUE;
    case ID_VIEW_STATUSBAR:
        OnViewStatusBar();
        return TRUE;
    case ID_APP_EXIT:
        close();
        return TRUE;
    default:
        break;
    }
    CMirentol32App* app = GetMirentol32App();
    return app && app->OnCmdMsg(id) ? TRUE : FALSE;
}

bool CMirentol32Dlg::HasCommandHandler(UINT id) const
{
    if (id == ID_HELP_CONTENTS || id == ID_APP_ABOUT || id == ID_APP_EXIT || id == ID_VIEW_NAVIGATIONBAR ||
        id == ID_VIEW_STATUSBAR)
        return true;
    if (id >= ID_FIRST_PAGE_BUTTON && id <= ID_LAST_PAGE_BUTTON)
        return std::any_of(m_toolBarButtons.begin(), m_toolBarButtons.end(),
                           [id](const DynamicToolBarButton& b) { return static_cast<UINT>(b.nCommandId) == id; });
    if (id & ID_TRANSMITTER_COMMAND_BIT)
        return IsTransmitterPage(m_pActivePage);
    // The external programs' ids reach as far as the list; above them lie the framework's commands.
    if (id >= ID_FIRST_EXTERNAL_PROGRAM && g_externalPrograms &&
        id - ID_FIRST_EXTERNAL_PROGRAM < static_cast<UINT>(g_externalPrograms->GetCount()))
        return true;
    return CMirentol32App::HasCommandHandler(id);
}

void CMirentol32Dlg::DisableCommandsWithoutHandler(QMenu* menu)
{
    // A command that nothing in the program answers yet shows grayed.
    for (QAction* action : menu->actions())
        if (!action->menu() && !action->isSeparator() && Platform::HasControlId(action) &&
            !HasCommandHandler(static_cast<UINT>(Platform::GetControlId(action))))
            action->setEnabled(false);
}

void CMirentol32Dlg::ShowHelpContents()
{
    // The help file of the language, shown by the desktop's viewer for its kind of file.
    const QString path = GetAppEx() ? GetAppEx()->GetHelpFilePath() : QString();
    if (!path.isEmpty() && QFileInfo(path).isFile() && Controls::OpenWithDesktop(path))
        return;
    m_logger.Warn("%s[%d] help file '%s' not opened", TRACE_FILE, __LINE__, qUtf8Printable(path));
    CommandsError(this, IDS_COMMANDS_HELP_NOT_OPENED, path);
}

bool CMirentol32Dlg::StartExternalProgram(int index)
{
    if (!g_externalPrograms || !g_data)
        return false;
    const ExternalProgramEntry entry = g_externalPrograms->GetAt(index);
    // The command is split into the program and its arguments (double quotes hold blanks together)
    // and run without a shell.
    QStringList words = QProcess::splitCommand(entry.Command);
    if (words.isEmpty())
    {
        CommandsError(this, IDS_COMMANDS_PROGRAM_NOT_STARTED, entry.Name);
        return false;
    }
    if (entry.Command.contains(QLatin1String(kCommandsDocumentPlaceholder)))
    {
        const QString copy = CreateDocumentCopyFile();
        // The entries on screen go into the copy. Only the active page holds entries that the
        // document lacks: a page that is not shown may show an older document, and reading it
        // back would put that into this one.
        UpdatePageData(0, nullptr);
        if (copy.isEmpty() || !g_data->WriteCopy(copy, true, true))
        {
            m_logger.Error("%s[%d] copy '%s' for '%s' not written", TRACE_FILE, __LINE__, qUtf8Printable(copy),
                           qUtf8Printable(entry.Name));
            if (!copy.isEmpty())
                QFile::remove(copy);
            CommandsError(this, IDS_COMMANDS_COPY_NOT_WRITTEN, entry.Name);
            return false;
        }
        if (CMirentol32App* app = GetMirentol32App())
            app->m_tempFiles.append(copy);
        for (qsizetype i = 1; i < words.size(); ++i)
            words[i].replace(QLatin1String(kCommandsDocumentPlaceholder), copy);
    }
    const QString program = words.takeFirst();
    if (!QProcess::startDetached(program, words, entry.Path))
    {
        m_logger.Error("%s[%d] '%s' not started", TRACE_FILE, __LINE__, qUtf8Printable(program));
        CommandsError(this, IDS_COMMANDS_PROGRAM_NOT_STARTED, entry.Name);
        return false;
    }
    m_logger.Info("%s[%d] '%s' started", TRACE_FILE, __LINE__, qUtf8Printable(program));
    return true;
}

void CMirentol32Dlg::OnToolBarDropDown(int commandId, QMenu* menu)
{
    (void)commandId;
    if (!menu || !g_data)
        return;
    menu->clear();
    for (int i = 0; i < g_data->m_Calculations.size(); ++i)
    {
        const QString& name = g_data->m_Calculations[i].Name;
        const QString text = name.isEmpty()
                                 ? CommandsText(IDS_COMMANDS_CALCULATION_NUMBERED).replace(QLatin1String("%d"), QString::number(i + 1))
                                 : CommandsText(IDS_COMMANDS_CALCULATION_NAMED).replace(QLatin1String("%s"), name);
        QAction* action = menu->addAction(text);
        Platform::SetControlId(action, static_cast<int>(MainWindowMessage::SelectCalculationCommand));
        if (i == g_data->m_CurrentCalculation)
            menu->setDefaultAction(action);
        connect(action, &QAction::triggered, this, [this, i] {
            Platform::PostMessage(&m_pageCalculation, MainWindowMessage::PageCommand(),
                                  MainWindowMessage::SelectCalculationCommand, i);
        });
    }
    QAction* add = menu->addAction(CommandsText(IDS_COMMANDS_NEW_CALCULATION));
    Platform::SetControlId(add, static_cast<int>(MainWindowMessage::NewCalculationCommand));
    connect(add, &QAction::triggered, this, [this] {
        Platform::PostMessage(&m_pageCalculation, MainWindowMessage::PageCommand(),
                              MainWindowMessage::NewCalculationCommand, 0);
    });
}

LRESULT CMirentol32Dlg::OnStatusMessage(WPARAM wParam, LPARAM lParam, const QByteArray& payload)
{
    m_statusBar.UpdateCalculationPane();
    m_statusBar.UpdateUserPane();
    m_statusBar.UpdateAccessPane();
    if (lParam)
        m_statusBar.SetMessageText(*reinterpret_cast<const QString*>(lParam), wParam != 0);
    else if (!payload.isEmpty())
        m_statusBar.SetMessageText(QString::fromUtf8(payload), wParam != 0);
    return 0;
}

void CMirentol32Dlg::OnViewNavigationBar()
{
    m_bShowNavigationBar = !m_bShowNavigationBar;
    LayoutClient(0, m_bShowNavigationBar, m_bShowStatusBar, -1);
    CheckViewCommand(ID_VIEW_NAVIGATIONBAR, m_bShowNavigationBar);
}

void CMirentol32Dlg::OnViewStatusBar()
{
    m_bShowStatusBar = !m_bShowStatusBar;
    LayoutClient(0, m_bShowNavigationBar, m_bShowStatusBar, -1);
    CheckViewCommand(ID_VIEW_STATUSBAR, m_bShowStatusBar);
}

void CMirentol32Dlg::CheckViewCommand(UINT id, int checked)
{
    if (!m_pMenuBar || m_pMenuBar->actions().size() <= 1)
        return;
    if (QMenu* view = m_pMenuBar->actions().at(1)->menu())
        for (QAction* action : view->actions())
            if (Platform::HasControlId(action) && static_cast<UINT>(Platform::GetControlId(action)) == id)
                action->setChecked(checked != 0);
}

bool CMirentol32Dlg::AgreeToHandOver(bool noQuestion)
{
    CMirentol32App* app = GetMirentol32App();
    // Unsaved work is the one question: saved first, dropped, or kept with nothing taken over.
    if (!noQuestion && app && g_data && app->HasUnsavedWork())
    {
        const CommissionData& order = g_data->m_Commission;
        return app->AgreeToDocumentGoing(FillText(CommandsText(IDS_SAVE_BEFORE_HAND_OVER),
                                                  {order.PaNo, order.VkNo, QString::number(order.PositionNo)})) != 0;
    }
    if (!noQuestion)
    {
        const uint32_t answer = XMessageBox(this, CommandsText(IDS_COMMANDS_HAND_OVER_QUESTION),
                                            CommandsText(IDS_PROGRAM_NAME), MB_YESNO | MB_ICONQUESTION);
        if ((answer & 0xFFFF) != IDYES)
            return false;
    }
    return !app || app->AgreeToDocumentGoing(IDS_SAVE_BEFORE_REPLACING);
}

bool CMirentol32Dlg::AgreeToTextsTooLong(CTqsData& arrived)
{
    QList<HandOverText> texts = HandOverTexts::TooLong(arrived);
    if (texts.isEmpty())
        return true;
    m_logger.Warn("%s[%d] the document holds %lld texts longer than the database keeps", TRACE_FILE, __LINE__,
                  static_cast<long long>(texts.size()));
    CHandOverTextsDlg dialog(texts, arrived, this);
    if (!dialog.DoModal())
        return false;
    HandOverTexts::Take(arrived, dialog.Texts());
    return true;
}

LRESULT CMirentol32Dlg::OnLoadHandOverFile(WPARAM, LPARAM)
{
    return LoadHandOverFile(GetAppFolder() + QLatin1String(HandOverFileName), 0) ? 1 : 0;
}

int CMirentol32Dlg::LoadHandOverFile(const QString& path, int noQuestion)
{
    if (!QFileInfo::exists(path))
        return 0;
    raise();
    activateWindow();
    // A road that replaces the document has read its file already (its texts too long are shown,
    // its refusal said): what arrives now would be dropped by it. It waits, and is offered as a
    // hand-over of its own once that road is done.
    if (m_bDocumentFileRead)
    {
        m_logger.Info("%s[%d] a hand-over arrived while a document file is taken over: it is offered afterwards",
                      TRACE_FILE, __LINE__);
        m_bHandOverWaiting = true;
        return 1;
    }
    // The hand-over whose question is open reads the file once it is answered: it takes this one.
    if (!noQuestion && m_bHandOverQuestionOpen)
        return 1;
    const auto offerAfter = qScopeGuard([this] { OfferWaitingHandOver(); });
    bool read = false;
    {
        // The question and the texts too long for the database (asked while the file is read)
        // are the hand-over's question: another hand-over meanwhile waits for it.
        const QScopedValueRollback<bool> questionOpen(m_bHandOverQuestionOpen, true);
        const auto road = OneTableQuestion();
        if (!AgreeToHandOver(noQuestion != 0) || !ReplaceDocumentByFile(path, &read))
            return 1;
    }
    // A file that could not be read left a new document: nothing was taken over.
    if (!read)
        return 1;
    // The selection program's own revision is none of this bench: the record's revisions begin
    // with the operator's save, and the status bar names the operator.
    if (g_data)
    {
        SecurityData::ClearRevisions(&g_data->m_Security);
        m_statusBar.UpdateUserPane();
    }
    // The device page shows the device, its choice gone on as far as the file's device decides it.
    ActivatePage(&m_pageDevice);
    MainWindowPages::SaveUserDefinedDevices(m_pageDevice);
    // The hand-over file goes at the program's end: until it is saved, the selection is unsaved work.
    if (CMirentol32App* app = GetMirentol32App())
        app->MarkWorkUnsaved();
    return 1;
}

void CMirentol32Dlg::OfferWaitingHandOver()
{
    if (!m_bHandOverWaiting || m_bDocumentFileRead || m_bHandOverQuestionOpen)
        return;
    m_bHandOverWaiting = false;
    Platform::PostMessage(this, MessageId(MirentolMessage::LoadDpxFile), 0, 0);
}
