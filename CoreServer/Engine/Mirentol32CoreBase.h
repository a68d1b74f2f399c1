// The core's calculation object: one per client. It holds the client's named inputs and its list
// of results; the tables it calculates with are the process-wide cache g_DB.
//
// Inputs hold their defaults after ClearResults, which every client calls before its first input.
#pragma once

#include "CoreResult.h"
#include "IMirentol32_CoreBase.h"
#include "TraceLog.h"

#include <memory>
#include <string>
#include <vector>

struct DeviceDataRecord;
struct TpRange;

class CMirentol32CoreBase : public IMirentol32_CoreBase
{
public:
    CMirentol32CoreBase();
    ~CMirentol32CoreBase() override;

    HRESULT SetInputVariable(const std::string& szVar, CVariant* var) override;
    HRESULT GetResultVariable(int iIdx, const std::string& szVar, CVariant* var) override;
    HRESULT UpdateDatabase(CVariant* var) override;
    HRESULT CalculateRaw(CVariant* var) override;
    HRESULT ConvertToCustom(CVariant* var) override;
    HRESULT RoundResults(CVariant* var) override;
    HRESULT GetActiveCalculationsCount(CVariant* var) override;
    HRESULT ClearResults(CVariant* var) override;
    HRESULT GetDatabaseStatus(CVariant* var) override;
    HRESULT ApplyMaxDeviation(CVariant* var) override;
    HRESULT InitCalculation(CVariant* var) override;
    HRESULT CalculateSingleFlow(int iDeviceId, double flow, CVariant* var) override;
    HRESULT CalculateSingleDevice(int iDeviceId, bool append, CVariant* var) override;
    HRESULT FilterResults(const std::string& szFilterType, CVariant* var) override;
    HRESULT PerformCalculation(const std::string& szCalculationType, CVariant* var) override;
    HRESULT CheckScaleLength(int resultIdx, double flowMin, double flowMax, double* pScaleLength, int* pErrorCode,
                             int* pWarningCode, CVariant* var) override;
    HRESULT CheckScaleLength2(int deviceDataId, int coneId, int floatId, double alphaM, double ru, double flowMin,
                              double flowMax, double* pScaleLength, int* pErrorCode, int* pWarningCode,
                              CVariant* var) override;

    // Alpha at (delta, ru) in the device's (or the custom) alpha-Ruppel table; 0.0 with a code in
    // *errorCode (when given) on failure. ru may be raised to the table's first Ruppel number.
    double GetAlpha(double delta, double& ru, int deviceIdx, int* errorCode);
    // Delta at which alpha is reached for ru; the inverse of GetAlpha.
    double GetDelta(double alpha, double& ru, int deviceIdx, int* errorCode);

    // One device calculation (record Id, device type id); failures are in the result.
    CoreResult CalculateDevice(int dbId, int typeId);
    // The result list, read-only (for callers in the same process).
    const std::vector<CoreResult>& Results() const { return m_Results; }

    // A V-number mask: '?' matches any character or none (the place is not tested), '*' the rest,
    // other characters themselves; a name longer than the mask matches.
    static bool MatchVNumberMask(const std::string& mask, const std::string& name);
    // Texts split at any of the delimiters: token n into token; see the definition for the rules.
    static bool ExtractToken(const std::string& text, std::string& token, int n, const char* delimiters);
    // The device name with every '?' replaced by the token's character at that place.
    static std::string FillWildcards(const std::string& token, const std::string& deviceName);
    // The proposed range of a device for a maximum flow and a turndown ratio.
    static void ComputeFlowRange(double& qmax, double& qmin, double minFlow, double maxMinFlow, double maxMaxFlow,
                                 double ratio);

private:
    friend struct CMirentol32CoreBaseTestAccess;

    // Inputs: flags and ids are ints, numbers doubles, texts narrow strings.
    int IsLiquid = 1;
    int IsVolumeFlow = 0;
    int IsStandardVolumeFlow = 0;
    double Qmax = 0.0;
    double QmaxTransformed = 0.0;
    double rhoStandard = 0.0;
    double rho = 0.0;
    int IsRhoStandard = 0;
    double eta = 0.0;
    double p = 0.0;
    double T = 0.0;
    double kappa = 1.0;
    double QFactor = 1.0;
    std::string DeviceName;
    int FloatId = -1;
    int FloatMaterialId = -1;
    int ConeId = -1;
    int IsStandardSubstance = 0;
    int TypeDbId = -1;

    CTraceLogger m_Logger;
    std::vector<CoreResult> m_Results;

    std::string Language;
    int UseStandardFloat = 1;
    double FloatMass = 0.0;
    double FloatDensity = 0.0;
    double FloatDiameter = 0.0;
    int IsFloatHorizontal = 0;
    int DoTemperatureCorrection = 0;
    int UseStandardARU = 1;
    std::string AlphaRuTable;
    int OverrideRuMin = 0;
    int OverrideRuTableMin = 0;
    int OverrideRuMax = 0;
    int OverrideDeltaLimits = 0;
    int OverrideScaleLengthLimits = 0;
    int WantErrors = 0;
    double MaxDeviation = -1.0;
    int TC_FloatId = 0;
    int TC_FloatMaterialId = 0;

    // Depth of CalculateRaw following output lists, and the family names on the way (a list that
    // leads back to a family on the way is not followed again).
    std::vector<std::string> m_rawPath;

    // Helpers of the calculation.
    const DeviceDataRecord* Device(int deviceIdx) const;
    void FloatTriple(int deviceIdx, double& diameter, double& mass, double& density) const;
    double CalcAlphaMRaw(int deviceIdx) const;
    // AlphaMRaw as the formula gives it: 0 or no number for a float without mass or a fluid
    // without (or with an impossible) density.
    double AlphaMRawOf(int deviceIdx) const;
    double CalcFlow(int deviceIdx, double alpha, double alphaMRaw) const;
    int SelectAruTable(int deviceIdx) const;
    std::string AruTableName(int deviceIdx) const;
    bool CheckRuppel(const char* operation, bool trace, int tableIdx, double& ru, int deviceIdx, int* errorCode,
                     int& cLo, int& cHi);
    HRESULT CalculateRawFamily(CVariant* var);
    double RequestedFlow(const CoreResult& result) const;

    // Filters.
    HRESULT FilterNearestValues();
    HRESULT FilterRemoveInvalid();
    HRESULT FilterCheckRatio(double ratio);
    HRESULT FilterExpandOutputFamilies(const std::string& outputs);
    HRESULT FilterMaxDeviation(double percent);
    HRESULT FilterTemperatureCorrection();

    // Limits and temperature correction.
    void GetPhysicalLimits(CoreResult& result);
    bool LoadTpRange(const CoreResult& result, TpRange& range);
    double ApplyTemperatureCorrection(CoreResult& result, double delta);
    static double LookupTcCoefficient(int typeId, double delta, int* errorCode);
    HRESULT PerformTemperatureCorrection(CVariant* var);

    // Scale length.
    void GetScaleLength(int deviceIdx, int isLiquid, int coneId, int floatId, int& first, int& last, double& minimum,
                        double& maximum);
    static double InterpolateScaleLength(int first, int last, double delta, int* errorCode);
    void ToInternalFlow(double& flow) const;
};

// A new calculation object for an in-process caller.
std::unique_ptr<IMirentol32_CoreBase> CreateMirentol32CoreBase();
