/*
 * Starts editing by creating an in-place editor with the ES_NUMBER style, loaded with the cell's
 * current text.
 */
#include "GridCellNumeric.h"

#include "GridInPlaceEdit.h"

IMPLEMENT_GRIDCELL_CLASS(CGridCellNumeric, CGridCell)

BOOL CGridCellNumeric::Edit(int nRow, int nCol, CGridRect rect, QPoint, UINT nID, UINT nChar)
{
    m_bEditing = TRUE;
    m_pEditWnd = new CGridInPlaceEdit(m_pGrid, rect, ES_NUMBER, nID, nRow, nCol, GetText(), nChar);
    return TRUE;
}
