// The grid control: a rectangle of cells addressed by row and column, whose first rows and columns
// may be fixed headings that do not scroll. It paints and scrolls itself, keeps a selection and a
// focus cell, is driven by mouse and keyboard with in-place editing, exchanges text with the
// clipboard, prints itself and saves and loads text files. Its owner learns of the user's actions
// through CGridOwner (vetoable notifications) and the signals below.
#pragma once

#include "GridCellBase.h"
#include "GridDefaultCell.h"
#include "GridTitleTip.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QPrinter;

class CGridCtrl : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Comparison of two cells for sorting: negative, 0 or positive.
    using PFNLVCOMPARE = int (*)(const CGridCellBase* pCell1, const CGridCellBase* pCell2, LPARAM lParamSort);
    using GRID_ROW = std::vector<CGridCellBase*>;

    explicit CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
    ~CGridCtrl() override;

    // Creates the window as a child of a parent with a control id; sizes set before are replaced by
    // the default cell's.
    BOOL Create(const CGridRect& rect, QWidget* pParentWnd, UINT nID);
    // The control id, carried as the widget's control id.
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int nID);
    void SetOwner(CGridOwner* pOwner) { m_pOwner = pOwner; }
    CGridOwner* GetOwner() const { return m_pOwner; }

    // ---- data model and creation
    BOOL IsVirtualMode() const { return m_bVirtualMode; }
    void SetVirtualMode(BOOL bVirtual);
    BOOL SetDefaultCellType(const CGridCellClass* pRuntimeClass);
    virtual CGridCellBase* CreateCell(int nRow, int nCol);
    virtual void DestroyCell(int nRow, int nCol);
    CGridDefaultCell* GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const;
    CGridCellBase* GetCell(int nRow, int nCol) const;
    BOOL SetCell(int nRow, int nCol, CGridCellBase* pCell);

    const QList<QPixmap>* GetImageList() const { return m_pImageList; }
    void SetImageList(const QList<QPixmap>* pList) { m_pImageList = pList; }
    int GetGridLines() const { return m_nGridLines; }
    void SetGridLines(int nWhichLines = GVL_BOTH);
    BOOL GetTrackFocusCell() const { return m_bTrackFocusCell; }
    void SetTrackFocusCell(BOOL b) { m_bTrackFocusCell = b; }
    BOOL GetFrameFocusCell() const { return m_bFrameFocusCell; }
    void SetFrameFocusCell(BOOL b) { m_bFrameFocusCell = b; }
    int GetSortColumn() const { return m_nSortColumn; }
    BOOL GetSortAscending() const { return m_bSortAscending; }
    void SetSortAscending(BOOL b) { m_bSortAscending = b; }
    BOOL GetPrintColours() const { return m_bPrintColours; }
    BOOL IsEditable() const { return m_bEditable; }
    void SetEditable(BOOL b = TRUE) { m_bEditable = b; }
    void SetSortOnClick(BOOL b) { m_bSortOnClick = b; }
    BOOL GetSortOnClick() const { return m_bSortOnClick; }
    void SetAutoSizeStyle(int nStyle = GVS_BOTH) { m_nAutoSizeStyle = nStyle; }
    int GetAutoSizeStyle() const { return m_nAutoSizeStyle; }
    void SetFixedRowSelection(BOOL b) { m_bFixedRowSelection = b; }
    void SetFixedColumnSelection(BOOL b) { m_bFixedColumnSelection = b; }
    void SetGridBackgroundColor(COLORREF clr) { m_crGridBackground = clr; }
    COLORREF GetGridBackgroundColor() const { return m_crGridBackground; }
    void SetGridLineColor(COLORREF clr) { m_crGridLines = clr; }
    COLORREF GetGridLineColor() const { return m_crGridLines; }
    void SetTitleTipBackColor(COLORREF clr = CLR_DEFAULT) { m_crTipBack = clr; }
    void SetTitleTipTextColor(COLORREF clr = CLR_DEFAULT) { m_crTipText = clr; }
    void EnableTitleTips(BOOL b = TRUE) { m_bTitleTips = b; }
    BOOL GetTitleTips() const { return m_bTitleTips; }
    void EnableSelection(BOOL b = TRUE);
    BOOL IsSelectable() const { return m_bEnableSelection; }
    void SetSingleRowSelection(BOOL b = TRUE) { m_bSingleRowSelection = b; }
    void SetSingleColSelection(BOOL b = TRUE) { m_bSingleColumnSelection = b; }
    void SetRowResize(BOOL b = TRUE) { m_bAllowRowResize = b; }
    void SetColumnResize(BOOL b = TRUE) { m_bAllowColumnResize = b; }
    void SetHandleTabKey(BOOL b = TRUE) { m_bHandleTab = b; }
    void SetDoubleBuffering(BOOL b = TRUE) { m_bDoubleBuffer = b; }
    void SetWysiwygPrinting(BOOL b = TRUE) { m_bWysiwygPrinting = b; }
    void SetHiddenColUnhide(BOOL b = TRUE) { m_bHiddenColumnUnhide = b; }
    void SetHiddenRowUnhide(BOOL b = TRUE) { m_bHiddenRowUnhide = b; }
    void SetColumnHide(BOOL b = TRUE) { m_bAllowColumnHide = b; }
    void SetRowHide(BOOL b = TRUE) { m_bAllowRowHide = b; }
    int GetWheelLines() const { return m_nWheelLines; }
    void SetWheelLines(int nLines)
    {
        m_nWheelLines = nLines;
        m_nWheelRemainder = 0;
    }
    int GetMouseMode() const { return m_nMouseMode; }
    CGridTitleTip& GetTitleTip() { return m_titleTip; }

    // ---- rows, columns and items
    int GetRowCount() const { return m_nRowCount; }
    int GetColumnCount() const { return m_nColumnCount; }
    int GetFixedRowCount() const { return m_nFixedRowCount; }
    int GetFixedColumnCount() const { return m_nFixedColumnCount; }
    BOOL SetRowCount(int nRows = 10);
    BOOL SetColumnCount(int nCols = 10);
    BOOL SetFixedRowCount(int nFixedRows = 1);
    BOOL SetFixedColumnCount(int nFixedCols = 1);
    int InsertColumn(const QString& strHeading, UINT nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                     int nColumn = -1);
    int InsertRow(const QString& strHeading, int nRow = -1);
    BOOL DeleteColumn(int nColumn);
    BOOL DeleteRow(int nRow);
    BOOL DeleteNonFixedRows();
    BOOL DeleteAllItems();

    BOOL SetItem(const GridCellItem* pItem);
    BOOL GetItem(GridCellItem* pItem) const;
    BOOL SetItemText(int nRow, int nCol, const QString& str);
    BOOL SetItemTextFormatted(int nRow, int nCol, const char* szFmt, ...)
        __attribute__((format(printf, 4, 5)));
    // As SetItemTextFormatted with the format taken from the application's string table.
    BOOL SetItemTextFormattedId(int nRow, int nCol, int nFormatId, ...);
    QString GetItemText(int nRow, int nCol) const;
    BOOL SetItemData(int nRow, int nCol, LPARAM lParam);
    LPARAM GetItemData(int nRow, int nCol) const;
    BOOL SetItemImage(int nRow, int nCol, int nImage);
    int GetItemImage(int nRow, int nCol) const;
    BOOL SetItemState(int nRow, int nCol, UINT state);
    UINT GetItemState(int nRow, int nCol) const;
    BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
    UINT GetItemFormat(int nRow, int nCol) const;
    BOOL SetItemBackColor(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    COLORREF GetItemBackColor(int nRow, int nCol) const;
    BOOL SetItemTextColor(int nRow, int nCol, COLORREF cr = CLR_DEFAULT);
    COLORREF GetItemTextColor(int nRow, int nCol) const;
    BOOL SetItemFont(int nRow, int nCol, const QFont* plf);
    const QFont* GetItemFont(int nRow, int nCol) const;
    BOOL SetCellType(int nRow, int nCol, const CGridCellClass* pRuntimeClass);

    int GetRowHeight(int nRow) const;
    int GetColumnWidth(int nCol) const;
    BOOL SetRowHeight(int nRow, int height);
    BOOL SetColumnWidth(int nCol, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long GetTotalWidth() const;
    long GetTotalHeight() const;
    QSize GetTextExtent(int nRow, int nCol, const QString& str);

    BOOL AutoSizeColumn(int nCol, UINT nAutoSizeStyle = GVS_DEFAULT, BOOL bResetScroll = TRUE);
    BOOL AutoSizeRow(int nRow, BOOL bResetScroll = TRUE);
    void AutoSizeColumns(UINT nAutoSizeStyle = GVS_DEFAULT);
    void AutoSizeRows();
    void AutoSize(UINT nAutoSizeStyle = GVS_DEFAULT);
    void ExpandColumnsToFit(BOOL bExpandFixed = TRUE);
    void ExpandLastColumn();
    void ExpandRowsToFit(BOOL bExpandFixed = TRUE);
    void ExpandToFit(BOOL bExpandFixed = TRUE);
    void AutoFill();

    void SetModified(BOOL bModified = TRUE, int nRow = -1, int nCol = -1);
    BOOL GetModified(int nRow = -1, int nCol = -1) const;

    BOOL SortByText(int nCol, BOOL bAscending = TRUE, LPARAM data = 0);
    BOOL SortItems(int nCol, BOOL bAscending, LPARAM data = 0);
    BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data = 0);
    BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high);
    void SetCompareFunction(PFNLVCOMPARE pfnCompare) { m_pfnCompare = pfnCompare; }
    void SetSortColumn(int nCol);
    static int CompareCellText(const CGridCellBase* pCell1, const CGridCellBase* pCell2, LPARAM lParamSort);
    static int CompareCellNumbers(const CGridCellBase* pCell1, const CGridCellBase* pCell2, LPARAM lParamSort);

    CGridCellId FindNextCell(CGridCellId cell, int nFlags) const;
    BOOL IsValid(int nRow, int nCol) const;
    BOOL IsValid(const CGridCellId& cell) const { return IsValid(cell.row, cell.col); }
    BOOL IsValid(const CGridCellRange& range) const;
    BOOL IsCellFixed(int nRow, int nCol) const;
    BOOL IsCellEditable(int nRow, int nCol) const;
    BOOL IsCellEditable(const CGridCellId& cell) const { return IsCellEditable(cell.row, cell.col); }
    BOOL IsItemEditing(int nRow, int nCol) const;
    CGridCellRange GetWholeRange() const;

    // ---- drawing and scrolling
    virtual void OnDraw(QPainter* pDC);
    BOOL RedrawCell(int nRow, int nCol, QPainter* pDC = nullptr);
    BOOL RedrawCell(const CGridCellId& cell, QPainter* pDC = nullptr) { return RedrawCell(cell.row, cell.col, pDC); }
    BOOL RedrawRow(int row);
    BOOL RedrawColumn(int col);
    BOOL InvalidateCellRect(int row, int col);
    BOOL InvalidateCellRect(const CGridCellId& cell) { return InvalidateCellRect(cell.row, cell.col); }
    BOOL InvalidateCellRect(const CGridCellRange& cellRange);
    void Refresh();
    void SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars = FALSE);
    BOOL GetCellOrigin(int nRow, int nCol, QPoint* p);
    BOOL GetCellOrigin(const CGridCellId& cell, QPoint* p) { return GetCellOrigin(cell.row, cell.col, p); }
    BOOL GetCellRect(int nRow, int nCol, CGridRect* pRect);
    BOOL GetCellRect(const CGridCellId& cell, CGridRect* pRect) { return GetCellRect(cell.row, cell.col, pRect); }
    BOOL GetCellTextRect(int nRow, int nCol, CGridRect* pRect);
    BOOL GetRangeRect(const CGridCellRange& cellRange, CGridRect* lpRect);
    CGridCellId HitTestCell(QPoint point, BOOL bAllowFixedCellCheck = TRUE);
    BOOL IsCellVisible(int nRow, int nCol);
    BOOL IsCellVisible(const CGridCellId& cell) { return IsCellVisible(cell.row, cell.col); }
    CGridCellId GetTopLeftScrollCell(BOOL bForceRecalculation = FALSE);
    CGridCellRange GetVisibleScrollRange(CGridRect* pRect = nullptr, BOOL bForceRecalculation = FALSE);
    CGridCellRange GetFullyVisibleScrollRange(BOOL bForceRecalculation = FALSE);
    void UpdateScrollBars();
    void ShowScrollBars(UINT nBar, BOOL bShow = TRUE);
    BOOL IsHorizontalScrollBarShown() const { return (m_nScrollBarState & 1) != 0; }
    BOOL IsVerticalScrollBarShown() const { return (m_nScrollBarState & 2) != 0; }
    int GetScrollPosition(int nBar, BOOL bGetTrackPos = FALSE) const;
    BOOL SetScrollPosition(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollMax(int nBar) const { return nBar == SB_HORZ ? m_nHScrollMax : m_nVScrollMax; }
    void EnsureVisible(int nRow, int nCol);
    void EnsureVisible(const CGridCellId& cell) { EnsureVisible(cell.row, cell.col); }
    // Scroll requests as the scroll bars send them.
    void OnHScroll(UINT nSBCode, UINT nPos = 0);
    void OnVScroll(UINT nSBCode, UINT nPos = 0);
    // Renders the visible part of the grid into an image (as painting the window would).
    QImage RenderToImage();

    // ---- selection, focus and notifications
    LRESULT NotifyParent(int nRow, int nCol, int nMessage);
    LRESULT RequestDisplayInfo(GridDisplayInfo* pDisplayInfo);
    LRESULT SendCacheHint(const CGridCellRange& range);
    CGridCellId SetFocusCell(CGridCellId cell);
    CGridCellId SetFocusCell(int nRow, int nCol) { return SetFocusCell(CGridCellId(nRow, nCol)); }
    CGridCellId GetFocusCell() const { return m_cellFocus; }
    void SelectRange(int nMinRow, int nMinCol, int nMaxRow, int nMaxCol, BOOL bForceRepaint = FALSE,
                     BOOL bSelectCells = TRUE);
    void SelectRange(const CGridCellRange& range, BOOL bForceRepaint = FALSE, BOOL bSelectCells = TRUE)
    {
        SelectRange(range.GetMinRow(), range.GetMinCol(), range.GetMaxRow(), range.GetMaxCol(), bForceRepaint,
                    bSelectCells);
    }
    void SelectAll();
    void SelectColumnsTo(CGridCellId currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
    void SelectRowsTo(CGridCellId currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
    void SelectCellsTo(CGridCellId currentCell, BOOL bForceRedraw = FALSE, BOOL bSelectCells = TRUE);
    void ExtendSelection(CGridCellId cell);
    void ClearSelection();
    CGridCellRange GetSelectedCellRange() const;
    int GetSelectedCount() const { return static_cast<int>(m_selectedCells.size()); }
    BOOL IsCellSelected(int nRow, int nCol) const;
    BOOL IsCellSelected(const CGridCellId& cell) const { return IsCellSelected(cell.row, cell.col); }
    void SetListMode(BOOL bEnableListMode = TRUE);
    BOOL GetListMode() const { return m_bListMode; }
    BOOL GetSingleRowSelection() const { return m_bSingleRowSelection && m_bListMode; }
    BOOL GetSingleColSelection() const { return m_bSingleColumnSelection; }
    virtual void OnFixedColumnClick(CGridCellId& cell);
    virtual void OnFixedRowClick(CGridCellId& cell);

    // ---- mouse, keyboard and editing
    virtual void OnEditCell(int nRow, int nCol, QPoint point, UINT nChar);
    virtual void OnEndEditCell(int nRow, int nCol, const QString& str);
    virtual BOOL ValidateEdit(int nRow, int nCol, const QString& str);
    virtual void EndEditing();
    BOOL IsOverRowDivider(QPoint point);
    BOOL IsOverColumnDivider(QPoint point);
    QPoint GetPointInCell(int nRow, int nCol, QPoint point);
    CGridCellId MoveToEditableCell(CGridCellId cell, BOOL bRowWise, BOOL bStep);
    // The end of an in-place edit, as the editors report it.
    LRESULT OnEndInPlaceEdit(const GridDisplayInfo& info);
    // Reports the end of an in-place edit with its text and the key that ended it.
    void NotifyEndEdit(UINT nID, int nRow, int nCol, const QString& strText, UINT nLastKey);
    // A key press by virtual key with the given modifiers.
    void OnKeyDown(UINT nChar, Qt::KeyboardModifiers modifiers);
    void OnChar(UINT nChar, Qt::KeyboardModifiers modifiers);

    // ---- clipboard, printing and text files
    virtual void ClearSelectedText();
    virtual QMimeData* CreateClipboardData();
    virtual BOOL PasteText(CGridCellId cell, const QMimeData* pDataObject, BOOL bSelectPastedCells = TRUE);
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    BOOL CanEditCopy() const;
    BOOL CanEditCut() const;
    BOOL CanEditPaste();
    BOOL CanEditSelectAll() const { return m_bEnableSelection; }
    void ModifyCellText(int nRow, int nCol, const QString& strText);
    void ClearCells(CGridCellRange selection);

    // Prints the grid; without a printer the print dialog asks for one.
    void Print(QPrinter* pPrinter = nullptr);
    virtual void OnBeginPrinting(QPainter* pDC, CGridPrintInfo* pInfo);
    virtual void OnPrint(QPainter* pDC, CGridPrintInfo* pInfo);
    virtual void OnEndPrinting(QPainter* pDC, CGridPrintInfo* pInfo);
    virtual void PrintFixedRowCells(int nStartColumn, int nStopColumn, int& row, CGridRect& rect, QPainter* pDC,
                                    BOOL& bFirst);
    virtual void PrintColumnHeadings(QPainter* pDC, CGridPrintInfo* pInfo);
    virtual void PrintHeader(QPainter* pDC, CGridPrintInfo* pInfo);
    virtual void PrintFooter(QPainter* pDC, CGridPrintInfo* pInfo);
    virtual void PrintRowHeadings(QPainter* pDC, CGridPrintInfo* pInfo);
    void SetPrintMargins(int nHeaderHeight, int nFooterHeight, int nLeftMargin, int nRightMargin,
                            int nTopMargin, int nBottomMargin, int nGap);
    void GetPrintMargins(int& nHeaderHeight, int& nFooterHeight, int& nLeftMargin, int& nRightMargin,
                            int& nTopMargin, int& nBottomMargin, int& nGap) const;

    BOOL Save(const QString& strFileName, QChar chSeparator = QLatin1Char(','));
    BOOL Load(const QString& strFileName, QChar chSeparator = QLatin1Char(','));

    // Where the control's error messages go (default: a message box); one per process.
    static void SetMessageHandler(std::function<void(QWidget*, const QString&)> handler);

    static constexpr int SB_HORZ = 0;
    static constexpr int SB_VERT = 1;
    static constexpr int SB_BOTH = 3;
    // Scroll request codes.
    static constexpr UINT SB_LINEUP = 0;
    static constexpr UINT SB_LINEDOWN = 1;
    static constexpr UINT SB_PAGEUP = 2;
    static constexpr UINT SB_PAGEDOWN = 3;
    static constexpr UINT SB_THUMBPOSITION = 4;
    static constexpr UINT SB_THUMBTRACK = 5;
    static constexpr UINT SB_TOP = 6;
    static constexpr UINT SB_BOTTOM = 7;
    static constexpr UINT SB_ENDSCROLL = 8;

signals:
    // Every notification also goes out as a signal, after the owner has answered.
    void GridNotified(int nCode, int nRow, int nColumn);
    // Posted after each left release over a valid cell (the button-click command).
    void Clicked(int nID);

protected:
    bool event(QEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    bool focusNextPrevChild(bool next) override;

    void FillBackground(QPainter* pDC, const QRect& clip);
    void DrawCellBlock(QPainter* pDC, const CGridRect& clipRect, int nFirstRow, int nLastRow, int y, int nFirstCol,
                       int nLastCol, int x);
    void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnLButtonUp(QPoint point);
    void OnLButtonDblClk(QPoint point);
    void OnRButtonUp(QPoint point);
    void OnMouseMove(QPoint point, Qt::MouseButtons buttons);
    void OnAutoScrollTimer();
    void StopAutoScroll();
    // Makes a cell the focus cell as the keyboard does: it is selected (extending the selection from
    // the anchor, which moves to it when asked) with the selection notifications.
    void MoveFocusByKey(CGridCellId next, bool moveAnchor);
    // Tab (and Enter where it acts as Tab) past the last editable cell: the keyboard goes on to
    // the dialog's next control, once an editor that the key ended has gone.
    void LeaveToNextControl();
    // True when another window has taken the mouse from a drag in the grid.
    bool HasLostMouseCapture() const;
    void OnScroll(int nBar, UINT nSBCode, UINT nPos);
    void OnScrollBarAction(int nBar, int action);
    void ResetSelectedRange();
    void ResetScrollBars();
    BOOL SortTextItems(int nCol, BOOL bAscending, LPARAM data);
    void SwapRows(int nRow1, int nRow2);
    void ApplyCursor();
    void ShowMessage(const QString& strText);
    // One key per cell, for any row and column count.
    static quint64 SelectionKey(int nRow, int nCol)
    {
        return (static_cast<quint64>(static_cast<quint32>(nCol)) << 32) | static_cast<quint32>(nRow);
    }
    void ExpandSizesToFit(std::vector<UINT>& sizes, int nFirst, int nSpace, long nTotal);
    // Marks the cells of rows [nFirstRow, nEndRow) x columns [nFirstCol, nEndCol) fixed along one
    // axis (GVIS_FIXEDROW or GVIS_FIXEDCOL), or takes that mark off.
    void MarkFixedCells(int nFirstRow, int nEndRow, int nFirstCol, int nEndCol, DWORD nAxis, bool bFixed);
    // Takes a text the user changed into a cell unless the cell or the owner refuses it.
    void ApplyEditedText(int nRow, int nCol, const QString& strText);
    // Grid lines of one printed cell: the bottom edge (and a top edge at topY when asked) and the
    // right edge (and a left edge at leftX when asked), starting the given overlaps further out.
    void PrintCellLines(QPainter* pDC, const CGridRect& rect, int nHorzOverlap, int nVertOverlap,
                        const int* pTopY, const int* pLeftX);

    // Counts and storage
    int m_nRowCount = 0;
    int m_nColumnCount = 0;
    int m_nFixedRowCount = 0;
    int m_nFixedColumnCount = 0;
    std::vector<UINT> m_rowHeights;
    std::vector<UINT> m_columnWidths;
    std::vector<std::unique_ptr<GRID_ROW>> m_rows;
    const CGridCellClass* m_pDefaultCellClass;
    CGridDefaultCell m_defaultCell;
    CGridDefaultCell m_defaultFixedColumnCell;
    CGridDefaultCell m_defaultFixedRowCell;
    CGridDefaultCell m_defaultFixedCornerCell;
    const QList<QPixmap>* m_pImageList = nullptr;
    int m_nVScrollMax = 0;
    int m_nHScrollMax = 0;
    BOOL m_bVirtualMode = FALSE;
    BOOL m_bModified = FALSE;
    BOOL m_bPrintColours = TRUE;
    // The cell and record that virtual mode fills per lookup (one per grid).
    GridDisplayInfo m_virtualDispInfo;
    std::unique_ptr<CGridCell> m_pVirtualCell;

    // Colours
    COLORREF m_crGridLines = RGB(192, 192, 192);
    COLORREF m_crGridBackground;
    COLORREF m_crWindowText;
    COLORREF m_crWindow;
    COLORREF m_crButtonFace;
    COLORREF m_crButtonShadow;
    COLORREF m_crTipText = CLR_DEFAULT;
    COLORREF m_crTipBack = CLR_DEFAULT;

    // Switches
    int m_nGridLines = GVL_BOTH;
    BOOL m_bEditable = TRUE;
    BOOL m_bListMode = FALSE;
    BOOL m_bSingleRowSelection = FALSE;
    BOOL m_bSingleColumnSelection = FALSE;
    BOOL m_bAllowDraw = TRUE;
    BOOL m_bEnableSelection = TRUE;
    BOOL m_bFixedRowSelection = TRUE;
    BOOL m_bFixedColumnSelection = TRUE;
    BOOL m_bAllowRowResize = TRUE;
    BOOL m_bAllowColumnResize = TRUE;
    BOOL m_bSortOnClick = FALSE;
    BOOL m_bHandleTab = TRUE;
    BOOL m_bDoubleBuffer = TRUE;
    BOOL m_bTitleTips = TRUE;
    int m_nScrollBarState = 0;
    BOOL m_bWysiwygPrinting = FALSE;
    BOOL m_bHiddenColumnUnhide = TRUE;
    BOOL m_bHiddenRowUnhide = TRUE;
    BOOL m_bAllowColumnHide = TRUE;
    BOOL m_bAllowRowHide = TRUE;
    BOOL m_bTrackFocusCell = TRUE;
    BOOL m_bFrameFocusCell = TRUE;
    int m_nAutoSizeStyle = GVS_BOTH;
    int m_nSortColumn = -1;
    BOOL m_bSortAscending = TRUE;
    PFNLVCOMPARE m_pfnCompare = nullptr;

    // Mouse and keyboard state
    int m_nMouseMode = 0;
    BOOL m_bLeftButtonDown = FALSE;
    QPoint m_ptLeftClickDown;
    QPoint m_ptLastMouse;
    CGridCellId m_cellLeftClickDown;
    CGridCellId m_cellSelectionStart;
    CGridCellId m_cellFocus;
    CGridCellId m_cellTopLeft;
    int m_nTimerId = 0;
    int m_nTimerInterval = 25;
    int m_nResizeCaptureRange = 3;
    int m_nWheelLines = 3;
    // Wheel turns in lines (pages) x 120 not yet scrolled, signed by direction.
    int m_nWheelRemainder = 0;
    QHash<quint64, CGridCellId> m_selectedCells;
    QHash<quint64, CGridCellId> m_previousSelection;
    CGridTitleTip m_titleTip;
    // Position of the border band shown while a row or column border is dragged (-1: none).
    int m_nTrackLine = -1;
    bool m_bInSize = false;

    // Printing state
    QFont m_printerFont;
    QSize m_CharSize;
    QSize m_PaperSize;
    QSize m_LogicalPageSize;
    int m_nPageHeight = 0;
    int m_nPageWidth = 0;
    int m_nCurrPrintRow = 0;
    int m_nCurrPrintCol = 0;
    int m_nNumPages = 0;
    int m_nPageMultiplier = 1;
    int m_nHeaderHeight = 2;
    int m_nFooterHeight = 2;
    int m_nLeftMargin = 4;
    int m_nRightMargin = 4;
    int m_nTopMargin = 1;
    int m_nBottomMargin = 1;
    int m_nGap = 1;

    CGridOwner* m_pOwner = nullptr;
    // The painter of the paint in progress, used by cell redraws.
    QPainter* m_pPaintDC = nullptr;
};
