// The linearisation series of a device as the record, the pages, the device's table and the
// protocol read them: the loop current of a point (what counts as measured, what a device may take)
// and the SKT series of the scale's marks and its rest point.
//
// A value nobody measured is no value: the calibration points keep 0 in its place, and a place
// after the rest point carries no mark, only a current or a flow. Whoever reads a series reads it by
// these rules, so that a filled-in 0 never becomes a current or a mark.
#pragma once

#include "SameValues.h"
#include "TqsRecords.h"
#include "TqsTransmitterData.h"

#include <QList>
#include <QString>

#include <functional>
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

// The currents of a device's table (as the transmitter values keep it) against a series of flows:
// a current belongs to the flow it was measured at, never to a place. The table's flows are its rows
// with a flow above 0, from row 0 on; the row after them is its rest point, at flow 0. Row k of the
// table stands at the series' flow k when its flow is that flow as the write gave it to the device
// (TableFlow): only then does its current count for that flow. In another unit the first row, the
// table's maximum, counts only with the row after it, which shows the unit's ratio. A table written
// shorter keeps the currents of the rows it has; a table with other flows (linearised elsewhere)
// gives none. A table that names no flow at all (the linearisation of a record that lives only in
// its calibration points) was stored against the record's own points, and stands by its places.
struct TableCurrents
{
    // Every flow of the series has the table's row of the same index at it, and no more.
    bool fits = false;
    // Whether the table's row k stands at the series' flow k (one per flow of the series).
    QList<bool> atFlow;
    // The current measured at each flow of the series (one text per flow; empty where none).
    QList<QString> atFlows;
    // The table's row of the rest point (-1 where it has none it can name) and its current (empty
    // where none).
    int restRow = -1;
    QString atRestPoint;
};
// The name of a table row's value: column and two-digit row ("Q_07").
QString TableRowName(const char* column, int k);
// The flow a device's table holds for a series' flow as the write gives it: in the calculation's
// unit, or, where the table's upper range value ("FlowMax", tableMaximum) is in another unit (it
// differs from the calculation's maximum to four significant digits), scaled by the ratio of the two
// maxima, with the first row at the table's maximum.
double TableFlow(const QList<double>& flows, qsizetype k, double maximum, const std::optional<double>& tableMaximum);
// Whether a table's flow is the written one: equal to five significant digits (the written flows'
// precision), as a relative difference of at most 1e-4.
bool SameTableFlow(double table, double written);
// row(name) gives the table's text of a row value ("Q_03", "I_03", "FlowMax"); empty where it holds
// none. flows: the series' flows in the calculation's unit, maximum its upper range value.
TableCurrents ReadTableCurrents(const std::function<QString(const QString& name)>& row, const QList<double>& flows,
                                double maximum);
// The series' flows of a calculation as the device's table is written with them: its rows' flows of
// the operating fluid, and its upper range value.
QList<double> CalculationFlows(const QList<ResultRow>& rows);
// The table's rows among a device's transmitter values: the value whose name ends in
// "Linearization." and the row's name and that holds a value (for a current, a recorded one). A
// model's own value counts before the working copy's ("TEMP."); with a model given, only its values
// and the working copy's count.
std::function<QString(const QString& name)> TableRowsOf(const QList<TransmitterVariable>& variables,
                                                        const QString& model = QString());

// The marks of a scale's series in their order and its rest point.
struct SktSeries
{
    QList<double> marks;
    std::optional<double> restPoint;
    bool operator==(const SktSeries& other) const { return SameValues(marks, other.marks) && restPoint == other.restPoint; }
};

// A series as its places hold it, a place without a value as none: the marks, then the rest point
// (the last place with a value), then places without one. A lone value is the rest point only where
// the series is known to end in one (endsInRestPoint: a device's table, a record with its rest
// point), else a mark. A place without a value before the last one reads 0.
SktSeries ReadSktSeries(const QList<std::optional<double>>& places, bool endsInRestPoint);

// The SKT series of a device's table as the transmitter values keep it (row as for
// ReadTableCurrents). A table that names its flows ends in its rest point, the row after its flows;
// the rows after that hold none of it. A table without flows (its linearisation loaded from the
// calibration points, or kept by an earlier version, which filled the rows after the series with
// "0.0") is read as the calibration points are, with the record's rest point (none where it has
// none).
SktSeries ReadTableSkts(const std::function<QString(const QString& name)>& row, const std::optional<double>& restPoint);

// The places of the calibration points' SKT values, where a point that carries only a current or a
// flow reads 0: the places after the last value other than 0 hold none, except the one right after
// it when the record's rest point is 0 (restPoint: the record's rest point, none where it has none).
QList<std::optional<double>> CalibrationSktPlaces(const QList<double>& skts, const std::optional<double>& restPoint);
} // namespace LinearizationSeries
