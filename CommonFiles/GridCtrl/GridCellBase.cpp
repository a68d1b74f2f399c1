/*
 * Draws, prints, measures and copies grid cells through their attribute getters, and translates
 * between Qt keys and virtual key codes. Draw settles the colours from the cell, its default cell
 * and its state, paints background and frame, then the fixed look, the image and the sort mark,
 * narrowing the rectangle on the way until GridDrawText receives what is left. PrintCell takes a
 * similar course without focus, selection or sort mark. Both need a grid, while the default cell
 * may be missing. GetTextExtent and GetCellExtent allow for the same margins and image, so a
 * change to the layout concerns them too.
 */
#include "GridCellBase.h"

#include "GridCtrl.h"
#include "GridDefaultCell.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>

// The null base class ends the walk in IsDerivedFrom.
const CGridCellClass CGridCellBase::classInfo = {"CGridCellBase", nullptr, nullptr};

// Follows the chain of base classes by address. A class counts as derived from itself, and a null
// pBase gives false.
bool CGridCellClass::IsDerivedFrom(const CGridCellClass* pBase) const
{
    for (const CGridCellClass* cls = this; cls; cls = cls->m_pBaseClass)
    {
        if (cls == pBase)
            return true;
    }
    return false;
}

// Several Qt keys may share one code: Tab and Backtab both give VK_TAB, Return and the keypad's
// Enter both VK_RETURN. A key without a code, digits included, gives 0.
UINT GridVirtualKey(int nQtKey)
{
    switch (nQtKey)
    {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_F2: return VK_F2;
    default: break;
    }
    if (nQtKey >= Qt::Key_A && nQtKey <= Qt::Key_Z)
        return static_cast<UINT>(nQtKey);  // 'A'..'Z' share their codes
    return 0;
}

// The way back from GridVirtualKey, but not its full inverse: Backtab returns as Tab and Enter as
// Return, and letters give 0, so a caller has to pass a character as text.
int GridQtKey(UINT nVirtualKey)
{
    switch (nVirtualKey)
    {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_F2: return Qt::Key_F2;
    default: return 0;
    }
}

QFont GridPixelFont(const QFont& font)
{
    QFont pixelFont(font);
    // QFontInfo gives the pixel size of the font really in use, also for a font set in points. The
    // lower bound of 1 is there because setPixelSize takes no size of 0 or less.
    pixelFont.setPixelSize(std::max(1, QFontInfo(font).pixelSize()));
    return pixelFont;
}

// Translates the DT_ flags into Qt's and draws by one of three ways: a single line that fits is
// placed by hand, one too long is cut with an ellipsis, and the rest, such as wrapped text or text
// with line breaks, is laid out by Qt. Right wins over centre when both are set, and vertical
// alignment counts for DT_SINGLELINE alone.
void GridDrawText(QPainter* pDC, const CGridRect& rect, const QString& text, DWORD nFormat)
{
    if (text.isEmpty() || rect.IsRectEmpty())
        return;
    int flags = 0;
    if (nFormat & DT_RIGHT)
        flags |= Qt::AlignRight;
    else if (nFormat & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    const bool singleLine = (nFormat & DT_SINGLELINE) != 0;
    if (singleLine)
    {
        if (nFormat & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (nFormat & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
        flags |= Qt::TextSingleLine;
    }
    else
    {
        flags |= Qt::AlignTop;
        if (nFormat & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    const QRect area = rect.ToQRect();
    if (singleLine)
    {
        // One line that fits its width is placed directly, which is much cheaper than a laid-out
        // rectangle; in a row lower than the font it keeps its place and the row cuts it.
        const QFontMetrics metrics = pDC->fontMetrics();
        const int width = metrics.horizontalAdvance(text);
        if (width <= area.width() && !text.contains(QLatin1Char('\n')))
        {
            // Centred, a text 40 wide in an area starting at 10 and 100 wide begins at 10 + (100 -
            // 40) / 2 = 40.
            int x = area.left();
            if (flags & Qt::AlignRight)
                x = area.left() + area.width() - width;
            else if (flags & Qt::AlignHCenter)
                x = area.left() + (area.width() - width) / 2;
            // drawText with a point takes the baseline, hence the ascent. With a font 16 high,
            // ascent 13, a centred text in an area 20 high from 0 has its baseline at 2 + 13 = 15.
            int y = area.top() + metrics.ascent();
            if (flags & Qt::AlignVCenter)
                y = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
            else if (flags & Qt::AlignBottom)
                y = area.top() + area.height() - metrics.descent();
            // The clip is set just for rows lower than the font, which spares the others a save
            // and restore. Without it the text would run into the neighbouring rows, as drawing at
            // a point has no bounds.
            const bool low = metrics.height() > area.height();
            if (low)
            {
                pDC->save();
                pDC->setClipRect(area, Qt::IntersectClip);
            }
            pDC->drawText(QPoint(x, y), text);
            if (low)
                pDC->restore();
            return;
        }
        // A line too long for its cell keeps its start in sight, whatever its alignment: a value
        // with a note stays readable and the note is cut at its end (the title tip shows it whole).
        if (!text.contains(QLatin1Char('\n')))
        {
            // The alignment has to be taken out before AlignLeft is put in, or two horizontal
            // alignments would stand side by side.
            flags = (flags & ~(Qt::AlignRight | Qt::AlignHCenter)) | Qt::AlignLeft;
            pDC->drawText(area, flags, metrics.elidedText(text, Qt::ElideRight, area.width()));
            return;
        }
    }
    pDC->drawText(area, flags, text);
}

// The two fixed bits of the state choose the default cell, so a change of state can change the
// inherited font, format and colours. Null without a grid; callers have to allow for that.
CGridDefaultCell* CGridCellBase::GetDefaultCell() const
{
    CGridCtrl* grid = GetGrid();
    if (!grid)
        return nullptr;
    return grid->GetDefaultCell((GetState() & GVIS_FIXEDROW) != 0, (GetState() & GVIS_FIXEDCOL) != 0);
}

// Copies through the getters and setters, so source and target may be of different cell classes.
// GetFormat and GetMargin of a CGridCell give the default cell's value when unset, so the copy
// then holds that value as its own; unset colours remain CLR_DEFAULT and a default font remains
// default. Edit options are not copied.
CGridCellBase& CGridCellBase::operator=(const CGridCellBase& cell)
{
    if (this == &cell)
        return *this;
    SetGrid(cell.GetGrid());
    SetText(cell.GetText());
    SetImage(cell.GetImage());
    SetData(cell.GetData());
    SetState(cell.GetState());
    SetFormat(cell.GetFormat());
    SetTextColor(cell.GetTextColor());
    SetBackColor(cell.GetBackColor());
    // Null keeps the target on its default font instead of giving it a private copy of that font.
    SetFont(cell.IsDefaultFont() ? nullptr : cell.GetFont());
    SetMargin(cell.GetMargin());
    return *this;
}

namespace
{
bool IsPrinter(const QPainter* pDC)
{
    return pDC->device() && pDC->device()->devType() == QInternal::Printer;
}

// Guards the accesses to the image list: false for a negative index, one past the end, or a
// missing grid or list.
bool HasImage(const CGridCtrl* grid, int image)
{
    return image >= 0 && grid && grid->GetImageList() && image < grid->GetImageList()->size();
}

void FillRect(QPainter* pDC, const CGridRect& rect, const QColor& color)
{
    pDC->fillRect(rect.ToQRect(), color);
}

void Line(QPainter* pDC, int x1, int y1, int x2, int y2)
{
    pDC->drawLine(x1, y1, x2, y2);
}

// The raised look of a fixed cell.
void DrawRaised(QPainter* pDC, CGridRect& rect)
{
    const QPalette palette = QApplication::palette();
    pDC->save();
    pDC->setPen(QPen(palette.light().color(), 0));
    Line(pDC, rect.right, rect.top, rect.left, rect.top);
    Line(pDC, rect.left, rect.top, rect.left, rect.bottom);
    pDC->setPen(QPen(palette.shadow().color(), 0));
    Line(pDC, rect.right, rect.top, rect.right, rect.bottom);
    Line(pDC, rect.right, rect.bottom, rect.left, rect.bottom);
    pDC->restore();
    // The caller's rectangle loses the pixel taken by the edge on all four sides, so that what is
    // drawn next stays inside it.
    rect = CGridRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
}
}  // namespace

// Paints the cell from back to front, so the order of the blocks matters: a later fill would cover
// the image or text. Returns FALSE without painting when grid or painter is missing or the
// rectangle is empty. The outer save and restore give the painter back with its former pen and
// font.
BOOL CGridCellBase::Draw(QPainter* pDC, int nRow, int nCol, CGridRect rect, BOOL bEraseBkgnd)
{
    CGridCtrl* grid = GetGrid();
    if (!grid || !pDC || rect.Width() <= 0 || rect.Height() <= 0)
        return FALSE;
    CGridDefaultCell* def = GetDefaultCell();
    pDC->save();
    const QPalette palette = QApplication::palette();

    QColor textColor = GetTextColor() == CLR_DEFAULT ? (def ? GridColor(def->GetTextColor()) : QColor(Qt::black))
                                                      : GridColor(GetTextColor());
    QColor backColor;
    // A colour of the cell's own has to be painted even when the caller did not ask for the
    // background, because what lies beneath has another colour.
    if (GetBackColor() == CLR_DEFAULT)
        backColor = def ? GridColor(def->GetBackColor()) : palette.base().color();
    else
    {
        backColor = GridColor(GetBackColor());
        bEraseBkgnd = TRUE;
    }

    const DWORD state = GetState();
    // Both kinds of grid end with the same inner rectangle and differ in the frame. From left 0,
    // top 0, right 50, bottom 20 the frame is drawn up to 50 and 20 with grid lines, and up to 51
    // and 21 without them, where no line needs the last pixel; the text then gets top 1, right 49,
    // bottom 19.
    if (state & (GVIS_FOCUSED | GVIS_DROPHILITED))
    {
        // A focused cell that is not selected keeps its own colours, so the frame alone marks it.
        if (state & GVIS_SELECTED)
        {
            backColor = palette.highlight().color();
            textColor = palette.highlightedText().color();
            bEraseBkgnd = TRUE;
        }
        rect.right++;
        rect.bottom++;
        if (bEraseBkgnd)
            FillRect(pDC, rect, backColor);
        if (grid->GetGridLines() != GVL_NONE)
        {
            rect.right--;
            rect.bottom--;
        }
        if (grid->GetFrameFocusCell())
        {
            pDC->setPen(QPen(textColor, 1));
            pDC->setBrush(Qt::NoBrush);
            pDC->drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
        }
        pDC->setPen(textColor);
        if (grid->GetGridLines() == GVL_NONE)
        {
            rect.right--;
            rect.bottom--;
        }
        rect.top++;
        rect.right--;
        rect.bottom--;
    }
    else if (state & GVIS_SELECTED)
    {
        // The fill goes one pixel further right and down, then the rectangle returns to its size.
        // It is done even without bEraseBkgnd, since the highlight replaces the background.
        rect.right++;
        rect.bottom++;
        FillRect(pDC, rect, palette.highlight().color());
        rect.right--;
        rect.bottom--;
        textColor = palette.highlightedText().color();
        pDC->setPen(textColor);
    }
    else
    {
        if (bEraseBkgnd)
        {
            rect.right++;
            rect.bottom++;
            FillRect(pDC, rect, backColor);
            rect.right--;
            rect.bottom--;
        }
        pDC->setPen(textColor);
    }

    if ((state & GVIS_FIXED) && grid->GetGridLines() != GVL_NONE)
    {
        const CGridCellId focus = grid->GetFocusCell();
        // A fixed cell in the row or column of the focus looks pressed in: dark above and on the
        // left, light on the right and below, the reverse of DrawRaised. Both ways leave the
        // rectangle one pixel smaller at each side.
        if (grid->GetTrackFocusCell() && focus.IsValid() && (focus.row == nRow || focus.col == nCol))
        {
            rect.right++;
            rect.bottom++;
            pDC->save();
            pDC->setPen(QPen(palette.dark().color(), 0));
            Line(pDC, rect.left, rect.top, rect.right - 1, rect.top);
            Line(pDC, rect.left, rect.top, rect.left, rect.bottom - 1);
            pDC->setPen(QPen(palette.light().color(), 0));
            Line(pDC, rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1);
            Line(pDC, rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1);
            pDC->restore();
            rect = CGridRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
        }
        else
            DrawRaised(pDC, rect);
        pDC->setPen(textColor);
    }

    // The font is set just when it differs. A printer's painter keeps the font its caller chose.
    const QFont* font = GetFontObject();
    if (font && !IsPrinter(pDC) && pDC->font() != *font)
        pDC->setFont(*font);

    // Taken off left and right but not above and below; the checks for image and sort mark below
    // add it back.
    const int margin = static_cast<int>(GetMargin());
    rect.left += margin;
    rect.right -= margin;

    if (HasImage(grid, GetImage()))
    {
        const QPixmap& image = grid->GetImageList()->at(GetImage());
        const int w = image.width();
        const int h = image.height();
        // The image may use the right margin: in a cell from 0 to 50 with margin 3, left is 3 and
        // right 47, and a width of 50 still passes (3 + 50 <= 47 + 6). A larger image is left out,
        // though GetTextRect keeps its place free all the same.
        if (rect.left + w <= rect.right + 2 * margin && rect.top + h <= rect.bottom + 2 * margin)
            pDC->drawPixmap(rect.left, rect.top, image);
    }

    if (nRow == 0 && grid->GetSortColumn() == nCol)
    {
        // The mark follows the font and shrinks with the row: a font 16 high gives 12, but in a
        // rectangle 10 high that becomes 10 - 4 = 6.
        int size = QFontMetrics(pDC->font()).height() - 4;
        if (size >= rect.Height())
            size = rect.Height() - 4;
        const int offset = 2;
        // A column too narrow for the mark goes without it, and its text keeps the full width.
        if (rect.left + size < rect.right + 2 * margin)
        {
            // With right 47, bottom 20 and size 12 the triangle's box starts at x 47 - 12 = 35 and
            // y 20 - 2 - 12 = 6.
            const int y0 = rect.bottom - offset - size;
            const int x0 = rect.right - size;
            const QPen shadow(palette.dark().color(), 0);
            const QPen light(palette.light().color(), 0);
            pDC->save();
            // The point is at the top for ascending and at the bottom for descending order. The
            // light outline, shifted by one pixel right and down, comes first so that the dark one
            // lies over it.
            if (grid->GetSortAscending())
            {
                pDC->setPen(light);
                Line(pDC, x0 + 1, y0 + size + 1, x0 + size / 2 + 1, y0 + 1);
                Line(pDC, x0 + size / 2 + 1, y0 + 1, x0 + size + 1, y0 + size + 1);
                Line(pDC, x0 + size + 1, y0 + size + 1, x0 + 1, y0 + size + 1);
                pDC->setPen(shadow);
                Line(pDC, x0, y0 + size, x0 + size / 2, y0);
                Line(pDC, x0 + size / 2, y0, x0 + size, y0 + size);
                Line(pDC, x0 + size, y0 + size, x0, y0 + size);
            }
            else
            {
                pDC->setPen(light);
                Line(pDC, x0 + 1, y0 + 1, x0 + size / 2 + 1, y0 + size + 1);
                Line(pDC, x0 + size / 2 + 1, y0 + size + 1, x0 + size + 1, y0 + 1);
                Line(pDC, x0 + size + 1, y0 + 1, x0 + 1, y0 + 1);
                pDC->setPen(shadow);
                Line(pDC, x0, y0, x0 + size / 2, y0 + size);
                Line(pDC, x0 + size / 2, y0 + size, x0 + size, y0);
                Line(pDC, x0 + size, y0, x0, y0);
            }
            pDC->restore();
            // The text ends where the mark begins, at 35 in the example above.
            rect.right -= size;
        }
    }

    GetTextRect(&rect);
    // GridDrawText sets no mnemonic flag for Qt, so an ampersand in a cell is drawn as it is.
    GridDrawText(pDC, rect, GetText(), GetFormat() | DT_NOPREFIX);
    pDC->restore();
    return TRUE;
}

// Moves the left edge past the image and one margin: 16 pixels of image with margin 3 make 19.
// Draw calls it after taking off the outer margins; without an image the rectangle stays as it is.
BOOL CGridCellBase::GetTextRect(CGridRect* pRect)
{
    CGridCtrl* grid = GetGrid();
    if (HasImage(grid, GetImage()))
        pRect->left += grid->GetImageList()->at(GetImage()).width() + static_cast<int>(GetMargin());
    return TRUE;
}

QSize CGridCellBase::GetTextExtent(const QString& text, QPainter* pDC)
{
    CGridDefaultCell* def = GetDefaultCell();
    // With neither painter nor grid there is no font to measure with.
    if (!pDC && !GetGrid())
        return def ? QSize(def->GetWidth(), def->GetHeight()) : QSize();

    // The cell's font comes first, then the painter's, then the grid's.
    const QFont* fontObject = GetFontObject();
    const QFont font = fontObject ? *fontObject : (pDC ? pDC->font() : GetGrid()->font());
    const QFontMetrics metrics(font);
    const DWORD format = GetFormat();
    QSize size;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
    {
        // The widest of the text's own lines sets the width, so the text is measured with its own
        // line breaks and not wrapped further. The extra pixel keeps that widest line from
        // breaking, and the height of 0 is exceeded by the bounds as needed.
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const QRect bounds = metrics.boundingRect(QRect(0, 0, widest + 1, 0), Qt::TextWordWrap | Qt::AlignLeft, text);
        size = bounds.size();
    }
    else
        size = QSize(metrics.horizontalAdvance(text), metrics.height());

    const int margin = static_cast<int>(GetMargin());
    // Twice the side margins that Draw takes off, which leaves room for the gap after an image.
    // With margin 3 a text of 40 x 16 needs 52 x 22.
    size += QSize(4 * margin, 2 * margin);
    return size;
}

// Image and text stand side by side, so the widths add up and the larger height counts: 52 x 22
// with an image of 16 x 16 gives 68 x 22.
QSize CGridCellBase::GetCellExtent(QPainter* pDC)
{
    const QSize text = GetTextExtent(GetText(), pDC);
    QSize image(0, 0);
    CGridCtrl* grid = GetGrid();
    if (HasImage(grid, GetImage()))
        image = grid->GetImageList()->at(GetImage()).size();
    return {text.width() + image.width(), std::max(text.height(), image.height())};
}

// Without the grid's print colours the text is black and no background is filled. Fixed cells keep
// their raised edge in either case.
BOOL CGridCellBase::PrintCell(QPainter* pDC, int, int, CGridRect rect)
{
    CGridCtrl* grid = GetGrid();
    if (!grid || !pDC || rect.Width() <= 0 || rect.Height() <= 0)
        return FALSE;
    CGridDefaultCell* def = GetDefaultCell();
    pDC->save();
    QColor textColor(Qt::black);
    if (grid->GetPrintColours())
    {
        QColor back;
        const COLORREF defBack = def ? def->GetBackColor() : CLR_DEFAULT;
        // A fixed cell prints its background, inherited or its own. Another cell prints one just
        // when its own colour differs from the default, so ordinary cells leave the paper bare;
        // back then stays invalid and nothing is filled.
        if (IsFixed())
            back = GridColor(GetBackColor() == CLR_DEFAULT ? defBack : GetBackColor());
        else if (GetBackColor() != CLR_DEFAULT && GetBackColor() != defBack)
            back = GridColor(GetBackColor());
        COLORREF text = GetTextColor() == CLR_DEFAULT ? (def ? def->GetTextColor() : RGB(0, 0, 0)) : GetTextColor();
        // On a two-colour device without a fill the channels are scaled down, which makes the text
        // darker: (205, 105, 50) becomes (61, 61, 5).
        if (pDC->device() && pDC->device()->colorCount() == 2 && !back.isValid())
            text = RGB(static_cast<int>(GetRValue(text) * 0.30), static_cast<int>(GetGValue(text) * 0.59),
                       static_cast<int>(GetBValue(text) * 0.11));
        textColor = GridColor(text);
        // One pixel more to the right and below, as on the screen, so that neighbouring fills
        // leave no gap.
        if (back.isValid())
            FillRect(pDC, CGridRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), back);
    }
    pDC->setPen(textColor);
    if (const QFont* font = GetFontObject())
    {
        // Printing maps the grid's pixel units onto the paper: the font is sized in those units.
        pDC->setFont(GridPixelFont(*font));
    }
    if (IsFixed() && grid->GetGridLines() != GVL_NONE)
    {
        DrawRaised(pDC, rect);
        // The text pen again, after the edge colours.
        pDC->setPen(textColor);
    }
    const int margin = static_cast<int>(GetMargin());
    rect.left += margin;
    rect.right -= margin;
    if (HasImage(grid, GetImage()))
    {
        const QPixmap& image = grid->GetImageList()->at(GetImage());
        // Drawn without Draw's check for room. The text starts 16 - 1 + 3 = 18 pixels further
        // right for an image 16 wide with margin 3, one less than GetTextRect gives.
        pDC->drawPixmap(rect.left, rect.top, image);
        rect.left += image.width() - 1 + margin;
    }
    GridDrawText(pDC, rect, GetText(), GetFormat() | DT_NOPREFIX);
    pDC->restore();
    return TRUE;
}

// The cursor belongs to the grid's viewport, not to the cell, so it stays an arrow beyond this
// cell until something else sets it. Without a grid nothing happens, and the result is TRUE all
// the same.
BOOL CGridCellBase::OnSetCursor()
{
    if (CGridCtrl* grid = GetGrid())
        grid->viewport()->setCursor(Qt::ArrowCursor);
    return TRUE;
}
