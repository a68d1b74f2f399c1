/*
 * Converts between Windows-1252 bytes, UTF-8 bytes and QString, without shared state. Both
 * Windows-1252 directions use the one table of 32 code points, read by index when decoding and
 * searched when encoding. Legacy text is first tested by IsValidUtf8 and goes through
 * DecodeWindows1252 only when that test fails.
 */
#include "CodePage.h"

#include <QStringDecoder>

namespace Platform
{
namespace
{
// Code points of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
    {
        // Where char is signed, byte 0x80 would be negative and miss the range test. As unsigned
        // it gives index 0, U+20AC.
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(kHighControls[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text)
    {
        const char16_t u = c.unicode();
        char byte = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            byte = static_cast<char>(u);
        else
            for (int i = 0; i < 32; ++i)
                if (kHighControls[i] == u)
                {
                    byte = static_cast<char>(0x80 + i);
                    break;
                }
        *out++ = byte;
    }
    return bytes;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    // Checked in place (no decoding): large files are mostly ASCII. Overlong forms, surrogates and
    // code points above U+10FFFF are not UTF-8.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end)
    {
        const unsigned char c = *p;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        // The lead byte fixes the length and narrows the second byte where needed: E0 80 80
        // (overlong) fails on low = 0xA0, ED A0 80 (a surrogate) on high = 0x9F. C0, C1 and F5
        // upwards are no lead bytes at all.
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        }
        else
            return false;
        // The length test must come first: for a lone C3 at the end, end - p is 1, less than 2,
        // and p[1] is not read.
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += length;
    }
    return true;
}

// Decides for the text as a whole: a single invalid sequence makes all of it read as Windows-1252.
// The lone byte FC becomes C3 BC, while C3 BC stays as it is.
QByteArray LegacyTextToUtf8(const QByteArray& bytes)
{
    return IsValidUtf8(bytes) ? bytes : DecodeWindows1252(bytes).toUtf8();
}

QString DecodeUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error in this call instead of holding it
    // back for a next one.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString DecodeUtf8(const QByteArray& bytes) { return DecodeUtf8(QByteArrayView(bytes)); }

QString DecodeUtf8(const char* text) { return text ? DecodeUtf8(QByteArrayView(text)) : QString(); }
} // namespace Platform
