// The TavorB output-values page: the framework's page with the TavorB transmitter's commands. It
// shows the calibrated range (203), the sensor limits and operating range (14, 15) and the live
// flow (3), and lets the operator set one value, the low-flow cut-off in percent, which the device
// keeps in 15-bit current units with its linearisation information (202 read, 210 written).
#pragma once

#include "PageOutputValues.h"

class CTavorBOutputPage : public CPageOutputValues
{
    Q_OBJECT

public:
    // The cut-off in percent, its label and its unit.
    static constexpr int IDC_LOW_FLOW_CUTOFF = 1293;
    static constexpr int IDC_LOW_FLOW_CUTOFF_LABEL = 1331;
    static constexpr int IDC_LOW_FLOW_CUTOFF_UNIT = 1333;
    // Texts of the string table.
    static constexpr int TextCutoffInvalid = 1060;

    CTavorBOutputPage(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor);
    ~CTavorBOutputPage() override;

    static OutputValuesProfile Profile();

    int setData() override;
    void UpdateAfterRead() override;
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;

    CHartEdit* m_lowFlowCutoff = nullptr;

protected:
    void FillComboBoxes() override;
    void BindDataControls() override;
    void SetEditFilters() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    // The polled flow and its unit.
    void ShowLiveFlow();
};
