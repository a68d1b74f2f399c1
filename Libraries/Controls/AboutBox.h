// The about box both programs show (249 x 126 dialog units): the program's icon and name beside its
// version, the versions of the core, the program database and the substance database below, the
// maker's link, the software house's icon, its link, and "OK". Each program gives the name and the
// ids of its template, its icons and the texts; the layout is the same for both.
#pragma once

#include <QString>

class CHyperLink;
class QDialog;
class QPixmap;

namespace Controls
{
// The program's part of the template: its name as shown beside its version, and the ids of the
// four version texts and the two links.
struct AboutBoxTemplate
{
    const char* programName;
    int programVersionId;
    int coreVersionId;
    int programDbVersionId;
    int substanceDbVersionId;
    int makerLinkId;
    int softwareHouseLinkId;
};

// The two links of an about box: their texts and targets are the program's.
struct AboutBoxLinks
{
    CHyperLink* maker = nullptr;
    CHyperLink* softwareHouse = nullptr;
};

// Gives the dialog the box's fixed size in dialog units of its font and creates the controls in
// their tab order (the texts and "OK", which accepts the dialog, then the two icons and the two
// links). The version texts read "Version" until ShowAboutBoxVersions.
AboutBoxLinks CreateAboutBoxControls(QDialog* dialog, const AboutBoxTemplate& ids, const QPixmap& programIcon,
                                     const QPixmap& softwareHouseIcon);

// "Version " and each version in its text.
void ShowAboutBoxVersions(QDialog* dialog, const AboutBoxTemplate& ids, const QString& program,
                          const QString& core, const QString& programDb, const QString& substanceDb);
} // namespace Controls
