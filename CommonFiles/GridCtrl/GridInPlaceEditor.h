// What the in-place editors of the cells (the text edit and the combo box) share: they end on their
// end keys or the loss of focus, report the final text and the ending key to the grid exactly once,
// and then close and delete themselves; an editor whose cell goes closes without reporting.
#pragma once

#include "GridDefs.h"

#include <QString>

class QWidget;

class CGridInPlaceEditor
{
public:
    CGridInPlaceEditor(const CGridInPlaceEditor&) = delete;
    CGridInPlaceEditor& operator=(const CGridInPlaceEditor&) = delete;
    virtual ~CGridInPlaceEditor() = default;

    // The editor of a cell, if the widget is one.
    static CGridInPlaceEditor* Of(QWidget* pWidget);

    // Ends editing: notifies the grid with the text and the last key, then closes. Only the first
    // call notifies.
    void EndEdit();
    // The cell goes: close without reporting to the grid.
    void Detach();

    UINT GetLastKey() const { return m_nLastChar; }
    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }

protected:
    CGridInPlaceEditor(QWidget* pEditor, CGridCtrl* pGrid, UINT nID, int nRow, int nColumn);

    // Ends editing with the key that ended it; the grid takes the focus back first.
    void EndWithKey(UINT nKey);
    // Ends editing on Enter: as Tab where the grid's dialog moves on with Enter (the next
    // editable cell opens), else as Return (the edit stays on its cell).
    void EndWithEnter();
    // The text to report, taken once as editing ends.
    virtual QString TakeFinalText() = 0;

private:
    QWidget* m_pEditor;
    CGridCtrl* m_pGrid;
    UINT m_nID;
    int m_nRow;
    int m_nColumn;
    UINT m_nLastChar = 0;
    bool m_bEnded = false;
};
