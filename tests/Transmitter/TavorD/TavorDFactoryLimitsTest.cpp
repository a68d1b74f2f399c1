// The TavorD output-limits and factory pages against the simulated transmitter: the contact types
// and "Pulses" by the page's own I/O-module read, the alarm selection by firmware, the switches'
// states from "Reserved 0"; the factory page's identity from command 190 alone, the address a new
// serial number gives the device, and the flow log of command 191.
#include "TavorDFixture.h"

#include "DialogLayoutCheck.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace TavorDTest;

namespace
{
constexpr int kTavorDLimitsPage = 3;
constexpr int kTavorDFactoryPage = 6;

bool TavorDComboOffers(QComboBox* combo, int data) { return combo && combo->findData(data) >= 0; }

bool TavorDEditable(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return !edit->isReadOnly();
    return control && control->isEnabled();
}
} // namespace

TEST_F(TavorDFixture, EachPageCarriesTheHart5CommandListsOfItsTransmitter)
{
    std::vector<int> tableRead, tableWrite;
    for (int row = 0; row < 13; ++row)
    {
        tableRead.insert(tableRead.end(), {146, 168});
        tableWrite.insert(tableWrite.end(), {147, 169});
    }
    std::vector<int> linearizationRead = {13, 142, 144};
    linearizationRead.insert(linearizationRead.end(), tableRead.begin(), tableRead.end());
    linearizationRead.insert(linearizationRead.end(), {179, 183, 190, 200, 202, 204});
    std::vector<int> linearizationWrite = {18};
    linearizationWrite.insert(linearizationWrite.end(), tableWrite.begin(), tableWrite.end());
    linearizationWrite.insert(linearizationWrite.end(), {182, 201, 203, 145, 143, 167});
    const struct
    {
        int page;
        std::vector<int> read;
        std::vector<int> write;
    } pages[] = {
        {kTavorDLimitsPage, {140, 153, 153, 175, 175, 184, 184, 48, 162, 179, 148}, {141, 154, 154, 174, 174, 181, 181, 189}},
        {5, linearizationRead, linearizationWrite},
        // The identity from 190 alone, never from command 0.
        {kTavorDFactoryPage, {190, 205, 206}, {139, 155}},
    };
    CreateModule(3);
    auto numbers = [](const std::vector<CHartCommand*>& commands) {
        std::vector<int> list;
        for (const CHartCommand* command : commands)
            list.push_back(command ? command->number : -1);
        return list;
    };
    for (const auto& p : pages)
    {
        SCOPED_TRACE(p.page);
        IHartCommandHolder* holder = module->GetPageInfo(p.page);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(numbers(holder->GetReadCommands()), p.read);
        EXPECT_EQ(numbers(holder->GetWriteCommands()), p.write);
    }
}

TEST_F(TavorDFixture, TheLimitSwitchesFollowThePagesOwnIoModuleRead)
{
    const struct
    {
        const char* ioStatus;
        const char* allocation; // of B2
        bool contactEditable;
        bool pulsesOffered;
        bool counterLimitEditable;
        bool flowLimitEditable;
    } cases[] = {
        {"1", "2", true, true, true, false},
        {"0", "2", false, false, true, false},
        {"1", "1", true, true, false, true},
        {"0", "0", false, false, false, false},
    };
    CreateModule(2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.ioStatus) + "/" + c.allocation);
        simulator.SetValueText(179, QStringLiteral("Status"), QLatin1String(c.ioStatus));
        profile.SetIndexedValueText(184, 2, QStringLiteral("Switch Function"), QLatin1String(c.allocation));
        ASSERT_TRUE(module->ReadAll(Page(kTavorDLimitsPage)));
        QComboBox* type = Combo(kTavorDLimitsPage, 1421);
        EXPECT_EQ(type->currentData().toInt(), QByteArray(c.allocation).toInt());
        EXPECT_EQ(TavorDComboOffers(type, 3), c.pulsesOffered);
        EXPECT_EQ(TavorDComboOffers(Combo(kTavorDLimitsPage, 1419), 3), c.pulsesOffered);
        EXPECT_EQ(TavorDEditable(Control(kTavorDLimitsPage, 1425)), c.contactEditable);
        EXPECT_EQ(TavorDEditable(Control(kTavorDLimitsPage, 1130)), c.counterLimitEditable);
        EXPECT_EQ(TavorDEditable(Control(kTavorDLimitsPage, 1180)), c.flowLimitEditable);
        // The units go with the device, never from this page.
        EXPECT_FALSE(TavorDEditable(Control(kTavorDLimitsPage, 1184)));
        EXPECT_FALSE(TavorDEditable(Control(kTavorDLimitsPage, 1134)));
    }
}

TEST_F(TavorDFixture, TheAlarmSelectionNeedsItsFirmwareAndTheStatesComeFromReservedZero)
{
    const struct
    {
        const char* firmware;
        bool shown;
    } firmwares[] = {{"02.2.0", false}, {"02.2.0_", true}, {"02.2.1", true}, {"10.0.0", true}, {"01.9.9", false}};
    CreateModule(2);
    ShowPage(kTavorDLimitsPage);
    for (const auto& f : firmwares)
    {
        SCOPED_TRACE(f.firmware);
        simulator.SetValueText(148, QStringLiteral("Firmware Version"), QLatin1String(f.firmware));
        ASSERT_TRUE(module->ReadAll(Page(kTavorDLimitsPage)));
        EXPECT_EQ(Control(kTavorDLimitsPage, 1450)->isVisible() || Control(kTavorDLimitsPage, 1451)->isVisible(), f.shown);
        EXPECT_EQ(Control(kTavorDLimitsPage, 1451)->isVisible(), f.shown);
        // Its group holds nothing else: no empty frame stays.
        EXPECT_EQ(Control(kTavorDLimitsPage, 1474)->isVisible(), f.shown);
    }
    // Bits 1 and 4 of "Reserved 0": B1 over its flow limit, B2's output active; "StatusByte 4"
    // (the TavorDX byte) is no field of this command.
    const struct
    {
        const char* reserved0;
        const char* b1;
        const char* b2;
    } states[] = {
        {"18", "PV >= PV switch point limit\n", "Binary Output B2 (IO Module) is activated\n"},
        {"0", "", ""},
        {"137", "Binary Output B1 (IO Module) is activated\nSV >= SV switch point limit\n", "SV >= SV switch point limit\n"},
    };
    for (const auto& s : states)
    {
        SCOPED_TRACE(s.reserved0);
        simulator.SetValueText(48, QStringLiteral("Reserved 0"), QLatin1String(s.reserved0));
        ASSERT_TRUE(module->ReadAll(Page(kTavorDLimitsPage)));
        auto box = [this](int id) { return qobject_cast<QPlainTextEdit*>(Control(kTavorDLimitsPage, id))->toPlainText(); };
        EXPECT_EQ(box(1174), QString::fromUtf8(s.b1));
        EXPECT_EQ(box(1182), QString::fromUtf8(s.b2));
    }
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(kTavorDLimitsPage), QStringLiteral("TavorD_OutputLimits")));
}

TEST_F(TavorDFixture, TheFactoryPageReadsItsIdentityFromTheUniqueIdentifierAlone)
{
    const struct
    {
        const char* deviceType;
        const char* shown;
    } types[] = {{"214", "TavorD"}, {"226", "TavorBX"}};
    for (const auto& t : types)
    {
        SCOPED_TRACE(t.deviceType);
        simulator.SetValueText(190, QStringLiteral("Manufacturer ID"), QStringLiteral("69"));
        simulator.SetValueText(190, QStringLiteral("Device Type"), QLatin1String(t.deviceType));
        CreateModule(3);
        ASSERT_TRUE(module->ReadAll(Page(kTavorDFactoryPage)));
        EXPECT_EQ(Combo(kTavorDFactoryPage, 1267)->currentText(), QStringLiteral("Tervan"));
        EXPECT_EQ(Combo(kTavorDFactoryPage, 1418)->currentText(), QLatin1String(t.shown));
        EXPECT_EQ(Edit(kTavorDFactoryPage, 1357)->text(), QStringLiteral("66051"));
        EXPECT_EQ(Stored(QStringLiteral("TavorD.Factory.DeviceType")), QLatin1String(t.deviceType));
    }
    // A changed coefficient sends the whole identifier from the page.
    Edit(kTavorDFactoryPage, 1382)->setText(QStringLiteral("0.0031"));
    profile.ClearEvents();
    ASSERT_TRUE(module->WriteAll(Page(kTavorDFactoryPage)));
    const auto writes = profile.EventsOf(155);
    ASSERT_EQ(writes.size(), 1u);
    const std::map<QString, QString>& request = writes.front().request;
    EXPECT_EQ(request.at(QStringLiteral("Manufacturer ID")), QStringLiteral("69"));
    EXPECT_EQ(request.at(QStringLiteral("Device Type")), QStringLiteral("226"));
    EXPECT_EQ(request.at(QStringLiteral("Electronic Module Serial")), QStringLiteral("66051"));
    EXPECT_EQ(request.at(QStringLiteral("Flag")), QStringLiteral("1"));
    EXPECT_NEAR(request.at(QStringLiteral("Temperature Compensation Coefficient Alpha")).toDouble(), 0.0031, 1e-7);
    ShowPage(kTavorDFactoryPage);
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(kTavorDFactoryPage), QStringLiteral("TavorD_Factory")));
}

TEST_F(TavorDFixture, ANewSerialNumberMovesTheDeviceToItsNewAddressAndARefusedOneDoesNot)
{
    auto address = [this] {
        const CHartSimulator::Identity identity = simulator.GetIdentity();
        return QByteArray(reinterpret_cast<const char*>(identity.deviceId), 3).toHex();
    };
    ASSERT_EQ(address(), QByteArray("010203"));
    const struct
    {
        const char* serial;
        BYTE responseCode;
        const char* address;
    } cases[] = {
        // Refused (the device wants a higher class): the device keeps its address and the driver its own.
        {"723723", CTavorDXSimulatorProfile::AccessRestricted, "010203"},
        // 0x0B0B0B
        {"723723", 0, "0b0b0b"},
        // Back to the first one.
        {"66051", 0, "010203"},
    };
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Page(kTavorDFactoryPage)));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.serial) + " " + std::to_string(c.responseCode));
        profile.SetProtectedCommand(155, c.responseCode ? 3 : 0);
        bool errorShown = false;
        if (c.responseCode)
            TestSupport::OnceModalShown([&errorShown](QDialog* dialog) {
                errorShown = true;
                dialog->done(QDialog::Accepted);
            });
        Edit(kTavorDFactoryPage, 1357)->setText(QLatin1String(c.serial));
        module->WriteAll(Page(kTavorDFactoryPage));
        EXPECT_EQ(errorShown, c.responseCode != 0);
        EXPECT_EQ(address(), QByteArray(c.address));
        // The next read reaches the device under the address it has now.
        profile.SetProtectedCommand(155, 0);
        TakeRequests();
        ASSERT_TRUE(module->ReadAll(Page(kTavorDFactoryPage)));
        EXPECT_FALSE(TakeRequests().empty());
        EXPECT_EQ(Edit(kTavorDFactoryPage, 1357)->text(), QLatin1String(c.responseCode ? "66051" : c.serial));
    }
}

TEST_F(TavorDFixture, TheFlowLogWritesTheCyclicPvAndTvWithTheirStatus)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    profile.SetFlowLogReading();
    CreateModule(3);
    QLineEdit* name = Edit(kTavorDFactoryPage, 1161);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Transmitter.csv"));
    const QString path = folder.filePath(QStringLiteral("Transmitter.csv"));
    name->setText(path);
    auto lines = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                              : QStringList();
    };
    auto* start = qobject_cast<QAbstractButton*>(Control(kTavorDFactoryPage, 1377));
    start->click();
    Page(kTavorDFactoryPage)->OnEnterDialog(0, 0);
    QElapsedTimer timer;
    timer.start();
    while (lines().size() < 3 && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    Page(kTavorDFactoryPage)->OnLeaveDialog(0, 0);
    start->click();
    const QStringList written = lines();
    ASSERT_GE(written.size(), 3);
    EXPECT_EQ(written.at(0), QStringLiteral("\"Timestamp\",\"PV Value\",\"PV Status\",\"PV Status (hex)\",\"TV Value\","
                                            "\"TV Status\",\"TV Status (hex)\""));
    EXPECT_EQ(written.at(1), CTavorDXSimulatorProfile::FlowLogLine());
}

TEST_F(TavorDFixture, TheFactoryValuesReachTheDocumentAtEveryLevel)
{
    // Below level 3 there is no factory page: the process-conditions page reads 0 and 190 for them.
    simulator.SetValueText(190, QStringLiteral("Device Type"), QStringLiteral("214"));
    simulator.SetValueText(190, QStringLiteral("Manufacturer ID"), QStringLiteral("69"));
    simulator.SetValueText(190, QStringLiteral("Flag"), QStringLiteral("5")); // learning phase and SIL mode
    const struct
    {
        const char* key;
        const char* value;
    } values[] = {{"Manufacturer", "69"}, {"DeviceType", "214"}, {"SerialNo", "66051"},
                  {"LearningPhase", "1"}, {"SILMode", "1"}};
    for (int level : {1, 2, 3})
    {
        SCOPED_TRACE(level);
        host->m_data.m_Devices[0].Transmitter = CTqsTransmitterData();
        CreateModule(level);
        ASSERT_TRUE(module->ReadAll(Page(0)));
        for (const auto& v : values)
            EXPECT_EQ(Stored(QStringLiteral("TavorD.Factory.") + QLatin1String(v.key)), QLatin1String(v.value)) << v.key;
        EXPECT_NEAR(Stored(QStringLiteral("TavorD.Factory.TemperatureCoefficient")).toDouble(), 0.0021, 1e-7);
    }
}

TEST_F(TavorDFixture, TheUniqueIdentifierIsWrittenOnlyOverTheDevicesOwnAnswer)
{
    // A loaded record's identity never reaches the device unless 190 answered since the load;
    // a value typed over the device's answer does, and one typed over the loaded record refuses
    // the write.
    EXPECT_EQ(IdentityWritesAroundALoad(QStringLiteral("TavorD")), (std::vector<int>{0, 0, 0, 1, -1, -1}));
}

// A record saved after a read of another transmitter, beside this one: "Daten schreiben" would give
// this device the other's serial number (and damping). The write asks first, naming both numbers;
// "Nein" sends nothing and the device keeps its own; "Yes" gives it the record's, as a replacement
// transmitter of the same meter gets it. A record loaded before the device is read sends nothing.
TEST_F(TavorDFixture, AnotherTransmittersRecordChangesTheSerialNumberOnlyAfterTheQuestion)
{
    EXPECT_EQ(SerialNumberWriteProblems({3, 172, QStringLiteral("Serial Number"), QStringLiteral("SN-B-20931"),
                                         QStringLiteral("SN-A-47110"), QStringLiteral("TavorD.OutputValues.TimeConstant")}),
              QStringList());
}

TEST_F(TavorDFixture, AFactoryValueTypedBeforeTheDeviceIsReadIsRefusedAndOneLeftAsReadGoesBackWhole)
{
    EXPECT_EQ(TypedFactoryValueProblems(QStringLiteral("TavorD"), QStringLiteral("Temperature Compensation Coefficient Alpha")), QStringList());
}

// A record loaded with the transmitter's values and no read: a coefficient typed on "Factory" is
// refused by the factory page alone, the untouched linearisation table says nothing.
TEST_F(TavorDFixture, ALoadedRecordsFactoryWriteIsRefusedByTheFactoryPage)
{
    EXPECT_EQ(LoadedRecordFactoryWriteProblems(QStringLiteral("TavorD")), QStringList());
}

TEST_F(TavorDFixture, TheTemperatureCoefficientIsShownAsItsTableGivesIt)
{
    // The TavorD's table gives the coefficient no precision: 0.0021 as a float is 0.00209999992...,
    // shown to ten decimals. (Left as read, it goes back as the device's own bytes.)
    EXPECT_EQ(TemperatureCoefficientAfterARead(QStringLiteral("TavorD")),
              std::make_pair(QStringLiteral("0.0020999999"), QStringLiteral("0.0020999999")));
}
