/*
 * Builds the about box and fills in the versions and links that it shows. The constructor creates
 * the controls from one template, writes the link texts, has the application translate the dialog
 * and then calls OnInitDialog itself. That method takes the versions from the program file, the
 * application object and the substance database, and picks the maker's or the partner firm's link.
 */
#include "AboutDlg.h"

#include "MainWindowIcons.h"
#include "Mirentol32App.h"
#include "PartnerEdition.h"
#include "ProcessObjects.h"

#include "AboutBox.h"
#include "HyperLink.h"
#include "SubstanceDb.h"
#include "WinAppEx.h"

namespace
{
// Texts of the string table: the firms' names and web addresses.
constexpr int IDS_ABOUT_MAKER_NAME = 4401;
constexpr int IDS_ABOUT_MAKER_ADDRESS = 4402;
constexpr int IDS_ABOUT_PARTNER_ADDRESS = 4403;
constexpr int IDS_ABOUT_SOFTWARE_HOUSE_NAME = 4404;
constexpr int IDS_ABOUT_SOFTWARE_HOUSE_ADDRESS = 4405;

const Controls::AboutBoxTemplate kAboutTemplate = {
    "MIRENTOL",
    CAboutDlg::IDC_PROGRAM_VERSION,
    CAboutDlg::IDC_CORE_VERSION,
    CAboutDlg::IDC_PROGRAM_DB_VERSION,
    CAboutDlg::IDC_SUBSTANCE_DB_VERSION,
    CAboutDlg::IDC_MAKER_LINK,
    CAboutDlg::IDC_SOFTWARE_HOUSE_LINK,
};

// Empty without an application object, so the dialog can still be built, with blank link texts.
QString AboutText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info über MIRENTOL"));
    // Dialog 2 is laid out in "MS Shell Dlg" 8.
    QFont templateFont = font();
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    setFont(templateFont);
    const Controls::AboutBoxLinks links = Controls::CreateAboutBoxControls(
        this, kAboutTemplate, MainWindowIcons::Icon(MainWindowIcons::IDI_PROGRAM).pixmap(32, 32),
        MainWindowIcons::Icon(MainWindowIcons::IDI_SOFTWARE_HOUSE).pixmap(32, 32));
    m_makerLink = links.maker;
    m_makerLink->setText(AboutText(IDS_ABOUT_MAKER_NAME));
    m_softwareHouseLink = links.softwareHouse;
    m_softwareHouseLink->setText(AboutText(IDS_ABOUT_SOFTWARE_HOUSE_NAME));
    if (GetAppEx())
        GetAppEx()->TranslateDialog(IDD, this);
    // Has to come last: it uses both link pointers, and in the partner edition its link text
    // replaces the maker's name set above.
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    int major = 0, minor = 0, build = 0, revision = 0;
    GetFileVersionParts(GetExePath(), major, minor, build, revision);
    const QString programVersion = QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(build).arg(revision);
    m_strVersion = QStringLiteral("Version ") + programVersion;
    const CMirentol32App* app = GetMirentol32App();
    Controls::ShowAboutBoxVersions(this, kAboutTemplate, programVersion, app ? app->m_strCoreVersion : QString(),
                                   app ? app->m_strDbVersion : QString(),
                                   g_substanceDb ? g_substanceDb->GetRevision() : QString());

    // The partner edition changes target and text together; the other branch needs the target
    // only, as the constructor has set the maker's name.
    if (app && app->m_bPartnerEdition)
    {
        m_makerLink->SetTarget(AboutText(IDS_ABOUT_PARTNER_ADDRESS));
        m_makerLink->setText(QString::fromUtf8(kPartnerCompanyName));
    }
    else
    {
        m_makerLink->SetTarget(AboutText(IDS_ABOUT_MAKER_ADDRESS));
    }
    m_softwareHouseLink->SetTarget(AboutText(IDS_ABOUT_SOFTWARE_HOUSE_ADDRESS));
    return true;
}
