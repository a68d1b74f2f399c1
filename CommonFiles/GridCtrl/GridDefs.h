// Shared types and constants of the grid control: cell state bits, item masks, search flags, text
// format flags, notification codes and records, and the small rectangle type the cells draw in.
#pragma once

#include "GridCellId.h"
#include "GridCellRange.h"
#include "WinTypes.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class CGridCtrl;

// The colour value meaning "use the default colour".
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// Cell state bits.
constexpr DWORD GVIS_FOCUSED = 0x01;
constexpr DWORD GVIS_SELECTED = 0x02;
constexpr DWORD GVIS_DROPHILITED = 0x04;
constexpr DWORD GVIS_READONLY = 0x08;
constexpr DWORD GVIS_FIXED = 0x10;
constexpr DWORD GVIS_FIXEDROW = 0x20;
constexpr DWORD GVIS_FIXEDCOL = 0x40;
constexpr DWORD GVIS_MODIFIED = 0x80;

// Field masks of GridCellItem.
constexpr UINT GVIF_TEXT = 0x01;
constexpr UINT GVIF_IMAGE = 0x02;
constexpr UINT GVIF_PARAM = 0x04;
constexpr UINT GVIF_STATE = 0x08;
constexpr UINT GVIF_BKCLR = 0x10;
constexpr UINT GVIF_FGCLR = 0x20;
constexpr UINT GVIF_FORMAT = 0x40;
constexpr UINT GVIF_FONT = 0x80;
constexpr UINT GVIF_MARGIN = 0x100;
constexpr UINT GVIF_ALL = 0x1FF;

// Search flags of FindNextCell.
constexpr int GVNI_FOCUSED = 0x01;
constexpr int GVNI_SELECTED = 0x02;
constexpr int GVNI_DROPHILITED = 0x04;
constexpr int GVNI_READONLY = 0x08;
constexpr int GVNI_FIXED = 0x10;
constexpr int GVNI_MODIFIED = 0x20;
constexpr int GVNI_ABOVE = 0x100;
constexpr int GVNI_BELOW = 0x200;
constexpr int GVNI_TOLEFT = 0x400;
constexpr int GVNI_TORIGHT = 0x800;
constexpr int GVNI_ALL = GVNI_BELOW | GVNI_TOLEFT | GVNI_TORIGHT;
constexpr int GVNI_AREA = GVNI_BELOW | GVNI_TORIGHT;

// Grid line modes.
constexpr int GVL_NONE = 0;
constexpr int GVL_HORZ = 1;
constexpr int GVL_VERT = 2;
constexpr int GVL_BOTH = 3;

// Auto-size styles.
constexpr int GVS_DEFAULT = 0;
constexpr int GVS_HEADER = 1;
constexpr int GVS_DATA = 2;
constexpr int GVS_BOTH = 3;

// Text format flags of cells.
constexpr DWORD DT_LEFT = 0x0000;
constexpr DWORD DT_CENTER = 0x0001;
constexpr DWORD DT_RIGHT = 0x0002;
constexpr DWORD DT_VCENTER = 0x0004;
constexpr DWORD DT_BOTTOM = 0x0008;
constexpr DWORD DT_WORDBREAK = 0x0010;
constexpr DWORD DT_SINGLELINE = 0x0020;
constexpr DWORD DT_CALCRECT = 0x0400;
constexpr DWORD DT_NOPREFIX = 0x0800;
constexpr DWORD DT_END_ELLIPSIS = 0x8000;

// Edit styles handed to the in-place editors.
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_NUMBER = 0x2000;

// Combo styles of CGridCellCombo.
constexpr DWORD CBS_DROPDOWN = 2;
constexpr DWORD CBS_DROPDOWNLIST = 3;

// Notification codes sent to the grid's owner.
constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int NM_RCLICK = -5;
constexpr int GVN_SELCHANGING = -100;
constexpr int GVN_SELCHANGED = -101;
constexpr int GVN_BEGINLABELEDIT = -105;
constexpr int GVN_ENDLABELEDIT = -106;
constexpr int GVN_ODCACHEHINT = -113;
constexpr int GVN_GETDISPINFO = -150;

// Virtual keys as the in-place editors report the key that ended an edit.
constexpr UINT VK_BACK = 8;
constexpr UINT VK_TAB = 9;
constexpr UINT VK_RETURN = 13;
constexpr UINT VK_ESCAPE = 27;
constexpr UINT VK_SPACE = 32;
constexpr UINT VK_PRIOR = 33;
constexpr UINT VK_NEXT = 34;
constexpr UINT VK_END = 35;
constexpr UINT VK_HOME = 36;
constexpr UINT VK_LEFT = 37;
constexpr UINT VK_UP = 38;
constexpr UINT VK_RIGHT = 39;
constexpr UINT VK_DOWN = 40;
constexpr UINT VK_INSERT = 45;
constexpr UINT VK_DELETE = 46;
constexpr UINT VK_F2 = 113;
// Character code with which an edit started by the mouse or by F2 begins.
constexpr UINT VK_LBUTTON = 1;

// Control id of the in-place editors.
constexpr int IDC_INPLACE_CONTROL = 8;

// A rectangle in the convention the cells draw in: right and bottom are one past the last pixel that
// a fill covers, so a cell rectangle (origin .. origin + size - 1) keeps its grid-line pixel free.
struct CGridRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    CGridRect() = default;
    CGridRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    QPoint TopLeft() const { return {left, top}; }
    // The area a fill of this rectangle covers.
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static CGridRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const CGridRect&) const = default;
};

// Several attributes of one cell at once (SetItem, GetItem, the end-edit and display requests).
struct GridCellItem
{
    int row = 0;
    int col = 0;
    UINT mask = 0;
    DWORD nState = 0;
    DWORD nFormat = 0;
    int iImage = -1;
    COLORREF crBkClr = CLR_DEFAULT;
    COLORREF crFgClr = CLR_DEFAULT;
    LPARAM lParam = 0;
    QFont lfFont;
    UINT nMargin = 0;
    QString strText;
};

// Header of every record sent to the owner.
struct GridNotifyHeader
{
    CGridCtrl* hwndFrom = nullptr;
    int idFrom = 0;
    int code = 0;
};

struct GridNotification
{
    GridNotifyHeader hdr;
    int iRow = -1;
    int iColumn = -1;
};

struct GridDisplayInfo
{
    GridNotifyHeader hdr;
    GridCellItem item;
};

struct GridCacheHint
{
    GridNotifyHeader hdr;
    CGridCellRange range;
};

// The receiver of the grid's notifications: the owner of the control. Answers matter for the
// vetoable codes (GVN_BEGINLABELEDIT, GVN_ENDLABELEDIT: negative refuses).
class CGridOwner
{
public:
    virtual ~CGridOwner() = default;
    virtual LRESULT OnGridNotify(CGridCtrl& grid, const GridNotification& notification) = 0;
    // Virtual mode: the owner fills the item of a cell the grid is about to read.
    virtual LRESULT OnGridDisplayInfo(CGridCtrl&, GridDisplayInfo&) { return 0; }
    // Virtual mode: the range the grid is about to read; all -1 after the read.
    virtual LRESULT OnGridCacheHint(CGridCtrl&, const GridCacheHint&) { return 0; }
};

// State of one print job: the page being printed, the last page and the area to draw in.
struct CGridPrintInfo
{
    int m_nCurPage = 1;
    int m_nMaxPage = 1;
    CGridRect m_rectDraw;
};

// Virtual key of a Qt key (0 for keys without one) and back.
UINT GridVirtualKey(int nQtKey);
int GridQtKey(UINT nVirtualKey);
