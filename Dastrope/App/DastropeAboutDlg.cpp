#include "DastropeAboutDlg.h"

#include "DastropeApp.h"
#include "DastropeObjects.h"
#include "MainToolBar.h"
#include "Resource.h"

#include "DialogTemplate.h"
#include "HyperLink.h"
#include "PartnerEdition.h"
#include "SubstanceDb.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QLabel>
#include <QPushButton>

using namespace Dastrope;

CDastropeAboutDlg::CDastropeAboutDlg(QWidget* parent) : QDialog(parent)
{
    using namespace WinStyle;
    setWindowTitle(QStringLiteral("Info über DASTROPE"));
    const Controls::CDialogUnits units(font());
    setFixedSize(units.ToPixels(QSize(249, 126)));
    const Controls::DialogItem texts[] = {
        {"STATIC", -1, "DASTROPE", 40, 10, 66, 8, 0},
        {"STATIC", IDC_ABOUT_VERSION, "Version", 110, 10, 130, 8, 0},
        {"STATIC", -1, "Kernmodul", 40, 24, 66, 8, 0},
        {"STATIC", IDC_ABOUT_CORE, "Version", 110, 24, 130, 8, 0},
        {"STATIC", -1, "Programm DB", 40, 36, 66, 8, 0},
        {"STATIC", IDC_ABOUT_PROGRAM_DB, "Version", 110, 36, 130, 8, 0},
        {"STATIC", -1, "Messstoff DB", 40, 48, 66, 8, 0},
        {"STATIC", IDC_ABOUT_SUBSTANCE_DB, "Version", 110, 48, 130, 8, 0},
        {"STATIC", -1, "Programmierung:", 40, 78, 100, 8, 0},
        {"BUTTON", 1, "OK", 192, 105, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    };
    Controls::CreateDialogControls(this, texts);
    auto icon = [&](int id, const QRect& rect) {
        auto* label = new QLabel(this);
        label->setPixmap(CMainToolBar::LoadIcon(id).pixmap(32, 35));
        Controls::PlaceControl(label, units.ToPixels(rect));
    };
    icon(IDR_MAINFRAME, QRect(11, 10, 21, 20));
    icon(IDI_SOFTWARE_HOUSE, QRect(11, 76, 21, 20));
    auto link = [&](int id, const QRect& rect, const QString& text, const QString& target) {
        auto* control = new CHyperLink(this);
        Platform::SetControlId(control, id);
        Controls::PlaceControl(control, units.ToPixels(rect));
        control->setText(text);
        control->SetTarget(target);
        return control;
    };
    const bool partner = IsPartnerEdition();
    m_makerLink = link(IDC_ABOUT_MAKER, QRect(40, 62, 200, 10),
                       partner ? QString::fromLatin1(kPartnerCompanyName) : GetAppString(IDS_ABOUT_MAKER_NAME),
                       GetAppString(partner ? IDS_ABOUT_PARTNER_ADDRESS : IDS_ABOUT_MAKER_ADDRESS));
    m_softwareHouseLink = link(IDC_ABOUT_SOFTWARE_HOUSE, QRect(40, 90, 200, 10), GetAppString(IDS_ABOUT_SOFTWARE_HOUSE_NAME),
                               GetAppString(IDS_ABOUT_SOFTWARE_HOUSE_ADDRESS));
    const CDastropeApp* app = GetDastropeApp();
    auto setText = [this](int id, const QString& text) {
        if (auto* label = Controls::GetDlgItem<QLabel>(this, id))
            label->setText(text);
    };
    setText(IDC_ABOUT_VERSION, QStringLiteral("Version ") + (app ? app->GetFileVersion() : QString()));
    setText(IDC_ABOUT_CORE, QStringLiteral("Version ") + (app ? app->m_strCoreVersion : QString()));
    setText(IDC_ABOUT_PROGRAM_DB, QStringLiteral("Version ") + (app ? app->m_strDbVersion : QString()));
    setText(IDC_ABOUT_SUBSTANCE_DB,
            QStringLiteral("Version ") + (g_substanceDb ? g_substanceDb->GetRevision() : QStringLiteral("?")));
    if (auto* ok = Controls::GetDlgItem<QPushButton>(this, 1))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (CWinAppEx* appEx = GetAppEx())
        appEx->TranslateDialog(IDD_ABOUTBOX, this);
}
