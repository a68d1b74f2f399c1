// A file created new: it shows under its name only whole, and never takes the place of what lies at
// that name (a file, a folder, a link that leads elsewhere or nowhere), which stays as it was.
#include "AtomicFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

TEST(CreateFileWhole, MakesANewFileAndTakesThePlaceOfNothing)
{
    TestSupport::TempDir dir;
    TestSupport::TempDir elsewhere;
    const QString outside = elsewhere.Write(QStringLiteral("outside.xml"), "outside");
    const QByteArray data = QByteArray("<Mirentol32/>\n").repeated(2000);

    const QString fresh = dir.File(QStringLiteral("4711_0815_0010.xml"));
    QString why;
    bool taken = true;
    ASSERT_TRUE(Platform::CreateFileWhole(fresh, data, &why, &taken)) << why.toStdString();
    EXPECT_FALSE(taken);
    EXPECT_EQ(TestSupport::ReadFile(fresh), data);
    EXPECT_TRUE(QFileInfo(fresh).isReadable());
    // Nothing else is left in the folder (no file it was written under first).
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("4711_0815_0010.xml")});

    const struct
    {
        const char* name;
        std::function<void(const QString&)> place;
        // What lies there afterwards, as it was.
        std::function<bool(const QString&)> asItWas;
    } there[] = {
        {"a file", [&](const QString& path) { ASSERT_TRUE(QFile::copy(outside, path)); },
         [](const QString& path) { return TestSupport::ReadFile(path) == "outside"; }},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
         [](const QString& path) { return QFileInfo(path).isDir() && QDir(path).isEmpty(); }},
        {"a link to a file elsewhere", [&](const QString& path) { ASSERT_TRUE(QFile::link(outside, path)); },
         [&](const QString& path) {
             return QFileInfo(path).symLinkTarget() == outside && TestSupport::ReadFile(outside) == "outside";
         }},
        {"a link that leads nowhere",
         [&](const QString& path) { ASSERT_TRUE(QFile::link(elsewhere.File(QStringLiteral("none.xml")), path)); },
         [&](const QString& path) {
             return QFileInfo(path).isSymLink() && !QFile::exists(elsewhere.File(QStringLiteral("none.xml")));
         }},
    };
    for (const auto& c : there)
    {
        SCOPED_TRACE(c.name);
        const QString path = dir.File(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_NO_FATAL_FAILURE(c.place(path));
        why.clear();
        taken = false;
        EXPECT_FALSE(Platform::CreateFileWhole(path, data, &why, &taken));
        EXPECT_TRUE(taken);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(c.asItWas(path));
    }

    // A folder that is not there: nothing is taken, the reason is said.
    taken = true;
    why.clear();
    EXPECT_FALSE(Platform::CreateFileWhole(dir.File(QStringLiteral("missing/4711_0815_0010.xml")), data, &why, &taken));
    EXPECT_FALSE(taken);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Hidden | QDir::Files | QDir::System).filter(QStringLiteral(".new-")),
              QStringList());
}
