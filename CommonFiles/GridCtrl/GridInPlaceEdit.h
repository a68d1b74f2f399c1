// The single-line editor a text cell opens over itself. It ends on Tab, Return, Escape, an arrow or
// page key or the loss of focus, reports the final text and the ending key to the grid once, and
// then closes and deletes itself.
#pragma once

#include "GridDefs.h"
#include "GridInPlaceEditor.h"
#include "NumericEdit.h"

class CGridInPlaceEdit : public CNumericEdit, public CGridInPlaceEditor
{
    Q_OBJECT

public:
    CGridInPlaceEdit(CGridCtrl* pParent, CGridRect rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                     const QString& sInitText, UINT nFirstChar);

    // The line edit's limit resets the selection the editor starts with: this one keeps it.
    void SetMaxLength(int nLength);

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

    QString TakeFinalText() override { return text(); }

private:
    QString m_sInitText;
    BOOL m_bExitOnArrows;
    CGridRect m_Rect;
};
