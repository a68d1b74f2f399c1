// The client's side of the core server: an IMirentol32_CoreBase whose every call travels to the
// object that the server created for this connection, and comes back with its HRESULT, "var" and
// out-values. Calls on one proxy run one at a time (from any thread). When the server goes away the
// call in progress and every later one fail with RPC_E_DISCONNECTED; a new CreateCoreInstance
// starts a fresh server.
#pragma once

#include "ComActivation.h"
#include "CoreWire.h"
#include "IMirentol32_CoreBase.h"
#include "LocalRpc.h"

#include <memory>
#include <mutex>

class CCoreProxy : public IMirentol32_CoreBase
{
public:
    explicit CCoreProxy(std::unique_ptr<Platform::CLocalRpcChannel> channel);
    ~CCoreProxy() override;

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

    // Longest wait for one answer (negative: no limit); 300 s unless set.
    void SetCallTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // False once the connection is gone.
    bool IsConnected() const;
    // The server's process id (for diagnostics); -1 when unknown or disconnected.
    pid_t ServerProcessId() const;

private:
    HRESULT Invoke(CoreWire::Request& request, CVariant* var, double* scaleLength = nullptr, int* errorCode = nullptr,
                   int* warningCode = nullptr);
    HRESULT Simple(int dispid, CVariant* var);

    mutable std::mutex m_lock;
    std::unique_ptr<Platform::CLocalRpcChannel> m_channel;
    int m_timeoutMs = 300000;
};

// Activates the core class (by ProgID or CLSID) and answers a proxy to the new object: S_OK, or
// the activation's failure (Platform/ComActivation.h) with object left empty.
HRESULT CreateCoreInstance(std::unique_ptr<IMirentol32_CoreBase>& object,
                           const QString& progIdOrClsid = QString::fromLatin1(Mirentol32Core::ProgId),
                           const Platform::ActivationOptions& options = Platform::ActivationOptions());
