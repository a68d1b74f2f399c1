// A scripted marking controller: it listens on port 3000 of a loopback address of its own
// (127.0.0.N, so that test processes running side by side never meet), takes one connection at a
// time, reads the request line and answers as scripted: reply pieces with pauses between them,
// then closing, or no reply at all.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace ScaleTest
{
class CMarkUsPeer
{
public:
    struct Piece
    {
        QByteArray bytes;
        int pauseBeforeMs = 0;
    };
    // What the peer does with each connection.
    struct Script
    {
        QList<Piece> reply;   // sent in order
        bool closeAtOnce = false; // close without reading or answering
        int holdMs = 0;       // stays connected (and silent) that long after the reply, or until the client goes
    };

    CMarkUsPeer();
    ~CMarkUsPeer();
    // Binds port 3000 on a free 127.0.0.N and starts serving; false when no address was free.
    bool Start(const Script& script);
    void SetScript(const Script& script);
    QString Address() const { return m_address; }
    // The requests received so far, each as it came (up to its line end).
    QList<QByteArray> Requests() const;

private:
    void Serve();

    QString m_address;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    Script m_script;
    QList<QByteArray> m_requests;
};
} // namespace ScaleTest
