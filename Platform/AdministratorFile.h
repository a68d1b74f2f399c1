// Reading a file that only the machine's administrator can have written. Settings that grant
// rights (the passwords of the access levels) come only from such a file: one the operator could
// write would let the operator grant the rights to himself.
#pragma once

#include "PlatformExport.h"

#include <QByteArray>
#include <QString>

namespace Platform
{
// Reads the file (of at most maxBytes bytes) when only root can have written it: an absolute path
// without symbolic links, a regular file owned by root that neither its group nor others may
// write, in folders owned by root that neither group nor others may write unless they are sticky
// (as /tmp: others may add files there, but not replace root's). False otherwise: why (when given)
// says why without naming the file, and error (when given) gets ENOENT for a missing file, EPERM
// for one that others could have written, or the system's error number.
PLATFORM_EXPORT bool ReadAdministratorFile(const QString& path, QByteArray& data, QString* why = nullptr,
                                           qint64 maxBytes = 64 * 1024, int* error = nullptr);
} // namespace Platform
