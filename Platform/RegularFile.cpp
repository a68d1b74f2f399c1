/*
 * Opens, checks and reads files through POSIX descriptors, and resolves file names against a
 * folder. The reading functions take their descriptor from the first OpenRegularFile, which
 * examines the open descriptor and not the path, so a path replaced meanwhile cannot change what
 * was checked. ReadOpenedFile then owns the descriptor and closes it on success and failure alike.
 * The two path functions open nothing: one works on the text of the path, the other also asks the
 * file system where links lead.
 */
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
namespace
{
bool Fail(QString* why, int* error, int number, const QString& text)
{
    if (why)
        *why = text;
    if (error)
        *error = number;
    return false;
}

QString SystemText(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

// Reads the opened file from its start, at most maxBytes bytes (negative: to its end), and closes it.
bool ReadOpenedFile(int fd, qint64 maxBytes, qint64 size, QByteArray& data, QString* why, int* error)
{
    QByteArray content;
    // The size is only a hint for the allocation. The loop reads to the end of the file, so one
    // that has grown, or reports size 0 yet has content as under /proc, is still read.
    content.reserve(maxBytes < 0 ? size : std::min<qint64>(maxBytes, size));
    char buffer[64 * 1024];
    while (maxBytes < 0 || content.size() < maxBytes)
    {
        // With maxBytes 100000, a full first read takes 65536 bytes and the next asks for at most
        // 34464, so content never exceeds the maximum.
        const qint64 room = maxBytes < 0 ? qint64(sizeof buffer) : std::min<qint64>(sizeof buffer, maxBytes - content.size());
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            // Kept before close, which may change errno.
            const int number = errno;
            ::close(fd);
            return Fail(why, error, number, QStringLiteral("cannot be read: %1").arg(SystemText(number)));
        }
        if (n == 0)
            break;
        content.append(buffer, n);
    }
    ::close(fd);
    // Assigned only after a complete read, so a failure midway hands out no partial content.
    data = content;
    return true;
}
} // namespace

int OpenRegularFile(const QString& path, QString* why, int* error, RegularFileStatus* status)
{
    // Without O_NONBLOCK, opening a pipe waits for a writer for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        const int number = errno;
        Fail(why, error, number,
             number == ENOENT ? QStringLiteral("does not exist")
                              : QStringLiteral("cannot be opened: %1").arg(SystemText(number)));
        return -1;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0)
    {
        const int number = errno;
        ::close(fd);
        Fail(why, error, number, QStringLiteral("cannot be examined: %1").arg(SystemText(number)));
        return -1;
    }
    if (!S_ISREG(info.st_mode))
    {
        ::close(fd);
        Fail(why, error, EINVAL, QStringLiteral("is not a regular file"));
        return -1;
    }
    // A regular file reads alike either way; callers that stream it get plain blocking reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (status)
    {
        status->size = info.st_size;
        status->owner = info.st_uid;
        // Drops the file type bits: 0100644 becomes 0644.
        status->mode = info.st_mode & 07777;
    }
    return fd;
}

bool OpenRegularFile(QFile& file, const QString& path, QString* why, int* error)
{
    const int fd = OpenRegularFile(path, why, error);
    if (fd < 0)
        return false;
    // On success file owns the descriptor; on failure it is still ours to close.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return Fail(why, error, EIO, QStringLiteral("cannot be read: %1").arg(file.errorString()));
}

bool ReadRegularFile(const QString& path, QByteArray& data, QString* why, qint64 maxBytes, int* error)
{
    data.clear();
    RegularFileStatus status;
    const int fd = OpenRegularFile(path, why, error, &status);
    return fd >= 0 && ReadOpenedFile(fd, maxBytes, status.size, data, why, error);
}

bool ReadWholeRegularFile(const QString& path, qint64 limit, QByteArray& data, QString* why, int* error,
                          RegularFileStatus* status)
{
    data.clear();
    RegularFileStatus found;
    const int fd = OpenRegularFile(path, why, error, &found);
    if (fd < 0)
        return false;
    // The file may grow while it is read: one byte beyond the limit tells.
    if (found.size > limit)
        ::close(fd);
    else if (!ReadOpenedFile(fd, limit + 1, found.size, data, why, error))
        return false;
    // With limit 10, a file of 8 bytes that grows to 20 passes the first check, is read up to 11
    // bytes and is refused here.
    if (found.size > limit || data.size() > limit)
    {
        data.clear();
        return Fail(why, error, EFBIG, QStringLiteral("is larger than %1 bytes").arg(limit));
    }
    found.size = data.size();
    if (status)
        *status = found;
    return true;
}

QString PathInsideFolder(const QString& name, const QString& folder)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || drive.match(relative).hasMatch())
        return QString();
    const QDir base(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QString root = QDir::cleanPath(base.absolutePath());
    const QString path = QDir::cleanPath(base.absoluteFilePath(relative));
    // The closing slash keeps siblings out: under /a/b, the name "../bc/x" gives /a/bc/x, which
    // starts with /a/b but not with /a/b/.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix) ? path : QString();
}

QString RealPathInsideFolder(const QString& name, const QString& folder)
{
    const QString path = PathInsideFolder(name, folder);
    if (path.isEmpty())
        return path;
    const QString real = QFileInfo(path).canonicalFilePath();
    // An empty result means the target does not exist. A dangling link is refused, as its
    // destination cannot be compared.
    if (real.isEmpty())
        return QFileInfo(path).isSymLink() ? QString() : path;
    const QString root = QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).canonicalFilePath();
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // An empty root would make the prefix "/", which every absolute path matches, so it is ruled
    // out first.
    return !root.isEmpty() && real.startsWith(prefix) ? real : QString();
}
} // namespace Platform
