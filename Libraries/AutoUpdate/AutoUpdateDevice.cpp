// Update entries for a Windows CE device, through the platform's device layer.
#include "AutoUpdate.h"

#include "TraceLog.h"

#include "CeDevice.h"
#include "RegularFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace
{
// Pairs a placeholder in a destination with the folder number handed to the device's
// SpecialFolder.
struct AutoUpdateCeMacro
{
    const char* name;
    int folder;
};

// ExpandCeDestination tests for number 38 to apply a fallback, so that entry and the test must
// change together.
const AutoUpdateCeMacro kAutoUpdateCeMacros[] = {
    {"%DESKTOP%", 16}, {"%FAVORITES%", 6}, {"%FONTS%", 20}, {"%PERSONAL%", 5},
    {"%PROGRAMS%", 38}, {"%PROGRAMS_MENU%", 2}, {"%RECENT%", 8}, {"%STARTUP%", 7},
};
} // namespace

// With connectIfNeeded FALSE this just asks whether a connection exists. Otherwise it connects on
// demand, but at most twice until Close or SetCeDevice resets the count, so a list full of device
// entries does not wait for the timeout at each one.
BOOL CAutoUpdate::InitRapi(BOOL connectIfNeeded)
{
    if (!m_ceSupport || !m_pCeDevice)
        return FALSE;
    if (m_ceConnected)
        return TRUE;
    if (!connectIfNeeded || m_ceAttempts >= 2)
        return FALSE;
    // Counted before the attempt, so a failed one uses up a try.
    ++m_ceAttempts;
    if (m_pLogger)
        m_pLogger->Trace("%s[%d] CeRapiInit...", TRACE_FILE, __LINE__);
    if (!m_pCeDevice->Connect(2000))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CeRapiInit fehlgeschlagen (TIMEOUT)", TRACE_FILE, __LINE__);
        return FALSE;
    }
    m_ceConnected = TRUE;
    if (m_pLogger)
        m_pLogger->Trace("%s[%d] CeRapiInit OK", TRACE_FILE, __LINE__);
    return TRUE;
}

// Builds the device path of an entry; an empty result means there is no connection. It does not
// connect by itself, so InitRapi(TRUE) must have succeeded before, as in NeedsDeviceUpdate.
QString CAutoUpdate::ExpandCeDestination(const QString& source, const QString& destination)
{
    if (!InitRapi(FALSE))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] Datei '%s' ist für CE, aber keine RAPI Unterstützung auf dem System vorhanden",
                             TRACE_FILE, __LINE__, qUtf8Printable(source));
        return QString();
    }
    // Without a destination the source path is mirrored on the device: "app/tool.exe" becomes
    // "app\tool.exe".
    if (destination.isEmpty())
    {
        QString path = source;
        return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    QString result = destination;
    // A folder put in for one placeholder may itself contain another, so passes repeat until one
    // changes nothing. The limit of 8 ends the loop if placeholders keep producing each other.
    for (int pass = 0; pass < 8; ++pass)
    {
        const QString before = result;
        for (const AutoUpdateCeMacro& macro : kAutoUpdateCeMacros)
        {
            if (!result.contains(QLatin1String(macro.name)))
                continue;
            QString folder = m_pCeDevice->SpecialFolder(macro.folder);
            // If the device names no folder for this number, the path is built from the root and
            // the TopDir registry value; when that can't be read, the root alone is used.
            if (macro.folder == 38 && folder.isEmpty())
            {
                QString top;
                folder = QStringLiteral("\\");
                if (m_pCeDevice->ReadRegistryString(QStringLiteral("PMail\\Attachments"), QStringLiteral("TopDir"), top))
                    folder += top;
            }
            result.replace(QLatin1String(macro.name), folder);
        }
        if (result == before)
            break;
    }
    // A slash is looked for only when the source has no backslash. The separator stays in
    // filePart: "bin\app.exe" gives "\app.exe", while a bare "app.exe" has none.
    qsizetype separator = source.lastIndexOf(QLatin1Char('\\'));
    if (separator < 0)
        separator = source.lastIndexOf(QLatin1Char('/'));
    const QString filePart = separator >= 0 ? source.mid(separator) : source;
    // Done after the loop, so a placeholder text inside a file name is not expanded.
    result.replace(QLatin1String("%FILE%"), filePart);
    if (result.endsWith(QLatin1Char('\\')))
        result += filePart;
    return result;
}

// Copies the device file into a temporary file and hashes it on the way, because GetFileVersion
// needs a local path. Both outputs are cleared first, so without a connection or when the file
// can't be opened the caller gets an empty hash and version 0.0.0.0.
void CAutoUpdate::ReadCeFile(const QString& devicePath, QString& hash, int version[4])
{
    hash.clear();
    for (int i = 0; i < 4; ++i)
        version[i] = 0;
    if (!m_ceConnected)
        return;
    const int handle = m_pCeDevice->OpenForRead(devicePath);
    if (handle < 0)
    {
        const int code = m_pCeDevice->LastError();
        if (m_pLogger)
            m_pLogger->Error("%s[%d] Datei '%s' konnte von CE nicht gelesen werden [%d] %s", TRACE_FILE, __LINE__,
                             qUtf8Printable(devicePath), code, qUtf8Printable(m_pCeDevice->ErrorText(code)));
        return;
    }
    // Used for the progress display; the loop below reads until the device delivers no more.
    const int sizeKb = int(m_pCeDevice->FileSize(handle) / 1024);
    const QString tempPath = TemporaryPath(QStringLiteral("AutoUpdate%1.tmp").arg(QDateTime::currentMSecsSinceEpoch()));
    QFile temp(tempPath);
    // A missing temporary file is logged but does not stop the read, since the hash needs only the
    // bytes and not the copy.
    if (tempPath.isEmpty() || !temp.open(QIODevice::WriteOnly))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] TemporärDatei '%s' konnte nicht erstellt werden [%d] %s", TRACE_FILE, __LINE__,
                             qUtf8Printable(tempPath), int(temp.error()), qUtf8Printable(temp.errorString()));
    }
    PostStart(QStringLiteral("Lese: ") + devicePath, sizeKb);
    QCryptographicHash digest(QCryptographicHash::Md5);
    char buffer[1024];
    qint64 total = 0;
    // Starting below zero makes PostKilobytes report even a first block smaller than a kilobyte.
    qint64 lastKb = -1;
    for (;;)
    {
        const int64_t read = m_pCeDevice->Read(handle, buffer, sizeof buffer);
        if (read <= 0)
            break;
        digest.addData(QByteArrayView(buffer, qsizetype(read)));
        if (temp.isOpen())
            temp.write(buffer, read);
        total += read;
        PostKilobytes(total, lastKb);
    }
    m_pCeDevice->Close(handle);
    // Must come before GetFileVersion, which opens the file by its path: closing writes out what
    // QFile still buffers.
    temp.close();
    PostEnd();
    hash = QString::fromLatin1(digest.result().toHex());
    GetFileVersion(tempPath, version);
    // Removed at once, as the temporary folder itself lasts as long as this object and would
    // collect a copy per file checked.
    QFile::remove(tempPath);
}

// Writes a local file to the device path of the entry. Returns 0 on success, otherwise
// UPDATE_RESULT_ERROR together with a bit for the cause. It needs the connection that
// NeedsDeviceUpdate opened and does not try to connect itself.
int CAutoUpdate::CopyCeFile(UpdateEntry entry, const QString& localPath)
{
    if (!m_ceConnected)
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] Datei '%s' ist für CE, aber keine RAPI Unterstützung auf dem System vorhanden",
                             TRACE_FILE, __LINE__, qUtf8Printable(localPath));
        return UPDATE_RESULT_NO_DEVICE | UPDATE_RESULT_ERROR;
    }
    const QString devicePath = ExpandCeDestination(entry.source, entry.destination);
    const int handle = m_pCeDevice->CreateForWrite(devicePath);
    if (handle < 0)
    {
        const int code = m_pCeDevice->LastError();
        if (m_pLogger)
            m_pLogger->Error("%s[%d] Datei '%s' konnte auf CE nicht erstellt werden [%d] %s", TRACE_FILE, __LINE__,
                             qUtf8Printable(devicePath), code, qUtf8Printable(m_pCeDevice->ErrorText(code)));
        return UPDATE_RESULT_DEVICE_FILE | UPDATE_RESULT_ERROR;
    }
    QFile local;
    QString why;
    int error = 0;
    if (!Platform::OpenRegularFile(local, localPath, &why, &error))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] Datei '%s' konnte nicht gelesen werden [%d] %s", TRACE_FILE, __LINE__,
                             qUtf8Printable(localPath), error, qUtf8Printable(why));
        // The device file is already open at this point, so this early return has to close its
        // handle.
        m_pCeDevice->Close(handle);
        return UPDATE_RESULT_LOCAL_READ | UPDATE_RESULT_ERROR;
    }
    PostStart(QStringLiteral("Schreibe: ") + devicePath, int(local.size() / 1024));
    char buffer[1024];
    qint64 total = 0;
    qint64 lastKb = -1;
    bool writeFailed = false;
    for (;;)
    {
        const qint64 read = local.read(buffer, sizeof buffer);
        if (read <= 0)
            break;
        // A device that takes less than it was given has not got the file.
        if (m_pCeDevice->Write(handle, buffer, read) != read)
        {
            writeFailed = true;
            break;
        }
        total += read;
        PostKilobytes(total, lastKb);
    }
    // Reached after success and after a failed write alike, so the handle is released and the
    // progress window gets its end message before the outcome is examined.
    m_pCeDevice->Close(handle);
    local.close();
    PostEnd();
    if (writeFailed)
    {
        const int code = m_pCeDevice->LastError();
        if (m_pLogger)
            m_pLogger->Error("%s[%d] Datei '%s' konnte auf CE nicht geschrieben werden [%d] %s", TRACE_FILE, __LINE__,
                             qUtf8Printable(devicePath), code, qUtf8Printable(m_pCeDevice->ErrorText(code)));
        return UPDATE_RESULT_DEVICE_FILE | UPDATE_RESULT_ERROR;
    }
    if (m_pLogger)
        m_pLogger->Trace("%s[%d] CAutoUpdate::CopyCeFile(%s) %lld Bytes geschrieben nach %s", TRACE_FILE, __LINE__,
                         qUtf8Printable(localPath), static_cast<long long>(total), qUtf8Printable(devicePath));
    return 0;
}

// Decides whether an entry must be copied to the device, going from the connection through system
// version, processor and existence to the file's version and hash. Causes are added to result with
// OR, so bits from earlier entries survive. False without an error bit means that the entry is
// skipped. The destination is filled in before most checks and may be set even when false is
// returned.
bool CAutoUpdate::NeedsDeviceUpdate(const UpdateEntry& entry, QString& destination, int& result)
{
    if (!InitRapi(TRUE))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::NeedsUpdate %s ist eine CE-Datei, aber keine RAPI Unterstützung auf "
                             "System vorhanden",
                             TRACE_FILE, __LINE__, qUtf8Printable(entry.source));
        result |= UPDATE_RESULT_NO_DEVICE | UPDATE_RESULT_ERROR;
        return false;
    }
    destination = ExpandCeDestination(entry.source, entry.destination);
    if (m_pLogger)
        m_pLogger->Info("%s[%d] Bearbeite Datei %s", TRACE_FILE, __LINE__, qUtf8Printable(destination));
    int major = 0;
    int minor = 0;
    int build = 0;
    QString service;
    if (!m_pCeDevice->GetVersion(major, minor, build, service))
    {
        const int code = m_pCeDevice->LastError();
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CeGetVersionEx fehlgeschlagen [%d] %s", TRACE_FILE, __LINE__, code,
                             qUtf8Printable(m_pCeDevice->ErrorText(code)));
        return false;
    }
    if (m_pLogger)
        m_pLogger->Info("%s[%d] CeGetVersionEx %d.%d (%d) %s", TRACE_FILE, __LINE__, major, minor, build,
                        qUtf8Printable(service));
    if (major < 3)
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] zu alte CE-Version %d.%d", TRACE_FILE, __LINE__, major, minor);
        return false;
    }
    const int processor = m_pCeDevice->ProcessorArchitecture();
    // The processor must match exactly unless the entry is meant for any platform, so one list can
    // carry builds for several processors.
    if (entry.cePlatform != UPDATE_PLATFORM_ANY && processor != entry.cePlatform)
    {
        if (m_pLogger)
            m_pLogger->Info("%s[%d] kein Update: falscher Prozessor erwartet %d gefunden %d", TRACE_FILE, __LINE__,
                            entry.cePlatform, processor);
        return false;
    }
    const bool exists = m_pCeDevice->Exists(destination);
    QString deviceHash;
    int deviceVersion[4] = {0, 0, 0, 0};
    if (!exists)
    {
        if (m_pLogger)
            m_pLogger->Info("%s[%d] CAutoUpdate::UpdateFiles Update weil Datei nicht existiert", TRACE_FILE, __LINE__);
    }
    else if ((entry.flags & UPDATE_FLAG_FILE) &&
             (entry.flags & (UPDATE_FLAG_IGNORE_HASH | UPDATE_FLAG_IGNORE_VERSION)) !=
                 (UPDATE_FLAG_IGNORE_HASH | UPDATE_FLAG_IGNORE_VERSION))
    {
        // Reading transfers the whole file from the device, so it is left out when the entry
        // ignores both hash and version. When it is left out, the hash stays empty and the version
        // 0.0.0.0.
        ReadCeFile(destination, deviceHash, deviceVersion);
    }
    // A file already present is left alone unless the entry explicitly allows updating existing
    // files.
    if (exists && !(entry.flags & UPDATE_FLAG_UPDATE_EXISTING))
    {
        if (m_pLogger)
            m_pLogger->Info("%s[%d] CAutoUpdate::UpdateFiles überspringe vorhandene Datei", TRACE_FILE, __LINE__);
        return false;
    }
    // A missing file is needed whatever the flags say. An existing one whose hash and version are
    // both ignored stays at false, as neither test below runs.
    bool needed = !exists;
    if (exists && !(entry.flags & UPDATE_FLAG_IGNORE_VERSION))
    {
        needed = false;
        for (int part = 0; part < 4; ++part)
            if (entry.version[part] != deviceVersion[part])
            {
                needed = entry.version[part] > deviceVersion[part];
                break;
            }
    }
    // When the hash counts, its result replaces that of the version: with different hashes the
    // file is needed even if the version on the device is equal or higher. Case is ignored because
    // ReadCeFile gives lower-case hex while the list may use capitals.
    if (exists && !(entry.flags & UPDATE_FLAG_IGNORE_HASH))
        needed = entry.hash.compare(deviceHash, Qt::CaseInsensitive) != 0;
    if (needed && exists)
    {
        // A trial opening: a file that can't be opened for writing now is reported as an error
        // before anything is fetched for it. The handle is closed at once because CopyCeFile opens
        // its own.
        const int handle = m_pCeDevice->OpenExistingForWrite(destination);
        if (handle < 0)
        {
            result |= UPDATE_RESULT_DEVICE_FILE | UPDATE_RESULT_ERROR;
            return false;
        }
        m_pCeDevice->Close(handle);
    }
    else if (needed)
    {
        // Tells the caller that the file will be created on the device and not replaced.
        result |= UPDATE_RESULT_NEW_FILE;
    }
    return needed;
}
