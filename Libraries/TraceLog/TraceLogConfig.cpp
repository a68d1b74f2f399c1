/*
 * Turns the text of a trace-log configuration file into a TraceLogConfig, and log-size texts into
 * byte counts. ParseTraceLogConfig first splits the text into named sections of trimmed, numbered
 * lines, then takes the settings and the logger levels from them. Values pass through Trim and
 * Unquote before ReadInt, ParseLogFileSize or ParseTraceLevel makes a number of them. Failure
 * shows as false plus a worded problem, and config is written only after the last check that can
 * fail.
 */
#include "TraceLogConfig.h"

#include "TraceLog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr size_t kMaxValueLength = 32767;

std::string Trim(const std::string& text)
{
    // Counting "\r" as blank lets files with Windows line ends parse, since the caller splits at
    // "\n" alone.
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string text)
{
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative numbers,
    // which it does not allow.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Unquote(std::string value)
{
    // The size test keeps a lone quote from counting as both ends of a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxValueLength)
        value.resize(kMaxValueLength);
    return value;
}

int ReadInt(const std::string& value) { return std::atoi(value.c_str()); }

std::string LineProblem(int number, const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "line %d %s", number, what);
    return text;
}

struct Line
{
    std::string text; // trimmed
    int number;
};
} // namespace

uint32_t ParseLogFileSize(const std::string& text)
{
    const std::string lower = Lower(text);
    uint64_t size = 0;
    for (char c : lower)
    {
        if (c < '0' || c > '9')
            break;
        // The cap at each digit keeps the product inside 64 bits however long the number is, with
        // room for the unit factor. "10 MB" reads 10, stops at the blank, finds "mb" and gives
        // 10485760.
        size = std::min<uint64_t>(size * 10 + uint64_t(c - '0'), UINT32_MAX);
    }
    if (lower.find("kb") != std::string::npos)
        size *= 1024;
    else if (lower.find("mb") != std::string::npos)
        size *= 1048576;
    return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

bool ParseTraceLogConfig(const QByteArray& text, int callerLevel, TraceLogConfig& config, std::string& problem)
{
    // ASCII text saved as UTF-16 holds zero bytes, so it is refused here too.
    if (text.contains('\0'))
    {
        problem = "it is not a text file";
        return false;
    }
    // Split into sections; keys of [Settings] keep the first occurrence, like profile reading.
    std::vector<std::pair<std::string, std::vector<Line>>> sections;
    std::vector<Line>* current = nullptr;
    int number = 0;
    for (const QByteArray& raw : text.split('\n'))
    {
        ++number;
        const std::string line = Trim(raw.toStdString());
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            if (line.back() != ']')
            {
                problem = LineProblem(number, "opens a section without closing it");
                return false;
            }
            sections.emplace_back(Lower(Trim(line.substr(1, line.size() - 2))), std::vector<Line>());
            // A growing vector may move its elements, so the pointer is set anew right after each
            // insertion. Lines before the first header have no section and are dropped.
            current = &sections.back().second;
            continue;
        }
        if (current)
            current->push_back({line, number});
    }

    auto section = [&](const char* name) -> const std::vector<Line>* {
        // The first section of a name wins; a second [Settings] further down is passed over.
        for (const auto& s : sections)
            if (s.first == name)
                return &s.second;
        return nullptr;
    };

    std::vector<std::pair<std::string, std::string>> settings;
    if (const std::vector<Line>* lines = section("settings"))
        for (const Line& l : *lines)
        {
            const size_t eq = l.text.find('=');
            if (eq == std::string::npos || eq == 0)
            {
                problem = LineProblem(l.number, "of [Settings] is not a key=value entry");
                return false;
            }
            settings.emplace_back(Lower(Trim(l.text.substr(0, eq))), Unquote(Trim(l.text.substr(eq + 1))));
        }
    auto value = [&](const char* key, bool& found) -> std::string {
        for (const auto& kv : settings)
            if (kv.first == key)
            {
                found = true;
                return kv.second;
            }
        found = false;
        return {};
    };

    bool found = false;
    // The fallback goes through the level's name, so a callerLevel without a name, such as 25,
    // ends as LOG_NONE.
    std::string level = value("loglevel", found);
    if (!found)
        level = callerLevel == LOG_PARENT ? "none" : TraceLevelName(callerLevel);
    config.globalLevel = ParseTraceLevel(level.c_str());
    config.format = value("logformat", found);
    // A missing key gives an empty string, which reads as 0 and so as "off" or "no limit".
    config.flush = ReadInt(value("flushbuffers", found)) != 0;
    config.withDate = ReadInt(value("filenamewithdate", found)) != 0;
    config.maxSize = ParseLogFileSize(value("maxlogfilesize", found));
    config.append = ReadInt(value("appendtologfile", found)) != 0;

    config.loggerLevels.clear();
    if (const std::vector<Line>* lines = section("loglevels"))
        for (const Line& l : *lines)
        {
            // Unlike in [Settings], a line without a key is skipped here and does not fail the
            // file.
            const size_t eq = l.text.find('=');
            if (eq == std::string::npos || eq == 0)
                continue;
            const std::string name = Trim(l.text.substr(0, eq));
            if (!name.empty())
                config.loggerLevels.emplace_back(name, ParseTraceLevel(Unquote(Trim(l.text.substr(eq + 1))).c_str()));
        }
    return true;
}
