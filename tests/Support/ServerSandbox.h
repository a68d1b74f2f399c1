// The end of a test's or benchmark's own folders (registry root, runtime folder, program folder).
// A core server that the process activated ends on its own shortly after its last client went,
// and only then removes its socket from the runtime folder, under a lock file it opens there: a
// folder removed before that comes back with the lock file in it. So the folders go once no
// socket is left in the runtime folder.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <sys/stat.h>

namespace ServerSandbox
{
// Whether a socket is left in the folder.
inline bool HasSocket(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
    {
        struct stat info{};
        if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
            return true;
    }
    return false;
}

// Waits until done() holds, looking every 20 ms for at most timeoutMs; whether it holds.
template <typename Done>
bool WaitFor(Done done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    bool holds = done();
    while (!holds && waited.elapsed() < timeoutMs)
    {
        QThread::msleep(20);
        holds = done();
    }
    return holds;
}

// Waits until the server that listened at the socket has gone (at most timeoutMs): whether it has.
inline bool WaitForServerEnd(const QString& socketPath, int timeoutMs = 10000)
{
    return WaitFor([&] { return !QFileInfo::exists(socketPath); }, timeoutMs);
}

// Waits until the servers that listened in the runtime folder have gone (at most timeoutMs), then
// removes the folder (the runtime folder, or the folder that holds it). False when a server still
// listens; its folder is removed anyway.
inline bool RemoveAfterServers(const QString& runtimeFolder, const QString& folder, int timeoutMs = 10000)
{
    const bool gone = WaitFor([&] { return !HasSocket(runtimeFolder); }, timeoutMs);
    QDir(folder).removeRecursively();
    return gone;
}
} // namespace ServerSandbox
