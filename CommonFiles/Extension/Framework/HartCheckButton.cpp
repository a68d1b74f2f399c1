/*
 * Maps a check box to a field's two value strings and back, and keeps its colours in step with its
 * enabled state. SetEditable only switches that state; the resulting change event triggers the
 * redraw.
 */
#include "HartCheckButton.h"

#include <QEvent>

CHartCheckButton::CHartCheckButton(QWidget* parent) : QCheckBox(parent) {}

CHartCheckButton::CHartCheckButton(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

CHartCheckButton::~CHartCheckButton() = default;

void CHartCheckButton::SetValueStrings(const QString& checkedValue, const QString& uncheckedValue)
{
    m_checkedValue = checkedValue;
    m_uncheckedValue = uncheckedValue;
}

void CHartCheckButton::Redraw()
{
    ApplyStateColours(this, isEnabled(), true);
    update();
}

QString CHartCheckButton::GetGuiValue() { return checkState() == Qt::Checked ? m_checkedValue : m_uncheckedValue; }

BOOL CHartCheckButton::SetGuiValue(const QString& value)
{
    // Any value other than the checked one clears the box, so with the defaults "2" reads back as
    // "0".
    setChecked(value == m_checkedValue);
    return TRUE;
}

void CHartCheckButton::SetEditable(BOOL editable) { setEnabled(editable != FALSE); }

BOOL CHartCheckButton::IsEditable() { return isEnabled() ? TRUE : FALSE; }

void CHartCheckButton::changeEvent(QEvent* event)
{
    QCheckBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        Redraw();
}
