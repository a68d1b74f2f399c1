/*
 * Writes a text report when the process fails through a fatal signal or an uncaught C++ exception,
 * and then starts a separate reporter program. Installation gathers the facts that need the heap
 * or the full C library into globals, and registers the handlers last. CrashSignalAction and
 * CrashTerminateHandler each claim the crash for their thread, describe it in a CrashException and
 * pass it to WriteCrashReport, which runs its body once per process. The report goes section by
 * section through the shared text buffer into the trace log's file or a new error log. The result
 * decides the end: 1 means the reporter runs and the process just exits, anything else leads to
 * the signal's default action.
 */
#include "CrashReport.h"

#include "CrashClock.h"
#include "CrashFormat.h"
#include "CrashMemoryProbe.h"
#include "CrashModuleList.h"
#include "CrashTextBuffer.h"
#include "FileVersionInfo.h"

#include "ProgramInfo.h"
#include "TraceLog.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <typeinfo>
#include <unistd.h>

extern char** environ;

namespace
{
// SIGABRT is in the list so that abort() and failed assertions leave a report too, not only faults
// of an instruction.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathSize = 520;
// Usable size without the guard page, which SetUpAlternateStack adds. A stack overflow leaves the
// failing stack no room for a handler, so the report needs a stack of its own.
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kMaxFrames = 64;
// 12288 bytes are 3072 words of four bytes, so the dump has at most 768 lines.
constexpr uintptr_t kStackDumpBytes = 12288;
constexpr char kErrorLogName[] = "ERRORLOG.TXT";
// The crash reporter in the program folder; none ships with the system.
constexpr char kReporterName[] = "CrashReport";
constexpr char kUnknown[] = "Unknown";
// How long a thread that fails while another one writes the report waits for the process to end.
constexpr int kWaitForReportSeconds = 60;

// The facts of the process, found at installation, where the heap and the C library may be used.
struct Installation
{
    // The defaults keep every line of the report printable when FindProgramFacts cannot find a
    // value.
    char executablePath[kPathSize] = "Unknown";
    char fileName[kPathSize] = "Unknown";
    char processName[kPathSize] = "Unknown";
    // Whole paths, whatever their length: the error log lands in the program folder (the current
    // folder when the executable is unknown); no crash reporter is started without a program folder.
    char errorLogPath[PATH_MAX + sizeof kErrorLogName] = "ERRORLOG.TXT";
    // While this is empty, access() fails on it, and that is how StartCrashReporter declines to
    // start anything.
    char reporterPath[PATH_MAX + sizeof kReporterName] = "";
    char userName[199] = "Unknown";
    char osName[128] = "";
    char osVersion[128] = "";
    char osServicePack[128] = "";
    int processors = 0;
    int processorType = 0;
    // In bytes; WriteSystem converts it to KB before it subtracts VmSize.
    uint64_t addressSpace = 0;
};
// Filled before the signal actions are registered and only read afterwards, so the handlers need
// no lock for it.
Installation g_install;

// True once every signal action was registered; repeated calls of InstallCrashHandler return it.
std::atomic<bool> g_installed{false};
// The thread that handles the crash; 0 while none does.
std::atomic<pid_t> g_handlingThread{0};
// The report's once flag.
std::atomic<bool> g_reportTaken{false};

// The working data of the report is static because the heap may be damaged when it is needed. One
// thread at a time uses it, which the claim in g_handlingThread ensures for both handlers.
CCrashTextBuffer g_text;
CCrashMemoryProbe g_probe;
CCrashClock g_clock;
// Must not become a local variable: 512 entries with a path of 520 bytes each take more than the
// 256 KB of the alternate stack.
CCrashModuleList g_modules;
// The 16 extra entries make room for the handler's own frames, which CollectFrames drops, so that
// they do not use up the 64 reported ones.
void* g_rawFrames[kMaxFrames + 16];
CrashFrame g_frames[kMaxFrames];

// A fault inside the unwinder (a damaged stack) jumps back here instead of ending the report.
sigjmp_buf g_unwindGuard;
// Nonzero only while backtrace() runs inside CollectFrames, the only time at which g_unwindGuard
// is a valid jump target. It is volatile sig_atomic_t because the signal action reads it in the
// middle of that code.
volatile sig_atomic_t g_unwindGuardArmed = 0;

struct ExceptionText
{
    DWORD code;
    const char* text;
};
// The texts carry their article because WriteHeader puts them behind "caused". A code that is not
// listed, such as the bare signal number 6 of an abort, gets the fallback text of
// GetExceptionDescription.
constexpr ExceptionText kExceptionTexts[] = {
    {0x40010005, "a Control-C"},
    {0x40010008, "a Control-Break"},
    {0x80000002, "a Datatype Misalignment"},
    {0x80000003, "a Breakpoint"},
    {0xC0000005, "an Access Violation"},
    {0xC0000006, "an In Page Error"},
    {0xC0000017, "a No Memory"},
    {0xC000001D, "an Illegal Instruction"},
    {0xC0000025, "a Noncontinuable Exception"},
    {0xC0000026, "an Invalid Disposition"},
    {0xC000008C, "a Array Bounds Exceeded"},
    {0xC000008D, "a Float Denormal Operand"},
    {0xC000008E, "a Float Divide by Zero"},
    {0xC000008F, "a Float Inexact Result"},
    {0xC0000090, "a Float Invalid Operation"},
    {0xC0000091, "a Float Overflow"},
    {0xC0000092, "a Float Stack Check"},
    {0xC0000093, "a Float Underflow"},
    {0xC0000094, "an Integer Divide by Zero"},
    {0xC0000095, "an Integer Overflow"},
    {0xC0000096, "a Privileged Instruction"},
    {0xC00000FD, "a Stack Overflow"},
    {0xC0000142, "a DLL Initialization Failed"},
    {0xE06D7363, "a Microsoft C++ Exception"},
};

// The kernel's thread id is never 0, which lets g_handlingThread use 0 for "no thread".
pid_t CurrentThread()
{
    return static_cast<pid_t>(::gettid());
}

// ---- Registers of the failing context ----

struct Registers
{
    unsigned long long rdi, rsi, rax, rbx, rcx, rdx, rip, rbp, rsp, flags;
    unsigned cs, ss;
};

// All fields stay 0 without a context and on processors other than x86-64; the sections then print
// zeros and find no module for the failing address.
Registers ReadRegisters(const ucontext_t* context)
{
    Registers r{};
#if defined(__x86_64__)
    if (context)
    {
        const greg_t* g = context->uc_mcontext.gregs;
        r.rdi = static_cast<unsigned long long>(g[REG_RDI]);
        r.rsi = static_cast<unsigned long long>(g[REG_RSI]);
        r.rax = static_cast<unsigned long long>(g[REG_RAX]);
        r.rbx = static_cast<unsigned long long>(g[REG_RBX]);
        r.rcx = static_cast<unsigned long long>(g[REG_RCX]);
        r.rdx = static_cast<unsigned long long>(g[REG_RDX]);
        r.rip = static_cast<unsigned long long>(g[REG_RIP]);
        r.rbp = static_cast<unsigned long long>(g[REG_RBP]);
        r.rsp = static_cast<unsigned long long>(g[REG_RSP]);
        r.flags = static_cast<unsigned long long>(g[REG_EFL]);
        // cs, gs, fs and ss as four 16-bit fields.
        const auto segments = static_cast<unsigned long long>(g[REG_CSGSFS]);
        // cs is the lowest field and ss the highest: 0x002b000000000033 gives cs 0x33 and, shifted
        // right by 48 bits, ss 0x2b.
        r.cs = static_cast<unsigned>(segments & 0xffff);
        r.ss = static_cast<unsigned>((segments >> 48) & 0xffff);
    }
#else
    (void)context;
#endif
    return r;
}

// A page fault's error code tells a write from a read.
bool IsWriteFault(const ucontext_t* context)
{
#if defined(__x86_64__)
    // The write bit has its meaning only for a page fault, hence the test of the trap number
    // first. A fault of another kind is reported as a read.
    constexpr greg_t kPageFault = 14;
    constexpr greg_t kWriteBit = 2;
    return context && context->uc_mcontext.gregs[REG_TRAPNO] == kPageFault &&
           (context->uc_mcontext.gregs[REG_ERR] & kWriteBit) != 0;
#else
    (void)context;
    return false;
#endif
}

// ---- Small readers of /proc, without the heap ----

// Reads a small file whole into buffer (terminated); 0 when it cannot be read.
size_t ReadSmallFile(const char* path, char* buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    // The buffer is left untouched here, so callers must check for a result of 0 before they look
    // at the text.
    if (fd < 0)
        return 0;
    size_t filled = 0;
    // One read may deliver only part of a /proc file, so the loop goes on until the end or a full
    // buffer. The last byte is kept for the terminator, so size must be at least 1; a longer file
    // is cut without notice.
    while (filled + 1 < size)
    {
        const ssize_t n = ::read(fd, buffer + filled, size - 1 - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    buffer[filled] = '\0';
    return filled;
}

// The number after "key" at the start of a line ("MemTotal:", "TracerPid:").
bool FindNumber(const char* text, const char* key, unsigned long long& value)
{
    const size_t keyLength = std::strlen(key);
    for (const char* line = text; line && *line;)
    {
        // Only the start of a line counts, so "Total:" would not match the line of "MemTotal:".
        // From "MemTotal:   16384 kB" the value is 16384; the digits end at the blank before the
        // unit.
        if (std::strncmp(line, key, keyLength) == 0)
        {
            const char* p = line + keyLength;
            while (*p == ' ' || *p == '\t')
                ++p;
            if (*p < '0' || *p > '9')
                return false;
            value = 0;
            while (*p >= '0' && *p <= '9')
                value = value * 10 + static_cast<unsigned long long>(*p++ - '0');
            return true;
        }
        line = std::strchr(line, '\n');
        if (line)
            ++line;
    }
    // value is unchanged when the key is missing, so the zero that callers set beforehand stays in
    // the report.
    return false;
}

// The kernel writes 0 as TracerPid while no debugger is attached. An unreadable status file counts
// as no debugger.
bool IsTracerAttached()
{
    char status[4096];
    unsigned long long tracer = 0;
    return ReadSmallFile("/proc/self/status", status, sizeof status) > 0 &&
           FindNumber(status, "TracerPid:", tracer) && tracer != 0;
}

// ---- The report's sections ----

unsigned long long MBytesOfKBytes(unsigned long long kbytes)
{
    // Rounds up, so a small remainder does not print as 0: 1 KB gives 1, 1024 KB give 1 and 1025
    // KB give 2.
    return (kbytes + 1023) / 1024;
}

// Goes through g_clock, which InstallCrashHandler prepares, because localtime may take locks that
// the failing thread already holds. The month comes first and is not padded.
void WriteTime(char* out, size_t size, time_t t)
{
    const CrashTime local = g_clock.Local(t);
    CrashFormat(out, size, "%d/%d/%d %02d:%02d:%02d", local.month, local.day, local.year, local.hour,
                local.minute, local.second);
}

void WriteHeader(const CrashException& e, const Registers& r, const char* handlerName)
{
    // Needs the loaded module list. No module is found when the failure was a jump to an address
    // outside all of them, for example a call through a null function pointer; the name is then
    // "Unknown".
    const CrashModule* failing = g_modules.Find(static_cast<uintptr_t>(r.rip));
    g_text.Print("%s caused %s (0x%08x) \r\n", g_install.processName, GetExceptionDescription(e.code),
                 e.code);
    g_text.Print("in module %s at %04x:%016llx.\r\n\r\n",
                 failing ? CCrashModuleList::FileNamePart(failing->path) : kUnknown, r.cs, r.rip);
    g_text.Print("Exception handler called in %s.\r\n", handlerName ? handlerName : kUnknown);
}

void WriteSystem()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    timespec ticks{};
    ::clock_gettime(CLOCK_MONOTONIC, &ticks);
    char time[64];
    WriteTime(time, sizeof time, now.tv_sec);
    const long long milliseconds = static_cast<long long>(ticks.tv_sec) * 1000 + ticks.tv_nsec / 1000000;
    g_text.Print("Error occurred at %s:%d.\r\n", time, static_cast<int>(milliseconds % 1000));
    g_text.Print("%s, run by %s.\r\n", g_install.executablePath, g_install.userName);
    g_text.Print("Operating system:  %s (%s) %s\r\n", g_install.osName, g_install.osVersion,
                 g_install.osServicePack);
    g_text.Print("%d processor(s), type %d\r\n", g_install.processors, g_install.processorType);

    char meminfo[8192];
    // Zeros remain, and are printed, for anything that /proc does not deliver.
    unsigned long long total = 0, available = 0, swapTotal = 0, swapFree = 0;
    if (ReadSmallFile("/proc/meminfo", meminfo, sizeof meminfo) > 0)
    {
        FindNumber(meminfo, "MemTotal:", total);
        // Kernels without MemAvailable get MemFree instead, which leaves out memory that the
        // system could reclaim from its caches.
        if (!FindNumber(meminfo, "MemAvailable:", available))
            FindNumber(meminfo, "MemFree:", available);
        FindNumber(meminfo, "SwapTotal:", swapTotal);
        FindNumber(meminfo, "SwapFree:", swapFree);
    }
    char status[4096];
    unsigned long long used = 0;
    if (ReadSmallFile("/proc/self/status", status, sizeof status) > 0)
        FindNumber(status, "VmSize:", used);
    // In KB, the unit of VmSize. For the full address space 0x7ffffffff000 this is 137438953468
    // KB, printed as 134217728 MBytes.
    const unsigned long long space = g_install.addressSpace / 1024;
    // The comparison also prevents a division by zero when total is 0. With 16000 KB in total and
    // 4000 available the load is 12000 * 100 / 16000 = 75.
    const unsigned long long load = total > available ? (total - available) * 100 / total : 0;
    g_text.Print("%llu%% memory in use.\r\n", load);
    g_text.Print("%llu MBytes physical memory.\r\n", MBytesOfKBytes(total));
    g_text.Print("%llu MBytes physical memory free.\r\n", MBytesOfKBytes(available));
    g_text.Print("%llu MBytes paging file.\r\n", MBytesOfKBytes(swapTotal));
    g_text.Print("%llu MBytes paging file free.\r\n", MBytesOfKBytes(swapFree));
    g_text.Print("%llu MBytes user address space.\r\n", MBytesOfKBytes(space));
    g_text.Print("%llu MBytes user address space free.\r\n", MBytesOfKBytes(space > used ? space - used : 0));
}

void WriteExceptionDetail(const CrashException& e)
{
    // FromSignal fills the two parameters: first 1 for a write or 0 for a read, then the address.
    // The count is checked so that unset parameters are never printed.
    if (e.code == kExceptionAccessViolation && e.parameterCount >= 2)
        g_text.Print("%s location %016llx caused an access violation.\r\n",
                     e.parameters[0] != 0 ? "Write to" : "Read from",
                     static_cast<unsigned long long>(e.parameters[1]));
    if (e.exceptionType)
        g_text.Print("C++ exception of type %s: %s\r\n", e.exceptionType,
                     e.exceptionText ? e.exceptionText : "");
}

void WriteRegisters(const Registers& r)
{
    g_text.Print("\r\nContext:\r\n");
    g_text.Print("RDI:    0x%016llx  RSI: 0x%016llx  RAX:   0x%016llx\r\n", r.rdi, r.rsi, r.rax);
    g_text.Print("RBX:    0x%016llx  RCX: 0x%016llx  RDX:   0x%016llx\r\n", r.rbx, r.rcx, r.rdx);
    g_text.Print("RIP:    0x%016llx  RBP: 0x%016llx  SegCs: 0x%08x\r\n", r.rip, r.rbp, r.cs);
    g_text.Print("EFlags: 0x%016llx  RSP: 0x%016llx  SegSs: 0x%08x\r\n", r.flags, r.rsp, r.ss);
}

void WriteCodeBytes(uintptr_t ip)
{
    g_text.Print("\r\nBytes at CS:RIP:\r\n");
    unsigned char bytes[16];
    const size_t readable = g_probe.Read(bytes, ip, sizeof bytes);
    for (size_t i = 0; i < sizeof bytes; ++i)
    {
        // Past the first unreadable byte each byte is tried on its own.
        if (i < readable || g_probe.Read(&bytes[i], ip + i, 1) == 1)
            g_text.Print("%02x ", bytes[i]);
        else
            g_text.Print("?? ");
    }
}

// Raw stack from the stack pointer to the top of its stack, at most 12 KB: four words a line as
// hex, then as text. False when a word could not be read.
bool WriteStackDump(uintptr_t sp)
{
    const uintptr_t top = CCrashModuleList::MappingEnd(sp);
    // An sp close to the top of the address space would wrap around to a small end address; the
    // end is then the highest address instead.
    uintptr_t end = sp + kStackDumpBytes < sp ? UINTPTR_MAX : sp + kStackDumpBytes;
    if (top != 0 && top < end)
        end = top;
    // Only whole words are counted; up to three bytes before the end are left out.
    const size_t words = end > sp ? (end - sp) / 4 : 0;
    for (size_t first = 0; first < words; first += 4)
    {
        const uintptr_t at = sp + first * 4;
        const size_t inLine = words - first < 4 ? words - first : 4;
        unsigned char bytes[16];
        // Rounded down to whole words: 10 readable bytes give 2 words. Those are still printed
        // before the dump stops.
        const size_t readable = g_probe.Read(bytes, at, inLine * 4) / 4;
        if (readable > 0)
        {
            g_text.Print("0x%016llx: ", static_cast<unsigned long long>(at));
            for (size_t w = 0; w < readable; ++w)
            {
                uint32_t word;
                // Copied because the byte array need not be aligned for a 32-bit word.
                std::memcpy(&word, bytes + w * 4, 4);
                g_text.Print("%08x ", word);
            }
        }
        if (readable < inLine)
        {
            if (readable > 0)
                g_text.Print("\r\n");
            g_text.Print("Exception encountered during stack dump.\r\n");
            return false;
        }
        char text[4 * 9 + 16 + 1];
        size_t length = 0;
        // Each missing word of a short last line is replaced by nine blanks, the width of "%08x ",
        // so the text column stays aligned: two missing words give 18 blanks.
        for (size_t w = inLine; w < 4; ++w)
            for (int i = 0; i < 9; ++i)
                text[length++] = ' ';
        // Everything outside printable ASCII becomes a dot, so that control characters from the
        // stack cannot break the lines of the report.
        for (size_t i = 0; i < inLine * 4; ++i)
            text[length++] = bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.';
        text[length] = '\0';
        g_text.Print("%s\r\n", text);
    }
    return true;
}

// The frames of the failing thread, from the failing instruction outwards.
int CollectFrames(const CrashException& e, uintptr_t ip)
{
    int count = 0;
    // The terminate handler brings its own frames, since unwinding from here would start with the
    // report's functions. They are all return addresses.
    if (e.frames)
    {
        for (int i = 0; i < e.frameCount && count < kMaxFrames; ++i)
        {
            const auto address = reinterpret_cast<uintptr_t>(e.frames[i]);
            g_frames[count].address = address;
            // A call can be the last instruction of a function, and its return address then
            // belongs to the next one. A five-byte call at 0x1000 returns to 0x1005; the lookup at
            // 0x1004 still finds the caller.
            g_frames[count++].lookup = address - 1;
        }
        return count;
    }
    // Unwinding a damaged stack can fault inside the unwinder: the signal action then jumps back.
    int raw = 0;
    // Returns a second time, with 1, when CrashSignalAction jumps back. raw is then still 0, and
    // the list below holds the failing instruction alone.
    if (sigsetjmp(g_unwindGuard, 1) == 0)
    {
        g_unwindGuardArmed = 1;
        raw = ::backtrace(g_rawFrames, static_cast<int>(sizeof g_rawFrames / sizeof g_rawFrames[0]));
    }
    // Disarmed on both ways out, because a later fault must not jump into a part of the report
    // that is already done.
    g_unwindGuardArmed = 0;
    // The frames of the handler come first; the failing function's frame holds the exact address.
    int from = raw;
    // For the frames handler, trampoline, ip, caller the match is at index 2, and the list becomes
    // ip, caller. Without a match from stays at raw, so no handler frames are listed as if they
    // belonged to the failure.
    for (int i = 0; i < raw; ++i)
        if (reinterpret_cast<uintptr_t>(g_rawFrames[i]) == ip)
        {
            from = i;
            break;
        }
    g_frames[count].address = ip;
    // This is the failing instruction itself and not a return address, so the lookup is not moved
    // back by one.
    g_frames[count++].lookup = ip;
    for (int i = from + 1; i < raw && count < kMaxFrames; ++i)
    {
        const auto address = reinterpret_cast<uintptr_t>(g_rawFrames[i]);
        g_frames[count].address = address;
        g_frames[count++].lookup = address - 1;
    }
    return count;
}

void WriteBacktrace(const CrashException& e, uintptr_t ip)
{
    g_text.Print("Backtrace:\r\n");
    // What is written so far stays on disk should the unwinding end the process.
    g_text.Flush();
    const int count = CollectFrames(e, ip);
    g_modules.Describe(g_frames, count);
    for (int i = 0; i < count; ++i)
    {
        const CrashFrame& f = g_frames[i];
        g_text.Print("#%-2d 0x%016llx", i, static_cast<unsigned long long>(f.address));
        // Address minus load bias is the address inside the ELF file, which tools such as
        // addr2line take for the module: 0x7f0000001234 with bias 0x7f0000000000 prints +0x1234.
        if (f.module)
            g_text.Print("  %s+0x%llx", CCrashModuleList::FileNamePart(f.module->path),
                         static_cast<unsigned long long>(f.address - f.module->bias));
        if (f.hasSymbol)
            g_text.Print("  %s+0x%llx", f.symbol, static_cast<unsigned long long>(f.symbolOffset));
        g_text.Print("\r\n");
    }
    g_text.Print("\r\n");
}

void WriteModules()
{
    for (int i = 0; i < g_modules.Count(); ++i)
    {
        const CrashModule& m = g_modules.At(i);
        g_text.Print("Module %d\r\n", i + 1);
        g_text.Print("%s\r\n", m.path);
        g_text.Print("Image Base: 0x%016llx  Image Size: 0x%08llx\r\n",
                     static_cast<unsigned long long>(m.low), static_cast<unsigned long long>(m.high - m.low));
        struct stat st
        {
        };
        // The file may have been deleted or be unreadable by now; the block then shows zeros and
        // an empty time but keeps its lines.
        const bool found = ::stat(m.path, &st) == 0;
        // ELF files carry no checksum; the time stamp is the file's modification time.
        g_text.Print("Checksum:   0x%08x  Time Stamp: 0x%08x\r\n", 0u,
                     found ? static_cast<unsigned>(st.st_mtime) : 0u);
        char time[64] = "";
        if (found)
            WriteTime(time, sizeof time, st.st_mtime);
        g_text.Print("File Size:  %-10lld  File Time:  %s\r\n",
                     found ? static_cast<long long>(st.st_size) : 0ll, time);
        g_text.Print("Version Information:\r\n");
        Platform::FileVersionParts parts;
        parts.major = m.version[0];
        parts.minor = m.version[1];
        parts.build = m.version[2];
        parts.revision = m.version[3];
        // The null pointer keeps a module without a version note apart from one whose version is
        // 0.0.0.0.
        const CFileVersionInfo info(m.path, m.hasVersion ? &parts : nullptr);
        char text[199];
        info.GetCompanyName(text, sizeof text);
        g_text.Print("   Company:    %s\r\n", text);
        info.GetProductName(text, sizeof text);
        g_text.Print("   Product:    %s\r\n", text);
        info.GetFileDescription(text, sizeof text);
        g_text.Print("   FileDesc:   %s\r\n", text);
        WORD v[4];
        info.GetFileVersion(v[0], v[1], v[2], v[3]);
        g_text.Print("   FileVer:    %d.%d.%d.%d\r\n", v[0], v[1], v[2], v[3]);
        info.GetProductVersion(v[0], v[1], v[2], v[3]);
        g_text.Print("   ProdVer:    %d.%d.%d.%d\r\n", v[0], v[1], v[2], v[3]);
        g_text.Print("\r\n");
    }
}

// ---- Hand-off ----

// Starts the crash reporter of the program folder with the executable's file name; true when it
// runs. Only async-signal-safe calls: the process may be damaged.
bool StartCrashReporter()
{
    if (::access(g_install.reporterPath, X_OK) != 0)
        return false;
    int status[2];
    // Close-on-exec on the write end is what signals success: a successful execve closes it
    // without data, while a failed one leaves the child running to write its errno.
    if (::pipe2(status, O_CLOEXEC) != 0)
        return false;
    char* const argv[] = {g_install.reporterPath, g_install.fileName, nullptr};
    // _Fork skips the handlers registered with pthread_atfork, which may wait for locks that the
    // damaged process still holds.
    const pid_t child = ::_Fork();
    if (child == 0)
    {
        // The signal mask survives execve, so without this the reporter would start with whatever
        // the failing thread had blocked.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The reporter inherits none of our descriptors but the standard ones.
        ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
        ::execve(argv[0], argv, environ);
        // Saved at once, since the following write can change errno.
        const int error = errno;
        (void)!::write(status[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(status[1]);
    if (child < 0)
    {
        ::close(status[0]);
        return false;
    }
    // The pipe closes without data when the program was started.
    int error = 0;
    // The parent has closed its own write end above; otherwise this read would never see the end
    // of the pipe and would wait forever after a successful start.
    ssize_t n;
    do
        n = ::read(status[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(status[0]);
    // Data means that execve failed and the child is ending, so it is collected here. A started
    // reporter is not waited for, because it outlives this process.
    if (n > 0)
    {
        ::waitpid(child, nullptr, 0);
        return false;
    }
    return true;
}

// ---- The handlers ----

CrashException FromSignal(int signal, const siginfo_t* info, const ucontext_t* context)
{
    CrashException e;
    e.signal = signal;
    e.signalCode = info ? info->si_code : 0;
    e.context = context;
    // The signal number is the code unless a case below finds a more precise one. It stays for
    // SIGABRT and for sent signals, whose si_code is 0 or negative.
    e.code = static_cast<DWORD>(signal);
    // A signal that another process or thread sent names no fault.
    if (!info || info->si_code <= 0)
        return e;
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    switch (signal)
    {
    case SIGSEGV:
        // Address 0 is never taken for a stack overflow: it comes from null pointers, and x86-64
        // also reports it for addresses that are not canonical. Any other address is compared with
        // the guard below the stack in use.
        if (address != 0 &&
            CCrashModuleList::IsStackGuardFault(address, static_cast<uintptr_t>(ReadRegisters(context).rsp)))
            e.code = kExceptionStackOverflow;
        else
        {
            e.code = kExceptionAccessViolation;
            e.parameterCount = 2;
            e.parameters[0] = IsWriteFault(context) ? 1 : 0;
            e.parameters[1] = address;
        }
        break;
    case SIGBUS:
        // Apart from misalignment, SIGBUS typically means a mapped page whose data cannot be
        // supplied, for example behind the end of a shortened file.
        e.code = info->si_code == BUS_ADRALN ? kExceptionDatatypeMisalignment : kExceptionInPageError;
        break;
    case SIGILL:
        e.code = info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? kExceptionPrivilegedInstruction
                                                                            : kExceptionIllegalInstruction;
        break;
    case SIGFPE:
        // Despite the signal's name, integer division arrives here as well. On x86 the overflow of
        // INT_MIN / -1 comes as FPE_INTDIV, too.
        switch (info->si_code)
        {
        case FPE_INTDIV:
            e.code = kExceptionIntegerDivideByZero;
            break;
        case FPE_INTOVF:
            e.code = kExceptionIntegerOverflow;
            break;
        case FPE_FLTDIV:
            e.code = kExceptionFloatDivideByZero;
            break;
        case FPE_FLTOVF:
            e.code = kExceptionFloatOverflow;
            break;
        case FPE_FLTUND:
            e.code = kExceptionFloatUnderflow;
            break;
        case FPE_FLTRES:
            e.code = kExceptionFloatInexactResult;
            break;
        case FPE_FLTINV:
            e.code = kExceptionFloatInvalidOperation;
            break;
        case FPE_FLTSUB:
            e.code = kExceptionArrayBoundsExceeded;
            break;
        // The code stays at the signal number, 8 for SIGFPE, and is described as an unknown
        // exception type.
        default:
            break;
        }
        break;
    default:
        break;
    }
    return e;
}

// Ends the process by the signal's default action (a core dump where the system keeps one).
void EndByDefaultAction(int signal, const siginfo_t* info)
{
    // The default action must be in place before the return or the raise below, or the signal
    // would enter CrashSignalAction again. For a fault this function returns, and the handler must
    // then return as well; with a null info it never does.
    struct sigaction defaults
    {
    };
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    // A fault of an instruction: returning runs the instruction again, which now ends the process
    // where it failed. A sent signal (abort, kill) is sent again.
    if (info && info->si_code > 0 && signal != SIGABRT)
        return;
    // raise() on a blocked signal would only leave it pending. The _exit behind it is the last
    // resort, with the shell's convention for the status: 134 for SIGABRT.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Another thread handles the crash and ends the process; this one only waits for it.
void WaitForOtherThread()
{
    // 600 pauses of 100 ms make up the 60 seconds; a pause that a signal interrupts is not made up
    // for. If the process still exists afterwards, the caller ends it.
    for (int i = 0; i < kWaitForReportSeconds * 10; ++i)
    {
        timespec pause{0, 100 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

// Claims the crash for this thread. False when another thread has it (after waiting for it) or
// when this thread failed again inside its own handling.
bool ClaimCrash()
{
    pid_t expected = 0;
    const pid_t self = CurrentThread();
    // On failure the exchange stores the present owner in expected, which the next test uses. The
    // claim is never given back, so the first failing thread stays the owner until the process
    // ends.
    if (g_handlingThread.compare_exchange_strong(expected, self))
        return true;
    // A thread that failed again in its own handling must not wait here, as it would wait for
    // itself.
    if (expected != self)
        WaitForOtherThread();
    return false;
}

void CrashSignalAction(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    // Must come before ClaimCrash, which would refuse this thread as the present owner and end the
    // report. The thread is compared because a jump from another thread would land on a foreign
    // stack.
    if (g_handlingThread.load() == CurrentThread() && g_unwindGuardArmed)
    {
        // Cleared before the jump, so that a further fault ends the process instead of jumping
        // again and again.
        g_unwindGuardArmed = 0;
        siglongjmp(g_unwindGuard, 1);
    }
    if (!ClaimCrash())
    {
        EndByDefaultAction(signal, info);
        errno = savedErrno;
        return;
    }
    CrashException e = FromSignal(signal, info, static_cast<const ucontext_t*>(context));
    // With the reporter running the process leaves without a core dump, for example with status
    // 139 for SIGSEGV. _exit runs no exit handlers or destructors, which might touch damaged data.
    if (svUnhandledExceptionFilter(&e) == 1)
        ::_exit(128 + signal);
    EndByDefaultAction(signal, info);
    errno = savedErrno;
}

void CrashTerminateHandler()
{
    // With a null info EndByDefaultAction does not return, so the code below runs for the owner
    // only.
    if (!ClaimCrash())
        EndByDefaultAction(SIGABRT, nullptr);
    CrashException e;
    e.code = kExceptionCppException;
    e.signal = SIGABRT;
    ucontext_t context;
    // Registers that getcontext does not store print as zero instead of leftovers from the stack.
    // The others describe this handler, not the place of the throw.
    std::memset(&context, 0, sizeof context);
    ::getcontext(&context);
    e.context = &context;
    // The frames from the terminate handler's caller on.
    void* frames[kMaxFrames + 1];
    const int count = ::backtrace(frames, kMaxFrames + 1);
    // Entry 0 is this handler itself; the array has one entry more to make up for it, so 64 frames
    // remain of 65.
    e.frames = frames + 1;
    e.frameCount = count > 1 ? count - 1 : 0;
    // Null when terminate was called without an exception, for example by the destructor of a
    // joinable std::thread.
    if (const std::type_info* type = abi::__cxa_current_exception_type())
    {
        // This is the mangled name, such as "St13runtime_error" for std::runtime_error.
        e.exceptionType = type->name();
        try
        {
            // Throwing the current exception again is the way to reach the object itself. Only
            // types derived from std::exception offer a text; for others the report leaves it
            // empty.
            throw;
        }
        catch (const std::exception& exception)
        {
            e.exceptionText = exception.what();
        }
        catch (...)
        {
        }
    }
    if (WriteCrashReport(&e, "svTerminateHandler") == 1)
        ::_exit(128 + SIGABRT);
    EndByDefaultAction(SIGABRT, nullptr);
}

// sigaltstack applies to the calling thread alone, so this serves the thread that installs the
// crash handler.
void SetUpAlternateStack()
{
    // A guard page below the stack ends the process instead of overwriting other memory.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* memory =
        ::mmap(nullptr, kAltStackSize + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    ::mprotect(memory, page, PROT_NONE);
    stack_t stack{};
    // Stacks grow downwards, so the guard is the lowest page and the usable part starts above it:
    // with pages of 4096 bytes, 266240 are mapped and the stack starts at offset 4096.
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = kAltStackSize;
    // Once registered, the mapping must stay for the life of the thread; it is released only when
    // the registration fails.
    if (::sigaltstack(&stack, nullptr) != 0)
        ::munmap(memory, kAltStackSize + page);
}

// Uses Qt strings and user database calls, which need the heap and locks, so it belongs to the
// installation and must not be called from a handler.
void FindProgramFacts()
{
    const QByteArray path = QFile::encodeName(Platform::ExecutablePath());
    if (!path.isEmpty())
    {
        CrashCopyText(g_install.executablePath, sizeof g_install.executablePath, path.constData());
        // For "/opt/app/Tool.bin" the slash is at 8: folder "/opt/app/", file name "Tool.bin",
        // process name "Tool". Without a slash the index is -1, the folder is empty and the whole
        // path is the file name.
        const int slash = path.lastIndexOf('/');
        const QByteArray folder = path.left(slash + 1);
        const QByteArray fileName = path.mid(slash + 1);
        // A dot at position 0 starts a hidden file's name and not an extension, so ".tool" stays
        // whole.
        const int dot = fileName.lastIndexOf('.');
        CrashCopyText(g_install.fileName, sizeof g_install.fileName, fileName.constData());
        CrashCopyText(g_install.processName, sizeof g_install.processName,
                      (dot > 0 ? fileName.left(dot) : fileName).constData());
        // Below this limit folder and name always fit into the buffers. A longer folder keeps the
        // defaults, since a shortened path would name another file.
        if (!folder.isEmpty() && folder.size() < PATH_MAX)
        {
            CrashCopyText(g_install.errorLogPath, sizeof g_install.errorLogPath,
                          (folder + kErrorLogName).constData());
            CrashCopyText(g_install.reporterPath, sizeof g_install.reporterPath,
                          (folder + kReporterName).constData());
        }
    }

    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A result of 0 with found still null means that the user has no entry; the USER variable is
    // then tried. The strings of the entry lie in buffer, so the name is copied before it goes out
    // of scope.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        CrashCopyText(g_install.userName, sizeof g_install.userName, found->pw_name);
    else if (const char* user = std::getenv("USER"))
        CrashCopyText(g_install.userName, sizeof g_install.userName, user);

    int id = 0;
    GetWindowsVersionName(g_install.osName, sizeof g_install.osName, &id, g_install.osVersion,
                          sizeof g_install.osVersion, g_install.osServicePack,
                          sizeof g_install.osServicePack);
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    g_install.processors = processors > 0 ? static_cast<int>(processors) : 1;
#if defined(__x86_64__)
    g_install.processorType = 8664;
#endif
    rlimit limit{};
    // The user part of the x86-64 address space, unless a limit makes it smaller.
    g_install.addressSpace = 0x7ffffffff000ull;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < g_install.addressSpace)
        g_install.addressSpace = limit.rlim_cur;
}
} // namespace

bool InstallCrashHandler()
{
    static std::atomic<bool> called{false};
    // The exchange lets exactly one call do the installation; the others only report its stored
    // result.
    if (called.exchange(true))
        return g_installed.load();
    // All preparation comes before the first sigaction, because a signal may arrive right after it
    // and the handler relies on these facts, the clock, the probe and the stack.
    FindProgramFacts();
    g_clock.Prepare();
    g_probe.Open();
    // The unwinder is loaded on its first use, through the heap: use it once now.
    void* frames[4];
    ::backtrace(frames, 4);
    SetUpAlternateStack();

    bool all = true;
    for (int signal : kCrashSignals)
    {
        struct sigaction action
        {
        };
        action.sa_sigaction = CrashSignalAction;
        // A fault inside the handler comes back into it (see the unwind guard).
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        // all stands behind the call on purpose: in front of it, the first failure would keep the
        // remaining signals from being registered.
        all = ::sigaction(signal, &action, nullptr) == 0 && all;
    }
    std::set_terminate(CrashTerminateHandler);
    g_installed.store(all);
    return all;
}

long svUnhandledExceptionFilter(const CrashException* exception)
{
    return WriteCrashReport(exception, "svUnhandledExceptionFilter");
}

int WriteCrashReport(const CrashException* exception, const char* handlerName)
{
    // The null test comes first, so a call without an exception does not use up the one report.
    if (!exception || g_reportTaken.exchange(true))
        return 0;
    const CrashException& e = *exception;

    // The trace log's open file, else a new error log in the program folder.
    int fd = -1;
    bool traceLog = false;
    if (CTraceLog* root = CTraceLog::GetExistingInstance())
    {
        // fd stays -1 when the trace log has no open file, and the error log is used instead. The
        // trace log's descriptor is only borrowed and therefore not closed at the end.
        root->GetFileHandle(&fd);
        traceLog = fd >= 0;
    }
    // O_TRUNC makes each new error log replace the previous one.
    if (!traceLog)
        fd = ::open(g_install.errorLogPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        static const char kNoReport[] = "Error creating exception report\r\n";
        CrashWriteAll(STDERR_FILENO, kNoReport, sizeof kNoReport - 1);
        return 0;
    }
    ::lseek(fd, 0, SEEK_END);

    // Must come before WriteHeader, which looks up the failing module, and before the backtrace
    // and module sections.
    g_modules.Load(g_probe);
    const Registers r = ReadRegisters(e.context);
    g_text.Attach(fd);
    if (traceLog)
        g_text.Print("\r\n*********** Critical Exception START ***********\r\n");
    WriteHeader(e, r, handlerName);
    WriteSystem();
    WriteExceptionDetail(e);
    WriteRegisters(r);
    WriteCodeBytes(static_cast<uintptr_t>(r.rip));
    g_text.Print("\r\n\r\nStack:\r\n");
    if (WriteStackDump(static_cast<uintptr_t>(r.rsp)))
        g_text.Print("\r\n");
    // Comes after the registers and raw stack because unwinding is the step most likely to fail;
    // those sections are then already written.
    WriteBacktrace(e, static_cast<uintptr_t>(r.rip));
    WriteModules();
    g_text.Flush();
    if (traceLog)
        g_text.Print("\r\n*********** Critical Exception END *************");
    else
        g_text.Print("\r\n===== [end of %s] =====\r\n", kErrorLogName);
    // The buffer has to be emptied into the file before fsync, which can only secure what the
    // kernel has received.
    g_text.Flush();
    ::fsync(fd);
    if (!traceLog)
        ::close(fd);

    // No minidump: this system has no debugging library that writes one.
    if (IsTracerAttached())
        return 0;
    // Under a debugger the 0 above leads to the default action, so the debugger sees the signal
    // instead of a plain exit.
    return StartCrashReporter() ? 1 : 0;
}

void WriteMiniDump(int file, const CrashException* exception)
{
    (void)file;
    (void)exception;
}

// Returns a constant text that the caller must not free; it is never null.
const char* GetExceptionDescription(DWORD code)
{
    for (const ExceptionText& entry : kExceptionTexts)
        if (entry.code == code)
            return entry.text;
    return "an Unknown exception type";
}

BOOL GetWindowsVersionName(char* name, int nameSize, int* id, char* version, int versionSize,
                           char* servicePack, int servicePackSize)
{
    // name, id and version are required even if the caller has no use for them; servicePack may be
    // null. Nothing is written when this check fails.
    if (!name || !id || !version || nameSize <= 0 || versionSize <= 0)
        return FALSE;
    CrashCopyText(name, static_cast<size_t>(nameSize), "unknown Windows version");
    *id = 0;
    if (servicePack && servicePackSize > 0)
        servicePack[0] = '\0';
    utsname system{};
    // The name keeps its "unknown" text in this case, and version is left as the caller had it.
    if (::uname(&system) != 0)
        return FALSE;
    // Despite the function's name these are the kernel's values: sysname is "Linux" on Linux, and
    // release is the kernel release.
    CrashCopyText(name, static_cast<size_t>(nameSize), system.sysname);
    CrashCopyText(version, static_cast<size_t>(versionSize), system.release);
    return TRUE;
}
