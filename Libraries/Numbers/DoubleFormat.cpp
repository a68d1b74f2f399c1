#include "DoubleFormat.h"

#include <QLocale>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
// Decimal separator of the module's display texts.
std::atomic<char16_t> g_decimalSeparator{u'.'};

// Room for every finite double with up to ten decimals: 309 integer digits, sign, point, decimals.
constexpr int kTextSize = 352;
// Decimals of the display form.
constexpr int kDisplayDecimals = 10;

// 10^n built by repeated multiplication, as the rounding rules expect; stops once it is infinite.
double PowerOfTen(int n)
{
    double p = 1.0;
    for (int i = 0; i < n && !std::isinf(p); ++i)
        p *= 10.0;
    return p;
}

// Writes the value with exactly the given number of decimals and a point as separator, the same
// text as printf's "%.<decimals>f" in the "C" locale (both print the exact binary value rounded
// half to even), but independent of any locale. Returns the length; the text is not terminated.
int PrintFixed(char* text, double value, int decimals)
{
    const auto result = std::to_chars(text, text + kTextSize, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? static_cast<int>(result.ptr - text) : 0;
}

// FormatSignificant into a buffer with a point as separator. Returns the length.
int FormatSignificantText(double value, int digits, bool trim, char* text)
{
    const double rounded = RoundSignificant(value, digits);
    const char* special = nullptr;
    if (std::isnan(rounded))
        special = "NaN";
    else if (std::isinf(rounded))
        special = rounded < 0 ? "-INF" : "INF";
    if (special)
    {
        const int n = static_cast<int>(std::strlen(special));
        std::memcpy(text, special, n);
        return n;
    }
    int n = PrintFixed(text, rounded, kDisplayDecimals);
    while (n > 0 && text[n - 1] == '0')
        --n;
    if (n > 0 && (text[n - 1] < '0' || text[n - 1] > '9'))
    {
        if (trim)
            --n;
        else
            text[n++] = '0';
    }
    return n;
}

// Number of characters after the point; 0 when there is none.
int DecimalsOf(const char* text, int length)
{
    const void* point = std::memchr(text, '.', length);
    return point ? length - static_cast<int>(static_cast<const char*>(point) - text) - 1 : 0;
}

QString ToQString(const char* text, int length, QChar separator)
{
    QString result = QString::fromLatin1(text, length);
    if (separator != QLatin1Char('.'))
    {
        const qsizetype point = result.indexOf(QLatin1Char('.'));
        if (point >= 0)
            result[point] = separator;
    }
    return result;
}
} // namespace

void SetNumberLocale(const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    SetDecimalSeparator(point.isEmpty() ? QChar(u'.') : point.front());
}

void SetDecimalSeparator(QChar separator)
{
    g_decimalSeparator.store(separator.unicode(), std::memory_order_relaxed);
}

QChar GetDecimalSeparator()
{
    return QChar(g_decimalSeparator.load(std::memory_order_relaxed));
}

double RoundSignificant(double value, int digits)
{
    // A double holds at most 17 significant digits: more cannot be rounded away, and their power
    // of ten would leave the double range.
    if (digits < 1 || digits > 17)
        return value;
    if (value == 0.0)
        return 0.0;
    if (std::isinf(value) || std::isnan(value))
        return value;
    const double sign = value < 0 ? -1.0 : 1.0;
    double v = std::fabs(value);
    const double p = PowerOfTen(digits - 1);
    int exponent = 0;
    while (v < p)
    {
        v *= 10.0;
        ++exponent;
    }
    while (v > 10.0 * p)
    {
        v /= 10.0;
        --exponent;
    }
    // The addend lies a hair above a half, so that values stored just below a half round up.
    const double whole = std::floor(v + 0.5000000000001);
    double scale = 1.0;
    for (; exponent < 0; ++exponent)
        scale *= 10.0;
    for (; exponent > 0; --exponent)
        scale /= 10.0;
    return whole * scale * sign;
}

QString FormatSignificant(double value, int digits, bool trim)
{
    char text[kTextSize];
    const int n = FormatSignificantText(value, digits, trim, text);
    return ToQString(text, n, GetDecimalSeparator());
}

QString FormatSignificantPoint(double value, int digits, bool trim)
{
    char text[kTextSize];
    const int n = FormatSignificantText(value, digits, trim, text);
    return QString::fromLatin1(text, n);
}

double SignificantStep(double value, int digits)
{
    if (digits < 1 || value == 0.0 || std::isinf(value) || std::isnan(value))
        return 0.0;
    const double f = std::fabs(value) / PowerOfTen(digits - 1);
    double r = 1.0;
    while (r > f)
        r /= 10.0;
    while (10.0 * r < f)
        r *= 10.0;
    return r;
}

bool IsNearlyEqual(double a, double b)
{
    const double tolerance = std::fmax(std::fabs(a), std::fabs(b)) / 1000.0;
    return IsEqualWithin(a, b, tolerance);
}

bool IsEqualWithin(double a, double b, double tolerance)
{
    // Every comparison with a NaN is false.
    return std::fabs(a - b) <= tolerance;
}

int CDoubleFormat::AddValue(double value, int digits, bool force, bool trim)
{
    char text[kTextSize];
    const int n = FormatSignificantText(value, digits, trim, text);
    const int decimals = DecimalsOf(text, n);
    if (force || m_decimals < decimals)
        m_decimals = decimals;
    return decimals;
}

QString CDoubleFormat::Format(double value) const
{
    char text[kTextSize];
    const int n = PrintFixed(text, value, m_decimals);
    return ToQString(text, n, GetDecimalSeparator());
}
