/*
 * Puts files that are hard to read in a reader's way and expects it to come back and refuse them:
 * a pipe without a writer, a link to an endless device, and deeply nested XML. ExpectEachRefused
 * drives the rest: for each kind it places the file, runs the reader through ReadsWithoutHelp and
 * removes the file again. Just the pipe needs a second thread, since opening it can block the
 * reader for good.
 */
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
    case OutsideFile::DeepXmlLeadByteInText:
        return "XML nested 100,000 deep behind UTF-8 lead bytes in text";
    case OutsideFile::DeepXmlLeadByteInValue:
        return "XML nested 100,000 deep behind UTF-8 lead bytes in attribute values";
    case OutsideFile::DeepXmlUnknownMarkup:
        return "XML nested 100,000 deep behind unknown markup";
    case OutsideFile::DeepXmlDeclarationValue:
        return "XML nested 100,000 deep behind declarations' values";
    case OutsideFile::DeepXmlCharacterReference:
        return "XML nested 100,000 deep behind character references";
    }
    return "?";
}

std::vector<OutsideFile> OutsideFileKinds(bool xml)
{
    std::vector<OutsideFile> kinds{OutsideFile::Pipe, OutsideFile::EndlessDevice};
    if (xml)
        kinds.insert(kinds.end(), {OutsideFile::DeepXml, OutsideFile::DeepXmlLeadByteInText,
                                   OutsideFile::DeepXmlLeadByteInValue, OutsideFile::DeepXmlUnknownMarkup,
                                   OutsideFile::DeepXmlDeclarationValue, OutsideFile::DeepXmlCharacterReference});
    return kinds;
}

// Only DeepXml closes its levels openly. In the other kinds each unit has an end that a parser can
// swallow: as the second byte of a UTF-8 character, inside a quoted value, or in a search for the
// closing bracket or semicolon. The element then stays open and the next unit nests inside it.
// Kinds that are not XML give an empty array.
QByteArray DeepXmlText(OutsideFile kind)
{
    constexpr int kLevels = 100000;
    switch (kind)
    {
    case OutsideFile::DeepXml:
        return QByteArray("<a>").repeated(kLevels) + QByteArray("</a>").repeated(kLevels);
    case OutsideFile::DeepXmlLeadByteInText:
        return QByteArray("<a>\xc2</a>").repeated(kLevels);
    case OutsideFile::DeepXmlLeadByteInValue:
        return QByteArray("<a v='\xc2'/>'>").repeated(kLevels);
    case OutsideFile::DeepXmlUnknownMarkup:
        return QByteArray("<a><1</a>").repeated(kLevels);
    case OutsideFile::DeepXmlDeclarationValue:
        return QByteArray("<a><?xml version='></a>'>").repeated(kLevels);
    case OutsideFile::DeepXmlCharacterReference:
        return QByteArray("<a>&#</a>#1;").repeated(kLevels);
    default:
        return QByteArray();
    }
}

void PlaceOutsideFile(OutsideFile kind, const QString& path)
{
    // Neither mkfifo nor link replaces an existing name, so the path must be free. Removing a link
    // leaves its target alone.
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
    default:
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << native.constData();
        file.write(DeepXmlText(kind));
        break;
    }
    }
}

// Runs read on the calling thread; false means that the guard had to open the pipe for it. read
// must not throw, because destroying the guard thread unjoined would end the program.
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
            // Without blocking, this open fails while no reader has the pipe open, so a valid
            // descriptor shows that there is one. It is tried every 50 ms until read returns, in
            // case the reader opens the pipe again.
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
        // Set under the lock, so the guard cannot miss the change between testing done and going
        // to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    // The guard uses locals of this function, and helped is final only once it has ended.
    guard.join();
    return !helped;
}

void ExpectEachRefused(const char* what, const QString& path, bool xml,
                       const std::function<bool(const QString& path)>& refuses)
{
    for (OutsideFile kind : OutsideFileKinds(xml))
    {
        PlaceOutsideFile(kind, path);
        // Waiting and accepting are reported apart, and EXPECT lets the remaining kinds run after
        // a failure.
        bool refused = false;
        EXPECT_TRUE(ReadsWithoutHelp(kind, path, [&] { refused = refuses(path); }))
            << what << " waits on " << OutsideFileName(kind);
        EXPECT_TRUE(refused) << what << " takes " << OutsideFileName(kind);
        QFile::remove(path);
    }
}
} // namespace TestSupport
