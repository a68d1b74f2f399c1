#include "SubstanceDb.h"

#include "TqsRecords.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace
{
QString NewConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("SubstanceDb-%1").arg(counter.fetchAndAddRelaxed(1));
}

const char* const kUnitTables[] = {"Key_MDB_Factor_UDensity", "Key_MDB_Factor_UFlowRate", "Key_MDB_Factor_UPressure",
                                   "Key_MDB_Factor_UTemperature", "Key_MDB_Factor_UViscosity"};
} // namespace

// The table and columns of one kind of unit.
struct CSubstanceDb::UnitQuery
{
    const char* table;
    const char* idColumn;
    const char* factorColumn;
    bool viscosity;
};

CSubstanceDb::CSubstanceDb() : m_connectionName(NewConnectionName()) {}

CSubstanceDb::~CSubstanceDb()
{
    Close();
}

bool CSubstanceDb::Open(const QString& path, bool forWriting, QString* error)
{
    Close();
    if (!QFileInfo::exists(path))
    {
        if (error)
            *error = QStringLiteral("'%1' does not exist").arg(path);
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    if (!forWriting)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (m_db.open())
        return true;
    if (error)
        *error = m_db.lastError().text();
    Close();
    return false;
}

void CSubstanceDb::Close()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool CSubstanceDb::IsOpen() const
{
    return m_db.isOpen();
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
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const QString extra = q.viscosity ? QStringLiteral(", MultiDensity") : QString();
    query.prepare(QStringLiteral("SELECT %1, a, Dimension%2 FROM %3 WHERE %4 = ?%5")
                      .arg(QLatin1String(q.factorColumn), extra, QLatin1String(q.table), QLatin1String(q.idColumn),
                           programUnitsOnly ? QStringLiteral(" AND Mirentol <> 0") : QString()));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return 0;
    value->ConversionFactor = query.value(0).toDouble();
    value->ConversionOffset = query.value(1).toDouble();
    const QString dimension = query.value(2).toString();
    value->UnitName = FormatUnitText(dimension);
    value->ConversionFlags = 0;
    if (q.viscosity)
    {
        int flags = query.value(3).toInt() != 0 ? CONVERSION_MULTI_DENSITY : 0;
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
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT IsStandardVolumeReference FROM Key_MDB_Factor_UFlowRate WHERE ID = ?"));
    query.addBindValue(id);
    return query.exec() && query.next() && query.value(0).toInt() != 0;
}

CUnitTableReader::RowResult CSubstanceDb::ReadUnitRow(const QString& table, const QString& idColumn, int id,
                                                      QVariantMap& row, QString* statement)
{
    row.clear();
    const QString text = QStringLiteral("SELECT * FROM [%1] WHERE [%1].[%2]=%3").arg(table, idColumn).arg(id);
    if (statement)
        *statement = text;
    // Table and column names cannot be bound: only the unit tables and their id columns are asked for.
    bool known = false;
    for (const char* t : kUnitTables)
        known = known || table == QLatin1String(t);
    if (!known || (idColumn != QLatin1String("ID") && idColumn != QLatin1String("Id")) || !IsOpen())
        return RowResult::Failed;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, idColumn));
    query.addBindValue(id);
    if (!query.exec())
        return RowResult::Failed;
    if (!query.next())
        return RowResult::NotFound;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), record.value(i));
    return RowResult::Found;
}
