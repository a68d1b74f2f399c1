/*
 * Filters text one character at a time. OnChar, for a typed character, and SetFilteredText, for a
 * whole string, both ask IsCharAllowed, which checks the length, converts the case, and applies
 * the allowed set and the rule of one sign and one separator. The mode setters change only the
 * filter: text already in the field is not checked again.
 */
#include "GridNumericEditBase.h"

#include <QApplication>
#include <QLocale>

CGridNumericEditBase::CGridNumericEditBase(QWidget* pParent) : QLineEdit(pParent)
{
    m_chDecimal = QLocale().decimalPoint().at(0);
}

void CGridNumericEditBase::SetNumeric(bool bOn)
{
    m_strSeparators.clear();
    m_bNumeric = bOn;
    m_strAllowed = bOn ? QStringLiteral("0123456789+-") : QString();
}

void CGridNumericEditBase::SetNumericDecimal(bool bOn, bool bBothSeparators)
{
    if (!bOn)
    {
        m_bNumeric = false;
        m_strAllowed.clear();
        m_strSeparators.clear();
        return;
    }
    m_bNumeric = true;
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
    // Zero or less lifts the limit, back to the 32767 characters a QLineEdit starts with.
    setMaxLength(nLength > 0 ? nLength : 32767);
    // The start is -1 when nothing was selected. The cursor is clamped because a smaller limit may
    // have cut the text.
    if (start >= 0)
        setSelection(start, length);
    else
        setCursorPosition(std::min(cursor, static_cast<int>(text().size())));
}

void CGridNumericEditBase::SetAllowedChars(const QString& strChars)
{
    m_bNumeric = false;
    m_strAllowed = strChars;
}

void CGridNumericEditBase::SetUpperCase(bool bOn)
{
    m_bUpperCase = bOn;
    if (bOn)
        m_bLowerCase = false;
}

void CGridNumericEditBase::SetFilteredText(const QString& strText)
{
    QString kept;
    for (QChar ch : strText)
    {
        // Each character is judged against what was kept so far: in numeric mode "1-2-3" becomes
        // "1-23".
        if (IsCharAllowed(ch, kept, false))
            kept += ch;
    }
    setText(kept);
}

bool CGridNumericEditBase::IsCharAllowed(QChar& ch, QString strText, bool bTakeWindowText)
{
    if (bTakeWindowText)
        strText = text();
    if (m_nMaxLength > 0 && strText.size() >= m_nMaxLength && ch != QChar(8))
        return false;
    if (m_bUpperCase)
        ch = ch.toUpper();
    else if (m_bLowerCase)
        ch = ch.toLower();
    // Case is converted first, so the allowed set must hold the converted form. Control characters
    // below 32 pass.
    if (ch.unicode() >= 32 && !m_strAllowed.isEmpty() && !m_strAllowed.contains(ch))
        return false;
    if (m_bNumeric)
    {
        if ((ch == '+' || ch == '-') && (strText.contains('+') || strText.contains('-')))
            return false;
        if (m_strSeparators.contains(ch))
        {
            // Either separator turns into the locale's: where that is a point, "," typed after "1"
            // gives "1.".
            ch = m_chDecimal;
            for (QChar sep : m_strSeparators)
            {
                if (strText.contains(sep))
                    return false;
            }
            if (strText.contains(m_chDecimal))
                return false;
        }
    }
    return true;
}

void CGridNumericEditBase::OnChar(QChar ch)
{
    QString rest = text();
    // The insert replaces the selection, so a "-" typed over a selected "-5" is admitted.
    if (hasSelectedText())
        rest.remove(selectionStart(), selectedText().size());
    if (!IsCharAllowed(ch, rest, false))
    {
        if (m_bBeep)
            QApplication::beep();
        return;
    }
    insert(QString(ch));
}
