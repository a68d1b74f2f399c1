/*
 * Builds the offset page and copies the two zero-point offsets between its number fields and the
 * renderer's settings, ShowSettings going one way and ReadSettings the other.
 */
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

void CScaleRendererGdiConfigDlg::ShowSettings(const CProgramSettings& settings)
{
    SetNumber(IDC_XOFFSET, settings.m_gdiRenderer.XOffset);
    SetNumber(IDC_YOFFSET, settings.m_gdiRenderer.YOffset);
}

QString CScaleRendererGdiConfigDlg::ReadSettings(CProgramSettings& settings)
{
    settings.m_gdiRenderer.XOffset = GetNumber(IDC_XOFFSET);
    settings.m_gdiRenderer.YOffset = GetNumber(IDC_YOFFSET);
    // An empty text means there is nothing to report; the HP-GL page returns its dropped rows
    // here.
    return QString();
}
