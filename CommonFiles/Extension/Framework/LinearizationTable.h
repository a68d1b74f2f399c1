// The flow linearisation table of a transmitter, apart from the page that shows it: thirteen rows
// of SKT (scale divisions), Q(soll) (flow in the unit of the end value) and I(cal.) (calibrated
// loop current in mA) cells, the twelve points and the rest point RP in the last row, with the
// derived set-point current I(soll) = 16 / Qmax * Q + 4 of each row.
//
// The table lives in three orders:
// - screen: the points from the first row down in falling order, RP always in the last row;
// - document (also the first step before a write): compact, the rows from row 0 without an empty
//   row between them, RP the row right after the last point;
// - device: the points rising with RP at index 0, flow and current in percent of the end value
//   and of 4 to 20 mA; nothing stands beyond the last point.
// MoveRestPointUp goes from screen to document, MoveLastPointToRestPoint back, ReverseTable between
// document and device (both ways). The moves keep each row together: a row with a flow but no
// current (a point not yet measured) never takes another row's current. A cell is any HART control (the page's edits); the
// table uses its shown value, its read value and its two spare texts (percent as read, converted
// as read); a cell's data key belongs to its place and never moves with a value.
#pragma once

#include "HartControlTexts.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class CHartControl;

// One row taken out of the cells while the table is reversed.
struct LinearizationPoint
{
    CHartControlTexts sktTexts;
    QString sktValue;
    CHartControlTexts qTexts;
    QString qValue;
    CHartControlTexts iCalTexts;
    QString iCalValue;
    QString iSollText;
};

class CLinearizationTable
{
public:
    static constexpr int RowCount = 13;
    static constexpr int PointRows = 12;
    static constexpr int RestPointRow = 12;
    enum Column : int
    {
        ColumnSkt,
        ColumnQ,
        ColumnCurrent,
        ColumnCount
    };
    // The SKT range the check accepts (its warning names the same range).
    static constexpr double SktMinimum = -15.0;
    static constexpr double SktMaximum = 115.0;
    // The significant digits of a flow and of a current when neighbours are compared.
    static constexpr int FlowDigits = 5;
    static constexpr int CurrentDigits = 4;

    struct CheckResult
    {
        bool sktOrder = true;
        bool sktRange = true;
        bool q = true;
        bool current = true;
        // The range only warns.
        bool Passed() const { return sktOrder && q && current; }
        bool Clean() const { return Passed() && sktRange; }
    };

    CLinearizationTable();

    void SetCell(int row, Column column, CHartControl* cell);
    CHartControl* Cell(int row, Column column) const;
    void SetEndValue(CHartControl* endValue) { m_endValue = endValue; }
    // The I(soll) texts (display only).
    const QString& ISollText(int row) const { return m_iSoll[static_cast<size_t>(row)]; }
    void SetISollText(int row, const QString& text) { m_iSoll[static_cast<size_t>(row)] = text; }
    // The graph's two series after UpdateGraph: I(cal.) over Q(soll), I(cal.) over SKT.
    const std::vector<QPointF>& CurrentOverFlow() const { return m_currentOverFlow; }
    const std::vector<QPointF>& CurrentOverSkt() const { return m_currentOverSkt; }

    bool IsPercent() const { return m_percent; }
    void SetPercent(bool percent) { m_percent = percent; }
    // Whether the SKT column takes part in the percent conversions (re-formatted "%.01f", compared
    // with the device's value, emptied with a row without flow). A family whose device table holds
    // no scale divisions leaves it out; its SKT cells then stay as they are.
    void SetSktInPercent(bool skt) { m_sktInPercent = skt; }
    bool SktInPercent() const { return m_sktInPercent; }

    // The number of a cell text as the C library reads it (a decimal comma counts as a point;
    // an empty or unreadable text is 0).
    static double Number(const QString& text);
    // Whether an I(cal.) text is a current the device may take as its point's: measured, not
    // below 4 mA (LinearizationSeries::IsCalibratedCurrent). Anything else is no current: the
    // device would hold 4 mA that nobody measured.
    static bool IsCalibratedCurrent(const QString& text);
    double EndValue() const;

    // Refills the I(soll) texts and the two graph series.
    void UpdateGraph();
    // Cells to the device's percent values; with compare, TRUE when a row differs from what
    // the device gave.
    bool ConvertTableToPercent(bool compare);
    // Cells from percent to flow and mA; fromDevice: the values just read (their read values
    // and spare texts follow), otherwise the changed state compares flow with flow again.
    void ConvertTableFromPercent(bool fromDevice);
    // What makes a row a point when the table is reversed.
    enum class Points
    {
        // A device's table just read, in percent: a flow and a current, neither negative.
        AsRead,
        // A table in flow and mA on its way to the device: a flow (not empty, not negative) and a
        // calibrated current (IsCalibratedCurrent); a current nobody measured would reach the device as 4 mA.
        Calibrated,
    };
    // The points in reverse order to the top; the number of these points. Below them a row that
    // held a moved point is emptied, so that every point stands once; a row with a flow not yet
    // measured keeps what it holds (it is no point and never goes to the device as one).
    int ReverseTable(Points points = Points::AsRead);
    // A device's table just read, in the device's order (index 0 the rest point): the rows after
    // the last index the device names for its table are none of it. What a device keeps there from
    // an older, longer table reads as a row the device does not use, so no page, record or protocol
    // takes it, and a write compares it as such.
    void ForgetRowsAfterTable(int lastIndex);
    // The rows of the screen ("1" to "12", "RP"), in flow and mA, that are no point and would leave
    // the device a table other than the screen's: each kind named for its own reason.
    struct RowsNoPoint
    {
        QStringList withoutCurrent; // a flow, no current measured
        QStringList belowLoop;      // a flow, a current below the loop's 4 mA
        QStringList withoutFlow;    // a current, no flow
        bool IsEmpty() const { return withoutCurrent.isEmpty() && belowLoop.isEmpty() && withoutFlow.isEmpty(); }
    };
    RowsNoPoint RowsThatAreNoPoints() const;
    // The number of the screen's point rows (not the rest point) with a flow above 0 and a
    // calibrated current: the points that make a table worth writing.
    int FlowPointsWithCalibratedCurrent() const;
    // Screen to document: the rows close up and RP moves into the first empty point row.
    void MoveRestPointUp();
    // Document to screen: with an empty RP row, the last given row moves into it.
    void MoveLastPointToRestPoint();
    // Every row as the screen shows it (cells with their text records, I(soll)) and the percent
    // form: what a write puts back once its commands are filled, also rows that never go to the
    // device (a flow not yet measured).
    struct Copy
    {
        std::array<LinearizationPoint, RowCount> rows;
        bool percent = false;
    };
    Copy TakeCopy() const;
    void RestoreCopy(const Copy& copy);
    // The SKT texts of rows 0 to 12.
    using SktColumn = std::array<QString, RowCount>;
    SktColumn SktTexts() const;
    // For a device without SKT, after its table has been read into the falling order (RP the last
    // point): each point takes the SKT its screen row had, the rest point the rest row's; rows
    // without point none.
    void KeepSktOfPoints(const SktColumn& screen);
    // The order of the chosen columns and the SKT range; the current column's order among its
    // calibrated currents only.
    CheckResult CheckTable(bool skt, bool q, bool current) const;
    // The highest of the first points rows (12 down to 1) whose flow is given and not negative;
    // 0 for none.
    int HighestPointIndex(int points = RowCount) const;
    // Rows of a column (0 to 11) with a text while the RP cell of the column is empty.
    bool MissesRestPoint() const;

    // Which cells of a row the operator may change. A row with a flow has its current and its
    // measure button; its flow only with the flow access level (flowAccess); its SKT only where the family
    // edits SKT. With allRows (a level meter's service user) every row is open.
    struct RowAccess
    {
        bool skt = false;
        bool q = false;
        bool current = false;
        bool measure = false;
    };
    RowAccess EditableCells(int row, bool flowAccess, bool allRows) const;
    // The access level from which flows may be changed, and whether SKT cells are edited at all.
    void SetFlowAccessLevel(int level) { m_flowAccessLevel = level; }
    int FlowAccessLevel() const { return m_flowAccessLevel; }
    void SetSktEditable(bool editable) { m_sktEditable = editable; }

    // The row and column a cell belongs to; false for a cell that is not the table's.
    bool FindCell(const CHartControl* cell, int& row, Column& column) const;

private:
    // The cell takes another cell's shown value and text record, keeping its own data key.
    static void TakeOver(CHartControl* target, const QString& value, const CHartControlTexts& texts);
    QString Text(int row, Column column) const;
    bool RowIsEmpty(int row) const;
    // Takes over another row's three cells (value and text record) and the I(soll) text.
    void TakeOverRow(int target, int source);
    void EmptyRow(int row);
    LinearizationPoint RowPoint(int row) const;
    void SetRowPoint(int row, const LinearizationPoint& point);
    // Rows 0 to 11 with any text move up, in their order, over empty rows.
    void CloseGaps();

    std::array<std::array<CHartControl*, ColumnCount>, RowCount> m_cells{};
    std::array<QString, RowCount> m_iSoll;
    CHartControl* m_endValue = nullptr;
    std::vector<QPointF> m_currentOverFlow;
    std::vector<QPointF> m_currentOverSkt;
    bool m_percent = false;
    bool m_sktInPercent = true;
    int m_flowAccessLevel = 3;
    bool m_sktEditable = true;
};
