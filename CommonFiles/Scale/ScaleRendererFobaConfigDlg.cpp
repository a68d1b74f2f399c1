/*
 * Builds the settings page for the laser driven by automation and moves its values to and from the
 * m_fobaRenderer part of the program settings. The beam width joins the placement fields in
 * NumberFieldIds, ShowSettings and ReadSettings, and these three have to stay in step with the
 * control table.
 */
#include "ScaleRendererFobaConfigDlg.h"

#include "ProgramSettings.h"
#include "WinStyles.h"

using namespace WinStyle;
using Controls::DialogItem;

namespace
{
// clang-format off
const DialogItem kFobaConfigControls[] = {
    {"BUTTON", -1, "Breite des Laserstrahls", 184, 7, 120, 32, BS_GROUPBOX},
    {"CNumericEdit", CScaleRendererFobaConfigDlg::IDC_LASERWIDTH, nullptr, 191, 20, 50, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "1/100 mm", 245, 22, 40, 8, WS_GROUP},
};
// clang-format on
} // namespace

CScaleRendererFobaConfigDlg::CScaleRendererFobaConfigDlg(CProgramSettings* settings, QWidget* parent)
    : CScaleRendererConfigDlg(IDD, settings, parent)
{
    // The group box ends at 184 + 120 = 304, so a width of 311 leaves 7 dialog units on the right.
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(311, 166)));
    CreatePlacementControls();
    CreateControls(kFobaConfigControls);
}

CScaleRendererFobaConfigDlg::~CScaleRendererFobaConfigDlg() = default;

QList<int> CScaleRendererFobaConfigDlg::NumberFieldIds() const
{
    return {IDC_XOFFSET, IDC_YOFFSET, IDC_XSIZE, IDC_YSIZE, IDC_LASERWIDTH};
}

void CScaleRendererFobaConfigDlg::ShowSettings(const CProgramSettings& settings)
{
    const FobaRendererSettings& foba = settings.m_fobaRenderer;
    ShowPlacement(foba);
    SetNumber(IDC_LASERWIDTH, foba.LaserWidth);
}

QString CScaleRendererFobaConfigDlg::ReadSettings(CProgramSettings& settings)
{
    FobaRendererSettings& foba = settings.m_fobaRenderer;
    ReadPlacement(foba, true);
    // The number is checked before it is stored, so the settings receive the checked width and not
    // the raw entry.
    foba.LaserWidth = CheckedLaserWidth(GetNumber(IDC_LASERWIDTH));
    return QString();
}
