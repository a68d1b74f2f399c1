// Whole automation runs of the program, as an outside controller starts them: the program entry in
// this process with the automation command line, on a production database of each engine, with the
// TavorDX plug-in (its own protection codes) and the simulated TavorDX transmitter on a
// pseudo-terminal named by "Hart.cfg"; the run's budgets are cut to fractions of a second.
#include "DocCommandsFixture.h"

#include "HochtankAutomation.h"
#include "PageTransmitter.h"
#include "PageTransmitterProtocol.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"

#include "HartCommunication.h"
#include "HartDriver.h"
#include "HartSimulator.h"
#include "SimulatedPercentTable.h"
#include "SerialPort.h"
#include "TavorDXSimulatorProfile.h"
#include "NormValues.h"
#include "TqsData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace
{
constexpr int kAutomationRunPort = 11;
const TqsOrderKey kAutomationRunOrder{QStringLiteral("471100"), QStringLiteral("081500"), 10, 0};
// The codes of the test's own protection file: unlock to level 1, to level 2, lock.
const CTavorDXSimulatorProfile::ProtectionCode kAutomationRunCodes[3] = {{1, 0x2C51E7A3}, {2, 0x7D0B3F19}, {0, 0x51A4C8E6}};

// The currents of the order's points (falling flows) and of the rest point, in mA.
const char* const kAutomationRunCurrents[6] = {"20.02", "16.81", "13.58", "10.41", "7.19", "4.00"};

CHochtankAutomation* RunningAutomation()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* automation = qobject_cast<CHochtankAutomation*>(widget))
            return automation;
    return nullptr;
}
} // namespace

class AutomationRun : public DocCommandsFixture
{
protected:
    void SetUp() override
    {
        DocCommandsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program runs as a bench user with both rights on the production records, whose level
        // unlocks the transmitter.
        CreateUserTable();
        AddUserRow(Platform::UserName(), QStringLiteral("admin"), 1, 1);
        ASSERT_TRUE(StoreSampleOrder());

        ShellTest::ShellFolder& folder = ProgramFolder();
        folder.Write(QStringLiteral("Mirentol32.cfg"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mirentol32-settings>\n"
                     "  <tqs language=\"de\" dbconnection=\"Produktion\"/>\n</mirentol32-settings>\n");
        folder.Write(QStringLiteral("Mirentol.logcfg"), "[Settings]\nLogLevel=debug\nFlushBuffers=1\n");
        // The fast simulator's time-outs; a line-paced run's those of a bench.
        struct
        {
            int m_rwTimeout = 250, m_rtsDelay = 5, m_gapTime = 15;
        } timeouts;
        CHartSimulator::ApplyLineTimeouts(timeouts);
        WriteHartConfig(timeouts.m_rwTimeout, timeouts.m_rtsDelay, timeouts.m_gapTime);
        ASSERT_TRUE(QFile::copy(ShellTest::BinFolder() + QStringLiteral("Extensions/TavorDX.so"),
                                folder.ExtensionsFolder() + QStringLiteral("TavorDX.so")));
        QByteArray codes = "<protection>\n";
        for (int i = 0; i < 3; ++i)
            codes += QStringLiteral("  <%1 %2protectionlevel=\"%3\" password=\"0x%4\"/>\n")
                         .arg(i < 2 ? QStringLiteral("unlock") : QStringLiteral("lock"),
                              i < 2 ? QStringLiteral("level=\"%1\" ").arg(i + 1) : QString())
                         .arg(kAutomationRunCodes[i].protectionLevel)
                         .arg(kAutomationRunCodes[i].password, 8, 16, QLatin1Char('0'))
                         .toUtf8();
        const QString protection = folder.Write(QStringLiteral("Extensions/TavorDX.Protection.xml"), codes + "</protection>\n");
        ASSERT_TRUE(QFile::setPermissions(protection, QFile::ReadOwner | QFile::WriteOwner));

        m_profile.SetProtectionCodes(kAutomationRunCodes[0], kAutomationRunCodes[1], kAutomationRunCodes[2]);
        ASSERT_TRUE(m_profile.Apply());
        m_simulator.SetValueText(172, QStringLiteral("Serial Number"), QStringLiteral("SN-20931"));
        m_simulator.SetValueText(149, QStringLiteral("Production Order"), QStringLiteral("alt"));
        ASSERT_TRUE(m_simulator.Start());

        m_budgets = AutomationBudgets::Current();
        // Short budgets for the simulator at full speed; a line-paced run keeps the run's own.
        AutomationBudgets::Current().tickMs = CHartSimulator::LinePacedRun() ? 1000 : 200;
        // The program of the run makes its own process-wide objects.
        EndProcessObjects();
    }
    void TearDown() override
    {
        AutomationBudgets::Current() = m_budgets;
        m_simulator.Stop();
        DocCommandsFixture::TearDown();
    }

    // The port's settings: the fast ones of the tests, or a bench's.
    void WriteHartConfig(int rwTimeout, int rtsDelay, int gapTime)
    {
        ProgramFolder().Write(
            QStringLiteral("Hart.cfg"),
            QStringLiteral("<hartconfig>\n"
                           "  <port number=\"%1\" baud=\"1200\" parity=\"1\" databits=\"8\" stopbits=\"0\"/>\n"
                           "  <timeouts rwtimeout=\"%2\" rtsdelay=\"%3\" gaptime=\"%4\"/>\n"
                           "  <preamble value=\"255\" size=\"5\" show=\"0\"/>\n"
                           "  <misc isprimarymaster=\"TRUE\" rtsbyport=\"TRUE\"/>\n"
                           "</hartconfig>\n")
                .arg(kAutomationRunPort)
                .arg(rwTimeout)
                .arg(rtsDelay)
                .arg(gapTime)
                .toUtf8());
    }

    // The order of two devices with what a calculation and the scale have left in it: water in
    // l/h with its density, the flows of the result rows and the scale marks falling from the full
    // scale, as the linearisation table wants them.
    bool StoreSampleOrder()
    {
        CTqsData doc;
        doc.NewDocument(false);
        doc.m_UserName = QStringLiteral("fixture");
        CTqsProductionDb::SetOrderKey(doc, kAutomationRunOrder);
        doc.AddDevice(nullptr);
        CalculationData& calculation = doc.m_Calculations[doc.m_CurrentCalculation];
        calculation.NeedsRecalculation = 0;
        SetWaterDefaults(&calculation, 0, false);
        calculation.Flow[0].MaxFlow.Value = 100.0;
        calculation.Flow[0].FlowType = 2;
        calculation.Flow[0].VolumeReference = 2;
        const double flows[] = {100.0, 80.0, 60.0, 40.0, 20.0};
        InitResultRows(&calculation.Results, 5);
        for (int i = 0; i < 5; ++i)
            calculation.Results.ResultData[i].FlowSubstance = flows[i];
        for (int i = 0; i < doc.m_Devices.size(); ++i)
        {
            DeviceEntry& device = doc.m_Devices[i];
            device.TagNo = QStringLiteral("FT-%1").arg(i + 1);
            device.Scale.ScaleData[0].SktValues = {95.0, 75.5, 55.0, 37.5, 18.0};
            device.Scale.ScaleData[0].FlowValues = {100.0, 80.0, 60.0, 40.0, 20.0};
            device.Scale.Variables.insert(QStringLiteral("_RP1_SKT_"), QStringLiteral("2"));
            // The loop currents measured on the bench for the five points and the rest point.
            for (int row = 0; row < 6; ++row)
                device.Transmitter.SetString(QString::asprintf("TavorDX.Linearization.I_%02d", row),
                                             QLatin1String(kAutomationRunCurrents[row]));
        }
        UpdateNormValues(&calculation);
        return Db().SaveOrder(&doc) == SAVE_ORDER_OK;
    }

    struct RunResult
    {
        ShellTest::ProgramRun program;
        bool endedByGuard = false;
    };

    // The run goes as far as the write, which the linearisation page refuses for a table without
    // one point of flow and current; the run then ends as failed, and the program is closed. The
    // refusal comes before anything of the write is sent, the table's opening included: a device
    // that came without a valid table leaves without one, its table status as it came.
    void ExpectTheWriteRefusedForATableWithoutPoints()
    {
        m_simulator.SetValueText(142, QStringLiteral("Table Status"), QStringLiteral("0"));
        bool stopped = false;
        const RunResult run = RunUntilTheRunStopsIn(CHochtankAutomation::StateWriting, stopped);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(AskedTexts(run.program), "Automation aborted: failed writing transmitter");
        EXPECT_FALSE(LogLinesWith(QStringLiteral("linearisation table not written: it holds no point")).isEmpty());
        EXPECT_TRUE(m_profile.EventsOf(143).empty()) << "the table was not opened";
        EXPECT_EQ(m_simulator.ValueText(142, QStringLiteral("Table Status")).toStdString(), "0");
        EXPECT_EQ(m_simulator.ValueText(142, QStringLiteral("Configuration Status")).toStdString(), "0");
    }

    // Runs the program until the automation run stands still in state without a dialog of its own
    // (it stopped there), then closes the program; stopped tells whether it got there.
    RunResult RunUntilTheRunStopsIn(int state, bool& stopped, int guardMs = CHartSimulator::LinePacedRun() ? 400000 : 60000)
    {
        return Run(
            [&] {
                CHochtankAutomation* automation = RunningAutomation();
                if (!automation || stopped || automation->GetState() != state || automation->isVisible())
                    return;
                stopped = true;
                CloseProgramSoon();
            },
            guardMs);
    }

    // Runs the program with the automation line for the second device. whileRunning is called on
    // the GUI thread every few milliseconds while the main window shows; the guard ends a run that
    // has not ended after guardMs as an operator would: every open dialog cancelled, then the
    // main window.
    // A run at the line's pace takes minutes; the guard gives it the time its budgets allow.
    RunResult Run(const std::function<void()>& whileRunning = {},
                  int guardMs = CHartSimulator::LinePacedRun() ? 400000 : 60000)
    {
        RunResult result;
        const QString line = QStringLiteral("--automation --panumber=\"%1\" --vknumber=%2 --pos=%3 --device=2")
                                 .arg(kAutomationRunOrder.BARC, kAutomationRunOrder.KOMN)
                                 .arg(kAutomationRunOrder.POSI);
        std::unique_ptr<QTimer> poll;
        ShellTest::RunOptions options;
        options.closeWhenShown = false;
        options.whenAsked = m_whenAsked;
        options.beforeStart = [line](CMirentol32App& app) { app.SetCommandLine(line); };
        options.whileShown = [&](CMirentol32App& app) {
            QPointer<CMirentol32Dlg> window = app.m_pMainDlg;
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            poll = std::make_unique<QTimer>();
            QObject::connect(poll.get(), &QTimer::timeout, [&, window, clock] {
                if (whileRunning)
                    whileRunning();
                if (clock->elapsed() < guardMs)
                    return;
                result.endedByGuard = true;
                if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window.data())
                    if (auto* dialog = qobject_cast<QDialog*>(modal))
                        dialog->reject();
                if (CHochtankAutomation* automation = RunningAutomation(); automation && automation->isVisible())
                    automation->reject();
                if (window)
                    window->done(1);
            });
            poll->start(5);
        };
        result.program = ShellTest::RunProgram(ProgramFolder(), options);
        poll.reset();
        return result;
    }

    // The operator closes the program once the event loop turns again.
    static void CloseProgramSoon()
    {
        QTimer::singleShot(0, [] {
            if (CMirentol32App* app = GetMirentol32App(); app && app->m_pMainDlg)
                app->m_pMainDlg->done(1);
        });
    }

    // The boxes and questions of the run as "caption: text", one a line.
    std::string AskedTexts(const ShellTest::ProgramRun& run) const
    {
        QStringList texts;
        for (const Platform::PromptRequest& request : run.asked)
            texts << request.caption + QStringLiteral(": ") + request.text;
        return texts.join(QLatin1Char('\n')).toStdString();
    }
    // The commands the device received after the first count requests (since the simulator's
    // statistics were reset), as numbers joined by ","; "" when there are none. Left out: the
    // polling loop's reading (3) and the device's protection when the program ends (166); and
    // all from the polling loop's first search for a device it lost (0) on, as the link then
    // starts anew with a device that answers again.
    std::string SentAfter(int count) const
    {
        const std::vector<int> commands = m_simulator.ReceivedCommands();
        QStringList others;
        for (size_t i = static_cast<size_t>(std::max(0, count)); i < commands.size() && commands[i] != 0; ++i)
            if (commands[i] != 3 && commands[i] != 166)
                others << QString::number(commands[i]);
        return others.join(QLatin1Char(',')).toStdString();
    }
    // The requests from the one on the line when a step's budget ran out (the last to begin by
    // then) up to the box (the first atBox requests since the statistics were reset). Those of the
    // command then in progress may come, and those of the run's end: its closing, from the table's
    // state (142) on, the device's protection (166), besides the polling loop's (3, and 0 for a
    // device it lost). stepWentOn holds any other, a command of the step that went on after
    // its budget.
    struct AfterBudget
    {
        std::vector<int> stepWentOn;
        std::vector<int> sent; // all of them, the command in progress first
        // The end of the last try of the command in progress (of its answer, if any).
        std::chrono::steady_clock::time_point stepEnded;
    };
    // What the closing of a run sends: the table's state, the table given back (its conditions,
    // its rows), its close and check, the protection; besides the polling loop's (0, 3).
    static bool IsClosingCommand(int number)
    {
        return number == 0 || number == 3 || number == 48 || number == 142 || number == 143 || number == 144 ||
               number == 145 || number == 147 || number == 166 || number == 169;
    }
    AfterBudget SentAfterBudget(std::chrono::steady_clock::time_point budgetEnd, int atBox) const
    {
        const std::vector<int> commands = m_simulator.ReceivedCommands();
        const std::vector<CHartSimulator::Exchange> exchanges = m_simulator.Exchanges();
        AfterBudget after;
        // (The exchange of a request that came before the statistics were reset may stand first.)
        if (exchanges.size() < commands.size() || atBox < 1 || static_cast<size_t>(atBox) > commands.size())
        {
            after.stepWentOn.push_back(-1);
            return after;
        }
        const size_t offset = exchanges.size() - commands.size();
        size_t first = 0;
        while (first + 1 < static_cast<size_t>(atBox) && exchanges[offset + first + 1].start <= budgetEnd)
            ++first;
        const int inProgress = commands[first];
        after.sent.assign(commands.begin() + static_cast<std::ptrdiff_t>(first), commands.begin() + atBox);
        after.stepEnded = exchanges[offset + first].end;
        for (size_t i = first + 1; i < static_cast<size_t>(atBox); ++i)
        {
            const int c = commands[i];
            // The run's closing begins with the table's state (142), and only its commands follow.
            if (c == 142 && std::all_of(commands.begin() + static_cast<std::ptrdiff_t>(i), commands.begin() + atBox,
                                        [](int next) { return IsClosingCommand(next); }))
                break;
            if (c == inProgress)
                after.stepEnded = exchanges[offset + i].end;
            else if (c != 0 && c != 3 && c != 166)
                after.stepWentOn.push_back(c);
        }
        return after;
    }
    // The named transmitter values of the stored order, as "DeviceNo|VariableValue" joined by ";".
    std::string StoredValues(const QString& name)
    {
        return Cli(QStringLiteral("SELECT DeviceNo, VariableValue FROM tqs_transmitters_variables WHERE VariableName = '%1' "
                                  "ORDER BY DeviceNo")
                       .arg(name))
            .join(QLatin1Char(';'))
            .toStdString();
    }

    // The named values of the second device's series (SKT, Q or I) in the stored record, as
    // "index=value" joined by ";".
    std::string StoredSeries(const QString& series)
    {
        return Cli(QStringLiteral("SELECT VariableName, VariableValue FROM tqs_transmitters_variables WHERE DeviceNo = 1 "
                                  "AND VariableName LIKE 'TavorDX.Linearization.%1_%' AND VariableValue <> '' ORDER BY VariableName")
                       .arg(series))
            .join(QLatin1Char(';'))
            .replace(QStringLiteral("TavorDX.Linearization."), QString())
            .toStdString();
    }
    // The table the device holds, index by index from the rest point: "x/y/skt" in percent and
    // scale divisions, up to the first unused index.
    std::string DeviceTable()
    {
        QStringList points;
        for (int index = 0; index < 13; ++index)
        {
            // The simulator's texts carry the display's separator.
            const QString x = m_profile.IndexedValueText(146, index, QStringLiteral("x Value")).replace(QLatin1Char(','), QLatin1Char('.'));
            if (x.isEmpty() || x.toDouble() < 0)
                break;
            points << x + QLatin1Char('/') + m_profile.IndexedValueText(146, index, QStringLiteral("y Value")) +
                          QLatin1Char('/') + m_profile.IndexedValueText(168, index, QStringLiteral("y Value"));
        }
        return points.join(QLatin1Char(';')).replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
    }
    // A run that calibrated the second device: no question, the program ended, the device holds
    // the order's data and table, and the record holds the device's values, value by value.
    void ExpectCalibrated(const RunResult& run)
    {
        EXPECT_FALSE(run.endedByGuard) << LogLinesWith(QStringLiteral("automation:")).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(run.program.exitCode, CMirentol32App::ExitRunFinished);
        EXPECT_EQ(AskedTexts(run.program), "") << "no question, no box";
        EXPECT_EQ(LogLinesWith(QStringLiteral("automation: finishing automation")).size(), 1);
        EXPECT_EQ(LogLinesWith(QStringLiteral("automation: the program ends with exit code 0: the run finished, its record "
                                              "saved, and the transmitter took its protection"))
                      .size(),
                  1);

        EXPECT_EQ(m_simulator.ValueText(149, QStringLiteral("Production Order")).toStdString(), "471100.002");
        EXPECT_EQ(m_simulator.ValueText(144, QStringLiteral("FS Calibration Value")).replace(QLatin1Char(','), QLatin1Char('.')).toStdString(),
                  "100.0");
        EXPECT_EQ(m_simulator.ValueText(144, QStringLiteral("Table Index")).toStdString(), "5");
        EXPECT_FALSE(m_profile.IsTableConfigurationOpen());
        // Rest point at index 0, then the points rising: flow and current in percent, SKT.
        EXPECT_EQ(DeviceTable(), "0.0/0.0/2.0;20.0/19.9375/18.0;40.0/40.0625/37.5;60.0/59.875/55.0;"
                                 "80.0/80.0625/75.5;100.0/100.125/95.0");

        EXPECT_EQ(StoredValues(QStringLiteral("TavorDX.Device.SerialNo")), "1|SN-20931");
        EXPECT_EQ(StoredValues(QStringLiteral("TavorDX.Device.ProductionOrder")), "1|471100.002");
        // The same table, falling, the rest point as the last of each series; numbers with a point.
        EXPECT_EQ(StoredSeries(QStringLiteral("Q")),
                  "Q_00|100.0;Q_01|80.0;Q_02|60.0;Q_03|40.0;Q_04|20.0;Q_05|0.0");
        EXPECT_EQ(StoredSeries(QStringLiteral("SKT")),
                  "SKT_00|95.0;SKT_01|75.5;SKT_02|55.0;SKT_03|37.5;SKT_04|18.0;SKT_05|2.0");
        EXPECT_EQ(StoredSeries(QStringLiteral("I")),
                  "I_00|20.02;I_01|16.81;I_02|13.58;I_03|10.41;I_04|7.19;I_05|4.00");
        EXPECT_EQ(LockRows(), QStringList()) << "the normal exit released the lock";
    }

    // The session ends (SIGTERM) at the first request of the given command once a point was
    // written (147), or, for 147, at the first: the transmitter's command run stops after the
    // command on the line, nothing else of the module goes out, and the program ends as soon as it
    // has closed the table configuration and protected the device again. The device, which came
    // with an earlier calibration, holds a whole table afterwards: its earlier one where the
    // write did not reach its close (143), else the order's.
    void EndTheSessionAtTheRequestOf(int signalledCommand)
    {
        // The transmitter as it comes to the bench, with an order and a calibration of its own.
        m_simulator.SetValueText(149, QStringLiteral("Production Order"), QStringLiteral("alt"));
        m_simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("150"));
        SetPercentTable(m_profile, {{"0", "0", "3"}, {"30", "28.5", "31"}, {"65", "61.25", "66"}, {"100", "100", "97"}});
        const std::string earlier = DeviceTable();
        ASSERT_EQ(earlier, "0.0/0.0/3.0;30.0/28.5/31.0;65.0/61.25/66.0;100.0/100.0/97.0");
        // The requests the device had received when the signal came (it comes as the request
        // arrives, before the device answers it).
        std::atomic<int> signalledAt{-1};
        std::atomic<bool> written{false};
        m_simulator.SetRequestObserver([&](int number) {
            if (signalledAt.load() >= 0)
                return;
            if (number == 147)
                written = true;
            if (number == signalledCommand && written)
            {
                signalledAt = m_simulator.RequestCount();
                ::raise(SIGTERM);
            }
        });
        const RunResult run = Run();
        m_simulator.SetRequestObserver({});
        // The next run is in a new session: what the ended one left goes, the application's exit
        // included, which every event loop started later would heed at once.
        g_bSystemShutdown = 0;
        Platform::EndPrompts(false);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        EXPECT_FALSE(run.endedByGuard);
        // The run did not save its record; the device was left closed and locked.
        EXPECT_EQ(run.program.exitCode, CMirentol32App::ExitRunNotFinished);
        ASSERT_GE(signalledAt.load(), 1) << testing::PrintToString(m_simulator.ReceivedCommands());
        // Nothing of the run after the command on the line: only the end's closing, which begins
        // with the table's state (142), and protection (166), besides the polling loop's reading (3);
        // a table's close (143) that reached the device is followed by its check (48), whose answer
        // the log gives.
        QStringList after;
        const std::vector<int> commands = m_simulator.ReceivedCommands();
        bool protectedAgain = false;
        bool closing = false;
        for (size_t i = static_cast<size_t>(signalledAt.load()); i < commands.size(); ++i)
        {
            protectedAgain = protectedAgain || commands[i] == 166;
            closing = closing || commands[i] == 142;
            const bool check = signalledCommand == 143 && commands[i] == 48 && i == static_cast<size_t>(signalledAt.load());
            if (!closing && !check && commands[i] != 3 && commands[i] != 166)
                after << QString::number(commands[i]);
        }
        EXPECT_EQ(after.join(QLatin1Char(',')).toStdString(), "") << "the run went on after the session's end";
        if (signalledCommand == 143)
        {
            EXPECT_EQ(LogLinesWith(QStringLiteral("the transmitter took the written table's closing (command 143): its check "
                                                  "(command 48) reports no fault"))
                          .size(),
                      1);
        }
        EXPECT_TRUE(protectedAgain);
        EXPECT_FALSE(m_profile.IsTableConfigurationOpen()) << "the table configuration was closed";
        EXPECT_EQ(m_simulator.ValueText(142, QStringLiteral("Table Status")).toStdString(), "1");
        if (signalledCommand == 147)
        {
            EXPECT_EQ(DeviceTable(), earlier) << "the earlier table, whole";
            EXPECT_EQ(m_simulator.ValueText(144, QStringLiteral("Table Index")).toStdString(), "3");
            EXPECT_EQ(m_simulator.ValueText(144, QStringLiteral("FS Calibration Value")).replace(QLatin1Char(','), QLatin1Char('.')).toStdString(),
                      "150.0");
            EXPECT_FALSE(LogLinesWith(QStringLiteral("table configuration closed: the table it held before its configuration "
                                                     "written back, valid as before"))
                             .isEmpty());
        }
        else
        {
            EXPECT_EQ(DeviceTable(), "0.0/0.0/2.0;20.0/19.9375/18.0;40.0/40.0625/37.5;60.0/59.875/55.0;"
                                     "80.0/80.0625/75.5;100.0/100.125/95.0") << "the order's table, whole";
            EXPECT_EQ(m_simulator.ValueText(144, QStringLiteral("Table Index")).toStdString(), "5");
        }
        EXPECT_EQ(m_profile.UnlockedLevel(), 0) << "locked again as the program ends";
        EXPECT_EQ(LockRows(), QStringList()) << "the exit released the lock";
    }

    CHartSimulator m_simulator{kAutomationRunPort};
    CTavorDXSimulatorProfile m_profile{m_simulator};
    AutomationBudgets m_budgets;
    // Called with each box or question of the next Run as it is asked.
    std::function<void(const Platform::PromptRequest&)> m_whenAsked;
};

TEST_P(AutomationRun, CalibratesTheDeviceSavesTheRecordAndEnds)
{
    ExpectCalibrated(Run());
}

// The same run at the line's pace: 1200 baud, 11 bits a byte, a turnaround, the bench's timing
// and the run's own budgets. Every answer belongs to its request (no point read for another
// index, no write sent twice), and the budgets hold on the clock while the line is busy.
TEST_P(AutomationRun, CalibratesTheDeviceAtTheLinesPace)
{
    // A bench's time-out and RTS delay. A silence of 250 ms ends an answer: a loaded test machine
    // can hold the simulator's thread back longer than the 60 ms a bench port waits between two
    // bytes (the driver then drops the rest and tries again, which a count of writes would see).
    WriteHartConfig(700, 30, 250);
    m_simulator.SetPacing(true, 1200);
    m_simulator.SetTurnaroundMs(20);
    AutomationBudgets::Current().tickMs = 1000;
    QElapsedTimer clock;
    clock.start();
    ExpectCalibrated(Run({}, 400000));
    RecordProperty("line_pace_run_ms", static_cast<int>(clock.elapsed()));
    int sentTwice = 0;
    std::map<std::pair<int, QString>, int> writes;
    for (const CTavorDXSimulatorProfile::Event& e : m_profile.Events())
        if (e.command == 147 || e.command == 169)
            sentTwice += ++writes[{e.command, e.request.count(QStringLiteral("Index")) ? e.request.at(QStringLiteral("Index")) : QString()}] > 1;
    EXPECT_EQ(sentTwice, 0) << "each point written once";
    // Every answer belonged to its request: what came before a discarded one shows why.
    const QStringList log = LogLinesWith(QString());
    // (How often leaving a page broke a polled read off, which the next request then waited out.)
    RecordProperty("polled_reads_broken_off",
                   static_cast<int>(std::count_if(log.begin(), log.end(), [](const QString& line) {
                       return line.contains(QLatin1String("read stopped after"));
                   })));
    QStringList around;
    for (qsizetype i = 0; i < log.size(); ++i)
        if (log[i].contains(QLatin1String("answer discarded")))
            around << log.mid(std::max<qsizetype>(0, i - 14), 16) << QStringLiteral("----");
    EXPECT_TRUE(around.isEmpty()) << around.join(QLatin1Char('\n')).toStdString();
}

// The run's record holds no device selection (a new document saved without one): the run takes
// none of it into the transmitter and writes no catalogue code (164) nor type code (159); the
// device keeps its own, and the log names the values not transferred, once.
TEST_P(AutomationRun, ARecordWithoutDeviceSelectionWritesNoCatalogueCode)
{
    const auto deviceHolds = [this] {
        QStringList held;
        for (const char* field : {"Meter Type", "Indicator Type", "Meter Size", "Cone Type", "Float Type", "Float Material"})
            held << m_simulator.ValueText(163, QLatin1String(field));
        return (held.join(QLatin1Char('|')) + QStringLiteral(" \"") + m_simulator.ValueText(158, QStringLiteral("Type Coding")) +
                QLatin1Char('"'))
            .toStdString();
    };
    const std::string before = deviceHolds();
    ExpectCalibrated(Run());
    const std::vector<int> commands = m_simulator.ReceivedCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 164), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 159), 0);
    EXPECT_EQ(deviceHolds(), before);
    const QStringList noted = LogLinesWith(QStringLiteral("not transferred into the transmitter"));
    ASSERT_EQ(noted.size(), 1);
    for (const char* key : {"DeviceType", "Display", "ConeSize", "ConeType", "FloatShape", "FloatMaterial", "TypeCode"})
        EXPECT_TRUE(noted[0].contains(QStringLiteral("TavorDX.Device.") + QLatin1String(key))) << noted[0].toStdString();
}

// The order system names the device's serial number, and the transmitter on the bench holds
// another (a replacement of the meter's transmitter): nobody is there to ask, so the run writes the
// order's number, and its log names the change with both numbers.
TEST_P(AutomationRun, TheOrdersSerialNumberReplacesTheTransmittersAndTheLogNamesTheChange)
{
    ASSERT_TRUE(Exec("CREATE TABLE seriennummern (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, NUMM INT, SENR VARCHAR(20))"));
    ASSERT_TRUE(Exec("INSERT INTO seriennummern VALUES ('471100', '081500', 10, 2, 'SN-77')"));
    const RunResult run = Run();
    EXPECT_FALSE(run.endedByGuard);
    EXPECT_EQ(run.program.exitCode, CMirentol32App::ExitRunFinished);
    EXPECT_EQ(AskedTexts(run.program), "") << "no question, no box";
    EXPECT_EQ(m_simulator.ValueText(172, QStringLiteral("Serial Number")).trimmed().toStdString(), "SN-77");
    EXPECT_EQ(LogLinesWith(QStringLiteral("the write changes the transmitter's serial number: it holds \"SN-20931\", the write "
                                          "gives it \"SN-77\" (command 173)"))
                  .size(),
              1);
    EXPECT_EQ(StoredValues(QStringLiteral("TavorDX.Device.SerialNo")), "1|SN-77");
}

// An order whose device has flows and scale marks but no measured current has no point to write:
// the run fails with the reason in the log, the device's table is not closed as an empty valid
// one, and the record keeps its marks.
TEST_P(AutomationRun, AnOrderWithoutMeasuredCurrentsIsRefusedAndKeepsItsMarks)
{
    // The record holds the device's scale marks as transmitter values, no current beside them.
    const char* marks[6] = {"95.0", "75.5", "55.0", "37.5", "18.0", "2.0"};
    for (int row = 0; row < 6; ++row)
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE tqs_transmitters_variables SET VariableName = 'TavorDX.Linearization.SKT_%1', "
                                        "VariableValue = '%2' WHERE VariableName = 'TavorDX.Linearization.I_%1'")
                             .arg(row, 2, 10, QLatin1Char('0'))
                             .arg(QLatin1String(marks[row]))));
    ExpectTheWriteRefusedForATableWithoutPoints();
    EXPECT_TRUE(m_profile.EventsOf(145).empty());
    EXPECT_TRUE(m_profile.EventsOf(147).empty());
    EXPECT_EQ(StoredSeries(QStringLiteral("SKT")),
              "SKT_00|95.0;SKT_01|75.5;SKT_02|55.0;SKT_03|37.5;SKT_04|18.0;SKT_05|2.0")
        << "the record's marks as they were";
    EXPECT_EQ(StoredSeries(QStringLiteral("I")), "");
}

// The same order as the program saves it when no current was measured: its values keep an empty
// current in every row and its calibration points 0 in their place. The run's load brings back no
// current, so the write has no point to send: the run is refused, no point (147) reaches the
// device, and the record keeps its points as they were.
TEST_P(AutomationRun, AnOrderSavedWithoutCurrentsIsRefusedAndSendsNoPoint)
{
    ASSERT_TRUE(Exec("UPDATE tqs_transmitters_variables SET VariableValue = '' WHERE VariableName LIKE 'TavorDX.Linearization.I_%'"));
    ASSERT_TRUE(Exec("UPDATE tqs_calibration_data SET IValue = 0"));
    const QStringList points = Cli(QStringLiteral("SELECT DeviceNo, DataNo, FlowValue, SktValue, IValue FROM tqs_calibration_data "
                                                  "ORDER BY CalibrationRevision, DeviceNo, ScaleNo, DataNo"));
    ASSERT_EQ(points.filter(QStringLiteral("1|5|")).size(), 1) << "the rest point of the second device";
    ExpectTheWriteRefusedForATableWithoutPoints();
    EXPECT_TRUE(m_profile.EventsOf(147).empty());
    EXPECT_TRUE(m_profile.EventsOf(145).empty());
    EXPECT_EQ(DeviceTable(), "") << "the device's empty table stays empty";
    EXPECT_EQ(StoredSeries(QStringLiteral("I")), "");
    EXPECT_EQ(Cli(QStringLiteral("SELECT DeviceNo, DataNo, FlowValue, SktValue, IValue FROM tqs_calibration_data "
                                 "ORDER BY CalibrationRevision, DeviceNo, ScaleNo, DataNo")),
              points)
        << "the record's points as they were";
}

// The order holds no density (nor its norm value, which the load takes from it): its calculation
// gives no I/O conversion factor. The device came with another I/O mass-flow unit than the order's,
// so the write would carry the order's units with a factor nobody calculated. The transfer sends
// neither and the log names them; the write is refused before its first command (the table's
// opening included) and the log names the factor; the device keeps its I/O conversion, its fluid
// data and its table, and nothing of the run is saved.
TEST_P(AutomationRun, AnOrderWithoutADensityIsRefusedAndSendsNothing)
{
    ASSERT_TRUE(Exec("UPDATE tqs_orders_physical_values SET ValueValue = 0, NormValue = 0 WHERE ValueId IN "
                     "(SELECT DensityId FROM tqs_orders_physical_data WHERE CalculationNo = 0 AND SubstanceNo = 0)"));
    m_simulator.SetValueText(192, QStringLiteral("Mass Flow Unit"), QStringLiteral("73"));
    // The simulator's texts carry the display's separator.
    const auto deviceHolds = [this] {
        return QString(m_simulator.ValueText(192, QStringLiteral("Factor")) + QLatin1Char('|') +
                m_simulator.ValueText(192, QStringLiteral("Mass Flow Unit")) + QLatin1Char('|') +
                m_simulator.ValueText(151, QStringLiteral("Density Value")) + QLatin1Char('|') +
                m_simulator.ValueText(151, QStringLiteral("Viscosity Value")))
                   .replace(QLatin1Char(','), QLatin1Char('.'))
                   .toStdString() +
               '|' + DeviceTable();
    };
    const std::string before = deviceHolds();
    bool stopped = false;
    const RunResult run = RunUntilTheRunStopsIn(CHochtankAutomation::StateWriting, stopped);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(AskedTexts(run.program), "Automation aborted: failed writing transmitter");
    const QStringList held = LogLinesWith(QStringLiteral("not transferred into the transmitter, the calculation gave no value"));
    ASSERT_EQ(held.size(), 1);
    for (const char* key : {"PocessConditions.Density", "PocessConditions.IOConversionFactor"})
        EXPECT_TRUE(held[0].contains(QStringLiteral("TavorDX.") + QLatin1String(key))) << held[0].toStdString();
    const QStringList refused = LogLinesWith(QStringLiteral("write not sent: it would carry values the calculation gave none for"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("Umrechnungsfaktor"))) << refused[0].toStdString();
    for (int command : {143, 145, 147, 152, 193})
        EXPECT_TRUE(m_profile.EventsOf(command).empty()) << command;
    EXPECT_EQ(deviceHolds(), before);
    EXPECT_EQ(StoredValues(QStringLiteral("TavorDX.Device.SerialNo")), "") << "nothing was saved";
}

// A write that goes wrong stops the run with its box and leaves the program open with the record
// locked for the operator, who then closes the program; nothing of the run is saved.
TEST_P(AutomationRun, AFailedWriteStopsTheRunWithTheRecordLocked)
{
    const struct
    {
        const char* name;
        const char* userLevel;
        bool silentWrite; // the transmitter falls silent as soon as the write begins
        int writeTicks;
        const char* box;
        const char* logged; // a trace line the failure leaves
    } cases[] = {
        // Its write cannot fail on its own before the port has waited out three tries of its first
        // command (3 x 250 ms): a budget of 400 ms has surely run out by then, on any machine.
        {"a transmitter falling silent runs out of the write's budget", "admin", true, 2,
         "Automation aborted: waiting for next step timed out", "automation: waiting for next step timed out"},
        // A bench user without a level does not unlock the transmitter: the device page's
        // production order and type are refused. Nobody is there to close the list of failed
        // commands, so the run stops at once with the failure instead of waiting out its budget.
        {"commands the transmitter refuses", "normal", false, 180, "Automation aborted: failed writing transmitter",
         "Access Restricted"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE tqs_user SET user_level = '%1'").arg(QLatin1String(c.userLevel))));
        // At the line's pace a tick is the run's own second and a try waits 700 ms: one tick ends
        // before three tries can have failed.
        AutomationBudgets::Current().ticks[AutomationBudgets::Write] =
            c.silentWrite && CHartSimulator::LinePacedRun() ? 1 : c.writeTicks;
        // The transmitter as it comes to the bench, with an order of its own.
        m_simulator.SetValueText(149, QStringLiteral("Production Order"), QStringLiteral("alt"));
        bool silenced = false;
        bool stopped = false;
        std::optional<std::chrono::steady_clock::time_point> budgetEnd;
        int requestsAtBox = -1;
        m_whenAsked = [&](const Platform::PromptRequest&) {
            if (requestsAtBox < 0)
                requestsAtBox = m_simulator.RequestCount();
        };
        int operatorLevel = -1;
        int levelWhenStopped = -2;
        bool tableOpenWhenStopped = true;
        QStringList locksWhileOpen;
        const RunResult run = Run([&] {
            CHochtankAutomation* automation = RunningAutomation();
            if (!automation || stopped)
                return;
            if (automation->GetState() == CHochtankAutomation::StateReading)
                operatorLevel = m_profile.UnlockedLevel();
            // Silent once the write has begun (its budget runs), until the run has given up.
            const bool writing = automation->GetState() == CHochtankAutomation::StateWriting;
            if (c.silentWrite && !silenced && writing && automation->IsStepTimerRunning())
            {
                m_simulator.InjectFault(CHartSimulator::Fault::Silence, 100000);
                silenced = true;
            }
            if (silenced && writing && !budgetEnd && !automation->IsStepTimerRunning())
            {
                budgetEnd = std::chrono::steady_clock::now();
                m_simulator.ClearFaults();
            }
            if (automation->GetState() != CHochtankAutomation::StateWriting || automation->isVisible())
                return;
            // The run has stopped: the operator finds the program open with the record locked,
            // the transmitter answers again, and the operator closes the program.
            stopped = true;
            levelWhenStopped = m_profile.UnlockedLevel();
            tableOpenWhenStopped = m_profile.IsTableConfigurationOpen();
            locksWhileOpen = LockRows();
            m_simulator.ClearFaults();
            CloseProgramSoon();
        });
        m_whenAsked = {};
        EXPECT_FALSE(run.endedByGuard);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(run.program.exitCode, CMirentol32App::ExitRunNotFinished);
        EXPECT_EQ(AskedTexts(run.program), c.box);
        EXPECT_FALSE(LogLinesWith(QLatin1String(c.logged)).isEmpty());
        // The box comes once the write has stopped and the device was left: the run that gave
        // up writes nothing more.
        EXPECT_EQ(SentAfter(requestsAtBox), "") << "nothing was written after the box";
        if (c.silentWrite)
        {
            // The device answers again once the budget has run out: the write ends with the
            // command then in progress all the same.
            ASSERT_TRUE(budgetEnd.has_value());
            const AfterBudget after = SentAfterBudget(*budgetEnd, requestsAtBox);
            EXPECT_TRUE(after.stepWentOn.empty()) << "the write went on: " << testing::PrintToString(after.stepWentOn)
                                                  << " of " << testing::PrintToString(after.sent);
        }
        EXPECT_EQ(locksWhileOpen.join(QLatin1Char(';')).toStdString(),
                  "471100|081500|10|0|" + Platform::UserName().toStdString());
        EXPECT_EQ(StoredValues(QStringLiteral("TavorDX.Device.SerialNo")), "") << "nothing was saved";
        // Before its box the run left the device as the operator's link leaves it.
        EXPECT_FALSE(tableOpenWhenStopped) << "the table configuration was closed";
        EXPECT_EQ(levelWhenStopped, operatorLevel) << "protected again at the operator's level";
        // The exit released the lock.
        EXPECT_EQ(LockRows(), QStringList());
    }
}

// A transmitter that falls silent early in the read: the read stops at its budget after the command
// in progress (one transaction's time-out at most), the device is left as the operator's link
// leaves it, then the box comes, and nothing is sent after it. At the line's pace the run keeps
// its own budget of 120 s.
TEST_P(AutomationRun, ATransmitterFallingSilentInTheReadStopsTheReadAtItsBudget)
{
    using Clock = std::chrono::steady_clock;
    const bool paced = CHartSimulator::LinePacedRun();
    AutomationBudgets& budgets = AutomationBudgets::Current();
    // Without the line's pace a budget that ends in the read's run of commands, after its first
    // ones (three tries of 250 ms a command), long before the run could end.
    if (!paced)
        budgets.ticks[AutomationBudgets::Read] = 12;
    const qint64 budgetMs = static_cast<qint64>(budgets.ticks[AutomationBudgets::Read]) * budgets.tickMs;
    // One transaction of three tries on the run's port, as the driver bounds it.
    CHartCommunication line;
    const QString config = ProgramFolder().File(QStringLiteral("Hart.cfg"));
    ASSERT_TRUE(line.LoadSettings(config));
    const qint64 transactionMs = CHartDriver(&line, FALSE).TransactionTimeoutMs(CHartCommand(), 3);

    bool silenced = false;
    bool stopped = false;
    Clock::time_point readStart, budgetEnd, boxAt;
    bool budgetEnded = false;
    int requestsAtBox = -1;
    m_whenAsked = [&](const Platform::PromptRequest&) {
        if (requestsAtBox >= 0)
            return;
        boxAt = Clock::now();
        requestsAtBox = m_simulator.RequestCount();
    };
    const RunResult run = Run([&] {
        CHochtankAutomation* automation = RunningAutomation();
        if (!automation || stopped)
            return;
        const bool reading = automation->GetState() == CHochtankAutomation::StateReading;
        if (reading && !silenced && automation->IsStepTimerRunning())
        {
            m_simulator.ResetStatistics();
            m_simulator.InjectFault(CHartSimulator::Fault::Silence, 100000);
            silenced = true;
            readStart = Clock::now();
        }
        if (silenced && reading && !budgetEnded && !automation->IsStepTimerRunning())
        {
            budgetEnd = Clock::now();
            budgetEnded = true;
        }
        if (!silenced || automation->isVisible())
            return;
        stopped = true;
        m_simulator.ClearFaults();
        CloseProgramSoon();
    });
    m_whenAsked = {};
    EXPECT_FALSE(run.endedByGuard);
    ASSERT_TRUE(stopped);
    // The device stays silent through the closing before the box: the box says that it may be
    // left unprotected, and so does the log, never that it was protected.
    EXPECT_EQ(AskedTexts(run.program),
              "Automation aborted: waiting for next step timed out\n\nDer Transmitter hat seinen Schutz nicht "
              "angenommen (ERROR_READ_NO_DATA).\nEr ist m\xC3\xB6glicherweise ungesch\xC3\xBCtzt geblieben: Seine "
              "gesch\xC3\xBCtzten Werte k\xC3\xB6nnen ver\xC3\xA4ndert werden.");
    ASSERT_TRUE(budgetEnded);
    ASSERT_GE(requestsAtBox, 1);
    EXPECT_EQ(SentAfter(requestsAtBox), "") << "nothing was sent after the box";
    EXPECT_EQ(LogLinesWith(QStringLiteral("automation: the closing of the transmitter did not go through whole")).size(), 1);
    EXPECT_EQ(LogLinesWith(QStringLiteral("device not protected at access class")).size(), 1);
    EXPECT_EQ(LogLinesWith(QStringLiteral("device protected at access class")).join(QLatin1Char('\n')).toStdString(), "");

    // After the read's budget ran out the command then in progress ends, and none of the read's
    // follows.
    const AfterBudget after = SentAfterBudget(budgetEnd, requestsAtBox);
    EXPECT_TRUE(after.stepWentOn.empty()) << "the read went on: " << testing::PrintToString(after.stepWentOn) << " of "
                                          << testing::PrintToString(after.sent);
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    const qint64 readStopped = ms(after.stepEnded - readStart);
    EXPECT_LE(readStopped, budgetMs + transactionMs) << "the read ended " << readStopped - budgetMs
                                                     << " ms after its budget";
    RecordProperty("read_budget_ms", static_cast<int>(budgetMs));
    RecordProperty("budget_end_ms", static_cast<int>(ms(budgetEnd - readStart)));
    RecordProperty("read_stopped_ms", static_cast<int>(readStopped));
    RecordProperty("box_ms", static_cast<int>(ms(boxAt - readStart)));
    RecordProperty("transaction_timeout_ms", static_cast<int>(transactionMs));
}

// A line that asks for a run the program refuses (it names no position) runs nothing: the operator
// is told, and the program's exit code says that the run did not finish.
TEST_P(AutomationRun, ARefusedLineEndsWithTheExitCodeOfARunThatDidNotFinish)
{
    ShellTest::RunOptions options;
    options.beforeStart = [](CMirentol32App& app) {
        app.SetCommandLine(QStringLiteral("--automation --panumber=471100 --vknumber=081500 --device=2"));
    };
    const ShellTest::ProgramRun program = ShellTest::RunProgram(ProgramFolder(), options);
    EXPECT_EQ(program.exitCode, CMirentol32App::ExitRunNotFinished);
    ASSERT_EQ(program.asked.size(), 1);
    EXPECT_EQ(program.asked[0].text.toStdString(), "Die beim Programmstart \xC3\xBC" "bergebene Kommandozeile konnte nicht verarbeitet werden.");
    EXPECT_EQ(LogLinesWith(QStringLiteral("automation: the program ends with exit code 1: the run did not finish")).size(), 1);
    EXPECT_TRUE(m_simulator.ReceivedCommands().empty()) << "nothing went to the transmitter";
}

// No transmitter answers at the address the run asks: nobody is there for the question of a
// search, so none is asked; the run stops at once with the reason, long before its detection
// budget, and the program stays open for the operator.
TEST_P(AutomationRun, NoTransmitterAtTheAddressStopsTheRunAtOnceWithoutAQuestion)
{
    CHartSimulator::Identity identity = m_simulator.GetIdentity();
    identity.pollingAddress = 9;
    m_simulator.SetIdentity(identity);
    // A budget the run would wait out for a minute.
    AutomationBudgets::Current().tickMs = 1000;
    bool stopped = false;
    const RunResult run = RunUntilTheRunStopsIn(CHochtankAutomation::StateSelectDevice, stopped, 50000);
    EXPECT_FALSE(run.endedByGuard);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(AskedTexts(run.program), "Automation aborted: no transmitter at address 0");
    EXPECT_EQ(LogLinesWith(QStringLiteral("automation: no transmitter at address 0")).size(), 1);
    EXPECT_TRUE(LogLinesWith(QStringLiteral("automation: waiting for next step timed out")).isEmpty());
    EXPECT_EQ(LockRows(), QStringList());
}

// The session ends (SIGTERM) during the run's write, as the write closes the table, with the
// write's last command, or during the read that follows the write: the transmitter's command run
// stops after the command on the line, nothing else of the module goes out (no table check after
// the close, no leading reads of the read that follows a write), and the program ends as soon as
// it has closed the table configuration and protected the device again, as the end of a session
// leaves it. Each moment is a run of its own (a whole run at the line's pace takes over a minute).
TEST_P(AutomationRun, TheSessionEndingDuringTheWriteStopsTheRunAfterTheCommandOnTheLine)
{
    EndTheSessionAtTheRequestOf(147);
}

TEST_P(AutomationRun, TheSessionEndingAsTheWriteClosesTheTableStopsTheRunAfterTheCommandOnTheLine)
{
    EndTheSessionAtTheRequestOf(143);
}

TEST_P(AutomationRun, TheSessionEndingAtTheWritesLastCommandStopsTheRunAfterTheCommandOnTheLine)
{
    EndTheSessionAtTheRequestOf(18);
}

TEST_P(AutomationRun, TheSessionEndingDuringTheReadAfterTheWriteStopsTheRunAfterTheCommandOnTheLine)
{
    EndTheSessionAtTheRequestOf(146);
}

// The session ends (SIGTERM) while the operator's search for the device goes over the addresses:
// the search ends before its next request (the try on the line ends), no long frame follows, the
// module's link start sends nothing, and the program ends with only the closing of the module's
// device on the line (142, 143, 166). Seen through the port's seam: every request handed to it.
TEST_P(AutomationRun, TheSessionEndingStopsTheAddressSearch)
{
    // The device answers at address 9 only: the link start at address 0 finds nothing, and the
    // operator asks for the search (every question is answered yes).
    CHartSimulator::Identity identity = m_simulator.GetIdentity();
    identity.pollingAddress = 9;
    m_simulator.SetIdentity(identity);
    struct Request
    {
        int command;
        int address; // -1: a long frame
    };
    std::mutex mutex;
    std::vector<Request> sent;
    int signalledAt = -1;
    Platform::SerialOutputCalls calls;
    calls.write = [&](int fd, const void* data, size_t length) {
        const auto* bytes = static_cast<const BYTE*>(data);
        size_t i = 0;
        while (i < length && bytes[i] == 0xFF)
            ++i;
        if (i >= 2 && i + 1 < length)
        {
            const bool longFrame = (bytes[i] & 0x80) != 0;
            const size_t command = i + 1 + (longFrame ? 5 : 1);
            if (command < length)
            {
                std::lock_guard<std::mutex> lock(mutex);
                sent.push_back({bytes[command], longFrame ? -1 : bytes[i + 1] & 0x3F});
                // The search's first request to address 1: the session ends while it is on the line.
                if (signalledAt < 0 && !longFrame && sent.back().address == 1)
                {
                    signalledAt = static_cast<int>(sent.size());
                    ::raise(SIGTERM);
                }
            }
        }
        return ::write(fd, data, length);
    };
    struct Seam
    {
        Platform::SerialOutputCalls previous;
        ~Seam() { Platform::InstallSerialOutput(previous); }
    } seam{Platform::InstallSerialOutput(calls)};
    ShellTest::RunOptions options;
    options.closeWhenShown = false;
    options.whileShown = [](CMirentol32App& app) {
        // The operator chooses the TavorDX module on the transmitter page's protocol page.
        CMirentol32Dlg* window = app.m_pMainDlg;
        ASSERT_NE(window, nullptr);
        window->ActivatePage(&window->m_pageTransmitter);
        auto* modules = Platform::FindControl<QComboBox>(&window->m_pageTransmitter.GetProtocolPage(),
                                                         CPageTransmitterProtocol::IDC_MODULE);
        ASSERT_NE(modules, nullptr);
        const int index = modules->findText(QStringLiteral("TavorDX HART 7"));
        ASSERT_GE(index, 0);
        modules->setCurrentIndex(index);
        emit modules->activated(index);
    };
    const ShellTest::ProgramRun program = ShellTest::RunProgram(ProgramFolder(), options);
    // The next run is in a new session.
    g_bSystemShutdown = 0;
    Platform::EndPrompts(false);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_EQ(program.exitCode, 0);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_GE(signalledAt, 1) << "no search";
    // After it only the closing and the lock of the module's link (142, 143, 166), and, while they
    // wait out their tries, the polling loop's reading (3) as at every session's end.
    QStringList after;
    for (size_t i = static_cast<size_t>(signalledAt); i < sent.size(); ++i)
        if (sent[i].command != 142 && sent[i].command != 143 && sent[i].command != 166 &&
            !(sent[i].command == 3 && sent[i].address < 0))
            after << QStringLiteral("%1@%2").arg(sent[i].command).arg(sent[i].address);
    EXPECT_EQ(after.join(QLatin1Char(',')).toStdString(), "") << "sent after the session's end";
}

// A run whose write the device cuts short inside the table (it falls silent for a point's three
// tries) fails, and its closing gives the device back the table it came with: the run's end box
// says so beside its reason, in the operator's words, and the log says what the device holds.
TEST_P(AutomationRun, AWriteCutInsideTheTableEndsWithTheTableGivenBackAndTheBoxSaysIt)
{
    // The transmitter as it comes to the bench, linearised earlier.
    m_simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QStringLiteral("150"));
    SetPercentTable(m_profile, {{"0", "0", "3"}, {"30", "28.5", "31"}, {"65", "61.25", "66"}, {"100", "100", "97"}});
    // (The simulator's texts carry the display's separator, which the program's language sets.)
    const auto held = [this] { return QString::fromStdString(HeldTable(m_profile)).replace(u',', u'.').toStdString(); };
    const std::string earlier = held();
    std::atomic<int> points{0};
    m_simulator.SetRequestObserver([&](int number) {
        if (number == 147 && ++points == 2)
            m_simulator.InjectFault(CHartSimulator::Fault::Silence, 3);
    });
    bool stopped = false;
    const RunResult run = RunUntilTheRunStopsIn(CHochtankAutomation::StateWriting, stopped);
    m_simulator.SetRequestObserver({});
    EXPECT_TRUE(stopped);
    EXPECT_EQ(AskedTexts(run.program),
              "Automation aborted: failed writing transmitter\n\nDie Tabelle des Transmitters (HART ID 66051) wurde geschlossen, wie sie "
              "vor dem Start war: Er h\xC3\xA4lt wieder seine fr\xC3\xBChere Tabelle, g\xC3\xBCltig.");
    EXPECT_EQ(held(), earlier);
    EXPECT_EQ(LogLinesWith(QStringLiteral("automation: the transmitter holds the table it had before the run")).size(), 1);
    EXPECT_EQ(LogLinesWith(QStringLiteral("automation: the transmitter answered every command of its closing")).size(), 1);
}

// A run that succeeded, on a transmitter that does not take its lock at the end: the link ends
// before the run does, so the run says it in its log, the record stays saved, and the program ends
// by itself right after, without a box that nobody would close: its exit code tells the line's
// controller that the transmitter may be left open.
TEST_P(AutomationRun, ATransmitterThatRefusesItsLockAtTheEndOfARunThatSucceededEndsTheProgramWithTheExitCode)
{
    // The device's lock is another than the plug-in's file gives.
    m_profile.SetProtectionCodes(kAutomationRunCodes[0], kAutomationRunCodes[1], {0, 0x0BADC0DE});
    int operatorClass = -1;
    const RunResult run = Run([&] {
        if (CHochtankAutomation* automation = RunningAutomation(); automation && automation->GetState() == CHochtankAutomation::StateReading)
            operatorClass = m_profile.UnlockedLevel();
    });
    EXPECT_FALSE(run.endedByGuard);
    EXPECT_EQ(AskedTexts(run.program), "") << "no box waits for anybody";
    EXPECT_EQ(run.program.exitCode, CMirentol32App::ExitTransmitterUnprotected);
    // In this order: the run finished, said what the device did not take, and the program ended
    // naming its exit code.
    const QStringList log = LogLinesWith(QStringLiteral("automation: "));
    const auto at = [&log](const char* text) {
        for (qsizetype i = 0; i < log.size(); ++i)
            if (log[i].contains(QLatin1String(text)))
                return i;
        return qsizetype(-1);
    };
    const qsizetype finishing = at("automation: finishing automation");
    const qsizetype unprotected = at("automation: the run has finished, but the transmitter did not take its protection "
                                     "at the end: Der Transmitter hat seinen Schutz nicht angenommen (Access Restricted).");
    const qsizetype exitCode = at("automation: the program ends with exit code 3: the run finished, its record saved, but "
                                  "the transmitter did not take its protection: it may be left unprotected");
    EXPECT_GE(finishing, 0);
    EXPECT_GT(unprotected, finishing);
    EXPECT_GT(exitCode, unprotected) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(operatorClass, 0);
    EXPECT_EQ(m_profile.UnlockedLevel(), operatorClass) << "the device stays open at the operator's class";
    EXPECT_EQ(StoredValues(QStringLiteral("TavorDX.Device.SerialNo")), "1|SN-20931") << "the record was saved";
    EXPECT_EQ(LockRows(), QStringList());
}

// A write cut inside the table by a transmitter that then stays silent: neither the run's closing
// nor the module's unloading at the program's end reaches it, so it keeps its table configuration
// open and its class unlocked. Every line of the log says so (none says the table was closed), and
// the exit code says that the run did not finish and the transmitter may be left open.
TEST_P(AutomationRun, ATransmitterSilentThroughTheClosingIsSaidLeftOpenAndGivesTheExitCode)
{
    std::atomic<int> points{0};
    m_simulator.SetRequestObserver([&](int number) {
        if (number == 147 && ++points == 2)
            m_simulator.InjectFault(CHartSimulator::Fault::Silence, 100000);
    });
    int operatorClass = -1;
    bool stopped = false;
    const RunResult run = Run([&] {
        CHochtankAutomation* automation = RunningAutomation();
        if (!automation || stopped)
            return;
        if (automation->GetState() == CHochtankAutomation::StateReading)
            operatorClass = m_profile.UnlockedLevel();
        if (automation->GetState() != CHochtankAutomation::StateWriting || automation->isVisible())
            return;
        stopped = true;
        CloseProgramSoon();
    });
    m_simulator.SetRequestObserver({});
    EXPECT_FALSE(run.endedByGuard);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(m_profile.IsTableConfigurationOpen());
    EXPECT_GT(operatorClass, 0);
    EXPECT_EQ(m_profile.UnlockedLevel(), operatorClass);
    EXPECT_EQ(run.program.exitCode, CMirentol32App::ExitRunNotFinishedTransmitterUnprotected);
    const QStringList closings = LogLinesWith(QStringLiteral("the transmitter's closing ("));
    EXPECT_FALSE(closings.isEmpty());
    for (const QString& line : closings)
    {
        EXPECT_TRUE(line.contains(QLatin1String("did not go through whole"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String("under configuration"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String("the transmitter did not take its protection: it may be left unprotected")))
            << line.toStdString();
    }
    EXPECT_EQ(LogLinesWith(QStringLiteral("table and protection closed")).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(LogLinesWith(QStringLiteral("automation: the program ends with exit code 4: the run did not finish")).size(), 1);
}

// The operator cancels the run while the device is read, and the session ends right after: the
// closing and the link's end (its lock) pass the session's stop, so the device is locked, not left
// at the operator's class; the exit code says nothing is left open.
TEST_P(AutomationRun, TheSessionEndingRightAfterTheRunsCancelStillLocksTheDevice)
{
    bool cancelled = false;
    int operatorClass = -1;
    const RunResult run = Run([&] {
        CHochtankAutomation* automation = RunningAutomation();
        if (!automation || cancelled || automation->GetState() != CHochtankAutomation::StateReading ||
            !automation->IsStepTimerRunning() || m_simulator.RequestCount() < 20)
            return;
        cancelled = true;
        operatorClass = m_profile.UnlockedLevel();
        // The run's own Cancel, while the line is busy: the run's command stops after the
        // command on the line.
        auto* cancel = Platform::FindControl<QAbstractButton>(automation, IDCANCEL);
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        ::raise(SIGTERM);
    });
    // The next run is in a new session.
    g_bSystemShutdown = 0;
    Platform::EndPrompts(false);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(run.endedByGuard);
    EXPECT_GT(operatorClass, 0);
    EXPECT_EQ(m_profile.UnlockedLevel(), 0) << "locked as the link ended";
    EXPECT_EQ(m_simulator.ValueText(142, QStringLiteral("Configuration Status")), QStringLiteral("0"));
    EXPECT_TRUE(LogLinesWith(QStringLiteral("device not locked as its link ends")).isEmpty());
    // The run did not finish, and nothing is left open.
    EXPECT_EQ(run.program.exitCode, CMirentol32App::ExitRunNotFinished);
}

MIRENTOL_DB_ENGINES(AutomationRun);
