// Writing a whole file so that readers see either the old or the new content, never a mix or a
// truncated file: temporary file in the same folder, synced, then renamed over the old one. And
// writing a new private file, which replaces nothing.
#pragma once

#include "PlatformExport.h"

#include <QByteArray>
#include <QString>

namespace Platform
{
// Replaces the file with the data. False when it could not be written completely; the old file
// then stays as it was, the reason goes to *error and whether the file could not even be opened
// (rather than written) to *openFailed, when given.
PLATFORM_EXPORT bool WriteFileAtomically(const QString& path, const QByteArray& data,
                                         QString* error = nullptr, bool* openFailed = nullptr);

// Writes the data into a new file that only its owner can read and write, from its creation on: a
// file (or link) of that name already there is never replaced nor followed. False when it could not
// be made or written whole (then it is gone again), with the reason in *error and whether the
// name was taken already in *exists, when given.
PLATFORM_EXPORT bool WriteNewPrivateFile(const QString& path, const QByteArray& data,
                                         QString* error = nullptr, bool* exists = nullptr);
} // namespace Platform
