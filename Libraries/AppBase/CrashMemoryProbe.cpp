#include "CrashMemoryProbe.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Pieces never cross a page (the unit of readability) and fit into every pipe, so a write never
// waits for the read and either copies its whole piece or nothing.
constexpr uintptr_t kPiece = 4096;
} // namespace

CCrashMemoryProbe::~CCrashMemoryProbe()
{
    if (m_read >= 0)
    {
        ::close(m_read);
        ::close(m_write);
    }
}

bool CCrashMemoryProbe::Open()
{
    if (m_read >= 0)
        return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_read = fds[0];
    m_write = fds[1];
    return true;
}

size_t CCrashMemoryProbe::Read(void* out, uintptr_t address, size_t size) const
{
    if (m_read < 0)
        return 0;
    auto* target = static_cast<char*>(out);
    size_t done = 0;
    while (done < size)
    {
        const uintptr_t from = address + done;
        if (from < address) // wraps around the address space
            break;
        const uintptr_t toPageEnd = kPiece - (from & (kPiece - 1));
        const size_t chunk = size - done < toPageEnd ? size - done : static_cast<size_t>(toPageEnd);
        // The system copies the source itself: an unreadable page makes the write fail with EFAULT.
        const ssize_t n = ::write(m_write, reinterpret_cast<const void*>(from), chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size_t got = 0;
        while (got < static_cast<size_t>(n))
        {
            const ssize_t r = ::read(m_read, target + done + got, static_cast<size_t>(n) - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return done + got;
            got += static_cast<size_t>(r);
        }
        done += got;
        if (static_cast<size_t>(n) < chunk)
            break;
    }
    return done;
}
