// A dynamic dialog that runs its own modal loop while the program goes on. Widgets live on the GUI
// thread only, so the dialog's loop is a nested event loop started from the GUI thread's queue;
// workers reach it through posted registered messages. Every such dialog is listed process-wide
// (per module), so that messages can be posted to all of them and all are closed at exit.
#pragma once

#include "DynamicDialog.h"
#include "RegisteredMessages.h"

class CThreadDialog : public CDynamicDialog
{
    Q_OBJECT

public:
    // Starts the dialog's loop at once when startThread is set.
    CThreadDialog(QWidget* parent, bool startThread);
    ~CThreadDialog() override;

    // Queues the start of the dialog's loop unless it was started and has not ended yet.
    void StartThread();
    // Runs one dialog: creates its window and its modal loop; closes the dialog when the window
    // cannot be created. Always 0.
    static int ThreadDialogProc(CThreadDialog* dialog);

    // Fills the header and controls, builds the template and prepares the modal run
    // (InitModalIndirect); false when the dialog cannot run.
    virtual bool CreateDialogWindow() = 0;
    // Ends and deletes the dialog, removing it from the list when asked. A dialog whose modal loop
    // is running is ended and deleted as soon as its loop has returned, never under its own feet.
    // From another thread the removal happens at once and the rest on the GUI thread.
    virtual void Close(bool removeFromList);
    // Handler of "MESSAGE_DESTROY_WIZARD": ends the modal loop with Cancel.
    virtual LRESULT OnDestroyWizard(WPARAM wParam, LPARAM lParam);

    void SetStatusText(const QString& text);
    void ShowCancelButton(bool show);
    void ShowSecondText(bool show);
    void ShowOkButton(bool show);

    const QString& GetName() const { return m_strName; }
    // True from StartThread until the dialog's modal loop has ended.
    bool IsThreadRunning() const { return m_pThread != nullptr; }
    bool IsInModalLoop() const;

    // The list of thread dialogs: creators add their dialog at the end. The listed dialogs are
    // closed when the application quits.
    static void AddThreadDialog(CThreadDialog* dialog);
    static int ThreadDialogCount();
    // Posts the message to every listed dialog whose window exists; returns the number of listed
    // dialogs.
    static int PostToAllThreadDialogs(UINT message, WPARAM wParam, LPARAM lParam);
    // Closes every listed dialog; the list ends empty.
    static void CloseAllThreadDialogs();
    // True when a listed dialog is named "automation".
    static bool IsAutomationDialogOpen();

    // The modal loop; does not start when the dialog was closed while its window was being made.
    int exec() override;

protected:
    bool event(QEvent* event) override;
    // Connects the registered messages of the dialog to their handlers; derived dialogs add theirs
    // to m_messageMap.
    void DeclareMessageMap();

    QString m_strName;
    Platform::CMessageMap m_messageMap;
    // A modeless dialog's loop leaves every other window of the program usable while it runs.
    bool m_bModeless = false;

private:
    struct DialogRun;
    DialogRun* m_pThread = nullptr;
    bool m_bDeleteWhenEnded = false;
};
