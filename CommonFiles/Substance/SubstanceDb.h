// The substance database "Messstoffdatenbank.mdb": media, limits, property tables, the unit tables
// "Key_MDB_Factor_U*" that give physical values their unit names and conversions, and the database
// revision. One instance per program (the calibration program's g_substanceDb), lent to pages,
// dialogs and plug-ins: they call its unit readers or borrow its session for their own SQL.
//
// A unit record converts a value into its quantity's base unit (kelvin with 273 as the offset of
// degrees Celsius, bar, kg/l, mPa.s; flows l/h or kg/h) as value * factor + offset.
//
// Opening (Open(readOnly)): the data-link file "TQS32DB.udl" in the folder of the registry value
// HKLM "SOFTWARE\Tervan\TQS32-Core" "Path" (beside the program when the value is missing or empty),
// when the database it names holds the substance tables; otherwise the file
// "Messstoffdatenbank.mdb" beside the program directly, read-write or read-only as asked. A
// read-write open that fails is tried once more read-only (never exclusively); that is logged as a
// warning and IsReadOnly says so. The password of the direct open is the setting HKLM
// "SOFTWARE\Tervan\TQS32-Core" "SubstanceDatabasePassword" (default as shipped); it is passed to
// the provider and never logged.
#pragma once

#include "DataSource.h"
#include "Session.h"
#include "TraceLog.h"
#include "UnitTableReader.h"
#include "WinTypes.h"

#include <QByteArray>
#include <QString>

class CProgramSettings;

// One unit of a unit table as its command lists it (texts after the superscript setting).
struct SubstanceUnit
{
    int id = 0;
    double offset = 0.0; // "a"
    double factor = 0.0;
    QString text; // "Dimension"
    QString aggregate; // density and flow rate: "L" and/or "G"
    QString flowType;  // flow rate: "V" and/or "M"
    bool multiDensity = false; // viscosity
};

class CSubstanceDb : public CUnitTableReader
{
public:
    // The registry value of the direct open's password (key: Tqs32Db::RegistryKey).
    static const char* const RegistryPasswordValue; // "SubstanceDatabasePassword"
    // The database file beside the program.
    static const char* const DatabaseFileName; // "Messstoffdatenbank.mdb"

    // The unit tables; their fixed command texts list the units offered to the calibration
    // program in their order (see GetUnitCommandText).
    enum UnitTable
    {
        UNIT_TEMPERATURE,
        UNIT_PRESSURE,
        UNIT_DENSITY,
        UNIT_VISCOSITY,
        UNIT_FLOW_RATE
    };

    CSubstanceDb();
    ~CSubstanceDb() override;
    CSubstanceDb(const CSubstanceDb&) = delete;
    CSubstanceDb& operator=(const CSubstanceDb&) = delete;

    // Opens data source and session as described above. S_OK, or a failure with GetErrorText
    // naming what could not be opened; the object is then closed.
    HRESULT Open(int readOnly);
    // Opens one database file (read-only unless forWriting); false with the reason in *error.
    bool Open(const QString& path, bool forWriting, QString* error = nullptr);
    // Closes session and data source; harmless on a closed object. The revision stays cached.
    void Close();
    bool IsOpen() const { return m_session.IsOpen(); }
    // True when the open database cannot be written (asked so, or the read-only fall-back).
    bool IsReadOnly() const { return m_readOnly; }
    // Why the last Open failed, or why it fell back; empty after a plain success.
    const QString& GetErrorText() const { return m_error; }

    // The open session; the same session serves every unit table and the dialogs' own queries.
    CSession* GetSession() { return &m_session; }
    CDataSource* GetDataSource() { return &m_source; }

    // The newest revision of "MDB_REVISIONS" (at most 15 characters), read once and kept; "?"
    // while it cannot be read.
    QString GetRevision();

    int ReadDensityUnit(int id, PhysicalValue* value) override;
    int ReadPressureUnit(int id, PhysicalValue* value) override;
    int ReadTemperatureUnit(int id, PhysicalValue* value) override;
    // Flags: 1 for units marked MultiDensity, plus one of 2, 4 or 8 for the Engler, Saybold and
    // Redwood scales (in that order of precedence).
    int ReadViscosityUnit(int id, PhysicalValue* value) override;
    int ReadFlowRateUnit(int id, PhysicalValue* value, bool programUnitsOnly) override;
    bool IsStandardVolumeReference(int id) override;
    // The reference conditions of a flow-rate unit ("Reference", superscripts as FormatUnitText
    // gives them); empty when the unit is not found.
    QString GetFlowRateReference(int id);
    RowResult ReadUnitColumns(const QString& table, const QString& idColumn, int id, const QStringList& columns,
                              QList<int>& values, QString* statement) override;
    bool ReadFlowRateUnits(const QStringList& modelColumns, QList<FlowRateUnit>& units) override;

    // The command text of a unit table: its columns (id, offset "a", factor, "Dimension" and for
    // density "Aggregate", for viscosity "MultiDensity", for flow rates "Aggregate" and "FlowType")
    // of the rows offered to the calibration program, ordered by "Order_ID". The flow-rate command
    // carries "[WHERE]" in place of its condition; the caller puts in "WHERE Mirentol=TRUE" (or
    // its own condition with bound values).
    static QString GetUnitCommandText(UnitTable table);
    // The units of a table's command in their order (up to the end, or to a row with an id of 0
    // or less); false when the command cannot run.
    bool ReadUnitList(UnitTable table, QList<SubstanceUnit>& units);

    // With the plain-digits setting on, unit texts carry the digits 2 and 3 in place of superscripts.
    void SetReplaceSuperscripts(bool on) { m_replaceSuperscripts = on; }
    bool GetReplaceSuperscripts() const { return m_replaceSuperscripts; }
    QString FormatUnitText(QString text) const;

    // The password of the direct open (the setting, or its default).
    static QString GetDatabasePassword();

protected:
    // Opens the data source from an init string (the direct open); tests stand in a failing one.
    virtual HRESULT OpenDataSource(const QString& initString);

private:
    struct UnitQuery;
    int ReadUnit(const UnitQuery& query, int id, PhysicalValue* value, bool programUnitsOnly);
    HRESULT OpenDirect(const QString& mode);
    bool HoldsSubstanceTables() const;

    CSession m_session;
    CDataSource m_source;
    QString m_revision; // cache: empty until read once
    bool m_replaceSuperscripts = false;
    bool m_readOnly = false;
    QString m_error;
    CTraceLogger m_logger;
};

// The superscripts of a unit text as the settings want them: "²" and "³" become "2" and "3" when
// settings are given and their "convertunitlabels" option is on. Texts from older files and
// plug-in tables may come as Windows-1252 bytes; they are read as such unless they are UTF-8.
QString FormatUnitTextFor(const QByteArray& text, const CProgramSettings* settings);
QString FormatUnitTextFor(const QString& text, const CProgramSettings* settings);

// The folder the database files are looked for in: the program folder, or the folder above a
// build folder ("Debug", "ReleaseNoAdmin", ...); with a trailing "/".
QString GetModuleFolder();
