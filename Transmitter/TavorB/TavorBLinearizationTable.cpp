/*
 * Converts the linearisation table between screen and device order, finds the rows that keep it
 * from being sent, and derives the segments between neighbouring points. The functions keep no
 * state: the order of a table is not recorded in it, so the caller must know which one it holds.
 * Gaps expects screen order, while PointCount and Segments expect device order, so
 * ScreenToDeviceMoves and ApplyMoves come between them.
 */
#include "TavorBLinearizationTable.h"

#include "DoubleFormat.h"
#include "LinearizationSeries.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace TavorBLinearization
{
double Number(const QString& text)
{
    // strtod stops at the first character it cannot use, so "12,5 mA" gives 12.5, but "1.234,5"
    // becomes "1.234.5" and gives 1.234.
    QByteArray bytes = text.trimmed().toLatin1();
    bytes.replace(',', '.');
    return std::strtod(bytes.constData(), nullptr);
}

QString RowName(int row) { return row == RestPointRow ? QStringLiteral("RP") : QString::number(row + 1); }

std::vector<CellMove> ScreenToDeviceMoves(const Table& table, int setPoints)
{
    std::vector<CellMove> moves;
    // With twelve set points the target row would be the rest point's own row, so such a count
    // yields no moves.
    if (setPoints < 0 || setPoints >= RestPointRow)
        return moves;
    // The swap is decided per column: with 8 set points, a current left in row 8 goes to row 12 in
    // exchange, while an empty cell there makes it a plain move.
    for (const Column column : {ColumnSkt, ColumnQ, ColumnCurrent})
        moves.push_back({column, RestPointRow, setPoints, !table.At(column, setPoints).isEmpty()});
    return moves;
}

std::vector<CellMove> DeviceToScreenMoves(int setPoints)
{
    std::vector<CellMove> moves;
    if (setPoints < 0 || setPoints >= RestPointRow)
        return moves;
    for (const Column column : {ColumnSkt, ColumnQ, ColumnCurrent})
        moves.push_back({column, setPoints, RestPointRow, false});
    return moves;
}

void ApplyMoves(Table& table, const std::vector<CellMove>& moves)
{
    for (const CellMove& move : moves)
    {
        // Without this a move onto itself would clear the cell it had just assigned.
        if (move.from == move.to)
            continue;
        if (move.swap)
        {
            std::swap(table.At(move.column, move.to), table.At(move.column, move.from));
            continue;
        }
        table.At(move.column, move.to) = table.At(move.column, move.from);
        table.At(move.column, move.from).clear();
    }
}

int PointCount(const Table& deviceOrder)
{
    // The row index found is itself the count: set points in rows 0 to 7 put the rest point, with
    // Q 0, in row 8. Row 0 is not looked at, as a lone row there has no second point.
    for (int row = RestPointRow; row >= 1; --row)
    {
        const QString& q = deviceOrder.At(ColumnQ, row);
        if (!q.isEmpty() && Number(q) >= 0)
            return row;
    }
    return 0;
}

QStringList Gaps(const Table& screenOrder, int setPoints, bool skt, bool currents)
{
    QStringList rows;
    auto name = [&rows](int row) {
        if (!rows.contains(RowName(row)))
            rows << RowName(row);
    };
    // The rows that go to the device: the set points, then the rest point.
    std::vector<int> used;
    for (int row = 0; row < setPoints && row < RestPointRow; ++row)
        used.push_back(row);
    used.push_back(RestPointRow);
    // A current is a value only where it was measured: a device takes nothing else as its point's.
    auto given = [&screenOrder](Column column, int row) {
        const QString& text = screenOrder.At(column, row);
        return column == ColumnCurrent ? LinearizationSeries::IsCalibratedCurrent(text) : !text.isEmpty();
    };
    auto check = [&](Column column, bool complete) {
        // Values beyond the set points would stand between the last set point and the rest point.
        for (int row = setPoints; row < RestPointRow; ++row)
            if (given(column, row))
                name(row);
        for (size_t i = 0; i < used.size(); ++i)
        {
            if (given(column, used[i]))
                continue;
            // Starting from true names every missing current. For SKT a later value is needed:
            // with 3 set points and readings only in row 0 and the rest point, "2" and "3" are
            // named, while an entirely empty column passes.
            bool valueAfter = complete;
            for (size_t j = i + 1; j < used.size() && !valueAfter; ++j)
                valueAfter = given(column, used[j]);
            if (valueAfter)
                name(used[i]);
        }
    };
    if (skt)
        check(ColumnSkt, false);
    if (currents)
        check(ColumnCurrent, true);
    // In screen order.
    std::sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
        // Compared as numbers, since as text "10" would come before "2".
        const int ra = a == QLatin1String("RP") ? RestPointRow : a.toInt() - 1;
        const int rb = b == QLatin1String("RP") ? RestPointRow : b.toInt() - 1;
        return ra < rb;
    });
    return rows;
}

std::vector<TavorBValues::Segment> Segments(const Table& deviceOrder, double qmax, QStringList& equalCurrents)
{
    equalCurrents.clear();
    const int points = PointCount(deviceOrder);
    // Device row of the k-th row of the rising order (the rest point first); -1 past the table.
    auto deviceRow = [points](int k) { return k <= points ? points - k : -1; };
    auto screenName = [points](int device) { return RowName(device == points ? RestPointRow : device); };
    auto hasFlow = [&deviceOrder](int device) { return device >= 0 && !deviceOrder.At(ColumnQ, device).isEmpty(); };
    auto target = [&deviceOrder, qmax](int device) {
        const double current = TavorBValues::TargetCurrent(Number(deviceOrder.At(ColumnQ, device)), qmax);
        // The target as the page shows it, with two decimals.
        return current < 0 ? 0.0 : Number(QString::asprintf("%.2f", current));
    };
    std::vector<TavorBValues::Segment> segments;
    // With 8 set points, segment 1 joins device rows 8 and 7, and segment 8 joins rows 1 and 0.
    // From segment 9 on the upper row is -1, which hasFlow rejects before any cell is indexed, so
    // the segment keeps its defaults.
    for (int s = 1; s <= SegmentCount; ++s)
    {
        TavorBValues::Segment segment;
        const int lower = deviceRow(s - 1);
        const int upper = deviceRow(s);
        if (hasFlow(lower) && hasFlow(upper))
        {
            const double iLower = RoundSignificant(Number(deviceOrder.At(ColumnCurrent, lower)), 5);
            const double iUpper = RoundSignificant(Number(deviceOrder.At(ColumnCurrent, upper)), 5);
            // The loop goes on after a failure so that one call collects every offending pair.
            if (!TavorBValues::CalculateSegment(iLower, iUpper, target(lower), target(upper), segment))
                equalCurrents << screenName(upper) << screenName(lower);
        }
        segments.push_back(segment);
    }
    // A point shared by two failing segments was added twice.
    equalCurrents.removeDuplicates();
    if (!equalCurrents.isEmpty())
        segments.clear();
    return segments;
}
} // namespace TavorBLinearization
