/*
 * Carries the operator through converting a scale together with its transmitter, one numbered step
 * per call of PerformStep. A step sets the wizard's texts and buttons and has the host change
 * pages or send commands; the host also supplies the document, which is tested for null before
 * use. Steps 2 and 3 first check what they depend on and, when it is absent, set m_nStep back by
 * one and warn, so the work of that step is not started.
 */
#include "ScaleTransmitterConversionWizard.h"

#include "TqsData.h"

namespace
{
constexpr int IDS_STW_NO_DEVICE = 113;
constexpr int IDS_STW_CONNECT = 342;
constexpr int IDS_STW_FINISH = 344;
constexpr int IDS_STW_WELCOME = 345;
constexpr int IDS_STW_TAKEN = 346;
constexpr int IDS_STW_ENTER = 347;
constexpr int IDS_STW_WRITTEN = 348;
constexpr int IDS_STW_SCALE_DONE = 349;
constexpr int IDS_STW_NO_TRANSMITTER = 356;
constexpr int IDS_STW_CANNOT_CONVERT = 372;
constexpr UINT kStwConvertScaleAndTransmitter = 32789;
constexpr UINT kStwToTransmitter = 32775;
constexpr UINT kStwToDocumentFull = 32777;
} // namespace

CScaleTransmitterConversionWizard::CScaleTransmitterConversionWizard(QWidget* parent, int start,
                                                                     IConversionWizardHost* host)
    : CConversionWizard(parent, start, host)
{
}

CScaleTransmitterConversionWizard::~CScaleTransmitterConversionWizard() = default;

// One match is enough: a ConeSize of 253 marks the device whatever its other ids are. ConeId and
// FloatId are compared with 65533, the other four with 253.
bool CScaleTransmitterConversionWizard::IsSpecialDevice(const DeviceData& device)
{
    return device.DeviceTypeId == 253 || device.ConeSize == 253 || device.ConeId == 65533 ||
           device.IndicatorId == 253 || device.FloatMaterialId == 253 || device.FloatId == 65533;
}

void CScaleTransmitterConversionWizard::PerformStep(int step)
{
    IConversionWizardHost* host = Host();
    CTqsData* data = host->Document();
    switch (step)
    {
    case 0:
        SetStatusText(Text(IDS_STW_WELCOME));
        break;
    case 1:
        SetStatusText(Text(IDS_STW_CONNECT));
        host->ActivateTransmitterPage();
        break;
    case 2:
        if (!host->HasReadTransmitter())
        {
            m_nStep = 1;
            WarningBox(IDS_STW_NO_TRANSMITTER);
            break;
        }
        host->SendTransmitterCommand(kStwToDocumentFull);
        SetStatusText(Text(IDS_STW_TAKEN));
        host->ActivateDevicePage();
        // Access level 3 skips this check. The command that fills the document stands before it,
        // since the check reads the document's device data. A hit sets step 6, the value of
        // LastStep(), past conversion and writing.
        if (data && !data->HasAccessLevel(3) && IsSpecialDevice(data->m_DeviceData))
        {
            SetStatusText(Text(IDS_STW_CANNOT_CONVERT));
            ShowSecondText(false);
            ShowCancelButton(true);
            m_nStep = 6;
        }
        break;
    case 3:
        // Both must hold to stop here: a DeviceDataId of 0 passes when UseStandardData is 0.
        if (data && data->m_DeviceData.DeviceDataId <= 0 && data->m_DeviceData.UseStandardData == 1)
        {
            m_nStep = 2;
            WarningBox(IDS_STW_NO_DEVICE);
            break;
        }
        ShowSecondText(false);
        ShowCancelButton(false);
        SetStatusText(Text(IDS_STW_ENTER));
        host->PostMainWindowCommand(kStwConvertScaleAndTransmitter);
        break;
    case 4:
        ShowSecondText(true);
        ShowCancelButton(true);
        SetStatusText(Text(IDS_STW_SCALE_DONE));
        host->ShowScaleEditor();
        // Links ScaleData[0] of the current device to the last calculation, index 2 of 3, before
        // the combos are filled.
        if (data && data->m_CurrentDevice >= 0 && data->m_CurrentDevice < data->m_Devices.size())
            data->m_Devices[data->m_CurrentDevice].Scale.ScaleData[0].CalculationIdx =
                static_cast<int>(data->m_Calculations.size()) - 1;
        host->FillConversionCombos();
        host->OnConversion1Changed();
        break;
    case 5:
        ShowCancelButton(false);
        SetNextText(IDS_STW_FINISH);
        SetStatusText(Text(IDS_STW_WRITTEN));
        host->ActivateTransmitterPage();
        host->SendTransmitterCommand(kStwToTransmitter);
        break;
    default:
        EndDialog(IDOK);
        break;
    }
}
