#include "AtomicFile.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

namespace
{
QString ErrnoText(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

// Writes the whole data and syncs it; false with errno set when it could not.
bool WriteWhole(int fd, const QByteArray& data)
{
    qint64 written = 0;
    while (written < data.size())
    {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
        {
            errno = EIO;
            return false;
        }
        written += n;
    }
    return ::fsync(fd) == 0;
}

// One attempt to create the file whole: written under no name (anonymous, where the file system
// has such files: nothing is left behind by a process that ends in the middle) or under a hidden
// name of its own beside the target, then linked to its name, which a link never takes from what
// is there. 0, or the errno of the step that failed.
int CreateOnce(const QByteArray& folder, const QByteArray& name, const QByteArray& target, const QByteArray& data,
               bool anonymous, mode_t mode)
{
    QByteArray hidden;
    int fd = -1;
    if (anonymous)
    {
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    }
    else
    {
        const QByteArray stem =
            folder + "/." + name + ".new-" + QByteArray::number(static_cast<qint64>(::getpid())) + '-';
        for (int n = 0; n < 100; ++n)
        {
            hidden = stem + QByteArray::number(n);
            fd = ::open(hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (fd >= 0 || errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return errno;
    int failure = 0;
    if (!WriteWhole(fd, data))
    {
        failure = errno;
    }
    else
    {
        int linked = -1;
        if (anonymous)
        {
            char self[64];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
            linked = ::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
        }
        else
        {
            linked = ::link(hidden.constData(), target.constData());
            // A file system without links: a rename that replaces nothing.
            if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP))
                linked = ::renameat2(AT_FDCWD, hidden.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        }
        if (linked != 0)
            failure = errno;
    }
    ::close(fd);
    if (!hidden.isEmpty())
        ::unlink(hidden.constData());
    return failure;
}
} // namespace

bool CreateFileWhole(const QString& path, const QByteArray& data, QString* error, bool* taken, bool ownerOnly)
{
    const mode_t mode = ownerOnly ? 0600 : 0666;
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    int failure = CreateOnce(folder, name, target, data, true, mode);
    // A file system without unnamed files, or a system without /proc to name one by: under a
    // hidden name.
    if (failure != 0 && failure != EEXIST)
        failure = CreateOnce(folder, name, target, data, false, mode);
    if (taken)
        *taken = failure == EEXIST;
    if (failure == 0)
    {
        // The folder's entry is made durable too.
        if (const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0)
        {
            (void)::fsync(fd);
            ::close(fd);
        }
        return true;
    }
    if (error)
        *error = failure == EEXIST ? QStringLiteral("a file of that name is there already") : ErrnoText(failure);
    return false;
}

bool KeepInFileOfItsOwn(const QString& path, const QByteArray& data, int most, bool sameIsKept, QString& kept,
                        bool* written, QString* error)
{
    if (written)
        *written = false;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype cut = dot > slash + 1 ? dot : path.size();
    QString why;
    kept = path;
    for (int n = 1; n <= most; ++n)
    {
        const QString candidate = n == 1 ? path : path.left(cut) + QStringLiteral("_%1").arg(n) + path.mid(cut);
        kept = candidate;
        bool taken = false;
        if (CreateFileWhole(candidate, data, &why, &taken))
        {
            if (written)
                *written = true;
            return true;
        }
        if (!taken)
            break;
        QByteArray there;
        if (sameIsKept && !QFileInfo(candidate).isSymLink() && ReadWholeRegularFile(candidate, data.size(), there) &&
            there == data)
            return true;
    }
    if (error)
        *error = why;
    return false;
}
} // namespace Platform
