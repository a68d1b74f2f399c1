// The output-limits, output-values and test pages and the status mapping dialog as the TavorDX
// plug-in configures them, against the simulated transmitter and the embedded substance database:
// what a read shows, which fields a limit switch's allocation opens, what a write of the whole
// device sends and reads back, the unit lists of each flow type, and the commands the buttons send.
#include "TavorDXPagesFixture.h"

#include "DialogLayoutCheck.h"
#include "HartCheckButton.h"
#include "HartComboBox.h"
#include "HartEdit.h"
#include "HartTextIds.h"
#include "PageOutputLimits.h"
#include "PageOutputValues.h"
#include "PageTest.h"
#include "Prompt.h"
#include "StatusBitmappingDialog.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <set>

using namespace ExtensionTest;

namespace ExtensionTest
{
// The linearisation page as far as the output pages look at it: flow type and reference.
class COutputLinearizationStub : public CHartPage
{
public:
    // The flow type and reference combos are created in the constructor body, so both pointers are
    // null until it has run; CreateOutputModule selects in them only after CreatePages has built
    // the page.
    COutputLinearizationStub(CHartDeviceModule* module, QWidget* parent)
        : CHartPage(StandardDescriptor(HartPageRole::Linearization), module, parent)
    {
        m_flowType = NewCombo(1188);
        m_flowReference = NewCombo(1186);
    }
    CHartComboBox* m_flowType = nullptr;
    CHartComboBox* m_flowReference = nullptr;

protected:
    void FillComboBoxes() override
    {
        FillFromResourceTable(m_flowType, CPageProcessConditions::TableFlowType);
        FillFromResourceTable(m_flowReference, CPageProcessConditions::TableFlowReference);
    }
};

// A test first sets what the simulated device holds, then calls CreateOutputModule and usually
// ReadAll, and looks at the pages through Values, Limits, Test and Stub. Write tests clear the
// event list between the read and the write, so that what EventsOf returns stems from the step
// under test and not from the read before it.
class TavorDXOutputPages : public TavorDXPagesFixture
{
protected:
    // Compared as text, 02.3.0 lies above 02.2.1, the lowest version of the firmware test's table
    // that shows the alarm selection. Tests that set no version of their own therefore run with a
    // device that has it.
    void SetUp() override
    {
        TavorDXPagesFixture::SetUp();
        simulator.SetValueText(148, QStringLiteral("Firmware Version"), QStringLiteral("02.3.0"));
    }

    // The three pages and the linearisation stand-in for a user of level 3, flow type and
    // reference in the document.
    void CreateOutputModule(int flowType = 1, int flowReference = 1)
    {
        // The old module goes before the document is changed and before its successor is built, so
        // two modules never work on the same host, document and port at once. This also lets a
        // test call the method several times.
        module.reset();
        CTqsTransmitterData& values = host->m_data.m_Devices[0].Transmitter;
        values.SetString(QStringLiteral("TavorDX.Linearization.FlowType"), QString::number(flowType));
        values.SetString(QStringLiteral("TavorDX.Linearization.FlowReference"), QString::number(flowReference));
        host->m_data.m_UserName = QStringLiteral("tester");
        host->m_data.m_AccessLevel = 3;
        HartModuleProfile profile = TavorDXPagesProfile();
        // Only the page list of the shared profile is replaced; its other settings stay as
        // TavorDXPagesProfile gives them. The output pages need the linearisation role filled as
        // well, because the unit lists and the counter's variable depend on the flow type chosen
        // there.
        profile.pages = {
            {HartPageRole::OutputValues, 0,
             [](CHartDeviceModule* m, QWidget* p) -> CHartPage* { return new CPageOutputValues(m, p); }},
            {HartPageRole::OutputLimits, 0,
             [](CHartDeviceModule* m, QWidget* p) -> CHartPage* { return new CPageOutputLimits(m, p); }},
            {HartPageRole::Test, 0,
             [](CHartDeviceModule* m, QWidget* p) -> CHartPage* {
                 TestPageProfile test;
                 // The dialog lives on the stack for the length of Run. A test that wants to work
                 // with it must register its handler with OnNextModal before it clicks the mapping
                 // button.
                 test.statusMapping = [](QWidget* parent, CHartDeviceModule* owner) {
                     CStatusBitmappingDialog dialog;
                     dialog.Run(parent, owner);
                 };
                 return new CPageTest(m, p, CHartPage::StandardDescriptor(HartPageRole::Test), test);
             }},
            {HartPageRole::Linearization, 0,
             [](CHartDeviceModule* m, QWidget* p) -> CHartPage* { return new COutputLinearizationStub(m, p); }},
        };
        module = std::make_unique<CHartDeviceModule>(&App(), profile);
        // Document, settings, databases and protection file are handed over before CreatePages, so
        // they are in place when the page constructors run; the link comes last, when there are
        // pages to serve.
        module->SetHostData(&host->m_data);
        module->SetProgramSettings(&host->m_settings);
        module->SetProgramDb(&programDb);
        module->SetSubstanceDb(&substanceDb);
        module->SetProtectionFile(protectionFile);
        module->CreatePages(host.get(), QRect(0, 0, 760, 560));
        // A fatal assertion in a helper leaves only the helper. If the link fails, the selections
        // below are skipped and the calling test still goes on, already marked as failed.
        ASSERT_TRUE(module->InitHart(port.get()));
        Stub()->m_flowType->SetGuiValue(QString::number(flowType));
        Stub()->m_flowReference->SetGuiValue(QString::number(flowReference));
    }
    // Looked up anew on each call, so the result belongs to the module created last. A pointer
    // kept in a test must be fetched again after the next CreateOutputModule. The cast gives null
    // if another page type fills the role.
    CPageOutputValues* Values() const
    {
        return dynamic_cast<CPageOutputValues*>(module->GetRolePage(HartPageRole::OutputValues));
    }
    CPageOutputLimits* Limits() const
    {
        return dynamic_cast<CPageOutputLimits*>(module->GetRolePage(HartPageRole::OutputLimits));
    }
    CPageTest* Test() const { return dynamic_cast<CPageTest*>(module->GetRolePage(HartPageRole::Test)); }
    COutputLinearizationStub* Stub() const
    {
        return dynamic_cast<COutputLinearizationStub*>(module->GetRolePage(HartPageRole::Linearization));
    }
    // The codes keep the order of the list, which the unit test relies on when it takes the last
    // one for the user unit.
    static std::vector<int> Codes(const QComboBox* combo)
    {
        std::vector<int> codes;
        for (int i = 0; i < combo->count(); ++i)
            codes.push_back(combo->itemData(i).toInt());
        return codes;
    }
    // As in CreateOutputModule, a failed assertion ends only this helper. Tests that expect the
    // read to fail call the module's ReadAll directly and check for false.
    void ReadAll() { ASSERT_TRUE(module->ReadAll(module->GetPage(0))); }
    // The page is shown before it is checked, since Qt brings a widget's layout up to date at the
    // latest on showing it. The list of problems goes into the failure message, one per line.
    void ExpectLayoutAndSave(QWidget* page, const QString& name)
    {
        ShowPage(page);
        const QStringList problems = TestSupport::DialogLayoutProblems(page);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(SaveScreenshot(page, name));
    }
};
} // namespace ExtensionTest

// --- Output limits ---------------------------------------------------------------------------

TEST_F(TavorDXOutputPages, TheFirmwareTextDecidesTheAlarmSelectionAsText)
{
    // The versions are compared as text, not as numbers. "2.3" counts as newer than "02.2.1"
    // because its first character 2 is above 0, and "10.0.0" because 1 is above 0. The limit lies
    // between "02.2.0" and "02.2.1"; an empty text sorts below everything and hides the selection.
    const struct
    {
        const char* firmware;
        bool shown;
    } cases[] = {{"02.2.1", true}, {"03.0.0", true}, {"10.0.0", true}, {"2.3", true},
                 {"02.1.9", false}, {"", false},    {"02.2.0", false}};
    // One module serves all the cases, so each read has to judge the version afresh: the selection
    // shown for the first four must disappear again with "02.1.9".
    CreateOutputModule();
    CPageOutputLimits* page = Limits();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.firmware);
        simulator.SetValueText(148, QStringLiteral("Firmware Version"), QLatin1String(c.firmware));
        ReadAll();
        EXPECT_EQ(page->HasAlarmSelection(), c.shown);
        // Either the combo or its read-only edit can stand for the selection, so one of them not
        // being hidden is enough. isHidden tells only whether the control itself was hidden;
        // isVisible would be false here anyway as long as the page is not on screen.
        EXPECT_EQ(!page->m_alarmSelection->isHidden() || !page->m_alarmSelection->GetReadOnlyEdit()->isHidden(),
                  c.shown);
        EXPECT_EQ(!Platform::FindControl(page, CPageOutputLimits::IDC_ALARM_SELECTION_LABEL)->isHidden(), c.shown);
    }
}

// 0x21 has bits 0 and 5 set, and each lands in the box of a different switch: bit 0 with the
// first, bit 5 with the second. The second read with 0 proves that the boxes are rebuilt and not
// added to.
TEST_F(TavorDXOutputPages, TheSwitchStatesComeFromStatusByteFour)
{
    simulator.SetValueText(48, QStringLiteral("StatusByte 4"), QStringLiteral("33")); // 0x21
    CreateOutputModule();
    ReadAll();
    CPageOutputLimits* page = Limits();
    EXPECT_EQ(page->m_switches[0].status->toPlainText(), QStringLiteral("Binary Output B1 (IO Module) is activated\n"));
    EXPECT_EQ(page->m_switches[1].status->toPlainText(), QStringLiteral("PV >= PV switch point limit\n"));
    simulator.SetValueText(48, QStringLiteral("StatusByte 4"), QStringLiteral("0"));
    ReadAll();
    EXPECT_TRUE(page->m_switches[0].status->toPlainText().isEmpty());
    EXPECT_TRUE(page->m_switches[1].status->toPlainText().isEmpty());
}

TEST_F(TavorDXOutputPages, TheAllocationOpensOnlyItsFields)
{
    // Function 1 opens flow limit and hysteresis, 2 the counter limit, 3 the pulse fields and 0
    // nothing. The contact needs the I/O module besides: B1 on 1 has it open in the second case
    // and closed in the third. In the last case pulses without the module open nothing at all.
    const struct
    {
        int b1, b2;
        bool io;
        // B1: contact, flow limit, hysteresis, counter limit; B2 the same; pulses
        bool expected[9];
        bool pulsesListed;
    } cases[] = {
        {2, 3, true, {true, false, false, true, false, false, false, false, true}, true},
        {1, 0, true, {true, true, true, false, false, false, false, false, false}, true},
        {1, 2, false, {false, true, true, false, false, false, false, true, false}, false},
        {0, 3, false, {false, false, false, false, false, false, false, false, false}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.b1 << "/" << c.b2 << (c.io ? " io" : ""));
        // Status 1 of command 179 stands for a device with I/O module, 0 for one without.
        simulator.SetValueText(179, QStringLiteral("Status"), c.io ? QStringLiteral("1") : QStringLiteral("0"));
        // Command 184 is answered per limit switch, so the function is stored under the switch's
        // index, 1 for B1 and 2 for B2, while the page's m_switches counts from 0.
        profile.SetIndexedValueText(184, 1, QStringLiteral("Switch Function"), QString::number(c.b1));
        profile.SetIndexedValueText(184, 2, QStringLiteral("Switch Function"), QString::number(c.b2));
        CreateOutputModule();
        ReadAll();
        CPageOutputLimits* page = Limits();
        const CPageOutputLimits::Switch& b1 = page->m_switches[0];
        const CPageOutputLimits::Switch& b2 = page->m_switches[1];
        // The order must match the expected array: four fields of B1, the same four of B2, then
        // the pulses. A field added in one place has to be added in the other, and in the loop's
        // count of 9.
        CHartControl* fields[] = {b1.contact, b1.flowLimit, b1.hysteresis, b1.counterLimit, b2.contact,
                                  b2.flowLimit,  b2.hysteresis, b2.counterLimit, page->m_pulsesPerUnit};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(fields[i]->IsEditable() != FALSE, c.expected[i]) << "field " << i;
        // Pulse width and pulses per unit open together, so the width shares the ninth
        // expectation.
        EXPECT_EQ(page->m_pulseWidth->IsEditable() != FALSE, c.expected[8]);
        for (const CPageOutputLimits::Switch& s : page->m_switches)
        {
            // The units beside the limits are for display in every case, even where the limit
            // itself can be edited.
            EXPECT_FALSE(s.flowUnit->IsEditable());
            EXPECT_FALSE(s.counterUnit->IsEditable());
            // The pulse entry has code 3 and is offered only with the I/O module, whatever the
            // switches are allocated to.
            EXPECT_EQ(s.type->findData(3) >= 0, c.pulsesListed);
        }
        EXPECT_FALSE(page->m_pulseUnit->IsEditable());
        page->setData();
        // The binary input depends on the I/O module alone: the expectation is the same flag in
        // all four cases, regardless of the two switch functions.
        EXPECT_EQ(page->m_binaryInput->IsEditable() != FALSE, c.io);
        module.reset();
    }
    simulator.SetValueText(179, QStringLiteral("Status"), QStringLiteral("1"));
}

TEST_F(TavorDXOutputPages, SwitchWritesGoOutOncePerChangedSwitchAndNeverMerged)
{
    // The answerer replies to prompts in the test's place and keeps them in asked. It must be
    // declared before the scope that installs it: locals are destroyed in reverse order, so the
    // scope ends while the answerer still exists.
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    profile.SetIndexedValueText(184, 1, QStringLiteral("Switch Function"), QStringLiteral("1"));
    profile.SetIndexedValueText(184, 2, QStringLiteral("Switch Function"), QStringLiteral("2"));
    const struct
    {
        const char* name;
        std::function<void(CPageOutputLimits*)> change;
        // The indices expected in the requests of command 154, which carries a flow limit with its
        // hysteresis, and of 174, which carries a counter limit. An empty list means that the
        // command must not be sent at all.
        std::vector<int> limitSwitches154;
        std::vector<int> limitSwitches174;
    } cases[] = {
        {"both flow limits", [](CPageOutputLimits* p) {
             // Two changed fields of one switch share command 154, so a single request with index
             // 1 is expected and not two.
             p->m_switches[0].flowLimit->setText(QStringLiteral("12.5"));
             p->m_switches[0].hysteresis->setText(QStringLiteral("0.5"));
         }, {1}, {}},
        {"B1 flow, B2 counter", [](CPageOutputLimits* p) {
             // The changes lie in different commands here: B1 gives 154 with index 1 and B2, which
             // counts, gives 174 with index 2. Neither may bring along the other switch.
             p->m_switches[0].flowLimit->setText(QStringLiteral("13.5"));
             p->m_switches[1].counterLimit->setText(QStringLiteral("5000"));
         }, {1}, {2}},
        // B2 counts: its flow limit is disabled, its change alone sends nothing.
        {"disabled field", [](CPageOutputLimits* p) { p->m_switches[1].flowLimit->setText(QStringLiteral("99")); }, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new module for each case, so that no edit of the case before is still pending when the
        // write looks for changes.
        CreateOutputModule();
        ReadAll();
        c.change(Limits());
        // The read has filled the event list; without clearing it the checks below would also see
        // its traffic.
        profile.ClearEvents();
        module->WriteAll(module->GetPage(0));
        // The same check runs for both commands. Comparing whole vectors covers the number of
        // requests, their indices and their order in one go.
        for (const auto& [command, expected] : {std::pair{154, c.limitSwitches154}, std::pair{174, c.limitSwitches174}})
        {
            std::vector<int> sent;
            for (const auto& e : profile.EventsOf(command))
                sent.push_back(e.request.at(QStringLiteral("Limit Switch")).toInt());
            EXPECT_EQ(sent, expected) << command;
        }
        // Command 181 writes the switch function, which no case touches, so changed limits alone
        // must not send it.
        EXPECT_TRUE(profile.EventsOf(181).empty());
        module.reset();
    }
    // Both switches changed in the same command: two commands, indices 1 and 2.
    profile.SetIndexedValueText(184, 2, QStringLiteral("Switch Function"), QStringLiteral("1"));
    // B2 now works on the flow as well, and the page learns this only from a new read; until then
    // its flow limit would be closed and its change ignored, as in the case "disabled field".
    CreateOutputModule();
    ReadAll();
    Limits()->m_switches[0].flowLimit->setText(QStringLiteral("21"));
    Limits()->m_switches[1].flowLimit->setText(QStringLiteral("22"));
    profile.ClearEvents();
    module->WriteAll(module->GetPage(0));
    const auto written = profile.EventsOf(154);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].request.at(QStringLiteral("Limit Switch")), QStringLiteral("1"));
    EXPECT_EQ(written[1].request.at(QStringLiteral("Limit Switch")), QStringLiteral("2"));
    // The value is checked after the write has read back. If the request for the first switch had
    // also supplied the second, 21 would stand here.
    EXPECT_EQ(Limits()->m_switches[1].flowLimit->GetGuiValue().toDouble(), 22.0);

    ExpectLayoutAndSave(Limits(), QStringLiteral("TavorDXOutputLimitsPage"));
}

TEST_F(TavorDXOutputPages, ASwitchOnPulsesWithoutIoModuleIsKeptAsTheDeviceHasIt)
{
    // B2 gives pulses, which a device without I/O module cannot be set to: the list lacks the
    // entry, so it shows no selection, and the switch keeps its value out of the write.
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    simulator.SetValueText(179, QStringLiteral("Status"), QStringLiteral("0"));
    profile.SetIndexedValueText(184, 1, QStringLiteral("Switch Function"), QStringLiteral("0"));
    // Function 3 is pulses, put straight into the simulated device and so past the page, which
    // offers no such entry without the I/O module.
    profile.SetIndexedValueText(184, 2, QStringLiteral("Switch Function"), QStringLiteral("3"));
    CreateOutputModule();
    ReadAll();
    CHartComboBox* b2 = Limits()->m_switches[1].type;
    // The combo has no selection and yet is not modified: the value read is kept beside the list,
    // as the check of GetGuiValue below shows. If the missing selection counted as a change, the
    // write would send a function nobody chose.
    EXPECT_EQ(b2->currentIndex(), -1);
    EXPECT_FALSE(b2->IsModified(FALSE));
    EXPECT_EQ(b2->GetState(), CHartControlTexts::StateNormal);
    profile.ClearEvents();
    // WriteAll returns false when there is nothing to send, so false is the right result here and
    // no sign of a failed transfer.
    EXPECT_FALSE(module->WriteAll(module->GetPage(0)));
    EXPECT_TRUE(profile.EventsOf(181).empty());

    // B1 set to flow: only its own switch is written; B2 still holds pulses.
    CHartComboBox* b1 = Limits()->m_switches[0].type;
    // SetCurSel takes a position in the list and not a code, so the position of code 1 is looked
    // up first. The two can differ, as the list changes with the device.
    b1->SetCurSel(b1->findData(1));
    profile.ClearEvents();
    EXPECT_TRUE(module->WriteAll(module->GetPage(0)));
    const auto written = profile.EventsOf(181);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].request.at(QStringLiteral("Limit Switch")), QStringLiteral("1"));
    // After the write has read everything back, B2 still reports 3 although its list has no such
    // entry.
    EXPECT_EQ(Limits()->m_switches[1].type->GetGuiValue(), QStringLiteral("3"));
    module.reset();
    simulator.SetValueText(179, QStringLiteral("Status"), QStringLiteral("1"));
}

// --- Output values ---------------------------------------------------------------------------

TEST_F(TavorDXOutputPages, UnitListsFollowTheFlowTypeAndReference)
{
    // The codes that tell the two references of flow type 1 apart: with reference 0 the lists hold
    // only these below the user units, with reference 1 none of them.
    const std::set<int> standard = {121, 122, 123, 175, 176, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190};
    // In flow type 1 the reference decides: 0 ends the list with user unit 241 and 1 with 240.
    // Types 2 and 3 end with 242 and 243, and their other codes are not compared with the set.
    // Type 3 is the level, which counts nothing and so has no counter units.
    const struct
    {
        int flowType, reference;
        int userUnit;       // flow user unit in the lists (-1 none)
        int standardCodes;  // 1 only standard codes, 0 none of them, -1 any
        bool counterUnits;
    } cases[] = {{1, 0, 241, 1, true}, {1, 1, 240, 0, true}, {2, 1, 242, -1, true}, {3, 0, 243, -1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.flowType << "/" << c.reference);
        CreateOutputModule(c.flowType, c.reference);
        CPageOutputValues* page = Values();
        // With -1 for both arguments the page goes by the flow type and reference the
        // linearisation page holds, which is why one call gives a different list in each case.
        page->FillUnitCombos(-1, -1, FALSE);
        for (const QComboBox* combo : {static_cast<QComboBox*>(page->m_flowUnit), static_cast<QComboBox*>(page->m_limitsUnit)})
        {
            const std::vector<int> codes = Codes(combo);
            // More than one entry is required, so that a list holding nothing but the user unit
            // does not pass. It must be a fatal check, since back on an empty vector is undefined.
            ASSERT_GT(codes.size(), 1u);
            EXPECT_EQ(codes.back(), c.userUnit);
            for (int code : codes)
            {
                if (code >= 240)
                    continue;
                if (c.standardCodes == 1)
                {
                    EXPECT_TRUE(standard.count(code)) << code;
                }
                else if (c.standardCodes == 0)
                {
                    EXPECT_FALSE(standard.count(code)) << code;
                }
                if (c.flowType == 3)
                {
                    EXPECT_NE(code, 253);
                }
            }
        }
        // An empty counter list is the expected result for a level and not a failed fill.
        EXPECT_EQ(page->m_counterUnit->count() > 0, c.counterUnits);
        module.reset();
    }
    // Without a flow type all four lists stay empty; unit system 2 of a read fills mass units.
    host->m_data.m_Devices[0].Transmitter = CTqsTransmitterData();
    CreateOutputModule(0, 0);
    // CreateOutputModule has just written flow type 0 to the document. It is emptied once more, so
    // that setData meets no flow type at all rather than a zero.
    host->m_data.m_Devices[0].Transmitter = CTqsTransmitterData();
    Values()->setData();
    for (const QComboBox* combo : {static_cast<QComboBox*>(Values()->m_flowUnit), static_cast<QComboBox*>(Values()->m_calibrationUnit),
                                   static_cast<QComboBox*>(Values()->m_limitsUnit), static_cast<QComboBox*>(Values()->m_counterUnit)})
        EXPECT_EQ(combo->count(), 0);
    // The pages still have no usable flow type here, so the unit system the device reports must
    // decide by itself which units are listed.
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("2"));
    ReadAll();
    EXPECT_GE(Values()->m_flowUnit->findData(75), 0); // kg/h
    EXPECT_GE(Values()->m_counterUnit->findData(61), 0);
    // A read whose 144 fails keeps the lists of the unit system read last.
    simulator.SetResponseCode(144, CTavorDXSimulatorProfile::AccessRestricted);
    // The failing read opens a modal dialog and waits for it. The handler has to be registered
    // beforehand, because ReadAll does not return until the dialog is closed.
    OnNextModal([](QDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(module->ReadAll(module->GetPage(0)));
    EXPECT_GE(Values()->m_flowUnit->findData(75), 0);
    EXPECT_GE(Values()->m_counterUnit->findData(61), 0);
    // Failed from the link start on, the lists follow the flow type the pages hold.
    module.reset();
    // This module has never read a unit system, so unlike the case above there is no earlier list
    // to keep. Flow type 2 must lead to the mass units by itself, and 75 is found again.
    CreateOutputModule(2, 0);
    OnNextModal([](QDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(module->ReadAll(module->GetPage(0)));
    EXPECT_GE(Values()->m_flowUnit->findData(75), 0);
    EXPECT_GT(Values()->m_counterUnit->count(), 0);
    simulator.SetResponseCode(144, 0);
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("1"));
}

TEST_F(TavorDXOutputPages, DefaultUnitsFollowTheFlowUnit)
{
    // Without a chosen counter unit the flow unit decides: 19 gives 43 and 20 gives 41. A unit
    // already chosen, here 40, survives the same call, unless force is set: then 19 replaces it
    // with 43.
    const struct
    {
        int flowUnit;
        bool counterChosen;
        BOOL force;
        const char* counter;
    } cases[] = {{19, false, FALSE, "43"}, {20, false, FALSE, "41"}, {19, true, FALSE, "40"}, {19, true, TRUE, "43"}};
    CreateOutputModule(1, 1);
    CPageOutputValues* page = Values();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.flowUnit << (c.counterChosen ? " chosen" : "") << (c.force ? " force" : ""));
        // The lists are filled again for each case and the counter is then set explicitly, with -1
        // for no choice, so no case inherits the default the one before it selected.
        page->FillUnitCombos(1, 1, FALSE);
        page->m_counterUnit->SetGuiValue(c.counterChosen ? QStringLiteral("40") : QStringLiteral("-1"));
        page->SelectDefaultUnits(c.flowUnit, 1, 1, c.force);
        EXPECT_EQ(page->m_counterUnit->GetGuiValue(), QLatin1String(c.counter));
    }
}

TEST_F(TavorDXOutputPages, TheVariableStatusShowsItsBitsAsText)
{
    // The device value is passed as decimal text and shown as hexadecimal: 0x50 goes out as "80"
    // and must come back as "0x50", with two digits even for zero. The text may have a second line
    // with the reason, as for 0x50 and 0x30.
    const struct
    {
        int status;
        const char* text;
        const char* byte;
    } cases[] = {{0x70, "good", "0x70"}, {0x00, "start up", "0x00"}, {0x50, "uncertain\nsubstitute", "0x50"},
                 {0x30, "bad\nconfiguration failure", "0x30"}};
    CreateOutputModule();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        // Flow and temperature get the same status, so one expected text serves both boxes.
        simulator.SetValueText(191, QStringLiteral("PV Status"), QString::number(c.status));
        simulator.SetValueText(191, QStringLiteral("TV Status"), QString::number(c.status));
        ReadAll();
        EXPECT_EQ(Values()->m_flowStatus->toPlainText(), QLatin1String(c.text));
        EXPECT_EQ(Values()->m_temperatureStatus->toPlainText(), QLatin1String(c.text));
        EXPECT_EQ(Platform::FindControl<QLineEdit>(Values(), CPageOutputValues::IDC_FLOW_STATUS_BYTE)->text(),
                  QLatin1String(c.byte));
    }
    // The three flags match 0x50 of the table, which has bits 6 and 4 set and bit 5 clear. The
    // last argument is the separator between the lines, so the text can be formatted for other
    // places than the page's box.
    EXPECT_EQ(CPageOutputValues::FormatVariableStatus(TRUE, FALSE, TRUE, QStringLiteral("\r\n")),
              QStringLiteral("uncertain\r\nsubstitute"));
}

TEST_F(TavorDXOutputPages, ALevelMeterHidesTheCutoffAndWritesOnlyTheFlowUserUnit)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    // The unit system of the device and the flow type of the document both say level, so the read
    // cannot contradict what the module was created with.
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("3"));
    CreateOutputModule(3, 0);
    ReadAll();
    CPageOutputValues* page = Values();
    ASSERT_EQ(module->IsLevelMeter(), 1);
    // The absolute cutoff controls are hidden for a level, but the percent control of the
    // switch-on point stays, which the third check pins down.
    EXPECT_TRUE(page->m_lfcOn->isHidden());
    EXPECT_TRUE(page->m_lfcOffValue->isHidden());
    EXPECT_FALSE(Platform::FindControl(page, CPageOutputValues::IDC_LFC_ON_PERCENT)->isHidden());
    // Both names are changed, yet only the flow's may go out. The counter's name is there to prove
    // that it is held back: if it were sent, command 248 would appear twice.
    page->m_userUnitName->setText(QStringLiteral("cm"));
    page->m_userUnitCounterName->setText(QStringLiteral("never"));
    profile.ClearEvents();
    module->WriteAll(module->GetPage(0));
    const auto written = profile.EventsOf(248);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].request.at(QStringLiteral("Device Variable Code")), QStringLiteral("3"));
    EXPECT_EQ(written[0].request.at(QStringLiteral("Transaction Number")), QStringLiteral("21"));
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("1"));
}

TEST_F(TavorDXOutputPages, TheCutoffButtonsSendAtOnceAndTheNextWriteCarriesTheValues)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    // The cutoff starts as off, so that the click on the other button is a real change.
    simulator.SetValueText(134, QStringLiteral("LFC"), QStringLiteral("0"));
    CreateOutputModule();
    ReadAll();
    CPageOutputValues* page = Values();
    EXPECT_TRUE(page->m_lfcOff->isChecked());
    profile.ClearEvents();
    // The click sends command 180 by itself, without waiting for a write of the pages, and the
    // pair of buttons follows once it is done.
    page->m_lfcOn->click();
    const auto sent = profile.EventsOf(180);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.at(QStringLiteral("LFC")), QStringLiteral("1"));
    EXPECT_TRUE(page->m_lfcOn->isChecked());
    EXPECT_FALSE(page->m_lfcOff->isChecked());
    profile.ClearEvents();
    module->WriteAll(module->GetPage(0));
    // No other field was touched, so command 135 goes out only because the click left the cutoff
    // values to be written. The list was cleared before, so this is the request of the write and
    // not of the click.
    EXPECT_EQ(profile.EventsOf(135).size(), 1u);
    // The totaliser buttons.
    profile.ClearEvents();
    page->m_counterStop->click();
    page->m_counterReset->click();
    ASSERT_EQ(profile.EventsOf(136).size(), 1u);
    // Stopping is command 136 with 0 as its control value, while the reset has a command of its
    // own, 137.
    EXPECT_EQ(profile.EventsOf(136)[0].request.at(QStringLiteral("Counter Control")), QStringLiteral("0"));
    EXPECT_EQ(profile.EventsOf(137).size(), 1u);
    // Neither the buttons nor the successful write asked or reported anything; a prompt here would
    // mean that one of them failed.
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST_F(TavorDXOutputPages, AWriteOfAllPagesIsReadBackEqual)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    // B1 must watch the flow, or its flow limit would be closed and the 42.5 set below would not
    // be written.
    profile.SetIndexedValueText(184, 1, QStringLiteral("Switch Function"), QStringLiteral("1"));
    // The device starts with units other than the ones chosen below, 138 against 19 and 41 against
    // 43. With equal units nothing would count as changed and the round trip would prove nothing.
    simulator.SetValueText(3, QStringLiteral("PV Unit Code"), QStringLiteral("138"));
    simulator.SetValueText(3, QStringLiteral("SV Unit Code"), QStringLiteral("41"));
    simulator.SetValueText(3, QStringLiteral("TV Unit Code"), QStringLiteral("32"));
    CreateOutputModule(1, 1);
    ReadAll();
    CPageOutputValues* values = Values();
    CPageOutputLimits* limits = Limits();
    values->m_flowUnit->SetGuiValue(QStringLiteral("19"));
    values->m_counterUnit->SetGuiValue(QStringLiteral("43"));
    values->m_damping->setText(QStringLiteral("2.5"));
    values->m_userUnitName->setText(QStringLiteral("Barrel/d"));
    values->m_userUnitFactor->setText(QStringLiteral("6.29"));
    limits->m_switches[0].flowLimit->setText(QStringLiteral("42.5"));
    profile.ClearEvents();
    // If the write fails, the last prompt is printed, as it usually names the command that was
    // refused.
    ASSERT_TRUE(module->WriteAll(module->GetPage(0))) << (answers.asked.isEmpty() ? std::string() : answers.asked.back().text.toStdString());
    // The write read everything back: the page shows what the device now holds.
    EXPECT_EQ(values->m_flowUnit->GetGuiValue(), QStringLiteral("19"));
    EXPECT_EQ(values->m_counterUnit->GetGuiValue(), QStringLiteral("43"));
    EXPECT_EQ(values->m_damping->GetGuiValue().toDouble(), 2.5);
    // The name is compared trimmed, so blanks that pad it to the length of the device's field do
    // not matter.
    EXPECT_EQ(values->m_userUnitName->GetGuiValue().trimmed(), QStringLiteral("Barrel/d"));
    // 6.29 has no exact binary form and may come back slightly changed, hence the tolerance. 2.5
    // and 42.5 are exact and can be compared directly.
    EXPECT_NEAR(values->m_userUnitFactor->GetGuiValue().toDouble(), 6.29, 1e-5);
    EXPECT_EQ(limits->m_switches[0].flowLimit->GetGuiValue().toDouble(), 42.5);
    // The page alone could be showing its own input, so the simulated device is asked as well.
    EXPECT_EQ(simulator.ValueText(3, QStringLiteral("SV Unit Code")), QStringLiteral("43"));
    // The counter's unit went to the operating volume's totaliser variable.
    const auto units = profile.EventsOf(53);
    // Exactly one request of command 53: the flow unit, changed in the same write, does not go
    // this way.
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].request.at(QStringLiteral("Variable Code")), QStringLiteral("4"));
    // After reading back, the device's values are the new reference. A control still marked as
    // modified would be sent again by the next write.
    for (CHartControl* control : std::initializer_list<CHartControl*>{values->m_flowUnit, values->m_counterUnit,
                                                                       values->m_userUnitName, limits->m_switches[0].flowLimit})
        EXPECT_FALSE(control->IsModified(FALSE));

    ExpectLayoutAndSave(values, QStringLiteral("TavorDXOutputValuesPage"));
}

TEST_F(TavorDXOutputPages, UnderACommaLanguageOnlyAChangedDecimalValueIsWrittenAndKeptWithAPoint)
{
    // The scope is opened before the module is created, so reading, showing and writing all run
    // with the comma.
    GermanNumbersScope german;
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    simulator.SetValueText(15, QStringLiteral("PV Damping Value"), QStringLiteral("1.5"));
    CreateOutputModule();
    ReadAll();
    CPageOutputValues* values = Values();
    CPageOutputLimits* limits = Limits();
    // Guards the rest of the test: only if the page really shows a comma can the checks below tell
    // a comparison of values from one of texts, in which "1,5" would differ from the device's
    // "1.5".
    ASSERT_EQ(values->m_damping->text(), QStringLiteral("1,5"));
    // Read values shown with a comma are not changes.
    for (CHartEdit* edit : {values->m_damping, values->m_userUnitFactor, limits->m_switches[0].flowLimit})
    {
        SCOPED_TRACE(edit->text().toStdString());
        EXPECT_FALSE(edit->IsModified(FALSE));
        EXPECT_EQ(edit->GetState(), CHartControlTexts::StateNormal);
    }
    profile.ClearEvents();
    // Nothing was edited, so the write finds no command and says so in a prompt. With a comparison
    // by text all three fields above would have gone out.
    EXPECT_FALSE(module->WriteAll(module->GetPage(0)));
    EXPECT_TRUE(profile.EventsOf(34).empty());
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.asked.back().text, HartText(GetHartTextIds().noCommandsToSend));

    // One value changed: that one goes out, as a number the device reads back.
    values->m_damping->SetGuiValue(QStringLiteral("2.25"));
    EXPECT_EQ(values->m_damping->text(), QStringLiteral("2,25"));
    EXPECT_TRUE(values->m_damping->IsModified(FALSE));
    answers.asked.clear();
    profile.ClearEvents();
    EXPECT_TRUE(module->WriteAll(module->GetPage(0)));
    const auto damping = profile.EventsOf(34);
    ASSERT_EQ(damping.size(), 1u);
    // The simulator's texts of numbers follow the language.
    const auto number = [](QString text) { return text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); };
    EXPECT_DOUBLE_EQ(number(damping[0].request.at(QStringLiteral("PV Damping Value"))), 2.25);
    EXPECT_DOUBLE_EQ(number(simulator.ValueText(15, QStringLiteral("PV Damping Value"))), 2.25);
    // No other write of the pages went out.
    std::set<int> writes;
    // The numbers of all write commands of all pages are collected. Pages without a command holder
    // are passed over.
    for (int i = 0; i < module->GetPageCount(); ++i)
        if (IHartCommandHolder* holder = module->GetPageInfo(i))
            for (const CHartCommand* command : holder->GetWriteCommands())
                writes.insert(command->number);
    // Ensures the set was really filled. With an empty one the loop below would accept every
    // event.
    ASSERT_TRUE(writes.count(34));
    // The write also reads back, so other commands in the list are fine as long as none of them is
    // a write command of the pages.
    for (const auto& event : profile.Events())
        EXPECT_TRUE(event.command == 34 || !writes.count(event.command)) << event.command;
    // Read back, the value is neither changed nor a mismatch of read and write.
    EXPECT_EQ(values->m_damping->text(), QStringLiteral("2,25"));
    EXPECT_EQ(values->m_damping->GetState(), CHartControlTexts::StateNormal);
    // The document keeps the point.
    const QString key = values->m_damping->GetDataKey();
    // The key is checked first, because a lookup without one would say nothing about how the value
    // is stored.
    ASSERT_FALSE(key.isEmpty());
    // The document must not depend on the language, or a file saved under one could be misread
    // under another: the field shows "2,25" and the document holds "2.25".
    EXPECT_EQ(host->m_data.m_Devices[0].Transmitter.GetText(key), QStringLiteral("2.25"));
}

// The module is created and read as a volume meter, so the counter list is filled and 43 can be
// chosen. Only then does the linearisation page change to level, which leaves a chosen counter
// unit with no variable to go to.
TEST_F(TavorDXOutputPages, WithoutATotaliserTheCounterUnitIsNotWrittenToTheFlowVariable)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    CreateOutputModule(1, 1);
    ReadAll();
    // The linearisation page has a flow type without totaliser (level).
    Stub()->m_flowType->SetGuiValue(QStringLiteral("3"));
    Values()->m_counterUnit->SetGuiValue(QStringLiteral("43"));
    // The temperature unit is changed as a control: its request of command 53, with variable 7,
    // has to go out while the counter's is dropped. This shows that the write did run.
    Values()->m_temperatureUnit->SetGuiValue(QStringLiteral("33"));
    profile.ClearEvents();
    module->WriteAll(module->GetPage(0));
    const auto units = profile.EventsOf(53);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].request.at(QStringLiteral("Variable Code")), QStringLiteral("7"));
}

// --- Test page -------------------------------------------------------------------------------

TEST_F(TavorDXOutputPages, TheFixedCurrentFollowsTheTestMode)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    CreateOutputModule();
    CPageTest* page = Test();
    // Thirteen levels, from 4.0 as the first and preselected entry to 22.0 at position 12.
    ASSERT_EQ(page->m_fixStart->count(), 13);
    EXPECT_EQ(page->m_fixStart->currentText(), QStringLiteral("4.0"));
    EXPECT_EQ(page->m_fixStart->itemText(12), QStringLiteral("22.0"));
    // Qt sends a combo's activated signal only for a choice by the user and not for
    // setCurrentIndex, so the page's handler is called by hand after the selection.
    auto choose = [&](const QString& text) {
        page->m_fixStart->setCurrentIndex(page->m_fixStart->findText(text));
        page->OnCbnSelendokFixStart();
    };
    // Returns the levels sent since the last call and clears the list, so each check sees only the
    // effect of the step right before it. The levels are compared as text, in the form the combo
    // shows.
    auto levels = [&] {
        std::vector<QString> sent;
        for (const auto& e : profile.EventsOf(40))
            sent.push_back(e.request.at(QStringLiteral("Fixed PV Current Level")));
        profile.ClearEvents();
        return sent;
    };
    profile.ClearEvents();
    choose(QStringLiteral("12.0"));
    EXPECT_TRUE(levels().empty()); // off: nothing
    // Switching on sends the level selected meanwhile, 12.0, although choosing it had sent
    // nothing. From then on each choice goes out at once.
    page->m_testModeOn->click();
    EXPECT_EQ(levels(), std::vector<QString>{QStringLiteral("12.0")});
    choose(QStringLiteral("20.0"));
    EXPECT_EQ(levels(), std::vector<QString>{QStringLiteral("20.0")});
    EXPECT_FLOAT_EQ(profile.FixedCurrent(), 20.0f);
    page->m_testModeOff->click();
    // Level 0.0 is how HART command 40 ends the fixed current, so switching off sends the same
    // command and not another one.
    EXPECT_EQ(levels(), std::vector<QString>{QStringLiteral("0.0")});
    EXPECT_FLOAT_EQ(profile.FixedCurrent(), 0.0f);
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST_F(TavorDXOutputPages, ATrimWithoutAMeasuredCurrentIsRefused)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    CreateOutputModule();
    CPageTest* page = Test();
    // The trim needs the fixed current, so the mode is on for all the cases; what is refused in
    // the loop is refused by the page for its input and not by the device.
    page->m_testModeOn->click();
    // An empty or non-numeric text is refused. Both the point and the comma are accepted, so
    // "3,98" goes out as 3.98.
    const struct
    {
        const char* text;
        bool sent;
    } cases[] = {{"", false}, {"abc", false}, {"4.02", true}, {"3,98", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        answers.asked.clear();
        profile.ClearEvents();
        page->m_4maValue->setText(QLatin1String(c.text));
        Platform::FindControl<QAbstractButton>(page, CPageTest::IDC_4MA_GO)->click();
        // Each click has exactly one of two results: a request without a prompt, or a prompt
        // without a request.
        EXPECT_EQ(profile.EventsOf(45).size(), c.sent ? 1u : 0u);
        EXPECT_EQ(answers.asked.isEmpty(), c.sent);
        if (c.sent)
        {
            EXPECT_NEAR(profile.EventsOf(45)[0].request.at(QStringLiteral("Current Level")).toDouble(),
                        QString::fromLatin1(c.text).replace(',', '.').toDouble(), 1e-5);
        }
    }
    // Outside the fixed current the device refuses the trim: its answer is shown.
    page->m_testModeOff->click();
    answers.asked.clear();
    Platform::FindControl<QAbstractButton>(page, CPageTest::IDC_20MA_GO)->click();
    // Precisely one prompt, and it carries the device's own answer, so the request was sent and
    // refused there.
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("Not In Proper Current Mode")))
        << answers.asked[0].text.toStdString();
}

// The order matters: command 0 fetches the change counter, and only then can 38 carry it back, 517
// here, so the device can tell which state is being acknowledged. Command 48 comes last and shows
// the status after the acknowledgement.
TEST_F(TavorDXOutputPages, AcknowledgingErrorsSendsTheChangeCounter)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    simulator.SetValueText(0, QStringLiteral("Configuration Change Counter"), QStringLiteral("517"));
    CreateOutputModule();
    profile.ClearEvents();
    Test()->OnBnClickedClearErrors();
    std::vector<int> order;
    for (const auto& e : profile.Events())
        order.push_back(e.command);
    EXPECT_EQ(order, (std::vector<int>{0, 167, 38, 48}));
    ASSERT_EQ(profile.EventsOf(38).size(), 1u);
    EXPECT_EQ(profile.EventsOf(38)[0].request.at(QStringLiteral("Configuration Change Counter")), QStringLiteral("517"));
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST_F(TavorDXOutputPages, TheStatusBoxesShowTheSetBits)
{
    // The success text stands in the warnings box as long as there is neither a warning nor an
    // error. An info such as bit 0 of byte 4 leaves it there, and so do bits 6 and 7 of byte 3,
    // which have no text. With 0x21 in byte 0, bits 0 and 5 give two errors and the warnings box
    // is empty.
    const struct
    {
        const char* field;
        int value;
        const char* infos;
        const char* warnings;
        const char* errors;
    } cases[] = {
        {"StatusByte 0", 0, "", "All tests were successful", ""},
        {"StatusByte 3", 0xC0, "", "All tests were successful", ""},
        {"StatusByte 4", 0x01, "Binary Output B1 (IO Module) is activated\n", "All tests were successful", ""},
        {"StatusByte 0", 0x21, "", "", "ROM Error\nSensor A failure\n"},
        {"StatusByte 3", 0x08, "", "restart of device\n", ""},
    };
    // The expected texts are English, so the language is fixed before the pages are built.
    App().SetLanguage(QStringLiteral("en"));
    CreateOutputModule();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.value);
        // The simulator keeps its values from case to case, so the fields used in the table are
        // cleared before one is set. Otherwise the bits of the case before would show up again.
        for (const char* field : {"StatusByte 0", "StatusByte 1", "StatusByte 3", "StatusByte 4", "StatusByte 5"})
            simulator.SetValueText(48, QLatin1String(field), QStringLiteral("0"));
        simulator.SetValueText(48, QLatin1String(c.field), QString::number(c.value));
        Platform::FindControl<QAbstractButton>(Test(), CPageTest::IDC_REFRESH)->click();
        EXPECT_EQ(Test()->m_infos->toPlainText(), QLatin1String(c.infos));
        EXPECT_EQ(Test()->m_warnings->toPlainText(), QLatin1String(c.warnings));
        EXPECT_EQ(Test()->m_errors->toPlainText(), QLatin1String(c.errors));
    }
    ExpectLayoutAndSave(Test(), QStringLiteral("TavorDXTestPage"));
}

// --- Status mapping --------------------------------------------------------------------------

TEST(TavorDXStatusBitmapping, AReadBeyondTheTableKeepsWhatFits)
{
    // The code table works without a module or an opened dialog, so packing can be checked on its
    // own.
    CStatusBitmappingDialog dialog;
    // Each byte holds two codes, the lower index in the low half. 0x53 gives 134 the code 3 and
    // 135 the code 5; the second byte would belong to 136 and 137, past the last index 135.
    dialog.TakeOverData(134, QByteArray("\x53\x14", 2));
    EXPECT_EQ(dialog.GetCode(134), 3);
    EXPECT_EQ(dialog.GetCode(135), 5);
    // Indices 136 and 137 do not exist; nothing else changed.
    EXPECT_EQ(dialog.GetCode(133), 0);
    // 31 bytes hold the 62 codes of the indices 74 to 135. The length is given explicitly, as it
    // could not be derived from a text of zero bytes.
    dialog.TakeOverData(74, QByteArray(31, '\0'));
    EXPECT_EQ(dialog.PackCodes(), QByteArray(31, '\0'));
    dialog.SetCode(74, 1);
    dialog.SetCode(75, 4);
    dialog.SetCode(135, 5);
    // Codes 1 and 4 at 74 and 75 pack to 0x41, the first in the low half. Index 135 falls into
    // byte (135 - 74) / 2 = 30, in the high half; with 134 at 0 this gives 0x50.
    const QByteArray packed = dialog.PackCodes();
    ASSERT_EQ(packed.size(), 31);
    EXPECT_EQ(static_cast<BYTE>(packed[0]), 0x41);
    EXPECT_EQ(static_cast<BYTE>(packed[30]), 0x50);
}

TEST_F(TavorDXOutputPages, TheStatusMappingIsReadWrittenAndReset)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    App().SetLanguage(QStringLiteral("en"));
    CreateOutputModule();
    profile.SetStatusCode(128, 2); // a code without a column
    // Set at the end of the handler. If the dialog never opens, none of the checks inside runs,
    // and only this flag shows it.
    bool ran = false;
    // The handler is registered here but runs later, during the click at the end of the test. A
    // fatal assertion inside leaves only the handler, and ran then stays false.
    OnNextModal([&](QDialog* shown) {
        auto* dialog = dynamic_cast<CStatusBitmappingDialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        QApplication::processEvents(); // the read on opening
        ASSERT_FALSE(answers.asked.isEmpty());
        EXPECT_EQ(answers.asked.back().text, QStringLiteral("The status bitmapping was successfully read."));
        EXPECT_EQ(dialog->GetCode(134), 3);
        // A radio button's id is its column's base plus the row's index, with the bases 500 apart:
        // row 128 has 2628 in the column that starts at 2500.
        auto checked = [&](int base, int index) {
            return Platform::FindControl<QAbstractButton>(dialog, base + index)->isChecked();
        };
        EXPECT_TRUE(checked(CStatusBitmappingDialog::FailureBase, 134));
        EXPECT_TRUE(checked(CStatusBitmappingDialog::OutsideLimitsBase, 75));
        // Code 2 belongs to no column, so none of the five buttons of the row may be checked;
        // picking one would change the code with the next write.
        for (int base : {2500, 3000, 3500, 4000, 4500})
            EXPECT_FALSE(checked(base, 128)) << base;
        EXPECT_TRUE(SaveScreenshot(dialog, QStringLiteral("TavorDXStatusBitmappingDialog")));
        // The column letters stand from 65 to 79 dialog units, as high as a row's buttons and 4
        // units into the first row (from 75): their boxes overlap its buttons, their letters, at
        // the top of the boxes, end above them.
        const QWidget* firstRow = Platform::FindControl(dialog, CStatusBitmappingDialog::FailureBase + 75);
        ASSERT_NE(firstRow, nullptr);
        const int rowTop = firstRow->mapTo(dialog, QPoint(0, 0)).y();
        QStringList letters;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text().size() == 1 && QStringLiteral("FCSM0").contains(label->text()))
            {
                letters << label->text();
                // One pixel of difference is allowed, since dialog units are rounded when they are
                // converted to pixels.
                EXPECT_NEAR(label->height(), firstRow->height(), 1) << label->text().toStdString();
                EXPECT_GT(label->mapTo(dialog, QPoint(0, label->height())).y(), rowTop)
                    << label->text().toStdString();
                EXPECT_TRUE(label->alignment() & Qt::AlignTop) << label->text().toStdString();
                EXPECT_LE(label->mapTo(dialog, QPoint(0, label->fontMetrics().height())).y(), rowTop)
                    << label->text().toStdString();
            }
        // Without this count the checks in the loop would pass even if no letter had been found.
        EXPECT_EQ(letters.size(), 5);
        QStringList problems = TestSupport::DialogLayoutProblems(dialog);
        // Only the overlap described above is taken out: a letter over a button of row 75, such as
        // 2575 for the column from 2500. An overlap with any other row is still reported.
        problems.removeIf([](const QString& problem) {
            static const QRegularExpression letterOverFirstRow(
                QStringLiteral("^QLabel -1 '[FCSM0]' overlaps QRadioButton (2575|3075|3575|4075|4575) "));
            return letterOverFirstRow.match(problem).hasMatch();
        });
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

        // Every named row on "0": the row left without a choice keeps the code read.
        for (int index = 74; index < 136; ++index)
            if (!dialog->GetName(index).isEmpty() && index != 128)
                Platform::FindControl<QAbstractButton>(dialog, CStatusBitmappingDialog::NoEffectBase + index)->click();
        profile.ClearEvents();
        dialog->OnBnClickedWrite();
        const auto written = profile.EventsOf(524);
        ASSERT_EQ(written.size(), 1u);
        // All clicked rows are 0, so only the kept code 2 of index 128 remains: (128 - 74) / 2 =
        // 27, and the even distance of 54 puts it in the low half, giving 0x02.
        QByteArray expected(31, '\0');
        expected[(128 - 74) / 2] = 0x02;
        EXPECT_EQ(written[0].data, expected);
        EXPECT_EQ(answers.asked.back().text, QStringLiteral("The status bitmapping was successfully written."));
        profile.SetStatusCode(128, 0);
        // The clicks are first taken into the codes, then 128 alone is changed and the buttons are
        // set from the result. In the other order, setting the buttons could bring back codes from
        // before the clicks.
        dialog->GetCodesFromButtons();
        dialog->SetCode(128, 0);
        dialog->SetButtonsFromCodes();
        dialog->OnBnClickedWrite();
        EXPECT_EQ(profile.EventsOf(524).back().data, QByteArray(31, '\0'));

        // A failed reset still shows what the device reports.
        simulator.SetResponseCode(525, 6);
        // The device's code is changed behind the dialog's back. Only a new read after the refused
        // reset can make it show the 4.
        profile.SetStatusCode(134, 4);
        dialog->OnBnClickedReset();
        EXPECT_TRUE(answers.asked.back().text.contains(QStringLiteral("Device-Specific Command Error")))
            << answers.asked.back().text.toStdString();
        EXPECT_EQ(dialog->GetCode(134), profile.StatusCode(134));
        // The button has to follow the code too: code 3 lies two columns of 500 after the base of
        // no effect, code 4 three.
        EXPECT_TRUE(checked(CStatusBitmappingDialog::NoEffectBase + 500 * (profile.StatusCode(134) == 3 ? 2 : 3), 134));
        simulator.SetResponseCode(525, 0);
        dialog->OnBnClickedReset();
        // After a successful reset the code is 3 again, the value the dialog read on opening.
        EXPECT_EQ(dialog->GetCode(134), 3);
        EXPECT_EQ(answers.asked.back().text,
                  QStringLiteral("The status bitmapping was successfully reset to the default values."));
        ran = true;
    });
    // The click does not return until the dialog is closed, so the handler above has run by the
    // time the flag is checked.
    Platform::FindControl<QAbstractButton>(Test(), CPageTest::IDC_STATUS_BITMAPPING)->click();
    EXPECT_TRUE(ran);
}

TEST_F(TavorDXOutputPages, TheFunctionButtonsSendTheirCommandAndRefreshWhereTheyShould)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    // A restart is followed by no read at all. The self test and the refresh read only the status,
    // while setting the defaults changes the device's values and so has all pages read again. For
    // the refresh, command 48 is itself the button's command.
    const struct
    {
        int button;
        int command;
        bool statusRead;  // command 48 follows
        bool fullRead;    // the pages are read (command 3 follows)
    } cases[] = {{CPageTest::IDC_RESTART, 42, false, false},
                 {CPageTest::IDC_SELFTEST, 41, true, false},
                 {CPageTest::IDC_SET_DEFAULTS, 138, true, true},
                 {CPageTest::IDC_REFRESH, 48, true, false}};
    CreateOutputModule();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        profile.ClearEvents();
        Platform::FindControl<QAbstractButton>(Test(), c.button)->click();
        const std::vector<CTavorDXSimulatorProfile::Event> events = profile.Events();
        ASSERT_FALSE(events.empty());
        // Only the first event must be the button's command; which reads follow it is checked
        // separately below.
        EXPECT_EQ(events[0].command, c.command);
        EXPECT_EQ(profile.EventsOf(48).size() > 0, c.statusRead);
        EXPECT_EQ(profile.EventsOf(3).size() > 0, c.fullRead);
    }
    EXPECT_TRUE(answers.asked.isEmpty());
    // A failed self test is shown and the status is read all the same.
    simulator.SetResponseCode(41, 16);
    profile.ClearEvents();
    Test()->OnBnClickedSelftest();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.contains(QStringLiteral("Access Restricted"))) << answers.asked[0].text.toStdString();
    // The error does not cut the sequence short: the status is read exactly once after the prompt,
    // so the page shows the state after the attempt.
    EXPECT_EQ(profile.EventsOf(48).size(), 1u);
    simulator.SetResponseCode(41, 0);
}

TEST_F(TavorDXOutputPages, ButtonsWithoutALinkSendNothingAndSaySo)
{
    Platform::CDefaultButtonAnswerer answers;
    Platform::CPromptAnswererScope scope(&answers);
    App().SetLanguage(QStringLiteral("en"));
    // A module with a working link exists, but the two pages below do not belong to it. The empty
    // event list at the end thus shows that they did not reach the device by way of it.
    CreateOutputModule();
    // Pages without a module have no link.
    CPageTest test(nullptr, host.get());
    // Both pages are on the stack with the host as Qt parent. They are destroyed at the end of the
    // test, before the fixture's host, and leave its list of children then, so the host does not
    // delete them again.
    CPageOutputValues values(nullptr, host.get());
    const std::function<void()> clicks[] = {
        [&] { Platform::FindControl<QAbstractButton>(&test, CPageTest::IDC_RESTART)->click(); },
        [&] { Platform::FindControl<QAbstractButton>(&test, CPageTest::IDC_CLEAR_ERRORS)->click(); },
        [&] { Platform::FindControl<QAbstractButton>(&test, CPageTest::IDC_REFRESH)->click(); },
        [&] { values.m_lfcOn->click(); },
        [&] { values.m_counterReset->click(); },
    };
    profile.ClearEvents();
    for (const auto& click : clicks)
    {
        // Cleared for every click, so that each button has to give its own message and exactly
        // one.
        answers.asked.clear();
        click();
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.asked[0].text, QStringLiteral("The HART\u00AE-module is not initialised."));
    }
    // The mapping button without a link does nothing at all.
    answers.asked.clear();
    Platform::FindControl<QAbstractButton>(&test, CPageTest::IDC_STATUS_BITMAPPING)->click();
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_TRUE(profile.Events().empty());
}

TEST_F(TavorDXOutputPages, AShownPageShowsItsCyclicValues)
{
    // There is no ReadAll in this test: what appears on the pages can only come from the cyclic
    // reading that starts on entering them.
    simulator.SetFloat(3, QStringLiteral("PV Value"), 12.5f);
    simulator.SetValueText(48, QStringLiteral("StatusByte 4"), QStringLiteral("16")); // B2 active
    CreateOutputModule();
    const struct
    {
        CHartPage* page;
        // Asked again and again while waiting, so it looks up the page's current text at each call
        // instead of keeping one.
        std::function<bool()> shown;
    } cases[] = {
        {Values(), [this] { return Values()->m_flow->GetGuiValue() == QStringLiteral("1.250000E+01"); }},
        {Limits(), [this] {
             return Limits()->m_switches[1].status->toPlainText() == QStringLiteral("Binary Output B2 (IO Module) is activated\n");
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.page->GetPageName(QString()).toStdString());
        EXPECT_EQ(c.page->OnEnterDialog(0, 0), 0);
        ASSERT_TRUE(c.page->IsTimerStarted());
        QElapsedTimer clock;
        clock.start();
        // The timer needs a running event loop, so events are processed in slices of up to 20 ms
        // until the value is there. After 8 seconds the wait ends and the check below fails
        // instead of the test hanging.
        while (!c.shown() && clock.elapsed() < 8000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(c.shown());
        // Leaving stops the timer, so the first page no longer reads while the second one is
        // tested.
        EXPECT_EQ(c.page->OnLeaveDialog(0, 0), 0);
        EXPECT_FALSE(c.page->IsTimerStarted());
    }
}

TEST_F(TavorDXOutputPages, AWriteProtectedDocumentLeavesTheStatusFieldsReadOnly)
{
    CreateOutputModule();
    // Protected first and then not: the second pass shows that lifting the protection enables the
    // restart button again but does not open the status boxes, which are only for display.
    for (int writeProtected : {1, 0})
    {
        SCOPED_TRACE(writeProtected);
        host->m_data.m_Commission.WriteProtected = writeProtected;
        for (CHartPage* page : std::initializer_list<CHartPage*>{Values(), Limits(), Test()})
        {
            // The page takes up the changed protection when setData runs, so it is called for each
            // page in both passes.
            page->setData();
            for (QPlainTextEdit* box : page->findChildren<QPlainTextEdit*>())
                EXPECT_TRUE(box->isReadOnly()) << Platform::GetControlId(box);
        }
        EXPECT_EQ(Platform::FindControl<QAbstractButton>(Test(), CPageTest::IDC_RESTART)->isEnabled(), writeProtected == 0);
    }
}
