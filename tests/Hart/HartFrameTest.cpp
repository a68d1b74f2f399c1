// Request frames, response frame verification and status evaluation, without a port.
#include "HartCommunication.h"
#include "HartDriver.h"
#include "HartSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Builds HART requests with a CHartDriver and compares them byte by byte, then feeds the same
// driver made-up answers and checks which it accepts and what status texts it derives. SetUp loads
// two command tables and gives the port a device address. Frame looks a command up and returns
// what BuildFrame left in the transmit buffer. Response assembles an answer, and Parse copies it
// into the receive buffer for ParseFrame, which returns the number of data bytes or a negative
// value. EvaluateResponse judges the answer parsed last, so a Parse has to come before it.
class HartFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.LoadDriverDataFromText(CHartSimulator::TableDocument(1545), QStringLiteral("en"), FALSE));
        ASSERT_TRUE(driver.LoadDriverDataFromText(CHartSimulator::TableDocument(1546), QStringLiteral("en"), TRUE));
        const BYTE address[5] = {0x26, 0x07, 0x01, 0x02, 0x03};
        std::memcpy(port.m_longAddress, address, 5);
    }

    std::vector<BYTE> Frame(int number, BYTE first = 0, BYTE second = 0, bool shortFrame = false)
    {
        CHartCommand c;
        EXPECT_TRUE(driver.GetCommand(number, c));
        // Only command 523 uses first and second; for other numbers they have no effect.
        if (number == 523)
        {
            c.SetInt8(QStringLiteral("Starting Status Map Index"), first);
            c.SetInt8(QStringLiteral("Number of Entries"), second);
        }
        // The -1 leaves the address to the port: with m_pollingAddress 0x03 a short frame carries
        // 0x80 | 0x03 = 0x83.
        const int n = driver.BuildFrame(&c, shortFrame, -1);
        return std::vector<BYTE>(driver.TransmitBuffer(), driver.TransmitBuffer() + n);
    }

    // Puts a received byte sequence into the driver and verifies it.
    int Parse(int number, const std::vector<BYTE>& bytes)
    {
        // ParseFrame moves the data to the start of this buffer, so each call needs a fresh copy.
        // Bytes of a longer earlier answer stay behind the new ones; only the length passed on
        // marks the end.
        std::copy(bytes.begin(), bytes.end(), driver.ReceiveBuffer());
        return driver.ParseFrame(number, static_cast<int>(bytes.size()));
    }

    // With five preambles a long frame has its start byte at index 5, the address at 6 to 10, the
    // command at 11, the count at 12, the status at 13 and 14 and the body from 15. The tests
    // patch frames by these indexes.
    static std::vector<BYTE> Response(int commandByte, std::vector<BYTE> body, bool longFrame = true, BYTE status0 = 0,
                                      BYTE status1 = 0, int preambles = 5)
    {
        std::vector<BYTE> frame(preambles, 0xFF);
        const size_t start = frame.size();
        frame.push_back(longFrame ? 0x86 : 0x06);
        if (longFrame)
            frame.insert(frame.end(), {0xA6, 0x07, 0x01, 0x02, 0x03});
        else
            frame.push_back(0x80);
        frame.push_back(static_cast<BYTE>(commandByte));
        // The count includes the two status bytes: a body of 19 gives 21. It must fit one byte, so
        // a body can have at most 253 bytes.
        frame.push_back(static_cast<BYTE>(body.size() + 2));
        frame.push_back(status0);
        frame.push_back(status1);
        frame.insert(frame.end(), body.begin(), body.end());
        BYTE sum = 0;
        // The checksum is the XOR from the start byte on, without the preambles.
        for (size_t i = start; i < frame.size(); ++i)
            sum ^= frame[i];
        frame.push_back(sum);
        return frame;
    }

    // Declared before the driver, which gets its address: members are destroyed in reverse order,
    // so the port outlives the driver.
    CHartCommunication port;
    CHartDriver driver{&port, FALSE};
};
} // namespace

TEST_F(HartFrames, Command3LongFrame)
{
    port.m_isNT = 1;
    // The first address byte 0x26 goes out as 0xA6, with the primary master's bit 0x80. Checksum:
    // 0x82 ^ 0xA6 = 0x24, the other address bytes make it 0x23, command 3 makes it 0x20 and the
    // count 0 leaves it.
    EXPECT_EQ(Frame(3), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0xA6, 0x07, 0x01, 0x02, 0x03, 0x03, 0x00, 0x20}));
    port.m_isNT = 0;
    EXPECT_EQ(Frame(3), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0xA6, 0x07, 0x01, 0x02, 0x03, 0x03, 0x00, 0x20, 0xFF}))
        << "the driver that switches RTS sends one more byte";
    port.m_isPrimaryMaster = 0;
    port.m_burst = 1;
    port.m_isNT = 1;
    // Without the primary master's bit but with the burst bit 0x40, 0x26 becomes 0x66.
    EXPECT_EQ(Frame(3)[6], 0x66);
}

TEST_F(HartFrames, ExtendedCommand523)
{
    const std::vector<BYTE> frame = Frame(523, 0x05, 0x10);
    // 523 is 0x020B and does not fit the command byte: 31 goes there, and the number leads the
    // data. The count 4 is these two bytes plus the two fields.
    const std::vector<BYTE> tail(frame.begin() + 11, frame.end() - 1);
    EXPECT_EQ(tail, (std::vector<BYTE>{31, 4, 0x02, 0x0B, 0x05, 0x10}));
    BYTE sum = 0;
    for (size_t i = 5; i + 1 < frame.size(); ++i)
        sum ^= frame[i];
    EXPECT_EQ(frame.back(), sum);
}

TEST_F(HartFrames, ShortFrameAndPollingAddress)
{
    port.m_pollingAddress = 0x03;
    EXPECT_EQ(Frame(0, 0, 0, true), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x83, 0x00, 0x00, 0x81}));
    // Polling addresses are six bits: above 15 they must not fold onto another device's address.
    const struct
    {
        int address;
        BYTE addressByte; // 0: no frame
    } cases[] = {{0, 0x80}, {5, 0x85}, {15, 0x8F}, {16, 0x90}, {20, 0x94}, {63, 0xBF}, {64, 0}, {255, 0}};
    // Address 20 is 0x14 and gives 0x94; cut to four bits it would give 0x84, the byte of address
    // 4.
    for (const auto& k : cases)
    {
        CHartCommand c;
        driver.GetCommand(0, c);
        const int n = driver.BuildFrame(&c, TRUE, k.address);
        if (k.addressByte == 0)
        {
            EXPECT_EQ(n, 0) << k.address << " is no polling address";
            continue;
        }
        EXPECT_EQ(n, 10) << k.address;
        EXPECT_EQ(driver.TransmitBuffer()[6], k.addressByte) << k.address;
        // Command 0 and count 0 add nothing to the XOR, which leaves the start byte and the
        // address.
        EXPECT_EQ(driver.TransmitBuffer()[9], 0x02 ^ k.addressByte) << "checksum for " << k.address;
    }
    EXPECT_EQ(port.m_pollingAddress, 0x03) << "the port's own address stays";
    // The answer of the device at address 20 is its own, not that of the one at 4.
    CHartCommand one;
    driver.GetCommand(1, one);
    // The answer is held against the address of this request, 20, and not against the port's own
    // 3.
    ASSERT_EQ(driver.BuildFrame(&one, TRUE, 20), 10);
    EXPECT_EQ(Parse(1, Response(1, {0x20, 0x41, 0x20, 0x00, 0x00}, false)), -1) << "answer from address 0";
    ASSERT_EQ(driver.BuildFrame(&one, TRUE, 20), 10);
    std::vector<BYTE> at20 = Response(1, {0x20, 0x41, 0x20, 0x00, 0x00}, false);
    at20[6] = 0x94;
    // XOR takes the old address byte out of the checksum and puts the new one in, so the frame
    // stays valid.
    at20.back() ^= 0x80 ^ 0x94;
    EXPECT_EQ(Parse(1, at20), 5);
}

TEST_F(HartFrames, InsertBytesAndOversizedRequests)
{
    CHartCommand c;
    c.number = 200;
    c.SetInsertBytes(QByteArray("\xE0\xFE", 2));
    HartCommandField f;
    f.name = QStringLiteral("Data");
    f.type = HART_FIELD_DYNAMIC;
    f.isinrequest = TRUE;
    f.isinresponse = FALSE;
    c.AddField(f);
    const BYTE data[2] = {0x11, 0x22};
    c.SetBytes(QStringLiteral("Data"), data, 2);
    const int n = driver.BuildFrame(&c, FALSE, -1);
    const std::vector<BYTE> frame(driver.TransmitBuffer() + 11, driver.TransmitBuffer() + n - 1);
    // The inserted bytes stand between command and count and are not counted: the count is 2, for
    // the data alone.
    EXPECT_EQ(frame, (std::vector<BYTE>{200, 0xE0, 0xFE, 2, 0x11, 0x22}));
    // The byte count is one byte: a request of more than 255 data bytes cannot be framed.
    std::vector<BYTE> big(256, 0x33);
    c.SetBytes(QStringLiteral("Data"), big.data(), 256);
    EXPECT_EQ(c.GetRequestLength(), 255) << "a dynamic value is cut to what its size byte holds";
    CHartCommand wide;
    wide.number = 201;
    // Each value fits on its own, but together they make 300 bytes; BuildFrame has to refuse with
    // 0 rather than send a count wrapped to 44.
    for (int i = 0; i < 3; ++i)
    {
        HartCommandField a;
        a.name = QStringLiteral("A%1").arg(i);
        a.type = HART_FIELD_ASCII;
        a.size = 100;
        a.isinrequest = TRUE;
        wide.AddField(a);
    }
    EXPECT_EQ(driver.BuildFrame(&wide, FALSE, -1), 0);
}

TEST_F(HartFrames, ResponseVerification)
{
    std::vector<BYTE> pv{0x41, 0x80, 0x00, 0x00, 0x20, 0x42, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const std::vector<BYTE> ok = Response(3, pv);
    EXPECT_EQ(Parse(3, ok), 19);
    // In the raw frame the data began at index 15.
    EXPECT_EQ(driver.ReceiveBuffer()[0], 0x41) << "the data moved to the start";
    EXPECT_EQ(port.GetAveragePreambles(), 5);

    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
        int result;
    };
    std::vector<BYTE> badSum = ok;
    badSum.at(badSum.size() - 1) ^= 1;
    std::vector<BYTE> noise = ok;
    // Three preambles in a row still stand before the start byte.
    noise[1] = 0x00; // 0xFF 0x00 0xFF ... the 0x00 is skipped
    std::vector<BYTE> echo = ok;
    echo[5] = 0x82;
    std::vector<BYTE> wrongId = Response(3, pv);
    wrongId[10] ^= 0x10;
    // The checksum follows the changed address, so that only the address comparison can reject
    // this frame.
    wrongId.at(wrongId.size() - 1) ^= 0x10;
    std::vector<BYTE> trailing = ok;
    trailing.push_back(0x77);
    // The expected 19 leaves out the two status bytes. In the 0x87 case the start byte changes by
    // one bit, so the checksum is changed by the same bit.
    const Case cases[] = {
        {"good", ok, 19},
        {"bad checksum", badSum, -1},
        {"noise in the preambles", noise, 19},
        {"request echo", echo, -1},
        {"other device", wrongId, -1},
        {"bytes after the checksum", trailing, 19},
        {"one preamble only", std::vector<BYTE>(ok.begin() + 4, ok.end()), -1},
        {"cut before the checksum", std::vector<BYTE>(ok.begin(), ok.end() - 1), -1},
        {"wrong command", Response(2, pv), -1},
        {"acknowledge 0x07", [&] { auto v = Response(3, pv); v[5] = 0x87; v.back() ^= 0x01; return v; }(), 19},
        {"nothing", {}, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Parse(3, c.bytes), c.result) << c.what;
        // What the "RD:" line of a failure shows: the bytes of this frame, not of an earlier one.
        const QByteArray hex = QByteArray(reinterpret_cast<const char*>(c.bytes.data()), static_cast<int>(c.bytes.size()))
                                   .toHex(' ')
                                   .toUpper();
        // toHex puts blanks only between bytes, while the driver's text ends with one as well. An
        // empty frame gives no text at all, not a lone blank.
        EXPECT_EQ(driver.ReceivedText(), c.bytes.empty() ? QString() : QString::fromLatin1(hex + ' ')) << c.what;
    }
    // Command 0 is answered before the address is known: its address is not compared.
    std::vector<BYTE> zero = Response(0, std::vector<BYTE>(12, 0));
    zero[10] ^= 0x10;
    zero.at(zero.size() - 1) ^= 0x10;
    EXPECT_EQ(Parse(0, zero), 12);
    // A byte count below 2 is a failure with the negative data length.
    std::vector<BYTE> tiny = Response(3, {});
    // Index 12 is the count: 1 less the two status bytes gives -1. The checksum is summed anew
    // below for the changed byte.
    tiny[12] = 1;
    BYTE sum = 0;
    for (size_t i = 5; i + 1 < tiny.size(); ++i)
        sum ^= tiny[i];
    tiny.back() = sum;
    EXPECT_LT(Parse(3, tiny), 0);
}

TEST_F(HartFrames, ExtendedResponse)
{
    std::vector<BYTE> body{0x02, 0x0B, 0x05, 0x10, 0xAA};
    // The two bytes of the command number are checked and taken off: five bytes of body leave
    // three of data. 0x020C below is 524, so that answer belongs to another command.
    EXPECT_EQ(Parse(523, Response(31, body)), 3);
    std::vector<BYTE> other{0x02, 0x0C, 0x05, 0x10, 0xAA};
    EXPECT_EQ(Parse(523, Response(31, other)), -1);
}

TEST_F(HartFrames, StatusEvaluation)
{
    CHartCommand c;
    driver.GetCommand(1, c);
    struct Case
    {
        // Bit 0x80 of the first byte marks a communication error: its other bits then name the
        // errors, as 0xC3 gives 0x40, 0x02 and 0x01, and the second byte adds no text. Otherwise
        // the first byte is a response code and the second the device status, which gives text but
        // no error.
        BYTE first, second;
        BOOL answered;
        const char* text;
        bool error;
    } cases[] = {
        {0x08, 0x00, TRUE, "Update Failure", true},
        {0x10, 0x00, FALSE, "Access Restricted", true},
        {0x04, 0x00, TRUE, "Undefined_Response 4", true},
        // Access restricted, busy and not implemented fail every command that does not list them.
        {0x20, 0x00, FALSE, "Undefined_Response 32", true},
        {0x40, 0x00, FALSE, "Undefined_Response 64", true},
        {0x88, 0x41, FALSE, "Longitudinal_Parity_Error", true},
        {0xC3, 0x00, FALSE, "Vertical_Parity_Error; Buffer_Overflow; Not_defined", true},
        {0x00, 0x41, TRUE, "Primary_Variable_Out_of_Limits", false},
        {0x00, 0x93, TRUE, "Field_Device_Malfunction; Non-Primary_Variable_Out_of_Limits; Primary_Variable_Out_of_Limits", false},
        {0x00, 0x60, TRUE, "", false},
    };
    for (const auto& k : cases)
    {
        std::vector<BYTE> frame = Response(1, {0x20, 0x41, 0x20, 0x00, 0x00}, true, k.first, k.second);
        ASSERT_EQ(Parse(1, frame), 5);
        // The same command serves all cases, so the error of the one before has to go first.
        c.ClearErrors();
        EXPECT_EQ(driver.EvaluateResponse(&c, TRUE), k.answered) << k.text;
        EXPECT_EQ(c.GetErrorText(), QString::fromLatin1(k.text));
        EXPECT_EQ(c.HasError() != FALSE, k.error) << k.text;
    }
    QString errors, warnings;
    // 0x41 is split by severity: bit 0x01 goes to the errors and bit 0x40 to the warnings. The
    // command's own error text above leaves 0x40 out.
    driver.GetDeviceStatusText(0x41, FALSE, &errors, &warnings);
    EXPECT_EQ(errors, QStringLiteral("Primary_Variable_Out_of_Limits"));
    EXPECT_EQ(warnings, QStringLiteral("Configuration_Changed"));
}
