#include "OutsideFiles.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport
{
const char* OutsideFileName(OutsideFile kind)
{
    switch (kind)
    {
    case OutsideFile::Pipe:
        return "a pipe that nobody writes";
    case OutsideFile::EndlessDevice:
        return "a link to /dev/zero";
    case OutsideFile::DeepXml:
        return "XML nested 100,000 deep";
    }
    return "?";
}

void PlaceOutsideFile(OutsideFile kind, const QString& path)
{
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    switch (kind)
    {
    case OutsideFile::Pipe:
        ASSERT_EQ(::mkfifo(native.constData(), 0600), 0) << native.constData();
        break;
    case OutsideFile::EndlessDevice:
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)) << native.constData();
        break;
    case OutsideFile::DeepXml:
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << native.constData();
        file.write(QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000));
        break;
    }
    }
}

bool ReadsWithoutHelp(OutsideFile kind, const QString& path, const std::function<void()>& read, int patienceMs)
{
    if (kind != OutsideFile::Pipe)
    {
        read();
        return true;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> helped{false};
    const QByteArray native = QFile::encodeName(path);
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(patienceMs), [&] { return done; }))
            return;
        // The reader still waits: a writer that comes and goes at once lets its open return.
        while (!done)
        {
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                helped = true;
                ::close(fd);
            }
            finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; });
        }
    });
    read();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    guard.join();
    return !helped;
}

void ExpectEachRefused(const char* what, const QString& path, bool xml,
                       const std::function<bool(const QString& path)>& refuses)
{
    for (OutsideFile kind : {OutsideFile::Pipe, OutsideFile::EndlessDevice, OutsideFile::DeepXml})
    {
        if (kind == OutsideFile::DeepXml && !xml)
            continue;
        PlaceOutsideFile(kind, path);
        bool refused = false;
        EXPECT_TRUE(ReadsWithoutHelp(kind, path, [&] { refused = refuses(path); }))
            << what << " waits on " << OutsideFileName(kind);
        EXPECT_TRUE(refused) << what << " takes " << OutsideFileName(kind);
        QFile::remove(path);
    }
}
} // namespace TestSupport
