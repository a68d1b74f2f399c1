// A named mutex for hot paths: the same name is one lock for every thread of every process of the
// user, like CNamedMutex, but taking and releasing it costs no system call while nobody else holds
// it. It is a robust, process-shared, recursive mutex in a small shared file of the runtime folder;
// a holder that dies leaves it "abandoned" to the next taker instead of taken for ever.
#pragma once

#include "PlatformExport.h"

#include <QString>

#include <memory>

namespace Platform
{
class PLATFORM_EXPORT CProcessSharedMutex
{
public:
    enum class LockResult
    {
        Locked,
        TimedOut,
        // The previous holder died holding it: the mutex is repaired and released again, and the
        // caller does not own it (what it guarded may be half done).
        Abandoned,
        Failed
    };

    explicit CProcessSharedMutex(const QString& name);
    ~CProcessSharedMutex();
    CProcessSharedMutex(const CProcessSharedMutex&) = delete;
    CProcessSharedMutex& operator=(const CProcessSharedMutex&) = delete;

    // False when the shared file could not be created or mapped (every Lock then fails).
    bool IsValid() const;
    const QString& Name() const { return m_name; }

    // Waits at most timeoutMs (negative: without limit). The owning thread may take it again.
    LockResult Lock(int timeoutMs);
    void Unlock();

    // The shared file, and its name in the runtime folder (opened there as the named mutex's lock
    // file is, never through a symbolic link).
    static QString SharedFilePath(const QString& name);
    static QString SharedFileName(const QString& name);

private:
    QString m_name;
    // One mapping per name and process, shared by every object of that name.
    std::shared_ptr<struct SharedMapping> m_mapping;
};
} // namespace Platform
