// Reads of the failing thread's memory that cannot fault: the bytes go through a pipe, so an
// unreadable address makes the system call fail instead of raising a second signal inside the
// crash handler. The pipe is made once, at installation.
#pragma once

#include <cstddef>
#include <cstdint>

class CCrashMemoryProbe
{
public:
    CCrashMemoryProbe() = default;
    ~CCrashMemoryProbe();
    CCrashMemoryProbe(const CCrashMemoryProbe&) = delete;
    CCrashMemoryProbe& operator=(const CCrashMemoryProbe&) = delete;

    // Creates the pipe; false when the system refuses (every read then reads nothing).
    bool Open();
    bool IsOpen() const { return m_read >= 0; }

    // Copies the readable bytes from address on into out, stopping at the first byte that cannot
    // be read. Returns how many bytes were copied.
    size_t Read(void* out, uintptr_t address, size_t size) const;
    // True when all size bytes could be read.
    bool ReadAll(void* out, uintptr_t address, size_t size) const { return Read(out, address, size) == size; }

private:
    int m_read = -1;
    int m_write = -1;
};
