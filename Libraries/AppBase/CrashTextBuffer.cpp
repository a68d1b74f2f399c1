/*
 * Gathers formatted pieces in one fixed buffer and passes them to a descriptor in larger blocks,
 * repeating short or interrupted writes until all bytes are out.
 */
#include "CrashTextBuffer.h"

#include "CrashFormat.h"

#include <cerrno>
#include <cstdarg>
#include <unistd.h>

bool CrashWriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void CCrashTextBuffer::Attach(int fd)
{
    m_fd = fd;
    m_count = 0;
}

void CCrashTextBuffer::Print(const char* format, ...)
{
    // Leaves at most 7168 characters pending, so a full piece still fits: 7168 + 1024 = 8192.
    if (m_count > kFlushAbove)
        Flush();
    va_list args;
    va_start(args, format);
    m_count += CrashFormatV(m_text + m_count, kPieceMax, format, args);
    va_end(args);
}

bool CCrashTextBuffer::Flush()
{
    bool written = true;
    if (m_count > 0 && m_fd >= 0)
        written = CrashWriteAll(m_fd, m_text, m_count);
    // Emptied even after a failed write, so later pieces always find room.
    m_count = 0;
    return written;
}
