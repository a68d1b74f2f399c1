#include "MainWindowMenu.h"

#include "ControlId.h"
#include "WinAppEx.h"

#include <QMenu>
#include <QMenuBar>

namespace
{
// One entry of the menu template: a command (id above 0), a separator (id 0, no text) or the
// start (id -1) and end (id -2) of a popup.
struct MainMenuItem
{
    int id;
    // The text's string id (translated by the language library) and the German text of the
    // template, which stands when the string table lacks the id.
    int textId;
    const char* text;
    bool checked = false;
};
constexpr int kMainMenuPopup = -1;
constexpr int kMainMenuEnd = -2;

const MainMenuItem kMainMenuTemplate[] = {
    {kMainMenuPopup, 4420, "&Datei"},
    {57600, 4421, "&Neu"},
    {57601, 4422, "XML-Datei &Öffnen"},
    {57603, 4423, "XML-Datei &Speichern"},
    {0, 0, nullptr},
    {32770, 4424, "Aus Datenbank &Lesen"},
    {32771, 4425, "In &Datenbank Speichern"},
    {32801, 4426, "&Neuer Auftrag aus Bestehendem"},
    {kMainMenuPopup, 4428, "Datenbank &Zusatzfunktionen"},
    {32783, 4427, "Datensatz löschen"},
    {32810, 4429, "Datenbank-Skript ausführen"},
    {kMainMenuEnd, 0, nullptr},
    {0, 0, nullptr},
    {57606, 4430, "Drucker &einrichten"},
    {32781, 4431, "&Drucken"},
    {32795, 4432, "Se&riendruck"},
    {32807, 4433, "&Umrechnung Seriendruck"},
    {32785, 4434, "&Kalibrierprotokoll drucken"},
    {0, 0, nullptr},
    {32806, 4435, "Als &anderer Benutzer anmelden"},
    {0, 0, nullptr},
    {57665, 4436, "&Beenden"},
    {kMainMenuEnd, 0, nullptr},
    {kMainMenuPopup, 4437, "&Ansicht"},
    {32778, 4438, "&Navigationsleiste", true},
    {32776, 4439, "&Statusleiste", true},
    {kMainMenuEnd, 0, nullptr},
    {kMainMenuPopup, 4440, "&Referenzskala"},
    {32793, 4441, "&Skale umrechnen"},
    {32790, 4442, "Skale && &Transmiter umrechnen"},
    {kMainMenuEnd, 0, nullptr},
    {kMainMenuPopup, 4443, "&Hilfe"},
    {32768, 4444, "&Hilfe"},
    {0, 0, nullptr},
    {32799, 4445, "&Update Webseite"},
    {32797, 4446, "&Email Support"},
    {0, 0, nullptr},
    {57664, 4447, "&Info über MIRENTOL"},
    {kMainMenuEnd, 0, nullptr},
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
        QString text = QString::fromUtf8(item.text ? item.text : "");
        if (item.textId && GetAppEx())
            if (const QString translated = GetAppEx()->GetString(item.textId); translated != QLatin1String("?"))
                text = translated;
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
