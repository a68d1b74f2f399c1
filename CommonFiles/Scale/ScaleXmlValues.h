// Values of the scale and symbol files: whole numbers, decimal numbers with a point, flags and
// colours as the files carry them, and the conversions of computed coordinates back to whole
// hundredths of a millimetre. Nothing here depends on the process's locale.
#pragma once

#include "WinTypes.h"

#include <QByteArray>
#include <QString>

#include <string_view>

class TiXmlElement;

namespace ScaleXml
{
// The attribute's text; a null text when the element or attribute is missing.
QString Text(const TiXmlElement* element, const char* name);
bool Has(const TiXmlElement* element, const char* name);

// Leading whole number of a text as C's atoi reads it (blanks, sign, digits; clamped to int);
// fallback when the text holds no number.
int ParseInt(std::string_view text, int fallback);
inline int ParseInt(const QByteArray& text, int fallback)
{
    return ParseInt(std::string_view(text.constData(), static_cast<size_t>(text.size())), fallback);
}
// Leading decimal number with a decimal point ("12.5", "1e3", "-.5"); fallback when the text holds
// none.
double ParseDouble(std::string_view text, double fallback);
inline double ParseDouble(const QByteArray& text, double fallback)
{
    return ParseDouble(std::string_view(text.constData(), static_cast<size_t>(text.size())), fallback);
}

// Integer attribute; fallback when it is missing or holds no number.
int Int(const TiXmlElement* element, const char* name, int fallback = 0);
// Decimal attribute read with a decimal point; fallback when missing, 0 when it holds no number.
double Double(const TiXmlElement* element, const char* name, double fallback = 0.0);
// "TRUE" in any letter case is true; anything else, or a missing attribute, is false.
bool Flag(const TiXmlElement* element, const char* name);

// "%f" with a decimal point: six decimals.
QByteArray FormatReal(double value);
const char* FlagText(bool value);
// "#rrggbb" in lower case.
QByteArray ColorText(COLORREF color);

// Whole number toward zero, clamped to int; 0 for a NaN.
int Trunc(double value);
// floor(value + 0.5), clamped to int; 0 for a NaN.
int RoundHalfUp(double value);
// Sum clamped to int.
int Add(long long a, long long b);
} // namespace ScaleXml
