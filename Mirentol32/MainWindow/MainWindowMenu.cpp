#include "MainWindowMenu.h"

#include "ControlId.h"

#include <QMenu>
#include <QMenuBar>

namespace
{
// One entry of the menu template: a command (id above 0), a separator (id 0, no text) or the
// start (id -1) and end (id -2) of a popup.
struct MainMenuItem
{
    int id;
    const char* text;
    bool checked = false;
};
constexpr int kMainMenuPopup = -1;
constexpr int kMainMenuEnd = -2;

const MainMenuItem kMainMenuTemplate[] = {
    {kMainMenuPopup, "&Datei"},
    {57600, "&Neu"},
    {57601, "XML-Datei &Öffnen"},
    {57603, "XML-Datei &Speichern"},
    {0, nullptr},
    {32770, "Aus Datenbank &Lesen"},
    {32771, "In &Datenbank Speichern"},
    {32801, "&Neuer Auftrag aus Bestehendem"},
    {32783, "Datensatz löschen"},
    {kMainMenuPopup, "Datenbank &Zusatzfunktionen"},
    {32810, "Datenbank-Skript ausführen"},
    {kMainMenuEnd, nullptr},
    {0, nullptr},
    {57606, "Drucker &einrichten"},
    {32781, "&Drucken"},
    {32795, "Se&riendruck"},
    {32807, "&Umrechnung Seriendruck"},
    {32785, "&Kalibrierprotokoll drucken"},
    {0, nullptr},
    {32806, "Als &anderer Benutzer anmelden"},
    {0, nullptr},
    {57665, "&Beenden"},
    {kMainMenuEnd, nullptr},
    {kMainMenuPopup, "&Ansicht"},
    {32778, "&Navigationsleiste", true},
    {32776, "&Statusleiste", true},
    {kMainMenuEnd, nullptr},
    {kMainMenuPopup, "&Referenzskala"},
    {32793, "&Skale umrechnen"},
    {32790, "Skale && &Transmiter umrechnen"},
    {kMainMenuEnd, nullptr},
    {kMainMenuPopup, "&Hilfe"},
    {32768, "&Hilfe"},
    {0, nullptr},
    {32799, "&Update Webseite"},
    {32797, "&Email Support"},
    {0, nullptr},
    {57664, "&Info über MIRENTOL"},
    {kMainMenuEnd, nullptr},
};
} // namespace

namespace MainWindowMenu
{
QMenuBar* Create(QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    // Qt's own "&&" stands for one "&", as in the template's texts.
    QList<QMenu*> open;
    for (const MainMenuItem& item : kMainMenuTemplate)
    {
        const QString text = QString::fromUtf8(item.text ? item.text : "");
        if (item.id == kMainMenuPopup)
        {
            QMenu* menu = open.isEmpty() ? bar->addMenu(text) : open.last()->addMenu(text);
            open.append(menu);
        }
        else if (item.id == kMainMenuEnd)
        {
            open.removeLast();
        }
        else if (item.id == 0)
        {
            open.last()->addSeparator();
        }
        else
        {
            QAction* action = open.last()->addAction(text);
            Platform::SetControlId(action, item.id);
            if (item.checked)
            {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
    return bar;
}
} // namespace MainWindowMenu
