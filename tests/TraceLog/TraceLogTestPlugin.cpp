// A plug-in library for the tests: its own trace-log root, which attaches to the host's.
#include "TraceLog.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// Taken before the attach, under a name the host does not know.
CTraceLogger* g_early = nullptr;
} // namespace

PLUGIN_EXPORT CTraceLog* PluginRoot() { return CTraceLog::GetInstance(); }

PLUGIN_EXPORT void PluginTakeEarlyLogger() { g_early = new CTraceLogger(CTraceLog::GetInstance()->GetLogger("CPluginEarly")); }

PLUGIN_EXPORT int PluginAttach(CTraceLog* host) { return CTraceLog::GetInstance()->AttachToHost(host); }

PLUGIN_EXPORT void PluginWrite(const char* loggerName, const char* text)
{
    CTraceLog::GetInstance()->GetLogger(loggerName, LOG_PARENT).Info("plug-in: %s", text);
}

PLUGIN_EXPORT void PluginWriteEarly(const char* text)
{
    if (g_early)
        g_early->Error("early: %s", text);
}

PLUGIN_EXPORT void PluginRelease()
{
    delete g_early;
    g_early = nullptr;
}
