// Data links: a ".udl" file or an init string names the provider and the connection of a database.
//
// A data-link file is UTF-16 LE with a byte-order mark (as written by the usual editors) or UTF-8;
// its first line is "[oledb]", lines starting with ";" are comments, and the first other line is
// the init string: "Provider=...;Data Source=...;..." (keys case-insensitive, values may be quoted
// with " or ').
//
// Providers and what they open:
//   "Microsoft.Jet.OLEDB.4.0" (any version), "SQLite"  -> the SQLite file "Data Source"
//       (QSQLITE). The catalogue databases keep their names ("TQS32DB.mdb" ...) but are SQLite
//       files: a real Jet/Access file is refused with a message that says so. A relative path is
//       taken relative to the data-link file's folder; "\" separators are accepted. The file must
//       exist (an empty file is an empty database). "Mode=Read" opens it read-only.
//   "MariaDB", "MySQL" (also with a version, "MariaDB.1") -> a server (QMYSQL):
//       "Data Source" or "Server" (host, optionally "host:port"), "Port", "Initial Catalog" or
//       "Database", "User ID" or "User", "Password". "Option File" (a MySQL option file, relative
//       to the data link's folder) gives what the link leaves out (password, host, port, user,
//       database) from its groups [client], [client-mariadb] and "Option Group". The connect timeout is "Connect Timeout" seconds (default 5). "Mode=Read"
//       makes the session read-only.
//
// Data-link files, option files and database files are opened only when they are regular files,
// and without blocking: a pipe or a device named in their place is refused at once.
//
// Passwords are never part of a description or error text (Describe, errors).
#pragma once

#include "PlatformExport.h"

#include <QSqlDatabase>
#include <QString>

namespace Platform
{
enum class DataLinkEngine
{
    None,   // no or unknown provider
    SQLite, // a file (the Jet provider's databases are SQLite files here)
    MySql   // a MariaDB or MySQL server
};

struct PLATFORM_EXPORT DataLinkProperties
{
    QString provider;    // as written
    DataLinkEngine engine = DataLinkEngine::None;
    QString dataSource;  // SQLite: absolute file path; server: host
    int port = 0;        // server port, 0: the client's default
    QString database;    // server: database name
    QString user;        // server: user name
    QString password;    // from the link; never logged or shown
    QString optionFile;  // server: MySQL option file
    QString optionGroup; // server: group of the option file
    int connectTimeout = 5; // seconds
    // Server: how long a statement's answer, or the sending of it, may take before the connection
    // counts as broken (seconds). Not part of a data link: a program sets it for a connection of
    // its own that must not wait long.
    int readTimeout = 60;
    bool readOnly = false;
    QString linkFile;    // the ".udl" file it came from; empty for an init string

    // "SQLite file /path" or "MariaDB server host:port, database db, user u" (no password).
    QString Describe() const;
};

class PLATFORM_EXPORT CDataLink
{
public:
    // Parses an init string. baseFolder resolves a relative SQLite path (empty: current folder).
    // False with a message in error for an empty string or an unknown or missing provider.
    static bool ParseInitString(const QString& initString, DataLinkProperties& link, QString& error,
                                const QString& baseFolder = QString());
    // Reads a ".udl" file and parses its init string. False with a message naming the file when
    // it is missing, unreadable, has no "[oledb]" header or no init string.
    static bool ReadFile(const QString& path, DataLinkProperties& link, QString& error);
    // Decodes the text of a data-link file (UTF-16 LE/BE with byte-order mark, UTF-8 with or
    // without one) and returns its init string; empty with a message when the text is not a data
    // link.
    static QString InitStringFromText(const QByteArray& content, QString& error);

    // The init string of a link, as ReadFile reads it back: "Provider=SQLite;Data Source=<file>" or
    // "Provider=MariaDB;Data Source=<host>;Port=<n>;Initial Catalog=<db>;User ID=<user>;Option
    // File=<file>" (parts without a value left out; values with ";", quotes or outer blanks quoted).
    // The password is never part of it: it belongs in the option file.
    static QString BuildInitString(const DataLinkProperties& link);
    // Writes a data-link file for the link (UTF-16 LE with byte-order mark, "[oledb]" header, the
    // init string), replacing the file as a whole. False with a message naming the file.
    static bool WriteFile(const QString& path, const DataLinkProperties& link, QString& error);
    // Sets "password" in the group [client] of a MySQL option file, keeping its other lines; the
    // file is created when missing. The file is written with mode 0600 from its first byte and
    // replaced as a whole. False with a message naming the file.
    static bool WriteOptionFilePassword(const QString& path, const QString& password, QString& error);

    // True when the file starts with the signature of a Jet or Access database.
    static bool IsJetFile(const QString& path);
    // True when a statement failed because the connection is gone: on a server, the database's
    // own error code (QSqlError::nativeErrorCode) says the server went away or the connection was
    // lost or ended for inactivity (a server ends a connection idle longer than its wait_timeout,
    // 8 hours by default). The connection must then be opened anew; its session settings are gone.
    static bool IsConnectionLost(DataLinkEngine engine, const QString& nativeError);
    // True when a statement failed because its connection broke after the server got it and
    // before its answer came (a server's lost connection during the statement): it may have run.
    static bool IsAnswerLost(DataLinkEngine engine, const QString& nativeError);

    // Opens a connection for the link under a connection name of its own (unique in the process,
    // safe from any thread; the connection belongs to the calling thread). On failure db is
    // invalid and error says what failed, naming the file or server; nativeError, when given,
    // receives the server's own code of a refused connection ("1045" a refused login, "1040" no
    // connection left), empty where there is none.
    static bool Open(const DataLinkProperties& link, QSqlDatabase& db, QString& error, QString* nativeError = nullptr);
    // Opens a connection that Open made anew, under the same name, so that every copy of db (the
    // sessions on it) goes on with the new one: for a connection that a server ended. The option
    // file is read again. False with error saying why; db stays valid (closed) for another attempt.
    static bool Reopen(const DataLinkProperties& link, QSqlDatabase& db, QString& error);
    // Closes the connection and removes its name; db is invalid afterwards.
    static void Close(QSqlDatabase& db);
    // Checks an open SQLite database file page by page (SQLite's quick check: milliseconds for the
    // catalogue databases, longer for a large file). False with the first damage it finds in
    // error (naming the file) for a file whose header is intact but whose pages are damaged.
    // Connections to a server pass unchecked.
    static bool QuickCheck(const QSqlDatabase& db, QString& error);
};
// The address of the function name that the code at anchor can call: looked up in the loaded
// object that holds anchor and in the objects it was linked with (a database driver's client
// library, whatever its file is called), else in every object the process has loaded. Null when
// none has it.
PLATFORM_EXPORT void* LinkedSymbol(const void* anchor, const char* name);
} // namespace Platform
