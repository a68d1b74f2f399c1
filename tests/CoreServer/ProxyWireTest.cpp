// The wire form of the core's calls and values: what the proxy sends is what the stub decodes, and
// the decoder refuses everything else.
#include "CoreWire.h"
#include "LocalRpc.h"
#include "Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Mirentol32Core;

// Checks the byte form of what travels between the two sides of a core call, layer by layer:
// single values, the requests and replies that contain them, the frames around those, and the
// hello. Each layer is encoded, decoded and compared, then decoded again from cut, extended or
// altered bytes, which has to fail. A value's decoder takes a view and moves it past the bytes it
// used, but only on success.
TEST(ProxyWire, ValuesKeepTypeAndContentAndMalformedOnesAreRefused)
{
    const CVariant values[] = {CVariant(),
                               CVariant(true),
                               CVariant(false),
                               CVariant(int32_t{-7}),
                               CVariant(std::numeric_limits<int32_t>::min()),
                               CVariant(0.1),
                               CVariant(-std::numeric_limits<double>::infinity()),
                               CVariant("Wasser \xc3\xa4"),
                               CVariant(std::string("a\0b", 3)),
                               CVariant(std::vector<uint8_t>{0, 1, 255})};
    for (const CVariant& value : values)
    {
        std::string wire;
        value.Serialize(wire);
        std::string_view view(wire);
        // Starts with another type and content, so that a decoder that leaves something of the old
        // value is noticed.
        CVariant back(QStringLiteral("old"));
        ASSERT_TRUE(back.Deserialize(view));
        EXPECT_EQ(back, value);
        EXPECT_TRUE(view.empty());
        // Every shorter prefix, the empty one included, has to fail and leave both the target and
        // the view as they were; a caller can therefore try again with the same view.
        for (size_t cut = 0; cut < wire.size(); ++cut)
        {
            std::string_view partial(wire.data(), cut);
            CVariant untouched(1);
            EXPECT_FALSE(untouched.Deserialize(partial)) << "cut at " << cut;
            EXPECT_EQ(untouched, CVariant(1));
            EXPECT_EQ(partial.size(), cut) << "nothing consumed";
        }
    }
    // The wire form is little-endian, whatever the machine: other builds of the peers read it.
    const std::pair<CVariant, std::string> pinned[] = {
        {CVariant(int32_t{0x01020304}), std::string("\x02\x04\x03\x02\x01", 5)},
        {CVariant(1.0), std::string("\x03\x00\x00\x00\x00\x00\x00\xf0\x3f", 9)},
        {CVariant("ab"), std::string("\x04\x02\x00\x00\x00" "ab", 7)},
    };
    // The first byte is the type: 2 for a 32-bit integer, 3 for a double, 4 for text. Text then
    // has a four-byte length, lowest byte first, so "ab" starts with 04 02 00 00 00. The double
    // 1.0 is 3FF0000000000000 in hex and therefore ends in F0 3F.
    for (const auto& [value, bytes] : pinned)
    {
        std::string wire;
        value.Serialize(wire);
        EXPECT_EQ(wire, bytes);
    }
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the last escape.
    EXPECT_EQ(Platform::MakeFrame("abc"), std::string("\x03\x00\x00\x00" "abc", 7));

    // Not a number is unequal to itself, so this value cannot go through the comparison in the
    // loop above.
    std::string nan;
    CVariant(std::nan("")).Serialize(nan);
    std::string_view nanView(nan);
    CVariant nanBack;
    ASSERT_TRUE(nanBack.Deserialize(nanView));
    EXPECT_TRUE(std::isnan(nanBack.GetDouble()));

    // An unknown type 6, a boolean with the value 2, and a text that announces 5 bytes but has
    // only 2.
    const std::string refused[] = {std::string("\x06", 1), std::string("\x01\x02", 2), std::string("\x04\x05\x00\x00\x00" "ab", 7)};
    for (const std::string& wire : refused)
    {
        std::string_view view(wire);
        CVariant value;
        EXPECT_FALSE(value.Deserialize(view));
    }
    std::string longText;
    CVariant(std::string(100, 'x')).Serialize(longText);
    std::string_view view(longText);
    CVariant value;
    // The text has 100 characters and the limit is 99; the bytes themselves are complete, so only
    // the limit can refuse them.
    EXPECT_FALSE(value.Deserialize(view, 99)) << "longer than allowed";
}

TEST(ProxyWire, EveryMethodsRequestAndReplyDecodeAsEncoded)
{
    // Relies on the method numbers being consecutive; MethodShape tells for each one which
    // arguments it has, and only those are filled.
    for (int dispid = DISPID_SetInputVariable; dispid <= DISPID_CheckScaleLength2; ++dispid)
    {
        SCOPED_TRACE(CoreWire::MethodName(dispid));
        CoreWire::Shape shape;
        ASSERT_TRUE(CoreWire::MethodShape(dispid, shape));
        CoreWire::Request request;
        request.dispid = dispid;
        // The out-value flags may be set only for methods that have out-values; the decoder
        // refuses them elsewhere.
        request.flags = CoreWire::HasVar | (shape.outs ? CoreWire::HasScaleLength | CoreWire::HasWarningCode : 0);
        request.text = shape.text ? "DeviceName" : "";
        // Fills only the slots that the method uses, with -3, -2 and so on. The comparison below
        // covers all slots, so a value decoded into the wrong one is noticed, as is one in a slot
        // that should have kept its default.
        for (int i = 0; i < shape.ints; ++i)
            request.ints[i] = -3 + i;
        for (int i = 0; i < shape.numbers; ++i)
            request.numbers[i] = 1.5 * (i + 1);
        request.append = shape.append;
        request.var = CVariant(42.0);
        request.scaleLength = shape.outs ? 7.25 : 0.0;
        request.warningCode = shape.outs ? 9 : 0;

        CoreWire::Request decoded;
        std::string why;
        const std::string wire = CoreWire::EncodeRequest(request);
        ASSERT_TRUE(CoreWire::DecodeRequest(wire, decoded, why)) << why;
        EXPECT_EQ(decoded.dispid, dispid);
        EXPECT_EQ(decoded.flags, request.flags);
        EXPECT_EQ(decoded.text, request.text);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(decoded.ints[i], request.ints[i]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(decoded.numbers[i], request.numbers[i]);
        EXPECT_EQ(decoded.append, request.append);
        EXPECT_EQ(decoded.var, request.var);
        EXPECT_EQ(decoded.scaleLength, request.scaleLength);
        EXPECT_EQ(decoded.warningCode, request.warningCode);
        for (size_t cut = 0; cut < wire.size(); ++cut)
            EXPECT_FALSE(CoreWire::DecodeRequest(std::string_view(wire.data(), cut), decoded, why)) << "cut at " << cut;
        // Bytes after a complete request are refused too, so a request has exactly one valid
        // length.
        EXPECT_FALSE(CoreWire::DecodeRequest(wire + '\0', decoded, why)) << "bytes left over";

        CoreWire::Reply reply;
        reply.hr = E_INVALIDARG;
        reply.flags = request.flags;
        reply.var = CVariant("answer");
        reply.scaleLength = request.scaleLength;
        CoreWire::Reply back;
        ASSERT_TRUE(CoreWire::DecodeReply(CoreWire::EncodeReply(reply), request.flags, back));
        EXPECT_EQ(back.hr, E_INVALIDARG);
        EXPECT_EQ(back.var, reply.var);
        // The reply carries the request's flags, and decoding it against flags 0 has to fail
        // although its bytes are in order.
        EXPECT_FALSE(CoreWire::DecodeReply(CoreWire::EncodeReply(reply), 0, back)) << "a reply must match its request";
    }
}

TEST(ProxyWire, DecoderRefusesWhatNoProxySends)
{
    // A request starts with the method number and the flags, followed by the arguments. "boolean
    // 2" is method 13 with flags 0, the integer 1 and then a 2 where only 0 or 1 may stand. The
    // text case announces 255 bytes and brings one.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", std::string()},
        {"method 0", std::string("\x00\x00", 2)},
        {"method 18", std::string("\x12\x00", 2)},
        {"unknown flag bit", std::string("\x03\x10", 2)},
        {"out-values for a method without them", std::string("\x03\x02", 2)},
        {"boolean 2", std::string("\x0d\x00\x01\x00\x00\x00\x02", 7)},
        {"text longer than the request", std::string("\x01\x00\xff\x00\x00\x00x", 7)},
        {"unknown value type in var", std::string("\x03\x01\x09", 3)},
    };
    for (const auto& [what, wire] : cases)
    {
        CoreWire::Request request;
        std::string why;
        EXPECT_FALSE(CoreWire::DecodeRequest(wire, request, why)) << what;
        // A refusal has to come with a reason.
        EXPECT_FALSE(why.empty()) << what;
    }
}

TEST(ProxyWire, FramesAreCutAtTheirLengthAndOversizedOnesAnnounced)
{
    // The last frame is six bytes long, four of length and two of payload; cutting it to five
    // leaves its header and the "d".
    std::string buffer = Platform::MakeFrame("abc") + Platform::MakeFrame("") + Platform::MakeFrame("de").substr(0, 5);
    std::string payload;
    ASSERT_EQ(Platform::TakeFrame(buffer, payload), Platform::FrameStatus::Complete);
    EXPECT_EQ(payload, "abc");
    ASSERT_EQ(Platform::TakeFrame(buffer, payload), Platform::FrameStatus::Complete);
    // A frame of length 0 is complete with an empty payload and must not be taken for one that is
    // still pending.
    EXPECT_EQ(payload, "");
    // A pending frame stays in the buffer untouched; the "e" added next completes it.
    EXPECT_EQ(Platform::TakeFrame(buffer, payload), Platform::FrameStatus::Pending);
    buffer += "e";
    ASSERT_EQ(Platform::TakeFrame(buffer, payload), Platform::FrameStatus::Complete);
    EXPECT_EQ(payload, "de");
    EXPECT_TRUE(buffer.empty());

    const uint32_t tooLong = Platform::LocalRpc::MaxFrameSize + 1;
    std::string header;
    for (int i = 0; i < 4; ++i)
        header.push_back(static_cast<char>((tooLong >> (8 * i)) & 0xFF));
    // The four length bytes are enough for this answer, so a receiver need not collect the payload
    // of a frame it will refuse.
    EXPECT_EQ(Platform::TakeFrame(header, payload), Platform::FrameStatus::Oversized);

    Platform::LocalRpcHello hello{QStringLiteral("{A}"), QStringLiteral("{B}")};
    Platform::LocalRpcHello back;
    const std::string wire = hello.Encode();
    ASSERT_TRUE(back.Decode(wire));
    EXPECT_EQ(back.clsid, hello.clsid);
    EXPECT_EQ(back.iid, hello.iid);
    EXPECT_FALSE(back.Decode(wire + "x"));
    std::string otherVersion = wire;
    // Changes a single byte to give the hello another version; the rest stays valid, so the
    // refusal can only come from that byte.
    otherVersion[4] = 2;
    EXPECT_FALSE(back.Decode(otherVersion));
}
