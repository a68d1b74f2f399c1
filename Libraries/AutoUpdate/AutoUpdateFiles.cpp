// The update list, the decision per entry, the installation and the hand-over to the updater.
#include "AutoUpdate.h"

#include "StringTokenizer.h"
#include "ScrambleText.h"

#include "DesktopOpen.h"
#include "LeadingInt.h"
#include "TraceLog.h"

#include "AtomicFile.h"
#include "RegularFile.h"
#include "XmlText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <tinyxml.h>
#include <unzip.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// Folder macros of destinations. Those of Windows folders this system does not have stay in the
// text, and such a destination is refused.
struct AutoUpdateMacro
{
    // Replaced as plain text, percent signs included and case-sensitively. ConfinedDestination
    // also searches finished paths for the same text, so a name left in a path leads to a refusal.
    const char* name;
    QStandardPaths::StandardLocation location;
    // When false, location is only a filler that nobody reads: ExpandDestination skips the row,
    // and so does the search for an allowed folder in ConfinedDestination.
    bool hasFolder;
};

// %CURRENTDIR% and %FILE% are not in this table because ExpandDestination replaces them itself. A
// row added here with hasFolder set does two things: it expands the macro, and it makes that
// folder an allowed place for updates.
const AutoUpdateMacro kAutoUpdateMacros[] = {
    {"%SYSTEM%", QStandardPaths::HomeLocation, false},
    {"%WINDOWS%", QStandardPaths::HomeLocation, false},
    {"%PROGRAMS%", QStandardPaths::HomeLocation, false},
    {"%STARTMENU%", QStandardPaths::HomeLocation, false},
    {"%STARTUP%", QStandardPaths::HomeLocation, false},
    {"%DESKTOP%", QStandardPaths::DesktopLocation, true},
    {"%FONTS%", QStandardPaths::FontsLocation, true},
    {"%MYDOCUMENTS%", QStandardPaths::DocumentsLocation, true},
    {"%SENDTO%", QStandardPaths::HomeLocation, false},
};

// Cuts trailing slashes so that "%DESKTOP%/a.txt" expands with a single slash between folder and
// name. An empty location stays empty, and AutoUpdateIsUnder then lets nothing count as lying in
// it.
QString AutoUpdateFolderOf(QStandardPaths::StandardLocation location)
{
    QString folder = QStandardPaths::writableLocation(location);
    // The size test keeps a lone "/" from becoming an empty text.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The program folder as destinations name it: the executable's folder, its parent when the folder's
// name holds "debug" or "release".
QString AutoUpdateCurrentDir()
{
    // Relies on the program folder ending in a slash, and the result ends in one too.
    // "/opt/app/Release/" gives the name "release", loses its last slash, is cut after the slash
    // before "Release" and becomes "/opt/app/".
    QString folder = CAutoUpdate::GetProgramFolder();
    QString name = folder.left(folder.size() - 1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).toLower();
    if (name.contains(QLatin1String("debug")) || name.contains(QLatin1String("release")))
    {
        folder.chop(1);
        folder = folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    }
    return folder;
}

QString AutoUpdateAttribute(const TiXmlElement* element, const char* name)
{
    return Platform::XmlAttributeText(element, name);
}

// Splits at the dots from left to right. "1.2" sets the first part to 1 and the second to 2 and
// then returns, so the third and fourth keep what the caller had put there. The fourth part takes
// the whole remaining text, further dots included.
void AutoUpdateReadVersion(const QString& text, int version[4])
{
    QString rest = text;
    for (int part = 0; part < 4; ++part)
    {
        // The search starts at the second character, so a dot at the very start does not split off
        // an empty part.
        const qsizetype dot = rest.indexOf(QLatin1Char('.'), 1);
        if (part < 3 && dot > 0)
        {
            version[part] = ParseLeadingInt(rest.left(dot));
            rest = rest.mid(dot + 1);
            continue;
        }
        version[part] = ParseLeadingInt(rest);
        return;
    }
}

QString AutoUpdateVersionText(const int remote[4], const int local[4])
{
    return QString::asprintf("remote=%d.%d.%d.%d local=%d.%d.%d.%d", remote[0], remote[1], remote[2], remote[3],
                             local[0], local[1], local[2], local[3]);
}

// Compares text only, so callers must resolve links in both paths first. The slash added to the
// folder keeps "/opt/app2/x" from counting as under "/opt/app". The folder itself is not under
// itself, and an empty folder holds nothing.
bool AutoUpdateIsUnder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QString root = QDir::cleanPath(folder);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return path.startsWith(root);
}

// An absolute path with the links of its existing part resolved: the real place of the deepest
// folder of it that exists, followed by the names below it that do not exist yet. Empty when that
// folder cannot be resolved (a link that leads nowhere).
QString AutoUpdateRealPath(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QString rest;
    // Moves names from the end of the path to rest until something that exists is left. With only
    // "/opt/app" present, "/opt/app/new/sub" leaves "/opt/app" and rest "/new/sub"; if "/opt/app"
    // links to "/data/app", the result is "/data/app/new/sub".
    for (;;)
    {
        // exists() follows links and is false for one that leads nowhere. Without the isSymLink()
        // test such a link would pass for a name that does not exist yet and stay unresolved in
        // the result.
        const QFileInfo info(existing);
        if (info.exists() || info.isSymLink())
            break;
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        rest.prepend(existing.mid(slash));
        // A slash at position 0 means the parent is the root, which left(0) would turn into an
        // empty text.
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty())
        return QString();
    // rest starts with a slash, so it is returned alone when the real folder is the root: "/" and
    // "/new" give "/new", not "//new".
    return real == QLatin1String("/") && !rest.isEmpty() ? rest : real + rest;
}
} // namespace

// Returns 0 when the list was read, 1 when the text is no readable XML and 2 when the autoupdate
// element is missing. Only case 1 gets its error text here; ReadUpdateList supplies the one for
// case 2. The entries are cleared first, so a failure leaves none, and a list without entries
// still counts as read.
int CAutoUpdate::ParseUpdateList(const QByteArray& text, QList<UpdateEntry>& entries, QString* error)
{
    entries.clear();
    TiXmlDocument document;
    if (!Platform::ParseXmlText(document, text, QStringLiteral("update list"), error))
        return 1;
    const TiXmlElement* root = document.FirstChildElement("autoupdate");
    if (!root)
        return 2;
    for (const TiXmlElement* element = root->FirstChildElement("updateentry"); element;
         element = element->NextSiblingElement("updateentry"))
    {
        UpdateEntry entry;
        // "name" is taken only when the "source" attribute is absent; a present but empty "source"
        // still wins. Source and destination pass through UnscrambleText, the other attributes are
        // taken as they stand.
        entry.source = UnscrambleText(AutoUpdateAttribute(element, element->Attribute("source") ? "source" : "name"));
        entry.destination = UnscrambleText(AutoUpdateAttribute(element, "destination"));
        entry.id = AutoUpdateAttribute(element, "id");
        // The id has to be the same on the next start, because RestartAndUpdate writes the ids of
        // locked entries to a file and LoadSharedFiles looks them up in the list. It is therefore
        // derived from source and destination in their unscrambled form; entries that agree in
        // both share an id.
        if (entry.id.isEmpty())
            entry.id = QString::fromLatin1(
                QCryptographicHash::hash((entry.source + entry.destination).toUtf8(), QCryptographicHash::Md5).toHex());
        AutoUpdateReadVersion(AutoUpdateAttribute(element, "version"), entry.version);
        entry.hash = AutoUpdateAttribute(element, "hash");
        const QString flags = AutoUpdateAttribute(element, "flags");
        const QPair<const char*, int> words[] = {{"FILE", UPDATE_FLAG_FILE},
                                                 {"DIR", UPDATE_FLAG_DIR},
                                                 {"UPDATE_EXISTING", UPDATE_FLAG_UPDATE_EXISTING},
                                                 {"IGNORE_HASH", UPDATE_FLAG_IGNORE_HASH},
                                                 {"IGNORE_VERSION", UPDATE_FLAG_IGNORE_VERSION},
                                                 {"COMPRESSION_ZIP", UPDATE_FLAG_COMPRESSION_ZIP},
                                                 {"CHANGELOG", UPDATE_FLAG_CHANGELOG},
                                                 {"WIN_CE", UPDATE_FLAG_WIN_CE}};
        // Words are found anywhere in the attribute, whatever separates them, and upper case
        // matters. No word of this table is contained in another; a new one such as "FILE_X" would
        // set the FILE bit as well.
        for (const auto& [word, bit] : words)
            if (flags.contains(QLatin1String(word)))
                entry.flags |= bit;
        entry.sizeKb = ParseLeadingInt(AutoUpdateAttribute(element, "sizekb"));
        // Lower case and without trailing spaces, so "Base,Tools " becomes "base,tools". An empty
        // text and "*" both turn into "all", the one word UpdateFiles tests for to skip the
        // package comparison.
        QString packages = AutoUpdateAttribute(element, "packages").toLower();
        while (packages.endsWith(QLatin1Char(' ')))
            packages.chop(1);
        entry.packages = packages.isEmpty() || packages == QLatin1String("*") ? QStringLiteral("all") : packages;
        // Compared exactly, upper case included. Any other text ends as UPDATE_PLATFORM_ANY
        // instead of rejecting the entry.
        const QString platform = AutoUpdateAttribute(element, "ceplatform");
        entry.cePlatform = platform == QLatin1String("INTEL")  ? 0
                           : platform == QLatin1String("MIPS") ? 1
                           : platform == QLatin1String("SHX")  ? 4
                           : platform == QLatin1String("ARM")  ? 5
                                                               : UPDATE_PLATFORM_ANY;
        entries.append(entry);
    }
    return 0;
}

// Gives the local path of the fetched file, or an empty text when the protocol is unknown. With
// the folder protocol the path can be the source file itself, which is why callers clean up
// through DeleteIfTemporary and not with a plain delete. The caller's name serves only the log.
QString CAutoUpdate::FetchByProtocol(const QString& fileName, int sizeKb, const char* caller)
{
    switch (m_settings.protocol)
    {
    case AUTOUPDATE_PROTOCOL_HTTP:
        return GetHttpFile(fileName, sizeKb);
    case AUTOUPDATE_PROTOCOL_FTP:
        return GetFtpFile(fileName, sizeKb);
    case AUTOUPDATE_PROTOCOL_FILE:
        return GetFileFromFolder(fileName, sizeKb);
    default:
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::%s falsches Protokoll=%d", TRACE_FILE, __LINE__, caller,
                             m_settings.protocol);
        return QString();
    }
}

// True only when the file was read within the list's bound and parsed with result 0.
// ParseUpdateList writes straight into m_updateEntries, so a list that parses replaces the entries
// held before.
bool CAutoUpdate::ReadUpdateList(const QString& localPath, QString* error)
{
    QByteArray text;
    // The empty path is tested first, so the reader is not called for it and the error text says
    // that nothing was fetched.
    if (localPath.isEmpty() || !Platform::ReadWholeRegularFile(localPath, MaxListBytes(), text, error))
    {
        if (localPath.isEmpty())
            *error = QStringLiteral("not fetched");
        return false;
    }
    const int read = ParseUpdateList(text, m_updateEntries, error);
    if (read == 2)
        *error = QStringLiteral("no <autoupdate> tag");
    return read == 0;
}

// Tries the configured list name first and "AutoUpdateList.xml" second. The second name stays in
// m_updateListName afterwards, so a later call starts with it. Has to run before UpdateFiles and
// LoadSharedFiles, which both work on the entries filled here.
BOOL CAutoUpdate::LoadUpdateList()
{
    if (m_pLogger)
        m_pLogger->Info("%s[%d] LoadUpdateList '%s'", TRACE_FILE, __LINE__, qUtf8Printable(m_updateListName));
    m_updateEntries.clear();
    m_changeLogFiles.clear();
    m_changeLogPresent = FALSE;
    // Works as a range test because HTTP and FILE are the ends of the protocol values. A new
    // protocol outside them needs a change here as well as a case in FetchByProtocol. Testing up
    // front also avoids a second attempt that could only fail in the same way.
    if (m_settings.protocol < AUTOUPDATE_PROTOCOL_HTTP || m_settings.protocol > AUTOUPDATE_PROTOCOL_FILE)
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::LoadUpdateList falsches Protokoll=%d", TRACE_FILE, __LINE__,
                             m_settings.protocol);
        return FALSE;
    }
    QString error;
    // The list has a bound of its own, whatever it announces.
    const auto fetchList = [this] {
        // Set for this one fetch and put back to 0 at once; otherwise the files fetched later by
        // UpdateFiles would still run under the list's bound.
        m_fetchBound = MaxListBytes();
        QString path = FetchByProtocol(m_updateListName, 0, "LoadUpdateList");
        m_fetchBound = 0;
        return path;
    };
    QString localPath = fetchList();
    if (!ReadUpdateList(localPath, &error))
    {
        if (m_pLogger)
            m_pLogger->Info("%s[%d] CAutoUpdate::LoadUpdateList failed downloading %s", TRACE_FILE, __LINE__,
                            qUtf8Printable(m_updateListName));
        // Has to come before the second fetch, which overwrites localPath and with it the only
        // record of the first file.
        DeleteIfTemporary(localPath);
        m_updateListName = QStringLiteral("AutoUpdateList.xml");
        localPath = fetchList();
        if (!ReadUpdateList(localPath, &error))
        {
            if (m_pLogger)
                m_pLogger->Error("%s[%d] CAutoUpdate::LoadUpdateList failed opening %s ErrorMessage=%s", TRACE_FILE,
                                 __LINE__, qUtf8Printable(localPath), qUtf8Printable(error));
            DeleteIfTemporary(localPath);
            m_updateEntries.clear();
            return FALSE;
        }
    }
    if (m_pLogger)
        m_pLogger->Info("%s[%d] CAutoUpdate::LoadUpdateList loaded %s", TRACE_FILE, __LINE__,
                        qUtf8Printable(localPath));
    DeleteIfTemporary(localPath);
    return TRUE;
}

// Turns the list's destination into a path of this system, still unchecked; ConfinedDestination
// decides whether it may be written. With the program folder "/opt/app/", source "bin\tool" and no
// destination give "/opt/app/bin/tool", while destination "%CURRENTDIR%plugins/" gives
// "/opt/app/plugins/tool".
QString CAutoUpdate::ExpandDestination(const QString& source, const QString& destination) const
{
    QString sourcePath = source;
    sourcePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString result = destination;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (result.isEmpty())
    {
        QString relative = sourcePath;
        // %CURRENTDIR% already ends in a slash, so leading slashes of the source would be doubled.
        while (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        result = QStringLiteral("%CURRENTDIR%") + relative;
    }
    // Until a pass replaces nothing (a folder whose own name looks like a macro ends the passes).
    const QString currentDir = AutoUpdateCurrentDir();
    // An ordinary path takes two passes, one that replaces and one that finds nothing left. The
    // limit of 8 matters when an inserted folder name contains a macro again: each pass would then
    // lengthen the path without end.
    for (int pass = 0; pass < 8; ++pass)
    {
        const QString before = result;
        for (const AutoUpdateMacro& macro : kAutoUpdateMacros)
            if (macro.hasFolder)
                result.replace(QLatin1String(macro.name), AutoUpdateFolderOf(macro.location), Qt::CaseSensitive);
        result.replace(QLatin1String("%CURRENTDIR%"), currentDir);
        if (result == before)
            break;
    }
    // filePart keeps its leading slash when the source has a folder: "bin/tool" gives "/tool",
    // "tool" gives "tool". So "%CURRENTDIR%plugins%FILE%" becomes "/opt/app/plugins/tool" for the
    // first.
    const qsizetype separator = sourcePath.lastIndexOf(QLatin1Char('/'));
    const QString filePart = separator >= 0 ? sourcePath.mid(separator) : sourcePath;
    result.replace(QLatin1String("%FILE%"), filePart);
    // A destination ending in a slash names a folder, and the source's file name is added to it.
    // The leading slash of filePart is dropped because the folder already brings one.
    if (result.endsWith(QLatin1Char('/')))
        result += filePart.startsWith(QLatin1Char('/')) ? filePart.mid(1) : filePart;
    return result;
}

// Returns the real path to write to, with the links of its folder resolved, or an empty text and
// the reason in why. why is left alone on success. The path must already be absolute and cleaned,
// as NeedsUpdate makes it, since the last name is attached without being resolved.
QString CAutoUpdate::ConfinedDestination(const QString& path, QString* why) const
{
    const auto refuse = [why](const QString& reason) {
        *why = reason;
        return QString();
    };
    for (const AutoUpdateMacro& macro : kAutoUpdateMacros)
        if (path.contains(QLatin1String(macro.name)))
            return refuse(QStringLiteral("nennt einen Ordner, den es hier nicht gibt"));
    // Written is the real file: a link in its place would take the content elsewhere.
    if (QFileInfo(path).isSymLink())
        return refuse(QStringLiteral("ist ein Link"));
    // A slash at position 0 or none at all leaves the folder empty, so a file directly in the root
    // and a bare name are both refused.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? AutoUpdateRealPath(path.left(slash)) : QString();
    if (folder.isEmpty())
        return refuse(QStringLiteral("liegt in keinem erreichbaren Ordner"));
    const QString real = folder + path.mid(slash);
    // The program folder comes first and is not held against the home folder, so a program
    // installed somewhere below the user's home can still be updated. Both sides are resolved,
    // otherwise a link in the program's own path would make the comparison fail.
    if (AutoUpdateIsUnder(real, AutoUpdateRealPath(AutoUpdateCurrentDir())))
        return real;
    // The user's folders, unless one of them is (or holds) the home folder: then the update could
    // write the user's start-up files and keys.
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    QString reason = QStringLiteral("liegt nicht im Programmordner oder einem Benutzerordner");
    for (const AutoUpdateMacro& macro : kAutoUpdateMacros)
    {
        if (!macro.hasFolder)
            continue;
        // An empty root, from a folder that is unknown or cannot be resolved, holds nothing in
        // AutoUpdateIsUnder and is passed over.
        const QString root = AutoUpdateRealPath(AutoUpdateFolderOf(macro.location));
        if (!AutoUpdateIsUnder(real, root))
            continue;
        if (root == QLatin1String("/") || home == root || AutoUpdateIsUnder(home, root))
        {
            reason = QStringLiteral("liegt in %1 = '%2', dem Heimordner: kein Ziel eines Updates")
                         .arg(QLatin1String(macro.name), root);
            // Goes on instead of refusing, because another folder may still allow the path. With
            // the desktop set to "/home/u" itself, "/home/u/Documents/a.txt" fails at %DESKTOP%
            // but is accepted at %MYDOCUMENTS%, whose folder lies below the home folder. Only if
            // no row accepts is the reason noted here reported.
            continue;
        }
        return real;
    }
    return refuse(reason);
}

// A failed open of whatever kind counts as locked, a missing write permission included. The file
// is opened without truncation, so the test leaves its content as it is.
bool CAutoUpdate::IsLockedByProcess(const QString& path) const
{
    // Not writable (a running program gives ETXTBSY), or a file this process has mapped.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return true;
    ::close(fd);
    // An empty result means the file has vanished since the open; nothing can be holding it under
    // this name then.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    if (canonical == QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        return true;
    // A shared library in use can still be opened for writing on Linux, so the test above does not
    // notice it. The list of this process's mappings does.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QFile::encodeName(canonical);
    for (const QByteArray& line : maps.readAll().split('\n'))
    {
        // The path is the last field of a line and starts at its first slash; mappings without a
        // file have none. The whole rest must be equal, so "/opt/app/libx.so.1" does not match
        // "/opt/app/libx.so".
        const qsizetype at = line.indexOf('/');
        if (at >= 0 && line.mid(at) == wanted)
            return true;
    }
    return false;
}

// Both lists grow together, one item each per locked entry. The ids go to the updater by way of
// RestartAndUpdate, the destinations are what GetLockedFiles shows.
void CAutoUpdate::RecordLocked(const UpdateEntry& entry, const QString& destination)
{
    m_lockedEntryIds.append(entry.id);
    m_lockedDestinations.append(destination);
}

// Decides whether an entry has to be installed and returns its absolute destination. FALSE stands
// for several cases: up to date, not to be replaced, locked or refused. The bits added to result
// tell the last two apart from the others; bits of earlier entries are kept.
BOOL CAutoUpdate::NeedsUpdate(UpdateEntry entry, QString& destination, int& result)
{
    if (entry.flags & UPDATE_FLAG_WIN_CE)
        return NeedsDeviceUpdate(entry, destination, result) ? TRUE : FALSE;

    destination = ExpandDestination(entry.source, entry.destination);
    // Cleaning resolves ".." before the folder check, so "/opt/app/../x" is judged as "/opt/x". A
    // relative destination is taken from the working directory.
    destination = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    if (m_pLogger)
        m_pLogger->Info("%s[%d] Bearbeite Datei %s", TRACE_FILE, __LINE__, qUtf8Printable(destination));
    QString why;
    // A link passes the following test on purpose, so that ConfinedDestination refuses it with its
    // own reason.
    const QFileInfo info(destination);
    // A file replaces only a file (a pipe or a device in its place would not even let itself be
    // compared).
    if ((entry.flags & UPDATE_FLAG_FILE) && info.exists() && !info.isFile() && !info.isSymLink())
        why = QStringLiteral("ist keine Datei");
    // With a reason already set, ConfinedDestination is not called and cannot overwrite it. The
    // path it returns is not kept here, because UpdateFiles asks again right before writing.
    if (!why.isEmpty() || ConfinedDestination(destination, &why).isEmpty())
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::NeedsUpdate Ziel '%s' %s: nicht installiert", TRACE_FILE, __LINE__,
                             qUtf8Printable(destination), qUtf8Printable(why));
        result |= UPDATE_RESULT_ERROR;
        return FALSE;
    }

    const bool exists = info.exists();
    QString localHash;
    int localVersion[4] = {0, 0, 0, 0};
    if (!exists)
    {
        if (m_pLogger)
            m_pLogger->Info("%s[%d] CAutoUpdate::UpdateFiles Update weil Datei nicht existiert", TRACE_FILE, __LINE__);
    }
    else if (entry.flags & UPDATE_FLAG_FILE)
    {
        if (!(entry.flags & UPDATE_FLAG_IGNORE_HASH))
            localHash = GetFileHash(destination);
        if (!(entry.flags & UPDATE_FLAG_IGNORE_VERSION))
            GetFileVersion(destination, localVersion);
    }
    // Without UPDATE_EXISTING an entry is installed once and then left alone, whatever its version
    // or hash.
    if (exists && !(entry.flags & UPDATE_FLAG_UPDATE_EXISTING))
    {
        if (m_pLogger)
            m_pLogger->Info("%s[%d] CAutoUpdate::UpdateFiles überspringe vorhandene Datei", TRACE_FILE, __LINE__);
        return FALSE;
    }

    // A missing destination is needed without further tests. An existing one starts as not needed,
    // and the version or the hash has to give the reason for replacing it.
    bool needed = !exists;
    if (exists && !(entry.flags & UPDATE_FLAG_IGNORE_VERSION))
    {
        needed = false;
        for (int part = 0; part < 4; ++part)
        {
            if (entry.version[part] != localVersion[part])
            {
                needed = entry.version[part] > localVersion[part];
                break;
            }
        }
        if (m_pLogger)
        {
            const QString text = AutoUpdateVersionText(entry.version, localVersion);
            if (needed)
                m_pLogger->Info("%s[%d] CAutoUpdate::UpdateFiles Update wegen Version %s", TRACE_FILE, __LINE__,
                                qUtf8Printable(text));
            else
                m_pLogger->Info("%s[%d] CAutoUpdate::UpdateFiles Update Version ist <= %s", TRACE_FILE, __LINE__,
                                qUtf8Printable(text));
        }
    }
    // The hash has the last word and overrides the version: a file with different content is
    // replaced even when the list's version is not higher, and one with the same content is kept
    // even when it is.
    if (exists && !(entry.flags & UPDATE_FLAG_IGNORE_HASH))
    {
        // Digests compare without regard to letter case: lists may carry them in upper case.
        needed = entry.hash.compare(localHash, Qt::CaseInsensitive) != 0;
        if (m_pLogger)
        {
            if (needed)
                m_pLogger->Info("%s[%d] CAutoUpdate::UpdateFiles Update wegen Hash (0x%s != 0x%s)", TRACE_FILE,
                                __LINE__, qUtf8Printable(localHash), qUtf8Printable(entry.hash));
            else
                m_pLogger->Info("%s[%d] CAutoUpdate::UpdateFiles Update Hash ist == (0x%s)", TRACE_FILE, __LINE__,
                                qUtf8Printable(localHash));
        }
    }

    // The lock matters only for a file that is there. A locked one is not even fetched in this
    // run; its id is recorded for the updater instead.
    if (needed && exists)
    {
        if (IsLockedByProcess(destination))
        {
            if (m_pLogger)
                m_pLogger->Info("%s[%d] Datei ist gesperrt '%s'", TRACE_FILE, __LINE__, qUtf8Printable(destination));
            result |= UPDATE_RESULT_LOCKED;
            RecordLocked(entry, destination);
            return FALSE;
        }
    }
    else if (needed)
    {
        // Set when the decision falls, before the fetch: it says that a new file was wanted, not
        // that it was installed.
        result |= UPDATE_RESULT_NEW_FILE;
    }
    return needed ? TRUE : FALSE;
}

// Unpacks the first entry of the archive and ignores further ones. On failure a partly written
// target can remain, which the caller deletes. tooLarge separates an entry over the size bound
// from other failures, so that the caller can report it.
bool CAutoUpdate::UnpackFirstEntry(const QString& archive, const QString& target, bool& tooLarge)
{
    tooLarge = false;
    unzFile zip = unzOpen64(QFile::encodeName(archive).constData());
    if (!zip)
        return false;
    unz_file_info64 info{};
    bool ok = unzGoToFirstFile(zip) == UNZ_OK &&
              unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
    // An entry is unpacked up to the bound of a file and never beyond the size it declares.
    const qint64 bound = MaxFileBytes();
    // The declared size is tested before anything is written, so an oversized entry does not fill
    // the disk first.
    if (ok && info.uncompressed_size > quint64(bound))
    {
        tooLarge = true;
        ok = false;
    }
    ok = ok && unzOpenCurrentFile(zip) == UNZ_OK;
    if (ok)
    {
        // The entry's own name is not used: the file goes to the target whatever the archive calls it.
        QFile out(target);
        ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        char buffer[65536];
        quint64 written = 0;
        while (ok)
        {
            const int read = unzReadCurrentFile(zip, buffer, sizeof buffer);
            if (read < 0)
                ok = false;
            else if (read == 0)
                break;
            else if ((written += quint64(read)) > info.uncompressed_size || written > quint64(bound))
            {
                // Reached when the data outgrows the declared size. With 1000 bytes declared and
                // 1200 read, the block is not written and unpacking fails, but tooLarge stays
                // false as long as the bound of a file is not passed.
                tooLarge = written > quint64(bound);
                ok = false;
            }
            else if (out.write(buffer, read) != read)
                ok = false;
        }
        out.close();
        // Checks the entry's CRC once it has been read whole.
        if (unzCloseCurrentFile(zip) != UNZ_OK)
            ok = false;
    }
    unzClose(zip);
    return ok;
}

// The destination has to be the path returned by ConfinedDestination. While this returns false, an
// existing destination still has its old content. UpdateFiles treats false as a file in use.
bool CAutoUpdate::InstallFile(const QString& file, const QString& destination)
{
    // Never written in place: a temporary file beside the destination, renamed over it when whole.
    QFile in;
    if (!Platform::OpenRegularFile(in, file))
        return false;
    const bool existed = QFileInfo::exists(destination);
    // ConfinedDestination also accepts folders that do not exist yet, so they are created here;
    // QSaveFile does not create them.
    QDir().mkpath(QFileInfo(destination).absolutePath());
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray head;
    char buffer[65536];
    for (;;)
    {
        const qint64 read = in.read(buffer, sizeof buffer);
        if (read < 0)
        {
            out.cancelWriting();
            return false;
        }
        if (read == 0)
            break;
        // Collects the first four bytes even when a read returns fewer. After a first read of 3
        // bytes, up to 4 more are added; head then holds as many as 7, which does no harm because
        // only its start is compared.
        if (head.size() < 4)
            head += QByteArray(buffer, int(std::min<qint64>(read, 4)));
        if (out.write(buffer, read) != read)
        {
            out.cancelWriting();
            return false;
        }
    }
    // A new program or script can be run; an existing file keeps its permissions.
    if (!existed && (head.startsWith("\x7f" "ELF") || head.startsWith("#!")))
        out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                           QFileDevice::ExeOther);
    // Only here does the new content take the destination's name. Leaving earlier discards the
    // temporary file.
    return out.commit();
}

// Takes each entry through the package filter, NeedsUpdate, fetch, size, unpacking, hash and
// installation. A failed entry adds its bits to the result and the loop goes on with the next. The
// results of an earlier run are dropped first, so GetLockedFiles and OpenChangeLog speak of the
// latest run.
int CAutoUpdate::UpdateFiles()
{
    m_lockedEntryIds.clear();
    m_lockedDestinations.clear();
    m_settingsReplaced = FALSE;
    m_changeLogPresent = FALSE;
    m_changeLogFiles.clear();
    int result = 0;
    // Built by the same steps as the destination in NeedsUpdate, expansion, absolute path and
    // cleaning, so that the two can be compared as text further down.
    const QString ownSettings =
        QDir::cleanPath(QFileInfo(ExpandDestination(QStringLiteral("AutoUpdate.xml"), QStringLiteral("%CURRENTDIR%")))
                            .absoluteFilePath());

    for (int index = 0; index < m_updateEntries.size(); ++index)
    {
        const UpdateEntry& entry = m_updateEntries[index];
        if (m_pLogger)
            m_pLogger->Info("%s[%d] UpdateEntry[%d] %s\n\tsource=%s\n\tdestination=%s", TRACE_FILE, __LINE__, index,
                            qUtf8Printable(entry.id), qUtf8Printable(entry.source), qUtf8Printable(entry.destination));
        // "all" on either side lets the entry through; otherwise one common word is enough. Entry
        // "base,tools" against settings "tools, docs": "base" finds nothing, "tools" matches after
        // trimming. The settings are split anew for each word because a tokenizer is used up by
        // one pass.
        if (entry.packages != QLatin1String("all") && m_settings.packages != QLatin1String("all"))
        {
            bool match = false;
            CStringTokenizer entryWords(entry.packages, QLatin1Char(','));
            while (!match && entryWords.HasMoreTokens())
            {
                const QString word = entryWords.NextToken().trimmed();
                CStringTokenizer settingsWords(m_settings.packages, QLatin1Char(','));
                while (!match && settingsWords.HasMoreTokens())
                    match = settingsWords.NextToken().trimmed() == word;
            }
            if (!match)
            {
                if (m_pLogger)
                    m_pLogger->Info("%s[%d] CAutoUpdate::UpdateFiles überspringe %s, Paket passt nicht Datei=%s "
                                    "Einstellungen=%s",
                                    TRACE_FILE, __LINE__, qUtf8Printable(entry.source), qUtf8Printable(entry.packages),
                                    qUtf8Printable(m_settings.packages));
                continue;
            }
        }
        QString destination;
        if (!NeedsUpdate(entry, destination, result))
            continue;

        if (entry.flags & UPDATE_FLAG_FILE)
        {
            // Only the fetched name gets ".zip", so "bin/tool" is fetched as "bin/tool.zip". The
            // destination and the hash belong to the unpacked file.
            const bool zipped = entry.flags & UPDATE_FLAG_COMPRESSION_ZIP;
            const QString fetched = FetchByProtocol(entry.source + (zipped ? QStringLiteral(".zip") : QString()),
                                                    entry.sizeKb, "UpdateFiles");
            if (fetched.isEmpty())
            {
                if (m_pLogger)
                    m_pLogger->Error("%s[%d] CAutoUpdate::UpdateFiles Download fehlgeschalgen %s", TRACE_FILE, __LINE__,
                                     qUtf8Printable(entry.source));
                result |= UPDATE_RESULT_FETCH | UPDATE_RESULT_ERROR | (m_fetchTooLarge ? UPDATE_RESULT_TOO_LARGE : 0);
                continue;
            }
            // Only a regular file is taken, within the bound of its entry (a file of the folder
            // source is not copied before).
            Platform::RegularFileStatus found;
            QString why;
            // Opened just to learn the kind and size of the file; the descriptor is closed again
            // at once, and the later steps open the file by its path.
            const int fd = Platform::OpenRegularFile(fetched, &why, nullptr, &found);
            if (fd < 0)
            {
                if (m_pLogger)
                    m_pLogger->Error("%s[%d] CAutoUpdate::UpdateFiles Datei nicht gefunden %s", TRACE_FILE, __LINE__,
                                     qUtf8Printable(fetched));
                result |= UPDATE_RESULT_NOT_FOUND | UPDATE_RESULT_ERROR;
                continue;
            }
            ::close(fd);
            // For a zipped entry this limits the archive. The unpacked size has its own bound in
            // UnpackFirstEntry.
            if (found.size > FileLimit(entry.sizeKb))
            {
                if (m_pLogger)
                    m_pLogger->Error("%s[%d] CAutoUpdate::UpdateFiles %s ist größer als %lld Bytes: nicht installiert",
                                     TRACE_FILE, __LINE__, qUtf8Printable(entry.source),
                                     static_cast<long long>(FileLimit(entry.sizeKb)));
                result |= UPDATE_RESULT_FETCH | UPDATE_RESULT_TOO_LARGE | UPDATE_RESULT_ERROR;
                DeleteIfTemporary(fetched);
                continue;
            }
            QString file = fetched;
            if (zipped)
            {
                // The target must differ from the archive, since opening it for writing would
                // empty the file being read.
                const QString unpacked = TemporaryPath(entry.source);
                bool tooLarge = false;
                const bool ok =
                    !unpacked.isEmpty() && unpacked != fetched && UnpackFirstEntry(fetched, unpacked, tooLarge);
                // The archive is finished with whether unpacking worked or not, so it goes before
                // the result is looked at.
                DeleteIfTemporary(fetched);
                if (!ok)
                {
                    if (m_pLogger && tooLarge)
                        m_pLogger->Error("%s[%d] CAutoUpdate::UpdateFiles %s entpackt größer als %lld Bytes: "
                                         "abgebrochen",
                                         TRACE_FILE, __LINE__, qUtf8Printable(entry.source),
                                         static_cast<long long>(MaxFileBytes()));
                    if (m_pLogger)
                        m_pLogger->Error("%s[%d] CAutoUpdate::UpdateFiles Datei konnte nicht entpackt werden %s",
                                         TRACE_FILE, __LINE__, qUtf8Printable(entry.source));
                    result |= UPDATE_RESULT_UNPACK | UPDATE_RESULT_ERROR | (tooLarge ? UPDATE_RESULT_TOO_LARGE : 0);
                    DeleteIfTemporary(unpacked);
                    continue;
                }
                // From here on file is what gets hashed, installed and deleted, whether it was
                // zipped or not.
                file = unpacked;
            }

            // What was fetched is installed only when it is what the list says it is.
            const bool checked = !(entry.flags & UPDATE_FLAG_IGNORE_HASH) && !entry.hash.isEmpty();
            if (checked)
            {
                const QString digest = GetFileHash(file);
                if (digest.compare(entry.hash, Qt::CaseInsensitive) != 0)
                {
                    if (m_pLogger)
                        m_pLogger->Error("%s[%d] CAutoUpdate::UpdateFiles %s: Hash der geladenen Datei 0x%s != 0x%s, "
                                         "nicht installiert",
                                         TRACE_FILE, __LINE__, qUtf8Printable(entry.source), qUtf8Printable(digest),
                                         qUtf8Printable(entry.hash));
                    result |= UPDATE_RESULT_FETCH | UPDATE_RESULT_ERROR;
                    DeleteIfTemporary(file);
                    continue;
                }
            }
            else if (m_pLogger)
            {
                m_pLogger->Warn("%s[%d] CAutoUpdate::UpdateFiles %s wird ungeprüft installiert (kein Hash)", TRACE_FILE,
                                __LINE__, qUtf8Printable(entry.source));
            }

            if (entry.flags & UPDATE_FLAG_WIN_CE)
            {
                result |= CopyCeFile(entry, file);
            }
            else
            {
                if (m_pLogger)
                    m_pLogger->Info("%s[%d] Kopiere '%s' nach '%s'", TRACE_FILE, __LINE__, qUtf8Printable(file),
                                    qUtf8Printable(destination));
                // Checked once more right before the write: the real folder is written, and only
                // when it still lies where it may.
                const QString target = ConfinedDestination(destination, &why);
                if (target.isEmpty())
                {
                    if (m_pLogger)
                        m_pLogger->Error("%s[%d] CAutoUpdate::UpdateFiles Ziel '%s' %s: nicht installiert", TRACE_FILE,
                                         __LINE__, qUtf8Printable(destination), qUtf8Printable(why));
                    result |= UPDATE_RESULT_ERROR;
                }
                else if (InstallFile(file, target))
                {
                    // Compares destination and not target, because ownSettings was built without
                    // resolving links as well.
                    if (!m_settingsReplaced && destination == ownSettings)
                        m_settingsReplaced = TRUE;
                    // Only a checked document is ever opened as the change log.
                    const QString suffix = QFileInfo(destination).suffix().toLower();
                    const bool document = suffix == QLatin1String("pdf") || suffix == QLatin1String("htm") ||
                                          suffix == QLatin1String("html") || suffix == QLatin1String("txt");
                    if ((entry.flags & UPDATE_FLAG_CHANGELOG) && checked && document)
                    {
                        m_changeLogPresent = TRUE;
                        m_changeLogFiles.append(destination);
                    }
                }
                else
                {
                    if (m_pLogger)
                        m_pLogger->Error("%s[%d] CAutoUpdate::UpdateFiles Datei in Gebrauch %s", TRACE_FILE, __LINE__,
                                         qUtf8Printable(destination));
                    // Counts as locked and not as an error: the updater is to retry it, and the
                    // next update time is still moved on.
                    result |= UPDATE_RESULT_LOCKED;
                    RecordLocked(entry, destination);
                }
            }
            // Reached after success, refusal and a file in use alike; the earlier failures that
            // left the entry with continue did their own clean-up where needed.
            DeleteIfTemporary(file);
        }
        // No alternative to the FILE branch: an entry with both flags gets its file first and its
        // folder after it. One with neither flag changes nothing.
        if (entry.flags & UPDATE_FLAG_DIR)
        {
            if (entry.flags & UPDATE_FLAG_WIN_CE)
            {
                // The device object is used only after this has succeeded.
                if (!InitRapi(TRUE))
                {
                    if (m_pLogger)
                        m_pLogger->Error("%s[%d] CE Verzeichnis konnte nicht erstellt werden %s, da kein RAPI vorhanden",
                                         TRACE_FILE, __LINE__, qUtf8Printable(destination));
                    result |= UPDATE_RESULT_NO_DEVICE | UPDATE_RESULT_ERROR;
                }
                else
                {
                    const QString devicePath = ExpandCeDestination(entry.source, entry.destination);
                    if (!m_pCeDevice->CreateDirectory(devicePath))
                    {
                        const int code = m_pCeDevice->LastError();
                        if (m_pLogger)
                            m_pLogger->Error("%s[%d] CE Verzeichnis konnte nicht erstellt werden %s, [%d] %s",
                                             TRACE_FILE, __LINE__, qUtf8Printable(devicePath), code,
                                             qUtf8Printable(m_pCeDevice->ErrorText(code)));
                        // The bits gathered so far stay.
                        result |= UPDATE_RESULT_ERROR;
                    }
                }
            }
            else
            {
                QString why;
                // The folder is checked again as for files, and the real path is created together
                // with its missing parents.
                const QString target = ConfinedDestination(destination, &why);
                if (!target.isEmpty())
                    QDir().mkpath(target);
                else if (m_pLogger)
                    m_pLogger->Error("%s[%d] CAutoUpdate::UpdateFiles Ordner '%s' %s: nicht angelegt", TRACE_FILE,
                                     __LINE__, qUtf8Printable(destination), qUtf8Printable(why));
                if (target.isEmpty())
                    result |= UPDATE_RESULT_ERROR;
            }
        }
    }
    // After an error the next update time stays as it was. A locked file does not hold it back,
    // but it withholds DONE: NEW_FILE alone becomes NEW_FILE and DONE, LOCKED alone stays LOCKED.
    // The new time is set only in m_settings; nothing is written to disk here.
    if (!(result & UPDATE_RESULT_ERROR))
    {
        m_settings.nextAutoUpdate = GetNextUpdateTime(m_settings.schedule);
        if (!(result & UPDATE_RESULT_LOCKED))
            result |= UPDATE_RESULT_DONE;
    }
    return result;
}

// Leaves the settings and the ids of the locked entries in the program folder, then starts the
// updater detached. TRUE means that it was started, not that it has done its work. This program is
// not ended here.
BOOL CAutoUpdate::RestartAndUpdate(const QString& updater, const QString& program, int delayMs)
{
    const QString folder = GetProgramFolder();
    // Only a missing settings file is written; an existing one is left as it is.
    if (!QFileInfo::exists(folder + QStringLiteral("AutoUpdate.xml")))
        SaveSettingsToFile(m_settings, folder + QStringLiteral("AutoUpdate.xml"), FALSE);
    QByteArray lines;
    // One id per line. LoadSharedFiles splits at the line feed and trims the carriage return away.
    // If the file cannot be written, this is logged and the updater is started all the same.
    for (const QString& id : std::as_const(m_lockedEntryIds))
        lines += id.toUtf8() + "\r\n";
    if (!Platform::WriteFileAtomically(folder + QStringLiteral("SharedFiles.tmp"), lines) && m_pLogger)
        m_pLogger->Error("%s[%d] CAutoUpdate::RestartAndUpdate Fehler Schreiben der gesperrten Dateien", TRACE_FILE,
                         __LINE__);
    // Serves the log only. The process gets its arguments as a list, so spaces or quotes in a path
    // need no treatment.
    const QString commandLine = QLatin1Char('"') + updater + QStringLiteral("\" \"") + program + QLatin1Char('"');
    if (m_pLogger)
        m_pLogger->Trace("%s[%d] CAutoUpdate::RestartAndUpdate führe aus:\n\t%s", TRACE_FILE, __LINE__,
                         qUtf8Printable(commandLine));
    if (delayMs > 0)
        QThread::msleep(static_cast<unsigned long>(delayMs));
    // The updater gets its own path and the program to restart as its two arguments.
    QProcess process;
    process.setProgram(updater);
    // QProcess does not count the program itself among the arguments, so the updater's path has to
    // be listed again to arrive as the first one.
    process.setArguments({updater, program});
    process.setWorkingDirectory(QDir::currentPath());
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return TRUE;
    if (m_pLogger)
        m_pLogger->Error("%s[%d] CAutoUpdate::RestartAndUpdate Fehler beim ausführen von:\n\t%s\n\t%s", TRACE_FILE,
                         __LINE__, qUtf8Printable(commandLine), qUtf8Printable(process.errorString()));
    return FALSE;
}

// Opens one of the documents UpdateFiles recorded as change log, and returns FALSE when that run
// recorded none. If no name fits the language, the first document is taken.
BOOL CAutoUpdate::OpenChangeLog(const QString& language)
{
    if (!m_changeLogPresent || m_changeLogFiles.isEmpty())
        return FALSE;
    QString file = m_changeLogFiles.first();
    if (m_changeLogFiles.size() > 1)
    {
        // Language "de" gives the marker "_de.", which finds "/opt/app/changes_de.pdf" and passes
        // over "/opt/app/changes_en.pdf".
        const QString marker = QLatin1Char('_') + language + QLatin1Char('.');
        for (const QString& candidate : std::as_const(m_changeLogFiles))
        {
            if (candidate.indexOf(marker) > 0)
            {
                file = candidate;
                break;
            }
        }
    }
    return Controls::OpenWithDesktop(file) ? TRUE : FALSE;
}

// Counterpart of RestartAndUpdate: narrows m_updateEntries to those that were locked, so the list
// has to be loaded first. If the file cannot be read or none of its lines fits an entry, the full
// list stays in place.
void CAutoUpdate::LoadSharedFiles()
{
    if (m_pLogger)
        m_pLogger->Debug("Loading shared files");
    m_lockedEntryIds.clear();
    m_lockedDestinations.clear();
    const QString path = GetProgramFolder() + QStringLiteral("SharedFiles.tmp");
    QByteArray content;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxSettingsFileBytes, content))
    {
        if (m_pLogger)
            m_pLogger->Error("could not open '%s'", qUtf8Printable(path));
        return;
    }
    QStringList lines;
    for (const QByteArray& line : content.split('\n'))
    {
        // Trimming removes the carriage return, and the empty piece after the last line break is
        // skipped.
        const QString id = QString::fromUtf8(line).trimmed();
        if (id.isEmpty())
            continue;
        lines.append(id);
        if (m_pLogger)
            m_pLogger->Debug("%s[%d] shared file: %s", TRACE_FILE, __LINE__, qUtf8Printable(id));
    }
    m_lockedEntryIds = lines;
    QList<UpdateEntry> collected;
    // The entries form the outer loop, so the collected ones keep the order of the update list and
    // not that of the file.
    for (const UpdateEntry& entry : std::as_const(m_updateEntries))
        for (const QString& line : std::as_const(lines))
            if (entry.id == line)
            {
                if (m_pLogger)
                    m_pLogger->Trace("new shared format file='%s'", qUtf8Printable(entry.source));
                collected.append(entry);
            }
    // Lines may also hold sources instead of ids. They are compared that way only when not a
    // single id matched, so the two forms are not mixed.
    if (collected.isEmpty())
        for (const UpdateEntry& entry : std::as_const(m_updateEntries))
            for (const QString& line : std::as_const(lines))
                if (entry.source == line)
                {
                    if (m_pLogger)
                        m_pLogger->Trace("old shared format file='%s'", qUtf8Printable(entry.source));
                    collected.append(entry);
                }
    if (collected.isEmpty())
    {
        if (m_pLogger)
            m_pLogger->Warn("sharedFiles is empty");
        return;
    }
    for (const UpdateEntry& entry : std::as_const(collected))
        if (m_pLogger)
            m_pLogger->Debug("adding shared file='%s'", qUtf8Printable(entry.source));
    // From here on UpdateFiles handles only the collected entries, until LoadUpdateList reads the
    // list again.
    m_updateEntries = collected;
}

// As long as the file exists, LoadSharedFiles would narrow the list to its entries again.
void CAutoUpdate::DeleteSharedFiles() { QFile::remove(GetProgramFolder() + QStringLiteral("SharedFiles.tmp")); }

// Filled by UpdateFiles in the order in which the locks were met. LoadSharedFiles empties it and
// restores only the ids, so the text is empty until the next run.
QString CAutoUpdate::GetLockedFiles(const QString& separator) const { return m_lockedDestinations.join(separator); }
