/*
 * Builds a small modal dialog from a template table and returns the operator's pick between two
 * entries as a zero-based index. The constructor creates the controls, fills the list and connects
 * the buttons; ChooseIndex then runs the dialog, and accept moves the selection into m_nIndex
 * before the dialog closes.
 */
#include "ChooseSktIdxDlg.h"

#include "DialogTemplate.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace WinStyle;

namespace
{
// clang-format off
const Controls::DialogItem kChooseSktIdxTemplate[] = {
    {"STATIC", -1, "Da die zugrundeliegende Skale zwei SKT-Werte-Serien hat, müssen Sie auswählen, welche "
                   "SKT-Werte umgerechnet werden sollen:", 7, 7, 186, 26, 0},
    {"COMBOBOX", CChooseSktIdxDlg::IDC_INDEX, nullptr, 7, 38, 60, 40, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"BUTTON", 1, "OK", 89, 60, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", 2, "Abbrechen", 143, 60, 50, 14, WS_TABSTOP},
};
// clang-format on
} // namespace

CChooseSktIdxDlg::CChooseSktIdxDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Skale auswählen"));
    resize(Controls::CDialogUnits(font()).ToPixels(QSize(200, 81)));
    Controls::CreateDialogControls(this, kChooseSktIdxTemplate);
    if (auto* text = qobject_cast<QLabel*>(findChildren<QLabel*>().value(0)))
        text->setWordWrap(true);
    if (auto* list = Controls::GetDlgItem<QComboBox>(this, IDC_INDEX))
    {
        // The visible text counts from 1 and the attached data from 0, so picking "2" yields index
        // 1. The accept method reads the data, not the text.
        list->addItem(QStringLiteral("1"), 0);
        list->addItem(QStringLiteral("2"), 1);
        list->setCurrentIndex(0);
    }
    if (auto* ok = Controls::GetDlgItem<QPushButton>(this, 1))
        connect(ok, &QPushButton::clicked, this, &CChooseSktIdxDlg::accept);
    if (auto* cancel = Controls::GetDlgItem<QPushButton>(this, 2))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
}

CChooseSktIdxDlg::~CChooseSktIdxDlg() = default;

void CChooseSktIdxDlg::accept()
{
    if (auto* list = Controls::GetDlgItem<QComboBox>(this, IDC_INDEX); list && list->currentIndex() >= 0)
        m_nIndex = list->currentData().toInt();
    QDialog::accept();
}

int CChooseSktIdxDlg::ChooseIndex()
{
    // Clearing the index first keeps the choice of an earlier run from being returned when OK
    // finds no selected entry.
    m_nIndex = -1;
    return exec() == QDialog::Accepted ? m_nIndex : -1;
}
