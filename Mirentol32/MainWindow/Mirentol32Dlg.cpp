#include "Mirentol32Dlg.h"

#include "Resource.h"
#include "Mirentol32App.h"
#include "ProcessObjects.h"
#include "ProgramSettings.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "WinStyles.h"


CMirentol32Dlg::CMirentol32Dlg(QWidget* parent) : CDynamicDialog(parent)
{
    using namespace WinStyle;
    m_dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;
    m_cx = 560;
    m_cy = 340;
    m_strTitle = GetAppEx() ? GetAppEx()->GetString(IDS_PROGRAM_NAME) : QStringLiteral("MIRENTOL");
    m_strTypeface = QStringLiteral("MS Shell Dlg");
    m_wPointSize = 8;
    m_wWeight = 400;
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    CreateFromTemplate(true);
}

CMirentol32Dlg::~CMirentol32Dlg() = default;

int CMirentol32Dlg::UpdateMenuState(int mayRead, int mayWrite)
{
    // The menu joins this window with its commands.
    (void)mayRead;
    (void)mayWrite;
    return 0;
}

void CMirentol32Dlg::UpdatePageData(int toControls, CDialogPage* page)
{
    (void)toControls;
    (void)page;
}

void CMirentol32Dlg::BroadcastToPages(UINT message, int post)
{
    (void)message;
    (void)post;
}

void CMirentol32Dlg::RefreshPages(UINT message) { BroadcastToPages(message, 0); }

void CMirentol32Dlg::UpdateTitle(const QString& path)
{
    const QString name = GetAppEx() ? GetAppEx()->GetString(IDS_PROGRAM_NAME) : QStringLiteral("MIRENTOL");
    setWindowTitle(path.isEmpty() ? name : name + QStringLiteral(" - ") + path);
}

void CMirentol32Dlg::OpenDocumentFile(const QString& path)
{
    if (!g_data)
        return;
    QString why;
    if (!g_data->ReadXml(path, &why))
        g_data->NewDocument(g_settings && g_settings->m_general.ConvertUnitLabels);
    if (CMirentol32App* app = GetMirentol32App())
    {
        app->m_strLastVkNo = g_data->m_Commission.VkNo;
        app->m_nLastPositionNo = g_data->m_Commission.PositionNo;
    }
    UpdateTitle(path);
}

void CMirentol32Dlg::ResetPagesForNewDocument() {}

void CMirentol32Dlg::ActivateOrderPage() {}

void CMirentol32Dlg::ActivateDevicePage() {}
