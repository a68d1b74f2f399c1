#include "DastropeDlg.h"

#include "DastropeApp.h"
#include "DastropeObjects.h"
#include "DeviceFamilyListCtrl.h"
#include "PageConfiguration.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "PageSubstance.h"
#include "Resource.h"

#include "ControlId.h"
#include "TqsData.h"
#include "TqsDataXml.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Dastrope;

namespace
{
const char* const kTutorialProgram = "Dapo_Tutorial.exe";

QPixmap DastropeBitmap(int id)
{
    QImage image;
    if (const CWinAppEx* app = GetAppEx())
        image.loadFromData(app->GetResources().LoadBitmap(id));
    return QPixmap::fromImage(image);
}
} // namespace

CDastropeDlg::CDastropeDlg(QWidget* parent) : QDialog(parent)
{
    Platform::SetControlId(this, IDD_DASTROPE_DIALOG);
    setWindowTitle(GetAppString(IDS_PROGRAM_NAME));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowIcon(CMainToolBar::LoadIcon(IDR_MAINFRAME));
    setSizeGripEnabled(true);

    CDastropeApp* app = GetDastropeApp();
    const QString folder = GetAppFolder();
    // The tool-bar buttons, in their order; the tutorial only when its program is there.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    CreateMenu();
    layout->setMenuBar(m_menuBar);

    m_toolBar = new CMainToolBar(this);
    layout->addWidget(m_toolBar);

    auto* pageArea = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(0, 1, 0, 1);
    m_pageDevice = new CPageDevice(pageArea);
    m_pageSubstance = new CPageSubstance(pageArea);
    m_pageResults = new CPageResults(pageArea);
    m_pageConfiguration = new CPageConfiguration(pageArea);
    for (CDastropePage* page : {static_cast<CDastropePage*>(m_pageDevice), static_cast<CDastropePage*>(m_pageSubstance),
                                static_cast<CDastropePage*>(m_pageResults),
                                static_cast<CDastropePage*>(m_pageConfiguration)})
    {
        page->Create();
        page->hide();
        pageLayout->addWidget(page);
        connect(page, &CDastropePage::entered, this, &CDastropeDlg::OnPageEntered);
    }
    layout->addWidget(pageArea, 1);

    m_buttons = {
        {nullptr, ID_FILE_LOAD_XML, QString(), IDI_LOAD, IDS_LOAD, false, false},
        {nullptr, ID_FILE_SAVE_XML, QString(), IDI_SAVE, IDS_SAVE, false, false},
        {m_pageDevice, ID_PAGE_DEVICE, QString(), IDI_DEVICE, IDS_DEVICES, true, true},
        {m_pageSubstance, ID_PAGE_SUBSTANCE, QString(), IDI_SUBSTANCE, IDS_SUBSTANCE, true, false},
        {m_pageResults, ID_PAGE_RESULTS, QString(), IDI_RESULTS, IDS_RESULTS, true, false},
        {nullptr, ID_HANDOVER, QStringLiteral("TQS"), IDI_HANDOVER, IDS_HANDOVER, false, false},
        {m_pageConfiguration, ID_PAGE_CONFIGURATION, QString(), IDI_SETTINGS, IDS_SETTINGS, true, true},
        {nullptr, ID_FILE_PRINT, QString(), IDI_PRINT, IDS_PRINT, false, false},
        {nullptr, ID_SEND_EMAIL, QString(), IDI_EMAIL, IDS_EMAIL, false, false},
        {nullptr, ID_HELP_FILE, QString(), IDI_HELP, IDS_HELP, false, true},
    };
    if (QFileInfo::exists(folder + QLatin1String(kTutorialProgram)))
        m_buttons.append({nullptr, ID_TUTORIAL, QString(), IDI_TUTORIAL, IDS_TUTORIAL, false, false});
    m_toolBar->CreateButtons(m_buttons);
    connect(m_toolBar, &CMainToolBar::commandTriggered, this, &CDastropeDlg::OnCommand);
    // Nothing is chosen yet.
    EnableResultCommands(false);

    auto* separator = new QFrame(this);
    Platform::SetControlId(separator, IDC_SEPARATOR);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 0);
    m_back = new QPushButton(QStringLiteral("&Zurück"), this);
    Platform::SetControlId(m_back, IDC_BACK);
    m_next = new QPushButton(QStringLiteral("&Weiter"), this);
    Platform::SetControlId(m_next, IDC_NEXT);
    for (QPushButton* button : {m_back, m_next})
    {
        button->setAutoDefault(false);
        button->setMinimumWidth(90);
    }
    connect(m_back, &QPushButton::clicked, this, &CDastropeDlg::OnBack);
    connect(m_next, &QPushButton::clicked, this, &CDastropeDlg::OnNext);
    bottom->addWidget(m_back);
    bottom->addWidget(m_next);
    bottom->addStretch(1);
    m_logo = new QLabel(this);
    Platform::SetControlId(m_logo, IDC_LOGO);
    m_logo->setPixmap(DastropeBitmap(IDB_LOGO));
    m_partnerLogo = new QLabel(this);
    Platform::SetControlId(m_partnerLogo, IDC_PARTNER_LOGO);
    m_partnerLogo->setPixmap(DastropeBitmap(IDB_PARTNER_LOGO));
    m_partnerLogo->hide();
    bottom->addWidget(m_logo);
    bottom->addWidget(m_partnerLogo);
    layout->addLayout(bottom);
    if (app && app->IsPartnerEdition())
    {
        m_logo->hide();
        m_partnerLogo->show();
    }
    if (CWinAppEx* appEx = GetAppEx())
        appEx->TranslateDialog(IDD_DASTROPE_DIALOG, this);

    CPageNavigator::Hooks hooks;
    hooks.leave = [this](CPageNavigator::Page page, int wParam)
    {
        const int refused = PageOf(page)->OnLeavePage(wParam);
        // The page left has put its entries into the document.
        if (!refused)
            m_unsavedWork.NotePageLeft();
        return refused;
    };
    hooks.hide = [this](CPageNavigator::Page page) { PageOf(page)->hide(); };
    hooks.show = [this](CPageNavigator::Page page) {
        CDastropePage* shown = PageOf(page);
        // Until its posted enter ran, the page shows nothing of the document to take back.
        m_pageEntered = false;
        shown->show();
        shown->setFocus();
        shown->PostEnter();
    };
    hooks.updateNavigation = [this](CPageNavigator::Page page)
    {
        UpdateNavigation(PageOf(page));
        m_refreshTimer.start();
    };
    m_navigator = std::make_unique<CPageNavigator>(std::move(hooks));
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CDastropeDlg::RefreshSelectionState);

    // Shown maximised; within the desktop never narrower than the tool bar, the results page (its
    // list, filter button and legend are laid out for its design width) and the buttons and logo
    // below, and never lower than 300 pixels.
    setWindowState(Qt::WindowMaximized);
    const QSize desktop = screen() ? screen()->availableSize() : QSize(1280, 1024);
    const QMargins outer = layout->contentsMargins();
    const QMargins inner = pageLayout->contentsMargins();
    const int resultsWidth =
        m_pageResults->GetDesignSize().width() + outer.left() + outer.right() + inner.left() + inner.right();
    const int width =
        std::max({m_toolBar->sizeHint().width() + 10, resultsWidth, layout->totalMinimumSize().width()});
    setMinimumSize(qMin(desktop.width(), width), qMin(desktop.height(), 300));
    resize(qMin(desktop.width(), 1024), qMin(desktop.height(), 740));

    SetActivePage(m_pageDevice);
    InsertChangeLogItem();
    // The selection the program starts with is a new one.
    m_unsavedWork.MarkKept();
    UpdateResultCommands();
    qApp->installEventFilter(this);
}

CDastropeDlg::~CDastropeDlg() { qApp->removeEventFilter(this); }

void CDastropeDlg::CreateMenu()
{
    m_menuBar = new QMenuBar(this);
    auto add = [this](QMenu* menu, const QString& text, unsigned int command) {
        QAction* action = menu->addAction(text);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command]() { OnCommand(command); });
        return action;
    };
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&Datei"));
    add(file, QStringLiteral("&Neu"), ID_FILE_NEW);
    add(file, QStringLiteral("&Laden aus XML"), ID_FILE_LOAD_XML);
    add(file, QStringLiteral("&Speichern als XML"), ID_FILE_SAVE_XML);
    add(file, QStringLiteral("Als &Email versenden"), ID_SEND_EMAIL);
    add(file, QStringLiteral("&Drucken...\tStrg+P"), ID_FILE_PRINT);
    add(file, QStringLiteral("Drucker&einrichtung..."), ID_FILE_PRINT_SETUP);
    file->addSeparator();
    add(file, QStringLiteral("&Beenden"), ID_APP_EXIT);
    m_helpMenu = m_menuBar->addMenu(QStringLiteral("&Hilfe"));
    add(m_helpMenu, QStringLiteral("&Hilfe"), ID_HELP_FILE);
    add(m_helpMenu, QStringLiteral("&Email Support"), ID_SUPPORT_EMAIL);
    add(m_helpMenu, QStringLiteral("&Update Webseite"), ID_UPDATE_WEBPAGE);
    m_helpMenu->addSeparator();
    add(m_helpMenu, QStringLiteral("Inf&o über DASTROPE..."), ID_APP_ABOUT);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateMenu(IDR_MAINFRAME, m_menuBar);
}

void CDastropeDlg::InsertChangeLogItem()
{
    const QString text = GetAppString(IDS_CHANGE_HISTORY);
    for (QAction* action : m_helpMenu->actions())
        if (action->text() == text)
        {
            m_helpMenu->removeAction(action);
            delete action;
            break;
        }
    CDastropeApp* app = GetDastropeApp();
    if (!app || app->GetChangeLogPath().isEmpty())
        return;
    auto* item = new QAction(text, m_helpMenu);
    item->setData(ID_SHOW_CHANGELOG);
    connect(item, &QAction::triggered, this, [this]() { OnCommand(ID_SHOW_CHANGELOG); });
    m_helpMenu->insertAction(MenuAction(ID_SUPPORT_EMAIL), item);
}

QAction* CDastropeDlg::MenuAction(unsigned int command) const
{
    for (QMenu* menu : m_menuBar->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toUInt() == command)
                return action;
    return nullptr;
}

CDastropePage* CDastropeDlg::PageOf(CPageNavigator::Page page) const
{
    switch (page)
    {
    case CPageNavigator::DEVICE:
        return m_pageDevice;
    case CPageNavigator::SUBSTANCE:
        return m_pageSubstance;
    case CPageNavigator::RESULTS:
        return m_pageResults;
    case CPageNavigator::CONFIGURATION:
        return m_pageConfiguration;
    default:
        return nullptr;
    }
}

CPageNavigator::Page CDastropeDlg::PageId(CDastropePage* page) const
{
    if (page == m_pageDevice)
        return CPageNavigator::DEVICE;
    if (page == m_pageSubstance)
        return CPageNavigator::SUBSTANCE;
    if (page == m_pageResults)
        return CPageNavigator::RESULTS;
    if (page == m_pageConfiguration)
        return CPageNavigator::CONFIGURATION;
    return CPageNavigator::NONE;
}

CDastropePage* CDastropeDlg::CurrentPage() const { return PageOf(m_navigator->Current()); }

bool CDastropeDlg::SetActivePage(CDastropePage* page) { return m_navigator->SetActivePage(PageId(page)); }

void CDastropeDlg::UpdateNavigation(CDastropePage* page)
{
    for (const ToolBarButton& button : m_buttons)
        if (button.page == page)
        {
            m_toolBar->CheckButton(button.command);
            break;
        }
    const CPageNavigator::Page id = PageId(page);
    m_back->setEnabled(CPageNavigator::BackEnabled(id));
    m_next->setEnabled(CPageNavigator::NextEnabled(id));
}

void CDastropeDlg::EnableResultCommands(bool enable)
{
    if (QAction* save = MenuAction(ID_FILE_SAVE_XML))
        save->setEnabled(enable);
    m_toolBar->EnableButton(ID_HANDOVER, enable);
    m_toolBar->EnableButton(ID_FILE_SAVE_XML, enable);
}

void CDastropeDlg::UpdateResultCommands()
{
    const DeviceResult* chosen = m_pageResults ? m_pageResults->ChosenResult() : nullptr;
    EnableResultCommands(chosen && chosen->IsStandardDevice == 0);
    for (const unsigned int command : {ID_FILE_PRINT, ID_SEND_EMAIL})
    {
        if (QAction* action = MenuAction(command))
            action->setEnabled(chosen != nullptr);
        m_toolBar->EnableButton(command, chosen != nullptr);
    }
}

void CDastropeDlg::OnBack() { m_navigator->Back(); }

void CDastropeDlg::OnNext() { m_navigator->Next(); }

void CDastropeDlg::OnCommand(unsigned int command)
{
    if (command == ID_HANDOVER)
    {
        TransferToCalibration();
        return;
    }
    if (command >= ID_PAGE_COMMAND_FIRST && command <= ID_PAGE_COMMAND_LAST)
    {
        for (const ToolBarButton& button : m_buttons)
            if (button.command == command)
            {
                if (button.marker.isEmpty())
                    SetActivePage(button.page);
                break;
            }
        return;
    }
    CDastropeApp* app = GetDastropeApp();
    switch (command)
    {
    case ID_APP_ABOUT:
        if (app)
            app->OnAppAbout();
        break;
    case ID_SHOW_CHANGELOG:
        if (app)
            app->OnShowChangeLog();
        break;
    case ID_FILE_PRINT_SETUP:
        if (app)
            app->OnFilePrintSetup();
        break;
    case ID_APP_EXIT:
        close();
        break;
    case ID_FILE_NEW:
        OnFileNew();
        break;
    case ID_FILE_LOAD_XML:
        LoadFromXml(QString());
        break;
    case ID_FILE_SAVE_XML:
        SaveAsXml(QString(), true);
        break;
    case ID_FILE_PRINT:
        PrintReport();
        break;
    case ID_SEND_EMAIL:
        SendAsEmail();
        break;
    case ID_SUPPORT_EMAIL:
        OnSupportEmail();
        break;
    case ID_HELP_FILE:
        OnHelp();
        break;
    case ID_TUTORIAL:
        OnTutorial();
        break;
    case ID_UPDATE_WEBPAGE:
        OnUpdateWebPage();
        break;
    default:
        break;
    }
}

bool CDastropeDlg::PreTranslateKey(QKeyEvent* event, QWidget* focus)
{
    if (CDastropePage* page = CurrentPage(); page && focus && page->isAncestorOf(focus) &&
                                             page->PreTranslateKey(event, focus))
        return true;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    {
        // A multi-line edit that its page left the key to starts a new line with it.
        if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))
            return false;
        focusNextChild();
        return true;
    }
    return event->key() == Qt::Key_Escape;
}

bool CDastropeDlg::eventFilter(QObject* watched, QEvent* event)
{
    // What the operator typed or clicked may have changed the selection.
    if ((event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) && isVisible())
        m_refreshTimer.start();
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
    {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || (isAncestorOf(widget) && widget->window() == this))
            return PreTranslateKey(static_cast<QKeyEvent*>(event), widget);
    }
    return QDialog::eventFilter(watched, event);
}

void CDastropeDlg::keyPressEvent(QKeyEvent* event)
{
    if (!PreTranslateKey(event, focusWidget()))
        QDialog::keyPressEvent(event);
}

void CDastropeDlg::closeEvent(QCloseEvent* event)
{
    // The settings page keeps what was entered when the window closes on it.
    const bool onSettings = m_navigator->Current() == CPageNavigator::CONFIGURATION;
    if (onSettings)
        m_pageConfiguration->OnLeavePage(0);
    // At the session's end nobody is asked: the change was kept already.
    const CDastropeApp* app = GetDastropeApp();
    if (!(app && app->HasSessionEnded()) && !AgreeToSelectionGoing(IDS_SAVE_BEFORE_EXIT))
    {
        // The program goes on: the settings page, unless the answer led away from it, is shown
        // whole again, as what it kept.
        if (onSettings && m_navigator->Current() == CPageNavigator::CONFIGURATION)
            m_pageConfiguration->OnEnterPage();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QByteArray CDastropeDlg::SelectionSnapshot(bool takeEntries)
{
    if (!g_data)
        return {};
    if (takeEntries)
        TakePageEntries();
    CTqsData selection;
    selection.CopyContentFrom(*g_data);
    SecurityData::ClearRevisions(&selection.m_Security);
    // The float material field carries the device page's choice (below) while the pages go to the
    // results, and the chosen device's when one is chosen (its own record).
    selection.m_DeviceData.FloatMaterialId = 0;
    QByteArray text = CTqsDataXml::Write(selection, false);
    const CDeviceFamilyListCtrl* families = m_pageDevice->FamilyList();
    text += "\nfamilies";
    for (int row = 0; row < families->count(); ++row)
        if (families->item(row)->isSelected())
            text += ' ' + QByteArray::number(families->item(row)->data(Qt::UserRole).toInt());
    text += "\nfloat material " + QByteArray::number(m_pageDevice->FloatMaterials()->currentIndex());
    // The customer and the reference are no part of it: no file holds them (HasSelectionChanged).
    return text;
}

void CDastropeDlg::TakePageEntries()
{
    // The fluid page stores what it shows as leaving it does, without its checks.
    if (m_pageEntered && CurrentPage() == m_pageSubstance)
        m_pageSubstance->OnLeavePage(2);
}

bool CDastropeDlg::HasSelectionChanged()
{
    const bool changed = m_unsavedWork.HasWork();
    return HasTypedCustomerText() || changed;
}

bool CDastropeDlg::HasTypedCustomerText()
{
    // The customer and the reference live in the commission data, which the selection's file does
    // not carry: typed, they stay work after every save, until the selection goes.
    TakePageEntries();
    QString customer;
    QString reference;
    SplitDocumentCustomer(&customer, &reference);
    return !customer.isEmpty() || !reference.isEmpty();
}

void CDastropeDlg::UpdateTitle()
{
    QString title = GetAppString(IDS_PROGRAM_NAME);
    if (!m_fileName.isEmpty())
        title += QStringLiteral(" - ") + m_fileName;
    if (HasSelectionChanged())
        title += QLatin1Char('*');
    setWindowTitle(title);
}

QString CDastropeDlg::SelectionGoingQuestion(int questionId, bool* canSave)
{
    TakePageEntries();
    const bool exit = questionId == IDS_SAVE_BEFORE_EXIT;
    if (!m_unsavedWork.HasWork())
    {
        // The selection is in its file: only the customer and the reference are in none, and no save
        // would keep them. They go, or the operator stays with them.
        *canSave = false;
        return GetAppString(IDS_CUSTOMER_NOT_IN_FILE) + QStringLiteral("\n\n") +
               GetAppString(exit ? IDS_TEXTS_LOST_ON_EXIT : IDS_TEXTS_LOST_ON_REPLACING);
    }
    // Only a device chosen for the task as it stands can be saved: without one, "Yes" would end in
    // the save's refusal, so the question says so and offers what can be done.
    *canSave = m_pageResults->ChosenResult() != nullptr;
    QString text = GetAppString(
        *canSave ? questionId : (exit ? IDS_NO_DEVICE_BEFORE_EXIT : IDS_NO_DEVICE_BEFORE_REPLACING));
    // The customer and the reference are work, but no file keeps them.
    if (HasTypedCustomerText())
        text += QStringLiteral("\n\n") + GetAppString(IDS_CUSTOMER_NOT_IN_FILE);
    return text;
}

void CDastropeDlg::SplitDocumentCustomer(QString* customer, QString* reference) const
{
    const QLabel* tagLabel = Platform::FindControl<QLabel>(m_pageSubstance, CPageSubstance::IDC_TAG_LABEL);
    SplitCustomerText(g_data ? g_data->m_Commission.Customer : QString(), tagLabel ? tagLabel->text() : QString(),
                      customer, reference);
}

bool CDastropeDlg::AgreeToSelectionGoing(int questionId)
{
    // Whether only the customer and the reference would go: its Cancel leads back to them.
    bool textsOnly = false;
    const auto ask = [this, questionId, &textsOnly]
    {
        bool canSave = false;
        const QString question = SelectionGoingQuestion(questionId, &canSave);
        textsOnly = !m_unsavedWork.HasWork();
        if (!canSave)
        {
            // OK goes on without the change, Cancel stays to choose a device and save.
            const uint32_t answer = XMessageBox(this, question, GetAppString(IDS_PROGRAM_NAME),
                                                MB_OKCANCEL | MB_ICONQUESTION);
            return (answer & 0xFFFF) == IDOK ? IDNO : IDCANCEL;
        }
        const uint32_t answer =
            XMessageBox(this, question, GetAppString(IDS_PROGRAM_NAME), MB_YESNOCANCEL | MB_ICONQUESTION);
        return static_cast<int>(answer & 0xFFFF);
    };
    bool agreed = true;
    if (HasSelectionChanged())
    {
        switch (ask())
        {
        case IDYES:
            // Saved, the selection may go: the question named the customer and the reference that
            // the file does not hold. A save that did not happen keeps everything.
            agreed = SaveAsXml(QString(), true);
            break;
        case IDNO:
            break;
        default:
            agreed = false;
            if (textsOnly)
                ShowTypedCustomerText();
            break;
        }
    }
    UpdateTitle();
    return agreed;
}

void CDastropeDlg::ShowTypedCustomerText()
{
    // From any page: leaving it as a switch does (a page that refuses shows why and stays).
    if (CurrentPage() != m_pageSubstance && !SetActivePage(m_pageSubstance))
        return;
    QString customer;
    QString reference;
    SplitDocumentCustomer(&customer, &reference);
    const int field = customer.isEmpty() && !reference.isEmpty() ? CPageSubstance::IDC_REFERENCE
                                                                  : CPageSubstance::IDC_CUSTOMER;
    if (QWidget* edit = Platform::FindControl(m_pageSubstance, field))
        edit->setFocus();
}

void CDastropeDlg::RefreshSelectionState()
{
    // Not while another window asks: its answer comes first, and the command that asked shows the
    // state it leaves.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        return;
    // A page not entered yet refreshes when it is.
    if (!m_pageEntered)
        return;
    // The task as typed so far: the commands act on the chosen device only while it stands.
    TakePageEntries();
    UpdateTitle();
    UpdateResultCommands();
}

void CDastropeDlg::OnPageEntered()
{
    // What a page fills in on its own (the results page computes its list) is no change.
    if (sender() == CurrentPage())
        m_pageEntered = true;
    m_unsavedWork.NotePageEntered();
    RefreshSelectionState();
}
