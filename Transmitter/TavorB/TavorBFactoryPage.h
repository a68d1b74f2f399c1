// The TavorB factory page: the framework's factory page with the identity of command 0 alone
// (manufacturer, device type and the device id as serial number, written with command 194), the
// transmitter's three service commands (198 resets and 199 switches off the temperature-coefficient
// offset correction, 197 resets the ADC zero and full-scale status; each followed by a fresh read
// of the identity, offered from access level 3) and the flow log of the polled command 3.
#pragma once

#include "PageFactory.h"

class QPushButton;

class CTavorBFactoryPage : public CPageFactory
{
    Q_OBJECT

public:
    static constexpr int IDC_RESET_TK_CORRECTION = 1269;
    static constexpr int IDC_DEACTIVATE_TK_CORRECTION = 1116;
    static constexpr int IDC_RESET_ZERO = 1270;
    static constexpr int IDC_TEMPERATURE_HEADER = 1150;
    static constexpr int IDC_ADC_HEADER = 1151;
    static constexpr int SerialNumberWrite = 194;
    static constexpr int ResetAdcStatus = 197;
    static constexpr int ResetTkCorrection = 198;
    static constexpr int BypassTkCorrection = 199;
    // The manufacturer and device-type enumerations.
    static constexpr int TableManufacturerCodes = 1438;
    static constexpr int TableDeviceTypes = 1437;

    CTavorBFactoryPage(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor);
    ~CTavorBFactoryPage() override;

    static FactoryPageProfile Profile();

    int setData() override;
    void UpdateControlState(int accessLevel) override;
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;
    // The transmitter's serial number: its device id of command 0, written with 194.
    HartSerialNumberCommands SerialNumberCommands() const override;

    void OnBnClickedResetTkCorrection() { SendServiceCommand(ResetTkCorrection); }
    void OnBnClickedDeactivateTkCorrection() { SendServiceCommand(BypassTkCorrection); }
    void OnBnClickedResetZero() { SendServiceCommand(ResetAdcStatus); }

    QPushButton* m_resetTkCorrection = nullptr;
    QPushButton* m_deactivateTkCorrection = nullptr;
    QPushButton* m_resetZero = nullptr;

protected:
    void FillComboBoxes() override;
    void BindDataControls() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    // The command alone as a write (its failure shown with the device's error text), then the
    // page's read list again, whatever the command's outcome.
    void SendServiceCommand(int number);
};
