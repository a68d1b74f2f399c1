#include "CoreDatabase.h"

#include "CoreLog.h"
#include "ProgramInfo.h"
#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>
#include <cfloat>

CCoreDatabase g_CoreDb;

namespace
{
const char* const kCoreKey = "SOFTWARE\\TERVAN\\TQS32-Core";
const char* const kDefaultPassword = "plum71#harbour";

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
    "WHERE 1 AND TQS_FLOAT_DATA.Float=TQS_DEVICE_DATA.FloatId "
    "AND TQS_FLOAT_DATA.FloatMaterial=TQS_DEVICE_DATA.FloatMaterialId "
    "AND TQS_Type_Extra_Data.Id=TQS_DEVICE_DATA.BrisaGlassLengthId "
    "ORDER BY TQS_DEVICE_DATA.Liquid, TQS_DEVICE_DATA.Prefer DESC, TQS_DEVICE_DATA.StandardVF, "
    "TQS_DEVICE_DATA.V_Number, TQS_DEVICE_DATA.ConeId, TQS_DEVICE_DATA.FloatId, "
    "TQS_DEVICE_DATA.FloatMaterialId";
const char* const kAruTablesSql = "SELECT TableName, Description FROM TQS_ARU_TABLES";
const char* const kDeviceFamiliesSql =
    "SELECT TQS_DEVICE_FAMILIES.DeviceFamily, TQS_DEVICE_FAMILIES.VNumberMask, TQS_DEVICE_FAMILIES.Output, "
    "TQS_DEVICE_FAMILIES.FK_Type FROM TQS_DEVICE_FAMILIES ORDER BY TQS_DEVICE_FAMILIES.SortOrder";
const char* const kTemperatureCorrectionSql =
    "SELECT TQS_TEMPERATURE_CORRECTION.TemperatureCorrectionTypeId, TQS_TEMPERATURE_CORRECTION.Delta, "
    "TQS_TEMPERATURE_CORRECTION.CorrectionFactor FROM TQS_TEMPERATURE_CORRECTION WHERE 1 "
    "ORDER BY TemperatureCorrectionTypeId, Delta";
const char* const kGlassLengthSql =
    "SELECT DeviceFamily, IsLiquid, ConeId, FloatId, mm, DELTA, Q FROM TQS_BrisaGlassLength WHERE 1=1 "
    "ORDER BY DeviceFamily, IsLiquid, ConeId, FloatId, DELTA";
const char* const kRevisionSql = "SELECT Revision FROM TQS_REVISIONS ORDER BY RevisionDate DESC, Revision DESC";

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
const char* const kTypeTpRangeSql =
    "SELECT DISTINCT FK_PipeSize, FK_FloatMaterial, T_MinMin, T_MinMax, T_MaxMin, T_MaxMax, P_MaxMin, P_MaxMax "
    "FROM TQS_Type_TP_Range WHERE FK_Type=? AND ((FK_PipeSize=0 AND FK_FloatMaterial=?) "
    "OR (FK_PipeSize=0 AND FK_FloatMaterial=0)) ORDER BY FK_PipeSize DESC, FK_FloatMaterial DESC";

const char* const kMaterialCorrectionSql = "SELECT * FROM TQS_FloatMaterial_Extra_Data WHERE FloatMaterialId=?";
const char* const kFloatCorrectionSql = "SELECT * FROM TQS_Float_Extra_Data WHERE TQS_ID=?";
const char* const kPipeSizeSql = "SELECT TQS_Pipesize_Float.FK_Pipesize FROM TQS_Pipesize_Float "
                                 "WHERE TQS_Pipesize_Float.FK_Float=?";

// Name in a language: one statement per catalogue (Mas_Cone/TQS_Cone, Mas_Float/TQS_Float,
// Mas_FloatMaterial/TQS_FloatMaterial).
QString NameSql(const char* master, const char* table)
{
    return QStringLiteral("SELECT %1.Description FROM %1, Mas_Language, %2 WHERE %1.ID=%2.FK_Description "
                          "AND %2.FK_Language=Mas_Language.ID AND UPPER(Mas_Language.Description)=? "
                          "AND %2.TQS_ID=?")
        .arg(QLatin1String(master), QLatin1String(table));
}

QString IdByNameSql(const char* master, const char* table)
{
    return QStringLiteral("SELECT %2.TQS_ID FROM %1, %2 WHERE %1.ID=%2.FK_Description AND %1.Description LIKE ?")
        .arg(QLatin1String(master), QLatin1String(table));
}

const char* const kFloatMaterialIdByNameSql =
    "SELECT TQS_FloatMaterial.TQS_ID, Mas_Language.Description FROM Mas_FloatMaterial, TQS_FloatMaterial, "
    "Mas_Language WHERE Mas_FloatMaterial.ID=TQS_FloatMaterial.FK_Description "
    "AND TQS_FloatMaterial.FK_Language=Mas_Language.ID AND Mas_FloatMaterial.Description LIKE ?";

// Failure code of a statement: a missing table or column, or another error in the statement.
HRESULT StatementFailure(const QSqlQuery& query)
{
    const QString text = query.lastError().text().toLower();
    if (text.contains(QLatin1String("no such table")) || text.contains(QLatin1String("doesn't exist")))
        return DB_E_NOTABLE;
    if (text.contains(QLatin1String("no such column")) || text.contains(QLatin1String("unknown column")))
        return DB_E_PARAMNOTOPTIONAL;
    if (text.contains(QLatin1String("not a database")) || text.contains(QLatin1String("malformed")))
        return STG_E_INVALIDHEADER;
    return DB_E_ERRORSINCOMMAND;
}

std::string Cut(const QString& text, int maxBytes)
{
    std::string value = text.toStdString();
    if (value.size() > static_cast<size_t>(maxBytes))
        value.resize(maxBytes);
    return value;
}

int YesNo(const QVariant& value) { return value.toInt() != 0 ? -1 : 0; }

// Runs a statement with its bound values; on failure writes the error line and answers false.
bool Run(QSqlQuery& query, const QString& sql, const QVariantList& values = {})
{
    query.setForwardOnly(true);
    bool ok = false;
    if (values.isEmpty())
        ok = query.exec(sql);
    else
    {
        ok = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
    }
    if (!ok)
    {
        CTraceLogger logger = CoreLogger("CCoreDatabase");
        logger.Error("%s[%d] DB OpenSql=%s result=0x%08X (%s)", TRACE_FILE, __LINE__, sql.toUtf8().constData(),
                     static_cast<unsigned>(StatementFailure(query)), query.lastError().text().toUtf8().constData());
    }
    return ok;
}

bool ReadRange(QSqlQuery& query, TpRange& range)
{
    if (!query.next())
        return false;
    range.T_MinMin = query.value(2).toDouble() + 273;
    range.T_MinMax = query.value(3).toDouble() + 273;
    range.T_MaxMin = query.value(4).toDouble() + 273;
    range.T_MaxMax = query.value(5).toDouble() + 273;
    range.P_MaxMin = query.value(6).toDouble();
    range.P_MaxMax = query.value(7).toDouble();
    return true;
}
} // namespace

TpRange::TpRange()
    : T_MinMin(DBL_MIN), T_MinMax(DBL_MAX), T_MaxMin(DBL_MIN), T_MaxMax(DBL_MAX), P_MaxMin(DBL_MIN), P_MaxMax(DBL_MAX)
{
}

CCoreDatabase::CCoreDatabase()
{
    static std::atomic<int> s_count{0};
    m_connection = QStringLiteral("Mirentol32_Core.CoreDb.%1").arg(++s_count);
}

// The one instance lives until the process ends, when the SQL module may already be gone: the
// program closes it (Close) while the application still runs; at exit nothing is left to Qt.
CCoreDatabase::~CCoreDatabase()
{
    for (auto& prepared : m_prepared)
        static_cast<void>(prepared.second.release());
}

QString CCoreDatabase::ProgramFolder()
{
    QString folder = Platform::ExecutableFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString withoutSlash = folder.left(folder.size() - 1);
    const QString last = withoutSlash.mid(withoutSlash.lastIndexOf(QLatin1Char('/')) + 1);
    for (const char* build : {"debug", "release", "releas~1", "releasemindependency"})
    {
        if (last.compare(QLatin1String(build), Qt::CaseInsensitive) == 0)
            return withoutSlash.left(withoutSlash.size() - last.size());
    }
    return folder;
}

QString CCoreDatabase::DatabasePassword()
{
    QString password;
    if (Platform::CRegistry::ReadString(Platform::RegHive::LocalMachine, QLatin1String(kCoreKey),
                                        QStringLiteral("DatabasePassword"), password))
        return password;
    return QLatin1String(kDefaultPassword);
}

HRESULT CCoreDatabase::OpenCoreDatabase()
{
    CTraceLogger logger = CoreLogger("CCoreDatabase");
    const QString programFolder = ProgramFolder();
    QString path;
    Platform::CRegistry::ReadString(Platform::RegHive::LocalMachine, QLatin1String(kCoreKey), QStringLiteral("Path"),
                                    path);
    const QString dataLink = path.isEmpty() ? programFolder + QStringLiteral("TQS32DB.udl")
                                            : QDir::fromNativeSeparators(path) + QStringLiteral("/TQS32DB.udl");
    if (QFileInfo::exists(dataLink))
        logger.Info("%s[%d] data link %s: opening the database file beside the program", TRACE_FILE, __LINE__,
                    dataLink.toUtf8().constData());
    return OpenFile(programFolder + QStringLiteral("TQS32DB.mdb"));
}

HRESULT CCoreDatabase::OpenFile(const QString& path)
{
    Close();
    if (!QFileInfo(path).isFile())
        return STG_E_FILENOTFOUND;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setPassword(DatabasePassword());
        if (!db.open())
        {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            return STG_E_FILENOTFOUND;
        }
    }
    m_open = true;
    ForgetQueries();
    if (!ReadRevision())
        m_revision = "?";
    const HRESULT hr = CheckTables();
    if (FAILED(hr))
        Close();
    return hr;
}

void CCoreDatabase::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_memoLock);
        m_prepared.clear();
    }
    if (QSqlDatabase::contains(m_connection))
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
    m_revision = "?";
    ForgetQueries();
}

bool CCoreDatabase::IsOpen() const { return m_open; }

bool CCoreDatabase::ReadRevision()
{
    m_revision.clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!Run(query, QLatin1String(kRevisionSql)) || !query.next())
        return false;
    m_revision = query.value(0).toString().toStdString();
    return true;
}

HRESULT CCoreDatabase::CheckTables()
{
    // The queries of the cached tables must run; the first that fails gives the failure code.
    for (const char* sql : {kDeviceDataSql, kAruTablesSql, kDeviceFamiliesSql, kTemperatureCorrectionSql, kGlassLengthSql})
    {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        if (!Run(query, QLatin1String(sql)))
            return StatementFailure(query);
    }
    return S_OK;
}

HRESULT CCoreDatabase::Select(QSqlQuery& query, const char* sql)
{
    if (!m_open)
        return E_FAIL;
    return Run(query, QLatin1String(sql)) ? S_OK : StatementFailure(query);
}

HRESULT CCoreDatabase::ReadDeviceData(std::vector<DeviceDataRecord>& records)
{
    records.clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const HRESULT hr = Select(query, kDeviceDataSql);
    if (FAILED(hr))
        return hr;
    while (query.next())
    {
        DeviceDataRecord r;
        r.Id = query.value(0).toInt();
        if (r.Id < 1)
            break; // a row without a valid Id ends the device data
        r.Standard = YesNo(query.value(1));
        r.Liquid = YesNo(query.value(2));
        r.DeviceFamily = query.value(3).toInt();
        r.V_Number = Cut(query.value(4).toString(), 20);
        r.ConeId = query.value(5).toInt();
        r.StandardVF = query.value(6).toDouble();
        r.FloatId = query.value(7).toInt();
        r.FloatMaterialId = query.value(8).toInt();
        r.FloatDiameter = query.value(9).toDouble();
        const bool horizontal = query.value(25).toInt() != 0;
        r.FloatMass = horizontal ? 1000.0 : query.value(10).toDouble();
        r.FloatDensity = horizontal ? 1000.0 : query.value(11).toDouble();
        r.PressureDrop = query.value(12).toDouble();
        r.MinPressure = query.value(13).toDouble();
        r.DampRequired = query.value(14).toDouble();
        r.ARU_Table = Cut(query.value(15).toString(), 50);
        r.D_Max_Max_Percent = query.value(16).toDouble();
        r.D_Max_Max = query.value(17).toDouble();
        r.D_Max_Min_Percent = query.value(18).toDouble();
        r.D_Max_Min = query.value(19).toDouble();
        r.D_Min_Percent = query.value(20).toDouble();
        r.D_Min = query.value(21).toDouble();
        r.Ru_Min = query.value(22).toDouble();
        r.Ru_Max = query.value(23).toDouble();
        r.Prefer = query.value(24).toInt();
        r.BrisaGL_min = query.value(26).toDouble();
        r.BrisaGL_max = query.value(27).toDouble() + query.value(28).toInt();
        r.FlowUnit = query.value(29).toInt();
        records.push_back(std::move(r));
    }
    return S_OK;
}

HRESULT CCoreDatabase::ReadDeviceFamilies(std::vector<DeviceFamilyRecord>& records)
{
    records.clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const HRESULT hr = Select(query, kDeviceFamiliesSql);
    if (FAILED(hr))
        return hr;
    while (query.next())
    {
        DeviceFamilyRecord r;
        r.DeviceFamily = query.value(0).toInt();
        if (r.DeviceFamily == 0)
            break;
        r.VNumberMask = Cut(query.value(1).toString(), 20);
        r.Output = Cut(query.value(2).toString(), 200);
        r.FK_Type = query.value(3).toInt();
        records.push_back(std::move(r));
    }
    return S_OK;
}

HRESULT CCoreDatabase::ReadAruTableNames(std::vector<std::string>& names)
{
    names.clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const HRESULT hr = Select(query, kAruTablesSql);
    if (FAILED(hr))
        return hr;
    while (query.next())
    {
        std::string name = Cut(query.value(0).toString(), 50);
        if (name.empty())
            break;
        names.push_back(std::move(name));
    }
    return S_OK;
}

CCoreDatabase::AruReadResult CCoreDatabase::ReadAruTable(AruTable& table)
{
    table.x = 0;
    table.y = 0;
    table.values.clear();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The table name comes from the database's own list; it is quoted as an identifier, so a name
    // that is no table simply cannot be opened.
    const QString name = QString::fromStdString(table.TableName);
    if (!m_open)
        return AruReadResult::NotOpened;
    const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY Delta")
                            .arg(db.driver()->escapeIdentifier(name, QSqlDriver::TableName));
    QSqlQuery query(db);
    if (!Run(query, sql))
        return AruReadResult::NotOpened;
    const QSqlRecord record = query.record();
    const int x = record.count();
    if (x < 1 || record.fieldName(0) != QLatin1String("Delta"))
        return AruReadResult::WrongLayout;
    for (int j = 1; j < x; ++j)
    {
        if (record.fieldName(j) != QStringLiteral("%1").arg(j, 3, 10, QLatin1Char('0')))
            return AruReadResult::WrongLayout;
    }
    table.x = x;
    while (query.next())
    {
        const double delta = query.value(0).toDouble();
        const double first = x > 1 ? query.value(1).toDouble() : 0.0;
        if (!(first > 0.0 || delta > 0.0))
            break; // a row whose "Delta" and "001" are both 0 (or empty) ends the table
        for (int j = 0; j < x; ++j)
            table.values.push_back(query.value(j).toDouble());
        ++table.y;
    }
    return AruReadResult::Loaded;
}

HRESULT CCoreDatabase::ReadTemperatureCorrection(std::vector<TcTable>& tables)
{
    tables.clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const HRESULT hr = Select(query, kTemperatureCorrectionSql);
    if (FAILED(hr))
        return hr;
    CTraceLogger logger = CoreLogger("CCoreDatabase");
    while (query.next())
    {
        const int type = query.value(0).toInt();
        if (type < 1)
            break;
        if (tables.empty() || tables.back().TemperatureCorrectionTypeId != type)
        {
            logger.Trace("%s[%d] Loading TC-Table[%d]: %d", TRACE_FILE, __LINE__, static_cast<int>(tables.size()), type);
            tables.emplace_back();
            tables.back().TemperatureCorrectionTypeId = type;
        }
        tables.back().Delta.push_back(query.value(1).toDouble());
        tables.back().CorrectionFactor.push_back(query.value(2).toDouble());
    }
    return S_OK;
}

HRESULT CCoreDatabase::ReadScaleLengths(std::vector<ScaleLengthRecord>& records)
{
    records.clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const HRESULT hr = Select(query, kGlassLengthSql);
    if (FAILED(hr))
        return hr;
    while (query.next())
    {
        ScaleLengthRecord r;
        r.DeviceFamily = query.value(0).toInt();
        if (r.DeviceFamily <= 0)
            break;
        r.IsLiquid = YesNo(query.value(1));
        r.ConeId = query.value(2).toInt();
        r.FloatId = query.value(3).toInt();
        r.mm = query.value(4).toDouble();
        r.DELTA = query.value(5).toDouble();
        r.Q = query.value(6).toDouble();
        records.push_back(r);
    }
    return S_OK;
}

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
bool CCoreDatabase::RememberedRange(RangeMemo& memo, const char* sql, int first, int second, TpRange& range)
{
    std::lock_guard<std::mutex> guard(m_memoLock);
    auto it = memo.find({first, second});
    if (it == memo.end())
    {
        std::pair<bool, TpRange> entry{false, TpRange()};
        std::unique_ptr<QSqlQuery>& query = m_prepared[sql];
        if (m_open && !query)
        {
            query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
            query->setForwardOnly(true);
            if (!query->prepare(QLatin1String(sql)))
            {
                CoreLogger("CCoreDatabase").Error("%s[%d] DB OpenSql=%s result=0x%08X", TRACE_FILE, __LINE__, sql,
                                                  static_cast<unsigned>(StatementFailure(*query)));
                query.reset();
            }
        }
        if (query)
        {
            query->addBindValue(first);
            query->addBindValue(second);
            if (query->exec())
                entry.first = ReadRange(*query, entry.second);
            query->finish();
        }
        it = memo.emplace(std::make_tuple(first, second), entry).first;
    }
    if (it->second.first)
        range = it->second.second;
    return it->second.first;
}

bool CCoreDatabase::QueryDeviceTpRange(int dbId, int typeId, TpRange& range)
{
    return RememberedRange(m_deviceRanges, kDeviceTpRangeSql, dbId, typeId, range);
}

bool CCoreDatabase::QueryTypeTpRange(int typeId, int floatMaterialId, TpRange& range)
{
    return RememberedRange(m_typeRanges, kTypeTpRangeSql, typeId, floatMaterialId, range);
}

namespace
{
// First row's column of a one-key statement, remembered per key: (found, value).
std::pair<bool, int> QueryColumn(const QString& connection, bool open, const char* sql, int key, const char* column)
{
    QSqlQuery query(QSqlDatabase::database(connection, false));
    if (!open || !Run(query, QLatin1String(sql), {key}) || !query.next())
        return {false, 0};
    return {true, query.value(QLatin1String(column)).toInt()};
}
} // namespace

bool CCoreDatabase::GetMaterialCorrectionType(int floatMaterialId, int& typeId)
{
    std::lock_guard<std::mutex> guard(m_memoLock);
    auto it = m_materialTypes.find(floatMaterialId);
    if (it == m_materialTypes.end())
        it = m_materialTypes
                 .emplace(floatMaterialId, QueryColumn(m_connection, m_open, kMaterialCorrectionSql, floatMaterialId,
                                                       "TemperatureCorrectionTypeId"))
                 .first;
    typeId = it->second.second;
    return it->second.first;
}

bool CCoreDatabase::GetFloatCorrectionSetting(int floatId, int& flag)
{
    std::lock_guard<std::mutex> guard(m_memoLock);
    auto it = m_floatSettings.find(floatId);
    if (it == m_floatSettings.end())
        it = m_floatSettings
                 .emplace(floatId, QueryColumn(m_connection, m_open, kFloatCorrectionSql, floatId, "TemperatureCorrection"))
                 .first;
    flag = it->second.second != 0 ? 1 : 0;
    return it->second.first;
}

namespace
{
std::string QueryName(const QString& connection, bool open, const QString& sql, int id, const std::string& language)
{
    QSqlQuery query(QSqlDatabase::database(connection, false));
    if (!open || !Run(query, sql, {QString::fromStdString(language).toUpper(), id}) || !query.next())
        return {};
    return Cut(query.value(0).toString(), 255);
}

// Prefix pattern of a LIKE: the text as a value, followed by the wildcard.
QString Prefix(const std::string& name) { return QString::fromStdString(name) + QLatin1Char('%'); }
} // namespace

std::string CCoreDatabase::GetConeName(int id, const std::string& language)
{
    return QueryName(m_connection, m_open, NameSql("Mas_Cone", "TQS_Cone"), id, language);
}

std::string CCoreDatabase::GetFloatName(int id, const std::string& language)
{
    return QueryName(m_connection, m_open, NameSql("Mas_Float", "TQS_Float"), id, language);
}

std::string CCoreDatabase::GetFloatMaterialName(int id, const std::string& language)
{
    return QueryName(m_connection, m_open, NameSql("Mas_FloatMaterial", "TQS_FloatMaterial"), id, language);
}

int CCoreDatabase::FindConeIdByName(const std::string& name)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!m_open || !Run(query, IdByNameSql("Mas_Cone", "TQS_Cone"), {Prefix(name)}) || !query.next())
        return -1;
    return query.value(0).toInt();
}

int CCoreDatabase::FindFloatIdByName(const std::string& name)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!m_open || !Run(query, IdByNameSql("Mas_Float", "TQS_Float"), {Prefix(name)}) || !query.next())
        return -1;
    return query.value(0).toInt();
}

int CCoreDatabase::FindFloatMaterialIdByName(const std::string& name, std::string& language)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!m_open || !Run(query, QLatin1String(kFloatMaterialIdByNameSql), {Prefix(name)}) || !query.next())
        return -1;
    language = query.value(1).toString().toStdString();
    return query.value(0).toInt();
}

int CCoreDatabase::GetFloatPipeSize(int floatId)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!m_open || !Run(query, QLatin1String(kPipeSizeSql), {floatId}) || !query.next())
        return -1;
    return query.value(0).toInt();
}
