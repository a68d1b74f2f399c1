/*
 * A line edit that filters what the user enters. Typed characters go one by one through OnChar,
 * while pastes and input-method text go through InsertFiltered as a whole; both ask IsCharAllowed,
 * which may also convert the character. The setters choose the allowed characters, the separators
 * and the numeric rules it works by. Plain setText is not filtered, so SetFilteredText exists for
 * that.
 */
#include "NumericEdit.h"

#include "ControlsLanguage.h"
#include "MessageBeep.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <utility>

namespace
{
const QString kDigitsAndSigns = QStringLiteral("0123456789+-");

bool IsControlChar(QChar ch) { return ch.unicode() < 32; }
} // namespace

CNumericEdit::CNumericEdit(QWidget* parent) : QLineEdit(parent)
{
    ReadDecimalSeparator();
    // Dropped text would bypass the filter.
    setAcceptDrops(false);
}

// German prints 1,1 and gives the comma. A result too short to hold a separator gives the point.
void CNumericEdit::ReadDecimalSeparator()
{
    // The second character of 1.1 as the language prints it.
    const QString printed = Controls::GetLocale().toString(1.1, 'f', 1);
    m_chLocaleSeparator = printed.size() > 1 ? printed.at(1) : QLatin1Char('.');
}

QString CNumericEdit::PointText(const QString& text) const
{
    if (!m_bNumeric || m_strSeparators.isEmpty())
        return text;
    // A decimal edit holds no other separator than the decimal one, whichever the language.
    QString result = text;
    result.replace(QLatin1Char(','), QLatin1Char('.'));
    // Needed for languages whose separator is neither comma nor point.
    result.replace(m_chLocaleSeparator, QLatin1Char('.'));
    return result;
}

void CNumericEdit::SetAllowedChars(const QString& allowed)
{
    // The separators may stay as they are: PointText and IsCharAllowed look at them only in
    // numeric mode.
    m_bNumeric = false;
    m_strAllowed = allowed;
}

void CNumericEdit::SetNumeric(bool on)
{
    m_bNumeric = on;
    // An empty list means that no character is refused for its kind, so switching off lifts the
    // filter.
    m_strAllowed = on ? kDigitsAndSigns : QString();
    m_strSeparators.clear();
}

void CNumericEdit::SetNumericDecimal(bool on, bool both)
{
    m_bNumeric = on;
    m_strSeparators.clear();
    m_strAllowed.clear();
    if (!on)
        return;
    m_strAllowed = kDigitsAndSigns;
    // With both, comma and point are accepted and IsCharAllowed turns either into the language's
    // separator.
    if (both)
        m_strSeparators = QStringLiteral(",.");
    else
    {
        ReadDecimalSeparator();
        m_strSeparators = m_chLocaleSeparator;
    }
    m_strAllowed += m_strSeparators;
}

void CNumericEdit::SetMaxLength(int length)
{
    m_nMaxLength = length;
    // 32767 is QLineEdit's own default, so zero or less means no special limit.
    setMaxLength(length > 0 ? length : 32767);
}

int TypingLimit::Measure(const QString& text) const
{
    return measure ? measure(text) : static_cast<int>(text.size());
}

// A text already over the limit may still be edited as long as it does not grow: with limit 10 and
// 12 characters present, a result of 12 passes and 13 is refused.
bool TypingLimit::Allows(const QString& before, const QString& after) const
{
    return limit <= 0 || Measure(after) <= std::max(limit, Measure(before));
}

bool CNumericEdit::FitsTypingLimit(QChar ch) const
{
    if (m_typingLimit.limit <= 0 || IsControlChar(ch))
        return true;
    QString text = this->text();
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    if (hasSelectedText())
        text.remove(at, selectedText().size());
    text.insert(at, ch);
    return m_typingLimit.Allows(this->text(), text);
}

// Lower and upper case exclude each other: switching one on switches the other off.
void CNumericEdit::SetLowerCase(bool on)
{
    m_bLowerCase = on;
    if (on)
        m_bUpperCase = false;
}

void CNumericEdit::SetUpperCase(bool on)
{
    m_bUpperCase = on;
    if (on)
        m_bLowerCase = false;
}

// Judges ch as an addition to the given text, or to the field's text with takeWindowText. The
// character is changed in place, so callers must insert ch as it is after the call.
bool CNumericEdit::IsCharAllowed(QChar& ch, QString text, bool takeWindowText)
{
    if (takeWindowText)
        text = this->text();
    // Backspace (8) must pass in a full field, or nothing could be deleted.
    if (m_nMaxLength > 0 && text.size() >= m_nMaxLength && ch != QChar(8))
        return false;
    // The case is changed before the list is searched, so a list of capitals also takes small
    // letters when upper case is on.
    if (m_bLowerCase)
        ch = ch.toLower();
    else if (m_bUpperCase)
        ch = ch.toUpper();
    if (!m_strAllowed.isEmpty() && !m_strAllowed.contains(ch) && !IsControlChar(ch))
        return false;
    if (m_bNumeric)
    {
        // A number holds at most one sign and one separator. Each accepted separator counts, so a
        // text with a point refuses a comma too.
        const bool hasSign = text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('-'));
        bool hasSeparator = false;
        for (QChar separator : std::as_const(m_strSeparators))
            hasSeparator = hasSeparator || text.contains(separator);
        if ((ch == QLatin1Char('+') || ch == QLatin1Char('-')) && hasSign)
            return false;
        // Read again for each character, so a change of language takes effect while the field
        // exists.
        ReadDecimalSeparator();
        // Where the language uses the comma, a typed point becomes a comma before the check for a
        // second separator.
        if (m_strSeparators.contains(ch) && ch != m_chLocaleSeparator)
            ch = m_chLocaleSeparator;
        if (ch == m_chLocaleSeparator && hasSeparator)
            return false;
    }
    return true;
}

QString CNumericEdit::FilterText(const QString& text)
{
    QString result;
    // Each character is judged against what was kept so far: in a numeric field +1+2 becomes +12.
    for (QChar ch : text)
        if (IsCharAllowed(ch, result, false))
            result += ch;
    return result;
}

void CNumericEdit::SetFilteredText(const QString& text) { setText(FilterText(text)); }

void CNumericEdit::Beep() const
{
    if (m_bBeep)
        Controls::MessageBeep(0);
}

void CNumericEdit::InsertChar(QChar ch)
{
    if (ch == QChar(8))
        backspace();
    else if (!IsControlChar(ch))
        insert(QString(ch));
}

void CNumericEdit::OnChar(QChar ch)
{
    // The text as it will be once the typed character has replaced the selection.
    QString text = this->text();
    if (hasSelectedText())
        text.remove(selectionStart(), selectedText().size());
    // The order matters: IsCharAllowed may convert ch, and the typing limit must measure the
    // character that really goes in.
    if (IsCharAllowed(ch, text, false) && FitsTypingLimit(ch))
        InsertChar(ch);
    else
        Beep();
}

void CNumericEdit::InsertFiltered(const QString& text)
{
    // The characters the field takes, in place of the selection; one beep says that some were not
    // taken. A text longer than the field may hold goes in not at all, as in a grid cell: nothing
    // is cut off without a word.
    QString before = this->text();
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    if (hasSelectedText())
        before.remove(at, selectedText().size());
    QString taken;
    bool refused = false;
    // The length is judged for the whole text below.
    const int maxLength = std::exchange(m_nMaxLength, 0);
    for (QChar ch : text)
    {
        if (IsControlChar(ch))
            continue;
        // The rules see the text on both sides of the caret. With a point as separator, pasting .2
        // after 1.5 refuses the second point, takes the 2 and gives 1.52 with one beep.
        QString sofar = before;
        sofar.insert(at, taken);
        if (IsCharAllowed(ch, sofar, false))
            taken += ch;
        else
            refused = true;
    }
    // Must be restored before the check below, which would otherwise find no limit.
    m_nMaxLength = maxLength;
    QString after = before;
    after.insert(at, taken);
    // With a maximum of 5, pasting 456 after 123 would give 6 characters, so the field stays as it
    // was.
    if ((m_nMaxLength > 0 && after.size() > std::max<qsizetype>(m_nMaxLength, this->text().size())) ||
        (m_typingLimit.limit > 0 && !m_typingLimit.Allows(this->text(), after)))
    {
        Beep();
        return;
    }
    // Inserting an empty text would delete the selection although nothing replaces it.
    if (!taken.isEmpty())
        insert(taken);
    if (refused)
        Beep();
}

void CNumericEdit::OnPaste()
{
    // Read-only stops the user's editing but not insert(), so it has to be checked here.
    if (isReadOnly())
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    InsertFiltered(clipboard->text());
}

void CNumericEdit::keyPressEvent(QKeyEvent* event)
{
    // Must come before the test for Ctrl, which would pass the key on to QLineEdit and its
    // unfiltered paste.
    if (event->matches(QKeySequence::Paste))
    {
        OnPaste();
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (isReadOnly() || command || text.isEmpty() || IsControlChar(text.front()))
    {
        // Editing keys, shortcuts, backspace and Enter keep the control's own handling.
        QLineEdit::keyPressEvent(event);
        return;
    }
    // OnChar can be overridden, so a derived edit applies its own rule to each typed character.
    for (QChar ch : text)
        OnChar(ch);
    event->accept();
}

void CNumericEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Text still being composed is left to QLineEdit; only committed text is filtered.
    if (isReadOnly() || event->commitString().isEmpty())
    {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    InsertFiltered(event->commitString());
    event->accept();
}

void CNumericEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (m_bSelectOnFocus)
        selectAll();
    // The press that brought the focus would place the caret and drop the selection.
    m_bSelectOnClick = m_bSelectOnFocus && event->reason() == Qt::MouseFocusReason;
}

void CNumericEdit::mousePressEvent(QMouseEvent* event)
{
    // QLineEdit places the caret first; selecting before that would be undone.
    QLineEdit::mousePressEvent(event);
    if (m_bSelectOnClick && event->button() == Qt::LeftButton)
        selectAll();
}

void CNumericEdit::mouseMoveEvent(QMouseEvent* event)
{
    // A drag selects what it covers.
    if (event->buttons() & Qt::LeftButton)
        m_bSelectOnClick = false;
    QLineEdit::mouseMoveEvent(event);
}

void CNumericEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The menu's paste goes through the filter like the keyboard's. The action is the one with the
    // line edit's own (translated) paste text, before its shortcut.
    const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == pasteText)
        {
            // Cuts the line edit's own paste off the action; otherwise the text would also go in
            // unfiltered.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &CNumericEdit::OnPaste);
        }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CNumericEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard && clipboard->supportsSelection())
    {
        // The selection paste of the desktop, filtered.
        if (!isReadOnly())
        {
            // Moving the caret drops any selection, so the text goes in at the click and replaces
            // nothing.
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            InsertFiltered(clipboard->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    if (m_bSelectOnClick && event->button() == Qt::LeftButton)
        selectAll();
    // The flag lasts for one click; the next one places the caret as usual.
    m_bSelectOnClick = false;
}
