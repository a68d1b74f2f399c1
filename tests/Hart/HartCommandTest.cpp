// HART command definitions: codecs, field access with suffixes, text forms, request and response
// transfer, copying and merging.
#include "HartCommand.h"
#include "HartConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Tests the HART codecs on fixed byte vectors and then CHartCommand, which lays named fields over
// one value area. Most command tests build a definition with the two helpers here, fill it through
// typed setters, texts or a parsed response, and read it back through a different path, so that a
// setter and a getter with the same mistake cannot hide each other. The expected bytes are written
// out by hand for the same reason. Later tests copy and merge whole commands and look up the
// device type in several field layouts.
HartCommandField Field(const char* name, BYTE type, int size = 0, bool request = false, bool response = true)
{
    HartCommandField f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    // A size of 0 selects the default of the type. The cast to BYTE limits a field to 255 bytes,
    // which is why a test that needs more padding uses two fields.
    f.size = static_cast<BYTE>(size ? size : HartFieldDefaultSize(type));
    f.isinrequest = request;
    f.isinresponse = response;
    return f;
}

CHartCommand Command(int number, std::vector<HartCommandField> fields)
{
    CHartCommand c;
    c.number = static_cast<WORD>(number);
    c.SetFields(std::move(fields));
    return c;
}

// Copies the bytes into a vector so that EXPECT_EQ compares length and content together and prints
// both on a mismatch. The pointer must be valid for n bytes.
std::vector<BYTE> Bytes(const BYTE* p, int n) { return std::vector<BYTE>(p, p + n); }
} // namespace

// The three bytes are the upper three of the IEEE 754 single: sign, eight exponent bits and
// fifteen mantissa bits, with the exponent moved to a byte of its own. 100 is 1.5625 * 2^6, so the
// exponent byte is 127 + 6 = 0x85 and the fraction 0.5625 gives 0x48. The sign is the top bit of
// the second byte: -0.75 has 0x80 | 0x40 = 0xC0 there.
TEST(HartCodecs, Float24Vectors)
{
    struct Case
    {
        float value;
        BYTE b0, b1, b2;
    } cases[] = {{1.0f, 0x7F, 0x00, 0x00},  {-1.0f, 0x7F, 0x80, 0x00}, {-2.0f, 0x80, 0x80, 0x00},
                 {0.5f, 0x7E, 0x00, 0x00},  {100.0f, 0x85, 0x48, 0x00}, {-0.75f, 0x7E, 0xC0, 0x00}};
    for (const auto& c : cases)
    {
        BYTE b[3];
        FloatToFloat24(c.value, &b[0], &b[1], &b[2]);
        EXPECT_EQ(Bytes(b, 3), (std::vector<BYTE>{c.b0, c.b1, c.b2})) << c.value;
        // All values of the table fit fifteen mantissa bits, so the way back loses nothing.
        EXPECT_FLOAT_EQ(Float24ToFloat(c.b0, c.b1, c.b2), c.value);
    }
    // The lowest eight mantissa bits are dropped, not rounded.
    BYTE b[3];
    // The next float above 1 differs only in the lowest mantissa bit and therefore packs to the
    // same bytes as 1.
    FloatToFloat24(std::nextafter(1.0f, 2.0f), &b[0], &b[1], &b[2]);
    EXPECT_EQ(Bytes(b, 3), (std::vector<BYTE>{0x7F, 0x00, 0x00}));
}

// Four characters of six bits each share three bytes, so text is packed in groups of four.
TEST(HartCodecs, PackedAsciiVectors)
{
    BYTE out[3] = {};
    ASSERT_TRUE(PackAscii(QStringLiteral("    "), out, 3));
    // A space is 100000 in six bits; four of them in a row are 10000010 00001000 00100000.
    EXPECT_EQ(Bytes(out, 3), (std::vector<BYTE>{0x82, 0x08, 0x20}));
    const BYTE zeros[3] = {0, 0, 0};
    // Six zero bits stand for '@' and not for an end of text, so a zeroed buffer unpacks to
    // visible characters.
    EXPECT_EQ(UnpackAscii(zeros, 3), QStringLiteral("@@@@"));
    BYTE tag[6];
    ASSERT_TRUE(PackAscii(QStringLiteral("TAVORDX1"), tag, 6));
    EXPECT_EQ(UnpackAscii(tag, 6), QStringLiteral("TAVORDX1"));
    EXPECT_FALSE(PackAscii(QStringLiteral("FIVE!"), out, 3)) << "two groups do not fit three bytes";
}

TEST(HartCodecs, BitsInt24AndHex)
{
    BYTE b = 0;
    SetBit(7, &b, TRUE);
    SetBits(4, 6, &b, 5);
    // Bit 7 gives 0x80 and the value 5 in bits 4 to 6 gives 0x50. Bit positions count from 0 at
    // the low end and both ends of the range are included.
    EXPECT_EQ(b, 0xD0);
    EXPECT_EQ(GetBits(4, 6, b), 5);
    EXPECT_TRUE(IsBitSet(7, b));
    EXPECT_FALSE(IsBitSet(0, b));
    BYTE i24[3];
    Int24ToBytes(0x12345678, i24);
    // The top byte 0x12 does not fit and is dropped; the rest is stored high byte first.
    EXPECT_EQ(Bytes(i24, 3), (std::vector<BYTE>{0x34, 0x56, 0x78}));
    EXPECT_EQ(Int24FromBytes(i24), 0x345678u);
    const BYTE hex[3] = {0x0A, 0xFF, 0x00};
    EXPECT_EQ(FormatHex(hex, 3, ' '), QStringLiteral("0A FF 00"));
    // A separator of 0 means none at all, not a NUL character between the pairs.
    EXPECT_EQ(FormatHex(hex, 3, 0), QStringLiteral("0AFF00"));
}

// Every kind of state is made dirty first: the fields, a value, an error and two settings.
// Otherwise Reset could leave something behind unnoticed.
TEST(HartCommand, ResetDefaults)
{
    CHartCommand c = Command(48, {Field("A", HART_FIELD_INT8)});
    c.sendaftersuccess = 7;
    c.executeifpreviousfailed = FALSE;
    c.AddError(QStringLiteral("x"), TRUE);
    c.SetInt8(QStringLiteral("A"), 9);
    c.Reset();
    // Reset gives exactly the state of a new command.
    const CHartCommand fresh;
    // Compares the whole value area, because the field list is empty after Reset and the old value
    // 9 could no longer be found by name.
    EXPECT_EQ(std::memcmp(c.ValueArea(), fresh.ValueArea(), CHartCommand::ValueAreaSize), 0);
    EXPECT_EQ(c.number, fresh.number);
    EXPECT_EQ(c.minaccesslevel, fresh.minaccesslevel);
    EXPECT_EQ(c.m_stopRunOnFailure, fresh.m_stopRunOnFailure);
    EXPECT_EQ(c.extratimeout, fresh.extratimeout);
    EXPECT_EQ(c.extrawait, fresh.extrawait);
    EXPECT_EQ(c.m_checkAfterSuccess, fresh.m_checkAfterSuccess);
    EXPECT_EQ(c.m_mergeable, fresh.m_mergeable);
    // The defaults are also checked as numbers, since comparing with a new command alone would
    // accept any default.
    EXPECT_EQ(fresh.sendaftersuccess, -1);
    EXPECT_TRUE(fresh.executeifpreviousfailed);
    EXPECT_EQ(fresh.executionpriority, 100);
    EXPECT_EQ(c.sendaftersuccess, -1);
    EXPECT_TRUE(c.executeifpreviousfailed);
    EXPECT_EQ(c.executionpriority, 100);
    EXPECT_FALSE(c.HasError());
    EXPECT_TRUE(c.GetFields().empty());
    EXPECT_EQ(c.GetResponseLength(), 0);
}

// A command number above 255 is sent as two extra bytes in front of the fields: 523 is 0x020B, so
// the request starts with 02 0B. The lengths follow from the fields of each direction, and a
// dynamic field takes whatever a response has left over.
TEST(HartCommand, LengthsAndLayout)
{
    CHartCommand c = Command(523, {Field("Start", HART_FIELD_INT8, 0, true), Field("Count", HART_FIELD_INT8, 0, true),
                                   Field("Data", HART_FIELD_DYNAMIC)});
    EXPECT_EQ(c.GetRequestLength(), 4) << "two fields plus the extended number";
    EXPECT_EQ(c.GetResponseLength(), 2) << "DYNAMIC is not counted";
    EXPECT_TRUE(c.HasDynamicField());
    c.SetInt8(QStringLiteral("Start"), 0x05);
    c.SetInt8(QStringLiteral("Count"), 0x10);
    BYTE out[16];
    // Goes in as the capacity of the buffer and comes back as the number of bytes written.
    int length = 16;
    ASSERT_TRUE(c.BuildRequest(out, &length));
    EXPECT_EQ(Bytes(out, length), (std::vector<BYTE>{0x02, 0x0B, 0x05, 0x10}));
    // One byte less than the four that the request needs.
    int small = 3;
    EXPECT_FALSE(c.BuildRequest(out, &small));

    const BYTE response[] = {0x05, 0x10, 0xAA, 0xBB, 0xCC};
    // The two fixed fields take 05 and 10, which leaves three bytes for Data.
    ASSERT_TRUE(c.ParseResponse(response, 5));
    BYTE* data = nullptr;
    int size = 0;
    ASSERT_TRUE(c.GetBytes(QStringLiteral("Data"), &data, &size));
    EXPECT_EQ(Bytes(data, size), (std::vector<BYTE>{0xAA, 0xBB, 0xCC}));
    QString text;
    ASSERT_TRUE(c.GetValueText(QStringLiteral("Data"), text));
    EXPECT_EQ(text, QStringLiteral("aa bb cc"));
    EXPECT_FALSE(c.ParseResponse(response, 1)) << "shorter than the response length";
}

// A dynamic field has no length of its own, so the split of a response is clear only if there is
// one such field and it comes last.
TEST(HartCommand, DynamicRules)
{
    CHartCommand twoDynamic = Command(9, {Field("A", HART_FIELD_DYNAMIC), Field("B", HART_FIELD_DYNAMIC)});
    const BYTE data[] = {1, 2, 3};
    EXPECT_FALSE(twoDynamic.ParseResponse(data, 3));
    CHartCommand fieldAfter = Command(9, {Field("A", HART_FIELD_DYNAMIC), Field("B", HART_FIELD_INT8)});
    EXPECT_FALSE(fieldAfter.ParseResponse(data, 3));
    // A dynamic value never runs past the value area.
    CHartCommand big = Command(9, {Field("Pad", HART_FIELD_ASCII, 255), Field("Pad2", HART_FIELD_ASCII, 200),
                                   Field("D", HART_FIELD_DYNAMIC, 0, true, false)});
    std::vector<BYTE> lots(400, 0x42);
    // The two pads take 255 + 200 = 455 bytes. SetBytes still succeeds with 400 bytes but keeps
    // only as many as fit behind the pads.
    ASSERT_TRUE(big.SetBytes(QStringLiteral("D"), lots.data(), 400));
    BYTE* p;
    int size;
    ASSERT_TRUE(big.GetBytes(QStringLiteral("D"), &p, &size));
    EXPECT_EQ(size, CHartCommand::ValueAreaSize - 455);
}

// A suffix after the dot selects part of a field: a bit, a bit range, a byte or a bit range within
// a byte. The selected bits are shifted down, so 0x50 read through Bit4-6 gives 5.
TEST(HartCommand, SuffixSelections)
{
    CHartCommand c = Command(48, {Field("StatusByte 2", HART_FIELD_INT8), Field("Flags", HART_FIELD_INT8),
                                  Field("Word", HART_FIELD_INT16)});
    const BYTE response[] = {0x80, 0x50, 0x12, 0x34};
    ASSERT_TRUE(c.ParseResponse(response, 4));
    BYTE v = 0xFF;
    // The field name itself contains "Byte" and a digit, which must not be taken for a suffix.
    ASSERT_TRUE(c.GetInt8(QStringLiteral("StatusByte 2.Bit7"), &v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(c.GetInt8(QStringLiteral("StatusByte 2.Bit6"), &v));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(c.GetInt8(QStringLiteral("Flags.Bit4-6"), &v));
    EXPECT_EQ(v, 5);
    // Byte and bit parts combined, on a field of another type through the raw access.
    BYTE* data;
    int size;
    // Byte1 is the second byte in transfer order, 0x34, whose bits 4 and 5 are both set. The same
    // bits of 0x12 would give 1, so a mixed-up byte order would show.
    ASSERT_TRUE(c.GetFieldData(QStringLiteral("Word.Byte1Bit4-5"), &data, &size));
    EXPECT_EQ(size, 1);
    EXPECT_EQ(*data, 3);
    // Writing bits.
    ASSERT_TRUE(c.SetInt8(QStringLiteral("Flags.Bit0"), 1));
    ASSERT_TRUE(c.SetInt8(QStringLiteral("Flags.Bit4-6"), 2));
    ASSERT_TRUE(c.GetInt8(QStringLiteral("Flags"), &v));
    EXPECT_EQ(v, 0x21);
    // A byte suffix on a two-byte type makes the typed getter fail; the text is "?".
    WORD w;
    EXPECT_FALSE(c.GetInt16(QStringLiteral("Word.Byte0"), &w));
    QString text;
    // The text form still reports success here, so a caller cannot tell an unreadable value from
    // its return value, only from the "?".
    EXPECT_TRUE(c.GetValueText(QStringLiteral("Word.Byte0"), text));
    EXPECT_EQ(text, QStringLiteral("?"));
    EXPECT_FALSE(c.GetInt8(QStringLiteral("Flags.Bit8"), &v)) << "bits above 7 do not exist";
    EXPECT_FALSE(c.GetInt8(QStringLiteral("Missing"), &v));
}

// The field is declared as a two-byte type with a size of one byte. The typed getter refuses it
// instead of reading into the next value.
TEST(HartCommand, SizeMismatchFailsTypedGetter)
{
    CHartCommand c = Command(1, {Field("Odd", HART_FIELD_INT16, 1)});
    WORD w;
    EXPECT_FALSE(c.GetInt16(QStringLiteral("Odd"), &w));
    QString text;
    EXPECT_TRUE(c.GetValueText(QStringLiteral("Odd"), text));
    EXPECT_EQ(text, QStringLiteral("?"));
}

// Each field gets a value whose bytes differ where the order matters, so that a swapped field
// shows up in the 22 bytes of the request.
TEST(HartCommand, TypedRoundTripsAndByteOrder)
{
    CHartCommand c = Command(200, {Field("I16", HART_FIELD_INT16, 0, true), Field("R16", HART_FIELD_REV_INT16, 0, true),
                                   Field("I24", HART_FIELD_INT24, 0, true), Field("I32", HART_FIELD_INT32, 0, true),
                                   Field("R32", HART_FIELD_REV_INT32, 0, true), Field("F", HART_FIELD_IEEE754, 0, true),
                                   Field("F24", HART_FIELD_TAVORB_FLOAT, 0, true)});
    ASSERT_TRUE(c.SetInt16(QStringLiteral("I16"), 0x1234));
    ASSERT_TRUE(c.SetRevInt16(QStringLiteral("R16"), 0x1234));
    ASSERT_TRUE(c.SetInt24(QStringLiteral("I24"), 0xABCDEF));
    ASSERT_TRUE(c.SetInt32(QStringLiteral("I32"), -2));
    ASSERT_TRUE(c.SetRevInt32(QStringLiteral("R32"), 0x01020304));
    ASSERT_TRUE(c.SetFloat(QStringLiteral("F"), 1.0f));
    ASSERT_TRUE(c.SetFloat24(QStringLiteral("F24"), -0.75f));
    BYTE out[64];
    int n = 64;
    ASSERT_TRUE(c.BuildRequest(out, &n));
    // In field order: 12 34 and its reversed form 34 12, three bytes of the 24-bit value, -2 high
    // byte first, 01020304 reversed, 1.0 as 3F 80 00 00, and -0.75 in three bytes. Command 200
    // fits one byte, so no number stands in front.
    EXPECT_EQ(Bytes(out, n), (std::vector<BYTE>{0x12, 0x34, 0x34, 0x12, 0xAB, 0xCD, 0xEF, 0xFF, 0xFF, 0xFF, 0xFE, 0x04,
                                                0x03, 0x02, 0x01, 0x3F, 0x80, 0x00, 0x00, 0x7E, 0xC0, 0x00}));
    EXPECT_FALSE(c.SetInt8(QStringLiteral("I16"), 1)) << "a setter of another type fails";
    QString text;
    c.GetValueText(QStringLiteral("I32"), text);
    EXPECT_EQ(text, QStringLiteral("-2"));
    c.GetValueText(QStringLiteral("I24"), text);
    // 0xABCDEF has its top bit set and still reads as a positive number, so the 24-bit type is
    // unsigned.
    EXPECT_EQ(text, QStringLiteral("11259375"));
    c.GetValueText(QStringLiteral("F24"), text);
    EXPECT_EQ(text, QStringLiteral("-0.75"));
    // The getters read the same byte orders back.
    const std::vector<BYTE> response{0xFE, 0xDC, 0xDC, 0xFE, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x01,
                                     0x01, 0x00, 0x00, 0x80, 0xC0, 0x40, 0x00, 0x00, 0x80, 0x80, 0x00};
    ASSERT_TRUE(c.ParseResponse(response.data(), static_cast<int>(response.size())));
    WORD w = 0;
    ASSERT_TRUE(c.GetInt16(QStringLiteral("I16"), &w));
    EXPECT_EQ(w, 0xFEDC);
    ASSERT_TRUE(c.GetRevInt16(QStringLiteral("R16"), &w));
    EXPECT_EQ(w, 0xFEDC);
    int32_t i = 0;
    ASSERT_TRUE(c.GetInt32(QStringLiteral("I32"), &i));
    EXPECT_EQ(i, std::numeric_limits<int32_t>::min() + 1);
    ASSERT_TRUE(c.GetRevInt32(QStringLiteral("R32"), &i));
    EXPECT_EQ(i, std::numeric_limits<int32_t>::min() + 1);
    float f = 0;
    ASSERT_TRUE(c.GetFloat(QStringLiteral("F"), &f));
    EXPECT_EQ(f, -3.0f);
    ASSERT_TRUE(c.GetFloat24(QStringLiteral("F24"), &f));
    EXPECT_EQ(f, -2.0f);
}

TEST(HartCommand, TextsOfStringsAndDates)
{
    CHartCommand c = Command(18, {Field("Tag", HART_FIELD_PACKED_ASCII, 6, true), Field("Name", HART_FIELD_ASCII, 8, true),
                                  Field("Date", HART_FIELD_DATE, 0, true)});
    // Six bytes hold eight characters. The short text is filled up with spaces, which the getter
    // removes again.
    ASSERT_TRUE(c.SetPackedAscii(QStringLiteral("Tag"), QStringLiteral("AB")));
    BYTE* p;
    int size;
    ASSERT_TRUE(c.GetFieldData(QStringLiteral("Tag"), &p, &size));
    BYTE expected[6];
    PackAscii(QStringLiteral("AB      "), expected, 6);
    EXPECT_EQ(Bytes(p, size), Bytes(expected, 6));
    QString text;
    ASSERT_TRUE(c.GetPackedAscii(QStringLiteral("Tag"), text));
    EXPECT_EQ(text, QStringLiteral("AB"));

    // A text longer than the field is cut at its eight bytes and not refused.
    ASSERT_TRUE(c.SetString(QStringLiteral("Name"), QStringLiteral("TOO LONG NAME")));
    c.GetValueText(QStringLiteral("Name"), text);
    EXPECT_EQ(text, QStringLiteral("TOO LONG"));

    // Texts of eight and of ten characters are accepted, the one with nine is refused. "1.2.2005"
    // also has eight characters and yields month 0, so the parts are not found by looking for the
    // dots.
    struct DateCase
    {
        const char* text;
        bool ok;
        int day, month, year;
    } dates[] = {{"01.02.05", true, 1, 2, 2005},
                 {"01.02.2005", true, 1, 2, 2005},
                 {"1.2.2005", true, 1, 0, 2005},
                 {"01.02.200", false, 0, 0, 0}};
    for (const auto& d : dates)
    {
        // Puts a different date in first, so that a result left over from the previous case cannot
        // pass.
        c.SetDate(QStringLiteral("Date"), 9, 9, 1999);
        EXPECT_EQ(c.SetValueText(QStringLiteral("Date"), QString::fromLatin1(d.text)) != FALSE, d.ok) << d.text;
        if (!d.ok)
            continue;
        int day, month, year;
        ASSERT_TRUE(c.GetDate(QStringLiteral("Date"), &day, &month, &year));
        EXPECT_EQ(day, d.day) << d.text;
        EXPECT_EQ(month, d.month) << d.text;
        EXPECT_EQ(year, d.year) << d.text;
    }
    // The pointer leads into the command's own storage: the text set on the next line is visible
    // through it. The year is stored as its distance from 1900, so 2005 is 105.
    ASSERT_TRUE(c.GetFieldData(QStringLiteral("Date"), &p, &size));
    c.SetValueText(QStringLiteral("Date"), QStringLiteral("01.02.05"));
    EXPECT_EQ(p[2], 105);
    c.GetValueText(QStringLiteral("Date"), text);
    EXPECT_EQ(text, QStringLiteral("01.02.2005"));
}

TEST(HartCommand, ValueTextOfNumbers)
{
    CHartCommand c = Command(1, {Field("U", HART_FIELD_INT8, 0, true), Field("W", HART_FIELD_INT16, 0, true),
                                 Field("F", HART_FIELD_IEEE754, 0, true), Field("P", HART_FIELD_IEEE754, 0, true),
                                 Field("Raw", HART_FIELD_UNKNOWN, 2, true)});
    HartCommandField precise;
    ASSERT_TRUE(c.GetFieldInfo(QStringLiteral("P"), precise));
    std::vector<HartCommandField> fields = c.GetFields();
    // Index 3 is the field P. GetFields is used as a copy here, so the change takes effect only
    // through SetFields, which runs before any value is set.
    fields[3].floatprecision = 3;
    c.SetFields(fields);
    QString text;
    // 300 is 0x12C, and its low byte 0x2C is 44. Neither an overflow nor a text without digits
    // makes SetValueText fail.
    ASSERT_TRUE(c.SetValueText(QStringLiteral("U"), QStringLiteral("300")));
    c.GetValueText(QStringLiteral("U"), text);
    EXPECT_EQ(text, QStringLiteral("44")) << "the low byte is kept";
    ASSERT_TRUE(c.SetValueText(QStringLiteral("W"), QStringLiteral("abc")));
    c.GetValueText(QStringLiteral("W"), text);
    EXPECT_EQ(text, QStringLiteral("0"));
    ASSERT_TRUE(c.SetValueText(QStringLiteral("F"), QStringLiteral("12.3456")));
    c.GetValueText(QStringLiteral("F"), text);
    EXPECT_EQ(text, QStringLiteral("12.3456"));
    ASSERT_TRUE(c.SetValueText(QStringLiteral("P"), QStringLiteral("12.3456")));
    c.GetValueText(QStringLiteral("P"), text);
    // The precision counts significant digits, not decimals: three digits of 12.3456 are 12.3.
    EXPECT_EQ(text, QStringLiteral("12.3"));
    // A field of unknown type has no text form, so both directions fail instead of giving a "?".
    EXPECT_FALSE(c.SetValueText(QStringLiteral("Raw"), QStringLiteral("1")));
    EXPECT_FALSE(c.GetValueText(QStringLiteral("Raw"), text));
}

TEST(HartCommand, DumpHidesPasswords)
{
    CHartCommand c = Command(166, {Field("Protection Level", HART_FIELD_INT8, 0, true), Field("Password", HART_FIELD_INT32, 0, true)});
    c.description = QStringLiteral("Protect");
    c.SetInt32(QStringLiteral("Password"), 1234);
    // Empty even with all three switches on: neither the description nor the harmless level field
    // is written.
    EXPECT_TRUE(c.Dump(TRUE, TRUE, TRUE).isEmpty());
    CHartCommand open = Command(1, {Field("PV Unit Code", HART_FIELD_INT8), Field("Raw", HART_FIELD_UNKNOWN, 1)});
    open.description = QStringLiteral("Read PV");
    // A field without a text form appears as its bare name in brackets, the others as quoted name
    // and value. The double spaces belong to the format.
    EXPECT_EQ(open.Dump(TRUE, FALSE, TRUE), QStringLiteral("Read PV:  'PV Unit Code'=0  [Raw]  "));
    EXPECT_EQ(open.Dump(FALSE, TRUE, FALSE), QString());
}

// Sets values that differ from those of a new command, so a member left out of the copy shows.
// Nothing compares the two objects as a whole, so a new member needs its own pair of lines here.
TEST(HartCommand, CopyKeepsEverything)
{
    CHartCommand c = Command(155, {Field("Serial", HART_FIELD_INT32, 0, true)});
    c.description = QStringLiteral("Write");
    c.minaccesslevel = 2;
    c.SetInsertBytes(QByteArray("\xE0\xFE", 2));
    c.SetResponse(16, {HART_RESPONSE_ERROR, QStringLiteral("Access Restricted")});
    c.SetInt32(QStringLiteral("Serial"), 77);
    c.AddError(QStringLiteral("a"), FALSE);
    c.AddError(QStringLiteral("b"), TRUE);
    c.m_mergeable = 1;
    c.sendaftersuccess = 3;
    c.updateidfield = QStringLiteral("Serial");
    CHartCommand copy(c);
    EXPECT_EQ(copy.description, c.description);
    EXPECT_EQ(copy.minaccesslevel, 2);
    EXPECT_EQ(copy.GetInsertBytes(), c.GetInsertBytes());
    EXPECT_EQ(copy.GetResponses().at(16).text, QStringLiteral("Access Restricted"));
    EXPECT_EQ(copy.GetErrorText(), QStringLiteral("a; b"));
    EXPECT_TRUE(copy.HasError());
    EXPECT_EQ(copy.m_mergeable, 1);
    EXPECT_EQ(copy.sendaftersuccess, 3);
    EXPECT_EQ(copy.updateidfield, QStringLiteral("Serial"));
    // The field list was copied too: one 32-bit field in the request.
    EXPECT_EQ(copy.GetRequestLength(), 4);
    int32_t v;
    ASSERT_TRUE(copy.GetInt32(QStringLiteral("Serial"), &v));
    EXPECT_EQ(v, 77);
}

TEST(HartCommand, CopyFieldValuesMergesAndRefusesConflicts)
{
    // Each call gives a new command with the same fields and no values, as a merge needs two
    // commands of one layout.
    auto make = [] {
        return Command(53, {Field("PV Unit", HART_FIELD_INT8, 0, true), Field("Variable Code", HART_FIELD_INT8, 0, true),
                            Field("Echo", HART_FIELD_INT8)});
    };
    CHartCommand a = make(), b = make();
    a.SetInt8(QStringLiteral("PV Unit"), 7);
    b.SetInt8(QStringLiteral("Variable Code"), 2);
    // Each side has set a different field, so both values can live in one command: 7 from a and 2
    // from b.
    ASSERT_TRUE(a.CopyFieldValues(&b, TRUE, TRUE, TRUE));
    BYTE v;
    a.GetInt8(QStringLiteral("Variable Code"), &v);
    EXPECT_EQ(v, 2);
    CHartCommand c = make();
    c.SetInt8(QStringLiteral("PV Unit"), 9);
    // By now a holds unit 7 and c wants 9. One request cannot carry both, so the merge reports
    // failure.
    EXPECT_FALSE(a.CopyFieldValues(&c, TRUE, TRUE, TRUE)) << "both set PV Unit";
    a.GetInt8(QStringLiteral("PV Unit"), &v);
    EXPECT_EQ(v, 7) << "the conflicting field stays";
    EXPECT_FALSE(a.CopyFieldValues(nullptr, FALSE, FALSE, FALSE));
}

TEST(HartCommand, CopyFieldValuesKeepsTheBytesOfAValueBeyondTheTablesPrecision)
{
    // A merged read hands its answer back to every page's copy: 1234.567 must not come back as
    // the 1234.6 of five digits.
    auto make = [] {
        HartCommandField range = Field("Upper Flow Range", HART_FIELD_IEEE754);
        range.floatprecision = 5;
        return Command(203, {range, Field("Flow Unit Code", HART_FIELD_INT8)});
    };
    // Five digits would turn the second value into 0.012346, so both values would change if the
    // copy went through text.
    for (float value : {1234.567f, 0.0123456f})
    {
        CHartCommand answer = make(), copy = make();
        answer.SetFloat(QStringLiteral("Upper Flow Range"), value, FALSE);
        ASSERT_TRUE(copy.CopyFieldValues(&answer, FALSE, FALSE, FALSE));
        float copied = 0;
        ASSERT_TRUE(copy.GetFloat(QStringLiteral("Upper Flow Range"), &copied));
        // Compares exactly on purpose; a tolerant comparison could accept a value that had lost
        // its last bits.
        EXPECT_EQ(copied, value);
    }
}

// The same four bytes are read through three field layouts. In the first the type is a byte of its
// own, 0xBE. In the second 45 BE is one number, 17854, whose low byte is the type. The third has
// neither field, so no type is found.
TEST(HartCommand, DeviceTypeOfBothIdentityLayouts)
{
    // Answers of command 0 as the HART 5 layout and the layout with an expanded type give them.
    const BYTE answer[] = {0xFE, 0x45, 0xBE, 0x05};
    struct Case
    {
        const char* layout;
        std::vector<HartCommandField> fields;
        bool found;
        BYTE type;
    } cases[] = {
        {"manufacturer and type bytes",
         {Field("Expansion Code", HART_FIELD_INT8), Field("Manufacturer ID", HART_FIELD_INT8),
          Field("Device Type", HART_FIELD_INT8), Field("Number Request Preambles", HART_FIELD_INT8)},
         true, 0xBE},
        {"expanded type 17854",
         {Field("Expansion Code", HART_FIELD_INT8), Field("Expanded Device Type", HART_FIELD_INT16),
          Field("Number Request Preambles", HART_FIELD_INT8)},
         true, 0xBE},
        {"neither", {Field("Expansion Code", HART_FIELD_INT8), Field("Flags", HART_FIELD_INT24)}, false, 0},
    };
    for (auto& k : cases)
    {
        CHartCommand c = Command(0, k.fields);
        // Each layout adds up to four bytes, so the whole answer is used every time.
        ASSERT_TRUE(c.ParseResponse(answer, c.GetResponseLength())) << k.layout;
        BYTE type = 0;
        EXPECT_EQ(c.GetDeviceType(&type) != FALSE, k.found) << k.layout;
        if (k.found)
        {
            EXPECT_EQ(type, k.type) << k.layout;
        }
    }
}
