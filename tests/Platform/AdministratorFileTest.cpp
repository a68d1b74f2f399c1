// Files only the administrator can have written: a table of files and folders that others could
// have changed, each refused, beside the ones root alone could have written. Files of another
// owner are made by chown, which needs root: as any other user only the refusals run.
#include "AdministratorFile.h"

#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr uid_t kOtherUser = 65534; // nobody
} // namespace

TEST(AdministratorFile, OnlyAFileNobodyButRootCanHaveWrittenIsRead)
{
    TestSupport::TempDir dir;
    const bool root = ::geteuid() == 0;
    // Files as root writes them, whatever the umask.
    const auto write = [&](const QString& name) {
        const QString path = dir.Write(name, "Level1=x\n");
        ::chmod(QFile::encodeName(path).constData(), 0644);
        return path;
    };
    const auto folder = [&](const QString& name, mode_t mode) {
        QDir().mkpath(dir.File(name));
        ::chmod(QFile::encodeName(dir.File(name)).constData(), mode);
    };
    const QString file = write(QStringLiteral("settings"));

    struct Case
    {
        const char* what;
        std::function<QString()> make; // the path to read
        bool read;                     // as root; as another user nothing is read
        int error;
    };
    const Case cases[] = {
        {"root's, closed to others", [&] { return file; }, true, 0},
        {"in a sticky folder others may add to",
         [&] {
             folder(QStringLiteral("sticky"), 01777);
             return write(QStringLiteral("sticky/settings"));
         },
         true, 0},
        {"missing", [&] { return dir.File(QStringLiteral("missing")); }, false, ENOENT},
        {"a link to root's file",
         [&] {
             const QString link = dir.File(QStringLiteral("link"));
             QFile::link(file, link);
             return link;
         },
         false, EPERM},
        {"in a linked folder",
         [&] {
             QFile::link(dir.Path(), dir.File(QStringLiteral("linked")));
             return dir.File(QStringLiteral("linked/settings"));
         },
         false, EPERM},
        {"in a folder others may change",
         [&] {
             folder(QStringLiteral("open"), 0777);
             return write(QStringLiteral("open/settings"));
         },
         false, EPERM},
        {"a pipe",
         [&] {
             const QString fifo = dir.File(QStringLiteral("fifo"));
             ::mkfifo(QFile::encodeName(fifo).constData(), 0644);
             return fifo;
         },
         false, EINVAL},
        {"too large",
         [&] {
             const QString large = dir.Write(QStringLiteral("large"), QByteArray(70 * 1024, '#'));
             ::chmod(QFile::encodeName(large).constData(), 0644);
             return large;
         },
         false, EFBIG},
        {"a relative path", [] { return QStringLiteral("settings"); }, false, EINVAL},
        {"writable by the group",
         [&] {
             const QString path = write(QStringLiteral("group"));
             ::chmod(QFile::encodeName(path).constData(), 0664);
             return path;
         },
         false, EPERM},
        {"another user's",
         [&] {
             const QString path = write(QStringLiteral("other"));
             (void)!::chown(QFile::encodeName(path).constData(), kOtherUser, static_cast<gid_t>(-1));
             return path;
         },
         false, EPERM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString path = c.make();
        QByteArray data = "old";
        QString why;
        int error = 0;
        const bool read = Platform::ReadAdministratorFile(path, data, &why, 64 * 1024, &error);
        if (c.read && root)
        {
            EXPECT_TRUE(read) << why.toStdString();
            EXPECT_EQ(data, "Level1=x\n");
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_TRUE(data.isEmpty());
        EXPECT_FALSE(why.isEmpty());
        // As another user the folders are refused before the file is looked at.
        if (root)
        {
            EXPECT_EQ(error, c.error) << why.toStdString();
        }
    }
    if (!root)
        GTEST_SKIP() << "files of root and of other users need root: only the refusals ran";
}
