// The grid control's data model: creation, storage of rows, columns and cells, items, sizes,
// sorting and searching.
#include "GridCtrl.h"

#include "ControlId.h"
#include "TraceLineFormat.h"
#include "TraceLog.h"
#include "WinAppEx.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <new>

namespace
{
// Reads the application palette at the moment of the call. The constructor copies the results into
// members, which don't follow a later palette change by themselves.
COLORREF SystemColor(QPalette::ColorRole role)
{
    return GridColorRef(QApplication::palette().color(role));
}
}  // namespace

// Colours and default cells are set up before the counts, because SetRowCount and SetColumnCount
// take sizes and formats from those defaults. The fixed counts come last, so that they mark rows
// and columns that already exist.
CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
    : QAbstractScrollArea(nullptr), m_pDefaultCellClass(RUNTIME_GRIDCELL_CLASS(CGridCell))
{
    setObjectName(QStringLiteral("CGridCtrl"));
    m_crWindowText = SystemColor(QPalette::WindowText);
    m_crWindow = SystemColor(QPalette::Base);
    m_crButtonFace = SystemColor(QPalette::Button);
    m_crButtonShadow = SystemColor(QPalette::Dark);
    m_nWheelLines = QApplication::wheelScrollLines();

    // The four defaults start with the button face colour; m_defaultCell then gets the window
    // colour, which sets data cells apart from fixed ones.
    for (CGridDefaultCell* def : {&m_defaultCell, &m_defaultFixedColumnCell, &m_defaultFixedRowCell,
                                  &m_defaultFixedCornerCell})
    {
        def->SetGrid(this);
        def->SetTextColor(m_crWindowText);
        def->SetBackColor(m_crButtonFace);
    }
    m_defaultCell.SetBackColor(m_crWindow);
    m_crGridBackground = m_crButtonShadow;

    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // With tracking on, mouse moves arrive even while no button is pressed.
    viewport()->setMouseTracking(true);
    // Qt doesn't clear the background of an opaque widget, so painting has to cover the whole
    // viewport or old pixels stay.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // With both policies off, Qt doesn't show or hide the bars by their range; that decision stays
    // with the grid's own scroll bar methods.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt emits actionTriggered after moving the slider position but before passing it on to the
    // value, so the handler runs ahead of the value change.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollBarAction(SB_HORZ, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollBarAction(SB_VERT, action); });

    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);

    m_titleTip.SetParentWnd(viewport());
}

CGridCtrl::~CGridCtrl()
{
    // Open editors go first, without reporting back to a grid that is going.
    qDeleteAll(viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_bAllowDraw = FALSE;
    m_selectedCells.clear();
    m_previousSelection.clear();
    // The rows own their cells through raw pointers. Clearing m_rows alone would free the vectors
    // and leak the cells, so they are deleted one by one first.
    for (auto& row : m_rows)
    {
        if (!row)
            continue;
        for (CGridCellBase*& cell : *row)
        {
            delete cell;
            cell = nullptr;
        }
    }
    m_rows.clear();
    m_titleTip.DestroyWindow();
}

int CGridCtrl::GetDlgCtrlID() const
{
    return Platform::GetControlId(this);
}

void CGridCtrl::SetDlgCtrlID(int nID)
{
    Platform::SetControlId(this, nID);
}

// Attaches an already constructed grid to its parent. Returns FALSE only when the size vectors
// can't be allocated.
BOOL CGridCtrl::Create(const CGridRect& rect, QWidget* pParentWnd, UINT nID)
{
    setParent(pParentWnd);
    setGeometry(rect.ToQRect());
    SetDlgCtrlID(static_cast<int>(nID));
    try
    {
        // Overwrites the sizes of existing rows and columns with the defaults, so sizes set before
        // Create are lost and have to be set after it.
        m_rowHeights.assign(m_nRowCount, m_defaultCell.GetHeight());
        m_columnWidths.assign(m_nColumnCount, m_defaultCell.GetWidth());
    }
    catch (const std::bad_alloc&)
    {
        return FALSE;
    }
    // Qt hides a widget when its parent changes, so a grid put into a visible parent must be shown
    // again. Under a hidden parent it appears together with that parent.
    if (pParentWnd && pParentWnd->isVisible())
        show();
    UpdateScrollBars();
    return TRUE;
}

void CGridCtrl::SetVirtualMode(BOOL bVirtual)
{
    // Must run before the flag changes: DeleteAllItems frees stored cells only while
    // m_bVirtualMode is still off. The grid is left with no rows or columns, so the counts have to
    // be set again afterwards.
    DeleteAllItems();
    m_bVirtualMode = bVirtual;
    // Virtual mode has no stored cells to edit or sort, so these options go off and auto-sizing
    // looks at the headers alone. Leaving virtual mode doesn't restore them.
    if (bVirtual)
    {
        m_bEditable = FALSE;
        m_bSortOnClick = FALSE;
        m_nAutoSizeStyle = GVS_HEADER;
        m_bFixedColumnSelection = FALSE;
        m_bFixedRowSelection = FALSE;
    }
}

// Affects cells created from now on; existing cells keep their class until SetCellType replaces
// them. A null class or one not derived from CGridCellBase is refused and the old default stays.
BOOL CGridCtrl::SetDefaultCellType(const CGridCellClass* pRuntimeClass)
{
    if (!pRuntimeClass || !pRuntimeClass->IsDerivedFrom(&CGridCellBase::classInfo))
        return FALSE;
    m_pDefaultCellClass = pRuntimeClass;
    return TRUE;
}

// Builds a cell for a position but doesn't store it. The caller puts the pointer into a row, which
// then owns it. Returns null if the class can't make an object.
CGridCellBase* CGridCtrl::CreateCell(int nRow, int nCol)
{
    if (!m_pDefaultCellClass || !m_pDefaultCellClass->IsDerivedFrom(&CGridCellBase::classInfo))
        return nullptr;
    CGridCellBase* cell = m_pDefaultCellClass->CreateObject();
    if (!cell)
        return nullptr;
    cell->SetGrid(this);
    cell->SetCoords(nRow, nCol);
    // The fixed marks follow from the position and the current fixed counts. With one fixed row
    // and one fixed column, (0, 0) gets both axis marks, (0, 3) only GVIS_FIXEDROW, and (2, 3)
    // none.
    DWORD state = cell->GetState();
    if (nCol < m_nFixedColumnCount)
        state |= GVIS_FIXED | GVIS_FIXEDCOL;
    if (nRow < m_nFixedRowCount)
        state |= GVIS_FIXED | GVIS_FIXEDROW;
    cell->SetState(state);
    cell->SetFormat(cell->GetDefaultCell()->GetFormat());
    return cell;
}

// Frees the cell but keeps its slot in the row, set to null. Callers that remove a row or column
// erase or resize the slots themselves.
void CGridCtrl::DestroyCell(int nRow, int nCol)
{
    // State 0 takes the position out of m_selectedCells. This must happen while the cell still
    // exists, because SetItemState also writes to the cell.
    SetItemState(nRow, nCol, 0);
    if (nRow < 0 || nRow >= static_cast<int>(m_rows.size()) || !m_rows[nRow])
        return;
    GRID_ROW& row = *m_rows[nRow];
    if (nCol < 0 || nCol >= static_cast<int>(row.size()))
        return;
    delete row[nCol];
    row[nCol] = nullptr;
}

// Chooses by both axes, with the corner tested first; otherwise a cell fixed both ways would get
// the row default. The const_cast lets const lookups hand out a default that callers may change.
CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const
{
    auto* self = const_cast<CGridCtrl*>(this);
    if (bFixedRow && bFixedCol)
        return &self->m_defaultFixedCornerCell;
    if (bFixedRow)
        return &self->m_defaultFixedRowCell;
    if (bFixedCol)
        return &self->m_defaultFixedColumnCell;
    return &self->m_defaultCell;
}

// The single way to look up a cell, and null outside the grid. In virtual mode each call refills
// and returns the same object, so a pointer is good only until the next lookup and two cells can't
// be held side by side.
CGridCellBase* CGridCtrl::GetCell(int nRow, int nCol) const
{
    if (nRow < 0 || nRow >= m_nRowCount || nCol < 0 || nCol >= m_nColumnCount)
        return nullptr;
    if (!m_bVirtualMode)
    {
        if (nRow >= static_cast<int>(m_rows.size()) || !m_rows[nRow])
            return nullptr;
        const GRID_ROW& row = *m_rows[nRow];
        return nCol < static_cast<int>(row.size()) ? row[nCol] : nullptr;
    }

    // Virtual mode: one cell per grid, filled by the owner for each lookup.
    auto* self = const_cast<CGridCtrl*>(this);
    if (!self->m_pVirtualCell)
        self->m_pVirtualCell = std::make_unique<CGridCell>();
    const CGridDefaultCell* def = GetDefaultCell(nRow < m_nFixedRowCount, nCol < m_nFixedColumnCount);
    GridDisplayInfo& info = self->m_virtualDispInfo;
    // Starts from a fresh record, so that nothing from the cell looked up before carries over into
    // this one.
    info = GridDisplayInfo();
    GridCellItem& item = info.item;
    item.row = nRow;
    item.col = nCol;
    // Sets each mask bit, so an owner that tests the mask finds all fields requested. The fields
    // are filled with defaults first, and the owner needs to change only what differs.
    item.mask = 0xFFFFFFFFu;
    item.nState = 0;
    item.nFormat = def->GetFormat();
    item.iImage = def->GetImage();
    item.crBkClr = def->GetBackColor();
    item.crFgClr = def->GetTextColor();
    item.lParam = def->GetData();
    // Falls back to the widget's own font when the default cell has none, so the record holds a
    // usable font in both cases.
    item.lfFont = def->GetFont() ? *def->GetFont() : font();
    item.nMargin = def->GetMargin();
    item.strText.clear();
    // No cell object remembers its state here, so selection, fixed marks and focus are worked out
    // anew from the grid's own data for each lookup.
    if (IsCellSelected(nRow, nCol))
        item.nState |= GVIS_SELECTED;
    if (nRow < m_nFixedRowCount)
        item.nState |= GVIS_FIXED | GVIS_FIXEDROW;
    if (nCol < m_nFixedColumnCount)
        item.nState |= GVIS_FIXED | GVIS_FIXEDCOL;
    if (CGridCellId(nRow, nCol) == m_cellFocus)
        item.nState |= GVIS_FOCUSED;
    // The owner may change the record in this call, so the copy into the cell has to come after
    // it.
    self->RequestDisplayInfo(&info);

    CGridCell* cell = self->m_pVirtualCell.get();
    cell->SetState(item.nState);
    cell->SetFormat(item.nFormat);
    cell->SetImage(item.iImage);
    cell->SetBackColor(item.crBkClr);
    cell->SetTextColor(item.crFgClr);
    cell->SetData(item.lParam);
    cell->SetFont(&item.lfFont);
    cell->SetMargin(item.nMargin);
    cell->SetText(item.strText);
    cell->SetGrid(self);
    return cell;
}

// Stores the pointer without deleting the cell that was there. SwapRows relies on this to exchange
// cells, and SetCellType deletes the old cell itself. A null pointer is accepted and empties the
// slot.
BOOL CGridCtrl::SetCell(int nRow, int nCol, CGridCellBase* pCell)
{
    if (m_bVirtualMode || nRow < 0 || nRow >= m_nRowCount || nCol < 0 || nCol >= m_nColumnCount)
        return FALSE;
    if (nRow >= static_cast<int>(m_rows.size()) || !m_rows[nRow])
        return FALSE;
    GRID_ROW& row = *m_rows[nRow];
    if (nCol >= static_cast<int>(row.size()))
        return FALSE;
    // A cell carries its own coordinates, so they are updated whenever it lands in a slot.
    if (pCell)
        pCell->SetCoords(nRow, nCol);
    row[nCol] = pCell;
    return TRUE;
}

// ---- counts

BOOL CGridCtrl::SetRowCount(int nRows)
{
    if (nRows < 0)
        return FALSE;
    if (nRows == m_nRowCount)
        return TRUE;
    BOOL bResult = TRUE;
    m_cellTopLeft = CGridCellId();
    // The fixed count can't exceed the row count, so it shrinks along with it.
    if (nRows < m_nFixedRowCount)
        m_nFixedRowCount = nRows;
    // Focus leaves a row that is about to go while that row and its cells still exist.
    if (m_cellFocus.row >= nRows)
        SetFocusCell(-1, -1);

    const int addedRows = nRows - m_nRowCount;
    if (addedRows < 0)
    {
        if (!m_bVirtualMode)
        {
            // Cells are destroyed before m_nRowCount drops, because GetCell refuses rows beyond
            // the count and DestroyCell uses it to reset the state.
            for (int row = nRows; row < m_nRowCount; row++)
            {
                if (row < static_cast<int>(m_rows.size()) && m_rows[row])
                {
                    for (int col = 0; col < m_nColumnCount; col++)
                        DestroyCell(row, col);
                }
            }
            m_rows.resize(nRows);
        }
        m_nRowCount = nRows;
    }
    try
    {
        m_rowHeights.resize(nRows);
        if (m_bVirtualMode)
        {
            // After shrinking, m_nRowCount already equals nRows and this loop does nothing; after
            // growing, it gives the new rows their default height.
            const int start = m_nRowCount;
            m_nRowCount = nRows;
            for (int row = start; row < nRows; row++)
                m_rowHeights[row] = m_defaultCell.GetHeight();
        }
        else if (addedRows > 0)
        {
            const int start = m_nRowCount;
            m_rows.resize(nRows);
            for (int row = start; row < nRows; row++)
            {
                m_rowHeights[row] = m_defaultCell.GetHeight();
                m_rows[row] = std::make_unique<GRID_ROW>(m_nColumnCount, nullptr);
                for (int col = 0; col < m_nColumnCount; col++)
                    (*m_rows[row])[col] = CreateCell(row, col);
                // The count goes up row by row, once the row has its cells. If memory runs out,
                // m_nRowCount tells how many rows were finished and the handler cuts both vectors
                // back to it.
                m_nRowCount++;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        bResult = FALSE;
        m_rows.resize(m_nRowCount);
        m_rowHeights.resize(m_nRowCount);
    }
    SetModified();
    UpdateScrollBars();
    Refresh();
    return bResult;
}

// Counterpart of SetRowCount for columns. Since cells are stored by row, the change is applied to
// each row in turn. Negative counts are refused and an unchanged count returns at once.
BOOL CGridCtrl::SetColumnCount(int nCols)
{
    if (nCols < 0)
        return FALSE;
    if (nCols == m_nColumnCount)
        return TRUE;
    BOOL bResult = TRUE;
    m_cellTopLeft = CGridCellId();
    if (nCols < m_nFixedColumnCount)
        m_nFixedColumnCount = nCols;
    if (m_cellFocus.col >= nCols)
        SetFocusCell(-1, -1);

    const int addedCols = nCols - m_nColumnCount;
    // Destroying comes before the resize, as resizing would only drop the raw pointers. From 6
    // columns to 4, columns 4 and 5 are destroyed in each row and the rows are then cut to 4
    // slots.
    if (addedCols < 0 && !m_bVirtualMode)
    {
        for (int row = 0; row < m_nRowCount; row++)
        {
            if (row >= static_cast<int>(m_rows.size()) || !m_rows[row])
                continue;
            for (int col = nCols; col < m_nColumnCount; col++)
                DestroyCell(row, col);
            m_rows[row]->resize(nCols);
        }
    }
    try
    {
        const int start = m_nColumnCount;
        m_columnWidths.resize(nCols);
        for (int col = start; col < nCols; col++)
            m_columnWidths[col] = m_defaultFixedColumnCell.GetWidth();
        if (!m_bVirtualMode && addedCols > 0)
        {
            for (int row = 0; row < m_nRowCount; row++)
            {
                if (row >= static_cast<int>(m_rows.size()) || !m_rows[row])
                    continue;
                // New slots start as null, so the row holds no stray pointer while CreateCell
                // fills them one after another.
                m_rows[row]->resize(nCols, nullptr);
                for (int col = start; col < nCols; col++)
                    (*m_rows[row])[col] = CreateCell(row, col);
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        bResult = FALSE;
    }
    // The count is set last and can't exceed the number of stored widths, so GetColumnWidth stays
    // within the vector even if the resize failed.
    m_nColumnCount = std::min<int>(nCols, static_cast<int>(m_columnWidths.size()));
    SetModified();
    UpdateScrollBars();
    Refresh();
    return bResult;
}

// Changes how many leading rows are headers. Selection and focus are dropped where they could end
// up on a fixed cell, and the grid grows when more fixed rows are asked for than it has.
BOOL CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows < 0)
        return FALSE;
    if (m_nFixedRowCount == nFixedRows)
        return TRUE;
    ClearSelection();
    m_cellTopLeft = CGridCellId();
    if (nFixedRows > GetRowCount() && !SetRowCount(nFixedRows))
        return FALSE;
    if (m_cellFocus.row < nFixedRows)
        SetFocusCell(-1, -1);
    // Only rows between the old and new count change sides. Going from 1 to 3 marks rows 1 and 2
    // as fixed; going from 3 to 1 clears the mark on the same two rows.
    if (!m_bVirtualMode)
        MarkFixedCells(std::min(nFixedRows, m_nFixedRowCount), std::max(nFixedRows, m_nFixedRowCount), 0,
                       GetColumnCount(), GVIS_FIXEDROW, nFixedRows > m_nFixedRowCount);
    m_nFixedRowCount = nFixedRows;
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols)
{
    if (nFixedCols < 0)
        return FALSE;
    if (m_nFixedColumnCount == nFixedCols)
        return TRUE;
    // Growing may fail, so it comes before the focus, selection and fixed count are touched; on
    // failure those are not changed by the code below.
    if (nFixedCols > GetColumnCount() && !SetColumnCount(nFixedCols))
        return FALSE;
    if (m_cellFocus.col < nFixedCols)
        SetFocusCell(-1, -1);
    ClearSelection();
    m_cellTopLeft = CGridCellId();
    if (!m_bVirtualMode)
        MarkFixedCells(0, GetRowCount(), std::min(nFixedCols, m_nFixedColumnCount),
                       std::max(nFixedCols, m_nFixedColumnCount), GVIS_FIXEDCOL, nFixedCols > m_nFixedColumnCount);
    m_nFixedColumnCount = nFixedCols;
    Refresh();
    return TRUE;
}

// Sets or clears the fixed mark of one axis for a block of cells; the end row and end column are
// not included. The callers store the new count afterwards, so the count of the other axis is the
// one consulted here.
void CGridCtrl::MarkFixedCells(int nFirstRow, int nEndRow, int nFirstCol, int nEndCol, DWORD nAxis, bool bFixed)
{
    for (int row = nFirstRow; row < nEndRow; row++)
    {
        for (int col = nFirstCol; col < nEndCol; col++)
        {
            const DWORD state = GetItemState(row, col);
            // With two fixed columns, releasing row 1 leaves (1, 0) marked GVIS_FIXED and
            // GVIS_FIXEDCOL, while (1, 5) loses GVIS_FIXED as well.
            const bool fixedOtherWay = nAxis == GVIS_FIXEDROW ? col < m_nFixedColumnCount : row < m_nFixedRowCount;
            if (!bFixed && fixedOtherWay)
            {
                // Still a fixed cell along the other axis: it keeps that mark and its colours.
                SetItemState(row, col, state & ~nAxis);
                continue;
            }
            SetItemState(row, col, bFixed ? state | GVIS_FIXED | nAxis : state & ~(GVIS_FIXED | nAxis));
            // A cell that changes sides gives up its own colours, so one that was a data cell
            // doesn't keep them as a header, or the other way round.
            SetItemBackColor(row, col, CLR_DEFAULT);
            SetItemTextColor(row, col, CLR_DEFAULT);
        }
    }
}

// ---- inserting and deleting

int CGridCtrl::InsertColumn(const QString& strHeading, UINT nFormat, int nColumn)
{
    // A negative column appends, and so does the column count itself. Positions inside the fixed
    // columns are refused: with 1 fixed column out of 5, the values 1 to 5 are accepted and 0
    // returns -1.
    if (nColumn >= 0 && (nColumn < m_nFixedColumnCount || nColumn > GetColumnCount()))
        return -1;
    m_cellTopLeft = CGridCellId();
    ResetSelectedRange();
    // The heading goes into row 0, so a grid without rows gets one first.
    if (m_nRowCount == 0 && !SetRowCount(1))
        return -1;
    if (nColumn == GetColumnCount())
        nColumn = -1;
    try
    {
        if (nColumn < 0)
        {
            nColumn = m_nColumnCount;
            m_columnWidths.push_back(0);
            if (!m_bVirtualMode)
            {
                for (int row = 0; row < m_nRowCount; row++)
                {
                    if (!m_rows[row])
                        return -1;
                    m_rows[row]->push_back(CreateCell(row, nColumn));
                }
            }
        }
        else
        {
            m_columnWidths.insert(m_columnWidths.begin() + nColumn, 0);
            if (!m_bVirtualMode)
            {
                for (int row = 0; row < m_nRowCount; row++)
                {
                    if (!m_rows[row])
                        return -1;
                    m_rows[row]->insert(m_rows[row]->begin() + nColumn, CreateCell(row, nColumn));
                }
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    // The count must rise before the heading is written, because GetCell, which the item setters
    // and GetTextExtent go through, refuses a column at or beyond it.
    m_nColumnCount++;
    SetItemText(0, nColumn, strHeading);
    for (int row = 0; row < m_nRowCount; row++)
        SetItemFormat(row, nColumn, nFormat);
    // The first width fits the heading alone. Longer text put into the column later needs
    // AutoSizeColumn or SetColumnWidth.
    m_columnWidths[nColumn] = GetTextExtent(0, nColumn, strHeading).width();
    if (m_cellFocus.col != -1 && nColumn < m_cellFocus.col)
        m_cellFocus.col++;
    UpdateScrollBars();
    SetModified();
    return nColumn;
}

int CGridCtrl::InsertRow(const QString& strHeading, int nRow)
{
    // A negative row appends. Unlike InsertColumn, the row count itself is refused: with 5 rows, 1
    // of them fixed, rows 1 to 4 are accepted, and -1 adds row 5.
    if (nRow >= 0 && (nRow < m_nFixedRowCount || nRow >= GetRowCount()))
        return -1;
    m_cellTopLeft = CGridCellId();
    ResetSelectedRange();
    if (m_nColumnCount == 0 && !SetColumnCount(1))
        return -1;
    try
    {
        if (nRow < 0)
        {
            nRow = m_nRowCount;
            m_rowHeights.push_back(0);
            if (!m_bVirtualMode)
                m_rows.push_back(std::make_unique<GRID_ROW>(m_nColumnCount, nullptr));
        }
        else
        {
            m_rowHeights.insert(m_rowHeights.begin() + nRow, 0);
            if (!m_bVirtualMode)
                m_rows.insert(m_rows.begin() + nRow, std::make_unique<GRID_ROW>(m_nColumnCount, nullptr));
        }
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    m_nRowCount++;
    // The row starts with null slots and gets its cells here, after the count has gone up, so the
    // cells can be reached through GetCell as soon as they are stored.
    if (!m_bVirtualMode)
    {
        GRID_ROW& row = *m_rows[nRow];
        for (int col = 0; col < m_nColumnCount; col++)
            row[col] = CreateCell(nRow, col);
    }
    SetItemText(nRow, 0, strHeading);
    // An empty heading gives no text to measure, so the row takes the default height of a fixed
    // row.
    if (!strHeading.isEmpty())
        m_rowHeights[nRow] = GetTextExtent(nRow, 0, strHeading).height();
    else
        m_rowHeights[nRow] = m_defaultFixedRowCell.GetHeight();
    if (m_cellFocus.row != -1 && nRow < m_cellFocus.row)
        m_cellFocus.row++;
    UpdateScrollBars();
    SetModified();
    return nRow;
}

// Removes the column's cells, slots and width, then corrects what refers to columns by number.
// Both the fixed count and the focus follow the shift.
BOOL CGridCtrl::DeleteColumn(int nColumn)
{
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return FALSE;
    ResetSelectedRange();
    if (!m_bVirtualMode)
    {
        for (int row = 0; row < GetRowCount(); row++)
        {
            if (!m_rows[row])
                return FALSE;
            DestroyCell(row, nColumn);
            m_rows[row]->erase(m_rows[row]->begin() + nColumn);
        }
    }
    m_columnWidths.erase(m_columnWidths.begin() + nColumn);
    m_nColumnCount--;
    if (nColumn < m_nFixedColumnCount)
        m_nFixedColumnCount--;
    // A focus on the deleted column is dropped, and one further right moves along: with focus in
    // column 4, deleting column 2 puts it in column 3, which is the same cell as before.
    if (nColumn == m_cellFocus.col)
        m_cellFocus = CGridCellId();
    else if (nColumn < m_cellFocus.col)
        m_cellFocus.col--;
    m_cellTopLeft = CGridCellId();
    UpdateScrollBars();
    SetModified();
    return TRUE;
}

// The row's cells must be destroyed before its entry is erased, since erasing frees only the
// vector of pointers. Later rows move up by one, and the fixed count and focus are corrected to
// match.
BOOL CGridCtrl::DeleteRow(int nRow)
{
    if (nRow < 0 || nRow >= GetRowCount())
        return FALSE;
    ResetSelectedRange();
    if (!m_bVirtualMode)
    {
        if (!m_rows[nRow])
            return FALSE;
        for (int col = 0; col < GetColumnCount(); col++)
            DestroyCell(nRow, col);
        m_rows.erase(m_rows.begin() + nRow);
    }
    m_rowHeights.erase(m_rowHeights.begin() + nRow);
    m_nRowCount--;
    if (nRow < m_nFixedRowCount)
        m_nFixedRowCount--;
    if (nRow == m_cellFocus.row)
        m_cellFocus = CGridCellId();
    else if (nRow < m_cellFocus.row)
        m_cellFocus.row--;
    m_cellTopLeft = CGridCellId();
    UpdateScrollBars();
    SetModified();
    return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows()
{
    ClearSelection();
    // Remembers the drawing flag instead of setting it to TRUE at the end, so a caller that had
    // already turned drawing off keeps it off.
    const BOOL allowDraw = m_bAllowDraw;
    m_bAllowDraw = FALSE;
    // Works from the bottom up, because deleting a row renumbers those below it. The rows still to
    // be deleted keep their numbers.
    for (int row = GetRowCount() - 1; row >= m_nFixedRowCount; row--)
        DeleteRow(row);
    m_bAllowDraw = allowDraw;
    UpdateScrollBars();
    return TRUE;
}

// Leaves the grid with no rows, columns or fixed cells, and frees the cells unless the grid is
// virtual. SetVirtualMode uses it to empty the grid before switching.
BOOL CGridCtrl::DeleteAllItems()
{
    ClearSelection();
    m_columnWidths.clear();
    m_rowHeights.clear();
    if (!m_bVirtualMode)
    {
        for (int row = 0; row < static_cast<int>(m_rows.size()); row++)
        {
            if (!m_rows[row])
                continue;
            for (int col = 0; col < static_cast<int>(m_rows[row]->size()); col++)
                DestroyCell(row, col);
        }
        m_rows.clear();
    }
    m_cellFocus = CGridCellId();
    m_cellTopLeft = CGridCellId();
    m_nRowCount = m_nColumnCount = m_nFixedRowCount = m_nFixedColumnCount = 0;
    UpdateScrollBars();
    SetModified();
    return TRUE;
}

// ---- items

BOOL CGridCtrl::SetItem(const GridCellItem* pItem)
{
    // Only the fields named in the mask are written; the rest of the cell stays as it is. Virtual
    // grids refuse, as their owner supplies the contents.
    if (!pItem || m_bVirtualMode)
        return FALSE;
    CGridCellBase* cell = GetCell(pItem->row, pItem->col);
    if (!cell)
        return FALSE;
    SetModified(TRUE, pItem->row, pItem->col);
    if (pItem->mask & GVIF_TEXT)
        cell->SetText(pItem->strText);
    if (pItem->mask & GVIF_PARAM)
        cell->SetData(pItem->lParam);
    if (pItem->mask & GVIF_IMAGE)
        cell->SetImage(pItem->iImage);
    // The state goes through SetItemState rather than straight to the cell, so that
    // m_selectedCells stays in step with the selected bit.
    if (pItem->mask & GVIF_STATE)
        SetItemState(pItem->row, pItem->col, pItem->nState);
    if (pItem->mask & GVIF_FORMAT)
        cell->SetFormat(pItem->nFormat);
    if (pItem->mask & GVIF_BKCLR)
        cell->SetBackColor(pItem->crBkClr);
    if (pItem->mask & GVIF_FGCLR)
        cell->SetTextColor(pItem->crFgClr);
    if (pItem->mask & GVIF_FONT)
        cell->SetFont(&pItem->lfFont);
    if (pItem->mask & GVIF_MARGIN)
        cell->SetMargin(pItem->nMargin);
    return TRUE;
}

// The caller fills in row, column and mask; only the fields in the mask are written, and the
// others keep what the caller left in them. This also works in virtual mode, where GetCell asks
// the owner.
BOOL CGridCtrl::GetItem(GridCellItem* pItem) const
{
    if (!pItem)
        return FALSE;
    CGridCellBase* cell = GetCell(pItem->row, pItem->col);
    if (!cell)
        return FALSE;
    if (pItem->mask & GVIF_TEXT)
        pItem->strText = cell->GetText();
    if (pItem->mask & GVIF_PARAM)
        pItem->lParam = cell->GetData();
    if (pItem->mask & GVIF_IMAGE)
        pItem->iImage = cell->GetImage();
    if (pItem->mask & GVIF_STATE)
        pItem->nState = cell->GetState();
    if (pItem->mask & GVIF_FORMAT)
        pItem->nFormat = cell->GetFormat();
    if (pItem->mask & GVIF_BKCLR)
        pItem->crBkClr = cell->GetBackColor();
    if (pItem->mask & GVIF_FGCLR)
        pItem->crFgClr = cell->GetTextColor();
    // A cell may have no font of its own to give; lfFont then keeps the caller's value.
    if ((pItem->mask & GVIF_FONT) && cell->GetFont())
        pItem->lfFont = *cell->GetFont();
    if (pItem->mask & GVIF_MARGIN)
        pItem->nMargin = cell->GetMargin();
    return TRUE;
}

// Stores the text and marks the cell as modified, which also drops the sort mark if the cell is in
// the sort column.
BOOL CGridCtrl::SetItemText(int nRow, int nCol, const QString& str)
{
    if (m_bVirtualMode)
        return FALSE;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    cell->SetText(str);
    SetModified(TRUE, nRow, nCol);
    return TRUE;
}

// Takes a printf format. Variable arguments carry no types, so the caller has to match them to the
// conversions; Qt reads a %s argument as UTF-8.
BOOL CGridCtrl::SetItemTextFormatted(int nRow, int nCol, const char* szFmt, ...)
{
    va_list args;
    va_start(args, szFmt);
    const QString text = QString::vasprintf(szFmt, args);
    va_end(args);
    return SetItemText(nRow, nCol, text);
}

// As SetItemTextFormatted, with the format looked up by its string id. The check below sees the
// format alone, not the arguments, so a changed string must still use conversions that fit what
// callers pass. A refused format leaves the cell unchanged.
BOOL CGridCtrl::SetItemTextFormattedId(int nRow, int nCol, int nFormatId, ...)
{
    const QByteArray format = GetAppString(nFormatId).toUtf8();
    // The format comes from a string table (a translation file may change it): one with a
    // conversion printf does not know, or one that writes through a pointer, is refused.
    if (!IsSafePrintfFormat(format.constData()))
    {
        CTraceLog::GetInstance()->GetLogger("CGridCtrl", LOG_PARENT)
            .Error("%s[%d] string %d is no safe format: '%s'", __FILE__, __LINE__, nFormatId, format.constData());
        return FALSE;
    }
    va_list args;
    va_start(args, nFormatId);
    const QString text = QString::vasprintf(format.constData(), args);
    va_end(args);
    return SetItemText(nRow, nCol, text);
}

QString CGridCtrl::GetItemText(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetText() : QString();
}

BOOL CGridCtrl::SetItemData(int nRow, int nCol, LPARAM lParam)
{
    // The owner of a virtual grid holds the data itself, so there is nothing to store here.
    if (m_bVirtualMode)
        return FALSE;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    cell->SetData(lParam);
    SetModified(TRUE, nRow, nCol);
    return TRUE;
}

LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    // Returns 0 when there is no cell, which can't be told apart from a stored 0.
    return cell ? cell->GetData() : 0;
}

BOOL CGridCtrl::SetItemImage(int nRow, int nCol, int nImage)
{
    if (m_bVirtualMode)
        return FALSE;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    cell->SetImage(nImage);
    SetModified(TRUE, nRow, nCol);
    return TRUE;
}

int CGridCtrl::GetItemImage(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetImage() : -1;
}

// Replaces the whole state, so callers that want to change one bit read the old state first and
// combine. In virtual mode the selection is still updated although the result is FALSE, because
// m_selectedCells is the only place that holds it there.
BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state)
{
    const BOOL selected = IsCellSelected(nRow, nCol);
    const quint64 key = SelectionKey(nRow, nCol);
    // Touches the map only when the selected bit really changes. An unselected cell given
    // GVIS_SELECTED is added under its key, and a selected one given 0 is removed.
    if (selected && !(state & GVIS_SELECTED))
        m_selectedCells.remove(key);
    else if (!selected && (state & GVIS_SELECTED))
        m_selectedCells.insert(key, CGridCellId(nRow, nCol));
    if (m_bVirtualMode)
        return FALSE;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell)
        return FALSE;
    cell->SetState(state);
    return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetState() : 0;
}

// Generates setters that pass one value to the cell. Unlike SetItemText they don't mark the cell
// as modified, so changing format, colours or font keeps the sort mark.
#define GRID_SIMPLE_SETTER(Name, Type, Setter)                   \
    BOOL CGridCtrl::Name(int nRow, int nCol, Type value)         \
    {                                                            \
        if (m_bVirtualMode)                                      \
            return FALSE;                                        \
        CGridCellBase* cell = GetCell(nRow, nCol);               \
        if (!cell)                                               \
            return FALSE;                                        \
        cell->Setter(value);                                     \
        return TRUE;                                             \
    }

GRID_SIMPLE_SETTER(SetItemFormat, UINT, SetFormat)
GRID_SIMPLE_SETTER(SetItemBackColor, COLORREF, SetBackColor)
GRID_SIMPLE_SETTER(SetItemTextColor, COLORREF, SetTextColor)
GRID_SIMPLE_SETTER(SetItemFont, const QFont*, SetFont)
#undef GRID_SIMPLE_SETTER

UINT CGridCtrl::GetItemFormat(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetFormat() : 0;
}

COLORREF CGridCtrl::GetItemBackColor(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    // Without a cell the result is 0, which is also the COLORREF for black; use IsValid to tell
    // the two apart.
    return cell ? cell->GetBackColor() : 0;
}

COLORREF CGridCtrl::GetItemTextColor(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetTextColor() : 0;
}

const QFont* CGridCtrl::GetItemFont(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    // Without a cell the font comes from the default cell for that position, so the answer still
    // reflects whether the position is fixed.
    if (cell)
        return cell->GetFont();
    return GetDefaultCell(nRow < m_nFixedRowCount, nCol < m_nFixedColumnCount)->GetFont();
}

// Swaps the cell for one of another class while carrying over its contents. Pointers to the old
// cell held elsewhere are invalid afterwards.
BOOL CGridCtrl::SetCellType(int nRow, int nCol, const CGridCellClass* pRuntimeClass)
{
    if (m_bVirtualMode || !IsValid(nRow, nCol) || !pRuntimeClass
        || !pRuntimeClass->IsDerivedFrom(&CGridCellBase::classInfo))
        return FALSE;
    CGridCellBase* newCell = pRuntimeClass->CreateObject();
    if (!newCell)
        return FALSE;
    CGridCellBase* oldCell = GetCell(nRow, nCol);
    if (oldCell)
        *newCell = *oldCell;
    else
        newCell->SetGrid(this);
    // The new cell takes the slot before the old one is deleted, so the row doesn't point at a
    // freed cell in between.
    SetCell(nRow, nCol, newCell);
    delete oldCell;
    return TRUE;
}

// ---- sizes

int CGridCtrl::GetRowHeight(int nRow) const
{
    // Gives -1 for a row outside the grid, while 0 is the height of a hidden row. Callers that
    // test for <= 0 skip both.
    if (nRow < 0 || nRow >= m_nRowCount)
        return -1;
    return static_cast<int>(m_rowHeights[nRow]);
}

int CGridCtrl::GetColumnWidth(int nCol) const
{
    if (nCol < 0 || nCol >= m_nColumnCount)
        return -1;
    return static_cast<int>(m_columnWidths[nCol]);
}

BOOL CGridCtrl::SetRowHeight(int nRow, int height)
{
    if (nRow < 0 || nRow >= m_nRowCount || height < 0)
        return FALSE;
    // Only stores the height; repainting and updating the scroll bars are left to the caller. A
    // height of 0 hides the row.
    m_rowHeights[nRow] = static_cast<UINT>(height);
    m_cellTopLeft = CGridCellId();
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= m_nColumnCount || width < 0)
        return FALSE;
    m_columnWidths[nCol] = static_cast<UINT>(width);
    m_cellTopLeft = CGridCellId();
    return TRUE;
}

int CGridCtrl::GetFixedRowHeight() const
{
    int height = 0;
    for (int row = 0; row < m_nFixedRowCount; row++)
        height += GetRowHeight(row);
    return height;
}

// The width taken up by the fixed columns. Hidden ones have width 0 and add nothing.
int CGridCtrl::GetFixedColumnWidth() const
{
    int width = 0;
    for (int col = 0; col < m_nFixedColumnCount; col++)
        width += GetColumnWidth(col);
    return width;
}

// Sums the stored widths of fixed and data columns alike, without regard to what fits on screen.
long CGridCtrl::GetTotalWidth() const
{
    long width = 0;
    for (UINT w : m_columnWidths)
        width += w;
    return width;
}

long CGridCtrl::GetTotalHeight() const
{
    long height = 0;
    for (UINT h : m_rowHeights)
        height += h;
    return height;
}

QSize CGridCtrl::GetTextExtent(int nRow, int nCol, const QString& str)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetTextExtent(str.isNull() ? QString(QLatin1String("")) : str) : QSize(0, 0);
}

BOOL CGridCtrl::AutoSizeColumn(int nCol, UINT nAutoSizeStyle, BOOL bResetScroll)
{
    // A hidden column is left alone, as measuring it would bring it back into view.
    if (nCol < 0 || nCol >= m_nColumnCount || GetColumnWidth(nCol) <= 0)
        return FALSE;
    if (nAutoSizeStyle == GVS_DEFAULT)
        nAutoSizeStyle = m_nAutoSizeStyle;
    // The style picks the rows to measure. With 10 rows of which 1 is fixed, GVS_HEADER alone
    // gives row 0, GVS_DATA alone gives rows 1 to 9, and both together rows 0 to 9.
    const int startRow = (nAutoSizeStyle & GVS_HEADER) ? 0 : GetFixedRowCount();
    const int endRow = (nAutoSizeStyle & GVS_DATA) ? GetRowCount() - 1 : GetFixedRowCount() - 1;
    // Tells the owner of a virtual grid which cells are about to be asked for, so it can fetch
    // them in one go. The empty range after the loop ends the hint.
    if (m_bVirtualMode)
        SendCacheHint(CGridCellRange(startRow, nCol, endRow, nCol));
    int width = 0;
    for (int row = startRow; row <= endRow; row++)
    {
        if (CGridCellBase* cell = GetCell(row, nCol))
            width = std::max(width, cell->GetCellExtent(nullptr).width());
    }
    if (m_bVirtualMode)
        SendCacheHint(CGridCellRange());
    m_columnWidths[nCol] = static_cast<UINT>(width);
    if (bResetScroll)
        ResetScrollBars();
    return TRUE;
}

// Sets the row to the tallest cell extent among its columns. Hidden rows are refused, as in
// AutoSizeColumn, and so are rows outside the grid.
BOOL CGridCtrl::AutoSizeRow(int nRow, BOOL bResetScroll)
{
    if (nRow < 0 || nRow >= m_nRowCount || GetRowHeight(nRow) <= 0)
        return FALSE;
    if (m_bVirtualMode)
        SendCacheHint(CGridCellRange(nRow, 0, nRow, GetColumnCount()));
    int height = 0;
    for (int col = 0; col < GetColumnCount(); col++)
    {
        if (CGridCellBase* cell = GetCell(nRow, col))
            height = std::max(height, cell->GetCellExtent(nullptr).height());
    }
    if (m_bVirtualMode)
        SendCacheHint(CGridCellRange());
    m_rowHeights[nRow] = static_cast<UINT>(height);
    if (bResetScroll)
        ResetScrollBars();
    return TRUE;
}

void CGridCtrl::AutoSizeColumns(UINT nAutoSizeStyle)
{
    for (int col = 0; col < GetColumnCount(); col++)
    {
        // Passes FALSE for the scroll bars, so they are worked out once after the loop instead of
        // once per column.
        if (GetColumnWidth(col) > 0)
            AutoSizeColumn(col, nAutoSizeStyle, FALSE);
    }
    ResetScrollBars();
}

void CGridCtrl::AutoSizeRows()
{
    for (int row = 0; row < GetRowCount(); row++)
    {
        if (GetRowHeight(row) > 0)
            AutoSizeRow(row, FALSE);
    }
    ResetScrollBars();
}

// Sizes rows and columns in a single pass, asking for each extent once, where AutoSizeColumns
// followed by AutoSizeRows would ask twice.
void CGridCtrl::AutoSize(UINT nAutoSizeStyle)
{
    if (nAutoSizeStyle == GVS_DEFAULT)
        nAutoSizeStyle = m_nAutoSizeStyle;
    const int startRow = (nAutoSizeStyle & GVS_HEADER) ? 0 : GetFixedRowCount();
    const int endRow = (nAutoSizeStyle & GVS_DATA) ? GetRowCount() - 1 : GetFixedRowCount() - 1;
    if (m_bVirtualMode)
        SendCacheHint(CGridCellRange(startRow, 0, endRow, GetColumnCount()));
    for (int row = startRow; row <= endRow; row++)
    {
        // Starts from 1 and not 0, because 0 means hidden and the loop below would then skip the
        // row. Rows already hidden stay at 0.
        if (GetRowHeight(row) > 0)
            m_rowHeights[row] = 1;
    }
    for (int col = 0; col < GetColumnCount(); col++)
    {
        if (GetColumnWidth(col) <= 0)
            continue;
        // Cleared only after the check for a hidden column, so that the width can shrink as well
        // as grow to the widest cell measured.
        m_columnWidths[col] = 0;
        for (int row = startRow; row <= endRow; row++)
        {
            if (GetRowHeight(row) <= 0)
                continue;
            if (CGridCellBase* cell = GetCell(row, col))
            {
                const QSize size = cell->GetCellExtent(nullptr);
                m_columnWidths[col] = std::max<UINT>(m_columnWidths[col], size.width());
                m_rowHeights[row] = std::max<UINT>(m_rowHeights[row], size.height());
            }
        }
    }
    if (m_bVirtualMode)
        SendCacheHint(CGridCellRange());
    ResetScrollBars();
    Refresh();
}

// Spreads the free space (or the shortfall) over the visible sizes from the first one; a size never
// drops below one pixel, so that fitting never hides a row or column nor wraps it below zero.
void CGridCtrl::ExpandSizesToFit(std::vector<UINT>& sizes, int nFirst, int nSpace, long nTotal)
{
    const int count = static_cast<int>(sizes.size());
    int visible = 0;
    for (int i = nFirst; i < count; i++)
    {
        if (sizes[i] > 0)
            visible++;
    }
    if (visible <= 0)
        return;
    // Both divisions truncate toward zero. Sizes 100, 100, 100 in a space of 310 differ by 10:
    // each gets 3 and 1 pixel remains for the first, giving 104, 103, 103. In a space of 290 the
    // same steps give 96, 97, 97.
    const long difference = nSpace - nTotal;
    const long each = difference / visible;
    for (int i = nFirst; i < count; i++)
    {
        if (sizes[i] > 0)
            sizes[i] = static_cast<UINT>(std::max<long>(1, static_cast<long>(sizes[i]) + each));
    }
    const long remainder = std::labs(difference) % visible;
    if (remainder == 0)
        return;
    const int step = difference > 0 ? 1 : -1;
    for (int i = nFirst, done = 0; i < count && done < remainder; i++, done++)
    {
        if (sizes[i] > 0)
            sizes[i] = static_cast<UINT>(std::max<long>(1, static_cast<long>(sizes[i]) + step));
    }
}

void CGridCtrl::ExpandColumnsToFit(BOOL bExpandFixed)
{
    if (bExpandFixed ? GetColumnCount() <= 0 : GetColumnCount() <= GetFixedColumnCount())
        return;
    // The horizontal bar goes before the viewport is measured, since the sizes are fitted to the
    // space left without it. ResetScrollBars then decides afresh whether a bar is needed.
    ShowScrollBars(SB_HORZ, FALSE);
    ExpandSizesToFit(m_columnWidths, bExpandFixed ? 0 : GetFixedColumnCount(), viewport()->width(),
                     GetTotalWidth());
    m_cellTopLeft = CGridCellId();
    Refresh();
    ResetScrollBars();
}

void CGridCtrl::ExpandRowsToFit(BOOL bExpandFixed)
{
    // Without bExpandFixed there must be at least one data row to take up the space; with it, the
    // fixed rows are stretched too.
    if (bExpandFixed ? GetRowCount() <= 0 : GetRowCount() <= GetFixedRowCount())
        return;
    ShowScrollBars(SB_VERT, FALSE);
    ExpandSizesToFit(m_rowHeights, bExpandFixed ? 0 : GetFixedRowCount(), viewport()->height(), GetTotalHeight());
    m_cellTopLeft = CGridCellId();
    Refresh();
    ResetScrollBars();
}

void CGridCtrl::ExpandToFit(BOOL bExpandFixed)
{
    ExpandColumnsToFit(bExpandFixed);
    ExpandRowsToFit(bExpandFixed);
    // Fitting the rows can change whether a vertical scroll bar is shown, and with it the
    // viewport's width, so the columns are fitted a second time.
    ExpandColumnsToFit(bExpandFixed);
    Refresh();
}

void CGridCtrl::ExpandLastColumn()
{
    int lastColumn = GetColumnCount() - 1;
    // Skips hidden columns at the end, so that the space goes to one that can be seen.
    while (lastColumn >= 0 && GetColumnWidth(lastColumn) <= 0)
        lastColumn--;
    if (lastColumn <= 0)
        return;
    ShowScrollBars(SB_HORZ, FALSE);
    const long width = viewport()->width();
    // Only adds width, so columns that already overflow are left as they are. A viewport of 500
    // with columns totalling 420 widens the last one by 80.
    if (width > GetTotalWidth())
    {
        m_columnWidths[lastColumn] += static_cast<UINT>(width - GetTotalWidth());
        Refresh();
    }
    ResetScrollBars();
}

void CGridCtrl::AutoFill()
{
    const int width = viewport()->width();
    const int height = viewport()->height();
    // The + 1 covers the part left over by the division: a viewport 450 wide with default cells of
    // 100 gives 5 columns. ExpandToFit then adjusts the sizes to the viewport. The default sizes
    // must not be 0.
    SetColumnCount(width / m_defaultCell.GetWidth() + 1);
    SetRowCount(height / m_defaultCell.GetHeight() + 1);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    ExpandToFit(TRUE);
}

// ---- modified flags

void CGridCtrl::SetModified(BOOL bModified, int nRow, int nCol)
{
    // A change in the sort column, or one not tied to a column, may break the order, so the sort
    // mark is dropped. Changes in other columns keep it.
    if (nCol < 0 || nCol == GetSortColumn())
        SetSortColumn(-1);
    if (nRow >= 0 && nCol >= 0)
    {
        // Marking one cell also marks the grid, but clearing one cell leaves the grid's flag
        // alone, as other cells may still be modified.
        if (bModified)
        {
            SetItemState(nRow, nCol, GetItemState(nRow, nCol) | GVIS_MODIFIED);
            m_bModified = TRUE;
        }
        else
            SetItemState(nRow, nCol, GetItemState(nRow, nCol) & ~GVIS_MODIFIED);
    }
    else
        m_bModified = bModified;

    // Once the grid counts as unmodified, no cell may keep its own mark. The cells are written
    // directly, because the selected bit doesn't change and m_selectedCells needs no update.
    if (!m_bModified && !m_bVirtualMode)
    {
        for (int row = 0; row < GetRowCount(); row++)
        {
            for (int col = 0; col < GetColumnCount(); col++)
            {
                if (CGridCellBase* cell = GetCell(row, col))
                    cell->SetState(cell->GetState() & ~GVIS_MODIFIED);
            }
        }
    }
}

BOOL CGridCtrl::GetModified(int nRow, int nCol) const
{
    // With a valid position this asks about one cell; a negative row or column asks about the grid
    // as a whole.
    if (nRow >= 0 && nCol >= 0)
        return (GetItemState(nRow, nCol) & GVIS_MODIFIED) == GVIS_MODIFIED;
    return m_bModified;
}

// ---- sorting and searching

void CGridCtrl::SetSortColumn(int nCol)
{
    // The old and the new sort column are both repainted in row 0, so that the mark disappears
    // from one heading and appears in the other.
    if (m_nSortColumn >= 0)
        InvalidateCellRect(0, m_nSortColumn);
    m_nSortColumn = nCol;
    if (nCol >= 0)
        InvalidateCellRect(0, nCol);
}

// Compares UTF-8 bytes, so case counts and the user's language doesn't: "Z" comes before "a", and
// "10" before "9". A missing cell compares as equal to anything.
int CGridCtrl::CompareCellText(const CGridCellBase* pCell1, const CGridCellBase* pCell2, LPARAM)
{
    if (!pCell1 || !pCell2)
        return 0;
    return pCell1->GetText().toUtf8().compare(pCell2->GetText().toUtf8());
}

// Reads the leading decimal number of each text: "12 pcs" counts as 12, and text without a number
// as 0. The values are compared and not subtracted, since a difference of two longs can overflow.
int CGridCtrl::CompareCellNumbers(const CGridCellBase* pCell1, const CGridCellBase* pCell2, LPARAM)
{
    if (!pCell1 || !pCell2)
        return 0;
    const long n1 = std::strtol(pCell1->GetText().toUtf8().constData(), nullptr, 10);
    const long n2 = std::strtol(pCell2->GetText().toUtf8().constData(), nullptr, 10);
    return n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
}

BOOL CGridCtrl::SortByText(int nCol, BOOL bAscending, LPARAM data)
{
    return SortItems(CompareCellText, nCol, bAscending, data);
}

BOOL CGridCtrl::SortTextItems(int nCol, BOOL bAscending, LPARAM data)
{
    return SortItems(CompareCellText, nCol, bAscending, data);
}

// Uses the comparison function set on the grid, or text order if there is none.
BOOL CGridCtrl::SortItems(int nCol, BOOL bAscending, LPARAM data)
{
    return SortItems(m_pfnCompare ? m_pfnCompare : CompareCellText, nCol, bAscending, data);
}

// Sorts the data rows and records column and direction. Selection and focus are dropped first
// because they are kept by position, and after the sort they would refer to other rows' contents.
BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data)
{
    SetSortColumn(nCol);
    SetSortAscending(bAscending);
    ResetSelectedRange();
    SetFocusCell(-1, -1);
    return SortItems(pfnCompare, nCol, bAscending, data, GetFixedRowCount(), -1);
}

// Exchanges cell pointers and heights, so no contents are copied and each height travels with its
// row. For a moment both rows hold the same pointer, which works because SetCell deletes nothing.
void CGridCtrl::SwapRows(int nRow1, int nRow2)
{
    for (int col = 0; col < GetColumnCount(); col++)
    {
        CGridCellBase* cell1 = GetCell(nRow1, col);
        CGridCellBase* cell2 = GetCell(nRow2, col);
        SetCell(nRow1, col, cell2);
        SetCell(nRow2, col, cell1);
    }
    std::swap(m_rowHeights[nRow1], m_rowHeights[nRow2]);
}

// Quicksort on the rows from low to high, both included, where -1 for high means the last row.
// Rows with equal keys may change their relative order. Returns FALSE when there are fewer than
// two rows to sort.
BOOL CGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high)
{
    if (nCol >= GetColumnCount() || nCol < 0 || m_bVirtualMode)
        return FALSE;
    if (high == -1)
        high = GetRowCount() - 1;
    if (high <= low)
        return FALSE;
    int lo = low;
    int hi = high;
    // Held as a cell and not as a row number, because SwapRows may move it to another row during
    // the pass while the object stays the same.
    const CGridCellBase* pivot = GetCell((low + high) / 2, nCol);
    // Sorting 3, 1, 2 upward takes 1 as the pivot. lo stops at row 0 and hi at row 1; they are
    // swapped to 1, 3, 2. Rows 1 and 2 are then sorted by a further call, which gives 1, 2, 3.
    while (lo <= hi)
    {
        if (bAscending)
        {
            // The bounds lo < high and hi > low keep the scans inside the range even if the
            // comparison function gives inconsistent answers.
            while (lo < high && pfnCompare(GetCell(lo, nCol), pivot, data) < 0)
                ++lo;
            while (hi > low && pfnCompare(GetCell(hi, nCol), pivot, data) > 0)
                --hi;
        }
        else
        {
            while (lo < high && pfnCompare(GetCell(lo, nCol), pivot, data) > 0)
                ++lo;
            while (hi > low && pfnCompare(GetCell(hi, nCol), pivot, data) < 0)
                --hi;
        }
        if (lo <= hi)
        {
            if (pfnCompare(GetCell(lo, nCol), GetCell(hi, nCol), data) != 0)
                SwapRows(lo, hi);
            // Both ends move on even when the cells were equal and not swapped; otherwise the loop
            // would stand still on two equal keys.
            ++lo;
            --hi;
        }
    }
    if (low < hi)
        SortItems(pfnCompare, nCol, bAscending, data, low, hi);
    if (lo < high)
        SortItems(pfnCompare, nCol, bAscending, data, lo, high);
    return TRUE;
}

CGridCellId CGridCtrl::FindNextCell(CGridCellId cell, int nFlags) const
{
    const int stateFlags = nFlags & 0xFF;
    // A cell matches if it has at least one of the wanted bits. With no bits wanted nothing
    // matches, and the result is the invalid cell.
    DWORD wanted = stateFlags & 0x1F;
    if (stateFlags & GVNI_MODIFIED)
        wanted |= GVIS_MODIFIED;
    auto matches = [&](int row, int col) { return (GetItemState(row, col) & wanted) != 0; };
    const int rows = GetRowCount();
    const int cols = GetColumnCount();
    const int firstRow = GetFixedRowCount();
    const int firstCol = GetFixedColumnCount();

    if ((nFlags & GVNI_ALL) == GVNI_ALL)
    {
        // Reads on from the cell after the given one, row by row. With 5 columns of which 1 is
        // fixed, a search from (2, 3) looks at (2, 4), then (3, 1). Passing (-1, -1) starts at the
        // first data cell.
        int row = cell.row <= 0 ? firstRow : cell.row;
        int col = cell.col + 1 <= 0 ? firstCol : cell.col + 1;
        for (; row < rows; row++)
        {
            for (; col < cols; col++)
            {
                if (matches(row, col))
                    return {row, col};
            }
            col = firstCol;
        }
    }
    else if ((nFlags & GVNI_AREA) == GVNI_AREA)
    {
        // Here the start column holds for each row, unlike the search above: from (2, 3) with 5
        // columns it looks at (2, 4), (3, 4) and so on. Cells further left are not visited.
        const int startCol = cell.col + 1 <= 0 ? firstCol : cell.col + 1;
        for (int row = cell.row <= 0 ? firstRow : cell.row; row < rows; row++)
        {
            for (int col = startCol; col < cols; col++)
            {
                if (matches(row, col))
                    return {row, col};
            }
        }
    }
    else if (nFlags & GVNI_ABOVE)
    {
        // The four single directions leave out the given cell and stay in its column or row. Going
        // up or left they stop before the fixed cells.
        for (int row = cell.row - 1; row >= firstRow; row--)
        {
            if (matches(row, cell.col))
                return {row, cell.col};
        }
    }
    else if (nFlags & GVNI_BELOW)
    {
        for (int row = cell.row + 1; row < rows; row++)
        {
            if (matches(row, cell.col))
                return {row, cell.col};
        }
    }
    else if (nFlags & GVNI_TOLEFT)
    {
        for (int col = cell.col - 1; col >= firstCol; col--)
        {
            if (matches(cell.row, col))
                return {cell.row, col};
        }
    }
    else if (nFlags & GVNI_TORIGHT)
    {
        for (int col = cell.col + 1; col < cols; col++)
        {
            if (matches(cell.row, col))
                return {cell.row, col};
        }
    }
    return {};
}

BOOL CGridCtrl::IsValid(int nRow, int nCol) const
{
    return nRow >= 0 && nRow < m_nRowCount && nCol >= 0 && nCol < m_nColumnCount;
}

// The range must lie wholly inside the grid and have ordered corners. CGridCellRange::IsValid
// doesn't know the grid's size and so can't check the upper limits.
BOOL CGridCtrl::IsValid(const CGridCellRange& range) const
{
    return range.GetMinRow() >= 0 && range.GetMinCol() >= 0 && range.GetMaxRow() >= 0 && range.GetMaxCol() >= 0
        && range.GetMaxRow() < m_nRowCount && range.GetMaxCol() < m_nColumnCount
        && range.GetMinRow() <= range.GetMaxRow() && range.GetMinCol() <= range.GetMaxCol();
}

// Makes no bounds check: -1 is below any fixed count, so the invalid cell counts as fixed.
BOOL CGridCtrl::IsCellFixed(int nRow, int nCol) const
{
    return nRow < GetFixedRowCount() || nCol < GetFixedColumnCount();
}

BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const
{
    // Both the grid and the cell have a say. A missing cell has state 0, so it is reported as
    // editable whenever the grid is.
    return IsEditable() && (GetItemState(nRow, nCol) & GVIS_READONLY) != GVIS_READONLY;
}

BOOL CGridCtrl::IsItemEditing(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell && cell->IsEditing();
}

CGridCellRange CGridCtrl::GetWholeRange() const
{
    // Bounds are inclusive, hence the - 1: a grid of 10 rows and 4 columns gives (0, 0, 9, 3). An
    // empty grid gives (0, 0, -1, -1), which IsValid rejects.
    return {0, 0, GetRowCount() - 1, GetColumnCount() - 1};
}
