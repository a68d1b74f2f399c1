#include "ScaleDivisionCalculator.h"

#include "ScaleXmlValues.h"

#include <QMap>

#include <cmath>
#include <cstdint>

namespace
{
constexpr double kMultipliers[CScaleDivisionCalculator::kSeriesCount] = {1, 2, 2.5, 5, 10, 20, 25, 50};
constexpr double kWholeEpsilon = 1e-7;
constexpr int kMaxValues = 11;

// 10^k in 32-bit integer arithmetic by repeated squaring: 0 for k < 0 (1 / 10^|k| in integers), and
// wrapped modulo 2^32 for large k, as the step unit has always been computed.
int32_t PowerOfTen(int k)
{
    if (k < 0)
        return 0;
    uint32_t result = 1;
    uint32_t base = 10;
    for (unsigned e = static_cast<unsigned>(k); e; e >>= 1)
    {
        if (e & 1)
            result *= base;
        base *= base;
    }
    return static_cast<int32_t>(result);
}

// The fractional part, with the sign of the value.
double Fraction(double value)
{
    return value - std::trunc(value);
}
} // namespace

CScaleDivisionCalculator::CScaleDivisionCalculator() = default;

CScaleDivisionCalculator::~CScaleDivisionCalculator() = default;

void CScaleDivisionCalculator::ClearAll()
{
    for (QList<double>& series : m_series)
        series.clear();
}

int CScaleDivisionCalculator::Calculate(double maximum, double minimum)
{
    ClearAll();
    if (!std::isfinite(maximum) || !std::isfinite(minimum) || !(maximum > minimum))
        return 0;

    // Make the maximum a whole number (stopping at a repeating fraction such as one third).
    double a = maximum;
    double factor = 1.0;
    double previousFraction = -1.0;
    while (std::isfinite(a))
    {
        const double fraction = Fraction(a);
        if (std::fabs(fraction) < kWholeEpsilon)
            break;
        if (a >= 1.0 && std::fabs(previousFraction - fraction) < kWholeEpsilon)
            break;
        a *= 10.0;
        factor *= 10.0;
        previousFraction = fraction;
    }
    while (a > 0.0 && a < 10.0)
    {
        a *= 10.0;
        factor *= 10.0;
    }
    const double b = minimum * factor;
    const double range = a - b;
    if (!std::isfinite(range) || !(range > 0.0))
        return 0;

    const int32_t unit = PowerOfTen(ScaleXml::Trunc(std::log10(range) - 1.0));
    int count = 0;
    for (double multiplier : kMultipliers)
    {
        const double step = unit * multiplier;
        double v = std::trunc(b / step) * step;
        QList<double> values{b / factor};
        int n = 0;
        do
        {
            ++n;
            v += step;
            values.append(v / factor);
        } while (n < kMaxValues && !(v >= a - step));
        if (n < 3 || n > 9)
            continue;
        // A tiny last value gives way to the maximum; the maximum closes the series unless the
        // last value is it.
        if (values[n] < 0.0021 && a / factor > 0.0021)
            --n;
        if (std::fabs(values[n] - a / factor) > 1e-5)
        {
            ++n;
            if (n < values.size())
                values[n] = a / factor;
            else
                values.append(a / factor);
        }
        values.resize(n + 1);
        QList<double>& series = m_series[count++];
        for (qsizetype i = values.size() - 1; i >= 0; --i)
            series.append(values[i]);
    }
    return count;
}

BOOL CScaleDivisionCalculator::GetSeries(int n, QList<double>& out) const
{
    out.clear();
    if (n < 0 || n >= kSeriesCount)
        return FALSE;
    out = m_series[n];
    return TRUE;
}

int CScaleDivisionCalculator::FindSeries(const QList<double>* values) const
{
    if (!values || values->isEmpty())
        return -1;
    for (int n = 0; n < kSeriesCount; ++n)
    {
        const QList<double>& series = m_series[n];
        if (series.size() != values->size())
            continue;
        bool same = true;
        for (qsizetype i = 0; same && i < series.size(); ++i)
            same = std::fabs(series[i] - (*values)[i]) < 0.001;
        if (same)
            return n;
    }
    return -1;
}

void CScaleDivisionCalculator::GetStepInfo(int n, int& step, double& factor) const
{
    step = 0;
    factor = 1.0;
    if (n >= 0 && n < kSeriesCount)
        GetSeriesStep(&m_series[n], step, factor);
}

int CScaleDivisionCalculator::SubdivisionsForStep(int step)
{
    if (step < 1)
        return 1;
    const QString digits = QString::number(step);
    if (digits.contains(u'1'))
        return 5;
    if (digits.contains(u'2') && !digits.contains(QLatin1String("25")))
        return 4;
    if (digits.contains(QLatin1String("25")) || digits.contains(u'5'))
        return 5;
    return 1;
}

void CScaleDivisionCalculator::GetSeriesStep(const QList<double>* series, int& step, double& factor)
{
    step = 0;
    factor = 1.0;
    if (!series || series->size() < 2)
        return;
    const QList<double>& s = *series;
    const qsizetype count = s.size();
    // The factor that makes the smallest positive value (the first interval aside) at least 1.
    for (qsizetype i = count - 2; i > 1; --i)
    {
        if (!(s[i] > 0.0))
            continue;
        for (double v = s[i]; v < 1.0; v *= 10.0)
            factor *= 10.0;
        break;
    }
    // Steps with a fraction need two more decimals.
    for (qsizetype i = 1; i < count - 1 && s[i] >= 0.0 && s[i + 1] >= 0.0; ++i)
        if (std::fabs(Fraction((s[i] - s[i + 1]) * factor)) > 0.01)
        {
            factor *= 100.0;
            break;
        }
    QMap<int, int> tally;
    for (qsizetype i = 1; i < count - 1 && s[i] >= 0.0 && s[i + 1] >= 0.0; ++i)
        ++tally[ScaleXml::Trunc(std::fabs(std::floor((s[i] - s[i + 1]) * factor + 0.5)))];
    int most = 0;
    for (auto it = tally.cbegin(); it != tally.cend(); ++it)
        if (it.value() >= most)
        {
            // Ascending keys: among equal tallies the larger step wins.
            most = it.value();
            step = it.key();
        }
}
