// "Hart.log", the HART transaction log in the program folder. The host and several modules append
// to the same file: every line is written whole under the system-wide named mutex
// "HartLogFile_Access", and the file is capped: a line that would take it past the limit first
// moves it to "Hart.log.1" (replacing an older one) and starts a new file.
#pragma once

#include "NamedMutex.h"
#include "WinTypes.h"

#include <QString>

#include <cstdint>

class CHartLogFile
{
public:
    static constexpr int64_t DefaultMaxSize = 4 * 1024 * 1024;

    // Path of "Hart.log" in the program folder.
    static QString DefaultPath();

    explicit CHartLogFile(const QString& path = DefaultPath(), int64_t maxSize = DefaultMaxSize);
    ~CHartLogFile();
    CHartLogFile(const CHartLogFile&) = delete;
    CHartLogFile& operator=(const CHartLogFile&) = delete;

    BOOL IsOpen() const { return m_fd >= 0; }
    const QString& Path() const { return m_path; }
    void SetMaxSize(int64_t bytes) { m_maxSize = bytes; }
    int64_t MaxSize() const { return m_maxSize; }

    // Appends the line and a line feed and flushes; nothing when the file is not open.
    void WriteLine(const QString& line);

private:
    void Open();

    QString m_path;
    int64_t m_maxSize;
    int m_fd = -1;
    Platform::CNamedMutex m_mutex;
};
