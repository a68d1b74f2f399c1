/*
 * Runs dialogs whose modal loop is started from the application's event queue, and keeps them in
 * one list, guarded by a mutex, for posting to them and closing them together. StartThread queues
 * ThreadDialogProc, which creates the window, stays in DoModal and afterwards drops the run and,
 * if Close asked for it, the dialog. Close depends on where it is called: it requeues itself on
 * the dialog's thread, ends a running loop and leaves deletion to the run, or deletes the dialog
 * at once. Dialogs join the list only through AddThreadDialog.
 */
#include "ThreadDialog.h"

#include "DialogTemplate.h"
#include "WinTypes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace
{
QMutex g_listMutex;

// Built at first use. Callers must hold g_listMutex, as the reference gives access to the shared
// list itself.
QList<CThreadDialog*>& ThreadDialogs()
{
    static QList<CThreadDialog*> list;
    return list;
}

// False when the dialog is not listed, so the destructor may call it again after Close has already
// removed the dialog.
bool RemoveFromList(CThreadDialog* dialog)
{
    QMutexLocker lock(&g_listMutex);
    return ThreadDialogs().removeOne(dialog);
}

UINT DestroyWizardMessage()
{
    static const UINT id = Platform::RegisterWindowMessage(QStringLiteral("MESSAGE_DESTROY_WIZARD"));
    return id;
}
} // namespace

// The run of one dialog: queued, then inside its modal loop.
struct CThreadDialog::DialogRun
{
    // Set just before DoModal; Close reads it to choose between ending the loop and deleting at
    // once.
    bool inModalLoop = false;
};

CThreadDialog::CThreadDialog(QWidget* parent, bool startThread) : CDynamicDialog(parent)
{
    DeclareMessageMap();
    // The start is only queued: for a dialog built on the GUI thread it runs after the derived
    // constructors, when the pure virtual CreateDialogWindow has its override.
    if (startThread)
        StartThread();
}

CThreadDialog::~CThreadDialog()
{
    // A dialog that goes away some other way never stays listed.
    RemoveFromList(this);
    delete m_pThread;
}

void CThreadDialog::DeclareMessageMap()
{
    m_messageMap.On(DestroyWizardMessage(), [this](WPARAM w, LPARAM l) { return OnDestroyWizard(w, l); });
}

// The base class sees an event only when the message map has not taken it.
bool CThreadDialog::event(QEvent* event) { return m_messageMap.Dispatch(event) || CDynamicDialog::event(event); }

void CThreadDialog::StartThread()
{
    if (m_pThread)
        return;
    m_pThread = new DialogRun;
    // Turns null if the dialog is deleted before the queued call runs; the call then does nothing.
    QPointer<CThreadDialog> guard(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard] {
            if (guard)
                ThreadDialogProc(guard.data());
        },
        Qt::QueuedConnection);
}

bool CThreadDialog::IsInModalLoop() const { return m_pThread && m_pThread->inModalLoop; }

int CThreadDialog::ThreadDialogProc(CThreadDialog* dialog)
{
    if (!dialog)
        return 0;
    // Window creation and the modal loop can both lead to the dialog's deletion, so the guard is
    // asked again after each.
    QPointer<CThreadDialog> guard(dialog);
    if (!dialog->CreateDialogWindow())
    {
        if (guard)
            dialog->Close(true);
        return 0;
    }
    if (!guard)
        return 0;
    // A direct call, without StartThread before it, has no run yet.
    if (!dialog->m_pThread)
        dialog->m_pThread = new DialogRun;
    dialog->m_pThread->inModalLoop = true;
    dialog->DoModal();
    if (!guard)
        return 0;
    // The run goes first, so that a dialog that is kept can be started again.
    delete dialog->m_pThread;
    dialog->m_pThread = nullptr;
    if (dialog->m_bDeleteWhenEnded)
        delete dialog;
    return 0;
}

void CThreadDialog::Close(bool removeFromList)
{
    // Done before the thread check, so the dialog leaves the list at once even when the rest is
    // queued.
    if (removeFromList)
        RemoveFromList(this);
    if (QThread::currentThread() != thread())
    {
        // Widgets are ended and deleted on their own thread only.
        QPointer<CThreadDialog> guard(this);
        QMetaObject::invokeMethod(
            this,
            [guard] {
                if (guard)
                    guard->Close(false);
            },
            Qt::QueuedConnection);
        return;
    }
    if (IsInModalLoop())
    {
        // The loop is on the stack: end it and let the dialog's run delete the object once the loop
        // has returned. A dialog that has ended already keeps its result.
        m_bDeleteWhenEnded = true;
        if (isVisible())
            done(IDCANCEL);
        return;
    }
    if (IsWindowCreated())
        DestroyWindow();
    // The dialog must have been created with new, and a caller must not touch it after Close.
    delete this;
}

int CThreadDialog::exec()
{
    // Close may come before the dialog is visible, when there is nothing to end; a loop started
    // now would miss that request.
    if (m_bDeleteWhenEnded)
        return result();
    if (!m_bModeless)
        return CDynamicDialog::exec();
    // The dialog's own loop, without blocking the other windows; it ends when the dialog ends.
    bool ended = false;
    QEventLoop loop;
    const QMetaObject::Connection connection = connect(this, &QDialog::finished, &loop, [&ended, &loop] {
        ended = true;
        loop.quit();
    });
    setResult(0);
    show();
    // The dialog may finish inside show(). A quit sent before the loop runs has no effect, so
    // without the flag the loop would wait for an end already past.
    if (!ended)
        loop.exec(QEventLoop::DialogExec);
    disconnect(connection);
    return result();
}

LRESULT CThreadDialog::OnDestroyWizard(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 0;
}

void CThreadDialog::SetStatusText(const QString& text)
{
    if (Platform::FindControl(this, 1000))
        Controls::SetDlgItemText(this, 1000, text);
}

namespace
{
void ShowControl(QWidget* dialog, int id, bool show)
{
    if (QWidget* control = Platform::FindControl(dialog, id))
        control->setVisible(show);
}
} // namespace

void CThreadDialog::ShowCancelButton(bool show) { ShowControl(this, IDCANCEL, show); }
void CThreadDialog::ShowSecondText(bool show) { ShowControl(this, 1001, show); }
void CThreadDialog::ShowOkButton(bool show) { ShowControl(this, IDOK, show); }

void CThreadDialog::AddThreadDialog(CThreadDialog* dialog)
{
    if (!dialog)
        return;
    // The static initializer connects to aboutToQuit once, however many dialogs are added.
    static const bool closedAtExit = [] {
        if (!QCoreApplication::instance())
            return false;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         &CThreadDialog::CloseAllThreadDialogs);
        return true;
    }();
    Q_UNUSED(closedAtExit);
    QMutexLocker lock(&g_listMutex);
    ThreadDialogs().append(dialog);
}

int CThreadDialog::ThreadDialogCount()
{
    QMutexLocker lock(&g_listMutex);
    return static_cast<int>(ThreadDialogs().size());
}

// With three dialogs listed, one of them without a window, two messages are posted and 3 is
// returned.
int CThreadDialog::PostToAllThreadDialogs(UINT message, WPARAM wParam, LPARAM lParam)
{
    QMutexLocker lock(&g_listMutex);
    for (CThreadDialog* dialog : std::as_const(ThreadDialogs()))
        if (dialog && dialog->IsWindowCreated())
            Platform::PostMessage(dialog, message, wParam, lParam);
    return static_cast<int>(ThreadDialogs().size());
}

void CThreadDialog::CloseAllThreadDialogs()
{
    for (;;)
    {
        CThreadDialog* dialog = nullptr;
        {
            QMutexLocker lock(&g_listMutex);
            if (ThreadDialogs().isEmpty())
                return;
            // Taken out under the lock but closed after its release: Close can run the destructor,
            // which locks the same non-recursive mutex again and would deadlock.
            dialog = ThreadDialogs().takeFirst();
        }
        if (dialog)
            dialog->Close(false);
    }
}

bool CThreadDialog::IsAutomationDialogOpen()
{
    QMutexLocker lock(&g_listMutex);
    for (const CThreadDialog* dialog : std::as_const(ThreadDialogs()))
        if (dialog && dialog->m_strName == QLatin1String("automation"))
            return true;
    return false;
}
