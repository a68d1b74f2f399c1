#include "Mirentol32App.h"

#include "Resource.h"

#include "ExtensionManager.h"
#include "HochtankAutomation.h"
#include "LockWaitAsker.h"
#include "Mirentol32Dlg.h"
#include "PartnerEdition.h"
#include "ProcessObjects.h"
#include "RecordSearcher.h"
#include "SessionEndWatcher.h"

#include "HartLogFile.h"
#include "ProgramSettings.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "UserUnitList.h"

#include "AutoUpdateStartup.h"
#include "ThreadDialog.h"
#include "XMessageBox.h"

#include "ComActivation.h"
#include "MainThreadCom.h"
#include "ProgramInfo.h"
#include "Prompt.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <gnu/libc-version.h>
#include <unistd.h>

int g_bSystemShutdown = 0;

const char* const kCommonFilesRevision = MIRENTOL32_BUILD_REVISION;
const char* const kCommonFilesDate = MIRENTOL32_BUILD_DATE;
const char* const kProgramRevision = MIRENTOL32_BUILD_REVISION;
const char* const kProgramDate = MIRENTOL32_BUILD_DATE;

namespace
{
CMirentol32App* g_mirentolApp = nullptr;

constexpr uint32_t MB_TASKMODAL = 0x2000;

constexpr int IDB_SPLASH = 1; // the start-up picture

const char* const kHandOverFile = "Dastrope_Transfer.xml";

// The bound of the session's end (milliseconds): well below the 90 s after which a session
// manager (systemd's stop time-out) kills the program.
int g_endOfSessionBoundMs = 60000;

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
} // namespace

int IsWindowsNT6OrLater() { return 1; }

int IsWindowsVistaExactly() { return 0; }

CMirentol32App* GetMirentol32App() { return g_mirentolApp; }

CMirentol32App::CMirentol32App()
    : CWinAppEx(QStringLiteral("Mirentol")),
      m_logger(CTraceLog::GetInstance()->GetLogger("CMirentol32App", LOG_PARENT))
{
    CTraceLog::GetInstance()->SetLoggerLevel(LOG_WARN, "CSkinManager");
    m_LockedRecordKey.Clear();
    if (!g_mirentolApp)
        g_mirentolApp = this;
}

CMirentol32App::~CMirentol32App()
{
    if (g_mirentolApp == this)
        g_mirentolApp = nullptr;
}

bool CMirentol32App::InitInstance()
{
    // 1. The document and the user units know each other.
    g_data->m_pUserUnits = g_userUnits;
    g_userUnits->SetDocument(g_data);

    // 2, 3.
    DetectPartnerEdition();
    ClearHartLog();

    // 4. Language "de" needs no language library; the command line's words.
    SetDefaultLanguage(QStringLiteral("de"));
    InitFramework();

    // 5. What this build is made of.
    svVersionInfo("CMirentol32App", LOG_DEBUG);
    m_logger.Info("CommonFiles\tRevision: %s\tDate:%s", kCommonFilesRevision, kCommonFilesDate);
    m_logger.Info("MIRENTOL\tRevision: %s\tDate:%s", kProgramRevision, kProgramDate);
    m_logger.Debug("Compiler\t%s", __VERSION__);
    m_logger.Debug("C++\t\t%ld", static_cast<long>(__cplusplus));
    m_logger.Debug("QT_VERSION\t0x%X", QT_VERSION);
    m_logger.Debug("glibc\t\t%s", gnu_get_libc_version());

    // 6. Missing or unreadable settings leave the defaults.
    g_settings->Load(QString());

    // 7, 8. The language library must match the program's first three version parts.
    SetLanguageDllVersionParts(3);
    // A language never chosen (none in the settings, or an empty one) is the user's.
    QString language = g_settings->m_general.Language.trimmed();
    if (language.isEmpty())
        language = CProgramSettings::UserLanguage();
    if (!AskToGoOnWithoutLanguageLibrary(SetLanguage(language), language))
        return false;

    // 9. The help file, by the language: the operator's help as a web page, which the desktop's
    // browser shows.
    SetHelpFilePath(GetAppFolder() + GetString(IDS_PROGRAM_NAME) + QLatin1Char('_') + GetLanguage() +
                    QStringLiteral(".html"));

    // 10. No skin: this platform answers as NT 6 or later.
    // 11. The splash window: the start-up picture (bitmap 1) with the version and the status lines.
    SetUpStartSplash(IDB_SPLASH, QPoint(160, 56), QPoint(80, 95), GetString(IDS_STARTING));
    ShowSplash();

    // 12. Common controls need no start.
    // 13. COM for the main thread: the activation's runtime folder.
    if (!StartMainThreadCom(m_logger))
    {
        AppMessageBox(IDS_COM_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    // 14. Sockets need no start.

    // 15. The auto update may hand over to the outside updater, which ends the program.
    if (RunAutoUpdate())
        return false;

    // 16, 17.
    m_logger.Trace("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(GetString(IDS_STARTING)));
    if (!LogIn() || StartupInterrupted())
        return false;

    // 18, 19. The catalogues are written only by the administrators.
    const bool forWriting = g_data->HasAccessLevel(3);
    if (!OpenSubstanceDb(forWriting))
    {
        AppMessageBox(IDS_SUBSTANCE_DB_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    g_substanceDb->SetReplaceSuperscripts(g_settings->m_general.ConvertUnitLabels);

    // 20.
    g_tqsDb->SetLogger(&m_logger);
    g_tqsDb->SetMessageHandler([this](int textId, int) { AppMessageBox(textId, MB_OK | MB_ICONERROR); });
    const HRESULT dbResult = g_tqsDb->Open(forWriting ? 0 : 1);
    if (FAILED(dbResult))
    {
        m_logger.Error("%s[%d] program database not opened (0x%08x): %s", TRACE_FILE, __LINE__,
                       static_cast<unsigned>(dbResult), qUtf8Printable(g_tqsDb->GetErrorText()));
        AppMessageBox(IDS_PROGRAM_DB_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }

    // 21, 22.
    if (!IsWindowsVistaExactly())
    {
        SetSplashText(GetString(IDS_LOADING_EXTENSIONS), 1);
        m_logger.Trace("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(GetString(IDS_LOADING_EXTENSIONS)));
        g_extensionManager->Load(QString());
    }
    SetSplashText(GetString(IDS_LOADING_DATA), 1);
    m_logger.Trace("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(GetString(IDS_LOADING_DATA)));
    if (StartupInterrupted())
        return false;

    // 23. The program's whole interactive life.
    m_pMainDlg = new CMirentol32Dlg(nullptr);
    // The main window is made: the splash window goes.
    HideSplash();
    m_pMainDlg->DoModal();
    delete m_pMainDlg;
    m_pMainDlg = nullptr;
    return false;
}

bool CMirentol32App::AskToGoOnWithoutLanguageLibrary(int result, const QString& language)
{
    QString text;
    switch (result)
    {
    case 2:
        text = QStringLiteral("Die Ressourcen-Bibliothek für die Sprache ") + Quoted(language) +
               QStringLiteral(" konnte nicht geladen werden.\nSoll das Programm trotzdem ausgeführt werden?\n\n") +
               QStringLiteral("The ressource-library for language ") + Quoted(language) +
               QStringLiteral(" could not be loaded.\nContinue program execution?\n\n");
        break;
    case 11:
        text = QStringLiteral("Die Ressourcen-Bibliothek für die Sprache ") + Quoted(language) +
               QStringLiteral(" hat nicht die richtige Version.") +
               QStringLiteral("\nSoll das Programm ohne die Ressourcen-Bibliothek ausgeführt werden?\n\n") +
               QStringLiteral("The ressource-library for language ") + Quoted(language) +
               QStringLiteral(" is the wrong version.") +
               QStringLiteral("\nContinue program execution without ressource-library?\n\n");
        break;
    default:
        return true;
    }
    const uint32_t answer =
        XMessageBox(nullptr, text, QStringLiteral("Warnung/Warning"), MB_YESNO | MB_ICONWARNING | MB_TASKMODAL);
    return (answer & 0xFFFF) == IDYES;
}

bool CMirentol32App::RunAutoUpdate()
{
    // "AutoUpdate.xml" beside the program: the notice while the update is off, the update when it is
    // due; true when the outside updater took over and the program must end.
    return RunStartupAutoUpdate(*this, kMirentolAutoUpdateTexts, &m_logger, m_pMainDlg, GetAppFolder());
}

bool CMirentol32App::LogIn()
{
    // The dialog only when the program was started without command-line words.
    return Login(1, 1, GetCommandLineWords().isEmpty() ? 1 : 0, 1) != 0;
}

bool CMirentol32App::OpenSubstanceDb(bool forWriting)
{
    // The data link of the database folder, else the substance database beside the program.
    const HRESULT hr = g_substanceDb->Open(forWriting ? 0 : 1);
    if (SUCCEEDED(hr))
        return true;
    m_logger.Error("%s[%d] substance database not opened (0x%08x): %s", TRACE_FILE, __LINE__, static_cast<unsigned>(hr),
                   qUtf8Printable(g_substanceDb->GetErrorText()));
    return false;
}

bool CMirentol32App::StartupInterrupted()
{
    // The session ended while start-up waited for the operator (a question, the login).
    if (!g_bSystemShutdown)
        return false;
    m_logger.Info("%s[%d] start-up ends: the session ends", TRACE_FILE, __LINE__);
    return true;
}

int CMirentol32App::ExitInstance()
{
    m_logger.Info("%s[%d] Exiting application", TRACE_FILE, __LINE__);
    if (!m_bExitDone)
    {
        m_logger.Info("%s[%d] Cleaning up...", TRACE_FILE, __LINE__);
        m_bExitDone = 1;
        // First, so that no dialog of its own loop still uses what is closed below.
        CThreadDialog::CloseAllThreadDialogs();
        HideSplash();
        // The release has the bound of the session's end: it waits for a holder that lets go
        // within it, on its own connection, and a session's end during it keeps that bound.
        const bool boundHere = m_endOfSession.isForever();
        if (boundHere)
            m_endOfSession.setRemainingTime(EndOfSessionBound());
        UnlockLoadedRecord();
        if (boundHere && !g_bSystemShutdown)
            m_endOfSession = QDeadlineTimer(QDeadlineTimer::Forever);
        g_substanceDb->Close();
        g_tqsDb->Close();
        Platform::CoUninitialize();
        for (const QString& file : std::as_const(m_tempFiles))
            QFile::remove(file);
        QFile::remove(GetAppFolder() + QLatin1String(kHandOverFile));
    }
    // An outside controller learns from the exit code how its run ended: whether the record was
    // saved and whether the transmitter may be left open. A line that asked for a run the program
    // did not start (it refused the line) is a run that did not finish.
    // (The session's end asks before its transmitter's link has ended, the program's exit after.)
    if (m_bUnattendedRun || CHochtankAutomation::AsksForRun(GetCommandLineWords()))
    {
        const int code = UnattendedExitCode(m_bUnattendedRunFinished, m_bTransmitterUnprotected);
        if (!std::exchange(m_bUnattendedExitLogged, true))
        {
            if (code == ExitRunFinished)
                m_logger.Info("automation: the program ends with exit code %d: %s", code, UnattendedExitText(code));
            else
                m_logger.Error("automation: the program ends with exit code %d: %s", code, UnattendedExitText(code));
        }
        return code;
    }
    return 0;
}

int CMirentol32App::UnattendedExitCode(bool finished, bool transmitterUnprotected)
{
    if (finished)
        return transmitterUnprotected ? ExitTransmitterUnprotected : ExitRunFinished;
    return transmitterUnprotected ? ExitRunNotFinishedTransmitterUnprotected : ExitRunNotFinished;
}

const char* CMirentol32App::UnattendedExitText(int exitCode)
{
    switch (exitCode)
    {
    case ExitRunFinished:
        return "the run finished, its record saved, and the transmitter took its protection";
    case ExitRunNotFinished:
        return "the run did not finish (it failed, was cancelled, or the program ended before its record was saved); "
               "the transmitter was not left open";
    case ExitTransmitterUnprotected:
        return "the run finished, its record saved, but the transmitter did not take its protection: it may be left "
               "unprotected";
    case ExitRunNotFinishedTransmitterUnprotected:
        return "the run did not finish (it failed, was cancelled, or the program ended before its record was saved), "
               "and the transmitter did not take its protection: it may be left unprotected";
    default:
        return "unknown";
    }
}

int CMirentol32App::EndOfSessionBound() { return g_endOfSessionBoundMs; }

void CMirentol32App::SetEndOfSessionBound(int milliseconds) { g_endOfSessionBoundMs = std::max(3 * kEndOfSessionCloseMs, milliseconds); }

void CMirentol32App::OnEndSession()
{
    // A second end signal while the first end runs (the device's closing, the unload, the lock)
    // stops none of it: that end goes on to its own end.
    static bool ending = false;
    if (ending)
    {
        m_logger.Info("%s[%d] System Shutdown event received again: the end in progress goes on", TRACE_FILE, __LINE__);
        return;
    }
    const QScopedValueRollback<bool> endInProgress(ending, true);
    // (Once: the end that waited for a write comes back here.)
    if (!m_bEndOfSessionWaited)
        m_logger.Info("%s[%d] System Shutdown event received", TRACE_FILE, __LINE__);
    g_bSystemShutdown = 1;
    // From the first order on, the whole end has one bound.
    if (m_endOfSession.isForever())
        m_endOfSession.setRemainingTime(EndOfSessionBound());
    // From here on nothing waits for the operator: questions still to come are answered as if
    // their boxes were closed.
    Platform::EndPrompts();
    // A transmitter's command run in progress ends after the command on the line.
    if (m_pMainDlg && !m_bEndOfSessionWaited)
        m_pMainDlg->m_pageTransmitter.GetProtocolPage().OnSessionEnd();
    // A save (or another write of a record) on its worker holds the document and the record's
    // lock: the rest of the end follows once it is done, within its own bound.
    if (DeferEndOfSession())
        return;
    // Nobody is asked whether to save: unsaved work goes where a refused save puts its copy.
    if (!m_bExitDone)
        KeepUnsavedWork();
    if (!m_bExitDone)
        ExitInstance();
    // Every box and dialog that is open ends as if cancelled, whatever start-up step or command
    // opened it; then the main window closes without its question.
    EndModalWindows(m_pMainDlg);
    if (m_pMainDlg)
        m_pMainDlg->close();
    // And every wait that still runs its own event loop ends, so that the program leaves by its
    // exit path: start-up returns, the exit routine runs, the process-wide objects go.
    QCoreApplication::exit(0);
}

void CMirentol32App::DetectPartnerEdition()
{
    m_bPartnerEdition = ::DetectPartnerEdition(GetAppFolder()) ? 1 : 0;
    SetPartnerEdition(m_bPartnerEdition != 0);
}

void CMirentol32App::ClearHartLog()
{
    const int fd = ::open(QFile::encodeName(CHartLogFile::DefaultPath()).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!::ftruncate(fd, 0);
    ::close(fd);
}

uint32_t CMirentol32App::AppMessageBox(const QString& text, uint32_t style)
{
    QString caption = GetString(IDS_PROGRAM_NAME);
    int kind = 0;
    switch (style & MB_ICONMASK)
    {
    case MB_ICONERROR:
        kind = IDS_ERROR;
        break;
    case MB_ICONWARNING:
        kind = IDS_WARNING;
        break;
    case MB_ICONQUESTION:
        kind = IDS_CONFIRMATION;
        break;
    case MB_ICONINFORMATION:
        kind = IDS_INFORMATION;
        break;
    default:
        break;
    }
    if (kind)
        caption += QStringLiteral(": ") + GetString(kind);
    return XMessageBox(m_pMainDlg, text, caption, style | MB_TASKMODAL);
}

int RunMirentol32App(CMirentol32App& app)
{
    CSessionEndWatcher watcher([&app] { app.OnEndSession(); });
    if (app.InitInstance())
        QCoreApplication::exec();
    if (app.m_pMainDlg)
    {
        delete app.m_pMainDlg;
        app.m_pMainDlg = nullptr;
    }
    return app.ExitInstance();
}
