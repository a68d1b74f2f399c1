// What the document's unit conversion needs of the substance database: the readers of its unit
// tables and a look-up of one unit row. The substance database object implements it; tests hand in
// their own small tables.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct PhysicalValue;

// A unit of the flow-rate table: a flow in it is flow * factor + offset in the base unit of its kind
// (l/h for a volume, normal l/h for a volume at standard conditions, kg/h for a mass).
struct FlowRateUnit
{
    int id = 0;
    double factor = 0.0;
    double offset = 0.0;
    QString flowType;        // "V" volume, "M" mass, empty for the others (levels)
    bool normVolume = false; // a volume at standard conditions
    // The transmitter's code of the unit in each model's column that knows it.
    QHash<QString, int> codes;
};

class CUnitTableReader
{
public:
    virtual ~CUnitTableReader() = default;

    // Each sets the value's UnitIndex to the id, then loads the unit of that id (among the units
    // flagged for the calibration program, for flow rates only with programUnitsOnly): factor, offset,
    // flags and name; 1 when found, else 0 with the other fields as they were.
    virtual int ReadDensityUnit(int id, PhysicalValue* value) = 0;
    virtual int ReadPressureUnit(int id, PhysicalValue* value) = 0;
    virtual int ReadTemperatureUnit(int id, PhysicalValue* value) = 0;
    virtual int ReadViscosityUnit(int id, PhysicalValue* value) = 0;
    virtual int ReadFlowRateUnit(int id, PhysicalValue* value, bool programUnitsOnly) = 0;
    // True when the flow-rate unit measures volume at standard conditions.
    virtual bool IsStandardVolumeReference(int id) = 0;

    enum class RowResult
    {
        Found,
        NotFound,
        Failed
    };
    // The integer columns (converted as the record set converts) of the row of a unit table whose
    // id column holds the id; a column the row does not have gives 0. The table is one of the five
    // unit tables and the id column "ID" or "Id"; *statement receives the statement for the
    // caller's diagnostics.
    virtual RowResult ReadUnitColumns(const QString& table, const QString& idColumn, int id,
                                      const QStringList& columns, QList<int>& values, QString* statement) = 0;
    // Every unit of the flow-rate table (whether the calibration program offers it or not), with its
    // code in each of the model columns asked for that the table has and that knows it (a code of 0
    // or more); false when the table cannot be read.
    virtual bool ReadFlowRateUnits(const QStringList& modelColumns, QList<FlowRateUnit>& units) = 0;
};
