// Objects every driver of one deliverable shares: the modem mutex, the polling loop's event and the
// one polling thread with the drivers that hold a reference to it. (The library is linked into
// each deliverable, so each has its own set.)
#pragma once

#include "NamedEvent.h"
#include "NamedMutex.h"
#include "TraceLog.h"

#include <cstdint>
#include <functional>

class CHartDriver;
class CHartDriverBackgroundThread;

namespace HartDriverShared
{
// "HartModemAccessMutex": held for every transaction, system-wide.
Platform::CNamedMutex& ModemMutex();
// "CHartDriverBackgroundThread::loopBreakEvent": manual reset, initially not set.
Platform::CNamedEvent& LoopBreakEvent();

// A driver built with polling: starts the thread or adds a reference to it.
void AttachPollingDriver(CHartDriver* driver, CTraceLogger& logger);
// Its destruction: the thread stops using it, the reference is released, and the last one ends and
// deletes the thread.
void DetachPollingDriver(CHartDriver* driver);

// Milliseconds until the polling thread's transaction in progress reaches its own time-out; 0
// when none runs. Read without any lock (the thread writes it around each transaction).
int PolledTransactionTimeLeft();
// Set by the polling thread: its transaction must be over within timeoutMs (negative: none runs).
void SetPolledTransactionTimeout(int timeoutMs);

// Runs fn with the deliverable's polling thread (null when there is none) while no driver can
// end it.
void WithThread(const std::function<void(CHartDriverBackgroundThread*)>& fn);

// An object's address as the trace lines show it ("0x%08X").
inline unsigned TraceAddress(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }
} // namespace HartDriverShared
