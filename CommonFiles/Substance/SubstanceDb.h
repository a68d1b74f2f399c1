// The substance database "Messstoffdatenbank.mdb": media, limits, property tables and the unit
// tables "Key_MDB_Factor_U*" that give physical values their unit names and conversions. This holds
// the open session and the unit-table readers.
#pragma once

#include "DataSource.h"
#include "Session.h"
#include "UnitTableReader.h"

#include <QString>

class CSubstanceDb : public CUnitTableReader
{
public:
    CSubstanceDb();
    ~CSubstanceDb() override;
    CSubstanceDb(const CSubstanceDb&) = delete;
    CSubstanceDb& operator=(const CSubstanceDb&) = delete;

    // Opens the database file (read-only unless forWriting); false with the reason in *error.
    bool Open(const QString& path, bool forWriting, QString* error = nullptr);
    void Close();
    bool IsOpen() const { return m_session.IsOpen(); }
    // The newest revision text of the database (its revision table by date); empty when the table
    // cannot be read or is empty.
    QString GetRevision();
    // The open session; the same session serves every unit table.
    CSession* GetSession() { return &m_session; }

    int ReadDensityUnit(int id, PhysicalValue* value) override;
    int ReadPressureUnit(int id, PhysicalValue* value) override;
    int ReadTemperatureUnit(int id, PhysicalValue* value) override;
    // Flags: 1 for units marked MultiDensity, and 2, 4 or 8 for the Engler, Saybold and Redwood scales.
    int ReadViscosityUnit(int id, PhysicalValue* value) override;
    int ReadFlowRateUnit(int id, PhysicalValue* value, bool programUnitsOnly) override;
    bool IsStandardVolumeReference(int id) override;
    RowResult ReadUnitColumns(const QString& table, const QString& idColumn, int id, const QStringList& columns,
                              QList<int>& values, QString* statement) override;

    // With the plain-digits setting on, unit texts carry the digits 2 and 3 in place of superscripts.
    void SetReplaceSuperscripts(bool on) { m_replaceSuperscripts = on; }
    QString FormatUnitText(QString text) const;

private:
    struct UnitQuery;
    int ReadUnit(const UnitQuery& query, int id, PhysicalValue* value, bool programUnitsOnly);

    CDataSource m_source;
    CSession m_session;
    bool m_replaceSuperscripts = false;
};
