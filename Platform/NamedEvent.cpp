#include "NamedEvent.h"

#include "SharedByName.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Platform
{
struct NamedEventState
{
    std::mutex guard;
    std::condition_variable changed;
    bool manualReset = true;
    bool signalled = false;
    // Counts pulses and releases of an automatic event, so that a waiter sees its own wake-up.
    uint64_t generation = 0;
    int pulseReleases = 0;
};

CNamedEvent::CNamedEvent(const QString& name, bool manualReset, bool initialState) : m_name(name)
{
    auto make = [manualReset, initialState] {
        auto state = std::make_shared<NamedEventState>();
        state->manualReset = manualReset;
        state->signalled = initialState;
        return state;
    };
    // Never deleted: events may still be built and destroyed during process end.
    static auto* const states = new CSharedByName<NamedEventState>();
    // An event without a name is its own.
    m_state = name.isEmpty() ? make() : states->Get(name, make);
}

CNamedEvent::~CNamedEvent() = default;

void CNamedEvent::Set()
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    m_state->signalled = true;
    m_state->changed.notify_all();
}

void CNamedEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    m_state->signalled = false;
}

void CNamedEvent::Pulse()
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    ++m_state->generation;
    m_state->pulseReleases = m_state->manualReset ? -1 : 1;
    m_state->signalled = false;
    m_state->changed.notify_all();
}

bool CNamedEvent::Wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_state->guard);
    NamedEventState& s = *m_state;
    const uint64_t start = s.generation;
    auto ready = [&s, start] {
        return s.signalled || (s.generation != start && s.pulseReleases != 0);
    };
    bool ok;
    if (timeoutMs < 0)
    {
        s.changed.wait(lock, ready);
        ok = true;
    }
    else
        ok = s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    if (!ok)
        return false;
    if (s.signalled)
    {
        if (!s.manualReset)
            s.signalled = false;
        return true;
    }
    // Released by a pulse; an automatic event releases only one waiter per pulse.
    if (s.pulseReleases > 0)
        --s.pulseReleases;
    return true;
}
} // namespace Platform
