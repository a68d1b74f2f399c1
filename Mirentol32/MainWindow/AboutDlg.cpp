#include "AboutDlg.h"

#include "MainWindowIcons.h"
#include "Mirentol32App.h"
#include "PartnerEdition.h"
#include "ProcessObjects.h"

#include "DialogTemplate.h"
#include "HyperLink.h"
#include "SubstanceDb.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QLabel>
#include <QPushButton>

namespace
{
using namespace WinStyle;

// Texts of the string table: the firms' names and web addresses.
constexpr int IDS_ABOUT_MAKER_NAME = 4401;
constexpr int IDS_ABOUT_MAKER_ADDRESS = 4402;
constexpr int IDS_ABOUT_PARTNER_ADDRESS = 4403;
constexpr int IDS_ABOUT_SOFTWARE_HOUSE_NAME = 4404;
constexpr int IDS_ABOUT_SOFTWARE_HOUSE_ADDRESS = 4405;

// Dialog 2: 249 x 126 dialog units, "MS Shell Dlg" 8.
constexpr int kAboutWidthDu = 249;
constexpr int kAboutHeightDu = 126;

QString AboutText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info über MIRENTOL"));
    QFont templateFont = font();
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    setFont(templateFont);
    const Controls::CDialogUnits units(templateFont);
    setFixedSize(units.ToPixels(QSize(kAboutWidthDu, kAboutHeightDu)));

    auto icon = [&](int id, const QRect& rect) {
        auto* label = new QLabel(this);
        label->setPixmap(MainWindowIcons::Icon(id).pixmap(32, 32));
        Controls::PlaceControl(label, units.ToPixels(rect));
    };
    auto link = [&](int id, const QRect& rect) {
        auto* control = new CHyperLink(this);
        Platform::SetControlId(control, id);
        Controls::PlaceControl(control, units.ToPixels(rect));
        return control;
    };
    const Controls::DialogItem texts[] = {
        {"STATIC", -1, "MIRENTOL", 40, 10, 66, 8, 0},
        {"STATIC", IDC_PROGRAM_VERSION, "Version", 110, 10, 130, 8, 0},
        {"STATIC", -1, "Kernmodul", 40, 24, 66, 8, 0},
        {"STATIC", IDC_CORE_VERSION, "Version", 110, 24, 130, 8, 0},
        {"STATIC", -1, "Programm DB", 40, 36, 66, 8, 0},
        {"STATIC", IDC_PROGRAM_DB_VERSION, "Version", 110, 36, 130, 8, 0},
        {"STATIC", -1, "Messstoff DB", 40, 48, 66, 8, 0},
        {"STATIC", IDC_SUBSTANCE_DB_VERSION, "Version", 110, 48, 130, 8, 0},
        {"STATIC", -1, "Programmierung:", 40, 78, 100, 8, 0},
        {"BUTTON", 1, "OK", 192, 105, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    };
    Controls::CreateDialogControls(this, texts);
    icon(MainWindowIcons::IDI_PROGRAM, QRect(11, 10, 21, 20));
    icon(MainWindowIcons::IDI_SOFTWARE_HOUSE, QRect(11, 76, 21, 20));
    m_makerLink = link(IDC_MAKER_LINK, QRect(40, 62, 200, 10));
    m_makerLink->setText(AboutText(IDS_ABOUT_MAKER_NAME));
    m_softwareHouseLink = link(IDC_SOFTWARE_HOUSE_LINK, QRect(40, 90, 200, 10));
    m_softwareHouseLink->setText(AboutText(IDS_ABOUT_SOFTWARE_HOUSE_NAME));
    if (auto* ok = Controls::GetDlgItem<QPushButton>(this, 1))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (GetAppEx())
        GetAppEx()->TranslateDialog(IDD, this);
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    int major = 0, minor = 0, build = 0, revision = 0;
    GetFileVersionParts(GetExePath(), major, minor, build, revision);
    m_strVersion = QStringLiteral("Version %1.%2.%3.%4").arg(major).arg(minor).arg(build).arg(revision);
    Controls::SetDlgItemText(this, IDC_PROGRAM_VERSION, m_strVersion);

    const CMirentol32App* app = GetMirentol32App();
    const QString version = QStringLiteral("Version ");
    Controls::SetDlgItemText(this, IDC_CORE_VERSION, version + (app ? app->m_strCoreVersion : QString()));
    Controls::SetDlgItemText(this, IDC_PROGRAM_DB_VERSION, version + (app ? app->m_strDbVersion : QString()));
    Controls::SetDlgItemText(this, IDC_SUBSTANCE_DB_VERSION,
                             version + (g_substanceDb ? g_substanceDb->GetRevision() : QString()));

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
