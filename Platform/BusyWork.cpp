#include "BusyWork.h"

#include "RegisteredMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace Platform::BusyWork
{
namespace
{
struct DeferredMessage
{
    QPointer<QObject> receiver;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    QByteArray payload;
};

// Holds back what could start more work while the GUI thread waits.
class CBusyFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// GUI-thread state (touched only there), except the cancel request.
// Work in progress: pieces of Run() and the scopes around rows of them.
int g_depth = 0;
// Pieces of Run() in progress (their worker runs): the operator's input waits.
int g_running = 0;
CBusyFilter* g_filter = nullptr;
std::vector<QPointer<QObject>> g_allowed;
std::vector<DeferredMessage> g_deferred;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_whenFree;
std::atomic<bool> g_cancel{false};

bool IsAllowed(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent())
        for (const QPointer<QObject>& allowed : g_allowed)
            if (allowed && allowed.data() == o)
                return true;
    return false;
}

bool CBusyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* message = dynamic_cast<CMessageEvent*>(event); message && message->posted)
    {
        if (IsAllowed(watched))
            return false;
        g_deferred.push_back({watched, message->Message(), message->wParam, message->lParam, message->payload});
        return true;
    }
    // Input arrives at a window and is handed on to the widget under it: the widget decides.
    // Between the pieces of a row it passes (only a box of the row itself can take it then).
    if (g_running == 0 || !watched->isWidgetType() || IsAllowed(watched))
        return false;
    if (IsUserInput(event->type()))
        return true;
    // The window manager's close button; a close by the program itself goes through.
    if (event->type() == QEvent::Close && event->spontaneous())
    {
        event->ignore();
        return true;
    }
    return false;
}

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void Settle();

void Enter()
{
    if (g_depth++ == 0)
    {
        g_filter = new CBusyFilter;
        QCoreApplication::instance()->installEventFilter(g_filter);
    }
}

void Leave()
{
    if (--g_depth > 0)
        return;
    QCoreApplication::instance()->removeEventFilter(g_filter);
    delete g_filter;
    g_filter = nullptr;
    // What waited goes out in its order, before anything posted from now on.
    std::vector<DeferredMessage> deferred;
    deferred.swap(g_deferred);
    for (const DeferredMessage& m : deferred)
        if (m.receiver)
            PostMessage(m.receiver.data(), m.message, m.wParam, m.lParam, m.payload);
    // The cancel request and the work waiting for a free line outlast the end of the work that was
    // in progress when they came: both settle only in an event-loop turn that finds no work in
    // progress (a command run holds a scope across its transactions, so not between two of them).
    if (g_cancel.load() || !g_whenFree.empty())
        QTimer::singleShot(0, QCoreApplication::instance(), &Settle);
}

void Settle()
{
    if (g_depth > 0)
        return; // the next end of work settles
    g_cancel.store(false);
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> callbacks;
    callbacks.swap(g_whenFree);
    for (auto& [context, fn] : callbacks)
        if (context)
            QTimer::singleShot(0, context.data(), [ctx = context, fn = std::move(fn)] {
                // Work begun in between: wait for its end as well.
                if (g_depth > 0)
                    g_whenFree.emplace_back(ctx, fn);
                else
                    fn();
            });
}
} // namespace

void Run(const std::function<void()>& work)
{
    if (!OnGuiThread())
    {
        work();
        return;
    }
    Enter();
    ++g_running;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&work, &done, &loop] {
        work();
        done.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The quit may come before the loop runs: it is queued and ends the loop's first turn. Once
    // the application is asked to end (QCoreApplication::exit), every event loop returns at once:
    // the events are then handled as they come, without turning round idle, until the work ends.
    while (!done.load())
        if (loop.exec() < 0 && !done.load())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    --g_running;
    Leave();
}

void Sleep(int milliseconds)
{
    if (milliseconds > 0)
        Run([milliseconds] { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); });
}

bool IsBusy() { return g_depth > 0; }

void AllowInput(QObject* window)
{
    if (window && !IsAllowed(window))
        g_allowed.push_back(window);
}

void DisallowInput(QObject* window)
{
    std::erase_if(g_allowed, [window](const QPointer<QObject>& p) { return !p || p.data() == window; });
}

bool IsUserInput(QEvent::Type type)
{
    switch (type)
    {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    // Text that an input method composes (a dead key, a composed character) and text dragged onto
    // a field reach it as these.
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

void RequestCancel()
{
    // With nothing in progress there is nothing to stop; a request kept would stop the next run.
    if (g_depth > 0)
        g_cancel.store(true);
}

bool IsCancelRequested() { return g_cancel.load(); }

void WhenFree(QObject* context, std::function<void()> fn)
{
    if (!context)
        return;
    if (g_depth == 0)
    {
        QTimer::singleShot(0, context, std::move(fn));
        return;
    }
    g_whenFree.emplace_back(context, std::move(fn));
}

CScope::CScope()
{
    if (!OnGuiThread())
        return;
    Enter();
    m_entered = true;
}

CScope::~CScope()
{
    if (m_entered)
        Leave();
}
} // namespace Platform::BusyWork
