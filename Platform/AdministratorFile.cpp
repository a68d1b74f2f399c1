#include "AdministratorFile.h"

#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace Platform
{
namespace
{
QString SystemText(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

// A folder on the way to the file: root's, and closed to others (or sticky).
bool IsAdministratorFolder(const QByteArray& folder, QString& why, int& number)
{
    struct stat info{};
    if (::lstat(folder.constData(), &info) != 0)
    {
        number = errno;
        why = QStringLiteral("its folder %1 cannot be examined: %2").arg(QFile::decodeName(folder), SystemText(number));
        return false;
    }
    number = EPERM;
    if (S_ISLNK(info.st_mode))
        why = QStringLiteral("its folder %1 is a symbolic link").arg(QFile::decodeName(folder));
    else if (!S_ISDIR(info.st_mode))
        why = QStringLiteral("%1 on its path is not a folder").arg(QFile::decodeName(folder));
    else if (info.st_uid != 0)
        why = QStringLiteral("its folder %1 does not belong to root").arg(QFile::decodeName(folder));
    else if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX))
        why = QStringLiteral("others may change its folder %1").arg(QFile::decodeName(folder));
    else
        return true;
    return false;
}
} // namespace

bool ReadAdministratorFile(const QString& path, QByteArray& data, QString* why, qint64 maxBytes, int* error)
{
    data.clear();
    const auto fail = [&](int number, const QString& text) {
        if (why)
            *why = text;
        if (error)
            *error = number;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    if (!name.startsWith('/'))
        return fail(EINVAL, QStringLiteral("is not named by an absolute path"));
    // The folders from the root down: none may be a link or open to anybody but root. Then nobody
    // but root can put another file in the checked one's place before it is read.
    for (qsizetype slash = 0; slash >= 0; slash = name.indexOf('/', slash + 1))
    {
        QString reason;
        int number = 0;
        if (!IsAdministratorFolder(slash == 0 ? QByteArray("/") : name.left(slash), reason, number))
            return fail(number, reason);
    }
    struct stat info{};
    if (::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode))
        return fail(EPERM, QStringLiteral("is a symbolic link"));
    // Owner and mode are checked on the very file whose bytes are read.
    QByteArray content;
    QString reason;
    int number = 0;
    RegularFileStatus status;
    if (!ReadWholeRegularFile(path, maxBytes, content, &reason, &number, &status))
        return fail(number, reason);
    if (status.owner != 0)
        return fail(EPERM, QStringLiteral("does not belong to root"));
    if (status.mode & (S_IWGRP | S_IWOTH))
        return fail(EPERM, QStringLiteral("may be written by others than root"));
    data = content;
    return true;
}
} // namespace Platform
