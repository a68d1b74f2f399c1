#include "RenameConversionDlg.h"

#include "DialogTemplate.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Controls;
using namespace WinStyle;

namespace
{
// clang-format off
const DialogItem kRenameConversionTemplate[] = {
    {"STATIC", -1, "Name der Umrechnung:", 7, 7, 186, 8, 0},
    {"EDIT", CRenameConversionDlg::IDC_NAME, nullptr, 7, 18, 186, 14, WS_TABSTOP | WS_BORDER},
    {"BUTTON", 1, "OK", 89, 40, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", 2, "Abbrechen", 143, 40, 50, 14, WS_TABSTOP},
};
// clang-format on
const QSize kRenameConversionSize(200, 61);
} // namespace

CRenameConversionDlg::CRenameConversionDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Umrechnung umbenennen"));
    resize(CDialogUnits(font()).ToPixels(kRenameConversionSize));
    CreateDialogControls(this, kRenameConversionTemplate);
    if (auto* ok = GetDlgItem<QPushButton>(this, 1))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = GetDlgItem<QPushButton>(this, 2))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
}

CRenameConversionDlg::~CRenameConversionDlg() = default;

int CRenameConversionDlg::DoModal()
{
    auto* edit = GetDlgItem<QLineEdit>(this, IDC_NAME);
    if (edit)
    {
        edit->setText(m_strName);
        edit->selectAll();
        edit->setFocus();
    }
    if (exec() != QDialog::Accepted)
        return 2;
    if (edit)
        m_strName = edit->text();
    return 1;
}
