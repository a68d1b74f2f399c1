/*
 * Filters the events of the whole application and answers a control's shortcut event by activating
 * the menu whose title has the same mnemonic.
 */
#include "MenuBarMnemonics.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>

CMenuBarMnemonics::CMenuBarMnemonics(QWidget* window, QMenuBar* bar) : QObject(window), m_window(window), m_bar(bar)
{
    qApp->installEventFilter(this);
}

bool CMenuBarMnemonics::eventFilter(QObject* watched, QEvent* event)
{
    // A control's mnemonic reaches it as a shortcut event; the menu bar's own go to the bar.
    if (event->type() != QEvent::Shortcut || !m_window || !m_bar || watched == m_bar)
        return false;
    auto* control = qobject_cast<QWidget*>(watched);
    // Controls of other windows, a dialog of this one included, keep their mnemonics.
    if (!control || !m_window->isAncestorOf(control))
        return false;
    const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
    for (QAction* action : m_bar->actions())
        if (action->menu() && action->isVisible() && action->isEnabled() && QKeySequence::mnemonic(action->text()) == key)
        {
            // The first matching title wins; returning true keeps the event from the control.
            m_bar->setActiveAction(action);
            return true;
        }
    return false;
}
