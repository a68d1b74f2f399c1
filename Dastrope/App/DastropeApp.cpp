#include "DastropeApp.h"

#include "DastropeAboutDlg.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "DastropeSubstanceTexts.h"
#include "DpxDb.h"
#include "Resource.h"

#include "AutoUpdateStartup.h"
#include "ComActivation.h"
#include "CoreTexts.h"
#include "DynamicRecordSetOleDb.h"
#include "FileAssociation.h"
#include "MainThreadCom.h"
#include "NamedMutex.h"
#include "PartnerEdition.h"
#include "PrinterSettings.h"
#include "Prompt.h"
#include "Registry.h"
#include "SessionEndWatcher.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "UserUnitList.h"
#include "XMessageBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

using namespace Dastrope;

namespace
{
constexpr uint32_t kDastropeTaskModal = 0x2000;
constexpr int kDastropeWaitMs = 30000;

// The revision and date of this build, for the trace log's version lines.
const char* const kDastropeRevision = DASTROPE_BUILD_REVISION;
const char* const kDastropeDate = DASTROPE_BUILD_DATE;

// The selection program's texts of the shared auto-update start-up.
constexpr AutoUpdateStartupTexts kDastropeAutoUpdateTexts{IDS_PROGRAM_NAME,       IDS_UPDATE_FAILED,
                                                          IDS_UPDATE_INIT_FAILED, IDS_UPDATE_LIST_FAILED,
                                                          IDS_UPDATE_ENDING,      IDS_UPDATER_FAILED,
                                                          IDS_UPDATE_SUCCEEDED,   IDS_ERROR,
                                                          IDS_STARTING,           IDS_UPDATE_RUNNING,
                                                          0};

QString DastropeLanguageQuestion(int result, const QString& language)
{
    const QString quoted = QLatin1Char('"') + language + QLatin1Char('"');
    if (result == 2)
        return QStringLiteral("Die Ressourcen-Bibliothek für die Sprache ") + quoted +
               QStringLiteral(" konnte nicht geladen werden.\nSoll das Programm trotzdem ausgeführt werden?\n\n") +
               QStringLiteral("The ressource-library for language ") + quoted +
               QStringLiteral(" could not be loaded.\nContinue program execution?\n\n");
    return QStringLiteral("Die Ressourcen-Bibliothek für die Sprache ") + quoted +
           QStringLiteral(" hat nicht die richtige Version.") +
           QStringLiteral("\nSoll das Programm ohne die Ressourcen-Bibliothek ausgeführt werden?\n\n") +
           QStringLiteral("The ressource-library for language ") + quoted + QStringLiteral(" is the wrong version.") +
           QStringLiteral("\nContinue program execution without ressource-library?\n\n");
}
} // namespace

CDastropeApp* GetDastropeApp() { return dynamic_cast<CDastropeApp*>(GetAppEx()); }

CDastropeApp::CDastropeApp()
    : CWinAppEx(QStringLiteral("Dastrope")), m_logger(CTraceLog::GetInstance()->GetLogger("CDastropeApp"))
{
    Q_INIT_RESOURCE(DastropeLib_Dastrope_resources);
}

CDastropeApp::~CDastropeApp() { ExitInstance(); }

bool CDastropeApp::Fail(int textId)
{
    m_nStartFailureText = textId;
    StartupErrorBox(textId);
    return false;
}

void CDastropeApp::StartupErrorBox(const QString& text)
{
    const QString caption = GetString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetString(IDS_ERROR);
    XMessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR | kDastropeTaskModal);
}

void CDastropeApp::StartupErrorBox(int textId) { StartupErrorBox(GetString(textId)); }

QString CDastropeApp::MountTablePath() const { return QStringLiteral("/proc/mounts"); }

bool CDastropeApp::OpenSelectionDb()
{
    g_dpxDb->SetLogger(&m_logger);
    const HRESULT hr = g_dpxDb->Open(QString());
    if (FAILED(hr))
    {
        m_logger.Error("%s[%d] DPX-DB Fehler beim öffnen: 0x%08x (%s)", TRACE_FILE, __LINE__, static_cast<unsigned>(hr),
                       qUtf8Printable(g_dpxDb->GetErrorText()));
        return Fail(IDS_SELECTION_DB_FAILED);
    }
    return true;
}

bool CDastropeApp::InitInstance()
{
    m_nStartFailureText = 0;
    m_bMainDialogRan = false;
    // 1. The document and the user units know each other.
    g_data->m_pUserUnits = g_userUnits;
    g_userUnits->SetDocument(g_data);
    // The shared substance dialogs take their texts from this program's string table.
    InstallDastropeSubstanceTexts();

    // 2. The edition, before anything else runs.
    m_bPartnerEdition = DetectPartnerEdition(GetAppFolder()) ? 1 : 0;
    SetPartnerEdition(m_bPartnerEdition != 0);

    // 3. The framework.
    SetDefaultLanguage(QStringLiteral("de"));
    InitFramework();

    // 4. Version lines.
    svVersionInfo("CDastropeApp", LOG_DEBUG);
    m_logger.Info("#CommonFiles\tRevision: %s\tDate:%s", kDastropeRevision, kDastropeDate);
    m_logger.Info("#DASTROPE\tRevision: %s\tDate:%s", kDastropeRevision, kDastropeDate);

    // 5. The skin "XpBlue" (data 213 and 214) is loaded only on systems older than NT 6, which this
    // platform never reports.

    // 6. Settings; a missing or unreadable file leaves the defaults.
    g_settings->Load(QString());

    // 7. Language.
    SetLanguageDllVersionParts(3);
    const int languageResult = SetLanguage(g_settings->m_language);
    if (languageResult == 2 || languageResult == 11)
    {
        const uint32_t answer = XMessageBox(nullptr, DastropeLanguageQuestion(languageResult, g_settings->m_language),
                                            QStringLiteral("Warnung/Warning"),
                                            MB_YESNO | MB_ICONWARNING | kDastropeTaskModal);
        if (answer != IDYES)
            return false;
    }

    // 8. Splash window.
    SetUpStartSplash(m_bPartnerEdition ? IDB_PARTNER_SPLASH : IDB_SPLASH, QPoint(84, 108), QPoint(2, 119),
                     GetString(IDS_STARTING));
    ShowSplash();

    // 9. COM.
    if (!StartMainThreadCom(m_logger))
        return Fail(IDS_COM_FAILED);

    // 10. The program folder is the current folder.
    QDir::setCurrent(GetAppFolder());

    // 11. A program started from a CD neither updates nor reminds.
    bool selectionDbOpen = false;
    QFile mounts(MountTablePath());
    const QByteArray mountTable = mounts.open(QIODevice::ReadOnly) ? mounts.readAll() : QByteArray();
    if (IsFolderOnCdRom(GetAppFolder(), mountTable))
    {
        m_bStartedFromCd = 1;
    }
    else
    {
        // 12. The auto update, or with it switched off the notice every 30 days.
        bool stop = false;
        AutoUpdateNoticeOptions notice;
        notice.noticeDialogId = IDD_UPDATE_NOTIFY;
        notice.noticeTextId = IDS_UPDATE_NOTICE;
        if (m_bPartnerEdition)
        {
            notice.suppressNotice = true;
        }
        else
        {
            notice.beforeNotice = [&]() {
                selectionDbOpen = OpenSelectionDb();
                stop = !selectionDbOpen;
                return selectionDbOpen;
            };
            notice.noticeUrl = [this]() { return GetMessageText(QStringLiteral("Update_URL"), GetLanguage()); };
        }
        if (RunStartupAutoUpdate(*this, kDastropeAutoUpdateTexts, &m_logger, nullptr, GetAppFolder(), notice))
            return false;
        if (stop)
            return false;
    }

    // 13. Substance database.
    HRESULT hr = g_substanceDb->Open(1);
    if (FAILED(hr))
    {
        m_logger.Error("%s[%d] MessstoffDB Fehler beim öffnen: 0x%08x", TRACE_FILE, __LINE__, static_cast<unsigned>(hr));
        return Fail(IDS_SUBSTANCE_DB_FAILED);
    }
    g_substanceDb->SetReplaceSuperscripts(g_settings->m_convertUnitLabels);

    // 14. Program database.
    g_tqsDb->SetLogger(&m_logger);
    hr = g_tqsDb->Open(1);
    if (FAILED(hr))
    {
        m_logger.Error("%s[%d] TQS-DB Fehler beim öffnen: 0x%08x", TRACE_FILE, __LINE__, static_cast<unsigned>(hr));
        return Fail(IDS_PROGRAM_DB_FAILED);
    }

    // 15. Selection database, unless the notice opened it.
    if (!selectionDbOpen && !OpenSelectionDb())
        return false;

    // 16. A new document of this program.
    g_selectedFamilies.clear();
    g_selectedVNumberMasks.clear();
    g_selectedTypeIds.clear();
    g_data->NewDocument(false);
    g_data->m_UserName = GetString(IDS_PROGRAM_NAME);

    // The session ended during the start-up: no main dialog.
    if (m_bSessionEnded)
        return false;

    // 17. The main dialog; first the selection the last session's end kept, if any.
    NameKeptSelection();
    {
        CDastropeDlg dialog(nullptr);
        m_pMainDlg = &dialog;
        m_bMainDialogRan = true;
        RunMainDialog(dialog);
        m_pMainDlg = nullptr;
    }
    return false;
}

int CDastropeApp::RunMainDialog(CDastropeDlg& dialog) { return dialog.exec(); }

int CDastropeApp::ExitInstance()
{
    if (m_bExited)
        return 0;
    m_bExited = true;
    HideSplash();
    if (g_substanceDb)
        g_substanceDb->Close();
    if (g_tqsDb)
        g_tqsDb->Close();
    if (g_dpxDb)
        g_dpxDb->Close();
    Platform::CoUninitialize();
    for (const QString& file : std::as_const(m_tempFiles))
        QFile::remove(file);
    m_tempFiles.clear();
    return 0;
}

void CDastropeApp::OnEndSession()
{
    if (m_bSessionEnded)
        return;
    m_bSessionEnded = true;
    m_logger.Info("%s[%d] System Shutdown event received", TRACE_FILE, __LINE__);
    // From here on nothing waits for the operator: questions still to come are answered as if their
    // boxes were closed.
    Platform::EndPrompts();
    // Nobody is asked whether to save: a changed selection goes into a file of its own.
    if (m_pMainDlg)
        m_pMainDlg->KeepChangedSelection();
    // Every box and dialog that is open ends as if cancelled, whatever start-up step or command
    // opened it; then the main dialog closes without its question.
    EndModalWindows(m_pMainDlg);
    if (m_pMainDlg)
        m_pMainDlg->close();
    // And every wait that runs an event loop of its own ends, so that the program leaves by its
    // exit routine, which removes the temporary files.
    QCoreApplication::exit(0);
}

QStringList CDastropeApp::KeptSelectionFolders()
{
    QStringList folders;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        folders << QDir::cleanPath(data) + QStringLiteral("/Dastrope/");
    folders << GetAppFolder();
    return folders;
}

QString KeptStem(const QString& selectionPath)
{
    return selectionPath.endsWith(QLatin1String(".xml")) ? selectionPath.chopped(4) : selectionPath;
}

namespace
{
// Where the start notes (for this user) the kept files it named.
const QString kNamedKeptFilesKey = QStringLiteral("Software\\Dastrope\\KeptFilesNamed");
// The lock (of the user's) under which a start claims the files it names, and how long it waits for
// another start's claim, which takes moments.
const char* const kNamedKeptFilesLock = "Dastrope_KeptFilesNamed";
constexpr int kNamedKeptFilesWaitMs = 10000;

// A kept selection of an end of this program, or of one before it kept its single file.
bool IsKeptSelectionName(const QString& name)
{
    static const QRegularExpression pattern(
        QLatin1String("^") + QRegularExpression::escape(QLatin1String(kKeptStemPrefix)) +
        QStringLiteral("\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_\\d+\\.xml$"));
    return name == QLatin1String("Dastrope_Kept.xml") || pattern.match(name).hasMatch();
}

// A file that this user owns and that no other user can have put in its place.
bool IsUsersOwnFile(const QFileInfo& file)
{
    return file.isFile() && !file.isSymLink() && file.ownerId() == ::getuid();
}
} // namespace

QStringList CDastropeApp::UnnamedKeptSelections()
{
    QFileInfoList found;
    for (const QString& folder : KeptSelectionFolders())
        for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("Dastrope_Kept*.xml")},
                                                                QDir::Files, QDir::Time | QDir::Reversed))
            if (IsKeptSelectionName(file.fileName()) && IsUsersOwnFile(file) &&
                !Platform::CRegistry::ValueExists(Platform::RegHive::CurrentUser, kNamedKeptFilesKey,
                                                  file.absoluteFilePath()))
                found << file;
    std::stable_sort(found.begin(), found.end(),
                     [](const QFileInfo& a, const QFileInfo& b)
                     { return a.lastModified() < b.lastModified(); });
    QStringList paths;
    for (const QFileInfo& file : std::as_const(found))
        paths << file.absoluteFilePath();
    return paths;
}

void CDastropeApp::NameKeptSelection()
{
    using Platform::CRegistry;
    using Platform::RegHive;
    // What this start names is claimed first: found unnamed and noted as named under one lock of the
    // user's, so that of two programs started at once only one names a file, once.
    QStringList kept;
    {
        Platform::CNamedMutex claim(QString::fromLatin1(kNamedKeptFilesLock));
        const Platform::CNamedMutexLock lock(claim, kNamedKeptFilesWaitMs);
        if (!lock.IsLocked())
            m_logger.Error("%s[%d] the kept files are named without their lock: another start may name them too",
                           TRACE_FILE, __LINE__);
        // What was named before and is gone since is forgotten.
        for (const QString& named : CRegistry::ValueNames(RegHive::CurrentUser, kNamedKeptFilesKey))
            if (!QFileInfo::exists(named))
                CRegistry::DeleteValue(RegHive::CurrentUser, kNamedKeptFilesKey, named);
        kept = UnnamedKeptSelections();
        // Named once, where it lies: the next start names only what an end keeps after this one.
        for (const QString& selection : std::as_const(kept))
            if (!CRegistry::WriteDword(RegHive::CurrentUser, kNamedKeptFilesKey, selection, 1))
                m_logger.Error("%s[%d] %s could not be noted as named: the next start names it again", TRACE_FILE,
                               __LINE__, qUtf8Printable(selection));
    }
    if (kept.isEmpty())
        return;
    QStringList selections;
    QStringList texts;
    for (const QString& selection : std::as_const(kept))
    {
        selections << QDir::toNativeSeparators(selection);
        const QString text = KeptStem(selection) + QStringLiteral(".txt");
        const bool hasText = IsUsersOwnFile(QFileInfo(text));
        if (hasText)
            texts << QDir::toNativeSeparators(text);
        m_logger.Info("%s[%d] the end of an earlier session kept a selection in %s%s%s", TRACE_FILE, __LINE__,
                      qUtf8Printable(selection), hasText ? " and its customer and reference in " : "",
                      hasText ? qUtf8Printable(text) : "");
    }
    // The words fit one file or several.
    QString text = GetString(selections.size() == 1 ? IDS_KEPT_SELECTION : IDS_KEPT_SELECTIONS);
    text.replace(QLatin1String("%s"), selections.join(QLatin1Char('\n')));
    if (!texts.isEmpty())
    {
        QString more = GetString(texts.size() == 1 ? IDS_KEPT_CUSTOMER : IDS_KEPT_CUSTOMERS);
        more.replace(QLatin1String("%s"), texts.join(QLatin1Char('\n')));
        text += QStringLiteral("\n\n") + more;
    }
    XMessageBox(nullptr, text, GetString(IDS_PROGRAM_NAME), MB_OK | MB_ICONINFORMATION | kDastropeTaskModal);
}

QString CDastropeApp::LoadResString(int id) const
{
    QString text;
    return GetResources().LoadString(id, text) ? text : QStringLiteral("?");
}

ShowFileTarget ResolveShowFileTarget(const QString& path)
{
    ShowFileTarget result;
    if (path == QLatin1String("about:blank"))
    {
        result.type = QStringLiteral(".html");
    }
    else
    {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0)
            return result;
        result.type = path.mid(dot);
    }
    result.target = path;
    if (result.type.size() >= 4 && result.type.startsWith(QLatin1String(".htm")))
    {
        const qsizetype hash = result.type.indexOf(QLatin1Char('#'), 1);
        if (hash > 0)
            result.type.truncate(hash);
        // A file's path becomes its address; the empty page is an address already.
        if (path != QLatin1String("about:blank"))
            result.target.prepend(QStringLiteral("file://"));
    }
    result.ok = true;
    return result;
}

int CDastropeApp::ShowFile(const QString& path)
{
    const ShowFileTarget target = ResolveShowFileTarget(path);
    if (!target.ok)
        return 0;
    QStringList command = Platform::FindAssociatedProgram(target.type);
    if (command.isEmpty())
    {
        QString text = GetString(target.type.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0 ? IDS_NO_PDF_VIEWER
                                                                                                       : IDS_NO_VIEWER);
        text.replace(QLatin1String("FILE_NAME"), path);
        text.replace(QLatin1String("FILE_EXTENSION"), QString(target.type).remove(QLatin1Char('.')));
        StartupErrorBox(text);
        return 0;
    }
    // The path reaches the program as one argument of its own: no shell sees it.
    const QString program = command.takeFirst();
    command.append(target.target);
    return RunAndWait(program, command, false);
}

int CDastropeApp::RunAndWait(const QString& program, const QStringList& arguments, bool wait)
{
    if (!wait)
    {
        if (QProcess::startDetached(program, arguments))
            return 1;
        m_logger.Error("%s[%d] '%s' could not be started", TRACE_FILE, __LINE__, qUtf8Printable(program));
        return 0;
    }
    auto* process = new QProcess;
    process->start(program, arguments);
    if (!process->waitForStarted(kDastropeWaitMs))
    {
        m_logger.Error("%s[%d] '%s' could not be started", TRACE_FILE, __LINE__, qUtf8Printable(program));
        delete process;
        return 0;
    }
    if (process->waitForFinished(kDastropeWaitMs) || process->state() == QProcess::NotRunning)
    {
        delete process;
        return 1;
    }
    // The wait ends; the program runs on and its process object goes when it ends.
    process->setParent(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return 0;
}

QString ResolveMessageEscapes(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size())
        {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('n') || next == QLatin1Char('r') || next == QLatin1Char('t'))
            {
                result += next == QLatin1Char('n') ? QLatin1Char('\n') : next == QLatin1Char('r') ? QLatin1Char('\r') : QLatin1Char('\t');
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QString CDastropeApp::GetMessageText(const QString& key, const QString& language)
{
    const QString fallback = GetString(IDS_NO_STATUS_TEXT);
    if (!g_dpxDb)
        return fallback;
    QString text;
    bool failed = false;
    if (!g_dpxDb->ReadMessage(key, language, &text, &failed))
    {
        if (failed)
            return fallback;
        text = fallback;
    }
    text = ResolveMessageEscapes(text);
    if (m_bPartnerEdition)
    {
        text.replace(QLatin1String("TERVAN"), QLatin1String(kPartnerCompanyName));
        text.replace(QLatin1String("Tervan"), QLatin1String(kPartnerCompanyName));
    }
    return text;
}

QString CDastropeApp::GetFloatMaterialName(const QString& language, int floatMaterialId)
{
    if (!g_tqsDb)
        return QStringLiteral("?");
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(*g_tqsDb->GetSession(),
                 QStringLiteral("SELECT [Mas_FloatMaterial].[Description], [TQS_FloatMaterial].[TQS_ID] FROM "
                                "([TQS_FloatMaterial] INNER JOIN [Mas_FloatMaterial] ON "
                                "[Mas_FloatMaterial].[ID]=[TQS_FloatMaterial].[FK_Description]) INNER JOIN [Mas_Language] "
                                "ON [Mas_Language].[ID]=[TQS_FloatMaterial].[FK_Language] WHERE "
                                "([Mas_Language].[Description]=?) AND ([TQS_FloatMaterial].[TQS_ID]=?)"),
                 {language.toUpper(), floatMaterialId}))
    {
        m_logger.Log(rs.FailureLevel(), "%s[%d] g_tqsDb OpenSql=%s result=0x%08X", TRACE_FILE, __LINE__,
                     qUtf8Printable(rs.m_strSQL), static_cast<unsigned>(rs.m_hr));
        return QStringLiteral("?");
    }
    if (!rs.MoveNext())
    {
        m_logger.Error("%s[%d] g_tqsDb is empty", TRACE_FILE, __LINE__);
        return QStringLiteral("?");
    }
    return rs.GetString(1);
}

QString CDastropeApp::GetChangeLogPath() const
{
    const QString stem = GetAppFolder() + QStringLiteral("Help/changelog_") + GetLanguage();
    for (const char* extension : {".pdf", ".htm"})
        if (QFileInfo::exists(stem + QLatin1String(extension)))
            return stem + QLatin1String(extension);
    return QString();
}

void CDastropeApp::OnShowChangeLog() { ShowFile(GetChangeLogPath()); }

void CDastropeApp::OnAppAbout()
{
    CDastropeAboutDlg about(m_pMainDlg);
    about.exec();
}

void CDastropeApp::OnFilePrintSetup()
{
    if (!CPrinterSettings::RunSetup(GetString(IDS_PROGRAM_NAME)))
        return;
    if (const QPrinter* printer = CPrinterSettings::GetDefault())
        m_logger.Info("%s[%d] printer: %s", TRACE_FILE, __LINE__, qUtf8Printable(CPrinterSettings::Describe(*printer)));
}

QString CDastropeApp::ApplyEditionName(int code, const QString& language) const
{
    return GetBrandedCoreErrorText(code, language);
}

QString CDastropeApp::ApplyEditionNameFmt(unsigned int warnings, const QString& language) const
{
    return GetBrandedCoreWarningText(warnings, language);
}

bool IsFolderOnCdRom(const QString& folder, const QByteArray& mountTable)
{
    const QString path = QDir::cleanPath(folder);
    qsizetype best = -1;
    bool onCd = false;
    for (const QByteArray& line : mountTable.split('\n'))
    {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        // Blanks and other special characters of a mount point are written as octal escapes.
        QByteArray point = fields.at(1);
        point.replace("\\040", " ").replace("\\011", "\t").replace("\\134", "\\");
        const QString mountPoint = QDir::cleanPath(QString::fromUtf8(point));
        const bool holds = mountPoint == QLatin1String("/") || path == mountPoint ||
                           path.startsWith(mountPoint + QLatin1Char('/'));
        if (holds && mountPoint.size() > best)
        {
            best = mountPoint.size();
            const QByteArray type = fields.at(2).toLower();
            onCd = type == "iso9660" || type == "udf";
        }
    }
    return onCd;
}
