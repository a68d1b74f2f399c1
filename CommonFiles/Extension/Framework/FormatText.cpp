/*
 * Fills printf-style templates with ready-made strings and reads the leading integer of a text.
 * Both functions scan once from left to right and share no state, and input that runs short yields
 * empty text or 0 instead of an error.
 */
#include "FormatText.h"

#include <algorithm>

QString FormatText(const QString& format, const QStringList& arguments)
{
    static const QString conversions = QStringLiteral("sdiuxXfFeEgGc");
    static const QString flags = QStringLiteral("-+ #0123456789.lh");
    QString out;
    out.reserve(format.size() + 32);
    int next = 0;
    for (int i = 0; i < format.size(); ++i)
    {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= format.size())
        {
            out += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%'))
        {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < format.size() && flags.contains(format.at(j)))
            ++j;
        // The flags, width and precision skipped above have no effect: "%.01f" with the argument
        // "2.50" gives "2.50". Without a known conversion letter only the "%" is copied, and the
        // scan resumes right after it.
        if (j < format.size() && conversions.contains(format.at(j)))
        {
            if (next < arguments.size())
                out += arguments.at(next);
            ++next;
            i = j;
        }
        else
            out += c;
    }
    return out;
}

int TextToInt(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i)
    {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Capping at 2^31 after each digit keeps a long digit string from overflowing, yet leaves
        // room for -2147483648; the final clamp turns +2^31 into 2147483647.
        if (value > 0x80000000LL)
            value = 0x80000000LL;
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}
