// The single-line edit with a character filter that the in-place editor builds on: allowed
// characters, numeric and decimal modes with one sign and one separator, maximum length and case
// conversion. Kept behind this one class so that the framework's numeric edit can take its place.
#pragma once

#include "WinTypes.h"

#include <QLineEdit>

class CGridNumericEditBase : public QLineEdit
{
    Q_OBJECT

public:
    explicit CGridNumericEditBase(QWidget* pParent = nullptr);

    void SetNumeric(BOOL bOn);
    void SetNumericDecimal(BOOL bOn, BOOL bBothSeparators);
    void SetMaxLength(int nLength);
    void SetAllowedChars(const QString& strChars);
    void SetUpperCase(BOOL bOn);
    void SetBeep(BOOL bOn) { m_bBeep = bOn; }
    // Sets the text, keeping only the characters the filter admits.
    void SetFilteredText(const QString& strText);
    // Whether a character may join a text; may convert the character (case, separator).
    BOOL IsCharAllowed(QChar& ch, const QString& strText, BOOL bTyped) const;

protected:
    // Filters one typed character: an admitted character goes on to the plain edit.
    void OnChar(QKeyEvent* pEvent);

    BOOL m_bNumeric = FALSE;
    QString m_strAllowed;
    QString m_strSeparators;
    int m_nMaxLength = 0;
    BOOL m_bBeep = TRUE;
    BOOL m_bUpperCase = FALSE;
    BOOL m_bLowerCase = FALSE;
    QChar m_chDecimal;
};
