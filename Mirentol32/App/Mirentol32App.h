// The application object of the calibration program. It does all of the program's work in its
// start-up (InitInstance): trace lines, settings, language, COM, the partner edition, the login,
// the two catalogue databases and the plug-ins, and then runs the main window modally; when that
// closes, the one clean-up routine (ExitInstance) releases what start-up took. Other parts of the
// program add their operations to this class in files of their own (document commands, menu
// commands, automation).
#pragma once

#include "TqsRecords.h"
#include "TraceLog.h"
#include "WinAppEx.h"
#include "WinTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class CMirentol32Dlg;

// The operating-system checks of the program. This platform answers as an NT 6 system that is not
// 6.0: no skin is applied, plug-ins are loaded.
int IsWindowsNT6OrLater();
int IsWindowsVistaExactly();

// Set once the desktop session ends (log-out, shut-down, SIGTERM); the main window then closes
// without its question.
extern int g_bSystemShutdown;

// The logged-in user's rights on the production database's records (read, write); 0 until the
// production database grants them.
extern int g_bCanReadData;
extern int g_bCanWriteData;

// Build constants of the trace log's version lines: the shared code's and the program's revision
// and date. The program's revision is also the build number of the support mail.
extern const char* const kCommonFilesRevision;
extern const char* const kCommonFilesDate;
extern const char* const kProgramRevision;
extern const char* const kProgramDate;

class CMirentol32App : public CWinAppEx
{
public:
    CMirentol32App();
    ~CMirentol32App() override;
    CMirentol32App(const CMirentol32App&) = delete;
    CMirentol32App& operator=(const CMirentol32App&) = delete;

    // Start-up; ends with the main window's modal run. False in every case: the program ends
    // when it returns, and the exit routine follows.
    virtual bool InitInstance();
    // The clean-up of the program's end, done at most once however often it is called; the exit
    // code.
    virtual int ExitInstance();
    // The desktop session ends while the program runs (log-out, shut-down, SIGTERM): clean up now,
    // as the process may be ended at any moment, and close the main window without a question.
    void OnEndSession();

    // Decides the partner edition from the markers in the program folder.
    void DetectPartnerEdition();
    // Creates "Hart.log" in the program folder, or empties it.
    void ClearHartLog();

    // A box of the application object: caption string 63 followed by ": " and the kind's name
    // (92 "Fehler" for the stop icon, 290 "Warnung", 76 "Bestätigung" for questions,
    // 141 "Information"), owned by the main window while it exists, task-modal. The answer.
    uint32_t AppMessageBox(const QString& text, uint32_t style);
    uint32_t AppMessageBox(int textId, uint32_t style) { return AppMessageBox(GetString(textId), style); }

    // The application's command table: the commands of the menu and of the tool bar that the main
    // window passes on. True when the command has a handler here (which then ran).
    bool OnCmdMsg(UINT id);
    static bool HasCommandHandler(UINT id);

    // Runs a program with its arguments (no shell) and waits for its end, at most timeoutMs:
    // 1 when it was started and ended within the limit, else 0. A program still running at the
    // limit runs on.
    int RunProgram(const QString& program, const QStringList& arguments, int timeoutMs);
    // The change log beside the program: "Help/changelog_<language>.pdf", else ".htm"; empty when
    // neither exists.
    QString GetChangeLogPath() const;

    CTraceLogger m_logger;
    int m_bExitDone = 0;
    int m_bPartnerEdition = 0;
    CMirentol32Dlg* m_pMainDlg = nullptr;
    QString m_strCoreVersion;
    QString m_strDbVersion;
    // Temporary files deleted at the program's end.
    QStringList m_tempFiles;
    // The production database's state.
    QString m_strLastVkNo;
    int m_nLastPositionNo = 0;
    TqsOrderKey m_LockedRecordKey;
    int m_bProductionDbAvailable = 0;

private:
    bool AskToGoOnWithoutLanguageLibrary(int result, const QString& language);
    bool RunAutoUpdate();
    bool LogIn();
    bool OpenSubstanceDb(bool forWriting);
    bool StartupInterrupted();
};

// The program's application object while it exists; null otherwise.
CMirentol32App* GetMirentol32App();

// The program entry's run of the application: start-up, then (when start-up asked for it) the
// message loop, then the exit routine, whose result is the exit code. The desktop's end of session
// and SIGTERM reach OnEndSession meanwhile.
int RunMirentol32App(CMirentol32App& app);
