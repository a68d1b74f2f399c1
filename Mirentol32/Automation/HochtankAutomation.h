// The automation run: an outside controller starts the calibration program with
//
//   Mirentol --automation --panumber=<PA> --vknumber=<VK> --pos=<position> [--device=<n>]
//
// and the program calibrates that device without an operator: it loads the order from the
// production database, makes the device current, lets the transmitter page find the module and
// read the transmitter, transfers the program's data into it, linearises and writes it, takes the
// transmitter's values back into the document, saves the record and ends.
//
// CHochtankAutomation is a small thread dialog ("automation") above the main window that shows the
// state and the last step and advances when the pages report the end of each step through the
// registered "MSG_" messages. Each step has a time budget; a failed step or a budget that runs out
// stops the run with a box ("Automation aborted") and leaves the program open for the operator,
// the loaded record still locked. A run that saved its record ends the program without a box; the
// program's exit code says how the run ended (CMirentol32App::UnattendedExitCode). Only the message a state waits for is taken; a message that
// arrives out of order is logged and ignored. The dialog stays listed until the program's exit, so
// the pages keep leaving out their questions.
//
//   +----------------------------------------------+
//   | reading transmitter                     2001 |
//   | reading transmitter 117s                1000 |
//   |                     [Abbrechen] [&Weiter]    |
//   +----------------------------------------------+
#pragma once

#include "AutomationHost.h"
#include "ThreadDialog.h"
#include "TqsRecords.h"
#include "TraceLog.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QStringList>

#include <memory>

// The run's time limits. A step budget is a number of ticks, measured on the monotonic clock (a
// busy program that misses timer ticks does not stretch it); the countdown shows the ticks left.
// Tests shorten the tick (and the wait for the main window) to milliseconds.
struct AutomationBudgets
{
    enum Step
    {
        ActivePage,         // "MSG_UPDATED_ACTIVE_DIALOG" naming the transmitter page
        ModuleDetection,    // "MSG_LOADED_TRANSMITTER"
        Read,               // "MSG_READ_TRANSMITTER"
        Transfer,           // "MSG_TRANSFERRED_TRANSMITTER_DATA"
        Write,              // "MSG_WRITTEN_TRANSMITTER" (linearisation and write)
        TransferToDocument, // "MSG_TRANSFERRED_TRANSMITTER_DATA_TO_TQS"
        StepCount
    };
    int tickMs = 1000;
    int ticks[StepCount] = {10, 60, 120, 10, 180, 30};
    // The first step's wait for the main window with a visible active page, and how often it looks.
    int mainWindowWaitMs = 5000;
    int mainWindowPollMs = 50;

    // The table every run uses.
    static AutomationBudgets& Current();
};

class CHochtankAutomation : public CThreadDialog
{
    Q_OBJECT

public:
    enum
    {
        IDC_STATE = 2001,
        IDC_STEP = 1000,
        IDC_NEXT = 1001
    };
    enum State
    {
        StateAppStart = 10,
        StateMainWindow = 20,
        StateDatabase = 30,
        StateLoading = 40,
        StateSelectDevice = 50,
        StateReading = 60,
        StateUpdating = 70,
        StateWriting = 80,
        StateSaving = 90
    };
    // Commands the run sends to the pages.
    static constexpr UINT ID_AUTO_DETECT = 310;
    static constexpr UINT ID_READ = 32773;
    static constexpr UINT ID_WRITE = 32774;
    static constexpr UINT ID_TO_TRANSMITTER = 32775;
    static constexpr UINT ID_TO_DOCUMENT = 32776;

    // The run for the program's main window (parent); a test may hand in a host of its own, which
    // then stays the caller's.
    explicit CHochtankAutomation(QWidget* parent, CAutomationHost* host = nullptr);
    ~CHochtankAutomation() override;

    // TRUE when one word is "--automation" (any case) and the line names a position; fills the
    // order key (revision 0) and the device index (0 without "--device=").
    BOOL ParseCommandLine(const QStringList& words);
    // Whether the program's command line asks for a run (the main window hands it to the run):
    // more than one word, no hand-over from the selection program, and one word "--automation".
    static bool AsksForRun(const QStringList& words);
    // State 10 and the dialog's loop started.
    void Start();

    bool CreateDialogWindow() override;

    // The step handlers, one per registered message; each answers 0.
    virtual LRESULT OnStartAutomation(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnUpdatedActiveDialog(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLoadedTransmitter(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnReadTransmitter(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnTransferredTransmitterData(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnWrittenTransmitter(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnTransferredTransmitterDataToTqs(WPARAM wParam, LPARAM lParam);

    // The name of a state as shown and logged.
    static QString StateName(int state);

    const TqsOrderKey& GetOrderKey() const { return m_key; }
    int GetDeviceIndex() const { return m_nDeviceIndex; }
    int GetState() const { return m_nState; }
    const QString& GetLastStep() const { return m_strLastStep; }
    // Ticks left of the running step budget (0 when no step timer runs).
    int GetStepBudget() const;
    bool IsStepTimerRunning() const { return m_nTimer != 0; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void done(int result) override;
    void timerEvent(QTimerEvent* event) override;

    void SetState(int state);
    void LogStep(const QString& text);
    // Logs the text as an error, leaves the device as the operator's link leaves it, shows the
    // text in a box ("Automation aborted") and ends the dialog. While the transmitter's line is
    // busy the run in progress is asked to stop first, and the rest follows once it has.
    void Abort(const QString& text);
    void StartStepTimer(AutomationBudgets::Step step);
    void StopStepTimer();
    // The step timer's tick: one tick less, the countdown shown; the run stops when none is left.
    void OnTimer();
    // Dispatches the events waiting in the queue; with a positive time, for that long.
    void PumpMessages(int milliseconds = 0);

private:
    void DeclareAutomationMessageMap();
    // True when the run waits in that state for a step message (a step budget runs); otherwise the
    // message is logged as out of order. A message that comes once the budget has run out stops
    // the run as the budget's tick does.
    bool Expects(int state, const char* message);
    // The first step after the main window showed: database, record, device, transmitter page.
    void ContinueAfterMainWindow();
    void StopMainWindowWait();
    // The end of a run that did not finish: the device first (once), then the box when there is
    // a text, then the dialog ends. Waits for the line to be free.
    void EndUnfinished(const QString& abortText);
    void EndUnfinishedNow(const QString& abortText);
    // Leaves the device as the operator's link leaves it (the host's EndInterruptedRun), once, and
    // logs what the device answered.
    void LeaveDevice();

    CTraceLogger m_logger;
    std::unique_ptr<CAutomationHost> m_pOwnHost;
    CAutomationHost* m_pHost = nullptr;
    TqsOrderKey m_key;
    int m_nDeviceIndex = 0;
    int m_nState = 0;
    int m_nTimer = 0;
    // The running step's end on the monotonic clock (while m_nTimer runs).
    QDeadlineTimer m_stepDeadline;
    bool m_bDeviceLeft = false;
    // What LeaveDevice's module said of a device it could not protect again (empty: nothing), and
    // of the table it left (empty: it touched none), in the operator's words.
    QString m_unprotectedWords;
    QString m_tableWords;
    bool m_bSucceeded = false;
    QString m_strLastStep;
    bool m_bStarted = false;
    bool m_bEnded = false;
    // The record is being saved (its windows answer meanwhile); a Cancel then waits for the save.
    bool m_bSaving = false;
    bool m_bCancelledDuringSave = false;
    int m_nWaitTimer = 0;
    QElapsedTimer m_mainWindowWait;
};
