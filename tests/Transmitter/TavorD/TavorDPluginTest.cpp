// The TavorD plug-in end to end: its identity and pages by access level, the link set-up and reads
// without the I/O-module flag, the frames of protected writes, and its device and process-conditions
// pages against the simulated transmitter.
#include "TavorDFixture.h"

#include "DialogLayoutCheck.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>

using namespace TavorDTest;

namespace
{
// Tab indexes of the first pages.
constexpr int kTavorDDevicePage = 0;
constexpr int kTavorDProcessPage = 1;
constexpr int kTavorDProtection = 166;

struct TavorDFrame
{
    int command;
    int protectionLevel; // for 166, else -1
    bool operator==(const TavorDFrame&) const = default;
};
void PrintTo(const TavorDFrame& frame, std::ostream* os) { *os << frame.command << '(' << frame.protectionLevel << ')'; }
} // namespace

TEST_F(TavorDFixture, ReportsItsIdentityAndItsPagesByAccessLevel)
{
    const struct
    {
        int flag;
        const char* type;
    } editions[] = {{1, "TRANSMITTER-HART-KelvoBX"}, {0, "TRANSMITTER-HART-TavorD"}};
    for (const auto& e : editions)
    {
        extension->SetEditionFlag(e.flag);
        EXPECT_EQ(extension->GetDeviceType(0), QLatin1String(e.type)) << e.flag;
    }
    const struct
    {
        int level;
        QStringList titles;
    } levels[] = {
        {1, {"Device", "Process conditions", "Output values", "Output limits", "Test", "Linearization"}},
        {2, {"Device", "Process conditions", "Output values", "Output limits", "Test", "Linearization", "Log"}},
        {3,
         {"Device", "Process conditions", "Output values", "Output limits", "Test", "Linearization", "Factory", "Log",
          "Debug"}},
    };
    for (const auto& l : levels)
    {
        CreateModule(l.level, false);
        ASSERT_EQ(module->GetPageCount(), l.titles.size()) << l.level;
        for (int i = 0; i < l.titles.size(); ++i)
            EXPECT_EQ(module->GetPage(i)->GetPageName(QStringLiteral("en")), l.titles[i]) << l.level;
        EXPECT_EQ(module->GetPage(static_cast<int>(l.titles.size())), nullptr);
        // TavorD transmitters and TavorBX ones; the TavorDX's byte is another device.
        EXPECT_TRUE(module->IsSupportedDeviceType(214));
        EXPECT_TRUE(module->IsSupportedDeviceType(226));
        EXPECT_FALSE(module->IsSupportedDeviceType(0xBE));
        // Everything the defaults fill comes with the production defaults.
        EXPECT_FALSE(module->HasHostDefaults());
        QString error;
        EXPECT_FALSE(module->LoadHostDefaults(0, error, nullptr));
        EXPECT_EQ(error, QStringLiteral("NOT IMPLEMENTED!"));
    }
}

TEST_F(TavorDFixture, TheLinkStartsInTheUsersProtectionClassWithoutTheIoModule)
{
    // User levels 1 and 2 are transmitter class 1, level 3 class 2.
    const struct
    {
        int userLevel;
        int unlocked;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}};
    for (const auto& c : cases)
    {
        CreateModule(c.userLevel);
        const auto events = profile.Events();
        // The unit system, the table's state, then the unlock.
        ASSERT_EQ(events.size(), 3u) << c.userLevel;
        EXPECT_EQ(events[0].command, 144);
        EXPECT_EQ(events[1].command, 142);
        EXPECT_EQ(events[2].command, kTavorDProtection);
        EXPECT_EQ(events[2].protectionLevel, codes[c.unlocked - 1].protectionLevel);
        EXPECT_EQ(events[2].responseCode, 0);
        EXPECT_EQ(profile.UnlockedLevel(), c.unlocked);
        // The protection code never reaches the log.
        QFile log(TestSupport::ProcessTempRoot() + QStringLiteral("/Hart.log"));
        if (log.open(QIODevice::ReadOnly))
        {
            EXPECT_FALSE(log.readAll().contains(QByteArray::number(codes[c.unlocked - 1].password, 16).toUpper()));
        }
    }
}

TEST_F(TavorDFixture, AReadFillsTheDevicePageFromTheHart5Identity)
{
    simulator.SetValueText(172, QStringLiteral("Serial Number"), QStringLiteral("SN-2001"));
    simulator.SetValueText(149, QStringLiteral("Production Order"), QStringLiteral("4711.001"));
    CreateModule(3);
    TakeRequests();
    ASSERT_TRUE(module->ReadAll(Page(kTavorDDevicePage)));
    const std::vector<int> requests = TakeRequests();
    // The unit system first; no I/O-module status of its own, no loop configuration.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), 144);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), 179), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), 7), 0);
    // Manufacturer and device type are the two bytes of the HART 5 command 0.
    EXPECT_EQ(Combo(kTavorDDevicePage, 1267)->currentText(), QStringLiteral("Tervan"));
    EXPECT_EQ(Combo(kTavorDDevicePage, 1416)->currentText(), QStringLiteral("TavorD"));
    EXPECT_EQ(Edit(kTavorDDevicePage, 1357)->text(), QStringLiteral("SN-2001"));
    EXPECT_EQ(Stored(QStringLiteral("TavorD.Device.SerialNo")), QStringLiteral("SN-2001"));
    EXPECT_EQ(Stored(QStringLiteral("TavorD.Device.ProductionOrder")), QStringLiteral("4711.001"));
    EXPECT_EQ(Stored(QStringLiteral("TavorD.Device.HartSwVersion")), QStringLiteral("1.20"));
    EXPECT_EQ(Stored(QStringLiteral("TavorD.HasIoModule")), QStringLiteral("<none>"));
    // No loop-current setting on a HART 5 device.
    ShowPage(kTavorDDevicePage);
    EXPECT_FALSE(Control(kTavorDDevicePage, 1444)->isVisible());
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(kTavorDDevicePage), QStringLiteral("TavorD_Device")));
}

TEST_F(TavorDFixture, ProtectedDeviceWritesAreFramedForLevelTwoOnly)
{
    const struct
    {
        int userLevel;
        std::vector<TavorDFrame> frames;
    } cases[] = {
        // Larger priorities first: 164 (1640) before 150 (1500), each between its unlock and restore.
        {2, {{166, 2}, {164, -1}, {166, 1}, {166, 2}, {150, -1}, {166, 1}}},
        // A user of class 2 writes as he is.
        {3, {{164, -1}, {150, -1}}},
    };
    for (const auto& c : cases)
    {
        CreateModule(c.userLevel);
        ASSERT_TRUE(module->ReadAll(Page(kTavorDDevicePage)));
        const QString order = QStringLiteral("4711.00%1").arg(c.userLevel);
        Edit(kTavorDDevicePage, 1315)->setText(order);
        QComboBox* deviceType = Combo(kTavorDDevicePage, 1151);
        ASSERT_GE(deviceType->count(), 2);
        deviceType->setCurrentIndex(deviceType->currentIndex() == 0 ? 1 : 0);
        profile.ClearEvents();
        module->WriteAll(Page(kTavorDDevicePage));
        std::vector<TavorDFrame> frames;
        for (const auto& e : profile.Events())
        {
            if (e.command == 144)
                break; // the read after the write
            if (e.command == 166 || e.command == 150 || e.command == 164)
                frames.push_back({e.command, e.command == kTavorDProtection ? e.protectionLevel : -1});
        }
        std::vector<TavorDFrame> expected = c.frames;
        for (auto& frame : expected)
            if (frame.protectionLevel > 0)
                frame.protectionLevel = codes[frame.protectionLevel - 1].protectionLevel;
        EXPECT_EQ(frames, expected) << c.userLevel;
        EXPECT_EQ(simulator.ValueText(149, QStringLiteral("Production Order")), order);
    }
}

TEST_F(TavorDFixture, ProcessConditionsForwardOnlyAnsweredFactoryValues)
{
    const QString manufacturer = QStringLiteral("TavorD.Factory.Manufacturer");
    const QString deviceType = QStringLiteral("TavorD.Factory.DeviceType");
    // Below level 3 (no factory page) this page reads them, and forwards them while the device answers.
    const struct
    {
        int userLevel;
        bool refuse190;
        const char* manufacturer;
        const char* deviceType;
    } cases[] = {{2, false, "69", "214"}, {2, true, "69", "<none>"}, {1, false, "69", "214"}};
    for (const auto& c : cases)
    {
        simulator.SetResponseCode(190, c.refuse190 ? 16 : 0);
        simulator.SetValueText(190, QStringLiteral("Device Type"), QStringLiteral("214"));
        host->m_data.m_Devices[0].Transmitter = CTqsTransmitterData();
        CreateModule(c.userLevel);
        TakeRequests();
        bool errorShown = false;
        if (c.refuse190)
            TestSupport::OnceModalShown([&errorShown](QDialog* dialog) {
                errorShown = true;
                dialog->done(QDialog::Accepted);
            });
        EXPECT_EQ(module->ReadAll(Page(kTavorDProcessPage)), c.refuse190 ? FALSE : TRUE);
        EXPECT_EQ(errorShown, c.refuse190);
        const std::vector<int> requests = TakeRequests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), 20), 0);
        EXPECT_EQ(Stored(manufacturer), QLatin1String(c.manufacturer)) << c.userLevel << c.refuse190;
        EXPECT_EQ(Stored(deviceType), QLatin1String(c.deviceType)) << c.userLevel << c.refuse190;
        EXPECT_EQ(Stored(QStringLiteral("TavorD.PocessConditions.Tag")), QStringLiteral("FT-1001"));
        EXPECT_EQ(Stored(QStringLiteral("TavorD.PocessConditions.LongTag")), QStringLiteral("<none>"));
    }
    simulator.SetResponseCode(190, 0);
    ShowPage(kTavorDProcessPage);
    EXPECT_FALSE(Control(kTavorDProcessPage, 1292)->isVisible());
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(kTavorDProcessPage), QStringLiteral("TavorD_ProcessConditions")));
}

TEST_F(TavorDFixture, ARefusedUnlockIsReportedAndLeavesTheDeviceAsItWas)
{
    // The device does not take the shipped code of class 2: a level-3 user opens the link with it,
    // a level-2 user's write of the order is wrapped in it.
    const struct
    {
        const char* name;
        int userLevel;
    } cases[] = {{"link start", 3}, {"level-2 wrap", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTavorDXSimulatorProfile::ProtectionCode wrong = codes[1];
        wrong.password ^= 0x00A5A5A5;
        profile.SetProtectionCodes(codes[0], wrong, codes[2]);
        simulator.SetValueText(149, QStringLiteral("Production Order"), QStringLiteral("4711.000"));
        CreateModule(c.userLevel);
        if (c.userLevel == 3)
        {
            // Tried again by the driver, refused each time.
            const auto unlocks = profile.EventsOf(kTavorDProtection);
            ASSERT_FALSE(unlocks.empty());
            for (const auto& unlock : unlocks)
                EXPECT_EQ(unlock.responseCode, CTavorDXSimulatorProfile::AccessRestricted);
            EXPECT_EQ(profile.UnlockedLevel(), 0);
        }
        ASSERT_TRUE(module->ReadAll(Page(kTavorDDevicePage)));
        Edit(kTavorDDevicePage, 1315)->setText(QStringLiteral("4711.999"));
        bool errorShown = false;
        TestSupport::OnceModalShown([&errorShown](QDialog* dialog) {
            errorShown = true;
            dialog->done(QDialog::Accepted);
        });
        profile.ClearEvents();
        EXPECT_FALSE(module->WriteAll(Page(kTavorDDevicePage)));
        EXPECT_TRUE(errorShown);
        EXPECT_EQ(simulator.ValueText(149, QStringLiteral("Production Order")), QStringLiteral("4711.000"));
        const auto writes = profile.EventsOf(150);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().responseCode, CTavorDXSimulatorProfile::AccessRestricted);
        DestroyModule();
        profile.SetProtectionCodes(codes[0], codes[1], codes[2]);
    }
}
