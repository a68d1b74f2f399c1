// The single-line edit with a character filter that the in-place editor builds on: allowed
// characters, numeric and decimal modes with one sign and one separator, maximum length and case
// conversion. Its operations are those of the framework's numeric edit, so that the in-place editor
// can build on that one instead by changing only this class.
#pragma once

#include <QLineEdit>

class CGridNumericEditBase : public QLineEdit
{
    Q_OBJECT

public:
    explicit CGridNumericEditBase(QWidget* pParent = nullptr);

    void SetNumeric(bool bOn);
    void SetNumericDecimal(bool bOn, bool bBothSeparators);
    void SetMaxLength(int nLength);
    void SetAllowedChars(const QString& strChars);
    void SetUpperCase(bool bOn);
    void SetBeep(bool bOn) { m_bBeep = bOn; }
    // Sets the text, keeping only the characters the filter admits.
    void SetFilteredText(const QString& strText);
    // Whether a character may join a text; may convert the character (case, separator).
    bool IsCharAllowed(QChar& ch, QString strText, bool bTakeWindowText);
    // One typed character: an admitted one goes into the text, a refused one beeps.
    virtual void OnChar(QChar ch);

private:
    bool m_bNumeric = false;
    QString m_strAllowed;
    QString m_strSeparators;
    int m_nMaxLength = 0;
    bool m_bBeep = true;
    bool m_bUpperCase = false;
    bool m_bLowerCase = false;
    QChar m_chDecimal;
};
