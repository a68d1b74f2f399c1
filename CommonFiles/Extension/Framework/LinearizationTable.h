// The flow linearisation table of a transmitter, apart from the page that shows it: thirteen rows
// of SKT (scale divisions), Q(soll) (flow in the unit of the end value) and I(cal.) (calibrated
// loop current in mA) cells, the twelve points and the rest point RP in the last row, with the
// derived set-point current I(soll) = 16 / Qmax * Q + 4 of each row.
//
// The table lives in three layouts:
// - display: the points from the first row down in falling order, RP always in the last row;
// - stored (the document and the first step before a write): each column contiguous from row 0,
//   RP the last value of the column's run;
// - device: the stored layout reversed (RP at index 0), flow and current in percent of the end
//   value and of 4 to 20 mA.
// The operations move the cells between them. A cell is any HART control (the page's edits); the
// table uses its shown value, its read value and its two spare texts (percent as read, converted
// as read); a cell's data key belongs to its place and never moves with a value.
#pragma once

#include "HartControlTexts.h"

#include <QPointF>
#include <QString>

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
    // The SKT range the check accepts, and the one its warning names (3 divisions inside).
    static constexpr double SktMinimum = -15.0;
    static constexpr double SktMaximum = 115.0;
    static constexpr double SktShownMargin = 3.0;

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
    double EndValue() const;

    // Refills the I(soll) texts and the two graph series.
    void UpdateGraph();
    // Cells to the device's percent values; with compare, TRUE when a row differs from what
    // the device gave.
    bool ConvertTableToPercent(bool compare);
    // Cells from percent to flow and mA; fromDevice: the values just read (their read values
    // and spare texts follow), otherwise the changed state compares flow with flow again.
    void ConvertTableFromPercent(bool fromDevice);
    // The valid rows (flow and current not negative, a current given) in reverse order to the top.
    // Rows beyond them that held a moved point are emptied, so that no point stays twice.
    void ReverseTable();
    // The rest point of each column moves into its first empty point row (stored layout).
    void UpdateTableValues();
    // The last value of each column's run moves into the RP row (display layout).
    void UpdateTableCells();
    // The order of the chosen columns and the SKT range.
    CheckResult CheckTable(bool skt, bool q, bool current) const;
    // The highest row (12 down to 1) whose flow is given and not negative; 0 for none.
    int HighestPointIndex() const;
    // Rows of a column (0 to 11) with a text while the RP cell of the column is empty.
    bool MissesRestPoint() const;

    // The row and column a cell belongs to; false for a cell that is not the table's.
    bool FindCell(const CHartControl* cell, int& row, Column& column) const;

private:
    // The cell takes another cell's shown value and text record, keeping its own data key.
    static void TakeOver(CHartControl* target, const QString& value, const CHartControlTexts& texts);
    QString Text(int row, Column column) const;

    std::array<std::array<CHartControl*, ColumnCount>, RowCount> m_cells{};
    std::array<QString, RowCount> m_iSoll;
    CHartControl* m_endValue = nullptr;
    std::vector<QPointF> m_currentOverFlow;
    std::vector<QPointF> m_currentOverSkt;
    bool m_percent = false;
    bool m_sktInPercent = true;
};
