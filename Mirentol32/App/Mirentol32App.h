// The application object of the calibration program. It does all of the program's work in its
// start-up (InitInstance): trace lines, settings, language, COM, the partner edition, the login,
// the two catalogue databases and the plug-ins, and then runs the main window modally; when that
// closes, the one clean-up routine (ExitInstance) releases what start-up took. Other parts of the
// program add their operations to this class in files of their own (document commands, menu
// commands, automation).
#pragma once

#include "MapiSession.h"
#include "TqsRecords.h"
#include "TraceLog.h"
#include "UnsavedWork.h"
#include "WinAppEx.h"
#include "WinTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

class CLockWaitAsker;
class CMirentol32Dlg;
class CRecordSearcher;
class CTqsProductionDb;
struct ProductionDbFailure;

// The operating-system checks of the program. This platform answers as an NT 6 system that is not
// 6.0: no skin is applied, plug-ins are loaded.
int IsWindowsNT6OrLater();
int IsWindowsVistaExactly();

// Set once the desktop session ends (log-out, shut-down, SIGTERM); the main window then closes
// without its question.
extern int g_bSystemShutdown;

// The logged-in user's rights on production records, from the production database's user table;
// 0 until read and whenever the database cannot be opened.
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
    // code: 0, or after an unattended run the code of how it ended (UnattendedExitCode).
    virtual int ExitInstance();
    // The exit codes of a program started for an unattended run, so that the line's controller
    // learns how it ended without waiting for anybody: the run finished (its record saved) or not
    // (it failed, was cancelled, or the program ended before the save), and whether the
    // transmitter took the last protection command sent to it (the lock as its link ended) or may
    // be left open.
    static constexpr int ExitRunFinished = 0;
    static constexpr int ExitRunNotFinished = 1;
    static constexpr int ExitTransmitterUnprotected = 3;
    static constexpr int ExitRunNotFinishedTransmitterUnprotected = 4;
    static int UnattendedExitCode(bool finished, bool transmitterUnprotected);
    // What an exit code says, for the trace log.
    static const char* UnattendedExitText(int exitCode);
    // An unattended run started in this program: its exit code says how it ended.
    void NoteUnattendedRun() { m_bUnattendedRun = true; }
    // The unattended run did its work: the record is saved.
    void NoteUnattendedRunFinished() { m_bUnattendedRunFinished = true; }
    // Whether the transmitter took the last protection command sent to it (the transmitter page
    // says so whenever a link ends).
    void NoteTransmitterProtection(bool taken) { m_bTransmitterUnprotected = !taken; }
    // The desktop session ends while the program runs (log-out, shut-down, SIGTERM, SIGHUP): clean
    // up now, as the process may be ended at any moment; then no question is asked any more, every
    // open box and dialog ends as if cancelled, the main window closes without its question and
    // every event loop returns, so that the program ends by its exit path.
    void OnEndSession();
    // The session's end is done within this bound (milliseconds) from the order to end, below a
    // session manager's 90 s: a write in progress when the order comes is stopped in time for
    // the releases after it, and every piece of database work of the end has what is left.
    static int EndOfSessionBound();
    // Another bound (tests).
    static void SetEndOfSessionBound(int milliseconds);

    // Decides the partner edition from the markers in the program folder.
    void DetectPartnerEdition();
    // Creates "Hart.log" in the program folder, or empties it.
    void ClearHartLog();

    // A box of the application object: caption string 63 followed by ": " and the kind's name
    // (92 "Fehler" for the stop icon, 290 "Warnung", 76 "Bestätigung" for questions,
    // 141 "Information"), owned by the main window while it exists, task-modal. The answer.
    uint32_t AppMessageBox(const QString& text, uint32_t style);
    uint32_t AppMessageBox(int textId, uint32_t style) { return AppMessageBox(GetString(textId), style); }

    // ---- The production database (opened anew for every operation) ----------------------------
    // The busy note of a piece of database work: its first line, the line while it waits for
    // another bench (without and with who that is), and what it is in the trace log. Work that only
    // reads waits ReadTimeoutSeconds at most for each answer of the server, never for another
    // bench's locks, and the session's end stops it at once (nothing it holds is kept).
    struct DatabaseWorkNote
    {
        int doing;
        int waits;
        int waitsFor;
        QString what;
        bool reads = false;
        // A command that asks the server again the next time: its words for what it did not do
        // (a string id) when the server stops answering or does not answer in time; 0 where the
        // check's failure means the connection is not used (box 126).
        int notDone = 0;
    };
    // How long work that only reads waits for each answer of the server (seconds).
    static constexpr int ReadTimeoutSeconds = 10;
    // The note of work that only reads: its first line and what it is in the trace log.
    static DatabaseWorkNote ReadNote(int doing, const QString& what);
    // Work on the production database that the settings name ("dbconnection"), on the road of
    // RunDatabaseWork: on its worker the connection is opened and checked (the program's tables
    // with checkSchema; with readRights the user table's row of the user the program runs as), then
    // work runs on it (when given) once the check passed. What the open and the check found is
    // noted on the windows' thread: m_bProductionDbAvailable, the read-only state, the rights and
    // the level, the trace log once, the main window's menu and panes. A database that cannot be
    // opened or checked, or whose server stopped answering during the work, counts as not there:
    // with showError box 126 says so with its reason. Where lost is given or the note has notDone
    // a server lost during the work gives nothing up (rights and state stay): lost takes the
    // failure (the caller tells it in its own words), or the box says what the command did not do
    // and that the server does not answer. 1 when the
    // database was opened, passed and the work ran to its end with the server.
    int OpenProductionDb(const DatabaseWorkNote& note, int readRights, int checkSchema, int showError,
                            const std::function<void(CTqsProductionDb&)>& work = {}, ProductionDbFailure* lost = nullptr);
    // A read of the order system's data that fill values the operator may also type (the scale's
    // fields, the transmitter's tags), as OpenProductionDb reads (the rights read anew, the tables
    // checked); work gives false when one of its reads failed (the database's GetFailure says
    // why). 1 when every read was answered: the values read are the caller's (whether the user may
    // read data is the caller's to ask). 0 when no production database is configured or it could
    // not be opened or checked (told as OpenProductionDb tells it without showError): the values
    // are left out without a word of their own. -1 when a read failed or was not answered in time: the values are left
    // out and the operator was told once what was left out (leftOut, a whole sentence) and why.
    // A server that does not answer in time, or stops answering, gives nothing up: the rights and
    // the connection stay.
    int ReadOrderSystemData(const QString& what, const QString& leftOut, const std::function<bool(CTqsProductionDb&)>& work);
    // 1 when the production database can be opened and passes the schema check (the rights are
    // read on the way), as OpenProductionDb opens it; the database is closed again.
    int TestProductionDb(int showError);
    // Every piece of work on a production database: run on a connection of its own, opened from
    // the data link, on a worker, while the windows go on painting and the operator's input waits
    // (Platform::BusyWork); nothing of it touches the document or a window. When it takes longer, a
    // note says what it does and, while a write waits for another bench's locks, who holds them
    // where the server tells (asked on a thread of its own, so that a server that stops answering
    // holds no window). The end of the session waits for it, within the end's bound: work under way
    // at the order to end is stopped (no further statement; the server's statement ended from a
    // connection of its own) when only EndOfSessionReserve is left, work that only reads at once,
    // work of the end itself waits no longer than what is left of the bound. False (failure and
    // error say why) when its connection did not open (or at the end, with no time left, it was not
    // begun). A connection that broke during the work (its server stopped answering, or went away)
    // leaves failure at ConnectionLost where the work named no other.
    bool RunDatabaseWork(const QString& dataLink, const DatabaseWorkNote& note,
                         const std::function<void(CTqsProductionDb&)>& work, ProductionDbFailure& failure,
                         QString& error);
    // The row of a user in the user table "tqs_user": level 0 to 3 and the two rights. 1 when the
    // row was found; a missing table or a failing query counts as no row.
    int ReadDbUserRights(CTqsProductionDb* db, const QString& userName, int& level, int& canRead, int& canWrite);
    // Releases the record lock this program holds (m_LockedRecordKey; the key stays when the lock
    // could not be released), and every earlier lock whose release failed (m_UnreleasedLocks).
    void UnlockLoadedRecord();
    // Why the production database refused a save, its check or the creation of its tables, in the
    // program's language, naming a field as its page shows it; empty when the failure has no
    // words of its own. The database's own text is in the trace log.
    QString ProductionDbFailureText(const ProductionDbFailure& failure) const;
    // The line a box adds under "could not be saved/deleted": a read-only database, the failure's
    // own words, else the plain SQL error.
    QString ProductionDbWriteCause(bool readOnly, const ProductionDbFailure& failure) const;
    // Why an open database is not the program's: the tables it lacks (or the first mismatch), and
    // the settings page's command that creates them.
    QString SchemaMismatchText(const QStringList& missingTables, const ProductionDbFailure& failure) const;
    // The box of a production database that could not be opened: string 126, and why (when given).
    QString ProductionDbOpenFailedText(const QString& cause) const;
    // The box of a command whose database work the server did not answer (it stopped answering, or
    // not in a read's time): what failed (a string id) and why. The connection is not given up:
    // the next command tries the server again.
    QString ServerNotAnsweringText(int failedId, const ProductionDbFailure& lost) const;
    // Why, in that box: the server did not answer in a read's time, or it stopped answering.
    QString ServerNotAnsweringCause(const ProductionDbFailure& lost) const;
    // The data-link file of the production database that the settings name; empty when none is
    // configured.
    QString ProductionDbLinkFile() const;
    // What an open of the production database on a connection of its own found (the record
    // dialog's, on the record searcher's thread), noted as OpenProductionDb notes its own: a new
    // failure (empty: it opened) logged once, the read-only state, whether it is available (opened
    // and its tables checked); the main window's menu and panes follow.
    void NoteProductionDbOpen(const QString& dataLink, const QString& failure, bool readOnly, bool available);
    // The record dialog's searcher: one for every dialog the program shows (made on first use).
    CRecordSearcher& RecordSearcher();

    // ---- Login ---------------------------------------------------------------------------------
    // Logs a user in from the first source that gives one: the user table's row of the user the
    // program runs as (levels 1 to 3), the "autologon" level (1 to 3), the login dialog (the level
    // of the typed password), the operating-system user at level 0. 1 when a user is logged in; 0
    // when the dialog was cancelled or no source gave a user (nothing changed then).
    int Login(int useDatabase, int useSettings, int askUser, int useWindowsUser);
    // Command 32806: the dialog alone, then the rights read anew.
    void OnLoginAgain();

    // ---- Production records --------------------------------------------------------------------
    // Command 32770: a record chosen in the selection dialog, loaded under its lock.
    void OnDbRead() { ReadRecordFromDb(1); }
    // Command 32771: SaveRecord in interactive mode.
    void OnDbSave() { SaveRecord(1); }
    // 1 when a record was chosen and loaded.
    int ReadRecordFromDb(int lock);
    // Loads the order revision into the document; with lock the previous record's lock is released
    // and this one taken (another user's lock: a new document and box 327, result 0); the record
    // this program holds locked already keeps its lock, and at the session's end no lock is taken.
    // 1 when loaded.
    int LoadRecord(TqsOrderKey key, int lock);
    // Command 32783.
    void OnDeleteRecord();
    // Before a deletion: the deletion of the open record drops the document, whose unsaved work is
    // asked for first (AgreeToDocumentGoing). 1 when the deletion may go on.
    int AgreeToDeletion(const TqsOrderKey& key);
    // Command 32801: a record read as the template of a new order.
    void OnNewOrderFromExisting();
    // Stores the document as its order revision (questions for a write-protected or an existing
    // record, another user's lock refuses), moves this program's lock to it; an XML copy in the
    // program folder when the store failed. 1 when stored. Quiet mode (interactive 0) shows no
    // success box and overwrites the record this program holds locked without asking.
    int SaveRecord(int interactive);
    // 1 when the order numbers allow saving (and every calculation is up to date).
    int ValidateOrderNumbers(int interactive);
    // 1, after a warning naming them, when calculations have changed data without a new
    // calculation; else 0.
    int CheckCalculationsUpToDate();
    // Empties the document's revision list when its order differs from the one last loaded or saved.
    void ClearRevisionsIfOrderChanged();
    // "<PA>_<VK>_<position with 4 digits>.xml", the characters that would leave the folder replaced.
    static QString OrderFileName(const QString& paNo, const QString& vkNo, int positionNo);

    // ---- Documents, XML files, printing ----------------------------------------------------------
    // The document as it stands now counts as kept (loaded, saved or new): the work after it is
    // what HasUnsavedWork finds.
    void MarkDocumentKept();
    // The main window's page switch: after the old page has put its entries into the document, and
    // after the new page is shown (what it fills in on its own counts as kept while there is no
    // work of the operator yet).
    void NotePageLeft();
    void NotePageEntered();
    // True when the document holds work that was neither loaded nor saved (the active page's
    // entries taken into it first).
    bool HasUnsavedWork();
    // Where nobody can be asked (the session ends, an unattended run): unsaved work is kept as
    // KeepDocumentCopy keeps it (without a revision entry) and the file logged. 1 when there was
    // nothing to keep or it is kept.
    int KeepUnsavedWork();
    // The one rule of every copy the program keeps of the document on its own, in a file nobody
    // chose (a refused save, a save whose answer was lost, a save the session's end waits for,
    // unsaved work where nobody can be asked): the copy goes beside the program into a file created
    // new, "<PA>_<VK>_<position>.xml" when that name is free, else the first free of
    // "<PA>_<VK>_<position>_2.xml", "_3", ...; it never takes the place of anything lying there,
    // whoever wrote it, and nothing there is renamed; it shows under its name only once it holds
    // the whole document. A document that the last copy of this run holds already (its file as
    // this program wrote it) is not written again: that copy names it. withRevision: the copy
    // carries a revision entry of this moment, the document keeps its own revisions. True when
    // the document is kept; path names its file (or the one that could not be written), and
    // written (when given) whether this call wrote it.
    bool KeepDocumentCopy(bool withRevision, QString& path, bool* written = nullptr);
    // The copy of a refused save (or of a save the session's end waits for): KeepDocumentCopy with
    // the revision entry of the attempt; logged.
    bool KeepSaveCopy(QString& path, bool* written = nullptr);
    // Before the document goes (the program ends, another document or a new one replaces it):
    // unsaved work is asked for with the question (yes, no or cancel). Yes saves as the tool bar's
    // "Speichern" does, No drops the work; where nobody can be asked, the work is kept as
    // KeepUnsavedWork keeps it. 1 when the document may go: nothing unsaved, saved, dropped or
    // kept; 0 when the operator cancelled or the save did not happen.
    int AgreeToDocumentGoing(int questionId) { return AgreeToDocumentGoing(GetString(questionId)); }
    int AgreeToDocumentGoing(const QString& question);
    // A document that came from outside (the selection program's hand-over) is work of its own
    // until it is saved.
    void MarkWorkUnsaved() { m_unsavedWork.MarkUnsaved(); }
    // Starts an empty document (with ask: after question 81, or after the question for unsaved
    // work when there is such work); the record lock is released.
    void NewDocument(int ask);
    // Every road that puts another document in place of the last one (a new document, a record
    // loaded, a file opened, the selection program's hand-over) passes here: the document's order is
    // the one last loaded, and the lock of the record it replaced is released (with keepRecordLock,
    // the record loaded again under the lock this program holds, only earlier unreleased locks).
    void OnDocumentReplaced(bool keepRecordLock = false);
    void OnFileNew() { NewDocument(1); }
    // The "Open" and "Save" entries: the production database when the user may read (write) there,
    // otherwise an XML file.
    void OnFileOpenDispatch();
    void OnFileSaveDispatch();
    // Commands 57601 and 57603.
    void OnOpenXml();
    void OnSaveXml();
    // Writes the document to an XML file; on success the title, the remembered order and the lock
    // follow it, on failure box 103 and everything stays. 1 when written.
    int SaveXmlTo(const QString& path);
    // Prints a report of the folder "Reports" for a device of the document: on the application's
    // printer, or after the print dialog. 1 when printed.
    int PrintReport(const QString& reportFile, int deviceIndex, int toDefaultPrinter, int extraFlowRow);
    // The tool bar's "Drucken" (57607) and the menu's "&Drucken" (32781, with the print dialog).
    void OnFilePrint();
    void OnPrint();
    // A protocol for each device chosen in the device selection (32785, 32807).
    void OnPrintCalibrationProtocol();
    void OnConversionSeriesPrint();
    // Records chosen in the record selection, each printed from the database (32795).
    void OnSeriesPrint();
    // The printer the prints without a dialog use (57606); a PDF file when no printer is chosen.
    void OnFilePrintSetup();

    // ---- Catalogue databases ---------------------------------------------------------------------
    // Command 32810: an SQL script chosen in the file dialog, run by RunSqlScript.
    void OnRunSqlScript();
    // Runs the statements of an SQL script file on the catalogue database its header names; every
    // failure is a message box. 1 when every statement ran.
    int RunSqlScript(const QString& path);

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
    // Opens a document ("about:blank" for an empty page) in the desktop's program for its extension
    // and waits up to 30 s for that program's end. 0 when the path has no extension, no program
    // is associated (box 398 for ".pdf", else 399) or it did not start or end in time.
    int ShowDocument(const QString& path);
    // "Historie der Programmänderungen" (33204): the change log in the program's language.
    void OnShowChangeLog();
    // "&Update Webseite" (32799): the maker's web page in the desktop's browser.
    void OnUpdateWebPage();

    // ---- Support mail ----------------------------------------------------------------------------
    // "&Email Support" (32797): a mail to the maker's support (string 381) with the versions of the
    // program, the core and the two catalogue databases, handed to the desktop's mail program.
    void OnEmailSupport();
    // The mail's subject and body.
    QString SupportMailSubject() const;
    QString SupportMailBody() const;

    // ---- Calculation conversion ------------------------------------------------------------------
    // The conversion wizards (32793 scale, 32790 scale and transmitter), listed among the thread
    // dialogs, and the conversions they start (32792 scale, 32789 scale and transmitter).
    void OnScaleConversionWizard();
    void OnScaleTransmitterConversionWizard();
    void OnConvertScale();
    void OnConvertScaleAndTransmitter();

    CTraceLogger m_logger;
    int m_bExitDone = 0;
    bool m_bUnattendedRun = false;
    bool m_bUnattendedRunFinished = false;
    bool m_bTransmitterUnprotected = false;
    bool m_bUnattendedExitLogged = false;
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
    // The lock row this program wrote for m_LockedRecordKey (or tried to write: an answer that was
    // lost may have written it): the one row its release removes.
    RecordLockRow m_LockedRecordRow;
    // A lock row of this program: the record and the row it wrote (written: known to be written;
    // else it may stand, its answer was lost).
    struct OwnLock
    {
        TqsOrderKey key;
        RecordLockRow row;
        bool written = true;
        bool operator==(const OwnLock& other) const { return key == other.key && row == other.row; }
    };
    // Locks this program took of records it no longer works on whose release failed (another
    // bench held the lock row past the lock-wait time, the database was away): each is released
    // at the next UnlockLoadedRecord and at the exit.
    QList<OwnLock> m_UnreleasedLocks;
    int m_bProductionDbAvailable = 0;
    // 1 when the last open found the production database read-only (nothing can be saved there;
    // the write right is withheld while it is).
    int m_bProductionDbReadOnly = 0;
    // The mail session; logged on by the first support mail, off at the end.
    CMapiSession m_mapiSession;

private:
    // The device check and the stale-calculation check before a print; false: nothing to print.
    bool ReadyToPrint();
    void PrintDeviceProtocols(const QString& reportFile);
    // Who holds a record's lock, as the worker read it.
    struct RecordLockHolder
    {
        enum Kind
        {
            Unknown,      // the lock table could not be read
            Nobody,
            ThisProgram,  // the row this program wrote
            OtherProgram, // a row of this program's user that another program wrote (another
                          // bench, or a second program on this one)
            OtherUser
        };
        Kind kind = Unknown;
        QString user;
        QString computer;
        QDateTime since;
        RecordLockRow Row() const { return {user, computer, since}; }
    };
    // Stores the document as RunDatabaseWork does (CTqsProductionDb::SaveOrder on a copy of it;
    // the revision stored and the transmitter values' snapshot go back into the document). The
    // result of SaveOrder, with its failure and error text, whether the database is read-only,
    // and, when another bench held the record's lock, who holds it.
    int StoreOrder(const QString& dataLink, ProductionDbFailure& failure, QString& error, bool& readOnly,
                   RecordLockHolder& lockedBy);
    // Who holds a record's lock, read on a worker's connection (its committed state: a row another
    // bench writes is read as it was); user is the one this program works as, own the row this
    // program wrote (empty: none).
    static void ReadLockHolder(CTqsProductionDb& db, const TqsOrderKey& key, const QString& user, const RecordLockRow& own,
                               RecordLockHolder& holder);
    // The lock row this program wrote for a record (held, or its release still due); empty when none.
    RecordLockRow OwnLockRow(const TqsOrderKey& key) const;
    // Work on a record's lock row, run as RunDatabaseWork runs (doing: the note's first line);
    // why (when given) takes the database's failure where the work failed.
    int LockWorkAside(const QString& dataLink, int doing, const QString& what,
                      const std::function<int(CTqsProductionDb&)>& work, ProductionDbFailure* why = nullptr);
    // Takes a record's lock for this program: 1 a row of its own written (row: it), or a row it
    // wrote earlier found (holder ThisProgram); 0 a row of another program or user stands there
    // (holder: whose); -1 not known (row: the one tried, which an answer lost may have written).
    int TakeRecordLockAside(const QString& dataLink, const TqsOrderKey& key, const QString& user, RecordLockRow& row,
                            RecordLockHolder& holder);
    // A record whose lock row another program of this user wrote (holder): says where it is held
    // and, when the operator agrees, takes the row over for this program (held from then on). No
    // question at the session's end or in the unattended run: not taken. 1 taken; 0 not taken
    // (declined: the operator said no; else holder says who holds it now); -1 the takeover's
    // outcome is not known (the row tried is released later).
    int TakeOverRecordLock(const TqsOrderKey& key, RecordLockHolder& holder, bool& declined);
    // Before a save of a record whose lock row is another program's of this user (holder): a
    // record this program held was taken over from it (it holds it no more; the save is refused);
    // another is offered to be taken over as a load does. False when the operator said no (the
    // save stops without a word more); holder says who holds the row afterwards.
    bool SettleOtherProgramsLock(const TqsOrderKey& key, RecordLockHolder& holder, bool interactive);
    // Why a save of the record is refused for its lock row (holder), as its box says it; empty
    // when the row does not refuse it (nobody's, or this program's).
    QString LockRefusalText(const TqsOrderKey& key, const RecordLockHolder& holder);
    // A record as the operator's boxes name it: "PA ..., VK ..., Pos. ..., Rev. ...".
    static QString RecordName(const TqsOrderKey& key);
    // At the exit: one box naming the records whose lock rows stay (none at the session's end).
    void TellLocksKept(const QList<TqsOrderKey>& keys);
    // The record this program holds locked is now key, under the row it wrote: a lock of another
    // record still held (its release failed) joins m_UnreleasedLocks.
    void HoldRecordLock(const TqsOrderKey& key, const RecordLockRow& row);
    // The record this program held is no longer its own (its row was taken over, or the save that
    // may have stored it took the row with it): nothing of it is released but a row it wrote that
    // may stand (keepRow).
    void DropRecordLock(const TqsOrderKey& key, bool keepRow);
    // A row this program tried to write for a record it does not hold (the answer was lost): it is
    // released with the other locks whose release is due.
    void KeepRowForRelease(const TqsOrderKey& key, const RecordLockRow& row);
    // Deletes the revision (CTqsProductionDb::DeleteOrder) as RunDatabaseWork runs work, under the
    // lock row this program wrote (own; empty: none): 1 deleted; 0 not (failure, error); -1 not,
    // for a lock row that is not own (lockedBy: whose).
    int DeleteOrderAside(const QString& dataLink, const TqsOrderKey& key, const RecordLockRow& own, ProductionDbFailure& failure,
                         QString& error, bool& readOnly, RecordLockHolder& lockedBy);
    // The last part of the session's end, after its last database work: the windows close
    // (milliseconds).
    static constexpr int kEndOfSessionCloseMs = 2000;
    // What is left of the end's bound when a write that was under way at the order to end is
    // stopped: the time of the releases after it (a third of the bound, at least 12 s: SQLite's
    // wait for the file that is under way ends within its busy time-out of 5 s).
    static int EndOfSessionReserve()
    {
        return std::min(std::max(EndOfSessionBound() / 3, 12000), EndOfSessionBound() - kEndOfSessionCloseMs);
    }
    // The end of the session while database work runs on its worker: true when it must wait (the
    // work holds the document and the record's lock); it follows once the command has ended. What
    // the work holds is kept first (a save's document as the save's copy).
    bool DeferEndOfSession();
    void ResumeEndOfSession();
    // Pieces of database work in progress on their workers.
    int m_nDatabaseWork = 0;
    // A save is one of them.
    bool m_bSaveInProgress = false;
    // The moment by which the session's end is done (forever until the order to end).
    QDeadlineTimer m_endOfSession{QDeadlineTimer::Forever};
    // The copy the order to end wrote of a save in progress; removed when the save stored it (and
    // the file is still the one written).
    QString m_strEndOfSessionCopy;
    // A copy KeepDocumentCopy wrote in this run, as the file system knows that file: a file at its
    // path is that copy while all of it is as it was written.
    struct KeptCopyFile
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const KeptCopyFile&) const = default;
    };
    QHash<QString, KeptCopyFile> m_keptCopies;
    // The regular file at the path as the file system knows it; none (size -1) when there is none.
    static KeptCopyFile KeptCopyFileAt(const QString& path);
    // The file at the path is a copy this program wrote in this run, as it wrote it.
    bool IsKeptCopyAsWritten(const QString& path) const;
    // The last copy KeepDocumentCopy wrote: its file, the document it holds (without the copy's
    // revision entry) and whether it carries one.
    QString m_strLastCopyPath;
    QByteArray m_lastCopyDocument;
    bool m_bLastCopyWithRevision = false;
    bool m_bEndOfSessionPending = false;
    // The end of the session has waited for a write (it is logged once).
    bool m_bEndOfSessionWaited = false;
    std::unique_ptr<CLockWaitAsker> m_lockWaitAsker;
    std::unique_ptr<CRecordSearcher> m_recordSearcher;
    // Box 327's text: who holds the lock of a record, where and since when.
    QString LockedRecordText(const QString& user, const QString& computer, const QDateTime& since) const;
    // The main window's menu and status panes follow the user's rights (while it exists); the
    // message pane says once that the production database is read-only or cannot be opened.
    void ShowRightsInMainWindow();
    // Notes whether the opened production database is read-only; a change is logged.
    void NoteProductionDbReadOnly(bool readOnly, const QString& dataLink);
    // Notes why the configured production database did not open (empty: it opened): a new reason
    // is logged once, not at every open that fails alike, and the end of a failure once too.
    void NoteProductionDbFailure(const QString& failure, const QString& dataLink);
    // The connection and reason last logged; empty while the database opens.
    QString m_strProductionDbFailure;
    // What the main window's message pane last said of the production database: that it is
    // read-only, that the configured one cannot be opened, or nothing.
    QString m_strProductionDbNotice;
    // 1 when the settings name a production database (whether or not it opens).
    int m_bProductionDbConfigured = 0;
    // The operator's work in the document since it was last loaded, saved or made new.
    CUnsavedWork m_unsavedWork{DocumentSnapshot()};
    // The document's text, the active page's entries taken into it first when asked.
    CUnsavedWork::Snapshot DocumentSnapshot();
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
