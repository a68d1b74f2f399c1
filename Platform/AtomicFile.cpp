#include "AtomicFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteNewPrivateFile(const QString& path, const QByteArray& data, QString* error, bool* exists)
{
    const QByteArray name = QFile::encodeName(path);
    if (exists)
        *exists = false;
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
    {
        if (exists)
            *exists = errno == EEXIST;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    qint64 written = 0;
    while (written < data.size())
    {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // A short write without an error is a full disk.
    const bool complete = written == data.size() && ::fsync(fd) == 0;
    const int savedErrno = written == data.size() ? errno : (errno != 0 ? errno : ENOSPC);
    ::close(fd);
    if (complete)
        return true;
    ::unlink(name.constData());
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(savedErrno));
    return false;
}
} // namespace Platform
