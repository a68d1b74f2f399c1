/*
 * Works on a grid of controls whose shown texts are the table itself: rows of flow, current and
 * skt, with a rest point in a row of its own. The two conversions switch the texts between flow
 * and mA on one side and percent on the other, and keep in the aux texts what a later comparison
 * needs. Other methods reorder, move or empty rows, or judge them without changing them. The
 * conversions and row moves use the cells without a null test, so every cell has to be set before
 * they are called. An empty text means no value, which is not the same as 0.
 */
#include "LinearizationTable.h"

#include "DoubleFormat.h"
#include "HartControl.h"
#include "LinearizationSeries.h"

#include <cstdlib>
#include <deque>

namespace
{
// The texts the table makes carry the program's decimal separator, as the cells show them and as
// the device's values are read, so that a value compares equal with what was read in every
// language.
// Percent and flow texts: six and five significant digits, a whole number keeps ".0".
QString LinearizationSignificant(double value, int digits) { return FormatSignificant(value, digits, false); }

QString LinearizationFixed(double value, int decimals)
{
    // asprintf writes a point, which then gives way to the program's separator: 12 with two
    // decimals becomes "12,00" where that is a comma.
    return QString::asprintf("%.*f", decimals, value).replace(QLatin1Char('.'), GetDecimalSeparator());
}

// A flow in percent that marks a row without point.
QString LinearizationNoPoint() { return LinearizationSignificant(-1, -1); }
} // namespace

CLinearizationTable::CLinearizationTable() = default;

void CLinearizationTable::SetCell(int row, Column column, CHartControl* cell)
{
    if (row >= 0 && row < RowCount && column >= 0 && column < ColumnCount)
        m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)] = cell;
}

CHartControl* CLinearizationTable::Cell(int row, Column column) const
{
    if (row < 0 || row >= RowCount || column < 0 || column >= ColumnCount)
        return nullptr;
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// A null cell matches nothing, not even a place that was never filled. On false, row and column
// keep what the caller had in them.
bool CLinearizationTable::FindCell(const CHartControl* cell, int& row, Column& column) const
{
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColumnCount; ++c)
            if (cell && m_cells[static_cast<size_t>(r)][static_cast<size_t>(c)] == cell)
            {
                row = r;
                column = static_cast<Column>(c);
                return true;
            }
    return false;
}

// A missing cell reads as an empty text, so the methods that only judge the table treat it like a
// cell without a value.
QString CLinearizationTable::Text(int row, Column column) const
{
    CHartControl* cell = Cell(row, column);
    return cell ? cell->GetGuiValue() : QString();
}

// Takes a comma or a point as the decimal separator, whatever the language: "12,5" and "12.5" both
// give 12.5. Text without a number gives 0, so a caller that must tell an empty cell from a zero
// has to test the text first. A grouping separator would cut the number short, as parsing stops at
// the second point.
double CLinearizationTable::Number(const QString& text)
{
    QByteArray bytes = text.trimmed().toLatin1();
    bytes.replace(',', '.');
    return std::strtod(bytes.constData(), nullptr);
}

bool CLinearizationTable::IsCalibratedCurrent(const QString& text) { return LinearizationSeries::IsCalibratedCurrent(text); }

// Without an end value control the result is 0, which the conversion to percent and the graph take
// as having no scale.
double CLinearizationTable::EndValue() const
{
    return m_endValue ? Number(m_endValue->GetGuiValue()) : 0.0;
}

void CLinearizationTable::TakeOver(CHartControl* target, const QString& value, const CHartControlTexts& texts)
{
    CHartControlTexts moved = texts;
    // The target keeps its own data key: only the content moves, while the cell stays tied to the
    // same data item. Copying the key too would give two cells the key of the source.
    moved.dataKey = target->GetDataKey();
    target->SetTexts(&moved);
    target->SetGuiValue(value);
    target->Redraw();
}

// Rebuilds both point lists and the nominal current of each row from the shown texts. The cells
// must hold flow and mA at this time, not percent.
void CLinearizationTable::UpdateGraph()
{
    const double qMax = EndValue();
    m_currentOverFlow.clear();
    m_currentOverSkt.clear();
    for (int row = 0; row < RowCount; ++row)
    {
        const double current = Number(Text(row, ColumnCurrent));
        const QString qText = Text(row, ColumnQ);
        const double q = Number(qText);
        const QString sktText = Text(row, ColumnSkt);
        const double skt = Number(sktText);
        // The text is tested as well because an empty one reads as 0 and would pass for a flow of
        // 0. The test of qMax guards the division below.
        if (q >= 0 && qMax > 0 && !qText.isEmpty())
        {
            // The end value corresponds to 20 mA and a flow of 0 to 4 mA: with an end value of
            // 200, a flow of 50 gives 16 / 200 * 50 + 4 = "8.00" (with the program's separator).
            SetISollText(row, LinearizationFixed(16.0 / qMax * q + 4.0, 2));
            if (current != 0)
                m_currentOverFlow.emplace_back(q, current);
        }
        else
            SetISollText(row, QString());
        // A row whose current is still to be measured is no point at 0 mA, over its mark as over
        // its flow.
        if (skt >= -20 && skt <= 120 && !sktText.isEmpty() && current != 0)
            m_currentOverSkt.emplace_back(skt, current);
    }
}

// Turns flow and mA into percent in the cells themselves. With compare it also tells whether a
// value differs from the percent texts that ConvertTableFromPercent put aside when the table came
// from the device. ConvertTableFromPercent(false) brings the shown units back afterwards.
bool CLinearizationTable::ConvertTableToPercent(bool compare)
{
    m_percent = true;
    const double qMax = EndValue();
    bool result = false;
    auto compareCell = [&](CHartControl* cell) {
        // The aux text holds the device's percent, so it has to become the read value before
        // IsModified can compare percent with percent.
        cell->SetReadValueText(cell->GetAuxText());
        if (!result && cell->IsModified(TRUE))
            result = true;
    };
    for (int row = 0; row < RowCount; ++row)
    {
        CHartControl* q = Cell(row, ColumnQ);
        CHartControl* current = Cell(row, ColumnCurrent);
        CHartControl* skt = Cell(row, ColumnSkt);
        const QString qText = q->GetGuiValue();
        // With an end value of 200, a flow of 50 is 25 percent. Without an end value there is no
        // percent, and -1 leads to the mark of a row without point.
        const double p = qMax > 0 ? Number(qText) / qMax * 100.0 : -1.0;
        q->SetGuiValue(qMax <= 0 || qText.isEmpty() || p < 0 ? LinearizationNoPoint() : LinearizationSignificant(p, 6));
        const QString iText = current->GetGuiValue();
        // 4 mA is 0 percent and 20 mA is 100, so 8 mA gives 25. An empty current, or one below 4
        // mA, is written as 0 in the next step.
        const double c = (Number(iText) - 4.0) / 16.0 * 100.0;
        current->SetGuiValue(iText.isEmpty() || c < 0 ? LinearizationSignificant(0, -1)
                                                      : LinearizationSignificant(c, 6));
        if (m_sktInPercent)
            skt->SetGuiValue(LinearizationFixed(Number(skt->GetGuiValue()), 1));
        if (compare)
        {
            compareCell(q);
            // In a row without point only the flow is compared. Its current was blanked for
            // display and turns into 0 here, so comparing it with what the device gave could
            // report a change that nobody made.
            if (q->GetGuiValue() != LinearizationNoPoint())
            {
                compareCell(current);
                if (m_sktInPercent)
                    compareCell(skt);
            }
        }
    }
    return result;
}

// Turns percent into flow and mA. From the device, the percent goes into the aux text for a later
// comparison, and the converted value becomes both read value and aux value. Otherwise the table
// comes back from ConvertTableToPercent, and the read value is restored from the aux value, as the
// comparison may have replaced it by percent.
void CLinearizationTable::ConvertTableFromPercent(bool fromDevice)
{
    m_percent = false;
    const double qMax = EndValue();
    auto show = [fromDevice](CHartControl* cell, const QString& text) {
        if (fromDevice)
        {
            cell->SetReadValue(text);
            cell->SetAuxValue(text);
        }
        else
        {
            cell->SetGuiValue(text);
            cell->SetReadValueText(cell->GetAuxValue());
            cell->IsModified(TRUE);
        }
    };
    for (int row = 0; row < RowCount; ++row)
    {
        CHartControl* q = Cell(row, ColumnQ);
        CHartControl* current = Cell(row, ColumnCurrent);
        CHartControl* skt = Cell(row, ColumnSkt);
        const QString qText = q->GetGuiValue();
        const double p = Number(qText);
        // Rounded to the same six digits that ConvertTableToPercent uses; with other digits an
        // untouched value would compare as changed.
        if (fromDevice)
            q->SetAuxText(LinearizationSignificant(p, 6));
        // With an end value of 200, 25 percent becomes a flow of 50.
        double flow = p * qMax / 100.0;
        QString newQ;
        // A negative percent marks a row without point also while the end value is 0.
        if (qText.isEmpty() || flow < 0 || p < 0)
            flow = -1;
        else
            newQ = LinearizationSignificant(flow, 5);

        const QString iText = current->GetGuiValue();
        const double percent = Number(iText);
        if (fromDevice)
            current->SetAuxText(LinearizationSignificant(percent, 6));
        const double mA = percent * 16.0 / 100.0 + 4.0;
        // 25 percent becomes 25 * 16 / 100 + 4 = 8 mA. A row without point shows no current,
        // whatever percent came with it.
        const QString newI = iText.isEmpty() || flow < 0 || mA < 4 ? QString() : LinearizationFixed(mA, 2);

        show(q, newQ);
        show(current, newI);
        if (!m_sktInPercent)
            continue;
        const QString sktFixed = LinearizationFixed(Number(skt->GetGuiValue()), 1);
        if (fromDevice)
            skt->SetAuxText(sktFixed);
        show(skt, flow < 0 ? QString() : sktFixed);
    }
}

// Puts the valid points in reverse order into the rows from 0 on and returns their number. Flows
// of 10, 20, none and 40, each with a valid current, become 40, 20 and 10 in rows 0 to 2; row 3,
// whose point has moved up, is emptied. Points::Calibrated also demands a calibrated current.
int CLinearizationTable::ReverseTable(Points rule)
{
    std::deque<LinearizationPoint> points;
    std::array<bool, RowCount> moved{};
    for (int row = 0; row < RowCount; ++row)
    {
        CHartControl* q = Cell(row, ColumnQ);
        CHartControl* current = Cell(row, ColumnCurrent);
        const double flow = RoundSignificant(Number(q->GetGuiValue()), FlowDigits);
        const double value = RoundSignificant(Number(current->GetGuiValue()), CurrentDigits);
        // An empty flow is none, not a point at 0.
        if (q->GetGuiValue().trimmed().isEmpty() || flow < 0 || value < 0 || current->GetGuiValue().isEmpty() ||
            (rule == Points::Calibrated && !IsCalibratedCurrent(current->GetGuiValue())))
            continue;
        moved[static_cast<size_t>(row)] = true;
        // push_front does the reversing. The points are taken as copies before a row is written,
        // since the writing below overwrites rows that are themselves sources.
        points.push_front(RowPoint(row));
    }
    const int count = static_cast<int>(points.size());
    for (int row = 0; row < count; ++row)
        SetRowPoint(row, points[static_cast<size_t>(row)]);
    // Below the points a point that stood below an invalid row and has moved up must not stand a
    // second time. A flow whose current is still missing stays: it is no point (the write sends
    // only the points), and the document keeps it.
    for (int row = count; row < RowCount; ++row)
        if (moved[static_cast<size_t>(row)])
            EmptyRow(row);
    return count;
}

// A lastIndex of 3 clears the rows from 4 on; -1 or less clears the whole table.
void CLinearizationTable::ForgetRowsAfterTable(int lastIndex)
{
    // Such a row reads as a row the device does not use: a negative flow, no current.
    for (int row = std::max(lastIndex + 1, 0); row < RowCount; ++row)
    {
        Cell(row, ColumnQ)->SetReadValue(LinearizationNoPoint());
        Cell(row, ColumnCurrent)->SetReadValue(QStringLiteral("0"));
        if (m_sktInPercent)
            Cell(row, ColumnSkt)->SetReadValue(QStringLiteral("0"));
    }
}

// Sorts the rows that cannot serve as points by reason, under the names shown to the user: row 0
// is "1", the rest point "RP". A flow with a recorded but not calibrated current goes to
// belowLoop, a flow without a recorded current to withoutCurrent. A negative flow marks an unused
// row and is not listed.
CLinearizationTable::RowsNoPoint CLinearizationTable::RowsThatAreNoPoints() const
{
    RowsNoPoint rows;
    for (int row = 0; row < RowCount; ++row)
    {
        const QString name = row == RestPointRow ? QStringLiteral("RP") : QString::number(row + 1);
        const QString flow = Text(row, ColumnQ).trimmed();
        const QString current = Text(row, ColumnCurrent);
        if (flow.isEmpty())
        {
            // A current without its flow is measured at no flow the device could take.
            if (LinearizationSeries::IsRecordedCurrent(current))
                rows.withoutFlow << name;
        }
        else if (Number(flow) >= 0 && !IsCalibratedCurrent(current))
            (LinearizationSeries::IsRecordedCurrent(current) ? rows.belowLoop : rows.withoutCurrent) << name;
    }
    return rows;
}

// Counts neither the rest point nor a flow of 0: only the ordinary rows are visited, and the flow
// has to be greater than 0.
int CLinearizationTable::FlowPointsWithCalibratedCurrent() const
{
    int points = 0;
    for (int row = 0; row < PointRows; ++row)
    {
        const QString flow = Text(row, ColumnQ);
        if (!flow.trimmed().isEmpty() && Number(flow) > 0 && IsCalibratedCurrent(Text(row, ColumnCurrent)))
            ++points;
    }
    return points;
}

// Blanks count as content, since the texts are not trimmed. The nominal current does not count, as
// it follows from the flow.
bool CLinearizationTable::RowIsEmpty(int row) const
{
    for (int column = 0; column < ColumnCount; ++column)
        if (!Text(row, static_cast<Column>(column)).isEmpty())
            return false;
    return true;
}

// The source row keeps its content: a caller that means to move the row has to empty the source
// afterwards.
void CLinearizationTable::TakeOverRow(int target, int source)
{
    for (int column = 0; column < ColumnCount; ++column)
    {
        CHartControl* from = Cell(source, static_cast<Column>(column));
        TakeOver(Cell(target, static_cast<Column>(column)), from->GetGuiValue(), from->GetTexts());
    }
    SetISollText(target, ISollText(source));
}

void CLinearizationTable::EmptyRow(int row)
{
    for (int column = 0; column < ColumnCount; ++column)
        Cell(row, static_cast<Column>(column))->SetGuiValue(QString());
    SetISollText(row, QString());
}

// Moves the filled rows up without changing their order: points in rows 0, 2 and 3 end up in 0, 1
// and 2. The rest point is left out.
void CLinearizationTable::CloseGaps()
{
    int next = 0;
    for (int row = 0; row < PointRows; ++row)
    {
        if (RowIsEmpty(row))
            continue;
        // next never runs ahead of row, so a target is either already empty or the row itself; a
        // row that is in its place must be skipped, or it would be emptied after being copied onto
        // itself.
        if (row != next)
        {
            TakeOverRow(next, row);
            // The source has to be emptied, or the point would stand in the table twice.
            for (int column = 0; column < ColumnCount; ++column)
                Cell(row, static_cast<Column>(column))->SetReadValue(QString());
            SetISollText(row, QString());
        }
        ++next;
    }
}

// Makes the rest point an ordinary point directly below the last one. With no free row it stays
// where it is, and only the graph is rebuilt.
void CLinearizationTable::MoveRestPointUp()
{
    // Without closing the gaps first, the first empty row could lie between two points, and the
    // rest point would land out of order.
    CloseGaps();
    for (int row = 0; row < PointRows; ++row)
    {
        if (!RowIsEmpty(row))
            continue;
        TakeOverRow(row, RestPointRow);
        for (int column = 0; column < ColumnCount; ++column)
            Cell(RestPointRow, static_cast<Column>(column))->SetReadValue(QString());
        // ConvertTableToPercent writes this same mark for an empty flow, so the vacated row does
        // not show up as a change in its comparison.
        Cell(RestPointRow, ColumnQ)->SetAuxText(LinearizationNoPoint());
        SetISollText(RestPointRow, QString());
        break;
    }
    UpdateGraph();
}

// The counterpart of MoveRestPointUp. A rest point that is already filled is not overwritten; then
// only the graph is rebuilt.
void CLinearizationTable::MoveLastPointToRestPoint()
{
    if (RowIsEmpty(RestPointRow))
    {
        CloseGaps();
        // Stays -1 in a table without points, and then nothing is moved.
        int last = -1;
        for (int row = 0; row < PointRows; ++row)
            if (!RowIsEmpty(row))
                last = row;
        if (last >= 0)
        {
            TakeOverRow(RestPointRow, last);
            for (int column = 0; column < ColumnCount; ++column)
                Cell(last, static_cast<Column>(column))->SetReadValue(QString());
            SetISollText(last, QString());
        }
    }
    UpdateGraph();
}

LinearizationPoint CLinearizationTable::RowPoint(int row) const
{
    CHartControl* skt = Cell(row, ColumnSkt);
    CHartControl* q = Cell(row, ColumnQ);
    CHartControl* current = Cell(row, ColumnCurrent);
    // The values are assigned by position, so their order has to follow the members of
    // LinearizationPoint.
    return {skt->GetTexts(), skt->GetGuiValue(), q->GetTexts(), q->GetGuiValue(), current->GetTexts(),
            current->GetGuiValue(), ISollText(row)};
}

void CLinearizationTable::SetRowPoint(int row, const LinearizationPoint& point)
{
    TakeOver(Cell(row, ColumnSkt), point.sktValue, point.sktTexts);
    TakeOver(Cell(row, ColumnQ), point.qValue, point.qTexts);
    TakeOver(Cell(row, ColumnCurrent), point.iCalValue, point.iCalTexts);
    SetISollText(row, point.iSollText);
}

// The percent flag goes with the rows, because the texts alone do not tell whether they are
// percent or flow and mA.
CLinearizationTable::Copy CLinearizationTable::TakeCopy() const
{
    Copy copy;
    copy.percent = m_percent;
    for (int row = 0; row < RowCount; ++row)
        copy.rows[static_cast<size_t>(row)] = RowPoint(row);
    return copy;
}

// The graph's point lists are not rebuilt here; after a restore they follow only with the next
// UpdateGraph.
void CLinearizationTable::RestoreCopy(const Copy& copy)
{
    m_percent = copy.percent;
    for (int row = 0; row < RowCount; ++row)
        SetRowPoint(row, copy.rows[static_cast<size_t>(row)]);
}

CLinearizationTable::SktColumn CLinearizationTable::SktTexts() const
{
    SktColumn texts;
    for (int row = 0; row < RowCount; ++row)
        texts[static_cast<size_t>(row)] = Text(row, ColumnSkt);
    return texts;
}

// Gives the points their skt texts from a column taken before, as SktTexts returns it. With four
// points, rows 0 to 2 take back their own texts, row 3 as the last point takes that of the rest
// point, and the rows below become empty.
void CLinearizationTable::KeepSktOfPoints(const SktColumn& screen)
{
    int count = 0;
    // Counting ends at the first row without a flow, so the points have to stand without gaps from
    // row 0 on.
    while (count < RowCount && !Text(count, ColumnQ).isEmpty())
        ++count;
    for (int row = 0; row < RowCount; ++row)
    {
        QString skt;
        if (row + 1 < count)
            skt = screen[static_cast<size_t>(row)];
        else if (row + 1 == count)
            skt = screen[RestPointRow];
        Cell(row, ColumnSkt)->SetGuiValue(skt);
    }
}

// Checks only the columns asked for and only ever turns a result to false, so a column left out
// keeps the default of CheckResult.
CLinearizationTable::CheckResult CLinearizationTable::CheckTable(bool skt, bool q, bool current) const
{
    CheckResult result;
    if (skt)
    {
        bool havePrevious = false;
        double previous = 0;
        for (int row = 0; row < RowCount; ++row)
        {
            const QString text = Text(row, ColumnSkt);
            if (text.isEmpty())
                continue;
            const double value = Number(text);
            // Both limits are themselves allowed.
            if (value < SktMinimum || value > SktMaximum)
                result.sktRange = false;
            // Each mark must be lower than the last filled one above it, across empty rows too:
            // 100, 80, empty, 80 fails. A 0 is accepted at any place. The order is demanded in
            // rows 1 to 11 only, while the range applies to every row.
            if (row >= 1 && row <= 11 && havePrevious && value >= previous && value != 0)
                result.sktOrder = false;
            previous = value;
            havePrevious = true;
        }
    }
    auto descending = [this](Column column, int lastRow, int digits) {
        bool havePrevious = false;
        double previous = 0;
        for (int row = 0; row <= lastRow; ++row)
        {
            const QString text = Text(row, column);
            // A current nobody measured is none, whatever the cell shows.
            if (text.isEmpty() || (column == ColumnCurrent && !IsCalibratedCurrent(text)))
                continue;
            // Compared after rounding, so two values that differ only beyond the given digits
            // count as equal and break the descending order.
            const double value = RoundSignificant(Number(text), digits);
            if (row >= 1 && havePrevious && value >= previous && value != 0)
                return false;
            previous = value;
            havePrevious = true;
        }
        return true;
    };
    if (q)
        result.q = descending(ColumnQ, RestPointRow, FlowDigits);
    // Ends above the rest point, whose current may take any value; the flow check includes that
    // row.
    if (current)
        result.current = descending(ColumnCurrent, PointRows - 1, CurrentDigits);
    return result;
}

// Searches upwards from the last of the given number of rows, skipping empty flows and the
// negative mark. With five points, row 4 at -1 and row 3 at 10, the result is 3. A result of 0 can
// also mean that no row has a flow, as row 0 is not tested.
int CLinearizationTable::HighestPointIndex(int points) const
{
    for (int row = std::min(RestPointRow, points - 1); row >= 1; --row)
    {
        const QString text = Text(row, ColumnQ);
        if (!text.isEmpty() && Number(text) >= 0)
            return row;
    }
    return 0;
}

// Judges column by column: one value in an ordinary row is enough to demand a value in the same
// column of the rest point.
bool CLinearizationTable::MissesRestPoint() const
{
    for (int column = 0; column < ColumnCount; ++column)
    {
        const Column c = static_cast<Column>(column);
        if (!Text(RestPointRow, c).isEmpty())
            continue;
        for (int row = 0; row < PointRows; ++row)
            if (!Text(row, c).isEmpty())
                return true;
    }
    return false;
}

// Without allRows a row opens only once it has a flow, and the flow itself then also needs
// flowAccess. The skt cell stays closed in either case unless the table allows editing it.
CLinearizationTable::RowAccess CLinearizationTable::EditableCells(int row, bool flowAccess, bool allRows) const
{
    RowAccess access;
    const bool filled = !Text(row, ColumnQ).isEmpty();
    const bool open = allRows || filled;
    access.current = open;
    access.measure = open;
    access.skt = open && m_sktEditable;
    access.q = allRows || (filled && flowAccess);
    return access;
}
