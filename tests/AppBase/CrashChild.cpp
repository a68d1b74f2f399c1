// A program that fails on purpose, for the crash report's tests: "CrashChild <kind>" installs the
// crash handler as a program's main does and then fails the way the kind says.
//
// Environment:
//   CRASH_CHILD_TRACE_LOG  opens that trace log first, as a program opens its log before main
//   CRASH_CHILD_INFO       file that receives what the test compares with the report
//                          ("fault=<address>" of the failing access, one line)
//   CRASH_CHILD_POISON     "1": after installation every use of the heap ends the process with
//                          exit code 86, so a handler that needs the heap shows at once
#include "CrashReport.h"
#include "TraceLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

// ---- The heap, made to fail on use ----

extern "C"
{
    void* __libc_malloc(size_t size);
    void __libc_free(void* memory);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* memory, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);
}

namespace
{
std::atomic<bool> g_heapPoisoned{false};

void HeapUsed()
{
    static const char message[] = "CrashChild: the heap was used after installation\n";
    (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(86);
}
} // namespace

extern "C"
{
    void* malloc(size_t size)
    {
        if (g_heapPoisoned.load(std::memory_order_relaxed))
            HeapUsed();
        return __libc_malloc(size);
    }

    void free(void* memory)
    {
        if (memory && g_heapPoisoned.load(std::memory_order_relaxed))
            HeapUsed();
        __libc_free(memory);
    }

    void* calloc(size_t count, size_t size)
    {
        if (g_heapPoisoned.load(std::memory_order_relaxed))
            HeapUsed();
        return __libc_calloc(count, size);
    }

    void* realloc(void* memory, size_t size)
    {
        if (g_heapPoisoned.load(std::memory_order_relaxed))
            HeapUsed();
        return __libc_realloc(memory, size);
    }

    void* memalign(size_t alignment, size_t size)
    {
        if (g_heapPoisoned.load(std::memory_order_relaxed))
            HeapUsed();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        return memalign(alignment, size);
    }

    int posix_memalign(void** memory, size_t alignment, size_t size)
    {
        *memory = memalign(alignment, size);
        return *memory ? 0 : 12; // ENOMEM
    }

    void* valloc(size_t size)
    {
        return memalign(static_cast<size_t>(::sysconf(_SC_PAGESIZE)), size);
    }
}

// ---- The failures ----

namespace
{
void WriteInfo(const void* fault)
{
    const char* path = std::getenv("CRASH_CHILD_INFO");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "w"))
    {
        std::fprintf(file, "fault=%016llx\n",
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(fault)));
        std::fclose(file);
    }
}

void Poison()
{
    if (const char* poison = std::getenv("CRASH_CHILD_POISON"); poison && std::strcmp(poison, "1") == 0)
        g_heapPoisoned.store(true);
}

int* volatile g_null = nullptr;
volatile int g_numerator = 7;
volatile int g_zero = 0;

[[gnu::noinline]] int ReadNull()
{
    return *g_null;
}

// Puts a marker on the stack that the report's stack dump must show.
[[gnu::noinline]] int ReadNullWithMarker()
{
    alignas(16) volatile char marker[32] = "CRASHTEST-MARKER-ON-THE-STACK";
    const int value = ReadNull();
    return value + marker[0];
}

[[gnu::noinline]] void WriteReadOnly()
{
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    WriteInfo(page);
    Poison();
    *static_cast<volatile int*>(page) = 1;
}

[[gnu::noinline]] int Divide()
{
    return g_numerator / g_zero;
}

[[gnu::noinline]] int Recurse(int depth)
{
    if (depth < 0)
        return 0;
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

void* FailWhenTheReportStarted(void* errorLog)
{
    // Fails only once the main thread's report has begun.
    while (::access(static_cast<const char*>(errorLog), F_OK) != 0)
        ::usleep(1000);
    return reinterpret_cast<void*>(static_cast<intptr_t>(Divide()));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr,
                     "usage: CrashChild null|readonly|divide|illegal|abort|overflow|throw|twothreads\n");
        return 2;
    }
    if (const char* log = std::getenv("CRASH_CHILD_TRACE_LOG"))
    {
        CTraceLog* root = CTraceLog::GetInstance();
        if (root->OpenLogFile(log, 0, 1, 0, nullptr, 0, LOG_INFO) != 1)
            return 3;
        root->GetLogger("CrashChild").Info("before the crash");
    }
    if (!InstallCrashHandler())
        return 4;

    const std::string kind = argv[1];
    if (kind == "readonly")
        WriteReadOnly();
    if (kind == "twothreads")
    {
        static char errorLog[4096];
        std::snprintf(errorLog, sizeof errorLog, "%s", argv[0]);
        char* slash = std::strrchr(errorLog, '/');
        std::snprintf(slash ? slash + 1 : errorLog,
                      sizeof errorLog - static_cast<size_t>(slash ? slash + 1 - errorLog : 0),
                      "ERRORLOG.TXT");
        pthread_t other;
        pthread_create(&other, nullptr, FailWhenTheReportStarted, errorLog);
        ReadNull();
    }
    if (kind == "throw")
        throw std::runtime_error("crash test exception");
    WriteInfo(nullptr);
    Poison();
    if (kind == "null")
        return ReadNullWithMarker();
    if (kind == "divide")
        return Divide();
    if (kind == "illegal")
        __builtin_trap();
    if (kind == "abort")
        std::abort();
    if (kind == "overflow")
        return Recurse(0);
    return 5;
}
