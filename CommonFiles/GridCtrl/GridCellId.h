// The address of one grid cell: row and column; (-1, -1) is no cell.
#pragma once

class CGridCellId
{
public:
    int row = -1;
    int col = -1;

    CGridCellId() = default;
    CGridCellId(int nRow, int nCol) : row(nRow), col(nCol) {}

    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CGridCellId& other) const { return row == other.row && col == other.col; }
    bool operator!=(const CGridCellId& other) const { return !(*this == other); }
};
