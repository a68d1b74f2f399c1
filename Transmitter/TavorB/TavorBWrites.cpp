/*
 * Moves raw field bytes between commands so that several pages can share one write record. The
 * copy functions fill a write from its read with the changed flag off; Queue later carries over
 * only flagged fields, so merely copied values do not displace another page's edit.
 */
#include "TavorBWrites.h"

#include "HartDriver.h"

#include <algorithm>

namespace TavorBWrites
{
namespace
{
void TavorBCopyReadField(CHartCommand& read, CHartCommand& write, const QString& name)
{
    BYTE* data = nullptr;
    int size = 0;
    if (read.GetFieldData(name, &data, &size) && data)
        write.SetFieldData(name, data, size, 0, FALSE);
}
} // namespace

void CopyReadFields(CHartCommand& read, CHartCommand& write, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        TavorBCopyReadField(read, write, QLatin1String(name));
}

void CopyReadFields(CHartCommand& read, CHartCommand& write)
{
    for (const HartCommandField& field : write.GetFields())
        TavorBCopyReadField(read, write, field.name);
}

void Queue(std::vector<CHartCommand*>& list, CHartCommand* write)
{
    if (!write)
        return;
    const auto listed = std::find_if(list.begin(), list.end(),
                                     [write](const CHartCommand* each) { return each && each->number == write->number; });
    if (listed == list.end())
    {
        list.push_back(write);
        return;
    }
    CHartCommand* carrier = *listed;
    // The same object queued again is already in place; there is nothing to merge.
    if (carrier == write)
        return;
    for (const HartCommandField& field : write->GetFields())
    {
        // Unflagged fields hold read values; merging them would undo what the carrier's own page
        // set.
        if (!field.isinrequest || !field.changed)
            continue;
        BYTE* data = nullptr;
        int size = 0;
        if (write->GetFieldData(field.name, &data, &size) && data)
            carrier->SetFieldData(field.name, data, size, 0, TRUE);
    }
}

void RestoreDefinedPriority(CHartDriver* driver, CHartCommand& write)
{
    // Only the priority is taken from the definition, so the field values in the write survive.
    CHartCommand definition;
    if (driver && driver->GetCommand(write.number, definition))
        write.executionpriority = definition.executionpriority;
}
} // namespace TavorBWrites
