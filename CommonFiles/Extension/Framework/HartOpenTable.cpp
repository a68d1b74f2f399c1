/*
 * Records what was sent to a device's table and picks the earlier reads that restore it. Sent rows
 * are filed under the number of their read command, so GiveBack can look them up directly in the
 * image taken before.
 */
#include "HartOpenTable.h"

#include <algorithm>

namespace
{
constexpr int kOpenTableConditionsRead = 144;
constexpr int kOpenTableConditionsWrite = 145;
} // namespace

void CHartOpenTable::Image::Add(const CHartCommand& command)
{
    Read read;
    read.number = command.number;
    read.command = command;
    BYTE index = 0;
    // Conditions keep index -1, which is what Find looks for by default.
    if (command.number != kOpenTableConditionsRead && read.command.GetInt8(QStringLiteral("Index"), &index))
        read.index = index;
    reads.push_back(std::move(read));
}

const CHartCommand* CHartOpenTable::Image::Find(int number, int index) const
{
    // The first match wins, so a later read with the same number and index is not found.
    const auto it = std::find_if(reads.begin(), reads.end(),
                                 [&](const Read& read) { return read.number == number && read.index == index; });
    return it == reads.end() ? nullptr : &it->command;
}

int CHartOpenTable::Image::LastIndex() const
{
    const CHartCommand* conditions = Find(kOpenTableConditionsRead);
    if (!conditions)
        return -1;
    CHartCommand copy(*conditions);
    BYTE last = 0;
    return copy.GetInt8(QStringLiteral("Table Index"), &last) ? last : -1;
}

CHartOpenTable::CHartOpenTable(QByteArray device, std::optional<Image> before, bool foundOpen)
    : m_device(std::move(device)), m_before(std::move(before)), m_foundOpen(foundOpen)
{
}

// A row's write number is one above its read number: 147 with index 3 is stored as (146, 3).
// Repeated sends collapse in the set.
void CHartOpenTable::NoteSent(int number, int index)
{
    if (number == kOpenTableConditionsWrite)
        m_conditionsSent = true;
    else if (index >= 0)
        m_rowsSent.insert({number - 1, index});
}

void CHartOpenTable::NoteReset(const std::vector<int>& rowReads, int rows)
{
    for (int read : rowReads)
        for (int index = 0; index < rows; ++index)
            m_rowsSent.insert({read, index});
}

// Rows follow the conditions, ordered by read number, then index. The pointers lead into m_before
// and last only as long as that image.
std::vector<const CHartCommand*> CHartOpenTable::GiveBack(bool* whole) const
{
    bool all = true;
    std::vector<const CHartCommand*> reads;
    const Image* before = m_before ? &*m_before : nullptr;
    // The conditions go back where they were sent; where they were not, those known are the
    // device's own (a device closes no configuration without them).
    const CHartCommand* conditions = before ? before->Find(kOpenTableConditionsRead) : nullptr;
    if (conditions)
        reads.push_back(conditions);
    else if (m_conditionsSent)
        all = false;
    const int last = before ? before->LastIndex() : -1;
    for (const auto& [read, index] : m_rowsSent)
    {
        // With last index 10, an unknown row 8 clears the flag, but an unknown row 12 is just left
        // out. If the last index is unknown, any unknown row clears it.
        if (const CHartCommand* known = before ? before->Find(read, index) : nullptr)
            reads.push_back(known);
        else if (last < 0 || index <= last)
            // A row of the table before (or of a table whose end is not known) that is not known.
            all = false;
    }
    if (whole)
        *whole = all;
    return reads;
}

bool CHartOpenTable::CanGiveBack() const
{
    bool whole = false;
    GiveBack(&whole);
    // If nothing was sent, the status alone decides; without an image it is -1 and the answer is
    // false.
    return whole && TableStatusBefore() >= 0;
}
