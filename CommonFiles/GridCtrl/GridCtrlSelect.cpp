// The grid control's selection, focus cell and notifications to the owner.
#include "GridCtrl.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>

namespace
{
// Shows the busy cursor while it lives.
class CWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each push here needs exactly one matching restore,
    // and nested instances unwind correctly.
    CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for a single push, so copying is ruled out.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
}  // namespace

// Tells the owner first and emits the signal afterwards, so slots run once the owner has already
// reacted. Only the owner's answer is returned; without an owner the result is 0, but the signal
// still goes out.
LRESULT CGridCtrl::NotifyParent(int nRow, int nCol, int nMessage)
{
    GridNotification notification;
    notification.hdr.hwndFrom = this;
    notification.hdr.idFrom = GetDlgCtrlID();
    notification.hdr.code = nMessage;
    notification.iRow = nRow;
    notification.iColumn = nCol;
    LRESULT result = 0;
    if (m_pOwner)
        result = m_pOwner->OnGridNotify(*this, notification);
    emit GridNotified(nMessage, nRow, nCol);
    return result;
}

// Fills in only the header; the caller sets the other fields beforehand and reads the owner's
// answer from the same structure. The pointer must not be null. Returns 0 without an owner.
LRESULT CGridCtrl::RequestDisplayInfo(GridDisplayInfo* pDisplayInfo)
{
    pDisplayInfo->hdr.hwndFrom = this;
    pDisplayInfo->hdr.idFrom = GetDlgCtrlID();
    pDisplayInfo->hdr.code = GVN_GETDISPINFO;
    return m_pOwner ? m_pOwner->OnGridDisplayInfo(*this, *pDisplayInfo) : 0;
}

LRESULT CGridCtrl::SendCacheHint(const CGridCellRange& range)
{
    GridCacheHint hint;
    hint.hdr.hwndFrom = this;
    hint.hdr.idFrom = GetDlgCtrlID();
    hint.hdr.code = GVN_ODCACHEHINT;
    hint.range = range;
    return m_pOwner ? m_pOwner->OnGridCacheHint(*this, hint) : 0;
}

// Moves the focus and returns the cell that had it before. A coordinate of -1 passes through
// unclamped, which is how ClearSelection removes the focus.
CGridCellId CGridCtrl::SetFocusCell(CGridCellId cell)
{
    if (cell == m_cellFocus)
        return m_cellFocus;
    const CGridCellId idPrev = m_cellFocus;
    // The focus can't rest on a heading: with 2 fixed rows, row 0 becomes row 2. Rows and columns
    // are clamped independently.
    if (cell.row != -1 && cell.row < GetFixedRowCount())
        cell.row = GetFixedRowCount();
    if (cell.col != -1 && cell.col < GetFixedColumnCount())
        cell.col = GetFixedColumnCount();
    // Must be stored before the redraws below, because the lambda compares the old focus with this
    // member to find out which axis changed.
    m_cellFocus = cell;

    // With focus tracking, the headings of the row and column the focus leaves or enters change too.
    const auto redrawHeadings = [this, &idPrev](const CGridCellId& cell) {
        if (!GetTrackFocusCell())
            return;
        // Moving from (3,4) to (3,6) changes only the column, so the headings of columns 4 and 6
        // are redrawn and those of row 3 are left alone.
        if (idPrev.col != m_cellFocus.col)
        {
            for (int row = 0; row < GetFixedRowCount(); row++)
                RedrawCell(row, cell.col);
        }
        if (idPrev.row != m_cellFocus.row)
        {
            for (int col = 0; col < GetFixedColumnCount(); col++)
                RedrawCell(cell.row, col);
        }
    };
    if (IsValid(idPrev))
    {
        // Clears just the focus bit, so a selected cell stays selected when the focus leaves it.
        SetItemState(idPrev.row, idPrev.col, GetItemState(idPrev.row, idPrev.col) & ~GVIS_FOCUSED);
        RedrawCell(idPrev);
        redrawHeadings(idPrev);
    }
    if (IsValid(m_cellFocus))
    {
        SetItemState(m_cellFocus.row, m_cellFocus.col,
                     GetItemState(m_cellFocus.row, m_cellFocus.col) | GVIS_FOCUSED);
        RedrawCell(m_cellFocus);
        redrawHeadings(m_cellFocus);
    }
    return idPrev;
}

// With bSelectCells set, the range replaces the current selection; otherwise only the cells inside
// the range are deselected and the rest stay as they are.
void CGridCtrl::SelectRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint,
                            BOOL bSelectCells)
{
    if (!m_bEnableSelection)
        return;
    CWaitCursor wait;
    QPainter* pDC = bForceRepaint ? m_pPaintDC : nullptr;
    const CGridCellRange VisCellRange = isVisible() ? GetVisibleScrollRange() : CGridCellRange();

    // Bounds inside the headings move to the first scrollable cell. Negative bounds are kept,
    // because -1 means that there is no range to select.
    if (nMinRow >= 0 && nMinRow < GetFixedRowCount())
        nMinRow = GetFixedRowCount();
    if (nMaxRow >= 0 && nMaxRow < GetFixedRowCount())
        nMaxRow = GetFixedRowCount();
    if (nMinCol >= 0 && nMinCol < GetFixedColumnCount())
        nMinCol = GetFixedColumnCount();
    if (nMaxCol >= 0 && nMaxCol < GetFixedColumnCount())
        nMaxCol = GetFixedColumnCount();

    const CGridCellRange newRange(nMinRow, nMinCol, nMaxRow, nMaxCol);
    auto redraw = [&](int row, int col) {
        if (!VisCellRange.InRange(row, col))
            return;
        // Paints at once only if a forced repaint was asked for and a painter is present;
        // otherwise the cell is just invalidated and painted later.
        if (pDC)
            RedrawCell(row, col, pDC);
        else
            InvalidateCellRect(row, col);
    };

    if (bSelectCells)
    {
        // Deselect every selected cell, drop entries whose cells are gone.
        const QList<CGridCellId> selected = m_selectedCells.values();
        // The loop runs over a copy because it removes entries from m_selectedCells on the way.
        for (const CGridCellId& cell : selected)
        {
            if (!IsValid(cell))
            {
                m_selectedCells.remove(SelectionKey(cell.row, cell.col));
                continue;
            }
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GVIS_SELECTED);
            // In virtual mode IsCellSelected looks only at this set. An entry left behind would
            // make the last loop take the cell for selected and skip it.
            if (m_bVirtualMode)
                m_selectedCells.remove(SelectionKey(cell.row, cell.col));
            // Cells inside the new range are left to the last loop, which redraws them when it
            // selects them again.
            if (!newRange.InRange(cell))
                redraw(cell.row, cell.col);
        }
        // The cells kept from before a Ctrl-press come back.
        if (!GetSingleRowSelection() && nMinRow >= 0 && nMinCol >= 0 && nMaxRow >= 0 && nMaxCol >= 0)
        {
            for (const CGridCellId& cell : std::as_const(m_previousSelection))
            {
                if (!IsValid(cell))
                    continue;
                SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_SELECTED);
                redraw(cell.row, cell.col);
            }
        }
    }

    // A range reaching past the grid is refused whole, not trimmed: with 10 rows, nMaxRow 10
    // selects nothing.
    if (nMinRow >= 0 && nMinCol >= 0 && nMaxRow >= 0 && nMaxCol >= 0 && nMaxRow < m_nRowCount
        && nMaxCol < m_nColumnCount && nMinRow <= nMaxRow && nMinCol <= nMaxCol)
    {
        for (int row = nMinRow; row <= nMaxRow; row++)
        {
            for (int col = nMinCol; col <= nMaxCol; col++)
            {
                const BOOL selected = IsCellSelected(row, col);
                // Cells already in the wanted state are skipped, which saves a redraw. The casts
                // make any nonzero BOOL count as true.
                if (bool(selected) == bool(bSelectCells))
                    continue;
                const UINT state = GetItemState(row, col);
                SetItemState(row, col, bSelectCells ? (state | GVIS_SELECTED) : (state & ~GVIS_SELECTED));
                redraw(row, col);
            }
        }
    }
}

void CGridCtrl::SelectAll()
{
    if (!m_bEnableSelection)
        return;
    // In a grid with one row that is also fixed, the bounds are 1 and 0. SelectRange raises the 0
    // to 1, which is past the last row, so nothing is selected.
    SelectRange(GetFixedRowCount(), GetFixedColumnCount(), GetRowCount() - 1, GetColumnCount() - 1);
}

// Selects whole columns between m_cellSelectionStart and the given cell, in either direction:
// start column 5 and current column 2 give columns 2 to 5. In single column mode the start is
// ignored.
void CGridCtrl::SelectColumnsTo(CGridCellId currentCell, BOOL bForceRedraw, BOOL bSelectCells)
{
    if (!m_bEnableSelection || currentCell.col < GetFixedColumnCount() || !IsValid(currentCell))
        return;
    if (GetSingleColSelection())
        SelectRange(GetFixedRowCount(), currentCell.col, GetRowCount() - 1, currentCell.col, bForceRedraw,
                    bSelectCells);
    else
        SelectRange(GetFixedRowCount(), std::min(m_cellSelectionStart.col, currentCell.col), GetRowCount() - 1,
                    std::max(m_cellSelectionStart.col, currentCell.col), bForceRedraw, bSelectCells);
}

// The row counterpart of SelectColumnsTo; m_cellSelectionStart must be set beforehand unless
// single row mode is on.
void CGridCtrl::SelectRowsTo(CGridCellId currentCell, BOOL bForceRedraw, BOOL bSelectCells)
{
    if (!m_bEnableSelection || currentCell.row < GetFixedRowCount() || !IsValid(currentCell))
        return;
    if (GetSingleRowSelection())
        SelectRange(currentCell.row, GetFixedColumnCount(), currentCell.row, GetColumnCount() - 1, bForceRedraw,
                    bSelectCells);
    else
        SelectRange(std::min(m_cellSelectionStart.row, currentCell.row), GetFixedColumnCount(),
                    std::max(m_cellSelectionStart.row, currentCell.row), GetColumnCount() - 1, bForceRedraw,
                    bSelectCells);
}

// Selects the rectangle with m_cellSelectionStart and the given cell as opposite corners, so a
// start of (5,2) and a cell of (3,6) give rows 3 to 5 and columns 2 to 6.
void CGridCtrl::SelectCellsTo(CGridCellId currentCell, BOOL bForceRedraw, BOOL bSelectCells)
{
    if (!m_bEnableSelection || IsCellFixed(currentCell.row, currentCell.col) || !IsValid(currentCell))
        return;
    SelectRange(std::min(m_cellSelectionStart.row, currentCell.row), std::min(m_cellSelectionStart.col, currentCell.col),
                std::max(m_cellSelectionStart.row, currentCell.row), std::max(m_cellSelectionStart.col, currentCell.col),
                bForceRedraw, bSelectCells);
}

void CGridCtrl::ExtendSelection(CGridCellId cell)
{
    if (!m_bEnableSelection)
        return;
    // The mode decides the shape: 1 everything, 2 columns, 3 rows, 4 a block of cells. Other
    // values select nothing.
    switch (m_nMouseMode)
    {
    case 1: SelectAll(); break;
    case 2: SelectColumnsTo(cell); break;
    case 3: SelectRowsTo(cell); break;
    case 4: SelectCellsTo(cell); break;
    default: break;
    }
}

void CGridCtrl::ResetSelectedRange()
{
    // Kept cells must be forgotten here, or the next SelectRange with a real range would select
    // them again.
    m_previousSelection.clear();
    SelectRange(-1, -1, -1, -1);
}

void CGridCtrl::ClearSelection()
{
    ResetSelectedRange();
    SetFocusCell(-1, -1);
}

void CGridCtrl::EnableSelection(BOOL b)
{
    // Has to run before the flag changes, because SelectRange returns at once while selection is
    // disabled and old cells would stay marked.
    ClearSelection();
    m_bEnableSelection = b;
}

// Returns the bounding box of the selection, which may include unselected cells: (2,5) and (4,3)
// give rows 2 to 4 and columns 3 to 5. With nothing selected the minimums are the grid's counts
// and the maximums -1, so callers must check for that.
CGridCellRange CGridCtrl::GetSelectedCellRange() const
{
    CGridCellRange range(GetRowCount(), GetColumnCount(), -1, -1);
    for (const CGridCellId& cell : m_selectedCells)
    {
        range.SetMinRow(std::min(range.GetMinRow(), cell.row));
        range.SetMinCol(std::min(range.GetMinCol(), cell.col));
        range.SetMaxRow(std::max(range.GetMaxRow(), cell.row));
        range.SetMaxCol(std::max(range.GetMaxCol(), cell.col));
    }
    return range;
}

// In virtual mode the set of keys decides, otherwise the cell's own state bit. While selection is
// disabled no cell counts as selected.
BOOL CGridCtrl::IsCellSelected(int nRow, int nCol) const
{
    if (!m_bEnableSelection)
        return FALSE;
    if (m_bVirtualMode)
        return m_selectedCells.contains(SelectionKey(nRow, nCol));
    return (GetItemState(nRow, nCol) & GVIS_SELECTED) != 0;
}

// Selection, focus and sort column are reset on every call, even if the mode stays the same.
void CGridCtrl::SetListMode(BOOL bEnableListMode)
{
    ClearSelection();
    SetSortColumn(-1);
    m_bListMode = bEnableListMode;
    SetFixedRowSelection(FALSE);
    Refresh();
}

void CGridCtrl::OnFixedRowClick(CGridCellId& cell)
{
    if (!IsValid(cell))
        return;
    if (m_bSortOnClick)
    {
        CWaitCursor wait;
        // A click on the current sort column reverses its order; another column starts ascending.
        if (cell.col == GetSortColumn())
            SortItems(cell.col, !GetSortAscending());
        else
            SortItems(cell.col, TRUE);
        viewport()->update();
    }
    if (m_bFixedRowSelection)
    {
        // A click in the corner, where fixed rows and columns meet, selects everything; elsewhere
        // it selects columns.
        m_nMouseMode = cell.col < GetFixedColumnCount() ? 1 : 2;
        ExtendSelection(cell);
    }
}

void CGridCtrl::OnFixedColumnClick(CGridCellId& cell)
{
    if (!IsValid(cell))
        return;
    if (m_bFixedColumnSelection)
    {
        // The corner selects everything here too; other row headings select rows.
        m_nMouseMode = cell.row < GetFixedRowCount() ? 1 : 3;
        ExtendSelection(cell);
    }
}
