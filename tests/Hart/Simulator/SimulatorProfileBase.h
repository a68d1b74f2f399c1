// What the transmitter profiles of the simulated HART line share: the simulator they install their
// behaviour in, the lock that guards a profile's state (the request hook runs on the simulator's
// thread), the requests as the device judged them, in order, and the code pair of a parameter
// protection (a protection level and its password).
#pragma once

#include "HartSimulator.h"

#include <QString>

#include <map>
#include <mutex>
#include <utility>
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

    // A value of a read that addresses one record of several (per "Index" or "Limit Switch"),
    // stored as the tables' command encodes the text; false when they lack the command or field.
    bool StoreIndexedText(const CHartDriver& tables, int read, int index, const QString& field, const QString& text)
    {
        CHartCommand command;
        if (!tables.GetCommand(read, command) || !command.SetValueText(field, text, FALSE))
            return false;
        BYTE* data = nullptr;
        int size = 0;
        if (!command.GetFieldData(field, &data, &size) || !data)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_indexedRecords[{read, index}][field] = QByteArray(reinterpret_cast<const char*>(data), size);
        return true;
    }
    // That value as the device holds it now (a write of the record included) in text; empty when
    // it holds none.
    QString IndexedText(const CHartDriver& tables, int read, int index, const QString& field) const
    {
        CHartCommand command;
        if (!tables.GetCommand(read, command))
            return QString();
        QByteArray bytes;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto record = m_indexedRecords.find({read, index});
            if (record == m_indexedRecords.end() || !record->second.count(field))
                return QString();
            bytes = record->second.at(field);
        }
        QString text;
        if (!command.SetFieldData(field, reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<int>(bytes.size()), 0,
                                  FALSE) ||
            !command.GetValueText(field, text))
            return QString();
        return text;
    }

    CHartSimulator& m_simulator;
    mutable std::mutex m_mutex;
    // Appended under m_mutex by the profile's request hook.
    std::vector<Event> m_events;
    // The records of the reads that address one of several: (read command, index) -> field -> the
    // raw bytes the device answers; under m_mutex.
    std::map<std::pair<int, int>, std::map<QString, QByteArray>> m_indexedRecords;
};
