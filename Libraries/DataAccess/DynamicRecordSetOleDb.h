// The record set through which all database code runs its SQL: open a statement on a session,
// step through the rows and read each column by number (1 .. GetColumnCount) or by exact name as a
// long, bool, double, text, date-time or byte array, converted by fixed rules. Statements without
// rows (INSERT, UPDATE, DELETE, DDL) are just Open and Close.
//
//     CDynamicRecordSetOleDb rs;
//     if (!rs.Open(session, "SELECT [Id], [Name] FROM [Mas_Type] WHERE [Id]>?", {minId}))
//         logger.Error("Open FAILED 0x%08X\n%s", rs.m_hr, qPrintable(rs.m_strSQL));
//     while (rs.MoveNext())
//         use(rs.GetLong(1), rs.GetString(2));
//     rs.Close();
//
// SQL text is written once in the Jet form (see SqlDialect.h): [names], TRUE/FALSE, "literals".
// Every value from outside (operators, files, devices, other programs) is bound through "?"
// placeholders and the params list, never put into the text; QuoteSqlText is only for texts that
// the code itself composes.
//
// Column types are reported as OLE DB type numbers (DBTYPE_*), derived from the declared column
// type (SQLite: the declaration's type name; MariaDB: the field type, TINYINT(1) being a boolean).
// Getters take a convert flag (callers pass 1) and never fail: an ordinal out of range, an unknown
// name or a type outside the rules gives 0, false, 0.0, an empty text or an invalid date-time.
// Before a row is fetched, after the last row and for NULL values the getters give the "cleared"
// value of the type (0, 0.0, empty, and 1899-12-30 00:00 for a date column).
//
// Column access by number is cheap: the column table is built once per Open and no getter looks a
// name up; the ...ByName twins search the cached names (exact, case-sensitive).
//
// A record set belongs to one thread at a time (the thread of its session's connection).
#pragma once

#include "MemoryStream.h"
#include "Session.h"
#include "TraceLog.h"
#include "WinTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

using DBTYPE = uint16_t;
using DBORDINAL = int;

enum DBTYPEENUM : DBTYPE
{
    DBTYPE_EMPTY = 0,
    DBTYPE_I2 = 2,
    DBTYPE_I4 = 3,
    DBTYPE_R4 = 4,
    DBTYPE_R8 = 5,
    DBTYPE_CY = 6,
    DBTYPE_DATE = 7,
    DBTYPE_BOOL = 11,
    DBTYPE_IUNKNOWN = 13,
    DBTYPE_I1 = 16,
    DBTYPE_UI1 = 17,
    DBTYPE_UI2 = 18,
    DBTYPE_UI4 = 19,
    DBTYPE_I8 = 20,
    DBTYPE_UI8 = 21,
    DBTYPE_STR = 129,
    DBTYPE_WSTR = 130,
    DBTYPE_NUMERIC = 131,
    DBTYPE_DBDATE = 133,
    DBTYPE_DBTIME = 134,
    DBTYPE_DBTIMESTAMP = 135
};

// Status of a column value in the current row.
using DBSTATUS = uint32_t;
constexpr DBSTATUS DBSTATUS_S_OK = 0;
constexpr DBSTATUS DBSTATUS_S_ISNULL = 3;

// Result codes of the record set besides S_OK and E_FAIL.
constexpr HRESULT DB_S_ENDOFROWSET = 0x00040EC6;
constexpr HRESULT DB_E_ERRORSINCOMMAND = static_cast<HRESULT>(0x80040E14u);
constexpr HRESULT DB_E_NOTABLE = static_cast<HRESULT>(0x80040E37u);

// Returns the text with every quote character doubled (for SQL literals the code composes itself).
QString QuoteSqlText(const QString& text, QChar quote = QLatin1Char('\''));

class CDynamicRecordSetOleDb
{
public:
    CDynamicRecordSetOleDb();
    ~CDynamicRecordSetOleDb();
    CDynamicRecordSetOleDb(const CDynamicRecordSetOleDb&) = delete;
    CDynamicRecordSetOleDb& operator=(const CDynamicRecordSetOleDb&) = delete;

    // Executes the statement on the session, binding params to its "?" placeholders in order.
    // Logs "Executing SQL: %s" and "Executing SQL result: 0x%08X" at trace, a failure with the
    // database's message at error (at debug while the connection is gone: the renewal says the
    // outage once). True when m_hr is a success code. A statement that finds its connection ended
    // by the server renews it and runs once more, outside a transaction; one whose answer was lost
    // with the connection fails instead when it may have changed data, and the connection is
    // renewed for the next statement (ConnectionRenewal.h).
    bool Open(CSession& session, QString sql, const QVariantList& params = {});
    // Closes the rows; empties m_strSQL, m_hr becomes 0.
    void Close();
    bool IsOpen() const { return m_open; }

    // Moves. MoveNext is true only when a row was fetched (the first call fetches the first row);
    // MoveFirst, MoveLast and MovePrev are true on any success, also when no row is there.
    // m_hr keeps the result (S_OK, DB_S_ENDOFROWSET or a failure).
    bool MoveFirst();
    bool MoveLast();
    bool MovePrev();
    bool MoveNext();

    // Typed access by ordinal (1-based) and by exact column name.
    int GetLong(DBORDINAL ordinal, int convert = 1) const;
    int GetLongByName(const QString& name, int convert = 1) const;
    int GetBool(DBORDINAL ordinal, int convert = 1) const;
    int GetBoolByName(const QString& name, int convert = 1) const;
    double GetDouble(DBORDINAL ordinal, int convert = 1) const;
    double GetDoubleByName(const QString& name, int convert = 1) const;
    QString GetString(DBORDINAL ordinal, int convert = 1) const;
    QString GetStringByName(const QString& name, int convert = 1) const;
    // Date and time columns (on SQLite stored as the text "yyyy-MM-dd hh:mm:ss" or as an OLE date
    // number); invalid for every other column type (a text column too, whatever it holds). The
    // convert flag has no effect.
    QDateTime GetDateTime(DBORDINAL ordinal, int convert = 1) const;
    QDateTime GetDateTimeByName(const QString& name, int convert = 1) const;
    // Long binary columns only; bytes is emptied first.
    bool GetBinary(DBORDINAL ordinal, QByteArray& bytes) const;
    bool GetBinaryByName(const QString& name, QByteArray& bytes) const;

    // Setters change the current row's values as the getters see them, until the next move; they
    // write nothing to the database. False for an unknown column or a type the value does not fit.
    // Long text (as UTF-16 without terminator) and binary values go into a long binary column as a
    // stream (WriteStream).
    bool SetLong(DBORDINAL ordinal, int value);
    bool SetLongByName(const QString& name, int value);
    bool SetBool(DBORDINAL ordinal, int value);
    bool SetBoolByName(const QString& name, int value);
    bool SetDouble(DBORDINAL ordinal, double value);
    bool SetDoubleByName(const QString& name, double value);
    bool SetString(DBORDINAL ordinal, const QString& value);
    bool SetStringByName(const QString& name, const QString& value);
    bool SetDateTime(DBORDINAL ordinal, const QDateTime& value);
    bool SetDateTimeByName(const QString& name, const QDateTime& value);
    bool SetBinary(DBORDINAL ordinal, const QByteArray& value);
    bool SetBinaryByName(const QString& name, const QByteArray& value);
    // Puts count bytes into a long binary column of the current row as a new memory stream,
    // releasing the stream the row held; false for another column type, or, when the stream cannot
    // take the bytes, with the value then NULL.
    bool WriteStream(DBORDINAL ordinal, const BYTE* bytes, ULONG count);

    // Status of a column's value in the current row: DBSTATUS_S_OK, or DBSTATUS_S_ISNULL for NULL
    // (also before a row is fetched and after the last one); false for an ordinal out of range.
    bool GetStatus(DBORDINAL ordinal, DBSTATUS* status) const;

    // Column description of the open result.
    DBORDINAL GetColumnCount() const { return static_cast<DBORDINAL>(m_columns.size()); }
    bool GetColumnType(DBORDINAL ordinal, DBTYPE* type) const;
    // Whether a column type holds whole numbers (signed or unsigned, 1 to 8 bytes), or numbers of
    // any kind (those, single and double precision and exact numerics).
    static bool IsIntegerType(DBTYPE type);
    static bool IsNumberType(DBTYPE type);
    // The column's name; empty for an ordinal out of range.
    QString GetColumnName(DBORDINAL ordinal) const;
    // Ordinal of the column with exactly this name; false when none.
    bool GetOrdinal(const QString& name, DBORDINAL* ordinal) const;

    // Rows changed by the last INSERT, UPDATE or DELETE (-1 when unknown).
    int GetRowsAffected() const { return m_rowsAffected; }
    // Key of the row the last INSERT created, when the engine reports one.
    QVariant GetLastInsertId() const { return m_lastInsertId; }
    // The database's message for the last failure (empty after a success).
    const QString& GetErrorText() const { return m_error; }
    // The database's own code of the last failure: the server's error number on MariaDB ("1213"
    // a deadlock, "2006" the server gone), SQLite's result code; empty after a success or where the
    // database gave none.
    const QString& GetNativeError() const { return m_nativeError; }
    // The last statement did not run because the connection is gone and could not be opened anew
    // (the server is away): one failure of an outage that the renewal logs once.
    bool IsConnectionGone() const { return m_gone; }
    // The last statement reached the server and the connection broke before its answer came:
    // it may have run (whether the connection could be opened anew afterwards or not).
    bool IsAnswerLost() const { return m_answerLost; }
    // The level at which a caller logs the last failure: error, or debug while the connection is
    // gone (the outage is logged once, by the renewal).
    int FailureLevel() const { return m_gone ? LOG_DEBUG : LOG_ERROR; }

    QString m_strSQL; // the SQL text of the last Open (as the caller wrote it); empty after Close
    HRESULT m_hr = 0; // result of the last Open or move; 0 after Close

private:
    struct Column
    {
        QString name;
        DBTYPE type;
    };
    // A long binary value the current row got through WriteStream.
    struct ColumnStream
    {
        bool set = false;
        DBSTATUS status = DBSTATUS_S_ISNULL;
        CMemoryStream* stream = nullptr; // one reference, held by the row
    };

    // Runs the statement; a failure is logged when log is set.
    bool Execute(bool log = true);
    // Execute, with the rule for a connection that its server ended (ConnectionRenewal.h).
    bool ExecuteOrRenew(CSession& session);
    void LogFailure();
    // The statement did not run: its connection is gone (why says more).
    void NoteGone(const QString& why);
    // Whether the statement only reads or sets the session (SELECT, SHOW, SET): run twice, it
    // changes nothing.
    static bool ChangesNothing(const QString& sql);
    bool Fetch(bool fetched);
    bool Fail(HRESULT hr);
    bool MakeScrollable();
    const QVariant& CurrentValue(int index) const;
    bool Setter(DBORDINAL ordinal, const QVariant& stored);
    // Releases the streams the current row holds.
    void ReleaseStreams();
    // The written stream of a long binary column, or null when the row holds none.
    const ColumnStream* WrittenStream(int index) const;
    DBORDINAL OrdinalOf(const QString& name) const;
    void DescribeColumns();

    mutable CTraceLogger m_logger;
    CSession* m_session = nullptr;
    QSqlQuery m_query;
    QString m_translated;
    QVariantList m_params;
    std::vector<Column> m_columns;
    std::vector<QVariant> m_override; // values the setters put into the current row
    std::vector<ColumnStream> m_streams; // streams WriteStream put into the current row
    mutable QVariant m_value;         // the value a getter reads
    bool m_anyOverride = false;
    bool m_open = false;
    bool m_rowValid = false;
    bool m_scrollable = false;
    int m_position = -1; // 0-based row of the cursor, -1 before the first row
    bool m_afterEnd = false; // the cursor stands after the last row
    int m_rowsAffected = -1;
    QVariant m_lastInsertId;
    QString m_error;
    QString m_nativeError;
    bool m_gone = false;
    bool m_answerLost = false;
};
