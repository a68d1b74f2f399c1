/*
 * Turns a line format and the fields of one log call into a finished line, checks message formats
 * before printf sees them, and translates Qt date formats for strftime. The expansion walks the
 * format once, copies plain characters and hands each token to a lookup that appends the matching
 * field. Output passes through a bounded writer that cuts instead of overflowing, and the clock
 * text comes from a cache per thread.
 */
#include "TraceLineFormat.h"

#include "TraceLog.h"

#include "ProgramInfo.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
// Local date and time of the current second, formatted once per second and thread, and the
// milliseconds within that second: one reading of the wall clock, so that the times of the lines
// never go backwards within a second.
struct TimeText
{
    // No current time matches -1, so the first call in a thread fills both texts.
    time_t second = -1;
    int millisecond = 0;
    char date[16];
    char time[16];
};

const TimeText& CurrentTimeText()
{
    // Being per thread, the cache needs no lock. The returned reference stays valid in that
    // thread, but the next call overwrites what it shows.
    thread_local TimeText cached;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != cached.second)
    {
        tm local{};
        ::localtime_r(&now.tv_sec, &local);
        std::strftime(cached.date, sizeof cached.date, "%Y-%m-%d", &local);
        std::strftime(cached.time, sizeof cached.time, "%H:%M:%S:", &local);
        cached.second = now.tv_sec;
    }
    cached.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return cached;
}

// Appends to a caller's buffer and silently cuts what does not fit. The length never exceeds
// capacity - 1, which keeps a byte for the terminator; the capacity must therefore be at least 1.
class LineWriter
{
public:
    LineWriter(char* out, size_t capacity) : m_out(out), m_capacity(capacity) {}
    void Append(const char* text, size_t length)
    {
        const size_t room = m_capacity - 1 - m_length;
        if (length > room)
            length = room;
        std::memcpy(m_out + m_length, text, length);
        m_length += length;
    }
    void Append(const char* text)
    {
        if (text)
            Append(text, std::strlen(text));
    }
    void Append(char c) { Append(&c, 1); }
    template <typename... Args>
    void Print(const char* format, Args... args)
    {
        char buffer[32];
        const int n = std::snprintf(buffer, sizeof buffer, format, args...);
        // snprintf returns the length the full text would have had, so a longer result is limited
        // to the 31 characters really in the buffer.
        if (n > 0)
            Append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
    }
    size_t Finish()
    {
        m_out[m_length] = '\0';
        return m_length;
    }

private:
    char* m_out;
    size_t m_capacity;
    size_t m_length = 0;
};

// The token points into the format and is not terminated, so the lengths are compared before the
// bytes.
bool TokenIs(const char* token, size_t length, const char* name)
{
    return std::strlen(name) == length && std::memcmp(token, name, length) == 0;
}

void ExpandToken(LineWriter& w, const char* token, size_t length, const TraceLineFields& f)
{
    // An empty token comes from a "$" with no capital letter after it; the caller copies the
    // character that follows.
    if (length == 0)
        return;
    if (TokenIs(token, length, "MESSAGE"))
        w.Append(f.message);
    else if (TokenIs(token, length, "LEVEL"))
        w.Append(TraceLevelName(f.level));
    else if (TokenIs(token, length, "LINE"))
    {
        if (f.line >= 0)
            w.Print("%d", f.line);
    }
    else if (TokenIs(token, length, "FILE"))
        w.Append(f.file);
    else if (TokenIs(token, length, "DATE"))
        w.Append(CurrentTimeText().date);
    else if (TokenIs(token, length, "TIME"))
    {
        // The cached time ends with a colon, so 7 milliseconds after 12:34:56 gives
        // "12:34:56:007".
        const TimeText& now = CurrentTimeText();
        w.Append(now.time);
        w.Print("%03d", now.millisecond);
    }
    else if (TokenIs(token, length, "PROCESS"))
        w.Print("%d", Platform::CurrentProcessId());
    else if (TokenIs(token, length, "THREAD"))
        w.Print("0x%04lX", Platform::CurrentThreadId());
    else if (TokenIs(token, length, "LOGGER"))
        w.Append(f.logger);
    else
        w.Append(token, length);
}
} // namespace

// Steps through each conversion in printf's order: position, flags, width, precision, length,
// letter. For "%-8.3f" it skips "-", "8", "." and "3" and accepts "f". It looks at the format
// alone and cannot tell whether the arguments match it.
bool IsSafePrintfFormat(const char* format)
{
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // Optional argument position "n$".
        const char* q = p;
        // Digits here may be a position or a width, so a second pointer looks ahead. "%2$s" moves
        // past the "$", while "%10d" leaves the digits for the width step.
        while (*q >= '0' && *q <= '9')
            ++q;
        if (*q == '$' && q != p)
            p = q + 1;
        // The test for the end is needed because strchr also finds the terminating zero, which
        // would carry the pointer past the string.
        while (*p && std::strchr("-+ #0'I", *p))
            ++p;
        // Serves width and precision alike: plain digits, "*", or "*" with a position such as
        // "*2$".
        auto skipNumber = [&p] {
            if (*p == '*')
            {
                ++p;
                while (*p >= '0' && *p <= '9')
                    ++p;
                if (*p == '$')
                    ++p;
                return;
            }
            while (*p >= '0' && *p <= '9')
                ++p;
        };
        skipNumber();
        if (*p == '.')
        {
            ++p;
            skipNumber();
        }
        while (*p && std::strchr("hlLqjzZt", *p))
            ++p;
        if (!*p || !std::strchr("diouxXeEfFgGaAcspCSm", *p))
            return false; // unknown conversion, "%n", or a "%" at the end
    }
    return true;
}

// For "[$LEVEL] " the bracket is copied, the five letters up to "]" become the level name, and "]"
// itself is copied. Inserted text is not scanned again, so a "$" inside a message stays as it is.
size_t ExpandLineFormat(char* out, size_t capacity, const char* format, const TraceLineFields& fields)
{
    LineWriter w(out, capacity);
    const char* token = nullptr; // first letter of the pending token
    for (const char* p = format; *p; ++p)
    {
        if (!token)
        {
            if (*p == '$')
                token = p + 1;
            else
                w.Append(*p);
        }
        else if (*p >= 'A' && *p <= 'Z')
            continue;
        else
        {
            ExpandToken(w, token, static_cast<size_t>(p - token), fields);
            token = nullptr;
            w.Append(*p);
        }
    }
    // A token at the very end has no character to close it, so it is expanded here and reaches to
    // the terminator.
    if (token)
        ExpandToken(w, token, std::strlen(token), fields);
    return w.Finish();
}

// Works on runs of the same letter, whose length picks the pattern. "h:mm AP" becomes "%-I:%M %p":
// one h without padding on the 12-hour clock, two m, then the AM/PM mark.
std::string StrftimePattern(const QString& format)
{
    // Decided before the loop, since the AM/PM mark usually comes after the hours it affects.
    const bool twelveHours = format.contains(QLatin1String("ap"), Qt::CaseInsensitive);
    std::string out;
    for (int i = 0; i < format.size();)
    {
        const QChar c = format[i];
        int n = 1;
        while (i + n < format.size() && format[i + n] == c)
            ++n;
        const char* pattern = nullptr;
        switch (c.unicode())
        {
        // The "-" in "%-d" is a GNU extension that drops the leading zero, as a single letter does
        // in Qt.
        case 'd': pattern = n == 1 ? "%-d" : n == 2 ? "%d" : n == 3 ? "%a" : "%A"; break;
        case 'M': pattern = n == 1 ? "%-m" : n == 2 ? "%m" : n == 3 ? "%b" : "%B"; break;
        case 'y': pattern = n >= 4 ? "%Y" : "%y"; break;
        case 'h': pattern = twelveHours ? (n == 1 ? "%-I" : "%I") : (n == 1 ? "%-H" : "%H"); break;
        case 'H': pattern = n == 1 ? "%-H" : "%H"; break;
        case 'm': pattern = n == 1 ? "%-M" : "%M"; break;
        case 's': pattern = n == 1 ? "%-S" : "%S"; break;
        case 't': pattern = "%Z"; break;
        // strftime has no milliseconds. The empty pattern, unlike a null one, drops the letters
        // instead of copying them.
        case 'z': pattern = ""; break;
        case 'A':
        case 'a':
            if (i + 1 < format.size() && (format[i + 1] == QLatin1Char('P') || format[i + 1] == QLatin1Char('p')))
            {
                out += c == QLatin1Char('A') ? "%p" : "%P";
                i += 2;
                continue;
            }
            break;
        case '\'':
        {
            // Quoted text; two quotes stand for one.
            int j = i + 1;
            if (j < format.size() && format[j] == QLatin1Char('\''))
            {
                out += '\'';
                i += 2;
                continue;
            }
            for (; j < format.size(); ++j)
            {
                if (format[j] == QLatin1Char('\''))
                {
                    if (j + 1 < format.size() && format[j + 1] == QLatin1Char('\''))
                    {
                        out += '\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                // A percent sign is doubled so that strftime prints it instead of reading a
                // conversion.
                out += format[j] == QLatin1Char('%') ? std::string("%%") : QString(format[j]).toStdString();
            }
            // Without a closing quote j is already the size, so the index passes the end and the
            // outer loop stops.
            i = j + 1;
            continue;
        }
        // Percent signs are taken one at a time, so each one of a run is doubled.
        case '%': pattern = "%%"; n = 1; break;
        default: break;
        }
        if (pattern)
            out += pattern;
        else
            out += QString(n, c).toStdString();
        i += n;
    }
    return out;
}
