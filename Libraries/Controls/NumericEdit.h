// Edit control of the numeric and coded fields: lets only allowed characters through, keeps at most
// one sign and one decimal separator (any accepted separator becomes the language's one), converts
// letters to one case on request, filters pasted text the same way and selects its text when it
// gets the focus, also by a click (the press and release that bring the focus leave the whole text
// selected; a click into the edit that has the focus places the caret).
#pragma once

#include <QLineEdit>

#include <functional>

// How long typing and pasting may make a text, as measure counts a text (none: its characters); a
// limit of 0 is none. A longer text that the program set may be shortened but never lengthened.
struct TypingLimit
{
    int limit = 0;
    std::function<int(const QString&)> measure;

    int Measure(const QString& text) const;
    // True when typing may turn the text before into the text after.
    bool Allows(const QString& before, const QString& after) const;
};

class CNumericEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CNumericEdit(QWidget* parent = nullptr);

    void SetAllowedChars(const QString& allowed);
    void SetNumeric(bool on);
    // Numeric with a decimal separator: with both, ',' and '.' are accepted (and shown as the
    // language's separator), otherwise only the language's separator.
    void SetNumericDecimal(bool on, bool both);
    void SetMaxLength(int length);
    // Unlike SetMaxLength the limit leaves alone what the program sets: a longer text is shown whole.
    void SetTypingLimit(TypingLimit limit) { m_typingLimit = std::move(limit); }
    void SetBeep(bool on) { m_bBeep = on; }
    void SetLowerCase(bool on);
    void SetUpperCase(bool on);
    void SetSelectOnFocus(bool on) { m_bSelectOnFocus = on; }
    // Sets the text reduced to what could have been typed.
    void SetFilteredText(const QString& text);
    // The text reduced to the characters accepted one after the other.
    QString FilterText(const QString& text);
    // True when the character may be added to the text (the control's own text when
    // takeWindowText is set); may convert the character (case, decimal separator).
    bool IsCharAllowed(QChar& ch, QString text, bool takeWindowText);
    // Reads the decimal separator of the current language.
    void ReadDecimalSeparator();
    // The text with a point as decimal separator, the form files and commands keep, for an edit of
    // decimal numbers; any other edit's text unchanged.
    QString PointText(const QString& text) const;

    bool IsNumeric() const { return m_bNumeric; }
    const QString& AllowedChars() const { return m_strAllowed; }
    const QString& Separators() const { return m_strSeparators; }
    QChar LocaleSeparator() const { return m_chLocaleSeparator; }

    // One typed character, as if it came from the keyboard.
    virtual void OnChar(QChar ch);
    // Pastes the clipboard's text character by character through OnChar.
    void OnPaste();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Lets the control take the character as typed.
    void InsertChar(QChar ch);

private:
    void Beep() const;
    void InsertFiltered(const QString& text);
    // True when the character, put in place of the selection, keeps the text within the typing limit.
    bool FitsTypingLimit(QChar ch) const;

    bool m_bNumeric = false;
    int m_nMaxLength = 0;
    TypingLimit m_typingLimit;
    QString m_strSeparators;
    QChar m_chLocaleSeparator;
    QString m_strAllowed;
    bool m_bBeep = true;
    bool m_bLowerCase = false;
    bool m_bUpperCase = false;
    bool m_bSelectOnFocus = true;
    // The focus came with a mouse press: its click keeps the whole text selected.
    bool m_bSelectOnClick = false;
};
