// The trace-log configuration file ("<executable>.logcfg" beside the executable), an INI file:
//   [Settings]   LogLevel, LogFormat, FlushBuffers, FileNameWithDate, MaxLogFileSize, AppendToLogFile
//   [LogLevels]  <logger name>=<level name>, one a line
// Section and key names compare without letter case, logger names with it; values are trimmed and
// lose one pair of surrounding double quotes; lines starting with ";" or "#" are comments.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TraceLogConfig
{
    int globalLevel = 0;
    std::string format; // empty: keep the current format
    bool flush = false;
    bool withDate = false;
    bool append = false;
    uint32_t maxSize = 0; // 0: no limit
    std::vector<std::pair<std::string, int>> loggerLevels;
};

// Reads the text of a configuration file. callerLevel stands in for a missing LogLevel. False, with
// the problem in words, when the text is not an INI file (binary content, an unclosed section
// header, a line in [Settings] that is neither a key nor a comment); the config is then unusable.
bool ParseTraceLogConfig(const QByteArray& text, int callerLevel, TraceLogConfig& config, std::string& problem);

// A MaxLogFileSize text: leading decimal digits, times 1024 with "kb", else times 1048576 with "mb"
// (any letter case); no digits give 0; sizes beyond 32 bits give the largest 32-bit size.
uint32_t ParseLogFileSize(const std::string& text);
