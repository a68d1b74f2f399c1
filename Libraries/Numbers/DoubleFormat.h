// Display and file forms of measured and calculated values: rounding to significant digits, short
// decimal texts, comparison with a tolerance and a common number of decimals for a column of values.
//
// Display texts use the decimal separator of the module's number locale ('.' until the application
// sets its language with SetNumberLocale); file, XML and SQL texts go through FormatSignificantPoint,
// which always writes a point. Nothing here reads or changes the C run time's global locale.
#pragma once

#include <QChar>
#include <QString>

class QLocale;

// Decimal separator of this module's display texts, taken from the locale of its language.
void SetNumberLocale(const QLocale& locale);
void SetDecimalSeparator(QChar separator);
QChar GetDecimalSeparator();

// The value rounded to the given number of significant digits (halves away from zero); a number of
// digits below 1 or above 17 (more than a double holds) leaves the value unchanged.
double RoundSignificant(double value, int digits);

// The rounded value as a decimal text with at most ten decimals and no trailing zeros; without trim a
// whole number keeps one decimal ("12.0"), with trim it has no separator ("12"). A NaN gives "NaN",
// infinities "INF" and "-INF".
QString FormatSignificant(double value, int digits, bool trim);
// FormatSignificant with a point as decimal separator whatever the number locale.
QString FormatSignificantPoint(double value, int digits, bool trim);

// Place value (a power of ten) of the last of the given significant digits of the value; 0 for a
// number of digits below 1, a value of 0, an infinity or a NaN.
double SignificantStep(double value, int digits);

// True when a and b differ by at most 1/1000 of the larger magnitude.
bool IsNearlyEqual(double a, double b);
// True when |a - b| <= tolerance; false when any of them is a NaN.
bool IsEqualWithin(double a, double b, double tolerance);

// Finds the common number of decimals of a column of values and prints each value with it.
class CDoubleFormat
{
public:
    // Decimals of FormatSignificant(value, digits, trim); widens the remembered number to them, or
    // with force sets it to them. Returns the decimals of this value.
    int AddValue(double value, int digits, bool force, bool trim);
    int GetDecimals() const { return m_decimals; }
    // The value with exactly the remembered number of decimals.
    QString Format(double value) const;

private:
    int m_decimals = 0;
};
