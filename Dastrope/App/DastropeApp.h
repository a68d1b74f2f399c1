// The application object of the selection program: the start-up (settings, language, splash, the
// auto update or its notice, the three databases), the main dialog's modal run, the exit routine,
// and the helpers the pages and commands call (documents opened with the desktop's program, programs
// run, the selection database's message texts, float-material names, the change log).
#pragma once

#include "MapiSession.h"
#include "TraceLog.h"
#include "WinAppEx.h"
#include "WinTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class CDastropeDlg;

class CDastropeApp : public CWinAppEx
{
public:
    CDastropeApp();
    ~CDastropeApp() override;
    CDastropeApp(const CDastropeApp&) = delete;
    CDastropeApp& operator=(const CDastropeApp&) = delete;

    // The start-up and the main dialog's run; always false (the process ends after it).
    virtual bool InitInstance();
    // Releases what the start-up took; safe after every outcome of InitInstance.
    virtual int ExitInstance();

    // The string table's text of an id, "?" when it has none.
    QString LoadResString(int id) const;
    // Opens a file or web page with the desktop's program for its type: 1 when the program was
    // started.
    int ShowFile(const QString& path);
    // Starts a program with its arguments (no shell); with wait, waits up to 30000 ms for it to
    // end. 0 when it could not be started or the wait ran out.
    int RunAndWait(const QString& program, const QStringList& arguments, bool wait);
    // The selection database's message of a key in a language, escapes resolved and, in the
    // partner edition, the partner firm's name in place of the maker's; text 57420 when there is
    // none (unchanged when the query failed).
    QString GetMessageText(const QString& key, const QString& language);
    // The float material's name in a language from the program database; "?" when none.
    QString GetFloatMaterialName(const QString& language, int floatMaterialId);
    // "Help/changelog_<language>.pdf" (or ".htm") in the program folder; empty when neither exists.
    QString GetChangeLogPath() const;
    void OnShowChangeLog();
    void OnAppAbout();
    // "Drucker&einrichtung...": the printer that the prints of this program use from now on.
    void OnFilePrintSetup();
    // The core's error text and warning texts, with the partner firm's name in the partner edition.
    QString ApplyEditionName(int code, const QString& language) const;
    QString ApplyEditionNameFmt(unsigned int warnings, const QString& language) const;

    // An error box of the start-up: caption "DASTROPE: Fehler", task-modal, no owner.
    void StartupErrorBox(int textId);
    void StartupErrorBox(const QString& text);

    // The main dialog while it runs.
    CDastropeDlg* GetMainDialog() const { return m_pMainDlg; }
    bool IsPartnerEdition() const { return m_bPartnerEdition != 0; }
    bool IsStartedFromCd() const { return m_bStartedFromCd != 0; }

    // The desktop session ends while the program runs (log-out, shut-down, SIGTERM, SIGHUP):
    // nobody is asked any more, a changed selection is kept in a file of its own (named at the next
    // start), every open box and dialog ends as if cancelled and the main dialog closes without its
    // question; the exit routine then removes the temporary files. Once; a second order waits for
    // the first.
    void OnEndSession();
    bool HasSessionEnded() const { return m_bSessionEnded; }
    // Where the session's end keeps what it keeps: the user's own data folder ("Dastrope" in the
    // desktop's data folder of the user), or, where that cannot be written, the program folder (in
    // files that only the user can read). The next start looks in both.
    static QStringList KeptSelectionFolders();
    // The selections kept by earlier ends of this user's sessions that no start named yet, oldest
    // first: files of this user only.
    static QStringList UnnamedKeptSelections();
    // At the start: the kept selections that no start named yet are named in one box, each with the
    // file of its customer and reference; each is named once, where it lies.
    void NameKeptSelection();

    // The text id of the message that ended the start-up (0 when the main dialog ran or the start
    // ended without a message).
    int GetStartFailureText() const { return m_nStartFailureText; }
    // Whether the start-up reached the main dialog.
    bool MainDialogRan() const { return m_bMainDialogRan; }

    CTraceLogger m_logger;
    int m_bPartnerEdition = 0;
    CDastropeDlg* m_pMainDlg = nullptr;
    QString m_strCoreVersion;
    QString m_strDbVersion;
    QStringList m_tempFiles;
    // The mail session of the two e-mail commands (the desktop's mail program is looked for once).
    CMapiSession m_mapiSession;
    int m_bStartedFromCd = 0;

protected:
    friend class CDastropeAppTestAccess;
    // Runs the main dialog modally (tests close it as soon as it is shown).
    virtual int RunMainDialog(CDastropeDlg& dialog);
    // The mount table the CD test reads ("/proc/mounts").
    virtual QString MountTablePath() const;

private:
    bool OpenSelectionDb();
    bool Fail(int textId);

    int m_nStartFailureText = 0;
    bool m_bMainDialogRan = false;
    bool m_bExited = false;
    bool m_bSessionEnded = false;
};

// The files a session's end keeps share one name stem of their own, this prefix with the moment and
// a number: "<stem>.xml" the selection, "<stem>.txt" beside it the customer and reference typed,
// which the selection's file does not carry.
inline constexpr const char* kKeptStemPrefix = "Dastrope_Kept_";
// The stem of a path of a kept selection.
QString KeptStem(const QString& selectionPath);

// The selection program's application object; null without one.
CDastropeApp* GetDastropeApp();

// What ShowFile opens for a path: the type it looks the program up for and the target it hands
// over; ok false when the path has no type.
struct ShowFileTarget
{
    bool ok = false;
    QString type;
    QString target;
};
ShowFileTarget ResolveShowFileTarget(const QString& path);

// Whether the folder lies on a CD or DVD (a mount of type "iso9660" or "udf" in the mount table's
// text, the longest mount point that holds the folder deciding).
bool IsFolderOnCdRom(const QString& folder, const QByteArray& mountTable);

// The message text's stored escapes backslash-n, -r and -t as line feed, carriage return and tab.
QString ResolveMessageEscapes(const QString& text);
