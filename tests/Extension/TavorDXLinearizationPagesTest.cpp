// The linearisation, factory and debug pages of the framework as the TavorDX plug-in configures
// them, against the simulated transmitter: the table as the device holds it and as it goes back,
// the refusals of a write, the stamps and status commands around a table, measuring, the magnetic
// field between the protection commands, the flow log and the pre-linearisation points.
#include "TavorDXPagesFixture.h"

#include "DialogLayoutCheck.h"
#include "DoubleFormat.h"
#include "HartComboBox.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "LineGraph.h"
#include "PageDebug.h"
#include "PageFactory.h"
#include "PageLinearization.h"
#include "ProgressDialog.h"
#include "Prompt.h"
#include "SimulatedPercentTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

using namespace ExtensionTest;

namespace ExtensionTest
{
// Device, process conditions, linearisation (as the page profile says), factory (level 3) and
// debug (level 3) pages.
HartModuleProfile LinearizationPagesProfile(const LinearizationPageProfile& page = LinearizationPageProfile())
{
    HartModuleProfile profile = TavorDXPagesProfile();
    profile.pages.pop_back();
    profile.pages.push_back({HartPageRole::Linearization, 0, [page](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
                                 return new CPageLinearization(module, parent,
                                                               CHartPage::StandardDescriptor(HartPageRole::Linearization), page);
                             }});
    profile.pages.push_back({HartPageRole::Factory, 3, [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
                                 return new CPageFactory(module, parent);
                             }});
    profile.pages.push_back({HartPageRole::Debug, 3, [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
                                 return new CPageDebug(module, parent);
                             }});
    return profile;
}

class TavorDXLinearizationPages : public TavorDXPagesFixture
{
protected:
    void Create(int userLevel, const LinearizationPageProfile& page = LinearizationPageProfile())
    {
        const HartModuleProfile pages = LinearizationPagesProfile(page);
        CreatePagesModule(userLevel, &pages);
    }
    // The page of a family that opens the table itself (167, then 143) and writes only a changed
    // table, the manufacturer's stamp from level 1.
    static LinearizationPageProfile ChangedOnlyProfile()
    {
        LinearizationPageProfile page;
        page.start = LinearizationStart::ResetThenOpen;
        page.write = LinearizationWrite::ChangedOnly;
        page.factoryStampLevel = 1;
        return page;
    }
    CPageLinearization* Linearization() const
    {
        return dynamic_cast<CPageLinearization*>(module->GetRolePage(HartPageRole::Linearization));
    }
    CPageFactory* Factory() const { return dynamic_cast<CPageFactory*>(module->GetRolePage(HartPageRole::Factory)); }
    CPageDebug* Debug() const { return dynamic_cast<CPageDebug*>(module->GetRolePage(HartPageRole::Debug)); }
    // The device's table: points as (x percent of the end value, y percent of 4..20 mA, SKT) from
    // index 0 (the rest point) on; the other indices unused.
    void SetDeviceTable(const std::vector<std::array<const char*, 3>>& points, const char* endValue)
    {
        simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QLatin1String(endValue));
        // Volume flow at operating conditions in l/h, a gas.
        simulator.SetValueText(144, QStringLiteral("Flags"), QStringLiteral("33"));
        simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
        SetPercentTable(profile, points);
    }
    std::vector<int> Sent()
    {
        std::vector<int> numbers;
        for (const auto& e : profile.Events())
            numbers.push_back(e.command);
        return numbers;
    }
    static long Count(const std::vector<int>& sent, int command) { return std::count(sent.begin(), sent.end(), command); }
    // Waits until the condition holds (events processed), at most the time.
    static bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
};
} // namespace ExtensionTest

TEST_F(TavorDXLinearizationPages, ADeviceTableOfThreePointsIsShownAndWrittenBackWithTheRestPointAtIndexZero)
{
    // End value 200 l/h: rest point, then 25, 50 and 100 percent.
    SetDeviceTable({{"0", "0", "0"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}}, "200");
    Create(2);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageLinearization* page = Linearization();
    const char* shown[][3] = {{"98.0", "200.0", "20.00"}, {"55.0", "100.0", "12.00"}, {"20.0", "50.0", "8.00"}};
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(page->m_skt[row]->GetGuiValue(), QLatin1String(shown[row][0])) << row;
        EXPECT_EQ(page->m_q[row]->GetGuiValue(), QLatin1String(shown[row][1])) << row;
        EXPECT_EQ(page->m_current[row]->GetGuiValue(), QLatin1String(shown[row][2])) << row;
    }
    for (int row = 3; row < 12; ++row)
        EXPECT_TRUE(page->m_q[row]->GetGuiValue().isEmpty()) << row;
    EXPECT_EQ(page->m_q[12]->GetGuiValue(), QStringLiteral("0.0"));
    EXPECT_EQ(page->m_iSoll[1]->text(), QStringLiteral("12.00"));
    EXPECT_FALSE(page->m_start->isChecked());
    // The document holds flow values and mA, the rest point as the last of each run.
    const CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Linearization.Q_00")), QStringLiteral("200.0"));
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Linearization.Q_03")), QStringLiteral("0.0"));
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Linearization.FlowMax")), QStringLiteral("200.0"));

    // Started, the same table goes back as it came, closed by the status; level 2 resets the
    // extended status right after it, then stamps the factory calibration.
    page->OnBnClickedStart();
    ASSERT_TRUE(page->m_start->isChecked());
    ASSERT_TRUE(profile.IsTableConfigurationOpen());
    profile.ClearEvents();
    ASSERT_TRUE(module->WriteAll(page));
    std::vector<int> sent = Sent();
    sent.erase(std::find(sent.begin(), sent.end(), 144), sent.end()); // the read after the write
    // The module's check of the closed table (48) is no write of the page.
    sent.erase(std::remove(sent.begin(), sent.end(), 48), sent.end());
    EXPECT_EQ(Count(sent, 147), 4) << testing::PrintToString(sent);
    EXPECT_EQ(Count(sent, 169), 4);
    EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Table Index")), QStringLiteral("3"));
    const auto close = std::find(sent.begin(), sent.end(), 143);
    ASSERT_NE(close, sent.end());
    ASSERT_LE(close + 3, sent.end());
    EXPECT_EQ(*(close + 1), 167);
    EXPECT_EQ(*(close + 2), 201);
    EXPECT_FALSE(profile.IsTableConfigurationOpen());
    EXPECT_EQ(simulator.ValueText(200, QStringLiteral("Calibrator ID")), QStringLiteral("tester"));
    // The read after the write shows the same table: the rest point went to index 0.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(page->m_q[row]->GetGuiValue(), QLatin1String(shown[row][1])) << row;
    EXPECT_EQ(page->m_q[12]->GetGuiValue(), QStringLiteral("0.0"));
    EXPECT_FALSE(page->m_start->isChecked());

    ShowPage(page);
    EXPECT_TRUE(TestSupport::DialogLayoutProblems(page).isEmpty())
        << TestSupport::DialogLayoutProblems(page).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(SaveScreenshot(page, QStringLiteral("TavorDXLinearizationPage")));
}

// A table written shorter than the one the device held leaves the device's rows after its new last
// index as they were; only the conditions' table index says where the table ends. The read after
// the write, the page and the document take that table alone: a point taken out does not come back,
// and the next write finds no change in the rows the device does not use.
TEST_F(TavorDXLinearizationPages, AShorterTableWrittenOverALongerOneReadsBackWithoutTheOldPoints)
{
    // End value 200 l/h: the rest point, 25, 50, 75 and 100 percent.
    SetDeviceTable({{"0", "0", "0"}, {"25", "25", "20"}, {"50", "50", "45"}, {"75", "75", "70"}, {"100", "100", "98"}},
                   "200");
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Create(2);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageLinearization* page = Linearization();
    ASSERT_EQ(page->m_q[0]->GetGuiValue(), QStringLiteral("200.0"));
    ASSERT_EQ(page->m_q[3]->GetGuiValue(), QStringLiteral("50.0"));

    // The top point taken out: three points and the rest point go to indices 0 to 3.
    page->m_q[0]->SetGuiValue(QString());
    page->m_current[0]->SetGuiValue(QString());
    page->m_skt[0]->SetGuiValue(QString());
    page->OnBnClickedStart();
    ASSERT_TRUE(page->m_start->isChecked());
    profile.ClearEvents();
    ASSERT_TRUE(module->WriteAll(page));
    EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Table Index")), QStringLiteral("3"));
    EXPECT_EQ(profile.EventsOf(147).size(), 4u);
    // The device keeps the old top point after its table, as a transmitter does.
    EXPECT_EQ(profile.IndexedValueText(146, 4, QStringLiteral("x Value")).toDouble(), 100.0);

    const char* flows[] = {"150.0", "100.0", "50.0"};
    const char* currents[] = {"16.00", "12.00", "8.00"};
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(page->m_q[row]->GetGuiValue(), QLatin1String(flows[row])) << row;
        EXPECT_EQ(page->m_current[row]->GetGuiValue(), QLatin1String(currents[row])) << row;
    }
    for (int row = 3; row < 12; ++row)
    {
        EXPECT_TRUE(page->m_q[row]->GetGuiValue().isEmpty()) << row;
        EXPECT_TRUE(page->m_current[row]->GetGuiValue().isEmpty()) << row;
    }
    EXPECT_EQ(page->m_q[12]->GetGuiValue(), QStringLiteral("0.0"));
    const CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Linearization.Q_00")), QStringLiteral("150.0"));
    EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.Linearization.Q_03")), QStringLiteral("0.0"));
    for (const char* name : {"Q_04", "I_04", "SKT_04"})
        EXPECT_TRUE(values.GetText(QStringLiteral("TavorDX.Linearization.") + QLatin1String(name)).isEmpty()) << name;

    // Written again as it stands, not started: no row differs from the device, so no table goes out
    // and the write asks for no start.
    ASSERT_FALSE(page->m_start->isChecked());
    profile.ClearEvents();
    answers.asked.clear();
    module->WriteAll(page);
    EXPECT_TRUE(profile.EventsOf(147).empty());
    for (const auto& asked : answers.asked)
        EXPECT_NE(asked.text, HartText(1039));
}

TEST_F(TavorDXLinearizationPages, AWriteWithoutStartedConfigurationSendsNothingOrIsRefused)
{
    SetDeviceTable({{"0", "0", "0"}, {"50", "50", "60"}, {"100", "100", "100"}}, "100");
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Create(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageLinearization* page = Linearization();
    const struct
    {
        const char* change;
        bool refused;
    } cases[] = {{"nothing", false}, {"language", true}, {"current", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
        if (QLatin1String(c.change) == QLatin1String("language"))
            page->m_language->SetGuiValue(QStringLiteral("2"));
        else if (QLatin1String(c.change) == QLatin1String("current"))
            page->m_current[0]->SetGuiValue(QStringLiteral("19.50"));
        answers.asked.clear();
        profile.ClearEvents();
        EXPECT_FALSE(module->WriteAll(page));
        EXPECT_TRUE(Sent().empty()) << testing::PrintToString(Sent());
        ASSERT_FALSE(answers.asked.isEmpty());
        const QString expected = c.refused ? HartText(1039) : HartText(GetHartTextIds().noCommandsToSend);
        EXPECT_EQ(answers.asked.back().text, expected);
        // A refused table is shown again as it was before the write.
        EXPECT_EQ(page->m_q[0]->GetGuiValue(), QStringLiteral("100.0"));
        EXPECT_EQ(page->m_q[12]->GetGuiValue(), QStringLiteral("0.0"));
    }
}

// Flows set up for the points but no current measured yet (the order's data, before the
// calibration): there is no point to write, also where a current cell holds the 0.0 an earlier load
// filled in, or less than the loop's 4 mA. The started table is not closed as a valid empty one,
// nothing of it is sent, and the page and the document keep the flows and scale marks.
TEST_F(TavorDXLinearizationPages, ATableWithoutPointsIsNotWritten)
{
    SetDeviceTable({}, "100");
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Create(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageLinearization* page = Linearization();
    const char* flows[] = {"100.0", "80.0", "60.0", "40.0", "20.0"};
    const char* marks[] = {"95.0", "75.5", "55.0", "37.5", "18.0"};
    const struct
    {
        const char* name;
        const char* current; // of every row with a flow
    } cases[] = {{"none measured", ""}, {"a 0.0 nobody measured", "0.0"}, {"below the loop's 4 mA", "3.50"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int row = 0; row < 5; ++row)
        {
            page->m_q[row]->SetGuiValue(QLatin1String(flows[row]));
            page->m_skt[row]->SetGuiValue(QLatin1String(marks[row]));
            page->m_current[row]->SetGuiValue(QLatin1String(c.current));
        }
        page->m_q[12]->SetGuiValue(QStringLiteral("0.0"));
        page->m_skt[12]->SetGuiValue(QStringLiteral("2.0"));
        page->m_current[12]->SetGuiValue(QLatin1String(c.current));
        page->OnBnClickedStart();
        ASSERT_TRUE(page->m_start->isChecked());
        answers.asked.clear();
        profile.ClearEvents();
        EXPECT_FALSE(module->WriteAll(page));
        const std::vector<int> sent = Sent();
        for (int command : {145, 147, 169, 143})
            EXPECT_EQ(Count(sent, command), 0) << command << " in " << testing::PrintToString(sent);
        ASSERT_FALSE(answers.asked.isEmpty());
        EXPECT_EQ(answers.asked.back().text, HartText(1082));
        const CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
        for (int row = 0; row < 5; ++row)
        {
            EXPECT_EQ(page->m_q[row]->GetGuiValue(), QLatin1String(flows[row])) << row;
            EXPECT_EQ(page->m_skt[row]->GetGuiValue(), QLatin1String(marks[row])) << row;
            EXPECT_EQ(page->m_current[row]->GetGuiValue(), QLatin1String(c.current)) << row;
            EXPECT_EQ(values.GetText(QString::asprintf("TavorDX.Linearization.Q_%02d", row)), QLatin1String(flows[row])) << row;
            EXPECT_EQ(values.GetText(QString::asprintf("TavorDX.Linearization.SKT_%02d", row)), QLatin1String(marks[row])) << row;
        }
    }

    // The rest point alone is no point with a flow: nothing goes out either.
    for (int row = 0; row < 5; ++row)
        page->m_current[row]->SetGuiValue(QString());
    page->m_current[12]->SetGuiValue(QStringLiteral("4.00"));
    answers.asked.clear();
    profile.ClearEvents();
    EXPECT_FALSE(module->WriteAll(page));
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.asked.back().text, HartText(1082));
    for (int command : {145, 147, 169, 143})
        EXPECT_EQ(Count(Sent(), command), 0) << command;

    // One measured point beside the rest point, the other flows still waiting for their current
    // (one holding the 0.0 nobody measured): the table would reach the device shorter than the
    // record's rows, so nothing goes out, and the box names the rows to measure.
    page->m_current[0]->SetGuiValue(QStringLiteral("20.00"));
    page->m_current[2]->SetGuiValue(QStringLiteral("0.0"));
    answers.asked.clear();
    profile.ClearEvents();
    EXPECT_FALSE(module->WriteAll(page));
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.asked.back().text, HartText(1089).replace(QLatin1String("%s"), QLatin1String("2, 3, 4, 5")));
    for (int command : {145, 147, 169, 143})
        EXPECT_EQ(Count(Sent(), command), 0) << command;
    EXPECT_EQ(page->m_current[2]->GetGuiValue(), QStringLiteral("0.0"));

    // Every row measured: the whole table goes out, each flow with its own current.
    const char* currents[] = {"20.00", "16.80", "13.60", "10.40", "7.20"};
    for (int row = 0; row < 5; ++row)
        page->m_current[row]->SetGuiValue(QLatin1String(currents[row]));

    // A row that is no point for another reason than a missing current: a current below the
    // loop's 4 mA (the device would hold 4 mA), or a current without its flow (the device would
    // count its index inside the table and keep there whatever it held). Each is named with its
    // reason, in German and English, all kinds in one box, and nothing reaches the device.
    const struct
    {
        const char* name;
        int emptiedCurrentRow;   // -1: none
        const char* restCurrent;
        int currentWithoutFlowRow; // -1: none
        std::vector<std::pair<int, const char*>> texts; // text id and the rows it names
        const char* reasonEn;
        const char* reasonDe;
    } noPoints[] = {
        {"the rest point below 4 mA", -1, "3.99", -1, {{1090, "RP"}}, "below 4 mA", "unter 4 mA"},
        {"a current without its flow", -1, "4.00", 5, {{1091, "6"}}, "current but no flow", "Strom, aber ohne Durchfluss"},
        {"all three kinds", 3, "3.99", 5, {{1089, "4"}, {1090, "RP"}, {1091, "6"}}, "below 4 mA", "unter 4 mA"},
    };
    const auto DeviceTable = [this] {
        // In either language's numbers.
        QStringList held{simulator.ValueText(144, QStringLiteral("Table Index"))};
        for (int index = 0; index < 13; ++index)
            for (int command : {146, 168})
                for (const char* field : {"x Value", "y Value"})
                    held << profile.IndexedValueText(command, index, QLatin1String(field)).replace(u',', u'.');
        return held;
    };
    const QStringList deviceBefore = DeviceTable();
    for (const auto& c : noPoints)
    {
        SCOPED_TRACE(c.name);
        for (const bool german : {false, true})
        {
            std::optional<GermanNumbersScope> language;
            if (german)
                language.emplace();
            for (int row = 0; row < 5; ++row)
                page->m_current[row]->SetGuiValue(row == c.emptiedCurrentRow ? QString() : QLatin1String(currents[row]));
            page->m_current[12]->SetGuiValue(QLatin1String(c.restCurrent));
            if (c.currentWithoutFlowRow >= 0)
                page->m_current[c.currentWithoutFlowRow]->SetGuiValue(QStringLiteral("6.00"));
            answers.asked.clear();
            profile.ClearEvents();
            EXPECT_FALSE(module->WriteAll(page));
            for (int command : {145, 147, 169, 143})
                EXPECT_EQ(Count(Sent(), command), 0) << command;
            EXPECT_EQ(DeviceTable(), deviceBefore);
            QStringList expected;
            for (const auto& [id, rows] : c.texts)
                expected << HartText(id).replace(QLatin1String("%s"), QLatin1String(rows));
            ASSERT_FALSE(answers.asked.isEmpty());
            EXPECT_EQ(answers.asked.back().text, expected.join(QStringLiteral("\n\n")));
            EXPECT_TRUE(answers.asked.back().text.contains(QLatin1String(german ? c.reasonDe : c.reasonEn)))
                << qPrintable(answers.asked.back().text);
            // The screen keeps what the operator typed.
            EXPECT_EQ(page->m_current[12]->GetGuiValue().replace(u',', u'.'), QLatin1String(c.restCurrent));
            if (c.currentWithoutFlowRow >= 0)
            {
                EXPECT_EQ(page->m_current[c.currentWithoutFlowRow]->GetGuiValue().replace(u',', u'.'), QStringLiteral("6.00"));
                EXPECT_TRUE(page->m_q[c.currentWithoutFlowRow]->GetGuiValue().isEmpty());
                page->m_current[c.currentWithoutFlowRow]->SetGuiValue(QString());
            }
        }
    }
    for (int row = 0; row < 5; ++row)
        page->m_current[row]->SetGuiValue(QLatin1String(currents[row]));
    page->m_current[12]->SetGuiValue(QStringLiteral("4.00"));
    profile.ClearEvents();
    module->WriteAll(page);
    const std::vector<int> written = Sent();
    const std::vector<int> table(written.begin(), std::find(written.begin(), written.end(), 143));
    EXPECT_EQ(Count(table, 147), 6) << testing::PrintToString(written);
    EXPECT_EQ(Count(table, 169), 6);
    QStringList points;
    for (const auto& point : profile.EventsOf(147))
        points << point.request.at(QStringLiteral("x Value")) + QLatin1Char('/') + point.request.at(QStringLiteral("y Value"));
    EXPECT_EQ(points.join(u' ').replace(u',', u'.'),
              QStringLiteral("0.0/0.0 20.0/20.0 40.0/40.0 60.0/60.0 80.0/80.0 100.0/100.0"));
    EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Table Index")), QStringLiteral("5"));
}

TEST_F(TavorDXLinearizationPages, AStartOfItsOwnResetsTheStatusFirstAndTicksTheBoxOnlyWhenBothCommandsSucceed)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Create(1, ChangedOnlyProfile());
    CPageLinearization* page = Linearization();
    const struct
    {
        BYTE openCode;
        bool boxBefore;
        bool started;
    } cases[] = {{0, false, true}, {CTavorDXSimulatorProfile::AccessRestricted, false, false}, {0, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.openCode) << " " << c.boxBefore);
        simulator.SetResponseCode(143, c.openCode);
        page->m_start->setChecked(c.boxBefore);
        answers.asked.clear();
        profile.ClearEvents();
        page->OnBnClickedStart();
        // 167 first, then 143 (a refused one with the driver's tries). Before the first opening,
        // which no whole read preceded, the device's table is read once (its state, conditions and
        // the rows of its table): the table it comes with is the one a closing gives back.
        std::vector<int> sent = Sent();
        if (&c == &cases[0])
        {
            const auto opening = std::find(sent.begin(), sent.end(), 167);
            const std::vector<int> read(sent.begin(), opening);
            EXPECT_EQ(Count(read, 142), 1) << testing::PrintToString(sent);
            EXPECT_EQ(Count(read, 144), 1) << testing::PrintToString(sent);
            EXPECT_EQ(Count(read, 146) + Count(read, 168) + 2, static_cast<long>(read.size())) << testing::PrintToString(sent);
            sent.erase(sent.begin(), opening);
        }
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent.front(), 167);
        EXPECT_EQ(Count(sent, 143), static_cast<long>(sent.size() - 1)) << testing::PrintToString(sent);
        EXPECT_EQ(page->m_start->isChecked(), c.started);
        if (c.started)
        {
            EXPECT_TRUE(profile.IsTableConfigurationOpen());
            EXPECT_TRUE(answers.asked.isEmpty());
            const auto open = profile.EventsOf(143);
            ASSERT_EQ(open.size(), 1u);
            EXPECT_EQ(open[0].request.at(QStringLiteral("Table Status")), QStringLiteral("0"));
            EXPECT_EQ(open[0].request.at(QStringLiteral("Configuration Status")), QStringLiteral("1"));
        }
        else
        {
            ASSERT_EQ(answers.asked.size(), 1);
            EXPECT_TRUE(answers.asked.back().text.contains(QStringLiteral("Access Restricted")))
                << answers.asked.back().text.toStdString();
        }
    }
    simulator.SetResponseCode(143, 0);
}

TEST_F(TavorDXLinearizationPages, AFamilyThatWritesOnlyAChangedTableSendsItWithTheResetRightBeforeTheClose)
{
    SetDeviceTable({{"0", "0", "0"}, {"50", "50", "60"}, {"100", "100", "100"}}, "100");
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Create(1, ChangedOnlyProfile());
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageLinearization* page = Linearization();

    // Unchanged, nothing of the page goes out, started or not.
    for (bool started : {false, true})
    {
        SCOPED_TRACE(started);
        if (started)
            page->OnBnClickedStart();
        ASSERT_EQ(page->m_start->isChecked(), started);
        answers.asked.clear();
        profile.ClearEvents();
        EXPECT_FALSE(module->WriteAll(page));
        EXPECT_TRUE(Sent().empty()) << testing::PrintToString(Sent());
        ASSERT_FALSE(answers.asked.isEmpty());
        EXPECT_EQ(answers.asked.back().text, HartText(GetHartTextIds().noCommandsToSend));
        EXPECT_EQ(page->m_q[0]->GetGuiValue(), QStringLiteral("100.0"));
    }

    // A changed current: the conditions, the rows, the manufacturer's stamp, 167 and 143 last.
    page->m_current[1]->SetGuiValue(QStringLiteral("12.50"));
    profile.ClearEvents();
    ASSERT_TRUE(module->WriteAll(page));
    std::vector<int> sent = Sent();
    sent.erase(std::find(sent.begin(), sent.end(), 144), sent.end()); // the read after the write
    sent.erase(std::remove(sent.begin(), sent.end(), 48), sent.end());
    ASSERT_EQ(sent.size(), 10u) << testing::PrintToString(sent);
    EXPECT_EQ(sent.front(), 145);
    EXPECT_EQ(Count(sent, 147), 3);
    EXPECT_EQ(Count(sent, 169), 3);
    EXPECT_EQ(std::vector<int>(sent.end() - 3, sent.end()), (std::vector<int>{201, 167, 143}));
    EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Table Index")), QStringLiteral("2"));
    EXPECT_EQ(simulator.ValueText(200, QStringLiteral("Calibrator ID")), QStringLiteral("tester"));
    for (const auto& point : profile.EventsOf(147))
    {
        if (point.request.at(QStringLiteral("Index")) == QLatin1String("1"))
        {
            EXPECT_NEAR(point.request.at(QStringLiteral("y Value")).toDouble(), 53.125, 1e-4);
        }
    }
    EXPECT_FALSE(profile.IsTableConfigurationOpen());
    // The box shows what the read after the write found.
    EXPECT_FALSE(page->m_start->isChecked());

    // A changed condition alone needs the start as well.
    page->m_endValue->SetGuiValue(QStringLiteral("120"));
    answers.asked.clear();
    profile.ClearEvents();
    EXPECT_FALSE(module->WriteAll(page));
    EXPECT_TRUE(Sent().empty()) << testing::PrintToString(Sent());
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.asked.back().text, HartText(1039));
    EXPECT_EQ(page->m_q[0]->GetGuiValue(), QStringLiteral("100.0"));
}

TEST_F(TavorDXLinearizationPages, MeasuringFillsTheCurrentNowOrAveragedAndNeverAFailure)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("12.34"));
    Create(3);
    CPageLinearization* page = Linearization();
    ShowPage(page);
    page->m_q[0]->SetGuiValue(QStringLiteral("100"));
    page->m_current[0]->SetGuiValue(QStringLiteral("19.00"));
    page->OnBnClickedMeasure(CPageLinearization::IDC_MEASURE_FIRST);
    EXPECT_EQ(page->m_current[0]->GetGuiValue(), QStringLiteral("12.34"));

    // A failed measurement leaves the cell as it was.
    page->m_current[0]->SetGuiValue(QStringLiteral("19.00"));
    simulator.SetResponseCode(3, CTavorDXSimulatorProfile::AccessRestricted);
    page->OnBnClickedMeasure(CPageLinearization::IDC_MEASURE_FIRST);
    EXPECT_EQ(page->m_current[0]->GetGuiValue(), QStringLiteral("19.00"));
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_TRUE(answers.asked.back().text.contains(QStringLiteral("Access Restricted"))) << answers.asked.back().text.toStdString();
    simulator.SetResponseCode(3, 0);

    // Averaged: the mean of the cyclic readings between two clicks; none between them changes nothing.
    page->m_measureType->setCurrentIndex(1);
    page->OnBnClickedMeasure(CPageLinearization::IDC_MEASURE_FIRST);
    page->OnBnClickedMeasure(CPageLinearization::IDC_MEASURE_FIRST);
    EXPECT_EQ(page->m_current[0]->GetGuiValue(), QStringLiteral("19.00"));
    page->OnEnterDialog(0, 0);
    page->OnBnClickedMeasure(CPageLinearization::IDC_MEASURE_FIRST);
    ASSERT_TRUE(page->IsAveraging());
    ASSERT_TRUE(WaitFor([&] { return page->GetMeanCount() >= 2; }));
    page->OnLeaveDialog(0, 2);
    EXPECT_FALSE(page->IsAveraging());
    // Leaving ended that average; entered again, readings of two currents and the second click.
    page->OnEnterDialog(0, 0);
    page->OnBnClickedMeasure(CPageLinearization::IDC_MEASURE_FIRST);
    simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("12.00"));
    ASSERT_TRUE(WaitFor([&] { return page->GetMeanCount() >= 2; }));
    simulator.SetValueText(3, QStringLiteral("PV Current"), QStringLiteral("13.00"));
    const int before = page->GetMeanCount();
    ASSERT_TRUE(WaitFor([&] { return page->GetMeanCount() >= before + 3; }));
    const QString label = page->m_meanLabel->text();
    const double average = page->GetMeanValue();
    EXPECT_EQ(label, QString::asprintf(HartText(1032).toUtf8().constData(), page->GetMeanCount(), average));
    page->OnBnClickedMeasure(CPageLinearization::IDC_MEASURE_FIRST);
    page->OnLeaveDialog(0, 2);
    EXPECT_EQ(page->m_current[0]->GetGuiValue(), QString::asprintf("%.2f", average));
    EXPECT_TRUE(page->m_meanLabel->text().isEmpty());
    const double mean = page->m_current[0]->GetGuiValue().toDouble();
    EXPECT_GT(mean, 12.0);
    EXPECT_LT(mean, 13.0);
}

TEST_F(TavorDXLinearizationPages, LeavingNeedsTheRestPointAndWarnsOfAStartedTable)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Create(3);
    CPageLinearization* page = Linearization();
    page->m_q[0]->SetGuiValue(QStringLiteral("100"));
    EXPECT_EQ(page->OnLeaveDialog(0, 0), 1);
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked.back().text, HartText(1055));
    page->m_q[12]->SetGuiValue(QStringLiteral("0"));
    page->m_start->setChecked(true);
    answers.asked.clear();
    EXPECT_EQ(page->OnLeaveDialog(0, 0), 0);
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked.back().text, HartText(1061));
    answers.asked.clear();
    EXPECT_EQ(page->OnLeaveDialog(0, 2), 0);
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST_F(TavorDXLinearizationPages, AFlowTypeChangeSetsUnit49AndReachesTheOtherPages)
{
    Create(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageLinearization* page = Linearization();
    for (int flowType : {2, 3, 1})
    {
        SCOPED_TRACE(flowType);
        page->m_endUnit->SetGuiValue(QStringLiteral("17"));
        page->m_flowType->SetGuiValue(QString::number(flowType));
        page->OnCbnSelendokFlowType();
        // 49 (mm) is a unit of the level only; the flows' lists leave no unit chosen.
        EXPECT_EQ(page->m_endUnit->GetGuiValue(), flowType == 3 ? QStringLiteral("49") : QStringLiteral("-1"));
        EXPECT_EQ(module->IsLevelMeter(), flowType == 3 ? 1 : 0);
        // The level meter's fluid references are hidden, here and on the process-conditions page.
        EXPECT_EQ(Platform::FindControl(page, CPageLinearization::IDC_PRESSURE_REFERENCE_LABEL)->isHidden(), flowType == 3);
        EXPECT_EQ(Platform::FindControl(ProcessPage(), CPageProcessConditions::IDC_TEMPERATURE_LABEL)->isHidden(),
                  flowType == 3);
    }
}

// The end value's unit as the device holds it or the operator chose it, never another: a code the
// page's list does not hold (the device's own, under a flow reference whose units are others) goes
// back as read, and a change of flow type whose new list does not hold the page's first unit
// leaves none chosen, so that the write is refused and the device keeps its unit.
TEST_F(TavorDXLinearizationPages, TheDeviceGetsOnlyTheUnitItHeldOrTheOperatorChose)
{
    // 200 l/h at operating conditions; the flow reference 0 (standard) lists no l/h.
    SetDeviceTable({{"0", "0", "0"}, {"50", "50", "55"}, {"100", "100", "98"}}, "200");
    simulator.SetValueText(144, QStringLiteral("Flags"), QStringLiteral("1"));
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Create(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageLinearization* page = Linearization();
    EXPECT_FALSE(page->m_endUnit->HasSelection());
    EXPECT_EQ(page->m_endUnit->GetGuiValue(), QStringLiteral("138"));
    page->OnBnClickedStart();
    ASSERT_TRUE(page->m_start->isChecked());
    ASSERT_TRUE(module->WriteAll(page));
    EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Calibration Unit Code")), QStringLiteral("138"));

    // Mass flow: its list holds no unit of code 49.
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    page->m_flowType->SetGuiValue(QStringLiteral("2"));
    page->OnCbnSelendokFlowType();
    EXPECT_FALSE(page->m_endUnit->HasSelection());
    page->OnBnClickedStart();
    profile.ClearEvents();
    answers.asked.clear();
    module->WriteAll(page);
    EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Calibration Unit Code")), QStringLiteral("138"));
    EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Unit System")), QStringLiteral("1"));
    EXPECT_TRUE(profile.EventsOf(145).empty());
    EXPECT_TRUE(profile.EventsOf(147).empty());
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_TRUE(answers.asked.back().text.endsWith(HartText(GetHartTextIds().noSelection))) << answers.asked.back().text.toStdString();

    // The unit the operator then chooses is the one the device takes.
    ASSERT_TRUE(page->m_endUnit->SetGuiValue(QStringLiteral("75")));
    ASSERT_TRUE(page->m_start->isChecked());
    ASSERT_TRUE(module->WriteAll(page));
    EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Calibration Unit Code")), QStringLiteral("75"));
    EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Unit System")), QStringLiteral("2"));
}

TEST_F(TavorDXLinearizationPages, TheMagneticFieldTravelsBetweenUnlockAndRelockAndReachesTheFactoryPage)
{
    // A temperature coefficient that its text of seven digits would round: the identity goes back
    // as the device gave it.
    const QString coefficientField = QStringLiteral("Temperature Compensation Coefficient Alpha");
    const float coefficient = std::nextafter(0.0021f, 1.0f);
    ASSERT_TRUE(simulator.SetFloat(190, coefficientField, coefficient));
    Create(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageLinearization* page = Linearization();
    EXPECT_TRUE(page->m_fieldNormal->isChecked());
    const struct
    {
        int userLevel;
        bool inverse;
    } cases[] = {{2, true}, {1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.userLevel);
        host->m_data.m_AccessLevel = c.userLevel;
        (c.inverse ? page->m_fieldInverse : page->m_fieldNormal)->setChecked(true);
        profile.ClearEvents();
        page->OnBnClickedMagneticField();
        const std::vector<CTavorDXSimulatorProfile::Event> events = profile.Events();
        ASSERT_EQ(events.size(), 5u) << testing::PrintToString(Sent());
        EXPECT_EQ(Sent(), (std::vector<int>{0, 190, 166, 155, 166}));
        EXPECT_EQ(events[2].protectionLevel, codes[1].protectionLevel);
        EXPECT_EQ(events[3].responseCode, 0);
        QString bit;
        Factory()->FindCommand(190, TRUE)->GetValueText(QStringLiteral("Flag.Bit1"), bit);
        EXPECT_EQ(bit, c.inverse ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(simulator.ValueText(190, QStringLiteral("Flag")), c.inverse ? QStringLiteral("3") : QStringLiteral("1"));
    }
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    float held = 0;
    ASSERT_TRUE(Factory()->FindCommand(190, TRUE)->GetFloat(coefficientField, &held));
    EXPECT_EQ(std::memcmp(&held, &coefficient, sizeof held), 0) << held << " in place of " << coefficient;
}

TEST_F(TavorDXLinearizationPages, TheFactoryWriteSendsTheFieldBitBackAndUnlocksOnlyBelowLevelThree)
{
    simulator.SetValueText(190, QStringLiteral("Flag"), QStringLiteral("2")); // magnetic field inverse
    Create(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageFactory* page = Factory();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_serialNo->GetGuiValue(), QStringLiteral("66051"));
    EXPECT_EQ(page->m_statistics[0]->GetGuiValue(), QStringLiteral("1520"));
    // Level 3: the write alone, the field bit as read.
    page->m_temperatureCoefficient->SetGuiValue(QStringLiteral("0.0031"));
    profile.ClearEvents();
    ASSERT_TRUE(module->WriteAll(page));
    std::vector<int> sent = Sent();
    sent.erase(std::find(sent.begin(), sent.end(), 144), sent.end());
    EXPECT_EQ(sent, std::vector<int>{155});
    EXPECT_EQ(simulator.ValueText(190, QStringLiteral("Flag")), QStringLiteral("2"));
    // A user below level 3 (logged in while the page exists): unlocked for the write, then level 1.
    host->m_data.m_AccessLevel = 2;
    page->m_temperatureCoefficient->SetGuiValue(QStringLiteral("0.0041"));
    std::vector<CHartCommand*> list;
    ASSERT_TRUE(page->UpdateBeforeWrite(list));
    profile.ClearEvents();
    module->m_commandList = list;
    EXPECT_EQ(module->ExecuteCommands(FALSE, FALSE, FALSE, nullptr, 0), 0);
    module->m_commandList.clear();
    const std::vector<CTavorDXSimulatorProfile::Event> events = profile.Events();
    EXPECT_EQ(Sent(), (std::vector<int>{166, 155, 166}));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].protectionLevel, codes[1].protectionLevel);
    EXPECT_EQ(events[2].protectionLevel, codes[0].protectionLevel);
    EXPECT_EQ(events[1].responseCode, 0);
    EXPECT_EQ(simulator.ValueText(190, QStringLiteral("Flag")), QStringLiteral("2"));
    host->m_data.m_AccessLevel = 3;
    ShowPage(page);
    EXPECT_TRUE(TestSupport::DialogLayoutProblems(page).isEmpty())
        << TestSupport::DialogLayoutProblems(page).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(SaveScreenshot(page, QStringLiteral("TavorDXFactoryPage")));
}

TEST_F(TavorDXLinearizationPages, ResettingTheLinearizationWaitsThenRelocksAndReadsEverythingAgain)
{
    SetDeviceTable({{"0", "0", "0"}, {"100", "100", "100"}}, "100");
    Create(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    ASSERT_EQ(Linearization()->m_q[0]->GetGuiValue(), QStringLiteral("100.0"));
    const struct
    {
        int userLevel;
        std::vector<int> sent;
    } cases[] = {{3, {228, 166}}, {2, {166, 228, 166}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.userLevel);
        host->m_data.m_AccessLevel = c.userLevel;
        profile.ClearEvents();
        Factory()->OnBnClickedResetLinearization();
        std::vector<int> sent = Sent();
        ASSERT_NE(std::find(sent.begin(), sent.end(), 144), sent.end()) << "no read after the reset";
        sent.erase(std::find(sent.begin(), sent.end(), 144), sent.end());
        EXPECT_EQ(sent, c.sent);
        EXPECT_TRUE(Linearization()->m_q[0]->GetGuiValue().isEmpty());
    }
}

// A level-2 operator's reset of the linearisation on the factory page: 166 opening the device to
// class 2, 228 with its wait, 166 back to the user's class. Whatever stops the run once the unlock
// went out (the progress window's cancel before the reset or in the wait after it, the program's
// end in that wait), the device is back at the user's class at once; the box says what the
// device took, and a reset that went through is read back, so the pages show the device's table;
// a reset whose answer was lost may have gone through: the box says that it is not known, and
// the device's table is read back.
TEST_F(TavorDXLinearizationPages, EveryStopOfTheResetLeavesTheDeviceAtTheUsersClassAndSaysWhatItTook)
{
    const struct
    {
        const char* name;
        int stopAfter;   // the stop follows the device's receipt of this command
        bool cancel;     // the operator's cancel in the progress window; else the program's end
        bool german;
        bool resetTaken; // what the device holds afterwards: its table reset
        QString told;
        // The reset's first answer is lost (the device takes the reset, its answer comes garbled).
        std::optional<CHartSimulator::Fault> lost = std::nullopt;
    } cases[] = {
        {"cancel after the unlock", 166, true, false, false,
         QStringLiteral("The write was cancelled.\nNot all changed values were sent to the device.")},
        {"the program's end in the wait after the reset", 228, false, false, true, QString()},
        {"cancel in the wait after the reset", 228, true, true, true,
         QStringLiteral("Die Linearisierung wurde zurückgesetzt: Der Abbruch kam erst, nachdem das Gerät das "
                        "Zurücksetzen angenommen hatte.\nDie Tabelle des Geräts wird neu gelesen.")},
        {"cancel while the answer of the reset is lost", 228, true, true, true,
         QStringLiteral("Es ist nicht bekannt, ob die Linearisierung zurückgesetzt wurde: Das Gerät hat den Befehl zum "
                        "Zurücksetzen bekommen, seine Antwort kam aber nicht an.\nDie Tabelle des Geräts wird neu gelesen."),
         CHartSimulator::Fault::BadChecksum},
    };
    SetDeviceTable({{"0", "0", "0"}, {"100", "100", "100"}}, "100");
    // The linearisation and factory pages alone: what the reset reads back.
    HartModuleProfile pages = LinearizationPagesProfile();
    std::erase_if(pages.pages, [](const HartPageEntry& entry) {
        return entry.role != HartPageRole::Linearization && entry.role != HartPageRole::Factory;
    });
    CreatePagesModule(3, &pages);
    // The operator's login drops to level 2 while the factory page is open; the device is at the
    // user's class 1, as the link leaves it for that login.
    host->m_data.m_AccessLevel = 2;
    CHartCommand userClass;
    ASSERT_TRUE(module->PrepareProtectionCommand(1, userClass));
    ASSERT_TRUE(module->ExecuteCommand(&userClass, 1));
    ASSERT_EQ(profile.UnlockedLevel(), 1);
    port->m_cancelUsers = host->m_data.m_UserName;
    App().SetLanguage(QStringLiteral("en"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string before = HeldTable(profile);
        // The page shows the table the device holds (the read that put it there is not this test's).
        Linearization()->m_q[0]->SetGuiValue(QStringLiteral("100.0"));
        std::atomic<bool> received{false};
        const int stopAfter = c.stopAfter;
        CHartDeviceModule* running = module.get();
        const bool cancel = c.cancel;
        const std::optional<CHartSimulator::Fault> lost = c.lost;
        CHartSimulator* device = &simulator;
        simulator.SetRequestObserver([&received, stopAfter, running, cancel, lost, device](int number) {
            // The unlock is answered; the reset's first try, which follows it, loses its answer.
            if (lost && number == 166 && !received)
                device->InjectFault(*lost);
            if (number != stopAfter || received.exchange(true))
                return;
            if (!cancel)
                running->StopRuns();
        });
        // The operator's hand on "Abbrechen" once the device has the request, before its answer
        // (a turnaround of 40 ms leaves a moment for it); once, for the read after a reset has a
        // window of its own.
        if (stopAfter == 166 || c.lost)
            simulator.SetTurnaroundMs(40);
        QTimer hand;
        hand.setInterval(1);
        bool clicked = false;
        QObject::connect(&hand, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<svProgressDialog*>(widget);
                    cancel && !clicked && progress && progress->isVisible() && received)
                {
                    clicked = true;
                    Platform::FindControl<QAbstractButton>(progress, 1003)->click();
                }
        });
        hand.start();
        Platform::CDefaultButtonAnswerer answers;
        std::optional<GermanNumbersScope> german;
        {
            Platform::CPromptAnswererScope scope(&answers);
            if (c.german)
                german.emplace();
            Factory()->OnBnClickedResetLinearization();
            german.reset();
        }
        hand.stop();
        simulator.SetRequestObserver({});
        module->AllowRuns();
        ASSERT_TRUE(received);
        EXPECT_EQ(clicked, c.cancel);
        EXPECT_EQ(profile.UnlockedLevel(), 1) << "the device was left open above the user's class";
        if (c.resetTaken)
        {
            for (int index = 0; index < 13; ++index)
                for (int read : {146, 168})
                    EXPECT_EQ(profile.IndexedValueText(read, index, QStringLiteral("x Value")).toDouble(), -1.0)
                        << read << " " << index;
        }
        else
        {
            EXPECT_EQ(HeldTable(profile), before);
        }
        QStringList told;
        for (const Platform::PromptRequest& request : std::as_const(answers.asked))
            told << request.text;
        EXPECT_EQ(told, c.told.isEmpty() ? QStringList() : QStringList{c.told});
        // The pages show what the device holds: a reset the operator saw through, or one whose
        // answer was lost, is read back (the program's end reads nothing more).
        EXPECT_EQ(Linearization()->m_q[0]->GetGuiValue(), c.cancel && c.resetTaken ? QString() : QStringLiteral("100.0"));
        // The next case's device holds the table again.
        SetDeviceTable({{"0", "0", "0"}, {"100", "100", "100"}}, "100");
    }
}

TEST_F(TavorDXLinearizationPages, TheFlowLogWritesOneLinePerReadingWhileThePageIsShown)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    profile.SetFlowLogReading();
    Create(3);
    CPageFactory* page = Factory();
    const QString path = folder.filePath(QStringLiteral("Transmitter.csv"));
    page->m_fileName->setText(path);
    auto lines = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                              : QStringList();
    };
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        page->m_startStopLog->click();
        ASSERT_TRUE(page->IsLogOpen()) << page->GetLogError().toStdString();
        EXPECT_EQ(page->m_startStopLog->text(), QStringLiteral("Stop"));
        EXPECT_EQ(lines(), QStringList{QString::fromLatin1(CPageFactory::LogHeader).trimmed()});
        page->OnEnterDialog(0, 0);
        ASSERT_TRUE(WaitFor([&] { return lines().size() >= 3; }));
        // Leaving pauses the rows; the file stays open.
        page->OnLeaveDialog(0, 0);
        QApplication::processEvents();
        const int paused = static_cast<int>(lines().size());
        WaitFor([] { return false; }, 300);
        EXPECT_EQ(lines().size(), paused);
        EXPECT_TRUE(page->IsLogOpen());
        EXPECT_EQ(lines().at(1), CTavorDXSimulatorProfile::FlowLogLine());
        page->m_startStopLog->click();
        EXPECT_FALSE(page->IsLogOpen());
        EXPECT_EQ(page->m_startStopLog->text(), QStringLiteral("Start"));
    }
    // A file that cannot be made: a message, the button back to Start, nothing open.
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    page->m_fileName->setText(folder.filePath(QStringLiteral("missing/Transmitter.csv")));
    page->m_startStopLog->click();
    EXPECT_FALSE(page->IsLogOpen());
    EXPECT_FALSE(page->m_startStopLog->isChecked());
    EXPECT_EQ(page->m_startStopLog->text(), QStringLiteral("Start"));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked.back().text.contains(QStringLiteral("missing/Transmitter.csv")));
}

TEST(TavorDXFlowLog, ALineQuotesNothingAndLogsDecimalCommasAsPoints)
{
    CHartDriver tables(nullptr, FALSE);
    ASSERT_TRUE(tables.LoadDriverDataFromText(CHartSimulator::TableDocument(1545), QStringLiteral("en"), FALSE));
    ASSERT_TRUE(tables.LoadDriverDataFromText(CHartSimulator::TableDocument(1546), QStringLiteral("en"), TRUE));
    CHartCommand reading;
    ASSERT_TRUE(tables.GetCommand(191, reading));
    reading.SetValueText(QStringLiteral("PV"), QStringLiteral("3.75"), FALSE);
    reading.SetValueText(QStringLiteral("PV Status"), QStringLiteral("96"), FALSE);
    reading.SetValueText(QStringLiteral("TV"), QStringLiteral("-1.5"), FALSE);
    reading.SetValueText(QStringLiteral("TV Status"), QStringLiteral("0"), FALSE);
    reading.SetValueText(QStringLiteral("Timestamp"), QStringLiteral("17"), FALSE);
    const QChar separator = GetDecimalSeparator();
    for (const QChar decimal : {QLatin1Char('.'), QLatin1Char(',')})
    {
        SetDecimalSeparator(decimal);
        EXPECT_EQ(CPageFactory::FormatLogLine(reading),
                  QStringLiteral("17,3.75,uncertain - reduced accuracy,0x60,-1.5,start up,0x00\n"));
    }
    SetDecimalSeparator(separator);
    EXPECT_EQ(QString::fromLatin1(CPageFactory::LogHeader),
              QStringLiteral("\"Timestamp\",\"PV Value\",\"PV Status\",\"PV Status (hex)\",\"TV Value\",\"TV Status\","
                             "\"TV Status (hex)\"\n"));
}

TEST_F(TavorDXLinearizationPages, ADebugPointIsWrittenThenReadAndOnlyStatusOneUnlocksThePoints)
{
    Create(3);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageDebug* page = Debug();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_y[5]->GetGuiValue(), QStringLiteral("5017"));
    EXPECT_FALSE(page->m_point[5]->isEnabled());
    EXPECT_TRUE(page->m_status->IsEditable());
    const struct
    {
        const char* status;
        bool unlocked;
    } cases[] = {{"01", false}, {"1", true}, {"0", false}, {"1", true}};
    for (const auto& c : cases)
    {
        page->m_status->SetGuiValue(QLatin1String(c.status));
        page->OnBnClickedWriteTableStatus();
        EXPECT_EQ(page->m_point[5]->isEnabled(), c.unlocked) << c.status;
        EXPECT_EQ(page->m_x[5]->IsEditable() != FALSE, c.unlocked) << c.status;
    }
    page->m_x[5]->SetGuiValue(QStringLiteral("5555"));
    profile.ClearEvents();
    page->OnBnClickedPoint(5);
    EXPECT_EQ(Sent(), (std::vector<int>{213, 212}));
    EXPECT_EQ(page->m_x[5]->GetGuiValue(), QStringLiteral("5555"));
    EXPECT_EQ(page->m_y[5]->GetGuiValue(), QStringLiteral("5017"));
    {
        // A point the device refuses: the box tells the device's reason.
        simulator.SetResponseCode(213, 15);
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        page->OnBnClickedPoint(5);
        simulator.SetResponseCode(213, 0);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("Linearization Table not under configuration")))
            << answers.asked[0].text.toStdString();
    }
    profile.ClearEvents();
    page->OnBnClickedFixTemperatureCompensation();
    page->OnBnClickedSoftwareUpdate();
    EXPECT_EQ(Sent(), (std::vector<int>{224, 222}));
    EXPECT_EQ(simulator.ValueText(224, QStringLiteral("Reference Temperature")), QStringLiteral("290"));
    ShowPage(page);
    EXPECT_TRUE(TestSupport::DialogLayoutProblems(page).isEmpty())
        << TestSupport::DialogLayoutProblems(page).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(SaveScreenshot(page, QStringLiteral("TavorDXDebugPage")));
}

TEST_F(TavorDXLinearizationPages, AfterALinkStartWhoseReadWasRefusedTheDeviceKeepsItsTagAndItsField)
{
    // The device's tag and an inverse magnetic field; the read at the link start gets no answer
    // to 13 and 190 ("Access Restricted").
    SetDeviceTable({{"0", "0", "0"}, {"50", "50", "60"}, {"100", "100", "100"}}, "100");
    simulator.SetValueText(13, QStringLiteral("Tag"), QStringLiteral("FT-4711"));
    simulator.SetValueText(13, QStringLiteral("Descriptor"), QStringLiteral("BOILER FEED"));
    simulator.SetValueText(190, QStringLiteral("Flag"), QStringLiteral("2"));
    simulator.SetResponseCode(13, CTavorDXSimulatorProfile::AccessRestricted);
    simulator.SetResponseCode(190, CTavorDXSimulatorProfile::AccessRestricted);
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    // Without the process page, whose tag and date (unread, empty) would refuse the write on
    // their own, the table write is the one that takes the tag from 13.
    HartModuleProfile pages = LinearizationPagesProfile();
    pages.pages.erase(std::remove_if(pages.pages.begin(), pages.pages.end(),
                                     [](const HartPageEntry& e) { return e.role == HartPageRole::ProcessConditions; }),
                      pages.pages.end());
    CreatePagesModule(3, &pages);
    OnNextModal([](QDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(module->ReadAll(module->GetDevicePage()));
    simulator.SetResponseCode(13, 0);
    simulator.SetResponseCode(190, 0);
    const auto tagKept = [this] {
        EXPECT_EQ(simulator.ValueText(13, QStringLiteral("Tag")), QStringLiteral("FT-4711"));
        EXPECT_EQ(simulator.ValueText(13, QStringLiteral("Descriptor")), QStringLiteral("BOILER FEED"));
        EXPECT_EQ(simulator.ValueText(190, QStringLiteral("Flag")), QStringLiteral("2"));
    };

    // A table write with a coefficient typed on the factory page: the coefficient cannot go
    // before 190 has answered, and the write is refused out loud, nothing sent.
    CPageLinearization* page = Linearization();
    page->OnBnClickedStart();
    ASSERT_TRUE(page->m_start->isChecked());
    page->m_q[1]->SetGuiValue(QStringLiteral("48.0"));
    const QString coefficient = Factory()->m_temperatureCoefficient->GetGuiValue();
    Factory()->m_temperatureCoefficient->SetGuiValue(QStringLiteral("0.0031"));
    profile.ClearEvents();
    answers.asked.clear();
    EXPECT_FALSE(module->WriteAll(page));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0].owner, Factory());
    EXPECT_TRUE(Sent().empty()) << testing::PrintToString(Sent());
    tagKept();

    // The table alone (its configuration opened again: the refused write found it ready to go):
    // the table goes, 18 and 155 stay out.
    Factory()->m_temperatureCoefficient->SetGuiValue(coefficient);
    if (!page->m_start->isChecked())
        page->OnBnClickedStart();
    ASSERT_TRUE(page->m_start->isChecked());
    profile.ClearEvents();
    answers.asked.clear();
    EXPECT_TRUE(module->WriteAll(page));
    for (const auto& asked : answers.asked)
        ADD_FAILURE() << asked.text.toStdString();
    std::vector<int> sent = Sent();
    sent.erase(std::find(sent.begin(), sent.end(), 144), sent.end()); // the read after the write
    EXPECT_GT(Count(sent, 147), 0) << testing::PrintToString(sent);
    EXPECT_EQ(Count(sent, 18), 0) << testing::PrintToString(sent);
    EXPECT_EQ(Count(sent, 155), 0) << testing::PrintToString(sent);
    tagKept();

    // Read now, the same writes carry what the device gave.
    page->OnBnClickedStart();
    page->m_q[1]->SetGuiValue(QStringLiteral("49.0"));
    Factory()->m_temperatureCoefficient->SetGuiValue(QStringLiteral("0.0041"));
    profile.ClearEvents();
    EXPECT_TRUE(module->WriteAll(page));
    sent = Sent();
    sent.erase(std::find(sent.begin(), sent.end(), 144), sent.end());
    EXPECT_EQ(Count(sent, 18), 1) << testing::PrintToString(sent);
    EXPECT_EQ(Count(sent, 155), 1) << testing::PrintToString(sent);
    tagKept();
    EXPECT_EQ(simulator.ValueText(13, QStringLiteral("Date")), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

TEST_F(TavorDXLinearizationPages, ATableRefusedWhileItsPageIsHiddenIsExplainedOnceAfterTheWrite)
{
    SetDeviceTable({{"0", "0", "0"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}}, "200");
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Create(2);
    ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
    CPageLinearization* page = Linearization();
    ASSERT_FALSE(page->isVisible());
    page->OnBnClickedStart();
    // The scale values no longer fall from row to row.
    page->m_skt[1]->SetGuiValue(QStringLiteral("99.0"));
    answers.asked.clear();
    profile.ClearEvents();
    EXPECT_FALSE(module->WriteAll(module->GetDevicePage()));
    EXPECT_TRUE(Sent().empty()) << testing::PrintToString(Sent());
    ASSERT_EQ(answers.asked.size(), 1);
    const QString refusal = answers.asked[0].text;
    EXPECT_FALSE(refusal.isEmpty());
    // Told once: the next write, whose table passes, says nothing of it.
    page->m_skt[1]->SetGuiValue(QStringLiteral("55.0"));
    answers.asked.clear();
    module->WriteAll(module->GetDevicePage());
    for (const auto& asked : answers.asked)
        EXPECT_NE(asked.text, refusal);
}

TEST_F(TavorDXLinearizationPages, ARefusedPointOrCloseStopsTheTableWriteBeforeTheResetAndTheStamp)
{
    SetDeviceTable({{"0", "0", "0"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}}, "200");
    const struct
    {
        int refused;
        bool closeSent;
    } cases[] = {{147, false}, {143, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.refused);
        Create(2);
        ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
        CPageLinearization* page = Linearization();
        page->OnBnClickedStart();
        ASSERT_TRUE(page->m_start->isChecked());
        simulator.SetResponseCode(c.refused, CTavorDXSimulatorProfile::AccessRestricted);
        profile.ClearEvents();
        OnNextModal([](QDialog* dialog) { dialog->reject(); });
        EXPECT_FALSE(module->WriteAll(page));
        simulator.SetResponseCode(c.refused, 0);
        const std::vector<int> sent = Sent();
        // The refused command is tried again by the driver; nothing goes after it.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), c.refused) << testing::PrintToString(sent);
        EXPECT_EQ(Count(sent, 143) > 0, c.closeSent) << testing::PrintToString(sent);
        EXPECT_EQ(Count(sent, 167), 0) << testing::PrintToString(sent);
        EXPECT_EQ(Count(sent, 201), 0) << testing::PrintToString(sent);
        EXPECT_EQ(Count(sent, 203), 0) << testing::PrintToString(sent);
        module.reset();
    }
}

// A table write that does not end in its own close leaves the device a whole table, never a mix:
// the closing after the interrupted run writes back the conditions and rows that the read before
// the start found, then ends the configuration with the table status the device arrived with, and
// asks the device's verdict (48). A device whose configuration got no 145 closes it only after one:
// the closing sends the device's own conditions first. What is asserted is what the device holds.
TEST_F(TavorDXLinearizationPages, AnInterruptedTableWriteLeavesTheDeviceTheTableItHadBefore)
{
    const struct
    {
        const char* name;
        const char* arrivedStatus; // "Table Status" of 142 as the device comes to the bench
        int stopAt;                // the run stops once the device took this many 147 (0: before the write)
        bool silent;               // the device then falls silent for the three tries of the next request
        const char* words;
    } cases[] = {
        {"a stop inside the table", "1", 2, false, "the transmitter holds the table it had before the run"},
        {"a device falling silent inside the table, arrived without a valid table", "0", 2, true,
         "the transmitter holds the table it had before the run, not valid as it was"},
        {"a stop between the start and the write's first request", "1", 0, false,
         "the transmitter holds the table it had before the run"},
    };
    const auto held = [this] { return HeldTable(profile); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetDeviceTable({{"0", "0", "2"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}}, "200");
        simulator.SetValueText(142, QStringLiteral("Table Status"), QLatin1String(c.arrivedStatus));
        simulator.SetValueText(142, QStringLiteral("Configuration Status"), QStringLiteral("0"));
        const std::string before = held();
        Create(2);
        ASSERT_TRUE(module->ReadAll(module->GetDevicePage()));
        CPageLinearization* page = Linearization();
        // A new calibration: another end value, other currents.
        page->m_endValue->SetGuiValue(QStringLiteral("250.0"));
        for (int row = 0; row < 3; ++row)
            page->m_current[row]->SetGuiValue(QString::number(18.5 - 4.0 * row, 'f', 2));
        page->OnBnClickedStart();
        ASSERT_TRUE(page->m_start->isChecked());
        std::atomic<int> written{0};
        CHartDeviceModule* running = module.get();
        simulator.SetRequestObserver([&, running](int number) {
            if (number != 147 || ++written != c.stopAt)
                return;
            if (c.silent)
                simulator.InjectFault(CHartSimulator::Fault::Silence, 3);
            running->StopRuns();
        });
        if (c.stopAt == 0)
            module->StopRuns();
        // (The box that says the write was cancelled.)
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_FALSE(module->WriteAll(page));
        simulator.SetRequestObserver({});
        simulator.ClearFaults();
        if (c.stopAt > 0)
        {
            EXPECT_NE(held(), before) << "the write left the device a table part new, part old";
        }
        EXPECT_TRUE(profile.IsTableConfigurationOpen());
        EXPECT_TRUE(page->m_start->isChecked()) << "the box shows the table still under configuration";

        module->AllowRuns();
        profile.ClearEvents();
        EXPECT_TRUE(module->EndInterruptedRun());
        EXPECT_EQ(held(), before);
        EXPECT_FALSE(profile.IsTableConfigurationOpen());
        EXPECT_EQ(module->GetClosingWords().toStdString(), c.words);
        EXPECT_FALSE(page->m_start->isChecked());
        // The configuration closed once, after its conditions, then the device's verdict.
        const std::vector<int> sent = Sent();
        const auto close = std::find(sent.begin(), sent.end(), 143);
        ASSERT_NE(close, sent.end()) << testing::PrintToString(sent);
        EXPECT_EQ(Count(sent, 143), 1) << testing::PrintToString(sent);
        EXPECT_NE(std::find(sent.begin(), close, 145), close) << testing::PrintToString(sent);
        EXPECT_NE(std::find(close, sent.end(), 48), sent.end()) << testing::PrintToString(sent);
        for (const auto& event : profile.EventsOf(143))
            EXPECT_EQ(event.responseCode, 0);
        module.reset();
    }
}


namespace ExtensionTest
{
// The roads of a device's open table, chained on one module and one simulated device (a read of
// the linearisation page at the line's pace takes half a minute): the module has the linearisation
// page only, and each road begins with what the device holds after the one before.
class TavorDXOpenTable : public TavorDXLinearizationPages
{
protected:
    void CreateTableModule()
    {
        HartModuleProfile pages = LinearizationPagesProfile();
        pages.pages.erase(std::remove_if(pages.pages.begin(), pages.pages.end(),
                                         [](const HartPageEntry& e) { return e.role != HartPageRole::Linearization; }),
                          pages.pages.end());
        CreatePagesModule(2, &pages);
        accessClass = profile.UnlockedLevel();
    }
    bool Read() { return module->ReadAll(Linearization()) != FALSE; }
    // A new calibration on the page, started, written until the device took `rows` points (0: the
    // whole write, its close included); the write after them does not come.
    BOOL Write(int rows)
    {
        // The operator's table: three points and the rest point, the currents measured anew for
        // each write, so that each differs from what the device holds.
        CPageLinearization* page = Linearization();
        const double measured = 0.25 * (++m_writes % 2);
        const char* const q[] = {"200.0", "100.0", "50.0"};
        const char* const skt[] = {"98.0", "55.0", "20.0"};
        page->m_endValue->SetGuiValue(QStringLiteral("250.0"));
        for (int row = 0; row < 12; ++row)
        {
            page->m_q[row]->SetGuiValue(row < 3 ? QLatin1String(q[row]) : QString());
            page->m_skt[row]->SetGuiValue(row < 3 ? QLatin1String(skt[row]) : QString());
            page->m_current[row]->SetGuiValue(row < 3 ? QString::number(18.5 - 4.0 * row + measured, 'f', 2) : QString());
        }
        page->m_q[12]->SetGuiValue(QStringLiteral("0.0"));
        page->m_skt[12]->SetGuiValue(QStringLiteral("2.0"));
        page->m_current[12]->SetGuiValue(QStringLiteral("4.00"));
        if (!page->m_start->isChecked())
            page->OnBnClickedStart();
        if (rows == 0)
            return module->WriteAll(page);
        std::atomic<int> written{0};
        CHartDeviceModule* running = module.get();
        simulator.SetRequestObserver([&, running](int number) {
            if (number == 147 && ++written == rows)
                running->StopRuns();
        });
        const BOOL whole = module->WriteAll(page);
        simulator.SetRequestObserver({});
        module->AllowRuns();
        return whole;
    }
    // A run of the module that the program stops at the first request of that command, once
    // `after` came.
    void StopAt(int command, const std::function<void()>& run, int after = -1)
    {
        CHartDeviceModule* running = module.get();
        bool armed = after < 0;
        simulator.SetRequestObserver([&, running](int number) {
            armed = armed || number == after;
            if (armed && number == command)
                running->StopRuns();
        });
        run();
        simulator.SetRequestObserver({});
        module->AllowRuns();
    }
    // The road up to its cut write, then the closing: the device holds the table it held when the
    // road began (or `before`), the words say so, and the device is at the user's class.
    void ExpectTheTableGivenBack(const char* road, const std::function<void()>& toTheCutWrite,
                                 const char* words = "the transmitter holds the table it had before the run")
    {
        SCOPED_TRACE(road);
        const std::string before = HeldTable(profile);
        ASSERT_NO_FATAL_FAILURE(toTheCutWrite());
        ASSERT_NE(HeldTable(profile), before) << "the device holds a table part old, part new";
        ASSERT_TRUE(module->HasStartedTable());
        EXPECT_EQ(module->GetClosingPlan(), HartTableClosing::GivesTableBack);
        EXPECT_TRUE(module->EndInterruptedRun());
        EXPECT_EQ(HeldTable(profile), before);
        EXPECT_EQ(module->GetClosingWords().toStdString(), words);
        EXPECT_FALSE(module->HasStartedTable());
        EXPECT_EQ(profile.UnlockedLevel(), accessClass);
    }
    void ArriveWith(const char* tableStatus, const char* configuring)
    {
        SetDeviceTable({{"0", "0", "2"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}}, "200");
        simulator.SetValueText(142, QStringLiteral("Table Status"), QLatin1String(tableStatus));
        simulator.SetValueText(142, QStringLiteral("Configuration Status"), QLatin1String(configuring));
    }

    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope{&answers};
    int accessClass = -1;
    int m_writes = 0;
    const char* const notGivenBack = "the transmitter's table is not valid: it was closed as not valid, the table before "
                                     "the run could not be given back";
};
} // namespace ExtensionTest

// The device's open table is one thing the module keeps from the 143 that opens it (or from a
// look that finds the device under configuration) to its closing, holding what that device held
// when opened. A device that comes with its table under configuration is asked about and closed
// as not valid (nobody here knows what it held before), and the page then shows what it holds.
// After that read, in which another command failed, a start, a re-init of the link (after the
// start and after the cut write) and a second start after a closing with no read between leave
// the closing able to give back the table the device held, as valid as it was. A closing whose
// write-back the device refuses closes the table as not valid and says that the device did not
// answer all of it.
TEST_F(TavorDXOpenTable, ItOutlivesAFailedReadAClosingAndReinitsAndItsClosingSaysWhatTheDeviceHolds)
{
    const char* const notValidAsBefore = "the transmitter holds the table it had before the run, not valid as it was";
    {
        SCOPED_TRACE("a device found under configuration, then a read in which another command failed");
        ArriveWith("1", "1");
        simulator.SetResponseCode(13, CTavorDXSimulatorProfile::AccessRestricted);
        CreateTableModule();
        ASSERT_TRUE(module->HasStartedTable());
        EXPECT_EQ(module->GetClosingPlan(), HartTableClosing::ClosesNotValid);
        EXPECT_TRUE(module->EndInterruptedRun());
        simulator.SetResponseCode(13, 0);
        EXPECT_EQ(simulator.ValueText(142, QStringLiteral("Table Status")), QStringLiteral("0"));
        EXPECT_EQ(simulator.ValueText(142, QStringLiteral("Configuration Status")), QStringLiteral("0"));
        EXPECT_EQ(simulator.ValueText(144, QStringLiteral("Table Index")), QStringLiteral("3")) << "its rows as they were";
        EXPECT_EQ(module->GetTableLeft(), HartTableLeft::ClosedNotValid);
        EXPECT_EQ(module->GetClosingWords().toStdString(), notGivenBack);
        EXPECT_EQ(Linearization()->m_q[0]->GetGuiValue(), QStringLiteral("200.0")) << "the page shows the device's table";
    }
    ExpectTheTableGivenBack("a start after that read", [this] { ASSERT_FALSE(Write(2)); }, notValidAsBefore);
    ExpectTheTableGivenBack(
        "a re-init of the link after the start and after the cut write",
        [this] {
            Linearization()->OnBnClickedStart();
            ASSERT_TRUE(module->InitHart(port.get()));
            ASSERT_FALSE(Write(2));
            ASSERT_TRUE(module->InitHart(port.get()));
        },
        notValidAsBefore);
    ExpectTheTableGivenBack("a second start after the closing, with no read between", [this] { ASSERT_FALSE(Write(2)); },
                            notValidAsBefore);

    // A write-back the device refuses, with nobody at the program.
    {
        SCOPED_TRACE("a refused write-back");
        HartModuleServices services = module->GetServices();
        services.unattended = [] { return true; };
        module->SetServices(std::move(services));
        ASSERT_FALSE(Write(2));
        simulator.SetResponseCode(147, CTavorDXSimulatorProfile::AccessRestricted);
        EXPECT_FALSE(module->EndInterruptedRun());
        simulator.SetResponseCode(147, 0);
        EXPECT_EQ(simulator.ValueText(142, QStringLiteral("Table Status")), QStringLiteral("0"));
        EXPECT_EQ(simulator.ValueText(142, QStringLiteral("Configuration Status")), QStringLiteral("0"));
        EXPECT_EQ(module->GetTableLeft(), HartTableLeft::ClosedNotValid);
        EXPECT_EQ(module->GetClosingWords().toStdString(), notGivenBack);
        EXPECT_EQ(profile.UnlockedLevel(), accessClass);
    }
}

// The same after a read while the table is open and a start the device refused, after a write
// whose close reached the device and whose read was then cancelled (what it took is the table the
// closing gives back), and after a read cancelled in the table's rows (the opening reads them).
TEST_F(TavorDXOpenTable, ItOutlivesAReadWhileOpenAndEndsWithTheWritesCloseAndItsClosingGivesBackWhatTheDeviceHeld)
{
    ArriveWith("0", "0");
    CreateTableModule();
    ExpectTheTableGivenBack(
        "a read while the table is open, and a start the device refused",
        [this] {
            Linearization()->OnBnClickedStart();
            ASSERT_TRUE(Read());
            simulator.SetResponseCode(143, CTavorDXSimulatorProfile::AccessRestricted);
            EXPECT_FALSE(module->StartLinearization(FALSE));
            simulator.SetResponseCode(143, 0);
            ASSERT_FALSE(Write(2));
        },
        "the transmitter holds the table it had before the run, not valid as it was");
    {
        SCOPED_TRACE("a whole write, the read after it cancelled");
        StopAt(183, [this] { EXPECT_FALSE(Write(0)); }, 143);
        ASSERT_EQ(simulator.ValueText(142, QStringLiteral("Configuration Status")), QStringLiteral("0"));
        ASSERT_EQ(simulator.ValueText(142, QStringLiteral("Table Status")), QStringLiteral("1"));
        ASSERT_FALSE(module->HasStartedTable());
    }
    ExpectTheTableGivenBack("then a new start", [this] { ASSERT_FALSE(Write(2)); });
    ExpectTheTableGivenBack("a read cancelled in the table's rows", [this] {
        StopAt(146, [this] { EXPECT_FALSE(Read()); });
        ASSERT_FALSE(Write(2));
    });
}

// A 143 whose answer is lost (its tries answered with a broken frame) is settled by asking the
// device before anything decides from it: a write's closing the device took ends the open table,
// so that the next start's table is the one the device took and a cut write after it gets that
// table back; an opening the device took (found so by the next look at it) is this program's
// opening, and its closing gives back the valid table the device held before it. (Nobody at the
// program: the failed commands go to the log.)
TEST_F(TavorDXOpenTable, A143WhoseAnswerIsLostIsSettledByAskingTheDevice)
{
    ArriveWith("1", "0");
    CreateTableModule();
    HartModuleServices services = module->GetServices();
    services.unattended = [] { return true; };
    module->SetServices(std::move(services));
    ASSERT_TRUE(Read());
    Linearization()->OnBnClickedStart();
    simulator.InjectFaultFor(143, CHartSimulator::Fault::BadChecksum, 3);
    EXPECT_FALSE(Write(0));
    simulator.ClearFaults();
    ASSERT_EQ(simulator.ValueText(142, QStringLiteral("Configuration Status")), QStringLiteral("0")) << "the device took it";
    ASSERT_EQ(simulator.ValueText(142, QStringLiteral("Table Status")), QStringLiteral("1"));
    ExpectTheTableGivenBack("a write whose closing went through unanswered, then a second start", [this] {
        Linearization()->OnBnClickedStart();
        ASSERT_FALSE(Write(2));
    });
    {
        SCOPED_TRACE("an opening whose answer was lost, then the link's restart");
        const std::string before = HeldTable(profile);
        simulator.InjectFaultFor(143, CHartSimulator::Fault::BadChecksum, 3);
        EXPECT_FALSE(module->StartLinearization(FALSE));
        simulator.ClearFaults();
        ASSERT_TRUE(profile.IsTableConfigurationOpen()) << "the device took it";
        ASSERT_TRUE(module->InitHart(port.get()));
        EXPECT_TRUE(module->EndInterruptedRun());
        EXPECT_EQ(HeldTable(profile), before) << "valid as it was";
        EXPECT_EQ(module->GetClosingWords().toStdString(), "the transmitter holds the table it had before the run");
        EXPECT_EQ(profile.UnlockedLevel(), accessClass);
    }
}
