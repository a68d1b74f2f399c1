/*
 * Gives the calculation core its catalogue from a database: whole tables read into records for
 * caching, and single answers looked up by key or name. Each way of opening closes the former
 * database first and ends in one common step, which reads the revision and tries the statements of
 * the cached tables, so a database that lacks one of them does not stay open. All statements pass
 * through Select, which refuses them while nothing is open. Temperature and pressure ranges and
 * correction settings are remembered under a mutex, and opening or closing forgets them.
 */
#include "CoreDatabase.h"

#include "CoreLog.h"
#include "DynamicRecordSetOleDb.h"

#include <QFileInfo>

#include <cfloat>

CCoreDatabase g_CoreDb;

namespace
{
// Texts are ordered without regard to letter case, as the catalogue's first database did, on every
// engine (whatever collation a server's table has).
const char* const kDeviceDataSql =
    "SELECT DISTINCT TQS_DEVICE_DATA.Id, TQS_DEVICE_DATA.Standard, TQS_DEVICE_DATA.Liquid, "
    "TQS_DEVICE_DATA.DeviceFamily, TQS_DEVICE_DATA.V_Number, TQS_DEVICE_DATA.ConeId, "
    "TQS_DEVICE_DATA.StandardVF, TQS_DEVICE_DATA.FloatId, TQS_DEVICE_DATA.FloatMaterialId, "
    "TQS_FLOAT_DATA.FloatDiameter, TQS_FLOAT_DATA.FloatMass, TQS_FLOAT_DATA.FloatDensity, "
    "TQS_DEVICE_DATA.PressureDrop, TQS_DEVICE_DATA.MinPressure, TQS_DEVICE_DATA.DampRequired, "
    "TQS_DEVICE_DATA.ARU_Table, TQS_DEVICE_DATA.D_Max_Max_Percent, TQS_DEVICE_DATA.D_Max_Max, "
    "TQS_DEVICE_DATA.D_Max_Min_Percent, TQS_DEVICE_DATA.D_Max_Min, TQS_DEVICE_DATA.D_Min_Percent, "
    "TQS_DEVICE_DATA.D_Min, TQS_DEVICE_DATA.Ru_Min, TQS_DEVICE_DATA.Ru_Max, TQS_DEVICE_DATA.Prefer, "
    "TQS_FLOAT_DATA.IsHorizontal, TQS_Type_Extra_Data.BrisaGL_min, TQS_Type_Extra_Data.BrisaGL_max, "
    "TQS_DEVICE_DATA.BrisaGlassLengthOffset, TQS_DEVICE_DATA.FlowUnit "
    "FROM TQS_DEVICE_DATA, TQS_FLOAT_DATA, TQS_Type_Extra_Data "
    "WHERE 1=1 AND TQS_FLOAT_DATA.[Float]=TQS_DEVICE_DATA.FloatId "
    "AND TQS_FLOAT_DATA.FloatMaterial=TQS_DEVICE_DATA.FloatMaterialId "
    "AND TQS_Type_Extra_Data.Id=TQS_DEVICE_DATA.BrisaGlassLengthId "
    "ORDER BY TQS_DEVICE_DATA.Liquid, TQS_DEVICE_DATA.Prefer DESC, TQS_DEVICE_DATA.StandardVF, "
    "UPPER(TQS_DEVICE_DATA.V_Number), TQS_DEVICE_DATA.ConeId, TQS_DEVICE_DATA.FloatId, "
    "TQS_DEVICE_DATA.FloatMaterialId";
const char* const kAruTablesSql = "SELECT TableName, Description FROM TQS_ARU_TABLES";
// The records keep the order of SortOrder, as the reader appends them as they come.
const char* const kDeviceFamiliesSql =
    "SELECT TQS_DEVICE_FAMILIES.DeviceFamily, TQS_DEVICE_FAMILIES.VNumberMask, TQS_DEVICE_FAMILIES.Output, "
    "TQS_DEVICE_FAMILIES.FK_Type FROM TQS_DEVICE_FAMILIES ORDER BY TQS_DEVICE_FAMILIES.SortOrder";
// The sort by type is needed by ReadTemperatureCorrection, which starts a new table whenever the
// type changes; unsorted rows would split one type over several tables.
const char* const kTemperatureCorrectionSql =
    "SELECT TQS_TEMPERATURE_CORRECTION.TemperatureCorrectionTypeId, TQS_TEMPERATURE_CORRECTION.Delta, "
    "TQS_TEMPERATURE_CORRECTION.CorrectionFactor FROM TQS_TEMPERATURE_CORRECTION WHERE 1=1 "
    "ORDER BY TemperatureCorrectionTypeId, Delta";
const char* const kGlassLengthSql =
    "SELECT DeviceFamily, IsLiquid, ConeId, FloatId, mm, DELTA, Q FROM TQS_BrisaGlassLength WHERE 1=1 "
    "ORDER BY DeviceFamily, IsLiquid, ConeId, FloatId, DELTA";
// Only the first row is read, so the descending sort is what selects the newest revision; on equal
// dates the greater text wins.
const char* const kRevisionSql =
    "SELECT Revision FROM TQS_REVISIONS ORDER BY RevisionDate DESC, UPPER(Revision) DESC";

// A 0 in the pipe size or float material of a range row stands for any. Only the first row is
// used, and the descending sort puts the most specific one there: for cone size 5 and material 3
// the order is (5,3), (5,0), (0,3), (0,0), so a matching size outranks a matching material.
const char* const kDeviceTpRangeSql =
    "SELECT DISTINCT TQS_Type_TP_Range.FK_PipeSize, TQS_Type_TP_Range.FK_FloatMaterial, "
    "TQS_Type_TP_Range.T_MinMin, TQS_Type_TP_Range.T_MinMax, TQS_Type_TP_Range.T_MaxMin, "
    "TQS_Type_TP_Range.T_MaxMax, TQS_Type_TP_Range.P_MaxMin, TQS_Type_TP_Range.P_MaxMax "
    "FROM TQS_DEVICE_VARIANTS, TQS_Type_TP_Range "
    "WHERE TQS_DEVICE_VARIANTS.DeviceDataId=? AND TQS_DEVICE_VARIANTS.TypeId=? "
    "AND TQS_Type_TP_Range.FK_Type=TQS_DEVICE_VARIANTS.TypeId "
    "AND ((TQS_Type_TP_Range.FK_PipeSize=TQS_DEVICE_VARIANTS.ConeSizeId "
    "AND TQS_Type_TP_Range.FK_FloatMaterial=TQS_DEVICE_VARIANTS.FloatMaterialId) "
    "OR (TQS_Type_TP_Range.FK_PipeSize=TQS_DEVICE_VARIANTS.ConeSizeId AND TQS_Type_TP_Range.FK_FloatMaterial=0) "
    "OR (TQS_Type_TP_Range.FK_PipeSize=0 AND TQS_Type_TP_Range.FK_FloatMaterial=TQS_DEVICE_VARIANTS.FloatMaterialId) "
    "OR (TQS_Type_TP_Range.FK_PipeSize=0 AND TQS_Type_TP_Range.FK_FloatMaterial=0)) "
    "ORDER BY TQS_Type_TP_Range.FK_PipeSize DESC, TQS_Type_TP_Range.FK_FloatMaterial DESC";
// The same fallback for a type without a known device: only rows for any pipe size count, and one
// for the given material comes before the general one.
const char* const kTypeTpRangeSql =
    "SELECT DISTINCT FK_PipeSize, FK_FloatMaterial, T_MinMin, T_MinMax, T_MaxMin, T_MaxMax, P_MaxMin, P_MaxMax "
    "FROM TQS_Type_TP_Range WHERE FK_Type=? AND ((FK_PipeSize=0 AND FK_FloatMaterial=?) "
    "OR (FK_PipeSize=0 AND FK_FloatMaterial=0)) ORDER BY FK_PipeSize DESC, FK_FloatMaterial DESC";

// All columns are selected because QueryColumn picks the wanted one by its name; their order in
// the table does not matter.
const char* const kMaterialCorrectionSql = "SELECT * FROM TQS_FloatMaterial_Extra_Data WHERE FloatMaterialId=?";
const char* const kFloatCorrectionSql = "SELECT * FROM TQS_Float_Extra_Data WHERE TQS_ID=?";
const char* const kPipeSizeSql = "SELECT TQS_Pipesize_Float.FK_Pipesize FROM TQS_Pipesize_Float "
                                 "WHERE TQS_Pipesize_Float.FK_Float=?";
// QueryId reads these columns by position: the id first, then the language in which the name was
// found.
const char* const kFloatMaterialIdByNameSql =
    "SELECT TQS_FloatMaterial.TQS_ID, Mas_Language.Description FROM Mas_FloatMaterial, TQS_FloatMaterial, "
    "Mas_Language WHERE Mas_FloatMaterial.ID=TQS_FloatMaterial.FK_Description "
    "AND TQS_FloatMaterial.FK_Language=Mas_Language.ID AND Mas_FloatMaterial.Description LIKE ?";

// Name in a language: one statement per catalogue (Mas_Cone/TQS_Cone, Mas_Float/TQS_Float,
// Mas_FloatMaterial/TQS_FloatMaterial).
QString NameSql(const char* master, const char* table)
{
    // Table names cannot be bound as values, so they are put into the text; the callers pass
    // literals. The bound values are the language in upper case and then the id, in this order.
    return QStringLiteral("SELECT %1.Description FROM %1, Mas_Language, %2 WHERE %1.ID=%2.FK_Description "
                          "AND %2.FK_Language=Mas_Language.ID AND UPPER(Mas_Language.Description)=? "
                          "AND %2.TQS_ID=?")
        .arg(QLatin1String(master), QLatin1String(table));
}

// The one value is a LIKE pattern made by Prefix, so the beginning of a name is enough to find its
// id.
QString IdByNameSql(const char* master, const char* table)
{
    return QStringLiteral("SELECT %2.TQS_ID FROM %1, %2 WHERE %1.ID=%2.FK_Description AND %1.Description LIKE ?")
        .arg(QLatin1String(master), QLatin1String(table));
}

// Prefix pattern of a LIKE: the text as a value, followed by the wildcard.
QString Prefix(const std::string& name) { return QString::fromStdString(name) + QLatin1Char('%'); }

// Failure code of a statement: a missing table or column, or another error in the statement.
HRESULT StatementFailure(const QString& error)
{
    // The kind of failure is recognised by the wording of the database's message, in lower case:
    // "no such table" is SQLite's, "doesn't exist" MySQL's. A message worded otherwise falls
    // through to the general code at the end.
    const QString text = error.toLower();
    if (text.contains(QLatin1String("no such table")) || text.contains(QLatin1String("doesn't exist")))
        return DB_E_NOTABLE;
    if (text.contains(QLatin1String("no such column")) || text.contains(QLatin1String("unknown column")))
        return DB_E_PARAMNOTOPTIONAL;
    if (text.contains(QLatin1String("not a database")) || text.contains(QLatin1String("malformed")))
        return STG_E_INVALIDHEADER;
    return DB_E_ERRORSINCOMMAND;
}

// The limit counts bytes of the UTF-8 text, not characters: a letter such as "ü" uses two of them.
std::string Cut(const QString& text, int maxBytes)
{
    std::string value = text.toStdString();
    if (value.size() > static_cast<size_t>(maxBytes))
        value.resize(maxBytes);
    return value;
}

// Engines store true differently, for instance as 1 or, in Access, as -1. Any non-zero value
// becomes -1, so that records from different databases compare equal.
int YesNo(int value) { return value != 0 ? -1 : 0; }

// A table name from the database's own list is used as an identifier only when it is one.
bool IsTableName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
    {
        // Letters and digits of any script pass, but spaces, quotes and brackets do not: the name
        // is later set between square brackets, and a closing one would end the identifier early.
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

// Takes the first row only, which the statements sort to be the most specific. Without a row it
// returns false and leaves the range as it was.
bool ReadRange(CDynamicRecordSetOleDb& rs, TpRange& range)
{
    if (!rs.MoveNext())
        return false;
    // An empty cell is a limit the type does not have: it keeps its sentinel, so that its test is
    // skipped (not 0 C or 0 bar gauge).
    auto read = [&rs](DBORDINAL ordinal, double offset, double& value) {
        // Starting from "null" means that a status that cannot be read counts as an empty cell
        // too.
        DBSTATUS status = DBSTATUS_S_ISNULL;
        if (rs.GetStatus(ordinal, &status) && status == DBSTATUS_S_OK)
            value = rs.GetDouble(ordinal) + offset;
    };
    // Columns 1 and 2 are there only for the sort. The temperatures are stored in degrees Celsius
    // and kept in kelvin with a whole 273: -20 becomes 253, 120 becomes 393. Pressures are taken
    // over unchanged.
    read(3, 273, range.T_MinMin);
    read(4, 273, range.T_MinMax);
    read(5, 273, range.T_MaxMin);
    read(6, 273, range.T_MaxMax);
    read(7, 0, range.P_MaxMin);
    read(8, 0, range.P_MaxMax);
    return true;
}
} // namespace

// Each limit starts as "none". DBL_MIN is the smallest positive normal number, not the most
// negative one, so a test for a missing lower limit has to compare with this very constant.
TpRange::TpRange()
    : T_MinMin(DBL_MIN), T_MinMax(DBL_MAX), T_MaxMin(DBL_MIN), T_MaxMax(DBL_MAX), P_MaxMin(DBL_MIN), P_MaxMax(DBL_MAX)
{
}

CCoreDatabase::CCoreDatabase() = default;

// The one instance lives until the process ends, when the SQL module may already be gone: the
// program closes it (Close) while the application still runs.
CCoreDatabase::~CCoreDatabase() = default;

HRESULT CCoreDatabase::OpenCoreDatabase()
{
    Close();
    const HRESULT hr = m_db.Open(1);
    m_error = m_db.GetErrorText();
    // When opening failed and the default database file is not in the module's folder, the missing
    // file is reported instead of the provider's code.
    if (FAILED(hr))
        return QFileInfo::exists(Tqs32Db::GetModuleFolder() + QStringLiteral("TQS32DB.mdb")) ? hr : STG_E_FILENOTFOUND;
    return Opened();
}

HRESULT CCoreDatabase::OpenFile(const QString& path)
{
    Close();
    // Checked before the provider is asked, so that a missing file, or a folder given as the path,
    // gets its own code and text.
    if (!QFileInfo(path).isFile())
    {
        m_error = QStringLiteral("No database file %1").arg(path);
        return STG_E_FILENOTFOUND;
    }
    // In quotes, a semicolon in the path does not end the value in the connection string; a quote
    // inside the path is doubled, so a"b becomes "a""b".
    const QString quoted = QLatin1Char('"') + QString(path).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    const HRESULT hr = OpenSession(m_db.GetDataSource()->OpenFromInitializationString(
        QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Read").arg(quoted)));
    if (FAILED(hr))
        return STG_E_INVALIDHEADER; // not a database file of ours (a Jet file is refused so)
    return Opened();
}

// The link file itself names the provider and the source. Unlike OpenFile, a failure keeps the
// code it came with.
HRESULT CCoreDatabase::OpenDataLink(const QString& udlPath)
{
    Close();
    const HRESULT hr = OpenSession(m_db.GetDataSource()->OpenFromFileName(udlPath));
    return FAILED(hr) ? hr : Opened();
}

// Takes the result of an attempt to open the data source and adds the session if that succeeded.
// The error text is fetched first, before a failure closes the source it comes from.
HRESULT CCoreDatabase::OpenSession(HRESULT sourceResult)
{
    m_error = m_db.GetDataSource()->GetErrorText();
    const HRESULT hr = SUCCEEDED(sourceResult) ? m_db.GetSession()->Open(*m_db.GetDataSource()) : sourceResult;
    if (FAILED(hr))
        m_db.Close();
    return hr;
}

HRESULT CCoreDatabase::Opened()
{
    // Has to be set before the steps below, because Select refuses every statement while it is
    // false.
    m_open = true;
    ForgetQueries();
    // A database without a readable revision is still accepted and shows "?"; a failing table
    // statement, in contrast, closes it again.
    if (!ReadRevision())
        m_revision = "?";
    const HRESULT hr = CheckTables();
    if (FAILED(hr))
        Close();
    return hr;
}

// Also runs at the start of each opening, whether or not something is open. It leaves m_error
// alone, so the reason for a failed opening can still be read afterwards.
void CCoreDatabase::Close()
{
    m_db.Close();
    m_open = false;
    m_revision = "?";
    ForgetQueries();
}

bool CCoreDatabase::IsOpen() const { return m_open; }

// The values are bound to the question marks in their order. Without an open database the result
// is E_FAIL and nothing is logged; other failures are logged and get their code from the message
// text.
HRESULT CCoreDatabase::Select(CDynamicRecordSetOleDb& rs, const QString& sql, const QVariantList& values)
{
    if (!m_open)
        return E_FAIL;
    // A connection that the server ended is renewed by the record set itself (the core lives for
    // days); while the server stays away the statement fails at once with the reason.
    if (rs.Open(*m_db.GetSession(), sql, values))
        return S_OK;
    const HRESULT hr = StatementFailure(rs.GetErrorText());
    // While the server is away the renewal says so once; the statements that fail meanwhile are details.
    CoreLogger("CCoreDatabase")
        .Log(rs.FailureLevel(), "%s[%d] DB OpenSql=%s result=0x%08X (%s)", TRACE_FILE, __LINE__, sql.toUtf8().constData(),
             static_cast<unsigned>(hr), rs.GetErrorText().toUtf8().constData());
    return hr;
}

bool CCoreDatabase::ReadRevision()
{
    // On failure the revision stays empty; Opened then replaces it with "?".
    m_revision.clear();
    CDynamicRecordSetOleDb rs;
    if (FAILED(Select(rs, QLatin1String(kRevisionSql))) || !rs.MoveNext())
        return false;
    m_revision = rs.GetString(1).toStdString();
    return true;
}

HRESULT CCoreDatabase::CheckTables()
{
    // The statements of the cached tables must run; the first that fails gives the failure code.
    for (const char* sql : {kDeviceDataSql, kAruTablesSql, kDeviceFamiliesSql, kTemperatureCorrectionSql, kGlassLengthSql})
    {
        // Only running the statement counts: no row is fetched, so empty tables pass. The
        // statements are the ones the readers below use, so a missing column shows up at opening
        // and not in the middle of a load.
        CDynamicRecordSetOleDb rs;
        const HRESULT hr = Select(rs, QLatin1String(sql));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The column numbers follow the select list of kDeviceDataSql, counted from 1; a column inserted
// there shifts all the numbers after it. The records are cleared even when the statement then
// fails.
HRESULT CCoreDatabase::ReadDeviceData(std::vector<DeviceDataRecord>& records)
{
    records.clear();
    CDynamicRecordSetOleDb rs;
    const HRESULT hr = Select(rs, QLatin1String(kDeviceDataSql));
    if (FAILED(hr))
        return hr;
    while (rs.MoveNext())
    {
        DeviceDataRecord r;
        r.Id = rs.GetLong(1);
        if (r.Id < 1)
            break; // a row without a valid Id ends the device data
        r.Standard = YesNo(rs.GetLong(2));
        r.Liquid = YesNo(rs.GetLong(3));
        r.DeviceFamily = rs.GetLong(4);
        r.V_Number = Cut(rs.GetString(5), 20);
        r.ConeId = rs.GetLong(6);
        r.StandardVF = rs.GetDouble(7);
        r.FloatId = rs.GetLong(8);
        r.FloatMaterialId = rs.GetLong(9);
        r.FloatDiameter = rs.GetDouble(10);
        // For a horizontal float the stored mass and density are ignored and both are set to 1000.
        // The flag is column 26, so it is read ahead of its turn.
        const bool horizontal = rs.GetLong(26) != 0;
        r.FloatMass = horizontal ? 1000.0 : rs.GetDouble(11);
        r.FloatDensity = horizontal ? 1000.0 : rs.GetDouble(12);
        r.PressureDrop = rs.GetDouble(13);
        r.MinPressure = rs.GetDouble(14);
        r.DampRequired = rs.GetDouble(15);
        r.ARU_Table = Cut(rs.GetString(16), 50);
        r.D_Max_Max_Percent = rs.GetDouble(17);
        r.D_Max_Max = rs.GetDouble(18);
        r.D_Max_Min_Percent = rs.GetDouble(19);
        r.D_Max_Min = rs.GetDouble(20);
        r.D_Min_Percent = rs.GetDouble(21);
        r.D_Min = rs.GetDouble(22);
        r.Ru_Min = rs.GetDouble(23);
        r.Ru_Max = rs.GetDouble(24);
        r.Prefer = rs.GetLong(25);
        r.BrisaGL_min = rs.GetDouble(27);
        // The upper length is the type's maximum plus the device's own whole-number offset: 300
        // with an offset of 20 gives 320. The lower length has no offset.
        r.BrisaGL_max = rs.GetDouble(28) + rs.GetLong(29);
        r.FlowUnit = rs.GetLong(30);
        records.push_back(std::move(r));
    }
    return S_OK;
}

HRESULT CCoreDatabase::ReadDeviceFamilies(std::vector<DeviceFamilyRecord>& records)
{
    records.clear();
    CDynamicRecordSetOleDb rs;
    const HRESULT hr = Select(rs, QLatin1String(kDeviceFamiliesSql));
    if (FAILED(hr))
        return hr;
    while (rs.MoveNext())
    {
        DeviceFamilyRecord r;
        r.DeviceFamily = rs.GetLong(1);
        // A family number of 0, which an empty cell may also read as, ends the list; the result is
        // still S_OK with the families read so far.
        if (r.DeviceFamily == 0)
            break;
        r.VNumberMask = Cut(rs.GetString(2), 20);
        r.Output = Cut(rs.GetString(3), 200);
        r.FK_Type = rs.GetLong(4);
        records.push_back(std::move(r));
    }
    return S_OK;
}

HRESULT CCoreDatabase::ReadAruTableNames(std::vector<std::string>& names)
{
    names.clear();
    CDynamicRecordSetOleDb rs;
    const HRESULT hr = Select(rs, QLatin1String(kAruTablesSql));
    if (FAILED(hr))
        return hr;
    while (rs.MoveNext())
    {
        std::string name = Cut(rs.GetString(1), 50);
        // An empty name ends the list. The names kept here are what ReadAruTable later uses as
        // table identifiers.
        if (name.empty())
            break;
        names.push_back(std::move(name));
    }
    return S_OK;
}

CCoreDatabase::AruReadResult CCoreDatabase::ReadAruTable(AruTable& table)
{
    // Emptied first, so that a table that cannot be opened or has the wrong layout is left with no
    // rows and columns, which the lookups reject. TableName must be filled in by the caller.
    table.x = 0;
    table.y = 0;
    table.values.clear();
    // The name comes from the database's own list; only a plain identifier is used as one.
    const QString name = QString::fromStdString(table.TableName);
    CDynamicRecordSetOleDb rs;
    if (!IsTableName(name) || FAILED(Select(rs, QStringLiteral("SELECT * FROM [%1] ORDER BY Delta").arg(name))))
        return AruReadResult::NotOpened;
    const int x = rs.GetColumnCount();
    if (x < 1 || rs.GetColumnName(1) != QLatin1String("Delta"))
        return AruReadResult::WrongLayout;
    for (int j = 2; j <= x; ++j)
    {
        // After "Delta" the columns must be named by running numbers of three digits: column 2 is
        // "001", column 12 is "011". A gap or another order is refused, because the cells are read
        // by position.
        if (rs.GetColumnName(j) != QStringLiteral("%1").arg(j - 1, 3, 10, QLatin1Char('0')))
            return AruReadResult::WrongLayout;
    }
    // The count includes the "Delta" column, so a table with 10 Ruppel numbers has x = 11.
    table.x = x;
    while (rs.MoveNext())
    {
        const double delta = rs.GetDouble(1);
        const double first = x > 1 ? rs.GetDouble(2) : 0.0;
        // The sort by Delta brings the row of Ruppel numbers to the front, where the lookups
        // expect it. Its Delta may be 0, which is why a positive "001" alone is enough to keep a
        // row.
        if (!(first > 0.0 || delta > 0.0))
            break; // a row whose "Delta" and "001" are both 0 (or empty) ends the table
        // The cells are appended row by row without gaps: with x = 5, row 2 starts at value 10.
        for (int j = 1; j <= x; ++j)
            table.values.push_back(rs.GetDouble(j));
        ++table.y;
    }
    return AruReadResult::Loaded;
}

HRESULT CCoreDatabase::ReadTemperatureCorrection(std::vector<TcTable>& tables)
{
    tables.clear();
    CDynamicRecordSetOleDb rs;
    const HRESULT hr = Select(rs, QLatin1String(kTemperatureCorrectionSql));
    if (FAILED(hr))
        return hr;
    CTraceLogger logger = CoreLogger("CCoreDatabase");
    while (rs.MoveNext())
    {
        const int type = rs.GetLong(1);
        if (type < 1)
            break;
        // Rows of the types 1, 1, 2 give two tables, the first with two points and the second with
        // one. This relies on the rows being sorted by type.
        if (tables.empty() || tables.back().TemperatureCorrectionTypeId != type)
        {
            logger.Trace("%s[%d] Loading TC-Table[%d]: %d", TRACE_FILE, __LINE__, static_cast<int>(tables.size()), type);
            tables.emplace_back();
            tables.back().TemperatureCorrectionTypeId = type;
        }
        // Both lists grow together; the same index in each belongs to one point, in rising order
        // of Delta.
        tables.back().Delta.push_back(rs.GetDouble(2));
        tables.back().CorrectionFactor.push_back(rs.GetDouble(3));
    }
    return S_OK;
}

HRESULT CCoreDatabase::ReadScaleLengths(std::vector<ScaleLengthRecord>& records)
{
    records.clear();
    CDynamicRecordSetOleDb rs;
    const HRESULT hr = Select(rs, QLatin1String(kGlassLengthSql));
    if (FAILED(hr))
        return hr;
    while (rs.MoveNext())
    {
        ScaleLengthRecord r;
        r.DeviceFamily = rs.GetLong(1);
        // A family of 0 or less ends the list. The rows come sorted by family, liquid, cone, float
        // and DELTA, so the points of one scale lie together.
        if (r.DeviceFamily <= 0)
            break;
        r.IsLiquid = YesNo(rs.GetLong(2));
        r.ConeId = rs.GetLong(3);
        r.FloatId = rs.GetLong(4);
        r.mm = rs.GetDouble(5);
        r.DELTA = rs.GetDouble(6);
        r.Q = rs.GetDouble(7);
        records.push_back(r);
    }
    return S_OK;
}

// Takes the lock itself. The mutex is not recursive, so this must not be called from a function
// that already holds it.
void CCoreDatabase::ForgetQueries()
{
    std::lock_guard<std::mutex> guard(m_memoLock);
    m_deviceRanges.clear();
    m_typeRanges.clear();
    m_materialTypes.clear();
    m_floatSettings.clear();
}

// The ranges and settings are read once per key and remembered until the cache is reloaded: the
// database is opened read-only, and a calculation over a whole catalogue would otherwise query it
// once or twice per device.
CCoreDatabase::RangeLookup CCoreDatabase::RememberedRange(RangeMemo& memo, const char* sql, int first, int second,
                                                          TpRange& range)
{
    // Held during the query as well, so two threads that ask for the same key do not both query
    // it; the price is that other remembered lookups wait meanwhile.
    std::lock_guard<std::mutex> guard(m_memoLock);
    auto it = memo.find({first, second});
    if (it == memo.end())
    {
        std::pair<RangeLookup, TpRange> entry{RangeLookup::NotOpened, TpRange()};
        CDynamicRecordSetOleDb rs;
        if (FAILED(Select(rs, QLatin1String(sql), {first, second})))
            return RangeLookup::NotOpened; // not an answer: asked again next time
        // The absence of a row is remembered as well, so a device without a range is not queried
        // again.
        entry.first = ReadRange(rs, entry.second) ? RangeLookup::Found : RangeLookup::NoRow;
        it = memo.emplace(std::make_tuple(first, second), entry).first;
    }
    // The caller's range is written only when a row was found; otherwise it keeps its sentinels or
    // whatever else it held.
    if (it->second.first == RangeLookup::Found)
        range = it->second.second;
    return it->second.first;
}

CCoreDatabase::RangeLookup CCoreDatabase::QueryDeviceTpRange(int dbId, int typeId, TpRange& range)
{
    return RememberedRange(m_deviceRanges, kDeviceTpRangeSql, dbId, typeId, range);
}

// A missing row and a failed statement both give false here; QueryDeviceTpRange keeps them apart.
bool CCoreDatabase::QueryTypeTpRange(int typeId, int floatMaterialId, TpRange& range)
{
    return RememberedRange(m_typeRanges, kTypeTpRangeSql, typeId, floatMaterialId, range) == RangeLookup::Found;
}

// Three outcomes: no value when the statement failed, {false, 0} when there is no row, and {true,
// value} when there is one. RememberedColumn needs the difference, as it stores the last two only.
std::optional<std::pair<bool, int>> CCoreDatabase::QueryColumn(const char* sql, int key, const char* column)
{
    CDynamicRecordSetOleDb rs;
    if (FAILED(Select(rs, QLatin1String(sql), {key})))
        return std::nullopt;
    if (!rs.MoveNext())
        return std::pair<bool, int>{false, 0};
    return std::pair<bool, int>{true, rs.GetLongByName(QLatin1String(column))};
}

std::pair<bool, int> CCoreDatabase::RememberedColumn(std::map<int, std::pair<bool, int>>& memo, const char* sql, int key,
                                                     const char* column)
{
    std::lock_guard<std::mutex> guard(m_memoLock);
    auto it = memo.find(key);
    if (it != memo.end())
        return it->second;
    const std::optional<std::pair<bool, int>> answer = QueryColumn(sql, key, column);
    if (!answer)
        return {false, 0}; // not an answer: asked again next time
    return memo.emplace(key, *answer).first->second;
}

// typeId is written in any case and is 0 when no row was found or the query failed, so the return
// value has to be checked as well.
bool CCoreDatabase::GetMaterialCorrectionType(int floatMaterialId, int& typeId)
{
    const auto [found, value] = RememberedColumn(m_materialTypes, kMaterialCorrectionSql, floatMaterialId, "TemperatureCorrectionTypeId");
    typeId = value;
    return found;
}

bool CCoreDatabase::GetFloatCorrectionSetting(int floatId, int& flag)
{
    const auto [found, value] = RememberedColumn(m_floatSettings, kFloatCorrectionSql, floatId, "TemperatureCorrection");
    // The column is reduced to 0 or 1, in contrast to the -1 that YesNo gives the device records.
    flag = value != 0 ? 1 : 0;
    return found;
}

std::string CCoreDatabase::QueryName(const QString& sql, int id, const std::string& language)
{
    CDynamicRecordSetOleDb rs;
    // The language is put in upper case because the statement compares it with UPPER(...). A
    // failed statement and an unknown id both give an empty name.
    if (FAILED(Select(rs, sql, {QString::fromStdString(language).toUpper(), id})) || !rs.MoveNext())
        return {};
    return Cut(rs.GetString(1), 255);
}

std::string CCoreDatabase::GetConeName(int id, const std::string& language)
{
    return QueryName(NameSql("Mas_Cone", "TQS_Cone"), id, language);
}

std::string CCoreDatabase::GetFloatName(int id, const std::string& language)
{
    return QueryName(NameSql("Mas_Float", "TQS_Float"), id, language);
}

std::string CCoreDatabase::GetFloatMaterialName(int id, const std::string& language)
{
    return QueryName(NameSql("Mas_FloatMaterial", "TQS_FloatMaterial"), id, language);
}

// Finds a name by its beginning; -1 when none matches.
int CCoreDatabase::FindConeIdByName(const std::string& name)
{
    return QueryId(IdByNameSql("Mas_Cone", "TQS_Cone"), name, nullptr);
}

int CCoreDatabase::FindFloatIdByName(const std::string& name)
{
    return QueryId(IdByNameSql("Mas_Float", "TQS_Float"), name, nullptr);
}

int CCoreDatabase::FindFloatMaterialIdByName(const std::string& name, std::string& language)
{
    // The language is written only when a name was found.
    return QueryId(QLatin1String(kFloatMaterialIdByNameSql), name, &language);
}

// Uses the first row and ignores further matches. An empty name becomes the pattern "%", which
// matches every description. Only statements with a second column may be used with a language
// pointer.
int CCoreDatabase::QueryId(const QString& sql, const std::string& name, std::string* language)
{
    CDynamicRecordSetOleDb rs;
    if (FAILED(Select(rs, sql, {Prefix(name)})) || !rs.MoveNext())
        return -1;
    if (language)
        *language = rs.GetString(2).toStdString();
    return rs.GetLong(1);
}

// Gives the pipe size of the first row for this float, or -1 when there is none or the statement
// failed. The answer is not remembered, so every call queries the database.
int CCoreDatabase::GetFloatPipeSize(int floatId)
{
    CDynamicRecordSetOleDb rs;
    if (FAILED(Select(rs, QLatin1String(kPipeSizeSql), {floatId})) || !rs.MoveNext())
        return -1;
    return rs.GetLong(1);
}
