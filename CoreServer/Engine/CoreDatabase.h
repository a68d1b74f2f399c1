// The core's connection to the program database (g_CoreDb), opened once at start and read-only;
// a connection that a server ended (the core outlives a server's idle time-out) is opened anew by
// the statement that finds it gone, and while the server stays away the attempts are paced
// (ConnectionRenewal.h): the clients that the core serves one after another are not each held for
// the connect time-out.
// It is the one place that reads the database: the tables of the cache for UpdateDatabase, the
// revision, the temperature and pressure ranges, the temperature-correction settings and the
// catalogue names. Every value from a client is bound, never pasted into a statement.
#pragma once

#include "CoreTables.h"
#include "DynamicRecordSetOleDb.h" // DB_E_NOTABLE, DB_E_ERRORSINCOMMAND
#include "Tqs32Db.h"
#include "WinTypes.h"

#include <QString>
#include <QVariantList>


#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
constexpr HRESULT DB_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x80040E10u);

// Temperature range in kelvin and pressure range in bar gauge of a device type; a value that was
// not found keeps its sentinel (the smallest positive double for the lower values, the largest
// double for the upper ones), and a test against a sentinel is skipped.
struct TpRange
{
    double T_MinMin;
    double T_MinMax;
    double T_MaxMin;
    double T_MaxMax;
    double P_MaxMin;
    double P_MaxMax;

    TpRange();
};

class CCoreDatabase
{
public:
    CCoreDatabase();
    ~CCoreDatabase();
    CCoreDatabase(const CCoreDatabase&) = delete;
    CCoreDatabase& operator=(const CCoreDatabase&) = delete;

    // Finds and opens the program database read-only as every program does (Tqs32Db: the data
    // link "TQS32DB.udl" in the folder of the registry value HKLM "SOFTWARE\TERVAN\TQS32-Core"
    // "Path" or beside the program, else "TQS32DB.mdb" beside the program with the password
    // setting). Reads the revision and checks that every cached table can be queried. S_OK, or the
    // failure code of the last attempt; GetErrorText says what failed.
    HRESULT OpenCoreDatabase();
    // Opens the database file at this path (an SQLite file) read-only, with the same checks.
    HRESULT OpenFile(const QString& path);
    // Opens the database a data-link file names (an SQLite file or a MariaDB server).
    HRESULT OpenDataLink(const QString& udlPath);
    // Why the last open failed (names the files or the server, never a password).
    const QString& GetErrorText() const { return m_error; }
    // After OpenCoreDatabase took the fall-back to the file beside the program: what failed and
    // which file serves instead; empty otherwise.
    const QString& GetWarningText() const { return m_db.GetWarningText(); }
    // Closes the connection; the program calls it before its application object ends.
    void Close();
    bool IsOpen() const;

    // Newest revision of the database, read when it was opened; "?" when there is none.
    const std::string& GetRevision() const { return m_revision; }

    // Readers of the cached tables, each in the order and with the stopping rule the cache needs.
    HRESULT ReadDeviceData(std::vector<DeviceDataRecord>& records);
    HRESULT ReadDeviceFamilies(std::vector<DeviceFamilyRecord>& records);
    HRESULT ReadAruTableNames(std::vector<std::string>& names);
    enum class AruReadResult
    {
        Loaded,
        NotOpened,  // no such table: it stays empty
        WrongLayout // the columns are not "Delta", "001", "002", ...
    };
    // Reads the table named table.TableName; unless Loaded, the table is left empty.
    AruReadResult ReadAruTable(AruTable& table);
    HRESULT ReadTemperatureCorrection(std::vector<TcTable>& tables);
    HRESULT ReadScaleLengths(std::vector<ScaleLengthRecord>& records);

    enum class RangeLookup
    {
        Found,
        NoRow,
        NotOpened // the statement failed (a table or column is missing)
    };
    // Temperature and pressure range of a device variant (dbId, typeId), the most specific row.
    RangeLookup QueryDeviceTpRange(int dbId, int typeId, TpRange& range);
    // Range of a device type alone, for a float material or for any material.
    bool QueryTypeTpRange(int typeId, int floatMaterialId, TpRange& range);
    // Temperature-correction type of a float material (0 when none).
    bool GetMaterialCorrectionType(int floatMaterialId, int& typeId);
    // Whether a float is temperature-corrected (1) or not (0).
    bool GetFloatCorrectionSetting(int floatId, int& flag);
    // Forgets the remembered ranges and settings (the cache was reloaded).
    void ForgetQueries();

    // Catalogue names in a language (compared without regard to case); empty when not found.
    std::string GetConeName(int id, const std::string& language);
    std::string GetFloatName(int id, const std::string& language);
    std::string GetFloatMaterialName(int id, const std::string& language);
    // Ids by the beginning of a description; -1 when none.
    int FindConeIdByName(const std::string& name);
    int FindFloatIdByName(const std::string& name);
    // Also answers the language description of the found row.
    int FindFloatMaterialIdByName(const std::string& name, std::string& language);
    // Pipe size of a float; -1 when none.
    int GetFloatPipeSize(int floatId);

private:
    using RangeMemo = std::map<std::tuple<int, int>, std::pair<RangeLookup, TpRange>>;
    // After the data source was opened (sourceResult): opens the session; closes both on failure.
    HRESULT OpenSession(HRESULT sourceResult);
    // The connection is there: reads the revision and checks the tables (closes on failure).
    HRESULT Opened();
    HRESULT CheckTables();
    bool ReadRevision();
    // Runs a statement with its bound values: S_OK or its failure code (also logged).
    HRESULT Select(CDynamicRecordSetOleDb& rs, const QString& sql, const QVariantList& values = {});
    // A range statement with two bound keys, read once per pair of keys; a failed statement is not
    // remembered.
    RangeLookup RememberedRange(RangeMemo& memo, const char* sql, int first, int second, TpRange& range);
    // First row's column of a statement with one bound key: (found, value); none when the
    // statement failed.
    std::optional<std::pair<bool, int>> QueryColumn(const char* sql, int key, const char* column);
    // The same, read once per key; a failed statement is not remembered.
    std::pair<bool, int> RememberedColumn(std::map<int, std::pair<bool, int>>& memo, const char* sql, int key,
                                          const char* column);
    std::string QueryName(const QString& sql, int id, const std::string& language);
    // Id in the first column of the first row for a name prefix; the language of column 2 when asked.
    int QueryId(const QString& sql, const std::string& name, std::string* language);

    Tqs32Db m_db;
    QString m_error;
    bool m_open = false;
    std::string m_revision = "?";

    std::mutex m_memoLock;
    RangeMemo m_deviceRanges;
    RangeMemo m_typeRanges;
    std::map<int, std::pair<bool, int>> m_materialTypes;
    std::map<int, std::pair<bool, int>> m_floatSettings;
};

extern CCoreDatabase g_CoreDb;
