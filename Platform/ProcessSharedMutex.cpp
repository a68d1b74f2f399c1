#include "ProcessSharedMutex.h"

#include "NamedMutex.h"
#include "ProgramInfo.h"
#include "SharedByName.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
struct SharedState
{
    uint64_t magic;
    pthread_mutex_t mutex;
};

namespace
{
// Marks a state initialised by this layout of the mutex.
constexpr uint64_t kMagic = 0x4d49524d55540000ull | sizeof(pthread_mutex_t);

bool InitialiseMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    const bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                    pthread_mutex_init(mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}
} // namespace

QString CProcessSharedMutex::SharedFilePath(const QString& name)
{
    return RuntimeFolder() + QLatin1Char('/') + SharedFileName(name);
}

QString CProcessSharedMutex::SharedFileName(const QString& name)
{
    // Beside the lock file of the named mutex of the same name. The state of a mutex does not
    // survive a restart of the machine (a holder of the last boot would block it for ever), so the
    // file name carries the boot's id.
    static const QString boot = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed().left(8)) : QString();
    }();
    return CNamedMutex::LockFileName(name) + QLatin1Char('.') + boot + QStringLiteral(".shared");
}

struct SharedMapping
{
    SharedState* state = nullptr;
    ~SharedMapping()
    {
        if (state)
            ::munmap(state, sizeof(SharedState));
    }
};

namespace
{
SharedState* MapSharedState(const QString& name)
{
    const int fd = OpenRuntimeFile(CProcessSharedMutex::SharedFileName(name), O_RDWR | O_CREAT);
    if (fd < 0)
        return nullptr;
    // The first process to come initialises the mutex; the file lock keeps others out meanwhile.
    SharedState* mapped = nullptr;
    struct stat st{};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 &&
        (st.st_size >= off_t(sizeof(SharedState)) || ::ftruncate(fd, sizeof(SharedState)) == 0))
    {
        void* p = ::mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED)
        {
            auto* state = static_cast<SharedState*>(p);
            if (state->magic == kMagic || (InitialiseMutex(&state->mutex) && (state->magic = kMagic)))
                mapped = state;
            else
                ::munmap(p, sizeof(SharedState));
        }
    }
    ::flock(fd, LOCK_UN);
    ::close(fd); // the mapping stays
    return mapped;
}

std::shared_ptr<SharedMapping> MappingFor(const QString& name)
{
    // Never deleted: mutexes may still be built and destroyed during process end.
    static auto* const mappings = new CSharedByName<SharedMapping>();
    return mappings->Get(name, [&name] {
        auto mapping = std::make_shared<SharedMapping>();
        mapping->state = MapSharedState(name);
        return mapping;
    });
}
} // namespace

CProcessSharedMutex::CProcessSharedMutex(const QString& name) : m_name(name), m_mapping(MappingFor(name)) {}

CProcessSharedMutex::~CProcessSharedMutex() = default;

bool CProcessSharedMutex::IsValid() const { return m_mapping->state != nullptr; }

CProcessSharedMutex::LockResult CProcessSharedMutex::Lock(int timeoutMs)
{
    SharedState* shared = m_mapping->state;
    if (!shared)
        return LockResult::Failed;
    int rc = pthread_mutex_trylock(&shared->mutex);
    if (rc == EBUSY)
    {
        if (timeoutMs < 0)
            rc = pthread_mutex_lock(&shared->mutex);
        else
        {
            timespec deadline{};
            ::clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += timeoutMs / 1000;
            deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
            if (deadline.tv_nsec >= 1000000000L)
            {
                ++deadline.tv_sec;
                deadline.tv_nsec -= 1000000000L;
            }
            rc = pthread_mutex_clocklock(&shared->mutex, CLOCK_MONOTONIC, &deadline);
        }
    }
    switch (rc)
    {
    case 0:
        return LockResult::Locked;
    case ETIMEDOUT:
        return LockResult::TimedOut;
    case EOWNERDEAD:
        pthread_mutex_consistent(&shared->mutex);
        pthread_mutex_unlock(&shared->mutex);
        return LockResult::Abandoned;
    default:
        return LockResult::Failed;
    }
}

void CProcessSharedMutex::Unlock()
{
    if (m_mapping->state)
        pthread_mutex_unlock(&m_mapping->state->mutex);
}
} // namespace Platform
