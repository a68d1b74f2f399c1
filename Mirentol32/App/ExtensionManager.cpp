#include "ExtensionManager.h"

#include "Mirentol32App.h"
#include "ProcessObjects.h"
#include "TransmitterExtension.h"

#include "TraceLog.h"

#include <QDirIterator>
#include <QFile>

#include <dlfcn.h>

#include <new>
#include <utility>

namespace
{
const char* const kExtensionsFolder = "Extensions/";
const char* const kDebugMarker = "DEBUG";
} // namespace

CExtensionManager::CExtensionManager() = default;

CExtensionManager::~CExtensionManager() { UnloadAll(); }

int CExtensionManager::Load(const QString& requestedFolder)
{
    UnloadAll();
    const QString folder = requestedFolder.isEmpty() ? GetAppFolder() + QLatin1String(kExtensionsFolder) : requestedFolder;

    CMirentol32App* app = GetMirentol32App();
    const QString language = app ? app->GetLanguage() : QString();
    const int editionFlag = app ? app->m_bPartnerEdition : 0;

    // The names in the order the file system lists them.
    QDirIterator it(folder, {QStringLiteral("*.so")}, QDir::Files | QDir::Hidden);
    while (it.hasNext())
    {
        it.next();
        ExtensionEntry entry;
        entry.strPath = folder + it.fileName();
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

void CExtensionManager::Unload(ExtensionEntry entry)
{
    if (!entry.hModule)
        return;
    if (entry.pExtension)
    {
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
    for (const ExtensionEntry& entry : m_entries)
        if (entry.pExtension && entry.pExtension->GetDeviceType(0) == deviceType)
            return entry;
    return ExtensionEntry();
}
