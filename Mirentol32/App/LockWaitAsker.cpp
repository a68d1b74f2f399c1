/*
 * Runs one worker thread that polls the database server about a lock wait, while callers set or
 * read shared fields under m_mutex. Watch and StopWatching change the wanted connection and raise
 * m_watch; Run copies these fields, asks without holding the mutex, and stores the answer only if
 * the number is still the same. The thread starts with the first Watch and then serves later ones
 * until the destructor joins it.
 */
#include "LockWaitAsker.h"

#include "TqsProductionDb.h"

#include "DataLink.h"

#include <chrono>
#include <memory>

CLockWaitAsker::~CLockWaitAsker()
{
    {
        // Set under the mutex, so the flag cannot change between Run's check and its wait, where
        // the wake-up would be lost.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CLockWaitAsker::Watch(const QString& dataLink, qint64 connectionId)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_link = dataLink;
        m_connection = connectionId;
        ++m_watch;
        m_answer = Answer();
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
}

void CLockWaitAsker::StopWatching()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_connection = 0;
        ++m_watch;
        m_answer = Answer();
    }
    m_wake.notify_all();
}

CLockWaitAsker::Answer CLockWaitAsker::LastAnswer() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_answer;
}

void CLockWaitAsker::Run()
{
    // The connection of the current watch; it lives on this thread only.
    std::unique_ptr<CTqsProductionDb> db;
    int openedFor = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop)
    {
        if (m_connection <= 0)
        {
            if (db)
            {
                // Closing may take time, so it runs unlocked; the loop then starts over because a
                // new watch may have come meanwhile.
                lock.unlock();
                db.reset();
                lock.lock();
                continue;
            }
            m_wake.wait(lock);
            continue;
        }
        const int watch = m_watch;
        const QString link = m_link;
        const qint64 connection = m_connection;
        lock.unlock();
        // While opening fails, db stays null, so each round tries again and reports -1.
        if (!db || openedFor != watch)
        {
            db.reset();
            Platform::DataLinkProperties properties;
            QString error;
            auto opened = std::make_unique<CTqsProductionDb>();
            if (Platform::CDataLink::ReadFile(link, properties, error))
            {
                properties.connectTimeout = TimeoutSeconds;
                properties.readTimeout = TimeoutSeconds;
                if (SUCCEEDED(opened->Open(properties)))
                    db = std::move(opened);
            }
            openedFor = watch;
        }
        QString holder;
        const int waits = db ? db->DescribeLockWait(connection, holder) : -1;
        lock.lock();
        if (m_watch == watch)
        {
            m_answer.asked = true;
            m_answer.waits = waits;
            m_answer.holder = holder;
        }
        // One question a second, until the watch ends or changes.
        m_wake.wait_for(lock, std::chrono::seconds(1), [this, watch] { return m_stop || m_watch != watch; });
    }
    lock.unlock();
    db.reset();
}
