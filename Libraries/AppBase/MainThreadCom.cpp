/*
 * Starts COM through the platform layer and turns a failing result into one error line with its
 * code and reason.
 */
#include "MainThreadCom.h"

#include "ComActivation.h"
#include "TraceLog.h"

#include <QString>

bool StartMainThreadCom(CTraceLogger& logger)
{
    QString why;
    const HRESULT hr = Platform::CoInitializeEx(&why);
    if (!FAILED(hr))
        return true;
    logger.Error("%s[%d] CoInitializeEx: 0x%08x (%s)", TRACE_FILE, __LINE__, static_cast<unsigned>(hr),
                 qUtf8Printable(why));
    return false;
}
