// The desktop's program for a kind of file: what opening a file of that extension starts. Read from
// the desktop's associations (the "[Default Applications]" of the mimeapps.list files in the
// configuration and data folders, first the user's, then the system's) and the program's desktop
// entry ("Exec=", without its field codes).
#pragma once

#include "PlatformExport.h"

#include <QString>
#include <QStringList>

namespace Platform
{
// The program and the arguments that come before the file; empty when the desktop has no program
// for the extension (".pdf", any case).
PLATFORM_EXPORT QStringList FindAssociatedProgram(const QString& extension);
} // namespace Platform
