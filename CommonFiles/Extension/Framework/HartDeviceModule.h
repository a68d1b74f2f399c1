// The device module of a HART transmitter plug-in, configured per transmitter family by a profile:
// its pages by role and access level, its command tables, device-type bytes, log-update message and
// the file of its protection codes. The module creates the pages inside the host's transmitter
// page, builds its HART driver from the plug-in's command tables, reads and writes the transmitter
// over the command lists of all its pages and shows failures in the HART error dialog, starts and
// checks the device's linearisation, sets and restores write protection with command 166, and
// keeps two device facts for the pages (level meter, I/O module present).
//
// The host drives it through the 22 slots of CTransmitterHartModule; the pages reach it through
// this class, never through a family's own module class.
#pragma once

#include "HartOpenTable.h"
#include "HartProtectionCodes.h"
#include "TransmitterHartModule.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class CHartPage;
class CPageLog;
class CWinAppEx;
struct FlowMeterDefaults;
struct FlowMeterReferences;
class CNamedValueEmitter;
struct CalculationData;
struct DeviceData;
struct DeviceEntry;
class CTqsData;
struct PhysicalValue;

// The fixed places of a module's pages, in the order reads walk them.
enum class HartPageRole : int
{
    Device,
    ProcessConditions,
    OutputValues,
    OutputLimits,
    Test,
    Linearization,
    Factory,
    Log,
    Debug
};
constexpr int HartPageRoleCount = 9;

class CHartDeviceModule;

// How a module opens its transmitter for the logged-in user at InitHart and closes it again at
// SetProtectionLevel: command 166 with the protection level and password of the user's class, or
// the password command 220 with an unlock and a lock code.
enum class HartUnlockKind : int
{
    ProtectionClass,
    Password
};

// One page of the family: its role, the access level its user needs (0: everybody) and how it is
// made (the page receives the module and the host's parent window).
struct HartPageEntry
{
    HartPageRole role;
    int accessLevel = 0;
    std::function<CHartPage*(CHartDeviceModule*, QWidget*)> create;
    // The access level from which the host is told of the page (GetPageCount); -1: accessLevel.
    // Below it the page is still made, read and reached by its index.
    int countLevel = -1;

    // The entry of a page made from the module and the parent alone.
    template <class Page> static HartPageEntry Make(HartPageRole role, int accessLevel)
    {
        return {role, accessLevel, [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
                    return new Page(module, parent);
                }};
    }
    // The entry of a page made with the role's standard descriptor and the family's profile.
    template <class Page, class Profile>
    static HartPageEntry Make(HartPageRole role, int accessLevel, Profile profile)
    {
        return {role, accessLevel,
                [role, profile = std::move(profile)](CHartDeviceModule* module, QWidget* parent) -> CHartPage*
                { return new Page(module, parent, Page::StandardDescriptor(role), profile); }};
    }
};

struct HartModuleProfile
{
    // The transmitter model: first word of the named values ("TavorDX.Device.SerialNo"), column of
    // the catalogue's extra-data tables and of the substance database's unit tables.
    QString modelName;
    // Where the databases' column for the transmitter has another name than the model (empty: the
    // model name).
    QString databaseColumn;
    // Logger of the module ("CTavorDXModule").
    QByteArray loggerName;
    // The command tables in the plug-in's resources: base, then device commands on top of it.
    int baseTableId = 0;
    int deviceTableId = 0;
    // HART device-type bytes of the transmitters the module accepts.
    std::vector<BYTE> deviceTypes;
    // Posted to the log page after each log line.
    QString logUpdateMessage;
    // The pages in creation order.
    std::vector<HartPageEntry> pages;
    // Check box of the linearisation page that shows a started linearisation; 0 for none.
    int linearizationStartedId = 0;
    // Whether the family reports its unit system (level meter) in command 144.
    bool readsUnitSystem = true;
    // The status byte of command 48 that reports the linearisation table, and the message keys of
    // its bits 0 to 7 (empty: the TavorDX keys).
    QString tableStatusField = QStringLiteral("StatusByte 2");
    QStringList tableStatusKeys;
    // The shorter keys of the families whose command 48 reports the table in "StatusByte 1".
    static QStringList ShortTableStatusKeys();
    // A profile with a family's identity: the model, its command tables and device types; the
    // logger ("C<model>Module"), the log-update message ("<MODEL>_LOG_UPDATE") and the file of the
    // protection codes ("<model>.Protection.xml") follow from the model's name.
    static HartModuleProfile ForModel(const QString& model, int baseTable, int deviceTable,
                                      std::vector<BYTE> deviceTypes);
    // What ends each of their lines in the message.
    QString tableStatusLineEnd = QStringLiteral("\n");
    // Whether the family reports its I/O module through command 179.
    bool readsIoModule = true;
    // File of the protection codes beside the plug-in.
    QString protectionFileName;
    // Commands of the pages' lists that the family's transmitter does not have (older command
    // sets): left out of every page's lists, their controls hidden.
    std::set<int> absentCommands;
    HartUnlockKind unlock = HartUnlockKind::ProtectionClass;
    // Whether the transmitter has a linearisation start (command 143); without one,
    // StartLinearization only writes that it is not implemented and fails.
    bool startsLinearization = true;
    // Whether a page of the family opens the device's table for configuration (143), by the
    // module's start or its own: the closing after an interrupted run then closes it.
    bool opensTableConfiguration = true;
    // Whether reads above the user's access class are part of every read (the factory page of a
    // lower login): the device's "Access Restricted" to them shows in their controls only, and
    // the read cycle neither counts nor lists it.
    bool readsAboveAccessClass = false;
};

// What the defaults come from: the document, its current device and the chosen calculation.
struct HartDefaultsSource
{
    CTqsData& data;
    int deviceIndex;
    const DeviceEntry& device;
    const CalculationData& calculation;
};

class CHartDeviceModule : public CTransmitterHartModule
{
public:
    CHartDeviceModule(CWinAppEx* application, HartModuleProfile profile);
    ~CHartDeviceModule() override;

    BOOL CreatePages(QWidget* parent, const QRect& rect) override;
    void DestroyPages() override;
    int GetPageCount() override;
    CDialogPage* GetPage(int index) override;
    CDialogPage* GetDevicePage() override;
    void SetLanguage(const QString& language) override;
    BOOL LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb) override;
    BOOL PrepareProductionData(int calculationIndex, QString& errorText, CTqsProductionDb* productionDb) override;

    BOOL InitHart(CHartCommunication* port) override;
    BOOL SetProtectionLevel() override;
    BOOL ReadAll(CDialogPage* page) override;
    BOOL WriteAll(CDialogPage* page) override;
    BOOL StartLinearization(BOOL showMessages) override;
    BOOL OpenTableWithNextWrite() override;
    BOOL CheckLinearizationTable(CHartCommand* command) override;
    BOOL GetSupportedDeviceTypes(const BYTE** types, int* count) override;
    void WriteLog(const QString& line) override;
    IHartCommandHolder* GetPageInfo(int index) override;
    BOOL EndInterruptedRun() override;
    QString GetClosingWords() const override { return m_closingWords; }
    HartTableLeft GetTableLeft() const override { return m_tableLeft; }
    QString GetProtectionWarning() const override { return m_protectionWarning; }
    BOOL HasStartedTable() override { return m_openTables.empty() ? FALSE : TRUE; }
    HartTableClosing GetClosingPlan() override;
    QString GetTableLeftDevice() const override { return m_tableLeftDevice; }
    QString GetOpenTableDevice() override;
    QStringList GetOpenTablesElsewhere() override;
    void OnTransaction(const CHartCommand& command, BOOL answered) override;
    void OnDeviceIdChanged(const QByteArray& before, const QByteArray& after) override;
    // The name by which the operator knows a device of this unique id (command 0's long address):
    // "HART ID" and its device id, as the device page shows them.
    static QString DeviceName(const QByteArray& device);

    // The page in a role; null when it does not exist.
    CHartPage* GetRolePage(HartPageRole role) const;
    CHartPage* GetHartPage(int index) const;
    CWinAppEx* GetApplication() const { return m_application; }
    const HartModuleProfile& GetProfile() const { return m_profile; }

    int IsLevelMeter() const { return m_levelMeter; }
    // 0 or 1; other values are ignored.
    void SetLevelMeter(int levelMeter);
    int HasIoModule() const { return m_ioModule; }
    void SetHasIoModule(int present) { m_ioModule = present ? 1 : 0; }

    // Loads command 166 into the command with the protection level and password of the access
    // level; FALSE when the driver has no command 166 or the codes are not available.
    BOOL PrepareProtectionCommand(int level, CHartCommand& command);
    // Loads the command that closes the protection again (166 with the lock pair, or 220 with the
    // lock code); FALSE when the driver lacks it or the codes are not available.
    BOOL PrepareLockCommand(CHartCommand& command);
    // Wraps the list's entry of that command number between an unlock for level (priority + 1)
    // and a restoring command for the user's own level (priority - 1); FALSE when the list has no
    // such entry or the commands cannot be prepared. The run sends the restore whatever stops it
    // after the unlock went out (ExecuteCommands).
    BOOL AddProtectionCommands(int level, int commandNumber, std::vector<CHartCommand*>& list);
    // The restoring command alone after the entry (priority - 1), for a device the link already
    // opened to the level the command needs.
    BOOL AddRestoreCommand(int commandNumber, std::vector<CHartCommand*>& list);
    void ClearProtectionCommands();
    // For a user who may unlock the device for a write (access level 2, not 3): wraps every
    // command of the list whose table level lies above the level the link opened the device to,
    // and that is not wrapped yet, as AddProtectionCommands does with level 2.
    void WrapProtectedWrites(std::vector<CHartCommand*>& list);
    // Whether the last write sent every command of its list without failure (pages ask in
    // UpdateAfterWrite).
    bool WasWriteComplete() const { return m_writeComplete; }
    int ReadUnitSystem();
    int ReadIoModuleState();

    // Why the protection codes cannot serve (the file and the reason); empty when they can.
    QString ProtectionCodesError();
    // Tells the operator (text 1083) why protected writes will fail; FALSE when it had to.
    BOOL ReportProtectionCodes(QWidget* owner);
    // The protection codes' file (default: the profile's name beside the plug-in).
    void SetProtectionFile(const QString& path);
    QString GetProtectionFile() const { return m_protectionFile; }
    // The log page's text kept while the pages do not exist.
    const QString& GetKeptLogText() const { return m_keptLogText; }
    // Right before a command that opens the device's table for configuration (143 with
    // configuration status 1; the start, the module's or a page's): what the device holds now,
    // so that the opening's open table holds it. That is the last whole read of the table of
    // this device on this link with no table command since, or else what the device answers now
    // (its table state, conditions and the rows of its table). A table already open stays as it
    // is (a second start), once the device said so where the answer to its last 143 was lost.
    // FALSE when the opening must not go: the read was cancelled or stopped.
    BOOL NoteTableOpening();
    // After a run that was cancelled (WasRunCancelled): tells the operator that the read or the
    // write was cancelled, or, with nobody at the program, writes it to the trace log.
    void TellRunCancelled(bool reading, QWidget* owner);
    // The values the last transfer held back belong to the record it came from: another record
    // loaded, or a new one, ends them.
    void ForgetNotCalculated();
    // Field names as a note gives them: joined by commas, the rows of one table column as one
    // range ("Q(soll) 1-11").
    static QString JoinFieldNames(const QStringList& names);

protected:
    // The transmitter access level of the logged-in user (0 without document).
    int TransmitterLevel() const;
    bool HasAccess(int level) const;
    // Shows the failed commands of the last run in the HART error dialog.
    void ShowErrors(int total, int failures);
    // Asks command 48 for the device's verdict on its table: FALSE when it did not answer, else
    // TRUE with the texts of the bits it reports (empty: no fault).
    BOOL AskTableVerdict(QString& lines);
    // With readsAboveAccessClass: a read the user's access class does not reach, refused by the
    // device with "Access Restricted".
    bool IsRestrictedForUser(const CHartCommand* command) const;
    // What the defaults need: the device page as sender, a document with a current device and a
    // valid calculation; else the error text (1043 or 1042) and FALSE.
    BOOL CheckDefaults(int calculationIndex, QString& errorText) const;
    // The document's current device and the calculation once CheckDefaults accepts them; empty,
    // with its error text, where it refuses.
    std::optional<HartDefaultsSource> DefaultsSource(int calculationIndex, QString& errorText) const;
    // The flow-meter production defaults: selection, operating fluid, tag, message and flow,
    // current (and scale) rows sent as named values, then every page reloads; what differs between
    // the transmitters comes from choices. FALSE with the error text of CheckDefaults.
    BOOL LoadFlowMeterDefaults(int calculationIndex, QString& errorText, const FlowMeterDefaults& choices);
    // A value of the calculation in the transmitter's units (the unit column of the sender's model).
    PhysicalValue ConvertToTransmitter(const PhysicalValue& value, int reference, const char* unitTable,
                                       const CalculationData& calculation, const QString& model) const;
    // The operating fluid under "PocessConditions" in the transmitter's units: temperature,
    // pressure and its reference, density and its reference, viscosity, the compressibility factor
    // where asked for, flow type and volume reference; their transmitter indices are returned.
    FlowMeterReferences SendFluidConditions(CNamedValueEmitter& sender, const CalculationData& calculation,
                                            bool withCompressibility);
    // The I/O conversion of the calculation under "PocessConditions" (volume unit, mass unit,
    // factor); the volume unit is returned.
    int SendIoConversion(CNamedValueEmitter& sender, const CalculationData& calculation);
    // Under "Linearization": the flow maximum and its unit, the references (with the norm
    // reference where the transmitter has one), the aggregates of operating and reference fluid.
    void SendLinearizationReferences(CNamedValueEmitter& sender, const CalculationData& calculation, double flowMax,
                                     int flowUnit, const FlowMeterReferences& references, const bool* normReference);
    // The device's catalogue selection under group: "DeviceType", "Display", "ConeSize",
    // "ConeType", "FloatShape" and "FloatMaterial", each code from its "M2Special" column; a part
    // nobody chose (IsChosenCatalogueId) is withheld.
    void SendCatalogueCodes(CNamedValueEmitter& sender, const QString& group, const DeviceData& selection);
    // "TypeCode" under group: the descriptions of the document's device type and, withIndicator,
    // of its indicator (TypeCodeText); withheld without a chosen type.
    void SendTypeCode(CNamedValueEmitter& sender, const QString& group, bool withIndicator);
    // After the defaults: what the sender withheld is logged, and the operator is told in a box
    // which values of the pages were not transferred and why (only logged in an unattended run).
    void TellNotTransferred(const CNamedValueEmitter& sender);
    // After a transfer: the values the calculation gave none for, as the transfer left them on the
    // pages, are held for the writes of this record that follow; a value the operator types into
    // the field (whatever number) counts as chosen from then on.
    void NoteNotCalculated(const CNamedValueEmitter& sender);
    // The values the calculation gave none for, as the transfer left them: the device's own, or
    // what the record held. A write whose commands carry one of them unchanged and not typed by
    // the operator (a field bound to a command, or one a page fills into a command itself) would
    // give the device a number nobody calculated: the fields' names, empty when the write carries
    // none. writesTable: the write carries the linearisation table.
    QStringList NotCalculatedInWrite(const std::vector<CHartPage*>& pages, bool writesTable) const;
    // Why the calculation gave none and the operator's way on, where the record lacks its fluid's
    // density (a paragraph of its own beside the values named); empty otherwise.
    QString NotCalculatedReason() const;
    // The transmitter index of a catalogue id in an enumeration table of the plug-in (-1: none).
    int TableIndex(int tableId, int databaseId) const;
    // The descriptions of the document's device type and indicator in the program database, in
    // the plug-in's language, joined by a blank; empty without program database.
    QString TypeCodeText() const;
    // The description of one catalogue entry ("Type", "Indicator") in the plug-in's language; empty
    // without program database or entry.
    QString CatalogueText(const QString& kind, int id) const;
    // Before a write's first command: where the write (the command list) carries a page's serial
    // number write that would change the number the device holds now (asked of it), the operator
    // is asked first, with the old and the new number (a run without anybody logs the change);
    // FALSE when the write must not go (the operator keeps the number, or it could not be read).
    BOOL ConfirmSerialNumberWrites(const std::vector<CHartPage*>& pages);
    // Pages that take part in a read or a write, in order.
    std::vector<CHartPage*> ReadPages() const;
    std::vector<CHartPage*> WritePages() const;

    CTraceLogger m_moduleLogger;

private:
    bool EnsureProtectionCodes();
    // Closes the open table (EndInterruptedRun): the device gets back what this program sent to
    // its table since the opening, from what it held then (its own conditions where nothing else
    // is known: a device closes no configuration without them), then 143 with the table status it
    // had before where all of that went back, else with its table not valid, never a table this
    // program did not finish made valid; then 48 is asked. TRUE when the device answered every
    // command of it.
    BOOL CloseOpenTable();
    // The closing of EndInterruptedRun: the table (as the device reports its state now), then the
    // protection.
    BOOL CloseAfterRun();
    // What the last closing's device answered (EndInterruptedRun's result).
    bool m_closedWhole = false;
    // The unique id of the device the link reaches (command 0's long address); empty before a
    // device answered.
    QByteArray LinkedDevice() const;
    // What the table state (142) of the device on the line says of its open table: a device under
    // configuration whose table is not open here was found so (its table open from now on, and
    // the operator told); one that reports its configuration closed has closed its open table; a
    // 143 whose answer was lost is settled. The open tables of other devices stay as they are.
    // when: for the log.
    void NoteTableState(int configuring, const char* when);
    // The open table of that device; null when its table is not open here.
    CHartOpenTable* OpenTableOf(const QByteArray& device);
    CHartOpenTable* OpenTableOnLine() { return OpenTableOf(LinkedDevice()); }
    // The open table of that device ends (its closing, or the device reports it closed).
    void EndOpenTable(const QByteArray& device);
    // Where the answer to the last 143 of the device on the line was lost: its state (142) asked
    // now decides.
    void SettleOpenTable(const char* when);
    // Tells the operator (the log only while nobody sits at the program) that the device on the
    // line came with its table under configuration, opened by nobody here.
    void TellFoundOpen(const QByteArray& device);
    // The device's table state (142) asked now: its configuration status, -1 when it did not
    // answer (error: its error text).
    int AskConfigurationState(int* tableStatus = nullptr, QString* error = nullptr);
    // The image of the table in these reads (the linearisation page's), for the linked device;
    // whole: every read of the table (its state, conditions and rows) was answered.
    CHartOpenTable::Image ImageOfReads(const std::vector<CHartCommand*>& reads, bool* whole) const;
    // Reads the device's table state, conditions and the rows of its table; FALSE when the run
    // was cancelled or stopped.
    BOOL ReadTableImage(CHartOpenTable::Image& image);
    // The table of the device on the line as the last whole read of it on this link found it,
    // with no table command of this program since (empty: not proven current). The link's end,
    // its restart and the polling's reconnect end it: the device may have been written elsewhere
    // while it was off this link.
    std::optional<CHartOpenTable::Image> m_knownTable;
    // What NoteTableOpening found, for the opening that follows it.
    std::optional<CHartOpenTable::Image> m_noted;
    // The open tables, one per device, each from its opening (or from a look that found it under
    // configuration) to that device's closing: another device on the line neither ends nor
    // replaces them.
    std::vector<CHartOpenTable> m_openTables;
    // A write of the unique identifier (a command with "updateidfield") whose answer was lost:
    // the device it went to and the id it asked for. The device answering under that id took it.
    std::optional<std::pair<QByteArray, QByteArray>> m_idAsked;
    // What the last closing left the device's table as, and that device's name.
    HartTableLeft m_tableLeft = HartTableLeft::Nothing;
    QString m_tableLeftDevice;
    // A 143 that closed the table reached the device and its verdict (48) was not asked since.
    bool m_verdictPending = false;
    // Asks the verdict a run left unasked (it was stopped right after the 143), past every stop.
    void AskPendingVerdict();
    // The door through which the values a read of the device gave reach a page (and the document).
    void TakeDeviceValues(CHartPage* page);
    // After a closing, with somebody at the program: the linearisation page shows the table the
    // device holds now, from what the closing proved it holds, else read from the device.
    void ShowHeldTable();
    // The linearisation page's read commands went through a read of this link (their values and
    // failures are what the device answered then).
    bool m_tablePageRead = false;
    QString m_closingWords;
    // After a protection command of the link or of a closing: where the device did not take it,
    // the operator is told (the log only while nobody sits at the program) and the words stay
    // for the host until a later one goes through. linked: the device answered the link's opening
    // (a link without a device leaves no device open).
    void NoteProtection(bool taken, const CHartCommand& command);
    QString m_protectionWarning;
    bool m_linked = false;
    // The restore after a run cut short between an unlock and its restore: logged, and where the
    // device did not take it, the operator is told.
    void NoteRestoreAfterCut(CHartCommand& restore, BOOL taken) override;
    // The device answered the command with one of its own refusals (a response of its table).
    bool IsRefusedByDevice(const CHartCommand& command) const;
    // The next write opens the table once its checks accepted it (OpenTableWithNextWrite).
    bool m_openWithWrite = false;
    // What the last transfer of the record held back as not calculated, with the text the
    // device's values held for it then, and the device it was for (-1: none).
    struct NotCalculatedValue
    {
        QString key;
        QString held;
        // The operator typed into its field since.
        bool typed = false;
    };
    std::vector<NotCalculatedValue> m_notCalculated;
    int m_notCalculatedDevice = -1;
    // The record they came from lacks its fluid's density (the reason for most of them).
    bool m_notCalculatedWithoutDensity = false;
    // Holds the connections to the fields of the values held (gone with it).
    std::unique_ptr<QObject> m_notCalculatedWatch;
    // Ticks or clears the linearisation page's start box, where the family has one.
    void SetStartBox(bool started);
    // Command 220 with the unlock or the lock code.
    BOOL PreparePasswordCommand(bool unlock, CHartCommand& command);

    CWinAppEx* m_application;
    HartModuleProfile m_profile;
    QString m_keptLogText;
    std::vector<CHartPage*> m_pages;
    std::array<CHartPage*, HartPageRoleCount> m_rolePages{};
    std::vector<std::unique_ptr<CHartCommand>> m_protectionCommands;
    // The command of the last single protection run (the list points to it while it runs).
    CHartCommand m_protectionRun;
    int m_levelMeter = 0;
    int m_ioModule = 0;
    bool m_writeComplete = false;
    QString m_protectionFile;
    CHartProtectionCodes m_codes;
    bool m_codesTried = false;
    QString m_codesError;
    // The log page as the polling thread's log lines reach it.
    std::mutex m_logPageMutex;
    QObject* m_logPage = nullptr;
};
