// The report text buffer of the crash report: one fixed buffer of 8192 bytes that every piece of
// the report is formatted into (at most 1023 characters a piece) and that goes to the report file
// once more than 7168 characters are pending. No heap, no locks: it runs inside a signal handler.
#pragma once

#include <cstddef>

class CCrashTextBuffer
{
public:
    static constexpr size_t kSize = 8192;
    static constexpr size_t kFlushAbove = 7168;
    static constexpr size_t kPieceMax = 1024; // with its terminator

    // Starts a report into a file descriptor; nothing is pending afterwards.
    void Attach(int fd);
    // Formats one piece at the end of the pending text (see CrashFormat.h for the conversions).
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes the pending text (nothing when none is pending). False when the file refused it.
    bool Flush();
    size_t Pending() const { return m_count; }

private:
    int m_fd = -1;
    size_t m_count = 0;
    char m_text[kSize];
};

// Writes all of size bytes to fd, going on after interruptions; false when the file refuses.
bool CrashWriteAll(int fd, const char* data, size_t size);
