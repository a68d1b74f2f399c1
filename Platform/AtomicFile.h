// Writing a whole file so that readers see either the old or the new content, never a mix or a
// truncated file: temporary file in the same folder, synced, then renamed over the old one. And
// creating a new file that never takes the place of anything already there.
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

// Creates the file with the data, never in place of anything at its path (a file, a folder, a
// link, whoever made it): the data is written and synced under no name (or a hidden one) first,
// and the file shows under its name only whole. False when it was not created: *taken (when
// given) then says whether the name was taken already, *error why.
PLATFORM_EXPORT bool CreateFileWhole(const QString& path, const QByteArray& data, QString* error = nullptr,
                                     bool* taken = nullptr);
} // namespace Platform
