// The TavorBX output-values page in the real plug-in: flow and counter without a third variable,
// every unit offered once, the low-flow cutoff switched with command 135 and the percentages as
// shown (refused while one is empty), and a counter unit written for variable 1.
#include "TavorBXFixture.h"

#include "TestSupport.h"
#include "TqsData.h"
#include "TransmitterHartModule.h"

#include <QAbstractButton>
#include <QApplication>

using namespace TavorBXTest;

namespace OutputId
{
enum : int
{
    CalibrationUnit = 1337,
    LimitsUnit = 1257,
    Flow = 1330,
    FlowUnit = 1332,
    LfcOn = 1297,
    LfcOff = 1294,
    LfcOnValue = 1298,
    LfcOffValue = 1295,
    Counter = 1119,
    CounterUnit = 1140,
    Temperature = 1341,
    TemperatureUnit = 1342,
    FlowStatus = 1334,
    UserUnitGroup = 1227,
};
} // namespace OutputId

TEST_F(TavorBXPlugin, OutputPageShowsFlowAndCounterWithEveryUnitOnce)
{
    simulator.SetValueText(3, QStringLiteral("PV Unit Code"), QStringLiteral("138"));
    simulator.SetValueText(3, QStringLiteral("PV Value"), QStringLiteral("12.5"));
    simulator.SetValueText(3, QStringLiteral("SV Value"), QStringLiteral("4711"));
    CreateModule(3);
    ShowPage(OutputValuesPage);
    ASSERT_TRUE(module->ReadAll(Page(OutputValuesPage)));
    EXPECT_EQ(Selected(OutputValuesPage, OutputId::FlowUnit), 138);
    // In the German texts of this host as well, the flow is the device's value, as its text.
    EXPECT_EQ(Text(OutputValuesPage, OutputId::Flow).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 12.5);
    EXPECT_FALSE(Text(OutputValuesPage, OutputId::Flow).contains(QLatin1Char('E')));
    EXPECT_EQ(Text(OutputValuesPage, OutputId::Counter).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 4711.0);
    // Nothing is kept for a temperature this transmitter does not have.
    for (const TransmitterVariable& value : host->m_data.m_Devices[0].Transmitter.GetVariables())
        EXPECT_FALSE(value.name.contains(QStringLiteral("ElectronicTemperature"))) << value.name.toStdString();
    // The three flow lists hold the same units whatever the flow type; the counter's none twice.
    auto* flowUnits = Control<QComboBox>(OutputValuesPage, OutputId::FlowUnit);
    ASSERT_GT(flowUnits->count(), 0);
    for (int id : {OutputId::CalibrationUnit, OutputId::LimitsUnit})
        EXPECT_EQ(Control<QComboBox>(OutputValuesPage, id)->count(), flowUnits->count()) << id;
    auto* counterUnits = Control<QComboBox>(OutputValuesPage, OutputId::CounterUnit);
    QSet<QString> seen;
    for (int i = 0; i < counterUnits->count(); ++i)
    {
        const QString entry = counterUnits->itemText(i) + QLatin1Char('|') + counterUnits->itemData(i).toString();
        EXPECT_FALSE(seen.contains(entry)) << entry.toStdString();
        seen.insert(entry);
    }
    EXPECT_GT(seen.size(), 0);
    // No temperature, status or user units on this transmitter.
    for (int id : {OutputId::Temperature, OutputId::TemperatureUnit, OutputId::FlowStatus, OutputId::UserUnitGroup})
        EXPECT_FALSE(Shown(OutputValuesPage, id)) << id;
    const std::vector<int> requests = TakeRequests();
    EXPECT_EQ(std::find(requests.begin(), requests.end(), 191), requests.end());
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(OutputValuesPage), QStringLiteral("TavorBXOutputValuesPage")));
}

TEST_F(TavorBXPlugin, OutputPageSwitchesTheCutoffWithThePercentagesShown)
{
    // button, on value, off value -> sent (LFC, on, off) or refused
    const struct
    {
        int button;
        const char* on;
        const char* off;
        const char* lfc;
    } cases[] = {{OutputId::LfcOn, "12.5", "7.5", "1"},
                 {OutputId::LfcOff, "10", "5", "0"},
                 {OutputId::LfcOn, "", "7.5", nullptr},
                 {OutputId::LfcOff, "12.5", " ", nullptr}};
    CreateModule(1);
    ShowPage(OutputValuesPage);
    ASSERT_TRUE(module->ReadAll(Page(OutputValuesPage)));
    for (const auto& c : cases)
    {
        Control<QLineEdit>(OutputValuesPage, OutputId::LfcOnValue)->setText(QLatin1String(c.on));
        Control<QLineEdit>(OutputValuesPage, OutputId::LfcOffValue)->setText(QLatin1String(c.off));
        profile.ClearEvents();
        answerer.asked.clear();
        Control<QAbstractButton>(OutputValuesPage, c.button)->click();
        const auto sent = profile.EventsOf(135);
        if (!c.lfc)
        {
            // Nothing goes out; the operator is told why.
            EXPECT_TRUE(profile.Events().empty()) << c.on << "/" << c.off;
            ASSERT_EQ(answerer.asked.size(), 1);
            EXPECT_TRUE(answerer.asked[0].text.contains(QStringLiteral("Schleichmenge")));
            continue;
        }
        ASSERT_EQ(profile.Events().size(), 1u) << c.on;
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].request.at(QStringLiteral("LFC")), QLatin1String(c.lfc));
        EXPECT_EQ(sent[0].request.at(QStringLiteral("LFC On Percent")).toDouble(), QString::fromLatin1(c.on).toDouble());
        EXPECT_EQ(sent[0].request.at(QStringLiteral("LFC Off Percent")).toDouble(), QString::fromLatin1(c.off).toDouble());
        EXPECT_TRUE(answerer.asked.isEmpty());
    }
}

TEST_F(TavorBXPlugin, OutputPageWritesTheCounterUnitForVariableOne)
{
    CreateModule(3);
    ShowPage(OutputValuesPage);
    ASSERT_TRUE(module->ReadAll(Page(OutputValuesPage)));
    auto* counterUnits = Control<QComboBox>(OutputValuesPage, OutputId::CounterUnit);
    ASSERT_GT(counterUnits->count(), 1);
    const int other = counterUnits->currentIndex() == 1 ? 0 : 1;
    const int code = counterUnits->itemData(other).toInt();
    counterUnits->setCurrentIndex(other);
    QApplication::processEvents();
    profile.ClearEvents();
    ASSERT_TRUE(module->WriteAll(Page(OutputValuesPage)));
    const auto writes = profile.EventsOf(53);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request.at(QStringLiteral("Variable Code")), QStringLiteral("1"));
    EXPECT_EQ(writes[0].request.at(QStringLiteral("Unit Code")), QString::number(code));
    EXPECT_TRUE(profile.EventsOf(44).empty());
    EXPECT_TRUE(profile.EventsOf(135).empty());
}
