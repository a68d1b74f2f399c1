// The running program: its executable, program folder, runtime folder and the user's language.
#pragma once

#include "PlatformExport.h"

#include <QString>

namespace Platform
{
// Full path of the process's executable.
PLATFORM_EXPORT QString ExecutablePath();
// File name of the executable without its folder (programs have no extension here: "Mirentol").
PLATFORM_EXPORT QString ExecutableFileName();
// File name of the executable without folder and extension.
PLATFORM_EXPORT QString ExecutableBaseName();
// Folder of the executable, with a trailing "/".
PLATFORM_EXPORT QString ExecutableFolder();
// Makes the process act as if it ran from another executable path (tests and embedding hosts);
// an empty path returns to the real one.
PLATFORM_EXPORT void OverrideExecutablePath(const QString& path);

// Name of the user the process runs as (its login name; the user id as text when the system
// knows no name for it).
PLATFORM_EXPORT QString UserName();

// Per-user folder for locks, sockets and other runtime files. MIRENTOL_RUNTIME_DIR moves it;
// otherwise $XDG_RUNTIME_DIR/mirentol or /tmp/mirentol-<uid>. Before anything in it is used the
// folder is created (mode 0700) and checked, once per process and path: it must be a folder, not a
// symbolic link, owned by the effective user and writable by nobody else (a folder of the user that
// others may only read and enter is closed to 0700). A folder that fails the check is refused:
// RuntimeFolder then answers an empty text, why (when given) says what is wrong, and the reason is
// written once to standard error.
PLATFORM_EXPORT QString RuntimeFolder();
PLATFORM_EXPORT QString RuntimeFolder(QString* why);
// Opens a file of the runtime folder by its name (no "/"), never through a symbolic link and
// close-on-exec; flags as for open(2) (O_CREAT creates it with mode 0600). The file must be a
// regular file of the effective user. The descriptor, or -1 with errno set (and why, when given,
// saying what failed) when the folder is refused or the file cannot be opened.
PLATFORM_EXPORT int OpenRuntimeFile(const QString& name, int flags, QString* why = nullptr);

// English name of the user's language in lower case ("german", "english", "swedish"), from
// LC_ALL, LC_MESSAGES or LANG; "english" when none is set or it is unknown.
PLATFORM_EXPORT QString UserLanguageName();

// Process id and current thread id as the system reports them.
PLATFORM_EXPORT int CurrentProcessId();
PLATFORM_EXPORT unsigned long CurrentThreadId();
// Milliseconds since the system started (monotonic).
PLATFORM_EXPORT uint64_t TickCount();
} // namespace Platform
