/*
 * Turns a connection string or data-link file into DataLinkProperties and opens, reopens, checks
 * and closes Qt SQL connections from it. Text runs through InitStringFromText, SplitInitString and
 * ParseInitString, which picks the engine; Open then goes to the SQLite or the MariaDB path.
 * BuildInitString, WriteFile and WriteOptionFilePassword go the other way and write what the
 * readers here accept. Each opened connection has its own name in Qt's global connection list, so
 * it has to end with Close, which drops the handle before it removes the name.
 */
#include "DataLink.h"

#include "AtomicFile.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QMap>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
namespace
{
// Shared by all threads, hence atomic. Adding a connection under a name already in use would
// replace the older one, so a number is not handed out twice; the first name is "DataLink-1".
std::atomic<unsigned> g_connectionCounter{0};

QString NewConnectionName()
{
    return QStringLiteral("DataLink-%1").arg(g_connectionCounter.fetch_add(1) + 1);
}

// Splits "key=value;key2=\"quoted;value\";..." into pairs (keys lower-cased and trimmed).
QList<std::pair<QString, QString>> SplitInitString(const QString& text)
{
    QList<std::pair<QString, QString>> pairs;
    int i = 0;
    const int n = text.size();
    while (i < n)
    {
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        // The next "=" belongs to a later part when a ";" comes before it. In "abc;Port=3306" the
        // ";" is at 3 and the "=" at 8, so the scan goes on at 4 with "Port".
        if (eq < 0 || (semi >= 0 && semi < eq))
        {
            // A part without "=" carries nothing.
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        int j = eq + 1;
        while (j < n && text.at(j).isSpace())
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\'')))
        {
            // Inside quotes a ";" is plain text and a doubled quote stands for one: "a;""b" with
            // its outer quotes reads as a;"b. A quote that is not closed takes the rest of the
            // text, and whatever follows a closing quote up to the next ";" is dropped.
            const QChar quote = text.at(j++);
            while (j < n)
            {
                if (text.at(j) == quote)
                {
                    if (j + 1 < n && text.at(j + 1) == quote)
                    {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text.at(j++);
            }
            const int end = text.indexOf(QLatin1Char(';'), j);
            i = end < 0 ? n : end + 1;
        }
        else
        {
            // An unquoted value runs to the next ";" and may hold further "=" signs, because only
            // the first one ends the key: "Data Source=a=b" gives "a=b".
            const int end = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (end < 0 ? n : end) - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        // Repeated keys are all kept in their order, so the last one wins when ParseInitString
        // assigns them.
        if (!key.isEmpty())
            pairs.append({key, value});
    }
    return pairs;
}

// "Read", "Write", "ReadWrite", "Share Deny ..." joined by "|": read-only unless writing is asked.
bool ModeIsReadOnly(const QString& mode)
{
    bool read = false;
    bool write = false;
    for (const QString& part : mode.split(QLatin1Char('|')))
    {
        const QString p = part.trimmed().toLower();
        if (p == QLatin1String("read"))
            read = true;
        else if (p == QLatin1String("write") || p == QLatin1String("readwrite"))
            write = true;
    }
    // Without a mode neither flag is set and the link is writable. "Read|Share Deny None" gives
    // read-only, "Read|Write" does not.
    return read && !write;
}

// The outcome of the read is not looked at: IsJetFile judges the bytes that came and says no when
// there are fewer than 19.
QByteArray FileHead(const QString& path, int size)
{
    QByteArray head;
    ReadRegularFile(path, head, nullptr, size);
    return head;
}

// The signature of a Jet or Access database at the start of a file.
bool IsJetHead(const QByteArray& head)
{
    // The text starts at byte 4 and is 15 characters long, so 19 bytes are needed; the callers ask
    // for 20, which also covers the 16 bytes of the SQLite signature.
    return head.size() >= 19 && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

// Looks at the file before it touches the driver, so that a missing, foreign or Jet file gets a
// message of its own. Once the connection is added, each failure goes through Close, so that no
// dead name stays in Qt's list.
bool OpenSqlite(const DataLinkProperties& link, QSqlDatabase& db, QString& error)
{
    const QString& path = link.dataSource;
    if (path.isEmpty())
    {
        error = QStringLiteral("The data link names no database file (\"Data Source\" is empty)");
        return false;
    }
    // One read of the file's head serves both signatures.
    QByteArray head;
    QString why;
    int number = 0;
    // This has to come before the open: SQLite opened for writing creates a missing file, and a
    // mistyped path would then pass as a new, empty database.
    if (!ReadRegularFile(path, head, &why, 20, &number))
    {
        error = number == ENOENT ? QStringLiteral("Database file not found: %1").arg(path)
                                 : QStringLiteral("The database file %1 %2").arg(path, why);
        return false;
    }
    if (IsJetHead(head))
    {
        error = QStringLiteral("%1 is a Microsoft Jet (Access) database file; this system reads its "
                               "databases as SQLite files under the same name: convert it to SQLite")
                    .arg(path);
        return false;
    }
    // An empty file is let through, since SQLite takes a file of zero length as an empty database.
    // The length 16 is given explicitly because the signature's closing zero byte belongs to it.
    if (!head.isEmpty() && !head.startsWith(QByteArray("SQLite format 3\0", 16)))
    {
        error = QStringLiteral("%1 is not an SQLite database file").arg(path);
        return false;
    }
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), NewConnectionName());
    // Qt lists the name even when the driver is missing, which is why the invalid connection is
    // closed here as well.
    if (!db.isValid())
    {
        error = QStringLiteral("The SQLite driver (QSQLITE) is not installed; cannot open %1").arg(path);
        CDataLink::Close(db);
        return false;
    }
    db.setDatabaseName(path);
    // The busy timeout is in milliseconds: a statement that meets another connection's lock waits
    // up to 5 s before it fails.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (link.readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open())
    {
        error = QStringLiteral("Cannot open the SQLite database %1: %2").arg(path, db.lastError().text());
        CDataLink::Close(db);
        return false;
    }
    // A file that is not a database only shows itself on the first read.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
    {
        error = QStringLiteral("Cannot read the SQLite database %1: %2").arg(path, probe.lastError().text());
        // The query holds on to the connection; it is let go first, or Qt would warn on removal
        // that the connection is still in use.
        probe = QSqlQuery();
        CDataLink::Close(db);
        return false;
    }
    return true;
}

// Takes what the link leaves open (password, and host, port, user and database when the link names
// none) from the MySQL option file: groups [client], [client-mariadb] and the link's own group,
// later ones winning.
bool ApplyOptionFile(DataLinkProperties& link, QString& error)
{
    // An option file is a few lines; a megabyte is more than any holds.
    QByteArray content;
    QString why;
    if (!ReadRegularFile(link.optionFile, content, &why, 1 << 20))
    {
        error = QStringLiteral("Cannot read the option file %1 of %2: it %3").arg(link.optionFile, link.Describe(), why);
        return false;
    }
    // Group names are compared in lower case on both sides, so "[Client]" in the file counts too.
    QStringList groups{QStringLiteral("client"), QStringLiteral("client-mariadb")};
    if (!link.optionGroup.isEmpty())
        groups << link.optionGroup.toLower();
    QMap<QString, QString> values;
    bool inGroup = false;
    for (const QByteArray& raw : content.split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Lines that start with "!" are the option files' include directives; they are skipped, so
        // included files are not read.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('!')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
        {
            inGroup = groups.contains(line.mid(1, line.size() - 2).trimmed().toLower());
            continue;
        }
        if (!inGroup)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips options without a value and lines that begin with "=".
        if (eq <= 0)
            continue;
        // Option files allow "_" and "-" alike in option names, so both spellings end up under one
        // key.
        const QString key = line.left(eq).trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        QString value = line.mid(eq + 1).trimmed();
        // The size check keeps a value that is one lone quote from being taken for its own closing
        // quote. Only one outer pair is removed.
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) && value.endsWith(value.at(0)))
            value = value.mid(1, value.size() - 2);
        // A later line replaces an earlier one in the order of the file, whichever of the accepted
        // groups it stands in.
        values[key] = value;
    }
    // What the link itself names goes before the file; the file only fills the gaps. A port that
    // is not a number becomes 0, which ConfigureMySql treats as not given.
    if (link.password.isEmpty())
        link.password = values.value(QStringLiteral("password"));
    if (link.dataSource.isEmpty())
        link.dataSource = values.value(QStringLiteral("host"));
    if (link.port <= 0)
        link.port = values.value(QStringLiteral("port")).toInt();
    if (link.user.isEmpty())
        link.user = values.value(QStringLiteral("user"));
    if (link.database.isEmpty())
        link.database = values.value(QStringLiteral("database"));
    return true;
}

// Sets the server, account and database of a link (with what its option file adds) on a connection
// of the MariaDB driver.
bool ConfigureMySql(const DataLinkProperties& given, QSqlDatabase& db, QString& error)
{
    // Works on a copy, so the password from the option file goes to the connection only and does
    // not appear in the caller's link.
    DataLinkProperties link = given;
    if (!link.optionFile.isEmpty() && !ApplyOptionFile(link, error))
        return false;
    db.setHostName(link.dataSource);
    // With -1 the driver uses its default port.
    db.setPort(link.port > 0 ? link.port : -1);
    db.setDatabaseName(link.database);
    db.setUserName(link.user);
    db.setPassword(link.password);
    QStringList options;
    // The MySQL timeouts are in seconds, unlike SQLite's busy timeout. A value of 0 or less in the
    // link selects the default, 5 to connect and 60 to read or write.
    options << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(link.connectTimeout > 0 ? link.connectTimeout : 5);
    // A server that stops answering in the middle of a statement does not hang the program.
    const int readTimeout = link.readTimeout > 0 ? link.readTimeout : 60;
    options << QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(readTimeout)
            << QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(readTimeout);
    // An UPDATE counts the rows it matched, as on SQLite, also where a value stays the same.
    options << QStringLiteral("CLIENT_FOUND_ROWS");
    // Connect options take effect when the connection is opened, so this has to run before
    // ConnectMySql, and on a closed connection; Reopen closes first for that reason.
    db.setConnectOptions(options.join(QLatin1Char(';')));
    return true;
}

// One statement per text: the driver connects with multi-statement support, under which the
// server runs every statement of a text and the program reads the answer of the first one only
// (the others, their errors included, are dropped). Switched off, the server refuses a text that
// holds two. The switch is the client library's own call: the one of the library the driver was
// linked with (found from the driver's own code, whatever the library's file is called).
bool SingleStatementsOnly(QSqlDatabase& db, QString& error)
{
    using SetServerOption = int (*)(void*, int);
    constexpr int kMultiStatementsOff = 1; // MYSQL_OPTION_MULTI_STATEMENTS_OFF
    // The driver's first word is its class's table of functions, which lies in the driver's
    // library.
    const void* driverCode = *reinterpret_cast<void* const*>(db.driver());
    // The type of the function is declared by hand above, so this file needs no header of the
    // client library. A null result means that the symbol was found nowhere in the process.
    const auto setServerOption = reinterpret_cast<SetServerOption>(LinkedSymbol(driverCode, "mysql_set_server_option"));
    const QVariant handle = db.driver()->handle();
    // The driver's handle is the library's connection, "MYSQL*" (st_mysql*).
    if (!setServerOption || !handle.isValid() ||
        (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
    {
        // A missing switch counts as a failure, so a connection is not handed out with
        // multi-statement support still on.
        error = QStringLiteral("the MariaDB client library offers no switch for statements one at a time");
        return false;
    }
    // The variant holds the connection pointer itself, and constData() gives the address of that
    // pointer, hence the second dereference. The type name was compared above because this cast
    // checks nothing.
    void* connection = *static_cast<void* const*>(handle.constData());
    if (!connection || setServerOption(connection, kMultiStatementsOff) != 0)
    {
        error = QStringLiteral("the server did not switch to statements one at a time");
        return false;
    }
    return true;
}

// Connects a configured connection of the MariaDB driver; a link with "Mode=Read" gets a
// read-only session. On failure the connection is closed again.
bool ConnectMySql(const DataLinkProperties& link, QSqlDatabase& db, QString& error, QString* nativeError = nullptr)
{
    if (!db.open())
    {
        error = QStringLiteral("Cannot connect to %1: %2").arg(link.Describe(), db.lastError().text());
        // The code is filled only when the open itself fails. The later failures in this method
        // leave it empty, as Open cleared it.
        if (nativeError)
            *nativeError = db.lastError().nativeErrorCode();
        return false;
    }
    QString why;
    // The switch belongs to the server session, not to the Qt connection, so it has to be set
    // again after each open. That is why it stands here, where Open and Reopen both pass.
    if (!SingleStatementsOnly(db, why))
    {
        error = QStringLiteral("Cannot connect to %1: %2").arg(link.Describe(), why);
        db.close();
        return false;
    }
    if (link.readOnly)
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET SESSION TRANSACTION READ ONLY")))
        {
            error = QStringLiteral("Cannot make the session on %1 read-only: %2").arg(link.Describe(), q.lastError().text());
            // Releases the query's result before the connection under it is closed.
            q = QSqlQuery();
            db.close();
            return false;
        }
    }
    return true;
}

// Adds the data-link file to the reason a connection failed; false.
bool NameLinkFile(const DataLinkProperties& link, QString& error)
{
    if (!link.linkFile.isEmpty())
        error += QStringLiteral(" (data-link file %1)").arg(link.linkFile);
    // The fixed false lets Open and Reopen end with "ok || NameLinkFile(...)": on success the call
    // is skipped and the error text stays as it is.
    return false;
}

bool OpenMySql(const DataLinkProperties& link, QSqlDatabase& db, QString& error, QString* nativeError)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), NewConnectionName());
    if (!db.isValid())
    {
        error = QStringLiteral("The MariaDB driver (QMYSQL) is not installed; cannot connect to %1").arg(link.Describe());
        CDataLink::Close(db);
        return false;
    }
    // ConnectMySql only closes the connection when it fails; removing the name is done here.
    // Reopen relies on that difference, as it keeps the connection for a later attempt.
    if (!ConfigureMySql(link, db, error) || !ConnectMySql(link, db, error, nativeError))
    {
        CDataLink::Close(db);
        return false;
    }
    return true;
}
} // namespace

// Tells errors after which a new connection may help from errors of the statement itself. SQLite
// has no server to lose, so the answer for it is false whatever the code is.
bool CDataLink::IsConnectionLost(DataLinkEngine engine, const QString& nativeError)
{
    if (engine != DataLinkEngine::MySql)
        return false;
    // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, and ER_CLIENT_INTERACTION_TIMEOUT of newer MySQL servers.
    return nativeError == QLatin1String("2006") || nativeError == QLatin1String("2013") ||
           nativeError == QLatin1String("4031");
}

// A narrower question than IsConnectionLost: after 2013 the server may have carried out the
// statement, so repeating a change could apply it twice. After 2006 it was not sent.
bool CDataLink::IsAnswerLost(DataLinkEngine engine, const QString& nativeError)
{
    // CR_SERVER_LOST: the statement was sent, the answer did not come. (CR_SERVER_GONE_ERROR is a
    // connection found gone before the statement could be sent.)
    return engine == DataLinkEngine::MySql && nativeError == QLatin1String("2013");
}

// Finds a function in the libraries the process has already loaded, without loading any. The
// object that holds the anchor address is tried first with its dependencies, so that with two
// copies of a library loaded the anchor's own is preferred; then each loaded object is tried in
// turn. Null when none has the symbol.
void* LinkedSymbol(const void* anchor, const char* name)
{
    Dl_info info{};
    if (anchor && ::dladdr(anchor, &info) != 0 && info.dli_fname && *info.dli_fname)
    {
        // An object already loaded is found again (RTLD_NOLOAD), and its symbols are looked up
        // in it and in its dependencies; the extra reference is given back at once.
        if (void* object = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD))
        {
            // The address outlives the dlclose below: RTLD_NOLOAD only added a reference to an
            // object that others keep loaded.
            void* symbol = ::dlsym(object, name);
            ::dlclose(object);
            if (symbol)
                return symbol;
        }
    }
    // The callback is a plain function pointer and can capture nothing, so the name goes in and
    // the symbol comes out through this struct.
    struct Search
    {
        const char* name;
        void* symbol;
    } search{name, nullptr};
    ::dl_iterate_phdr(
        [](dl_phdr_info* object, size_t, void* data) {
            auto* found = static_cast<Search*>(data);
            // The program itself has no name here: its handle is the null name's.
            const char* file = object->dlpi_name && *object->dlpi_name ? object->dlpi_name : nullptr;
            void* handle = ::dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
            if (!handle)
                return 0;
            found->symbol = ::dlsym(handle, found->name);
            ::dlclose(handle);
            // A value other than 0 ends the walk through the loaded objects, so the first match
            // stays.
            return found->symbol ? 1 : 0;
        },
        &search);
    return search.symbol;
}

// The text goes into error messages, so it names the host, port, database, user and option file
// but leaves out the password.
QString DataLinkProperties::Describe() const
{
    switch (engine)
    {
    case DataLinkEngine::SQLite:
        return QStringLiteral("SQLite file %1").arg(dataSource);
    case DataLinkEngine::MySql:
    {
        QString text = QStringLiteral("MariaDB server %1").arg(dataSource.isEmpty() ? QStringLiteral("(default host)") : dataSource);
        if (port > 0)
            text += QStringLiteral(":%1").arg(port);
        if (!database.isEmpty())
            text += QStringLiteral(", database %1").arg(database);
        if (!user.isEmpty())
            text += QStringLiteral(", user %1").arg(user);
        if (!optionFile.isEmpty())
            text += QStringLiteral(", option file %1").arg(optionFile);
        return text;
    }
    case DataLinkEngine::None:
        break;
    }
    return QStringLiteral("provider \"%1\"").arg(provider);
}

// Fills the link from the key/value pairs, then settles the engine by the start of the provider
// name and makes relative paths absolute to baseFolder. Unknown keys are passed over. On failure
// the link may already hold some of the values, so only a true result makes it usable.
bool CDataLink::ParseInitString(const QString& initString, DataLinkProperties& link, QString& error,
                                const QString& baseFolder)
{
    link = DataLinkProperties();
    if (initString.trimmed().isEmpty())
    {
        error = QStringLiteral("The connection string is empty");
        return false;
    }
    QString mode;
    for (const auto& [key, value] : SplitInitString(initString))
    {
        if (key == QLatin1String("provider"))
            link.provider = value;
        else if (key == QLatin1String("data source") || key == QLatin1String("server") || key == QLatin1String("host"))
            link.dataSource = value;
        else if (key == QLatin1String("port"))
            link.port = value.toInt();
        else if (key == QLatin1String("initial catalog") || key == QLatin1String("database"))
            link.database = value;
        else if (key == QLatin1String("user id") || key == QLatin1String("user") || key == QLatin1String("uid"))
            link.user = value;
        else if (key == QLatin1String("password") || key == QLatin1String("pwd"))
            link.password = value;
        else if (key == QLatin1String("option file"))
            link.optionFile = value;
        else if (key == QLatin1String("option group"))
            link.optionGroup = value;
        else if (key == QLatin1String("connect timeout"))
            link.connectTimeout = value.toInt();
        else if (key == QLatin1String("mode"))
            mode = value;
    }
    link.readOnly = ModeIsReadOnly(mode);
    const QString provider = link.provider.trimmed().toLower();
    // Only the beginning is compared, so "Microsoft.Jet.OLEDB.4.0" matches with its version. Links
    // written for Jet lead to the SQLite engine, and OpenSqlite then refuses a file that is still
    // in the Jet format.
    if (provider.startsWith(QLatin1String("microsoft.jet.oledb")) || provider.startsWith(QLatin1String("sqlite")))
    {
        link.engine = DataLinkEngine::SQLite;
        QString path = link.dataSource;
        // Backslashes are ordinary characters in file names here, so Windows separators are turned
        // first. With the base folder "/data/links", "..\db\a.db" becomes "/data/links/../db/a.db"
        // and, once cleaned, "/data/db/a.db".
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!path.isEmpty() && QFileInfo(path).isRelative() && !baseFolder.isEmpty())
            path = QDir(baseFolder).filePath(path);
        // An empty path stays empty, so that OpenSqlite can report the missing "Data Source".
        // Without a base folder a relative path counts from the current directory.
        link.dataSource = path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    else if (provider.startsWith(QLatin1String("mariadb")) || provider.startsWith(QLatin1String("mysql")))
    {
        link.engine = DataLinkEngine::MySql;
        // A port behind the host replaces one given by the "Port" key: "db1:3307" gives the host
        // "db1" and the port 3307. A tail that is not a positive number stays part of the name.
        const int colon = link.dataSource.lastIndexOf(QLatin1Char(':'));
        bool numeric = false;
        const int port = colon > 0 ? link.dataSource.mid(colon + 1).toInt(&numeric) : 0;
        if (numeric && port > 0)
        {
            link.port = port;
            link.dataSource.truncate(colon);
        }
        if (!link.optionFile.isEmpty() && QFileInfo(link.optionFile).isRelative() && !baseFolder.isEmpty())
            link.optionFile = QDir(baseFolder).filePath(link.optionFile);
    }
    else
    {
        error = link.provider.isEmpty() ? QStringLiteral("The connection string names no provider")
                                        : QStringLiteral("Unknown database provider \"%1\"").arg(link.provider);
        return false;
    }
    return true;
}

// Decodes the file by its byte order mark, checks the header and returns the first line after it
// that is neither empty nor a ";" comment; further lines are ignored. On failure the result is
// empty and the error is only the end of a sentence, such as "is empty", which ReadFile puts
// behind the path.
QString CDataLink::InitStringFromText(const QByteArray& content, QString& error)
{
    QString text;
    if (content.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE)(content.mid(2));
    else if (content.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE)(content.mid(2));
    else if (content.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(content.mid(3));
    else if (content.size() >= 2 && content.at(0) != 0 && content.at(1) == 0)
        text = QStringDecoder(QStringDecoder::Utf16LE)(content); // UTF-16 without its mark
    else
        text = QString::fromUtf8(content);
    bool header = false;
    for (QString line : text.split(QLatin1Char('\n')))
    {
        // Trimming also takes off the "\r" that the split at "\n" leaves behind.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (!header)
        {
            if (line.compare(QLatin1String("[oledb]"), Qt::CaseInsensitive) != 0)
            {
                error = QStringLiteral("has no \"[oledb]\" header");
                return {};
            }
            header = true;
            continue;
        }
        if (line.startsWith(QLatin1Char(';')))
            continue;
        return line;
    }
    error = header ? QStringLiteral("holds no connection string") : QStringLiteral("is empty");
    return {};
}

bool CDataLink::ReadFile(const QString& path, DataLinkProperties& link, QString& error)
{
    link = DataLinkProperties();
    // A data link is a line or two; anything large is not one.
    QByteArray content;
    QString why;
    int number = 0;
    if (!ReadRegularFile(path, content, &why, 64 * 1024, &number))
    {
        error = number == ENOENT ? QStringLiteral("Data-link file not found: %1").arg(path)
                                 : QStringLiteral("Cannot read the data-link file %1: it %2").arg(path, why);
        return false;
    }
    const QString init = InitStringFromText(content, why);
    if (init.isEmpty())
    {
        error = QStringLiteral("The data-link file %1 %2").arg(path, why);
        return false;
    }
    // The folder of the data-link file is the base, so a link and a database with a relative path
    // can be moved together.
    if (!ParseInitString(init, link, why, QFileInfo(path).absolutePath()))
    {
        error = QStringLiteral("The data-link file %1: %2").arg(path, why);
        return false;
    }
    // Has to come after the parsing, since ParseInitString starts the link afresh. NameLinkFile
    // later uses it to tell which file a failed connection came from.
    link.linkFile = path;
    return true;
}

namespace
{
// A value of an init string as SplitInitString reads it back.
QString InitStringValue(const QString& value)
{
    // Covers the characters that SplitInitString treats specially and the outer spaces it would
    // trim. The value a;"b is written as "a;""b" with its outer quotes and reads back unchanged.
    const bool quote = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\'')) || value != value.trimmed();
    if (!quote)
        return value;
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// Replaces the file with the data through a temporary file that is private (0600) from its
// creation on, so that no other user can ever read what it holds.
bool WritePrivateFile(const QString& path, const QByteArray& data, QString& why)
{
    const QByteArray target = QFile::encodeName(path);
    // The temporary file lies in the target's own folder, because rename replaces a file in one
    // step only within one file system.
    const QByteArray temporary = target + ".tmp-" + QByteArray::number(static_cast<qint64>(::getpid()));
    // O_EXCL refuses a name that already exists, so the data cannot land in a file that someone
    // else created or that has wider permissions.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    qint64 written = 0;
    while (written < data.size())
    {
        // A write may take only part of the data, so the loop goes on from what was written; an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // The umask may have taken bits away at creation, so the mode is set exactly. The data is
    // synced before the rename, or a crash could leave the new name on incomplete contents.
    const bool complete = written == data.size() && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    // Saved because close may change errno before the message is made.
    const int savedErrno = errno;
    ::close(fd);
    if (!complete || ::rename(temporary.constData(), target.constData()) != 0)
    {
        why = QString::fromLocal8Bit(std::strerror(complete ? errno : savedErrno));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}
} // namespace

// Writes only what is set, in keys that ParseInitString knows. The password is left out on purpose
// of the format used here: it is read from the option file when the link is opened.
QString CDataLink::BuildInitString(const DataLinkProperties& link)
{
    QStringList parts;
    const auto add = [&parts](const char* key, const QString& value) {
        if (!value.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + InitStringValue(value);
    };
    if (link.engine == DataLinkEngine::MySql)
    {
        add("Provider", link.provider.isEmpty() ? QStringLiteral("MariaDB") : link.provider);
        add("Data Source", link.dataSource);
        if (link.port > 0)
            add("Port", QString::number(link.port));
        add("Initial Catalog", link.database);
        add("User ID", link.user);
        add("Option File", link.optionFile);
        add("Option Group", link.optionGroup);
    }
    else
    {
        add("Provider", link.provider.isEmpty() ? QStringLiteral("SQLite") : link.provider);
        add("Data Source", link.dataSource);
    }
    // A default timeout is not written, as ParseInitString starts from the same default.
    if (link.connectTimeout != DataLinkProperties().connectTimeout && link.connectTimeout > 0)
        add("Connect Timeout", QString::number(link.connectTimeout));
    if (link.readOnly)
        add("Mode", QStringLiteral("Read"));
    return parts.join(QLatin1Char(';'));
}

// Writes the layout that InitStringFromText expects: the header, a ";" comment and the connection
// string on one line.
bool CDataLink::WriteFile(const QString& path, const DataLinkProperties& link, QString& error)
{
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") +
                         BuildInitString(link) + QStringLiteral("\r\n");
    QByteArray content("\xFF\xFE", 2);
    for (QChar c : text)
    {
        // UTF-16 with the low byte first, to match the mark FF FE above: "[" (U+005B) becomes 5B
        // 00.
        const char16_t unit = c.unicode();
        content.append(static_cast<char>(unit & 0xFF));
        content.append(static_cast<char>(unit >> 8));
    }
    QString why;
    if (!WriteFileAtomically(path, content, &why))
    {
        error = QStringLiteral("Cannot write the data-link file %1: %2").arg(path, why);
        return false;
    }
    return true;
}

// Changes only the password in the [client] group of an option file and keeps the other settings,
// comments and groups. A missing file counts as empty and is created; one that exists but cannot
// be read is an error, as going on would replace its contents with the password alone.
bool CDataLink::WriteOptionFilePassword(const QString& path, const QString& password, QString& error)
{
    QByteArray content;
    QString why;
    int number = 0;
    if (QFileInfo::exists(path) && !ReadRegularFile(path, content, &why, 1 << 20, &number))
    {
        error = QStringLiteral("Cannot read the option file %1: it %2").arg(path, why);
        return false;
    }
    QString value = password;
    // The quotes keep outer spaces and stop "#" from starting a comment for programs that read it
    // so. A password that itself begins with a quote gets an outer pair too, since ApplyOptionFile
    // removes exactly one.
    if (value != value.trimmed() || value.contains(QLatin1Char('#')) || value.startsWith(QLatin1Char('"')) ||
        value.startsWith(QLatin1Char('\'')))
        value = QLatin1Char('"') + value + QLatin1Char('"');
    const QString passwordLine = QStringLiteral("password=") + value;

    // Every line stays but the [client] group's password lines, of which the new one takes the place.
    QStringList lines;
    bool inClient = false;
    bool written = false;
    for (const QByteArray& raw : content.split('\n'))
    {
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
        {
            // Reached at the header after the group: a password not yet written goes in here,
            // while it still belongs to [client]. A second [client] group loses its password lines
            // but gets no new one.
            if (inClient && !written)
            {
                lines << passwordLine;
                written = true;
            }
            inClient = trimmed.mid(1, trimmed.size() - 2).trimmed().compare(QLatin1String("client"), Qt::CaseInsensitive) == 0;
            lines << line;
            continue;
        }
        if (inClient && trimmed.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            continue;
        lines << line;
    }
    // Splitting text that ends in a newline gives an empty last part. Without this the file would
    // grow by a line with each change.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (!written)
    {
        // If the last group is [client], the line is simply added to it; otherwise a new [client]
        // group is opened at the end.
        if (!inClient)
            lines << QStringLiteral("[client]");
        lines << passwordLine;
    }
    if (!WritePrivateFile(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), why))
    {
        error = QStringLiteral("Cannot write the option file %1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool CDataLink::IsJetFile(const QString& path) { return IsJetHead(FileHead(path, 20)); }

// Starts from an invalid handle, and the engines' openers close what they added when they fail, so
// after a false result db is invalid and needs no Close.
bool CDataLink::Open(const DataLinkProperties& link, QSqlDatabase& db, QString& error, QString* nativeError)
{
    db = QSqlDatabase();
    if (nativeError)
        nativeError->clear();
    bool ok = false;
    switch (link.engine)
    {
    case DataLinkEngine::SQLite:
        ok = OpenSqlite(link, db, error);
        break;
    case DataLinkEngine::MySql:
        ok = OpenMySql(link, db, error, nativeError);
        break;
    case DataLinkEngine::None:
        error = QStringLiteral("No database provider for %1").arg(link.Describe());
        break;
    }
    return ok || NameLinkFile(link, error);
}

// Opens the same named connection again, so that other handles to it see the new session too.
// Unlike Open, it leaves the connection in Qt's list when it fails, and the caller can try again
// with the same db.
bool CDataLink::Reopen(const DataLinkProperties& link, QSqlDatabase& db, QString& error)
{
    if (!db.isValid())
    {
        error = QStringLiteral("No connection to %1 to open anew").arg(link.Describe());
        return false;
    }
    db.close();
    bool ok = false;
    switch (link.engine)
    {
    case DataLinkEngine::SQLite:
        // The file name and options that OpenSqlite set are still on the connection, so nothing is
        // configured again.
        ok = db.open();
        if (!ok)
            error = QStringLiteral("Cannot open the SQLite database %1: %2").arg(link.dataSource, db.lastError().text());
        break;
    case DataLinkEngine::MySql:
        // The option file is read again: a password changed meanwhile serves at once.
        ok = ConfigureMySql(link, db, error) && ConnectMySql(link, db, error);
        break;
    case DataLinkEngine::None:
        error = QStringLiteral("No database provider for %1").arg(link.Describe());
        break;
    }
    return ok || NameLinkFile(link, error);
}

// Asks SQLite to check the structure of the file; a connection of another driver passes without a
// check. The argument 1 stops at the first problem, so one row is enough: "ok" or the description
// of the damage, which goes into the error.
bool CDataLink::QuickCheck(const QSqlDatabase& db, QString& error)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return true;
    QSqlQuery check(db);
    check.setForwardOnly(true);
    if (!check.exec(QStringLiteral("PRAGMA quick_check(1)")))
    {
        error = QStringLiteral("The SQLite database %1 is damaged: %2").arg(db.databaseName(), check.lastError().text());
        return false;
    }
    const QString answer = check.next() ? check.value(0).toString() : QStringLiteral("no answer");
    if (answer == QLatin1String("ok"))
        return true;
    error = QStringLiteral("The SQLite database %1 is damaged: %2").arg(db.databaseName(), answer);
    return false;
}

// The order matters: the name is read while the handle is still valid, and the handle is dropped
// before the removal, because Qt expects no handle in use then. Copies of the handle and queries
// held by the caller have to be gone as well. An invalid db has no name, and nothing is removed.
void CDataLink::Close(QSqlDatabase& db)
{
    const QString name = db.connectionName();
    if (db.isOpen())
        db.close();
    db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}
} // namespace Platform
