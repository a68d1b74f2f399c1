// The grid control's painting, geometry and scrolling.
#include "GridCtrl.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace
{
int ScrollBarExtent(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

// The geometry of one axis (columns with their widths, or rows with their heights): fixed entries
// lie from 0 on, the scrollable ones from the end of the fixed ones at the top-left scroll entry.
struct Axis
{
    const std::vector<UINT>& sizes;
    int fixedCount;
    int topLeft;

    int Count() const { return static_cast<int>(sizes.size()); }
    int Size(int i) const { return static_cast<int>(sizes[i]); }
    int FixedSize() const
    {
        int total = 0;
        for (int i = 0; i < fixedCount; i++)
            total += Size(i);
        return total;
    }
    // Start of an entry; false for a scrollable one scrolled out before the top-left one.
    bool Origin(int index, int* origin) const
    {
        if (index >= fixedCount && index < topLeft)
            return false;
        int pos = 0;
        if (index < fixedCount)
        {
            for (int i = 0; i < index; i++)
                pos += Size(i);
        }
        else
        {
            pos = FixedSize();
            for (int i = topLeft; i < index; i++)
                pos += Size(i);
        }
        *origin = pos;
        return true;
    }
    // Whether an entry starts inside a client extent.
    bool Visible(int index, int extent) const
    {
        if (index >= fixedCount && index < topLeft)
            return false;
        int pos = index < fixedCount ? 0 : FixedSize();
        for (int i = index < fixedCount ? 0 : topLeft; i <= index; i++)
        {
            if (pos >= extent)
                return false;
            pos += Size(i);
        }
        return true;
    }
    // The entry under a position; -1 where there is none.
    int HitTest(int pos, bool allowFixed) const
    {
        const int fixedSize = FixedSize();
        if (pos < 0 || (!allowFixed && pos < fixedSize))
            return -1;
        if (pos < fixedSize)
        {
            int end = 0;
            int i = 0;
            for (; i < fixedCount; i++)
            {
                end += Size(i);
                if (end > pos)
                    break;
            }
            return i;
        }
        int end = fixedSize;
        int i = topLeft;
        for (; i < Count(); i++)
        {
            end += Size(i);
            if (end > pos)
                break;
        }
        return i >= Count() ? -1 : i;
    }
    // The last scrollable entry that reaches into the client extent and where the entries end
    // (clamped to the extent); fully: leave out a last entry that sticks out.
    int LastVisible(int extent, bool fully, int* reached) const
    {
        int end = FixedSize();
        int i = topLeft;
        for (; i < Count(); i++)
        {
            end += Size(i);
            if (end >= extent)
                break;
        }
        int last = std::min(i, Count() - 1);
        if (fully && last > 0 && end > extent)
            last--;
        if (reached)
            *reached = std::min(end, extent);
        return last;
    }
};
}  // namespace

void CGridCtrl::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(viewport());
    painter.setClipRect(pEvent->rect());
    m_pPaintDC = &painter;
    OnDraw(&painter);
    if (m_nTrackLine >= 0)
    {
        // The border band of a row or column being resized.
        const QRect band = m_nMouseMode == 9 ? QRect(m_nTrackLine, 0, 2, viewport()->height())
                                              : QRect(0, m_nTrackLine, viewport()->width(), 2);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(band, Qt::white);
    }
    m_pPaintDC = nullptr;
}

QImage CGridCtrl::RenderToImage()
{
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(image.rect());
    OnDraw(&painter);
    return image;
}

void CGridCtrl::OnDraw(QPainter* pDC)
{
    if (!m_bAllowDraw)
        return;
    const QRect clip = pDC->hasClipping() ? pDC->clipBoundingRect().toAlignedRect() : viewport()->rect();
    if (clip.isEmpty())
        return;
    const CGridRect clipRect = CGridRect::FromQRect(clip);
    FillBackground(pDC, clip);

    const int nFixedRowHeight = GetFixedRowHeight();
    const int nFixedColWidth = GetFixedColumnWidth();
    const CGridCellId idTopLeft = GetTopLeftScrollCell();
    const int minVisibleRow = idTopLeft.row;
    const int minVisibleCol = idTopLeft.col;
    CGridRect VisRect;
    const CGridCellRange VisCellRange = GetVisibleScrollRange(&VisRect);
    const int maxVisibleRow = VisCellRange.GetMaxRow();
    const int maxVisibleCol = VisCellRange.GetMaxCol();
    if (m_bVirtualMode)
        SendCacheHint(VisCellRange);

    // Corner, fixed columns of the visible rows, fixed rows of the visible columns, then the
    // scrollable cells.
    DrawCellBlock(pDC, clipRect, 0, m_nFixedRowCount - 1, 0, 0, m_nFixedColumnCount - 1, 0);
    DrawCellBlock(pDC, clipRect, minVisibleRow, maxVisibleRow, nFixedRowHeight, 0, m_nFixedColumnCount - 1, 0);
    DrawCellBlock(pDC, clipRect, 0, m_nFixedRowCount - 1, 0, minVisibleCol, maxVisibleCol, nFixedColWidth);
    DrawCellBlock(pDC, clipRect, minVisibleRow, maxVisibleRow, nFixedRowHeight, minVisibleCol, maxVisibleCol,
                  nFixedColWidth);

    // Grid lines of the scrollable cells.
    pDC->save();
    pDC->setPen(QPen(GridColor(m_crGridLines), 0));
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT)
    {
        int x = nFixedColWidth;
        for (int col = minVisibleCol; col <= maxVisibleCol; col++)
        {
            if (GetColumnWidth(col) <= 0)
                continue;
            x += GetColumnWidth(col);
            pDC->drawLine(x - 1, nFixedRowHeight, x - 1, VisRect.bottom);
        }
    }
    if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ)
    {
        int y = nFixedRowHeight;
        for (int row = minVisibleRow; row <= maxVisibleRow; row++)
        {
            if (GetRowHeight(row) <= 0)
                continue;
            y += GetRowHeight(row);
            pDC->drawLine(nFixedColWidth, y - 1, VisRect.right, y - 1);
        }
    }
    pDC->restore();
    if (m_bVirtualMode)
        SendCacheHint(CGridCellRange());
}

// Draws the cells of a block of rows and columns laid out edge to edge from (x, y), skipping hidden
// ones; a row below the clip box ends the block, one above it is skipped, and so for columns.
void CGridCtrl::DrawCellBlock(QPainter* pDC, const CGridRect& clipRect, int nFirstRow, int nLastRow, int y,
                              int nFirstCol, int nLastCol, int x)
{
    CGridRect rect;
    rect.bottom = y - 1;
    for (int row = nFirstRow; row <= nLastRow; row++)
    {
        if (GetRowHeight(row) <= 0)
            continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        if (rect.top > clipRect.bottom)
            break;
        if (rect.bottom < clipRect.top)
            continue;
        rect.right = x - 1;
        for (int col = nFirstCol; col <= nLastCol; col++)
        {
            if (GetColumnWidth(col) <= 0)
                continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + GetColumnWidth(col) - 1;
            if (rect.left > clipRect.right)
                break;
            if (rect.right < clipRect.left)
                continue;
            if (CGridCellBase* cell = GetCell(row, col))
            {
                cell->SetCoords(row, col);
                cell->Draw(pDC, row, col, rect, FALSE);
            }
        }
    }
}

void CGridCtrl::FillBackground(QPainter* pDC, const QRect& clip)
{
    const QColor cornerBack = GridColor(m_defaultFixedCornerCell.GetBackColor());
    const QColor fixedRowBack = GridColor(m_defaultFixedRowCell.GetBackColor());
    const QColor fixedColBack = GridColor(m_defaultFixedColumnCell.GetBackColor());
    const QColor textBack = GridColor(m_defaultCell.GetBackColor());
    const QColor gridBack = GridColor(m_crGridBackground);
    const CGridRect clipRect = CGridRect::FromQRect(clip);
    CGridRect VisRect;
    GetVisibleScrollRange(&VisRect);
    const int fixedColWidth = GetFixedColumnWidth();
    const int fixedRowHeight = GetFixedRowHeight();
    auto fill = [&](const CGridRect& r, const QColor& c) {
        if (!r.IsRectEmpty())
            pDC->fillRect(r.ToQRect(), c);
    };

    if (clipRect.left < fixedColWidth && clipRect.top < fixedRowHeight)
        fill(CGridRect(clipRect.left, clipRect.top, fixedColWidth, fixedRowHeight), cornerBack);
    if (clipRect.left < fixedColWidth && clipRect.top < VisRect.bottom)
        fill(CGridRect(clipRect.left, std::max(clipRect.top, fixedRowHeight), fixedColWidth, VisRect.bottom),
             fixedColBack);
    if (clipRect.top < fixedRowHeight && clipRect.right > fixedColWidth && clipRect.left < VisRect.right)
        fill(CGridRect(std::max(fixedColWidth - 1, clipRect.left), clipRect.top, VisRect.right, fixedRowHeight),
             fixedRowBack);
    CGridRect cells(std::max(fixedColWidth, clipRect.left), std::max(fixedRowHeight, clipRect.top),
                    std::min(VisRect.right, clipRect.right), std::min(VisRect.bottom, clipRect.bottom));
    fill(cells, textBack);
    if (clipRect.right > VisRect.right)
        fill(CGridRect(std::max(VisRect.right, clipRect.left), clipRect.top, clipRect.right, clipRect.bottom), gridBack);
    if (clipRect.bottom > VisRect.bottom && clipRect.left < VisRect.right)
        fill(CGridRect(clipRect.left, std::max(VisRect.bottom, clipRect.top), VisRect.right, clipRect.bottom),
             gridBack);
}

BOOL CGridCtrl::RedrawCell(int nRow, int nCol, QPainter* pDC)
{
    if (!m_bAllowDraw || !IsCellVisible(nRow, nCol))
        return FALSE;
    CGridRect rect;
    if (!GetCellRect(nRow, nCol, &rect))
        return FALSE;
    if (!pDC)
    {
        // Widgets paint only from their paint handler: invalidate the cell instead.
        viewport()->update(QRect(rect.left, rect.top, rect.Width() + 2, rect.Height() + 2));
        return TRUE;
    }
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell)
        return TRUE;
    const BOOL result = cell->Draw(pDC, nRow, nCol, rect, TRUE);
    if (!IsCellFixed(nRow, nCol))
    {
        pDC->save();
        pDC->setPen(QPen(GridColor(m_crGridLines), 0));
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ)
            pDC->drawLine(rect.left, rect.bottom, rect.right, rect.bottom);
        if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT)
            pDC->drawLine(rect.right, rect.top, rect.right, rect.bottom);
        pDC->restore();
    }
    return result;
}

BOOL CGridCtrl::RedrawRow(int row)
{
    BOOL result = TRUE;
    for (int col = 0; col < GetColumnCount(); col++)
        result = RedrawCell(row, col, m_pPaintDC) && result;
    return result;
}

BOOL CGridCtrl::RedrawColumn(int col)
{
    BOOL result = TRUE;
    for (int row = 0; row < GetRowCount(); row++)
        result = RedrawCell(row, col, m_pPaintDC) && result;
    return result;
}

BOOL CGridCtrl::InvalidateCellRect(int row, int col)
{
    if (!m_bAllowDraw || !IsValid(row, col) || !IsCellVisible(row, col))
        return FALSE;
    CGridRect rect;
    if (!GetCellRect(row, col, &rect))
        return FALSE;
    rect.right++;
    rect.bottom++;
    viewport()->update(rect.ToQRect().adjusted(0, 0, 1, 1));
    return TRUE;
}

BOOL CGridCtrl::InvalidateCellRect(const CGridCellRange& cellRange)
{
    if (!m_bAllowDraw)
        return FALSE;
    const CGridCellRange visible = GetVisibleScrollRange().Intersect(cellRange);
    CGridRect rect;
    if (!GetRangeRect(visible, &rect))
        return FALSE;
    rect.right++;
    rect.bottom++;
    viewport()->update(rect.ToQRect().adjusted(0, 0, 1, 1));
    return TRUE;
}

void CGridCtrl::Refresh()
{
    if (m_bAllowDraw)
        viewport()->update();
}

void CGridCtrl::SetRedraw(BOOL bAllowDraw, BOOL bResetScrollBars)
{
    if (bAllowDraw && !m_bAllowDraw)
    {
        m_bAllowDraw = TRUE;
        Refresh();
    }
    m_bAllowDraw = bAllowDraw;
    if (bResetScrollBars)
        UpdateScrollBars();
}

void CGridCtrl::SetGridLines(int nWhichLines)
{
    m_nGridLines = nWhichLines;
    Refresh();
}

// ---- geometry

BOOL CGridCtrl::GetCellOrigin(int nRow, int nCol, QPoint* p)
{
    if (!IsValid(nRow, nCol))
        return FALSE;
    CGridCellId idTopLeft;
    if (nCol >= m_nFixedColumnCount || nRow >= m_nFixedRowCount)
        idTopLeft = GetTopLeftScrollCell();
    int x = 0;
    int y = 0;
    if (!Axis{m_columnWidths, m_nFixedColumnCount, idTopLeft.col}.Origin(nCol, &x)
        || !Axis{m_rowHeights, m_nFixedRowCount, idTopLeft.row}.Origin(nRow, &y))
        return FALSE;
    *p = QPoint(x, y);
    return TRUE;
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, CGridRect* pRect)
{
    QPoint origin;
    if (!GetCellOrigin(nRow, nCol, &origin))
        return FALSE;
    *pRect = CGridRect(origin.x(), origin.y(), origin.x() + GetColumnWidth(nCol) - 1,
                       origin.y() + GetRowHeight(nRow) - 1);
    return TRUE;
}

BOOL CGridCtrl::GetCellTextRect(int nRow, int nCol, CGridRect* pRect)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell || !GetCellRect(nRow, nCol, pRect))
        return FALSE;
    return cell->GetTextRect(pRect);
}

BOOL CGridCtrl::GetRangeRect(const CGridCellRange& cellRange, CGridRect* lpRect)
{
    QPoint minOrigin;
    QPoint maxOrigin;
    if (!GetCellOrigin(cellRange.GetMinRow(), cellRange.GetMinCol(), &minOrigin)
        || !GetCellOrigin(cellRange.GetMaxRow(), cellRange.GetMaxCol(), &maxOrigin))
        return FALSE;
    *lpRect = CGridRect(minOrigin.x(), minOrigin.y(), maxOrigin.x() + GetColumnWidth(cellRange.GetMaxCol()) - 1,
                        maxOrigin.y() + GetRowHeight(cellRange.GetMaxRow()) - 1);
    return TRUE;
}

CGridCellId CGridCtrl::HitTestCell(QPoint point, BOOL bAllowFixedCellCheck)
{
    const CGridCellId idTopLeft = GetTopLeftScrollCell();
    if (!bAllowFixedCellCheck && !IsValid(idTopLeft))
        return {};
    return {Axis{m_rowHeights, m_nFixedRowCount, idTopLeft.row}.HitTest(point.y(), bAllowFixedCellCheck),
            Axis{m_columnWidths, m_nFixedColumnCount, idTopLeft.col}.HitTest(point.x(), bAllowFixedCellCheck)};
}

BOOL CGridCtrl::IsCellVisible(int nRow, int nCol)
{
    if (!IsValid(nRow, nCol))
        return FALSE;
    CGridCellId topLeft;
    if (nCol >= m_nFixedColumnCount || nRow >= m_nFixedRowCount)
        topLeft = GetTopLeftScrollCell();
    const QSize client = viewport()->size();
    return Axis{m_columnWidths, m_nFixedColumnCount, topLeft.col}.Visible(nCol, client.width())
        && Axis{m_rowHeights, m_nFixedRowCount, topLeft.row}.Visible(nRow, client.height());
}

CGridCellId CGridCtrl::GetTopLeftScrollCell(BOOL bForceRecalculation)
{
    if (m_cellTopLeft.row >= 0 && m_cellTopLeft.col >= 0 && !bForceRecalculation)
        return m_cellTopLeft;
    const int nVertScroll = GetScrollPosition(SB_VERT);
    const int nHorzScroll = GetScrollPosition(SB_HORZ);
    m_cellTopLeft.col = m_nFixedColumnCount;
    int nRight = 0;
    while (nRight < nHorzScroll && m_cellTopLeft.col < GetColumnCount() - 1)
        nRight += GetColumnWidth(m_cellTopLeft.col++);
    m_cellTopLeft.row = m_nFixedRowCount;
    int nTop = 0;
    while (nTop < nVertScroll && m_cellTopLeft.row < GetRowCount() - 1)
        nTop += GetRowHeight(m_cellTopLeft.row++);
    return m_cellTopLeft;
}

CGridCellRange CGridCtrl::GetVisibleScrollRange(CGridRect* pRect, BOOL bForceRecalculation)
{
    const QSize client = viewport()->size();
    const CGridCellId idTopLeft = GetTopLeftScrollCell(bForceRecalculation);
    int bottom = 0;
    int right = 0;
    const int maxVisibleRow =
        Axis{m_rowHeights, m_nFixedRowCount, idTopLeft.row}.LastVisible(client.height(), false, &bottom);
    const int maxVisibleCol =
        Axis{m_columnWidths, m_nFixedColumnCount, idTopLeft.col}.LastVisible(client.width(), false, &right);
    if (pRect)
        *pRect = CGridRect(0, 0, right, bottom);
    return {idTopLeft.row, idTopLeft.col, maxVisibleRow, maxVisibleCol};
}

CGridCellRange CGridCtrl::GetFullyVisibleScrollRange(BOOL bForceRecalculation)
{
    const QSize client = viewport()->size();
    const CGridCellId idTopLeft = GetTopLeftScrollCell(bForceRecalculation);
    return {idTopLeft.row, idTopLeft.col,
            Axis{m_rowHeights, m_nFixedRowCount, idTopLeft.row}.LastVisible(client.height(), true, nullptr),
            Axis{m_columnWidths, m_nFixedColumnCount, idTopLeft.col}.LastVisible(client.width(), true, nullptr)};
}

// ---- scroll bars

void CGridCtrl::ResetScrollBars()
{
    UpdateScrollBars();
}

void CGridCtrl::UpdateScrollBars()
{
    m_cellTopLeft = CGridCellId();
    if (!m_bAllowDraw)
        return;
    QSize client = viewport()->size();
    if (client.isEmpty())
        return;
    const int extent = ScrollBarExtent(this);
    if (IsVerticalScrollBarShown())
        client.rwidth() += extent;
    if (IsHorizontalScrollBarShown())
        client.rheight() += extent;

    int visibleWidth = client.width() - GetFixedColumnWidth();
    int visibleHeight = client.height() - GetFixedRowHeight();
    if (visibleWidth <= 0 || visibleHeight <= 0)
    {
        ShowScrollBars(SB_BOTH, FALSE);
        m_nHScrollMax = m_nVScrollMax = 0;
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const long contentWidth = GetTotalWidth() - GetFixedColumnWidth();
    const long contentHeight = GetTotalHeight() - GetFixedRowHeight();
    if (contentHeight > visibleHeight)
        visibleWidth -= extent;
    if (contentWidth > visibleWidth)
        visibleHeight -= extent;

    if (contentHeight > visibleHeight)
    {
        ShowScrollBars(SB_VERT, TRUE);
        m_nVScrollMax = static_cast<int>(contentHeight - 1);
    }
    else
    {
        ShowScrollBars(SB_VERT, FALSE);
        m_nVScrollMax = 0;
    }
    if (contentWidth > visibleWidth)
    {
        ShowScrollBars(SB_HORZ, TRUE);
        m_nHScrollMax = static_cast<int>(contentWidth - 1);
    }
    else
    {
        ShowScrollBars(SB_HORZ, FALSE);
        m_nHScrollMax = 0;
    }
    // A position reaches at most the maximum less the page plus one.
    horizontalScrollBar()->setPageStep(m_nHScrollMax ? visibleWidth : 0);
    horizontalScrollBar()->setRange(0, m_nHScrollMax ? std::max(0, m_nHScrollMax - visibleWidth + 1) : 0);
    verticalScrollBar()->setPageStep(m_nVScrollMax ? visibleHeight : 0);
    verticalScrollBar()->setRange(0, m_nVScrollMax ? std::max(0, m_nVScrollMax - visibleHeight + 1) : 0);
    m_cellTopLeft = CGridCellId();
}

void CGridCtrl::ShowScrollBars(UINT nBar, BOOL bShow)
{
    const bool horizontal = nBar == SB_HORZ || nBar == SB_BOTH;
    const bool vertical = nBar == SB_VERT || nBar == SB_BOTH;
    if (horizontal && bool(IsHorizontalScrollBarShown()) != bool(bShow))
    {
        setHorizontalScrollBarPolicy(bShow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m_nScrollBarState = bShow ? (m_nScrollBarState | 1) : (m_nScrollBarState & ~1);
    }
    if (vertical && bool(IsVerticalScrollBarShown()) != bool(bShow))
    {
        setVerticalScrollBarPolicy(bShow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m_nScrollBarState = bShow ? (m_nScrollBarState | 2) : (m_nScrollBarState & ~2);
    }
}

int CGridCtrl::GetScrollPosition(int nBar, BOOL bGetTrackPos) const
{
    const QScrollBar* bar = nBar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    return bGetTrackPos ? bar->sliderPosition() : bar->value();
}

BOOL CGridCtrl::SetScrollPosition(int nBar, int nPos, BOOL)
{
    QScrollBar* bar = nBar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    // A new position makes the top-left cell stale (scrollContentsBy).
    bar->setValue(nPos);
    return TRUE;
}

void CGridCtrl::scrollContentsBy(int, int)
{
    // The cells move only by whole rows and columns: a position within the same top-left cell
    // leaves the picture as it is.
    const CGridCellId before = m_cellTopLeft;
    m_cellTopLeft = CGridCellId();
    if (before.row < 0 || before.col < 0 || GetTopLeftScrollCell() != before)
        viewport()->update();
}

void CGridCtrl::OnScrollBarAction(int nBar, int action)
{
    UINT code;
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    QScrollBar* bar = nBar == SB_HORZ ? horizontalScrollBar() : verticalScrollBar();
    if (code == SB_THUMBTRACK)
    {
        // The thumb is dragged: the slider has its new position, the value follows it.
        OnScroll(nBar, code, static_cast<UINT>(bar->sliderPosition()));
        return;
    }
    bar->setSliderPosition(bar->value());
    if (nBar == SB_HORZ)
        OnHScroll(code);
    else
        OnVScroll(code);
}

void CGridCtrl::OnHScroll(UINT nSBCode, UINT nPos)
{
    OnScroll(SB_HORZ, nSBCode, nPos);
}

void CGridCtrl::OnVScroll(UINT nSBCode, UINT nPos)
{
    OnScroll(SB_VERT, nSBCode, nPos);
}

// A scroll request of either bar: columns and widths for the horizontal one, rows and heights for
// the vertical one.
void CGridCtrl::OnScroll(int nBar, UINT nSBCode, UINT nPos)
{
    EndEditing();
    m_titleTip.Hide();
    const bool horz = nBar == SB_HORZ;
    auto count = [&] { return horz ? GetColumnCount() : GetRowCount(); };
    auto size = [&](int i) { return horz ? GetColumnWidth(i) : GetRowHeight(i); };
    const int fixedCount = horz ? GetFixedColumnCount() : GetFixedRowCount();
    const int page = (horz ? viewport()->width() : viewport()->height())
        - (horz ? GetFixedColumnWidth() : GetFixedRowHeight());
    const int maxPos = horz ? m_nHScrollMax : m_nVScrollMax;
    const int scrollPos = GetScrollPosition(nBar);
    const CGridCellId idTopLeft = GetTopLeftScrollCell();
    const int topLeft = horz ? idTopLeft.col : idTopLeft.row;
    switch (nSBCode)
    {
    case SB_LINEDOWN:
        if (scrollPos < maxPos)
        {
            int i = topLeft;
            while (i < count() - 1 && size(i) <= 0)
                i++;
            SetScrollPosition(nBar, scrollPos + size(i));
            if (GetScrollPosition(nBar) != scrollPos)
                viewport()->update();
        }
        break;
    case SB_LINEUP:
        if (scrollPos > 0 && topLeft > fixedCount)
        {
            int i = topLeft - 1;
            while (i > fixedCount && size(i) <= 0)
                i--;
            SetScrollPosition(nBar, std::max(0, scrollPos - size(i)));
            viewport()->update();
        }
        break;
    case SB_PAGEDOWN:
        if (scrollPos < maxPos)
        {
            SetScrollPosition(nBar, std::min(maxPos, scrollPos + page));
            viewport()->update();
        }
        break;
    case SB_PAGEUP:
        if (scrollPos > 0)
        {
            SetScrollPosition(nBar, std::max(0, scrollPos - page));
            viewport()->update();
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Repainted only when the top-left cell changes (scrollContentsBy).
        SetScrollPosition(nBar, static_cast<int>(nPos));
        break;
    case SB_TOP:
        if (scrollPos > 0)
        {
            SetScrollPosition(nBar, 0);
            Refresh();
        }
        break;
    case SB_BOTTOM:
        if (scrollPos < maxPos)
        {
            SetScrollPosition(nBar, maxPos);
            Refresh();
        }
        break;
    default:
        break;
    }
}

void CGridCtrl::EnsureVisible(int nRow, int nCol)
{
    if (!m_bAllowDraw)
        return;
    QPointer<QWidget> focusWidget = QApplication::focusWidget();
    const CGridCellRange VisibleCells = GetVisibleScrollRange();

    int right = nCol - VisibleCells.GetMaxCol();
    int left = VisibleCells.GetMinCol() - nCol;
    int down = nRow - VisibleCells.GetMaxRow();
    int up = VisibleCells.GetMinRow() - nRow;

    int col = VisibleCells.GetMaxCol() + 1;
    while (right > 0)
    {
        if (GetColumnWidth(col) > 0)
            OnHScroll(SB_LINEDOWN);
        right--;
        col++;
    }
    col = VisibleCells.GetMinCol() - 1;
    while (left > 0)
    {
        if (GetColumnWidth(col) > 0)
            OnHScroll(SB_LINEUP);
        left--;
        col--;
    }
    int row = VisibleCells.GetMaxRow() + 1;
    while (down > 0)
    {
        if (GetRowHeight(row) > 0)
            OnVScroll(SB_LINEDOWN);
        down--;
        row++;
    }
    row = VisibleCells.GetMinRow() - 1;
    while (up > 0)
    {
        if (GetRowHeight(row) > 0)
            OnVScroll(SB_LINEUP);
        up--;
        row--;
    }

    const QSize client = viewport()->size();
    CGridRect rectCell;
    if (!GetCellRect(nRow, nCol, &rectCell))
    {
        if (focusWidget)
            focusWidget->setFocus();
        return;
    }
    // Partly visible cells at the right and bottom edges scroll once more; stop when scrolling no
    // longer moves.
    while (rectCell.right > client.width() && rectCell.left > GetFixedColumnWidth())
    {
        const int before = GetScrollPosition(SB_HORZ);
        OnHScroll(SB_LINEDOWN);
        if (GetScrollPosition(SB_HORZ) == before || !GetCellRect(nRow, nCol, &rectCell))
            break;
    }
    while (rectCell.bottom > client.height() && rectCell.top > GetFixedRowHeight())
    {
        const int before = GetScrollPosition(SB_VERT);
        OnVScroll(SB_LINEDOWN);
        if (GetScrollPosition(SB_VERT) == before || !GetCellRect(nRow, nCol, &rectCell))
            break;
    }
    if (focusWidget)
        focusWidget->setFocus();
}

void CGridCtrl::resizeEvent(QResizeEvent* pEvent)
{
    if (m_bInSize)
        return;
    m_bInSize = true;
    EndEditing();
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateScrollBars();
    m_bInSize = false;
}

void CGridCtrl::changeEvent(QEvent* pEvent)
{
    QAbstractScrollArea::changeEvent(pEvent);
    if (pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::ApplicationPaletteChange)
    {
        const COLORREF windowText = GridColorRef(QApplication::palette().color(QPalette::WindowText));
        const COLORREF window = GridColorRef(QApplication::palette().color(QPalette::Base));
        const COLORREF buttonFace = GridColorRef(QApplication::palette().color(QPalette::Button));
        const COLORREF buttonShadow = GridColorRef(QApplication::palette().color(QPalette::Dark));
        for (CGridDefaultCell* def : {&m_defaultCell, &m_defaultFixedColumnCell, &m_defaultFixedRowCell,
                                      &m_defaultFixedCornerCell})
        {
            if (def->GetTextColor() == m_crWindowText)
                def->SetTextColor(windowText);
            if (def->GetBackColor() == m_crWindow)
                def->SetBackColor(window);
        }
        if (m_crGridBackground == m_crButtonShadow)
            m_crGridBackground = buttonShadow;
        m_crWindowText = windowText;
        m_crWindow = window;
        m_crButtonFace = buttonFace;
        m_crButtonShadow = buttonShadow;
    }
    else if (pEvent->type() == QEvent::FontChange)
    {
        const QFont newFont = font();
        for (CGridDefaultCell* def : {&m_defaultCell, &m_defaultFixedColumnCell, &m_defaultFixedRowCell,
                                      &m_defaultFixedCornerCell})
            def->SetFont(&newFont);
        Refresh();
    }
}
