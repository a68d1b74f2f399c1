// The TavorB process-conditions page: the framework's page with the TavorB transmitter's fluid
// commands (203/211 with the reference bits of one flag byte, 205/213 with the units as text),
// the flow type taken from the transmitter's flow unit, the date of a two-digit year shown in
// this century, and the flow range written back as the transmitter reported it.
#pragma once

#include "PageProcessConditions.h"

class CTavorBProcessPage : public CPageProcessConditions
{
    Q_OBJECT

public:
    // The units as text next to their unit codes.
    static constexpr int IDC_PRESSURE_UNIT_TEXT = 1330;
    static constexpr int IDC_DENSITY_UNIT_TEXT = 1331;
    static constexpr int IDC_VISCOSITY_UNIT_TEXT = 1332;
    static constexpr int IDC_UNIT_TEXT_HEADER = 1333;

    CTavorBProcessPage(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor);
    ~CTavorBProcessPage() override;

    static ProcessConditionsProfile Profile();

    int setData() override;
    void UpdateAfterRead() override;
    BOOL UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList) override;

    // The flow type ("1" volume, "2" mass, "?" unknown) of a transmitter flow unit code.
    QString FlowTypeOfUnit(const QString& unitCode);

    CHartEdit* m_pressureUnitText = nullptr;
    CHartEdit* m_densityUnitText = nullptr;
    CHartEdit* m_viscosityUnitText = nullptr;

protected:
    void BindDataControls() override;
    void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence) override;

private:
    bool m_fluidRead = false;
};
