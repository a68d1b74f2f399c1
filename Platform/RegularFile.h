// Reading files whose names come from settings, data links or operators. Only a regular file is
// read, and it is opened without blocking: a pipe, a device or a socket named in its place is
// refused at once instead of holding the program up for ever.
#pragma once

#include "PlatformExport.h"

#include <QByteArray>
#include <QString>

namespace Platform
{
// Reads the file (at most maxBytes bytes from its start; negative: all of it) into data. False when
// it is missing, cannot be opened or read, or is not a regular file: why (when given) then says
// why without naming the file ("does not exist", "is not a regular file", "cannot be read:
// <system's text>"), and error (when given) gets the system's error number (ENOENT for a missing
// file, EINVAL for one that is not a regular file).
PLATFORM_EXPORT bool ReadRegularFile(const QString& path, QByteArray& data, QString* why = nullptr,
                                     qint64 maxBytes = -1, int* error = nullptr);
} // namespace Platform
