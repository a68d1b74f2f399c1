/*
 * Builds a small modal notice in code: BuildNoticeTemplate describes the window, its icon and its
 * OK button, and OnInitDialog adds the text area and fills it from NoticeText. The link address
 * and the resource ids have to be set beforehand, because the area receives its text once, when
 * the dialog is initialised.
 */
#include "UpdateNotifyDlg.h"

#include "DialogTemplate.h"
#include "HoverButton.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include "ControlId.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

using namespace WinStyle;

const char* const UpdateNotifyDefaultText =
    "<font size='12pt' face='Arial'>Das AutoUpdate ist deaktiviert.\nBitte halten Sie <b>$APP</b> auf dem aktuellsten "
    "Stand. Sie können auf der <a href='$URL'>PENLOVAR Webseite</a> die neueste Version herunterladen.</font>";

CUpdateNotifyDlg::CUpdateNotifyDlg(QWidget* parent) : CDynamicDialog(parent) { m_pParent = parent; }

CUpdateNotifyDlg::~CUpdateNotifyDlg() = default;

void CUpdateNotifyDlg::SetResourceIds(int dialogId, int textId, int programNameId)
{
    m_nDialogId = dialogId;
    m_nTextId = textId;
    m_nProgramNameId = programNameId;
}

void CUpdateNotifyDlg::BuildNoticeTemplate()
{
    Reset();
    m_dwStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    m_cx = 230;
    m_cy = 94;
    m_wPointSize = 8;
    m_wWeight = 400;
    m_strTypeface = QStringLiteral("MS Shell Dlg");
    m_strTitle = QStringLiteral("Update Hinweis");
    AddStatic(QRect(9, 25, 21, 20), IDC_NOTIFY_ICON, QString(), WS_CHILD | WS_VISIBLE | 0x3 /* SS_ICON */);
    AddDefButton(QRect(90, 73, 50, 14), 1, QStringLiteral("OK"), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
}

QString CUpdateNotifyDlg::NoticeText() const
{
    // An empty string or "?" counts as a missing table entry and falls back to the built-in text.
    QString text = GetAppString(m_nTextId);
    if (text.isEmpty() || text == QLatin1String("?"))
        text = QString::fromUtf8(UpdateNotifyDefaultText);
    QString program = GetAppString(m_nProgramNameId);
    if (program.isEmpty() || program == QLatin1String("?"))
        program = QStringLiteral("MIRENTOL");
    // The address goes in first, so a $APP inside it is replaced as well, while a $URL in the
    // program name stays.
    text.replace(QLatin1String("$URL"), m_strUrl);
    text.replace(QLatin1String("$APP"), program);
    return text;
}

bool CUpdateNotifyDlg::OnInitDialog()
{
    // Translation runs before the text area exists, so it cannot touch the notice, which
    // NoticeText takes from the string table itself.
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(m_nDialogId, this);
    if (auto* icon = Platform::FindControl<QLabel>(this, IDC_NOTIFY_ICON))
    {
        // The pixmap takes the style's message box icon size in pixels, independent of the label's
        // 21 x 20 dialog units.
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size, size));
    }
    // The text area: HTML with a link that opens with the desktop.
    m_pText = new CHoverButton(this);
    Platform::SetControlId(m_pText, IDC_NOTIFY_TEXT);
    Controls::PlaceControl(m_pText, Controls::CDialogUnits(font()).ToPixels(QRect(47, 7, 176, 60)));
    m_pText->SetText(NoticeText());
    m_pText->show();
    return true;
}

bool CUpdateNotifyDlg::CreateWindowOnly()
{
    BuildNoticeTemplate();
    return CreateFromTemplate(false);
}

int CUpdateNotifyDlg::DoModal()
{
    BuildNoticeTemplate();
    // A failed build returns -1 without running the dialog.
    if (!CreateFromTemplate(true))
        return -1;
    return CDynamicDialog::DoModal();
}
