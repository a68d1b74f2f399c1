// The application's conversion commands: the two wizards and the conversions they post.
#include "Mirentol32App.h"

#include "CalculationConverter.h"
#include "ScaleConversionWizard.h"
#include "ScaleTransmitterConversionWizard.h"

void CMirentol32App::OnScaleConversionWizard()
{
    // The wizard belongs to the list of thread dialogs, which closes it at the latest at exit.
    CThreadDialog::AddThreadDialog(new CScaleConversionWizard(nullptr, 1));
}

void CMirentol32App::OnScaleTransmitterConversionWizard()
{
    CThreadDialog::AddThreadDialog(new CScaleTransmitterConversionWizard(nullptr, 1));
}

void CMirentol32App::OnConvertScale()
{
    CCalculationConverter converter(m_pMainDlg);
    converter.ConvertCalculation(1, 0);
}

void CMirentol32App::OnConvertScaleAndTransmitter()
{
    CCalculationConverter converter(m_pMainDlg);
    converter.ConvertCalculation(1, 1);
}
