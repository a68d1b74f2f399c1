/*
 * Describes the rename dialog as a table of controls, passes it to the base class and then limits
 * what can be typed into its name edit.
 */
#include "RenameConversionDlg.h"

#include "NumericEdit.h"
#include "ProductionColumns.h"
#include "WinStyles.h"

namespace
{
// clang-format off
const Controls::DialogItem kRenameConversionTemplate[] = {
    {"STATIC", -1, "Name der Umrechnung:", 7, 7, 186, 8, 0},
    {"CNumericEdit", CRenameConversionDlg::IDC_NAME, nullptr, 7, 18, 186, 14, WinStyle::WS_TABSTOP | WinStyle::WS_BORDER},
    {"BUTTON", 1, "OK", 89, 40, 50, 14, WinStyle::WS_TABSTOP | WinStyle::BS_DEFPUSHBUTTON},
    {"BUTTON", 2, "Abbrechen", 143, 40, 50, 14, WinStyle::WS_TABSTOP},
};
// clang-format on
} // namespace

// IDC_NAME must agree in the template, the base call and the lookup. The lookup stands in the body
// because the base class must receive the template first.
CRenameConversionDlg::CRenameConversionDlg(QWidget* parent)
    : CNameInputDlg(parent, IDD, QStringLiteral("Umrechnung umbenennen"), kRenameConversionTemplate,
                    std::size(kRenameConversionTemplate), QSize(200, 61), IDC_NAME)
{
    // The name goes into the production database with the calculation.
    ProductionColumns::LimitTyping(Controls::GetDlgItem<CNumericEdit>(this, IDC_NAME), ProductionColumns::CalculationName);
}

CRenameConversionDlg::~CRenameConversionDlg() = default;
