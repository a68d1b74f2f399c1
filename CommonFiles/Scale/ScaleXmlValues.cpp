/*
 * Converts between XML attribute texts and numbers, flags and colours, and does the integer
 * arithmetic for scale coordinates. The readers fetch an attribute and pass it to ParseInt or
 * ParseDouble, which accept leading blanks and ignore whatever follows the number. Integer results
 * saturate at the int limits instead of overflowing.
 */
#include "ScaleXmlValues.h"

#include "XmlText.h"

#include <tinyxml.h>

#include <charconv>
#include <climits>
#include <cmath>

namespace ScaleXml
{
namespace
{
const char* SkipBlanks(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    return p;
}

int ClampToInt(double value)
{
    // NaN fails both comparisons below, and casting it or an out-of-range value to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}
} // namespace

QString Text(const TiXmlElement* element, const char* name)
{
    return Platform::XmlAttributeText(element, name);
}

bool Has(const TiXmlElement* element, const char* name)
{
    return element && element->Attribute(name);
}

int ParseInt(std::string_view text, int fallback)
{
    const char* end = text.data() + text.size();
    const char* p = SkipBlanks(text.data(), end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end || *p < '0' || *p > '9')
        return fallback;
    // Digits beyond the int range are still consumed but no longer added, so value cannot
    // overflow: "99999999999" stops at 9999999999 and gives INT_MAX. " -12abc" gives -12.
    long long value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (*p - '0');
    value = negative ? -value : value;
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

double ParseDouble(std::string_view text, double fallback)
{
    const char* end = text.data() + text.size();
    const char* p = SkipBlanks(text.data(), end);
    bool negative = false;
    // The sign is taken by hand because from_chars accepts no leading plus.
    if (p < end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
        // A second sign is no number ("+-1").
        if (p < end && (*p == '+' || *p == '-'))
            return fallback;
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument || result.ptr == p)
        return fallback;
    if (result.ec == std::errc::result_out_of_range)
    {
        // Out of range: as the C library, an infinity or zero of the text's sign.
        const std::string digits(p, result.ptr);
        value = std::strtod(digits.c_str(), nullptr);
    }
    return negative ? -value : value;
}

int Int(const TiXmlElement* element, const char* name, int fallback)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? ParseInt(std::string_view(value), fallback) : fallback;
}

double Double(const TiXmlElement* element, const char* name, double fallback)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    // The fallback serves a missing attribute only; a text that is no number gives 0.0, unlike in
    // Int.
    return value ? ParseDouble(std::string_view(value), 0.0) : fallback;
}

bool Flag(const TiXmlElement* element, const char* name)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return value && qstricmp(value, "TRUE") == 0;
}

QByteArray FormatReal(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Six decimals with a dot in every locale: 0.1 gives "0.100000".
    return QByteArray::number(value, 'f', 6);
}

const char* FlagText(bool value)
{
    return value ? "TRUE" : "FALSE";
}

QByteArray ColorText(COLORREF color)
{
    // Room for '#', six hex digits and the terminator; RGB(210, 224, 255) gives "#d2e0ff".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color));
    return QByteArray(text);
}

int Trunc(double value)
{
    return ClampToInt(std::trunc(value));
}

int RoundHalfUp(double value)
{
    // 2.5 gives 3 and -2.5 gives -2.
    return ClampToInt(std::floor(value + 0.5));
}

int Add(long long a, long long b)
{
    // Summed as long long, so two int values cannot overflow before the limits are applied.
    const long long sum = a + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}
} // namespace ScaleXml
