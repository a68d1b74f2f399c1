/*
 * Keeps a cell's own attributes, falls back on the default cell for an unset format, margin or
 * font, and runs the in-place edit. Edit opens the editor and gives it the cell's options, EndEdit
 * asks it to finish, and OnEndEdit clears m_bEditing and m_pEditWnd. While m_bEditing is set, a
 * further Edit opens no second editor.
 */
#include "GridCell.h"

#include "GridCtrl.h"
#include "GridDefaultCell.h"
#include "GridInPlaceEdit.h"
#include "MessageBeep.h"

#include <QCoreApplication>
#include <QKeyEvent>

IMPLEMENT_GRIDCELL_CLASS(CGridCell, CGridCellBase)

CGridCell::CGridCell()
{
    CGridCell::Reset();
}

// An editor still open is told to detach before the cell is gone.
CGridCell::~CGridCell()
{
    if (CGridInPlaceEditor* editor = CGridInPlaceEditor::Of(m_pEditWnd))
        editor->Detach();
}

void CGridCell::Reset()
{
    CGridCellBase::Reset();
    m_strText.clear();
    m_nImage = -1;
    m_pGrid = nullptr;
    m_bEditing = FALSE;
    m_pEditWnd = nullptr;
    // All bits set mean "unset", for the margin too, so that 0 remains a value a cell can have of
    // its own.
    m_nFormat = 0xFFFFFFFFu;
    m_crBkClr = CLR_DEFAULT;
    m_crFgClr = CLR_DEFAULT;
    m_nMargin = 0xFFFFFFFFu;
    m_plfFont.reset();
}

void CGridCell::SetFont(const QFont* pFont)
{
    if (pFont)
        m_plfFont = std::make_unique<QFont>(*pFont);
    else
        m_plfFont.reset();
}

DWORD CGridCell::GetFormat() const
{
    if (m_nFormat != 0xFFFFFFFFu)
        return m_nFormat;
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFormat() : 0;
}

UINT CGridCell::GetMargin() const
{
    if (m_nMargin != 0xFFFFFFFFu)
        return m_nMargin;
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetMargin() : 0;
}

// A font of the cell's own is lent: the pointer ends with the next SetFont or Reset.
const QFont* CGridCell::GetFont() const
{
    if (m_plfFont)
        return m_plfFont.get();
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFont() : nullptr;
}

const QFont* CGridCell::GetFontObject() const
{
    if (m_plfFont)
        return m_plfFont.get();
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFontObject() : nullptr;
}

QWidget* CGridCell::GetEditWnd() const
{
    return m_pEditWnd;
}

BOOL CGridCell::Edit(int nRow, int nCol, CGridRect rect, QPoint, UINT nID, UINT nChar)
{
    if (m_bEditing)
    {
        // The character goes to the open editor. GridQtKey knows no letters, so 65 arrives as key
        // 0 with the text "A", while VK_BACK arrives as a key without text. The event queue owns
        // the posted event.
        if (m_pEditWnd)
            QCoreApplication::postEvent(m_pEditWnd, new QKeyEvent(QEvent::KeyPress, GridQtKey(nChar), Qt::NoModifier,
                                                                  nChar >= 32 ? QString(QChar(char16_t(nChar))) : QString()));
        return TRUE;
    }
    DWORD style = 0;
    const DWORD format = GetFormat();
    if (format & DT_RIGHT)
        style = ES_RIGHT;
    else if (format & DT_CENTER)
        style = ES_CENTER;
    m_bEditing = TRUE;
    auto* edit = new CGridInPlaceEdit(m_pGrid, rect, style, nID, nRow, nCol, GetText(), nChar);
    m_pEditWnd = edit;
    ApplyEditOptions(edit);
    return TRUE;
}

void CGridCell::ApplyEditOptions(CGridInPlaceEdit* pEdit) const
{
    if (m_bNumeric)
        pEdit->SetNumeric(TRUE);
    if (m_bDecimal)
        pEdit->SetNumericDecimal(TRUE, TRUE);
    pEdit->SetMaxLength(m_nMaxLength);
    if (!m_strAllowedChars.isEmpty())
        pEdit->SetAllowedChars(m_strAllowedChars);
    pEdit->SetUpperCase(m_bUpperCase);
    pEdit->SetTypingLimit(m_typingLimit);
}

BOOL CGridCell::ValidateEdit(const QString& str)
{
    if (m_typingLimit.Allows(m_strText, str))
        return TRUE;
    Controls::MessageBeep(0);
    return FALSE;
}

void CGridCell::EndEdit()
{
    if (CGridInPlaceEditor* editor = CGridInPlaceEditor::Of(m_pEditWnd))
        editor->EndEdit();
}

void CGridCell::OnEndEdit()
{
    m_bEditing = FALSE;
    m_pEditWnd = nullptr;
}
