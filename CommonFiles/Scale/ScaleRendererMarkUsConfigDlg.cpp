/*
 * Builds the settings page of the laser controller and moves its values between the controls and
 * settings.m_markusRenderer. The constructor creates the placement controls and then those of the
 * table. ShowSettings and ReadSettings mirror each other over the same fields, so a new field
 * needs a control in the table and a line in both. The address and the folders are stored as
 * typed, while the beam width is checked.
 */
#include "ScaleRendererMarkUsConfigDlg.h"

#include "ProgramSettings.h"
#include "WinStyles.h"

using namespace WinStyle;
using Controls::DialogItem;
using Controls::TOP_LEFT;
using Controls::TOP_RIGHT;

namespace
{
// clang-format off
const DialogItem kMarkUsConfigControls[] = {
    {"BUTTON", -1, "Breite des Laserstrahls", 184, 7, 200, 32, BS_GROUPBOX, TOP_LEFT, TOP_RIGHT},
    {"CNumericEdit", CScaleRendererMarkUsConfigDlg::IDC_LASERWIDTH, nullptr, 191, 20, 50, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "1/100 mm", 245, 22, 40, 8, WS_GROUP},
    {"STATIC", -1, "Adresse des Lasers:", 184, 45, 200, 8, WS_GROUP},
    {"EDIT", CScaleRendererMarkUsConfigDlg::IDC_LASERADDRESS, nullptr, 184, 55, 200, 12, WS_BORDER | WS_TABSTOP,
     TOP_LEFT, TOP_RIGHT},
    {"STATIC", -1, "Pfad zu Vorlagen:", 184, 71, 200, 8, WS_GROUP},
    {"EDIT", CScaleRendererMarkUsConfigDlg::IDC_TEMPLATEPATH, nullptr, 184, 81, 200, 12, WS_BORDER | WS_TABSTOP,
     TOP_LEFT, TOP_RIGHT},
    {"STATIC", -1, "Pfad zum Speichern:", 184, 97, 200, 8, WS_GROUP},
    {"EDIT", CScaleRendererMarkUsConfigDlg::IDC_SAVEPATH, nullptr, 184, 107, 200, 12, WS_BORDER | WS_TABSTOP,
     TOP_LEFT, TOP_RIGHT},
    {"STATIC", -1, "Pfad auf dem Laser zum Laden:", 184, 123, 200, 8, WS_GROUP},
    {"EDIT", CScaleRendererMarkUsConfigDlg::IDC_LOADPATH, nullptr, 184, 133, 200, 12, WS_BORDER | WS_TABSTOP,
     TOP_LEFT, TOP_RIGHT},
    {"BUTTON", CScaleRendererMarkUsConfigDlg::IDC_DELETEFILEAFTERJOB, "Auftragsdatei nach dem Lasern löschen", 184,
     150, 200, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
};
// clang-format on
} // namespace

CScaleRendererMarkUsConfigDlg::CScaleRendererMarkUsConfigDlg(CProgramSettings* settings, QWidget* parent)
    : CScaleRendererConfigDlg(IDD, settings, parent)
{
    // Dialog units are converted with the page's font, so the size follows it. The table's
    // controls start at 184 and are at most 200 wide, which ends at 384 and leaves 7 units to the
    // right edge; the check box ends at 160 of 166.
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(391, 166)));
    CreatePlacementControls();
    CreateControls(kMarkUsConfigControls);
}

CScaleRendererMarkUsConfigDlg::~CScaleRendererMarkUsConfigDlg() = default;

QList<int> CScaleRendererMarkUsConfigDlg::NumberFieldIds() const
{
    // The address and the three folders are left out because they are read as texts.
    return {IDC_XOFFSET, IDC_YOFFSET, IDC_XSIZE, IDC_YSIZE, IDC_LASERWIDTH};
}

void CScaleRendererMarkUsConfigDlg::ShowSettings(const CProgramSettings& settings)
{
    const MarkusRendererSettings& markus = settings.m_markusRenderer;
    ShowPlacement(markus);
    SetNumber(IDC_LASERWIDTH, markus.LaserWidth);
    SetText(IDC_LASERADDRESS, markus.LaserAddress);
    SetText(IDC_TEMPLATEPATH, markus.TemplatePath);
    SetText(IDC_SAVEPATH, markus.SavePath);
    SetText(IDC_LOADPATH, markus.LoadPath);
    SetCheck(IDC_DELETEFILEAFTERJOB, markus.DeleteFileAfterJob);
}

QString CScaleRendererMarkUsConfigDlg::ReadSettings(CProgramSettings& settings)
{
    MarkusRendererSettings& markus = settings.m_markusRenderer;
    ReadPlacement(markus, true);
    // For example 0 and 250 are both stored as 8, while 1 and 100 are kept.
    markus.LaserWidth = CheckedLaserWidth(GetNumber(IDC_LASERWIDTH));
    markus.LaserAddress = GetText(IDC_LASERADDRESS);
    markus.TemplatePath = GetText(IDC_TEMPLATEPATH);
    markus.SavePath = GetText(IDC_SAVEPATH);
    markus.LoadPath = GetText(IDC_LOADPATH);
    markus.DeleteFileAfterJob = IsChecked(IDC_DELETEFILEAFTERJOB);
    // An empty text means no warning, even when the beam width was replaced.
    return QString();
}
