// The TavorB linearisation table apart from the page that shows it: thirteen rows of SKT, Q and
// I(cal.) texts, the set points in rows 0 to 11 falling from the upper range value and the rest
// point (no flow).
//
// The table lives in two orders:
// - screen: the set points from row 0 down, the rest point always in the last row (12);
// - device (the transmitter's SKT and current commands, and the document): the rest point right
//   after the last set point, nothing after it.
// The moves between them are lists of cell moves, so that a page can carry each cell's texts with
// its value; the segment coefficients of a write come from a table in device order.
#pragma once

#include "TavorBValues.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace TavorBLinearization
{
constexpr int RowCount = 13;
constexpr int RestPointRow = 12;
// At most eleven set points come from a scale, so at most eleven segments.
constexpr int SegmentCount = 11;

enum Column : int
{
    ColumnSkt,
    ColumnQ,
    ColumnCurrent,
    ColumnCount
};

using ColumnTexts = std::array<QString, RowCount>;
struct Table
{
    std::array<ColumnTexts, ColumnCount> cells;
    QString& At(Column column, int row) { return cells[static_cast<size_t>(column)][static_cast<size_t>(row)]; }
    const QString& At(Column column, int row) const
    {
        return cells[static_cast<size_t>(column)][static_cast<size_t>(row)];
    }
    bool operator==(const Table&) const = default;
};

// One cell's value (and texts) moving to another cell of its column; the source is emptied. A swap
// exchanges the two cells.
struct CellMove
{
    Column column = ColumnSkt;
    int from = 0;
    int to = 0;
    bool swap = false;
    bool operator==(const CellMove&) const = default;
};

// The number of a cell text as the C library reads it (a decimal comma counts as a point; an empty
// or unreadable text is 0).
double Number(const QString& text);

// The moves between the orders for a scale of setPoints set points (rows 0 to setPoints - 1; the
// rest point stands in row setPoints in device order). Screen to device: in each column the rest
// point's cell goes to row setPoints (a value left there beyond the set points changes places with
// it). Device to screen: row setPoints goes to the rest-point row, whatever that held (a device
// reads out something beyond its last point). A column measured only in part keeps its rows.
std::vector<CellMove> ScreenToDeviceMoves(const Table& table, int setPoints);
std::vector<CellMove> DeviceToScreenMoves(int setPoints);
void ApplyMoves(Table& table, const std::vector<CellMove>& moves);

// The number of set points of a table in device order: the highest row (12 down to 1) with a flow
// that is not negative; 0 for none.
int PointCount(const Table& deviceOrder);

// The rows (screen names "1" to "12", "RP") that keep a table in screen order from going to the
// device whole: with setPoints set-point rows, a column to be written (SKT, currents) needs a
// value in every set-point row and the rest point, or none after its last; a gap before a given
// value would let the rest point take the gap's place. A current is a value only where it was
// measured (LinearizationSeries::IsCalibratedCurrent). Empty when the table can go.
QStringList Gaps(const Table& screenOrder, int setPoints, bool skt, bool currents);

// The segments of a table in device order, rest point upwards: segment s (1 to 11) between the
// rows of the rising order s - 1 and s, zero where either row has no flow. Target currents as the
// page shows them (16 / qmax x Q + 4, two decimals). The rows (screen names) of two adjacent points
// with equal measured currents are named in equalCurrents; the segments are then empty.
std::vector<TavorBValues::Segment> Segments(const Table& deviceOrder, double qmax, QStringList& equalCurrents);

// The screen name of a row ("1" to "12", "RP" for the last).
QString RowName(int row);
} // namespace TavorBLinearization
