// The runtime folder holds the files of named locks and the local sockets. It may live in a folder
// every user can write (/tmp), so another user may try to plant it, or links in it, before us.
#include "NamedMutex.h"
#include "ProcessSharedMutex.h"
#include "ProgramInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Platform::CNamedMutex;
using Platform::CProcessSharedMutex;

namespace
{
// Uses lstat, so a link is judged itself and not what it points to. The mask drops the file type
// and keeps the permission, set-id and sticky bits. A failure gives 0, which matches none of the
// modes expected here.
mode_t ModeOf(const QString& path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A folder like /tmp that every user may write (sticky), with a victim beside it: a folder of
// root's and a file in it that must never change.
class RuntimeFolder : public ::testing::Test
{
protected:
    // Modes are set with chmod after creation, since mkdtemp gives 0700 and the umask may take
    // bits away from new files and folders. With the sticky bit in 01777 every user may add
    // entries, but only an entry's owner, the folder's owner or root may remove them.
    void SetUp() override
    {
        char pattern[] = "/tmp/mirentol-plant-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_shared = QString::fromLocal8Bit(pattern);
        ASSERT_EQ(::chmod(pattern, 01777), 0);
        m_victims = m_shared + "/victims";
        ASSERT_TRUE(QDir().mkdir(m_victims));
        ASSERT_EQ(::chmod(QFile::encodeName(m_victims).constData(), 0755), 0);
        m_victim = m_victims + "/victim";
        QFile file(m_victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content());
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(m_victim).constData(), 0644), 0);
    }
    // Takes the victims and whatever a test has planted along with the shared folder.
    void TearDown() override { QDir(m_shared).removeRecursively(); }

    static QByteArray Content() { return QByteArray("precious content that no lock may overwrite or truncate").repeated(2); }

    // The victim as it was: its bytes, its mode, its folder's mode and nothing new beside it.
    void ExpectVictimUntouched(const char* what)
    {
        EXPECT_EQ(TestSupport::ReadFile(m_victim), Content()) << what;
        EXPECT_EQ(ModeOf(m_victim), 0644u) << what;
        EXPECT_EQ(ModeOf(m_victims), 0755u) << what;
        // QDir::System adds pipes and broken links to the listing, so a special file created
        // beside the victim would be noticed too.
        EXPECT_EQ(QDir(m_victims).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{"victim"}) << what;
    }

    // The open folder that everything else lies in; tests put their runtime folder here.
    QString m_shared;
    // Kept separately from the file so that its mode and its listing can be checked.
    QString m_victims;
    QString m_victim;
};

// Lets another user occupy the runtime folder's path first, then checks that the folder is refused
// with a matching reason, that both kinds of mutex become invalid, and that the victim is
// unchanged.
TEST_F(RuntimeFolder, AFolderOrLinkPlantedByAnotherUserIsRefused)
{
    if (!TestSupport::NobodyAvailable())
        GTEST_SKIP() << "planting as another user needs root";
    const QString folder = m_shared + "/mirentol-0";
    const QByteArray folderPath = QFile::encodeName(folder);
    const QByteArray victim = QFile::encodeName(m_victim);
    const QByteArray victims = QFile::encodeName(m_victims);
    // The names come from the classes themselves, so the planted links sit exactly where the
    // mutexes would open their files.
    const QByteArray lockFile = folderPath + '/' + QFile::encodeName(CNamedMutex::LockFileName("TraceLog-a"));
    const QByteArray sharedFile = folderPath + '/' + QFile::encodeName(CProcessSharedMutex::SharedFileName("TraceLog-a"));
    const struct
    {
        const char* what;
        // Runs as the other user and returns 0 if everything could be planted; otherwise the case
        // would prove nothing.
        std::function<int()> plant;
        const char* refusal;
    } cases[] = {
        {"a folder of another user with links to the victim in it",
         [&] {
             return ::mkdir(folderPath.constData(), 0777) == 0 && ::chmod(folderPath.constData(), 0777) == 0 &&
                            ::symlink(victim.constData(), lockFile.constData()) == 0 &&
                            ::symlink(victim.constData(), sharedFile.constData()) == 0
                        ? 0
                        : 1;
         },
         "belongs to user 65534"},
        {"the folder a link to a folder of root's",
         [&] { return ::symlink(victims.constData(), folderPath.constData()) == 0 ? 0 : 1; }, "is a symbolic link"},
    };
    for (const auto& c : cases)
    {
        // Clears what the previous case left; the folder goes here, a plain file or a link with
        // the next call.
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        ASSERT_EQ(TestSupport::RunAsNobody(c.plant), 0) << c.what;
        // Lasts for one round, so the old setting is back before the next case is planted.
        TestSupport::ScopedEnv env("MIRENTOL_RUNTIME_DIR", folderPath.constData());
        QString why;
        EXPECT_TRUE(Platform::RuntimeFolder(&why).isEmpty()) << c.what;
        // The reason must name the folder as well as the cause, so a refusal for some other ground
        // does not pass.
        EXPECT_TRUE(why.contains(folder) && why.contains(c.refusal)) << c.what << ": " << why.toStdString();
        // The trace log's shared lock and a named mutex are not used, and nothing follows a link.
        CProcessSharedMutex shared("TraceLog-a");
        EXPECT_FALSE(shared.IsValid()) << c.what;
        // An invalid mutex may still be asked to lock; it answers Failed.
        EXPECT_EQ(shared.Lock(0), CProcessSharedMutex::LockResult::Failed) << c.what;
        CNamedMutex named("TraceLog-a");
        EXPECT_FALSE(named.IsValid()) << c.what;
        ExpectVictimUntouched(c.what);
    }
}

// Goes through three stages: the state in which the folder is found, the files found inside it,
// and its removal while the program runs.
TEST_F(RuntimeFolder, OwnFolderIsMadePrivateAndItsFilesAreNeverFollowed)
{
    const QString folder = m_shared + "/own";
    const QByteArray folderPath = QFile::encodeName(folder);
    TestSupport::ScopedEnv env("MIRENTOL_RUNTIME_DIR", folderPath.constData());

    // The folder as it may be found.
    const struct
    {
        const char* what;
        // Brings the path into its state. mkdir is followed by chmod because of the umask: with
        // 022, a requested 0777 would become 0755, which is the accepted case and not the refused
        // one.
        std::function<void()> prepare;
        const char* refusal; // empty: accepted, mode 0700 afterwards
    } folders[] = {
        {"missing", [] {}, ""},
        {"open for reading", [&] { ::mkdir(folderPath.constData(), 0755); ::chmod(folderPath.constData(), 0755); }, ""},
        {"writable by all", [&] { ::mkdir(folderPath.constData(), 0777); ::chmod(folderPath.constData(), 0777); }, "writable by other users"},
        {"a file", [&] { QFile(folder).open(QIODevice::WriteOnly); }, "is not a folder"},
    };
    for (const auto& c : folders)
    {
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        c.prepare();
        QString why;
        const QString got = Platform::RuntimeFolder(&why);
        // Looks at the first character: an empty text ends at once, which marks a case that must
        // be accepted.
        if (*c.refusal)
        {
            EXPECT_TRUE(got.isEmpty()) << c.what;
            EXPECT_TRUE(why.contains(c.refusal)) << c.what << ": " << why.toStdString();
        }
        else
        {
            EXPECT_EQ(got, folder) << c.what << ": " << why.toStdString();
            // Holds for the new folder and also for the one found with 0755, which is narrowed to
            // 0700.
            EXPECT_EQ(ModeOf(folder), 0700u) << c.what;
        }
    }

    // Files found under the names of the lock files: never followed, never used, never waited on.
    QDir(folder).removeRecursively();
    // The last case left a plain file at this path, which removing a folder does not clear.
    QFile::remove(folder);
    // Creates the folder again; the files below need it in place before they can be planted.
    ASSERT_EQ(Platform::RuntimeFolder(), folder);
    const auto at = [&](const QString& name) { return QFile::encodeName(folder + '/' + name); };
    const QByteArray victim = QFile::encodeName(m_victim);
    const struct
    {
        const char* what;
        QString name;
        // Gets the full path and returns 0 on success, so a failed setup stops the test instead of
        // looking like a refusal.
        std::function<int(const QByteArray&)> plant;
    } files[] = {
        {"a link", CProcessSharedMutex::SharedFileName("link"),
         [&](const QByteArray& path) { return ::symlink(victim.constData(), path.constData()); }},
        {"a file of another user", CProcessSharedMutex::SharedFileName("foreign"),
         [](const QByteArray& path) {
             // Created by this process and then given away through the open descriptor, which
             // takes root; hence the check for the other user in the loop.
             const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0666);
             return fd >= 0 && ::fchown(fd, TestSupport::NobodyUid, TestSupport::NobodyUid) == 0 && ::close(fd) == 0 ? 0 : -1;
         }},
        {"a pipe", CNamedMutex::LockFileName("fifo"), [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600); }},
    };
    for (const auto& c : files)
    {
        // Converted to QByteArray because comparing two char pointers would compare addresses, not
        // text.
        if (QByteArray(c.what) == "a file of another user" && !TestSupport::NobodyAvailable())
            continue;
        ASSERT_EQ(c.plant(at(c.name)), 0) << c.what;
        QString why;
        // O_CREAT is passed although the path is taken: an entry that is already there has to be
        // checked, not just opened. The result is a file descriptor, or -1 when refused.
        EXPECT_EQ(Platform::OpenRuntimeFile(c.name, O_RDWR | O_CREAT, &why), -1) << c.what;
        EXPECT_TRUE(why.contains(c.name)) << c.what << ": " << why.toStdString();
    }
    // The same planted entries met through the classes, which must end up invalid instead of using
    // them.
    EXPECT_FALSE(CProcessSharedMutex("link").IsValid());
    EXPECT_FALSE(CNamedMutex("fifo").IsValid());
    ExpectVictimUntouched("files in the own folder");
    // Joined to the folder, this name would lead to the victim: own/../victims/victim is
    // victims/victim in the shared folder.
    EXPECT_EQ(Platform::OpenRuntimeFile("../victims/victim", O_RDWR), -1) << "names only, no paths";

    // A folder removed while the program runs is made and checked anew.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The folder is gone at this point, so a valid mutex shows that its constructor had it created
    // again; the mode shows that it is private as before.
    CNamedMutex after("after-removal");
    EXPECT_TRUE(after.IsValid());
    EXPECT_EQ(ModeOf(folder), 0700u);
}
} // namespace
