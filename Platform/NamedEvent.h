// A named event: every object of one name in the process is the same event (set, reset, pulse,
// wait with time-out). The name is shared within the process only; the events the system names
// pace threads of one process, so nothing crosses process borders here.
#pragma once

#include "PlatformExport.h"

#include <QString>

#include <memory>

namespace Platform
{
class PLATFORM_EXPORT CNamedEvent
{
public:
    static constexpr int Infinite = -1;

    // The first object of a name decides manual or automatic reset and the initial state.
    CNamedEvent(const QString& name, bool manualReset, bool initialState);
    ~CNamedEvent();
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;

    const QString& Name() const { return m_name; }

    void Set();
    void Reset();
    // Releases the threads waiting now (all of them for a manual-reset event, one otherwise) and
    // leaves the event not signalled.
    void Pulse();
    // Waits at most timeoutMs (Infinite: without limit); true when the event was signalled or pulsed.
    bool Wait(int timeoutMs);

private:
    QString m_name;
    std::shared_ptr<struct NamedEventState> m_state;
};
} // namespace Platform
