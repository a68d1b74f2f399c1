// The production database: the calibration records of the production orders in the tables whose
// names begin with "tqs_", beside the tables of the factory's order system. Created by its user for
// one operation or one dialog, opened from the data-link file that the settings name, used and
// closed again; the only coordination between benches sharing the database is the lock table.
//
//     CTqsProductionDb db;
//     if (FAILED(db.Open(folder + settings.GetDbConnection() + ".udl")) || !db.CheckTables())
//         ...                                   // keep the documents in XML files only
//     db.LockRecord(key, user);
//     int result = db.SaveOrder(&document);     // 0 saved
//
// The table schema is the program's data resource 49 (an XML "dbstructure", module "Mirentol").
// CheckTables compares the live database with it (names exactly, types as each engine reports
// them); CreateTables creates the tables that are missing, with the calibration points table
// "tqs_calibration_data" that the schema resource does not hold.
//
// Every value goes into the statements as a bound parameter: keys, user names, catalogue names,
// texts and numbers (doubles as doubles, so a value reads back exactly). Whatever writes more than
// one row runs in one transaction: a save or a delete that fails leaves the stored revision as it
// was. A lock is taken by one INSERT on the lock table's primary key, so of two benches locking
// one revision at the same moment exactly one succeeds.
//
// Texts are written only where they fit: a text longer than its column of the schema (the
// characters of a CHAR or VARCHAR column, the 65535 bytes of a TEXT column) is refused before
// anything is written, on every engine alike (a server in strict mode would refuse it, SQLite
// would keep it), and GetErrorText names the column, its width and the text.
//
// Several benches save on one server at once. A save runs at READ COMMITTED, so that its
// statements lock the rows they find and not the gaps between them (new orders of two benches lie
// side by side); a save that the server still ends for another bench's locks (a deadlock, a lock
// wait that timed out) is repeated whole, a few times, each time logged, and all of it waits no
// longer than the server's lock-wait time. A load reads in one transaction (one moment of the
// database), begun on a renewed connection where the server ended the old one.
//
// Small operations answer 1 for success or found, 0 for failure or not found, -1 where no number
// was found; SaveOrder answers 0 when saved and 1 to 5 for its failures (SaveOrderResult).
#pragma once

#include "DataSource.h"
#include "DynamicRecordSetOleDb.h"
#include "LinearizationSeries.h"
#include "Session.h"
#include "TqsRecords.h"
#include "TraceLog.h"
#include "WinTypes.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CProductionTransaction;
class CTqsData;
class TiXmlElement;

// One column of the schema. Definition may hold one "%d" standing for Length.
struct FieldDefinition
{
    QString Name;
    QString Definition;
    uint16_t Type = DBTYPE_STR; // the OLE DB type number the column must have
    int32_t Length = 0;         // 0 when the schema gives none
};

// One table of the schema; KeyDefinitions is the last clause of its creation statement.
struct TableDefinition
{
    QString Name;
    QString KeyDefinitions;
    std::vector<FieldDefinition> Fields;
};

// A piece of SQL with the values of its "?" placeholders, in order.
struct SqlPiece
{
    QString sql;
    QVariantList params;
};

// One calibration point of a scale: flow, scale value (SKT) and transmitter current (mA).
struct CalibrationPoint
{
    double Flow = 0.0;
    double Skt = 0.0;
    double Current = 0.0;

    void Clear() { *this = CalibrationPoint(); }
    // True when SKT and current are both 0 (the flow is not looked at).
    bool IsEmpty() const { return Skt == 0.0 && Current == 0.0; }
};

// The order-position record of the factory order system (ReadErpOrder).
struct ErpOrderInfo
{
    int DeviceCount = 0;
    QStringList TagNumbers; // one per device, in device order
    QString Medium;
    double Temperature = 0.0;
    QString TemperatureUnit;
    double Pressure = 0.0;
    QString PressureUnit;
    double Density = 0.0;
    QString DensityUnit;
    double Viscosity = 0.0;
    QString ViscosityUnit;
    double MaxFlow = 0.0;
    QString MaxFlowUnit;

    void Clear() { *this = ErpOrderInfo(); }
};

// Results of SaveOrder.
enum SaveOrderResult : int
{
    SAVE_ORDER_OK = 0,
    SAVE_ORDER_KEY_INCOMPLETE = 1, // nothing changed
    SAVE_ORDER_NO_DOCUMENT = 2,
    SAVE_ORDER_FAILED = 3,         // a statement failed; the stored revision is as it was
    SAVE_ORDER_LOCKED = 4,         // another user holds the revision's lock; nothing changed
                                   // (GetRecordLock names the holder)
    // The connection broke while the commit was under way (the server went away before it
    // answered): the new revision may or may not be stored, and nothing here can tell. The caller
    // must not say that nothing was stored: the operator reloads the revision and checks it.
    SAVE_ORDER_OUTCOME_UNKNOWN = 5
};

// Why the last operation of the production database failed, in the terms of the operator's
// message; what the database itself said stays in GetErrorText (and in the trace log).
struct ProductionDbFailure
{
    enum Kind
    {
        None,
        Statement,       // the database refused a statement
        TextTooLong,     // a text is longer than its column: table, column, limit (bytes or characters), length, text
        TableMissing,    // the table cannot be read (CheckTables)
        TableNotCreated, // the table could not be created (CreateTables)
        ColumnMissing,   // the table lacks the column (CheckTables)
        ColumnType,      // the column has another type than the schema's (CheckTables)
        OtherBenchLocks, // the server ended every attempt for another bench's locks (a deadlock, a lock wait that timed out)
        ServerTooSlow,   // a write's time ran out without meeting another bench's lock: the server answered too slowly
        StatementBinlog, // the server logs statements (binlog_format=STATEMENT), which refuses writes at READ COMMITTED
        ConnectionLost,  // the connection to the server is gone
        ServerSlow,      // a read was not answered in its time by a server that still takes connections
        // the connection broke while the server committed a write: whether it is stored is unknown
        CommitOutcomeUnknown,
        // Open: the connection was not opened
        LoginRefused,      // the server refused the account or its password
        ConnectionLimit,   // the server, or the account, has no connection left
        ServerUnreachable, // the server cannot be reached
        // the server took the connection but did not greet it in time (it is stopped or overloaded):
        // it may answer again at the next attempt
        ServerNotAnswering,
        NotOpened          // for another reason (the server's words in GetErrorText)
    };
    Kind kind = None;
    QString table;
    QString column;
    int limit = 0;
    bool bytes = false; // the limit counts UTF-8 bytes, not characters
    int length = 0;
    QString text;       // the text that does not fit

    void Clear() { *this = ProductionDbFailure(); }
};

// The name of this computer (at most 64 characters); empty when it cannot be read.
QString GetLocalComputerName();

class CTqsProductionDb
{
public:
    // The data resource of the schema in the module "Mirentol".
    static constexpr int SCHEMA_RESOURCE = 49;
    // The calibration points table, outside the schema resource.
    static const char* const CalibrationTableName; // "tqs_calibration_data"

    CTqsProductionDb();
    virtual ~CTqsProductionDb();
    CTqsProductionDb(const CTqsProductionDb&) = delete;
    CTqsProductionDb& operator=(const CTqsProductionDb&) = delete;

    // ---- Connection and schema ------------------------------------------------------------------
    // Opens data source and session from the data-link file. A success code when both are open;
    // GetErrorText says what failed (never with a password), GetFailure why in the operator's
    // terms (a refused login, no connection left, a server out of reach). Writes no log line.
    HRESULT Open(const QString& dataLinkPath);
    // The same from the properties of a data link (a connection with time-outs of its own).
    HRESULT Open(const Platform::DataLinkProperties& link);
    // Closes the session, then the data source; safe when nothing is open.
    void Close();
    bool IsOpen() const { return m_Session.IsOpen(); }
    // Why the last Open failed, or the database's reason of the last failed statement (after a
    // save that failed: what refused it, e.g. "database is locked", or the column a text does not
    // fit).
    const QString& GetErrorText() const { return m_Error; }
    // Why the last save, deletion, check or creation of tables failed (kind None when it did not).
    const ProductionDbFailure& GetFailure() const { return m_Failure; }
    CSession& GetSession() { return m_Session; }
    const CSession& GetSession() const { return m_Session; }
    CDataSource& GetDataSource() { return m_DataSource; }
    const CDataSource& GetDataSource() const { return m_DataSource; }

    // True when every schema table (and the calibration points table) is there with every column,
    // names compared exactly, types as the schema asks (texts may be reported as wide texts or
    // long texts, dates as any of the three date types). Stops at the first mismatch, which
    // GetErrorText names (the table, and the column that is missing or of another type).
    bool CheckTables();
    // Creates every table of the schema (and the calibration points table) that the database does
    // not hold yet; tables that exist are left alone. True when every needed creation succeeded.
    bool CreateTables();
    // The tables of the schema (and the calibration points table) that the database does not hold,
    // in the schema's order.
    QStringList MissingTables();

    bool LoadSchemaResource(int id);
    bool LoadSchemaFile(const QString& path);
    // Replaces the schema by the tables of a "dbstructure" element; false (schema kept) for none.
    bool ParseSchema(const TiXmlElement* root);
    void ClearSchema();
    const std::vector<TableDefinition>& GetTables() const { return m_Tables; }
    // The creation statement of a table, as CreateTables runs it.
    static QString BuildCreateStatement(const TableDefinition& table);
    // The OLE DB type number of a schema type name (any case); 129 for a name not in the table.
    static uint16_t ParseTypeName(const QString& name);
    // What a text column holds: characters (CHAR, VARCHAR) or UTF-8 bytes (TEXT); 0 for a column
    // that is no text column of a fixed width.
    struct TextWidth
    {
        int limit = 0;
        bool bytes = false;
    };
    static TextWidth GetTextWidth(const FieldDefinition& field);
    // The width of a text column of the program's schema; 0 when the program carries no schema
    // or the column is none of its text columns.
    static TextWidth SchemaTextWidth(const QString& table, const QString& column);
    // The length of a text as a column of that width counts it.
    static int TextLength(const QString& text, const TextWidth& width);
    // How often a save or deletion that the server ends for another bench's locks is tried in all:
    // a deadlock is repeated at once, a lock wait that timed out once.
    static constexpr int SaveAttempts = 5;
    // Called (on the thread of the save) while a save or deletion waits for another bench: on
    // SQLite while another program holds the file's write lock. A server's lock waits show only in
    // its lock tables (DescribeLockWait).
    void SetWaitObserver(std::function<void()> observer) { m_WaitObserver = std::move(observer); }
    // Asks the work in progress on this connection to stop, from any thread (the program ends):
    // no further statement is sent (each fails as stopped), and a transaction that waits for
    // SQLite's write lock gives up. A statement the server runs goes on; EndStatementOf ends it.
    void RequestStop() { m_StopRequested = true; }
    // Ends the statement that the server's connection of that number runs (MariaDB's KILL QUERY,
    // which an account may do to its own connections), on this connection; true when the server
    // took it.
    bool EndStatementOf(qint64 connectionId);
    // The server's own number of this connection (MariaDB's CONNECTION_ID()); 0 when there is none.
    qint64 GetConnectionId();
    // Whether the connection of that number waits for a lock that another connection holds, as
    // the server's lock tables say: -1 when they cannot be read (the account may not see them),
    // 0 when it does not wait, 1 when it does, with holder naming the other connection's account
    // and computer ("user@host").
    int DescribeLockWait(qint64 connectionId, QString& holder);

    // ---- Order keys and bookkeeping --------------------------------------------------------------
    static TqsOrderKey MakeOrderKey(const CTqsData& data);
    static void SetOrderKey(CTqsData& data, const TqsOrderKey& key);
    // True when the key identifies an order: BARC set, or KOMN set and POSI not 0.
    static bool HasEnoughPrimaryKeys(const TqsOrderKey& key);
    // "BARC, KOMN, POSI, Revision".
    static QString BuildKeyColumns();
    // "?, ?, ?, ?" with the key's four values.
    static SqlPiece BuildKeyValues(const TqsOrderKey& key);
    // "(BARC=? AND KOMN=? AND POSI=? AND Revision=?)" with the values; without the revision when
    // withRevision is 0.
    static SqlPiece BuildKeyWhere(const TqsOrderKey& key, int withRevision);
    // The key as log lines show it: "(BARC='A' AND KOMN='' AND POSI=0 AND Revision=2)".
    static QString DescribeKey(const TqsOrderKey& key, int withRevision);
    // A text as it is bound: an empty text, never NULL.
    static QVariant BindText(const QString& text);

    // 1 when the document's order revision exists.
    int QueryOrders(const CTqsData* data);
    // 1 when the document's order revision is write-protected.
    int IsWriteProtected(const CTqsData* data);
    // Highest stored revision of the order, -1 when none.
    int GetLatestRevision(const TqsOrderKey& key);
    // Highest calibration revision of the revision's calibration points, -1 when none.
    int GetLatestCalibrationRevision(const CTqsData* data);

    // Record locks. GetRecordLock: 1 when the revision counts as locked by another user (also when
    // the lock table cannot be read); the holder's name replaces userName, with the computer and
    // time of the lock; without a lock the names are emptied and the time is 1899-12-30 00:00.
    int GetRecordLock(const TqsOrderKey& key, QString& userName, QString& computerName, QDateTime& lockingTime);
    // 1 when this user holds the lock afterwards (taken, or refreshed when held already); 0 when
    // another user holds it or the lock table cannot be read or written.
    int LockRecord(const TqsOrderKey& key, const QString& userName);
    // 1 when no lock of this user is left; 0 when another user holds it or the lock table cannot be
    // read or written.
    int UnlockRecord(const TqsOrderKey& key, const QString& userName);
    // The lock rows of one program. A program takes a record by writing a row of its own and
    // releases it by removing only that row: a row of the same user that another program wrote
    // (another bench, or a second program on this one) is that program's until this one takes it
    // over, which the operator agrees to first.
    // The row this program writes now for user: this computer, the time now, always later than
    // after (the row it takes over).
    static RecordLockRow NewLockRow(const QString& user, const QDateTime& after = QDateTime());
    // The revision's lock row: 1 found, 0 none (row emptied), -1 the table cannot be read (logged).
    int ReadRecordLock(const TqsOrderKey& key, RecordLockRow& row);
    // Takes the lock of a revision nobody holds, by inserting mine (one INSERT on the table's
    // primary key: of two programs one wins). 1 taken; 0 a row stands there (holder: it, as read
    // afterwards); -1 the table could not be read or written (the row may stand: a lost answer).
    int TakeRecordLock(const TqsOrderKey& key, const RecordLockRow& mine, RecordLockRow& holder);
    // Writes mine over the row seen (a row of mine.user), in one statement conditioned on seen:
    // 1 when that row was there and is mine now; 0 when it changed or went meanwhile; -1 when the
    // statement failed.
    int TakeOverRecordLock(const TqsOrderKey& key, const RecordLockRow& seen, const RecordLockRow& mine);
    // Removes the row mine, in one statement conditioned on it: 1 removed; 0 it does not stand
    // there (holder: the row that does, empty when none); -1 the statement failed (nothing known).
    int ReleaseRecordLock(const TqsOrderKey& key, const RecordLockRow& mine, RecordLockRow& holder);
    // The lock row under which the next SaveOrder or DeleteOrder writes: only that row goes with
    // the save or the deletion, and a row of the document's user that is not it (another
    // program's) refuses it as one of another user does. An empty row: the writer holds none.
    // Without it (nullopt, the default) a row of the document's user counts as the saver's, and a
    // deletion takes whatever row stands.
    void SetSaveLock(std::optional<RecordLockRow> own) { m_SaveLock = std::move(own); }
    // The write under way waits, or waited, for a row that another connection holds, as the
    // server's lock tables showed it (from any thread): a write whose time runs out then ran out
    // for that other bench, not for a slow server.
    void NoteLockWaitSeen() { m_LockWaitObserved = true; }

    // Deletes the revision's rows from every schema table (its lock included) in one transaction,
    // repeated as a save is when the server ends it for another bench's locks; 1 when done, 0
    // (nothing deleted) when the key is incomplete or a statement failed; 0 with the failure
    // CommitOutcomeUnknown when the commit's answer went with the connection (it may be done);
    // -1 (nothing deleted) when the lock row is not the one SetSaveLock named.
    int DeleteOrder(const TqsOrderKey& key);

    // ---- Whole orders ----------------------------------------------------------------------------
    // Stores the document as the order revision its commission names (see SaveOrderResult). Adds a
    // revision entry to the document when it stored the revision (or may have: the commit's answer
    // was lost); a save that stored nothing leaves the document's revisions as they were. After a
    // successful save every device's transmitter values are marked as stored. The revision's lock row goes with the save when it is the document's
    // user's (m_UserName); a revision locked by another user is not stored (SAVE_ORDER_LOCKED).
    // Everything runs in one transaction, repeated (at most SaveAttempts times in all) when the
    // server ends it for another bench's locks; a commit whose answer is lost with the connection
    // gives SAVE_ORDER_OUTCOME_UNKNOWN (and an error line saying so), never SAVE_ORDER_FAILED.
    int SaveOrder(CTqsData* data);
    // Rebuilds the document from the order revision its commission names, in one read transaction;
    // false when the revision is missing or incomplete, the transaction did not begin, or a
    // statement failed, the calibration points' among them (the document is then reset and partly
    // filled; GetErrorText says why).
    bool LoadOrder(CTqsData* data);
    // DeleteOrder for the document's key; false without a document.
    bool DeleteDocumentOrder(const CTqsData* data);

    // ---- Physical values and calibration points ---------------------------------------------------
    int GetPhysicalValue(const TqsOrderKey& key, int valueId, PhysicalValue* value);
    int SetPhysicalValue(const TqsOrderKey& key, int valueId, const PhysicalValue& value);
    // Adds the document's calibration points under the next calibration revision, in one
    // transaction; 1 when every point was written, 0 (nothing written) when the transaction did
    // not begin.
    int SaveCalibrationData(CTqsData* data);
    // Puts the latest calibration points into the devices that hold no scale values or
    // linearisation of their own; 1 when the latest calibration revision was read. A point's current
    // comes back only where one was stored, the marks and the rest point by the rules of
    // LinearizationSeries.
    int LoadCalibrationData(CTqsData* data);
    // The flow-rate units a save reads a transmitter's table in (LinearizationSeries): a current is
    // stored against the flow its table's row was measured at, in the unit the table stores. Read
    // from the substance database by the caller on its own thread; without them a table that names
    // its flows gives no current.
    void SetFlowUnits(LinearizationSeries::FlowUnits units) { m_FlowUnits = std::move(units); }
    // The shortest text that reads back as the same value, with a decimal point; "0" (and a warn
    // line) for a NaN or an infinity.
    QString FormatDbDouble(double value);

    // ---- Factory order system ---------------------------------------------------------------------
    // Whether the database holds a table or a view of that name (letter case aside), as an order
    // system offers its tables: asked once per opened database and name. A lookup that fails (the
    // connection gone) is no answer: it counts as absent, is asked again next time and leaves
    // GetFailure with why.
    bool HasTable(const QString& name);
    int ReadErpOrder(const TqsOrderKey& key, ErpOrderInfo* info);
    // The tags of a device of the order system, empty when none; a read that failed (a table the
    // order system does not have, a connection lost) leaves GetFailure with why, kind None otherwise.
    QString GetTagNumber(const TqsOrderKey& key, int deviceIndex);
    QString GetPdTag(const TqsOrderKey& key, int deviceIndex);
    QString GetLongTag(const TqsOrderKey& key, int deviceIndex);
    // The tags of one device as read on another connection (a worker's): GetTagNumber, GetPdTag and
    // GetLongTag of that key and device answer them from then on without asking the server, also
    // on an object that is never opened (what a plug-in gets on the windows' thread).
    void KeepDeviceTags(const TqsOrderKey& key, int deviceIndex, const QString& tagNumber, const QString& pdTag,
                        const QString& longTag);
    // Whether the database holds the order system's table of general order data, which
    // GetErpOrderData reads (a bench's own database has none): looked for once per opened
    // database, its absence logged once per process at info.
    bool HasErpOrderData();
    // Kind 0 fluid, 1 temperature, 2 pressure, 3 density, 4 viscosity (value and unit), 5 unit of
    // the maximum flow; part 2 the second language of the text, any other the first. 1 when the
    // order's row was found; 0 without the order system's table or the order's row (GetFailure's
    // kind None), and 0 when a read failed (GetFailure says why: the caller tells the values that
    // were left out apart from those the order system does not have).
    int GetErpOrderData(const TqsOrderKey& key, int kind, const QString& language, int part, QString& text);
    // The revision |step| places after (step > 0) or before (step < 0) the key, in the order KOMN,
    // POSI, Revision; 1 when found and written into the key.
    int FindAdjacentOrder(TqsOrderKey& key, int step);

private:
    friend class CProductionTransaction;

    // The session on the data source that Open opened (opened: the data source's result).
    HRESULT OpenSession(HRESULT opened);
    // HasEnoughPrimaryKeys, with "not enough primary keys %s" at error when not.
    bool CheckPrimaryKeys(int line, const TqsOrderKey& key);
    // Runs a statement without rows; false with "Open FAILED 0x%08X\n%s" at error when it fails.
    bool Execute(int line, const QString& sql, const QVariantList& params);
    // The same without a log line of this class (NoteFailure keeps why it failed).
    bool Run(const QString& sql, const QVariantList& params);
    // Inserts one row of the order revision: the key columns, then the given columns (a list
    // "A, B, C") with their values.
    bool InsertRow(int line, const char* table, const char* columns, const TqsOrderKey& key, const QVariantList& values);
    // Inserts rows of the same columns, many to a statement. A text that does not fit its column
    // fails it before anything is written (GetErrorText says which); logFailure false leaves a
    // failing statement unlogged here, for a caller that reports it its own way. refused, when
    // given, receives the rows of the statement that failed (first row and count; the rows before
    // it are written, those after it not tried).
    struct RowSpan
    {
        qsizetype first = 0;
        qsizetype count = 0;
    };
    bool InsertRows(int line, const char* table, const char* columns, const TqsOrderKey& key, const QList<QVariantList>& rows,
                    bool logFailure = true, RowSpan* refused = nullptr);
    // False (logged, GetErrorText set) when a text of the rows is longer than its column.
    bool TextsFit(int line, const char* table, const QStringList& columns, const QVariantList& keyValues,
                  const QList<QVariantList>& rows);
    // Opens a query; false with "Open FAILED 0x%08X\n%s" at error when it fails.
    bool Query(int line, CDynamicRecordSetOleDb& rs, const QString& sql, const QVariantList& params);
    // Keeps why a statement failed: its text, and whether the server ended it for another
    // bench's locks (a deadlock or a lock wait that timed out; m_Conflict).
    void NoteFailure(const CDynamicRecordSetOleDb& rs);
    // Keeps why a write's commit failed; one whose answer went with the connection
    // (CommitOutcomeUnknown) leaves a connection that nothing more is asked of. True for that one.
    bool NoteCommitFailure(const CProductionTransaction& transaction);
    // A write of several rows in one transaction (attempt answers its result), repeated whole when
    // the server ends it for another bench's locks: a deadlock at once, a lock wait that timed out
    // once, SaveAttempts in all. The whole write has one deadline, the server's lock-wait time:
    // each attempt waits for locks at most half of it, and no statement beyond what is left of it.
    // what names the write in the log ("save").
    int WriteRepeated(const char* what, const TqsOrderKey& key, int failed, const std::function<int()>& attempt);
    // Before each statement: false when the work was asked to stop (RequestStop). Before a
    // statement of a write: its lock wait is cut to what is left of the write's deadline; false
    // (as a lock wait that timed out) when nothing is left. True outside a write.
    bool WithinWriteDeadline();
    // The stored rows of one attempt of SaveOrder, in one transaction.
    int SaveOrderOnce(CTqsData& data, const TqsOrderKey& key);
    // Opens a query and fetches its first row; false with "Open FAILED" or "MoveNext FAILED" at
    // error when it fails or has no row.
    bool QueryRow(int line, CDynamicRecordSetOleDb& rs, const QString& sql, const QVariantList& params);
    // A double as it is bound: NaN and infinities become 0 with a warn line.
    QVariant BindDouble(double value);
    // The first column of the first row of a query as int; fallback when none or failed.
    int QueryInt(int line, const QString& sql, const QVariantList& params, int fallback, bool logFailure);
    // The lock row of a revision (where: its key condition): -1 when the lock table cannot be read
    // (logged), 0 without a lock, 1 with the holder's name (trimmed) and, when asked, the computer
    // and the time of the lock.
    int ReadLock(int line, const SqlPiece& where, QString& holder, QString* computerName = nullptr,
                 QDateTime* lockingTime = nullptr);
    bool CheckTable(const TableDefinition& table);
    // Deletes the revision's rows from every schema table, the lock table only when withLock is set.
    bool DeleteOrderRows(const TqsOrderKey& key, bool withLock);
    // Inside a save's transaction: holds the revision's lock row (or its place) until the
    // transaction ends and removes it when it is the saver's (m_SaveLock, else any of userName).
    // 1 when the revision may be stored, 0 when another user or another program holds it (holder:
    // the name), -1 when the lock table cannot be read or written.
    int ReleaseLockForSave(const TqsOrderKey& key, const QString& userName, QString& holder);
    // The key condition of a revision's lock row that is this very row (user, computer, time).
    static SqlPiece LockRowWhere(const TqsOrderKey& key, const RecordLockRow& row);
    bool SaveOrderRows(CTqsData& data, const TqsOrderKey& key);
    bool SaveCalculationRows(const QList<CalculationData>& calculations, const TqsOrderKey& key);
    bool SaveDeviceRows(const QList<DeviceEntry>& devices, const TqsOrderKey& key);
    static constexpr const char* PhysicalValueColumns =
        "ValueId, ValueValue, MinRange, MaxRange, NormValue, UnitIdx, StdConversionFactor, StdConversionOffset, "
        "StdConversionFlags, UnitName";
    // The values of a physical value's row after the key.
    QVariantList PhysicalValueRow(int valueId, const PhysicalValue& value);
    bool LoadOrderRows(CTqsData& data, const TqsOrderKey& key);
    bool LoadCalculationRows(CalculationData& calculation, int calculationNo, const TqsOrderKey& key,
                             const QHash<int, PhysicalValue>& values);
    // The physical value of the current row of a "tqs_orders_physical_values" query.
    static PhysicalValue ReadPhysicalValue(const CDynamicRecordSetOleDb& rs);
    bool LoadDevices(CTqsData& data, const TqsOrderKey& key);
    bool LoadDeviceRows(DeviceEntry& device, int deviceNo, const TqsOrderKey& key);
    // Whether the database holds the order system's table (or view) of serial numbers.
    bool HasSerialNumberTable();
    // Whether the database holds a table (or view) of the order system (HasTable): its absence is
    // logged once per database and process at info, with what it means (withoutIt).
    bool HasOrderSystemTable(const QString& table, const char* withoutIt);
    int SaveCalibrationPoints(CTqsData& data);
    // Inserts the calibration points of one scale; false when a point was not written.
    bool SavePointRows(const TqsOrderKey& key, const QList<QVariantList>& rows);
    // The latest calibration points into the document: 1 read, -1 the revision holds none, 0 a
    // query failed (m_Error says why; the document is then partly filled).
    int LoadCalibrationPoints(CTqsData& data);
    QString ReadErpText(const QString& sql, const QVariantList& params);

    CTraceLogger m_Logger;
    CSession m_Session;
    CDataSource m_DataSource;
    std::vector<TableDefinition> m_Tables;
    TableDefinition m_CalibrationTable;
    QString m_Error;
    ProductionDbFailure m_Failure;
    LinearizationSeries::FlowUnits m_FlowUnits;
    // A statement since the last save began was ended by the server for another bench's locks:
    // the server has rolled the transaction back (a deadlock) or may have (a lock wait).
    bool m_Conflict = false;
    // The conflict was a lock wait that timed out (not a deadlock).
    bool m_LockWaitTimedOut = false;
    // A statement of the write under way met another bench's lock (it was ended for it).
    bool m_LockWaitSeen = false;
    // The server's lock tables showed this connection waiting for another connection's lock.
    std::atomic<bool> m_LockWaitObserved{false};
    // The lock row the next save writes under (SetSaveLock).
    std::optional<RecordLockRow> m_SaveLock;
    std::function<void()> m_WaitObserver;
    std::atomic<bool> m_StopRequested{false};
    // The end of the write in progress (WriteRepeated), and the lock wait its session has now
    // (seconds); forever and 0 outside a write.
    QDeadlineTimer m_WriteDeadline{QDeadlineTimer::Forever};
    int m_LockWaitSet = 0;
    // HasTable's answers for the open database, by name in lower case.
    QHash<QString, bool> m_KnownTables;
    // The tags KeepDeviceTags kept, of one device.
    struct KeptDeviceTags
    {
        TqsOrderKey key;
        int deviceIndex = -1;
        QString tagNumber;
        QString pdTag;
        QString longTag;
    };
    std::optional<KeptDeviceTags> m_KeptTags;
    // The result and the text of the last statement that failed.
    HRESULT m_FailedHr = S_OK;
    QString m_FailedSql;
};
