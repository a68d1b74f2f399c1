/*
 * Runs one SQL statement on a session and hands out its rows by column number, counted from 1, or
 * by name. Open translates the text, converts the values and runs it, renewing a lost connection
 * once; DescribeColumns then fixes a type for each column, and the getters and setters choose
 * their conversion by it. Rows are read forward only until MoveLast or MovePrev needs more, which
 * runs the statement again as scrollable. Values set by the caller stay in memory, hide the row's
 * own values and are dropped by the next move.
 */
#include "DynamicRecordSetOleDb.h"

#include "SqlDialect.h"

#include "CodePage.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringEncoder>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>

using Platform::DataLinkEngine;

// Doubles each quote inside the text but adds no outer quotes: O'Brien with the quote ' becomes
// O''Brien.
QString QuoteSqlText(const QString& text, QChar quote)
{
    QString out = text;
    out.replace(quote, QString(2, quote));
    return out;
}

namespace
{
// Type of a declared SQLite column, with the Jet type names the catalogue databases use.
DBTYPE TypeFromDeclaration(const char* declaration)
{
    QByteArray decl = QByteArray(declaration).trimmed().toUpper();
    // The length is noted before it is cut off at the parenthesis: "tinyint(1)" goes on as TINYINT
    // with oneDigit set, while "varchar(50)" goes on as VARCHAR.
    const bool oneDigit = decl.endsWith("(1)");
    const int paren = decl.indexOf('(');
    if (paren >= 0)
        decl.truncate(paren);
    const bool isUnsigned = decl.contains("UNSIGNED");
    decl = decl.replace("UNSIGNED", "").trimmed();
    // The order of the tests matters, because many of them search for a part of the name. SMALLINT
    // and BIGINT are compared whole before the search for INT, which would make them 4-byte
    // integers; DATE and TIME are compared whole before the search that takes DATETIME and
    // TIMESTAMP.
    if (decl.contains("BOOL") || decl == "BIT" || decl == "YESNO" || decl == "LOGICAL")
        return DBTYPE_BOOL;
    if (decl.contains("CHAR") || decl.contains("TEXT") || decl.contains("CLOB") || decl == "MEMO" || decl == "STRING")
        return DBTYPE_WSTR;
    if (decl.contains("BLOB") || decl.contains("BINARY") || decl == "IMAGE" || decl == "OLEOBJECT")
        return DBTYPE_IUNKNOWN;
    // TINYINT(1) is a boolean, plain TINYINT a signed byte and TINYINT UNSIGNED an unsigned one.
    if (decl == "TINYINT")
        return oneDigit && !isUnsigned ? DBTYPE_BOOL : isUnsigned ? DBTYPE_UI1 : DBTYPE_I1;
    if (decl == "BYTE")
        return DBTYPE_UI1;
    if (decl == "SMALLINT" || decl == "SHORT" || decl == "INT2")
        return isUnsigned ? DBTYPE_UI2 : DBTYPE_I2;
    if (decl == "BIGINT" || decl == "INT8")
        return isUnsigned ? DBTYPE_UI8 : DBTYPE_I8;
    if (decl.contains("INT") || decl == "LONG" || decl == "COUNTER" || decl == "AUTOINCREMENT")
        return isUnsigned ? DBTYPE_UI4 : DBTYPE_I4;
    if (decl == "SINGLE")
        return DBTYPE_R4;
    if (decl.contains("DOUBLE") || decl.contains("FLOA") || decl.contains("REAL") || decl.contains("NUMERIC") ||
        decl.contains("DECIMAL") || decl == "CURRENCY" || decl == "MONEY")
        return DBTYPE_R8;
    if (decl == "DATE")
        return DBTYPE_DBDATE;
    if (decl == "TIME")
        return DBTYPE_DBTIME;
    if (decl.contains("DATE") || decl.contains("TIME"))
        return DBTYPE_DATE;
    // Not recognised: DescribeColumns then goes by the type of the driver's field.
    return DBTYPE_EMPTY;
}

// Decides where no declaration does: for the other engines, and in SQLite for an expression such
// as COUNT(*). Every type not listed, strings among them, becomes text, so a column never stays
// without a type.
DBTYPE TypeFromField(const QSqlField& field, DataLinkEngine engine)
{
    switch (field.metaType().id())
    {
    case QMetaType::Bool:
        return DBTYPE_BOOL;
    case QMetaType::Char:
    case QMetaType::SChar:
        // MariaDB reports BOOLEAN as TINYINT(1).
        return engine == DataLinkEngine::MySql && field.length() == 1 ? DBTYPE_BOOL : DBTYPE_I1;
    case QMetaType::UChar:
        return DBTYPE_UI1;
    case QMetaType::Short:
        return DBTYPE_I2;
    case QMetaType::UShort:
        return DBTYPE_UI2;
    case QMetaType::Int:
        return DBTYPE_I4;
    case QMetaType::UInt:
        return DBTYPE_UI4;
    case QMetaType::Long:
    case QMetaType::LongLong:
        return DBTYPE_I8;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return DBTYPE_UI8;
    case QMetaType::Float:
        return DBTYPE_R4;
    case QMetaType::Double:
        return DBTYPE_R8;
    case QMetaType::QDate:
        return DBTYPE_DBDATE;
    case QMetaType::QTime:
        return DBTYPE_DBTIME;
    case QMetaType::QDateTime:
        return DBTYPE_DATE;
    case QMetaType::QByteArray:
        return DBTYPE_IUNKNOWN;
    default:
        return DBTYPE_WSTR;
    }
}


bool IsFloatType(DBTYPE type) { return type == DBTYPE_R4 || type == DBTYPE_R8; }
bool IsTextType(DBTYPE type) { return type == DBTYPE_WSTR || type == DBTYPE_STR; }

// The low 32 bits of an integer value, as a 32-bit column buffer would hold it.
int Low32(const QVariant& v)
{
    // 3000000000 comes out as -1294967296, and 4294967295 as -1; a null value gives 0.
    return static_cast<int>(static_cast<uint32_t>(v.toULongLong()));
}

// A double truncated toward zero; values outside the 32-bit range keep the low 32 bits of their
// 64-bit truncation, and NaN gives 0.
int Truncate(double d)
{
    // The comparison is negated so that NaN, for which every comparison is false, lands here too.
    // The limit lies just below 2^63, because casting a double outside the 64-bit range is
    // undefined. Inside it, -2.7 gives -2 and 4294967297.5 gives 1.
    if (!(std::fabs(d) < 9.2e18))
        return 0;
    return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(d)));
}

// The leading integer of a text: white space, an optional sign, decimal digits; no digits give 0.
int LeadingInteger(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    int64_t value = 0;
    while (i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
    {
        value = value * 10 + (text.at(i++).unicode() - '0');
        // Leaving at the first value above the int range keeps the 64-bit sum from overflowing,
        // however many digits follow. "-2147483648" also leaves here, one above the positive
        // limit, and still gets its exact value, the minimum.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

// The leading number of a text (decimal point, optional exponent); none gives 0.0.
double LeadingNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    QByteArray number;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
    {
        if (text.at(i) == QLatin1Char('-'))
            number += '-';
        // A plus sign is skipped and not copied, because from_chars accepts a leading minus but no
        // leading plus.
        ++i;
    }
    // Collects only characters that can belong to a number; a sign counts only directly after the
    // exponent letter. "1.5e-3kg" is cut to "1.5e-3" and gives 0.0015, while "7-2" stops before
    // the minus and gives 7.
    for (; i < n && text.at(i).unicode() < 0x80; ++i)
    {
        const char c = text.at(i).toLatin1();
        if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' ||
            ((c == '+' || c == '-') && (number.endsWith('e') || number.endsWith('E'))))
            number += c;
        else
            break;
    }
    double value = 0.0;
    // from_chars takes the longest valid prefix ("1e" reads as 1) and never consults the locale.
    std::from_chars(number.constData(), number.constData() + number.size(), value);
    return value;
}

// A text of a long binary value: UTF-16 LE when it holds a zero byte, else 8-bit (UTF-8) up to its
// end.
QString StreamText(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
    {
        QString wide;
        wide.reserve(bytes.size() / 2);
        // Two bytes make one character, low byte first: 48 00 69 00 reads as "Hi". An odd last
        // byte is left out. The casts to uint8_t keep a byte above 7F from spreading its sign bit
        // over the other half.
        for (int i = 0; i + 1 < bytes.size(); i += 2)
            wide += QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes.at(i)) | (static_cast<uint8_t>(bytes.at(i + 1)) << 8)));
        return wide;
    }
    return Platform::DecodeUtf8(bytes);
}

QDateTime ParseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // "2024-05-01 13:45:10" has its space at index 10; it is replaced by the T of the ISO form
    // before parsing. A fraction of a second behind it is kept. A text that fits none of the forms
    // gives an invalid date-time.
    if (t.size() >= 19 && t.at(10) == QLatin1Char(' '))
    {
        QString iso = t;
        iso[10] = QLatin1Char('T');
        return QDateTime::fromString(iso, Qt::ISODateWithMs);
    }
    // A date alone, such as "2024-05-01", means midnight of that day.
    if (t.size() == 10)
        return QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    return QDateTime::fromString(t, Qt::ISODateWithMs);
}

// An OLE automation date: days since 1899-12-30, the fraction the time of day (also for days
// before it, where the fraction still counts forward from midnight).
QDateTime FromOleDate(double date)
{
    // Negated so that NaN is refused as well; the range check also keeps the day count small
    // enough for the calendar arithmetic below.
    if (!(std::fabs(date) < 3000000.0))
        return QDateTime();
    // Whole days and time of day are taken apart, since the fraction is added forward even for
    // negative dates: -1.25 is one day before 1899-12-30 plus 0.25 day, so 1899-12-29 06:00, and
    // 2.5 is 1900-01-01 12:00.
    const double days = std::trunc(date);
    const qint64 ms = std::llround(std::fabs(date - days) * 86400000.0);
    return QDateTime(QDate(1899, 12, 30).addDays(static_cast<qint64>(days)), QTime(0, 0)).addMSecs(ms);
}

// A date-time column's value: the driver's date-time, an ISO text or an OLE date number.
QDateTime DateTimeValue(const QVariant& v)
{
    // The form goes by the value and not by the column: SQLite has no date type of its own, so one
    // column may hold texts in some rows and numbers in others.
    switch (v.typeId())
    {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return FromOleDate(v.toDouble());
    default:
        return ParseDateTime(v.toString());
    }
}

// CurrentValue returns a reference, so the null it gives without a row must be an object that
// outlives the call.
const QVariant g_nullValue;
} // namespace

CDynamicRecordSetOleDb::CDynamicRecordSetOleDb()
{
    // Without a trace log at this moment the record set keeps its default logger.
    if (CTraceLog* root = CTraceLog::GetInstance())
        m_logger = root->GetLogger("CDynamicRecordSetOleDb", LOG_PARENT);
}

CDynamicRecordSetOleDb::~CDynamicRecordSetOleDb() { Close(); }

// Starts from a closed state and sets m_open only after the statement succeeded, so after a
// failure the moves refuse with E_UNEXPECTED. The text is taken by value: Close empties m_strSQL
// and must not empty the new statement with it.
bool CDynamicRecordSetOleDb::Open(CSession& session, QString sql, const QVariantList& params)
{
    Close();
    if (m_logger.IsEnabled(LOG_TRACE))
        m_logger.SetLocation(__LINE__, TRACE_FILE).Trace("Executing SQL: %s", qUtf8Printable(sql));
    m_strSQL = std::move(sql);
    m_session = &session;
    m_params = params;
    m_nativeError.clear();
    m_gone = false;
    m_answerLost = false;
    if (!session.IsOpen())
    {
        m_error = QStringLiteral("The session is not open");
        Fail(E_UNEXPECTED);
    }
    else
    {
        // Translate counts the placeholders while it rewrites the text, so a mismatch is found
        // before anything is sent: "a=? AND b=?" with one value ends in E_INVALIDARG.
        int placeholders = 0;
        m_translated = CSqlDialect::Translate(m_strSQL, session.GetReading(), &placeholders);
        // The values are converted in place and kept with the translated text, because the
        // statement may run again later: after a renewal, for a restart in MoveFirst or to become
        // scrollable.
        for (QVariant& p : m_params)
            p = CSqlDialect::BindValue(p, session.GetEngine());
        m_query = QSqlQuery(session.GetDatabase());
        if (placeholders != m_params.size())
        {
            m_error = QStringLiteral("The statement has %1 placeholders but %2 values were given").arg(placeholders).arg(m_params.size());
            m_logger.SetLocation(__LINE__, TRACE_FILE).Error("%s\n%s", qUtf8Printable(m_error), qUtf8Printable(m_strSQL));
            Fail(E_INVALIDARG);
        }
        else if (ExecuteOrRenew(session))
        {
            m_hr = S_OK;
            m_open = true;
            // Read once, directly after the run; when a move runs the statement again, these two
            // are not refreshed.
            m_rowsAffected = m_query.numRowsAffected();
            m_lastInsertId = m_query.lastInsertId();
            if (m_query.isSelect())
                DescribeColumns();
        }
    }
    if (m_logger.IsEnabled(LOG_TRACE))
        m_logger.SetLocation(__LINE__, TRACE_FILE).Trace("Executing SQL result: 0x%08X", static_cast<unsigned>(m_hr));
    return SUCCEEDED(m_hr);
}

// An example of each way: an UPDATE whose answer was lost fails with 2013 although the connection
// is renewed; a SELECT lost at the same point is run again; any statement that met a connection
// already known to be gone never ran, so it runs once the renewal succeeds. The session is told of
// a statement only after it succeeded.
bool CDynamicRecordSetOleDb::ExecuteOrRenew(CSession& session)
{
    // A connection that its server ended is opened anew and the statement run once more (outside
    // a transaction); while the server stays away the statement fails at once with the reason.
    const bool away = session.IsAway();
    // Execute does not log here, because a lost connection may still be renewed and the statement
    // succeed; each path that ends in failure logs it once itself.
    if (!away && Execute(false))
    {
        session.NoteStatement(m_strSQL);
        return true;
    }
    // Read before the code is replaced further down. While the connection was away nothing was
    // sent, so no answer can have been lost.
    m_answerLost = !away && Platform::CDataLink::IsAnswerLost(session.GetEngine(), m_nativeError);
    if (!session.MayRenew(m_nativeError))
    {
        // Nothing ran while the connection was away, so NoteGone supplies the reason and the code.
        // A failure that has nothing to do with the connection matches neither branch and keeps
        // the error that Execute stored.
        if (away)
            NoteGone(QStringLiteral("The connection to the database is gone"));
        else if (session.IsLost(m_nativeError) && (!session.IsHeld() || session.InStatementTransaction()))
        {
            // Inside a transaction begun by a statement's text: the server rolled back what ran
            // in it, so this statement must not go on alone in a new connection. Unless this
            // statement committed it, by its text or implicitly before it ran: whether the server
            // got that far, its lost answer would say.
            session.NoteTransactionLost();
            if (CSqlDialect::CommitsOpenTransaction(m_strSQL, session.GetReading()))
                m_error = QStringLiteral("The connection to the database was lost while the statement that commits the "
                                         "transaction ran; whether the server committed it is unknown (%1)")
                              .arg(m_error);
            else
                m_error = QStringLiteral("The connection to the database was lost inside a transaction; the server "
                                         "undid the transaction's statements (%1)")
                              .arg(m_error);
        }
        LogFailure();
        return false;
    }
    // A connection lost during the statement (2013) may have lost only the answer: a statement
    // that changes data may already be done, so it is not run twice; the connection is renewed
    // for the next statement and this one fails, for its caller to decide.
    const bool repeat = !m_answerLost || ChangesNothing(m_strSQL);
    // Kept for the path that renews the connection but does not repeat the statement: its caller
    // is told why the first run failed.
    const QString lost = m_error;
    QString why;
    if (!session.Renew(why))
    {
        NoteGone(why);
        LogFailure();
        return false;
    }
    // The old query still holds the result of the ended connection; it is replaced before either
    // path goes on, also where the statement is not repeated.
    m_query = QSqlQuery(session.GetDatabase());
    if (!repeat)
    {
        m_error = lost;
        m_nativeError = QStringLiteral("2013"); // the server's answer was lost
        Fail(E_FAIL);
        LogFailure();
        return false;
    }
    // Run once more on the new connection: what became of it is this run's.
    if (Execute(false))
    {
        session.NoteStatement(m_strSQL);
        m_answerLost = false;
        return true;
    }
    m_answerLost = Platform::CDataLink::IsAnswerLost(session.GetEngine(), m_nativeError);
    LogFailure();
    return false;
}

bool CDynamicRecordSetOleDb::ChangesNothing(const QString& sql)
{
    // Only the leading letters count, in either case: " select 1" gives SELECT. Whatever is not on
    // the list counts as a change, also a text that begins with a parenthesis or a comment, since
    // its head is empty; the doubt then costs a failed statement and not a change made twice.
    qsizetype end = 0;
    const QString text = sql.trimmed();
    while (end < text.size() && text[end].isLetter())
        ++end;
    const QString head = text.left(end).toUpper();
    return head == QLatin1String("SELECT") || head == QLatin1String("SHOW") || head == QLatin1String("SET");
}

void CDynamicRecordSetOleDb::NoteGone(const QString& why)
{
    m_error = why;
    // The client's code for a server that has gone away: callers tell a lost connection by it.
    m_nativeError = QStringLiteral("2006");
    m_gone = true;
    Fail(E_FAIL);
}

// Must come after Fail, because the line prints m_hr and m_error as they stand at this moment.
void CDynamicRecordSetOleDb::LogFailure()
{
    // A statement that did not run because the connection is gone is one of many while the
    // server is away: the renewal says the outage once, the statements are details.
    m_logger.SetLocation(__LINE__, TRACE_FILE)
        .Log(FailureLevel(), "Executing SQL failed 0x%08X: %s\n%s", static_cast<unsigned>(m_hr),
             qUtf8Printable(m_error), qUtf8Printable(m_strSQL));
}

bool CDynamicRecordSetOleDb::Execute(bool log)
{
    // A new run starts before the first row, so every earlier position is void; a caller that
    // needs the old one must save it first, as MovePrev does.
    m_position = -1;
    m_afterEnd = false;
    m_rowValid = false;
    // Qt takes this setting only before the query is prepared or executed, so changing
    // m_scrollable later has no effect until the statement runs again.
    m_query.setForwardOnly(!m_scrollable);
    bool ok;
    if (m_params.isEmpty())
    {
        ok = m_query.exec(m_translated);
    }
    else
    {
        // If preparing fails, the values are still added but exec is skipped, so lastError below
        // is the one from prepare. The values are bound by position, in the order of the list.
        ok = m_query.prepare(m_translated);
        for (const QVariant& p : std::as_const(m_params))
            m_query.addBindValue(p);
        ok = ok && m_query.exec();
    }
    if (!ok)
    {
        m_error = m_query.lastError().text();
        m_nativeError = m_query.lastError().nativeErrorCode();
        // A statement that the engine refused is told apart from every other failure, such as one
        // of the connection or a transaction, which gives E_FAIL.
        const HRESULT hr = m_query.lastError().type() == QSqlError::StatementError ? DB_E_ERRORSINCOMMAND : E_FAIL;
        Fail(hr);
        if (log)
            LogFailure();
        return false;
    }
    // m_hr is not touched on success: Open sets it itself, and after a re-run the Fetch that
    // follows does.
    m_error.clear();
    m_nativeError.clear();
    return true;
}

// Returns false in every case, so that a method can fail and leave in one statement. Without a
// valid row the getters see null for every column that was not written.
bool CDynamicRecordSetOleDb::Fail(HRESULT hr)
{
    m_hr = hr;
    m_rowValid = false;
    return false;
}

void CDynamicRecordSetOleDb::DescribeColumns()
{
    const QSqlRecord record = m_query.record();
    const int count = record.count();
    // The three lists have one entry per column and share one index, the column number less one.
    // The getters and setters check the number against the column count and then index them
    // directly.
    m_columns.resize(count);
    m_override.assign(count, QVariant());
    m_streams.assign(count, ColumnStream());
    sqlite3_stmt* statement = nullptr;
    if (m_session->GetEngine() == DataLinkEngine::SQLite && m_query.result())
    {
        // Qt hands out the driver's own statement as a variant; its type name is checked before
        // the cast, because another driver or build may store something else there.
        const QVariant handle = m_query.result()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
            statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    }
    for (int i = 0; i < count; ++i)
    {
        const QSqlField field = record.field(i);
        DBTYPE type = DBTYPE_EMPTY;
        // SQLite types each value and not the column, so the declared type comes first. It is null
        // for an expression, and TypeFromDeclaration may not know the name; both fall back to the
        // driver's field type.
        if (statement)
            if (const char* declaration = sqlite3_column_decltype(statement, i))
                type = TypeFromDeclaration(declaration);
        if (type == DBTYPE_EMPTY)
            type = TypeFromField(field, m_session->GetEngine());
        m_columns[i] = {field.name(), type};
    }
}

// Each slot owns one reference to its stream. Resetting the slot also clears its mark as written,
// so that the row's own value shows again.
void CDynamicRecordSetOleDb::ReleaseStreams()
{
    for (ColumnStream& slot : m_streams)
    {
        if (slot.stream)
            slot.stream->Release();
        slot = ColumnStream();
    }
}

// Null means that the column was not written. A slot that is returned may still have no stream,
// after a failed write, so callers must test slot->stream before they use it.
const CDynamicRecordSetOleDb::ColumnStream* CDynamicRecordSetOleDb::WrittenStream(int index) const
{
    if (!m_anyOverride || index < 0 || index >= static_cast<int>(m_streams.size()) || !m_streams[index].set)
        return nullptr;
    return &m_streams[index];
}

// Streams are released before their list is cleared, as the slots hold the only references.
// m_error, m_nativeError, m_gone and m_answerLost are left alone, so the last failure can still be
// read after closing.
void CDynamicRecordSetOleDb::Close()
{
    ReleaseStreams();
    m_streams.clear();
    m_query = QSqlQuery();
    m_columns.clear();
    m_override.clear();
    m_anyOverride = false;
    m_params.clear();
    m_translated.clear();
    m_session = nullptr;
    m_open = false;
    m_rowValid = false;
    m_scrollable = false;
    m_position = -1;
    m_afterEnd = false;
    m_rowsAffected = -1;
    m_lastInsertId = QVariant();
    m_strSQL.clear();
    m_hr = 0;
}

bool CDynamicRecordSetOleDb::Fetch(bool fetched)
{
    // Written values belong to the row they were set on, so each move drops them, also one that
    // finds no row.
    if (m_anyOverride)
    {
        std::fill(m_override.begin(), m_override.end(), QVariant());
        ReleaseStreams();
        m_anyOverride = false;
    }
    m_rowValid = fetched;
    if (fetched)
    {
        m_hr = S_OK;
        return true;
    }
    // The driver reports the end of the rows and a failure the same way, as no row; only lastError
    // tells them apart.
    if (m_query.lastError().isValid())
    {
        m_error = m_query.lastError().text();
        m_nativeError = m_query.lastError().nativeErrorCode();
        m_logger.SetLocation(__LINE__, TRACE_FILE)
            .Error("Fetching rows failed: %s\n%s", qUtf8Printable(m_error), qUtf8Printable(m_strSQL));
        return Fail(E_FAIL);
    }
    // The end is a success code: MoveNext returns false here, but the moves that return
    // SUCCEEDED(m_hr) return true. MoveFirst on an empty result therefore returns true with no
    // valid row.
    m_hr = DB_S_ENDOFROWSET;
    return false;
}

bool CDynamicRecordSetOleDb::MoveNext()
{
    if (!m_open || !m_query.isSelect())
        return Fail(E_UNEXPECTED);
    const bool fetched = m_query.next();
    // The position advances past the last row once and then stays. With three rows it goes 0, 1,
    // 2, 3 and remains 3 on further calls, so that MovePrev from there aims at 2, the last row.
    if (fetched || !m_afterEnd)
        ++m_position;
    m_afterEnd = !fetched;
    return Fetch(fetched);
}

bool CDynamicRecordSetOleDb::MakeScrollable()
{
    if (m_scrollable)
        return true;
    // Set before the run, because Execute reads it to choose the cursor. The rows come from a
    // second run of the statement and may differ from the first if the data changed in between.
    m_scrollable = true;
    return Execute();
}

// A forward-only cursor cannot go back, so it is restarted by running the statement again.
// Directly after Open the position is -1 and the end was not met, so the first MoveFirst just
// fetches; a second one runs the statement anew.
bool CDynamicRecordSetOleDb::MoveFirst()
{
    if (!m_open || !m_query.isSelect())
        return Fail(E_UNEXPECTED);
    if (m_scrollable)
    {
        Fetch(m_query.first());
        m_position = m_rowValid ? 0 : -1;
        m_afterEnd = false;
    }
    else
    {
        // Restart: run the statement again unless nothing was fetched yet.
        if (m_position >= 0 || m_afterEnd)
            if (!Execute())
                return false;
        Fetch(m_query.next());
        m_position = m_rowValid ? 0 : -1;
        m_afterEnd = !m_rowValid;
    }
    return SUCCEEDED(m_hr);
}

bool CDynamicRecordSetOleDb::MoveLast()
{
    if (!m_open || !m_query.isSelect())
        return Fail(E_UNEXPECTED);
    if (!MakeScrollable())
        return false;
    Fetch(m_query.last());
    // The driver's index counts from 0, like m_position; the last of five rows gives 4.
    m_position = m_rowValid ? m_query.at() : -1;
    m_afterEnd = false;
    return SUCCEEDED(m_hr);
}

bool CDynamicRecordSetOleDb::MovePrev()
{
    if (!m_open || !m_query.isSelect())
        return Fail(E_UNEXPECTED);
    // Worked out before MakeScrollable, which may run the statement again and so reset m_position
    // to -1.
    const int target = m_position - 1;
    if (!MakeScrollable())
        return false;
    if (target < 0)
    {
        // Before the first row: no row, and a later MoveNext fetches the first one.
        m_query.seek(QSql::BeforeFirstRow);
        m_position = -1;
        m_afterEnd = false;
        Fetch(false);
        return SUCCEEDED(m_hr);
    }
    // The row is found again by its number: from row 4 the target is 3, also after a re-run. If
    // the new run has fewer rows, the seek finds none and the position goes back to -1.
    Fetch(m_query.seek(target));
    m_position = m_rowValid ? target : -1;
    m_afterEnd = false;
    return SUCCEEDED(m_hr);
}

// A written value comes before the row's own; an invalid variant in m_override means "not
// written". Otherwise the reference points to the one shared m_value and holds only until the next
// call. The index is not checked here.
const QVariant& CDynamicRecordSetOleDb::CurrentValue(int index) const
{
    if (m_anyOverride && m_override[index].isValid())
        return m_override[index];
    if (!m_rowValid)
        return g_nullValue;
    m_value = m_query.value(index);
    return m_value;
}

// Returns the number from 1, or 0 for an unknown name. The comparison is case-sensitive, and of
// two columns with the same name the first is found.
DBORDINAL CDynamicRecordSetOleDb::OrdinalOf(const QString& name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == name)
            return static_cast<DBORDINAL>(i + 1);
    return 0;
}

// Integer columns are read with or without the convert flag. With it, a float -2.9 gives -2 and a
// text "12 mm" gives 12; boolean, date and binary columns give 0 either way.
int CDynamicRecordSetOleDb::GetLong(DBORDINAL ordinal, int convert) const
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return 0;
    const DBTYPE type = m_columns[ordinal - 1].type;
    const QVariant& v = CurrentValue(ordinal - 1);
    if (IsIntegerType(type))
        return Low32(v);
    if (!convert)
        return 0;
    if (IsFloatType(type))
        return Truncate(v.toDouble());
    if (IsTextType(type))
        return LeadingInteger(v.toString());
    return 0;
}

// Only the boolean branch limits its answer to 0 and 1. The conversion returns the number itself,
// so a text "25" gives 25; test the result against 0 and not against 1. A null is false.
int CDynamicRecordSetOleDb::GetBool(DBORDINAL ordinal, int convert) const
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return 0;
    const DBTYPE type = m_columns[ordinal - 1].type;
    const QVariant& v = CurrentValue(ordinal - 1);
    // Booleans are written as -1, but SQLite's and MariaDB's own TRUE is 1: every value but 0 is
    // true, so that a row written with the engine's own tools grants what it says.
    if (type == DBTYPE_BOOL)
        return v.toLongLong() != 0 ? 1 : 0;
    // Other types with the flag: the value as GetLong gives it (a double truncated, 0.5 is false).
    return convert ? GetLong(ordinal, convert) : 0;
}

bool CDynamicRecordSetOleDb::IsIntegerType(DBTYPE type)
{
    switch (type)
    {
    case DBTYPE_I1:
    case DBTYPE_UI1:
    case DBTYPE_I2:
    case DBTYPE_UI2:
    case DBTYPE_I4:
    case DBTYPE_UI4:
    case DBTYPE_I8:
    case DBTYPE_UI8:
        return true;
    default:
        return false;
    }
}

bool CDynamicRecordSetOleDb::IsNumberType(DBTYPE type)
{
    return IsIntegerType(type) || IsFloatType(type) || type == DBTYPE_NUMERIC;
}

double CDynamicRecordSetOleDb::GetDouble(DBORDINAL ordinal, int convert) const
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return 0.0;
    const DBTYPE type = m_columns[ordinal - 1].type;
    const QVariant& v = CurrentValue(ordinal - 1);
    // A 4-byte column is rounded to float precision first, so that 0.1 reads as about 0.100000001,
    // as such a column holds it.
    if (IsFloatType(type))
        return type == DBTYPE_R4 ? static_cast<double>(v.toFloat()) : v.toDouble();
    if (!convert)
        return 0.0;
    switch (type)
    {
    // The unsigned types have their own cases, because values in the upper half of their range
    // would turn negative on the signed path below.
    case DBTYPE_UI4:
        return static_cast<double>(static_cast<uint32_t>(v.toULongLong()));
    case DBTYPE_UI8:
        return static_cast<double>(v.toULongLong());
    case DBTYPE_I1:
    case DBTYPE_UI1:
    case DBTYPE_I2:
    case DBTYPE_UI2:
    case DBTYPE_I4:
    case DBTYPE_I8:
        return static_cast<double>(v.toLongLong());
    default:
        return IsTextType(type) ? LeadingNumber(v.toString()) : 0.0;
    }
}

// Text columns are read without the convert flag; with it, numbers and binary columns are turned
// into text as well. Boolean and date columns give an empty string in both cases.
QString CDynamicRecordSetOleDb::GetString(DBORDINAL ordinal, int convert) const
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return QString();
    const DBTYPE type = m_columns[ordinal - 1].type;
    const QVariant& v = CurrentValue(ordinal - 1);
    if (IsTextType(type))
        return v.toString();
    if (!convert)
        return QString();
    if (IsIntegerType(type))
        return QString::number(Low32(v));
    // Always six decimals and a point, whatever the locale: 2.5 gives "2.500000".
    if (IsFloatType(type))
        return QString::asprintf("%f", GetDouble(ordinal, convert));
    if (type == DBTYPE_IUNKNOWN)
    {
        // A written stream replaces the row's value, even when the write failed and left none:
        // that reads as an empty string and not as the old value.
        if (const ColumnStream* slot = WrittenStream(ordinal - 1))
            return slot->stream ? StreamText(QByteArray(reinterpret_cast<const char*>(slot->stream->Data()),
                                                        static_cast<qsizetype>(slot->stream->GetLength())))
                                : QString();
        // A SQLite column declared as binary may still hold a text; it is returned as it is,
        // without the guess that StreamText makes about bytes.
        return v.typeId() == QMetaType::QByteArray ? StreamText(v.toByteArray()) : v.toString();
    }
    return QString();
}

// Null differs by type: a date-time column gives 1899-12-30 00:00, day zero of OLE dates, a date
// column an invalid date-time, and a time column 1900-01-01 00:00. That last day carries every
// time value, so "13:45:00" reads as 1900-01-01 13:45. The convert flag has no effect.
QDateTime CDynamicRecordSetOleDb::GetDateTime(DBORDINAL ordinal, int) const
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return QDateTime();
    const DBTYPE type = m_columns[ordinal - 1].type;
    const QVariant& v = CurrentValue(ordinal - 1);
    switch (type)
    {
    case DBTYPE_DATE:
        if (v.isNull())
            return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        return DateTimeValue(v);
    case DBTYPE_DBDATE:
        if (v.isNull())
            return QDateTime();
        return QDateTime(v.typeId() == QMetaType::QDate ? v.toDate() : DateTimeValue(v).date(), QTime(0, 0));
    case DBTYPE_DBTIME:
        if (v.isNull())
            return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        return QDateTime(QDate(1900, 1, 1), v.typeId() == QMetaType::QTime ? v.toTime() : QTime::fromString(v.toString().trimmed(), Qt::ISODate));
    default:
        // Text and every other type hold no date-time, whatever their content looks like.
        return QDateTime();
    }
}

// True means that the column is binary, not that it holds something: a null, a failed write and an
// empty value all give true with no bytes. GetStatus tells a null from an empty value.
bool CDynamicRecordSetOleDb::GetBinary(DBORDINAL ordinal, QByteArray& bytes) const
{
    bytes.clear();
    if (ordinal < 1 || ordinal > GetColumnCount() || m_columns[ordinal - 1].type != DBTYPE_IUNKNOWN)
        return false;
    if (const ColumnStream* slot = WrittenStream(ordinal - 1))
    {
        if (slot->stream)
            bytes = QByteArray(reinterpret_cast<const char*>(slot->stream->Data()),
                               static_cast<qsizetype>(slot->stream->GetLength()));
        return true;
    }
    const QVariant& v = CurrentValue(ordinal - 1);
    // A text found in a binary column is given as its UTF-8 bytes.
    bytes = v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
    return true;
}

// Without a valid row a column that was not written reports null, since CurrentValue then gives
// the shared null value.
bool CDynamicRecordSetOleDb::GetStatus(DBORDINAL ordinal, DBSTATUS* status) const
{
    if (ordinal < 1 || ordinal > GetColumnCount() || !status)
        return false;
    if (const ColumnStream* slot = WrittenStream(ordinal - 1))
        *status = slot->status;
    else
        *status = CurrentValue(ordinal - 1).isNull() ? DBSTATUS_S_ISNULL : DBSTATUS_S_OK;
    return true;
}

// Replaces the stream of a binary column for the current row. The slot takes over the reference of
// the new stream; ReleaseStreams or the next write gives it back.
bool CDynamicRecordSetOleDb::WriteStream(DBORDINAL ordinal, const BYTE* bytes, ULONG count)
{
    if (ordinal < 1 || ordinal > GetColumnCount() || m_columns[ordinal - 1].type != DBTYPE_IUNKNOWN)
        return false;
    ColumnStream& slot = m_streams[ordinal - 1];
    if (slot.stream)
        slot.stream->Release();
    slot.stream = nullptr;
    // Marked as written before the write is tried, so that after a failure the column reads as
    // null and the row's old value does not show through.
    slot.set = true;
    m_anyOverride = true;
    auto* stream = new CMemoryStream(TRUE);
    if (FAILED(stream->Write(bytes, count, nullptr)))
    {
        slot.status = DBSTATUS_S_ISNULL;
        stream->Release();
        return false;
    }
    slot.stream = stream;
    slot.status = DBSTATUS_S_OK;
    return true;
}

// An unknown name becomes column 0, which the range checks of the numbered getters turn into 0, an
// empty value or false. A misspelt name therefore looks like an empty column; GetOrdinal tells the
// difference.
int CDynamicRecordSetOleDb::GetLongByName(const QString& name, int convert) const { return GetLong(OrdinalOf(name), convert); }
int CDynamicRecordSetOleDb::GetBoolByName(const QString& name, int convert) const { return GetBool(OrdinalOf(name), convert); }
double CDynamicRecordSetOleDb::GetDoubleByName(const QString& name, int convert) const { return GetDouble(OrdinalOf(name), convert); }
QString CDynamicRecordSetOleDb::GetStringByName(const QString& name, int convert) const { return GetString(OrdinalOf(name), convert); }
QDateTime CDynamicRecordSetOleDb::GetDateTimeByName(const QString& name, int convert) const { return GetDateTime(OrdinalOf(name), convert); }
bool CDynamicRecordSetOleDb::GetBinaryByName(const QString& name, QByteArray& bytes) const { return GetBinary(OrdinalOf(name), bytes); }

// Relies on its callers to have checked the column number. m_anyOverride must be set with the
// value, since CurrentValue looks at m_override only when it is on.
bool CDynamicRecordSetOleDb::Setter(DBORDINAL ordinal, const QVariant& stored)
{
    m_override[ordinal - 1] = stored;
    m_anyOverride = true;
    return true;
}

// The value is cut to the width of the column, so that it reads back as the column would hold it:
// 300 becomes 44 in an unsigned byte, 40000 becomes -25536 in a signed 2-byte column and -1
// becomes 4294967295 in an unsigned 4-byte one. Columns that are not integers are refused.
bool CDynamicRecordSetOleDb::SetLong(DBORDINAL ordinal, int value)
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return false;
    const DBTYPE type = m_columns[ordinal - 1].type;
    switch (type)
    {
    case DBTYPE_I1:
        return Setter(ordinal, QVariant(static_cast<int>(static_cast<int8_t>(value))));
    case DBTYPE_UI1:
        return Setter(ordinal, QVariant(static_cast<int>(static_cast<uint8_t>(value))));
    case DBTYPE_I2:
        return Setter(ordinal, QVariant(static_cast<int>(static_cast<int16_t>(value))));
    case DBTYPE_UI2:
        return Setter(ordinal, QVariant(static_cast<int>(static_cast<uint16_t>(value))));
    case DBTYPE_I4:
        return Setter(ordinal, QVariant(value));
    case DBTYPE_UI4:
        return Setter(ordinal, QVariant(static_cast<qulonglong>(static_cast<uint32_t>(value))));
    case DBTYPE_I8:
    case DBTYPE_UI8:
        return Setter(ordinal, QVariant(static_cast<qlonglong>(value)));
    default:
        return false;
    }
}

bool CDynamicRecordSetOleDb::SetBool(DBORDINAL ordinal, int value)
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return false;
    const DBTYPE type = m_columns[ordinal - 1].type;
    if (type == DBTYPE_BOOL)
        return Setter(ordinal, QVariant(value ? -1 : 0));
    // An integer column gets 1 for true where a boolean column gets -1; GetBool reads the first
    // through its conversion and takes both as true.
    if (IsIntegerType(type))
        return Setter(ordinal, QVariant(value ? 1 : 0));
    return false;
}

// Only float columns are accepted; an integer column is refused rather than rounded. A 4-byte
// column stores a float, so the value loses its further digits already here.
bool CDynamicRecordSetOleDb::SetDouble(DBORDINAL ordinal, double value)
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return false;
    const DBTYPE type = m_columns[ordinal - 1].type;
    if (type == DBTYPE_R4)
        return Setter(ordinal, QVariant(static_cast<float>(value)));
    if (type == DBTYPE_R8)
        return Setter(ordinal, QVariant(value));
    return false;
}

bool CDynamicRecordSetOleDb::SetString(DBORDINAL ordinal, const QString& value)
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return false;
    const DBTYPE type = m_columns[ordinal - 1].type;
    if (IsTextType(type))
        return Setter(ordinal, QVariant(value));
    if (type == DBTYPE_IUNKNOWN)
    {
        // Written as UTF-16 LE without a terminator, as a memo stream.
        QStringEncoder encode(QStringEncoder::Utf16LE);
        // The encoder returns a proxy that becomes bytes only on conversion, so the type is
        // written out here. The named array also keeps the bytes alive during the call below.
        const QByteArray wide = encode(value);
        return WriteStream(ordinal, reinterpret_cast<const BYTE*>(wide.constData()), static_cast<ULONG>(wide.size()));
    }
    return false;
}

// Stores the kind of value that GetDateTime expects for the column: a date column drops the time
// of day, and a time column drops the day, which reads back as 1900-01-01.
bool CDynamicRecordSetOleDb::SetDateTime(DBORDINAL ordinal, const QDateTime& value)
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return false;
    const DBTYPE type = m_columns[ordinal - 1].type;
    switch (type)
    {
    case DBTYPE_DATE:
        return Setter(ordinal, QVariant(value));
    case DBTYPE_DBDATE:
        return Setter(ordinal, QVariant(value.date()));
    case DBTYPE_DBTIME:
        return Setter(ordinal, QVariant(value.time()));
    default:
        return false;
    }
}

// The checks of column number and type are those of WriteStream, so a column that is not binary is
// refused.
bool CDynamicRecordSetOleDb::SetBinary(DBORDINAL ordinal, const QByteArray& value)
{
    return WriteStream(ordinal, reinterpret_cast<const BYTE*>(value.constData()), static_cast<ULONG>(value.size()));
}

// An unknown name gives column 0, which the numbered setters refuse with false, so here the caller
// does notice a misspelt name.
bool CDynamicRecordSetOleDb::SetLongByName(const QString& name, int value) { return SetLong(OrdinalOf(name), value); }
bool CDynamicRecordSetOleDb::SetBoolByName(const QString& name, int value) { return SetBool(OrdinalOf(name), value); }
bool CDynamicRecordSetOleDb::SetDoubleByName(const QString& name, double value) { return SetDouble(OrdinalOf(name), value); }
bool CDynamicRecordSetOleDb::SetStringByName(const QString& name, const QString& value) { return SetString(OrdinalOf(name), value); }
bool CDynamicRecordSetOleDb::SetDateTimeByName(const QString& name, const QDateTime& value) { return SetDateTime(OrdinalOf(name), value); }
bool CDynamicRecordSetOleDb::SetBinaryByName(const QString& name, const QByteArray& value) { return SetBinary(OrdinalOf(name), value); }

// On false the caller's variable keeps its old value.
bool CDynamicRecordSetOleDb::GetColumnType(DBORDINAL ordinal, DBTYPE* type) const
{
    if (ordinal < 1 || ordinal > GetColumnCount() || !type)
        return false;
    *type = m_columns[ordinal - 1].type;
    return true;
}

QString CDynamicRecordSetOleDb::GetColumnName(DBORDINAL ordinal) const
{
    if (ordinal < 1 || ordinal > GetColumnCount())
        return QString();
    return m_columns[ordinal - 1].name;
}

// The way to ask whether a column exists: OrdinalOf's 0 becomes false, and the caller's variable
// is written only when the name was found.
bool CDynamicRecordSetOleDb::GetOrdinal(const QString& name, DBORDINAL* ordinal) const
{
    const DBORDINAL found = OrdinalOf(name);
    if (found == 0 || !ordinal)
        return false;
    *ordinal = found;
    return true;
}
