// The process-wide table cache of the core (g_DB): device data, device families, alpha-Ruppel
// tables, temperature-correction curves and glass lengths, read from the program database by
// UpdateDatabase and used by every calculation of every object without touching the database.
//
// Loading and calculating never overlap: g_DatabaseLock guards the three state values below; a
// calculation enters only while the cache is initialised and no load runs, and raises
// g_ActiveCalculations while it works; a load enters only while no calculation and no other load
// runs, and raises g_DatabaseUpdate while it works. The work itself runs outside the lock.
#pragma once

#include "WinTypes.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// One device: a combination of device family, cone, float and float material.
struct DeviceDataRecord
{
    int Id = 0;
    int Standard = 0; // -1 true, 0 false
    int Liquid = 0;   // -1 true, 0 false
    int DeviceFamily = 0;
    std::string V_Number; // up to 20 characters
    int ConeId = 0;
    double StandardVF = 0.0;
    int FloatId = 0;
    int FloatMaterialId = 0;
    double FloatDiameter = 0.0;
    double FloatMass = 0.0;    // 1000 for a horizontal float
    double FloatDensity = 0.0; // 1000 for a horizontal float
    double PressureDrop = 0.0;
    double MinPressure = 0.0;
    double DampRequired = 0.0;
    std::string ARU_Table; // up to 50 characters
    double D_Max_Max_Percent = 0.0;
    double D_Max_Max = 0.0;
    double D_Max_Min_Percent = 0.0;
    double D_Max_Min = 0.0;
    double D_Min_Percent = 0.0;
    double D_Min = 0.0;
    double Ru_Min = 0.0;
    double Ru_Max = 0.0;
    int Prefer = 0;
    double BrisaGL_min = 0.0;
    double BrisaGL_max = 0.0; // glass-length offset included
    int FlowUnit = 0;
    // Index of the table named ARU_Table in g_DB.m_ARU_Tables (first of that name), -1 for none.
    int AruTableIndex = -1;
};

struct DeviceFamilyRecord
{
    int DeviceFamily = 0;
    std::string VNumberMask; // up to 20 characters
    std::string Output;      // up to 200 characters
    int FK_Type = 0;
};

// An alpha-over-Ruppel grid: row 0 holds the Ruppel numbers of the columns from column 1 on; every
// later row holds a delta in column 0 and the alphas at that delta.
struct AruTable
{
    std::string TableName; // up to 50 characters
    int x = 0;             // columns, "Delta" included
    int y = 0;             // rows read
    std::vector<double> values; // y rows of x values, row by row

    double At(int row, int column) const { return values[static_cast<size_t>(row) * x + column]; }
};

struct TcTable
{
    int TemperatureCorrectionTypeId = 0;
    std::vector<double> Delta;            // ascending
    std::vector<double> CorrectionFactor; // percent per kelvin
};

struct ScaleLengthRecord
{
    int DeviceFamily = 0;
    int IsLiquid = 0; // -1 or 0
    int ConeId = 0;
    int FloatId = 0;
    double mm = 0.0;
    double DELTA = 0.0;
    double Q = 0.0;
};

class CCoreTableCache
{
public:
    std::vector<DeviceDataRecord> m_DeviceData;
    std::vector<DeviceFamilyRecord> m_DeviceFamilies;
    std::vector<AruTable> m_ARU_Tables;
    std::vector<TcTable> m_TC_Tables;
    std::vector<ScaleLengthRecord> m_ScaleLengthData;

    // Index of the first device record with this Id, -1 when there is none.
    int FindDeviceIndex(int id) const;
    // Index of the first alpha-Ruppel table of this exact name, -1 when there is none.
    int FindAruTable(const std::string& name) const;

    // Empties every table.
    void Clear();
    // Builds the lookup indexes after a load.
    void BuildIndexes();

private:
    std::unordered_map<int, int> m_deviceIndexById;
};

extern CCoreTableCache g_DB;

// State of the cache, guarded by g_DatabaseLock.
extern int g_IsDatabaseInitialized; // 1 while the cache is complete and usable
extern int g_DatabaseUpdate;        // loads running
extern int g_ActiveCalculations;    // device calculations running
extern std::mutex g_DatabaseLock;

// Reloads the cache from the core's database (g_CoreDb): S_OK; E_ABORT while a calculation or
// another load runs (nothing changed); E_DATABASE_LAYOUT for an alpha-Ruppel table of the wrong
// layout; the database's failure code when a table cannot be read. Only S_OK leaves the cache
// initialised.
HRESULT LoadCoreTables();
