#include "EventLog.h"

#include <mutex>

#include <syslog.h>

namespace Platform
{
void ReportEvent(const QString& source, EventType type, const QString& text)
{
    static std::mutex lock;
    const int priority = type == EventType::Error ? LOG_ERR : type == EventType::Warning ? LOG_WARNING : LOG_INFO;
    const QByteArray ident = source.toUtf8();
    const QByteArray message = text.toUtf8();
    std::lock_guard<std::mutex> guard(lock);
    // openlog keeps the pointer to the name: it stays valid until closelog.
    ::openlog(ident.constData(), LOG_PID, LOG_USER);
    ::syslog(priority, "%s", message.constData());
    ::closelog();
}
} // namespace Platform
