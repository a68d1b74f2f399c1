// Asks the production database's server, on a thread of its own, whether a connection of the
// program waits for another bench's locks and who holds them (CTqsProductionDb::DescribeLockWait):
// once a second while a watch runs. Its connection has short time-outs, so a server that stops
// answering holds this thread for a few seconds and never a window; the windows read the last
// answer whenever they like. The connection is opened when a watch begins and closed when it ends.
#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class CLockWaitAsker
{
public:
    CLockWaitAsker() = default;
    // Ends the thread; a question in progress is waited for (at most its time-outs).
    ~CLockWaitAsker();
    CLockWaitAsker(const CLockWaitAsker&) = delete;
    CLockWaitAsker& operator=(const CLockWaitAsker&) = delete;

    // What the server said last during the watch.
    struct Answer
    {
        bool asked = false;  // an answer has come
        int waits = 0;       // as DescribeLockWait: -1 cannot tell, 0 no, 1 it waits
        QString holder;      // with 1: the other connection's "user@host", where the server tells
    };

    // Watches the connection of that number on the server of the data-link file, replacing the
    // watch in progress. The first question follows at once.
    void Watch(const QString& dataLink, qint64 connectionId);
    // Ends the watch without waiting; the thread closes its connection.
    void StopWatching();
    Answer LastAnswer() const;

    // Seconds that the asker's connection waits for the server (connect, each answer).
    static constexpr int TimeoutSeconds = 3;

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    // The watch: link and connection; a new number tells the thread that the watch changed.
    QString m_link;
    qint64 m_connection = 0;
    int m_watch = 0;
    Answer m_answer;
};
