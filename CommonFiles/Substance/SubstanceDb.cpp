/*
 * Opens the substance database and reads units, flow-rate codes and the revision from it. One Open
 * tries the data-link file first and falls back to the database file in the module folder; the
 * other takes the path of an SQLite file. Both leave a source and a session on it, which the
 * reading methods share, so one of them has to succeed before units can be read. Dimension texts
 * pass through FormatUnitText, so one switch decides whether their superscripts are replaced.
 */
#include "SubstanceDb.h"

#include "CodePage.h"
#include "DynamicRecordSetOleDb.h"
#include "ProgramSettings.h"
#include "Registry.h"
#include "Tqs32Db.h"
#include "TqsRecords.h"

#include <QFileInfo>
#include <QSet>

using Platform::CRegistry;
using Platform::RegHive;

const char* const CSubstanceDb::RegistryPasswordValue = "SubstanceDatabasePassword";
const char* const CSubstanceDb::DatabaseFileName = "Messstoffdatenbank.mdb";

namespace
{
const char* const kDataLinkFile = "TQS32DB.udl";
// The password the database file was always shipped with; the setting overrides it.
const char* const kDefaultDatabasePassword = "dunmore!lattice";
// Longest revision text kept (the width of the revision columns that store it).
constexpr int kRevisionLength = 15;

// The only tables ReadUnitColumns accepts from its caller; a further unit table has to be entered
// here before it can be read that way.
const char* const kUnitTables[] = {"Key_MDB_Factor_UDensity", "Key_MDB_Factor_UFlowRate", "Key_MDB_Factor_UPressure",
                                   "Key_MDB_Factor_UTemperature", "Key_MDB_Factor_UViscosity"};

bool IsUnitTable(const QString& table, const QString& idColumn)
{
    bool known = false;
    for (const char* t : kUnitTables)
        known = known || table == QLatin1String(t);
    // The comparison is case-sensitive. Both spellings of the id column are accepted for each
    // table, because the temperature table is queried with "Id" and the others with "ID".
    return known && (idColumn == QLatin1String("ID") || idColumn == QLatin1String("Id"));
}

// A value of an init string in double quotes.
QString Quoted(const QString& value)
{
    // Quotes inside the value are doubled, so a"b becomes "a""b". Within the quotes a semicolon
    // belongs to the value instead of ending the property.
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString ReplaceSuperscripts(QString text)
{
    // Only the characters for square and cube are replaced: "m³/h" becomes "m3/h". Other text is
    // left as it is.
    return text.replace(QChar(0xB2), QLatin1Char('2')).replace(QChar(0xB3), QLatin1Char('3'));
}
} // namespace

// The table and columns of one kind of unit.
struct CSubstanceDb::UnitQuery
{
    // The names are put into the statement text by ReadUnit, since they cannot be bound as
    // parameters; the callers pass literals.
    const char* table;
    const char* idColumn;
    const char* factorColumn;
    bool viscosity;
};

CSubstanceDb::CSubstanceDb() : m_logger(CTraceLog::GetInstance()->GetLogger("CSubstanceDb")) {}

CSubstanceDb::~CSubstanceDb()
{
    Close();
}

QString CSubstanceDb::GetDatabasePassword()
{
    QString password = QString::fromLatin1(kDefaultDatabasePassword);
    CRegistry::ReadString(RegHive::LocalMachine, Tqs32Db::RegistryKey, RegistryPasswordValue, password);
    return password;
}

bool CSubstanceDb::HoldsSubstanceTables() const
{
    // Both tables must be present, in whatever case the driver reports their names. One missing
    // table makes Open turn to the database file.
    const QStringList tables = m_source.GetDatabase().tables();
    for (const char* needed : {"Key_MDB_Master", "Key_MDB_Factor_UTemperature"})
        if (!tables.contains(QLatin1String(needed), Qt::CaseInsensitive))
            return false;
    return true;
}

HRESULT CSubstanceDb::Open(int readOnly)
{
    Close();
    m_error.clear();
    m_readOnly = false;
    QString folder;
    CRegistry::ReadString(RegHive::LocalMachine, Tqs32Db::RegistryKey, Tqs32Db::RegistryPathValue, folder);
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing separators go because one is added below: "C:\Data\" becomes "C:/Data", and the
    // link "C:/Data/TQS32DB.udl". A lone "/" is kept by the size check.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // The file name is appended to the module folder without a separator, so GetModuleFolder has
    // to return a path that ends with one.
    const QString link = folder.isEmpty() ? GetModuleFolder() + kDataLinkFile : folder + QLatin1Char('/') + kDataLinkFile;
    HRESULT hr = m_source.OpenFromFileName(link);
    if (SUCCEEDED(hr) && !HoldsSubstanceTables())
    {
        // The data link names the program database without the substance tables (the catalogues
        // kept apart): the substance database file serves.
        m_error = QStringLiteral("%1 holds no substance tables (data-link file %2)")
                      .arg(m_source.GetProperties().Describe(), link);
        m_source.Close();
        // The source did open, so the result is set to a failure by hand; the check below then
        // takes the same fallback as for a link that could not be opened.
        hr = E_FAIL;
    }
    else if (FAILED(hr))
        m_error = m_source.GetErrorText();
    if (FAILED(hr))
    {
        // m_error already holds why the data link did not serve; OpenDirect appends its own
        // reason, so that a final failure tells about each attempt.
        hr = OpenDirect(readOnly ? QStringLiteral("Read") : QStringLiteral("ReadWrite"));
        if (FAILED(hr) && !readOnly)
        {
            // Writing is refused: reading serves, shared with every other reader.
            m_source.Close();
            hr = OpenDirect(QStringLiteral("Read"));
            if (SUCCEEDED(hr))
                m_logger.SetLocation(__LINE__, TRACE_FILE)
                    .Warn("substance database opened read-only, writing was refused: %s", qUtf8Printable(m_error));
        }
        if (FAILED(hr))
            return hr;
    }
    hr = m_session.Open(m_source);
    if (FAILED(hr))
    {
        m_error = QStringLiteral("Cannot open a session on %1").arg(m_source.GetProperties().Describe());
        m_source.Close();
        return hr;
    }
    // Read back from the source instead of taken from the argument, because the data link or the
    // second attempt may have settled on another mode than the one asked for.
    m_readOnly = m_source.GetProperties().readOnly;
    // With write access the reasons of failed attempts no longer matter. After a read-only opening
    // they stay, so that the caller can still learn why writing was not possible.
    if (!m_readOnly)
        m_error.clear();
    return hr;
}

HRESULT CSubstanceDb::OpenDirect(const QString& mode)
{
    const QString init = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Mode=%2;Persist Security Info=False;"
                                        "Jet OLEDB:Database Password=%3")
                             .arg(Quoted(GetModuleFolder() + DatabaseFileName), mode, Quoted(GetDatabasePassword()));
    const HRESULT hr = OpenDataSource(init);
    // Adds a reason only when it is new: "A" followed by "B" gives "A; B", and a second "B" from
    // the read-only attempt changes nothing. An empty error text counts as contained and adds no
    // separator.
    if (FAILED(hr) && !m_error.contains(m_source.GetErrorText()))
        m_error += (m_error.isEmpty() ? QString() : QStringLiteral("; ")) + m_source.GetErrorText();
    return hr;
}

HRESULT CSubstanceDb::OpenDataSource(const QString& initString)
{
    return m_source.OpenFromInitializationString(initString);
}

bool CSubstanceDb::Open(const QString& path, bool forWriting, QString* error)
{
    Close();
    m_error.clear();
    Platform::DataLinkProperties link;
    link.provider = QStringLiteral("SQLite");
    link.engine = Platform::DataLinkEngine::SQLite;
    // Made absolute, so that the source does not depend on the current directory, and error texts
    // name the full path.
    link.dataSource = QFileInfo(path).absoluteFilePath();
    link.readOnly = !forWriting;
    if (FAILED(m_source.Open(link)))
    {
        m_error = m_source.GetErrorText();
        if (error)
            *error = m_error;
        return false;
    }
    if (FAILED(m_session.Open(m_source)))
    {
        m_error = QStringLiteral("Cannot open a session on %1").arg(link.Describe());
        if (error)
            *error = m_error;
        // A source without a session is of no use to the reading methods, so it is closed again
        // before the failure is returned.
        m_source.Close();
        return false;
    }
    m_readOnly = !forWriting;
    return true;
}

void CSubstanceDb::Close()
{
    // The session was opened on the source and therefore ends first. Both Open methods and the
    // destructor come through here.
    m_session.Close();
    m_source.Close();
}

QString CSubstanceDb::GetRevision()
{
    if (!m_revision.isEmpty())
        return m_revision;
    if (!IsOpen())
        return QStringLiteral("?");
    CDynamicRecordSetOleDb rs;
    // Sorted by falling date, so the first row is the newest revision and no other row is read.
    if (!rs.Open(m_session, QStringLiteral("SELECT Revision FROM MDB_REVISIONS ORDER BY RevisionDate DESC")) ||
        !rs.MoveNext())
        return QStringLiteral("?");
    // An empty revision text leaves the cache empty, so the next call asks again.
    m_revision = rs.GetString(1).left(kRevisionLength);
    return m_revision.isEmpty() ? QStringLiteral("?") : m_revision;
}

QString CSubstanceDb::FormatUnitText(QString text) const
{
    return m_replaceSuperscripts ? ReplaceSuperscripts(std::move(text)) : text;
}

QString CSubstanceDb::GetUnitCommandText(UnitTable table)
{
    // The column order is a contract with ReadUnitList, which reads by position: id, offset,
    // factor, dimension, then the extra columns of the table. A column inserted before these
    // shifts the values without any error.
    switch (table)
    {
    case UNIT_TEMPERATURE:
        return QStringLiteral("SELECT\tId, a, b, Dimension\r\nFROM\tKey_MDB_Factor_UTemperature\r\n"
                              "WHERE\tMirentol=TRUE\r\nORDER BY Order_ID");
    case UNIT_PRESSURE:
        return QStringLiteral("SELECT\tID, a, Factor_UPress, Dimension\r\nFROM\tKey_MDB_Factor_UPressure\r\n"
                              "WHERE\tMirentol=TRUE\r\nORDER BY Order_ID");
    case UNIT_DENSITY:
        return QStringLiteral("SELECT\tID, a, Factor_UDensity, Dimension, Aggregate\r\nFROM\tKey_MDB_Factor_UDensity\r\n"
                              "WHERE\tMirentol=TRUE\r\nORDER BY Order_ID");
    case UNIT_VISCOSITY:
        return QStringLiteral("SELECT\tID, a, Factor_UViscosity, Dimension, MultiDensity\r\n"
                              "FROM\tKey_MDB_Factor_UViscosity\r\nWHERE\tMirentol=TRUE\r\nORDER BY Order_ID");
    case UNIT_FLOW_RATE:
        // [WHERE] is a placeholder, not SQL. ReadUnitList replaces it with its condition before
        // opening; the statement cannot run with it in place.
        return QStringLiteral("SELECT\tID, a, Factor_UFlowRate, Dimension, Aggregate, FlowType\r\n"
                              "FROM\tKey_MDB_Factor_UFlowRate\r\n[WHERE]\r\nORDER BY Order_ID");
    }
    return QString();
}

bool CSubstanceDb::ReadUnitList(UnitTable table, QList<SubstanceUnit>& units)
{
    units.clear();
    if (!IsOpen())
        return false;
    QString sql = GetUnitCommandText(table);
    sql.replace(QLatin1String("[WHERE]"), QLatin1String("WHERE Mirentol=TRUE"));
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, sql))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE)
            .Log(rs.FailureLevel(), "OpenSql=%s result=0x%08X", qUtf8Printable(rs.m_strSQL), static_cast<unsigned>(rs.m_hr));
        return false;
    }
    while (rs.MoveNext())
    {
        SubstanceUnit unit;
        unit.id = rs.GetLong(1);
        // An id of 0 or below ends the reading: the units before it are kept, later rows are not
        // looked at, and the result is still true. Ids in the list are therefore positive, which
        // keeps them apart from the 0 that stands for no selection.
        if (unit.id <= 0)
            break;
        unit.offset = rs.GetDouble(2);
        unit.factor = rs.GetDouble(3);
        unit.text = FormatUnitText(rs.GetString(4));
        // Column 5 has two meanings: the aggregate for density and flow rate, the density flag for
        // viscosity. Temperature and pressure have only four columns.
        if (table == UNIT_DENSITY || table == UNIT_FLOW_RATE)
            unit.aggregate = rs.GetString(5);
        if (table == UNIT_FLOW_RATE)
            unit.flowType = rs.GetString(6);
        if (table == UNIT_VISCOSITY)
            unit.multiDensity = rs.GetLong(5) != 0;
        units.append(unit);
    }
    return true;
}

int CSubstanceDb::ReadUnit(const UnitQuery& q, int id, PhysicalValue* value, bool programUnitsOnly)
{
    if (!value)
        return 0;
    // Set before anything can fail, so the caller's value carries the requested id even when 0 is
    // returned; the other fields are then left untouched.
    value->UnitIndex = id;
    if (!IsOpen())
        return 0;
    CDynamicRecordSetOleDb rs;
    // For a temperature unit this gives SELECT [b], [a], [Dimension] FROM
    // [Key_MDB_Factor_UTemperature] WHERE [Id]=? AND [Mirentol]<>0. The factor comes before the
    // offset here, the reverse of ReadUnitList, and the id is bound as the parameter.
    const QString sql = QStringLiteral("SELECT [%1], [a], [Dimension]%2 FROM [%3] WHERE [%4]=?%5")
                            .arg(QLatin1String(q.factorColumn),
                                 q.viscosity ? QStringLiteral(", [MultiDensity]") : QString(),
                                 QLatin1String(q.table), QLatin1String(q.idColumn),
                                 programUnitsOnly ? QStringLiteral(" AND [Mirentol]<>0") : QString());
    if (!rs.Open(m_session, sql, {id}) || !rs.MoveNext())
        return 0;
    value->ConversionFactor = rs.GetDouble(1);
    value->ConversionOffset = rs.GetDouble(2);
    const QString dimension = FormatUnitText(rs.GetString(3));
    value->UnitName = dimension;
    value->ConversionFlags = 0;
    if (q.viscosity)
    {
        // The density flag and the scale are independent bits and may occur together. Of the three
        // scales at most one is set, the first whose name occurs in the dimension text, and the
        // search is case-sensitive.
        int flags = rs.GetLong(4) != 0 ? CONVERSION_MULTI_DENSITY : 0;
        if (dimension.contains(QLatin1String("Engler")))
            flags |= CONVERSION_ENGLER;
        else if (dimension.contains(QLatin1String("Saybold")))
            flags |= CONVERSION_SAYBOLD;
        else if (dimension.contains(QLatin1String("Redwood")))
            flags |= CONVERSION_REDWOOD;
        value->ConversionFlags = flags;
    }
    return 1;
}

int CSubstanceDb::ReadDensityUnit(int id, PhysicalValue* value)
{
    return ReadUnit({"Key_MDB_Factor_UDensity", "ID", "Factor_UDensity", false}, id, value, true);
}

int CSubstanceDb::ReadPressureUnit(int id, PhysicalValue* value)
{
    return ReadUnit({"Key_MDB_Factor_UPressure", "ID", "Factor_UPress", false}, id, value, true);
}

int CSubstanceDb::ReadTemperatureUnit(int id, PhysicalValue* value)
{
    // The temperature table keeps its factor in column "b" and spells its id column "Id".
    return ReadUnit({"Key_MDB_Factor_UTemperature", "Id", "b", false}, id, value, true);
}

int CSubstanceDb::ReadViscosityUnit(int id, PhysicalValue* value)
{
    return ReadUnit({"Key_MDB_Factor_UViscosity", "ID", "Factor_UViscosity", true}, id, value, true);
}

int CSubstanceDb::ReadFlowRateUnit(int id, PhysicalValue* value, bool programUnitsOnly)
{
    // Unlike the other unit readers this one lets the caller decide; with false, units not marked
    // for the program are found too.
    return ReadUnit({"Key_MDB_Factor_UFlowRate", "ID", "Factor_UFlowRate", false}, id, value, programUnitsOnly);
}

bool CSubstanceDb::IsStandardVolumeReference(int id)
{
    if (!IsOpen())
        return false;
    CDynamicRecordSetOleDb rs;
    // A failed statement, an unknown id and a stored 0 all answer false, so the caller cannot tell
    // them apart.
    return rs.Open(m_session, QStringLiteral("SELECT [IsStandardVolumeReference] FROM [Key_MDB_Factor_UFlowRate] WHERE [ID]=?"),
                   {id}) &&
           rs.MoveNext() && rs.GetLong(1) != 0;
}

QString CSubstanceDb::GetFlowRateReference(int id)
{
    if (!IsOpen())
        return QString();
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, QStringLiteral("SELECT [Reference] FROM [Key_MDB_Factor_UFlowRate] WHERE [ID]=?"), {id}) ||
        !rs.MoveNext())
        return QString();
    return FormatUnitText(rs.GetString(1));
}

CUnitTableReader::RowResult CSubstanceDb::ReadUnitColumns(const QString& table, const QString& idColumn, int id,
                                                          const QStringList& columns, QList<int>& values,
                                                          QString* statement)
{
    values.clear();
    const QString sql = QStringLiteral("SELECT * FROM [%1] WHERE [%1].[%2]=?").arg(table, idColumn);
    // Handed out before the checks, so the caller has the statement text even when the request is
    // refused or fails.
    if (statement)
        *statement = sql;
    // Table and column names cannot be bound: only the unit tables and their id columns are asked for.
    if (!IsUnitTable(table, idColumn) || !IsOpen())
        return RowResult::Failed;
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, sql, {id}))
        return RowResult::Failed;
    // No row is an answer, not an error: a successful result or the end of the rowset means
    // NotFound, and only a failure code gives Failed.
    if (!rs.MoveNext())
        return rs.m_hr == DB_S_ENDOFROWSET || SUCCEEDED(rs.m_hr) ? RowResult::NotFound : RowResult::Failed;
    // The values follow the order of the requested columns, so values[i] belongs to columns[i].
    // Only Found fills the list; otherwise it stays empty.
    for (const QString& column : columns)
        values.append(rs.GetLongByName(column));
    return RowResult::Found;
}

bool CSubstanceDb::ReadFlowRateUnits(const QStringList& modelColumns, QList<FlowRateUnit>& units)
{
    units.clear();
    if (!IsOpen())
        return false;
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, QStringLiteral("SELECT * FROM [Key_MDB_Factor_UFlowRate]")))
    {
        m_logger.SetLocation(__LINE__, TRACE_FILE)
            .Error("the flow-rate units cannot be read: 0x%08X %s", static_cast<unsigned>(rs.m_hr), qUtf8Printable(rs.m_strSQL));
        return false;
    }
    // Only the columns the table has: an older table lacks the newer models' columns.
    QSet<QString> columns;
    // Column ordinals start at 1, so the last one equals the column count. The names are kept as
    // the table spells them, and the look-ups below are case-sensitive.
    for (DBORDINAL c = 1; c <= rs.GetColumnCount(); ++c)
        columns.insert(rs.GetColumnName(c));
    const auto has = [&columns](const char* name) { return columns.contains(QLatin1String(name)); };
    while (rs.MoveNext())
    {
        FlowRateUnit unit;
        unit.id = rs.GetLongByName(QStringLiteral("ID"));
        unit.factor = rs.GetDoubleByName(QStringLiteral("Factor_UFlowRate"));
        // Without the column the offset is 0, which leaves a conversion by factor alone.
        unit.offset = has("a") ? rs.GetDoubleByName(QStringLiteral("a")) : 0.0;
        unit.flowType = has("FlowType") ? rs.GetStringByName(QStringLiteral("FlowType")).trimmed() : QString();
        unit.normVolume = has("IsNormVolume") && rs.GetLongByName(QStringLiteral("IsNormVolume")) != 0;
        // A model enters the codes only if the table has its column and the value is not negative.
        // With codes 4, 0 and -1 for three models, the first two are stored and the third is
        // absent, so 0 is a valid code and a missing key means there is none.
        for (const QString& model : modelColumns)
            if (columns.contains(model))
                if (const int code = rs.GetLongByName(model); code >= 0)
                    unit.codes.insert(model, code);
        units.append(unit);
    }
    return true;
}

QString FormatUnitTextFor(const QString& text, const CProgramSettings* settings)
{
    // Without settings the text is returned unchanged, just as when the conversion is switched
    // off.
    return settings && settings->m_general.ConvertUnitLabels ? ReplaceSuperscripts(text) : text;
}

QString FormatUnitTextFor(const QByteArray& text, const CProgramSettings* settings)
{
    // The bytes are converted to Unicode first, because the replacement looks for the superscripts
    // as characters and would not find them in undecoded bytes.
    return FormatUnitTextFor(QString::fromUtf8(Platform::LegacyTextToUtf8(text)), settings);
}

QString GetModuleFolder()
{
    return Tqs32Db::GetModuleFolder();
}
