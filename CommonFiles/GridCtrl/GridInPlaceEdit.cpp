#include "GridInPlaceEdit.h"

#include "ControlId.h"
#include "GridCtrl.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>

CGridInPlaceEdit::CGridInPlaceEdit(CGridCtrl* pParent, CGridRect rect, DWORD dwStyle, UINT nID, int nRow,
                                   int nColumn, const QString& sInitText, UINT nFirstChar)
    : CNumericEdit(pParent->viewport()), CGridInPlaceEditor(this, pParent, nID, nRow, nColumn),
      m_sInitText(sInitText), m_bExitOnArrows(nFirstChar != VK_LBUTTON), m_Rect(rect)
{
    setObjectName(QStringLiteral("GridInPlaceEdit"));
    Platform::SetControlId(this, static_cast<int>(nID));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrame(true);
    // The first key decides what is selected, not the focus.
    SetSelectOnFocus(false);
    if (dwStyle & ES_RIGHT)
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (dwStyle & ES_CENTER)
        setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    if (dwStyle & ES_NUMBER)
        SetAllowedChars(QStringLiteral("0123456789"));
    setGeometry(rect.ToQRect());
    setFont(pParent->font());
    SetFilteredText(sInitText);
    show();
    setFocus(Qt::OtherFocusReason);

    switch (nFirstChar)
    {
    case VK_LBUTTON:
    case VK_RETURN:
        setCursorPosition(text().size());
        return;
    case VK_BACK:
        setCursorPosition(text().size());
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
        return;
    case VK_TAB:
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        selectAll();
        return;
    default:
        selectAll();
        if (nFirstChar >= 32)
            QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier,
                                                            QString(QChar(static_cast<char16_t>(nFirstChar)))));
        return;
    }
}

bool CGridInPlaceEdit::event(QEvent* pEvent)
{
    // Tab and Shift+Tab end the edit instead of moving the focus through the dialog.
    if (pEvent->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(pEvent);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        {
            keyPressEvent(key);
            return true;
        }
    }
    // Menu shortcuts do not fire while editing.
    if (pEvent->type() == QEvent::ShortcutOverride)
    {
        pEvent->accept();
        return true;
    }
    return CNumericEdit::event(pEvent);
}

void CGridInPlaceEdit::keyPressEvent(QKeyEvent* pEvent)
{
    const UINT vk = GridVirtualKey(pEvent->key());
    switch (vk)
    {
    case VK_TAB:
        EndWithKey(vk);
        return;
    case VK_RETURN:
        EndWithEnter();
        return;
    case VK_ESCAPE:
        SetFilteredText(m_sInitText);
        EndWithKey(VK_ESCAPE);
        return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (m_bExitOnArrows || (pEvent->modifiers() & Qt::ControlModifier))
        {
            EndWithKey(vk);
            return;
        }
        // Started by the mouse or F2: the keys stay with the edit (a single line has no line or
        // page to move to), and never reach the grid below it.
        CNumericEdit::keyPressEvent(pEvent);
        pEvent->accept();
        return;
    default:
        break;
    }
    // Typed and pasted text passes the character filter.
    CNumericEdit::keyPressEvent(pEvent);
    // Widen the editor while the text grows, up to the grid's right edge.
    const int width = QFontMetrics(font()).horizontalAdvance(text() + QStringLiteral("  "));
    if (width > m_Rect.Width())
    {
        const int parentRight = parentWidget() ? parentWidget()->width() : m_Rect.right;
        m_Rect.right = std::min(m_Rect.left + width, parentRight);
        setGeometry(m_Rect.ToQRect());
    }
}

void CGridInPlaceEdit::SetMaxLength(int nLength)
{
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    const int cursor = cursorPosition();
    CNumericEdit::SetMaxLength(nLength);
    if (start >= 0)
        setSelection(start, length);
    else
        setCursorPosition(std::min(cursor, static_cast<int>(text().size())));
}

void CGridInPlaceEdit::focusOutEvent(QFocusEvent* pEvent)
{
    QLineEdit::focusOutEvent(pEvent);
    if (pEvent->reason() != Qt::PopupFocusReason)
        EndEdit();
}
