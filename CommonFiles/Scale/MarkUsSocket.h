// The client of the marking controller's line protocol on TCP: it asks the controller to load a job
// file ("LOADJOB:<path>" CR LF) and turns the one-line reply into success or a readable error.
//
// Waiting never freezes the window: while the client looks the controller's name up, connects or
// waits for the reply it keeps the application's paint and timer events flowing (user input
// waits). Connecting, name lookup included, gives up after the connect time-out (5 s); the request
// and the whole reply must be through within the reply time-out (30 s), however slowly the
// controller sends. A reply ends at its line end, when the controller closes the connection, or
// when nothing more arrives for a short pause after the first bytes; one still arriving when the
// time is up counts as an invalid reply.
#pragma once

#include "TraceLog.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

struct addrinfo;

class CMarkUsSocket
{
public:
    static constexpr int kPort = 3000;
    static constexpr const char* kCommand = "LOADJOB";

    CMarkUsSocket();
    virtual ~CMarkUsSocket();
    CMarkUsSocket(const CMarkUsSocket&) = delete;
    CMarkUsSocket& operator=(const CMarkUsSocket&) = delete;

    // Creates the stream socket (any local port); FALSE when the system gives none.
    BOOL Create();
    // Connects to the host name or address on the port within the connect time-out; FALSE when the
    // name is unknown, nobody accepts or the time runs out.
    BOOL Connect(const QString& address, int port);
    void Close();

    // Sends the request for the job and reads the reply; true when the controller loaded the job,
    // otherwise false with the reason appended to the error text and the trace log.
    bool LoadJob(const QString& jobPath);
    // The collected errors, one a line.
    const QString& GetErrorText() const { return m_errorText; }
    // Without append the text replaces the error text; with append it is added on a new line.
    void AddError(const QString& text, bool append);

    // The path as the request carries it: backslashes doubled, then ":" escaped with a backslash.
    static QByteArray EscapePath(const QString& path);
    // The error text of a status of the controller; false for a status it does not define.
    static bool StatusText(const QString& status, QString& text);

    // Milliseconds: connecting, waiting for the reply, and the pause that ends a reply without
    // line end.
    void SetTimeouts(int connectMs, int replyMs, int pauseMs);
    // The system's error number of the last failed socket call (0: none).
    int GetLastError() const { return m_lastError; }

    // How names are looked up: the system's getaddrinfo; a test hands in a resolver that does not
    // answer. Null restores the system's.
    using NameLookup = int (*)(const char* host, const char* service, const addrinfo* hints, addrinfo** result);
    static void SetNameLookup(NameLookup lookup);

private:
    // Waits until the socket is ready for the events or the time is up, keeping the window alive;
    // the poll result (0 on time-out, -1 on failure).
    int WaitFor(short events, int timeoutMs);
    // Looks the host up within the deadline, keeping the window alive; null when the name is
    // unknown or the time ran out (a lookup still running is left to end on its own).
    addrinfo* LookUp(const QByteArray& host, const QByteArray& service, const QDeadlineTimer& deadline);
    // Reads the reply into buffer (at most 1024 bytes) until the deadline; the number received,
    // negative on failure. expired: the deadline ended the reply while it was still arriving.
    int ReceiveReply(QByteArray& buffer, const QDeadlineTimer& deadline, bool& expired);
    void Fail(const QString& message);

    CTraceLogger m_log;
    QString m_errorText;
    int m_fd = -1;
    int m_lastError = 0;
    int m_connectTimeoutMs = 5000;
    int m_replyTimeoutMs = 30000;
    int m_pauseMs = 300;
};
