/*
 * Drives transmitter plug-ins from a test and records what they send back. Load resolves a shared
 * library's two exports and passes them to Bind, which creates the extension, lends it the host's
 * objects and keeps it in m_plugins until UnloadAll. In the other direction, messages reach event,
 * which hands named values to OnSetElement; Received, ReceivedCount and Stored then let a test
 * inspect them. Tests set the public members before binding, since Bind is where they are handed
 * over.
 */
#include "ExtensionTestHost.h"

#include "RegisteredMessages.h"
#include "TraceLog.h"

#include <QFile>

#include <algorithm>

#include <dlfcn.h>

CExtensionTestHost::CExtensionTestHost() { m_data.NewDocument(false); }

// Unloading in the destructor body lets the extensions go while m_data and m_settings, whose
// addresses they were given, still exist.
CExtensionTestHost::~CExtensionTestHost() { UnloadAll(); }

bool CExtensionTestHost::Load(const QString& path, QString* error)
{
    // RTLD_NOW makes unresolved symbols fail here instead of in a later call; RTLD_LOCAL keeps the
    // library's symbols from resolving references in libraries loaded later.
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        if (error)
            *error = QString::fromLocal8Bit(::dlerror());
        return false;
    }
    auto create = reinterpret_cast<CreateExtensionFunction>(::dlsym(library, CreateExtensionName));
    auto destroy = reinterpret_cast<DestroyExtensionFunction>(::dlsym(library, DestroyExtensionName));
    if (!create)
    {
        if (error)
            *error = QStringLiteral("%1 has no %2").arg(path, QLatin1String(CreateExtensionName));
        ::dlclose(library);
        return false;
    }
    if (!Bind(create, destroy, library))
    {
        // The library is not closed here because Bind has already done so on each of its failure
        // paths.
        if (error)
            *error = QStringLiteral("%1 was not bound").arg(path);
        return false;
    }
    return true;
}

bool CExtensionTestHost::Bind(CreateExtensionFunction create, DestroyExtensionFunction destroy, void* library)
{
    CTransmitterExtension* extension = create ? create() : nullptr;
    if (!extension)
    {
        if (library)
            ::dlclose(library);
        return false;
    }
    extension->SetData(&m_data);
    extension->SetProgramDb(m_programDb);
    extension->SetSubstanceDb(m_substanceDb);
    extension->SetTraceLog(CTraceLog::GetInstance());
    extension->SetLanguage(m_language);
    extension->SetEditionFlag(m_editionFlag);
    extension->SetSettings(&m_settings);
    // The device type is asked for only after the setters above have run, and is kept for later
    // lookups.
    Plugin plugin{library, extension, destroy, extension->GetDeviceType(0)};
    if (plugin.deviceType.contains(QLatin1String("DEBUG")))
    {
        // The extension goes before its library, since the code of destroy lives there.
        if (destroy)
            destroy(extension);
        if (library)
            ::dlclose(library);
        return false;
    }
    m_plugins.push_back(plugin);
    return true;
}

void CExtensionTestHost::UnloadAll()
{
    // Unloads in reverse order of binding, taking each entry off the list before its extension is
    // destroyed.
    while (!m_plugins.empty())
    {
        Plugin plugin = m_plugins.back();
        m_plugins.pop_back();
        // Without the export the memory is released without running any of the plug-in's code.
        if (plugin.destroy)
            plugin.destroy(plugin.extension);
        else
            ::operator delete(static_cast<void*>(plugin.extension));
        if (plugin.library)
            ::dlclose(plugin.library);
    }
}

CTransmitterExtension* CExtensionTestHost::FindHartExtension(const QString& moduleName) const
{
    for (const Plugin& plugin : m_plugins)
        if (CTransmitterExtension::HartModuleName(plugin.deviceType) == moduleName)
            return plugin.extension;
    return nullptr;
}

bool CExtensionTestHost::event(QEvent* event)
{
    if (auto* message = dynamic_cast<Platform::CMessageEvent*>(event);
        message && message->Message() == Platform::RegisterWindowMessage(QStringLiteral("HART_COMMAND_HOLDER_SET_ELEMENT")))
    {
        message->result = OnSetElement(message->wParam, message->lParam);
        return true;
    }
    return QWidget::event(event);
}

LRESULT CExtensionTestHost::OnSetElement(WPARAM wParam, LPARAM lParam)
{
    const auto* variable = reinterpret_cast<const TransmitterVariable*>(lParam);
    const int device = m_data.m_CurrentDevice;
    // A null variable or an index outside 0 to size - 1 leaves the counters and the record
    // untouched. The result is 0 either way, so m_valuesReceived shows whether a value was
    // accepted.
    if (!variable || device < 0 || device >= m_data.m_Devices.size())
        return 0;
    m_data.m_Devices[device].Transmitter.StoreSentValue(*variable, static_cast<int>(wParam));
    ++m_valuesReceived;
    m_lastValue = *variable;
    m_received.push_back(*variable);
    return 0;
}

QString CExtensionTestHost::Received(const QString& name) const
{
    QString value = QStringLiteral("<none>");
    // No early exit: with "1" and then "2" received under one name, the result is "2".
    for (const TransmitterVariable& v : m_received)
        if (v.name == name)
            value = v.value;
    return value;
}

int CExtensionTestHost::ReceivedCount(const QString& name) const
{
    return static_cast<int>(
        std::count_if(m_received.begin(), m_received.end(), [&](const TransmitterVariable& v) { return v.name == name; }));
}

QString CExtensionTestHost::Stored(const QString& key) const
{
    QString value = QStringLiteral("<none>");
    m_data.m_Devices[0].Transmitter.GetString(key, value);
    return value;
}
