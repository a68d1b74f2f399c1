// The standard grid cell: stores its attributes and leaves unset ones to its default cell, and edits
// its text in place.
#pragma once

#include "GridCellBase.h"
#include "NumericEdit.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CGridInPlaceEdit;

class CGridCell : public CGridCellBase
{
    DECLARE_GRIDCELL_CLASS(CGridCell)

public:
    CGridCell();
    ~CGridCell() override;
    using CGridCellBase::operator=;

    void SetText(const QString& text) override { m_strText = text; }
    void SetImage(int nImage) override { m_nImage = nImage; }
    void SetData(LPARAM lParam) override { m_lParam = lParam; }
    void SetFormat(DWORD nFormat) override { m_nFormat = nFormat; }
    void SetTextColor(COLORREF clr) override { m_crFgClr = clr; }
    void SetBackColor(COLORREF clr) override { m_crBkClr = clr; }
    void SetFont(const QFont* pFont) override;
    void SetMargin(UINT nMargin) override { m_nMargin = nMargin; }
    void SetGrid(CGridCtrl* pGrid) override { m_pGrid = pGrid; }
    void SetCoords(int, int) override {}

    QString GetText() const override { return m_strText; }
    int GetImage() const override { return m_nImage; }
    LPARAM GetData() const override { return m_lParam; }
    DWORD GetFormat() const override;
    COLORREF GetTextColor() const override { return m_crFgClr; }
    COLORREF GetBackColor() const override { return m_crBkClr; }
    const QFont* GetFont() const override;
    const QFont* GetFontObject() const override;
    CGridCtrl* GetGrid() const override { return m_pGrid; }
    QWidget* GetEditWnd() const override;
    UINT GetMargin() const override;
    BOOL IsDefaultFont() const override { return m_plfFont == nullptr; }
    BOOL IsEditing() const override { return m_bEditing; }

    void Reset() override;

    BOOL Edit(int nRow, int nCol, CGridRect rect, QPoint point, UINT nID, UINT nChar) override;
    void EndEdit() override;
    void OnEndEdit() override;

    // Options of the in-place edit.
    virtual void SetNumericMode(BOOL bOn) { m_bNumeric = bOn; }
    virtual void SetDecimalMode(BOOL bOn) { m_bDecimal = bOn; }
    virtual void SetMaxLength(int nLength) { m_nMaxLength = nLength; }
    virtual void SetUpperCase(BOOL bOn) { m_bUpperCase = bOn; }
    virtual void SetAllowedChars(QString strChars) { m_strAllowedChars = std::move(strChars); }
    // How long typing and pasting may make the text; a longer text the program sets stays whole.
    void SetTypingLimit(TypingLimit limit) { m_typingLimit = std::move(limit); }

    // Refuses (with a beep) a text that the typing limit does not let in: longer than the limit
    // and than the cell's text (text pasted into the grid comes this way).
    BOOL ValidateEdit(const QString& str) override;

protected:
    // Applies the edit options to a freshly opened editor.
    void ApplyEditOptions(CGridInPlaceEdit* pEdit) const;

    QString m_strText;
    LPARAM m_lParam = 0;
    int m_nImage = -1;
    DWORD m_nFormat = 0xFFFFFFFFu;
    COLORREF m_crFgClr = CLR_DEFAULT;
    COLORREF m_crBkClr = CLR_DEFAULT;
    std::unique_ptr<QFont> m_plfFont;
    UINT m_nMargin = 0xFFFFFFFFu;
    BOOL m_bEditing = FALSE;
    CGridCtrl* m_pGrid = nullptr;
    QPointer<QWidget> m_pEditWnd;
    BOOL m_bNumeric = FALSE;
    BOOL m_bDecimal = FALSE;
    int m_nMaxLength = 0;
    BOOL m_bUpperCase = FALSE;
    QString m_strAllowedChars;
    TypingLimit m_typingLimit;
};
