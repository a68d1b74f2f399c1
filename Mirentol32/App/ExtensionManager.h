// The transmitter plug-ins of the calibration program: every library in the folder "Extensions"
// beside the program that exports CreateExtension. The manager loads them once at start-up, lends
// each extension the program's shared objects (document, program database, substance database,
// trace-log root, settings), hands it the language and the partner-edition flag, drops a plug-in
// whose device type marks a debug build ("DEBUG") and keeps the others until the process ends. The
// transmitter-protocol page finds the plug-in of its module by device type.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CTransmitterExtension;

struct ExtensionEntry
{
    void* hModule = nullptr;                  // the loaded library (dlopen handle); null when empty
    QString strPath;                          // full path of the library file
    CTransmitterExtension* pExtension = nullptr; // what the library's CreateExtension returned
};

class CExtensionManager
{
public:
    CExtensionManager();
    // Releases every plug-in (UnloadAll).
    ~CExtensionManager();
    CExtensionManager(const CExtensionManager&) = delete;
    CExtensionManager& operator=(const CExtensionManager&) = delete;

    // Releases what is listed, then loads every "*.so" of the folder (ending with "/"; empty: the
    // program folder's "Extensions/") in the order of SortedLibraryNames, so that the automatic
    // detection, which tries the plug-ins in their listed order, takes the same plug-in for a device
    // on every machine whatever order the file system keeps the folder in. A file that is no
    // library, has no CreateExtension or whose factory gives no object is skipped without a word.
    // The number of plug-ins listed.
    int Load(const QString& folder);
    // Releases one entry: the extension through its library's DestroyExtension (its memory freed
    // directly when the library has none), then the library.
    void Unload(ExtensionEntry entry);
    void UnloadAll();
    // The first listed entry whose extension reports exactly this device type (letter case
    // included); an empty entry when none does.
    ExtensionEntry FindByType(const QString& deviceType) const;

    const QList<ExtensionEntry>& GetEntries() const { return m_entries; }

    // The plug-ins' file names in the order they are loaded and tried: by name without regard to
    // letter case.
    static QStringList SortedLibraryNames(QStringList names);

private:
    QList<ExtensionEntry> m_entries;
};
