// Data-link files and init strings, and the clear refusals of what cannot be opened.
#include "DataLink.h"
#include "DataSource.h"
#include "DbTestFixture.h"
#include "DynamicRecordSetOleDb.h"
#include "Session.h"
#include "TestSupport.h"
#include "TraceLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using Platform::CDataLink;
using Platform::DataLinkEngine;
using Platform::DataLinkProperties;

namespace
{
// An empty SQLite file with one table and row, at path.
void MakeSqliteFile(const QString& path)
{
    // Creates the file with zero bytes, which SQLite takes for an empty database. It has to exist
    // before the link is opened, because a link to a missing file is refused (see nodb.udl below).
    QFile(path).open(QIODevice::WriteOnly);
    DataLinkProperties link;
    QString error;
    // A failing ASSERT leaves this helper but not the test that called it; the test then goes on
    // without a usable file.
    ASSERT_TRUE(CDataLink::ParseInitString("Provider=SQLite;Data Source=" + path, link, error)) << error.toStdString();
    QSqlDatabase db;
    ASSERT_TRUE(CDataLink::Open(link, db, error)) << error.toStdString();
    {
        // The block destroys the query before Close(): Qt wants no query left on a connection that
        // is being removed.
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE t (a INTEGER)"));
        ASSERT_TRUE(q.exec("INSERT INTO t VALUES (7)"));
    }
    CDataLink::Close(db);
}

// Gives the first value of t, 7 for a file from MakeSqliteFile, or -1 when the statement fails or
// finds no row. The session and record set are local, so they are gone before the caller's source
// is.
int ReadOne(CDataSource& source)
{
    CSession session;
    EXPECT_EQ(session.Open(source), S_OK);
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(session, "SELECT [a] FROM [t]") || !rs.MoveNext())
        return -1;
    return rs.GetLong(1);
}
} // namespace

TEST(DataLink, ReadsUtf16AndUtf8FilesWithTheJetOrSqliteProvider)
{
    TestSupport::TempDir dir;
    // An SQLite file under a Jet name: with the Jet provider in the link, the content of the file
    // decides that the engine is SQLite.
    MakeSqliteFile(dir.File("TQS32DB.mdb"));
    const QString init = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=TQS32DB.mdb;Persist Security Info=False";
    // Between them the files vary the encoding, the line ends, comments and blank lines, and the
    // case of the header. The last one quotes an absolute path, which must come through unchanged,
    // while the other two give a bare file name.
    const struct
    {
        const char* name;
        QByteArray content;
    } files[] = {
        {"utf16.udl", DbTest::Utf16LeWithBom("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + init + "\r\n")},
        {"utf8.udl", ("[oledb]\n; comment\n\n" + init + "\n").toUtf8()},
        {"utf8bom.udl", "\xEF\xBB\xBF[OLEDB]\r\nProvider=SQLite;Data Source=\"" + dir.File("TQS32DB.mdb").toUtf8() + "\"\r\n"},
    };
    for (const auto& f : files)
    {
        const QString path = dir.Write(f.name, f.content);
        DataLinkProperties link;
        QString error;
        ASSERT_TRUE(CDataLink::ReadFile(path, link, error)) << f.name << ": " << error.toStdString();
        EXPECT_EQ(link.engine, DataLinkEngine::SQLite);
        EXPECT_EQ(link.dataSource, dir.File("TQS32DB.mdb")) << f.name; // relative to the link's folder
        CDataSource source;
        ASSERT_EQ(source.OpenFromFileName(path), S_OK) << source.GetErrorText().toStdString();
        EXPECT_EQ(ReadOne(source), 7) << f.name;
    }
}

TEST(DataLink, ParsesInitStrings)
{
    DataLinkProperties link;
    QString error;
    // Keys and provider match in any case and with blanks around them, and the ".1" after the
    // provider is accepted. SERVER stands for Data Source, and its "db.example:3307" is split into
    // host and port.
    ASSERT_TRUE(CDataLink::ParseInitString(
        " provider = MariaDB.1 ; SERVER=db.example:3307;Initial Catalog=prod;User ID=bench;"
        "Password=\"pa;ss\"\"word\";Option File=my.cnf;Mode=Read|Share Deny Write;Connect Timeout=3",
        link, error, "/etc/mirentol"))
        << error.toStdString();
    EXPECT_EQ(link.engine, DataLinkEngine::MySql);
    EXPECT_EQ(link.dataSource, "db.example");
    EXPECT_EQ(link.port, 3307);
    EXPECT_EQ(link.database, "prod");
    EXPECT_EQ(link.user, "bench");
    // Inside quotes a semicolon belongs to the value and a doubled quote stands for one, so
    // "pa;ss""word" becomes pa;ss"word.
    EXPECT_EQ(link.password, "pa;ss\"word");
    EXPECT_EQ(link.optionFile, "/etc/mirentol/my.cnf");
    EXPECT_EQ(link.connectTimeout, 3);
    EXPECT_TRUE(link.readOnly);
    // Looks for the start of the password, so that a description cutting it off at the quote would
    // be caught too.
    EXPECT_FALSE(link.Describe().contains("pa;ss"));
    EXPECT_TRUE(link.Describe().contains("db.example:3307")) << link.Describe().toStdString();

    // Read alone makes a link read-only; Read together with Write does not, nor does a link
    // without a mode. The Share Deny parts do not count, although they contain the words Read and
    // Write.
    const struct
    {
        const char* mode;
        bool readOnly;
    } modes[] = {{"Mode=Read;", true}, {"Mode=ReadWrite;", false}, {"Mode=Read|Share Deny Read|Share Deny Write;", true},
                 {"Mode=Read|Write;", false}, {"", false}};
    for (const auto& m : modes)
    {
        ASSERT_TRUE(CDataLink::ParseInitString(QString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\x\\a.mdb;") + m.mode, link, error));
        EXPECT_EQ(link.readOnly, m.readOnly) << m.mode;
    }
    // Still the link of the last turn of the loop: backslashes have become slashes. Comparing the
    // end leaves room for a folder in front, as "C:" does not make a path absolute on every
    // platform.
    EXPECT_TRUE(link.dataSource.endsWith("C:/x/a.mdb")) << link.dataSource.toStdString();

    EXPECT_FALSE(CDataLink::ParseInitString("", link, error));
    EXPECT_FALSE(CDataLink::ParseInitString("Data Source=x", link, error));
    EXPECT_TRUE(error.contains("no provider")) << error.toStdString();
    EXPECT_FALSE(CDataLink::ParseInitString("Provider=SQLOLEDB;Data Source=x", link, error));
    EXPECT_TRUE(error.contains("SQLOLEDB")) << error.toStdString();
}

TEST(DataLink, BrokenLinksAndFilesGiveErrorsNamingThem)
{
    TestSupport::TempDir dir;
    // The 15 characters of the signature replace 15 bytes from offset 4, so the array keeps its 64
    // bytes.
    QByteArray jet(64, '\0');
    jet[1] = 1;
    jet.replace(4, 15, "Standard Jet DB");
    dir.Write("jet.mdb", jet);
    // SQLite itself reads a file at the first access, not when it opens it. The source therefore
    // has to touch the file while opening for the error to come from OpenFromFileName.
    dir.Write("garbage.mdb", "this is not a database at all, not even close.");
    const struct
    {
        const char* udl;       // file name, written with the content below unless it is null
        const char* content;
        const char* mustSay;   // part of the error text
    } cases[] = {
        {"missing.udl", nullptr, "missing.udl"},
        {"empty.udl", "", "empty.udl"},
        {"noheader.udl", "Provider=SQLite;Data Source=x.db\n", "[oledb]"},
        {"noinit.udl", "[oledb]\n; only a comment\n", "no connection string"},
        {"jet.udl", "[oledb]\nProvider=Microsoft.Jet.OLEDB.4.0;Data Source=jet.mdb\n", "Microsoft Jet"},
        {"garbage.udl", "[oledb]\nProvider=SQLite;Data Source=garbage.mdb\n", "not an SQLite database"},
        {"nodb.udl", "[oledb]\nProvider=SQLite;Data Source=nowhere.mdb\n", "nowhere.mdb"},
        {"provider.udl", "[oledb]\nProvider=Oracle;Data Source=x\n", "Oracle"},
    };
    for (const auto& c : cases)
    {
        // A null content leaves the file unwritten, whereas "" writes an empty one: missing.udl
        // and empty.udl are different cases.
        const QString path = c.content ? dir.Write(c.udl, c.content) : dir.File(c.udl);
        CDataSource source;
        EXPECT_EQ(source.OpenFromFileName(path), E_FAIL) << c.udl;
        EXPECT_FALSE(source.IsOpen());
        EXPECT_TRUE(source.GetErrorText().contains(c.mustSay)) << c.udl << ": " << source.GetErrorText().toStdString();
        // The link file is named even when the fault lies in what it points to: for nodb.udl the
        // text holds both nowhere.mdb and nodb.udl.
        EXPECT_TRUE(source.GetErrorText().contains(c.udl)) << c.udl << ": " << source.GetErrorText().toStdString();
    }
    // Both files end in .mdb, so the answer has to come from their content.
    EXPECT_TRUE(CDataLink::IsJetFile(dir.File("jet.mdb")));
    EXPECT_FALSE(CDataLink::IsJetFile(dir.File("garbage.mdb")));
}

TEST(DataLink, ReadOnlyModeRefusesWrites)
{
    TestSupport::TempDir dir;
    MakeSqliteFile(dir.File("a.db"));
    CDataSource source;
    // An init string has no file of its own to be relative to, so the folder for "a.db" is passed
    // along.
    ASSERT_EQ(source.OpenFromInitializationString("Provider=SQLite;Data Source=a.db;Mode=Read", dir.Path()), S_OK)
        << source.GetErrorText().toStdString();
    CSession session;
    ASSERT_EQ(session.Open(source), S_OK);
    EXPECT_TRUE(session.IsReadOnly());
    CDynamicRecordSetOleDb rs;
    // The file itself is writable here; the mode alone causes the refusal.
    EXPECT_FALSE(rs.Open(session, "INSERT INTO [t] VALUES (1)"));
    EXPECT_TRUE(rs.Open(session, "SELECT [a] FROM [t]"));
}

// An SQLite file that the user may not write opens for reading only.
TEST(DataLink, ReadOnlyFileIsAReadOnlySession)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes read-only files";
    TestSupport::TempDir dir;
    MakeSqliteFile(dir.File("a.db"));
    // Taken away only now, because MakeSqliteFile has to write the table first.
    ASSERT_TRUE(QFile::setPermissions(dir.File("a.db"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    CDataSource source;
    // No Mode in the string: the session has to learn from the file that it cannot write.
    ASSERT_EQ(source.OpenFromInitializationString("Provider=SQLite;Data Source=a.db", dir.Path()), S_OK)
        << source.GetErrorText().toStdString();
    CSession session;
    ASSERT_EQ(session.Open(source), S_OK);
    EXPECT_TRUE(session.IsReadOnly());
}

TEST(DataLink, UnreachableServerFailsQuicklyWithoutThePassword)
{
    // A port that certainly refuses: one we held and released.
    quint16 port = 0;
    {
        // The block closes the listener before the connect below. Were it still listening, the
        // connection would be accepted and the test would wait for the time-out instead of being
        // refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    CDataSource source;
    // The numeric address keeps the client on TCP; for the name localhost, MySQL client libraries
    // may use a Unix socket and ignore the port.
    const QString init = QString("Provider=MariaDB;Data Source=127.0.0.1;Port=%1;Initial Catalog=prod;User ID=bench;"
                                 "Password=Geheim-4711;Connect Timeout=2")
                             .arg(port);
    EXPECT_EQ(source.OpenFromInitializationString(init), E_FAIL);
    const QString error = source.GetErrorText();
    EXPECT_TRUE(error.contains(QString("127.0.0.1:%1").arg(port))) << error.toStdString();
    EXPECT_FALSE(error.contains("Geheim")) << error.toStdString();
}

TEST(DataLink, SilentServerTimesOut)
{
    // A listener that accepts connections but never greets: the connect timeout ends the wait.
    QTcpServer silent;
    // Nobody takes the connection from the listener, but the system completes the TCP handshake
    // for it, so the client gets connected and then waits for a greeting.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    CDataSource source;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(source.OpenFromInitializationString(
                  QString("Provider=MySQL;Server=127.0.0.1:%1;User ID=x;Password=y;Connect Timeout=1").arg(silent.serverPort())),
              E_FAIL);
    // The limit is far above the one second asked for, so a slow machine does not fail the test,
    // yet an endless wait would.
    EXPECT_LT(timer.elapsed(), 30000) << "the one-second connect time-out ends the wait, not the server";
    EXPECT_TRUE(source.GetErrorText().contains(QString("127.0.0.1:%1").arg(silent.serverPort()))) << source.GetErrorText().toStdString();
}

// Six threads open 25 sources each, 150 connections in all. Qt replaces a connection when its name
// is used again, so a name given out twice would take the connection away from another thread.
TEST(DataLink, ConnectionNamesStayUniqueAcrossThreads)
{
    TestSupport::TempDir dir;
    MakeSqliteFile(dir.File("a.db"));
    std::atomic<int> failures{0};
    std::vector<QThread*> threads;
    for (int t = 0; t < 6; ++t)
        threads.push_back(QThread::create([&] {
            for (int k = 0; k < 25; ++k)
            {
                // Created and destroyed within one turn, on the same thread, as Qt requires a
                // connection to be used by the thread that made it.
                CDataSource source;
                if (source.OpenFromInitializationString("Provider=SQLite;Data Source=" + dir.File("a.db")) != S_OK || ReadOne(source) != 7)
                    ++failures;
            }
        }));
    for (QThread* t : threads)
        t->start();
    for (QThread* t : threads)
    {
        // A QThread must have finished before it is deleted. The wait also keeps dir and failures,
        // which the threads hold by reference, alive long enough.
        t->wait();
        delete t;
    }
    EXPECT_EQ(failures.load(), 0);
    // Each source must have removed its connection when it was destroyed. The list covers the
    // whole process, so a connection left by an earlier test would show up here as well.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty()) << QSqlDatabase::connectionNames().join(",").toStdString();
}

TEST(RecordSetLog, TracesEachStatementAndLogsFailures)
{
    TestSupport::TempDir dir;
    MakeSqliteFile(dir.File("a.db"));
    CTraceLog* root = CTraceLog::GetInstance();
    ASSERT_EQ(root->OpenLogFile(dir.File("trace.log").toUtf8().constData(), 0, 0, 1, nullptr, 0, LOG_TRACE), 1);
    {
        // The block ends the record set, session and source while the log is still open.
        CDataSource source;
        ASSERT_EQ(source.OpenFromInitializationString("Provider=SQLite;Data Source=" + dir.File("a.db")), S_OK);
        CSession session;
        ASSERT_EQ(session.Open(source), S_OK);
        CDynamicRecordSetOleDb rs;
        EXPECT_TRUE(rs.Open(session, "SELECT [a] FROM [t] WHERE [a]=?", {7}));
        EXPECT_FALSE(rs.Open(session, "SELECT * FROM [no_such_table]"));
    }
    // Closed before it is read, so that the file holds all the lines.
    root->CloseLogFile();
    const QString log = QString::fromUtf8(TestSupport::ReadFile(dir.File("trace.log")));
    // The statement is logged with its placeholder, not with the bound 7 in its place.
    EXPECT_TRUE(log.contains("Executing SQL: SELECT [a] FROM [t] WHERE [a]=?")) << log.toStdString();
    EXPECT_TRUE(log.contains("Executing SQL result: 0x00000000")) << log.toStdString();
    EXPECT_TRUE(log.contains("Executing SQL result: 0x80040E14")) << log.toStdString();
    const QStringList errors = log.split('\n').filter("[error]");
    // Stops here on an empty list, as first() needs an element. That the first error names
    // no_such_table also shows that the good SELECT before it logged none.
    ASSERT_FALSE(errors.isEmpty()) << log.toStdString();
    EXPECT_TRUE(errors.first().contains("no_such_table")) << log.toStdString();
}
