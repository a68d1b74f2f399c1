// The crash report: the process's last line of defence.
//
// InstallCrashHandler() is the first call of a program's main(), before the application object
// and anything else starts (both programs' entries go through RunProgramMain, which does so):
//
//     InstallCrashHandler();
//     QApplication app(argc, argv);
//     ...
//
// From then on a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) or an uncaught C++
// exception writes one report per process: into the open trace log between the lines
// "*********** Critical Exception START ***********" and "*********** Critical Exception END
// *************", or, without an open trace log, into "ERRORLOG.TXT" in the program folder (replaced
// each time). The report holds the exception, the machine and its memory, the registers, the code
// bytes at the failing instruction, 12 KB of raw stack as hex and text, a symbolised backtrace and
// every loaded module with its version.
//
// Afterwards, unless a debugger or other tracer is attached, the crash reporter "CrashReport" in the
// program folder is started with the executable's file name as its argument, and the process ends
// with exit code 128 + the signal number. Without a crash reporter, or under a tracer, the signal's
// default action follows (a core dump where the system keeps one).
//
// The handlers run on an alternate signal stack of the installing thread, so a stack overflow of
// that thread is reported too; other threads run the handler on their own stack. Everything that
// needs the heap or the C library's locks is found at installation; the handlers themselves use
// only async-signal-safe calls and read the failing thread's memory through reads that cannot
// fault.
#pragma once

#include "WinTypes.h"

#include <cstdint>
#include <ucontext.h>

// Installs the signal handlers and the terminate handler (once; later calls do nothing). Returns
// false when the system refused a handler.
bool InstallCrashHandler();

// Exception codes of the report, in the numbering the report has always used; the fatal signals are
// translated into them (an access violation, an integer division by zero, ...). A signal without a
// counterpart keeps its own number as its code.
constexpr DWORD kExceptionAccessViolation = 0xC0000005;
constexpr DWORD kExceptionInPageError = 0xC0000006;
constexpr DWORD kExceptionIllegalInstruction = 0xC000001D;
constexpr DWORD kExceptionDatatypeMisalignment = 0x80000002;
constexpr DWORD kExceptionArrayBoundsExceeded = 0xC000008C;
constexpr DWORD kExceptionFloatDenormalOperand = 0xC000008D;
constexpr DWORD kExceptionFloatDivideByZero = 0xC000008E;
constexpr DWORD kExceptionFloatInexactResult = 0xC000008F;
constexpr DWORD kExceptionFloatInvalidOperation = 0xC0000090;
constexpr DWORD kExceptionFloatOverflow = 0xC0000091;
constexpr DWORD kExceptionFloatUnderflow = 0xC0000093;
constexpr DWORD kExceptionIntegerDivideByZero = 0xC0000094;
constexpr DWORD kExceptionIntegerOverflow = 0xC0000095;
constexpr DWORD kExceptionPrivilegedInstruction = 0xC0000096;
constexpr DWORD kExceptionStackOverflow = 0xC00000FD;
constexpr DWORD kExceptionCppException = 0xE06D7363;

// What the handler knows of one failure (the counterpart of the exception record and context).
struct CrashException
{
    DWORD code = 0;
    int signal = 0;     // the signal (SIGABRT for an uncaught exception)
    int signalCode = 0; // its si_code
    // An access violation has two: 0 for a read, 1 for a write; the address.
    int parameterCount = 0;
    uintptr_t parameters[2] = {};
    // Registers of the failing thread.
    const ucontext_t* context = nullptr;
    // A backtrace already taken (the terminate handler takes its own); none: the report takes one
    // from the failing context.
    void* const* frames = nullptr;
    int frameCount = 0;
    // An uncaught C++ exception: its (mangled) type name and, for a standard exception, its text.
    const char* exceptionType = nullptr;
    const char* exceptionText = nullptr;
};

// The handler proper: writes the report with its own name as handler name and returns what
// WriteCrashReport returns.
long svUnhandledExceptionFilter(const CrashException* exception);

// Writes the report once per process (a second call, from any thread, returns 0 at once), then
// starts the crash reporter unless a tracer is attached. Returns 1 when the crash reporter was
// started, else 0.
int WriteCrashReport(const CrashException* exception, const char* handlerName);

// Writes nothing: there is no minidump on this system.
void WriteMiniDump(int file, const CrashException* exception);

// The text of an exception code ("an Access Violation"); "an Unknown exception type" for a code
// not in the table.
const char* GetExceptionDescription(DWORD code);

// The running system's name and release ("Linux", "6.1.0-18-amd64"); the identifier is 0 (no
// system of the old table runs here) and the service-pack text empty. FALSE when the name,
// identifier or version argument is missing or the system cannot be asked. Texts are cut to their
// buffer sizes.
BOOL GetWindowsVersionName(char* name, int nameSize, int* id, char* version, int versionSize,
                           char* servicePack = nullptr, int servicePackSize = 0);
