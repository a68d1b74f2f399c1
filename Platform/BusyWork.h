// Long work that keeps the program's windows alive, the way a Windows program keeps its message
// loop running while a worker thread does the slow part. A HART transaction at 1200 baud takes a
// good part of a second and a command run a minute; done on the GUI thread it would leave every
// window unpainted and every button dead meanwhile. Run() hands such work to a worker thread and
// keeps a local event loop going on the GUI thread until it has ended: the windows paint, timers
// fire, and the windows that answer while the program is busy (a progress dialog with its cancel
// button, the automation run) take their input. Nothing else may start a second piece of such work
// on top of the first: input for every other window is discarded, and messages posted to other
// receivers wait, in order, until the work has ended. Widgets stay on the GUI thread: the worker
// runs only the work handed to it, which touches no widget.
//
// One state per process (the host and every plug-in share it). Off the GUI thread (the polling
// thread, tests without an application) Run() simply runs the work.
#pragma once

#include "PlatformExport.h"

#include <QEvent>
#include <QObject>

#include <functional>

namespace Platform::BusyWork
{
// Runs work to its end (see above).
PLATFORM_EXPORT void Run(const std::function<void()>& work);
// Sleeps for the time as Run() does its work: on the GUI thread the windows go on painting.
PLATFORM_EXPORT void Sleep(int milliseconds);
// True while work of Run() is in progress for the GUI thread.
PLATFORM_EXPORT bool IsBusy();

// The window and its children take their input while the program is busy, and messages posted to
// them are delivered at once; until DisallowInput or its destruction.
PLATFORM_EXPORT void AllowInput(QObject* window);
PLATFORM_EXPORT void DisallowInput(QObject* window);

// Asks the work in progress to stop as soon as it can (a command run after its current command);
// it holds across the transactions of a command run (see CScope) and is taken back in the first
// event-loop turn without work in progress. Nothing when no work is in progress.
PLATFORM_EXPORT void RequestCancel();
PLATFORM_EXPORT bool IsCancelRequested();

// Whether an event of the type is the operator's input (keys, mouse buttons and moves, wheel,
// touch, context menu, shortcuts, text of an input method, drag and drop): what a busy program
// withholds from its other windows.
PLATFORM_EXPORT bool IsUserInput(QEvent::Type type);

// Calls fn on context's thread once no work of Run() is in progress (soon, when none is): in an
// event-loop turn without work, never inside the next transaction of a command run.
PLATFORM_EXPORT void WhenFree(QObject* context, std::function<void()> fn);

// A row of pieces of work that is one piece from its first to its last (a command run, whose
// transactions each go through Run()). While a scope lives on the GUI thread the program stays
// busy between the pieces as well: an event-loop turn in between (a progress dialog's update)
// neither takes the cancel request back nor runs what waits in WhenFree, and messages posted to
// windows other than those of AllowInput wait, so that nothing starts a second piece of work in the
// middle of the row. The operator's input is withheld only while a piece runs: in between, a box the
// row itself shows takes its answer. Off the GUI thread a scope does nothing.
class PLATFORM_EXPORT CScope
{
public:
    CScope();
    ~CScope();
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;

private:
    bool m_entered = false;
};
} // namespace Platform::BusyWork
