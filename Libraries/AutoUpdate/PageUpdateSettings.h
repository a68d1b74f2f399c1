// The auto-update settings on a program's configuration page: the settings dialog as a child of the
// page inside one of its group boxes, offering no source, a folder or HTTP (never FTP), with the
// settings of "AutoUpdate.xml" in the program folder shown when the page is entered and written
// back when it is left. Both programs' configuration pages hold one.
#pragma once

#include "WinTypes.h"

#include <QString>

class CAutoUpdateSettingsDlg;
class CTraceLogger;
class QWidget;

class CPageUpdateSettings
{
public:
    // The logger (lent) takes the auto update's errors.
    explicit CPageUpdateSettings(CTraceLogger* logger);
    ~CPageUpdateSettings();
    CPageUpdateSettings(const CPageUpdateSettings&) = delete;
    CPageUpdateSettings& operator=(const CPageUpdateSettings&) = delete;

    // "AutoUpdate.xml" in the program folder.
    static QString SettingsPath();

    // Builds the dialog once, in the language, inside the group (its rectangle less 5 dialog units
    // of the page at the sides and below and 17 at the top; where it is made without a group); null
    // when it could not be built.
    CAutoUpdateSettingsDlg* Create(const QString& language, QWidget* page, const QWidget* group);
    CAutoUpdateSettingsDlg* Dialog() const { return m_dialog; }

    // Shows the dialog with the settings of the file (its defaults when there is none).
    void Load();
    // Writes the dialog's settings to the file; false when they could not be written. Without a
    // dialog there is nothing to write.
    BOOL Save();

private:
    CTraceLogger* m_logger;
    CAutoUpdateSettingsDlg* m_dialog = nullptr;
};
