/*
 * Embeds the auto update settings dialog in a page and moves its values from and to
 * "AutoUpdate.xml" in the application folder. Create comes first; until it has succeeded, Load and
 * Save do nothing. Each step uses a short-lived CAutoUpdate, which the dialog outlives.
 */
#include "PageUpdateSettings.h"

#include "AutoUpdate.h"
#include "AutoUpdateSettingsDlg.h"

#include "DialogTemplate.h"
#include "WinAppEx.h"

#include <QDir>

CPageUpdateSettings::CPageUpdateSettings(CTraceLogger* logger) : m_logger(logger) {}

CPageUpdateSettings::~CPageUpdateSettings()
{
    CAutoUpdate::DeleteSettingsDialog(m_dialog);
}

QString CPageUpdateSettings::SettingsPath()
{
    return QDir(GetAppFolder()).filePath(QStringLiteral("AutoUpdate.xml"));
}

CAutoUpdateSettingsDlg* CPageUpdateSettings::Create(const QString& language, QWidget* page, const QWidget* group)
{
    // A second call returns the existing dialog and ignores its arguments.
    if (m_dialog)
        return m_dialog;
    CAutoUpdate update;
    update.SetTraceLog(m_logger);
    m_dialog = update.CreateSettingsDialog(language, page, TRUE, TRUE, TRUE);
    if (!m_dialog)
        return nullptr;
    m_dialog->SetFtpAllowed(FALSE);
    if (group)
    {
        // Margins are dialog units scaled by the page's font. The group's geometry is relative to
        // its parent, so it fits only if group and dialog share one.
        const Controls::CDialogUnits units(page->font());
        m_dialog->setGeometry(group->geometry().adjusted(units.XToPixels(5), units.YToPixels(17), -units.XToPixels(5),
                                                         -units.YToPixels(5)));
    }
    return m_dialog;
}

void CPageUpdateSettings::Load()
{
    if (!m_dialog)
        return;
    CAutoUpdate update;
    update.SetTraceLog(m_logger);
    m_dialog->SetSettings(update.LoadSettingsFromFile(SettingsPath()));
    m_dialog->show();
}

BOOL CPageUpdateSettings::Save()
{
    // Without a dialog nothing can have changed, which counts as success.
    if (!m_dialog)
        return TRUE;
    CAutoUpdate update;
    update.SetTraceLog(m_logger);
    return update.SaveSettingsToFile(m_dialog->GetSettings(), SettingsPath(), FALSE);
}
