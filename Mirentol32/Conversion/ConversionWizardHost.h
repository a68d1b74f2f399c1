// What a conversion wizard does with the main window: the pages it moves the operator to, the
// transmitter page's read state and commands, the conversion commands it posts, the device it makes
// current and the scale editor's conversion lists. The program's host acts on the application's
// main window; tests hand in their own.
#pragma once

#include "WinTypes.h"

class CTqsData;
class QWidget;

class IConversionWizardHost
{
public:
    virtual ~IConversionWizardHost() = default;

    virtual CTqsData* Document() = 0;
    // The window the wizard stays above and usable beside (none: the desktop).
    virtual QWidget* OwnerWindow() = 0;
    virtual void ActivateTransmitterPage() = 0;
    virtual void ActivateDevicePage() = 0;
    // The scale page, showing its scale editor.
    virtual void ShowScaleEditor() = 0;
    // Whether the transmitter page has read a transmitter since its module was loaded.
    virtual bool HasReadTransmitter() = 0;
    // Runs a command of the transmitter page to its end (32775, 32777).
    virtual void SendTransmitterCommand(UINT id) = 0;
    // Posts a command to the main window (32789, 32792): it runs after the wizard's step.
    virtual void PostMainWindowCommand(UINT id) = 0;
    // Makes the device current as a click in the navigation bar does.
    virtual void SelectDevice(int index) = 0;
    // The scale editor: its conversion lists refilled, the first or second one's choice taken over.
    virtual void FillConversionCombos() = 0;
    virtual void OnConversion1Changed() = 0;
    virtual void OnConversion2Changed() = 0;
};

// The host of the running program: the application's main window as it is at each call.
class CMainWindowWizardHost : public IConversionWizardHost
{
public:
    CTqsData* Document() override;
    QWidget* OwnerWindow() override;
    void ActivateTransmitterPage() override;
    void ActivateDevicePage() override;
    void ShowScaleEditor() override;
    bool HasReadTransmitter() override;
    void SendTransmitterCommand(UINT id) override;
    void PostMainWindowCommand(UINT id) override;
    void SelectDevice(int index) override;
    void FillConversionCombos() override;
    void OnConversion1Changed() override;
    void OnConversion2Changed() override;
};
