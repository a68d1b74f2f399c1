// The auto-update engine: brings a program's files up to date from an update source (HTTP, FTP or a
// folder), reached through libcurl. It reads the update list at the source, decides per entry
// whether the installed file must be replaced, fetches, verifies, unpacks and installs the files,
// and hands files the running program holds to the outside updater ("AutoUpdate" in the program
// folder), which the program then leaves to finish the work. Entries for a Windows CE device go
// through the platform's device layer.
//
// Everything runs on the calling thread; only the progress messages and paint requests are
// dispatched while a download blocks it. No operation throws.
#pragma once

#include "AutoUpdateSettings.h"
#include "UpdateEntry.h"

#include "WinTypes.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CTraceLogger;
class CAutoUpdateSettingsDlg;
class QObject;
class QTemporaryDir;
class QWidget;
class TiXmlElement;

namespace Platform
{
class CCeDevice;
}

struct CAutoUpdateSession;

class CAutoUpdate
{
public:
    CAutoUpdate();
    virtual ~CAutoUpdate();
    CAutoUpdate(const CAutoUpdate&) = delete;
    CAutoUpdate& operator=(const CAutoUpdate&) = delete;

    // Library version information.
    static QString GetRevision();
    static QString GetBuild();
    static QString GetBuildDate();

    // Closes the transfer session and the device connection; always true.
    BOOL Close();
    void SetTraceLog(CTraceLogger* logger) { m_pLogger = logger; }
    // The window that receives the progress messages; none when null. It must live on the thread
    // that runs the update.
    void SetProgressWindow(QObject* window) { m_pProgressWindow = window; }
    void SetUpdateListName(const QString& name) { m_updateListName = name; }
    QString GetUpdateListName() const { return m_updateListName; }
    // Copies the settings and prepares the session of the protocol; false only for an unknown
    // protocol (also NONE).
    BOOL Init(AutoUpdateSettings settings);

    // Settings stores ("AutoUpdate.xml" and the registry store "Software\Sorvanta\AutoUpdate\<name>").
    AutoUpdateSettings LoadSettingsFromFile(const QString& path);
    BOOL SaveSettingsToFile(AutoUpdateSettings settings, const QString& path, BOOL force);
    AutoUpdateSettings ReadSettingsElement(const TiXmlElement* root);
    BOOL WriteSettingsElement(const AutoUpdateSettings& settings, TiXmlElement* root);
    AutoUpdateSettings LoadSettingsFromRegistry(const QString& programName);
    BOOL SaveSettingsToRegistry(AutoUpdateSettings settings, const QString& programName);
    AutoUpdateSettings GetSettings() const { return m_settings; }
    BOOL IsSettingsReplaced() const { return m_settingsReplaced; }

    // Schedules. The clock is local time to the second; tests replace it (null: the system clock).
    static void SetClock(std::function<QDateTime()> clock);
    static QDateTime Now();
    static QDateTime FarFutureTime();
    static QDateTime GetNextUpdateTime(const QString& schedule);
    static QDateTime GetNextUpdateTime(const QString& schedule, const QDateTime& now);
    BOOL IsUpdateDue(AutoUpdateSettings settings) const;

    // The settings dialog (created as a child of the parent at once, or prepared for a modal run).
    CAutoUpdateSettingsDlg* CreateSettingsDialog(const QString& language, QWidget* parent, BOOL child,
                                                 BOOL showProtocol, BOOL showRemotePath);
    static void DeleteSettingsDialog(CAutoUpdateSettingsDlg* dialog);

    // The update.
    BOOL LoadUpdateList();
    BOOL NeedsUpdate(UpdateEntry entry, QString& destination, int& result);
    int UpdateFiles();
    QString ExpandDestination(const QString& source, const QString& destination) const;
    BOOL RestartAndUpdate(const QString& updater, const QString& program, int delayMs);
    // Opens the installed change log (the one of the language when there are several); false when
    // there is none to open or the desktop could not open it.
    BOOL OpenChangeLog(const QString& language);
    // The updater's side of the hand-over.
    void LoadSharedFiles();
    void DeleteSharedFiles();
    QString GetLockedFiles(const QString& separator) const;

    // Reads the text of an update list into entries: 0 read, 1 not well-formed XML (error says why),
    // 2 no "autoupdate" root.
    static int ParseUpdateList(const QByteArray& text, QList<UpdateEntry>& entries, QString* error);

    const QList<UpdateEntry>& GetUpdateEntries() const { return m_updateEntries; }
    const QStringList& GetLockedEntryIds() const { return m_lockedEntryIds; }
    const QStringList& GetChangeLogFiles() const { return m_changeLogFiles; }

    // Sources: the path of a local file with the fetched content, empty on failure. A download is
    // broken off beyond FileLimit(sizeKb) bytes (the list's bound while the list is fetched); a file
    // of the folder source is the file itself, found in the source folder (through links, too) or
    // not at all.
    QString GetHttpFile(const QString& fileName, int sizeKb);
    QString GetFtpFile(const QString& fileName, int sizeKb);
    QString GetFileFromFolder(const QString& fileName, int sizeKb);

    // Bounds of what an update takes in: the update list, and each file, downloaded or unpacked.
    static constexpr qint64 DefaultMaxListBytes = qint64(16) << 20;
    static constexpr qint64 DefaultMaxFileBytes = qint64(256) << 20;
    static qint64 MaxListBytes();
    static qint64 MaxFileBytes();
    // Replaces the two bounds (tests; 0 restores a default).
    static void SetSizeBounds(qint64 listBytes, qint64 fileBytes);
    // The most bytes a file may have whose list entry announces sizeKb kilobytes (the announcement
    // rounded either way, so one kilobyte more), never more than MaxFileBytes; without an
    // announcement (0 or less) MaxFileBytes.
    static qint64 FileLimit(int sizeKb);
    // The certificate authorities HTTPS sources are checked against in place of the system's
    // (tests: the one of a local server; empty: the system's).
    static void SetCertificateAuthorities(const QString& file);

    // Helpers.
    static QString GetErrorText(int code);
    // The folder of the running executable (its parent when it is a "debug" or "release" folder),
    // ending with "/".
    static QString GetProgramFolder();
    // Replaces the executable's folder as the program folder (empty: the executable's again).
    static void SetProgramFolder(const QString& folder);
    static QString GetFileHash(const QString& path);
    static void GetFileVersion(const QString& path, int version[4]);
    // True for a file this object fetched or unpacked into its private temporary folder.
    BOOL IsTemporaryFile(const QString& path) const;
    void PumpProgressMessages();

    // Windows CE devices (through the platform's device layer; none on this system).
    void SetCeDevice(Platform::CCeDevice* device);
    BOOL InitRapi(BOOL connectIfNeeded);
    QString ExpandCeDestination(const QString& source, const QString& destination);
    void ReadCeFile(const QString& devicePath, QString& hash, int version[4]);
    int CopyCeFile(UpdateEntry entry, const QString& localPath);

private:
    QString TemporaryFolder();
    QString TemporaryPath(const QString& fileName);
    QString FetchByProtocol(const QString& fileName, int sizeKb, const char* caller);
    void DeleteIfTemporary(const QString& path);
    bool ReadUpdateList(const QString& localPath, QString* error);
    // The folder the destination really lies in, links resolved, followed by its name; empty when
    // the destination is a link, or (resolved) outside the program folder and the user's folders
    // that may receive files (why says which).
    QString ConfinedDestination(const QString& path, QString* why) const;
    bool IsLockedByProcess(const QString& path) const;
    bool UnpackFirstEntry(const QString& archive, const QString& target, bool& tooLarge);
    bool InstallFile(const QString& file, const QString& destination);
    QString TransferFile(const QString& url, const QString& fileName, int sizeKb, bool ftp);
    void PostStart(const QString& fileName, int sizeKb);
    void PostEnd();
    void PostKilobytes(qint64 totalBytes, qint64& lastKb);
    void Post(UINT message, LPARAM lParam, const QByteArray& payload = {});
    void RecordLocked(const UpdateEntry& entry, const QString& destination);
    bool NeedsDeviceUpdate(const UpdateEntry& entry, QString& destination, int& result);

    BOOL m_settingsReplaced = FALSE;
    std::unique_ptr<CAutoUpdateSession> m_session;
    QPointer<QObject> m_pProgressWindow;
    CTraceLogger* m_pLogger = nullptr;
    AutoUpdateSettings m_settings;
    QString m_updateListName;
    UINT m_msgDownloadFile = 0;
    UINT m_msgSetFileSize = 0;
    UINT m_msgDownloaded1Kb = 0;
    QList<UpdateEntry> m_updateEntries;
    QStringList m_lockedEntryIds;
    QStringList m_lockedDestinations;
    Platform::CCeDevice* m_pCeDevice = nullptr;
    BOOL m_ceSupport = FALSE;
    BOOL m_ceConnected = FALSE;
    int m_ceAttempts = 0;
    BOOL m_changeLogPresent = FALSE;
    QStringList m_changeLogFiles;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    // The bound of the fetches under way when it is not that of a file (the update list's).
    qint64 m_fetchBound = 0;
    // The last fetch was broken off at its bound.
    bool m_fetchTooLarge = false;
};
