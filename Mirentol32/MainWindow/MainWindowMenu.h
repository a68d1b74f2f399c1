// Menu 48, the main window's menu: "&Datei", "&Ansicht", "&Referenzskala" and "&Hilfe" with their
// commands (each action carries its command id as control id). The main window adds
// "&Externe Programme" and "&Funktionen" in front of "&Referenzskala" when it updates the menu.
#pragma once

class QMenuBar;
class QWidget;

namespace MainWindowMenu
{
QMenuBar* Create(QWidget* parent);
} // namespace MainWindowMenu
