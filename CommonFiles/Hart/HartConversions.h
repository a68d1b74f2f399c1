// Byte-level conversions of the HART stack: bits, 24-bit integers, packed ASCII, the 3-byte float,
// hex dumps and the system's error texts. Used by the command fields, the frames and the pages.
#pragma once

#include "WinTypes.h"

#include <QString>

BOOL IsBitSet(int bit, BYTE value);
void SetBit(int bit, BYTE* value, BOOL on);
// (value AND mask of bits low..high) shifted right by low.
BYTE GetBits(int low, int high, BYTE value);
// Clears bits low..high, then ORs in value shifted left by low (the value is not masked).
void SetBits(int low, int high, BYTE* target, BYTE value);

DWORD Int24FromBytes(const BYTE* bytes);
void Int24ToBytes(DWORD value, BYTE* bytes);

// Four characters per three bytes; missing bytes count 0.
QString UnpackAscii(const BYTE* data, int length);
// Packs groups of four characters into three bytes; fails when the output would exceed size.
BOOL PackAscii(const QString& text, BYTE* out, int size);

// The 3-byte float: exponent byte, sign with the top 7 mantissa bits, the next 8 mantissa bits.
float Float24ToFloat(BYTE b0, BYTE b1, BYTE b2);
void FloatToFloat24(float value, BYTE* b0, BYTE* b1, BYTE* b2);

// Each byte as "%02X", followed by the separator when it is not 0; trailing separators removed.
QString FormatHex(const BYTE* data, int length, char separator);

// The system's message text for an error code, white space trimmed.
QString GetSystemErrorText(DWORD code);
