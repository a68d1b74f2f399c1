/*
 * Carries the calls of the core interface to the server process and brings the answers back. Each
 * interface method fills a request with its dispatch id and arguments and passes it to Invoke,
 * directly or through Simple. Invoke adds the in-out values, sends the request over the channel
 * and unpacks the reply. The channel is shared state under m_lock, and CreateCoreInstance supplies
 * it by activating the server first.
 */
#include "CoreProxy.h"

using namespace Mirentol32Core;
using CoreWire::Request;

CCoreProxy::CCoreProxy(std::unique_ptr<Platform::CLocalRpcChannel> channel) : m_channel(std::move(channel)) {}

CCoreProxy::~CCoreProxy() = default;

// Invoke holds the same lock for the whole exchange, so this waits for a running call to finish
// before it answers.
bool CCoreProxy::IsConnected() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_channel && !m_channel->IsBroken();
}

pid_t CCoreProxy::ServerProcessId() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_channel && !m_channel->IsBroken() ? Platform::PeerPid(m_channel->Descriptor()) : -1;
}

// Sends the current contents of the in-out values and overwrites them from the reply. The flags
// record which pointers the caller supplied, so a null pointer is neither sent nor written to. If
// the call fails on the way or the reply cannot be decoded, the caller's values stay as they were.
HRESULT CCoreProxy::Invoke(Request& request, CVariant* var, double* scaleLength, int* errorCode, int* warningCode)
{
    request.flags = 0;
    if (var)
    {
        request.flags |= CoreWire::HasVar;
        request.var = *var;
    }
    if (scaleLength)
    {
        request.flags |= CoreWire::HasScaleLength;
        request.scaleLength = *scaleLength;
    }
    if (errorCode)
    {
        request.flags |= CoreWire::HasErrorCode;
        request.errorCode = *errorCode;
    }
    if (warningCode)
    {
        request.flags |= CoreWire::HasWarningCode;
        request.warningCode = *warningCode;
    }

    // The request is built before locking because it belongs to this call alone. From here the
    // lock is kept until the return, so that the replies of two threads cannot be mixed up on the
    // one channel.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_channel)
        return RPC_E_DISCONNECTED;
    std::string answer;
    const HRESULT hr = m_channel->Call(CoreWire::EncodeRequest(request), answer, m_timeoutMs);
    if (FAILED(hr))
        return hr;
    CoreWire::Reply reply;
    // The request's flags go into decoding as well, because they tell which optional values this
    // call expects back.
    if (!CoreWire::DecodeReply(answer, request.flags, reply))
    {
        // The stream can no longer be trusted.
        m_channel.reset();
        return Platform::RPC_E_INVALID_DATA;
    }
    // The values are handed over even when reply.hr is a failure, so a method that fails on the
    // server can still change them.
    if (var)
        *var = std::move(reply.var);
    if (scaleLength)
        *scaleLength = reply.scaleLength;
    if (errorCode)
        *errorCode = reply.errorCode;
    if (warningCode)
        *warningCode = reply.warningCode;
    // From here the HRESULT is the server method's own; the earlier returns report trouble with
    // the connection or the reply.
    return reply.hr;
}

// Serves the methods whose only argument is var; the dispatch id alone tells them apart.
HRESULT CCoreProxy::Simple(int dispid, CVariant* var)
{
    Request request;
    request.dispid = dispid;
    return Invoke(request, var);
}

HRESULT CCoreProxy::SetInputVariable(const std::string& szVar, CVariant* var)
{
    Request request;
    request.dispid = DISPID_SetInputVariable;
    request.text = szVar;
    return Invoke(request, var);
}

HRESULT CCoreProxy::GetResultVariable(int iIdx, const std::string& szVar, CVariant* var)
{
    Request request;
    request.dispid = DISPID_GetResultVariable;
    // An argument's slot in ints and numbers is part of the agreement with the server: moving it
    // here without the same change there would hand the method a wrong value.
    request.ints[0] = iIdx;
    request.text = szVar;
    return Invoke(request, var);
}

HRESULT CCoreProxy::UpdateDatabase(CVariant* var) { return Simple(DISPID_UpdateDatabase, var); }
HRESULT CCoreProxy::CalculateRaw(CVariant* var) { return Simple(DISPID_CalculateRaw, var); }
HRESULT CCoreProxy::ConvertToCustom(CVariant* var) { return Simple(DISPID_ConvertToCustom, var); }
HRESULT CCoreProxy::RoundResults(CVariant* var) { return Simple(DISPID_RoundResults, var); }
HRESULT CCoreProxy::GetActiveCalculationsCount(CVariant* var) { return Simple(DISPID_GetActiveCalculationsCount, var); }
HRESULT CCoreProxy::ClearResults(CVariant* var) { return Simple(DISPID_ClearResults, var); }
HRESULT CCoreProxy::GetDatabaseStatus(CVariant* var) { return Simple(DISPID_GetDatabaseStatus, var); }
HRESULT CCoreProxy::ApplyMaxDeviation(CVariant* var) { return Simple(DISPID_ApplyMaxDeviation, var); }
HRESULT CCoreProxy::InitCalculation(CVariant* var) { return Simple(DISPID_InitCalculation, var); }

HRESULT CCoreProxy::CalculateSingleFlow(int iDeviceId, double flow, CVariant* var)
{
    Request request;
    request.dispid = DISPID_CalculateSingleFlow;
    request.ints[0] = iDeviceId;
    request.numbers[0] = flow;
    return Invoke(request, var);
}

HRESULT CCoreProxy::CalculateSingleDevice(int iDeviceId, bool append, CVariant* var)
{
    Request request;
    request.dispid = DISPID_CalculateSingleDevice;
    request.ints[0] = iDeviceId;
    request.append = append;
    return Invoke(request, var);
}

HRESULT CCoreProxy::FilterResults(const std::string& szFilterType, CVariant* var)
{
    Request request;
    request.dispid = DISPID_FilterResults;
    request.text = szFilterType;
    return Invoke(request, var);
}

HRESULT CCoreProxy::PerformCalculation(const std::string& szCalculationType, CVariant* var)
{
    Request request;
    request.dispid = DISPID_PerformCalculation;
    request.text = szCalculationType;
    return Invoke(request, var);
}

HRESULT CCoreProxy::CheckScaleLength(int resultIdx, double flowMin, double flowMax, double* pScaleLength,
                                     int* pErrorCode, int* pWarningCode, CVariant* var)
{
    Request request;
    request.dispid = DISPID_CheckScaleLength;
    request.ints[0] = resultIdx;
    request.numbers[0] = flowMin;
    request.numbers[1] = flowMax;
    return Invoke(request, var, pScaleLength, pErrorCode, pWarningCode);
}

// The flows sit in numbers[2] and numbers[3] here, behind alphaM and ru, whereas CheckScaleLength
// puts them in slots 0 and 1.
HRESULT CCoreProxy::CheckScaleLength2(int deviceDataId, int coneId, int floatId, double alphaM, double ru,
                                      double flowMin, double flowMax, double* pScaleLength, int* pErrorCode,
                                      int* pWarningCode, CVariant* var)
{
    Request request;
    request.dispid = DISPID_CheckScaleLength2;
    request.ints[0] = deviceDataId;
    request.ints[1] = coneId;
    request.ints[2] = floatId;
    request.numbers[0] = alphaM;
    request.numbers[1] = ru;
    request.numbers[2] = flowMin;
    request.numbers[3] = flowMax;
    return Invoke(request, var, pScaleLength, pErrorCode, pWarningCode);
}

// The proxy is created only after activation succeeded and then owns the channel; a failure
// returns before object is touched.
HRESULT CreateCoreInstance(std::unique_ptr<IMirentol32_CoreBase>& object, const QString& progIdOrClsid,
                           const Platform::ActivationOptions& options)
{
    std::unique_ptr<Platform::CLocalRpcChannel> channel;
    const HRESULT hr = Platform::ActivateLocalServer(progIdOrClsid, QString::fromLatin1(Iid), channel, options);
    if (FAILED(hr))
        return hr;
    object = std::make_unique<CCoreProxy>(std::move(channel));
    // Passes on the activation's own success code instead of a fixed S_OK.
    return hr;
}
