/*
 * Runs one start-up pass of the auto update and tells the caller whether the program must end. The
 * settings read from the XML file choose one of three ways: a notice when updating is switched
 * off, a trace line when no update is due, or the update itself. The update goes through Init,
 * LoadUpdateList and UpdateFiles in that order, and a step runs only if the one before succeeded.
 * Failures are logged and shown, but the program still starts; only a successful RestartAndUpdate
 * yields true.
 */
#include "AutoUpdateStartup.h"

#include "AutoUpdate.h"
#include "UpdateNotifyDlg.h"

#include "SplashWnd.h"
#include "TraceLog.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QFileInfo>

namespace
{
void StartupAutoUpdateMessage(CWinAppEx& app, const AutoUpdateStartupTexts& texts, QWidget* owner, int textId)
{
    const QString caption = app.GetString(texts.programName) + QStringLiteral(": ") + app.GetString(texts.errorWord);
    XMessageBox(owner, app.GetString(textId), caption, MB_OK | MB_ICONERROR | 0x2000 /* task-modal */);
}
} // namespace

bool RunStartupAutoUpdate(CWinAppEx& app, const AutoUpdateStartupTexts& texts, CTraceLogger* logger, QWidget* owner,
                          const QString& appFolder, const AutoUpdateNoticeOptions& notice)
{
    // Later paths are joined by plain concatenation, so the folder must end in a slash: "C:/App"
    // becomes "C:/App/".
    const QString folder = appFolder.endsWith(QLatin1Char('/')) ? appFolder : appFolder + QLatin1Char('/');
    const QString settingsFile = folder + QStringLiteral("AutoUpdate.xml");
    bool handedOver = false;
    {
        // The inner scope destroys the update object, which holds the splash window as its
        // progress window, before the last splash text is set below.
        CAutoUpdate update;
        update.SetTraceLog(logger);
        update.SetProgressWindow(app.GetSplashWindow());
        AutoUpdateSettings settings = update.LoadSettingsFromFile(settingsFile);
        const QDateTime now = CAutoUpdate::Now();
        if (settings.protocol == AUTOUPDATE_PROTOCOL_NONE)
        {
            // Switched off: the notice at most every 30 days.
            const bool goOn = !notice.beforeNotice || notice.beforeNotice();
            if (goOn && !notice.suppressNotice && settings.nextUpdateNotify <= now)
            {
                // The next date is stored before the dialog opens, so a program ended while the
                // notice is still open does not show it again at the next start. A notice on day 0
                // is next possible on day 30.
                settings.nextUpdateNotify = now.addDays(30);
                update.SaveSettingsToFile(settings, settingsFile, FALSE);
                CUpdateNotifyDlg dialog(owner);
                // If only one id is given, the library's own number fills in the other: 500 and 0
                // give dialog 500 with IDS_NOTIFY_TEXT. With both 0 the dialog keeps its defaults.
                if (notice.noticeDialogId || notice.noticeTextId)
                    dialog.SetResourceIds(notice.noticeDialogId ? notice.noticeDialogId : int(CUpdateNotifyDlg::IDD_UPDATE_NOTIFY),
                                          notice.noticeTextId ? notice.noticeTextId : int(CUpdateNotifyDlg::IDS_NOTIFY_TEXT),
                                          texts.programName);
                dialog.m_strUrl = notice.noticeUrl ? notice.noticeUrl() : app.GetString(texts.webPage);
                dialog.DoModal();
            }
        }
        else if (!update.IsUpdateDue(settings))
        {
            if (logger)
                logger->Trace("%s[%d] Update not scheduled nextAutoUpdate=%s", TRACE_FILE, __LINE__,
                              qUtf8Printable(FormatAutoUpdateTime(settings.nextAutoUpdate)));
        }
        else
        {
            app.SetSplashText(app.GetString(texts.running), 0);
            if (!update.Init(settings))
            {
                if (logger)
                    logger->Error("%s[%d] CAutoUpdate::Init FAILED", TRACE_FILE, __LINE__);
                StartupAutoUpdateMessage(app, texts, owner, texts.initFailed);
            }
            else if (!update.LoadUpdateList())
            {
                if (logger)
                    logger->Error("%s[%d] CAutoUpdate::LoadUpdateList FAILED", TRACE_FILE, __LINE__);
                StartupAutoUpdateMessage(app, texts, owner, texts.listFailed);
            }
            else
            {
                const int result = update.UpdateFiles();
                // The result is a set of bits, so the order of the tests matters. An error wins
                // over everything and prevents the hand-over; locked files win over done, so a
                // result with both bits still goes to the outside updater. With none of the three
                // bits set, the program simply starts.
                if (result & UPDATE_RESULT_ERROR)
                {
                    if (logger)
                        logger->Error("%s[%d] CAutoUpdate::UpdateFiles FAILED [0x%08x]", TRACE_FILE, __LINE__,
                                      static_cast<unsigned>(result));
                    StartupAutoUpdateMessage(app, texts, owner, texts.failed);
                }
                else if (result & UPDATE_RESULT_LOCKED)
                {
                    if (logger)
                        logger->Info("%s[%d] CAutoUpdate::UpdateFiles HAD_SHARED", TRACE_FILE, __LINE__);
                    app.SetSplashText(app.GetString(texts.ending), 0);
                    update.OpenChangeLog(app.GetLanguage());
                    // The program is passed without its last extension: "Tool.exe" gives "Tool" in
                    // the application folder.
                    const QString program = folder + QFileInfo(GetExePath()).completeBaseName();
                    if (update.RestartAndUpdate(folder + QStringLiteral("AutoUpdate"), program, 2000))
                    {
                        handedOver = true;
                    }
                    else
                    {
                        if (logger)
                            logger->Error("%s[%d] CAutoUpdate::RestartAndUpdate FAILED", TRACE_FILE, __LINE__);
                        StartupAutoUpdateMessage(app, texts, owner, texts.updaterFailed);
                    }
                }
                else if (result & UPDATE_RESULT_DONE)
                {
                    // Takes the settings from the update object, not the local copy loaded before
                    // the update ran.
                    update.SaveSettingsToFile(update.GetSettings(), settingsFile, FALSE);
                    app.SetSplashText(app.GetString(texts.succeeded), 0);
                    if (logger)
                        logger->Trace("%s[%d] CAutoUpdate::UpdateFiles OK", TRACE_FILE, __LINE__);
                    update.OpenChangeLog(app.GetLanguage());
                }
            }
        }
    }
    // After a hand-over the splash keeps the text saying that the program ends.
    if (!handedOver)
        app.SetSplashText(app.GetString(texts.starting), 0);
    return handedOver;
}
