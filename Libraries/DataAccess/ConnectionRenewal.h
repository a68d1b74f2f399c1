// The one rule for a connection that its server ended. A server closes a connection that stayed
// idle longer than its wait_timeout (8 hours by default), and it ends every connection when it is
// restarted; the programs and the calculation server keep their catalogue connections for days.
// Every statement of the record set passes here when it fails for a connection that is gone
// (CDataLink::IsConnectionLost): the connection is opened anew in place, so that every session on
// it goes on, and the statement is run once more, unless it may have changed data already: a
// statement that lost the server's answer to it (the connection broke while it ran) fails, and
// the connection is renewed for the next one. A transaction is begun through the same rule (a
// connection found gone is opened anew before "START TRANSACTION"). Inside a transaction nothing
// is renewed, whether it was begun through the session or by a statement's text ("START
// TRANSACTION", "BEGIN", "SET autocommit=0"): the transaction went with the connection, the
// statement fails, and its owner decides what to repeat.
//
// While the server stays away, one attempt is made per pause (a few seconds), so that a program or
// a core with many statements is not held for the connect time-out by each of them: a statement in
// between fails at once with the reason of the last attempt. The trace log says it once per
// outage: a warn line when the connection is found gone, an error line when it cannot be opened
// anew, an info line when it is back; the statements that fail meanwhile are debug lines.
//
// A data source and the sessions on it share one renewal (CDataSource, CSession); it belongs to
// the thread of its connection.
#pragma once

#include "DataLink.h"
#include "SqlDialect.h"
#include "TraceLog.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>

class CConnectionRenewal
{
public:
    CConnectionRenewal(const Platform::DataLinkProperties& link, const QSqlDatabase& db);

    // True when a statement that failed with this native error code failed because the connection
    // is gone (a server's connection only).
    bool IsLost(const QString& nativeError) const;
    // Opens the connection anew, unless the last attempt failed less than a pause ago. True when
    // it is open again; false with why (the last attempt's reason, naming the server).
    bool Renew(QString& why);
    // True while the connection is gone and could not be opened anew yet.
    bool IsAway() const { return m_away; }
    // A transaction begun by a statement's text and not ended by one yet (nor by the loss of the
    // connection, or its renewal); autocommit switched off by one counts as such a transaction.
    bool InTextTransaction() const { return m_textTransaction || m_autocommitOff; }
    // Each on its own: a transaction is open (begun by a text, or by a statement while autocommit
    // is off); autocommit is switched off.
    bool IsTextTransactionOpen() const { return m_textTransaction; }
    bool IsAutocommitOff() const { return m_autocommitOff; }
    void SetTextTransaction(bool on) { m_textTransaction = on; }
    void SetAutocommitOff(bool off) { m_autocommitOff = off; }
    // How the connection reads a statement's text (CSession::SetReading); a renewed connection
    // reads the program's own form again.
    const SqlReading& GetReading() const { return m_reading; }
    void SetReading(const SqlReading& reading) { m_reading = reading; }
    // While held, the connection is not opened anew under a statement (CSession::HoldConnection).
    bool IsHeld() const { return m_held; }
    void SetHeld(bool held) { m_held = held; }

    // The pause between two attempts while the server stays away (milliseconds; 5 s unless set).
    static int GetPause();
    static void SetPause(int milliseconds);

private:
    Platform::DataLinkProperties m_link;
    QSqlDatabase m_db;
    CTraceLogger m_logger;
    QElapsedTimer m_lastAttempt;
    bool m_away = false;
    bool m_textTransaction = false;
    bool m_autocommitOff = false;
    bool m_held = false;
    SqlReading m_reading;
    QString m_reason;
};
