/*
 * Edits two limit switches, a binary input, a pulse output and the alarm signal of the current
 * output, and shows the switches' state texts. The profile selects either separate commands for
 * limits, counters and switch functions, or one combined command per switch. The constructor
 * builds controls and command lists, and BindCommandFields ties the two together. After a read,
 * UpdateAfterRead takes the module and alarm flags from the replies, then refills the allocation
 * lists and sets which fields are open. UpdateBeforeWrite relies on those open or closed states to
 * keep closed fields from counting as changes.
 */
#include "PageOutputLimits.h"

#include "HartComboBox.h"
#include "HartDataTable.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "TqsData.h"
#include "TransmitterApp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
const QString kOutputLimitsGroup = QStringLiteral("OutputLimits");

// Item data of the allocation lists. UpdateLimitControls and GetLimitStatusText compare the
// selected item with these values, so they must match the codes in the profile's allocation table.
enum : int
{
    kAllocationInactive = 0,
    kAllocationFlow = 1,
    kAllocationCounter = 2,
    kAllocationPulses = 3
};
// The item data of a switch's allocation; -1 without a selection.
int Allocation(const CPageOutputLimits::Switch& s)
{
    return s.type->currentIndex() >= 0 ? s.type->itemData(s.type->currentIndex()).toInt() : -1;
}
} // namespace

OutputLimitsProfile OutputLimitsProfile::CombinedSwitches()
{
    OutputLimitsProfile profile;
    profile.combinedSwitchCommand = true;
    for (int k = 0; k < 2; ++k)
    {
        // For k = 0 the keys begin with "B1 " and the field is "StatusByte 2"; for k = 1 they
        // begin with "B2 " and the field is "StatusByte 3". The order of the four keys is the bit
        // order, and the shift of 0 puts the first key on bit 0.
        const QString name = QStringLiteral("B%1 ").arg(k + 1);
        profile.switchStatusKeys[k] = {name + QStringLiteral("active"), name + QStringLiteral("Flow >= limit"),
                                       name + QStringLiteral("Flow < limit"), name + QStringLiteral("Counter > limit")};
        profile.switchStatusFields[k] = QStringLiteral("StatusByte %1").arg(k + 2);
        profile.switchStatusShift[k] = 0;
    }
    return profile;
}

CPageOutputLimits::CPageOutputLimits(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor,
                                     OutputLimitsProfile profile)
    : CHartPage(descriptor, module, parent), m_profile(std::move(profile))
{
    BuildLayout();
    // Switch, pulse and binary-input commands stay commands of their own: the switch commands
    // occur once per limit switch with different request indices.
    const bool combined = m_profile.combinedSwitchCommand;
    // Numbers listed twice stand for the two switches; BindCommandFields picks the switch from the
    // occurrence, so the entries of a pair differ only in their position.
    const std::vector<int> reads = combined ? std::vector<int>{153, 153} : std::vector<int>{132, 140, 153, 153, 175, 175, 184, 184};
    std::vector<int> polled = combined ? std::vector<int>{3, 48} : std::vector<int>{48, 162, 148};
    // Command 179 goes in before the last polled command, which gives 48, 162, 179, 148 with the
    // separate commands and 3, 179, 48 with the combined ones.
    if (m_profile.readsIoModule)
        polled.insert(polled.end() - 1, 179);
    const std::vector<int> writes =
        combined ? std::vector<int>{154, 154} : std::vector<int>{133, 141, 154, 154, 174, 174, 181, 181, 189};
    for (int number : reads)
        AddReadEntry(number, 0);
    for (int number : polled)
        AddReadEntry(number, 1);
    for (int number : writes)
        AddWriteEntry(number, 0);
    // The activated signal comes only from a choice by the user, not from filling a list or
    // setting a value in code. That is why UpdateAfterRead and setData call UpdateLimitControls
    // themselves.
    for (int k = 0; k < 2; ++k)
        connect(m_switches[k].type, &QComboBox::activated, this, [this, k] { UpdateLimitControls(k); });
    m_messageMap.On(QStringLiteral("HART_TIMER_DATA_AVAILABLE"), [this](WPARAM, LPARAM) {
        OnTimerDataAvailable();
        return LRESULT(0);
    });
}

CPageOutputLimits::~CPageOutputLimits() = default;

void CPageOutputLimits::BuildLayout()
{
    // One table of ids and titles lets a single loop build both groups alike. The initialisers are
    // matched to the members by position, so a new member needs its value at the same place in
    // both rows.
    const struct
    {
        int type, contact, flowLimit, hysteresis, flowUnit, counterLimit, counterUnit, status;
        int group, typeLabel, contactLabel, flowLimitLabel, hysteresisLabel, flowUnitLabel, counterLimitLabel,
            counterUnitLabel, statusLabel;
        const char* title;
    } ids[2] = {{IDC_TYPE_B1, IDC_CONTACT_B1, IDC_FLOW_LIMIT_B1, IDC_HYSTERESIS_B1, IDC_FLOW_UNIT_B1,
                 IDC_COUNTER_LIMIT_B1, IDC_COUNTER_UNIT_B1, IDC_STATUS_B1, IDC_GROUP_B1, IDC_TYPE_LABEL_B1,
                 IDC_CONTACT_LABEL_B1, IDC_FLOW_LIMIT_LABEL_B1, IDC_HYSTERESIS_LABEL_B1, IDC_FLOW_UNIT_LABEL_B1,
                 IDC_COUNTER_LIMIT_LABEL_B1, IDC_COUNTER_UNIT_LABEL_B1, IDC_STATUS_LABEL_B1, "Grenzwertschalter B1"},
                {IDC_TYPE_B2, IDC_CONTACT_B2, IDC_FLOW_LIMIT_B2, IDC_HYSTERESIS_B2, IDC_FLOW_UNIT_B2,
                 IDC_COUNTER_LIMIT_B2, IDC_COUNTER_UNIT_B2, IDC_STATUS_B2, IDC_GROUP_B2, IDC_TYPE_LABEL_B2,
                 IDC_CONTACT_LABEL_B2, IDC_FLOW_LIMIT_LABEL_B2, IDC_HYSTERESIS_LABEL_B2, IDC_FLOW_UNIT_LABEL_B2,
                 IDC_COUNTER_LIMIT_LABEL_B2, IDC_COUNTER_UNIT_LABEL_B2, IDC_STATUS_LABEL_B2, "Grenzwertschalter B2"}};

    auto* switches = new QHBoxLayout;
    for (int k = 0; k < 2; ++k)
    {
        Switch& s = m_switches[k];
        s.type = NewCombo(ids[k].type);
        s.contact = NewCombo(ids[k].contact);
        s.flowLimit = NewEdit(ids[k].flowLimit);
        s.hysteresis = NewEdit(ids[k].hysteresis);
        s.flowUnit = NewCombo(ids[k].flowUnit);
        s.counterLimit = NewEdit(ids[k].counterLimit);
        s.counterUnit = NewCombo(ids[k].counterUnit);
        // A state box holds the texts of four bits, one a line, each ended by a line break.
        auto newStatus = [this](int id) {
            auto* box = new QPlainTextEdit(this);
            box->setReadOnly(true);
            // Five line spacings hold the four texts and the empty line after the last break;
            // frame and document margins are added on both sides. With a spacing of 16 and margins
            // of 10 in all the height is 90, and 56 is the least.
            const int margins = 2 * (box->frameWidth() + static_cast<int>(box->document()->documentMargin()));
            box->setFixedHeight(std::max(56, 5 * box->fontMetrics().lineSpacing() + margins));
            Platform::SetControlId(box, id);
            return box;
        };
        s.status = newStatus(ids[k].status);
        QGroupBox* group = NewGroup(ids[k].group, QString::fromUtf8(ids[k].title));
        auto* grid = new QGridLayout(group);
        grid->setColumnStretch(1, 1);
        int row = 0;
        // Puts a label and its field in the next grid row. The row counter is captured by
        // reference and shared with addStatus, so the order of the calls is the order on the page.
        auto add = [&](int labelId, const char* label, QWidget* field) {
            grid->addWidget(NewLabel(labelId, QString::fromUtf8(label)), row, 0);
            grid->addWidget(field, row++, 1);
        };
        add(ids[k].typeLabel, "Zuordnung", s.type);
        add(ids[k].contactLabel, "Kontakt", s.contact);
        if (m_profile.combinedSwitchCommand)
        {
            // Both switches show the same flow and counter, as the last read gave them.
            s.flow = NewEdit(k == 0 ? IDC_FLOW_B1 : IDC_FLOW_B2, true);
            s.counter = NewEdit(k == 0 ? IDC_COUNTER_B1 : IDC_COUNTER_B2, true);
            add(k == 0 ? IDC_FLOW_LABEL_B1 : IDC_FLOW_LABEL_B2, "Durchfluss", s.flow);
        }
        auto addStatus = [&](int labelId, QPlainTextEdit* box) {
            grid->addWidget(NewLabel(labelId, QStringLiteral("Status")), row, 0, Qt::AlignTop);
            grid->addWidget(box, row++, 1);
        };
        add(ids[k].flowLimitLabel, "Durchflussgrenze", s.flowLimit);
        add(ids[k].hysteresisLabel, "Hysterese", s.hysteresis);
        add(ids[k].flowUnitLabel, "Einheit", s.flowUnit);
        // s.counter is created only with the combined command, so from here on it also decides
        // whether the switch gets one status box or two.
        if (s.counter)
        {
            // The flow's state under the flow, the counter's under the counter.
            addStatus(ids[k].statusLabel, s.status);
            add(k == 0 ? IDC_COUNTER_LABEL_B1 : IDC_COUNTER_LABEL_B2, "Zähler", s.counter);
        }
        add(ids[k].counterLimitLabel, "Zählergrenze", s.counterLimit);
        add(ids[k].counterUnitLabel, "Einheit", s.counterUnit);
        if (s.counter)
        {
            s.counterStatus = newStatus(k == 0 ? IDC_COUNTER_STATUS_B1 : IDC_COUNTER_STATUS_B2);
            addStatus(k == 0 ? IDC_COUNTER_STATUS_LABEL_B1 : IDC_COUNTER_STATUS_LABEL_B2, s.counterStatus);
        }
        else
            addStatus(ids[k].statusLabel, s.status);
        switches->addWidget(group, 1);
    }

    m_binaryInput = NewCombo(IDC_BINARY_INPUT);
    QGroupBox* input = NewGroup(IDC_GROUP_B3, QStringLiteral("Binäreingang B3"));
    auto* inputGrid = new QGridLayout(input);
    inputGrid->setColumnStretch(1, 1);
    inputGrid->addWidget(NewLabel(IDC_BINARY_INPUT_LABEL, QStringLiteral("Zuordnung")), 0, 0);
    inputGrid->addWidget(m_binaryInput, 0, 1);

    m_pulseWidth = NewCombo(IDC_PULSE_WIDTH);
    m_pulsesPerUnit = NewEdit(IDC_PULSES_PER_UNIT);
    m_pulseUnit = NewCombo(IDC_PULSE_UNIT);
    QGroupBox* pulses = NewGroup(IDC_GROUP_PULSES, QStringLiteral("Pulsausgang"));
    auto* pulseGrid = new QGridLayout(pulses);
    pulseGrid->setColumnStretch(1, 1);
    pulseGrid->addWidget(NewLabel(IDC_PULSE_WIDTH_LABEL, QStringLiteral("Pulsbreite")), 0, 0);
    pulseGrid->addWidget(m_pulseWidth, 0, 1);
    pulseGrid->addWidget(NewLabel(IDC_PULSES_PER_UNIT_LABEL, QStringLiteral("Pulse/Einheit")), 1, 0);
    pulseGrid->addWidget(m_pulsesPerUnit, 1, 1);
    pulseGrid->addWidget(NewLabel(IDC_PULSE_UNIT_LABEL, QStringLiteral("Einheit")), 2, 0);
    pulseGrid->addWidget(m_pulseUnit, 2, 1);

    m_alarmSelection = NewCombo(IDC_ALARM_SELECTION);
    QGroupBox* current = NewGroup(IDC_GROUP_CURRENT, QStringLiteral("Stromausgang"));
    auto* currentGrid = new QGridLayout(current);
    currentGrid->setColumnStretch(1, 1);
    currentGrid->addWidget(NewLabel(IDC_ALARM_SELECTION_LABEL, QStringLiteral("Ausfallsignal")), 0, 0);
    currentGrid->addWidget(m_alarmSelection, 0, 1);

    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    // A transmitter without the binary input's commands (132, 133) has no such group.
    if (HasCommand(132))
        left->addWidget(input);
    else
        input->hide();
    left->addWidget(current);
    left->addStretch(1);
    lower->addLayout(left, 1);
    lower->addWidget(pulses, 1, Qt::AlignTop);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(9, 9, 9, 9);
    page->addLayout(switches);
    // The combined commands know no binary input, pulse output or alarm selection: their groups
    // take no room, from the first layout on (the page's design size is taken then).
    if (m_profile.combinedSwitchCommand)
        for (QWidget* group : std::initializer_list<QWidget*>{input, current, pulses})
            group->hide();
    page->addLayout(lower);
    page->addStretch(1);
}

void CPageOutputLimits::FillComboBoxes()
{
    // Flow units go to the switches only; the counter limits and the pulse output share the mass
    // and volume list built below.
    for (Switch& s : m_switches)
        FillFromUnitTable(s.flowUnit, QStringLiteral("Key_MDB_Factor_UFlowRate"));
    // Counters and pulses count masses and volumes: one list of both.
    CHartDataTable units;
    LoadUnitTable(units, QStringLiteral("Key_MDB_Factor_UMass"), QString());
    LoadUnitTable(units, QStringLiteral("Key_MDB_Factor_UVolume"), QString(), TRUE);
    units.RemoveDuplicates();
    for (Switch& s : m_switches)
        units.FillComboBox(s.counterUnit);
    units.FillComboBox(m_pulseUnit);
    m_pulseUnit->SetEditable(FALSE);
    FillAllocationCombos();
    FillFromResourceTable(m_binaryInput, m_profile.binaryInputTable);
    for (Switch& s : m_switches)
        FillFromResourceTable(s.contact, m_profile.contactTable);
    FillFromResourceTable(m_pulseWidth, m_profile.pulseWidthTable);
    FillFromResourceTable(m_alarmSelection, m_profile.alarmSelectionTable);
    // The combined command carries no contact type, and the commands of the binary input, pulse
    // output and alarm selection are not in its lists. These controls would get no value from the
    // device, so they are hidden.
    if (m_profile.combinedSwitchCommand)
        ShowControls({IDC_CONTACT_B1, IDC_CONTACT_B2, IDC_CONTACT_LABEL_B1, IDC_CONTACT_LABEL_B2, IDC_GROUP_B3,
                      IDC_GROUP_PULSES, IDC_GROUP_CURRENT, IDC_BINARY_INPUT, IDC_PULSE_WIDTH, IDC_PULSES_PER_UNIT,
                      IDC_PULSE_UNIT, IDC_ALARM_SELECTION, IDC_ALARM_SELECTION_LABEL},
                     false);
}

void CPageOutputLimits::BindDataControls()
{
    for (int k = 0; k < 2; ++k)
    {
        const Switch& s = m_switches[k];
        // The document keys count the switches from 0, so B1 is stored as Type_0 and B2 as Type_1.
        // The strings are the stored format: changing one would leave the values of existing
        // documents unfound.
        AddDataBoundControl(s.type, DataKey(kOutputLimitsGroup, QString::asprintf("Type_%d", k)));
        if (!m_profile.combinedSwitchCommand)
            AddDataBoundControl(s.contact, DataKey(kOutputLimitsGroup, QString::asprintf("Contact_%d", k)));
        // Stored without an underscore before the digit.
        AddDataBoundControl(s.flowLimit, DataKey(kOutputLimitsGroup, QString::asprintf("FlowLimit%d", k)));
        AddDataBoundControl(s.hysteresis, DataKey(kOutputLimitsGroup, QString::asprintf("Hysteresis_%d", k)));
        AddDataBoundControl(s.flowUnit, DataKey(kOutputLimitsGroup, QString::asprintf("FlowUnit_%d", k)));
        AddDataBoundControl(s.counterLimit, DataKey(kOutputLimitsGroup, QString::asprintf("CounterLimit_%d", k)));
        AddDataBoundControl(s.counterUnit, DataKey(kOutputLimitsGroup, QString::asprintf("CounterUnit_%d", k)));
    }
    // The controls bound below, like the contact type above, are hidden with the combined command
    // and therefore stay out of the document.
    if (m_profile.combinedSwitchCommand)
        return;
    // The binary input is stored as a third type, Type_2, following Type_0 and Type_1 of the
    // switches.
    if (HasCommand(132))
        AddDataBoundControl(m_binaryInput, DataKey(kOutputLimitsGroup, QString::asprintf("Type_%d", 2)));
    AddDataBoundControl(m_pulseWidth, DataKey(kOutputLimitsGroup, QStringLiteral("Pulsewidth")));
    AddDataBoundControl(m_pulsesPerUnit, DataKey(kOutputLimitsGroup, QStringLiteral("PulsesPerUnit")));
    AddDataBoundControl(m_pulseUnit, DataKey(kOutputLimitsGroup, QStringLiteral("PulseUnit")));
    AddDataBoundControl(m_alarmSelection, DataKey(kOutputLimitsGroup, QStringLiteral("AlarmSelectionCode")));
}

void CPageOutputLimits::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList,
                                          int occurrence)
{
    auto bind = [&](CHartControl* control, const char* field) { Bind(bindings, control, QLatin1String(field)); };
    // The mask keeps the index within the two switches: occurrence 0 is B1, 1 is B2, and 2 would
    // be B1 again.
    const Switch& s = m_switches[occurrence & 1];
    // A read command and the write command for the same data share a case, so one set of field
    // names must fit both definitions.
    switch (command.number)
    {
    case 132:
    case 133: bind(m_binaryInput, "Flags"); break;
    case 140:
    case 141:
        bind(m_pulseWidth, "Pulse Width");
        bind(m_pulsesPerUnit, "Pulses per Unit");
        bind(m_pulseUnit, "Unit Code");
        break;
    case 162:
    case 189: bind(m_alarmSelection, "Alarm selection Code"); break;
    case 3:
        // One reply to command 3 fills the flow and counter displays of both switches. Without the
        // combined command these edits are not created and nothing is bound.
        for (const Switch& each : m_switches)
            if (each.flow && each.counter)
            {
                bind(each.flow, "PV Value");
                bind(each.counter, "SV Value");
            }
        break;
    case 153:
    case 154:
        // Both occurrences have the same command number, so the request index is what tells which
        // switch the values belong to. It is bound in both variants, before the variant decides
        // the field names.
        BindRequestIndex(command, bindings, readList, occurrence);
        if (m_profile.combinedSwitchCommand)
        {
            bind(s.type, "Function");
            bind(s.flowLimit, "Flow Limit Value");
            bind(s.flowUnit, "Flow Limit Unit");
            bind(s.hysteresis, "Hysteresis Value");
            bind(s.counterLimit, "Counter Limit Value");
            bind(s.counterUnit, "Counter Limit Unit");
            break;
        }
        bind(s.flowLimit, "PV Limit Value");
        bind(s.flowUnit, "PV Unit Code");
        bind(s.hysteresis, "PV Hysteresis Value");
        break;
    case 174:
    case 175:
        BindRequestIndex(command, bindings, readList, occurrence);
        bind(s.counterLimit, "SV Limit Value");
        bind(s.counterUnit, "SV Unit Code");
        break;
    case 181:
    case 184:
        BindRequestIndex(command, bindings, readList, occurrence);
        bind(s.type, "Switch Function");
        bind(s.contact, "Contact Type");
        break;
    default: break; // 48 and 148 are read for the page's own evaluation
    }
}

bool CPageOutputLimits::IsDocumentReadOnly()
{
    // Without a document the page counts as writable; only a document marked as write-protected
    // closes its fields.
    const CTqsData* document = GetTqsData();
    return document && document->m_Commission.WriteProtected;
}

// Opens the fields that fit the allocation of switch k: flow opens the flow limit and hysteresis,
// counter opens the counter limit, and any other value or no selection closes both. The pulse
// fields are shared, so each switch keeps its own flag and one is enough to open them. With B1 on
// flow and B2 on pulses, B1's flow limit and the pulse fields are open and B2's limits are closed.
void CPageOutputLimits::UpdateLimitControls(int k)
{
    Switch& s = m_switches[k & 1];
    const int allocation = Allocation(s);
    m_pulseFlags[k & 1] = allocation == kAllocationPulses;
    const bool writable = !IsDocumentReadOnly();
    // Only the contact type also depends on the I/O module; the limits can be edited without one.
    const bool contact = writable && HasIoModule();
    const bool flow = allocation == kAllocationFlow;
    const bool counter = allocation == kAllocationCounter;
    s.contact->SetEditable((flow || counter) && contact);
    s.flowLimit->SetEditable(flow && writable);
    s.hysteresis->SetEditable(flow && writable);
    // Where the switch's command carries the units, they go with their limits.
    s.flowUnit->SetEditable(m_profile.combinedSwitchCommand && flow && writable);
    s.counterLimit->SetEditable(counter && writable);
    s.counterUnit->SetEditable(m_profile.combinedSwitchCommand && counter && writable);
    for (QPlainTextEdit* box : {s.status, s.counterStatus})
        if (box)
            box->setReadOnly(true);
    // The pulse unit is shown but not offered for change here, whatever the allocation; its value
    // comes from command 140 or the document.
    m_pulseUnit->SetEditable(FALSE);
    const bool pulses = (m_pulseFlags[0] || m_pulseFlags[1]) && writable;
    m_pulsesPerUnit->SetEditable(pulses);
    m_pulseWidth->SetEditable(pulses);
}

// Offers the pulse allocation only when there is an I/O module, so it has to run after the module
// flag has been updated from the replies.
void CPageOutputLimits::FillAllocationCombos()
{
    for (Switch& s : m_switches)
    {
        // Taken before the list is refilled, so that the same value can be set again afterwards.
        const QString shown = s.type->GetGuiValue();
        FillFromResourceTable(s.type, m_profile.allocationTable);
        if (!HasIoModule())
            for (int index = s.type->findData(kAllocationPulses); index >= 0; index = s.type->findData(kAllocationPulses))
                s.type->removeItem(index);
        // An allocation no longer listed leaves the list without selection (not on a neighbour),
        // but stays the switch's value: unchanged, it is not written.
        s.type->SetGuiValue(shown);
    }
}

BOOL CPageOutputLimits::UpdateBeforeRead()
{
    // Any allocation the device reports can be shown.
    for (Switch& s : m_switches)
        FillFromResourceTable(s.type, m_profile.allocationTable);
    FillFromResourceTable(m_binaryInput, m_profile.binaryInputTable);
    return CHartPage::UpdateBeforeRead();
}

bool CPageOutputLimits::HasIoModule() const
{
    // A profile that reads command 179 uses the page's own flag from the last reply; otherwise the
    // module is asked, and without a module the answer is no.
    if (m_profile.readsIoModule)
        return m_ioModule;
    return m_module && m_module->HasIoModule();
}

bool CPageOutputLimits::FirmwareHasAlarmSelection(const QString& firmware) const
{
    // The version is compared as bytes from the left, so the first differing character decides:
    // with a threshold of "1.20", "1.21" passes and "1.19" does not. An equal version passes too.
    return firmware.toLatin1() >= m_profile.alarmFirmware;
}

void CPageOutputLimits::UpdateAfterRead()
{
    CHartPage::UpdateAfterRead();
    for (CHartCommand* command : GetReadCommands())
    {
        if (!command)
            continue;
        if (command->number == 48)
            GetLimitStatusText(command);
        else if (command->number == 179 && m_profile.readsIoModule)
        {
            QString status;
            // A failed command, an absent field or any text but "1" counts as no I/O module, so
            // the flag of an earlier read does not outlive a failed one.
            m_ioModule = !command->HasError() && command->GetValueText(QStringLiteral("Status"), status) &&
                         status == QLatin1String("1");
        }
        else if (command->number == 148)
        {
            // Cleared first, so that a reply without a firmware version hides the alarm selection
            // instead of keeping the previous result.
            m_alarmSelectionFlag = false;
            QString firmware;
            if (command->GetValueText(QStringLiteral("Firmware Version"), firmware))
                m_alarmSelectionFlag = FirmwareHasAlarmSelection(firmware);
        }
    }
    UpdateAlarmSelection();
    // The lists are rebuilt before the limit controls are set, because those read the selected
    // item. An allocation that is no longer listed gives -1 there and closes the limits of its
    // switch.
    FillAllocationCombos();
    UpdateLimitControls(0);
    UpdateLimitControls(1);
}

void CPageOutputLimits::UpdateAlarmSelection()
{
    // The flag is set only from command 148, so setData shows the control as the last evaluated
    // reply left it. Visibility follows the firmware alone; write protection affects only whether
    // the field can be edited.
    ShowControls({IDC_ALARM_SELECTION, IDC_ALARM_SELECTION_LABEL}, m_alarmSelectionFlag);
    // The current output's group holds nothing else.
    if (!m_profile.combinedSwitchCommand)
        ShowControls({IDC_GROUP_CURRENT}, m_alarmSelectionFlag);
    m_alarmSelection->SetEditable(m_alarmSelectionFlag && !IsDocumentReadOnly());
}

// Builds one text line for each set status bit of a switch and shows the lines in the box that
// fits its allocation. It serves both a full read and the cyclic readings, and a null command
// changes nothing.
void CPageOutputLimits::GetLimitStatusText(CHartCommand* command)
{
    if (!command)
        return;
    const CHartDriver* driver = GetDriver();
    for (int k = 0; k < 2; ++k)
    {
        // A status byte that cannot be read counts as 0.
        BYTE status = 0;
        command->GetInt8(m_profile.switchStatusFields[k], &status);
        QString text;
        for (int bit = 0; bit < 4; ++bit)
        {
            // The shift selects where the four bits start. With shift 0 a status of 5 has bits 0
            // and 2 set and gives the first and third key; with shift 4 the same keys would need a
            // status of 80.
            const int mask = 1 << (bit + m_profile.switchStatusShift[k]);
            if ((status & mask) != mask)
                continue;
            // value() returns an empty key where the profile lists fewer than four, rather than
            // reading past the end. The reference keeps the returned string alive to the end of
            // the loop pass.
            const QString& key = m_profile.switchStatusKeys[k].value(bit);
            text += (driver ? driver->GetMessageText(key) : key) + QStringLiteral("\r\n");
        }
        Switch& s = m_switches[k];
        const int allocation = Allocation(s);
        // With two boxes only a switch on flow uses the upper one; every other allocation, and no
        // selection, goes to the counter's box. With a single box it takes the text in each case.
        QPlainTextEdit* box = s.counterStatus && allocation != kAllocationFlow ? s.counterStatus : s.status;
        box->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

// Keeps the state texts current between full reads. Both timer results are looked at, and
// whichever holds command 48 is evaluated from a local copy, so the page's own read commands are
// not involved.
void CPageOutputLimits::OnTimerDataAvailable()
{
    for (int which : {0, 1})
    {
        CHartCommand copy;
        if (ReadTimerCommand(which, copy) && copy.number == 48)
            GetLimitStatusText(&copy);
    }
}

BOOL CPageOutputLimits::UpdateBeforeWrite(std::vector<CHartCommand*>& moduleList)
{
    // A field the allocation has disabled counts as unchanged.
    std::vector<CHartControl*> fields;
    // Type and contact are not in this list, so a changed allocation still counts as a change even
    // though it closes other fields.
    for (Switch& s : m_switches)
        fields.insert(fields.end(), {s.flowLimit, s.hysteresis, s.flowUnit, s.counterLimit, s.counterUnit});
    fields.insert(fields.end(), {m_pulseWidth, m_pulsesPerUnit, m_pulseUnit, m_alarmSelection, m_binaryInput});
    // Setting the read value to the shown one removes the difference: a flow limit read as 10 and
    // typed as 12 before the switch was moved to counter now counts as read as 12. This has to
    // happen before the base class prepares the write.
    for (CHartControl* control : fields)
        if (!control->IsEditable())
            control->SetReadValue(control->GetGuiValue());
    return CHartPage::UpdateBeforeWrite(moduleList);
}

int CPageOutputLimits::setData()
{
    if (!m_module)
        return FALSE;
    // The document is loaded first because UpdateLimitControls reads the allocation from the
    // lists. The page's own rules follow ApplyAccessLevel so that they have the last word on the
    // fields they cover.
    LoadToGui(GetTqsData());
    ApplyAccessLevel(GetTqsData(), this);
    UpdateAlarmSelection();
    UpdateLimitControls(0);
    UpdateLimitControls(1);
    // The current state is part of the condition, so a missing I/O module can close the binary
    // input, but a present one cannot open it against the access level.
    m_binaryInput->SetEditable(m_binaryInput->IsEditable() && HasIoModule());
    return TRUE;
}
