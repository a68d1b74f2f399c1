#include "Mirentol32Dlg.h"

#include "ExternalProgramList.h"
#include "HochtankAutomation.h"
#include "MainWindowIcons.h"
#include "MainWindowMenu.h"
#include "MainWindowMessages.h"
#include "MenuBarMnemonics.h"
#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "ThreadDialog.h"
#include "ProcessObjects.h"
#include "ProductionColumns.h"
#include "Resource.h"

#include "CoreActivation.h"
#include "CoreProxy.h"
#include "ProgramSettings.h"
#include "TqsData.h"
#include "UserUnitList.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

const char* const CMirentol32Dlg::HandOverFileName = "Dastrope_Transfer.xml";

namespace
{
constexpr int IDS_MAIN_CLOSE_QUESTION = 80; // "Wollen Sie die Anwendung wirklich beenden?"
constexpr int IDS_MAIN_CORE_FAILED = 109;   // the core module could not be initialised
constexpr int IDS_MAIN_COMMAND_LINE = 294;  // the command line could not be handled

// The tool bar's widest button: 75 pixels for the template font's dialog base unit of 6 pixels, so
// 50 dialog units of the font the window really has.
constexpr int kMainToolBarMaxButtonWidth = 75;
constexpr int kMainToolBarMaxButtonWidthDu = 50;
// The smallest height a resizing layout gives the window, and the desktop size from which up a
// window that fits opens normal instead of maximised.
constexpr int kMainMinimumTrackHeight = 300;
constexpr QSize kMainSmallDesktop(1024, 768);

} // namespace

CMirentol32Dlg::CMirentol32Dlg(QWidget* parent)
    : CDynamicDialog(parent),
      m_logger(CTraceLog::GetInstance()->GetLogger("CMirentol32Dlg", LOG_PARENT)),
      m_navigationBar(this)
{
    using namespace WinStyle;
    // Template 9: "MIRENTOL", 560 x 340 dialog units of "MS Shell Dlg" 8, sizing border with
    // minimise and maximise boxes; its menu is 48, every child is made in code.
    m_dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;
    m_cx = 560;
    m_cy = 340;
    m_strTitle = GetAppEx() ? GetAppEx()->GetString(IDS_PROGRAM_NAME) : QStringLiteral("MIRENTOL");
    m_strTypeface = QStringLiteral("MS Shell Dlg");
    m_wPointSize = 8;
    m_wWeight = 400;
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    m_hIcon = MainWindowIcons::Icon(IDI_PROGRAM);
    CreateFromTemplate(true);
    DeclareMessageMap();
}

CMirentol32Dlg::~CMirentol32Dlg()
{
    m_handOverListener.Close();
    ReleaseCore();
    if (CMirentol32App* app = GetMirentol32App(); app && app->m_pMainDlg == this)
        app->m_pMainDlg = nullptr;
}

void CMirentol32Dlg::DeclareMessageMap()
{
    m_messageMap.On(MessageId(MirentolMessage::LoadDpxFile),
                    [this](WPARAM w, LPARAM l) { return OnLoadHandOverFile(w, l); });
    m_messageMap.OnWithPayload(MainWindowMessage::StatusMessage(),
                               [this](WPARAM w, LPARAM l, const QByteArray& payload) {
                                   return OnStatusMessage(w, l, payload);
                               });
}

bool CMirentol32Dlg::event(QEvent* event)
{
    return m_messageMap.Dispatch(event) || CDynamicDialog::event(event);
}

uint32_t CMirentol32Dlg::MainMessageBox(int textId, uint32_t style)
{
    if (CMirentol32App* app = GetMirentol32App())
        return app->AppMessageBox(textId, style);
    return XMessageBox(this, GetAppEx() ? GetAppEx()->GetString(textId) : QString(), windowTitle(), style);
}

// ---- Initialisation -------------------------------------------------------------------------------

bool CMirentol32Dlg::OnInitDialog()
{
    CMirentol32App* app = GetMirentol32App();
    if (app)
        app->m_pMainDlg = this;
    setWindowIcon(m_hIcon);
    m_pMenuBar = MainWindowMenu::Create(this);
    if (GetAppEx())
        GetAppEx()->TranslateMenu(IDR_MAINMENU, m_pMenuBar);
    for (QAction* action : m_pMenuBar->findChildren<QAction*>())
        if (const int id = Platform::GetControlId(action); id > 0)
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(static_cast<WPARAM>(id), 0); });
    for (QMenu* menu : m_pMenuBar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { DisableCommandsWithoutHandler(menu); });
    // Alt and a menu's letter open that menu on every page.
    new CMenuBarMnemonics(this, m_pMenuBar);
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);

    // The result is not looked at: without the core every calculation stops before it.
    ConnectCore();
    if (g_data)
        g_data->NewDocument(g_settings && g_settings->m_general.ConvertUnitLabels);

    CreatePages();
    FillToolBarButtons();
    m_toolBar.setParent(this);
    m_toolBar.SetButtonWidth(32, std::max(kMainToolBarMaxButtonWidth,
                                          Controls::CDialogUnits(font()).XToPixels(kMainToolBarMaxButtonWidthDu)));
    m_toolBar.CreateButtons(m_toolBarButtons, FALSE);
    m_toolBar.show();
    connect(&m_toolBar, &CDynamicToolBar::CommandClicked, this,
            [this](int id) { OnCommand(static_cast<WPARAM>(id), 0); });
    connect(&m_toolBar, &CDynamicToolBar::DropDown, this, &CMirentol32Dlg::OnToolBarDropDown);
    // A button whose command nothing in the program answers yet shows grayed, as its menu item.
    for (int i = 0; i < m_toolBar.GetButtonCount(); ++i)
    {
        TBBUTTON button;
        if (m_toolBar.GetButton(i, &button) && button.idCommand && !HasCommandHandler(static_cast<UINT>(button.idCommand)))
            if (QToolButton* widget = m_toolBar.GetButtonWidget(i))
                widget->setEnabled(false);
    }

    m_statusBar.setParent(this);
    m_statusBar.show();
    m_statusBar.Init();
    m_navigationBar.setParent(this);
    m_navigationBar.Create();
    m_navigationBar.show();

    ComputeMinimumPageSize();
    LayoutClient(1, m_bShowNavigationBar, m_bShowStatusBar, -1);
    ActivatePage(&m_pageOrder);

    if (g_userUnits)
    {
        g_userUnits->Load(QString());
        ProductionColumns::TellUserUnitsTooLong(this, *g_userUnits);
    }
    if (g_externalPrograms)
        g_externalPrograms->Load(QString());
    RetestProductionDb();

    // The new document, as the pages show it, is no work of the operator.
    if (app)
        app->MarkDocumentKept();
    // The splash window hides here once the application base has one.
    if (app)
        HandleCommandLine(app->GetCommandLineWords());

    // From now on the selection program can hand documents over.
    QString why;
    switch (m_handOverListener.Listen(GetAppFolder(), [this] {
        Platform::PostMessage(this, MessageId(MirentolMessage::LoadDpxFile), 0, 0);
    }, &why))
    {
    case Platform::CLocalRpcListener::Result::Listening:
        break;
    case Platform::CLocalRpcListener::Result::AlreadyServed:
        m_logger.Info("%s[%d] another calibration program receives the hand-overs", TRACE_FILE, __LINE__);
        break;
    case Platform::CLocalRpcListener::Result::Failed:
        m_logger.Warn("%s[%d] hand-overs cannot be received: %s", TRACE_FILE, __LINE__, qUtf8Printable(why));
        break;
    }
    PostDeviceDisplayUpdate();
    // The session ended while a box of the initialisation waited for the operator: the window
    // closes as soon as its loop runs.
    if (g_bSystemShutdown)
        QTimer::singleShot(0, this, [this] { close(); });
    return true;
}

void CMirentol32Dlg::CreatePages()
{
    for (CDialogPage* page : DistinctPages())
    {
        page->setParent(this);
        page->hide();
        page->Create();
    }
}

void CMirentol32Dlg::FillToolBarButtons()
{
    using namespace MainWindowIcons;
    auto text = [](int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); };
    auto button = [&](CDialogPage* page, int id, const char* tag, int icon, int caption, bool group, bool dropDown,
                      bool separator) {
        DynamicToolBarButton b;
        b.pData = page;
        b.nCommandId = id;
        b.strText = QLatin1String(tag);
        b.hIcon = Icon(icon);
        b.strCaption = text(caption);
        b.bCheckGroup = group;
        b.bDropDown = dropDown;
        b.bSeparatorBefore = separator;
        m_toolBarButtons.append(b);
    };
    m_toolBarButtons.clear();
    button(nullptr, ID_FILE_LOAD, "", IDI_LOAD, 207, false, false, false);
    button(nullptr, ID_FILE_SAVE, "", IDI_SAVE, 213, false, false, false);
    // Page buttons take their ids one after the other.
    int id = ID_FIRST_PAGE_BUTTON;
    button(&m_pageOrder, id++, "", IDI_ORDER, 261, true, false, true);
    button(&m_pageCalculation, id++, "", IDI_CALCULATION, 254, true, true, false);
    button(&m_pageSubstance, id++, "Substance", IDI_SUBSTANCE, 268, true, false, false);
    button(&m_pageSubstance, id++, "Reference", IDI_REFERENCE, 263, true, false, false);
    button(&m_pageDevice, id++, "", IDI_DEVICE, 256, true, false, false);
    button(&m_pageResults, id++, "", IDI_RESULTS, 264, true, false, false);
    button(&m_pageScale, id++, "", IDI_SCALE, 265, true, false, false);
    if (!IsWindowsVistaExactly())
        button(&m_pageTransmitter, id++, "", IDI_TRANSMITTER, 269, true, false, false);
    button(nullptr, ID_FILE_PRINT, "", IDI_PRINT, 262, false, false, true);
    button(&m_pageConfig, id++, "", IDI_CONFIG, 255, true, false, true);
    button(nullptr, id++, "Help", IDI_HELP, 260, false, false, true);
}

QList<CDialogPage*> CMirentol32Dlg::DistinctPages() const
{
    // In the order of creation; the transmitter page exists where the platform has one.
    auto* self = const_cast<CMirentol32Dlg*>(this);
    QList<CDialogPage*> pages = {&self->m_pageOrder,   &self->m_pageCalculation, &self->m_pageSubstance,
                                 &self->m_pageDevice,  &self->m_pageResults,     &self->m_pageConfig,
                                 &self->m_pageScale};
    if (!IsWindowsVistaExactly())
        pages.append(&self->m_pageTransmitter);
    return pages;
}

bool CMirentol32Dlg::IsTransmitterPage(const CDialogPage* page) const
{
    return page && page == &m_pageTransmitter && !IsWindowsVistaExactly();
}

void CMirentol32Dlg::RetestProductionDb()
{
    // The user's rights are read on the way.
    if (CMirentol32App* app = GetMirentol32App())
        app->TestProductionDb(0);
    UpdateMenuState(g_bCanReadData, g_bCanWriteData);
}

// ---- Core connection ------------------------------------------------------------------------------

int CMirentol32Dlg::ConnectCore()
{
    if (m_pCore)
        return 1;
    CMirentol32App* app = GetMirentol32App();
    if (app)
        app->m_strCoreVersion = app->m_strDbVersion = QStringLiteral("0.0.0.0");
    m_bCoreRegisteredHere = 0;

    const CoreActivation activation = ActivateCoreRegisteringOnce(m_pCore, [this, app](HRESULT hr, const QStringList& arguments) {
        m_logger.Warn("%s[%d] core not activated (0x%08X): registering it", TRACE_FILE, __LINE__,
                      static_cast<unsigned>(hr));
        if (app)
            app->RunProgram(CoreServerProgram(GetAppFolder()), arguments, kCoreRegistrationTimeoutMs);
    });
    if (activation.registered)
        m_bCoreRegisteredHere = 1;
    if (FAILED(activation.result))
    {
        m_logger.Error("%s[%d] core not activated (0x%08X) %s", TRACE_FILE, __LINE__,
                       static_cast<unsigned>(activation.result), qUtf8Printable(activation.serverReason));
        // The core's own reason, which its box would have shown, stands below string 109.
        const QString text = CoreFailureMessage(GetAppEx() ? GetAppEx()->GetString(IDS_MAIN_CORE_FAILED) : QString(),
                                                activation.serverReason);
        if (app)
            app->AppMessageBox(text, MB_OK | MB_ICONERROR);
        else
            XMessageBox(this, text, windowTitle(), MB_OK | MB_ICONERROR);
        return 0;
    }

    CVariant value;
    const QString version = SUCCEEDED(m_pCore->GetResultVariable(0, "Version", &value))
                                ? CoreVersionText(value.ToQString())
                                : QStringLiteral("?");
    value.Clear();
    // The core loads its tables anew; what it answers is not needed here.
    m_pCore->UpdateDatabase(&value);
    value.Clear();
    const QString dbVersion = SUCCEEDED(m_pCore->GetResultVariable(0, "DbVersion", &value))
                                  ? value.ToQString()
                                  : QStringLiteral("?");
    if (app)
    {
        app->m_strCoreVersion = version;
        app->m_strDbVersion = dbVersion;
    }
    m_logger.Info("%s[%d] core %s, database %s", TRACE_FILE, __LINE__, qUtf8Printable(version),
                  qUtf8Printable(dbVersion));
    return 1;
}

void CMirentol32Dlg::ReleaseCore()
{
    m_pCore.reset();
    if (!m_bCoreRegisteredHere)
        return;
    if (CMirentol32App* app = GetMirentol32App())
        app->RunProgram(CoreServerProgram(GetAppFolder()), {QStringLiteral("-UnregServer")},
                        kCoreRegistrationTimeoutMs);
    m_bCoreRegisteredHere = 0;
}

// ---- Command line ---------------------------------------------------------------------------------

void CMirentol32Dlg::HandleCommandLine(const QStringList& words)
{
    if (words.isEmpty())
        return;
    bool handled = true;
    if (words.size() == 1)
        OpenDocumentFile(words[0]);
    else if (words.size() == 2 && words[1].compare(QLatin1String("DPX"), Qt::CaseInsensitive) == 0)
        LoadHandOverFile(words[0], 1);
    else
        handled = StartAutomation(words);
    if (handled)
        return;
    m_logger.Warn("%s[%d] command line not handled: %s", TRACE_FILE, __LINE__, qUtf8Printable(words.join(QLatin1Char(' '))));
    const QString caption = GetAppEx() ? GetAppEx()->GetString(IDS_PROGRAM_NAME) : windowTitle();
    XMessageBox(this, GetAppEx() ? GetAppEx()->GetString(IDS_MAIN_COMMAND_LINE) : QString(), caption,
                MB_OK | MB_ICONEXCLAMATION);
}

bool CMirentol32Dlg::StartAutomation(const QStringList& words)
{
    auto* automation = new CHochtankAutomation(this);
    if (!automation->ParseCommandLine(words))
    {
        delete automation;
        return false;
    }
    // Listed until the program's exit, whatever becomes of the run.
    CThreadDialog::AddThreadDialog(automation);
    automation->Start();
    return true;
}

// ---- Layout ---------------------------------------------------------------------------------------

QRect CMirentol32Dlg::ClientRect() const
{
    const int menu = m_pMenuBar ? m_pMenuBar->sizeHint().height() : 0;
    return QRect(0, menu, width(), std::max(0, height() - menu));
}

void CMirentol32Dlg::ComputeMinimumPageSize()
{
    QSize minimum(0, 0);
    // A page's design size is its template's, in the font it shows with; its window may still
    // have another size here.
    for (const CDialogPage* page : DistinctPages())
        minimum = minimum.expandedTo(page->GetDesignSize()).expandedTo(page->size());
    // The tool bar's buttons all show.
    minimum.setWidth(std::max(minimum.width(), m_toolBar.sizeHint().width()));
    m_minPageRect = QRect(QPoint(0, 0), minimum);
}

bool CMirentol32Dlg::OpensMaximized(const QSize& window, const QSize& desktop)
{
    const bool fits = window.width() <= desktop.width() && window.height() <= desktop.height();
    const bool large = desktop.width() > kMainSmallDesktop.width() && desktop.height() > kMainSmallDesktop.height();
    return !(fits && large);
}

void CMirentol32Dlg::LayoutClient(int resize, int showNavigationBar, int showStatusBar, int minPageHeight)
{
    m_layout.RemoveAllAnchors();
    const int neededPageHeight = std::max(m_minPageRect.height(), minPageHeight);

    QRect client = ClientRect();
    const int toolBarHeight = m_toolBar.sizeHint().height();
    // Until its window is made the navigation bar takes no room and is not placed: a page that asks
    // for a layout while the pages are made would otherwise give it the size its lines stretch from.
    const bool navigationExists = m_navigationBar.IsCreated();
    const int navigationHeight = navigationExists ? m_navigationBar.height() : 0;
    const int statusHeight = m_statusBar.sizeHint().height();
    const int topBand = toolBarHeight + (showNavigationBar ? navigationHeight : 0);
    const int bottomBand = showStatusBar ? statusHeight : 0;

    if (resize)
    {
        if (client.width() < m_minPageRect.width())
            client.setWidth(m_minPageRect.width());
        if (client.height() - topBand - bottomBand < neededPageHeight)
            client.setHeight(neededPageHeight + topBand + bottomBand);
    }
    const QRect pageRect(client.left(), client.top() + topBand, client.width(),
                         std::max(0, client.height() - topBand - bottomBand));

    if (m_pMenuBar)
    {
        m_pMenuBar->setGeometry(0, 0, client.width(), client.top());
        m_layout.AddAnchor(m_pMenuBar, Controls::TOP_LEFT, Controls::TOP_RIGHT);
    }
    m_toolBar.setGeometry(client.left(), client.top(), client.width(), toolBarHeight);
    m_layout.AddAnchor(&m_toolBar, Controls::TOP_LEFT, Controls::TOP_RIGHT);

    m_statusBar.setVisible(showStatusBar);
    if (showStatusBar)
    {
        m_statusBar.setGeometry(client.left(), client.bottom() + 1 - statusHeight, client.width(), statusHeight);
        m_layout.AddAnchor(&m_statusBar, Controls::BOTTOM_LEFT, Controls::BOTTOM_RIGHT);
    }

    // The navigation bar covers the tool bar's bottom line.
    if (navigationExists)
    {
        m_navigationBar.setGeometry(client.left(), client.top() + toolBarHeight - 1, client.width(), navigationHeight);
        m_navigationBar.setVisible(showNavigationBar);
        if (showNavigationBar)
            m_layout.AddAnchor(&m_navigationBar, Controls::TOP_LEFT, Controls::TOP_RIGHT);
    }

    if (resize)
    {
        QWidget::resize(client.width(), client.bottom() + 1);
        if (m_bCenterOnFirstLayout)
        {
            const QRect area = parentWidget() ? parentWidget()->geometry()
                                              : (screen() ? screen()->availableGeometry() : QRect());
            if (area.isValid())
                move(area.center() - QPoint(width() / 2, height() / 2));
            m_bCenterOnFirstLayout = 0;
        }
    }

    for (CDialogPage* page : DistinctPages())
    {
        page->setGeometry(pageRect);
        m_layout.AddAnchor(page, Controls::TOP_LEFT, Controls::BOTTOM_RIGHT);
    }
    m_layout.SetDesignSize(size());

    if (resize)
    {
        const QSize desktop = screen() ? screen()->availableGeometry().size() : QSize();
        setMinimumSize(std::min(desktop.width(), m_minPageRect.width()),
                       std::min(desktop.height(), kMainMinimumTrackHeight));
        if (OpensMaximized(frameGeometry().size(), desktop))
            setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void CMirentol32Dlg::RelayoutClient(int resize, int minPageHeight)
{
    LayoutClient(resize, m_bShowNavigationBar, m_bShowStatusBar, minPageHeight);
}

void CMirentol32Dlg::resizeEvent(QResizeEvent* event)
{
    CDynamicDialog::resizeEvent(event);
    m_layout.ArrangeLayout(QRect(QPoint(0, 0), size()));
}

// ---- Closing --------------------------------------------------------------------------------------

bool CMirentol32Dlg::AgreeToTransmitterGoing()
{
    if (m_pageTransmitter.GetProtocolPage().AgreeToModuleGoing())
        return true;
    SwitchToPage(&m_pageTransmitter);
    return false;
}

std::unique_ptr<CPageTransmitterProtocol::TableQuestionRoad> CMirentol32Dlg::OneTableQuestion()
{
    return std::make_unique<CPageTransmitterProtocol::TableQuestionRoad>(m_pageTransmitter.GetProtocolPage());
}

bool CMirentol32Dlg::AgreeToClose()
{
    if (!AgreeToTransmitterGoing())
        return false;
    CMirentol32App* app = GetMirentol32App();
    if (!app || !app->HasUnsavedWork())
        return (MainMessageBox(IDS_MAIN_CLOSE_QUESTION, MB_YESNO | MB_ICONQUESTION) & 0xFFFF) == IDYES;
    // A save that did not happen keeps the window.
    return app->AgreeToDocumentGoing(IDS_SAVE_BEFORE_EXIT) != 0;
}

void CMirentol32Dlg::closeEvent(QCloseEvent* event)
{
    m_logger.Trace("%s[%d] WM_CLOSE received", TRACE_FILE, __LINE__);
    // The transmitter's open tables are asked about once on the way out.
    const auto road = OneTableQuestion();
    if (g_bSystemShutdown)
    {
        // Nobody is asked: unsaved work goes where a refused save puts its copy.
        if (CMirentol32App* app = GetMirentol32App())
            app->KeepUnsavedWork();
    }
    else if (!AgreeToClose())
    {
        event->ignore();
        return;
    }
    // The active page stores its entries without asking anything more; closing goes on whatever it
    // answers.
    SwitchToPage(nullptr, 2);
    CDynamicDialog::closeEvent(event);
}
