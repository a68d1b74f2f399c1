/*
 * Scans the format once from left to right, copying plain text and putting the next value in place
 * of each field, whose own width and type are ignored.
 */
#include "FillText.h"

QString FillText(const QString& format, const QStringList& values)
{
    QString text;
    text.reserve(format.size() + 32);
    int next = 0;
    for (int i = 0; i < format.size(); ++i)
    {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || i + 1 >= format.size())
        {
            text += c;
            continue;
        }
        if (format[i + 1] == QLatin1Char('%'))
        {
            text += c;
            ++i;
            continue;
        }
        // A field: flags, width and precision up to its conversion letter.
        int end = i + 1;
        while (end < format.size() && !format[end].isLetter())
            ++end;
        if (end >= format.size())
        {
            // No letter follows, so "50% " keeps its tail unchanged.
            text += format.mid(i);
            break;
        }
        // Length modifiers before the conversion ("%ld", "%lld").
        while (end + 1 < format.size() && (format[end] == QLatin1Char('l') || format[end] == QLatin1Char('h')) &&
               format[end + 1].isLetter())
            ++end;
        if (next < values.size())
            text += values[next];
        // Fields are counted past the last value too, so "%s-%d" with only "A" gives "A-".
        ++next;
        i = end;
    }
    return text;
}
