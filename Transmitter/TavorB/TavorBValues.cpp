/*
 * Converts between what the TavorB pages show and what the transmitter stores: serial numbers,
 * dates, the cut-off, the scale factor and the linearization. The functions are free of shared
 * state and report failure by their result: false, an empty list, -1 or the unchanged text. For
 * the linearization, SetPoints gives the flows, TargetCurrent the current belonging to a flow, and
 * CalculateSegments turns rows of measured and target currents into line segments by way of
 * CalculateSegment.
 */
#include "TavorBValues.h"

#include "DoubleFormat.h"
#include "ScaleDivisionCalculator.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace TavorBValues
{
SerialParts ParseSerialNumber(const QString& serialNumber)
{
    // For example "4/12345.012A" gives order "12345", position "012" and revision "A". Without a
    // dot the order stays empty and the whole rest counts as position and revision.
    QString rest = serialNumber;
    if (const int slash = rest.indexOf(QLatin1Char('/')); slash >= 0)
        rest = rest.mid(slash + 1);
    SerialParts parts;
    if (const int dot = rest.indexOf(QLatin1Char('.')); dot >= 0)
    {
        parts.productionOrder = rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    // The last character is a revision only if more than three remain, so a plain "012" keeps all
    // its digits.
    if (rest.size() > 3)
    {
        parts.revision = rest.right(1);
        rest.chop(1);
    }
    if (!rest.isEmpty())
    {
        // The number its leading digits form, as the operator typed it ("12A" is 12).
        int digits = 0;
        while (digits < rest.size() && rest[digits].isDigit())
            ++digits;
        parts.position = QStringLiteral("%1").arg(rest.left(digits).toInt(), 3, 10, QLatin1Char('0'));
    }
    return parts;
}

QString ComposeSerialNumber(const QString& currentText, const SerialParts& parts, int currentYear)
{
    const int slash = currentText.indexOf(QLatin1Char('/'));
    // An existing prefix is kept. Without one, the last digit of the year is used, so 2024 gives
    // "4/".
    const QString prefix =
        slash >= 0 ? currentText.left(slash + 1) : QString::number(((currentYear % 10) + 10) % 10) + QLatin1Char('/');
    return prefix + parts.productionOrder + QLatin1Char('.') + parts.position + parts.revision;
}

QString FixDateCentury(const QString& dateText)
{
    if (dateText.size() <= 4)
        return dateText;
    bool ok = false;
    const int year = dateText.right(4).toInt(&ok);
    if (!ok || year >= 1950)
        return dateText;
    // Only the last four characters change: "12.03.1907" becomes "12.03.2007", while 1950 and
    // later stay.
    return dateText.left(dateText.size() - 4) + QStringLiteral("%1").arg(year + 100, 4, 10, QLatin1Char('0'));
}

bool CutoffFromPercent(const QString& percentText, uint16_t& cutoff)
{
    QString text = percentText.trimmed();
    // The C locale reads only a point as decimal sign, so "1,5" has to become "1.5" first.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double percent = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(percent))
        return false;
    const double value = std::floor(percent / 100.0 * CurrentSpan + 0.5);
    // Checked before the cast, because converting a double outside the target's range is
    // undefined. On failure the caller's cutoff keeps its value.
    if (value < 0 || value > std::numeric_limits<uint16_t>::max())
        return false;
    cutoff = static_cast<uint16_t>(value);
    return true;
}

// One decimal is coarser than the device's unit, so converting the shown text back can give a
// neighbouring value. The output page does so only for an edited cut-off.
QString CutoffPercentText(uint16_t cutoff) { return QString::number(cutoff * 100.0 / CurrentSpan, 'f', 1); }

QString ScaleFactorText(double upperFlowRange)
{
    // Ten fixed decimals guarantee a point, where the removal of zeros stops: "10.0000000000" ends
    // as "10" and not as "1".
    QString text = QString::number(upperFlowRange / CurrentSpan, 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

std::vector<double> SetPoints(double qmax, double qmin, int selection)
{
    std::vector<double> points;
    // Written as a negation so that NaN is turned away too.
    if (!(qmax > 0))
        return points;
    if (qmin <= 0)
        qmin = qmax / 10.0;
    if (selection == TenthsSelection)
    {
        // Runs from the full range downwards: a qmax of 50 gives 50, 45 and so on to 5. The lower
        // limit plays no part here.
        for (int k = 10; k >= 1; --k)
            points.push_back(RoundSignificant(qmax / 10.0 * k, 5));
        return points;
    }
    CScaleDivisionCalculator calculator;
    calculator.Calculate(qmax, qmin);
    QList<double> series;
    if (calculator.GetSeries(selection, series))
        points.assign(series.begin(), series.end());
    return points;
}

double TargetCurrent(double q, double qmax)
{
    if (q < 0 || !(qmax > 0))
        return -1;
    // Maps 0 to qmax onto 4 to 20 mA: 25 of 50 gives 12. The -1 above lies outside that range and
    // so marks an invalid input.
    return 16.0 / qmax * q + 4.0;
}

bool CalculateSegment(double iLower, double iUpper, double tLower, double tUpper, Segment& segment)
{
    if (iUpper == iLower)
        return false;
    segment.m = (tUpper - tLower) / (iUpper - iLower);
    // Both currents are counted from 4 mA. Measured 8 and 12 with targets 8.5 and 12.1 give m =
    // 0.9 and b = 8.1 - 8 * 0.9 = 0.9, and deviceB becomes 115.
    segment.b = (tUpper - 4.0) - (iUpper - 4.0) * segment.m;
    segment.x = (iUpper - 4.0) / 16.0 * CurrentSpan;
    // Per 15-bit unit, with the offset in the device's units (b / 16 * 32768 / 16).
    segment.deviceM = static_cast<float>(segment.m / 16.0);
    // The casts keep the low 16 bits, so a negative offset is stored in two's complement: b = -0.5
    // gives -64.
    segment.deviceB = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int>(std::floor(segment.b * 128.0 + 0.5))));
    segment.deviceX = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int>(std::floor(segment.x + 0.5))));
    return true;
}

std::vector<Segment> CalculateSegments(const std::vector<Row>& rows, QStringList& badRows)
{
    badRows.clear();
    // Rows after the twelfth are ignored, so there are at most eleven segments.
    const int count = static_cast<int>(std::min<size_t>(rows.size(), 12));
    // A gap: a row without flow followed by one with flow.
    for (int i = 1; i < count; ++i)
        if (rows[i].hasFlow && !rows[i - 1].hasFlow)
            badRows << QString::number(i);
    std::vector<Segment> segments;
    for (int s = 1; s < count; ++s)
    {
        Segment segment;
        const Row& lower = rows[s - 1];
        const Row& upper = rows[s];
        if (lower.hasFlow && upper.hasFlow &&
            !CalculateSegment(lower.measured, upper.measured, lower.target, upper.target, segment))
            badRows << QStringLiteral("%1/%2").arg(s).arg(s + 1);
        // Added even when a row has no flow, so that segment s - 1 stays the one between rows s -
        // 1 and s.
        segments.push_back(segment);
    }
    // One bad row discards the whole result. An empty list with no bad rows means that there were
    // fewer than two rows.
    if (!badRows.isEmpty())
        segments.clear();
    return segments;
}
} // namespace TavorBValues
