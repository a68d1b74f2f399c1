#include "SubstanceDb.h"

#include "DynamicRecordSetOleDb.h"
#include "TqsRecords.h"

#include <QFileInfo>

namespace
{
const char* const kUnitTables[] = {"Key_MDB_Factor_UDensity", "Key_MDB_Factor_UFlowRate", "Key_MDB_Factor_UPressure",
                                   "Key_MDB_Factor_UTemperature", "Key_MDB_Factor_UViscosity"};

bool IsUnitTable(const QString& table, const QString& idColumn)
{
    bool known = false;
    for (const char* t : kUnitTables)
        known = known || table == QLatin1String(t);
    return known && (idColumn == QLatin1String("ID") || idColumn == QLatin1String("Id"));
}
} // namespace

// The table and columns of one kind of unit.
struct CSubstanceDb::UnitQuery
{
    const char* table;
    const char* idColumn;
    const char* factorColumn;
    bool viscosity;
};

CSubstanceDb::CSubstanceDb() = default;

CSubstanceDb::~CSubstanceDb()
{
    Close();
}

bool CSubstanceDb::Open(const QString& path, bool forWriting, QString* error)
{
    Close();
    Platform::DataLinkProperties link;
    link.provider = QStringLiteral("SQLite");
    link.engine = Platform::DataLinkEngine::SQLite;
    link.dataSource = QFileInfo(path).absoluteFilePath();
    link.readOnly = !forWriting;
    if (FAILED(m_source.Open(link)))
    {
        if (error)
            *error = m_source.GetErrorText();
        return false;
    }
    if (FAILED(m_session.Open(m_source)))
    {
        if (error)
            *error = QStringLiteral("Cannot open a session on %1").arg(link.Describe());
        m_source.Close();
        return false;
    }
    return true;
}

void CSubstanceDb::Close()
{
    m_session.Close();
    m_source.Close();
}

QString CSubstanceDb::FormatUnitText(QString text) const
{
    if (m_replaceSuperscripts)
        text.replace(QChar(0xB2), QLatin1Char('2')).replace(QChar(0xB3), QLatin1Char('3'));
    return text;
}

int CSubstanceDb::ReadUnit(const UnitQuery& q, int id, PhysicalValue* value, bool programUnitsOnly)
{
    if (!value)
        return 0;
    value->UnitIndex = id;
    if (!IsOpen())
        return 0;
    CDynamicRecordSetOleDb rs;
    const QString sql = QStringLiteral("SELECT [%1], [a], [Dimension]%2 FROM [%3] WHERE [%4]=?%5")
                            .arg(QLatin1String(q.factorColumn),
                                 q.viscosity ? QStringLiteral(", [MultiDensity]") : QString(),
                                 QLatin1String(q.table), QLatin1String(q.idColumn),
                                 programUnitsOnly ? QStringLiteral(" AND [Mirentol]<>0") : QString());
    if (!rs.Open(m_session, sql, {id}) || !rs.MoveNext())
        return 0;
    value->ConversionFactor = rs.GetDouble(1);
    value->ConversionOffset = rs.GetDouble(2);
    const QString dimension = rs.GetString(3);
    value->UnitName = FormatUnitText(dimension);
    value->ConversionFlags = 0;
    if (q.viscosity)
    {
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
    return ReadUnit({"Key_MDB_Factor_UTemperature", "Id", "b", false}, id, value, true);
}

int CSubstanceDb::ReadViscosityUnit(int id, PhysicalValue* value)
{
    return ReadUnit({"Key_MDB_Factor_UViscosity", "ID", "Factor_UViscosity", true}, id, value, true);
}

int CSubstanceDb::ReadFlowRateUnit(int id, PhysicalValue* value, bool programUnitsOnly)
{
    return ReadUnit({"Key_MDB_Factor_UFlowRate", "ID", "Factor_UFlowRate", false}, id, value, programUnitsOnly);
}

bool CSubstanceDb::IsStandardVolumeReference(int id)
{
    if (!IsOpen())
        return false;
    CDynamicRecordSetOleDb rs;
    return rs.Open(m_session, QStringLiteral("SELECT [IsStandardVolumeReference] FROM [Key_MDB_Factor_UFlowRate] WHERE [ID]=?"),
                   {id}) &&
           rs.MoveNext() && rs.GetLong(1) != 0;
}

CUnitTableReader::RowResult CSubstanceDb::ReadUnitColumns(const QString& table, const QString& idColumn, int id,
                                                          const QStringList& columns, QList<int>& values,
                                                          QString* statement)
{
    values.clear();
    const QString sql = QStringLiteral("SELECT * FROM [%1] WHERE [%1].[%2]=?").arg(table, idColumn);
    if (statement)
        *statement = sql;
    // Table and column names cannot be bound: only the unit tables and their id columns are asked for.
    if (!IsUnitTable(table, idColumn) || !IsOpen())
        return RowResult::Failed;
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, sql, {id}))
        return RowResult::Failed;
    if (!rs.MoveNext())
        return rs.m_hr == DB_S_ENDOFROWSET || SUCCEEDED(rs.m_hr) ? RowResult::NotFound : RowResult::Failed;
    for (const QString& column : columns)
        values.append(rs.GetLongByName(column));
    return RowResult::Found;
}

QString CSubstanceDb::GetRevision()
{
    CDynamicRecordSetOleDb rs;
    if (!rs.Open(m_session, QStringLiteral("SELECT Revision FROM MDB_REVISIONS ORDER BY RevisionDate DESC")) ||
        !rs.MoveNext())
        return QString();
    return rs.GetString(1);
}
