// The TavorB factory page against the simulated transmitter: the service commands with the
// firmware's guard bytes on the wire, each followed by a fresh read of the identity also when the
// device refused it, offered from access level 3 only; the serial number written with 194; and the
// flow log of the polled dynamic variables.
#include "TavorBFixture.h"

#include "DialogLayoutCheck.h"
#include "HartDriver.h"
#include "PageFactory.h"
#include "TestSupport.h"
#include "RecordingAnswerer.h"
#include "TransmitterHartModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace TavorBTest;

namespace TavorBFactoryPageTest
{
const QString kFactoryTitle = QStringLiteral("Factory");
// The service buttons and the command each sends.
const struct
{
    int button;
    int command;
} kFactoryServices[] = {{1269, 198}, {1116, 199}, {1270, 197}};
} // namespace TavorBFactoryPageTest

using namespace TavorBFactoryPageTest;

class TavorBFactoryPage : public TavorBPlugin
{
protected:
    CDialogPage* Factory() const { return Page(kFactoryTitle); }
    QPushButton* Button(int id) const { return Platform::FindControl<QPushButton>(Factory(), id); }
    QLineEdit* Edit(int id) const { return Platform::FindControl<QLineEdit>(Factory(), id); }
    std::vector<CTavorBSimulatorProfile::Event> EventsOf(int command) const { return profile.EventsOf(command); }
};

TEST_F(TavorBFactoryPage, ServiceCommandsAndTheSerialNumberAreOfferedFromAccessLevelThree)
{
    // user level -> service buttons enabled, serial number editable (its command needs the
    // transmitter class of level 3)
    const struct
    {
        int userLevel;
        bool enabled;
    } levels[] = {{1, false}, {2, false}, {3, true}};
    for (const auto& l : levels)
    {
        CreateModule(l.userLevel);
        ASSERT_NE(Factory(), nullptr) << l.userLevel;
        Factory()->setData();
        for (const auto& s : kFactoryServices)
        {
            ASSERT_NE(Button(s.button), nullptr) << s.button;
            EXPECT_EQ(Button(s.button)->isEnabled(), l.enabled) << l.userLevel << " " << s.button;
        }
        ASSERT_NE(Edit(CPageFactory::IDC_SERIAL_NO), nullptr);
        EXPECT_EQ(Edit(CPageFactory::IDC_SERIAL_NO)->isReadOnly(), !l.enabled) << l.userLevel;
    }
    ASSERT_TRUE(module->ReadAll(Factory()));
    ShowPage(Factory());
    TestSupport::SaveScreenshot(Factory(), QStringLiteral("TavorBFactoryPage"));
}

TEST_F(TavorBFactoryPage, EachServiceCommandGoesAloneAndTheIdentityIsReadAgain)
{
    CreateModule(3);
    Factory()->setData();
    for (const auto& s : kFactoryServices)
    {
        profile.ClearEvents();
        const int guardFailures = simulator.GuardFailures();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        Button(s.button)->click();
        EXPECT_TRUE(answers.asked.empty()) << s.command;
        EXPECT_EQ(profile.Commands(), (std::vector<int>{s.command, 0})) << s.command;
        // The device took the guard bytes.
        EXPECT_EQ(simulator.GuardFailures(), guardFailures) << s.command;
    }
    EXPECT_EQ(Edit(CPageFactory::IDC_SERIAL_NO)->text(), QStringLiteral("123456"));

    // Unanswered: the operator reads why, and the identity is read all the same.
    simulator.InjectFault(CHartSimulator::Fault::Silence, 3);
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Button(1269)->click();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("Der Befehl hat folgenden Fehler zur\u00FCckgeliefert:")))
        << answers.asked[0].text.toStdString();
    EXPECT_EQ(profile.Commands(), (std::vector<int>{0}));
}

TEST_F(TavorBFactoryPage, ServiceCommandCarriesTheGuardBytesBeforeTheByteCount)
{
    CreateModule(3);
    CHartDriver* driver = module->GetDriver();
    ASSERT_NE(driver, nullptr);
    CHartCommand reset;
    ASSERT_TRUE(driver->GetCommand(197, reset));
    ASSERT_TRUE(driver->SendCommand(&reset, FALSE, -1, 1));
    // Delimiter, five address bytes, the command, the two guard bytes, byte count 0, checksum.
    const QByteArray frame = simulator.LastRequest();
    ASSERT_EQ(frame.size(), 11) << frame.toHex(' ').toStdString();
    EXPECT_EQ(static_cast<BYTE>(frame[0]), 0x82);
    EXPECT_EQ(static_cast<BYTE>(frame[6]), 197);
    EXPECT_EQ(frame.mid(7, 2), CTavorBSimulatorProfile::GuardBytes()) << frame.toHex(' ').toStdString();
    EXPECT_EQ(static_cast<BYTE>(frame[9]), 0);
    BYTE checksum = 0;
    for (int i = 0; i < frame.size() - 1; ++i)
        checksum ^= static_cast<BYTE>(frame[i]);
    EXPECT_EQ(static_cast<BYTE>(frame[10]), checksum);

    // Other bytes in their place: the device does not answer.
    const int failures = simulator.GuardFailures();
    reset.SetInsertBytes(QByteArray::fromHex("0000"));
    EXPECT_FALSE(driver->SendCommand(&reset, FALSE, -1, 1));
    EXPECT_EQ(simulator.GuardFailures(), failures + 1);
}

TEST_F(TavorBFactoryPage, WritesTheSerialNumberWithItsCommand)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Factory()));
    QLineEdit* serial = Edit(CPageFactory::IDC_SERIAL_NO);
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->text(), QStringLiteral("123456"));
    EXPECT_FALSE(serial->isReadOnly());
    serial->selectAll();
    QTest::keyClick(serial, Qt::Key_Delete);
    QTest::keyClicks(serial, QStringLiteral("654321"));
    // The write names the number the device holds and the new one and asks first: "Nein" sends
    // nothing, "Ja" the new number.
    for (const bool yes : {false, true})
    {
        SCOPED_TRACE(yes ? "Ja" : "Nein");
        profile.ClearEvents();
        TestSupport::RecordingAnswerer answers(yes);
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_EQ(module->WriteAll(Factory()), yes ? TRUE : FALSE);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("\u201E123456\u201C, er bek\u00E4me \u201E654321\u201C")))
            << answers.asked[0].text.toStdString();
        const auto written = EventsOf(194);
        ASSERT_EQ(written.size(), yes ? 1u : 0u);
        if (!yes)
            continue;
        EXPECT_EQ(written[0].responseCode, 0);
        EXPECT_EQ(written[0].request.at(QStringLiteral("SerialNumber")), QByteArray::fromHex("09FBF1"));
    }
}

TEST_F(TavorBFactoryPage, LogsTheDynamicVariablesAsCommaSeparatedLines)
{
    TestSupport::TempDir folder;
    const QString file = folder.File(QStringLiteral("Transmitter.csv"));
    simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("4.125"));
    simulator.SetValueText(3, QStringLiteral("PV Value"), QStringLiteral("1234.5"));
    CreateModule(1);
    ShowPage(Factory());
    auto* name = Edit(CPageFactory::IDC_FILE_NAME);
    auto* button = Button(CPageFactory::IDC_START_STOP_LOG);
    ASSERT_TRUE(name && button);
    EXPECT_EQ(name->text(), QStringLiteral("Transmitter.csv"));
    name->setText(file);
    button->click();
    ASSERT_EQ(button->text(), QStringLiteral("Stop"));
    ASSERT_EQ(Factory()->OnEnterDialog(0, 0), 0);
    QElapsedTimer wait;
    wait.start();
    while (TestSupport::ReadFile(file).count('\n') < 3 && wait.elapsed() < 30000)
        QTest::qWait(20);
    Factory()->OnLeaveDialog(0, 0);
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("Start"));
    const QList<QByteArray> lines = TestSupport::ReadFile(file).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("\"Timestamp\",\"PV Current\",\"PV Value\",\"SV Value\""));
    // The device's command 3 has no SV: every line ends with its empty fourth column.
    for (int i = 1; i < lines.size() - 1; ++i)
    {
        const QList<QByteArray> columns = lines[i].split(',');
        ASSERT_EQ(columns.size(), 4) << lines[i].constData();
        EXPECT_FALSE(columns[0].isEmpty());
        EXPECT_EQ(columns[1].toDouble(), 4.125) << lines[i].constData();
        EXPECT_EQ(columns[2].toDouble(), 1234.5) << lines[i].constData();
        EXPECT_TRUE(columns[3].isEmpty()) << lines[i].constData();
    }
}
