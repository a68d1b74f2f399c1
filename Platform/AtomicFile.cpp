#include "AtomicFile.h"

#include <QSaveFile>

namespace Platform
{
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error, bool* openFailed)
{
    QSaveFile file(path);
    QString reason;
    // Unbuffered, so that a short write (disk full, size limit) shows in the count written: through
    // the buffer it would go unnoticed and the truncated file be committed.
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (openFailed)
        *openFailed = !opened;
    if (!opened)
        reason = file.errorString();
    else if (file.write(data) != data.size())
        reason = file.error() != QFileDevice::NoError
                     ? file.errorString()
                     : QStringLiteral("the file could not be written completely");
    else if (!file.commit())
        reason = file.errorString();
    else
        return true;
    file.cancelWriting();
    if (error)
        *error = reason;
    return false;
}
} // namespace Platform
