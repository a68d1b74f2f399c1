// The TavorBX linearisation page in the real plug-in: the device's percent table shown in flow
// units and mA, the start box that opens the table with 167 then 143, a write that goes out only
// when the table or a condition changed (145, the rows, the stamp, 167 right before 143), which
// rows the operator may change, the clear button, the unit list and the rules for leaving.
#include "TavorBXFixture.h"

#include "DialogLayoutCheck.h"
#include "HartDriver.h"
#include "SimulatedPercentTable.h"
#include "TestSupport.h"
#include "TransmitterHartModule.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

using namespace TavorBXTest;

// Control ids of the page.
namespace LinearizationId
{
enum : int
{
    EndValue = 1335,
    EndUnit = 1339,
    FlowType = 1188,
    PressureReference = 1312,
    NormReference = 1191,
    ViewDirection = 1190,
    FieldNormal = 1459,
    ManufacturerCalibrator = 1266,
    Skt = 1361,
    Q = 1317,
    Current = 1213,
    Measure = 1271,
    Start = 1375,
    ClearTable = 1444,
};
} // namespace LinearizationId

namespace TavorBXTest
{
class TavorBXLinearization : public TavorBXPlugin
{
protected:
    // The device's table as (x percent of the end value, y percent of 4..20 mA, SKT) from index 0
    // (the rest point) on; the other indices answer a negative flow.
    void SetDeviceTable(const std::vector<std::array<const char*, 3>>& points, const char* endValue)
    {
        simulator.SetValueText(144, QStringLiteral("FS Calibration Value"), QLatin1String(endValue));
        simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
        simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("1"));
        SetPercentTable(profile, points);
    }
    // The usual device table: end value 200 l/h, the rest point, 25 %, 50 % and 100 %.
    void SetThreePoints() { SetDeviceTable({{"0", "0", "0"}, {"25", "25", "20"}, {"50", "50", "55"}, {"100", "100", "98"}}, "200"); }
    QString Cell(int firstId, int row) const { return Text(LinearizationPage, firstId + row); }
    void SetCell(int firstId, int row, const QString& text)
    {
        Control<QLineEdit>(LinearizationPage, firstId + row)->setText(text);
    }
    QCheckBox* StartBox() const { return Control<QCheckBox>(LinearizationPage, LinearizationId::Start); }
    void Start()
    {
        StartBox()->click();
        ASSERT_TRUE(StartBox()->isChecked());
    }
    // The commands of the last write up to the close of the table (143), without the table check
    // and the read after it.
    std::vector<int> Written()
    {
        std::vector<int> sent = profile.Commands();
        if (auto close = std::find(sent.begin(), sent.end(), 143); close != sent.end())
            sent.erase(close + 1, sent.end());
        return sent;
    }
    std::map<QString, QString> Request(int command, const QString& index)
    {
        for (const auto& event : profile.EventsOf(command))
            if (index.isEmpty() || event.request.at(QStringLiteral("Index")) == index)
                return event.request;
        return {};
    }
    // Replaces the driver's tables by the plug-in's tables without the given commands.
    void DropCommands(const std::vector<int>& numbers)
    {
        QByteArray device = CTavorBXSimulatorProfile::DeviceTable();
        QString text = QString::fromUtf8(device);
        for (int number : numbers)
            text.remove(QRegularExpression(QStringLiteral("<command id=\"%1\".*?</command>").arg(number),
                                           QRegularExpression::DotMatchesEverythingOption));
        CHartDriver* driver = module->GetDriver();
        driver->ClearCommands();
        ASSERT_TRUE(driver->LoadDriverDataFromText(CTavorBXSimulatorProfile::BaseTable(), QStringLiteral("de"), FALSE));
        ASSERT_TRUE(driver->LoadDriverDataFromText(text.toUtf8(), QStringLiteral("de"), TRUE));
        CHartCommand command;
        for (int number : numbers)
            ASSERT_FALSE(driver->GetCommand(number, command)) << number;
    }
};
} // namespace TavorBXTest

TEST_F(TavorBXLinearization, AReadShowsTheDevicesPercentTableInFlowAndMilliampereWithTheRestPointLast)
{
    SetDeviceTable({{"0", "0", "0"}, {"33.3333", "37.5", "40.06"}, {"100", "100", "87.26"}}, "250");
    CreateModule(1);
    ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
    // Flow with five significant digits, current "%.2f", SKT "%.01f", in the program's language
    // (German: decimal commas); the rest point in its row.
    const struct
    {
        int row;
        const char* skt;
        const char* q;
        const char* current;
    } shown[] = {{0, "87,3", "250,0", "20,00"}, {1, "40,1", "83,333", "10,00"}, {2, "", "", ""}, {12, "0,0", "0,0", "4,00"}};
    for (const auto& s : shown)
    {
        EXPECT_EQ(Cell(LinearizationId::Skt, s.row), QLatin1String(s.skt)) << s.row;
        EXPECT_EQ(Cell(LinearizationId::Q, s.row), QLatin1String(s.q)) << s.row;
        EXPECT_EQ(Cell(LinearizationId::Current, s.row), QLatin1String(s.current)) << s.row;
    }
    // The document gets flows and mA (with a point, whatever the language shows), the rest point
    // right after the last point.
    const CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    EXPECT_EQ(values.GetText(QStringLiteral("TavorBX.Linearization.Q_00")), QStringLiteral("250.0"));
    EXPECT_EQ(values.GetText(QStringLiteral("TavorBX.Linearization.I_01")), QStringLiteral("10.00"));
    EXPECT_EQ(values.GetText(QStringLiteral("TavorBX.Linearization.Q_02")), QStringLiteral("0.0"));
    // The device's configuration state shows in the box: closed, then opened by someone else.
    EXPECT_FALSE(StartBox()->isChecked());
    simulator.SetValueText(142, QStringLiteral("Configuration Status"), QStringLiteral("1"));
    ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
    EXPECT_TRUE(StartBox()->isChecked());
    // None of the TavorDX page's display, norm reference or magnetic field on this transmitter.
    ShowPage(LinearizationPage);
    for (int id : {LinearizationId::NormReference, LinearizationId::ViewDirection, LinearizationId::FieldNormal})
        EXPECT_FALSE(Shown(LinearizationPage, id)) << id;
    EXPECT_TRUE(TestSupport::DialogLayoutProblems(Page(LinearizationPage)).isEmpty())
        << TestSupport::DialogLayoutProblems(Page(LinearizationPage)).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(LinearizationPage), QStringLiteral("TavorBXLinearizationPage")));
}

TEST_F(TavorBXLinearization, TheStartBoxResetsTheStatusThenOpensTheTableAndIsTickedOnlyOnSuccess)
{
    CreateModule(0);
    ShowPage(LinearizationPage);
    // response code of 167, of 143, box before -> commands sent, box after, message
    const struct
    {
        BYTE reset;
        BYTE open;
        bool before;
        bool ticked;
        const char* message;
    } cases[] = {
        {0, 0, false, true, nullptr},
        // Clicked while ticked: the box goes off, both commands go again, and it is ticked again.
        {0, 0, true, true, nullptr},
        {0, CTavorBXSimulatorProfile::InvalidSelection, false, false, "Invalid Selection"},
        {7, 0, false, false, "In Write Protect Mode"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.reset) << " " << int(c.open) << " " << c.before);
        simulator.SetResponseCode(167, c.reset);
        simulator.SetResponseCode(143, c.open);
        StartBox()->setChecked(c.before);
        answerer.asked.clear();
        profile.ClearEvents();
        StartBox()->click();
        // Before the first opening, which no whole read preceded, the device's table is read once
        // (its state, conditions and the rows of its table): the table it comes with is the one a
        // closing gives back.
        std::vector<int> sent = profile.Commands();
        if (&c == &cases[0])
        {
            const auto opening = std::find(sent.begin(), sent.end(), 167);
            const std::vector<int> read(sent.begin(), opening);
            EXPECT_EQ(std::count(read.begin(), read.end(), 142), 1) << testing::PrintToString(sent);
            EXPECT_EQ(std::count(read.begin(), read.end(), 144), 1) << testing::PrintToString(sent);
            sent.erase(sent.begin(), opening);
        }
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), 167);
        EXPECT_EQ(sent.back(), 143);
        EXPECT_EQ(StartBox()->isChecked(), c.ticked);
        if (c.ticked)
        {
            EXPECT_TRUE(profile.IsTableConfigurationOpen());
        }
        if (c.message)
        {
            ASSERT_EQ(answerer.asked.size(), 1);
            EXPECT_TRUE(answerer.asked[0].text.contains(QLatin1String(c.message))) << answerer.asked[0].text.toStdString();
        }
        else
        {
            EXPECT_TRUE(answerer.asked.isEmpty());
            const auto open = Request(143, QString());
            EXPECT_EQ(open.at(QStringLiteral("Table Status")), QStringLiteral("0"));
            EXPECT_EQ(open.at(QStringLiteral("Configuration Status")), QStringLiteral("1"));
        }
    }
    simulator.SetResponseCode(167, 0);
    simulator.SetResponseCode(143, 0);

    // A table without 143 (or 167): one message, nothing sent, nothing left for the next run.
    for (int missing : {143, 167})
    {
        SCOPED_TRACE(missing);
        DropCommands({missing});
        answerer.asked.clear();
        profile.ClearEvents();
        StartBox()->click();
        EXPECT_TRUE(profile.Commands().empty());
        EXPECT_FALSE(StartBox()->isChecked());
        ASSERT_EQ(answerer.asked.size(), 1);
        EXPECT_EQ(answerer.asked[0].text, QStringLiteral("Die Befehlsparameter konnten nicht geladen werden."));
        EXPECT_TRUE(module->m_commandList.empty());
    }
}

TEST_F(TavorBXLinearization, OnlyAChangedTableOrConditionIsWrittenAndOnlyAfterTheStart)
{
    SetThreePoints();
    CreateModule(1);
    ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
    const QString nothingToSend = QStringLiteral("Da keine \u00C4nderungen gefunden wurden,\nwerden auch keine Daten an das Ger\u00E4t geschickt.");
    const QString notStarted =
        QStringLiteral("Sie m\u00FCssen zuerst auf \"Linearisierung starten\" klicken , bevor Daten geschrieben werden k\u00F6nnen.");
    // change, started -> refused with
    const struct
    {
        const char* change;
        bool started;
        const QString& message;
    } refusals[] = {
        {"nothing", false, nothingToSend},
        {"unit", false, notStarted},
        {"current", false, notStarted},
        // Started (the device's configuration open), an unchanged table still sends nothing.
        {"nothing", true, nothingToSend},
    };
    for (const auto& r : refusals)
    {
        SCOPED_TRACE(testing::Message() << r.change << " " << r.started);
        ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
        if (r.started)
            Start();
        if (QLatin1String(r.change) == QLatin1String("unit"))
            Control<QComboBox>(LinearizationPage, LinearizationId::EndUnit)->setCurrentIndex(
                Control<QComboBox>(LinearizationPage, LinearizationId::EndUnit)->findData(75));
        else if (QLatin1String(r.change) == QLatin1String("current"))
            SetCell(LinearizationId::Current, 1, QStringLiteral("12.40"));
        answerer.asked.clear();
        profile.ClearEvents();
        EXPECT_FALSE(module->WriteAll(Page(LinearizationPage)));
        EXPECT_TRUE(profile.Commands().empty()) << testing::PrintToString(profile.Commands());
        ASSERT_FALSE(answerer.asked.isEmpty());
        EXPECT_EQ(answerer.asked.back().text, r.message);
        // The table is shown again as it was, in flow units.
        EXPECT_EQ(Cell(LinearizationId::Q, 0), QStringLiteral("200,0"));
        EXPECT_EQ(Cell(LinearizationId::Q, 12), QStringLiteral("0,0"));
        EXPECT_EQ(host->m_data.m_Devices[0].Transmitter.GetText(QStringLiteral("TavorBX.Linearization.Q_00")),
                  QStringLiteral("200.0"));
    }

    // A condition alone, started: the conditions, the whole table, the stamp, 167 and 143. The
    // pressure reference is bit 2 of the flags alone: bit 3, which the device sets, is none of it.
    simulator.SetValueText(144, QStringLiteral("Flags"), QStringLiteral("12"));
    ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
    EXPECT_EQ(Selected(LinearizationPage, LinearizationId::PressureReference), 1);
    Start();
    Control<QComboBox>(LinearizationPage, LinearizationId::EndUnit)->setCurrentIndex(
        Control<QComboBox>(LinearizationPage, LinearizationId::EndUnit)->findData(75));
    profile.ClearEvents();
    ASSERT_TRUE(module->WriteAll(Page(LinearizationPage)));
    const std::vector<int> sent = Written();
    ASSERT_EQ(sent.size(), 12u) << testing::PrintToString(sent);
    EXPECT_EQ(sent.front(), 145);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 147), 4);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 169), 4);
    EXPECT_EQ(std::vector<int>(sent.end() - 3, sent.end()), (std::vector<int>{201, 167, 143}));
    EXPECT_EQ(Request(145, QString()).at(QStringLiteral("Calibration Unit Code")), QStringLiteral("75"));
    EXPECT_EQ(Request(145, QString()).at(QStringLiteral("Table Index")), QStringLiteral("3"));
    EXPECT_EQ(Request(145, QString()).at(QStringLiteral("Flags")), QStringLiteral("4"));
    // The rest point goes to index 0, the points rise in percent.
    EXPECT_EQ(Request(147, QStringLiteral("0")).at(QStringLiteral("x Value")).toDouble(), 0.0);
    EXPECT_EQ(Request(147, QStringLiteral("3")).at(QStringLiteral("x Value")).toDouble(), 100.0);
    EXPECT_EQ(Request(169, QStringLiteral("2")).at(QStringLiteral("y Value")).toDouble(), 55.0);
    const auto close = Request(143, QString());
    EXPECT_EQ(close.at(QStringLiteral("Table Status")), QStringLiteral("1"));
    EXPECT_EQ(close.at(QStringLiteral("Configuration Status")), QStringLiteral("0"));
    EXPECT_FALSE(profile.IsTableConfigurationOpen());
    // The read after the write shows the closed configuration.
    EXPECT_FALSE(StartBox()->isChecked());
}

TEST_F(TavorBXLinearization, ARowWithoutValidFlowIsNotWrittenAndTheStampNamesTheUserOfLevelOneAndAbove)
{
    // user level -> stamp command
    const struct
    {
        int userLevel;
        int stamp;
    } users[] = {{0, 203}, {1, 201}, {3, 201}};
    for (const auto& u : users)
    {
        SCOPED_TRACE(u.userLevel);
        SetThreePoints();
        CreateModule(u.userLevel);
        ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
        Start();
        // The last point (50 l/h) gets a negative flow by hand and goes with nothing.
        SetCell(LinearizationId::Q, 2, QStringLiteral("-5"));
        profile.ClearEvents();
        answerer.asked.clear();
        module->WriteAll(Page(LinearizationPage));
        const std::vector<int> sent = Written();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 147), 3) << testing::PrintToString(sent);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 169), 3) << testing::PrintToString(sent);
        EXPECT_EQ(Request(145, QString()).at(QStringLiteral("Table Index")), QStringLiteral("2"));
        EXPECT_EQ(std::count(sent.begin(), sent.end(), u.stamp), 1) << testing::PrintToString(sent);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), u.stamp == 201 ? 203 : 201), 0);
        const auto stamp = Request(u.stamp, QString());
        ASSERT_FALSE(stamp.empty());
        EXPECT_EQ(stamp.at(QStringLiteral("Calibrator ID")), QStringLiteral("tester"));
    }
}

TEST_F(TavorBXLinearization, OnlyRowsWithAFlowAreOpenAndTheirFlowOnlyForTheServiceClass)
{
    SetThreePoints();
    // user level -> flow cells of filled rows writable
    const struct
    {
        int userLevel;
        bool flows;
    } users[] = {{0, false}, {1, false}, {2, false}, {3, true}};
    for (const auto& u : users)
    {
        SCOPED_TRACE(u.userLevel);
        CreateModule(u.userLevel);
        ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
        Page(LinearizationPage)->setData();
        for (int row : {0, 2, 5, 12})
        {
            const bool filled = row != 5;
            SCOPED_TRACE(row);
            auto* q = Control<QLineEdit>(LinearizationPage, LinearizationId::Q + row);
            EXPECT_EQ(q->isEnabled() && !q->isReadOnly(), filled && u.flows);
            for (int first : {LinearizationId::Skt, LinearizationId::Current})
            {
                auto* cell = Control<QLineEdit>(LinearizationPage, first + row);
                EXPECT_EQ(cell->isEnabled() && !cell->isReadOnly(), filled) << first;
            }
            EXPECT_EQ(Control<QPushButton>(LinearizationPage, LinearizationId::Measure + row)->isEnabled(), filled);
        }
    }
    // Clearing the table empties SKT and current and keeps every flow.
    Control<QPushButton>(LinearizationPage, LinearizationId::ClearTable)->click();
    for (int row : {0, 1, 2, 12})
    {
        EXPECT_TRUE(Cell(LinearizationId::Skt, row).isEmpty()) << row;
        EXPECT_TRUE(Cell(LinearizationId::Current, row).isEmpty()) << row;
        EXPECT_FALSE(Cell(LinearizationId::Q, row).isEmpty()) << row;
    }
}

TEST_F(TavorBXLinearization, TheUnitListOffersEveryUnitOfTheTransmitterWhateverTheFlowType)
{
    CreateModule(3);
    ShowPage(LinearizationPage);
    auto* units = Control<QComboBox>(LinearizationPage, LinearizationId::EndUnit);
    auto* flowType = Control<QComboBox>(LinearizationPage, LinearizationId::FlowType);
    const int count = units->count();
    for (int type : {1, 2, 3})
    {
        SCOPED_TRACE(type);
        const int index = flowType->findData(type);
        ASSERT_GE(index, 0);
        flowType->setCurrentIndex(index);
        emit flowType->activated(index);
        EXPECT_EQ(units->count(), count);
        // Volume (l/h) and mass (kg/h) units together.
        EXPECT_GE(units->findData(138), 0);
        EXPECT_GE(units->findData(75), 0);
    }
}

TEST_F(TavorBXLinearization, LeavingNeedsAnEmptyFirstRowOrACompleteRestPointAndWarnsOfAnOpenTable)
{
    CreateModule(3);
    const QString noRestPoint = QStringLiteral("Bitte geben Sie noch den Ruhepunkt ein!");
    const QString started =
        QStringLiteral("Die Linearisierung wurde gestartet aber nicht abgeschlossen. Das Ger\u00E4t ist nicht linearisiert!");
    // row 0 flow, row 0 current, RP flow, RP current, box, leave flags -> stays, message
    const struct
    {
        const char* q0;
        const char* i0;
        const char* qRest;
        const char* iRest;
        bool box;
        LPARAM flags;
        bool stays;
        const QString* message;
    } cases[] = {
        {"", "", "", "", false, 0, false, nullptr},
        {"", "", "", "", true, 0, false, &started},
        {"", "", "", "", true, 2, false, nullptr},
        {"100", "20.00", "0", "4.00", false, 0, false, nullptr},
        {"100", "", "0", "4.00", true, 0, false, &started},
        {"100", "20.00", "0", "", false, 0, true, &noRestPoint},
        {"", "20.00", "", "4.00", true, 2, true, &noRestPoint},
        {"100", "20.00", "", "", true, 0, true, &noRestPoint},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.q0 << "|" << c.i0 << "|" << c.qRest << "|" << c.iRest << " " << c.box << " " << c.flags);
        SetCell(LinearizationId::Q, 0, QLatin1String(c.q0));
        SetCell(LinearizationId::Current, 0, QLatin1String(c.i0));
        SetCell(LinearizationId::Q, 12, QLatin1String(c.qRest));
        SetCell(LinearizationId::Current, 12, QLatin1String(c.iRest));
        StartBox()->setChecked(c.box);
        answerer.asked.clear();
        EXPECT_EQ(Page(LinearizationPage)->OnLeaveDialog(0, c.flags) != 0, c.stays);
        if (c.message)
        {
            ASSERT_EQ(answerer.asked.size(), 1);
            EXPECT_EQ(answerer.asked[0].text, *c.message);
        }
        else
            EXPECT_TRUE(answerer.asked.isEmpty());
    }
}

TEST_F(TavorBXLinearization, TheTableCheckReadsTheTableStatusByteAndNotLimitSwitchB1)
{
    // Limit switch B1 is active ("StatusByte 2" bit 0) throughout; the table status is the
    // device's "StatusByte 1".
    SetThreePoints();
    simulator.SetValueText(48, QStringLiteral("StatusByte 2"), QStringLiteral("1"));
    CreateModule(1);
    const struct
    {
        BYTE tableStatus;
        const char* current;
        const char* line; // the line of the refusal; nullptr: the table is taken
    } cases[] = {{0x00, "12.40", nullptr}, {0x20, "12.60", "x-y-Werte nicht steigend"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tableStatus);
        profile.SetTableCheckResult(c.tableStatus);
        ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
        Start();
        SetCell(LinearizationId::Current, 1, QLatin1String(c.current));
        answerer.asked.clear();
        profile.ClearEvents();
        EXPECT_EQ(module->WriteAll(Page(LinearizationPage)) != FALSE, c.line == nullptr);
        const std::vector<int> sent = profile.Commands();
        EXPECT_NE(std::find(sent.begin(), sent.end(), 143), sent.end()) << testing::PrintToString(sent);
        QStringList texts;
        for (const auto& asked : answerer.asked)
            texts << asked.text;
        EXPECT_FALSE(texts.join(QLatin1Char('|')).contains(QStringLiteral("keine g\u00FCltige Linearisierungstabelle")))
            << texts.join(QLatin1Char('|')).toStdString();
        if (c.line)
        {
            EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QLatin1String(c.line))) << texts.join(QLatin1Char('|')).toStdString();
        }
    }
    profile.SetTableCheckResult(0);
}

// The page opens the device's table itself (167, 143); the closing after an interrupted run (the
// operator's "Nein", the unload, the program's end) closes it with the table the device held
// before the start, whole, valid as it came: after a write stopped inside the table, and after a
// start that no write followed. The device ends a configuration only after its conditions (145)
// since the opening. The start box then shows the configuration closed, as the device holds it.
TEST_F(TavorBXLinearization, AStartedTableIsClosedWithTheTableTheDeviceHadBeforeAndTheBoxShowsIt)
{
    const struct
    {
        const char* name;
        int stopAt; // the write stops once the device took this many 147 (0: no write)
    } cases[] = {{"a write stopped inside the table", 2}, {"no write since the start", 0}};
    const auto held = [this] { return HeldTable(profile); };
    CreateModule(1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetThreePoints();
        const std::string before = held();
        ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
        Start();
        if (c.stopAt > 0)
        {
            for (int row = 0; row < 3; ++row)
                SetCell(LinearizationId::Current, row, QString::number(18.5 - 4.0 * row, 'f', 2));
            EXPECT_FALSE(WriteStoppedAfterRows(Page(LinearizationPage), c.stopAt));
            ASSERT_NE(held(), before) << "the write left the device a table part new, part old";
        }
        ASSERT_TRUE(profile.IsTableConfigurationOpen());

        profile.ClearEvents();
        EXPECT_TRUE(module->EndInterruptedRun());
        EXPECT_FALSE(profile.IsTableConfigurationOpen());
        EXPECT_EQ(held(), before);
        EXPECT_EQ(module->GetClosingWords(), QStringLiteral("the transmitter holds the table it had before the run"));
        const auto closes = profile.EventsOf(143);
        ASSERT_EQ(closes.size(), 1u);
        EXPECT_EQ(closes[0].responseCode, 0);
        EXPECT_EQ(closes[0].request.at(QStringLiteral("Table Status")), QStringLiteral("1"));
        EXPECT_EQ(closes[0].request.at(QStringLiteral("Configuration Status")), QStringLiteral("0"));
        EXPECT_FALSE(StartBox()->isChecked()) << "the box shows a configuration the device closed";
    }
}

// The factory page writes the unique identifier (155) while the device's table is open: the device
// answers under its new id from then on, and its open table follows it. The closing (the
// operator's "Nein", the unload) gives the device the table it held before the start, valid.
TEST_F(TavorBXLinearization, TheOpenTableFollowsTheUniqueIdTheDeviceTook)
{
    constexpr int kFactorySerialNo = 1357;
    CreateModule(3);
    SetThreePoints();
    const std::string before = HeldTable(profile);
    ASSERT_TRUE(module->ReadAll(Page(LinearizationPage)));
    Start();
    ShowPage(FactoryPage);
    Type(FactoryPage, kFactorySerialNo, QStringLiteral("4661"));
    ASSERT_TRUE(module->WriteAll(Page(FactoryPage)));
    ASSERT_EQ(simulator.GetIdentity().deviceId[2], 0x35) << "the device took its new id";
    ASSERT_TRUE(profile.IsTableConfigurationOpen());
    ASSERT_TRUE(module->HasStartedTable());
    EXPECT_EQ(module->GetClosingPlan(), HartTableClosing::GivesTableBack);
    EXPECT_EQ(module->GetOpenTableDevice(), QStringLiteral("HART ID 4661"));
    EXPECT_TRUE(module->EndInterruptedRun());
    EXPECT_FALSE(profile.IsTableConfigurationOpen());
    EXPECT_EQ(HeldTable(profile), before) << "valid, as before the start";
    EXPECT_EQ(module->GetClosingWords(), QStringLiteral("the transmitter holds the table it had before the run"));
    EXPECT_FALSE(module->HasStartedTable());
}
