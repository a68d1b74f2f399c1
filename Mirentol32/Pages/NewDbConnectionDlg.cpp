#include "NewDbConnectionDlg.h"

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
const DialogItem kNewDbConnectionTemplate[] = {
    {"STATIC", -1, "Bitte geben Sie den Namen der neuen Datenbankverbindung ein:", 7, 7, 187, 25, 0},
    {"EDIT", CNewDbConnectionDlg::IDC_NAME, nullptr, 7, 34, 187, 14, WS_TABSTOP | WS_BORDER},
    {"BUTTON", 1, "&Erstellen", 90, 60, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", 2, "&Abbrechen", 144, 60, 50, 14, WS_TABSTOP},
};
// clang-format on
const QSize kNewDbConnectionSize(201, 81);
} // namespace

CNewDbConnectionDlg::CNewDbConnectionDlg(QWidget* parent) : QDialog(parent)
{
    QFont templateFont = font();
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    setFont(templateFont);
    setWindowTitle(QStringLiteral("Neue Datenbankverbindung"));
    resize(CDialogUnits(font()).ToPixels(kNewDbConnectionSize));
    CreateDialogControls(this, kNewDbConnectionTemplate);
    if (auto* create = GetDlgItem<QPushButton>(this, 1))
        connect(create, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = GetDlgItem<QPushButton>(this, 2))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
}

CNewDbConnectionDlg::~CNewDbConnectionDlg() = default;

int CNewDbConnectionDlg::DoModal()
{
    if (auto* edit = GetDlgItem<QLineEdit>(this, IDC_NAME))
    {
        edit->setText(m_name);
        edit->setFocus();
    }
    if (exec() != QDialog::Accepted)
        return 2;
    if (auto* edit = GetDlgItem<QLineEdit>(this, IDC_NAME))
        m_name = edit->text();
    return 1;
}
