/*
 * Answers questions about the running process (executable path, user, language, ids, clock) and
 * opens files in a private per-user runtime folder. The folder is chosen from the environment,
 * created or checked once, and then remembered by descriptor. Each later use compares that
 * descriptor with what the path names now and checks anew if they differ. OpenRuntimeFile opens
 * relative to the descriptor and then examines the opened file itself, so the checks and the later
 * use concern the same object. Two mutexes guard the path override and the folder tables.
 */
#include "ProgramInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform
{
namespace
{
QMutex g_pathMutex;
QString g_overridePath;

QString RealExecutablePath()
{
    // Resolved on the first call and kept for the life of the process.
    static const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return path;
}
} // namespace

QString ExecutablePath()
{
    QMutexLocker lock(&g_pathMutex);
    // The copy is made while the lock is held, so a concurrent override cannot change it midway.
    // An empty override brings the real path back.
    return g_overridePath.isEmpty() ? RealExecutablePath() : g_overridePath;
}

void OverrideExecutablePath(const QString& path)
{
    QMutexLocker lock(&g_pathMutex);
    g_overridePath = path;
}

QString ExecutableFileName()
{
    const QString path = ExecutablePath();
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExecutableBaseName()
{
    const QString name = ExecutableFileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot, so "a.b.exe" gives "a.b"; a name whose one dot comes first, such as
    // ".tool", stays whole.
    return dot > 0 ? name.left(dot) : name;
}

QString ExecutableFolder()
{
    // The result keeps its trailing slash, so a file name can be appended directly; a path without
    // a slash gives an empty text.
    const QString path = ExecutablePath();
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString UserName()
{
    const uid_t uid = ::geteuid();
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry, or with one too large for the buffer, is named by the numeric id
    // instead.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

namespace
{
QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The folders of this process that passed the check, each with a descriptor of the folder itself,
// so that files are opened in the folder that was checked even if its name is later taken by
// another. Never released: the process uses one or two.
QMutex g_runtimeMutex;
std::map<QString, int>* g_checkedFolders = new std::map<QString, int>();
QSet<QString>* g_refusedFolders = new QSet<QString>();

QString ConfiguredRuntimeFolder()
{
    // The program's own variable wins, then a subfolder of the session's runtime folder, then a
    // folder in /tmp that carries the user id.
    QString folder = qEnvironmentVariable("MIRENTOL_RUNTIME_DIR");
    if (folder.isEmpty())
    {
        const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
        folder = xdg.isEmpty() ? QStringLiteral("/tmp/mirentol-%1").arg(::geteuid()) : xdg + QStringLiteral("/mirentol");
    }
    // A trailing slash would make open and lstat follow a symbolic link, and would give one folder
    // several keys in the tables. "/run/x//" becomes "/run/x", while "/" stays.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// Creates the folder when it is missing and checks it (see RuntimeFolder): its descriptor, or -1
// with the reason.
int PrepareRuntimeFolder(const QString& folder, QString& why)
{
    const QByteArray path = QFile::encodeName(folder);
    // Only the folder's own parents are made on the way; the folder itself is made private.
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QFileInfo::exists(parent))
        QDir().mkpath(parent);
    // An existing entry is no failure here; whether it is acceptable is decided below on the
    // opened descriptor.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    {
        why = QStringLiteral("the runtime folder %1 cannot be created: %2").arg(folder, SystemError(errno));
        return -1;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info{};
    if (fd < 0)
    {
        // Saved first, because lstat may overwrite errno. The link test precedes ENOTDIR, since
        // opening a link with these flags can report that error too.
        const int error = errno;
        if (::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            why = QStringLiteral("the runtime folder %1 is a symbolic link").arg(folder);
        else if (error == ENOTDIR)
            why = QStringLiteral("the runtime folder %1 is not a folder").arg(folder);
        else
            why = QStringLiteral("the runtime folder %1 cannot be opened: %2").arg(folder, SystemError(error));
        return -1;
    }
    // Examined through the descriptor, so the answers hold for the folder that was opened. Write
    // permission for group or others is refused, other deviations are corrected: 0755 & 022 is 0
    // and the mode becomes 0700, 0775 & 022 is 020 and the folder is rejected.
    if (::fstat(fd, &info) != 0)
        why = QStringLiteral("the runtime folder %1 cannot be examined: %2").arg(folder, SystemError(errno));
    else if (info.st_uid != ::geteuid())
        why = QStringLiteral("the runtime folder %1 belongs to user %2, not to this user (%3)")
                  .arg(folder)
                  .arg(info.st_uid)
                  .arg(::geteuid());
    else if ((info.st_mode & 022) != 0)
        why = QStringLiteral("the runtime folder %1 is writable by other users (mode %2)")
                  .arg(folder)
                  .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        why = QStringLiteral("the runtime folder %1 cannot be closed to other users: %2").arg(folder, SystemError(errno));
    // The reason doubles as the verdict, so callers must pass it in empty.
    if (!why.isEmpty())
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The descriptor of the checked folder: checked now when it was not yet, or when the path no longer
// names the folder that was checked (removed, or replaced meanwhile); -1 when it is refused.
int RuntimeFolderDescriptor(QString& folder, QString& why)
{
    // Read on each call, so a changed environment variable leads to another folder with its own
    // entry.
    folder = ConfiguredRuntimeFolder();
    QMutexLocker lock(&g_runtimeMutex);
    const auto known = g_checkedFolders->find(folder);
    if (known != g_checkedFolders->end())
    {
        struct stat checked{};
        struct stat now{};
        // Device and inode together identify the folder. lstat does not follow links, so a link
        // put in its place counts as a different object.
        if (::fstat(known->second, &checked) == 0 && ::lstat(QFile::encodeName(folder).constData(), &now) == 0 &&
            checked.st_dev == now.st_dev && checked.st_ino == now.st_ino)
            return known->second;
        // Not closed: another thread may just be opening a file through it.
        g_checkedFolders->erase(known);
    }
    const int fd = PrepareRuntimeFolder(folder, why);
    if (fd >= 0)
    {
        g_checkedFolders->emplace(folder, fd);
        // Forgetting the refusal lets a later one be reported again; while it lasts, the folder is
        // retried on each call but the warning appears once.
        g_refusedFolders->remove(folder);
    }
    else if (!g_refusedFolders->contains(folder))
    {
        g_refusedFolders->insert(folder);
        qWarning("Mirentol: %s; named locks and local connections of this program do not work",
                 qUtf8Printable(why));
    }
    return fd;
}
} // namespace

QString RuntimeFolder(QString* why)
{
    QString folder;
    QString problem;
    const bool ok = RuntimeFolderDescriptor(folder, problem) >= 0;
    // Set on success too, then to an empty text.
    if (why)
        *why = problem;
    return ok ? folder : QString();
}

QString RuntimeFolder() { return RuntimeFolder(nullptr); }

int OpenRuntimeFile(const QString& name, int flags, QString* why)
{
    QString folder;
    QString problem;
    auto fail = [&](int error, const QString& text) {
        if (why)
            *why = text;
        // Set last, because building or assigning the texts may change errno, which callers can
        // read after the -1.
        errno = error;
        return -1;
    };
    const QByteArray file = QFile::encodeName(name);
    // Just one path component is accepted, as a slash or ".." would lead out of the checked
    // folder.
    if (file.isEmpty() || file.contains('/') || file == "." || file == "..")
        return fail(EINVAL, QStringLiteral("'%1' is no file name").arg(name));
    for (bool again : {false, true})
    {
        const int folderFd = RuntimeFolderDescriptor(folder, problem);
        if (folderFd < 0)
            return fail(EACCES, problem);
        // Without blocking, so that whatever else carries the name cannot hold the open up.
        const int fd = ::openat(folderFd, file.constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
        if (fd < 0)
        {
            // ENOENT points to a vanished folder only when O_CREAT is given; without it the file
            // itself may simply be missing, so there is no second try.
            const int error = errno;
            // The folder was removed since it was checked: it is made and checked anew once.
            if (!again && error == ENOENT && (flags & O_CREAT))
                continue;
            return fail(error, error == ELOOP ? QStringLiteral("%1/%2 is a symbolic link").arg(folder, name)
                                              : QStringLiteral("%1/%2 cannot be opened: %3").arg(folder, name, SystemError(error)));
        }
        struct stat info{};
        QString refused;
        if (::fstat(fd, &info) != 0)
            refused = QStringLiteral("%1/%2 cannot be examined: %3").arg(folder, name, SystemError(errno));
        else if (!S_ISREG(info.st_mode))
            refused = QStringLiteral("%1/%2 is not a regular file").arg(folder, name);
        else if (info.st_uid != ::geteuid())
            refused = QStringLiteral("%1/%2 belongs to user %3").arg(folder, name).arg(info.st_uid);
        // O_NONBLOCK served the open alone and is taken off again, unless the caller asked for it.
        if (refused.isEmpty() && ((flags & O_NONBLOCK) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0))
            return fd;
        if (refused.isEmpty())
            refused = QStringLiteral("%1/%2 cannot be set to blocking: %3").arg(folder, name, SystemError(errno));
        ::close(fd);
        return fail(EACCES, refused);
    }
    return fail(ENOENT, problem);
}

QString UserLanguageName()
{
    QString locale;
    // The first variable that is not empty decides, even if its value is not understood later.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        locale = qEnvironmentVariable(var);
        if (!locale.isEmpty())
            break;
    }
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return QStringLiteral("english");
    // The encoding is cut off first: "de_DE.UTF-8" becomes "de_DE" and ends as "german". "C.UTF-8"
    // passes the test above, becomes "C" here and is caught by the next one.
    const QLocale::Language language = QLocale(locale.section(QLatin1Char('.'), 0, 0)).language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("english");
    return QLocale::languageToString(language).toLower();
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

// This is the kernel's thread id, not the pthread handle.
unsigned long CurrentThreadId() { return static_cast<unsigned long>(::syscall(SYS_gettid)); }

uint64_t TickCount()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened to 64 bits before multiplying, so the product does not wrap at 32 bits.
    // 12 s and 345678901 ns give 12345. The clock is monotonic, so setting the system time does
    // not make it jump; use it for differences, not dates.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}
} // namespace Platform
