/*
 * Turns method calls on the calculation interface into byte strings and back, and runs a decoded
 * call on a real object. A table indexed by dispatch id gives the parameter counts of each method;
 * encoder and decoder walk these counts in the same order, because the bytes themselves carry no
 * type marks. Requests and replies both end in a tail of flagged values, handled by one shared
 * pair of helpers. The serving side goes through DecodeRequest, Dispatch and EncodeReply, the
 * calling side through EncodeRequest and DecodeReply.
 */
#include "CoreWire.h"

#include "LocalRpc.h"

using Platform::CWireReader;
using Platform::CWireWriter;
using namespace Mirentol32Core;

namespace CoreWire
{
namespace
{
struct MethodEntry
{
    const char* name;
    // Initialised in the order ints, numbers, text, append, outs: {3, 4, false, false, true}
    // stands for three ints, four doubles and the out-values.
    Shape shape;
};

// Indexed by dispatch id.
const MethodEntry kMethods[] = {
    {"?", {}},
    {"SetInputVariable", {0, 0, true, false, false}},
    {"GetResultVariable", {1, 0, true, false, false}},
    {"UpdateDatabase", {}},
    {"CalculateRaw", {}},
    {"ConvertToCustom", {}},
    {"RoundResults", {}},
    {"GetActiveCalculationsCount", {}},
    {"ClearResults", {}},
    {"GetDatabaseStatus", {}},
    {"ApplyMaxDeviation", {}},
    {"InitCalculation", {}},
    {"CalculateSingleFlow", {1, 1, false, false, false}},
    {"CalculateSingleDevice", {1, 0, false, true, false}},
    {"FilterResults", {0, 0, true, false, false}},
    {"PerformCalculation", {0, 0, true, false, false}},
    {"CheckScaleLength", {1, 2, false, false, true}},
    {"CheckScaleLength2", {3, 4, false, false, true}},
};
// The highest valid id, not the row count: 18 rows less the placeholder in row 0 give 17.
constexpr int kMethodCount = static_cast<int>(sizeof kMethods / sizeof kMethods[0]) - 1;

// Appends the flagged values in a fixed order. Flags 0x05, for example, give "var" followed
// directly by the four bytes of the error code.
void WriteTail(CWireWriter& writer, uint8_t flags, const CVariant& var, double scaleLength, int32_t errorCode,
               int32_t warningCode)
{
    if (flags & HasVar)
        writer.Value(var);
    if (flags & HasScaleLength)
        writer.F64(scaleLength);
    if (flags & HasErrorCode)
        writer.I32(errorCode);
    if (flags & HasWarningCode)
        writer.I32(warningCode);
}

// Mirror of WriteTail, so the order of the two must change together. A value whose flag is clear
// keeps what the caller had in it. It has to be the last read of a frame, since it also demands
// that no byte is left.
bool ReadTail(CWireReader& reader, uint8_t flags, CVariant& var, double& scaleLength, int32_t& errorCode,
              int32_t& warningCode)
{
    if ((flags & HasVar) && !reader.Value(var))
        return false;
    if ((flags & HasScaleLength) && !reader.F64(scaleLength))
        return false;
    if ((flags & HasErrorCode) && !reader.I32(errorCode))
        return false;
    if ((flags & HasWarningCode) && !reader.I32(warningCode))
        return false;
    return reader.AtEnd();
}
} // namespace

bool MethodShape(int dispid, Shape& shape)
{
    // Id 0 is refused although the table has a row for it; on refusal the caller's shape stays
    // untouched.
    if (dispid < 1 || dispid > kMethodCount)
        return false;
    shape = kMethods[dispid].shape;
    return true;
}

const char* MethodName(int dispid) { return dispid >= 1 && dispid <= kMethodCount ? kMethods[dispid].name : "?"; }

std::string EncodeRequest(const Request& request)
{
    Shape shape;
    MethodShape(request.dispid, shape);
    CWireWriter writer;
    writer.U8(static_cast<uint8_t>(request.dispid));
    // Methods without out-values keep just the "var" bit, because DecodeRequest refuses the others
    // for them: flags 0x0F go out as 0x01 for CalculateRaw.
    const uint8_t flags = shape.outs ? request.flags : (request.flags & HasVar);
    writer.U8(flags);
    for (int i = 0; i < shape.ints; ++i)
        writer.I32(request.ints[i]);
    for (int i = 0; i < shape.numbers; ++i)
        writer.F64(request.numbers[i]);
    if (shape.text)
        writer.Text(request.text);
    if (shape.append)
        writer.U8(request.append ? 1 : 0);
    WriteTail(writer, flags, request.var, request.scaleLength, request.errorCode, request.warningCode);
    return std::move(writer.Data());
}

bool DecodeRequest(std::string_view payload, Request& request, std::string& why)
{
    CWireReader reader(payload);
    uint8_t dispid = 0;
    uint8_t flags = 0;
    Shape shape;
    if (!reader.U8(dispid) || !reader.U8(flags))
    {
        why = "request shorter than its header";
        return false;
    }
    // The id is resolved before the flags are judged, since the shape decides which flags are
    // allowed.
    if (!MethodShape(dispid, shape))
    {
        why = "unknown method " + std::to_string(dispid);
        return false;
    }
    // A bit such as 0x10 is refused for every method; 0x02 passes for CheckScaleLength but is
    // refused for UpdateDatabase, which has no out-values.
    if ((flags & ~AllFlags) != 0 || (!shape.outs && (flags & ~HasVar) != 0))
    {
        why = "flags " + std::to_string(flags) + " not allowed for " + MethodName(dispid);
        return false;
    }
    // Parameters are collected in a local request and moved out at the very end, so a refused
    // frame leaves the caller's request as it was.
    Request decoded;
    decoded.dispid = dispid;
    decoded.flags = flags;
    for (int i = 0; i < shape.ints; ++i)
        reader.I32(decoded.ints[i]);
    for (int i = 0; i < shape.numbers; ++i)
        reader.F64(decoded.numbers[i]);
    if (shape.text)
        reader.Text(decoded.text);
    if (shape.append)
    {
        uint8_t append = 0;
        if (reader.U8(append) && append > 1)
        {
            why = "boolean parameter other than 0 or 1";
            return false;
        }
        decoded.append = append == 1;
    }
    if (!ReadTail(reader, flags, decoded.var, decoded.scaleLength, decoded.errorCode, decoded.warningCode))
    {
        // A reader that is still good has read everything it was asked for, so the cause is
        // surplus bytes; otherwise one of the reads failed.
        why = std::string(reader.Ok() ? "bytes left over after the parameters of " : "truncated or invalid parameters of ") +
              MethodName(dispid);
        return false;
    }
    request = std::move(decoded);
    return true;
}

std::string EncodeReply(const Reply& reply)
{
    CWireWriter writer;
    writer.I32(reply.hr);
    writer.U8(reply.flags);
    WriteTail(writer, reply.flags, reply.var, reply.scaleLength, reply.errorCode, reply.warningCode);
    return std::move(writer.Data());
}

// The flags must equal the ones sent, as the caller has places only for the values it asked for.
// The reply is assigned after the whole payload has been read, so a refused one changes nothing.
bool DecodeReply(std::string_view payload, uint8_t requestFlags, Reply& reply)
{
    CWireReader reader(payload);
    Reply decoded;
    if (!reader.I32(decoded.hr) || !reader.U8(decoded.flags) || decoded.flags != requestFlags)
        return false;
    if (!ReadTail(reader, decoded.flags, decoded.var, decoded.scaleLength, decoded.errorCode, decoded.warningCode))
        return false;
    reply = std::move(decoded);
    return true;
}

// The request doubles as storage for the in/out values: the object writes into it through
// pointers, and the results then go into the reply. If the object throws, they are still in the
// request, and HandleFrame builds its error reply from there.
void Dispatch(IMirentol32_CoreBase& object, Request& request, Reply& reply)
{
    reply.flags = request.flags;
    CVariant* var = (request.flags & HasVar) ? &request.var : nullptr;
    double* scaleLength = (request.flags & HasScaleLength) ? &request.scaleLength : nullptr;
    int* errorCode = (request.flags & HasErrorCode) ? &request.errorCode : nullptr;
    int* warningCode = (request.flags & HasWarningCode) ? &request.warningCode : nullptr;
    const int32_t* n = request.ints;
    const double* x = request.numbers;
    // Stands when no case matches. The case constants must equal the row positions in kMethods,
    // because the same id chose the shape by which the parameters were read.
    HRESULT hr = E_NOTIMPL;
    switch (request.dispid)
    {
    case DISPID_SetInputVariable: hr = object.SetInputVariable(request.text, var); break;
    case DISPID_GetResultVariable: hr = object.GetResultVariable(n[0], request.text, var); break;
    case DISPID_UpdateDatabase: hr = object.UpdateDatabase(var); break;
    case DISPID_CalculateRaw: hr = object.CalculateRaw(var); break;
    case DISPID_ConvertToCustom: hr = object.ConvertToCustom(var); break;
    case DISPID_RoundResults: hr = object.RoundResults(var); break;
    case DISPID_GetActiveCalculationsCount: hr = object.GetActiveCalculationsCount(var); break;
    case DISPID_ClearResults: hr = object.ClearResults(var); break;
    case DISPID_GetDatabaseStatus: hr = object.GetDatabaseStatus(var); break;
    case DISPID_ApplyMaxDeviation: hr = object.ApplyMaxDeviation(var); break;
    case DISPID_InitCalculation: hr = object.InitCalculation(var); break;
    case DISPID_CalculateSingleFlow: hr = object.CalculateSingleFlow(n[0], x[0], var); break;
    case DISPID_CalculateSingleDevice: hr = object.CalculateSingleDevice(n[0], request.append, var); break;
    case DISPID_FilterResults: hr = object.FilterResults(request.text, var); break;
    case DISPID_PerformCalculation: hr = object.PerformCalculation(request.text, var); break;
    case DISPID_CheckScaleLength:
        hr = object.CheckScaleLength(n[0], x[0], x[1], scaleLength, errorCode, warningCode, var);
        break;
    case DISPID_CheckScaleLength2:
        hr = object.CheckScaleLength2(n[0], n[1], n[2], x[0], x[1], x[2], x[3], scaleLength, errorCode, warningCode, var);
        break;
    default: break;
    }
    reply.hr = hr;
    // The values are handed back for a failed HRESULT too; EncodeReply then picks the flagged
    // ones.
    reply.var = std::move(request.var);
    reply.scaleLength = request.scaleLength;
    reply.errorCode = request.errorCode;
    reply.warningCode = request.warningCode;
}
} // namespace CoreWire
