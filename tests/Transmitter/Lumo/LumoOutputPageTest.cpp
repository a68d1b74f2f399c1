// The Lumo output-values page in the real plug-in against the simulated Lumo: the low-flow cutoff
// and the counter buttons, what a read shows and a save stores, the unit writes, and the cyclic
// flow and counter.
#include "LumoTestSupport.h"

#include "ControlId.h"
#include "PageOutputValues.h"
#include "Prompt.h"
#include "RegisteredMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>

namespace LumoTest
{
// The helpers look the page and its control up again at each call and keep no pointer, so a test
// can read or replace the module without stale controls. They go through module, so CreateModule
// has to come first.
class LumoOutputPage : public LumoFixture
{
protected:
    // A number as the page shows it (the operator's locale may write a decimal comma).
    double Number(int id) const { return Edit(id)->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }
    // The page is found by its title, because its index would shift if pages were added before it.
    // An empty language is passed, and the title compared is the German one.
    CDialogPage* OutputPage() const
    {
        for (int i = 0; i < module->GetPageCount(); ++i)
            if (Page(i)->GetPageName(QString()) == QStringLiteral("Ausgangsgr\u00F6\u00DFen"))
                return Page(i);
        return nullptr;
    }
    QLineEdit* Edit(int id) const { return Platform::FindControl<QLineEdit>(OutputPage(), id); }
    QComboBox* Combo(int id) const { return Platform::FindControl<QComboBox>(OutputPage(), id); }
    QAbstractButton* Button(int id) const { return Platform::FindControl<QAbstractButton>(OutputPage(), id); }
};

// Each row types both percentages and clicks a switch button. A complete pair must give exactly
// one command 135 that carries the switch and both values, and an empty edit must give a message
// and no command.
TEST_F(LumoOutputPage, TheCutoffButtonsSendTheSwitchWithThePercentagesShown)
{
    CreateModule(0);
    ASSERT_NE(OutputPage(), nullptr);
    ASSERT_TRUE(module->ReadAll(Page(0)));
    EXPECT_TRUE(Button(CPageOutputValues::IDC_ON)->isChecked());
    EXPECT_FALSE(Button(CPageOutputValues::IDC_OFF)->isChecked());
    // Drops the requests made by the link start and the read.
    TakeRequests();
    const struct
    {
        int button;
        const char* on;
        const char* off;
        const char* lfc; // nullptr: refused, nothing sent
    } cases[] = {
        {CPageOutputValues::IDC_OFF, "2.5", "3", "0"},
        {CPageOutputValues::IDC_ON, "1", "4.5", "1"},
        {CPageOutputValues::IDC_ON, "", "4.5", nullptr},
        {CPageOutputValues::IDC_OFF, "1", "", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.button << " " << c.on << "/" << c.off);
        // Typed, not yet written: the button sends what the edits show.
        Edit(CPageOutputValues::IDC_LFC_ON_VALUE)->setText(QLatin1String(c.on));
        Edit(CPageOutputValues::IDC_LFC_OFF_VALUE)->setText(QLatin1String(c.off));
        // The profile records each request it handles, so clearing here leaves just this row's
        // click for EventsOf(135).
        profile.ClearEvents();
        // The answerer has to be in place before the click. It replies to a prompt in the
        // operator's stead and keeps its text in asked, which the refused rows check.
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        Button(c.button)->click();
        const auto sent = profile.EventsOf(135);
        // Rows without an expected switch have one empty edit: the event list must stay empty and
        // exactly one prompt must have come up.
        if (!c.lfc)
        {
            EXPECT_TRUE(sent.empty());
            ASSERT_EQ(answers.asked.size(), 1);
            // The plug-in's own text says why.
            EXPECT_EQ(answers.asked[0].text,
                      QStringLiteral("Bitte geben Sie Einschalt- und Ausschaltwert der Schleichmenge ein. Es wurde nichts gesendet."));
            continue;
        }
        EXPECT_TRUE(answers.asked.isEmpty());
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].request.at(QStringLiteral("LFC")), QLatin1String(c.lfc));
        // Compared as numbers, so the way the device text writes its decimals does not matter. The
        // values used, such as 2.5 and 4.5, have an exact binary form and survive the trip through
        // a float.
        EXPECT_DOUBLE_EQ(sent[0].request.at(QStringLiteral("LFC On Percent")).toDouble(), QString::fromLatin1(c.on).toDouble());
        EXPECT_DOUBLE_EQ(sent[0].request.at(QStringLiteral("LFC Off Percent")).toDouble(),
                         QString::fromLatin1(c.off).toDouble());
    }
    // The counter: start, stop, reset, each at once and without a question.
    TakeRequests();
    profile.ClearEvents();
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    Button(CPageOutputValues::IDC_COUNTER_START)->click();
    Button(CPageOutputValues::IDC_COUNTER_STOP)->click();
    Button(CPageOutputValues::IDC_COUNTER_RESET)->click();
    // Start and stop share command 136 and differ in "Counter Control", 1 and then 0. Reset has
    // command 137 to itself. The list also proves the order and that no further request slipped
    // in.
    EXPECT_EQ(TakeRequests(), (std::vector<int>{136, 136, 137}));
    const auto counter = profile.EventsOf(136);
    ASSERT_EQ(counter.size(), 2u);
    EXPECT_EQ(counter[0].request.at(QStringLiteral("Counter Control")), QStringLiteral("1"));
    EXPECT_EQ(counter[1].request.at(QStringLiteral("Counter Control")), QStringLiteral("0"));
    EXPECT_TRUE(answers.asked.isEmpty());
}

// Follows values from the device to the page through ReadAll and from the page into the host's
// data through getData, first with the cutoff on and then with it off.
TEST_F(LumoOutputPage, AReadShowsTheRangesAndASaveStoresTheCutoffUnderBothKeys)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Page(0)));
    // These are the profile's own values: 1600 is the "FS Calibration Value" of command 144, and
    // 2000 the "PV Upper Sensor Limit" of command 14. The units come as codes, 138 shown as l/h
    // and 41 as l, and a save stores the codes again.
    EXPECT_DOUBLE_EQ(Number(CPageOutputValues::IDC_CALIBRATION_VALUE), 1600.0);
    EXPECT_EQ(Combo(CPageOutputValues::IDC_CALIBRATION_UNIT)->currentText(), QStringLiteral("l/h"));
    EXPECT_DOUBLE_EQ(Number(CPageOutputValues::IDC_UPPER_LIMIT), 2000.0);
    EXPECT_EQ(Combo(CPageOutputValues::IDC_COUNTER_UNIT)->currentText(), QStringLiteral("l"));
    ASSERT_TRUE(OutputPage()->getData());
    // A reference into the host's data, so the checks after the second getData see the newly
    // stored values without another lookup.
    const CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    EXPECT_EQ(values.GetText(QStringLiteral("Lumo.OutputValues.LfcOn")), QStringLiteral("1"));
    EXPECT_EQ(values.GetText(QStringLiteral("Lumo.OutputValues.LfcOff")), QStringLiteral("1"));
    EXPECT_EQ(values.GetText(QStringLiteral("Lumo.OutputValues.FlowUnit")), QStringLiteral("138"));
    EXPECT_EQ(values.GetText(QStringLiteral("Lumo.OutputValues.CounterUnit")), QStringLiteral("41"));
    // The cutoff off in the device: "Aus" checked, "Ein" not, the same value under both keys.
    simulator.SetValueText(134, QStringLiteral("LFC"), QStringLiteral("0"));
    ASSERT_TRUE(module->ReadAll(Page(0)));
    EXPECT_FALSE(Button(CPageOutputValues::IDC_ON)->isChecked());
    EXPECT_TRUE(Button(CPageOutputValues::IDC_OFF)->isChecked());
    ASSERT_TRUE(OutputPage()->getData());
    EXPECT_EQ(values.GetText(QStringLiteral("Lumo.OutputValues.LfcOn")), QStringLiteral("0"));
    EXPECT_EQ(values.GetText(QStringLiteral("Lumo.OutputValues.LfcOff")), QStringLiteral("0"));
}

// Both rows run against the same module, one after the other. The second row therefore also shows
// that a unit already written is not sent again: after the flow unit changes, command 44 goes out
// and 53 does not.
TEST_F(LumoOutputPage, AChangedUnitGoesOutWithItsOwnCommand)
{
    CreateModule(3);
    ASSERT_TRUE(module->ReadAll(Page(0)));
    TakeRequests();
    const struct
    {
        int combo;
        const char* text;
        int command;
        const char* field;
        const char* code;
    } cases[] = {
        {CPageOutputValues::IDC_COUNTER_UNIT, "m\u00B3", 53, "Unit Code", "43"},
        {CPageOutputValues::IDC_FLOW_UNIT, "m\u00B3/h", 44, "PV Unit", "19"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        QComboBox* combo = Combo(c.combo);
        const int index = combo->findText(QString::fromUtf8(c.text));
        ASSERT_GE(index, 0);
        // Choosing the entry is just the edit on the page. WriteAll sends it, so the events are
        // cleared between the two.
        combo->setCurrentIndex(index);
        profile.ClearEvents();
        Platform::CDefaultButtonAnswerer answers;
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_TRUE(module->WriteAll(Page(0)));
        const auto written = profile.EventsOf(c.command);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].request.at(QLatin1String(c.field)), QLatin1String(c.code));
        // Command 53 names the variable whose unit it changes. With code 1 the profile stores the
        // unit as the "SV Unit Code" of command 3, which is the counter.
        if (c.command == 53)
        {
            EXPECT_EQ(written[0].request.at(QStringLiteral("Variable Code")), QStringLiteral("1"));
        }
        // Only the changed unit: the other write commands of the page stay at home.
        for (int other : {34, 44, 53, 135})
        {
            if (other != c.command)
            {
                EXPECT_TRUE(profile.EventsOf(other).empty()) << other;
            }
        }
        // The write must leave the chosen unit on show and not fall back to the one read before.
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.text));
    }
}

// No ReadAll is made here, so the flow edit starts empty and its first text has to come from the
// cyclic reading that the enter message starts.
TEST_F(LumoOutputPage, FlowAndCounterFollowTheDeviceWhileThePageIsShown)
{
    CreateModule(3);
    // Both values differ from the profile's defaults, 812.5 and 1234.5, so a match cannot come
    // from the initial device data.
    simulator.SetValueText(3, QStringLiteral("PV Value"), QStringLiteral("444.5"));
    simulator.SetValueText(3, QStringLiteral("SV Value"), QStringLiteral("777.25"));
    Platform::SendMessage(OutputPage(), Platform::RegisterWindowMessage(QStringLiteral("DIALOG_PAGE_ENTER")), 0, 0);
    QElapsedTimer wait;
    wait.start();
    // Ends as soon as a flow is shown, or after 30 seconds. The event loop has to run meanwhile,
    // or the page could not handle its timers and answers. After a timeout the empty text reads as
    // 0 and the comparison with 444.5 fails.
    while (Edit(CPageOutputValues::IDC_FLOW)->text().isEmpty() && wait.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Sent whether the wait succeeded or ran out, so the page is left before its values are
    // compared.
    Platform::SendMessage(OutputPage(), Platform::RegisterWindowMessage(QStringLiteral("DIALOG_PAGE_LEAVE")), 0, 0);
    EXPECT_DOUBLE_EQ(Number(CPageOutputValues::IDC_FLOW), 444.5);
    EXPECT_DOUBLE_EQ(Number(CPageOutputValues::IDC_COUNTER), 777.25);
}
} // namespace LumoTest
