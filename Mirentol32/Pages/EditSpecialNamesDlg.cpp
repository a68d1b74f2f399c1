/*
 * Edits the free names of special entries in a device choice. One table ties each edit to the id
 * and name fields it stands for, and both steps walk it: OnInitDialog shows the name and unlocks
 * the edit where the id equals the row's special key, and OnOK writes the texts back.
 * m_pDeviceData has to be set before the dialog initialises; without it the edits stay empty and
 * locked, and OK stores nothing.
 */
#include "EditSpecialNamesDlg.h"

#include "DeviceCatalogue.h"
#include "TqsRecords.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Controls;
using namespace WinStyle;

namespace
{
// The seven rows: edit id, the id and name fields of the device choice, the special key.
struct SpecialNameRow
{
    // Must match an edit id in the dialog template below, which repeats these numbers.
    int edit;
    // Pointers to members, so one loop can reach a different field of the same DeviceData on each
    // pass.
    int DeviceData::*id;
    QString DeviceData::*name;
    int special;
};
const SpecialNameRow kSpecialNameRows[] = {
    {363, &DeviceData::DeviceTypeId, &DeviceData::DeviceTypeName, DeviceCatalogue::kSpecialKey},
    {329, &DeviceData::ConeSize, &DeviceData::ConeSizeName, DeviceCatalogue::kSpecialKey},
    {328, &DeviceData::ConeId, &DeviceData::ConeName, DeviceCatalogue::kSpecialShapeKey},
    {358, &DeviceData::FloatId, &DeviceData::FloatName, DeviceCatalogue::kSpecialShapeKey},
    {357, &DeviceData::FloatMaterialId, &DeviceData::FloatMaterialName, DeviceCatalogue::kSpecialKey},
    {351, &DeviceData::IndicatorId, &DeviceData::IndicatorName, DeviceCatalogue::kSpecialKey},
    {470, &DeviceData::OutputSignalId, &DeviceData::OutputSignalName, DeviceCatalogue::kSpecialKey},
};
// Holds no read-only style: OnInitDialog decides that for each row.
constexpr uint32_t kSpecialNameEdit = WS_TABSTOP | WS_BORDER;
// clang-format off
const DialogItem kEditSpecialNamesTemplate[] = {
    {"STATIC", -1, "Gerätetyp", 7, 9, 90, 8, 0},
    {"EDIT", 363, nullptr, 100, 7, 150, 12, kSpecialNameEdit},
    {"STATIC", -1, "Konusgröße", 7, 25, 90, 8, 0},
    {"EDIT", 329, nullptr, 100, 23, 150, 12, kSpecialNameEdit},
    {"STATIC", -1, "Konus", 7, 41, 90, 8, 0},
    {"EDIT", 328, nullptr, 100, 39, 150, 12, kSpecialNameEdit},
    {"STATIC", -1, "Schwebekörperform", 7, 57, 90, 8, 0},
    {"EDIT", 358, nullptr, 100, 55, 150, 12, kSpecialNameEdit},
    {"STATIC", -1, "Schwebekörperwerkstoff", 7, 73, 90, 8, 0},
    {"EDIT", 357, nullptr, 100, 71, 150, 12, kSpecialNameEdit},
    {"STATIC", -1, "Anzeigetyp", 7, 89, 90, 8, 0},
    {"EDIT", 351, nullptr, 100, 87, 150, 12, kSpecialNameEdit},
    {"STATIC", -1, "Transmitter", 7, 105, 90, 8, 0},
    {"EDIT", 470, nullptr, 100, 103, 150, 12, kSpecialNameEdit},
    {"BUTTON", IDOK, "OK", 145, 124, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", IDCANCEL, "Abbrechen", 200, 124, 50, 14, WS_TABSTOP},
};
// clang-format on
const QSize kEditSpecialNamesSize(257, 145);
} // namespace

CEditSpecialNamesDlg::CEditSpecialNamesDlg(QWidget* parent) : CScrollableDialog(IDD, parent)
{
    QFont templateFont = font();
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    setFont(templateFont);
    setWindowTitle(QStringLiteral("'Spezial' Texte bearbeiten"));
    // Sizes in dialog units depend on the font, so it is set before this.
    resize(CDialogUnits(font()).ToPixels(kEditSpecialNamesSize));
    CreateControls(kEditSpecialNamesTemplate);
    if (auto* ok = GetDlgItem<QPushButton>(this, IDOK))
    {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    }
    if (auto* cancel = GetDlgItem<QPushButton>(this, IDCANCEL))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CEditSpecialNamesDlg::~CEditSpecialNamesDlg() = default;

bool CEditSpecialNamesDlg::OnInitDialog()
{
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    for (const SpecialNameRow& row : kSpecialNameRows)
        if (auto* edit = GetDlgItem<QLineEdit>(this, row.edit))
        {
            // With the cone id at 65533 the row shows ConeName and can be edited; with the id at
            // 12 it is empty and locked.
            const bool special = m_pDeviceData && m_pDeviceData->*row.id == row.special;
            edit->setText(special ? m_pDeviceData->*row.name : QString());
            edit->setReadOnly(!special);
        }
    return true;
}

void CEditSpecialNamesDlg::OnOK()
{
    // Every row is stored, the locked ones too; their edits are empty, so those names become
    // empty.
    if (m_pDeviceData)
        for (const SpecialNameRow& row : kSpecialNameRows)
            m_pDeviceData->*row.name = GetDlgItemText(this, row.edit);
    accept();
}
