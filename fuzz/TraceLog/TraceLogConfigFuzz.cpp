// The configuration file reader and the line-format expansion on arbitrary text: no crash, no
// overflow of the line buffer, a terminated line.
#include "TraceLineFormat.h"
#include "TraceLogConfig.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TraceLogConfig config;
    std::string problem;
    if (ParseTraceLogConfig(text, 20, config, problem) && !config.format.empty())
    {
        char line[64];
        const size_t length = ExpandLineFormat(line, sizeof line, config.format.c_str(),
                                               TraceLineFields{30, 7, "File.cpp", "CLogger", "message text"});
        if (length >= sizeof line || line[length] != '\0')
            __builtin_trap();
    }
    const std::string format(text.constData(), strnlen(text.constData(), static_cast<size_t>(text.size())));
    IsSafePrintfFormat(format.c_str());
    return 0;
}
