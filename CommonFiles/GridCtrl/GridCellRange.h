// An inclusive rectangle of grid cells; (-1, -1, -1, -1) is the empty range.
#pragma once

#include "GridCellId.h"

#include <algorithm>

// Both ends belong to the range, so a single cell has equal minimum and maximum. Nothing here
// checks or sorts the bounds; IsValid tells whether they describe cells.
class CGridCellRange
{
public:
    CGridCellRange() = default;
    CGridCellRange(int minRow, int minCol, int maxRow, int maxCol) { Set(minRow, minCol, maxRow, maxCol); }

    void Set(int minRow, int minCol, int maxRow, int maxCol)
    {
        m_nMinRow = minRow;
        m_nMinCol = minCol;
        m_nMaxRow = maxRow;
        m_nMaxCol = maxCol;
    }

    bool IsValid() const
    {
        return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= 0 && m_nMaxCol >= 0 && m_nMinRow <= m_nMaxRow
            && m_nMinCol <= m_nMaxCol;
    }
    bool InRange(int row, int col) const
    {
        return row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
    }
    bool InRange(const CGridCellId& cell) const { return InRange(cell.row, cell.col); }

    // Takes the larger minimum and the smaller maximum on both axes. Ranges that don't meet give
    // crossed bounds, which IsValid rejects: rows 0 to 3 with rows 5 to 8 yield minimum 5 and
    // maximum 3.
    CGridCellRange Intersect(const CGridCellRange& other) const
    {
        return CGridCellRange(std::max(m_nMinRow, other.m_nMinRow), std::max(m_nMinCol, other.m_nMinCol),
                              std::min(m_nMaxRow, other.m_nMaxRow), std::min(m_nMaxCol, other.m_nMaxCol));
    }

    CGridCellId GetTopLeft() const { return {m_nMinRow, m_nMinCol}; }
    // The + 1 counts both ends: rows 2 to 4 span 3. The default range also gives 1 (-1 - -1 + 1),
    // so check IsValid before relying on a span.
    int GetRowSpan() const { return m_nMaxRow - m_nMinRow + 1; }
    int GetColSpan() const { return m_nMaxCol - m_nMinCol + 1; }

    int GetMinRow() const { return m_nMinRow; }
    void SetMinRow(int v) { m_nMinRow = v; }
    int GetMinCol() const { return m_nMinCol; }
    void SetMinCol(int v) { m_nMinCol = v; }
    int GetMaxRow() const { return m_nMaxRow; }
    void SetMaxRow(int v) { m_nMaxRow = v; }
    int GetMaxCol() const { return m_nMaxCol; }
    void SetMaxCol(int v) { m_nMaxCol = v; }

    bool operator==(const CGridCellRange& o) const = default;

private:
    int m_nMinRow = -1;
    int m_nMinCol = -1;
    int m_nMaxRow = -1;
    int m_nMaxCol = -1;
};
