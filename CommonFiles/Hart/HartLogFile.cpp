/*
 * Appends UTF-8 lines to a log file that several writers can share, and moves the file aside when
 * the next line would exceed the size limit. Under the named mutex, each write first checks that
 * the open descriptor still belongs to the path, reopens it if not, and only then rotates and
 * writes.
 */
#include "HartLogFile.h"

#include "ProgramInfo.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// True when the open file fd is still the one under the path; own receives its status.
bool StillTheFile(int fd, const QString& path, struct stat& own)
{
    struct stat named{};
    if (::fstat(fd, &own) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    return own.st_dev == named.st_dev && own.st_ino == named.st_ino;
}
} // namespace

QString CHartLogFile::DefaultPath() { return Platform::ExecutableFolder() + QStringLiteral("Hart.log"); }

CHartLogFile::CHartLogFile(const QString& path, int64_t maxSize)
    : m_path(path), m_maxSize(maxSize), m_mutex(QStringLiteral("HartLogFile_Access"))
{
    Open();
}

CHartLogFile::~CHartLogFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CHartLogFile::Open()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void CHartLogFile::WriteLine(const QString& line)
{
    if (m_fd < 0)
        return;
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    // Without the mutex the line is dropped, so logging cannot block its caller indefinitely.
    Platform::CNamedMutexLock lock(m_mutex, 1000);
    if (!lock.IsLocked())
        return;
    // Another writer may have moved the file aside: follow the name.
    struct stat st{};
    if (!StillTheFile(m_fd, m_path, st))
    {
        Open();
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            st = {};
    }
    // With a limit of 1000, a 990-byte file and a 20-byte line rotate; a 10-byte line still fits.
    // An empty file is not rotated, so an oversized line is still written.
    if (m_maxSize > 0 && st.st_size > 0 && st.st_size + bytes.size() > m_maxSize)
    {
        const QString old = m_path + QStringLiteral(".1");
        ::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(old).constData());
        Open();
    }
    if (m_fd < 0)
        return;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    // write may take only part of the bytes, so the rest is sent again.
    while (left > 0)
    {
        const ssize_t n = ::write(m_fd, p, static_cast<size_t>(left));
        if (n <= 0)
            break;
        p += n;
        left -= n;
    }
}
