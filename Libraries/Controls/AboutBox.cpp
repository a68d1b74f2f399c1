/*
 * Lays out an about box on a dialog the caller has made, from a table of texts in dialog units
 * plus icons and links placed by two small helpers. CreateAboutBoxControls must run first, since
 * ShowAboutBoxVersions finds its four texts by the ids assigned there; both calls need the same
 * ids. The link controls are returned without text or target for the caller to fill in.
 */
#include "AboutBox.h"

#include "DialogTemplate.h"
#include "HyperLink.h"
#include "WinStyles.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace Controls
{
namespace
{
constexpr QSize kAboutBoxSizeDu(249, 126);
} // namespace

AboutBoxLinks CreateAboutBoxControls(QDialog* dialog, const AboutBoxTemplate& ids, const QPixmap& programIcon,
                                     const QPixmap& softwareHouseIcon)
{
    using namespace WinStyle;
    // The units come from the dialog's font at this moment, so the font has to be set before the
    // call for the size and positions to match it.
    const CDialogUnits units(dialog->font());
    dialog->setFixedSize(units.ToPixels(kAboutBoxSizeDu));
    // Items with id -1 are fixed texts that are not looked up again. Names start at 40 and are 66
    // wide, so they end at 106, just short of the versions at 110.
    const DialogItem texts[] = {
        {"STATIC", -1, ids.programName, 40, 10, 66, 8, 0},
        {"STATIC", ids.programVersionId, "Version", 110, 10, 130, 8, 0},
        {"STATIC", -1, "Kernmodul", 40, 24, 66, 8, 0},
        {"STATIC", ids.coreVersionId, "Version", 110, 24, 130, 8, 0},
        {"STATIC", -1, "Programm DB", 40, 36, 66, 8, 0},
        {"STATIC", ids.programDbVersionId, "Version", 110, 36, 130, 8, 0},
        {"STATIC", -1, "Messstoff DB", 40, 48, 66, 8, 0},
        {"STATIC", ids.substanceDbVersionId, "Version", 110, 48, 130, 8, 0},
        {"STATIC", -1, "Programmierung:", 40, 78, 100, 8, 0},
        {"BUTTON", 1, "OK", 192, 105, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    };
    CreateDialogControls(dialog, texts);
    if (auto* ok = GetDlgItem<QPushButton>(dialog, 1))
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto icon = [&](const QPixmap& pixmap, const QRect& rect)
    {
        // The dialog is the parent and deletes the label with itself.
        auto* label = new QLabel(dialog);
        label->setPixmap(pixmap);
        PlaceControl(label, units.ToPixels(rect));
    };
    icon(programIcon, QRect(11, 10, 21, 20));
    icon(softwareHouseIcon, QRect(11, 76, 21, 20));
    auto link = [&](int id, const QRect& rect)
    {
        auto* control = new CHyperLink(dialog);
        Platform::SetControlId(control, id);
        PlaceControl(control, units.ToPixels(rect));
        return control;
    };
    AboutBoxLinks links;
    links.maker = link(ids.makerLinkId, QRect(40, 62, 200, 10));
    links.softwareHouse = link(ids.softwareHouseLinkId, QRect(40, 90, 200, 10));
    return links;
}

void ShowAboutBoxVersions(QDialog* dialog, const AboutBoxTemplate& ids, const QString& program,
                          const QString& core, const QString& programDb, const QString& substanceDb)
{
    const QString version = QStringLiteral("Version ");
    SetDlgItemText(dialog, ids.programVersionId, version + program);
    SetDlgItemText(dialog, ids.coreVersionId, version + core);
    SetDlgItemText(dialog, ids.programDbVersionId, version + programDb);
    SetDlgItemText(dialog, ids.substanceDbVersionId, version + substanceDb);
}
} // namespace Controls
