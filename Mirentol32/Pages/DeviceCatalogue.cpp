/*
 * Reads the device catalogue from the database: the choices offered at each level of a device, the
 * variants that match a complete choice, and the float and device data behind them. Queries run
 * either through an accessor class, which copies one row at a time into its members, or through a
 * plain record set. The functions in DeviceCatalogue assemble the SQL and its parameters, reset
 * their outputs, copy the rows and return a QueryResult with the SQL text and any error from
 * opening. The order of columns, question marks and table rows ties these parts together, so a
 * change to one needs the matching change in the others.
 */
#include "DeviceCatalogue.h"

#include "Session.h"

namespace
{
// Texts of the record classes are 8-bit with a terminator: a width of n holds n-1 characters.
QString DeviceCatalogueText(const QString& text, int width) { return text.left(width - 1); }

// The select list is read by position in CDeviceTypeListAccessor::TakeRow: 1 is the id, 2 the
// description, 3 the picture. The single parameter is the language.
const char* const kDeviceTypeCommand =
    " \tSELECT \t\tTQS_Type_Extra_Data.Id, \t\tMas_Type.Description , \t\tTQS_Type_Extra_Data.Picture "
    "\t\tFROM TQS_Type_Extra_Data, TQS_Type, Mas_Type, Mas_Language \t\tWHERE Mas_Language.Description=? AND "
    "\t\tTQS_Type.FK_Language = Mas_Language.ID AND \t\tTQS_Type.FK_Description = Mas_Type.ID AND "
    "\t\tTQS_Type_Extra_Data.Id = TQS_Type.TQS_ID AND \t\tTQS_Type_Extra_Data.GUI = TRUE "
    "\t\tORDER BY TQS_Type_Extra_Data.SortOrder\t\t";

// [Table] and [LangTable] are placeholders that BuildVariantQuery replaces. The first two
// parameters are the liquid flag and the language; further conditions are appended with a leading
// AND.
const char* const kVariantChoiceCommand =
    " \tSELECT DISTINCTROW \t\t[Table].TQS_ID, \t\t[LangTable].Description \t\tFROM [Table], [LangTable], "
    "TQS_DEVICE_VARIANTS, Mas_Language \t\tWHERE TQS_DEVICE_VARIANTS.IsLiquid=? AND "
    "\t\t[LangTable].Id=[Table].FK_Description AND \t\t[Table].FK_Language=Mas_Language.Id AND "
    "\t\tMas_Language.Description=? \t\t";

// Ends in AND, so it is not a complete statement until the caller appends at least one condition,
// as FindVariants does.
const char* const kDeviceVariantCommand =
    " \tSELECT \t\tTypeId, \t\tConeSizeId, \t\tConeId, \t\tFloatId, \t\tFloatMaterialId, \t\tIndicatorId, "
    "\t\tEosId, \t\tDeviceDataId,  \t\tTenPercent \t\tFROM TQS_DEVICE_VARIANTS \t\tWHERE IsLiquid=? AND ";

// CDeviceDataListAccessor::TakeRow reads these columns by number, so a new column belongs at the
// end. "WHERE 1" with its joins lets a caller append "AND ...". Device data whose pair of float
// and material has no row in TQS_FLOAT_DATA is dropped by the join.
const char* const kDeviceDataListCommand =
    " \tSELECT \t\tTQS_DEVICE_DATA.Id, \t\tTQS_DEVICE_DATA.Standard, \t\tTQS_DEVICE_DATA.Liquid, "
    "\t\tTQS_DEVICE_DATA.DeviceFamily, \t\tTQS_DEVICE_DATA.V_Number, \t\tTQS_DEVICE_DATA.ConeId, "
    "\t\tTQS_DEVICE_DATA.StandardVF, \t\tTQS_DEVICE_DATA.FloatId, \t\tTQS_DEVICE_DATA.FloatMaterialId, "
    "\t\tTQS_FLOAT_DATA.FloatDiameter, \t\tTQS_FLOAT_DATA.FloatMass, \t\tTQS_FLOAT_DATA.FloatDensity, "
    "\t\tTQS_DEVICE_DATA.PressureDrop, \t\tTQS_DEVICE_DATA.ARU_Table, \t\tTQS_DEVICE_DATA.D_Max_Max_Percent, "
    "\t\tTQS_DEVICE_DATA.D_Max_Max, \t\tTQS_DEVICE_DATA.D_Max_Min_Percent, \t\tTQS_DEVICE_DATA.D_Max_Min, "
    "\t\tTQS_DEVICE_DATA.D_Min_Percent, \t\tTQS_DEVICE_DATA.D_Min,  \t\tTQS_DEVICE_DATA.Ru_Min, "
    "\t\tTQS_DEVICE_DATA.Ru_Max \t\tFROM TQS_DEVICE_DATA, TQS_FLOAT_DATA \t\tWHERE 1 "
    "\t\tAND TQS_FLOAT_DATA.Float=TQS_DEVICE_DATA.FloatId "
    "\t\tAND TQS_FLOAT_DATA.FloatMaterial=TQS_DEVICE_DATA.FloatMaterialId ";
} // namespace

// ---- record classes ----

HRESULT CCatalogueAccessor::OpenWith(CSession& session, const QString& command, const QVariantList& params)
{
    // Closing and clearing first lets one accessor be opened several times without showing values
    // of the former query.
    Close();
    ClearRecord();
    // Stored before opening, so the command text is kept for the report even when the open fails.
    m_sql = command;
    m_rs.Open(session, command, params);
    return m_rs.m_hr;
}

HRESULT CCatalogueAccessor::MoveNext()
{
    // The members are emptied before each step, so after the last row or an error they hold no
    // values of the row before.
    ClearRecord();
    if (!m_rs.IsOpen())
        return E_FAIL;
    if (m_rs.MoveNext())
    {
        TakeRow();
        return S_OK;
    }
    // DB_S_ENDOFROWSET is itself a success code. Loops must therefore compare with S_OK; a test
    // with SUCCEEDED would not stop at the end of the rows.
    return FAILED(m_rs.m_hr) ? m_rs.m_hr : DB_S_ENDOFROWSET;
}

void CCatalogueAccessor::Close() { m_rs.Close(); }

// Gives back the picture of the last row. The call is made in this class's destructor because a
// base class destructor no longer reaches this ClearRecord.
CDeviceTypeListAccessor::~CDeviceTypeListAccessor() { ClearRecord(); }

QString CDeviceTypeListAccessor::GetCommandText() const { return QString::fromLatin1(kDeviceTypeCommand); }

HRESULT CDeviceTypeListAccessor::Open(CSession& session, const QString& language)
{
    return Open(session, GetCommandText(), language);
}

HRESULT CDeviceTypeListAccessor::Open(CSession& session, const QString& command, const QString& language)
{
    // A width of 10 passes at most nine characters on, so a ten-letter language name reaches the
    // query without its last letter.
    return OpenWith(session, command, {DeviceCatalogueText(language, 10)});
}

void CDeviceTypeListAccessor::ClearRecord()
{
    m_Id = 0;
    m_Description.clear();
    // Releases this object's reference. Since MoveNext clears the record first, a caller that
    // wants the stream beyond the current row needs a reference of its own.
    if (m_pPicture)
        m_pPicture->Release();
    m_pPicture = nullptr;
}

void CDeviceTypeListAccessor::TakeRow()
{
    m_Id = m_rs.GetLong(1);
    m_Description = DeviceCatalogueText(m_rs.GetString(2), 51);
    QByteArray picture;
    m_rs.GetBinary(3, picture);
    auto* stream = new CMemoryStream(TRUE);
    // A row without a picture gets an empty stream, whereas a failed write leaves m_pPicture null.
    // The member is already null on entry, because MoveNext has cleared the record, so no
    // reference is lost by the assignment below.
    if (!picture.isEmpty() && FAILED(stream->Write(picture.constData(), static_cast<ULONG>(picture.size()), nullptr)))
    {
        stream->Release();
        return;
    }
    m_pPicture = stream;
}

QString CVariantChoiceAccessor::GetCommandText() const { return QString::fromLatin1(kVariantChoiceCommand); }

HRESULT CVariantChoiceAccessor::Open(CSession& session, const QString& command, bool liquid, const QString& language,
                                     const QVariantList& filterIds)
{
    // The order follows the question marks: liquid flag and language from the fixed command, then
    // the filter ids in the order in which BuildVariantQuery appended them.
    return OpenWith(session, command, QVariantList{liquid, DeviceCatalogueText(language, 10)} + filterIds);
}

void CVariantChoiceAccessor::ClearRecord()
{
    m_TQS_ID = 0;
    m_Description.clear();
}

void CVariantChoiceAccessor::TakeRow()
{
    m_TQS_ID = m_rs.GetLong(1);
    m_Description = DeviceCatalogueText(m_rs.GetString(2), 51);
}

QString CDeviceVariantAccessor::GetCommandText() const { return QString::fromLatin1(kDeviceVariantCommand); }

HRESULT CDeviceVariantAccessor::Open(CSession& session, const QString& command, bool liquid, const QVariantList& ids)
{
    return OpenWith(session, command, QVariantList{liquid} + ids);
}

void CDeviceVariantAccessor::ClearRecord()
{
    m_TypeId = m_ConeSizeId = m_ConeId = m_FloatId = m_FloatMaterialId = m_IndicatorId = m_EosId = m_DeviceDataId = 0;
    m_TenPercent = 0;
}

void CDeviceVariantAccessor::TakeRow()
{
    // The targets stand in the order of the select list in kDeviceVariantCommand; record set
    // columns count from 1, so entry i takes column i + 1.
    int* columns[] = {&m_TypeId, &m_ConeSizeId, &m_ConeId, &m_FloatId, &m_FloatMaterialId, &m_IndicatorId, &m_EosId,
                      &m_DeviceDataId};
    for (int i = 0; i < 8; ++i)
        *columns[i] = m_rs.GetLong(i + 1);
    // Yes is kept as -1, the way the database's Yes/No columns hold it, so test for nonzero and
    // not for 1.
    m_TenPercent = m_rs.GetBool(9) ? -1 : 0;
}

QString CDeviceDataListAccessor::GetCommandText() const { return QString::fromLatin1(kDeviceDataListCommand); }

HRESULT CDeviceDataListAccessor::Open(CSession& session, const QString& command, const QVariantList& params)
{
    return OpenWith(session, command, params);
}

void CDeviceDataListAccessor::ClearRecord()
{
    m_Id = m_Standard = m_Liquid = 0;
    m_DeviceFamily = 0;
    m_V_Number.clear();
    m_ConeId = m_FloatId = m_FloatMaterialId = 0;
    m_StandardVF = m_FloatDiameter = m_FloatMass = m_FloatDensity = m_PressureDrop = 0;
    m_ARU_Table.clear();
    m_D_Max_Max_Percent = m_D_Max_Max = m_D_Max_Min_Percent = m_D_Max_Min = m_D_Min_Percent = m_D_Min = 0;
}

void CDeviceDataListAccessor::TakeRow()
{
    // The column numbers follow kDeviceDataListCommand. Inserting a column there shifts the
    // numbers after it.
    m_Id = m_rs.GetLong(1);
    m_Standard = m_rs.GetBool(2) ? -1 : 0;
    m_Liquid = m_rs.GetBool(3) ? -1 : 0;
    m_DeviceFamily = static_cast<short>(m_rs.GetLong(4));
    m_V_Number = DeviceCatalogueText(m_rs.GetString(5), 21);
    m_ConeId = m_rs.GetLong(6);
    m_StandardVF = m_rs.GetDouble(7);
    m_FloatId = m_rs.GetLong(8);
    m_FloatMaterialId = m_rs.GetLong(9);
    m_FloatDiameter = m_rs.GetDouble(10);
    m_FloatMass = m_rs.GetDouble(11);
    m_FloatDensity = m_rs.GetDouble(12);
    m_PressureDrop = m_rs.GetDouble(13);
    m_ARU_Table = DeviceCatalogueText(m_rs.GetString(14), 51);
    // Six neighbouring columns, 15 to 20: the first entry takes column 15, the last 15 + 5 = 20.
    double* tail[] = {&m_D_Max_Max_Percent, &m_D_Max_Max, &m_D_Max_Min_Percent, &m_D_Max_Min, &m_D_Min_Percent, &m_D_Min};
    for (int i = 0; i < 6; ++i)
        *tail[i] = m_rs.GetDouble(15 + i);
}

// ---- queries ----

namespace DeviceCatalogue
{
namespace
{
struct LevelTables
{
    const char* table;
    const char* langTable;
};
// Indexed directly by Level, so the rows must keep the order of that enumeration. The first name
// is the catalogue table, the second the one with its descriptions.
const LevelTables kLevelTables[LevelCount] = {
    {"TQS_Pipesize", "Mas_Pipesize"},
    {"TQS_Cone", "Mas_Cone"},
    {"TQS_Float", "Mas_Float"},
    {"TQS_FloatMaterial", "Mas_FloatMaterial"},
    {"TQS_Indicator", "Mas_Indicator"},
    {"TQS_ElectricOutputSignal", "Mas_ElectricOutputSignal"},
};

// The result tells how the opening went. Whether a row was found is told by the caller's list or
// its found flag.
QueryResult Opened(const CDynamicRecordSetOleDb& rs, const QString& sql, bool ok)
{
    QueryResult result;
    result.opened = ok;
    result.sql = sql;
    if (!ok)
        result.error = rs.GetErrorText();
    return result;
}

// The same for accessors, where the HRESULT of the open decides. The values of a later MoveNext
// are not passed in.
QueryResult Opened(const CCatalogueAccessor& accessor, HRESULT hr)
{
    QueryResult result;
    result.opened = SUCCEEDED(hr);
    result.sql = accessor.GetSql();
    if (FAILED(hr))
        result.error = accessor.GetErrorText();
    return result;
}
} // namespace

int SpecialKey(Level level)
{
    // Cones and float shapes share one key for "special", the remaining levels another, so compare
    // a choice with the key of its own level.
    return level == ConeLevel || level == FloatShapeLevel ? kSpecialShapeKey : kSpecialKey;
}

// The level is used as an array index without a check and must lie below LevelCount; LanguageTable
// has the same condition.
QString CatalogueTable(Level level) { return QString::fromLatin1(kLevelTables[level].table); }

QString LanguageTable(Level level) { return QString::fromLatin1(kLevelTables[level].langTable); }

// Returns a reference into the device data, so callers can set the choice of a level as well as
// read it. A value without a case of its own ends at the output signal.
int& ChoiceId(DeviceData& d, Level level)
{
    switch (level)
    {
    case ConeSizeLevel:
        return d.ConeSize;
    case ConeLevel:
        return d.ConeId;
    case FloatShapeLevel:
        return d.FloatId;
    case FloatMaterialLevel:
        return d.FloatMaterialId;
    case IndicatorLevel:
        return d.IndicatorId;
    default:
        return d.OutputSignalId;
    }
}

// Casting const away is harmless here: the other overload merely picks the member, and the number
// is returned as a copy.
int ChoiceId(const DeviceData& d, Level level) { return ChoiceId(const_cast<DeviceData&>(d), level); }

QString& ChoiceName(DeviceData& d, Level level)
{
    switch (level)
    {
    case ConeSizeLevel:
        return d.ConeSizeName;
    case ConeLevel:
        return d.ConeName;
    case FloatShapeLevel:
        return d.FloatName;
    case FloatMaterialLevel:
        return d.FloatMaterialName;
    case IndicatorLevel:
        return d.IndicatorName;
    default:
        return d.OutputSignalName;
    }
}

QueryResult ReadWholeCatalogue(CSession& session, Level level, const QString& language, QList<Entry>& entries)
{
    entries.clear();
    const QString table = CatalogueTable(level);
    QString sql = QStringLiteral(
        "SELECT DISTINCTROW [$TABLE].TQS_ID, [$LANG_TABLE].Description \t\t FROM [$TABLE], [$LANG_TABLE], Mas_Language "
        "\t\t WHERE [$LANG_TABLE].Id=[$TABLE].FK_Description AND \t\t [$TABLE].FK_Language=Mas_Language.Id AND "
        "\t\t Mas_Language.Description=? \t\t ORDER BY ");
    // The text ends in "ORDER BY ", so each branch has to supply a sort key: the description for
    // cones and float shapes, the sort number of the extra table for indicators, the key for the
    // rest.
    if (level == ConeLevel || level == FloatShapeLevel)
        sql += QStringLiteral("[$LANG_TABLE].Description");
    else if (level == IndicatorLevel)
    {
        const QString extra = table + QStringLiteral("_Extra_Data");
        // The text holds a single WHERE, so the replacement adds the extra table to the FROM list
        // and its join to the front of the conditions, giving ", [TQS_Indicator_Extra_Data] WHERE
        // ... AND".
        sql.replace(QStringLiteral("WHERE"), QStringLiteral(", [%1] WHERE [%1].TQS_ID=[%2].TQS_ID AND").arg(extra, table));
        sql += QStringLiteral("[%1].[SortOrder]").arg(extra);
    }
    else
        sql += QStringLiteral("[$TABLE].TQS_ID");
    // Done after the sort key is appended, because that part contains placeholders too. For cones,
    // [$LANG_TABLE] becomes [Mas_Cone] and [$TABLE] becomes [TQS_Cone].
    sql.replace(QStringLiteral("$LANG_TABLE"), LanguageTable(level));
    sql.replace(QStringLiteral("$TABLE"), table);
    CDynamicRecordSetOleDb rs;
    const bool ok = rs.Open(session, sql, {language});
    while (ok && rs.MoveNext())
        entries.append({rs.GetLong(1), rs.GetString(2)});
    return Opened(rs, sql, ok);
}

// Returns the SQL and fills ids with the values for the question marks added here. The two marks
// at the front of the command, liquid flag and language, are not in ids;
// CVariantChoiceAccessor::Open puts them before it.
QString BuildVariantQuery(Level level, const DeviceData& d, QVariantList& ids)
{
    const QString table = CatalogueTable(level);
    QString sql = QString::fromLatin1(kVariantChoiceCommand);
    sql.replace(QStringLiteral("[Table]"), QStringLiteral("[%1]").arg(table));
    sql.replace(QStringLiteral("[LangTable]"), QStringLiteral("[%1]").arg(LanguageTable(level)));
    ids.clear();
    // The top level depends on the device type alone and leaves here, without the bracketed
    // filters and the join below.
    if (level == ConeSizeLevel)
    {
        sql += QStringLiteral("AND TQS_DEVICE_VARIANTS.TypeId=? AND %1.TQS_ID=TQS_DEVICE_VARIANTS.ConeSizeId ").arg(table);
        ids << d.DeviceTypeId;
        return sql;
    }
    // Listed from the top level down, since the loop takes the first entries. An id belongs to the
    // column beside it.
    const struct
    {
        const char* column;
        int id;
    } filters[] = {{"TypeId", d.DeviceTypeId},    {"ConeSizeId", d.ConeSize},         {"ConeId", d.ConeId},
                   {"FloatId", d.FloatId},        {"FloatMaterialId", d.FloatMaterialId}, {"IndicatorId", d.IndicatorId}};
    // Float shapes filter by type, cone size and cone; each level below adds the level above it.
    const int count = level + 1;
    // For float shapes, level 2, count is 3: the filters are TypeId, ConeSizeId and ConeId. The
    // output signal, level 5, uses the six entries. Each pass adds one question mark and one id,
    // which keeps the two in step.
    for (int i = 0; i < count && i < 6; ++i)
    {
        sql += QStringLiteral("AND [TQS_DEVICE_VARIANTS].[%1]=? ").arg(QLatin1String(filters[i].column));
        ids << filters[i].id;
    }
    // The column that holds the key of the level itself, in the order of Level; joining it leaves
    // just the choices that occur in a matching variant.
    static const char* const kJoinColumn[LevelCount] = {"ConeSizeId", "ConeId", "FloatId", "FloatMaterialId",
                                                         "IndicatorId", "EosId"};
    sql += QStringLiteral("AND [%1].[TQS_ID]=[TQS_DEVICE_VARIANTS].[%2] ").arg(table, QLatin1String(kJoinColumn[level]));
    // Indicators have their own sort number in an extra table. The ORDER BY must be the last thing
    // appended, so a further condition has to go above this block.
    if (level == IndicatorLevel)
    {
        const QString extra = table + QStringLiteral("_Extra_Data");
        sql.replace(QStringLiteral("WHERE"), QStringLiteral(", [%1] WHERE").arg(extra));
        sql += QStringLiteral("AND [%1].TQS_ID=[%2].TQS_ID ORDER BY [%1].[SortOrder]").arg(extra, table);
    }
    return sql;
}

QueryResult ReadVariantChoices(CSession& session, Level level, const DeviceData& choice, bool liquid,
                               const QString& language, QList<Entry>& entries)
{
    entries.clear();
    QVariantList ids;
    CVariantChoiceAccessor accessor;
    // Must run before the open, since it fills ids as well as returning the text.
    const QString sql = BuildVariantQuery(level, choice, ids);
    const HRESULT hr = accessor.Open(session, sql, liquid, language, ids);
    // A key of 0 or less ends the list, as the end of the rows does.
    while (SUCCEEDED(hr) && accessor.MoveNext() == S_OK && accessor.m_TQS_ID >= 1)
        entries.append({accessor.m_TQS_ID, accessor.m_Description});
    accessor.Close();
    return Opened(accessor, hr);
}

// Yes/No columns hold -1 for yes: the special cones come first by the flag's magnitude.
QueryResult ReadCones(CSession& session, const DeviceData& d, bool liquid, const QString& language, QList<Entry>& entries)
{
    entries.clear();
    // The special flag is part of the distinct row, so a cone used by both special and ordinary
    // device data comes back twice, once with each flag.
    QString sql = QStringLiteral(
        "SELECT DISTINCT \t\t[Table].TQS_ID, \t\t[LangTable].Description, \t\tTQS_DEVICE_DATA.SpecialCone "
        "\t\tFROM [Table], [LangTable], TQS_DEVICE_VARIANTS, Mas_Language, TQS_DEVICE_DATA \t\tWHERE 1 "
        "\t\tAND TQS_DEVICE_VARIANTS.IsLiquid=? \t\tAND TQS_DEVICE_DATA.Id=TQS_DEVICE_VARIANTS.DeviceDataId "
        "\t\tAND [LangTable].Id=[Table].FK_Description \t\tAND [Table].FK_Language=Mas_Language.Id "
        "\t\tAND Mas_Language.Description=? ");
    sql += QStringLiteral("AND [TQS_DEVICE_VARIANTS].[TypeId]=? AND [TQS_DEVICE_VARIANTS].[ConeSizeId]=? "
                          "AND [TQS_Cone].[TQS_ID]=[TQS_DEVICE_VARIANTS].[ConeId] "
                          "ORDER BY ABS(TQS_DEVICE_DATA.SpecialCone) DESC, [Table].TQS_ID ASC ");
    // The ORDER BY part also contains [Table], so the replacement has to follow the appending.
    sql.replace(QStringLiteral("[Table]"), QStringLiteral("[TQS_Cone]"));
    sql.replace(QStringLiteral("[LangTable]"), QStringLiteral("[Mas_Cone]"));
    sql.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    CDynamicRecordSetOleDb rs;
    // Four values for four question marks: liquid flag and language from the first part, type and
    // cone size from the second.
    const bool ok = rs.Open(session, sql, {liquid, language, d.DeviceTypeId, d.ConeSize});
    while (ok && rs.MoveNext())
        entries.append({rs.GetLong(1), rs.GetString(2), rs.GetBool(3) != 0});
    return Opened(rs, sql, ok);
}

QueryResult FindVariants(CSession& session, const DeviceData& d, bool liquid, QList<QPair<int, int>>& variants)
{
    variants.clear();
    CDeviceVariantAccessor accessor;
    // The command already ends in AND, so the first condition follows without one. Its own liquid
    // parameter comes first, then the seven ids in the order written here.
    const QString sql = accessor.GetCommandText() +
                        QStringLiteral(" TypeId=? AND ConeSizeId=? AND ConeId=? AND FloatId=? AND FloatMaterialId=? "
                                       "AND IndicatorId=? AND EosId=? ");
    const HRESULT hr = accessor.Open(session, sql, liquid,
                                     {d.DeviceTypeId, d.ConeSize, d.ConeId, d.FloatId, d.FloatMaterialId, d.IndicatorId,
                                      d.OutputSignalId});
    // Stops after two rows, which is enough to tell no match, one match and an ambiguous choice
    // apart. A size of 2 therefore means "at least two".
    while (SUCCEEDED(hr) && variants.size() < 2 && accessor.MoveNext() == S_OK)
        variants.append({accessor.m_DeviceDataId, accessor.m_TenPercent});
    accessor.Close();
    return Opened(accessor, hr);
}

QueryResult ReadAlphaRuTables(CSession& session, QStringList& tables)
{
    tables.clear();
    CDeviceDataListAccessor accessor;
    const HRESULT hr = accessor.Open(session, accessor.GetCommandText());
    // One entry for each row of device data: a table named by several devices appears as often,
    // and rows without a name give empty entries.
    while (SUCCEEDED(hr) && accessor.MoveNext() == S_OK)
        tables.append(accessor.m_ARU_Table);
    accessor.Close();
    return Opened(accessor, hr);
}

QueryResult ReadAlphaRuTableOf(CSession& session, int deviceDataId, QString& table, bool& found)
{
    table.clear();
    found = false;
    CDeviceDataListAccessor accessor;
    QString sql = accessor.GetCommandText();
    // The command in use already has a WHERE, so nothing is added for it; the test keeps the AND
    // below valid for a command text without conditions.
    if (!sql.contains(QStringLiteral("WHERE")))
        sql += QStringLiteral(" WHERE 1");
    sql += QStringLiteral(" AND (TQS_DEVICE_DATA.Id=?)");
    sql.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const HRESULT hr = accessor.Open(session, sql, {deviceDataId});
    // Takes the first row. A table name can be empty although the row exists, so found and not the
    // text tells whether the id is known.
    if (SUCCEEDED(hr) && accessor.MoveNext() == S_OK)
    {
        found = true;
        table = accessor.m_ARU_Table;
    }
    accessor.Close();
    return Opened(accessor, hr);
}

QueryResult ReadFloatData(CSession& session, int floatShape, int floatMaterial, FloatData& data, bool& found)
{
    // Reset first, so without a matching row the caller gets default values and not those of an
    // earlier float.
    data = FloatData();
    found = false;
    const QString sql = QStringLiteral(
        "SELECT * FROM TQS_FLOAT_DATA WHERE TQS_FLOAT_DATA.[Float]=? AND TQS_FLOAT_DATA.[FloatMaterial]=?");
    CDynamicRecordSetOleDb rs;
    const bool ok = rs.Open(session, sql, {floatShape, floatMaterial});
    if (ok && rs.MoveNext())
    {
        found = true;
        // Read by name because SELECT * leaves the column order to the table.
        data.diameter = rs.GetDoubleByName(QStringLiteral("FloatDiameter"));
        data.mass = rs.GetDoubleByName(QStringLiteral("FloatMass"));
        data.density = rs.GetDoubleByName(QStringLiteral("FloatDensity"));
        data.horizontal = rs.GetBoolByName(QStringLiteral("IsHorizontal")) != 0;
    }
    return Opened(rs, sql, ok);
}

QueryResult ReadFloatTemperatureCorrection(CSession& session, int floatShape, bool& correction, bool& found)
{
    // Unlike found, correction is not reset: without a row it keeps the value the caller gave it,
    // which can thus serve as the default.
    found = false;
    const QString sql = QStringLiteral(
        "SELECT TQS_FLOAT_EXTRA_DATA.* FROM TQS_FLOAT_EXTRA_DATA WHERE TQS_FLOAT_EXTRA_DATA.TQS_ID=?");
    CDynamicRecordSetOleDb rs;
    const bool ok = rs.Open(session, sql, {floatShape});
    if (ok && rs.MoveNext())
    {
        found = true;
        correction = rs.GetBoolByName(QStringLiteral("TemperatureCorrection")) != 0;
    }
    return Opened(rs, sql, ok);
}

QueryResult ReadVariantOfDeviceData(CSession& session, int deviceDataId, int ids[4], bool& found)
{
    found = false;
    // The caller's array needs room for four numbers: cone size, cone, float and float material.
    // They stay at -1 when no variant uses the device data.
    for (int i = 0; i < 4; ++i)
        ids[i] = -1;
    const QString sql = QStringLiteral(
        "SELECT DISTINCT ConeSizeId, ConeId, FloatId, FloatMaterialId FROM TQS_DEVICE_VARIANTS WHERE DeviceDataId=?");
    CDynamicRecordSetOleDb rs;
    const bool ok = rs.Open(session, sql, {deviceDataId});
    // Several variants may share the device data with different ids; the first row is taken, and
    // the query sets no order among them.
    if (ok && rs.MoveNext())
    {
        found = true;
        for (int i = 0; i < 4; ++i)
            ids[i] = rs.GetLong(i + 1);
    }
    return Opened(rs, sql, ok);
}

QueryResult ReadChoicesOfDeviceData(CSession& session, Level level, const DeviceData& choice, bool liquid,
                                    int deviceDataId, QList<int>& keys)
{
    keys.clear();
    // Indexed by Level, both for the column that is read and for the filters of the levels above
    // it.
    static const char* const kColumn[LevelCount] = {"ConeSizeId",      "ConeId",      "FloatId",
                                                    "FloatMaterialId", "IndicatorId", "EosId"};
    QString sql = QStringLiteral("SELECT DISTINCT [%1] FROM TQS_DEVICE_VARIANTS WHERE DeviceDataId=? AND IsLiquid=? "
                                 "AND TypeId=? ")
                      .arg(QLatin1String(kColumn[level]));
    QVariantList params{deviceDataId, liquid, choice.DeviceTypeId};
    // Adds one filter for each level above the requested one. For float shapes these are
    // ConeSizeId and ConeId, making five parameters: device data, liquid flag, type, cone size and
    // cone. For the cone size the loop does not run.
    for (int above = ConeSizeLevel; above < level; ++above)
    {
        sql += QStringLiteral("AND [%1]=? ").arg(QLatin1String(kColumn[above]));
        // Appended in the same pass as its question mark; the database matches parameters by
        // position, so the two must not be separated.
        params << ChoiceId(choice, static_cast<Level>(above));
    }
    sql += QStringLiteral("ORDER BY [%1]").arg(QLatin1String(kColumn[level]));
    CDynamicRecordSetOleDb rs;
    const bool ok = rs.Open(session, sql, params);
    while (ok && rs.MoveNext())
        keys.append(rs.GetLong(1));
    return Opened(rs, sql, ok);
}
} // namespace DeviceCatalogue
