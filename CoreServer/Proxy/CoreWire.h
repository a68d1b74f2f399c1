// The wire form of the core's calls between the client's proxy and the server's stub: one request
// frame per method call, one reply frame per request (frames: Platform/LocalRpc.h).
//
// Request: the dispatch id (one byte), a flags byte (bit 0: "var" is passed; bits 1 to 3: the
// scale-length, error-code and warning-code out-values of CheckScaleLength(2) are passed), the
// method's in-parameters in their order (int: 4 bytes, double: 8 bytes, bool: 1 byte 0/1, text:
// length and bytes), then "var" and the out-values when flagged. Out-values travel in both
// directions, so a method that leaves one alone leaves the caller's value as it was, exactly as
// an in-process call does.
//
// Reply: the HRESULT, the same flags byte as the request, then "var" and the out-values as the
// method left them.
//
// Decoding is strict: an unknown dispatch id, unknown flag bits, a parameter the method does not
// take, a value out of its bounds, or bytes left over refuse the whole frame.
#pragma once

#include "IMirentol32_CoreBase.h"
#include "Variant.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace CoreWire
{
enum Flags : uint8_t
{
    HasVar = 0x01,
    HasScaleLength = 0x02,
    HasErrorCode = 0x04,
    HasWarningCode = 0x08,
    AllFlags = 0x0F
};

// Every parameter any method takes; a method uses the ones its signature has.
struct Request
{
    int dispid = 0;
    uint8_t flags = 0;
    std::string text;         // szVar, szFilterType, szCalculationType
    int32_t ints[3] = {};     // iIdx / iDeviceId / resultIdx, or deviceDataId, coneId, floatId
    double numbers[4] = {};   // flow; flowMin, flowMax; or alphaM, ru, flowMin, flowMax
    bool append = false;      // CalculateSingleDevice
    CVariant var;
    double scaleLength = 0.0;
    int32_t errorCode = 0;
    int32_t warningCode = 0;
};

struct Reply
{
    HRESULT hr = S_OK;
    uint8_t flags = 0;
    CVariant var;
    double scaleLength = 0.0;
    int32_t errorCode = 0;
    int32_t warningCode = 0;
};

// Number of int, double, text and bool parameters of a method; false for an unknown dispatch id.
struct Shape
{
    int ints = 0;
    int numbers = 0;
    bool text = false;
    bool append = false;
    bool outs = false; // the three out-values of the scale-length methods
};
bool MethodShape(int dispid, Shape& shape);
// Name of a method for the log ("?" when unknown).
const char* MethodName(int dispid);

std::string EncodeRequest(const Request& request);
// why: what was wrong, for the log.
bool DecodeRequest(std::string_view payload, Request& request, std::string& why);
std::string EncodeReply(const Reply& reply);
// Checks the reply against the flags the request had.
bool DecodeReply(std::string_view payload, uint8_t requestFlags, Reply& reply);

// The stub: runs a decoded request on an object and fills the reply.
void Dispatch(IMirentol32_CoreBase& object, Request& request, Reply& reply);
} // namespace CoreWire
