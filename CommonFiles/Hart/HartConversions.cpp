/*
 * Translates between raw bytes and bits, integers, text and floats, with no shared state, so the
 * functions can be called in any order. Numbers of several bytes have their high byte first. The
 * bit and text functions turn away null pointers, but the 24-bit integer and float ones do not
 * check theirs: the caller must supply room for three bytes.
 */
#include "HartConversions.h"

#include "SerialPort.h"

#include <cstdio>
#include <cstring>

BOOL IsBitSet(int bit, BYTE value) { return (bit >= 0 && bit < 8 && (value & (1u << bit))) ? TRUE : FALSE; }

void SetBit(int bit, BYTE* value, BOOL on)
{
    if (!value || bit < 0 || bit > 7)
        return;
    if (on)
        *value = static_cast<BYTE>(*value | (1u << bit));
    else
        *value = static_cast<BYTE>(*value & ~(1u << bit));
}

namespace
{
// Bounds outside 0 to 7 are clamped, and low above high gives an empty mask. Bits 2 to 5 give
// 0x3C.
unsigned BitMask(int low, int high)
{
    if (low < 0)
        low = 0;
    if (high > 7)
        high = 7;
    unsigned mask = 0;
    for (int b = low; b <= high; ++b)
        mask |= 1u << b;
    return mask;
}
} // namespace

// Bits 2 to 5 of 0xB4: masking leaves 0x34, and the shift gives 0x0D.
BYTE GetBits(int low, int high, BYTE value)
{
    if (low < 0 || low > 7)
        return 0;
    return static_cast<BYTE>((value & BitMask(low, high)) >> low);
}

// A value too wide for its field also sets bits above high: 0x1F put into bits 0 to 3 of a zero
// byte leaves 0x1F.
void SetBits(int low, int high, BYTE* target, BYTE value)
{
    if (!target || low < 0 || low > 7)
        return;
    *target = static_cast<BYTE>((*target & ~BitMask(low, high)) | (static_cast<unsigned>(value) << low));
}

DWORD Int24FromBytes(const BYTE* b) { return static_cast<DWORD>(b[0]) * 65536u + b[1] * 256u + b[2]; }

// Bits above the 24th are dropped: 0x01234567 is stored as 23 45 67.
void Int24ToBytes(DWORD value, BYTE* b)
{
    b[0] = static_cast<BYTE>((value >> 16) & 0xFF);
    b[1] = static_cast<BYTE>((value >> 8) & 0xFF);
    b[2] = static_cast<BYTE>(value & 0xFF);
}

QString UnpackAscii(const BYTE* data, int length)
{
    QString text;
    if (!data || length <= 0)
        return text;
    text.reserve((length + 2) / 3 * 4);
    for (int i = 0; i < length; i += 3)
    {
        const BYTE b0 = data[i];
        const BYTE b1 = i + 1 < length ? data[i + 1] : 0;
        const BYTE b2 = i + 2 < length ? data[i + 2] : 0;
        const BYTE codes[4] = {static_cast<BYTE>(b0 >> 2), static_cast<BYTE>(((b0 & 3) << 4) | (b1 >> 4)),
                               static_cast<BYTE>(((b1 & 15) << 2) | (b2 >> 6)), static_cast<BYTE>(b2 & 63)};
        // Codes with bit 5 set are already ASCII (0x31 is '1'); the others move up by 0x40, so 1
        // becomes 'A' and a padding 0 becomes '@'.
        for (BYTE c : codes)
            text += QChar((c & 0x20) ? c : c + 0x40);
    }
    return text;
}

BOOL PackAscii(const QString& text, BYTE* out, int size)
{
    if (!out)
        return FALSE;
    const int groups = (static_cast<int>(text.size()) + 3) / 4;
    // Checked before anything is written, so a failure leaves out untouched. Five characters make
    // two groups and need 6 bytes.
    if (groups * 3 > size)
        return FALSE;
    for (int g = 0; g < groups; ++g)
    {
        unsigned c[4];
        for (int k = 0; k < 4; ++k)
        {
            const int idx = g * 4 + k;
            // Keeps six bits, so lower case is lost: 'a' (0x61) becomes 0x21 and unpacks as '!'.
            c[k] = idx < text.size() ? (text.at(idx).unicode() & 0x3F) : 0;
        }
        out[g * 3] = static_cast<BYTE>((c[0] << 2) | (c[1] >> 4));
        out[g * 3 + 1] = static_cast<BYTE>((c[1] << 4) | (c[2] >> 2));
        out[g * 3 + 2] = static_cast<BYTE>((c[2] << 6) | c[3]);
    }
    return TRUE;
}

float Float24ToFloat(BYTE b0, BYTE b1, BYTE b2)
{
    // The bytes 80 A0 00 give 0xC0200000, which is -2.5; the lowest 8 mantissa bits are 0.
    const uint32_t bits = (static_cast<uint32_t>(b1 & 0x80) << 24) | (static_cast<uint32_t>(b0) << 23) |
                          (static_cast<uint32_t>(b1 & 0x7F) << 16) | (static_cast<uint32_t>(b2) << 8);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The lowest 8 mantissa bits are cut off, not rounded: 0.1 (0x3DCCCCCD) becomes 7B 4C CC and reads
// back slightly smaller.
void FloatToFloat24(float value, BYTE* b0, BYTE* b1, BYTE* b2)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *b0 = static_cast<BYTE>((bits >> 23) & 0xFF);
    *b1 = static_cast<BYTE>(((bits >> 24) & 0x80) | ((bits >> 16) & 0x7F));
    *b2 = static_cast<BYTE>((bits >> 8) & 0xFF);
}

QString FormatHex(const BYTE* data, int length, char separator)
{
    QString text;
    if (!data || length <= 0)
        return text;
    text.reserve(length * 3);
    char buf[4];
    for (int i = 0; i < length; ++i)
    {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        text += QLatin1String(buf);
        if (separator)
            text += QLatin1Char(separator);
    }
    while (separator && text.endsWith(QLatin1Char(separator)))
        text.chop(1);
    return text;
}

QString GetSystemErrorText(DWORD code) { return Platform::SystemErrorText(static_cast<int>(code)); }
