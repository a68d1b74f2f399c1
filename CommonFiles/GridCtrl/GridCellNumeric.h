// A cell whose in-place editor accepts digits only. The text is stored and drawn like any other.
#pragma once

#include "GridCell.h"

class CGridCellNumeric : public CGridCell
{
    DECLARE_GRIDCELL_CLASS(CGridCellNumeric)

public:
    using CGridCellBase::operator=;
    BOOL Edit(int nRow, int nCol, CGridRect rect, QPoint point, UINT nID, UINT nChar) override;
};
