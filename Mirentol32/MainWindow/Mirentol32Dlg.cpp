#include "Mirentol32Dlg.h"

#include "Resource.h"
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
