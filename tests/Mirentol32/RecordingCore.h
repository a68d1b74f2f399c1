// An in-process core for the tests of the calculation run: it records every call with its
// arguments, refuses the inputs and fails the methods a test names, and answers with analytic
// functions instead of catalogue tables:
//
//   flow (core unit) = Scale * rho * delta            (both directions of CalculateSingleFlow)
//   alpha = 0.5 + 0.1 * delta, scale length = 100 * delta
//   temperature correction: flow * TcFactor (FilterResults), column 4 = column 3 * column 2 / column 1
//   ConvertToCustom: flows divided by the input "QFactor" (and by rho for a volume flow)
//
// rho is the input "rho" of the last ClearResults/SetInputVariable sequence, so the operating and
// the reference pass give different flows at one delta.
#pragma once

#include "IMirentol32_CoreBase.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CRecordingCore : public IMirentol32_CoreBase
{
public:
    struct Call
    {
        std::string method;
        std::string name;  // input, result, filter or calculation name; mode of CalculateSingleFlow
        CVariant value;    // input value; device id or flow/delta as double
    };

    HRESULT SetInputVariable(const std::string& szVar, CVariant* var) override;
    HRESULT GetResultVariable(int iIdx, const std::string& szVar, CVariant* var) override;
    HRESULT UpdateDatabase(CVariant*) override { return Record("UpdateDatabase"); }
    HRESULT CalculateRaw(CVariant*) override { return Record("CalculateRaw"); }
    HRESULT ConvertToCustom(CVariant* var) override;
    HRESULT RoundResults(CVariant*) override { return Record("RoundResults"); }
    HRESULT GetActiveCalculationsCount(CVariant*) override { return Record("GetActiveCalculationsCount"); }
    HRESULT ClearResults(CVariant* var) override;
    HRESULT GetDatabaseStatus(CVariant*) override { return Record("GetDatabaseStatus"); }
    HRESULT ApplyMaxDeviation(CVariant*) override { return Record("ApplyMaxDeviation"); }
    HRESULT InitCalculation(CVariant* var) override;
    HRESULT CalculateSingleFlow(int iDeviceId, double flow, CVariant* var) override;
    HRESULT CalculateSingleDevice(int iDeviceId, bool append, CVariant* var) override;
    HRESULT FilterResults(const std::string& szFilterType, CVariant* var) override;
    HRESULT PerformCalculation(const std::string& szCalculationType, CVariant* var) override;
    HRESULT CheckScaleLength(int resultIdx, double flowMin, double flowMax, double* pScaleLength, int* pErrorCode,
                             int* pWarningCode, CVariant* var) override;
    HRESULT CheckScaleLength2(int, int, int, double, double, double, double, double*, int*, int*, CVariant*) override
    {
        return Record("CheckScaleLength2");
    }

    // The calls of one method, or all of them.
    std::vector<Call> CallsOf(const std::string& method) const;
    // The method names in call order ("SetInputVariable" with its input name after a blank).
    std::vector<std::string> Sequence() const;
    void Forget() { calls.clear(); }

    std::vector<Call> calls;
    // Inputs refused with E_INVALIDARG and methods failing with E_FAIL ("GetResultVariable:Name"
    // for one result).
    std::set<std::string> refusedInputs;
    std::set<std::string> failing;
    // Refuses an input by its name and value as well, when set.
    std::function<bool(const std::string& name, const CVariant& value)> refuseInput;
    // The inputs as they stand now.
    std::map<std::string, CVariant> inputs;

    // The model.
    double Scale = 1000.0;
    double TcFactor = 1.0;
    // Device results.
    double Ruppel = 0.5;
    double AlphaM = 2.5;
    double PressureDrop = 12.5;
    int DeviceError = 0;
    int DeviceWarning = 0;
    bool StandardDevice = false;
    // Error code of a flow point by its delta (none by default).
    std::function<int(double delta)> PointError;
    // The scale-length check's answer.
    int ScaleLengthError = 0;
    double ScaleLength = 250.0;

private:
    HRESULT Record(const std::string& method, const std::string& name = std::string(), CVariant value = CVariant());
    double Input(const char* name, double fallback) const;
    bool Fails(const std::string& what) const { return failing.count(what) != 0; }

    // The last calculation: device or one point.
    std::map<std::string, CVariant> m_results;
};
