// The auto-update settings: transfer protocol, remote path and schedule of an AutoUpdateSettings
// record, built in code; as a child inside a settings page or as a modal dialog with its own
// buttons. English texts, German ones for the language code "de".
#pragma once

#include "AutoUpdateSettings.h"

#include "DynamicDialog.h"

#include "WinTypes.h"

class QComboBox;

class CAutoUpdateSettingsDlg : public CDynamicDialog
{
    Q_OBJECT

public:
    enum ControlId
    {
        IDC_PROTOCOL_LABEL = 1000,
        IDC_PROTOCOL = 1001,
        IDC_REMOTE_PATH_LABEL = 1002,
        IDC_REMOTE_PATH = 1003,
        IDC_SCHEDULE_LABEL = 1004,
        IDC_SCHEDULE = 1005,
        IDC_TIME_LABEL = 1006,
        IDC_TIME = 1007,
        IDC_NUMBER_LABEL = 1008,
        IDC_NUMBER = 1009,
        IDC_MONDAY = 1010,
        IDC_SUNDAY = 1016,
        IDC_SAVE = 1017
    };

    CAutoUpdateSettingsDlg(const QString& language, QWidget* parent, BOOL child, BOOL showProtocol,
                           BOOL showRemotePath);
    ~CAutoUpdateSettingsDlg() override;

    // Builds the template; the child form is created at once inside the parent, the modal form is
    // prepared for DoModal. False when the dialog could not be built.
    BOOL CreateTemplate();

    void SetSettings(AutoUpdateSettings settings);
    // Takes the controls into the record when the window exists; a changed schedule gives a new
    // next update time.
    AutoUpdateSettings GetSettings();
    void SetFileProtocolAllowed(BOOL allowed);
    void SetHttpProtocolAllowed(BOOL allowed);
    void SetFtpAllowed(BOOL allowed);
    void EnableDialog(BOOL enable);
    void EnableRemotePath(BOOL enable);
    void FillProtocolList();
    void UpdateScheduleControls();
    void OnSave();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    QString Text(const char* english, const char* german) const;
    void ShowSettings();
    void TakeSettings();

    QString m_dayLabel;
    QString m_intervalLabel;
    AutoUpdateSettings m_settings;
    QString m_language;
    QComboBox* m_pScheduleCombo = nullptr;
    QComboBox* m_pProtocolCombo = nullptr;
    BOOL m_child;
    BOOL m_showRemotePath;
    BOOL m_showProtocol;
    BOOL m_ftpAllowed = TRUE;
    BOOL m_httpAllowed = TRUE;
    BOOL m_fileAllowed = TRUE;
    BOOL m_enabled = TRUE;
    BOOL m_remotePathEnabled = TRUE;
};
