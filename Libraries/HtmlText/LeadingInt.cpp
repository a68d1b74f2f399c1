/*
 * Reads a leading integer in one pass over the text, accumulating in 64 bits and narrowing to int
 * only at the end.
 */
#include "LeadingInt.h"

#include <algorithm>
#include <climits>

int ParseLeadingInt(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    // The cap at 2^31 after each digit keeps long digit runs from overflowing; negated it is
    // exactly INT_MIN, while the positive value is clamped to INT_MAX.
    for (; i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - '0'), 1LL << 31);
    return static_cast<int>(std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX));
}
