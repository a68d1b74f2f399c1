// What a client can send the core server: the frames of a connection, its hello and its requests.
// A request that decodes must encode to the same bytes (the decoder accepts exactly one form).
#include "CoreWire.h"
#include "LocalRpc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The input as the bytes of a connection: frames cut off its front.
    std::string buffer = input;
    std::string payload;
    while (Platform::TakeFrame(buffer, payload) == Platform::FrameStatus::Complete)
    {
        Platform::LocalRpcHello hello;
        hello.Decode(payload);
        CoreWire::Request request;
        std::string why;
        CoreWire::DecodeRequest(payload, request, why);
    }

    // The input as one request.
    CoreWire::Request request;
    std::string why;
    if (CoreWire::DecodeRequest(input, request, why) && CoreWire::EncodeRequest(request) != input)
        std::abort();
    CoreWire::Reply reply;
    CoreWire::DecodeReply(input, static_cast<uint8_t>(size ? data[0] & CoreWire::AllFlags : 0), reply);
    return 0;
}
