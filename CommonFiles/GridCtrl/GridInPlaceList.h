// The combo box a combo cell opens over itself, and the edit field inside it. Both end the edit on
// Tab, Return, Escape, Ctrl with an arrow or page key, or the loss of focus, and report the text and
// the ending key to the grid once.
#pragma once

#include "GridDefs.h"
#include "GridInPlaceEditor.h"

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

class CGridInPlaceList : public QComboBox, public CGridInPlaceEditor
{
    Q_OBJECT

public:
    CGridInPlaceList(CGridCtrl* pParent, CGridRect rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                     const QStringList& items, const QString& sInitText, UINT nFirstChar);

    int GetDropWidth() const;
    // Opens the list, as wide as the cell or its widest choice up to the drop width.
    void showPopup() override;
    bool IsListOpen() const;
    // Key handling shared with the edit field: answers true when the key ended the edit.
    bool HandleEndKey(QKeyEvent* pEvent);

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    // The keys that reach the open list.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    // The text chosen or typed; the drop-down closes.
    QString TakeFinalText() override;

private:
    CGridComboEdit* m_edit = nullptr;
    int m_nNumLines = 4;
    QString m_sInitText;
    DWORD m_dwStyle;
    // A key passed on to the list by its own filter.
    bool m_bForwarding = false;
};
