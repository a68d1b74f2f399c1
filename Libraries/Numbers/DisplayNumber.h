// Numbers as the operator types and reads them: edits accept both "," and "." as the decimal
// separator whatever the language, and messages print their numbers with the language's separator
// (the module's number locale, DoubleFormat.h). Nothing here reads or changes the C run time's
// global locale.
#pragma once

#include <QString>

#include <initializer_list>

// The leading number of a typed text, as the C library's atof reads it, with "," or "." as the
// decimal separator: optional blanks and sign, digits with at most one separator, an optional
// exponent. 0 for an empty text or one that does not start with a number.
double ParseDisplayNumber(const QString& text);

// A message format with printf-style conversions of doubles ("%0.02f", "%01.1f", "%.0f", "%g",
// "%e") filled with the values in order, each printed with the display decimal separator; "%%" is
// a percent sign. Other conversions and conversions beyond the values stay as they are.
QString FormatDisplayMessage(const QString& format, std::initializer_list<double> values);
