// The TavorBX device page in the real plug-in against the simulated transmitter: what a read
// shows (order and position from the HART message), the flow and level layouts, the edit filters,
// the blind password, and a write of a changed serial number with its read-back.
#include "TavorBXFixture.h"

#include "DialogLayoutCheck.h"
#include "TransmitterHartModule.h"
#include "RecordingAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

using namespace TavorBXTest;

// Control ids of the page.
namespace DeviceId
{
enum : int
{
    SerialNo = 1357,
    TypeCode = 1423,
    ProductionOrder = 1315,
    Position = 1308,
    Revision = 1354,
    Manufacturer = 1267,
    DeviceType = 1151,
    ConeSize = 1115,
    ConeType = 1117,
    FloatShape = 1168,
    FloatMaterial = 1166,
    TransmitterType = 1416,
    HartId = 1411,
    SwVersion = 1413,
    SwVersionMin = 1415,
    Preambles = 1292,
    PollingAddress = 1306,
    WriteProtection = 1442,
    Password = 1304,
    RodLength = 1425,
    RodLengthUnit = 1120,
    Connection = 1426,
    ElectronicRevision = 1419,
    IoStatus = 1421,
    LoopCurrentMode = 1444
};
} // namespace DeviceId

TEST_F(TavorBXPlugin, DevicePageShowsWhatTheTransmitterReports)
{
    CreateModule(3);
    ShowPage(DevicePage);
    ASSERT_TRUE(module->ReadAll(Page(DevicePage)));
    // Identity, meter and transmitter as read; order and position from the message "P/A: 4711.005".
    EXPECT_EQ(Text(DevicePage, DeviceId::SerialNo), QStringLiteral("A1234567"));
    EXPECT_EQ(Text(DevicePage, DeviceId::TypeCode), QStringLiteral("VX70-DN15"));
    EXPECT_EQ(Text(DevicePage, DeviceId::ProductionOrder), QStringLiteral("4711"));
    EXPECT_EQ(Text(DevicePage, DeviceId::Position), QStringLiteral("005"));
    EXPECT_EQ(Text(DevicePage, DeviceId::Revision), QString());
    EXPECT_EQ(Selected(DevicePage, DeviceId::Manufacturer), 69);
    EXPECT_EQ(Selected(DevicePage, DeviceId::TransmitterType), 226);
    EXPECT_EQ(Selected(DevicePage, DeviceId::DeviceType), 5);
    EXPECT_EQ(Text(DevicePage, DeviceId::HartId), QStringLiteral("4660"));
    EXPECT_EQ(Text(DevicePage, DeviceId::SwVersion), QStringLiteral("2.10"));
    EXPECT_EQ(Text(DevicePage, DeviceId::SwVersionMin), QStringLiteral("3"));
    EXPECT_EQ(Selected(DevicePage, DeviceId::WriteProtection), 0);
    // The link settings come from the host's port, not from the device.
    EXPECT_EQ(Text(DevicePage, DeviceId::PollingAddress), QStringLiteral("0"));
    EXPECT_EQ(Text(DevicePage, DeviceId::Preambles), QString::number(port->m_preambleCount));
    // The read list: identity, message, protection, firmware, serial, type code, make-up, level data.
    std::vector<int> requests = TakeRequests();
    for (int command : {0, 12, 15, 148, 149, 158, 163, 170})
        EXPECT_NE(std::find(requests.begin(), requests.end(), command), requests.end()) << command;
    for (int command : {7, 172, 176, 179, 207})
        EXPECT_EQ(std::find(requests.begin(), requests.end(), command), requests.end()) << command;
    // No I/O module, electronic revision or loop-current mode on this transmitter.
    for (int id : {DeviceId::ElectronicRevision, DeviceId::IoStatus, DeviceId::LoopCurrentMode})
    {
        EXPECT_FALSE(Shown(DevicePage, id)) << id;
    }
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(DevicePage), QStringLiteral("TavorBXDevicePage")));
    const QStringList problems = TestSupport::DialogLayoutProblems(Page(DevicePage));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TavorBXPlugin, DevicePageTakesOrderAndPositionFromTheMessage)
{
    // message -> order, position
    const struct
    {
        const char* message;
        const char* order;
        const char* position;
    } cases[] = {
        {"P/A: 4711.5", "4711", "005"},   {"P/A: 4711.005", "4711", "005"}, {"4711", "", "4711"},
        {"", "", ""},                     {"P/A: 12.ABC", "12", "000"},     {"P/A: 815.12 X", "815", "012"},
    };
    CreateModule(1);
    for (const auto& c : cases)
    {
        simulator.SetValueText(12, QStringLiteral("Message"), QLatin1String(c.message));
        ASSERT_TRUE(module->ReadAll(Page(DevicePage))) << c.message;
        EXPECT_EQ(Text(DevicePage, DeviceId::ProductionOrder), QLatin1String(c.order)) << c.message;
        EXPECT_EQ(Text(DevicePage, DeviceId::Position), QLatin1String(c.position)) << c.message;
        EXPECT_EQ(Text(DevicePage, DeviceId::Revision), QString()) << c.message;
    }
    // The document's message (as the production defaults write it) shows when the data loads.
    host->m_data.m_Devices.resize(1);
    host->m_data.m_CurrentDevice = 0;
    host->m_data.m_Devices[0].Transmitter.SetString(QStringLiteral("TavorBX.PocessConditions.Message"),
                                                    QStringLiteral("P/A: 0815.17"));
    ASSERT_TRUE(Page(DevicePage)->setData());
    EXPECT_EQ(Text(DevicePage, DeviceId::ProductionOrder), QStringLiteral("0815"));
    EXPECT_EQ(Text(DevicePage, DeviceId::Position), QStringLiteral("017"));
    // Shown, never typed: read-only at every level.
    for (int level : {0, 1, 2, 3})
    {
        CreateModule(level);
        ASSERT_TRUE(Page(DevicePage)->setData());
        for (int id : {DeviceId::ProductionOrder, DeviceId::Position, DeviceId::Revision})
            EXPECT_TRUE(Control<QLineEdit>(DevicePage, id)->isReadOnly()) << level << " " << id;
    }
}

TEST_F(TavorBXPlugin, DevicePageSwapsFlowAndLevelLayouts)
{
    // user level, unit system -> level layout, catalogue places set to "not used"
    const struct
    {
        int userLevel;
        const char* unitSystem;
        bool level;
        bool notUsed;
    } cases[] = {{3, "1", false, false}, {3, "3", true, true}, {2, "3", true, false}, {3, "2", false, false}};
    for (const auto& c : cases)
    {
        simulator.SetValueText(144, QStringLiteral("Unit System"), QLatin1String(c.unitSystem));
        CreateModule(c.userLevel);
        ShowPage(DevicePage);
        ASSERT_TRUE(module->ReadAll(Page(DevicePage)));
        QApplication::processEvents();
        const QString label = QStringLiteral("level %1, unit system %2").arg(c.userLevel).arg(QLatin1String(c.unitSystem));
        for (int id : {DeviceId::ConeSize, DeviceId::ConeType, DeviceId::FloatShape, DeviceId::FloatMaterial})
            EXPECT_EQ(Shown(DevicePage, id), !c.level) << label.toStdString() << id;
        for (int id : {DeviceId::RodLength, DeviceId::Connection})
            EXPECT_EQ(Shown(DevicePage, id), c.level) << label.toStdString() << id;
        // The type code stays in both layouts.
        EXPECT_TRUE(Shown(DevicePage, DeviceId::TypeCode)) << label.toStdString();
        const int expected[] = {250, 65530, 65530, 250};
        const int ids[] = {DeviceId::ConeSize, DeviceId::ConeType, DeviceId::FloatShape, DeviceId::FloatMaterial};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Selected(DevicePage, ids[i]) == expected[i], c.notUsed) << label.toStdString() << ids[i];
        if (c.level && c.notUsed)
        {
            EXPECT_TRUE(TestSupport::SaveScreenshot(Page(DevicePage), QStringLiteral("TavorBXDevicePageLevel")));
        }
    }
}

TEST_F(TavorBXPlugin, DevicePageFiltersTheLinkEditsAndHidesThePassword)
{
    CreateModule(3);
    ShowPage(DevicePage);
    // typed -> kept
    const struct
    {
        int id;
        const char* typed;
        const char* kept;
    } cases[] = {{DeviceId::PollingAddress, "1a2", "12"}, {DeviceId::PollingAddress, "123", "12"}, {DeviceId::Preambles, "x5", "5"},
                 {DeviceId::Connection, "DN25 FLANGE PN40 FORM B1", "DN25 FLANGE PN40 FO"}};
    for (const auto& c : cases)
    {
        Type(DevicePage, c.id, QLatin1String(c.typed));
        EXPECT_EQ(Text(DevicePage, c.id), QLatin1String(c.kept)) << c.typed;
    }
    auto* password = Control<QLineEdit>(DevicePage, DeviceId::Password);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

TEST_F(TavorBXPlugin, DevicePageWritesAChangedSerialNumberWithoutProtectionWrapAndReadsBack)
{
    // A user of level 2 (transmitter class 1) may write the serial number (150, level 1).
    CreateModule(2);
    ASSERT_TRUE(module->ReadAll(Page(DevicePage)));
    TakeRequests();
    profile.ClearEvents();
    Type(DevicePage, DeviceId::SerialNo, QStringLiteral("B7654321"));
    // The operator agrees to the change of the number the device holds.
    TestSupport::RecordingAnswerer answers(true);
    Platform::CPromptAnswererScope scope(&answers);
    ASSERT_TRUE(module->WriteAll(Page(DevicePage)));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("er bek\u00E4me \u201EB7654321\u201C"))) << answers.asked[0].text.toStdString();
    const std::vector<int> commands = profile.Commands();
    ASSERT_GE(commands.size(), 2u);
    // The number the device holds asked, then the write alone, no unlock around it; then the
    // read-back of every page.
    EXPECT_EQ(commands[0], 149);
    EXPECT_EQ(commands[1], 150);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 166), 0);
    EXPECT_NE(std::find(commands.begin(), commands.end(), 149), commands.end());
    EXPECT_EQ(profile.EventsOf(150).at(0).request.at(QStringLiteral("Serial Number")).trimmed(), QStringLiteral("B7654321"));
    EXPECT_EQ(simulator.ValueText(149, QStringLiteral("Serial Number")).trimmed(), QStringLiteral("B7654321"));
    EXPECT_EQ(Text(DevicePage, DeviceId::SerialNo), QStringLiteral("B7654321"));
}
