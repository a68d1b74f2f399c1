// File versions. Every deliverable carries its four-part version (major, minor, build, revision) in
// an ELF note that the build embeds (section ".note.mirentol.version", written by
// mirentol_version_header); this reads it back from any file, the running executable included.
#pragma once

#include "PlatformExport.h"

#include <QString>

#include <cstdint>

namespace Platform
{
struct FileVersionParts
{
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
    uint16_t revision = 0;
};

// Reads the version note of an ELF file; false (and 0.0.0.0) when the file is missing, is not an
// ELF file or carries no version note.
PLATFORM_EXPORT bool ReadFileVersionParts(const QString& path, FileVersionParts& parts);

// The version of the process's executable (read once per executable path; 0.0.0.0 without note).
PLATFORM_EXPORT FileVersionParts ExecutableVersion();
} // namespace Platform
