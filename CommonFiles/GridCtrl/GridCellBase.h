// The base of every grid cell: its state word and the operations through which the grid control
// talks to its cells (attributes, drawing, printing, measuring and in-place editing).
#pragma once

#include "GridDefs.h"

#include <QColor>
#include <QSize>

class CGridCellBase;
class CGridDefaultCell;
class QPainter;
class QWidget;

// Runtime class of a cell type: the grid creates its cells by class (SetDefaultCellType, SetCellType).
struct CGridCellClass
{
    const char* m_lpszClassName = nullptr;
    CGridCellBase* (*m_pfnCreateObject)() = nullptr;  // null: the class cannot be created
    const CGridCellClass* m_pBaseClass = nullptr;

    bool IsDerivedFrom(const CGridCellClass* pBase) const;
    CGridCellBase* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

// Declares and defines the runtime class of a cell type.
#define DECLARE_GRIDCELL_CLASS(name)                             \
public:                                                          \
    static const CGridCellClass classInfo;                       \
    const CGridCellClass* GetRuntimeClass() const override { return &classInfo; }

#define IMPLEMENT_GRIDCELL_CLASS(name, base)                     \
    static CGridCellBase* Create##name() { return new name; }    \
    const CGridCellClass name::classInfo = {#name, &Create##name, &base::classInfo};

#define RUNTIME_GRIDCELL_CLASS(name) (&name::classInfo)

class CGridCellBase
{
public:
    static const CGridCellClass classInfo;

    CGridCellBase() = default;
    CGridCellBase(const CGridCellBase&) = delete;
    virtual ~CGridCellBase() = default;

    virtual const CGridCellClass* GetRuntimeClass() const { return &classInfo; }

    virtual void SetText(const QString& text) = 0;
    virtual void SetImage(int nImage) = 0;
    virtual void SetData(LPARAM lParam) = 0;
    virtual void SetState(DWORD nState) { m_nState = nState; }
    virtual void SetFormat(DWORD nFormat) = 0;
    virtual void SetTextColor(COLORREF clr) = 0;
    virtual void SetBackColor(COLORREF clr) = 0;
    virtual void SetFont(const QFont* pFont) = 0;
    virtual void SetMargin(UINT nMargin) = 0;
    virtual void SetGrid(CGridCtrl* pGrid) = 0;
    virtual void SetCoords(int nRow, int nCol) = 0;

    virtual QString GetText() const = 0;
    virtual QString GetTipText() const { return GetText(); }
    virtual int GetImage() const = 0;
    virtual LPARAM GetData() const = 0;
    virtual DWORD GetState() const { return m_nState; }
    virtual DWORD GetFormat() const = 0;
    virtual COLORREF GetTextColor() const = 0;
    virtual COLORREF GetBackColor() const = 0;
    virtual const QFont* GetFont() const = 0;
    virtual const QFont* GetFontObject() const = 0;
    virtual CGridCtrl* GetGrid() const = 0;
    virtual QWidget* GetEditWnd() const = 0;
    virtual UINT GetMargin() const = 0;
    virtual CGridDefaultCell* GetDefaultCell() const;

    virtual BOOL IsDefaultFont() const = 0;
    virtual BOOL IsEditing() const = 0;
    BOOL IsFocused() const { return (GetState() & GVIS_FOCUSED) != 0; }
    BOOL IsFixed() const { return (GetState() & GVIS_FIXED) != 0; }
    BOOL IsFixedCol() const { return (GetState() & GVIS_FIXEDCOL) != 0; }
    BOOL IsFixedRow() const { return (GetState() & GVIS_FIXEDROW) != 0; }
    BOOL IsSelected() const { return (GetState() & GVIS_SELECTED) != 0; }
    BOOL IsReadOnly() const { return (GetState() & GVIS_READONLY) != 0; }
    BOOL IsModified() const { return (GetState() & GVIS_MODIFIED) != 0; }
    BOOL IsDropHighlighted() const { return (GetState() & GVIS_DROPHILITED) != 0; }

    // Copies the attributes of another cell (not its edit options).
    CGridCellBase& operator=(const CGridCellBase& cell);

    virtual void Reset() { m_nState = 0; }

    virtual BOOL Draw(QPainter* pDC, int nRow, int nCol, CGridRect rect, BOOL bEraseBkgnd = TRUE);
    virtual BOOL GetTextRect(CGridRect* pRect);
    virtual BOOL GetTipTextRect(CGridRect* pRect) { return GetTextRect(pRect); }
    // The size of a text as this cell draws it; without a grid, the default cell size.
    virtual QSize GetTextExtent(const QString& text, QPainter* pDC = nullptr);
    virtual QSize GetCellExtent(QPainter* pDC);

    virtual BOOL Edit(int, int, CGridRect, QPoint, UINT, UINT) { return FALSE; }
    virtual BOOL ValidateEdit(const QString&) { return TRUE; }
    virtual void EndEdit() {}

    virtual BOOL PrintCell(QPainter* pDC, int nRow, int nCol, CGridRect rect);

    virtual void OnEndEdit() {}
    virtual void OnMouseOver() {}
    virtual void OnLeftButtonUp(QPoint) {}
    virtual void OnLeftButtonDown(QPoint) {}
    virtual void OnRightButtonUp(QPoint) {}
    virtual void OnDoubleClick(QPoint) {}
    virtual BOOL OnSetCursor();

protected:
    DWORD m_nState = 0;
};

// Colour conversions between the cells' COLORREF values and Qt.
inline QColor GridColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF GridColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Draws a text into a rectangle with the cells' format flags (alignment, single line, word break,
// end ellipsis).
void GridDrawText(QPainter* pDC, const CGridRect& rect, const QString& text, DWORD nFormat);

// A font sized in pixels of the screen, for painting through a scaled mapping (printing).
QFont GridPixelFont(const QFont& font);
