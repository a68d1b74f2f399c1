// How the TavorB pages build the device's write commands from its read commands. A write command
// of the device carries a whole record (the linearisation information of 210, for one), while a
// page changes only some of its fields: the page takes the rest of the record from the read copy
// as the device gave it, unmarked, and marks only its own fields. Several pages may build the same
// record; the module's list then carries one command per number with every page's marked fields
// over the read values, a later page's field over an earlier page's.
#pragma once

#include "HartCommand.h"

class CHartDriver;

#include <initializer_list>
#include <vector>

namespace TavorBWrites
{
// The raw bytes of the named fields from the read copy into the write copy, unmarked; a field
// either command lacks is left alone.
void CopyReadFields(CHartCommand& read, CHartCommand& write, std::initializer_list<const char*> names);
// The same for every field of the write copy.
void CopyReadFields(CHartCommand& read, CHartCommand& write);

// Puts the write into the list. When the list holds a command of the same number already (another
// page's), the write's marked fields go into that one, marked, and the write itself stays out.
void Queue(std::vector<CHartCommand*>& list, CHartCommand* write);
// The write's priority back at that of its definition in the driver's table: a later page that
// carried its fields in this copy may have moved it for its own run. Unchanged without driver or
// definition.
void RestoreDefinedPriority(CHartDriver* driver, CHartCommand& write);
} // namespace TavorBWrites
