#include "PageTransmitterProtocol.h"

#include "BusyWork.h"

#include "ExtensionManager.h"
#include "FillText.h"
#include "HartCommand.h"
#include "HartConfigDlg.h"
#include "HartDriver.h"
#include "MainWindowMessages.h"
#include "MessageBeep.h"
#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ModuleResources.h"
#include "PageMessages.h"
#include "PageTransmitter.h"
#include "ProcessObjects.h"
#include "ProgramEnvironment.h"
#include "ProgressDialog.h"
#include "ThreadDialog.h"
#include "TqsData.h"
#include "TransmitterExtension.h"
#include "TransmitterHartModule.h"
#include "WaitCursor.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Controls;
using namespace WinStyle;

namespace
{
enum PageTransmitterProtocolText
{
    IDS_TP_PROGRAM_NAME = 63,
    IDS_TP_ERROR = 92,
    IDS_TP_INFORMATION = 141,
    IDS_TP_CONFIRMATION = 76,
    IDS_TP_UNSUPPORTED_DEVICE = 105,
    IDS_TP_HART_INIT_FAILED = 108,
    IDS_TP_DEVICE_FOUND = 138,
    IDS_TP_WRONG_DRIVER = 161,
    IDS_TP_NO_DEVICE = 162,
    IDS_TP_NO_CONNECTION = 163,
    IDS_TP_SEARCH_QUESTION = 298,
    IDS_TP_SEARCH_TITLE = 300,
    IDS_TP_SEARCH_TEXT = 301,
    IDS_TP_SEARCH_ADDRESS = 302,
    IDS_TP_SEARCH_CANCEL = 303,
    IDS_TP_CHOOSE_PROTOCOL = 304,
    IDS_TP_DEVICE_NOT_SUPPORTED = 309,
    IDS_TP_NO_TRANSMITTER_DATA = 370,
    IDS_TP_TRANSMITTER_DATA = 371,
    IDS_TP_NO_MODULE_FITS = 246,
    IDS_TP_STARTED_TABLE = 4824,
    IDS_TP_TABLE_NOT_CLOSED = 4825,
    IDS_TP_OPEN_TABLE_NOT_KNOWN = 4826,
    IDS_TP_OPEN_TABLE_ELSEWHERE = 4827,
    IDS_TP_TABLE_BEFORE_VALID = 4828,
    IDS_TP_TABLE_BEFORE_NOT_VALID = 4829,
    IDS_TP_TABLE_VALID = 4830,
    IDS_TP_TABLE_NOT_VALID = 4831,
    IDS_TP_TABLE_CLOSED_NOT_VALID = 4832,
    IDS_TP_OPEN_TABLE_ALSO_ELSEWHERE = 4839
};

// The etched vertical line of the separator.
constexpr uint32_t kPageTransmitterProtocolEtchedVert = 0x0011;
// clang-format off
const DialogItem kPageTransmitterProtocolTemplate[] = {
    {"STATIC", -1, "Protokoll:", 7, 9, 40, 8, WS_GROUP},
    {"COMBOBOX", 417, nullptr, 48, 7, 96, 60, CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP},
    {"STATIC", -1, "Modul:", 7, 27, 40, 8, WS_GROUP},
    {"COMBOBOX", 388, nullptr, 48, 25, 96, 100, CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP},
    {"BUTTON", 310, "&Automatische Erkennung", 48, 43, 96, 14, WS_TABSTOP},
    {"STATIC", 518, nullptr, 7, 65, 137, 107, WS_GROUP},
    {"STATIC", 482, nullptr, 150, 7, 2, 165, kPageTransmitterProtocolEtchedVert},
    {"STATIC", 330, nullptr, 156, 7, 159, 165, WS_GROUP},
};
// clang-format on
const QSize kPageTransmitterProtocolSize(322, 179);
const char* const kPageTransmitterProtocolHartText = "HART\u00ae";
} // namespace

bool CPageTransmitterProtocol::Unattended() { return CThreadDialog::IsAutomationDialogOpen() || g_bSystemShutdown != 0; }

CPageTransmitterProtocol::CPageTransmitterProtocol(QWidget* parent)
    : CDialogPage(IDD, parent), m_logger(CTraceLog::GetInstance()->GetLogger("CPageTransmitterProtocol")),
      m_pData(g_data), m_pExtensions(g_extensionManager)
{
    m_hartComm.SetDefaults(TRUE);
    m_hartComm.LoadSettings(ProgramFolder() + QStringLiteral("Hart.cfg"));
    m_pDriver = std::make_unique<CHartDriver>(&m_hartComm, FALSE);
    UseSessionStop();
    resize(CDialogUnits(font()).ToPixels(kPageTransmitterProtocolSize));
    CreateControls(kPageTransmitterProtocolTemplate);
    if (QWidget* frame = Platform::FindControl(this, IDC_HART_CONFIG_FRAME))
        frame->hide();
    if (auto* label = Platform::FindControl<QLabel>(this, IDC_DATA_MODULES))
    {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_protocolCombo = Platform::FindControl<QComboBox>(this, IDC_PROTOCOL);
    m_moduleCombo = Platform::FindControl<QComboBox>(this, IDC_MODULE);
    DeclareMessageMap();
}

CPageTransmitterProtocol::~CPageTransmitterProtocol() { Shutdown(); }

void CPageTransmitterProtocol::Shutdown()
{
    // As on the window's destruction: the settings page is left, the module unloaded.
    if (m_tornDown)
        return;
    m_tornDown = true;
    ShowSubPage(nullptr, 1);
    // The program ends with the desktop session, perhaps in the middle of a write: a table
    // configuration left open is closed and the device protected again before it is locked.
    if (g_bSystemShutdown && m_pModule && m_pModule->m_isHart == 1)
    {
        m_pModule->AllowRuns();
        CloseStartedTable("the session ends");
    }
    UnloadModule();
    m_pDriver.reset();
    m_hartComm.CleanUpPort();
}

void CPageTransmitterProtocol::UseSessionStop()
{
    // After the session's end the page's own driver sends nothing (the closing goes through the
    // module's).
    m_pDriver->SetStopRequest([this] { return m_sessionEnded.load(); });
}

void CPageTransmitterProtocol::OnSessionEnd()
{
    // A search for the device in progress ends before its next request.
    m_sessionEnded = true;
    if (!m_pModule || m_pModule->m_isHart != 1)
        return;
    m_logger.Info("%s[%d] the session ends: the module's command runs stop", TRACE_FILE, __LINE__);
    m_pModule->StopRuns();
}

void CPageTransmitterProtocol::closeEvent(QCloseEvent* event)
{
    // A page is never closed by a key or the window manager.
    event->ignore();
}

void CPageTransmitterProtocol::DeclareMessageMap()
{
    if (m_protocolCombo)
        connect(m_protocolCombo, &QComboBox::activated, this, [this] { OnSelChangeProtocol(); });
    if (m_moduleCombo)
        connect(m_moduleCombo, &QComboBox::activated, this, [this] { OnSelChangeModule(); });
    if (auto* button = Platform::FindControl<QPushButton>(this, IDC_AUTO_DETECT))
        connect(button, &QPushButton::clicked, this, [this] { OnAutoDetect(); });
    m_messageMap.On(MessageId(MirentolMessage::InitHartComm),
                    [this](WPARAM w, LPARAM l) { return OnInitHartComm(w, l); });
    // A command posted to the page (the automation run's automatic detection).
    m_messageMap.On(MainWindowMessage::PageCommand(), [this](WPARAM w, LPARAM) {
        if (w == IDC_AUTO_DETECT)
            OnAutoDetect();
        return LRESULT(TRUE);
    });
}

bool CPageTransmitterProtocol::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    const Platform::CModuleResources resources(QStringLiteral("Mirentol"));
    const QString language = GetAppEx() ? GetAppEx()->GetLanguage() : QString();
    if (!m_pDriver->LoadDriverDataFromResource(resources, HartTableResource, language, FALSE))
        m_logger.Error("%s[%d] LoadDriverData FAILED", TRACE_FILE, __LINE__);
    AddAnchor(IDC_HART_CONFIG_FRAME, TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(IDC_SEPARATOR, TOP_LEFT, BOTTOM_LEFT);
    AddAnchor(IDC_DATA_MODULES, TOP_LEFT, BOTTOM_LEFT);
    m_hartConfigDlg = new CHartConfigDlg(this);
    m_hartConfigDlg->SetPort(&m_hartComm);
    m_hartConfigDlg->SetChildWindow();
    if (QWidget* frame = Platform::FindControl(this, IDC_HART_CONFIG_FRAME))
        m_hartConfigDlg->setGeometry(frame->geometry());
    m_hartConfigDlg->Create();
    m_hartConfigDlg->hide();
    AddAnchor(m_hartConfigDlg, TOP_LEFT, BOTTOM_RIGHT);
    FillProtocolList();
    m_initialising = FALSE;
    return true;
}

void CPageTransmitterProtocol::keyPressEvent(QKeyEvent* event)
{
    // Return moves on like Tab; Escape never closes the page.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    CDialogPage::keyPressEvent(event);
}

QString CPageTransmitterProtocol::Text(int id) const { return ProgramText(id); }

void CPageTransmitterProtocol::ErrorBox(const QString& text, uint32_t icon, int captionId, uint32_t buttons)
{
    XMessageBox(this, text, Text(IDS_TP_PROGRAM_NAME) + QStringLiteral(": ") + Text(captionId), buttons | icon);
}

BOOL CPageTransmitterProtocol::AgreeToModuleGoing()
{
    // A device whose table is open (started by this program and not written, or found so) is not
    // linearised: the operator goes back to the page, or the table of the device on the line is
    // closed. The question names each device it speaks of and says what the closing will do; the
    // box after it what the device holds then. Without anybody at the program (the unattended
    // run, the session's end) the run's own closing does it. A road asks once (TableQuestionRoad):
    // a table that "Nein" could not close is no second question of the same road.
    if (!m_pModule || m_pModule->m_isHart != 1 || Unattended() || !m_pModule->HasStartedTable())
        return TRUE;
    if (m_roadDepth > 0 && m_roadAnswer >= 0)
        return m_roadAnswer;
    const BOOL agreed = AskAboutOpenTables();
    if (m_roadDepth > 0)
        m_roadAnswer = agreed;
    return agreed;
}

BOOL CPageTransmitterProtocol::AskAboutOpenTables()
{
    const HartTableClosing plan = m_pModule->GetClosingPlan();
    // Settled before the question: the device took the closing whose answer was lost.
    if (plan == HartTableClosing::Nothing)
        return TRUE;
    const QString elsewhere = m_pModule->GetOpenTablesElsewhere().join(QStringLiteral(", "));
    QString text;
    if (plan == HartTableClosing::DeviceNotOnLine)
        text = FillText(Text(IDS_TP_OPEN_TABLE_ELSEWHERE), {elsewhere});
    else
    {
        text = FillText(Text(plan == HartTableClosing::GivesTableBack ? IDS_TP_STARTED_TABLE : IDS_TP_OPEN_TABLE_NOT_KNOWN),
                        {m_pModule->GetOpenTableDevice()});
        // The others stay as they are: said before the question.
        if (!elsewhere.isEmpty())
        {
            const qsizetype question = text.lastIndexOf(QStringLiteral("\n\n"));
            text.insert(question < 0 ? text.size() : question,
                        QStringLiteral("\n\n") + FillText(Text(IDS_TP_OPEN_TABLE_ALSO_ELSEWHERE), {elsewhere}));
        }
    }
    if ((XMessageBox(this, text, Text(IDS_TP_PROGRAM_NAME) + QStringLiteral(": ") + Text(IDS_TP_CONFIRMATION),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) &
         0xFFFF) == IDYES)
        return FALSE;
    // Nothing on the line to close: the question said that their tables stay under configuration.
    if (plan == HartTableClosing::DeviceNotOnLine)
    {
        m_logger.Warn("%s[%d] the operator leaves the open table of a transmitter not on the line (%s)", TRACE_FILE, __LINE__,
                      qUtf8Printable(elsewhere));
        return TRUE;
    }
    // The road goes on whatever the device answered (it may be gone from the line); what it holds
    // now is said before anything else happens.
    CloseStartedTable("the operator leaves it");
    const HartTableLeft left = m_pModule->GetTableLeft();
    const bool whole = left == HartTableLeft::TableBeforeValid || left == HartTableLeft::TableValid;
    ErrorBox(TableLeftText(left, m_pModule->GetTableLeftDevice()), whole ? MB_ICONINFORMATION : MB_ICONWARNING,
             whole ? IDS_TP_INFORMATION : IDS_TP_ERROR);
    return TRUE;
}

CPageTransmitterProtocol::TableQuestionRoad::TableQuestionRoad(CPageTransmitterProtocol& page) : m_page(page)
{
    if (m_page.m_roadDepth++ == 0)
        m_page.m_roadAnswer = -1;
}

CPageTransmitterProtocol::TableQuestionRoad::~TableQuestionRoad()
{
    if (--m_page.m_roadDepth == 0)
        m_page.m_roadAnswer = -1;
}

QString CPageTransmitterProtocol::TableLeftText(HartTableLeft left, const QString& device)
{
    const auto text = [&device](int id) { return FillText(ProgramText(id), {device}); };
    switch (left)
    {
    case HartTableLeft::Nothing:
        return QString();
    case HartTableLeft::TableBeforeValid:
        return text(IDS_TP_TABLE_BEFORE_VALID);
    case HartTableLeft::TableBeforeNotValid:
        return text(IDS_TP_TABLE_BEFORE_NOT_VALID);
    case HartTableLeft::TableValid:
        return text(IDS_TP_TABLE_VALID);
    case HartTableLeft::TableNotValid:
        return text(IDS_TP_TABLE_NOT_VALID);
    case HartTableLeft::ClosedNotValid:
        return text(IDS_TP_TABLE_CLOSED_NOT_VALID);
    case HartTableLeft::UnderConfiguration:
        return text(IDS_TP_TABLE_NOT_CLOSED);
    }
    return QString();
}

BOOL CPageTransmitterProtocol::CloseStartedTable(const char* why)
{
    const BOOL closed = m_pModule->EndInterruptedRun();
    // The line says what the device holds as it answered the closing, never what was asked of
    // it: its table (still under configuration where the closing did not get through) and its
    // protection.
    const QString words = m_pModule->GetClosingWords();
    const QByteArray table = words.isEmpty() ? QByteArrayLiteral("the transmitter reports no table configuration open")
                                             : words.toUtf8();
    const char* protection = m_pModule->GetProtectionWarning().isEmpty()
                                 ? "the transmitter took its protection"
                                 : "the transmitter did not take its protection: it may be left unprotected";
    if (closed)
        m_logger.Info("%s[%d] the transmitter's closing (%s) was answered whole: %s; %s", TRACE_FILE, __LINE__, why,
                      table.constData(), protection);
    else
        m_logger.Error("%s[%d] the transmitter's closing (%s) did not go through whole: %s; %s", TRACE_FILE, __LINE__,
                       why, table.constData(), protection);
    return closed;
}

void CPageTransmitterProtocol::SendStatusText(const QString& text, bool append)
{
    QObject* target = m_statusWindow;
    if (!target)
        if (CMirentol32App* app = GetMirentol32App())
            target = app->m_pMainDlg;
    if (target)
        MainWindowMessage::SendStatusText(target, text, append);
}

int CPageTransmitterProtocol::setData()
{
    ShowDataModules();
    return m_pSubPage ? m_pSubPage->setData() : TRUE;
}

int CPageTransmitterProtocol::getData()
{
    if (m_pSubPage && !m_pSubPage->getData())
        return FALSE;
    return TRUE;
}

LRESULT CPageTransmitterProtocol::OnLeaveDialog(WPARAM wParam, LPARAM lParam)
{
    if (m_pSubPage && Platform::SendMessage(m_pSubPage, PageMessage::Leave(), wParam, lParam) != 0)
        return 1;
    return CDialogPage::OnLeaveDialog(wParam, lParam);
}

QString CPageTransmitterProtocol::ProtocolName(const QString& text)
{
    QString name = text;
    return name.remove(QChar(0x00ae));
}

int CPageTransmitterProtocol::SelectedProtocol() const
{
    if (!m_protocolCombo || m_protocolCombo->currentIndex() < 0)
        return 0;
    return m_protocolCombo->currentData().toInt();
}

QStringList CPageTransmitterProtocol::ListedModules() const
{
    QStringList modules;
    if (m_moduleCombo)
        for (int i = 0; i < m_moduleCombo->count(); ++i)
            modules << m_moduleCombo->itemText(i);
    return modules;
}

void CPageTransmitterProtocol::FillProtocolList()
{
    if (!m_protocolCombo)
        return;
    m_protocolCombo->clear();
    m_protocolCombo->addItem(QString::fromUtf8(kPageTransmitterProtocolHartText), ProtocolHart);
    m_protocolCombo->setCurrentIndex(0);
    OnSelChangeProtocol();
}

void CPageTransmitterProtocol::OnSelChangeProtocol()
{
    if (!AgreeToModuleGoing())
    {
        // The protocol of the loaded module selected again.
        for (int i = 0; m_protocolCombo && i < m_protocolCombo->count(); ++i)
            if (m_deviceType.startsWith(QStringLiteral("TRANSMITTER-") + ProtocolName(m_protocolCombo->itemText(i)) +
                                        QStringLiteral("-")))
                m_protocolCombo->setCurrentIndex(i);
        return;
    }
    ShowSubPage(SelectedProtocol() == ProtocolHart ? m_hartConfigDlg : nullptr, 0);
    FillModuleList();
}

void CPageTransmitterProtocol::FillModuleList()
{
    if (!m_moduleCombo)
        return;
    m_moduleCombo->clear();
    if (!m_protocolCombo || m_protocolCombo->currentIndex() < 0)
        return;
    const QString prefix =
        QStringLiteral("TRANSMITTER-") + ProtocolName(m_protocolCombo->currentText()) + QStringLiteral("-");
    // Each entry keeps its extension: in the partner edition several plug-ins give the same name.
    std::vector<std::pair<QString, CTransmitterExtension*>> modules;
    if (m_pExtensions)
        for (const ExtensionEntry& entry : m_pExtensions->GetEntries())
        {
            if (!entry.hModule || !entry.pExtension)
                continue;
            const QString type = entry.pExtension->GetDeviceType(0);
            if (type.size() > prefix.size() && type.startsWith(prefix))
                modules.emplace_back(type.mid(prefix.size()), entry.pExtension);
        }
    // The list sorts itself.
    std::stable_sort(modules.begin(), modules.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, extension] : modules)
        m_moduleCombo->addItem(name, QVariant::fromValue(reinterpret_cast<quintptr>(extension)));
    m_moduleCombo->setCurrentIndex(-1);
    UnloadModule();
    if (m_moduleCombo->count() == 1 && !m_initialising)
    {
        m_moduleCombo->setCurrentIndex(0);
        OnSelChangeModule();
    }
    else if (ParentPage())
        Platform::SendMessage(ParentPage(), WM_MODULE_LOADED, static_cast<WPARAM>(SelectedProtocol()),
                              reinterpret_cast<LPARAM>(m_pModule));
}

void CPageTransmitterProtocol::OnSelChangeModule()
{
    if (SelectedProtocol() == 0 || !m_moduleCombo || m_moduleCombo->currentIndex() < 0)
        return;
    if (!AgreeToModuleGoing())
    {
        ShowLoadedModule();
        return;
    }
    UnloadModule();
    m_deviceType = QStringLiteral("TRANSMITTER-") + ProtocolName(m_protocolCombo->currentText()) +
                   QStringLiteral("-") + m_moduleCombo->currentText();
    LoadModule(SelectedProtocol());
}

CTransmitterExtension* CPageTransmitterProtocol::FindExtension(const QString& deviceType) const
{
    return m_pExtensions ? m_pExtensions->FindByType(deviceType).pExtension : nullptr;
}

CTransmitterExtension* CPageTransmitterProtocol::ListedExtension(int index) const
{
    if (!m_moduleCombo || !m_pExtensions || index < 0 || index >= m_moduleCombo->count())
        return nullptr;
    const quintptr listed = m_moduleCombo->itemData(index).value<quintptr>();
    for (const ExtensionEntry& entry : m_pExtensions->GetEntries())
        if (entry.hModule && entry.pExtension && reinterpret_cast<quintptr>(entry.pExtension) == listed)
            return entry.pExtension;
    return nullptr;
}

void CPageTransmitterProtocol::ShowLoadedModule()
{
    if (!m_moduleCombo)
        return;
    for (int i = 0; i < m_moduleCombo->count(); ++i)
        if (m_pModuleExtension && ListedExtension(i) == m_pModuleExtension)
        {
            m_moduleCombo->setCurrentIndex(i);
            return;
        }
}

void CPageTransmitterProtocol::LoadModule(int protocol)
{
    m_connected = FALSE;
    if (m_deviceType.isEmpty() || m_pModule)
        return;
    // The extension chosen in the list, as long as it still gives the device type.
    CTransmitterExtension* chosen = ListedExtension(m_moduleCombo ? m_moduleCombo->currentIndex() : -1);
    CTransmitterExtension* extension =
        chosen && chosen->GetDeviceType(0) == m_deviceType ? chosen : FindExtension(m_deviceType);
    if (!extension)
    {
        m_logger.Error("%s[%d] extension==NULL", TRACE_FILE, __LINE__);
        return;
    }
    m_pModule = extension->CreateModule(0);
    if (!m_pModule)
        return;
    m_pModuleExtension = extension;
    // A module made after the session's end (a search that found a device just before it) sends
    // nothing but the closing either.
    if (m_sessionEnded)
        m_pModule->StopRuns();
    // During the automation run the module has nobody to show its lists of failed commands to.
    HartModuleServices services = m_pModule->GetServices();
    services.unattended = [] { return Unattended(); };
    m_pModule->SetServices(std::move(services));
    CWinAppEx* app = GetAppEx();
    m_pModule->SetLanguage(app ? app->GetLanguage() : QString());
    m_pModule->SetRecordText(app ? app->GetHelpFilePath() : QString(), app);
    QWidget* parent = ParentPage() ? ParentPage() : this;
    m_pModule->CreatePages(parent, geometry());
    if (protocol == ProtocolHart)
        OnInitHartComm(m_pollingAddress, 1);
    else
    {
        EnableParentReadWrite(false);
        UpdateHostPage(protocol, 1);
    }
}

void CPageTransmitterProtocol::UnloadModule()
{
    m_connected = FALSE;
    m_lastProtectionWarning.clear();
    if (m_deviceType.isEmpty() || !m_pModule)
        return;
    // Destroyed by the extension that made it.
    CTransmitterExtension* extension = m_pModuleExtension ? m_pModuleExtension : FindExtension(m_deviceType);
    if (!extension)
        return;
    // An open table nobody was asked about (the module goes without its page being left) is
    // closed: the device never leaves under configuration.
    if (m_pModule->m_isHart == 1 && m_pModule->HasStartedTable())
        CloseStartedTable("its module is unloaded");
    CTransmitterHartModule* module = m_pModule;
    if (ParentPage())
        Platform::SendMessage(ParentPage(), WM_MODULE_UNLOADING, 0, reinterpret_cast<LPARAM>(module));
    module->DestroyPages();
    ResetModuleProtection(module);
    // The link's end is the last protection command the device gets from this module.
    if (module->m_isHart == 1)
    {
        m_lastProtectionWarning = module->GetProtectionWarning();
        if (CMirentol32App* app = GetMirentol32App())
            app->NoteTransmitterProtection(m_lastProtectionWarning.isEmpty());
    }
    extension->DestroyModule(module);
    m_deviceType.clear();
    m_pModule = nullptr;
    m_pModuleExtension = nullptr;
}

void CPageTransmitterProtocol::ResetModuleProtection(CTransmitterHartModule* module)
{
    if (!module || module->m_isHart != 1)
        return;
    // The host's own driver has no polling thread, so there is no poll to suspend here.
    module->SetProtectionLevel();
}

LRESULT CPageTransmitterProtocol::OnInitHartComm(WPARAM wParam, LPARAM lParam)
{
    const int pollingAddress = static_cast<int>(wParam);
    const int wait = static_cast<int>(lParam & 0xFFFF);
    const int noRead = static_cast<int>((lParam >> 16) & 0xFFFF);
    EnableParentReadWrite(false);
    const int deviceType = ConnectDevice(wait, pollingAddress);
    UpdateHostPage(ProtocolHart, 1);
    // The automation run learns at once when no transmitter it could use answered.
    const LPARAM failure =
        deviceType != 0 ? 0
                        : LoadedTransmitterFailure::Make(m_lastDetectedType != 0 ? LoadedTransmitterFailure::UnsupportedDevice
                                                                                 : LoadedTransmitterFailure::NoDevice,
                                                         pollingAddress);
    CThreadDialog::PostToAllThreadDialogs(MessageId(MirentolMessage::LoadedTransmitter), static_cast<WPARAM>(noRead),
                                          failure);
    if (deviceType != 0 && ParentPage() && noRead == 0)
        Platform::PostMessage(ParentPage(), MainWindowMessage::PageCommand(), CPageTransmitter::ID_READ, 0);
    return 0;
}

int CPageTransmitterProtocol::ConnectDevice(int wait, int pollingAddress)
{
    ResetModuleProtection(m_pModule);
    const int deviceType = DetectDevice(wait, pollingAddress);
    m_connected = FALSE;
    if (m_pModule)
        m_pModule->InitHart(&m_hartComm);
    if (deviceType != 0 && CheckDeviceType(deviceType))
    {
        Controls::MessageBeep(MB_ICONASTERISK); // "DeviceConnect"
        return deviceType;
    }
    Controls::MessageBeep(MB_ICONHAND); // "DeviceDisconnect"
    return 0;
}

BOOL CPageTransmitterProtocol::CheckDeviceType(int deviceType)
{
    if (!m_pModule)
    {
        m_logger.Error("%s[%d] m_pModule==NULL", TRACE_FILE, __LINE__);
        return FALSE;
    }
    if (m_pModule->IsSupportedDeviceType(deviceType))
    {
        m_connected = TRUE;
        EnableParentReadWrite(true);
        return TRUE;
    }
    if (!Unattended())
        ErrorBox(Text(IDS_TP_UNSUPPORTED_DEVICE), MB_ICONERROR, IDS_TP_ERROR);
    return FALSE;
}

void CPageTransmitterProtocol::UpdateHostPage(int protocol, int leave)
{
    if (!ParentPage())
        return;
    Platform::SendMessage(ParentPage(), WM_MODULE_LOADED, static_cast<WPARAM>(protocol),
                          reinterpret_cast<LPARAM>(m_pModule));
    EnableParentReadWrite(m_connected != FALSE);
    if (m_pModule)
        if (CDialogPage* page = m_pModule->GetDevicePage())
            ShowParentPage(page, leave);
}

int CPageTransmitterProtocol::DetectDevice(int wait, int pollingAddress)
{
    QString status;
    int deviceType = 0;
    m_lastDetectedType = 0;
    const QString port = QString::number(m_hartComm.m_portNumber);
    m_hartComm.CleanUpPort();
    if (!m_hartComm.InitPort())
    {
        ErrorBox(Text(IDS_TP_HART_INIT_FAILED), MB_ICONERROR, IDS_TP_ERROR);
        SendStatusText(Text(IDS_TP_NO_CONNECTION));
        return 0;
    }
    // The port may have refused to switch RTS by itself: the settings show who does.
    if (m_hartConfigDlg)
        m_hartConfigDlg->ShowRtsMode();
    CWaitCursor waitCursor;
    if (wait)
        Platform::BusyWork::Sleep(m_settleMs);
    m_pDriver->SetModule(m_pModule);
    m_hartComm.m_pollingAddress = 0;
    CHartCommand command;
    if (!m_pDriver->GetCommand(0, command))
    {
        waitCursor.End();
        SendStatusText(Text(IDS_TP_WRONG_DRIVER));
        return 0;
    }
    BOOL found = m_pDriver->SendCommand(&command, TRUE, pollingAddress, 3);
    BYTE foundAddress = found ? static_cast<BYTE>(pollingAddress) : 0;
    const QString question = Text(IDS_TP_SEARCH_QUESTION).replace(QStringLiteral("%d"), QString::number(pollingAddress));
    waitCursor.End();
    // Nobody answers the question during the automation run: it learns of the missing device.
    if (!found && !Unattended() &&
        (XMessageBox(this, question, Text(IDS_TP_PROGRAM_NAME) + QStringLiteral(": ") + Text(IDS_TP_CONFIRMATION),
                     MB_YESNO | MB_ICONQUESTION) &
         0xFFFF) == IDYES)
    {
        svProgressDialog progress;
        OpenSearchWindow(progress);
        // The operator's cancel, or the session's end (which closes the window without one), ends
        // the search of the addresses before its next request: the try on the line ends, no
        // other goes out.
        const auto stopped = [this, &progress] { return m_sessionEnded.load() || progress.IsCancelled() != 0; };
        m_pDriver->SetStopRequest(stopped);
        CWaitCursor searching;
        for (int address = 0; address <= 15 && !found; ++address)
        {
            ShowSearchStep(progress, address + 1, address);
            if (stopped())
                break;
            found = m_pDriver->SendCommand(&command, TRUE, address, 3);
            if (found)
                foundAddress = static_cast<BYTE>(address);
            else if (stopped())
                break;
        }
        UseSessionStop();
        // The last chance, also after the operator's cancel: a long frame to the device the port
        // remembers. Not after the session's end.
        if (!found && !m_sessionEnded)
        {
            ShowSearchStep(progress, 17, 0);
            found = m_pDriver->SendCommand(&command, FALSE, -1, 1);
            if (found)
            {
                m_hartComm.m_pollingAddress = 255;
                // The page keeps the last address a short frame reached.
                foundAddress = m_pollingAddress;
            }
        }
        progress.Close();
    }
    if (found)
    {
        m_pollingAddress = foundAddress;
        BYTE type = 0;
        command.GetInt8(QStringLiteral("Device Type"), &type);
        deviceType = type;
        m_lastDetectedType = type;
        status = Text(IDS_TP_DEVICE_FOUND);
        if (m_pModule && !m_pModule->IsSupportedDeviceType(deviceType))
            status = Text(IDS_TP_DEVICE_NOT_SUPPORTED);
        status.replace(status.indexOf(QStringLiteral("%d")), 2, QString::number(deviceType));
        status.replace(QStringLiteral("%d"), port);
    }
    else
    {
        m_hartComm.m_pollingAddress = 0;
        status = Text(IDS_TP_NO_DEVICE).replace(QStringLiteral("%d"), port);
    }
    SendStatusText(status);
    return deviceType;
}

void CPageTransmitterProtocol::OpenSearchWindow(svProgressDialog& progress) const
{
    progress.Create(Text(IDS_TP_SEARCH_TITLE), Text(IDS_TP_SEARCH_TEXT), 17, TRUE);
    progress.SetCancelText(Text(IDS_TP_SEARCH_CANCEL));
}

void CPageTransmitterProtocol::ShowSearchStep(svProgressDialog& progress, int position, int address) const
{
    progress.SetPos(position);
    progress.SetText(Text(IDS_TP_SEARCH_ADDRESS).replace(QStringLiteral("%d"), QString::number(address)), 1);
}

void CPageTransmitterProtocol::OnAutoDetect()
{
    if (SelectedProtocol() == ProtocolHart)
        DetectModule();
    else
        ErrorBox(Text(IDS_TP_CHOOSE_PROTOCOL), MB_ICONWARNING, IDS_TP_INFORMATION);
}

void CPageTransmitterProtocol::DetectModule()
{
    // The detection may load another module: the loaded one is left first.
    if (!AgreeToModuleGoing())
        return;
    ResetModuleProtection(m_pModule);
    const int deviceType = DetectDevice(1, 0);
    if (deviceType == 0)
    {
        Disconnect();
        if (Unattended())
            ReportDetectionFailure(LoadedTransmitterFailure::NoDevice, 0);
        else
            ErrorBox(Text(IDS_TP_NO_DEVICE).replace(QStringLiteral("%d"), QString::number(m_hartComm.m_portNumber)),
                     MB_ICONERROR, IDS_TP_ERROR);
        return;
    }
    const QString prefix = QString::fromLatin1(CTransmitterExtension::HartDevicePrefix);
    CTransmitterExtension* fitting = nullptr;
    if (m_pExtensions)
        for (const ExtensionEntry& entry : m_pExtensions->GetEntries())
        {
            if (!entry.hModule || !entry.pExtension)
                continue;
            const QString type = entry.pExtension->GetDeviceType(0);
            if (type.size() <= prefix.size() || !type.startsWith(prefix))
                continue;
            CTransmitterHartModule* trial = entry.pExtension->CreateModule(0);
            if (!trial)
                continue;
            const bool accepted = trial->IsSupportedDeviceType(deviceType);
            entry.pExtension->DestroyModule(trial);
            if (accepted)
            {
                fitting = entry.pExtension;
                break;
            }
        }
    // The entry of the extension that accepted the device, not merely one of its name.
    int index = -1;
    if (fitting && m_moduleCombo)
        for (int i = 0; i < m_moduleCombo->count() && index < 0; ++i)
            if (ListedExtension(i) == fitting)
                index = i;
    if (index >= 0)
    {
        m_moduleCombo->setCurrentIndex(index);
        OnSelChangeModule();
        return;
    }
    // The module stays loaded, but the device on the line is not its own.
    Disconnect();
    if (Unattended())
        ReportDetectionFailure(LoadedTransmitterFailure::UnsupportedDevice, m_pollingAddress);
    else
        ErrorBox(Text(IDS_TP_NO_MODULE_FITS), MB_ICONWARNING, IDS_TP_INFORMATION);
}

void CPageTransmitterProtocol::Disconnect()
{
    m_connected = FALSE;
    EnableParentReadWrite(false);
}

void CPageTransmitterProtocol::ReportDetectionFailure(int reason, int pollingAddress)
{
    CThreadDialog::PostToAllThreadDialogs(MessageId(MirentolMessage::LoadedTransmitter), 0,
                                          LoadedTransmitterFailure::Make(reason, pollingAddress));
}

QStringList CPageTransmitterProtocol::CollectDataModules() const
{
    QStringList groups;
    if (!m_pData)
        return groups;
    for (DeviceEntry& device : m_pData->m_Devices)
    {
        device.Transmitter.RemoveEmptyGroups(false);
        for (const TransmitterVariable& variable : device.Transmitter.GetVariables())
        {
            const int dot = variable.name.indexOf(QLatin1Char('.'));
            if (dot <= 0)
                continue;
            const QString group = variable.name.left(dot);
            if (group == QLatin1String("TEMP") || group == QLatin1String("Linearization") || groups.contains(group))
                continue;
            groups << group;
        }
    }
    return groups;
}

void CPageTransmitterProtocol::ShowDataModules()
{
    const QStringList groups = CollectDataModules();
    QString text;
    if (groups.isEmpty())
        text = Text(IDS_TP_NO_TRANSMITTER_DATA);
    else
    {
        text = Text(IDS_TP_TRANSMITTER_DATA);
        for (const QString& group : groups)
            text += group + QLatin1Char('\n');
    }
    if (auto* label = Platform::FindControl<QLabel>(this, IDC_DATA_MODULES))
        label->setText(text);
}

void CPageTransmitterProtocol::ShowSubPage(CDialogPage* page, int leave)
{
    if (page == m_pSubPage)
        return;
    if (m_pSubPage && Platform::SendMessage(m_pSubPage, PageMessage::Leave(), 0, leave ? 2 : 0) != 0)
        return;
    CDialogPage* old = m_pSubPage;
    m_pSubPage = page;
    if (!page)
    {
        if (old)
            old->hide();
        return;
    }
    if (Platform::SendMessage(page, PageMessage::Enter(), 0, 0) != 0)
        return;
    if (old)
        old->hide();
    page->show();
    page->setFocus();
}

void CPageTransmitterProtocol::EnableParentReadWrite(bool enable)
{
    if (auto* parent = qobject_cast<CPageTransmitter*>(ParentPage()))
        parent->EnableReadWrite(enable ? TRUE : FALSE);
}

void CPageTransmitterProtocol::ShowParentPage(CDialogPage* page, int leave)
{
    if (auto* parent = qobject_cast<CPageTransmitter*>(ParentPage()))
        parent->ShowPage(page, leave);
}
