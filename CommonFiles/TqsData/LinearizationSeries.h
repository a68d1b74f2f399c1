// The linearisation series of a device as the record, the pages, the device's table and the
// protocol read them: the loop current of a point (what counts as measured, what a device may take)
// and the SKT series of the scale's marks and its rest point.
//
// A value nobody measured is no value: the calibration points keep 0 in its place, and a place
// after the rest point carries no mark, only a current or a flow. Whoever reads a series reads it by
// these rules, so that a filled-in 0 never becomes a current or a mark.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace LinearizationSeries
{
// The loop's lowest current (mA): 0 percent of a device's table.
constexpr double LoopMinimum = 4.0;

// The leading number of a series value as the document keeps it, with a decimal point or comma;
// none for an empty text or one that does not start with a number.
std::optional<double> SeriesNumber(const QString& text);
// A current somebody measured or typed (mA): a number above 0, with a decimal point or comma. An
// empty text, or 0 (the calibration points' place for none), is no current.
bool IsRecordedCurrent(double mA);
bool IsRecordedCurrent(const QString& text);
// The text of a current in the document (a decimal point, all digits); empty where it is none.
QString CurrentText(double mA);
// A current a device's table may take as its point's: recorded and not below 4 mA to four
// significant digits. Anything less the device would hold as 4 mA that nobody measured.
bool IsCalibratedCurrent(const QString& text);

// The marks of a scale's series in their order and its rest point.
struct SktSeries
{
    QList<double> marks;
    std::optional<double> restPoint;
    bool operator==(const SktSeries&) const = default;
};

// A series as its places hold it, a place without a value as none: the marks, then the rest point
// (the last place with a value), then places without one. A lone value is the rest point only where
// the series is known to end in one (endsInRestPoint: a device's table, a record with its rest
// point), else a mark. A place without a value before the last one reads 0.
SktSeries ReadSktSeries(const QList<std::optional<double>>& places, bool endsInRestPoint);

// The places of the calibration points' SKT values, where a point that carries only a current or a
// flow reads 0: the places after the last value other than 0 hold none, except the one right after
// it when the record's rest point is 0 (restPoint: the record's rest point, none where it has none).
QList<std::optional<double>> CalibrationSktPlaces(const QList<double>& skts, const std::optional<double>& restPoint);
} // namespace LinearizationSeries
