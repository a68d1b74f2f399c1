// The Lumo command set as the plug-in's driver loads it, and each field type on the wire against
// the simulated Lumo: what a request carries in its bytes, and what an answer's bytes read as.
#include "HartDriver.h"
#include "LumoTestSupport.h"

#include <set>

namespace LumoTest
{
namespace
{
// Collects each number from 0 to 1023 for which GetCommand returns true. Probing the whole range,
// not just a list of wanted numbers, is what lets the caller notice a command too many as well as
// one missing; a number of 1024 or above would stay unseen.
std::set<int> LumoDefinedCommands(const CHartDriver& driver)
{
    std::set<int> numbers;
    CHartCommand command;
    for (int number = 0; number < 1024; ++number)
        if (driver.GetCommand(number, command))
            numbers.insert(number);
    return numbers;
}

// Takes the byte count from index 7 and cuts that many bytes from index 8, so the checksum stays
// out. The frame must start at its delimiter and hold at least eight bytes. The count is read as
// unsigned because a count above 127 could otherwise turn negative, and mid() would then return
// everything up to the end.
QByteArray LumoRequestData(const QByteArray& frame)
{
    // Long frame: delimiter, five address bytes, command, byte count, data, checksum.
    return frame.mid(8, static_cast<unsigned char>(frame.at(7)));
}
} // namespace

class LumoCommandSet : public LumoFixture
{
protected:
    void SetUp() override
    {
        LumoFixture::SetUp();
        ASSERT_TRUE(driver.LoadDriverDataFromText(CLumoSimulatorProfile::TableDocument(1545), QStringLiteral("en"), FALSE));
        // The tests need the contents of both tables, so this load, with TRUE where the first has
        // FALSE, has to add to what is already there.
        ASSERT_TRUE(driver.LoadDriverDataFromText(CLumoSimulatorProfile::TableDocument(1546), QStringLiteral("en"), TRUE));
    }
    // Looking up commands needs no link; a test that sends assigns pHartComm first.
    CHartDriver driver{nullptr, FALSE};
};

TEST_F(LumoCommandSet, BothTablesTogetherDefineTheLumoCommandsAndNoOthers)
{
    const std::set<int> expected = {0,   1,   2,   3,   6,   11,  12,  13,  14,  15,  16,  17,  18,  19,  33,  34,
                                    38,  40,  41,  42,  44,  45,  46,  48,  49,  53,  59,  134, 135, 136, 137, 138,
                                    139, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156,
                                    157, 158, 159, 163, 164, 166, 167, 190, 200, 201, 202, 203, 204, 205, 206};
    // A set swallows duplicates, so the count shows a number typed twice or lost from the list
    // above.
    EXPECT_EQ(expected.size(), 63u);
    EXPECT_EQ(LumoDefinedCommands(driver), expected);
    // Access classes, and the order in which a sorted run sends what the pages list.
    const struct
    {
        int number;
        int accessClass;
    } classes[] = {{6, 1}, {59, 2}, {150, 1}, {152, 2}, {155, 2}, {157, 2}, {159, 1}, {164, 1}, {166, 1}, {190, 2},
                   {205, 2}, {206, 2}, {139, 2}, {201, 1}, {203, 0}, {135, 0}};
    for (const auto& c : classes)
    {
        CHartCommand command;
        ASSERT_TRUE(driver.GetCommand(c.number, command)) << c.number;
        EXPECT_EQ(command.minaccesslevel, c.accessClass) << c.number;
    }
    // Not sorted by number: 203 comes after 147, and 6 before 48. Only executionpriority decides.
    const std::vector<int> order = {145, 147, 203, 143, 152, 157, 44, 53, 154, 205, 190, 166, 164, 155, 139, 59, 6, 48};
    for (size_t i = 1; i < order.size(); ++i)
    {
        CHartCommand before, after;
        ASSERT_TRUE(driver.GetCommand(order[i - 1], before));
        ASSERT_TRUE(driver.GetCommand(order[i], after));
        // Strictly greater: two neighbours of equal priority would leave their order open.
        // Comparing neighbours is enough to fix the order of the whole list.
        EXPECT_GT(before.executionpriority, after.executionpriority) << order[i - 1] << " before " << order[i];
    }
    // Command 11 sends its tag without expecting it back; 155 and 6 move the device's address.
    CHartCommand command;
    ASSERT_TRUE(driver.GetCommand(11, command));
    // Stops the test before index 0 is read from an empty list.
    ASSERT_FALSE(command.GetFields().empty());
    EXPECT_TRUE(command.GetFields()[0].isinrequest);
    EXPECT_FALSE(command.GetFields()[0].isinresponse);
    ASSERT_TRUE(driver.GetCommand(155, command));
    // The last test sets the fields of these same names, "Device ID" and "PollingAddress", and
    // checks that the link follows.
    EXPECT_EQ(command.updateidfield, QStringLiteral("Device ID"));
    ASSERT_TRUE(driver.GetCommand(6, command));
    EXPECT_EQ(command.updatepollingaddressfield, QStringLiteral("PollingAddress"));
    // The texts of the progress dialogs come from the first table.
    EXPECT_EQ(driver.GetMessageText(QStringLiteral("Progress Title Read")), QStringLiteral("Reading data from HART\u00AE device..."));
}

TEST_F(LumoCommandSet, EachFieldTypeGoesOnTheWireAndComesBackAsTheDeviceSentIt)
{
    driver.pHartComm = port.get();
    // Lets the writes below through without a password; the unlock further down is still
    // registered by the profile.
    profile.SetProtectionEnforced(false);
    // A request field set from text: its bytes in the request, and the text the echo reads as.
    const struct
    {
        int command;
        const char* field;
        const char* text;
        // Its length also decides how many bytes of the request are compared, so a longer field is
        // checked only at its start.
        QByteArray bytes;
        const char* echo;
    } requests[] = {
        {164, "Meter Type", "200", QByteArray::fromHex("C8"), "200"},
        {164, "Cone Type", "4660", QByteArray::fromHex("1234"), "4660"},
        {49, "Serial Number", "1193046", QByteArray::fromHex("123456"), "1193046"},
        {34, "PV Damping Value", "2.5", QByteArray::fromHex("40200000"), "2.5"},
        {150, "Serial Number", "12/3456", QByteArray("12/3456"), "12/3456"},
        {159, "Type Coding", "LUMO", QByteArray::fromHex("31534F"), "LUMO"},
        {18, "Date", "14.03.2019", QByteArray::fromHex("0E0377"), "14.03.2019"},
    };
    // Two of the less obvious encodings: the date's last byte is the year less 1900, 2019 giving
    // 119 = 0x77; "LUMO" is packed at six bits a character, 0C 15 0D 0F becoming the three bytes
    // 31 53 4F.
    for (const auto& r : requests)
    {
        SCOPED_TRACE(r.field);
        CHartCommand command;
        ASSERT_TRUE(driver.GetCommand(r.command, command));
        // Adds up the sizes of the fields ahead of the wanted one. This gives its place in the
        // request only as long as those fields are all sent themselves.
        int offset = 0;
        for (const HartCommandField& field : command.GetFields())
        {
            if (field.name == QLatin1String(r.field))
                break;
            offset += field.size;
        }
        ASSERT_TRUE(command.SetValueText(QLatin1String(r.field), QLatin1String(r.text)));
        // The answer is read into the same command object, which is why the echo can be fetched
        // from it afterwards.
        ASSERT_TRUE(driver.SendCommand(&command, FALSE, -1, 3));
        EXPECT_EQ(LumoRequestData(simulator.LastRequest()).mid(offset, r.bytes.size()).toHex(), r.bytes.toHex());
        QString echo;
        ASSERT_TRUE(command.GetValueText(QLatin1String(r.field), echo));
        EXPECT_EQ(echo.trimmed(), QLatin1String(r.echo));
    }
    // The password of command 166 is a 32-bit word in the order of the wire.
    CHartCommand unlock;
    ASSERT_TRUE(driver.GetCommand(166, unlock));
    // These classes are not the first test's local list: their entries carry a protection level
    // and a password.
    unlock.SetInt8(QStringLiteral("Protection Level"), classes[1].protectionLevel);
    // The cast keeps all 32 bits, so a password above 0x7FFFFFFF still goes out unchanged.
    unlock.SetInt32(QStringLiteral("Password"), static_cast<int32_t>(classes[1].password));
    ASSERT_TRUE(driver.SendCommand(&unlock, FALSE, -1, 3));
    // Skips the one byte of the protection level ahead of the password.
    const QByteArray password = LumoRequestData(simulator.LastRequest()).mid(1, 4);
    const uint32_t p = classes[1].password;
    // Highest byte first: 0x12345678 would give 12 34 56 78.
    const char bigEndian[4] = {char(p >> 24), char(p >> 16), char(p >> 8), char(p)};
    EXPECT_EQ(password.toHex(), QByteArray(bigEndian, 4).toHex());
    EXPECT_EQ(profile.UnlockedClass(), 1);
    // Answers: the statistics in reversed byte order, a float with its precision.
    ASSERT_TRUE(simulator.SetRawField(205, QStringLiteral("Received Frames"), QByteArray::fromHex("3412")));
    ASSERT_TRUE(simulator.SetRawField(205, QStringLiteral("Operating Minutes"), QByteArray::fromHex("78563412")));
    // In the usual order, highest byte first. The nearest float to 999.2 is about 999.20001, so
    // the expected text also proves the rounding.
    ASSERT_TRUE(simulator.SetRawField(151, QStringLiteral("Density Value"), QByteArray::fromHex("4479CCCD")));
    const struct
    {
        int command;
        const char* field;
        const char* text;
    } answers[] = {{205, "Received Frames", "4660"},
                   {205, "Operating Minutes", "305419896"},
                   {151, "Density Value", "999.2"},
                   {12, "Message", "S/N: 4711"},
                   {0, "Software Revision", "3"}};
    for (const auto& a : answers)
    {
        SCOPED_TRACE(a.field);
        // A fresh command for each answer, so no value can be left from an earlier one.
        CHartCommand command;
        ASSERT_TRUE(driver.GetCommand(a.command, command));
        ASSERT_TRUE(driver.SendCommand(&command, FALSE, -1, 3));
        QString text;
        ASSERT_TRUE(command.GetValueText(QLatin1String(a.field), text));
        EXPECT_EQ(text.trimmed(), QLatin1String(a.text));
    }
}

TEST_F(LumoCommandSet, WritingTheUniqueIdentifierAndThePollingAddressMovesTheDevice)
{
    driver.pHartComm = port.get();
    profile.SetProtectionEnforced(false);
    CHartCommand write;
    ASSERT_TRUE(driver.GetCommand(155, write));
    for (const auto& [field, text] : std::vector<std::pair<const char*, const char*>>{
             {"Manufacturer ID", "69"}, {"Device Type", "230"}, {"Device ID", "7654321"}, {"Flag", "1"},
             {"Temperature Compensation Coefficient", "0.002"}})
        ASSERT_TRUE(write.SetValueText(QLatin1String(field), QLatin1String(text)));
    // Sending alone has to move the link: the test never touches m_longAddress, whose last three
    // bytes, after manufacturer and type, hold the device ID.
    ASSERT_TRUE(driver.SendCommand(&write, FALSE, -1, 3));
    // 7654321 = 0x74CBB1: the long frames address the device by its new identifier from now on.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(port->m_longAddress + 2), 3).toHex(), QByteArray("74cbb1"));
    const auto identity = simulator.GetIdentity();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(identity.deviceId), 3).toHex(), QByteArray("74cbb1"));
    CHartCommand read;
    ASSERT_TRUE(driver.GetCommand(190, read));
    // Goes out under the new identifier, so it succeeds only if port and simulator have both
    // changed over.
    ASSERT_TRUE(driver.SendCommand(&read, FALSE, -1, 3));
    QString id;
    ASSERT_TRUE(read.GetValueText(QStringLiteral("Device ID"), id));
    EXPECT_EQ(id, QStringLiteral("7654321"));

    CHartCommand polling;
    ASSERT_TRUE(driver.GetCommand(6, polling));
    ASSERT_TRUE(polling.SetValueText(QStringLiteral("PollingAddress"), QStringLiteral("3")));
    ASSERT_TRUE(driver.SendCommand(&polling, FALSE, -1, 3));
    // Taken over from the sent field, as the test never sets it on the port.
    EXPECT_EQ(port->m_pollingAddress, 3);
    CHartCommand identify;
    ASSERT_TRUE(driver.GetCommand(0, identify));
    EXPECT_TRUE(driver.SendCommand(&identify, TRUE, 3, 1));
    // The old address must fall silent; otherwise the success at address 3 would not prove a move.
    EXPECT_FALSE(driver.SendCommand(&identify, TRUE, 0, 1));
}
} // namespace LumoTest
