// Turns the ends of the desktop session into one call on the GUI thread: the session manager's
// order to end (its "die" message, which reaches the application as a quit event) and the signals
// that end a program here: SIGTERM (log-out, shut-down, a service manager), SIGHUP (its terminal
// went away) and SIGINT (Ctrl+C in its terminal). The session manager's request to save the data
// (a checkpoint, or a log-out that may still be cancelled) is no end: the program goes on. The
// signal handler only writes a byte into a pipe; the call runs from the event loop, also from the
// loops of modal windows and questions. One watcher at a time; the signals' previous handling
// returns with its end.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;
class QWidget;

// At the session's end: every box and dialog that is open but the main window ends as if
// cancelled, whatever opened it.
void EndModalWindows(const QWidget* mainWindow);

class CSessionEndWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CSessionEndWatcher(std::function<void()> onSessionEnd);
    ~CSessionEndWatcher() override;
    CSessionEndWatcher(const CSessionEndWatcher&) = delete;
    CSessionEndWatcher& operator=(const CSessionEndWatcher&) = delete;

    // False when the signals could not be taken over (another watcher exists, or no pipe).
    bool IsWatching() const { return m_notifier != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSignalled();

    std::function<void()> m_onSessionEnd;
    QSocketNotifier* m_notifier = nullptr;
};
