// The loaded modules of the process for the crash report: every ELF object mapped from a file
// (the executable, the shared libraries, the plug-ins), found through /proc/self/maps with the
// ELF header and program headers read from memory through the probe. The version comes from the
// version note that our deliverables carry in a note segment; function names for the backtrace
// come from the module's file (its symbol table, else its dynamic symbols). No heap and no locks:
// this runs inside the crash handler.
#pragma once

#include <cstddef>
#include <cstdint>

class CCrashMemoryProbe;

struct CrashModule
{
    uintptr_t base = 0; // address of the ELF header
    uintptr_t bias = 0; // load bias: address = bias + ELF virtual address
    uintptr_t low = 0;  // extent of the loaded segments
    uintptr_t high = 0;
    bool hasVersion = false;
    uint16_t version[4] = {};
    char path[520] = {};
};

// One frame of a backtrace with what the module list knows of it.
struct CrashFrame
{
    uintptr_t address = 0;
    // The address that lies inside the calling instruction (a return address points behind it).
    uintptr_t lookup = 0;
    const CrashModule* module = nullptr;
    bool hasSymbol = false;
    uintptr_t symbolOffset = 0;
    char symbol[256] = {};
};

class CCrashModuleList
{
public:
    static constexpr int kMaxModules = 512;

    // Reads the process's mappings; false when /proc/self/maps cannot be read.
    bool Load(const CCrashMemoryProbe& probe);
    int Count() const { return m_count; }
    const CrashModule& At(int index) const { return m_modules[index]; }
    // The module whose loaded segments hold the address; none when no module does.
    const CrashModule* Find(uintptr_t address) const;

    // Fills module and symbol of each frame.
    void Describe(CrashFrame* frames, int count) const;

    // End of the mapping that holds the address; for an address in the guard below a stack, the
    // end of the mapping right above it. 0 when neither exists.
    static uintptr_t MappingEnd(uintptr_t address);

    // True when a fault at address lies in the guard below the stack that holds (or has just left)
    // the stack pointer sp: a stack overflow.
    static bool IsStackGuardFault(uintptr_t address, uintptr_t sp);

    // The file name part of a path (after the last "/").
    static const char* FileNamePart(const char* path);

private:
    bool Add(const CCrashMemoryProbe& probe, uintptr_t start, uintptr_t end, const char* path);
    static void LookupSymbols(const CrashModule& module, CrashFrame* frames, int count);

    CrashModule m_modules[kMaxModules];
    int m_count = 0;
};
