/*
 * Takes a letter or digit as the first character and leaves typing elsewhere to the digit filter
 * of CNumericEdit.
 */
#include "LetterFirstEdit.h"

#include "MessageBeep.h"

CLetterFirstEdit::CLetterFirstEdit(QWidget* parent)
    : CNumericEdit(parent),
      m_strFirstChars(QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
{
    SetAllowedChars(QStringLiteral("0123456789"));
}

void CLetterFirstEdit::OnChar(QChar ch)
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : start;
    // A selection of the whole text counts as the first position, since the typed character
    // replaces it all.
    const bool firstPosition = start == 0 && (end == start || end == text().size());
    if (!firstPosition || ch.unicode() < 32)
    {
        CNumericEdit::OnChar(ch);
        return;
    }
    if (m_strFirstChars.contains(ch))
        InsertChar(ch);
    else
        Controls::MessageBeep(0);
}
