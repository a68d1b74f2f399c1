// What the transmitter profiles of the simulated HART line share: the simulator they install their
// behaviour in, the lock that guards a profile's state (the request hook runs on the simulator's
// thread), the requests as the device judged them, in order, and the code pair of a parameter
// protection (a protection level and its password).
#pragma once

#include "HartSimulator.h"

#include <QString>

#include <map>
#include <mutex>
#include <vector>

struct SimulatorProtectionCode
{
    BYTE protectionLevel = 0;
    uint32_t password = 0;
};

// One request as the device judged it; the request fields as texts or as raw bytes.
template <class FieldValue>
struct SimulatorEvent
{
    int command = 0;
    BYTE responseCode = 0;
    std::map<QString, FieldValue> request;
};

// The request fields of a command as texts.
inline std::map<QString, QString> SimulatorRequestTexts(CHartCommand& command)
{
    std::map<QString, QString> texts;
    for (const HartCommandField& field : command.GetFields())
        if (field.isinrequest)
            command.GetValueText(field.name, texts[field.name]);
    return texts;
}

template <class Event>
class CSimulatorProfileBase
{
public:
    // "Access Restricted", the answer to a write the device's protection refuses.
    static constexpr BYTE AccessRestricted = 16;

    CSimulatorProfileBase(const CSimulatorProfileBase&) = delete;
    CSimulatorProfileBase& operator=(const CSimulatorProfileBase&) = delete;

    std::vector<Event> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // The requests of one command since the last ClearEvents.
    std::vector<Event> EventsOf(int command) const
    {
        std::vector<Event> events;
        for (const Event& event : Events())
            if (event.command == command)
                events.push_back(event);
        return events;
    }
    // The commands of the requests, in order.
    std::vector<int> Commands() const
    {
        std::vector<int> commands;
        for (const Event& event : Events())
            commands.push_back(event.command);
        return commands;
    }
    // The request of the last transaction of that command; empty without one.
    decltype(Event::request) LastRequest(int command) const
    {
        decltype(Event::request) request;
        for (const Event& event : Events())
            if (event.command == command)
                request = event.request;
        return request;
    }
    // The simulated device whose requests the profile answers.
    CHartSimulator& Simulator() const { return m_simulator; }
    void ClearEvents()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

protected:
    explicit CSimulatorProfileBase(CHartSimulator& simulator) : m_simulator(simulator) {}
    ~CSimulatorProfileBase() = default;

    CHartSimulator& m_simulator;
    mutable std::mutex m_mutex;
    // Appended under m_mutex by the profile's request hook.
    std::vector<Event> m_events;
};
