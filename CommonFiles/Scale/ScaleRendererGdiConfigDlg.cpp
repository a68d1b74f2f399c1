#include "ScaleRendererGdiConfigDlg.h"

#include "ProgramSettings.h"

CScaleRendererGdiConfigDlg::CScaleRendererGdiConfigDlg(CProgramSettings* settings, QWidget* parent)
    : CScaleRendererConfigDlg(IDD, settings, parent)
{
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(184, 60)));
    CreateOffsetControls();
}

CScaleRendererGdiConfigDlg::~CScaleRendererGdiConfigDlg() = default;

QList<int> CScaleRendererGdiConfigDlg::NumberFieldIds() const
{
    return {IDC_XOFFSET, IDC_YOFFSET};
}

int CScaleRendererGdiConfigDlg::setData()
{
    if (!LoadSettings())
        return 1;
    SetNumber(IDC_XOFFSET, m_settings->m_gdiRenderer.XOffset);
    SetNumber(IDC_YOFFSET, m_settings->m_gdiRenderer.YOffset);
    return 1;
}

int CScaleRendererGdiConfigDlg::getData()
{
    if (!m_settings)
        return 1;
    m_settings->m_gdiRenderer.XOffset = GetNumber(IDC_XOFFSET);
    m_settings->m_gdiRenderer.YOffset = GetNumber(IDC_YOFFSET);
    SaveSettings();
    return 1;
}
