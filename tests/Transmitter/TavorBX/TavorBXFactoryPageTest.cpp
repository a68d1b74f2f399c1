// The TavorBX factory page in the real plug-in: who may press the set-default button, the
// statistics in their byte-reversed wire form, a write of the unique identifier that gives the
// transmitter a new address, and the flow log read back as CSV.
#include "TavorBXFixture.h"

#include "TestSupport.h"
#include "TransmitterHartModule.h"
#include "XMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace TavorBXTest;

// Control ids of the page.
namespace FactoryId
{
enum : int
{
    Manufacturer = 1267,
    DeviceType = 1418,
    SerialNo = 1357,
    LearningPhase = 1255,
    Coefficient = 1382,
    MagneticField = 1262,
    ReceivedFrames = 1345,
    RestartMinutes = 1401,
    TotalMinutes = 1409,
    Coldstarts = 1111,
    SetDefault = 1359,
    ResetLinearization = 1458,
    FileName = 1161,
    StartStopLog = 1377,
};
} // namespace FactoryId

TEST_F(TavorBXPlugin, FactoryPageOffersTheDefaultsOnlyToTheClassOfTheirCommand)
{
    // user level -> factory page, set-default button enabled
    const struct
    {
        int userLevel;
        bool page;
        bool enabled;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, false}, {3, true, true}};
    for (const auto& c : cases)
    {
        CreateModule(c.userLevel);
        if (!c.page)
        {
            EXPECT_EQ(Page(FactoryPage), nullptr);
            continue;
        }
        ShowPage(FactoryPage);
        auto* button = Control<QPushButton>(FactoryPage, FactoryId::SetDefault);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << c.userLevel;
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.userLevel;
        // No reset of the linearisation on this transmitter.
        auto* reset = Control<QPushButton>(FactoryPage, FactoryId::ResetLinearization);
        EXPECT_TRUE(!reset || !reset->isVisible());
        if (c.enabled)
        {
            TakeRequests();
            button->click();
            EXPECT_EQ(TakeRequests(), std::vector<int>{139});
            EXPECT_TRUE(answerer.asked.isEmpty());
        }
    }
}

TEST_F(TavorBXPlugin, FactoryPageReadsTheStatisticsByteReversed)
{
    // The device sends its statistics low byte first.
    simulator.SetBytes(205, QStringLiteral("Received Frames"), QByteArray::fromHex("f005"));
    simulator.SetBytes(205, QStringLiteral("Operating Minutes"), QByteArray::fromHex("67120000"));
    simulator.SetBytes(206, QStringLiteral("Operating Minutes"), QByteArray::fromHex("cd810100"));
    simulator.SetBytes(206, QStringLiteral("Coldstarts"), QByteArray::fromHex("0c000000"));
    CreateModule(3);
    ShowPage(FactoryPage);
    ASSERT_TRUE(module->ReadAll(Page(FactoryPage)));
    EXPECT_EQ(Text(FactoryPage, FactoryId::ReceivedFrames), QStringLiteral("1520"));
    EXPECT_EQ(Text(FactoryPage, FactoryId::RestartMinutes), QStringLiteral("4711"));
    EXPECT_EQ(Text(FactoryPage, FactoryId::TotalMinutes), QStringLiteral("98765"));
    EXPECT_EQ(Text(FactoryPage, FactoryId::Coldstarts), QStringLiteral("12"));
    // The identifier, with the magnetic field in bit 1 of "Flag" (1: learning phase on, normal field).
    EXPECT_EQ(Selected(FactoryPage, FactoryId::Manufacturer), 69);
    EXPECT_EQ(Selected(FactoryPage, FactoryId::DeviceType), 226);
    EXPECT_EQ(Text(FactoryPage, FactoryId::SerialNo), QStringLiteral("4660"));
    EXPECT_EQ(Selected(FactoryPage, FactoryId::LearningPhase), 1);
    EXPECT_EQ(Selected(FactoryPage, FactoryId::MagneticField), 0);
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(FactoryPage), QStringLiteral("TavorBXFactoryPage")));
}

TEST_F(TavorBXPlugin, FactoryPageWritesTheIdentifierWhoseNewIdAddressesTheTransmitter)
{
    CreateModule(3);
    ShowPage(FactoryPage);
    ASSERT_TRUE(module->ReadAll(Page(FactoryPage)));
    profile.ClearEvents();
    // Only the magnetic field changes: 155 carries all six values, bit 1 from the combo box.
    auto* field = Control<QComboBox>(FactoryPage, FactoryId::MagneticField);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->itemText(field->findData(1)), QStringLiteral("invers"));
    field->setCurrentIndex(field->findData(1));
    QApplication::processEvents();
    ASSERT_TRUE(module->WriteAll(Page(FactoryPage)));
    auto writes = profile.EventsOf(155);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request.at(QStringLiteral("Flag")), QStringLiteral("3"));
    EXPECT_EQ(writes[0].request.at(QStringLiteral("Device ID")), QStringLiteral("4660"));
    EXPECT_EQ(writes[0].request.at(QStringLiteral("Manufacturer ID")), QStringLiteral("69"));
    EXPECT_EQ(profile.EventsOf(166).size(), 0u);

    // A new device id: the device answers and is reached under it from then on.
    profile.ClearEvents();
    Type(FactoryPage, FactoryId::SerialNo, QStringLiteral("4661"));
    ASSERT_TRUE(module->WriteAll(Page(FactoryPage)));
    writes = profile.EventsOf(155);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request.at(QStringLiteral("Device ID")), QStringLiteral("4661"));
    const CHartSimulator::Identity identity = simulator.GetIdentity();
    EXPECT_EQ(identity.deviceId[2], 0x35);
    // The read-back after the write reached the device at its new address.
    EXPECT_FALSE(profile.EventsOf(206).empty());
    EXPECT_EQ(Text(FactoryPage, FactoryId::SerialNo), QStringLiteral("4661"));
}

TEST_F(TavorBXPlugin, FactoryPageLogsTheDynamicVariablesAsCsvUnderACommaLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TestSupport::TempDir folder;
    const QString file = folder.File(QStringLiteral("Transmitter.csv"));
    simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("4.125"));
    simulator.SetValueText(3, QStringLiteral("PV Value"), QStringLiteral("1234.5"));
    simulator.SetValueText(3, QStringLiteral("SV Value"), QStringLiteral("0.25"));
    CreateModule(1);
    ShowPage(FactoryPage);
    auto* name = Control<QLineEdit>(FactoryPage, FactoryId::FileName);
    auto* button = Control<QPushButton>(FactoryPage, FactoryId::StartStopLog);
    ASSERT_TRUE(name && button);
    EXPECT_EQ(name->text(), QStringLiteral("Transmitter.csv"));
    name->setText(file);
    // Started twice: the second start begins the file anew.
    for (int round = 0; round < 2; ++round)
    {
        button->click();
        ASSERT_EQ(button->text(), QStringLiteral("Stop"));
        ASSERT_EQ(Page(FactoryPage)->OnEnterDialog(0, 0), 0);
        QElapsedTimer wait;
        wait.start();
        while (TestSupport::ReadFile(file).count('\n') < 4 && wait.elapsed() < 30000)
            QTest::qWait(20);
        Page(FactoryPage)->OnLeaveDialog(0, 0);
        button->click();
        EXPECT_EQ(button->text(), QStringLiteral("Start"));
    }
    QLocale::setDefault(previous);
    const QByteArray content = TestSupport::ReadFile(file);
    EXPECT_EQ(content.count("\"Timestamp\""), 1) << content.constData();
    ASSERT_GE(content.count('\n'), 4) << content.constData();
    // Python's csv module finds four fields on every line; the numbers keep their points.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                 "print(len(rows), sorted(set(len(r) for r in rows)), rows[1][1:])"),
                  file});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QString answer = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(answer.contains(QStringLiteral("[4] ['4.125', '1234.5', '0.25']"))) << answer.toStdString();

    // A file that cannot be made: the operator is told and the log stays closed.
    answerer.asked.clear();
    name->setText(folder.File(QStringLiteral("missing/Transmitter.csv")));
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("Start"));
    EXPECT_FALSE(button->isChecked());
    ASSERT_EQ(answerer.asked.size(), 1);
    EXPECT_TRUE(answerer.asked[0].text.contains(QStringLiteral("missing/Transmitter.csv")));
}

TEST_F(TavorBXPlugin, FactoryPageValuesAreWrittenOnlyAtAccessLevelThree)
{
    // A user of level 2 sees the page, but a write leaves its changes alone.
    CreateModule(2);
    ShowPage(FactoryPage);
    ASSERT_TRUE(module->ReadAll(Page(FactoryPage)));
    auto* field = Control<QComboBox>(FactoryPage, FactoryId::MagneticField);
    ASSERT_NE(field, nullptr);
    field->setCurrentIndex(field->findData(1));
    QApplication::processEvents();
    profile.ClearEvents();
    answerer.asked.clear();
    EXPECT_FALSE(module->WriteAll(Page(FactoryPage)));
    EXPECT_TRUE(profile.Events().empty());
    ASSERT_EQ(answerer.asked.size(), 1);
    EXPECT_EQ(answerer.asked[0].caption, QStringLiteral("Hinweis"));
}

TEST_F(TavorBXPlugin, TheUniqueIdentifierIsWrittenOnlyOverTheDevicesOwnAnswer)
{
    // A loaded record's identity never reaches the device unless 190 answered since the load;
    // a value typed over the device's answer does, and one typed over the loaded record refuses
    // the write.
    EXPECT_EQ(IdentityWritesAroundALoad(QStringLiteral("TavorBX")), (std::vector<int>{0, 0, 0, 1, -1, -1}));
}

// A record saved after a read of another transmitter, beside this one: "Daten schreiben" would give
// this device the other's serial number (and damping). The write asks first, naming both numbers;
// "Nein" sends nothing and the device keeps its own; "Yes" gives it the record's, as a replacement
// transmitter of the same meter gets it. A record loaded before the device is read sends nothing.
TEST_F(TavorBXPlugin, AnotherTransmittersRecordChangesTheSerialNumberOnlyAfterTheQuestion)
{
    EXPECT_EQ(SerialNumberWriteProblems({3, 149, QStringLiteral("Serial Number"), QStringLiteral("B2093100"),
                                         QStringLiteral("A4711000"), QStringLiteral("TavorBX.OutputValues.TimeConstant")}),
              QStringList());
}

TEST_F(TavorBXPlugin, AFactoryValueTypedBeforeTheDeviceIsReadIsRefusedAndOneLeftAsReadGoesBackWhole)
{
    EXPECT_EQ(TypedFactoryValueProblems(QStringLiteral("TavorBX"), QStringLiteral("Temperature Compensation Coefficient")), QStringList());
}

// A record loaded with the transmitter's values and no read: a coefficient typed on "Factory" is
// refused by the factory page alone, the untouched linearisation table says nothing.
TEST_F(TavorBXPlugin, ALoadedRecordsFactoryWriteIsRefusedByTheFactoryPage)
{
    EXPECT_EQ(LoadedRecordFactoryWriteProblems(QStringLiteral("TavorBX")), QStringList());
}

TEST_F(TavorBXPlugin, TheTemperatureCoefficientIsShownAsItsTableGivesIt)
{
    // The TavorBX's table gives the coefficient no precision: 0.0021 as a float is 0.00209999992...,
    // shown to ten decimals. (Left as read, it goes back as the device's own bytes.)
    EXPECT_EQ(TemperatureCoefficientAfterARead(QStringLiteral("TavorBX")),
              std::make_pair(QStringLiteral("0.0020999999"), QStringLiteral("0.0020999999")));
}
