// The Lumo factory page in the real plug-in against the simulated Lumo: the unique identifier with
// its temperature data and the statistics, who writes it, the default values, and the flow log
// "Transmitter.csv" as a spreadsheet program reads it.
#include "LumoTestSupport.h"

#include "ControlId.h"
#include "DialogLayoutCheck.h"
#include "HartControl.h"
#include "HartDriver.h"
#include "PageFactory.h"
#include "Prompt.h"
#include "RegisteredMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

namespace LumoTest
{
// The factory page's magnetic-field orientation, in the place of the SIL mode.
constexpr int kLumoMagneticField = 1262;

class LumoFactoryPage : public LumoFixture
{
protected:
    CDialogPage* FactoryPage() const
    {
        for (int i = 0; i < module->GetPageCount(); ++i)
            if (Page(i)->GetPageName(QString()) == QStringLiteral("Factory"))
                return Page(i);
        return nullptr;
    }
    QLineEdit* Edit(int id) const { return Platform::FindControl<QLineEdit>(FactoryPage(), id); }
    QComboBox* Combo(int id) const { return Platform::FindControl<QComboBox>(FactoryPage(), id); }
    QAbstractButton* Button(int id) const { return Platform::FindControl<QAbstractButton>(FactoryPage(), id); }
    void Send(const char* message)
    {
        Platform::SendMessage(FactoryPage(), Platform::RegisterWindowMessage(QLatin1String(message)), 0, 0);
    }
};

TEST_F(LumoFactoryPage, ShowsTheUniqueIdentifierAndOnlyTheHighestLevelWritesIt)
{
    for (int login : {1, 2, 3})
    {
        SCOPED_TRACE(login);
        CreateModule(login);
        ASSERT_NE(FactoryPage(), nullptr);
        // The identifier and the statistics need the highest class: below it the device refuses
        // their three commands, the controls show it, and the read of the rest succeeds without
        // an error list.
        int reported = 0;
        const auto closeErrorList = [&reported] {
            TestSupport::OnceModalShown([&reported](QDialog* dialog) {
                ++reported;
                dialog->done(QDialog::Accepted);
            });
        };
        closeErrorList();
        EXPECT_TRUE(module->ReadAll(Page(0)));
        EXPECT_EQ(reported, 0);
        QApplication::processEvents();
        for (int id : {CPageFactory::IDC_SERIAL_NO, CPageFactory::IDC_RECEIVED_FRAMES, CPageFactory::IDC_TOTAL_TIME})
        {
            SCOPED_TRACE(id);
            const auto* control = dynamic_cast<CHartControl*>(Platform::FindControl(FactoryPage(), id));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->GetState() == CHartControlTexts::StateError, login != 3);
            if (login != 3)
            {
                EXPECT_TRUE(control->GetStateText().contains(QStringLiteral("Access Restricted")))
                    << control->GetStateText().toStdString();
            }
        }
        if (login == 3)
        {
            EXPECT_EQ(Edit(CPageFactory::IDC_SERIAL_NO)->text(), QStringLiteral("12345"));
            EXPECT_EQ(Combo(CPageFactory::IDC_DEVICE_TYPE)->currentText(), QStringLiteral("LumoE"));
            EXPECT_EQ(Combo(kLumoMagneticField)->currentText(), QStringLiteral("normal"));
            EXPECT_EQ(Edit(CPageFactory::IDC_RECEIVED_FRAMES)->text(), QStringLiteral("1520"));
            EXPECT_EQ(Edit(CPageFactory::IDC_TOTAL_TIME)->text(), QStringLiteral("98765"));
        }
        // A failure the user's class does not explain is still listed.
        if (reported > 0)
            closeErrorList();
        simulator.SetResponseCode(148, 5);
        EXPECT_FALSE(module->ReadAll(Page(0)));
        EXPECT_GE(reported, 1);
        simulator.SetResponseCode(148, 0);
        // The default values are the highest level's only.
        EXPECT_EQ(Button(CPageFactory::IDC_SET_DEFAULT)->isEnabled(), login == 3);
        EXPECT_FALSE(Platform::FindControl(FactoryPage(), CPageFactory::IDC_RESET_LINEARIZATION)->isVisibleTo(FactoryPage()));
        // A changed serial number of the electronics goes out at level 3 only.
        Edit(CPageFactory::IDC_SERIAL_NO)->setText(QStringLiteral("54321"));
        TakeRequests();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        module->WriteAll(Page(0));
        const std::vector<int> requests = TakeRequests();
        const bool written = std::find(requests.begin(), requests.end(), 155) != requests.end();
        EXPECT_EQ(written, login == 3);
        if (login == 3)
        {
            // 54321 = 0x00D431: the device answers at its new address, and the whole device is read.
            const auto identity = simulator.GetIdentity();
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(identity.deviceId), 3).toHex(), QByteArray("00d431"));
            EXPECT_TRUE(InOrder(requests, {155, 0, 190}));
            EXPECT_EQ(Edit(CPageFactory::IDC_SERIAL_NO)->text(), QStringLiteral("54321"));
        }
        module->SetProtectionLevel();
        module->DestroyPages();
        extension->DestroyModule(module);
        module = nullptr;
    }
}

TEST_F(LumoFactoryPage, DefaultValuesAndRefreshSendWhatTheirButtonsSay)
{
    CreateModule(3);
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Button(CPageFactory::IDC_SET_DEFAULT)->click();
    EXPECT_EQ(TakeRequests(), std::vector<int>{139});
    EXPECT_TRUE(answers.asked.isEmpty());
    Button(CPageFactory::IDC_REFRESH)->click();
    EXPECT_EQ(TakeRequests(), (std::vector<int>{206, 205, 190}));
    // A device that refuses: the command's error in the box, nothing read afterwards.
    simulator.SetResponseCode(139, 16);
    Button(CPageFactory::IDC_SET_DEFAULT)->click();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("Access Restricted"))) << answers.asked[0].text.toStdString();
    for (int request : TakeRequests())
        EXPECT_EQ(request, 139);
}

TEST(LumoFlowLog, LinesAreCommaSeparatedWithDecimalPointsUnderACommaLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CHartCommand reading;
    CHartDriver driver(nullptr, FALSE);
    ASSERT_TRUE(driver.LoadDriverDataFromText(CLumoSimulatorProfile::TableDocument(1545), QStringLiteral("en"), FALSE));
    ASSERT_TRUE(driver.GetCommand(3, reading));
    reading.SetFloat(QStringLiteral("PV Current"), 12.5f);
    reading.SetFloat(QStringLiteral("PV Value"), 812.25f);
    reading.SetFloat(QStringLiteral("SV Value"), -3.5f);
    const QDateTime time(QDate(2026, 12, 15), QTime(9, 30, 5));
    const QString line = CPageFactory::FormatDynamicLogLine(reading, time);
    QLocale::setDefault(before);
    EXPECT_TRUE(line.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(line.count(QLatin1Char(',')), 3) << line.toStdString();
    EXPECT_FALSE(line.contains(QLatin1Char(';')));
    const QStringList columns = line.trimmed().split(QLatin1Char(','));
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[0], QStringLiteral("15.12.26 09:30"));
    EXPECT_DOUBLE_EQ(columns[1].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(columns[2].toDouble(), 812.25);
    EXPECT_DOUBLE_EQ(columns[3].toDouble(), -3.5);
}

TEST_F(LumoFactoryPage, TheFlowLogRecordsTheCyclicValuesWhileThePageIsShown)
{
    CreateModule(3);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Transmitter.csv"));
    Edit(CPageFactory::IDC_FILE_NAME)->setText(path);
    QAbstractButton* startStop = Button(CPageFactory::IDC_START_STOP_LOG);
    const auto lines = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : -1;
    };
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        startStop->click();
        EXPECT_EQ(startStop->text(), QStringLiteral("Stop"));
        // A fresh file: the header only.
        EXPECT_EQ(lines(), 1);
        Send("DIALOG_PAGE_ENTER");
        QElapsedTimer wait;
        wait.start();
        while (lines() < 3 && wait.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        Send("DIALOG_PAGE_LEAVE");
        startStop->click();
        EXPECT_EQ(startStop->text(), QStringLiteral("Start"));
        EXPECT_GE(lines(), 3);
    }
    // What a spreadsheet program makes of it: four columns, the header and numbers with points.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\n"
                                 "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                 "assert rows[0]==['Timestamp','PV Current','PV Value','SV Value'],rows[0]\n"
                                 "assert all(len(r)==4 for r in rows),rows\n"
                                 "print(len(rows), *[float(v) for v in rows[1][1:]])\n"),
                  path});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char(' '));
    ASSERT_EQ(out.size(), 4);
    EXPECT_GE(out[0].toInt(), 3);
    EXPECT_EQ(out[1], QStringLiteral("12.125"));
    EXPECT_EQ(out[2], QStringLiteral("812.5"));
    EXPECT_EQ(out[3].trimmed(), QStringLiteral("1234.5"));
}

TEST_F(LumoFactoryPage, AFlowLogThatCannotBeCreatedStaysClosed)
{
    CreateModule(3);
    Edit(CPageFactory::IDC_FILE_NAME)->setText(QStringLiteral("/nonexistent-folder/Transmitter.csv"));
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Button(CPageFactory::IDC_START_STOP_LOG)->click();
    EXPECT_EQ(answers.asked.size(), 1);
    EXPECT_FALSE(Button(CPageFactory::IDC_START_STOP_LOG)->isChecked());
    EXPECT_EQ(Button(CPageFactory::IDC_START_STOP_LOG)->text(), QStringLiteral("Start"));
}

TEST_F(LumoFactoryPage, TheUniqueIdentifierIsWrittenOnlyOverTheDevicesOwnAnswer)
{
    // A loaded record's identity never reaches the device unless 190 answered since the load;
    // a value typed over the device's answer does, and one typed over the loaded record refuses
    // the write.
    EXPECT_EQ(IdentityWritesAroundALoad(QStringLiteral("Lumo")), (std::vector<int>{0, 0, 0, 1, -1, -1}));
}

// A record saved after a read of another transmitter, beside this one: "Daten schreiben" would give
// this device the other's serial number (and damping). The write asks first, naming both numbers;
// "Nein" sends nothing and the device keeps its own; "Yes" gives it the record's, as a replacement
// transmitter of the same meter gets it. A record loaded before the device is read sends nothing.
TEST_F(LumoFactoryPage, AnotherTransmittersRecordChangesTheSerialNumberOnlyAfterTheQuestion)
{
    EXPECT_EQ(SerialNumberWriteProblems({3, 149, QStringLiteral("Serial Number"), QStringLiteral("12/0815002.0021"),
                                         QStringLiteral("12/4711001.0011"), QStringLiteral("Lumo.OutputValues.TimeConstant")}),
              QStringList());
}

TEST_F(LumoFactoryPage, AFactoryValueTypedBeforeTheDeviceIsReadIsRefusedAndOneLeftAsReadGoesBackWhole)
{
    EXPECT_EQ(TypedFactoryValueProblems(QStringLiteral("Lumo"), QStringLiteral("Temperature Compensation Coefficient")), QStringList());
}

// A record loaded with the transmitter's values and no read: a coefficient typed on "Factory" is
// refused by the factory page alone, the untouched linearisation table says nothing.
TEST_F(LumoFactoryPage, ALoadedRecordsFactoryWriteIsRefusedByTheFactoryPage)
{
    EXPECT_EQ(LoadedRecordFactoryWriteProblems(QStringLiteral("Lumo")), QStringList());
}

TEST_F(LumoFactoryPage, TheTemperatureCoefficientIsShownAsItsTableGivesIt)
{
    // The Lumo's table gives the coefficient no precision: 0.0021 as a float is 0.00209999992...,
    // shown to ten decimals. (Left as read, it goes back as the device's own bytes.)
    EXPECT_EQ(TemperatureCoefficientAfterARead(QStringLiteral("Lumo")),
              std::make_pair(QStringLiteral("0.0020999999"), QStringLiteral("0.0020999999")));
}
} // namespace LumoTest
