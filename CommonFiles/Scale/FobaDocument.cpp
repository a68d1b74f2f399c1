/*
 * Supplies the document object, either from a factory set beforehand or as a client that forwards
 * each call to an activated local server. The client's methods pack their arguments as variants,
 * and Invoke sends them and unpacks the reply.
 */
#include "FobaDocument.h"

#include "ComActivation.h"
#include "LocalRpc.h"

namespace
{
// Being local to the function, the factory is constructed on first use, so it can be set even
// during static initialisation.
IFobaDocument::Factory& FobaFactory()
{
    static IFobaDocument::Factory factory;
    return factory;
}

// The object behind the activation's channel: a request is the dispatch id, the number of
// arguments and the arguments; the reply is the HRESULT and the result value.
class CFobaDocumentClient : public IFobaDocument
{
public:
    explicit CFobaDocumentClient(std::unique_ptr<Platform::CLocalRpcChannel> channel) : m_channel(std::move(channel)) {}

    HRESULT LoadCommands(const QString& commands, long mode, short& result) override
    {
        CVariant value;
        const HRESULT hr = Invoke(kDispIdLoadCommands, {CVariant(commands), CVariant(static_cast<int32_t>(mode))}, value);
        int32_t number = 0;
        // The caller's result is written only when the call succeeded and returned a number;
        // otherwise it keeps its old value.
        if (SUCCEEDED(hr) && value.ToInt(number))
            result = static_cast<short>(number);
        return hr;
    }

    HRESULT Run(short mode) override
    {
        CVariant value;
        return Invoke(kDispIdRun, {CVariant(static_cast<int32_t>(mode))}, value);
    }

private:
    HRESULT Invoke(int dispId, std::initializer_list<CVariant> arguments, CVariant& result)
    {
        Platform::CWireWriter request;
        request.I32(dispId);
        request.U8(static_cast<uint8_t>(arguments.size()));
        for (const CVariant& argument : arguments)
            request.Value(argument);
        std::string answer;
        const HRESULT hr = m_channel->Call(request.Data(), answer, 60000);
        if (FAILED(hr))
            return hr;
        Platform::CWireReader reader(answer);
        int32_t code = 0;
        // The reply must hold a code and a value with nothing after them, even for Run, which
        // ignores the value.
        if (!reader.I32(code) || !reader.Value(result) || !reader.AtEnd())
            return Platform::RPC_E_INVALID_DATA;
        // The channel call succeeded, but the server's own code may still be a failure.
        return static_cast<HRESULT>(code);
    }

    std::unique_ptr<Platform::CLocalRpcChannel> m_channel;
};
} // namespace

HRESULT IFobaDocument::Create(std::unique_ptr<IFobaDocument>& document)
{
    document.reset();
    // A set factory replaces activation entirely: its failure is returned without trying the
    // server.
    if (FobaFactory())
        return FobaFactory()(document);
    std::unique_ptr<Platform::CLocalRpcChannel> channel;
    const HRESULT hr = Platform::ActivateLocalServer(QString::fromLatin1(kProgId), QString::fromLatin1(kIid), channel);
    if (FAILED(hr))
        return hr;
    document = std::make_unique<CFobaDocumentClient>(std::move(channel));
    return S_OK;
}

void IFobaDocument::SetFactory(Factory factory)
{
    FobaFactory() = std::move(factory);
}
