/*
 * Finds the ELF modules mapped into the process and names the functions that crash frames lie in.
 * Load walks /proc/self/maps and Add checks each candidate's headers through the memory probe,
 * recording its load bias, address range and version. Describe then assigns frames to modules by
 * address and reads each module's symbols from its file. Stack questions are answered from a fresh
 * walk of the maps. The work uses plain system calls and fixed buffers on the stack, without the
 * heap.
 */
#include "CrashModuleList.h"

#include "CrashFormat.h"
#include "CrashMemoryProbe.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int kMaxProgramHeaders = 64;
constexpr char kVersionOwner[] = "MIRENTOL";
constexpr uint32_t kVersionType = 0x4d56;
constexpr uintptr_t kPage = 4096;

struct Mapping
{
    uintptr_t start;
    uintptr_t end;
    bool readable;
    uint64_t offset;
    // Points into the line buffer of ForEachMapping, so it is valid only during the visit; Add
    // copies the path for that reason.
    const char* path; // empty for anonymous mappings
};

// Moves p to the first character that is no lower-case hex digit, so the caller can check the
// separator there. Without any digit the result is 0 and p stays where it was.
uintptr_t ParseHex(const char*& p)
{
    uintptr_t value = 0;
    for (;; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<uintptr_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<uintptr_t>(c - 'a' + 10);
        else
            return value;
    }
}

void SkipField(const char*& p)
{
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
}

// "start-end perms offset dev inode   path"
bool ParseMapping(const char* line, Mapping& m)
{
    const char* p = line;
    // For "1000-3000 r-xp 00002000 08:01 42   /lib/a" this gives start 0x1000, end 0x3000,
    // readable, offset 0x2000 and path "/lib/a". The end is the first address after the mapping.
    m.start = ParseHex(p);
    if (*p++ != '-')
        return false;
    m.end = ParseHex(p);
    if (*p++ != ' ')
        return false;
    m.readable = *p == 'r';
    SkipField(p);
    m.offset = ParseHex(p);
    while (*p == ' ')
        ++p;
    SkipField(p); // device
    SkipField(p); // inode
    m.path = p;
    return true;
}

// Calls visit(const Mapping&) for every line of /proc/self/maps until it returns false. Reads
// through a fixed buffer; a line longer than the buffer is passed cut.
template <class Visit> bool ForEachMapping(Visit visit)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Load needs this buffer, the 64 program headers of Add (3584 bytes) and the 1024 note bytes
    // on the stack at once, about 12.8 kB together.
    char buffer[8192];
    size_t filled = 0;
    bool more = true;
    bool go = true;
    while (go && (more || filled > 0))
    {
        // One byte stays free for the terminator set below, which also ends a last line that has
        // no newline.
        if (more && filled < sizeof buffer - 1)
        {
            const ssize_t n = ::read(fd, buffer + filled, sizeof buffer - 1 - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                more = false;
            else
                filled += static_cast<size_t>(n);
        }
        buffer[filled] = '\0';
        char* newline = static_cast<char*>(std::memchr(buffer, '\n', filled));
        // The bytes to remove from the front of the buffer once the visit is over. While no whole
        // line is there and more can be read, the loop goes back to read on.
        size_t used;
        if (newline)
        {
            *newline = '\0';
            used = static_cast<size_t>(newline - buffer) + 1;
        }
        else if (!more || filled == sizeof buffer - 1)
            used = filled; // the last line, or a line longer than the buffer (cut)
        else
            continue;
        Mapping m;
        if (ParseMapping(buffer, m))
            go = visit(m);
        // This holds only when the buffer filled up without a newline. The rest must go, or its
        // tail would be parsed as a mapping of its own.
        if (!newline && more)
        {
            // Drop the rest of an overlong line.
            char c;
            ssize_t n;
            while ((n = ::read(fd, &c, 1)) == 1 && c != '\n')
            {
            }
            if (n <= 0)
                more = false;
        }
        // Must follow the visit, since it overwrites the line that the mapping's path points into.
        // Later lines already read move to the front.
        std::memmove(buffer, buffer + used, filled - used);
        filled -= used;
    }
    ::close(fd);
    // True means that the maps could be opened, also when the visitor stopped the walk early.
    return true;
}

// Rounds up to a multiple of alignment, which must be a power of two: 9 with alignment 4 gives 12.
size_t NoteAlign(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Finds our version note among the notes of a note segment that the probe copied.
bool FindVersionNote(const unsigned char* notes, size_t size, size_t alignment, uint16_t version[4])
{
    size_t at = 0;
    while (at + sizeof(Elf64_Nhdr) <= size)
    {
        Elf64_Nhdr header;
        std::memcpy(&header, notes + at, sizeof header);
        const size_t nameAt = at + sizeof header;
        const size_t descAt = nameAt + NoteAlign(header.n_namesz, alignment);
        const size_t next = descAt + NoteAlign(header.n_descsz, alignment);
        // The sizes come from the module's memory and may be nonsense. A sum that wraps or runs
        // past the copied bytes ends the search before name or description is touched.
        if (descAt < nameAt || next < descAt || next > size)
            return false;
        // The owner's size counts its terminator, so n_namesz must be 9 here. The 8 description
        // bytes are the four 16-bit parts of the version.
        if (header.n_type == kVersionType && header.n_namesz == sizeof kVersionOwner &&
            header.n_descsz == 8 && std::memcmp(notes + nameAt, kVersionOwner, sizeof kVersionOwner) == 0)
        {
            std::memcpy(version, notes + descAt, 8);
            return true;
        }
        at = next;
    }
    return false;
}

bool ReadVersionNote(const CCrashMemoryProbe& probe, uintptr_t bias, const Elf64_Phdr* headers, int count,
                     uint16_t version[4])
{
    for (int i = 0; i < count; ++i)
    {
        const Elf64_Phdr& h = headers[i];
        if (h.p_type != PT_NOTE)
            continue;
        unsigned char notes[1024];
        // Only the first 1024 bytes of a note segment are searched. The probe may copy fewer
        // still, and the search is bounded by what it really copied.
        const size_t size = h.p_memsz < sizeof notes ? h.p_memsz : sizeof notes;
        const size_t read = probe.Read(notes, bias + h.p_vaddr, size);
        if (FindVersionNote(notes, read, h.p_align == 8 ? 8 : 4, version))
            return true;
    }
    return false;
}

// Reads count bytes at offset of a file; false when the file is shorter.
bool ReadAt(int fd, uint64_t offset, void* out, size_t count)
{
    auto* p = static_cast<char*>(out);
    while (count > 0)
    {
        // pread can return less than asked, so the loop goes on at the advanced offset; it also
        // leaves the file position alone.
        const ssize_t n = ::pread(fd, p, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Finds the symbol table (or, in a stripped file, the dynamic one) and its string table.
bool FindSymbolTables(int fd, Elf64_Shdr& symbols, Elf64_Shdr& names)
{
    Elf64_Ehdr eh;
    if (!ReadAt(fd, 0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    bool haveDynamic = false;
    Elf64_Shdr dynamic{};
    bool haveStatic = false;
    // The search stops at the full symbol table. A dynamic one is only remembered, as the full
    // table may follow it in the section list.
    for (unsigned i = 0; i < eh.e_shnum && !haveStatic; ++i)
    {
        Elf64_Shdr sh;
        if (!ReadAt(fd, eh.e_shoff + uint64_t(i) * sizeof sh, &sh, sizeof sh))
            return false;
        if (sh.sh_type == SHT_SYMTAB)
        {
            symbols = sh;
            haveStatic = true;
        }
        else if (sh.sh_type == SHT_DYNSYM && !haveDynamic)
        {
            dynamic = sh;
            haveDynamic = true;
        }
    }
    if (!haveStatic)
    {
        if (!haveDynamic)
            return false;
        symbols = dynamic;
    }
    // A symbol table's sh_link is the section index of its string table. The entry size must match
    // because the caller reads the symbols as an array of Elf64_Sym.
    return symbols.sh_link < eh.e_shnum && symbols.sh_entsize == sizeof(Elf64_Sym) &&
           ReadAt(fd, eh.e_shoff + uint64_t(symbols.sh_link) * sizeof names, &names, sizeof names);
}
} // namespace

bool CCrashModuleList::Load(const CCrashMemoryProbe& probe)
{
    m_count = 0;
    uintptr_t lastBase = 0;
    return ForEachMapping(
        [&](const Mapping& m)
        {
            // A module begins with the mapping of its file's first page; the list is in address order.
            if (m.path[0] == '/' && m.offset == 0 && m.readable && (m_count == 0 || m.start > lastBase))
            {
                lastBase = m.start;
                Add(probe, m.start, m.end, m.path);
            }
            // Stops the walk once the list is full. Add writes to the slot at m_count without a
            // check of its own, so this is what keeps it inside the array.
            return m_count < kMaxModules;
        });
}

bool CCrashModuleList::Add(const CCrashMemoryProbe& probe, uintptr_t start, uintptr_t end, const char* path)
{
    Elf64_Ehdr eh;
    // Everything is read through the probe, so a mapping that cannot be read or is no ELF file is
    // merely skipped. The program headers must lie wholly inside this first mapping and fit the
    // fixed array.
    if (!probe.ReadAll(&eh, start, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || (eh.e_type != ET_EXEC && eh.e_type != ET_DYN) ||
        eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 || eh.e_phnum > kMaxProgramHeaders ||
        eh.e_phoff + uint64_t(eh.e_phnum) * sizeof(Elf64_Phdr) > end - start)
        return false;
    Elf64_Phdr headers[kMaxProgramHeaders];
    if (!probe.ReadAll(headers, start + eh.e_phoff, eh.e_phnum * sizeof(Elf64_Phdr)))
        return false;

    // The slot is filled in place but counts only after the ++m_count below, so an early return
    // leaves the list as it was.
    CrashModule& module = m_modules[m_count];
    bool first = true;
    uintptr_t low = 0;
    uintptr_t high = 0;
    for (int i = 0; i < eh.e_phnum; ++i)
    {
        const Elf64_Phdr& h = headers[i];
        if (h.p_type != PT_LOAD)
            continue;
        const uintptr_t from = h.p_vaddr & ~(kPage - 1);
        const uintptr_t to = h.p_vaddr + h.p_memsz;
        // The bias is what must be added to an address in the file to get the one in memory. A
        // program linked at 0x400000 and mapped there has bias 0; a library linked at 0 and mapped
        // at 0x7f0000000000 has that address as its bias.
        if (first)
        {
            // The first loaded segment starts with the file's first page, mapped at start.
            module.bias = start - (from - (h.p_offset & ~(kPage - 1)));
            low = from;
            first = false;
        }
        if (from < low)
            low = from;
        if (to > high)
            high = to;
    }
    // Without a loadable segment there is neither a bias nor a range.
    if (first)
        return false;
    module.base = start;
    module.low = module.bias + low;
    // The end is rounded up to a whole page: 0x5234 becomes 0x6000.
    module.high = module.bias + ((high + kPage - 1) & ~(kPage - 1));
    module.hasVersion = ReadVersionNote(probe, module.bias, headers, eh.e_phnum, module.version);
    if (!module.hasVersion)
        std::memset(module.version, 0, sizeof module.version);
    CrashCopyText(module.path, sizeof module.path, path);
    ++m_count;
    return true;
}

// The range includes low and excludes high. The pointer leads into the list itself, and Describe
// and LookupSymbols compare modules by that pointer.
const CrashModule* CCrashModuleList::Find(uintptr_t address) const
{
    for (int i = 0; i < m_count; ++i)
        if (address >= m_modules[i].low && address < m_modules[i].high)
            return &m_modules[i];
    return nullptr;
}

// Gives the end of the mapping that holds the address, or of the next one if it starts at most 1
// MiB above; otherwise 0. The maps are in address order, so the first mapping above the address
// settles the answer.
uintptr_t CCrashModuleList::MappingEnd(uintptr_t address)
{
    uintptr_t end = 0;
    ForEachMapping(
        [&](const Mapping& m)
        {
            if (address >= m.start && address < m.end)
            {
                end = m.end;
                return false;
            }
            if (m.start > address)
            {
                // Below the lowest page of a stack: a fault in its guard.
                if (m.start - address <= 1024 * 1024)
                    end = m.end;
                return false;
            }
            return true;
        });
    return end;
}

// Tells a stack overflow from other bad accesses by two distances. With a stack starting at
// 0x7ffc00000000, a fault 0x1000 below it with sp 0x800 below it counts as overflow. A null
// pointer access does not, because the first readable mapping lies more than 1 MiB above it or sp
// is nowhere near that mapping.
bool CCrashModuleList::IsStackGuardFault(uintptr_t address, uintptr_t sp)
{
    constexpr uintptr_t kGuardReach = 1024 * 1024;
    bool overflow = false;
    ForEachMapping(
        [&](const Mapping& m)
        {
            if (m.end <= address || !m.readable)
                return true; // below the address, or a guard page of a thread's stack
            // The first readable mapping that ends above the address: the address lies in the gap or
            // guard right below it, and the stack pointer inside it or just below it.
            overflow = address < m.start && m.start - address <= kGuardReach && sp < m.end &&
                       sp + kGuardReach >= m.start;
            return false;
        });
    return overflow;
}

// Returns a pointer into path, not a copy: "/usr/lib/libc.so" gives "libc.so". A path without a
// slash is returned whole, and one ending in a slash gives an empty name.
const char* CCrashModuleList::FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

// The caller must have set lookup and address in each frame. Frames outside the known modules keep
// a null module and get no symbol.
void CCrashModuleList::Describe(CrashFrame* frames, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        frames[i].module = Find(frames[i].lookup);
        frames[i].hasSymbol = false;
    }
    // One pass over each module's symbols for all of its frames.
    for (int i = 0; i < count; ++i)
    {
        const CrashModule* module = frames[i].module;
        if (!module)
            continue;
        bool seen = false;
        // A module that an earlier frame already had is done, because LookupSymbols serves all
        // frames of a module in one call.
        for (int j = 0; j < i && !seen; ++j)
            seen = frames[j].module == module;
        if (!seen)
            LookupSymbols(*module, frames, count);
    }
}

void CCrashModuleList::LookupSymbols(const CrashModule& module, CrashFrame* frames, int count)
{
    const int fd = ::open(module.path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    Elf64_Shdr symbols;
    Elf64_Shdr names;
    if (!FindSymbolTables(fd, symbols, names))
    {
        ::close(fd);
        return;
    }
    // Frames from index 128 on get no symbol, as the two arrays below hold one entry per frame.
    constexpr int kMaxFrames = 128;
    uint32_t nameAt[kMaxFrames] = {};
    unsigned char binding[kMaxFrames] = {};
    const uint64_t total = symbols.sh_size / sizeof(Elf64_Sym);
    Elf64_Sym chunk[128];
    // Symbols are read 128 at a time, 3072 bytes, so that a table of any size needs only a small
    // buffer.
    for (uint64_t first = 0; first < total; first += 128)
    {
        const uint64_t n = total - first < 128 ? total - first : 128;
        // A file that ends early stops the scan, but matches found so far still get their names
        // below.
        if (!ReadAt(fd, symbols.sh_offset + first * sizeof(Elf64_Sym), chunk, n * sizeof(Elf64_Sym)))
            break;
        for (uint64_t k = 0; k < n; ++k)
        {
            const Elf64_Sym& s = chunk[k];
            const int type = ELF64_ST_TYPE(s.st_info);
            // Undefined symbols belong to other modules, and a symbol of size 0 covers no address.
            if ((type != STT_FUNC && type != STT_GNU_IFUNC) || s.st_shndx == SHN_UNDEF || s.st_size == 0)
                continue;
            for (int f = 0; f < count && f < kMaxFrames; ++f)
            {
                if (frames[f].module != &module)
                    continue;
                // Takes the frame back to the file's addresses: lookup 0x7f0000001234 with bias
                // 0x7f0000000000 gives 0x1234, which lies in a function at 0x1200 of size 0x40.
                const uintptr_t v = frames[f].lookup - module.bias;
                if (v < s.st_value || v - s.st_value >= s.st_size)
                    continue;
                // Of several names for one function, a global one is the name callers know.
                const unsigned char b = ELF64_ST_BIND(s.st_info);
                // The first match stays unless it is local and the new one is not.
                if (frames[f].hasSymbol && !(binding[f] == STB_LOCAL && b != STB_LOCAL))
                    continue;
                frames[f].hasSymbol = true;
                // The function is matched by lookup, but the offset is measured from address, so
                // it describes the frame's own address even where the two differ.
                frames[f].symbolOffset = frames[f].address - module.bias - s.st_value;
                nameAt[f] = s.st_name;
                binding[f] = b;
            }
        }
    }
    // Names are read only now, one read per frame, rather than for each candidate during the scan.
    for (int f = 0; f < count && f < kMaxFrames; ++f)
    {
        if (frames[f].module != &module || !frames[f].hasSymbol)
            continue;
        char name[sizeof frames[f].symbol] = {};
        const uint64_t at = names.sh_offset + nameAt[f];
        // A name offset outside the string table leaves 0 bytes to read, which drops the symbol
        // below.
        const uint64_t left = nameAt[f] < names.sh_size ? names.sh_size - nameAt[f] : 0;
        const size_t want = left < sizeof name - 1 ? left : sizeof name - 1;
        // The read may take in the names that follow in the table; the copy below stops at the
        // first terminator. If nothing can be read, the symbol is withdrawn so that no frame
        // claims one without a name.
        if (want == 0 || !ReadAt(fd, at, name, want))
        {
            frames[f].hasSymbol = false;
            continue;
        }
        name[sizeof name - 1] = '\0';
        CrashCopyText(frames[f].symbol, sizeof frames[f].symbol, name);
    }
    ::close(fd);
}
