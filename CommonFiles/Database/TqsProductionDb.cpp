// Construction, connection, the table schema with its check and creation, and the statement
// helpers that the order operations share.
#include "TqsProductionDb.h"

#include "ModuleResources.h"
#include "ProductionTransaction.h"
#include "RegularFile.h"
#include "SqlDialect.h"
#include "XmlText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <cmath>
#include <optional>
#include <tinyxml.h>

// CalibrationTableXml carries the same name in its table element. The two must change together,
// since TextsFit finds the column widths by comparing table names.
const char* const CTqsProductionDb::CalibrationTableName = "tqs_calibration_data";

namespace
{
// The calibration points table: one row per point of a scale of a device, under the calibration
// revision (the number of the save) of an order revision.
const char* const CalibrationTableXml =
    "<dbstructure>"
    "<table name=\"tqs_calibration_data\" keydefinitions=\"PRIMARY KEY (BARC, KOMN, POSI, Revision, "
    "CalibrationRevision, DeviceNo, ScaleNo, DataNo)\">"
    "<field name=\"BARC\" definition=\"VARCHAR(%d) NOT NULL\" length=\"9\" type=\"DBTYPE_STR\"/>"
    "<field name=\"KOMN\" definition=\"VARCHAR(%d) NOT NULL\" length=\"9\" type=\"DBTYPE_STR\"/>"
    "<field name=\"POSI\" definition=\"SMALLINT NOT NULL\" type=\"DBTYPE_I2\"/>"
    "<field name=\"Revision\" definition=\"INT NOT NULL\" type=\"DBTYPE_I4\"/>"
    "<field name=\"CalibrationRevision\" definition=\"INT NOT NULL\" type=\"DBTYPE_I4\"/>"
    "<field name=\"DeviceNo\" definition=\"INT NOT NULL\" type=\"DBTYPE_I4\"/>"
    "<field name=\"ScaleNo\" definition=\"INT NOT NULL\" type=\"DBTYPE_I4\"/>"
    "<field name=\"DataNo\" definition=\"INT NOT NULL\" type=\"DBTYPE_I4\"/>"
    "<field name=\"FlowValue\" definition=\"DOUBLE\" type=\"DBTYPE_R8\"/>"
    "<field name=\"SktValue\" definition=\"DOUBLE\" type=\"DBTYPE_R8\"/>"
    "<field name=\"IValue\" definition=\"DOUBLE\" type=\"DBTYPE_R8\"/>"
    "</table>"
    "</dbstructure>";

struct TypeName
{
    const char* name;
    uint16_t type;
};

// ParseTypeName converts its input to upper case before comparing, so the names here must be in
// upper case. DBTYPE_STR has no entry because it is the answer for every name not found.
const TypeName TypeNames[] = {
    {"DBTYPE_I1", DBTYPE_I1},       {"DBTYPE_I2", DBTYPE_I2},         {"DBTYPE_I4", DBTYPE_I4},
    {"DBTYPE_I8", DBTYPE_I8},       {"DBTYPE_UI1", DBTYPE_UI1},       {"DBTYPE_UI2", DBTYPE_UI2},
    {"DBTYPE_UI4", DBTYPE_UI4},     {"DBTYPE_UI8", DBTYPE_UI8},       {"DBTYPE_R4", DBTYPE_R4},
    {"DBTYPE_R8", DBTYPE_R8},       {"DBTYPE_BOOL", DBTYPE_BOOL},     {"DBTYPE_BYTES", 128},
    {"DBTYPE_WSTR", DBTYPE_WSTR},   {"DBTYPE_DATE", DBTYPE_DATE},     {"DBTYPE_DBDATE", DBTYPE_DBDATE},
    {"DBTYPE_DBTIME", DBTYPE_DBTIME}, {"DBTYPE_DBTIMESTAMP", DBTYPE_DBTIMESTAMP},
};

QString Attribute(const TiXmlElement* e, const char* name)
{
    return Platform::XmlAttributeText(e, name);
}

// Leading decimal digits of a text; 0 when it starts with none.
int32_t LeadingLength(const QString& text)
{
    // Sums in 64 bits and stops at INT32_MAX, so the multiplication cannot overflow: "12abc" gives
    // 12, an empty text 0, and "99999999999" gives INT32_MAX.
    int64_t value = 0;
    for (QChar c : text)
    {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// DBTYPE_DBTIME is not among these, so a time column has to match its schema type exactly.
bool IsDateType(uint16_t type) { return type == DBTYPE_DATE || type == DBTYPE_DBDATE || type == DBTYPE_DBTIMESTAMP; }

// True when the provider's type t fits the schema's type e.
bool TypeFits(uint16_t t, uint16_t e)
{
    // A provider may report text as wide or narrow and a date in one of several forms; those count
    // as equal. Numbers must match exactly: a DBTYPE_I4 column does not fit a DBTYPE_I2 field.
    if (e == DBTYPE_STR)
        return t == DBTYPE_STR || t == DBTYPE_WSTR || t == DBTYPE_IUNKNOWN;
    if (IsDateType(e))
        return IsDateType(t);
    return t == e;
}

// The tables of a "dbstructure" element, in document order.
std::vector<TableDefinition> ReadTables(const TiXmlElement* root)
{
    // Everything is copied out of the XML elements, so the definitions may outlive the document
    // they were read from. Elements with other names are passed over.
    std::vector<TableDefinition> tables;
    for (const TiXmlElement* t = root->FirstChildElement("table"); t; t = t->NextSiblingElement("table"))
    {
        TableDefinition table;
        table.Name = Attribute(t, "name");
        table.KeyDefinitions = Attribute(t, "keydefinitions");
        for (const TiXmlElement* f = t->FirstChildElement("field"); f; f = f->NextSiblingElement("field"))
        {
            FieldDefinition field;
            field.Name = Attribute(f, "name");
            field.Definition = Attribute(f, "definition");
            field.Length = LeadingLength(Attribute(f, "length"));
            // A missing or misspelt type gives DBTYPE_STR, so the mistake shows up only later,
            // when CheckTable compares the column.
            field.Type = CTqsProductionDb::ParseTypeName(Attribute(f, "type"));
            table.Fields.push_back(std::move(field));
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

// The "dbstructure" element of an XML text; none when the text does not parse (error, when given,
// then says why).
const TiXmlElement* SchemaRoot(TiXmlDocument& doc, const QByteArray& xml, const QString& source = QString(),
                               QString* error = nullptr)
{
    // The element belongs to doc and is valid only as long as doc lives. Null also comes back for
    // a text that parses but has another root element; a caller that needs to tell the two apart
    // looks at error.
    return !Platform::ParseXmlText(doc, xml, source, error) ? nullptr : doc.FirstChildElement("dbstructure");
}

// The tables of a schema resource of the module "Mirentol"; none when it is missing or does not
// parse.
std::optional<std::vector<TableDefinition>> ResourceTables(int id)
{
    const Platform::CModuleResources resources(QStringLiteral("Mirentol"));
    const QByteArray xml = resources.LoadData(id);
    if (xml.isEmpty())
        return std::nullopt;
    TiXmlDocument doc("InternalResource.xml");
    const TiXmlElement* root = SchemaRoot(doc, xml);
    if (!root)
        return std::nullopt;
    // The document ends with this function, which is why the tables are returned and not the root
    // element.
    return ReadTables(root);
}

// The schema and the calibration points table as every database object starts with. The object is
// made for each operation, so the XML is read once per process, not once per object.
struct DefaultSchema
{
    // Without a usable resource this stays empty, and objects then start with no tables. The
    // calibration table comes from the text above and does not depend on the resource.
    std::optional<std::vector<TableDefinition>> tables = ResourceTables(CTqsProductionDb::SCHEMA_RESOURCE);
    TableDefinition calibration = [] {
        TiXmlDocument doc;
        const TiXmlElement* root = SchemaRoot(doc, CalibrationTableXml);
        return root ? ReadTables(root).front() : TableDefinition();
    }();
};

const DefaultSchema& TheDefaultSchema()
{
    // The first call builds the schema; the language lets threads that arrive meanwhile wait until
    // it is complete. It is const afterwards, so it can be read without a lock.
    static const DefaultSchema schema;
    return schema;
}
} // namespace

CTqsProductionDb::CTqsProductionDb()
{
    // Without a trace log m_Logger keeps its default state.
    if (CTraceLog* root = CTraceLog::GetInstance())
        m_Logger = root->GetLogger("CTqsProductionDb", LOG_PARENT);
    const DefaultSchema& schema = TheDefaultSchema();
    // The tables are copied, so a schema loaded later with LoadSchemaFile or LoadSchemaResource
    // changes this object only and not the shared default.
    if (schema.tables)
        m_Tables = *schema.tables;
    m_CalibrationTable = schema.calibration;
}

CTqsProductionDb::~CTqsProductionDb()
{
    ClearSchema();
    Close();
}

HRESULT CTqsProductionDb::Open(const QString& dataLinkPath)
{
    // The old connection goes first, and the error, the failure record and m_KnownTables are
    // emptied, so that nothing noted under it is taken for a finding about the new one. The other
    // Open keeps the same order.
    Close();
    m_Error.clear();
    m_Failure.Clear();
    m_KnownTables.clear();
    return OpenSession(m_DataSource.OpenFromFileName(dataLinkPath));
}

HRESULT CTqsProductionDb::Open(const Platform::DataLinkProperties& link)
{
    Close();
    m_Error.clear();
    m_Failure.Clear();
    m_KnownTables.clear();
    return OpenSession(m_DataSource.Open(link));
}

// Second half of both Open methods: takes the result of connecting the data source and, when that
// succeeded, opens the session on it. On failure m_Error holds the text for the log and
// m_Failure.kind the class of the cause.
HRESULT CTqsProductionDb::OpenSession(HRESULT opened)
{
    HRESULT hr = opened;
    if (FAILED(hr))
    {
        m_Error = m_DataSource.GetErrorText();
        // Why the server did not take the connection, in the terms of the operator's message.
        const QString& code = m_DataSource.GetNativeError();
        // The codes are MySQL's: 1045, 1044 and 1698 refuse the account, 1040, 1203 and 1226
        // report too many connections or a used-up quota, and the 2000s come from the client
        // library, which got no proper answer. Any other code, and so any other engine's, ends as
        // NotOpened unless it happens to be one of these.
        m_Failure.kind = code == QLatin1String("1045") || code == QLatin1String("1044") || code == QLatin1String("1698")
                             ? ProductionDbFailure::LoginRefused
                         : code == QLatin1String("1040") || code == QLatin1String("1203") || code == QLatin1String("1226")
                             ? ProductionDbFailure::ConnectionLimit
                         // The connection was taken, but the server's greeting did not come in time.
                         : code == QLatin1String("2013") ? ProductionDbFailure::ServerNotAnswering
                         : code == QLatin1String("2002") || code == QLatin1String("2003") || code == QLatin1String("2005") ||
                                 code == QLatin1String("2006")
                             ? ProductionDbFailure::ServerUnreachable
                             : ProductionDbFailure::NotOpened;
        return hr;
    }
    hr = m_Session.Open(m_DataSource);
    if (FAILED(hr))
    {
        m_Error = QStringLiteral("The session on %1 could not be opened").arg(m_DataSource.GetProperties().Describe());
        // Without a session the connection is of no use, so a failed Open does not leave the data
        // source open on its own.
        m_DataSource.Close();
    }
    return hr;
}

void CTqsProductionDb::Close()
{
    m_Session.Close();
    m_DataSource.Close();
}

uint16_t CTqsProductionDb::ParseTypeName(const QString& name)
{
    // Case does not matter: "dbtype_i4" and "DBTYPE_I4" give the same type.
    const QByteArray upper = name.toUpper().toUtf8();
    for (const TypeName& t : TypeNames)
        if (upper == t.name)
            return t.type;
    return DBTYPE_STR;
}

bool CTqsProductionDb::LoadSchemaResource(int id)
{
    // The new tables are read completely before m_Tables is touched, so a missing or broken
    // resource leaves the schema as it was. LoadSchemaFile keeps the same rule.
    std::optional<std::vector<TableDefinition>> tables = ResourceTables(id);
    if (!tables)
        return false;
    m_Tables = std::move(*tables);
    return true;
}

bool CTqsProductionDb::LoadSchemaFile(const QString& path)
{
    QByteArray text;
    QString error;
    // The size limit and the demand for a regular file are checked by the reader, which reports
    // the reason in error.
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxDocumentFileBytes, text, &error))
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Error("schema file '%s' not read: %s", qUtf8Printable(path), qUtf8Printable(error));
        return false;
    }
    TiXmlDocument doc;
    const TiXmlElement* root = SchemaRoot(doc, text, path, &error);
    // A text that does not parse is logged with its reason. One that parses but has no
    // "dbstructure" element leaves error empty and is reported by the return value alone.
    if (!root && !error.isEmpty())
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Error("schema file %s", qUtf8Printable(error));
    return root && ParseSchema(root);
}

bool CTqsProductionDb::ParseSchema(const TiXmlElement* root)
{
    if (!root)
        return false;
    // Replaces the tables, it does not add to them. A root element without tables therefore leaves
    // an empty schema, which CheckTables and CreateTables pass as nothing to do.
    ClearSchema();
    m_Tables = ReadTables(root);
    return true;
}

void CTqsProductionDb::ClearSchema() { m_Tables.clear(); }

CTqsProductionDb::TextWidth CTqsProductionDb::GetTextWidth(const FieldDefinition& field)
{
    // The expression is not anchored, so it finds CHAR, VARCHAR and NVARCHAR alike. The group
    // takes either the digits or the mark %d that BuildCreateStatement fills from Length.
    static const QRegularExpression characters(QStringLiteral("CHAR\\s*\\(\\s*(%d|\\d+)\\s*\\)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression text(QStringLiteral("^\\s*TEXT\\b"), QRegularExpression::CaseInsensitiveOption);
    TextWidth width;
    const QRegularExpressionMatch match = characters.match(field.Definition);
    // "VARCHAR(%d)" with length 9 gives a limit of 9, "VARCHAR(20)" gives 20. A definition with
    // neither CHAR(n) nor a leading TEXT, such as INT, returns the default width.
    if (match.hasMatch())
        width.limit = match.captured(1) == QLatin1String("%d") ? field.Length : match.captured(1).toInt();
    else if (text.match(field.Definition).hasMatch())
    {
        // What a server's TEXT column holds; SQLite would hold more, but a database of a bench
        // is no different from the factory's server.
        width.limit = 65535;
        width.bytes = true;
    }
    return width;
}

CTqsProductionDb::TextWidth CTqsProductionDb::SchemaTextWidth(const QString& table, const QString& column)
{
    // Answers from the process-wide default schema and needs no open database. Tables that an
    // object loaded from a file are not considered, nor is the calibration table; an unknown name
    // gives the default width.
    const DefaultSchema& schema = TheDefaultSchema();
    if (schema.tables)
        for (const TableDefinition& t : *schema.tables)
            if (t.Name == table)
                for (const FieldDefinition& field : t.Fields)
                    if (field.Name == column)
                        return GetTextWidth(field);
    return TextWidth();
}

int CTqsProductionDb::TextLength(const QString& text, const TextWidth& width)
{
    // A column limited in bytes counts the UTF-8 form, in which "ä" takes two of the 65535.
    if (width.bytes)
        return static_cast<int>(text.toUtf8().size());
    // A server counts characters, not UTF-16 units.
    int length = 0;
    // A surrogate pair is two units in a QString but one character to the server, so the second
    // half is skipped. A lone half counts as one.
    for (qsizetype i = 0; i < text.size(); ++i, ++length)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return length;
}

bool CTqsProductionDb::TextsFit(int line, const char* table, const QStringList& columns, const QVariantList& keyValues,
                                const QList<QVariantList>& rows)
{
    // Checks the texts before any statement is sent, so that a text that is too long is reported
    // with its table, column and length. Tables that the schema does not describe are not checked
    // and give true.
    const TableDefinition* definition = nullptr;
    for (const TableDefinition& t : m_Tables)
        if (t.Name == QLatin1String(table))
            definition = &t;
    if (!definition && m_CalibrationTable.Name == QLatin1String(table))
        definition = &m_CalibrationTable;
    if (!definition)
        return true;
    // The width of each value's column, in the order of the values: the key's, then the row's.
    std::vector<std::pair<const FieldDefinition*, TextWidth>> widths;
    // A column that the schema does not know keeps an empty entry, so the positions stay in step
    // with the values.
    for (const QString& column : columns)
    {
        widths.emplace_back(nullptr, TextWidth());
        for (const FieldDefinition& field : definition->Fields)
            if (field.Name == column)
                widths.back() = {&field, GetTextWidth(field)};
    }
    // Only values bound as QString to a column with a limit above 0 are measured. Numbers, dates
    // and values beyond the listed columns pass.
    const auto fits = [&](qsizetype index, const QVariant& value) {
        if (index >= static_cast<qsizetype>(widths.size()) || widths[index].second.limit <= 0 ||
            value.typeId() != QMetaType::QString)
            return true;
        const QString text = value.toString();
        const TextWidth& width = widths[index].second;
        const int length = TextLength(text, width);
        if (length <= width.limit)
            return true;
        // The message shows at most 40 units of the text, while m_Failure.text keeps all of it for
        // the caller.
        const QString shown = text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
        // All six values go through one call of arg, so a "%1" inside the shown text is not taken
        // for a placeholder.
        m_Error = QStringLiteral("The column %1 of %2 holds at most %3 %4: '%5' has %6")
                      .arg(widths[index].first->Name, QLatin1String(table), QString::number(width.limit),
                           width.bytes ? QStringLiteral("bytes") : QStringLiteral("characters"), shown, QString::number(length));
        m_Failure.kind = ProductionDbFailure::TextTooLong;
        m_Failure.table = QLatin1String(table);
        m_Failure.column = widths[index].first->Name;
        m_Failure.limit = width.limit;
        m_Failure.bytes = width.bytes;
        m_Failure.length = length;
        m_Failure.text = text;
        m_Logger.SetLocation(line, TRACE_FILE).Error("Text too long: %s", qUtf8Printable(m_Error));
        return false;
    };
    for (qsizetype i = 0; i < keyValues.size(); ++i)
        if (!fits(i, keyValues[i]))
            return false;
    // The row's values follow the key's in the list of widths: with four key values, the first
    // value of a row is checked against entry 4. This needs one parameter for each key column.
    for (const QVariantList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            if (!fits(keyValues.size() + i, row[i]))
                return false;
    return true;
}

// Records why a statement failed, for the operator's message and for WriteRepeated, which repeats
// the write only when m_Conflict was set. The flag is set here and never cleared; WriteRepeated
// clears it before each attempt.
void CTqsProductionDb::NoteFailure(const CDynamicRecordSetOleDb& rs)
{
    m_Error = rs.GetErrorText();
    m_FailedHr = rs.m_hr;
    m_FailedSql = rs.m_strSQL;
    const QString& code = rs.GetNativeError();
    ProductionDbFailure::Kind kind = ProductionDbFailure::Statement;
    // The codes are MySQL's numbers, so a failure on another engine stays a plain Statement
    // failure and never asks for a repetition.
    if (m_Session.GetEngine() == Platform::DataLinkEngine::MySql)
    {
        // ER_LOCK_DEADLOCK and ER_LOCK_WAIT_TIMEOUT: the statement was ended for another bench's locks.
        if (code == QLatin1String("1213") || code == QLatin1String("1205"))
        {
            m_Conflict = true;
            m_LockWaitSeen = true;
            // 1213 is a deadlock, which the server detects at once; 1205 means that the whole
            // lock-wait time passed. WriteRepeated allows several of the first but only one
            // repetition after the second.
            m_LockWaitTimedOut = code == QLatin1String("1205");
            kind = ProductionDbFailure::OtherBenchLocks;
        }
        // ER_BINLOG_STMT_MODE_AND_ROW_ENGINE: statement-based binary logging refuses the writes of
        // a transaction at READ COMMITTED.
        else if (code == QLatin1String("1665"))
            kind = ProductionDbFailure::StatementBinlog;
        else if (Platform::CDataLink::IsConnectionLost(Platform::DataLinkEngine::MySql, code))
            kind = ProductionDbFailure::ConnectionLost;
    }
    m_Failure.Clear();
    m_Failure.kind = kind;
}

bool CTqsProductionDb::NoteCommitFailure(const CProductionTransaction& transaction)
{
    // True means that nobody knows whether the changes were stored, so the write must not simply
    // be run again. False leaves m_Failure as it was, and the caller decides on its kind.
    m_Error = transaction.ErrorText();
    if (!transaction.OutcomeUnknown())
        return false;
    m_Failure.Clear();
    m_Failure.kind = ProductionDbFailure::CommitOutcomeUnknown;
    return true;
}

bool CTqsProductionDb::Query(int line, CDynamicRecordSetOleDb& rs, const QString& sql, const QVariantList& params)
{
    // The check may send a statement of its own to shorten the lock wait. When it refuses, sql is
    // not sent and m_Error and m_Failure already say why.
    if (!WithinWriteDeadline())
        return false;
    if (rs.Open(m_Session, sql, params))
        return true;
    // Comes before the log line, which prints the m_Error set here.
    NoteFailure(rs);
    m_Logger.SetLocation(line, TRACE_FILE)
        .Log(rs.FailureLevel(), "Open FAILED 0x%08X\n%s\n%s", static_cast<unsigned>(rs.m_hr), qUtf8Printable(sql),
             qUtf8Printable(m_Error));
    return false;
}

bool CTqsProductionDb::QueryRow(int line, CDynamicRecordSetOleDb& rs, const QString& sql, const QVariantList& params)
{
    // For queries that must find a row: an empty result is logged as an error and gives false,
    // like a failure. It leaves m_Error untouched, since no statement failed. On true, rs stands
    // on the first row.
    if (!Query(line, rs, sql, params))
        return false;
    if (rs.MoveNext())
        return true;
    m_Logger.SetLocation(line, TRACE_FILE)
        .Error("MoveNext FAILED 0x%08X\n%s", static_cast<unsigned>(rs.m_hr), qUtf8Printable(sql));
    rs.Close();
    return false;
}

bool CTqsProductionDb::InsertRow(int line, const char* table, const char* columns, const TqsOrderKey& key, const QVariantList& values)
{
    return InsertRows(line, table, columns, key, {values});
}

bool CTqsProductionDb::InsertRows(int line, const char* table, const char* columns, const TqsOrderKey& key,
                                  const QList<QVariantList>& rows, bool logFailure, RowSpan* refused)
{
    // Rows of one table go in statements of many rows: a server is asked once, not once a row. The
    // SQLite driver looks every placeholder up by number, which costs with their count squared:
    // there a statement takes fewer.
    const qsizetype MaxPlaceholders = m_Session.GetEngine() == Platform::DataLinkEngine::SQLite ? 120 : 2000;
    // rows.first() below needs at least one row; none to insert counts as done.
    if (rows.isEmpty())
        return true;
    const SqlPiece keyValues = BuildKeyValues(key);
    // The key's columns come first, in the order in which keyValues.params stands before each
    // row's values. Names are trimmed because TextsFit compares them exactly, and a list written
    // with ", " would leave a space.
    QStringList columnNames = (BuildKeyColumns() + QLatin1Char(',') + QLatin1String(columns)).split(QLatin1Char(','));
    for (QString& name : columnNames)
        name = name.trimmed();
    // Checks all rows before the first statement, so a text that is too long in the last row
    // prevents the insertion of the first as well. refused then spans all rows, as no single
    // statement is to blame.
    if (!TextsFit(line, table, columnNames, keyValues.params, rows))
    {
        if (refused)
            *refused = {0, rows.size()};
        return false;
    }
    QString row = QStringLiteral("(") + keyValues.sql;
    // One group of placeholders is built from the first row and used for all, so every row must
    // hold the same number of values.
    for (qsizetype i = 0; i < rows.first().size(); ++i)
        row += QStringLiteral(", ?");
    row += QLatin1Char(')');
    const qsizetype perRow = keyValues.params.size() + rows.first().size();
    // With 11 values a row, SQLite gets 120 / 11 = 10 rows in a statement and a server 2000 / 11 =
    // 181. A row wider than the limit still goes alone, because of the lower bound of 1.
    const qsizetype chunk = std::max<qsizetype>(1, MaxPlaceholders / perRow);
    const QString head = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ").arg(QLatin1String(table), BuildKeyColumns(), QLatin1String(columns));
    for (qsizetype first = 0; first < rows.size(); first += chunk)
    {
        // The last statement may be shorter: 25 rows in chunks of 10 go as rows 0 to 9, 10 to 19
        // and 20 to 24.
        const qsizetype last = std::min(rows.size(), first + chunk);
        QString sql = head;
        QVariantList params;
        params.reserve(perRow * (last - first));
        for (qsizetype r = first; r < last; ++r)
        {
            if (r > first)
                sql += QStringLiteral(", ");
            sql += row;
            params += keyValues.params;
            params += rows[r];
        }
        // Without logFailure the refusal is only noted, for a caller that expects it and goes on
        // by itself. Rows of earlier statements are not taken back here; that is up to the
        // transaction around the call.
        if (logFailure ? !Execute(line, sql, params) : !Run(sql, params))
        {
            // Names the first row and the number of rows of the refused statement, so the caller
            // can narrow down which row caused it.
            if (refused)
                *refused = {first, last - first};
            return false;
        }
    }
    return true;
}

bool CTqsProductionDb::Execute(int line, const QString& sql, const QVariantList& params)
{
    CDynamicRecordSetOleDb rs;
    return Query(line, rs, sql, params);
}

bool CTqsProductionDb::Run(const QString& sql, const QVariantList& params)
{
    // The same path as Execute with the same record of the failure, but without the log line.
    if (!WithinWriteDeadline())
        return false;
    CDynamicRecordSetOleDb rs;
    if (rs.Open(m_Session, sql, params))
        return true;
    NoteFailure(rs);
    return false;
}

int CTqsProductionDb::QueryInt(int line, const QString& sql, const QVariantList& params, int fallback, bool logFailure)
{
    CDynamicRecordSetOleDb rs;
    // Without logFailure the query goes straight to the record set: nothing is logged, m_Error and
    // m_Failure keep their content, and the write deadline is not asked. The fallback stands for a
    // failure and for an empty result alike.
    if (!(logFailure ? Query(line, rs, sql, params) : rs.Open(m_Session, sql, params)))
        return fallback;
    return rs.MoveNext() ? rs.GetLong(1) : fallback;
}

QVariant CTqsProductionDb::BindDouble(double value)
{
    // SQL has no portable form for NaN or infinity. Such a value is written as 0.0, and the
    // warning is the only trace of it.
    if (std::isfinite(value))
        return QVariant(value);
    m_Logger.SetLocation(__LINE__, TRACE_FILE)
        .Warn("Could not format double=%f format=%s", value, qUtf8Printable(QString::number(value)));
    return QVariant(0.0);
}

// Qt binds a null QString as SQL NULL, which a NOT NULL column refuses; an empty, non-null text is
// stored instead.
QVariant CTqsProductionDb::BindText(const QString& text) { return QVariant(text.isNull() ? QStringLiteral("") : text); }

bool CTqsProductionDb::CheckTable(const TableDefinition& table)
{
    m_Logger.SetLocation(__LINE__, TRACE_FILE).Trace("Checking %s", qUtf8Printable(table.Name));
    // The name goes into the SQL text as it is, so it has to be a plain identifier before the
    // query is built.
    if (!CSqlDialect::IsPlainIdentifier(table.Name))
    {
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Error("Table name '%s' is not a plain name", qUtf8Printable(table.Name));
        return false;
    }
    CDynamicRecordSetOleDb rs;
    // WHERE 1=0 returns no rows but still describes the columns, so the check costs the same for a
    // large table as for an empty one.
    if (!Query(__LINE__, rs, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table.Name), {}))
    {
        m_Error = QStringLiteral("Table %1: %2").arg(table.Name, m_Error);
        // Only a failure of the statement itself is taken to mean a missing table. A lost
        // connection or another bench's locks keep their own kind, so the operator is not told to
        // create tables.
        if (m_Failure.kind == ProductionDbFailure::Statement)
            m_Failure.kind = ProductionDbFailure::TableMissing;
        m_Failure.table = table.Name;
        return false;
    }
    for (size_t j = 0; j < table.Fields.size(); ++j)
    {
        const FieldDefinition& field = table.Fields[j];
        DBORDINAL ordinal = 0;
        // Columns are found by name, so their order does not matter and additional columns are
        // accepted. The first column that is missing or has the wrong type ends the check.
        if (!rs.GetOrdinal(field.Name, &ordinal))
        {
            m_Logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("Field[%d] '%s' not found", static_cast<int>(j + 1), qUtf8Printable(field.Name));
            m_Error = QStringLiteral("Table %1: the column %2 is missing").arg(table.Name, field.Name);
            m_Failure.Clear();
            m_Failure.kind = ProductionDbFailure::ColumnMissing;
            m_Failure.table = table.Name;
            m_Failure.column = field.Name;
            return false;
        }
        // Starts as DBTYPE_EMPTY, so a type that cannot be determined is reported as a mismatch.
        DBTYPE type = DBTYPE_EMPTY;
        rs.GetColumnType(ordinal, &type);
        if (!TypeFits(type, field.Type))
        {
            m_Logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("Wrong Type Field:%s Table:%s Type:%d Expected:%d", qUtf8Printable(field.Name),
                       qUtf8Printable(table.Name), static_cast<int>(type), static_cast<int>(field.Type));
            m_Error = QStringLiteral("Table %1: the column %2 has the type %3 where %4 is expected")
                          .arg(table.Name, field.Name, QString::number(type), QString::number(field.Type));
            m_Failure.Clear();
            m_Failure.kind = ProductionDbFailure::ColumnType;
            m_Failure.table = table.Name;
            m_Failure.column = field.Name;
            return false;
        }
    }
    return true;
}

bool CTqsProductionDb::CheckTables()
{
    m_Error.clear();
    m_Failure.Clear();
    // Stops at the first table that does not fit, so m_Error and m_Failure describe that one and
    // later tables remain unchecked.
    for (const TableDefinition& table : m_Tables)
        if (!CheckTable(table))
            return false;
    // The calibration points belong to the same layout; a module without the schema checks none.
    if (!m_Tables.empty() && !CheckTable(m_CalibrationTable))
        return false;
    m_Logger.SetLocation(__LINE__, TRACE_FILE).Trace("all tables OK");
    return true;
}

QString CTqsProductionDb::BuildCreateStatement(const TableDefinition& table)
{
    QString sql = QStringLiteral("CREATE TABLE %1 (").arg(table.Name);
    for (const FieldDefinition& field : table.Fields)
    {
        QString column = field.Name + QLatin1Char(' ') + field.Definition + QStringLiteral(", ");
        const int percent = column.indexOf(QStringLiteral("%d"));
        // A field BARC with "VARCHAR(%d) NOT NULL" and length 9 becomes "BARC VARCHAR(9) NOT NULL,
        // ". Only the first mark is filled, and definitions without one stay as they are.
        if (percent >= 0)
            column.replace(percent, 2, QString::number(field.Length));
        sql += column;
    }
    // The key definitions follow the comma that the last column left behind. Without them that
    // comma has to go, or the statement would end in ", )".
    if (!table.KeyDefinitions.isEmpty())
        sql += table.KeyDefinitions;
    else if (sql.endsWith(QStringLiteral(", ")))
        sql.chop(2);
    return sql + QLatin1Char(')');
}

QStringList CTqsProductionDb::MissingTables()
{
    // An empty list also comes back without a schema or an open session, so it does not prove by
    // itself that the tables exist.
    if (m_Tables.empty() || !m_Session.IsOpen())
        return {};
    const QStringList present = m_Session.GetDatabase().tables();
    const QSet<QString> existing(present.begin(), present.end());
    QStringList missing;
    for (const TableDefinition& table : m_Tables)
        if (!existing.contains(table.Name))
            missing << table.Name;
    if (!existing.contains(m_CalibrationTable.Name))
        missing << m_CalibrationTable.Name;
    return missing;
}

bool CTqsProductionDb::CreateTables()
{
    m_Error.clear();
    m_Failure.Clear();
    if (m_Tables.empty())
        return true;
    // The list is taken once, before the transaction begins. A table counts as present by its name
    // alone; whether its columns fit is for CheckTables to find out.
    const QStringList present = m_Session.IsOpen() ? m_Session.GetDatabase().tables() : QStringList();
    const QSet<QString> existing(present.begin(), present.end());
    std::vector<const TableDefinition*> tables;
    for (const TableDefinition& table : m_Tables)
        tables.push_back(&table);
    tables.push_back(&m_CalibrationTable);
    // One transaction where the engine keeps creations in one (SQLite); elsewhere each creation
    // stands on its own.
    CProductionTransaction transaction(m_Session, m_Logger);
    for (const TableDefinition* table : tables)
    {
        if (existing.contains(table->Name))
        {
            m_Logger.SetLocation(__LINE__, TRACE_FILE).Trace("Table %s exists", qUtf8Printable(table->Name));
            continue;
        }
        if (!CSqlDialect::IsPlainIdentifier(table->Name))
        {
            m_Logger.SetLocation(__LINE__, TRACE_FILE).Error("Table name '%s' is not a plain name", qUtf8Printable(table->Name));
            return false;
        }
        // Leaving here destroys the transaction object, which rolls back if it is active: SQLite
        // then drops the tables created earlier in this call, while on MySQL each CREATE TABLE has
        // already committed itself.
        if (!Execute(__LINE__, BuildCreateStatement(*table), {}))
        {
            if (m_Failure.kind == ProductionDbFailure::Statement)
                m_Failure.kind = ProductionDbFailure::TableNotCreated;
            m_Failure.table = table->Name;
            return false;
        }
    }
    return !transaction.IsActive() || transaction.Commit();
}

// ---- Writes repeated for other benches' locks --------------------------------------------------

int CTqsProductionDb::WriteRepeated(const char* what, const TqsOrderKey& key, int failed, const std::function<int()>& attempt)
{
    // The server's lock-wait time is one period for the whole write, however many rows it waits
    // for and however often it is repeated: each attempt waits at most half of it, no statement
    // waits beyond what is left of it, and only one attempt may end in a lock wait that timed out.
    std::optional<int> lockWait;
    if (m_Session.GetEngine() == Platform::DataLinkEngine::MySql)
    {
        CDynamicRecordSetOleDb rs;
        if (rs.Open(m_Session, QStringLiteral("SELECT @@SESSION.innodb_lock_wait_timeout")) && rs.MoveNext())
        {
            lockWait = rs.GetLong(1);
            rs.Close();
            // With a server setting of 50 seconds half is 25 and the whole write gets 50: one lock
            // wait may run out and a second attempt still has its time. A setting of 5 gives 3,
            // rounded up, and 1 stays 1.
            const int half = std::max(1, (*lockWait + 1) / 2);
            if (rs.Open(m_Session, QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1").arg(half)))
            {
                m_LockWaitSet = half;
                m_WriteDeadline.setRemainingTime(std::chrono::seconds(std::max(1, *lockWait)));
            }
            else
                lockWait.reset();
        }
    }
    bool timedOut = false;
    int result = failed;
    // Cleared once for the whole write and not for each attempt: WithinWriteDeadline asks whether
    // any attempt so far has met another bench's lock.
    m_LockWaitSeen = false;
    for (int number = 1;; ++number)
    {
        m_Conflict = false;
        m_LockWaitTimedOut = false;
        m_Failure.Clear();
        // Each attempt does the whole write from its start, so it must not leave anything behind
        // from one that failed.
        result = attempt();
        // Only a failure that set m_Conflict is repeated. A success, a text that is too long, a
        // lost connection or an unknown commit outcome ends the loop with m_Failure as the attempt
        // left it.
        if (result != failed || !m_Conflict)
            break;
        // timedOut speaks of the attempts before this one. A first timed-out lock wait is thus
        // repeated and a second ends the write, while deadlocks are limited only by SaveAttempts
        // and the deadline.
        const bool repeat = number < SaveAttempts && !(m_LockWaitTimedOut && timedOut) && !m_WriteDeadline.hasExpired();
        if (!repeat)
        {
            m_Logger.SetLocation(__LINE__, TRACE_FILE)
                .Error("Record %s: the %s was not done: the server ended %d attempts for another bench's locks (%s)",
                       qUtf8Printable(DescribeKey(key, 1)), what, number, qUtf8Printable(m_Error));
            // The last attempt may have noted something else after the conflict, for instance
            // while cleaning up; the caller is told of the locks.
            m_Failure.Clear();
            m_Failure.kind = ProductionDbFailure::OtherBenchLocks;
            break;
        }
        timedOut = timedOut || m_LockWaitTimedOut;
        m_Logger.SetLocation(__LINE__, TRACE_FILE)
            .Warn("Record %s: the server ended the %s for another bench's locks (%s); attempt %d follows",
                  qUtf8Printable(DescribeKey(key, 1)), what, qUtf8Printable(m_Error), number + 1);
        // A deadlock is repeated at once; benches that met go on at slightly different moments.
        if (!m_LockWaitTimedOut)
            QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(5, 25)));
    }
    // Back to no limit before anything else runs, or later statements outside a repeated write
    // would be refused once this time had passed.
    m_WriteDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    m_LockWaitSet = 0;
    // A connection that broke took its setting with it: nothing to put back (and no server to
    // wait for before the caller hears of the failure), also when it broke with the commit's answer.
    const bool broken = m_Failure.kind == ProductionDbFailure::ConnectionLost ||
                        m_Failure.kind == ProductionDbFailure::CommitOutcomeUnknown || m_Session.IsAway();
    // The session goes on to serve other work, so it gets the lock-wait time it had before, after
    // success and failure alike. The result is not checked, as the write is already decided.
    if (lockWait && !broken)
    {
        CDynamicRecordSetOleDb rs;
        rs.Open(m_Session, QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1").arg(*lockWait));
    }
    return result;
}

bool CTqsProductionDb::WithinWriteDeadline()
{
    // Every statement sent through Query or Run passes here, so a stop takes effect between two
    // statements and does not interrupt a running one. m_Conflict stays unset, so WriteRepeated
    // does not start again.
    if (m_StopRequested.load())
    {
        m_Error = QStringLiteral("The work was stopped before its next statement: the program ends");
        m_Failure.Clear();
        m_Failure.kind = ProductionDbFailure::Statement;
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Warn("%s", qUtf8Printable(m_Error));
        return false;
    }
    // Outside WriteRepeated the deadline is set to forever, and statements run with the session's
    // own lock-wait time.
    if (m_WriteDeadline.isForever())
        return true;
    // Whole seconds are what the server takes; a statement begun with less than one left waits one.
    const qint64 left = m_WriteDeadline.remainingTime();
    if (left > 0)
    {
        // Rounds up: 1200 ms left gives 2 seconds, 300 ms gives 1.
        const int seconds = static_cast<int>((left + 999) / 1000);
        // The server is asked only when its wait has to shrink. With 25 set and 40 seconds left
        // nothing is sent; with 10 left the setting goes down to 10, so that a lock wait cannot
        // run much past the deadline.
        if (seconds >= m_LockWaitSet)
            return true;
        // Opened directly and not through Query, which would call this method again.
        CDynamicRecordSetOleDb rs;
        if (rs.Open(m_Session, QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1").arg(seconds)))
        {
            m_LockWaitSet = seconds;
            return true;
        }
        NoteFailure(rs);
        return false;
    }
    // The write's time is up, and no statement of it met another bench's lock (none was ended
    // for one, and the server's lock tables never showed it waiting): the server itself answered
    // too slowly. Nobody else is named.
    if (!m_LockWaitSeen && !m_LockWaitObserved.load())
    {
        m_Error = QStringLiteral("The write's time ran out although it met no other bench's lock: the server answered too slowly");
        // m_Conflict is left alone here, so WriteRepeated ends with ServerTooSlow and does not
        // replace it by OtherBenchLocks.
        m_Failure.Clear();
        m_Failure.kind = ProductionDbFailure::ServerTooSlow;
        m_Logger.SetLocation(__LINE__, TRACE_FILE).Warn("%s", qUtf8Printable(m_Error));
        return false;
    }
    // The write's time is up while it still waits for other benches: it ends as one that the
    // server ended for their locks.
    m_Error = QStringLiteral("The write waited for other benches' locks for the server's whole lock-wait time");
    // These are the marks that NoteFailure sets for code 1205. WriteRepeated sees a conflict,
    // finds the deadline expired and ends the write with its log line.
    m_Conflict = true;
    m_LockWaitTimedOut = true;
    m_Failure.Clear();
    m_Failure.kind = ProductionDbFailure::OtherBenchLocks;
    m_Logger.SetLocation(__LINE__, TRACE_FILE).Warn("%s", qUtf8Printable(m_Error));
    return false;
}

bool CTqsProductionDb::EndStatementOf(qint64 connectionId)
{
    // Has to be called on an object with a connection of its own, since the connection to be
    // interrupted is busy with the statement. KILL QUERY ends that statement only; the connection
    // remains.
    if (m_Session.GetEngine() != Platform::DataLinkEngine::MySql || connectionId <= 0)
        return false;
    // The number is the server's own (CONNECTION_ID()), written as a number.
    CDynamicRecordSetOleDb rs;
    if (rs.Open(m_Session, QStringLiteral("KILL QUERY %1").arg(connectionId)))
        return true;
    m_Logger.SetLocation(__LINE__, TRACE_FILE)
        .Warn("The statement of connection %lld was not ended: %s", static_cast<long long>(connectionId),
              qUtf8Printable(rs.GetErrorText()));
    return false;
}

qint64 CTqsProductionDb::GetConnectionId()
{
    // 0 is the answer for other engines and for a failure, and EndStatementOf and DescribeLockWait
    // both refuse it. A connection that is opened anew gets another number, so an old one should
    // not be kept.
    if (m_Session.GetEngine() != Platform::DataLinkEngine::MySql)
        return 0;
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_Session, QStringLiteral("SELECT CONNECTION_ID()")) || !rs.MoveNext())
        return 0;
    return rs.GetString(1).toLongLong();
}

int CTqsProductionDb::DescribeLockWait(qint64 connectionId, QString& holder)
{
    // Gives 1 when the connection waits for a lock, 0 when it does not, and -1 when that cannot be
    // found out. holder is filled only with 1, and may be empty even then.
    holder.clear();
    if (m_Session.GetEngine() != Platform::DataLinkEngine::MySql || connectionId <= 0)
        return -1;
    // Who holds what the connection waits for: the lock-wait table names both transactions, the
    // process list the other one's account and computer (the account needs the PROCESS right to
    // see other accounts' transactions).
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_Session,
                 QStringLiteral("SELECT p.USER, p.HOST FROM information_schema.INNODB_LOCK_WAITS w "
                                "JOIN information_schema.INNODB_TRX r ON r.trx_id = w.requesting_trx_id "
                                "JOIN information_schema.INNODB_TRX b ON b.trx_id = w.blocking_trx_id "
                                "LEFT JOIN information_schema.PROCESSLIST p ON p.ID = b.trx_mysql_thread_id "
                                "WHERE r.trx_mysql_thread_id = ?"),
                 {connectionId}))
        return -1;
    // No row means that the connection is not waiting at the moment. When several transactions
    // block it, the first row names one of them.
    if (!rs.MoveNext())
        return 0;
    const QString user = rs.GetString(1).trimmed();
    // The client's address without its port.
    QString host = rs.GetString(2).trimmed();
    // "bench3:51234" becomes "bench3". A text with more than one colon is left whole, because
    // there the last colon need not separate a port.
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !host.left(colon).contains(QLatin1Char(':')))
        host = host.left(colon);
    // The LEFT JOIN keeps the row when the process list does not show the holder, so either part
    // can be empty; "@" appears only between two parts that are present.
    holder = user.isEmpty() ? host : host.isEmpty() ? user : user + QLatin1Char('@') + host;
    return 1;
}
