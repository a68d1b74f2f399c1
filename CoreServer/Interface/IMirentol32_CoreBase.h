// The interface of the core calculation server: one object per client, named inputs in,
// calculations, named results out. Every method answers an HRESULT (negative for failure; some
// answer a count as a positive value) and ends with the in-out value "var".
//
// A method that answers a value replaces *var with it; a method that answers nothing leaves *var
// as the caller passed it. The methods are listed in their fixed order; the dispatch id of a
// method is its position counted from 1 (see CoreDispid).
#pragma once

#include "Variant.h"
#include "WinTypes.h"

#include <string>

namespace Mirentol32Core
{
// Identifiers the clients compile in.
inline constexpr char ProgId[] = "Mirentol32_Core.Mirentol32_CoreBase.1";
inline constexpr char VersionIndependentProgId[] = "Mirentol32_Core.Mirentol32_CoreBase";
inline constexpr char ClassName[] = "Mirentol32_CoreBase Class";
inline constexpr char Clsid[] = "{0951323F-C5D7-4c19-A351-4EC4DF995D4C}";
inline constexpr char AppId[] = "{6CA2A1FD-DDEA-4ff7-AB83-B9275A77E8EF}";
inline constexpr char LibId[] = "{8BE90F60-1F81-4cbd-A628-F444A29206F2}";
inline constexpr char Iid[] = "{76AA9B97-A192-4057-A6E7-250D7B595C88}";
inline constexpr char ServiceName[] = "Mirentol32_Core";

// UpdateDatabase: an alpha-Ruppel table or the temperature-correction curves have the wrong layout.
constexpr HRESULT E_DATABASE_LAYOUT = static_cast<HRESULT>(0x800A0141u);

// Dispatch ids: the position of each method in the interface, from 1.
enum CoreDispid : int
{
    DISPID_SetInputVariable = 1,
    DISPID_GetResultVariable = 2,
    DISPID_UpdateDatabase = 3,
    DISPID_CalculateRaw = 4,
    DISPID_ConvertToCustom = 5,
    DISPID_RoundResults = 6,
    DISPID_GetActiveCalculationsCount = 7,
    DISPID_ClearResults = 8,
    DISPID_GetDatabaseStatus = 9,
    DISPID_ApplyMaxDeviation = 10,
    DISPID_InitCalculation = 11,
    DISPID_CalculateSingleFlow = 12,
    DISPID_CalculateSingleDevice = 13,
    DISPID_FilterResults = 14,
    DISPID_PerformCalculation = 15,
    DISPID_CheckScaleLength = 16,
    DISPID_CheckScaleLength2 = 17
};
} // namespace Mirentol32Core

class IMirentol32_CoreBase
{
public:
    virtual ~IMirentol32_CoreBase() = default;

    // Named input (see the engine for the names): S_OK, E_FAIL for an unknown name or a
    // "kappa"/"QFactor" of 0, E_INVALIDARG for a value of a type the input cannot take.
    virtual HRESULT SetInputVariable(const std::string& szVar, CVariant* var) = 0;
    // Named result of result iIdx: S_OK with the value in *var, E_FAIL for an unknown name,
    // E_INVALIDARG for an index outside the result list.
    virtual HRESULT GetResultVariable(int iIdx, const std::string& szVar, CVariant* var) = 0;
    // Reloads the process-wide table cache: S_OK, E_ABORT while calculations or another load
    // run, E_DATABASE_LAYOUT for tables of the wrong layout.
    virtual HRESULT UpdateDatabase(CVariant* var) = 0;
    // Calculates every fitting device; answers the number of results.
    virtual HRESULT CalculateRaw(CVariant* var) = 0;
    // Converts the flows of the results into the client's unit; answers the number of results.
    virtual HRESULT ConvertToCustom(CVariant* var) = 0;
    // Rounds the proposed ranges to three significant digits; answers the number of results.
    virtual HRESULT RoundResults(CVariant* var) = 0;
    // *var := the number of device calculations running now (Int).
    virtual HRESULT GetActiveCalculationsCount(CVariant* var) = 0;
    // Resets every input to its default and empties the result list.
    virtual HRESULT ClearResults(CVariant* var) = 0;
    // *var := 1 when the table cache is loaded and complete, else 0 (Int).
    virtual HRESULT GetDatabaseStatus(CVariant* var) = 0;
    // Removes results too far from the requested flow; *var holds the deviation in percent.
    virtual HRESULT ApplyMaxDeviation(CVariant* var) = 0;
    // Derives the standard density and the maximum flow at the density's reference.
    virtual HRESULT InitCalculation(CVariant* var) = 0;
    // Flow to delta ("flow" in *var) or delta to flow ("delta") for one device.
    virtual HRESULT CalculateSingleFlow(int iDeviceId, double flow, CVariant* var) = 0;
    // Calculates one device into the result list (appended, or replacing the list).
    virtual HRESULT CalculateSingleDevice(int iDeviceId, bool append, CVariant* var) = 0;
    // Runs one result filter; *var is its argument.
    virtual HRESULT FilterResults(const std::string& szFilterType, CVariant* var) = 0;
    // "TemperatureCorrection": interpolates the flow table held in *var (a byte array).
    virtual HRESULT PerformCalculation(const std::string& szCalculationType, CVariant* var) = 0;
    // Scale length between two flows of result resultIdx.
    virtual HRESULT CheckScaleLength(int resultIdx, double flowMin, double flowMax, double* pScaleLength,
                                     int* pErrorCode, int* pWarningCode, CVariant* var) = 0;
    // Scale length between two flows of a device given by its data.
    virtual HRESULT CheckScaleLength2(int deviceDataId, int coneId, int floatId, double alphaM, double ru,
                                      double flowMin, double flowMax, double* pScaleLength, int* pErrorCode,
                                      int* pWarningCode, CVariant* var) = 0;
};
