// The system log in place of the event log: one entry per call, under the given source name.
#pragma once

#include "PlatformExport.h"

#include <QString>

namespace Platform
{
enum class EventType
{
    Information,
    Warning,
    Error
};

PLATFORM_EXPORT void ReportEvent(const QString& source, EventType type, const QString& text);
} // namespace Platform
