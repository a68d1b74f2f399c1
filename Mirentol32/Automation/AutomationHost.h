// What the automation run asks of the rest of the program: the main window's pages and device
// selection, the application's record commands, the document's devices, the transmitter page's
// loaded module and its commands, and the end of the program. The program's own answers come from
// CMainWindowAutomationHost; a test hands in a host of its own.
#pragma once

#include "TqsRecords.h"
#include "WinTypes.h"

class CAutomationHost
{
public:
    virtual ~CAutomationHost() = default;

    // The main window exists, has an active page and that page is visible.
    virtual bool IsMainWindowReady() = 0;
    // The main window's active page is its transmitter page.
    virtual bool IsTransmitterPageActive() = 0;
    // Switches the main window to its transmitter page.
    virtual void ActivateTransmitterPage() = 0;
    // The production database's read right of the logged-in user (0: none).
    virtual int CanReadProductionDb() = 0;
    // The application's record commands: 1 when loaded, respectively stored.
    virtual int LoadRecord(const TqsOrderKey& key, int lock) = 0;
    virtual int SaveRecord(int interactive) = 0;
    // The document's devices and its current device (-1 when none).
    virtual int DeviceCount() = 0;
    virtual int CurrentDevice() = 0;
    // Makes the device current through the main window's navigation bar.
    virtual void SelectDevice(int index) = 0;
    // A transmitter module is loaded on the transmitter page.
    virtual bool HasLoadedModule() = 0;
    // Prepares the loaded module's linearisation for the next write (no boxes): the write opens
    // the device's table once its checks accepted it; FALSE when it cannot.
    virtual BOOL StartLinearization() = 0;
    // What the device answered to the closing of a run that did not finish.
    enum class DeviceLeft
    {
        NoModule,    // no module is loaded: nothing was sent
        Closed,      // the device answered every closing command
        NotConfirmed // a closing command went unanswered or was refused: the device may be left open
    };
    // A run that fails or is broken off leaves the device as the operator's link leaves it: the
    // loaded module closes a table configuration still open and protects the device again at the
    // operator's level. Nothing without a loaded module.
    virtual DeviceLeft EndInterruptedRun() = 0;
    // What the last EndInterruptedRun left the device's table as, in words for the log (empty:
    // nothing said), and in the operator's words for the run's end box with whether the device
    // holds a valid table (empty: it did not touch the table).
    virtual QString ClosingWords() { return QString(); }
    virtual QString TableLeftText(bool* valid) { if (valid) *valid = true; return QString(); }
    // Where the device did not take its protection again, in the operator's words (empty: it did).
    virtual QString ProtectionWarning() { return QString(); }
    // An unattended run starts: the program's exit code says how it ended.
    virtual void NoteUnattendedRun() {}
    // The run did its work (its record saved): the program's exit code says so.
    virtual void NoteRunFinished() {}
    // The transmitter's link ends as a finished run leaves it: the module goes, the device locked.
    // Where the device did not take its lock, in the operator's words (empty: it did).
    virtual QString EndTransmitterLink() { return QString(); }
    // Posts a command to the transmitter page, respectively to its protocol page.
    virtual void PostTransmitterCommand(UINT id) = 0;
    virtual void PostProtocolCommand(UINT id) = 0;
    // Ends the main window's modal run without a question: the program leaves through its normal
    // exit.
    virtual void QuitProgram() = 0;
};
