/*
 * Gives tests folders, environment variables and file size limits that last as long as an object,
 * and child processes to run code in. The scope objects save process-wide state in their
 * constructor and put it back in their destructor, so nested ones must end in reverse order.
 * StartSelf launches the test program anew with a filter, while RunAsNobody forks and runs a
 * function under another user.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/mirentol-test-XXXXXX"))
{
    EXPECT_TRUE(m_dir.isValid());
    m_path = m_dir.path();
}

QString TempDir::File(const QString& name) const { return m_path + QLatin1Char('/') + name; }

QString TempDir::Write(const QString& name, const QByteArray& content) const
{
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList LongTagNumbers()
{
    QString unbroken = QStringLiteral("FT-");
    while (unbroken.size() < 60)
        unbroken += QStringLiteral("WM");
    // The loop stops at 61 characters (3 + 29 * 2); cutting to 60 and adding the four of "-001"
    // gives 64.
    unbroken = unbroken.left(60) + QStringLiteral("-001");
    return {QStringLiteral("Kesselhaus Nord Speisewasser Pumpe 2 Druckseite Messstelle 47110"), unbroken};
}

ScopedEnv::ScopedEnv(const char* name, const char* value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    // m_had tells a variable set to an empty value from one that was not set, as m_old is empty
    // for both.
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    // Past the limit the kernel sends SIGXFSZ, which ends the process by default; when it is
    // ignored, the write fails with EFBIG instead. So the signal is ignored before the limit drops
    // and its handler comes back after the old limit.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    // The hard limit stays as it was, because a process without privileges can raise its soft
    // limit again no further than that.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

bool RunningUnderCi()
{
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           qEnvironmentVariable("MIRENTOL_CI") == QLatin1String("1");
}

void StartSelf(QProcess& process, const QString& testFilter, const QList<QPair<QString, QString>>& environment,
               bool forwardOutput)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    if (forwardOutput)
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testFilter});
}
bool NobodyAvailable() { return ::geteuid() == 0; }

int RunAsNobody(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        // The groups change before the user, since after setuid the child no longer has the right
        // to change them. _exit ends the child without running the exit handlers and static
        // destructors it inherited from the test process.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyUid) != 0 || ::setuid(NobodyUid) != 0)
            ::_exit(126);
        ::_exit(body());
    }
    if (child < 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace TestSupport
