/*
 * Exercises messages whose numeric ids are looked up by name and then sent, posted or broadcast to
 * a QObject. The receiver's event override hands events to a map from id to handler. Sending waits
 * for the handler's answer, while posting leaves an event for the receiver's thread, so the tests
 * pump events before they look at what arrived.
 */
#include "RegisteredMessages.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Platform;

namespace
{
class Receiver : public QObject
{
public:
    CMessageMap map;
    // The map gets the first look; what it does not take goes on to QObject, which keeps ordinary
    // events working.
    bool event(QEvent* e) override { return map.Dispatch(e) || QObject::event(e); }
};
} // namespace

TEST(RegisteredMessages, SameNameSameIdAcrossCallersAndCase)
{
    const UINT leave = RegisterWindowMessage("DIALOG_PAGE_LEAVE");
    EXPECT_GE(leave, static_cast<UINT>(QEvent::User));
    EXPECT_EQ(RegisterWindowMessage("DIALOG_PAGE_LEAVE"), leave);
    EXPECT_EQ(RegisterWindowMessage("dialog_page_leave"), leave);
    EXPECT_NE(RegisterWindowMessage("DIALOG_PAGE_ENTER"), leave);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisteredMessageName(leave), "DIALOG_PAGE_LEAVE");
}

TEST(RegisteredMessages, SendReturnsTheAnswerFromTheReceiversThread)
{
    Receiver receiver;
    const UINT msg = RegisterWindowMessage("HART_READ_DATA");
    std::atomic<bool> onReceiverThread{false};
    receiver.map.On(msg, [&](WPARAM w, LPARAM l) {
        onReceiverThread = QThread::currentThread() == receiver.thread();
        return static_cast<LRESULT>(w * 10 + l);
    });
    EXPECT_EQ(SendMessage(&receiver, msg, 4, 2), 42);

    // From a worker: the handler runs on the receiver's (this) thread; pump events while waiting.
    std::atomic<LRESULT> answer{0};
    std::thread worker([&] { answer = SendMessage(&receiver, msg, 7, 1); });
    // Zero means no answer yet. The expected 7 * 10 + 1 = 71 is not zero, so the loop ends;
    // joining first would leave both threads waiting.
    while (answer.load() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer.load(), 71);
    EXPECT_TRUE(onReceiverThread);
    EXPECT_EQ(SendMessage(&receiver, RegisterWindowMessage("UNHANDLED_HERE"), 1, 1), 0);
}

TEST(RegisteredMessages, PostedMessagesArriveInOrderWithTheirPayload)
{
    Receiver receiver;
    const UINT msg = RegisterWindowMessage("HART_TIMER_DATA_AVAILABLE");
    QList<QByteArray> seen;
    receiver.map.OnWithPayload(msg, [&](WPARAM w, LPARAM, const QByteArray& payload) {
        seen << payload + QByteArray::number(static_cast<qulonglong>(w));
        return 0;
    });
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            PostMessage(&receiver, msg, i, 0, "x");
    }).join();
    EXPECT_FALSE(PostMessage(nullptr, msg));
    // The handler runs here and not in the posting thread, so seen needs no lock.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (QList<QByteArray>{"x0", "x1", "x2"}));

    RegisterBroadcastReceiver(&receiver);
    EXPECT_EQ(BroadcastMessage(msg, 9, 0), 1);
    // The receiver is a local object, so it leaves the broadcast list before it is destroyed; the
    // next count drops to 0.
    UnregisterBroadcastReceiver(&receiver);
    EXPECT_EQ(BroadcastMessage(msg, 9, 0), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.last(), "9");
}
