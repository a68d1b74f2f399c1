// The per-logger level table of a trace-log root: logger name (case-sensitive) to level.
// Lines are written from every thread while names are entered from any thread, so the lookup is
// lock-free: an open-addressing table whose entries are never moved or freed while the table
// lives. Writers (entering a name, setting a level, emptying) take a mutex; a table that grows is
// replaced by a larger copy and the old one is kept until the end, so a reader never sees freed
// memory. Emptying marks every entry absent instead of removing it.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CLoggerLevelTable
{
public:
    CLoggerLevelTable();
    ~CLoggerLevelTable();
    CLoggerLevelTable(const CLoggerLevelTable&) = delete;
    CLoggerLevelTable& operator=(const CLoggerLevelTable&) = delete;

    // Lock-free: the level of the name; false when the name is not in the table.
    bool Find(const char* name, int& level) const;
    // Enters the name with the level, or replaces its level.
    void Set(const char* name, int level);
    // Enters the name with the level only when it is not in the table.
    void SetIfAbsent(const char* name, int level);
    // Empties the table.
    void Clear();
    // The names and levels in the table, in no particular order.
    std::vector<std::pair<std::string, int>> Entries() const;

private:
    static constexpr int kAbsent = INT_MIN;
    struct Entry
    {
        std::string name;
        uint64_t hash;
        std::atomic<int> level;
    };
    struct Slots
    {
        explicit Slots(size_t capacity);
        size_t mask;
        std::unique_ptr<std::atomic<Entry*>[]> cells;
    };

    static uint64_t Hash(const char* name);
    Entry* FindEntry(const char* name, uint64_t hash) const;
    void Insert(Slots& cells, Entry* entry);
    void Store(const char* name, int level, bool onlyWhenAbsent);

    std::atomic<Slots*> m_current;
    mutable std::mutex m_writeMutex;
    std::vector<std::unique_ptr<Slots>> m_allSlots;
    std::vector<std::unique_ptr<Entry>> m_entries;
};
