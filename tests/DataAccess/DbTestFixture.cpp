/*
 * Gives a test a fresh database and an open session on it. The constructors record failure instead
 * of throwing, so callers look at IsReady, Skipped and Error before they use the init string,
 * which carries server, account and database on to the data source and the data-link files.
 * Databases on the shared server are created and dropped over separate short connections, so the
 * test's own session is closed before its database goes. A private server is run through a script
 * whose printed lines supply its address, account and stop command.
 */
#include "DbTestFixture.h"

#include "DataLink.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>

#include <atomic>

#include <unistd.h>

namespace DbTest
{
namespace
{
QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// Keeps names apart within the process; the process number and a random part do so between test
// processes that share a server.
std::atomic<int> g_databaseCounter{0};

// A server's address and account as init-string parts (no database).
QString InitStringOf(const QString& host, const QString& port, const QString& user, QString password)
{
    // The three-argument arg fills all places in one pass, so a %1 inside the password stays as it
    // is. Quotes in the password are doubled because the value stands in quotes: a"b becomes
    // "a""b".
    QString text = QStringLiteral("Provider=MariaDB;Data Source=%1;User ID=%2;Password=\"%3\";")
                       .arg(host, user, password.replace(QLatin1Char('"'), QLatin1String("\"\"")));
    if (!port.isEmpty())
        text += QStringLiteral("Port=%1;").arg(port);
    return text;
}

// The shared test server's.
QString ServerInitString()
{
    return InitStringOf(Env("MIRENTOL_TEST_MYSQL_HOST"), Env("MIRENTOL_TEST_MYSQL_PORT"), Env("MIRENTOL_TEST_MYSQL_USER"),
                        Env("MIRENTOL_TEST_MYSQL_PASSWORD"));
}

// A new database's name, unique in the process.
QString NewDatabaseName()
{
    return QStringLiteral("mt_%1_%2_%3")
        .arg(::getpid())
        .arg(g_databaseCounter.fetch_add(1))
        .arg(QRandomGenerator::global()->bounded(100000));
}

// Runs one statement on a short administrative connection to a server (by default the shared one).
bool ServerExec(const QString& sql, QString& error, const QString& serverInit = ServerInitString())
{
    Platform::DataLinkProperties link;
    QSqlDatabase db;
    if (!Platform::CDataLink::ParseInitString(serverInit, link, error) || !Platform::CDataLink::Open(link, db, error))
        return false;
    bool ok;
    {
        // The query ends with this block, before Close, because Qt wants no query left on a
        // connection that is being removed. The error text is taken while the query still exists.
        QSqlQuery q(db);
        ok = q.exec(sql);
        if (!ok)
            error = q.lastError().text();
    }
    Platform::CDataLink::Close(db);
    return ok;
}
} // namespace

std::string EngineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "MariaDB";
}

QByteArray Utf16LeWithBom(const QString& text)
{
    // A new encoder for each call, since an encoder writes the mark just once, at the start of its
    // output. "A" gives the bytes FF FE 41 00.
    QStringEncoder encode(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encode(text);
}

bool ServerConfigured() { return !Env("MIRENTOL_TEST_MYSQL_HOST").isEmpty(); }

bool RunningUnderCi() { return TestSupport::RunningUnderCi(); }

CTestDatabase::CTestDatabase(Engine engine) : m_engine(engine)
{
    if (engine == Engine::SQLite)
    {
        const QString path = m_dir.File(QStringLiteral("test.db"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
        {
            m_error = QStringLiteral("cannot create %1").arg(path);
            return;
        }
        file.close();
        m_initString = QStringLiteral("Provider=SQLite;Data Source=\"%1\";").arg(path);
        m_ready = true;
        return;
    }
    if (!ServerConfigured())
    {
        m_skipped = true;
        m_error = QStringLiteral("no MariaDB test server configured (MIRENTOL_TEST_MYSQL_HOST is not set; "
                                 "start one with: eval \"$(scripts/servers/mariadb start | grep ^export)\")");
        return;
    }
    const QString name = NewDatabaseName();
    if (!ServerExec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name), m_error))
    {
        m_error = QStringLiteral("cannot create the test database on the MariaDB server: %1").arg(m_error);
        return;
    }
    // Set only after the creation succeeded: the destructor takes an empty name as nothing to
    // drop.
    m_serverDatabase = name;
    m_initString = ServerInitString() + QStringLiteral("Initial Catalog=%1;").arg(name);
    m_ready = true;
}

CTestDatabase::~CTestDatabase()
{
    if (!m_serverDatabase.isEmpty())
    {
        QString error;
        // IF EXISTS lets a test drop its database itself. A destructor has no result to return, so
        // a failed drop is added to the running test as a failure.
        if (!ServerExec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_serverDatabase), error))
            ADD_FAILURE() << "cannot drop the test database " << m_serverDatabase.toStdString() << ": " << error.toStdString();
    }
}

QString CTestDatabase::WriteDataLink(const QString& name) const
{
    const QString path = QFileInfo(name).isAbsolute() ? name : m_dir.File(name);
    const QByteArray bytes =
        Utf16LeWithBom(QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n%1\r\n").arg(m_initString));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

CPrivateServer::CPrivateServer(const QStringList& serverOptions)
{
    if (!ServerConfigured())
    {
        m_skipped = true;
        m_error = QStringLiteral("no MariaDB test server configured (MIRENTOL_TEST_MYSQL_HOST is not set)");
        return;
    }
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(MIRENTOL_MARIADB_SCRIPT), QStringList{QStringLiteral("start")} + serverOptions);
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
    {
        m_error = QStringLiteral("scripts/servers/mariadb start %1 failed").arg(serverOptions.join(QLatin1Char(' ')));
        return;
    }
    QMap<QString, QString> values;
    QString stop;
    for (const QString& line : QString::fromUtf8(script.readAllStandardOutput()).split(QLatin1Char('\n')))
    {
        // "export A=b=c" is stored as A with the value b=c: mid(7) takes off "export ", and only
        // the first equals sign separates. Lines of other kinds are passed over.
        if (line.startsWith(QLatin1String("export ")))
            values.insert(line.mid(7).section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        else if (line.startsWith(QLatin1String("stop:")))
            stop = line.mid(5);
    }
    m_serverInit = InitStringOf(values.value(QStringLiteral("MIRENTOL_TEST_MYSQL_HOST")), values.value(QStringLiteral("MIRENTOL_TEST_MYSQL_PORT")),
                                values.value(QStringLiteral("MIRENTOL_TEST_MYSQL_USER")),
                                values.value(QStringLiteral("MIRENTOL_TEST_MYSQL_PASSWORD")));
    // The stop command doubles as the ready mark: without it IsReady is false and the destructor
    // has nothing to run.
    m_stop = stop;
    if (m_stop.isEmpty())
        m_error = QStringLiteral("scripts/servers/mariadb start gave no stop command");
}

CPrivateServer::~CPrivateServer()
{
    if (m_stop.isEmpty())
        return;
    QProcess stop;
    stop.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), m_stop});
    // Waiting matters because a QProcess destroyed while its program runs kills it, which would
    // cut the stop short.
    stop.waitForFinished(60000);
}

qint64 CPrivateServer::ServerPid() const
{
    // The stop command names the server's folder last; the server writes its number there.
    const QString folder = m_stop.section(QLatin1Char(' '), -1);
    QFile file(folder + QStringLiteral("/mariadbd.pid"));
    // An empty folder would make the path /mariadbd.pid at the root, so it is checked before the
    // open. Content that is no number also gives 0.
    if (folder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

QString CPrivateServer::NewDatabase()
{
    if (!IsReady())
        return QString();
    const QString name = NewDatabaseName();
    if (!ServerExec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name), m_error, m_serverInit))
        return QString();
    return m_serverInit + QStringLiteral("Initial Catalog=%1;").arg(name);
}

void DbTestFixture::SetUp()
{
    m_database = std::make_unique<CTestDatabase>(GetParam());
    // The macro leaves SetUp by its own return, as a skip or under CI as a failure. It tests the
    // same condition that set Skipped, so it does not fall through to the checks below.
    if (m_database->Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_TRUE(m_database->IsReady()) << m_database->Error().toStdString();
    ASSERT_EQ(m_source.OpenFromInitializationString(m_database->InitString()), S_OK) << m_source.GetErrorText().toStdString();
    ASSERT_EQ(m_session.Open(m_source), S_OK);
}

// Takes down in the reverse order of SetUp, so that the fixture's session is closed when the
// database is dropped. googletest calls this after a failed or skipped SetUp too, so the Close
// calls also meet objects that were never opened.
void DbTestFixture::TearDown()
{
    m_session.Close();
    m_source.Close();
    m_database.reset();
}

bool DbTestFixture::Exec(const QString& sql, const QVariantList& params)
{
    CDynamicRecordSetOleDb rs;
    if (rs.Open(m_session, sql, params))
        return true;
    ADD_FAILURE() << "SQL failed: " << sql.toStdString() << "\n" << rs.GetErrorText().toStdString();
    return false;
}
QString DbTestFixture::LinkThrough(int port, const QString& more) const
{
    // Later keys of an init string win.
    const QString link = Folder() + QStringLiteral("/through-%1.udl").arg(port);
    QFile file(link);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(Utf16LeWithBom(
        QStringLiteral("[oledb]\r\n%1Data Source=127.0.0.1;Port=%2;%3\r\n").arg(m_database->InitString()).arg(port).arg(more)));
    return link;
}

int DbTestFixture::EndOtherConnections()
{
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND ID <> CONNECTION_ID()"))
    {
        ADD_FAILURE() << "cannot list the connections: " << rs.GetErrorText().toStdString();
        return -1;
    }
    // The ids are gathered and the list closed first, because the KILL statements run on the same
    // session.
    QList<qlonglong> ids;
    while (rs.MoveNext())
        ids << rs.GetString(1).toLongLong();
    rs.Close();
    for (const qlonglong id : ids)
        if (!Exec(QStringLiteral("KILL CONNECTION %1").arg(id)))
            return -1;
    return static_cast<int>(ids.size());
}
} // namespace DbTest
