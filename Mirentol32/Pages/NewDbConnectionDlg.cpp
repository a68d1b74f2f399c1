/*
 * Supplies the template, title and size of the dialog that asks for a connection name; the base
 * class does the rest.
 */
#include "NewDbConnectionDlg.h"

#include "WinStyles.h"

namespace
{
// clang-format off
const Controls::DialogItem kNewDbConnectionTemplate[] = {
    {"STATIC", -1, "Bitte geben Sie den Namen der neuen Datenbankverbindung ein:", 7, 7, 187, 25, 0},
    {"EDIT", CNewDbConnectionDlg::IDC_NAME, nullptr, 7, 34, 187, 14, WinStyle::WS_TABSTOP | WinStyle::WS_BORDER},
    {"BUTTON", 1, "&Erstellen", 90, 60, 50, 14, WinStyle::WS_TABSTOP | WinStyle::BS_DEFPUSHBUTTON},
    {"BUTTON", 2, "&Abbrechen", 144, 60, 50, 14, WinStyle::WS_TABSTOP},
};
// clang-format on
} // namespace

CNewDbConnectionDlg::CNewDbConnectionDlg(QWidget* parent)
    : CNameInputDlg(parent, IDD, QStringLiteral("Neue Datenbankverbindung"), kNewDbConnectionTemplate,
                    std::size(kNewDbConnectionTemplate), QSize(201, 81), IDC_NAME)
{
}

CNewDbConnectionDlg::~CNewDbConnectionDlg() = default;
