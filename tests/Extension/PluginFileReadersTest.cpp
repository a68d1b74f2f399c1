// The files a plug-in reads from outside, each handed a pipe that nobody writes, a link to
// /dev/zero and a text nested 100,000 deep in its place: each is refused at once.
#include "HartDataTable.h"
#include "HartProtectionCodes.h"
#include "OutsideFiles.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

TEST(PluginFileReaders, RefuseWhatIsNoRegularFileAtOnce)
{
    TestSupport::TempDir folder;
    const struct
    {
        const char* what;
        const char* file;
        std::function<bool(const QString& path)> refuses;
    } readers[] = {
        {"protection codes", "TavorDX.Protection.xml",
         [](const QString& path) {
             // Closed to others, so that only the content decides (a link is left alone: the
             // mode would be the device's).
             if (!QFileInfo(path).isSymLink())
                 ::chmod(QFile::encodeName(path).constData(), 0600);
             QString error;
             return !CHartProtectionCodes().Load(path, &error) && error.startsWith(path);
         }},
        {"HART table", "HartTable1554.xml",
         [](const QString& path) { return !CHartDataTable().LoadFromFile(path, QStringLiteral("en"), FALSE); }},
    };
    for (const auto& r : readers)
        TestSupport::ExpectEachRefused(r.what, folder.File(QString::fromLatin1(r.file)), true, r.refuses);
}
