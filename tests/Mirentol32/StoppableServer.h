// A MariaDB server of a test's own that holds the program's production database, which the test
// stops (SIGSTOP: a hung host, a network that carries nothing) and resumes, what a test reads
// back from it, and how the windows answered meanwhile.
#pragma once

#include "DbTestFixture.h"

#include "ProgressDialog.h"
#include "ControlId.h"

#include "TqsData.h"
#include "TqsProductionDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

// Stores a new order with the key's numbers and the remarks "stored" in the database of a data
// link; true when stored.
inline bool StoreRecordAt(const QString& link, const TqsOrderKey& key)
{
    CTqsProductionDb db;
    if (FAILED(db.Open(link)))
        return false;
    CTqsData doc;
    doc.NewDocument(false);
    doc.m_UserName = QStringLiteral("fixture");
    doc.m_Commission.Remarks = QStringLiteral("stored");
    CTqsProductionDb::SetOrderKey(doc, key);
    return db.SaveOrder(&doc) == SAVE_ORDER_OK;
}

// The order system's table of serial numbers in the database of a data link, which a load reads
// after the record's own rows; true when made.
inline bool AddSerialNumberTable(const QString& link)
{
    CTqsProductionDb db;
    if (FAILED(db.Open(link)))
        return false;
    CDynamicRecordSetOleDb rs;
    return rs.Open(db.GetSession(), QStringLiteral("CREATE TABLE seriennummern (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, "
                                                   "NUMM INT, SENR VARCHAR(40))"));
}

// The program's production database on a server of the test's own: a new database there with the
// program's tables (and a record stored, when given), named by the program's data link
// "Produktion.udl". The link's path; empty when that failed.
inline QString MoveToServer(DbTest::CPrivateServer& server, const QString& programFolder, const TqsOrderKey* stored = nullptr)
{
    const QString init = server.NewDatabase();
    if (init.isEmpty())
        return QString();
    const QString link = programFolder + QStringLiteral("Produktion.udl");
    QFile file(link);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.write(DbTest::Utf16LeWithBom(QStringLiteral("[oledb]\r\n%1\r\n").arg(init))))
        return QString();
    file.close();
    {
        CTqsProductionDb db;
        if (FAILED(db.Open(link)) || !db.CreateTables())
            return QString();
    }
    return !stored || StoreRecordAt(link, *stored) ? link : QString();
}

// The Remarks of the record in the database of a data link.
inline QString StoredRemarks(const QString& link, const TqsOrderKey& key)
{
    CTqsProductionDb db;
    CTqsData doc;
    CTqsProductionDb::SetOrderKey(doc, key);
    return SUCCEEDED(db.Open(link)) && db.LoadOrder(&doc) ? doc.m_Commission.Remarks : QStringLiteral("(not loaded)");
}

// The lock rows in the database of a data link as "BARC|KOMN|POSI|Revision|UserName".
inline QStringList LockRowsOf(const QString& link)
{
    CTqsProductionDb db;
    if (FAILED(db.Open(link)))
        return {QStringLiteral("(not opened)")};
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(db.GetSession(), QStringLiteral("SELECT BARC, KOMN, POSI, Revision, UserName FROM tqs_record_locks "
                                                 "ORDER BY BARC, KOMN, POSI, Revision")))
        return {QStringLiteral("(not read)")};
    QStringList rows;
    while (rs.MoveNext())
        rows << QStringList{rs.GetString(1).trimmed(), rs.GetString(2).trimmed(), rs.GetString(3), rs.GetString(4),
                            rs.GetString(5).trimmed()}
                    .join(QLatin1Char('|'));
    return rows;
}

// A server of the test's own that holds the program's production database (with the record
// stored, when given): its process, which a test stops (SIGSTOP, a host that hangs) and which goes
// on whatever the test's end.
class StoppableServer
{
public:
    StoppableServer(const QString& programFolder, const TqsOrderKey* stored, const QStringList& options = {})
        : m_server(options)
    {
        if (!m_server.IsReady())
            return;
        m_link = MoveToServer(m_server, programFolder, stored);
        m_pid = static_cast<pid_t>(m_server.ServerPid());
    }
    ~StoppableServer() { Resume(); }
    bool Skipped() const { return m_server.Skipped(); }
    // Empty when it is ready; else why not.
    std::string Problem() const
    {
        if (!m_server.IsReady() || m_link.isEmpty())
            return "the server is not ready: " + m_server.Error().toStdString();
        return m_pid > 0 ? std::string() : "the server's process is unknown";
    }
    const QString& Link() const { return m_link; }
    void Stop()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGSTOP);
    }
    void Resume()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }

private:
    DbTest::CPrivateServer m_server;
    QString m_link;
    pid_t m_pid = 0;
};

// A table of the production database that another connection holds (LOCK TABLES ... WRITE): a
// statement of the program that reads it waits on the server until the holder lets go.
class HeldTable
{
public:
    HeldTable(const QString& link, const QString& table)
    {
        if (FAILED(m_db.Open(link)))
            return;
        CDynamicRecordSetOleDb rs;
        m_holding = rs.Open(m_db.GetSession(), QStringLiteral("LOCK TABLES %1 WRITE").arg(table));
    }
    ~HeldTable() { Release(); }
    bool IsHolding() const { return m_holding; }
    void Release()
    {
        if (!m_holding)
            return;
        m_holding = false;
        CDynamicRecordSetOleDb rs;
        rs.Open(m_db.GetSession(), QStringLiteral("UNLOCK TABLES"));
        m_db.Close();
    }

private:
    CTqsProductionDb m_db;
    bool m_holding = false;
};

// How long the windows' thread went at most without its ticks (every 50 ms) since the watch began.
class TickWatch
{
public:
    TickWatch()
    {
        m_ticks.setInterval(50);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.elapsed());
            m_since.restart();
        });
        m_since.start();
        m_ticks.start();
    }
    qint64 LongestGap() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_ticks;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// The text of the busy note while it shows; empty when none shows.
inline QString NoteText()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* note = qobject_cast<svProgressDialog*>(window); note && note->isVisible())
            if (const auto* text = Platform::FindControl<QLabel>(note, 1000))
                return text->text();
    return QString();
}

// What a command did while the server stopped answering in the middle of its statement.
struct StoppedRead
{
    bool held = false;  // the table was held to the command's end
    QString noted;      // what the busy note said when the server stopped
    qint64 took = -1;   // how long the command went on after the server stopped (-1: it did not stop)
    qint64 longestGap = 0; // the windows' longest time without their ticks
};

// Runs the command while the table is held (set before, or by the command itself): once the busy
// note shows, the work's statement waits for the table and the server stops (a hung host); after the
// command the server answers again and the table is let go.
inline StoppedRead RunWhileTheServerStops(StoppableServer& server, std::unique_ptr<HeldTable>& held,
                                          const std::function<void()>& command)
{
    StoppedRead read;
    QElapsedTimer stopped;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (read.noted.isEmpty() && held && held->IsHolding() && !NoteText().isEmpty())
        {
            read.noted = NoteText();
            server.Stop();
            stopped.start();
        }
    });
    watch.start();
    {
        const TickWatch ticks;
        command();
        read.took = stopped.isValid() ? stopped.elapsed() : -1;
        read.longestGap = ticks.LongestGap();
    }
    watch.stop();
    server.Resume();
    read.held = held && held->IsHolding();
    held.reset();
    return read;
}
