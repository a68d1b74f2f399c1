// The wizard of "&Skale umrechnen" (32793): convert the scale only (command 32792) and show the
// converted scales of every device in the scale editor.
#pragma once

#include "ConversionWizard.h"

class CScaleConversionWizard : public CConversionWizard
{
    Q_OBJECT

public:
    explicit CScaleConversionWizard(QWidget* parent = nullptr, int start = 1, IConversionWizardHost* host = nullptr);
    ~CScaleConversionWizard() override;

    // Every device in turn made current with its scale data's calculations kept, the scale editor
    // taking over both conversion lists; then the device current before is current again.
    void ShowConvertedScales();

protected:
    void PerformStep(int step) override;
    int LastStep() const override { return 3; }
    int ConversionStep() const override { return 1; }
};
