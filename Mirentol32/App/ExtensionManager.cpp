/*
 * Loads the transmitter plug-ins from a folder, equips each with the program's shared objects and
 * owns them until they are unloaded. Load first empties the list, then takes each library through
 * opening, creation, set-up and the debug check before listing it. Unload undoes this for one
 * entry, and UnloadAll, also run by the destructor, for the whole list.
 */
#include "ExtensionManager.h"

#include "Mirentol32App.h"
#include "ProcessObjects.h"
#include "TransmitterExtension.h"

#include "TraceLog.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <algorithm>
#include <new>
#include <utility>

namespace
{
const char* const kExtensionsFolder = "Extensions/";
const char* const kDebugMarker = "DEBUG";
} // namespace

QStringList CExtensionManager::SortedLibraryNames(QStringList names)
{
    // Letter case does not count: the names are compared in upper case, code by code (so "_" comes
    // after the letters); names equal but for their case keep a fixed order by their own codes.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.toUpper().compare(b.toUpper(), Qt::CaseSensitive);
        // "Ab.so" and "ab.so" fold to the same text; the second comparison puts "Ab.so" first.
        // Without it their order could follow the directory listing.
        return folded != 0 ? folded < 0 : a.compare(b, Qt::CaseSensitive) < 0;
    });
    return names;
}

CExtensionManager::CExtensionManager() = default;

CExtensionManager::~CExtensionManager() { UnloadAll(); }

int CExtensionManager::Load(const QString& requestedFolder)
{
    UnloadAll();
    const QString folder = requestedFolder.isEmpty() ? GetAppFolder() + QLatin1String(kExtensionsFolder) : requestedFolder;

    CMirentol32App* app = GetMirentol32App();
    const QString language = app ? app->GetLanguage() : QString();
    const int editionFlag = app ? app->m_bPartnerEdition : 0;

    const QStringList names = SortedLibraryNames(QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files | QDir::Hidden, QDir::Unsorted));
    for (const QString& name : names)
    {
        ExtensionEntry entry;
        entry.strPath = folder + name;
        // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
        // RTLD_LOCAL keeps the equally named exports of the plug-ins apart.
        entry.hModule = ::dlopen(QFile::encodeName(entry.strPath).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!entry.hModule)
            continue;
        auto create = reinterpret_cast<CreateExtensionFunction>(::dlsym(entry.hModule, CreateExtensionName));
        entry.pExtension = create ? create() : nullptr;
        if (!entry.pExtension)
        {
            ::dlclose(entry.hModule);
            continue;
        }

        CTransmitterExtension* extension = entry.pExtension;
        // Set before the device type is asked for below. This class passes these values on only
        // here, so a later language change needs another Load to reach the extensions.
        extension->SetData(g_data);
        extension->SetProgramDb(g_tqsDb);
        extension->SetSubstanceDb(g_substanceDb);
        extension->SetTraceLog(CTraceLog::GetInstance());
        extension->SetLanguage(language);
        extension->SetEditionFlag(editionFlag);
        extension->SetSettings(g_settings);

        if (extension->GetDeviceType(0).contains(QLatin1String(kDebugMarker), Qt::CaseSensitive))
            Unload(entry);
        else
            m_entries.append(entry);
    }
    return static_cast<int>(m_entries.size());
}

// Works on a copy and leaves m_entries alone; listed entries are released through UnloadAll, which
// also clears the list.
void CExtensionManager::Unload(ExtensionEntry entry)
{
    if (!entry.hModule)
        return;
    if (entry.pExtension)
    {
        // The extension must go before dlclose, because the code that destroys it lies in the
        // library.
        if (auto destroy = reinterpret_cast<DestroyExtensionFunction>(::dlsym(entry.hModule, DestroyExtensionName)))
            destroy(entry.pExtension);
        else
            ::operator delete(static_cast<void*>(entry.pExtension)); // a library that cannot release its object
    }
    ::dlclose(entry.hModule);
}

void CExtensionManager::UnloadAll()
{
    for (const ExtensionEntry& entry : std::as_const(m_entries))
        Unload(entry);
    m_entries.clear();
}

ExtensionEntry CExtensionManager::FindByType(const QString& deviceType) const
{
    // The entry returned is a copy whose pointers are valid only until the next Load or UnloadAll.
    for (const ExtensionEntry& entry : m_entries)
        if (entry.pExtension && entry.pExtension->GetDeviceType(0) == deviceType)
            return entry;
    return ExtensionEntry();
}
