/*
 * Turns doubles into the shortest decimal text that reads back unchanged, and file text into
 * numbers, either strictly as one whole value or leniently from its start only. Both readers of
 * doubles go through ParseDecimal: the strict one demands that the number reaches the end of the
 * trimmed text, the lenient one ignores what follows. The conversions use std::to_chars and
 * std::from_chars, so the program's locale has no influence on the decimal point.
 */
#include "FileNumber.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* SkipBlanks(const char* text)
{
    while (IsBlank(*text))
        ++text;
    return text;
}

// The end of the text without trailing blanks.
const char* TrimmedEnd(const char* begin)
{
    const char* end = begin + std::strlen(begin);
    while (end > begin && IsBlank(end[-1]))
        --end;
    return end;
}

// Parses the longest decimal number at the start of [begin, end); a leading '+' is allowed, hex and
// the words inf and nan are not. Returns the end of the number, or nullptr without one.
const char* ParseDecimal(const char* begin, const char* end, double& value)
{
    if (begin < end && *begin == '+')
    {
        // std::from_chars takes no leading '+', so it is skipped here; without the next check
        // "+-5" would read as -5.
        ++begin;
        if (begin < end && *begin == '-')
            return nullptr;
    }
    if (begin >= end)
        return nullptr;
    // The character after an optional '-' must be a digit or a point; std::from_chars itself would
    // accept "inf" and "nan".
    const char first = *begin == '-' && begin + 1 < end ? begin[1] : *begin;
    if (!(first >= '0' && first <= '9') && first != '.')
        return nullptr;
    double parsed = 0.0;
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(parsed))
        return nullptr;
    value = parsed;
    return result.ptr;
}
} // namespace

int FormatFileNumber(double value, char* buffer)
{
    if (!std::isfinite(value))
        value = 0.0;
    // Two characters stay free for the ".0" below; the longest shortest form, as
    // "-2.2250738585072014e-308", needs 24.
    char* const end = std::to_chars(buffer, buffer + kFileNumberBufferSize - 2, value).ptr;
    int length = static_cast<int>(end - buffer);
    // Whole numbers keep one decimal, as the older files have them.
    if (!std::memchr(buffer, '.', static_cast<size_t>(length)) && !std::memchr(buffer, 'e', static_cast<size_t>(length)))
    {
        // 20 arrives as "20" and becomes "20.0"; 100000 arrives as the shorter "1e+05" and stays
        // so.
        buffer[length++] = '.';
        buffer[length++] = '0';
    }
    return length;
}

QByteArray FormatFileNumber(double value)
{
    char buffer[kFileNumberBufferSize];
    return QByteArray(buffer, FormatFileNumber(value, buffer));
}

bool ParseFileNumber(const char* text, double& value)
{
    if (!text)
        return false;
    const char* begin = SkipBlanks(text);
    const char* end = TrimmedEnd(begin);
    double parsed = 0.0;
    // A local target, since ParseDecimal succeeds on "12 mA" and value must stay unchanged then.
    const char* stop = ParseDecimal(begin, end, parsed);
    if (!stop || stop != end)
        return false;
    value = parsed;
    return true;
}

bool ParseFileInt(const char* text, long long minimum, long long maximum, long long& value)
{
    if (!text)
        return false;
    const char* begin = SkipBlanks(text);
    const char* end = TrimmedEnd(begin);
    if (begin < end && *begin == '+')
        ++begin;
    long long parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, 10);
    if (result.ec != std::errc() || result.ptr != end || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

bool LeadingFileInt(const char* text, int& value)
{
    value = 0;
    if (!text)
        return false;
    text = SkipBlanks(text);
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    long long n = 0;
    // Digits past INT_MAX are skipped, so n cannot overflow: "99999999999" stops at 9999999999 and
    // is clamped below.
    for (; *text >= '0' && *text <= '9'; ++text)
        if (n <= INT_MAX)
            n = n * 10 + (*text - '0');
    n = negative ? -n : n;
    value = static_cast<int>(n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n);
    return true;
}

bool LeadingFileNumber(const char* text, double& value)
{
    value = 0.0;
    if (!text)
        return false;
    const char* begin = SkipBlanks(text);
    return ParseDecimal(begin, begin + std::strlen(begin), value) != nullptr;
}
