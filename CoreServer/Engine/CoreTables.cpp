/*
 * Fills the shared table cache from the database and answers index lookups on it. A load registers
 * itself under the lock, empties the cache, reads table after table without holding the lock, and
 * builds the indexes last. Every way out after registration goes through FinishLoad, which takes
 * the load off the count and decides whether calculations may use the cache.
 */
#include "CoreTables.h"

#include "CoreDatabase.h"
#include "CoreLog.h"
#include "IMirentol32_CoreBase.h"

CCoreTableCache g_DB;
int g_IsDatabaseInitialized = 0;
int g_DatabaseUpdate = 0;
int g_ActiveCalculations = 0;
std::mutex g_DatabaseLock;

// Uses the map that BuildIndexes fills, so between Clear and BuildIndexes every Id gives -1.
int CCoreTableCache::FindDeviceIndex(int id) const
{
    auto it = m_deviceIndexById.find(id);
    return it == m_deviceIndexById.end() ? -1 : it->second;
}

int CCoreTableCache::FindAruTable(const std::string& name) const
{
    for (size_t i = 0; i < m_ARU_Tables.size(); ++i)
    {
        if (m_ARU_Tables[i].TableName == name)
            return static_cast<int>(i);
    }
    return -1;
}

void CCoreTableCache::Clear()
{
    m_DeviceData.clear();
    m_DeviceFamilies.clear();
    m_ARU_Tables.clear();
    m_TC_Tables.clear();
    m_ScaleLengthData.clear();
    // The map holds positions in m_DeviceData and must be emptied together with it.
    m_deviceIndexById.clear();
}

// Needs the device records and the alpha-Ruppel tables loaded first. Records with the Ids 5, 7, 5
// give 5 -> 0 and 7 -> 1; the third stays in the vector but is not found by Id.
void CCoreTableCache::BuildIndexes()
{
    m_deviceIndexById.clear();
    for (size_t i = 0; i < m_DeviceData.size(); ++i)
    {
        DeviceDataRecord& record = m_DeviceData[i];
        m_deviceIndexById.emplace(record.Id, static_cast<int>(i)); // the first record of an Id wins
        record.AruTableIndex = FindAruTable(record.ARU_Table);
    }
}

namespace
{
// Ends a load: the state that the load leaves, under the lock.
HRESULT FinishLoad(HRESULT hr)
{
    std::lock_guard<std::mutex> guard(g_DatabaseLock);
    --g_DatabaseUpdate;
    g_IsDatabaseInitialized = hr == S_OK ? 1 : 0;
    return hr;
}
} // namespace

HRESULT LoadCoreTables()
{
    {
        std::lock_guard<std::mutex> guard(g_DatabaseLock);
        // Returns directly instead of through FinishLoad, because the count has not been raised
        // yet.
        if (g_ActiveCalculations > 0 || g_DatabaseUpdate > 0)
            return E_ABORT;
        ++g_DatabaseUpdate;
        g_IsDatabaseInitialized = 0;
    }
    CTraceLogger logger = CoreLogger("Mirentol32_CoreBase");
    g_DB.Clear();
    // Ranges and settings remembered from earlier queries must not outlive the tables they were
    // used with.
    g_CoreDb.ForgetQueries();

    HRESULT hr = g_CoreDb.ReadDeviceData(g_DB.m_DeviceData);
    if (FAILED(hr))
        return FinishLoad(hr);
    logger.Trace("%s[%d] g_DB.m_DeviceData %d Records", TRACE_FILE, __LINE__, static_cast<int>(g_DB.m_DeviceData.size()));

    hr = g_CoreDb.ReadDeviceFamilies(g_DB.m_DeviceFamilies);
    if (FAILED(hr))
        return FinishLoad(hr);

    std::vector<std::string> names;
    hr = g_CoreDb.ReadAruTableNames(names);
    if (FAILED(hr))
        return FinishLoad(hr);
    g_DB.m_ARU_Tables.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        AruTable& table = g_DB.m_ARU_Tables[i];
        table.TableName = names[i];
        logger.Trace("%s[%d] Loading ARU-Table[%d]: %s", TRACE_FILE, __LINE__, static_cast<int>(i), names[i].c_str());
        // Only a wrong layout ends the load; a table that could not be opened stays in the list
        // with its name and no values.
        if (g_CoreDb.ReadAruTable(table) == CCoreDatabase::AruReadResult::WrongLayout)
        {
            logger.Error("%s[%d] ARU-Table %s: the columns must be \"Delta\", \"001\", \"002\", ...", TRACE_FILE,
                         __LINE__, names[i].c_str());
            return FinishLoad(Mirentol32Core::E_DATABASE_LAYOUT);
        }
    }

    hr = g_CoreDb.ReadTemperatureCorrection(g_DB.m_TC_Tables);
    if (FAILED(hr))
        return FinishLoad(hr);

    hr = g_CoreDb.ReadScaleLengths(g_DB.m_ScaleLengthData);
    if (FAILED(hr))
        return FinishLoad(hr);
    logger.Trace("%s[%d] g_DB.m_ScaleLengthData %d Records", TRACE_FILE, __LINE__,
                 static_cast<int>(g_DB.m_ScaleLengthData.size()));

    g_DB.BuildIndexes();
    return FinishLoad(S_OK);
}
