/*
 * Brings termination signals and the application's quit event together in one callback. A signal
 * handler writes to a pipe, a socket notifier wakes the event loop, and OnSignalled runs the
 * callback there; the quit event arrives through the event filter instead. The pipe and the saved
 * signal actions are process-wide, so g_watching admits one watcher at a time.
 */
#include "SessionEndWatcher.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace
{
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_watching{false};
struct sigaction g_previous[std::size(kSignals)];

void OnSignal(int)
{
    // write() may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}
} // namespace

CSessionEndWatcher::CSessionEndWatcher(std::function<void()> onSessionEnd) : m_onSessionEnd(std::move(onSessionEnd))
{
    // A second watcher leaves here without a notifier, and its destructor then touches nothing.
    if (g_watching.exchange(true))
        return;
    // Non-blocking at both ends: a full pipe cannot stall the handler, and the draining loop stops
    // once the pipe is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        g_watching = false;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CSessionEndWatcher::OnSignalled);

    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);

    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

CSessionEndWatcher::~CSessionEndWatcher()
{
    if (!m_notifier)
        return;
    // Handlers are restored before the pipe closes; otherwise a late signal would write to a
    // closed or reused descriptor.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_watching = false;
}

bool CSessionEndWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // The session manager's "die" arrives as a quit event to the application object; the program
    // itself never asks the application to quit, it ends when its main window closes.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
    {
        if (m_onSessionEnd)
            m_onSessionEnd();
        // Swallowing the event keeps Qt from quitting by itself; the callback decides what
        // happens.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CSessionEndWatcher::OnSignalled()
{
    // Drains all waiting bytes, so signals that arrived close together give one call.
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0)
    {
    }
    if (m_onSessionEnd)
        m_onSessionEnd();
}

void EndModalWindows(const QWidget* mainWindow)
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
    {
        if (window == mainWindow || !window->isVisible() || !window->isModal())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->done(QDialog::Rejected);
        else
            window->close();
    }
}
