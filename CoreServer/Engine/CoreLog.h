// Trace loggers of the core's classes.
#pragma once

#include "TraceLog.h"

inline CTraceLogger CoreLogger(const char* name)
{
    CTraceLog* root = CTraceLog::GetInstance();
    return root ? root->GetLogger(name, LOG_PARENT) : CTraceLogger(nullptr, name);
}
