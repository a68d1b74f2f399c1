/*
 * Sets up and tears down what an update run rests on: the curl session, the link to a CE device,
 * the private temporary folder and the progress messages. Init must come before a transfer, since
 * it stores the settings and builds the session for their protocol; Close, which the destructor
 * also runs, drops session and device link. Fetching code brackets its work with a start and an
 * end message and reports kilobytes between them, and each post is dispatched at once because the
 * calling thread is blocked. The program folder and the size bounds are process-wide, so a change
 * reaches every CAutoUpdate object.
 */
#include "AutoUpdate.h"

#include "AutoUpdateSession.h"
#include "AutoUpdateSettingsDlg.h"

#include "TraceLog.h"

#include "CeDevice.h"
#include "FileVersion.h"
#include "ProgramInfo.h"
#include "RegisteredMessages.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace
{
QString g_autoUpdateProgramFolder;
qint64 g_autoUpdateMaxListBytes = CAutoUpdate::DefaultMaxListBytes;
qint64 g_autoUpdateMaxFileBytes = CAutoUpdate::DefaultMaxFileBytes;

// The wait cursor for the time of a blocking step (only where a GUI runs).
class CAutoUpdateWaitCursor
{
public:
    // Override cursors belong to the GUI application and its thread, so a console program or a
    // worker thread leaves the cursor alone.
    CAutoUpdateWaitCursor()
        : m_active(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
                   QThread::currentThread() == QCoreApplication::instance()->thread())
    {
        if (m_active)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CAutoUpdateWaitCursor()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    CAutoUpdateWaitCursor(const CAutoUpdateWaitCursor&) = delete;
    CAutoUpdateWaitCursor& operator=(const CAutoUpdateWaitCursor&) = delete;

private:
    // Remembers whether the constructor pushed a cursor. Qt stacks override cursors, so each push
    // needs exactly one pop; for the same reason the class can't be copied.
    bool m_active;
};
} // namespace

// The session owns its curl handle, so resetting m_session is enough to close the connections that
// handle keeps open.
CAutoUpdateSession::~CAutoUpdateSession()
{
    if (handle)
        curl_easy_cleanup(handle);
}

// The default list name carries the library revision, which gives "AutoUpdateList.1.0.0.0.xml".
CAutoUpdate::CAutoUpdate()
    : m_updateListName(QStringLiteral("AutoUpdateList.%1.xml").arg(GetRevision())),
      m_msgDownloadFile(Platform::RegisterWindowMessage(QStringLiteral("AUTOUPDATE_DOWNLOAD_FILE"))),
      m_msgSetFileSize(Platform::RegisterWindowMessage(QStringLiteral("AUTOUPDATE_SET_FILESIZE"))),
      m_msgDownloaded1Kb(Platform::RegisterWindowMessage(QStringLiteral("AUTOUPDATE_DOWNLOADED_1KB")))
{
    // curl's global set-up is per process and must precede the first curl_easy_init, so the first
    // object constructed does it for all later ones.
    static std::once_flag curlStarted;
    std::call_once(curlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    SetCeDevice(Platform::SystemCeDevice());
}

CAutoUpdate::~CAutoUpdate() { Close(); }

QString CAutoUpdate::GetRevision() { return QStringLiteral("1.0.0.0"); }

QString CAutoUpdate::GetBuild() { return QStringLiteral("232"); }

QString CAutoUpdate::GetBuildDate() { return QStringLiteral("11/03/08 06:24:50"); }

// Can be called repeatedly. Clearing the attempt count gives a later InitRapi its two connection
// attempts again; the settings, the device pointer and the temporary folder stay.
BOOL CAutoUpdate::Close()
{
    m_session.reset();
    if (m_ceConnected && m_pCeDevice)
        m_pCeDevice->Disconnect();
    m_ceConnected = FALSE;
    m_ceAttempts = 0;
    return TRUE;
}

// The old device is disconnected before its pointer is replaced, as the link could not be closed
// afterwards. The device is not owned and must stay alive while it is connected, because the
// destructor still calls it through Close.
void CAutoUpdate::SetCeDevice(Platform::CCeDevice* device)
{
    if (m_ceConnected && m_pCeDevice)
        m_pCeDevice->Disconnect();
    m_pCeDevice = device;
    m_ceSupport = device && device->IsSupported();
    m_ceConnected = FALSE;
    m_ceAttempts = 0;
}

// The settings are stored before the protocol is checked, so they are replaced even when FALSE is
// returned. A failed curl_easy_init is logged but still gives TRUE, so TRUE does not prove that
// there is a usable handle.
BOOL CAutoUpdate::Init(AutoUpdateSettings settings)
{
    if (m_pLogger)
        m_pLogger->Trace("%s[%d] CAutoUpdate::Init", TRACE_FILE, __LINE__);
    CAutoUpdateWaitCursor waitCursor;
    m_settings = settings;
    m_session.reset();
    switch (m_settings.protocol)
    {
    case AUTOUPDATE_PROTOCOL_HTTP:
    case AUTOUPDATE_PROTOCOL_FTP:
        m_session = std::make_unique<CAutoUpdateSession>();
        m_session->handle = curl_easy_init();
        if (!m_session->handle && m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::Init m_internetConnection==NULL [%d] %s", TRACE_FILE, __LINE__,
                             int(CURLE_FAILED_INIT), qUtf8Printable(GetErrorText(CURLE_FAILED_INIT)));
        if (m_settings.protocol == AUTOUPDATE_PROTOCOL_FTP)
        {
            // Host and port of the base location ("ftp://host:port/folder/").
            QString host = m_settings.baseDir;
            const qsizetype scheme = host.indexOf(QLatin1String("://"));
            if (scheme >= 0)
                host = host.mid(scheme + 3);
            const qsizetype slash = host.indexOf(QLatin1Char('/'));
            if (slash > 0)
                host = host.left(slash);
            int port = 21;
            const qsizetype colon = host.indexOf(QLatin1Char(':'));
            if (colon > 0)
            {
                port = host.mid(colon + 1).toInt();
                host = host.left(colon);
            }
            m_session->ftpHost = host;
            m_session->ftpPort = port;
        }
        break;
    // A folder source needs no transfer session, so m_session stays null here.
    case AUTOUPDATE_PROTOCOL_FILE:
        break;
    default:
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::Init falsches Protokoll=%d", TRACE_FILE, __LINE__,
                             m_settings.protocol);
        return FALSE;
    }
    if (m_pLogger)
    {
        if (m_ceSupport)
            m_pLogger->Trace("%s[%d] RAPI ist installiert", TRACE_FILE, __LINE__);
        else
            m_pLogger->Trace("%s[%d] RAPI ist NICHT installiert", TRACE_FILE, __LINE__);
    }
    return TRUE;
}

QString CAutoUpdate::GetErrorText(int code)
{
    return QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(code)));
}

// The trailing slash is added here because the folder is used as a prefix. An empty value stays
// empty, which GetProgramFolder reads as "use the executable's folder".
void CAutoUpdate::SetProgramFolder(const QString& folder)
{
    g_autoUpdateProgramFolder = folder;
    if (!g_autoUpdateProgramFolder.isEmpty() && !g_autoUpdateProgramFolder.endsWith(QLatin1Char('/')))
        g_autoUpdateProgramFolder += QLatin1Char('/');
}

QString CAutoUpdate::GetProgramFolder()
{
    QString folder = g_autoUpdateProgramFolder;
    if (folder.isEmpty())
    {
        const QString executable = Platform::ExecutablePath();
        folder = executable.left(executable.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // A build's "debug" or "release" folder stands for the folder above it.
    for (const char* build : {"debug/", "release/"})
    {
        const QString tail = QString::fromLatin1(build);
        // The slash in front makes sure a whole folder name matches, so "/app/mydebug/" is kept.
        // "/app/Debug/" loses its last 6 characters and becomes "/app/". As "debug/" is tried
        // first, "/app/release/debug/" loses both folders, but "/app/debug/release/" only the
        // last. A folder set through SetProgramFolder is shortened the same way.
        if (folder.size() >= tail.size() + 1 && folder.toLower().endsWith(QLatin1Char('/') + tail))
            folder.chop(tail.size());
    }
    return folder;
}

qint64 CAutoUpdate::MaxListBytes() { return g_autoUpdateMaxListBytes; }

qint64 CAutoUpdate::MaxFileBytes() { return g_autoUpdateMaxFileBytes; }

void CAutoUpdate::SetSizeBounds(qint64 listBytes, qint64 fileBytes)
{
    g_autoUpdateMaxListBytes = listBytes > 0 ? listBytes : DefaultMaxListBytes;
    g_autoUpdateMaxFileBytes = fileBytes > 0 ? fileBytes : DefaultMaxFileBytes;
}

qint64 CAutoUpdate::FileLimit(int sizeKb)
{
    if (sizeKb <= 0)
        return MaxFileBytes();
    // An announced size of 10 allows 11 * 1024 = 11264 bytes. Widening to 64 bits before the
    // addition keeps the largest int from overflowing.
    return std::min((qint64(sizeKb) + 1) * 1024, MaxFileBytes());
}

// Gives the MD5 as lower-case hex. An empty string means the file could not be opened; an empty
// file still has a hash.
QString CAutoUpdate::GetFileHash(const QString& path)
{
    // Only a regular file is read: a pipe in its place would never end.
    QFile file;
    if (!Platform::OpenRegularFile(file, path))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// The parts go from most to least significant, which the comparison in NeedsDeviceUpdate relies
// on.
void CAutoUpdate::GetFileVersion(const QString& path, int version[4])
{
    Platform::FileVersionParts parts;
    Platform::ReadFileVersionParts(path, parts);
    version[0] = parts.major;
    version[1] = parts.minor;
    version[2] = parts.build;
    version[3] = parts.revision;
}

QString CAutoUpdate::TemporaryFolder()
{
    // One private folder per object, readable by this user only, removed with the object.
    if (!m_tempDir)
    {
        m_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/AutoUpdate-XXXXXX"));
        if (!m_tempDir->isValid())
        {
            if (m_pLogger)
                m_pLogger->Error("%s[%d] temporary folder not created: %s", TRACE_FILE, __LINE__,
                                 qUtf8Printable(m_tempDir->errorString()));
            // Dropping the failed object makes the next call try again, and keeps IsTemporaryFile
            // from comparing against a folder that does not exist.
            m_tempDir.reset();
            return QString();
        }
        QFile::setPermissions(m_tempDir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return m_tempDir->path() + QLatin1Char('/');
}

QString CAutoUpdate::TemporaryPath(const QString& fileName)
{
    const QString folder = TemporaryFolder();
    if (folder.isEmpty())
        return QString();
    QString name = fileName;
    // Separators become "-", so "lang/de.xml" is stored as "lang-de.xml" directly in the folder
    // and no subfolder has to be created.
    name.replace(QLatin1Char('\\'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    return folder + name;
}

BOOL CAutoUpdate::IsTemporaryFile(const QString& path) const
{
    if (!m_tempDir)
        return FALSE;
    // The closing slash keeps a sibling folder whose name merely begins the same from matching.
    const QString folder = m_tempDir->path() + QLatin1Char('/');
    return path.startsWith(folder) ? TRUE : FALSE;
}

// With a folder source the fetched path is the source file itself, so callers can pass any path
// here and a file outside the temporary folder is kept.
void CAutoUpdate::DeleteIfTemporary(const QString& path)
{
    if (path.isEmpty() || !IsTemporaryFile(path))
        return;
    if (m_pLogger)
        m_pLogger->Trace("%s[%d] deleting temporary file %s", TRACE_FILE, __LINE__, qUtf8Printable(path));
    QFile::remove(path);
}

// m_pProgressWindow is a QPointer and turns null when the window is destroyed, so progress simply
// stops if the user closes it during a download.
void CAutoUpdate::Post(UINT message, LPARAM lParam, const QByteArray& payload)
{
    if (!m_pProgressWindow)
        return;
    Platform::PostMessage(m_pProgressWindow, message, 0, lParam, payload);
    PumpProgressMessages();
}

void CAutoUpdate::PostStart(const QString& fileName, int sizeKb)
{
    Post(m_msgDownloadFile, 0, fileName.toUtf8());
    Post(m_msgSetFileSize, sizeKb);
}

// The message that announces a file also ends it: an empty name means finished.
void CAutoUpdate::PostEnd() { Post(m_msgDownloadFile, 0, QByteArray()); }

void CAutoUpdate::PostKilobytes(qint64 totalBytes, qint64& lastKb)
{
    // One message per whole kilobyte reached (the first block always posts).
    const qint64 kb = totalBytes / 1024;
    // Callers start lastKb at -1. A first block of 500 bytes gives kb 0 and one message; a total
    // of 3000 bytes then gives kb 2 and two more.
    while (lastKb < kb)
    {
        ++lastKb;
        Post(m_msgDownloaded1Kb, 0);
    }
}

void CAutoUpdate::PumpProgressMessages()
{
    QObject* window = m_pProgressWindow;
    // Qt delivers posted events only from the receiver's own thread.
    if (!window || window->thread() != QThread::currentThread())
        return;
    // Dispatching just these message types, and not the whole queue, keeps clicks and keys from
    // re-entering the update while it is running.
    for (UINT message : {m_msgDownloadFile, m_msgSetFileSize, m_msgDownloaded1Kb})
        QCoreApplication::sendPostedEvents(window, int(message));
    // A null receiver covers all objects of this thread, so other windows repaint as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

// The caller gets either a dialog whose template was created or null; a dialog that fails half-way
// is deleted here. DeleteSettingsDialog is the counterpart and accepts null.
CAutoUpdateSettingsDlg* CAutoUpdate::CreateSettingsDialog(const QString& language, QWidget* parent, BOOL child,
                                                          BOOL showProtocol, BOOL showRemotePath)
{
    auto* dialog = new CAutoUpdateSettingsDlg(language, parent, child, showProtocol, showRemotePath);
    if (!dialog->CreateTemplate())
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::CreateSettingsDialog konnte Dialog nicht initialisieren", TRACE_FILE,
                             __LINE__);
        delete dialog;
        return nullptr;
    }
    return dialog;
}

void CAutoUpdate::DeleteSettingsDialog(CAutoUpdateSettingsDlg* dialog) { delete dialog; }
