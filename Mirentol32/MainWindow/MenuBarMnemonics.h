// Gives a window's menu bar the first claim on Alt with a letter: where a control of the window
// carries the same letter as a menu title ("&Drucken" on a page beside the menu "&Datei"), Alt
// and that letter open the menu, as it does everywhere else in the window, instead of moving the
// focus to the control.
#pragma once

#include <QObject>
#include <QPointer>

class QMenuBar;
class QWidget;

class CMenuBarMnemonics : public QObject
{
public:
    // Watches the application's shortcut events for the window's controls while it exists.
    CMenuBarMnemonics(QWidget* window, QMenuBar* bar);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QMenuBar> m_bar;
};
