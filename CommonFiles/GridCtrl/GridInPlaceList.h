// The combo box a combo cell opens over itself, and the edit field inside it. Both end the edit on
// Tab, Return, Escape, Ctrl with an arrow or page key, or the loss of focus, and report the text and
// the ending key to the grid once.
#pragma once

#include "GridDefs.h"

#include <QComboBox>
#include <QLineEdit>

class CGridInPlaceList;

class CGridComboEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CGridComboEdit(CGridInPlaceList* pOwner);

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    CGridInPlaceList* m_pOwner;
};

class CGridInPlaceList : public QComboBox
{
    Q_OBJECT

public:
    CGridInPlaceList(CGridCtrl* pParent, CGridRect rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                     const QStringList& items, const QString& sInitText, UINT nFirstChar);

    void EndEdit();
    // The cell goes: close without reporting to the grid.
    void Detach()
    {
        m_pGrid = nullptr;
        hide();
        deleteLater();
    }
    int GetDropWidth() const;
    UINT GetLastKey() const { return m_nLastChar; }
    // Key handling shared with the edit field: answers true when the key ended the edit.
    bool HandleEndKey(QKeyEvent* pEvent);

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    void EndWithKey(UINT nKey);

    CGridCtrl* m_pGrid;
    CGridComboEdit* m_edit = nullptr;
    int m_nNumLines = 4;
    QString m_sInitText;
    int m_nRow;
    int m_nCol;
    UINT m_nLastChar = 0;
    UINT m_nID;
    DWORD m_dwStyle;
    bool m_bEnded = false;
};
