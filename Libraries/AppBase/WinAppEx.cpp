/*
 * Picks a module's language, loads the matching language library and answers requests for texts,
 * and also works out the program folder, file versions, command line words and whether another
 * instance runs. InitFramework sets the resource base name and the number of version parts before
 * SetLanguage, which needs both to find and check the library. From then on a switch decides where
 * texts come from: the translator, or the string table and texts of the library. The free
 * functions work through the first application object constructed, held in one file-wide pointer,
 * which also caches the program folder. Versions travel as one packed 64-bit value that has to be
 * compared part by part.
 */
#include "WinAppEx.h"
#include "LanguageLocale.h"
#include "QtTranslations.h"

#include "DoubleFormat.h"
#include "SplashWnd.h"

#include "Translator.h"

#include "FileVersion.h"
#include "NamedMutex.h"
#include "ProgramInfo.h"

#include <QCoreApplication>
#include <QFile>

#include <tinyxml.h>

#include <QMutex>
#include <QMutexLocker>

#include <clocale>
#include <map>
#include <memory>
#include <utility>

namespace
{
// Set by the first CWinAppEx constructed and cleared by that same object's destructor. A second
// object neither replaces it nor takes over when the first one goes.
CWinAppEx* g_appEx = nullptr;

// One row of the language table: the code goes into library file names and m_language, the name is
// accepted as another spelling in requests.
struct Language
{
    const char* code;
    const char* name;
    QLocale::Language locale;
};
// The code is stored; the locale serves numbers and dates shown to the operator.
constexpr Language kLanguages[] = {
    {"cn", "chinese", QLocale::Chinese},     {"cz", "czech", QLocale::Czech},
    {"dk", "danish", QLocale::Danish},       {"nl", "dutch", QLocale::Dutch},
    {"fi", "finnish", QLocale::Finnish},     {"fr", "french", QLocale::French},
    {"de", "german", QLocale::German},       {"gr", "greek", QLocale::Greek},
    {"hu", "hungarian", QLocale::Hungarian}, {"is", "icelandic", QLocale::Icelandic},
    {"it", "italian", QLocale::Italian},     {"jp", "japanese", QLocale::Japanese},
    {"kr", "korean", QLocale::Korean},       {"no", "norwegian", QLocale::NorwegianBokmal},
    {"pl", "polish", QLocale::Polish},       {"pt", "portuguese", QLocale::Portuguese},
    {"ru", "russian", QLocale::Russian},     {"sk", "slovak", QLocale::Slovak},
    {"es", "spanish", QLocale::Spanish},     {"se", "swedish", QLocale::Swedish},
    {"tr", "turkish", QLocale::Turkish},     {"en", "english", QLocale::English},
};

// Compares exactly, so callers trim and lower-case first. Text that matches no row, such as
// "de-at" or an empty string, gets the last row, English; that row has to stay last.
const Language& FindLanguage(const QString& text)
{
    for (const Language& l : kLanguages)
        if (text == QLatin1String(l.code) || text == QLatin1String(l.name))
            return l;
    return kLanguages[std::size(kLanguages) - 1];
}

// Resources of languages other than the current one, by application object and language code.
struct OtherLanguageResources
{
    // Held while an entry is looked up, loaded or erased.
    QMutex mutex;
    // The application object is part of the key so that its destructor can find and drop its own
    // entries.
    std::map<std::pair<const CWinAppEx*, QString>, std::unique_ptr<Platform::CModuleResources>> resources;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// source files are constructed.
OtherLanguageResources& OtherLanguages()
{
    static OtherLanguageResources languages;
    return languages;
}

// Loads a language library beside the current one; one of another version is unloaded again.
void LoadOtherLanguageLibrary(Platform::CModuleResources& resources, const QString& library, int versionParts,
                              CTraceLogger& log)
{
    // On failure the object stays usable without a library, and the caller keeps it in the cache,
    // so a missing file is tried and logged once and not for every string.
    if (!resources.LoadLanguageLibrary(library))
    {
        log.Warn("%s[%d] language library '%s' not loaded", TRACE_FILE, __LINE__, qUtf8Printable(library));
        return;
    }
    const QString version = resources.LanguageLibraryVersion();
    // A number of parts outside 1 to 4 skips the comparison, and the library is kept whatever its
    // version.
    if (versionParts >= 1 && versionParts <= 4 &&
        CompareVersions(ParseVersionText(version), ReadFileVersion(GetExePath()), versionParts) != 0)
    {
        log.Warn("%s[%d] language library '%s' has version %s", TRACE_FILE, __LINE__, qUtf8Printable(library),
                 qUtf8Printable(version));
        resources.UnloadLanguageLibrary();
    }
}

uint64_t PackVersion(const Platform::FileVersionParts& p)
{
    return uint64_t(p.major) | uint64_t(p.minor) << 16 | uint64_t(p.build) << 32 | uint64_t(p.revision) << 48;
}
} // namespace

// Ties a named mutex to the knowledge of whether this process got it, so that destruction unlocks
// only what was really locked.
struct InstanceLock
{
    explicit InstanceLock(const QString& name) : mutex(name) {}
    ~InstanceLock()
    {
        if (held)
            mutex.Unlock();
    }
    Platform::CNamedMutex mutex;
    bool held = false;
};

// The splash window receives the address of m_resources. That member is declared before m_splash,
// so it is constructed earlier and destroyed later; keep this order in the class.
CWinAppEx::CWinAppEx(const QString& moduleName)
    : m_log(std::make_unique<CTraceLogger>(CTraceLog::GetInstance()->GetLogger("CWinAppEx", LOG_PARENT))),
      m_skinLog(std::make_unique<CTraceLogger>(CTraceLog::GetInstance()->GetLogger("CSkinManager", LOG_PARENT))),
      m_locale(QLocale::c()), m_resources(moduleName), m_translator(std::make_unique<CTranslator>()),
      m_libraryTexts(std::make_unique<CTranslator>()), m_splash(std::make_unique<CSplashWnd>(&m_resources))
{
    if (!g_appEx)
        g_appEx = this;
}

CWinAppEx::~CWinAppEx()
{
    DestroySkinManager();
    {
        // Entries of this object must go with it: an application object created later at the same
        // address would otherwise find them under its own key. The block ends the lock before the
        // object's own library is unloaded.
        QMutexLocker lock(&OtherLanguages().mutex);
        std::erase_if(OtherLanguages().resources, [this](const auto& entry) { return entry.first.first == this; });
    }
    m_resources.UnloadLanguageLibrary();
    if (g_appEx == this)
        g_appEx = nullptr;
}

// SetDefaultLanguage, EnableTranslator and SetCommandLine have to be called before this to
// influence the start, since the language is chosen and the words are split here.
int CWinAppEx::InitFramework()
{
    // Creating the Qt application object takes the environment's locale for the C run time; numbers
    // read and written by the C run time (XML attributes, SQL texts) must keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    m_folderFreeKey = false;
    SetResourceBaseName();
    SetLanguageDllVersionParts(4);
    // The result is dropped, so a missing or mismatched language library does not stop the start;
    // SetLanguage has logged it.
    SetLanguage();
    // The system hands the program its words one by one: they are taken as they come, empty ones
    // and ones holding quotes and blanks alike. Only a line given as text is split.
    m_commandLineWords = m_commandLineSet ? SplitCommandLine(m_commandLine) : QCoreApplication::arguments().mid(1);
    return 1;
}

// Only stores the line; InitFramework splits it. The flag lets an empty line count as given: it
// yields no words instead of the process's arguments.
void CWinAppEx::SetCommandLine(const QString& line)
{
    m_commandLine = line;
    m_commandLineSet = true;
}

// Cuts one word after another off the front of the rest. For the line a "b c" d, the first pass
// takes a, the second drops the opening quote, finds the closing one at index 3, takes b c and
// removes 5 characters, and the last pass takes d.
QStringList CWinAppEx::SplitCommandLine(const QString& line)
{
    QStringList words;
    QString rest = line.trimmed();
    while (!rest.isEmpty())
    {
        if (rest.startsWith(QLatin1Char('"')))
        {
            rest.remove(0, 1);
            const int quote = rest.indexOf(QLatin1Char('"'));
            if (quote <= 0)
            {
                words.append(rest);
                break;
            }
            words.append(rest.left(quote));
            // When the quoted word ends the line, this count reaches past the end; QString::remove
            // then stops at the end and the loop finishes.
            rest.remove(0, quote + 2); // the word, the closing quote and one more character
            continue;
        }
        const int blank = rest.indexOf(QLatin1Char(' '));
        // Index 0 means that a second blank followed the previous word: the rest, with its leading
        // blank, becomes the last word.
        if (blank <= 0)
        {
            words.append(rest);
            break;
        }
        words.append(rest.left(blank));
        rest.remove(0, blank + 1);
    }
    return words;
}

// Changes the code, the locale and the number display together, so that they cannot disagree. The
// number locale is set outside this object and so reaches beyond it.
void CWinAppEx::UseLanguage(const QString& code)
{
    m_language = code;
    m_locale = QLocale(FindLanguage(code).locale);
    // Display texts of numbers follow the language; file and database forms keep the point.
    SetNumberLocale(m_locale);
}

// Normalises the request to a table code, then either passes it to the translator or exchanges the
// language library. A null request stands for the user's language.
int CWinAppEx::SetLanguage(const QString& requested)
{
    const QString text = (requested.isNull() ? Platform::UserLanguageName() : requested).trimmed().toLower();
    UseLanguage(QString::fromLatin1(FindLanguage(text).code));
    // With the translator on, the library, m_libraryTexts and Qt's translations stay as they were.
    if (m_useTranslator)
    {
        m_translator->SetCurrentLanguage(m_language);
        return 0;
    }

    // For base name "prog" and language "de" in "/opt/app/" this is "/opt/app/prog_de.rcc".
    const QString library = GetAppFolder() + m_resourceBaseName + QLatin1Char('_') + m_language + QStringLiteral(".rcc");
    // Done for the default language too: with no library loaded, the module's own strings answer.
    m_resources.UnloadLanguageLibrary();
    int result = 0;
    // While no default language is set, every language, English included, needs a library.
    if (m_language != m_defaultLanguage)
    {
        if (!m_resources.LoadLanguageLibrary(library))
        {
            m_log->Warn("%s[%d] language library '%s' not loaded", TRACE_FILE, __LINE__, qUtf8Printable(library));
            result = 2;
        }
        else
        {
            const QString libraryVersion = m_resources.LanguageLibraryVersion();
            const uint64_t executableVersion = ReadFileVersion(GetExePath());
            if (m_versionParts >= 1 && m_versionParts <= 4 &&
                CompareVersions(ParseVersionText(libraryVersion), executableVersion, m_versionParts) != 0)
            {
                m_log->Warn("%s[%d] language library '%s' has version %s, the program %s", TRACE_FILE, __LINE__,
                            qUtf8Printable(library), qUtf8Printable(libraryVersion),
                            qUtf8Printable(GetFileVersion()));
                m_resources.UnloadLanguageLibrary();
                result = 11;
            }
        }
        // Without its library a language would show the module's own texts beside catalogue names,
        // numbers and Qt's dialogs in that language: the module speaks its own language throughout.
        if (result != 0 && !m_defaultLanguage.isEmpty())
            UseLanguage(m_defaultLanguage);
    }
    // Comes after the possible return to the default language, so that the texts and Qt's dialogs
    // follow the language finally chosen, not the one requested.
    LoadLibraryTexts();
    InstallQtTranslations(m_locale);
    return result;
}

// Clears once and then gathers every text block of the library. A block that cannot be parsed is
// logged and the others are still read.
void CWinAppEx::LoadLibraryTexts()
{
    m_libraryTexts->Clear();
    for (const QByteArray& texts : m_resources.LanguageLibraryTexts())
        if (!m_libraryTexts->ParseText(texts, 1, QStringLiteral("language library of %1").arg(GetModuleName())))
            m_log->Warn("%s[%d] texts of the language library of %s not read", TRACE_FILE, __LINE__,
                        qUtf8Printable(GetModuleName()));
    m_libraryTexts->SetCurrentLanguage(m_language);
    m_libraryTexts->SetDefaultLanguage(m_defaultLanguage);
}

// The translator and this object each keep a language of their own; the switch selects which one
// is reported.
QString CWinAppEx::GetLanguage() const
{
    return m_useTranslator ? m_translator->GetCurrentLanguage() : m_language;
}

// The cut code is later compared with the table's codes as it stands, so it must be lower case:
// "de-AT" becomes "de" and matches, "DE" does not. It takes effect with the next SetLanguage.
void CWinAppEx::SetDefaultLanguage(const QString& code)
{
    if (m_useTranslator)
        m_translator->SetDefaultLanguage(code.left(2));
    else
        m_defaultLanguage = code.left(2);
}

QString CWinAppEx::GetDefaultLanguage() const
{
    return m_useTranslator ? m_translator->GetDefaultLanguage() : m_defaultLanguage;
}

// Used when a library path is built, so a new name matters from the next SetLanguage on; libraries
// of other languages already in the cache are not loaded again.
void CWinAppEx::SetResourceBaseName(const QString& name)
{
    m_resourceBaseName = name.isEmpty() ? Platform::ExecutableBaseName() : name;
}

void CWinAppEx::SetLanguageDllVersionParts(int parts) { m_versionParts = parts; }

QString CWinAppEx::GetString(int stringId) const { return GetStringForLanguage(stringId, QString()); }

// The current language is answered from m_resources, any other from a cached resource object of
// its own, so asking for a foreign text does not change the program's language. While "de" is
// current, "French" becomes "fr" and uses the "_fr.rcc" library.
QString CWinAppEx::GetStringForLanguage(int stringId, const QString& language) const
{
    if (m_useTranslator)
        return m_translator->GetString(stringId, language);
    const Platform::CModuleResources* resources = &m_resources;
    const QString code =
        language.isEmpty() ? m_language : QString::fromLatin1(FindLanguage(language.trimmed().toLower()).code);
    if (code != m_language)
    {
        // Covers the loading as well, so two threads asking for the same new language load its
        // library once.
        QMutexLocker lock(&OtherLanguages().mutex);
        // The subscript inserts an empty pointer for an unknown key; that empty pointer marks the
        // first request.
        std::unique_ptr<Platform::CModuleResources>& other = OtherLanguages().resources[{this, code}];
        if (!other)
        {
            other = std::make_unique<Platform::CModuleResources>(m_resources.ModuleName());
            // The default language is the module's own; any other comes from its library.
            if (code != m_defaultLanguage)
                LoadOtherLanguageLibrary(*other, GetAppFolder() + m_resourceBaseName + QLatin1Char('_') + code +
                                                     QStringLiteral(".rcc"),
                                         m_versionParts, *m_log);
        }
        // Points to the object on the heap, not into the map. It stays valid after the lock ends,
        // until this application object is destroyed.
        resources = other.get();
    }
    QString text;
    return resources->LoadString(stringId, text) ? text : QStringLiteral("?");
}

QString CWinAppEx::TranslateText(const QString& text, const QString& language) const
{
    if (m_useTranslator)
        return m_translator->TranslateText(text, language);
    // The library holds the current language only; another language's text is its own.
    if (!language.isEmpty() && FindLanguage(language.trimmed().toLower()).code != m_language)
        return text;
    return m_libraryTexts->TranslateText(text);
}

// Switches the source only and carries no language over; call SetLanguage afterwards so that the
// newly selected side gets the current one.
void CWinAppEx::EnableTranslator(int enable) { m_useTranslator = enable; }

int CWinAppEx::LoadTranslationResource(int resourceId, int keep, const Platform::CModuleResources* module)
{
    return m_translator->LoadResource(resourceId, keep, module ? module : &m_resources);
}

int CWinAppEx::LoadTranslationFile(const QString& path, int keep) { return m_translator->LoadFile(path, keep); }

void CWinAppEx::TranslateDialog(int dialogId, QWidget* dialog)
{
    if (m_useTranslator)
        m_translator->TranslateDialog(dialogId, dialog);
    else
        m_libraryTexts->TranslateTexts(dialog);
}

void CWinAppEx::TranslateMenu(int menuId, QWidget* menu)
{
    if (m_useTranslator)
        m_translator->TranslateMenu(menuId, menu);
    else
        m_libraryTexts->TranslateMenuTexts(menu);
}

void CWinAppEx::TranslateControl(int dialogId, QWidget* control)
{
    if (m_useTranslator)
        m_translator->TranslateControl(dialogId, control);
    else
        m_libraryTexts->TranslateTexts(control, true);
}

QString CWinAppEx::GetFileVersion(const QString& fileName) const
{
    int major, minor, build, revision;
    GetFileVersionParts(fileName.isEmpty() ? GetExePath() : fileName, major, minor, build, revision);
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(build).arg(revision);
}

// The answer comes from trying to take a named lock that is then kept until this object is
// destroyed. The process that got it hears false on every later call; one that did not get it
// tries again each time and becomes the first once the holder has released it. The two kinds of
// key have separate locks and do not affect each other.
bool CWinAppEx::IsOtherInstanceRunning(bool folderFree)
{
    m_folderFreeKey = folderFree;
    const QString key = (folderFree ? QString() : GetAppFolder()) + Platform::ExecutableFileName();
    // The first instance holds a lock named after the key for as long as it runs.
    std::unique_ptr<InstanceLock>& lock = m_instanceLocks[folderFree ? 1 : 0];
    const QString name = QStringLiteral("IsOtherInstanceRunningCheck ") + key;
    // A lock under another name is replaced, which also releases it if it was held.
    if (!lock || lock->mutex.Name() != name)
        lock = std::make_unique<InstanceLock>(name);
    if (!lock->held)
        lock->held = lock->mutex.Lock(0);
    m_log->Trace("%s[%d] instance check '%s': %s", TRACE_FILE, __LINE__, qUtf8Printable(key),
                 lock->held ? "first" : "another instance runs");
    return !lock->held;
}

CWinAppEx* GetAppEx() { return g_appEx; }

QString GetAppLanguage() { return g_appEx ? g_appEx->GetLanguage() : QString(); }

QString GetAppString(int stringId, const QString& language)
{
    return g_appEx ? g_appEx->GetStringForLanguage(stringId, language) : QString();
}

// Needs no application object. An unknown language gives the English locale.
QLocale GetLanguageLocale(const QString& language)
{
    return QLocale(FindLanguage(language.trimmed().toLower()).locale);
}

QString TranslateAppText(const QString& text, const QString& language)
{
    return g_appEx ? g_appEx->TranslateText(text, language) : QString();
}

QString GetExePath() { return Platform::ExecutablePath(); }

// Works the folder out once and keeps it in the application object. "/home/app/Release/prog" gives
// "/home/app/".
QString GetAppFolder()
{
    if (!g_appEx)
        return {};
    if (!g_appEx->m_appFolder.isEmpty())
        return g_appEx->m_appFolder;
    QString folder = GetExePath();
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    // An executable directly below the root has its slash at index 0; the folder is then empty
    // here and becomes "/" at the end.
    folder = slash > 0 ? folder.left(slash) : QString();
    // A program started from a build folder uses the folder above it.
    const int parent = folder.lastIndexOf(QLatin1Char('/'));
    const QString last = folder.mid(parent + 1).toLower();
    // Any name containing the word counts, such as "x64-release", but only the last folder is
    // looked at: "/app/Debug/x64" stays as it is.
    if (parent >= 0 && (last.contains(QLatin1String("debug")) || last.contains(QLatin1String("release"))))
        folder = folder.left(parent);
    // Callers append file names directly and rely on this slash.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    g_appEx->m_appFolder = folder;
    return folder;
}

uint64_t ReadFileVersion(const QString& fileName)
{
    Platform::FileVersionParts parts;
    // The result 0 does not tell a failure from a real version 0.0.0.0.
    if (fileName.isEmpty() || !Platform::ReadFileVersionParts(fileName, parts))
        return 0;
    return PackVersion(parts);
}

// Reverses PackVersion; the shifts must match the ones there.
void GetFileVersionParts(const QString& fileName, int& major, int& minor, int& build, int& revision)
{
    const uint64_t version = ReadFileVersion(fileName);
    major = int(version & 0xffff);
    minor = int(version >> 16 & 0xffff);
    build = int(version >> 32 & 0xffff);
    revision = int(version >> 48 & 0xffff);
}

int CompareVersions(uint64_t a, uint64_t b, int parts)
{
    if (parts < 1 || parts > 4)
        return 0;
    for (int i = 0; i < parts; ++i)
    {
        const uint64_t pa = a >> (16 * i) & 0xffff;
        const uint64_t pb = b >> (16 * i) & 0xffff;
        if (pa != pb)
            return pa > pb ? 1 : -1;
    }
    return 0;
}

// Text that is no number counts as 0, parts after the fourth are ignored, and a part above 65535
// keeps only its low 16 bits, so 65537 becomes 1.
uint64_t ParseVersionText(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    Platform::FileVersionParts p;
    uint16_t* fields[] = {&p.major, &p.minor, &p.build, &p.revision};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *fields[i] = static_cast<uint16_t>(parts[i].toUInt());
    return PackVersion(p);
}

void svVersionInfo(const char* loggerName, int level)
{
    CTraceLogger logger =
        CTraceLog::GetInstance()->GetLogger(loggerName && *loggerName ? loggerName : "svVersionInfo", LOG_PARENT);
    // Checked first, so that a level switched off costs no formatting.
    if (!logger.IsEnabled(level))
        return;
    // The TinyXML row of the table points into this buffer, so it must be filled before the loop
    // and live as long as the table.
    char tinyXml[32];
    std::snprintf(tinyXml, sizeof tinyXml, "%d.%d.%d", TIXML_MAJOR_VERSION, TIXML_MINOR_VERSION, TIXML_PATCH_VERSION);
    // The framework's libraries are built from one source tree: they share its revision and date
    // (all but the HTML text library).
    const struct
    {
        const char* name;
        const char* revision;
        const char* date;
    } libraries[] = {
        {"AutoUpdate", MIRENTOL_FRAMEWORK_REVISION, MIRENTOL_FRAMEWORK_DATE},
        {"HtmlLib", "223", "04/22/08 12:47:26"}, // the HTML text library keeps its own revision
        {"Report", MIRENTOL_FRAMEWORK_REVISION, MIRENTOL_FRAMEWORK_DATE},
        {"DataAccess", MIRENTOL_FRAMEWORK_REVISION, MIRENTOL_FRAMEWORK_DATE},
        {"Controls", MIRENTOL_FRAMEWORK_REVISION, MIRENTOL_FRAMEWORK_DATE},
        {"Numbers", MIRENTOL_FRAMEWORK_REVISION, MIRENTOL_FRAMEWORK_DATE},
        {"TraceLog", MIRENTOL_FRAMEWORK_REVISION, MIRENTOL_FRAMEWORK_DATE},
        {"Translator", MIRENTOL_FRAMEWORK_REVISION, MIRENTOL_FRAMEWORK_DATE},
        {"WinAppEx", MIRENTOL_FRAMEWORK_REVISION, MIRENTOL_FRAMEWORK_DATE},
        {"Qt", QT_VERSION_STR, "-"},
        {"TinyXML", tinyXml, "-"},
    };
    for (const auto& library : libraries)
        logger.Log(level, "%s:\tRevision: %s\tDate:%s", library.name, library.revision, library.date);
}
