// The wizard of "Skale && &Transmiter umrechnen" (32790): read the transmitter, take its values into
// the document, check the device, convert scale and transmitter (command 32789), show the converted
// scale in the scale editor and write the new values into the transmitter pages.
#pragma once

#include "ConversionWizard.h"
#include "TqsRecords.h"

class CScaleTransmitterConversionWizard : public CConversionWizard
{
    Q_OBJECT

public:
    explicit CScaleTransmitterConversionWizard(QWidget* parent = nullptr, int start = 1,
                                               IConversionWizardHost* host = nullptr);
    ~CScaleTransmitterConversionWizard() override;

    // Catalogue ids of a device the program cannot convert ("special" entries the operator named).
    static bool IsSpecialDevice(const DeviceData& device);

protected:
    void PerformStep(int step) override;
    int LastStep() const override { return 6; }
    int ConversionStep() const override { return 3; }
};
