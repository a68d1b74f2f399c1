/*
 * Implements the logger objects through which code writes to a module's trace log. A logger holds
 * a borrowed root pointer, its own copy of its name and an optional source location for the next
 * line. The level calls and Log hand their arguments to LogV, which asks IsEnabled and then passes
 * the line to the root; LogAt goes to the root directly. Once g_traceLogFinished is set, the
 * methods stop using the root.
 */
#include "TraceLog.h"

#include "TraceLogPrivate.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Null and empty names both become null, meaning no name. The copy comes from strdup, so it is
// released with free.
char* CopyName(const char* name) { return name && *name ? strdup(name) : nullptr; }
} // namespace

CTraceLogger::CTraceLogger(CTraceLog* root, const char* name) : m_root(root), m_name(CopyName(name)), m_file{}, m_line(-1)
{
}

CTraceLogger::CTraceLogger(const CTraceLogger& other) : m_root(other.m_root), m_name(CopyName(other.m_name)), m_line(other.m_line)
{
    std::memcpy(m_file, other.m_file, sizeof m_file);
}

CTraceLogger& CTraceLogger::operator=(const CTraceLogger& other)
{
    // Without this test a self-assignment would free the name and then copy from it.
    if (this != &other)
    {
        free(m_name);
        m_root = other.m_root;
        m_name = CopyName(other.m_name);
        std::memcpy(m_file, other.m_file, sizeof m_file);
        m_line = other.m_line;
    }
    return *this;
}

CTraceLogger::~CTraceLogger() { free(m_name); }

bool CTraceLogger::IsEnabled(int level) const
{
    // The flag is tested before the root is touched, because the module's holder deletes the root
    // when it finishes.
    return m_root && !g_traceLogFinished.load(std::memory_order_relaxed) && m_root->IsEnabled(level, m_name);
}

// The level check comes before anything else, so that a line below the level costs one lookup.
#define TRACE_LEVEL_CALL(Name, Level)                                                                                  \
    void CTraceLogger::Name(const char* format, ...)                                                                   \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        LogV(Level, format, args);                                                                                     \
        va_end(args);                                                                                                  \
    }
TRACE_LEVEL_CALL(Trace, LOG_TRACE)
TRACE_LEVEL_CALL(Debug, LOG_DEBUG)
TRACE_LEVEL_CALL(Info, LOG_INFO)
TRACE_LEVEL_CALL(Warn, LOG_WARN)
TRACE_LEVEL_CALL(Error, LOG_ERROR)
TRACE_LEVEL_CALL(Critical, LOG_CRITICAL)
#undef TRACE_LEVEL_CALL

void CTraceLogger::Log(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(level, format, args);
    va_end(args);
}

void CTraceLogger::LogAt(int level, int line, const char* file, const char* format, ...)
{
    // The location comes with the call, so one stored by SetLocation stays pending for the next
    // call that goes through LogV.
    if (!format || !IsEnabled(level))
        return;
    va_list args;
    va_start(args, format);
    m_root->Write(level, line, file, m_name, format, &args);
    va_end(args);
}

void CTraceLogger::LogV(int level, const char* format, va_list args)
{
    const bool pending = m_line >= 0 || m_file[0] != '\0';
    if (format && IsEnabled(level))
    {
        // The root takes a pointer to a va_list. Where va_list is an array type, the parameter
        // args has decayed to a pointer and &args would have the wrong type; a local copy has the
        // right one.
        va_list copy;
        va_copy(copy, args);
        // With no line number, a file text of fewer than two characters counts as no location.
        if (m_line < 0 && strnlen(m_file, 2) < 2)
            m_root->WriteText(level, m_name, format, &copy);
        else
            m_root->Write(level, m_line, m_file, m_name, format, &copy);
        va_end(copy);
    }
    // The location served this line only, written or not.
    if (pending && m_root && format)
    {
        m_line = -1;
        std::memset(m_file, 0, sizeof m_file);
    }
}

CTraceLogger& CTraceLogger::SetLocation(int line, const char* file)
{
    m_line = line;
    // Zeroing first and copying at most 511 characters keeps the name terminated, however long it
    // is.
    std::memset(m_file, 0, sizeof m_file);
    if (file)
        std::strncpy(m_file, file, sizeof m_file - 1);
    return *this;
}

void CTraceLogger::SetLevel(int level)
{
    if (m_root && !g_traceLogFinished.load(std::memory_order_relaxed))
        m_root->SetLoggerLevel(level, m_name);
}

int CTraceLogger::GetLevel() const
{
    return m_root && !g_traceLogFinished.load(std::memory_order_relaxed) ? m_root->GetLoggerLevel(m_name) : LOG_NONE;
}
