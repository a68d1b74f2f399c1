/*
 * Joins a filtering line edit to the state display of a HART control. Text changes, and shown
 * values that leave the text as it was, end in IsModified, while read-only and enabled changes end
 * in Redraw. Mouse, timer and leave events also feed the hover handling.
 */
#include "HartEdit.h"

#include <QMouseEvent>
#include <QTimerEvent>

CHartEdit::CHartEdit(QWidget* parent) : CNumericEdit(parent)
{
    // Without tracking, Qt reports mouse moves only while a button is held, so plain hovering
    // would go unnoticed.
    setMouseTracking(true);
    connect(this, &QLineEdit::textChanged, this, [this] { IsModified(TRUE); });
}

CHartEdit::~CHartEdit() = default;

QString CHartEdit::PackedAsciiCharacters()
{
    QString characters;
    for (int code = 32; code <= 95; ++code)
        characters += QChar(code);
    return characters;
}

void CHartEdit::SetPackedAscii()
{
    SetAllowedChars(PackedAsciiCharacters());
    SetUpperCase(true);
}

void CHartEdit::Redraw()
{
    ApplyStateColours(this, !isReadOnly(), false);
    update();
}

QString CHartEdit::GetGuiValue() { return text(); }

BOOL CHartEdit::SetGuiValue(const QString& value)
{
    // Showing a value re-evaluates the state, also when the text stays the same (no change signal).
    const QString before = text();
    SetFilteredText(value);
    // Compared with the text now shown rather than with value, since filtering can make the two
    // differ.
    if (text() == before)
        IsModified(TRUE);
    return TRUE;
}

QString CHartEdit::NormalizeValue(const QString& value) { return PointText(value); }

void CHartEdit::SetEditable(BOOL editable) { setReadOnly(!editable); }

BOOL CHartEdit::IsEditable() { return isReadOnly() ? FALSE : TRUE; }

void CHartEdit::changeEvent(QEvent* event)
{
    CNumericEdit::changeEvent(event);
    // SetEditable needs no Redraw of its own: setReadOnly raises ReadOnlyChange, which arrives
    // here.
    if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange)
        Redraw();
}

void CHartEdit::mouseMoveEvent(QMouseEvent* event)
{
    OnHoverMouseMove(this, event->globalPosition().toPoint());
    CNumericEdit::mouseMoveEvent(event);
}

void CHartEdit::timerEvent(QTimerEvent* event)
{
    if (!OnHoverTimer(this, event->timerId(), true))
        CNumericEdit::timerEvent(event);
}

void CHartEdit::leaveEvent(QEvent* event)
{
    OnHoverLeave();
    CNumericEdit::leaveEvent(event);
}
