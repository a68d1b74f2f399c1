// A system-wide named mutex: the same name is one lock for every thread of every process of the user.
// Across processes it is an flock on a lock file in the runtime folder, so a holder that crashes
// never leaves it taken. Like a Windows mutex it is owned by a thread and may be taken again by the
// owning thread (each Lock needs its Unlock). The lock file is opened in the checked runtime folder
// (RuntimeFolder) and never through a symbolic link; while that folder is refused the mutex is not
// valid.
#pragma once

#include "PlatformExport.h"

#include <QString>

#include <memory>

namespace Platform
{
class PLATFORM_EXPORT CNamedMutex
{
public:
    static constexpr int Infinite = -1;

    explicit CNamedMutex(const QString& name);
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // False when the lock file could not be created (every Lock then fails).
    bool IsValid() const;
    const QString& Name() const { return m_name; }

    // Waits at most timeoutMs (Infinite: without limit); true when the calling thread now owns it.
    bool Lock(int timeoutMs = Infinite);
    // Releases one level of ownership; false when the calling thread does not own it.
    bool Unlock();

    // The file that carries the lock across processes, and its name in the runtime folder.
    static QString LockFilePath(const QString& name);
    static QString LockFileName(const QString& name);

private:
    QString m_name;
    std::shared_ptr<struct NamedMutexState> m_state;
};

// Holds a named mutex for a scope.
class PLATFORM_EXPORT CNamedMutexLock
{
public:
    CNamedMutexLock(CNamedMutex& mutex, int timeoutMs) : m_mutex(mutex), m_locked(mutex.Lock(timeoutMs)) {}
    ~CNamedMutexLock()
    {
        if (m_locked)
            m_mutex.Unlock();
    }
    CNamedMutexLock(const CNamedMutexLock&) = delete;
    CNamedMutexLock& operator=(const CNamedMutexLock&) = delete;
    bool IsLocked() const { return m_locked; }

private:
    CNamedMutex& m_mutex;
    bool m_locked;
};
} // namespace Platform
