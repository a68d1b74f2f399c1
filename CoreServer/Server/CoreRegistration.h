// The core server's registration in HKEY_CLASSES_ROOT (AppID, class, ProgIDs, type library) and
// its service unit, written and removed by the switches of the program.
#pragma once

#include "WinTypes.h"

#include <QString>

namespace CoreRegistration
{
// The switch of a command line: the whole rest after a "-" or "/" compared without regard to case
// with "UnregServer", "RegServer" and "Service"; the first "-" or "/" whose rest matches decides.
enum class Switch
{
    None,
    UnregServer,
    RegServer,
    Service
};
Switch ParseSwitch(const QString& commandLine);

// The AppID keys (AppID\{..} and AppID\Mirentol32_Core.EXE); the key "AppID" itself stays.
HRESULT RegisterAppIdKeys();
void UnregisterAppIdKeys();
// The class: its two ProgIDs and CLSID key (removed first, with all below it), LocalServer32 the
// given executable; and the type library with the interface.
HRESULT RegisterClassKeys(const QString& executablePath);
void UnregisterClassKeys();

// The systemd user unit of the service: "<XDG config>/systemd/user/Mirentol32_Core.service".
QString ServiceUnitPath();
// The unit's text: a notify service whose ExecStart is the executable, quoted.
QString ServiceUnitText(const QString& executablePath);
// An executable path as one quoted word of a unit's command line ("\" and "\"" escaped, "%" and
// "$" doubled); empty for a path that cannot be written so (a line break in it).
QString QuoteUnitWord(const QString& path);
} // namespace CoreRegistration
