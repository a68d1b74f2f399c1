// Data-link files and the files they name come from operators and other benches: a pipe, a device
// or a folder in place of one of them must be refused at once, never waited on.
#include "DataLink.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Platform::CDataLink;
using Platform::DataLinkProperties;

namespace
{
// Runs the step on a thread; should it still wait on the pipe after a long while, the pipe gets a
// writer so that the step (and the test) ends.
bool EndsWithoutWaitingOn(const QString& pipe, const std::function<void()>& step)
{
    auto done = std::async(std::launch::async, step);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
        return true;
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    done.wait();
    if (writer >= 0)
        ::close(writer);
    return false;
}
} // namespace

TEST(DataLinkFiles, PipesAndFoldersInPlaceOfFilesAreRefusedAtOnce)
{
    TestSupport::TempDir dir;
    const QString pipe = dir.File("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir().mkpath(dir.File("folder.udl"));
    const auto link = [&](const QString& name, const QString& init) {
        return dir.Write(name, "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + init.toUtf8() + "\r\n");
    };
    const struct
    {
        const char* what;
        QString udl;
        const char* message; // part of the error
    } cases[] = {
        {"the data-link file a pipe", pipe, "is not a regular file"},
        {"the data-link file a folder", dir.File("folder.udl"), "is not a regular file"},
        {"the option file a pipe", link("option.udl", "Provider=MariaDB;Data Source=127.0.0.1;Option File=pipe"),
         "Cannot read the option file"},
        {"the database a pipe", link("database.udl", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=pipe"),
         "is not a regular file"},
    };
    for (const auto& c : cases)
    {
        bool opened = true;
        QString error;
        ASSERT_TRUE(EndsWithoutWaitingOn(pipe, [&] {
            DataLinkProperties properties;
            QSqlDatabase db;
            opened = CDataLink::ReadFile(c.udl, properties, error) && CDataLink::Open(properties, db, error);
            CDataLink::Close(db);
        })) << c.what << ": waited on the pipe";
        EXPECT_FALSE(opened) << c.what;
        EXPECT_TRUE(error.contains(c.message)) << c.what << ": " << error.toStdString();
    }
    bool jet = true;
    ASSERT_TRUE(EndsWithoutWaitingOn(pipe, [&] { jet = CDataLink::IsJetFile(pipe); }));
    EXPECT_FALSE(jet);
}
