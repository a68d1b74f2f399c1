// The installed font files, listed as the system's font table lists them: one value per font file
// whose name is the font's full name followed by its format in parentheses ("Liberation Sans Bold
// (TrueType)") and whose data is the file's name without its folder. The list comes from fontconfig.
#pragma once

#include "PlatformExport.h"

#include <QList>
#include <QString>

namespace Platform
{
struct FontFileValue
{
    QString name; // "<full name> (TrueType)" or "<full name> (OpenType)"
    QString data; // file name without folder
};

// TrueType and OpenType fonts in the order of their file paths; empty when fontconfig cannot list
// any.
PLATFORM_EXPORT QList<FontFileValue> InstalledFontFileValues();
} // namespace Platform
