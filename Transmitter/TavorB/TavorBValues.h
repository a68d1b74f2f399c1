// The TavorB transmitter's own value forms, as the pages show and send them: the meter's serial
// number (year digit, production order, position, revision), the century of its dates, the
// low-flow cut-off as a share of the 15-bit current range, the flow scale factor and the
// piecewise-linear segments of its linearisation.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace TavorBValues
{
// Currents are sent in 15-bit units: 4 mA is 0, 20 mA is this.
constexpr double CurrentSpan = 32768.0;

struct SerialParts
{
    QString productionOrder;
    QString position;
    QString revision;
};

// "5/123456.0073" -> order "123456", position "007", revision "3"; "7/123456.52" -> position "052".
SerialParts ParseSerialNumber(const QString& serialNumber);
// The prefix of the current text (up to its first "/"; without one the last digit of the year and
// "/") followed by order, ".", position and revision.
QString ComposeSerialNumber(const QString& currentText, const SerialParts& parts, int currentYear);

// A date text whose last four characters form a year below 1950 moves a century on (the device
// keeps the year minus 1900 in one byte); shorter texts stay as they are.
QString FixDateCentury(const QString& dateText);

// The cut-off as the device keeps it: the percentage of the 15-bit range, rounded. The text takes
// a point or a comma; FALSE for text that is no number or a value the 16-bit field cannot hold.
bool CutoffFromPercent(const QString& percentText, uint16_t& cutoff);
// The percentage shown for a cut-off ("%.1f").
QString CutoffPercentText(uint16_t cutoff);

// The flow that one 15-bit current unit stands for, with ten decimals and no trailing zeros.
QString ScaleFactorText(double upperFlowRange);

// The index of the "1:10" scale in the scale selection (0-based): ten equal steps of the range.
constexpr int TenthsSelection = 9;
// The flow set points from qmax down, by scale selection (0-based): the tenths of qmax for "1:10",
// else the scale-division series of that number for the range qmax to qmin (qmin <= 0: a tenth
// of qmax). Empty for a selection that names no series or a range of 0.
std::vector<double> SetPoints(double qmax, double qmin, int selection);
// The target current (mA) of a flow: 4 mA at no flow, 20 mA at qmax; -1 without a range or for a
// negative flow.
double TargetCurrent(double q, double qmax);

// One segment of the device's linearisation between a lower and an upper table row: measured
// currents i (mA) and target currents t (mA).
struct Segment
{
    // Before scaling: slope, offset (mA) and the upper measured current in 15-bit units.
    double m = 0;
    double b = 0;
    double x = 0;
    // As the device takes them: slope per 15-bit unit, offset and x rounded to 16 bits.
    float deviceM = 0;
    int16_t deviceB = 0;
    int16_t deviceX = 0;
};
// FALSE when the two measured currents are equal (the slope would divide by zero).
bool CalculateSegment(double iLower, double iUpper, double tLower, double tUpper, Segment& segment);

// One table row in device order (rest point first): whether it has a flow, its measured and its
// target current.
struct Row
{
    bool hasFlow = false;
    double measured = 0;
    double target = 0;
};
// The segments of the rows (at most eleven; a segment with a row without flow is all zero) and
// the rows (1-based) that forbid a write: a row without flow before one with flow, or two adjacent
// rows with equal measured currents. The result is empty when any row is named.
std::vector<Segment> CalculateSegments(const std::vector<Row>& rows, QStringList& badRows);
} // namespace TavorBValues
