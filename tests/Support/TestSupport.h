// Helpers shared by the tests: temporary folders and the per-process test environment.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <sys/resource.h>
#include <sys/types.h>

namespace TestSupport
{
// A temporary folder removed with the object.
class TempDir
{
public:
    TempDir();
    const QString& Path() const { return m_path; }
    // Path of a file inside the folder.
    QString File(const QString& name) const;
    // Writes a file inside the folder and returns its path.
    QString Write(const QString& name, const QByteArray& content) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Reads a whole file; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

// Two tag numbers as long as a device's record holds them (64 characters): words with blanks
// between them, and one word without a blank after a short first part, in letters as wide as any.
QStringList LongTagNumbers();

// Sets an environment variable for the lifetime of the object and then restores it (or removes it
// when it was not set).
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// Lets writes beyond a few bytes fail (as on a full disk) for the scope of the object; unlike a
// read-only folder this also holds for a test run as root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Starts this test program again as a child process that runs only the tests of the filter
// ("Suite.Name"), with the current environment plus the given variables. Such child-only tests skip
// themselves when their variable is not set. Output goes to the test's own output unless the
// caller reads it (forwardOutput false).
void StartSelf(QProcess& process, const QString& testFilter, const QList<QPair<QString, QString>>& environment,
               bool forwardOutput = true);

// Runs body in a child process as user and group "nobody" (65534) and answers its exit code: the
// body's result, 126 when the switch of user failed, -1 when the child did not end normally. Needs
// root; NobodyAvailable tells whether the test can switch user.
bool NobodyAvailable();
int RunAsNobody(const std::function<int()>& body);
constexpr uid_t NobodyUid = 65534;

// The folder that the test process uses for its registry root and runtime files (set up by the
// test main before any test runs, removed at exit).
QString ProcessTempRoot();

// True under the continuous integration run (CI=true or MIRENTOL_CI=1), where a test that lacks its
// server or data fails instead of skipping.
bool RunningUnderCi();
} // namespace TestSupport

// In a test that needs data or a peer that may be missing on a developer's machine: skips with the
// message, or fails with it under CI.
#define MIRENTOL_SKIP_OR_FAIL_UNDER_CI(message)                                                    \
    do                                                                                             \
    {                                                                                              \
        if (::TestSupport::RunningUnderCi())                                                       \
            FAIL() << message;                                                                     \
        GTEST_SKIP() << message;                                                                   \
    } while (false)
