// The Lumo output-limits page in the real plug-in against the simulated Lumo: each limit switch read
// and written through its own combined command, its state from status bytes 2 and 3, the fields its
// function unlocks, the counter units and the values a save stores.
#include "LumoTestSupport.h"

#include "DialogLayoutCheck.h"
#include "LimitSwitchValues.h"
#include "PageOutputLimits.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>

namespace LumoTest
{
class LumoLimitsPage : public LumoFixture
{
protected:
    // B1 on the flow at 80 l/h with 5 l/h hysteresis, B2 on the counter at 1000 l.
    void SetSwitches(const char* functionB1) { SetLimitSwitches(profile, functionB1); }
    CDialogPage* LimitsPage() const
    {
        for (int i = 0; i < module->GetPageCount(); ++i)
            if (Page(i)->GetPageName(QString()) == QStringLiteral("Ausgangsgrenzen"))
                return Page(i);
        return nullptr;
    }
    QLineEdit* Edit(int id) const { return Platform::FindControl<QLineEdit>(LimitsPage(), id); }
    // A number as the page shows it (the operator's locale may write a decimal comma).
    double Number(int id) const { return Edit(id)->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }
    QComboBox* Combo(int id) const { return Platform::FindControl<QComboBox>(LimitsPage(), id); }
    QString Status(int id) const
    {
        auto* box = Platform::FindControl<QPlainTextEdit>(LimitsPage(), id);
        return box ? box->toPlainText() : QStringLiteral("<no box>");
    }
    bool Editable(int id) const
    {
        if (auto* edit = Edit(id))
            return edit->isEnabled() && !edit->isReadOnly();
        auto* combo = Combo(id);
        return combo && combo->isEnabled();
    }
    bool Shown(int id) const
    {
        QWidget* control = Platform::FindControl(LimitsPage(), id);
        return control && control->isVisibleTo(LimitsPage());
    }
    void ReadLimits()
    {
        ASSERT_NE(LimitsPage(), nullptr);
        LimitsPage()->show();
        ASSERT_TRUE(module->ReadAll(LimitsPage()));
    }
};

TEST_F(LumoLimitsPage, EachSwitchIsReadWithItsCombinedCommandAndShowsItsStateByFunction)
{
    using P = CPageOutputLimits;
    // The counter's state boxes beside the flow's.
    constexpr int kCounterStatusB1 = 1124;
    constexpr int kCounterStatusB2 = 1132;
    SetSwitches("1");
    // B1 on the flow: active and below its limit; B2 on the counter: above its limit. The flow
    // bits of B2 are not its function's and still show, as the device reports them.
    simulator.SetValueText(48, QStringLiteral("StatusByte 2"), QStringLiteral("5"));
    simulator.SetValueText(48, QStringLiteral("StatusByte 3"), QStringLiteral("9"));
    CreateModule(0);
    TakeRequests();
    ReadLimits();
    const auto reads = profile.EventsOf(153);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].request.at(QStringLiteral("Limit Switch")), QStringLiteral("1"));
    EXPECT_EQ(reads[1].request.at(QStringLiteral("Limit Switch")), QStringLiteral("2"));
    EXPECT_EQ(Combo(P::IDC_TYPE_B1)->currentData().toInt(), 1);
    EXPECT_EQ(Combo(P::IDC_TYPE_B2)->currentData().toInt(), 2);
    EXPECT_EQ(Combo(P::IDC_FLOW_UNIT_B1)->currentText(), QStringLiteral("l/h"));
    EXPECT_EQ(Combo(P::IDC_COUNTER_UNIT_B2)->currentText(), QStringLiteral("l"));
    EXPECT_EQ(Number(P::IDC_COUNTER_LIMIT_B2), 1000.0);
    // Each switch's state stands in the box of its function: B1's under the flow, B2's under the
    // counter.
    EXPECT_EQ(Status(P::IDC_STATUS_B1), QStringLiteral("B1 active\nB1 Flow < limit\n"));
    EXPECT_EQ(Status(kCounterStatusB1), QString());
    EXPECT_EQ(Status(P::IDC_STATUS_B2), QString());
    EXPECT_EQ(Status(kCounterStatusB2), QStringLiteral("B2 active\nB2 Counter > limit\n"));
    // Both switches show the flow and the counter that command 3 gave, read-only.
    for (int id : {int(P::IDC_FLOW_B1), int(P::IDC_FLOW_B2)})
    {
        EXPECT_EQ(Number(id), 812.5) << id;
        EXPECT_TRUE(Edit(id)->isReadOnly()) << id;
    }
    for (int id : {int(P::IDC_COUNTER_B1), int(P::IDC_COUNTER_B2)})
        EXPECT_EQ(Number(id), 1234.5) << id;
    // The I/O module's parts of the page are not the Lumo's.
    for (int id : {int(P::IDC_CONTACT_B1), int(P::IDC_CONTACT_B2), int(P::IDC_PULSE_WIDTH), int(P::IDC_BINARY_INPUT),
                   int(P::IDC_ALARM_SELECTION)})
        EXPECT_FALSE(Shown(id)) << id;
    // Counter units: the mass units, then the volume units, each once.
    QComboBox* counterUnits = Combo(P::IDC_COUNTER_UNIT_B1);
    QSet<QString> texts;
    for (int i = 0; i < counterUnits->count(); ++i)
    {
        EXPECT_FALSE(texts.contains(counterUnits->itemText(i))) << counterUnits->itemText(i).toStdString();
        texts.insert(counterUnits->itemText(i));
    }
    const int kg = counterUnits->findText(QStringLiteral("kg"));
    const int litre = counterUnits->findText(QStringLiteral("l"));
    ASSERT_GE(kg, 0);
    ASSERT_GE(litre, 0);
    EXPECT_LT(kg, litre);
    host->resize(760, 600);
    LimitsPage()->setGeometry(0, 0, 760, 600);
    QApplication::processEvents();
    EXPECT_EQ(TestSupport::DialogLayoutProblems(LimitsPage()), QStringList());
    EXPECT_TRUE(TestSupport::SaveScreenshot(LimitsPage(), QStringLiteral("LumoOutputLimitsPage")));
    // B1 now on the counter: its state goes to its counter box; the flow box keeps its text.
    SetSwitches("2");
    simulator.SetValueText(48, QStringLiteral("StatusByte 2"), QStringLiteral("8"));
    ASSERT_TRUE(module->ReadAll(LimitsPage()));
    EXPECT_EQ(Status(kCounterStatusB1), QStringLiteral("B1 Counter > limit\n"));
    EXPECT_EQ(Status(P::IDC_STATUS_B1), QStringLiteral("B1 active\nB1 Flow < limit\n"));
}

TEST_F(LumoLimitsPage, TheFunctionUnlocksItsFieldsButNeverOnAReadOnlyDocument)
{
    using P = CPageOutputLimits;
    // function of B1, read-only document -> flow fields, counter fields editable
    const struct
    {
        const char* function;
        bool readOnly;
        bool flow;
        bool counter;
    } cases[] = {{"0", false, false, false}, {"1", false, true, false}, {"2", false, false, true},
                 {"1", true, false, false},  {"2", true, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.function << " read-only " << c.readOnly);
        SetSwitches(c.function);
        host->m_data.m_Commission.WriteProtected = c.readOnly ? 1 : 0;
        CreateModule(0);
        ReadLimits();
        for (int id : {int(P::IDC_FLOW_LIMIT_B1), int(P::IDC_HYSTERESIS_B1), int(P::IDC_FLOW_UNIT_B1)})
            EXPECT_EQ(Editable(id), c.flow) << id;
        for (int id : {int(P::IDC_COUNTER_LIMIT_B1), int(P::IDC_COUNTER_UNIT_B1)})
            EXPECT_EQ(Editable(id), c.counter) << id;
        module->DestroyPages();
        extension->DestroyModule(module);
        module = nullptr;
    }
    host->m_data.m_Commission.WriteProtected = 0;
}

TEST_F(LumoLimitsPage, AChangedCounterLimitSendsOnlyItsSwitchWithAllItsValuesAndIsStored)
{
    using P = CPageOutputLimits;
    SetSwitches("1");
    CreateModule(0);
    ReadLimits();
    // Nothing changed: nothing written.
    profile.ClearEvents();
    module->WriteAll(LimitsPage());
    EXPECT_TRUE(profile.EventsOf(154).empty());
    Edit(P::IDC_COUNTER_LIMIT_B2)->setText(QStringLiteral("2500"));
    profile.ClearEvents();
    ASSERT_TRUE(module->WriteAll(LimitsPage()));
    const auto writes = profile.EventsOf(154);
    ASSERT_EQ(writes.size(), 1u);
    const std::map<QString, QString> expected = {
        {QStringLiteral("Limit Switch"), QStringLiteral("2")},     {QStringLiteral("Function"), QStringLiteral("2")},
        {QStringLiteral("Flow Limit Value"), QStringLiteral("0")}, {QStringLiteral("Hysteresis Value"), QStringLiteral("0")},
        {QStringLiteral("Flow Limit Unit"), QStringLiteral("138")}, {QStringLiteral("Counter Limit Value"), QStringLiteral("2500")},
        {QStringLiteral("Counter Limit Unit"), QStringLiteral("41")}};
    ASSERT_EQ(writes[0].request.size(), expected.size());
    for (const auto& [field, value] : expected)
        EXPECT_EQ(writes[0].request.at(field).toDouble(), value.toDouble()) << field.toStdString();
    // The device took it, and a save stores both switches under the page's keys.
    ASSERT_TRUE(module->ReadAll(LimitsPage()));
    EXPECT_EQ(Number(P::IDC_COUNTER_LIMIT_B2), 2500.0);
    ASSERT_TRUE(LimitsPage()->getData());
    const CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
    const struct
    {
        const char* key;
        double value;
    } stored[] = {{"Lumo.OutputLimits.Type_0", 1},          {"Lumo.OutputLimits.FlowLimit0", 80},
                  {"Lumo.OutputLimits.Hysteresis_0", 5},    {"Lumo.OutputLimits.FlowUnit_0", 138},
                  {"Lumo.OutputLimits.Type_1", 2},          {"Lumo.OutputLimits.CounterLimit_1", 2500},
                  {"Lumo.OutputLimits.CounterUnit_1", 41}};
    for (const auto& s : stored)
        EXPECT_EQ(values.GetText(QLatin1String(s.key)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), s.value) << s.key;
}
} // namespace LumoTest
