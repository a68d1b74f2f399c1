#include "HartDeviceModule.h"

#include "DynamicRecordSetOleDb.h"
#include "HartCommunication.h"
#include "HartDataTable.h"
#include "HartDriver.h"
#include "HartErrorDialog.h"
#include "HartPage.h"
#include "HartProgress.h"
#include "HartTextIds.h"
#include "FormatText.h"
#include "HartDefaults.h"
#include "MessageBeep.h"
#include "PageLog.h"
#include "RegisteredMessages.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TransmitterApp.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScopedValueRollback>

#include <algorithm>
#include <set>
#include <utility>

namespace
{
constexpr int kModuleProtectionCommand = 166;
constexpr int kModulePasswordCommand = 220;
// The level a user of access level 2 may open the device to for a single write.
constexpr int kModuleUnlockLevel = 2;
constexpr int kModuleTableStatusCommand = 143;
constexpr int kModuleTableStatusReadCommand = 142;
constexpr int kModuleAdditionalStatusCommand = 48;
constexpr int kModuleLinearizationConditionCommand = 144;
constexpr int kModuleIoModuleCommand = 179;
// The device's table: its conditions and its two series of rows, each read with its write.
constexpr int kModuleTableReads[] = {kModuleLinearizationConditionCommand, 146, 168};
constexpr int kModuleTableWrites[] = {145, 147, 169};
// Empties every row of the device's table.
constexpr int kModuleResetTableCommand = 228;

bool IsTableWrite(int number)
{
    return std::find(std::begin(kModuleTableWrites), std::end(kModuleTableWrites), number) != std::end(kModuleTableWrites);
}

// The write that puts back what the read found: each request field of the write takes the bytes
// of the read's field of that name, as the device gave them.
bool WriteBackOf(CHartDriver& driver, CHartCommand& read, CHartCommand& write)
{
    if (!driver.GetCommand(read.number + 1, write))
        return false;
    for (const HartCommandField& field : write.GetFields())
    {
        if (!field.isinrequest)
            continue;
        BYTE* data = nullptr;
        int size = 0;
        if (!read.GetFieldData(field.name, &data, &size) || !data || !write.SetFieldData(field.name, data, size, 0, TRUE))
            return false;
    }
    return true;
}

// Message keys of the bits of "StatusByte 2", from bit 0 to bit 7.
const char* const kTableStatusKeys[8] = {
    "no Linearization Table valid",
    "new Linearization Table bad, use old Table",
    "Linearization Table under configuration",
    "Conflict between Unit System and Unit Code",
    "too few Number of x y values",
    "x y values not monotonous increasing",
    "x value for first table index is not 0%",
    "y value for last table index is not 100%",
};

// The first description of the catalogue entry in the language; empty when there is none.
QString ModuleCatalogueDescription(CSession* session, const QString& kind, int id, const QString& language)
{
    if (!session || !session->IsOpen())
        return QString();
    const QString sql = QStringLiteral("SELECT Mas_%1.Description FROM Mas_%1, Mas_Language, TQS_%1 WHERE 1 "
                                       "AND TQS_%1.TQS_ID=? AND Mas_Language.ID=TQS_%1.FK_Language "
                                       "AND Mas_%1.ID=TQS_%1.FK_Description AND Mas_Language.Description=?")
                            .arg(kind);
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(*session, sql, {id, language}) || !rs.MoveNext())
        return QString();
    return rs.GetStringByName(QStringLiteral("Description"));
}
} // namespace

CHartDeviceModule::CHartDeviceModule(CWinAppEx* application, HartModuleProfile profile)
    : m_moduleLogger(CTraceLog::GetInstance()->GetLogger(profile.loggerName.isEmpty() ? "CHartDeviceModule"
                                                                                      : profile.loggerName.constData(),
                                                         LOG_PARENT)),
      m_application(application), m_profile(std::move(profile))
{
    m_isHart = 1;
    m_protectionFile = CHartProtectionCodes::PathBesideModule(m_profile.protectionFileName);
    HartModuleServices services;
    services.loggedInUser = [this] { return m_hostData ? m_hostData->m_UserName : QString(); };
    services.createProgress = []() -> std::unique_ptr<IHartProgress> { return std::make_unique<CHartProgress>(); };
    services.pageName = [this](CDialogPage* page) {
        return page ? page->GetPageName(m_application ? m_application->GetLanguage() : QString()) : QString();
    };
    services.busy = [](bool busy) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    SetServices(std::move(services));
}

CHartDeviceModule::~CHartDeviceModule()
{
    m_moduleLogger.Debug("%s[%d] ~%s [0x%08X]", TRACE_FILE, __LINE__, m_moduleLogger.GetName(),
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    // The pages stop their cyclic commands in the driver: they go first.
    DestroyPages();
    ClearProtectionCommands();
    if (m_driver)
        m_driver->SetModule(nullptr);
    delete m_driver;
    m_driver = nullptr;
}

int CHartDeviceModule::TransmitterLevel() const { return m_hostData ? m_hostData->GetTransmitterAccessLevel() : 0; }

bool CHartDeviceModule::HasAccess(int level) const
{
    return level <= 0 || (m_hostData && m_hostData->HasAccessLevel(level));
}

BOOL CHartDeviceModule::CreatePages(QWidget* parent, const QRect& rect)
{
    DestroyPages();
    SetWindow(parent);
    for (const HartPageEntry& entry : m_profile.pages)
    {
        if (!HasAccess(entry.accessLevel) || !entry.create)
            continue;
        CHartPage* page = entry.create(this, parent);
        if (!page)
            continue;
        page->Create();
        page->hide();
        page->setGeometry(rect);
        m_rolePages[static_cast<size_t>(entry.role)] = page;
        m_pages.push_back(page);
    }
    if (auto* log = dynamic_cast<CPageLog*>(GetRolePage(HartPageRole::Log)))
    {
        {
            std::lock_guard<std::mutex> lock(m_logPageMutex);
            m_logPage = log;
        }
        // The new log page shows what the old one showed; the file already holds it.
        if (!m_keptLogText.isEmpty())
            log->SetLogText(m_keptLogText);
        m_keptLogText.clear();
    }
    return TRUE;
}

void CHartDeviceModule::DestroyPages()
{
    {
        std::lock_guard<std::mutex> lock(m_logPageMutex);
        m_logPage = nullptr;
    }
    for (CHartPage* page : m_pages)
    {
        if (auto* log = dynamic_cast<CPageLog*>(page); log && log == GetRolePage(HartPageRole::Log))
            m_keptLogText = log->GetLogText();
        if (CHartDriver* driver = GetDriver())
            page->StopTimerCommand(driver, __LINE__, TRACE_FILE);
        delete page;
    }
    m_pages.clear();
    m_rolePages.fill(nullptr);
    SetWindow(nullptr);
}

QStringList HartModuleProfile::ShortTableStatusKeys()
{
    return {QStringLiteral("no Linearization Table valid"),
            QStringLiteral("new Linearization Table bad"),
            QStringLiteral("Linearization Table under configuration"),
            QStringLiteral("Conflict between Unit System and Unit Code"),
            QStringLiteral("too few Number of x y values"),
            QStringLiteral("x y values not increasing"),
            QStringLiteral("first x value not 0%"),
            QStringLiteral("last y value not 100%")};
}

HartModuleProfile HartModuleProfile::ForModel(const QString& model, int baseTable, int deviceTable,
                                              std::vector<BYTE> deviceTypes)
{
    HartModuleProfile profile;
    profile.loggerName = QByteArray("C") + model.toLatin1() + "Module";
    profile.modelName = model;
    profile.baseTableId = baseTable;
    profile.deviceTableId = deviceTable;
    profile.deviceTypes = std::move(deviceTypes);
    profile.logUpdateMessage = model.toUpper() + QStringLiteral("_LOG_UPDATE");
    profile.protectionFileName = model + QStringLiteral(".Protection.xml");
    return profile;
}

int CHartDeviceModule::GetPageCount()
{
    // Access grows with the level: a user with the higher of the page's two levels has both (an
    // unset count level, -1, is never the higher).
    return static_cast<int>(std::count_if(m_profile.pages.begin(), m_profile.pages.end(), [this](const HartPageEntry& entry) {
        return HasAccess(std::max(entry.accessLevel, entry.countLevel));
    }));
}

CHartPage* CHartDeviceModule::GetHartPage(int index) const
{
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CDialogPage* CHartDeviceModule::GetPage(int index) { return GetHartPage(index); }

CDialogPage* CHartDeviceModule::GetDevicePage() { return GetRolePage(HartPageRole::Device); }

IHartCommandHolder* CHartDeviceModule::GetPageInfo(int index) { return GetHartPage(index); }

CHartPage* CHartDeviceModule::GetRolePage(HartPageRole role) const
{
    const auto index = static_cast<size_t>(role);
    return index < m_rolePages.size() ? m_rolePages[index] : nullptr;
}

void CHartDeviceModule::SetLanguage(const QString& language)
{
    if (m_application)
        m_application->SetLanguage(language);
}

BOOL CHartDeviceModule::LoadProductionDefaults(int, QString& errorText, CTqsProductionDb*)
{
    errorText = QStringLiteral("NOT IMPLEMENTED!");
    return FALSE;
}

BOOL CHartDeviceModule::PrepareProductionData(int, QString&, CTqsProductionDb*) { return TRUE; }

BOOL CHartDeviceModule::GetSupportedDeviceTypes(const BYTE** types, int* count)
{
    if (!types || !count)
        return FALSE;
    *types = m_profile.deviceTypes.data();
    *count = static_cast<int>(m_profile.deviceTypes.size());
    return TRUE;
}

void CHartDeviceModule::WriteLog(const QString& line)
{
    CTransmitterHartModule::WriteLog(line);
    // Log lines come from the polling thread too: the page is reached under the lock only.
    std::lock_guard<std::mutex> lock(m_logPageMutex);
    if (m_logPage)
        Platform::PostMessage(m_logPage, Platform::RegisterWindowMessage(m_profile.logUpdateMessage), 0, 0);
}

void CHartDeviceModule::SetLevelMeter(int levelMeter)
{
    if (levelMeter == 0 || levelMeter == 1)
        m_levelMeter = levelMeter;
}

void CHartDeviceModule::SetProtectionFile(const QString& path)
{
    m_protectionFile = path;
    m_codes.Clear();
    m_codesTried = false;
}

bool CHartDeviceModule::EnsureProtectionCodes()
{
    if (!m_codesTried)
    {
        m_codesTried = true;
        m_codesError.clear();
        if (!m_codes.Load(m_protectionFile, &m_codesError))
            m_moduleLogger.Error("%s[%d] protection codes not available: %s", TRACE_FILE, __LINE__,
                                 m_codesError.toUtf8().constData());
    }
    return m_codes.IsLoaded();
}

QString CHartDeviceModule::ProtectionCodesError()
{
    return EnsureProtectionCodes() ? QString() : m_codesError;
}

BOOL CHartDeviceModule::ReportProtectionCodes(QWidget* owner)
{
    const QString why = ProtectionCodesError();
    if (why.isEmpty())
        return TRUE;
    const HartTextIds& ids = GetHartTextIds();
    XMessageBox(owner, FormatText(HartText(ids.protectionCodesMissing), {why}), HartText(ids.error),
                MB_OK | MB_ICONERROR);
    return FALSE;
}

BOOL CHartDeviceModule::PrepareProtectionCommand(int level, CHartCommand& command)
{
    if (!m_driver || !m_driver->GetCommand(kModuleProtectionCommand, command))
        return FALSE;
    CHartProtectionCodes::Code code;
    if (!EnsureProtectionCodes() || !m_codes.Get(level, code))
        return FALSE;
    command.SetInt8(QStringLiteral("Protection Level"), code.protectionLevel);
    command.SetInt32(QStringLiteral("Password"), static_cast<int32_t>(code.password));
    return TRUE;
}

BOOL CHartDeviceModule::PreparePasswordCommand(bool unlock, CHartCommand& command)
{
    if (!m_driver || !m_driver->GetCommand(kModulePasswordCommand, command))
        return FALSE;
    CHartProtectionCodes::Passwords passwords;
    if (!EnsureProtectionCodes() || !m_codes.GetPasswords(passwords))
        return FALSE;
    command.SetInt16(QStringLiteral("Password"), static_cast<WORD>(unlock ? passwords.unlock : passwords.lock));
    return TRUE;
}

BOOL CHartDeviceModule::PrepareLockCommand(CHartCommand& command)
{
    if (m_profile.unlock == HartUnlockKind::Password)
        return PreparePasswordCommand(false, command);
    if (!m_driver || !m_driver->GetCommand(kModuleProtectionCommand, command))
        return FALSE;
    CHartProtectionCodes::Code code;
    if (!EnsureProtectionCodes() || !m_codes.GetLock(code))
        return FALSE;
    command.SetInt8(QStringLiteral("Protection Level"), code.protectionLevel);
    command.SetInt32(QStringLiteral("Password"), static_cast<int32_t>(code.password));
    return TRUE;
}

BOOL CHartDeviceModule::AddProtectionCommands(int level, int commandNumber, std::vector<CHartCommand*>& list)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [commandNumber](const CHartCommand* c) { return c && c->number == commandNumber; });
    if (it == list.end())
        return FALSE;
    const int priority = (*it)->executionpriority;
    auto unlock = std::make_unique<CHartCommand>();
    if (!PrepareProtectionCommand(level, *unlock) || !AddRestoreCommand(commandNumber, list))
        return FALSE;
    // The run sends the restore after this unlock whatever stops it.
    unlock->m_protectionRole = HART_PROTECTION_UNLOCK;
    unlock->executionpriority = priority + 1;
    list.push_back(unlock.get());
    m_protectionCommands.push_back(std::move(unlock));
    return TRUE;
}

BOOL CHartDeviceModule::AddRestoreCommand(int commandNumber, std::vector<CHartCommand*>& list)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [commandNumber](const CHartCommand* c) { return c && c->number == commandNumber; });
    if (it == list.end())
        return FALSE;
    auto restore = std::make_unique<CHartCommand>();
    if (!PrepareProtectionCommand(TransmitterLevel(), *restore))
        return FALSE;
    restore->m_protectionRole = HART_PROTECTION_RESTORE;
    restore->executionpriority = (*it)->executionpriority - 1;
    list.push_back(restore.get());
    m_protectionCommands.push_back(std::move(restore));
    return TRUE;
}

void CHartDeviceModule::ClearProtectionCommands() { m_protectionCommands.clear(); }

void CHartDeviceModule::WrapProtectedWrites(std::vector<CHartCommand*>& list)
{
    // A family that unlocks with its password at the link start opens the device whole.
    if (m_profile.unlock == HartUnlockKind::Password || !m_hostData || !m_hostData->HasAccessLevel(2) ||
        m_hostData->HasAccessLevel(3))
        return;
    const int opened = TransmitterLevel();
    std::set<int> numbers;
    for (const CHartCommand* command : list)
        if (command && command->number != kModuleProtectionCommand && command->minaccesslevel > opened)
            numbers.insert(command->number);
    for (int number : numbers)
    {
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [number](const CHartCommand* c) { return c && c->number == number; });
        const int priority = (*entry)->executionpriority;
        const bool wrapped = std::any_of(list.begin(), list.end(), [priority](const CHartCommand* c) {
            return c && c->number == kModuleProtectionCommand && c->executionpriority == priority + 1;
        });
        if (wrapped)
            continue;
        if (!AddProtectionCommands(kModuleUnlockLevel, number, list))
            m_moduleLogger.Warn("%s[%d] command %d (level %d) goes without unlock: no protection commands",
                                TRACE_FILE, __LINE__, number, (*entry)->minaccesslevel);
    }
}

int CHartDeviceModule::ReadUnitSystem()
{
    m_levelMeter = 0;
    CHartCommand command;
    if (!m_driver)
    {
        m_moduleLogger.Error("%s[%d] pHartDriver==NULL", TRACE_FILE, __LINE__);
        return m_levelMeter;
    }
    if (!m_driver->GetCommand(kModuleLinearizationConditionCommand, command))
    {
        m_moduleLogger.Error("%s[%d] no HART command 144", TRACE_FILE, __LINE__);
        return m_levelMeter;
    }
    // A failed transaction leaves the field empty; it is not reported here.
    m_driver->SendCommand(&command, FALSE, -1, 3);
    BYTE unitSystem = 0;
    if (!command.GetInt8(QStringLiteral("Unit System"), &unitSystem))
        m_moduleLogger.Error("%s[%d] no value for 'Unit System' in HART command 144", TRACE_FILE, __LINE__);
    else if (unitSystem == 3)
        m_levelMeter = 1;
    else if (unitSystem != 1 && unitSystem != 2)
        m_moduleLogger.Error("%s[%d] unknown value for 'Unit System'=%d in HART command 144", TRACE_FILE, __LINE__,
                             unitSystem);
    return m_levelMeter;
}

int CHartDeviceModule::ReadIoModuleState()
{
    m_ioModule = 0;
    CHartCommand command;
    if (!m_driver)
        m_moduleLogger.Error("%s[%d] pHartDriver==NULL", TRACE_FILE, __LINE__);
    else if (!m_driver->GetCommand(kModuleIoModuleCommand, command))
        m_moduleLogger.Error("%s[%d] no HART command %d", TRACE_FILE, __LINE__, kModuleIoModuleCommand);
    else if (!m_driver->SendCommand(&command, FALSE, -1, 3))
        m_moduleLogger.Error("%s[%d] error sending HART command %d", TRACE_FILE, __LINE__, kModuleIoModuleCommand);
    else
    {
        BYTE status = 0;
        if (!command.GetInt8(QStringLiteral("Status"), &status))
            m_moduleLogger.Error("%s[%d] no value for 'Status' in HART command %d", TRACE_FILE, __LINE__,
                                 kModuleIoModuleCommand);
        else
            m_ioModule = status == 1 ? 1 : 0;
    }
    return m_ioModule;
}

BOOL CHartDeviceModule::InitHart(CHartCommunication* port)
{
    const int level = TransmitterLevel();
    ClearProtectionCommands();
    // A new link, perhaps to another device: each open table stays the table of the device it was
    // opened on, and what the device on the line holds is asked below. The pages' commands start
    // anew (LoadCommands): they hold nothing the device said, and no read of this link has proven
    // what the device's table holds (it may have been written elsewhere while off the line).
    m_port = port;
    m_tablePageRead = false;
    m_knownTable.reset();
    m_noted.reset();
    // What this link finds is judged anew by a closing.
    m_bClosedAfterRun = false;
    if (m_driver)
    {
        m_driver->ClearCommands();
        m_driver->pHartComm = port;
    }
    else
        m_driver = new CHartDriver(port, TRUE);
    const QString language = m_application ? m_application->GetLanguage() : QString();
    if (m_application)
    {
        m_driver->LoadDriverDataFromResource(m_application->GetResources(), m_profile.baseTableId, language, FALSE);
        m_driver->LoadDriverDataFromResource(m_application->GetResources(), m_profile.deviceTableId, language, TRUE);
    }
    m_driver->SetModule(this);
    if (m_profile.readsUnitSystem)
        ReadUnitSystem();
    if (m_profile.readsIoModule)
        ReadIoModuleState();
    // A device answering under the id that a write of its identifier asked for took it.
    if (m_idAsked && m_idAsked->second == LinkedDevice())
        OnDeviceIdChanged(m_idAsked->first, m_idAsked->second);
    else if (m_idAsked && m_idAsked->first == LinkedDevice())
        m_idAsked.reset();
    // A device that comes with its table under configuration is asked about as a started table
    // is (and the operator told); one that reports it closed has no open table any more.
    if (m_profile.opensTableConfiguration)
    {
        NoteTableState(AskConfigurationState(), "at the link's start");
        AskPendingVerdict();
    }
    for (int role = 0; role < HartPageRoleCount; ++role)
        if (CHartPage* page = m_rolePages[static_cast<size_t>(role)])
        {
            page->LoadCommands(m_driver);
            page->UpdateControlState(level);
        }
    const bool password = m_profile.unlock == HartUnlockKind::Password;
    // Without its codes the link cannot open the device: protected writes will be refused, and
    // the operator learns why now rather than from each refusal.
    CHartCommand protection;
    if (m_driver->GetCommand(password ? kModulePasswordCommand : kModuleProtectionCommand, protection) &&
        !EnsureProtectionCodes())
        ReportProtectionCodes(nullptr);
    m_linked = false;
    if (password ? PreparePasswordCommand(true, m_protectionRun) : PrepareProtectionCommand(level, m_protectionRun))
    {
        m_commandList.assign(1, &m_protectionRun);
        const bool taken = ExecuteCommands(password ? TRUE : FALSE, password ? TRUE : FALSE, FALSE, nullptr, 0) == 0;
        m_commandList.clear();
        // Without an answer there is no device on the line (the host's search says so); a device
        // that refuses keeps whatever protection it had, perhaps open from an earlier link.
        m_linked = taken || IsRefusedByDevice(m_protectionRun);
        if (!taken)
            m_moduleLogger.Error("%s[%d] device not set to access class %d at the link's start (command %d: %s)",
                                 TRACE_FILE, __LINE__, level, m_protectionRun.number,
                                 qUtf8Printable(m_protectionRun.GetErrorText()));
        if (m_linked)
            NoteProtection(taken, m_protectionRun);
    }
    m_driver->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    return TRUE;
}

BOOL CHartDeviceModule::SetProtectionLevel()
{
    // The link's end reaches the device as the closing does, whatever stopped the work before it
    // (a session's end right after a cancel): it is what leaves the device protected.
    const CPassStops lock(*this);
    if (m_driver && PrepareLockCommand(m_protectionRun))
    {
        const BOOL password = m_profile.unlock == HartUnlockKind::Password ? TRUE : FALSE;
        m_commandList.assign(1, &m_protectionRun);
        const bool taken = ExecuteCommands(password, password, FALSE, nullptr, 1) == 0;
        m_commandList.clear();
        if (!taken)
            m_moduleLogger.Error("%s[%d] device not locked as its link ends (command %d: %s): it may be left open",
                                 TRACE_FILE, __LINE__, m_protectionRun.number,
                                 qUtf8Printable(m_protectionRun.GetErrorText()));
        // A link that never reached a device leaves none open.
        if (taken || m_linked || IsRefusedByDevice(m_protectionRun))
            NoteProtection(taken, m_protectionRun);
    }
    m_linked = false;
    // Off the link, the device may be written elsewhere: what a read of it proved ends here.
    m_knownTable.reset();
    m_noted.reset();
    if (m_driver && !m_driver->IsTimerSuspended())
        m_driver->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    ClearProtectionCommands();
    return TRUE;
}

std::vector<CHartPage*> CHartDeviceModule::ReadPages() const
{
    std::vector<CHartPage*> pages;
    for (int role = 0; role < HartPageRoleCount; ++role)
        if (CHartPage* page = m_rolePages[static_cast<size_t>(role)]; page && role != static_cast<int>(HartPageRole::Log))
            pages.push_back(page);
    return pages;
}

std::vector<CHartPage*> CHartDeviceModule::WritePages() const
{
    std::vector<HartPageRole> roles = {HartPageRole::Device, HartPageRole::ProcessConditions, HartPageRole::OutputValues,
                                       HartPageRole::OutputLimits, HartPageRole::Linearization};
    if (m_hostData && m_hostData->HasAccessLevel(3))
    {
        roles.push_back(HartPageRole::Factory);
        roles.push_back(HartPageRole::Debug);
    }
    std::vector<CHartPage*> pages;
    for (HartPageRole role : roles)
        if (CHartPage* page = GetRolePage(role))
            pages.push_back(page);
    return pages;
}

bool CHartDeviceModule::IsRefusedByDevice(const CHartCommand& command) const
{
    if (!command.HasError() || !m_driver)
        return false;
    const auto& responses = command.GetResponses();
    return std::any_of(responses.begin(), responses.end(), [&](const auto& response) {
        return response.second.level == HART_RESPONSE_ERROR &&
               command.GetErrorText() == m_driver->GetMessageText(response.second.text);
    });
}

void CHartDeviceModule::NoteProtection(bool taken, const CHartCommand& command)
{
    if (taken)
    {
        m_protectionWarning.clear();
        return;
    }
    const HartTextIds& ids = GetHartTextIds();
    const QString answer = command.GetErrorText().isEmpty() ? QString::number(command.number) : command.GetErrorText();
    m_protectionWarning = FormatText(HartText(ids.notProtected), {answer});
    if (GetServices().unattended && GetServices().unattended())
        return;
    QWidget* owner = nullptr;
    if (const auto* application = dynamic_cast<CTransmitterApp*>(m_application))
        owner = application->GetActiveWindow();
    XMessageBox(owner, m_protectionWarning, HartText(ids.error), MB_OK | MB_ICONWARNING);
}

bool CHartDeviceModule::IsRestrictedForUser(const CHartCommand* command) const
{
    constexpr BYTE accessRestricted = 16;
    if (!m_profile.readsAboveAccessClass || !command || !command->HasError() || !m_driver ||
        command->minaccesslevel <= TransmitterLevel())
        return false;
    const auto& responses = command->GetResponses();
    const auto it = responses.find(accessRestricted);
    return it != responses.end() && command->GetErrorText() == m_driver->GetMessageText(it->second.text);
}

void CHartDeviceModule::ShowErrors(int total, int failures)
{
    CHartErrorDialog dialog;
    for (CHartCommand* command : m_commandList)
    {
        if (!command || !command->HasError() || IsRestrictedForUser(command))
            continue;
        QString pageName, fieldNames;
        LookupText(command, pageName, fieldNames);
        dialog.AddError(pageName, fieldNames, command->GetErrorText());
    }
    dialog.SetCommandCount(total);
    dialog.SetErrorCount(failures);
    // Nobody to close the list: the run goes on with the failure, and the log keeps the list.
    if (GetServices().unattended && GetServices().unattended())
    {
        m_moduleLogger.Error("%s[%d] %d of %d HART commands failed", TRACE_FILE, __LINE__, failures, total);
        for (const CHartErrorDialog::Error& error : dialog.GetErrors())
            m_moduleLogger.Error("%s[%d] failed: %s: %s: %s", TRACE_FILE, __LINE__, qUtf8Printable(error.group),
                                 qUtf8Printable(error.subject), qUtf8Printable(error.error));
        return;
    }
    // Owned by the window the plug-in's application names as active (none unless one was set).
    const auto* application = dynamic_cast<CTransmitterApp*>(m_application);
    dialog.Show(application ? application->GetActiveWindow() : nullptr);
}

void CHartDeviceModule::TellRunCancelled(bool reading, QWidget* owner)
{
    if (GetServices().unattended && GetServices().unattended())
    {
        m_moduleLogger.Error("%s[%d] the %s was cancelled", TRACE_FILE, __LINE__, reading ? "read" : "write");
        return;
    }
    const HartTextIds& ids = GetHartTextIds();
    if (!owner)
        if (const auto* application = dynamic_cast<CTransmitterApp*>(m_application))
            owner = application->GetActiveWindow();
    XMessageBox(owner, HartText(reading ? ids.readCancelled : ids.writeCancelled), HartText(ids.info),
                MB_OK | MB_ICONINFORMATION);
}

void CHartDeviceModule::TellNotTransferred(const CNamedValueEmitter& sender)
{
    // Named as the pages show them; a value no page shows is nothing the operator could miss.
    const auto pageNames = [this](const QStringList& keys) {
        QStringList names;
        for (const QString& key : keys)
            for (int i = 0; CHartPage* page = GetHartPage(i); ++i)
                if (const QString name = page->FieldName(key); !name.isEmpty())
                {
                    names << name;
                    break;
                }
        return names;
    };
    // The next writes are held to what the calculation did not give (NotCalculatedInWrite).
    NoteNotCalculated(sender);
    const HartTextIds& ids = GetHartTextIds();
    QStringList paragraphs;
    const auto tell = [&](const QStringList& keys, const char* reason, int textId) {
        if (keys.isEmpty())
            return;
        m_moduleLogger.Warn("%s[%d] not transferred into the transmitter, %s: %s", TRACE_FILE, __LINE__, reason,
                            keys.join(QStringLiteral(", ")).toUtf8().constData());
        if (const QStringList names = pageNames(keys); !names.isEmpty())
            paragraphs << FormatText(HartText(textId), {JoinFieldNames(names)});
    };
    tell(sender.GetWithheld(), "the record holds no choice for it", ids.notTransferred);
    const qsizetype told = paragraphs.size();
    tell(sender.GetNotCalculated(), "the calculation gave no value for it", ids.notCalculated);
    if (const QString reason = NotCalculatedReason(); paragraphs.size() > told && !reason.isEmpty())
        paragraphs << reason;
    if (paragraphs.isEmpty() || (GetServices().unattended && GetServices().unattended()))
        return;
    QWidget* owner = nullptr;
    if (const auto* application = dynamic_cast<CTransmitterApp*>(m_application))
        owner = application->GetActiveWindow();
    XMessageBox(owner, paragraphs.join(QStringLiteral("\n\n")), HartText(ids.info), MB_OK | MB_ICONINFORMATION);
}

BOOL CHartDeviceModule::ReadAll(CDialogPage* page)
{
    const auto& pages = m_pages;
    if (!page || page == GetRolePage(HartPageRole::Log) ||
        std::find(pages.begin(), pages.end(), page) == pages.end())
    {
        Controls::MessageBeep(MB_ICONERROR);
        return FALSE;
    }
    m_commandList.clear();
    ClearProtectionCommands();
    if (m_profile.readsUnitSystem)
        ReadUnitSystem();
    if (m_profile.readsIoModule)
        ReadIoModuleState();
    const std::vector<CHartPage*> readPages = ReadPages();
    for (CHartPage* p : readPages)
    {
        if (!p->UpdateBeforeRead())
            return FALSE;
        const auto& commands = p->GetReadCommands();
        m_commandList.insert(m_commandList.end(), commands.begin(), commands.end());
    }
    // Errors of an earlier run must not stand for commands this run does not reach.
    for (CHartCommand* command : m_commandList)
        if (command)
            command->ClearErrors();
    int total = 0;
    int failures = ExecuteCommands(TRUE, TRUE, TRUE, &total, 0);
    if (m_driver)
        m_driver->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    // What the device answered goes to the pages as the device's: the record keeps its own table.
    for (CHartPage* p : readPages)
        TakeDeviceValues(p);
    if (CHartPage* table = GetRolePage(HartPageRole::Linearization);
        table && m_profile.opensTableConfiguration &&
        std::find(readPages.begin(), readPages.end(), table) != readPages.end())
    {
        m_tablePageRead = true;
        // The table's own reads decide, not the rest of the read: answered whole, they are what
        // the device holds (until a table command goes to it). Its state tells of an open table;
        // the read never replaces what an open table held when it was opened.
        bool whole = false;
        CHartOpenTable::Image image = ImageOfReads(table->GetReadCommands(), &whole);
        NoteTableState(image.configuring, "in a read");
        AskPendingVerdict();
        if (whole)
            m_knownTable = std::move(image);
        else
            m_knownTable.reset();
    }
    // What the user may not read (a lower login on the factory page) is no failure of the read;
    // copies of one command went out as one transaction.
    std::set<int> restricted;
    for (const CHartCommand* command : m_commandList)
        if (IsRestrictedForUser(command) && restricted.insert(command->number).second)
            m_moduleLogger.Info("%s[%d] command %d not readable at access class %d", TRACE_FILE, __LINE__,
                                command->number, TransmitterLevel());
    if (failures > 0)
        failures = std::max(0, failures - static_cast<int>(restricted.size()));
    // A cancelled read is no communication failure: the values read before the cancel stay, and
    // what failed before it is marked on its page.
    const bool cancelled = WasRunCancelled() != FALSE;
    if (cancelled)
        TellRunCancelled(true, nullptr);
    else if (failures > 0)
        ShowErrors(total, failures);
    if (m_driver)
        m_driver->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    return failures == 0 && !cancelled ? TRUE : FALSE;
}

BOOL CHartDeviceModule::WriteAll(CDialogPage* page)
{
    if (!page || page == GetRolePage(HartPageRole::Log))
    {
        Controls::MessageBeep(MB_ICONERROR);
        return FALSE;
    }
    m_commandList.clear();
    ClearProtectionCommands();
    const std::vector<CHartPage*> writePages = WritePages();
    m_writeComplete = false;
    // The progress windows of the whole write, its closing read included, say that it writes.
    const QScopedValueRollback<bool> writing(m_bWriting, true);
    // What hidden pages could not say during the write, after it.
    const auto tell = [&writePages] {
        for (CHartPage* p : writePages)
            p->ShowDeferredMessages();
    };
    // A write that opens the table itself does so only once every page accepted it.
    const bool opens = std::exchange(m_openWithWrite, false);
    const auto notOpened = [&] {
        if (opens)
            SetStartBox(false);
    };
    for (CHartPage* p : writePages)
        if (!p->UpdateBeforeWrite(m_commandList))
        {
            notOpened();
            tell();
            return FALSE;
        }
    const bool writesTable = std::any_of(m_commandList.begin(), m_commandList.end(),
                                         [](const CHartCommand* c) { return c && IsTableWrite(c->number); });
    // A value the calculation did not give goes to no device: the write stops before its first
    // command and names it.
    if (const QStringList names = NotCalculatedInWrite(writePages, writesTable); !names.isEmpty())
    {
        m_commandList.clear();
        notOpened();
        tell();
        m_moduleLogger.Error("%s[%d] write not sent: it would carry values the calculation gave none for: %s", TRACE_FILE,
                             __LINE__, qUtf8Printable(names.join(QStringLiteral(", "))));
        if (!GetServices().unattended || !GetServices().unattended())
        {
            const HartTextIds& ids = GetHartTextIds();
            const auto* application = dynamic_cast<CTransmitterApp*>(m_application);
            QString text = FormatText(HartText(ids.notCalculatedWrite), {JoinFieldNames(names)});
            if (const QString reason = NotCalculatedReason(); !reason.isEmpty())
                text += QStringLiteral("\n\n") + reason;
            XMessageBox(application ? application->GetActiveWindow() : nullptr, text, HartText(ids.error),
                        MB_OK | MB_ICONERROR);
        }
        return FALSE;
    }
    WrapProtectedWrites(m_commandList);
    if (m_commandList.empty())
    {
        notOpened();
        tell();
        const HartTextIds& ids = GetHartTextIds();
        XMessageBox(nullptr, HartText(ids.noCommandsToSend), HartText(ids.info), MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // A serial number the device holds changes only where the operator sees it.
    if (!ConfirmSerialNumberWrites(writePages))
    {
        m_commandList.clear();
        notOpened();
        tell();
        return FALSE;
    }
    if (opens)
    {
        std::vector<CHartCommand*> list;
        list.swap(m_commandList);
        const BOOL opened = StartLinearization(FALSE);
        m_commandList.swap(list);
        if (!opened)
        {
            notOpened();
            tell();
            m_moduleLogger.Error("%s[%d] write not sent: the table configuration could not be opened", TRACE_FILE, __LINE__);
            return FALSE;
        }
    }
    int total = 0;
    const int failures = ExecuteCommands(TRUE, TRUE, FALSE, &total, 0);
    // A cancel that left nothing unsent but a restore of the protection (which went all the same)
    // kept nothing from the device.
    const bool cancelled = WasRunCancelled() != FALSE && failures != 0;
    // A stop right after the table's close leaves its check unasked: the log says what the
    // device thinks of the table it took.
    AskPendingVerdict();
    m_writeComplete = failures == 0;
    if (m_driver)
        m_driver->SuspendTimer(TRUE, __LINE__, TRACE_FILE);
    for (CHartPage* p : writePages)
        p->UpdateAfterWrite();
    // A write cut before its close leaves the device's table under configuration: the start box
    // says so, whatever the page made of it before the write.
    if (OpenTableOnLine())
        SetStartBox(true);
    tell();
    if (cancelled)
    {
        // Not all was sent: no read follows, and what failed before the cancel is marked.
        TellRunCancelled(false, nullptr);
        if (m_driver)
            m_driver->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
        return FALSE;
    }
    if (failures <= 0)
    {
        if (m_driver)
            m_driver->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
        // Every write that sent its commands is followed by a full read; a run that the table
        // check stopped (-1) still fails.
        const BOOL read = ReadAll(page);
        return failures == 0 ? read : FALSE;
    }
    ShowErrors(total, failures);
    if (m_driver)
        m_driver->SuspendTimer(FALSE, __LINE__, TRACE_FILE);
    return FALSE;
}

void CHartDeviceModule::NoteRestoreAfterCut(CHartCommand& restore, BOOL taken)
{
    CTransmitterHartModule::NoteRestoreAfterCut(restore, taken);
    if (taken)
        m_moduleLogger.Info("%s[%d] device protected again at access class %d after a run cut short", TRACE_FILE,
                            __LINE__, TransmitterLevel());
    else
        m_moduleLogger.Error("%s[%d] device not protected at access class %d after a run cut short (command %d: %s): "
                             "it may be left open",
                             TRACE_FILE, __LINE__, TransmitterLevel(), restore.number,
                             qUtf8Printable(restore.GetErrorText()));
    NoteProtection(taken != FALSE, restore);
}

BOOL CHartDeviceModule::StartLinearization(BOOL showMessages)
{
    if (!m_profile.startsLinearization)
    {
        m_moduleLogger.Info("%s[%d] StartLinearization not implemented for %s", TRACE_FILE, __LINE__,
                            m_profile.modelName.toUtf8().constData());
        return FALSE;
    }
    if (!m_driver)
        return FALSE;
    m_commandList.clear();
    const HartTextIds& ids = GetHartTextIds();
    CHartCommand command;
    if (!m_driver->GetCommand(kModuleTableStatusCommand, command))
    {
        if (showMessages)
            XMessageBox(nullptr, HartText(ids.noCommandData), HartText(ids.error), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    command.SetValueText(QStringLiteral("Table Status"), QStringLiteral("0"));
    command.SetValueText(QStringLiteral("Configuration Status"), QStringLiteral("1"));
    command.m_stopRunOnFailure = 1;
    command.m_checkAfterSuccess = 0;
    if (!NoteTableOpening())
        return FALSE;
    m_commandList.assign(1, &command);
    const int failures = ExecuteCommands(FALSE, FALSE, FALSE, nullptr, 0);
    m_commandList.clear();
    if (failures != 0)
    {
        if (showMessages)
            XMessageBox(nullptr, FormatText(HartText(ids.errorInCommand), {command.GetErrorText()}), HartText(ids.error),
                        MB_OK | MB_ICONERROR);
        return FALSE;
    }
    SetStartBox(true);
    return TRUE;
}

BOOL CHartDeviceModule::OpenTableWithNextWrite()
{
    CHartCommand open;
    if (!m_profile.startsLinearization || !m_driver || !m_driver->GetCommand(kModuleTableStatusCommand, open))
        return StartLinearization(FALSE);
    // The pages' checks see the table as started; the device is opened by the write.
    m_openWithWrite = true;
    SetStartBox(true);
    return TRUE;
}

void CHartDeviceModule::SetStartBox(bool started)
{
    if (CHartPage* page = GetRolePage(HartPageRole::Linearization); page && m_profile.linearizationStartedId)
        if (auto* box = Platform::FindControl<QAbstractButton>(page, m_profile.linearizationStartedId))
            box->setChecked(started);
}

QByteArray CHartDeviceModule::LinkedDevice() const
{
    if (!m_port)
        return QByteArray();
    const QByteArray id(reinterpret_cast<const char*>(m_port->m_longAddress), sizeof(m_port->m_longAddress));
    return id.count('\0') == id.size() ? QByteArray() : id;
}

namespace
{
QString DeviceText(const QByteArray& device) { return device.isEmpty() ? QStringLiteral("?") : QString::fromLatin1(device.toHex(' ')); }
} // namespace

int CHartDeviceModule::AskConfigurationState(int* tableStatus, QString* error)
{
    CHartCommand status;
    if (!m_driver || !m_driver->GetCommand(kModuleTableStatusReadCommand, status))
        return -1;
    if (!m_driver->SendCommand(&status, FALSE, -1, 3))
    {
        if (error)
            *error = status.GetErrorText();
        return -1;
    }
    BYTE configuring = 0;
    BYTE table = 0;
    if (!status.GetInt8(QStringLiteral("Configuration Status"), &configuring))
        return -1;
    if (tableStatus)
        *tableStatus = status.GetInt8(QStringLiteral("Table Status"), &table) ? table : -1;
    return configuring;
}

QString CHartDeviceModule::DeviceName(const QByteArray& device)
{
    // The device id: the last three bytes of the long address, as command 0's "Device ID" gives it.
    if (device.size() < 5)
        return QStringLiteral("HART ID ?");
    const auto byte = [&](int i) { return static_cast<unsigned>(static_cast<BYTE>(device[i])); };
    return QStringLiteral("HART ID %1").arg(byte(2) << 16 | byte(3) << 8 | byte(4));
}

CHartOpenTable* CHartDeviceModule::OpenTableOf(const QByteArray& device)
{
    if (device.isEmpty())
        return nullptr;
    const auto it = std::find_if(m_openTables.begin(), m_openTables.end(),
                                 [&](const CHartOpenTable& table) { return table.Device() == device; });
    return it == m_openTables.end() ? nullptr : &*it;
}

void CHartDeviceModule::EndOpenTable(const QByteArray& device)
{
    m_openTables.erase(std::remove_if(m_openTables.begin(), m_openTables.end(),
                                      [&](const CHartOpenTable& table) { return table.Device() == device; }),
                       m_openTables.end());
}

void CHartDeviceModule::TellFoundOpen(const QByteArray& device)
{
    if (GetServices().unattended && GetServices().unattended())
        return;
    QWidget* owner = nullptr;
    if (const auto* application = dynamic_cast<CTransmitterApp*>(m_application))
        owner = application->GetActiveWindow();
    const HartTextIds& ids = GetHartTextIds();
    XMessageBox(owner, FormatText(HartText(ids.tableFoundOpen), {DeviceName(device)}), HartText(ids.info),
                MB_OK | MB_ICONWARNING);
}

void CHartDeviceModule::NoteTableState(int configuring, const char* when)
{
    if (configuring < 0 || !m_profile.opensTableConfiguration)
        return;
    const QByteArray device = LinkedDevice();
    for (const CHartOpenTable& other : m_openTables)
        if (other.Device() != device)
            m_moduleLogger.Warn("%s[%d] %s: the table configuration of the transmitter %s (not on the line) stays open", TRACE_FILE,
                                __LINE__, when, qUtf8Printable(DeviceName(other.Device())));
    CHartOpenTable* open = OpenTableOf(device);
    if (configuring == 1)
    {
        if (!open)
        {
            // Opened by nobody here (another program, a run of an earlier session): asked about and
            // closed as a started table is, with nothing known of what it held before.
            m_moduleLogger.Warn("%s[%d] %s: the transmitter %s (%s) is found with its table under configuration", TRACE_FILE,
                                __LINE__, when, qUtf8Printable(DeviceName(device)), qUtf8Printable(DeviceText(device)));
            m_openTables.emplace_back(device, std::nullopt, true);
            m_bClosedAfterRun = false;
            TellFoundOpen(device);
            return;
        }
        if (open->GetUnsettled() == CHartOpenTable::Unsettled::Opening)
            m_moduleLogger.Info("%s[%d] %s: the transmitter %s reports its table under configuration: the opening whose answer "
                                "was lost went through",
                                TRACE_FILE, __LINE__, when, qUtf8Printable(DeviceName(device)));
        else if (open->GetUnsettled() == CHartOpenTable::Unsettled::Closing)
            m_moduleLogger.Warn("%s[%d] %s: the transmitter %s reports its table under configuration: the closing whose answer "
                                "was lost did not go through",
                                TRACE_FILE, __LINE__, when, qUtf8Printable(DeviceName(device)));
        open->SetUnsettled(CHartOpenTable::Unsettled::No);
        return;
    }
    if (!open)
        return;
    switch (open->GetUnsettled())
    {
    case CHartOpenTable::Unsettled::Opening:
        m_moduleLogger.Info("%s[%d] %s: the transmitter %s reports its table configuration closed: the opening whose answer "
                            "was lost did not go through",
                            TRACE_FILE, __LINE__, when, qUtf8Printable(DeviceName(device)));
        break;
    case CHartOpenTable::Unsettled::Closing:
        // The device took the closing; what it thinks of the table it took is asked.
        m_moduleLogger.Info("%s[%d] %s: the transmitter %s reports its table configuration closed: the closing whose answer "
                            "was lost went through",
                            TRACE_FILE, __LINE__, when, qUtf8Printable(DeviceName(device)));
        m_verdictPending = true;
        break;
    case CHartOpenTable::Unsettled::No:
        // Closed by another program while the device was off this link: nothing left to close.
        m_moduleLogger.Info("%s[%d] %s: the transmitter %s reports its table configuration closed", TRACE_FILE, __LINE__, when,
                            qUtf8Printable(DeviceName(device)));
        break;
    }
    EndOpenTable(device);
}

void CHartDeviceModule::SettleOpenTable(const char* when)
{
    const CHartOpenTable* open = OpenTableOnLine();
    if (!open || open->GetUnsettled() == CHartOpenTable::Unsettled::No || !m_driver || IsRunning())
        return;
    NoteTableState(AskConfigurationState(), when);
    AskPendingVerdict();
}

CHartOpenTable::Image CHartDeviceModule::ImageOfReads(const std::vector<CHartCommand*>& reads, bool* whole) const
{
    CHartOpenTable::Image image;
    image.device = LinkedDevice();
    bool all = !reads.empty();
    bool state = false;
    for (CHartCommand* read : reads)
    {
        if (!read)
            continue;
        const bool table = std::find(std::begin(kModuleTableReads), std::end(kModuleTableReads), read->number) !=
                           std::end(kModuleTableReads);
        if (read->number != kModuleTableStatusReadCommand && !table)
            continue;
        if (read->HasError())
        {
            all = false;
            continue;
        }
        if (read->number == kModuleTableStatusReadCommand)
        {
            BYTE value = 0;
            state = read->GetInt8(QStringLiteral("Configuration Status"), &value);
            image.configuring = state ? value : -1;
            image.tableStatus = read->GetInt8(QStringLiteral("Table Status"), &value) ? value : -1;
        }
        else
            image.Add(*read);
    }
    if (whole)
        *whole = all && state && image.Find(kModuleLinearizationConditionCommand) != nullptr;
    return image;
}

BOOL CHartDeviceModule::ReadTableImage(CHartOpenTable::Image& image)
{
    image = CHartOpenTable::Image();
    image.device = LinkedDevice();
    CHartCommand status, conditions;
    std::vector<CHartCommand*> first;
    if (m_driver->GetCommand(kModuleTableStatusReadCommand, status))
        first.push_back(&status);
    if (m_driver->GetCommand(kModuleLinearizationConditionCommand, conditions))
        first.push_back(&conditions);
    m_commandList = first;
    ExecuteCommands(FALSE, FALSE, TRUE, nullptr, 0);
    m_commandList.clear();
    if (WasRunCancelled())
        return FALSE;
    image = ImageOfReads(first, nullptr);
    // The rows of the table as its conditions end it; a device that did not give them leaves
    // them not known.
    const int last = image.LastIndex();
    std::vector<CHartCommand> rows;
    for (int read : {146, 168})
    {
        CHartCommand row;
        if (!m_driver->GetCommand(read, row))
            continue;
        for (int index = 0; index <= last; ++index)
        {
            rows.push_back(row);
            rows.back().SetInt8(QStringLiteral("Index"), static_cast<BYTE>(index));
        }
    }
    if (rows.empty())
        return TRUE;
    for (CHartCommand& row : rows)
        m_commandList.push_back(&row);
    ExecuteCommands(TRUE, FALSE, TRUE, nullptr, 0);
    m_commandList.clear();
    if (WasRunCancelled())
        return FALSE;
    for (CHartCommand& row : rows)
        if (!row.HasError())
            image.Add(row);
    return TRUE;
}

BOOL CHartDeviceModule::NoteTableOpening()
{
    m_noted.reset();
    if (!m_driver || !m_profile.opensTableConfiguration)
        return TRUE;
    const QByteArray device = LinkedDevice();
    // A second start finds the table already open: it stays the one opened first, once the device
    // said whether it took a 143 whose answer was lost (a write's closing that went through ends
    // it, and the table the device took is the one before this opening).
    SettleOpenTable("before the opening");
    if (OpenTableOf(device))
        return TRUE;
    if (m_knownTable && m_knownTable->device == device && m_knownTable->configuring == 0)
    {
        m_noted = m_knownTable;
        m_moduleLogger.Info("%s[%d] table before its configuration, as the last read found it: table status %d, %d read(s) of "
                            "its conditions and rows",
                            TRACE_FILE, __LINE__, m_noted->tableStatus, static_cast<int>(m_noted->reads.size()));
        return TRUE;
    }
    CHartOpenTable::Image image;
    if (!ReadTableImage(image))
    {
        m_moduleLogger.Warn("%s[%d] table not opened: the read of the table it holds was cancelled", TRACE_FILE, __LINE__);
        return FALSE;
    }
    if (image.configuring == 1)
    {
        NoteTableState(1, "before the opening");
        return TRUE;
    }
    if (image.configuring != 0)
        image.tableStatus = -1;
    m_moduleLogger.Info("%s[%d] table before its configuration, read now: table status %d, %d read(s) of its conditions and "
                        "rows",
                        TRACE_FILE, __LINE__, image.tableStatus, static_cast<int>(image.reads.size()));
    m_noted = std::move(image);
    return TRUE;
}

void CHartDeviceModule::OnTransaction(const CHartCommand& command, BOOL answered)
{
    const int number = command.number;
    if (!command.updateidfield.isEmpty())
    {
        // A new unique id whose answer was lost: the device may answer under it from now on.
        CHartCommand request(command);
        BYTE* data = nullptr;
        int size = 0;
        const QByteArray device = LinkedDevice();
        if (!answered && !device.isEmpty() && request.GetFieldData(command.updateidfield, &data, &size) && data &&
            size >= 3)
        {
            QByteArray asked = device;
            asked.replace(2, 3, QByteArray(reinterpret_cast<const char*>(data) + size - 3, 3));
            if (asked != device)
                m_idAsked.emplace(device, asked);
        }
        else if (answered)
            m_idAsked.reset();
    }
    if (!m_profile.opensTableConfiguration ||
        (number != kModuleTableStatusCommand && number != kModuleResetTableCommand && !IsTableWrite(number)))
        return;
    CHartCommand request(command);
    // Whatever the device took, the last read no longer proves what its table holds.
    std::optional<CHartOpenTable::Image> known = std::exchange(m_knownTable, std::nullopt);
    std::optional<CHartOpenTable::Image> noted = std::exchange(m_noted, std::nullopt);
    const QByteArray device = LinkedDevice();
    CHartOpenTable* open = OpenTableOf(device);
    if (number == kModuleTableStatusCommand)
    {
        BYTE configuring = 0;
        request.GetInt8(QStringLiteral("Configuration Status"), &configuring);
        if (configuring != 0)
        {
            // A second start: the table stays the one opened first; an answered opening says it is open.
            if (open)
            {
                if (answered)
                    open->SetUnsettled(CHartOpenTable::Unsettled::No);
                return;
            }
            if (!noted && known && known->device == device && known->configuring == 0)
                noted = std::move(known);
            m_moduleLogger.Info("%s[%d] table configuration %s (transmitter %s, %s): the table before %s", TRACE_FILE,
                                __LINE__, answered ? "opened" : "asked to open, its answer lost", qUtf8Printable(DeviceName(device)),
                                qUtf8Printable(DeviceText(device)),
                                noted ? (noted->tableStatus == 1 ? "valid" : noted->tableStatus == 0 ? "not valid" : "of a state not known")
                                      : "not known");
            // Without an answer it is not known what the device did: its state (142) tells before
            // anything decides from it, and the table before is the one noted for this opening.
            m_openTables.emplace_back(device, std::move(noted), false);
            m_bClosedAfterRun = false;
            if (!answered)
                m_openTables.back().SetUnsettled(CHartOpenTable::Unsettled::Opening);
            return;
        }
        if (!answered)
        {
            // The device may have taken the closing: its state (142) tells.
            if (open)
            {
                m_moduleLogger.Warn("%s[%d] the closing of the table configuration (transmitter %s) went unanswered: "
                                    "whether the transmitter took it is asked before its table is decided on",
                                    TRACE_FILE, __LINE__, qUtf8Printable(DeviceName(device)));
                open->SetUnsettled(CHartOpenTable::Unsettled::Closing);
            }
            return;
        }
        // The device that answered closed its configuration: what it holds now is its table, and
        // its verdict on it is to be asked. The open tables of other devices stay.
        EndOpenTable(device);
        m_verdictPending = true;
        return;
    }
    if (!open)
        return;
    if (number == kModuleResetTableCommand)
    {
        std::vector<int> series;
        CHartCommand read;
        for (int row : {146, 168})
            if (m_driver && m_driver->GetCommand(row, read))
                series.push_back(row);
        open->NoteReset(series, 13);
        return;
    }
    BYTE index = 0;
    open->NoteSent(number, number == kModuleTableWrites[0] ? -1
                           : request.GetInt8(QStringLiteral("Index"), &index) ? index
                                                                              : -1);
}

void CHartDeviceModule::OnDeviceIdChanged(const QByteArray& before, const QByteArray& after)
{
    m_idAsked.reset();
    if (before == after)
        return;
    // The same device under its new id: its open table, and what a read of it proved, follow it.
    if (CHartOpenTable* open = OpenTableOf(before); open && !OpenTableOf(after))
    {
        open->MoveToDevice(after);
        m_moduleLogger.Info("%s[%d] the transmitter %s took the unique id of %s: its open table configuration follows it",
                            TRACE_FILE, __LINE__, qUtf8Printable(DeviceName(before)), qUtf8Printable(DeviceName(after)));
    }
    for (std::optional<CHartOpenTable::Image>* image : {&m_knownTable, &m_noted})
        if (*image && (*image)->device == before)
            (*image)->device = after;
}

HartTableClosing CHartDeviceModule::GetClosingPlan()
{
    // The question judges anew: the closing its answer asks for is a closing of its own. A 143 of
    // the device on the line whose answer was lost is settled first.
    m_bClosedAfterRun = false;
    SettleOpenTable("before the question");
    if (const CHartOpenTable* open = OpenTableOnLine())
        return open->CanGiveBack() ? HartTableClosing::GivesTableBack : HartTableClosing::ClosesNotValid;
    return m_openTables.empty() ? HartTableClosing::Nothing : HartTableClosing::DeviceNotOnLine;
}

QString CHartDeviceModule::GetOpenTableDevice()
{
    return OpenTableOnLine() ? DeviceName(LinkedDevice()) : QString();
}

QStringList CHartDeviceModule::GetOpenTablesElsewhere()
{
    QStringList names;
    const QByteArray device = LinkedDevice();
    for (const CHartOpenTable& open : m_openTables)
        if (open.Device() != device)
            names << DeviceName(open.Device());
    return names;
}

BOOL CHartDeviceModule::EndInterruptedRun()
{
    if (!m_driver)
        return FALSE;
    // A run in progress (the closing was asked from a turn of its event loop) is left alone: its
    // end closes the device.
    if (IsRunning())
    {
        m_moduleLogger.Error("%s[%d] device not closed: a command run is in progress", TRACE_FILE, __LINE__);
        return FALSE;
    }
    // Once after a run: the session's end after the run's own closing, with nothing new since,
    // has nothing more to close, and the words of that closing stay true. Whatever is new since
    // (a run, a link's start, a table opened or found, a question to the operator) gets a closing
    // of its own.
    if (m_bClosedAfterRun)
    {
        m_moduleLogger.Info("%s[%d] device already closed after the interrupted run: nothing sent", TRACE_FILE, __LINE__);
        return m_closedWhole ? TRUE : FALSE;
    }
    // The closing reaches the device whatever stopped the run (the program's cancel, the
    // operator's, a second end signal): it is what leaves the device whole.
    const CPassStops closing(*this);
    const BOOL ok = CloseAfterRun();
    m_bClosedAfterRun = true;
    m_closedWhole = ok != FALSE;
    return ok;
}

BOOL CHartDeviceModule::CloseAfterRun()
{
    m_closingWords.clear();
    m_tableLeft = HartTableLeft::Nothing;
    m_tableLeftDevice.clear();
    // A write that was to open the table does not come any more.
    if (std::exchange(m_openWithWrite, false))
        SetStartBox(false);
    // Each step is logged as the device answered it: the one who reads the log after a stop on
    // the line learns whether the device was left closed and protected, or may still be open.
    BOOL ok = TRUE;
    // The table state of the device on the line decides: its table under configuration is closed
    // where it is open here, one the device reports closed is left as it is. The open tables of
    // devices not on the line stay open: nothing reaches them.
    CHartCommand status;
    if (m_profile.opensTableConfiguration && m_driver->GetCommand(kModuleTableStatusReadCommand, status))
    {
        const QByteArray device = LinkedDevice();
        const QString name = DeviceName(device);
        // Only a table open here before this look is closed: one that the look finds under
        // configuration nobody was asked about (it is noted, and the operator told). An opening
        // whose answer was lost and that the device did not take left its table as it was.
        const CHartOpenTable* before = OpenTableOf(device);
        const bool wasOpen = before != nullptr;
        const bool openingUnsure = before && before->GetUnsettled() == CHartOpenTable::Unsettled::Opening;
        int tableStatus = -1;
        QString error;
        const int configuring = AskConfigurationState(&tableStatus, &error);
        if (configuring < 0)
        {
            ok = FALSE;
            m_moduleLogger.Error("%s[%d] table configuration state not read at the closing (command %d: %s): a table "
                                 "configuration may be left open",
                                 TRACE_FILE, __LINE__, kModuleTableStatusReadCommand, qUtf8Printable(error));
            m_closingWords = QStringLiteral("the transmitter did not report its table's state: its table may be left "
                                            "under configuration, not valid");
            if (wasOpen)
            {
                m_tableLeft = HartTableLeft::UnderConfiguration;
                m_tableLeftDevice = name;
            }
        }
        else
        {
            NoteTableState(configuring, "at the closing");
            if (configuring == 1 && wasOpen)
            {
                m_tableLeftDevice = name;
                ok = CloseOpenTable();
            }
            else if (configuring == 1)
            {
                ok = FALSE;
                m_moduleLogger.Error("%s[%d] table configuration not closed: the transmitter %s was found with its table "
                                     "under configuration at the closing, and nobody was asked about it",
                                     TRACE_FILE, __LINE__, qUtf8Printable(name));
                m_tableLeft = HartTableLeft::UnderConfiguration;
                m_tableLeftDevice = name;
                m_closingWords = QStringLiteral("the transmitter (%1) was found with its table under configuration at the "
                                                "closing: its table stays under configuration, not valid")
                                     .arg(name);
            }
            else
            {
                if (wasOpen && !openingUnsure)
                {
                    // Closed by the device's own answer to a closing whose answer was lost, or
                    // by another program: the table is what reached it last, as its verdict says.
                    QString lines;
                    const bool checked = AskTableVerdict(lines);
                    const bool valid = tableStatus == 1 && (!checked || lines.isEmpty());
                    m_tableLeft = valid ? HartTableLeft::TableValid : HartTableLeft::TableNotValid;
                    m_tableLeftDevice = name;
                    m_closingWords = valid ? QStringLiteral("the transmitter reports its table configuration closed "
                                                            "and its table valid")
                                           : QStringLiteral("the transmitter reports its table configuration closed "
                                                            "and its table not valid");
                    if (checked && !lines.isEmpty())
                        m_closingWords += QStringLiteral(": its check reports: ") +
                                          lines.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("; ")).replace(QLatin1Char('\n'), QStringLiteral("; "));
                }
                SetStartBox(false);
            }
        }
        const QStringList elsewhere = GetOpenTablesElsewhere();
        if (!elsewhere.isEmpty())
        {
            ok = FALSE;
            m_moduleLogger.Error("%s[%d] table configuration not closed: the transmitter(s) whose table is open (%s) not on "
                                 "the line (%s)",
                                 TRACE_FILE, __LINE__, qUtf8Printable(elsewhere.join(QStringLiteral(", "))),
                                 qUtf8Printable(DeviceText(device)));
            const QString words = QStringLiteral("the transmitter whose table configuration was opened (%1) is not on the "
                                                 "line: its table stays under configuration, not valid")
                                      .arg(elsewhere.join(QStringLiteral(", ")));
            m_closingWords = m_closingWords.isEmpty() ? words : m_closingWords + QStringLiteral("; ") + words;
            if (m_tableLeft == HartTableLeft::Nothing)
            {
                m_tableLeft = HartTableLeft::UnderConfiguration;
                m_tableLeftDevice = elsewhere.join(QStringLiteral(", "));
            }
        }
    }
    // Somebody at the program sees the table the device holds now on the page, not the one that
    // did not reach it.
    const bool attended = !(GetServices().unattended && GetServices().unattended());
    if (attended && m_tableLeft != HartTableLeft::Nothing && m_tableLeft != HartTableLeft::UnderConfiguration)
        ShowHeldTable();
    // Commands that unlocked the device for one write may have been left without their relock.
    if (m_profile.unlock == HartUnlockKind::ProtectionClass && PrepareProtectionCommand(TransmitterLevel(), m_protectionRun))
    {
        m_commandList.assign(1, &m_protectionRun);
        const bool protectedAgain = ExecuteCommands(FALSE, FALSE, FALSE, nullptr, 0) == 0;
        m_commandList.clear();
        if (protectedAgain)
            m_moduleLogger.Info("%s[%d] device protected at access class %d at the closing", TRACE_FILE, __LINE__,
                                TransmitterLevel());
        else
        {
            ok = FALSE;
            m_moduleLogger.Error("%s[%d] device not protected at access class %d at the closing (command %d: %s): it may "
                                 "be left open",
                                 TRACE_FILE, __LINE__, TransmitterLevel(), kModuleProtectionCommand,
                                 qUtf8Printable(m_protectionRun.GetErrorText()));
        }
        NoteProtection(protectedAgain, m_protectionRun);
    }
    ClearProtectionCommands();
    return ok;
}

BOOL CHartDeviceModule::CloseOpenTable()
{
    // What goes back and what it stands for is taken now: the device's answer to the close ends
    // its open table.
    const CHartOpenTable open = *OpenTableOnLine();
    bool known = false;
    const std::vector<const CHartCommand*> reads = open.GiveBack(&known);
    const int statusBefore = open.TableStatusBefore();
    std::vector<CHartCommand> commands;
    for (const CHartCommand* read : reads)
    {
        CHartCommand copy(*read);
        commands.emplace_back();
        if (!WriteBackOf(*m_driver, copy, commands.back()))
        {
            commands.pop_back();
            known = false;
        }
    }
    const bool withConditions =
        std::any_of(commands.begin(), commands.end(), [](const CHartCommand& c) { return c.number == kModuleTableWrites[0]; });
    if (!withConditions)
    {
        // The device's own conditions, as it reports them now: a device closes no configuration
        // without a 145 since its opening.
        CHartCommand conditions;
        commands.insert(commands.begin(), CHartCommand());
        if (!m_driver->GetCommand(kModuleLinearizationConditionCommand, conditions) ||
            !m_driver->SendCommand(&conditions, FALSE, -1, 3) || !WriteBackOf(*m_driver, conditions, commands.front()))
            commands.erase(commands.begin());
    }
    // The write-back, command by command, shows its progress where somebody sits at the program.
    std::unique_ptr<IHartProgress> progress;
    const bool attended = !(GetServices().unattended && GetServices().unattended());
    if (attended && commands.size() >= 3 && GetServices().createProgress)
    {
        progress = GetServices().createProgress();
        if (progress && !progress->Create(m_driver->GetMessageText(QStringLiteral("Progress Title Write")),
                                          m_driver->GetMessageText(QStringLiteral("Progress Text Write")),
                                          static_cast<int>(commands.size()), FALSE))
            progress.reset();
    }
    bool sent = true;
    int position = 0;
    for (CHartCommand& command : commands)
    {
        command.m_checkAfterSuccess = 0;
        m_commandList.assign(1, &command);
        sent = ExecuteCommands(FALSE, FALSE, FALSE, nullptr, 0) == 0;
        m_commandList.clear();
        if (progress)
            progress->SetPos(++position);
        if (!sent)
        {
            m_moduleLogger.Error("%s[%d] the table before its configuration not given back whole (command %d: %s)", TRACE_FILE,
                                 __LINE__, command.number, qUtf8Printable(command.GetErrorText()));
            break;
        }
    }
    if (progress)
        progress->Close();
    // The table status the device had before the opening, where its table is whole again; else
    // a table nobody finished is left explicitly not valid.
    const bool given = sent && !commands.empty() && known && statusBefore >= 0;
    const int tableStatus = given ? statusBefore : 0;
    CHartCommand close;
    if (!m_driver->GetCommand(kModuleTableStatusCommand, close))
        return FALSE;
    close.SetValueText(QStringLiteral("Table Status"), QString::number(tableStatus));
    close.SetValueText(QStringLiteral("Configuration Status"), QStringLiteral("0"));
    m_commandList.assign(1, &close);
    const bool closed = ExecuteCommands(FALSE, FALSE, FALSE, nullptr, 0) == 0;
    m_commandList.clear();
    m_tableLeft = HartTableLeft::UnderConfiguration;
    if (!closed)
    {
        m_moduleLogger.Error("%s[%d] table configuration not closed (command %d: %s)", TRACE_FILE, __LINE__,
                             kModuleTableStatusCommand, qUtf8Printable(close.GetErrorText()));
        m_closingWords = IsRefusedByDevice(close) ? QStringLiteral("the transmitter refused to close its table configuration: "
                                                                   "its table is left under configuration, not valid")
                                                  : QStringLiteral("the transmitter did not answer the closing of its table "
                                                                   "configuration: its table may be left under configuration, "
                                                                   "not valid");
        return FALSE;
    }
    const char* const held = !given                ? "its table not given back"
                             : open.WasWritten()   ? "the table it held before its configuration written back"
                                                   : "its table unchanged, its own conditions sent";
    m_tableLeft = !given ? HartTableLeft::ClosedNotValid
                         : tableStatus == 1 ? HartTableLeft::TableBeforeValid : HartTableLeft::TableBeforeNotValid;
    if (tableStatus == 1)
        m_moduleLogger.Info("%s[%d] table configuration closed: %s, valid as before", TRACE_FILE, __LINE__, held);
    else if (given)
        m_moduleLogger.Info("%s[%d] table configuration closed: %s, not valid as before", TRACE_FILE, __LINE__, held);
    else
        m_moduleLogger.Warn("%s[%d] table configuration closed with its table not valid: %s", TRACE_FILE, __LINE__, held);
    m_closingWords = tableStatus == 1 ? QStringLiteral("the transmitter holds the table it had before the run")
                     : given          ? QStringLiteral("the transmitter holds the table it had before the run, not valid "
                                                       "as it was")
                                      : QStringLiteral("the transmitter's table is not valid: it was closed as not valid, "
                                                       "the table before the run could not be given back");
    SetStartBox(false);
    if (given && open.Before())
    {
        // What the device holds now is the table before, proven by its answers.
        CHartOpenTable::Image now = *open.Before();
        now.tableStatus = tableStatus;
        now.configuring = 0;
        m_knownTable = std::move(now);
    }
    // The device's own verdict on the table it now holds.
    QString lines;
    if (!AskTableVerdict(lines))
    {
        m_moduleLogger.Error("%s[%d] table check (command %d) not answered after the closing", TRACE_FILE, __LINE__,
                             kModuleAdditionalStatusCommand);
        return FALSE;
    }
    if (lines.isEmpty())
        m_moduleLogger.Info("%s[%d] table check (command %d) after the closing: no fault", TRACE_FILE, __LINE__,
                            kModuleAdditionalStatusCommand);
    else
    {
        const QString faults = lines.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("; ")).replace(QLatin1Char('\n'), QStringLiteral("; "));
        m_moduleLogger.Warn("%s[%d] table check (command %d) after the closing: %s", TRACE_FILE, __LINE__,
                            kModuleAdditionalStatusCommand, qUtf8Printable(faults));
        if (tableStatus == 1)
        {
            // Closed as valid, the device finds fault with it: it is no valid table.
            m_tableLeft = HartTableLeft::TableNotValid;
            m_closingWords = QStringLiteral("the transmitter's table is not valid: it was closed, but its check reports: ") + faults;
            m_knownTable.reset();
        }
    }
    return sent ? TRUE : FALSE;
}

void CHartDeviceModule::TakeDeviceValues(CHartPage* page)
{
    // The one door through which what a device gave reaches a page and, through it, the document
    // (as the device's values: the record keeps its own measured table until the operator takes it).
    page->TakeDeviceValues();
}

void CHartDeviceModule::ShowHeldTable()
{
    CHartPage* page = GetRolePage(HartPageRole::Linearization);
    if (!page || !m_driver)
        return;
    const std::vector<CHartCommand*>& reads = page->GetReadCommands();
    if (m_knownTable && m_knownTable->device == LinkedDevice() && m_tablePageRead)
    {
        // The closing gave the table before back, and the page's other reads hold what the last
        // read of this link found: the page takes the table from what the device answered,
        // without the line.
        for (CHartCommand* read : reads)
        {
            if (!read)
                continue;
            if (read->number == kModuleTableStatusReadCommand)
            {
                read->SetInt8(QStringLiteral("Table Status"), static_cast<BYTE>(std::max(0, m_knownTable->tableStatus)), FALSE);
                read->SetInt8(QStringLiteral("Configuration Status"), 0, FALSE);
                read->ClearErrors();
                continue;
            }
            CHartCommand copy(*read);
            BYTE index = 0;
            const int row = read->number == kModuleLinearizationConditionCommand ? -1
                            : copy.GetInt8(QStringLiteral("Index"), &index) ? index
                                                                           : -1;
            if (const CHartCommand* held = m_knownTable->Find(read->number, row))
            {
                read->CopyFieldValues(held, FALSE, FALSE, FALSE);
                read->ClearErrors();
            }
        }
        m_moduleLogger.Info("%s[%d] the linearisation page shows the table the transmitter holds after the closing", TRACE_FILE,
                            __LINE__);
        TakeDeviceValues(page);
        return;
    }
    // Not known whole: the page reads what the device holds now.
    if (!page->UpdateBeforeRead())
        return;
    m_commandList = reads;
    for (CHartCommand* command : m_commandList)
        if (command)
            command->ClearErrors();
    ExecuteCommands(TRUE, TRUE, TRUE, nullptr, 0);
    m_commandList.clear();
    TakeDeviceValues(page);
    m_tablePageRead = true;
    bool whole = false;
    CHartOpenTable::Image image = ImageOfReads(reads, &whole);
    if (whole)
        m_knownTable = std::move(image);
    m_moduleLogger.Info("%s[%d] the linearisation page read the table the transmitter holds after the closing%s", TRACE_FILE,
                        __LINE__, whole ? "" : " (not every command answered)");
}

void CHartDeviceModule::AskPendingVerdict()
{
    if (!m_verdictPending || !m_driver)
        return;
    // The device closed its table configuration with the run's 143, and the run stopped before
    // it could ask what the device thinks of the table: asked now, whatever stopped the run.
    const CPassStops verdict(*this);
    QString lines;
    if (!AskTableVerdict(lines))
        m_moduleLogger.Error("%s[%d] the transmitter took the written table's closing (command %d), its check (command %d) "
                             "not answered",
                             TRACE_FILE, __LINE__, kModuleTableStatusCommand, kModuleAdditionalStatusCommand);
    else if (lines.isEmpty())
        m_moduleLogger.Info("%s[%d] the transmitter took the written table's closing (command %d): its check (command %d) "
                            "reports no fault",
                            TRACE_FILE, __LINE__, kModuleTableStatusCommand, kModuleAdditionalStatusCommand);
    else
        m_moduleLogger.Warn("%s[%d] the transmitter took the written table's closing (command %d): its check (command %d) "
                            "reports: %s",
                            TRACE_FILE, __LINE__, kModuleTableStatusCommand, kModuleAdditionalStatusCommand,
                            qUtf8Printable(lines.trimmed().replace(QLatin1Char('\n'), QStringLiteral("; "))));
}

BOOL CHartDeviceModule::AskTableVerdict(QString& lines)
{
    lines.clear();
    m_verdictPending = false;
    CHartCommand command;
    if (!m_driver || !m_driver->GetCommand(kModuleAdditionalStatusCommand, command) ||
        !m_driver->SendCommand(&command, FALSE, -1, 3))
        return FALSE;
    BYTE status = 0;
    if (!command.GetInt8(m_profile.tableStatusField, &status))
        m_moduleLogger.Info("%s[%d] linearisation table not checked: command 48 has no '%s'", TRACE_FILE, __LINE__,
                            m_profile.tableStatusField.toUtf8().constData());
    for (int bit = 0; bit < 8; ++bit)
        if (status & (1 << bit))
        {
            const QString key = bit < m_profile.tableStatusKeys.size() ? m_profile.tableStatusKeys[bit]
                                                                        : QLatin1String(kTableStatusKeys[bit]);
            lines += m_driver->GetMessageText(key) + m_profile.tableStatusLineEnd;
        }
    return TRUE;
}

BOOL CHartDeviceModule::CheckLinearizationTable(CHartCommand*)
{
    QString lines;
    if (!AskTableVerdict(lines))
        return FALSE;
    if (lines.isEmpty())
        return TRUE;
    const HartTextIds& ids = GetHartTextIds();
    XMessageBox(nullptr, HartText(ids.linearizationError) + QStringLiteral("\n\n") + lines, HartText(ids.error),
                MB_OK | MB_ICONERROR);
    return FALSE;
}

BOOL CHartDeviceModule::CheckDefaults(int calculationIndex, QString& errorText) const
{
    const HartTextIds& ids = GetHartTextIds();
    const CHartPage* device = GetRolePage(HartPageRole::Device);
    if (!device || !device->GetGuiParent() || !m_hostData || m_hostData->m_CurrentDevice < 0 ||
        m_hostData->m_CurrentDevice >= m_hostData->m_Devices.size())
    {
        errorText = HartText(ids.noDocument);
        return FALSE;
    }
    if (calculationIndex < 0 || calculationIndex >= m_hostData->m_Calculations.size())
    {
        errorText = HartText(ids.calculationOutOfRange);
        return FALSE;
    }
    return TRUE;
}

std::optional<HartDefaultsSource> CHartDeviceModule::DefaultsSource(int calculationIndex,
                                                                    QString& errorText) const
{
    if (!CheckDefaults(calculationIndex, errorText))
        return std::nullopt;
    CTqsData& data = *m_hostData;
    const int deviceIndex = data.m_CurrentDevice;
    return HartDefaultsSource{data, deviceIndex, data.m_Devices[deviceIndex],
                              data.m_Calculations[calculationIndex]};
}

int CHartDeviceModule::TableIndex(int tableId, int databaseId) const
{
    CWinAppEx* app = GetApplication();
    CHartDataTable table;
    if (!app || !table.LoadFromResource(app->GetResources(), tableId, app->GetLanguage(), FALSE))
        return -1;
    return table.FindIdxByExtraData(QStringLiteral("TQSID"), databaseId);
}

QString CHartDeviceModule::TypeCodeText() const
{
    if (!m_programDb || !m_hostData)
        return QString();
    const DeviceData& selection = m_hostData->m_DeviceData;
    return (CatalogueText(QStringLiteral("Type"), selection.DeviceTypeId) + QLatin1Char(' ') +
            CatalogueText(QStringLiteral("Indicator"), selection.IndicatorId))
        .trimmed();
}

QString CHartDeviceModule::CatalogueText(const QString& kind, int id) const
{
    if (!m_programDb)
        return QString();
    const QString language = GetApplication() ? GetApplication()->GetLanguage().toUpper() : QString();
    return ModuleCatalogueDescription(m_programDb->GetSession(), kind, id, language);
}
