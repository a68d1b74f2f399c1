// The automation run's host in the program: the application object's main window with its
// transmitter page, the application's record commands and the calibration document. Each call looks
// the main window up anew, so that a run outliving the window finds none.
#pragma once

#include "AutomationHost.h"

class CMainWindowAutomationHost : public CAutomationHost
{
public:
    bool IsMainWindowReady() override;
    bool IsTransmitterPageActive() override;
    void ActivateTransmitterPage() override;
    int CanReadProductionDb() override;
    int LoadRecord(const TqsOrderKey& key, int lock) override;
    int SaveRecord(int interactive) override;
    int DeviceCount() override;
    int CurrentDevice() override;
    void SelectDevice(int index) override;
    bool HasLoadedModule() override;
    BOOL StartLinearization() override;
    DeviceLeft EndInterruptedRun() override;
    QString ClosingWords() override;
    QString TableLeftText(bool* valid) override;
    QString ProtectionWarning() override;
    void NoteUnattendedRun() override;
    void NoteRunFinished() override;
    QString EndTransmitterLink() override;
    void PostTransmitterCommand(UINT id) override;
    void PostProtocolCommand(UINT id) override;
    void QuitProgram() override;
};
