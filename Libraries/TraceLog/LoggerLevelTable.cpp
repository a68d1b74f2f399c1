/*
 * Keeps the logger levels in a hash table with linear probing that readers walk without a lock.
 * Both setters go through one store routine under the write mutex, which revives or updates a
 * known name and otherwise builds a new entry and publishes it. An entry's name and hash stay
 * unchanged once published, so a reader needs nothing more than the acquire load that found the
 * cell; the level can still change.
 */
#include "LoggerLevelTable.h"

#include <cstring>

// The capacity must be a power of two, since the mask replaces a modulo: 64 cells give mask 63,
// and hash 130 starts at cell 2.
CLoggerLevelTable::Slots::Slots(size_t capacity) : mask(capacity - 1), cells(new std::atomic<Entry*>[capacity])
{
    for (size_t i = 0; i < capacity; ++i)
        cells[i].store(nullptr, std::memory_order_relaxed);
}

CLoggerLevelTable::CLoggerLevelTable()
{
    m_allSlots.push_back(std::make_unique<Slots>(64));
    m_current.store(m_allSlots.back().get(), std::memory_order_release);
}

CLoggerLevelTable::~CLoggerLevelTable() = default;

uint64_t CLoggerLevelTable::Hash(const char* name)
{
    uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = (h ^ *p) * 1099511628211ull;
    return h;
}

CLoggerLevelTable::Entry* CLoggerLevelTable::FindEntry(const char* name, uint64_t hash) const
{
    const Slots* s = m_current.load(std::memory_order_acquire);
    // The loop has no other end than a match or an empty cell, so it relies on the table staying
    // at most half full.
    for (size_t i = hash & s->mask;; i = (i + 1) & s->mask)
    {
        Entry* e = s->cells[i].load(std::memory_order_acquire);
        if (!e)
            return nullptr;
        if (e->hash == hash && std::strcmp(e->name.c_str(), name) == 0)
            return e;
    }
}

bool CLoggerLevelTable::Find(const char* name, int& level) const
{
    if (!name)
        return false;
    const Entry* e = FindEntry(name, Hash(name));
    if (!e)
        return false;
    // Relaxed order is enough here, because no other data is read on the strength of the level.
    const int value = e->level.load(std::memory_order_relaxed);
    if (value == kAbsent)
        return false;
    level = value;
    return true;
}

void CLoggerLevelTable::Insert(Slots& cells, Entry* entry)
{
    size_t i = entry->hash & cells.mask;
    while (cells.cells[i].load(std::memory_order_relaxed))
        i = (i + 1) & cells.mask;
    // The release store publishes the entry, so its name, hash and level must be complete before
    // this call.
    cells.cells[i].store(entry, std::memory_order_release);
}

void CLoggerLevelTable::Store(const char* name, int level, bool onlyWhenAbsent)
{
    if (!name)
        return;
    const uint64_t hash = Hash(name);
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // The search is repeated under the mutex, so two threads entering the same name cannot create
    // two entries. Names emptied by Clear are found here too and get their level back.
    if (Entry* e = FindEntry(name, hash))
    {
        if (!onlyWhenAbsent || e->level.load(std::memory_order_relaxed) == kAbsent)
            e->level.store(level, std::memory_order_relaxed);
        return;
    }
    m_entries.push_back(std::make_unique<Entry>());
    Entry* entry = m_entries.back().get();
    entry->name = name;
    entry->hash = hash;
    entry->level.store(level, std::memory_order_relaxed);

    Slots* current = m_current.load(std::memory_order_relaxed);
    // Emptied names still count. With 64 cells the 33rd entry makes 66 > 64 and doubles the table
    // to 128.
    if (m_entries.size() * 2 > current->mask + 1)
    {
        // Grow: readers that still walk the old cells find every entry entered so far in them.
        auto bigger = std::make_unique<Slots>((current->mask + 1) * 2);
        for (const auto& e : m_entries)
            Insert(*bigger, e.get());
        m_current.store(bigger.get(), std::memory_order_release);
        m_allSlots.push_back(std::move(bigger));
    }
    else
        Insert(*current, entry);
}

void CLoggerLevelTable::Set(const char* name, int level) { Store(name, level, false); }

void CLoggerLevelTable::SetIfAbsent(const char* name, int level) { Store(name, level, true); }

void CLoggerLevelTable::Clear()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    for (const auto& e : m_entries)
        e->level.store(kAbsent, std::memory_order_relaxed);
}

std::vector<std::pair<std::string, int>> CLoggerLevelTable::Entries() const
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    std::vector<std::pair<std::string, int>> entries;
    for (const auto& e : m_entries)
    {
        const int level = e->level.load(std::memory_order_relaxed);
        if (level != kAbsent)
            entries.emplace_back(e->name, level);
    }
    return entries;
}
