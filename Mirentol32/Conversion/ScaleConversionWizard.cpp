/*
 * Leads the operator through the conversion of the scales: a welcome, the conversion command, then
 * the converted scales device by device. PerformStep sets the wizard's texts and buttons for each
 * step and reaches the main window only through the host. A step after the last one closes the
 * dialog with IDOK.
 */
#include "ScaleConversionWizard.h"

#include "TqsData.h"

#include <QCoreApplication>

namespace
{
constexpr int IDS_SW_NO_DEVICE = 113;
constexpr int IDS_SW_FINISH = 344;
constexpr int IDS_SW_ENTER = 347;
constexpr int IDS_SW_WELCOME = 357;
constexpr int IDS_SW_DONE = 358;
constexpr UINT kSwConvertScale = 32792;
} // namespace

CScaleConversionWizard::CScaleConversionWizard(QWidget* parent, int start, IConversionWizardHost* host)
    : CConversionWizard(parent, start, host)
{
}

CScaleConversionWizard::~CScaleConversionWizard() = default;

void CScaleConversionWizard::PerformStep(int step)
{
    IConversionWizardHost* host = Host();
    const CTqsData* data = host->Document();
    switch (step)
    {
    case 0:
        SetStatusText(Text(IDS_SW_WELCOME));
        break;
    case 1:
        if (data && data->m_DeviceData.DeviceDataId <= 0 && data->m_DeviceData.UseStandardData == 1)
        {
            // Without device data the wizard falls back to its first step, and no conversion
            // command is posted.
            m_nStep = 0;
            WarningBox(IDS_SW_NO_DEVICE);
            host->ActivateDevicePage();
            break;
        }
        ShowSecondText(false);
        ShowCancelButton(false);
        SetStatusText(Text(IDS_SW_ENTER));
        host->PostMainWindowCommand(kSwConvertScale);
        break;
    case 2:
        ShowSecondText(true);
        ShowCancelButton(false);
        SetNextText(IDS_SW_FINISH);
        SetStatusText(Text(IDS_SW_DONE));
        ShowConvertedScales();
        break;
    default:
        EndDialog(IDOK);
        break;
    }
}

// Makes each device current in turn so that the scale editor takes over its conversion choices,
// then returns to the device that was current before.
void CScaleConversionWizard::ShowConvertedScales()
{
    IConversionWizardHost* host = Host();
    CTqsData* data = host->Document();
    host->ShowScaleEditor();
    if (!data)
        return;
    const int current = data->m_CurrentDevice;
    for (int i = 0; i < data->m_Devices.size(); ++i)
    {
        // Read before the device is selected, because selecting it and running pending events may
        // change them. They are written back before the lists are refilled.
        const int first = data->m_Devices[i].Scale.ScaleData[0].CalculationIdx;
        const int second = data->m_Devices[i].Scale.ScaleData[1].CalculationIdx;
        host->SelectDevice(i);
        QCoreApplication::processEvents();
        // Pending events may have shortened the device list, so the index is tested again.
        if (i < data->m_Devices.size())
        {
            data->m_Devices[i].Scale.ScaleData[0].CalculationIdx = first;
            data->m_Devices[i].Scale.ScaleData[1].CalculationIdx = second;
        }
        host->FillConversionCombos();
        host->OnConversion1Changed();
        host->OnConversion2Changed();
        QCoreApplication::processEvents();
    }
    if (data->m_CurrentDevice != current)
        host->SelectDevice(current);
}
