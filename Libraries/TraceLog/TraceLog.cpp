// Interim: the interface is in place; the writer follows.
#include "TraceLog.h"

#include <cstdlib>
#include <cstring>

struct CTraceLogPrivate
{
};

const char* TraceLevelName(int level)
{
    switch (level)
    {
    case LOG_TRACE: return "trace";
    case LOG_DEBUG: return "debug";
    case LOG_INFO: return "info";
    case LOG_WARN: return "warn";
    case LOG_ERROR: return "error";
    case LOG_CRITICAL: return "critical";
    case LOG_PARENT: return "parent";
    default: return "none";
    }
}

int ParseTraceLevel(const char*) { return LOG_NONE; }

CTraceLog* CTraceLog::GetInstance()
{
    static CTraceLog* root = new CTraceLog();
    return root;
}
CTraceLog::CTraceLog() : d(nullptr) {}
CTraceLog::~CTraceLog() = default;
CTraceLogger CTraceLog::GetLogger(const char* name, int) { return CTraceLogger(this, name); }
int CTraceLog::OpenLogFile(const char*, int, int, int, const char*, uint32_t, int) { return 0; }
int CTraceLog::OpenDefaultLogFile(const char*, int) { return 0; }
int CTraceLog::AttachToHost(CTraceLog*) { return 0; }
int CTraceLog::LoadConfig(const char*, int) { return 0; }
void CTraceLog::CloseLogFile() {}
int CTraceLog::IsOpen() const { return 0; }
void CTraceLog::SetFlushBuffers(int) {}
void CTraceLog::SetFileNameWithDate(int) {}
void CTraceLog::SetAppendToLogFile(int) {}
void CTraceLog::SetMaxLogFileSize(uint32_t) {}
void CTraceLog::SetLogFormat(const char*) {}
void CTraceLog::SetLogFolder(const char*) {}
void CTraceLog::SetLogFilePath(const char*) {}
void CTraceLog::SetLoggerLevel(int, const char*) {}
int CTraceLog::GetLoggerLevel(const char*) const { return LOG_NONE; }
void CTraceLog::Write(int, int, const char*, const char*, const char*, va_list*) {}
void CTraceLog::WriteText(int, const char*, const char*, va_list*) {}
int CTraceLog::GetFileHandle(int* handle) const
{
    if (handle)
        *handle = -1;
    return 1;
}
QString CTraceLog::GetLogFilePath() const { return {}; }

CTraceLogger::CTraceLogger(CTraceLog* root, const char* name) : m_root(root), m_name(nullptr), m_file{}, m_line(-1)
{
    if (name && *name)
        m_name = strdup(name);
}
CTraceLogger::CTraceLogger(const CTraceLogger& o) : CTraceLogger(o.m_root, o.m_name) {}
CTraceLogger& CTraceLogger::operator=(const CTraceLogger& o)
{
    if (this != &o)
    {
        free(m_name);
        m_root = o.m_root;
        m_name = o.m_name ? strdup(o.m_name) : nullptr;
    }
    return *this;
}
CTraceLogger::~CTraceLogger() { free(m_name); }
void CTraceLogger::Trace(const char*, ...) {}
void CTraceLogger::Debug(const char*, ...) {}
void CTraceLogger::Info(const char*, ...) {}
void CTraceLogger::Warn(const char*, ...) {}
void CTraceLogger::Error(const char*, ...) {}
void CTraceLogger::Critical(const char*, ...) {}
void CTraceLogger::Log(int, const char*, ...) {}
void CTraceLogger::LogAt(int, int, const char*, const char*, ...) {}
CTraceLogger& CTraceLogger::SetLocation(int, const char*) { return *this; }
void CTraceLogger::SetLevel(int) {}
int CTraceLogger::GetLevel() const { return LOG_NONE; }
bool CTraceLogger::IsEnabled(int) const { return false; }
void CTraceLogger::LogV(int, const char*, va_list) {}

CTraceLogHolder::CTraceLogHolder() : m_root(nullptr), m_finished(false) {}
CTraceLogHolder::~CTraceLogHolder() = default;
