// The linearisation series of a device as the record, the pages, the device's table and the
// protocol read them: the loop current of a point (what counts as measured, what a device may take),
// which row of a stored table belongs to which flow of a calculation, and the SKT series of the
// scale's marks and its rest point.
//
// A value nobody measured is no value: the calibration points keep 0 in its place, and a place
// after the rest point carries no mark, only a current or a flow. A current belongs to the flow it
// was measured at, read in the unit its table stores, never to a place or a ratio of maxima.
// Whoever reads a series reads it by these rules (the save, the protocol, both transfers between
// device and record, the table sent to the device), so that a filled-in 0 never becomes a current
// or a mark and no current reaches another flow than its own.
#pragma once

#include "SameValues.h"
#include "TqsRecords.h"
#include "TqsTransmitterData.h"
#include "UnitTableReader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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

// The flow-rate units of the unit table as a value: read once on the thread that owns the unit
// table, then read by any thread (the save runs on a worker of its own).
class FlowUnits
{
public:
    FlowUnits() = default;
    explicit FlowUnits(QList<FlowRateUnit> units) : m_units(std::move(units)) {}
    // The units the reader gives, with the codes of every transmitter model; none without a reader
    // or when it cannot read them.
    static FlowUnits Read(CUnitTableReader* reader);
    // The unit of the id; none when the table has no such unit.
    const FlowRateUnit* ById(int id) const;
    // The unit that a model's code names: the unit whose code in that model's column it is; none for
    // a code the model's column does not hold (or a model the table has no column for).
    const FlowRateUnit* OfCode(const QString& model, int code) const;
    bool IsEmpty() const { return m_units.isEmpty(); }

private:
    QList<FlowRateUnit> m_units;
};
// The models whose codes a table's unit may be: the transmitters' columns of the unit table.
const QStringList& TransmitterModels();

// One linearisation table of a device, read from one place: the values of one model ("TavorDX."),
// or the working copy ("TEMP."), never some of one and some of another. Row(name) gives the text of
// "Q_03", "I_03", "SKT_03", "FlowUnit" ...; empty where the table holds none.
struct StoredTable
{
    QString model; // "TavorDX" ...; "TEMP" for the working copy; empty: no table
    QHash<QString, QString> values;
    QString Row(const QString& name) const { return values.value(name); }
    std::function<QString(const QString& name)> Rows() const;
};
// The table among a device's transmitter values: the model's own (with a model given), else the
// first model in the list whose values hold a row of a table (a flow, a recorded current, a mark);
// with workingCopy, where no model holds one, the working copy's. Every value of the table comes
// from that one place.
StoredTable TableOf(const QList<TransmitterVariable>& variables, const QString& model, bool workingCopy);
// The units to read the table in: the reader's, where the table states its unit (a table without
// one pairs by its places or not at all, and needs none).
FlowUnits UnitsFor(const StoredTable& table, CUnitTableReader* reader);

// The flows a table is paired with: a calculation's rows' flows of the operating fluid in the unit of
// its maximum, with what converts that unit (the calculation's unit, its flow type and densities).
struct SeriesFlows
{
    QList<double> flows;
    PhysicalValue unit;  // the maximum flow: its unit (id, or a user unit's factor and offset)
    int flowType = 0;    // 1 mass flow, 2 volume flow
    int volumeReference = 0; // volume flow: 1 at normal conditions
    double operatingDensity = 0.0; // kg/l
    double normalDensity = 0.0;    // kg/l
};
SeriesFlows CalculationFlows(const CalculationData& calculation);
// A flow of a table in the unit of its code (model's column), in the unit of the series; none
// where either unit is unknown, or where a volume and a mass meet without the density they need.
std::optional<double> InSeriesUnit(double flow, const FlowRateUnit& unit, const SeriesFlows& series,
                                   const FlowUnits& units);

// Where the record's calibration points put a table without flows (its linearisation loaded from
// the points): the scale's marks first, then the rest point (when the record has one).
struct RecordPoints
{
    int marks = 0;
    bool restPoint = false;
};
RecordPoints PointsOf(const DeviceEntry& device);

// A device's table against a series of flows: a current belongs to the flow it was measured at,
// wherever its row stands. A row of a table that names flows stands at a flow of the series when its
// flow, read in the unit the table stores ("FlowUnit", a code of its model's column), is that flow;
// a table without its unit, or in a unit that cannot become the series', stands at none. The table
// counts only where it is the series' own: every row of it with a flow stands at a flow of the
// series (a table written shorter, or with a row left out, still is). A table with a row at another
// flow is another range's (linearised elsewhere, or at another end value): none of its currents
// counts, not even one at a flow it happens to share. The rest point, the row after the table's last
// flow, counts only with its table. A table that names no flow at all (the linearisation of a
// record that lives only in its calibration points) stands where the points put it: its marks' rows
// at the series' flows of their places, its rest point after the marks.
struct TableCurrents
{
    // The table counts: every row of it that names a flow stands at a flow of the series, and one
    // does at least (a table that names no flow: it has a mark at a flow of the series).
    bool fits = false;
    bool namesFlows = false;
    // The table's row at each flow of the series (-1 where none is).
    QList<int> rowAt;
    // The current measured at each flow of the series (one text per flow; empty where none).
    QList<QString> atFlows;
    // The table's row of the rest point (-1 where none counts) and its current (empty where none).
    int restRow = -1;
    QString atRestPoint;
    bool AtFlow(qsizetype k) const { return rowAt.value(k, -1) >= 0; }
};
// The name of a table row's value: column and two-digit row ("Q_07").
QString TableRowName(const char* column, int k);
// Whether a table's flow is the written one: equal to five significant digits (the written flows'
// precision), as a relative difference of at most 1e-4.
bool SameTableFlow(double table, double written);
TableCurrents ReadTableCurrents(const StoredTable& table, const SeriesFlows& flows, const FlowUnits& units,
                                const RecordPoints& points);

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

// The SKT series of a device's table as the transmitter values keep it (row(name) as StoredTable's
// Row). A table that names its flows ends in its rest point, the row after its last flow; the rows
// after that hold none of it. A table without flows (its linearisation loaded from the
// calibration points, or kept by an earlier version, which filled the rows after the series with
// "0.0") is read as the calibration points are, with the record's rest point (none where it has
// none).
SktSeries ReadTableSkts(const std::function<QString(const QString& name)>& row, const std::optional<double>& restPoint);

// The places of the calibration points' SKT values, where a point that carries only a current or a
// flow reads 0: the places after the last value other than 0 hold none, except the one right after
// it when the record's rest point is 0 (restPoint: the record's rest point, none where it has none).
QList<std::optional<double>> CalibrationSktPlaces(const QList<double>& skts, const std::optional<double>& restPoint);
} // namespace LinearizationSeries
