// The single-line editor a text cell opens over itself. It ends on Tab, Return, Escape, an arrow or
// page key or the loss of focus, reports the final text and the ending key to the grid once, and
// then closes and deletes itself.
#pragma once

#include "GridDefs.h"
#include "GridNumericEditBase.h"

class CGridInPlaceEdit : public CGridNumericEditBase
{
    Q_OBJECT

public:
    CGridInPlaceEdit(CGridCtrl* pParent, CGridRect rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                     const QString& sInitText, UINT nFirstChar);

    // Ends editing: notifies the grid with the text and the last key, then closes. Only the first
    // call notifies.
    void EndEdit();
    // The cell goes: close without reporting to the grid.
    void Detach()
    {
        m_pGrid = nullptr;
        hide();
        deleteLater();
    }

    UINT GetLastKey() const { return m_nLastChar; }
    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    void EndWithKey(UINT nKey);

    CGridCtrl* m_pGrid;
    UINT m_nID;
    int m_nRow;
    int m_nColumn;
    QString m_sInitText;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows;
    CGridRect m_Rect;
    bool m_bEnding = false;
    bool m_bEnded = false;
};
