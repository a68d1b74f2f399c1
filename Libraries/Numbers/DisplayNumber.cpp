/*
 * Converts numbers between the texts an operator sees and doubles. Parsing copies the accepted
 * characters into a text with a point and lets Qt's C locale convert it. Formatting walks the
 * message, has QString::asprintf print one double at a time and puts in the separator from
 * GetDecimalSeparator, read once so that a message cannot mix two.
 */
#include "DisplayNumber.h"

#include "DoubleFormat.h"

#include <QLocale>


double ParseDisplayNumber(const QString& text)
{
    // The longest leading part that forms a number, rewritten with a point.
    QString number;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        number += text[i++];
    bool digits = false;
    bool separator = false;
    for (; i < n; ++i)
    {
        const QChar c = text[i];
        // QChar::isDigit also accepts the decimal digits of other scripts; the bound keeps to
        // ASCII.
        if (c.isDigit() && c.unicode() < 128)
        {
            number += c;
            digits = true;
        }
        else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !separator)
        {
            // A second separator ends the number, so "1.234,5" gives 1.234.
            number += QLatin1Char('.');
            separator = true;
        }
        else
            break;
    }
    if (!digits)
        return 0.0;
    // An exponent counts only when digits follow it.
    if (i + 1 < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E')))
    {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))
            exponent += text[j++];
        // In "5e+" no digit follows the sign, j stays at first and the exponent is dropped,
        // leaving 5.
        const qsizetype first = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            exponent += text[j++];
        if (j > first)
            number += exponent;
    }
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    bool ok = false;
    // An exponent beyond the double range, as in "1e999", clears ok, so the result is 0 and not
    // infinity.
    const double value = QLocale::c().toDouble(number, &ok);
    return ok ? value : 0.0;
}

QString FormatDisplayMessage(const QString& format, std::initializer_list<double> values)
{
    const QChar separator = GetDecimalSeparator();
    auto next = values.begin();
    QString result;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i)
    {
        if (format[i] != QLatin1Char('%'))
        {
            result += format[i];
            continue;
        }
        if (i + 1 < n && format[i + 1] == QLatin1Char('%'))
        {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        // Flags, width and precision, then the conversion letter.
        qsizetype j = i + 1;
        while (j < n && QStringLiteral("-+ #0123456789.").contains(format[j]))
            ++j;
        const bool floating = j < n && QStringLiteral("fFgGeE").contains(format[j]);
        // Only the percent sign is copied here; the loop then copies the rest as plain text, so
        // "%d" comes out unchanged and uses up no value.
        if (!floating || next == values.end() || j - i > 12)
        {
            result += format[i];
            continue;
        }
        const QByteArray conversion = format.mid(i, j - i + 1).toLatin1();
        // Qt prints in the "C" locale whatever the process's locale: its point becomes the
        // display separator.
        QString printed = QString::asprintf(conversion.constData(), *next++);
        if (separator != QLatin1Char('.'))
            printed.replace(QLatin1Char('.'), separator);
        result += printed;
        // j is the conversion letter; the loop's own increment steps past it.
        i = j;
    }
    return result;
}
