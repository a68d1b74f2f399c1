/*
 * Gives threads and processes one lock per name in two stages. A thread first claims the
 * in-process owner of the name, waiting on a condition variable, and then polls flock on the lock
 * file; one deadline covers both. Unlock gives the two back in reverse order. The first stage is
 * needed because the threads of a process share one descriptor, on which flock would succeed for
 * each of them.
 */
#include "NamedMutex.h"

#include "ProgramInfo.h"
#include "SharedByName.h"

#include <QCryptographicHash>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform
{
// Shared by every CNamedMutex of one name in this process: the in-process owner and the lock file.
struct NamedMutexState
{
    std::mutex guard;
    std::condition_variable released;
    std::thread::id owner;
    int count = 0;
    int fd = -1;

    ~NamedMutexState()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace
{
std::shared_ptr<NamedMutexState> StateFor(const QString& name)
{
    // Never deleted: mutexes may still be built and destroyed during process end.
    static auto* const states = new CSharedByName<NamedMutexState>();
    return states->Get(name, [&name] {
        auto state = std::make_shared<NamedMutexState>();
        state->fd = OpenRuntimeFile(CNamedMutex::LockFileName(name), O_RDWR | O_CREAT);
        return state;
    });
}
} // namespace

QString CNamedMutex::LockFilePath(const QString& name) { return RuntimeFolder() + QLatin1Char('/') + LockFileName(name); }

QString CNamedMutex::LockFileName(const QString& name)
{
    // A slash becomes an underscore, so the result stays a single file name: "a/b" gives
    // "mutex-a_b-", 16 hex digits of the hash and ".lock".
    QString safe;
    for (QChar c : name)
        safe += (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'))
                    ? c
                    : QLatin1Char('_');
    // Names that differ only in replaced characters must stay distinct. The hash must be the same
    // in every process (qHash is seeded per process).
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("mutex-") + safe + QLatin1Char('-') + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

CNamedMutex::CNamedMutex(const QString& name) : m_name(name), m_state(StateFor(name)) {}

CNamedMutex::~CNamedMutex() = default;

bool CNamedMutex::IsValid() const { return m_state && m_state->fd >= 0; }

bool CNamedMutex::Lock(int timeoutMs)
{
    if (!IsValid())
        return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const std::thread::id me = std::this_thread::get_id();

    std::unique_lock<std::mutex> lock(m_state->guard);
    if (m_state->owner == me)
    {
        // The file lock is already held, so just the depth grows, from 1 to 2 on a second Lock.
        ++m_state->count;
        return true;
    }
    auto isFree = [this] { return m_state->owner == std::thread::id(); };
    if (timeoutMs < 0)
        m_state->released.wait(lock, isFree);
    else if (!m_state->released.wait_until(lock, deadline, isFree))
        return false;
    m_state->owner = me; // claimed inside the process; now across processes
    // Polling happens without the guard, so that other threads can still time out; they see the
    // owner set and stay away from flock.
    lock.unlock();

    auto sleep = std::chrono::microseconds(200);
    for (;;)
    {
        if (::flock(m_state->fd, LOCK_EX | LOCK_NB) == 0)
        {
            lock.lock();
            m_state->count = 1;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        // Tested after the attempt, so a timeout of 0 still tries the file once.
        if (timeoutMs >= 0 && Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(sleep);
        // The pauses run 200, 400, 800, 1600, 3200 and then 5000 microseconds.
        sleep = std::min(sleep * 2, std::chrono::microseconds(5000));
    }
    // Without handing the claim back, this process's other threads would wait for an owner that
    // never got the file lock.
    lock.lock();
    m_state->owner = std::thread::id();
    m_state->released.notify_one();
    return false;
}

bool CNamedMutex::Unlock()
{
    if (!IsValid())
        return false;
    std::lock_guard<std::mutex> lock(m_state->guard);
    if (m_state->owner != std::this_thread::get_id())
        return false;
    // Inner levels end here. The last one drops the file lock under the guard, before another
    // thread can claim the shared descriptor and lose its lock to a late LOCK_UN.
    if (--m_state->count > 0)
        return true;
    ::flock(m_state->fd, LOCK_UN);
    m_state->owner = std::thread::id();
    m_state->released.notify_one();
    return true;
}
} // namespace Platform
