// The TavorBX output-limits page in the real plug-in: one command pair per switch with all its
// values, the fields the allocation unlocks (never on a read-only document), the switches' states
// from status bytes 2 and 3 in the box of each switch's function, and a write of the changed
// switch only.
#include "TavorBXFixture.h"

#include "LimitSwitchValues.h"
#include "TestSupport.h"
#include "TransmitterHartModule.h"

#include <QApplication>
#include <QPlainTextEdit>

using namespace TavorBXTest;

namespace LimitsId
{
enum : int
{
    TypeB1 = 1419,
    TypeB2 = 1421,
    FlowLimitB1 = 1172,
    HysteresisB1 = 1209,
    FlowUnitB1 = 1176,
    CounterLimitB1 = 1122,
    CounterUnitB1 = 1126,
    StatusB1 = 1174,
    StatusB2 = 1182,
    CounterStatusB1 = 1124,
    CounterStatusB2 = 1132,
    FlowLimitB2 = 1180,
    ContactB1 = 1424,
    PulseWidth = 1445,
};
} // namespace LimitsId

class TavorBXLimits : public TavorBXPlugin
{
protected:
    // B1 on the flow at 80 l/h with 5 l/h hysteresis, B2 on the counter at 1000 l.
    void SetSwitches(const char* functionB1) { SetLimitSwitches(profile, functionB1); }
    bool Editable(int id) const
    {
        auto* edit = Control<QLineEdit>(OutputLimitsPage, id);
        if (edit)
            return !edit->isReadOnly() && edit->isEnabled();
        auto* combo = Control<QComboBox>(OutputLimitsPage, id);
        return combo && combo->isEnabled();
    }
};

TEST_F(TavorBXLimits, EachSwitchIsReadWithItsWholeCommandAndItsStateByte)
{
    SetSwitches("1");
    simulator.SetValueText(48, QStringLiteral("StatusByte 2"), QStringLiteral("3"));
    simulator.SetValueText(48, QStringLiteral("StatusByte 3"), QStringLiteral("8"));
    CreateModule(3);
    ShowPage(OutputLimitsPage);
    ASSERT_TRUE(module->ReadAll(Page(OutputLimitsPage)));
    // Two requests of 153, one per switch; each answer holds the switch and six values.
    const auto reads = profile.EventsOf(153);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].request.at(QStringLiteral("Limit Switch")), QStringLiteral("1"));
    EXPECT_EQ(reads[1].request.at(QStringLiteral("Limit Switch")), QStringLiteral("2"));
    CHartCommand definition;
    ASSERT_TRUE(module->GetDriver()->GetCommand(153, definition));
    int bytes = 0;
    for (const auto& field : definition.GetFields())
        bytes += field.size;
    EXPECT_EQ(bytes, 16);
    EXPECT_EQ(Selected(OutputLimitsPage, LimitsId::TypeB1), 1);
    EXPECT_EQ(Selected(OutputLimitsPage, LimitsId::TypeB2), 2);
    EXPECT_EQ(Selected(OutputLimitsPage, LimitsId::FlowUnitB1), 138);
    // Each switch's state in the box of its function: B1 on the flow, B2 on the counter.
    const auto status = [this](int id) {
        auto* box = Control<QPlainTextEdit>(OutputLimitsPage, id);
        return box ? box->toPlainText() : QStringLiteral("<no box>");
    };
    EXPECT_EQ(status(LimitsId::StatusB1), QStringLiteral("B1 aktiv\nB1 Durchfluss >= Grenzwert\n"));
    EXPECT_EQ(status(LimitsId::CounterStatusB1), QString());
    EXPECT_EQ(status(LimitsId::StatusB2), QString());
    EXPECT_EQ(status(LimitsId::CounterStatusB2), QStringLiteral("B2 Z\u00E4hler > Grenzwert\n"));
    // Flow allocation: limit, hysteresis and flow unit; nothing of the counter; no contact or pulses.
    for (int id : {LimitsId::FlowLimitB1, LimitsId::HysteresisB1, LimitsId::FlowUnitB1})
        EXPECT_TRUE(Editable(id)) << id;
    for (int id : {LimitsId::CounterLimitB1, LimitsId::CounterUnitB1})
        EXPECT_FALSE(Editable(id)) << id;
    for (int id : {LimitsId::ContactB1, LimitsId::PulseWidth})
        EXPECT_FALSE(Shown(OutputLimitsPage, id)) << id;
    EXPECT_TRUE(TestSupport::SaveScreenshot(Page(OutputLimitsPage), QStringLiteral("TavorBXOutputLimitsPage")));
}

TEST_F(TavorBXLimits, TheAllocationUnlocksItsFieldsButNeverOnAReadOnlyDocument)
{
    // allocation of B1, read-only document -> flow fields, counter fields editable
    const struct
    {
        const char* function;
        bool readOnly;
        bool flow;
        bool counter;
    } cases[] = {{"1", false, true, false}, {"2", false, false, true}, {"0", false, false, false},
                 {"1", true, false, false}, {"2", true, false, false}};
    for (const auto& c : cases)
    {
        SetSwitches(c.function);
        host->m_data.m_Commission.WriteProtected = c.readOnly ? 1 : 0;
        CreateModule(3);
        ShowPage(OutputLimitsPage);
        ASSERT_TRUE(module->ReadAll(Page(OutputLimitsPage)));
        for (int id : {LimitsId::FlowLimitB1, LimitsId::HysteresisB1, LimitsId::FlowUnitB1})
            EXPECT_EQ(Editable(id), c.flow) << c.function << c.readOnly << " " << id;
        for (int id : {LimitsId::CounterLimitB1, LimitsId::CounterUnitB1})
            EXPECT_EQ(Editable(id), c.counter) << c.function << c.readOnly << " " << id;
    }
    host->m_data.m_Commission.WriteProtected = 0;
}

TEST_F(TavorBXLimits, AWriteSendsTheChangedSwitchWithAllItsValues)
{
    SetSwitches("1");
    CreateModule(3);
    ShowPage(OutputLimitsPage);
    ASSERT_TRUE(module->ReadAll(Page(OutputLimitsPage)));
    profile.ClearEvents();
    Type(OutputLimitsPage, LimitsId::FlowLimitB1, QStringLiteral("90"));
    ASSERT_TRUE(module->WriteAll(Page(OutputLimitsPage)));
    const auto writes = profile.EventsOf(154);
    ASSERT_EQ(writes.size(), 1u);
    const auto& request = writes[0].request;
    EXPECT_EQ(request.at(QStringLiteral("Limit Switch")), QStringLiteral("1"));
    EXPECT_EQ(request.at(QStringLiteral("Function")), QStringLiteral("1"));
    EXPECT_EQ(request.at(QStringLiteral("Flow Limit Value")).toDouble(), 90.0);
    EXPECT_EQ(request.at(QStringLiteral("Hysteresis Value")).toDouble(), 5.0);
    EXPECT_EQ(request.at(QStringLiteral("Flow Limit Unit")), QStringLiteral("138"));
    EXPECT_EQ(request.at(QStringLiteral("Counter Limit Unit")), QStringLiteral("41"));
    // The device took it: the read-back shows it.
    EXPECT_EQ(profile.IndexedValueText(153, 1, QStringLiteral("Flow Limit Value")).toDouble(), 90.0);
}
