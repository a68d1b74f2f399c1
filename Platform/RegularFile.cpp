#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
bool ReadRegularFile(const QString& path, QByteArray& data, QString* why, qint64 maxBytes, int* error)
{
    data.clear();
    const auto fail = [&](int number, const QString& text) {
        if (why)
            *why = text;
        if (error)
            *error = number;
        return false;
    };
    const auto systemText = [](int number) { return QString::fromLocal8Bit(std::strerror(number)); };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        const int number = errno;
        return fail(number, number == ENOENT ? QStringLiteral("does not exist")
                                             : QStringLiteral("cannot be opened: %1").arg(systemText(number)));
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0)
    {
        const int number = errno;
        ::close(fd);
        return fail(number, QStringLiteral("cannot be examined: %1").arg(systemText(number)));
    }
    if (!S_ISREG(info.st_mode))
    {
        ::close(fd);
        return fail(EINVAL, QStringLiteral("is not a regular file"));
    }
    QByteArray content;
    content.reserve(maxBytes < 0 ? static_cast<qint64>(info.st_size) : std::min<qint64>(maxBytes, info.st_size));
    char buffer[64 * 1024];
    while (maxBytes < 0 || content.size() < maxBytes)
    {
        const qint64 room = maxBytes < 0 ? qint64(sizeof buffer) : std::min<qint64>(sizeof buffer, maxBytes - content.size());
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            const int number = errno;
            ::close(fd);
            return fail(number, QStringLiteral("cannot be read: %1").arg(systemText(number)));
        }
        if (n == 0)
            break;
        content.append(buffer, n);
    }
    ::close(fd);
    data = content;
    return true;
}
} // namespace Platform
