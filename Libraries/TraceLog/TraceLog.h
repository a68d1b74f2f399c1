// The trace log: one text log file per program run, written by every class of every module through
// named loggers. Each module has its own root (CTraceLog::GetInstance); a plug-in's root attaches to
// the host's root so that host and plug-ins write one file.
#pragma once

#include <QString>

#include <cstdarg>
#include <cstdint>

enum TraceLevel : int
{
    LOG_TRACE = 0,
    LOG_DEBUG = 10,
    LOG_INFO = 20,
    LOG_WARN = 30,
    LOG_ERROR = 40,
    LOG_CRITICAL = 50,
    LOG_NONE = 9999998,
    LOG_PARENT = 9999999
};

// Name of a level ("trace" .. "critical"); every other number gives "none".
const char* TraceLevelName(int level);
// Number of a level name (exact, case-sensitive); anything else gives LOG_NONE.
int ParseTraceLevel(const char* name);

class CTraceLogger;
struct CTraceLogPrivate;

class CTraceLog
{
public:
    // The module's root, created on first call. Once the module's holder has finished (process
    // end, or the unloading of a plug-in library) it gives a closed root that writes nothing and is
    // never deleted, so late callers neither crash nor touch the deleted root.
    static CTraceLog* GetInstance();
    // The module's root when it exists, else none; never creates one. Lock-free, so a signal handler
    // may call it.
    static CTraceLog* GetExistingInstance();

    virtual ~CTraceLog();
    CTraceLog(const CTraceLog&) = delete;
    CTraceLog& operator=(const CTraceLog&) = delete;

    CTraceLogger GetLogger(const char* name, int defaultLevel = LOG_PARENT);

    int OpenLogFile(const char* path, int withDate, int append, int flush, const char* subFolder,
                    uint32_t maxSize, int level);
    int OpenDefaultLogFile(const char* path, int level);
    int AttachToHost(CTraceLog* host);
    int LoadConfig(const char* path, int level);
    void CloseLogFile();
    int IsOpen() const;

    void SetFlushBuffers(int flag);
    void SetFileNameWithDate(int flag);
    void SetAppendToLogFile(int flag);
    void SetMaxLogFileSize(uint32_t bytes);
    void SetLogFormat(const char* format);
    void SetLogFolder(const char* folder);
    void SetLogFilePath(const char* path);

    void SetLoggerLevel(int level, const char* loggerName);
    int GetLoggerLevel(const char* loggerName) const;

    // True when a line at this level of this logger would be written (no name: the global level).
    // Lock-free; this is the whole cost of a line below the level.
    bool IsEnabled(int level, const char* loggerName) const;

    // Formats and writes one line; line -1 and no file mean no source location; args may be null.
    // A format that does not fit its arguments cannot be caught at run time, so the compiler checks
    // the literal formats of the logger calls (printf format attribute, -Wformat). At run time a
    // format with an unknown conversion, a "%n" conversion or one that the C library refuses to
    // print counts as a printf fault: two critical lines ("error in printf parameters" and the bare
    // format), then the line itself with the format text as its message.
    void Write(int level, int line, const char* file, const char* loggerName, const char* format, va_list* args);
    void WriteText(int level, const char* loggerName, const char* text, va_list* args);
    // Stores the log file's descriptor (-1 when none is open) and returns 1; the crash report
    // writes through it. Lock-free, so a signal handler may call it.
    int GetFileHandle(int* handle) const;
    // Path of the open (or last opened) log file; empty when none.
    QString GetLogFilePath() const;

private:
    friend class CTraceLogHolder;
    CTraceLog();
    CTraceLogPrivate* d;
};

class CTraceLogger
{
public:
    CTraceLogger(CTraceLog* root = nullptr, const char* name = nullptr);
    CTraceLogger(const CTraceLogger& other);
    CTraceLogger& operator=(const CTraceLogger& other);
    virtual ~CTraceLogger();

    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Critical(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogAt(int level, int line, const char* file, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    CTraceLogger& SetLocation(int line, const char* file);
    void SetLevel(int level);
    int GetLevel() const;

    // True when a line at this level would be written (lets callers skip costly arguments).
    bool IsEnabled(int level) const;
    const char* GetName() const { return m_name; }

private:
    void LogV(int level, const char* format, va_list args);

    CTraceLog* m_root;
    char* m_name;
    char m_file[512];
    int m_line;
};

// Owns the root of its module and deletes it at process end.
class CTraceLogHolder
{
public:
    CTraceLogHolder();
    virtual ~CTraceLogHolder();

private:
    CTraceLog* m_root;
    bool m_finished;
};

// Source file name without its folder, for the "%s[%d] " prefix most lines carry.
#define TRACE_FILE (__builtin_strrchr(__FILE__, '/') ? __builtin_strrchr(__FILE__, '/') + 1 : __FILE__)
