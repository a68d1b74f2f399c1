// The base of the two conversion wizards: a small stay-on-top window with one status text, a
// "&Weiter" button (1001) and a cancel button, running its own loop while the operator works in the
// main window. Each wizard is a step machine: "&Weiter" performs the next step; a step whose
// precondition fails steps back so that it runs again on the next click. The conversion itself is
// the main window's command; the wizard goes on when the converter posts
// "IDC_CONVERSION_WIZARD_CONVERSION_COMPLETE" and closes on "MESSAGE_DESTROY_WIZARD".
#pragma once

#include "ConversionWizardHost.h"
#include "ThreadDialog.h"

#include <memory>

class CConversionWizard : public CThreadDialog
{
    Q_OBJECT

public:
    static constexpr int IDC_STATUS = 1000;
    static constexpr int IDC_NEXT = 1001;

    // host none: the program's main window. With start the wizard's loop starts at once.
    CConversionWizard(QWidget* parent, int start, IConversionWizardHost* host);
    ~CConversionWizard() override;

    bool CreateDialogWindow() override;
    // Advances the step counter (clamped to the last step) and performs the new step.
    void NextStep();
    // The handler of "IDC_CONVERSION_WIZARD_CONVERSION_COMPLETE": on to the step after the
    // conversion when the conversion is running, else nothing. Always 0.
    virtual LRESULT OnConversionComplete(WPARAM wParam, LPARAM lParam);

    int GetStep() const { return m_nStep; }
    IConversionWizardHost* Host() const { return m_pHost; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

    // The step's action; the counter is already advanced.
    virtual void PerformStep(int step) = 0;
    virtual int LastStep() const = 0;
    // The step during which the conversion runs.
    virtual int ConversionStep() const = 0;

    QString Text(int id) const;
    void WarningBox(int textId);
    void SetNextText(int textId);

    int m_nStep = 0;

private:
    IConversionWizardHost* m_pHost;
    std::unique_ptr<IConversionWizardHost> m_ownHost;
};
