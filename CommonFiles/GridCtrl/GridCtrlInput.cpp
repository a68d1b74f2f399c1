// The grid control's mouse and keyboard handling and in-place editing.
#include "GridCtrl.h"

#include "DialogTemplate.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace
{
constexpr int AUTOSCROLL_TIMER_ID = 513;

// Turns the event's fractional position into the whole-pixel viewport point that the mouse
// handlers share.
QPoint EventPoint(const QMouseEvent* pEvent)
{
    return pEvent->position().toPoint();
}
}  // namespace

bool CGridCtrl::event(QEvent* pEvent)
{
    // The title tip goes with the grid: when it is hidden (its page left) or its window loses the
    // keyboard.
    switch (pEvent->type())
    {
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        m_titleTip.Hide();
        // The mouse capture goes with the window: a drag in progress ends its auto-scroll.
        StopAutoScroll();
        break;
    default:
        break;
    }
    // The event is only observed above, so the base class still has to process it.
    return QAbstractScrollArea::event(pEvent);
}

void CGridCtrl::focusInEvent(QFocusEvent* pEvent)
{
    QAbstractScrollArea::focusInEvent(pEvent);
    // Reached by Tab with no focus cell: the keys need a cell to start from, the first editable one.
    const bool byTab = pEvent->reason() == Qt::TabFocusReason || pEvent->reason() == Qt::BacktabFocusReason;
    // A mouse click picks its own focus cell, and a grid made up of fixed cells alone has none to
    // offer.
    if (!byTab || IsValid(m_cellFocus) || GetRowCount() <= GetFixedRowCount() || GetColumnCount() <= GetFixedColumnCount())
        return;
    // The search includes the starting cell and runs along the rows. It returns the last cell when
    // it finds nothing editable, hence the second check on the result.
    const CGridCellId first = MoveToEditableCell(CGridCellId(GetFixedRowCount(), GetFixedColumnCount()), TRUE, FALSE);
    if (!IsValid(first) || !IsCellEditable(first))
        return;
    MoveFocusByKey(first, true);
    EnsureVisible(first);
}

// Moves the focus and, outside a mouse drag, the selection with it. It borrows selection mode 3
// (list) or 4 (cells) for the time of ExtendSelection, then goes back to 0. With moveAnchor false
// the old anchor stays, so Shift and an arrow stretch the range from where it began. During a
// drag, when OnAutoScrollTimer sends keys through OnKeyDown, the mode is not 0 and only the focus
// moves.
void CGridCtrl::MoveFocusByKey(CGridCellId next, bool moveAnchor)
{
    if (m_nMouseMode == 0)
    {
        m_previousSelection.clear();
        m_nMouseMode = GetListMode() ? 3 : 4;
        if (moveAnchor)
            m_cellSelectionStart = next;
        NotifyParent(next.row, next.col, GVN_SELCHANGING);
        ExtendSelection(next);
        NotifyParent(next.row, next.col, GVN_SELCHANGED);
        m_nMouseMode = 0;
    }
    SetFocusCell(next);
}

// Returning false makes Qt deliver the Tab press to keyPressEvent instead of changing the focus
// widget.
bool CGridCtrl::focusNextPrevChild(bool next)
{
    // The grid keeps Tab for moving between its cells.
    if (m_bHandleTab && !(QApplication::keyboardModifiers() & Qt::ControlModifier))
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// Calls the base class version directly, because the grid's own override refuses to give up Tab
// while m_bHandleTab is set. The call waits for the event loop so that the current key is finished
// first, and the focus is tested again because it may have moved by then.
void CGridCtrl::LeaveToNextControl()
{
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            QAbstractScrollArea::focusNextPrevChild(true);
    });
}

bool CGridCtrl::viewportEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::Leave)
    {
        m_titleTip.Hide();
        // In the other modes a resize or selection is under way or about to start, so its cursor
        // stays.
        if (m_nMouseMode == 0)
            viewport()->unsetCursor();
    }
    return QAbstractScrollArea::viewportEvent(pEvent);
}

// ---- border hit tests

BOOL CGridCtrl::IsOverColumnDivider(QPoint point)
{
    // Columns are resized by their headers only, so points below the fixed rows never count.
    if (point.y() >= GetFixedRowHeight())
        return FALSE;
    const CGridCellId idCurrentCell = HitTestCell(point);
    QPoint start;
    if (!GetCellOrigin(idCurrentCell, &start))
        return FALSE;
    const int endx = start.x() + GetColumnWidth(idCurrentCell.col);
    // Both edges of the cell count. With a capture range of 3, a column from x 100 with width 50
    // reacts at 100 to 102 and at 148 to 149. The left edge of column 0 is left out because no
    // column lies before it to be resized.
    return (point.x() - start.x() < m_nResizeCaptureRange && idCurrentCell.col != 0)
        || endx - point.x() < m_nResizeCaptureRange;
}

// Row counterpart of IsOverColumnDivider: it reacts only within the fixed columns, and the top
// edge of row 0 does not count.
BOOL CGridCtrl::IsOverRowDivider(QPoint point)
{
    if (point.x() >= GetFixedColumnWidth())
        return FALSE;
    const CGridCellId idCurrentCell = HitTestCell(point);
    QPoint start;
    if (!GetCellOrigin(idCurrentCell, &start))
        return FALSE;
    const int endy = start.y() + GetRowHeight(idCurrentCell.row);
    return (point.y() - start.y() < m_nResizeCaptureRange && idCurrentCell.row != 0)
        || endy - point.y() < m_nResizeCaptureRange;
}

// Converts a viewport point to one relative to the cell's top left corner. A cell without an
// origin gives (0, 0), which callers cannot tell from a hit on the corner itself.
QPoint CGridCtrl::GetPointInCell(int nRow, int nCol, QPoint point)
{
    QPoint origin;
    if (!GetCellOrigin(nRow, nCol, &origin))
        return {0, 0};
    return point - origin;
}

// Picks the cursor from the mouse mode: 8 and 9 are hovering over and dragging a column divider, 6
// and 7 the same for a row. Otherwise the cell under m_ptLastMouse chooses, except in virtual
// mode, where the arrow is used without asking a cell.
void CGridCtrl::ApplyCursor()
{
    if (m_nMouseMode == 8 || m_nMouseMode == 9)
        viewport()->setCursor(Qt::SizeHorCursor);
    else if (m_nMouseMode == 6 || m_nMouseMode == 7)
        viewport()->setCursor(Qt::SizeVerCursor);
    else if (!m_bVirtualMode)
    {
        const CGridCellId cell = HitTestCell(m_ptLastMouse);
        if (CGridCellBase* pCell = GetCell(cell.row, cell.col))
            pCell->OnSetCursor();
        else
            viewport()->setCursor(Qt::ArrowCursor);
    }
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

// ---- mouse

void CGridCtrl::mouseMoveEvent(QMouseEvent* pEvent)
{
    OnMouseMove(EventPoint(pEvent), pEvent->buttons());
}

// Has two paths. Without a drag it works out the hover mode (8, 6 or 0), the cursor and the title
// tip. With the left button held in a nonzero mode it extends the selection or moves the resize
// line.
void CGridCtrl::OnMouseMove(QPoint point, Qt::MouseButtons buttons)
{
    // The button must be down now and must also have been pressed on the grid, so a press that
    // began elsewhere starts no drag here.
    const bool leftDown = (buttons & Qt::LeftButton) && m_bLeftButtonDown;
    // The mode is worked out afresh here, so a drag mode left over from a release that never
    // arrived is replaced at the next move without the button.
    if (!leftDown || m_nMouseMode == 0)
    {
        const int oldMode = m_nMouseMode;
        if (m_bAllowColumnResize && IsOverColumnDivider(point))
            m_nMouseMode = 8;
        else if (m_bAllowRowResize && IsOverRowDivider(point))
            m_nMouseMode = 6;
        else
            m_nMouseMode = 0;
        if (oldMode != m_nMouseMode)
        {
            // ApplyCursor looks up the cell at m_ptLastMouse, so the new point has to be stored
            // first.
            m_ptLastMouse = point;
            ApplyCursor();
        }

        // The pointer passes through the tip: off the cell it was shown for, the tip goes.
        if (m_titleTip.IsShown() && !m_titleTip.HoverContains(point))
            m_titleTip.Hide();
        // In virtual mode the cell is fetched only if title tips need it.
        if (m_nMouseMode == 0 && !(m_bVirtualMode && !m_bTitleTips))
        {
            const CGridCellId idCurrentCell = HitTestCell(point);
            CGridCellBase* cell = GetCell(idCurrentCell.row, idCurrentCell.col);
            if (cell)
            {
                cell->OnMouseOver();
                CGridRect rect;
                if (m_bTitleTips && !cell->GetTipText().isEmpty() && !cell->IsEditing()
                    && GetCellRect(idCurrentCell, &rect))
                {
                    // GetTipTextRect works on a copy, because the tip also needs the full cell
                    // rectangle.
                    CGridRect textRect = rect;
                    if (cell->GetTipTextRect(&textRect))
                    {
                        const QFont* font = cell->GetFontObject();
                        m_titleTip.Show(textRect, cell->GetTipText(), 0, &rect, font, m_crTipText, m_crTipBack);
                    }
                }
            }
        }
        m_ptLastMouse = point;
        return;
    }

    // The press hit no cell, so there is nothing to extend or resize.
    if (!IsValid(m_cellLeftClickDown))
    {
        m_ptLastMouse = point;
        return;
    }
    // Modes 2 to 4 drag a selection, 9 drags a column border and 7 a row border. Mode 10, a press
    // waiting to open the editor, falls to the default, so moving the mouse selects nothing.
    switch (m_nMouseMode)
    {
    case 2:
    case 3:
    case 4:
    {
        const CGridCellId idCurrentCell = HitTestCell(point);
        if (!IsValid(idCurrentCell))
            return;
        // Moves within the focus cell change nothing, so the selection is reworked only when
        // another cell is reached.
        if (idCurrentCell != GetFocusCell())
        {
            ExtendSelection(idCurrentCell);
            // In mode 4 the focus stays out of the fixed cells, while modes 2 and 3 let it follow
            // the pointer there.
            if (idCurrentCell.row >= GetFixedRowCount() && idCurrentCell.col >= GetFixedColumnCount())
                SetFocusCell(idCurrentCell);
            else if (m_nMouseMode == 2 || m_nMouseMode == 3)
                SetFocusCell(idCurrentCell);
        }
        break;
    }
    case 9:
        // Only the line moves during the drag, held inside the viewport. The new width is set in
        // OnLButtonUp.
        m_nTrackLine = std::clamp(point.x(), 0, viewport()->width());
        viewport()->update();
        break;
    case 7:
        m_nTrackLine = std::clamp(point.y(), 0, viewport()->height());
        viewport()->update();
        break;
    default:
        break;
    }
    m_ptLastMouse = point;
}

void CGridCtrl::mousePressEvent(QMouseEvent* pEvent)
{
    m_titleTip.Hide();
    if (pEvent->button() == Qt::LeftButton)
        OnLButtonDown(EventPoint(pEvent), pEvent->modifiers());
}

// Records the press and decides what the drag or release will mean. The outcomes are a pending
// edit (mode 10), a Ctrl click on a selected cell, a resize (9 or 7), a click on a fixed cell, or
// a selection drag (3 or 4) with its auto-scroll timer.
void CGridCtrl::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    setFocus(Qt::MouseFocusReason);
    m_bLeftButtonDown = TRUE;
    m_ptLeftClickDown = point;
    m_cellLeftClickDown = HitTestCell(point);
    if (!IsValid(m_cellLeftClickDown))
        return;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // A plain press starts a new range at this cell. Shift keeps the existing anchor and falls
    // back on the focus cell if there is none.
    if (!shift)
        m_cellSelectionStart = m_cellLeftClickDown;
    else if (!IsValid(m_cellSelectionStart))
        m_cellSelectionStart = m_cellFocus;

    // EndEditing acts on the focus cell, so it has to run before the focus moves to the pressed
    // one.
    EndEditing();
    CGridCellBase* pressed = GetCell(m_cellLeftClickDown.row, m_cellLeftClickDown.col);
    if (pressed)
        pressed->OnLeftButtonDown(GetPointInCell(m_cellLeftClickDown.row, m_cellLeftClickDown.col, point));

    CGridRect rect;
    bool inTextArea = false;
    if (pressed && GetCellRect(m_cellLeftClickDown, &rect))
    {
        CGridRect textRect = rect;
        pressed->GetTextRect(&textRect);
        inTextArea = textRect.PtInRect(point);
    }

    // A press on the text of the cell that already has the focus only arms the edit. The editor
    // opens in OnLButtonUp, so the first click on a cell focuses it and a later one edits it.
    if (m_cellLeftClickDown == m_cellFocus && !ctrl && inTextArea && IsCellEditable(m_cellLeftClickDown))
    {
        m_nMouseMode = 10;
        return;
    }
    // This case returns with the mouse mode unchanged, so no selection drag and no auto-scroll
    // timer start from it.
    if (IsCellSelected(m_cellLeftClickDown) && ctrl)
    {
        SetFocusCell(m_cellLeftClickDown);
        if (GetListMode())
            SelectRowsTo(m_cellLeftClickDown, TRUE, FALSE);
        else
            SelectCellsTo(m_cellLeftClickDown, TRUE, FALSE);
        return;
    }
    // The pressed cell becomes the focus cell, selected or not (in list mode the whole row of the
    // focus is selected, and a click on another of its cells moves the focus there).
    if (m_nMouseMode != 8 && m_nMouseMode != 6)
    {
        if (IsCellFixed(m_cellLeftClickDown.row, m_cellLeftClickDown.col))
            SetFocusCell(-1, -1);
        else
            SetFocusCell(m_cellLeftClickDown);
    }

    // The hover code normally sets mode 8 or 6 beforehand. A press that no mouse move came before
    // is tested for a divider here.
    if (m_nMouseMode == 0)
    {
        if (m_bAllowColumnResize && IsOverColumnDivider(point))
            m_nMouseMode = 8;
        else if (m_bAllowRowResize && IsOverRowDivider(point))
            m_nMouseMode = 6;
        ApplyCursor();
    }

    if (m_nMouseMode == 8)
    {
        // From hovering over the divider to dragging it.
        m_nMouseMode = 9;
        CGridRect visRect;
        GetVisibleScrollRange(&visRect);
        const int lastCol = GetColumnCount() - 1;
        // A last column narrower than the capture range is hard or impossible to hit. A press near
        // the right edge of the visible range is taken to mean that column, so that it can be
        // pulled open.
        if (GetColumnWidth(lastCol) < m_nResizeCaptureRange && std::abs(point.x() - visRect.right) < m_nResizeCaptureRange)
            m_cellLeftClickDown.col = lastCol;
        QPoint start;
        if (!GetCellOrigin(0, m_cellLeftClickDown.col, &start))
            return;
        // Hidden columns are to stay hidden, so the drag is passed on to the nearest visible
        // column on the left. If column 2 is visible, 3 has width 0 and the press is on the left
        // edge of 4, the loop goes from 3 to 2 and stores 3, which the step for a left edge below
        // lowers to 2. With m_bHiddenColumnUnhide set, the same press drags column 3 open.
        if (!m_bHiddenColumnUnhide)
        {
            const bool onRightBorder = point.x() - start.x() >= m_nResizeCaptureRange;
            if (!(onRightBorder && m_cellLeftClickDown.col == lastCol))
            {
                int col = onRightBorder ? m_cellLeftClickDown.col : m_cellLeftClickDown.col - 1;
                while (col >= 0 && GetColumnWidth(col) <= 0)
                    col--;
                if (col < 0)
                    return;
                m_cellLeftClickDown.col = onRightBorder ? col : col + 1;
            }
        }
        m_nTrackLine = point.x();
        // A border belongs to the column on its left, so a press near the left edge resizes the
        // column before. The narrow last column chosen above is exempt, since the whole of it lies
        // within the capture range.
        if (point.x() - start.x() < m_nResizeCaptureRange
            && !(m_cellLeftClickDown.col == lastCol && GetColumnWidth(lastCol) < m_nResizeCaptureRange))
        {
            m_cellLeftClickDown.col--;
            if (!GetCellOrigin(0, m_cellLeftClickDown.col, &start))
                return;
        }
        viewport()->update();
    }
    else if (m_nMouseMode == 6)
    {
        // Rows go through the same steps as columns. With a capture range of 3 and row 5 starting
        // at y 100 with height 20, a press at 118 is on its bottom border and resizes row 5, while
        // one at 101 resizes row 4, provided both are visible.
        m_nMouseMode = 7;
        CGridRect visRect;
        GetVisibleScrollRange(&visRect);
        const int lastRow = GetRowCount() - 1;
        if (GetRowHeight(lastRow) < m_nResizeCaptureRange && std::abs(point.y() - visRect.bottom) < m_nResizeCaptureRange)
            m_cellLeftClickDown.row = lastRow;
        QPoint start;
        if (!GetCellOrigin(m_cellLeftClickDown, &start))
            return;
        if (!m_bHiddenRowUnhide)
        {
            const bool onBottomBorder = point.y() - start.y() >= m_nResizeCaptureRange;
            if (!(onBottomBorder && m_cellLeftClickDown.row == lastRow))
            {
                int row = onBottomBorder ? m_cellLeftClickDown.row : m_cellLeftClickDown.row - 1;
                while (row >= 0 && GetRowHeight(row) <= 0)
                    row--;
                if (row < 0)
                    return;
                m_cellLeftClickDown.row = onBottomBorder ? row : row + 1;
            }
        }
        m_nTrackLine = point.y();
        if (point.y() - start.y() < m_nResizeCaptureRange
            && !(m_cellLeftClickDown.row == lastRow && GetRowHeight(lastRow) < m_nResizeCaptureRange))
        {
            m_cellLeftClickDown.row--;
            if (!GetCellOrigin(m_cellLeftClickDown.row, 0, &start))
                return;
        }
        viewport()->update();
    }
    else
    {
        // Tells the parent that the selection is about to change. The matching GVN_SELCHANGED
        // follows in OnLButtonUp.
        NotifyParent(m_cellLeftClickDown.row, m_cellLeftClickDown.col, GVN_SELCHANGING);
        m_previousSelection.clear();
        // With Ctrl the cells selected so far are saved before the new range is built. Without it
        // the saved set stays empty.
        if (ctrl)
            m_previousSelection = m_selectedCells;
        // The row test comes first, so a cell that is in both a fixed row and a fixed column
        // counts as a fixed row click.
        if (m_cellLeftClickDown.row < GetFixedRowCount())
            OnFixedRowClick(m_cellLeftClickDown);
        else if (m_cellLeftClickDown.col < GetFixedColumnCount())
            OnFixedColumnClick(m_cellLeftClickDown);
        else
        {
            m_nMouseMode = GetListMode() ? 3 : 4;
            ExtendSelection(m_cellLeftClickDown);
            // Only one timer id is kept. Starting a second timer without stopping the first would
            // leave one running that could no longer be stopped.
            StopAutoScroll();
            m_nTimerId = startTimer(m_nTimerInterval);
        }
    }
    m_ptLastMouse = point;
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        OnLButtonUp(EventPoint(pEvent));
    else if (pEvent->button() == Qt::RightButton)
        OnRButtonUp(EventPoint(pEvent));
}

// Finishes what OnLButtonDown began, according to the mouse mode, and then returns the grid to
// mode 0.
void CGridCtrl::OnLButtonUp(QPoint point)
{
    m_bLeftButtonDown = FALSE;
    StopAutoScroll();

    if (m_nMouseMode == 10)
    {
        // The press was on the text of the focus cell, so the editor opens now. It is given the
        // click position within the cell, and VK_LBUTTON in place of a typed character.
        OnEditCell(m_cellFocus.row, m_cellFocus.col, GetPointInCell(m_cellFocus.row, m_cellFocus.col, point),
                   VK_LBUTTON);
    }
    else if (m_nMouseMode == 9)
    {
        // Takes the line out of the 0 to viewport width range that the drag uses.
        m_nTrackLine = -1;
        QPoint start;
        // The pressed cell may have no origin, in which case row 0 of the same column supplies the
        // left edge.
        if (!GetCellOrigin(m_cellLeftClickDown, &start) && !GetCellOrigin(0, m_cellLeftClickDown.col, &start))
            return;
        // A click on the border without any movement must not change the width.
        if (point != m_ptLeftClickDown && point != QPoint(0, 0))
        {
            // The width runs from the column's left edge to the pointer. With the edge at 100 and
            // a release at 90 the difference is -10, which becomes 0 and hides the column if that
            // is allowed, or else 1, so that it can still be grabbed.
            const int width = std::max(point.x() - start.x(), m_bAllowColumnHide ? 0 : 1);
            SetColumnWidth(m_cellLeftClickDown.col, width);
            UpdateScrollBars();
        }
        viewport()->update();
    }
    else if (m_nMouseMode == 7)
    {
        m_nTrackLine = -1;
        QPoint start;
        if (!GetCellOrigin(m_cellLeftClickDown, &start) && !GetCellOrigin(m_cellLeftClickDown.row, 0, &start))
            return;
        if (point != m_ptLeftClickDown && point != QPoint(0, 0))
        {
            // As for columns: 0 hides the row where that is allowed, otherwise at least one pixel
            // remains.
            const int height = std::max(point.y() - start.y(), m_bAllowRowHide ? 0 : 1);
            SetRowHeight(m_cellLeftClickDown.row, height);
            UpdateScrollBars();
        }
        viewport()->update();
    }
    else
    {
        // The selection is reported for the focus cell, where the drag ended, but the click for
        // the cell that was pressed.
        NotifyParent(m_cellFocus.row, m_cellFocus.col, GVN_SELCHANGED);
        if (CGridCellBase* cell = GetCell(m_cellFocus.row, m_cellFocus.col))
            cell->OnLeftButtonUp(GetPointInCell(m_cellFocus.row, m_cellFocus.col, point));
        NotifyParent(m_cellLeftClickDown.row, m_cellLeftClickDown.col, NM_CLICK);
    }

    m_nMouseMode = 0;
    viewport()->setCursor(Qt::ArrowCursor);
    if (IsValid(m_cellLeftClickDown))
    {
        const int id = GetDlgCtrlID();
        // Sent from the event loop, after this handler has finished, so a receiver finds the grid
        // back in mode 0. The id is copied because the lambda runs later, and the timer is dropped
        // if the grid is destroyed first.
        QTimer::singleShot(0, this, [this, id] { emit Clicked(id); });
    }
}

// Qt sends this event in place of the second press, so OnLButtonDown does not run for it and
// m_cellLeftClickDown still holds the cell of the first press.
void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        OnLButtonDblClk(EventPoint(pEvent));
}

void CGridCtrl::OnLButtonDblClk(QPoint point)
{
    const CGridCellId cell = HitTestCell(point);
    if (!IsValid(cell))
        return;
    if (m_nMouseMode == 8)
    {
        QPoint start;
        if (!GetCellOrigin(0, cell.col, &start))
            return;
        int col = cell.col;
        // Near the left edge the border belongs to the column before. Hidden columns are then
        // passed over, whatever m_bHiddenColumnUnhide says, so auto-sizing does not reveal one.
        if (point.x() - start.x() < m_nResizeCaptureRange)
            col--;
        while (col >= 0 && GetColumnWidth(col) <= 0)
            col--;
        if (col < 0)
            return;
        AutoSizeColumn(col, m_nAutoSizeStyle, TRUE);
        viewport()->update();
    }
    else if (m_nMouseMode == 6)
    {
        QPoint start;
        if (!GetCellOrigin(cell, &start))
            return;
        int row = cell.row;
        // Near the top edge the border belongs to the row above, and hidden rows are passed over
        // as well.
        if (point.y() - start.y() < m_nResizeCaptureRange)
            row--;
        while (row >= 0 && GetRowHeight(row) <= 0)
            row--;
        if (row < 0)
            return;
        AutoSizeRow(row, TRUE);
        viewport()->update();
    }
    else if (m_nMouseMode == 0)
    {
        const QPoint pointClickedRel = GetPointInCell(cell.row, cell.col, point);
        CGridCellBase* pCell = GetCell(cell.row, cell.col);
        CGridRect rect;
        bool inTextArea = false;
        if (pCell && GetCellRect(cell, &rect))
        {
            CGridRect textRect = rect;
            pCell->GetTextRect(&textRect);
            inTextArea = textRect.PtInRect(point);
        }
        // Only a double click on the text of a cell that is not fixed opens the editor. The cell's
        // own handler and the notification below follow in either case.
        if (!IsCellFixed(cell.row, cell.col) && inTextArea && (IsValid(m_cellLeftClickDown) || GetListMode()))
            OnEditCell(cell.row, cell.col, pointClickedRel, VK_LBUTTON);
        if (pCell)
            pCell->OnDoubleClick(pointClickedRel);
        NotifyParent(cell.row, cell.col, NM_DBLCLK);
    }
}

void CGridCtrl::OnRButtonUp(QPoint point)
{
    const CGridCellId cell = HitTestCell(point);
    // Has to come before the focus changes, since it ends the edit of the focus cell.
    EndEditing();
    if (IsValid(cell))
    {
        SetFocusCell(-1, -1);
        // The focus cannot go to a fixed cell, so it takes the nearest normal one. With one fixed
        // row, a click on row 0, column 3 focuses row 1, column 3. The cell handler and the
        // notification still get the cell that was really clicked.
        SetFocusCell(std::max(cell.row, m_nFixedRowCount), std::max(cell.col, m_nFixedColumnCount));
        if (CGridCellBase* pCell = GetCell(cell.row, cell.col))
            pCell->OnRightButtonUp(GetPointInCell(cell.row, cell.col, point));
        NotifyParent(cell.row, cell.col, NM_RCLICK);
    }
    else
        NotifyParent(-1, -1, NM_RCLICK);
}

void CGridCtrl::timerEvent(QTimerEvent* pEvent)
{
    // The base class may have timers of its own, so other ids are passed on.
    if (pEvent->timerId() == m_nTimerId)
        OnAutoScrollTimer();
    else
        QAbstractScrollArea::timerEvent(pEvent);
}

// An id of 0 means that no timer runs, so calling this again does nothing.
void CGridCtrl::StopAutoScroll()
{
    if (m_nTimerId)
        killTimer(m_nTimerId);
    m_nTimerId = 0;
}

bool CGridCtrl::HasLostMouseCapture() const
{
    // Another window took the mouse: a grab of its own, a popup (which takes every mouse event) or
    // a modal dialog outside the grid's window. The release then never comes here.
    const QWidget* grabber = QWidget::mouseGrabber();
    // A grab by the grid or its viewport is the drag itself and does not count as a loss.
    if (grabber && grabber != this && grabber != viewport())
        return true;
    if (QApplication::activePopupWidget())
        return true;
    const QWidget* modal = QApplication::activeModalWidget();
    // A modal dialog that is the grid's own window, or contains the grid, leaves the drag alone.
    return modal && modal != window() && !modal->isAncestorOf(this);
}

// Keeps a selection drag going while the pointer rests outside the cell area, when no move events
// arrive. Each tick moves the focus one step with an arrow key and then extends the selection to
// the cell at that edge. Height and width are tested separately, so a pointer beyond a corner
// scrolls both ways.
void CGridCtrl::OnAutoScrollTimer()
{
    if (!m_bLeftButtonDown || HasLostMouseCapture())
    {
        StopAutoScroll();
        return;
    }
    const QPoint origPt = viewport()->mapFromGlobal(QCursor::pos());
    const QSize client = viewport()->size();
    QPoint pt = origPt;
    if (pt.y() > client.height())
    {
        OnKeyDown(VK_DOWN, Qt::NoModifier);
        // The hit test needs a point inside the viewport. In one that is 400 high, a pointer at y
        // 530 is tested at 399.
        pt.setX(std::clamp(pt.x(), 0, client.width()));
        pt.setY(client.height() - 1);
        ExtendSelection(HitTestCell(pt));
    }
    else if (pt.y() < GetFixedRowHeight())
    {
        OnKeyDown(VK_UP, Qt::NoModifier);
        pt.setX(std::clamp(pt.x(), 0, client.width()));
        // Just below the fixed rows, so that the hit falls on the topmost scrollable row.
        pt.setY(GetFixedRowHeight() + 1);
        ExtendSelection(HitTestCell(pt));
    }
    // The vertical part may have moved pt inside, so the horizontal test starts again from the
    // real pointer.
    pt = origPt;
    if (pt.x() > client.width())
    {
        OnKeyDown(VK_RIGHT, Qt::NoModifier);
        pt.setY(std::clamp(pt.y(), 0, client.height()));
        pt.setX(client.width() - 1);
        ExtendSelection(HitTestCell(pt));
    }
    else if (pt.x() < GetFixedColumnWidth())
    {
        OnKeyDown(VK_LEFT, Qt::NoModifier);
        pt.setY(std::clamp(pt.y(), 0, client.height()));
        pt.setX(GetFixedColumnWidth() + 1);
        ExtendSelection(HitTestCell(pt));
    }
}

void CGridCtrl::wheelEvent(QWheelEvent* pEvent)
{
    const int delta = pEvent->angleDelta().y();
    // Each line or page is scrolled from the event loop by its own call, not within the wheel
    // event.
    auto post = [this](UINT code, int count) {
        for (int i = 0; i < count; i++)
            QTimer::singleShot(0, this, [this, code] { OnVScroll(code); });
    };
    // Touchpads and smooth wheels send parts of a notch (120): they add up until a line or page is
    // whole, and what is left over waits for the next turn in the same direction.
    const int units = m_nWheelLines == -1 ? delta : m_nWheelLines * delta;
    if (units == 0)
    {
        pEvent->accept();
        return;
    }
    // A turn the other way drops the leftover, so the new direction does not have to work it off
    // first.
    if ((units < 0) != (m_nWheelRemainder < 0))
        m_nWheelRemainder = 0;
    m_nWheelRemainder += units;
    // Integer division rounds toward zero, so both directions behave alike: -150 gives -1 step and
    // leaves -30.
    const int steps = m_nWheelRemainder / 120;
    m_nWheelRemainder -= steps * 120;
    if (m_nWheelLines == -1)
    {
        if (steps > 0)
            post(SB_PAGEUP, steps);
        else if (steps < 0)
            post(SB_PAGEDOWN, -steps);
    }
    else
    {
        if (steps > 0)
            post(SB_LINEUP, steps);
        else if (steps < 0)
            post(SB_LINEDOWN, -steps);
    }
    pEvent->accept();
}

// ---- keyboard

void CGridCtrl::keyPressEvent(QKeyEvent* pEvent)
{
    m_titleTip.Hide();
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers();
    const UINT vk = GridVirtualKey(pEvent->key());
    if (vk == VK_RETURN && Controls::EnterActsAsTabFor(this))
    {
        // Where the dialog moves on with Enter, the grid moves on to its next editable cell.
        OnKeyDown(VK_TAB, modifiers);
        pEvent->accept();
        return;
    }
    // The key goes first to navigation and shortcuts and only then, as a character, to OnChar,
    // which may open an editor on the cell that has the focus by then.
    OnKeyDown(vk, modifiers);

    // The character that the key types, as the character handler sees it.
    UINT ch = 0;
    // These keys are passed by code, since their text is empty or a control character that the
    // test for 32 and above would reject.
    if (vk == VK_RETURN)
        ch = VK_RETURN;
    else if (vk == VK_BACK)
        ch = VK_BACK;
    else if (vk == VK_TAB)
        ch = VK_TAB;
    else if (vk == VK_ESCAPE)
        ch = VK_ESCAPE;
    else if (pEvent->text().size() == 1 && pEvent->text().at(0).unicode() >= 32)
        ch = pEvent->text().at(0).unicode();
    if (ch)
        OnChar(ch, modifiers);
    pEvent->accept();
}

// Typing opens the editor on the focus cell and hands it the character. Ctrl combinations, Escape,
// a Tab used for moving and keys during a mouse action do not. The point (-1, -1) stands for no
// mouse position.
void CGridCtrl::OnChar(UINT nChar, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier) && m_nMouseMode == 0 && nChar != VK_ESCAPE
        && !(nChar == VK_TAB && m_bHandleTab))
    {
        OnEditCell(m_cellFocus.row, m_cellFocus.col, QPoint(-1, -1), nChar);
    }
}

// Works out the target cell from the focus cell, shifts it to an editable one, moves focus and
// selection there and scrolls it into view. Without a valid focus cell nothing happens, not even
// for the clipboard keys.
void CGridCtrl::OnKeyDown(UINT nChar, Qt::KeyboardModifiers modifiers)
{
    if (!IsValid(m_cellFocus))
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (ctrl)
    {
        switch (nChar)
        {
        case 'A': OnEditSelectAll(); return;
        case 'X': OnEditCut(); return;
        case VK_INSERT:
        case 'C': OnEditCopy(); return;
        case 'V': OnEditPaste(); return;
        // Other Ctrl keys go on to the switch below, where Ctrl changes what Home and End do.
        default: break;
        }
    }
    if (shift && nChar == VK_INSERT)
    {
        OnEditPaste();
        return;
    }

    CGridCellId next = m_cellFocus;
    bool changeLine = false;
    bool horzScrollAction = false;
    bool vertScrollAction = false;
    switch (nChar)
    {
    case VK_DELETE:
        ClearSelectedText();
        return;
    case VK_TAB:
        // Shift+Tab goes left past hidden columns and, from the first scrollable column, to the
        // last column of the nearest visible row above. Tab alone shares the code of the Down key
        // and so runs down the column, then on to the top of the next.
        if (shift)
        {
            if (next.col > GetFixedColumnCount())
            {
                int col = next.col - 1;
                while (col > GetFixedColumnCount() && GetColumnWidth(col) <= 0)
                    col--;
                // The loop stops at the first scrollable column without checking it, and that one
                // may be hidden too.
                if (GetColumnWidth(col) > 0)
                    next.col = col;
            }
            else if (next.col == GetFixedColumnCount() && next.row > GetFixedRowCount())
            {
                int row = next.row - 1;
                while (row > GetFixedRowCount() && GetRowHeight(row) <= 0)
                    row--;
                if (GetRowHeight(row) > 0)
                {
                    next.row = row;
                    next.col = GetColumnCount() - 1;
                    changeLine = true;
                }
            }
            break;
        }
        [[fallthrough]];
    case VK_DOWN:
    {
        CGridCellId candidate = next;
        // Steps from one editable cell to the next until one lies in a visible row. The search
        // stays on the last cell once it gets there, so an unchanged result ends the loop.
        while (true)
        {
            const CGridCellId moved = MoveToEditableCell(candidate, FALSE, TRUE);
            if (moved == candidate)
                break;
            candidate = moved;
            if (GetRowHeight(candidate.row) > 0)
            {
                next = candidate;
                break;
            }
        }
        // No editable cell after this one: Tab goes on to the dialog's next control.
        if (nChar == VK_TAB && (next == m_cellFocus || !IsCellEditable(next)))
        {
            LeaveToNextControl();
            return;
        }
        break;
    }
    case VK_UP:
    {
        // Up does not wrap: if all rows above are hidden or fixed, the focus stays.
        int row = next.row - 1;
        while (row >= GetFixedRowCount() && GetRowHeight(row) <= 0)
            row--;
        if (row >= GetFixedRowCount())
            next.row = row;
        break;
    }
    case VK_RIGHT:
    {
        int col = next.col + 1;
        while (col < GetColumnCount() && GetColumnWidth(col) <= 0)
            col++;
        if (col < GetColumnCount())
            next.col = col;
        break;
    }
    case VK_LEFT:
    {
        int col = next.col - 1;
        while (col >= GetFixedColumnCount() && GetColumnWidth(col) <= 0)
            col--;
        if (col >= GetFixedColumnCount())
            next.col = col;
        break;
    }
    case VK_SPACE:
        // On a read-only cell Space acts as a double click for the parent. On an editable one it
        // reaches OnChar as a typed character.
        if (GetItemState(m_cellFocus.row, m_cellFocus.col) & GVIS_READONLY)
            NotifyParent(m_cellFocus.row, m_cellFocus.col, NM_DBLCLK);
        return;
    case VK_NEXT:
    {
        const CGridCellId oldTopLeft = GetTopLeftScrollCell();
        OnVScroll(SB_PAGEDOWN);
        vertScrollAction = true;
        // The focus moves by as many rows as the view really scrolled. If the top row goes from 10
        // to 30, a focus in row 12 goes to 32. If the view could not scroll, the focus goes to the
        // last row.
        const int increment = GetTopLeftScrollCell().row - oldTopLeft.row;
        if (increment)
            next.row = std::min(GetRowCount() - 1, next.row + increment);
        else
            next.row = GetRowCount() - 1;
        break;
    }
    case VK_PRIOR:
    {
        const CGridCellId oldTopLeft = GetTopLeftScrollCell();
        OnVScroll(SB_PAGEUP);
        vertScrollAction = true;
        // The difference is negative here: from top row 30 to 10 it is -20, and a focus in row 32
        // goes to 12. Without any scrolling, or past the top, the first scrollable row is taken.
        const int increment = GetTopLeftScrollCell().row - oldTopLeft.row;
        if (increment == 0 || next.row + increment < GetFixedRowCount())
            next.row = GetFixedRowCount();
        else
            next.row += increment;
        break;
    }
    case VK_END:
        OnHScroll(SB_BOTTOM);
        horzScrollAction = true;
        if (ctrl)
        {
            OnVScroll(SB_BOTTOM);
            vertScrollAction = true;
            next.row = GetRowCount() - 1;
        }
        next.col = GetColumnCount() - 1;
        // Backs away from hidden columns, and the loop below does the same for rows, so the focus
        // does not land on a cell of zero size.
        while (next.col > GetFixedColumnCount() + 1 && GetColumnWidth(next.col) <= 0)
            next.col--;
        while (next.row > GetFixedRowCount() + 1 && GetRowHeight(next.row) <= 0)
            next.row--;
        break;
    case VK_HOME:
        OnHScroll(SB_TOP);
        horzScrollAction = true;
        if (ctrl)
        {
            OnVScroll(SB_TOP);
            vertScrollAction = true;
            next.row = GetFixedRowCount();
        }
        next.col = GetFixedColumnCount();
        // Goes forward past hidden columns and then rows, stopping at the last one at the latest.
        while (next.col < GetColumnCount() - 1 && GetColumnWidth(next.col) <= 0)
            next.col++;
        while (next.row < GetRowCount() - 1 && GetRowHeight(next.row) <= 0)
            next.row++;
        break;
    case VK_F2:
        // VK_LBUTTON opens the editor as a click would, with no typed character to insert.
        OnEditCell(m_cellFocus.row, m_cellFocus.col, QPoint(-1, -1), VK_LBUTTON);
        return;
    default:
        return;
    }

    if (next == m_cellFocus)
        return;
    // Keeps the target if it is editable, otherwise searches to the right and then through the
    // rows below. If (4, 2) is read-only and (4, 3) is editable, the focus goes to (4, 3).
    next = MoveToEditableCell(next, TRUE, FALSE);

    // Shift extends the selection from its anchor, except with Tab, where it only means backwards.
    MoveFocusByKey(next, !shift || nChar == VK_TAB);

    if (!IsCellVisible(next))
    {
        switch (nChar)
        {
        case VK_RIGHT:
            OnHScroll(SB_LINEDOWN);
            horzScrollAction = true;
            break;
        case VK_LEFT:
            OnHScroll(SB_LINEUP);
            horzScrollAction = true;
            break;
        case VK_DOWN:
            OnVScroll(SB_LINEDOWN);
            vertScrollAction = true;
            break;
        case VK_UP:
            OnVScroll(SB_LINEUP);
            vertScrollAction = true;
            break;
        case VK_TAB:
            if (shift)
            {
                if (changeLine)
                {
                    OnVScroll(SB_LINEUP);
                    vertScrollAction = true;
                    // Going back a line lands in the last column, so the view has to jump to its
                    // right end.
                    SetScrollPosition(SB_HORZ, m_nHScrollMax);
                }
                else
                {
                    OnHScroll(SB_LINEUP);
                    horzScrollAction = true;
                }
            }
            else
            {
                OnHScroll(SB_LINEDOWN);
                horzScrollAction = true;
            }
            break;
        default:
            break;
        }
        EnsureVisible(next);
        viewport()->update();
    }
    // Covers the targets for which the key's own line or page scroll was not enough.
    EnsureVisible(next);
    // Closes each scroll direction that was used, after the last position change.
    if (horzScrollAction)
        OnHScroll(SB_ENDSCROLL);
    if (vertScrollAction)
        OnVScroll(SB_ENDSCROLL);
}

// Finds the first editable cell from the given one on. With bRowWise it goes right and wraps to
// the next row, otherwise down and wraps to the next column. With one fixed row and five rows in
// all, (4, 2) is followed by (1, 3) in the second case. If nothing is found it returns the last
// cell, editable or not, so callers that need an editable cell must check.
CGridCellId CGridCtrl::MoveToEditableCell(CGridCellId cell, BOOL bRowWise, BOOL bStep)
{
    const CGridCellId last(GetRowCount() - 1, GetColumnCount() - 1);
    auto advance = [&](CGridCellId c) -> CGridCellId {
        if (!bRowWise)
        {
            c.row++;
            if (c.row >= GetRowCount())
            {
                c.row = GetFixedRowCount();
                c.col++;
                if (c.col >= GetColumnCount())
                    return last;
            }
        }
        else
        {
            c.col++;
            if (c.col >= GetColumnCount())
            {
                c.col = GetFixedColumnCount();
                c.row++;
                if (c.row >= GetRowCount())
                    return last;
            }
        }
        return c;
    };
    // With bStep the starting cell itself is passed over, so a search from an editable cell moves
    // on.
    if (bStep)
        cell = advance(cell);
    while (!(IsValid(cell) && IsCellEditable(cell)))
    {
        // The walk ends at the last cell, which keeps the loop finite in a grid without editable
        // cells.
        if (cell == last)
            return last;
        cell = advance(cell);
    }
    return cell;
}

// ---- in-place editing

void CGridCtrl::OnEditCell(int nRow, int nCol, QPoint point, UINT nChar)
{
    m_titleTip.Hide();
    const CGridCellId cell(nRow, nCol);
    if (!IsValid(cell) || !IsCellEditable(nRow, nCol))
        return;
    // Scrolling comes before the rectangle is read, since the editor is placed at the cell's
    // position on screen.
    EnsureVisible(nRow, nCol);
    CGridRect rect;
    if (!IsCellVisible(nRow, nCol) || !GetCellRect(cell, &rect))
        return;
    // A negative answer from the parent forbids the edit.
    if (NotifyParent(nRow, nCol, GVN_BEGINLABELEDIT) < 0)
        return;
    if (CGridCellBase* pCell = GetCell(nRow, nCol))
        pCell->Edit(nRow, nCol, rect, point, IDC_INPLACE_CONTROL, nChar);
}

// Stores the edited text first and then lets the key that closed the editor move the focus, so the
// text goes to the cell it was typed in. Other keys leave the focus where it is.
LRESULT CGridCtrl::OnEndInPlaceEdit(const GridDisplayInfo& info)
{
    OnEndEditCell(info.item.row, info.item.col, info.item.strText);
    const UINT key = static_cast<UINT>(info.item.lParam);
    switch (key)
    {
    case VK_TAB:
    case VK_DOWN:
    case VK_UP:
    case VK_RIGHT:
    case VK_LEFT:
    case VK_NEXT:
    case VK_PRIOR:
    case VK_HOME:
    case VK_END:
    {
        // Only Shift is passed on, so a held Ctrl does not turn the key into a shortcut or a jump
        // to the grid's corner.
        const Qt::KeyboardModifiers shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
        const CGridCellId before = m_cellFocus;
        OnKeyDown(key, shift);
        // Tab past the last editable cell has left the grid: no editor opens again on that cell.
        if (key == VK_TAB && !shift && m_cellFocus == before)
            break;
        const UINT ch = key;
        // Open the next cell's editor once the current one has gone.
        QTimer::singleShot(0, this, [this, ch] { OnEditCell(m_cellFocus.row, m_cellFocus.col, QPoint(-1, -1), ch); });
        break;
    }
    default:
        break;
    }
    return 0;
}

// Packs the result of an edit into a display info record and hands it straight to
// OnEndInPlaceEdit. The last key travels in lParam, where that method reads it.
void CGridCtrl::NotifyEndEdit(UINT nID, int nRow, int nCol, const QString& strText, UINT nLastKey)
{
    GridDisplayInfo info;
    info.hdr.hwndFrom = this;
    info.hdr.idFrom = static_cast<int>(nID);
    info.hdr.code = GVN_ENDLABELEDIT;
    info.item.row = nRow;
    info.item.col = nCol;
    info.item.mask = GVIF_TEXT | GVIF_PARAM;
    info.item.strText = strText;
    info.item.lParam = static_cast<LPARAM>(nLastKey);
    OnEndInPlaceEdit(info);
}

void CGridCtrl::OnEndEditCell(int nRow, int nCol, const QString& str)
{
    // The text is applied before the cell learns that its edit is over, and the redraw comes last
    // so that it shows the new state.
    ApplyEditedText(nRow, nCol, str);
    if (CGridCellBase* cell = GetCell(nRow, nCol))
        cell->OnEndEdit();
    RedrawCell(nRow, nCol);
}

BOOL CGridCtrl::ValidateEdit(int nRow, int nCol, const QString& str)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    // With no cell object there is no rule to break, so the text is accepted.
    return cell ? cell->ValidateEdit(str) : TRUE;
}

// Ends an edit in the focus cell only, so callers have to use it before they move the focus.
void CGridCtrl::EndEditing()
{
    const CGridCellId cell = GetFocusCell();
    if (!IsValid(cell))
        return;
    if (CGridCellBase* pCell = GetCell(cell.row, cell.col))
        pCell->EndEdit();
}
