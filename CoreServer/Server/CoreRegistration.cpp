/*
 * Writes and deletes the registry entries that describe the server's class, AppID, type library
 * and interface, reads the program's switch, and composes the path and text of its systemd user
 * unit. Registering and unregistering build their key paths with the same small helpers, so both
 * address the same places. The unit functions only return strings; the service module writes and
 * removes the file.
 */
#include "CoreRegistration.h"

#include "IMirentol32_CoreBase.h"
#include "Registry.h"

#include <QFileInfo>
#include <QStandardPaths>

using Platform::CRegistry;
using Platform::RegHive;
using namespace Mirentol32Core;

namespace
{
constexpr RegHive HKCR = RegHive::ClassesRoot;
const QString kDefault;
constexpr char kExecutableKey[] = "AppID\\Mirentol32_Core.EXE";
constexpr char kTypeLibHelp[] = "Mirentol32_Core 1.0 Typbibliothek";
constexpr char kInterfaceName[] = "IMirentol32_CoreBase";

QString L(const char* text) { return QString::fromLatin1(text); }
QString ClassKey() { return QStringLiteral("CLSID\\") + L(Clsid); }
QString AppIdKey() { return QStringLiteral("AppID\\") + L(AppId); }
QString TypeLibKey() { return QStringLiteral("TypeLib\\") + L(LibId); }
QString InterfaceKey() { return QStringLiteral("Interface\\") + L(Iid); }

// Writes every (key, name, value) triple; stops at the first that cannot be written.
struct Entry
{
    QString key;
    QString name;
    QString value;
};

// The cause of a failed write is not known here, so each one is reported as E_ACCESSDENIED.
// Entries written before it stay in place.
HRESULT WriteAll(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        if (!CRegistry::WriteString(HKCR, entry.key, entry.name, entry.value))
            return E_ACCESSDENIED;
    return S_OK;
}
} // namespace

namespace CoreRegistration
{
// Each "-" or "/" is tried as a possible start, because a path in front of the switch may contain
// them too. In "/opt/core -RegServer" the rests "opt/core -RegServer" and "core -RegServer" match
// nothing, then "RegServer" does. Text after the switch prevents a match: "-RegServer x" gives
// None.
Switch ParseSwitch(const QString& commandLine)
{
    for (int i = 0; i < commandLine.size(); ++i)
    {
        if (commandLine[i] != QLatin1Char('-') && commandLine[i] != QLatin1Char('/'))
            continue;
        const QString rest = commandLine.mid(i + 1);
        if (rest.compare(QLatin1String("UnregServer"), Qt::CaseInsensitive) == 0)
            return Switch::UnregServer;
        if (rest.compare(QLatin1String("RegServer"), Qt::CaseInsensitive) == 0)
            return Switch::RegServer;
        if (rest.compare(QLatin1String("Service"), Qt::CaseInsensitive) == 0)
            return Switch::Service;
    }
    return Switch::None;
}

HRESULT RegisterAppIdKeys()
{
    // The AppID key is named after the service, and the executable's key refers to it through its
    // "AppID" value.
    return WriteAll({{AppIdKey(), kDefault, L(ServiceName)}, {L(kExecutableKey), QStringLiteral("AppID"), L(AppId)}});
}

void UnregisterAppIdKeys()
{
    CRegistry::DeleteKey(HKCR, AppIdKey());
    CRegistry::DeleteKey(HKCR, L(kExecutableKey));
}

HRESULT RegisterClassKeys(const QString& executablePath)
{
    // The class's key goes first with everything below it (its "Programmable" key included).
    CRegistry::DeleteKey(HKCR, ClassKey());
    // Both ProgIDs lead to the class through their CLSID subkeys, and the independent one names
    // the versioned one in CurVer. The class key points back to both, so a changed ProgID has to
    // reach all these entries.
    const QString versioned = L(ProgId);
    const QString independent = L(VersionIndependentProgId);
    const QString typeLib = TypeLibKey() + QStringLiteral("\\1.0");
    const HRESULT hr = WriteAll({
        {versioned, kDefault, L(ClassName)},
        {versioned + QStringLiteral("\\CLSID"), kDefault, L(Clsid)},
        {independent, kDefault, L(ClassName)},
        {independent + QStringLiteral("\\CLSID"), kDefault, L(Clsid)},
        {independent + QStringLiteral("\\CurVer"), kDefault, versioned},
        {ClassKey(), kDefault, L(ClassName)},
        {ClassKey(), QStringLiteral("AppID"), L(AppId)},
        {ClassKey() + QStringLiteral("\\ProgID"), kDefault, versioned},
        {ClassKey() + QStringLiteral("\\VersionIndependentProgID"), kDefault, independent},
        {ClassKey() + QStringLiteral("\\LocalServer32"), kDefault, executablePath},
        {ClassKey() + QStringLiteral("\\TypeLib"), kDefault, L(LibId)},
        // The type library and the interface it describes.
        {typeLib, kDefault, L(kTypeLibHelp)},
        {typeLib + QStringLiteral("\\0\\win32"), kDefault, executablePath},
        {typeLib + QStringLiteral("\\FLAGS"), kDefault, QStringLiteral("0")},
        {typeLib + QStringLiteral("\\HELPDIR"), kDefault, QFileInfo(executablePath).absolutePath()},
        {InterfaceKey(), kDefault, L(kInterfaceName)},
        {InterfaceKey() + QStringLiteral("\\TypeLib"), kDefault, L(LibId)},
        {InterfaceKey() + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), QStringLiteral("1.0")},
    });
    if (FAILED(hr))
        return hr;
    // "Programmable" is a key without a value, so it cannot be an entry of the list. It has to be
    // created after the deletion above, which would remove it.
    return CRegistry::CreateKey(HKCR, ClassKey() + QStringLiteral("\\Programmable")) ? S_OK : E_ACCESSDENIED;
}

// Deletes each tree at its root; the type library, for instance, goes with its version subkey.
// Results are not looked at, so a key that is already gone does not keep the others from being
// removed.
void UnregisterClassKeys()
{
    CRegistry::DeleteKey(HKCR, L(ProgId));
    CRegistry::DeleteKey(HKCR, L(VersionIndependentProgId));
    CRegistry::DeleteKey(HKCR, ClassKey());
    CRegistry::DeleteKey(HKCR, TypeLibKey());
    CRegistry::DeleteKey(HKCR, InterfaceKey());
}

// GenericConfigLocation has no organisation or application folder in it, unlike the application's
// own configuration path; the user's systemd instance looks for units below it.
QString ServiceUnitPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user/") +
           L(ServiceName) + QStringLiteral(".service");
}

// A line break would end the ExecStart line, hence the empty result, which InstallService takes as
// a refusal. Otherwise /opt/a"b%c becomes "/opt/a\"b%%c" with the outer quotes included; an empty
// path still gives two quotes and so is not mistaken for a refusal.
QString QuoteUnitWord(const QString& path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return QString();
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path)
    {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            quoted += c;
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString ServiceUnitText(const QString& executablePath)
{
    // With Type=notify systemd waits for the READY=1 that SetServiceState sends. ExecStart needs
    // no switch, since Start recognises the service by NOTIFY_SOCKET. Both texts go into one arg
    // call, which does not search inserted text for place markers, so a "%1" within the path
    // cannot be replaced.
    return QStringLiteral("# The core calculation server as a service of the user's service manager (written by\n"
                          "# \"Mirentol32_Core -Service\", removed by \"-RegServer\" and \"-UnregServer\").\n"
                          "[Unit]\n"
                          "Description=%1\n"
                          "\n"
                          "[Service]\n"
                          "Type=notify\n"
                          "NotifyAccess=main\n"
                          "ExecStart=%2\n")
        .arg(L(ServiceName), QuoteUnitWord(executablePath));
}
} // namespace CoreRegistration
