// The state that every object of one name in the process shares (named mutexes and events): kept
// while an object of the name lives, made anew once the last one has gone. Inside the platform
// library only.
#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace Platform
{
template <typename State>
class CSharedByName
{
public:
    // The live state of the name, or else the one make() gives, which is then kept for the name.
    // make runs under the table's lock, so two first objects of one name get one state.
    template <typename Make>
    std::shared_ptr<State> Get(const QString& name, Make make)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_states.find(name);
        // The table keeps a copy of its own: a name may be a literal of a plug-in that is unloaded
        // while the table lives on.
        if (it == m_states.end())
            it = m_states.emplace(QString(name.constData(), name.size()), std::weak_ptr<State>()).first;
        std::weak_ptr<State>& slot = it->second;
        std::shared_ptr<State> state = slot.lock();
        if (!state)
        {
            state = make();
            slot = state;
        }
        return state;
    }

private:
    std::mutex m_mutex;
    std::map<QString, std::weak_ptr<State>> m_states;
};
} // namespace Platform
