// The HART module base from which every plug-in's device module derives: the host objects it works
// with, the port and driver, a command list and the run of such a list (sorted, optionally merged,
// with progress, skip and abort rules and timing), the per-module log "Hart.log", and small helpers
// for the plug-ins.
//
// Host objects that other parts of the system own reach the module as pointers (calibration
// document, databases, settings) or, where their classes are not part of the shared code yet
// (progress dialog, pages and their command holders, the logged-in user), through the small
// interfaces of HartModuleServices, set by the plug-in when it creates the module.
#pragma once

#include "HartCommand.h"
#include "HartLogFile.h"
#include "TraceLog.h"
#include "TransmitterModuleInterface.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CHartCommunication;
class CHartDriver;
class CTqsData;
class Tqs32Db;
class CSubstanceDb;
class CProgramSettings;

// Progress of a longer command run (the framework's progress dialog behind it).
class IHartProgress
{
public:
    virtual ~IHartProgress() = default;
    virtual BOOL Create(const QString& title, const QString& text, int maximum, BOOL showCancel) = 0;
    virtual void SetPos(int position) = 0;
    virtual BOOL IsCancelled() = 0;
    virtual void Close() = 0;
};

// What a page's command holder shows the module: its read and write commands and the fields its
// controls bind for a command.
class IHartCommandHolder
{
public:
    virtual ~IHartCommandHolder() = default;
    virtual const std::vector<CHartCommand*>& GetReadCommands() const = 0;
    virtual const std::vector<CHartCommand*>& GetWriteCommands() const = 0;
    virtual QStringList GetBoundFieldNames(const CHartCommand* command) const = 0;
};

// The host services a module uses, each optional.
struct HartModuleServices
{
    // The logged-in user's name (from the calibration document).
    std::function<QString()> loggedInUser;
    // A new progress dialog.
    std::function<std::unique_ptr<IHartProgress>()> createProgress;
    // A page's name in the current language.
    std::function<QString(CDialogPage*)> pageName;
    // The operator is told that a command run is in progress (true) and that it has ended (false):
    // the wait cursor.
    std::function<void(bool)> busy;
    // True while nobody sits at the program (the host's automation run): what would wait for the
    // operator is written to the trace log instead.
    std::function<bool()> unattended;
};

// What a device's table is after the closing of its open table, as the device answered it.
enum class HartTableLeft : int
{
    // No table configuration of the device was open: the closing did not touch its table.
    Nothing,
    // The table the device held when its configuration was opened, valid again.
    TableBeforeValid,
    // The table it held when opened, not valid, as it was not valid then.
    TableBeforeNotValid,
    // The device reports its configuration closed and its table valid (the closing had nothing to
    // give back: its table is whatever reached it last).
    TableValid,
    // The device reports its configuration closed and its table not valid (or finds fault with the
    // table the closing made valid).
    TableNotValid,
    // Closed as not valid: the table before the opening could not be given back.
    ClosedNotValid,
    // The device did not answer the closing whole (or is not on the line): its table may still be
    // under configuration, or not valid.
    UnderConfiguration
};

// What a closing of the device's open table would do now, asked before it is done.
enum class HartTableClosing : int
{
    // No table of the device is open.
    Nothing,
    // It gives the device the table it held when opened back, as valid as it was then.
    GivesTableBack,
    // It closes the table as not valid: what the device held when opened is not known (a device
    // found under configuration, a table this program could not read) for what was sent since.
    ClosesNotValid,
    // Only devices not on the line have their table open here: the closing cannot reach them.
    DeviceNotOnLine
};

class CTransmitterHartModule : public CTransmitterModuleInterface
{
public:
    CTransmitterHartModule();
    ~CTransmitterHartModule() override;

    BOOL LoadHostDefaults(int calculationIndex, QString& errorText, void* reserved) override;
    BOOL HasHostDefaults() override { return FALSE; }

    // Slots 11 to 21.
    virtual BOOL InitHart(CHartCommunication* port) = 0;
    virtual BOOL SetProtectionLevel() = 0;
    virtual BOOL ReadAll(CDialogPage* page) = 0;
    virtual BOOL WriteAll(CDialogPage* page) = 0;
    virtual BOOL StartLinearization(BOOL showMessages) = 0;
    // For a run without anybody at the program: the next write opens the device's table itself,
    // once every check that can refuse the write has accepted it, so that a refused write sends
    // nothing. By default the table is opened now.
    virtual BOOL OpenTableWithNextWrite() { return StartLinearization(FALSE); }
    virtual BOOL CheckLinearizationTable(CHartCommand* command) = 0;
    virtual BOOL GetSupportedDeviceTypes(const BYTE** types, int* count) = 0;
    virtual void WriteLog(const QString& line);
    virtual BOOL IsReadOfferEnabled() { return TRUE; }
    virtual BOOL CanProceed() { return TRUE; }
    virtual IHartCommandHolder* GetPageInfo(int index) = 0;
    // After a run of the host that failed or was broken off: the device is left as the operator's
    // link leaves it, a table configuration it opened is closed as a write closes it, and the
    // device is protected again at the operator's level. TRUE when every command went through.
    virtual BOOL EndInterruptedRun() { return TRUE; }
    // Whether the table of a device the module reached is open for configuration (opened by this
    // program, or found so at the link's start or a read) and not closed since, on the line or
    // not: that device is not linearised.
    virtual BOOL HasStartedTable() { return FALSE; }
    // What EndInterruptedRun would do now with the open table of the device on the line (asked
    // before the question; a 143 to it whose answer was lost is settled first by asking the
    // device); DeviceNotOnLine where only devices not on the line have one.
    virtual HartTableClosing GetClosingPlan() { return HartTableClosing::Nothing; }
    // What the last EndInterruptedRun left the device's table as, in words for the run's log
    // (English; empty: it did not touch the table), and as one of the states a closing leaves.
    virtual QString GetClosingWords() const { return QString(); }
    virtual HartTableLeft GetTableLeft() const { return HartTableLeft::Nothing; }
    // The transmitter the last EndInterruptedRun's table state speaks of, by the name the operator
    // knows it by ("HART ID 66051"; empty: none).
    virtual QString GetTableLeftDevice() const { return QString(); }
    // The transmitter on the line whose table is open here, by name (empty: its table is not open,
    // or no transmitter answered); asked after GetClosingPlan.
    virtual QString GetOpenTableDevice() { return QString(); }
    // The transmitters not on the line whose table is open here (opened here or found so), by name.
    virtual QStringList GetOpenTablesElsewhere() { return QStringList(); }
    // The module's driver tells of each transaction it ran for the module (not the polling
    // loop's), once it has ended, answered or not: a request that may have reached the device.
    virtual void OnTransaction(const CHartCommand& /*command*/, BOOL /*answered*/) {}
    // The device the module's driver reaches took another unique id with a command of the module
    // (its long address before and after; told before OnTransaction of that command).
    virtual void OnDeviceIdChanged(const QByteArray& /*before*/, const QByteArray& /*after*/) {}
    // Where the device did not take the last protection command of the link or of a closing, in
    // the operator's words and language: it may be left unprotected (empty: it took it).
    virtual QString GetProtectionWarning() const { return QString(); }

    void SetHostData(CTqsData* data) { m_hostData = data; }
    void SetProgramDb(Tqs32Db* db) { m_programDb = db; }
    void SetSubstanceDb(CSubstanceDb* db) { m_substanceDb = db; }
    void SetProgramSettings(CProgramSettings* settings) { m_programSettings = settings; }
    void SetServices(HartModuleServices services) { m_services = std::move(services); }
    const HartModuleServices& GetServices() const { return m_services; }

    // Runs the command list. Whatever ends it early (a cancel, a stop, a failed command with
    // m_stopRunOnFailure, a table check that fails), each command it did not send carries the
    // error "ERROR_CANCELLED", and an unlock it sent (HART_PROTECTION_UNLOCK) is followed by the
    // run's restore after it (HART_PROTECTION_RESTORE), past every stop.
    int ExecuteCommands(BOOL showProgress, BOOL optimise, BOOL reading, int* total, int tries);
    // TRUE when the last run of ExecuteCommands was broken off by a cancel (the operator's in its
    // progress window, or the program's), not by a failure: the commands it did not send count as
    // failed in its result, but none of them failed. A cancel that left nothing unsent but the
    // restore of an unlock, which went all the same, leaves a run with no failure.
    BOOL WasRunCancelled() const { return m_runCancelled ? TRUE : FALSE; }
    // The program ends: a command run in progress stops before its next request (as a cancel
    // stops it), and nothing more of the module goes out until AllowRuns, which lets the closing
    // of the device through.
    void StopRuns() { m_runsStopped = true; }
    void AllowRuns() { m_runsStopped = false; }
    // Whether the module's work is to stop before its next request: the program ends (StopRuns),
    // or the operator cancelled the run in progress in its progress window. The driver asks it on
    // the transaction's thread before each request leaves.
    bool IsStopRequested() const;
    // Whether a stop kept the command (or its follow-up) from the line: the driver's
    // "ERROR_CANCELLED" is its error.
    bool WasStopped(const CHartCommand& command) const;
    // While set, the module's requests pass every stop (the program's cancel, the operator's,
    // the program's end): what completes a command the device already executed (its follow-up)
    // and the closing of the device after an interrupted run must reach it.
    bool PassesStops() const { return m_passStops.load() > 0; }
    // A run of ExecuteCommands is in progress.
    bool IsRunning() const { return m_running; }
    BOOL ExecuteCommand(CHartCommand* command, int tries);
    void DumpCommandList(const std::vector<CHartCommand*>& list, int level, const char* title);
    BOOL IsSupportedDeviceType(int deviceType);
    static QString ToUpperAscii(const QString& text);
    int LoadTableRecord(int id, const QString& table, const QString& idColumn, const QString& flagColumn);
    BOOL LookupText(CHartCommand* command, QString& pageName, QString& fieldNames);

    // The user names that may cancel a running command list (the port's "cancelusers" setting).
    QStringList CancelUsers() const;

    CHartCommunication* GetPort() const { return m_port; }
    CHartDriver* GetDriver() const { return m_driver; }
    CHartLogFile& HartLog() { return m_hartLog; }

    CHartCommunication* m_port = nullptr;
    CHartDriver* m_driver = nullptr;
    CTqsData* m_hostData = nullptr;
    Tqs32Db* m_programDb = nullptr;
    CSubstanceDb* m_substanceDb = nullptr;
    CProgramSettings* m_programSettings = nullptr;
    // The commands of the next run, filled by the caller of ExecuteCommands; not owned.
    std::vector<CHartCommand*> m_commandList;

protected:
    // After a run that ended with the device perhaps open above the user's class: the run's
    // restore was sent once more, and the device took it or not. Logs it; a module tells the
    // operator where the device was left open.
    virtual void NoteRestoreAfterCut(CHartCommand& restore, BOOL taken);
    // Work that passes every stop while it lives (PassesStops); scopes nest.
    class CPassStops
    {
    public:
        explicit CPassStops(CTransmitterHartModule& module) : m_module(module) { ++m_module.m_passStops; }
        ~CPassStops() { --m_module.m_passStops; }
        CPassStops(const CPassStops&) = delete;
        CPassStops& operator=(const CPassStops&) = delete;

    private:
        CTransmitterHartModule& m_module;
    };
    CTraceLogger m_logger;
    // Set while a write runs: the progress of its runs, the read that follows the write included,
    // carries the write's title.
    bool m_bWriting = false;
    // The device was closed after the last interrupted run, and no run of the module came since:
    // a second end (the session's, after the run's own) has nothing more to close.
    bool m_bClosedAfterRun = false;

private:
    void BuildOptimisedList();
    void CopyBackMergedResults();
    void ReleaseMergedCopies();

    CHartLogFile m_hartLog;
    HartModuleServices m_services;
    std::vector<CHartCommand*> m_optimisedList;
    std::vector<std::unique_ptr<CHartCommand>> m_mergedCopies;
    // The commands of the command list that went into each merged copy.
    std::vector<std::vector<CHartCommand*>> m_mergedSources;
    // A run of ExecuteCommands is in progress.
    bool m_running = false;
    // The last run ended on a cancel.
    bool m_runCancelled = false;
    // StopRuns: no run sends any more.
    std::atomic<bool> m_runsStopped{false};
    // Depth of the work that passes every stop (CPassStops).
    std::atomic<int> m_passStops{0};
    // The progress window of the run in progress (null when it has none).
    std::atomic<IHartProgress*> m_runProgress{nullptr};
};
