/*
 * Fills the about box in one pass in its constructor: shared helpers create the controls and show
 * the version lines from one template of control ids, and the two links get their texts and
 * targets in between.
 */
#include "DastropeAboutDlg.h"

#include "DastropeApp.h"
#include "DastropeObjects.h"
#include "MainToolBar.h"
#include "Resource.h"

#include "AboutBox.h"
#include "HyperLink.h"
#include "PartnerEdition.h"
#include "SubstanceDb.h"
#include "WinAppEx.h"

using namespace Dastrope;

namespace
{
const Controls::AboutBoxTemplate kDastropeAboutTemplate = {
    "DASTROPE", IDC_ABOUT_VERSION, IDC_ABOUT_CORE, IDC_ABOUT_PROGRAM_DB,
    IDC_ABOUT_SUBSTANCE_DB, IDC_ABOUT_MAKER, IDC_ABOUT_SOFTWARE_HOUSE,
};
} // namespace

CDastropeAboutDlg::CDastropeAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info über DASTROPE"));
    const Controls::AboutBoxLinks links = Controls::CreateAboutBoxControls(
        this, kDastropeAboutTemplate, CMainToolBar::LoadIcon(IDR_MAINFRAME).pixmap(32, 35),
        CMainToolBar::LoadIcon(IDI_SOFTWARE_HOUSE).pixmap(32, 35));
    const bool partner = IsPartnerEdition();
    m_makerLink = links.maker;
    // The partner's name is a constant of the edition, while its address comes from the string
    // table like the maker's texts.
    m_makerLink->setText(partner ? QString::fromLatin1(kPartnerCompanyName) : GetAppString(IDS_ABOUT_MAKER_NAME));
    m_makerLink->SetTarget(GetAppString(partner ? IDS_ABOUT_PARTNER_ADDRESS : IDS_ABOUT_MAKER_ADDRESS));
    m_softwareHouseLink = links.softwareHouse;
    m_softwareHouseLink->setText(GetAppString(IDS_ABOUT_SOFTWARE_HOUSE_NAME));
    m_softwareHouseLink->SetTarget(GetAppString(IDS_ABOUT_SOFTWARE_HOUSE_ADDRESS));
    // Null when there is no application object or it is of another class; the three program
    // versions are then passed as empty strings, a missing substance database as "?".
    const CDastropeApp* app = GetDastropeApp();
    Controls::ShowAboutBoxVersions(this, kDastropeAboutTemplate, app ? app->GetFileVersion() : QString(),
                                   app ? app->m_strCoreVersion : QString(), app ? app->m_strDbVersion : QString(),
                                   g_substanceDb ? g_substanceDb->GetRevision() : QStringLiteral("?"));
    // Needs only the base class, so it runs even where app above is null.
    if (CWinAppEx* appEx = GetAppEx())
        appEx->TranslateDialog(IDD_ABOUTBOX, this);
}
