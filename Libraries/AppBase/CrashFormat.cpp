/*
 * Formats text into a caller's buffer using only the stack. CrashFormatV walks the format once,
 * collects flags, width, precision and length into a Conversion, fetches the matching argument and
 * hands it to PutNumber or PutPadded. Both write through Output, which alone knows how much room
 * is left, so the other code needs no bounds checks. CrashFormat only wraps the argument list.
 */
#include "CrashFormat.h"

#include <cstdint>

namespace
{
class Output
{
public:
    Output(char* out, size_t size) : m_out(out), m_left(size) {}
    void Put(char c)
    {
        // The last byte is held back for the terminator: with size 4, three characters are stored
        // and later ones are dropped silently. With size 0 nothing is written at all.
        if (m_left > 1)
        {
            m_out[m_length++] = c;
            --m_left;
        }
    }
    void Repeat(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
    size_t Finish()
    {
        if (m_left > 0)
            m_out[m_length] = '\0';
        return m_length;
    }

private:
    char* m_out;
    size_t m_left;
    size_t m_length = 0;
};

struct Conversion
{
    bool left = false;
    bool zero = false;
    int width = 0;
    // -1 means no precision was given, which differs from a precision of 0, where %s prints
    // nothing.
    int precision = -1;
};

// Pads with spaces on either side; the zero flag has no effect on text and characters.
void PutPadded(Output& out, const Conversion& conversion, const char* text, int length)
{
    const int pad = conversion.width > length ? conversion.width - length : 0;
    if (!conversion.left)
        out.Repeat(' ', pad);
    for (int i = 0; i < length; ++i)
        out.Put(text[i]);
    if (conversion.left)
        out.Repeat(' ', pad);
}

void PutNumber(Output& out, const Conversion& conversion, unsigned long long value, bool negative, unsigned base,
               bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The digits come out lowest first and are printed backwards. 24 places are enough because the
    // largest 64-bit value has 20 decimal digits.
    char reversed[24];
    int count = 0;
    do
    {
        reversed[count++] = digits[value % base];
        value /= base;
    } while (value != 0);
    const int length = count + (negative ? 1 : 0);
    const int pad = conversion.width > length ? conversion.width - length : 0;
    // Spaces go before the sign but zeros after it: -42 prints as "  -42" with %5d and as "-0042"
    // with %05d. Left alignment wins over the zero flag.
    if (!conversion.left && !conversion.zero)
        out.Repeat(' ', pad);
    if (negative)
        out.Put('-');
    if (!conversion.left && conversion.zero)
        out.Repeat('0', pad);
    while (count > 0)
        out.Put(reversed[--count]);
    if (conversion.left)
        out.Repeat(' ', pad);
}
} // namespace

size_t CrashFormatV(char* out, size_t size, const char* format, va_list args)
{
    Output o(out, size);
    if (!format)
        return o.Finish();
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
        {
            o.Put(*p);
            continue;
        }
        const char* start = p++;
        Conversion conversion;
        // The flags may come in any order and be repeated. A 0 is taken as a flag only here, so in
        // %10d the 0 belongs to the width.
        for (;; ++p)
        {
            if (*p == '-')
                conversion.left = true;
            else if (*p == '0')
                conversion.zero = true;
            else
                break;
        }
        if (*p == '*')
        {
            conversion.width = va_arg(args, int);
            // As in printf, a negative width argument means left alignment: -8 acts like the flag
            // "-" with width 8.
            if (conversion.width < 0)
            {
                conversion.left = true;
                conversion.width = -conversion.width;
            }
            ++p;
        }
        else
            while (*p >= '0' && *p <= '9')
                conversion.width = conversion.width * 10 + (*p++ - '0');
        if (*p == '.')
        {
            ++p;
            conversion.precision = 0;
            if (*p == '*')
            {
                // A negative precision argument stays negative and so counts as no limit.
                conversion.precision = va_arg(args, int);
                ++p;
            }
            else
                while (*p >= '0' && *p <= '9')
                    conversion.precision = conversion.precision * 10 + (*p++ - '0');
        }
        int longs = 0; // -1 h, -2 hh, 1 l, 2 ll, 3 z
        if (*p == 'h')
        {
            longs = p[1] == 'h' ? -2 : -1;
            p += longs == -2 ? 2 : 1;
        }
        else if (*p == 'l')
        {
            longs = p[1] == 'l' ? 2 : 1;
            p += longs;
        }
        else if (*p == 'z')
        {
            longs = 3;
            ++p;
        }
        switch (*p)
        {
        case 'd':
        case 'i':
        {
            long long v;
            if (longs == 2)
                v = va_arg(args, long long);
            else if (longs == 1 || longs == 3)
                v = va_arg(args, long);
            else
                v = va_arg(args, int);
            // Variadic arguments shorter than int arrive promoted to int, so they are fetched as
            // int and narrowed afterwards: 200 with %hhd prints -56.
            if (longs == -1)
                v = static_cast<short>(v);
            else if (longs == -2)
                v = static_cast<signed char>(v);
            const bool negative = v < 0;
            // The negation is done in unsigned arithmetic because the smallest long long has no
            // positive counterpart, and negating it as signed would overflow.
            const unsigned long long magnitude =
                negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
            PutNumber(o, conversion, magnitude, negative, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        {
            unsigned long long v;
            if (longs == 2)
                v = va_arg(args, unsigned long long);
            else if (longs == 1 || longs == 3)
                v = va_arg(args, unsigned long);
            else
                v = va_arg(args, unsigned int);
            // Narrowing drops the bits that sign extension added: a signed char of -1 passed to
            // %hhx prints ff, not ffffffff.
            if (longs == -1)
                v = static_cast<unsigned short>(v);
            else if (longs == -2)
                v = static_cast<unsigned char>(v);
            PutNumber(o, conversion, v, false, *p == 'u' ? 10 : 16, *p == 'X');
            break;
        }
        case 'c':
        {
            const char c = static_cast<char>(va_arg(args, int));
            PutPadded(o, conversion, &c, 1);
            break;
        }
        case 's':
        {
            const char* text = va_arg(args, const char*);
            if (!text)
                text = "(null)";
            int length = 0;
            while (text[length] && (conversion.precision < 0 || length < conversion.precision))
                ++length;
            PutPadded(o, conversion, text, length);
            break;
        }
        case '%':
            o.Put('%');
            break;
        default:
            // Not a conversion this formatter knows: the text stands as it is.
            for (const char* q = start; q <= p && *q; ++q)
                o.Put(*q);
            // The format ended inside a conversion, as in "50%". Leaving here keeps the loop's ++p
            // from stepping past the terminator.
            if (!*p)
                return o.Finish();
            break;
        }
    }
    return o.Finish();
}

size_t CrashFormat(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t length = CrashFormatV(out, size, format, args);
    va_end(args);
    return length;
}

void CrashCopyText(char* out, size_t capacity, const char* text)
{
    if (capacity == 0)
        return;
    // i + 1 < capacity keeps a place for the terminator: capacity 4 takes at most three
    // characters.
    size_t i = 0;
    if (text)
        for (; i + 1 < capacity && text[i]; ++i)
            out[i] = text[i];
    out[i] = '\0';
}
