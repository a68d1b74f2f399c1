#include "ProgramInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <ctime>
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
    static const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return path;
}
} // namespace

QString ExecutablePath()
{
    QMutexLocker lock(&g_pathMutex);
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
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExecutableBaseName()
{
    const QString name = ExecutableFileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString ExecutableFolder()
{
    const QString path = ExecutablePath();
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString UserName()
{
    const uid_t uid = ::geteuid();
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString RuntimeFolder()
{
    QString folder = qEnvironmentVariable("MIRENTOL_RUNTIME_DIR");
    if (folder.isEmpty())
    {
        const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
        folder = xdg.isEmpty() ? QStringLiteral("/tmp/mirentol-%1").arg(getuid()) : xdg + QStringLiteral("/mirentol");
    }
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString UserLanguageName()
{
    QString locale;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        locale = qEnvironmentVariable(var);
        if (!locale.isEmpty())
            break;
    }
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return QStringLiteral("english");
    const QLocale::Language language = QLocale(locale.section(QLatin1Char('.'), 0, 0)).language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("english");
    return QLocale::languageToString(language).toLower();
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

unsigned long CurrentThreadId() { return static_cast<unsigned long>(::syscall(SYS_gettid)); }

uint64_t TickCount()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}
} // namespace Platform
