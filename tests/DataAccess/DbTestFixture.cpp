#include "DbTestFixture.h"

#include "DataLink.h"

#include <QFile>
#include <QFileInfo>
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

std::atomic<int> g_databaseCounter{0};

// The server's address and account as init-string parts (no database).
QString ServerInitString()
{
    QString text = QStringLiteral("Provider=MariaDB;Data Source=%1;User ID=%2;Password=\"%3\";")
                       .arg(Env("MIRENTOL_TEST_MYSQL_HOST"), Env("MIRENTOL_TEST_MYSQL_USER"),
                            Env("MIRENTOL_TEST_MYSQL_PASSWORD").replace(QLatin1Char('"'), QLatin1String("\"\"")));
    if (!Env("MIRENTOL_TEST_MYSQL_PORT").isEmpty())
        text += QStringLiteral("Port=%1;").arg(Env("MIRENTOL_TEST_MYSQL_PORT"));
    return text;
}

// Runs one statement on a short administrative connection to the server.
bool ServerExec(const QString& sql, QString& error)
{
    Platform::DataLinkProperties link;
    QSqlDatabase db;
    if (!Platform::CDataLink::ParseInitString(ServerInitString(), link, error) || !Platform::CDataLink::Open(link, db, error))
        return false;
    bool ok;
    {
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
    const QString name = QStringLiteral("mt_%1_%2_%3")
                             .arg(::getpid())
                             .arg(g_databaseCounter.fetch_add(1))
                             .arg(QRandomGenerator::global()->bounded(100000));
    if (!ServerExec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name), m_error))
    {
        m_error = QStringLiteral("cannot create the test database on the MariaDB server: %1").arg(m_error);
        return;
    }
    m_serverDatabase = name;
    m_initString = ServerInitString() + QStringLiteral("Initial Catalog=%1;").arg(name);
    m_ready = true;
}

CTestDatabase::~CTestDatabase()
{
    if (!m_serverDatabase.isEmpty())
    {
        QString error;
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

void DbTestFixture::SetUp()
{
    m_database = std::make_unique<CTestDatabase>(GetParam());
    if (m_database->Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_TRUE(m_database->IsReady()) << m_database->Error().toStdString();
    ASSERT_EQ(m_source.OpenFromInitializationString(m_database->InitString()), S_OK) << m_source.GetErrorText().toStdString();
    ASSERT_EQ(m_session.Open(m_source), S_OK);
}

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
int DbTestFixture::EndOtherConnections()
{
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND ID <> CONNECTION_ID()"))
    {
        ADD_FAILURE() << "cannot list the connections: " << rs.GetErrorText().toStdString();
        return -1;
    }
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
