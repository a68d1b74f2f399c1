#include "GridNumericEditBase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

CGridNumericEditBase::CGridNumericEditBase(QWidget* pParent) : QLineEdit(pParent)
{
    m_chDecimal = QLocale().decimalPoint().at(0);
}

void CGridNumericEditBase::SetNumeric(BOOL bOn)
{
    m_strSeparators.clear();
    m_bNumeric = bOn;
    m_strAllowed = bOn ? QStringLiteral("0123456789+-") : QString();
}

void CGridNumericEditBase::SetNumericDecimal(BOOL bOn, BOOL bBothSeparators)
{
    if (!bOn)
    {
        m_bNumeric = FALSE;
        m_strAllowed.clear();
        m_strSeparators.clear();
        return;
    }
    m_bNumeric = TRUE;
    m_strAllowed = QStringLiteral("0123456789+-");
    m_strSeparators = bBothSeparators ? QStringLiteral(",.") : QString(m_chDecimal);
    m_strAllowed += m_strSeparators;
}

void CGridNumericEditBase::SetMaxLength(int nLength)
{
    m_nMaxLength = nLength;
    // Changing the limit resets the selection: keep it.
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    const int cursor = cursorPosition();
    setMaxLength(nLength > 0 ? nLength : 32767);
    if (start >= 0)
        setSelection(start, length);
    else
        setCursorPosition(std::min(cursor, static_cast<int>(text().size())));
}

void CGridNumericEditBase::SetAllowedChars(const QString& strChars)
{
    m_bNumeric = FALSE;
    m_strAllowed = strChars;
}

void CGridNumericEditBase::SetUpperCase(BOOL bOn)
{
    m_bUpperCase = bOn;
    if (bOn)
        m_bLowerCase = FALSE;
}

void CGridNumericEditBase::SetFilteredText(const QString& strText)
{
    QString kept;
    for (QChar ch : strText)
    {
        if (IsCharAllowed(ch, kept, FALSE))
            kept += ch;
    }
    setText(kept);
}

BOOL CGridNumericEditBase::IsCharAllowed(QChar& ch, const QString& strText, BOOL) const
{
    if (m_nMaxLength > 0 && strText.size() >= m_nMaxLength && ch != QChar(8))
        return FALSE;
    if (m_bUpperCase)
        ch = ch.toUpper();
    else if (m_bLowerCase)
        ch = ch.toLower();
    if (ch.unicode() >= 32 && !m_strAllowed.isEmpty() && !m_strAllowed.contains(ch))
        return FALSE;
    if (m_bNumeric)
    {
        if ((ch == '+' || ch == '-') && (strText.contains('+') || strText.contains('-')))
            return FALSE;
        if (m_strSeparators.contains(ch))
        {
            ch = m_chDecimal;
            for (QChar sep : m_strSeparators)
            {
                if (strText.contains(sep))
                    return FALSE;
            }
            if (strText.contains(m_chDecimal))
                return FALSE;
        }
    }
    return TRUE;
}

void CGridNumericEditBase::OnChar(QKeyEvent* pEvent)
{
    const QString typed = pEvent->text();
    if (typed.size() != 1 || typed.at(0).unicode() < 32)
    {
        QLineEdit::keyPressEvent(pEvent);
        return;
    }
    QString rest = text();
    if (hasSelectedText())
        rest.remove(selectionStart(), selectedText().size());
    QChar ch = typed.at(0);
    if (!IsCharAllowed(ch, rest, TRUE))
    {
        if (m_bBeep)
            QApplication::beep();
        return;
    }
    if (ch == typed.at(0))
    {
        QLineEdit::keyPressEvent(pEvent);
        return;
    }
    QKeyEvent converted(pEvent->type(), pEvent->key(), pEvent->modifiers(), QString(ch));
    QLineEdit::keyPressEvent(&converted);
}
