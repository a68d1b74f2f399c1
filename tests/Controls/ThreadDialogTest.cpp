/*
 * Exercises the lifetime of heap-allocated dialogs that run their own modal loop: closing one
 * before, during or after that loop, from the GUI thread or a worker, and failing to make its
 * window. A dialog is put on the static list, started, and driven by hooks that run while its
 * window is made or once its loop turns. The test body then pumps events until the deletion shows,
 * since it may come later than the close.
 */
#include "DialogTemplate.h"
#include "ThreadDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
// A wizard-like dialog: status text, second text, OK and Cancel.
class CTestThreadDialog : public CThreadDialog
{
public:
    CTestThreadDialog(bool start, bool canCreate = true, const QString& name = QString())
        : CThreadDialog(nullptr, start), m_canCreate(canCreate)
    {
        m_strName = name;
        // Registering the same text again yields the same number, so a test can post this message
        // without sharing a constant. Just the first parameter is kept: posting 42 leaves received
        // as {42}.
        m_messageMap.On(Platform::RegisterWindowMessage("TEST_WORKER_RESULT"), [this](WPARAM w, LPARAM) {
            received.append(static_cast<int>(w));
            return 0;
        });
    }
    ~CTestThreadDialog() override
    {
        if (destroyed)
            *destroyed = true;
    }

    bool CreateDialogWindow() override
    {
        if (!m_canCreate)
            return false;
        // One test starts the same dialog twice, so the template is built afresh here instead of
        // adding the four controls to the earlier ones.
        Reset();
        FreeTemplate();
        m_dwStyle = 0x80C80080;
        m_cx = 200;
        m_cy = 80;
        AddStatic(DialogRect(5, 5, 195, 20), 1000, QStringLiteral("Bitte warten"));
        AddStatic(DialogRect(5, 25, 195, 40), 1001, QString());
        AddDefButton(DialogRect(90, 60, 140, 74), 1, QStringLiteral("OK"));
        AddButton(DialogRect(145, 60, 195, 74), 2, QStringLiteral("Abbrechen"));
        if (!BuildTemplate())
            return false;
        return InitModalIndirect(GetTemplate(), m_pParent);
    }

    bool OnInitDialog() override
    {
        if (onInit)
            onInit();
        // The zero timer holds the hook back until events are processed, when the modal loop is
        // turning; onInit has run directly by then. With the dialog as context, the call is
        // dropped if the dialog is deleted first.
        if (onRunning)
            QTimer::singleShot(0, this, onRunning);
        return true;
    }

    std::function<void()> onInit;
    std::function<void()> onRunning;
    QList<int> received;
    // Null when a test does not watch the deletion; otherwise the target must outlive the dialog,
    // because the destructor writes to it.
    bool* destroyed = nullptr;

private:
    bool m_canCreate;
};

// Runs the event loop until the condition holds (at most two seconds).
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    // A condition that already holds costs no event pass. The time is compared between passes, so
    // a modal loop nested inside processEvents is not cut off at 2000 ms.
    while (!condition() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

struct ThreadDialogFixture : ::testing::Test
{
    // The dialog list is static and would carry leftovers into the next test, upsetting its
    // expected counts.
    ~ThreadDialogFixture() override { CThreadDialog::CloseAllThreadDialogs(); }
};
} // namespace

TEST_F(ThreadDialogFixture, CloseDuringTheModalLoopDeletesOnlyAfterTheLoopHasReturned)
{
    bool destroyed = false;
    auto* dialog = new CTestThreadDialog(false);
    dialog->destroyed = &destroyed;
    CThreadDialog::AddThreadDialog(dialog);
    bool aliveAfterClose = false;
    dialog->onRunning = [&] {
        ASSERT_TRUE(dialog->IsInModalLoop());
        // Closed from inside its own loop (as at program exit): the object must survive until its
        // loop has returned.
        dialog->Close(true);
        // The flag is read first, so a dialog that was deleted too early is not touched and the
        // result is simply false.
        aliveAfterClose = !destroyed && dialog->IsInModalLoop();
        EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 0);
    };
    dialog->StartThread();
    EXPECT_TRUE(dialog->IsThreadRunning());
    ASSERT_TRUE(WaitFor([&] { return destroyed; }));
    EXPECT_TRUE(aliveAfterClose);
}

TEST_F(ThreadDialogFixture, CloseFromAWorkerEndsTheLoopOnTheGuiThread)
{
    bool destroyed = false;
    auto* dialog = new CTestThreadDialog(false);
    dialog->destroyed = &destroyed;
    CThreadDialog::AddThreadDialog(dialog);
    dialog->onRunning = [&] {
        // The join blocks the GUI thread, so Close must return without waiting for that thread, or
        // both would hang. The dialog therefore still exists when the join returns.
        std::thread worker([dialog] { dialog->Close(true); });
        worker.join();
        EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 0);
        EXPECT_FALSE(destroyed);
    };
    dialog->StartThread();
    ASSERT_TRUE(WaitFor([&] { return destroyed; }));
}

TEST_F(ThreadDialogFixture, CloseWhileTheWindowIsMadeRunsNoLoop)
{
    bool destroyed = false;
    auto* dialog = new CTestThreadDialog(false);
    dialog->destroyed = &destroyed;
    CThreadDialog::AddThreadDialog(dialog);
    // Close is called from within OnInitDialog, which goes on to read onRunning afterwards, so the
    // object has to outlast this call.
    dialog->onInit = [dialog] { dialog->Close(true); };
    dialog->StartThread();
    ASSERT_TRUE(WaitFor([&] { return destroyed; }));
    EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 0);
}

TEST_F(ThreadDialogFixture, CloseBeforeTheLoopStartsCancelsTheRun)
{
    bool destroyed = false;
    auto* dialog = new CTestThreadDialog(true);
    dialog->destroyed = &destroyed;
    CThreadDialog::AddThreadDialog(dialog);
    dialog->Close(true);
    // With no loop to wait for, the deletion happens inside Close itself, before any event is
    // processed.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 0);
    QCoreApplication::processEvents(); // the queued start finds no dialog
}

TEST_F(ThreadDialogFixture, FailedCreationClosesAndUnlistsTheDialog)
{
    bool destroyed = false;
    auto* dialog = new CTestThreadDialog(false, false);
    dialog->destroyed = &destroyed;
    CThreadDialog::AddThreadDialog(dialog);
    dialog->StartThread();
    ASSERT_TRUE(WaitFor([&] { return destroyed; }));
    EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 0);
}

TEST_F(ThreadDialogFixture, WorkerMessagesReachOpenDialogsAndDestroyWizardEndsTheLoop)
{
    EXPECT_EQ(CThreadDialog::PostToAllThreadDialogs(Platform::RegisterWindowMessage("TEST_WORKER_RESULT"), 1, 0), 0);
    auto* open = new CTestThreadDialog(false, true, "automation");
    auto* notStarted = new CTestThreadDialog(false, true, "Automation");
    CThreadDialog::AddThreadDialog(open);
    CThreadDialog::AddThreadDialog(notStarted);
    EXPECT_TRUE(CThreadDialog::IsAutomationDialogOpen());

    const UINT result = Platform::RegisterWindowMessage("TEST_WORKER_RESULT");
    bool checked = false;
    // The return value counts listed dialogs, not receivers: 2 for the worker's post, although
    // notStarted ends up with nothing received.
    open->onRunning = [&] {
        EXPECT_EQ(Controls::GetDlgItemText(open, 1000), "Bitte warten");
        open->SetStatusText("Fertig");
        EXPECT_EQ(Controls::GetDlgItemText(open, 1000), "Fertig");
        open->ShowCancelButton(false);
        EXPECT_FALSE(Platform::FindControl(open, 2)->isVisibleTo(open));
        // A worker thread posts its result; only the dialog with a window gets it.
        std::thread worker([&] { EXPECT_EQ(CThreadDialog::PostToAllThreadDialogs(result, 42, 0), 2); });
        worker.join();
        // The 50 ms let the posted 42 arrive before the message that ends the loop.
        QTimer::singleShot(50, open, [&] {
            checked = true;
            Platform::PostMessage(open, Platform::RegisterWindowMessage("MESSAGE_DESTROY_WIZARD"));
        });
    };
    open->StartThread();
    ASSERT_TRUE(WaitFor([&] { return checked && !open->IsThreadRunning(); }));
    EXPECT_EQ(open->received, QList<int>({42}));
    EXPECT_TRUE(notStarted->received.isEmpty());
    // Ending this way gives the same result as the id of the Cancel button, even though that
    // button is hidden.
    EXPECT_EQ(open->result(), 2);
    // An ended dialog stays listed until the exit closes them all.
    EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 2);
    EXPECT_TRUE(CThreadDialog::IsAutomationDialogOpen());
    EXPECT_EQ(CThreadDialog::PostToAllThreadDialogs(result, 1, 0), 2);

    // A second start after the loop has ended runs it again.
    open->onRunning = [&] { open->EndDialog(1); };
    open->StartThread();
    ASSERT_TRUE(WaitFor([&] { return !open->IsThreadRunning(); }));
    EXPECT_EQ(open->result(), 1);

    // These pointers turn null when their objects die. Neither dialog is in a loop now, so both
    // must be gone as soon as the call returns.
    QPointer<CThreadDialog> a(open), b(notStarted);
    CThreadDialog::CloseAllThreadDialogs();
    EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 0);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_FALSE(CThreadDialog::IsAutomationDialogOpen());
}

TEST_F(ThreadDialogFixture, CloseAllEndsRunningLoopsBeforeDeleting)
{
    bool destroyed = false;
    auto* dialog = new CTestThreadDialog(false);
    dialog->destroyed = &destroyed;
    CThreadDialog::AddThreadDialog(dialog);
    dialog->onRunning = [&] {
        // Called from inside the running loop, this empties the list but must leave the object
        // alive until the hook and the loop have returned.
        CThreadDialog::CloseAllThreadDialogs();
        EXPECT_FALSE(destroyed);
    };
    dialog->StartThread();
    ASSERT_TRUE(WaitFor([&] { return destroyed; }));
    EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 0);
}
