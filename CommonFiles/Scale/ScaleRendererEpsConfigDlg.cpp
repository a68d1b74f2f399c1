/*
 * Builds the EPS settings page and moves its values between the dialog fields and the
 * m_epsRenderer part of the program settings. The constructor sizes the page, then adds the
 * placement controls and the page's own table of controls. ShowSettings and ReadSettings mirror
 * each other field by field, so a further setting needs a control in the table and a line in both
 * methods.
 */
#include "ScaleRendererEpsConfigDlg.h"

#include "ProgramSettings.h"
#include "WinStyles.h"

using namespace WinStyle;
using Controls::DialogItem;

namespace
{
// clang-format off
const DialogItem kEpsConfigControls[] = {
    {"BUTTON", -1, "Standard Dateiname", 184, 7, 200, 66, BS_GROUPBOX, Controls::TOP_LEFT, Controls::TOP_RIGHT},
    {"EDIT", CScaleRendererEpsConfigDlg::IDC_FILENAME, nullptr, 191, 20, 186, 12, WS_BORDER | WS_TABSTOP,
     Controls::TOP_LEFT, Controls::TOP_RIGHT},
    {"STATIC", -1, "Die Variablen [PA], [VK], [POS] und [NR] werden aus dem aktuellen Auftrag ersetzt.", 191, 37,
     186, 30, WS_GROUP, Controls::TOP_LEFT, Controls::TOP_RIGHT},
    {"BUTTON", CScaleRendererEpsConfigDlg::IDC_ALWAYS_SHOW_SAVE_DIALOG, "immer den Speichern-Dialog anzeigen", 184, 79,
     200, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
};
// clang-format on
} // namespace

CScaleRendererEpsConfigDlg::CScaleRendererEpsConfigDlg(CProgramSettings* settings, QWidget* parent)
    : CScaleRendererConfigDlg(IDD, settings, parent)
{
    // Dialog units follow the page's font. The group box ends at 184 + 200 = 384, so a width of
    // 391 leaves 7 units on the right.
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(391, 166)));
    CreatePlacementControls();
    CreateControls(kEpsConfigControls);
}

CScaleRendererEpsConfigDlg::~CScaleRendererEpsConfigDlg() = default;

QList<int> CScaleRendererEpsConfigDlg::NumberFieldIds() const
{
    // The file name is free text, so its id stays out of this list.
    return {IDC_XOFFSET, IDC_YOFFSET, IDC_XSIZE, IDC_YSIZE};
}

void CScaleRendererEpsConfigDlg::ShowSettings(const CProgramSettings& settings)
{
    const EpsRendererSettings& eps = settings.m_epsRenderer;
    ShowPlacement(eps);
    SetText(IDC_FILENAME, eps.FileName);
    SetCheck(IDC_ALWAYS_SHOW_SAVE_DIALOG, eps.AlwaysShowSaveDialog);
}

QString CScaleRendererEpsConfigDlg::ReadSettings(CProgramSettings& settings)
{
    EpsRendererSettings& eps = settings.m_epsRenderer;
    ReadPlacement(eps, true);
    eps.FileName = GetText(IDC_FILENAME);
    eps.AlwaysShowSaveDialog = IsChecked(IDC_ALWAYS_SHOW_SAVE_DIALOG);
    return QString();
}
