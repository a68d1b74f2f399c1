// A core that serves the selection program's tests: it keeps the inputs set since the last
// ClearResults, answers CalculateRaw with the results listed for the "DeviceId" mask, hands out
// their named values, and fails the methods or result names a test lists. The two scale-length
// checks answer through functions the test sets (fitting, no warning, unless set).
#pragma once

#include "IMirentol32_CoreBase.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CFakeSelectionCore : public IMirentol32_CoreBase
{
public:
    using Values = std::map<std::string, CVariant>;
    struct ScaleCheck
    {
        HRESULT hr = S_OK;
        double length = 0.0;
        int error = 0;
        int warning = 0;
    };

    HRESULT SetInputVariable(const std::string& szVar, CVariant* var) override;
    HRESULT GetResultVariable(int iIdx, const std::string& szVar, CVariant* var) override;
    HRESULT UpdateDatabase(CVariant*) override { return Call("UpdateDatabase"); }
    HRESULT CalculateRaw(CVariant* var) override;
    HRESULT ConvertToCustom(CVariant*) override { return Call("ConvertToCustom"); }
    HRESULT RoundResults(CVariant*) override { return Call("RoundResults"); }
    HRESULT GetActiveCalculationsCount(CVariant*) override { return Call("GetActiveCalculationsCount"); }
    HRESULT ClearResults(CVariant*) override;
    HRESULT GetDatabaseStatus(CVariant*) override { return Call("GetDatabaseStatus"); }
    HRESULT ApplyMaxDeviation(CVariant*) override { return Call("ApplyMaxDeviation"); }
    HRESULT InitCalculation(CVariant*) override { return Call("InitCalculation"); }
    HRESULT CalculateSingleFlow(int, double, CVariant*) override { return Call("CalculateSingleFlow"); }
    HRESULT CalculateSingleDevice(int, bool, CVariant*) override { return Call("CalculateSingleDevice"); }
    HRESULT FilterResults(const std::string&, CVariant*) override { return Call("FilterResults"); }
    HRESULT PerformCalculation(const std::string&, CVariant*) override { return Call("PerformCalculation"); }
    HRESULT CheckScaleLength(int resultIdx, double flowMin, double flowMax, double* pScaleLength,
                             int* pErrorCode, int* pWarningCode, CVariant* var) override;
    HRESULT CheckScaleLength2(int deviceDataId, int coneId, int floatId, double alphaM, double ru,
                              double flowMin, double flowMax, double* pScaleLength, int* pErrorCode,
                              int* pWarningCode, CVariant* var) override;

    // The method names in call order, "SetInputVariable" as "=Name".
    std::vector<std::string> sequence;
    // Inputs as they stand since the last ClearResults.
    Values inputs;
    // Results by mask.
    std::map<std::string, std::vector<Values>> results;
    // Methods (and "GetResultVariable:Name", "SetInputVariable:Name") that fail with E_FAIL.
    std::set<std::string> failing;
    std::string version = "TQS(exe) 4.1.0.7; ";
    std::string dbVersion = "TQS32DB 2026-11";
    // The checks: by result index and flows, and by device data and flows.
    std::function<ScaleCheck(int index, double qmin, double qmax)> check;
    std::function<ScaleCheck(int deviceDataId, double qmin, double qmax)> check2;
    int checks2 = 0;

private:
    HRESULT Call(const std::string& method);
    const Values* Result(int index) const;
    std::string m_mask;
};

// One result as the core hands it out: the names the results page reads.
CFakeSelectionCore::Values FakeDeviceResult(int deviceDbId, const std::string& deviceName, double maxMinFlow,
                                            double maxMaxFlow, double minFlow);
